/*
 * Tests the geometry selectors of ac_geo and the text functions ac_mbstoutf8, ac_utf8tombs and
 * ac_msgbox from inside Lua. Most checks are asserts in the script: Run gives an empty string when
 * the script reaches its end and the error text otherwise, so a failed assert shows up in the C++
 * comparison. SetUp must first open the state and run the helper script, because the helpers are
 * globals that the later scripts of the same test call. Message boxes are answered from a queue
 * and read back from a log, which SetUp empties.
 */
#include <gtest/gtest.h>

#include <string>

#include "KlLua/AcadLuaHandler.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Scripts check their own results with assert; a failing assert names the line.
struct GeoFunctions : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    ASSERT_TRUE(host.InitState(false));
    SpSystem::ClearMessageBoxes();
    // square lists its corners counter-clockwise when x0 < x1 and y0 < y1 and sets no isendcontour
    // mark, so the polygon reader has to close the contour at the end of the table by itself.
    const char* helpers =
        "function near(a, b) return math.abs(a - b) < 1e-9 end\n"
        "function square(x0, y0, x1, y1) return {{x=x0,y=y0},{x=x1,y=y0},{x=x1,y=y1},{x=x0,y=y1}} end\n";
    ASSERT_EQ(Run(helpers), "");
  }
  std::string Run(const std::string& script) {
    char error[1024] = "";
    return host.LoadString(true, "geo", script.c_str(), error, sizeof error, true) ? "" : error;
  }
  kl::CAcadLuaHandler host;
};

TEST_F(GeoFunctions, LinesIntersectAndMeasure) {
  // The selector is accepted in any case ('LineX', 'linex'). Lines without a crossing give no
  // results at all, which select('#') shows as 0; the vertical pair is tested apart because a
  // slope cannot be computed for it. In linedist the point (4,3) lies 3 to the left of the line
  // running along +x, so the distance is -3, the foot point is 4 along the line, and the line's
  // length is 10.
  EXPECT_EQ(Run("local x, y = ac_geo('LineX', 0,0,10,0, 5,-5,5,5)\n"
                "assert(near(x, 5) and near(y, 0))\n"
                "assert(select('#', ac_geo('linex', 0,0,10,0, 0,1,10,1)) == 0, 'parallel')\n"
                "assert(select('#', ac_geo('linex', 0,0,0,10, 3,0,3,10)) == 0, 'both vertical')\n"
                "local d, pos, len = ac_geo('linedist', 0,0,10,0, 4,3)\n"
                "assert(d < 0 and near(math.abs(d), 3), 'left of the line is negative: ' .. d)\n"
                "assert(near(pos, 4) and near(len, 10))\n"),
            "");
}

TEST_F(GeoFunctions, TransformsCombineAndMap) {
  // A matrix is twelve numbers, three rows of four, with the shift in entries 4, 8 and 12. a
  // shifts x by 1 and b shifts y by 2, so the product does both. Missing entries count as 0: with
  // nine given, entry 4 becomes 5 + 1 = 6 and the third row is all zero. For calctranworld3 the
  // axes of both frames are equal, so only the difference of origins (1, 2, 3) remains, as the
  // shift from the second frame to the first.
  EXPECT_EQ(Run("local a = {1,0,0,1, 0,1,0,0, 0,0,1,0}\n"
                "local b = {1,0,0,0, 0,1,0,2, 0,0,1,0}\n"
                "local m = ac_geo('matmul', a, b)\n"
                "for i, v in ipairs({1,0,0,1, 0,1,0,2, 0,0,1,0}) do assert(near(m[i], v), i) end\n"
                "local short = ac_geo('matmul', a, {1,0,0,5, 0,1,0,6, 0})  -- nine entries\n"
                "assert(near(short[4], 6) and near(short[8], 6) and near(short[11], 0) and near(short[12], 0))\n"
                "local o, x, y, z = {x=0,y=0,z=0}, {x=1,y=0,z=0}, {x=0,y=1,z=0}, {x=0,y=0,z=1}\n"
                "local t = ac_geo('calctranworld3', {x=1,y=2,z=3}, x, y, z, o, x, y, z)\n"
                "assert(#t == 12 and near(t[1], 1) and near(t[4], 1) and near(t[8], 2) and near(t[12], 3))\n"),
            "");
}

TEST_F(GeoFunctions, LinePiecesInsidePolygonsAreMergedAndSorted) {
  // The squares cover x from 12 to 16, 2 to 6 and 5 to 8. The last two overlap and must merge into
  // 2 to 8, and the pieces must come in order along the line, not in the order of the squares.
  // When no piece is left the result is nil, not an empty table, so scripts must test for it
  // before using #.
  EXPECT_EQ(Run("local r = ac_geo('linepolyx', 0,1,20,1, {square(12,0,16,2), square(2,0,6,2), square(5,0,8,2)})\n"
                "assert(#r == 2, 'two pieces: ' .. #r)\n"
                "assert(near(r[1][1], 2) and near(r[1][2], 1) and near(r[1][3], 8) and near(r[1][4], 1))\n"
                "assert(near(r[2][1], 12) and near(r[2][3], 16))\n"
                "assert(ac_geo('linepolyx', 0,2,0,5, {square(0,0,2,2)}) == nil, 'a corner touch is no piece')\n"
                "assert(ac_geo('linepolyx', 0,10,5,10, {square(0,0,2,2)}) == nil)\n"),
            "");
}

