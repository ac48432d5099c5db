// The timber plank part draws itself where the plank lies: its plan footprint is
// the hull of its eight corners' plan projection, from its placement parameters in
// the object's axes (turned by its angle, mirrored), flat, tilted, turned in its
// section or vertical; "iShowIn2D" 0 hides it. Its body is the closed box on the
// same corners, at the object's level above its story.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "Hotspots.hpp"
#include "PlankCuts.hpp"
#include "PlankLook.hpp"
#include "PlankLookRows.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpSystem/Folders.hpp"

namespace {

using namespace SpHost;

constexpr double kPi = 3.14159265358979323846;
constexpr double kW = 0.045, kH = 0.145;

struct Box {
  double xMin, yMin, xMax, yMax;
};

Box Extent(const std::vector<API_Coord>& pts) {
  Box b{1e9, 1e9, -1e9, -1e9};
  for (const API_Coord& p : pts) {
    b.xMin = std::min(b.xMin, p.x);
    b.yMin = std::min(b.yMin, p.y);
    b.xMax = std::max(b.xMax, p.x);
    b.yMax = std::max(b.yMax, p.y);
  }
  return b;
}

struct PlankLookTest : ::testing::Test {
  void SetUp() override {
    const LibraryLoad load = LoadLibraryFile(model, SpSystem::DataFilePath("library/TimberPlank.xml"));
    ASSERT_TRUE(load.errors.empty()) << load.errors[0];
    part = model.FindLibPartByGuid(GS::Guid::Parse(kTimberPlankGuid));
    ASSERT_NE(part, 0);
  }
  // A plank at (1, 2) with the part's parameters, the given ones set.
  Element Plank(double angle, const std::vector<std::pair<const char*, double>>& values, bool mirrored = false) {
    Element e = MakeObject(part, {1, 2}, angle, 3.0, kH);
    e.rec.object().reflected = mirrored ? 1 : 0;
    e.memo().params = model.FindLibPart(part)->params;
    for (auto& [name, value] : values)
      for (Param& p : e.memo().params.Edit())
        if (p.Name() == name) p.rec.value.real = value;
    return e;
  }
  Model model = Model::Fresh();
  Int32 part = 0;
};

TEST_F(PlankLookTest, TheFootprintFollowsThePlacement) {
  const double tilt = kPi / 6;
  struct Case {
    const char* name;
    double angle;
    std::vector<std::pair<const char*, double>> values;
    bool mirrored;
    Box expected;
    size_t corners;
  };
  const std::vector<Case> cases = {
      {"flat along x", 0, {{"iEndX", 3}, {"iWidth", kW}, {"iHeight", kH}}, false,
       {1, 2 - kW / 2, 4, 2 + kW / 2}, 4},
      {"begin moved", 0, {{"iBegX", 0.5}, {"iEndX", 3}, {"iWidth", kW}, {"iHeight", kH}}, false,
       {1.5, 2 - kW / 2, 4, 2 + kW / 2}, 4},
      {"object turned a quarter", kPi / 2, {{"iEndX", 3}, {"iWidth", kW}, {"iHeight", kH}}, false,
       {1 - kW / 2, 2, 1 + kW / 2, 5}, 4},
      {"mirrored", 0, {{"iEndX", 3}, {"iWidth", kW}, {"iHeight", kH}}, true, {-2, 2 - kW / 2, 1, 2 + kW / 2}, 4},
      {"section turned a quarter", 0, {{"iEndX", 3}, {"iWidth", kW}, {"iHeight", kH}, {"iRotAngle", kPi / 2}}, false,
       {1, 2, 4, 2 + kH}, 4},
      {"width 0 takes A", 0, {{"iEndX", 3}, {"iWidth", 0}, {"iHeight", kH}}, false, {1, 0.5, 4, 3.5}, 4},
      {"tilted by its points", 0,
       {{"iEndX", 3}, {"iEndZ", 3 * std::tan(tilt)}, {"iTiltAngleConverted", 1}, {"iWidth", kW}, {"iHeight", kH}},
       false, {1 - kH * std::sin(tilt), 2 - kW / 2, 4, 2 + kW / 2}, 4},
      {"tilted by its angle (older planks)", 0,
       {{"iEndX", 3}, {"iTiltAngle", tilt}, {"iTiltAngleConverted", 0}, {"iWidth", kW}, {"iHeight", kH}}, false,
       {1 - kH * std::sin(tilt), 2 - kW / 2, 4, 2 + kW / 2}, 4},
      {"vertical", 0,
       {{"iTiltAngle", kPi / 2}, {"iTiltAngleConverted", 0}, {"zzyzx", 2.5}, {"iWidth", kW}, {"iHeight", kH}}, false,
       {1 - kH, 2 - kW / 2, 1, 2 + kW / 2}, 4},
      {"tilted and turned in its section", 0,
       {{"iEndX", 3}, {"iEndZ", 3}, {"iTiltAngleConverted", 1}, {"iRotAngle", kPi / 4}, {"iWidth", kW},
        {"iHeight", kH}},
       false, {0, 0, 0, 0}, 6},
  };
  for (const Case& c : cases) {
    const std::vector<API_Coord> hull = PlankFootprint(Plank(c.angle, c.values, c.mirrored), *model.FindLibPart(part));
    EXPECT_EQ(hull.size(), c.corners) << c.name;
    if (c.expected.xMax == 0.0) continue;  // only its shape: a turned section shows six corners
    const Box got = Extent(hull);
    EXPECT_NEAR(got.xMin, c.expected.xMin, 1e-9) << c.name;
    EXPECT_NEAR(got.yMin, c.expected.yMin, 1e-9) << c.name;
    EXPECT_NEAR(got.xMax, c.expected.xMax, 1e-9) << c.name;
    EXPECT_NEAR(got.yMax, c.expected.yMax, 1e-9) << c.name;
  }
}

TEST_F(PlankLookTest, ThePlanDrawsTheFootprintUnlessThePlankIsHidden) {
  Element shown = Plank(0, {{"iEndX", 3}, {"iWidth", kW}, {"iHeight", kH}});
  model.Add(shown);
  const std::vector<Primitive> prims = ElementPrimitives(model, shown, 100.0);
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].rec.header.typeID, HostPrimKind::Polygon);
  Element hidden = Plank(0, {{"iEndX", 3}, {"iShowIn2D", 0}});
  model.Add(hidden);
  EXPECT_TRUE(ElementPrimitives(model, hidden, 100.0).empty());
}

