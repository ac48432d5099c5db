// CFrameKindRegistry: which library parts are the add-on's own, by their place in
// the list of parts (FramePart), and the host's library indices that belong to
// them. The plank kinds' GUIDs are entered by the plank model (and a module with
// further kinds) when the types are reloaded; the element layer object and the
// fixed parts are known from the start.
//
// Guarantees:
//   - an index counts as the add-on's only after Index() found it in the host's
//     library map for a part whose GUID is set;
//   - IsLibPartOf answers false for index 0 or below and for a part with no GUID.
#pragma once
#include <set>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/LibParts.hpp"

// The add-on's library parts, by their place in the list.
enum class FramePart {
  Timber = 0,
  Log = 1,
  LogColumn = 2,
  Board = 3,
  Element = 4,
  Truss = 7,
  BoardsObject = 8,
  PlacementLine = 9,
};

class CFrameKindRegistry {
 public:
  static constexpr int kPartCount = 10;

  CFrameKindRegistry();

  // The parts' GUIDs by place, for the kinds to fill in (kPartCount entries).
  GS::Guid* PartGuids() { return guids_; }
  // The host's library indices of the own parts (the plank kinds, the element layer
  // object and the last fixed part) looked up again in the map.
  void Index(kl::LibPartGuidMap& map);
  // Whether the library index is of the add-on's part.
  bool IsLibPartOf(Int32 libInd, FramePart part) const;
  bool IsOwnLibIndex(Int32 libInd) const { return ownLibInd_.count(libInd) != 0; }
  const std::set<Int32>& OwnLibIndices() const { return ownLibInd_; }
  // No own index known (the GUIDs stay).
  void ClearIndices() { ownLibInd_.clear(); }

 private:
  GS::Guid guids_[kPartCount];
  std::set<Int32> ownLibInd_;
};
