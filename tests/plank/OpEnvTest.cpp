/*
 * Exercises the environment in which a command changes elements: handlers are opened into the
 * outermost environment's container, changed in memory, and written to the host when that
 * environment closes. A nested environment shares that container and leaves the saving to the
 * outermost, but gives back the layers it showed itself. RunEnvCommand wraps work and close in one
 * undo step, so tests compare host records before and after to show that a failed command wrote
 * nothing. Faults are placed by tracing a run's host calls and failing a chosen one.
 */
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/Tolerances.hpp"
#include "CoreFixture.hpp"
#include "EnvTestSupport.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/LibObjIndex.hpp"
#include "Plank/PlankRefs.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/UnansweredPrompt.hpp"

namespace {

// The least a handler kind adds: every save may go on, nothing is deleted behind it.
class TestHandler : public CFrameElemBase {
 public:
  // The results handed to AfterSave, in order, so a test can tell one save from two.
  std::vector<int> saves;

 protected:
  bool PrepareSave(bool, bool) override { return prepare; }
  void AfterSave(int result) override { saves.push_back(result); }
  // Reports no change of its own, so what SaveElem answers comes from the changes the test made.
  int UpdateBeforeSave() override { return kSaveNothing; }

 public:
  bool prepare = true;
};

// Asks the host directly, past the handlers, so it shows what was really written and not what
// waits in memory.
HostElementRecord Read(const API_Guid& guid) {
  HostElementRecord rec{};
  rec.header.guid = guid;
  EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  return rec;
}

struct OpEnv_ : coretest::CoreFixture {
  Int32 part = 0;
  std::vector<API_Guid> planks;

  void SetUp() override {
    coretest::CoreFixture::SetUp();
    // The tests rely on these defaults: 0.045 is the width seen wherever nothing was saved, and
    // 0.25 is the offset that enters the cut plane height.
    part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Plank", GS::Guid::Generate(), 1.0, 0.1,
                                                 {SpHost::NumberParam("iWidth", HostParType::Length, 0.045),
                                                  SpHost::NumberParam("iUseCutPlane2D", HostParType::Integer, 0),
                                                  SpHost::NumberParam("iCutPlaneGlobZ", HostParType::Length, -999),
                                                  SpHost::NumberParam("iProjLevelOff", HostParType::Length, 0.25)}));
    // The planks start at x 0, 1 and 2 and are 1 long and 0.1 wide, so neighbours touch. The
    // object index test and the moved position of the last plank build on this.
    for (int i = 0; i < 3; ++i) planks.push_back(Test().Create(SpHost::MakeObject(part, {double(i), 0}, 0, 1, 0.1)));
  }

  // A handler of the element registered in the outermost environment.
  TestHandler& OpenIn(CFrameOpEnv& env, const API_Guid& guid) {
    auto h = std::make_unique<TestHandler>();
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, guid, rec);
    h->OpenElem(&rec);
    // The container takes ownership, and through a nested environment it is the outermost's. The
    // returned reference therefore outlives the nested environment.
    return static_cast<TestHandler&>(env.GetContainer().Add(std::move(h)));
  }
  static double Width(const API_Guid& guid) {
    // Opens the element's parameters through a handler of its own, so a width still waiting in a
    // TestHandler is not seen.
    kl::CParamHandler p;
    EXPECT_TRUE(p.OpenElem(HostElemType::Object, guid, false, false));
    return p.GetNumX("iWidth");
  }
  static void SetWidth(TestHandler& h, double w) { EXPECT_TRUE(h.GetParams().SetNum("iWidth", w)); }
  std::vector<HostElementRecord> Records() const {
    std::vector<HostElementRecord> out;
    for (const API_Guid& g : planks) out.push_back(Read(g));
    return out;
  }
  static bool Same(const std::vector<HostElementRecord>& a, const std::vector<HostElementRecord>& b) {
    if (a.size() != b.size()) return false;
    // Compares whole records byte by byte, the header with its modification stamp included, so it
    // notices more than a changed width.
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
    return true;
  }
  // The environment's changes as one command: widen the planks, move the last one.
  GSErrCode WidenAll(double w) {
    // The environment lives for this one call, so a second WidenAll starts with an empty container
    // and opens the planks anew.
    CFrameOpEnv env;
    return RunEnvCommand(env, true, [&] {
      for (const API_Guid& g : planks) SetWidth(OpenIn(env, g), w);
      // The last plank was opened in the loop above, so it is found in the container; its move
      // adds 0.5 to x on each run that succeeds.
      static_cast<TestHandler*>(env.GetContainer().Find(planks.back()))->Move(0.5, 0, 0);
    });
  }
};

TEST_F(OpEnv_, NoEnvironmentIsAnErrorNamingItself) {
  try {
    GetOpEnvX();
    FAIL() << "no environment must throw";
  } catch (const kl::CAcadException& e) {
    EXPECT_STREQ(e.what(), "CFrameSettings::GetOpEnvX: No environment");
    EXPECT_EQ(e.errorCode, kFrameError);
  }
  // Looking up an element needs an open environment too, and says so with the same exception.
  EXPECT_THROW(GetElemX(planks[0], 15), kl::CAcadException);
}

TEST_F(OpEnv_, NestedEnvironmentsSaveOnceThroughTheOutermost) {
  CFrameOpEnv outer;
  {
    CFrameOpEnv inner;
    EXPECT_EQ(&GetOpEnvX(), &outer);
    EXPECT_EQ(&inner.GetContainer(), &outer.GetContainer());
    // Opened through the inner environment, the handler still lands in the outer container. That
    // is why it can be fetched after the inner one has closed and is saved with the outer.
    SetWidth(OpenIn(inner, planks[0]), 0.06);
    EXPECT_TRUE(inner.Close());
    EXPECT_EQ(Width(planks[0]), 0.045) << "a nested close saves nothing";
    EXPECT_EQ(CFrameOpEnv::Newest(), &outer);
  }
  TestHandler& h = *static_cast<TestHandler*>(GetElemX(planks[0], kElemKindHost));
  EXPECT_EQ(GetElemX(planks[0], kElemKindPlank), nullptr) << "a mask without its kind";
  SetWidth(OpenIn(outer, planks[1]), 0.07);
  EXPECT_TRUE(outer.Close());
  EXPECT_EQ(Width(planks[0]), 0.06);
  EXPECT_EQ(Width(planks[1]), 0.07);
  // Read after the close: the handlers stay in the container until Begin empties it, so `h` is
  // still valid here.
  EXPECT_EQ(h.saves, std::vector<int>{kSaveChanged}) << "saved once";
  EXPECT_EQ(CFrameOpEnv::Newest(), nullptr);
  EXPECT_TRUE(outer.Close()) << "a second close does nothing";
  outer.Begin(false);
  EXPECT_EQ(outer.GetContainer().Count(), 0u) << "Begin opens it again, empty";
}

