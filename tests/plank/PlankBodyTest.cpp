// The plank body: its faces and offsets, the face pair along a direction, the
// transforms of a face, the outline seen along a plane with and without end cuts,
// the sides with grooves cut out, a board's sides, and the centre of gravity.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "BodyFixture.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using optest::Area;
using optest::AxisFrame;
using optest::BodyFixture;
using optest::ExpectVec;
using optest::FramePlank;

constexpr double kEps = 1e-9;
constexpr double kPi = 3.14159265358979323846;

TEST(PlankBody, FacesOfAPlankTwentyByFiveFollowTheSideTable) {
  const FrameVec s{1, 2, 0.5};
  FramePlank plank(AxisFrame(s, 3, 0.2, 0.05));
  const CFramePlankBody body(&plank);
  const struct {
    FrameVec origin, normal, x, y;
    double w, h;
  } want[6] = {
      {{1, 1.9, 0.55}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 3, 0.2},      // top
      {{1, 1.9, 0.5}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 3, 0.05},     // right
      {{1, 1.9, 0.5}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 3, 0.2},      // bottom
      {{1, 2.1, 0.5}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 3, 0.05},      // left
      {{1, 2.1, 0.5}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, 0.2, 0.05},  // begin end
      {{4, 2.1, 0.5}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, 0.2, 0.05},   // end end
  };
  for (int n = 0; n < 6; ++n) {
    const CPlanePoly& f = body.faces[n];
    const std::string what = "face " + std::to_string(n);
    ExpectVec(f.Origin(), want[n].origin, what + " origin");
    ExpectVec(f.Normal(), want[n].normal, what + " normal");
    ExpectVec(f.XDir(), want[n].x, what + " x axis");
    ExpectVec(f.YDir(), want[n].y, what + " y axis");
    EXPECT_NEAR(f.plane.SignedDistance(f.Origin()), 0, kEps) << what;
    EXPECT_NEAR(f.width, want[n].w, kEps) << what;
    EXPECT_NEAR(f.height, want[n].h, kEps) << what;
    EXPECT_NEAR(Area(f.outline), want[n].w * want[n].h, 1e-12) << what;
  }
  EXPECT_EQ(body.plank, &plank);
  const API_Box3D box = body.GetBoundBox();
  ExpectVec({box.xMin, box.yMin, box.zMin}, {1, 1.9, 0.5}, "box min");
  ExpectVec({box.xMax, box.yMax, box.zMax}, {4, 2.1, 0.55}, "box max");
}

// Whatever way a plank lies, every face has the whole body behind it and the
// opposite face a thickness away.
TEST(PlankBody, EveryFaceOfATurnedTiltedPlankFacesOutwards) {
  const CFramePlankBody body(CFramePlankFrame::FromPlacement(1, -2, 3, 2.5, 0.1, 0.2, 0.7, 0.3, 0.4, 0.15, 0.06));
  const double thickness[6] = {0.06, 0.15, 0.06, 0.15, 2.8, 2.8};
  for (int n = 0; n < 6; ++n) {
    double min = 0, max = 0;
    body.GetPlaneDistRange(body.faces[n].plane, min, max);
    EXPECT_NEAR(max, 0, 1e-9) << "face " << n;
    EXPECT_NEAR(min, -thickness[n], 1e-9) << "face " << n;
  }
}

