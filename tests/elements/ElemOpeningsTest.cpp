// The openings of layers: edge kinds along doors and windows, the three ways the
// openings reach a layer, their orders, the sides of openings, plank footprints
// and the planks at an opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ElemOpeningsFixture.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemModelGeo.hpp"
#include "Elements/ElemOpenings.hpp"
#include "KlHost/AcadException.hpp"

namespace {

using elemtest::OpeningsFixture;
using elemtest::Polygon;

struct ElemOpenings : OpeningsFixture {
  // The kinds and overlaps of one contour's edges of the layer's model outline.
  std::vector<SEdgeOpening> EdgesOf(const CklgeoPoly& outline, int contour, int side) {
    std::vector<SEdgeOpening> edges;
    EXPECT_EQ(Command([&] {
                auto layer = Layer(outline);
                GetEdgeOpenings(layer->ModelGeo(), *layer, layer->ModelGeo().outline.front(), contour, side, edges);
              }),
              NoError);
    return edges;
  }
};

struct EdgeCase {
  double x1, y1, x2, y2;
  Int32 kind;
  double overlap;
};

// The contour's edges, wherever the finished polygon starts it.
void ExpectEdges(const std::vector<SEdgeOpening>& got, const std::vector<EdgeCase>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (const EdgeCase& w : want) {
    auto at = std::find_if(got.begin(), got.end(), [&](const SEdgeOpening& g) {
      return std::fabs(g.x1 - w.x1) + std::fabs(g.y1 - w.y1) + std::fabs(g.x2 - w.x2) + std::fabs(g.y2 - w.y2) < 1e-9;
    });
    ASSERT_NE(at, got.end()) << what << ": no edge from (" << w.x1 << ", " << w.y1 << ")";
    EXPECT_EQ(at->kind, w.kind) << what << ": the edge from (" << w.x1 << ", " << w.y1 << ")";
    EXPECT_NEAR(at->overlap, w.overlap, 1e-9) << what << ": the edge from (" << w.x1 << ", " << w.y1 << ")";
  }
}

TEST_F(ElemOpenings, OutlineEdgesKnowTheDoorAndWindowSidesTheyRunAlong) {
  // The door's notch: its jambs left and right, its head on top; the bottom edge
  // right of the door sees the window only through the wall (kind 0), as does the
  // top edge the door.
  ExpectEdges(EdgesOf(NotchedOutline(), 0, -1),
              {{0, 0, 2, 0, 0, 0},
               {2, 0, 2, 2.1, 24, 2.1},
               {2, 2.1, 3, 2.1, 21, 1.0},
               {3, 2.1, 3, 0, 22, 2.1},
               {3, 0, 5, 0, 0, 0},
               {5, 0, 5, 2.7, 0, 0},
               {5, 2.7, 0, 2.7, 0, 0},
               {0, 2.7, 0, 0, 0, 0}},
              "notched outer contour");
  // The window's hole: sill 13, jambs 12 and 14, head 11 (in the hole's order).
  std::vector<SEdgeOpening> hole = EdgesOf(NotchedOutline(), 1, 1);
  ASSERT_EQ(hole.size(), 4u);
  for (const SEdgeOpening& e : hole) {
    const double mx = (e.x1 + e.x2) / 2, my = (e.y1 + e.y2) / 2;
    const Int32 want = std::fabs(my - 0.9) < 1e-9 ? 13 : std::fabs(my - 2.1) < 1e-9 ? 11 : mx > 4 ? 12 : 14;
    EXPECT_EQ(e.kind, want) << "hole edge at (" << mx << ", " << my << ")";
    EXPECT_NEAR(e.overlap, std::hypot(e.x2 - e.x1, e.y2 - e.y1), 1e-9);
  }
  // Bridged under the door: the whole bottom edge runs under the door, its width.
  ExpectEdges(EdgesOf(BridgedOutline(), 0, -1),
              {{0, 0, 5, 0, 23, 1.0}, {5, 0, 5, 2.7, 0, 0}, {5, 2.7, 0, 2.7, 0, 0}, {0, 2.7, 0, 0, 0, 0}},
              "bridged outer contour");
}

TEST_F(ElemOpenings, AWallWithoutOpeningsAndASlabGiveNoKinds) {
  const API_Guid bare = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const API_Guid slab = Test().Create(SpHost::MakeSlab({{0, 0}, {5, 0}, {5, 4}, {0, 4}}, 0, 0.25));
  for (const API_Guid& source : {bare, slab}) {
    EXPECT_EQ(Command([&] {
                auto layer = Layer(NotchedOutline(), {source});
                std::vector<SEdgeOpeningRecord> records;
                CollectEdgeOpeningRecords(layer->ModelGeo(), *layer, records);
                EXPECT_TRUE(records.empty());
                std::vector<SEdgeOpening> edges;
                GetEdgeOpenings(layer->ModelGeo(), records, layer->ModelGeo().outline.front(), 0, -1, edges);
                ASSERT_EQ(edges.size(), 8u);
                for (const SEdgeOpening& e : edges) EXPECT_EQ(e.kind, 0);
              }),
              NoError);
  }
}

TEST_F(ElemOpenings, ClassifyEdgeTakesTheNearestVisibleOpening) {
  // Openings as records: a door 2..3 x 0..2.1, a window 3.5..4.5 x 0.9..2.1 whose
  // outline could not be read.
  std::vector<SEdgeOpeningRecord> openings(2);
  openings[0].rect = Polygon({{{2, 0}, {3, 0}, {3, 2.1}, {2, 2.1}}});
  openings[0].kind = 5;
  openings[1].rect = Polygon({{{3.5, 0.9}, {4.5, 0.9}, {4.5, 2.1}, {3.5, 2.1}}});
  openings[1].kind = 4;
  openings[1].unread = 1;
  const CklgeoPoly outline = Polygon({{{0, 0}, {5, 0}, {5, 2.7}, {0, 2.7}}});
  struct Case {
    const char* what;
    double ex1, ey1, ex2, ey2;  // the edge
    double px, py, qx, qy;      // the probe
    const CklgeoPoly* outline;
    Int32 kind;
    double overlap;
  };
  const std::vector<Case> cases = {
      {"under the door", 0, 0, 5, 0, 2.5, 0, 2.5, 1, &outline, 23, 1.0},
      {"a flagged window's sill", 3.5, 0.9, 4.5, 0.9, 4, 0.9, 4, 1.9, &outline, 113, 1.0},
      {"the window behind material", 3, 0, 5, 0, 4, 0, 4, 1, &outline, 0, 0},
      {"the window seen without an outline", 3, 0, 5, 0, 4, 0, 4, 1, nullptr, 113, 1.0},
      {"behind the probe's start", 2, 2.2, 3, 2.2, 2.5, 2.2, 2.5, 3.2, &outline, 0, 0},
      {"within the tolerance behind", 2, 2.10005, 3, 2.10005, 2.5, 2.10005, 2.5, 3.1, &outline, 21, 1.0},
      {"a door partly along the edge", 2.5, 0, 5, 0, 2.6, 0, 2.6, 1, &outline, 23, 0.5},
      {"nothing met", 0, 0, 1, 0, 0.5, 0, 0.5, 1, &outline, 0, 0},
  };
  for (const Case& c : cases) {
    CLine2D edge, probe;
    edge.Set(c.ex1, c.ey1, c.ex2, c.ey2);
    probe.Set(c.px, c.py, c.qx, c.qy);
    double overlap = -1;
    EXPECT_EQ(ClassifyEdge(c.outline, edge, probe, openings, overlap), c.kind) << c.what;
    EXPECT_NEAR(overlap, c.overlap, 1e-9) << c.what;
  }
}

TEST_F(ElemOpenings, AnOutlinelessLayerRefusesTheOuterEdgeTest) {
  EXPECT_EQ(Command([&] {
              CFrameElemGeo empty;
              const CklgeoPoly poly = Polygon({{{0, 0}, {1, 0}, {1, 1}}});
              std::vector<SEdgeOpening> edges;
              try {
                GetEdgeOpenings(empty, {}, poly, 0, -1, edges);
                ADD_FAILURE() << "no error";
              } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Element has no polygon");
              }
            }),
            NoError);
}