TEST_F(OpEnv_, ACommandHandsDownTheOutermostContextWithItsServices) {
  CFrameOpEnv outer;
  CFrameCmdContext& ctx = outer.Context();
  EXPECT_EQ(&ctx.Scope(), &outer);
  EXPECT_EQ(&ctx.Services(), &Settings().Services());
  {
    CFrameOpEnv inner;
    EXPECT_EQ(&inner.Context(), &ctx) << "a nested environment hands down the outermost's";
  }
  EXPECT_EQ(&ctx.Container(), &outer.GetContainer());
  TestHandler& h = OpenIn(outer, planks[0]);
  EXPECT_EQ(ctx.GetElem(planks[0], kElemKindHost), &h) << "the command's own container";
  EXPECT_EQ(ctx.GetElem(planks[0], kElemKindPlank), nullptr) << "a mask without its kind";
  const UInt32 before = Settings().LogLineCount();
  // LogF fills in a format, while Log takes its text literally, so a percent sign in it is
  // harmless. Each call adds one line.
  ctx.LogF(nullptr, "%s %d", "ten", 10);
  ctx.Log(nullptr, "100% as it is");
  EXPECT_EQ(Settings().LogLineCount(), before + 2);
}

// What a nested environment keeps of its own goes to it, though the context handed
// down is the outermost's: a layer it shows is hidden again when it ends, while the
// command goes on.
TEST_F(OpEnv_, TheContextReachesTheEnvironmentTheCommandRunsInNow) {
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  std::snprintf(layer.header.name, sizeof layer.header.name, "Nested");
  layer.header.flags = HostLayerFlag::Hidden;
  // Creating the layer also fills in its index, which the calls below use.
  ASSERT_EQ(HostAttributeCreate(&layer, nullptr), NoError);
  const auto flags = [&] {
    HostAttributeRecord now = layer;
    EXPECT_EQ(HostAttributeGet(&now), NoError);
    return now.header.flags;
  };
  CFrameOpEnv outer;
  // One reference is kept through the whole test. Innermost is worked out at each call, so it
  // follows environments that open and end later.
  const CFrameCmdContext& ctx = outer.Context();
  EXPECT_EQ(ctx.Innermost(), &outer) << "none nested: the scope";
  {
    CFrameOpEnv inner;
    EXPECT_EQ(ctx.Innermost(), &inner);
    {
      CFrameOpEnv innermost;
      EXPECT_EQ(ctx.Innermost(), &innermost) << "the newest of the chain";
    }
    ASSERT_EQ(ctx.Innermost(), &inner);
    // The nested environment is asked, so it is the one that remembers the layer and hides it
    // again at its end, not the outer one that owns the context.
    EXPECT_TRUE(ctx.Innermost()->CheckLayer(layer.header.index, false, false));
    EXPECT_EQ(flags(), 0) << "shown for the nested environment";
  }
  EXPECT_EQ(flags(), HostLayerFlag::Hidden) << "given back when the nested environment ended";
  EXPECT_EQ(ctx.Innermost(), &outer);
  outer.End();
  EXPECT_EQ(ctx.Innermost(), nullptr) << "the scope has ended";
}

TEST_F(OpEnv_, SaveElemAnswersWhatItWrites) {
  CFrameOpEnv env;
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 5}, {4, 5}, 0.3, 2.7));
  TestHandler& unchanged = OpenIn(env, planks[0]);
  EXPECT_EQ(unchanged.SaveElem(true, true), kSaveNothing);

  // One changed plank is held back in turn by its flag, by its kind and by its hotlink. The change
  // itself stays in the handler through the three refusals, so the later save still finds it.
  TestHandler& never = OpenIn(env, planks[1]);
  SetWidth(never, 0.2);
  never.flags |= kElemFlagNeverSave;
  EXPECT_EQ(never.SaveElem(true, true), kSaveNothing);
  never.flags = 0;
  never.prepare = false;
  EXPECT_EQ(never.SaveElem(true, true), kSaveNothing) << "a kind that refuses the save";
  never.prepare = true;
  never.Elem().header.hotlinkGuid = planks[2];
  EXPECT_EQ(never.SaveElem(true, true), kSaveNothing) << "an element of a hotlink";
  never.Elem().header.hotlinkGuid = API_Guid{};
  EXPECT_EQ(Width(planks[1]), 0.045);

  // A changed one: the dry run answers 1 and writes nothing, the save writes.
  EXPECT_EQ(never.SaveElem(false, false), kSaveChanged);
  EXPECT_EQ(Width(planks[1]), 0.045);
  EXPECT_EQ(never.SaveElem(true, true), kSaveChanged);
  EXPECT_EQ(Width(planks[1]), 0.2);
  // A save makes the written state the new starting point, so the same handler can be saved again
  // without repeating its change.
  EXPECT_EQ(never.SaveElem(true, true), kSaveNothing) << "saved: nothing left";

  // Own data only: saved as a change, its blocks written.
  TestHandler& data = OpenIn(env, planks[2]);
  // Neither the record nor a parameter is touched here, yet the save must answer kSaveChanged, or
  // the block would be lost.
  data.GetOwnData().store.SetChunk("TEST", 3, 1, "abc");
  EXPECT_EQ(data.SaveElem(true, true), kSaveChanged);
  {
    // A separate store read from the element proves the block reached the host.
    kl::CAcadChunkStore back;
    ASSERT_EQ(back.ReadFromElem(Read(planks[2]).header, false), NoError);
    EXPECT_NE(back.GetChunk("TEST"), nullptr);
  }
  // Marking again with false must not weaken or cancel a deletion that is already queued.
  data.MarkDeleted(true);
  data.MarkDeleted(false);
  EXPECT_EQ(data.DeleteState(), kDeleteQueued) << "queued stays queued";
  EXPECT_EQ(data.SaveElem(true, true), kSaveDeleted);

  TestHandler& other = OpenIn(env, wall);
  other.Elem().wall.thickness = 0.5;
  // A record field counts as changed only when its mask is set too. Both are set here, so what
  // stops the save is the element being a wall.
  other.Mask().wall.thickness = 1;
  EXPECT_EQ(other.SaveElem(true, true), kSaveNothing) << "not a library-part object";

  // A new element: the dry run creates nothing, the save creates and registers it.
  auto fresh = std::make_unique<TestHandler>();
  coretest::OpenNewObject(*fresh, part);
  TestHandler& created = static_cast<TestHandler&>(env.GetContainer().Add(std::move(fresh)));
  EXPECT_EQ(created.SaveElem(false, false), kSaveCreated);
  EXPECT_TRUE(IsNullGuid(created.Guid()));
  EXPECT_EQ(created.SaveElem(true, true), kSaveCreated);
  ASSERT_FALSE(IsNullGuid(created.Guid()));
  // A new element has a null GUID until it is created, so the container has to file the handler
  // under the GUID the host gave it.
  EXPECT_EQ(env.GetContainer().Find(created.Guid()), &created);
  EXPECT_EQ(Read(created.Guid()).object.fixedSize, 1) << "sizes are absolute";
  SetWidth(created, 0.3);
  EXPECT_EQ(created.SaveElem(true, true), kSaveChanged) << "changed after its creation";
  EXPECT_EQ(Width(created.Guid()), 0.3);
  env.End();
}

