// Cutting plank ends, the cut-and-join command and the re-application of cut pairs
// on timber planks of the stand-in host.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Plank/PlankContainer.hpp"
#include "EnvTestSupport.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "Plank/McList.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

FrameVec Turned(double degrees) { return {std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180), 0}; }

PlaneEq PlaneAt(const FrameVec& p, const FrameVec& n) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, p, n);
  return plane;
}

struct CutJoin : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
    InstallCutApplier();
    env = std::make_unique<CFrameOpEnv>();
  }
  void TearDown() override {
    env.reset();
    CutHooks() = CFrameCutHooks();
    ResetOpAppliers();
    TimberFixture::TearDown();
  }
  // A 2 m plank of 0.045 × 0.095 along +x from the origin.
  IFramePlankHandler& NewPlank(API_Coord pos = {0, 0}) { return *GetPlankX(Place(0, pos), true); }
  static CFrameMcBase* FindMc(IFramePlankHandler& plank, McCode code) {
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).Is(code)) return &list.At(i);
    return nullptr;
  }
  static std::vector<double> Positions(IFramePlankHandler& plank, McCode code, int side) {
    std::vector<double> at;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).Is(code) && list.At(i).par[5] == side) at.push_back(list.At(i).par[1]);
    return at;
  }
  static CFramePlankFrame Frame(IFramePlankHandler& plank) { return CFramePlankBody(&plank).frame; }
  // A pick at x across the plank at the origin.
  static CFrameCutJoinData Pick(double x, Int32 mode = kCutModePerpendicular) {
    CFrameCutJoinData data;
    data.settings.mode = mode;
    data.point1 = {x, 0.3, 0};
    return data;
  }
  // The planks of the list after the command, in list order.
  static int Run(IFramePlankHandler& plank, const CFrameCutJoinData& data, CFramePlankList& list,
                 bool dropRemnants = true) {
    list.Add(plank, 0);
    return CutAndJoinPlanks(list, data, dropRemnants);
  }
  static int ApplyOps(IFramePlankHandler& plank) {
    CFrameOpApplyCtx ctx;
    ctx.plank = &plank;
    int result = 99;
    for (std::size_t i = 0; i < plank.GetOps().Count(); ++i) result = std::min(result, plank.GetOps().At(i).Apply(ctx));
    return result;
  }

  std::unique_ptr<CFrameOpEnv> env;
};

// End types 0..5 against a square plane, one 0.2° off square and one along the axis.
TEST_F(CutJoin, EndTypesAgainstSquareOffSquareAndParallelPlanes) {
  const double offNear = 1.5 - 0.0225 * std::tan(0.2 * kPi / 180), offFar = 1.5 + 0.0225 * std::tan(0.2 * kPi / 180);
  struct Case {
    int type;
    double turn;  // degrees of the plane's normal off the axis
    double length;
    bool ending;
  };
  const Case cases[] = {
      {0, 0, 1.5, false},  {1, 0, 2, true},      {2, 0, 1.5, false},      {3, 0, 1.5, false},  {4, 0, 1.5, false},
      {5, 0, 1.5, false},  {0, 0.2, offFar, true}, {1, 0.2, 2, true},     {2, 0.2, offFar, true},
      {3, 0.2, offNear, false}, {4, 0.2, offFar, false}, {5, 0.2, offFar, false},
  };
  for (const Case& c : cases) {
    IFramePlankHandler& plank = NewPlank({0, double(&c - cases)});
    const FrameVec at = Frame(plank).S + FrameVec{1.5, 0, 0};
    double moved = 0;
    ASSERT_TRUE(CutPlankEnd(plank, 0, false, 0, PlaneAt(at, Turned(c.turn)), c.type, 0, false, &moved));
    EXPECT_NEAR(plank.GetLength(), c.length, 2e-5) << "type " << c.type << " turn " << c.turn;
    EXPECT_NEAR(moved, c.length - 2, 2e-5);
    CFrameMcBase* ending = FindMc(plank, McCode::AngledEndingEnd);
    EXPECT_EQ(ending != nullptr, c.ending) << "type " << c.type << " turn " << c.turn;
    if (c.type == 1) {
      EXPECT_NEAR(ending->par[3], 0.5, 1e-5) << "minus the centre distance";
    }
  }
  for (int type = 0; type <= 5; ++type) {
    IFramePlankHandler& plank = NewPlank({5, double(type)});
    EXPECT_FALSE(CutPlankEnd(plank, 0, false, 0, PlaneAt(Frame(plank).S, {0, 1, 0}), type, 0, false, nullptr));
    EXPECT_NEAR(plank.GetLength(), 2, 1e-9);
    EXPECT_EQ(plank.GetMcList().Count(), 0u);
  }
}