TEST_F(PlankLookTest, TheBodyIsTheClosedBoxOnTheCornersAtItsLevel) {
  const double tilt = kPi / 6;
  Element e = Plank(0, {{"iEndX", 3}, {"iEndZ", 3 * std::tan(tilt)}, {"iTiltAngleConverted", 1}, {"iWidth", kW},
                        {"iHeight", kH}});
  e.rec.object().level = 0.5;
  model.stories.front().level = 1.0;
  model.Add(e);
  std::vector<Body3D> bodies;
  ElementBodies(model, e, {}, bodies);
  ASSERT_EQ(bodies.size(), 1u);
  const Body3D& b = bodies[0];
  EXPECT_EQ(b.verts.size(), 8u);
  EXPECT_EQ(b.faces.size(), 6u);
  ASSERT_EQ(b.edges.size(), 12u);
  for (const Body3D::Edge& edge : b.edges) EXPECT_TRUE(edge.pgon1 != 0 && edge.pgon2 != 0) << "closed";
  double zMin = 1e9, zMax = -1e9, xMin = 1e9, xMax = -1e9;
  for (const Point3& v : b.verts) {
    zMin = std::min(zMin, v.z);
    zMax = std::max(zMax, v.z);
    xMin = std::min(xMin, v.x);
    xMax = std::max(xMax, v.x);
  }
  EXPECT_NEAR(zMin, 1.5, 1e-9) << "story 1.0 + level 0.5";
  EXPECT_NEAR(zMax, 1.5 + 3 * std::tan(tilt) + kH * std::cos(tilt), 1e-9);
  EXPECT_NEAR(xMin, 1 - kH * std::sin(tilt), 1e-9);
  EXPECT_NEAR(xMax, 4, 1e-9);

  Element flat = Plank(0, {{"iEndX", 0}, {"iEndY", 0}, {"iTiltAngleConverted", 1}});
  bodies.clear();
  ElementBodies(model, flat, {}, bodies);
  EXPECT_TRUE(bodies.empty()) << "a plank without length has no body";
}

