// Convex cells and their exact cuts by half-spaces (ConvexCells.hpp).
#include "ConvexCells.hpp"

#include <algorithm>
#include <cmath>

namespace SpHost {

namespace {

// Cells smaller than this (a cubic micrometre) are slivers a cut left on a plane.
constexpr double kSliverVolume = 1e-18;

Point3 Sub(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 Cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool Same(const Point3& a, const Point3& b) {
  return std::fabs(a.x - b.x) <= kOnCellPlane && std::fabs(a.y - b.y) <= kOnCellPlane &&
         std::fabs(a.z - b.z) <= kOnCellPlane;
}

void AddPoint(std::vector<Point3>& points, const Point3& p) {
  if (points.empty() || !Same(points.back(), p)) points.push_back(p);
}

// The polygon's part inside the half-space; `onPlane` receives its points on the plane.
std::vector<Point3> ClipPolygon(const std::vector<Point3>& poly, const HalfSpace& h, std::vector<Point3>& onPlane) {
  std::vector<Point3> out;
  out.reserve(poly.size() + 2);
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point3& a = poly[i];
    const Point3& b = poly[(i + 1) % poly.size()];
    const double da = h.Eval(a), db = h.Eval(b);
    if (da <= kOnCellPlane) {
      AddPoint(out, a);
      if (da >= -kOnCellPlane) onPlane.push_back(a);
    }
    if ((da < -kOnCellPlane && db > kOnCellPlane) || (da > kOnCellPlane && db < -kOnCellPlane)) {
      const double t = da / (da - db);
      const Point3 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
      AddPoint(out, p);
      onPlane.push_back(p);
    }
  }
  while (out.size() > 1 && Same(out.front(), out.back())) out.pop_back();
  return out;
}

// The polygon's parts inside and outside the plane in one pass (as ClipPolygon by
// the plane and by its flip); `onPlane` receives the points on the plane once.
void SplitPolygon(const std::vector<Point3>& poly, const HalfSpace& h, std::vector<Point3>& in,
                  std::vector<Point3>& out, std::vector<Point3>& onPlane) {
  in.clear();
  out.clear();
  const std::size_t n = poly.size();
  double da = h.Eval(poly[0]);
  const double first = da;
  for (std::size_t i = 0; i < n; ++i) {
    const Point3& a = poly[i];
    const Point3& b = poly[i + 1 == n ? 0 : i + 1];
    const double db = i + 1 == n ? first : h.Eval(b);
    if (da <= kOnCellPlane) AddPoint(in, a);
    if (da >= -kOnCellPlane) AddPoint(out, a);
    if (da >= -kOnCellPlane && da <= kOnCellPlane) onPlane.push_back(a);
    if ((da < -kOnCellPlane && db > kOnCellPlane) || (da > kOnCellPlane && db < -kOnCellPlane)) {
      const double t = da / (da - db);
      const Point3 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
      AddPoint(in, p);
      AddPoint(out, p);
      onPlane.push_back(p);
    }
    da = db;
  }
  while (in.size() > 1 && Same(in.front(), in.back())) in.pop_back();
  while (out.size() > 1 && Same(out.front(), out.back())) out.pop_back();
}

// The cap's points in counter-clockwise order seen from the normal's side.
std::vector<Point3> Cap(std::vector<Point3> points, const Point3& n) {
  std::vector<Point3> unique;
  unique.reserve(points.size());
  for (const Point3& p : points)
    if (std::none_of(unique.begin(), unique.end(), [&](const Point3& q) { return Same(p, q); })) unique.push_back(p);
  if (unique.size() < 3) return {};
  Point3 c{};
  for (const Point3& p : unique) c = {c.x + p.x, c.y + p.y, c.z + p.z};
  c = {c.x / unique.size(), c.y / unique.size(), c.z / unique.size()};
  const Point3 helper = std::fabs(n.z) < 0.9 ? Point3{0, 0, 1} : Point3{1, 0, 0};
  Point3 u = Cross(helper, n);
  const double ul = std::sqrt(Dot(u, u));
  u = {u.x / ul, u.y / ul, u.z / ul};
  const Point3 v = Cross(n, u);
  // Ordered by a pseudo-angle about the centre: it grows with the angle as atan2
  // does, from -2 at -pi to 2 at pi, without the trigonometry.
  std::vector<std::pair<double, Point3>> around;
  around.reserve(unique.size());
  for (const Point3& p : unique) {
    const double x = Dot(Sub(p, c), u), y = Dot(Sub(p, c), v), r = std::fabs(x) + std::fabs(y);
    const double t = r > 0 ? x / r : 1;  // 1 along u, -1 against it
    around.push_back({y >= 0 ? 1 - t : t - 1, p});
  }
  std::sort(around.begin(), around.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Point3> out;
  out.reserve(around.size());
  for (const auto& [angle, p] : around) out.push_back(p);
  return out;
}

HalfSpace Flipped(const HalfSpace& h) { return {{-h.n.x, -h.n.y, -h.n.z}, -h.d}; }

// How far the cell's box reaches past the plane (negative: it lies that far inside).
double BoxReachPast(const ConvexCell& cell, const HalfSpace& h) {
  const Point3 c{(cell.lo.x + cell.hi.x) / 2, (cell.lo.y + cell.hi.y) / 2, (cell.lo.z + cell.hi.z) / 2};
  return h.Eval(c) + std::fabs(h.n.x) * (cell.hi.x - cell.lo.x) / 2 + std::fabs(h.n.y) * (cell.hi.y - cell.lo.y) / 2 +
         std::fabs(h.n.z) * (cell.hi.z - cell.lo.z) / 2;
}

// Where the cell lies against the plane: -1 wholly inside it (points on the plane
// count as either side), +1 wholly outside, 0 across it. The cell's box answers
// most cells without a look at their points.
int Side(const ConvexCell& cell, const HalfSpace& h) {
  const Point3 c{(cell.lo.x + cell.hi.x) / 2, (cell.lo.y + cell.hi.y) / 2, (cell.lo.z + cell.hi.z) / 2};
  const double reach = std::fabs(h.n.x) * (cell.hi.x - cell.lo.x) / 2 + std::fabs(h.n.y) * (cell.hi.y - cell.lo.y) / 2 +
                       std::fabs(h.n.z) * (cell.hi.z - cell.lo.z) / 2;
  const double mid = h.Eval(c);
  if (mid + reach <= kOnCellPlane) return -1;
  if (mid - reach >= -kOnCellPlane) return 1;
  bool in = false, out = false;
  for (const ConvexCell::Face& f : cell.faces)
    for (const Point3& p : f.points) {
      const double d = h.Eval(p);
      in = in || d < -kOnCellPlane;
      out = out || d > kOnCellPlane;
      if (in && out) return 0;
    }
  return in ? -1 : 1;
}

// The cell, which lies across the plane, split into its parts inside and outside
// it, each closed by a cap on the plane; a part that is a sliver is left empty.
// The parts' faces are written over the faces they already hold, so that a part
// used again (the callers split what is left of a cell over and over) keeps the
// storage of its points.
void Split(const ConvexCell& cell, const HalfSpace& h, ConvexCell& inside, ConvexCell& outside) {
  std::size_t nIn = 0, nOut = 0;
  const auto next = [](ConvexCell& part, std::size_t& n, const HalfSpace& plane) -> std::vector<Point3>& {
    if (n == part.faces.size()) part.faces.emplace_back();
    ConvexCell::Face& f = part.faces[n++];
    f.plane = plane;
    return f.points;
  };
  std::vector<Point3> onPlane, in, out;
  onPlane.reserve(16);
  inside.faces.reserve(cell.faces.size() + 1);
  outside.faces.reserve(cell.faces.size() + 1);
  for (const ConvexCell::Face& f : cell.faces) {
    SplitPolygon(f.points, h, in, out, onPlane);
    if (in.size() >= 3) next(inside, nIn, f.plane).assign(in.begin(), in.end());
    if (out.size() >= 3) next(outside, nOut, f.plane).assign(out.begin(), out.end());
  }
  // One cap closes both parts, run the other way round on the outside part.
  const std::vector<Point3> cap = Cap(std::move(onPlane), h.n);
  if (cap.size() >= 3) {
    next(outside, nOut, Flipped(h)).assign(cap.rbegin(), cap.rend());
    next(inside, nIn, h).assign(cap.begin(), cap.end());
  }
  inside.faces.resize(nIn);
  outside.faces.resize(nOut);
  for (ConvexCell* part : {&inside, &outside}) {
    if (part->Empty() || part->Volume() < kSliverVolume)
      part->faces.clear();
    else
      part->Bound();
  }
}

// The boxes of the two cells overlap (within the tolerance of a point on a plane).
bool BoxesMeet(const ConvexCell& a, const ConvexCell& b) {
  return a.lo.x <= b.hi.x + kOnCellPlane && b.lo.x <= a.hi.x + kOnCellPlane && a.lo.y <= b.hi.y + kOnCellPlane &&
         b.lo.y <= a.hi.y + kOnCellPlane && a.lo.z <= b.hi.z + kOnCellPlane && b.lo.z <= a.hi.z + kOnCellPlane;
}

bool SubtractWithin(std::vector<ConvexCell>& cells, const std::vector<HalfSpace>& solid, const ConvexCell* reach) {
  if (solid.empty()) return false;
  bool changed = false;
  std::vector<ConvexCell> out;
  out.reserve(cells.size() + 32);
  ConvexCell inside, outside;
  std::vector<HalfSpace> pending;
  pending.reserve(solid.size());
  for (ConvexCell& cell : cells) {
    if ((reach != nullptr && !BoxesMeet(cell, *reach)) ||
        std::any_of(solid.begin(), solid.end(), [&](const HalfSpace& h) { return Side(cell, h) > 0; })) {
      out.push_back(std::move(cell));
      continue;
    }
    changed = true;
    ConvexCell rest = std::move(cell);
    // The planes in the order that cuts off the most first, judged by how far the
    // box of what is left reaches past each: the pieces outside the first planes
    // keep most of the cell, those of the later ones lie close around the solid,
    // so the cells stay few and short and later removals reach fewer of them.
    pending.assign(solid.begin(), solid.end());
    while (!pending.empty()) {
      std::size_t best = 0;
      double farthest = -1e300;
      for (std::size_t k = 0; k < pending.size(); ++k) {
        const double past = BoxReachPast(rest, pending[k]);
        if (past > farthest) farthest = past, best = k;
      }
      if (farthest <= kOnCellPlane) break;  // the box lies within every plane left
      const HalfSpace h = pending[best];
      pending[best] = pending.back();
      pending.pop_back();
      const int side = Side(rest, h);
      if (side < 0) continue;
      if (side > 0) {
        out.push_back(std::move(rest));
        break;
      }
      Split(rest, h, inside, outside);
      if (!outside.Empty()) out.push_back(std::move(outside));
      std::swap(rest, inside);
      if (rest.Empty()) break;
    }
  }
  cells = std::move(out);
  return changed;
}

}  // namespace

bool HalfSpaceAt(const Point3& at, const Point3& normal, HalfSpace& out) {
  const double l = std::sqrt(Dot(normal, normal));
  if (!(l > 0) || !std::isfinite(l)) return false;
  out.n = {normal.x / l, normal.y / l, normal.z / l};
  out.d = -Dot(out.n, at);
  return std::isfinite(out.d);
}

double ConvexCell::Volume() const {
  if (Empty()) return 0;
  const Point3 r = faces[0].points[0];
  double v = 0;
  for (const Face& f : faces)
    for (std::size_t i = 1; i + 1 < f.points.size(); ++i)
      v += Dot(Sub(f.points[0], r), Cross(Sub(f.points[i], r), Sub(f.points[i + 1], r)));
  return v / 6;
}

void ConvexCell::Bound() {
  lo = {1e300, 1e300, 1e300};
  hi = {-1e300, -1e300, -1e300};
  for (const Face& f : faces)
    for (const Point3& p : f.points) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

std::vector<Point3> ConvexCell::Vertices() const {
  std::vector<Point3> out;
  for (const Face& f : faces)
    for (const Point3& p : f.points)
      if (std::none_of(out.begin(), out.end(), [&](const Point3& q) { return Same(p, q); })) out.push_back(p);
  return out;
}

ConvexCell BoxCell(const std::vector<Point3>& c) {
  ConvexCell cell;
  if (c.size() != 8) return cell;
  // Corner loops of the six faces, each with a corner inside the box to orient it.
  const int loops[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  Point3 centre{};
  for (const Point3& p : c) centre = {centre.x + p.x / 8, centre.y + p.y / 8, centre.z + p.z / 8};
  for (const auto& loop : loops) {
    ConvexCell::Face f;
    for (int k : loop) f.points.push_back(c[std::size_t(k)]);
    Point3 n = Cross(Sub(f.points[1], f.points[0]), Sub(f.points[3], f.points[0]));
    if (!HalfSpaceAt(f.points[0], n, f.plane)) return {};
    if (f.plane.Eval(centre) > 0) {
      f.plane = Flipped(f.plane);
      std::reverse(f.points.begin(), f.points.end());
    }
    cell.faces.push_back(std::move(f));
  }
  cell.Bound();
  return cell;
}

ConvexCell Clip(const ConvexCell& cell, const HalfSpace& h) {
  if (cell.Empty()) return {};
  const int side = Side(cell, h);
  if (side < 0) return cell;
  if (side > 0) return {};
  ConvexCell inside, outside;
  Split(cell, h, inside, outside);
  return inside;
}

void ClipAll(std::vector<ConvexCell>& cells, const HalfSpace& h) {
  std::vector<ConvexCell> kept;
  kept.reserve(cells.size());
  for (ConvexCell& c : cells) {
    ConvexCell part = Side(c, h) < 0 ? std::move(c) : Clip(c, h);
    if (!part.Empty()) kept.push_back(std::move(part));
  }
  cells = std::move(kept);
}

bool Subtract(std::vector<ConvexCell>& cells, const std::vector<HalfSpace>& solid) {
  return SubtractWithin(cells, solid, nullptr);
}

bool Subtract(std::vector<ConvexCell>& cells, const std::vector<HalfSpace>& solid, const ConvexCell& reach) {
  return SubtractWithin(cells, solid, &reach);
}

double CommonVolume(const ConvexCell& a, const ConvexCell& b) {
  ConvexCell common = a;
  for (const ConvexCell::Face& f : b.faces) {
    common = Clip(common, f.plane);
    if (common.Empty()) return 0;
  }
  return common.Volume();
}

namespace {

// Two faces on one plane that face each other: where they overlap, two cells meet.
bool Facing(const ConvexCell::Face& a, const ConvexCell::Face& b) {
  return Dot(a.plane.n, b.plane.n) < -1 + 1e-12 && std::fabs(a.plane.d + b.plane.d) <= kOnCellPlane;
}

// Twice the polygon's area (it is planar and convex).
double DoubleArea(const std::vector<Point3>& poly) {
  Point3 sum{};
  for (std::size_t i = 1; i + 1 < poly.size(); ++i) {
    const Point3 c = Cross(Sub(poly[i], poly[0]), Sub(poly[i + 1], poly[0]));
    sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
  }
  return std::sqrt(Dot(sum, sum));
}

// A sliver a clip leaves along a line: narrower (twice its area over its
// perimeter) than ten times the tolerance of a point on a plane.
bool Thin(const std::vector<Point3>& poly) {
  double perimeter = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point3 d = Sub(poly[(i + 1) % poly.size()], poly[i]);
    perimeter += std::sqrt(Dot(d, d));
  }
  return DoubleArea(poly) <= 10 * kOnCellPlane * perimeter;
}

// The pieces of the convex polygon outside the convex polygon `cover` on its plane
// (whose normal is `n`): one piece outside each of the cover's edges in turn.
void SubtractOnPlane(const std::vector<Point3>& poly, const std::vector<Point3>& cover, const Point3& n,
                     std::vector<std::vector<Point3>>& out) {
  std::vector<HalfSpace> edges;
  for (std::size_t i = 0; i < cover.size(); ++i) {
    HalfSpace h;
    // The cover runs counter-clockwise seen from n: its inside lies left of each edge.
    if (HalfSpaceAt(cover[i], Cross(Sub(cover[(i + 1) % cover.size()], cover[i]), n), h)) edges.push_back(h);
  }
  // Apart: the polygon lies wholly outside one edge's line; covered: inside all.
  bool covered = true;
  for (const HalfSpace& h : edges) {
    bool inside = true, outside = true;
    for (const Point3& p : poly) {
      const double d = h.Eval(p);
      inside = inside && d <= kOnCellPlane;
      outside = outside && d >= -kOnCellPlane;
    }
    if (outside) {
      out.push_back(poly);
      return;
    }
    covered = covered && inside;
  }
  if (covered) return;
  std::vector<Point3> rest = poly, ignored;
  for (const HalfSpace& h : edges) {
    std::vector<Point3> outside = ClipPolygon(rest, Flipped(h), ignored);
    if (outside.size() >= 3 && !Thin(outside)) out.push_back(std::move(outside));
    rest = ClipPolygon(rest, h, ignored);
    if (rest.size() < 3) return;
  }
}

// The polygon a and b make together when they share the edge a[k] -> a[k + 1]
// (run the other way in b) and their union is convex, without the points that lie
// on a straight run of its outline; empty otherwise.
std::vector<Point3> MergeAcross(const std::vector<Point3>& a, const std::vector<Point3>& b, const Point3& n) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    const Point3 &p = a[k], &q = a[(k + 1) % a.size()];
    for (std::size_t m = 0; m < b.size(); ++m) {
      if (!Same(b[m], q) || !Same(b[(m + 1) % b.size()], p)) continue;
      std::vector<Point3> ring;
      for (std::size_t i = 0; i < a.size(); ++i) ring.push_back(a[(k + 1 + i) % a.size()]);
      for (std::size_t i = 2; i < b.size(); ++i) ring.push_back(b[(m + i) % b.size()]);
      std::vector<Point3> kept;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point3 &prev = ring[(i + ring.size() - 1) % ring.size()], &at = ring[i], &next = ring[(i + 1) % ring.size()];
        const Point3 u = Sub(at, prev), v = Sub(next, at);
        const double turn = Dot(Cross(u, v), n), scale = std::sqrt(Dot(u, u) * Dot(v, v));
        if (turn < -kOnCellPlane * scale) return {};  // a reflex corner: the union is not convex
        // A corner that turns less than the tolerance over its edges is on a straight run.
        if (std::fabs(turn) > kOnCellPlane * scale || Dot(u, v) < 0) kept.push_back(at);
      }
      return kept.size() >= 3 ? kept : std::vector<Point3>{};
    }
  }
  return {};
}

// Joins the faces on one plane that share an edge, while their union stays convex:
// the cells' faces on the outer surface are pieces of the surface's planar regions,
// cut wherever cells met; joined they are fewer polygons for the same surface.
void MergeCoplanar(std::vector<ConvexCell::Face>& faces) {
  const auto samePlane = [](const ConvexCell::Face& f, const ConvexCell::Face& g) {
    return Dot(f.plane.n, g.plane.n) > 1 - 1e-12 && std::fabs(f.plane.d - g.plane.d) <= kOnCellPlane;
  };
  std::vector<bool> gone(faces.size(), false);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (gone[i]) continue;
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t j = i + 1; j < faces.size(); ++j) {
        if (gone[j] || !samePlane(faces[i], faces[j])) continue;
        std::vector<Point3> joined = MergeAcross(faces[i].points, faces[j].points, faces[i].plane.n);
        if (joined.empty()) continue;
        faces[i].points = std::move(joined);
        gone[j] = true;
        merged = true;
      }
    }
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (gone[i]) continue;
    if (out != i) faces[out] = std::move(faces[i]);
    ++out;
  }
  faces.resize(out);
}

}  // namespace

