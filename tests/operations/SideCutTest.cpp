// Side cuts on timber planks of the stand-in host: the sawing machining of one or
// two planes on a long side, the cut by an operator plank, the side-cut command
// and the re-application of its operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Plank/PlankContainer.hpp"
#include "EnvTestSupport.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/SideCut.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kR = std::sqrt(0.5);

// The plane through p with the normal (normalised).
PlaneEq Plane(FrameVec p, FrameVec n) {
  const double len = std::sqrt(n.Dot(n));
  n = n * (1.0 / len);
  return {n.x, n.y, n.z, -n.Dot(p)};
}

struct SideCut : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
    InstallSideCutApplier();
    env = std::make_unique<CFrameOpEnv>();
    settings.plane1 = {kNaN, kNaN, kNaN, kNaN};
    settings.plane2 = {kNaN, kNaN, kNaN, kNaN};
  }
  void TearDown() override {
    env.reset();
    ResetOpAppliers();
    TimberFixture::TearDown();
  }
  // A plank along x from the origin, 100 × 200, 2 m long.
  IFramePlankHandler& Plank(FrameVec begin = {0, 0, 0}, FrameVec end = {2, 0, 0}, double width = 0.1,
                            double height = 0.2) {
    CFramePlankHandlerPlank& p = Timber(GetPlankX(Place(), true));
    p.SetBegEnd(begin, end, {0, 0, 1}, false);
    p.SetWidth(width);
    p.SetHeight(height);
    return p;
  }
  static std::vector<CFrameMcBase*> Saws(IFramePlankHandler& plank) {
    std::vector<CFrameMcBase*> out;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).TypeCode() == 305) out.push_back(&list.At(i));
    return out;
  }
  int Run(IFramePlankHandler& plank) {
    CFramePlankList list;
    list.Add(plank, kSideCutEntryTarget);
    return SideCutPlanks(env->Context(), list, settings);
  }

  std::unique_ptr<CFrameOpEnv> env;
  CFrameSideCutSettings settings;
};

// On the top (x across from the left edge y = +0.05, depth down from z = 0.2) a
// chamfer deeper at its left end is measured at the right edge, one deeper at its
// right end at the left edge.
TEST_F(SideCut, ASingleTraceIsMeasuredAtItsShallowEnd) {
  struct Case {
    PlaneEq plane;
    double par4, par5, par6, par7;
  } cases[] = {
      {Plane({0, 0.05, 0.15}, {0, 1, 1}), -0.05, -0.05, 45, 0},   // deeper at the left
      {Plane({0, -0.05, 0.15}, {0, -1, 1}), -0.05, 0.05, 0, 45},  // deeper at the right
  };
  for (const Case& c : cases) {
    IFramePlankHandler& plank = Plank();
    settings.plane1 = c.plane;
    settings.targetSurface = 1;
    settings.sawMode = 1;
    ASSERT_EQ(Run(plank), 1);
    const std::vector<CFrameMcBase*> saws = Saws(plank);
    ASSERT_EQ(saws.size(), 1u);
    const CFrameMcBase& s = *saws[0];
    EXPECT_EQ(s.par[1], 1);
    EXPECT_NEAR(s.par[4], c.par4, 1e-9);
    EXPECT_NEAR(s.par[5], c.par5, 1e-9);
    EXPECT_NEAR(s.par[6], c.par6, 1e-9);
    EXPECT_NEAR(s.par[7], c.par7, 1e-9);
    EXPECT_EQ(s.par[8], 1) << "the saw mode";
    EXPECT_EQ(s.par[15], 0) << "no automatic update, no operation";
    EXPECT_EQ(plank.GetOps().Count(), 0u);
  }
}

// Target surface 0: the side whose outward normal best matches the plane's normal,
// the opposite one for a hip cut.
TEST_F(SideCut, WithoutATargetSurfaceTheBestSideIsCut) {
  const double a = 10 * kPi / 180;
  const PlaneEq plane = Plane({0, 0.04, 0.1}, {0, std::cos(a), std::sin(a)});
  for (Int32 kind : {kSideCutSaw, kSideCutHip}) {
    IFramePlankHandler& plank = Plank();
    settings.kind = kind;
    settings.plane1 = plane;
    ASSERT_EQ(Run(plank), 1);
    const std::vector<CFrameMcBase*> saws = Saws(plank);
    ASSERT_EQ(saws.size(), 1u);
    EXPECT_EQ(saws[0]->par[1], kind == kSideCutSaw ? 4 : 2) << "kind " << kind;
  }
}

