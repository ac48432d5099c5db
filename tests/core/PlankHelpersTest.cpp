// Profile and hotspot texts, the fill-copy command, polygon tables, material
// symbols, element volumes and pattern lists.
#include <cmath>
#include <fstream>

#include "CoreFixture.hpp"
#include "Core/PlankHelpers.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// Feeds small shapes, tables and strings to the plank helpers and compares the results with exact
// text or numbers. The fixture prepares the XML options and the language record before a test
// runs, then offers shortcuts for putting fills and hotspots into the simulated host. Outlines go
// through a polygon object to XML text or parameter rows, while the copy command starts from the
// user's selection and ends in the log window. Selection, queued message box answers, modifier
// keys and the log are state outside the helpers, so a test has to set them before the call they
// affect.
constexpr double kPi = 3.14159265358979323846;

struct Helpers : coretest::CoreFixture {
  // The base SetUp must run first because this override hides it; the XML options and language
  // record are then set on top of the state it leaves.
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
  }
  // The outline lists each corner once, without repeating the first; the returned guid is what a
  // test passes to UserSelect.
  API_Guid Fill(const std::vector<API_Coord>& outline) { return Test().Create(SpHost::MakeHatch(outline, 1)); }
  API_Guid Hotspot(double x, double y) {
    SpHost::Element e;
    e.rec.header.typeID = HostElemType::Hotspot;
    e.rec.hotspot.pos = {x, y};
    return Test().Create(e);
  }
};

TEST_F(Helpers, ProfileOfASquareFromItsBottomMiddle) {
  CklgeoPoly square;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) square.AddPoint(x, y);
  square.CloseContour();
  std::string text;
  // The two numbers are the origin, which is subtracted from the points: x 0 becomes -0.5 and x 1
  // becomes 0.5. The first point comes back at the end with -1 as its last number, so four corners
  // give five lines.
  WriteProfileXml(square, 0.5, 0.0, text);
  EXPECT_EQ(text,
            "<profile>\n"
            "<point xym=\"-0.50000000 0.00000000 15\"></point>\n"
            "<point xym=\"0.50000000 0.00000000 15\"></point>\n"
            "<point xym=\"0.50000000 1.00000000 15\"></point>\n"
            "<point xym=\"-0.50000000 1.00000000 15\"></point>\n"
            "<point xym=\"-0.50000000 0.00000000 -1\"></point>\n"
            "</profile>\n");
}

TEST_F(Helpers, ProfileOfAQuarterCircleBothWays) {
  CklgeoPoly ccw;  // (0,1) -> (0,0) -> (1,0), closing by the arc back to (0,1)
  ccw.AddPoint(0, 1);
  ccw.AddPoint(0, 0);
  // The arc runs from angle 0 to kPi / 2 and is written as two extra lines, the second holding the
  // sweep in degrees, 90. Both corners the arc touches, (1,0) and (0,1), carry 79 where the plain
  // corner (0,0) carries 15.
  ccw.AddArc(1, 0, 0, 0, 1, 0, kPi / 2, false);
  ccw.CloseContour();
  std::string text;
  WriteProfileXml(ccw, 0, 0, text);
  EXPECT_EQ(text,
            "<profile>\n"
            "<point xym=\"0.00000000 1.00000000 79\"></point>\n"
            "<point xym=\"0.00000000 0.00000000 15\"></point>\n"
            "<point xym=\"1.00000000 0.00000000 79\"></point>\n"
            "<point xym=\"0.00000000 0.00000000 900\"></point>\n"
            "<point xym=\"0.00000000 90.00000000 4079\"></point>\n"
            "<point xym=\"0.00000000 1.00000000 -1\"></point>\n"
            "</profile>\n");

  CklgeoPoly cw;  // the same outline the other way round
  cw.AddPoint(1, 0);
  cw.AddPoint(0, 0);
  cw.AddArc(0, 1, 0, 0, 1, kPi / 2, 0, true);
  cw.CloseContour();
  // The text still holds the first profile here. The clockwise arc from kPi / 2 to 0 must give a
  // sweep of -90, so the sign carries the direction.
  WriteProfileXml(cw, 0, 0, text);
  EXPECT_NE(text.find("<point xym=\"0.00000000 1.00000000 79\"></point>\n"
                      "<point xym=\"0.00000000 0.00000000 900\"></point>\n"
                      "<point xym=\"0.00000000 -90.00000000 4079\"></point>\n"
                      "<point xym=\"1.00000000 0.00000000 -1\"></point>\n"),
            std::string::npos)
      << text;
  // A match of rfind at position 0 means "starts with". Since the text begins with the second
  // outline's first point, the call replaced the old content instead of appending to it.
  EXPECT_EQ(text.rfind("<profile>\n<point xym=\"1.00000000 0.00000000 79\"></point>\n", 0), 0u) << text;
}

