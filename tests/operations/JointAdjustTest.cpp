// Fitting target planks to their operators, mitre joints of plank ends, V-cut
// ends, joint markings and marking places, on timber planks of the stand-in host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "EnvTestSupport.hpp"
#include "FramePlank.hpp"
#include "GSRoot/CharConv.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Operations/CandidateMap.hpp"
#include "Operations/JointAdjust.hpp"
#include "Operations/JointMarking.hpp"
#include "Operations/MarkingPlace.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "Operations/VCutEnd.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

PlaneEq PlaneAt(const FrameVec& p, const FrameVec& n) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, p, n * (1 / n.Length()));
  return plane;
}

struct JointAdjust : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    JoinExecutors() = CFrameJoinExecutors();
    InstallJoinExecutors();
    env = std::make_unique<CFrameOpEnv>();
  }
  void TearDown() override {
    env.reset();
    JoinExecutors() = CFrameJoinExecutors();
    TimberFixture::TearDown();
  }
  // A plank of 0.045 x 0.095 from (x, y) at the angle, of the length.
  IFramePlankHandler& NewPlank(double x, double y, double angle = 0, double length = 2) {
    IFramePlankHandler& plank =
        *GetPlankX(Test().Create(SpHost::MakeObject(timber, {x, y}, angle, 0.045, 0.095)), true);
    if (length != 2) {
      CFramePlankBody body(&plank);
      plank.MoveBegEnd(&body, 0, length - 2);
    }
    return plank;
  }
  static CFramePlankFrame Frame(IFramePlankHandler& plank) { return CFramePlankBody(&plank).frame; }
  static std::vector<const CFrameMcBase*> Mcs(IFramePlankHandler& plank, McCode code) {
    std::vector<const CFrameMcBase*> found;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).Is(code)) found.push_back(&list.At(i));
    return found;
  }
  // The planks of the list that are not deleted.
  static std::vector<IFramePlankHandler*> Live(const CFramePlankList& list) {
    std::vector<IFramePlankHandler*> live;
    for (const CFramePlankList::Entry& e : list.Entries())
      if (e.plank->DeleteState() == kDeleteNone) live.push_back(e.plank);
    return live;
  }
  // A target along x from the origin and an operator across it at x (its faces at x -/+ 0.0225).
  CFramePlankList TargetAndOperator(IFramePlankHandler& target, double x) {
    IFramePlankHandler& op = NewPlank(x, -1, kPi / 2);
    CFramePlankList list;
    list.Add(target, 5);
    list.Add(op, 6);
    return list;
  }

  std::unique_ptr<CFrameOpEnv> env;
};

// --- adjusting targets --------------------------------------------------------------------------

// Met in the middle, the target becomes two planks: the first ends at the
// operator's first face, the copy begins at its second face.
TEST_F(JointAdjust, ATargetMetMidLengthBecomesTwoPlanksJoinedToBothFaces) {
  IFramePlankHandler& target = NewPlank(0, 0);
  CFramePlankList list = TargetAndOperator(target, 1.0);
  CFrameAdjustSettings settings(true);
  settings.joint.type = kJointCut;
  AdjustPlanksToOperators(list, settings);
  ASSERT_EQ(list.Count(), 3u) << "the copy is appended";
  IFramePlankHandler& copy = *list[2].plank;
  EXPECT_EQ(list[2].flags, 5u) << "with the target's entry flags";
  EXPECT_NEAR(Frame(target).S.x, 0, 1e-6);
  EXPECT_NEAR(Frame(target).E.x, 0.9775, 1e-6);
  EXPECT_NEAR(Frame(copy).S.x, 1.0225, 1e-6);
  EXPECT_NEAR(Frame(copy).E.x, 2, 1e-6);
  EXPECT_EQ(settings.adjustments, 2);
  EXPECT_EQ(Live(list).size(), 3u);
}

