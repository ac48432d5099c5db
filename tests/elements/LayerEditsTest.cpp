// Edits of an opened element's layer geometry on a three-layer wall 4 long and 2.7
// high: moving a side, following the master's outline, top levels and swapping the
// viewing direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "Elements/LayerEdits.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/McBase.hpp"

namespace {

using elemtest::ElemFixture;

// Returned by value and measured in the layer's own plane, so the box stays as it was when a later
// edit changes the layer.
KlgeoBox BoxOf(const CFrameElem& layer) { return layer.ModelGeo().Bounds(); }
double Width(const CFrameElem& layer) { return BoxOf(layer).xMax - BoxOf(layer).xMin; }
double Height(const CFrameElem& layer) { return BoxOf(layer).yMax - BoxOf(layer).yMin; }
// The model z of the layer's top edge.
double TopZ(const CFrameElem& layer) {
  const CFrameElemGeo& g = layer.ModelGeo();
  // The local x of 0 is enough as long as the top edge runs level, because then all its points
  // share one z.
  return g.ToModel(0, BoxOf(layer).yMax).z;
}

// The wall is made once per test, and each OnWall call opens it again. Edits are dropped with the
// local element, so a case in a loop starts from the 4 by 2.7 outline and not from what the case
// before it left.
struct LayerEdits : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    wall = MakeElement("W3");
  }
  // Runs the work on the wall opened afresh (nothing is saved).
  void OnWall(const std::function<void(CFrameElemParent&)>& work) {
    // A failed ASSERT inside the lambda leaves just the lambda, so work is skipped when the wall
    // doesn't open or has another layer count, while the test body after OnWall still runs on.
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), wall[0]));
                ASSERT_EQ(element.layers.size(), 3u);
                work(element);
              }),
              NoError);
  }
  std::vector<API_Guid> wall;
};

TEST_F(LayerEdits, MoveSideMovesOneSideOutwardsOnlyWhenItChangesTheOutline) {
  // The width and height are those expected after the call. With apply false the return value
  // still tells that the outline would change, but the size stays 4 by 2.7. A distance of 0.000005
  // counts as no change at all.
  struct Case {
    const char* what;
    bool apply;
    int side;
    double distance;
    bool changed;
    double width, height;
  } cases[] = {
      {"right +0.5", true, kSideRight, 0.5, true, 4.5, 2.7},
      {"right -0.5", true, kSideRight, -0.5, true, 3.5, 2.7},
      {"left +0.5", true, kSideLeft, 0.5, true, 4.5, 2.7},
      {"top -0.2", true, kSideTop, -0.2, true, 4, 2.5},
      {"0.000005 moves nothing", true, kSideRight, 0.000005, false, 4, 2.7},
      {"a test only", false, kSideRight, 0.5, true, 4, 2.7},
      {"no side", true, 0, 0.5, false, 4, 2.7},
  };
  for (const Case& c : cases) {
    OnWall([&](CFrameElemParent& element) {
      CFrameElem& core = element.GetMasterElemX();
      EXPECT_EQ(MoveSide(core, c.apply, c.side, c.distance), c.changed) << c.what;
      EXPECT_NEAR(Width(core), c.width, 1e-9) << c.what;
      EXPECT_NEAR(Height(core), c.height, 1e-9) << c.what;
      // Moving the left side out by 0.5 must give a box from 0 to 4.5, not from -0.5 to 4, so the
      // outline is shifted back to start at local x 0.
      EXPECT_NEAR(BoxOf(core).xMin, 0, 1e-9) << "normalised: " << c.what;
    });
  }
}

TEST_F(LayerEdits, MoveSideByDirectionTakesTheSideWithin45Degrees) {
  OnWall([](CFrameElemParent& element) {
    CFrameElem& core = element.GetMasterElemX();
    const CFrameElemGeo& g = core.ModelGeo();
    const double c10 = std::cos(10 * M_PI / 180), s10 = std::sin(10 * M_PI / 180);
    // Ten degrees off the x axis, which is well within 45, so the right side moves although the
    // side argument is 0. Without a direction, side 0 moves nothing.
    const Vec3D nearRight = g.xAxis * c10 + g.yAxis * s10;
    EXPECT_TRUE(MoveSide(core, true, 0, 0.3, &nearRight));
    EXPECT_NEAR(Width(core), 4.3, 1e-9);
    // 50 degrees from each of the four side directions.
    const double a = std::cos(50 * M_PI / 180), b = std::sqrt(1 - 2 * a * a);
    // A direction lying in the layer's plane is never more than 45 degrees from the nearest side,
    // so a part along the normal is needed to miss them all. With a = 0.643 and b = 0.417 the
    // vector has length 1 and stands 50 degrees from both the x and the y axis.
    const Vec3D apart = core.ModelGeo().xAxis * a + core.ModelGeo().yAxis * a + core.ModelGeo().normal * b;
    // The given left side is no fallback: once a direction is passed and fits no side, nothing
    // moves.
    EXPECT_FALSE(MoveSide(core, true, kSideLeft, 0.3, &apart));
    EXPECT_NEAR(Width(core), 4.3, 1e-9);
  });
}

