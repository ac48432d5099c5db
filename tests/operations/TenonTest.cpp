// Tenon joints on timber planks of the stand-in host: the tenon's geometry, the
// tenon and its mortises, housings and further partners, the operation pair and
// its re-application.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KlHost/AcadException.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/McList.hpp"
#include "Operations/JointAdjust.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "Operations/Tenons.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The plane through x = at with its normal along +x turned by the angle about z.
PlaneEq CrossPlane(double at, double degrees = 0) {
  // The angle comes in degrees and is turned to radians here, because std::cos and std::sin take
  // radians.
  const double r = degrees * kPi / 180;
  // The last term makes the equation zero at (at, 0, 0) whatever the angle: cos·at + d = 0. So
  // CrossPlane(0.8) is {1, 0, 0, -0.8}, and CrossPlane(0.9, 10) has d of about -0.886 but still
  // crosses the x axis at 0.9.
  return {std::cos(r), std::sin(r), 0, -at * std::cos(r)};
}

// Only the plank is filled in. The rest keeps its defaults; the face, for one, is written into the
// partner by the geometry setup, as the mitre test checks.
CFrameJointPartner Partner(IFramePlankHandler* plank) {
  CFrameJointPartner partner;
  partner.plank = plank;
  return partner;
}

// Builds one place of a candidate map by hand, spanning start to end along x with a single contact
// plank. The two planes face away from each other, each zero at its own x: for 1.0 to 1.02 they
// are {-1, 0, 0, 1} and {1, 0, 0, -1.02}.
CFrameCandidate Candidate(double start, double end, IFramePlankHandler* plank) {
  CFrameCandidate c;
  c.plane1 = {-1, 0, 0, start};
  c.start = start;
  c.plane2 = {1, 0, 0, -end};
  c.end = end;
  c.contacts.resize(1);
  c.contacts[0].plank = plank;
  return c;
}

// Shared base of the tests. The executors and the op appliers are global state, so SetUp installs
// what a tenon needs and TearDown clears it again; otherwise an executor replaced by one test
// would still act in the next.
struct Tenons : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
    InstallTenonApplier();
    // The adjust run's joint step, as far as these tests need it: the first place
    // in the map, at the end the re-application names, its operators the partners.
    JoinExecutors().adjustTargetToCandidates = [](CFrameCandidateMap& map, const CFramePlankBody& target, UInt32,
                                                  CFrameAdjustSettings& s, CFramePlankList&) {
      // With no place found no joint is run. The tests that move the beam away count on this: the
      // re-application then answers kOpRemoveAndUndo.
      if (map.Empty()) return;
      const auto it = map.Entries().cbegin();
      // Outside a re-application reapply is null and the joint goes to the plank's end.
      const bool atBegin = s.reapply != nullptr && s.reapply->atBegin;
      CFrameJointPartners partners;
      for (const CFrameCandidateContact& c : it->second.contacts) partners.push_back(Partner(c.plank));
      // The shoulder plane is the face of the place nearest the plank. A plank leaves its begin
      // towards greater distances, so there it is the far plane of the place, plane2; at the end
      // it is plane1, the first one met.
      RunTenonJointEnd(target, atBegin, s, atBegin ? it->second.plane2 : it->second.plane1, partners, &map, it);
    };
    // Created after the appliers are installed and dropped before they are cleared, so the
    // environment does not live without them.
    env = std::make_unique<CFrameOpEnv>();
  }
  void TearDown() override {
    env.reset();
    JoinExecutors() = CFrameJoinExecutors{};
    ResetOpAppliers();
    TimberFixture::TearDown();
  }
  // Places a new plank with z as its up direction. Width then lies level across the axis and
  // height along z. The begin-end line runs along the bottom centre, so the joist below fills y
  // from -0.05 to 0.05 and z from 0 to 0.1.
  IFramePlankHandler& Plank(FrameVec begin, FrameVec end, double width, double height) {
    CFramePlankHandlerPlank& p = Timber(GetPlankX(Place(), true));
    p.SetBegEnd(begin, end, {0, 0, 1}, false);
    p.SetWidth(width);
    p.SetHeight(height);
    return p;
  }
  // A 0.1 × 0.1 joist along x from 0 to 1.
  IFramePlankHandler& Joist() { return Plank({0, 0, 0}, {1, 0, 0}, 0.1, 0.1); }
  // A beam along y whose side face (side 4) lies at x = at, `width` thick, 0.2 high.
  IFramePlankHandler& Beam(double at = 1, double width = 0.1) {
    // The axis lies half a width behind the face: Beam() puts it at x = 1.05 and fills 1 to 1.1,
    // Beam(1, 0.02) puts it at 1.01 and fills 1 to 1.02.
    return Plank({at + width / 2, -1, 0}, {at + width / 2, 1, 0}, width, 0.2);
  }
  // Collects the machinings of one code in list order. The pointers are borrowed from the plank's
  // list, so they have to be collected again after a joint is made, re-applied or undone.
  static std::vector<CFrameMcBase*> Mcs(IFramePlankHandler& plank, McCode code) {
    std::vector<CFrameMcBase*> out;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).Is(code)) out.push_back(&list.At(i));
    return out;
  }
  // The tenon joint at the joist's end into the partners, the joint plane at x = at.
  bool Run(IFramePlankHandler& joist, std::vector<IFramePlankHandler*> partners, PlaneEq plane = CrossPlane(1)) {
    CFrameJointPartners list;
    for (IFramePlankHandler* p : partners) list.push_back(Partner(p));
    const CFramePlankBody body(&joist);
    // The empty map with its end iterator tells the joint that no further places follow, so only
    // the partners handed in can be mortised. Planks left on the same spot by an earlier pass of a
    // loop therefore do not matter.
    CFrameCandidateMap none;
    return RunTenonJointEnd(body, false, settings, plane, list, &none, none.Entries().cend());
  }
  // A tenon 0.05 long, with operations.
  void Tenon(Int32 type = kJointMortise) {
    // Sets just these four fields and resets nothing. Tests that run several cases assign fresh
    // settings first and call this afterwards.
    settings.joint.type = type;
    settings.joint.len = 0.05;
    settings.joint.makeOps = 1;
    settings.joint.autoupdate = 1;
  }

  std::unique_ptr<CFrameOpEnv> env;
  // Carries the joint parameters in and the run's results out: adjustments, mortises and chosenEnd
  // are read back from it. The counters add up over calls, so a loop that checks them needs fresh
  // settings on each pass.
  CFrameAdjustSettings settings{false};
};

// --- geometry ------------------------------------------------------------------------------

