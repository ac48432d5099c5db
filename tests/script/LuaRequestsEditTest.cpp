// The plank editing requests of sp_request: cutting, joining, deleting, editing,
// operations of the current plank and adjusting a target to the operators' sides.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"
#include "EnvTestSupport.hpp"
#include "GSRoot/Guid.hpp"
#include "Operations/JointAdjust.hpp"
#include "Plank/OpBase.hpp"
#include "ScriptFixture.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::InCommand;
using coretest::Script;
using coretest::TimberFixture;

// Holds the command environment as a member, so a test can close one command and open the next to
// look at what was saved. TearDown ends the command before the base fixture is torn down beneath
// it.
struct Editing : Script {
  std::unique_ptr<CFrameOpEnv> env;
  void TearDown() override {
    env.reset();
    Script::TearDown();
  }
  // Counts the objects in the host, not in the command, so a plank created by a request shows up
  // only once the command has closed.
  static std::size_t ObjectCount() {
    kl::CElemListHolder all;
    all.Fill(HostElemType::Object, 0, true);
    return all.Count();
  }
};

TEST_F(Editing, ACutGivesTwoPiecesThatAddUpAndTheNewPiecesReferenceWorks) {
  const API_Guid g = Place();
  const std::size_t before = ObjectCount();
  env = std::make_unique<CFrameOpEnv>();
  // The plane is the set of points with pa*x + pb*y + pc*z + pd = 0, so pd = -5 puts it at x = 5,
  // past the plank's end at 2, and pd = -0.8 at x = 0.8. The GUID of the new piece is kept in a
  // global for the second command.
  EXPECT_RUNS("ac_objectopen('" + Text(g) +
              "') none = select('#', sp_request('cutplank', {pa = 1, pb = 0, pc = 0, pd = -5}))"
              " len0 = sp_request('plankinfo').len"
              " r = sp_request('cutplank', {pa = 1, pb = 0, pc = 0, pd = -0.8})"
              " piece = sp_request('plankinfo', r).guid");
  // select('#') counts the results, so 0 means that the request returned no value at all, not even
  // nil.
  EXPECT_EQ(Num("none"), 0);
  EXPECT_NEAR(Num("len0"), 2.0, 1e-9) << "a plane beside the plank leaves it as it was";
  // The answer is a plank reference beginning with '@', which plankinfo accepts while the piece
  // exists only in the command.
  ASSERT_EQ(Str("r")[0], '@');
  ASSERT_TRUE(env->Close()) << LogText();
  EXPECT_EQ(ObjectCount(), before + 1) << "the second piece is created with the command";
  env = std::make_unique<CFrameOpEnv>();
  // The GUID read before the piece was saved must still name it now. The original keeps 0 to 0.8
  // and the new piece starts at 0.8, leaving it 1.2 of the 2.0.
  EXPECT_RUNS("a = sp_request('plankinfo', '" + Text(g) +
              "') b = sp_request('plankinfo', piece)"
              " la, lb, ea, bb = a.len, b.len, a.endc.x, b.begc.x");
  EXPECT_NEAR(Num("la") + Num("lb"), 2.0, 1e-6);
  EXPECT_NEAR(Num("la"), 0.8, 1e-6);
  EXPECT_NEAR(Num("ea"), 0.8, 1e-6);
  EXPECT_NEAR(Num("bb"), 0.8, 1e-6);
  env.reset();
  // A plane without pd, one with NaN as a coefficient, and an argument that is no table at all
  // give the same error.
  for (const char* bad : {"{pa = 1, pb = 0, pc = 0}", "{pa = 0/0, pb = 0, pc = 0, pd = 0}", "5"}) {
    SCOPED_TRACE(bad);
    CFrameOpEnv again;
    EXPECT_FAILS_WITH("ac_objectopen('" + Text(g) + "') sp_request('cutplank', " + bad + ")",
                      "sp_request/CutPlank: bad plane");
  }
}