// The box of a polygon's hole contour (0 the outer contour).
KlgeoBox ContourBox(const CklgeoPoly& poly, int contour) {
  std::vector<Seg2D> segs;
  std::vector<int> contours;
  poly.GetEdgeSegments(segs, true, true, &contours, nullptr, false);
  KlgeoBox box{1e100, 1e100, -1e100, -1e100};
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (contours[i] != contour) continue;
    box.xMin = std::min({box.xMin, segs[i].x1, segs[i].x2});
    box.yMin = std::min({box.yMin, segs[i].y1, segs[i].y2});
    box.xMax = std::max({box.xMax, segs[i].x1, segs[i].x2});
    box.yMax = std::max({box.yMax, segs[i].y1, segs[i].y2});
  }
  return box;
}

void ExpectBox(const KlgeoBox& got, const KlgeoBox& want, const std::string& what) {
  EXPECT_NEAR(got.xMin, want.xMin, 1e-9) << what;
  EXPECT_NEAR(got.yMin, want.yMin, 1e-9) << what;
  EXPECT_NEAR(got.xMax, want.xMax, 1e-9) << what;
  EXPECT_NEAR(got.yMax, want.yMax, 1e-9) << what;
}

KlgeoBox BoxOf(const CklgeoPoly& poly) {
  KlgeoBox box;
  poly.GetVertexBounds(box);
  return box;
}

