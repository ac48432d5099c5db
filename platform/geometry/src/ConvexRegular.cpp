// A quick answer for the commonest outline handed to regularisation: one small
// straight contour, convex and counter-clockwise, every corner clearly apart. The
// full path (read, snap, certify the contours valid) writes nothing for such an
// outline; this test finds the same on the edge records alone, without copying
// them into an outline, and leaves every doubtful outline to the full path.
//
// Why the full path writes nothing when the test passes: every vertex lies at
// least `clear` (four times the larger of eps and the certifying margin) left of
// the line of every edge it is not on. So every edge is an edge of the convex
// hull, the contour runs counter-clockwise round it once and is simple; no two
// vertices lie within eps of each other (snapping moves nothing, no edge
// vanishes); neighbouring edges turn left by more than the margin and edges apart
// keep more than the margin apart; and an outline whose edges all run along the
// axes is a rectangle whose sides lie farther apart than eps, so snapping lines
// moves nothing either. Its width (twice the area over the perimeter) is asked
// to be at least twice eps.
#include <cmath>
#include <cstring>

#include "Outline.hpp"

namespace pg {

namespace {

// Larger contours go the full way (the test is quadratic in the edges).
constexpr Int32 kMaxConvexEdges = 32;
// The margin the full path certifies straight outlines with.
constexpr double kMargin = 1e-9;

}  // namespace

bool PlainConvex(const PGPOLYEXT* poly) {
  const Int32 n = poly->nEdges;
  if (n < 3 || n > kMaxConvexEdges || poly->getEdge == nullptr) return false;
  const double eps = poly->eps;
  if (!(eps >= 0) || !std::isfinite(eps)) return false;
  double x[kMaxConvexEdges], y[kMaxConvexEdges];
  for (Int32 i = 1; i <= n; ++i) {
    PGEDGEEXT rec;
    std::memset(&rec, 0, sizeof rec);
    if (poly->getEdge(poly, &rec, i) != 0) return false;
    // One straight contour: no arc, no hole, no end before the last edge.
    if (rec.status & (PGEdgeArc | PGEdgeHoleBegin | PGEdgeSentinel)) return false;
    if ((rec.status & PGEdgeContourEnd) && i < n) return false;
    if (!std::isfinite(rec.x) || !std::isfinite(rec.y)) return false;
    x[i - 1] = rec.x;
    y[i - 1] = rec.y;
  }
  const double clear = 4 * std::fmax(eps, kMargin);
  double twice = 0, length = 0;
  for (Int32 i = 0; i < n; ++i) {
    const Int32 j = (i + 1) % n;
    const double ux = x[j] - x[i], uy = y[j] - y[i];
    // An edge nearly along an axis runs exactly along it: lines are not snapped.
    const double ax = std::fabs(ux), ay = std::fabs(uy);
    if ((ax > 0 && ax < eps) || (ay > 0 && ay < eps)) return false;
    const double len = std::hypot(ux, uy);
    if (!(len >= clear)) return false;
    for (Int32 k = 0; k < n; ++k) {
      if (k == i || k == j) continue;
      const double cross = ux * (y[k] - y[i]) - uy * (x[k] - x[i]);
      if (!(cross >= clear * len)) return false;
    }
    twice += x[i] * y[j] - x[j] * y[i];
    length += len;
  }
  return twice > 0 && twice / length >= 2 * eps;
}

}  // namespace pg
