// Lap joints of crossing timber planks of the stand-in host: the housing and male
// grooves, the refusals, the operation pair and its re-application, the lap
// command over a selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Plank/CmdContext.hpp"
#include "Plank/PlankContainer.hpp"
#include "EnvTestSupport.hpp"
#include "Plank/McList.hpp"
#include "Operations/LapJoint.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpBlock.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/Propagation.hpp"
#include "Operations/PlankJoin.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kR = std::sqrt(0.5);

struct LapJoints : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
    InstallLapApplier();
    savedExecutors = JoinExecutors();
    env = std::make_unique<CFrameOpEnv>();
    settings.cutSide = 3;
    settings.autoUpdate = 1;
  }
  void TearDown() override {
    env.reset();
    JoinExecutors() = savedExecutors;
    ResetOpAppliers();
    TimberFixture::TearDown();
  }
  // The context of the fixture's command.
  const CFrameCmdContext& Ctx() const { return env->Context(); }
  IFramePlankHandler& Plank(FrameVec begin, FrameVec end, double width = 0.1, double height = 0.2,
                            FrameVec up = {0, 0, 1}) {
    CFramePlankHandlerPlank& p = Timber(GetPlankX(Place(), true));
    p.SetBegEnd(begin, end, up, false);
    p.SetWidth(width);
    p.SetHeight(height);
    return p;
  }
  // The female along x, 2 m from the origin.
  IFramePlankHandler& Female(double z = 0, double height = 0.2) { return Plank({0, 0, z}, {2, 0, z}, 0.1, height); }
  // The male crossing it at x = 1 at the angle (degrees) in plan.
  IFramePlankHandler& Male(double angle = 45, double height = 0.2, FrameVec up = {0, 0, 1}) {
    const double a = angle * kPi / 180;
    const FrameVec d{std::cos(a) * 0.7, std::sin(a) * 0.7, 0};
    return Plank(FrameVec{1, 0, 0} - d, FrameVec{1, 0, 0} + d, 0.1, height, up);
  }
  static std::vector<CFrameMcBase*> Grooves(IFramePlankHandler& plank) {
    std::vector<CFrameMcBase*> out;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).TypeCode() == 301) out.push_back(&list.At(i));
    return out;
  }
  static std::size_t LapOps(IFramePlankHandler& plank, bool masters) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < plank.GetOps().Count(); ++i) {
      const CFrameOpBase& op = plank.GetOps().At(i);
      if (op.type == kOpLap && op.IsMaster() == masters) ++n;
    }
    return n;
  }

  std::unique_ptr<CFrameOpEnv> env;
  CFrameLapSettings settings;
  CFrameJoinExecutors savedExecutors;
};

// A 45° cross at one level: the female housed from below, the male from above,
// each half the height deep, recorded as a lap operation pair.
TEST_F(LapJoints, A45DegreeCrossMakesOneGrooveOnEachPlank) {
  IFramePlankHandler& female = Female();
  IFramePlankHandler& male = Male();
  ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, true, true)) << LogText();
  const std::vector<CFrameMcBase*> fg = Grooves(female), mg = Grooves(male);
  ASSERT_EQ(fg.size(), 1u);
  ASSERT_EQ(mg.size(), 1u);
  EXPECT_EQ(fg[0]->par[8], 3) << "the female from its bottom";
  EXPECT_EQ(mg[0]->par[8], 1) << "the male from its top";
  EXPECT_NEAR(fg[0]->par[5], 0.1, 1e-6);
  EXPECT_NEAR(mg[0]->par[5], 0.1, 1e-6);

  ASSERT_EQ(male.GetOps().Count(), 1u);
  ASSERT_EQ(female.GetOps().Count(), 1u);
  const CFrameOpBase& m = male.GetOps().At(0);
  const CFrameOpBase& f = female.GetOps().At(0);
  EXPECT_EQ(m.type, kOpLap);
  EXPECT_EQ(m.record.size(), 72u);
  EXPECT_EQ(f.endRecord.size(), 16u);
  EXPECT_EQ(m.record[20], 1) << "the live byte";
  EXPECT_EQ(mg[0]->par[15], m.id);
  EXPECT_EQ(fg[0]->par[15], f.id);
  ASSERT_EQ(m.targets.size(), 1u);
  EXPECT_EQ(m.targets[0].plank, female.Guid());
  EXPECT_EQ(m.targets[0].id, f.id);
  EXPECT_EQ(f.targets[0].plank, male.Guid());
  EXPECT_EQ(f.targets[0].id, m.id);
  EXPECT_EQ(m.applyLock, 0);
  EXPECT_EQ(f.applyLock, 0);
}