// Two planes: a V meeting inside the top makes one sawing at the meeting point as a
// saw, hip or valley cut, on the top also when the cut chooses the side; two
// chamfers meeting above it make two; a saw plane standing square to the side is
// refused.
TEST_F(SideCut, TwoPlanesMakeOneSawingWhereTheyMeetInsideElseTwo) {
  const PlaneEq left = Plane({0, 0.05, 0.2}, {0, -1, 1}), right = Plane({0, -0.05, 0.2}, {0, 1, 1});
  struct Case {
    const char* name;
    Int32 kind;
    unsigned char side;
    PlaneEq p1, p2;
    std::size_t saws;
  } cases[] = {
      {"V saw", kSideCutSaw, 1, left, right, 1},
      {"V hip", kSideCutHip, 1, left, right, 1},
      {"V valley", kSideCutValley, 1, left, right, 1},
      {"V, side chosen", kSideCutSaw, 0, left, right, 1},
      {"chamfers", kSideCutSaw, 1, Plane({0, 0.05, 0.18}, {0, 1, 1}), Plane({0, -0.05, 0.18}, {0, -1, 1}), 2},
      {"square plane", kSideCutSaw, 1, left, Plane({0, 0, 0.1}, {0, 1, 0}), 0},
  };
  for (const Case& c : cases) {
    IFramePlankHandler& plank = Plank();
    settings.kind = c.kind;
    settings.plane1 = c.p1;
    settings.plane2 = c.p2;
    settings.targetSurface = c.side;
    EXPECT_EQ(Run(plank), c.saws == 0 ? 0 : 1) << c.name;
    const std::vector<CFrameMcBase*> saws = Saws(plank);
    ASSERT_EQ(saws.size(), c.saws) << c.name;
    if (c.saws != 1) continue;
    EXPECT_EQ(saws[0]->par[1], 1) << c.name;
    EXPECT_NEAR(saws[0]->par[4], 0.05, 1e-9) << c.name << ": the meeting point's depth";
    EXPECT_NEAR(saws[0]->par[5], 0, 1e-9) << c.name << ": in the middle of the side";
    if (c.kind == kSideCutSaw) {
      EXPECT_NEAR(saws[0]->par[6], 45, 1e-9) << c.name;
      EXPECT_NEAR(saws[0]->par[7], 45, 1e-9) << c.name;
    }
  }
}

// A plane 2° off the axis is refused: no machining, the drawn id given back.
TEST_F(SideCut, APlaneTiltedAgainstTheAxisIsRefused) {
  IFramePlankHandler& plank = Plank();
  const double a = 2 * kPi / 180;
  settings.plane1 = Plane({0, 0.05, 0.15}, {std::sin(a), std::cos(a), 0});
  settings.targetSurface = 4;
  settings.autoUpdate = 1;
  const Int32 counter = plank.GetOps().OpCounter();
  EXPECT_EQ(Run(plank), 0);
  EXPECT_TRUE(Saws(plank).empty());
  EXPECT_EQ(plank.GetOps().OpCounter(), counter);
  EXPECT_EQ(plank.GetOps().Count(), 0u);
}

// Stored planes are untrusted: one with some of a, b, c not a number, or with an
// infinite coefficient, counts as not picked.
TEST_F(SideCut, APlaneThatIsNotWhollyFiniteIsNotPicked) {
  IFramePlankHandler& plank = Plank();
  const double inf = std::numeric_limits<double>::infinity();
  for (const PlaneEq& bad : {PlaneEq{kNaN, kR, kR, -0.2}, PlaneEq{0, kNaN, 1, -0.2}, PlaneEq{0, kR, kR, inf},
                             PlaneEq{0, inf, 0, 0}, PlaneEq{kNaN, kNaN, kNaN, kNaN}}) {
    settings.plane1 = bad;
    try {
      Run(plank);
      ADD_FAILURE() << "a cut without a picked plane";
    } catch (const kl::CAcadException& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Please first pick at least one cutting plane", 0), 0u) << e.what();
      EXPECT_EQ(e.errorCode, kFrameError);
    }
  }
  EXPECT_TRUE(Saws(plank).empty());
  // A broken second plane beside a good first one takes no part.
  settings.plane1 = Plane({0, 0.05, 0.15}, {0, 1, 1});
  settings.plane2 = {kNaN, 0.3, 0.2, 0};
  settings.targetSurface = 1;
  EXPECT_EQ(Run(plank), 1);
  EXPECT_EQ(Saws(plank).size(), 1u);
}

