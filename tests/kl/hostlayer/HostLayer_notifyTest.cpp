// The element notification dispatcher on a live stand-in host.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemNotify.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using kl::CAcadElemNotify;
using kl::ElemEventContext;

// The add-on core's dispatcher keeps the reports; this double does the same.
struct LogsNotify : CAcadElemNotify {
  explicit LogsNotify(Int32 options) : CAcadElemNotify(options) {}
  // Receives what a listener threw during a dispatch, stored as type name and text, for example
  // "std::logic_error: bad listener".
  void ReportException(const std::exception& e) override {
    reports.push_back(kl::ExceptionTypeName(e) + ": " + e.what());
  }
  std::vector<std::string> reports;
};

// Turns each callback into one text line: listener name, colon, event, and for element events the
// type number, so "a:new1" is a new wall seen by a. Several recorders write to one log, which
// makes the order between listeners testable. The log pointer has to be set before the first event
// arrives.
struct Recorder : kl::IAcadElemNotifyEvents {
  explicit Recorder(std::string n) : name(std::move(n)) {}
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<void()> onProject;
  void Add(const std::string& what) { log->push_back(name + ":" + what); }
  static std::string T(const HostElementRecord& e) { return std::to_string(e.header.typeID); }
  void OnElemNew(const HostElementRecord& e, const ElemEventContext&) override { Add("new" + T(e)); }
  void OnElemChanged(const HostElementRecord& e, const ElemEventContext& c) override {
    Add(std::string(c.previous != nullptr ? "changed+prev" : "changed") + T(e));
  }
  void OnElemDeleted(const HostElementRecord& e, const ElemEventContext&) override { Add("deleted" + T(e)); }
  void OnElemNotifyBegin(const ElemEventContext&) override { Add("begin"); }
  void OnElemNotifyEnd(const ElemEventContext&) override { Add("end"); }
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override { Add("sel"); }
  void OnElemUndoUnreadable() override { Add("unreadable"); }
  void OnProjectEvent(Int32 code, Int32) override {
    // Logged before the hook runs, so the entry is there even when the hook throws.
    Add("project" + std::to_string(code));
    if (onProject) onProject();
  }
};

// Owns two recorders on one shared log and an installed dispatcher. No listener is registered
// here: each test adds its own, and the order of adding is the order in which they are called.
struct Notify : SpTest::HostFixture {
  std::vector<std::string> log;
  Recorder a{"a"}, b{"b"};
  std::unique_ptr<LogsNotify> notify;
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    a.log = b.log = &log;
    notify = std::make_unique<LogsNotify>(CAcadElemNotify::kOptDetectChanges);
    ASSERT_EQ(notify->Install(), NoError);
  }
  void TearDown() override {
    // The dispatcher is installed in the host, so it is destroyed while the host still exists.
    notify.reset();
    SpTest::HostFixture::TearDown();
  }
  // A wall the add-on observes: the host tells it of later changes only of attached elements.
  API_Guid Wall(double y = 0) {
    // With a listener registered, the creation itself already logs begin, new1 and end; tests
    // interested in later events clear the log or add the listener afterwards.
    const API_Guid g = Test().Create(SpHost::MakeWall({0, y}, {5, y}, 0.2, 2.7));
    HostElementAttachObserver(&g, 0);
    return g;
  }
  // Changes the height, not the position. The element is edited as a copy and put back inside one
  // Run, so it makes one undo step and one begin/end pair.
  GSErrCode Move(const API_Guid& g) {
    return Host().Run("Move", [&](SpHost::Model& m) {
      SpHost::Element e = *m.Find(g);
      e.rec.wall().height += 0.1;
      m.Replace(e);
      return NoError;
    });
  }
};

