// The add-on's script host: the sp_request dispatch and its errors, plank
// references, planks opened and closed by scripts, the options dialog's ids and the
// plank and selection requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "Operations/JointAdjust.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/PlankBody.hpp"
#include "Palettes/RenumElems.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/Programs.hpp"
#include "SpSystem/Shell.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::TimberFixture;

// A host whose plank lookup throws what the test asks for.
class ThrowingHost : public CFrameLuaHandler {
 public:
  ThrowingHost() : CFrameLuaHandler(false, false) {}
  // Chooses what the next lookup does: 0 goes to the real lookup, 1 throws an exception derived
  // from std::exception, 2 throws an int. The int has neither a type derived from std::exception
  // nor a what() text, so a catch-all handler is needed to turn it into a script error.
  int what = 0;
  // The throw comes before the base lookup, so the references a script passes need not name real
  // planks; 'a' and 'b' do. With `what` back at 0 the same host behaves like any other, which lets
  // one test show that it goes on working after both throws.
  IFramePlankHandler* FindPlank(const char* ref) override {
    if (what == 1) throw std::out_of_range("index 7");
    if (what == 2) throw 42;
    return CFrameLuaHandler::FindPlank(ref);
  }
};

// Base of the other fixtures here. It owns one script host that lives for the whole test, so
// globals a script sets can be read back in C++ afterwards, and handed on to later scripts even
// after the environment they ran in is gone. Environments are made by the tests themselves or by
// the derived fixtures, since several tests depend on there being none, or on exactly when one
// opens and closes.
struct Script : TimberFixture {
  std::unique_ptr<CFrameLuaHandler> lua;

  // The base set-up runs first because the host and the hooks are laid over it; TearDown goes the
  // other way round.
  void SetUp() override {
    TimberFixture::SetUp();
    lua = std::make_unique<CFrameLuaHandler>(false, false);
    InstallPlankRenumbering();
  }
  // Both hook tables go back to their default-constructed state, so a hook installed by one test
  // cannot reach the next. This matters for hooks that capture a test's locals by reference, as
  // the coverData one does. The host is destroyed before the base fixture takes down what it was
  // built on.
  void TearDown() override {
    LuaHooks() = CFrameLuaHooks();
    RenumHooks() = CFrameRenumHooks();
    lua.reset();
    TimberFixture::TearDown();
  }
  // The script's error text, empty when it ran.
  static std::string Run(CLuaHandler& host, const std::string& script) {
    // The buffer starts as an empty string, so it is valid text even when the host writes nothing
    // into it. The result rests on the returned flag and not on the buffer: a script that ran
    // gives an empty string whatever the buffer holds. The other overload runs the script on the
    // fixture's own host.
    char error[2048] = "";
    return host.LoadString(false, "test", script.c_str(), error, sizeof error, true) ? std::string() : error;
  }
  std::string Run(const std::string& script) { return Run(*lua, script); }
  // The string starts empty, so a global that yields no text reads as "". Tests use this to see
  // that a script variable stayed nil, for example the third entry of a selection of two planks.
  std::string Str(const char* name) {
    std::string s;
    lua->GetGlobalString(name, s);
    return s;
  }
  // Starts as NaN so that a global which is not a number fails the checks: NaN is unequal to
  // everything, itself included, and EXPECT_NEAR, EXPECT_GE and EXPECT_LT fail on it too. A
  // missing value can therefore not pass as 0.
  double Num(const char* name) {
    double d = NAN;
    lua->GetGlobalNumber(name, d);
    return d;
  }
  static std::string Text(const API_Guid& g) { return GS::Guid(g).ToString(); }
};

// Compares with the empty text and not with a flag, so a failing check prints the script's own
// error. Run is looked up where the macro is used, so it needs a test or member function of Script
// or of a fixture derived from it.
#define EXPECT_RUNS(script) EXPECT_EQ(Run(script), "")
// The script is run once and its error kept, because scripts change planks and settings and a
// second run for the message could give another result. The text is searched for and not compared
// whole, since Lua may put the chunk name and line before it. The do/while makes the macro one
// statement, so it can stand under an if without braces.
#define EXPECT_FAILS_WITH(script, text)                                 \
  do {                                                                  \
    const std::string e_ = Run(script);                                 \
    EXPECT_NE(e_.find(text), std::string::npos) << "error was: " << e_; \
  } while (0)

// --- dispatch --------------------------------------------------------------------------

TEST_F(Script, SelectorsAreMatchedInAnyCaseAndOthersAnswerNothing) {
  // The plank is placed before the environment opens and is then named by its GUID text. All three
  // spellings of the selector must give the same length, the 2.0 of the plank that Place makes by
  // default.
  const API_Guid g = Place();
  CFrameOpEnv env;
  const std::string ref = "'" + Text(g) + "'";
  EXPECT_RUNS("a = sp_request('PLANKINFO', " + ref + ").len b = sp_request('plankinfo', " + ref +
              ").len c = sp_request('PlankInfo', " + ref + ").len");
  EXPECT_NEAR(Num("a"), 2.0, 1e-9);
  EXPECT_EQ(Num("a"), Num("b"));
  EXPECT_EQ(Num("a"), Num("c"));
  // select('#', ...) counts the returned values, so 0 means that no value came back at all, which
  // a plain comparison with nil could not tell from one returned nil. The 600 added characters
  // test long names: 'plankinfo' followed by 600 x, with a valid plank as argument, must not be
  // matched by its beginning alone.
  EXPECT_RUNS(
      "n1 = select('#', sp_request('nosuchrequest', 1, 2))"
      "n2 = select('#', sp_request(string.rep('p', 600)))"
      "n3 = select('#', sp_request('plankinfo' .. string.rep('x', 600), " +
      ref + "))");
  EXPECT_EQ(Num("n1"), 0);
  EXPECT_EQ(Num("n2"), 0);
  EXPECT_EQ(Num("n3"), 0);
  EXPECT_FAILS_WITH("sp_request()", "sp_request: missing selector");
  EXPECT_FAILS_WITH("sp_request({})", "bad argument #1 to 'sp_request'");
}

// One table of the requests' own errors: each reaches the script with its text.
TEST_F(Script, RequestErrorsReachTheScriptWithTheirTexts) {
  // Each row is one script, a part of its error and whether an environment is open while it runs.
  // The two rows without one show an exception reaching the script with its type and text. The
  // rows for one request follow its checks in order: 'getbegendplane' first misses its parameter,
  // then, given 'beg', the opened plank.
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
    // Made anew in each round and destroyed at its end, so the rows that need no environment
    // really run without one, although rows before them had one.
    std::unique_ptr<CFrameOpEnv> env;
    if (c.env) env = std::make_unique<CFrameOpEnv>();
    EXPECT_FAILS_WITH(c.script, c.error);
  }
}

// The two throws must come out as errors with the prefix "sp_request exception": the first with
// the exception's type and what() text, the second with "unknown" for both. An error the request
// raises itself must come through without that prefix, which shows that the exception handling
// leaves ordinary Lua errors alone. The last script shows the host still usable.
TEST_F(Script, ExceptionsBecomeScriptErrorsAndScriptErrorsPassUnchanged) {
  ThrowingHost host;
  CFrameOpEnv env;
  host.what = 1;
  std::string e = Run(host, "sp_request('cmpplanks', 'a', 'b')");
  EXPECT_NE(e.find("sp_request exception std::out_of_range: index 7"), std::string::npos) << e;
  host.what = 2;
  e = Run(host, "sp_request('cmpplanks', 'a', 'b')");
  EXPECT_NE(e.find("sp_request exception unknown: unknown"), std::string::npos) << e;
  host.what = 0;
  // A script error inside a request is the request's own text, not an exception's.
  e = Run(host, "sp_request('plankinfo', nil, {begc = 1})");
  EXPECT_EQ(e.find("sp_request exception"), std::string::npos) << e;
  EXPECT_NE(e.find("sp_request/plankinfo"), std::string::npos) << e;
  // The host goes on after each.
  EXPECT_EQ(Run(host, "x = sp_request('splang')"), "");
}

// The first call is made with no environment open, and afterwards Newest() must be null again, so
// whatever the request opened for itself has been closed. The second is made inside the test's
// environment, which must still be the newest one afterwards.
TEST_F(Script, CncLimitsComeWithOrWithoutAnEnvironment) {
  EXPECT_RUNS("t = sp_request('mc_getenv') d = t.gromaxdepth p = t.nailmindistplank b = t.nailmindistboard");
  EXPECT_NEAR(Num("d"), 0.16, 1e-12);
  EXPECT_NEAR(Num("p"), 0.024, 1e-12);
  EXPECT_NEAR(Num("b"), 0.01, 1e-12);
  EXPECT_EQ(CFrameOpEnv::Newest(), nullptr) << "the request's own environment is gone";
  CFrameOpEnv env;
  EXPECT_RUNS("d2 = sp_request('mc_getenv').gromaxdepth");
  EXPECT_EQ(CFrameOpEnv::Newest(), &env);
}

// --- references ------------------------------------------------------------------------

TEST_F(Script, HandedOutReferencesAreHandlesThatWorkInOtherRequests) {
  // Two separate planks, so that their handles can be told apart. The script asks for plank a once
  // by GUID and once by the handle it got, and both answers must carry the same handle. A plank
  // compared with itself gives 0; for the two different planks only the presence of a number is
  // checked, not its sign.
  const API_Guid a = Place(), b = Place(0, {0, 1});
  CFrameOpEnv env;
  EXPECT_RUNS("ia = sp_request('plankinfo', '" + Text(a) + "') ib = sp_request('plankinfo', '" + Text(b) +
              "') ra = ia.ptr rb = ib.ptr again = sp_request('plankinfo', ra).ptr "
              "cmp = sp_request('cmpplanks', ra, rb) self = sp_request('cmpplanks', ra, ra)");
  const std::string ra = Str("ra"), rb = Str("rb");
  // Stops the test on a short text, since the next lines read the first character and search from
  // index 1. What follows the '@' must be decimal digits only.
  ASSERT_GE(ra.size(), 2u);
  EXPECT_EQ(ra[0], '@');
  EXPECT_EQ(ra.find_first_not_of("0123456789", 1), std::string::npos) << ra;
  EXPECT_NE(ra, rb);
  EXPECT_EQ(Str("again"), ra) << "stable while registered";
  EXPECT_EQ(Num("self"), 0);
  EXPECT_FALSE(std::isnan(Num("cmp")));
  // No text holds an address of a handler.
  char address[32];
  // The handler's real address is printed and looked for in the handle. Skipping two characters
  // drops the 0x that common C libraries print for %p, so the bare hex digits are searched for.
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(env.GetContainer().Find(a)));
  EXPECT_EQ(ra.find(address + 2), std::string::npos);
  EXPECT_EQ(FindPlankByRef(ra), env.GetContainer().Find(a)->ToPlank());
}

// A handle is good only for a plank registered in an open environment. The stale one is made in an
// environment that is closed before the second opens, so its string outlives its plank. The others
// are the handler's address in hex and in decimal, an unused number, malformed numbers and the
// live handle with one more digit: if that is '@3', '@30' must not be read as '@3'.
TEST_F(Script, ForgedStaleAndForeignReferencesFindNothing) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  std::string stale;
  {
    CFrameOpEnv env;
    stale = MakePlankRef(*GetPlankX(a, true));
    ASSERT_FALSE(stale.empty());
    ASSERT_TRUE(env.Close());
  }
  CFrameOpEnv env;
  IFramePlankHandler* pb = GetPlankX(b, true);
  const std::string live = MakePlankRef(*pb);
  char address[40];
  std::snprintf(address, sizeof address, "@%p", static_cast<void*>(pb));
  char decimal[40];
  std::snprintf(decimal, sizeof decimal, "@%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pb)));
  for (const std::string& bad : {stale, std::string(address), std::string(decimal), std::string("@999999"),
                                 std::string("@"), std::string("@-1"), std::string("@1x"), live + "0"}) {
    SCOPED_TRACE(bad);
    if (bad == live) continue;
    // The requests answer a bad reference in different ways: cmpplanks returns nil, plankinfo
    // returns no value at all, and ac_objectopen raises an error. Scripts can see these
    // differences, so a change to the lookup has to keep all three.
    EXPECT_RUNS("c = sp_request('cmpplanks', '" + bad + "', '" + live +
                "') == nil n = select('#', sp_request('plankinfo', '" + bad + "'))");
    EXPECT_TRUE(lua->GetGlobalBool("c")) << "cmpplanks gives nil";
    EXPECT_EQ(Num("n"), 0);
    EXPECT_FAILS_WITH("ac_objectopen('" + bad + "')", "ac_objectopen: ACAPI_Element_Get failed");
  }
  // A handler removed from the environment is no longer found by its handle.
  EXPECT_NE(FindPlankByRef(live), nullptr);
  // From here on only the string is used, not the pointer, as the handler has been removed from
  // its container. The check just before shows that the handle did work until now, so the null
  // after it comes from the removal.
  env.GetContainer().Delete(pb);
  EXPECT_EQ(FindPlankByRef(live), nullptr);
  EXPECT_RUNS("c = sp_request('cmpplanks', '" + live + "', '" + live + "') == nil");
  EXPECT_TRUE(lua->GetGlobalBool("c"));
}