// The refusals: a male twisted 2° about its axis, a male whose far half passes
// through the female; each logged for the female, no operations left.
TEST_F(LapJoints, RefusedLapsLogWhyAndLeaveNothing) {
  const double a = 2 * kPi / 180;
  struct Case {
    double maleHeight, femaleZ, femaleHeight, twist;
    const char* text;
  } cases[] = {
      {0.2, 0, 0.2, a, "Lap joint removed: Need to be parallel surfaces"},
      {0.5, 0.3, 0.2, 0, "Lap joint removed: Male part cuts the female part - check anchor side"},
  };
  for (const Case& c : cases) {
    const std::size_t mark = LogText().size();
    IFramePlankHandler& female = Female(c.femaleZ, c.femaleHeight);
    const FrameVec up{-kR * std::sin(c.twist), kR * std::sin(c.twist), std::cos(c.twist)};
    IFramePlankHandler& male = Male(45, c.maleHeight, up);
    EXPECT_FALSE(LapJoint(Ctx(), male, female, settings, 0, 0, true, true));
    EXPECT_NE(LogText().find(c.text, mark), std::string::npos) << LogText();
    EXPECT_TRUE(Grooves(female).empty());
    EXPECT_TRUE(Grooves(male).empty());
    EXPECT_EQ(male.GetOps().Count() + female.GetOps().Count(), 0u);
  }
}

// A plank made in the command and not saved yet has no GUID: a lap pair on it
// would name nothing and could never be made again, so the lap is refused with a
// message, and the command laps the saved planks it was given.
TEST_F(LapJoints, APlankNotSavedYetIsRefusedWithAMessage) {
  IFramePlankHandler& female = Female();
  IFramePlankHandler& male = Male();
  IFramePlankHandler* fresh = env->GetContainer().NewPlank();
  ASSERT_NE(fresh, nullptr);
  HostElementRecord rec = male.Elem();
  rec.header.guid = API_Guid{};
  fresh->OpenElem(&rec, &male.GetParams().MemoWithList());
  ASSERT_TRUE(IsNullGuid(fresh->Guid()));
  const char* text = "Lap joint not made: a plank is not saved yet";
  for (const bool freshIsMale : {true, false}) {
    const std::size_t mark = LogText().size();
    IFramePlankHandler& m = freshIsMale ? *fresh : male;
    IFramePlankHandler& f = freshIsMale ? female : *fresh;
    EXPECT_FALSE(LapJoint(Ctx(), m, f, settings, 0, 0, true, true));
    EXPECT_NE(LogText().find(text, mark), std::string::npos) << LogText();
    EXPECT_TRUE(Grooves(*fresh).empty());
    EXPECT_EQ(fresh->GetOps().Count(), 0u);
  }
  EXPECT_EQ(male.GetOps().Count() + female.GetOps().Count(), 0u) << "no operation names the fresh plank";

  const std::size_t mark = LogText().size();
  CFramePlankList list;
  list.Add(male, kLapEntryMale);
  list.Add(*fresh, kLapEntryFemale);
  list.Add(female, kLapEntryFemale);
  EXPECT_EQ(LapSelectedPlanks(Ctx(), list, settings), 2) << "the saved pair lapped";
  const std::string log = LogText().substr(mark);
  EXPECT_NE(log.find(text), std::string::npos) << log;
  EXPECT_EQ(log.find(text), log.rfind(text)) << "said once for the plank";
  EXPECT_EQ(fresh->GetOps().Count(), 0u);
  ASSERT_EQ(male.GetOps().Count(), 1u);
  EXPECT_EQ(male.GetOps().At(0).targets[0].plank, female.Guid());
}

// A negative first side width widens the housing by its magnitude.
TEST_F(LapJoints, ANegativeSideWidthWidensTheHousing) {
  double widths[2] = {};
  for (int k = 0; k < 2; ++k) {
    IFramePlankHandler& female = Female();
    IFramePlankHandler& male = Male(90);
    settings.width1 = k == 0 ? 0 : -0.01;
    ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
    ASSERT_EQ(Grooves(female).size(), 1u);
    widths[k] = Grooves(female)[0]->par[6];
  }
  EXPECT_NEAR(widths[0], 0.1, 1e-6);
  EXPECT_NEAR(widths[1], 0.11, 1e-6);
}