TEST_F(OpEnv_, CheckLayerRefusesReportsOnceAndRestoresWhatItShowed) {
  constexpr Int16 kHidden = HostLayerFlag::Hidden, kLocked = HostLayerFlag::Locked,
                  kNotMine = HostLayerFlag::NotMine, kApart = HostLayerFlag::HiddenApart;
  // With `report` on, a locked layer or one that is not the user's is refused; with it off, it is
  // accepted but left as it is. Plain hiding is cleared in either case, the second hiding flag
  // where `clearApart` asks for it, and a refused layer keeps both.
  const struct {
    Int16 flags;
    bool report;
    bool clearApart;  // the second hiding flag is cleared as well
    bool ok;
    Int16 during;  // the layer's flags while the environment is open
  } cases[] = {
      {0, true, false, true, 0},
      {kHidden, true, false, true, 0},
      {kHidden, false, false, true, 0},
      {kLocked, true, false, false, kLocked},
      {kLocked, false, false, true, kLocked},
      {kNotMine, true, false, false, kNotMine},
      {kNotMine, false, false, true, kNotMine},
      {kApart, true, false, true, kApart},
      {kHidden | kApart, true, false, true, kApart},
      {kApart, true, true, true, 0},
      {kHidden | kApart, true, true, true, 0},
      {kLocked | kApart, true, true, false, kLocked | kApart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " report " << c.report << " clear " << c.clearApart);
    HostAttributeRecord layer{};
    layer.header.typeID = HostAttrType::Layer;
    // The name is made of the flags in hexadecimal, then report and clearApart. L210, looked for
    // in the log below, is thus flags 2, reported, not clearing.
    std::snprintf(layer.header.name, sizeof layer.header.name, "L%x%d%d", c.flags, int(c.report), int(c.clearApart));
    layer.header.flags = c.flags;
    layer.layer.setting = 3;  // the integer after the header is the layer's own: never touched
    ASSERT_EQ(HostAttributeCreate(&layer, nullptr), NoError);
    {
      CFrameOpEnv env;
      EXPECT_EQ(env.CheckLayer(layer.header.index, c.report, c.clearApart), c.ok);
      // Asked a second time on purpose: the answer must not change once the layer has been shown,
      // and the report must not come again.
      EXPECT_EQ(env.CheckLayer(layer.header.index, c.report, c.clearApart), c.ok);
      HostAttributeRecord now = layer;
      ASSERT_EQ(HostAttributeGet(&now), NoError);
      EXPECT_EQ(now.header.flags, c.during);
      EXPECT_EQ(now.layer.setting, 3);
      env.End();
      ASSERT_EQ(HostAttributeGet(&now), NoError);
      EXPECT_EQ(now.header.flags, c.flags) << "restored";
    }
  }
  const std::string log = LogText();
  // Equal first and last positions mean that the text does not occur twice.
  EXPECT_EQ(log.find("You may not edit the selected layer"), log.rfind("You may not edit the selected layer"))
      << "reported once per environment";
  EXPECT_NE(log.find("Layer L210 is locked."), std::string::npos);
  CFrameOpEnv env;
  EXPECT_FALSE(env.CheckLayer(999, false, false)) << "a layer that cannot be read takes no write";
}

TEST_F(OpEnv_, ASaveOnARefusedLayerFailsTheWholeCommand) {
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  std::snprintf(layer.header.name, sizeof layer.header.name, "Locked");
  ASSERT_EQ(HostAttributeCreate(&layer, nullptr), NoError);
  HostElementRecord rec = Read(planks[1]);
  HostElementMask mask{};
  rec.header.layer = layer.header.index;
  mask.header.layer = 1;
  // The plank is put on the layer while it is unlocked, and the lock follows in the same step. The
  // mask names the layer field alone, so nothing else of the plank changes.
  ASSERT_EQ(ACAPI_CallUndoableCommand("put", [&] {
              GSErrCode err = HostElementChange(&rec, &mask, nullptr, 0, true);
              layer.header.flags = HostLayerFlag::Locked;
              return err != NoError ? err : HostAttributeModify(&layer, nullptr);
            }),
            NoError);
  AllowUnansweredPrompts();
  const auto before = Records();
  EXPECT_NE(WidenAll(0.09), NoError);
  // The other two planks lie on a layer that takes writes, yet they must stay unchanged as well.
  EXPECT_TRUE(Same(before, Records())) << "no record of the command was written";
  EXPECT_NE(LogText().find("Layer Locked is locked."), std::string::npos);
  EXPECT_NE(LogText().find("CFrameOpEnv::Close"), std::string::npos);
}

TEST_F(OpEnv_, ARefusedSaveOfTheSecondPlankLeavesEveryRecordAsItWas) {
  AllowUnansweredPrompts();
  const auto before = Records();
  for (GSErrCode code : {APIERR_NOTMINE, APIERR_GENERAL}) {
    SCOPED_TRACE(code);
    // A run without faults lists the host calls in order. From the list comes the number of the
    // second HostElementChange, the save of the second plank.
    const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] { WidenAll(0.08); });
    // The trace ran the command to its end; take it back before the faulted run.
    ASSERT_EQ(ACAPI_CallUndoableCommand("undo", [&] {
                for (const API_Guid& g : planks) {
                  // The loop runs by reference, so the distance from the start of the vector is
                  // the plank's index.
                  HostElementRecord rec = before[&g - planks.data()];
                  HostElementMask all;
                  std::memset(&all, 0xFF, sizeof all);
                  std::memset(&all.header, 0, sizeof all.header);
                  kl::CParamHandler p;
                  p.OpenElem(HostElementRecord(rec), true, false);
                  p.SetNum("iWidth", 0.045);
                  p.Close(&rec, &all);
                }
                return NoError;
              }),
              NoError);
    // The faulted run is compared with the state after the putting back, not with `before`, whose
    // headers were not written back.
    const auto reset = Records();
    Host().FailNthCall(SpTest::NthCallOf(trace, HostAPI::Slot::HostElementChange, 2), code);
    EXPECT_NE(WidenAll(0.08), NoError);
    EXPECT_TRUE(Same(reset, Records())) << "not one record written";
    EXPECT_EQ(Width(planks[0]), 0.045);
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("APIERR_NOTMINE OCCURED IN OPERATION, ADDITIONAL INFORMATION --->"), std::string::npos);
  EXPECT_NE(log.find("Number of failed/skipped element saves=2"), std::string::npos)
      << "the refused save and the one skipped after it";
  EXPECT_NE(log.find("<" + std::string(73, '-')), std::string::npos);
  const std::string refused = "GUID=" + GS::Guid(planks[1]).ToString();
  EXPECT_NE(log.find(refused), std::string::npos) << "the log line describes the refused element";
  const auto& alerts = SpSystem::UnansweredPromptLog();
  EXPECT_EQ(std::count_if(alerts.begin(), alerts.end(),
                          [](const std::string& a) { return a.find("CFrameOpEnv::Close") != std::string::npos; }),
            2)
      << "the user is alerted of each failed command";
}

