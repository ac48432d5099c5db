// Cutting a polygon by a line: the part to remove is a rectangle along the
// line, reaching past the polygon's extent on every side, subtracted with the
// polygon library's difference.
#include "PolyLineCut.hpp"

#include <algorithm>

#include "Klgeo/Line2D.hpp"

namespace klgeo_space {

namespace {

// A point counts as on the line within this distance.
constexpr double kOnLineEps = 1e-5;
// How far the cutting rectangle reaches past the polygon (model units).
constexpr double kReach = 1.0;

struct Extent {
  double dMin = 1e100, dMax = -1e100;  // signed distance across the line
  double pMin = 1e100, pMax = -1e100;  // position along it
  bool any = false;
};

// Extent of the outer contour's vertices against the line.
Extent OuterExtent(const CklgeoPoly& poly, const CLine2D& line) {
  Extent x;
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    double pos = 0;
    const double d = line.Project(v.x, v.y, false, &pos);
    x.dMin = std::min(x.dMin, d);
    x.dMax = std::max(x.dMax, d);
    x.pMin = std::min(x.pMin, pos);
    x.pMax = std::max(x.pMax, pos);
    x.any = true;
    if (v.status & PGEdgeContourEnd) break;
  }
  return x;
}

int CountCrossing(KlgeoWalkContext* ctx, double, double, bool, int kind) {
  if (kind == 1) ++*static_cast<int*>(ctx->data);
  return 0;
}

}  // namespace

bool CutPolyByLine(CklgeoPoly& poly, double sx, double sy, double ex, double ey, int side) {
  CLine2D line;
  line.Set(sx, sy, ex, ey);
  const Extent x = OuterExtent(poly, line);
  if (!x.any) return false;
  const bool keepRight = side < 0;
  if (keepRight) {
    if (x.dMax < kOnLineEps) {
      poly.Clear();
      return false;
    }
    if (x.dMin > -kOnLineEps) return true;
  } else {
    if (x.dMin > -kOnLineEps) {
      poly.Clear();
      return false;
    }
    if (x.dMax < kOnLineEps) return true;
  }
  // u along the line, n its right normal.
  const double ux = line.Ux(), uy = line.Uy();
  const double nx = uy, ny = -ux;
  const double ax = sx + (x.pMin - kReach) * ux, ay = sy + (x.pMin - kReach) * uy;
  const double bx = sx + (x.pMax + kReach) * ux, by = sy + (x.pMax + kReach) * uy;
  CklgeoPoly cut;
  if (keepRight) {  // remove the left part, reaching past the leftmost vertex
    const double k = x.dMin - kReach;
    cut.AddPoint(ax, ay);
    cut.AddPoint(bx, by);
    cut.AddPoint(bx + k * nx, by + k * ny);
    cut.AddPoint(ax + k * nx, ay + k * ny);
  } else {
    const double k = x.dMax + kReach;
    cut.AddPoint(bx, by);
    cut.AddPoint(ax, ay);
    cut.AddPoint(ax + k * nx, ay + k * ny);
    cut.AddPoint(bx + k * nx, by + k * ny);
  }
  cut.CloseContour();
  if (!cut.Finish()) return true;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  const bool ok = CklgeoPoly::Difference(poly, cut, pieces, error, nullptr, true);
  if (!ok && error == KLGEO_ERR_NOTHINGLEFT) {
    poly.Clear();
    return false;
  }
  if (ok && pieces.size() == 1) poly.Assign(pieces[0]);
  return true;
}

bool LineCrossesPoly(const CklgeoPoly& poly, double sx, double sy, double ex, double ey) {
  CLine2D line;
  line.Set(sx, sy, ex, ey);
  const Extent x = OuterExtent(poly, line);
  if (!x.any) return false;
  // The segment stretched over the polygon: crossings are then strictly inside it.
  const double ux = line.length > kOnLineEps ? line.Ux() : 0.0;
  const double uy = line.length > kOnLineEps ? line.Uy() : 0.0;
  const double ax = sx + (x.pMin - kReach) * ux, ay = sy + (x.pMin - kReach) * uy;
  const double bx = sx + (x.pMax + kReach) * ux, by = sy + (x.pMax + kReach) * uy;
  int crossings = 0;
  poly.WalkSegmentCrossings(ax, ay, bx, by, &crossings, CountCrossing, true);
  return crossings > 0;
}

}  // namespace klgeo_space
