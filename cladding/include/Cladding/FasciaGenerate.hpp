// Laying a fascia type's beams along the edges of roofs.
//
// For a roof, every beam definition of the type is placed on every edge of its plane
// parts whose type is the definition's edge type and whose length exceeds 0.1: moved
// to the current roof's thickness, oriented like the learned edge, placed in the
// edge's frame, its ends joined to neighbouring beams of the same layer within 0.2 of
// their meeting point. A beam is not made where another beam already lies on its line.
//
// Guarantees:
//   - applying the same type twice to a roof adds nothing the second time;
//   - the beams of the floor plan are indexed once per command (by plan boxes), so the
//     on-line test and the end joins look only at beams near the new one;
//   - each new or reused beam is linked to its edge ("BEDR") and the roof records its
//     beams and the type's id ("REDB", "REDF").
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cladding/FasciaRoofs.hpp"
#include "Cladding/FasciaTypes.hpp"
#include "HostAPI/Records.hpp"

class CFrameCmdContext;

// The beams of the floor plan by plan boxes, built once per command and kept current
// as beams are made or moved.
class CFasciaBeamIndex {
 public:
  struct Entry {
    API_Guid guid{};
    API_Coord beg{}, end{};
    double z0 = 0, rise = 0;  // the axis' height at beg (story level + level) and its slope tangent
    Int32 layer = 0;
  };
  // Reads every beam of the floor plan ("Error, getting beam" on a host error).
  void Build();
  void Put(const HostElementRecord& beam);
  // Beams whose plan boxes, grown by margin, meet the segment's box.
  std::vector<const Entry*> Near(const API_Coord& a, const API_Coord& b, double margin) const;
  bool Built() const { return built_; }

 private:
  void Insert(std::size_t index);
  void Remove(std::size_t index);
  std::vector<Entry> entries_;
  std::vector<bool> live_;
  std::map<std::pair<long long, long long>, std::vector<std::size_t>> cells_;
  std::map<API_Guid, std::size_t, bool (*)(const API_Guid&, const API_Guid&)> byGuid_{
      [](const API_Guid& a, const API_Guid& b) { return std::memcmp(&a, &b, sizeof a) < 0; }};
  bool built_ = false;
};

// The state of one command that lays fascias: its beam index.
struct SFasciaRun {
  CFasciaBeamIndex beams;
};

// Lays the type's beams on the roof: 0, -7003 for a type without beams, or the first
// host error of making a beam. created receives the new and reused beams.
GSErrCode ApplyFasciaToRoof(const CFrameCmdContext& ctx, SFasciaRun& run, CFramePolyRoofConverter& planes,
                            const XMLItem& fascia, const HostElementRecord& roof, std::vector<API_Guid>& created,
                            std::vector<API_Guid>* reusable);
// Places one beam of a definition on an edge of a part.
GSErrCode CreateFasciaBeam(const CFrameCmdContext& ctx, SFasciaRun& run, const SFasciaBeam& def,
                           const SRoofPart& part, SRoofEdge edge, std::vector<API_Guid>& created,
                           std::vector<API_Guid>* reusable);

// Where a definition's beam lies on an edge (pure geometry, for generation and tests).
struct SFasciaPlacement {
  API_Coord beg{}, end{};
  double level = 0;  // above the part's story
  double slant = 0;
  double profileAngle = 0;
  bool swapped = false;
};
SFasciaPlacement PlaceFasciaBeam(const SFasciaBeam& def, const SRoofPart& part, SRoofEdge edge, double storyLevel);

// The page's command: the type applied to the roofs among elements; the message gets
// "OK" or why not.
void ApplyFasciaToSelection(const CFrameCmdContext& ctx, const CFascia& fascia, const std::vector<API_Guid>& elements,
                            std::string& message);