// The plan shows the machinings cut into the plank: the footprint starts where an
// angled end cuts it, and a drilling through the top is drawn as its outline.
TEST_F(PlankLookTest, ThePlanAndTheBodyShowTheMachinings) {
  Element e = Plank(0, {{"iEndX", 3}, {"iWidth", kH}, {"iHeight", kW}});
  std::vector<double> rows(32, 0.0);
  const double angled[] = {101, 60, 90, 0, 0, 0}, drilling[] = {302, 1.5, kH / 2, 0.016, 0, 1};
  std::copy(std::begin(angled), std::end(angled), rows.begin());
  std::copy(std::begin(drilling), std::end(drilling), rows.begin() + 16);
  for (Param& p : e.memo().params.Edit())
    if (p.Name() == "iMc") p = NumberArrayParam("iMc", p.rec.typeID, 2, 16, rows);
  model.Add(e);
  const std::vector<Primitive> prims = ElementPrimitives(model, e, 100.0);
  ASSERT_FALSE(prims.empty());
  EXPECT_EQ(prims[0].rec.header.typeID, HostPrimKind::Polygon);
  size_t lines = 0;
  for (const Primitive& p : prims) lines += p.rec.header.typeID == HostPrimKind::Line ? 1 : 0;
  EXPECT_GE(lines, 16u) << "the drilling's outline";
  const Box footprint = Extent({prims[0].coords.begin() + 1, prims[0].coords.end()});
  EXPECT_NEAR(footprint.xMin, 1, 1e-9) << "one corner keeps the begin";
  std::vector<Body3D> bodies;
  ElementBodies(model, e, {}, bodies);
  ASSERT_EQ(bodies.size(), 1u) << "one body, however many convex cells the cuts leave";
  for (const Body3D::Edge& edge : bodies[0].edges) EXPECT_TRUE(edge.pgon1 != 0 && edge.pgon2 != 0) << "closed";

  // A projection copy is a drawing: no body in the 3D model.
  Element copy = e;
  for (Param& p : copy.memo().params.Edit())
    if (p.Name() == "iIsProjOnly") p.rec.value.real = 1;
  bodies.clear();
  ElementBodies(model, copy, {}, bodies);
  EXPECT_TRUE(bodies.empty());
}

// A projection copy's hotspots past its box corners: the corners of the outline it
// draws (kind 2) and the ends of its drawn axis (kind 4), where its drawing's
// dimensions attach; a plank has none of either.
TEST_F(PlankLookTest, AProjectionCopysHotspotsAreItsDrawnCornersAndAxisEnds) {
  Element plank = Plank(0, {{"iEndX", 3}, {"iWidth", kW}, {"iHeight", kH}});
  for (const HostElemHotspot& h : ElementHotspots(model, plank)) EXPECT_EQ(h.neig.hotspotKind, 0);
  Element copy = plank;
  for (Param& p : copy.memo().params.Edit())
    if (p.Name() == "iIsProjOnly") p.rec.value.real = 1;
  std::vector<API_Coord> corners, axis;
  for (const HostElemHotspot& h : ElementHotspots(model, copy)) {
    if (h.neig.hotspotKind == 2) corners.push_back({h.coord.x, h.coord.y});
    if (h.neig.hotspotKind == 4) axis.push_back({h.coord.x, h.coord.y});
  }
  ASSERT_EQ(corners.size(), 4u);
  const Box drawn = Extent(corners);
  EXPECT_NEAR(drawn.xMin, 1, 1e-9);
  EXPECT_NEAR(drawn.xMax, 4, 1e-9);
  EXPECT_NEAR(drawn.yMax - drawn.yMin, kW, 1e-9);
  ASSERT_EQ(axis.size(), 2u);
  EXPECT_NEAR(axis[0].x, 1, 1e-9);
  EXPECT_NEAR(axis[1].x, 4, 1e-9);
  EXPECT_NEAR(axis[1].y, 2, 1e-9);
}