TEST_F(Tenons, TheGeometryStandsOnTheAnchorSideWithBordersAndFills) {
  IFramePlankHandler& joist = Joist();
  const CFramePlankBody body(&joist);
  CFrameJointPartners none;
  CFrameTenonGeometry g;
  // A side border is taken off both sides: 0.1 - 2 · 0.01 = 0.08 wide. No top or bottom border is
  // set, so the tenon keeps the full 0.1 of height and counts as filling it.
  settings.joint.borderside = 0.01;
  ASSERT_TRUE(SetupTenonGeometry(g, body, false, settings, CrossPlane(1), none));
  EXPECT_EQ(g.anchorSide, 3) << "anchor 0 acts as the bottom";
  EXPECT_NEAR((g.ref - FrameVec{1, 0, 0}).Length(), 0, 1e-9) << "on the bottom centre line";
  EXPECT_NEAR(g.width, 0.08, 1e-9);
  EXPECT_NEAR(g.height, 0.1, 1e-9);
  EXPECT_FALSE(g.fillsWidth);
  EXPECT_TRUE(g.fillsHeight);
  EXPECT_NEAR(g.heightAxis.z, 1, 1e-9);
  EXPECT_NEAR(g.shoulder.a, 1, 1e-9) << "out of the end";

  // An explicit width takes the place of the one worked out from the side border, which is still
  // 0.01 here. At 0.12 it exceeds the joist's 0.1, hence fillsWidth.
  settings.joint.tenonusewidth = 1;
  settings.joint.bottomwidth = 0.12;
  settings.joint.housing = 0.01;
  // The bottom border raises the reference point to z = 0.02 and leaves 0.1 - 0.02 = 0.08 of
  // height.
  settings.joint.borderbot = 0.02;
  ASSERT_TRUE(SetupTenonGeometry(g, body, false, settings, CrossPlane(1), none));
  EXPECT_NEAR(g.width, 0.12, 1e-9);
  EXPECT_TRUE(g.fillsWidth);
  EXPECT_FALSE(g.fillsHeight) << "raised by the bottom border";
  EXPECT_NEAR(g.height, 0.08, 1e-9);
  EXPECT_NEAR(g.ref.x, 1.01, 1e-9) << "the shoulder lies out by the housing";
  EXPECT_NEAR(g.ref.z, 0.02, 1e-9);

  // The settings of the last step stay in force. Anchored at the top, the same 0.02 border is
  // measured downwards, 0.1 - 0.02 = 0.08, and at the begin the 0.01 housing moves the shoulder to
  // x = -0.01.
  settings.joint.tenonanchor = 1;
  // The plane passed in faces +x, yet the shoulder is expected to face -x: the setup turns the
  // normal out of whichever end is being joined.
  ASSERT_TRUE(SetupTenonGeometry(g, body, true, settings, CrossPlane(0), none));
  EXPECT_EQ(g.anchorSide, 1);
  EXPECT_NEAR(g.ref.z, 0.08, 1e-9) << "from the top, down by the border";
  EXPECT_NEAR(g.shoulder.a, -1, 1e-9) << "out of the begin";
  EXPECT_NEAR(g.ref.x, -0.01, 1e-9);

  // This plane's normal is y, so it runs parallel to the joist's axis and meets it in no single
  // point. The setup reports that by returning false.
  EXPECT_FALSE(SetupTenonGeometry(g, body, false, settings, PlaneEq{0, 1, 0, 0}, none)) << "along the axis";
}

TEST_F(Tenons, AMitredJointStandsOnTheMitrePlane) {
  IFramePlankHandler& joist = Joist();
  // The rafter starts at the joist's end and climbs at about 63.4° to x, so the mitre normal has
  // to stand at about 31.7°, equally far from both directions.
  IFramePlankHandler& rafter = Plank({1, 0, 0}, {1.5, 1, 0}, 0.1, 0.1);
  const CFramePlankBody body(&joist);
  CFrameJointPartners partners{Partner(&rafter)};
  CFrameTenonGeometry g;
  settings.joint.joinends = 2;
  // The plane given is square to the joist, but with joinends at 2 the shoulder comes from the two
  // directions instead. The partner list is changed too: its face is filled in by this call.
  ASSERT_TRUE(SetupTenonGeometry(g, body, false, settings, CrossPlane(1), partners));
  const FrameVec n = g.shoulder.Normal();
  const FrameVec along = CFramePlankBody(&rafter).frame.X;
  EXPECT_NEAR(n.Dot(FrameVec{1, 0, 0}), n.Dot(along), 1e-6) << "halving the angle between the two";
  EXPECT_GT(n.x, 0) << "out of the end";
  EXPECT_EQ(partners[0].face, 5) << "the rafter's begin meets the joist";
}

TEST_F(Tenons, ThePlainEndCutCountsAndLeavesAnUncutTarget) {
  IFramePlankHandler& joist = Joist();
  CFrameJointPartners none;
  settings.joint.dontcuttarget = 1;
  // A refused cut returns false, so a caller can tell that the plank was left as it was.
  EXPECT_FALSE(CutTenonPlankEnd(settings, none, joist, false, 0, CrossPlane(0.8), 0, 0));
  EXPECT_NEAR(joist.GetLength(), 1, 1e-9);
  settings.joint.dontcuttarget = 0;
  EXPECT_TRUE(CutTenonPlankEnd(settings, none, joist, false, 0, CrossPlane(0.8), 0, 0));
  EXPECT_NEAR(joist.GetLength(), 0.8, 1e-6);
  // Two calls were made and one cut happened: the refused one must not be counted.
  EXPECT_EQ(settings.adjustments, 1);
}

TEST_F(Tenons, OnlyAPlainTenonsTipFollowsTheEndFace) {
  IFramePlankHandler& joist = Joist();
  const CFramePlankBody body(&joist);
  CFrameJointPartners none;
  CFrameTenonGeometry g;
  Tenon(kJointDovetail);
  ASSERT_TRUE(SetupTenonGeometry(g, body, false, settings, CrossPlane(0.9, 10), none));
  // Deliberately unlike the geometry's plane in both place and angle, so that a plane left
  // untouched can be told from one recomputed.
  PlaneEq plane = CrossPlane(0.5, 20);
  TenonTipEndPlane(g, body, false, settings, plane);
  EXPECT_DOUBLE_EQ(plane.a, CrossPlane(0.5, 20).a);
  EXPECT_DOUBLE_EQ(plane.d, CrossPlane(0.5, 20).d) << "a dovetail's tip plane is left";

  // Only the type changes. The geometry set up for the dovetail is used again, its shoulder still
  // at 0.9 and turned by 10°.
  settings.joint.type = kJointMortise;
  TenonTipEndPlane(g, body, false, settings, plane);
  EXPECT_NEAR(plane.a, 1, 1e-9) << "the plank's own end face";
  // The shoulder reaches 0.9 + 0.05·tan 10° at the far edge, the tip 0.05 beyond its points.
  const double tip = -plane.d;
  // With the normal at +x, -d is the x of the plane. The far edge of the shoulder is at about
  // 0.9088, and the tenon's 0.05 brings the tip to roughly 0.96, between the two bounds.
  EXPECT_GT(tip, 0.9 + 0.05 * std::tan(10 * kPi / 180));
  EXPECT_LT(tip, 1.0);
}

TEST_F(Tenons, EndPlaneAnglesAreMirroredAtTheEnd) {
  const CFramePlankBody body(&Joist());
  double a1 = 0, a2 = 0;
  // A normal along the axis gives 90° for both angles, and 180° - 90° is 90° again, so the square
  // case cannot show the mirroring. The turned normal below is what tells the two ends apart.
  ASSERT_TRUE(EndPlaneAnglesForEnd(body.frame, {1, 0, 0}, a1, a2, true));
  EXPECT_NEAR(a1, kPi / 2, 1e-9);
  EXPECT_NEAR(a2, kPi / 2, 1e-9);
  const FrameVec turned{std::cos(0.2), std::sin(0.2), 0};
  double b1 = 0, b2 = 0, e1 = 0, e2 = 0;
  ASSERT_TRUE(EndPlaneAnglesForEnd(body.frame, turned, b1, b2, true));
  ASSERT_TRUE(EndPlaneAnglesForEnd(body.frame, turned, e1, e2, false));
  // With the last argument false each angle comes back as its supplement, so the two results for
  // one normal add up to 180°.
  EXPECT_NEAR(e1, kPi - b1, 1e-12);
  EXPECT_NEAR(e2, kPi - b2, 1e-12);
}