TEST_F(Helpers, HotspotList) {
  std::string text;
  // An empty list gives no text at all, not an empty hotspots2d element.
  WriteHotspotsXml({}, text);
  EXPECT_EQ(text, "");
  WriteHotspotsXml({{0.25, 0}, {-1, 2}}, text);
  EXPECT_EQ(text,
            "<hotspots2d>\n<hotspot xy=\"0.25000000 0.00000000\"></hotspot>\n"
            "<hotspot xy=\"-1.00000000 2.00000000\"></hotspot>\n</hotspots2d>\n");
}

TEST_F(Helpers, CopyingAFillAsAProfile) {
  const API_Guid fill = Fill({{-0.5, 0}, {0.5, 0}, {0.5, 1}, {-0.5, 1}});
  const API_Guid hotspot = Hotspot(0.25, 0.5);
  // The fill is selected twice around the hotspot. The checks look for pieces of the log, with the
  // hotspot list directly after a closing profile tag; they do not count profiles.
  Host().UserSelect({fill, hotspot, fill});
  ASSERT_TRUE(CopyHotspotsXml());
  EXPECT_NE(LogText().find("<point xym=\"-0.50000000 0.00000000 15\"></point>\n"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("</profile>\n<hotspots2d>\n<hotspot xy=\"0.25000000 0.50000000\"></hotspot>\n</hotspots2d>\n"),
            std::string::npos)
      << LogText();

  // The user origin (0, 0) outside the fill's box: refused unless Shift is held.
  kl::CAcadLogWnd::CloseLog();
  const API_Guid away = Fill({{2, 2}, {3, 2}, {3, 3}, {2, 3}});
  Host().UserSelect({away});
  // The answer has to be queued before the command runs, because the command opens its message box
  // during the call.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(CopyHotspotsXml());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text.rfind("Please select a fill from floor plan.", 0), 0u);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find(". Plank profiles have the origin"), std::string::npos);
  // A refused copy writes nothing; the log was closed above so that text from the first copy
  // cannot hide this.
  EXPECT_EQ(LogText(), "");
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  EXPECT_TRUE(CopyHotspotsXml());
  // The simulated key stays down until it is released, and the last call below must run without
  // it.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, false);
  // With Shift the points keep their distance from the user origin, so the corner stays at 2, 2
  // and is not moved to the fill's own box.
  EXPECT_NE(LogText().find("<point xym=\"2.00000000 2.00000000 15\"></point>"), std::string::npos);

  Host().UserSelect({hotspot});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(CopyHotspotsXml()) << "no fill";
}

TEST_F(Helpers, PolygonTables) {
  CklgeoPoly square;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) square.AddPoint(x, y);
  square.CloseContour();
  const std::vector<ParamRow> rows = PolyToParamRows(square, false);
  ASSERT_EQ(rows.size(), 4u);
  // The third column is -1 on the row that ends the contour and 0 before it. With the closing
  // point asked for, the mark moves from row 3 to the added row 4.
  EXPECT_EQ(rows[3], (ParamRow{0, 1, -1, 0}));
  const std::vector<ParamRow> closed = PolyToParamRows(square, true);
  ASSERT_EQ(closed.size(), 5u) << "the first point repeated";
  EXPECT_EQ(closed[3][2], 0);
  EXPECT_EQ(closed[4], (ParamRow{0, 0, -1, 0}));

  // One offset row moves exactly its edge; a second offset row is not used.
  std::vector<ParamRow> table = {{0, 0, 0, 0}, {1, 0, 0, 0.02}, {1, 1, 0, 0.5}, {0, 1, -1, 0}};
  // The offset 0.02 sits in the row of (1,0), where the right edge starts, so the width grows to
  // 1.02. Had the 0.5 in the next row been used too, the top edge would have left y = 1, which the
  // yMax check rules out.
  CklgeoPoly moved;
  ASSERT_TRUE(ParamRowsToPolyOffset(table, moved));
  double area = 0;
  ASSERT_TRUE(moved.GetArea(area));
  // The absolute value keeps the check independent of the sign that the contour's direction may
  // give the area.
  EXPECT_NEAR(std::fabs(area), 1.02, 1e-9) << "the right edge moved by 0.02";
  KlgeoBox box;
  moved.GetVertexBounds(box);
  EXPECT_NEAR(box.xMax, 1.02, 1e-9);
  EXPECT_NEAR(box.yMax, 1.0, 1e-9);
  table[1][3] = 0;
  table[2][3] = 0;
  EXPECT_FALSE(ParamRowsToPolyOffset(table, moved)) << "without an offset row";
}

