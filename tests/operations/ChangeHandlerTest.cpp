// The user's edits in the host reaching the add-on: what the change handler
// records of a batch and the follow-up it applies as one undoable command. Every
// edit goes through the host's user calls; the add-on's slots are never called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/PlankSteps.hpp"
#include "HouseSteps.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/ChunkStore.hpp"
#include "Plank/McList.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/PlankChanges.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"
#include "WallPlates.hpp"

namespace {

constexpr double kTol = 1e-6;

struct ChangeHandler : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
    Changes().keepApplied = true;
  }
  static CFrameChangeHandler& Changes() { return Settings().ChangeHandler(); }
  static const CFrameChangeHandler::AppliedMap& Applied() { return Changes().LastApplied(); }
  // A placed plank with an add-on data block written for it (as every plank the
  // add-on saved has), so that a host copy can name its source.
  API_Guid PlacePlankWithData(API_Coord pos = {0, 0}) {
    const API_Guid guid = Place(0, pos);
    const HostElementRecord rec = Record(guid);
    EXPECT_EQ(Host().Run("data",
                         [&](SpHost::Model&) {
                           kl::CAcadChunkStore store;
                           const Int32 value = 1;
                           store.SetChunk("TEST", sizeof value, 1, &value);
                           return store.WriteToElem(rec.header, false);
                         }),
              NoError);
    Changes().ClearLastApplied();
    return guid;
  }
  static SpHost::EditStep Step(SpHost::EditStep::Kind kind, const API_Guid& guid) {
    SpHost::EditStep step;
    step.kind = kind;
    step.guids = {guid};
    return step;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(ChangeHandler, AMoveAndAStretchInOneEditLeaveOneRecordWithTheStateBeforeTheMove) {
  const API_Guid plank = Place(0, {1, 2});
  const API_Guid other = Place(0, {1, 4});
  const auto previousReads = [&] { return Host().CallCount(HostAPI::Slot::HostNotifyGetPreviousElement); };
  UInt64 reads = previousReads();
  ASSERT_EQ(Host().UserMove({other}, {1, 0, 0}), NoError);
  const UInt64 readsOfOneStep = previousReads() - reads;
  Changes().ClearLastApplied();
  reads = previousReads();
  SpHost::EditStep move = Step(SpHost::EditStep::Move, plank);
  move.offset = {1, 0, 0};
  SpHost::EditStep stretch = Step(SpHost::EditStep::Edit, plank);
  stretch.params = {SpHost::NumberParam("iEndX", HostParType::Length, 3)};
  ASSERT_EQ(Host().UserEdit("Move and stretch", {move, stretch}), NoError);

  ASSERT_EQ(Applied().size(), 1u) << LogText();
  const CFrameChangeHandler::AppliedRecord& r = Applied().begin()->second;
  EXPECT_EQ(Applied().begin()->first, plank);
  EXPECT_EQ(r.flags, kChangeFromHost | kChangeChanged);
  ASSERT_TRUE(r.hasPrevious);
  EXPECT_EQ(r.previous, plank);
  EXPECT_NEAR(r.previousElem.object.pos.x, 1, kTol) << "the state before the move";
  ASSERT_NE(r.previousParams, nullptr);
  double endX = 0;
  ASSERT_TRUE(r.previousParams->GetNum("iEndX", endX));
  EXPECT_NEAR(endX, 2, kTol) << "the parameters before the stretch";
  EXPECT_NEAR(Record(plank).object.pos.x, 2, kTol);
  // A move alone costs the dispatcher's read of the earlier element (its list stays the
  // element's). The second event costs the dispatcher's read and the handler's read of
  // the list before the stretch, which the move kept none of. The stretched plank's own
  // values (its length) are brought up to date by the follow-up, whose batch the
  // dispatcher reads once more.
  const std::vector<std::string> steps = Host().UndoNames();
  ASSERT_FALSE(steps.empty());
  const UInt64 followUp = steps.back() == "Sparvik" ? 1 : 0;
  EXPECT_EQ(readsOfOneStep, 1u);
  EXPECT_EQ(previousReads() - reads, readsOfOneStep + 2 + followUp);
  EXPECT_TRUE(Changes().Changes().empty()) << "the map is empty between batches";
}

// A move leaves a plank's parameters as they were: the host's stamps tell the handler
// so, and it keeps no list of its own for the state before (one read of the earlier
// element fewer per plank). A host without stamps gets the list read and compared as
// before; the follow-up sees the same state before either way.
TEST_F(ChangeHandler, AMoveKeepsNoListOfTheStateBeforeWhereTheHostHasStamps) {
  const auto previousReads = [&] { return Host().CallCount(HostAPI::Slot::HostNotifyGetPreviousElement); };
  const int stampSlots[] = {int(HostAPI::Slot::HostElementGetParamsStamp),
                            int(HostAPI::Slot::HostNotifyGetPreviousParamsStamp)};
  UInt64 reads[2] = {};
  for (const bool stamps : {true, false}) {
    void* saved[2] = {};
    for (int i = 0; i < 2; ++i) {
      saved[i] = ACAPI::detail::gTable.slot[stampSlots[i]];
      if (!stamps) ACAPI::detail::gTable.slot[stampSlots[i]] = nullptr;
    }
    const API_Guid planks[] = {Place(0, {1, stamps ? 2.0 : 4.0}), Place(0, {1, stamps ? 3.0 : 5.0})};
    Changes().ClearLastApplied();
    const UInt64 before = previousReads();
    const GSErrCode err = Host().UserMove({planks[0], planks[1]}, {1, 0, 0});
    reads[stamps ? 0 : 1] = previousReads() - before;
    for (int i = 0; i < 2; ++i) ACAPI::detail::gTable.slot[stampSlots[i]] = saved[i];
    ASSERT_EQ(err, NoError);
    ASSERT_EQ(Applied().size(), 2u) << LogText();
    for (const API_Guid& plank : planks) {
      const CFrameChangeHandler::AppliedRecord& r = Applied().at(plank);
      EXPECT_NEAR(r.previousElem.object.pos.x, 1, kTol) << stamps;
      ASSERT_NE(r.previousParams, nullptr) << stamps;
      double endX = 0;
      ASSERT_TRUE(r.previousParams->GetNum("iEndX", endX));
      EXPECT_NEAR(endX, 2, kTol) << stamps;
      EXPECT_NEAR(Record(plank).object.pos.x, 2, kTol) << stamps;
    }
  }
  EXPECT_EQ(reads[1] - reads[0], 2u) << "one read of the earlier element fewer per plank";
}

TEST_F(ChangeHandler, UndoAndRedoRecordAndUpdateNothing) {
  const API_Guid plank = Place(0, {0, 0});
  ASSERT_EQ(Host().UserMove({plank}, {1, 0, 0}), NoError);
  ASSERT_EQ(Applied().size(), 1u);
  Changes().ClearLastApplied();
  const std::size_t steps = Host().UndoDepth();

  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_NEAR(Record(plank).object.pos.x, 0, kTol);
  EXPECT_TRUE(Applied().empty());
  EXPECT_EQ(Host().UndoDepth(), steps - 1) << "no follow-up step";
  ASSERT_EQ(Host().Redo(), NoError);
  EXPECT_NEAR(Record(plank).object.pos.x, 1, kTol);
  EXPECT_TRUE(Applied().empty());
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_EQ(Host().RedoDepth(), 0u);
}

TEST_F(ChangeHandler, HostCopiesEqualToTheirSourceNameItAsTheEarlierElement) {
  const API_Guid source = PlacePlankWithData({0, 0});
  struct Case {
    const char* name;
    SpHost::EditStep::Kind kind;
    bool changeSource;  // the source's iEndX changed in the same edit: the copy differs
    bool copyOfSource;
  } cases[] = {
      {"drag copy", SpHost::EditStep::DragCopy, false, true},
      {"paste", SpHost::EditStep::Paste, false, true},
      {"paste, then the source's length changed", SpHost::EditStep::Paste, true, false},
  };
  double endX = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Changes().ClearLastApplied();
    std::vector<SpHost::EditStep> steps{Step(c.kind, source)};
    steps[0].offset = {0, 1, 0};
    // Parameters a copy's comparison ignores differ in every case.
    SpHost::EditStep ignored = Step(SpHost::EditStep::Edit, source);
    ignored.params = {SpHost::NumberParam("iShowID", HostParType::Integer, 1)};
    steps.push_back(ignored);
    if (c.changeSource) {
      SpHost::EditStep edit = Step(SpHost::EditStep::Edit, source);
      edit.params = {SpHost::NumberParam("iEndX", HostParType::Length, endX += 1)};
      steps.push_back(edit);
    }
    std::vector<API_Guid> created;
    ASSERT_EQ(Host().UserEdit(c.name, steps, &created), NoError);
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(Applied().count(created[0]), 1u) << LogText();
    const CFrameChangeHandler::AppliedRecord& r = Applied().at(created[0]);
    EXPECT_EQ(r.flags, kChangeFromHost | kChangeNew);
    EXPECT_EQ(r.hasPrevious, c.copyOfSource);
    if (c.copyOfSource) {
      EXPECT_EQ(r.previous, source);
      EXPECT_TRUE(r.hasParams) << "the source's parameters";
    }
  }
}

