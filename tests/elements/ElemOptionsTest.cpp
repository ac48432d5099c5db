// Element options and corner types run by script: the option's calls and their
// failures, re-application with cancelling, the options of a layer applied by phase
// and order, the corner XML, the connections a corner script gives back, the corner
// planking run and the assignments written into elements.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "ElemFixture.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemOptions.hpp"
#include "GSRoot/Guid.hpp"
#include "SpXml/XMLException.hpp"

extern "C" {
#include "lua.h"
}

namespace {

using elemtest::ElemFixture;

// Scripts note what they are called with into a file, one line per call, so the
// order across options (each with its own script state) shows.
std::string NotePath() { return testing::TempDir() + "sparvik-option-notes-" + std::to_string(::getpid()) + ".txt"; }

// Most scripts pull in the shared `note` function through ref="note". It opens the file for
// appending and closes it on each call, so lines from separate script states land complete and in
// call order. The options and corners cover one case each, and W3 builds a three-layer wall from
// the L- types.
std::string Catalogue() {
  const std::string notes = NotePath();
  // The raw literal is broken off around the path, which ends up inside a Lua string in quotes.
  // Backslash-n stays as two characters here and only Lua turns it into a line end. The XML must
  // not contain a closing parenthesis directly followed by a double quote, which would end the
  // literal early.
  return R"(<sparvik><elem>
<settings><scripts><script id="note"><![CDATA[
function note(s) local f = io.open(")" + notes + R"(", "a") f:write(s, "\n") f:close() end
]]></script></scripts></settings>
<options>
  <option id="plain" name="Plain"><script ref="note">function Set(s) note("Set plain " .. s) end</script></option>
  <option id="named"><script ref="note">
function GetName(s, n) return n .. "+" .. s end
function Set(s) note("Set named") end
function Has(s) error("no") end
</script></option>
  <option id="noset"><script>function Reset(s) end</script></option>
  <option id="shared" idsettings="plain"><script ref="note">function Set(s) note("Set shared " .. s) end</script></option>
  <option id="late" ordernum="200"><script ref="note">function Set(s) note("Set late") end</script></option>
  <option id="early" ordernum="50"><script ref="note">function Set(s) note("Set early") end</script></option>
  <option id="pre" applystate="prespacing"><script ref="note">function Set(s) note("Set pre") end</script></option>
  <option id="upd" reapplyupdate="1"><script ref="note">
function Reset(s) note("Reset upd") end
function Set(s) note("Set upd") end
</script></option>
  <option id="broken"><script>function Set(</script></option>
  <option id="a"><reapply id="b"/><script ref="note">
function Has(s) return 1 end
function Reset(s) note("Reset a") end
function Set(s) note("Set a") if cancel then gbCancel = true end if fail then error("a failed") end end
</script></option>
  <option id="b"><reapply id="a"/><script ref="note">
function Has(s) return 1 end
function Reset(s) note("Reset b") end
function Set(s) note("Set b") end
</script></option>
  <option id="c"><reapply id="b"/><script ref="note">
gbCancel = nil
function Has(s) return 1 end
function Set(s) note("Set c") gbCancel = true error("c failed") end
</script></option>
  <option id="o'q]"><script ref="note">function Set(s) note("Set quoted") end</script></option>
</options>
<corners>
  <corner id="conn"><script ref="note"><![CDATA[
function Set(s, g, n)
  note("Set conn " .. n .. " " .. tostring(gbCornerFindOther) .. " " .. tostring(gbCornerAdjustOther))
  gtblConn = {
    {guidother = other1, idother = "t1", cornerother = 2},
    {guidother = "not a guid", idother = "t2", cornerother = 1},
    {guidother = other2, idother = "t3", cornerother = 3.7},
    {guidother = other2, idother = "t4", cornerother = 0/0},
    {guidother = other2, idother = "t5", cornerother = math.huge},
  }
end
]]></script></corner>
  <corner id="cA" ordernum="200"><script ref="note">function OnPlanksCreated(s, g, t, n) note("cA " .. n .. " " .. t) end</script></corner>
  <corner id="cB" ordernum="50"><script ref="note">function OnPlanksCreated(s, g, t, n) note("cB " .. n .. " " .. s) end</script></corner>
  <corner id="cC"><script ref="note">function OnPlanksCreated(s, g, t, n) note("cC " .. n) end</script></corner>
</corners>
<elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="W3"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";
}

// Each test gets the catalogue above, an empty note file and one W3 wall. The usual course is to
// run calls through OnMaster and then compare Notes() with the lines the scripts should have
// written.
struct ElemOptions : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    // The catalogue has to be in place before MakeElement, since W3 is defined only there. The
    // note file is removed because scripts append to it, so lines left by an earlier test would
    // count as this one's.
    WriteCatalogue(Catalogue());
    std::remove(NotePath().c_str());
    wall = MakeElement("W3");
  }
  void TearDown() override {
    std::remove(NotePath().c_str());
    ElemFixture::TearDown();
  }
  // Reading also deletes the file, so each call returns just the lines written since the last one,
  // and a second call in the same test starts afresh. When no script noted anything the file does
  // not exist and the result is empty.
  static std::vector<std::string> Notes() {
    std::vector<std::string> lines;
    std::ifstream in(NotePath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(NotePath().c_str());
    return lines;
  }
  // Runs the work on the opened wall's master layer, whose option XML is `options`.
  void OnMaster(const char* options, const std::function<void(CFrameElemParent&, CFrameElem&)>& work) {
    // A failed ASSERT here leaves only this helper, not the calling test, so the test goes on to
    // its Notes() comparison and may report a second failure.
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), wall[0]);
                CFrameElem& master = element.GetMasterElemX();
                // The given options replace those of the master layer before the work runs, so the
                // calls of one test do not see the options of an earlier OnMaster.
                master.Data().xml.SetOptions(XMLItem::Parse(options));
                work(element, master);
              }),
              NoError)
        << LogText();
  }
  // A failed parse is reported but does not stop the test: the option is returned anyway, so calls
  // on it may fail afterwards as a consequence. Use it for ids that must exist; the tests of
  // absent ids call ParseFromElemXmlX themselves.
  static COptionBase Parsed(const char* id, OptionType type = OptionType::Element) {
    COptionBase option;
    option.InitForType(type);
    // Inside a command the option's host works in it, as the command's own would.
    CFrameOpEnv* running = CFrameOpEnv::Newest();
    EXPECT_TRUE(running != nullptr ? option.ParseFromElemXmlX(running->Context(), id)
                                   : option.ParseFromElemXmlX(Settings().Services(), id))
        << id;
    return option;
  }
  // One GUID per layer of the W3 element, three in all; opening the element by one of them gives
  // access to its master layer.
  std::vector<API_Guid> wall;
};