TEST_F(CutJoin, ABeginCutMovesEveryMachiningAnEndCutNone) {
  IFramePlankHandler& plank = NewPlank();
  auto drill = CFrameMcBase::CreateByType(McCode::Drill);
  drill->par[1] = 1.0;
  drill->par[5] = 1;
  plank.GetMcList().Add(std::move(drill), kMcStateNew);
  ASSERT_TRUE(CutPlankEnd(plank, 0, false, 0, PlaneAt({1.8, 0, 0}, {1, 0, 0}), kCutEndStraightLong, 0, false, nullptr));
  EXPECT_DOUBLE_EQ(Positions(plank, McCode::Drill, 1)[0], 1.0);
  ASSERT_TRUE(CutPlankEnd(plank, 0, true, 0, PlaneAt({0.5, 0, 0}, {1, 0, 0}), kCutEndStraightLong, 0, false, nullptr));
  EXPECT_NEAR(Positions(plank, McCode::Drill, 1)[0], 0.5, 1e-9);
  EXPECT_NEAR(plank.GetLength(), 1.3, 1e-5);
  EXPECT_NEAR(Frame(plank).S.x, 0.5, 1e-5);
}

TEST_F(CutJoin, APlankBeyondThePlaneOrARemnantIsMarkedDeleted) {
  IFramePlankHandler& beyond = NewPlank();
  EXPECT_TRUE(CutPlankEnd(beyond, 0, false, 0, PlaneAt({-0.5, 0, 0}, {1, 0, 0}), 0, 0, false, nullptr));
  EXPECT_NE(beyond.DeleteState(), kDeleteNone);
  EXPECT_NEAR(beyond.GetLength(), 2, 1e-9) << "nothing moved";

  IFramePlankHandler& remnant = NewPlank({0, 1});
  IFramePlankHandler& kept = NewPlank({0, 2});
  for (IFramePlankHandler* p : {&remnant, &kept})
    ASSERT_TRUE(CutPlankEnd(*p, 0, false, 0, PlaneAt(Frame(*p).S + FrameVec{0.03, 0, 0}, {1, 0, 0}), 0, 0,
                            p == &remnant, nullptr));
  EXPECT_NE(remnant.DeleteState(), kDeleteNone);
  EXPECT_EQ(kept.DeleteState(), kDeleteNone) << "Shift held: the remnant stays";
  EXPECT_NEAR(kept.GetLength(), 0.03, 1e-5);
}

// Without automatic update the cut keeps the plank's ends: each piece is shortened
// by its angled ending alone, g/2 short of the plane.
TEST_F(CutJoin, AGapLeavesEachPieceHalfTheGapShort) {
  IFramePlankHandler& plank = NewPlank();
  CFrameCutJoinData data = Pick(1.2);
  data.settings.gap = 0.02;
  CFramePlankList list;
  ASSERT_EQ(Run(plank, data, list), 1);
  ASSERT_EQ(list.Count(), 2u);
  IFramePlankHandler& copy = *list[1].plank;
  EXPECT_NEAR(plank.GetLength(), 2, 1e-9);
  ASSERT_NE(FindMc(plank, McCode::AngledEndingEnd), nullptr);
  EXPECT_NEAR(FindMc(plank, McCode::AngledEndingEnd)->par[3], 0.81, 1e-9);
  // The copy is saved at once, and a save stores a plank ending where its cuts begin.
  EXPECT_NEAR(Frame(copy).S.x, 1.21, 1e-5);
  EXPECT_NEAR(Frame(copy).E.x, 2, 1e-5);
  EXPECT_EQ(plank.GetOps().Count() + copy.GetOps().Count(), 0u);
}

