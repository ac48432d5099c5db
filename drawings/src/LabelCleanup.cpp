// The removal of overlapping labels (Drawings/LabelCleanup.hpp).
#include "Drawings/LabelCleanup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "Elements/ProjRun.hpp"

namespace {

// Two directions are parallel when their absolute cosine reaches cos 1°.
constexpr double kParallelCos = 0.9998476951563913;
// Box positions within this count as equal when items are ordered.
constexpr double kOrderTolerance = 0.00001;
// A move smaller than this (sum of absolute components) is no move.
constexpr double kMinMove = 0.0001;
// A later candidate wins only when it is cheaper by more than this.
constexpr double kCheaper = 0.001;
// Boxes smaller than this either way are neither obstacles nor tested.
constexpr double kMinBox = 0.001;
constexpr double kMinMovedBox = 0.00001;
// Polygons separated by no more than this along an axis do not overlap (touching).
constexpr double kTouch = 1e-9;
// Clusters handled beyond the number of pairs, against a cluster that never settles.
constexpr int kExtraClusters = 100;
// Text estimates: a line is the font size times this high, a letter 0.8 of that wide.
constexpr double kLineHeightFactor = 1.57;
constexpr double kLetterWidthFactor = 0.8;

double Dot(const API_Coord& a, const API_Coord& b) { return a.x * b.x + a.y * b.y; }

long long Quantised(double v) { return std::llround(v / kOrderTolerance); }

// The rest of an item's place after xmin and ymin, so that only labels standing on
// each other exactly fall back to their place in the list.
bool PlaceLess(const SFrameCleanupItem& p, const SFrameCleanupItem& q) {
  const long long a[] = {Quantised(p.box.xMax), Quantised(p.box.yMax), Quantised(p.dir.x), Quantised(p.dir.y)};
  const long long b[] = {Quantised(q.box.xMax), Quantised(q.box.yMax), Quantised(q.dir.x), Quantised(q.dir.y)};
  return std::lexicographical_compare(std::begin(a), std::end(a), std::begin(b), std::end(b));
}

// Items ordered by box xmin, then ymin (quantised), then the rest of their place,
// then their place in the list: a strict weak order.
std::vector<int> OrderByBox(const CFrameCleanupList& items, const std::vector<int>& which) {
  std::vector<int> out = which;
  std::sort(out.begin(), out.end(), [&](int a, int b) {
    const SFrameCleanupItem& p = *items[std::size_t(a)];
    const SFrameCleanupItem& q = *items[std::size_t(b)];
    const long long px = Quantised(p.box.xMin), qx = Quantised(q.box.xMin);
    if (px != qx) return px < qx;
    const long long py = Quantised(p.box.yMin), qy = Quantised(q.box.yMin);
    if (py != qy) return py < qy;
    if (PlaceLess(p, q)) return true;
    if (PlaceLess(q, p)) return false;
    return a < b;
  });
  return out;
}

bool BoxesMeet(const API_Box& a, const API_Box& b) {
  return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}

// The cheapest move of the item along its candidate lines off every entered item
// but itself and those ignored; false when no candidate gives one.
bool CheapestMove(const CFrameCleanupIndex& index, const SFrameCleanupItem& item, const std::set<int>& ignore,
                  API_Coord& move) {
  double best = std::numeric_limits<double>::max();
  bool found = false;
  const API_Coord corner{item.box.xMin, item.box.yMin};
  for (const API_Coord& candidate : item.candidates) {
    const double length = std::hypot(candidate.x, candidate.y);
    if (!(length > kMinMove)) continue;
    const API_Coord d{candidate.x / length, candidate.y / length};
    const API_Coord n{-d.y, d.x};
    double u0 = std::numeric_limits<double>::max(), u1 = -u0, v0 = u0, v1 = -u0;
    for (const API_Coord& p : item.polygon) {
      const API_Coord r{p.x - corner.x, p.y - corner.y};
      u0 = std::min(u0, Dot(r, d));
      u1 = std::max(u1, Dot(r, d));
      v0 = std::min(v0, Dot(r, n));
      v1 = std::max(v1, Dot(r, n));
    }
    SFrameStrip strip;
    strip.start = API_Coord{corner.x + d.x * u0 + n.x * v0, corner.y + d.y * u0 + n.y * v0};
    strip.dir = d;
    strip.left = true;
    strip.width = v1 - v0;
    strip.length = (u1 - u0) + length;
    API_Coord offset{};
    double pos = 0;
    if (!FindFreeSlotAlong(index.Labels(), item.indexed, strip, u1 - u0, offset, pos, ignore)) continue;
    const double cost = pos;
    if (!found || cost < best - kCheaper) {
      best = cost;
      move = offset;
      found = true;
    }
  }
  return found;
}

void MoveItem(SFrameCleanupItem& item, const API_Coord& offset) {
  if (item.owner != nullptr) item.owner->MoveItem(item, offset);
  item.Translate(offset);
}

bool IsMove(const API_Coord& offset) { return std::fabs(offset.x) + std::fabs(offset.y) > kMinMove; }

// Whether the item's polygon meets any entered item but itself and those ignored.
bool Collides(const CFrameCleanupIndex& index, const SFrameCleanupItem& item, const std::set<int>& ignore) {
  std::vector<SFrameCleanupItem*> found;
  index.Query(item.box, found);
  for (SFrameCleanupItem* other : found)
    if (other != &item && ignore.count(other->indexed) == 0 && ConvexOverlap(item.polygon, other->polygon))
      return true;
  return false;
}

std::vector<API_Coord> Moved(const std::vector<API_Coord>& polygon, const API_Coord& offset) {
  std::vector<API_Coord> out = polygon;
  for (API_Coord& p : out) {
    p.x += offset.x;
    p.y += offset.y;
  }
  return out;
}

// Spreads a parallel cluster across its direction. True when it moved; false with
// the items outside the cluster the moved labels would hit (none: it cannot be done).
bool SpreadCluster(CFrameCleanupList& items, const std::vector<int>& cluster, const CFrameCleanupIndex& index,
                   const std::vector<int>& listOf, std::vector<int>& hits) {
  hits.clear();
  const std::size_t n = cluster.size();
  if (n < 2) return true;
  API_Box all = items[std::size_t(cluster[0])]->box;
  for (int i : cluster) {
    const API_Box& b = items[std::size_t(i)]->box;
    all = API_Box{std::min(all.xMin, b.xMin), std::min(all.yMin, b.yMin), std::max(all.xMax, b.xMax),
                  std::max(all.yMax, b.yMax)};
  }
  const API_Coord centre{(all.xMin + all.xMax) / 2, (all.yMin + all.yMax) / 2};
  const API_Coord d = items[std::size_t(cluster[0])]->dir;
  const API_Coord normal{-d.y, d.x};
  // The items by signed distance of their box centres from L (then their place).
  std::vector<std::pair<double, int>> order;
  for (int i : cluster) {
    const API_Box& b = items[std::size_t(i)]->box;
    const API_Coord c{(b.xMin + b.xMax) / 2 - centre.x, (b.yMin + b.yMax) / 2 - centre.y};
    order.emplace_back(Dot(c, normal), i);
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    const long long qa = Quantised(a.first), qb = Quantised(b.first);
    return qa != qb ? qa < qb : a.second < b.second;
  });
  // The pivot: nearest to L; among equals the one nearest the middle of the order.
  std::size_t pivot = 0;
  const double middle = (double(n) - 1) / 2;
  for (std::size_t r = 1; r < n; ++r) {
    const long long now = Quantised(std::fabs(order[r].first)), was = Quantised(std::fabs(order[pivot].first));
    if (now < was || (now == was && std::fabs(double(r) - middle) < std::fabs(double(pivot) - middle))) pivot = r;
  }
  const auto poly = [&](std::size_t r) -> const std::vector<API_Coord>& {
    return items[std::size_t(order[r].second)]->polygon;
  };
  std::vector<double> offset(n, 0.0);
  if (n % 2 == 0) {
    // Half the overlap of the two nearest L, towards the side with fewer items.
    std::size_t other = pivot == 0 ? 1 : pivot + 1 >= n ? pivot - 1 : pivot - 1;
    if (pivot > 0 && pivot + 1 < n &&
        Quantised(std::fabs(order[pivot + 1].first)) < Quantised(std::fabs(order[pivot - 1].first)))
      other = pivot + 1;
    const double half = MeasureOverlapAcross(centre, d, poly(pivot), poly(other)) / 2;
    const std::size_t below = pivot, above = n - 1 - pivot;
    offset[pivot] = below < above ? -half : half;
  }
  for (std::size_t r = pivot + 1; r < n; ++r)
    offset[r] = offset[r - 1] + MeasureOverlapAcross(centre, d, poly(r - 1), poly(r));
  for (std::size_t r = pivot; r-- > 0;) offset[r] = offset[r + 1] - MeasureOverlapAcross(centre, d, poly(r), poly(r + 1));