// --- the tenon and its mortise --------------------------------------------------------------

TEST_F(Tenons, AFullSquareTenonOnlyCutsTheEndOneOffSquareIsMachined) {
  // Without borders the tenon has the joist's whole section. Cut square, it is nothing but a
  // longer plank, so no tenon machining is needed; at 2° the shoulder and the tip are no longer
  // parallel faces of one straight cut.
  for (double degrees : {0.0, 2.0}) {
    SCOPED_TRACE(degrees);
    IFramePlankHandler& joist = Joist();
    IFramePlankHandler& beam = Beam();
    // Fresh settings for each pass, before Tenon() fills them, so that neither parameters nor
    // counters of the last case carry over.
    settings = CFrameAdjustSettings(false);
    Tenon();
    ASSERT_TRUE(Run(joist, {&beam}, CrossPlane(1, degrees)));
    EXPECT_EQ(Mcs(joist, McCode::TenonMortEnd).size(), degrees == 0 ? 0u : 1u);
    if (degrees == 0) {
      EXPECT_NEAR(joist.GetLength(), 1.05, 1e-6) << "cut at the tenon's tip";
      EXPECT_EQ(Mcs(beam, McCode::TenonSide).size(), 1u);
    }
  }
}

// Shows which sizes take a gap. The mortise is the tenon plus its gaps, while the tenon in the
// joist keeps its bare sizes of 0.05, 0.04 and 0.06.
TEST_F(Tenons, MortiseDepthsAndSizes) {
  struct Case {
    Int32 type;
    double housing;
    double depth;  // par3 of the 400
  } cases[] = {{kJointMortise, 0, 0.053}, {kJointMortise, 0.01, 0.053}, {kJointBalkWedge, 0, 0.053}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + int(c.housing * 1000));
    IFramePlankHandler& joist = Joist();
    IFramePlankHandler& beam = Beam();
    settings = CFrameAdjustSettings(false);
    Tenon(c.type);
    settings.joint.endgap = 0.003;
    settings.joint.housing = c.housing;
    settings.joint.tenonusewidth = 1;
    settings.joint.bottomwidth = 0.04;
    settings.joint.borderbot = settings.joint.bordertop = 0.02;
    settings.joint.sidegap = 0.001;
    settings.joint.topgap = 0.002;
    ASSERT_TRUE(Run(joist, {&beam}));
    const std::vector<CFrameMcBase*> side = Mcs(beam, McCode::TenonSide);
    ASSERT_EQ(side.size(), 1u);
    const CFrameMcBase& m = *side[0];
    // The depth is the tenon's 0.05 plus the end gap of 0.003. The housing is not part of it but
    // stands in par[7], so the depth is the same with and without one.
    EXPECT_NEAR(m.par[3], c.depth, 1e-9);
    // The side gap counts on both sides: 0.04 + 2 · 0.001.
    EXPECT_NEAR(m.par[4], 0.042, 1e-9);
    // The two borders leave 0.1 - 0.02 - 0.02 = 0.06 of height; the top gap is added once.
    EXPECT_NEAR(m.par[5], 0.06 + 0.002, 1e-9);
    EXPECT_NEAR(m.par[7], c.housing, 1e-9);
    EXPECT_EQ(m.par[9], 4) << "the beam's side facing the joist";
    // A balk wedge is entered in the beam with the code of 1, not with its own type.
    EXPECT_EQ(m.par[10], c.type == kJointBalkWedge ? 1 : c.type);
    EXPECT_NEAR(m.par[2], 0.02, 1e-9) << "up by the bottom border";
    EXPECT_EQ(settings.mortises, 1);
    if (c.type == kJointMortise) {
      const std::vector<CFrameMcBase*> tenon = Mcs(joist, McCode::TenonMortEnd);
      ASSERT_EQ(tenon.size(), 1u);
      EXPECT_NEAR(tenon[0]->par[9], 0.05, 1e-9);
      EXPECT_NEAR(tenon[0]->par[10], 0.04, 1e-9);
      EXPECT_NEAR(tenon[0]->par[11], 0.06, 1e-9);
      EXPECT_EQ(tenon[0]->par[7], 1);
      EXPECT_NEAR(joist.GetLength(), 1 + 0.05 + c.housing, 1e-6) << "the plank reaches the tenon's tip";
    }
  }
}

// An old end cut beyond the shoulder would cut into the tenon: it goes; one that
// crosses the shoulder, and the begin's, stay.
TEST_F(Tenons, OldEndCutsBeyondTheShoulderGo) {
  // The joist is 0.2 longer than the joint plane, which leaves room for old cuts between the
  // shoulder at x = 1 and the old end at 1.2.
  IFramePlankHandler& joist = Plank({0, 0, 0}, {1.2, 0, 0}, 0.1, 0.1);
  IFramePlankHandler& beam = Beam();
  const auto angled = [&](int code, double inside, double angle) {
    auto mc = CFrameMcBase::CreateByType(code);
    mc->par[1] = angle;
    mc->par[2] = 90;
    // Measured from the end inwards: 0.17 on the 1.2 long joist puts the cut at x = 1.03.
    mc->par[3] = inside;
    joist.GetMcList().Add(std::move(mc), kMcStateNew);
  };
  angled(201, 0.17, 89.5);  // across the tenon, 0.03 beyond the shoulder
  // On the axis this cut is exactly at x = 1.2 - 0.2 = 1, but at 45° it runs to both sides of the
  // shoulder over the joist's width, so it still shapes wood that remains.
  angled(201, 0.2, 45);     // across the shoulder
  angled(101, 0.1, 90);
  Tenon();
  // A tenon narrower than the joist has to be machined; a full one would only shorten or lengthen
  // the plank and leave no TenonMortEnd to find.
  settings.joint.tenonusewidth = 1;
  settings.joint.bottomwidth = 0.04;
  ASSERT_TRUE(Run(joist, {&beam}));
  std::vector<double> angles;
  for (const CFrameMcBase* mc : Mcs(joist, McCode::AngledEndingEnd)) angles.push_back(mc->par[1]);
  // The angle serves as the mark of each old cut. Both 89.5 and 45 are exact as doubles, so
  // counting by equality is sound here.
  EXPECT_EQ(std::count(angles.begin(), angles.end(), 89.5), 0);
  EXPECT_EQ(std::count(angles.begin(), angles.end(), 45), 1);
  EXPECT_EQ(Mcs(joist, McCode::AngledEndingBegin).size(), 1u);
  EXPECT_EQ(Mcs(joist, McCode::TenonMortEnd).size(), 1u);
}

