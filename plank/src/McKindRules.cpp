// Helpers shared by the kinds' comparison, absorption and moving rules.
#include "McKindRules.hpp"

#include <algorithm>

#include "SpText/TextFormat.hpp"

namespace mcrules {

double NormalizedAngle(double degrees) { return PosFmod(degrees, 360.0); }

void UnitDir(double dx, double dy, double& ux, double& uy) {
  const double length = std::hypot(dx, dy);
  // Too short to divide by its length. The result is exactly zero, which OnLine tests for.
  if (length < 1e-12) {
    ux = uy = 0;
    return;
  }
  ux = dx / length;
  uy = dy / length;
}

bool SameOrOppositeDirection(const double* a, const double* b, double tolerance) {
  double ax, ay, bx, by;
  UnitDir(a[2] - a[0], a[3] - a[1], ax, ay);
  UnitDir(b[2] - b[0], b[3] - b[1], bx, by);
  // Opposite unit directions cancel in the second sum. Two lines without length both give zero
  // directions and so pass; one such line against a proper one fails at a small tolerance.
  return std::fabs(ax - bx) + std::fabs(ay - by) < tolerance || std::fabs(ax + bx) + std::fabs(ay + by) < tolerance;
}

void OnLine(double x1, double y1, double x2, double y2, double px, double py, double& t, double& distance) {
  double ux, uy;
  UnitDir(x2 - x1, y2 - y1, ux, uy);
  const double dx = px - x1, dy = py - y1;
  if (ux == 0 && uy == 0) {
    t = 0;
    distance = std::hypot(dx, dy);
    return;
  }
  // The dot product gives t as a length, not a fraction, and the cross product gives the distance.
  // For the line (0, 0) to (10, 0) and the point (12, 3), t is 12 and the distance 3.
  t = dx * ux + dy * uy;
  distance = std::fabs(dx * uy - dy * ux);
}

double SegmentDistance(double x1, double y1, double x2, double y2, double px, double py) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  double t, distance;
  OnLine(x1, y1, x2, y2, px, py, t, distance);
  if (t < 0) return std::hypot(px - x1, py - y1);
  if (t > length) return std::hypot(px - x2, py - y2);
  return distance;
}

void EndsAlong(const double* line, const double* other, double& t1, double& t2) {
  double d;
  OnLine(line[0], line[1], line[2], line[3], other[0], other[1], t1, d);
  OnLine(line[0], line[1], line[2], line[3], other[2], other[3], t2, d);
  // The order hides which way the other line runs, so a caller that cares must compare directions
  // itself, as the groove's Absorbs does.
  if (t2 < t1) std::swap(t1, t2);
}

bool Collinear(const double* line, const double* other, double tolerance) {
  double t, d1, d2;
  OnLine(line[0], line[1], line[2], line[3], other[0], other[1], t, d1);
  OnLine(line[0], line[1], line[2], line[3], other[2], other[3], t, d2);
  // The line counts as unbounded here, so a gap between the two lines does not matter.
  return d1 <= tolerance && d2 <= tolerance;
}

void StretchLine(double* line, double t1, double t2) {
  double ux, uy;
  UnitDir(line[2] - line[0], line[3] - line[1], ux, uy);
  // Both new ends are measured from the old start, which the next lines overwrite.
  const double x = line[0], y = line[1];
  line[0] = x + t1 * ux;
  line[1] = y + t1 * uy;
  line[2] = x + t2 * ux;
  line[3] = y + t2 * uy;
}

Box2DData TenonSectionBox(double x, double y, double w, double h, double a) {
  const double c = std::cos(Rad(a)), s = std::sin(Rad(a));
  // Corners run round from the base's start. With x = y = 0, w = 4, h = 2 and a = 90 the box spans
  // x from -2 to 0 and y from -2 to 2.
  const double bx[4] = {x - w / 2 * c, x + w / 2 * c, x + w / 2 * c - h * s, x - w / 2 * c - h * s};
  const double by[4] = {y - w / 2 * s, y + w / 2 * s, y + w / 2 * s + h * c, y - w / 2 * s + h * c};
  Box2DData box{bx[0], by[0], bx[0], by[0]};
  for (int i = 1; i < 4; ++i) {
    box.xMin = std::min(box.xMin, bx[i]);
    box.xMax = std::max(box.xMax, bx[i]);
    box.yMin = std::min(box.yMin, by[i]);
    box.yMax = std::max(box.yMax, by[i]);
  }
  return box;
}

}  // namespace mcrules