  std::set<SFrameCleanupItem*> members;
  for (int i : cluster) members.insert(items[std::size_t(i)].get());
  std::set<int> hit;
  for (std::size_t r = 0; r < n; ++r) {
    SFrameCleanupItem& item = *items[std::size_t(order[r].second)];
    const API_Coord move{normal.x * offset[r], normal.y * offset[r]};
    const std::vector<API_Coord> moved = Moved(item.polygon, move);
    const std::vector<API_Coord>* outline = item.owner != nullptr ? item.owner->ItemOutline(item) : nullptr;
    if (!ConvexOverlap(moved, item.polygon) && (outline == nullptr || !ConvexOverlap(moved, *outline))) return false;
    const API_Box box = BoxOfPoints(moved);
    if (box.xMax - box.xMin <= kMinMovedBox || box.yMax - box.yMin <= kMinMovedBox) continue;
    std::vector<SFrameCleanupItem*> found;
    index.Query(box, found);
    for (SFrameCleanupItem* other : found) {
      if (members.count(other) != 0 || !ConvexOverlap(moved, other->polygon)) continue;
      hit.insert(listOf[std::size_t(other->indexed)]);
    }
  }
  if (!hit.empty()) {
    hits.assign(hit.begin(), hit.end());
    return false;
  }
  for (std::size_t r = 0; r < n; ++r) {
    const API_Coord move{normal.x * offset[r], normal.y * offset[r]};
    if (IsMove(move)) MoveItem(*items[std::size_t(order[r].second)], move);
  }
  return true;
}