// The layer has a node for `plain` only, with the text width=0.6. The other options are still
// callable, because Set and Has are called directly here and not picked by the layer's states.
TEST_F(ElemOptions, CallsOfOneOptionAndTheirFailures) {
  OnMaster("<elemoptions><option id='plain' state='1'>width=0.6</option></elemoptions>",
           [&](CFrameElemParent&, CFrameElem& master) {
             COptionBase plain = Parsed("plain");
             EXPECT_EQ(plain.GetName(), "Plain");
             EXPECT_EQ(plain.Set(master), OptionCallResult::Done);
             // Without Reset in the script, Reset does nothing.
             EXPECT_EQ(plain.Reset(master), OptionCallResult::Done);

             COptionBase named = Parsed("named");
             EXPECT_EQ(named.GetName("x=1"), "named+x=1");  // "id" when there is no "name"
             // Starting from 7 shows that a failing Has writes 0 itself and does not leave the
             // caller's value alone.
             int value = 7;
             std::string error;
             EXPECT_FALSE(named.Has(master, value, &error));
             EXPECT_EQ(value, 0);
             EXPECT_NE(error.find("no"), std::string::npos) << error;

             // Without Set in the script, Set fails with the script's error.
             COptionBase noset = Parsed("noset");
             try {
               noset.Set(master);
               ADD_FAILURE() << "Set without a function answered";
             } catch (const XMLException& e) {
               // rfind with position 0 can match only at the start, so this demands that the
               // message begins with the prefix, not just contains it.
               EXPECT_EQ(std::string(e.what()).rfind("Lua: ", 0), 0u) << e.what();
             }

             // "idsettings": the settings text of another option's node.
             EXPECT_EQ(Parsed("shared").Set(master), OptionCallResult::Done);

             // An unknown id is an ordinary false, but the option then has no script host, and
             // asking for one throws.
             COptionBase missing;
             EXPECT_FALSE(missing.ParseFromElemXmlX(GetOpEnvX().Context(), "nope"));
             EXPECT_THROW(missing.GetLua(), std::runtime_error);
             // A custom corner is refused with an exception even though `plain` exists in the
             // catalogue, unlike the unknown id above, which just gives false.
             COptionBase custom;
             custom.InitForType(OptionType::CustomCorner);
             EXPECT_THROW(custom.ParseFromElemXmlX(GetOpEnvX().Context(), "plain"), std::runtime_error);
           });
  // `shared` receives width=0.6 although the layer has no node of that id, as its idsettings leads
  // to the node of `plain`. The Reset of `plain` and the failed calls leave no line.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Set plain width=0.6", "Set shared width=0.6"}));
}