TEST_F(Tenons, ADovetailIntoAPartnersEndMakesAnEndMortise) {
  IFramePlankHandler& joist = Joist();
  // The next plank continues the joist's line, so the joist meets its end grain and not a side.
  // The mortise is then an end machining of the partner instead of a TenonSide.
  IFramePlankHandler& next = Plank({1, 0, 0}, {2, 0, 0}, 0.1, 0.1);
  Tenon(kJointDovetail);
  // The parameter is in radians while the machining's par[13] is in degrees, so the 15 must come
  // back after a conversion.
  settings.joint.angle = 15 * kPi / 180;
  settings.joint.tenonusewidth = 1;
  settings.joint.bottomwidth = 0.04;
  ASSERT_TRUE(Run(joist, {&next}));
  const std::vector<CFrameMcBase*> tenon = Mcs(joist, McCode::TenonMortEnd);
  ASSERT_EQ(tenon.size(), 1u);
  EXPECT_EQ(tenon[0]->par[7], 2);
  EXPECT_NEAR(tenon[0]->par[13], 15, 1e-9);
  const std::vector<CFrameMcBase*> mortise = Mcs(next, McCode::TenonMortBegin);
  ASSERT_EQ(mortise.size(), 1u) << "at the partner's begin";
  // In an end mortise par[7] is two above the tenon's code: 4 against 2 for the dovetail here, 3
  // for the plain mortise in the next test.
  EXPECT_EQ(mortise[0]->par[7], 4);
  EXPECT_NEAR(mortise[0]->par[9], 0.05, 1e-9);
  // par[15] holds the id of the operation that made the machining, so zero would mean that it
  // belongs to none.
  EXPECT_NE(mortise[0]->par[15], 0);
}

TEST_F(Tenons, AnEndMortiseUnderAHousingIsMeasuredFromItsBottom) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& next = Plank({1, 0, 0}, {2, 0, 0}, 0.1, 0.1);
  Tenon();
  settings.joint.borderside = 0.02;
  settings.joint.endgap = 0.003;
  settings.joint.housing = 0.01;
  ASSERT_TRUE(Run(joist, {&next}));
  const std::vector<CFrameMcBase*> mortise = Mcs(next, McCode::TenonMortBegin);
  ASSERT_EQ(mortise.size(), 1u);
  // The full depth from the partner's end is 0.05 + 0.003 + 0.01 = 0.063. The housing already
  // removes the first 0.01 and is kept separately, which leaves 0.053 for the mortise.
  EXPECT_NEAR(mortise[0]->par[9], 0.053, 1e-9) << "0.063 given, less the housing";
  EXPECT_NEAR(mortise[0]->GetHousing(), 0.01, 1e-12);
  EXPECT_EQ(mortise[0]->par[7], 3);
}

TEST_F(Tenons, AnEndMortiseFillingThePartnersEndDropsItsOldCutsBeyondTheJoint) {
  // The partner begins where the joist ends (x = 1); an old begin cut lies 0.05 out
  // beyond that end. A joist of the partner's section fills its end: the cut beyond
  // goes even when the tenon is too short for a mortise (which would otherwise cut
  // the partner's end anew). One of half the width leaves it.
  for (const double width : {0.1, 0.05}) {
    SCOPED_TRACE(width);
    IFramePlankHandler& joist = Plank({0, 0, 0}, {1, 0, 0}, width, 0.1);
    IFramePlankHandler& next = Plank({1, 0, 0}, {2, 0, 0}, 0.1, 0.1);
    auto mc = CFrameMcBase::CreateByType(McCode::AngledEndingBegin);
    mc->par[1] = 90;
    mc->par[2] = 90;
    // Negative means outside the plank: the partner begins at x = 1, so this cut lies at x = 0.95.
    mc->par[3] = -0.05;
    next.GetMcList().Add(std::move(mc), kMcStateNew);
    Tenon();
    settings.joint.len = 0.0005;
    settings.joint.tenonusewidth = 1;
    settings.joint.bottomwidth = 0.02;
    // The result is left unasserted, since what matters here is only what becomes of the partner's
    // old cut.
    Run(joist, {&next});
    // No mortise may appear at either width. This shows that the old cut is dropped for the filled
    // section alone and not as a side effect of a new mortise.
    EXPECT_EQ(Mcs(next, McCode::TenonMortBegin).size(), 0u);
    EXPECT_EQ(Mcs(next, McCode::AngledEndingBegin).size(), width == 0.1 ? 0u : 1u);
  }
}

// The sizes that both presets share. They differ in id and cutwidth, and the cutwidth is how the
// test sees which of them was chosen.
#define SP_SHOE_SIZES                                                                         \
  "grodepth=\"0.1\" growidth=\"0.01\" drilly1=\"0.1\" drilldist=\"0.05\" drillsize=\"0.01\" " \
  "drillspace=\"0.05\" drillcount=\"2\""
TEST_F(Tenons, AHiddenShoeReadsItsIdWithinTheStoredBytes) {
  LoadBlocks(
      "<sparvik><settings><balkhiddenjoints>"
      "<joint id=\"HS-90x170\" cutwidth=\"0.01\" cutheight=\"0.17\" cutdepth=\"0.1\" " SP_SHOE_SIZES
      "/>"
      "<joint id=\"xxxxxxxxxxxxxxxxxxxxxxx\" cutwidth=\"0.02\" cutheight=\"0.17\" cutdepth=\"0.1\" " SP_SHOE_SIZES
      "/>"
      "</balkhiddenjoints></settings></sparvik>");
  // Runs 0.02 past the joint plane, so that cutting it back to 1 can be seen. A hidden shoe has no
  // wooden tenon that would add to the length.
  IFramePlankHandler& joist = Plank({0, 0, 0}, {1.02, 0, 0}, 0.1, 0.1);
  IFramePlankHandler& beam = Beam();
  Tenon(kJointHiddenShoe);
  std::memset(settings.joint.shoeid, 'x', sizeof settings.joint.shoeid);  // 24 bytes, no terminator
  ASSERT_TRUE(Run(joist, {&beam}));
  const std::vector<CFrameMcBase*> shoe = Mcs(joist, McCode::HiddenShoeEnd);
  ASSERT_EQ(shoe.size(), 1u);
  EXPECT_NEAR(shoe[0]->par[1], 0.02, 1e-12) << "the preset of the first 23 characters";
  EXPECT_NEAR(joist.GetLength(), 1, 1e-6) << "cut at the joint plane";
  EXPECT_TRUE(Mcs(beam, McCode::TenonSide).empty());
  // The partner is counted although no mortise is cut into it; it still gets its half of the
  // operation pair.
  EXPECT_EQ(settings.mortises, 1);
  EXPECT_EQ(beam.GetOps().Count(), 1u) << "the pair without a mortise";
}

// A hidden shoe whose preset the data file does not size fails the joint with a
// message naming the preset, before anything of the joint is made: the plank keeps
// its length and its old joint, neither plank gets an operation.
TEST_F(Tenons, AHiddenShoeTheDataFileDoesNotSizeFailsNamingThePresetWithNothingMade) {
  LoadBlocks(
      "<sparvik><settings><balkhiddenjoints>"
      "<joint id=\"HS-45x95\" cutwidth=\"0.01\"/>"
      "</balkhiddenjoints></settings></sparvik>");
  IFramePlankHandler& joist = Plank({0, 0, 0}, {1.02, 0, 0}, 0.1, 0.1);
  IFramePlankHandler& beam = Beam();
  // Code 212 is the TenonMortEnd looked for below. A joint that went ahead would clear the old one
  // from this end, so finding it still there shows that the failure came first.
  joist.GetMcList().Add(CFrameMcBase::CreateByType(212), kMcStateNew);  // an old joint at the end
  Tenon(kJointHiddenShoe);
  std::strcpy(settings.joint.shoeid, "HS-45x95");
  // The exception is caught by hand because its text is checked. If nothing is thrown the message
  // stays empty and both searches fail.
  std::string message;
  try {
    Run(joist, {&beam});
  } catch (const kl::CAcadException& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("\"HS-45x95\""), std::string::npos) << message;
  EXPECT_NE(message.find("cutheight"), std::string::npos) << "the size missing: " << message;
  EXPECT_NEAR(joist.GetLength(), 1.02, 1e-9);
  EXPECT_EQ(Mcs(joist, McCode::TenonMortEnd).size(), 1u);
  EXPECT_TRUE(Mcs(joist, McCode::HiddenShoeEnd).empty());
  EXPECT_EQ(joist.GetOps().Count() + beam.GetOps().Count(), 0u);
  // The counter has to stay untouched as well, or the run would report a cut that never took
  // place.
  EXPECT_EQ(settings.adjustments, 0);
}

