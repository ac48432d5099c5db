// Side machinings fitted to the plank: trimmed to its length or dropped when they no
// longer lie on it; the sawing's cut planes, the joint to side's outline, box edges
// and planes meeting inside the plank.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Plank/McGeometry.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using Pars = std::vector<std::pair<int, double>>;

constexpr double kL = 2.0, kW = 0.045, kH = 0.145;

// A plank 2 long, 0.045 wide and 0.145 high.
CFramePlankBody Body() {
  return CFramePlankBody(CFramePlankFrame::FromPlacement(0, 0, 0, kL, 0, 0, 0, 0, 0, kW, kH));
}

std::unique_ptr<CFrameMcBase> Mc(int code, const Pars& pars) {
  auto mc = CFrameMcBase::CreateByType(code);
  for (const auto& [i, v] : pars) mc->par[i] = v;
  return mc;
}
std::unique_ptr<CFrameMcBase> Mc(McCode code, const Pars& pars) { return Mc(int(code), pars); }

// A groove on the side from (x1, y1) to (x2, y2), 0.01 deep and w wide to the left.
std::unique_ptr<CFrameMcBase> Groove(int side, double x1, double y1, double x2, double y2, double w) {
  return Mc(McCode::Groove, {{1, x1}, {2, y1}, {3, x2}, {4, y2}, {5, 0.01}, {6, w}, {8, side}});
}

struct McFit : ::testing::Test {
  CFramePlankBody body = Body();
  CFrameMcList list{nullptr};
  bool Fits(CFrameMcBase& mc) {
    CFrameMcFitContext fit(list);
    return mc.FitsInPlank(body, fit);
  }
};

