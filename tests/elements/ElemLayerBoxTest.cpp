// An element layer object as a plank box: a standing wall layer and a floor layer
// give the box of their element's first layer; without the elements' entry such an
// object has no box.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemLayerBox.hpp"
#include "Elements/ElemParent.hpp"

namespace {

constexpr double kEps = 1e-9;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kCore = 0.145;  // the catalogue's L-CORE thickness

struct ElemLayerBoxTest : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    InstallElemLayerBoxes(Settings().Services());
  }
  void TearDown() override {
    LayerBoxEntry() = nullptr;
    ElemFixture::TearDown();
  }
  // The layer's element coordinates turned as the catalogue's walls turn theirs
  // ("iRotY" a right angle): x runs against the plane's x, y up the plane's y.
  static void TurnAsWalls(const API_Guid& layer) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                element.layers.front()->Params().SetNum("iRotY", kHalfPi);
                element.Save();
              }),
              NoError);
  }
  static CFrameElemBox BoxOf(const API_Guid& layer) {
    CFrameElemBox box;
    EXPECT_TRUE(GetElemPlankBox(Record(layer), 0, box));
    return box;
  }
};

TEST_F(ElemLayerBoxTest, AStandingLayerRunsAlongItsXAxisHalfItsThicknessOut) {
  // 4 m along +y from (1, 2), 2.7 high: the layer's normal points to -x, and its
  // element x runs back from the far end.
  const std::vector<API_Guid> layers = MakeElement("L-CORE", {1, 2, 0}, {0, 1, 0}, 4, 2.7);
  ASSERT_EQ(layers.size(), 1u);
  TurnAsWalls(layers[0]);
  const CFrameElemBox box = BoxOf(layers[0]);
  EXPECT_NEAR(box.begin.x, 1 - kCore / 2, kEps);
  EXPECT_NEAR(box.begin.y, 6, kEps);
  EXPECT_NEAR(box.end.x, 1 - kCore / 2, kEps);
  EXPECT_NEAR(box.end.y, 2, kEps);
  EXPECT_NEAR(box.length, 4, kEps);
  EXPECT_NEAR(box.width, kCore, kEps);
  EXPECT_NEAR(box.height, 2.7, kEps);
  EXPECT_NEAR(box.verticalHeight, 2.7, kEps);
  EXPECT_NEAR(box.bottom, 0, kEps);
  EXPECT_NEAR(box.tilt, 0, kEps);
  EXPECT_NEAR(box.axisRotation, 0, kEps) << "a standing layer's section stands upright";
}

TEST_F(ElemLayerBoxTest, ALyingLayerIsTurnedARightAngleAndStartsBelowItsPlane) {
  // A floor layer at 0.5, its normal down.
  const std::vector<API_Guid> layers = MakeElement("L-CORE", {0, 0, 0.5}, {1, 0, 0}, 3, 2, 0);
  ASSERT_EQ(layers.size(), 1u);
  TurnAsWalls(layers[0]);
  const CFrameElemBox box = BoxOf(layers[0]);
  EXPECT_NEAR(box.length, 3, kEps);
  EXPECT_NEAR(box.height, 2, kEps);
  EXPECT_NEAR(box.bottom, 0.5 - kCore / 2, kEps);
  EXPECT_NEAR(box.axisRotation, kHalfPi, kEps);
}

TEST_F(ElemLayerBoxTest, WithoutTheElementsEntryALayerObjectHasNoBox) {
  const std::vector<API_Guid> layers = MakeElement("L-CORE");
  ASSERT_EQ(layers.size(), 1u);
  LayerBoxEntry() = nullptr;
  CFrameElemBox box;
  EXPECT_FALSE(GetElemPlankBox(Record(layers[0]), 0, box));
}

}  // namespace