TEST_F(ChangeHandler, ANewHotlinkedObjectIsIgnored) {
  SpHost::Element hotlinked = SpHost::MakeObject(timber, {0, 0}, 0, 0.045, 0.095);
  hotlinked.rec.header().hotlinkGuid = GS::Guid::Generate();
  const API_Guid guid = Test().Create(hotlinked);
  ASSERT_FALSE(IsNullGuid(Record(guid).header.hotlinkGuid)) << "the host keeps the hotlink";
  EXPECT_TRUE(Applied().empty());
  Place(0, {1, 0});
  EXPECT_EQ(Applied().size(), 1u) << "an own new plank is recorded";
}

TEST_F(ChangeHandler, NothingIsRecordedWhileTheProjectSuspendsNotifications) {
  const API_Guid plank = Place();
  Changes().ClearLastApplied();
  Host().SendProjectEvent(kEvSuspendNotify);
  ASSERT_EQ(Host().UserMove({plank}, {1, 0, 0}), NoError);
  Place(0, {3, 0});
  EXPECT_TRUE(Applied().empty());
  Host().SendProjectEvent(kEvResumeNotify);
  ASSERT_EQ(Host().UserMove({plank}, {1, 0, 0}), NoError);
  EXPECT_EQ(Applied().size(), 1u);
}