TEST_F(ElemOpenings, TheThreeRoutesPutTheOpeningsOnTheLayersHoles) {
  // The layer 0.1 in front of the wall's reference line, turned in element
  // coordinates: each route lies on the holes of its own plane's outline.
  EXPECT_EQ(Command([&] {
              auto layer = Layer(BridgedOutline(), {}, {0, 0.1, 0});
              layer->Params().SetNum("iRotY", 0.5);
              const CFrameElemGeo& model = layer->ModelGeo();
              const CFrameElemGeo& elem = layer->GetElemCoordGeo();
              const KlgeoBox doorModel = ContourBox(model.outline.front(), 1);
              const KlgeoBox windowModel = ContourBox(model.outline.front(), 2);

              // The edge test's records, doors first, in the model plane.
              std::vector<SEdgeOpeningRecord> records;
              CollectEdgeOpeningRecords(model, *layer, records);
              ASSERT_EQ(records.size(), 2u);
              EXPECT_EQ(records[0].kind, 5);
              EXPECT_EQ(records[1].kind, 4);
              EXPECT_EQ(records[0].unread, 0);
              KlgeoBox doorBox = BoxOf(records[0].rect);
              doorBox.yMin = 0.0004;  // the bridge's depth
              ExpectBox(doorBox, doorModel, "edge test: door");
              ExpectBox(BoxOf(records[1].rect), windowModel, "edge test: window");

              // The shared records, by box, in the model plane, with their edges.
              CSingleOpeningList singles;
              CollectSourceOpenings(*layer, singles);
              ASSERT_EQ(singles.size(), 2u);
              EXPECT_TRUE(singles[0]->opening == door && singles[1]->opening == window);
              EXPECT_TRUE(singles[0]->hasOutline);
              KlgeoBox single = BoxOf(singles[0]->outline);
              single.yMin = 0.0004;
              ExpectBox(single, doorModel, "shared: door");
              ExpectBox(BoxOf(singles[1]->outline), windowModel, "shared: window");
              ASSERT_EQ(singles[1]->edges.size(), 4u);
              for (const SOpeningEdgeItem& e : singles[1]->edges)
                for (const auto& [x, y] : {std::pair{e.x1, e.y1}, std::pair{e.x2, e.y2}})
                  EXPECT_TRUE(singles[1]->outline.IsPointInside(x, y, true) &&
                              !singles[1]->outline.IsPointInside(x, y, false))
                      << "an edge point on the outline";

              // The layer's records: windows first, in element coordinates, with
              // their sizes and IDs; pointers by the outline's bottom.
              std::vector<SFrameElemOpening> own;
              std::vector<SFrameElemOpening*> sorted;
              CollectLayerOpenings(own, sorted, *layer, layer->Data().sources);
              ASSERT_EQ(own.size(), 2u);
              EXPECT_EQ(own[0].kind, 0);
              EXPECT_EQ(own[1].kind, 1);
              EXPECT_TRUE(own[0].opening == window);
              EXPECT_DOUBLE_EQ(own[0].width, 1.0);
              EXPECT_DOUBLE_EQ(own[1].height, 2.1);
              EXPECT_EQ(own[1].id, "D-1");
              EXPECT_EQ(own[0].id, "");
              const CklgeoPoly& elemOutline = elem.outline.front();
              ExpectBox(BoxOf(own[0].outline), ContourBox(elemOutline, 2), "layer: window");
              ASSERT_EQ(sorted.size(), 2u);
              EXPECT_EQ(sorted[0], BoxOf(own[0].outline).yMin < BoxOf(own[1].outline).yMin ? &own[0] : &own[1]);
            }),
            NoError);
}