// Places a cluster that is not parallel item by item: the first (by box) is an
// obstacle from the start and placed last.
void PlaceClusterItems(CFrameCleanupList& items, const std::vector<int>& cluster, const CFrameCleanupIndex& index) {
  const std::vector<int> ordered = OrderByBox(items, cluster);
  std::set<int> waiting;
  for (std::size_t i = 1; i < ordered.size(); ++i) waiting.insert(items[std::size_t(ordered[i])]->indexed);
  std::vector<int> sequence(ordered.begin() + 1, ordered.end());
  sequence.push_back(ordered.front());
  for (int i : sequence) {
    SFrameCleanupItem& item = *items[std::size_t(i)];
    waiting.erase(item.indexed);
    API_Coord move{};
    if (CheapestMove(index, item, waiting, move) && IsMove(move)) MoveItem(item, move);
  }
}

}  // namespace

// --- items and the index ----------------------------------------------------------

void SFrameCleanupItem::UpdateBox() { box = BoxOfPoints(polygon); }

void SFrameCleanupItem::Translate(const API_Coord& offset) {
  for (API_Coord& p : polygon) {
    p.x += offset.x;
    p.y += offset.y;
  }
  box.xMin += offset.x;
  box.xMax += offset.x;
  box.yMin += offset.y;
  box.yMax += offset.y;
}

CFrameCleanupIndex::CFrameCleanupIndex(double cell) : labels_(API_Coord{0, 0}, cell) {}

void CFrameCleanupIndex::Enter(SFrameCleanupItem& item) {
  if (item.indexed >= 0 && std::size_t(item.indexed) < items_.size() && items_[std::size_t(item.indexed)] == &item) {
    labels_.Move(item.indexed, item.polygon);
    return;
  }
  item.indexed = labels_.Add(SFrameLabelItem{item.polygon, item.kind});
  items_.push_back(&item);
}

void CFrameCleanupIndex::Query(const API_Box& box, std::vector<SFrameCleanupItem*>& out) const {
  std::vector<int> found;
  labels_.Query(box, found);
  out.clear();
  for (int n : found) out.push_back(items_[std::size_t(n)]);
}