// What each kind keeps of itself on a plank 2 long, and when it goes.
TEST_F(McFit, KindsAreTrimmedToThePlankOrDropped) {
  const struct {
    const char* what;
    McCode code;
    Pars in;
    bool fits;
    Pars out;  // parameters after the fit
  } cases[] = {
      // Drillings: the circle of diameter 0.02 must overlap the side by 0.0005.
      {"drilling just on the side", McCode::Drill, {{1, -0.009}, {2, 0.05}, {3, 0.02}, {5, 2}}, true, {{1, -0.009}}},
      {"drilling just off the side", McCode::Drill, {{1, -0.0096}, {2, 0.05}, {3, 0.02}, {5, 2}}, false, {}},
      {"drilling beyond the end", McCode::Drill, {{1, kL + 0.0096}, {2, 0.05}, {3, 0.02}, {5, 2}}, false, {}},
      {"drilling above the top side", McCode::Drill, {{1, 1}, {2, kW + 0.0096}, {3, 0.02}, {5, 1}}, false, {}},
      {"drilling on the begin face", McCode::Drill, {{1, 0.02}, {2, 0.1}, {3, 0.02}, {5, 5}}, true, {}},
      {"drilling on no side", McCode::Drill, {{1, 1}, {2, 0.05}, {3, 0.02}, {5, 7}}, false, {}},
      // Balk narrowings: clipped to the plank, rewritten only when that changes them.
      {"balk narrowing over the begin", McCode::BalkJoint, {{1, 0.1}, {2, 0.4}}, true, {{1, 0.15}, {2, 0.3}}},
      {"balk narrowing over the end", McCode::BalkJoint, {{1, 1.9}, {2, 0.4}}, true, {{1, 1.85}, {2, 0.3}}},
      {"balk narrowing on the plank", McCode::BalkJoint, {{1, 1.0}, {2, 0.4}}, true, {{1, 1.0}, {2, 0.4}}},
      {"balk narrowing before the begin", McCode::BalkJoint, {{1, -0.25}, {2, 0.4}}, false, {}},
      // Sawings: a start before the begin is moved to it, length 0 runs to the end.
      {"sawing from before the begin", McCode::Saw, {{1, 1}, {2, -0.1}, {3, 0.5}}, true, {{2, 0}, {3, 0.4}}},
      {"sawing to the end from before the begin", McCode::Saw, {{1, 1}, {2, -0.1}, {3, 0}}, true, {{2, 0}, {3, 0}}},
      {"sawing past the end", McCode::Saw, {{1, 1}, {2, 1.8}, {3, 0.5}}, true, {{2, 1.8}, {3, 0.2}}},
      {"sawing starting at the end", McCode::Saw, {{1, 1}, {2, kL - 0.0005}, {3, 0}}, false, {}},
      {"sawing ending before the begin", McCode::Saw, {{1, 1}, {2, -0.5}, {3, 0.4}}, false, {}},
      // Reinforcements: side 5 is never trimmed.
      {"reinforcement on the begin face", McCode::Reinforce, {{1, -3}, {3, 0.4}, {6, 5}}, true, {{1, -3}, {3, 0.4}}},
      {"reinforcement on the end face", McCode::Reinforce, {{1, -3}, {3, 0.4}, {6, 6}}, false, {}},
      {"reinforcement over the begin", McCode::Reinforce, {{1, 0.1}, {3, 0.4}, {6, 1}}, true, {{1, 0.15}, {3, 0.3}}},
      // Beam tenons and mortises must keep 0.001 on the plank.
      {"beam tenon reaching the end", McCode::BeamMale, {{1, kL + 0.198}, {3, 0.4}}, true, {}},
      {"beam tenon beyond the end", McCode::BeamMale, {{1, kL + 0.2}, {3, 0.4}}, false, {}},
      {"beam mortise before the begin", McCode::BeamFemale, {{1, -0.2}, {4, 0.4}}, false, {}},
      // Edge roundings run out a radius and 0.1 beyond the plank's ends.
      {"rounding held near the plank", McCode::LogRounding, {{1, 2}, {3, -0.5}, {4, 3}, {6, 0.01}}, true,
       {{3, -0.11}, {4, 2.11}}},
      {"rounding beyond the end", McCode::LogRounding, {{1, 2}, {3, kL}, {4, 3}, {6, 0.01}}, false, {}},
      // Joints to side: compared with the side's box.
      {"joint beyond the end", McCode::TenonSide, {{1, kL + 0.022}, {2, 0.02}, {4, 0.04}, {5, 0.03}, {9, 2}, {12, 1}},
       false, {}},
      {"joint at the end", McCode::TenonSide, {{1, kL + 0.018}, {2, 0.02}, {4, 0.04}, {5, 0.03}, {9, 2}, {12, 1}},
       true, {}},
      {"joint just above the top", McCode::TenonSide,
       {{1, 1}, {2, kH + 0.0005}, {4, 0.04}, {5, 0.03}, {9, 2}, {12, 1}}, true, {}},
      {"joint above the top", McCode::TenonSide, {{1, 1}, {2, kH + 0.002}, {4, 0.04}, {5, 0.03}, {9, 2}, {12, 1}},
       false, {}},
      {"joint on the end face", McCode::TenonSide, {{1, 5}, {2, 5}, {4, 0.04}, {5, 0.03}, {9, 6}, {12, 1}}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto mc = Mc(c.code, c.in);
    EXPECT_EQ(Fits(*mc), c.fits);
    for (const auto& [i, v] : c.out) EXPECT_NEAR(mc->par[i], v, 1e-12) << "par" << i;
  }
}

TEST_F(McFit, AJointsWidthAddsItsExtraUnlessItTurns) {
  // Without the turn bit the half width is (par7 + par4) / 2: 0.03 reaches the end.
  auto joint = Mc(McCode::TenonSide, {{1, kL + 0.025}, {2, 0.02}, {4, 0.04}, {5, 0.03}, {7, 0.02}, {9, 2}, {12, 0}});
  EXPECT_TRUE(Fits(*joint));
  CklgeoPoly outline;
  ASSERT_TRUE(static_cast<CFrameMcTenonSide&>(*joint).GetOutline(body, 1, outline));
  KlgeoBox box;
  outline.GetVertexBounds(box);
  EXPECT_NEAR(box.xMin, kL - 0.005, 1e-12);
  EXPECT_NEAR(box.xMax, kL + 0.055, 1e-12);

  // Turned a quarter about its anchor, the rectangle stands to the left of it.
  auto turned = Mc(McCode::TenonSide, {{1, 1}, {2, 0.02}, {4, 0.04}, {5, 0.03}, {6, 90}, {9, 2}, {12, 1}});
  ASSERT_TRUE(static_cast<CFrameMcTenonSide&>(*turned).GetOutline(body, 1, outline));
  outline.GetVertexBounds(box);
  EXPECT_NEAR(box.xMin, 0.97, 1e-12);
  EXPECT_NEAR(box.xMax, 1.0, 1e-12);
  EXPECT_NEAR(box.yMin, 0.0, 1e-12);
  EXPECT_NEAR(box.yMax, 0.04, 1e-12);
  // Taken into the back side: the same place along the plank and up the height.
  ASSERT_TRUE(static_cast<CFrameMcTenonSide&>(*turned).GetOutline(body, 3, outline));
  outline.GetVertexBounds(box);
  EXPECT_NEAR(box.xMin, 0.97, 1e-9);
  EXPECT_NEAR(box.yMax, 0.04, 1e-9);
  auto nowhere = Mc(McCode::TenonSide, {{1, 1}, {4, 0.04}, {5, 0.03}, {9, 0}});
  EXPECT_FALSE(static_cast<CFrameMcTenonSide&>(*nowhere).GetOutline(body, 1, outline));
  EXPECT_TRUE(Fits(*nowhere)) << "a joint on no side is kept as it is";
}

TEST_F(McFit, AMarkingIsStoredLeftToRightAndClippedToItsSide) {
  auto reversed = Mc(McCode::Marking, {{1, 0.9}, {2, 0.02}, {3, 0.3}, {4, 0.02}, {8, 1}, {9, 2}});
  EXPECT_TRUE(Fits(*reversed));
  EXPECT_EQ(reversed->par[1], 0.3);
  EXPECT_EQ(reversed->par[3], 0.9);
  EXPECT_EQ(reversed->par[9], -2);

  auto upright = Mc(McCode::Marking, {{1, 0.5}, {2, 0.1}, {3, 0.5}, {4, 0.02}, {8, 2}, {9, 1}});
  EXPECT_TRUE(Fits(*upright));
  EXPECT_EQ(upright->par[2], 0.02) << "bottom to top";
  EXPECT_EQ(upright->par[9], -1);

  auto over = Mc(McCode::Marking, {{1, -0.5}, {2, 0.02}, {3, 0.5}, {4, 0.02}, {8, 1}});
  EXPECT_TRUE(Fits(*over));
  EXPECT_NEAR(over->par[1], 0.001, 1e-9) << "the side starts 0.001 after the begin";
  EXPECT_NEAR(over->par[3], 0.5, 1e-9);

  auto beyond = Mc(McCode::Marking, {{1, 2.5}, {2, 0.02}, {3, 3}, {4, 0.02}, {8, 1}});
  EXPECT_FALSE(Fits(*beyond));
  auto above = Mc(McCode::Marking, {{1, 0.5}, {2, 0.1}, {3, 0.9}, {4, 0.1}, {8, 1}});
  EXPECT_FALSE(Fits(*above)) << "the top side is as wide as the plank";
  EXPECT_TRUE(Fits(*Mc(McCode::Marking, {{1, 0.5}, {2, 0.1}, {3, 0.9}, {4, 0.1}, {8, 2}}))) << "the front is as high";
}

TEST_F(McFit, AMarkingMustNotEndInAGroove) {
  // A groove across the top side, its footprint from x 0.45 to 0.5.
  list.Add(Groove(1, 0.5, 0, 0.5, kW, 0.05), kMcStateNew);
  list.Add(Groove(9, 0.5, 0, 0.5, kW, 0.05), kMcStateNew);  // on no side: left out
  const struct {
    double x1, x2;
    bool fits;
  } cases[] = {
      {0.2, 0.45, false},    // ends exactly at the groove's edge
      {0.2, 0.4505, false},  // ends just inside it
      {0.2, 0.44, true},     // stops before it
      {0.2, 0.8, true},      // crosses it and goes on
      {0.6, 0.8, true},      // lies after it
      {0.2, 0.4515, true},   // runs more than 0.001 past its first crossing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x2);
    auto marking = Mc(McCode::Marking, {{1, c.x1}, {2, 0.02}, {3, c.x2}, {4, 0.02}, {8, 1}});
    EXPECT_EQ(Fits(*marking), c.fits);
  }
  auto front = Mc(McCode::Marking, {{1, 0.2}, {2, 0.02}, {3, 0.45}, {4, 0.02}, {8, 2}});
  EXPECT_TRUE(Fits(*front)) << "grooves of another side do not count";
}

TEST_F(McFit, ASawingsCutPlanesPassThroughItsPointTurnedAboutTheSidesAxis) {
  const double s30 = std::sin(M_PI / 6), c30 = std::cos(M_PI / 6);
  const struct {
    int side;
    FrameVec point;          // par4 0.01 inside, par5 0.005 off the middle
    FrameVec first, second;  // normals for par6 30, par7 0
  } cases[] = {
      // Top: normal +Z, x along the plank, y across towards +Y; c = -1.
      {1, {0, 0.005, kH - 0.01}, {0, s30, c30}, {0, 0, 1}},
      // Bottom: normal -Z, y towards +Y; c = +1.
      {3, {0, 0.005, 0.01}, {0, s30, -c30}, {0, 0, -1}},
      // Back: normal +Y, y up; c = +1.
      {4, {0, kW / 2 - 0.01, kH / 2 + 0.005}, {0, c30, s30}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    auto saw = Mc(McCode::Saw, {{1, c.side}, {4, 0.01}, {5, 0.005}, {6, 30}, {7, 0}});
    PlaneEq first, second;
    static_cast<CFrameMcSaw&>(*saw).GetCutPlanes(body, first, second);
    EXPECT_NEAR(first.SignedDistance(c.point), 0, 1e-12);
    EXPECT_NEAR(second.SignedDistance(c.point), 0, 1e-12);
    EXPECT_NEAR((first.Normal() - c.first).Length(), 0, 1e-12);
    EXPECT_NEAR((second.Normal() - c.second).Length(), 0, 1e-12);
  }
  auto second = Mc(McCode::Saw, {{1, 1}, {4, 0.01}, {6, 0}, {7, 30}});
  PlaneEq a, b;
  static_cast<CFrameMcSaw&>(*second).GetCutPlanes(body, a, b);
  EXPECT_NEAR((b.Normal() - FrameVec{0, -s30, c30}).Length(), 0, 1e-12) << "the second turns the other way";
  auto nowhere = Mc(McCode::Saw, {{1, 0}, {6, 30}});
  static_cast<CFrameMcSaw&>(*nowhere).GetCutPlanes(body, a, b);
  EXPECT_EQ(a.a + a.b + a.c + a.d, 0);
  EXPECT_EQ(b.a + b.b + b.c + b.d, 0);
}

TEST(McGeometry, BoxEdgesAndPlanesMeetingInsideThePlank) {
  const FrameVec a[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const FrameVec b[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  std::vector<Sector3D> edges;
  GetBoxEdges(a, b, edges);
  ASSERT_EQ(edges.size(), 16u);
  EXPECT_EQ(edges[3].c1, a[0]);
  EXPECT_EQ(edges[3].c2, b[1]) << "a diagonal of the side face";
  EXPECT_EQ(edges[13].c1, a[3]);
  EXPECT_EQ(edges[13].c2, a[0]) << "the last bottom edge closes the ring";

  const CFramePlankBody body = Body();
  const PlaneEq across{1, 0, 0, -1.0};     // x = 1
  const PlaneEq level{0, 0, 1, -0.05};     // z = 0.05, inside the height
  const PlaneEq high{0, 0, 1, -0.5};       // z = 0.5, above the plank
  const PlaneEq beyond{1, 0, 0, -3.0};     // x = 3, past its end
  EXPECT_TRUE(PlanesMeetInBody(across, level, body));
  EXPECT_FALSE(PlanesMeetInBody(across, high, body));
  EXPECT_FALSE(PlanesMeetInBody(beyond, level, body));
  EXPECT_FALSE(PlanesMeetInBody(across, across, body)) << "parallel planes";
}

}  // namespace
