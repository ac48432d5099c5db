// The add-on's script host: the sp_request dispatch and its errors, plank
// references, planks opened and closed by scripts, the options dialog's ids,
// scripts from project data and a script's changes as the running command's step.
// The requests of each family are tested beside it (LuaRequests*Test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"
#include "DG/ScriptedUser.hpp"
#include "EnvTestSupport.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpBase.hpp"
#include "ScriptFixture.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/Programs.hpp"
#include "SpSystem/Shell.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::InCommand;
using coretest::Script;
using coretest::TimberFixture;

// A host whose plank lookup throws what the test asks for.
class ThrowingHost : public CFrameLuaHandler {
 public:
  ThrowingHost() : CFrameLuaHandler(Settings().Services(), false, false) {}
  // Chooses the behaviour of the next lookup and may be changed between runs of the same host: 1
  // throws a standard exception, 2 throws an int, which carries no text, and any other value uses
  // the normal lookup.
  int what = 0;
  IFramePlankHandler* FindPlank(const char* ref) override {
    if (what == 1) throw std::out_of_range("index 7");
    if (what == 2) throw 42;
    return CFrameLuaHandler::FindPlank(ref);
  }
};

// --- dispatch --------------------------------------------------------------------------

TEST_F(Script, SelectorsAreMatchedInAnyCaseAndOthersAnswerNothing) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  // The element's guid as a quoted Lua string, ready to be pasted into the scripts below.
  const std::string ref = "'" + Text(g) + "'";
  EXPECT_RUNS("a = sp_request('PLANKINFO', " + ref + ").len b = sp_request('plankinfo', " + ref +
              ").len c = sp_request('PlankInfo', " + ref + ").len");
  EXPECT_NEAR(Num("a"), 2.0, 1e-9);
  EXPECT_EQ(Num("a"), Num("b"));
  EXPECT_EQ(Num("a"), Num("c"));
  EXPECT_RUNS(
      "n1 = select('#', sp_request('nosuchrequest', 1, 2))"
      "n2 = select('#', sp_request(string.rep('p', 600)))"
      "n3 = select('#', sp_request('plankinfo' .. string.rep('x', 600), " +
      ref + "))");
  // select('#', ...) counts returned values, so 0 means no value at all, which a comparison with
  // nil could not tell from a returned nil. The 600 character names also show that an overlong
  // selector is not cut down to one that matches, such as plankinfo followed by many x.
  EXPECT_EQ(Num("n1"), 0);
  EXPECT_EQ(Num("n2"), 0);
  EXPECT_EQ(Num("n3"), 0);
  // Without an argument the request reports its own error; an argument of the wrong type gets
  // Lua's usual argument error.
  EXPECT_FAILS_WITH("sp_request()", "sp_request: missing selector");
  EXPECT_FAILS_WITH("sp_request({})", "bad argument #1 to 'sp_request'");
}