TEST_F(ChangeHandler, WithAutomationOffAChangedOwnObjectLogsOneReminder) {
  const API_Guid first = Place(0, {0, 0});
  const API_Guid second = Place(0, {0, 1});
  Changes().ClearLastApplied();
  Settings().SetUpdateAutomationOff(true);
  const std::size_t steps = Host().UndoDepth();
  ASSERT_EQ(Host().UserMove({first, second}, {1, 0, 0}), NoError);
  EXPECT_EQ(Count(LogText(), "Reminder: Update automation is off"), 1u) << LogText();
  EXPECT_TRUE(Applied().empty());
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  // A batch of foreign elements only: no reminder.
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 5}, {4, 5}, 0.3, 2.5));
  ASSERT_EQ(Host().UserMove({wall}, {0, 1, 0}), NoError);
  EXPECT_EQ(Count(LogText(), "Reminder: Update automation is off"), 1u) << LogText();
}

TEST_F(ChangeHandler, AnAddOnDeletionReplacesEarlierFlags) {
  const API_Guid plank = Place();
  Changes().ClearLastApplied();
  CFrameOpEnv env(false);
  ASSERT_EQ(RunEnvCommand(env, false,
                          [&] {
                            IFramePlankHandler* handler = GetPlankX(plank, true);
                            ASSERT_NE(handler, nullptr);
                            handler->Move(0.5, 0, 0);
                            ASSERT_EQ(handler->SaveElem(true, false), kSaveChanged);
                            ASSERT_EQ(Changes().Changes().at(plank).flags, kChangeNotedByAddOn | kChangeChanged);
                            env.DeleteElem(plank);
                          }),
            NoError)
      << LogText();
  ASSERT_EQ(Applied().count(plank), 1u);
  EXPECT_EQ(Applied().at(plank).flags, kChangeDeleted);
  EXPECT_TRUE(Host().Db().Find(plank) == nullptr || Host().Db().Find(plank)->deleted);
  EXPECT_TRUE(Changes().Changes().empty());
}