std::vector<ConvexCell::Face> OuterSurface(const std::vector<ConvexCell>& cells) {
  // The cells' boxes: only cells whose boxes touch can meet.
  struct Box {
    Point3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  };
  std::vector<Box> boxes(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (const ConvexCell::Face& f : cells[i].faces)
      for (const Point3& p : f.points) {
        Box& b = boxes[i];
        b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
        b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
      }
  const auto touch = [&](std::size_t i, std::size_t j) {
    const Box &a = boxes[i], &b = boxes[j];
    return a.lo.x <= b.hi.x + kOnCellPlane && b.lo.x <= a.hi.x + kOnCellPlane && a.lo.y <= b.hi.y + kOnCellPlane &&
           b.lo.y <= a.hi.y + kOnCellPlane && a.lo.z <= b.hi.z + kOnCellPlane && b.lo.z <= a.hi.z + kOnCellPlane;
  };
  std::vector<std::vector<std::size_t>> near(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (std::size_t j = i + 1; j < cells.size(); ++j)
      if (touch(i, j)) {
        near[i].push_back(j);
        near[j].push_back(i);
      }
  std::vector<ConvexCell::Face> faces;
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (const ConvexCell::Face& f : cells[i].faces) {
      std::vector<std::vector<Point3>> pieces{f.points};
      for (std::size_t j : near[i]) {
        if (pieces.empty()) break;
        // A cell meets this face only where its box reaches the face's plane.
        const Box& b = boxes[j];
        const Point3 c{(b.lo.x + b.hi.x) / 2, (b.lo.y + b.hi.y) / 2, (b.lo.z + b.hi.z) / 2};
        const double mid = f.plane.Eval(c), reach = std::fabs(f.plane.n.x) * (b.hi.x - b.lo.x) / 2 +
                                                    std::fabs(f.plane.n.y) * (b.hi.y - b.lo.y) / 2 +
                                                    std::fabs(f.plane.n.z) * (b.hi.z - b.lo.z) / 2;
        if (mid - reach > kOnCellPlane || mid + reach < -kOnCellPlane) continue;
        for (const ConvexCell::Face& g : cells[j].faces) {
          if (!Facing(f, g)) continue;
          std::vector<std::vector<Point3>> left;
          for (const std::vector<Point3>& piece : pieces) SubtractOnPlane(piece, g.points, g.plane.n, left);
          pieces = std::move(left);
          if (pieces.empty()) break;
        }
      }
      for (std::vector<Point3>& piece : pieces) faces.push_back({f.plane, std::move(piece)});
    }
  MergeCoplanar(faces);
  // Every vertex once, to find those lying on an edge.
  std::vector<Point3> vertices;
  for (const ConvexCell::Face& f : faces) vertices.insert(vertices.end(), f.points.begin(), f.points.end());
  std::sort(vertices.begin(), vertices.end(), [](const Point3& a, const Point3& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
  });
  vertices.erase(std::unique(vertices.begin(), vertices.end(),
                             [](const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }),
                 vertices.end());
  const auto coord = [](const Point3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
  // The vertices ordered by the two coordinates other than each axis, the one
  // after the axis first: for an edge along the axis (most of a plank's: its
  // length, width and height) those on its line are a few short runs; for any
  // other edge, byAxis[(k + 2) % 3] is ordered along axis k.
  std::vector<Point3> byAxis[3];
  for (int axis = 0; axis < 3; ++axis) {
    const int b = (axis + 1) % 3, c = (axis + 2) % 3;
    byAxis[axis] = vertices;
    std::sort(byAxis[axis].begin(), byAxis[axis].end(), [&](const Point3& u, const Point3& v) {
      return coord(u, b) != coord(v, b) ? coord(u, b) < coord(v, b) : coord(u, c) < coord(v, c);
    });
  }
  std::vector<std::pair<double, Point3>> inner;
  const auto consider = [&](const Point3& p, const Point3& a, const Point3& b, const Point3& ab, double length2) {
    const double t = Dot(Sub(p, a), ab) / length2;
    if (t <= 0 || t >= 1 || Same(p, a) || Same(p, b)) return;
    const Point3 foot{a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
    if (!Same(foot, p)) return;
    if (std::none_of(inner.begin(), inner.end(), [&](const auto& q) { return Same(q.second, p); }))
      inner.push_back({t, p});
  };
  for (ConvexCell::Face& f : faces) {
    std::vector<Point3> ring;
    ring.reserve(f.points.size() + 4);
    for (std::size_t k = 0; k < f.points.size(); ++k) {
      const Point3 a = f.points[k], b = f.points[(k + 1) % f.points.size()];
      ring.push_back(a);
      const Point3 ab = Sub(b, a);
      const double length2 = Dot(ab, ab);
      if (!(length2 > 0)) continue;
      inner.clear();
      // A coordinate the edge keeps (the faces of a plank are mostly square to
      // its axes) and after it the one along which the edge runs the least.
      int keeps = -1;
      for (int axis = 0; axis < 3; ++axis) {
        const int next = (axis + 1) % 3;
        if (std::fabs(coord(a, axis) - coord(b, axis)) <= kOnCellPlane &&
            (keeps < 0 || std::fabs(coord(a, next) - coord(b, next)) <
                              std::fabs(coord(a, (keeps + 1) % 3) - coord(b, (keeps + 1) % 3))))
          keeps = axis;
      }
      if (keeps >= 0) {
        const int j = keeps, l = (keeps + 1) % 3;
        const double jLo = std::min(coord(a, j), coord(b, j)) - kOnCellPlane;
        const double jHi = std::max(coord(a, j), coord(b, j)) + kOnCellPlane;
        const double lLo = std::min(coord(a, l), coord(b, l)) - kOnCellPlane;
        const double lHi = std::max(coord(a, l), coord(b, l)) + kOnCellPlane;
        const std::vector<Point3>& o = byAxis[(keeps + 2) % 3];
        auto at = std::lower_bound(o.begin(), o.end(), jLo, [&](const Point3& v, double x) { return coord(v, j) < x; });
        // One run per distinct value of the kept coordinate within its range.
        while (at != o.end() && coord(*at, j) <= jHi) {
          const double value = coord(*at, j);
          const auto runEnd =
              std::upper_bound(at, o.end(), value, [&](double x, const Point3& v) { return x < coord(v, j); });
          for (auto it = std::lower_bound(at, runEnd, lLo, [&](const Point3& v, double x) { return coord(v, l) < x; });
               it != runEnd && coord(*it, l) <= lHi; ++it)
            consider(*it, a, b, ab, length2);
          at = runEnd;
        }
      } else {
        // Else the edge's extent along the axis that holds the fewest vertices.
        std::vector<Point3>::const_iterator from[3], to[3];
        int best = 0;
        for (int axis = 0; axis < 3; ++axis) {
          const double lo = std::min(coord(a, axis), coord(b, axis)) - kOnCellPlane;
          const double hi = std::max(coord(a, axis), coord(b, axis)) + kOnCellPlane;
          const std::vector<Point3>& o = byAxis[(axis + 2) % 3];
          from[axis] = std::lower_bound(o.begin(), o.end(), lo, [&](const Point3& v, double x) { return coord(v, axis) < x; });
          to[axis] = std::upper_bound(from[axis], o.end(), hi, [&](double x, const Point3& v) { return x < coord(v, axis); });
          if (to[axis] - from[axis] < to[best] - from[best]) best = axis;
        }
        for (auto at = from[best]; at != to[best]; ++at) consider(*at, a, b, ab, length2);
      }
      std::sort(inner.begin(), inner.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
      for (const auto& [t, p] : inner) ring.push_back(p);
    }
    f.points = std::move(ring);
  }
  return faces;
}

ConvexCell Intersect(const ConvexCell& cell, const std::vector<HalfSpace>& solid) {
  ConvexCell out = cell;
  for (const HalfSpace& h : solid) {
    out = Clip(out, h);
    if (out.Empty()) break;
  }
  return out;
}

}  // namespace SpHost