// The first id holds a quote and a bracket, which would break a path predicate. The second would
// turn a predicate such as [@id='...'] into one matching `plain` or `named`, so finding nothing
// shows that the id is compared as a whole.
TEST_F(ElemOptions, OptionIdsAreComparedNotFormattedIntoAPath) {
  COptionBase quoted = Parsed("o'q]");
  EXPECT_STREQ(quoted.Node().GetAttr("id"), "o'q]");
  COptionBase option;
  EXPECT_FALSE(option.ParseFromElemXmlX(Settings().Services(), "plain' or @id='named"));
  XMLItem options = XMLItem::Parse("<elemoptions><option id=\"x']\" state='1'/></elemoptions>");
  EXPECT_EQ(GetOptionState(options, "x']"), 1);
}

// The state is compared as text, not read as a number: "1 " and "01" both give 0. A node without
// the attribute, an absent node and an empty item all give -1, which keeps "not set" apart from
// "off".
TEST_F(ElemOptions, OptionStateIsOneOnlyForExactlyOne) {
  const XMLItem options = XMLItem::Parse(
      "<elemoptions><option id='on' state='1'/><option id='sp' state='1 '/><option id='z' state='01'/>"
      "<option id='off' state='0'/><option id='none'/></elemoptions>");
  const struct {
    const char* id;
    int state;
  } cases[] = {{"on", 1}, {"sp", 0}, {"z", 0}, {"off", 0}, {"none", -1}, {"absent", -1}};
  for (const auto& c : cases) EXPECT_EQ(GetOptionState(options, c.id), c.state) << c.id;
  EXPECT_EQ(GetOptionState(XMLItem(), "on"), -1);
}

TEST_F(ElemOptions, ReappliedOptionsAreResetAndSetAgainAndChainsEnd) {
  // a re-applies b, b re-applies a: the chain ends after one visit of each.
  OnMaster("<elemoptions><option id='a' state='1'/><option id='b' state='1'/></elemoptions>",
           [&](CFrameElemParent&, CFrameElem& master) { EXPECT_EQ(Parsed("a").Set(master), OptionCallResult::Done); });
  // b is reset before a is set and set again after it. Although b names a in turn, a is neither
  // reset nor set a second time, which would otherwise go on without end.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Reset b", "Set a", "Set b"}));

  // b switched off: nothing is reset.
  OnMaster("<elemoptions><option id='a' state='1'/><option id='b' state='0'/></elemoptions>",
           [&](CFrameElemParent&, CFrameElem& master) { Parsed("a").Set(master); });
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Set a"}));
}