TEST(PlankBody, OffsetsGrowTheBoxOnTheirOwnSides) {
  const CFramePlankFrame f = AxisFrame({0, 0, 0}, 2, 0.2, 0.05);
  CFramePlankBodyOffsets leftOnly;
  leftOnly.left = 0.01;
  CFramePlankBodyOffsets leftTowardsRef = leftOnly;
  leftTowardsRef.useRefPoint = true;
  leftTowardsRef.refPoint = {1, -5, 0};
  CFramePlankBodyOffsets leftRefOnAxis = leftTowardsRef;
  leftRefOnAxis.refPoint = {1, 0, 3};
  CFramePlankBodyOffsets heightOverride;
  heightOverride.top = 0.05;
  heightOverride.bottom = 0.02;
  heightOverride.heightOverride = 0.3;
  CFramePlankBodyOffsets grown;
  grown.top = 0.01;
  grown.bottom = 0.02;
  grown.right = 0.03;
  grown.verticalShift = 0.5;
  grown.sideShift = 0.1;
  grown.beginExtension = 0.25;
  grown.endExtension = 0.5;
  const struct {
    const char* name;
    CFramePlankBodyOffsets offsets;
    double right, left, bottom, top, begin, end;  // world planes of faces 1, 3, 2, 0, 4, 5
  } cases[] = {
      {"none", {}, -0.1, 0.1, 0, 0.05, 0, 2},
      {"left only widens +Y", leftOnly, -0.1, 0.11, 0, 0.05, 0, 2},
      {"reference point on -Y takes the left offset", leftTowardsRef, -0.11, 0.1, 0, 0.05, 0, 2},
      {"reference point on the axis plane counts as left", leftRefOnAxis, -0.1, 0.11, 0, 0.05, 0, 2},
      {"height override", heightOverride, -0.1, 0.1, -0.02, 0.28, 0, 2},
      {"every offset", grown, -0.13 + 0.1, 0.1 + 0.1, -0.02 + 0.5, 0.06 + 0.5, -0.25, 2.5},
  };
  for (const auto& c : cases) {
    CFramePlankBody body;
    ASSERT_TRUE(body.BuildFaces(f, c.offsets)) << c.name;
    EXPECT_NEAR(body.faces[1].Origin().y, c.right, kEps) << c.name;
    EXPECT_NEAR(body.faces[3].Origin().y, c.left, kEps) << c.name;
    EXPECT_NEAR(body.faces[2].Origin().z, c.bottom, kEps) << c.name;
    EXPECT_NEAR(body.faces[0].Origin().z, c.top, kEps) << c.name;
    EXPECT_NEAR(body.faces[4].Origin().x, c.begin, kEps) << c.name;
    EXPECT_NEAR(body.faces[5].Origin().x, c.end, kEps) << c.name;
    // The stored frame describes the new box: start on its bottom centre line.
    const CFramePlankFrame& b = body.frame;
    EXPECT_NEAR(b.W, c.left - c.right, kEps) << c.name;
    EXPECT_NEAR(b.H, c.top - c.bottom, kEps) << c.name;
    EXPECT_NEAR(b.L, c.end - c.begin, kEps) << c.name;
    ExpectVec(b.S, {c.begin, (c.left + c.right) / 2, c.bottom}, std::string(c.name) + ": start point");
    ExpectVec(b.E, b.S + b.X * b.L, std::string(c.name) + ": end point");
  }
}

TEST(PlankBody, ABodyThinnerThanATenthOfAMillimetreIsNotBuilt) {
  FramePlank plank(AxisFrame({0, 0, 0}, 2, 0.2, 0.05));
  CFramePlankBodyOffsets flat;
  flat.top = -0.04995;  // height 0.00005
  CFramePlankBodyOffsets narrow;
  narrow.widthOverride = 0.00005;
  CFramePlankBody body;
  EXPECT_FALSE(body.SetPlankOffset(&plank, flat));
  EXPECT_FALSE(body.SetPlankOffset(&plank, narrow));
  EXPECT_FALSE(body.SetPlankOffset(nullptr, CFramePlankBodyOffsets{}));
  EXPECT_TRUE(body.SetPlankOffset(&plank, CFramePlankBodyOffsets{}));
}

