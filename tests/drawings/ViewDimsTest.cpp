// The points a view's dimension line collects from what the view draws: planks by
// their direction and anchors, the element's extremes, openings, script results,
// the group and layer filters; and where a line's title stands.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Drawings/ViewDims.hpp"
#include "SpXml/XMLException.hpp"

namespace {

XMLItem Node(const char* xml) {
  XMLItem node = XMLItem::Parse(xml);
  EXPECT_FALSE(node.IsEmpty()) << xml;
  return node;
}

// A standing stud of 0.045 x 2.4 whose left face is at x.
SFrameDimPlank Stud(double x, const char* group = "vertical", const char* layer = "core") {
  SFrameDimPlank p;
  p.copy.typeID = 6;
  p.copy.guid.time_low = UInt32(1000 + x * 1000);
  p.outline = {{x, 0}, {x + 0.045, 0}, {x + 0.045, 2.4}, {x, 2.4}};
  p.axis = {0, 1};
  p.group = group;
  p.layerType = layer;
  return p;
}

// A lying plate from x1 to x2 at height y (0.045 high).
SFrameDimPlank Plate(double x1, double x2, double y, const char* group = "bottom") {
  SFrameDimPlank p = Stud(x1, group);
  p.outline = {{x1, y}, {x2, y}, {x2, y + 0.045}, {x1, y + 0.045}};
  p.axis = {1, 0};
  return p;
}

// A wall 3 long and 2.4 high: studs at 0, 0.6, 1.2 (one of them a nogging's group),
// a bottom plate, a stud at 1.8 left out of dimensions ("iIncludeDim" 0: no case
// measures it), a core layer and a sheathing layer reaching 0.1 further, one opening
// 1.5 .. 2.5 by 0.9 .. 2.1.
SFrameDimSource Wall() {
  SFrameDimSource s;
  SFrameDimPlank hidden = Stud(1.8);
  hidden.inDimensions = false;
  s.planks = {Stud(0), Stud(0.6), Stud(1.2, "nogging_x"), Plate(0, 3, 0), hidden};
  s.layers = {{"core", {0, 0}, {3, 2.4}, true}, {"boarding_ext", {-0.1, 0}, {3.1, 2.4}, false}};
  s.openings = {{API_Coord{1.5, 0.9}, API_Coord{2.5, 2.1}}};
  return s;
}

// A stud whose centre line runs from (x + 0.0225, y1) to (x + 0.0225, y2) in the
// layer's plane (drawn where the plane lies: drawing and plane coordinates agree).
SFrameDimPlank PlaneStud(double x, double y1, double y2) {
  SFrameDimPlank p = Stud(x);
  p.outline = {{x, y1}, {x + 0.045, y1}, {x + 0.045, y2}, {x, y2}};
  p.planeAxis = {API_Coord{x + 0.0225, y1}, API_Coord{x + 0.0225, y2}};
  return p;
}

CklgeoPoly Polygon(std::initializer_list<API_Coord> corners) {
  CklgeoPoly p;
  for (const API_Coord& c : corners) p.AddPoint(c.x, c.y);
  p.CloseContour();
  EXPECT_TRUE(p.Finish());
  return p;
}

std::vector<double> Positions(const CFrameDimPoints& line) {
  std::vector<double> out;
  for (const SFrameDimPoint& p : line.Points()) out.push_back(std::round(p.pos * 1e6) / 1e6);
  return out;
}

TEST(ViewDims, LinesCollectWhatTheirDefinitionsAsk) {
  CFrameProjGroupScriptRes onlyFirst;
  onlyFirst.planks[0] = {0, 0, 1, 0, 0, 0};  // plank 1 (index 0), its middle
  struct Case {
    const char* name;
    const char* def;
    const CFrameProjGroupScriptRes* script;
    std::vector<double> positions;
  } cases[] = {
      {"stud centres", "<dimline addy=\"1\" anchormid=\"1\"/>", nullptr, {0.0225, 0.6225, 1.2225}},
      {"first and last faces", "<dimline addy=\"1\" anchorfirst=\"1\" anchorlast=\"1\"/>", nullptr,
       {0, 0.045, 0.6, 0.645, 1.2, 1.245}},
      {"a group left out", "<dimline addy=\"1\" anchormid=\"1\" excludegroup=\"NOGGING*\"/>", nullptr, {0.0225, 0.6225}},
      {"and taken back", "<dimline addy=\"1\" anchormid=\"1\" excludegroup=\"nogging*\" includegroup=\"*_x\"/>",
       nullptr, {0.0225, 0.6225, 1.2225}},
      {"a layer left out", "<dimline addy=\"1\" anchormid=\"1\" exclude=\"core\"/>", nullptr, {}},
      {"no add vector measures nothing", "<dimline anchormid=\"1\"/>", nullptr, {}},
      {"lying planks", "<dimline addx=\"1\" anchorfirst=\"1\" anchorlast=\"1\"/>", nullptr, {0, 3}},
      {"a script naming plank 1 only", "<dimline addy=\"1\" anchorfirst=\"1\"/>", &onlyFirst, {0.0225}},
      {"every layer's ends", "<dimline addminmax=\"1\"/>", nullptr, {-0.1, 0, 3, 3.1}},
      {"the lowest corner alone", "<dimline addminmax=\"12\"/>", nullptr, {-0.1}},
      {"the highest alone", "<dimline addminmax=\"13\"/>", nullptr, {3.1}},
      {"both, with the studs", "<dimline addminmax=\"11\" addy=\"1\" anchormid=\"1\"/>", nullptr,
       {-0.1, 0.0225, 0.6225, 1.2225, 3.1}},
      {"a layer's ends left out", "<dimline addminmax=\"1\" exclude=\"boarding*\"/>", nullptr, {0, 3}},
      {"openings", "<dimline addopeningmin=\"1\" addopeningmax=\"1\" onlyelem=\"1\" addy=\"1\" anchormid=\"1\"/>",
       nullptr, {1.5, 2.5}},
      {"a stud too near the end goes",
       "<dimline addminmax=\"2\" addy=\"1\" anchorfirst=\"1\" addminplankmindist=\"0.7\" exclude=\"boarding*\"/>",
       nullptr, {0, 1.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameDimPoints line;
    line.SetLine({0, -0.5}, {1, 0});
    CollectDimPoints(Wall(), Node(c.def), c.script, line);
    EXPECT_EQ(Positions(line), c.positions);
  }
}

TEST(ViewDims, PointsKeepTheirPlanksAndNumbersMustBeFinite) {
  CFrameDimPoints line;
  line.SetLine({0, -0.5}, {1, 0});
  CollectDimPoints(Wall(), Node("<dimline addy=\"1\" anchormid=\"1\"/>"), nullptr, line);
  ASSERT_EQ(line.Count(), 3u);
  EXPECT_EQ(line.Points()[1].elem.typeID, 6);
  EXPECT_EQ(line.Points()[1].outline.size(), 4u);
  for (const char* bad : {"<dimline addy=\"nan\"/>", "<dimline addx=\"inf\"/>", "<dimline addminmax=\"1e999\"/>",
                          "<dimline addy=\"1\" limitdist=\"-inf\"/>"}) {
    CFrameDimPoints other;
    EXPECT_THROW(CollectDimPoints(Wall(), Node(bad), nullptr, other), XMLException) << bad;
  }
}

// "limitdist": only the studs whose centre line, lengthened by the distance, reaches
// into what a free edge of the layer sweeps towards the line's side. The wall is 3
// long, 2.4 high with a step of 0.5 in its bottom from x 2.1 on; full studs at 0 and
// 1.2, one under a window at 0.6 (0 .. 0.8), one over it at 1.8 (2.2 .. 2.4), one
// on the step at 2.4 (0.5 .. 2.4) and one standing free at 1.5 (0.3 .. 2.0).
TEST(ViewDims, LimitDistKeepsThePlanksNearAFreeEdgeOfTheLinesSide) {
  SFrameDimSource s;
  s.planks = {PlaneStud(0, 0, 2.4),   PlaneStud(1.2, 0, 2.4),   PlaneStud(0.6, 0, 0.8),
              PlaneStud(1.8, 2.2, 2.4), PlaneStud(2.4, 0.5, 2.4), PlaneStud(1.5, 0.3, 2.0)};
  s.layerOutline = {Polygon({{0, 0}, {2.1, 0}, {2.1, 0.5}, {3, 0.5}, {3, 2.4}, {0, 2.4}})};
  struct Case {
    const char* name;
    const char* def;
    std::vector<double> positions;
  } cases[] = {
      {"below, 0.1", R"(<dimline side="bottom" addy="1" anchormid="1" limitdist="0.1"/>)", {0.0225, 0.6225, 1.2225, 2.4225}},
      {"no side is below", R"(<dimline addy="1" anchormid="1" limitdist="0.1"/>)", {0.0225, 0.6225, 1.2225, 2.4225}},
      {"above, 0.1", R"(<dimline side="top" addy="1" anchormid="1" limitdist="0.1"/>)", {0.0225, 1.2225, 1.8225, 2.4225}},
      {"below, 0.35", R"(<dimline side="bottom" addy="1" anchormid="1" limitdist="0.35"/>)",
       {0.0225, 0.6225, 1.2225, 1.5225, 2.4225}},
      {"beside: the studs run along the edges", R"(<dimline side="left" addy="1" anchormid="1" limitdist="0.1"/>)", {}},
      {"0 takes every stud", R"(<dimline side="bottom" addy="1" anchormid="1" limitdist="0"/>)",
       {0.0225, 0.6225, 1.2225, 1.5225, 1.8225, 2.4225}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameDimPoints line;
    line.SetLine({0, -0.5}, {1, 0});
    CollectDimPoints(s, Node(c.def), nullptr, line);
    EXPECT_EQ(Positions(line), c.positions);
  }
  // Without an outline no edge is free and nothing is measured.
  s.layerOutline.clear();
  CFrameDimPoints line;
  line.SetLine({0, -0.5}, {1, 0});
  CollectDimPoints(s, Node(R"(<dimline addy="1" anchormid="1" limitdist="0.1"/>)"), nullptr, line);
  EXPECT_EQ(line.Count(), 0u);
}

// A plan view of a wall sees its studs end on (their axes and the element's y axis
// show as nothing): "addy" takes them, and a stud that does not reach its copy's cut
// plane (its top below it by more than 0.0001) is not measured; a copy without a
// cut plane, or a view that is not a plan, measures it.
TEST(ViewDims, APlanViewMeasuresTheStudsItsCutPlaneCuts) {
  const auto studSeenFromAbove = [](double x, double top, bool cut) {
    SFrameDimPlank p = Stud(x);
    p.outline = {{x, 0}, {x + 0.045, 0}, {x + 0.045, 0.145}, {x, 0.145}};
    p.axis = {0, 0};
    p.zMin = 0;
    p.zMax = top;
    p.cut = cut;
    p.cutZ = 1.0;
    return p;
  };
  SFrameDimSource s;
  s.elemY = {0, 0};
  s.elemZ = {0, 1};
  s.planks = {studSeenFromAbove(0, 2.4, true), studSeenFromAbove(0.6, 0.9, true),
              studSeenFromAbove(1.2, 1.0 - 0.00005, true), studSeenFromAbove(1.8, 0.9, false)};
  s.planView = true;
  const XMLItem def = Node(R"(<dimline addy="1" anchormid="1"/>)");
  CFrameDimPoints plan;
  plan.SetLine({0, -0.5}, {1, 0});
  CollectDimPoints(s, def, nullptr, plan);
  EXPECT_EQ(Positions(plan), (std::vector<double>{0.0225, 1.2225, 1.8225}));
  s.planView = false;
  CFrameDimPoints side;
  side.SetLine({0, -0.5}, {1, 0});
  CollectDimPoints(s, def, nullptr, side);
  EXPECT_EQ(Positions(side), (std::vector<double>{0.0225, 0.6225, 1.2225, 1.8225}));
}

// A plank of 0.1 across whose centre line runs from a to b, square ended, of the
// layer "L1" (copy number `id`).
SFrameDimPlank Beam(API_Coord a, API_Coord b, int id, const char* layer = "L1") {
  SFrameDimPlank p;
  p.copy.typeID = 6;
  p.copy.guid.time_low = UInt32(id);
  p.layerGuid.time_low = UInt32(layer[1]);
  p.layerId = layer;
  p.hasBody = true;
  p.axisEnds = {a, b};
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  p.axis = {(b.x - a.x) / len, (b.y - a.y) / len};
  const API_Coord n{-p.axis.y * 0.05, p.axis.x * 0.05};
  const API_Coord left0{a.x + n.x, a.y + n.y}, left1{b.x + n.x, b.y + n.y};
  const API_Coord right0{a.x - n.x, a.y - n.y}, right1{b.x - n.x, b.y - n.y};
  p.cornerLines = {{{right0, right1}, {left0, left1}, {right0, right1}, {left0, left1}}};
  p.outline = {right0, right1, left1, left0};
  return p;
}

// A stud 0.045 wide whose centre stands at x from y 0 up to `top`.
SFrameDimPlank Post(double x, double top, int id) {
  SFrameDimPlank p = Beam({x, 0}, {x, top}, id);
  const API_Coord l0{x - 0.0225, 0}, l1{x - 0.0225, top}, r0{x + 0.0225, 0}, r1{x + 0.0225, top};
  p.cornerLines = {{{l0, l1}, {r0, r1}, {l0, l1}, {r0, r1}}};
  p.outline = {l0, r0, r1, l1};
  return p;
}

// The points' x, rounded.
std::vector<double> Xs(const CFrameDimPoints& line) {
  std::vector<double> out;
  for (const SFrameDimPoint& p : line.Points()) out.push_back(std::round(p.x * 1e6) / 1e6);
  return out;
}

// A gable wall 6 wide: its top plates rise from (0, 2.4) and (6, 2.4) to the ridge
// at (3, 3.9), each with two studs under it that reach its centre line; a brace
// under the left plate and a level bottom plate. Each top plate gets a line 0.5
// above its axis from its lower end, its studs' middles where they meet its
// underside and, with "addminmax" 1, its ends; the brace (covered) and the bottom
// plate (level) none. "ltor" runs the right plate's line left to right. Pieces of
// one plate in one layer make one line.
TEST(ViewDims, AGablesTwoTopPlatesGetTiltedLinesAndPiecesOfOnePlateOne) {
  SFrameDimSource s;
  s.planks = {Beam({0, 2.4}, {3, 3.9}, 1), Beam({6, 2.4}, {3, 3.9}, 2), Beam({0, 0}, {6, 0}, 3),
              Beam({0.5, 0.6}, {2.5, 1.6}, 4), Post(1, 2.9, 5), Post(2, 3.4, 6), Post(4, 3.4, 7), Post(5, 2.9, 8)};
  const XMLItem spec = Node(R"(<dimspec type="toptilted" anchormid="1" addminmax="1"><dimlinesettings/></dimspec>)");
  std::vector<SFrameSpecialLine> lines = TopTiltedDimLines(s, spec);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Xs(lines[0].line), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(Xs(lines[1].line), (std::vector<double>{6, 5, 4, 3})) << "from its lower end";
  const double up = 0.5 / std::sqrt(1.25);  // 0.5 across a slope of 1 in 2
  EXPECT_NEAR(lines[0].line.Start().x, -0.5 * up, 1e-9);
  EXPECT_NEAR(lines[0].line.Start().y, 2.4 + up, 1e-9);
  EXPECT_NEAR(lines[1].line.Direction().x, -2 / std::sqrt(5.0), 1e-9);
  EXPECT_STREQ(lines[0].settings.GetName(), "dimlinesettings");
  // The points lie on the plate's underside, 0.05 below its axis across.
  const double under = 0.05 * std::sqrt(1.25);
  EXPECT_NEAR(lines[0].line.Points()[1].y, 2.9 - under, 1e-9);
  EXPECT_EQ(lines[0].line.Points()[1].elem.guid.time_low, 5u);
  EXPECT_EQ(lines[0].line.Points()[0].elem.guid.time_low, 1u) << "the plate's own end";

  lines = TopTiltedDimLines(s, Node(R"(<dimspec type="toptilted" anchorfirst="1" ltor="1"/>)"));
  ASSERT_EQ(lines.size(), 2u);
  // "first" is first along the plate from its lower end: the studs' right faces.
  EXPECT_EQ(Xs(lines[1].line), (std::vector<double>{4.0225, 5.0225}));
  EXPECT_GT(lines[1].line.Direction().x, 0);

  // The left plate in two pieces meeting at x 1.5: one line over both, its ends the
  // plate's; pieces of two layers stay two.
  SFrameDimSource pieces = s;
  pieces.planks[0] = Beam({0, 2.4}, {1.5, 3.15}, 1);
  pieces.planks.push_back(Beam({1.5, 3.15}, {3, 3.9}, 9));
  lines = TopTiltedDimLines(pieces, spec);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Xs(lines[0].line), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(lines[0].line.Points()[3].elem.guid.time_low, 9u) << "the upper piece's end";
  pieces.planks.back() = Beam({1.5, 3.15}, {3, 3.9}, 9, "L2");
  EXPECT_EQ(TopTiltedDimLines(pieces, spec).size(), 3u);

  // A tilted plank that no stud touches gets no line, even with its ends asked for.
  SFrameDimSource alone;
  alone.planks = {Beam({0, 2.4}, {3, 3.9}, 1), Post(1, 2.0, 5)};
  EXPECT_TRUE(TopTiltedDimLines(alone, Node(R"(<dimspec type="toptilted" addminmax="2"/>)")).empty());
}

// A title's point: anchor 7 at the middle of the points, marg to the left of the
// line's direction; anchor 0 marg past the last point; any other code before the first.
TEST(ViewDims, TitlesStandByTheirAnchor) {
  CFrameDimPoints line;
  line.SetLine({0, 1}, {1, 0});
  line.AddPoint(nullptr, 1, 5, false);
  line.AddPoint(nullptr, 3, 5, false);
  struct Case {
    int anchor;
    API_Coord at;
  } cases[] = {{7, {2, 1.3}}, {1, {2, 0.7}}, {4, {2, 1}}, {0, {3.3, 1}}, {3, {3.3, 1}}, {5, {0.7, 1}}, {12, {0.7, 1}}};
  for (const Case& c : cases) {
    const API_Coord at = DimTitlePoint(line, c.anchor, 0.3);
    EXPECT_NEAR(at.x, c.at.x, 1e-12) << c.anchor;
    EXPECT_NEAR(at.y, c.at.y, 1e-12) << c.anchor;
  }
  // A line running up: its left is -x.
  CFrameDimPoints up;
  up.SetLine({5, 0}, {0, 1});
  up.AddPoint(nullptr, 0, 1, false);
  up.AddPoint(nullptr, 0, 2, false);
  const API_Coord at = DimTitlePoint(up, 7, 0.3);
  EXPECT_NEAR(at.x, 4.7, 1e-12);
  EXPECT_NEAR(at.y, 1.5, 1e-12);
}

// The outline's edges from its corners, in order.
std::vector<std::array<API_Coord, 2>> Edges(const std::vector<API_Coord>& corners) {
  std::vector<std::array<API_Coord, 2>> out;
  for (std::size_t i = 0; i < corners.size(); ++i) out.push_back({corners[i], corners[(i + 1) % corners.size()]});
  return out;
}

// A counter-clockwise rectangle gets its diagonal; a notch at a corner the diagonal
// needs, or the outline run the other way, none; "rb" takes the other corners.
TEST(ViewDims, TheDiagonalNeedsSquareCornersOfACounterClockwiseOutline) {
  const std::vector<API_Coord> rect{{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  const std::vector<API_Coord> notchLL{{0.5, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0.5}, {0.5, 0.5}};
  const std::vector<API_Coord> notchLR{{0, 0}, {3.5, 0}, {3.5, 0.5}, {4, 0.5}, {4, 2}, {0, 2}};
  const std::vector<API_Coord> clockwise{{0, 0}, {0, 2}, {4, 2}, {4, 0}};
  struct Case {
    const char* name;
    std::vector<API_Coord> outline;
    const char* spec;
    bool made;
    API_Coord from, to;
  } cases[] = {
      {"rectangle", rect, "<dimspec type=\"cross\"/>", true, {0, 0}, {4, 2}},
      {"the other diagonal", rect, "<dimspec type=\"cross\" anchor=\"rb\"/>", true, {4, 0}, {0, 2}},
      {"a notch at the lower left", notchLL, "<dimspec type=\"cross\"/>", false, {}, {}},
      {"a notch at the lower right: rb", notchLR, "<dimspec type=\"cross\" anchor=\"rb\"/>", false, {}, {}},
      {"a notch at the lower right: the first", notchLR, "<dimspec type=\"cross\"/>", true, {0, 0}, {4, 2}},
      {"clockwise", clockwise, "<dimspec type=\"cross\"/>", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SFrameDimSource source;
    source.outline = Edges(c.outline);
    SFrameSpecialLine line;
    ASSERT_EQ(CrossDimLine(source, Node(c.spec), line), c.made);
    if (!c.made) continue;
    ASSERT_EQ(line.line.Count(), 2u);
    EXPECT_DOUBLE_EQ(line.line.Points()[0].x, c.from.x);
    EXPECT_DOUBLE_EQ(line.line.Points()[0].y, c.from.y);
    EXPECT_DOUBLE_EQ(line.line.Points()[1].x, c.to.x);
    EXPECT_DOUBLE_EQ(line.line.Points()[1].y, c.to.y);
  }
}

// Two windows over one long sill, with "grouping" 1: one window line on the right
// with the bottom plate's foot, the sill's top once, each header's underside; a
// door in between gets a line of its own.
TEST(ViewDims, OpeningHeightsGoToOneWindowLineEachPlateOnce) {
  SFrameDimSource s;
  s.planks = {Plate(0, 6, 0, "bottom_force"),  Plate(0, 6, 2.6, "top_force"), Plate(0.5, 2.5, 0.855, "vertical_y"),
              Plate(0.5, 1.2, 2.1, "lintel"), Plate(1.8, 2.5, 2.1, "lintel"), Plate(3.9, 4.6, 2.1, "lintel")};
  s.openings = {{API_Coord{0.6, 0.9}, API_Coord{1.1, 2.1}},
                {API_Coord{1.9, 0.9}, API_Coord{2.4, 2.1}},
                {API_Coord{4.0, 0.045}, API_Coord{4.5, 2.1}}};
  s.openingKinds = {0, 0, 1};
  const API_Box box{0, 0, 6.3, 2.645};
  const std::vector<SFrameSpecialLine> lines = OpeningVertDimLines(
      s, Node("<dimspec type=\"opening\" vertdim=\"1\" grouping=\"1\"><dimline_win margin=\"0.4\"/></dimspec>"), box);
  ASSERT_EQ(lines.size(), 2u);
  // The door's own line, 0.2 in from its left side.
  EXPECT_DOUBLE_EQ(lines[0].line.Start().x, 4.2);
  EXPECT_EQ(Positions(lines[0].line), (std::vector<double>{0, 2.1}));
  // The window line right of the box.
  EXPECT_DOUBLE_EQ(lines[1].line.Start().x, 6.7);
  EXPECT_EQ(Positions(lines[1].line), (std::vector<double>{0, 0.9, 2.1}));
  EXPECT_TRUE(lines[1].moveLine);
  // Without grouping each window has its own line; the sill is measured by the first.
  const std::vector<SFrameSpecialLine> own =
      OpeningVertDimLines(s, Node("<dimspec type=\"opening\" vertdim=\"1\"/>"), box);
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(Positions(own[0].line), (std::vector<double>{0, 0.9, 2.1}));
  EXPECT_EQ(Positions(own[1].line), (std::vector<double>{0, 2.1}));
}

}  // namespace

// "crossdim": each opening's diagonal from its leftmost bottom corner to its
// rightmost top corner (corners within 0.0001 of the bottom or top count); an
// opening without an outline gets none; a line the user moved goes back onto it.
TEST(ViewDims, EveryOpeningGetsItsDiagonal) {
  SFrameDimSource s = Wall();
  s.openingCorners = {
      {{1.5, 0.9}, {2.5, 0.9}, {2.5, 2.1}, {1.5, 2.1}},                // a window
      {{0.2, 0}, {0.4, -0.00005}, {1.0, 0}, {1.0, 2.0}, {0.6, 2.1}, {0.2, 2.0}},  // a door, its head peaked
      {},                                                               // no outline: no line
  };
  const std::vector<SFrameSpecialLine> lines =
      OpeningCrossDimLines(s, Node(R"(<dimspec type="opening" crossdim="1"><dimlinesettings_cross/></dimspec>)"));
  ASSERT_EQ(lines.size(), 2u);
  const std::array<std::array<double, 4>, 2> wanted{{{1.5, 0.9, 2.5, 2.1}, {0.2, 0, 0.6, 2.1}}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<SFrameDimPoint>& p = lines[i].line.Points();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].x, wanted[i][0], 1e-9);
    EXPECT_NEAR(p[0].y, wanted[i][1], 1e-9);
    EXPECT_NEAR(p[1].x, wanted[i][2], 1e-9);
    EXPECT_NEAR(p[1].y, wanted[i][3], 1e-9);
    EXPECT_TRUE(lines[i].moveLine);
    EXPECT_STREQ(lines[i].settings.GetName(), "dimlinesettings_cross");
  }
}