// The cells a plank's cuts leave meet inside its body; the body's faces are only
// the outer ones: just inside each face lies wood, just outside none (a face where
// two cells meet would have wood on both sides).
TEST_F(PlankLookTest, TheBodysFacesAreTheOuterFacesOfItsCells) {
  PlankFrameOf f;
  f.x = {1, 0, 0};
  f.y = {0, 1, 0};
  f.z = {0, 0, 1};
  f.length = 2;
  f.width = kH;
  f.height = kW;
  std::vector<double> rows(48, 0.0);
  const double angled[] = {101, 60, 90, 0, 0, 0}, drilling[] = {302, 1.5, kH / 2, 0.016, 0, 1};
  const double housing[] = {301, 1.0, 0, 1.0, kW, 0.03, 0.045, 0, 2};
  std::copy(std::begin(angled), std::end(angled), rows.begin());
  std::copy(std::begin(drilling), std::end(drilling), rows.begin() + 16);
  std::copy(std::begin(housing), std::end(housing), rows.begin() + 32);
  const PlankCutBody body = CutPlankBody(f, rows, API_Guid{});
  ASSERT_GT(body.cells.size(), 10u);
  const auto inWood = [&](const Point3& p) {
    return std::any_of(body.cells.begin(), body.cells.end(), [&](const ConvexCell& c) {
      return std::all_of(c.faces.begin(), c.faces.end(), [&](const ConvexCell::Face& face) {
        return face.plane.Eval(p) < 0;
      });
    });
  };
  const std::vector<ConvexCell::Face> surface = OuterSurface(body.cells);
  double area = 0;
  for (const ConvexCell::Face& face : surface) {
    Point3 c{};
    for (const Point3& p : face.points) c = {c.x + p.x, c.y + p.y, c.z + p.z};
    const double k = 1.0 / double(face.points.size()), step = 1e-6;
    c = {c.x * k, c.y * k, c.z * k};
    const Point3& n = face.plane.n;
    EXPECT_TRUE(inWood({c.x - n.x * step, c.y - n.y * step, c.z - n.z * step})) << c.x << " " << c.y << " " << c.z;
    EXPECT_FALSE(inWood({c.x + n.x * step, c.y + n.y * step, c.z + n.z * step})) << c.x << " " << c.y << " " << c.z;
    for (std::size_t i = 1; i + 1 < face.points.size(); ++i) {
      const Point3 a = face.points[0], b = face.points[i], d = face.points[i + 1];
      const Point3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{d.x - a.x, d.y - a.y, d.z - a.z};
      area += 0.5 * ((u.y * v.z - u.z * v.y) * n.x + (u.z * v.x - u.x * v.z) * n.y + (u.x * v.y - u.y * v.x) * n.z);
    }
  }
  // The box's surface less what the cuts open and plus what they lay bare: the
  // angled end's triangle off the top and bottom, its leg along the side, its
  // slanted face in place of half the end; the housing's mouth on the front and its three faces; the drilling's
  // two openings and its sixteen sides.
  const double leg = kH / 2, cut = leg * std::tan(kPi / 6);
  const double drill = 16 * 0.008 * 0.008 * std::tan(kPi / 16), side = 2 * 0.008 * std::tan(kPi / 16);
  const double expected = 2 * (2 * kH + 2 * kW + kH * kW) - 2 * (leg * cut / 2) - cut * kW - kH * kW +
                          std::hypot(leg, cut) * kW + leg * kW - 2 * 0.03 * 0.045 + 0.03 * kW * 2 - 0.045 * kW +
                          0.045 * kW - 2 * drill + 16 * side * kW;
  EXPECT_NEAR(area, expected, 1e-9);
}

// A row the look cannot read is left out and said once for its plank.
TEST_F(PlankLookTest, AnUnreadableMachiningIsLeftOutAndSaidOnce) {
  PlankFrameOf f;
  f.x = {1, 0, 0};
  f.y = {0, 1, 0};
  f.z = {0, 0, 1};
  f.length = 2;
  f.width = kW;
  f.height = kH;
  std::vector<double> rows(48, 0.0);
  rows[0] = 999;                                // no such kind
  rows[16] = 302, rows[16 + 3] = std::nan("");  // a drilling of no diameter
  rows[32] = 999;
  const API_Guid owner = GS::Guid::Parse("11111111-2222-3333-4444-555555555555");
  const size_t before = PlankCutNotes().size();
  for (int twice = 0; twice < 2; ++twice) {
    const PlankCutBody body = CutPlankBody(f, rows, owner);
    double volume = 0;
    for (const ConvexCell& c : body.cells) volume += c.Volume();
    EXPECT_NEAR(volume, 2 * kW * kH, 1e-12);
  }
  ASSERT_EQ(PlankCutNotes().size(), before + 2);
  EXPECT_EQ(PlankCutNotes()[before], "11111111-2222-3333-4444-555555555555: machining 999 (row 1) is not drawn");
}

