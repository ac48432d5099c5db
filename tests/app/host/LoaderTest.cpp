// Loading add-on modules: the errors a host must name, and the whole handshake with
// the test module (a call through the table, a withheld slot, a failing undoable
// command that leaves the model as it was, project events, release).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "SpApp/AddOnCommands.hpp"
#include "SpApp/AddOnSession.hpp"
#include "SpApp/ScenarioRunner.hpp"
#include "TestAddOnReport.hpp"

namespace {

// Loads test modules into a host through a session and checks what comes back. The first two tests
// need no working module: a refused one must give an error that names the reason and the path. The
// others share a fixture that holds the test module open and reads the report it fills in, so that
// each step on the host side (load, project events, commands, menu, release) can be compared with
// what the module saw. The order matters: a table filter is set before the load, and events are
// compared before or after the release depending on whether the quit event is expected.
TEST(AddOnModule, OpenNamesWhatIsWrong) {
  const struct {
    const char* name;
    std::string path;
    const char* error;
  } cases[] = {
      {"missing file", "/nonexistent/Sparvik24_64.apx", "no such file"},
      {"a folder", SPARVIK_SOURCE_DIR, "not a regular file"},
      {"not a module", SPARVIK_SOURCE_DIR "/CMakeLists.txt", "cannot be loaded"},
      {"missing symbol", TEST_ADDON_NO_IMPORT, "does not export SetImportedFuncAddrs"},
      {"bad version", TEST_ADDON_BAD_VERSION, "version word 0x00170001, this host needs 0x00180002"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(spapp::AddOnModule::Open(c.path, &error), nullptr) << c.name;
    // The reason and the path are looked for separately, so the wording between them may change
    // without breaking the test.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
  }
}

TEST(AddOnModule, FailedLoadLeavesNoAddOnAttached) {
  SpHost::Host host;
  spapp::AddOnSession session(host);
  const spapp::Status status = session.Load(TEST_ADDON_BAD_VERSION);
  EXPECT_FALSE(status.ok);
  EXPECT_FALSE(session.Loaded());
  EXPECT_NE(status.error.find("version word"), std::string::npos) << status.error;
}

// Keeps the test module mapped past the session's dlclose so its report stays readable.
class Handshake : public testing::Test {
 protected:
  // The session opens the same path later, and dlopen then hands out the module already loaded, so
  // the report read here is the one the session's calls fill in. A failed ASSERT here skips the
  // test body but not TearDown, which is why TearDown checks for null.
  void SetUp() override {
    keep_ = dlopen(TEST_ADDON, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(keep_, nullptr) << dlerror();
    auto fn = reinterpret_cast<SpTestAddOnReportFn>(dlsym(keep_, "SpTestAddOnReport"));
    ASSERT_NE(fn, nullptr);
    report_ = fn();
  }
  void TearDown() override {
    if (keep_ != nullptr) dlclose(keep_);
  }
  // Empties one entry of the function table, so the add-on finds a null slot where the redo
  // function would be. The load test expects this to reach the add-on as APIERR_MISSINGCODE and
  // not to stop the load.
  static void WithholdRedo(HostAPI::FunctionTable& table) {
    table.slot[static_cast<int>(HostAPI::Slot::HostRedo)] = nullptr;
  }
  // Copies the first eventCount entries, so comparing the result checks order and number together:
  // an extra or repeated event fails the test as surely as a lost one.
  std::vector<Int32> Events() const { return {report_->events, report_->events + report_->eventCount}; }

  void* keep_ = nullptr;
  // Obtained from the module and not freed here; it must not be read after TearDown gives up the
  // handle.
  TestAddOnReport* report_ = nullptr;
};

TEST_F(Handshake, LoadCallsThroughTableAndFailedCommandChangesNothing) {
  SpHost::Host host;
  spapp::AddOnSession session(host);
  // Must come before Load, because the add-on already makes its calls through the table while it
  // is being loaded.
  session.SetTableFilter(&WithholdRedo);
  const spapp::Status status = session.Load(TEST_ADDON);
  ASSERT_TRUE(status.ok) << status.error;

  EXPECT_STREQ(session.Identity().name, "Handshake test");
  EXPECT_STREQ(session.Identity().description, "Proves the host's handshake");
  EXPECT_EQ(session.IdentifyResult(), 2);
  EXPECT_EQ(report_->identifyCalls, 1);
  EXPECT_EQ(report_->registerMenuCalls, 1);
  EXPECT_EQ(report_->startCalls, 1);
  EXPECT_EQ(report_->startToken, session.Token());
  EXPECT_EQ(report_->versionResult, NoError);
  EXPECT_GT(report_->hostVersion, 0);
  EXPECT_EQ(report_->missingSlotResult, APIERR_MISSINGCODE);

  session.OpenProject();
  EXPECT_EQ(Events(), (std::vector<Int32>{spapp::kEventOpen, spapp::kEventReady}));
  EXPECT_EQ(report_->createInsideCommand, NoError) << "the wall was created inside the command";
  // The wall was created without error and the command then returned a cancel, so the empty
  // element list below shows that the host took the wall back, and the undo depth of 0 that no
  // undo step remained.
  EXPECT_EQ(report_->failingCommandResult, APIERR_CANCEL);
  EXPECT_TRUE(host.Db().ElementGuids().empty()) << "the failed command left its wall behind";
  EXPECT_EQ(host.UndoDepth(), 0u);

  ASSERT_TRUE(session.Release().ok);
  EXPECT_FALSE(session.Loaded());
  EXPECT_EQ(Events().back(), spapp::kEventQuit);
  EXPECT_EQ(report_->releaseCalls, 1);
  EXPECT_TRUE(report_->tokensAgree);
}

TEST_F(Handshake, AddOnCommandsAreCalledByNameWithTextParameters) {
  SpHost::Host host;
  spapp::AddOnSession session(host);
  ASSERT_TRUE(session.Load(TEST_ADDON).ok);
  EXPECT_EQ(report_->registerCommandResult, NoError);
  std::vector<std::string> log;
  // The two flags are optional, then silent: a missing command would be an error here, and the
  // add-on must see the silent flag set.
  const spapp::Status called = spapp::CallAddOnCommand(host, "echo", {{"path", "a b"}, {"x", ""}}, false, true, log);
  ASSERT_TRUE(called.ok) << called.error;
  EXPECT_EQ(report_->commandCalls, 1);
  EXPECT_TRUE(report_->commandSilent);
  // Parameters arrive in the order given, and an empty value is still passed on: x appears as
  // "x=;".
  EXPECT_STREQ(report_->commandParams, "path=a b;x=;");
  EXPECT_EQ(log, std::vector<std::string>{"add-on command echo of \"sp_test_addon.apx\": done"});

  const struct {
    const char* name;
    std::string command;
    std::vector<std::pair<std::string, std::string>> params;
    bool optional;
    const char* result;  // an error, or the logged line
  } cases[] = {
      {"name not four characters", "echoes", {}, false, "a command name is four printable characters"},
      {"text of 1024 bytes", "echo", {{"k", std::string(1024, 'x')}}, false, "parameter \"k\" refused"},
      {"key of 32 bytes", "echo", {{std::string(32, 'k'), "v"}}, false, "refused"},
      {"not registered", "none", {}, false, "add-on command none: no add-on registered it"},
      {"not registered, optional", "none", {}, true, "add-on command none: not registered, skipped"},
      {"the command fails", "echo", {{"fail", "1"}}, false, "failed (0x81060"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    const spapp::Status st = spapp::CallAddOnCommand(host, c.command, c.params, c.optional, false, lines);
    // A failed call is judged by its error and a successful one by its last logged line, so the
    // skipped optional command, which succeeds, fits the same table as the refusals.
    const std::string said = st.ok ? (lines.empty() ? "" : lines.back()) : st.error;
    EXPECT_NE(said.find(c.result), std::string::npos) << c.name << ": " << said;
  }
  // The echo call above counted one and the case with fail=1 adds the second; the other five cases
  // add nothing.
  EXPECT_EQ(report_->commandCalls, 2) << "only the failing command ran; the refused lists never reached it";

  // The scenario step does the same, with its words.
  const spapp::ParseResult parsed =
      spapp::ParseScenario("addon-command echo silent path=\"c d\"\naddon-command none optional\n", "s.scn");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const spapp::ScenarioResult played = spapp::RunScenario(parsed.script, spapp::ScenarioOptions{}, host);
  ASSERT_TRUE(played.status.ok) << played.status.error;
  // The report holds the parameters of the latest call only, so this text can come only from the
  // scenario's echo step.
  EXPECT_STREQ(report_->commandParams, "path=c d;");
  EXPECT_EQ(played.log.back(), "add-on command none: not registered, skipped");
  const spapp::ParseResult bad = spapp::ParseScenario("addon-command echo loudly\n", "s.scn");
  EXPECT_NE(spapp::RunScenario(bad.script, spapp::ScenarioOptions{}, host).status.error.find("unknown word \"loudly\""),
            std::string::npos);
  ASSERT_TRUE(session.Release().ok);
}

TEST_F(Handshake, MenuCommandRunsTheInstalledHandler) {
  SpHost::Host host;
  spapp::AddOnSession session(host);
  ASSERT_TRUE(session.Load(TEST_ADDON).ok);
  const std::vector<SpHost::MenuInfo> menus = host.Menus(session.Token());
  // An ASSERT, since the lines below index the first element.
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].menuListId, 32550);
  EXPECT_EQ(menus[0].promptListId, 32551);
  EXPECT_EQ(menus[0].text, "Sparvik^ES^EE^EW^EI^ED^EL^E3") << "the first item of the menu's string list";

  ASSERT_TRUE(session.HasMenuCommand());
  ASSERT_TRUE(session.RunMenuCommand().ok);
  ASSERT_TRUE(session.RunMenuCommand().ok);
  EXPECT_EQ(report_->menuCalls, 2);
  EXPECT_EQ(host.RunMenuCommand(session.Token(), 32500), APIERR_BADID) << "a menu the add-on did not register";
  ASSERT_TRUE(session.Release().ok);
  EXPECT_FALSE(session.HasMenuCommand());
}

TEST_F(Handshake, AnExceptionFromAnEntryPointFailsTheLoadAndIsLogged) {
  SpHost::Host host;
  spapp::AddOnSession session(host);
  ::setenv("SP_TEST_ADDON_START_THROWS", "1", 1);
  // The module runs in this process and so sees the variable set just above. It is cleared
  // straight after the load, or the second load below would throw as well.
  const spapp::Status status = session.Load(TEST_ADDON);
  ::unsetenv("SP_TEST_ADDON_START_THROWS");
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.error.find("the start entry failed with 0x81060001"), std::string::npos) << status.error;
  EXPECT_FALSE(session.Loaded());
  EXPECT_EQ(report_->startCalls, 1);
  ASSERT_EQ(host.LoggedFaults().size(), 1u);
  const SpHost::LoggedFault& fault = host.LoggedFaults()[0];
  EXPECT_EQ(fault.slot, "") << "no table entry was in progress";
  EXPECT_EQ(fault.site, "entry point \"start\"");
  EXPECT_EQ(fault.type, "std::runtime_error");
  EXPECT_EQ(fault.text, "the start entry was asked to throw");
  EXPECT_EQ(SpHost::FormatFault(fault),
            "(no table entry): std::runtime_error \"the start entry was asked to throw\" (caught at the entry point "
            "\"start\")");

  ASSERT_TRUE(session.Load(TEST_ADDON).ok) << "the next load starts cleanly";
  // Still one: the fault from the first load stays in the host's log, and the second load adds
  // none.
  EXPECT_EQ(host.LoggedFaults().size(), 1u);
}

// The user bringing another window to the front is a project event to the add-ons;
// bringing the window already in front is none.
TEST_F(Handshake, AWindowBroughtToTheFrontIsReported) {
  SpHost::Host host;
  spapp::AddOnSession session(host);
  ASSERT_TRUE(session.Load(TEST_ADDON).ok);
  const spapp::ParseResult parsed = spapp::ParseScenario("view 3d\nview 3d\nview plan\n", "s.scn");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const spapp::ScenarioResult played = spapp::RunScenario(parsed.script, spapp::ScenarioOptions{}, host);
  ASSERT_TRUE(played.status.ok) << played.status.error;
  // Three view lines give two events: the first brings up the 3D window, the second finds it
  // already in front, the third goes back to the plan. Compared before Release, which would append
  // the quit event.
  EXPECT_EQ(Events(), (std::vector<Int32>{spapp::kEventChangeWindow, spapp::kEventChangeWindow}));
  ASSERT_TRUE(session.Release().ok);
}

TEST_F(Handshake, DestroyedSessionReleasesOnce) {
  SpHost::Host host;
  {
    // The inner scope ends the session while the host still exists; its destructor must do the
    // release, including the quit event, without a call to Release.
    spapp::AddOnSession session(host);
    ASSERT_TRUE(session.Load(TEST_ADDON).ok);
  }
  EXPECT_EQ(report_->releaseCalls, 1);
  EXPECT_EQ(Events(), (std::vector<Int32>{spapp::kEventQuit}));
}

}  // namespace