// The copy starts as the whole target: its begin cuts stay with the first piece,
// its end cuts with the copy.
TEST_F(JointAdjust, ASplitLeavesTheTargetsBeginCutsToTheFirstPiece) {
  IFramePlankHandler& target = NewPlank(0, 0);
  for (const McCode code : {McCode::AngledEndingBegin, McCode::AngledEndingEnd}) {
    auto mc = CFrameMcBase::CreateByType(code);
    mc->par[1] = 80;
    mc->par[2] = 90;
    mc->par[3] = 0.1;
    target.GetMcList().Add(std::move(mc), kMcStateNew);
  }
  CFramePlankList list = TargetAndOperator(target, 1.0);
  CFrameAdjustSettings settings(true);
  settings.joint.type = kJointCut;
  AdjustPlanksToOperators(list, settings);
  ASSERT_EQ(list.Count(), 3u);
  IFramePlankHandler& copy = *list[2].plank;
  EXPECT_EQ(Mcs(target, McCode::AngledEndingBegin).size(), 1u);
  const auto oldCuts = [](IFramePlankHandler& plank, McCode code) {
    int n = 0;
    for (const CFrameMcBase* mc : Mcs(plank, code)) n += mc->par[1] == 80 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(oldCuts(copy, McCode::AngledEndingBegin), 0) << "hidden behind the joint";
  EXPECT_EQ(oldCuts(copy, McCode::AngledEndingEnd), 1);
}

// A candidate that reaches beyond the piece's end makes the end joint without a
// split; with "toend" the end goes to the operator's second face.
TEST_F(JointAdjust, BeyondTheEndNoSplitAndToendTakesTheSecondPlane) {
  struct Case {
    double x;
    bool toend;
    double end;
    std::size_t planks;
  };
  for (const Case& c : {Case{1.99, false, 1.9675, 2}, Case{1.0, true, 1.0225, 3}}) {
    IFramePlankHandler& target = NewPlank(0, 3 * c.x);
    IFramePlankHandler& op = NewPlank(c.x, 3 * c.x - 1, kPi / 2);
    CFramePlankList list;
    list.Add(target, 5);
    list.Add(op, 6);
    CFrameAdjustSettings settings(true);
    settings.joint.type = kJointCut;
    settings.joint.toend = c.toend ? 1 : 0;
    AdjustPlanksToOperators(list, settings);
    EXPECT_EQ(list.Count(), c.planks) << c.x;
    EXPECT_NEAR(Frame(target).E.x, c.end, 1e-6) << c.x;
  }
}

// "removepart" 2 without a second direction keeps the first piece of a plank
// that falls, the second of one that rises; "removepart" 1 the opposite.
TEST_F(JointAdjust, RemovepartKeepsThePieceBySlope) {
  struct Case {
    Int32 removepart;
    double endZ;
    bool firstKept;
  };
  int row = 0;
  for (const Case& c : {Case{2, -0.2, true}, Case{2, 0.2, false}, Case{1, 0.2, true}, Case{1, -0.2, false}}) {
    const double y = 4.0 * row++;
    IFramePlankHandler& target = NewPlank(0, y);
    coretest::TimberFixture::Timber(&target).SetBegEnd({0, y, 0}, {2, y, c.endZ}, {0, 0, 1}, false);
    IFramePlankHandler& op = NewPlank(1.0, y - 1, kPi / 2);
    coretest::TimberFixture::Timber(&op).SetBegEnd({1.0, y - 1, -0.5}, {1.0, y + 1, -0.5}, {0, 0, 1}, false);
    auto& timberOp = coretest::TimberFixture::Timber(&op);
    timberOp.SetHeight(1.0);
    CFramePlankList list;
    list.Add(target, 5);
    list.Add(op, 6);
    CFrameAdjustSettings settings(true);
    settings.joint.type = kJointCut;
    settings.joint.removepart = c.removepart;
    AdjustPlanksToOperators(list, settings);
    ASSERT_EQ(list.Count(), 3u) << "removepart " << c.removepart << " end z " << c.endZ;
    EXPECT_EQ(target.DeleteState() == kDeleteNone, c.firstKept) << c.removepart << " " << c.endZ;
    EXPECT_EQ(list[2].plank->DeleteState() == kDeleteNone, !c.firstKept) << c.removepart << " " << c.endZ;
  }
}

// A given cutting plane whose normal sends every joint to the end, with the
// first piece given up: the copy, where the piece was, would come back to the
// same candidate and be split again for ever (each copy also a new target of the
// run). The walk stops that target with a log line before splitting.
TEST_F(JointAdjust, ASplitThatLeavesThePieceWhereItWasStopsTheWalk) {
  IFramePlankHandler& target = NewPlank(0, 0);
  CFramePlankList list;
  list.Add(target, 5);
  CFrameAdjustSettings settings(true);
  settings.joint.type = kJointCut;
  settings.joint.removepart = 1;  // a level plank does not rise: the first piece goes
  const PlaneEq plane{1, 0, 0, -1.0};
  settings.cutPlane = &plane;
  AdjustPlanksToOperators(list, settings);
  EXPECT_EQ(list.Count(), 1u) << "no copy";
  EXPECT_EQ(target.DeleteState(), kDeleteNone);
  EXPECT_NEAR(target.GetLength(), 2, 1e-9);
  EXPECT_NE(LogText().find("Adjusting stopped"), std::string::npos) << LogText();
}

// Joints that are no plain cut go to the tenon run, at the end of the first
// piece and at the begin of the copy. The run in place makes nothing: the copy
// would only double the plank, and as a new target of the run be split again and
// again; it is given up with a log line.
TEST_F(JointAdjust, TenonJointsAreAskedOfTheTenonRun) {
  IFramePlankHandler& target = NewPlank(0, 0);
  CFramePlankList list = TargetAndOperator(target, 1.0);
  CFrameAdjustSettings settings(true);
  settings.joint.type = kJointMortise;
  // A tenon run that makes nothing and counts, whatever the add-on installed.
  static int asked = 0;
  struct Restore {
    CFrameTenonJointRun saved = TenonJointRun();
    ~Restore() { TenonJointRun() = saved; }
  } restore;
  TenonJointRun() = [](const CFramePlankBody&, bool, CFrameAdjustSettings&, const PlaneEq&,
                       const std::vector<IFramePlankHandler*>&, CFrameCandidateMap&,
                       CFrameCandidateMap::Map::iterator) { ++asked; };
  const int before = asked;
  AdjustPlanksToOperators(list, settings);
  EXPECT_EQ(asked - before, 2);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_NE(list[2].plank->DeleteState(), kDeleteNone);
  EXPECT_EQ(target.DeleteState(), kDeleteNone);
  EXPECT_NE(LogText().find("left the plank where it was"), std::string::npos) << LogText();
}

// Two join-ends runs over the same pair with one joint point map cut it once.
TEST_F(JointAdjust, JoinEndsTwiceOverOnePairCutsOnce) {
  IFramePlankHandler& a = NewPlank(0, 0);
  IFramePlankHandler& b = NewPlank(2, 0, kPi / 2);  // an L: b starts at a's end
  CFramePlankList list;
  list.Add(a, 0);
  list.Add(b, 0);
  CFrameJoinEndsSettings settings;
  settings.maxExtension = 50;
  settings.fixedPoints = {Frame(a).S, Frame(b).E};
  CFrameJointPointMap map;
  map.FindOrAdd(2.0, {2, 0, 0}).planks.push_back(&b);
  EXPECT_EQ(JoinEndsAtPoints(map, CFramePlankBody(&a), settings, list), 2);
  const double lengthA = a.GetLength(), lengthB = b.GetLength();
  EXPECT_EQ(Mcs(a, McCode::AngledEndingEnd).size() + Mcs(b, McCode::AngledEndingBegin).size(), 2u)
      << "both ends mitred";
  EXPECT_EQ(JoinEndsAtPoints(map, CFramePlankBody(&a), settings, list), 0);
  EXPECT_DOUBLE_EQ(a.GetLength(), lengthA);
  EXPECT_DOUBLE_EQ(b.GetLength(), lengthB);
}

// --- V-cut ends -----------------------------------------------------------------------------------

TEST(VCutEnd, SideSortPositionAndShift) {
  for (int code : {114, 214}) {
    std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(code);
    mc->par[2] = 0.1;
    EXPECT_EQ(mc->GetSide(), code == 114 ? 5 : 6);
    EXPECT_EQ(mc->GetSortPos(), code == 114 ? -1000 : 1000);
    mc->ShiftCut(0.02);
    EXPECT_NEAR(mc->par[2], 0.12, 1e-12);
  }
}

struct VCut : JointAdjust {
  // The target along x ending at 2 runs into the corner at (2.1, 0) between two
  // partners; each candidate's first plane is its partner's face towards the
  // target (normal against the target), its second plane 0.045 further on.
  void Corner(const FrameVec& dir1, const FrameVec& dir2) {
    target = &NewPlank(0, 0);
    const FrameVec corner{2.1, 0, 0};
    const FrameVec dirs[2] = {dir1, dir2};
    for (int k = 0; k < 2; ++k) {
      const FrameVec d = dirs[k] * (1 / dirs[k].Length());
      partners[k] = &NewPlank(corner.x + d.x * 1.0, corner.y + d.y * 1.0, std::atan2(d.y, d.x));
      // The face towards the target: through the corner, normal across the partner towards -x.
      FrameVec n{-d.y, d.x, 0};
      if (n.x > 0) n = -n;
      CFrameCandidateKey key;
      key.plane = PlaneAt(corner, n);
      key.position = 2.1;
      bool made = false;
      CFrameCandidate& c = map.FindOrAdd(key, made);
      c.plane1 = key.plane;
      c.start = 2.1;
      c.plane2 = PlaneAt(corner - n * 0.045, -n);
      c.end = 2.1 + 0.045;
      c.contacts.push_back(CFrameCandidateContact{partners[k], {}, false});
    }
  }
  IFramePlankHandler* target = nullptr;
  IFramePlankHandler* partners[2] = {};
  CFrameCandidateMap map;
};

// Inside a corner the end gets a 214 whose apex lies at the corner on the
// plank's centre line; the end is lengthened to the V unless "endshape" is
// anglednoext.
TEST_F(VCut, AnInsideCornerMakesTheVAndLengthensTheEndUnlessAnglednoext) {
  for (Int32 endshape : {0, 1}) {
    map.Clear();
    Corner({-1, 1, 0}, {-1, -1, 0});
    CFrameJointParams joint{};
    joint.type = kJointCut;
    joint.endshape = endshape;
    CFrameCandidateMap::Map::iterator next;
    ASSERT_TRUE(MakeVCutEndFromJoint(*target, joint, map, map.Entries().begin(), false, 0, &next)) << endshape;
    EXPECT_EQ(next, std::next(map.Entries().begin()));
    const std::vector<const CFrameMcBase*> v = Mcs(*target, McCode::VCutEnd);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(target->GetLength() > 2.05, endshape == 0) << endshape << " " << target->GetLength();
    if (endshape == 0) {
      EXPECT_NEAR(v[0]->par[2], 0, 1e-6) << "the apex at the lengthened end";
    } else {
      EXPECT_NEAR(v[0]->par[2], -0.1, 1e-6) << "the apex beyond the kept end";
    }
    EXPECT_NEAR(v[0]->par[3], 0, 1e-6) << "on the centre line";
    EXPECT_EQ(v[0]->par[1], 3.0) << "seen from the bottom, nearer its middle than the top on a tie";
  }
}

// Partners whose middles lie on the same side of the plank give no V-cut; the
// adjust walk then cuts the end plainly.
TEST_F(VCut, PartnersOnOneSideGiveNone) {
  Corner({-1, 1, 0}, {-1, 0.2, 0});
  CFrameJointParams joint{};
  joint.type = kJointCut;
  EXPECT_FALSE(MakeVCutEndFromJoint(*target, joint, map, map.Entries().begin(), false, 0, nullptr));
  EXPECT_TRUE(Mcs(*target, McCode::VCutEnd).empty());
  EXPECT_NEAR(target->GetLength(), 2, 1e-9);
}

// An outline corner whose previous-edge plane faces away from the next point
// makes nothing; an inside corner at the end makes a 214.
TEST_F(JointAdjust, OutlineCornersFacingAwayMakeNothing) {
  IFramePlankHandler& plank = NewPlank(0, 0);
  // On the top face (x along the plank, y across 0..0.045): a point at the end,
  // walked with the outline's material on the right.
  double a[2] = {1.9, 0.0}, c[2] = {1.95, 0.0225}, b[2] = {1.9, 0.045};
  EXPECT_FALSE(MakeVCutFromCorner(plank, false, 0, a, c, b)) << "the previous edge's plane faces away from B";
  double a2[2] = {1.9, 0.045}, c2[2] = {1.95, 0.0225}, b2[2] = {1.9, 0.0};
  EXPECT_TRUE(MakeVCutFromCorner(plank, false, 0, a2, c2, b2));
  EXPECT_EQ(Mcs(plank, McCode::VCutEnd).size(), 1u);
  EXPECT_FALSE(MakeVCutFromCorner(plank, false, 4, a2, c2, b2)) << "end faces have no outline corners";
}

// --- joint markings -----------------------------------------------------------------------------

struct Marking : JointAdjust {
  // The beam along x; its top face at z 0.095 is face 0.
  PlaneEq TopOf(IFramePlankHandler& plank) { return CFramePlankBody(&plank).faces[0].plane; }
  // A meeting plank through the beam's top at x 1, rising along its own axis by
  // the angle, along y (across) or along x.
  static CFramePlankFrame Meeting(bool across, double rise) {
    CFramePlankFrame f;
    const FrameVec x =
        across ? FrameVec{0, std::cos(rise), std::sin(rise)} : FrameVec{std::cos(rise), 0, std::sin(rise)};
    const FrameVec y = across ? FrameVec{-1, 0, 0} : FrameVec{0, 1, 0};
    f.X = x;
    f.Y = y;
    f.Z = x.Cross(y);
    f.W = 0.045;
    f.H = 0.095;
    f.L = 2;
    const FrameVec centre = across ? FrameVec{1.0, 0, 0.095} : FrameVec{1.0, 0, 0.095};
    f.S = centre - x * 1.0 - f.Z * (f.H / 2);
    f.E = f.S + x * 2.0;
    return f;
  }
};

TEST_F(Marking, TheTextNamesTheMeetingPlankInTheDimensionUnits) {
  IFramePlankHandler& beam = NewPlank(0, 0);
  IFramePlankHandler& post = NewPlank(1.0, -1, kPi / 2);
  post.SetId("P12");
  struct Case {
    int lengthUnit;
    std::string text;
  };
  for (const Case& c : {Case{0, "P12/P12/2.000"}, Case{4, "P12/P12/6'-6 47/64\""}}) {
    Host().MutableDb().dimensionUnits.units.lengthUnit = c.lengthUnit;
    Host().MutableDb().dimensionUnits.units.lengthDecimals = 3;
    EXPECT_EQ(JointMarkingText("<id>/<ID>/<l>", post.GetId(), post.GetLength()), c.text);
  }
  (void)beam;
}

// Of the meeting plank's two face pairs the one whose trace runs along the
// marked face's y axis gives the lines, whichever way the plank crosses.
TEST_F(Marking, ACrossingAtAnAnglePicksTheFacePairAlongTheFaceYAxis) {
  for (bool across : {true, false}) {
    IFramePlankHandler& beam = NewPlank(0, across ? 0 : 3);
    CFramePlankFrame meeting = Meeting(across, 0.5);
    if (!across) meeting.S.y += 3, meeting.E.y += 3;
    CFrameAdjustSettings settings(true);
    settings.marks.marktext = "x";
    settings.marks.marklines = 0;
    AddJointMarking(CFramePlankBody(meeting), settings, TopOf(beam), beam);
    const std::vector<const CFrameMcBase*> lines = Mcs(beam, McCode::Marking);
    ASSERT_EQ(lines.size(), 2u) << across;
    for (const CFrameMcBase* line : lines) {
      EXPECT_NEAR(line->par[1], line->par[3], 1e-6) << "along y, across " << across;
      EXPECT_EQ(line->par[8], 1.0);
    }
    EXPECT_LT(lines[0]->par[1], lines[1]->par[1]) << "the first line has the smaller x";
    EXPECT_EQ(GS::FromUtf16(lines[0]->options, CC_UTF8), "x");
    EXPECT_TRUE(lines[1]->options.empty());
    EXPECT_EQ(settings.markings, 1);
  }
}

TEST_F(Marking, CentreLineFlagsAndPlanesThatAreNoFace) {
  IFramePlankHandler& beam = NewPlank(0, 0);
  const CFramePlankFrame meeting = Meeting(true, 0.5);
  CFrameAdjustSettings settings(true);
  settings.marks.marklines = -1;
  settings.marks.markdir = 1;
  PlaneEq off = TopOf(beam);
  off.d -= 0.002;
  AddJointMarking(CFramePlankBody(meeting), settings, off, beam);
  EXPECT_TRUE(Mcs(beam, McCode::Marking).empty()) << "0.002 off the face";
  AddJointMarking(CFramePlankBody(meeting), settings, TopOf(beam), beam);
  const std::vector<const CFrameMcBase*> line = Mcs(beam, McCode::Marking);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_NEAR(line[0]->par[1], 1.0, 1e-3) << "the centre line";
  EXPECT_EQ(line[0]->par[10], 6.0) << "bit 1 markdir, bit 2 marklines -1";
  EXPECT_EQ(line[0]->par[9], 0.0);
}

// --- marking places -------------------------------------------------------------------------------

TEST_F(JointAdjust, FreeMarkingPositionsAvoidGroovesAndDrillsThatComeThrough) {
  IFramePlankHandler& plank = NewPlank(0, 0);
  EXPECT_DOUBLE_EQ(FindFreeMarkingPos(plank, PlankFace::Top, 0.5, 0.2), 0.5) << "nothing there";
  // From 0.55 to 0.65: the groove lies to one side of its line.
  plank.GetMcList().Add(std::make_unique<CFrameMcGroove>(0.65, 0, 0.65, 0.045, 0.01, 0.1, 0, 0, 1), kMcStateNew);
  EXPECT_NEAR(FindFreeMarkingPos(plank, PlankFace::Top, 0.47, 0.2), 0.35, 1e-6) << "below is nearer";
  EXPECT_NEAR(FindFreeMarkingPos(plank, PlankFace::Top, 0.52, 0.2), 0.65, 1e-6) << "above is nearer";
  EXPECT_DOUBLE_EQ(FindFreeMarkingPos(plank, PlankFace::Front, 0.5, 0.2), 0.5) << "the groove lies on side 1";
  struct Case {
    double depth;
    bool blocks;
  };
  for (const Case& c : {Case{0.02, false}, Case{0.0, true}}) {
    IFramePlankHandler& other = NewPlank(0, 1 + c.depth * 100);
    auto drill = CFrameMcBase::CreateByType(McCode::Drill);
    drill->par[1] = 1.2;
    drill->par[3] = 0.02;
    drill->par[4] = c.depth;
    drill->par[5] = 3;  // opposite side 1
    other.GetMcList().Add(std::move(drill), kMcStateNew);
    EXPECT_EQ(FindFreeMarkingPos(other, PlankFace::Top, 1.15, 0.1) != 1.15, c.blocks) << c.depth;
  }
}

// The begin face lies across from the end face, not from the bottom: a drilling
// through from the bottom leaves a text on the begin face where it is.
TEST_F(JointAdjust, ADrillingThroughFromTheBottomLeavesTheBeginFaceFree) {
  IFramePlankHandler& plank = NewPlank(0, 0);
  auto drill = CFrameMcBase::CreateByType(McCode::Drill);
  drill->par[1] = 0.05;
  drill->par[3] = 0.02;
  drill->par[5] = SideOf(PlankFace::Bottom);
  plank.GetMcList().Add(std::move(drill), kMcStateNew);
  EXPECT_NE(FindFreeMarkingPos(plank, PlankFace::Top, 0.04, 0.02), 0.04) << "it comes through the top";
  EXPECT_DOUBLE_EQ(FindFreeMarkingPos(plank, PlankFace::Begin, 0.04, 0.02), 0.04);
}

TEST(SegmentBoxList, OverlappingCollinearLinesReportTheShorter) {
  struct Case {
    double from, to;  // the second line, on the first's line (0..1)
    double across;    // moved off the line
    bool reported;
  };
  const Case cases[] = {{0.7, 1.3, 0, true}, {0.995, 1.595, 0, false}, {0.2, 0.5, 0.01, false}, {1.3, 0.7, 0, true}};
  for (const Case& c : cases) {
    SegmentBoxList list;
    CLine2D a, b;
    a.Set(0, 0, 1, 0);
    b.Set(c.from, c.across, c.to, c.across);
    const int ownerA = 1, ownerB = 2;
    list.Add(a, &ownerA, 0, 0.1);
    list.Add(b, &ownerB, 0, 0.1);
    std::set<const void*> owners;
    EXPECT_EQ(list.FindOverlaps(owners), c.reported) << c.from;
    if (c.reported) {
      EXPECT_EQ(owners, (std::set<const void*>{&ownerB}));
    }
  }
}

}  // namespace

