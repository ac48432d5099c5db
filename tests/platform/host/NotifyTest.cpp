// Notifications: one batch per command, the earlier state readable during the
// batch, deleted elements read as deleted, selection and project events.
#include <cstring>

#include "SpTest/TestHost.hpp"

namespace {

// Records what an add-on's handlers are told and what they can read at that moment, then compares
// it with the commands that caused it. The fixture registers the handlers for each test; during a
// command's batch OnElement appends one Seen per event to gSeen, and Codes() reduces that list to
// its sequence of codes. Tests clear gSeen after their setup, so that what remains comes from the
// command under test. In a batch with one element event, gSeen[1] is that event, between the begin
// and end markers.
struct Seen {
  Int32 code;
  API_Guid guid;
  GSErrCode readErr;        // ACAPI_Element_Get of the element during the event
  GSErrCode previousErr;    // HostNotifyGetPreviousElement during the event
  double previousBegX;      // the wall's begC.x before the change
  double currentBegX;
};
// The handlers are plain functions registered by address, so they report through globals. These
// outlive a test, which is why SetUp empties them.
std::vector<Seen> gSeen;
int gSelectionChanges = 0;
std::vector<Int32> gProjectEvents;

// Serves both new elements and observed changes. The reads happen inside the event because the
// earlier state can't be had once the batch is over; errors are stored, not asserted, so each test
// decides which ones it expects.
GSErrCode OnElement(const HostElementEvent* ev) {
  Seen s{ev->notifID, ev->elemHead.guid, 0, 0, 0, 0};
  // The host tells an add-on of later changes only of elements it attached itself to.
  if (ev->notifID == HostEvent::New) HostElementAttachObserver(&ev->elemHead.guid, 0);
  // Element events have codes above 0. Batch markers concern no element, so their read results
  // keep the initial zeros.
  if (ev->notifID > 0) {
    HostElementRecord rec{};
    rec.header.guid = ev->elemHead.guid;
    s.readErr = ACAPI_Element_Get(&rec, 0);
    s.currentBegX = rec.wall.begC.x;
    HostElementRecord prev{};
    s.previousErr = HostNotifyGetPreviousElement(&prev, nullptr, 0, 0);
    s.previousBegX = prev.wall.begC.x;
  }
  gSeen.push_back(s);
  return NoError;
}
GSErrCode OnSelection(const HostSelectionChangeRecord*) {
  ++gSelectionChanges;
  return NoError;
}
GSErrCode OnProject(Int32 code, Int32) {
  gProjectEvents.push_back(code);
  return NoError;
}

struct NotifyTest : SpTest::HostFixture {
  void SetUp() override {
    // The base class has to set up the host before handlers can be registered with it.
    HostFixture::SetUp();
    gSeen.clear();
    gSelectionChanges = 0;
    gProjectEvents.clear();
    ASSERT_EQ(HostNotifyNewElements(nullptr, &OnElement), NoError);
    ASSERT_EQ(HostNotifyElementObserver(&OnElement), NoError);
    ASSERT_EQ(HostNotifySelectionChange(&OnSelection), NoError);
    ASSERT_EQ(HostNotifyProjectEvents(-1, &OnProject), NoError);
  }
  std::vector<Int32> Codes() const {
    std::vector<Int32> c;
    for (const Seen& s : gSeen) c.push_back(s.code);
    return c;
  }
};

// Moves the wall's start in x and leaves the rest alone, since the mask marks just that field.
// Called by itself it is a command with its own undo step and batch; called inside an undoable
// command it becomes part of that one.
GSErrCode MoveWall(const API_Guid& g, double x) {
  HostElementRecord rec{};
  rec.header.guid = g;
  if (GSErrCode e = ACAPI_Element_Get(&rec, 0)) return e;
  HostElementMask mask{};
  rec.wall.begC.x = x;
  mask.wall.begC.x = 1;
  return HostElementChange(&rec, &mask, nullptr, 0, false);
}

// A section's window elements come and go with the section: an add-on hears of the
// section only, never of them (it could not read them from the floor plan).
TEST_F(NotifyTest, ASectionsWindowElementsAreToldToNobody) {
  // The wall runs along x = 0 and the section line crosses it at (0, 1), so there is something to
  // cut. It still crosses after the wall's start moves to x = 0.5.
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {0, 5}, 0.3, 2.7));
  gSeen.clear();
  const API_Guid section = Test().Create(SpHost::MakeSection({-1, 1}, {4, 1}, true));
  EXPECT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::New, HostEvent::BatchEnd}));
  EXPECT_EQ(gSeen[1].guid, section);
  gSeen.clear();
  ASSERT_EQ(ACAPI_CallUndoableCommand("Move", [&] { return MoveWall(wall, 0.5); }), NoError);  // cut afresh
  // Codes of 0 or below are batch markers. Any other event must name the wall or the section; a
  // third GUID would be one of the window elements.
  for (const Seen& seen : gSeen) EXPECT_TRUE(seen.code <= 0 || seen.guid == wall || seen.guid == section);
  gSeen.clear();
  ASSERT_EQ(Host().Run("Delete", [&](SpHost::Model& m) {
    m.MarkDeleted(section);
    return NoError;
  }), NoError);
  EXPECT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::Deleted, HostEvent::BatchEnd}));
}

