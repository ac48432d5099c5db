// Measures of finished polygons: area, bounds, centroid and edge lists.
#include <cmath>

#include "KlgeoPoly/Poly.hpp"

namespace {
// A closing edge shorter than this (|dx| + |dy|) is no edge.
constexpr double kClosingEps = 2e-5;
// Start of a box that any polygon box widens.
constexpr double kHuge = 1e300;

// The sentinel marks the end of the used vertices, so the vertex loops below stop at it as well as
// at the end of the vector.
bool IsEnd(const CklgeoVertex& v) { return (v.status & PGEdgeSentinel) != 0; }
}  // namespace

// A null desc.getEdge means there is no edge data to measure: area and second both come back as 0
// with a false result.
bool CklgeoPoly::GetArea(double& area, double* second) const {
  if (second != nullptr) *second = 0;
  if (desc.getEdge == nullptr) {
    area = 0;
    return false;
  }
  double s = 0;
  area = std::fabs(PGPolyAreaExt(&desc, &s));
  // The second value is forced to zero or below, whatever sign the library returns: 3 and -3 both
  // give -3.
  if (second != nullptr) *second = s > 0 ? -s : s;
  return true;
}

// Stops at the first polygon that cannot be measured, with the sums so far left in area and
// second, so use them only on true. An empty list gives 0, 0 and true.
bool CklgeoPolyPtrList::GetArea(double& area, double& second) const {
  area = second = 0;
  for (const CklgeoPoly* p : *this) {
    double a, s;
    if (!p->GetArea(a, &s)) return false;
    area += a;
    second += s;
  }
  return true;
}

bool CklgeoPolyList::GetArea(double& area, double& second) const {
  area = second = 0;
  for (const CklgeoPoly& p : *this) {
    double a, s;
    if (!p.GetArea(a, &s)) return false;
    area += a;
    second += s;
  }
  return true;
}

// Joins the boxes already stored in each desc without looking at vertices. An empty list gives a
// default box, never the inverted start box.
KlgeoBox CklgeoPolyList::GetBounds(KlgeoBox& box) const {
  box = KlgeoBox();
  if (empty()) return box;
  box = {kHuge, kHuge, -kHuge, -kHuge};
  for (const CklgeoPoly& p : *this) {
    box.xMin = std::fmin(box.xMin, p.desc.xMin);
    box.yMin = std::fmin(box.yMin, p.desc.yMin);
    box.xMax = std::fmax(box.xMax, p.desc.xMax);
    box.yMax = std::fmax(box.yMax, p.desc.yMax);
  }
  return box;
}

// Covers the vertex points only; the bulge of an arc beyond its end points is not included.
void CklgeoPoly::GetVertexBounds(KlgeoBox& box) const {
  box = KlgeoBox();
  bool first = true;
  for (const CklgeoVertex& v : vertices) {
    if (IsEnd(v)) break;
    if (first) {
      box = {v.x, v.y, v.x, v.y};
      first = false;
    }
    box.xMin = std::fmin(box.xMin, v.x);
    box.yMin = std::fmin(box.yMin, v.y);
    box.xMax = std::fmax(box.xMax, v.x);
    box.yMax = std::fmax(box.yMax, v.y);
  }
}

// Sums cross products over the chords of every contour, so arcs count as straight and a contour
// running the other way subtracts. For the square (0,0), (1,0), (1,1), (0,1), s is 2 and sx is 3,
// so x = 3 / 6 = 0.5.
bool CklgeoPoly::GetCentroid(double& x, double& y) const {
  double sx = 0, sy = 0, s = 0;
  size_t first = 0;
  for (size_t i = 0; i < vertices.size() && !IsEnd(vertices[i]); ++i) {
    const CklgeoVertex& vi = vertices[i];
    if (vi.status & PGEdgeHoleBegin) first = i;
    size_t j = i + 1;
    // The last vertex of a contour pairs with that contour's first one, even where the end flag is
    // missing.
    if ((vi.status & PGEdgeContourEnd) || j >= vertices.size() || IsEnd(vertices[j])) j = first;
    const CklgeoVertex& vj = vertices[j];
    const double e = vi.x * vj.y - vj.x * vi.y;
    sx += (vi.x + vj.x) * e;
    sy += (vi.y + vj.y) * e;
    s += e;
  }
  // Near-zero area would make the division below blow up; x and y then hold raw sums, not a point.
  if (std::fabs(s) < gKlgeoTolerance) {
    x = sx;
    y = sy;
    return false;
  }
  x = sx / (3 * s);
  y = sy / (3 * s);
  return true;
}

// With clear false the new edges are appended, and the result counts the old ones too. Entries in
// sources point into vertices and go stale once that vector changes.
int CklgeoPoly::GetEdgeSegments(std::vector<Seg2D>& segs, bool allContours, bool clear, std::vector<int>* contours,
                                std::vector<const CklgeoVertex*>* sources, bool skipArcs) const {
  if (clear) {
    segs.clear();
    segs.reserve(vertices.size());
    if (contours != nullptr) contours->clear();
    if (sources != nullptr) sources->clear();
  }
  auto add = [&](const CklgeoVertex& a, double x2, double y2, int contour, const CklgeoVertex* src) {
    segs.push_back({a.x, a.y, x2, y2});
    if (contours != nullptr) contours->push_back(contour);
    if (sources != nullptr) sources->push_back(src);
  };
  int contour = 0;
  const CklgeoVertex* first = vertices.empty() ? nullptr : &vertices[0];
  for (size_t i = 0; i < vertices.size() && !IsEnd(vertices[i]); ++i) {
    const CklgeoVertex& v = vertices[i];
    if (v.status & PGEdgeHoleBegin) {
      if (!allContours) break;
      ++contour;
      first = &v;
    } else if (i > 0) {
      const CklgeoVertex& prev = vertices[i - 1];
      // A vertex describes the edge that leaves it, so the arc flag and the source come from prev,
      // not from v.
      if (!(skipArcs && (prev.status & PGEdgeArc))) add(prev, v.x, v.y, contour, &prev);
    }
    if (v.status & PGEdgeContourEnd) {
      const double dx = first->x - v.x, dy = first->y - v.y;
      if (std::fabs(dx) + std::fabs(dy) >= kClosingEps && !(skipArcs && (v.status & PGEdgeArc)))
        add(v, first->x, first->y, contour, &v);
      if (!allContours) break;
    }
  }
  return int(segs.size());
}