// The follow-up's records of a command that failed go with its rolled-back step: the
// next command would otherwise apply them (and hold their memos until then).
TEST_F(OpEnv_, AFailedCommandLeavesNoNotedChangesForTheNext) {
  AllowUnansweredPrompts();
  const auto widen = [&](double w) {
    CFrameOpEnv env(false);  // the change handler notes the saves
    return RunEnvCommand(env, true, [&] {
      for (const API_Guid& g : planks) SetWidth(OpenIn(env, g), w);
    });
  };
  // This run also succeeds and leaves the widths at 0.08, which is the value both failures below
  // must fall back to.
  const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] { widen(0.08); });
  ASSERT_TRUE(Settings().ChangeHandler().Changes().empty()) << "a command that succeeds applies and drops them";
  for (const bool thrown : {false, true}) {
    SCOPED_TRACE(thrown);
    if (thrown) {
      // The second way to fail: SaveAll writes inside the command, so there is a noted change when
      // the exception comes, and it must go together with the write.
      CFrameOpEnv env(false);
      EXPECT_NE(RunEnvCommand(env, true, [&] {
                  SetWidth(OpenIn(env, planks[0]), 0.06);
                  env.GetContainer().SaveAll();
                  throw std::runtime_error("stopped after the first save");
                }),
                NoError);
    } else {
      Host().FailNthCall(SpTest::NthCallOf(trace, HostAPI::Slot::HostElementChange, 2), APIERR_GENERAL);
      EXPECT_NE(widen(0.07), NoError);
    }
    EXPECT_TRUE(Settings().ChangeHandler().Changes().empty());
    EXPECT_EQ(Width(planks[0]), 0.08) << "rolled back";
  }
}

TEST_F(OpEnv_, TheCommandWrapperCatchesEverything) {
  AllowUnansweredPrompts();
  const auto before = Records();
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(env, false, [&] {
    SetWidth(OpenIn(env, planks[0]), 0.5);
    // An integer passes by a handler for std::exception, so the wrapper needs a catch for anything
    // at all to turn it into an error code.
    throw 42;  // not even a standard exception
  });
  EXPECT_NE(err, NoError);
  EXPECT_TRUE(Same(before, Records()));
  EXPECT_EQ(Width(planks[0]), 0.045) << "the work was abandoned: nothing saved";
  EXPECT_EQ(CFrameOpEnv::Newest(), &env) << "the environment stays open until it is destroyed";
}

TEST_F(OpEnv_, ACommandIsOneStepUnderEveryFault) {
  AllowUnansweredPrompts();
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = Sweep([&] { return WidenAll(0.06); }, options);
  // Guards the sweep itself: with no failure counted, the faults would not have reached the
  // command.
  EXPECT_GT(r.failures, 0u) << "faults that the command reports as failures";
  EXPECT_EQ(WidenAll(0.06), NoError);
  EXPECT_EQ(Width(planks[2]), 0.06);
  // The start at 2 plus one move of 0.5. A move left over from the sweep would make it 3 or more.
  EXPECT_DOUBLE_EQ(Read(planks[2]).object.pos.x, 2.5);
}

TEST_F(OpEnv_, PlankReferencesAreHandlesOfTheOutermostEnvironment) {
  // Kept outside the block so that it outlives the environment that gave it out and can be tried
  // on a later one.
  std::string ref;
  {
    CFrameOpEnv env;
    TestHandler& h = OpenIn(env, planks[0]);
    ref = env.GetContainer().PlankRef(h);
    ASSERT_TRUE(ParsePlankRef(ref).has_value()) << ref;
    EXPECT_EQ(env.GetContainer().PlankRef(h), ref) << "the same handle each time";
    EXPECT_EQ(env.GetContainer().FindByRef(ref), &h);
    // Missing digits, a trailing letter, a missing sign, a number far too long and an empty text
    // must find nothing instead of throwing.
    for (const char* bad : {"@", "@2", "@1x", "1", "@99999999999999999999999", ""})
      EXPECT_EQ(env.GetContainer().FindByRef(bad), nullptr) << bad;
    env.End();
  }
  CFrameOpEnv later;
  EXPECT_NE(later.GetContainer().PlankRef(OpenIn(later, planks[0])), ref) << "handles are never reused";
  EXPECT_EQ(later.GetContainer().FindByRef(ref), nullptr) << "a reference of an ended environment";
}

}  // namespace