// The line at y = 5 enters the square at x = 0, leaves it at the hole from 3 to 7, and ends at 10,
// which gives two pieces. The end of a contour may be marked with 1 or with true. The text key
// 'comment' has to be passed over, since only the numbered entries are vertices.
TEST_F(GeoFunctions, PolygonPointsAreReadInSequenceOrder) {
  // A square with a square hole, its point tables stored in reverse so that the
  // table's traversal order is not the vertex order.
  EXPECT_EQ(Run("local pts = {{x=0,y=0},{x=10,y=0},{x=10,y=10},{x=0,y=10,isendcontour=1},\n"
                "             {x=3,y=3},{x=3,y=7},{x=7,y=7},{x=7,y=3,isendcontour=true}}\n"
                "local rev = {}\n"
                "for i = #pts, 1, -1 do rev[i] = pts[i] end\n"
                "rev.comment = 'ignored'\n"
                "for _, poly in ipairs({pts, rev}) do\n"
                "  local r = ac_geo('linepolyx', -1,5,11,5, {poly})\n"
                "  assert(#r == 2, 'the hole splits the line')\n"
                "  assert(near(r[1][1], 0) and near(r[1][3], 3) and near(r[2][1], 7) and near(r[2][3], 10))\n"
                "end\n"),
            "");
}

TEST_F(GeoFunctions, ArgumentErrorsNameTheFunction) {
  struct Case {
    const char* script;
    const char* error;
  };
  // The linepolyx cases go one level deeper each time: a number in place of the list, a number in
  // place of a polygon, then a point without y. Each level has its own message. In the
  // calctranworld3 case with eight vectors the fourth lacks z, which is a bad parameter and not a
  // missing one.
  const Case cases[] = {
      {"ac_geo()", "ac_geo: missing param"},
      {"ac_geo('linex', 0,0,1,1, 0,0,1)", "ac_geo/linex: missing param"},
      {"ac_geo('linedist', 0,0,1,1, 0)", "ac_geo/linedist: missing param"},
      {"ac_geo('calctranworld3', {}, {})", "ac_environment/calctranworld3: missing param"},
      {"local v = {x=0,y=0,z=0} ac_geo('calctranworld3', v, v, v, {x=1,y=2}, v, v, v, v)",
       "ac_environment/calctranworld3: bad param"},
      {"ac_geo('matmul', {})", "ac_environment/calctranworld3: missing param"},
      {"ac_geo('linepolyx', 0,0,1,1)", "ac_geo/linepolyx: missing param"},
      {"ac_geo('linepolyx', 0,0,1,1, 5)", "ParsePolyList - need a table"},
      {"ac_geo('linepolyx', 0,0,1,1, {5})", "ParsePoly - need a table"},
      {"ac_geo('linepolyx', 0,0,1,1, {{{x=1}}})", "ParsePoly - polygon table item missing field y"},
      {"ac_geo('circle')", "lua_geo: bad selector"},
      {"ac_msgbox()", "ac_msgbox: missing param"},
      {"ac_mbstoutf8()", "ac_mbstoutf8: missing param"},
      {"ac_utf8tombs()", "ac_utf8tombs: missing param"},
  };
  for (const Case& c : cases) {
    // Lua can put the chunk name and line before a message, so the expected text is searched for
    // inside the error and not compared with the whole.
    const std::string error = Run(c.script);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.script << " gave: " << error;
  }
}

TEST_F(GeoFunctions, TextFunctionsConvertAndShowTextsAsTheyAre) {
  // Lua's \233 is the single byte for é in the Western code page, and \195\169 are its two bytes
  // in UTF-8. The code page 99 in the last line cannot be used for converting, and the text comes
  // back unchanged.
  EXPECT_EQ(Run("assert(ac_mbstoutf8('caf\\233') == 'caf\\195\\169')\n"
                "assert(ac_utf8tombs('caf\\195\\169') == 'caf\\233')\n"
                "assert(ac_utf8tombs('caf\\195\\169', 99) == 'caf\\195\\169')\n"),
            "");
  // The answer is queued first because the box is shown, and needs its answer, while the script is
  // running.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // The percent signs must reach the box as they are: if the text were used as a format, %s and %d
  // would ask for arguments that do not exist.
  EXPECT_EQ(Run("gScriptUtf8 = 1 ac_msgbox('50%s done %d')"), "");
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "50%s done %d");
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].type, 16);
}

}  // namespace