// The handler records again once the last suspension ended, whichever ended first
// and whether its scope was left normally or by an exception.
TEST_F(ChangeHandler, ASuspensionEndsOnEveryPath) {
  auto first = std::make_unique<CFrameChangeHandler::Suspension>(Changes());
  auto second = std::make_unique<CFrameChangeHandler::Suspension>(Changes());
  first.reset();
  EXPECT_TRUE(Changes().IsSuspended()) << "the later suspension still holds the handler";
  second.reset();
  EXPECT_FALSE(Changes().IsSuspended());

  EXPECT_THROW(
      {
        CFrameOpEnv env;
        EXPECT_TRUE(Changes().IsSuspended());
        throw std::runtime_error("stop");
      },
      std::runtime_error);
  EXPECT_FALSE(Changes().IsSuspended()) << "an environment left by an exception";
  {
    CFrameOpEnv env;
    EXPECT_NE(RunEnvCommand(env, false, [] { throw std::runtime_error("stop"); }, true), NoError);
  }
  EXPECT_FALSE(Changes().IsSuspended()) << "a command whose work failed";

  const API_Guid plank = Place();
  Changes().ClearLastApplied();
  ASSERT_EQ(Host().UserMove({plank}, {0.2, 0, 0}), NoError);
  EXPECT_EQ(Applied().count(plank), 1u) << "the user's next edit is followed";
}

// The registered steps run in their fixed order on the batch's records; a step that
// fails is logged with its label, the steps after it are not run and the follow-up
// is dropped while the user's edit stays.
TEST_F(ChangeHandler, RegisteredStepsRunInOrderAndAFailedOneIsNamedByItsLabel) {
  struct Unregister {
    ~Unregister() {
      for (CFrameChangeStep step : {CFrameChangeStep::Elements, CFrameChangeStep::Covers, CFrameChangeStep::Fascias})
        Changes().SetStep(step, nullptr);
    }
  } unregister;
  const API_Guid plank = Place();
  std::vector<std::string> ran;
  const auto step = [&](const char* name, bool fail) {
    return [&ran, name, fail, plank](CFrameChangeHandler& changes, kl::GuidSet&, CFrameOpEnv&) {
      ran.push_back(name);
      EXPECT_EQ(changes.Changes().count(plank), 1u) << name;
      if (fail) throw std::runtime_error(std::string(name) + " refused");
    };
  };
  Changes().SetStep(CFrameChangeStep::Fascias, step("fascias", false));
  Changes().SetStep(CFrameChangeStep::Elements, step("elements", false));
  ASSERT_EQ(Host().UserMove({plank}, {0.2, 0, 0}), NoError);
  EXPECT_EQ(ran, (std::vector<std::string>{"elements", "fascias"})) << "the covers step is not there";

  ran.clear();
  Changes().SetStep(CFrameChangeStep::Covers, step("covers", true));
  ASSERT_EQ(Host().UserMove({plank}, {0.2, 0, 0}), NoError);
  EXPECT_EQ(ran, (std::vector<std::string>{"elements", "covers"}));
  const std::string log = LogText();
  EXPECT_NE(log.find("CFrameChangeHandler::Apply/FRAME_CoverApplyChanges"), std::string::npos) << log;
  EXPECT_NE(log.find("covers refused"), std::string::npos) << log;
  EXPECT_NEAR(Record(plank).object.pos.x, 0.4, kTol) << "the user's edits stay";
  EXPECT_TRUE(Changes().Changes().empty());
}