namespace {

struct OpEnvHelpers_ : OpEnv_ {
  void SetUp() override {
    OpEnv_::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
  }
  void UserBlocks(const std::string& body) {
    // The stream is a temporary, closed at the end of this statement. The file is therefore
    // complete before Load reads it on the next line.
    std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << "<sparvik>" << body << "</sparvik>";
    Blocks().Load(true);
  }
};

TEST_F(OpEnvHelpers_, CncLimitsAndTheirGeometryMode) {
  const struct {
    const char* attrs;
    int mode;
    double depth;
  } cases[] = {{"", 0, 0.16},
               {"elemgeo=\"0\"", 1, 0.16},
               {"elemgeo=\"1\"", 0, 0.16},
               {"elemgeo=\"2\" gromaxdepth=\"0.1\"", 2, 0.1},
               {"elemgeo=\"7\"", 0, 0.16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    UserBlocks(std::string("<settings><cnclimits ") + c.attrs + "/></settings>");
    // A new environment for each case, after the file was rewritten, so the limits are taken from
    // the settings just loaded.
    CFrameOpEnv env;
    // The stored number is not the mode itself: 0 in the file gives mode 1 and 1 gives mode 0,
    // while 2 stays 2. A missing or unknown number such as 7 falls back to mode 0.
    EXPECT_EQ(env.GetCncLimits().elemGeo, c.mode);
    EXPECT_EQ(env.GetCncLimits().grooveMaxDepth, c.depth);
    EXPECT_EQ(env.GetCncLimits().nailMinDistPlank, 0.024);
    EXPECT_EQ(env.GetCncLimits().nailMinDistBoard, 0.01);
  }
  UserBlocks("");
  CFrameOpEnv env;
  EXPECT_EQ(env.GetCncLimits().elemGeo, 0) << "no cnclimits at all";
}

// A broken materials file cannot let nails out over the edge: a negative (or not
// finite) nail limit is refused, the default kept, and told once per reading.
TEST_F(OpEnvHelpers_, ANegativeNailLimitIsRefusedAndTheDefaultKept) {
  UserBlocks(R"(<settings><cnclimits nailmindistplank="-0.02" nailmindistboard="nan"/></settings>)");
  // Remembers where the log ends, so the search below sees what this reading added.
  const std::size_t mark = LogText().size();
  CFrameOpEnv env;
  EXPECT_EQ(env.GetCncLimits().nailMinDistPlank, 0.024);
  EXPECT_EQ(env.GetCncLimits().nailMinDistBoard, 0.01);
  const std::string log = LogText().substr(mark);
  const std::string line = "settings/cnclimits nailmindistplank=-0.02 refused";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  // The second search starts one character after the first hit. The limits have been asked for
  // twice by now, so a message per question would be found here.
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged once";
  EXPECT_NE(log.find("nailmindistboard="), std::string::npos) << log;
  UserBlocks(R"(<settings><cnclimits nailmindistplank="0"/></settings>)");
  CFrameOpEnv zero;
  // Zero passes the check and replaces the default 0.024, so the limit is refused below zero, not
  // at it.
  EXPECT_EQ(zero.GetCncLimits().nailMinDistPlank, 0) << "no distance is a distance";
}

TEST_F(OpEnvHelpers_, TempLayerIsMadeOnceAndShown) {
  CFrameOpEnv env;
  const Int32 made = env.GetTempLayer();
  HostAttributeRecord rec{};
  rec.header.typeID = HostAttrType::Layer;
  rec.header.index = made;
  ASSERT_EQ(HostAttributeGet(&rec), NoError);
  EXPECT_STREQ(rec.header.name, "ZZSparvikTemp");
  EXPECT_EQ(env.GetTempLayer(), made) << "kept by the environment";
  env.End();
  // A hidden layer, or one whose setting after the header is not 0, is put back to
  // its plain state; the layer's intersection group is not the command's to change.
  const struct {
    Int16 flags;
    Int32 setting;
  } cases[] = {{HostLayerFlag::Hidden, 0}, {0, 3}, {HostLayerFlag::Hidden, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " setting " << c.setting);
    rec.header.flags = c.flags;
    rec.layer.setting = c.setting;
    rec.layer.conClassId = 7;
    ASSERT_EQ(HostAttributeModify(&rec, nullptr), NoError);
    CFrameOpEnv later;
    // A later environment must find the existing layer by itself and return the same index instead
    // of making a second one.
    EXPECT_EQ(later.GetTempLayer(), made);
    later.End();
    HostAttributeRecord now = rec;
    ASSERT_EQ(HostAttributeGet(&now), NoError);
    EXPECT_EQ(now.header.flags & HostLayerFlag::Hidden, 0) << "shown again";
    EXPECT_EQ(now.layer.setting, 0);
    EXPECT_EQ(now.layer.conClassId, 7);
  }
}

TEST_F(OpEnvHelpers_, OncePerEnvironmentNotesAndTheSelectionAtTheEnd) {
  {
    CFrameOpEnv env;
    env.WarnRotatingProjection();
    env.WarnRotatingProjection();
    // The answer tells whether this call was the first to warn; the projection warning has already
    // taken the flag.
    EXPECT_FALSE(env.SetWarned()) << "the two warnings share one flag";
    TestHandler& h = OpenIn(env, planks[0]);
    env.NoteOpsEmptied(&h);
    // True means there was a note and it is now taken back, so the second call answers false.
    EXPECT_TRUE(env.UnnoteOpsEmptied(&h));
    EXPECT_FALSE(env.UnnoteOpsEmptied(&h));
    EXPECT_EQ(env.GetElemIdCached(planks[0]), env.GetElemIdCached(planks[0]));
    EXPECT_GE(env.GetFloorCutPlaneHeight(0), 0.0);
    env.SelectElem(planks[1]);
    env.SelectElem(planks[2]);
    // The same plank is noted twice. The log speaks of 2 items, not 3, so a repeated note is
    // dropped.
    env.SelectElem(planks[1]);
    EXPECT_TRUE(env.Close());
  }
  const std::string log = LogText();
  const std::string warning = "Rotating projection is not supported.";
  EXPECT_NE(log.find(warning), std::string::npos);
  EXPECT_EQ(log.find(warning), log.rfind(warning)) << "once per environment";
  EXPECT_NE(log.find("WARNING: FOUND 2 ITEMS FROM SAME POSITION."), std::string::npos) << log;
  {
    CFrameOpEnv quiet;
  }
  // The search begins at the old end of the log, so the warning from the block above is not found
  // again.
  EXPECT_EQ(LogText().find("WARNING: FOUND", log.size()), std::string::npos) << "an empty selection warns of nothing";
}

}  // namespace

namespace {

TEST_F(OpEnv_, CopyIdsAndCutPlanesOfAHandler) {
  CFrameOpEnv env;
  TestHandler& a = OpenIn(env, planks[0]);
  TestHandler& b = OpenIn(env, planks[1]);
  a.Elem().object.pos = {5, 6};
  a.Elem().object.pen = 7;
  SetWidth(a, 0.3);
  // A field set in this mask is one the target keeps. The position is not named in it and is
  // copied, while the pen stays.
  HostElementMask keep{};
  keep.object.pen = 1;
  b.CopyElemFrom(a, &keep);
  EXPECT_EQ(b.Guid(), planks[1]) << "its own header";
  EXPECT_EQ(b.SaveElem(true, true), kSaveChanged);
  const HostElementRecord copied = Read(planks[1]);
  EXPECT_EQ(copied.object.pos.x, 5);
  EXPECT_EQ(copied.object.pos.y, 6);
  EXPECT_NE(copied.object.pen, 7) << "kept where the keep mask says";
  EXPECT_EQ(Width(planks[1]), 0.3);
  // This handler has no element open, so there is nothing to copy and the call throws.
  TestHandler empty;
  EXPECT_THROW(b.CopyElemFrom(empty, nullptr), std::runtime_error);

  a.SetId("I1");
  b.SetId("B");
  EXPECT_EQ(b.GetHotIdText(), "B") << "not in a hotlink";
  // The id I1 is saved before `b` is given this plank as its hotlink instance. The text is then
  // the instance's id followed by the own one, I1 and B.
  EXPECT_EQ(a.SaveElem(true, true), kSaveChanged);
  b.Elem().header.hotlinkGuid = planks[0];
  std::string instance;
  EXPECT_EQ(b.GetHotIdText(&instance), "I1B");
  EXPECT_EQ(instance, "I1");

  double z = 0;
  EXPECT_FALSE(a.GetCutPlaneZ(z, false)) << "not used";
  a.SetCutPlane({true, false, 2.0}, false);
  ASSERT_TRUE(a.GetCutPlaneZ(z, false));
  // Used but not forced: the given height 2.0 is ignored, and the result is the part's offset 0.25
  // plus the story level plus the floor's cut plane height.
  EXPECT_DOUBLE_EQ(z, 0.25 + kl::GetStoryLevel(0) + env.GetFloorCutPlaneHeight(0)) << "not forced: the floor's";
  a.SetCutPlane({true, true, 2.0}, false);
  ASSERT_TRUE(a.GetCutPlaneZ(z, false));
  EXPECT_EQ(z, 2.0);
  EXPECT_FALSE(a.GetCutPlaneZ(z, true)) << "a parameter the part lacks";
  env.End();
}

}  // namespace

namespace {

bool Exists(const API_Guid& guid) {
  HostElementRecord rec{};
  rec.header.guid = guid;
  return ACAPI_Element_Get(&rec, 0) == NoError;
}

// Closes its environment when destroyed, as a command's scope does.
struct CloseOnExit {
  CFrameOpEnv& env;
  // Also runs while an exception unwinds. A destructor that lets an exception out ends the
  // program, so Close must keep its errors to itself here.
  ~CloseOnExit() { env.Close(); }
};

TEST_F(OpEnv_, ListedElementsAreDeletedAndAnUnwindingCloseOnlyDeletes) {
  AllowUnansweredPrompts();
  {
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(env, false, [&] {
                TestHandler& h = OpenIn(env, planks[0]);
                SetWidth(h, 0.2);
                env.DeleteElem(planks[0]);
                // Listing the plank a second time must not turn the deletion into an error, nor
                // may the width changed before it.
                env.DeleteElem(planks[0]);
              }),
              NoError);
    EXPECT_FALSE(Exists(planks[0]));
  }
  CFrameOpEnv env;
  ASSERT_EQ(ACAPI_CallUndoableCommand("unwind", [&] {
              try {
                // Declared first in the block, so it is destroyed when the exception leaves the
                // block and closes the environment in the middle of the unwinding.
                CloseOnExit scope{env};
                SetWidth(OpenIn(env, planks[1]), 0.2);
                env.DeleteElem(planks[2]);
                throw std::runtime_error("work failed");
              } catch (const std::runtime_error&) {
              }
              return NoError;
            }),
            NoError);
  EXPECT_FALSE(env.IsOpen());
  EXPECT_EQ(Width(planks[1]), 0.045) << "nothing saved while an exception propagates";
  EXPECT_FALSE(Exists(planks[2])) << "the listed deletions happen";
}

TEST_F(OpEnv_, ADeletingCommandIsOneStepUnderEveryFault) {
  AllowUnansweredPrompts();
  // A width change and a deletion together, so that a fault between the two would show as a
  // half-done command.
  coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv& env) {
    SetWidth(OpenIn(env, planks[0]), 0.2);
    env.DeleteElem(planks[1]);
  });
}

}  // namespace

