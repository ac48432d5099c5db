// Plain outlines: reading, snapping, normalising, comparing, measuring and writing.
// No exact arithmetic here; see ExactKernel.cpp for that.
#include "Outline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace pg {

namespace {

// Angles within this of 2 pi after reduction count as 0 (the record's convention).
constexpr double kAngleSnap = 1e-5;
// Arcs are split above pi by more than this, so that half circles stay whole.
constexpr double kSplitSlack = 1e-7;
// Up to this many points, snapping searches a list instead of a hashed grid: no
// allocation per point, and faster than hashing for plank- and wall-sized outlines.
constexpr size_t kFewPoints = 256;
// Up to this many points, snapping lines first looks for close values on a sorted
// copy on the stack.
constexpr size_t kFewValues = 128;
// Arcs sweeping less than this are written as chords: their angles could not tell
// them from a full circle.
constexpr double kMinSweep = 1e-9;

double Reduce(double a) { return GS::ReduceAngle(a, kAngleSnap); }

double Dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// Dist(...) < eps, without the square root for points apart along an axis.
bool Closer(double x1, double y1, double x2, double y2, double eps) {
  if (!(std::fabs(x2 - x1) < eps) || !(std::fabs(y2 - y1) < eps)) return false;
  return Dist(x1, y1, x2, y2) < eps;
}

bool SameCircle(const Edge& a, const Edge& b, double eps) {
  return a.arc && b.arc && a.cw == b.cw && std::fabs(a.cx - b.cx) < eps && std::fabs(a.cy - b.cy) < eps &&
         std::fabs(a.r - b.r) < eps;
}

// Straight a then straight b run on in one direction.
bool StraightRun(const Edge& a, const Edge& b, const Edge& next, double eps) {
  if (a.arc || b.arc) return false;
  const double l1 = Dist(a.x, a.y, b.x, b.y), l2 = Dist(b.x, b.y, next.x, next.y);
  if (l1 < eps || l2 < eps) return false;
  return std::fabs((b.x - a.x) / l1 - (next.x - b.x) / l2) < eps &&
         std::fabs((b.y - a.y) / l1 - (next.y - b.y) / l2) < eps;
}

// One pass of merging edge i+1 into edge i, cyclically; true when something merged.
bool MergeOnce(std::vector<Edge>& edges, double eps) {
  const size_t n = edges.size();
  if (n < 2) return false;
  for (size_t i = 0; i < n; ++i) {
    Edge& a = edges[i];
    const size_t j = (i + 1) % n;
    const Edge& b = edges[j];
    const Edge& next = edges[(j + 1) % n];
    const bool arcs = SameCircle(a, b, eps) && a.sweep + b.sweep <= kTwoPi + kSplitSlack;
    if (arcs || (n > 2 && StraightRun(a, b, next, eps))) {
      if (arcs) {
        a.fi2 = b.fi2;
        a.sweep += b.sweep;
      }
      edges.erase(edges.begin() + long(j));
      return true;
    }
  }
  return false;
}

// Coordinates of one axis within eps of each other become one value: lines of
// edges closer than eps are one line. Values are grouped in ascending order, a
// group holding those less than eps above its smallest; the group takes the value
// read first (the first operand's before the second's, as points are snapped).
void SnapCoordinates(const std::vector<double*>& values, double eps) {
  std::vector<size_t> order(values.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t i, size_t j) { return *values[i] != *values[j] ? *values[i] < *values[j] : i < j; });
  for (size_t k = 0; k < order.size();) {
    const double low = *values[order[k]];
    size_t end = k, first = order[k];
    bool spread = false;
    while (end < order.size() && *values[order[end]] - low < eps) {
      first = std::min(first, order[end]);
      spread = spread || *values[order[end]] != low;
      ++end;
    }
    if (spread) {
      const double value = *values[first];
      for (size_t m = k; m < end; ++m) *values[order[m]] = value;
    }
    k = end;
  }
}

