// "Set from fill": fills drawn over laid-out layer outlines go back into the layers:
// which fill a target takes, holes, the message without targets, elements without a
// polygon skipped, and the command all or nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemShapeFromFill.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

// The fills are laid this far from the outlines' plane coordinates.
constexpr double kOffsetX = 100, kOffsetY = 50;

struct ShapeFromFill : elemtest::ElemFixture {
  // A target for the layer: its plane is the fill plane.
  CFrameFillTarget Target(const API_Guid& layer, const API_Guid& fill) {
    EXPECT_EQ(Command([&] {
                CFrameElem opened;
                opened.Open(GetOpEnvX().Context(), layer);
                targets.plane = opened.ModelGeo().frame;
              }),
              NoError);
    targets.offsetX = kOffsetX, targets.offsetY = kOffsetY;
    CFrameFillTarget t;
    t.fill = fill;
    t.target = layer;
    return t;
  }
  // A fill over the plane rectangle (x1, y1)-(x2, y2) laid at the offset, with a hole
  // when given.
  API_Guid Fill(double x1, double y1, double x2, double y2, const std::vector<API_Coord>& hole = {}) {
    const auto at = [](double x, double y) { return API_Coord{x + kOffsetX, y + kOffsetY}; };
    SpHost::Element e = SpHost::MakeHatch({at(x1, y1), at(x2, y1), at(x2, y2), at(x1, y2)}, 1);
    if (!hole.empty()) {
      std::vector<API_Coord> moved;
      for (const API_Coord& c : hole) moved.push_back(at(c.x, c.y));
      e.memo().poly = SpHost::Polygon::FromContours({{at(x1, y1), at(x2, y1), at(x2, y2), at(x1, y2)}, moved});
      e.rec.hatch().nCoords = Int32(e.memo().poly.coords.size() - 1);
      e.rec.hatch().nSubPolys = e.memo().poly.ContourCount();
    }
    return Test().Create(e);
  }
  // The layer's outline: its box size in its plane and its number of contours.
  struct Shape {
    double width = 0, height = 0;
    std::size_t contours = 0;
  };
  Shape ShapeOf(const API_Guid& layer) {
    Shape s;
    EXPECT_EQ(Command([&] {
                CFrameElem opened;
                opened.Open(GetOpEnvX().Context(), layer);
                const KlgeoBox box = opened.ModelGeo().Bounds();
                s.width = box.xMax - box.xMin, s.height = box.yMax - box.yMin;
                std::vector<Seg2D> segs;
                std::vector<int> which;
                opened.ModelGeo().outline.front().GetEdgeSegments(segs, true, true, &which, nullptr, false);
                for (const int c : which) s.contours = std::max(s.contours, std::size_t(c + 1));
              }),
              NoError);
    return s;
  }
  std::string Run() {
    char text[128] = "unchanged";
    EXPECT_EQ(SetShapeFromFill(Settings().Services(), targets, text, sizeof text), NoError) << LogText();
    return text;
  }

  CFrameFillTargets targets;
};