TEST(PlankBody, FacePairAlongADirectionPrefersTheEarlierFaceOnATie) {
  const CFramePlankBody body(AxisFrame({0, 0, 0}, 2, 0.2, 0.05));
  const double h = std::sqrt(0.5);
  const struct {
    FrameVec dir;
    int face, opposite;
  } cases[] = {
      {{h, 0, h}, 0, 2},   // 45° between X and Z: top and begin end tie
      {{0, h, h}, 0, 2},   // top and right side tie
      {{-h, h, 0}, 1, 3},  // right side and begin end tie
      {{0.3, -0.9, 0.1}, 1, 3}, {{-1, 0, 0.2}, 4, 5}, {{0, 0, -1}, 0, 2},
  };
  for (const auto& c : cases) {
    int face = -1, opposite = -1;
    body.FindFacePairAlongDir(c.dir, face, opposite);
    EXPECT_EQ(face, c.face) << c.dir.x << " " << c.dir.y << " " << c.dir.z;
    EXPECT_EQ(opposite, c.opposite) << c.dir.x << " " << c.dir.y << " " << c.dir.z;
  }
}

TEST(PlankBody, LocalVectorsAndTheTurnedAxisFollowTheFrame) {
  const CFramePlankBody body(CFramePlankFrame::FromPlacement(0, 0, 0, 2, 0, 0, 0.6, 0, 0, 0.2, 0.05));
  FrameVec v = body.frame.X * 2.0 + body.frame.Y * -3.0 + body.frame.Z * 0.5;
  body.ToLocalVector(v);
  ExpectVec(v, {2, -3, 0.5}, "local components");
  ExpectVec(body.GetRotatedXAxis(-0.6), {1, 0, 0}, "turned back onto the world X");
  ExpectVec(body.GetRotatedXAxis(kPi / 2), {-std::sin(0.6), std::cos(0.6), 0}, "a quarter turn");
}

TEST(PlankBody, FaceTransformsMapTheFaceSystemBothWaysAndRefuseAFaceOutsideTheBody) {
  const CFramePlankBody body(CFramePlankFrame::FromPlacement(1, 2, 3, 2, 0, 0, 0.4, 0.2, 0.1, 0.2, 0.05));
  for (int n = 0; n < 6; ++n) {
    CTran3D toFace, toWorld;
    body.Get2DTran(n, toFace, toWorld);
    const CPlanePoly& f = body.faces[n];
    const FrameVec corner = f.PlaneToWorld(f.width, f.height);
    ExpectVec(toFace.TransformPoint(corner), {f.width, f.height, 0}, "corner in face " + std::to_string(n));
    ExpectVec(toFace.TransformPoint(f.Origin() + f.Normal() * 0.3), {0, 0, 0.3}, "along the normal");
    ExpectVec(toWorld.TransformPoint({f.width, f.height, 0}), corner, "back to the world");
  }
  CTran3D a, b;
  for (int bad : {6, -1}) {
    try {
      body.Get2DTran(bad, a, b);
      ADD_FAILURE() << "face " << bad << " accepted";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Get2DTran");
    }
  }
}

