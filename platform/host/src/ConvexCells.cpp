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

// The cap's points in counter-clockwise order seen from the normal's side.
std::vector<Point3> Cap(std::vector<Point3> points, const Point3& n) {
  std::vector<Point3> unique;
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
  std::vector<std::pair<double, Point3>> around;
  for (const Point3& p : unique) around.push_back({std::atan2(Dot(Sub(p, c), v), Dot(Sub(p, c), u)), p});
  std::sort(around.begin(), around.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Point3> out;
  for (const auto& [angle, p] : around) out.push_back(p);
  return out;
}

HalfSpace Flipped(const HalfSpace& h) { return {{-h.n.x, -h.n.y, -h.n.z}, -h.d}; }

// Every vertex of the cell lies on the outer side of the plane or on it.
bool AllOutside(const ConvexCell& cell, const HalfSpace& h) {
  for (const ConvexCell::Face& f : cell.faces)
    for (const Point3& p : f.points)
      if (h.Eval(p) < -kOnCellPlane) return false;
  return true;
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
  return cell;
}

ConvexCell Clip(const ConvexCell& cell, const HalfSpace& h) {
  ConvexCell out;
  std::vector<Point3> onPlane;
  for (const ConvexCell::Face& f : cell.faces) {
    // A face lying on the cutting plane itself is kept or dropped whole by its side.
    if (Dot(f.plane.n, h.n) > 1 - 1e-12 && std::fabs(f.plane.d - h.d) <= kOnCellPlane) {
      out.faces.push_back(f);
      continue;
    }
    if (Dot(f.plane.n, h.n) < -1 + 1e-12 && std::fabs(f.plane.d + h.d) <= kOnCellPlane) return {};
    std::vector<Point3> clipped = ClipPolygon(f.points, h, onPlane);
    if (clipped.size() >= 3) out.faces.push_back({f.plane, std::move(clipped)});
  }
  const bool hasCap = std::any_of(out.faces.begin(), out.faces.end(), [&](const ConvexCell::Face& f) {
    return Dot(f.plane.n, h.n) > 1 - 1e-12 && std::fabs(f.plane.d - h.d) <= kOnCellPlane;
  });
  if (!hasCap) {
    std::vector<Point3> cap = Cap(onPlane, h.n);
    if (cap.size() >= 3) out.faces.push_back({h, std::move(cap)});
  }
  if (out.Empty() || out.Volume() < kSliverVolume) return {};
  return out;
}

void ClipAll(std::vector<ConvexCell>& cells, const HalfSpace& h) {
  std::vector<ConvexCell> kept;
  for (const ConvexCell& c : cells) {
    ConvexCell part = Clip(c, h);
    if (!part.Empty()) kept.push_back(std::move(part));
  }
  cells = std::move(kept);
}

bool Subtract(std::vector<ConvexCell>& cells, const std::vector<HalfSpace>& solid) {
  if (solid.empty()) return false;
  bool changed = false;
  std::vector<ConvexCell> out;
  for (ConvexCell& cell : cells) {
    if (std::any_of(solid.begin(), solid.end(), [&](const HalfSpace& h) { return AllOutside(cell, h); })) {
      out.push_back(std::move(cell));
      continue;
    }
    changed = true;
    ConvexCell rest = std::move(cell);
    for (const HalfSpace& h : solid) {
      ConvexCell outside = Clip(rest, Flipped(h));
      if (!outside.Empty()) out.push_back(std::move(outside));
      rest = Clip(rest, h);
      if (rest.Empty()) break;
    }
  }
  cells = std::move(out);
  return changed;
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
  // Apart: the polygon lies wholly outside one edge's line.
  for (const HalfSpace& h : edges)
    if (std::all_of(poly.begin(), poly.end(), [&](const Point3& p) { return h.Eval(p) >= -kOnCellPlane; })) {
      out.push_back(poly);
      return;
    }
  std::vector<Point3> rest = poly, ignored;
  for (const HalfSpace& h : edges) {
    std::vector<Point3> outside = ClipPolygon(rest, Flipped(h), ignored);
    if (outside.size() >= 3 && !Thin(outside)) out.push_back(std::move(outside));
    rest = ClipPolygon(rest, h, ignored);
    if (rest.size() < 3) return;
  }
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
  // Every vertex once, ordered along each axis, to find those lying on an edge:
  // the edge's extent along the axis that holds the fewest of them is searched.
  std::vector<Point3> vertices;
  for (const ConvexCell::Face& f : faces) vertices.insert(vertices.end(), f.points.begin(), f.points.end());
  std::sort(vertices.begin(), vertices.end(), [](const Point3& a, const Point3& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
  });
  vertices.erase(std::unique(vertices.begin(), vertices.end(),
                             [](const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }),
                 vertices.end());
  const auto coord = [](const Point3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
  std::vector<std::size_t> order[3];
  for (int axis = 0; axis < 3; ++axis) {
    order[axis].resize(vertices.size());
    for (std::size_t k = 0; k < vertices.size(); ++k) order[axis][k] = k;
    std::sort(order[axis].begin(), order[axis].end(), [&](std::size_t a, std::size_t b) {
      return coord(vertices[a], axis) < coord(vertices[b], axis);
    });
  }
  for (ConvexCell::Face& f : faces) {
    std::vector<Point3> ring;
    for (std::size_t k = 0; k < f.points.size(); ++k) {
      const Point3 a = f.points[k], b = f.points[(k + 1) % f.points.size()];
      ring.push_back(a);
      const Point3 ab = Sub(b, a);
      const double length2 = Dot(ab, ab);
      if (!(length2 > 0)) continue;
      std::vector<std::size_t>::const_iterator from[3], to[3];
      int best = 0;
      for (int axis = 0; axis < 3; ++axis) {
        const double lo = std::min(coord(a, axis), coord(b, axis)) - kOnCellPlane;
        const double hi = std::max(coord(a, axis), coord(b, axis)) + kOnCellPlane;
        const std::vector<std::size_t>& o = order[axis];
        from[axis] = std::lower_bound(o.begin(), o.end(), lo,
                                      [&](std::size_t v, double x) { return coord(vertices[v], axis) < x; });
        to[axis] = std::upper_bound(from[axis], o.end(), hi,
                                    [&](double x, std::size_t v) { return x < coord(vertices[v], axis); });
        if (to[axis] - from[axis] < to[best] - from[best]) best = axis;
      }
      std::vector<std::pair<double, Point3>> inner;
      for (auto at = from[best]; at != to[best]; ++at) {
        const Point3& p = vertices[*at];
        const double t = Dot(Sub(p, a), ab) / length2;
        if (t <= 0 || t >= 1 || Same(p, a) || Same(p, b)) continue;
        const Point3 foot{a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
        if (!Same(foot, p)) continue;
        if (std::none_of(inner.begin(), inner.end(), [&](const auto& q) { return Same(q.second, p); }))
          inner.push_back({t, p});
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