// One table of the requests' own errors: each reaches the script with its text.
TEST_F(Script, RequestErrorsReachTheScriptWithTheirTexts) {
  // The `env` column says whether an environment is open during the call. Most cases need one so
  // that the request's own check is what fails; the last two need none, because its absence is the
  // error they expect.
  const struct {
    const char* script;
    const char* error;
    bool env;
  } cases[] = {
      {"sp_request('plankinfo')", "sp_request/plankinfo: ac_objectopen not called/not plank", true},
      {"sp_request('getbegendplane')", "sp_request/GetBegEndPlane: missing parameter", true},
      {"sp_request('getbegendplane', 'beg')", "sp_request/GetBegEndPlane: ac_objectopen/plank missing", true},
      {"sp_request('cmpplanks', '@1')", "sp_request/CmpPlanks: missing parameter(s)", true},
      {"sp_request('singlemat')", "sp_request/singlemat: missing mat id", true},
      {"sp_request('mc_getnewmcid')", "sp_request/mc_getnewmcid: ac_objectopen not called/not plank", true},
      {"sp_request('getselplanks')",
       "sp_request exception kl::CAcadException: CFrameSettings::GetOpEnvX: No environment", false},
      {"sp_request('getsellisting')",
       "sp_request exception kl::CAcadException: CFrameSettings::GetOpEnvX: No environment", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Declared inside the loop so that each environment ends with its case and the cases without
    // one really run without.
    std::unique_ptr<CFrameOpEnv> env;
    if (c.env) env = std::make_unique<CFrameOpEnv>();
    EXPECT_FAILS_WITH(c.script, c.error);
  }
}

TEST_F(Script, ExceptionsBecomeScriptErrorsAndScriptErrorsPassUnchanged) {
  ThrowingHost host;
  CFrameOpEnv env;
  host.what = 1;
  // Comparing planks looks both up through FindPlank, which makes this request a way to throw from
  // inside the dispatch.
  std::string e = Run(host, "sp_request('cmpplanks', 'a', 'b')");
  EXPECT_NE(e.find("sp_request exception std::out_of_range: index 7"), std::string::npos) << e;
  host.what = 2;
  e = Run(host, "sp_request('cmpplanks', 'a', 'b')");
  // An int has neither a known exception type nor a message, so both places in the text read
  // "unknown".
  EXPECT_NE(e.find("sp_request exception unknown: unknown"), std::string::npos) << e;
  host.what = 0;
  // A script error inside a request is the request's own text, not an exception's.
  e = Run(host, "sp_request('plankinfo', nil, {begc = 1})");
  EXPECT_EQ(e.find("sp_request exception"), std::string::npos) << e;
  EXPECT_NE(e.find("sp_request/plankinfo"), std::string::npos) << e;
  // The host goes on after each.
  EXPECT_EQ(Run(host, "x = sp_request('splang')"), "");
}

TEST_F(Script, CncLimitsComeWithOrWithoutAnEnvironment) {
  EXPECT_RUNS("t = sp_request('mc_getenv') d = t.gromaxdepth p = t.nailmindistplank b = t.nailmindistboard");
  EXPECT_NEAR(Num("d"), 0.16, 1e-12);
  EXPECT_NEAR(Num("p"), 0.024, 1e-12);
  EXPECT_NEAR(Num("b"), 0.01, 1e-12);
  EXPECT_EQ(CFrameOpEnv::Newest(), nullptr) << "the request's own environment is gone";
  CFrameOpEnv env;
  EXPECT_RUNS("d2 = sp_request('mc_getenv').gromaxdepth");
  // With an environment already open the request must leave it as the newest one; later calls that
  // look for the current environment depend on that.
  EXPECT_EQ(CFrameOpEnv::Newest(), &env);
}

// --- references ------------------------------------------------------------------------

TEST_F(Script, HandedOutReferencesAreHandlesThatWorkInOtherRequests) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  CFrameOpEnv env;
  // The references go from one request into others within the same script: `again` asks for a
  // plank by the reference just received, and `self` compares a plank with itself.
  EXPECT_RUNS("ia = sp_request('plankinfo', '" + Text(a) + "') ib = sp_request('plankinfo', '" + Text(b) +
              "') ra = ia.ptr rb = ib.ptr again = sp_request('plankinfo', ra).ptr "
              "cmp = sp_request('cmpplanks', ra, rb) self = sp_request('cmpplanks', ra, ra)");
  const std::string ra = Str("ra"), rb = Str("rb");
  ASSERT_GE(ra.size(), 2u);
  // The form is an @ followed by decimal digits and nothing else.
  EXPECT_EQ(ra[0], '@');
  EXPECT_EQ(ra.find_first_not_of("0123456789", 1), std::string::npos) << ra;
  EXPECT_NE(ra, rb);
  EXPECT_EQ(Str("again"), ra) << "stable while registered";
  EXPECT_EQ(Num("self"), 0);
  // The order of the two planks is left open; what counts is that both references were found and
  // gave a number.
  EXPECT_FALSE(std::isnan(Num("cmp")));
  // No text holds an address of a handler.
  char address[32];
  // Prints the handler's address to search for it in the reference. Adding 2 steps over the 0x
  // that %p puts in front with glibc.
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(env.GetContainer().Find(a)));
  EXPECT_EQ(ra.find(address + 2), std::string::npos);
  EXPECT_EQ(FindPlankByRef(ra), env.GetContainer().Find(a)->ToPlank());
}