// With automatic update the ends go to the cut, and the recorded pair applied from
// either piece leaves them there.
TEST_F(CutJoin, ACutPairRecordedStandsWhenAppliedFromEitherPiece) {
  IFramePlankHandler& plank = NewPlank();
  CFrameCutJoinData data = Pick(1.2);
  data.settings.gap = 0.02;
  data.settings.autoUpdate = 1;
  CFramePlankList list;
  ASSERT_EQ(Run(plank, data, list), 1);
  IFramePlankHandler& copy = *list[1].plank;
  ASSERT_EQ(plank.GetOps().Count(), 1u);
  ASSERT_EQ(copy.GetOps().Count(), 1u);
  EXPECT_TRUE(plank.GetOps().At(0).IsMaster());
  for (int round = 0; round < 2; ++round) {
    EXPECT_NEAR(Frame(plank).E.x, 1.19, 1e-5);
    EXPECT_NEAR(Frame(copy).S.x, 1.21, 1e-5);
    EXPECT_NEAR(Frame(copy).E.x, 2, 1e-5);
    EXPECT_EQ(ApplyOps(round == 0 ? plank : copy), 0);
    EXPECT_EQ(plank.DeleteState(), kDeleteNone);
  }
  EXPECT_NEAR(Frame(plank).E.x, 1.19, 1e-5);
  EXPECT_NEAR(Frame(copy).S.x, 1.21, 1e-5);
  EXPECT_EQ(copy.DeleteState(), kDeleteNone);
  EXPECT_EQ(plank.GetOps().Count() + copy.GetOps().Count(), 2u);

  // Moving the copy along its axis re-makes the cut at its current begin.
  copy.Move(0.1, 0, 0);
  EXPECT_EQ(ApplyOps(copy), 0);
  EXPECT_NEAR(Frame(copy).S.x, 1.31, 1e-5);
  EXPECT_NEAR(Frame(plank).E.x, 1.29, 1e-5);

  // A new gap from the operation dialog opens around the cut as it stands.
  CFrameOpCut::CEditData edit;
  const double gap = 0.04;
  std::memcpy(edit.values + offsetof(CFrameCutSettings, gap), &gap, sizeof gap);
  std::memcpy(edit.mask + offsetof(CFrameCutSettings, gap), &gap, sizeof gap);
  CFrameOpApplyCtx ctx;
  ctx.plank = &plank;
  ctx.edit = &edit;
  EXPECT_EQ(plank.GetOps().At(0).ApplyEdit(ctx), 0);
  EXPECT_NEAR(Frame(plank).E.x, 1.28, 1e-5);
  EXPECT_NEAR(Frame(copy).S.x, 1.32, 1e-5);
  EXPECT_EQ(CutAndJoinReport(env->Context().Services(), 2), "Cut 2 pcs");
}

// The count's report is a translator's text: it is a format only while it holds the
// one count; any other conversion falls back to the English text.
TEST_F(CutJoin, TheReportOfATranslatedTextWithAnotherConversionIsNeverUsedAsAFormat) {
  const Int32 list = EnvOwn().LangRecord().strBase;
  const auto files = Test().Host().GetServices().loadString;
  const struct {
    const char* text;
    const char* report;
  } cases[] = {{"Sahattu %d kpl", "Sahattu 3 kpl"}, {"Cut %s pcs", "Cut 3 pcs"}, {"Cut %d%s", "Cut 3 pcs"},
               {"100%", "Cut 3 pcs"}, {"Cut %d pcs, 100%%", "Cut 3 pcs, 100%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Test().Host().GetServices().loadString = [&](Int32 listId, Int32 index, std::string& text) {
      if (listId == list && index == 41) {
        text = c.text;
        return true;
      }
      return files(listId, index, text);
    };
    EXPECT_EQ(CutAndJoinReport(env->Context().Services(), 3), c.report);
  }
  Test().Host().GetServices().loadString = files;
}

