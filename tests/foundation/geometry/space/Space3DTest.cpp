// Vector, plane and segment functions: plane-plane and line-line meetings,
// comparisons, projections and their degenerate cases.
#include "KlgeoSpace/Space3D.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const Vec3D& a, const Vec3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Only n is scaled; d is taken as the offset for the unit normal. Plane({1, 1, 0}, -1) therefore
// lies at distance 1 from the origin and is not x + y = 1. n must not be zero, since its length is
// the divisor.
PlaneEq Plane(Vec3D n, double d) {
  const double len = n.Length();
  return PlaneEq{n.x / len, n.y / len, n.z / len, d};
}

TEST(IntersectPlanes, FloorAndWallMeetAlongTheirCommonLine) {
  Sector3D s;
  Vec3D dir;
  // The expected direction is the first normal crossed with the second, (0, 0, 1) × (1, 0, 0) =
  // (0, 1, 0), so swapping the planes would reverse it. The second point is the first plus this
  // unit direction.
  ASSERT_TRUE(IntersectPlanes(Plane({0, 0, 1}, 0), Plane({1, 0, 0}, -1), &s, &dir));
  ExpectNear(s.c1, {1, 0, 0});
  ExpectNear(s.c2, {1, 1, 0});
  ExpectNear(dir, {0, 1, 0});
}

TEST(IntersectPlanes, LineLiesOnBothPlanesWhicheverComponentDominates) {
  struct Case {
    const char* name;
    PlaneEq a, b;
  } cases[] = {
      {"x dominant", Plane({0, 1, 0.2}, -3), Plane({0.1, 0, 1}, 2)},
      {"y dominant", Plane({1, 0, 0.3}, 4), Plane({0, 0.2, 1}, -1)},
      {"z dominant", Plane({1, 0.1, 0}, -2), Plane({0.3, 1, 0}, 5)},
      {"oblique", Plane({1, 2, 3}, 0.5), Plane({-2, 1, 0.5}, -7)},
  };
  // No line is written out per case: c1 may sit anywhere along it, so both points are put back
  // into both plane equations instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sector3D s;
    Vec3D dir;
    ASSERT_TRUE(IntersectPlanes(c.a, c.b, &s, &dir));
    for (const Vec3D& p : {s.c1, s.c2}) {
      EXPECT_NEAR(c.a.SignedDistance(p), 0.0, 1e-9);
      EXPECT_NEAR(c.b.SignedDistance(p), 0.0, 1e-9);
    }
    EXPECT_NEAR(dir.Length(), 1.0, 1e-12);
  }
}

TEST(IntersectPlanes, ParallelPlanesDoNotMeet) {
  Sector3D s;
  EXPECT_FALSE(IntersectPlanes(Plane({0, 0, 1}, 0), Plane({0, 0, 1}, -3), &s));
  // Opposite normals count as parallel too, whatever the offsets.
  EXPECT_FALSE(IntersectPlanes(Plane({0, 0, 1}, 0), Plane({0, 0, -1}, 2), &s));
  EXPECT_FALSE(IntersectPlanes(Plane({0, 0, 1}, 0), Plane({0.0002, 0, 1}, 0), &s));  // within 0.001
}

TEST(IntersectLines3D, MeetingSkewAndParallelLines) {
  Vec3D p;
  // Crossing lines: x axis and a line through (3, -1, 0) along y.
  ASSERT_TRUE(IntersectLines3D({{0, 0, 0}, {1, 0, 0}}, {{3, -1, 0}, {3, 1, 0}}, &p, 0.001));
  // x = 3 is past the first segment's end at x = 1: the two points only define an infinite line.
  ExpectNear(p, {3, 0, 0});
  // Skew by 0.01 in z: the nearest point of the first line is still given.
  EXPECT_FALSE(IntersectLines3D({{0, 0, 0}, {1, 0, 0}}, {{3, -1, 0.01}, {3, 1, 0.01}}, &p, 0.001));
  ExpectNear(p, {3, 0, 0});
  EXPECT_TRUE(IntersectLines3D({{0, 0, 0}, {1, 0, 0}}, {{3, -1, 0.0005}, {3, 1, 0.0005}}, &p, 0.001));
  EXPECT_FALSE(IntersectLines3D({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {5, 1, 0}}, &p, 0.001));  // parallel
  EXPECT_FALSE(IntersectLines3D({{0, 0, 0}, {0, 0, 0}}, {{0, 1, 0}, {5, 1, 0}}, &p, 0.001));  // no direction
}

TEST(IntersectRayPlane, HitAndParallel) {
  const PlaneEq floor3 = Plane({0, 0, 1}, -3);
  Vec3D p;
  ASSERT_TRUE(IntersectRayPlane({1, 2, 0}, floor3, {0, 1, 1}, &p));
  ExpectNear(p, {1, 5, 3});
  EXPECT_FALSE(IntersectRayPlane({1, 2, 0}, floor3, {1, 1, 0}, &p));
  // A miss overwrites the point with zeros, so the earlier hit (1, 5, 3) does not survive in p.
  ExpectNear(p, {0, 0, 0});
  bool ok = true;
  EXPECT_FALSE(IntersectSectorPlane(&p, {{0, 0, 0}, {1, 0, 0}}, floor3, &ok));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(IntersectSectorPlane(&p, {{0, 0, 1}, {0, 0, 2}}, floor3, &ok));  // beyond the segment's end
  EXPECT_TRUE(ok);
  ExpectNear(p, {0, 0, 3});
}

