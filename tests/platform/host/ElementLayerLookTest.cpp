// The element layer part draws itself where the layer lies: its outline in the
// plane of its position, angle, level and tilt (x negated when mirrored), extruded
// by its thickness along the normal, as a closed body and as the plan hull of that
// prism. An older part without "iVersion" closes its contours by repetition. A user's
// edit of a part that declares "iLastModPar" names the parameter changed last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "ElementLayerLook.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpSystem/Folders.hpp"

namespace {

using namespace SpHost;

constexpr double kPi = 3.14159265358979323846;

struct Extent3 {
  Point3 min{1e9, 1e9, 1e9}, max{-1e9, -1e9, -1e9};
  void Add(const Point3& p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
};

struct ElementLayerLookTest : ::testing::Test {
  void SetUp() override {
    const LibraryLoad load = LoadLibraryFile(model, SpSystem::DataFilePath("library/FrameElement.xml"));
    ASSERT_TRUE(load.errors.empty()) << load.errors[0];
    part = model.FindLibPartByGuid(GS::Guid::Parse(kElementLayerGuid));
    ASSERT_NE(part, 0);
  }
  // A layer at (1, 2) with a 4 x 2.7 outline (rows x, y, status, offset).
  Element Layer(double angle, double tilt, double thickness, bool mirrored = false,
                std::vector<double> rows = {0, 0, 1, 0, 4, 0, 1, 0, 4, 2.7, 1, 0, 0, 2.7, -1, 0}) {
    Element e = MakeObject(part, {1, 2}, angle, 1.0, 1.0);
    e.rec.object().reflected = mirrored ? 1 : 0;
    e.memo().params = model.FindLibPart(part)->params;
    for (Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iTiltAngle") p.rec.value.real = tilt;
      if (p.Name() == "iThickness") p.rec.value.real = thickness;
      if (p.Name() == "iPolygon") {
        p.rec.dim1 = Int32(rows.size() / 4);
        p.numbers = rows;
      }
    }
    return e;
  }
  Extent3 BodyExtent(const Element& e, size_t* faces = nullptr) {
    std::vector<Body3D> bodies;
    ElementBodies(model, e, {}, bodies);
    Extent3 x;
    if (bodies.size() != 1) return x;
    for (const Point3& v : bodies[0].verts) x.Add(v);
    for (const Body3D::Edge& edge : bodies[0].edges) EXPECT_TRUE(edge.pgon1 != 0 && edge.pgon2 != 0) << "closed";
    if (faces != nullptr) *faces = bodies[0].faces.size();
    return x;
  }
  Model model = Model::Fresh();
  Int32 part = 0;
};

TEST_F(ElementLayerLookTest, TheBodyIsTheOutlineExtrudedWhereTheLayerLies) {
  struct Case {
    const char* name;
    double angle, tilt;
    bool mirrored;
    Point3 min, max;
  };
  const std::vector<Case> cases = {
      {"standing along x", 0, kPi / 2, false, {1, 2, 0.5}, {5, 2.2, 3.2}},
      {"mirrored", 0, kPi / 2, true, {-3, 2, 0.5}, {1, 2.2, 3.2}},
      {"turned a quarter", kPi / 2, kPi / 2, false, {0.8, 2, 0.5}, {1, 6, 3.2}},
      {"lying, normal down", 0, 0, false, {1, 2, 0.3}, {5, 4.7, 0.5}},
  };
  model.stories.front().level = 0.5;
  for (const Case& c : cases) {
    size_t faces = 0;
    const Extent3 x = BodyExtent(Layer(c.angle, c.tilt, 0.2, c.mirrored), &faces);
    EXPECT_EQ(faces, 6u) << c.name;
    EXPECT_NEAR(x.min.x, c.min.x, 1e-9) << c.name;
    EXPECT_NEAR(x.min.y, c.min.y, 1e-9) << c.name;
    EXPECT_NEAR(x.min.z, c.min.z, 1e-9) << c.name;
    EXPECT_NEAR(x.max.x, c.max.x, 1e-9) << c.name;
    EXPECT_NEAR(x.max.y, c.max.y, 1e-9) << c.name;
    EXPECT_NEAR(x.max.z, c.max.z, 1e-9) << c.name;
  }
}

TEST_F(ElementLayerLookTest, TwoContoursMakeAHoleAndAnOlderTableClosesByRepetition) {
  // Statuses 1, 1, 1, -1 then a hole 1, 1, -1.
  Element holed = Layer(0, kPi / 2, 0.1, false,
                        {0, 0, 1, 0, 4, 0, 1, 0, 4, 2.7, 1, 0, 0, 2.7, -1, 0, 1, 1, 1, 0, 2, 1, 1, 0, 2, 2, -1, 0});
  ElementLayerFrame f;
  ASSERT_TRUE(ElementLayerFrameOf(holed, *model.FindLibPart(part), 0.0, f));
  EXPECT_EQ(f.contours.size(), 2u);

  Element older = Layer(0, kPi / 2, 0.1, false, {0, 0, 1, 0, 4, 0, 1, 0, 4, 2.7, 1, 0, 0, 0, 1, 0});
  for (Param& p : older.memo().params.Edit())
    if (p.Name() == "iVersion") p.rec.value.real = 0;
  ASSERT_TRUE(ElementLayerFrameOf(older, *model.FindLibPart(part), 0.0, f));
  ASSERT_EQ(f.contours.size(), 1u);
  EXPECT_EQ(f.contours[0].size(), 3u) << "the repeated first point closes the contour";
}

TEST_F(ElementLayerLookTest, ThePlanShowsTheStripTheLayerStandsOn) {
  Element e = Layer(0, kPi / 2, 0.2);
  model.Add(e);
  const std::vector<Primitive> prims = ElementPrimitives(model, e, 100.0);
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].rec.header.typeID, HostPrimKind::Polygon);
}

TEST_F(ElementLayerLookTest, ThePlanCutsAnUprightLayerAtItsOpenings) {
  // A 4 x 2.7 outline with a window hole from 1 to 2 (0.9 to 2.1 high) and a door
  // notch from 3 to 3.5: the cut plane at 1.1 passes through both.
  Element e = Layer(0, kPi / 2, 0.2, false,
                    {0, 0, 1, 0, 3, 0, 1, 0, 3, 2.1, 1, 0, 3.5, 2.1, 1, 0, 3.5, 0, 1, 0, 4, 0, 1, 0, 4, 2.7, 1, 0,
                     0, 2.7, -1, 0, 1, 0.9, 1, 0, 2, 0.9, 1, 0, 2, 2.1, 1, 0, 1, 2.1, -1, 0});
  model.Add(e);
  const std::vector<Primitive> prims = ElementPrimitives(model, e, 100.0);
  EXPECT_EQ(prims.size(), 3u) << "0 to 1, 2 to 3 and 3.5 to 4";
  // A layer the cut plane misses shows the strip it stands on.
  Element low = Layer(0, kPi / 2, 0.2, false, {0, 0, 1, 0, 4, 0, 1, 0, 4, 0.5, 1, 0, 0, 0.5, -1, 0});
  model.Add(low);
  EXPECT_EQ(ElementPrimitives(model, low, 100.0).size(), 1u);
}

}  // namespace