TEST_F(Script, ForgedStaleAndForeignReferencesFindNothing) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  std::string stale;
  {
    CFrameOpEnv env;
    // Taken from an environment that is closed before the next one opens, so the text outlives the
    // handler it named.
    stale = MakePlankRef(*GetPlankX(a, true));
    ASSERT_FALSE(stale.empty());
    ASSERT_TRUE(env.Close());
  }
  CFrameOpEnv env;
  // Only b is brought into the second environment. Its reference is the one valid text here and
  // serves as the good partner in the comparisons.
  IFramePlankHandler* pb = GetPlankX(b, true);
  const std::string live = MakePlankRef(*pb);
  char address[40];
  std::snprintf(address, sizeof address, "@%p", static_cast<void*>(pb));
  char decimal[40];
  std::snprintf(decimal, sizeof decimal, "@%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pb)));
  // Besides the stale reference and the handler's address in two notations, the list holds an
  // unused number, an empty one, a negative one, one with a trailing letter and the valid one with
  // a digit added. The last would be found if the number were compared by its beginning.
  for (const std::string& bad : {stale, std::string(address), std::string(decimal), std::string("@999999"),
                                 std::string("@"), std::string("@-1"), std::string("@1x"), live + "0"}) {
    SCOPED_TRACE(bad);
    if (bad == live) continue;
    // The two requests answer an unknown reference differently: cmpplanks returns one nil,
    // plankinfo returns no value, so the second has to be counted.
    EXPECT_RUNS("c = sp_request('cmpplanks', '" + bad + "', '" + live +
                "') == nil n = select('#', sp_request('plankinfo', '" + bad + "'))");
    EXPECT_TRUE(lua->GetGlobalBool("c")) << "cmpplanks gives nil";
    EXPECT_EQ(Num("n"), 0);
    // Opening does not stop at the failed reference: the text is then tried as an element, and the
    // error comes from that read.
    EXPECT_FAILS_WITH("ac_objectopen('" + bad + "')", "ac_objectopen: ACAPI_Element_Get failed");
  }
  // A handler removed from the environment is no longer found by its handle.
  EXPECT_NE(FindPlankByRef(live), nullptr);
  // Takes the handler out while the environment stays open, unlike the stale case above. After
  // this only the text `live` is used, not the pointer.
  env.GetContainer().Delete(pb);
  EXPECT_EQ(FindPlankByRef(live), nullptr);
  EXPECT_RUNS("c = sp_request('cmpplanks', '" + live + "', '" + live + "') == nil");
  EXPECT_TRUE(lua->GetGlobalBool("c"));
}

// --- open and close ----------------------------------------------------------------------