// The pair reaches both elements' data blocks when the command's environment closes.
TEST_F(CutJoin, ThePairIsStoredWithBothPieces) {
  IFramePlankHandler& plank = NewPlank();
  CFrameCutJoinData data = Pick(1.2);
  data.settings.autoUpdate = 1;
  CFramePlankList list;
  ASSERT_EQ(Run(plank, data, list), 1);
  const API_Guid guids[2] = {plank.Guid(), list[1].plank->Guid()};
  ASSERT_TRUE(env->Close());
  env = std::make_unique<CFrameOpEnv>();
  for (const API_Guid& g : guids) {
    IFramePlankHandler* piece = GetPlankX(g, true);
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->GetOps().Count(), 1u);
    EXPECT_EQ(piece->GetOps().At(0).type, kOpCut);
    EXPECT_EQ(piece->GetOps().At(0).IsMaster(), g == guids[0]);
    EXPECT_EQ(ApplyOps(*piece), 0);
  }
  EXPECT_NEAR(Frame(*GetPlankX(guids[0], true)).E.x, 1.2, 1e-5);
  EXPECT_NEAR(Frame(*GetPlankX(guids[1], true)).S.x, 1.2, 1e-5);
}

// A piece of a cut pair duplicated with its operations from a command nested in
// another: the copy lands in the outermost environment, is created so that its cut
// can name it and takes the cut with a counterpart of its own on the other piece;
// the original pair stays. All of it is stored. (The cut is made not to update
// itself: two live cuts at one end of the other piece would leave the last made.)
TEST_F(CutJoin, APieceDuplicatedInANestedCommandTakesItsCutAlongWithItsOwnCounterpart) {
  IFramePlankHandler& plank = NewPlank();
  CFrameCutJoinData data = Pick(1.2);
  data.settings.autoUpdate = 1;
  CFramePlankList list;
  ASSERT_EQ(Run(plank, data, list), 1);
  plank.GetOps().At(0).record[oprec::kCutAutoUpdate] = 0;
  const API_Guid master = plank.Guid(), other = list[1].plank->Guid();
  ASSERT_TRUE(env->Close());
  env = std::make_unique<CFrameOpEnv>();
  IFramePlankHandler& source = *GetPlankX(master, true);
  API_Guid copied{};
  {
    CFrameOpEnv nested;
    CFrameElemBase* copy = source.DuplicateToEnv(kDuplicateOpsIfAny);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(env->GetContainer().Contains(copy));
    copied = copy->Guid();
    ASSERT_FALSE(IsNullGuid(copied));
    ASSERT_TRUE(nested.Close());
  }
  ASSERT_TRUE(env->Close());
  env = std::make_unique<CFrameOpEnv>();
  IFramePlankHandler& copy = *GetPlankX(copied, true);
  IFramePlankHandler& piece = *GetPlankX(other, true);
  IFramePlankHandler& original = *GetPlankX(master, true);
  ASSERT_EQ(copy.GetOps().Count(), 1u);
  ASSERT_EQ(piece.GetOps().Count(), 2u);
  ASSERT_EQ(original.GetOps().Count(), 1u);
  const CFrameOpBase& mine = copy.GetOps().At(0);
  EXPECT_TRUE(mine.IsMaster());
  ASSERT_EQ(mine.targets.size(), 1u);
  EXPECT_TRUE(mine.targets[0].plank == other);
  const CFrameOpBase* theirs = piece.GetOps().FindOp(mine.targets[0].id);
  ASSERT_NE(theirs, nullptr);
  ASSERT_EQ(theirs->targets.size(), 1u);
  EXPECT_TRUE(theirs->targets[0].plank == copied);
  EXPECT_EQ(theirs->targets[0].id, mine.id);
  const CFrameOpBase& first = original.GetOps().At(0);
  ASSERT_EQ(first.targets.size(), 1u);
  const CFrameOpBase* firstsPartner = piece.GetOps().FindOp(first.targets[0].id);
  ASSERT_NE(firstsPartner, nullptr);
  EXPECT_TRUE(firstsPartner->targets[0].plank == master) << "the original relation stays";
  EXPECT_NEAR(Frame(copy).E.x, 1.2, 1e-5);
  EXPECT_NEAR(Frame(piece).S.x, 1.2, 1e-5);
}