TEST_F(Editing, AnEndIsCutByThePlaneAndJoinsNeedCollinearPlanks) {
  const API_Guid g = Place(), far = Place(0, {3, 0}), beside = Place(0, {0, 1});
  env = std::make_unique<CFrameOpEnv>();
  // Each plane is positive on the part that is cut away: -x + 0.3 for x below 0.3, and x - 1.5 for
  // x above 1.5. The end is named in either letter case. The values are read after each call to
  // show that the other end stays put.
  EXPECT_RUNS("ac_objectopen('" + Text(g) +
              "') sp_request('adjustbegend', 'BEG', {pa = -1, pb = 0, pc = 0, pd = 0.3})"
              " i = sp_request('plankinfo') bx, ex = i.begc.x, i.endc.x"
              " sp_request('adjustbegend', 'end', {pa = 1, pb = 0, pc = 0, pd = -1.5})"
              " j = sp_request('plankinfo') bx2, ex2 = j.begc.x, j.endc.x");
  EXPECT_NEAR(Num("bx"), 0.3, 1e-6);
  EXPECT_NEAR(Num("ex"), 2.0, 1e-6);
  EXPECT_NEAR(Num("bx2"), 0.3, 1e-6);
  EXPECT_NEAR(Num("ex2"), 1.5, 1e-6);
  // One coefficient is not enough, the other three are not filled in with defaults.
  EXPECT_FAILS_WITH("ac_objectopen('" + Text(g) + "') sp_request('adjustbegend', 'beg', {pa = 1})",
                    "sp_request/AdjustBegEnd: bad plane");
  EXPECT_RUNS("n = select('#', sp_request('joinplanks', '" + Text(g) + "', '" + Text(beside) + "'))");
  EXPECT_EQ(Num("n"), 0) << "side by side is not in line";
  // The plank now ends at 1.5 and the far one starts at 3, so planks in line are joined even
  // across a gap.
  EXPECT_RUNS("ok = sp_request('joinplanks', '" + Text(g) + "', '" + Text(far) + "')");
  EXPECT_TRUE(lua->GetGlobalBool("ok"));
  EXPECT_FAILS_WITH("sp_request('joinplanks', '" + Text(g) + "', '@31337')",
                    "sp_request/JoinPlanks: Cannot find given plank (@31337)");
}

TEST_F(Editing, DeletingTwiceKeepsTheRequestAndATemporaryCopyIsNeverSaved) {
  const API_Guid g = Place();
  const std::size_t before = ObjectCount();
  env = std::make_unique<CFrameOpEnv>();
  // The handler is fetched once and kept, as both the reference comparison and the deletion state
  // below are read from it.
  IFramePlankHandler* plank = GetPlankX(g, true);
  // With createtemp the edit goes to a copy and the answer refers to that copy. The thickness
  // given here is what plankinfo reports as width.
  EXPECT_RUNS("r = sp_request('editplank', {guid = '" + Text(g) +
              "', createtemp = 1, thickness = 0.07})"
              " w = sp_request('plankinfo', r).width w0 = sp_request('plankinfo', '" +
              Text(g) + "').width");
  EXPECT_NE(Str("r"), MakePlankRef(*plank));
  EXPECT_NEAR(Num("w"), 0.07, 1e-9);
  EXPECT_NEAR(Num("w0"), 0.045, 1e-9) << "the plank itself is unchanged";
  // The second request must neither fail nor take back the first; the state checked next stays at
  // requested.
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') sp_request('delplank') sp_request('delplank')");
  EXPECT_EQ(plank->DeleteState(), kDeleteRequested);
  ASSERT_TRUE(env->Close()) << LogText();
  // One less than before proves both things at once: had the copy been saved, it would have made
  // up for the deleted plank and the count would be unchanged.
  EXPECT_EQ(ObjectCount(), before - 1) << "the plank is gone and its copy never came";
  // Besides a missing table, the gap must be a finite number above zero: zero, a negative value,
  // NaN (0/0), infinity (1/0) and text all get the same message.
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('editplank')", "sp_request/EditPlank: missing parameter"},
      {"sp_request('editplank', {})", "sp_request/EditPlank: parameter table.guid is missing"},
      {"sp_request('editplank', {guid = '@999'})", "sp_request/EditPlank: given plank not found or not a plank (@999)"},
      {"sp_request('boardgap', {}, 1)", "sp_request/BoardGap: missing or bad parameter"},
      {"sp_request('boardgap', {}, {gap = 0})", "sp_request/BoardGap: missing or bad parameter"},
      {"sp_request('boardgap', {}, {gap = -0.01})", "sp_request/BoardGap: missing or bad parameter"},
      {"sp_request('boardgap', {}, {gap = 0/0})", "sp_request/BoardGap: missing or bad parameter"},
      {"sp_request('boardgap', {}, {gap = 1/0})", "sp_request/BoardGap: missing or bad parameter"},
      {"sp_request('boardgap', {}, {gap = 'wide'})", "sp_request/BoardGap: missing or bad parameter"},
      {"sp_request('op_del')", "sp_request/OpDel: missing parameter"},
      {"sp_request('op_get')", "sp_request/OpGet: ac_objectopen/plank missing"},
  };
  // The cases run in a new command in which no plank has been opened, which the op_get case
  // depends on.
  CFrameOpEnv again;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  // A new plank is needed because the first one was deleted with the closed command.
  const API_Guid other = Place();
  EXPECT_FAILS_WITH("sp_request('editplank', {guid = '" + Text(other) + "', height = 1/0})",
                    "sp_request/EditPlank: bad height");
  EXPECT_RUNS("gap = sp_request('boardgap', {'" + Text(other) + "'}, {gap = 0.01})");
  EXPECT_EQ(Num("gap"), 0) << "a plank is no board";
}

