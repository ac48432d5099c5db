// The board part draws itself where the board lies: its outline (contours ended by
// a negative third column) in its plane, extruded by its thickness along the
// normal, as a closed body, and in plan the cut of a standing board or its hull; a
// projection copy is drawn through its camera at its zoom, with no body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Bodies3D.hpp"
#include "BoardPanelLook.hpp"
#include "ElementKinds.hpp"
#include "GSRoot/CharConv.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpSystem/Folders.hpp"

namespace {

using namespace SpHost;

constexpr double kPi = 3.14159265358979323846;

struct BoardPanelLookTest : ::testing::Test {
  void SetUp() override {
    const LibraryLoad load = LoadLibraryFile(model, SpSystem::DataFilePath("library/BoardPanel.xml"));
    ASSERT_TRUE(load.errors.empty()) << load.errors[0];
    part = model.FindLibPartByGuid(GS::Guid::Parse(kBoardPanelGuid));
    ASSERT_NE(part, 0);
  }
  // A board at (1, 2), 0.012 thick, with the rows (7 columns each).
  Element Board(double angle, double tilt, std::vector<double> rows) {
    Element e = MakeObject(part, {1, 2}, angle, 1.0, 1.0);
    e.memo().params = model.FindLibPart(part)->params;
    for (Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iTiltAngle") p.rec.value.real = tilt;
      if (p.Name() == "iPolygon") {
        p.rec.dim1 = Int32(rows.size() / 7);
        p.numbers = rows;
      }
    }
    return e;
  }
  Model model = Model::Fresh();
  Int32 part = 0;
};

// A 1.2 x 2.7 sheet with a window hole from 0.3 to 0.9, 0.9 to 2.1 high.
const std::vector<double> kWindowSheet = {0, 0, 0, 0, 0, 0, 0, 1.2, 0, 0, 0, 0, 0, 0, 1.2, 2.7, 0, 0, 0, 0, 0,
                                          0, 2.7, -1, 0, 0, 0, 0, 0.3, 0.9, 0, 0, 0, 0, 0, 0.9, 0.9, 0, 0, 0, 0, 0,
                                          0.9, 2.1, 0, 0, 0, 0, 0, 0.3, 2.1, -1, 0, 0, 0, 0};

TEST_F(BoardPanelLookTest, TheBodyIsTheOutlineWithItsHolesExtruded) {
  for (const auto& [tilt, min, max] : std::vector<std::tuple<double, Point3, Point3>>{
           {kPi / 2, {1, 2, 0}, {2.2, 2.012, 2.7}}, {0, {1, 2, -0.012}, {2.2, 4.7, 0}}}) {
    Element e = Board(0, tilt, kWindowSheet);
    model.Add(e);
    std::vector<Body3D> bodies;
    ElementBodies(model, e, {}, bodies);
    ASSERT_EQ(bodies.size(), 1u);
    Point3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const Point3& v : bodies[0].verts) {
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    for (const Body3D::Edge& edge : bodies[0].edges) EXPECT_TRUE(edge.pgon1 != 0 && edge.pgon2 != 0) << "closed";
    EXPECT_EQ(bodies[0].verts.size(), 16u) << "two contours of four corners on both faces";
    EXPECT_NEAR(lo.x, min.x, 1e-9);
    EXPECT_NEAR(lo.y, min.y, 1e-9);
    EXPECT_NEAR(lo.z, min.z, 1e-9);
    EXPECT_NEAR(hi.x, max.x, 1e-9);
    EXPECT_NEAR(hi.y, max.y, 1e-9);
    EXPECT_NEAR(hi.z, max.z, 1e-9);
  }
}

TEST_F(BoardPanelLookTest, ThePlanCutsAStandingBoardAtItsWindow) {
  Element e = Board(0, kPi / 2, kWindowSheet);
  model.Add(e);
  EXPECT_EQ(ElementPrimitives(model, e, 100.0).size(), 2u) << "0 to 0.3 and 0.9 to 1.2";
  Element flat = Board(0, 0, kWindowSheet);
  model.Add(flat);
  EXPECT_EQ(ElementPrimitives(model, flat, 100.0).size(), 1u) << "the hull seen from above";
}

// A copy of the sheet seen from the front (camera angle -pi/2: looking along +y,
// the drawing's x the model's x, its y the model's up) at zoom 0.5, placed at
// (1, 2): the front face's box runs from (1, 2) to (1.6, 3.35).
TEST_F(BoardPanelLookTest, AProjectionCopyIsDrawnThroughItsCameraAndHasNoBody) {
  Element e = Board(0, kPi / 2, kWindowSheet);
  for (Param& p : e.memo().params.Edit()) {
    if (p.Name() == "iProjCode") p.rec.value.real = 10;
    if (p.Name() == "iProjCamAngle") p.rec.value.real = -kPi / 2;
    if (p.Name() == "iProjZoom") p.rec.value.real = 0.5;
  }
  model.Add(e);
  std::vector<Body3D> bodies;
  ElementBodies(model, e, {}, bodies);
  EXPECT_TRUE(bodies.empty());
  double xMin = 1e9, yMin = 1e9, xMax = -1e9, yMax = -1e9;
  size_t lines = 0;
  for (const Primitive& p : ElementPrimitives(model, e, 100.0)) {
    if (p.rec.header.typeID != HostPrimKind::Line) continue;
    ++lines;
    for (API_Coord c : {p.rec.line.c1, p.rec.line.c2}) {
      xMin = std::min(xMin, c.x);
      yMin = std::min(yMin, c.y);
      xMax = std::max(xMax, c.x);
      yMax = std::max(yMax, c.y);
    }
  }
  EXPECT_EQ(lines, 16u) << "both faces of both contours";
  EXPECT_NEAR(xMin, 1, 1e-9);
  EXPECT_NEAR(yMin, 2, 1e-9);
  EXPECT_NEAR(xMax, 1.6, 1e-9);
  EXPECT_NEAR(yMax, 3.35, 1e-9);
}

// A copy with iShowID2D writes its ID at its outline's middle, only the part after
// the last iShowIDSep when the ID holds it.
TEST_F(BoardPanelLookTest, ACopyWritesItsIdAfterTheSeparator) {
  struct Case {
    const char16_t* separator;
    double show;
    const char16_t* id;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {u"#", 1, u"W1#07", {"07"}},        {u"#", 1, u"A#B#3", {"3"}},       {u"", 1, u"W1#07", {"W1#07"}},
      {u"-", 1, u"W1#07", {"W1#07"}},     {u"#", 0, u"W1#07", {}},          {u"#", 1, u"W1#", {}},
  };
  for (const Case& c : cases) {
    Element e = Board(0, kPi / 2, kWindowSheet);
    for (Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iProjCode") p.rec.value.real = 10;
      if (p.Name() == "iShowID2D") p.rec.value.real = c.show;
      if (p.Name() == "iShowIDSep") p = TextParam("iShowIDSep", c.separator);
    }
    e.memo().hasIdText = true;
    e.memo().idText = c.id;
    model.Add(e);
    std::vector<std::string> texts;
    for (const Primitive& p : ElementPrimitives(model, e, 100.0))
      if (p.rec.header.typeID == HostPrimKind::Text) texts.push_back(p.text8);
    EXPECT_EQ(texts, c.texts) << "separator \"" << GS::FromUtf16(c.separator, CC_UTF8) << "\", ID "
                              << GS::FromUtf16(c.id, CC_UTF8);
  }
}

}  // namespace
