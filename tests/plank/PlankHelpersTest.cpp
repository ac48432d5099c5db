// Profile and hotspot texts, the fill-copy command, polygon tables, material
// symbols, element volumes and pattern lists.
#include <cmath>
#include <fstream>

#include "CoreFixture.hpp"
#include "Plank/PlankHelpers.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// Turns the degrees and quarter turns of the tests into radians: the arc angles below are given in
// radians, while the profile text is expected to hold degrees.
constexpr double kPi = 3.14159265358979323846;

// Fixture for the helper tests. Its two makers put an element into the test host and hand back its
// guid, so that a test can select it or measure it.
struct Helpers : coretest::CoreFixture {
  void SetUp() override {
    // The base set-up runs first, since the lines after it work on the environment it prepares.
    // The XML options are global, so they are set again for each test.
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
  }
  API_Guid Fill(const std::vector<API_Coord>& outline) { return Test().Create(SpHost::MakeHatch(outline, 1)); }
  API_Guid Hotspot(double x, double y) {
    SpHost::Element e;
    e.rec.header().typeID = HostElemType::Hotspot;
    e.rec.hotspot().pos = {x, y};
    return Test().Create(e);
  }
};

// The origin passed in is subtracted from the points: with 0.5 as origin the corner at x = 0 is
// written as -0.5 and the one at x = 1 as 0.5. The contour ends with its first point repeated,
// marked -1 instead of 15.
TEST_F(Helpers, ProfileOfASquareFromItsBottomMiddle) {
  CklgeoPoly square;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) square.AddPoint(x, y);
  square.CloseContour();
  std::string text;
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

// An arc takes two more rows after its start point: one with the centre, one with the sweep in
// degrees. The sweep is signed, so the outline run counter-clockwise gives 90 and the same outline
// run clockwise gives -90.
TEST_F(Helpers, ProfileOfAQuarterCircleBothWays) {
  CklgeoPoly ccw;  // (0,1) -> (0,0) -> (1,0), closing by the arc back to (0,1)
  ccw.AddPoint(0, 1);
  ccw.AddPoint(0, 0);
  // The point given is where the arc starts, (1, 0), followed by centre, radius and the angles
  // from 0 to a quarter turn. No end point is added, because closing the contour leads back to (0,
  // 1).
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
  WriteProfileXml(cw, 0, 0, text);
  EXPECT_NE(text.find("<point xym=\"0.00000000 1.00000000 79\"></point>\n"
                      "<point xym=\"0.00000000 0.00000000 900\"></point>\n"
                      "<point xym=\"0.00000000 -90.00000000 4079\"></point>\n"
                      "<point xym=\"1.00000000 0.00000000 -1\"></point>\n"),
            std::string::npos)
      << text;
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. It also shows that the second call replaced the text of the first, which began with the
  // point (0, 1).
  EXPECT_EQ(text.rfind("<profile>\n<point xym=\"1.00000000 0.00000000 79\"></point>\n", 0), 0u) << text;
}

TEST_F(Helpers, HotspotList) {
  std::string text;
  // An empty list must give no text at all, not an empty hotspots2d element.
  WriteHotspotsXml({}, text);
  EXPECT_EQ(text, "");
  WriteHotspotsXml({{0.25, 0}, {-1, 2}}, text);
  EXPECT_EQ(text,
            "<hotspots2d>\n<hotspot xy=\"0.25000000 0.00000000\"></hotspot>\n"
            "<hotspot xy=\"-1.00000000 2.00000000\"></hotspot>\n</hotspots2d>\n");
}

// Drives the whole command: selection in, log text out. It takes the fill's outline relative to
// the user origin, which here lies on the middle of the fill's bottom edge, and appends the
// selected hotspots after the profile.
TEST_F(Helpers, CopyingAFillAsAProfile) {
  const API_Guid fill = Fill({{-0.5, 0}, {0.5, 0}, {0.5, 1}, {-0.5, 1}});
  const API_Guid hotspot = Hotspot(0.25, 0.5);
  // The fill is listed twice on purpose: a repeated guid must not make the command fail.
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
  // The answer has to be queued before the command runs, because the refusal opens a message box
  // during the call.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(CopyHotspotsXml());
  // One box in the log means that the successful copy above showed none. A refused copy also
  // leaves the log text empty.
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text.rfind("Please select a fill from floor plan.", 0), 0u);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find(". Plank profiles have the origin"), std::string::npos);
  EXPECT_EQ(LogText(), "");
  // The modifier state outlives the call, so Shift is released again right after it; otherwise the
  // last case would run with the key held.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  EXPECT_TRUE(CopyHotspotsXml());
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, false);
  // With the origin at (0, 0) the distant fill keeps its own coordinates, starting at (2, 2).
  EXPECT_NE(LogText().find("<point xym=\"2.00000000 2.00000000 15\"></point>"), std::string::npos);

  Host().UserSelect({hotspot});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(CopyHotspotsXml()) << "no fill";
}

