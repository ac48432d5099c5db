// A view's dimension line definitions: sets and references, placement beside the
// drawing, skipped and refused definitions, and the script protocol.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "CoreFixture.hpp"
#include "Drawings/DimLineDefs.hpp"
#include "KlLua/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Runs dimension line definitions given as XML text through the reader and checks the resulting
// lines, thrown texts and log. Read parses both texts, sets up a view and a drawing box inside an
// environment command, and copies the outcome into the fixture's fields, because the reader and
// its script handler live only as long as that command. When the reader holds a script, the
// script's Find function is run as well. The tests then compare those fields, which a second Read
// in the same test adds to or leaves standing unless they are cleared.
struct DimLineDefsTest : coretest::CoreFixture {
  // Reads the "dimlines" text against the element data text; the lines and what the
  // log says. The drawing box is (0, 0)-(4, 3); the element's x axis runs along the
  // view's x, its y along the view's y.
  void Read(const char* dimlines, const char* elementData, API_Coord elemX = {1, 0}) {
    const XMLItem node = XMLItem::Parse(dimlines);
    const XMLItem data = XMLItem::Parse(elementData);
    ASSERT_FALSE(node.IsEmpty());
    CFrameOpEnv env;
    RunEnvCommand(
        env, false,
        [&] {
          SFrameDimView view;
          view.elemX = elemX;
          view.elemY = {0, 1};
          view.elementData = data;
          // Script plank indexes count from 1, so index=3 in the script test lies within these
          // four planks.
          view.plankCount = 4;
          view.makeScript = [](const XMLItem& script) {
            auto h = std::make_unique<CLuaHandler>();
            char error[256] = {0};
            // ADD_FAILURE records the error without leaving the lambda, so the handler is returned
            // even when loading failed.
            if (!h->CreateState() || !h->LoadString(true, "dims", script.GetText(0), error, sizeof error, true))
              ADD_FAILURE() << error;
            return h;
          };
          CFrameDimLineDefs defs(env.Context(), view);
          box = API_Box{0, 0, 4, 3};
          // Catching inside the command keeps the text for the test and lets the lines and the
          // script still be looked at afterwards.
          try {
            defs.Read(node, box);
          } catch (const XMLException& e) {
            thrown = e.what();
          }
          for (const SFrameDimLineDef& d : defs.Lines()) lines.push_back(d);
          if (defs.Script() != nullptr) {
            lua_State* L = defs.Script()->State();
            // The stack height is taken before the call and compared after it, so a value left
            // behind on the Lua stack shows. Without a script, stackKept stays false.
            const int top = lua_gettop(L);
            CFrameProjGroupScriptRes res;
            found = DoDimFindScript(env.Context(), *defs.Script(), "Find", res);
            foundRes = res;
            stackKept = lua_gettop(L) == top;
          }
        },
        true);
    log = LogText();
  }
  std::vector<SFrameDimLineDef> lines;
  API_Box box{};
  std::string thrown, log;
  bool found = false, stackKept = false;
  CFrameProjGroupScriptRes foundRes;
};

TEST_F(DimLineDefsTest, LinesOnOneSideStepOutByTheirMargins) {
  // The second line names no side and stays at the bottom: the first lies at 0 - 0.5 = -0.5, the
  // next at -0.5 - 0.5 = -1.0. The right one starts from the box edge, 4 + 0.25 = 4.25. The
  // "other" element yields no line.
  Read("<dimlines><dimline side=\"bottom\" elemvecx=\"1\"/><dimline elemvecx=\"1\" margin=\"0.5\"/>"
       "<dimline side=\"right\" elemvecy=\"1\" margin=\"0.25\"/><other/></dimlines>",
       "<data/>");
  ASSERT_EQ(lines.size(), 3u) << log;
  EXPECT_DOUBLE_EQ(lines[0].line.Start().y, -0.5);
  EXPECT_DOUBLE_EQ(lines[1].line.Start().y, -1.0);
  EXPECT_DOUBLE_EQ(lines[2].line.Start().x, 4.25);
  EXPECT_DOUBLE_EQ(lines[2].line.Direction().y, 1.0);
  EXPECT_EQ(lines[0].record.header.typeID, HostElemType::Dimension);
}

