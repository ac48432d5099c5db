// The openings of a layer outline without the strips along it, and the planks over
// the openings' top edges that lintels are made on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemCollect.hpp"
#include "Elements/ElemFillTargets.hpp"
#include "Elements/LayerPlanks.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

using PlankRec = CFrameElemPlanks::CPlank;

// A rectangle 0..10 × 0..3 with the holes (each x1, y1, x2, y2).
CklgeoPoly Outline(const std::vector<KlgeoBox>& holes) {
  CklgeoPoly poly;
  poly.AddPoint(0, 0), poly.AddPoint(10, 0), poly.AddPoint(10, 3), poly.AddPoint(0, 3);
  poly.CloseContour();
  for (const KlgeoBox& h : holes) {
    poly.AddPoint(h.xMin, h.yMin), poly.AddPoint(h.xMin, h.yMax), poly.AddPoint(h.xMax, h.yMax),
        poly.AddPoint(h.xMax, h.yMin);
    poly.CloseContour();
  }
  EXPECT_TRUE(poly.Finish());
  return poly;
}

TEST(RemoveStripPolys, HolesAreOpeningsUnlessAThinStripAlongTheOutline) {
  struct Case {
    const char* what;
    KlgeoBox hole;
    bool opening;
  };
  const std::vector<Case> cases = {
      {"a window", {2, 1, 3, 2}, true},
      {"a strip 0.001 thick along the bottom edge", {4, 0.0002, 6, 0.0012}, false},
      {"a strip 0.001 thick along the right edge", {9.9986, 1, 9.9996, 2}, false},
      {"a slit 0.001 thick inside, along no edge", {4, 1.5, 6, 1.501}, true},
      {"a hole 0.01 from the bottom edge", {4, 0.01, 6, 0.5}, true},
  };
  for (const Case& c : cases) {
    std::vector<CklgeoPoly> out;
    RemoveStripPolys({Outline({c.hole})}, out);
    ASSERT_EQ(out.size(), c.opening ? 1u : 0u) << c.what;
    if (!c.opening) continue;
    KlgeoBox box;
    out[0].GetVertexBounds(box);
    EXPECT_NEAR(box.xMin, c.hole.xMin, 1e-9) << c.what;
    EXPECT_NEAR(box.yMax, c.hole.yMax, 1e-9) << c.what;
  }
  // Several holes of several polygons, in contour order; the outer contours never.
  std::vector<CklgeoPoly> out;
  RemoveStripPolys({Outline({{1, 1, 2, 2}, {4, 0.0002, 6, 0.0012}, {7, 1, 8, 2}}), Outline({})}, out);
  ASSERT_EQ(out.size(), 2u);
  KlgeoBox a, b;
  out[0].GetVertexBounds(a), out[1].GetVertexBounds(b);
  EXPECT_EQ(a.xMin, 1);
  EXPECT_EQ(b.xMin, 7);
}

TEST(LayerSawLines, AnEndGetsItsOverCutFlagUnlessTheSawWouldRunIntoTheBoard) {
  // An L: the bottom arm 4 × 1, the upright 1 × 3; the inner corner at (1, 1).
  CklgeoPoly l;
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}})
    l.AddPoint(x, y);
  l.CloseContour();
  ASSERT_TRUE(l.Finish());
  struct Case {
    double x1, y1, x2, y2;
    int flags;
  };
  const std::vector<Case> expected = {
      {0, 0, 4, 0, 3},                   // outer corners at both ends
      {4, 0, 4, 1, 3}, {4, 1, 1, 1, 1},  // into the upright past the inner corner
      {1, 1, 1, 3, 2},                   // from the inner corner: back into the bottom arm
      {1, 3, 0, 3, 3}, {0, 3, 0, 0, 3},
  };
  for (const double thickness : {0.012, 0.0005}) {
    const std::vector<CFrameLayerSawLine> lines = LayerSawLines({l}, thickness);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The contour may start at another corner: find the edge by its start.
      const CFrameLayerSawLine* line = nullptr;
      for (const CFrameLayerSawLine& s : lines)
        if (std::fabs(s.x1 - expected[i].x1) + std::fabs(s.y1 - expected[i].y1) < 1e-9) line = &s;
      ASSERT_NE(line, nullptr) << i;
      EXPECT_NEAR(line->x2, expected[i].x2, 1e-9) << i;
      EXPECT_NEAR(line->y2, expected[i].y2, 1e-9) << i;
      EXPECT_EQ(line->flags, expected[i].flags) << "edge " << i << ", thickness " << thickness;
    }
  }
}