TEST_F(ElemOpenings, OpeningsOfASlantedWallLieOnItsLayersHole) {
  // A wall leaning by 1.2 rad, flipped or not, with a window (x 1..2, 0.9 above
  // its bottom, 1.2 high); the layer's outline taken from the wall. Every route's
  // rectangle lies where the see-through hole is across the wall (x alike, the same
  // middle) and spans the window's upright height along the slant.
  const double slant = 1.2;
  for (const bool flipped : {false, true}) {
    SpHost::Element w = SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7);
    w.rec.wall().slantAngle = slant;
    w.rec.wall().flipped = flipped ? 1 : 0;
    const API_Guid leaning = Test().Create(w);
    Test().Create(SpHost::MakeOpening(HostElemType::Window, leaning, windowPart, 1.5, 1.0, 1.2, 0.9));
    EXPECT_EQ(Command([&] {
                auto layer = Layer(NotchedOutline(), {leaning});
                CalcModelGeoFromSources(layer->Ctx(), layer->ModelGeoForEdit(), CFrameElemSettings{}, {leaning});
                const CFrameElemGeo& geo = layer->ModelGeo();
                ASSERT_EQ(geo.outline.size(), 1u);
                const KlgeoBox hole = ContourBox(geo.outline.front(), 1);
                std::vector<SEdgeOpeningRecord> records;
                CollectEdgeOpeningRecords(geo, *layer, records);
                CSingleOpeningList singles;
                CollectSourceOpenings(*layer, singles);
                ASSERT_EQ(records.size(), 1u);
                ASSERT_EQ(singles.size(), 1u);
                for (const KlgeoBox& box : {BoxOf(records[0].rect), BoxOf(singles[0]->outline)}) {
                  const std::string what = flipped ? "flipped" : "upright";
                  EXPECT_NEAR(box.xMin, hole.xMin, 1e-6) << what;
                  EXPECT_NEAR(box.xMax, hole.xMax, 1e-6) << what;
                  EXPECT_NEAR(box.yMin + box.yMax, hole.yMin + hole.yMax, 1e-6) << what;
                  EXPECT_NEAR(box.yMax - box.yMin, 1.2 / std::sin(slant), 1e-6) << what;
                }
              }),
              NoError);
  }
}

