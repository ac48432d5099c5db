// The host's fault log: every catch-all at the boundary (the table's thunks,
// commands, notification and menu handlers, the add-on side's undoable command)
// logs what it stopped with entry, type and text; the fixture's teardown fails a
// test that leaves a fault it did not declare.
#include <new>
#include <stdexcept>

#include <gtest/gtest-spi.h>

#include "HostAPI/CaughtException.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Throws exceptions out of string loaders, commands and handlers and compares what the host
// logged: slot (the table entry), site, type and text. In a fixture test each fault has to be
// declared with ExpectFault or removed with ClearLoggedFaults before teardown. How declarations
// are matched with faults is tested directly on FaultExpectations, and teardown itself through
// Probe, a fixture run by hand. AddOnError has no base class and so no what(): it can be logged by
// type only.
struct AddOnError {};  // a type that is no std::exception

struct FaultLogTest : SpTest::HostFixture {
  // The one fault the log holds.
  const SpHost::LoggedFault& Only() {
    // An ASSERT cannot be used in a function that returns a value, so a wrong count is reported
    // and the code goes on. With an empty log the static blank fault is returned, which avoids
    // back() on an empty vector and outlives the call. Otherwise the reference points into the log
    // and is good only until the log changes.
    EXPECT_EQ(Host().LoggedFaults().size(), 1u);
    static const SpHost::LoggedFault none{};
    return Host().LoggedFaults().empty() ? none : Host().LoggedFaults().back();
  }
};

TEST_F(FaultLogTest, TableEntryLogsWhatItTurnedIntoAnErrorCode) {
  struct Case {
    const char* name;
    // Takes the place of the host's string loader, which HostLoadIndexedString calls, so the throw
    // happens beneath that table entry.
    std::function<bool(Int32, Int32, std::string&)> loadString;
    GSErrCode answer;
    const char* type;
    const char* text;
  };
  // bad_alloc gets an error code of its own, while other exceptions become APIERR_GENERAL. A
  // thrown int still has a type name, but its text is empty.
  const Case cases[] = {
      {"stand-in bug", [](Int32, Int32, std::string&) -> bool { throw std::out_of_range("list 7"); },
       APIERR_GENERAL, "std::out_of_range", "list 7"},
      {"memory", [](Int32, Int32, std::string&) -> bool { throw std::bad_alloc(); }, APIERR_MEMFULL,
       "std::bad_alloc", "std::bad_alloc"},
      {"not a std::exception", [](Int32, Int32, std::string&) -> bool { throw 42; }, APIERR_GENERAL, "int", ""},
  };
  for (const Case& c : cases) {
    // Only() wants exactly one fault, so the one from the previous case must go first.
    Host().ClearLoggedFaults();
    Host().GetServices().loadString = c.loadString;
    char buffer[8];
    EXPECT_EQ(HostLoadIndexedString(1, 31200, 1, buffer, sizeof buffer), c.answer) << c.name;
    const SpHost::LoggedFault& f = Only();
    EXPECT_EQ(f.slot, "HostLoadIndexedString") << c.name;
    EXPECT_EQ(f.site, "table entry") << c.name;
    EXPECT_EQ(f.type, c.type) << c.name;
    EXPECT_EQ(f.text, c.text) << c.name;
  }
  // This test declares no faults, so the last one has to be removed before teardown looks at the
  // log.
  Host().ClearLoggedFaults();
}

// A plain function with a data pointer. Unlike the lambdas passed to the same call further down,
// it is not caught on the add-on side.
GSErrCode ThrowingCommand(void*) { throw std::logic_error("half done"); }

TEST_F(FaultLogTest, CommandLogsWhatFailedItWithTheEntryThatRanIt) {
  // Both faults are declared instead of cleared, because the checks below read them from the log
  // by position.
  ExpectFault("std::logic_error", "half done");
  ExpectFault("std::length_error", "too long");
  // A raw command function: its exception reaches the host's command guard.
  EXPECT_EQ(ACAPI_CallUndoableCommand("Raw", &ThrowingCommand, nullptr), APIERR_GENERAL);
  ASSERT_EQ(Host().LoggedFaults().size(), 1u);
  EXPECT_EQ(Host().LoggedFaults()[0].slot, "ACAPI_CallUndoableCommand");
  EXPECT_EQ(Host().LoggedFaults()[0].site, "command \"Raw\"");
  // A command of the host program itself runs under no table entry.
  EXPECT_EQ(Host().Run("Own", [](SpHost::Model&) -> GSErrCode { throw std::length_error("too long"); }),
            APIERR_GENERAL);
  ASSERT_EQ(Host().LoggedFaults().size(), 2u);
  // Host().Run() is called directly and not through the table, so the slot is empty; FormatFault
  // prints "(no table entry)" in its place.
  EXPECT_EQ(Host().LoggedFaults()[1].slot, "");
  EXPECT_EQ(FormatFault(Host().LoggedFaults()[1]),
            "(no table entry): std::length_error \"too long\" (caught at the command \"Own\")");
}

