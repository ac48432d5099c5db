// Plan geometry of the wall lines, shared by the library's sources: signed distances
// and positions against a line, intersections of infinite lines, moved lines.
#pragma once
#include <cmath>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Line2D.hpp"

namespace permitgeo {

// Directions whose unit vectors' cross product is below this are parallel.
constexpr double kParallel = 1e-9;

inline CLine2D Line(double x1, double y1, double x2, double y2) {
  CLine2D l;
  l.Set(x1, y1, x2, y2);
  return l;
}
inline CLine2D Line(const API_Coord& a, const API_Coord& b) { return Line(a.x, a.y, b.x, b.y); }

// The signed distance of the point from the infinite line, negative on its left.
inline double Distance(const CLine2D& l, double px, double py) {
  return -(l.Ux() * (py - l.y1) - l.Uy() * (px - l.x1));
}
// The foot's position along the line from its start.
inline double Position(const CLine2D& l, double px, double py) { return l.Ux() * (px - l.x1) + l.Uy() * (py - l.y1); }

// The point where the infinite lines meet; false for parallel lines.
inline bool Meet(const CLine2D& a, const CLine2D& b, double& x, double& y) {
  const double ax = a.x2 - a.x1, ay = a.y2 - a.y1, bx = b.x2 - b.x1, by = b.y2 - b.y1;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la < CLine2D::kLenEps || lb < CLine2D::kLenEps) return false;
  const double cross = ax * by - ay * bx;
  if (std::fabs(cross) < kParallel * la * lb) return false;
  const double t = ((b.x1 - a.x1) * by - (b.y1 - a.y1) * bx) / cross;
  x = a.x1 + t * ax;
  y = a.y1 + t * ay;
  return true;
}

// The line moved to its right by d (the right-hand normal of a line shorter than
// 1e-5 is zero).
inline CLine2D MovedRight(const CLine2D& l, double d) {
  if (l.length <= CLine2D::kLenEps) return l;
  const double nx = l.Uy() * d, ny = -l.Ux() * d;
  return Line(l.x1 + nx, l.y1 + ny, l.x2 + nx, l.y2 + ny);
}

inline void SetStart(CLine2D& l, double x, double y) { l.Set(x, y, l.x2, l.y2); }
inline void SetEnd(CLine2D& l, double x, double y) { l.Set(l.x1, l.y1, x, y); }

}  // namespace permitgeo
