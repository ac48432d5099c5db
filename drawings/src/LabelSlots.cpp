// Free places for the labels of a drawing (Drawings/LabelSlots.hpp).
#include "Drawings/LabelSlots.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "SpText/IntervalSet.hpp"

namespace {

constexpr double kTiny = 1e-9;
constexpr double kIntervalTolerance = 1e-5;

// Sutherland-Hodgman: the part of the polygon on the side where keep(p) >= 0.
template <class F>
std::vector<API_Coord> Clip(const std::vector<API_Coord>& in, F keep) {
  std::vector<API_Coord> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const API_Coord& a = in[i];
    const API_Coord& b = in[(i + 1) % in.size()];
    const double ka = keep(a), kb = keep(b);
    if (ka >= 0) out.push_back(a);
    if ((ka >= 0) != (kb >= 0)) {
      // One value is negative and the other is not, so ka - kb is never 0. With ka = 3 and kb =
      // -1, t is 0.75 and the crossing lies three quarters of the way from a to b. The formula
      // holds because the callers' keep functions are linear in the point.
      const double t = ka / (ka - kb);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return out;
}

// The area is signed: positive for a counter-clockwise outline, negative for a clockwise one. The
// unit square gives (0 + 1 + 1 + 0) / 2 = 1.
double Area(const std::vector<API_Coord>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const API_Coord& u = p[i];
    const API_Coord& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// The polygon in the strip's frame: u along its line, v across (positive inside).
std::vector<API_Coord> InStripFrame(const std::vector<API_Coord>& polygon, const SFrameStrip& s) {
  // The direction turned by a right angle to the strip's side: (1, 0) gives (0, 1) on the left and
  // (0, -1) on the right. dir has to be a unit vector for u and v to be distances.
  const API_Coord across = s.left ? API_Coord{-s.dir.y, s.dir.x} : API_Coord{s.dir.y, -s.dir.x};
  std::vector<API_Coord> out;
  for (const API_Coord& p : polygon) {
    const double dx = p.x - s.start.x, dy = p.y - s.start.y;
    out.push_back({dx * s.dir.x + dy * s.dir.y, dx * across.x + dy * across.y});
  }
  return out;
}

// The free stretches of [0, length] once each blocking extent is taken out, in order.
std::vector<std::pair<double, double>> FreeStretches(double length, const std::vector<std::pair<double, double>>& taken) {
  CIntervalSet free(kIntervalTolerance), blocked(kIntervalTolerance);
  free.Add(0, length);
  for (const auto& [a, b] : taken) blocked.Add(a, b);
  free.Subtract(blocked);
  std::vector<std::pair<double, double>> out;
  for (const Interval1D& i : free.Intervals()) out.push_back({i.from, i.to});
  return out;
}

}  // namespace

API_Box BoxOfPoints(const std::vector<API_Coord>& pts) {
  API_Box b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
  for (const API_Coord& p : pts) {
    b.xMin = std::min(b.xMin, p.x);
    b.yMin = std::min(b.yMin, p.y);
    b.xMax = std::max(b.xMax, p.x);
    b.yMax = std::max(b.yMax, p.y);
  }
  return b;
}

CFrameLabelIndex::CFrameLabelIndex(const API_Coord& origin, double cell) : origin_(origin), cell_(cell > 0 ? cell : 1) {}

std::pair<long, long> CFrameLabelIndex::Cell(double x, double y) const {
  // Unlike a plain cast, floor keeps negative coordinates apart from positive ones: with cells of
  // 10, -5 falls in cell -1 and 5 in cell 0.
  return {long(std::floor(x / cell_)), long(std::floor(y / cell_))};
}

int CFrameLabelIndex::Add(SFrameLabelItem item) {
  const int n = int(items_.size());
  const API_Box b = BoxOfPoints(item.outline);
  items_.push_back(std::move(item));
  boxes_.push_back(b);
  // An item without an outline still gets its number but stands in no cell, so Query cannot return
  // it until Move gives it an outline.
  if (items_.back().outline.empty()) return n;
  const auto lo = Cell(b.xMin, b.yMin), hi = Cell(b.xMax, b.yMax);
  for (long i = lo.first; i <= hi.first; ++i)
    for (long j = lo.second; j <= hi.second; ++j) grid_[{i, j}].push_back(n);
  return n;
}

void CFrameLabelIndex::Move(int i, std::vector<API_Coord> outline) {
  const std::size_t n = std::size_t(i);
  if (!items_[n].outline.empty()) {
    // The old box tells which cells hold the item, so they are cleared before boxes_[n] is
    // overwritten; otherwise stale entries would stay in grid_.
    const API_Box& old = boxes_[n];
    const auto lo = Cell(old.xMin, old.yMin), hi = Cell(old.xMax, old.yMax);
    for (long x = lo.first; x <= hi.first; ++x)
      for (long y = lo.second; y <= hi.second; ++y) {
        const auto it = grid_.find({x, y});
        if (it == grid_.end()) continue;
        std::vector<int>& cell = it->second;
        cell.erase(std::remove(cell.begin(), cell.end(), i), cell.end());
        if (cell.empty()) grid_.erase(it);
      }
  }
  items_[n].outline = std::move(outline);
  boxes_[n] = BoxOfPoints(items_[n].outline);
  if (items_[n].outline.empty()) return;
  const API_Box& b = boxes_[n];
  const auto lo = Cell(b.xMin, b.yMin), hi = Cell(b.xMax, b.yMax);
  for (long x = lo.first; x <= hi.first; ++x)
    for (long y = lo.second; y <= hi.second; ++y) grid_[{x, y}].push_back(i);
}

void CFrameLabelIndex::Query(const API_Box& box, std::vector<int>& out) const {
  out.clear();
  const auto lo = Cell(box.xMin, box.yMin), hi = Cell(box.xMax, box.yMax);
  for (long i = lo.first; i <= hi.first; ++i)
    for (long j = lo.second; j <= hi.second; ++j) {
      const auto it = grid_.find({i, j});
      if (it == grid_.end()) continue;
      for (int n : it->second) {
        const API_Box& b = boxes_[std::size_t(n)];
        if (b.xMin <= box.xMax && b.xMax >= box.xMin && b.yMin <= box.yMax && b.yMax >= box.yMin) out.push_back(n);
      }
    }
  // An item spanning several cells is found once in each; sorting lets unique drop the repeats and
  // leaves the numbers in ascending order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Clips the outline to [0, length] by [0, width] in the strip's frame and takes the span left
// along u. In a strip 10 long and 2 wide, a box from (3, 1) to (5, 4) in that frame gives 3 and 5.
// It is a single span, so a gap in a concave outline counts as taken. On false, from and to are
// untouched.
bool ExtentInStrip(const std::vector<API_Coord>& polygon, const SFrameStrip& strip, double& from, double& to) {
  if (polygon.size() < 3) return false;
  std::vector<API_Coord> p = InStripFrame(polygon, strip);
  const double len = strip.length, w = strip.width;
  p = Clip(p, [](const API_Coord& c) { return c.x; });
  p = Clip(p, [len](const API_Coord& c) { return len - c.x; });
  p = Clip(p, [](const API_Coord& c) { return c.y; });
  p = Clip(p, [w](const API_Coord& c) { return w - c.y; });
  // An outline that merely touches the strip's border clips to something without area and does not
  // block.
  if (p.size() < 3 || std::fabs(Area(p)) <= kTiny * kTiny) return false;
  from = to = p.front().x;
  for (const API_Coord& c : p) {
    from = std::min(from, c.x);
    to = std::max(to, c.x);
  }
  return true;
}

namespace {

// The extents along the strip of the items meeting it (other than those skipped).
template <class Skip>
std::vector<std::pair<double, double>> Blocking(const CFrameLabelIndex& index, const SFrameStrip& s, Skip skip) {
  const API_Coord across = s.left ? API_Coord{-s.dir.y, s.dir.x} : API_Coord{s.dir.y, -s.dir.x};
  const API_Coord end{s.start.x + s.dir.x * s.length, s.start.y + s.dir.y * s.length};
  const std::vector<API_Coord> corners{s.start, end, {end.x + across.x * s.width, end.y + across.y * s.width},
                                       {s.start.x + across.x * s.width, s.start.y + across.y * s.width}};
  std::vector<int> found;
  index.Query(BoxOfPoints(corners), found);
  std::vector<std::pair<double, double>> out;
  for (int n : found) {
    if (skip(n)) continue;
    double a = 0, b = 0;
    if (ExtentInStrip(index.Item(n).outline, s, a, b)) out.push_back({a, b});
  }
  return out;
}

}  // namespace

// pos is the distance of the label's start from (x1, y1), and the label stands to the left of the
// line. False leaves pos as it was, be it that the sizes are too small, the wanted place is
// already free or no stretch is long enough. Items whose kind shares a bit with kindMask do not
// block.
bool FindFreeSlotNear(const CFrameLabelIndex& index, double x1, double y1, double x2, double y2, double& pos,
                      double length, double height, Int32 kindMask) {
  if (length < 0.001 || height < 0.001) return false;
  SFrameStrip q;
  q.start = {x1 - index.Origin().x, y1 - index.Origin().y};
  const double dx = x2 - x1, dy = y2 - y1, l = std::hypot(dx, dy);
  if (!(l > kTiny)) return false;
  q.dir = {dx / l, dy / l};
  q.width = height;
  q.left = true;
  auto masked = [&](int n) { return (index.Item(n).kind & kindMask) != 0; };
  SFrameStrip wanted = q;
  wanted.start = {q.start.x + q.dir.x * pos, q.start.y + q.dir.y * pos};
  wanted.length = length;
  if (Blocking(index, wanted, masked).empty()) return false;
  q.length = l;
  double best = pos, bestDistance = std::numeric_limits<double>::max();
  bool found = false;
  for (const auto& [a, b] : FreeStretches(l, Blocking(index, q, masked))) {
    if (b - a <= length) continue;
    // The wanted place is taken, so the nearest start within a stretch is one of its ends. With
    // stretches [0, 2] and [5, 10], length 1 and pos 3, the candidates 0, 1, 5 and 9 lie 3, 2, 2
    // and 6 away; the strict comparison keeps the earlier of equals, 1.
    for (const double c : {a, b - length}) {
      const double d = std::fabs(c - pos);
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
        found = true;
      }
    }
  }
  if (found) pos = best;
  return found;
}

// Takes the first stretch from the strip's start that is longer than the item, not the nearest
// one. offset is measured from strip.start; on false neither it nor pos changes.
bool FindFreeSlotAlong(const CFrameLabelIndex& index, int item, const SFrameStrip& strip, double itemLength,
                       API_Coord& offset, double& pos, const std::set<int>& ignore) {
  auto skip = [&](int n) { return n == item || ignore.count(n) != 0; };
  for (const auto& [a, b] : FreeStretches(strip.length, Blocking(index, strip, skip))) {
    if (b - a <= itemLength) continue;
    // For an item 10 long, the stretch [8, 30] gives 9, since 8 lies between 5 and 20 and 30 is
    // beyond 19. In [8, 18.5] the item stays at 8.
    double s = a;
    // Not hard against a neighbour a little way in: a tenth of the length off it.
    if (itemLength / 2 < s && s < 2 * itemLength && b > s + 1.1 * itemLength) s += 0.1 * itemLength;
    pos = s;
    offset = {strip.dir.x * s, strip.dir.y * s};
    return true;
  }
  return false;
}

double MeasureOverlapAcross(const API_Coord& at, const API_Coord& dir, const std::vector<API_Coord>& a,
                            const std::vector<API_Coord>& b) {
  if (a.size() < 3 || b.size() < 3) return 0;
  // b clipped by each edge of a (a convex, either orientation).
  const double sign = Area(a) >= 0 ? 1.0 : -1.0;
  std::vector<API_Coord> p = b;
  for (std::size_t i = 0; i < a.size() && p.size() >= 3; ++i) {
    const API_Coord u = a[i], v = a[(i + 1) % a.size()];
    // The cross product is positive to the left of an edge, which is inside for a
    // counter-clockwise a; sign reverses it for a clockwise one.
    p = Clip(p, [&](const API_Coord& c) { return sign * ((v.x - u.x) * (c.y - u.y) - (v.y - u.y) * (c.x - u.x)); });
  }
  if (p.size() < 3 || std::fabs(Area(p)) <= kTiny * kTiny) return 0;
  // The span is measured along the normal of dir, which must be a unit vector to give a distance.
  // at shifts both ends alike and cancels out.
  const API_Coord n{-dir.y, dir.x};
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (const API_Coord& c : p) {
    const double d = (c.x - at.x) * n.x + (c.y - at.y) * n.y;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  return hi - lo;
}

void EraseSubtreeKeys(CFrameOverlapMap& overlaps, CFrameOverlapMap::iterator start, std::set<int>& visited) {
  if (start == overlaps.end()) return;
  // Copied because the entry at start is itself erased below. visited ends cycles: with keys (1,
  // 2), (2, 3), (3, 1) and (4, 1), starting at 1 erases the first three and leaves (4, 1).
  const int k = start->first.first;
  if (!visited.insert(k).second) return;
  auto it = overlaps.lower_bound({k, std::numeric_limits<int>::min()});
  while (it != overlaps.end() && it->first.first == k) {
    const int next = it->first.second;
    const auto sub = overlaps.lower_bound({next, std::numeric_limits<int>::min()});
    if (sub != overlaps.end() && sub->first.first == next) EraseSubtreeKeys(overlaps, sub, visited);
    // The recursion erased only entries of items it visited first, never one of k's.
    it = overlaps.erase(it);
  }
}