// A projection copy's faces are placed in its reference system, not the world's.
TEST_F(BodyFixture, FaceTransformsOfAProjectionCopyWorkInItsReferenceSystem) {
  FramePlank plank(AxisFrame({12, 1, 0}, 2, 0.2, 0.05));
  source.isProjection = true;
  source.projection = {{10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  const CFramePlankBody body(&plank);
  CTran3D toFace, toWorld;
  body.Get2DTran(0, toFace, toWorld);
  // Face 0's origin (12, 0.9, 0.05) in the reference system: 0.9 along its x, −2
  // along its y, 0.05 up.
  ExpectVec(toWorld.TransformPoint({0, 0, 0}), {0.9, -2, 0.05}, "face origin");
  ExpectVec(toFace.TransformPoint({0.9, -2, 0.05}), {0, 0, 0}, "and back");
}

TEST(PlankBody, AddingAWeightBelowTheFloorChangesNothing) {
  FrameVec mean{1, 1, 1};
  double sum = 0;
  EXPECT_EQ(AddWeightedPoint(mean, sum, {5, 5, 5}, 1e-9), kMinWeightSum);
  ExpectVec(mean, {1, 1, 1}, "unchanged");
  EXPECT_EQ(sum, 0);
  EXPECT_DOUBLE_EQ(AddWeightedPoint(mean, sum, {2, 0, 0}, 1), 1);
  EXPECT_DOUBLE_EQ(AddWeightedPoint(mean, sum, {5, 0, 3}, 2), 3);
  ExpectVec(mean, {4, 0, 2}, "weighted mean");
}

// --- outlines -----------------------------------------------------------------

// A plank of 3 × 0.2 × 0.05 from the origin along +X.
constexpr double kL = 3, kW = 0.2, kH = 0.05;

struct Outline : BodyFixture {
  FramePlank plank{AxisFrame({0, 0, 0}, kL, kW, kH)};
  // A cut at the end, 45° in plan: it keeps x + y ≤ 2.9.
  void CutEndAt45() {
    PlaneEq cut;
    const double h = std::sqrt(0.5);
    cut.a = h;
    cut.b = h;
    cut.d = -2.9 * h;
    source.cuts.push_back({cut, 1});
  }
};

TEST_F(Outline, AnUnmachinedPlankSeenAlongItsTopIsItsPlanAndAlongItsBeginEndItsSection) {
  const CFramePlankBody body(&plank);
  const struct {
    int view;
    double w, h, depthMin, depthMax;
  } cases[] = {{0, kL, kW, -kH, 0}, {4, kW, kH, -kL, 0}};
  for (const auto& c : cases) {
    CklgeoPoly outline;
    double dMin = 0, dMax = 0;
    ASSERT_TRUE(body.GetFaceOutline(body.faces[c.view], outline, true, nullptr, nullptr, &dMin, &dMax)) << c.view;
    KlgeoBox box;
    outline.GetVertexBounds(box);
    EXPECT_NEAR(box.xMin, 0, 1e-9) << c.view;
    EXPECT_NEAR(box.yMin, 0, 1e-9) << c.view;
    EXPECT_NEAR(box.xMax, c.w, 1e-9) << c.view;
    EXPECT_NEAR(box.yMax, c.h, 1e-9) << c.view;
    EXPECT_NEAR(Area(outline), c.w * c.h, 1e-12) << c.view;
    EXPECT_NEAR(dMin, c.depthMin, 1e-9) << c.view;
    EXPECT_NEAR(dMax, c.depthMax, 1e-9) << c.view;
  }
}

TEST_F(Outline, AnAngledEndShowsItsSlantedLineFromAboveAndFromTheSideTheCutEnd) {
  CutEndAt45();
  const CFramePlankBody body(&plank);
  CklgeoPoly plan;
  std::vector<PlaneEq> planes;
  std::vector<int> ends;
  ASSERT_TRUE(body.GetFaceOutline(body.faces[0], plan, true, &planes, &ends));
  // Face 0's y runs from the right side (world y = −0.1) to the left: the end runs
  // from x 3.0 on the right to x 2.8 on the left.
  EXPECT_NEAR(Area(plan), kL * kW - 0.5 * kW * kW, 1e-9);
  EXPECT_TRUE(plan.IsPointInside(2.95, 0.01, true));
  EXPECT_FALSE(plan.IsPointInside(2.85, 0.19, true));
  EXPECT_TRUE(plan.IsPointInside(2.75, 0.19, true));
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_EQ(ends, std::vector<int>{1});

  // Without the end cuts the plan stays the whole rectangle.
  ASSERT_TRUE(body.GetFaceOutline(body.faces[0], plan, false));
  EXPECT_NEAR(Area(plan), kL * kW, 1e-9);

  // From the right side the end is the slanted cut seen end on: as long as the
  // right side, 3.0.
  CklgeoPoly side;
  ASSERT_TRUE(body.GetFaceOutline(body.faces[1], side, true));
  KlgeoBox box;
  side.GetVertexBounds(box);
  EXPECT_NEAR(box.xMax, 3.0, 1e-9);
  EXPECT_NEAR(Area(side), 3.0 * kH, 1e-9);
}

// Top and bottom are cut at different places: from above the farther one shows,
// from the side the slope.
TEST_F(Outline, AnEndCutSlopingThroughTheHeightShowsItsSlopeFromTheSide) {
  const double h = std::sqrt(0.5);
  source.cuts.push_back({PlaneEq{h, 0, h, -2.925 * h}, 1});  // keeps x + z ≤ 2.925
  const CFramePlankBody body(&plank);
  CklgeoPoly plan, side;
  ASSERT_TRUE(body.GetFaceOutline(body.faces[0], plan, true));
  EXPECT_NEAR(Area(plan), 2.925 * kW, 1e-9);
  ASSERT_TRUE(body.GetFaceOutline(body.faces[1], side, true));
  EXPECT_NEAR(Area(side), (2.925 + 2.875) / 2 * kH, 1e-9);
  EXPECT_TRUE(side.IsPointInside(2.91, 0.005, false));
  EXPECT_FALSE(side.IsPointInside(2.91, 0.045, false));
}

TEST_F(Outline, TheEndFaceAsCutLiesOnTheCutPlaneFacingOutOfTheBody) {
  CutEndAt45();
  const CFramePlankBody body(&plank);
  CPlanePoly end;
  ASSERT_TRUE(body.GetEndCutFace(false, end));
  const double h = std::sqrt(0.5);
  ExpectVec(end.Normal(), {h, h, 0}, "normal");
  ExpectVec(end.Origin(), {2.8, 0.1, 0}, "origin on the +Y bottom corner");
  ExpectVec(end.XDir(), {h, -h, 0}, "x across the width towards -Y");
  ExpectVec(end.YDir(), {0, 0, 1}, "y up");
  EXPECT_NEAR(end.width, kW * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(end.height, kH, 1e-9);

  CPlanePoly begin;
  EXPECT_FALSE(body.GetEndCutFace(true, begin)) << "no cut at the begin";
  ExpectVec(begin.Origin(), body.faces[4].Origin(), "the plain begin face");

  // A cut with a part beyond its plane does not trim the end face.
  source.cuts.assign(1, CFrameEndCut{PlaneEq{1, 0, 0, -2.9}, 2});
  EXPECT_FALSE(body.GetEndCutFace(false, end));
  // A cut along the plank meets no long edge: the plain end face.
  source.cuts.assign(1, CFrameEndCut{PlaneEq{0, 1, 0, 0}, 1});
  EXPECT_FALSE(body.GetEndCutFace(false, end));
  ExpectVec(end.Origin(), body.faces[5].Origin(), "the plain end face");
}

TEST(ClipFaceByCutPlanes, ACutTakingTheWholeFaceLeavesNothingAndOneMissingItLeavesItWhole) {
  const CFramePlankBody body(AxisFrame({0, 0, 0}, kL, kW, kH));
  CklgeoPoly out;
  // Keeps x ≤ 1.5 of the top: half of it.
  ASSERT_TRUE(ClipFaceByCutPlanes(body.faces[0], {PlaneEq{1, 0, 0, -1.5}}, out));
  EXPECT_NEAR(Area(out), 1.5 * kW, 1e-9);
  // The begin end's plane facing into the plank takes all of it.
  EXPECT_FALSE(ClipFaceByCutPlanes(body.faces[0], {PlaneEq{1, 0, 0, 0}}, out));
  // A plane beyond the end does not touch it.
  ASSERT_TRUE(ClipFaceByCutPlanes(body.faces[0], {PlaneEq{1, 0, 0, -4}}, out));
  EXPECT_NEAR(Area(out), kL * kW, 1e-9);
}

// A machining that answers a given end-cut plane and end.
class AnsweringCut : public CFrameMcBase {
 public:
  AnsweringCut(const PlaneEq& plane, int end) : plane_(plane), end_(end) { par[0] = end < 0 ? 101 : 201; }
  std::unique_ptr<CFrameMcBase> Clone() const override { return std::make_unique<AnsweringCut>(plane_, end_); }
  const SFrameMcKind& Kind() const override { return CFrameMcAngledEnding().Kind(); }
  void Move(double, double, bool) override {}
  void ShiftCut(double) override {}
  void Reverse(const CFramePlankBody&) override {}
  void MirrorAcross(const CFramePlankBody&) override {}
  int GetEndCutPlane(const CFramePlankBody&, PlaneEq& plane, bool inner) override {
    plane = plane_;
    return inner ? 0 : end_;
  }

 private:
  PlaneEq plane_;
  int end_;
};

// Without a source of the test's own the body reads the end cuts from the plank's
// machinings, in list order, the plain ones only.
TEST(PlankBody, TheEndCutsComeFromThePlanksMachinings) {
  FramePlank plank(AxisFrame({0, 0, 0}, kL, kW, kH));
  CFrameMcList& list = plank.GetMcList();
  list.Add(std::make_unique<AnsweringCut>(PlaneEq{1, 0, 0, -2.0}, 2), kMcStateRead);  // a part beyond
  list.Add(std::make_unique<AnsweringCut>(PlaneEq{1, 0, 0, -2.5}, 1), kMcStateRead);
  list.Add(std::make_unique<AnsweringCut>(PlaneEq{-1, 0, 0, 0.5}, -1), kMcStateRead);
  list.Add(std::make_unique<AnsweringCut>(PlaneEq{1, 0, 0, -1.0}, 0), kMcStateRead);  // no end cut
  const CFramePlankBody body(&plank);
  CklgeoPoly plan;
  std::vector<PlaneEq> planes;
  std::vector<int> ends;
  ASSERT_TRUE(body.GetFaceOutline(body.faces[0], plan, true, &planes, &ends));
  EXPECT_EQ(ends, (std::vector<int>{1, -1}));
  EXPECT_NEAR(Area(plan), 2.0 * kW, 1e-9) << "x from 0.5 to 2.5";
  CPlanePoly end;
  ASSERT_TRUE(body.GetEndCutFace(false, end));
  EXPECT_NEAR(end.Origin().x, 2.5, 1e-9);
}

// --- sides, grooves, boards and the centre of gravity -----------------------

// A groove 0.05 wide (x 1.0 to 1.05) and 0.02 deep across the top of the plank.
CFramePlankFrame GrooveAcrossTheTop() {
  CFramePlankFrame g;
  g.S = {1.025, 0.15, 0.03};
  g.X = {0, -1, 0};
  g.Y = {1, 0, 0};
  g.Z = {0, 0, 1};
  g.L = 0.3;
  g.E = g.S + g.X * g.L;
  g.W = 0.05;
  g.H = 0.05;
  return g;
}

TEST_F(Outline, AGrooveAcrossTheTopSplitsItOnlyWhenAllowedAndNotchesBothSides) {
  source.grooves.push_back(GrooveAcrossTheTop());
  const CFramePlankBody body(&plank);
  const double notch = 0.05 * 0.02;
  const struct {
    bool allowSplit;
    size_t topPieces;
    double top;
  } cases[] = {{true, 2, kL * kW - 0.05 * kW}, {false, 1, kL * kW}};
  for (const auto& c : cases) {
    std::vector<CFrameSideOutline> sides;
    body.GetSideOutlines(sides, c.allowSplit);
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(sides[0].pieces.size(), c.topPieces) << c.allowSplit;
    EXPECT_NEAR(Area(sides[0].pieces), c.top, 1e-9) << c.allowSplit;
    for (int n : {1, 3}) {
      ASSERT_EQ(sides[size_t(n)].pieces.size(), 1u) << n;
      EXPECT_NEAR(Area(sides[size_t(n)].pieces), kL * kH - notch, 1e-9) << n;
      EXPECT_FALSE(sides[size_t(n)].pieces[0].IsPointInside(1.025, 0.04, false)) << "notched at the top, side " << n;
    }
    EXPECT_NEAR(Area(sides[2].pieces), kL * kW, 1e-9) << "the groove does not reach the bottom";
  }
}

TEST_F(Outline, SideOutlinesStopAtTheEndCuts) {
  CutEndAt45();
  const CFramePlankBody body(&plank);
  std::vector<CFrameSideOutline> sides;
  body.GetSideOutlines(sides, false);
  const double want[4] = {kL * kW - 0.5 * kW * kW, 3.0 * kH, kL * kW - 0.5 * kW * kW, 2.8 * kH};
  for (int n = 0; n < 4; ++n) EXPECT_NEAR(Area(sides[size_t(n)].pieces), want[n], 1e-9) << n;
}

TEST_F(Outline, ABoardsSidesAreClippedToItsPanelOnFacesOneAndThreeOnly) {
  // A gable: 3 long, 0.5 high at the ends, 1.0 at the middle.
  source.panel.AddPoint(0, 0);
  source.panel.AddPoint(3, 0);
  source.panel.AddPoint(3, 0.5);
  source.panel.AddPoint(1.5, 1.0);
  source.panel.AddPoint(0, 0.5);
  source.panel.CloseContour();
  ASSERT_TRUE(source.panel.Finish());
  const double gable = 3 * 0.5 + 0.5 * 3 * 0.5;
  const struct {
    UInt32 kind;
    double sides;
  } cases[] = {{kElemKindBoard, gable}, {kElemKindPlank, 3.0 * 1.0}};
  for (const auto& c : cases) {
    FramePlank board(AxisFrame({0, 0, 0}, 3, 0.02, 1.0), c.kind);
    const CFramePlankBody body(&board);
    std::vector<CFrameSideOutline> sides;
    body.GetSideOutlines(sides, false);
    EXPECT_NEAR(Area(sides[1].pieces), c.sides, 1e-9) << c.kind;
    EXPECT_NEAR(Area(sides[3].pieces), c.sides, 1e-9) << c.kind;
    EXPECT_NEAR(Area(sides[0].pieces), 3 * 0.02, 1e-9) << c.kind;
    EXPECT_NEAR(Area(sides[2].pieces), 3 * 0.02, 1e-9) << c.kind;
  }
  // The board's mass comes from its clipped panel faces.
  FramePlank board(AxisFrame({0, 0, 0}, 3, 0.02, 1.0), kElemKindBoard);
  FrameVec centre;
  EXPECT_NEAR(CFramePlankBody(&board).CalcCentreOfGravity(centre, CFrameWeightInfo{}), gable * 0.02, 1e-9);
  EXPECT_NEAR(centre.x, 1.5, 1e-9);
}

TEST_F(Outline, APlainPlankWeighsItsVolumeTimesTheSectionFactorAtItsCentre) {
  const CFramePlankBody body(&plank);
  const struct { double area, factor; } cases[] = {{0, 1}, {kW * kH / 2, 0.5}, {kW * kH, 1}};
  for (const auto& c : cases) {
    CFrameWeightInfo weight;
    weight.area = c.area;
    FrameVec centre;
    EXPECT_NEAR(body.CalcCentreOfGravity(centre, weight), kL * kW * kH * c.factor, 1e-12) << c.area;
    ExpectVec(centre, {kL / 2, 0, kH / 2}, "centre", 1e-9);
  }
}

TEST_F(Outline, AGrooveInTheTopMovesTheCentreDownAndAwayFromIt) {
  source.grooves.push_back(GrooveAcrossTheTop());
  const CFramePlankBody body(&plank);
  FrameVec centre;
  const double mass = body.CalcCentreOfGravity(centre, CFrameWeightInfo{});
  // The top and bottom lost more area than the sides, so they measure the plank:
  // each half is its face's area times half the height.
  const double top = kL * kW - 0.05 * kW, bottom = kL * kW;
  EXPECT_NEAR(mass, (top + bottom) * kH / 2, 1e-12);
  EXPECT_NEAR(mass, kL * kW * kH - 0.05 * kW * 0.02, 0.01 * mass) << "close to the true volume";
  EXPECT_GT(centre.x, kL / 2 + 1e-4) << "the groove lies before the middle";
  EXPECT_LT(centre.z, kH / 2 - 1e-5);
  EXPECT_NEAR(centre.y, 0, 1e-9);
}

}  // namespace