// Kind 4: an operator lying 0.02 into the target's top cuts it there with an
// operation pair; one that does not overlap gives its drawn id back.
TEST_F(SideCut, AnOperatorPlankCutsTheSideItLiesAgainst) {
  settings.kind = kSideCutByPlanks;
  settings.autoUpdate = 1;
  settings.targetSurface = 1;
  for (double z : {0.18, 0.5}) {
    IFramePlankHandler& target = Plank();
    IFramePlankHandler& op = Plank({0.5, 0, z}, {1.5, 0, z});
    const Int32 counter = target.GetOps().OpCounter();
    CFramePlankList list;
    list.Add(target, kSideCutEntryTarget);
    list.Add(op, kSideCutEntryOperator);
    const int cuts = SideCutPlanks(env->Context(), list, settings);
    if (z > 0.3) {
      EXPECT_EQ(cuts, 0);
      EXPECT_EQ(target.GetOps().OpCounter(), counter) << "the id given back";
      EXPECT_EQ(target.GetOps().Count() + op.GetOps().Count(), 0u);
      continue;
    }
    ASSERT_EQ(cuts, 1);
    const std::vector<CFrameMcBase*> saws = Saws(target);
    ASSERT_EQ(saws.size(), 1u);
    EXPECT_EQ(saws[0]->par[1], 1);
    EXPECT_NEAR(saws[0]->par[3], 2, 1e-9) << "the target's length";
    EXPECT_NEAR(saws[0]->par[4], 0.02, 1e-9);
    ASSERT_EQ(target.GetOps().Count(), 1u);
    ASSERT_EQ(op.GetOps().Count(), 1u);
    const CFrameOpBase& master = target.GetOps().At(0);
    const CFrameOpBase& partner = op.GetOps().At(0);
    EXPECT_EQ(saws[0]->par[15], master.id);
    EXPECT_TRUE(master.IsMaster());
    EXPECT_FALSE(partner.IsMaster());
    ASSERT_EQ(master.targets.size(), 1u);
    EXPECT_EQ(master.targets[0].plank, op.Guid());
    EXPECT_EQ(master.targets[0].id, partner.id);
    EXPECT_EQ(partner.targets[0].plank, target.Guid());
    EXPECT_EQ(partner.targets[0].id, master.id);
    EXPECT_TRUE(Saws(op).empty());
  }
}