// --- open and close ----------------------------------------------------------------------

TEST_F(Script, AChangedPlankIsUpdatedAtCloseAndAnUnchangedOneKeepsItsFlag) {
  // Opening a plank and closing it again must leave its changed flag as it was, whether clear or
  // set. A write in between must set the flag and run the update once. The counter `calls` lives
  // in the observer's Lua state, not in the fixture's host, and is set to 0 there before the first
  // script runs.
  const API_Guid g = Place();
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  const std::string ref = MakePlankRef(*plank);
  Blocks().Observer()->LoadString(false, "t", "calls = 0", nullptr, 0, true);
  // Unchanged: the flag as before the open, either way.
  for (bool before : {false, true}) {
    SCOPED_TRACE(before);
    if (before) plank->GetParams().SetChanged();
    EXPECT_RUNS("ac_objectopen('" + ref + "') w = ac_objectget('iWidth') ac_objectclose()");
    EXPECT_EQ(plank->GetParams().Changed(), before);
    EXPECT_NEAR(Num("w"), 0.045, 1e-9);
  }
  // Starts at -1 so that a failed read differs from the expected 0. Two opens and closes have run
  // by now, one with the flag clear and one with it set, and neither may have started the update.
  double calls = -1;
  Blocks().Observer()->GetGlobalNumber("calls", calls);
  EXPECT_EQ(calls, 0);
  // The loop left the flag set. It is cleared so that finding it set after the next script can
  // only come from that script's write.
  plank->GetParams().ClearChanged();
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') ac_objectset('iWidth', 0.06) ac_objectclose()");
  EXPECT_TRUE(plank->GetParams().Changed());
  Blocks().Observer()->GetGlobalNumber("calls", calls);
  EXPECT_EQ(calls, 1) << "the update before save ran at close";
  EXPECT_NEAR(plank->GetParams().GetNumX("iWidth"), 0.06, 1e-9);
  ASSERT_TRUE(env.Close());
  // Read again from the host's element with a handler of its own, so the check sees what was
  // stored and not the values still held by the environment's plank.
  HostElementRecord rec = Record(g);
  kl::CParamHandler saved;
  ASSERT_TRUE(saved.OpenElem(rec, false, false));
  EXPECT_NEAR(saved.GetNumX("iWidth"), 0.06, 1e-9) << "the environment saved the script's change";
}

// A '>' before the GUID opens the element itself and not the command's plank. Writing such an
// element while the environment holds the same plank would leave two versions of it, and the
// environment's save could overwrite the script's. The error comes at ac_objectclose, where the
// change would be written. Reading is allowed, and so is writing an element the environment does
// not hold.
TEST_F(Script, APlainWriteOfAnElementTheCommandHoldsIsRefused) {
  const API_Guid g = Place(), free = Place(0, {0, 2});
  CFrameOpEnv env;
  // The result is not needed: the call makes the environment hold this plank. The other one is
  // deliberately not fetched, so it stays an element the command does not hold.
  GetPlankX(g, true);
  EXPECT_FAILS_WITH("ac_objectopen('>" + Text(g) + "') ac_objectset('iWidth', 0.07) ac_objectclose()",
                    "ac_objectclose: element");
  // Reading the plain element is fine, and one the command does not hold may be written.
  EXPECT_RUNS("ac_objectopen('>" + Text(g) + "') w = ac_objectget('iWidth') ac_objectclose()");
  EXPECT_RUNS("ac_objectopen('>" + Text(free) + "') ac_objectset('iWidth', 0.07) ac_objectclose()");
  ASSERT_TRUE(env.Close());
  kl::CParamHandler held, other;
  ASSERT_TRUE(held.OpenElem(Record(g), false, false));
  ASSERT_TRUE(other.OpenElem(Record(free), false, false));
  EXPECT_NEAR(held.GetNumX("iWidth"), 0.045, 1e-9) << "nothing written";
  EXPECT_NEAR(other.GetNumX("iWidth"), 0.07, 1e-9);
}

// The script adds no machining between the two requests, yet the second id is one higher. Asking
// for an id is therefore enough to use it up, and a script may collect several before it adds
// anything.
TEST_F(Script, NewMachiningIdsFollowEachOther) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') a = sp_request('mc_getnewmcid') b = sp_request('mc_getnewmcid')");
  EXPECT_EQ(Num("b"), Num("a") + 1);
}

// The host outlives the environment in which the script opened its plank. Once that environment is
// closed the plank must no longer count as open, even when a new environment exists, because the
// handler it pointed to belonged to the old one. A close with no live plank still runs without an
// error.
TEST_F(Script, ACurrentPlankOfAClosedEnvironmentIsNoPlank) {
  const API_Guid g = Place();
  {
    CFrameOpEnv env;
    EXPECT_RUNS("ac_objectopen('" + Text(g) + "')");
    ASSERT_NE(lua->CurrentPlank(), nullptr);
    ASSERT_TRUE(env.Close());
  }
  CFrameOpEnv env;
  EXPECT_EQ(lua->CurrentPlank(), nullptr);
  EXPECT_FAILS_WITH("sp_request('plankinfo')", "sp_request/plankinfo: ac_objectopen not called/not plank");
  EXPECT_RUNS("ac_objectclose()");
}

// The false asks for the suspension to be lifted, which a script inside a command may not do. The
// script gets no error: the request leaves a warning in the log and turns the suspension on, so
// the host's state has to be read to see the outcome.
TEST_F(Script, SuspendingGroupsOffInsideACommandIsWarnedAndSuspendsAnyway) {
  CFrameOpEnv env;
  EXPECT_RUNS("r = ac_environment('suspendgroups', false)");
  EXPECT_NE(LogText().find("LUA-WARNING: CFrameLuaHandler::OnSuspendGroups: Can only suspend groups"),
            std::string::npos);
  bool on = false;
  HostEnvironment_GetGroupsSuspended(&on);
  EXPECT_TRUE(on);
}

// --- the options dialog ------------------------------------------------------------------

TEST_F(Script, OptionIdsOfTheAddOnsOwnBlocksAreRefused) {
  CFrameLuaHandler host(false, true);
  const kl::CAcadChunk* header = nullptr;
  // The block's bytes are copied into a string at once, as the script runs before the second read
  // and the pointer need not stay good until then. The length comes from the header that the call
  // fills in. A missing block counts as empty on both sides, so the comparison also notices a
  // block that appears or disappears.
  const void* before = Settings().GetCfgBlock(kCfgTag, &header, 1);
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

// Letters, digits, underscore and hyphen pass. The empty text fails, and so do a space, '#', a
// path, a quote and a query: characters that would end the anchor or change the address it is put
// into.
TEST_F(Script, HelpAnchorsAreCheckedBeforeUse) {
  for (const char* good : {"plank_options", "A-1"}) EXPECT_TRUE(IsHelpAnchorText(good)) << good;
  for (const char* bad : {"", "a b", "x#y", "../etc", "a\"b", "q?x=1"}) EXPECT_FALSE(IsHelpAnchorText(bad)) << bad;
}

// --- reading -----------------------------------------------------------------------------

TEST_F(Script, PlankInformationHoldsItsInvariants) {
  // Placed away from the origin at (1, 2), so a value given relative to the plank where a model
  // coordinate is due would show up.
  const API_Guid g = Place(0, {1, 2});
  CFrameOpEnv env;
  // Three checks run in the script. The end point must equal begin + length times the x axis,
  // counted per coordinate up to 3. The point c is the plank's middle: half the length along the
  // axis and half the height up from the begin point, which lies at the bottom. Each of the six
  // sides must have a unit normal that points away from c, so that (origin - c) times the normal
  // is positive; these are counted up to 6.
  EXPECT_RUNS(R"(
    local t = sp_request('plankinfo', ')" +
              Text(g) + R"(', nil, {quant = 1})
    ok = 0
    for k = 1, 3 do
      local a = ({'x','y','z'})[k]
      if math.abs(t.begc[a] + t.len * t.vecx[a] - t.endc[a]) < 1e-9 then ok = ok + 1 end
    end
    begoff = t.begoff
    kg = t.kgpermeter
    guid = t.guid
    ty = t.type
    del = t.del
    sides = #t.tblSides
    outward = 0
    local c = {}
    for _, a in ipairs({'x','y','z'}) do c[a] = t.begc[a] + t.len / 2 * t.vecx[a] + t.height / 2 * t.vecz[a] end
    for i = 1, 6 do
      local s = t.tblSides[i]
      local n = s.vecz
      local len = math.sqrt(n.x^2 + n.y^2 + n.z^2)
      local d = (s.origc.x - c.x) * n.x + (s.origc.y - c.y) * n.y + (s.origc.z - c.z) * n.z
      if math.abs(len - 1) < 1e-9 and d > 0 then outward = outward + 1 end
    end
  )");
  EXPECT_EQ(Num("ok"), 3);
  EXPECT_EQ(Num("begoff"), 0);
  EXPECT_EQ(Num("sides"), 6);
  EXPECT_EQ(Num("outward"), 6);
  EXPECT_EQ(Num("ty"), kElemKindPlank);
  EXPECT_EQ(Str("guid"), Text(g));
  // The check also fails when the field is missing, because Num then gives NaN, which is not >= 0.
  // The weight is in the answer because the script passed quant = 1.
  EXPECT_GE(Num("kg"), 0);
  EXPECT_FALSE(lua->GetGlobalBool("del"));
}

TEST_F(Script, TheBeginPlaneIsTheAngledCutUnlessThePlainFaceIsAsked) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') p = sp_request('getbegendplane', 'BEG') pa0 = p.pa pb0 = p.pb");
  EXPECT_NEAR(Num("pa0"), -1, 1e-9) << "the square begin face points back along the axis";
  // The first parameter is the cut's angle, 60 where 90 would be square, so the plane leans 30
  // degrees. A unit normal then has a first coefficient of about -cos 30 = -0.87, some 0.13 away
  // from the -1 of the square face. That is why a distance of more than 0.01 is enough below.
  auto cut = CFrameMcBase::CreateByType(McCode::AngledEndingBegin);
  cut->par[1] = 60;
  cut->par[2] = 90;
  plank->GetMcList().Add(std::move(cut), kMcStateNew);
  // The begin can be named 'beg' in any case or given as side 5, the end as side 6, and a number
  // written as a string works as well. The extra argument 1 asks for the plain face, so pa2 must
  // be -1 again although the cut exists. The end has no cut and faces along the axis, hence +1.
  EXPECT_RUNS("ac_objectopen('" + Text(g) +
              "') p = sp_request('getbegendplane', 'beg') pa1 = p.pa "
              "q = sp_request('getbegendplane', '5', 1) pa2 = q.pa e = sp_request('getbegendplane', 6).pa");
  EXPECT_GT(std::fabs(Num("pa1") + 1), 0.01) << "the cut's plane";
  EXPECT_NEAR(Num("pa2"), -1, 1e-9);
  EXPECT_NEAR(Num("e"), 1, 1e-9);
  // Sides run from 1 to 6, so 0 and 7 lie just outside. The string 'nan' is there because C number
  // parsing can turn it into a real NaN. NaN and infinity have to be refused before any conversion
  // to an integer, which C++ leaves undefined for them.
  for (const char* bad : {"0", "7", "'nan'", "1/0", "'x'", "0/0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FAILS_WITH(std::string("sp_request('getbegendplane', ") + bad + ")", "sp_request/GetBegEndPlane: bad side");
  }
}

// The two requests answer in different shapes. getselplanks gives GUID texts with keys from 0,
// getsellisting gives plank tables with keys from 1, each with its handle in `ptr`. The third
// plank is not selected, so an empty t[2] shows that it was left out.
TEST_F(Script, SelectedPlanksAreListedWithKeysFromZero) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  Place(0, {0, 2});
  Host().UserSelect({a, b});
  CFrameOpEnv env;
  EXPECT_RUNS(
      "t = sp_request('getselplanks') g0 = t[0] g1 = t[1] g2 = t[2]"
      " l = sp_request('getsellisting') n = #l id = l[1].ptr ty = l[1].type");
  EXPECT_EQ(Str("g0"), Text(a));
  EXPECT_EQ(Str("g1"), Text(b));
  EXPECT_EQ(Str("g2"), "");
  EXPECT_EQ(Num("n"), 2);
  // Reading index 0 is allowed even if the string is empty: std::string gives a null character
  // there, and the check fails in the ordinary way.
  EXPECT_EQ(Str("id")[0], '@');
  EXPECT_EQ(Num("ty"), kElemKindPlank);
  Host().UserSelect({});
  // With an empty selection the two requests part ways: getselplanks returns no value, while
  // getsellisting falls back to the whole model, here all three planks.
  EXPECT_RUNS("n0 = select('#', sp_request('getselplanks')) all = #sp_request('getsellisting')");
  EXPECT_EQ(Num("n0"), 0);
  EXPECT_EQ(Num("all"), 3) << "without a selection every plank of the model";
}

TEST_F(Script, MaterialsLanguageAndFolders) {
  // Materials are keyed by their id, 'C24-45x145', while the name is shown with a space in place
  // of the hyphen. An id that does not exist gives no material and no error. The folders come as
  // three return values, not as a table.
  EXPECT_RUNS(
      "t = sp_request('matlist') n = t['C24-45x145'].name i = t['C24-45x145'].index "
      "s = sp_request('singlemat', 'C24-45x95').thickness none = sp_request('singlemat', 'nope') "
      "lang = sp_request('splang') a, d, u = sp_request('sppaths')");
  EXPECT_EQ(Str("n"), "C24 45x145");
  EXPECT_EQ(Num("i"), 1);
  EXPECT_NEAR(Num("s"), 0.045, 1e-12);
  EXPECT_EQ(Str("none"), "");
  EXPECT_FALSE(Str("lang").empty());
  // Scripts append file names straight to these texts, so each must end in a slash. Only the
  // second, the data folder, may be empty.
  for (const char* folder : {"a", "d", "u"}) {
    const std::string text = Str(folder);
    if (text.empty() && std::strcmp(folder, "d") == 0) continue;  // no data folder chosen
    ASSERT_FALSE(text.empty()) << folder;
    EXPECT_EQ(text.back(), '/') << folder << ": " << text;
  }
}

}  // namespace