// True when the outlines have at most kFewValues points and no two of their x (or y)
// values lie closer than eps without being equal: snapping lines would move nothing.
template <class OutlinePtrs>
bool LinesApart(const OutlinePtrs& outlines, double eps) {
  double x[kFewValues], y[kFewValues];
  size_t n = 0;
  for (const Outline* o : outlines)
    for (const Contour& c : o->contours)
      for (const Edge& e : c.edges) {
        if (n == kFewValues) return false;
        x[n] = e.x;
        y[n] = e.y;
        ++n;
      }
  auto close = [n, eps](double* v) {
    std::sort(v, v + n);
    for (size_t i = 0; i + 1 < n; ++i)
      if (v[i + 1] != v[i] && v[i + 1] - v[i] < eps) return true;
    return false;
  };
  return !close(x) && !close(y);
}

// Axis-parallel outlines (within eps): x and y values snapped apart, so that no
// two distinct lines of edges lie closer than eps and every edge runs exactly
// along an axis. The overlay then has no vertex within eps of another, and its
// clean-up drops nothing that depends on where a ring was begun.
void SnapLines(const std::vector<Outline*>& outlines, double eps) {
  // Usually no two values lie that close: found on a sorted copy on the stack.
  if (LinesApart(outlines, eps)) return;
  std::vector<double*> xs, ys;
  for (Outline* o : outlines)
    for (Contour& c : o->contours)
      for (Edge& e : c.edges) {
        xs.push_back(&e.x);
        ys.push_back(&e.y);
      }
  SnapCoordinates(xs, eps);
  SnapCoordinates(ys, eps);
}

}  // namespace

double ArcSweep(double fi1, double fi2, bool cw) {
  const double d = Reduce(fi1), e = Reduce(fi2);
  // A full circle stored with distinct angles, such as 0 and 2 pi.
  if (std::fabs(d - e) < kAngleSnap && std::fabs(fi1 - fi2) > kAngleSnap) return kTwoPi;
  if (cw) return d > e ? d - e : kTwoPi - e + d;
  return d < e ? e - d : kTwoPi - d + e;
}

bool ReadRecords(const PGPOLYEXT* poly, std::vector<PGEDGEEXT>& records) {
  records.clear();
  if (poly->nEdges > 0) records.reserve(size_t(poly->nEdges) + 1);
  for (Int32 i = 1; i <= poly->nEdges; ++i) {
    records.emplace_back();
    PGEDGEEXT& rec = records.back();
    std::memset(&rec, 0, sizeof rec);
    if (poly->getEdge == nullptr || poly->getEdge(poly, &rec, i) != 0) return false;
    if (rec.status & PGEdgeSentinel) break;
  }
  return true;
}

bool OutlineOfRecords(const std::vector<PGEDGEEXT>& records, Outline& out) {
  out.contours.clear();
  bool newContour = true;
  for (const PGEDGEEXT& rec : records) {
    if (rec.status & PGEdgeSentinel) break;
    if (newContour || (rec.status & PGEdgeHoleBegin)) out.contours.emplace_back();
    Edge e;
    e.x = rec.x;
    e.y = rec.y;
    if (rec.status & PGEdgeArc) {
      e.arc = true;
      e.cw = (rec.status & PGEdgeClockwise) != 0;
      e.cx = rec.cx;
      e.cy = rec.cy;
      e.r = rec.r;
      e.fi1 = rec.fi1;
      e.fi2 = rec.fi2;
      e.sweep = ArcSweep(rec.fi1, rec.fi2, e.cw);
      if (!(e.r > 0) || !std::isfinite(e.r)) e.arc = false;  // no circle: take the chord
    }
    if (!std::isfinite(e.x) || !std::isfinite(e.y)) return false;
    out.contours.back().edges.push_back(e);
    newContour = (rec.status & PGEdgeContourEnd) != 0;
  }
  return true;
}

bool SameRecord(const PGEDGEEXT& a, const PGEDGEEXT& b) {
  constexpr UInt8 kRead = PGEdgeArc | PGEdgeClockwise | PGEdgeHoleBegin | PGEdgeContourEnd | PGEdgeSentinel;
  if ((a.status & kRead) != (b.status & kRead) || a.x != b.x || a.y != b.y) return false;
  if ((a.status & PGEdgeArc) == 0) return true;
  return a.cx == b.cx && a.cy == b.cy && a.r == b.r && a.fi1 == b.fi1 && a.fi2 == b.fi2;
}

bool ReadOutline(const PGPOLYEXT* poly, Outline& out) {
  thread_local std::vector<PGEDGEEXT> records;  // kept for its room between reads
  out.contours.clear();
  return ReadRecords(poly, records) && OutlineOfRecords(records, out);
}

