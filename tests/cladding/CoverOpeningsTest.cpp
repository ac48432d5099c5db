// The outline of an opening: the wall hole's rectangle, or the openings script's
// polygon, kind and frame data.
#include <gtest/gtest.h>

#include "CoverFixture.hpp"

namespace covertest {
namespace {

// The result of one GetOpeningEdgesX call: made holds its return value, and it fills the other
// three. The members are plain copies, so a test can check them after the command and its script
// host are gone.
struct Outline {
  bool made = false;
  std::vector<CFrameCoverLine> lines;
  CklgeoPolyList polys;
  CFrameCoverOpeningFrame frame;
};

struct CoverOpenings : CoverFixture {
  // The outlines of the openings, in one command (one script host).
  std::vector<Outline> Outlines(const std::vector<API_Guid>& openings, bool fallback = false) {
    // Gets one entry per GUID in the order given, also for an opening whose outline was not made,
    // so callers index it by the opening's position in their list.
    std::vector<Outline> out;
    CFrameOpEnv env(Settings().Services(), true);
    EXPECT_EQ(RunEnvCommand(env, false,
                            [&] {
                              // Constructed once, outside the loop, so that Lua state left by one
                              // opening is still there for the next; the tests on repeated calls
                              // depend on this.
                              CFrameCoverOpeningScript script(env.Context(), GetCoverXml(Settings().Services()));
                              for (const API_Guid& g : openings) {
                                HostElementRecord rec{};
                                kl::GetElemByGuidX(0, g, rec);
                                Outline o;
                                o.made = GetOpeningEdgesX(script, rec, o.frame, o.lines, o.polys, fallback);
                                out.push_back(o);
                              }
                            },
                            true),
              NoError)
        << LogText();
    return out;
  }
  // Puts the script node just before the closing tag: the 8 characters replaced are "</cover>"
  // itself, which the new text ends with again. The Lua goes in unescaped, so it must hold nothing
  // that XML reads as markup, such as a less-than sign.
  static std::string Script(const std::string& lua) {
    return TypesFile("", "") .replace(TypesFile("", "").find("</cover>"), 8,
                                      "<openings_script>" + lua + "</openings_script></cover>");
  }
};

// Expects the edges in the order bottom, right, top, left, each starting where the one before
// ended, so lines[0] is the bottom edge and lines[2] the top one. The single polygon must enclose
// the same rectangle, with a positive area.
void ExpectRect(const Outline& o, double x0, double y0, double x1, double y1) {
  // Must come before the loop, which indexes four lines. A failed ASSERT leaves this helper, not
  // the test that called it.
  ASSERT_EQ(o.lines.size(), 4u);
  const double expected[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(o.lines[i].x1, expected[i][0], 1e-9) << i;
    EXPECT_NEAR(o.lines[i].y1, expected[i][1], 1e-9) << i;
    EXPECT_NEAR(o.lines[i].x2, expected[i][2], 1e-9) << i;
    EXPECT_NEAR(o.lines[i].y2, expected[i][3], 1e-9) << i;
  }
  ASSERT_EQ(o.polys.size(), 1u);
  double area = 0;
  o.polys[0].GetArea(area);
  EXPECT_NEAR(area, (x1 - x0) * (y1 - y0), 1e-9);
}

TEST_F(CoverOpenings, TheHoleRectangleTakesTheTolerancesOnlyWhenNominal) {
  WriteTypes(TypesFile(""));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  const API_Guid door = Door(wall, 5.0);
  std::vector<Outline> o = Outlines({window, door});
  // The window stands at 3.0 and is 1.2 wide, so its edges are at 2.4 and 3.6; its height runs
  // from 0.9 to 2.1.
  ExpectRect(o[0], 2.4, 0.9, 3.6, 2.1);
  EXPECT_EQ(o[0].lines[0].kind, kCoverLineWindow);
  EXPECT_TRUE(o[0].lines[0].source == window);
  EXPECT_EQ(o[1].lines[2].kind, kCoverLineDoor);
  // Frame data from the part: thickness and the sill's depth, measured from the front.
  EXPECT_DOUBLE_EQ(o[0].frame.thickness, 0.07);
  EXPECT_DOUBLE_EQ(o[1].frame.thickness, 0.09);
  EXPECT_DOUBLE_EQ(o[0].frame.position, 0.05);
  EXPECT_EQ(o[0].frame.anchor, 0);
  ASSERT_EQ(Host().UserSetParams(window, {SpHost::NumberParam("gs_wallhole_nominal", HostParType::RealNum, 1)}),
            NoError);
  o = Outlines({window});
  // With the parameter set to 1, each edge moves inwards by 0.01, so the same hole measures 1.18
  // by 1.18 instead of 1.2 by 1.2.
  ExpectRect(o[0], 2.41, 0.91, 3.59, 2.09);
}

// The script's answers, openings in turn: each case a GetOpeningData body.
TEST_F(CoverOpenings, ScriptAnswersDecideTheOutlineKindAndFrame) {
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  const API_Guid door = Door(wall, 5.0);
  struct Case {
    const char* name;
    // Placed between the function's head and its end, so it must finish with the return statement,
    // which Lua allows only last in a block.
    const char* body;
    bool fallback;
    bool made;
    std::size_t lines;
    double thickness;  // the frame's thickness found
    UInt8 kind;        // of the window's lines
  };
  // A false answer keeps the four-line rectangle, while true promises gPoints and without them
  // gives an outline only with the fallback. The frame globals count only as a set of three:
  // thickness 0.2 without gFrameAnchor leaves the part's 0.07. A gPoints polygon gives one line
  // per point.
  const Case cases[] = {
      {"true without gPoints", "return true", false, false, 0, 0.07, kCoverLineWindow},
      {"true without gPoints, fallback", "return true", true, true, 4, 0.07, kCoverLineWindow},
      {"false with three frame globals", "gFrameThick = 0.2 gFrameAnchor = 1 gFrameMove = 0.03 return false", false,
       true, 4, 0.2, kCoverLineWindow},
      {"two frame globals only", "gFrameThick = 0.2 gFrameMove = 0.03 return false", false, true, 4, 0.07,
       kCoverLineWindow},
      {"a window forced to a door", "gForceType = 5 return false", false, true, 4, 0.07, kCoverLineDoor},
      {"a triangle", "gPoints = {{x = -0.5, y = 0}, {x = 0.5, y = 0}, {x = 0, y = 1}} return true", false, true, 3,
       0.07, kCoverLineWindow},
  };
  for (const Case& c : cases) {
    WriteTypes(Script(std::string("function GetOpeningData(guid) ") + c.body + " end"));
    const Outline o = Outlines({window}, c.fallback)[0];
    EXPECT_EQ(o.made, c.made) << c.name;
    // An outline that was not made has no lines to look at, and front() on an empty vector is
    // undefined. The remaining expectations of such a case are therefore not compared.
    if (!c.made) continue;
    EXPECT_EQ(o.lines.size(), c.lines) << c.name;
    EXPECT_DOUBLE_EQ(o.frame.thickness, c.thickness) << c.name;
    EXPECT_EQ(o.lines.front().kind, c.kind) << c.name;
  }
  // The script's frame: anchor set by gFrameAnchor 0.
  WriteTypes(Script("function GetOpeningData(guid) gFrameThick = 0.1 gFrameAnchor = 0 gFrameMove = 0.04 return false end"));
  const Outline anchored = Outlines({window})[0];
  // The script's 0 arrives as 1 in the frame, whereas the part's own data gives anchor 0 and
  // position 0.05, so these values show that the script's frame was taken.
  EXPECT_EQ(anchored.frame.anchor, 1);
  EXPECT_DOUBLE_EQ(anchored.frame.position, 0.04);
  EXPECT_EQ(anchored.frame.scriptData, 1);
  // A door forced to a window.
  WriteTypes(Script("function GetOpeningData(guid) gForceType = 4 return false end"));
  EXPECT_EQ(Outlines({door})[0].lines[0].kind, kCoverLineWindow);
}

TEST_F(CoverOpenings, PointsThatMakeNoPolygonStopTheCommand) {
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  WriteTypes(Script("function GetOpeningData(guid) gPoints = {} return true end"));
  // Runs the command itself because Outlines expects NoError. An empty gPoints table differs from
  // a missing one: missing points merely give no outline, but an empty table fails the whole
  // command.
  CFrameOpEnv env(Settings().Services(), true);
  EXPECT_NE(RunEnvCommand(env, false,
                          [&] {
                            CFrameCoverOpeningScript script(env.Context(), GetCoverXml(Settings().Services()));
                            HostElementRecord rec{};
                            kl::GetElemByGuidX(0, window, rec);
                            Outline o;
                            GetOpeningEdgesX(script, rec, o.frame, o.lines, o.polys, false);
                          },
                          true),
            NoError);
  EXPECT_NE(LogText().find("Bad polygon from coverplanks Lua-script"), std::string::npos) << LogText();
}

// A failing script is noted once per command and its openings keep their rectangles.
TEST_F(CoverOpenings, AFailingScriptIsNotedOncePerCommand) {
  const API_Guid wall = Wall();
  const API_Guid a = Window(wall, 2.0);
  const API_Guid b = Window(wall, 4.0);
  WriteTypes(Script("function GetOpeningData(guid) error('no part') end"));
  const std::vector<Outline> o = Outlines({a, b});
  // The second opening is the one checked, as it comes after the failure: 4.0 plus and minus 0.6.
  // Outlines has already expected NoError, so the Lua error does not fail the command.
  ExpectRect(o[1], 3.4, 0.9, 4.6, 2.1);
  const std::string log = LogText();
  const std::size_t first = log.find("GetEdgesLua, running script failed");
  ASSERT_NE(first, std::string::npos) << log;
  // Searching from first + 1 skips the notice already found, so a hit here would be a second one.
  EXPECT_EQ(log.find("GetEdgesLua, running script failed", first + 1), std::string::npos) << log;
  EXPECT_NE(log.find(kCoverTypesFileName), std::string::npos) << "the notice names the file";
}

// What one opening's call leaves in the frame globals is not read for the next; what
// the chunk set when it loaded stays the default of every call.
TEST_F(CoverOpenings, EachCallStartsFromTheGlobalsTheChunkLeft) {
  const API_Guid wall = Wall();
  const API_Guid a = Window(wall, 2.0);
  const API_Guid b = Window(wall, 4.0);
  // The counter must survive from call to call, or the second opening would set the globals again.
  // The first call adds 0.3 to the chunk's anchor and move, which completes the three frame
  // globals; the second has just those two, so the part's 0.07 applies.
  WriteTypes(Script("calls = 0 gFrameAnchor = 1 gFrameMove = 0.02\n"
                    "function GetOpeningData(guid) calls = calls + 1\n"
                    "  if calls == 1 then gFrameThick = 0.3 gForceType = 5 end return false end"));
  const std::vector<Outline> o = Outlines({a, b});
  EXPECT_DOUBLE_EQ(o[0].frame.thickness, 0.3);
  EXPECT_EQ(o[0].lines[0].kind, kCoverLineDoor);
  EXPECT_DOUBLE_EQ(o[1].frame.thickness, 0.07) << "gFrameThick left by the first opening";
  EXPECT_EQ(o[1].lines[0].kind, kCoverLineWindow) << "gForceType left by the first opening";
}

}  // namespace
}  // namespace covertest