// Edit data replaces the masked settings and is kept in the lap record.
TEST_F(LapJoints, EditDataReplacesTheMaskedSettings) {
  IFramePlankHandler& female = Female();
  IFramePlankHandler& male = Male(90);
  ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
  CFrameOpLap::CEditData edit;
  CFrameLapSettings changed = settings;
  changed.width1 = -0.01;
  changed.thickness = 0.5;  // not masked
  std::memcpy(edit.values, &changed, sizeof changed);
  const double one = 1;
  std::memcpy(edit.mask + offsetof(CFrameLapSettings, width1), &one, sizeof one);
  CFrameOpBase& op = male.GetOps().At(0);
  EXPECT_EQ(ReapplyLapOp(op, male, &edit), 0);
  ASSERT_EQ(Grooves(female).size(), 1u);
  EXPECT_NEAR(Grooves(female)[0]->par[6], 0.11, 1e-6);
  EXPECT_EQ(GetAt<double>(op.record, 16 + offsetof(CFrameLapSettings, width1)), -0.01);
  EXPECT_EQ(GetAt<double>(op.record, 16 + offsetof(CFrameLapSettings, thickness)), 0);
}

// Lapping the pair again replaces the older lap, its operations and grooves.
TEST_F(LapJoints, ANewLapRemovesTheOverlappedOlderOne) {
  IFramePlankHandler& female = Female();
  IFramePlankHandler& male = Male();
  ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
  const Int32 older = male.GetOps().At(0).id;
  ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
  EXPECT_EQ(male.GetOps().Count(), 1u);
  EXPECT_EQ(female.GetOps().Count(), 1u);
  EXPECT_NE(male.GetOps().At(0).id, older);
  EXPECT_EQ(Grooves(male).size(), 1u);
  EXPECT_EQ(Grooves(female).size(), 1u);
}

// Three planks crossing one another, all candidates: the first is lapped with the
// other two, which are then females and not lapped with each other.
TEST_F(LapJoints, ThreeCrossingPlanksAreLappedWithoutRepeats) {
  IFramePlankHandler& a = Female();
  IFramePlankHandler& b = Plank({0.5, -1, 0}, {0.5, 1, 0});
  IFramePlankHandler& c = Plank({0.2, 1, 0}, {2.2, -1, 0});
  CFramePlankList list;
  for (IFramePlankHandler* p : {&a, &b, &c}) list.Add(*p, kLapEntryMale);
  EXPECT_EQ(LapSelectedPlanks(Ctx(), list, settings), 3);
  EXPECT_EQ(LapOps(a, true), 2u);
  EXPECT_EQ(LapOps(a, false), 0u);
  for (IFramePlankHandler* p : {&b, &c}) {
    EXPECT_EQ(LapOps(*p, true), 0u);
    EXPECT_EQ(LapOps(*p, false), 1u);
    EXPECT_EQ(Grooves(*p).size(), 1u);
  }
  EXPECT_EQ(Grooves(a).size(), 2u);
}

// The pair is stored with both planks and re-applied unchanged after a reload.
TEST_F(LapJoints, LapPairsSurviveSaveReloadAndReapply) {
  IFramePlankHandler& female = Female();
  IFramePlankHandler& male = Male();
  ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
  const API_Guid guids[2] = {male.Guid(), female.Guid()};
  std::vector<double> before[2];
  for (int k = 0; k < 2; ++k) {
    IFramePlankHandler& p = k == 0 ? male : female;
    before[k].assign(Grooves(p)[0]->par, Grooves(p)[0]->par + 16);
  }
  ASSERT_TRUE(env->Close());
  env = std::make_unique<CFrameOpEnv>();
  IFramePlankHandler* m = GetPlankX(guids[0], true);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->GetOps().Count(), 1u);
  CFrameOpApplyCtx ctx;
  ctx.plank = m;
  EXPECT_EQ(m->GetOps().At(0).Apply(ctx), kOpKeep);
  for (int k = 0; k < 2; ++k) {
    IFramePlankHandler* p = GetPlankX(guids[k], true);
    ASSERT_EQ(p->GetOps().Count(), 1u);
    EXPECT_EQ(p->GetOps().At(0).applyLock, 0);
    const std::vector<CFrameMcBase*> g = Grooves(*p);
    ASSERT_EQ(g.size(), 1u);
    for (int i = 1; i < 14; ++i) EXPECT_NEAR(g[0]->par[i], before[k][i], 1e-9) << "par" << i;
    EXPECT_EQ(g[0]->par[15], before[k][15]) << "the same operation";
  }
}