TEST_F(LayerEdits, ATopSideFollowsTheMastersOutlineAtTheDistance) {
  OnWall([](CFrameElemParent& element) {
    CFrameElem& outer = *element.layers[0];
    // Lifts the outer layer's top to 3.0 first, so that following the master has to bring it down
    // again.
    ASSERT_TRUE(MoveSide(outer, true, kSideTop, 0.3));
    const double above = 0.05;
    EXPECT_TRUE(MoveSide(outer, true, kSideTop, 0, nullptr, &above));
    // The result is the master's top 2.7 plus 0.05. It doesn't depend on the 3.0 the layer had
    // before.
    EXPECT_NEAR(TopZ(outer), 2.75, 1e-6);
    EXPECT_FALSE(MoveSide(outer, true, kSideTop, 0, nullptr, &above)) << "already there";
    // The master itself moves by the distance.
    EXPECT_TRUE(MoveSide(element.GetMasterElemX(), true, kSideTop, 0.1, nullptr, &above));
    // 2.7 + 0.1: for the master the plain distance counts and the follow distance is left out, as
    // it has no other outline to follow.
    EXPECT_NEAR(TopZ(element.GetMasterElemX()), 2.8, 1e-6);
  });
}

TEST_F(LayerEdits, TopLevelExtendsOrCutsEveryLayer) {
  // The wall's top is at 2.7, so 3.0 extends the layers and 2.5 cuts them.
  for (const double level : {3.0, 2.5}) {
    OnWall([level](CFrameElemParent& element) {
      EXPECT_TRUE(SetTopLevel(element, level)) << level;
      for (const auto& layer : element.layers) EXPECT_NEAR(TopZ(*layer), level, 1e-6) << level;
      EXPECT_FALSE(SetTopLevel(element, level)) << "no layer changes again";
    });
  }
  OnWall([](CFrameElemParent& element) {
    EXPECT_TRUE(SetBottomLevel(element, 0.2));
    // Raising the bottom to 0.2 takes that much off the height: 2.7 - 0.2 = 2.5.
    for (const auto& layer : element.layers) EXPECT_NEAR(Height(*layer), 2.5, 1e-6);
  });
}

TEST_F(LayerEdits, SwappingTheViewingDirectionTwiceRestoresTheLayers) {
  OnWall([](CFrameElemParent& element) {
    // Copies, because ModelGeo() gives access to the live geometry, which the swap changes.
    std::vector<Vec3D> origins, normals;
    for (const auto& layer : element.layers) {
      origins.push_back(layer->ModelGeo().origin);
      normals.push_back(layer->ModelGeo().normal);
    }
    const Vec3D masterOrigin = element.GetMasterElemX().ModelGeo().origin;
    SwapViewingDirection(element, true);
    // Once: every layer faces the other way, on the other side of the master.
    const CFrameElemGeo& master = element.GetMasterElemX().ModelGeo();
    for (std::size_t i = 0; i < element.layers.size(); ++i) {
      const CFrameElemGeo& g = element.layers[i]->ModelGeo();
      EXPECT_NEAR(g.normal.Dot(normals[i]), -1, 1e-9) << i;
      // The signed distance stays the same while the normal turns round. A layer 0.1 along the old
      // normal ends 0.1 along the new one, which is -0.1 along the old. A shift of the origin
      // within the plane doesn't count here.
      EXPECT_NEAR((g.origin - master.origin).Dot(master.normal), (origins[i] - masterOrigin).Dot(normals[1]), 1e-9)
          << "the distance from the master along its new normal: " << i;
    }
    SwapViewingDirection(element, true);
    for (std::size_t i = 0; i < element.layers.size(); ++i) {
      const CFrameElemGeo& g = element.layers[i]->ModelGeo();
      // After the second swap the whole origin is compared, so a shift within the plane left over
      // from the two swaps would show.
      EXPECT_NEAR((g.origin - origins[i]).Length(), 0, 1e-9) << i;
      EXPECT_NEAR(g.normal.Dot(normals[i]), 1, 1e-9) << i;
      EXPECT_NEAR(Width(*element.layers[i]), 4, 1e-9) << i;
    }
  });
}

