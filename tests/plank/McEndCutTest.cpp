// End cuts on the plank: resolving an end to where its cuts begin, the cuts that
// no longer show, end-face machinings a new cut takes away, the depths of the
// cuts at the end section, an end's reach, the V-cut's planes and the hidden balk
// joint read from its preset.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "McFixture.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using namespace mctest;
using Pars = std::vector<std::pair<int, double>>;

constexpr double kLength = 2.0, kWidth = 0.045;
// How far an 80° angled end's outer corner lies beyond its anchor.
const double kLean = kWidth / 2 * std::tan(10 * M_PI / 180);

std::unique_ptr<CFrameMcBase> Mc(int code, const Pars& values) {
  auto mc = CFrameMcBase::CreateByType(code);
  for (const auto& [i, v] : values) mc->par[i] = v;
  return mc;
}
std::unique_ptr<CFrameMcBase> Mc(McCode code, const Pars& values) { return Mc(int(code), values); }

// An angled end anchored `inside` from its end, square or leaning 10° across the width.
std::unique_ptr<CFrameMcBase> Angled(int code, double inside, double angle = 80) {
  return Mc(code, {{1, angle}, {2, 90}, {3, inside}});
}

struct McEndCuts : McFixture {
  std::unique_ptr<TestPlank> plank;
  void SetUp() override {
    McFixture::SetUp();
    plank = Plank(Part());
  }
  CFrameMcList& List() { return plank->GetMcList(); }
  CFrameMcBase* Add(std::unique_ptr<CFrameMcBase> mc) { return List().Add(std::move(mc), kMcStateNew); }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (std::size_t i = 0; i < List().Count(); ++i) codes.push_back(List().At(i).TypeCode());
    return codes;
  }
};