namespace {

// A plank across the target: from (1, -1) along Y, overlapping it at x = 1.
TEST_F(Script, CrossingPlanksGiveTheirSectionOnTheTargetFace) {
  const API_Guid target = Place();
  // Turned by 90 degrees, so its 0.045 width lies along the target's length, from x = 0.9775 to
  // 1.0225. This gives the section's width of 0.045 and its middle at 1.0. The third plank lies 3
  // away and touches nothing, so its answer has no plankinfox.
  const API_Guid cross = Test().Create(SpHost::MakeObject(timber, {1, -1}, M_PI / 2, 0.045, 0.095));
  const API_Guid apart = Place(0, {0, 3});
  CFrameOpEnv env;
  EXPECT_RUNS("local t = sp_request('plankx', '" + Text(target) + "', 2, '" + Text(cross) +
              "')"
              " x1, x2, y1, y2 = t.poly.bx1, t.poly.bx2, t.poly.by1, t.poly.by2"
              " clip = t.polyclip ~= nil len = t.plankinfox.len w = t.plankinfox.width h = t.plankinfox.height"
              " local u = sp_request('plankx', '" +
              Text(target) + "', 2, '" + Text(apart) +
              "')"
              " noinfo = u.plankinfox == nil");
  EXPECT_NEAR(Num("x2") - Num("x1"), 0.045, 1e-6);
  EXPECT_NEAR((Num("x2") + Num("x1")) / 2, 1.0, 1e-6);
  EXPECT_NEAR(Num("y2") - Num("y1"), 0.095, 1e-6);
  EXPECT_TRUE(lua->GetGlobalBool("clip"));
  EXPECT_NEAR(Num("len"), 0.045, 1e-6) << "the overlapping part of the target";
  EXPECT_NEAR(Num("w"), 0.045, 1e-6);
  EXPECT_NEAR(Num("h"), 0.095, 1e-6);
  EXPECT_TRUE(lua->GetGlobalBool("noinfo"));
  const std::string t = "'" + Text(target) + "'", c = "'" + Text(cross) + "'";
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('plankx', '@77', 2, " + c + ")", "sp_request/plankx: cannot open target plank"},
      {"sp_request('plankx', " + t + ", 7, " + c + ")", "sp_request/plankx: bad side"},
      {"sp_request('plankx', " + t + ", 0/0, " + c + ")", "sp_request/plankx: bad side"},
      {"sp_request('plankx', " + t + ", 1/0, " + c + ")", "sp_request/plankx: bad side"},
      {"sp_request('plankx', " + t + ", 0.5, " + c + ")", "sp_request/plankx: bad side"},
      {"sp_request('plankx', " + t + ", 2, 'nothing')", "sp_request/plankx: cannot open check plank"},
      {"sp_request('plankx', " + t + ", 2)", "bad argument #4 to 'sp_request'"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.script);
    EXPECT_FAILS_WITH(k.script, k.error);
  }
}

// A script's table of references is read in a fixed order: 1..n, then the other keys.
TEST_F(Script, ReferenceTablesAreReadInAFixedOrder) {
  // lua_next gives keys in no fixed order, so the list has to sort them for a script's result to
  // be repeatable. Here r3 and r1 have keys 1 and 2, then comes the number key 10 with r2, then
  // the names in alphabetical order, alpha with r4 before zeta with r0. That makes 3, 1, 2, 4, 0.
  // The entry at 2.5 names no plank and adds nothing to the list.
  std::vector<API_Guid> g;
  for (int i = 0; i < 5; ++i) g.push_back(Place(0, {0, double(i)}));
  CFrameOpEnv env;
  std::string refs;
  for (int i = 0; i < 5; ++i) refs += "r" + std::to_string(i) + " = '" + MakePlankRef(*GetPlankX(g[i], true)) + "' ";
  EXPECT_RUNS(refs + "t = {r3, r1, zeta = r0, alpha = r4, [10] = r2, [2.5] = 'not a plank'}");
  // The table is pushed onto the Lua stack and read at index -1, its top. Popping it afterwards
  // leaves the stack as it was found.
  lua_State* L = lua->State();
  lua_getglobal(L, "t");
  CFramePlankList list;
  list.AddLuaTable(L, -1, 0);
  lua_pop(L, 1);
  ASSERT_EQ(list.Count(), 5u);
  const int expected[] = {3, 1, 2, 4, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].plank->Guid(), g[expected[i]]) << i;
}

}  // namespace