namespace {

// Selecting the noted elements at the close belongs to the command: under every
// single fault it is done whole or the command fails whole (a refused selection
// used to show its message and let the command report success).
TEST_F(OpEnv_, SelectingTheNotedElementsIsAllOrNothingWithTheCommand) {
  AllowUnansweredPrompts();
  const SpTest::SweepReport r = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv& env) {
    SetWidth(OpenIn(env, planks[0]), 0.2);
    env.SelectElem(planks[1]);
    env.SelectElem(planks[2]);
  });
  EXPECT_GT(r.failures, 0u);

  // The selection's own host calls refused: the command says it failed.
  const auto selectOne = [&] {
    CFrameOpEnv env;
    return RunEnvCommand(env, false, [&] { env.SelectElem(planks[1]); });
  };
  ASSERT_EQ(selectOne(), NoError);  // suspend-groups on and the view on the plank: every run starts alike
  EXPECT_EQ(Host().Db().selection, std::vector<API_Guid>{planks[1]});
  const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] { EXPECT_EQ(selectOne(), NoError); });
  for (HostAPI::Slot slot : {HostAPI::Slot::HostSelectionClear, HostAPI::Slot::HostSelectionSelect}) {
    const UInt64 nth = SpTest::NthCallOf(trace, slot);
    // A count of 0 would mean that the traced run did not make this call, and there would be
    // nothing to fail.
    ASSERT_GT(nth, 0u) << HostAPI::SlotName(int(slot));
    Host().FailNthCall(nth, APIERR_GENERAL);
    EXPECT_NE(selectOne(), NoError) << HostAPI::SlotName(int(slot));
    // Takes the fault away before the other slot gets its turn.
    Host().ClearFaults();
  }
}

TEST_F(OpEnv_, ACommandStartedInASectionRefreshesItsSectionElementsAndReturns) {
  const API_Guid shown = coretest::EnterSectionShowing(Test(), planks[0]);
  // Taken before the command, so a higher stamp afterwards shows that the section element was
  // written again.
  const UInt64 stamp = Read(shown).header.modiStamp;
  {
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(env, true, [&] {
                // Checked inside the work, since by the time RunEnvCommand returns the view must
                // already be the section again.
                EXPECT_EQ(coretest::CurrentView(), HostDatabaseType::FloorPlan) << "the work runs on the floor plan";
                SetWidth(OpenIn(env, planks[0]), 0.2);
              }),
              NoError);
  }
  EXPECT_EQ(coretest::CurrentView(), HostDatabaseType::Section) << "back in the section";
  EXPECT_GT(Read(shown).header.modiStamp, stamp) << "the section element of the saved plank was refreshed";
  // The view goes back to the floor plan before the plank's parameters are read.
  ASSERT_EQ(SetCurrentDatabase(HostDatabaseType::FloorPlan), NoError);
  EXPECT_EQ(Width(planks[0]), 0.2);
}

}  // namespace

namespace {

TEST_F(OpEnv_, DataBlocksThatCannotBeReadAreNotTakenAsNone) {
  CFrameOpEnv env;
  TestHandler& first = OpenIn(env, planks[0]);
  TestHandler& second = OpenIn(env, planks[1]);
  // The trace uses the first handler because its data is not loaded yet; once loaded, it would
  // make no such call. The second handler then repeats the same calls with the fault in place.
  const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] { first.GetOwnData(); });
  Host().FailNthCall(SpTest::NthCallOf(trace, HostAPI::Slot::HostElementGetUserData), APIERR_GENERAL);
  EXPECT_THROW(second.GetOwnData(), kl::CAcadException) << "written back, an empty store would wipe the blocks";
  // After the failure the data still counts as not loaded, so an empty store cannot pass for the
  // element's real one.
  EXPECT_FALSE(second.OwnDataLoaded());
  env.End();
}

}  // namespace