TEST_F(LayerEdits, SettingTheSourcesReplacesEveryLayersSet) {
  OnWall([](CFrameElemParent& element) {
    kl::GuidSet old, given;
    old.insert(GS::Guid::Generate());
    given.insert(GS::Guid::Generate());
    given.insert(GS::Guid::Generate());
    // One layer starts with a different source, so a merge instead of a replacement would leave
    // three GUIDs in its set and fail the comparison.
    element.layers[1]->Data().sources = old;
    SetSourceElems(element, given);
    for (const auto& layer : element.layers) {
      EXPECT_EQ(layer->Data().sources, given);
    }
  });
}

// A closed polygon of straight edges, its vertices in the order given.
CklgeoPoly Poly(const std::vector<std::pair<double, double>>& points) {
  CklgeoPoly p;
  for (const auto& [x, y] : points) p.AddPoint(x, y);
  p.CloseContour();
  // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_TRUE(p.Finish());
  return p;
}

KlgeoBox Bounds(const CklgeoPoly& p) {
  KlgeoBox box;
  // The box of the vertices is the box of the outline here, because Poly adds straight edges and
  // no arcs.
  p.GetVertexBounds(box);
  return box;
}

double Area(const CklgeoPoly& p) {
  double a = 0;
  EXPECT_TRUE(p.GetArea(a));
  return a;
}

// A C open to the right: its upper arm's underside faces down but stands behind the
// lower arm. Listed from that underside, so a search that takes every edge facing
// down meets it first.
const std::vector<std::pair<double, double>> kOpenC = {{1, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}, {3, 0}, {3, 1}, {1, 1}};

TEST(FollowOutline, AnEdgeBehindAnotherPartOfTheOutlineNeitherLeadsNorFollows) {
  const double kSin1 = 0.01745240643728351;
  {
    SCOPED_TRACE("the reference's hidden underside is not followed");
    CklgeoPoly own = Poly({{1.5, 0.5}, {3, 0.5}, {3, 2.5}, {1.5, 2.5}});
    // Looking down (0, -1), the C has two edges facing that way: its bottom at y 0 and the upper
    // arm's underside at y 2. Following the underside would put the new edge at 1.95 instead of
    // -0.05.
    ASSERT_TRUE(FollowOutline(Poly(kOpenC), own, 0.05, 0, -1, kSin1));
    EXPECT_NEAR(Bounds(own).yMin, -0.05, 1e-9) << "the C's bottom, 0.05 beyond it";
    EXPECT_NEAR(Bounds(own).yMax, 2.5, 1e-9);
  }
  {
    SCOPED_TRACE("the outline's own hidden underside stays");
    std::vector<std::pair<double, double>> raised = kOpenC;
    // Now the C is the outline being changed: its bottom lies at 0.5 and the hidden underside at
    // 2.5, while the reference's bottom is at 0.
    for (auto& p : raised) p.second += 0.5;
    CklgeoPoly own = Poly(raised);
    const double before = Area(own);
    ASSERT_TRUE(FollowOutline(Poly({{0, 0}, {3, 0}, {3, 3.5}, {0, 3.5}}), own, 0, 0, -1, kSin1));
    EXPECT_NEAR(Bounds(own).yMin, 0, 1e-9);
    // The bounds alone wouldn't show a moved underside, so the area is checked too. The C covers 9
    // - 2 = 7, and lowering its bottom edge, 3 long, by 0.5 gives 8.5.
    EXPECT_NEAR(Area(own), before + 3 * 0.5, 1e-9) << "only the bottom moved";
  }
}