TEST_F(Helpers, MaterialSymbols) {
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before Load reads it.
  std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName))
      << "<sparvik><materials><material id=\"M\" shape=\"rect\" thickness=\"0.045\" height=\"0.195\"/></materials></sparvik>";
  Blocks().Load(true);
  const XMLItem nodes = XMLItem::Parse(
      "<l><a id=\"m\"/><b id=\"M\" thickness=\"0.05\" height=\"mat_thickness*2\"/><c id=\"none\"/><d/></l>", "l");
  kl::CEval eval;
  {
    CFrameMatEvalSymHandler symbols(nodes.GetChildByPath("a"), eval);
    eval.hook = &symbols;
    // The node's id is "m" and the material's is "M", and the symbol is asked for in capitals, so
    // neither comparison minds case: 0.045 + 0.195 = 0.24.
    EXPECT_DOUBLE_EQ(eval.EvalX("mat_thickness + MAT_HEIGHT"), 0.24);
  }
  {
    CFrameMatEvalSymHandler symbols(nodes.GetChildByPath("b"), eval);
    eval.hook = &symbols;
    EXPECT_DOUBLE_EQ(eval.EvalX("mat_thickness"), 0.05) << "the node's own number";
    // Evaluating the node's "mat_thickness*2" would have given 0.1.
    EXPECT_DOUBLE_EQ(eval.EvalX("mat_height"), 0.195) << "an expression is no number: the material's";
  }
  {
    CFrameMatEvalSymHandler symbols(nodes.GetChildByPath("c"), eval);
    eval.hook = &symbols;
    double value = 0;
    // An unknown id does not stop the constructor; the failure shows up when a symbol is
    // evaluated, with the id in the message.
    EXPECT_FALSE(eval.Eval("mat_height", value));
    EXPECT_STREQ(eval.GetError(), "Material none is missing, please check element definition or SparvikBlocks.xml");
  }
  // The handlers above ended with their blocks, so the hook must not keep pointing at one. The
  // node without an id then throws in the constructor itself.
  eval.hook = nullptr;
  EXPECT_THROW(CFrameMatEvalSymHandler(nodes.GetChildByPath("d"), eval), std::runtime_error);
}

TEST_F(Helpers, ElementVolumeFromTheHostsQuantities) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  double volume = -1;
  ASSERT_TRUE(GetElemVolume(wall, volume));
  EXPECT_NEAR(volume, 5 * 0.3 * 2.7, 1e-9);

  // The value -1 serves as a marker: it must survive both failing calls, which shows that a
  // failure leaves the caller's volume untouched.
  volume = -1;
  EXPECT_FALSE(GetElemVolume(line, volume)) << "a line has no volume";
  // The last argument limits the fault to one call, so the same wall succeeds again afterwards.
  Host().FailFunction(HostAPI::Slot::HostDatabase, APIERR_GENERAL, 1);
  EXPECT_FALSE(GetElemVolume(wall, volume)) << "a failing host gives no volume";
  EXPECT_EQ(volume, -1);
  EXPECT_TRUE(GetElemVolume(wall, volume)) << "only the one call failed";
}

TEST_F(Helpers, PatternLists) {
  EXPECT_TRUE(MatchAnyOf("WEATHR", "STUD*|WEAT??"));
  EXPECT_FALSE(MatchAnyOf("WEATHR", "STUD*|WEAT?"));
  EXPECT_FALSE(MatchAnyOf("WEATHR", "|"));
  // Empty alternatives match nothing, not even an empty text, while "|*" still matches through its
  // second part.
  EXPECT_FALSE(MatchAnyOf("", "|"));
  EXPECT_TRUE(MatchAnyOf("plate", "|*"));
}

}  // namespace