TEST_F(Script, AChangedPlankIsUpdatedAtCloseAndAnUnchangedOneKeepsItsFlag) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  const std::string ref = MakePlankRef(*plank);
  // Sets the counter to zero in the observer's own Lua state, which is separate from the script's.
  // It is read back below to learn how often the update ran.
  Blocks().Observer()->LoadString(false, "t", "calls = 0", nullptr, 0, true);
  // Unchanged: the flag as before the open, either way.
  for (bool before : {false, true}) {
    SCOPED_TRACE(before);
    // The pass with false has to come first, because nothing in the loop clears the flag again
    // once it is set.
    if (before) plank->GetParams().SetChanged();
    EXPECT_RUNS("ac_objectopen('" + ref + "') w = ac_objectget('iWidth') ac_objectclose()");
    EXPECT_EQ(plank->GetParams().Changed(), before);
    EXPECT_NEAR(Num("w"), 0.045, 1e-9);
  }
  // Starts at -1 so that a counter that could not be read is not mistaken for 0. Zero is right
  // even after the second pass: a plank that was already marked changed is not updated for a
  // script that merely read it.
  double calls = -1;
  Blocks().Observer()->GetGlobalNumber("calls", calls);
  EXPECT_EQ(calls, 0);
  // Cleared so that the flag found after the next script must come from that script's write.
  plank->GetParams().ClearChanged();
  // Opened by guid this time, not by reference, yet the write lands in the handler the environment
  // already holds, as the checks on `plank` show.
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') ac_objectset('iWidth', 0.06) ac_objectclose()");
  EXPECT_TRUE(plank->GetParams().Changed());
  Blocks().Observer()->GetGlobalNumber("calls", calls);
  EXPECT_EQ(calls, 1) << "the update before save ran at close";
  EXPECT_NEAR(plank->GetParams().GetNumX("iWidth"), 0.06, 1e-9);
  ASSERT_TRUE(env.Close());
  // Read from the host again after the close, since the handler's parameters would show the new
  // width even if nothing had been saved.
  HostElementRecord rec = Record(g);
  kl::CParamHandler saved;
  ASSERT_TRUE(saved.OpenElem(rec, false, false));
  EXPECT_NEAR(saved.GetNumX("iWidth"), 0.06, 1e-9) << "the environment saved the script's change";
}

TEST_F(Script, APlainWriteOfAnElementTheCommandHoldsIsRefused) {
  const API_Guid g = Place(), free = Place(0, {0, 2});
  CFrameOpEnv env;
  // Makes the environment hold g. The other element stays outside it, and that is the one
  // difference between the refused write and the accepted one.
  GetPlankX(g, true);
  // The > before the guid opens the element itself instead of the environment's plank. Setting the
  // value passes and the refusal comes at the close, where the write would happen.
  EXPECT_FAILS_WITH("ac_objectopen('>" + Text(g) + "') ac_objectset('iWidth', 0.07) ac_objectclose()",
                    "ac_objectclose: element");
  // Reading the plain element is fine, and one the command does not hold may be written.
  EXPECT_RUNS("ac_objectopen('>" + Text(g) + "') w = ac_objectget('iWidth') ac_objectclose()");
  EXPECT_RUNS("ac_objectopen('>" + Text(free) + "') ac_objectset('iWidth', 0.07) ac_objectclose()");
  // Closed before the elements are read, so the 0.045 shows that neither the script nor the
  // environment's own save changed the held one.
  ASSERT_TRUE(env.Close());
  kl::CParamHandler held, other;
  ASSERT_TRUE(held.OpenElem(Record(g), false, false));
  ASSERT_TRUE(other.OpenElem(Record(free), false, false));
  EXPECT_NEAR(held.GetNumX("iWidth"), 0.045, 1e-9) << "nothing written";
  EXPECT_NEAR(other.GetNumX("iWidth"), 0.07, 1e-9);
}

TEST_F(Script, NewMachiningIdsFollowEachOther) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  // Both ids are taken within one open and no machining is added between them, so the count must
  // advance by the request itself.
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') a = sp_request('mc_getnewmcid') b = sp_request('mc_getnewmcid')");
  EXPECT_EQ(Num("b"), Num("a") + 1);
}

TEST_F(Script, ACurrentPlankOfAClosedEnvironmentIsNoPlank) {
  const API_Guid g = Place();
  {
    CFrameOpEnv env;
    EXPECT_RUNS("ac_objectopen('" + Text(g) + "')");
    ASSERT_NE(lua->CurrentPlank(), nullptr);
    // The script has not closed its plank when the environment goes away, so the Lua host is left
    // with a current plank whose environment has ended.
    ASSERT_TRUE(env.Close());
  }
  CFrameOpEnv env;
  // Gives the host a new environment. The earlier plank must not be carried over into it, and
  // closing at the end must still work with no plank open.
  lua->SetContext(&env.Context());
  EXPECT_EQ(lua->CurrentPlank(), nullptr);
  EXPECT_FAILS_WITH("sp_request('plankinfo')", "sp_request/plankinfo: ac_objectopen not called/not plank");
  EXPECT_RUNS("ac_objectclose()");
}

