// The element requests of sp_request as scripts meet them: each selector's result
// or error in one table, relations and modules through a script, and a failing
// request failing the command it runs in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorePlanks.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemRequests.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/GuidSet.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "ScriptRenumbering.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemFixture;

struct ElemRequests : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    coretest::InstallScriptRenumbering();
  }
  void TearDown() override {
    LuaHooks() = CFrameLuaHooks();
    ElemRequestHooks() = CFrameElemRequestHooks();
    ElemFixture::TearDown();
  }
  static std::string Run(CLuaHandler& host, const std::string& script) {
    char error[4096] = "";
    return host.LoadString(false, "test", script.c_str(), error, sizeof error, true) ? std::string() : error;
  }
  static std::string Text(const API_Guid& g) { return GS::Guid(g).ToString(); }
};

TEST_F(ElemRequests, SelectorsAnswerOrFailWithTheirTexts) {
  const auto a = MakeElement("W3", {0, 0, 0}, {1, 0, 0}, 5);
  const auto b = MakeElement("W3", {0, 4, 0}, {0, -1, 0}, 4);
  const auto lone = MakeElement("W3", {30, 30, 0}, {1, 0, 0}, 3);
  const std::string A = "'" + Text(a[1]) + "'", LONE = "'" + Text(lone[0]) + "'";
  struct Case {
    std::string script;
    std::string error;  // a part of the script's error; empty: the script runs
  };
  const std::vector<Case> cases = {
      {"sp_request('elem_getrelations')", "DoElemGetRelations: missing parameters"},
      {"sp_request('elem_getrelations', 'no guid')", "DoElemGetRelations: bad guid"},
      {"sp_request('elem_getrelations', '" + Text(GS::Guid::Generate()) + "')",
       "DoElemGetRelations: opening parent failed"},
      {"sp_request('elem_getrelations', " + A + ", 0/0)", "DoElemGetRelations: bad tolerance, argument 3"},
      {"sp_request('elem_getrelations', " + A + ", 1/0)", "DoElemGetRelations: bad tolerance, argument 3"},
      {"sp_request('elem_getrelations', " + A + ", -0.5)", "DoElemGetRelations: bad tolerance, argument 3"},
      {"assert(sp_request('elem_getrelations', " + LONE + ") == nil)", ""},
      {"local r = sp_request('elem_getrelations', " + A + ", 0.002)\n"
       "assert(#r == 1 and r[1].this.reltype == 1 and r[1].other.reltype == 2)\n"
       "assert(math.abs(math.abs(r[1].this.angledeg) - 90) < 1e-9 and r[1].this.typeother == 'L-CORE')\n"
       "assert(r[1].other.typeother == '' and r[1].other.guidother == " + A + ")",
       ""},
      {"sp_request('lintels', {})", ""},
      {"sp_request('elem_lintels')", "CFrameLintel::ParseLuaSettings: bad/missing lintel table"},
      {"sp_request('elem_moveside', 1)", "DoMoveSide: missing parameters"},
      {"sp_request('elem_moveside', 1, 0/0)", "DoMoveSide: bad distance"},
      {"sp_request('elem_moveside', 1, 1/0)", "DoMoveSide: bad distance"},
      {"sp_request('elem_moveside', 1, 'x')", "DoMoveSide: bad distance"},
      {"sp_request('elem_moveside', 0/0, 0.1)", ""},
      {"sp_request('elem_quantities', 1)", "elem_quantities: missing parameters"},
      {"sp_request('elem_automodules', 5)", "elem_automodules: Bad settings table "},
      {"sp_request('elem_marknoplanks', 1, 2, 3)", "DoMarkNoPlanks: missing parameters"},
      {"sp_request('elem_marknoplanks', 0/0, 0, 1, 1)", "DoMarkNoPlanks: bad argument 2"},
      {"sp_request('elem_marknoplanks', 0, 1e300, 1, 1)", "DoMarkNoPlanks: bad argument 3"},
      {"sp_request('elem_marknoplanks', 0, 0, 'x', 1)", "DoMarkNoPlanks: bad argument 4"},
      {"sp_request('elem_marknoplanks', 2, 0, 1, 1)", ""},
      {"sp_request('elem_domarkings')", "DoElemMarkings: missing parameters"},
      {"sp_request('elem_domarkings', '<a>')", "(Lua-script)"},
      {"sp_request('elem_domarkings', '<a/>')", ""},  // the generation's markings: none asked for
      // The host opened the layer's planks: none, so no stud material.
      {"sp_request('elem_createplanks')", ""},
      {"gtblCreate = {5}; sp_request('elem_createplanks')", "gtblCreate[i] is not a table"},
      {"assert(sp_request('elem_getstudmat') == '')", ""},
      {"sp_request('elem_openlayer')", "OpenLayer: missing layer id"},
      {"sp_request('elem_openlayer', 'x')", "OpenLayer: bad guid"},
      {"sp_request('elem_openlayer', '" + Text(b[0]) + "')", "OpenLayer: given element guid not found"},
      {"assert(math.abs(sp_request('elemcorethickness') - 0.145) < 1e-9)", ""},
      {"assert(sp_request('elem_getpolyscount') == 1)", ""},
      {"local i = sp_request('elem_getinfo'); assert(math.abs(math.abs(i.vecz.y) - 1) < 1e-9)", ""},
      {"sp_request('elem_openlayer', '" + Text(a[0]) + "'); "
       "assert(math.abs(sp_request('elemcorethickness') - 0.012) < 1e-9)",
       ""},
      // Without a current layer the layer selectors go on to the plank requests;
      // the relations still answer.
      {"sp_request('elem_closelayer'); assert(sp_request('elemcorethickness') == nil); "
       "assert(sp_request('elem_getrelations', " + A + ") ~= nil)",
       ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const GSErrCode code = Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
      CFrameElemParentLua host(GetOpEnvX().Context(), &element);
      error = Run(host, c.script);
    });
    EXPECT_EQ(code, NoError) << c.script;
    if (c.error.empty())
      EXPECT_EQ(error, "") << c.script;
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << c.script << "\n  gave: " << error;
  }
}

