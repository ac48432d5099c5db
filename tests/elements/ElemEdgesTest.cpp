// The edge collection of a layer polygon: its lists, the planks that cover edges in
// both modes, extra edges, and plank records refreshed from their bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ElemOpeningsFixture.hpp"
#include "Elements/ElemEdges.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"

namespace {

using elemtest::OpeningsFixture;
using elemtest::Polygon;

// Most tests here build plank records by hand on top of placed planks: the placed plank gives the
// record a real handler, the record gives the collection its line and outline. The two need not
// agree in position, so a plank standing at y = 5 can serve as a sill at y = 0.
struct ElemEdges : OpeningsFixture {
  // A plank record on `handler`: a rectangle `width` wide centred on the line.
  static CFrameElemPlanks::CPlank Plank(IFramePlankHandler* handler, double x1, double y1, double x2, double y2,
                                        double width = 0.045) {
    // The relation keeps its default values, so a caller that wants an external plank sets that on
    // the record afterwards. The ends must differ: a line of zero length would divide by zero
    // here.
    CFrameElemPlanks::CPlank p;
    p.handler = handler;
    // (nx, ny) is the left-hand normal of the line, half the width long. A line from (0, 0.0225)
    // to (5, 0.0225) with width 0.045 gives (0, 0.0225), hence an outline from y = 0 to y = 0.045
    // whose lower side lies exactly on the edge y = 0.
    const double l = std::hypot(x2 - x1, y2 - y1), nx = -(y2 - y1) / l * width / 2, ny = (x2 - x1) / l * width / 2;
    p.outline = Polygon({{{x1 - nx, y1 - ny}, {x2 - nx, y2 - ny}, {x2 + nx, y2 + ny}, {x1 + nx, y1 + ny}}});
    p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
    p.hasOutline = true;
    return p;
  }
  // n placed planks.
  std::vector<API_Guid> PlaceMany(int n) {
    std::vector<API_Guid> guids;
    // One metre apart along x, in the order of the returned guids.
    for (int i = 0; i < n; ++i) guids.push_back(Place(0, {double(i), 5}));
    return guids;
  }
};

TEST_F(ElemEdges, OuterEdgesFirstThenOneListPerHole) {
  // The bridged wall: four outer edges, the door's and the window's holes.
  SEdgeList outer;
  SEdgeHoleLists holes;
  CollectEdges(nullptr, BridgedOutline(), outer, holes, EdgeCollectMode::kWholeEdge);
  ASSERT_EQ(outer.size(), 4u);
  // A horizontal edge passes by its length of 5 and a vertical one by 2.7, whatever corner the
  // outline starts from and whichever way it runs.
  for (const SEdge& e : outer) EXPECT_TRUE(std::fabs(e.x1 - e.x2) == 5 || std::fabs(e.y1 - e.y2) == 2.7);
  ASSERT_EQ(holes.size(), 2u);
  EXPECT_EQ(holes[0].size(), 4u);
  EXPECT_EQ(holes[1].size(), 4u);
  // The x ranges of door and window do not overlap, so they also prove the order of the hole
  // lists. With no planks handed in, an edge has to come out free and without a plank.
  for (const SEdge& e : holes[0]) EXPECT_TRUE(e.x1 >= 2 && e.x1 <= 3 && e.used == kEdgeFree && !e.plank);
  for (const SEdge& e : holes[1]) EXPECT_TRUE(e.x1 >= 3.5 && e.x1 <= 4.5);

  // An arched opening's outline: three straight edges and the arch (two arc edges).
  CklgeoPoly arched;
  arched.AddPoint(0, 0);
  arched.AddPoint(2, 0);
  // The arc runs from (2, 1) about the centre (1, 1) with radius 1 to (0, 1), its top at y = 2. A
  // chord to a point higher up the arch would have an end above y = 1 and fail the check below.
  arched.AddArc(2, 1, 1, 1, 1, 0, M_PI, false);
  arched.AddPoint(0, 1);
  arched.CloseContour();
  ASSERT_TRUE(arched.Finish());
  // The lists still hold the four edges and two holes of the wall above; the counts after this
  // call show that collecting replaces what was there and does not append.
  CollectEdges(nullptr, arched, outer, holes, EdgeCollectMode::kWholeEdge);
  EXPECT_TRUE(holes.empty());
  EXPECT_EQ(outer.size(), 3u);
  for (const SEdge& e : outer) EXPECT_TRUE(e.y1 < 1 + 1e-9 && e.y2 < 1 + 1e-9) << "no chord of the arch";
  std::vector<Seg2D> all;
  // The polygon itself does hold five edges, so it is the collection that leaves the two arc edges
  // out.
  arched.GetEdgeSegments(all, true, true, nullptr, nullptr, false);
  EXPECT_EQ(all.size(), 5u);
}

TEST_F(ElemEdges, ExtraEdgesAreAddedOnce) {
  SEdgeList outer;
  SEdgeHoleLists holes;
  CollectEdges(nullptr, BridgedOutline(), outer, holes, EdgeCollectMode::kWholeEdge);
  // A reference into the lists, read only for the next call: once an edge is added the container
  // has grown and may have moved its contents.
  const SEdge& sill = holes[1][0];
  // A hole's own edge, reversed and within 2e-5: nothing added.
  EXPECT_FALSE(AddExtraEdge(holes, sill.x2 + 1e-5, sill.y2, sill.x1, sill.y1 + 9e-6));
  EXPECT_EQ(holes.size(), 2u);
  // A new edge gets a list of its own behind the holes, which is why the count goes from two to
  // three.
  EXPECT_TRUE(AddExtraEdge(holes, 0.5, 0.5, 1.5, 0.5));
  ASSERT_EQ(holes.size(), 3u);
  ASSERT_EQ(holes[2].size(), 1u);
  EXPECT_EQ(holes[2][0].used, kEdgeFree);
  EXPECT_FALSE(AddExtraEdge(holes, 1.5, 0.5, 0.5, 0.5)) << "the extra edge itself";
  // Only one end is off, by 3e-5 in y, and that is enough to make it another edge.
  EXPECT_TRUE(AddExtraEdge(holes, 0.5, 0.5, 1.5, 0.50003)) << "3e-5 away";
}

TEST_F(ElemEdges, PlanksAlongEdgesInBothModes) {
  // The bottom edge (0, 0)-(5, 0) of a plain 5 x 2.7 outline.
  const CklgeoPoly outline = Polygon({{{0, 0}, {5, 0}, {5, 2.7}, {0, 2.7}}});
  struct Row {
    double x1, x2;  // a sill from x1 to x2 on the bottom edge
    // The values are bits and may be combined. With 4 set, x2 is not read: the plank stands at x1
    // from y = 0 to y = 1.
    int flags;      // 1 external, 2 marked for deletion, 4 standing across the edge
  };
  struct Case {
    const char* what;
    std::vector<Row> planks;
    int whole;    // the plank (index) covering the edge in whole-edge mode, -1 none
    int longest;  // in longest-run mode
  };
  // A start 0.0015 late still counts as the whole edge, while pieces of 3 and 2 metres cover it
  // only in longest-run mode, where the 3 wins. Among equals the later record wins in both modes.
  // A run of 0.00005 is too short even for the longest run.
  const std::vector<Case> cases = {
      {"one sill along all of it", {{0, 5, 0}}, 0, 0},
      {"nearly all of it", {{0.0015, 5, 0}}, 0, 0},
      {"two pieces: the longer", {{0, 3, 0}, {3, 5, 0}}, -1, 0},
      {"a tie: the later", {{0, 2.5, 0}, {2.5, 5, 0}}, -1, 1},
      {"two whole ones: the later", {{0, 5, 0}, {0, 5, 0}}, 1, 1},
      {"external", {{0, 5, 1}}, -1, -1},
      {"marked for deletion", {{0, 5, 2}}, -1, -1},
      {"a stud across the edge", {{1, 1, 4}}, -1, -1},
      {"a short run", {{2, 2.00005, 0}}, -1, -1},
  };
  for (const Case& c : cases) {
    for (const EdgeCollectMode mode : {EdgeCollectMode::kWholeEdge, EdgeCollectMode::kLongestRun}) {
      // New planks for each case and mode, so a deletion mark set in one round cannot reach the
      // next.
      const std::vector<API_Guid> guids = PlaceMany(int(c.planks.size()));
      EXPECT_EQ(Command([&] {
                  CFrameElemPlanks planks;
                  for (std::size_t i = 0; i < c.planks.size(); ++i) {
                    const Row& r = c.planks[i];
                    IFramePlankHandler* handler = GetPlankX(guids[i], true);
                    planks.Planks().push_back((r.flags & 4) != 0 ? Plank(handler, r.x1, 0, r.x1, 1)
                                                                 : Plank(handler, r.x1, 0.0225, r.x2, 0.0225));
                    if ((r.flags & 1) != 0) planks.Planks().back().relation.flag2 = 2;
                    // The mark sits on the handler while the record stays in the list, so the
                    // collection has to ask the handler.
                    if ((r.flags & 2) != 0) handler->MarkDeleted(false);
                  }
                  SEdgeList outer;
                  SEdgeHoleLists holes;
                  // A covered edge points at the record inside `planks`. The records must
                  // therefore be complete before this call and outlive the edge lists.
                  CollectEdges(&planks, outline, outer, holes, mode);
                  ASSERT_EQ(outer.size(), 4u);
                  const int want = mode == EdgeCollectMode::kWholeEdge ? c.whole : c.longest;
                  const SEdge& bottom = outer[0];
                  EXPECT_EQ(bottom.used, want < 0 ? kEdgeFree : kEdgeCovered) << c.what;
                  EXPECT_EQ(bottom.plank, want < 0 ? nullptr : &planks.Planks()[std::size_t(want)]) << c.what;
                  // A full-length sill touches the side edges at the corners with its 0.045 wide
                  // ends; that must not count as covering them.
                  for (std::size_t i = 1; i < outer.size(); ++i) EXPECT_EQ(outer[i].plank, nullptr) << c.what;
                }),
                NoError)
          << c.what;
    }
  }
}

TEST_F(ElemEdges, PlanksAlongSlopingEdgesWithinADegree) {
  // A triangle whose first edge rises at 30 degrees; a wide plank along it turned
  // by `turn` about the edge's middle, 0.3 wide, its line 0.1 into the material.
  const double a = M_PI / 6, length = 4;
  const CklgeoPoly triangle =
      Polygon({{{0, 0}, {length * std::cos(a), length * std::sin(a)}, {0, length * std::sin(a)}}});
  struct Case {
    double turnDeg;
    bool covered;
  };
  // Turns in both directions, on either side of one degree.
  for (const Case& c : {Case{0, true}, Case{-0.5, true}, Case{0.9, true}, Case{-1.5, false}, Case{2, false}}) {
    const API_Guid guid = PlaceMany(1)[0];
    EXPECT_EQ(Command([&] {
                // The plank is 4.2 long on an edge of 4, so it overshoots by about 0.1 at each
                // end. Turned by 0.9 degrees, the end of the edge is about 0.1 + 2 sin 0.9° =
                // 0.131 from the plank's line, still within the half width of 0.15.
                const double t = a + c.turnDeg * M_PI / 180, half = 2.1;
                const double mx = length / 2 * std::cos(a) - 0.1 * std::sin(a);
                const double my = length / 2 * std::sin(a) + 0.1 * std::cos(a);
                CFrameElemPlanks planks;
                planks.Planks().push_back(Plank(GetPlankX(guid, true), mx - half * std::cos(t), my - half * std::sin(t),
                                                mx + half * std::cos(t), my + half * std::sin(t), 0.3));
                SEdgeList outer;
                SEdgeHoleLists holes;
                CollectEdges(&planks, triangle, outer, holes, EdgeCollectMode::kWholeEdge);
                int covered = 0;
                // Counted over all three edges, so a plank taken for a second edge fails too.
                for (const SEdge& e : outer) covered += e.plank != nullptr ? 1 : 0;
                EXPECT_EQ(covered, c.covered ? 1 : 0) << "turned by " << c.turnDeg;
              }),
              NoError);
  }
}

TEST_F(ElemEdges, PlanksAlongHoleEdges) {
  // A header over the window's hole and a jamb stud beside it, in the material.
  const std::vector<API_Guid> guids = PlaceMany(2);
  EXPECT_EQ(Command([&] {
              CFrameElemPlanks planks;
              // The header's outline spans y = 2.1 to 2.145 and passes the hole by 0.05 on both
              // sides; the stud's spans x = 3.455 to 3.5. Each has one side exactly on a hole
              // edge.
              planks.Planks().push_back(Plank(GetPlankX(guids[0], true), 3.45, 2.1225, 4.55, 2.1225));
              planks.Planks().push_back(Plank(GetPlankX(guids[1], true), 3.4775, 0, 3.4775, 2.7));
              SEdgeList outer;
              SEdgeHoleLists holes;
              CollectEdges(&planks, NotchedOutline(), outer, holes, EdgeCollectMode::kWholeEdge);
              ASSERT_EQ(holes.size(), 1u);
              int covered = 0;
              for (const SEdge& e : holes[0]) {
                const bool head = std::fabs(e.y1 - 2.1) < 1e-9 && std::fabs(e.y2 - 2.1) < 1e-9;
                const bool left = std::fabs(e.x1 - 3.5) < 1e-9 && std::fabs(e.x2 - 3.5) < 1e-9;
                EXPECT_EQ(e.plank, head ? &planks.Planks()[0] : left ? &planks.Planks()[1] : nullptr);
                // Adds the state itself, so the total of 2 relies on a covered edge counting 1 and
                // a free one 0.
                covered += e.used;
              }
              EXPECT_EQ(covered, 2);
            }),
            NoError);
}

TEST_F(ElemEdges, ALayersEdgesFindItsSavedPlanks) {
  // A bottom plate along the core layer of a 4 x 2.7 wall, saved with the layer.
  const std::vector<API_Guid> layers = MakeElement("W3");
  const API_Guid plate = Place();
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              // The relation makes the plate a plank of the core layer; its position is set
              // separately below and saved with the plank.
              element.layers[1]->Relations().Add(kRelLayerPlank, plate);
              element.Save();
              IFramePlankHandler* handler = GetPlankX(plate, true);
              Timber(handler).SetBegEnd({0, 0.05, 0.0225}, {4, 0.05, 0.0225}, {0, 1, 0}, false);
              handler->SaveElem(true, false);
            }),
            NoError);
  // A second command, opened from another layer of the element, so the plate is found through what
  // was saved.
  EXPECT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[1]));
              CFrameElem& core = *element.layers[1];
              SEdgeList outer;
              SEdgeHoleLists holes;
              ASSERT_TRUE(CollectLayerEdges(core, 0, outer, holes, EdgeCollectMode::kLongestRun));
              ASSERT_EQ(outer.size(), 4u);
              // In element coordinates the layer's x runs up the wall: the plate
              // lies along the edge at x = 0.
              for (const SEdge& e : outer) {
                const bool bottom = std::fabs(e.x1) < 1e-9 && std::fabs(e.x2) < 1e-9;
                EXPECT_EQ(e.used, bottom ? kEdgeCovered : kEdgeFree);
                if (bottom) {
                  // A missing plank compares as the null guid, which fails the check instead of
                  // crashing the test.
                  EXPECT_EQ(e.plank != nullptr ? e.plank->handler->Guid() : API_Guid{}, plate);
                }
              }
              // `outer` still held four edges, so a refused call also empties it.
              EXPECT_FALSE(CollectLayerEdges(core, 1, outer, holes, EdgeCollectMode::kLongestRun));
              EXPECT_TRUE(outer.empty());
              ASSERT_TRUE(CollectLayerEdges(*element.layers[0], 0, outer, holes, EdgeCollectMode::kWholeEdge));
              for (const SEdge& e : outer) EXPECT_EQ(e.plank, nullptr) << "the plate is no plank of the outer layer";
            }),
            NoError);
}

