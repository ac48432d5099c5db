// The truss and its placement line draw themselves: a truss shows its footprint in plan
// (its outline's length, B wide about its plane, with the middle line) and its outline
// with its holes extruded B/2 to each side of its plane as its body, none while a wire
// switch is on; a drawing's flat copy ("projectionmode2D" 1) draws its outline flat in
// plan and has no body. A placement line draws its quadrilateral with a tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpSystem/Folders.hpp"
#include "TrussLook.hpp"

namespace {

using namespace SpHost;

constexpr double kHalfPi = 1.57079632679489661923;

// The hand-worked common truss (span 6, ridge 3.3) with a 2 x 1 opening at its middle.
const std::vector<double> kTruss = {0, 0, 0, 6, 0, 0, 6, 0.3, 0, 3, 3.3, 0, 0, 0.3, -1,
                                    2, 0.5, 0, 4, 0.5, 0, 4, 1.5, 0, 2, 1.5, -1};

struct Box {
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  void Add(double x, double y, double z = 0) {
    const double v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], v[i]);
      hi[i] = std::max(hi[i], v[i]);
    }
  }
};

struct TrussLookTest : ::testing::Test {
  void SetUp() override {
    for (const char* file : {"library/Truss.xml", "library/PlacementLine.xml"}) {
      const LibraryLoad load = LoadLibraryFile(model, SpSystem::DataFilePath(file));
      ASSERT_TRUE(load.errors.empty()) << load.errors[0];
    }
    truss = model.FindLibPartByGuid(GS::Guid::Parse(kTrussGuid));
    line = model.FindLibPartByGuid(GS::Guid::Parse(kPlacementLineGuid));
    ASSERT_NE(truss, 0);
    ASSERT_NE(line, 0);
  }
  // A truss at (1, 2), 0.1 thick, 0.5 above its story, with the parameters' values.
  Element Truss(double angle, const std::vector<std::pair<std::string, double>>& values = {}) {
    Element e = MakeObject(truss, {1, 2}, angle, 1.0, 0.1);
    e.rec.object().level = 0.5;
    e.memo().params = model.FindLibPart(truss)->params;
    for (Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iPolyOther") {
        p.rec.dim1 = Int32(kTruss.size());
        p.numbers = kTruss;
      }
      for (const auto& [name, value] : values)
        if (p.Name() == name) p.rec.value.real = value;
    }
    model.Add(e);
    return e;
  }
  // The plan's edges of the element (its lines and its outlines' sides) and their box.
  size_t Lines(const Element& e, Box& box) {
    size_t n = 0;
    for (const Primitive& p : ElementPrimitives(model, e, 100.0)) {
      if (p.rec.header.typeID == HostPrimKind::Line) {
        ++n;
        box.Add(p.rec.line.c1.x, p.rec.line.c1.y);
        box.Add(p.rec.line.c2.x, p.rec.line.c2.y);
      } else if (p.rec.header.typeID == HostPrimKind::Polygon) {
        // Coordinates and contour ends 1-based, each contour closed by repeating its
        // first point.
        n += (p.coords.size() - 1) - (p.pends.size() - 1);
        for (std::size_t i = 1; i < p.coords.size(); ++i) box.Add(p.coords[i].x, p.coords[i].y);
      }
    }
    return n;
  }
  Model model = Model::Fresh();
  Int32 truss = 0, line = 0;
};

TEST_F(TrussLookTest, InPlanATrussShowsItsFootprintWithItsMiddleLine) {
  const Element e = Truss(kHalfPi);
  Box box;
  EXPECT_EQ(Lines(e, box), 5u) << "the footprint's four sides and the middle line";
  EXPECT_NEAR(box.lo[0], 0.95, 1e-9);
  EXPECT_NEAR(box.hi[0], 1.05, 1e-9);
  EXPECT_NEAR(box.lo[1], 2, 1e-9);
  EXPECT_NEAR(box.hi[1], 8, 1e-9);
  bool middle = false;
  for (const Primitive& p : ElementPrimitives(model, e, 100.0))
    middle = middle || (p.rec.header.typeID == HostPrimKind::Line && std::fabs(p.rec.line.c1.x - 1) < 1e-9 &&
                        std::fabs(p.rec.line.c2.x - 1) < 1e-9);
  EXPECT_TRUE(middle);
}

TEST_F(TrussLookTest, ItsBodyIsTheOutlineWithItsHoleExtrudedAcrossItsPlane) {
  const Element e = Truss(0);
  std::vector<Body3D> bodies;
  ElementBodies(model, e, {}, bodies);
  ASSERT_EQ(bodies.size(), 1u);
  Box box;
  for (const Point3& v : bodies[0].verts) box.Add(v.x, v.y, v.z);
  EXPECT_EQ(bodies[0].verts.size(), 18u) << "both contours on both faces";
  for (const Body3D::Edge& edge : bodies[0].edges) EXPECT_TRUE(edge.pgon1 != 0 && edge.pgon2 != 0) << "closed";
  const double lo[3] = {1, 1.95, 0.5}, hi[3] = {7, 2.05, 3.8};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(box.lo[i], lo[i], 1e-9) << i;
    EXPECT_NEAR(box.hi[i], hi[i], 1e-9) << i;
  }
  for (const char* wire : {"iWireOther", "iWireBeam"}) {
    bodies.clear();
    ElementBodies(model, Truss(0, {{wire, 1}}), {}, bodies);
    EXPECT_TRUE(bodies.empty()) << wire;
  }
}

TEST_F(TrussLookTest, ADrawingsFlatCopyDrawsItsOutlineAndHasNoBody) {
  const Element e = Truss(0, {{"projectionmode2D", 1}});
  std::vector<Body3D> bodies;
  ElementBodies(model, e, {}, bodies);
  EXPECT_TRUE(bodies.empty());
  Box box;
  EXPECT_EQ(Lines(e, box), 9u) << "the outline's five edges and the opening's four";
  EXPECT_NEAR(box.lo[0], 1, 1e-9);
  EXPECT_NEAR(box.hi[0], 7, 1e-9);
  EXPECT_NEAR(box.lo[1], 2, 1e-9);
  EXPECT_NEAR(box.hi[1], 5.3, 1e-9);
}

TEST_F(TrussLookTest, APlacementLineDrawsItsQuadrilateralAndATick) {
  Element e = MakeObject(line, {10, 20}, kHalfPi, 1.0, 1.0);
  e.memo().params = model.FindLibPart(line)->params;
  const std::vector<std::pair<std::string, double>> values = {{"x2", 5}, {"y3", 6}, {"x4", 5}, {"y4", 6}};
  for (Param& p : e.memo().params.Edit())
    for (const auto& [name, value] : values)
      if (p.Name() == name) p.rec.value.real = value;
  model.Add(e);
  Box box;
  EXPECT_EQ(Lines(e, box), 5u);
  EXPECT_NEAR(box.lo[0], 4, 1e-9) << "the span to the line's left";
  EXPECT_NEAR(box.hi[0], 10, 1e-9);
  EXPECT_NEAR(box.lo[1], 20, 1e-9);
  EXPECT_NEAR(box.hi[1], 25, 1e-9);
}

}  // namespace
