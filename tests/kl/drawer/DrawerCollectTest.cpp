// Collecting into the element drawer: states, the copy path of plain 2D elements and
// its clip test, and the conversion of every kind of shape primitive.
#include <cmath>

#include "DrawerTestUtil.hpp"

namespace {

using namespace DrawerTest;
using Drawer = CAcadElemDrawer;

struct CollectTest : Fixture {};

// --- states ----------------------------------------------------------------------------------

TEST_F(CollectTest, IdleDrawerRefusesEverything) {
  const HostElementRecord hatch = Read(Test().Create(SpHost::MakeHatch({{0, 0}, {1, 0}, {1, 1}}, 1)));
  Drawer d;
  EXPECT_EQ(d.DrawElem(hatch), APIERR_GENERAL);
  API_Box out{1, 2, 3, 4};
  EXPECT_EQ(d.CreateExlodedElems(0, 0, 0.0, nullptr, &out), APIERR_GENERAL);
  EXPECT_GT(out.xMin, out.xMax);  // the out bounds are emptied first
  EXPECT_EQ(d.CreateCollected(0, 0, 0, 0, nullptr, false), APIERR_GENERAL);

  // Collecting but with nothing collected: no content, nothing to create.
  d.BeginCollect();
  EXPECT_EQ(d.CreateCollected(0, 0, 0, 0, nullptr, false), APIERR_GENERAL);
  EXPECT_EQ(d.CreateExlodedElems(0, 0, 0.0, nullptr, nullptr), APIERR_GENERAL);
}

TEST_F(CollectTest, ResetStartsOverAndReadsTheDrawingScale) {
  SetDrawingScale(50.0);
  const Int32 blocks = BMLiveBlockCount();
  const HostElementRecord hatch = Read(Test().Create(SpHost::MakeHatch({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 1)));
  Drawer d;
  const API_Box clip{0, 0, 10, 5};
  EXPECT_EQ(d.BeginCollect(&clip), NoError);
  EXPECT_EQ(d.state, Drawer::kStateCollecting);
  EXPECT_EQ(d.drawingScale, 50.0);
  EXPECT_TRUE(d.clipping);
  EXPECT_TRUE(d.clipPoly.IsFinished());
  EXPECT_TRUE(d.clipPoly.IsPointInside(10, 5, true));
  EXPECT_FALSE(d.clipPoly.IsPointInside(10.1, 5, true));
  ASSERT_EQ(d.DrawElem(hatch), NoError);
  ASSERT_EQ(d.items.size(), 1u);
  EXPECT_GT(BMLiveBlockCount(), blocks);

  EXPECT_EQ(d.Reset(), NoError);
  EXPECT_EQ(d.state, Drawer::kStateIdle);
  EXPECT_FALSE(d.clipping);
  EXPECT_FALSE(d.hasContent);
  EXPECT_TRUE(d.items.empty());
  EXPECT_EQ(d.clipBox.xMin, -Drawer::kFar);
  EXPECT_EQ(d.clipBox.yMax, Drawer::kFar);
  EXPECT_GT(d.bounds.xMin, d.bounds.xMax);
  EXPECT_EQ(BMLiveBlockCount(), blocks);  // the item memos are gone

  // A refused scale read is reported by both, and collecting starts all the same.
  Host().FailFunction(HostAPI::Slot::HostDatabase, APIERR_BADDATABASE, 1);
  EXPECT_EQ(d.BeginCollect(), APIERR_BADDATABASE);
  EXPECT_EQ(d.state, Drawer::kStateCollecting);
  EXPECT_EQ(d.drawingScale, 50.0);
}

// --- copy path -------------------------------------------------------------------------------

TEST_F(CollectTest, PlainElementsAreCopiedWithTheirMemo) {
  const HostElementRecord hatch = Read(Test().Create(SpHost::MakeHatch({{0, 0}, {2, 0}, {2, 1}}, 1)));
  const HostElementRecord pline = Read(Test().Create(SpHost::MakePolyLine({{3, 0}, {4, 2}, {5, 0}})));
  const HostElementRecord arc = Read(Test().Create(SpHost::MakeArc({0, 5}, 1.0, 0.0, 1.0)));
  Drawer d;
  d.BeginCollect();
  for (const HostElementRecord* e : {&hatch, &pline, &arc}) ASSERT_EQ(d.DrawElem(*e), NoError);
  ASSERT_EQ(d.items.size(), 3u);
  EXPECT_TRUE(d.hasContent);
  EXPECT_EQ(gScriptCalls, 0);
  for (size_t i = 0; i < 3; ++i) {
    const HostElementRecord& src = i == 0 ? hatch : i == 1 ? pline : arc;
    EXPECT_EQ(d.items[i].source, src.header.guid);
    EXPECT_EQ(std::memcmp(&d.items[i].record, &src, sizeof src), 0) << i;
  }
  EXPECT_EQ(CoordCount(d.items[0].memo), 5);  // 1-based, closed by a repeat
  EXPECT_EQ(CoordCount(d.items[1].memo), 4);
  EXPECT_EQ(Coords(d.items[1].memo)[2].y, 2.0);
  // The extent of the three host boxes.
  EXPECT_EQ(d.bounds.xMin, -1.0);
  EXPECT_EQ(d.bounds.yMin, 0.0);
  EXPECT_EQ(d.bounds.xMax, 5.0);
  EXPECT_EQ(d.bounds.yMax, 6.0);
}

TEST_F(CollectTest, ClipBoxDecidesWhetherAPlainElementIsCopied) {
  // A 1 x 1 hatch at x0 against the clip box (0, 0)-(10, 10).
  struct Case {
    const char* name;
    double x0;
    bool kept;
  } cases[] = {
      {"inside", 4.0, true},
      {"across the edge", 9.5, true},
      {"touching the edge", 10.0, true},
      {"within the tolerance", 10.0 + 0.5e-5, true},
      {"just beyond", 10.0 + 2e-5, false},
      {"far outside", 20.0, false},
      {"left of it", -1.0 - 2e-5, false},
  };
  const API_Box clip{0, 0, 10, 10};
  for (const Case& c : cases) {
    const HostElementRecord hatch =
        Read(Test().Create(SpHost::MakeHatch({{c.x0, 2}, {c.x0 + 1, 2}, {c.x0 + 1, 3}, {c.x0, 3}}, 1)));
    Drawer d;
    d.BeginCollect(&clip);
    EXPECT_EQ(d.DrawElem(hatch), NoError) << c.name;
    EXPECT_EQ(d.items.size(), c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(d.hasContent, c.kept) << c.name;
    EXPECT_EQ(d.bounds.xMin <= d.bounds.xMax, c.kept) << c.name;
  }
}

TEST_F(CollectTest, FailedReadOfACopiedElementIsReturned) {
  const Int32 blocks = BMLiveBlockCount();
  const HostElementRecord hatch = Read(Test().Create(SpHost::MakeHatch({{0, 0}, {2, 0}, {2, 1}}, 1)));
  Drawer d;
  d.BeginCollect();
  Host().FailFunction(HostAPI::Slot::HostElementGetMemo, APIERR_MEMFULL, 1);
  EXPECT_EQ(d.DrawElem(hatch), APIERR_MEMFULL);
  EXPECT_TRUE(d.items.empty());
  EXPECT_FALSE(d.hasContent);
  EXPECT_EQ(d.bounds.xMax, 2.0);  // the box still counts
  Host().FailFunction(HostAPI::Slot::ACAPI_Element_Get, APIERR_DELETED, 1);
  EXPECT_EQ(d.DrawElem(hatch), APIERR_DELETED);
  EXPECT_TRUE(d.items.empty());
  EXPECT_EQ(BMLiveBlockCount(), blocks);
}

// --- primitives --------------------------------------------------------------------------------

TEST_F(CollectTest, LinePrimitivesAreCutToTheirEntryAndExit) {
  UseScriptedDrawing();
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"1st"});
  Host().MutableDb().currentStory = 1;
  struct Case {
    const char* name;
    API_Coord a, b;
    bool kept;
    API_Coord ka, kb;
  } cases[] = {
      {"inside", {2, 2}, {8, 3}, true, {2, 2}, {8, 3}},
      {"across", {-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
      {"leaving", {5, 5}, {15, 5}, true, {5, 5}, {10, 5}},
      {"entering", {5, -5}, {5, 5}, true, {5, 0}, {5, 5}},
      {"diagonal through corners", {-5, 15}, {15, -5}, true, {0, 10}, {10, 0}},
      {"on the border", {-5, 10}, {15, 10}, true, {0, 10}, {10, 10}},
      {"outside", {12, 0}, {12, 10}, false, {}, {}},
      {"touching a corner", {5, 15}, {15, 5}, false, {}, {}},
  };
  const HostElementRecord wall = Wall();
  const API_Box clip{0, 0, 10, 10};
  for (const Case& c : cases) {
    gScript = {Line(c.a.x, c.a.y, c.b.x, c.b.y)};
    Drawer d;
    d.BeginCollect(&clip);
    EXPECT_EQ(d.DrawElem(wall), NoError) << c.name;
    ASSERT_EQ(d.items.size(), c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(d.hasContent, c.kept) << c.name;
    if (!c.kept) continue;
    const HostElementRecord& r = d.items[0].record;
    EXPECT_EQ(r.header.typeID, HostElemType::Line);
    EXPECT_TRUE(Near(r.line.begC.x, c.ka.x) && Near(r.line.begC.y, c.ka.y)) << c.name;
    EXPECT_TRUE(Near(r.line.endC.x, c.kb.x) && Near(r.line.endC.y, c.kb.y)) << c.name;
    EXPECT_TRUE(Near(d.bounds.xMin, std::fmin(c.ka.x, c.kb.x)) && Near(d.bounds.yMax, std::fmax(c.ka.y, c.kb.y)))
        << c.name;
  }

  // Without a clip box the line stays whole, with the primitive's values.
  gScript = {Line(-5, 5, 15, 5)};
  Drawer d;
  d.BeginCollect();
  ASSERT_EQ(d.DrawElem(wall), NoError);
  ASSERT_EQ(d.items.size(), 1u);
  const Drawer::Item& item = d.items[0];
  EXPECT_EQ(item.source, wall.header.guid);
  EXPECT_EQ(item.record.line.begC.x, -5.0);
  EXPECT_EQ(item.record.line.endC.x, 15.0);
  EXPECT_EQ(item.record.line.pen, 3);
  EXPECT_EQ(item.record.line.ltypeInd, 2);
  EXPECT_EQ(item.record.line.lineWidth, 0.25);
  EXPECT_EQ(item.record.line.drwIndex, 7);
  EXPECT_EQ(item.record.header.layer, 1);
  EXPECT_EQ(item.record.header.floorInd, 1);  // the host's current story
  EXPECT_EQ(d.story, 1);
}

TEST_F(CollectTest, TextPrimitivesMoveToTheirBaseLineAndDropOutsideTheClip) {
  UseScriptedDrawing();
  SetDrawingScale(100.0);
  // Font 1 gets distinct metrics; font 3 names font 1 as its substitute.
  HostFontAttr& f1 = Host().MutableDb().FindAttribute(HostAttrType::Font, 1)->rec.font;
  f1.capHeight = 0.7;
  f1.internalLeading = 0.2;
  f1.externalLeading = 0.1;
  ASSERT_EQ(Host().Db().FindAttribute(HostAttrType::Font, 3)->rec.font.substitute, 1);
  const HostElementRecord wall = Wall();
  const double angle = 0.5;
  const double x = 0.001 * 2.5 * 100.0;  // 0.25 m
  struct Case {
    const char* name;
    Int16 font;
    double shift;
  } cases[] = {
      {"own metrics", 1, (0.1 + 0.2) * x / (0.7 + 0.1 + 0.2) + x + 0.075 * x},
      {"substitute's metrics", 3, (0.1 + 0.2) * x / (0.7 + 0.1 + 0.2) + x + 0.075 * x},
      {"unreadable font", 99, x + 0.075 * x},
  };
  for (const Case& c : cases) {
    gScript = {Text({1, 1}, 2.5, angle, c.font, u"Tr\u00e4")};
    Drawer d;
    d.BeginCollect();
    ASSERT_EQ(d.DrawElem(wall), NoError) << c.name;
    ASSERT_EQ(d.items.size(), 1u) << c.name;
    const HostTextPart& t = d.items[0].record.text;
    EXPECT_EQ(d.items[0].record.header.typeID, HostElemType::Text);
    EXPECT_TRUE(Near(t.loc.x, 1.0 - c.shift * std::sin(angle))) << c.name << " " << t.loc.x;
    EXPECT_TRUE(Near(t.loc.y, 1.0 + c.shift * std::cos(angle))) << c.name << " " << t.loc.y;
    EXPECT_EQ(t.size, 250.0);
    EXPECT_EQ(t.angle, angle);
    EXPECT_EQ(t.font, c.font);
    EXPECT_EQ(t.faceBits, 2);
    EXPECT_EQ(t.pen, 3);
    EXPECT_EQ(t.widthFactor, 1.0);
    EXPECT_EQ(t.spacingFactor, 1.0);
    EXPECT_EQ(t.drwIndex, 7);
    EXPECT_EQ(TextOf(d.items[0].memo), "Tr\xC3\xA4");
    EXPECT_EQ(d.bounds.xMin, t.loc.x);
    EXPECT_EQ(d.bounds.yMax, t.loc.y);
  }

  // Only the 8-bit text: taken from the host's default code into UTF-8.
  ScriptPrim only8 = Text({1, 1}, 2.5, 0.0, 1, u"caf\u00e9");
  only8.hasText16 = false;
  gScript = {only8};
  Drawer d;
  d.BeginCollect();
  ASSERT_EQ(d.DrawElem(wall), NoError);
  ASSERT_EQ(d.items.size(), 1u);
  EXPECT_EQ(TextOf(d.items[0].memo), "caf\xC3\xA9");

  // The position decides: a text whose anchor lies left of the clip box is dropped
  // although its letters would reach into it; with option 0x1 no text is kept at all.
  const API_Box clip{0, 0, 10, 10};
  gScript = {Text({-0.01, 5}, 2.5, 0.0, 1, u"long text reaching in"), Text({5, 5}, 2.5, 0.0, 1, u"in")};
  d.BeginCollect(&clip);
  ASSERT_EQ(d.DrawElem(wall), NoError);
  ASSERT_EQ(d.items.size(), 1u);
  EXPECT_EQ(TextOf(d.items[0].memo), "in");
  d.options = Drawer::kOptNoTexts;
  d.BeginCollect(&clip);
  ASSERT_EQ(d.DrawElem(wall), NoError);
  EXPECT_TRUE(d.items.empty());
  EXPECT_FALSE(d.hasContent);
}

TEST_F(CollectTest, ArcPrimitives) {
  UseScriptedDrawing();
  const HostElementRecord wall = Wall();
  const double pi = std::acos(-1.0);
  // A quarter circle near 1, an ellipse, and a quarter circle outside the clip box.
  gScript = {Arc({0, 0}, 2.0, 0.0, pi / 2, 1.0 + 0.5e-5), Arc({5, 5}, 2.0, 0.0, pi, 0.5, pi / 2),
             Arc({20, 20}, 1.0, 0.0, pi / 2)};
  const API_Box clip{-1, -1, 10, 10};
  Drawer d;
  d.BeginCollect(&clip);
  ASSERT_EQ(d.DrawElem(wall), NoError);
  ASSERT_EQ(d.items.size(), 2u);
  const HostArcPart& circ = d.items[0].record.arc;
  EXPECT_EQ(d.items[0].record.header.typeID, HostElemType::Arc);
  EXPECT_EQ(circ.ratio, 1.0);
  EXPECT_EQ(circ.r, 2.0);
  EXPECT_EQ(circ.endAng, pi / 2);
  EXPECT_EQ(circ.pen, 3);
  EXPECT_EQ(circ.drwIndex, 7);
  const HostArcPart& ell = d.items[1].record.arc;
  EXPECT_EQ(ell.ratio, 0.5);
  EXPECT_EQ(ell.mainAxisDir, pi / 2);
  // The extent: the quarter circle (0, 0)-(2, 2) and the upper half ellipse turned by
  // 90 degrees, which spans x 4..5 and y 3..7.
  EXPECT_TRUE(Near(d.bounds.xMin, 0.0));
  EXPECT_TRUE(Near(d.bounds.yMin, 0.0));
  EXPECT_TRUE(Near(d.bounds.xMax, 5.0));
  EXPECT_TRUE(Near(d.bounds.yMax, 7.0));
  const API_Box e = Drawer::ArcBox(ell);
  EXPECT_TRUE(Near(e.xMin, 4.0) && Near(e.xMax, 5.0) && Near(e.yMin, 3.0) && Near(e.yMax, 7.0));
}

TEST_F(CollectTest, PolylinePrimitives) {
  UseScriptedDrawing();
  const HostElementRecord wall = Wall();
  const API_Box clip{0, 0, 10, 10};
  gScript = {PolyLine({{-5, -5}, {5, 5}, {20, 5}}), PolyLine({{-5, -5}, {-5, 20}, {20, 20}})};
  Drawer d;
  d.BeginCollect(&clip);
  ASSERT_EQ(d.DrawElem(wall), NoError);
  // The second has no point in the clip box; the first is kept whole, and only its
  // point inside counts for the extent.
  ASSERT_EQ(d.items.size(), 1u);
  const Drawer::Item& p = d.items[0];
  EXPECT_EQ(p.record.header.typeID, HostElemType::PolyLine);
  EXPECT_EQ(p.record.polyLine.nCoords, 3);
  EXPECT_EQ(p.record.polyLine.pen, 3);
  EXPECT_EQ(p.record.polyLine.drwIndex, 7);
  ASSERT_EQ(CoordCount(p.memo), 4);
  EXPECT_EQ(Coords(p.memo)[3].x, 20.0);
  EXPECT_EQ(d.bounds.xMin, 5.0);
  EXPECT_EQ(d.bounds.xMax, 5.0);

  // Taken apart: an open polyline gives its segments and no closing one.
  gScript = {PolyLine({{1, 1}, {4, 1}, {4, 4}})};
  d.options = Drawer::kOptExplode;
  d.BeginCollect();
  ASSERT_EQ(d.DrawElem(wall), NoError);
  ASSERT_EQ(d.items.size(), 2u);
  for (const Drawer::Item& item : d.items) EXPECT_EQ(item.record.header.typeID, HostElemType::Line);
  EXPECT_EQ(d.items[1].record.line.begC.x, 4.0);
  EXPECT_EQ(d.items[1].record.line.endC.y, 4.0);
  EXPECT_EQ(d.items[1].record.line.pen, 3);
}

TEST_F(CollectTest, PolygonPrimitives) {
  UseScriptedDrawing();
  const HostElementRecord wall = Wall();
  const std::vector<API_Coord> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const std::vector<API_Coord> hole{{0.5, 0.5}, {1, 0.5}, {1, 1}};
  ScriptPrim noLine = Polygon({square}, false);
  noLine.prim.header.ltypeInd = 0;
  noLine.prim.header.lineWidth = 0.0;
  gScript = {Polygon({square}, true),                    // a hatch with its own fill
             HatchBegin(HostPrimKind::HatchBorderBeg, 9, 10, 11),
             Polygon({square}, true),                    // the announced fill instead
             Kind(HostPrimKind::HatchBorderEnd),
             Polygon({square}, true),                    // its own again
             Polygon({square}, false),                   // an outline
             noLine,                                     // no line type, no width: nothing
             Polygon({square, hole}, false)};            // two contours: its 7 edges
  Drawer d;
  d.BeginCollect();
  ASSERT_EQ(d.DrawElem(wall), NoError);
  ASSERT_EQ(d.items.size(), 4u + 7u);
  struct Fill {
    Int32 fill;
    Int16 fillPen, bkgPen;
  } fills[] = {{4, 5, 6}, {9, 10, 11}, {4, 5, 6}};
  for (int i = 0; i < 3; ++i) {
    const HostHatchPart& h = d.items[size_t(i)].record.hatch;
    EXPECT_EQ(d.items[size_t(i)].record.header.typeID, HostElemType::Hatch);
    EXPECT_EQ(h.fillInd, fills[i].fill) << i;
    EXPECT_EQ(h.fillPen, fills[i].fillPen) << i;
    EXPECT_EQ(h.bkgPen, fills[i].bkgPen) << i;
    EXPECT_EQ(h.contPen, 3);
    EXPECT_EQ(h.nCoords, 5);
    EXPECT_EQ(h.nSubPolys, 1);
    EXPECT_EQ(h.drwIndex, 7);
    EXPECT_EQ(CoordCount(d.items[size_t(i)].memo), 6);
  }
  EXPECT_EQ(d.items[3].record.header.typeID, HostElemType::PolyLine);
  EXPECT_EQ(d.items[3].record.polyLine.nCoords, 5);
  double holeEdges = 0, outerEdges = 0;
  for (size_t i = 4; i < d.items.size(); ++i) {
    const HostLinePart& l = d.items[i].record.line;
    ASSERT_EQ(d.items[i].record.header.typeID, HostElemType::Line);
    EXPECT_EQ(l.pen, 3);
    EXPECT_EQ(l.ltypeInd, 2);
    const double len = std::hypot(l.endC.x - l.begC.x, l.endC.y - l.begC.y);
    (l.begC.x > 0.25 && l.begC.x < 1.25 && l.begC.y > 0.25 ? holeEdges : outerEdges) += len;
  }
  EXPECT_TRUE(Near(outerEdges, 8.0));
  EXPECT_TRUE(Near(holeEdges, 1.0 + std::sqrt(0.5)));

  // Everything taken apart: the filled square with an arc edge arrives as three lines
  // and the arc, and nothing else is kept.
  ScriptPrim rounded = Polygon({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, true);
  rounded.arcs = {{2, 3, std::acos(-1.0)}};  // (2, 0) -> (2, 2) bulging out
  rounded.prim.poly.nArcs = 1;
  gScript = {rounded};
  d.options = Drawer::kOptExplode;
  d.BeginCollect();
  ASSERT_EQ(d.DrawElem(wall), NoError);
  int lines = 0, arcs = 0;
  for (const Drawer::Item& item : d.items) {
    lines += item.record.header.typeID == HostElemType::Line;
    if (item.record.header.typeID != HostElemType::Arc) continue;
    ++arcs;
    EXPECT_TRUE(Near(item.record.arc.origC.x, 2.0) && Near(item.record.arc.origC.y, 1.0));
    EXPECT_TRUE(Near(item.record.arc.r, 1.0));
  }
  EXPECT_EQ(lines, 3);
  EXPECT_GE(arcs, 1);  // a half circle may come as two quarters
  EXPECT_EQ(size_t(lines + arcs), d.items.size());
  EXPECT_TRUE(Near(d.bounds.xMax, 3.0));

  // Arrays that disagree with the counts are refused, not read.
  ScriptPrim bad = Polygon({square}, true);
  bad.ends[1] = 9;
  gScript = {bad, Line(0, 0, 1, 1)};
  d.options = 0;
  d.BeginCollect();
  EXPECT_EQ(d.DrawElem(wall), APIERR_BADPOLY);
  EXPECT_EQ(d.items.size(), 1u);  // the primitives after it still come
}

TEST_F(CollectTest, PictureWithoutPrimitivesCountsItsBoxOnlyInsideTheClip) {
  UseScriptedDrawing();
  const HostElementRecord wall = Wall();  // host box (0, 0)-(5, 0.3)
  gScript = {Kind(HostPrimKind::PictureBeg)};
  const API_Box near{4, 0, 10, 10}, far{7, 0, 10, 10};
  Drawer d;
  d.BeginCollect(&near);
  ASSERT_EQ(d.DrawElem(wall), NoError);
  EXPECT_TRUE(d.pictureSeen);
  EXPECT_FALSE(d.hasContent);
  EXPECT_TRUE(d.items.empty());
  EXPECT_EQ(d.bounds.xMin, 0.0);
  EXPECT_EQ(d.bounds.xMax, 5.0);
  d.BeginCollect(&far);
  ASSERT_EQ(d.DrawElem(wall), NoError);
  EXPECT_GT(d.bounds.xMin, d.bounds.xMax);
  d.BeginCollect();  // and not at all without a clip box
  ASSERT_EQ(d.DrawElem(wall), NoError);
  EXPECT_GT(d.bounds.xMin, d.bounds.xMax);
}

TEST_F(CollectTest, PrimitivePathFailures) {
  UseScriptedDrawing();
  const HostElementRecord wall = Wall();
  const Int32 blocks = BMLiveBlockCount();
  Drawer d;
  d.BeginCollect();

  // The story settings are read per element; their handle is not kept.
  gScript = {Line(0, 0, 1, 0)};
  ASSERT_EQ(d.DrawElem(wall), NoError);
  d.FreeItemMemos();
  EXPECT_EQ(BMLiveBlockCount(), blocks);
  Host().FailFunction(HostAPI::Slot::HostEnvironment, APIERR_GENERAL, 1);
  EXPECT_EQ(d.DrawElem(wall), APIERR_GENERAL);
  EXPECT_EQ(gScriptCalls, 1);

  // The host's own failure of the drawing is not hidden.
  gScriptAnswer = APIERR_BADID;
  EXPECT_EQ(d.DrawElem(wall), APIERR_BADID);
  gScriptAnswer = NoError;

  // Memory running out while a text memo is made: MEMFULL, nothing kept, nothing leaked;
  // the next primitive is converted again.
  gScript = {Text({0, 0}, 2.5, 0, 1, u"x"), Line(0, 0, 1, 0)};
  d.BeginCollect();
  gFailAllocAt = 0;
  EXPECT_EQ(d.DrawElem(wall), APIERR_MEMFULL);
  gFailAllocAt = -1;
  ASSERT_EQ(d.items.size(), 1u);
  EXPECT_EQ(d.items[0].record.header.typeID, HostElemType::Line);
  d.FreeItemMemos();
  EXPECT_EQ(BMLiveBlockCount(), blocks);

  // A drawer that draws from within another's drawing puts the other back: the outer
  // drawing's later primitives still reach it.
  static HostElementRecord nestedWall;
  nestedWall = wall;
  gAfterFirst = [] {
    CAcadElemDrawer::RotBox box;
    EXPECT_TRUE(CAcadElemDrawer::AddElemRotBoundBox(nestedWall, box));
  };
  gScript = {Line(0, 0, 1, 0), Line(0, 1, 1, 1)};
  d.BeginCollect();
  ASSERT_EQ(d.DrawElem(wall), NoError);
  EXPECT_EQ(d.items.size(), 2u);
  gAfterFirst = nullptr;
  d.FreeItemMemos();

  // Outside DrawElem no drawer is current: a stray primitive goes nowhere.
  const ScriptPrim stray = Line(0, 0, 1, 0);
  EXPECT_EQ(Drawer::OnPrimitive(&stray.prim, nullptr, nullptr, nullptr), NoError);
  EXPECT_TRUE(d.items.empty());
}

}  // namespace
