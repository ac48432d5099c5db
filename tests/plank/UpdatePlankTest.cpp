// The plank updater after the user's own edits in the host: a moved master moves
// its copies, a stretched or mirrored copy its master (and then the other copies),
// a deleted master takes its element-drawing copies and its drawing along, a copy
// dragged in its drawing makes a new master, a copy unlike its master is left
// alone, and the guards go on after any failure.
//
// The tests edit through the host's user calls. A small receiver stands in for the
// change application: during each batch it records one change record per element
// (the state before the first change, as the host gives it), and at the batch's
// end runs the updater in an environment of its own and closes it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Core/ChangeRecord.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/UpdatePlank.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "Plank/McList.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kEps = 1e-6;
constexpr double kDrawingLevel = 100;

// An updater that counts the updates each dependent gets and can be made to fail.
class CountingUpdater : public CFrameUpdatePlank {
 public:
  using CFrameUpdatePlank::CFrameUpdatePlank;
  // Static, because the updater is created inside the receiver's follow-up, where a test cannot
  // reach it. Counts add up over all follow-ups of a test until they are cleared, and looking up
  // an element without updates gives 0.
  static std::map<API_Guid, int, kl::GuidLess> updates;
  static std::function<void()> failUpdate;   // run before each update
  static std::function<void()> failCompare;  // run before each comparison

 protected:
  // Counts before it can fail, so an update that throws is counted as well. The test of the guards
  // relies on this.
  void UpdateDependent(CFrameElemBase& dependent, Int32 relationType, CFrameElemBase& related,
                       CFrameElemBase* previousRelated, CFrameElemBase* previousDependent) override {
    ++updates[dependent.Guid()];
    if (failUpdate) failUpdate();
    CFrameUpdatePlank::UpdateDependent(dependent, relationType, related, previousRelated, previousDependent);
  }
  int CompareMaster(CFrameElemBase& previousCopy, CFrameElemBase& master) override {
    if (failCompare) failCompare();
    return CFrameUpdatePlank::CompareMaster(previousCopy, master);
  }
};
std::map<API_Guid, int, kl::GuidLess> CountingUpdater::updates;
std::function<void()> CountingUpdater::failUpdate;
std::function<void()> CountingUpdater::failCompare;

// The receiver of the host's element events.
struct Receiver {
  // On only while Edit runs the user's change, so the environments in which tests prepare their
  // planks leave no change records.
  bool listening = false;
  // On during the follow-up. The updater's own edits also raise events, and handling them would
  // change the map while it is being walked and start another follow-up.
  bool applying = false;
  // One record per element touched in the batch, keyed by guid. They must outlive the updater,
  // which is given plain pointers to them.
  std::map<API_Guid, std::unique_ptr<CFrameChangeRecord>, kl::GuidLess> changes;
  bool closed = false;  // the last follow-up's close
  int followUps = 0;

  // Takes a batch from its begin event, through one event per change, to its end event, which
  // starts the follow-up.
  void Event(const HostElementEvent& ev) {
    if (!listening || applying) return;
    if (ev.notifID == HostEvent::BatchBegin) {
      changes.clear();
      return;
    }
    if (ev.notifID == HostEvent::BatchEnd) {
      Apply();
      return;
    }
    // A copied element counts as new. Anything that is neither new, copied nor deleted is treated
    // as changed.
    const Int32 code = ev.notifID == HostEvent::New || ev.notifID == HostEvent::Copied ? kChangeNew
                       : ev.notifID == HostEvent::Deleted                              ? kChangeDeleted
                                                                                       : kChangeChanged;
    // New elements get an observer at once, so later edits to them are reported too. Without it,
    // moving a copy made earlier in a test would go unheard.
    if (code == kChangeNew) HostElementAttachObserver(&ev.elemHead.guid, 0);
    std::unique_ptr<CFrameChangeRecord>& change = changes[ev.elemHead.guid];
    if (change == nullptr) change = std::make_unique<CFrameChangeRecord>();
    // The flags add up over the batch, so an element that was changed and then deleted carries
    // both, and Apply has to test single bits.
    change->flags |= code | kChangeFromHost;
    // Only the first event that yields an earlier state stores it. A later one would overwrite the
    // state before the batch with one from the middle of it.
    if (change->HasPrevious()) return;
    HostElementRecord previous{};
    HostElementMemo memo{};
    // A change that left the list as it was keeps its stamp instead, as the add-on's
    // change handler does: the updater then reads the list from the element's handler.
    UInt64 before = 0, now = 0;
    // Holds only for a plain change where both stamps could be read, are equal and are not zero. A
    // zero stamp is no proof that the lists are the same.
    const bool unchanged = code == kChangeChanged && HostNotifyGetPreviousParamsStamp(&before) == NoError &&
                           HostElementGetParamsStamp(&ev.elemHead.guid, &now) == NoError && before == now &&
                           now != 0;
    // With an unchanged list no memo is requested, so the parameter list is not fetched. If there
    // is no earlier state, the record stays with its flags alone.
    if (HostNotifyGetPreviousElement(&previous, unchanged ? nullptr : &memo, HostMemoMask::AddPars, 0) != NoError)
      return;
    change->previous = previous;
    change->memo = memo;
    if (unchanged) change->currentParamsStamp = now;
  }