// The entries behind the core faces whose work is the plank model's: empty, the
// face throws naming itself, and a user's edit whose follow-up needs them fails it
// with that in the log while the edit stays.
TEST_F(ChangeHandler, WithoutThePlankModelsEntriesTheFollowUpFailsWithALoggedError) {
  const API_Guid plank = Place();
  CFramePlankSteps& steps = PlankSteps();
  struct Restore {
    CFramePlankSteps& steps;
    CFramePlankSteps kept;
    ~Restore() { steps = kept; }
  } restore{steps, steps};
  steps.changes = nullptr;
  steps.frameTypes = nullptr;
  try {
    Settings().GetTypes();
    ADD_FAILURE() << "GetTypes answered without the plank kinds";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("CFrameSettings::GetTypes"), std::string::npos) << e.what();
  }

  ASSERT_EQ(Host().UserMove({plank}, {0.2, 0, 0}), NoError);
  const std::string log = LogText();
  EXPECT_NE(log.find("CFrameChangeHandler::Apply/internal"), std::string::npos) << log;
  EXPECT_NE(log.find("CFrameChangeHandler::Apply: the plank model is not installed"), std::string::npos) << log;
  EXPECT_NEAR(Record(plank).object.pos.x, 0.2, kTol) << "the user's edit stays";
  EXPECT_TRUE(Changes().Changes().empty());
}

TEST_F(ChangeHandler, AnEnvironmentsOwnSavesAreNotRecordedAsTheUsers) {
  const API_Guid plank = Place();
  Changes().ClearLastApplied();
  const std::size_t steps = Host().UndoDepth();
  {
    CFrameOpEnv env;
    EXPECT_TRUE(Changes().IsSuspended());
    ASSERT_EQ(RunEnvCommand(env, false,
                            [&] {
                              {
                                CFrameOpEnv nested(false);
                                EXPECT_TRUE(Changes().IsSuspended()) << "a nested environment keeps it";
                              }
                              GetPlankX(plank, true)->Move(0.5, 0, 0);
                            }),
              NoError);
    EXPECT_TRUE(Changes().IsSuspended()) << "still held while the host reports the command's changes";
  }
  EXPECT_FALSE(Changes().IsSuspended());
  EXPECT_NEAR(Record(plank).object.pos.x, 0.5, kTol);
  EXPECT_TRUE(Applied().empty()) << "the add-on's own save reached its observer and was not recorded";
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
}

// The sample house's front sill cut into two pieces with a scarf: a cut pair.
struct ChangeHandlerCut : ChangeHandler {
  API_Guid first{}, second{};
  void SetUp() override {
    ChangeHandler::SetUp();
    InstallCutApplier();  // as at the add-on's start
    auto wall = [](API_Coord b, API_Coord e, double t) { return SpHost::MakeWall(b, e, t, 2.5); };
    Test().Create(wall({0, 0}, {10, 0}, 0.3));
    Test().Create(wall({6, 0.3}, {6, 3}, 0.12));
    ASSERT_EQ(PlaceWallPlates(0, true, nullptr), NoError) << LogText();
    ASSERT_EQ(CutFrontSill(true, nullptr), NoError) << LogText();
    CFrameOpEnv env;
    for (const SpHost::Element& e : Host().Db().Elements()) {
      if (e.deleted || e.Type() != HostElemType::Object) continue;
      IFramePlankHandler* plank = GetPlankX(e.rec.header().guid, true);
      if (plank == nullptr || plank->GetOps().Count() == 0) continue;
      CFramePlankFrame f;
      plank->GetBottomLine3D(f);
      (f.S.x < 1 ? first : second) = e.rec.header().guid;
    }
    ASSERT_FALSE(IsNullGuid(first));
    ASSERT_FALSE(IsNullGuid(second));
    Changes().ClearLastApplied();
  }
  void TearDown() override {
    ResetOpAppliers();
    ChangeHandler::TearDown();
  }
  struct State {
    CFramePlankFrame frame;
    std::string mcs;
  };
  State Read(const API_Guid& guid) {
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(guid, true);
    State s;
    plank->GetBottomLine3D(s.frame);
    std::string text;
    plank->GetParams().ToXml(text);
    const std::size_t at = text.find("iMc");
    s.mcs = at == std::string::npos ? text : text.substr(at);
    return s;
  }
};