TEST_F(CutJoin, APairIsReappliedAfterASmallTurnAndDroppedAfterALargeOne) {
  for (double turn : {0.5, 2.0}) {
    IFramePlankHandler& plank = NewPlank({0, turn});
    CFrameCutJoinData data = Pick(1.2);
    data.point1.y = turn + 0.3;
    data.settings.autoUpdate = 1;
    CFramePlankList list;
    ASSERT_EQ(Run(plank, data, list), 1);
    auto& copy = dynamic_cast<CFramePlankHandlerPlank&>(*list[1].plank);
    const CFramePlankFrame f = Frame(copy);
    copy.SetBegEnd(f.S, f.S + Turned(turn) * f.L, {0, 0, 1}, false);
    const int result = ApplyOps(copy);
    if (turn < 1) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(plank.GetOps().Count() + copy.GetOps().Count(), 2u);
    } else {
      EXPECT_EQ(result, 1) << "out of line: the pair ends";
      EXPECT_EQ(plank.GetOps().Count(), 0u) << "the master is erased by the partner's answer";
    }
  }
}

// A scarf lets the pieces overlap by the joint length, with joint ends on opposite
// sides and the drillings spread over the joint.
TEST_F(CutJoin, AScarfOverlapsThePiecesWithJointEndsAndDrillings) {
  struct Case {
    Int32 count;
    std::vector<double> offsets;  // from the joint's middle
  };
  const Case cases[] = {{4, {-0.04, 0.04, -0.12, 0.12}}, {3, {-0.1, 0.1, 0}}};
  for (const Case& c : cases) {
    IFramePlankHandler& plank = NewPlank({0, double(c.count)});
    CFrameCutJoinData data = Pick(1.2, kCutModeScarf);
    data.point1.y = c.count + 0.3;
    data.settings.jointLength = 0.4;
    data.settings.drillDiameter = 0.016;
    data.settings.drillCount = c.count;
    data.settings.side = 2;
    data.settings.autoUpdate = 1;
    CFramePlankList list;
    ASSERT_EQ(Run(plank, data, list), 1);
    IFramePlankHandler& copy = *list[1].plank;
    EXPECT_NEAR(Frame(plank).E.x, 1.4, 1e-5);
    EXPECT_NEAR(Frame(copy).S.x, 1.0, 1e-5);
    ASSERT_NE(FindMc(plank, McCode::JointEndEnd), nullptr);
    ASSERT_NE(FindMc(copy, McCode::JointEndBegin), nullptr);
    EXPECT_EQ(FindMc(plank, McCode::JointEndEnd)->par[1], 2);
    EXPECT_EQ(FindMc(copy, McCode::JointEndBegin)->par[1], 4) << "the opposite side";
    for (IFramePlankHandler* p : {&plank, &copy}) {
      const bool first = p == &plank;
      const double e = first ? 1.2 : 0.2;
      std::vector<double> want;
      for (double o : c.offsets) want.push_back(e + o);
      std::vector<double> got = Positions(*p, McCode::Drill, first ? 2 : 4);
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5);
    }
    // Applied again, the joint stays as it is.
    EXPECT_EQ(ApplyOps(plank), 0);
    EXPECT_NEAR(Frame(plank).E.x, 1.4, 1e-5);
    EXPECT_NEAR(Frame(copy).S.x, 1.0, 1e-5);
    EXPECT_EQ(Positions(copy, McCode::Drill, 4).size(), std::size_t(c.count));
  }
}

TEST_F(CutJoin, AJointOnNoSideFaceIsRefusedBeforeAnyPlankIsCut) {
  for (Int32 side : {0, 5, -1, std::numeric_limits<Int32>::max()}) {
    IFramePlankHandler& plank = NewPlank();
    CFrameCutJoinData data = Pick(1.2, kCutModeScarf);
    data.settings.jointLength = 0.4;
    data.settings.side = side;
    CFramePlankList list;
    EXPECT_THROW(Run(plank, data, list), std::invalid_argument) << side;
    EXPECT_EQ(list.Count(), 1u) << side;
    EXPECT_EQ(plank.GetMcList().Count(), 0u) << side;
  }
}