  // Runs in a fixed order: collect every change, run the updater, delete what was listed, then
  // close the environment, which saves. The environment and the updater end with the inner block,
  // before the records they used are cleared.
  void Apply() {
    applying = true;
    ++followUps;
    {
      CFrameOpEnv env;
      CFrameChangeSummary summary;
      // The updater gets the summary while it is still empty. The loop below adds the pairs of
      // source and copy as it goes.
      CountingUpdater updater(&summary);
      kl::GuidSet deleteList;
      for (const auto& [guid, change] : changes) {
        HostElementRecord element{};
        // An element the host no longer has is treated as deleted even without the flag, since
        // there is no current state to compare with.
        if (kl::GetElemByGuid(0, guid, element) != NoError || (change->flags & kChangeDeleted) != 0) {
          updater.CollectDeleted(guid, deleteList);
          continue;
        }
        // For a copied element the earlier state is that of its source, so its guid says what was
        // copied. One source may have several copies in a batch, hence a set in that direction.
        if ((change->flags & kChangeNew) != 0 && change->HasPrevious()) {
          summary.newToSource[guid] = change->previous.header.guid;
          summary.sourceToNew[change->previous.header.guid].insert(guid);
        }
        updater.CollectChange(element, change.get(), {}, deleteList);
      }
      // Runs only after all changes are collected, so a dependent reached from two changed
      // elements can be updated once instead of twice.
      updater.Run();
      // Deletion waits until the updates are done, so no related element disappears while the
      // updater is still working.
      for (const API_Guid& guid : deleteList) env.DeleteElem(guid);
      closed = env.Close(&summary);
    }
    changes.clear();
    applying = false;
  }
};
// The host takes a plain function as its callback, so the running test's receiver has to be
// reachable from outside the fixture.
Receiver* gReceiver = nullptr;

GSErrCode OnElementEvent(const HostElementEvent* ev) {
  if (gReceiver != nullptr) gReceiver->Event(*ev);
  return NoError;
}

struct UpdatePlank : coretest::CoreFixture {
  Receiver receiver;

  // The plank part has to exist before the guid map is built, or the map would not contain it. The
  // counters and failure hooks are static and outlast a test, so they are reset here.
  void SetUp() override {
    CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    Test().TimberPlankPart();
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    coretest::TimberFixture::LoadBlocks(coretest::kTimberBlocks);
    gReceiver = &receiver;
    CountingUpdater::updates.clear();
    CountingUpdater::failUpdate = nullptr;
    CountingUpdater::failCompare = nullptr;
    // New elements and observed elements are registered separately but go to the same function, so
    // a batch reaches the receiver through one door.
    ASSERT_EQ(HostNotifyNewElements(nullptr, &OnElementEvent), NoError);
    ASSERT_EQ(HostNotifyElementObserver(&OnElementEvent), NoError);
  }
  // The receiver is unhooked first, so an event during the rest of the teardown finds none. The
  // hooks are cleared because their lambdas may refer to locals of a test that has ended.
  void TearDown() override {
    gReceiver = nullptr;
    CountingUpdater::failUpdate = nullptr;
    CountingUpdater::failCompare = nullptr;
    ResetBlocksForTest();
    CoreFixture::TearDown();
  }

