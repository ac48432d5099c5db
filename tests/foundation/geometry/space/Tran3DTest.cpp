// 3D transforms: rotations about an axis, their combination, and the transform
// between two axis systems and back.
#include "KlgeoSpace/Tran3D.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTol = 1e-12;

void ExpectNear(const Vec3D& a, const Vec3D& b, double tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

struct RotationCase {
  const char* name;
  Vec3D axis;
  double angle;
  Vec3D in;
  Vec3D out;
};

TEST(CTran3D, AxisRotationIsRightHanded) {
  const double h = M_PI / 2;
  const RotationCase cases[] = {
      {"z by +90", {0, 0, 1}, h, {1, 0, 0}, {0, 1, 0}},
      {"z by -90", {0, 0, 1}, -h, {1, 0, 0}, {0, -1, 0}},
      {"x by +90", {1, 0, 0}, h, {0, 1, 0}, {0, 0, 1}},
      {"y by +90", {0, 1, 0}, h, {0, 0, 1}, {1, 0, 0}},
      {"diagonal by 120 cycles the axes", Vec3D{1, 1, 1} * (1 / std::sqrt(3.0)), 2 * M_PI / 3, {1, 0, 0}, {0, 1, 0}},
      {"point on the axis stays", {0, 0, 1}, 1.234, {0, 0, 7}, {0, 0, 7}},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTran3D t;
    t.SetAxisRotation(c.axis.x, c.axis.y, c.axis.z, c.angle, 0, 0, 0);
    ExpectNear(t.RotateVector(c.in), c.out);
  }
}

TEST(CTran3D, TranslationAppliesToPointsNotVectors) {
  CTran3D t;
  t.SetAxisRotation(0, 0, 1, M_PI / 2, 10, 20, 30);
  ExpectNear(t.TransformPoint({1, 0, 0}), {10, 21, 30});
  ExpectNear(t.RotateVector({1, 0, 0}), {0, 1, 0});
  double x, y, z;
  t.TransformPoint(1, 0, 0, &x, &y, &z);
  ExpectNear({x, y, z}, {10, 21, 30});
}

TEST(CTran3D, RotationIsOrthonormalAndFullTurnIsIdentity) {
  const Vec3D axis = Vec3D{1, -2, 3} * (1 / std::sqrt(14.0));
  CTran3D t;
  t.SetAxisRotation(axis.x, axis.y, axis.z, 0.7, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += t.m[i][k] * t.m[j][k];
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, kTol);
    }
  }
  CTran3D full;
  full.SetAxisRotation(axis.x, axis.y, axis.z, 2 * M_PI, 0, 0, 0);
  ExpectNear(full.RotateVector({3, 4, 5}), {3, 4, 5});
}

TEST(CTran3D, CombineChainsRotationsAndAddsTranslations) {
  CTran3D a, b, out;
  a.SetAxisRotation(0, 0, 1, 0, 1, 0, 0);
  b.SetAxisRotation(0, 0, 1, 0, 0, 2, 0);
  a.Combine(b, &out);
  ExpectNear(out.TransformPoint({0, 0, 0}), {1, 2, 0});
  ExpectNear(out.RotateVector({1, 2, 3}), {1, 2, 3});

  // Rotations: this × other, so other acts first. 90° about x, then 90° about z.
  CTran3D rz, rx, both;
  rz.SetAxisRotation(0, 0, 1, M_PI / 2, 0, 0, 5);
  rx.SetAxisRotation(1, 0, 0, M_PI / 2, 3, 0, 0);
  rz.Combine(rx, &both);
  ExpectNear(both.RotateVector({0, 1, 0}), rz.RotateVector(rx.RotateVector({0, 1, 0})));
  ExpectNear(both.RotateVector({0, 1, 0}), {0, 0, 1});
  // The translations add as plain vectors: other.t is not turned by this.R.
  ExpectNear(both.TransformPoint({0, 0, 0}), {3, 0, 5});

  // Rotation by −angle undoes rotation by angle; the output may be an operand.
  CTran3D fwd, back;
  fwd.SetAxisRotation(0, 1, 0, 0.3, 0, 0, 0);
  back.SetAxisRotation(0, 1, 0, -0.3, 0, 0, 0);
  fwd.Combine(back, &fwd);
  ExpectNear(fwd.RotateVector({1, 2, 3}), {1, 2, 3});
}

TEST(CTran3D, AxesTransformMapsCoordinatesAndItsReverseInverts) {
  // System B: origin (1, 2, 3), turned 90° about z against the world.
  const Vec3D oa{0, 0, 0}, xa{1, 0, 0}, ya{0, 1, 0}, za{0, 0, 1};
  const Vec3D ob{1, 2, 3}, xb{0, 1, 0}, yb{-1, 0, 0}, zb{0, 0, 1};
  CTran3D aToB, bToA, round;
  CTran3D::SetAxesTransform(&aToB, oa, xa, ya, za, ob, xb, yb, zb, true);
  CTran3D::SetAxesTransform(&bToA, ob, xb, yb, zb, oa, xa, ya, za, true);
  // The world point (1, 3, 3) is one unit along B's x axis from B's origin.
  ExpectNear(aToB.TransformPoint({1, 3, 3}), {1, 0, 0});
  ExpectNear(aToB.TransformPoint({0, 2, 4}), {0, 1, 1});
  const Vec3D p{-4, 0.5, 9};
  ExpectNear(bToA.TransformPoint(aToB.TransformPoint(p)), p);
  // Without the flag the translation is the plain difference of the origins.
  CTran3D raw;
  CTran3D::SetAxesTransform(&raw, oa, xa, ya, za, ob, xb, yb, zb, false);
  ExpectNear(raw.TransformPoint({0, 0, 0}), {-1, -2, -3});
}

}  // namespace