TEST_F(Script, SuspendingGroupsOffInsideACommandIsWarnedAndSuspendsAnyway) {
  CFrameOpEnv env;
  // Asks for the opposite of what happens: with an environment open, false is answered by a
  // warning and the groups end up suspended.
  EXPECT_RUNS("r = ac_environment('suspendgroups', false)");
  EXPECT_NE(LogText().find("LUA-WARNING: CFrameLuaHandler::OnSuspendGroups: Can only suspend groups"),
            std::string::npos);
  // Starts as false, so the true below has to come from the host.
  bool on = false;
  HostEnvironment_GetGroupsSuspended(&on);
  EXPECT_TRUE(on);
}

// --- the options dialog ------------------------------------------------------------------

TEST_F(Script, OptionIdsOfTheAddOnsOwnBlocksAreRefused) {
  CFrameLuaHandler host(Settings().Services(), false, true);
  const kl::CAcadChunk* header = nullptr;
  const void* before = Settings().GetCfgBlock(kCfgTag, &header, 1);
  // The bytes are copied before the scripts run, so that a change made in place would still show
  // in the comparison. A block that does not exist counts as an empty text on both sides.
  const std::string copy = before != nullptr ? std::string(static_cast<const char*>(before), header->length) : "";
  for (const char* id : {"FRS1", "FENA"}) {
    SCOPED_TRACE(id);
    const std::string e =
        Run(host, std::string("t = {{'w', 'Width', 3, 0.1}} ac_optiondlg('") + id + "', 'Title', t, {show = false})");
    EXPECT_NE(e.find("is reserved"), std::string::npos) << e;
  }
  const void* after = Settings().GetCfgBlock(kCfgTag, &header, 1);
  const std::string copyAfter = after != nullptr ? std::string(static_cast<const char*>(after), header->length) : "";
  EXPECT_EQ(copy, copyAfter);
}

TEST_F(Script, HelpAnchorsAreCheckedBeforeUse) {
  // Letters, digits, underscores and hyphens pass. The refused ones hold a blank, a quote, or
  // characters with a meaning in paths and addresses; an empty anchor is refused too.
  for (const char* good : {"plank_options", "A-1"}) EXPECT_TRUE(IsHelpAnchorText(good)) << good;
  for (const char* bad : {"", "a b", "x#y", "../etc", "a\"b", "q?x=1"}) EXPECT_FALSE(IsHelpAnchorText(bad)) << bad;
}

// The functions a restricted state's host registers (those a bare state of the
// same libraries lacks), by name.
std::vector<std::string> RegisteredFunctions(CLuaHandler& host) {
  // Serves as the yardstick: a function whose name is also found here belongs to the Lua libraries
  // and not to the add-on.
  CLuaHandler bare;
  EXPECT_TRUE(bare.CreateState(ScriptLibraries::Embedded));
  std::vector<std::string> names;
  lua_State* L = host.State();
  // A nil key starts the walk over the globals. Each lua_next takes the key off the stack and
  // pushes the next key with its value, or pushes nothing at the end.
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    // The key's type is tested before lua_tostring, which would turn a number key into a string in
    // place and confuse lua_next.
    if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
      const std::string name = lua_tostring(L, -2);
      lua_getfield(bare.State(), LUA_GLOBALSINDEX, name.c_str());
      if (lua_isnil(bare.State(), -1)) names.push_back(name);
      // Removes the looked-up value, nil or not, so the second state's stack does not grow with
      // each name.
      lua_pop(bare.State(), 1);
    }
    // Drops the value and leaves the key, which the next lua_next needs.
    lua_pop(L, 1);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A script that came with a project file reached any file, folder, address or