// The second tenon is a step of its own length. At 0.05 it would end level with the first and add
// nothing, so only the pass with 0.02 yields two machinings.
TEST_F(Tenons, ADoubleTenonAsLongAsTheFirstMakesNoSecond) {
  for (double doublelen : {0.05, 0.02}) {
    SCOPED_TRACE(doublelen);
    IFramePlankHandler& joist = Joist();
    IFramePlankHandler& beam = Beam();
    settings = CFrameAdjustSettings(false);
    Tenon();
    settings.joint.borderside = 0.02;
    settings.joint.doubletenon = 1;
    settings.joint.doublelen = doublelen;
    settings.joint.doubleleft = settings.joint.doubleright = 0.01;
    ASSERT_TRUE(Run(joist, {&beam}));
    const std::vector<CFrameMcBase*> tenons = Mcs(joist, McCode::TenonMortEnd);
    ASSERT_EQ(tenons.size(), doublelen == 0.05 ? 1u : 2u);
    if (tenons.size() == 2) {
      EXPECT_NEAR(tenons[1]->par[9], 0.02, 1e-9);
      // The side borders leave the first tenon 0.1 - 2 · 0.02 = 0.06 wide; 0.01 off at the left
      // and at the right makes the second 0.04.
      EXPECT_NEAR(tenons[1]->par[10], 0.04, 1e-9);
    }
  }
}

TEST_F(Tenons, DontCutTargetKeepsThePlankAndUndoingTheJointDoesNotShortenIt) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  Tenon();
  settings.joint.borderside = 0.02;
  // Only the joist is spared. The beam is mortised as usual and the operation pair is recorded, so
  // there is still something to undo.
  settings.joint.dontcuttarget = 1;
  ASSERT_TRUE(Run(joist, {&beam}));
  EXPECT_NEAR(joist.GetLength(), 1, 1e-9);
  EXPECT_TRUE(Mcs(joist, McCode::TenonMortEnd).empty());
  EXPECT_EQ(settings.adjustments, 0);
  EXPECT_EQ(Mcs(beam, McCode::TenonSide).size(), 1u);

  // The plank never grew: undoing the joint leaves its length alone.
  ASSERT_EQ(joist.GetOps().Count(), 1u);
  // Undoing normally takes the tenon's 0.05 off again. Done blindly here it would leave 0.95, so
  // the operation must know that the plank was not lengthened.
  joist.GetOps().RemoveOp(0, kOpRmCounterparts | kOpRmUndo);
  EXPECT_NEAR(joist.GetLength(), 1, 1e-9) << "undoing a joint that left the plank uncut does not shorten it";
  EXPECT_TRUE(Mcs(beam, McCode::TenonSide).empty());
}

TEST_F(Tenons, APartnerFurtherAlongGetsOnlyWhatTheTenonReaches) {
  IFramePlankHandler& joist = Joist();
  // The board fills x from 1 to 1.02 and the beam begins right behind it, so a tenon of 0.05
  // passes through the board and goes 0.03 into the beam.
  IFramePlankHandler& board = Beam(1, 0.02);
  IFramePlankHandler& beam = Beam(1.02);
  Tenon();
  settings.joint.borderside = 0.02;
  settings.joint.endgap = 0.003;
  CFrameCandidateMap map;
  bool made = false;
  // The key pairs the direction with the distance along it, which keeps the board's place before
  // the beam's. The returned reference is used again after the second place is added, so adding
  // must not move existing entries.
  CFrameCandidate& first = map.FindOrAdd({{1, 0, 0, 0}, 1.0}, made);
  first = Candidate(1.0, 1.02, &board);
  CFrameCandidate& second = map.FindOrAdd({{1, 0, 0, 0}, 1.02}, made);
  second = Candidate(1.02, 1.12, &beam);
  // Only the board is named as a partner. The beam has to be found by walking on through the map
  // from the iterator passed below.
  CFrameJointPartners partners{Partner(&board)};
  const CFramePlankBody body(&joist);
  ASSERT_TRUE(RunTenonJointEnd(body, false, settings, first.plane1, partners, &map, map.Entries().cbegin()));
  ASSERT_EQ(Mcs(board, McCode::TenonSide).size(), 1u);
  // The board gets the full depth of 0.05 + 0.003 even though it is only 0.02 thick; the depth is
  // not limited to the partner's thickness.
  EXPECT_NEAR(Mcs(board, McCode::TenonSide)[0]->par[3], 0.053, 1e-9);
  const std::vector<CFrameMcBase*> further = Mcs(beam, McCode::TenonSide);
  ASSERT_EQ(further.size(), 1u);
  EXPECT_NEAR(further[0]->par[3], 0.05 - 0.02 + 0.003, 1e-9) << "reduced by the board's 0.02";
  EXPECT_EQ(settings.mortises, 2);
  EXPECT_EQ(joist.GetOps().At(0).targets.size(), 2u) << "a partner operation on each";
}

TEST_F(Tenons, AHousingIsGroovedIntoThePartner) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  Tenon();
  settings.joint.borderside = 0.02;
  settings.joint.housing = 0.01;
  settings.joint.housingoversize = 0.002;
  ASSERT_TRUE(Run(joist, {&beam}));
  const std::vector<CFrameMcBase*> grooves = Mcs(beam, McCode::Groove);
  ASSERT_EQ(grooves.size(), 1u);
  const CFrameMcBase& g = *grooves[0];
  EXPECT_EQ(g.par[8], 4) << "on the side facing the joist";
  EXPECT_NEAR(g.par[5], 0.01, 1e-9) << "the housing's depth";
  // The oversize is added on both sides of the 0.1 section, which gives 0.104.
  EXPECT_NEAR(g.par[6], 0.1 + 2 * 0.002, 1e-9) << "the joist's section with the oversize";
  // Groove and mortise carry the same operation id, so undoing that one operation takes both out
  // of the beam.
  EXPECT_EQ(g.par[15], Mcs(beam, McCode::TenonSide)[0]->par[15]) << "one partner operation";
}

TEST_F(Tenons, PartnersAreMarkedOnTheirFaceInTheJointPlane) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  std::vector<std::pair<PlaneEq, IFramePlankHandler*>> marked;
  // This executor only records its calls. It holds a reference to the local list, and TearDown
  // puts default executors back, so no later test can call it.
  JoinExecutors().addJointMarking = [&](const CFramePlankBody&, CFrameAdjustSettings&, const PlaneEq& plane,
                                        IFramePlankHandler& plank) {
    marked.push_back({plane, &plank});
  };
  Tenon();
  settings.joint.borderside = 0.02;
  settings.marks.domark = 1;
  ASSERT_TRUE(Run(joist, {&beam}));
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].second, &beam);
  // The plane is {-1, 0, 0, 1}: zero at x = 1 and facing the joist, against the +x normal of the
  // joint plane that was passed in.
  EXPECT_NEAR(marked[0].first.a, -1, 1e-9) << "the beam's face towards the joist";
  EXPECT_NEAR(marked[0].first.d, 1, 1e-9);
}