namespace {

// Adds one placed plank and an environment that holds it, so tests can give the plank machinings
// directly. The element is placed first, because the environment's handler is fetched by its GUID.
// The pointer `plank` is good only while `env` lives, and `env` has to go before the base fixture
// is torn down.
struct CutInfo : Script {
  API_Guid g{};
  IFramePlankHandler* plank = nullptr;
  std::unique_ptr<CFrameOpEnv> env;
  void SetUp() override {
    Script::SetUp();
    g = Place();
    env = std::make_unique<CFrameOpEnv>();
    plank = GetPlankX(g, true);
  }
  void TearDown() override {
    env.reset();
    Script::TearDown();
  }
  // Parameters are given as (index, value) pairs, and those not named keep what CreateByType gave
  // them. The state matters for requests that take mcindex: a machining added as kMcStateRead is
  // counted like one read from the element, one added as kMcStateNew is not.
  void AddMc(int type, EFrameMcState state, std::initializer_list<std::pair<int, double>> pars) {
    auto mc = CFrameMcBase::CreateByType(type);
    for (const auto& p : pars) mc->par[p.first] = p.second;
    plank->GetMcList().Add(std::move(mc), state);
  }
  // The fields are put straight after the guid entry, so a non-empty text must begin with a comma,
  // as in ", mcindex = 1". An empty text is fine and leaves the guid alone in the table. The
  // answer ends up in the global t.
  std::string Info(const std::string& fields) {
    return "t = sp_request('mc_getcutinfo', {guid = '" + Text(g) + "'" + fields + "})";
  }
};

// A square cut 0.05 inside the end: it cuts the whole section, and of the four
// sides the one seen with the smaller height (side 2, before side 4) is reported.
TEST_F(CutInfo, ASquareCutReportsItsNarrowSideTrace) {
  AddMc(302, kMcStateNew, {{1, 0.5}, {2, 0.05}, {5, 1}});  // newly added: not counted
  AddMc(201, kMcStateRead, {{1, 90}, {2, 90}, {3, 0.05}});
  // The groove added first is not counted, so index 1 is the cut. It lies at 2 - 0.05 = 1.95, and
  // as it is square its trace has the same x at both ends. On side 2 the trace is as long as the
  // height, 0.095. When cutlineside asks for side 1 instead, the trace runs across the top and is
  // 0.045 long.
  EXPECT_RUNS(Info(", mcindex = 1") +
              " f, s, x1, x2, y1, y2, p06, p11, p12 = t.fullcut, t.side1, t.x1, t.x2, t.y1, t.y2, t.btl_p06, "
              "t.btl_p11, t.btl_p12");
  EXPECT_EQ(Num("f"), 1);
  EXPECT_EQ(Num("s"), 2);
  EXPECT_NEAR(Num("x1"), 1.95, 1e-6);
  EXPECT_NEAR(Num("x2"), 1.95, 1e-6);
  EXPECT_LE(Num("y1"), Num("y2"));
  EXPECT_NEAR(Num("p12"), 0.095, 1e-6) << "across the side's height";
  EXPECT_NEAR(Num("p11"), 0.045, 1e-6);
  EXPECT_NEAR(Num("p06"), M_PI / 2, 1e-6);
  EXPECT_RUNS(Info(", mcindex = 1, cutlineside = 1") + " s1, len1 = t.side1, t.btl_p12");
  EXPECT_EQ(Num("s1"), 1);
  EXPECT_NEAR(Num("len1"), 0.045, 1e-6);
}

TEST_F(CutInfo, BadTablesAndIndexesGiveTheRequestsErrors) {
  // Here both machinings count as read, so the groove is index 1 and the cut index 2. Index 1
  // therefore exists but is no cut, and it must give the same error as 3, which lies past the end.
  AddMc(302, kMcStateRead, {{1, 0.5}, {2, 0.05}, {5, 1}});
  AddMc(201, kMcStateRead, {{1, 90}, {2, 90}, {3, 0.05}});
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('mc_getcutinfo')", "sp_request/mc_getcutinfo: missing tblParam"},
      {"sp_request('mc_getcutinfo', {mcindex = 1})", "sp_request/mc_getcutinfo: missing paramtable.guid"},
      {Info(""), "sp_request/mc_getcutinfo: missing paramtable.mcindex"},
      {Info(", mcindex = 'x'"), "sp_request/mc_getcutinfo: missing paramtable.mcindex"},
      {Info(", mcindex = 1"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = 0/0"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = 1/0"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = 3"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = -2^40"), "sp_request/mc_getcutinfo: given mc index is not a cut"},
      {Info(", mcindex = 2, cutlineside = 0/0"), "sp_request/mc_getcutinfo: bad cutlineside"},
      {Info(", mcindex = 2, cutlineside = 5"), "sp_request/mc_getcutinfo: bad cutlineside"},
      {"t = sp_request('mc_getcutinfo', {guid = '@4242', mcindex = 2})", "sp_request/mc_getcutinfo: cannot open plank"},
      {"sp_request('mc_gettenoninfo', {guid = 'x'})", "sp_request/mc_gettenoninfo: missing paramtable.isBeg"},
      {"sp_request('mc_findtextpos', 1, 0, 0.2)", "sp_request/mc_findtextpos: ac_objectopen not called/not plank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  // After all the refused calls the same plank still answers a valid one, so none of the errors
  // left it unusable.
  EXPECT_RUNS(Info(", mcindex = 2") + " f = t.fullcut");
  EXPECT_EQ(Num("f"), 1);
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') p = sp_request('mc_findtextpos', 1, 0.1, 0.2)");
  EXPECT_TRUE(std::isfinite(Num("p")));
  EXPECT_FAILS_WITH("ac_objectopen('" + Text(g) + "') p = sp_request('mc_findtextpos', 0/0, 0.1, 0.2)",
                    "sp_request/mc_findtextpos: bad side");
}

// A square tenon 0.1 inside either end: its base lies 0.1 from that end.
TEST_F(CutInfo, ATenonsBaseIsMeasuredFromItsOwnEnd) {
  // The same table is sent for both ends with x = 0.1. For the end the base lies at 1.9 along the
  // plank, but the answer must again be 0.1, as xBot is counted from the tenon's own end.
  for (int isBeg : {1, 0}) {
    SCOPED_TRACE(isBeg);
    EXPECT_RUNS("t = sp_request('mc_gettenoninfo', {guid = '" + Text(g) + "', isBeg = " + std::to_string(isBeg) +
                ", angleTopDeg = 90, angleSideDeg = 90, x = 0.1, y = 0, z = 0, side = 3, type = 1,"
                " rotAngleDeg = 0, tenonLen = 0.05, tenonWidth = 0.02, tenonHeight = 0.06})"
                " xb, bc, rot = t.xBot, t.hunBackCut, t.hunRotDeg");
    EXPECT_NEAR(Num("xb"), 0.1, 1e-6);
    EXPECT_TRUE(std::isfinite(Num("bc")));
    EXPECT_TRUE(std::isfinite(Num("rot")));
  }
}

// Groove information through the script: the fields of a groove on the top.
std::string GroInfo(const API_Guid& g, const std::string& groove) {
  // Unlike CutInfo::Info, this puts the comma in itself, so the groove's fields must not begin
  // with one. The plank is looked up by the guid entry, and the answer is left in the global t.
  return "t = sp_request('mc_getgroinfo', {guid = '" + Script::Text(g) + "', " + groove + "})";
}

TEST_F(CutInfo, GrooveInformationOfAMiddleAndAnOpenGroove) {
  // The groove runs from x = 0.3 to 0.8 and from y = 0.01 to 0.03 on a top 0.045 wide, so all four
  // of its edges lie inside the face and all four flags are 1. Its bottom is 0.8 - 0.3 = 0.5 long.
  // The neighbouring sides 2 and 4 are named, but the groove does not break through side 2, so its
  // line there has length 0.
  const char* middle =
      "x1 = 0.3, y1 = 0.01, x2 = 0.8, y2 = 0.01, depth = 0.02, width = 0.02, groAngleRad = 0, "
      "groTiltAngleRad = 0, face = 1";
  EXPECT_RUNS(GroInfo(g, middle) +
              " b, r, l, e = t.begIn, t.refIn, t.leftIn, t.endIn bird = tostring(t.isBird) alt = tostring(t.birdAltGro)"
              " vb, ve = t.vBeg, t.vEnd lb = t.lenBot s1, s2 = t.projside1.side, t.projside2.side"
              " lx = t.vecLen.x ls = t.vecLenSurf.x dz = t.vecDown.z bl = t.projside1.linebot.len");
  for (const char* in : {"b", "r", "l", "e"}) EXPECT_EQ(Num(in), 1) << in;
  EXPECT_EQ(Str("bird"), "false");
  EXPECT_EQ(Str("alt"), "nil") << "no replacement groove without a bird's mouth";
  EXPECT_EQ(Num("vb") + Num("ve"), 0);
  EXPECT_NEAR(Num("lb"), 0.5, 1e-6);
  EXPECT_EQ(Num("s1"), 2);
  EXPECT_EQ(Num("s2"), 4);
  EXPECT_NEAR(std::fabs(Num("lx")), 1, 1e-6) << "along the plank";
  EXPECT_NEAR(Num("ls"), 1, 1e-6);
  EXPECT_NEAR(Num("dz"), -1, 1e-6) << "into the top face";
  EXPECT_EQ(Num("bl"), 0) << "inside the top's width it meets no side";
  // From the begin face the begin is open.
  EXPECT_RUNS(GroInfo(g,
                      "x1 = 0, y1 = 0.01, x2 = 0.8, y2 = 0.01, depth = 0.02, width = 0.02, groAngleRad = 0, "
                      "groTiltAngleRad = 0, face = 1") +
              " b, e = t.begIn, t.endIn");
  EXPECT_EQ(Num("b"), 0);
  EXPECT_EQ(Num("e"), 1);
}

// Along the front edge and tilted, one way the groove is a bird's mouth with a
// replacement groove on the same face.
TEST_F(CutInfo, GrooveInformationOfABirdsMouth) {
  // The two angles are about +30 and -30 degrees. Only the number of bird's mouths is fixed, not
  // which sign gives one, so turning the angle's direction round would not fail this test. The
  // script reads birdAltGro with `and` because the field is nil for the other angle.
  int birds = 0;
  for (const char* angle : {"0.5236", "-0.5236"}) {
    SCOPED_TRACE(angle);
    EXPECT_RUNS(GroInfo(g, "x1 = 0.5, y1 = 0, x2 = 1.5, y2 = 0, depth = 0.03, width = 0.02, groAngleRad = " +
                               std::string(angle) + ", groTiltAngleRad = 0, face = 1") +
                " bird = tostring(t.isBird) af = t.birdAltGro and t.birdAltGro.face");
    if (Str("bird") == "true") {
      ++birds;
      EXPECT_EQ(Num("af"), 1);
    }
  }
  EXPECT_EQ(birds, 1);
}

// The reference swap moves the line to the other wall, running the other way;
// twice it gives the table back.
TEST_F(CutInfo, SwappingAGroovesReferenceTwiceGivesItBack) {
  // The guid 'x' names no plank and no environment is needed for it: the request only recalculates
  // the table it is given, in place. The line from (0.3, 0.01) to (0.8, 0.01) moves over by the
  // width, 0.02, and turns round, so it runs from (0.8, 0.03) to (0.3, 0.03).
  EXPECT_RUNS(
      "t = {guid = 'x', x1 = 0.3, y1 = 0.01, x2 = 0.8, y2 = 0.01, depth = 0.02, width = 0.02,"
      " groAngleRad = 0, groTiltAngleRad = 0, face = 1} sp_request('mc_swapgroref', t)"
      " ax1, ay1, ax2, ay2, ad = t.x1, t.y1, t.x2, t.y2, t.depth");
  EXPECT_NEAR(Num("ax1"), 0.8, 1e-9);
  EXPECT_NEAR(Num("ay1"), 0.03, 1e-9);
  EXPECT_NEAR(Num("ax2"), 0.3, 1e-9);
  EXPECT_NEAR(Num("ay2"), 0.03, 1e-9);
  EXPECT_NEAR(Num("ad"), 0.02, 1e-9);
  for (const char* angles : {"groAngleRad = 0.3, groTiltAngleRad = 0", "groAngleRad = -0.2, groTiltAngleRad = 0.1"}) {
    SCOPED_TRACE(angles);
    // The table is copied before the first swap, since the request writes into it. The first swap
    // must move the start by more than 0.01, or a request that did nothing would pass as well.
    // After the second, the largest difference over the number fields must be below 1e-9; guid is
    // a string and is skipped.
    EXPECT_RUNS(
        std::string("t = {guid = 'x', x1 = 0.3, y1 = 0.01, x2 = 0.8, y2 = 0.015, depth = 0.02, width = 0.02, ") +
        angles +
        ", face = 1} o = {} for k, v in pairs(t) do o[k] = v end"
        " sp_request('mc_swapgroref', t) moved = math.abs(t.y1 - o.y1) + math.abs(t.x1 - o.x1)"
        " sp_request('mc_swapgroref', t) d = 0 for k, v in pairs(o) do"
        " if type(v) == 'number' then d = math.max(d, math.abs(t[k] - v)) end end");
    EXPECT_GT(Num("moved"), 0.01);
    EXPECT_LT(Num("d"), 1e-9);
  }
}

TEST_F(CutInfo, GrooveInformationErrors) {
  // A complete groove except for its face, so each row can add a bad face or none. The fields are
  // checked in turn: with x1 alone given, the error names y1 and not the face.
  const std::string rest =
      "x1 = 0.3, y1 = 0.01, x2 = 0.8, y2 = 0.01, depth = 0.02, width = 0.02, "
      "groAngleRad = 0, groTiltAngleRad = 0";
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('mc_getgroinfo')", "sp_request/mc_getgroinfo: missing tblParam"},
      {"sp_request('mc_getgroinfo', {x1 = 0})", "sp_request/mc_getgroinfo: missing paramtable.guid"},
      {GroInfo(g, rest), "sp_request/mc_getgroinfo: missing paramtable.face"},
      {GroInfo(g, "x1 = 0.3"), "sp_request/mc_getgroinfo: missing paramtable.y1"},
      {GroInfo(g, rest + ", face = 7"), "sp_request/mc_getgroinfo: bad face"},
      {GroInfo(g, rest + ", face = 0"), "sp_request/mc_getgroinfo: bad face"},
      {GroInfo(g, rest + ", face = 0/0"), "sp_request/mc_getgroinfo: bad face"},
      {GroInfo(g, rest + ", face = 2^40"), "sp_request/mc_getgroinfo: bad face"},
      {"sp_request('mc_getgroinfo', {guid = '@4242', " + rest + ", face = 1})",
       "sp_request/mc_getgroinfo: cannot open plank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
}

}  // namespace

namespace {

// The environment is left to each test, because the planks have to be placed and the objects
// counted before it opens, and some tests replace it half-way. TearDown destroys it before the
// base fixture, also when a test has stopped early at an ASSERT.
struct Editing : Script {
  std::unique_ptr<CFrameOpEnv> env;
  void TearDown() override {
    env.reset();
    Script::TearDown();
  }
  // Counts the objects in the host's model, not the handlers in the environment. A piece created
  // by a script therefore shows up only once the environment has closed and saved it.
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
  // A plane is pa*x + pb*y + pc*z + pd = 0. With pd = -5 it stands at x = 5, beyond the plank's
  // end at 2, so nothing is cut and no value is returned. With pd = -0.8 it cuts at x = 0.8. The
  // new piece's GUID is kept in a global before the environment closes, because the handle in r
  // does not outlive it.
  EXPECT_RUNS("ac_objectopen('" + Text(g) +
              "') none = select('#', sp_request('cutplank', {pa = 1, pb = 0, pc = 0, pd = -5}))"
              " len0 = sp_request('plankinfo').len"
              " r = sp_request('cutplank', {pa = 1, pb = 0, pc = 0, pd = -0.8})"
              " piece = sp_request('plankinfo', r).guid");
  EXPECT_EQ(Num("none"), 0);
  EXPECT_NEAR(Num("len0"), 2.0, 1e-9) << "a plane beside the plank leaves it as it was";
  ASSERT_EQ(Str("r")[0], '@');
  ASSERT_TRUE(env->Close()) << LogText();
  EXPECT_EQ(ObjectCount(), before + 1) << "the second piece is created with the command";
  // A second environment reads both pieces back from the saved elements. The first must end at 0.8
  // and the second begin there, with lengths of 0.8 and 1.2, so the cut takes nothing away and
  // leaves no overlap.
  env = std::make_unique<CFrameOpEnv>();
  EXPECT_RUNS("a = sp_request('plankinfo', '" + Text(g) +
              "') b = sp_request('plankinfo', piece)"
              " la, lb, ea, bb = a.len, b.len, a.endc.x, b.begc.x");
  EXPECT_NEAR(Num("la") + Num("lb"), 2.0, 1e-6);
  EXPECT_NEAR(Num("la"), 0.8, 1e-6);
  EXPECT_NEAR(Num("ea"), 0.8, 1e-6);
  EXPECT_NEAR(Num("bb"), 0.8, 1e-6);
  env.reset();
  // One plane lacks pd, one has a NaN and one is no table at all. A missing coefficient must not
  // be read as 0, which would be a valid plane through the origin.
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
  // The planes' normals point away from the part that stays. For the begin, -x + 0.3 = 0 gives x =
  // 0.3 with the normal towards -x; for the end, x - 1.5 = 0 gives 1.5 with the normal towards +x.
  // The second call must not move the begin, so both ends are read again after it.
  EXPECT_RUNS("ac_objectopen('" + Text(g) +
              "') sp_request('adjustbegend', 'BEG', {pa = -1, pb = 0, pc = 0, pd = 0.3})"
              " i = sp_request('plankinfo') bx, ex = i.begc.x, i.endc.x"
              " sp_request('adjustbegend', 'end', {pa = 1, pb = 0, pc = 0, pd = -1.5})"
              " j = sp_request('plankinfo') bx2, ex2 = j.begc.x, j.endc.x");
  EXPECT_NEAR(Num("bx"), 0.3, 1e-6);
  EXPECT_NEAR(Num("ex"), 2.0, 1e-6);
  EXPECT_NEAR(Num("bx2"), 0.3, 1e-6);
  EXPECT_NEAR(Num("ex2"), 1.5, 1e-6);
  EXPECT_FAILS_WITH("ac_objectopen('" + Text(g) + "') sp_request('adjustbegend', 'beg', {pa = 1})",
                    "sp_request/AdjustBegEnd: bad plane");
  // Planks side by side are an ordinary answer without a value, not an error, so a script has to
  // test for it. In line, a gap is allowed: the first plank now ends at 1.5 and the other begins
  // at 3. A reference that finds nothing is an error and repeats the reference in its text.
  EXPECT_RUNS("n = select('#', sp_request('joinplanks', '" + Text(g) + "', '" + Text(beside) + "'))");
  EXPECT_EQ(Num("n"), 0) << "side by side is not in line";
  EXPECT_RUNS("ok = sp_request('joinplanks', '" + Text(g) + "', '" + Text(far) + "')");
  EXPECT_TRUE(lua->GetGlobalBool("ok"));
  EXPECT_FAILS_WITH("sp_request('joinplanks', '" + Text(g) + "', '@31337')",
                    "sp_request/JoinPlanks: Cannot find given plank (@31337)");
}

TEST_F(Editing, DeletingTwiceKeepsTheRequestAndATemporaryCopyIsNeverSaved) {
  const API_Guid g = Place();
  const std::size_t before = ObjectCount();
  env = std::make_unique<CFrameOpEnv>();
  IFramePlankHandler* plank = GetPlankX(g, true);
  // With createtemp the edit goes to a copy, and the returned handle names that copy. The table's
  // `thickness` is the value that plankinfo calls `width`. The original must still have its 0.045.
  EXPECT_RUNS("r = sp_request('editplank', {guid = '" + Text(g) +
              "', createtemp = 1, thickness = 0.07})"
              " w = sp_request('plankinfo', r).width w0 = sp_request('plankinfo', '" +
              Text(g) + "').width");
  EXPECT_NE(Str("r"), MakePlankRef(*plank));
  EXPECT_NEAR(Num("w"), 0.07, 1e-9);
  EXPECT_NEAR(Num("w0"), 0.045, 1e-9) << "the plank itself is unchanged";
  // The second delplank finds a plank already marked and must neither fail nor take the mark back.
  // The element itself stays until the environment closes. After that the count is one lower,
  // which also shows that the temporary copy was not saved: with it the count would have been
  // unchanged.
  EXPECT_RUNS("ac_objectopen('" + Text(g) + "') sp_request('delplank') sp_request('delplank')");
  EXPECT_EQ(plank->DeleteState(), kDeleteRequested);
  ASSERT_TRUE(env->Close()) << LogText();
  EXPECT_EQ(ObjectCount(), before - 1) << "the plank is gone and its copy never came";
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('editplank')", "sp_request/EditPlank: missing parameter"},
      {"sp_request('editplank', {})", "sp_request/EditPlank: parameter table.guid is missing"},
      {"sp_request('editplank', {guid = '@999'})", "sp_request/EditPlank: given plank not found or not a plank (@999)"},
      {"sp_request('boardgap', {}, 1)", "sp_request/BoardGap: missing or bad parameter"},
      {"sp_request('op_del')", "sp_request/OpDel: missing parameter"},
      {"sp_request('op_get')", "sp_request/OpGet: ac_objectopen/plank missing"},
  };
  CFrameOpEnv again;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  const API_Guid other = Place();
  // An infinite height is refused by name, and this needs a plank that can be found, because the
  // lookup is checked earlier, as the '@999' row shows.
  EXPECT_FAILS_WITH("sp_request('editplank', {guid = '" + Text(other) + "', height = 1/0})",
                    "sp_request/EditPlank: bad height");
  EXPECT_RUNS("gap = sp_request('boardgap', {'" + Text(other) + "'}, {gap = 0.01})");
  EXPECT_EQ(Num("gap"), 0) << "no board panels in this build";
}

TEST_F(Editing, OperationsAreListedWithTheirLinksAndDeletedById) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  env = std::make_unique<CFrameOpEnv>();
  IFramePlankHandler* pa = GetPlankX(a, true);
  IFramePlankHandler* pb = GetPlankX(b, true);
  // The two halves of an operation have to name each other, so the order counts. The master is
  // added first, and m refers to it inside the plank's list, since std::move has given it away.
  // The partner's id is taken and linked into m before the partner is moved too. Each id comes
  // from the plank that will hold that half.
  auto master = CFrameOpBase::CreateInstance(1);
  // The record is sized from the kind's own description and filled with zeros. The partner gets an
  // end record only if its kind has one.
  master->record.assign(master->Kind().masterSize, 0);
  master->id = pa->GetOps().NewOpId();
  CFrameOpBase& m = *pa->GetOps().AddOp(std::move(master));
  auto partner = CFrameOpBase::CreateInstance(1);
  if (partner->Kind().partnerSize != 0) partner->endRecord.assign(partner->Kind().partnerSize, 0);
  partner->id = pb->GetOps().NewOpId();
  partner->AddTarget(a, m.id);
  m.AddTarget(b, partner->id);
  pb->GetOps().AddOp(std::move(partner));
  // Deletes an unknown id first, which must leave the list at one entry, and then the real one.
  // The request is made with plank a open, yet the partner on plank b must go as well; otherwise b
  // would keep an operation whose link leads nowhere.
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
  EXPECT_EQ(pb->GetOps().Count(), 0u) << "the counterpart went with it";
  for (const char* bad : {"0/0", "1/0", "2^40", "'x'"}) {
    SCOPED_TRACE(bad);
    EXPECT_FAILS_WITH("ac_objectopen('" + Text(a) + "') sp_request('op_del', " + std::string(bad) + ")",
                      "sp_request/OpDel: bad operation id");
  }
}

}  // namespace