TEST_F(ElemEdges, APlankRecordFollowsItsBody) {
  const API_Guid guid = Place();
  EXPECT_EQ(Command([&] {
              auto layer = Layer(Polygon({{{0, 0}, {5, 0}, {5, 2.7}, {0, 2.7}}}));
              const CFrameElemGeo& geo = layer->ModelGeo();
              IFramePlankHandler* handler = GetPlankX(guid, true);
              // A stud standing at x = 1 in the layer, its height across the layer.
              Timber(handler).SetBegEnd({1, 0, 0}, {1, 0, 2.5}, {0, 1, 0}, false);
              // The record starts without a handler and the refresh answers false; once it has
              // one, line and outline both come from the body. Model z becomes the layer's y, so
              // the stud's 2.5 metres appear between y1 and y2.
              CFrameElemPlanks::CPlank record;
              EXPECT_FALSE(record.UpdateFromBody(geo)) << "no plank";
              record.handler = handler;
              ASSERT_TRUE(record.UpdateFromBody(geo));
              EXPECT_TRUE(record.hasOutline);
              EXPECT_NEAR(record.x1, 1, 1e-9);
              EXPECT_NEAR(record.y1, 0, 1e-9);
              EXPECT_NEAR(record.x2, 1, 1e-9);
              EXPECT_NEAR(record.y2, 2.5, 1e-9);
              KlgeoBox box;
              record.outline.GetVertexBounds(box);
              EXPECT_NEAR(box.xMax - box.xMin, 0.045, 1e-9);
              EXPECT_NEAR(box.yMax - box.yMin, 2.5, 1e-9);
              // The outline runs from x = 0.9775 to 1.0225, centred on the stud's line at x = 1.
              EXPECT_NEAR((box.xMin + box.xMax) / 2, 1, 1e-9) << "the line in the middle of the outline";
            }),
            NoError);
}

}  // namespace