// Rows hold x, y, an end marker and an edge offset. Without closing, the fourth corner carries the
// marker -1; with closing, the marker moves on to the added fifth row and the fourth goes back to
// 0.
TEST_F(Helpers, PolygonTables) {
  CklgeoPoly square;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) square.AddPoint(x, y);
  square.CloseContour();
  const std::vector<ParamRow> rows = PolyToParamRows(square, false);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], (ParamRow{0, 1, -1, 0}));
  const std::vector<ParamRow> closed = PolyToParamRows(square, true);
  ASSERT_EQ(closed.size(), 5u) << "the first point repeated";
  EXPECT_EQ(closed[3][2], 0);
  EXPECT_EQ(closed[4], (ParamRow{0, 0, -1, 0}));

  // One offset row moves exactly its edge; a second offset row is not used.
  std::vector<ParamRow> table = {{0, 0, 0, 0}, {1, 0, 0, 0.02}, {1, 1, 0, 0.5}, {0, 1, -1, 0}};
  // An offset belongs to the edge that starts at its row's point. Row 1 is (1, 0), so 0.02 pushes
  // the edge up to (1, 1) outwards and the area becomes 1.02 * 1. Had the 0.5 of row 2 been used,
  // the top would lie at 1.5 instead of 1.
  CklgeoPoly moved;
  ASSERT_TRUE(ParamRowsToPolyOffset(table, moved));
  double area = 0;
  ASSERT_TRUE(moved.GetArea(area));
  // The absolute value keeps the check independent of the sign an area may get from the contour's
  // direction.
  EXPECT_NEAR(std::fabs(area), 1.02, 1e-9) << "the right edge moved by 0.02";
  KlgeoBox box;
  moved.GetVertexBounds(box);
  EXPECT_NEAR(box.xMax, 1.02, 1e-9);
  EXPECT_NEAR(box.yMax, 1.0, 1e-9);
  table[1][3] = 0;
  // Both offsets must be cleared: with row 2 left at 0.5 the table would still have an offset row.
  table[2][3] = 0;
  EXPECT_FALSE(ParamRowsToPolyOffset(table, moved)) << "without an offset row";
}

TEST_F(Helpers, MaterialSymbols) {
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the blocks are loaded from it.
  std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName))
      << "<sparvik><materials><material id=\"M\" shape=\"rect\" thickness=\"0.045\" height=\"0.195\"/></materials></sparvik>";
  Blocks().Load(true);
  const XMLItem nodes = XMLItem::Parse(
      "<l><a id=\"m\"/><b id=\"M\" thickness=\"0.05\" height=\"mat_thickness*2\"/><c id=\"none\"/><d/></l>", "l");
  // One evaluator serves all the cases. Its hook is a plain pointer to a handler local to a block,
  // so each block sets its own before evaluating.
  kl::CEval eval;
  {
    CFrameMatEvalSymHandler symbols(nodes.GetChildByPath("a"), eval);
    eval.hook = &symbols;
    // Neither the id nor the symbol names depend on case: "m" finds material "M", and the sum is
    // 0.045 + 0.195 = 0.24.
    EXPECT_DOUBLE_EQ(eval.EvalX("mat_thickness + MAT_HEIGHT"), 0.24);
  }
  {
    CFrameMatEvalSymHandler symbols(nodes.GetChildByPath("b"), eval);
    eval.hook = &symbols;
    EXPECT_DOUBLE_EQ(eval.EvalX("mat_thickness"), 0.05) << "the node's own number";
    // The node's height text would give 0.05 * 2 = 0.1 if it were evaluated; 0.195 shows that it
    // is passed over.
    EXPECT_DOUBLE_EQ(eval.EvalX("mat_height"), 0.195) << "an expression is no number: the material's";
  }
  {
    // An unknown id does not fail here in the constructor. It comes out as an evaluation error
    // once a symbol is asked for, unlike the missing id at the end of the test, which throws at
    // once.
    CFrameMatEvalSymHandler symbols(nodes.GetChildByPath("c"), eval);
    eval.hook = &symbols;
    double value = 0;
    EXPECT_FALSE(eval.Eval("mat_height", value));
    EXPECT_STREQ(eval.GetError(), "Material none is missing, please check element definition or SparvikBlocks.xml");
  }
  // The last handler has gone out of scope, so the hook is cleared before the evaluator is used
  // again.
  eval.hook = nullptr;
  EXPECT_THROW(CFrameMatEvalSymHandler(nodes.GetChildByPath("d"), eval), std::runtime_error);
}