namespace {

// A reinforcement of the plank's side 2 on both sides: one piece on side 2 and one
// on side 4, registered in the command only; the host never receives them.
TEST_F(Script, ReinforcementPiecesStayInTheCommand) {
  const API_Guid g = Place();
  const std::size_t before = Host().Db().Elements().size();
  auto env = std::make_unique<CFrameOpEnv>();
  IFramePlankHandler* plank = GetPlankX(g, true);
  ASSERT_NE(plank, nullptr);
  auto mc = CFrameMcBase::CreateByType(McCode::Reinforce);
  // Index 6 is the side, 2, and index 7 asks for pieces on both sides. The element count is taken
  // before the environment opens, and compared both with the pieces registered and again after the
  // close.
  const std::pair<int, double> pars[] = {{1, 1.0}, {2, 0.0475}, {3, 0.5}, {4, 0.05}, {5, 0.02}, {6, 2}, {7, 1}};
  for (const auto& p : pars) mc->par[p.first] = p.second;
  plank->GetMcList().Add(std::move(mc), kMcStateRead);
  EXPECT_RUNS("sp_request('mc_reinforce2planks', '" + Text(g) + "')");
  CFrameContainerBase& container = env->GetContainer();
  // The plank lies between y = -0.0225 and 0.0225. A piece on one side must lie wholly at or below
  // the first value, one on the other side wholly at or above the second. The 1e-9 allows for
  // rounding where piece and plank touch.
  int below = 0, above = 0;
  for (std::size_t i = 0; i < container.Count(); ++i) {
    IFramePlankHandler* piece = container.At(i)->ToPlank();
    // The container also holds the plank itself, and may hold elements that are no planks, for
    // which ToPlank gives null. Only handlers with the reinforcement flag are examined.
    if (piece == nullptr || (piece->flags & kElemFlagReinforcePlank) == 0) continue;
    EXPECT_NE(piece->flags & kElemFlagNeverSave, 0u);
    EXPECT_FALSE(IsNullGuid(piece->Guid())) << "scripts can name the piece";
    const API_Box3D box = CFramePlankBody(piece).GetBoundBox();
    if (box.yMax <= -0.0225 + 1e-9) ++below;
    if (box.yMin >= 0.0225 - 1e-9) ++above;
  }
  EXPECT_EQ(below, 1);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(Host().Db().Elements().size(), before);
  EXPECT_TRUE(env->Close());
  EXPECT_EQ(Host().Db().Elements().size(), before);
}

// The support of a piece on side 2 is its lowest corner at the chosen end, 0.5
// apart for a piece 0.5 long; on both sides the lower of the two is kept.
TEST_F(Script, ReinforcementSupportAtEitherEnd) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  const std::string open = "ac_objectopen('" + Text(g) + "') ";
  // The text stops after "bothsides = ", and each script adds the value, begend and the closing
  // brace. The request returns x and y as two values; begend is -1 for the begin and 1 for the
  // end.
  const std::string table =
      "{xmid = 1, ymid = 0.0475, width = 0.5, height = 0.05, thickness = 0.02, side = 2, bothsides = ";
  for (const char* both : {"0", "1"}) {
    SCOPED_TRACE(both);
    EXPECT_RUNS(open + "xb, yb = sp_request('mc_reinforcecalcsupport', " + table + both +
                ", begend = -1}) xe, ye = sp_request('mc_reinforcecalcsupport', " + table + both + ", begend = 1})");
    EXPECT_NEAR(std::fabs(Num("xe") - Num("xb")), 0.5, 1e-6);
    EXPECT_NEAR(Num("yb"), Num("ye"), 1e-6);
  }
}

