// The openings of a layer outline without the strips along it, and the planks over
// the openings' top edges that lintels are made on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemFillTargets.hpp"
#include "Elements/LayerPlanks.hpp"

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

struct LintelTargets : elemtest::ElemFixture {};

TEST_F(LintelTargets, APlankOverMoreThanATenthOfAnOpeningsTopIsATarget) {
  const std::vector<API_Guid> layers = MakeElement("L-CORE");
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(layers[0]));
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

}  // namespace