  static CFramePlankHandlerPlank& Timber(IFramePlankHandler* plank) {
    EXPECT_NE(plank, nullptr);
    // A cast to a reference throws std::bad_cast for another kind of handler, so a wrong type ends
    // the test instead of going on as a null pointer.
    return dynamic_cast<CFramePlankHandlerPlank&>(*plank);
  }
  // Reads the plank as the host now has it (an environment of its own).
  template <class F>
  static void Read(const API_Guid& guid, F&& look) {
    // A new environment gives a handler loaded after the edit, not one that still carries earlier
    // values.
    CFrameOpEnv env;
    look(Timber(GetPlankX(guid, true)));
    env.Close();
  }
  static double Num(CFrameElemBase& h, const char* name) {
    // The -1 remains when the parameter is not delivered, which no test here expects as a value.
    double v = -1;
    h.GetParams().GetNum(name, v);
    return v;
  }
  static CFramePlankFrame Frame(IFramePlankHandler& plank) {
    CFramePlankFrame frame;
    plank.GetBottomLine3D(frame);
    return frame;
  }
  static void ExpectNear(const FrameVec& a, const FrameVec& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
    EXPECT_NEAR(a.z, b.z, kEps) << what;
  }
  // Returns the position of the first machining with type code 302, measured from the plank's
  // begin, or -1 if there is none.
  static double DrillAt(IFramePlankHandler& plank) {
    const CFrameMcList& list = plank.ReadMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).TypeCode() == 302) return list.At(i).par[1];
    return -1;
  }
  bool Deleted(const API_Guid& guid) {
    const SpHost::Element* e = Host().Db().Find(guid);
    // An element can be gone from the database or still be there with its deleted mark. Both count
    // as deleted.
    return e == nullptr || e->deleted;
  }
  // Reads the stored block, so it shows what has been saved and not what an open handler holds. If
  // there are several relations of the type, the first in the set's order is returned.
  static std::optional<CFrameRelation> RelationOf(const API_Guid& owner, Int32 type) {
    CFrameElemRelations read;
    read.OpenGuid(owner, false);
    for (const auto& entry : read.relations.Relations())
      if (entry.second.type == type) return entry.second;
    return std::nullopt;
  }

  // A created plank from begin to end, drilled 0.5 from its begin when asked.
  API_Guid MakePlank(const FrameVec& begin, const FrameVec& end, bool drilled = false) {
    CFrameOpEnv env;
    CFramePlankHandlerPlank& plank = Timber(env.GetContainer().NewPlank());
    plank.InitNewPlank(0, 1, nullptr);
    plank.SetBegEnd(begin, end, FrameVec{0, 0, 1}, false);
    if (drilled) {
      std::unique_ptr<CFrameMcBase> drill = CFrameMcBase::CreateByType(McCode::Drill);
      drill->par[1] = 0.5;
      drill->par[2] = 0.02;
      drill->par[3] = 0.01;
      drill->par[5] = 1;
      plank.GetMcList().Add(std::move(drill), kMcStateNew);
    }
    EXPECT_TRUE(env.Close());
    // Read while the environment is still alive, since the plank belongs to its container.
    return plank.Guid();
  }
  // Negative until the first copies are made. Later calls in the same test reuse the story, so all
  // its copies stand in one drawing.
  Int16 drawing = -1;
  // Projection copies of the master in views of the kinds (scale for the free view).
  std::vector<API_Guid> MakeCopies(const API_Guid& masterGuid, const std::vector<int>& kinds, double scale = 1,
                                   bool inElementDrawing = false) {
    std::vector<API_Guid> copies;
    CFrameOpEnv env;
    if (drawing < 0) drawing = MakeDrawingStory(kDrawingLevel);
    CFramePlankHandlerPlank& master = Timber(GetPlankX(masterGuid, true));
    for (int kind : kinds) {
      IFramePlankHandler& copy =
          MakeProjectionCopy(master, MakeProjView(kind, scale, master), drawing, inElementDrawing);
      // The relation type has to fit the kind of drawing given to MakeProjectionCopy. There is no
      // earlier state of either plank yet, hence the two nulls.
      UpdateFromMaster(copy, inElementDrawing ? kRelDrawingCopy : kRelProjCopy, master, nullptr, nullptr);
      copies.push_back(copy.Guid());
    }
    EXPECT_TRUE(env.Close());
    return copies;
  }
  // The user's edit, heard and followed up.
  void Edit(const std::function<GSErrCode()>& edit) {
    receiver.listening = true;
    const int before = receiver.followUps;
    ASSERT_EQ(edit(), NoError);
    receiver.listening = false;
    // Exactly one more follow-up: none would mean the edit went unheard, and two that the
    // updater's own changes were taken for the user's.
    EXPECT_EQ(receiver.followUps, before + 1) << "one batch, one follow-up";
    EXPECT_TRUE(receiver.closed) << "the follow-up saved everything";
  }
};