TEST_F(CutJoin, TooManyDrillingsAreRefusedWithALogLine) {
  IFramePlankHandler& plank = NewPlank();
  CFrameCutSettings settings;
  settings.jointLength = 0.4;
  settings.drillDiameter = 0.016;
  settings.drillCount = kMaxJointDrills + 1;
  AddJointDrills(settings, plank, 1, 0, false);
  EXPECT_EQ(plank.GetMcList().Count(), 0u);
  EXPECT_NE(LogText().find("Joint drillings refused"), std::string::npos);
  settings.drillCount = kMaxJointDrills;
  AddJointDrills(settings, plank, 1, 0, false);
  EXPECT_EQ(plank.GetMcList().Count(), std::size_t(kMaxJointDrills));
}

TEST_F(CutJoin, ADrawnLineCutsOnlyWhereItCrossesThePlank) {
  IFramePlankHandler& plank = NewPlank();
  CFrameCutJoinData data = Pick(1.2);
  data.settings.pickMode = 2;
  data.point1 = {1.2, 0.5, 0};
  data.point2 = {1.2, 1, 0};
  CFramePlankList list;
  EXPECT_EQ(Run(plank, data, list), 0);
  EXPECT_EQ(CutAndJoinReport(env->Context().Services(), 0), "Cannot find any plank to cut");
  data.point1 = {1.0, -0.5, 0};
  data.point2 = {1.4, 0.5, 0};
  data.settings.autoUpdate = 1;
  ASSERT_EQ(CutAndJoinPlanks(list, data, true), 1);
  // Upright along the drawn line: the long corner 0.0225 × 0.4 beyond the crossing.
  EXPECT_NEAR(Frame(plank).E.x, 1.209, 1e-5);
  EXPECT_NE(FindMc(plank, McCode::AngledEndingEnd), nullptr) << "an oblique cut leaves an angled ending";
}

// A projection copy is cut through its master, and only for a pick in the floor
// plan; a board panel cuts itself by the plane moved by half the gap.
TEST_F(CutJoin, ProjectionsCutTheirMasterAndPanelsCutThemselves) {
  IFramePlankHandler& master = NewPlank();
  IFramePlankHandler& projection = NewPlank({0, 5});
  CutHooks().projectionMaster = [&](IFramePlankHandler& p) { return &p == &projection ? &master : nullptr; };
  CFrameCutJoinData data = Pick(1.2);
  CFramePlankList list;
  data.pickedInFloorPlan = false;
  EXPECT_EQ(Run(projection, data, list), 0);
  data.pickedInFloorPlan = true;
  EXPECT_EQ(CutAndJoinPlanks(list, data, true), 1);
  EXPECT_NE(FindMc(master, McCode::AngledEndingEnd), nullptr);
  EXPECT_EQ(FindMc(projection, McCode::AngledEndingEnd), nullptr);

  IFramePlankHandler& panel = NewPlank({0, 9});
  panel.kindMask = kElemKindBoard;
  std::vector<double> cutAt;
  CutHooks().boardCut = [&](IFramePlankHandler&, const PlaneEq& plane, Int32 keep) {
    cutAt.push_back(-plane.d / plane.a + keep);
    return true;
  };
  data = Pick(1.2);
  data.point1.y = 9.3;
  data.settings.gap = 0.02;
  data.keepSide = 0;
  CFramePlankList panels;
  EXPECT_EQ(Run(panel, data, panels), 1);
  ASSERT_EQ(cutAt.size(), 1u);
  EXPECT_NEAR(cutAt[0], 1.21, 1e-9);
  EXPECT_EQ(panels.Count(), 1u) << "the panel's own cut makes its copy";
}

// A failure anywhere in the command, the copy's creation included, leaves the
// project as it was.
TEST_F(CutJoin, TheCommandIsAllOrNothing) {
  env.reset();
  AllowUnansweredPrompts();
  const API_Guid guid = Place();
  const SpTest::SweepReport report = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv&) {
    CFrameCutJoinData data = Pick(1.2, kCutModeScarf);
    data.settings.jointLength = 0.4;
    data.settings.drillDiameter = 0.016;
    data.settings.drillCount = 2;
    data.settings.autoUpdate = 1;
    CFramePlankList list;
    IFramePlankHandler* plank = GetPlankX(guid, true);
    if (plank == nullptr) throw std::runtime_error("no plank");
    list.Add(*plank, 0);
    if (CutAndJoinPlanks(list, data, true) != 1) throw std::runtime_error("not cut");
  });
  EXPECT_GT(report.failures, 0u);
}

}  // namespace
