/*
 * Checks the geometry of a plank: an axis from S to E with right-handed unit axes X, Y, Z, plus
 * the side faces, end cuts and mitres derived from them. S and E run along the middle of the
 * bottom, so the section spans -W/2 to W/2 along Y and 0 to H along Z. Plain placements give
 * results that can be worked out by hand, while tilted ones compare a result with the frame's own
 * axes and points. The frame tests share no state; the drawing-plane test alone works on the
 * settings, and its steps depend on the plane set before them.
 */
#include "Plank/PlankFrame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Plank/PlankFacePlane.hpp"
#include "CoreFixture.hpp"
#include "FrameChecks.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "KlHost/AcadException.hpp"

namespace {

using framechecks::Deg;

// Fixes the tolerance at 1e-9 for vectors, the same as kEps, so calls in the tests name just the
// values and what they stand for.
void ExpectVec(const FrameVec& v, const FrameVec& want, const char* what) {
  framechecks::ExpectVec(v, want, what, 1e-9);
}
void ExpectSameSolid(const CFramePlankFrame& a, const CFramePlankFrame& b) {
  framechecks::ExpectSameSolid(a, b, 1e-9);
}

constexpr double kEps = 1e-9;



// X and Y are tested for unit length and a right angle, and Z against their cross product.
// Together these prove that Z is a unit vector too and that the frame is right-handed, so Z needs
// no test of its own. L has to agree with the distance between S and E.
void ExpectOrthonormal(const CFramePlankFrame& f) {
  EXPECT_NEAR(f.X.Length(), 1.0, kEps);
  EXPECT_NEAR(f.Y.Length(), 1.0, kEps);
  EXPECT_NEAR(f.X.Dot(f.Y), 0.0, kEps);
  ExpectVec(f.Z, f.X.Cross(f.Y), "Z = X x Y");
  EXPECT_NEAR((f.E - f.S).Length(), f.L, kEps);
}


// A tilted, turned and rolled plank: nothing in it lines up with the world axes.
CFramePlankFrame Skewed() {
  // The extensions count towards the length, so L is 4 + 0.1 + 0.2 = 4.3. Width and height differ,
  // which lets a swap of the two show up in the tests.
  return CFramePlankFrame::FromPlacement(1, 2, 3, 4, 0.1, 0.2, Deg(30), Deg(20), Deg(10), 0.045, 0.195);
}

TEST(PlankFrame, FromPlacementAxesAndExtensions) {
  // Degrees of turn, tilt and roll with the axes they should give. Turn follows the right-hand
  // rule about Z, while tilt and roll run against it: a tilt of 90 sends X to +Z, where a
  // right-hand turn about Y would send it to -Z, and a roll of 90 sends Y to -Z.
  struct Case {
    double r, t, a;
    FrameVec x, y, z;
  } cases[] = {
      {0, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {90, 0, 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {0, 90, 0, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},   // tilt raises the end: straight up
      {0, -90, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {0, 0, 90, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   // rolled on its side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "r " << c.r << " t " << c.t << " a " << c.a);
    const auto f = CFramePlankFrame::FromPlacement(0, 0, 0, 2, 0, 0, Deg(c.r), Deg(c.t), Deg(c.a), 0.1, 0.2);
    ExpectVec(f.X, c.x, "X");
    ExpectVec(f.Y, c.y, "Y");
    ExpectVec(f.Z, c.z, "Z");
    ExpectOrthonormal(f);
  }
  // Without angles the plank runs along world x: it begins at 1 - 0.25 = 0.75 and ends at 1 + 4 +
  // 0.5 = 5.5, which makes L 4.75.
  const auto f = CFramePlankFrame::FromPlacement(1, 2, 3, 4, 0.25, 0.5, 0, 0, 0, 0.045, 0.195);
  ExpectVec(f.S, {0.75, 2, 3}, "S lies the begin extension before the placement point");
  ExpectVec(f.E, {5.5, 2, 3}, "E");
  EXPECT_DOUBLE_EQ(f.L, 4.75);
  EXPECT_EQ(f.W, 0.045);
  EXPECT_EQ(f.H, 0.195);
  ExpectOrthonormal(Skewed());
}

TEST(PlankFrame, ReverseKeepsTheSolidAndTwiceGivesItBack) {
  const CFramePlankFrame f = Skewed();
  CFramePlankFrame r = f;
  // S and E change places and X flips while Z stays, so Y has to flip as well to keep the frame
  // right-handed. The bottom remains the bottom.
  r.Reverse();
  ExpectVec(r.S, f.E, "S");
  ExpectVec(r.X, -f.X, "X");
  ExpectVec(r.Z, f.Z, "Z stays");
  ExpectOrthonormal(r);
  ExpectSameSolid(f, r);
  r.Reverse();
  ExpectVec(r.S, f.S, "S");
  ExpectVec(r.E, f.E, "E");
  ExpectVec(r.X, f.X, "X");
  ExpectVec(r.Y, f.Y, "Y");
  ExpectVec(r.Z, f.Z, "Z");
}

TEST(PlankFrame, ToSideMakesTheSideTheBottomAndPointsIntoThePlank) {
  const CFramePlankFrame f = Skewed();
  FrameVec centre;
  // Reference point 5 is the middle of the section, so taken at half the axis it is the centre of
  // the solid. It must come out the same from whichever side the plank is described.
  f.SideRefPoint((f.S + f.E) * 0.5, 5, centre);
  // These sides keep the plank's own direction X, which is why they share one loop. Side 5 turns
  // the axis and is tested apart.
  for (int side : {1, 2, 4}) {
    SCOPED_TRACE(side);
    CFramePlankFrame s;
    s.ToSide(side, f);
    ExpectOrthonormal(s);
    ExpectSameSolid(f, s);
    ExpectVec(s.X, f.X, "X");
    FrameVec mid;
    s.SideRefPoint((s.S + s.E) * 0.5, 5, mid);
    ExpectVec(mid, centre, "the same centre");
    // S lies in the new bottom and the centre half the new height above it. For side 2 the new
    // height is the old width, so the product is 0.045 / 2 = 0.0225; a negative value would mean Z
    // points out of the wood.
    EXPECT_GT((centre - s.S).Dot(s.Z), 0.0) << "Z points into the plank";
  }
  CFramePlankFrame right;
  // On side 2 width and height trade places. Its Z is the old +Y and points inwards, so the side
  // itself lies at -W/2.
  right.ToSide(2, f);
  EXPECT_EQ(right.W, f.H);
  EXPECT_EQ(right.H, f.W);
  ExpectVec(right.Z, f.Y, "the right side looks towards +Y");

  CFramePlankFrame end;
  // Side 5 is the begin face: the new axis climbs that face from S, so the length becomes the old
  // height and the new height runs along the old length. Y is Z x X, here f.X x f.Z, which gives
  // -f.Y.
  end.ToSide(5, f);
  ExpectVec(end.S, f.S, "S");
  ExpectVec(end.E, f.S + f.Z * f.H, "E up the begin face");
  ExpectVec(end.X, f.Z, "X");
  ExpectVec(end.Z, f.X, "Z");
  ExpectVec(end.Y, -f.Y, "Y");
  EXPECT_EQ(end.L, f.H);
  EXPECT_EQ(end.H, f.L);
  ExpectOrthonormal(end);

  CFramePlankFrame other;
  other.ToSide(3, f);
  ExpectVec(other.S, f.S, "any other side copies");
  ExpectVec(other.Y, f.Y, "any other side copies");
}

TEST(PlankFrame, CornersAndReferencePoints) {
  const auto f = CFramePlankFrame::FromPlacement(0, 0, 0, 1, 0, 0, 0, 0, 0, 0.2, 0.4);
  const FrameVec p{0.5, 0, 0};
  // Corners go from the top at -Y down, across the bottom and up to the top at +Y. Numbers out of
  // range still give a corner: -1 gives the same point as 1, and 7 the same as 2.
  const struct {
    int n;
    double y, z;
  } corners[] = {{0, -0.1, 0.4}, {1, -0.1, 0}, {2, 0.1, 0}, {3, 0.1, 0.4}, {-1, -0.1, 0}, {7, 0.1, 0}};
  for (const auto& c : corners) {
    FrameVec out;
    f.CornerPoint(p, c.n, out);
    ExpectVec(out, {0.5, c.y, c.z}, "corner");
  }
  // Reference points run in rows of three from the top down, each row from +Y to -Y. Numbers
  // outside 1 to 9 leave the point on the bottom axis, the same place as number 8.
  const struct {
    int n;
    double y, z;
  } refs[] = {{1, 0.1, 0.4}, {2, 0, 0.4}, {3, -0.1, 0.4}, {4, 0.1, 0.2}, {5, 0, 0.2}, {6, -0.1, 0.2},
              {7, 0.1, 0},   {8, 0, 0},   {9, -0.1, 0},  {0, 0, 0},     {10, 0, 0}};
  for (const auto& r : refs) {
    FrameVec out;
    f.SideRefPoint(p, r.n, out);
    ExpectVec(out, {0.5, r.y, r.z}, "reference point");
  }
  PlaneEq cross;
  f.CrossPlaneAt(cross, 0.3);
  EXPECT_NEAR(cross.SignedDistance({0.3, 5, 5}), 0.0, kEps);
  ExpectVec(cross.Normal(), f.X, "normal");
}

TEST(PlankFrame, EndPlaneAnglesAndAxes) {
  const CFramePlankFrame f = Skewed();
  // Both angles start at 1 so that the zeros expected below must have been written by the call.
  double a = 1, b = 1;
  ASSERT_TRUE(f.EndPlaneAngles(f.X, a, b));
  EXPECT_NEAR(a, 0.0, kEps);
  EXPECT_NEAR(b, 0.0, kEps);
  EXPECT_FALSE(f.EndPlaneAngles(f.Y, a, b)) << "a plane along the axis has no end angles";

  // A plane turned about Z by α reads as α across the width; one turned about Y by β as β.
  ASSERT_TRUE(f.EndPlaneAngles(Geometry::TMRotateVect(f.X, f.Z, Deg(25)), a, b));
  EXPECT_NEAR(a, Deg(25), 1e-9);
  EXPECT_NEAR(b, 0.0, 1e-9);
  // The turn about Y is passed as -15 degrees and reads as +15, so the second angle counts against
  // the sense of TMRotateVect, whereas the first one follows it.
  ASSERT_TRUE(f.EndPlaneAngles(Geometry::TMRotateVect(f.X, f.Y, -Deg(15)), a, b));
  EXPECT_NEAR(a, 0.0, 1e-9);
  EXPECT_NEAR(b, Deg(15), 1e-9);

  // The axes of any end plane lie in it.
  for (double alpha : {-40.0, 0.0, 30.0})
    for (double beta : {-20.0, 0.0, 35.0}) {
      // The second turn is about the plank's own Y, not about a Y already turned by alpha, so the
      // order of the two rotations matters for the normal.
      const FrameVec n = Geometry::TMRotateVect(Geometry::TMRotateVect(f.X, f.Z, Deg(alpha)), f.Y, Deg(beta));
      FrameVec w, h;
      ASSERT_TRUE(f.EndPlaneAxes(n, w, h, true));
      EXPECT_NEAR(w.Dot(n), 0.0, 1e-9) << alpha << " " << beta;
      EXPECT_NEAR(h.Dot(n), 0.0, 1e-9) << alpha << " " << beta;
      FrameVec w2, h2;
      f.EndPlaneAxes(n, w2, h2, false);
      ExpectVec(w2, -w, "without keeping the direction the width axis turns round");
    }
}

TEST(PlankFrame, EndPlanesFromAngles) {
  const CFramePlankFrame f = Skewed();
  PlaneEq plane;
  // Here a right angle means a square cut, so both angles are Pi / 2. The cut lies 0.1 inside the
  // end, and the result tells the ends apart: 1 for the end, 255 for the begin.
  EXPECT_EQ(f.EndPlaneFromAnglesAt(false, plane, GS::Pi / 2, GS::Pi / 2, 0.1, 0, 0), 1);
  ExpectVec(plane.Normal(), f.X, "a square cut at the end");
  EXPECT_NEAR(plane.SignedDistance(f.E - f.X * 0.1), 0.0, kEps);
  // The last two arguments are not zero this time, yet the square cut must still pass exactly 0.1
  // inside S.
  EXPECT_EQ(f.EndPlaneFromAnglesAt(true, plane, GS::Pi / 2, GS::Pi / 2, 0.1, 0.01, 0.02), 255);
  ExpectVec(plane.Normal(), -f.X, "a square cut at the begin");
  EXPECT_NEAR(plane.SignedDistance(f.S + f.X * 0.1), 0.0, kEps);

  // In contrast to EndPlaneFromAnglesAt, angles are measured from the square cut here, so 0 and 0
  // give a plane across the axis.
  f.EndPlaneFromAngles(plane, 0, 0, 1, f.E);
  ExpectVec(plane.Normal(), f.X, "normal");
  EXPECT_NEAR(plane.SignedDistance(f.E), 0.0, kEps);
  EXPECT_NEAR(f.MaxCornerDistToPlane(f.X, false), 0.0, kEps);

  // A slanted end plane is moved to touch the end face at its corner: the face lies
  // on or beyond it, so the cut takes a wedge and the plank keeps its length.
  for (int s : {1, -1}) {
    const FrameVec& end = s > 0 ? f.E : f.S;
    f.EndPlaneFromAngles(plane, Deg(30), Deg(-10), s, end);
    // Starts above any distance a corner can have, so the first corner replaces it. A smallest
    // signed distance of 0 means one corner touches the plane and none lies behind it.
    double nearest = 1e9;
    for (int n = 0; n < 4; ++n) {
      FrameVec c;
      f.CornerPoint(end, n, c);
      nearest = std::min(nearest, plane.SignedDistance(c));
    }
    EXPECT_NEAR(nearest, 0.0, 1e-9) << s;
    EXPECT_GT(plane.Normal().Dot(f.X) * s, 0.0) << "the normal points out of the plank";
  }
}

TEST(PlankFrame, AxisDistancesToAPlane) {
  const auto f = CFramePlankFrame::FromPlacement(0, 0, 0, 4, 0, 0, 0, 0, 0, 0.2, 0.4);
  PlaneEq plane;
  f.CrossPlaneAt(plane, 2);
  double mn = 0, ct = 0, mx = 0;
  ASSERT_TRUE(f.AxisDistToPlane(plane, f.S, 1, mn, ct, mx));
  EXPECT_NEAR(mn, 2, kEps);
  EXPECT_NEAR(ct, 2, kEps);
  EXPECT_NEAR(mx, 2, kEps);
  // Turned 45 degrees about the height: the corners at ±W/2 meet it W/2 earlier and later.
  Geometry::SetUpGenPlane(&plane, {2, 0, 0}, {1, 1, 0});
  // The plane is x + y = 2. The edge at y = 0.1 meets it at x = 1.9, the one at y = -0.1 at x =
  // 2.1, and the axis at 2, all measured along X from S.
  ASSERT_TRUE(f.AxisDistToPlane(plane, f.S, 1, mn, ct, mx));
  EXPECT_NEAR(ct, 2, kEps);
  EXPECT_NEAR(mn, 1.9, kEps);
  EXPECT_NEAR(mx, 2.1, kEps);
  // A level plane runs parallel to this level axis and is never met, so there is no distance to
  // give and the call answers false.
  Geometry::SetUpGenPlane(&plane, {0, 0, 1}, {0, 0, 1});
  EXPECT_FALSE(f.AxisDistToPlane(plane, f.S, 1, mn, ct, mx));
}

TEST(PlankFrame, MitrePlaneHalvesTheJoint) {
  // A corner in plan: A along +x ends where B starts along +y.
  const auto a = CFramePlankFrame::FromPlacement(0, 0, 0, 1, 0, 0, 0, 0, 0, 0.1, 0.2);
  const auto b = CFramePlankFrame::FromPlacement(1, 0, 0, 1, 0, 0, GS::Pi / 2, 0, 0, 0.1, 0.2);
  PlaneEq plane;
  FrameVec point;
  ASSERT_TRUE(a.CalcMitrePlane(b, plane, point));
  ExpectVec(point, {1, 0, 0.1}, "A's mid-height axis meets B's side plane");
  EXPECT_NEAR(std::fabs(plane.a), std::sqrt(0.5), kEps);
  EXPECT_NEAR(plane.a, -plane.b, kEps);
  EXPECT_NEAR(plane.c, 0, kEps);

  // In one vertical plane the side planes are parallel: the mid-height planes meet.
  const auto rising = CFramePlankFrame::FromPlacement(1, 0, 0, 1, 0, 0, 0, Deg(30), 0, 0.1, 0.2);
  // The rising plank's mid-height line passes through x 0.95, z 0.0866 and reaches z = 0.1 at
  // about x = 0.973, so the joint point lies slightly before the shared end at x = 1.
  ASSERT_TRUE(a.CalcMitrePlane(rising, plane, point));
  EXPECT_NEAR(point.y, 0, kEps);
  EXPECT_NEAR(point.z, 0.1, kEps);
  EXPECT_NEAR(plane.b, 0, kEps);
  EXPECT_FALSE(a.CalcMitrePlane(a, plane, point)) << "the same plank has no mitre";
}

TEST(PlankFrame, PercentBoxLineProjectionAndCamera) {
  Box2DData box;
  CalcPercentBox({0, 0, 2, 0, 1, 0, 10}, box);
  EXPECT_NEAR(box.xMin, 0, kEps);
  EXPECT_NEAR(box.yMin, -0.1, kEps);
  EXPECT_NEAR(box.xMax, 2, kEps);
  EXPECT_NEAR(box.yMax, 0.1, kEps);

  FrameVec p{1, 1, 0};
  double at = 0;
  // The point is moved onto the line in place. The position is a distance and not a fraction: the
  // foot halfway along a line of length 2 gives 1, not 0.5.
  ProjectToLine3D({{0, 0, 0}, {2, 0, 0}}, p, &at);
  ExpectVec(p, {1, 0, 0}, "foot");
  EXPECT_NEAR(at, 1, kEps);
  p = {-1, 3, 0};
  ProjectToLine3D({{0, 0, 0}, {2, 0, 0}}, p, &at);
  EXPECT_NEAR(at, -1, kEps) << "signed before the begin";

  // Turning a level camera about the vertical turns it by the same angle, without tilt or roll.
  double turn0 = 0, tilt = 0, roll = 0;
  // The turn of an unturned camera serves as the zero, so the test does not depend on the
  // direction from which the function counts.
  CalcProjCamAngles({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, turn0, tilt, roll);
  EXPECT_NEAR(tilt, 0, 1e-9);
  for (double d : {30.0, 100.0}) {
    const FrameVec up{0, 0, 1};
    const CFrameCamVectors cam{Geometry::TMRotateVect({1, 0, 0}, up, Deg(d)),
                               Geometry::TMRotateVect({0, 1, 0}, up, Deg(d)), up};
    double turn = 0;
    // EXPECT_EQ takes its operands by reference, so roll is read after the call has written it and
    // the returned value is compared with the new roll.
    EXPECT_EQ(CalcProjCamAngles(cam, turn, tilt, roll), roll);
    // Angles that differ by a full circle are equal. The remainder brings a difference such as -2
    // Pi to 0, so it does not matter where the function wraps.
    EXPECT_NEAR(std::remainder(turn - turn0 - Deg(d), 2 * GS::Pi), 0, 1e-9) << d;
    EXPECT_NEAR(tilt, 0, 1e-9);
  }
}

struct DrawingPlane_ : coretest::CoreFixture {};

TEST_F(DrawingPlane_, SystemAndVerticalProjection) {
  CPlanePoly system;
  // Without a plane the two functions differ: asking for the system throws, whereas projecting a
  // point returns 0 and leaves the point alone.
  EXPECT_THROW(GetDrawingPlaneSystem(Settings(), system), kl::CAcadException) << "no plane set";
  FrameVec p{3, 4, 10};
  EXPECT_EQ(ProjectToDrawingPlane(Settings(), p), 0.0);
  ExpectVec(p, {3, 4, 10}, "unchanged without a plane");

  const double s = std::sqrt(0.5);
  const double slope[4] = {-s, 0, s, -s * 2};  // z = x + 2
  Settings().SetDrawingPlane(slope);
  GetDrawingPlaneSystem(Settings(), system);
  // The origin is found straight above the world origin, at x = 0 and z = 2. The nearest point of
  // the plane would have been (-1, 0, 1).
  ExpectVec(system.Origin(), {0, 0, 2}, "above the world origin");
  ExpectVec(system.XDir(), {s, 0, s}, "x up the slope towards +x");
  ExpectVec(system.YDir(), {0, 1, 0}, "y = normal x x");
  p = {3, 4, 10};
  // The projection is vertical: x and y stay, and z becomes 3 + 2 = 5. A perpendicular foot would
  // have been (5.5, 4, 7.5).
  EXPECT_NEAR(ProjectToDrawingPlane(Settings(), p), 5, kEps);
  ExpectVec(p, {3, 4, 5}, "onto the plane");

  CPlanePoly same = system;
  EXPECT_TRUE(IsSameDrawingPlane(system, same));
  CPlanePoly moved;
  // The plane equation is the same and only the origin slides 0.5 along y, so comparing equations
  // alone would not tell the two systems apart.
  moved.SetRect(system.plane, system.XDir(), system.YDir(), system.Origin() + FrameVec{0, 0.5, 0}, 1, 1);
  EXPECT_FALSE(IsSameDrawingPlane(system, moved)) << "origin moved within the plane";
  CPlanePoly turned;
  const FrameVec n = system.plane.Normal();
  turned.SetRect(system.plane, Geometry::TMRotateVect(system.XDir(), n, Deg(2)),
                 Geometry::TMRotateVect(system.YDir(), n, Deg(2)), system.Origin(), 1, 1);
  EXPECT_FALSE(IsSameDrawingPlane(system, turned)) << "turned by two degrees";

  // The plane x = 0 contains the vertical direction, so a vertical line has no single height on
  // it. The projection answers 0 as it does without a plane, and the system throws.
  const double upright[4] = {1, 0, 0, 0};
  Settings().SetDrawingPlane(upright);
  EXPECT_THROW(GetDrawingPlaneSystem(Settings(), system), kl::CAcadException) << "vertical plane";
  p = {3, 4, 10};
  EXPECT_EQ(ProjectToDrawingPlane(Settings(), p), 0.0);
}

// Each face plane of the section box holds that face's four corners, has a unit
// normal turned upwards, and lies the width, height or length away from its
// opposite face; numbers outside 0..5 are no face.
TEST(PlankFrame, SectionFacePlanesHoldTheirFacesCorners) {
  struct Face {
    bool atBegin, atEnd;
    int corners[2];  // CornerPoint numbers along the face's long edges
  };
  // In order: top, side at -Y, bottom, side at +Y, begin and end. Long faces name two corners that
  // exist at both ends; an end face names two diagonal ones and gets the other two further down.
  const Face faces[6] = {{true, true, {0, 3}}, {true, true, {0, 1}}, {true, true, {1, 2}},
                         {true, true, {2, 3}}, {true, false, {0, 2}}, {false, true, {0, 2}}};
  const CFramePlankFrame frames[] = {
      CFramePlankFrame::FromPlacement(1, 2, 0.5, 3, 0, 0, 0, 0, 0, 0.045, 0.195),
      CFramePlankFrame::FromPlacement(-1, 4, 2, 2.5, 0.1, 0.2, Deg(30), Deg(-20), Deg(15), 0.07, 0.12),
      CFramePlankFrame::FromPlacement(0, 0, 0, 2, 0, 0, Deg(200), Deg(90), 0, 0.045, 0.095),
  };
  const double across[6] = {0, 1, 0, 1, 2, 2};  // 0 height, 1 width, 2 length to the opposite face
  for (const CFramePlankFrame& f : frames) {
    for (int face = 0; face < 6; ++face) {
      PlaneEq plane;
      ASSERT_TRUE(GetSectionFacePlane(f, face, plane)) << face;
      EXPECT_NEAR(plane.Normal().Length(), 1.0, kEps) << face;
      // Faces of an upright or level plank may be vertical, where c is 0 apart from rounding. The
      // small allowance keeps such a tiny negative value from failing.
      EXPECT_GE(plane.c, -kEps) << face;
      const Face& in = faces[face];
      std::vector<FrameVec> corners;
      for (const FrameVec* end : {&f.S, &f.E}) {
        // The loop holds pointers to the frame's own S and E, so comparing addresses tells which
        // end it is at, even if the coordinates were equal.
        if ((end == &f.S && !in.atBegin) || (end == &f.E && !in.atEnd)) continue;
        for (int n : in.corners) {
          FrameVec p;
          f.CornerPoint(*end, n, p);
          corners.push_back(p);
        }
      }
      if (!in.atBegin || !in.atEnd) {  // an end face: all four corners of that end
        for (int n : {1, 3}) {
          FrameVec p;
          f.CornerPoint(in.atBegin ? f.S : f.E, n, p);
          corners.push_back(p);
        }
      }
      ASSERT_EQ(corners.size(), 4u);
      for (const FrameVec& p : corners) EXPECT_NEAR(plane.SignedDistance(p), 0, kEps) << "face " << face;
      PlaneEq opposite;
      // Long faces lie opposite in steps of two, so flipping bit 2 pairs 0 with 2 and 1 with 3.
      // The end faces 4 and 5 differ in the lowest bit.
      ASSERT_TRUE(GetSectionFacePlane(f, face ^ (face < 4 ? 2 : 1), opposite));
      const double gap = across[face] == 0 ? f.H : across[face] == 1 ? f.W : f.L;
      // The corner lies on its own plane, so its distance there is 0 and the difference is the
      // distance to the opposite plane. The absolute value is needed because the normals are
      // turned upwards, not outwards.
      EXPECT_NEAR(std::fabs(plane.SignedDistance(corners[0]) - opposite.SignedDistance(corners[0])), gap, 1e-6)
          << "face " << face;
    }
  }
  PlaneEq none;
  EXPECT_FALSE(GetSectionFacePlane(frames[0], 6, none));
  EXPECT_FALSE(GetSectionFacePlane(frames[0], -1, none));
}

// A picked plane has one form whichever side of it the user clicked: turned
// upwards, through its point, and its slope from the horizontal in degrees.
TEST(PlankFrame, APickedPlaneIsTurnedUpwardsAndItsSlopeIsMeasuredFromTheHorizontal) {
  // The slope is the angle between the upward normal and the vertical. A normal of (0, s, -s) is
  // turned to (0, -s, s) and gives 45, and an upright plane gives 90.
  struct Case {
    FrameVec point, normal;
    double slope;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {{{1, 2, 3}, {0, 0, 1}, 0},       {{1, 2, 3}, {0, 0, -1}, 0},
                        {{0, 0, 5}, {s, 0, s}, 45},      {{0, 0, 5}, {-s, 0, -s}, 45},
                        {{4, 0, 0}, {1, 0, 0}, 90},      {{4, 0, 0}, {0, s, -s}, 45}};
  for (const Case& c : cases) {
    const PlaneEq plane = UpwardPlaneThrough(c.point, c.normal);
    EXPECT_GE(plane.c, 0.0);
    EXPECT_NEAR(plane.SignedDistance(c.point), 0, kEps);
    EXPECT_NEAR(std::fabs(plane.Normal().Dot(c.normal)), 1, kEps) << "the same plane, perhaps turned";
    EXPECT_NEAR(PlaneSlopeDegrees(plane), c.slope, 1e-9);
    // Turning a second time must change nothing, to the last bit. The upright plane is the
    // delicate case: with c = 0, another flip would change a from 1 to -1.
    const PlaneEq again = Upward(plane);
    EXPECT_EQ(again.a, plane.a);
    EXPECT_EQ(again.d, plane.d);
  }
}

}  // namespace