TEST_F(ChangeHandlerCut, AMovedPieceReappliesThePairInOneStepOfItsOwn) {
  const State before = Read(second);
  const std::size_t steps = Host().UndoDepth();
  ASSERT_EQ(Host().UserMove({first}, {0.3, 0, 0}), NoError);
  EXPECT_EQ(Host().UndoDepth(), steps + 2) << "the user's move and the add-on's follow-up" << LogText();
  EXPECT_EQ(Host().UndoNames().back(), "Sparvik");
  const State after = Read(second);
  EXPECT_NEAR(after.frame.S.x - before.frame.S.x, 0.3, kTol) << "the partner's joint end follows the moved piece";
  EXPECT_NEAR(after.frame.L, before.frame.L - 0.3, kTol);
  ASSERT_EQ(Applied().count(first), 1u);
  EXPECT_EQ(Applied().at(first).flags, kChangeFromHost | kChangeChanged);
  ASSERT_EQ(Applied().count(second), 1u) << "the partner's save, noted and applied in the same close";
  EXPECT_EQ(Applied().at(second).flags, kChangeNotedByAddOn | kChangeChanged);
  EXPECT_EQ(Applied().size(), 2u) << "the follow-up's own batch is not recorded again";

  // Undoing the follow-up takes the partner back and leaves the move.
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_NEAR(Read(second).frame.S.x, before.frame.S.x, kTol);
  EXPECT_EQ(Read(second).mcs, before.mcs);
  CFramePlankFrame moved;
  {
    CFrameOpEnv env;
    GetPlankX(first, true)->GetBottomLine3D(moved);
  }
  EXPECT_NEAR(moved.S.x, 0.3, kTol);
}

// The second piece shown by a projection copy on a drawing floor: the follow-up of
// the user's move re-makes the pair, and the copy follows the second piece (from 0
// to its new length, still linked to it).
TEST_F(ChangeHandlerCut, ThePartnersProjectionCopyFollowsTheMovedPiece) {
  API_Guid copy{};
  ASSERT_EQ(ProjectSecondSillPiece(true, &copy), NoError) << LogText();
  ASSERT_EQ(Host().UserMove({first}, {0.3, 0, 0}), NoError);
  const std::string text = SillProjectionText();
  EXPECT_NE(text.find("sill piece from x 0.3000 to 6.6000, length 6.3000"), std::string::npos) << text;
  EXPECT_NE(text.find("sill piece from x 6.0000 to 10.0000, length 4.0000"), std::string::npos) << text;
  EXPECT_NE(text.find("projection copy " + GS::Guid(copy).ToString() + " on floor 1, view 1, iEndX 4.0000"),
            std::string::npos)
      << "the copy lies from 0 to the second piece's new length\n"
      << text;
  EXPECT_NE(text.find("relation 2000 (master) " + GS::Guid(second).ToString()), std::string::npos) << text;
}