TEST_F(UpdatePlank, AMovedMasterMovesItsFreeViewCopyAtTheViewsScale) {
  // Each round makes its own master and copy, so a count of 1 per copy holds in both.
  for (double scale : {1.0, 0.5}) {
    SCOPED_TRACE(scale);
    const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0});
    const API_Guid copy = MakeCopies(master, {kProjFree}, scale)[0];
    API_Coord at{};
    Read(copy, [&](CFramePlankHandlerPlank& c) { at = c.Elem().object.pos; });
    Edit([&] { return Host().UserMove({master}, {1, 0, 0}); });
    Read(copy, [&](CFramePlankHandlerPlank& c) {
      EXPECT_NEAR(c.Elem().object.pos.x - at.x, scale, kEps) << "X = (1, 0, 0): along the drawing's x";
      EXPECT_NEAR(c.Elem().object.pos.y - at.y, 0, kEps) << "Y = (0, 0, 1): not up";
      // The length parameter stays 2 at both scales. Only the position in the drawing is scaled, a
      // move of 1 becoming 0.5 at scale 0.5.
      EXPECT_NEAR(Num(c, "iEndX"), 2, kEps);
    });
    EXPECT_EQ(CountingUpdater::updates[copy], 1);
  }
}

TEST_F(UpdatePlank, StretchingAFixedViewCopysBeginLengthensTheMaster) {
  // The copy's begin pulled back by 0.2: the master grows at its begin, its
  // drilling keeps its place (0.7 from the new begin), and the copy shows the new
  // length from 0.
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0}, true);
  const API_Guid copy = MakeCopies(master, {1})[0];
  Edit([&] { return Host().UserSetParams(copy, {SpHost::NumberParam("iBegX", HostParType::Length, -0.2)}); });
  Read(master, [&](CFramePlankHandlerPlank& m) {
    const CFramePlankFrame frame = Frame(m);
    ExpectNear(frame.S, {-0.2, 0, 0}, "the master's begin");
    ExpectNear(frame.E, {2, 0, 0}, "the master's end");
    EXPECT_NEAR(DrillAt(m), 0.7, kEps);
  });
  Read(copy, [&](CFramePlankHandlerPlank& c) {
    // The copy's range from -0.2 to 2 is handed to the master and comes back as 0 to 2.2.
    EXPECT_NEAR(Num(c, "iBegX"), 0, kEps);
    EXPECT_NEAR(Num(c, "iEndX"), 2.2, kEps);
    EXPECT_NEAR(DrillAt(c), 0.7, kEps) << "the copy shows the master's machinings";
  });
}

TEST_F(UpdatePlank, StretchingAMastersBeginKeepsItsMachiningsInPlace) {
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0}, true);
  const API_Guid copy = MakeCopies(master, {1})[0];
  // The same stretch as in the test before, made on the master itself, so the correction of the
  // drilling does not depend on a copy being edited: 0.5 + 0.2 = 0.7.
  Edit([&] { return Host().UserSetParams(master, {SpHost::NumberParam("iBegX", HostParType::Length, -0.2)}); });
  Read(master, [&](CFramePlankHandlerPlank& m) {
    EXPECT_NEAR(Frame(m).L, 2.2, kEps);
    EXPECT_NEAR(DrillAt(m), 0.7, kEps) << "moved with the begin";
  });
  Read(copy, [&](CFramePlankHandlerPlank& c) { EXPECT_NEAR(Num(c, "iEndX"), 2.2, kEps); });
}

TEST_F(UpdatePlank, EditingOneOfTwoCopiesUpdatesTheMasterThenTheOther) {
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0});
  const std::vector<API_Guid> copies = MakeCopies(master, {1, 2});
  // The change travels from the first copy to the master and from there to the second copy. The
  // second can only show 2.5 if the master was updated before it.
  Edit([&] { return Host().UserSetParams(copies[0], {SpHost::NumberParam("iEndX", HostParType::Length, 2.5)}); });
  Read(master, [&](CFramePlankHandlerPlank& m) {
    ExpectNear(Frame(m).S, {0, 0, 0}, "the begin stays");
    EXPECT_NEAR(Frame(m).L, 2.5, kEps);
  });
  Read(copies[1], [&](CFramePlankHandlerPlank& c) { EXPECT_NEAR(Num(c, "iEndX"), 2.5, kEps); });
  EXPECT_EQ(CountingUpdater::updates[master], 1);
  EXPECT_EQ(CountingUpdater::updates[copies[1]], 1);
  EXPECT_EQ(CountingUpdater::updates[copies[0]], 0) << "the edited copy is not updated again: the begin stayed";
}