TEST_F(McEndCuts, ResolvingMovesTheEndToWhereItsCutsBegin) {
  const struct {
    const char* what;
    double inside;        // the cut's anchor inside the end
    double angle;
    double shortenedBy;
    std::vector<int> left;  // the codes left
  } cases[] = {
      {"a leaning cut 0.05 before the end", 0.05 + kLean, 80, 0.05, {201}},
      {"one 0.00005 before it changes nothing", 0.00005 + kLean, 80, 0, {201}},
      {"a square cut 0.05 before it: the end itself afterwards", 0.05, 90, 0.05, {}},
      {"a square cut at the end is the end itself", 0, 90, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plank = Plank(Part());
    CFrameMcBase* cut = Add(Angled(201, c.inside, c.angle));
    List().ResolveEndCuts(false);
    EXPECT_NEAR(plank->frame.L, kLength - c.shortenedBy, 1e-9);
    EXPECT_EQ(Codes(), c.left);
    if (!c.left.empty()) {
      EXPECT_NEAR(cut->par[3], c.inside - c.shortenedBy, 1e-9) << "the cut stays where it was";
    }
  }
}

TEST_F(McEndCuts, ResolvingTheBeginMovesEveryMachiningWithIt) {
  Add(Angled(101, 0.1 + kLean));
  CFrameMcBase* drill = Add(Drill(0.5));
  Add(Angled(101, 0, 90));  // square at the old begin: hidden by the first
  List().ResolveEndCuts(true);
  EXPECT_NEAR(plank->frame.L, kLength - 0.1, 1e-9);
  EXPECT_NEAR(drill->par[1], 0.4, 1e-9);
  EXPECT_EQ(Codes(), (std::vector<int>{101, 302}));
  EXPECT_NEAR(List().At(0).par[3], kLean, 1e-9);
}

TEST_F(McEndCuts, ACutLyingWhollyOutsideAnotherIsRemoved) {
  Add(Angled(201, 0.1));
  Add(Angled(201, 0.02));
  List().ResolveEndCuts(false);
  ASSERT_EQ(Codes(), (std::vector<int>{201}));
  EXPECT_NEAR(List().At(0).par[3], kLean, 1e-9);
  EXPECT_NEAR(plank->frame.L, kLength - 0.1 + kLean, 1e-9);
}

TEST_F(McEndCuts, ATenonReachingBeyondTheCutKeepsItsPlaceAMortiseGoes) {
  // Shoulder 0.2 inside the end, tip 0.15 beyond it: hidden by a cut 0.1 inside.
  for (const auto& [type, kept] : {std::pair{1, true}, {3, false}}) {
    SCOPED_TRACE(type);
    plank = Plank(Part());
    Add(Angled(201, 0.1));
    Add(Mc(McCode::TenonMortEnd, {{1, 90}, {2, 90}, {3, type == 1 ? 0.2 : 0.05}, {6, 3}, {7, type}, {9, 0.15}}));
    List().ResolveEndCuts(false);
    EXPECT_EQ(Codes(), kept ? (std::vector<int>{201, 212}) : (std::vector<int>{201}));
  }
}

// An old end joint holds the end while another cut's outline still reaches beyond
// its shoulder (its own outline does not count); a cut inside the shoulder moves
// the end and the joint goes.
TEST_F(McEndCuts, AnOldEndJointHoldsTheEndWhileACutReachesBeyondItsShoulder) {
  const struct {
    double inside;  // the angled end's outer corner inside the end
    double length;
    std::vector<int> left;
  } cases[] = {{0.05, kLength, {201, 210}}, {0.15, kLength - 0.15, {201}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inside);
    plank = Plank(Part());
    Add(Angled(201, c.inside + kLean));
    Add(Mc(McCode::AngledEndingTenonOldEnd, {{1, 0.1}, {8, 1}}));  // square at the end, its shoulder 0.1 inside
    List().ResolveEndCuts(false);
    EXPECT_NEAR(plank->frame.L, c.length, 1e-9);
    EXPECT_EQ(Codes(), c.left);
  }
}

TEST_F(McEndCuts, ANewCutTakesAwayTheEndFaceMachiningsItReachesBehind) {
  const CFramePlankBody body(plank.get());
  for (const auto& [deep, left] : {std::pair{0.05, std::vector<int>{302}}, {0.01, std::vector<int>{302, 302}}}) {
    SCOPED_TRACE(deep);
    plank = Plank(Part());
    auto onEnd = Drill(0.02, 0, 6);
    onEnd->par[4] = 0.02;
    Add(std::move(onEnd));
    Add(Drill(1.0));  // on a long side: never an end-face machining
    PlaneEq plane;
    body.frame.CrossPlaneAt(plane, kLength - deep);
    List().RemoveCutAwayEndMachinings(false, plane);
    EXPECT_EQ(Codes(), left);
    if (left.size() == 1) {
      EXPECT_EQ(List().At(0).par[5], 2);
    }
  }
}

// A new cut at a plane hides the old cuts of its end lying wholly beyond it; a
// cut crossing it or short of it stays, and so does one beyond the limit.
TEST_F(McEndCuts, ANewCutHidesTheOldCutsWhollyBeyondIt) {
  const struct {
    const char* what;
    bool begin;
    double inside;  // the old cut's anchor inside its end
    double angle;
    double limit;  // the limit 0 ... inside the end; none at 0
    bool removed;
  } cases[] = {
      {"square, beyond, at the end", false, 0.05, 90, 0, true},
      {"square, beyond, at the begin", true, 0.05, 90, 0, true},
      {"square, short of it", false, 0.15, 90, 0, false},
      {"square, short of it, at the begin", true, 0.15, 90, 0, false},
      {"leaning across it", false, 0.1, 80, 0, false},
      {"leaning across it, at the begin", true, 0.1, 80, 0, false},
      {"leaning, its inner corner on it", false, 0.1 - kLean, 80, 0, true},
      {"square, 5e-5 short of it still counts", false, 0.10005, 90, 0, true},
      {"square, 2e-4 short of it stays", false, 0.1002, 90, 0, false},
      {"between the plane and the limit", false, 0.05, 90, 0.03, true},
      {"beyond the limit", false, 0.01, 90, 0.03, false},
      {"leaning across the limit", true, 0.03, 80, 0.03, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plank = Plank(Part());
    Add(Drill(1.0));
    Add(Angled(c.begin ? 101 : 201, c.inside, c.angle));
    Add(Angled(c.begin ? 201 : 101, 0.05, 90));  // the other end's: never touched
    const CFramePlankBody body(plank.get());
    // Across the plank 0.1 inside the end; its normal along the plank, out of the
    // end only at the end: which way it points does not matter.
    PlaneEq plane, limit;
    body.frame.CrossPlaneAt(plane, c.begin ? 0.1 : kLength - 0.1);
    body.frame.CrossPlaneAt(limit, c.begin ? c.limit : kLength - c.limit);
    const int removed = List().RemoveHiddenEndCuts(body, c.begin, plane, c.limit > 0 ? &limit : nullptr);
    EXPECT_EQ(removed, c.removed ? 1 : 0);
    const int code = c.begin ? 101 : 201, other = c.begin ? 201 : 101;
    EXPECT_EQ(Codes(), c.removed ? (std::vector<int>{302, other}) : (std::vector<int>{302, code, other}));
  }
  // A plane along the plank hides nothing.
  plank = Plank(Part());
  Add(Angled(201, 0.05, 90));
  const CFramePlankBody body(plank.get());
  const PlaneEq along{0, 1, 0, 0};
  EXPECT_EQ(List().RemoveHiddenEndCuts(body, false, along), 0);
  EXPECT_EQ(Codes(), (std::vector<int>{201}));
}

TEST_F(McEndCuts, DepthsAtTheEndSectionAndAnEndsReach) {
  const CFramePlankBody body(plank.get());
  double begin[kMcEndDepthPoints], end[kMcEndDepthPoints];
  CFrameMcEndProfile profile;
  profile.points.push_back({0.01, 0.05});
  List().GetEndCutDepths(body, begin, end, &profile);
  for (int k = 0; k < kMcEndDepthPoints; ++k) EXPECT_EQ(begin[k] + end[k], 0) << k;
  EXPECT_EQ(profile.beginClearance, 2e10);

  Add(Angled(201, 0.1, 90));
  List().GetEndCutDepths(body, begin, end, &profile);
  for (int k = 0; k < kMcEndDepthPoints; ++k) {
    EXPECT_NEAR(end[k], 0.1, 1e-9) << k;
    EXPECT_EQ(begin[k], 0) << k;
  }
  EXPECT_NEAR(profile.points[0].endDepth, 0.1, 1e-9);

  // The end's outline reaches as far as its outermost corner.
  PlaneEq along;
  body.frame.CrossPlaneAt(along, 0);
  EXPECT_NEAR(List().GetEndReach(false, along), kLength - 0.1, 1e-9);
  EXPECT_NEAR(List().GetEndReach(true, along), 0, 1e-9) << "the begin's own face";
  EXPECT_NEAR(List().MaxEndDistToPlane(false, along), kLength - 0.1, 1e-9);
  EXPECT_NEAR(List().MaxEndDistToPlane(true, along), 0, 1e-9);
}

TEST_F(McEndCuts, ATenonsClearanceIsHowFarItsTipStaysInsideTheEnd) {
  Add(Mc(McCode::TenonMortEnd,
         {{1, 90}, {2, 90}, {3, 0.2}, {4, 0}, {5, 0.02}, {6, 3}, {7, 1}, {9, 0.15}, {10, 0.02}, {11, 0.1}}));
  const CFramePlankBody body(plank.get());
  double begin[kMcEndDepthPoints], end[kMcEndDepthPoints];
  CFrameMcEndProfile profile;
  profile.tenonClearance = true;
  List().GetEndCutDepths(body, begin, end, &profile);
  EXPECT_NEAR(profile.endClearance, 0.05, 1e-9);
  EXPECT_EQ(profile.beginClearance, 2e10);
  EXPECT_NEAR(end[0], 0.2, 1e-9) << "measured at the shoulder";
}

TEST_F(McEndCuts, AVCutsDepthAndDerivedValues) {
  const CFramePlankBody body(plank.get());
  // Both planes square to the plank: the V is a square cut at its anchor.
  auto square = Mc(McCode::VCutBegin, {{1, 1}, {2, 0.1}, {4, 90}, {5, 90}, {6, 90}, {7, 90}});
  PlaneEq plane;
  ASSERT_EQ(square->GetEndCutPlane(body, plane, false), -2);
  EXPECT_NEAR(plane.SignedDistance(body.frame.S + body.frame.X * 0.1), 0, 1e-9);
  EXPECT_EQ(Mc(McCode::VCutBegin, {{1, 7}})->GetEndCutPlane(body, plane, false), 0) << "no side";

  auto v = Mc(McCode::VCutEnd, {{1, 2}, {2, 0.1}, {4, 60}, {5, 90}, {6, 120}, {7, 90}, {8, 5}});
  auto& vcut = static_cast<CFrameMcVCutEnd&>(*v);
  vcut.CalcDerived(body);
  EXPECT_NEAR(std::hypot(std::hypot(v->par[8], v->par[9]), v->par[10]), 1, 1e-9) << "a unit ridge direction";
  EXPECT_GE(v->par[10], -1e-12) << "not out of the anchor face";
  for (int i : {11, 12}) {
    EXPECT_GE(v->par[i], 0);
    EXPECT_LE(v->par[i], 180);
  }
  v->par[1] = 9;
  vcut.CalcDerived(body);
  for (int i = 8; i <= 12; ++i) EXPECT_EQ(v->par[i], 0) << i;
}

TEST_F(McEndCuts, AHiddenBalkJointReadsItsPreset) {
  Blocks().Load(true);
  const CFrameMcHiddenShoeEnding unknown(211, "no-such-preset", 0, 0);
  EXPECT_EQ(unknown.options, u"HBJ-90x270") << "the first preset";
  EXPECT_EQ(unknown.par[0], 211);
  EXPECT_EQ(unknown.par[1], 0.012);
  EXPECT_EQ(unknown.par[6], 0.19);
  EXPECT_EQ(unknown.par[10], 3);
  EXPECT_EQ(unknown.par[11], 1) << "side 0 read as 1";
  EXPECT_EQ(unknown.par[12], 0.06);

  const CFrameMcHiddenShoeEnding custom(111, "HBJ-115x360", 0.3, 2);
  EXPECT_EQ(custom.options, u"HBJ-115x360");
  EXPECT_EQ(custom.par[6], 0.3);
  EXPECT_NEAR(custom.par[2], 0.31, 1e-12) << "cutheight_customy1 with drilly1 = 0.3";
  EXPECT_EQ(custom.par[11], 2);

  // On its end face it reaches the groove depth in.
  const CFramePlankBody body(plank.get());
  PlaneEq plane;
  EXPECT_EQ(const_cast<CFrameMcHiddenShoeEnding&>(custom).GetEndDepthPlane(body, plane), -1);
  EXPECT_NEAR(plane.SignedDistance(body.frame.S + body.frame.X * 0.12), 0, 1e-9);
}

TEST_F(McEndCuts, ADrillCountAboveTheCapIsRefusedWithALogLine) {
  std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName))
      << "<sparvik><settings><balkhiddenjoints>"
         "<joint id=\"big\" cutwidth=\"0.01\" cutheight=\"0.2\" cutdepth=\"0.1\" grodepth=\"0.1\" growidth=\"0.01\" "
         "drilly1=\"0.1\" drilldist=\"0.05\" drillsize=\"0.01\" drillspace=\"0.05\" drillcount=\"100000000\"/>"
         "<joint id=\"cap\" cutwidth=\"0.01\" cutheight=\"0.2\" cutdepth=\"0.1\" grodepth=\"0.1\" growidth=\"0.01\" "
         "drilly1=\"0.1\" drilldist=\"0.05\" drillsize=\"0.01\" drillspace=\"0.05\" drillcount=\"100\"/>"
         "</balkhiddenjoints></settings></sparvik>";
  Blocks().Load(true);
  const CFrameMcHiddenShoeEnding big(111, "big", 0, 1);
  EXPECT_EQ(big.par[10], 0);
  EXPECT_NE(LogText().find("Hidden balk joint big: drill count 100000000 is above 100"), std::string::npos)
      << LogText();
  const CFrameMcHiddenShoeEnding cap(111, "cap", 0, 1);
  EXPECT_EQ(cap.par[10], 100);
  // A preset without a size it needs is the data file's error.
  EXPECT_THROW(CFrameMcHiddenShoeEnding(111, "cap", 0.2, 1), std::exception) << "no cutheight_customy1";
}

}  // namespace