// Cells on one plane that share an edge show as one face where their union is
// convex: a box cut in three along its length and across shows its six faces.
TEST_F(PlankLookTest, FacesOfCellsThatShareAnEdgeOnOnePlaneAreJoined) {
  std::vector<Point3> corners;
  for (double x : {0.0, 2.0})
    for (double y : {0.0, kW})
      for (double z : {0.0, kH}) corners.push_back({x, y, z});
  const ConvexCell box = BoxCell(corners);
  HalfSpace across, along;
  ASSERT_TRUE(HalfSpaceAt({0.7, 0, 0}, {1, 0, 0}, across));
  ASSERT_TRUE(HalfSpaceAt({0, kW / 3, 0}, {0, 1, 0}, along));
  const HalfSpace beyond{{-1, 0, 0}, -across.d}, left{{0, -1, 0}, -along.d};
  const std::vector<ConvexCell> cells = {Clip(Clip(box, across), along), Clip(Clip(box, across), left),
                                         Clip(box, beyond)};
  const std::vector<ConvexCell::Face> surface = OuterSurface(cells);
  EXPECT_EQ(surface.size(), 6u);
  // Each face is its side of the box whole: its corners and no point between.
  for (const ConvexCell::Face& f : surface) EXPECT_EQ(f.points.size(), 4u);
}

// The benchmark's plank of twenty machinings (a few hundred cells): its surface
// is closed, every edge met by one edge of another face running the other way,
// and it encloses the cells' volume.
TEST_F(PlankLookTest, TheSurfaceOfABusyPlankIsClosedAndHoldsItsCellsVolume) {
  const size_t notes = PlankCutNotes().size();
  const PlankCutBody body = CutPlankBody(plankrows::BusyPlankFrame(), plankrows::BusyPlankRows(), API_Guid{});
  EXPECT_EQ(PlankCutNotes().size(), notes);
  double cells = 0;
  for (const ConvexCell& c : body.cells) cells += c.Volume();
  const std::vector<ConvexCell::Face> surface = OuterSurface(body.cells);
  double enclosed = 0;
  struct Edge {
    Point3 a, b;
  };
  std::vector<Edge> edges;
  for (const ConvexCell::Face& face : surface)
    for (std::size_t i = 0; i < face.points.size(); ++i) {
      const Point3 &p = face.points[0], &a = face.points[i], &b = face.points[(i + 1) % face.points.size()];
      enclosed += (p.x * (a.y * b.z - a.z * b.y) + p.y * (a.z * b.x - a.x * b.z) + p.z * (a.x * b.y - a.y * b.x)) / 6;
      edges.push_back({a, b});
    }
  EXPECT_NEAR(enclosed, cells, 1e-12);
  EXPECT_LT(cells, 4 * kW * kH);
  const auto same = [](const Point3& p, const Point3& q) {
    return std::fabs(p.x - q.x) <= 1e-9 && std::fabs(p.y - q.y) <= 1e-9 && std::fabs(p.z - q.z) <= 1e-9;
  };
  std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.a.x < f.a.x; });
  std::size_t open = 0;
  for (const Edge& e : edges) {
    // The partner starts where this edge ends: look within the tolerance of its x.
    auto at = std::lower_bound(edges.begin(), edges.end(), e.b.x - 1e-9,
                               [](const Edge& f, double x) { return f.a.x < x; });
    bool met = false;
    for (; at != edges.end() && at->a.x <= e.b.x + 1e-9 && !met; ++at) met = same(at->a, e.b) && same(at->b, e.a);
    if (!met) ++open;
  }
  EXPECT_EQ(open, 0u) << "of " << edges.size();
}

// A removal splits a cell into the pieces outside its planes one after another; cut
// in the order that takes off the most first, the pieces beside the hole lie close
// around it and only two run on to the plank's ends, so later removals along the
// plank meet few cells. Each piece's box tells where it lies.
TEST_F(PlankLookTest, TheCellsARemovalLeavesLieCloseAroundItButTwo) {
  const std::vector<double> drilling = plankrows::Join({{302, 1.0, 0.0225, 0.016, 0, 1}});
  const PlankCutBody body = CutPlankBody(plankrows::AxisFrame({0, 0, 0}, 2, kW, kH), drilling, API_Guid{});
  ASSERT_GE(body.cells.size(), 3u);
  std::size_t toTheEnds = 0;
  for (const ConvexCell& c : body.cells) {
    if (c.lo.x < 1e-9 || c.hi.x > 2 - 1e-9) {
      ++toTheEnds;
      continue;
    }
    EXPECT_GT(c.lo.x, 1.0 - 0.0085) << c.hi.x;
    EXPECT_LT(c.hi.x, 1.0 + 0.0085) << c.lo.x;
  }
  EXPECT_EQ(toTheEnds, 2u);
  // The busy plank keeps to a few cells for its twenty machinings (377 when each
  // removal cut in the order its planes were given).
  EXPECT_LT(CutPlankBody(plankrows::BusyPlankFrame(), plankrows::BusyPlankRows(), API_Guid{}).cells.size(), 300u);
}

}  // namespace