TEST_F(ChangeHandlerCut, AFollowUpThatCannotSaveFailsAsAWholeAndNamesWhatToUpdate) {
  const State before = Read(second);
  const std::size_t steps = Host().UndoDepth();
  Host().FailFunction(HostAPI::Slot::HostElementChange, APIERR_NOTMINE);
  ASSERT_EQ(Host().UserMove({first}, {0.3, 0, 0}), NoError);
  Host().ClearFaults();
  EXPECT_EQ(Host().UndoDepth(), steps + 1) << "the user's edit stays, the follow-up is dropped";
  EXPECT_NEAR(Read(second).frame.S.x, before.frame.S.x, kTol);
  EXPECT_EQ(Read(second).mcs, before.mcs);
  CFramePlankFrame moved;
  {
    CFrameOpEnv env;
    GetPlankX(first, true)->GetBottomLine3D(moved);
  }
  EXPECT_NEAR(moved.S.x, 0.3, kTol);
  const std::string log = LogText();
  EXPECT_NE(log.find("Update these elements manually"), std::string::npos) << log;
  EXPECT_NE(log.find("Update manually (OBJ"), std::string::npos) << log;
  EXPECT_NE(log.find(GS::Guid(first).ToString()), std::string::npos) << log;
  EXPECT_TRUE(Changes().Changes().empty());
  EXPECT_FALSE(Changes().IsSuspended());
}

}  // namespace

namespace {

// Under every failed host call the follow-up is whole or absent: the user's move
// alone stays when it is dropped (taken back here, so that the sweep compares the
// model with the one before).
TEST_F(ChangeHandlerCut, TheFollowUpIsWholeOrAbsentUnderEveryFault) {
  SpTest::SweepOptions options;
  options.undoable = false;  // a user's edit is a command of its own
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [&]() -> bool {
        const std::size_t steps = Host().UndoDepth();
        const bool moved = Host().UserMove({first}, {0.3, 0, 0}) == NoError;
        const bool followed = Host().UndoDepth() == steps + 2;
        Changes().ClearLastApplied();
        if (moved && followed) return true;
        EXPECT_EQ(Host().UndoDepth(), moved ? steps + 1 : steps);
        if (moved) Host().Undo();
        return false;
      },
      options);
  EXPECT_GT(r.failures, 0u);
  EXPECT_TRUE(Changes().Changes().empty());
  EXPECT_FALSE(Changes().IsSuspended());
}

// A pasted copy is attached by the follow-up: its own later edits reach the add-on.
TEST_F(ChangeHandler, APastedPlankIsObservedFromThenOn) {
  const API_Guid source = Place();
  std::vector<API_Guid> created;
  ASSERT_EQ(Host().UserPaste({source}, {0, 1, 0}, &created), NoError);
  ASSERT_EQ(created.size(), 1u);
  Changes().ClearLastApplied();
  ASSERT_EQ(Host().UserMove({created[0]}, {1, 0, 0}), NoError);
  ASSERT_EQ(Applied().count(created[0]), 1u);
  EXPECT_EQ(Applied().at(created[0]).flags, kChangeFromHost | kChangeChanged);
}

TEST_F(ChangeHandler, TheLayerHookAsksTheNewestEnvironment) {
  HostElementRecord rec = Record(Place());
  EXPECT_FALSE(LayerCheckHook(rec)) << "no environment";
  {
    CFrameOpEnv env;
    EXPECT_TRUE(LayerCheckHook(rec));
    rec.header.layer = 9999;  // a layer that cannot be read
    EXPECT_FALSE(LayerCheckHook(rec));
  }
}

}  // namespace