TEST_F(Editing, OperationsAreListedWithTheirLinksAndDeletedById) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  env = std::make_unique<CFrameOpEnv>();
  IFramePlankHandler* pa = GetPlankX(a, true);
  IFramePlankHandler* pb = GetPlankX(b, true);
  auto master = CFrameOpBase::CreateInstance(1);
  // The operation is built by hand, so its record is filled with zeros to the size its kind
  // states. The partner's end record below is filled only if the kind has one.
  master->record.assign(master->Kind().masterSize, 0);
  master->id = pa->GetOps().NewOpId();
  // AddOp takes ownership and leaves master empty, so from here on the operation is reached
  // through the returned reference.
  CFrameOpBase& m = *pa->GetOps().AddOp(std::move(master));
  auto partner = CFrameOpBase::CreateInstance(1);
  if (partner->Kind().partnerSize != 0) partner->endRecord.assign(partner->Kind().partnerSize, 0);
  partner->id = pb->GetOps().NewOpId();
  // The link is made in both directions, each side storing the other plank's GUID and operation
  // ID. Both IDs must therefore be assigned first, and partner may be moved into its plank only
  // after its ID has been read.
  partner->AddTarget(a, m.id);
  m.AddTarget(b, partner->id);
  pb->GetOps().AddOp(std::move(partner));
  // The list is fetched again after each deletion, so n1 and n2 show the state after the unknown
  // ID and after the real one.
  EXPECT_RUNS("ac_objectopen('" + Text(a) +
              "') t = sp_request('op_get') n = #t ty = t[1].typenum id = t[1].opid"
              " lg = t[1].tbllinks[1].guid nl = #t[1].tbllinks"
              " sp_request('op_del', 12345) n1 = #sp_request('op_get')"
              " sp_request('op_del', id) n2 = #sp_request('op_get')");
  EXPECT_EQ(Num("n"), 1);
  EXPECT_EQ(Num("ty"), 1);
  EXPECT_EQ(Str("lg"), Text(b));
  EXPECT_EQ(Num("nl"), 1);
  EXPECT_EQ(Num("n1"), 1) << "an unknown id changes nothing";
  EXPECT_EQ(Num("n2"), 0);
  // Only the operation of the first plank was deleted by ID; the one on the second plank has to be
  // found through the link.
  EXPECT_EQ(pb->GetOps().Count(), 0u) << "the counterpart went with it";
  // None of these can be an operation ID: NaN, infinity, a number beyond 32 bits (2^40) and text.
  // They must be refused, whereas 12345 above is a valid number that merely matches nothing.
  for (const char* bad : {"0/0", "1/0", "2^40", "'x'"}) {
    SCOPED_TRACE(bad);
    EXPECT_FAILS_WITH("ac_objectopen('" + Text(a) + "') sp_request('op_del', " + std::string(bad) + ")",
                      "sp_request/OpDel: bad operation id");
  }
}

