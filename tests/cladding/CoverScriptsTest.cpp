// Scripted weatherboards (scriptplanks, gtblCreate) and plank ends (HandlePlank):
// the planks a script asks for, its errors, the connection codes and cut planes.
#include <gtest/gtest.h>

#include "CoverFixture.hpp"
#include "Plank/PlankBody.hpp"

namespace covertest {
namespace {

struct CoverScripts : CoverFixture {
  // A type whose line group lays casings around the opening, then the scriptplanks node.
  static std::string ScriptType(const std::string& lua, const std::string& finders = "",
                                const std::string& extra = "") {
    return "<covertype id=\"S\"" + extra + "><create><linegroup>" + Rule("horizontaltop", "group=\"head\"") +
           Rule("vertical", "group=\"side\"") + "</linegroup><scriptplanks>" + finders +
           "<default><material id=\"Block-28x140\" rotangle=\"90\"/></default><script>" + lua +
           "</script></scriptplanks></create></covertype>";
  }
  // A type whose every line gets a casing with the plank-end script.
  static std::string EndType(const std::string& lua, const std::string& attrs = "") {
    return SimpleType("E", "<planks type=\"*\" group=\"c\" " + attrs + "><material id=\"Trim-22x120\"/><script>" +
                               lua + "</script></planks>");
  }
  // The usage texts the planks got, sorted.
  std::vector<std::string> Usages() {
    std::vector<std::string> out;
    for (const PlankSeen& p : Planks()) {
      const SpHost::Element* e = Host().Db().Find(p.guid);
      for (const SpHost::Param& param : e->memo().params) {
        if (param.Name() != "iUsageId") continue;
        std::string text;
        for (char16_t c : param.rec.value.uStr) {
          if (c == 0) break;
          text += char(c);
        }
        out.push_back(text);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  API_Guid window{};
  API_Guid Setup(const std::string& types) {
    WriteTypes(TypesFile(types));
    const API_Guid wall = Wall();
    window = Window(wall, 3.0, 1.2, 1.2, 0.9, u"W9");
    return wall;
  }
};

TEST_F(CoverScripts, TheScriptsPlanksAreMadeWithTheirFields) {
  const API_Guid wall = Setup(ScriptType(
      "gtblCreate = {}\n"
      "function Do()\n"
      "  gtblCreate[1] = {group = 'extra', x1 = 2.4, y1 = 2.5, x2 = 3.6, y2 = 2.5, usage = 'scripted', thickness = 0.03}\n"
      "  gtblCreate[2] = {group = 'short', x1 = 2.4, y1 = 2.6, x2 = 2.42, y2 = 2.6}\n"
      "end",
      "", " idstr=\"S-#parentid#-1\""));
  ASSERT_EQ(Create({wall}, Settings1("S")), NoError) << LogText();
  EXPECT_EQ(CountGroup("extra"), 1u);
  EXPECT_EQ(CountGroup("short"), 0u) << "shorter than the minimum length";
  const std::vector<std::string> usages = Usages();
  EXPECT_EQ(std::count(usages.begin(), usages.end(), "scripted"), 1);
  for (const PlankSeen& p : Planks()) EXPECT_EQ(p.id.rfind("S-W9-", 0), 0u) << p.group << " " << p.id;
}

// The crossings of the head's and the sides' middle lines; a "cross" before any
// "base" finds nothing.
TEST_F(CoverScripts, CrossingsArePublishedForTheBaseLines) {
  const std::string lua =
      "gtblCreate = {}\n"
      "function Do() for _, h in ipairs(gtblX) do for _, c in ipairs(h.tblCross) do\n"
      "  gtblCreate[#gtblCreate + 1] = {group = 'block', x1 = c.x - 0.07, y1 = c.y, x2 = c.x + 0.07, y2 = c.y}\n"
      "end end end";
  const API_Guid wall = Setup(ScriptType(
      lua, R"(<findcross resulttbl="gtblX"><base name="head"/><cross name="side" maxdist="0.01"/></findcross>)"));
  ASSERT_EQ(Create({wall}, Settings1("S")), NoError) << LogText();
  EXPECT_EQ(CountGroup("block"), 2u);
  WriteTypes(TypesFile(ScriptType(
      lua, R"(<findcross resulttbl="gtblX"><cross name="side" maxdist="0.01"/><base name="head"/></findcross>)")));
  ASSERT_EQ(Create({wall}, Settings1("S")), NoError) << LogText();
  EXPECT_EQ(CountGroup("block"), 0u);
}

// Each case fails the command, and nothing of it stays.
TEST_F(CoverScripts, ScriptErrorsFailTheCommandNamingTheCause) {
  struct Case {
    const char* name;
    std::string type;
    const char* message;
  };
  const Case cases[] = {
      {"no result", ScriptType("function Do() end"), "gtblCreate result missing"},
      {"an entry not a table", ScriptType("function Do() gtblCreate = {{x1 = 0, y1 = 0, x2 = 1, y2 = 0}, 5} end"),
       "gtblCreate[2] is not a table"},
      {"a missing coordinate", ScriptType("function Do() gtblCreate = {{x1 = 2.4, y1 = 2.5, x2 = 3.6}} end"),
       "gtblCreate[1].y2 is missing or not a finite number"},
      {"a coordinate not finite", ScriptType("function Do() gtblCreate = {{x1 = 0/0, y1 = 2.5, x2 = 3.6, y2 = 2.5}} end"),
       "gtblCreate[1].x1 is missing or not a finite number"},
      {"sideout 0", ScriptType("function Do() gtblCreate = {{x1 = 2.4, y1 = 2.5, x2 = 3.6, y2 = 2.5, sideout = 0}} end"),
       "Bad sideout (must be 1...6)"},
      {"sideout 7", ScriptType("function Do() gtblCreate = {{x1 = 2.4, y1 = 2.5, x2 = 3.6, y2 = 2.5, sideout = 7}} end"),
       "Bad sideout (must be 1...6)"},
      {"sideout 17", ScriptType("function Do() gtblCreate = {{x1 = 2.4, y1 = 2.5, x2 = 3.6, y2 = 2.5, sideout = 17}} end"),
       "Bad sideout (must be 1...6)"},
      {"Do fails", ScriptType("function Do() error('broken') end"), "Running script failed"},
      {"a chunk that does not load", ScriptType("function Do("), "Bad script: "},
      {"a bad linepos",
       ScriptType("gtblCreate = {} function Do() end", R"(<findgroup resulttbl="t"><base name="head" linepos="end"/></findgroup>)"),
       "Bad linepos"},
      {"a bad gnSideOut", EndType("function HandlePlank() gnSideOut = 9 return true end"), "Bad gnSideOut (must be 1...6)"},
      {"a cut definition without z",
       EndType("function HandlePlank() gtblCutBeg = {x = 0, y = 0, dx = 1, dy = 0, dz = 0} return true end"),
       "Lua-err/HandlePlank: Missing table item z from cut definition"},
  };
  for (const Case& c : cases) {
    const API_Guid wall = Setup(c.type);
    const char* type = c.type.find("id=\"E\"") != std::string::npos ? "E" : "S";
    GSErrCode err = NoError;
    const std::string alerts = Failing([&] { return Create({wall}, Settings1(type)); }, &err);
    EXPECT_NE(err, NoError) << c.name;
    EXPECT_NE(alerts.find(c.message), std::string::npos) << c.name << "\n" << alerts;
    EXPECT_TRUE(Planks().empty()) << c.name;
    Host().UserDelete({wall});
  }
}

// sideout 1..6 turns the plank (by the reverse operation) so that the side faces
// along the face's normal (into the wall): a board lying flat on the face has its
// sides 2 and 4 there.
TEST_F(CoverScripts, SideOutTurnsTheNamedSideAlongTheFaceNormal) {
  for (int side : {2, 4}) {
    const API_Guid wall = Setup(ScriptType("function Do() gtblCreate = {{group = 'p', x1 = 2.4, y1 = 2.5, x2 = 3.6, y2 = 2.5,"
                                           " sideout = " + std::to_string(side) + "}} end"));
    ASSERT_EQ(Create({window}, Settings1("S")), NoError) << side << LogText();
    CFrameOpEnv env(Settings().Services(), true);
    env.Open();
    const std::vector<Laid> made = Group("p");
    ASSERT_EQ(made.size(), 1u);
    IFramePlankHandler* h = env.GetContainer().FindOrOpenPlank(made[0].guid, true);
    EXPECT_GT(CFramePlankBody(h).faces[side - 1].Normal().y, 0.5) << side;
    env.Close();
    std::vector<API_Guid> all{wall};
    for (const PlankSeen& p : Planks()) all.push_back(p.guid);
    ASSERT_EQ(Host().UserDelete(all), NoError);
  }
}

// The ends' codes: 2 where an end meets another plank of the pass, 3 where it runs on
// into the opening; a reversed plank reports them exchanged so begConn is its begin's.
TEST_F(CoverScripts, PlankEndsGetTheirConnectionCodes) {
  const std::string record =
      "function HandlePlank() ac_objectset('iUsageId', gPlank.begConn .. ',' .. gPlank.endConn .. ',' .."
      " tostring(gPlank.bExtR)) return true end";
  const API_Guid wall = Setup(EndType(record));
  ASSERT_EQ(Create({wall}, Settings1("E")), NoError) << LogText();
  for (const std::string& u : Usages()) EXPECT_EQ(u.substr(0, 4), "2,2,") << u;
  WriteTypes(TypesFile(SimpleType("E", "<planks type=\"horizontaltop\" group=\"top\" extendtop=\"-0.2\">"
                                       "<material id=\"Trim-22x120\"/><script>" + record + "</script></planks>")));
  ASSERT_EQ(Create({window}, Settings1("E")), NoError) << LogText();
  EXPECT_EQ(Usages(), std::vector<std::string>{"3,0,false"}) << "the head runs right to left: laid reversed";
}

// A false answer discards the plank, also after its cuts; the cut globals one plank
// set are not applied to the next.
TEST_F(CoverScripts, HandlePlankDecidesAndItsAnswersHoldForOnePlank) {
  const API_Guid wall = Setup(EndType("function HandlePlank() gtblCutBeg = {x = gPlank.gx1 + 0.1, y = gPlank.gy1,"
                                      " z = gPlank.gz1, dx = -1, dy = 0, dz = 0} return false end"));
  ASSERT_EQ(Create({wall}, Settings1("E")), NoError) << LogText();
  EXPECT_TRUE(Planks().empty()) << "every plank was discarded";
  WriteTypes(TypesFile(EndType("n = 0\n"
                               "function HandlePlank() n = n + 1\n"
                               "  if n == 1 then gtblCutEnd = {x = gPlank.gx2 - 0.1, y = gPlank.gy2, z = gPlank.gz2,"
                               " dx = gPlank.gx2 - gPlank.gx1, dy = gPlank.gy2 - gPlank.gy1, dz = gPlank.gz2 - gPlank.gz1}"
                               " end return true end")));
  ASSERT_EQ(Create({window}, Settings1("E")), NoError) << LogText();
  const auto planks = LaidPlanks();
  ASSERT_EQ(planks.size(), 4u);
  int cut = 0;
  for (const Laid& p : planks) cut += std::fabs(p.Length() - 1.2) > 0.01 ? 1 : 0;
  EXPECT_EQ(cut, 1) << "only the first plank's end was cut";
}

// A rule whose script is empty runs nothing, never the chunk loaded for a rule before it.
TEST_F(CoverScripts, AnEmptyPlankEndScriptRunsNothing) {
  const API_Guid wall = Setup(SimpleType(
      "E", "<planks type=\"horizontal*\" group=\"h\"><material id=\"Trim-22x120\"/><script>"
           "function HandlePlank() ac_objectset('iUsageId', 'set') return true end</script></planks>"
           "<planks type=\"vertical\" group=\"v\"><material id=\"Trim-22x120\"/><script></script></planks>"));
  ASSERT_EQ(Create({wall}, Settings1("E")), NoError) << LogText();
  EXPECT_EQ(Usages(), (std::vector<std::string>{"set", "set", "trim", "trim"}));
}

}  // namespace
}  // namespace covertest
