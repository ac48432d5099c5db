// Whether a line crosses a polygon: the line is stretched over the polygon's
// extent and its crossings with the outline are counted by the crossing walk.
#include "PolyLineCross.hpp"

#include <algorithm>

#include "KlgeoPoly/Line2D.hpp"

namespace klgeo_space {

namespace {

// A point counts as on the line within this distance.
constexpr double kOnLineEps = 1e-5;
// How far the stretched line reaches past the polygon (model units).
constexpr double kReach = 1.0;

struct Extent {
  double pMin = 1e100, pMax = -1e100;  // position along it
  bool any = false;
};

// Extent of the outer contour's vertices against the line.
Extent OuterExtent(const CklgeoPoly& poly, const CLine2D& line) {
  Extent x;
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    double pos = 0;
    line.Project(v.x, v.y, false, &pos);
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
