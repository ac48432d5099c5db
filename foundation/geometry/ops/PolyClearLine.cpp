// Pulling the ends of a line inside an outline until they keep a clearance from
// its boundary.
//
// Each pass finds the boundary edge nearest to the line's start and moves the
// start to the first point along the line at exactly the clearance from that edge:
// where the line meets the clearance circle around one of the edge's ends, or
// where it meets the edge's parallel at the clearance. Moving away from one edge
// can bring the start near another, so passes repeat until the nearest edge is far
// enough; a start with no such point on the line cannot be cleared.
#include <cmath>

#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoOps/PolyShape.hpp"

namespace klgeo {

namespace {

// A clearance this close to the distance is kept.
constexpr double kClearEps = 1e-4;
// Below this sine the line runs along the edge: no parallel meeting.
constexpr double kMinSine = 0.001;
// A cleared line shorter than this is nothing.
constexpr double kMinLength = 1e-4;
// Bound on the passes, so a start that oscillates between edges ends.
constexpr int kMaxPasses = 1000;

}  // namespace

bool ClearLineEnd(const CklgeoPoly& poly, CLine2D& line, double clearance, bool trim) {
  const bool inside = poly.desc.nEdges > 0 && poly.IsPointInside(line.x1, line.y1, true);
  if (!inside) {
    if (!trim) return true;
    double sx = line.x1, sy = line.y1, ex = line.x2, ey = line.y2;
    if (!TrimSegment(poly, sx, sy, ex, ey, true, false)) return true;
    line.Set(sx, sy, ex, ey);
  }
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    CLine2D edge;
    const double d = poly.DistToPoint(line.x1, line.y1, true, &edge);
    if (clearance <= d + kClearEps) return true;

    double cand[8];
    int count = 0;
    double pts[4];
    const int a = line.IntersectCircle(edge.x1, edge.y1, clearance, pts, true);
    for (int k = 0; k < a; ++k) cand[2 * count] = pts[2 * k], cand[2 * count + 1] = pts[2 * k + 1], ++count;
    const int b = line.IntersectCircle(edge.x2, edge.y2, clearance, pts, true);
    for (int k = 0; k < b; ++k) cand[2 * count] = pts[2 * k], cand[2 * count + 1] = pts[2 * k + 1], ++count;
    const double dot = line.Ux() * edge.Ux() + line.Uy() * edge.Uy();
    const double s = std::sqrt(std::fmax(0.0, 1 - dot * dot));
    if (s > kMinSine) {
      const double t = (clearance - d) / s;
      if (line.length > t + kClearEps) {
        line.PointAt(t, cand[2 * count], cand[2 * count + 1]);
        ++count;
      }
    }
    bool moved = false;
    for (int k = 0; k < count && !moved; ++k) {
      const double x = cand[2 * k], y = cand[2 * k + 1];
      if (std::fabs(std::fabs(edge.Project(x, y, true)) - clearance) > kClearEps) continue;
      line.Set(x, y, line.x2, line.y2);
      if (line.length < kMinLength) return false;
      moved = true;
    }
    if (!moved) return false;
  }
  return false;
}

bool ClearLineEnds(const CklgeoPoly& poly, CLine2D& line, double clearance, bool trim, int bits) {
  if ((bits & 1) == 0) return true;
  CLine2D forward = line;
  if (!ClearLineEnd(poly, forward, clearance, trim)) return false;
  CLine2D backward;
  backward.Set(forward.x2, forward.y2, forward.x1, forward.y1);
  if (!ClearLineEnd(poly, backward, clearance, trim)) return false;
  line.Set(forward.x1, forward.y1, backward.x1, backward.y1);
  return true;
}

}  // namespace klgeo