namespace {

// The element's data image as the host keeps it, and a replacement of it.
std::vector<char> RawData(const API_Guid& guid) {
  HostElementUserData ud{};
  EXPECT_EQ(HostElementGetUserData(&guid, &ud), NoError);
  std::vector<char> bytes;
  // An element without data gives a null handle and so an empty result. A handle points to a
  // pointer, hence the double dereference, and its size comes from the memory manager.
  if (ud.dataHdl != nullptr) bytes.assign(*ud.dataHdl, *ud.dataHdl + BMGetHandleSize(ud.dataHdl));
  BMKillHandle(&ud.dataHdl);
  return bytes;
}

void SetRawData(const API_Guid& guid, const std::vector<char>& bytes) {
  HostElementUserData ud{};
  ud.platformSign = GS::Act_Platform_Sign;
  ud.dataHdl = BMAllocateHandle(GSSize(bytes.size()), 0, 0);
  std::memcpy(*ud.dataHdl, bytes.data(), bytes.size());
  EXPECT_EQ(HostElementSetUserData(&guid, &ud), NoError);
  // The handle belongs to this function and is freed once the call has returned, whether or not
  // the host accepted the data.
  BMKillHandle(&ud.dataHdl);
}

// One damaged chunk header emptied the plank's whole store while the read answered
// success, and the next save wrote the plank's data without its intact blocks (a
// plank lost its "FRRE" link). The read fails: a command that needs the blocks
// fails whole, and every command leaves the stored image as it was.
TEST_F(OpEnv_, ADamagedDataImageStaysAsStoredThroughEveryCommand) {
  {
    kl::CAcadChunkStore store;
    store.SetChunk("FRRE", 4, 1, "rrrr");
    store.SetChunk("TEST", 3, 1, "abc");
    ASSERT_EQ(store.WriteToElem(Read(planks[0]).header, false), NoError);
  }
  std::vector<char> image = RawData(planks[0]);
  // A header of 32 bytes, then two chunks with a 24-byte header and 8 bytes of data each. The 4
  // and the 3 bytes stored are both padded to 8, which makes 96 in all.
  ASSERT_EQ(image.size(), 32u + 2 * (24 + 8));
  // Passes the image header and the whole first chunk, 32 + 24 + 8 = 64, and then 20 bytes into
  // the second chunk's header. The first chunk stays intact, so only one of the two blocks is
  // damaged.
  image[32 + 24 + 8 + 20] = 1;  // the second chunk's reserved bytes
  SetRawData(planks[0], image);
  AllowUnansweredPrompts();  // the failed command's message

  {
    CFrameOpEnv env;
    EXPECT_NE(RunEnvCommand(env, true,
                            [&] {
                              TestHandler& h = OpenIn(env, planks[0]);
                              SetWidth(h, 0.2);
                              // Asking for the blocks is what fails. The width was changed just
                              // before, so the command has something to lose when it fails whole.
                              h.GetOwnData().store.SetChunk("NEWB", 1, 0, "n");
                            }),
              NoError);
  }
  EXPECT_EQ(Width(planks[0]), 0.045) << "the command failed whole";
  EXPECT_EQ(RawData(planks[0]), image);
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find("data blocks are damaged and kept as stored"), std::string::npos);
  {
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(env, true, [&] { SetWidth(OpenIn(env, planks[0]), 0.2); }), NoError);
  }
  EXPECT_EQ(Width(planks[0]), 0.2) << "a command that does not need the blocks goes on";
  // Even the save that succeeded must not rewrite the data: the image is the damaged one, byte for
  // byte.
  EXPECT_EQ(RawData(planks[0]), image);
}

TEST_F(OpEnv_, TheStoriesAreReadAtOpenAndRefreshedThroughTheChain) {
  // The stories are added behind the environments' back, straight in the host's data, so that
  // their copies are out of date until they are refreshed.
  auto& db = Host().MutableDb();
  const auto addStory = [&](Int16 index, double level) {
    SpHost::Story s;
    s.index = index;
    s.level = level;
    s.name = u"Floor";
    db.stories.push_back(s);
  };
  const std::size_t before = db.stories.size();
  CFrameOpEnv outer;
  CFrameOpEnv inner;
  ASSERT_EQ(outer.Stories().Count(), int(before));
  addStory(Int16(before), 3.0 * double(before));
  EXPECT_EQ(inner.Stories().Count(), int(before)) << "as they were when the environment opened";
  // Called on the inner environment, it must also reach the outer one, or the two would work with
  // different stories.
  inner.RefreshStoriesAll();
  EXPECT_EQ(inner.Stories().Count(), int(before + 1));
  EXPECT_EQ(outer.Stories().Count(), int(before + 1)) << "every environment of the chain";
  ASSERT_NE(outer.Stories().GetStory(Int16(before)), nullptr);
  inner.End();
  outer.End();
}

}  // namespace

