// Small measures along a row line that the nail rows share: positions from the
// row's start, perpendicular distances and where a circle cuts the row's line.
// Private to the boards library.
#pragma once
#include <cmath>

#include "KlgeoPoly/Line2D.hpp"

namespace nailrow {

// Position of the point's foot along the line (from its start, unclamped).
inline double PositionOf(const CLine2D& line, double x, double y) {
  return (x - line.x1) * line.Ux() + (y - line.y1) * line.Uy();
}
// Distance of the point from the segment (its foot clamped to the segment).
inline double SegmentDistance(const CLine2D& line, double x, double y) {
  double t = PositionOf(line, x, y);
  t = std::fmin(std::fmax(t, 0.0), line.length);
  const double fx = line.x1 + t * line.Ux(), fy = line.y1 + t * line.Uy();
  return std::hypot(x - fx, y - fy);
}
// Where the circle cuts the line's infinite extension, as positions t0 < t1;
// false when it does not cut it in two points.
inline bool CircleCut(const CLine2D& line, double cx, double cy, double r, double& t0, double& t1) {
  const double t = PositionOf(line, cx, cy);
  const double across = (cx - line.x1) * -line.Uy() + (cy - line.y1) * line.Ux();
  const double h2 = r * r - across * across;
  if (!(h2 > 0)) return false;
  const double h = std::sqrt(h2);
  t0 = t - h;
  t1 = t + h;
  return true;
}
inline void PointAt(const CLine2D& line, double t, double& x, double& y) {
  x = line.x1 + t * line.Ux();
  y = line.y1 + t * line.Uy();
}

}  // namespace nailrow