TEST_F(UpdatePlank, DeletingAMasterDeletesItsElementDrawingCopiesAndItsDrawing) {
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0});
  const API_Guid inDrawing = MakeCopies(master, {1}, 1, true)[0];
  const API_Guid projection = MakeCopies(master, {2})[0];
  const API_Guid drawingElem = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid part = Test().Create(SpHost::MakeLine({0, 1}, {1, 1}));
  {
    // The lines are not planks and get their links through a holder. The chain runs from the
    // master to the drawing element and from there to its part, so the part is reached only in a
    // second step.
    CFrameElemRelations links;
    links.OpenGuid(drawingElem, true);
    links.relations.Add(kRelDrawingSource, master);
    links.relations.Add(kRelDrawingItemFirst, part);
    ASSERT_EQ(links.Save(false), NoError);
    CFrameOpEnv env;
    Timber(GetPlankX(master, true)).GetRelations().Add(kRelProjLink, drawingElem);
    ASSERT_TRUE(env.Close());
  }
  const size_t undo = Host().UndoDepth();
  Edit([&] { return Host().UserDelete({master}); });
  EXPECT_TRUE(Deleted(master));
  EXPECT_TRUE(Deleted(inDrawing)) << "the copy in the element drawing goes with it";
  EXPECT_TRUE(Deleted(drawingElem)) << "the projection drawing";
  EXPECT_TRUE(Deleted(part)) << "and its parts";
  EXPECT_FALSE(Deleted(projection)) << "a 1000 copy stays for its drawing to handle";
  EXPECT_GT(Host().UndoDepth(), undo);
}

TEST_F(UpdatePlank, CopyingAFreeViewCopyInItsDrawingMakesANewMaster) {
  // One unit right in a drawing of scale 0.02 is 50 units along the view's X.
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0});
  const API_Guid copy = MakeCopies(master, {kProjFree}, 0.02)[0];
  std::vector<API_Guid> made;
  // 1 / 0.02 = 50, so the new master lies from 50 to 52, while the old one stays at 0.
  Edit([&] { return Host().UserDragCopy({copy}, {1, 0, 0}, &made); });
  ASSERT_EQ(made.size(), 1u);
  const std::optional<CFrameRelation> toMaster = RelationOf(made[0], kRelMaster);
  ASSERT_TRUE(toMaster);
  const API_Guid newMaster = toMaster->guid;
  ASSERT_NE(newMaster, master) << "the new copy shows a new master";
  Read(newMaster, [&](CFramePlankHandlerPlank& m) {
    const CFramePlankFrame frame = Frame(m);
    ExpectNear(frame.S, {50, 0, 0}, "the new master's begin");
    ExpectNear(frame.E, {52, 0, 0}, "the new master's end");
    EXPECT_EQ(Num(m, "iIsProjOnly"), 0);
  });
  // The link must exist in both directions: from the copy to its master, checked above, and from
  // the master back to the copy.
  const std::optional<CFrameRelation> toCopy = RelationOf(newMaster, kRelProjCopy);
  ASSERT_TRUE(toCopy);
  EXPECT_EQ(toCopy->guid, made[0]);
  Read(master, [&](CFramePlankHandlerPlank& m) { ExpectNear(Frame(m).S, {0, 0, 0}, "the old master stays"); });
  EXPECT_EQ(RelationOf(copy, kRelMaster)->guid, master);
}

TEST_F(UpdatePlank, MirroringAFreeViewCopyMirrorsItsMaster) {
  // Across the drawing's vertical line 3 right of the copy: the master from 0 to 2
  // comes to lie from 4 to 6, turned to run along the drawing's X.
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0}, true);
  const API_Guid copy = MakeCopies(master, {kProjFree})[0];
  API_Coord at{};
  Read(copy, [&](CFramePlankHandlerPlank& c) { at = c.Elem().object.pos; });
  Edit([&] { return Host().UserMirror({copy}, {at.x + 3, at.y}, {0, 1}); });
  // Mirrored at 3, the end at 2 goes to 4 and the begin at 0 to 6. As the plank then runs from 4
  // again, the drilling at 0.5 lands at 5.5, which is 1.5 from the new begin.
  Read(master, [&](CFramePlankHandlerPlank& m) {
    const CFramePlankFrame frame = Frame(m);
    ExpectNear(frame.S, {4, 0, 0}, "the master's begin");
    ExpectNear(frame.E, {6, 0, 0}, "the master's end");
    EXPECT_NEAR(DrillAt(m), 1.5, kEps);
  });
  Read(copy, [&](CFramePlankHandlerPlank& c) {
    EXPECT_EQ(c.Elem().object.reflected, 0) << "the copy is no longer mirrored";
    EXPECT_NEAR(c.Elem().object.pos.x, at.x + 4, kEps) << "the copy stands at its master's begin";
  });
}