TEST_F(NotifyTest, ChangeDeliversOneBatchWithTheEarlierStateReadable) {
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  ASSERT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::New, HostEvent::BatchEnd}));
  EXPECT_EQ(gSeen[1].previousErr, APIERR_NOTSUPPORTED) << "a new element has no earlier state";
  gSeen.clear();

  // Two moves in one command are told as a single change, from the state before the command (0.0)
  // to the state after it (2.0). The stop at 1.0 is never reported.
  ASSERT_EQ(ACAPI_CallUndoableCommand("Move twice", [&] {
              if (GSErrCode e = MoveWall(wall, 1.0)) return e;
              EXPECT_TRUE(gSeen.empty()) << "nothing is delivered before the command ends";
              return MoveWall(wall, 2.0);
            }),
            NoError);
  ASSERT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::Changed, HostEvent::BatchEnd}));
  const Seen& changed = gSeen[1];
  EXPECT_EQ(changed.guid, wall);
  EXPECT_EQ(changed.previousErr, NoError);
  EXPECT_DOUBLE_EQ(changed.previousBegX, 0.0);
  EXPECT_DOUBLE_EQ(changed.currentBegX, 2.0);

  HostElementRecord outside{};
  EXPECT_NE(HostNotifyGetPreviousElement(&outside, nullptr, 0, 0), NoError) << "no earlier state outside a batch";
}

TEST_F(NotifyTest, DeletedElementIsDeliveredAndReadsAsDeleted) {
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  gSeen.clear();
  ASSERT_EQ(HostElementDelete(&wall, 1), NoError);
  ASSERT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::Deleted, HostEvent::BatchEnd}));
  // During the event the plain read already fails, yet the earlier state can still be fetched:
  // that is how a handler learns what was deleted.
  EXPECT_EQ(gSeen[1].readErr, APIERR_DELETED);
  EXPECT_EQ(gSeen[1].previousErr, NoError);

  HostElementRecord rec{};
  rec.header.guid = wall;
  EXPECT_EQ(ACAPI_Element_Get(&rec, 0), APIERR_DELETED);
  // The read fails but still fills in the type, so a caller can tell what kind of element is gone.
  EXPECT_EQ(rec.header.typeID, HostElemType::Wall);
  HostElementMemo memo{};  // what a deleted element held stays readable
  EXPECT_EQ(HostElementGetMemo(&wall, &memo, HostMemoMask::All), NoError);
  HostElementMemoDispose(&memo);
  EXPECT_EQ(HostElementDelete(&wall, 1), APIERR_DELETED);
}

