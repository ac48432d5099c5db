#include <gtest/gtest.h>

#include <string>

#include "ACAPI/HostCalls.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using kl::CAcadLuaHandler;

struct ScriptHost : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    using namespace SpHost;
    libInd = Test().AddLibPart(MakeLibPart(HostLibType::Object, u"Plank",
                                           GS::Guid::Parse("11111111-2222-3333-4444-555555555555"), 1.0, 0.5,
                                           {NumberParam("iLength", HostParType::Length, 2.0)}));
    object = Test().Create(MakeObject(libInd, {1, 1}, 0.0, 1.0, 0.5));
    wall = Test().Create(MakeWall({0, 0}, {4, 0}, 0.2, 2.5));
    ASSERT_TRUE(host.InitState(false));
    SpSystem::ClearMessageBoxes();
  }
  // Runs script; "" on success, else the error text.
  std::string Run(const std::string& script) {
    char error[1024] = "";
    return host.LoadString(true, "test", script.c_str(), error, sizeof error, true) ? "" : error;
  }
  std::string GuidText(const API_Guid& g) { return GS::Guid(g).ToString(); }

  CAcadLuaHandler host;
  Int32 libInd = 0;
  API_Guid object{};
  API_Guid wall{};
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ScriptHost, OpeningObjectsFollowsItsRules) {
  const std::string open = "ac_objectopen('" + GuidText(object) + "')\n";
  struct Case {
    std::string script;
    std::string error;  // empty: runs
  };
  // Closing with nothing open is allowed, but a second open is not. A wall can be read as an
  // element yet has no parameters to open, so it fails one step later than the unreadable GUID.
  // The last case catches that failure with pcall and opens the object in the same run, which
  // works only if the failed open left nothing marked as open.
  const Case cases[] = {
      {open + "ac_objectclose()", ""},
      {"ac_objectclose()", ""},
      {open + open, "ac_objectopen: already opened - cannot nest"},
      {"ac_objectopen()", "ac_objectopen: missing parameter"},
      {"ac_objectopen(nil)", "bad argument #1 to 'ac_objectopen'"},
      {"ac_objectopen('not a guid')", "ac_objectopen: ACAPI_Element_Get failed"},
      {"ac_objectopen('" + GuidText(wall) + "')", "ac_objectopen: Opening object parameters failed"},
      {"pcall(ac_objectopen, '" + GuidText(wall) + "')\n" + open + "ac_objectclose()", ""},
  };
  for (const Case& c : cases) {
    const std::string error = Run(c.script);
    if (c.error.empty())
      EXPECT_EQ(error, "") << c.script;
    else
      EXPECT_TRUE(Has(error, c.error)) << c.script << " gave: " << error;
    EXPECT_FALSE(host.IsObjectOpen()) << "nothing stays open after a run: " << c.script;
  }
}

TEST_F(ScriptHost, AnObjectLeftOpenIsDroppedWhenTheRunEnds) {
  const std::string open = "ac_objectopen('" + GuidText(object) + "')\n";
  EXPECT_EQ(Run(open), "");
  EXPECT_FALSE(host.IsObjectOpen());
  // The script stops after the open and before any close, so the host itself has to drop the
  // object on the error path too.
  EXPECT_TRUE(Has(Run(open + "error('stop')"), "stop"));
  EXPECT_EQ(Run(open + "ac_objectclose()"), "") << "a failed run leaves nothing that blocks the next open";
}

TEST_F(ScriptHost, ElementParametersAreOpenedOncePerElementState) {
  HostElementRecord rec{};
  kl::CParamHandler* params = nullptr;
  // The number of host calls shows whether the parameters were opened again, which the returned
  // values alone would not. first is the cost of a full opening and serves as the measure below.
  const UInt64 start = Host().CallCount();
  ASSERT_EQ(host.GetElemWithParams(object, rec, &params), NoError);
  ASSERT_NE(params, nullptr);
  const UInt64 first = Host().CallCount() - start;
  double length = 0;
  EXPECT_TRUE(params->GetNum("iLength", length));
  EXPECT_EQ(length, 2.0);

  const UInt64 before = Host().CallCount();
  ASSERT_EQ(host.GetElemWithParams(object, rec, &params), NoError);
  EXPECT_EQ(Host().CallCount() - before, 1u) << "only the element read";

  // Changing the modification stamp is enough to make the stored parameters out of date; the GUID
  // and the parameter values stay the same.
  Host().MutableDb().Edit(object)->rec.header().modiStamp += 1;
  const UInt64 again = Host().CallCount();
  ASSERT_EQ(host.GetElemWithParams(object, rec, &params), NoError);
  EXPECT_GE(Host().CallCount() - again, first) << "a changed element is opened anew";

  EXPECT_EQ(host.GetElemWithParams(GS::Guid::Parse("12345678-0000-0000-0000-000000000001"), rec, &params),
            APIERR_BADID);
  // A null pointer asks for the element alone, so a wall, which has no library part, can be read
  // as well.
  EXPECT_EQ(host.GetElemWithParams(wall, rec, nullptr), NoError);
}

// LuaRaiseApiError leaves by a Lua error and does not return, so the function needs no return
// value.
int RaiseBadId(lua_State* L) { LuaRaiseApiError(L, APIERR_BADID); }

TEST_F(ScriptHost, HostErrorsReachScriptsByName) {
  host.RegisterFunction(RaiseBadId, "raise_badid");
  EXPECT_TRUE(Has(Run("raise_badid()"), "ArchiCAD API-error APIERR_BADID"));
  // With pcall the error arrives in the script as a text, so a script can look for the error's
  // name and carry on.
  EXPECT_EQ(Run("local ok, e = pcall(raise_badid) assert(not ok and e:find('APIERR_BADID'))"), "");
}

TEST_F(ScriptHost, AutotextRequestFailureStillRegistersTheFunctions) {
  CAcadLuaHandler other;
  // The failure is set up before InitState, which with true also requests the autotexts. It is
  // used up by that start: the second handler below starts normally.
  Host().FailFunction(HostAPI::Slot::HostUtility, APIERR_GENERAL, 1);
  EXPECT_FALSE(other.InitState(true));
  char error[256] = "";
  // InitState has answered false, yet the state exists and the functions are registered, so
  // scripts that need no autotexts still run.
  EXPECT_TRUE(other.LoadString(true, "t", "assert(type(ac_geo) == 'function' and type(ac_objectopen) == 'function')",
                               error, sizeof error, true))
      << error;
  CAcadLuaHandler loaded;
  EXPECT_TRUE(loaded.InitState(true));
  EXPECT_TRUE(loaded.Autotexts().empty());
}

TEST_F(ScriptHost, SuspendGroupsSwitchReportsTheStateBefore) {
  EXPECT_FALSE(host.OnSuspendGroups(true));
  EXPECT_TRUE(Host().Db().suspendGroups);
  // Switching on a second time answers true, so the result is the earlier state and not whether
  // something changed. A caller can keep it and pass it back to restore the state.
  EXPECT_TRUE(host.OnSuspendGroups(true));
  EXPECT_TRUE(host.OnSuspendGroups(false));
  EXPECT_FALSE(Host().Db().suspendGroups);
  EXPECT_EQ(host.GetCurrWindow(), 1);
}

}  // namespace
