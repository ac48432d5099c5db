// Small polygons and checks shared by the polygon operation tests.
#pragma once
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KlgeoPoly/Poly.hpp"

namespace opsfix {

constexpr double kPi = 3.14159265358979323846;

inline CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

// Builds one contour from the points in the order given. Finish comes last, after the final point;
// no separate CloseContour call is made here.
inline CklgeoPoly FromPoints(std::initializer_list<std::pair<double, double>> pts) {
  CklgeoPoly p;
  for (const auto& xy : pts) p.AddPoint(xy.first, xy.second);
  p.Finish();
  return p;
}

// An outer rectangle with rectangular holes.
inline CklgeoPoly RectWithHoles(double x1, double y1, double x2, double y2,
                                std::initializer_list<std::vector<double>> holes) {
  // The outer corners run counterclockwise and the hole corners clockwise. Each hole needs four
  // values, x1, y1, x2, y2, which are read without a check: {2, 2, 4, 4} gives (2,2), (2,4),
  // (4,4), (4,2).
  CklgeoPoly p;
  p.AddPoint(x1, y1);
  p.AddPoint(x2, y1);
  p.AddPoint(x2, y2);
  p.AddPoint(x1, y2);
  p.CloseContour();
  for (const auto& h : holes) {
    p.AddPoint(h[0], h[1]);
    p.AddPoint(h[0], h[3]);
    p.AddPoint(h[2], h[3]);
    p.AddPoint(h[2], h[1]);
    p.CloseContour();
  }
  p.Finish();
  return p;
}

inline CklgeoPoly Disc(double cx, double cy, double r) {
  CklgeoPoly p;
  // A full turn that starts and ends at the rightmost point, angle 0.
  p.AddArc(cx + r, cy, cx, cy, r, 0, 2 * kPi, false);
  p.Finish();
  return p;
}

inline double Area(const CklgeoPoly& p) {
  double a = 0;
  p.GetArea(a);
  return a;
}

// Takes the box stored in desc and doesn't measure the vertices, so it is only as current as the
// last update of desc.
inline KlgeoBox Bounds(const CklgeoPoly& p) { return KlgeoBox{p.desc.xMin, p.desc.yMin, p.desc.xMax, p.desc.yMax}; }

inline void ExpectBox(const CklgeoPoly& p, double x1, double y1, double x2, double y2, double tol = 1e-6) {
  EXPECT_NEAR(p.desc.xMin, x1, tol);
  EXPECT_NEAR(p.desc.yMin, y1, tol);
  EXPECT_NEAR(p.desc.xMax, x2, tol);
  EXPECT_NEAR(p.desc.yMax, y2, tol);
}

inline int CountHoleStarts(const CklgeoPoly& p) {
  int n = 0;
  for (const auto& v : p.vertices) {
    // The sentinel marks the end of the edges, so its own flags and anything after it are not
    // counted.
    if (v.status & PGEdgeSentinel) break;
    if (v.status & PGEdgeHoleBegin) ++n;
  }
  return n;
}

inline int CountArcs(const CklgeoPoly& p) {
  int n = 0;
  for (const auto& v : p.vertices) {
    if (v.status & PGEdgeSentinel) break;
    if (v.status & PGEdgeArc) ++n;
  }
  return n;
}

// Same area as the host sees it: both differences leave nothing.
inline bool SameArea(const CklgeoPoly& a, const CklgeoPoly& b) { return CklgeoPoly::IsSameArea(a, b); }

}  // namespace opsfix
