// Where a text marking fits along one side of a plank, and which of many saw
// lines lie on one line and overlap.
//
// FindFreeMarkingPos reads the plank's machinings only; the occupied stretches
// of markings are estimates from their text size and character count (no font
// metrics). SegmentBoxList finds its pairs through a box broad phase, so the
// cost grows with the number of touching pairs, not with every pair.
#pragma once
#include <memory>
#include <set>
#include <vector>

#include "Core/PlankFace.hpp"
#include "KlgeoPoly/Line2D.hpp"

class CklgeoAcad3DCollision;
class IFramePlankHandler;

// The start along a face of the plank where a marking of the length fits, as near
// to the wanted start as free room inside the plank allows; the wanted start when
// it is free or no free place is found. Drillings from the face across count where
// they come through.
double FindFreeMarkingPos(IFramePlankHandler& plank, PlankFace side, double wanted, double length);

// 2D segments with height ranges; FindOverlaps reports those that lie on one
// line with a longer one and overlap it.
class SegmentBoxList {
 public:
  struct Entry {
    CLine2D line;
    const void* owner = nullptr;
    double zFrom = 0;
    double zTo = 0;
  };

  SegmentBoxList();
  ~SegmentBoxList();
  SegmentBoxList(const SegmentBoxList&) = delete;
  SegmentBoxList& operator=(const SegmentBoxList&) = delete;

  void Add(const CLine2D& segment, const void* owner, double zFrom, double zTo);
  // Of every pair of collinear segments (within 0.001) that overlap by at least
  // 0.01, the owner of the shorter one goes into the set; true when the set is
  // not empty.
  bool FindOverlaps(std::set<const void*>& owners) const;

  std::size_t Count() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
  std::unique_ptr<CklgeoAcad3DCollision> world_;
};