// Recorded side cuts are stored with the plank and re-applied unchanged after a
// reload; with the operator gone the operation answers 1.
TEST_F(SideCut, SideCutOperationsSurviveSaveReloadAndReapply) {
  IFramePlankHandler& byPlane = Plank();
  IFramePlankHandler& target = Plank({0, 1, 0}, {2, 1, 0});
  IFramePlankHandler& op = Plank({0.5, 1, 0.18}, {1.5, 1, 0.18});
  settings.autoUpdate = 1;
  settings.plane1 = Plane({0, 0.05, 0.15}, {0, 1, 1});
  ASSERT_EQ(Run(byPlane), 1);
  CFrameSideCutSettings byOp = settings;
  byOp.kind = kSideCutByPlanks;
  CFramePlankList list;
  list.Add(target, kSideCutEntryTarget);
  list.Add(op, kSideCutEntryOperator);
  ASSERT_EQ(SideCutPlanks(env->Context(), list, byOp), 1);
  const API_Guid guids[2] = {byPlane.Guid(), target.Guid()};
  std::vector<double> before[2];
  for (int k = 0; k < 2; ++k) {
    IFramePlankHandler& p = k == 0 ? byPlane : target;
    EXPECT_EQ(p.GetOps().At(0).record[122], 1) << "the side used is recorded";
    before[k].assign(Saws(p)[0]->par, Saws(p)[0]->par + 16);
  }
  ASSERT_TRUE(env->Close());
  env = std::make_unique<CFrameOpEnv>();
  for (int k = 0; k < 2; ++k) {
    IFramePlankHandler* p = GetPlankX(guids[k], true);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetOps().Count(), 1u);
    CFrameOpBase& master = p->GetOps().At(0);
    CFrameOpApplyCtx ctx;
    ctx.plank = p;
    EXPECT_EQ(master.Apply(ctx), kOpKeep);
    EXPECT_EQ(master.applyLock, 0);
    const std::vector<CFrameMcBase*> saws = Saws(*p);
    ASSERT_EQ(saws.size(), 1u);
    for (int i = 1; i < 14; ++i) EXPECT_NEAR(saws[0]->par[i], before[k][i], 1e-9) << "par" << i;
    EXPECT_EQ(saws[0]->par[15], master.id);
  }
  // The operator plank deleted: the target's operation ends.
  IFramePlankHandler* t = GetPlankX(guids[1], true);
  CFrameOpBase& master = t->GetOps().At(0);
  master.targets[0].plank = API_Guid{};
  EXPECT_EQ(ReapplySideCutOp(master, *t, nullptr), 1);
  EXPECT_EQ(master.applyLock, 0);
}

// Edit data replaces the masked fields and is kept in the record.
TEST_F(SideCut, EditDataReplacesTheMaskedFields) {
  IFramePlankHandler& plank = Plank();
  settings.autoUpdate = 1;
  settings.targetSurface = 1;
  settings.plane1 = Plane({0, 0.05, 0.15}, {0, 1, 1});
  ASSERT_EQ(Run(plank), 1);
  CFrameOpSideCut::CEditData edit;
  CFrameSideCutSettings changed = settings;
  changed.plane1 = Plane({0, -0.05, 0.15}, {0, -1, 1});
  changed.sawMode = 1;
  std::memcpy(edit.values, &changed, sizeof changed);
  edit.mask[offsetof(CFrameSideCutSettings, plane1)] = 1;
  edit.mask[offsetof(CFrameSideCutSettings, sawMode)] = 1;
  CFrameOpBase& op = plank.GetOps().At(0);
  EXPECT_EQ(ReapplySideCutOp(op, plank, &edit), 0);
  const std::vector<CFrameMcBase*> saws = Saws(plank);
  ASSERT_EQ(saws.size(), 1u);
  EXPECT_NEAR(saws[0]->par[5], 0.05, 1e-9) << "the new plane, deeper at the right";
  EXPECT_EQ(saws[0]->par[8], 1);
  EXPECT_EQ(static_cast<signed char>(op.record[123]), 1);

  // A stored plane with one coefficient not a number cuts nothing.
  SetAt<double>(op.record, offsetof(CFrameSideCutSettings, plane1) + sizeof(double), kNaN);
  EXPECT_EQ(ReapplySideCutOp(op, plank, nullptr), 0);
  EXPECT_TRUE(Saws(plank).empty());
  EXPECT_EQ(op.applyLock, 0);
}

// A re-applied cut that makes nothing keeps its operation (answer 0) but is not
// passed as done: it is logged with the plank and the operation, and the
// command's summary counts it.
TEST_F(SideCut, AReappliedCutThatMakesNothingIsLoggedAndCounted) {
  IFramePlankHandler& plank = Plank();
  settings.autoUpdate = 1;
  settings.targetSurface = 1;
  settings.plane1 = Plane({0, 0.05, 0.15}, {0, 1, 1});
  ASSERT_EQ(Run(plank), 1);
  CFrameOpBase& op = plank.GetOps().At(0);
  EXPECT_EQ(ReapplySideCutOp(op, plank, nullptr), 0);
  EXPECT_EQ(env->OpsNotApplied(), 0u) << "a cut that applies is not counted";
  const std::size_t mark = LogText().size();
  // A plane far off the plank no longer cuts it.
  SetAt<PlaneEq>(op.record, offsetof(CFrameSideCutSettings, plane1), Plane({0, 5, 5}, {0, 1, 1}));
  EXPECT_EQ(ReapplySideCutOp(op, plank, nullptr), 0);
  EXPECT_TRUE(Saws(plank).empty());
  EXPECT_EQ(plank.GetOps().Count(), 1u);
  const std::string line = "Side cut (operation " + std::to_string(op.id) + ") not applied";
  EXPECT_NE(LogText().find(line, mark), std::string::npos) << LogText();
  EXPECT_NE(LogText().find(GS::Guid(plank.Guid()).ToString(), mark), std::string::npos) << "names the plank";
  EXPECT_EQ(env->OpsNotApplied(), 1u);
  const std::size_t summary = LogText().size();
  env.reset();
  EXPECT_NE(LogText().find("Number of operations that could not be applied=1", summary), std::string::npos)
      << LogText();
}

