// Small 2D helpers of the weatherboard geometry: a segment with its unit direction
// and length, signed distances (negative on the left of the direction), positions
// along it and line intersections.
#pragma once
#include <cmath>
#include <utility>

#include "Cladding/CoverLines.hpp"

namespace covergeom {

struct Pt {
  double x = 0, y = 0;
};

struct Seg {
  double bx = 0, by = 0, ex = 0, ey = 0;
  double ux = 0, uy = 0, len = 0;
  bool valid = false;

  // Signed perpendicular distance, negative on the left of the direction.
  double Dist(double px, double py) const { return (px - bx) * uy - (py - by) * ux; }
  // Signed position of the point's foot from the begin.
  double Pos(double px, double py) const { return (px - bx) * ux + (py - by) * uy; }
  void PointAt(double t, double& x, double& y) const { x = bx + ux * t, y = by + uy * t; }
  Pt At(double t) const { return {bx + ux * t, by + uy * t}; }
  void Foot(double px, double py, double& x, double& y) const { PointAt(Pos(px, py), x, y); }
};

inline Seg MakeSeg(double x1, double y1, double x2, double y2) {
  Seg s;
  s.bx = x1, s.by = y1, s.ex = x2, s.ey = y2;
  s.len = std::hypot(x2 - x1, y2 - y1);
  s.valid = s.len > kCoverValidLength;
  if (s.valid) s.ux = (x2 - x1) / s.len, s.uy = (y2 - y1) / s.len;
  return s;
}

inline Seg SegOf(const CFrameCoverLine& l) { return MakeSeg(l.x1, l.y1, l.x2, l.y2); }

inline void SetEnds(CFrameCoverLine& l, const Pt& b, const Pt& e) { l.x1 = b.x, l.y1 = b.y, l.x2 = e.x, l.y2 = e.y; }

// Equal or opposite unit directions within the tolerance (sum of the absolute
// component differences, or sums).
inline bool Parallel(const Seg& a, const Seg& b, double tolerance) {
  return std::fabs(a.ux - b.ux) + std::fabs(a.uy - b.uy) < tolerance ||
         std::fabs(a.ux + b.ux) + std::fabs(a.uy + b.uy) < tolerance;
}

// The meeting point of the two infinite lines; false when parallel.
inline bool IntersectLines(const Seg& a, const Seg& b, double& x, double& y) {
  const double denom = a.ux * b.uy - a.uy * b.ux;
  if (std::fabs(denom) < 1e-4) return false;
  const double t = ((b.bx - a.bx) * b.uy - (b.by - a.by) * b.ux) / denom;
  a.PointAt(t, x, y);
  return true;
}

}  // namespace covergeom