TEST_F(ElemOptions, CancelledCallStillReportsItsFailureAndSetsTheResetOptionsAgain) {
  OnMaster("<elemoptions><option id='c' state='1'/><option id='b' state='1'/></elemoptions>",
           [&](CFrameElemParent&, CFrameElem& master) {
             try {
               Parsed("c").Set(master);
               ADD_FAILURE() << "a failed call answered";
             } catch (const XMLException& e) {
               EXPECT_NE(std::string(e.what()).find("Lua: "), std::string::npos);
               EXPECT_NE(std::string(e.what()).find("c failed"), std::string::npos) << e.what();
             }
           });
  // b was already reset when c failed, so it must be set again before the exception leaves;
  // otherwise the layer would lose b's work. c raises both the cancel flag and an error, and the
  // error is what the caller gets.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Reset b", "Set c", "Set b"}));

  // Cancelled without a failure: the caller hears it.
  OnMaster("<elemoptions><option id='a' state='1'/></elemoptions>", [&](CFrameElemParent&, CFrameElem& master) {
    COptionBase a = Parsed("a");
    // This sets a global in the script state that this option object keeps, and its Set function
    // then reads it. A newly parsed option would not have it. Option b is absent from the layer
    // here, so no re-application takes part.
    ASSERT_EQ(a.GetLua().LoadString(true, "t", "cancel = true", nullptr, 0, true), true);
    EXPECT_EQ(a.Set(master), OptionCallResult::Cancelled);
  });
}

// Phase 0 takes the prespacing options, phase 1 the ordinary ones and phase 2 those with
// reapplyupdate, which are reset first. `shared` never runs because its state "1 " is not exactly
// 1, and `unknown` has no catalogue entry. "Set plain " ends in a blank as its node has no
// settings text.
TEST_F(ElemOptions, ApplyOptionsByPhaseAndOrder) {
  const char* options =
      "<elemoptions><option id='late' state='1'/><option id='plain' state='1'/><option id='broken' state='1'/>"
      "<option id='pre' state='1'/><option id='early' state='1'/><option id='upd' state='1'/>"
      "<option id='shared' state='1 '/><option id='unknown' state='1'/><option id='noset' state='1'/></elemoptions>";
  const struct {
    int phase;
    std::vector<std::string> notes;
  } cases[] = {
      {0, {"Set pre"}},
      // ordernum 50 first, 200 last, the 100s in the layer's order; broken and
      // noset are logged and skipped.
      {1, {"Set early", "Set plain ", "Set upd", "Set late"}},
      {2, {"Reset upd", "Set upd"}},
  };
  for (const auto& c : cases) {
    OnMaster(options, [&](CFrameElemParent&, CFrameElem& master) { ApplyLayerOptions(master, c.phase); });
    EXPECT_EQ(Notes(), c.notes) << "phase " << c.phase;
  }
  // The two messages tell the stages apart: `broken` has a syntax error and fails while being
  // parsed, whereas `noset` loads and fails only when Set is called.
  EXPECT_NE(LogText().find("ApplyOptions/Parse: Skipping element option when creating planks"), std::string::npos);
  EXPECT_NE(LogText().find("ApplyOptions/Set: Skipping element option when creating planks"), std::string::npos);
}

// A corner node carries its number in its name. Only lower-case "corner" followed by a positive
// whole number counts; 0 stands for anything else, including trailing characters and a number too
// large for an int.
TEST_F(ElemOptions, CornerNodesAndTheirTypes) {
  const struct {
    const char* name;
    int n;
  } names[] = {{"corner1", 1}, {"corner12", 12}, {"corner0", 0}, {"cornerA", 0}, {"corner", 0}, {"corner2x", 0},
               {"Corner1", 0}, {"corner99999999999", 0}};
  for (const auto& c : names) EXPECT_EQ(CornerNumberOfName(c.name), c.n) << c.name;

  XMLItem corners;
  // The return value tells whether the XML changed. The first call on an empty item also gives it
  // its element name.
  EXPECT_TRUE(SetElemCornerType(corners, 2, "L butt", 2));
  EXPECT_STREQ(corners.GetName(), "elemcorners");
  EXPECT_STREQ(GetElemCornerId(corners, 2), "L butt");
  EXPECT_FALSE(SetElemCornerType(corners, 2, "L butt", 2));  // the same id and type
  EXPECT_TRUE(SetElemCornerType(corners, 2, "L butt", 1));   // the type differs
  EXPECT_TRUE(SetElemCornerType(corners, 2, "T end", 1));
  EXPECT_EQ(GetElemCornerId(corners, 1), nullptr);
  EXPECT_FALSE(SetElemCornerType(corners, 1, "", 0));  // nothing to remove
  // A null id removes the corner. The child count of 0 below shows that the node itself goes, and
  // that the earlier changes of type and id replaced one node and did not add further ones.
  EXPECT_TRUE(SetElemCornerType(corners, 2, nullptr, 0));
  EXPECT_EQ(GetElemCornerId(corners, 2), nullptr);
  EXPECT_EQ(corners.GetChildCount(), 0);
}