TEST_F(Notify, Registration) {
  notify->AddListener(&a, CAcadElemNotify::kFloorPlanOnly);
  notify->AddListener(&a, 0);
  EXPECT_EQ(notify->ListenerCount(), 1u);
  // Removing a listener that was never added leaves the list as it is.
  notify->RemoveListener(&b);
  EXPECT_EQ(notify->ListenerCount(), 1u);
  EXPECT_EQ(CAcadElemNotify::Get(), notify.get());
  EXPECT_EQ(notify->Install(), NoError) << "a second install does nothing";
}

TEST_F(Notify, ElementEventTable) {
  notify->AddListener(&a);
  const API_Guid wall = Wall();
  Move(wall);
  ASSERT_EQ(Host().Delete({wall}), NoError);
  ASSERT_EQ(Host().Undo(), NoError);  // the wall comes back: created again, no previous state
  ASSERT_EQ(Host().Undo(), NoError);  // the move is undone: changed with the state before
  // Five host operations, each in its own begin/end pair: create, change, delete, and the two
  // undos.
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:new1", "a:end", "a:begin", "a:changed+prev1", "a:end",
                                           "a:begin", "a:deleted1", "a:end", "a:begin", "a:new1", "a:end",
                                           "a:begin", "a:changed+prev1", "a:end"}));
  log.clear();
  Test().Create(SpHost::MakeDimension({{0, 0}, {1, 0}}));
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:end"})) << "dimensions reach nobody";
}

TEST_F(Notify, UnreadableUndoElement) {
  notify->AddListener(&a);
  const API_Guid wall = Wall();
  Move(wall);
  log.clear();
  // The last argument limits the failure to one call, which here hits the dispatcher's read of the
  // changed element.
  Host().FailFunction(HostAPI::Slot::ACAPI_Element_Get, APIERR_BADID, 1);
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:unreadable", "a:end"}));
  log.clear();
  Host().FailFunction(HostAPI::Slot::ACAPI_Element_Get, APIERR_BADID, 1);
  Move(wall);  // not an undo: an unreadable element reaches nobody
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:end"}));
}

TEST_F(Notify, FloorPlanOnlyListeners) {
  notify->AddListener(&a, CAcadElemNotify::kFloorPlanOnly);
  notify->AddListener(&b);
  Host().MutableDb().currentDatabase.typeID = HostDatabaseType::ThreeD;
  Wall();
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "b:begin", "a:new1", "b:new1", "a:end", "b:end"}))
      << "the 3D window is switched to the floor plan for the dispatch";
  log.clear();
  const HostDatabaseInfo section = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"S");
  HostDatabaseInfo want = section;
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &want, nullptr, nullptr), NoError);
  Wall(3);
  // The filter applies to element events: in a section, a misses new1 but still gets begin and
  // end, so a listener must cope with an empty pair.
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "b:begin", "b:new1", "a:end", "b:end"}));
}

TEST_F(Notify, LinkedOpeningReachesListenersTwice) {
  const Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"D", GS::Guid::Parse("8-8"), 1, 2));
  const API_Guid wall = Wall();
  const API_Guid other = Wall(4);
  SpHost::Element door = SpHost::MakeOpening(HostElemType::Door, wall, lib, 2, 0.9, 2.1, 0);
  door.rec.opening().linkedGuid = other;
  notify->AddListener(&a);
  Test().Create(door);
  // new5 is the door itself and new1 is the wall named in linkedGuid, passed on as a second event
  // with its own record. The listener was added after both walls were created, so their events are
  // not in the log.
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:new5", "a:new1", "a:end"}));
}