bool ConvexOverlap(const std::vector<API_Coord>& a, const std::vector<API_Coord>& b) {
  if (a.size() < 3 || b.size() < 3) return false;
  // Separating axes: the edge normals of both polygons.
  for (const std::vector<API_Coord>* poly : {&a, &b})
    for (std::size_t i = 0; i < poly->size(); ++i) {
      const API_Coord& p = (*poly)[i];
      const API_Coord& q = (*poly)[(i + 1) % poly->size()];
      const API_Coord axis{-(q.y - p.y), q.x - p.x};
      if (axis.x == 0 && axis.y == 0) continue;
      double a0 = std::numeric_limits<double>::max(), a1 = -a0, b0 = a0, b1 = -a0;
      for (const API_Coord& c : a) {
        a0 = std::min(a0, Dot(c, axis));
        a1 = std::max(a1, Dot(c, axis));
      }
      for (const API_Coord& c : b) {
        b0 = std::min(b0, Dot(c, axis));
        b1 = std::max(b1, Dot(c, axis));
      }
      const double scale = std::hypot(axis.x, axis.y);
      if (a1 <= b0 + kTouch * scale || b1 <= a0 + kTouch * scale) return false;
    }
  return true;
}

SFrameCleanupItem& AddCleanupRect(CFrameCleanupList& items, const API_Box& box, Int32 kind, CFrameCleanupIndex* index) {
  auto item = std::make_shared<SFrameCleanupItem>();
  item->polygon = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
  item->box = box;
  item->kind = kind;
  items.push_back(item);
  if (index != nullptr) index->Enter(*item);
  return *item;
}

std::vector<std::pair<int, int>> OverlappingPairs(const CFrameCleanupList& items, Int32 kindMask) {
  // The cell: about the labels' own size, so a box meets a few cells.
  double size = 0;
  int counted = 0;
  for (const auto& item : items)
    if ((item->kind & kindMask) != 0) {
      size += std::max(item->box.xMax - item->box.xMin, item->box.yMax - item->box.yMin);
      ++counted;
    }
  CFrameLabelIndex grid(API_Coord{0, 0}, counted > 0 && size > 0 ? size / counted : 1.0);
  std::vector<int> number;  // grid number -> list position
  for (std::size_t i = 0; i < items.size(); ++i)
    if ((items[i]->kind & kindMask) != 0) {
      grid.Add(SFrameLabelItem{items[i]->polygon, items[i]->kind});
      number.push_back(int(i));
    }
  std::vector<std::pair<int, int>> pairs;
  std::vector<int> found;
  for (std::size_t g = 0; g < number.size(); ++g) {
    const SFrameCleanupItem& item = *items[std::size_t(number[g])];
    grid.Query(item.box, found);
    for (int other : found) {
      if (std::size_t(other) <= g) continue;
      if (ConvexOverlap(item.polygon, items[std::size_t(number[std::size_t(other)])]->polygon))
        pairs.emplace_back(number[g], number[std::size_t(other)]);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<std::pair<int, int>> OverlappingPairsAll(const CFrameCleanupList& items, Int32 kindMask) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j)
      if ((items[i]->kind & kindMask) != 0 && (items[j]->kind & kindMask) != 0 &&
          BoxesMeet(items[i]->box, items[j]->box) && ConvexOverlap(items[i]->polygon, items[j]->polygon))
        pairs.emplace_back(int(i), int(j));
  return pairs;
}

// --- the passes ---------------------------------------------------------------------

int ResolveLabelClusters(CFrameCleanupList& given) {
  // The labels in the order of their places: clusters, pivots and hits then follow
  // the drawing, not the order the labels were listed in.
  std::vector<int> all(given.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  CFrameCleanupList items;
  for (int i : OrderByBox(given, all)) items.push_back(given[std::size_t(i)]);
  CFrameCleanupIndex index;
  std::vector<int> listOf;  // index number -> place in the list
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->kind == kCleanupPlankId) {
      items[i]->indexed = -1;
      index.Enter(*items[i]);
      listOf.push_back(int(i));
    }
  const std::vector<std::pair<int, int>> pairs = OverlappingPairs(items, kCleanupPlankId);
  CFrameOverlapMap overlaps;
  for (const auto& [a, b] : pairs) {
    overlaps[{a, b}] = 1;
    overlaps[{b, a}] = 1;
  }
  const int limit = int(overlaps.size()) + kExtraClusters;
  int resolved = 0;
  while (!overlaps.empty() && resolved < limit) {
    std::set<int> visited;
    EraseSubtreeKeys(overlaps, overlaps.begin(), visited);
    std::vector<int> cluster(visited.begin(), visited.end());
    ++resolved;
    while (true) {
      const API_Coord d0 = items[std::size_t(cluster.front())]->dir;
      bool parallel = true;
      for (int i : cluster) parallel = parallel && std::fabs(Dot(items[std::size_t(i)]->dir, d0)) >= kParallelCos;
      if (!parallel) {
        PlaceClusterItems(items, cluster, index);
        break;
      }
      std::vector<int> hits;
      if (SpreadCluster(items, cluster, index, listOf, hits) || hits.empty()) break;
      // The labels would hit these (never members): they join the cluster and it
      // is tried again; the cluster grows every time, so this ends.
      cluster.insert(cluster.end(), hits.begin(), hits.end());
      std::sort(cluster.begin(), cluster.end());
    }
    for (int i : cluster) index.Enter(*items[std::size_t(i)]);
  }
  for (const auto& item : items) item->indexed = -1;
  return resolved;
}

int PlaceLabelsOfKind(CFrameCleanupList& items, CFrameCleanupIndex& index, Int32 kind) {
  std::vector<int> of;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->kind == kind) of.push_back(int(i));
  const std::vector<int> ordered = OrderByBox(items, of);
  std::set<int> pending;
  for (int i : ordered)
    if (items[std::size_t(i)]->indexed >= 0) pending.insert(items[std::size_t(i)]->indexed);
  int moved = 0;
  for (int i : ordered) {
    SFrameCleanupItem& item = *items[std::size_t(i)];
    if (Collides(index, item, pending)) {
      API_Coord move{};
      if (CheapestMove(index, item, pending, move) && IsMove(move)) {
        MoveItem(item, move);
        if (item.indexed >= 0) index.Enter(item);
        ++moved;
      }
    }
    pending.erase(item.indexed);
  }
  return moved;
}