// The script gives five rows, of which two survive: t2 has no valid GUID, and t4 and t5 have NaN
// and infinity as corner numbers. With the option's own connection in front, that makes three.
TEST_F(ElemOptions, CornerScriptGivesConnectionsAndClearsTheGlobal) {
  std::vector<API_Guid> other = MakeElement("W3", {10, 0, 0});
  OnMaster("<elemoptions/>", [&](CFrameElemParent& element, CFrameElem& master) {
    COptionBase conn = Parsed("conn", OptionType::Corner);
    const std::string g1 = GS::Guid(other[0]).ToString(), g2 = GS::Guid(other[1]).ToString();
    // The GUIDs exist only at run time, so they are handed over as globals of the script state
    // before SetCorner calls the script, which reads them as other1 and other2.
    ASSERT_TRUE(conn.GetLua().LoadString(true, "t", ("other1 = '" + g1 + "' other2 = '" + g2 + "'").c_str(), nullptr,
                                         0, true));
    CFrameCornerAssign assign;
    assign.findOther = true;
    // A picked part is not supported for these corners: the call still completes, but leaves the
    // message checked at the end of the test in the log.
    assign.pickedOther = other[0];
    conn.SetCorner(assign, element, 3);
    ASSERT_EQ(assign.conns.size(), 3u);
    EXPECT_EQ(assign.conns[0].guid, master.GetGuid());
    EXPECT_STREQ(assign.conns[0].id, "conn");
    EXPECT_EQ(assign.conns[0].type, 1);
    EXPECT_EQ(assign.conns[0].corner, 3);
    EXPECT_EQ(assign.conns[1].guid, other[0]);
    EXPECT_STREQ(assign.conns[1].id, "t1");
    EXPECT_EQ(assign.conns[1].corner, 2);
    EXPECT_STREQ(assign.conns[2].id, "t3");
    EXPECT_EQ(assign.conns[2].corner, 3);  // truncated
    EXPECT_STREQ(GetElemCornerId(master.Data().xml.Corners(), 3), "conn");
    std::string left;
    EXPECT_FALSE(conn.GetLua().GetGlobalString("gtblConn", left));
    lua_State* L = conn.GetLua().State();
    // Having no string value would not by itself tell nil from a table left behind, so Lua is
    // asked directly. A leftover table could be taken for the result of a later call. The pop
    // keeps the stack balanced.
    lua_getglobal(L, "gtblConn");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
  });
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Set conn 3 true false"}));
  EXPECT_NE(LogText().find("Legacy corners: Picking other part not supported."), std::string::npos);
}