namespace {

// An edge along the plank with outline material on both sides bounds nothing; one
// with material on its left alone (the outline's inside) asks for a side cut; an
// edge across the plank cuts the end its right normal points to.
TEST_F(JointAdjust, OutlineEdgesAlongThePlankCutOnlyWhereTheyBound) {
  IFramePlankHandler& plank = NewPlank(0, 0);
  const auto rect = [](double x1, double y1, double x2, double y2) {
    CklgeoPoly poly;
    poly.SetRect(x1, y1, x2, y2);
    return poly;
  };
  const double s[2] = {0.2, 0.02}, t[2] = {1.8, 0.02};
  const int before = SideCutRunsAsked();
  EXPECT_FALSE(CutAlongOutlineEdge(plank, 0, s, t, rect(0, -0.1, 2, 0.2))) << "material on both sides";
  EXPECT_EQ(SideCutRunsAsked(), before);
  EXPECT_TRUE(CutAlongOutlineEdge(plank, 0, s, t, rect(0, 0.02, 2, 0.2)));
  EXPECT_EQ(SideCutRunsAsked(), before + 1);
  EXPECT_FALSE(CutAlongOutlineEdge(plank, 4, s, t, rect(0, 0.02, 2, 0.2))) << "no end face";
  // Across the plank at x 1.5, right normal +x: the end is cut there (end type 1).
  const double a[2] = {1.5, 0.0}, b[2] = {1.5, 0.045};
  EXPECT_TRUE(CutAlongOutlineEdge(plank, 0, a, b, rect(0, 0, 1.5, 0.045)));
  ASSERT_EQ(Mcs(plank, McCode::AngledEndingEnd).size(), 1u);
  EXPECT_TRUE(Mcs(plank, McCode::AngledEndingBegin).empty());
}

// Fitting a plank to outlines on its top face (x along the plank 0..2, y across
// 0..0.045), each given in both orders of its points. A V-cut notch that moves the
// begin leaves the square cut where the outline has it in the world.
TEST_F(JointAdjust, FitPlankToOutlineCutsWhereTheOutlineBounds) {
  const auto poly = [](std::vector<std::vector<double>> points, bool reversed) {
    if (reversed) std::reverse(points.begin(), points.end());
    CklgeoPoly p;
    for (const auto& q : points) p.AddPoint(q[0], q[1]);
    p.CloseContour();
    p.Finish();
    return p;
  };
  struct Case {
    const char* what;
    std::vector<std::vector<double>> points;
    int cuts, endCuts, vCuts, slabs, sideCuts;
    double length = 2;
  };
  const Case cases[] = {
      {"square across at 1.5, reaching beyond the plank", {{-1, -1}, {1.5, -1}, {1.5, 1}, {-1, 1}}, 1, 1, 0, 0, 0},
      {"square across at 1.5, drawn on the face's edges", {{0, 0}, {1.5, 0}, {1.5, 0.045}, {0, 0.045}}, 1, 1, 0, 0, 0},
      {"the whole face: nothing to cut", {{0, 0}, {2, 0}, {2, 0.045}, {0, 0.045}}, 0, 0, 0, 0, 0},
      {"beside the plank", {{0, 0.1}, {2, 0.1}, {2, 0.2}, {0, 0.2}}, 0, 0, 0, 0, 0},
      {"ripped along at 0.02", {{-1, 0.02}, {3, 0.02}, {3, 1}, {-1, 1}}, 1, 0, 0, 0, 1},
      {"a rebate at the end, on the face",
       {{0, 0}, {2, 0}, {2, 0.02}, {1.5, 0.02}, {1.5, 0.045}, {0, 0.045}},
       1,
       0,
       0,
       1,
       0},
      {"a rebate at the end, the outline beyond the plank",
       {{-1, -1}, {1.5, -1}, {1.5, 0.02}, {3, 0.02}, {3, 1}, {-1, 1}},
       1,
       0,
       0,
       1,
       0},
      {"a fishtail notch into the end", {{-1, -1}, {2.5, -1}, {1.9, 0.0225}, {2.5, 1}, {-1, 1}}, 1, 0, 1, 0, 0, 1.9},
      {"a fishtail notch into the begin, square across at 1.5",
       {{-0.5, -1}, {1.5, -1}, {1.5, 1}, {-0.5, 1}, {0.1, 0.0225}},
       2,
       1,
       1,
       0,
       0,
       1.9},
  };
  for (const Case& c : cases) {
    for (const bool reversed : {false, true}) {
      IFramePlankHandler& plank = NewPlank(0, 0);
      const std::size_t before = plank.GetMcList().Count();
      const int sideCuts = SideCutRunsAsked();
      EXPECT_EQ(FitPlankToOutline(plank, 0, poly(c.points, reversed)), c.cuts) << c.what << " " << reversed;
      EXPECT_EQ(int(Mcs(plank, McCode::AngledEndingEnd).size()), c.endCuts) << c.what << " " << reversed;
      EXPECT_EQ(int(Mcs(plank, McCode::VCutBegin).size() + Mcs(plank, McCode::VCutEnd).size()), c.vCuts)
          << c.what << " " << reversed;
      EXPECT_EQ(SideCutRunsAsked() - sideCuts, c.sideCuts) << c.what << " " << reversed;
      EXPECT_EQ(int(plank.GetMcList().Count() - before) - c.endCuts - c.vCuts, c.slabs) << c.what << " " << reversed;
      EXPECT_NEAR(plank.GetLength(), c.length, 1e-9) << c.what << " " << reversed;
      for (const CFrameMcBase* m : Mcs(plank, McCode::AngledEndingEnd))
        EXPECT_NEAR(m->par[3], 0.5, 1e-9) << c.what << " " << reversed << ": the end cut at 1.5 in the world";
    }
  }
}

}  // namespace