// --- the operation pair ---------------------------------------------------------------------

TEST_F(Tenons, TheJointIsRecordedAsAnOperationPair) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  Tenon();
  settings.joint.borderside = 0.02;
  std::strcpy(settings.joint.shoeid, "kept");
  ASSERT_TRUE(Run(joist, {&beam}));
  ASSERT_EQ(joist.GetOps().Count(), 1u);
  ASSERT_EQ(beam.GetOps().Count(), 1u);
  // The cast holds because the joist's only operation is the one the tenon run has just added.
  auto& master = static_cast<CFrameOpTenon&>(joist.GetOps().At(0));
  CFrameOpBase& partner = beam.GetOps().At(0);
  EXPECT_TRUE(master.IsMaster());
  EXPECT_EQ(master.GetEnd(joist), 1);
  EXPECT_NEAR(master.GetParams().len, 0.05, 1e-12);
  EXPECT_STREQ(master.GetParams().shoeid, "kept");
  ASSERT_EQ(master.targets.size(), 1u);
  // The halves point at each other by plank guid and operation id, not by pointer, so the link can
  // be stored and found again after a reload.
  EXPECT_EQ(master.targets[0].plank, beam.Guid());
  EXPECT_EQ(master.targets[0].id, partner.id);
  EXPECT_EQ(partner.targets[0].id, master.id);
  // Each machining bears the id of the operation on its own plank: the tenon the master's, the
  // mortise the partner's.
  EXPECT_EQ(Mcs(joist, McCode::TenonMortEnd)[0]->par[15], master.id);
  EXPECT_EQ(Mcs(beam, McCode::TenonSide)[0]->par[15], partner.id);
}

TEST_F(Tenons, ReapplyingAfterThePartnerMovedAwayRemovesThePair) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  Tenon();
  settings.joint.borderside = 0.02;
  ASSERT_TRUE(Run(joist, {&beam}));
  ASSERT_EQ(joist.GetOps().Count(), 1u);
  CFrameOpApplyCtx ctx;
  ctx.plank = &joist;
  // Re-applying replaces the joint and does not add to it: still one tenon, one mortise and a
  // length of 1.05, where a second lengthening would give 1.1.
  EXPECT_EQ(joist.GetOps().At(0).Apply(ctx), kOpKeep) << "still in place";
  EXPECT_EQ(Mcs(joist, McCode::TenonMortEnd).size(), 1u);
  EXPECT_EQ(Mcs(beam, McCode::TenonSide).size(), 1u);
  EXPECT_NEAR(joist.GetLength(), 1.05, 1e-6);
  EXPECT_EQ(joist.GetOps().At(0).applyLock, 0);

  // The beam's face is now at x = 3, far beyond the tenon's reach, so the re-application finds no
  // place to join.
  Timber(&beam).SetBegEnd({3.05, -1, 0}, {3.05, 1, 0}, {0, 0, 1}, false);
  // Apply only answers that the pair should go. The operation stays in the list until the caller
  // removes it, which is why its lock can still be read afterwards.
  const int result = joist.GetOps().At(0).Apply(ctx);
  EXPECT_EQ(result, kOpRemoveAndUndo);
  EXPECT_EQ(joist.GetOps().At(0).applyLock, 0);
  joist.GetOps().RemoveOp(0, kOpRmCounterparts | kOpRmUndo);
  EXPECT_EQ(joist.GetOps().Count(), 0u);
  EXPECT_EQ(beam.GetOps().Count(), 0u);
  EXPECT_TRUE(Mcs(beam, McCode::TenonSide).empty());
  EXPECT_TRUE(Mcs(joist, McCode::TenonMortEnd).empty());
  EXPECT_NEAR(joist.GetLength(), 1.0, 1e-6) << "undoing the tenon gives its length back";
}

// A housed tenon reaches its length beyond the housing: undoing it takes both off.
TEST_F(Tenons, UndoingAHousedTenonGivesBackItsLengthAndTheHousing) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  Tenon();
  settings.joint.borderside = 0.02;
  settings.joint.housing = 0.01;
  ASSERT_TRUE(Run(joist, {&beam}));
  ASSERT_EQ(joist.GetOps().Count(), 1u);
  // 1 + 0.05 + 0.01: the shoulder moves out by the housing and the tenon begins there. Taking back
  // only the 0.05 on undo would leave 1.01.
  EXPECT_NEAR(joist.GetLength(), 1.06, 1e-6);
  joist.GetOps().RemoveOp(0, kOpRmCounterparts | kOpRmUndo);
  EXPECT_NEAR(joist.GetLength(), 1.0, 1e-6);
}

// Undoing a tenon at either end of the plank, housed or not, gives the plank back
// its frame as it was before the joint.
TEST_F(Tenons, UndoingATenonAtEitherEndGivesThePlankItsFrameBack) {
  for (const bool atBegin : {false, true})
    for (const double housing : {0.0, 0.01}) {
      SCOPED_TRACE(testing::Message() << (atBegin ? "begin" : "end") << ", housing " << housing);
      // Along x to the beam's face at x = 1, or from it back to x = 0.
      IFramePlankHandler& joist = atBegin ? Plank({1, 0, 0}, {0, 0, 0}, 0.1, 0.1) : Joist();
      IFramePlankHandler& beam = Beam();
      settings = CFrameAdjustSettings(false);
      Tenon();
      settings.joint.borderside = 0.02;
      settings.joint.housing = housing;
      // Taken before the joint as a copy. Comparing the whole frame and not just the length
      // catches an undo that shortens the plank at the wrong end.
      const CFramePlankFrame before = CFramePlankBody(&joist).frame;
      CFrameJointPartners partners{Partner(&beam)};
      CFrameCandidateMap none;
      // Called directly because Run always works at the end. The joint plane is at x = 1 in both
      // cases, since the reversed plank has its begin there.
      ASSERT_TRUE(RunTenonJointEnd(CFramePlankBody(&joist), atBegin, settings, CrossPlane(1), partners, &none,
                                   none.Entries().cend()));
      ASSERT_EQ(joist.GetOps().Count(), 1u);
      EXPECT_NEAR(joist.GetLength(), 1 + 0.05 + housing, 1e-6) << "the tenon and the housing added";
      joist.GetOps().RemoveOp(0, kOpRmCounterparts | kOpRmUndo);
      const CFramePlankFrame after = CFramePlankBody(&joist).frame;
      EXPECT_NEAR((after.S - before.S).Length(), 0, 1e-9);
      EXPECT_NEAR((after.E - before.E).Length(), 0, 1e-9);
      EXPECT_NEAR(after.L, before.L, 1e-9);
      EXPECT_TRUE(Mcs(joist, atBegin ? McCode::TenonMortBegin : McCode::TenonMortEnd).empty());
      EXPECT_TRUE(Mcs(beam, McCode::TenonSide).empty());
    }
}

