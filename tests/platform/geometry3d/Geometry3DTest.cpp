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