// The order numbers 50, default and 200 give corner2, corner12, corner1, not the order of the
// nodes. corner0 and cornerA have no valid number, corner3 names an unknown type and corner4 has
// no id, so all four are passed over.
TEST_F(ElemOptions, CornerPlankingRunsByOrderWithEachCornersNumber) {
  OnMaster("<elemoptions/>", [&](CFrameElemParent& element, CFrameElem& master) {
    master.Data().xml.SetCorners(XMLItem::Parse(
        "<elemcorners><corner1 id='cA' cornertype='1'/><corner2 id='cB' cornertype='1'>s=2</corner2>"
        "<corner0 id='cC'/><cornerA id='cC'/><corner12 id='cC' cornertype='1'/><corner3 id='nope'/>"
        "<corner4 cornertype='1'/></elemcorners>"));
    CFrameElem& outer = *element.layers.front();
    ApplyCorners(master, outer, {});
  });
  // The script gets the number from the node's name, the settings from the node's text (s=2) and
  // the type of the layer being planked (outer).
  EXPECT_EQ(Notes(), (std::vector<std::string>{"cB 2 s=2", "cC 12", "cA 1 outer"}));
}

// Three connections address two elements, since wall[0] and wall[2] are layers of the same one.
// The result counts changed elements, hence 2 and not 3.
TEST_F(ElemOptions, AssignmentsOpenAnElementOnceAndNoteChanges) {
  std::vector<API_Guid> other = MakeElement("W3", {10, 0, 0});
  std::vector<SFrameCornerConnection> conns(3);
  conns[0].guid = wall[0];
  std::snprintf(conns[0].id, sizeof conns[0].id, "cA");
  conns[0].type = 1;
  conns[0].corner = 1;
  conns[1] = conns[0];
  conns[1].guid = wall[2];  // another layer of the same element
  conns[1].corner = 2;
  conns[2] = conns[0];
  conns[2].guid = other[1];
  int changed = -1;
  ASSERT_EQ(Command([&] { changed = ApplyCornerAssignments(GetOpEnvX().Context(), conns, nullptr, false); }), NoError)
      << LogText();
  EXPECT_EQ(changed, 2);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              // Opened by wall[1], which no connection names: both corners are found because they
              // are stored on the element's master layer, whichever layer was addressed.
              element.Open(GetOpEnvX().Context(), wall[1]);
              const XMLItem corners = element.GetMasterElemX().Data().xml.Corners();
              EXPECT_STREQ(GetElemCornerId(corners, 1), "cA");
              EXPECT_STREQ(GetElemCornerId(corners, 2), "cA");
            }),
            NoError);
  // The same assignments again change nothing, unless a layer's shape differs.
  ASSERT_EQ(Command([&] { changed = ApplyCornerAssignments(GetOpEnvX().Context(), conns, nullptr, false); }), NoError);
  EXPECT_EQ(changed, 0);
  LayerShapes before;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), other[0]);
              // The recorded shape is shifted by 0.001 from the present one, so this layer looks
              // as if it had moved since. The corner XML stays the same, yet its element counts as
              // changed; the wall has no recorded shape and does not, which gives 1.
              SFrameLayerShape shape = LayerShapeOf(*element.layers[0]);
              shape.origin.x += 0.001;
              before[element.layers[0]->GetGuid()] = shape;
            }),
            NoError);
  ASSERT_EQ(Command([&] { changed = ApplyCornerAssignments(GetOpEnvX().Context(), conns, &before, false); }), NoError);
  EXPECT_EQ(changed, 1);
}

// This runs against the real data file instead of the test catalogue, which it overwrites. The
// expected name and settings text are the file's own values, so editing them there means editing
// them here.
TEST_F(ElemOptions, TheCataloguesOptionsAndCornerScriptsLoad) {
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikElements.xml");
  std::stringstream text;
  text << in.rdbuf();
  WriteCatalogue(text.str());
  COptionBase settings = Parsed("elemsettings");
  EXPECT_EQ(settings.GetName(), "Framing settings");
  EXPECT_TRUE(settings.HasSettings());
  EXPECT_EQ(settings.GetSettingsText(nullptr), "spacing=0.6");
  for (const char* id : {"t-junction", "l-corner-stud"}) {
    COptionBase corner = Parsed(id, OptionType::Corner);
    lua_State* L = corner.GetLua().State();
    lua_getglobal(L, "Set");
    // Only the presence of Set is checked: the corner scripts must load without error and define
    // the function, but they are not run.
    EXPECT_TRUE(lua_isfunction(L, -1)) << id;
    lua_pop(L, 1);
  }
}

}  // namespace
