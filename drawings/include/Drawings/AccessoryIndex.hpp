// The accessory index: the accessory objects (element markers and lifting anchors)
// placed inside an element's drawing frame belong to that element; a script asks for
// them through "mc_getacc" with any layer of the element.
//
// Guarantees:
//   - an accessory belongs to the first frame (in the host's order of the objects)
//     whose rectangle on its story holds its position, boundary included; one inside
//     a second element's frame too stays with the first and the conflict is logged
//     once, naming both elements;
//   - only frames whose 4002 names an element layer that opens count; the element's
//     every layer finds the same entry;
//   - the frames are matched with the accessories through a box index over the
//     accessories, never a scan of every accessory per frame.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"

class CFrameCmdContext;

// The second accessory library part (the element marker is the first,
// Drawings/ViewMarkings.hpp).
constexpr const char* kLiftingAnchorPart = "{63C2BF51-7EDD-441D-B7ED-DF7E7832BE52}";

class CFrameAccIndex {
 public:
  struct SEntry {
    API_Guid master{};  // the element's master layer
    std::string id;     // the element's ID text
    std::vector<API_Guid> accessories;
  };
  // Reads the project's print frames and accessory objects.
  void Build(const CFrameCmdContext& ctx);
  // The entry of the element that owns the layer; null when none.
  const SEntry* Find(const API_Guid& layer) const;
  std::size_t Count() const { return entries_.size(); }

 private:
  std::map<API_Guid, std::size_t, kl::GuidLess> byLayer_;
  std::vector<SEntry> entries_;
};

// The accessories of the element that owns the GUID, from an index built for the
// call; the answer of "mc_getacc" (InstallDrawings puts it into the script hooks).
void FindElementAccessories(const CFrameCmdContext& ctx, const API_Guid& element, std::vector<API_Guid>& out);