namespace {

TEST_F(OpEnv_, EnvironmentsCountInTheDispatcherAndListTheObjectsOnce) {
  std::unique_ptr<kl::CAcadElemNotify> own;
  kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get();
  // Uses the running dispatcher if there is one; otherwise the test makes its own and owns it
  // until its end.
  if (notify == nullptr) notify = (own = std::make_unique<kl::CAcadElemNotify>()).get();
  const Int32 before = notify->operationCounter;
  {
    CFrameOpEnv outer;
    CFrameOpEnv inner;
    // The nested environment counts as well, so the counter has to fall by one for each that ends
    // to come back to its start.
    EXPECT_EQ(notify->operationCounter, before + 2) << "selection changes are held back meanwhile";
    const kl::CElemListHolder& all = inner.GetAllObjects();
    EXPECT_EQ(all.Count(), planks.size());
    EXPECT_EQ(&inner.GetAllObjects(), &all) << "listed once";
    inner.End();
    outer.End();
  }
  EXPECT_EQ(notify->operationCounter, before);
}

TEST_F(OpEnv_, ThePlacedObjectIndexFindsAPartsObjectsByTheirFootprintsOnOneStory) {
  // The fixture's three 1 x 0.1 objects stand at x 0, 1 and 2; beside them one of another
  // part, one on story 1, one turned a quarter round (5, 0) and one mirrored at (8, 0).
  const Int32 other = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Other", GS::Guid::Generate(), 1.0, 0.1, {}));
  Test().Create(SpHost::MakeObject(other, {1, 0}, 0, 1, 0.1));
  // The story has to exist before an object is placed on it in the next line.
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"1st"});
  const API_Guid upstairs = Test().Create(SpHost::MakeObject(part, {1, 0}, 0, 1, 0.1, 1));
  const API_Guid turned = Test().Create(SpHost::MakeObject(part, {5, 0}, kPi / 2, 1, 0.1));
  const API_Guid mirrored = [&] {
    SpHost::Element e = SpHost::MakeObject(part, {8, 0}, 0, 1, 0.1);
    e.rec.object().reflected = 1;
    return Test().Create(e);
  }();
  const struct {
    API_Box box;
    Int16 story;
    std::vector<API_Guid> found;
  } cases[] = {
      {{1.5, 0.02, 1.6, 0.05}, 0, {planks[1]}},
      {{1.0, 0.2, 1.0, 0.3}, 0, {}},                      // above the footprints
      {{0.9, 0.0, 1.0, 0.05}, 0, {planks[0], planks[1]}},  // boundary included, the host's order
      {{1.5, 0.0, 1.6, 0.05}, 1, {upstairs}},
      {{4.95, 0.5, 4.96, 0.6}, 0, {turned}},               // turned: x 4.9..5, y 0..1
      {{7.2, 0.0, 7.3, 0.05}, 0, {mirrored}},              // mirrored: x 7..8
      {{8.2, 0.0, 8.3, 0.05}, 0, {}},
  };
  CFrameOpEnv env;
  const CFrameLibObjIndex& index = env.GetLibObjIndex(part);
  EXPECT_EQ(&env.GetLibObjIndex(part), &index) << "built once per environment";
  // The fixture's three planks and the upstairs, turned and mirrored ones. The object of the other
  // part is left out, though it stands where the second plank does.
  EXPECT_EQ(index.Items().size(), planks.size() + 3);
  for (const auto& c : cases) {
    std::vector<const CFrameLibObjIndex::SItem*> found;
    // In the first case the box from x 1.5 to 1.6 lies inside the second plank, which covers 1 to
    // 2. The upstairs object covers the same place and is kept out by its story.
    index.Find(c.box, c.story, found);
    std::vector<API_Guid> guids;
    for (const auto* item : found) guids.push_back(item->guid);
    // The vectors are compared in order, so the index must also give its hits in the host's order.
    EXPECT_EQ(guids, c.found) << c.box.xMin << ", " << c.box.yMin << " on story " << c.story;
  }
  env.End();
}

}  // namespace

namespace {

TEST_F(OpEnv_, TheCloseGroupsWhatWasCollectedAndListsPartsWithoutOversizes) {
  const Int32 window = Test().AddLibPart(
      SpHost::MakeLibPart(HostLibType::Window, u"Plain window", GS::Guid::Generate(), 1.2, 1.4));
  CFrameOpEnv env;
  ASSERT_EQ(RunEnvCommand(env, false, [&] {
              // The key serves to gather the elements: two planks added under the same one end up
              // in one group when the environment closes.
              const API_Guid key = GS::Guid::Generate();
              kl::AddToNewGroup(env.Groups(), key, planks[0]);
              kl::AddToNewGroup(env.Groups(), key, planks[1]);
              HostElementRecord opening{};
              opening.header.typeID = HostElemType::Window;
              opening.opening.libInd = window;
              kl::CParamHandler params;
              ASSERT_TRUE(params.OpenLibPart(window));
              // The window was made without parameters, so there is nothing to set and the answer
              // is false. Its name is kept for the list that is logged at the close.
              EXPECT_FALSE(env.ForceOverSize().SetOversizeParams(opening, params, 0.1, 0.1, 0.1, false));
            }),
            NoError);
  const HostElementRecord a = Read(planks[0]), b = Read(planks[1]);
  EXPECT_FALSE(IsNullGuid(a.header.groupGuid));
  EXPECT_EQ(a.header.groupGuid, b.header.groupGuid) << "one group of the two";
  EXPECT_TRUE(IsNullGuid(Read(planks[2]).header.groupGuid));
  EXPECT_NE(LogText().find("Failed to set oversizes for library parts:\nPlain window\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(OpEnv_, RoofsLiftedForAnElementOperationGoBackAtTheEnd) {
  const API_Guid roof = Test().Create(SpHost::MakeRoof({{0, 0}, {8, 0}, {8, 6}, {0, 6}}, {0, 0}, {8, 0}, 3.0, 0.0, 0.2));
  CFrameOpEnv env;
  ASSERT_EQ(RunEnvCommand(env, false, [&] {
              CFrameElemOpEnvData& data = env.GetElemOpEnvData();
              EXPECT_EQ(&env.GetElemOpEnvData(), &data) << "made once";
              API_Guid failed{};
              // Lifts by 1.0, so the roof's level goes from 3.0 to 4.0 for the rest of the work.
              // The environment data remembers what was lifted, so that it can be put back.
              ASSERT_EQ(data.roofs.LiftRoofs(1.0, failed, nullptr), NoError);
              EXPECT_DOUBLE_EQ(Read(roof).roof.level, 4.0);
            }),
            NoError);
  // Read while `env` is still in scope: the roof is already back when RunEnvCommand returns.
  EXPECT_DOUBLE_EQ(Read(roof).roof.level, 3.0) << "put back when the environment ended";
}

}  // namespace

namespace {

TEST_F(OpEnv_, ADataBlockRefusedAsNotMineSkipsTheRestAndReportsIt) {
  AllowUnansweredPrompts();
  const auto before = Records();
  // Fails one call only, the first data block written. The second plank's block would succeed if
  // it were tried, so its absence below shows that it was skipped.
  Host().FailFunction(HostAPI::Slot::HostElementSetUserData, APIERR_NOTMINE, 1);
  {
    CFrameOpEnv env;
    EXPECT_NE(RunEnvCommand(env, false, [&] {
                // Relations are part of the element's own data, so this command writes data blocks
                // and leaves the records alone.
                OpenIn(env, planks[0]).GetRelations().Add(kRelMemberOf, planks[1]);
                OpenIn(env, planks[1]).GetRelations().Add(kRelMemberOf, planks[0]);
              }),
              NoError);
  }
  EXPECT_TRUE(Same(before, Records()));
  const std::string log = LogText();
  EXPECT_NE(log.find("OWN data saving failed APIERR_NOTMINE (OBJ TYPE="), std::string::npos) << log;
  EXPECT_NE(log.find("Number of failed/skipped element saves=2"), std::string::npos)
      << "the refused block and the save skipped after it";
  CFrameElemRelations stored;
  // Half a pair would be worse than none: the second plank must not be left naming a plank that
  // does not name it back.
  EXPECT_FALSE(stored.OpenGuid(planks[1], false)) << "no relation of the pair was written";
}

}  // namespace