TEST_F(UpdatePlank, ACopyUnlikeItsMasterIsLeftAndLogged) {
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0});
  const API_Guid copy = MakeCopies(master, {1})[0];
  {
    CFrameOpEnv env;
    // Done outside Edit, so no follow-up passes the new width on and the copy keeps the old one.
    // The stretch that follows then meets a master that no longer matches.
    Timber(GetPlankX(master, true)).SetWidth(0.1);
    ASSERT_TRUE(env.Close());
  }
  Edit([&] { return Host().UserSetParams(copy, {SpHost::NumberParam("iEndX", HostParType::Length, 2.5)}); });
  EXPECT_NE(LogText().find("Original element does not match the projection - update manually"), std::string::npos);
  Read(master, [&](CFramePlankHandlerPlank& m) { EXPECT_NEAR(Frame(m).L, 2, kEps) << "not carried to the master"; });
}

TEST_F(UpdatePlank, ACopyInAnElementDrawingOfTwoMastersIsUpdatedOnce) {
  const API_Guid first = MakePlank({0, 0, 0}, {2, 0, 0});
  const API_Guid second = MakePlank({0, 1, 0}, {2, 1, 0});
  const API_Guid copy = MakeCopies(first, {1}, 1, true)[0];
  {
    CFrameOpEnv env;
    // Only the second master's side is linked, which is enough for the copy to be found from both
    // masters.
    Timber(GetPlankX(second, true)).GetRelations().Add(kRelDrawingCopy, copy);
    ASSERT_TRUE(env.Close());
  }
  Edit([&] { return Host().UserMove({first, second}, {0, 0, 1}); });
  EXPECT_EQ(CountingUpdater::updates[copy], 1);
}

TEST_F(UpdatePlank, TheGuardsLogAnyFailureAndGoOn) {
  // Whatever is thrown: the entry's failure is logged and the next entry still runs.
  const API_Guid first = MakePlank({0, 0, 0}, {2, 0, 0});
  const API_Guid second = MakePlank({0, 1, 0}, {2, 1, 0});
  const API_Guid firstCopy = MakeCopies(first, {1})[0];
  const API_Guid secondCopy = MakeCopies(second, {1})[0];
  int calls = 0;
  CountingUpdater::failUpdate = [&] {
    // An int is no std::exception, so only a handler that catches everything stops it. Just the
    // first update throws, whichever entry that is.
    if (calls++ == 0) throw 42;
  };
  auto stretch = [](const API_Guid& guid) {
    SpHost::EditStep step;
    step.kind = SpHost::EditStep::Edit;
    step.guids = {guid};
    step.params = {SpHost::NumberParam("iEndX", HostParType::Length, 2.5)};
    return step;
  };
  // Both edits go into one call and so into one batch, which puts two entries in front of the same
  // updater.
  Edit([&] { return Host().UserEdit("stretch", {stretch(first), stretch(second)}); });
  EXPECT_NE(LogText().find("Applying changes to related plank(s) failed - update manually"), std::string::npos);
  // The sum is checked, not each count, because the order of the entries is not fixed by the test.
  // One update failed and one succeeded, and both were counted.
  EXPECT_EQ(CountingUpdater::updates[firstCopy] + CountingUpdater::updates[secondCopy], 2) << "both entries ran";

  // A failure while collecting one relation.
  CountingUpdater::failUpdate = nullptr;
  // Fails in the comparison of the copy with its master, which happens while changes are collected
  // and not while they are applied. Edit still expects the environment to close properly
  // afterwards.
  CountingUpdater::failCompare = [] { throw std::string("no"); };
  Edit([&] { return Host().UserSetParams(firstCopy, {SpHost::NumberParam("iEndX", HostParType::Length, 3)}); });
  // The message is looked for in two pieces because the text between the brackets varies.
  EXPECT_NE(LogText().find("Updating related element(s) failed ("), std::string::npos);
  EXPECT_NE(LogText().find(") - update manually"), std::string::npos);
}

