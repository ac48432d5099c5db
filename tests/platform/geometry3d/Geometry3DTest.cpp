// The host geometry library's foot-of-point and plane-through-point helpers.
#include "Geometry3D/Geometry3D.hpp"

#include <gtest/gtest.h>

using Geometry::Vector3;
using V = Vector3<double>;

namespace {

void ExpectNear(const V& a, const V& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CoordProjSector3D, FootLiesOnTheInfiniteLineAndBeyondTheEnds) {
  const Sector3D s{{1, 1, 1}, {3, 1, 1}};
  ExpectNear(Geometry::CoordProjSector3D(s, {2, 5, -4}), {2, 1, 1});
  ExpectNear(Geometry::CoordProjSector3D(s, {-7, 0, 0}), {-7, 1, 1});  // behind the start
  // An oblique line: the foot is where the offset is perpendicular to the line.
  const Sector3D d{{0, 0, 0}, {1, 1, 1}};
  const V foot = Geometry::CoordProjSector3D(d, {3, 0, 0});
  ExpectNear(foot, {1, 1, 1});
  EXPECT_NEAR((V{3, 0, 0} - foot).Dot(d.c2 - d.c1), 0.0, 1e-12);
}

TEST(CoordProjSector3D, DegenerateSegmentGivesItsPoint) {
  const Sector3D s{{2, 3, 4}, {2, 3, 4}};
  ExpectNear(Geometry::CoordProjSector3D(s, {9, 9, 9}), {2, 3, 4});
}

TEST(SetUpGenPlane, OffsetMakesTheSignedDistance) {
  PlaneEq e;
  Geometry::SetUpGenPlane(&e, {0, 0, 5}, {0, 0, 1});
  EXPECT_DOUBLE_EQ(e.d, -5.0);
  EXPECT_DOUBLE_EQ(e.SignedDistance({7, -3, 8}), 3.0);
  // A normal that is not unit is scaled: the equation still measures distances.
  Geometry::SetUpGenPlane(&e, {1, 0, 0}, {2, 0, 0});
  EXPECT_DOUBLE_EQ(e.a, 1.0);
  EXPECT_DOUBLE_EQ(e.SignedDistance({4, 9, 9}), 3.0);
}

TEST(SetUpGenPlane, ZeroNormalGivesTheZeroRecord) {
  PlaneEq e{1, 2, 3, 4};
  Geometry::SetUpGenPlane(&e, {1, 1, 1}, {0, 0, 0});
  EXPECT_EQ(e.a, 0.0);
  EXPECT_EQ(e.b, 0.0);
  EXPECT_EQ(e.c, 0.0);
  EXPECT_EQ(e.d, 0.0);
}

}  // namespace

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(IsPlaneCoord3D, PointsWithinTheToleranceOnly) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, {0, 0, 2}, {0, 0, 5});
  EXPECT_TRUE(Geometry::IsPlaneCoord3D(plane, {7, -3, 2}, 1e-5));
  EXPECT_TRUE(Geometry::IsPlaneCoord3D(plane, {7, -3, 2 + 0.9e-5}, 1e-5));
  EXPECT_FALSE(Geometry::IsPlaneCoord3D(plane, {7, -3, 2 + 1.1e-5}, 1e-5));
  EXPECT_FALSE(Geometry::IsPlaneCoord3D(PlaneEq{}, {0, 0, 0}, 1e-5));  // no plane holds a point
}

TEST(XSectorPlane, TheLineBeyondTheSegmentMeetsThePlane) {
  V x{9, 9, 9};
  // Plane z = 1 through three points; the segment stops short of it: the line still meets it.
  ASSERT_TRUE(Geometry::XSectorPlane({{0, 0, 3}, {1, 1, 2}}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, &x));
  ExpectNear(x, {2, 2, 1});
  // An oblique plane x + y + z = 1: the crossing lies in it.
  ASSERT_TRUE(Geometry::XSectorPlane({{0, 0, 0}, {1, 2, 3}}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, &x));
  EXPECT_NEAR(x.x + x.y + x.z, 1.0, 1e-12);
  EXPECT_NEAR(x.y, 2 * x.x, 1e-12);

  struct Case {
    const char* name;
    Sector3D s;
    V p1, p2, p3;
  } cases[] = {
      {"parallel line", {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
      {"line in the plane", {{0, 0, 1}, {1, 0, 1}}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
      {"segment without length", {{0, 0, 0}, {0, 0, 0}}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
      {"collinear triangle", {{0, 0, 0}, {0, 0, 1}}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    V out{5, 5, 5};
    EXPECT_FALSE(Geometry::XSectorPlane(c.s, c.p1, c.p2, c.p3, &out)) << c.name;
    ExpectNear(out, {5, 5, 5});  // untouched
  }
}

TEST(ProjCoord3DToPlane, FootIsInThePlaneAndMovesAlongTheNormal) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, {1, 1, 1}, {1, 1, 0});
  const V p{4, 2, 7};
  const V foot = Geometry::ProjCoord3DToPlane(plane, p);
  EXPECT_NEAR(plane.SignedDistance(foot), 0.0, 1e-12);
  EXPECT_NEAR((p - foot).Cross(plane.Normal()).Length(), 0.0, 1e-12);  // moved along the normal
  ExpectNear(Geometry::ProjCoord3DToPlane(PlaneEq{}, p), p);
}

TEST(TMRotateVect, RightHandRuleAndLengthKept) {
  ExpectNear(Geometry::TMRotateVect({1, 0, 0}, {0, 0, 1}, kPi / 2), {0, 1, 0});
  ExpectNear(Geometry::TMRotateVect({1, 0, 0}, {0, 0, -3}, kPi / 2), {0, -1, 0});  // axis length ignored
  ExpectNear(Geometry::TMRotateVect({0, 0, 2}, {0, 0, 1}, 1.0), {0, 0, 2});         // along the axis
  const V v{1, 2, 3}, axis{-1, 0.5, 2};
  const V r = Geometry::TMRotateVect(v, axis, 0.7);
  EXPECT_NEAR(r.Length(), v.Length(), 1e-12);
  EXPECT_NEAR(r.Dot(axis), v.Dot(axis), 1e-12);
  ExpectNear(Geometry::TMRotateVect(r, axis, -0.7), v);  // the opposite angle turns it back
  ExpectNear(Geometry::TMRotateVect(v, {0, 0, 0}, 1.0), v);
}

TEST(GetVectorsRelAngle, CounterClockwiseFromTheFirstToTheSecond) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2, angle;
  } cases[] = {
      {"same direction", 1, 0, 3, 0, 0},
      {"left turn", 1, 0, 0, 2, kPi / 2},
      {"reverse", 0, 1, 0, -1, kPi},
      {"right turn", 1, 0, 0, -1, 1.5 * kPi},
      {"rotated frame", 0, 1, -1, 0, kPi / 2},
      {"zero vector", 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Geometry::GetVectorsRelAngle(c.x1, c.y1, c.x2, c.y2), c.angle, 1e-12) << c.name;
  // Slightly right of straight ahead is just below a full turn, never negative.
  const double a = Geometry::GetVectorsRelAngle(1, 0, 1, -1e-9);
  EXPECT_GE(a, 0.0);
  EXPECT_LT(a, 2 * kPi);
  EXPECT_GT(a, 2 * kPi - 1e-6);
}

}  // namespace