struct LintelTargets : elemtest::ElemFixture {};

TEST_F(LintelTargets, APlankOverMoreThanATenthOfAnOpeningsTopIsATarget) {
  const std::vector<API_Guid> layers = MakeElement("L-CORE");
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              CFrameElem& layer = *element.layers[0];
              // A window 1.2 wide in the middle of the wall.
              CklgeoPoly outline;
              outline.AddPoint(0, 0), outline.AddPoint(4, 0), outline.AddPoint(4, 2.7), outline.AddPoint(0, 2.7);
              outline.CloseContour();
              outline.AddPoint(1.4, 0.9), outline.AddPoint(1.4, 2.1), outline.AddPoint(2.6, 2.1),
                  outline.AddPoint(2.6, 0.9);
              outline.CloseContour();
              ASSERT_TRUE(outline.Finish());
              CFrameElemGeo& model = layer.ModelGeoForEdit();
              model.outline.clear();
              model.outline.push_back(outline);
              std::vector<CklgeoPoly> openings;
              RemoveStripPolys(layer.GetElemCoordGeo().outline, openings);
              ASSERT_EQ(openings.size(), 1u);
              KlgeoBox box;
              openings[0].GetVertexBounds(box);
              const double w = box.xMax - box.xMin, top = box.yMax;

              CFrameLayerPlanks maker(layer);
              const auto plank = [&](double x1, double y1, double x2, double y2) {
                SPlankRequest request;
                request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
                request.keep = true;
                return maker.CreatePlank(x1, y1, x2, y2, "p", 0, request);
              };
              // The plank's outline lies 0.045 across its line: a level plank just above the
              // top covers the probe line 0.001 above it.
              PlankRec* header = plank(box.xMin, top + 0.02, box.xMax, top + 0.02);
              PlankRec* overlapping = plank(box.xMax - 0.2 * w, top + 0.02, box.xMax + 1, top + 0.02);
              PlankRec* corner = plank(box.xMax - 0.05 * w, top + 0.02, box.xMax + 1, top + 0.02);
              PlankRec* rising = plank(box.xMin, top + 0.02, box.xMax, top + 0.1);
              PlankRec* above = plank(box.xMin, top + 0.5, box.xMax, top + 0.5);
              for (PlankRec* p : {header, overlapping, corner, rising, above}) ASSERT_NE(p, nullptr);
              std::vector<PlankRec*> targets;
              EXPECT_TRUE(FindLintelTargets(layer, targets));
              EXPECT_EQ(targets, (std::vector<PlankRec*>{header, overlapping}))
                  << "over the whole top, over a fifth; not a twentieth, a rising plank or one above";
            }),
            NoError)
      << LogText();
}