int RunLabelCleanup(const CFrameProjSettings& settings, CFrameCleanupList& items,
                    const std::vector<API_Box>& obstacles, CFrameCleanupIndex& index) {
  if (settings.NoCleanup()) return 0;
  for (const API_Box& box : obstacles)
    if (box.xMax - box.xMin > kMinBox && box.yMax - box.yMin > kMinBox) AddCleanupRect(items, box, kCleanupFixed);
  int moved = ResolveLabelClusters(items);
  for (const auto& item : items)
    if (item->kind == kCleanupFixed || item->kind == kCleanupPlankId) index.Enter(*item);
  moved += PlaceLabelsOfKind(items, index, kCleanupPlankId);
  for (const auto& item : items)
    if (item->kind != kCleanupFixed && item->kind != kCleanupPlankId) index.Enter(*item);
  moved += PlaceLabelsOfKind(items, index, kCleanupBoardId);
  return moved;
}

// --- text boxes ---------------------------------------------------------------------

API_Box EstimateTextBox(const SFrameTextBoxInput& text) {
  double w = text.widthMm * text.scale / 1000, h = text.heightMm * text.scale / 1000;
  if (text.anchor == 4 && !text.fixedSize) {
    const double line = text.scale * text.fontMm * 0.001 * kLineHeightFactor;
    std::size_t lines = 0, widest = 0, now = 0;
    for (std::size_t i = 0; i <= text.content.size(); ++i) {
      if (i == text.content.size() || text.content[i] == '\n') {
        widest = std::max(widest, now);
        ++lines;
        now = 0;
      } else if ((static_cast<unsigned char>(text.content[i]) & 0xC0) != 0x80) {
        ++now;  // characters, not bytes
      }
    }
    const double widestLine = double(widest) * line * kLetterWidthFactor;
    if (widestLine <= w) {
      w = std::min(w, widestLine);
      h = std::min(h, double(lines) * line);
    }
  }
  const int column = text.anchor >= 0 && text.anchor <= 8 ? text.anchor % 3 : 0;
  const int row = text.anchor >= 0 && text.anchor <= 8 ? text.anchor / 3 : 0;
  // The rectangle relative to the text point before the turn.
  const double x0 = -w * 0.5 * column, y1 = h * 0.5 * row, x1 = x0 + w, y0 = y1 - h;
  const double c = std::cos(text.angle), s = std::sin(text.angle);
  std::vector<API_Coord> corners{text.at};
  for (const API_Coord& p : {API_Coord{x0, y0}, API_Coord{x1, y0}, API_Coord{x1, y1}, API_Coord{x0, y1}})
    corners.push_back(API_Coord{text.at.x + p.x * c - p.y * s, text.at.y + p.x * s + p.y * c});
  return BoxOfPoints(corners);
}