TEST_F(NotifyTest, UndoAndRedoAreDeliveredWithTheirOwnCodes) {
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  // Creation and move are two steps. The first undo takes back the move, the second the creation,
  // and the redo then brings the creation back.
  ASSERT_EQ(MoveWall(wall, 3.0), NoError);
  gSeen.clear();
  ASSERT_EQ(Host().Undo(), NoError);
  ASSERT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::UndoModified, HostEvent::BatchEnd}));
  EXPECT_DOUBLE_EQ(gSeen[1].previousBegX, 3.0) << "the earlier state of an undo is the state undone";
  gSeen.clear();
  ASSERT_EQ(Host().Undo(), NoError);  // the creation
  ASSERT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::UndoDeleted, HostEvent::BatchEnd}));
  EXPECT_EQ(gSeen[1].readErr, APIERR_DELETED);
  gSeen.clear();
  ASSERT_EQ(Host().Redo(), NoError);
  ASSERT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::RedoCreated, HostEvent::BatchEnd}));
}

TEST_F(NotifyTest, FailedCommandDeliversNothing) {
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  gSeen.clear();
  EXPECT_EQ(ACAPI_CallUndoableCommand("Fails", [&] {
              // The move's own result is ignored: the error returned after it fails the command,
              // and then not even the batch markers are sent.
              MoveWall(wall, 1.0);
              return APIERR_CANCEL;
            }),
            APIERR_CANCEL);
  EXPECT_TRUE(gSeen.empty());
}

TEST_F(NotifyTest, SelectionAndProjectEventsReachTheirHandlers) {
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  API_Neig neig{};
  neig.guid = wall;
  ASSERT_EQ(HostSelectionSelect(&neig, 1, true), NoError);
  EXPECT_EQ(gSelectionChanges, 1);
  ASSERT_EQ(HostSelectionSelect(&neig, 1, true), NoError);
  EXPECT_EQ(gSelectionChanges, 1) << "selecting the selected element changes nothing";
  ASSERT_EQ(HostSelectionClear(), NoError);
  EXPECT_EQ(gSelectionChanges, 2);
  // The one step is the wall's creation.
  EXPECT_EQ(Host().UndoDepth(), 1u) << "selection is no undo step";

  Host().SendProjectEvent(HostProjectEvent::Open);
  // Registering again replaces the earlier registration. The first Open arrives under -1, the
  // second is dropped, and Save gets through.
  ASSERT_EQ(HostNotifyProjectEvents(HostProjectEvent::Save, &OnProject), NoError);
  Host().SendProjectEvent(HostProjectEvent::Open);
  Host().SendProjectEvent(HostProjectEvent::Save);
  EXPECT_EQ(gProjectEvents, (std::vector<Int32>{HostProjectEvent::Open, HostProjectEvent::Save}));
}

// A handler that reacts to the end of a batch with a command of its own, as an
// add-on's automatic update does.
int gFollowUps = 0;
GSErrCode FollowUp(const HostElementEvent* ev) {
  OnElement(ev);
  // The counter stops a loop, because the follow-up command ends with a batch of its own. It is
  // raised at batch ends alone: the first finds 0 and runs the command, the second finds 1 and
  // does nothing.
  if (ev->notifID == HostEvent::BatchEnd && gFollowUps++ == 0) {
    return ACAPI_CallUndoableCommand("Follow-up", [] {
      HostElementRecord rec{};
      rec.header.typeID = HostElemType::Line;
      rec.line.endC = {1, 0};
      return HostElementCreate(&rec, nullptr);
    });
  }
  return NoError;
}

TEST_F(NotifyTest, HandlerMayRunItsOwnCommandWhichIsAStepAndBatchOfItsOwn) {
  gFollowUps = 0;
  // FollowUp takes the place of OnElement and calls it itself, so each event is still recorded
  // once.
  ASSERT_EQ(HostNotifyNewElements(nullptr, &FollowUp), NoError);
  ASSERT_EQ(HostNotifyElementObserver(&FollowUp), NoError);
  Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  // The second batch starts after the first has ended and is not nested in it. Each command also
  // keeps its own undo name.
  EXPECT_EQ(Codes(), (std::vector<Int32>{HostEvent::BatchBegin, HostEvent::New, HostEvent::BatchEnd,
                                         HostEvent::BatchBegin, HostEvent::New, HostEvent::BatchEnd}));
  EXPECT_EQ(Host().UndoNames(), (std::vector<std::string>{"Create", "Follow-up"}));
  EXPECT_EQ(Host().Db().ElementGuids().size(), 2u);
}

}  // namespace