// program through ac_environment("shellopen", ...), which is registered for every
// state. Every function registered on a restricted state is called with each
// selector of the shell, files, processes and the network: nothing is opened,
// started, asked for or written, and the selectors that would are a script error.
TEST_F(Script, NoFunctionOfARestrictedStateOpensAFileFolderAddressOrProgram) {
  // Functions called with arbitrary arguments may run into a prompt, and no answers are queued for
  // one.
  AllowUnansweredPrompts();
  CFrameLuaHandler embedded(Settings().Services(), false, true, ScriptLibraries::Embedded);
  const std::vector<std::string> names = RegisteredFunctions(embedded);
  // Guards the loops below: if the list came out empty or lacked these two, they would pass
  // without having tested anything.
  ASSERT_NE(std::find(names.begin(), names.end(), "ac_environment"), names.end());
  ASSERT_NE(std::find(names.begin(), names.end(), "sp_request"), names.end());
  const std::string target = Test().Root() + "reached.txt";
  const char* selectors[] = {"shellopen", "filedialog", "open", "openfile", "openurl", "exec", "execute",
                             "run", "system", "startprogram", "launch", "download", "writefile", "savefile"};
  // Each call runs inside pcall, so a function that rejects the arguments does not end the test.
  // The target is passed twice, as second and third argument, because functions differ in where
  // they expect a path.
  for (const std::string& name : names)
    for (const char* selector : selectors)
      Run(embedded, "pcall(" + name + ", '" + selector + "', '" + target + "', '" + target + "', 'x', 'y', 'z')");
  EXPECT_TRUE(SpSystem::ShellOpenLog().empty());
  EXPECT_TRUE(SpSystem::StartedPrograms().empty());
  EXPECT_TRUE(SpSystem::FileDialogLog().empty());
  EXPECT_FALSE(std::filesystem::exists(target));
  // Called without pcall, so the error text reaches the test. The mixed case shows that the
  // refusal holds however the selector is spelled.
  EXPECT_NE(Run(embedded, "ac_environment('ShellOpen', '" + target + "')")
                .find("ac_environment/shellopen: not available to a script from a project or an element"),
            std::string::npos);
  EXPECT_NE(Run(embedded, "ac_environment('filedialog', true, 't', 'f', 'e')").find("not available"),
            std::string::npos);
  // The installation's own scripts keep them.
  EXPECT_RUNS("ok = ac_environment('shellopen', '" + target + "')");
  // Exactly one entry: the permitted call was recorded, and the direct attempt of the restricted
  // state above added none.
  EXPECT_EQ(SpSystem::ShellOpenLog().size(), 1u);
}

// A script that came with a project file or an element's data gets no files, no
// processes and no modules; the installation's own scripts keep them.
TEST_F(Script, ScriptsFromProjectDataRunWithoutFilesOrProcesses) {
  CFrameLuaHandler embedded(Settings().Services(), false, false, ScriptLibraries::Embedded);
  // The removed libraries and loaders must read as nil, while sp_request still answers: the
  // restriction takes away Lua's own access, not the add-on's requests.
  EXPECT_EQ(Run(embedded,
                "ok = io == nil and os == nil and require == nil and dofile == nil and loadfile == nil"
                " and package == nil and debug == nil and sp_request('splang') ~= nil"),
            "");
  EXPECT_TRUE(embedded.GetGlobalBool("ok"));
  EXPECT_RUNS("ok = io ~= nil and os ~= nil");
  EXPECT_TRUE(lua->GetGlobalBool("ok"));
}