TEST_F(Helpers, ElementVolumeFromTheHostsQuantities) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  double volume = -1;
  ASSERT_TRUE(GetElemVolume(wall, volume));
  EXPECT_NEAR(volume, 5 * 0.3 * 2.7, 1e-9);

  // The -1 is a sentinel: it must still be there after both failing calls, which shows that the
  // output is left untouched on failure.
  volume = -1;
  EXPECT_FALSE(GetElemVolume(line, volume)) << "a line has no volume";
  // The last argument limits the failure to one call, so the same wall can be measured again
  // below.
  Host().FailFunction(HostAPI::Slot::HostDatabase, APIERR_GENERAL, 1);
  EXPECT_FALSE(GetElemVolume(wall, volume)) << "a failing host gives no volume";
  EXPECT_EQ(volume, -1);
  EXPECT_TRUE(GetElemVolume(wall, volume)) << "only the one call failed";
}

TEST_F(Helpers, PatternLists) {
  EXPECT_TRUE(MatchAnyOf("WEATHR", "STUD*|WEAT??"));
  EXPECT_FALSE(MatchAnyOf("WEATHR", "STUD*|WEAT?"));
  EXPECT_FALSE(MatchAnyOf("WEATHR", "|"));
  EXPECT_FALSE(MatchAnyOf("", "|"));
  EXPECT_TRUE(MatchAnyOf("plate", "|*"));
}

}  // namespace

#include "Plank/PlankTimber.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "SpXml/XMLException.hpp"
#include "TimberFixture.hpp"

namespace {

// A plane of the model: origin 0, x along world x, y and normal as given.
CPlanePoly PlaneOf(const Vec3D& y, const Vec3D& n) {
  CPlanePoly plane;
  plane.SetFrame(PlaneEq{n.x, n.y, n.z, 0}, {1, 0, 0}, y, {0, 0, 0});
  return plane;
}
// A wall's face seen from the outside (normal × y runs along x: orientation +1).
const CPlanePoly kWall = PlaneOf({0, 0, 1}, {0, 1, 0});
// The floor seen from above (normal × y runs against x: orientation −1).
const CPlanePoly kFloor = PlaneOf({0, 1, 0}, {0, 0, 1});

// Builds a plank from a material node and keeps what came out. The arguments live as long as the
// test, so keepDirection, offset and alignment stay in force over later calls of Make until the
// test changes them.
struct PlankFromMaterial : coretest::TimberFixture {
  CFramePlankHandlerPlank plank;
  CFramePlankFromMaterial args;
  CFramePlankFrame frame;