UInt64 HashRecords(const std::vector<PGEDGEEXT>& records) {
  UInt64 h = 1469598103934665603ull;  // FNV-1a over the points
  auto mix = [&h](double v) {
    UInt64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  };
  for (const PGEDGEEXT& e : records) {
    mix(e.x);
    mix(e.y);
  }
  return h;
}

PointSnapper::PointSnapper(double eps, size_t points)
    : eps_(eps), cell_(eps > 0 ? eps : 1e-12), useList_(points <= kFewPoints) {
  if (useList_) kept_.reserve(points);
}

void PointSnapper::Seed(const std::vector<KeptPoint>& kept) {
  if (useList_) {
    kept_.insert(kept_.end(), kept.begin(), kept.end());
    return;
  }
  // Cells hold their points in the order kept, as when snapped here.
  for (const KeptPoint& k : kept) grid_[Key{k.ci, k.cj}].emplace_back(k.x, k.y);
}

void PointSnapper::Snap(double& x, double& y) {
  // Cell numbers stay within long long however far out a point lies.
  auto cellOf = [this](double v) { return (long long)std::fmax(-4e18, std::fmin(4e18, std::floor(v / cell_))); };
  const long long ci = cellOf(x), cj = cellOf(y);
  if (useList_) {
    const KeptPoint* best = nullptr;
    long long bestOrder = 9;  // (di + 1) * 3 + (dj + 1) of the best so far
    for (const KeptPoint& k : kept_) {
      const long long di = k.ci - ci, dj = k.cj - cj;
      if (di < -1 || di > 1 || dj < -1 || dj > 1) continue;
      const long long order = (di + 1) * 3 + (dj + 1);
      if (order < bestOrder && Closer(x, y, k.x, k.y, eps_)) {
        best = &k;
        bestOrder = order;
      }
    }
    if (best != nullptr) {
      x = best->x;
      y = best->y;
    } else {
      kept_.push_back(KeptPoint{ci, cj, x, y});
    }
    return;
  }
  for (long long di = -1; di <= 1; ++di)
    for (long long dj = -1; dj <= 1; ++dj) {
      auto it = grid_.find(Key{ci + di, cj + dj});
      if (it == grid_.end()) continue;
      for (const auto& p : it->second)
        if (Closer(x, y, p.first, p.second, eps_)) {
          x = p.first;
          y = p.second;
          return;
        }
    }
  grid_[Key{ci, cj}].emplace_back(x, y);
  kept_.push_back(KeptPoint{ci, cj, x, y});
}

void PointSnapper::Snap(Outline& outline) {
  for (Contour& c : outline.contours)
    for (Edge& e : c.edges) Snap(e.x, e.y);
}

size_t EdgeCount(const Outline& outline) {
  size_t n = 0;
  for (const Contour& c : outline.contours) n += c.edges.size();
  return n;
}

bool NearlyAxisParallel(const Outline& outline, double eps) {
  for (const Contour& c : outline.contours) {
    const size_t n = c.edges.size();
    for (size_t i = 0; i < n; ++i) {
      const Edge& e = c.edges[i];
      const Edge& next = c.edges[(i + 1) % n];
      if (e.arc || (std::fabs(e.x - next.x) >= eps && std::fabs(e.y - next.y) >= eps)) return false;
    }
  }
  return true;
}

void DropClosedEdges(Outline& outline) {
  for (Contour& c : outline.contours) {
    // Drop edges that end where they start, except full circles.
    for (size_t i = 0; i < c.edges.size();) {
      const Edge& e = c.edges[i];
      const Edge& next = c.edges[(i + 1) % c.edges.size()];
      const bool circle = e.arc && e.sweep > kPi;
      if (e.x == next.x && e.y == next.y && !circle)
        c.edges.erase(c.edges.begin() + long(i));
      else
        ++i;
    }
  }
  std::vector<Contour> kept;
  for (Contour& c : outline.contours)
    if (c.edges.size() >= 2 || (c.edges.size() == 1 && c.edges[0].arc)) kept.push_back(std::move(c));
  outline.contours = std::move(kept);
}