// The "List planks (CSV)" selection automation on two planks, one with a groove and one with a
// tenon at its begin: a row per plank and per groove or tenon, in the file the save
// dialog answered.
TEST_F(Script, ListPlanksCsvWritesAPlankRowAndAMachiningRowEach) {
  const API_Guid a = Place();
  const API_Guid b = Place(0, {0, 1});
  {
    CFrameOpEnv env;
    // Fetches the plank from the open environment and adds a new machining to it. The block's
    // environment is closed before the script runs, so the script reads both machinings from the
    // saved elements in an environment of its own.
    auto add = [&](const API_Guid& g, int type, std::initializer_list<std::pair<int, double>> pars) {
      auto mc = CFrameMcBase::CreateByType(type);
      for (const auto& p : pars) mc->par[p.first] = p.second;
      GetPlankX(g, true)->GetMcList().Add(std::move(mc), kMcStateNew);
    };
    add(a, 301, {{1, 0.3}, {2, 0.01}, {3, 0.8}, {4, 0.01}, {5, 0.02}, {6, 0.02}, {8, 1}});
    add(b, 112, {{1, 90}, {2, 90}, {3, 0.1}, {6, 3}, {7, 1}, {9, 0.05}, {10, 0.02}, {11, 0.06}});
    ASSERT_TRUE(env.Close());
  }
  const std::string path = ::testing::TempDir() + "sparvik_planks.csv";
  // Removes a file left by an earlier run, which could otherwise satisfy the checks below even if
  // the script wrote nothing.
  std::remove(path.c_str());
  // The script is taken from the block file in the source tree, not copied into the test, so the
  // test runs what the add-on ships. It is the first CDATA section after the block's name, and 9
  // is the length of the opening mark. Renaming the block makes the test stop at the check for its
  // name.
  std::ifstream file(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikBlocks.xml");
  ASSERT_TRUE(file.good());
  const std::string blocks((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t node = blocks.find("name=\"List planks (CSV)\"");
  ASSERT_NE(node, std::string::npos);
  const std::size_t begin = blocks.find("<![CDATA[", node) + 9;
  const std::size_t end = blocks.find("]]>", begin);
  ASSERT_NE(end, std::string::npos);
  const std::string script = blocks.substr(begin, end - begin);
  // The answer has to be queued before the script runs, because the script asks for the file name
  // while it is running.
  SpSystem::QueueFileDialogAnswer(path);
  {
    CFrameOpEnv env;
    EXPECT_RUNS(script);
  }
  std::ifstream csv(path);
  ASSERT_TRUE(csv.good());
  std::string line;
  int planks = 0, grooves = 0, tenons = 0, lines = 0;
  // A plank's row is known by its GUID, and its last field is the weight per metre, so a row
  // ending in ';' would have none. Machining rows give the kind and then its face or side: 1 for
  // the groove and 3 for the tenon, as set above. One heading, two planks and two machinings make
  // five lines.
  while (std::getline(csv, line)) {
    ++lines;
    if (line.find(Text(a)) != std::string::npos || line.find(Text(b)) != std::string::npos) {
      ++planks;
      EXPECT_NE(line.back(), ';') << "kg/m given: " << line;
    }
    if (line.find(";groove;1;") != std::string::npos) ++grooves;
    if (line.find(";tenon begin;3;") != std::string::npos) ++tenons;
  }
  EXPECT_EQ(planks, 2);
  EXPECT_EQ(grooves, 1);
  EXPECT_EQ(tenons, 1);
  EXPECT_EQ(lines, 5) << "a heading and nothing else";
  std::remove(path.c_str());
}

// What boards, nailing, saw cuts, accessories and listings check before saying they
// are not in this build; nothing changes.
TEST_F(Script, BoardNailingAndReinforcementRequestsCheckTheirArguments) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  const std::string ref = "'" + Text(g) + "'";
  // Left without side, begend and the closing brace, which each row adds. Even a complete table
  // ends in "no plank opened", since no script here opens one: the arguments are checked first and
  // the plank last.
  const std::string reinforce = "{xmid = 0.5, ymid = 0, width = 0.2, height = 0.1, bothsides = 0, thickness = 0.02";
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('mc_reinforcecalcsupport')", "sp_request/McReinforceCalcSupport: reinforce tbl"},
      {"sp_request('mc_reinforcecalcsupport', {xmid = 1})",
       "sp_request/McReinforceCalcSupport: missing paramtable.ymid"},
      {"sp_request('mc_reinforcecalcsupport', " + reinforce + ", side = 5, begend = 1})",
       "sp_request/McReinforceCalcSupport: side must be 1...4"},
      {"sp_request('mc_reinforcecalcsupport', " + reinforce + ", side = 0/0, begend = 1})",
       "sp_request/McReinforceCalcSupport: side must be 1...4"},
      {"sp_request('mc_reinforcecalcsupport', " + reinforce + ", side = 2, begend = 0})",
       "sp_request/McReinforceCalcSupport: begend must be -1 or 1"},
      {"sp_request('mc_reinforcecalcsupport', " + reinforce + ", side = 2, begend = 1})",
       "sp_request/McReinforceCalcSupport: no plank opened"},
      {"sp_request('mc_reinforce2planks')", "sp_request/McReinforce2Planks: missing plank guid param"},
      {"sp_request('mc_reinforce2planks', '@1')", "sp_request/McReinforce2Planks: cannot find given plank GUID"},
      {"sp_request('mc_reinforce2tbl')", "sp_request/McReinforce2Tbl: missing plank ID base str"},
      {"sp_request('mc_explodepanel')", "sp_request/McExplodePanel: missing board guid"},
      {"sp_request('mc_explodepanel', " + ref + ")", "sp_request/mc_explodepanel: cannot open board"},
      {"sp_request('mc_nailings', {}, {})", "sp_request/McNailings: missing parameters"},
      {"sp_request('mc_nailings', 1, {}, {})", "sp_request/McNailings: excpected table of guids"},
      {"sp_request('mc_nailings', {}, 1, {})", "AddLuaTable: expected table"},
      {"sp_request('mc_nailings', {}, {}, {spacing_edge = 0})", "sp_request/McNailings: bad spacing_edge"},
      {"sp_request('mc_nailings', {}, {}, {mindist_nails = 0/0})", "sp_request/McNailings: bad mindist_nails"},
      {"sp_request('mc_nailings', {}, {}, {spacing_mid = -1/0})", "sp_request/McNailings: bad spacing_mid"},
      {"sp_request('mc_nailings', {" + ref + "}, {}, {spacing_mid = 0.3})",
       "sp_request/McNailings: nailing is not available"},
      {"sp_request('mc_sawcuts')", "sp_request/McSawcuts: missing element guid"},
      {"sp_request('mc_sawcuts', " + ref + ")", "sp_request/McSawcuts: element layers are not available"},
      {"sp_request('mc_getacc')", "sp_request/mc_getacc: missing element guid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  // A plank without accessories gives nil and no error. An ID base that holds no number is no
  // script error either; it is only noted in the log, so the log is where to look for it.
  EXPECT_RUNS("acc = sp_request('mc_getacc', " + ref + ") == nil sp_request('mc_reinforce2tbl', 'no number')");
  EXPECT_TRUE(lua->GetGlobalBool("acc"));
  EXPECT_NE(LogText().find("RenumReinforcePlanks - bad id base (no renumbering): no number"), std::string::npos);
}

}  // namespace

namespace {

// A script that came with a project file or an element's data gets no files, no
// processes and no modules; the installation's own scripts keep them.
// The functions a restricted state's host registers (those a bare state of the
// same libraries lacks), by name.
std::vector<std::string> RegisteredFunctions(CLuaHandler& host) {
  // A plain state with the same libraries serves as the measure: a global function of the host
  // that is nil there was registered by the host. New functions are thus picked up by the test
  // below without a list to maintain.
  CLuaHandler bare;
  EXPECT_TRUE(bare.CreateState(ScriptLibraries::Embedded));
  std::vector<std::string> names;
  lua_State* L = host.State();
  // The nil key starts the walk. Each lua_next leaves the key at -2 and the value at -1. Only the
  // value may be popped at the end of a round, as the next call needs the key.
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    // The key's type is tested before lua_tostring, which turns a number key into a string in
    // place and would confuse the next lua_next. The bare state has its own stack, so the value
    // fetched there is popped there.
    if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
      const std::string name = lua_tostring(L, -2);
      lua_getfield(bare.State(), LUA_GLOBALSINDEX, name.c_str());
      if (lua_isnil(bare.State(), -1)) names.push_back(name);
      lua_pop(bare.State(), 1);
    }
    lua_pop(L, 1);
  }
  // lua_next gives no fixed order; sorting makes the order of the calls, and so any failure,
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// A script that came with a project file reached any file, folder, address or
// program through ac_environment("shellopen", ...), which is registered for every
// state. Every function registered on a restricted state is called with each
// selector of the shell, files, processes and the network: nothing is opened,
// started, asked for or written, and the selectors that would are a script error.
TEST_F(Script, NoFunctionOfARestrictedStateOpensAFileFolderAddressOrProgram) {
  AllowUnansweredPrompts();
  CFrameLuaHandler embedded(false, true, ScriptLibraries::Embedded);
  const std::vector<std::string> names = RegisteredFunctions(embedded);
  // Two functions known to be registered must be among the names. With an empty list the loops
  // below would call nothing and the test would pass without testing anything.
  ASSERT_NE(std::find(names.begin(), names.end(), "ac_environment"), names.end());
  ASSERT_NE(std::find(names.begin(), names.end(), "sp_request"), names.end());
  const std::string target = Test().Root() + "reached.txt";
  const char* selectors[] = {"shellopen", "filedialog", "open", "openfile", "openurl", "exec", "execute",
                             "run", "system", "startprogram", "launch", "download", "writefile", "savefile"};
  // Each call goes through pcall and its result is dropped, because most functions will refuse
  // these arguments. What counts is whether the logs and the target path show that something was
  // reached.
  for (const std::string& name : names)
    for (const char* selector : selectors)
      Run(embedded, "pcall(" + name + ", '" + selector + "', '" + target + "', '" + target + "', 'x', 'y', 'z')");
  EXPECT_TRUE(SpSystem::ShellOpenLog().empty());
  EXPECT_TRUE(SpSystem::StartedPrograms().empty());
  EXPECT_TRUE(SpSystem::FileDialogLog().empty());
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_NE(Run(embedded, "ac_environment('ShellOpen', '" + target + "')")
                .find("ac_environment/shellopen: not available to a script from a project or an element"),
            std::string::npos);
  EXPECT_NE(Run(embedded, "ac_environment('filedialog', true, 't', 'f', 'e')").find("not available"),
            std::string::npos);
  // The installation's own scripts keep them.
  EXPECT_RUNS("ok = ac_environment('shellopen', '" + target + "')");
  EXPECT_EQ(SpSystem::ShellOpenLog().size(), 1u);
}

TEST_F(Script, ScriptsFromProjectDataRunWithoutFilesOrProcesses) {
  CFrameLuaHandler embedded(false, false, ScriptLibraries::Embedded);
  // All the library tables and file loaders are tested in one expression, so one that is present
  // makes ok false. The last part shows that sp_request still works in such a state. The fixture's
  // host, built without the restriction, must have io and os.
  EXPECT_EQ(Run(embedded,
                "ok = io == nil and os == nil and require == nil and dofile == nil and loadfile == nil"
                " and package == nil and debug == nil and sp_request('splang') ~= nil"),
            "");
  EXPECT_TRUE(embedded.GetGlobalBool("ok"));
  EXPECT_RUNS("ok = io ~= nil and os ~= nil");
  EXPECT_TRUE(lua->GetGlobalBool("ok"));
}

}  // namespace

namespace {

// Tests place their planks first and then make the environment, in which the grooves are added to
// the held plank and read back without any save in between.
struct Outline : Script {
  std::unique_ptr<CFrameOpEnv> env;
  void TearDown() override {
    env.reset();
    Script::TearDown();
  }
  // A groove on the top face (side 1) of the plank.
  static void AddGroove(IFramePlankHandler& plank, double x1, double y1, double x2, double y2, double width) {
    auto groove = CFrameMcBase::CreateByType(McCode::Groove);
    // The machining's parameters count from 1, so the first entry is only a filler and the loop
    // skips it. The depth is 0.01 at index 5, the width stands at 6 and the face, 1, at 8.
    const double p[] = {0, x1, y1, x2, y2, 0.01, width, 0, 1, 0};
    for (int i = 1; i <= 9; ++i) groove->par[i] = p[i];
    plank.GetMcList().Add(std::move(groove), kMcStateNew);
  }
};

TEST_F(Outline, AGrooveAcrossASideSplitsItInTwo) {
  const API_Guid g = Place();
  env = std::make_unique<CFrameOpEnv>();
  // The groove runs at x = 0.8 from y = -0.01 to 0.06, past both edges of a top that reaches from
  // 0 to 0.045, so nothing joins the two parts of the face. Had it ended inside the face, the
  // outline would have stayed in one piece.
  AddGroove(*GetPlankX(g, true), 0.8, -0.01, 0.8, 0.06, 0.1);
  const std::string guid = "'" + Text(g) + "'";
  // Polygons are numbered from 1, and without polynum the first is given, starting at x = 0. With
  // givelist, `poly` is a list of polygons and not of points, so its length is 1 where the plain
  // form has at least 4. On side 2 only the groove's section is missing: 2 * 0.095 - 0.1 * 0.01 =
  // 0.189.
  EXPECT_RUNS("a = sp_request('getpoly', {side = 1}, " + guid +
              ") n, x1, first = a.numpolys, a.x1, #a.poly"
              " b = sp_request('getpoly', {side = 1, polynum = 2}, " +
              guid +
              ") bx1 = b.x1"
              " c = sp_request('getpoly', {side = 1, polynum = 2, givelist = 1}, " +
              guid +
              ") nc = #c.poly"
              " d = sp_request('getpoly', {side = 2}, " +
              guid + ") nd, ad = d.numpolys, d.area");
  EXPECT_EQ(Num("n"), 2);
  EXPECT_NEAR(Num("x1"), 0, 1e-6);
  EXPECT_GE(Num("first"), 4) << "a polygon table of points";
  EXPECT_GT(Num("bx1"), 0.79) << "the second piece lies beyond the groove";
  EXPECT_EQ(Num("nc"), 1) << "a list of one polygon";
  EXPECT_EQ(Num("nd"), 1);
  EXPECT_NEAR(Num("ad"), 2 * 0.095 - 0.1 * 0.01, 1e-6) << "the groove notches the side's top edge";
  // The face has two pieces, so polynum 3 is the first one out of range. Infinity must be refused
  // as well, before it becomes an integer. The last row asks for something that only board objects
  // have.
  const struct {
    const char* options;
    const char* error;
  } cases[] = {
      {"{side = 5}", "sp_request/getpoly: bad side number"},
      {"{side = 0/0}", "sp_request/getpoly: bad side number"},
      {"{side = 1, polynum = 3}", "sp_request/getpoly: bad polygon number"},
      {"{side = 1, polynum = 1/0}", "sp_request/getpoly: bad polygon number"},
      {"{fromboard = 2}", "sp_request/getpoly: fromboard=2 supported only for board objects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_FAILS_WITH(std::string("sp_request('getpoly', ") + c.options + ", " + guid + ")", c.error);
  }
}

TEST_F(Outline, HolesCanBeLeftOutOrSplitOff) {
  const API_Guid g = Place();
  env = std::make_unique<CFrameOpEnv>();
  // This groove, from x = 0.5 to 0.7 and y = 0.01 to 0.03, lies wholly inside the face and makes a
  // hole of 0.2 * 0.02 = 0.004. The whole top is 2 * 0.045 = 0.09, so with the hole counted the
  // area is 0.086. With holes = 1 the hole comes as a polygon of its own.
  AddGroove(*GetPlankX(g, true), 0.5, 0.01, 0.7, 0.01, 0.02);
  const std::string guid = "'" + Text(g) + "'";
  EXPECT_RUNS("a = sp_request('getpoly', {side = 1}, " + guid +
              ").area"
              " b = sp_request('getpoly', {side = 1, holes = 0}, " +
              guid +
              ").area"
              " c = sp_request('getpoly', {side = 1, holes = 1}, " +
              guid + ") nc = c.numpolys");
  EXPECT_NEAR(Num("b"), 2 * 0.045, 1e-6) << "the outer contour alone";
  EXPECT_LT(Num("a"), Num("b") - 0.001) << "the hole counts with holes -1";
  EXPECT_EQ(Num("nc"), 2) << "the outline and its hole";
}

TEST_F(Outline, ListedPlanksAreUnitedInTheCameraPlane) {
  const API_Guid a = Place(), b = Place(0, {1, 0});
  env = std::make_unique<CFrameOpEnv>();
  // The planks cover x from 0 to 2 and from 1 to 3, so they overlap by 1. United they are 3 long
  // with an area of 3 * 0.095 = 0.285; simply added they would give 0.38. The plane takes the
  // model's x as its x and the height as its y, and its normal points to -y.
  EXPECT_RUNS("t = sp_request('getpoly', {side = 2, tblguids = {'" + Text(a) + "', '" + Text(b) +
              "'}, begc = {x = 0, y = 0, z = 0}, vecx = {x = 1, y = 0, z = 0}, vecy = {x = 0, y = 0, z = 1},"
              " vecz = {x = 0, y = -1, z = 0}}) x1, x2, area, n = t.x1, t.x2, t.area, #t.poly");
  EXPECT_NEAR(Num("x1"), 0, 1e-6);
  EXPECT_NEAR(Num("x2"), 3, 1e-6);
  EXPECT_NEAR(Num("area"), 3 * 0.095, 1e-6);
  EXPECT_GE(Num("n"), 4) << "one united polygon";
}

}  // namespace

namespace {

// The adjust request's arguments and settings table.
TEST_F(Editing, AdjustingToSideChecksItsArguments) {
  const API_Guid target = Place();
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
  const std::string first = Str("first");
  EXPECT_TRUE(first.empty() || first == MakePlankRef(*GetPlankX(target, true))) << first;
}

}  // namespace

namespace {

// A square groove turned: it runs from its old end across, as long as it was wide
// and as wide as it was long, as deep as before.
TEST_F(Script, AGrooveTurnsAndBadGroovesAreRefused) {
  const std::string groove =
      "g = {guid = 'x', x1 = 0.2, y1 = 0.01, x2 = 0.5, y2 = 0.01, depth = 0.02, width = 0.03, groAngleRad = 0,"
      " groTiltAngleRad = 0, face = 1} ";
  // The groove from (0.2, 0.01) to (0.5, 0.01) is 0.3 long and 0.03 wide. Turned, it starts at the
  // old end (0.5, 0.01), is 0.03 long and 0.3 wide. Which way it goes across is left open, so only
  // the distance in y is checked.
  EXPECT_RUNS(groove +
              "sp_request('mc_rotgro', g) x1, y1, x2, y2, w, d, a, f = g.x1, g.y1, g.x2, g.y2, g.width,"
              " g.depth, g.groAngleRad, g.face");
  EXPECT_NEAR(Num("x1"), 0.5, 1e-9);
  EXPECT_NEAR(Num("y1"), 0.01, 1e-9);
  EXPECT_NEAR(Num("x2"), 0.5, 1e-9);
  EXPECT_NEAR(std::fabs(Num("y2") - 0.01), 0.03, 1e-9);
  EXPECT_NEAR(Num("w"), 0.3, 1e-9);
  EXPECT_NEAR(Num("d"), 0.02, 1e-9);
  EXPECT_NEAR(Num("a"), 0, 1e-9);
  EXPECT_EQ(Num("f"), 1) << "the face stays";
  // mc_rotgro reports its errors under the name mc_swapgroref, and scripts may look for that text,
  // so it is part of what is kept. With x2 equal to x1 the groove has no length and so no
  // direction to turn from.
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('mc_rotgro')", "sp_request/mc_swapgroref: missing paramtable.(table)"},
      {"sp_request('mc_swapgroref')", "sp_request/mc_swapgroref: missing paramtable.(table)"},
      {groove + "g.depth = nil sp_request('mc_swapgroref', g)", "sp_request/mc_swapgroref: missing paramtable.depth"},
      {groove + "g.depth = 'deep' sp_request('mc_rotgro', g)", "sp_request/mc_swapgroref: missing paramtable.depth"},
      {groove + "g.face = 0/0 sp_request('mc_rotgro', g)", "sp_request/mc_swapgroref: bad face"},
      {groove + "g.x2 = g.x1 sp_request('mc_rotgro', g)",
       "sp_request/mc_swapgroref: Bad groove, please edit it manually"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  // A refused turn leaves the table as it was.
  EXPECT_NE(Run(groove + "g.x2 = g.x1 ok, e = pcall(sp_request, 'mc_rotgro', g) error(e)"), "");
  // The error is caught inside the script by pcall, so that the same script can go on and look at
  // its table. Had the turn written any of its results before refusing, x1 or depth could differ.
  EXPECT_RUNS(groove + "g.x2 = g.x1 pcall(sp_request, 'mc_rotgro', g) same = g.x1 == 0.2 and g.depth == 0.02");
  EXPECT_TRUE(lua->GetGlobalBool("same"));
}

}  // namespace

namespace {

// The options dialog keeps a script's values under its id in the configuration
// file's store, takes a help anchor that passes the check and refuses any other.
TEST_F(Script, TheOptionsDialogStoresUnderTheScriptsIdAndChecksItsHelpAnchor) {
  CFrameLuaHandler host(false, true);
  const char* rows =
      " t = {{key='len', prompt='Length', type=3, value=1.5}} ok = ac_optiondlg('SPL1', 'My options', t)";
  // Each pair is the anchor a script sets and the one the dialog must then have. The second
  // contains spaces and a quote, so the dialog gets an empty anchor; the script still runs and its
  // dialog still opens.
  for (const auto& c : {std::make_pair(std::string("plank_options"), std::string("plank_options")),
                        std::make_pair(std::string("a b\" onclick"), std::string())}) {
    SCOPED_TRACE(c.first);
    // Set to a text that neither case expects, so a dialog that never opened is told apart from
    // one that opened with an empty anchor.
    std::string anchor = "unset";
    // The answer is prepared before the script runs, because the dialog is modal and the script
    // waits in it until it is closed. The cast to a reference throws if some other dialog with
    // this title came up.
    DG::ScriptedUser::Answer("My options")
        .Do("read the help anchor",
            [&](DG::ModalDialog& d) { anchor = dynamic_cast<CFrameLuaOptDlg&>(d).HelpAnchor(); })
        .Click(kl::CAcadLuaOptDlg::kOk);
    EXPECT_EQ(Run(host, "gHelpAnchor = '" + c.first + "'" + rows), "");
    EXPECT_TRUE(host.GetGlobalBool("ok"));
    EXPECT_EQ(anchor, c.second);
  }
  EXPECT_NE(LogText().find("help anchor"), std::string::npos) << "the refused anchor is logged";
  const kl::CAcadChunk* header = nullptr;
  EXPECT_NE(Settings().GetCfgBlock("SPL1", &header, 1), nullptr) << "the values are kept under the script's id";
}

}  // namespace

namespace {

// A script's changes are the running command's one step: a script error fails it
// whole, and so does any failed host call.
struct ScriptCommand : Script {
  // Builds a host and an environment of its own for each call, so a sweep can repeat it without
  // globals or handles left from the run before. The script's error text is thrown as an
  // exception, since that is how the work inside RunEnvCommand makes the command fail.
  static GSErrCode RunScriptCommand(const std::string& script) {
    CFrameLuaHandler host(false, false);
    CFrameOpEnv env;
    return RunEnvCommand(
        env, false,
        [&] {
          char error[1024] = "";
          if (!host.LoadString(false, "command", script.c_str(), error, sizeof error, true))
            throw std::runtime_error(error);
        },
        true);
  }
  // Changes two planks in two ways: the first is cut, which creates a new element, and the second
  // gets a new thickness. If only part of the command were saved, either the element count or the
  // second plank's width would show it.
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
  // The error comes after both changes, when they already exist in the environment. The command
  // must then leave the object count, the stored width and the undo depth as they were. The same
  // script without the error raises the undo depth by exactly one, so the first result is not due
  // to a script that does nothing.
  EXPECT_NE(RunScriptCommand(CutAndWiden(a, b) + " error('stop here')"), NoError);
  kl::CElemListHolder after;
  after.Fill(HostElemType::Object, 0, true);
  EXPECT_EQ(after.Count(), before.Count()) << "no piece was created";
  kl::CParamHandler params;
  ASSERT_TRUE(params.OpenElem(Record(b), false, false));
  EXPECT_NEAR(params.GetNumX("iWidth"), 0.045, 1e-9) << "no plank was changed";
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_EQ(RunScriptCommand(CutAndWiden(a, b)), NoError) << LogText();
  EXPECT_EQ(Host().UndoDepth(), steps + 1) << "one step";
}

TEST_F(ScriptCommand, AScriptsChangesAreOneStepUnderEveryFault) {
  const API_Guid a = Place(), b = Place(0, {0, 1});
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RunScriptCommand(CutAndWiden(a, b)); }, options);
  // Makes sure that faults really made some runs fail. A sweep in which every run succeeded would
  // say nothing about how the command behaves on a failure.
  EXPECT_GT(r.failures, 0u);
}

}  // namespace

namespace {

// The owning element of relation 1003 is named when the relation is plain and the
// element is a library-part object; a master plank of relation 2000 always.
TEST_F(Script, OwnersAndMastersOfAPlankAreNamed) {
  const API_Guid plain = Place(), flagged = Place(0, {0, 1});
  const API_Guid owner = Test().Create(SpHost::MakeObject(chair, {5, 5}, 0, 0.5, 0.5));
  CFrameOpEnv env;
  GetPlankX(plain, true)->GetRelations().Add(kRelMemberOf, owner);
  GetPlankX(plain, true)->GetRelations().Add(kRelMaster, flagged);
  // The third argument flags the relation; the otherwise identical relation above has no flag and
  // is the one whose owner is named.
  GetPlankX(flagged, true)->GetRelations().Add(kRelMemberOf, owner, 1);
  EXPECT_RUNS("a = sp_request('plankinfo', '" + Text(plain) +
              "') og, oid, mg = a.ownerelemguid, a.ownerelemid,"
              " a.masterelemguid b = sp_request('plankinfo', '" +
              Text(flagged) + "') none = b.ownerelemguid == nil");
  EXPECT_EQ(Str("og"), Text(owner));
  EXPECT_EQ(Str("mg"), Text(flagged));
  EXPECT_TRUE(lua->GetGlobalBool("none")) << "a flagged relation counts as other";
}

}  // namespace

namespace {

// A plank seen in a plane along its side: its ends, outline box and turn.
TEST_F(Script, APlankIsPlacedInAGivenPlane) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  // The plane's x axis runs along the plank, its y axis is the model's height and its normal
  // points to -y. The plank's axis lies at the bottom, so it ends at (2, 0) while the outline
  // reaches up to 0.095. Its width of 0.045 becomes the depth, checked only as a difference. The
  // turn may be +90 or -90.
  EXPECT_RUNS("local e = sp_request('plankinfo', '" + Text(g) +
              "', {begc = {x = 0, y = 0, z = 0}, vecx = {x = 1, y = 0, z = 0}, vecy = {x = 0, y = 0, z = 1},"
              " vecz = {x = 0, y = -1, z = 0}}).elemdata"
              " x1, x2, y2, bx1, bx2, by1, by2, bz1, bz2, rot, np, ref = e.x1, e.x2, e.y2, e.bx1, e.bx2, e.by1, e.by2,"
              " e.bz1, e.bz2, e.rotangle, #e.poly, e.ptr");
  EXPECT_NEAR(Num("x1"), 0, 1e-9);
  EXPECT_NEAR(Num("x2"), 2, 1e-9);
  EXPECT_NEAR(Num("y2"), 0, 1e-9);
  EXPECT_NEAR(Num("bx1"), 0, 1e-6);
  EXPECT_NEAR(Num("bx2"), 2, 1e-6);
  EXPECT_NEAR(Num("by1"), 0, 1e-6);
  EXPECT_NEAR(Num("by2"), 0.095, 1e-6);
  EXPECT_NEAR(Num("bz2") - Num("bz1"), 0.045, 1e-6);
  EXPECT_NEAR(std::fabs(Num("rot")), 90, 1e-6);
  EXPECT_GE(Num("np"), 4);
  EXPECT_EQ(Str("ref"), MakePlankRef(*GetPlankX(g, true)));
}

}  // namespace