TEST_F(ElemOpenings, AWallAcrossTheLayerIsRefused) {
  // A horizontal layer over the wall: its openings cannot be laid on it.
  EXPECT_EQ(Command([&] {
              auto layer = Layer(Polygon({{{0, 0}, {5, 0}, {5, 3}, {0, 3}}}), {}, {0, 0, 2.7}, {1, 0, 0}, {0, 0, 1});
              CSingleOpeningList singles;
              try {
                CollectSourceOpenings(*layer, singles);
                ADD_FAILURE() << "no error";
              } catch (const kl::CAcadException& e) {
                EXPECT_EQ(e.errorCode, APIERR_GENERAL);
                EXPECT_NE(std::string(e.what()).find("Wall and element planes perpendicular"), std::string::npos)
                    << e.what();
              }
            }),
            NoError);
}

TEST_F(ElemOpenings, OpeningOrdersDoNotDependOnTheInputOrder) {
  // Boxes by minimum x, then minimum y, within 1e-4 equal; the GUID last.
  auto opening = [](double x, double y, unsigned char tag) {
    auto o = std::make_shared<CSingleOpening>();
    o->outline = Polygon({{{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}});
    o->hasOutline = true;
    std::memset(&o->opening, tag, sizeof o->opening);
    return o;
  };
  CSingleOpeningList list = {opening(1, 2, 1),       opening(1.00002, 1, 2), opening(0.5, 3, 3),
                             opening(1, 2.00003, 4), opening(3, 0, 5),       opening(1, 2, 6)};
  EXPECT_LT(CompareOpeningsByBox(*list[1], *list[0]), 0) << "the same x: the lower first";
  EXPECT_LT(CompareOpeningsByBox(*list[0], *list[3]), 0) << "the same box: by GUID";
  EXPECT_EQ(CompareOpeningsByBox(*list[0], *list[0]), 0);
  auto sorted = [](CSingleOpeningList l) {
    std::sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return CompareOpeningsByBox(*a, *b) < 0; });
    std::vector<unsigned char> tags;
    for (const auto& o : l) tags.push_back(reinterpret_cast<const unsigned char*>(&o->opening)[0]);
    return tags;
  };
  const std::vector<unsigned char> want = {3, 2, 1, 4, 6, 5};
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(list.begin(), list.end(), random);
    EXPECT_EQ(sorted(list), want) << "round " << round;
  }
}

TEST_F(ElemOpenings, NotAnOpeningIsRefused) {
  EXPECT_EQ(Command([&] {
              const HostElementRecord w = Record(wall);
              CPlanePoly plane;
              CklgeoPoly outline;
              std::vector<SOpeningEdgeItem> edges;
              try {
                GetOpeningEdgesX(w, w, plane, outline, edges);
                ADD_FAILURE() << "no error";
              } catch (const kl::CAcadException& e) {
                EXPECT_NE(std::string(e.what()).find("Not an opening"), std::string::npos) << e.what();
              }
            }),
            NoError);
}

TEST(ElemOpeningSides, TheJambAnOpeningStandsAtSetsItsSide) {
  // A vertical opening 2..3 x 0..2.1 beside the layer's edges.
  SOpeningSideData vertical;
  vertical.dirX = 0, vertical.dirY = -1;
  vertical.outline = Polygon({{{2, 0}, {3, 0}, {3, 2.1}, {2, 2.1}}});
  SOpeningSideData horizontal = vertical;
  horizontal.dirX = 1, horizontal.dirY = 0;
  struct Case {
    const char* what;
    const SOpeningSideData* data;
    std::vector<SEdgeOpening> edges;
    Int32 side;
  };
  const std::vector<Case> cases = {
      {"a left door jamb", &vertical, {{2, 0, 2, 2.1, 24, 2.1}}, 2},
      {"a right window jamb, flagged", &vertical, {{3, 2.1, 3, 0, 112, 2.1}}, 3},
      {"the longer run wins", &vertical, {{2, 0, 2, 0.5, 14, 0.5}, {3, 0, 3, 2.1, 22, 2.1}}, 3},
      {"a left door jamb, flagged", &vertical, {{2, 0, 2, 2.1, 124, 2.1}}, 2},
      {"a head is no side", &vertical, {{2, 0, 2, 2.1, 21, 1}}, 0},
      {"an edge along no opening", &vertical, {{2, 0, 2, 2.1, 0, 0}}, 0},
      {"an edge across the direction", &vertical, {{2, 2.1, 3, 2.1, 24, 1}}, 7},
      {"an edge away from the opening", &vertical, {{1, 0, 1, 2.1, 24, 2.1}}, 7},
      {"a horizontal opening", &horizontal, {{2, 0, 2, 2.1, 24, 2.1}}, 7},
      {"no data", nullptr, {{2, 0, 2, 2.1, 24, 2.1}}, 7},
  };
  for (const Case& c : cases) {
    SOpeningSideContext context;
    context.edges = c.edges;
    context.openings.push_back({c.data, 7});
    ClassifyOpeningSides(context);
    EXPECT_EQ(context.openings[0].side, c.side) << c.what;
  }
}