// A door reaching the wall's foot is no hole but a notch of the outer contour: its
// top edge takes a header as a window's does. A step in the foot is no notch.
TEST_F(LintelTargets, ADoorsNotchInTheOutlinesFootTakesAHeader) {
  const std::vector<API_Guid> layers = MakeElement("L-CORE");
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> outline;
    bool target;
  };
  const std::vector<Case> cases = {
      {"door 0.9 wide at 1.0", {{0, 0}, {1, 0}, {1, 2.1}, {1.9, 2.1}, {1.9, 0}, {4, 0}, {4, 2.7}, {0, 2.7}}, true},
      {"turned the other way", {{0, 0}, {0, 2.7}, {4, 2.7}, {4, 0}, {1.9, 0}, {1.9, 2.1}, {1, 2.1}, {1, 0}}, true},
      {"a step up at 1.0", {{0, 0}, {1, 0}, {1, 2.1}, {4, 2.1}, {4, 2.7}, {0, 2.7}}, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                CFrameElem& layer = *element.layers[0];
                CklgeoPoly outline;
                for (const auto& [x, y] : c.outline) outline.AddPoint(x, y);
                outline.CloseContour();
                ASSERT_TRUE(outline.Finish());
                layer.Params().SetNum("iRotY", 1.5707963267948966);  // x along the wall, y up
                CFrameElemGeo& model = layer.ModelGeoForEdit();
                model.outline.clear();
                model.outline.push_back(outline);
                // The door's top in the element coordinates of the plank records: the
                // corners between foot and top.
                const CklgeoPoly& inElem = layer.GetElemCoordGeo().outline[0];
                KlgeoBox box;
                inElem.GetVertexBounds(box);
                double top = 0, from = 1e9, to = -1e9;
                for (const CklgeoVertex& v : inElem.vertices) {
                  if ((v.status & PGEdgeSentinel) != 0) break;
                  if (v.y < box.yMin + 0.01 || v.y > box.yMax - 0.01) continue;
                  top = v.y, from = std::min(from, v.x), to = std::max(to, v.x);
                }
                ASSERT_NEAR(top - box.yMin, 2.1, 1e-6);
                CFrameLayerPlanks maker(layer);
                SPlankRequest request;
                request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
                request.keep = true;
                PlankRec* header = maker.CreatePlank(from, top + 0.02, to, top + 0.02, "p", 0, request);
                ASSERT_NE(header, nullptr);
                std::vector<PlankRec*> targets;
                EXPECT_EQ(FindLintelTargets(layer, targets), c.target) << c.name;
                EXPECT_EQ(targets, c.target ? std::vector<PlankRec*>{header} : std::vector<PlankRec*>{}) << c.name;
              }),
              NoError)
        << LogText();
  }
}

struct WallCollect : elemtest::ElemFixture {};

TEST_F(WallCollect, WithoutAStoryAboveWallsUpTo99AboveTheStoryAreCollected) {
  // Walls of another story (index 5, at level 0) reaching into the range or not.
  Host().MutableDb().stories.push_back(SpHost::Story{5, 0.0, 3.0, u"apart"});
  const auto wall = [&](double bottom, Int16 story) {
    SpHost::Element e = SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7, story);
    e.rec.wall().bottomOffset = bottom;
    return Test().Create(e);
  };
  const API_Guid own = wall(200, 0);  // on the range's story: taken whatever its level
  const API_Guid low = wall(50, 5), high = wall(98.9, 5), above = wall(99.5, 5), below = wall(-2.7, 5);
  CFrameElemFromLinesCollect collect;
  ASSERT_EQ(Command([&] { collect.Collect(); }), NoError) << LogText();
  EXPECT_NEAR(collect.top - collect.bottom, 99, 1e-9);
  std::vector<API_Guid> got;
  for (const auto& s : collect.sources) got.push_back(s.wall.header.guid);
  EXPECT_EQ(got, (std::vector<API_Guid>{own, low, high}));
  (void)above, (void)below;
  // A given range lower than 0.01 keeps its bottom; selected walls come first and alone.
  CFrameElemFromLinesCollect narrow;
  narrow.hasBottom = narrow.hasTop = true;
  narrow.bottom = 50, narrow.top = 49;
  Host().UserSelect({above});
  ASSERT_EQ(Command([&] { narrow.Collect(); }), NoError);
  EXPECT_NEAR(narrow.top, 50.01, 1e-9);
  ASSERT_EQ(narrow.sources.size(), 1u);
  EXPECT_EQ(narrow.sources[0].wall.header.guid, above);
}

}  // namespace