TEST_F(Notify, SelectionChangeDetection) {
  notify->AddListener(&a);
  const API_Guid w1 = Wall(), w2 = Wall(3);
  log.clear();
  Host().UserSelect({w1, w2});
  EXPECT_EQ(log, (std::vector<std::string>{"a:sel"}));
  // Built by hand to repeat the selection of w2, the last element UserSelect named; the dispatcher
  // should recognise it and stay silent.
  HostSelectionChangeRecord change{};
  change.guid = w2;
  HostElementRecord rec{};
  rec.header.guid = w2;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  notify->DispatchSelectionChange(&rec, &change);
  EXPECT_EQ(log.size(), 1u) << "the same selection again is no change";
  // What listeners get while the counter is 1 is not checked, as the log is cleared afterwards.
  // The point is that the change to w1 is remembered: once the counter is back at 0, the very same
  // selection counts as changed.
  notify->operationCounter = 1;
  Move(w1);
  notify->DispatchSelectionChange(&rec, &change);
  notify->operationCounter = 0;
  log.clear();
  notify->DispatchSelectionChange(&rec, &change);
  EXPECT_EQ(log, (std::vector<std::string>{"a:sel"})) << "a selected element was modified meanwhile";
}

TEST_F(Notify, ProjectEventsCounterAndExceptions) {
  notify->AddListener(&a);
  notify->AddListener(&b);
  // While this counter is above zero, project events are dropped, not queued: after it returns to
  // 0 the log holds nothing from the first Save.
  notify->projectEventCounter = 1;
  Host().SendProjectEvent(HostProjectEvent::Save);
  EXPECT_TRUE(log.empty());
  notify->projectEventCounter = 0;
  a.onProject = [] { throw std::logic_error("bad listener"); };
  Host().SendProjectEvent(HostProjectEvent::Save);
  // An exception ends the round for that event: a has logged, b is never reached, and the error
  // goes to ReportException instead of back to the host.
  EXPECT_EQ(log, (std::vector<std::string>{"a:project16"})) << "the later listener is not called";
  ASSERT_EQ(notify->reports.size(), 1u);
  EXPECT_EQ(notify->reports[0], "std::logic_error: bad listener");
  a.onProject = [] { throw 42; };  // as a script error travels
  Host().SendProjectEvent(HostProjectEvent::Save);
  ASSERT_EQ(notify->reports.size(), 2u);
  // A thrown value that is no std::exception has no text of its own, so it is reported as a
  // runtime_error with a fixed message.
  EXPECT_EQ(notify->reports[1], "std::runtime_error: Unknown exception inside kl::CAcadElemNotify");
}

// A listener that removes itself during the dispatch must not make the next one skipped.
TEST_F(Notify, ListenerRemovingItselfDoesNotSkipTheNext) {
  Recorder c{"c"};
  c.log = &log;
  notify->AddListener(&a);
  notify->AddListener(&b);
  notify->AddListener(&c);
  // With the list a, b, c, removing a during its own call moves b into a's place; a loop that
  // simply stepped to the next position would go on to c and miss b.
  a.onProject = [&] { notify->RemoveListener(&a); };
  b.onProject = [&] { notify->RemoveListener(&c); };
  Host().SendProjectEvent(HostProjectEvent::Open);
  EXPECT_EQ(log, (std::vector<std::string>{"a:project4", "b:project4"})) << "c was removed before its turn";
  log.clear();
  b.onProject = nullptr;
  // c is appended behind b again while a stays removed, which gives the order b, c below.
  notify->AddListener(&c);
  a.onProject = nullptr;
  Host().SendProjectEvent(HostProjectEvent::Open);
  EXPECT_EQ(log, (std::vector<std::string>{"b:project4", "c:project4"}));
}

TEST_F(Notify, RefusedInstallIsRetried) {
  LogsNotify other(0);
  // Refuses one call during the install. The host's code is returned and the dispatcher stays
  // uninstalled, so the next Install tries again instead of returning early as it does for an
  // installed one.
  Host().FailFunction(HostAPI::Slot::HostNotifySelectionChange, APIERR_NOTSUPPORTED, 1);
  EXPECT_EQ(other.Install(), APIERR_NOTSUPPORTED);
  EXPECT_FALSE(other.IsInstalled());
  EXPECT_EQ(other.Install(), NoError);
  EXPECT_TRUE(other.IsInstalled());
}

}  // namespace