// Stored bytes are untrusted: a gap or an oversize that is not a finite number is
// refused with the field named, and the plank keeps its cut and the record as stored.
TEST_F(SideCut, AStoredGapOrOversizeThatIsNotANumberIsRefusedNamingIt) {
  const struct {
    const char* field;
    std::size_t at;
    double value;
  } cases[] = {
      {"gap", offsetof(CFrameSideCutSettings, gap), kNaN},
      {"top oversize", offsetof(CFrameSideCutSettings, overTop), std::numeric_limits<double>::infinity()},
      {"end oversize", offsetof(CFrameSideCutSettings, overEnds), -std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    IFramePlankHandler& plank = Plank();
    settings.autoUpdate = 1;
    settings.targetSurface = 1;
    settings.plane1 = Plane({0, 0.05, 0.15}, {0, 1, 1});
    ASSERT_EQ(Run(plank), 1);
    CFrameOpBase& op = plank.GetOps().At(0);
    SetAt<double>(op.record, c.at, c.value);
    const std::vector<unsigned char> stored = op.record;
    const std::vector<double> cut(Saws(plank)[0]->par, Saws(plank)[0]->par + 16);
    const std::size_t mark = LogText().size();
    EXPECT_EQ(ReapplySideCutOp(op, plank, nullptr), 0);
    EXPECT_NE(LogText().find(std::string("its ") + c.field + " is not a finite number", mark), std::string::npos)
        << LogText();
    EXPECT_EQ(op.record, stored);
    ASSERT_EQ(Saws(plank).size(), 1u) << "the cut as it was";
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Saws(plank)[0]->par[i], cut[i]) << "par" << i;
    EXPECT_EQ(op.applyLock, 0);
  }
  // Edit data cannot bring one in either.
  IFramePlankHandler& plank = Plank();
  settings.plane1 = Plane({0, 0.05, 0.15}, {0, 1, 1});
  settings.targetSurface = 1;
  ASSERT_EQ(Run(plank), 1);
  CFrameOpBase& op = plank.GetOps().At(0);
  const std::vector<unsigned char> stored = op.record;
  CFrameOpSideCut::CEditData edit;
  CFrameSideCutSettings changed = settings;
  changed.gap = kNaN;
  std::memcpy(edit.values, &changed, sizeof changed);
  edit.mask[offsetof(CFrameSideCutSettings, gap)] = 1;
  EXPECT_EQ(ReapplySideCutOp(op, plank, &edit), 0);
  EXPECT_EQ(op.record, stored);
  EXPECT_EQ(Saws(plank).size(), 1u);
}

// The side-cut command is one undo step under every failed host call.
TEST_F(SideCut, TheCommandIsAllOrNothing) {
  env.reset();
  AllowUnansweredPrompts();
  const API_Guid guid = Place();
  const SpTest::SweepReport report = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv& command) {
    IFramePlankHandler* plank = GetPlankX(guid, true);
    if (plank == nullptr) throw std::runtime_error("no plank");
    CFrameSideCutSettings s = settings;
    s.plane1 = Plane({0, 0.0225, 0.09}, {0, 1, 1});
    s.targetSurface = 1;
    s.autoUpdate = 1;
    CFramePlankList list;
    list.Add(*plank, kSideCutEntryTarget);
    if (SideCutPlanks(command.Context(), list, s) != 1) throw std::runtime_error("not cut");
  });
  EXPECT_GT(report.failures, 0u);
}

}  // namespace