// The adjust request's arguments and settings table.
TEST_F(Editing, AdjustingToSideChecksItsArguments) {
  const API_Guid target = Place();
  // The quarter turn lays this plank across the target's axis at x = 1.99, just inside the
  // target's end at 2, so the last two cases have a real pair and fail on their settings alone.
  const API_Guid op = Test().Create(SpHost::MakeObject(timber, {1.99, -1}, M_PI / 2, 0.045, 0.095));
  env = std::make_unique<CFrameOpEnv>();
  const std::string t = "'" + Text(target) + "'", o = "{'" + Text(op) + "'}";
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('adjusttoside', {})", "sp_request/AdjustToSide: missing parameter"},
      {"sp_request('adjusttoside', 1, " + t + ")", "sp_request/AdjustToSide: parameter 2 must be settings table"},
      {"sp_request('adjusttoside', {}, '@12345')",
       "sp_request/AdjustToSide: parameter 3 is not valid adjustment target"},
      {"sp_request('adjusttoside', {}, " + t + ", 'x')",
       "sp_request/AdjustToSide: parameter 4 must be operator planks table"},
      {"sp_request('adjusttoside', {cutop = 0/0}, " + t + ", " + o + ")", "sp_request/AdjustToSide: bad cutop"},
      {"sp_request('adjusttoside', {keeporig = {x = 1}}, " + t + ", " + o + ")", "Lua table field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  // Whatever the adjustment makes of the pair, the answer is nothing or the
  // references of the list's targets, the target first.
  EXPECT_RUNS("r = sp_request('adjusttoside', {gap = 0, keeporig = {x = 0, y = 0, z = 0}}, " + t + ", " + o +
              ") first = r and r[1] or ''");
  // The script turns a nil answer into an empty string, so one check covers both permitted
  // outcomes.
  const std::string first = Str("first");
  EXPECT_TRUE(first.empty() || first == MakePlankRef(*GetPlankX(target, true))) << first;
}

// --- adjusting to the side of operator planks -----------------------------------------------

struct AdjustToSide : InCommand {
  void SetUp() override {
    InCommand::SetUp();
    // The executors are shared by the whole process. They are emptied before installing, so that
    // nothing left over is used, and emptied again in TearDown so that later tests do not inherit
    // them.
    JoinExecutors() = CFrameJoinExecutors();
    InstallJoinExecutors();
  }
  void TearDown() override {
    JoinExecutors() = CFrameJoinExecutors();
    InCommand::TearDown();
  }
  // An operator across the x axis at x (its faces at x -/+ 0.0225).
  API_Guid Operator(double x) { return Test().Create(SpHost::MakeObject(timber, {x, -1}, M_PI / 2, 0.045, 0.095)); }
};

// A target along x from 0 to 2 meets an operator: met mid-length it becomes two
// planks, one on each side; met at its end the end goes to the operator's near face.
// With cuttoendplane each piece reaches through to the operator's far face. The
// answer names the target and its new piece.
TEST_F(AdjustToSide, TheTargetIsCutToTheOperatorsSides) {
  // The operator's faces lie 0.0225 either side of x. At 1.0 they are 0.9775 and 1.0225, where the
  // two pieces end and begin; at 1.99 the near face is 1.9675 and no second piece arises. With
  // cuttoendplane the two values change places, so the pieces overlap across the operator's width.
  const struct {
    double x;
    const char* settings;
    int refs;
    double end;
    double copyBegin;  // of the second piece, when there is one
  } cases[] = {
      {1.0, "{}", 2, 0.9775, 1.0225},
      {1.99, "{}", 1, 1.9675, 0},
      {1.0, "{cuttoendplane = 1}", 2, 1.0225, 0.9775},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + c.settings);
    const API_Guid target = Place(), op = Operator(c.x);
    CFrameOpEnv env;
    EXPECT_RUNS(std::string("r = sp_request('adjusttoside', ") + c.settings + ", '" + Text(target) + "', {'" +
                Text(op) +
                "'}) n = #r local a = sp_request('plankinfo', r[1]) self = r[1] end1 = a.endc.x"
                " beg1 = a.begc.x if r[2] then b = sp_request('plankinfo', r[2]).begc.x end");
    EXPECT_EQ(Num("n"), c.refs);
    EXPECT_EQ(Str("self"), MakePlankRef(*GetPlankX(target, true))) << "the target first";
    EXPECT_NEAR(Num("beg1"), 0, 1e-6);
    EXPECT_NEAR(Num("end1"), c.end, 1e-6);
    if (c.refs == 2) {
      EXPECT_NEAR(Num("b"), c.copyBegin, 1e-6);
    }
    // Every case places its target at the same spot, so the pair is removed before the next one is
    // set up.
    Host().UserDelete({target, op});
  }
}

// The adjustment and its new piece are the command's one step, whatever host call fails.
TEST_F(AdjustToSide, AnAdjustmentIsOneStepUnderEveryFault) {
  const API_Guid target = Place(), op = Operator(1.0);
  // The assert turns a result without the second piece into a script error, so an incomplete
  // adjustment cannot count as a successful run.
  const std::string script =
      "local r = sp_request('adjusttoside', {}, '" + Text(target) + "', {'" + Text(op) + "'}) assert(#r == 2)";
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RunInCommand(script, false); }, options);
  // Without at least one failure the sweep would have tested nothing.
  EXPECT_GT(r.failures, 0u);
  // Counted again after the sweep, so exactly one new element must come from the undisturbed run
  // below. That run also needs the target still uncut, or the script's assert would not see two
  // pieces.
  const std::size_t before = Host().Db().Elements().size();
  EXPECT_EQ(RunInCommand(script, false), NoError) << LogText();
  EXPECT_EQ(Host().Db().Elements().size(), before + 1) << "the target's second piece is saved";
}

}  // namespace