TEST_F(ElemRequests, ARequestFailingInACommandFailsItsUndoStep) {
  const auto a = MakeElement("L-CORE", {0, 0, 0}, {1, 0, 0}, 5);
  const API_Guid plank = Place(0, {1, 0});
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              element.layers[0]->Relations().Add(kRelLayerPlank, plank);
              GetPlankX(plank, true)->GetParams().SetStr("iElemModule", "old");
              element.Save();
            }),
            NoError);
  // Modules numbered (the plank, in no module, gets the empty text), then a request
  // that fails: the command fails, the plank keeps its text. On the given element,
  // and on one the script opens, numbers and saves itself.
  const std::string own = "local e = sp_request('elem_openparent', '" + Text(a[0]) +
                          "'); sp_request('elem_openlayer', e.guid); sp_request('elem_automodules'); "
                          "sp_request('elem_closeparent', 1)";
  const std::string onGiven = "sp_request('elem_automodules')";
  const std::string fail = "; sp_request('elem_getrelations', 'no guid')";
  auto module = [&] {
    std::string text;
    EXPECT_EQ(Command([&] {
                char buf[64] = {};
                GetPlankX(plank, true)->GetParams().GetStr("iElemModule", buf, sizeof buf);
                text = buf;
              }),
              NoError);
    return text;
  };
  for (const bool given : {true, false}) {
    for (const bool failing : {true, false}) {
      const GSErrCode code = Command([&] {
        CFrameElemParent element;
        ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0], true, nullptr, kElemOpenPlanks));
        CFrameElemParentLua host(GetOpEnvX().Context(), given ? &element : nullptr);
        const std::string error = Run(host, (given ? onGiven : own) + (failing ? fail : ""));
        if (!error.empty()) throw std::runtime_error(error);
      });
      EXPECT_EQ(code != NoError, failing) << given;
      EXPECT_EQ(module(), failing ? "old" : "") << given << failing;
    }
    ASSERT_EQ(Command([&] { GetPlankX(plank, true)->GetParams().SetStr("iElemModule", "old"); }), NoError);
  }
}

// A script command that opens an element, numbers its modules and saves it with
// elem_closeparent(1) is one undo step under every host fault: it fails with nothing
// changed or does all the clean run does. A request that meets the fault fails the
// script with the exception's kind and text, never a bare "unknown"; a script that
// fails after its save leaves nothing of the save behind.
TEST_F(ElemRequests, AnElementScriptCommandIsAllOrNothingUnderEveryFault) {
  const auto a = MakeElement("L-CORE", {0, 0, 0}, {1, 0, 0}, 5);
  const API_Guid plank = Place(0, {1, 0});
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              element.layers[0]->Relations().Add(kRelLayerPlank, plank);
              GetPlankX(plank, true)->GetParams().SetStr("iElemModule", "old");
              element.Save();
            }),
            NoError);
  const std::string script = "local e = sp_request('elem_openparent', '" + Text(a[0]) +
                             "'); sp_request('elem_openlayer', e.guid); sp_request('elem_automodules'); "
                             "sp_request('elem_closeparent', 1)";
  for (const bool fails : {false, true}) {
    std::vector<std::string> errors;
    SpTest::SweepOptions options;
    options.undoable = false;  // the command makes its own undo step
    // The failing script's command fails on every run: the sweep sees its end, which
    // must leave the model as the clean run left it, that is untouched.
    const SpTest::SweepReport r = SpTest::Sweep(
        Test(),
        [&] {
          const GSErrCode code = Command([&] {
            CFrameElemParentLua host(GetOpEnvX().Context());
            const std::string error = Run(host, script + (fails ? "; error('late')" : ""));
            errors.push_back(error);
            if (!error.empty()) throw std::runtime_error(error);
          });
          return fails ? code != NoError : code == NoError;
        },
        options);
    EXPECT_GT(r.runs, 0u) << fails;
    if (!fails) {
      EXPECT_GT(r.failures, 0u);
    }
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().find("late") != std::string::npos, fails) << "the clean run: " << errors.front();
    std::size_t hostKinds = 0;
    for (const std::string& e : errors) {
      EXPECT_EQ(e.find("sp_request exception unknown"), std::string::npos) << e;
      const std::size_t at = e.find("sp_request exception ");
      if (at == std::string::npos) continue;
      const std::size_t colon = e.find(": ", at);
      ASSERT_NE(colon, std::string::npos) << e;
      EXPECT_GT(e.find_first_not_of(" \n", colon + 2), colon + 1) << "the exception's text is kept: " << e;
      if (e.compare(at + 21, 18, "kl::CAcadException") == 0) ++hostKinds;
    }
    EXPECT_GT(hostKinds, 0u) << "a host fault reaches the script as the host's exception";
  }
}

