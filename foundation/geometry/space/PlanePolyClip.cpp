// Plane polygon: the part of a face inside the prism over another face, and the
// quadrilateral that four planes cut out of a face.
#include <cmath>
#include <vector>

#include "Geometry3D/Geometry3D.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "PolyLineCross.hpp"

namespace {

// How far the crossing line of a prism side is lengthened at both ends, so that
// the cut reaches past the face's outline.
constexpr double kSideLineReach = 1.0;
// Two 3D lines closer than this meet at a quadrilateral corner.
constexpr double kCornerTolerance = 0.001;
// Positions and distances within this of a line count as on it.
constexpr double kOnLineEps = 1e-5;

int Sign(double v) { return std::abs(v) < kOnLineEps ? 0 : (v < 0 ? -1 : 1); }

// True when the line of edge meets the line through (0, y) and (1, y) strictly
// inside the edge.
bool EdgeCrossesLevel(const CLine2D& edge, double y) {
  CLine2D level;
  level.Set(0, y, 1, y);
  double px, py;
  if (!edge.IntersectLines(level, px, py)) return false;
  double pos = 0;
  const double dist = edge.Project(px, py, false, &pos);
  return std::abs(dist) <= kOnLineEps && pos >= kOnLineEps && pos <= edge.length - kOnLineEps;
}

}  // namespace

bool CPlanePoly::ClipToPrism(const CPlanePoly& b, CklgeoPoly* result) const {
  result->Assign(outline);
  std::vector<Seg2D> edges;
  b.outline.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
  if (edges.empty()) {
    result->Clear();
    return false;
  }
  bool anyCrossing = false;
  for (const Seg2D& edge : edges) {
    CLine2D e;
    if (!e.Set(edge.x1, edge.y1, edge.x2, edge.y2)) continue;
    // The prism's side over this edge: through the edge, facing along its
    // right-hand normal (outwards for a counter-clockwise outline).
    const double rx = e.dy * e.invLength, ry = -e.dx * e.invLength;
    const Vec3D sideNormal = b.XDir() * rx + b.YDir() * ry;
    PlaneEq side;
    Geometry::SetUpGenPlane(&side, b.PlaneToWorld(edge.x1, edge.y1), sideNormal);
    double x1, y1, x2, y2;
    if (IntersectPlane(side, &x1, &y1, &x2, &y2) != 2) continue;
    anyCrossing = true;
    CLine2D cut;
    cut.Set(x1, y1, x2, y2);
    cut.ExtendEnds(-kSideLineReach, kSideLineReach);
    // Remove the part on the side the prism's side faces in this plane.
    double nx = XDir().Dot(side.Normal()), ny = YDir().Dot(side.Normal());
    const double len = std::hypot(nx, ny);
    if (len < kOnLineEps) {
      nx = ny = 0.0;
    } else {
      nx /= len;
      ny /= len;
    }
    const double along = nx * cut.dy * cut.invLength - ny * cut.dx * cut.invLength;
    const int s = along > 0 ? 1 : -1;
    if (!klgeo::CutByLine(*result, cut.x1, cut.y1, cut.x2, cut.y2, s)) return false;
  }
  if (anyCrossing) return true;
  // No side of the prism crosses the face: it lies wholly inside or wholly
  // outside. Inside means every outer vertex, seen along the prism, lies on b.
  bool inside = !outline.vertices.empty();
  for (const CklgeoVertex& v : outline.vertices) {
    if (v.status & PGEdgeSentinel) break;
    double bx, by;
    b.WorldToPlane(PlaneToWorld(v.x, v.y), &bx, &by);
    if (!b.outline.IsPointInside(bx, by, true)) {
      inside = false;
      break;
    }
    if (v.status & PGEdgeContourEnd) break;
  }
  if (!inside) result->Clear();
  return inside;
}

bool CPlanePoly::QuadFromPlanes(const PlaneEq planes[4], CklgeoPoly* quad, CklgeoPoly* clipped,
                                bool* band) const {
  if (band != nullptr) *band = false;
  quad->Clear();
  clipped->Clear();
  Sector3D lines[4];
  for (int i = 0; i < 4; ++i) {
    if (!IntersectPlanes(plane, planes[i], &lines[i])) return false;
  }
  double cx[4], cy[4];
  for (int i = 0; i < 4; ++i) {
    Vec3D corner;
    if (!IntersectLines3D(lines[i], lines[(i + 1) % 4], &corner, kCornerTolerance)) return false;
    InPlaneCoords(corner, &cx[i], &cy[i]);
    quad->AddPoint(cx[i], cy[i]);
  }
  quad->CloseContour();
  if (!quad->Finish()) return false;

  if (band != nullptr) {
    // Does the quadrilateral reach across the strip 0 ≤ y ≤ top of the outline?
    const double top = outline.desc.yMax;
    CLine2D bottomLine, topLine;
    bottomLine.Set(0, 0, 1, 0);
    topLine.Set(0, top, 1, top);
    for (int j = 0; j < 4 && !*band; ++j) {
      CLine2D edge;
      edge.Set(cx[j], cy[j], cx[(j + 1) % 4], cy[(j + 1) % 4]);
      const double mx = (edge.x1 + edge.x2) / 2, my = (edge.y1 + edge.y2) / 2;
      *band = EdgeCrossesLevel(edge, 0.0) || EdgeCrossesLevel(edge, top) ||
              Sign(bottomLine.Project(mx, my, false)) + Sign(topLine.Project(mx, my, false)) == 0;
    }
  }

  CklgeoPolyResultList pieces;
  Int16 error = 0;
  CklgeoPoly::Intersection(*quad, outline, pieces, error, nullptr, true);
  if (pieces.size() != 1) return false;
  clipped->Assign(pieces[0]);
  return true;
}
