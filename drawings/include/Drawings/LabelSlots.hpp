// Free places for the labels of a drawing (dimension texts, texts, vertical
// dimension lines): the items already placed, kept in a box index relative to its
// origin, and the searches for a free stretch along a line near a wanted place or
// along an item's candidate strip; the overlap measure across a line and the
// removal of a cluster of overlapping items from an overlap map.
//
// Guarantees: searches read the index and never change it; a search that finds
// nothing leaves its outputs unchanged; ties go to the earlier place along the line.
#pragma once
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "HostAPI/Records.hpp"

// One placed item: its outline (one contour, model coordinates relative to the
// index's origin) and its kind bits.
struct SFrameLabelItem {
  std::vector<API_Coord> outline;
  Int32 kind = 0;
};

class CFrameLabelIndex {
 public:
  // Items are kept relative to `origin`; `cell` is the index's grid step.
  explicit CFrameLabelIndex(const API_Coord& origin = {}, double cell = 1.0);
  // Adds the item (its outline relative to the origin); its number.
  int Add(SFrameLabelItem item);
  // Puts item i at its new outline (relative to the origin), its kind kept.
  void Move(int i, std::vector<API_Coord> outline);
  const SFrameLabelItem& Item(int i) const { return items_[std::size_t(i)]; }
  int Count() const { return int(items_.size()); }
  const API_Coord& Origin() const { return origin_; }
  // The items whose boxes meet the box (relative to the origin), ascending.
  void Query(const API_Box& box, std::vector<int>& out) const;

 private:
  std::pair<long, long> Cell(double x, double y) const;
  API_Coord origin_;
  double cell_;
  std::vector<SFrameLabelItem> items_;
  std::vector<API_Box> boxes_;
  std::map<std::pair<long, long>, std::vector<int>> grid_;
};

// A strip along a line: from `start` along the unit `dir` for `length`, `width`
// wide on the line's right (or left) side.
struct SFrameStrip {
  API_Coord start{};
  API_Coord dir{1, 0};
  double length = 0;
  double width = 0;
  bool left = false;
};

// The extent along the strip's line of the part of the polygon inside the strip;
// false when nothing of it (no area) lies inside.
bool ExtentInStrip(const std::vector<API_Coord>& polygon, const SFrameStrip& strip, double& from, double& to);

// A free place of `length` x `height` along the segment (x1, y1)-(x2, y2) (model
// coordinates), the strip on the left of its direction, near `pos` (along the
// segment). Items of the masked kinds are ignored. False when the wanted place is
// free already or no free stretch is long enough, `pos` then unchanged; else true
// and the nearest free place in `pos` (the earlier one on a tie).
bool FindFreeSlotNear(const CFrameLabelIndex& index, double x1, double y1, double x2, double y2, double& pos,
                      double length, double height, Int32 kindMask);

// The first free stretch of the item's candidate strip (relative to the origin)
// longer than the item's length `itemLength`: its start `pos` (moved on by a tenth
// of the length when it starts between half a length and two lengths in and there
// is room) and the offset vector to it. Items in `ignore` and the item itself do not
// count. False when no stretch is long enough.
bool FindFreeSlotAlong(const CFrameLabelIndex& index, int item, const SFrameStrip& strip, double itemLength,
                       API_Coord& offset, double& pos, const std::set<int>& ignore);

// The box of the points (an empty list: the inverted box no point is in).
API_Box BoxOfPoints(const std::vector<API_Coord>& pts);

// The width across the line (through `at` along unit `dir`) of the overlap of the
// two polygons: 0 when they do not overlap. Convex polygons.
double MeasureOverlapAcross(const API_Coord& at, const API_Coord& dir, const std::vector<API_Coord>& a,
                            const std::vector<API_Coord>& b);

// An overlap map: (a, b) means a overlaps b.
using CFrameOverlapMap = std::map<std::pair<int, int>, int>;
// Takes the cluster of items reached from the start entry's first item through
// overlap pairs out of the map; its members join `visited`.
void EraseSubtreeKeys(CFrameOverlapMap& overlaps, CFrameOverlapMap::iterator start, std::set<int>& visited);