TEST_F(DimLineDefsTest, RefusalsAndSkips) {
  struct Case {
    const char* name;
    const char* dimlines;
    const char* data;
    const char* thrown;
    const char* logged;
    API_Coord elemX;
  } cases[] = {
      {"a set referring to itself", "<dimlines><dimline ref=\"self\"/></dimlines>",
       "<data><elem><settings><dimsettings><dimlines id=\"self\"><dimline ref=\"self\"/></dimlines>"
       "</dimsettings></settings></elem></data>",
       "CFrameProjGroup::CalcDimLines recursion", "", {1, 0}},
      {"a side that is none", "<dimlines><dimline side=\"middle\" elemvecx=\"1\"/></dimlines>", "<data/>",
       "Bad attribute: middle", "", {1, 0}},
      {"a margin that is no number", "<dimlines><dimline margin=\"inf\" elemvecx=\"1\"/></dimlines>", "<data/>",
       "margin", "", {1, 0}},
      {"the element's x not in the view", "<dimlines><dimline elemvecx=\"1\"/></dimlines>", "<data/>", "",
       "SKIPPED: Dim line must define single elemvecx/y/z: dx = 0.000000 dy = 0.000000", {0, 0}},
      {"a script that is not there", "<dimlines script=\"nosuch\" scriptcreate=\"Make\"/>", "<data/>", "",
       "Cannot find referenced dim line script", {1, 0}},
  };
  for (const Case& c : cases) {
    // Read appends to lines and sets thrown only on an exception, so the previous case's results
    // must go first.
    lines.clear();
    thrown.clear();
    Read(c.dimlines, c.data, c.elemX);
    if (*c.thrown != 0)
      EXPECT_NE(thrown.find(c.thrown), std::string::npos) << c.name << ": " << thrown;
    else
      EXPECT_TRUE(thrown.empty()) << c.name << ": " << thrown;
    // An empty expected text is found in any log, so this checks only the cases that name one.
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    EXPECT_TRUE(lines.empty()) << c.name;
  }
}

// A stored set found by its id; the set's script makes a line with its plank choice
// (plank 3 listed twice: its flags or-ed) and a free point; a line's find script
// whose item has "x" alone ends with nothing chosen; the Lua stack as it was.
TEST_F(DimLineDefsTest, ScriptsMakeLinesAndChoosePlanks) {
  // The inner dimline is escaped so that XML parsing hands it to Lua as plain string text rather
  // than as child elements.
  const char* data =
      "<data><elem><settings>"
      "<dimsettings><dimlines id=\"wall\" script=\"dims\" scriptcreate=\"Make\"><dimline elemvecx=\"1\"/></dimlines>"
      "<dimlines id=\"wall2\"/></dimsettings>"
      "<scripts><script id=\"dims\">"
      "function Make() return {{xmldim='&lt;dimline side=\"top\" elemvecx=\"1\"/&gt;', dimpoints={"
      "{index=3, anchorfirst=1}, {index=3, anchorlast=true}, {x=1.5, y=2}, b={x=4, y=0}, a={x=3, y=0}}}} end\n"
      "function Find() return {{index=1, anchormid=1}, {x=1}} end"
      "</script></scripts></settings></elem></data>";
  Read("<dimlines><dimline ref=\"wall\"/></dimlines>", data);
  // One line comes from the set's own dimline, the other from Make.
  ASSERT_EQ(lines.size(), 2u) << log;
  ASSERT_NE(lines[1].script, nullptr);
  const CFrameProjGroupScriptRes& res = *lines[1].script;
  ASSERT_EQ(res.planks.size(), 1u);
  // Index 3 becomes key 2. The first item sets flag 0 and the second flag 4, whether written as 1
  // or as true.
  const std::array<UInt8, 6> flags = res.planks.at(2);
  EXPECT_EQ(flags, (std::array<UInt8, 6>{1, 0, 0, 0, 1, 0}));
  ASSERT_EQ(res.points.size(), 3u);
  EXPECT_DOUBLE_EQ(res.points[0].x, 1.5) << "the items 1..n first";
  EXPECT_DOUBLE_EQ(res.points[1].x, 3) << "then the other keys in order";
  // The box top is 3 and the line stands 0.5 above it.
  EXPECT_DOUBLE_EQ(lines[1].line.Start().y, 3.5) << "top, from the running box";
  // Find's first item is valid, but the second has no y, so the whole call fails and the plank
  // already read is not kept.
  EXPECT_FALSE(found);
  EXPECT_TRUE(foundRes.planks.empty() && foundRes.points.empty());
  EXPECT_NE(log.find("DoDimFindScript failed: Lua table field y missing"), std::string::npos) << log;
  EXPECT_TRUE(stackKept);
}

}  // namespace