CFrameElemPlanks::CPlank Plank(double x1, double y1, double x2, double y2, double width) {
  // A rectangle `width` wide centred on the line.
  CFrameElemPlanks::CPlank p;
  const double l = std::hypot(x2 - x1, y2 - y1), nx = -(y2 - y1) / l * width / 2, ny = (x2 - x1) / l * width / 2;
  p.outline = Polygon({{{x1 - nx, y1 - ny}, {x2 - nx, y2 - ny}, {x2 + nx, y2 + ny}, {x1 + nx, y1 + ny}}});
  p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
  p.hasOutline = true;
  return p;
}

TEST(ElemPlankFootprints, FootprintsWidenAwayFromTheAxis) {
  std::vector<SPlankFootprint> prints;
  const CFrameElemPlanks::CPlank stud = Plank(1, 0, 1, 2, 0.045);
  AddPlankFootprint(stud, prints, 0.01);
  AddPlankFootprint(stud, prints, 0.0001);  // too small to move
  // A pointed end: its tip on the axis stays.
  CFrameElemPlanks::CPlank pointed = stud;
  pointed.outline = Polygon({{{0.9775, 0}, {1.0225, 0}, {1.0225, 2}, {1, 2.05}, {0.9775, 2}}});
  AddPlankFootprint(pointed, prints, 0.01);
  ASSERT_EQ(prints.size(), 3u);
  ExpectBox(BoxOf(prints[0].outline), {0.9675, 0, 1.0325, 2}, "widened");
  EXPECT_DOUBLE_EQ(prints[0].ay, 0);
  EXPECT_DOUBLE_EQ(prints[0].by, 2);
  EXPECT_NEAR(prints[0].axis.length, 2, 1e-12);
  ExpectBox(BoxOf(prints[1].outline), {0.9775, 0, 1.0225, 2}, "unchanged");
  ExpectBox(BoxOf(prints[2].outline), {0.9675, 0, 1.0325, 2.05}, "pointed");
  EXPECT_TRUE(prints[2].outline.IsPointInside(1, 2.049, false)) << "the tip stays on the axis";
}

TEST(ElemLintelPlanks, ThePlanksAtAnOpening) {
  // An opening 2..3 x 0.9..2.1; a lintel line over it from (2, 2.1) to (3, 2.1).
  CSingleOpening opening;
  opening.outline = Polygon({{{2, 0.9}, {3, 0.9}, {3, 2.1}, {2, 2.1}}});
  opening.hasOutline = true;
  CLine2D lintel;
  lintel.Set(2, 2.1, 3, 2.1);
  CFrameElemPlanks planks;
  auto& list = planks.Planks();
  list.push_back(Plank(1.9775, 0, 1.9775, 2.7, 0.045));   // 0: the king stud left, holding the line's start
  list.push_back(Plank(2.5, 2.7, 2.5, 2.1, 0.045));       // 1: a cripple standing on the lintel, drawn downwards
  list.push_back(Plank(2.2, 2.1, 2.2, 2.7, 0.045));       // 2: another
  list.push_back(Plank(2.8, 2.1, 2.8, 2.7, 0.045));       // 3: external
  list[3].relation.flag2 = 1;
  list.push_back(Plank(2, 2.15, 3, 2.15, 0.1));           // 4: a lintel lying across
  list.push_back(Plank(3.0225, 0, 3.0225, 2.7, 0.045));   // 5: the king stud right
  CFrameElemPlanks::CPlank* start = nullptr;
  CFrameElemPlanks::CPlank* end = nullptr;
  std::vector<CFrameElemPlanks::CPlank*> found;
  FindLintelPlanks(opening, lintel, planks, start, end, found);
  EXPECT_EQ(found, (std::vector<CFrameElemPlanks::CPlank*>{&list[1], &list[2]}));
  EXPECT_EQ(start, &list[0]);
  EXPECT_EQ(end, nullptr) << "the end plank is only looked for without a start plank";
  list.erase(list.begin());
  FindLintelPlanks(opening, lintel, planks, start, end, found);
  EXPECT_EQ(start, nullptr);
  EXPECT_EQ(end, &list[4]);
}