TEST(ComparePlanes, SameOppositeAndDifferent) {
  const double e = 0.001;
  const PlaneEq a = Plane({0, 0, 1}, -2);
  EXPECT_EQ(ComparePlanes(a, Plane({0, 0, 1}, -2.0005), e), 1);
  // −z + 2 = 0 is again the level z = 2, so the answer is −1: same plane, reversed normal. With d
  // = −2 the flipped normal describes z = −2 instead.
  EXPECT_EQ(ComparePlanes(a, Plane({0, 0, -1}, 2), e), -1);
  EXPECT_EQ(ComparePlanes(a, Plane({0, 0, -1}, -2), e), 0);  // opposite normal, other side
  EXPECT_EQ(ComparePlanes(a, Plane({0, 0, 1}, -2.1), e), 0);
  EXPECT_EQ(ComparePlanes(a, Plane({0, 1, 0}, -2), e), 0);
  EXPECT_EQ(CompareDirections({1, 0, 0}, {-1, 0.0001, 0}, e), -1);
}

TEST(Space3D, ProjectionsMirrorsAndDistances) {
  const PlaneEq tilted = Plane({1, 1, 0}, -1);
  Vec3D foot;
  ProjectPointToPlane(&foot, {3, 4, 5}, tilted);
  EXPECT_NEAR(tilted.SignedDistance(foot), 0.0, 1e-12);

  Vec3D m{3, 4, 5};
  MirrorPointByPlane(&m, tilted);
  // The signed distance of (3, 4, 5) is 7/√2 − 1 ≈ 3.95, and the mirror image must have −3.95.
  // Mirroring again has to restore the point.
  EXPECT_NEAR(tilted.SignedDistance(m), -tilted.SignedDistance({3, 4, 5}), 1e-12);
  MirrorPointByPlane(&m, tilted);
  ExpectNear(m, {3, 4, 5});

  Vec3D v{1, 2, 3};
  MirrorVectorByNormal(&v, {0, 0, 1});
  ExpectNear(v, {1, 2, -3});

  Vec3D along{0, 0, 2};
  // A vector along the normal leaves nothing in the plane; the call reports false and keeps the
  // input.
  EXPECT_FALSE(ProjectVectorToPlane({0, 0, 1}, &along));
  ExpectNear(along, {0, 0, 2});
  Vec3D slanted{3, 0, 5};
  EXPECT_TRUE(ProjectVectorToPlane({0, 0, 1}, &slanted));
  // The projection is also normalised: (3, 0, 5) drops to (3, 0, 0) and comes back as (1, 0, 0).
  ExpectNear(slanted, {1, 0, 0});

  EXPECT_NEAR(DistPointToLine3D({{0, 0, 0}, {2, 0, 0}}, {7, 3, 4}), 5.0, 1e-12);
  // Measured from c1 the distance is √(0 + 3² + 4²) = 5; using the tiny segment's z direction
  // would give 3.
  EXPECT_NEAR(DistPointToLine3D({{1, 1, 1}, {1, 1, 1.00005}}, {1, 4, 5}), 5.0, 1e-12);  // too short: from c1
}

TEST(Space3D, NormalisingCrossingAndAngles) {
  double x, y, z;
  EXPECT_DOUBLE_EQ(NormalizeVec3(0, 3, 4, &x, &y, &z), 5.0);
  ExpectNear({x, y, z}, {0, 0.6, 0.8});
  // A length of 5e-6 counts as zero, giving a zero vector instead of the direction (0, 0, 1).
  EXPECT_EQ(NormalizeVec3(0, 0, 5e-6, &x, &y, &z), 0.0);
  ExpectNear({x, y, z}, {0, 0, 0}, 0.0);

  Vec3D c;
  // The returned length is the one before normalising, 6, even though c comes back as a unit
  // vector.
  EXPECT_DOUBLE_EQ(CrossProduct3D({2, 0, 0}, {0, 3, 0}, &c, true), 6.0);
  ExpectNear(c, {0, 0, 1});
  CrossProduct3D({2, 0, 0}, {0, 3, 0}, &c, false);
  ExpectNear(c, {0, 0, 6});

  EXPECT_NEAR(SignedAngle3D({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), M_PI / 2, 1e-12);
  // The third vector sets the sense of turning, so reversing it flips the sign.
  EXPECT_NEAR(SignedAngle3D({1, 0, 0}, {0, 1, 0}, {0, 0, -1}), -M_PI / 2, 1e-12);
  // A dot product a hair above 1 from rounding must not give NaN.
  EXPECT_EQ(SignedAngle3D({1, 0, 0}, {1.0000000000000002, 0, 0}, {0, 0, 1}), 0.0);

  // The components are tested one by one: this vector's length is about 0.00127, above the 0.001
  // that is already refused below.
  EXPECT_TRUE(IsZeroVector({0.0009, -0.0009, 0}));
  EXPECT_FALSE(IsZeroVector({0, 0, 0.001}));
}

}  // namespace