namespace {

// The run with the executors installed: an L of two planks is mitred once, the
// walk over both planks finding the pair joined already. The far ends are fixed
// points, so that each plank is joined at the corner.
TEST_F(JointAdjust, JoinPlankEndsMitresAnLOnce) {
  IFramePlankHandler& a = NewPlank(0, 0);
  IFramePlankHandler& b = NewPlank(2, 0, kPi / 2);
  CFramePlankList list;
  list.Add(a, 0);
  list.Add(b, 0);
  CFrameJoinEndsSettings settings;
  settings.maxExtension = 50;
  settings.fixedPoints = {Frame(a).S, Frame(b).E};
  EXPECT_EQ(JoinPlankEnds(list, settings), 1);
  EXPECT_EQ(Mcs(a, McCode::AngledEndingEnd).size(), 1u);
  EXPECT_EQ(Mcs(b, McCode::AngledEndingBegin).size(), 1u);
  EXPECT_NEAR(a.GetLength(), 2.0225, 1e-6) << "to the outer corner";
  EXPECT_NEAR(b.GetLength(), 2.0225, 1e-6);
}

// Without fixed points each plank of an L is cut at the end that lies at the
// corner, whichever way the two planks run.
TEST_F(JointAdjust, JoinPlankEndsCutsTheEndsAtTheCornerWhicheverWayThePlanksRun) {
  struct Case {
    bool aFromCorner, bFromCorner;  // the plank begins at the corner (2, 0)
  };
  const Case cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a from the corner " << c.aFromCorner << ", b " << c.bFromCorner);
    // a: 2 m along x to the corner; b: 0.4 m along y from it.
    IFramePlankHandler& a = c.aFromCorner ? NewPlank(2, 0, kPi, 2) : NewPlank(0, 0, 0, 2);
    IFramePlankHandler& b = c.bFromCorner ? NewPlank(2, 0, kPi / 2, 0.4) : NewPlank(2, 0.4, -kPi / 2, 0.4);
    CFramePlankList list;
    list.Add(a, 0);
    list.Add(b, 0);
    CFrameJoinEndsSettings settings;
    settings.maxExtension = 50;
    EXPECT_EQ(JoinPlankEnds(list, settings), 1);
    EXPECT_NEAR(a.GetLength(), 2.0225, 1e-6) << "to the outer corner";
    EXPECT_NEAR(b.GetLength(), 0.4225, 1e-6) << "the short plank too, not cut at its far end";
    EXPECT_EQ(Mcs(a, c.aFromCorner ? McCode::AngledEndingBegin : McCode::AngledEndingEnd).size(), 1u)
        << "the mitre at a's corner end";
    EXPECT_EQ(Mcs(b, c.bFromCorner ? McCode::AngledEndingBegin : McCode::AngledEndingEnd).size(), 1u)
        << "the mitre at b's corner end";
  }
}