namespace {

TEST_F(Script, AFolderWithoutItsSeparatorGetsOne) {
  // The folder is set without and then with its closing slash, and both must give the same path: a
  // slash is added where it is missing and not doubled where it is there.
  Settings().Block().SetText(Frs1::kDataFolder, "/srv/sparvik/data");
  EXPECT_RUNS("a, d, u = sp_request('sppaths')");
  EXPECT_EQ(Str("d"), "/srv/sparvik/data/");
  Settings().Block().SetText(Frs1::kDataFolder, "/srv/sparvik/data/");
  EXPECT_RUNS("a, d, u = sp_request('sppaths')");
  EXPECT_EQ(Str("d"), "/srv/sparvik/data/");
}

}  // namespace

namespace {

// --- scripts inside a command: the starting view's selection, suspended groups ------------

struct InCommand : Script {
  // The script as the work of one undoable command; its error fails the command.
  GSErrCode RunInCommand(const std::string& script, bool toFloorPlan = true) {
    // Unlike ScriptCommand, this runs on the fixture's own host, so a test can read the script's
    // globals after the command has ended. The environment is new for each call and gone on
    // return, whether the command succeeded or not.
    CFrameOpEnv env;
    return RunEnvCommand(
        env, toFloorPlan,
        [&] {
          const std::string error = Run(script);
          if (!error.empty()) throw std::runtime_error(error);
        },
        true);
  }
};

// A command started in a section works on the floor plan; the selection requests read
// the section's selection (a section element stands for the plank it shows) and give
// the floor plan back.
TEST_F(InCommand, SelectionRequestsReadTheViewTheCommandStartedIn) {
  const API_Guid a = Place();
  Place(0, {0, 1});
  Host().UserSelect({coretest::EnterSectionShowing(Test(), a)});
  // Taken inside the command, right after the requests, and compared after it. The view at that
  // moment must be the floor plan although the requests read the section's selection, while after
  // the command the section must be back.
  Int32 after = 0;
  CFrameOpEnv env;
  EXPECT_EQ(RunEnvCommand(env, true,
                          [&] {
                            EXPECT_RUNS(
                                "t = sp_request('getselplanks') g0 = t[0] l = sp_request('getsellisting') n = #l"
                                " g = l[1].guid w = ac_environment('getcurrwindow')");
                            after = coretest::CurrentView();
                          }),
            NoError)
      << LogText();
  EXPECT_EQ(Str("g0"), Text(a));
  EXPECT_EQ(Num("n"), 1) << "the selected plank, not the whole model";
  EXPECT_EQ(Str("g"), Text(a));
  EXPECT_EQ(after, HostDatabaseType::FloorPlan) << "back where the command works";
  EXPECT_EQ(Num("w"), HostDatabaseType::Section) << "the script sees the view the user was in";
  EXPECT_EQ(coretest::CurrentView(), HostDatabaseType::Section);
}

// Whatever host call fails, the command is whole or nothing, and the view is the
// section again.
TEST_F(InCommand, ASelectionScriptFromASectionIsOneStepUnderEveryFault) {
  const API_Guid a = Place();
  Host().UserSelect({coretest::EnterSectionShowing(Test(), a)});
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [&] {
        // The first edit names the plank by the GUID from getselplanks, the second by the handle
        // from getsellisting. Both requests must therefore have read the section's selection, or
        // the edits would find no plank and the command would fail even without a fault.
        return RunInCommand(
            "local t = sp_request('getselplanks') local l = sp_request('getsellisting')"
            " sp_request('editplank', {guid = t[0], thickness = 0.06})"
            " sp_request('editplank', {guid = l[1].ptr, height = 0.2})");
      },
      options);
  EXPECT_GT(r.failures, 0u);
}

// A selection that cannot be read is an error, not an empty selection (which would
// list every plank of the model).
TEST_F(InCommand, AFailedSelectionReadIsNoEmptySelection) {
  const API_Guid a = Place();
  Place(0, {0, 1});
  Host().UserSelect({a});
  // The script runs once unharmed to record its host calls. From that trace comes the position of
  // the selection read, and a second run fails just that call. Each run has a new environment, so
  // that the calls come in the same order and the position fits.
  std::vector<int> trace;
  {
    CFrameOpEnv env;
    trace = SpTest::TraceCalls(Test(), [&] { EXPECT_RUNS("sp_request('getsellisting')"); });
  }
  CFrameOpEnv env;
  Host().FailNthCall(SpTest::NthCallOf(trace, HostAPI::Slot::HostSelectionGet), APIERR_GENERAL);
  EXPECT_FAILS_WITH("l = sp_request('getsellisting')", "getsellisting: selection");
}