// The options dialog keeps a script's values under its id in the configuration
// file's store, takes a help anchor that passes the check and refuses any other.
TEST_F(Script, TheOptionsDialogStoresUnderTheScriptsIdAndChecksItsHelpAnchor) {
  CFrameLuaHandler host(Settings().Services(), false, true);
  // Begins with a blank because it is appended to the assignment of gHelpAnchor. The row uses
  // named fields, where the refused ids above were tried with positional ones.
  const char* rows =
      " t = {{key='len', prompt='Length', type=3, value=1.5}} ok = ac_optiondlg('SPL1', 'My options', t)";
  // Each pair holds the anchor the script sets and the one the dialog should end up with. A
  // refused anchor becomes empty.
  for (const auto& c : {std::make_pair(std::string("plank_options"), std::string("plank_options")),
                        std::make_pair(std::string("a b\" onclick"), std::string())}) {
    SCOPED_TRACE(c.first);
    // Differs from both expected results, so a dialog that did not open cannot pass for one that
    // refused the anchor.
    std::string anchor = "unset";
    // Has to be set up before the script runs, since the dialog is answered while the script waits
    // in ac_optiondlg. The anchor is read before the click on OK, while the dialog still exists.
    DG::ScriptedUser::Answer("My options")
        .Do("read the help anchor",
            [&](DG::ModalDialog& d) { anchor = dynamic_cast<CFrameLuaOptDlg&>(d).HelpAnchor(); })
        .Click(kl::CAcadLuaOptDlg::kOk);
    // An empty result means no script error: a bad anchor is dropped and logged, and the dialog
    // works on without it.
    EXPECT_EQ(Run(host, "gHelpAnchor = '" + c.first + "'" + rows), "");
    EXPECT_TRUE(host.GetGlobalBool("ok"));
    EXPECT_EQ(anchor, c.second);
  }
  EXPECT_NE(LogText().find("help anchor"), std::string::npos) << "the refused anchor is logged";
  const kl::CAcadChunk* header = nullptr;
  // Cancelling would not do for this check; the OK above is what puts the values into the store.
  EXPECT_NE(Settings().GetCfgBlock("SPL1", &header, 1), nullptr) << "the values are kept under the script's id";
}

// A script's changes are the running command's one step: a script error fails it
// whole, and so does any failed host call.
struct ScriptCommand : Script {
  // Builds a new environment and Lua host for each call, so runs share nothing through them. The
  // host is declared after the environment whose context it uses and is therefore destroyed first.
  static GSErrCode RunScriptCommand(const std::string& script) {
    CFrameOpEnv env;
    CFrameLuaHandler host(env.Context(), false, false);
    return RunEnvCommand(
        env, false,
        [&] {
          char error[1024] = "";
          // Passes a script error on as an exception, so that RunEnvCommand sees the step as
          // failed instead of completing it.
          if (!host.LoadString(false, "command", script.c_str(), error, sizeof error, true))
            throw std::runtime_error(error);
        },
        true);
  }
  // Changes two elements in two ways: cutting a adds a piece to the model, and editing b sets its
  // thickness to 0.06, which the tests read back as iWidth. A step undone by half would leave one
  // of the two behind.
  std::string CutAndWiden(const API_Guid& a, const API_Guid& b) {
    return "ac_objectopen('" + Text(a) +
           "') sp_request('cutplank', {pa = 1, pb = 0, pc = 0, pd = -0.8})"
           " ac_objectclose() sp_request('editplank', {guid = '" +
           Text(b) + "', thickness = 0.06})";
  }
};

TEST_F(ScriptCommand, AScriptErrorFailsTheWholeStep) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  kl::CElemListHolder before;
  before.Fill(HostElemType::Object, 0, true);
  const std::size_t steps = Host().UndoDepth();
  // The error comes after both changes have been made, so a passing test means they were taken
  // back and not merely left out.
  EXPECT_NE(RunScriptCommand(CutAndWiden(a, b) + " error('stop here')"), NoError);
  kl::CElemListHolder after;
  after.Fill(HostElemType::Object, 0, true);
  EXPECT_EQ(after.Count(), before.Count()) << "no piece was created";
  kl::CParamHandler params;
  ASSERT_TRUE(params.OpenElem(Record(b), false, false));
  EXPECT_NEAR(params.GetNumX("iWidth"), 0.045, 1e-9) << "no plank was changed";
  EXPECT_EQ(Host().UndoDepth(), steps);
  // The same script without the error: it shows that the changes themselves work and that both
  // together add a single undo step.
  EXPECT_EQ(RunScriptCommand(CutAndWiden(a, b)), NoError) << LogText();
  EXPECT_EQ(Host().UndoDepth(), steps + 1) << "one step";
}