namespace {

// The follow-up's read of the moved piece fails: the step is logged with its label,
// the follow-up is dropped whole and the log names what to update.
TEST_F(ChangeHandlerCut, AFailingStepIsLoggedWithItsLabelAndDropsTheFollowUp) {
  const std::size_t steps = Host().UndoDepth();
  // Traced twice: the first run also makes what the add-on keeps for later runs.
  std::vector<int> trace;
  for (int run = 0; run < 2; ++run) {
    trace = SpTest::TraceCalls(Test(), [&] { ASSERT_EQ(Host().UserMove({first}, {0.3, 0, 0}), NoError); });
    ASSERT_EQ(Host().UndoDepth(), steps + 2);
    ASSERT_EQ(Host().Undo(), NoError);
    ASSERT_EQ(Host().Undo(), NoError);
  }
  // The first element read after the follow-up asked for the edit's record.
  const UInt64 batchRecord = SpTest::NthCallOf(trace, HostAPI::Slot::HostNotifyGetBatchRecord);
  ASSERT_GT(batchRecord, 0u);
  UInt64 read = 0;
  for (std::size_t i = batchRecord; i < trace.size() && read == 0; ++i)
    if (trace[i] == static_cast<int>(HostAPI::Slot::ACAPI_Element_Get)) read = i + 1;
  ASSERT_GT(read, 0u);

  Host().FailNthCall(read, APIERR_GENERAL);
  ASSERT_EQ(Host().UserMove({first}, {0.3, 0, 0}), NoError);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  const std::string log = LogText();
  EXPECT_NE(log.find("CFrameChangeHandler::Apply/internal"), std::string::npos) << log;
  EXPECT_NE(log.find("Update manually (OBJ"), std::string::npos) << log;
  EXPECT_TRUE(Changes().Changes().empty());
}

}  // namespace

namespace {

// A plank the add-on makes from another names it as its earlier state; the close
// applies the creation it noted.
TEST_F(ChangeHandler, AnAddOnCopyNamesItsSource) {
  const API_Guid source = Place();
  Changes().ClearLastApplied();
  CFrameOpEnv env(false);
  API_Guid made{};
  ASSERT_EQ(RunEnvCommand(env, false,
                          [&] {
                            IFramePlankHandler* from = GetPlankX(source, true);
                            IFramePlankHandler* copy = env.GetContainer().NewPlank();
                            ASSERT_TRUE(from != nullptr && copy != nullptr);
                            HostElementRecord rec = from->Elem();
                            rec.header.guid = API_Guid{};
                            copy->OpenElem(&rec, &from->GetParams().MemoWithList());
                            copy->createdFrom = source;
                            copy->Move(0, 1, 0);
                            ASSERT_EQ(copy->SaveElem(true, false), kSaveCreated);
                            made = copy->Guid();
                          }),
            NoError)
      << LogText();
  ASSERT_EQ(Applied().count(made), 1u);
  const CFrameChangeHandler::AppliedRecord& r = Applied().at(made);
  EXPECT_EQ(r.flags, kChangeNotedByAddOn | kChangeNew);
  EXPECT_EQ(r.previous, source);
  EXPECT_TRUE(r.hasParams);
  for (const auto& [guid, applied] : Applied())
    EXPECT_EQ(applied.flags & kChangeFromHost, 0) << "the command's own batch is not recorded";
}

TEST_F(ChangeHandler, AnExceptionOfAnyKindIsLoggedAsAStandardOne) {
  try {
    throw 42;  // as a script's error that is no std::exception
  } catch (...) {
    LogCaughtException(Settings().LogSink(), "OnElemNotifyEnd");
  }
  try {
    throw std::runtime_error("bad plank");
  } catch (...) {
    LogCaughtException(Settings().LogSink(), "CFrameChangeHandler::Apply/internal");
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("Unknown exception"), std::string::npos) << log;
  EXPECT_LT(log.find("Unknown exception"), log.find("OnElemNotifyEnd")) << log;
  EXPECT_NE(log.find("bad plank"), std::string::npos) << log;
  EXPECT_LT(log.find("bad plank"), log.find("CFrameChangeHandler::Apply/internal")) << log;
}

}  // namespace

namespace {

// With automation off the add-on's own commands are no reason for a reminder.
TEST_F(ChangeHandler, AnAddOnCommandWithAutomationOffLogsNoReminder) {
  const API_Guid plank = Place();
  Settings().SetUpdateAutomationOff(true);
  CFrameOpEnv env;
  ASSERT_EQ(RunEnvCommand(env, false, [&] { GetPlankX(plank, true)->Move(0.5, 0, 0); }), NoError);
  EXPECT_NEAR(Record(plank).object.pos.x, 0.5, kTol);
  EXPECT_EQ(LogText().find("Reminder"), std::string::npos) << LogText();
}

}  // namespace