// Each plank of a corner is joined at its end at the corner and only there: the
// corner at either end of the first plank, the second turning either way from it,
// square or at an angle, each of the two beginning or ending at the corner.
TEST_F(JointAdjust, JoinPlankEndsJoinsTheEndsAtTheCornerAtEitherEndTurningEitherWay) {
  const FrameVec corner{1, 1, 0};
  int cases = 0;
  for (const double aAway : {0.0, kPi})  // the direction a runs away from the corner
    for (const bool aBegins : {true, false})
      for (const double turn : {kPi / 2, -kPi / 2, kPi / 3, -kPi / 3, 2 * kPi / 3, -2 * kPi / 3})
        for (const bool bBegins : {true, false}) {
          const double bAway = aAway + turn;
          SCOPED_TRACE(testing::Message() << "a away " << aAway << (aBegins ? " from" : " to") << " the corner, b turned "
                                          << turn << (bBegins ? " from" : " to") << " it");
          const FrameVec aFar = corner + FrameVec{std::cos(aAway), std::sin(aAway), 0} * 2;
          const FrameVec bFar = corner + FrameVec{std::cos(bAway), std::sin(bAway), 0} * 0.4;
          IFramePlankHandler& a =
              aBegins ? NewPlank(corner.x, corner.y, aAway, 2) : NewPlank(aFar.x, aFar.y, aAway + kPi, 2);
          IFramePlankHandler& b =
              bBegins ? NewPlank(corner.x, corner.y, bAway, 0.4) : NewPlank(bFar.x, bFar.y, bAway + kPi, 0.4);
          CFramePlankList list;
          list.Add(a, 0);
          list.Add(b, 0);
          CFrameJoinEndsSettings settings;
          settings.maxExtension = 50;
          EXPECT_EQ(JoinPlankEnds(list, settings), 1);
          for (auto [plank, begins, length] : {std::tuple{&a, aBegins, 2.0}, std::tuple{&b, bBegins, 0.4}}) {
            ASSERT_EQ(plank->DeleteState(), kDeleteNone);
            EXPECT_GE(plank->GetLength(), length) << "reaches the outer corner";
            EXPECT_LT(plank->GetLength(), length + 0.05) << "and no farther";
            EXPECT_EQ(Mcs(*plank, begins ? McCode::AngledEndingBegin : McCode::AngledEndingEnd).size(), 1u) << "the mitre at the corner end";
            EXPECT_TRUE(Mcs(*plank, begins ? McCode::AngledEndingEnd : McCode::AngledEndingBegin).empty()) << "the far end uncut";
            const CFramePlankFrame f = Frame(*plank);
            EXPECT_NEAR(((begins ? f.E : f.S) - corner).Length(), length, 1e-6) << "the far end where it was";
          }
          ++cases;
        }
  EXPECT_EQ(cases, 48);
}