TEST_F(ElemRequests, MarkedRectanglesGoToThePublishedForcedAreasOnly) {
  const auto a = MakeElement("L-CORE", {0, 0, 0}, {1, 0, 0}, 5);
  EXPECT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              CFrameElemParentLua host(GetOpEnvX().Context(), &element);
              CklgeoPolyList areas;
              EXPECT_EQ(Run(host, "sp_request('elem_marknoplanks', 2, 0.5, 1, 1.5)"), "");
              EXPECT_TRUE(areas.empty());
              {
                CFrameElemForcedAreasScope scope(*element.layers[0], areas);
                EXPECT_EQ(Run(host, "sp_request('elem_marknoplanks', 2, 0.5, 1, 1.5)"), "");
              }
              ASSERT_EQ(areas.size(), 1u);
              KlgeoBox box;
              areas[0].GetVertexBounds(box);
              EXPECT_DOUBLE_EQ(box.xMin, 1);
              EXPECT_DOUBLE_EQ(box.xMax, 2);
              EXPECT_DOUBLE_EQ(box.yMin, 0.5);
              EXPECT_DOUBLE_EQ(box.yMax, 1.5);
            }),
            NoError);
}

// The collision check on request: an element's layers' planks that lie inside each
// other (two on one place) are answered and selected, a plank apart is not; without a
// GUID every element of the project answers, in the order of their IDs.
TEST_F(ElemRequests, ThePlankCheckAnswersAndSelectsThePlanksInsideEachOther) {
  const auto second = MakeElement("W3", {0, 6, 0});
  const auto first = MakeElement("W3");
  const std::vector<API_Guid> planks = {Place(0, {1, 0.05}), Place(0, {1, 0.05}), Place(0, {3, 0.05})};
  // Studs 2 m long standing in the core.
  ASSERT_EQ(Command([&] {
              for (const API_Guid& p : planks) {
                CFramePlankHandlerPlank& stud = Timber(GetPlankX(p, true));
                const double x = Record(p).object.pos.x;
                stud.SetBegEnd({x, 0.08, 0}, {x, 0.08, 2}, {0, 1, 0}, false);
                stud.SaveElem(true, false);
              }
            }),
            NoError)
      << LogText();
  ASSERT_EQ(elemtest::ListOnCore(first, planks, "E1"), NoError) << LogText();
  ASSERT_EQ(elemtest::ListOnCore(second, {}, "E2"), NoError) << LogText();
  const std::string F = "'" + Text(first[2]) + "'";
  struct Case {
    std::string script, error;
  };
  const std::vector<Case> cases = {
      {"sp_request('elem_checkplanks', 'no guid')", "elem_checkplanks: bad guid"},
      {"sp_request('elem_checkplanks', '" + Text(GS::Guid::Generate()) + "')", "elem_checkplanks: opening parent failed"},
      {"local r = sp_request('elem_checkplanks', " + F + ")\n"
       "assert(r.id == 'E1' and #r.planks == 1 and r.element ~= nil)",
       ""},  // two planks of one (empty) ID, named once
      {"local r = sp_request('elem_checkplanks')\n"
       "assert(#r == 2 and r[1].id == 'E1' and r[2].id == 'E2' and #r[2].planks == 0)",
       ""},
  };
  for (const Case& c : cases) {
    std::string error;
    Host().UserSelect({});
    EXPECT_EQ(Command([&] {
                CFrameElemParentLua host(GetOpEnvX().Context(), nullptr);
                error = Run(host, c.script);
              }),
              NoError)
        << c.script;
    if (c.error.empty()) {
      EXPECT_EQ(error, "") << c.script;
      std::vector<API_Guid> selected = Host().Db().selection;
      std::sort(selected.begin(), selected.end(), kl::GuidLess());
      std::vector<API_Guid> want = {planks[0], planks[1]};
      std::sort(want.begin(), want.end(), kl::GuidLess());
      EXPECT_EQ(selected, want) << c.script;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.script << "\n  gave: " << error;
    }
  }
}

}  // namespace