TEST_F(UpdatePlank, ADraggedCopyOfAGroupedPlankJoinsItsGroup) {
  const API_Guid plank = MakePlank({0, 0, 0}, {2, 0, 0});
  const API_Guid other = MakePlank({0, 1, 0}, {2, 1, 0});
  std::vector<API_Guid> members{plank, other};
  API_Guid group{};
  ASSERT_EQ(HostGroupCreate(members.data(), 2, &group, nullptr), NoError);
  std::vector<API_Guid> made;
  Edit([&] { return Host().UserDragCopy({plank}, {0, 3, 0}, &made); });
  ASSERT_EQ(made.size(), 1u);
  // The group is read again from the source after the edit. The three planks have to agree with
  // each other, while the guid may differ from the one first created.
  const API_Guid now = coretest::TimberFixture::Record(plank).header.groupGuid;
  EXPECT_FALSE(IsNullGuid(now));
  EXPECT_EQ(coretest::TimberFixture::Record(made[0]).header.groupGuid, now) << "the copy joined its source's group";
  EXPECT_EQ(coretest::TimberFixture::Record(other).header.groupGuid, now);
}

TEST_F(UpdatePlank, AnOlderTiltedPlankStretchedAtItsBeginInThePlanKeepsItsSlope) {
  // A plank without iBegZ takes its rise from iTiltAngle: its begin dragged back
  // 0.5 in the plan drops by 0.5 tan(tilt), and its drilling moves with the begin.
  std::vector<SpHost::Param> params = coretest::TimberParams({"iBegZ", "iTiltAngle", "iTiltAngleConverted"});
  params.push_back(SpHost::NumberParam("iTiltAngle", HostParType::Angle, 0.3));
  // The part has the guid of the current timber plank but lacks iBegZ. The guid map is built again
  // below so that it takes this part into account.
  const Int32 older = Test().AddLibPart(
      SpHost::MakeLibPart(HostLibType::Object, u"Timber plank", GS::Guid(TimberPlankGuid()), 0.045, 0.095, params));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const API_Guid plank = Test().Create(SpHost::MakeObject(older, {0, 0}, 0, 0.045, 0.095));
  // The object was created while the receiver was not listening, so it has no observer yet and its
  // edit would not be reported.
  ASSERT_EQ(HostElementAttachObserver(&plank, 0), NoError);
  {
    CFrameOpEnv env;
    std::unique_ptr<CFrameMcBase> drill = CFrameMcBase::CreateByType(McCode::Drill);
    drill->par[1] = 0.5;
    drill->par[2] = 0.02;
    drill->par[3] = 0.01;
    drill->par[5] = 1;
    Timber(GetPlankX(plank, true)).GetMcList().Add(std::move(drill), kMcStateNew);
    ASSERT_TRUE(env.Close());
  }
  Edit([&] { return Host().UserSetParams(plank, {SpHost::NumberParam("iBegX", HostParType::Length, -0.5)}); });
  // About 0.155. The begin drops by this much and iEndZ rises by the same, so the end keeps its
  // height. The drilling goes from 0.5 to 1.0.
  const double w = 0.5 * std::tan(0.3);
  Read(plank, [&](CFramePlankHandlerPlank& p) {
    EXPECT_NEAR(p.Elem().object.level, -w, kEps);
    EXPECT_NEAR(Num(p, "iEndZ"), w, kEps);
    EXPECT_NEAR(DrillAt(p), 1.0, kEps);
  });
}