// Plates meeting end to end on one line have no mitre: the run joins nothing and
// says so once for the pair, the plates as they were.
TEST_F(JointAdjust, JoinPlankEndsLogsPlanksMeetingOnOneLine) {
  IFramePlankHandler& a = NewPlank(0, 0, 0, 1.2);
  IFramePlankHandler& b = NewPlank(1.2, 0, 0, 0.8);
  a.SetId("PLATE-1");
  b.SetId("PLATE-2");
  CFramePlankList list;
  list.Add(a, 0);
  list.Add(b, 0);
  CFrameJoinEndsSettings settings;
  settings.maxExtension = 50;
  settings.filter.conntype = kConnEndToEnd;
  const std::size_t mark = LogText().size();
  EXPECT_EQ(JoinPlankEnds(list, settings), 0);
  const std::string logged = LogText().substr(mark);
  const std::string line = "planks \"PLATE-1\" and \"PLATE-2\" meet on one line";
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "once for the pair\n" << logged;
  EXPECT_NEAR(a.GetLength(), 1.2, 1e-9);
  EXPECT_NEAR(b.GetLength(), 0.8, 1e-9);
  EXPECT_EQ(a.GetMcList().Count() + b.GetMcList().Count(), 0u);
}

// Joined to side with mitred ends, planks on one line have no mitre either: the
// run joins nothing and says so once for the pair, the planks as they were.
TEST_F(JointAdjust, AMitredJoinToSideLogsPlanksMeetingOnOneLine) {
  IFramePlankHandler& a = NewPlank(0, 0, 0, 1.2);
  IFramePlankHandler& b = NewPlank(1.2, 0, 0, 0.8);
  a.SetId("PLATE-1");
  b.SetId("PLATE-2");
  CFramePlankList list;
  list.Add(a, 5);
  list.Add(b, 7);
  CFrameAdjustSettings settings(true);
  settings.joint.type = kJointCut;
  settings.joint.joinends = 2;
  const std::size_t mark = LogText().size();
  EXPECT_EQ(AdjustPlanksToOperators(list, settings), 0);
  const std::string logged = LogText().substr(mark);
  const std::string line = "planks \"PLATE-1\" and \"PLATE-2\" meet on one line";
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(logged.find("PLATE-2\" and \"PLATE-1"), std::string::npos) << "once for the pair\n" << logged;
  EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "once for the pair\n" << logged;
  EXPECT_NEAR(a.GetLength(), 1.2, 1e-9);
  EXPECT_NEAR(b.GetLength(), 0.8, 1e-9);
  EXPECT_EQ(a.GetMcList().Count() + b.GetMcList().Count(), 0u);
}

}  // namespace