TEST_F(ScriptCommand, AScriptsChangesAreOneStepUnderEveryFault) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RunScriptCommand(CutAndWiden(a, b)); }, options);
  // Without a failed run the sweep would have tested nothing, for instance if no host call had
  // been reached.
  EXPECT_GT(r.failures, 0u);
}

// Suspended groups asked by a script stay suspended after the command, when it
// succeeds; a failed command gives the mode back.
TEST_F(InCommand, GroupsSuspendedByAScriptStaySoAfterASuccessfulCommand) {
  // Asks the host directly, so the checks between the commands do not depend on what a script
  // reports.
  const auto suspended = [] {
    bool on = false;
    HostEnvironment_GetGroupsSuspended(&on);
    return on;
  };
  ASSERT_FALSE(suspended());
  EXPECT_EQ(RunInCommand("r = 1"), NoError);
  EXPECT_FALSE(suspended()) << "the command's own suspension ends with it";
  // The script suspends the groups and then fails, so the mode must return to what it was before
  // the command.
  EXPECT_NE(RunInCommand("ac_environment('suspendgroups', true) error('stop')"), NoError);
  EXPECT_FALSE(suspended()) << "a failed command keeps nothing";
  // From here the order matters: this success leaves the groups suspended, and the next command
  // starts from that state. `r` is the mode before the command, false here and true the second
  // time, and not the suspension the command makes for itself.
  EXPECT_EQ(RunInCommand("r = ac_environment('suspendgroups', true)"), NoError);
  EXPECT_TRUE(suspended());
  EXPECT_FALSE(lua->GetGlobalBool("r")) << "the command had turned the groups' suspension on";
  EXPECT_EQ(RunInCommand("r = ac_environment('suspendgroups', true)"), NoError);
  EXPECT_TRUE(suspended());
  EXPECT_TRUE(lua->GetGlobalBool("r")) << "already suspended before the command";
}

// Groups a script keeps suspended and numbered reinforcement planks: the command is
// whole or nothing under every fault, the suspension included.
TEST_F(InCommand, KeptSuspensionAndNumberedReinforcementsAreOneStepUnderEveryFault) {
  const API_Guid g = Place();
  {
    // Prepares the plank in an environment of its own, closed before the sweep, so that the
    // machining is stored in the element and each swept command starts from it.
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(g, true);
    ASSERT_NE(plank, nullptr);
    auto mc = CFrameMcBase::CreateByType(McCode::Reinforce);
    // Pairs of parameter number and value, copied into the machining one by one below.
    const std::pair<int, double> pars[] = {{1, 1.0}, {2, 0.0475}, {3, 0.5}, {4, 0.05}, {5, 0.02}, {6, 2}, {7, 1}};
    for (const auto& p : pars) mc->par[p.first] = p.second;
    plank->GetMcList().Add(std::move(mc), kMcStateRead);
    // Adding to the list is not enough: the flag marks the plank as one the close has to save.
    plank->GetParams().SetChanged();
    ASSERT_TRUE(env.Close());
  }
  // Puts four steps into one command: suspending the groups, making planks from the reinforcement,
  // numbering them into a table and widening the original plank. The assert turns a table without
  // exactly two planks into a script error, which would fail the command even without a fault.
  const std::string script = "ac_environment('suspendgroups', true) sp_request('mc_reinforce2planks', '" + Text(g) +
                             "') sp_request('mc_reinforce2tbl', 'R1') assert(#gTblPlanks == 2)"
                             " sp_request('editplank', {guid = '" +
                             Text(g) + "', thickness = 0.06})";
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RunInCommand(script, false); }, options);
  // Makes sure that faults did reach the command; a sweep with no failed run would say nothing
  // about it.
  EXPECT_GT(r.failures, 0u);
}

}  // namespace