TEST_F(LayerEdits, SmallEditsOfLayersAndElementLists) {
  OnWall([](CFrameElemParent& element) {
    // On comes before off, so the second pass has to clear a flag that is really set.
    for (const bool on : {true, false}) {
      SetUseGrid(element, on);
      for (const auto& layer : element.layers) EXPECT_EQ(layer->Data().settings.useGrid, on ? 1 : 0);
    }
    for (const auto& layer : element.layers) {
      EXPECT_NEAR(layer->GetTiltAngle(), M_PI / 2, 1e-12);
      // Compared exactly, unlike the line above: the layer must give the very value its geometry
      // gives.
      EXPECT_EQ(layer->GetTiltAngle(), layer->ModelGeo().TiltAngle());
    }
  });
  // Four more elements with IDs that differ in case and in digits; the list sorts
  // by the folded ID, then by bytes.
  const char* ids[] = {"w2", "W10", "w1", "W1"};
  std::vector<API_Guid> firsts;
  for (int i = 0; i < 4; ++i) {
    // The elements stand 5 apart along y, and W3 alternates with W2 so that the list mixes layer
    // counts.
    const std::vector<API_Guid> made = MakeElement(i % 2 == 0 ? "W3" : "W2", {0, 5.0 * (i + 1), 0});
    ASSERT_FALSE(made.empty());
    firsts.push_back(made[0]);
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), made[0]));
                element.SetLayerIds(ids[i]);
                // Needed because the list below opens the elements again in another command and
                // would not see unsaved IDs.
                element.Save();
              }),
              NoError);
  }
  ASSERT_EQ(Command([&] {
              CFrameElemParentList list;
              for (const API_Guid& g : firsts) ASSERT_TRUE(list.AddElem(GetOpEnvX().Context(), g));
              std::size_t layers = 0;
              for (const auto& e : list.elems) layers += e->layers.size();
              EXPECT_EQ(CountElemLayers(list), layers);
              EXPECT_GT(layers, list.elems.size()) << "a three-layer element counts three";
              EXPECT_EQ(CountElemLayers(CFrameElemParentList()), 0u);
              SortById(list);
              std::vector<std::string> got;
              for (const auto& e : list.elems) got.push_back(e->GetId());
              // W1 and w1 are equal when folded, so the bytes decide, and a capital W sorts before
              // a small one. W10 comes before w2 because the digits compare as characters, not as
              // numbers.
              EXPECT_EQ(got, (std::vector<std::string>{"W1", "w1", "W10", "w2"}));
            }),
            NoError);
}

TEST(SetSideFlag, AFrontOrBackSideSetsBit8AndSides1And3ClearIt) {
  // The bits other than 8 must survive: side 1 turns 9 into 1, and side 4 turns 1 into 9. A flag
  // that is already right stays, as with side 2 and 10.
  const struct {
    int side, before, after;
  } cases[] = {
      {1, 0, 0}, {1, 8 | 1, 1}, {3, 8 | 4, 4}, {2, 0, 8}, {2, 8 | 2, 8 | 2}, {4, 1, 8 | 1},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(McCode::Marking);
    mc->par[8] = c.side;
    mc->par[10] = c.before;
    // The cast holds because the object was created with the Marking type just above.
    static_cast<CFrameMcMarking&>(*mc).SetSideFlag();
    EXPECT_EQ(McInt(mc->par[10]), c.after) << "side " << c.side << ", bits " << c.before;
  }
}

// The connection record of a layer object: every layer of its element gets one,
// keyed to the element's least GUID and carrying the master's type id.
TEST_F(LayerEdits, AddingALayerObjectRecordsItsWholeElement) {
  ASSERT_EQ(Command([&] {
              CFrameElemRelationMap map;
              // Starts from the last layer on purpose: one layer's GUID is enough to bring in all
              // three.
              ASSERT_TRUE(map.AddLayerObject(GetOpEnvX().Context(), wall[2]));
              EXPECT_EQ(map.Size(), 3u);
              // The key is taken over the whole element, so it comes out the same whichever layer
              // was added.
              const API_Guid key = *std::min_element(wall.begin(), wall.end(), kl::GuidLess());
              std::string typeId;
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), wall[0]));
              typeId = element.GetMasterElemX().GetElemTypeId();
              for (const API_Guid& g : wall) {
                const CFrameElemMapItem* item = map.Find(g);
                // Stops here on a missing entry, as the lines below dereference the item.
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->element->key, key);
                EXPECT_EQ(item->element->typeId, typeId);
              }
              // Adding the element again through another of its layers must replace its records,
              // not double them, so the size stays 3.
              ASSERT_TRUE(map.AddLayerObject(GetOpEnvX().Context(), wall[0])) << "refreshed";
              EXPECT_EQ(map.Size(), 3u);
              // A GUID without an object is refused and leaves the existing records in place.
              EXPECT_FALSE(map.AddLayerObject(GetOpEnvX().Context(), GS::Guid::Generate())) << "no such object";
              EXPECT_EQ(map.Size(), 3u);
            }),
            NoError);
}

}  // namespace