namespace {

// In the walk a plain-cut joint into the corner is a V-cut end: counted, no
// split, and the second candidate is not cut again.
TEST_F(VCut, TheWalkMakesTheVCutForAPlainJoint) {
  Corner({-1, 1, 0}, {-1, -1, 0});
  CFramePlankList list;
  list.Add(*target, 5);
  CFrameAdjustSettings settings(true);
  settings.joint.type = kJointCut;
  AdjustTargetToCandidates(map, CFramePlankBody(target), 5, settings, list);
  EXPECT_EQ(settings.adjustments, 1);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(Mcs(*target, McCode::VCutEnd).size(), 1u);
  EXPECT_TRUE(Mcs(*target, McCode::AngledEndingEnd).empty()) << "no plain cut besides";
}

}  // namespace

namespace {

// Four plates round a rectangle, in every combination of the ways they run: each
// corner is mitred, each plate cut at both its ends and nowhere else.
TEST_F(JointAdjust, JoinPlankEndsMitresEveryCornerOfARectangleOfPlates) {
  const FrameVec corners[4] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
  int cases = 0;
  for (int ways = 0; ways < 16; ++ways) {
    SCOPED_TRACE(testing::Message() << "ways " << ways);
    std::vector<IFramePlankHandler*> plates;
    CFramePlankList list;
    for (int k = 0; k < 4; ++k) {
      FrameVec from = corners[k], to = corners[(k + 1) % 4];
      if ((ways >> k & 1) != 0) std::swap(from, to);
      const FrameVec d = to - from;
      plates.push_back(&NewPlank(from.x, from.y, std::atan2(d.y, d.x), d.Length()));
      list.Add(*plates.back(), 0);
    }
    CFrameJoinEndsSettings settings;
    settings.maxExtension = 50;
    EXPECT_EQ(JoinPlankEnds(list, settings), 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Mcs(*plates[k], McCode::AngledEndingBegin).size(), 1u) << "plate " << k;
      EXPECT_EQ(Mcs(*plates[k], McCode::AngledEndingEnd).size(), 1u) << "plate " << k;
      EXPECT_NEAR(plates[k]->GetLength(), (k % 2 == 0 ? 4 : 3) + 0.045, 1e-6) << "plate " << k << " to both outer corners";
    }
    ++cases;
  }
  EXPECT_EQ(cases, 16);
}