// Suspended groups asked by a script stay suspended after the command, when it
// succeeds; a failed command gives the mode back.
TEST_F(InCommand, GroupsSuspendedByAScriptStaySoAfterASuccessfulCommand) {
  const auto suspended = [] {
    bool on = false;
    HostEnvironment_GetGroupsSuspended(&on);
    return on;
  };
  // The runs build on each other, as the host's state carries over from one to the next. The
  // script's request returns the state from before the command, not the one the command itself
  // set, so it gives false in the first successful run and true in the second.
  ASSERT_FALSE(suspended());
  EXPECT_EQ(RunInCommand("r = 1"), NoError);
  EXPECT_FALSE(suspended()) << "the command's own suspension ends with it";
  EXPECT_NE(RunInCommand("ac_environment('suspendgroups', true) error('stop')"), NoError);
  EXPECT_FALSE(suspended()) << "a failed command keeps nothing";
  EXPECT_EQ(RunInCommand("r = ac_environment('suspendgroups', true)"), NoError);
  EXPECT_TRUE(suspended());
  EXPECT_FALSE(lua->GetGlobalBool("r")) << "the command had turned the groups' suspension on";
  EXPECT_EQ(RunInCommand("r = ac_environment('suspendgroups', true)"), NoError);
  EXPECT_TRUE(suspended());
  EXPECT_TRUE(lua->GetGlobalBool("r")) << "already suspended before the command";
}

}  // namespace

namespace {

// --- generated IDs, board weights and weatherboard data in the plank information ----------

struct PlankInfoFields : Script {
  // The library part made in SetUp: the usual timber with four more parameters for the ID template
  // and length format. They have to exist on the part for the tests to set them. The GUID map is
  // rebuilt after the part is added, so that it includes the new part.
  Int32 idPart = 0;
  void SetUp() override {
    Script::SetUp();
    std::vector<SpHost::Param> params = coretest::TimberParams();
    for (const char* n : {"iIDContent", "iShowIDSep", "iLengthFormat"}) params.push_back(SpHost::TextParam(n, u""));
    params.push_back(SpHost::NumberParam("iShowLen", HostParType::Integer, 0));
    idPart = AddPart(params);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  }
};

TEST_F(PlankInfoFields, AnIdTemplateGivesTheGeneratedId) {
  const struct {
    const char* id;
    const char* content;
    const char* sepParam;
    const char* options;    // the plankinfo options table
    const char* generated;  // null: no "idgenerated"
  } cases[] = {
      {"W1.P7", "", ".", "{}", nullptr},
      {"W1.P7", "[elemid]-[id]/[matid] [length]x[width] [quality][:hotmasterid] [other]", ".", "{}",
       "W1.-P7/C24-45x95 2000x45 T3 [other]"},
      {"A/B/C", "[id]|[elemid]|[orgid]", ".", "{idsep = '/'}", "C|A/B/|A/B/C"},
      {"A/B/C", "[id]|[elemid]", "", "{}", "A/B/C|"},
      {"P1", "[id", "", "{}", "[id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const API_Guid g = Place(idPart);
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(g, true);
    ASSERT_NE(plank, nullptr);
    plank->SetId(c.id);
    kl::CParamHandler& params = plank->GetParams();
    params.SetStr("iIDContent", c.content);
    params.SetStr("iShowIDSep", c.sepParam);
    params.SetStr("iLengthFormat", "mm");
    params.SetStr("iMatId", "C24-45x95");
    params.SetStr("iQuality", "T3");
    EXPECT_RUNS("local t = sp_request('plankinfo', '" + Text(g) + "', nil, " + c.options +
                ") has = t.idgenerated ~= nil gen = t.idgenerated or ''");
    EXPECT_EQ(lua->GetGlobalBool("has"), c.generated != nullptr);
    if (c.generated != nullptr) {
      EXPECT_EQ(Str("gen"), c.generated);
    }
  }
}

// A board's weight is per litre; weatherboard data, when a plank has it, comes with
// its plane and axes.
TEST_F(PlankInfoFields, BoardsWeighPerLitreAndWeatherboardDataIsHandedOn) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  ASSERT_NE(plank, nullptr);
  const std::string ref = "'" + Text(g) + "'";
  const std::string weights = "local t = sp_request('plankinfo', " + ref +
                              ", nil, {quant = 1}) m = t.kgpermeter ~= nil l = t.kgperliter ~= nil"
                              " w = t.tblWeather ~= nil";
  EXPECT_RUNS(weights);
  EXPECT_TRUE(lua->GetGlobalBool("m"));
  EXPECT_FALSE(lua->GetGlobalBool("l"));
  EXPECT_FALSE(lua->GetGlobalBool("w")) << "no weatherboard data without its subsystem";
  // The kind is changed only for this one request and set back at once, so the later part works on
  // a plank again. The same request must now give kgperliter in place of kgpermeter.
  plank->kindMask = kElemKindBoard;
  EXPECT_RUNS(weights);
  plank->kindMask = kElemKindPlank;
  EXPECT_FALSE(lua->GetGlobalBool("m"));
  EXPECT_TRUE(lua->GetGlobalBool("l"));

  const API_Guid board = GS::Guid::Generate();
  // The hook answers for this plank only and returns false for any other. It gives the plane z =
  // 3, as normal (0, 0, 1) with d = -3, and the direction x. It refers to the test's locals, so it
  // is taken out again right after the script.
  LuaHooks().coverData = [&](IFramePlankHandler& p, CFrameCoverData& out) {
    if (&p != plank) return false;
    out.guid = board;
    out.a = 0, out.b = 0, out.c = 1, out.d = -3;
    out.dir[0] = 1;
    return true;
  };
  // The direction becomes vecy, and vecx is the normal crossed with it: (0, 0, 1) x (1, 0, 0) =
  // (0, 1, 0). Formatting each vector as one text lets all three numbers be compared at once.
  EXPECT_RUNS("local w = sp_request('plankinfo', " + ref +
              ").tblWeather wb = w.wbguid pd = w.pd"
              " x = string.format('%g %g %g', w.vecx.x, w.vecx.y, w.vecx.z)"
              " y = string.format('%g %g %g', w.vecy.x, w.vecy.y, w.vecy.z)");
  LuaHooks().coverData = nullptr;
  EXPECT_EQ(Str("wb"), Text(board));
  EXPECT_EQ(Num("pd"), -3);
  EXPECT_EQ(Str("y"), "1 0 0");
  EXPECT_EQ(Str("x"), "0 1 0") << "the plane's normal across the direction";
}

}  // namespace

namespace {

// The reinforcement planks of the command are numbered from the ID base (alike
// pieces share their ID) and handed to the script as a listing's plank table; a base
// without a counting part numbers nothing.
TEST_F(Script, ReinforcementPlanksAreNumberedAndListed) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  ASSERT_NE(plank, nullptr);
  // The first machining asks for both sides and gives two equal pieces 0.5 long. The second gives
  // one piece 0.3 long on side 1. That makes the three pieces counted below, of two different
  // kinds.
  const std::pair<int, double> pieces[][7] = {
      {{1, 0.5}, {2, 0.0475}, {3, 0.5}, {4, 0.05}, {5, 0.02}, {6, 2}, {7, 1}},
      {{1, 1.5}, {2, 0.0475}, {3, 0.3}, {4, 0.05}, {5, 0.02}, {6, 1}, {7, 0}},
  };
  for (const auto& pars : pieces) {
    auto mc = CFrameMcBase::CreateByType(McCode::Reinforce);
    for (const auto& p : pars) mc->par[p.first] = p.second;
    plank->GetMcList().Add(std::move(mc), kMcStateRead);
  }
  plank->SetId("P1");
  // 'R-' holds no number to count from. The request must then leave the pieces without IDs and not
  // set gTblPlanks, so a script can see from the missing table that nothing was numbered.
  EXPECT_RUNS("sp_request('mc_reinforce2planks', '" + Text(g) +
              "') sp_request('mc_reinforce2tbl', 'R-')"
              " before = gTblPlanks == nil");
  EXPECT_TRUE(lua->GetGlobalBool("before")) << "a bad base publishes nothing";
  EXPECT_NE(LogText().find("RenumReinforcePlanks - bad id base (no renumbering): R-"), std::string::npos);
  std::vector<std::string> idsBefore;
  CFrameContainerBase& container = env.GetContainer();
  for (std::size_t i = 0; i < container.Count(); ++i)
    if ((container.At(i)->flags & kElemFlagReinforcePlank) != 0) idsBefore.push_back(container.At(i)->GetId());
  ASSERT_EQ(idsBefore.size(), 3u);
  for (const std::string& id : idsBefore) EXPECT_EQ(id, "") << "no ID changed";

  // Counting starts at the base itself and keeps its leading zero: the two equal pieces are R-01
  // and the shorter one R-02. The IDs are sorted below because the container's order need not
  // follow them, whereas gTblPlanks is in ID order, so its third entry must be the 0.3 piece.
  EXPECT_RUNS(
      "sp_request('mc_reinforce2tbl', 'R-01') n = #gTblPlanks"
      " mats = gtblFrameMat['C24-45x95'] ~= nil sel = gbPlanksSel");
  EXPECT_EQ(Num("n"), 3);
  EXPECT_TRUE(lua->GetGlobalBool("mats"));
  EXPECT_FALSE(lua->GetGlobalBool("sel"));
  std::vector<std::string> given;
  for (std::size_t i = 0; i < container.Count(); ++i)
    if ((container.At(i)->flags & kElemFlagReinforcePlank) != 0) given.push_back(container.At(i)->GetId());
  std::sort(given.begin(), given.end());
  EXPECT_EQ(given, (std::vector<std::string>{"R-01", "R-01", "R-02"})) << "the two alike pieces share an ID";
  EXPECT_EQ(plank->GetId(), "P1") << "only reinforcement planks are numbered";
  EXPECT_RUNS("last = sp_request('plankinfo', gTblPlanks[3]).len");
  EXPECT_NEAR(Num("last"), 0.3, 1e-9) << "in ID order: R-02 last";
}

}  // namespace

namespace {

// --- adjusting to the side of operator planks -----------------------------------------------

struct AdjustToSide : InCommand {
  // The table of join executors is shared by the whole program. It is emptied before the real ones
  // are installed, so nothing from another test stays in it, and emptied again in TearDown.
  void SetUp() override {
    InCommand::SetUp();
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
    // The pair is deleted before the next round, which places its planks in the same spot; they
    // must not meet those of this round.
    Host().UserDelete({target, op});
  }
}

// The adjustment and its new piece are the command's one step, whatever host call fails.
TEST_F(AdjustToSide, AnAdjustmentIsOneStepUnderEveryFault) {
  const API_Guid target = Place(), op = Operator(1.0);
  // The assert in the script turns any answer other than two references into a script error and so
  // into a failed command. A run that adjusted nothing can therefore not pass as a success.
  const std::string script =
      "local r = sp_request('adjusttoside', {}, '" + Text(target) + "', {'" + Text(op) + "'}) assert(#r == 2)";
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RunInCommand(script, false); }, options);
  EXPECT_GT(r.failures, 0u);
  const std::size_t before = Host().Db().Elements().size();
  EXPECT_EQ(RunInCommand(script, false), NoError) << LogText();
  EXPECT_EQ(Host().Db().Elements().size(), before + 1) << "the target's second piece is saved";
}

}  // namespace

namespace {

// Groups a script keeps suspended and numbered reinforcement planks: the command is
// whole or nothing under every fault, the suspension included.
TEST_F(InCommand, KeptSuspensionAndNumberedReinforcementsAreOneStepUnderEveryFault) {
  // The reinforcement is stored with the plank before the sweep, so each run starts from the same
  // saved element. It is added in the state of one already read, and the plank's parameters are
  // marked as changed by hand so that closing the environment saves it.
  const API_Guid g = Place();
  {
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(g, true);
    ASSERT_NE(plank, nullptr);
    auto mc = CFrameMcBase::CreateByType(McCode::Reinforce);
    const std::pair<int, double> pars[] = {{1, 1.0}, {2, 0.0475}, {3, 0.5}, {4, 0.05}, {5, 0.02}, {6, 2}, {7, 1}};
    for (const auto& p : pars) mc->par[p.first] = p.second;
    plank->GetMcList().Add(std::move(mc), kMcStateRead);
    plank->GetParams().SetChanged();
    ASSERT_TRUE(env.Close());
  }
  // Combines three effects that a failed run must take back: the kept suspension, the numbered
  // pieces, which exist only in the command, and the plank's new thickness, which is saved. The
  // one machining on both sides gives two pieces, and the assert fails the command if there are
  // not exactly two.
  const std::string script = "ac_environment('suspendgroups', true) sp_request('mc_reinforce2planks', '" + Text(g) +
                             "') sp_request('mc_reinforce2tbl', 'R1') assert(#gTblPlanks == 2)"
                             " sp_request('editplank', {guid = '" +
                             Text(g) + "', thickness = 0.06})";
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RunInCommand(script, false); }, options);
  EXPECT_GT(r.failures, 0u);
}

}  // namespace