// Stored bytes are untrusted: a cut side outside 1..4 ends the operation with a
// log line; a lap that no longer meets its partner ends too.
TEST_F(LapJoints, AReappliedLapWithABadCutSideOrNoContactAnswers1) {
  for (Int32 side : {0, 7, -3}) {
    const std::size_t mark = LogText().size();
    IFramePlankHandler& female = Female();
    IFramePlankHandler& male = Male();
    ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
    CFrameOpBase& op = male.GetOps().At(0);
    SetAt<Int32>(op.record, 16, side);
    EXPECT_EQ(ReapplyLapOp(op, male, nullptr), 1);
    EXPECT_NE(LogText().find("Lap joint removed: Bad cut side", mark), std::string::npos) << LogText();
    EXPECT_EQ(op.applyLock, 0);
  }
  IFramePlankHandler& female = Female();
  auto& male = dynamic_cast<CFramePlankHandlerPlank&>(Male());
  ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
  male.SetBegEnd({1, 1, 0}, {1, 2, 0}, {0, 0, 1}, false);
  EXPECT_EQ(ReapplyLapOp(male.GetOps().At(0), male, nullptr), 1);
  EXPECT_TRUE(Grooves(male).empty());
}

// A lap that does not update automatically is otherwise left as it is; one whose
// stored cut side can never apply goes all the same, with its log line.
TEST_F(LapJoints, ALapNotUpdatingAutomaticallyWithABadCutSideIsRemoved) {
  settings.autoUpdate = 0;
  IFramePlankHandler& female = Female();
  IFramePlankHandler& male = Male();
  ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
  CFrameOpBase& op = male.GetOps().At(0);
  EXPECT_EQ(ReapplyLapOp(op, male, nullptr), 0) << "a sound lap that does not update stays";
  const std::size_t mark = LogText().size();
  SetAt<Int32>(op.record, 16, 9);
  EXPECT_EQ(ReapplyLapOp(op, male, nullptr), 1);
  EXPECT_NE(LogText().find("Lap joint removed: Bad cut side (9)", mark), std::string::npos) << LogText();
}