TEST_F(FaultLogTest, AddOnSideOfAnUndoableCommandReportsTypeAndText) {
  // Declared by type alone, since this type has no text. The name is the readable form, including
  // the anonymous namespace.
  ExpectFault("(anonymous namespace)::AddOnError");
  ExpectFault("std::invalid_argument", "no plank");
  EXPECT_EQ(ACAPI_CallUndoableCommand("Plank", []() -> GSErrCode { throw std::invalid_argument("no plank"); }),
            APIERR_GENERAL);
  EXPECT_EQ(ACAPI_CallUndoableCommand("Other", []() -> GSErrCode { throw AddOnError(); }), APIERR_GENERAL);
  // One fault for each command: the add-on side catches the exception and passes on an error code,
  // so the host's own command guard has nothing left to log.
  ASSERT_EQ(Host().LoggedFaults().size(), 2u);
  const SpHost::LoggedFault& f = Host().LoggedFaults()[0];
  EXPECT_EQ(f.slot, "ACAPI_CallUndoableCommand");
  EXPECT_EQ(f.site, "add-on Sparvik: undoable command");
  EXPECT_EQ(Host().LoggedFaults()[1].text, "");
}

// Throws only for a positive notifID; other notifications return normally and leave no fault.
GSErrCode ThrowingElementHandler(const HostElementEvent* ev) {
  if (ev->notifID > 0) throw std::runtime_error("observer");
  return NoError;
}
GSErrCode ThrowingSelectionHandler(const HostSelectionChangeRecord*) { throw std::runtime_error("selection"); }
GSErrCode ThrowingProjectHandler(Int32, Int32) { throw std::runtime_error("project"); }
GSErrCode ThrowingMenuHandler(const HostMenuParams*) { throw std::runtime_error("menu"); }

TEST_F(FaultLogTest, HandlersOfTheAddOnLogWhatTheyThrowAndDeliveryGoesOn) {
  ASSERT_EQ(HostNotifyNewElements(nullptr, &ThrowingElementHandler), NoError);
  ASSERT_EQ(HostNotifySelectionChange(&ThrowingSelectionHandler), NoError);
  ASSERT_EQ(HostNotifyProjectEvents(-1, &ThrowingProjectHandler), NoError);
  // Every string request is answered with "Throw" from here on, and this is in place before the
  // menu is registered.
  Host().GetServices().loadString = [](Int32, Int32, std::string& text) {
    text = "Throw";
    return true;
  };
  ASSERT_EQ(HostMenuRegister(100, 0, 1, 0), NoError);
  ASSERT_EQ(HostMenuInstallHandler(100, &ThrowingMenuHandler), NoError);

  HostElementRecord line{};
  line.header.typeID = HostElemType::Line;
  line.line.endC = {1.0, 0.0};
  ASSERT_EQ(HostElementCreate(&line, nullptr), NoError) << "the handler's exception does not fail the creation";
  API_Neig neig{};
  neig.guid = line.header.guid;
  ASSERT_EQ(HostSelectionSelect(&neig, 1, true), NoError);
  Host().SendProjectEvent(HostProjectEvent::Save);
  // The menu command's caller gets an error code, while the creation and the selection above
  // succeed in spite of their handlers. All four throws are logged.
  EXPECT_EQ(Host().RunMenuCommand(Test().Token(), 100), APIERR_GENERAL);

  struct Want {
    const char* slot;
    const char* site;
    const char* text;
  };
  // In the order the actions ran. The last two were started on the host object, not through a
  // table entry, so their slot is empty.
  const Want want[] = {
      {"HostElementCreate", "element event handler", "observer"},
      {"HostSelectionSelect", "selection handler", "selection"},
      {"", "project event handler", "project"},
      {"", "menu handler", "menu"},
  };
  // Fatal on purpose: the loop indexes the log by the table's size and must not run past its end.
  ASSERT_EQ(Host().LoggedFaults().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const SpHost::LoggedFault& f = Host().LoggedFaults()[i];
    EXPECT_EQ(f.slot, want[i].slot) << i;
    EXPECT_EQ(f.site, want[i].site) << i;
    EXPECT_EQ(f.type, "std::runtime_error") << i;
    EXPECT_EQ(f.text, want[i].text) << i;
  }
  Host().ClearLoggedFaults();
}

