// Edits of an opened element's layer geometry on a three-layer wall 4 long and 2.7
// high: moving a side, following the master's outline, top levels and swapping the
// viewing direction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/LayerEdits.hpp"
#include "GSRoot/Guid.hpp"

namespace {

using elemtest::ElemFixture;

KlgeoBox BoxOf(const CFrameElem& layer) { return layer.ModelGeo().Bounds(); }
double Width(const CFrameElem& layer) { return BoxOf(layer).xMax - BoxOf(layer).xMin; }
double Height(const CFrameElem& layer) { return BoxOf(layer).yMax - BoxOf(layer).yMin; }
// The model z of the layer's top edge.
double TopZ(const CFrameElem& layer) {
  const CFrameElemGeo& g = layer.ModelGeo();
  return g.ToModel(0, BoxOf(layer).yMax).z;
}

struct LayerEdits : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    wall = MakeElement("W3");
  }
  // Runs the work on the wall opened afresh (nothing is saved).
  void OnWall(const std::function<void(CFrameElemParent&)>& work) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(wall[0]));
                ASSERT_EQ(element.layers.size(), 3u);
                work(element);
              }),
              NoError);
  }
  std::vector<API_Guid> wall;
};

TEST_F(LayerEdits, MoveSideMovesOneSideOutwardsOnlyWhenItChangesTheOutline) {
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
      EXPECT_NEAR(BoxOf(core).xMin, 0, 1e-9) << "normalised: " << c.what;
    });
  }
}

TEST_F(LayerEdits, MoveSideByDirectionTakesTheSideWithin45Degrees) {
  OnWall([](CFrameElemParent& element) {
    CFrameElem& core = element.GetMasterElemX();
    const CFrameElemGeo& g = core.ModelGeo();
    const double c10 = std::cos(10 * M_PI / 180), s10 = std::sin(10 * M_PI / 180);
    const Vec3D nearRight = g.xAxis * c10 + g.yAxis * s10;
    EXPECT_TRUE(MoveSide(core, true, 0, 0.3, &nearRight));
    EXPECT_NEAR(Width(core), 4.3, 1e-9);
    // 50 degrees from each of the four side directions.
    const double a = std::cos(50 * M_PI / 180), b = std::sqrt(1 - 2 * a * a);
    const Vec3D apart = core.ModelGeo().xAxis * a + core.ModelGeo().yAxis * a + core.ModelGeo().normal * b;
    EXPECT_FALSE(MoveSide(core, true, kSideLeft, 0.3, &apart));
    EXPECT_NEAR(Width(core), 4.3, 1e-9);
  });
}

TEST_F(LayerEdits, ATopSideFollowsTheMastersOutlineAtTheDistance) {
  OnWall([](CFrameElemParent& element) {
    CFrameElem& outer = *element.layers[0];
    ASSERT_TRUE(MoveSide(outer, true, kSideTop, 0.3));
    const double above = 0.05;
    EXPECT_TRUE(MoveSide(outer, true, kSideTop, 0, nullptr, &above));
    EXPECT_NEAR(TopZ(outer), 2.75, 1e-6);
    EXPECT_FALSE(MoveSide(outer, true, kSideTop, 0, nullptr, &above)) << "already there";
    // The master itself moves by the distance.
    EXPECT_TRUE(MoveSide(element.GetMasterElemX(), true, kSideTop, 0.1, nullptr, &above));
    EXPECT_NEAR(TopZ(element.GetMasterElemX()), 2.8, 1e-6);
  });
}

TEST_F(LayerEdits, TopLevelExtendsOrCutsEveryLayer) {
  for (const double level : {3.0, 2.5}) {
    OnWall([level](CFrameElemParent& element) {
      EXPECT_TRUE(SetTopLevel(element, level)) << level;
      for (const auto& layer : element.layers) EXPECT_NEAR(TopZ(*layer), level, 1e-6) << level;
      EXPECT_FALSE(SetTopLevel(element, level)) << "no layer changes again";
    });
  }
  OnWall([](CFrameElemParent& element) {
    EXPECT_TRUE(SetBottomLevel(element, 0.2));
    for (const auto& layer : element.layers) EXPECT_NEAR(Height(*layer), 2.5, 1e-6);
  });
}

TEST_F(LayerEdits, SwappingTheViewingDirectionTwiceRestoresTheLayers) {
  OnWall([](CFrameElemParent& element) {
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
      EXPECT_NEAR((g.origin - master.origin).Dot(master.normal), (origins[i] - masterOrigin).Dot(normals[1]), 1e-9)
          << "the distance from the master along its new normal: " << i;
    }
    SwapViewingDirection(element, true);
    for (std::size_t i = 0; i < element.layers.size(); ++i) {
      const CFrameElemGeo& g = element.layers[i]->ModelGeo();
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
    element.layers[1]->Data().sources = old;
    SetSourceElems(element, given);
    for (const auto& layer : element.layers) {
      EXPECT_EQ(layer->Data().sources, given);
    }
  });
}

}  // namespace