// The request elem_getedges: a script reads the current layer's edges with their
// kinds, overlaps and plank state, per polygon the outer contour and its holes, and
// the openings of the layer's walls with their IDs and boxes.
TEST_F(ElemOpenings, TheEdgesRequestAnswersEdgesKindsAndOpenings) {
  const std::string script = R"(
local function line(e)
  return string.format('%g,%g-%g,%g kind %d overlap %g used %d', e.x1, e.y1, e.x2, e.y2, e.kind, e.overlap, e.used)
end
local function lines(list)
  local out = {}
  for _, e in ipairs(list) do out[#out + 1] = line(e) end
  table.sort(out)
  return table.concat(out, '; ')
end
local r = sp_request('elem_getedges')
assert(#r.polygons == 1 and #r.polygons[1].holes == 1, 'one polygon with one hole')
gOuter = lines(r.polygons[1].outer)
gHole = lines(r.polygons[1].holes[1])
local o = {}
for _, x in ipairs(r.openings) do
  o[#o + 1] = string.format('%s "%s" %g,%g-%g,%g', x.kind, x.id, x.x1, x.y1, x.x2, x.y2)
end
gOpenings = table.concat(o, '; ')
)";
  std::string error, outer, hole, openings;
  ASSERT_EQ(Command([&] {
              auto layer = Layer(NotchedOutline());
              CFrameElemLua host(layer->Ctx(), layer.get());
              char text[4096] = "";
              if (!host.LoadString(false, "test", script.c_str(), text, sizeof text, true)) error = text;
              host.GetGlobalString("gOuter", outer);
              host.GetGlobalString("gHole", hole);
              host.GetGlobalString("gOpenings", openings);
            }),
            NoError);
  ASSERT_EQ(error, "");
  EXPECT_EQ(outer,
            "0,0-2,0 kind 0 overlap 0 used 0; 0,2.7-0,0 kind 0 overlap 0 used 0; "
            "2,0-2,2.1 kind 24 overlap 2.1 used 0; 2,2.1-3,2.1 kind 21 overlap 1 used 0; "
            "3,0-5,0 kind 0 overlap 0 used 0; 3,2.1-3,0 kind 22 overlap 2.1 used 0; "
            "5,0-5,2.7 kind 0 overlap 0 used 0; 5,2.7-0,2.7 kind 0 overlap 0 used 0");
  EXPECT_NE(hole.find("kind 13 overlap 1 used 0"), std::string::npos) << "the window's sill: " << hole;
  EXPECT_EQ(openings, "door \"D-1\" 2,0-3,2.1; window \"\" 3.5,0.9-4.5,2.1") << "ordered by their boxes";
  // Without a current layer the selector goes on to the plank requests, which know
  // nothing of it.
  ASSERT_EQ(Command([&] {
              CFrameElemLua host(GetOpEnvX().Context());
              char text[4096] = "";
              if (!host.LoadString(false, "test", "assert(sp_request('elem_getedges') == nil)", text, sizeof text, true))
                error = text;
            }),
            NoError);
  EXPECT_EQ(error, "");
}

}  // namespace