// The fill plane's turn: a roof plane rising 30 degrees towards the north-west
// whose own x runs down-slope-ish along a rotated edge, and its outline a
// rectangle whose longest edge is the second. The normal and origin always stay,
// the axes stay orthonormal in the plane and keep their hand; a wall plane is never
// turned; mode 0 keeps the axes.
TEST(FillAlign, TheModesTurnTheAxesOfAFloorOrRoofPlaneOnly) {
  const double a = 30 * 3.141592653589793 / 180, turn = 0.4;
  const Vec3D eaves{std::cos(turn), std::sin(turn), 0};              // level, along the eaves
  const Vec3D slope{-std::sin(turn) * std::cos(a), std::cos(turn) * std::cos(a), std::sin(a)};  // up the slope
  // The plane's own axes: x turned 20 degrees in the plane from the eaves.
  const double t = 20 * 3.141592653589793 / 180;
  const Vec3D ownX = eaves * std::cos(t) + slope * std::sin(t), ownY = slope * std::cos(t) - eaves * std::sin(t);
  Vec3D n;
  CrossProduct3D(ownX, ownY, &n, true);
  const auto planeWith = [&](const Vec3D& normal, const Vec3D& x, const Vec3D& y) {
    CFrameFillTargets targets;
    PlaneEq e{normal.x, normal.y, normal.z, -normal.Dot(Vec3D{1, 2, 3})};
    targets.plane.SetFrame(e, x, y, Vec3D{1, 2, 3});
    return targets;
  };
  CklgeoPoly rect;  // 1 along x, 3 along y: the longest edge runs along y
  rect.SetRect(0, 0, 1, 3);
  struct Case {
    const char* name;
    int mode;
    bool wall;
    bool turned;
    Vec3D x;  // the expected x axis
  } cases[] = {
      {"own axes", kFillAlignOwnAxes, false, false, ownX},
      {"plan: x level along the eaves", kFillAlignPlan, false, true, eaves},
      {"longest edge: x along the plane's own y", kFillAlignLongestEdge, false, true, ownY},
      {"a wall plane stays", kFillAlignPlan, true, false, Vec3D{1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameFillTargets targets = c.wall ? planeWith({0, -1, 0}, {1, 0, 0}, {0, 0, 1}) : planeWith(n, ownX, ownY);
    const Vec3D before = targets.plane.Normal();
    EXPECT_EQ(AlignFillPlane(targets, c.mode, &rect), c.turned);
    const Vec3D x = targets.plane.XDir(), y = targets.plane.YDir();
    EXPECT_NEAR((x - c.x).Length(), 0, 1e-9);
    EXPECT_NEAR(x.Length(), 1, 1e-9);
    EXPECT_NEAR(y.Length(), 1, 1e-9);
    EXPECT_NEAR(x.Dot(y), 0, 1e-9);
    EXPECT_NEAR(x.Dot(before), 0, 1e-9) << "in the plane";
    EXPECT_NEAR(y.Dot(before), 0, 1e-9);
    Vec3D hand;
    CrossProduct3D(x, y, &hand, true);
    EXPECT_NEAR(hand.Dot(before), 1, 1e-9) << "the same hand";
    EXPECT_NEAR((targets.plane.Normal() - before).Length(), 0, 1e-12);
    EXPECT_NEAR((targets.plane.Origin() - Vec3D{1, 2, 3}).Length(), 0, 1e-12);
  }
  // A level floor: the plan's own x and y.
  CFrameFillTargets floor =
      planeWith({0, 0, -1}, Vec3D{std::cos(1.0), std::sin(1.0), 0}, Vec3D{std::sin(1.0), -std::cos(1.0), 0});
  EXPECT_TRUE(AlignFillPlane(floor, kFillAlignPlan));
  EXPECT_NEAR((floor.plane.XDir() - Vec3D{1, 0, 0}).Length(), 0, 1e-9);
  EXPECT_NEAR((floor.plane.YDir() - Vec3D{0, -1, 0}).Length(), 0, 1e-9) << "the hand kept";
}

TEST_F(ShapeFromFill, OneTargetTakesTheOneSelectedFillWhateverItsGuid) {
  const API_Guid layer = MakeElement("L-CORE").front();  // 4 × 2.7
  const API_Guid laid = Fill(0, 0, 4, 2.7), drawn = Fill(0, 0, 3, 2);
  targets.records.push_back(Target(layer, laid));
  Host().UserSelect({drawn});
  EXPECT_EQ(Run(), "Worked on 1 element(s).");
  const Shape s = ShapeOf(layer);
  EXPECT_NEAR(s.width, 3, 1e-9);
  EXPECT_NEAR(s.height, 2, 1e-9);
}

TEST_F(ShapeFromFill, TwoTargetsEachTakeTheirOwnFillOnly) {
  const API_Guid a = MakeElement("L-CORE").front();
  const API_Guid b = MakeElement("L-CORE", {0, 5, 0}).front();
  const API_Guid fillA = Fill(0, 0, 3, 2), fillB = Fill(0, 0, 2, 1), other = Fill(0, 0, 1, 1);
  targets.records.push_back(Target(a, fillA));
  targets.records.push_back(Target(b, fillB));
  // A's fill and another are selected: B's fill is not, so B is left alone.
  Host().UserSelect({other, fillA});
  EXPECT_EQ(Run(), "Worked on 1 element(s).");
  EXPECT_NEAR(ShapeOf(a).width, 3, 1e-9);
  EXPECT_NEAR(ShapeOf(b).width, 4, 1e-9);
  // Nothing selected: every target's fill that exists.
  Host().UserSelect({});
  EXPECT_EQ(Run(), "Worked on 2 element(s).");
  EXPECT_NEAR(ShapeOf(b).width, 2, 1e-9);
}

TEST_F(ShapeFromFill, AFillsHoleStaysAHoleOfTheOutline) {
  const API_Guid layer = MakeElement("L-CORE").front();
  const API_Guid fill = Fill(0, 0, 4, 2.7, {{1, 1}, {1, 2}, {2, 2}, {2, 1}});
  targets.records.push_back(Target(layer, fill));
  EXPECT_EQ(Run(), "Worked on 1 element(s).");
  EXPECT_EQ(ShapeOf(layer).contours, 2u);
}

TEST_F(ShapeFromFill, WithoutTargetsTheUserIsToldToMakeFillsFirst) {
  char text[16] = "unchanged";
  EXPECT_EQ(SetShapeFromFill(Settings().Services(), targets, text, sizeof text), NoError);
  EXPECT_STREQ(text, "Target not know") << "the message, cut to the buffer";
}

// An element without a polygon was counted and its empty shape given to the layer.
TEST_F(ShapeFromFill, ASelectedWallIsSkippedLoggedAndNotCounted) {
  const API_Guid layer = MakeElement("L-CORE").front();
  const API_Guid wall = Test().Create(SpHost::MakeWall({20, 0}, {25, 0}, 0.3, 2.7));
  targets.records.push_back(Target(layer, Fill(0, 0, 3, 2)));
  Host().UserSelect({wall});
  EXPECT_EQ(Run(), "Worked on 0 element(s).");
  EXPECT_NE(LogText().find("has no polygon - skipped"), std::string::npos) << LogText();
  EXPECT_NEAR(ShapeOf(layer).width, 4, 1e-9) << "the target keeps its outline";
}

TEST_F(ShapeFromFill, SetFromFillIsAllOrNothing) {
  const API_Guid layer = MakeElement("L-CORE").front();
  targets.records.push_back(Target(layer, Fill(0, 0, 3, 2, {{1, 1}, {1, 1.5}, {2, 1.5}, {2, 1}})));
  AllowFaults();
  Sweep([&] {
    char text[64] = "";
    return SetShapeFromFill(Settings().Services(), targets, text, sizeof text, true);
  });
}

// "To fill" of a layer and a board it owns: both fills and the targets, or none.
TEST_F(ShapeFromFill, ToFillIsAllOrNothing) {
  LoadBoards(SP_BOARD_PART);
  const API_Guid layer = MakeElement("L-CORE").front();
  const API_Guid board = MakeLayerSheet(layer);
  ASSERT_FALSE(IsNullGuid(board)) << LogText();
  AllowFaults();
  Sweep([&](std::string& result) {
    // One pick per run: a run that failed before its pick leaves none behind.
    if (SpSystem::PendingClicks() == 0) SpSystem::QueueClick(kOffsetX, kOffsetY);
    std::vector<API_Guid> made;
    bool laid = false;
    const GSErrCode err = Command([&] {
      CFrameElemParentList elements;
      if (elements.AddElem(GetOpEnvX().Context(), layer)) laid = ElemOutlinesToFills(GetOpEnvX().Context(), targets, elements, {board}, made);
    });
    result = std::to_string(made.size()) + " fills, " + std::to_string(targets.records.size()) + " targets";
    return err == NoError && laid;
  });
}

TEST_F(ShapeFromFill, ToFillLaysTheOutlinesWhereThePickSaysAndACancelLeavesNone) {
  const API_Guid layer = MakeElement("L-CORE").front();
  const auto hatches = [&] { return Test().Host().Db().ElementGuids(HostElemType::Hatch).size(); };
  const auto toFill = [&](bool& answer) {
    std::vector<API_Guid> made;
    return Command([&] {
      CFrameElemParentList elements;
      ASSERT_TRUE(elements.AddElem(GetOpEnvX().Context(), layer));
      answer = ElemOutlinesToFills(GetOpEnvX().Context(), targets, elements, {}, made);
    });
  };
  bool answer = true;
  SpSystem::QueueInputCancel();
  ASSERT_EQ(toFill(answer), NoError) << LogText();
  EXPECT_FALSE(answer);
  EXPECT_EQ(hatches(), 0u);
  EXPECT_TRUE(targets.records.empty());

  SpSystem::QueueClick(kOffsetX, kOffsetY);
  ASSERT_EQ(toFill(answer), NoError) << LogText();
  EXPECT_TRUE(answer);
  ASSERT_EQ(targets.records.size(), 1u);
  EXPECT_EQ(hatches(), 1u);
  EXPECT_EQ(targets.records[0].target, layer);
  // Back unchanged: the fill is the layer's outline.
  EXPECT_EQ(Run(), "Worked on 1 element(s).");
  EXPECT_NEAR(ShapeOf(layer).width, 4, 1e-9);
  EXPECT_NEAR(ShapeOf(layer).height, 2.7, 1e-9);
}

}  // namespace