TEST_F(Tenons, APartnerReappliedAfterTheMoveTakesTheMasterWithIt) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  Tenon();
  settings.joint.borderside = 0.02;
  ASSERT_TRUE(Run(joist, {&beam}));
  Timber(&beam).SetBegEnd({3.05, -1, 0}, {3.05, 1, 0}, {0, 0, 1}, false);
  CFrameOpApplyCtx ctx;
  ctx.plank = &beam;
  // Here the partner is asked first. The run works through the master, which is removed and undone
  // on the way, while the partner's own operation is left for the caller because it is the one
  // being applied.
  EXPECT_EQ(beam.GetOps().At(0).Apply(ctx), kOpRemoveAndUndo);
  EXPECT_EQ(joist.GetOps().Count(), 0u) << "the master went with its undo";
  EXPECT_NEAR(joist.GetLength(), 1.0, 1e-6);
  ASSERT_EQ(beam.GetOps().Count(), 1u) << "left to the caller";
  EXPECT_EQ(beam.GetOps().At(0).applyLock, 0);
  // The counterpart is already gone at this point; removing with kOpRmCounterparts must cope with
  // that.
  beam.GetOps().RemoveOp(0, kOpRmCounterparts | kOpRmUndo);
  EXPECT_EQ(beam.GetOps().Count(), 0u);
}

TEST_F(Tenons, TheApplyLockIsPutBackWhenTheRunThrows) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  Tenon();
  settings.joint.borderside = 0.02;
  ASSERT_TRUE(Run(joist, {&beam}));
  // Swapped only after the joint has been made, so the exception comes from the re-application
  // alone.
  JoinExecutors().adjustTargetToCandidates = [](CFrameCandidateMap&, const CFramePlankBody&, UInt32,
                                                CFrameAdjustSettings&,
                                                CFramePlankList&) { throw std::runtime_error("host refused"); };
  CFrameOpApplyCtx ctx;
  ctx.plank = &beam;
  EXPECT_THROW(beam.GetOps().At(0).Apply(ctx), std::runtime_error);
  // Both halves are checked, because applying through the partner involves the master as well. A
  // lock left set would outlast the failed run.
  EXPECT_EQ(joist.GetOps().At(0).applyLock, 0);
  EXPECT_EQ(beam.GetOps().At(0).applyLock, 0);
}

TEST_F(Tenons, EditDataChangesTheJointAndAnUnterminatedShoeIdIsCut) {
  IFramePlankHandler& joist = Joist();
  IFramePlankHandler& beam = Beam();
  Tenon();
  settings.joint.borderside = 0.02;
  ASSERT_TRUE(Run(joist, {&beam}));
  CFrameOpTenon::CEditData edit;
  // Two blocks of the same layout: a nonzero entry in the mask says that the value at the same
  // place is to be taken over. Fields with a zero mask keep what the operation has.
  CFrameJointParams values{}, mask{};
  values.len = 0.08;
  mask.len = 1;
  std::memset(values.shoeid, 'x', sizeof values.shoeid);  // no terminator in its bytes
  // One marked byte stands for the whole id.
  mask.shoeid[0] = 1;
  // Marked in the mask like the others, yet it must not arrive: the operation decides which fields
  // an edit may change.
  values.extendmaxlen = 7;  // not editable
  mask.extendmaxlen = 1;
  std::memcpy(edit.values, &values, sizeof values);
  std::memcpy(edit.mask, &mask, sizeof mask);
  CFrameOpApplyCtx ctx;
  ctx.plank = &joist;
  ctx.edit = &edit;
  EXPECT_EQ(joist.GetOps().At(0).ApplyEdit(ctx), kOpKeep);
  const CFrameJointParams p = static_cast<CFrameOpTenon&>(joist.GetOps().At(0)).GetParams();
  EXPECT_NEAR(p.len, 0.08, 1e-12);
  // Of the 24 bytes the last is kept for the terminator, so 23 characters remain.
  EXPECT_EQ(JointShoeId(p), std::string(23, 'x'));
  EXPECT_EQ(p.shoeid[23], '\0');
  EXPECT_NE(p.extendmaxlen, 7);
  // The edit reaches the partner too: its mortise is made anew at the new length. No end gap is
  // set, so the depth is exactly 0.08.
  EXPECT_NEAR(Mcs(beam, McCode::TenonSide)[0]->par[3], 0.08, 1e-9);
}

TEST_F(Tenons, APairSurvivesSaveReloadAndReapply) {
  // The fixture's environment has to go first, because each step below opens its own and so works
  // on planks read back from storage. Only the guids are carried from one step to the next;
  // handler pointers end with their environment.
  env.reset();
  const API_Guid joistGuid = Place(), beamGuid = Place();
  {
    CFrameOpEnv setup;
    Timber(GetPlankX(joistGuid, true)).SetBegEnd({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false);
    Timber(GetPlankX(joistGuid, true)).SetWidth(0.1);
    Timber(GetPlankX(joistGuid, true)).SetHeight(0.1);
    Timber(GetPlankX(beamGuid, true)).SetBegEnd({1.05, -1, 0}, {1.05, 1, 0}, {0, 0, 1}, false);
    Timber(GetPlankX(beamGuid, true)).SetWidth(0.1);
    Timber(GetPlankX(beamGuid, true)).SetHeight(0.2);
    Tenon();
    settings.joint.borderside = 0.02;
    settings.joint.housing = 0.01;
    ASSERT_TRUE(Run(*GetPlankX(joistGuid, true), {GetPlankX(beamGuid, true)}));
    // Closing is checked because the later environments see only what this one managed to store.
    ASSERT_TRUE(setup.Close());
  }
  // Gathers the state of both planks for comparison: one row of parameters per machining in list
  // order, and the raw bytes of the stored operations. The assertions inside leave only the
  // lambda, so the row counts are checked again outside.
  auto snapshot = [&](std::vector<std::vector<double>>& rows, std::string& blocks) {
    rows.clear();
    blocks.clear();
    for (const API_Guid& g : {joistGuid, beamGuid}) {
      IFramePlankHandler* plank = GetPlankX(g, true);
      ASSERT_NE(plank, nullptr);
      CFrameMcList& list = plank->GetMcList();
      for (std::size_t i = 0; i < list.Count(); ++i) rows.emplace_back(list.At(i).par, list.At(i).par + kMcParCount);
      kl::CAcadChunkStore& store = plank->GetOwnData().store;
      // Written into the store first, so that the chunk read next reflects the operations as they
      // are in memory now.
      plank->GetOps().Save(store);
      const kl::CAcadChunk* header = nullptr;
      const void* data = store.GetChunk("FROD", &header);
      ASSERT_NE(data, nullptr);
      // Appended with its length, since the block is binary and may contain zero bytes.
      blocks.append(static_cast<const char*>(data), header->length);
    }
  };
  std::vector<std::vector<double>> before, after;
  std::string blocksBefore, blocksAfter;
  {
    CFrameOpEnv reread;
    snapshot(before, blocksBefore);
    ASSERT_EQ(before.size(), 3u) << "tenon, mortise and housing";
  }
  {
    CFrameOpEnv apply;
    IFramePlankHandler* joist = GetPlankX(joistGuid, true);
    CFrameOpApplyCtx ctx;
    ctx.plank = joist;
    ASSERT_EQ(joist->GetOps().Count(), 1u);
    EXPECT_EQ(joist->GetOps().At(0).Apply(ctx), kOpKeep);
    ASSERT_TRUE(apply.Close());
  }
  {
    CFrameOpEnv reread;
    snapshot(after, blocksAfter);
  }
  // Has to stop the test if it fails, because the loop below indexes both lists with the same i.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i)
    for (int k = 0; k < kMcParCount; ++k) EXPECT_NEAR(after[i][k], before[i][k], 1e-9) << i << " par" << k;
  // The machinings are compared within 1e-9, the operations byte for byte: a re-application in an
  // unchanged place must not give new ids or alter stored parameters.
  EXPECT_EQ(blocksAfter, blocksBefore);
}

}  // namespace