// A lap that cannot apply goes as a pair, with a log line, whichever of its planks is
// applied: reached from the female's side its master answered 1 too, but the pair
// stayed (with the log line saying it was removed); planks that no longer met lost
// their lap without a word.
TEST_F(LapJoints, ALapThatCannotApplyGoesAsAPairAlsoWhenReachedFromTheFemale) {
  const struct {
    const char* name;
    bool fromFemale;
    bool badSide;
  } cases[] = {
      {"bad cut side, from the male", false, true},
      {"bad cut side, from the female", true, true},
      {"no contact, from the male", false, false},
      {"no contact, from the female", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& female = dynamic_cast<CFramePlankHandlerPlank&>(Female());
    IFramePlankHandler& male = Male();
    ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
    if (c.badSide)
      SetAt<Int32>(male.GetOps().At(0).record, 16, 9);
    else
      female.SetBegEnd({0, 3, 0}, {2, 3, 0}, {0, 0, 1}, false);
    const std::size_t mark = LogText().size();
    CFrameOpApplyCtx ctx;
    ApplyPlankOps(ctx, c.fromFemale ? static_cast<IFramePlankHandler&>(female) : male);
    EXPECT_EQ(male.GetOps().Count() + female.GetOps().Count(), 0u);
    const char* line = c.badSide ? "Lap joint removed: Bad cut side (9)" : "Lap joint removed: No intersection (0)";
    EXPECT_NE(LogText().find(line, mark), std::string::npos) << LogText();
  }
}

// Adjusting hands the male (mode 2), then also the female (mode 1), to the adjust
// tool as the target of a plain cut to the other plank's end, the end chosen by
// position; the ends it chooses become the lap's end signs, and applying the lap
// again forces those ends.
TEST_F(LapJoints, AdjustingHandsThePlanksToTheAdjustToolAndKeepsTheEndsItChose) {
  for (unsigned char mode : {2, 1}) {
    SCOPED_TRACE(int(mode));
    IFramePlankHandler& female = Female();
    IFramePlankHandler& male = Male();
    std::vector<const IFramePlankHandler*> targets;
    std::vector<Int32> forced;
    JoinExecutors().adjustTargetToCandidates = [&](CFrameCandidateMap&, const CFramePlankBody& body, UInt32 flags,
                                                   CFrameAdjustSettings& adjust, CFramePlankList&) {
      EXPECT_EQ(flags, kPlankRole1 | kPlankChosen);
      EXPECT_EQ(adjust.joint.type, kJointCut);
      EXPECT_EQ(adjust.joint.endshape, 2);
      EXPECT_EQ(adjust.joint.toend, 1);
      EXPECT_TRUE(adjust.endByPosition);
      targets.push_back(body.plank);
      forced.push_back(adjust.forcedEnd);
      adjust.chosenEnd = body.plank == &male ? 1 : -1;
      ++adjust.adjustments;
    };
    settings.adjusting = mode;
    EXPECT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.front(), &male);
    EXPECT_EQ(targets.back(), mode == 1 ? &female : &male);
    EXPECT_EQ(forced, std::vector<Int32>(targets.size(), 0)) << "no end sign yet";
    ASSERT_EQ(male.GetOps().Count(), 1u);
    ASSERT_EQ(female.GetOps().Count(), 1u);
    CFrameOpBase& m = male.GetOps().At(0);
    const CFrameOpBase& f = female.GetOps().At(0);
    EXPECT_EQ(static_cast<signed char>(m.record[oprec::kLapEndSign]), 1) << "the male's end";
    EXPECT_EQ(static_cast<signed char>(f.endRecord[oprec::kLapEndEndSign]), mode == 1 ? -1 : 0)
        << "the female's begin when it was adjusted too";

    targets.clear();
    forced.clear();
    ASSERT_EQ(ReapplyLapOp(m, male, nullptr), 0) << "a groove of the pair remains";
    ASSERT_FALSE(forced.empty());
    EXPECT_EQ(forced.front(), 1) << "the male's end sign forces its end";
    if (mode == 1) {
      EXPECT_EQ(forced.back(), -1) << "the female's its begin";
    }
  }
}

// An exception while the ends are adjusted puts both apply locks back.
TEST_F(LapJoints, LocksAreRestoredWhenAdjustingThrows) {
  IFramePlankHandler& female = Female();
  IFramePlankHandler& male = Male();
  ASSERT_TRUE(LapJoint(Ctx(), male, female, settings, 0, 0, false, true));
  CFrameOpBase& m = male.GetOps().At(0);
  CFrameOpBase& f = female.GetOps().At(0);
  m.record[21] = 1;  // adjust ends
  JoinExecutors().adjustTargetToCandidates = [](CFrameCandidateMap&, const CFramePlankBody&, UInt32,
                                                CFrameAdjustSettings&,
                                                CFramePlankList&) { throw std::runtime_error("adjusting failed"); };
  EXPECT_THROW(ReapplyLapOp(m, male, nullptr), std::runtime_error);
  EXPECT_EQ(m.applyLock, 0);
  EXPECT_EQ(f.applyLock, 0);
}

// The lap command is one undo step under every failed host call.
TEST_F(LapJoints, TheCommandIsAllOrNothing) {
  env.reset();
  AllowUnansweredPrompts();
  const API_Guid one = Place();
  const API_Guid two = Place();
  {
    CFrameOpEnv setup;
    Timber(GetPlankX(two, true)).SetBegEnd({1, -0.7, 0}, {1, 0.7, 0}, {0, 0, 1}, false);
    ASSERT_TRUE(setup.Close());
  }
  const SpTest::SweepReport report = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv& command) {
    IFramePlankHandler* a = GetPlankX(one, true);
    IFramePlankHandler* b = GetPlankX(two, true);
    if (a == nullptr || b == nullptr) throw std::runtime_error("no plank");
    CFramePlankList list;
    list.Add(*a, kLapEntryMale);
    list.Add(*b, kLapEntryFemale);
    if (LapSelectedPlanks(command.Context(), list, settings) != 2) throw std::runtime_error("not lapped");
  });
  EXPECT_GT(report.failures, 0u);
}

}  // namespace
