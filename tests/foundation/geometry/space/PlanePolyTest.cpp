// Plane polygons: the frame, world ↔ plane conversions, mapping between faces,
// distances, and the moves that keep the outline in place.
#include <cmath>
#include <utility>
#include <vector>

#include "KlgeoSpace/Tran2D.hpp"
#include "PlanePolyFixtures.hpp"

using namespace space_test;

namespace {

// The face on the plane y = 0 with X along world x and Y along world z, 2 × 1.
CPlanePoly WallFace() {
  CPlanePoly f;
  f.SetRect(Plane(0, 1, 0, 0), {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 2, 1);
  return f;
}

// A face on a tilted plane: the unit axes are turned off every world axis.
CPlanePoly TiltedFace() {
  const Vec3D x = Vec3D{1, 1, 0} * (1 / std::sqrt(2.0));
  const Vec3D y = Vec3D{-1, 1, 2} * (1 / std::sqrt(6.0));
  const Vec3D n = x.Cross(y);
  const Vec3D o{3, -2, 7};
  CPlanePoly f;
  f.SetRect(PlaneEq{n.x, n.y, n.z, -n.Dot(o)}, x, y, o, 4, 3);
  return f;
}

TEST(CPlanePoly, WallFaceConversions) {
  const CPlanePoly f = WallFace();
  ExpectNear(f.PlaneToWorld(2, 1), {2, 0, 1});
  double x, y;
  f.WorldToPlane({2, 5, 1}, &x, &y);  // off the plane: projected first
  EXPECT_NEAR(x, 2, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  f.InPlaneCoords({-3, 0, -0.5}, &x, &y);  // behind the origin on both axes
  EXPECT_NEAR(x, -3, 1e-12);
  EXPECT_NEAR(y, -0.5, 1e-12);
  f.InPlaneCoords({5e-6, 0, 4}, &x, &y);  // within the length tolerance of the origin
  EXPECT_EQ(x, 0.0);
  EXPECT_NEAR(y, 4, 1e-12);
  EXPECT_EQ(f.width, 2);
  EXPECT_EQ(f.height, 1);
}

TEST(CPlanePoly, WorldToPlaneToWorldIsIdentity) {
  const CPlanePoly f = TiltedFace();
  const double pts[][2] = {{0, 0}, {4, 3}, {-2.5, 1}, {1e-3, -7}, {123.25, -0.125}};
  for (const auto& p : pts) {
    const Vec3D w = f.PlaneToWorld(p[0], p[1]);
    double x, y;
    f.WorldToPlane(w + f.Normal() * 2.5, &x, &y);  // lifted off the plane
    EXPECT_NEAR(x, p[0], 1e-9);
    EXPECT_NEAR(y, p[1], 1e-9);
  }
  // Directions: local and back.
  Vec3D v{0.3, -2, 5};
  f.DirToLocal(&v);
  f.DirToWorld(&v);
  ExpectNear(v, {0.3, -2, 5});
}

TEST(CPlanePoly, Rotate90KeepsTheOutlineInPlace) {
  CPlanePoly f = WallFace();
  ASSERT_TRUE(f.Rotate90());
  ExpectNear(f.Origin(), {2, 0, 0});
  ExpectNear(f.XDir(), {0, 0, 1});
  ExpectNear(f.YDir(), {-1, 0, 0});
  EXPECT_EQ(f.width, 1);
  EXPECT_EQ(f.height, 2);
  ExpectNear(f.PlaneToWorld(1, 0), {2, 0, 1});  // the old point (2, 1)
  ExpectRect(f.outline, 0, 0, 1, 2);

  // Every vertex keeps its place in space, for a frame off the world axes too.
  CPlanePoly t = TiltedFace();
  std::vector<Vec3D> before;
  for (const CklgeoVertex& v : t.outline.vertices)
    if (!(v.status & PGEdgeSentinel)) before.push_back(t.PlaneToWorld(v.x, v.y));
  ASSERT_TRUE(t.Rotate90());
  ASSERT_EQ(before.size(), 4u);
  for (const CklgeoVertex& v : t.outline.vertices) {
    if (v.status & PGEdgeSentinel) break;
    const Vec3D w = t.PlaneToWorld(v.x, v.y);
    double nearest = 1e100;
    for (const Vec3D& b : before) nearest = std::min(nearest, (w - b).Length());
    EXPECT_LT(nearest, 1e-9);
  }
  ExpectNear(t.XDir().Cross(t.YDir()), t.Normal());
}

TEST(CPlanePoly, Rotate90TurnsArcsWithTheirPoints) {
  // A half disc of radius 1 about (1, 0): (0, 0) → (2, 0) straight, arc back.
  CklgeoPoly half;
  half.AddPoint(0, 0);
  half.AddArcVertex(2, 0, 1, 0, 1, 0, M_PI, false);
  half.CloseContour();
  ASSERT_TRUE(half.Finish());
  CPlanePoly f;
  f.Set(Plane(0, 0, 1, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, half);
  f.width = 2;
  ASSERT_TRUE(f.Rotate90());
  bool sawArc = false;
  for (size_t i = 0; i < f.outline.vertices.size(); ++i) {
    const CklgeoVertex& v = f.outline.vertices[i];
    if (v.status & PGEdgeSentinel) break;
    if (!(v.status & PGEdgeArc)) continue;
    sawArc = true;
    // The arc still starts at its vertex point and its centre is where the
    // old centre (1, 0) went: (0, 1).
    EXPECT_NEAR(v.cx + v.r * std::cos(v.fi1), v.x, 1e-9);
    EXPECT_NEAR(v.cy + v.r * std::sin(v.fi1), v.y, 1e-9);
    EXPECT_NEAR(v.cx, 0, 1e-9);
    EXPECT_NEAR(v.cy, 1, 1e-9);
  }
  EXPECT_TRUE(sawArc);
}

TEST(CPlanePoly, MoveAlongShiftsTheFrameAndThePlane) {
  CPlanePoly f = FloorFace();
  f.MoveAlong({0, 0, 1}, 3);
  ExpectNear(f.PlaneToWorld(10, 5), {10, 5, 3});
  EXPECT_NEAR(f.plane.d, -3, 1e-12);
  EXPECT_NEAR(f.plane.SignedDistance({4, 4, 3}), 0, 1e-12);
  ExpectRect(f.outline, 0, 0, 10, 5);
}

TEST(CPlanePoly, MapPointFromAlongTheNormalOrByProjection) {
  const CPlanePoly floor = FloorFace();
  // A roof face rising 1 in 1 along x: its point (√2, 1) lies at (1, 1, 1).
  CPlanePoly roof;
  const Vec3D x = Vec3D{1, 0, 1} * (1 / std::sqrt(2.0));
  const Vec3D n = x.Cross({0, 1, 0});
  roof.SetRect(PlaneEq{n.x, n.y, n.z, 0}, x, {0, 1, 0}, {0, 0, 0}, 4, 4);
  double px = std::sqrt(2.0), py = 1;
  EXPECT_TRUE(floor.MapPointFrom(roof, &px, &py, false));  // straight down
  EXPECT_NEAR(px, 1, 1e-12);
  EXPECT_NEAR(py, 1, 1e-12);
  px = std::sqrt(2.0), py = 1;
  EXPECT_TRUE(floor.MapPointFrom(roof, &px, &py, true));  // along the roof's normal
  EXPECT_NEAR(px, 2, 1e-12);
  EXPECT_NEAR(py, 1, 1e-12);

  // A wall's normal runs along the floor: along-normal fails, the projection is kept.
  CPlanePoly wall = WallFace();
  px = 1.5, py = 0.5;
  EXPECT_FALSE(floor.MapPointFrom(wall, &px, &py, true));
  EXPECT_NEAR(px, 1.5, 1e-12);
  EXPECT_NEAR(py, 0, 1e-12);
}

TEST(CPlanePoly, ProjectPolyFromMapsContoursAndClips) {
  const CPlanePoly floor = FloorFace();
  // A level face above the floor with a hole, reaching past the floor's x = 10.
  CklgeoPoly ring;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}}) ring.AddPoint(x, y);
  ring.CloseContour();
  for (auto [x, y] : {std::pair{1.0, 1.0}, {1.0, 2.0}, {2.0, 2.0}, {2.0, 1.0}}) ring.AddPoint(x, y);
  ring.CloseContour();
  ASSERT_TRUE(ring.Finish());
  CPlanePoly upper;
  upper.Set(Plane(0, 0, 1, -2), {1, 0, 0}, {0, 1, 0}, {8, 0, 2}, ring);

  CklgeoPoly outer, all, clipped;
  ASSERT_TRUE(floor.ProjectPolyFrom(upper, &outer, false, false));
  ExpectRect(outer, 8, 0, 12, 4);
  ASSERT_TRUE(floor.ProjectPolyFrom(upper, &all, false, true));
  double area = 0;
  ASSERT_TRUE(all.GetArea(area));
  EXPECT_NEAR(area, 16 - 1, 1e-9);
  ASSERT_TRUE(floor.ProjectPolyFrom(upper, &clipped, true, false));
  ExpectRect(clipped, 8, 0, 10, 4);

  // Nothing of the projection on the floor: cleared and false.
  CPlanePoly far = upper;
  far.MoveAlong({1, 0, 0}, 100);
  EXPECT_FALSE(floor.ProjectPolyFrom(far, &clipped, true, false));
  EXPECT_TRUE(clipped.vertices.empty());
}

TEST(CPlanePoly, DistRangeToPlaneAlongTheXAxis) {
  const CPlanePoly floor = FloorFace();
  double lo = 0, hi = 0;
  ASSERT_TRUE(floor.DistRangeToPlane(Plane(1, 0, 0, -12), &lo, &hi, true));
  EXPECT_NEAR(lo, 2, 1e-12);
  EXPECT_NEAR(hi, 12, 1e-12);
  // Without reset the range only widens; a plane behind gives negative distances.
  ASSERT_TRUE(floor.DistRangeToPlane(Plane(1, 0, 0, 3), &lo, &hi, false));
  EXPECT_NEAR(lo, -13, 1e-12);
  EXPECT_NEAR(hi, 12, 1e-12);
  // A plane parallel to the x axis: false, the range kept.
  EXPECT_FALSE(floor.DistRangeToPlane(Plane(0, 1, 0, -2), &lo, &hi, false));
  EXPECT_NEAR(lo, -13, 1e-12);
}

TEST(CPlanePoly, DistToPoint3DCountsTheInsideAsTheFace) {
  const CPlanePoly floor = FloorFace();
  EXPECT_NEAR(floor.DistToPoint3D({3, 2, 4}), 4, 1e-9);    // above the inside
  EXPECT_NEAR(floor.DistToPoint3D({13, 2, 4}), 5, 1e-9);   // 3 beside, 4 above
  EXPECT_NEAR(floor.DistToPoint3D({3, 2, -2}), 2, 1e-9);   // below
}

TEST(CPlanePoly, PlaneThroughLineContainsTheLineAndTheNormal) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
  } cases[] = {{"along x", 0, 0, 3, 0}, {"along y", 1, 0, 1, 2}, {"diagonal", 0, 0, 2, 2},
               {"backwards oblique", 3, 1, -1, 2.5}};
  // The tilted face's axes are right-handed with its normal, the wall face's left-handed.
  for (const CPlanePoly& f : {TiltedFace(), WallFace()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Vec3D a = f.PlaneToWorld(c.x1, c.y1), b = f.PlaneToWorld(c.x2, c.y2);
      PlaneEq e;
      f.PlaneThroughLine(&e, a, c.x1, c.y1, c.x2, c.y2);
      EXPECT_NEAR(e.Normal().Length(), 1, 1e-12);
      EXPECT_NEAR(e.SignedDistance(a), 0, 1e-9);
      EXPECT_NEAR(e.SignedDistance(b), 0, 1e-9);
      EXPECT_NEAR(e.SignedDistance(a + f.Normal()), 0, 1e-9);
      // Its normal is the line's right-hand normal: the right side is positive.
      const double dx = c.x2 - c.x1, dy = c.y2 - c.y1;
      EXPECT_GT(e.SignedDistance(f.PlaneToWorld(c.x1 + dy, c.y1 - dx)), 0);
    }
  }
}

TEST(CTran2D, PolyBoundsTakeTheOuterContourPoints) {
  CklgeoPoly p;
  ASSERT_TRUE(p.SetRect(0, 0, 4, 2));
  CTran2D t;
  t.SetRotTrans(0, 1, 10, 0);  // 90° counter-clockwise, then 10 along x
  Box2DData box;
  t.TransformPolyBounds(p, &box);
  EXPECT_NEAR(box.xMin, 8, 1e-12);
  EXPECT_NEAR(box.xMax, 10, 1e-12);
  EXPECT_NEAR(box.yMin, 0, 1e-12);
  EXPECT_NEAR(box.yMax, 4, 1e-12);
  CklgeoPoly empty;
  t.TransformPolyBounds(empty, &box);
  EXPECT_GT(box.xMin, box.xMax);
}

}  // namespace