TEST_F(UpdatePlank, ACopyTakesItsMastersClassificationAndAnEditedCopyGivesItsOwn) {
  const API_Guid system = Host().MutableDb().NewGuid();
  const SpHost::ClassItem bearing{system, Host().MutableDb().NewGuid(), u"Load-bearing"};
  const SpHost::ClassItem partition{system, Host().MutableDb().NewGuid(), u"Partition"};
  Host().MutableDb().EditLinks().classItems = {bearing, partition};
  // Gives the item of the first pair, or a null guid when there is none. The size is checked
  // before the handle is read, and the item is copied out before the handle is released.
  auto classOf = [&](const API_Guid& guid) {
    GSHandle pairs = nullptr;
    EXPECT_EQ(HostElementGetClassifications(&guid, &pairs), NoError);
    API_Guid item{};
    if (pairs != nullptr && BMGetHandleSize(pairs) >= Int32(sizeof(HostClassificationPair)))
      item = reinterpret_cast<const HostClassificationPair*>(*pairs)[0].item;
    BMKillHandle(&pairs);
    return item;
  };
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0});
  const std::vector<API_Guid> copies = MakeCopies(master, {1, 2});
  // Set outside Edit and therefore not noticed. The move that follows is what makes the updater
  // carry it to the copies.
  ASSERT_EQ(HostElementAddClassification(&master, &bearing.item), NoError);
  Edit([&] { return Host().UserMove({master}, {0, 1, 0}); });
  EXPECT_EQ(classOf(copies[0]), bearing.item);
  EXPECT_EQ(classOf(copies[1]), bearing.item);

  // The edited copy now differs from its master in classification. Stretching it sends both the
  // length and the classification up to the master, and from there to the other copy.
  ASSERT_EQ(HostElementAddClassification(&copies[0], &partition.item), NoError);
  Edit([&] { return Host().UserSetParams(copies[0], {SpHost::NumberParam("iEndX", HostParType::Length, 2.5)}); });
  EXPECT_EQ(classOf(master), partition.item) << "the master takes the edited copy's";
  EXPECT_EQ(classOf(copies[1]), partition.item) << "and hands it to the other copy";
}

TEST_F(UpdatePlank, ACopiedMasterLeavesItsSourcesCopiesAndDrawingAlone) {
  // The copy keeps its source's data blocks and with them the links to the
  // source's copies and drawing; moving or deleting the copy must not reach them.
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0});
  const API_Guid copy = MakeCopies(master, {1})[0];
  const API_Guid inDrawing = MakeCopies(master, {2}, 1, true)[0];
  const API_Guid drawingElem = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  {
    CFrameElemRelations links;
    links.OpenGuid(drawingElem, true);
    links.relations.Add(kRelDrawingSource, master);
    ASSERT_EQ(links.Save(false), NoError);
    CFrameOpEnv env;
    Timber(GetPlankX(master, true)).GetRelations().Add(kRelProjLink, drawingElem);
    ASSERT_TRUE(env.Close());
  }
  std::vector<API_Guid> made;
  Edit([&] { return Host().UserDragCopy({master}, {0, 3, 0}, &made); });
  ASSERT_EQ(made.size(), 1u);
  // The links must be gone from the new plank once the follow-up is saved, or its later move and
  // deletion would reach the source's copies and drawing.
  EXPECT_FALSE(RelationOf(made[0], kRelProjCopy));
  EXPECT_FALSE(RelationOf(made[0], kRelDrawingCopy));
  EXPECT_FALSE(RelationOf(made[0], kRelProjLink));
  EXPECT_TRUE(RelationOf(master, kRelProjCopy)) << "the source keeps its links";

  // Counts from the drag are dropped, so what is checked next comes from the move alone.
  CountingUpdater::updates.clear();
  Edit([&] { return Host().UserMove({made[0]}, {0, 1, 0}); });
  EXPECT_EQ(CountingUpdater::updates[copy], 0);
  Edit([&] { return Host().UserDelete({made[0]}); });
  EXPECT_FALSE(Deleted(inDrawing));
  EXPECT_FALSE(Deleted(drawingElem));
}

TEST_F(UpdatePlank, AnAddedPlankHandsItsChangesToItsCopies) {
  // Without an earlier state a fixed view takes the master's section and ID.
  const API_Guid master = MakePlank({0, 0, 0}, {2, 0, 0});
  const API_Guid copy = MakeCopies(master, {1})[0];
  {
    CFrameOpEnv env;
    CFramePlankHandlerPlank& m = Timber(GetPlankX(master, true));
    m.SetWidth(0.07);
    m.SetId("P7");
    // Used directly, without the receiver and without a summary. AddElem collects the master and
    // its copies, and Run applies them in the same environment, so Close saves both sides
    // together.
    CountingUpdater updater(nullptr);
    updater.AddElem(m);
    EXPECT_TRUE(updater.Visited(master));
    ASSERT_EQ(updater.Entries().count(master), 1u);
    // An entry lists each copy with the type of its relation, which UpdateDependent later
    // receives.
    EXPECT_EQ(updater.Entries().at(master).copies.at(copy), kRelProjCopy);
    updater.Run();
    ASSERT_TRUE(env.Close());
  }
  Read(copy, [&](CFramePlankHandlerPlank& c) {
    EXPECT_NEAR(c.GetWidth(), 0.07, kEps);
    EXPECT_EQ(c.GetId(), "P7");
  });
  EXPECT_EQ(CountingUpdater::updates[copy], 1);
}

}  // namespace