  void Make(const char* node, API_Coord begin, API_Coord end, const CPlanePoly& plane = kWall) {
    args.node = node != nullptr ? XMLItem::Parse(node) : XMLItem();
    args.begin = begin;
    args.end = end;
    // This call also writes back into the arguments: the tests read the reversed flag and the
    // material found from there. The frame is read afterwards, from the finished plank.
    CreatePlankFromMaterial(plank, plane, args);
    plank.GetBottomLine3D(frame);
  }
  double Rot() {
    double r = 0;
    plank.GetParams().GetNum("iRotAngle", r);
    return r;
  }
  // The plank's extent across the floor line y = 0 over its eight corners.
  void CrossExtent(double& lo, double& hi) const {
    // The start values lie far outside the model, so the first corner replaces both. The extent is
    // read from the model's z, which is the plane's y for the wall plane.
    lo = 1e9;
    hi = -1e9;
    for (const FrameVec* at : {&frame.S, &frame.E})
      for (int corner = 0; corner < 4; ++corner) {
        FrameVec p;
        frame.CornerPoint(*at, corner, p);
        lo = std::min(lo, p.z);
        hi = std::max(hi, p.z);
      }
  }
};

::testing::AssertionResult SamePoint(const FrameVec& p, double x, double y, double z) {
  // A failure prints the actual point beside the expected one, which a bare true or false could
  // not do.
  if (std::fabs(p.x - x) > 1e-9 || std::fabs(p.y - y) > 1e-9 || std::fabs(p.z - z) > 1e-9)
    return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ", " << p.z << ") is not (" << x << ", " << y
                                         << ", " << z << ")";
  return ::testing::AssertionSuccess();
}

TEST_F(PlankFromMaterial, ALineBackwardsIsTurnedUnlessTheMaterialKeepsIt) {
  const struct {
    const char* node;
    bool reversed;
  } cases[] = {{R"(<m id="C24-45x145"/>)", true}, {R"(<m id="Keep"/>)", false}, {R"(<m id="Shaped"/>)", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    // The line is drawn from x = 2 to x = 0. When it is turned, the plank starts at 0 and ends at
    // 2; otherwise it keeps the drawn ends. The depth direction stays on the wall's normal either
    // way.
    Make(c.node, {2, 0}, {0, 0});
    EXPECT_EQ(args.reversed, c.reversed);
    EXPECT_TRUE(SamePoint(frame.S, c.reversed ? 0 : 2, 0, 0));
    EXPECT_TRUE(SamePoint(frame.E, c.reversed ? 2 : 0, 0, 0));
    EXPECT_TRUE(SamePoint(frame.Z, 0, 1, 0));
    ASSERT_NE(args.material, nullptr);
    EXPECT_NEAR(frame.H, args.material->height, 1e-9);
  }
  args.keepDirection = true;
  Make(R"(<m id="C24-45x145"/>)", {2, 0}, {0, 0});
  EXPECT_FALSE(args.reversed);
  // Reset before the next case, which needs the turning to be active again.
  args.keepDirection = false;
  Make(R"(<m id="C24-45x145"/>)", {0, 2}, {0, 0});
  EXPECT_TRUE(args.reversed) << "a vertical line runs upwards";
  EXPECT_TRUE(SamePoint(frame.E, 0, 0, 2));

  // Caught by hand instead of with a throw macro, because the message has to name the missing id.
  try {
    Make(R"(<m id="No-such"/>)", {0, 0}, {2, 0});
    FAIL() << "an unknown material";
  } catch (const XMLException& e) {
    EXPECT_NE(std::string(e.what()).find("Material id=No-such not found in SparvikBlocks.xml."), std::string::npos)
        << e.what();
  }
}

// The node's angle is an expression in degrees, the parameter is in radians. Subtracting the
// rotation of a plank without an angle leaves the node's share. The floor's orientation of -1
// makes it -90, and drawing the line backwards changes the sign once more, to +90.
TEST_F(PlankFromMaterial, RotationFollowsThePlanesOrientation) {
  const struct {
    const CPlanePoly* plane;
    API_Coord begin, end;
    double turn;
  } cases[] = {{&kWall, {0, 0}, {2, 0}, 90}, {&kFloor, {0, 0}, {2, 0}, -90}, {&kFloor, {2, 0}, {0, 0}, 90}};
  for (const auto& c : cases) {
    Make(R"(<m id="C24-45x145"/>)", c.begin, c.end, *c.plane);
    const double plain = Rot();
    Make(R"(<m id="C24-45x145" rotangle="45 * 2"/>)", c.begin, c.end, *c.plane);
    EXPECT_NEAR(Rot() - plain, c.turn * kPi / 180, 1e-9);
  }
}

TEST_F(PlankFromMaterial, NodeSizesAndOffsetsUseTheMaterialsSymbols) {
  // With a section of 0.045 by 0.145 the expressions give 0.045 * 2 = 0.09 and 0.145 - 0.045 =
  // 0.1. The offset xoff moves the start along the line, zoff along the plane's normal.
  Make(R"(<m id="C24-45x145" thickness="mat_thickness * 2" height="mat_height - 0.045" zoff="0.1" xoff="0.5"/>)",
       {0, 0}, {2, 0});
  EXPECT_NEAR(frame.W, 0.09, 1e-9);
  EXPECT_NEAR(frame.H, 0.1, 1e-9);
  EXPECT_TRUE(SamePoint(frame.S, 0.5, 0.1, 0));
  args.offset = 0.2;
  Make(R"(<m id="C24-45x145"/>)", {0, 0}, {2, 0});
  EXPECT_TRUE(SamePoint(frame.S, 0, 0.2, 0)) << "moved along the normal";
  EXPECT_THROW(Make(R"(<m id="C24-45x145" thickness="mat_thickness +"/>)", {0, 0}, {2, 0}), std::runtime_error);
}

// The section is 0.045 across the line. Centred it reaches 0.0225 to both sides, and no alignment
// gives the same as 0; -1 and 1 put the whole width below or above the line.
TEST_F(PlankFromMaterial, AlignmentPutsTheSectionBesideTheLine) {
  const struct {
    int alignment;
    double lo, hi;
  } cases[] = {{kAlignNone, -0.0225, 0.0225}, {0, -0.0225, 0.0225}, {-1, -0.045, 0}, {1, 0, 0.045}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    args.alignment = c.alignment;
    Make(R"(<m id="C24-45x145"/>)", {0, 0}, {2, 0});
    double lo = 0, hi = 0;
    CrossExtent(lo, hi);
    EXPECT_NEAR(lo, c.lo, 1e-9);
    EXPECT_NEAR(hi, c.hi, 1e-9);
  }
}

// Placeholders are replaced wherever they occur, and a name equal to the id is dropped together
// with its brackets. A null pattern gives the id, or the section's two sizes when the material is
// unknown and no base material is set.
TEST_F(PlankFromMaterial, SizeTextNamesTheMaterialOrTheSection) {
  const struct {
    const char* material;
    const char* base;
    const char* pattern;
    std::string expected;
  } cases[] = {
      {"C24-45x145", "", "[id] ([name]) [id]", "C24-45x145 (C24 45x145) C24-45x145"},
      {"C24-45x95", "", "[id] ([name])", "C24-45x95"},  // its name is its id
      {"C24-45x145", "", nullptr, "C24-45x145"},
      {"Free", "", nullptr, FormatLengthText(0.045) + "x" + FormatLengthText(0.095)},
      {"Free", "C24-45x95", nullptr, "Free"},
  };
  // One plank without a material node serves all the cases; they change just its two id
  // parameters, so its section stays the same.
  Make(nullptr, {0, 0}, {2, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.material);
    plank.GetParams().SetStr("iMatId", c.material);
    plank.GetParams().SetStr("iMatIdBase", c.base);
    EXPECT_EQ(GetPlankSizeText(plank, c.pattern), c.expected);
  }
}

// Takes the polygon through a library part's array parameter and back. The array starts with one
// row of four columns and must grow to one row per corner.
TEST_F(PlankFromMaterial, PolygonTablesThroughAParameter) {
  CklgeoPoly square;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) square.AddPoint(x, y);
  square.CloseContour();
  ASSERT_TRUE(square.Finish());
  kl::CParamHandler p;
  ASSERT_TRUE(p.OpenLibPart(
      Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Outline", GS::Guid::Generate(), 1, 1,
                                            {SpHost::NumberArrayParam("iPoly", HostParType::RealNum, 1, 4, {})}))));
  kl::CParamArrayRef table;
  ASSERT_TRUE(p.GetArrayParam("iPoly", table));
  ASSERT_TRUE(PolyToParamTable(square, table, false));
  ASSERT_EQ(table.Rows(), 4);
  EXPECT_EQ(table.GetNum(2, 0), 1);
  EXPECT_EQ(table.GetNum(3, 2), -1) << "the contour's last row";
  // Row 1, column 3, both counted from zero: the offset of the edge from (1, 0) to (1, 1), which
  // moves the right side to 1.02.
  table.SetNum(1, 3, 0.02);
  CklgeoPoly moved;
  ASSERT_TRUE(ParamTableToPolyOffset(table, moved));
  KlgeoBox box;
  moved.GetVertexBounds(box);
  EXPECT_NEAR(box.xMax, 1.02, 1e-9);
}

}  // namespace