void SnapAndClean(const std::vector<Outline*>& outlines, double eps) {
  size_t points = 0;
  for (const Outline* o : outlines) points += EdgeCount(*o);
  PointSnapper snapper(eps, points);
  for (Outline* o : outlines) snapper.Snap(*o);
  if (std::all_of(outlines.begin(), outlines.end(), [eps](const Outline* o) { return NearlyAxisParallel(*o, eps); }))
    SnapLines(outlines, eps);
  for (Outline* o : outlines) DropClosedEdges(*o);
}

bool SnapSecond(const std::vector<KeptPoint>& firstKept, const Outline& firstSnapped, bool firstNearlyAxis,
                Outline& second, Outline& firstOut, double eps) {
  PointSnapper snapper(eps, EdgeCount(firstSnapped) + EdgeCount(second));
  snapper.Seed(firstKept);
  snapper.Snap(second);
  if (firstNearlyAxis && NearlyAxisParallel(second, eps) &&
      !LinesApart(std::array<const Outline*, 2>{&firstSnapped, &second}, eps)) {
    firstOut = firstSnapped;
    SnapLines({&firstOut, &second}, eps);
    DropClosedEdges(firstOut);
    DropClosedEdges(second);
    return false;
  }
  DropClosedEdges(second);
  return true;
}

void DropVanishing(Outline& outline, double eps) {
  size_t kept = 0;  // contours kept so far, compacted in place
  for (Contour& c : outline.contours) {
    for (size_t i = 0; i < c.edges.size() && c.edges.size() > 1;) {
      Edge& e = c.edges[i];
      const Edge& next = c.edges[(i + 1) % c.edges.size()];
      if (e.arc && e.sweep < kMinSweep) e.arc = false;  // flat beyond measure: a chord
      if (Closer(e.x, e.y, next.x, next.y, eps) && !(e.arc && e.sweep > kPi))
        c.edges.erase(c.edges.begin() + long(i));
      else
        ++i;
    }
    // What is left must still enclose something: two edges, or one full circle.
    if (c.edges.size() >= 2 || (c.edges.size() == 1 && c.edges[0].arc && c.edges[0].sweep > kPi)) {
      if (&c != &outline.contours[kept]) outline.contours[kept] = std::move(c);
      ++kept;
    }
  }
  outline.contours.erase(outline.contours.begin() + long(kept), outline.contours.end());
}

void Normalise(Outline& outline, double eps) {
  DropVanishing(outline, eps);
  for (Contour& c : outline.contours) {
    while (MergeOnce(c.edges, eps)) {
    }
    const bool longArc =
        std::any_of(c.edges.begin(), c.edges.end(), [](const Edge& e) { return e.arc && e.sweep > kPi + kSplitSlack; });
    if (!longArc) continue;
    std::vector<Edge> split;
    split.reserve(c.edges.size() + 2);
    for (const Edge& e : c.edges) {
      if (!e.arc || e.sweep <= kPi + kSplitSlack) {
        split.push_back(e);
        continue;
      }
      const double m = e.fi1 + (e.cw ? -1 : 1) * e.sweep / 2;
      Edge a = e, b = e;
      a.fi2 = m;
      a.sweep = e.sweep / 2;
      b.x = e.cx + e.r * std::cos(m);
      b.y = e.cy + e.r * std::sin(m);
      b.fi1 = m;
      b.sweep = e.sweep / 2;
      split.push_back(a);
      split.push_back(b);
    }
    c.edges = std::move(split);
  }
}

namespace {

bool SameEdge(const Edge& a, const Edge& b, double eps) {
  if (Dist(a.x, a.y, b.x, b.y) >= eps || a.arc != b.arc) return false;
  if (!a.arc) return true;
  return SameCircle(a, b, eps) && std::fabs(a.sweep - b.sweep) < 1e-6;
}

bool SameContour(const Contour& a, const Contour& b, double eps) {
  const size_t n = a.edges.size();
  if (n != b.edges.size()) return false;
  for (size_t k = 0; k < n; ++k) {
    bool all = true;
    for (size_t i = 0; i < n && all; ++i) all = SameEdge(a.edges[i], b.edges[(i + k) % n], eps);
    if (all) return true;
  }
  return false;
}

}  // namespace

