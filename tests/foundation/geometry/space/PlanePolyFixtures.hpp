// Small plane polygons shared by the plane polygon tests.
#pragma once
#include "KlgeoSpace/PlanePoly.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace space_test {

inline PlaneEq Plane(double a, double b, double c, double d) { return PlaneEq{a, b, c, d}; }

// The face z = 0 with the outline (0, 0)–(w, h), axes along world x and y.
inline CPlanePoly FloorFace(double w = 10, double h = 5) {
  CPlanePoly f;
  f.SetRect(Plane(0, 0, 1, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, w, h);
  return f;
}

// A rectangle face at height z, parallel to the floor, from (x0, y0) sized w × h.
inline CPlanePoly LevelFace(double x0, double y0, double z, double w, double h) {
  CPlanePoly f;
  f.SetRect(Plane(0, 0, 1, -z), {1, 0, 0}, {0, 1, 0}, {x0, y0, z}, w, h);
  return f;
}

struct Bounds {
  double xMin, yMin, xMax, yMax;
};

// Bounds of the vertex points before the sentinel.
inline Bounds VertexBounds(const CklgeoPoly& p) {
  Bounds b{1e100, 1e100, -1e100, -1e100};
  for (const CklgeoVertex& v : p.vertices) {
    if (v.status & PGEdgeSentinel) break;
    b.xMin = std::min(b.xMin, v.x);
    b.yMin = std::min(b.yMin, v.y);
    b.xMax = std::max(b.xMax, v.x);
    b.yMax = std::max(b.yMax, v.y);
  }
  return b;
}

inline void ExpectRect(const CklgeoPoly& p, double x0, double y0, double x1, double y1, double tol = 1e-6) {
  const Bounds b = VertexBounds(p);
  EXPECT_NEAR(b.xMin, x0, tol);
  EXPECT_NEAR(b.yMin, y0, tol);
  EXPECT_NEAR(b.xMax, x1, tol);
  EXPECT_NEAR(b.yMax, y1, tol);
  double area = 0;
  EXPECT_TRUE(p.GetArea(area));
  EXPECT_NEAR(area, (x1 - x0) * (y1 - y0), tol * 100);
}

inline void ExpectNear(const Vec3D& a, const Vec3D& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace space_test