// The whole route: the adjust run over a joist running into a beam, with the
// add-on's own executors, makes the tenon joint through the walk.
TEST_F(Tenons, TheAdjustRunMakesTheJointThroughTheWalk) {
  // Replaces the short joint step of the fixture, so the places, the joint plane and the partners
  // now come from the run itself.
  InstallJoinExecutors();
  IFramePlankHandler& joist = Plank({0, 0, 0}, {1.05, 0, 0}, 0.1, 0.1);  // into the beam's side at x = 1
  IFramePlankHandler& beam = Beam();
  CFramePlankList list;
  // Role 1 marks the plank to be joined, role 2 the planks it is joined to.
  list.Add(joist, kPlankRole1);
  list.Add(beam, kPlankRole2);
  Tenon();
  settings.joint.borderside = 0.02;  // narrower than the joist: a tenon to machine
  AdjustPlanksToOperators(list, settings);
  EXPECT_EQ(Mcs(joist, McCode::TenonMortEnd).size(), 1u) << "the tenon at the joist's end";
  EXPECT_EQ(Mcs(beam, McCode::TenonSide).size(), 1u) << "the mortise in the beam's side";
  EXPECT_NEAR(joist.GetLength(), 1.05, 1e-6) << "cut at the tenon's tip: the shoulder at the beam, 0.05 beyond";
  EXPECT_EQ(joist.GetOps().Count(), 1u);
  EXPECT_EQ(beam.GetOps().Count(), 1u);
}

// A stud running from the middle of one plate into the middle of another is
// tenoned at both ends, the begin before the end, each plate mortised once.
TEST_F(Tenons, AStudBetweenTwoPlatesIsTenonedAtBothEnds) {
  InstallJoinExecutors();
  IFramePlankHandler& stud = Plank({0, 0, 0}, {2.4, 0, 0}, 0.1, 0.1);
  // Beam(-0.05) fills x from -0.05 to 0.05 and Beam(2.35) fills 2.35 to 2.45. The shoulders
  // therefore stand at 0.05 and 2.35, and tips 0.05 further out land at 0 and 2.4, just where the
  // stud ended before.
  IFramePlankHandler& bottom = Beam(-0.05);  // centred on the stud's begin
  IFramePlankHandler& top = Beam(2.35);      // centred on its end
  CFramePlankList list;
  list.Add(stud, kPlankRole1);
  list.Add(bottom, kPlankRole2);
  list.Add(top, kPlankRole2);
  Tenon();
  settings.joint.borderside = 0.02;
  AdjustPlanksToOperators(list, settings);
  EXPECT_EQ(list.Count(), 3u) << "no piece split off";
  EXPECT_EQ(Mcs(stud, McCode::TenonMortBegin).size(), 1u) << "the tenon at the begin";
  EXPECT_EQ(Mcs(stud, McCode::TenonMortEnd).size(), 1u) << "the tenon at the end";
  EXPECT_EQ(Mcs(bottom, McCode::TenonSide).size(), 1u);
  EXPECT_EQ(Mcs(top, McCode::TenonSide).size(), 1u);
  const CFramePlankFrame f = CFramePlankBody(&stud).frame;
  EXPECT_NEAR(f.S.x, 0.0, 1e-6) << "the shoulder at the bottom plate's face, the tip 0.05 into it";
  EXPECT_NEAR(f.E.x, 2.4, 1e-6);
  EXPECT_EQ(stud.GetOps().Count(), 2u) << "one tenon pair at each end";
  EXPECT_EQ(bottom.GetOps().Count(), 1u);
  EXPECT_EQ(top.GetOps().Count(), 1u);
  EXPECT_EQ(settings.chosenEnd, 1) << "the end joined last";

  // Run again, the stud's begin already joined: each end keeps one tenon.
  AdjustPlanksToOperators(list, settings);
  // The second run finds the stud already tenoned. The old joint has to make way for the new one,
  // or the counts would be two and the begin would move off x = 0.
  EXPECT_EQ(Mcs(stud, McCode::TenonMortBegin).size(), 1u);
  EXPECT_EQ(Mcs(stud, McCode::TenonMortEnd).size(), 1u);
  EXPECT_NEAR(CFramePlankBody(&stud).frame.S.x, 0.0, 1e-6);
}

// Re-applying each tenon of a stud between two plates, through the walk, makes
// each joint again where it was, the begin's as well as the end's, and after the
// bottom plate moved the begin follows it.
TEST_F(Tenons, ReapplyingTheTenonsOfAStudBetweenTwoPlatesKeepsBoth) {
  // Needed here because the fixture's own step takes the first place of the map for either end.
  // With two plates, the tenon at the end would be sent to the bottom plate.
  InstallJoinExecutors();
  IFramePlankHandler& stud = Plank({0, 0, 0}, {2.4, 0, 0}, 0.1, 0.1);
  IFramePlankHandler& bottom = Beam(-0.05);
  IFramePlankHandler& top = Beam(2.35);
  CFramePlankList list;
  list.Add(stud, kPlankRole1);
  list.Add(bottom, kPlankRole2);
  list.Add(top, kPlankRole2);
  Tenon();
  settings.joint.borderside = 0.02;
  AdjustPlanksToOperators(list, settings);
  ASSERT_EQ(stud.GetOps().Count(), 2u);
  const CFramePlankFrame before = CFramePlankBody(&stud).frame;
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    CFrameOpApplyCtx ctx;
    ctx.plank = &stud;
    EXPECT_EQ(stud.GetOps().At(i).Apply(ctx), kOpKeep);
    // Checked inside the loop: the next pass uses the index 1, which is valid only while both
    // operations remain.
    ASSERT_EQ(stud.GetOps().Count(), 2u);
  }
  const CFramePlankFrame after = CFramePlankBody(&stud).frame;
  EXPECT_NEAR((after.S - before.S).Length(), 0, 1e-9);
  EXPECT_NEAR((after.E - before.E).Length(), 0, 1e-9);
  EXPECT_EQ(Mcs(stud, McCode::TenonMortBegin).size(), 1u);
  EXPECT_EQ(Mcs(stud, McCode::TenonMortEnd).size(), 1u);
  EXPECT_EQ(Mcs(bottom, McCode::TenonSide).size(), 1u);
  EXPECT_EQ(Mcs(top, McCode::TenonSide).size(), 1u);

  // The bottom plate moved 0.02 away from the stud.
  Timber(&bottom).SetBegEnd({-0.02, -1, 0}, {-0.02, 1, 0}, {0, 0, 1}, false);
  // Both operations are applied again although only one plate moved, so the end's tenon must come
  // out where it was.
  for (std::size_t i = 0; i < 2; ++i) {
    CFrameOpApplyCtx ctx;
    ctx.plank = &stud;
    EXPECT_EQ(stud.GetOps().At(i).Apply(ctx), kOpKeep) << i;
  }
  const CFramePlankFrame moved = CFramePlankBody(&stud).frame;
  // The plate's face went from 0.05 to 0.03, and 0.03 - 0.05 = -0.02. The stud grows by 0.02 at
  // its begin while its end stays.
  EXPECT_NEAR(moved.S.x, -0.02, 1e-6) << "the tip 0.05 beyond the plate's moved face";
  EXPECT_NEAR(moved.E.x, before.E.x, 1e-9);
  EXPECT_EQ(Mcs(stud, McCode::TenonMortBegin).size(), 1u);
  EXPECT_EQ(Mcs(bottom, McCode::TenonSide).size(), 1u);
}