// Two corners, and the second corner's plank crossing the first plate in its
// middle: each plate joined at its corner only, neither cut where the other crosses.
TEST_F(JointAdjust, JoinPlankEndsLeavesAPlankCrossingTheMiddleUncut) {
  IFramePlankHandler& a = NewPlank(0, 0, 0, 2);
  IFramePlankHandler& b = NewPlank(0, 0, kPi / 2, 1);
  IFramePlankHandler& c = NewPlank(1, -1, kPi / 2, 2);
  IFramePlankHandler& d = NewPlank(1, -1, 0, 1);
  CFramePlankList list;
  for (IFramePlankHandler* plank : {&a, &b, &c, &d}) list.Add(*plank, 0);
  CFrameJoinEndsSettings settings;
  settings.maxExtension = 50;
  EXPECT_EQ(JoinPlankEnds(list, settings), 2);
  EXPECT_NEAR(a.GetLength(), 2.0225, 1e-6) << "to its corner's outer side, its end where it was";
  EXPECT_NEAR(c.GetLength(), 2.0225, 1e-6);
  EXPECT_TRUE(Mcs(a, McCode::AngledEndingEnd).empty());
  EXPECT_TRUE(Mcs(c, McCode::AngledEndingEnd).empty());
}

// A T: the stem's end runs into the bar beside the bar's ends. Only the stem is
// cut, square at the bar's face it meets (the joint gap short of it); the bar keeps
// both its ends and its length, whichever plank the run takes first, and whether
// the stem comes from one side or the other.
TEST_F(JointAdjust, InATeeOnlyTheStemIsCutAndTheBarKeepsItsEnds) {
  struct Case {
    bool stemFirst;
    double stemY, angle;  // the stem from (1, stemY) at the angle, 1 long, ending on the bar's axis
    double gap;
  } cases[] = {{true, 1, -kPi / 2, 0}, {false, 1, -kPi / 2, 0}, {true, -1, kPi / 2, 0.004}, {false, -1, kPi / 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stem first " << c.stemFirst << ", from y " << c.stemY << ", gap " << c.gap);
    IFramePlankHandler& bar = NewPlank(0, 0, 0, 2);
    IFramePlankHandler& stem = NewPlank(1, c.stemY, c.angle, 1);
    CFramePlankList list;
    list.Add(c.stemFirst ? stem : bar, 0);
    list.Add(c.stemFirst ? bar : stem, 0);
    CFrameJoinEndsSettings settings;
    settings.maxExtension = 50;
    settings.jointGap = c.gap;
    EXPECT_EQ(JoinPlankEnds(list, settings), 1);
    EXPECT_NEAR(bar.GetLength(), 2.0, 1e-6) << "the bar keeps its ends";
    EXPECT_TRUE(Mcs(bar, McCode::AngledEndingBegin).empty());
    EXPECT_TRUE(Mcs(bar, McCode::AngledEndingEnd).empty());
    const CFramePlankFrame f = Frame(stem);
    EXPECT_NEAR(std::fabs(f.E.y), 0.0225 + c.gap, 1e-6) << "the stem's end at the bar's face";
    EXPECT_NEAR(std::fabs(f.S.y), 1.0, 1e-6) << "its other end where it was";
    EXPECT_NEAR(stem.GetLength(), 1 - 0.0225 - c.gap, 1e-6) << "cut square";
  }
}

// A plank end takes one mitre in a run: a third plank meeting the corner later
// does not cut the end again and spoil the first joint.
TEST_F(JointAdjust, JoinPlankEndsCutsAPlankEndOnce) {
  IFramePlankHandler& a = NewPlank(0, 0, 0, 2);
  IFramePlankHandler& b = NewPlank(0, 0, kPi / 2, 1);
  IFramePlankHandler& c = NewPlank(0, 0, -kPi / 2, 1);
  CFramePlankList list;
  list.Add(a, 0);
  list.Add(b, 0);
  list.Add(c, 0);
  CFrameJoinEndsSettings settings;
  settings.maxExtension = 50;
  EXPECT_EQ(JoinPlankEnds(list, settings), 1);
  EXPECT_EQ(Mcs(a, McCode::AngledEndingBegin).size(), 1u);
  EXPECT_EQ(Mcs(b, McCode::AngledEndingBegin).size() + Mcs(c, McCode::AngledEndingBegin).size(), 1u)
      << "one of the two joined with a's begin, the other left as it was";
}

}  // namespace