TEST(FaultExpectationsTest, LoggedFaultsAgainstWhatTheTestDeclared) {
  // The text is longer than "step 3", so that a declaration naming only part of it can be tested.
  const SpHost::LoggedFault boom{"HostUndo", "table entry", "std::runtime_error", "boom: step 3"};
  const SpHost::LoggedFault memory{"", "command \"Move\"", "std::bad_alloc", "std::bad_alloc"};
  struct Case {
    const char* name;
    std::function<void(SpTest::FaultExpectations&)> declare;
    std::vector<SpHost::LoggedFault> log;
    // The exact messages in order: unexpected faults come first, then declarations that were never
    // met.
    std::vector<std::string> failures;
  };
  const std::string unexpectedBoom =
      "unexpected fault in the host's fault log: HostUndo: std::runtime_error \"boom: step 3\" (caught at the table entry)";
  // A declaration is used up by the fault it matches. Two equal faults against one declaration
  // therefore leave one failure, and a declaration with the wrong text gives two: the fault is
  // unexpected and the declaration is unmet.
  const Case cases[] = {
      {"clean", [](SpTest::FaultExpectations&) {}, {}, {}},
      {"undeclared", [](SpTest::FaultExpectations&) {}, {boom}, {unexpectedBoom}},
      {"declared by type", [](SpTest::FaultExpectations& e) { e.Expect("std::runtime_error"); }, {boom}, {}},
      {"declared by type and part of the text",
       [](SpTest::FaultExpectations& e) { e.Expect("std::runtime_error", "step 3"); }, {boom}, {}},
      {"other text",
       [](SpTest::FaultExpectations& e) { e.Expect("std::runtime_error", "step 4"); },
       {boom},
       {unexpectedBoom, "expected fault not logged: std::runtime_error \"step 4\""}},
      {"one declaration takes one fault",
       [](SpTest::FaultExpectations& e) { e.Expect("std::runtime_error"); }, {boom, boom}, {unexpectedBoom}},
      {"declared, not logged",
       [](SpTest::FaultExpectations& e) { e.Expect("std::bad_alloc"); }, {},
       {"expected fault not logged: std::bad_alloc"}},
      {"all allowed", [](SpTest::FaultExpectations& e) { e.AllowAll(); }, {boom, memory}, {}},
  };
  for (const Case& c : cases) {
    // New for each case, so declarations from one cannot match faults in the next.
    SpTest::FaultExpectations expectations;
    c.declare(expectations);
    EXPECT_EQ(expectations.Check(c.log), c.failures) << c.name;
  }
}

// The fixture itself, run by hand: its teardown fails a test that leaves a fault.
struct Probe : SpTest::HostFixture {
  // TestBody is pure virtual in GoogleTest, so the probe needs one before it can be created. The
  // using lines below make the fixture's members callable from outside, since no test runner
  // drives this object.
  void TestBody() override {}
  using SpTest::HostFixture::ExpectFault;
  using SpTest::HostFixture::Host;
  using SpTest::HostFixture::SetUp;
  using SpTest::HostFixture::TearDown;
};

// Needs a probe whose SetUp has run. The error code is ignored because only the logged fault
// matters.
void LeaveFault(Probe& probe) {
  probe.Host().GetServices().loadString = [](Int32, Int32, std::string&) -> bool { throw std::runtime_error("left"); };
  char buffer[8];
  HostLoadIndexedString(1, 31200, 1, buffer, sizeof buffer);
}

TEST(HostFixtureTest, TeardownFailsATestThatLeavesAnUnexpectedFault) {
  Probe unexpected;
  unexpected.SetUp();
  LeaveFault(unexpected);
  // Catches the failure that TearDown reports, so this test passes only if there is exactly one
  // non-fatal failure containing that text. The first probe is finished before the second is set
  // up.
  EXPECT_NONFATAL_FAILURE(unexpected.TearDown(), "unexpected fault in the host's fault log: HostLoadIndexedString");

  Probe expected;
  expected.SetUp();
  // The only difference from the first probe: the same fault is declared before it happens, so
  // teardown must accept it.
  expected.ExpectFault("std::runtime_error", "left");
  LeaveFault(expected);
  expected.TearDown();  // no failure
}

TEST(CaughtExceptionTest, NamesTheTypeAndTextOfTheExceptionBeingHandled) {
  // Declared outside the try block so that the description can be checked after the handler has
  // ended and the exception is gone.
  HostAPI::CaughtException caught;
  try {
    throw std::range_error("out of range");
  } catch (...) {
    // DescribeCaught() is given no exception and works on the one being handled, so it has to be
    // called inside a catch block. That is how it can serve a catch-all, which has no name for
    // what it caught.
    caught = HostAPI::DescribeCaught();
  }
  EXPECT_EQ(caught.type, "std::range_error");
  EXPECT_EQ(caught.text, "out of range");
}

}  // namespace