bool SameOutline(const Outline& a, const Outline& b, double eps) {
  if (a.contours.size() != b.contours.size()) return false;
  if (a.contours.empty()) return true;
  if (!SameContour(a.contours[0], b.contours[0], eps)) return false;
  std::vector<bool> used(b.contours.size(), false);
  for (size_t i = 1; i < a.contours.size(); ++i) {
    bool found = false;
    for (size_t j = 1; j < b.contours.size() && !found; ++j)
      if (!used[j] && SameContour(a.contours[i], b.contours[j], eps)) used[j] = found = true;
    if (!found) return false;
  }
  return true;
}

double ContourArea(const Contour& contour) {
  double twice = 0;
  double segments = 0;
  const size_t n = contour.edges.size();
  for (size_t i = 0; i < n; ++i) {
    const Edge& e = contour.edges[i];
    const Edge& next = contour.edges[(i + 1) % n];
    twice += e.x * next.y - next.x * e.y;
    if (e.arc) {
      const double t = e.cw ? -e.sweep : e.sweep;
      segments += e.r * e.r / 2 * (t - std::sin(t));
    }
  }
  return twice / 2 + segments;
}

double ContourLength(const Contour& contour) {
  double len = 0;
  const size_t n = contour.edges.size();
  for (size_t i = 0; i < n; ++i) {
    const Edge& e = contour.edges[i];
    const Edge& next = contour.edges[(i + 1) % n];
    len += e.arc ? e.r * e.sweep : Dist(e.x, e.y, next.x, next.y);
  }
  return len;
}

void DropSlivers(std::vector<Outline>& pieces, double eps) {
  size_t kept = 0;  // pieces kept so far, compacted in place
  for (Outline& o : pieces) {
    if (o.Empty()) continue;
    for (size_t i = 1; i < o.contours.size();) {
      const double len = ContourLength(o.contours[i]);
      if (!(len > 0) || 2 * std::fabs(ContourArea(o.contours[i])) / len < eps)
        o.contours.erase(o.contours.begin() + long(i));
      else
        ++i;
    }
    const double len = ContourLength(o.contours[0]);
    double area = 0;
    for (const Contour& c : o.contours) area += ContourArea(c);
    if (len > 0 && 2 * std::fabs(area) / len >= eps) {
      if (&o != &pieces[kept]) pieces[kept] = std::move(o);
      ++kept;
    }
  }
  pieces.erase(pieces.begin() + long(kept), pieces.end());
}

Int16 WriteOutlines(PGRESPOLYEXT* result, const std::vector<Outline>& pieces, double eps, bool regular) {
  std::vector<PGEDGEEXT> written;  // one buffer for every piece remembered
  if (regular) {
    size_t most = 0;
    for (const Outline& o : pieces) most = std::max(most, EdgeCount(o));
    written.reserve(most);
  }
  for (const Outline& o : pieces) {
    written.clear();
    PGPOLYEXT* desc = nullptr;
    const Int32 err = result->newPoly(result, &desc);
    if (err != 0 || desc == nullptr) return err != 0 ? Int16(err) : PGErrMemFull;
    for (size_t ci = 0; ci < o.contours.size(); ++ci) {
      const auto& edges = o.contours[ci].edges;
      for (size_t k = 0; k < edges.size(); ++k) {
        const Edge& e = edges[k];
        const Edge& next = edges[(k + 1) % edges.size()];
        PGEDGEEXT rec;
        std::memset(&rec, 0, sizeof rec);
        rec.status = UInt8((e.arc ? PGEdgeArc : 0) | (e.arc && e.cw ? PGEdgeClockwise : 0) |
                           (ci > 0 && k == 0 ? PGEdgeHoleBegin : 0) | (k + 1 == edges.size() ? PGEdgeContourEnd : 0));
        const double len = Dist(e.x, e.y, next.x, next.y);
        rec.invlen = (!e.arc && len > 0) ? 1.0 / len : -1.0;
        rec.x = e.x;
        rec.y = e.y;
        if (e.arc) {
          rec.cx = e.cx;
          rec.cy = e.cy;
          rec.r = e.r;
          rec.fi1 = e.fi1;
          rec.fi2 = e.fi2;
        }
        desc->addEdge(desc, &rec);
        if (regular) written.push_back(rec);
      }
    }
    if (regular) RememberRegular(written, eps);
    PGEDGEEXT end;
    std::memset(&end, 0, sizeof end);
    end.status = PGEdgeSentinel;
    end.invlen = -1.0;
    desc->addEdge(desc, &end);
  }
  return PGNoError;
}

}  // namespace pg
