// Multi-plane roofs handed out as single-plane parts: one part per outline edge in
// edge order, each with the edge as pivot line and the edge's slope, the parts'
// outlines tiling the roof's outline; refusals for everything that is no
// multi-plane roof; a callback's error stops the decomposition.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "SpTest/TestHost.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

struct Part {
  API_Guid guid{};
  API_ElemPartId id{};
  HostElementRecord rec{};
  std::vector<API_Coord> coords;  // the memo's polygon, entry 0 included
};

struct Collector : API_ElementDecomposerInterface {
  GSErrCode GeneratePartElement(const API_Guid& guid, const API_ElemPartId& partId, const HostElementRecord& partElem,
                                const HostElementMemo& partMemo) override {
    Part p;
    p.guid = guid;
    p.id = partId;
    p.rec = partElem;
    if (partMemo.coords != nullptr) {
      p.coords.resize(size_t(BMGetHandleSize(partMemo.coords)) / sizeof(API_Coord));
      std::memcpy(p.coords.data(), *partMemo.coords, p.coords.size() * sizeof(API_Coord));
    }
    parts.push_back(p);
    return parts.size() == failAt ? failWith : NoError;
  }
  // The same parts' outlines as another collection's.
  bool coords_size_check(const Collector& other) const {
    if (parts.size() != other.parts.size()) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].coords.size() != other.parts[i].coords.size()) return false;
      for (size_t k = 1; k < parts[i].coords.size(); ++k)
        if (parts[i].coords[k].x != other.parts[i].coords[k].x || parts[i].coords[k].y != other.parts[i].coords[k].y)
          return false;
    }
    return true;
  }
  std::vector<Part> parts;
  size_t failAt = 0;
  GSErrCode failWith = NoError;
};

// Area of a closed 1-based memo contour (coords[1..n], coords[n] == coords[1]).
double Area(const std::vector<API_Coord>& c) {
  double a2 = 0.0;
  for (size_t i = 1; i + 1 < c.size(); ++i) a2 += c[i].x * c[i + 1].y - c[i + 1].x * c[i].y;
  return a2 / 2.0;
}

using DecomposeTest = SpTest::HostFixture;

TEST_F(DecomposeTest, HipRoofGivesOnePlanePerEdgeWithItsSlope) {
  const std::vector<API_Coord> outline = {{0, 0}, {10, 0}, {10, 6}, {0, 6}};
  API_Guid roof = Test().Create(
      SpHost::MakeMultiPlaneRoof(outline, 3.0, 30 * kDeg, 0.25, 0, {0.0, 0.0, 45 * kDeg}));
  Collector c;
  ASSERT_EQ(HostElementDecompose(&roof, &c), NoError);
  ASSERT_EQ(c.parts.size(), 4u);

  const double slopes[] = {30 * kDeg, 30 * kDeg, 45 * kDeg, 30 * kDeg};
  std::set<GS::Guid> guids{GS::Guid(roof)};
  double area = 0.0;
  for (size_t i = 0; i < c.parts.size(); ++i) {
    SCOPED_TRACE(i);
    const Part& p = c.parts[i];
    EXPECT_EQ(p.id.main, Int32(i));
    EXPECT_EQ(p.rec.header.typeID, HostElemType::Roof);
    EXPECT_TRUE(guids.insert(GS::Guid(p.guid)).second) << "part GUIDs are fresh";
    EXPECT_EQ(GS::Guid(p.rec.header.guid), GS::Guid(p.guid));
    EXPECT_EQ(p.rec.roof.roofClass, 0);
    EXPECT_DOUBLE_EQ(p.rec.roof.slopeAngle, slopes[i]);
    EXPECT_DOUBLE_EQ(p.rec.roof.level, 3.0);
    EXPECT_DOUBLE_EQ(p.rec.roof.thickness, 0.25);
    // The pivot line is edge i, the outline's inside to its left.
    EXPECT_DOUBLE_EQ(p.rec.roof.baseLineBeg.x, outline[i].x);
    EXPECT_DOUBLE_EQ(p.rec.roof.baseLineBeg.y, outline[i].y);
    EXPECT_DOUBLE_EQ(p.rec.roof.baseLineEnd.x, outline[(i + 1) % 4].x);
    EXPECT_DOUBLE_EQ(p.rec.roof.baseLineEnd.y, outline[(i + 1) % 4].y);
    ASSERT_GE(p.coords.size(), 5u);  // a closed polygon: the hip ends' triangle or a side's trapezoid
    EXPECT_GT(Area(p.coords), 0.0);
    area += Area(p.coords);
  }
  EXPECT_NEAR(area, 60.0, 1e-9) << "the planes cover the outline";

  // The same parts on a second call: part GUIDs are stable.
  Collector again;
  ASSERT_EQ(HostElementDecompose(&roof, &again), NoError);
  ASSERT_EQ(again.parts.size(), 4u);
  EXPECT_EQ(GS::Guid(again.parts[2].guid), GS::Guid(c.parts[2].guid));
}

TEST_F(DecomposeTest, ClockwiseOutlineStillRisesInwards) {
  API_Guid roof =
      Test().Create(SpHost::MakeMultiPlaneRoof({{0, 0}, {0, 4}, {4, 4}, {4, 0}}, 0.0, 20 * kDeg, 0.2));
  Collector c;
  ASSERT_EQ(HostElementDecompose(&roof, &c), NoError);
  ASSERT_EQ(c.parts.size(), 4u);
  for (const Part& p : c.parts) {
    // The centre (2, 2) lies left of every pivot line.
    const API_Coord& a = p.rec.roof.baseLineBeg;
    const API_Coord& b = p.rec.roof.baseLineEnd;
    EXPECT_GT((b.x - a.x) * (2 - a.y) - (b.y - a.y) * (2 - a.x), 0.0);
  }
}

TEST_F(DecomposeTest, RefusesWhatIsNoMultiPlaneRoof) {
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  API_Guid plane = Test().Create(SpHost::MakeRoof({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {0, 0}, {4, 0}, 3, 0.5, 0.2));
  API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 3, 0.5, 0.2));
  API_Guid gone = Test().Create(SpHost::MakeMultiPlaneRoof({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 3, 0.5, 0.2));
  ASSERT_EQ(Host().Delete({gone}), NoError);
  API_Guid unknown = GS::Guid::Generate();

  struct Case {
    const char* name;
    const API_Guid* guid;
    bool withDecomposer;
    GSErrCode expected;
  } cases[] = {
      {"wall", &wall, true, APIERR_BADID},
      {"single-plane roof", &plane, true, APIERR_BADID},
      {"deleted roof", &gone, true, APIERR_DELETED},
      {"unknown GUID", &unknown, true, APIERR_BADID},
      {"null GUID", nullptr, true, APIERR_BADPARS},
      {"no decomposer", &hip, false, APIERR_BADPARS},
  };
  for (const Case& k : cases) {
    Collector c;
    EXPECT_EQ(HostElementDecompose(k.guid, k.withDecomposer ? &c : nullptr), k.expected) << k.name;
    EXPECT_TRUE(c.parts.empty()) << k.name;
  }
}

TEST_F(DecomposeTest, CallbackErrorStopsAndIsTheResult) {
  API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 3, 0.5, 0.2));
  Collector c;
  c.failAt = 2;
  c.failWith = APIERR_MEMFULL;
  EXPECT_EQ(HostElementDecompose(&hip, &c), APIERR_MEMFULL);
  EXPECT_EQ(c.parts.size(), 2u);
}

TEST_F(DecomposeTest, MultiPlaneFieldsChangeAndUndoWithTheRoof) {
  API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 3, 0.5, 0.2));
  HostElementRecord rec{};
  rec.header.guid = hip;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  EXPECT_EQ(rec.roof.levelCount, 1);
  EXPECT_DOUBLE_EQ(rec.roof.mainSlope, 0.5);

  struct Ctx {
    HostElementRecord rec;
  } ctx{rec};
  auto change = [](void* data) -> GSErrCode {
    HostElementRecord& r = static_cast<Ctx*>(data)->rec;
    HostElementMask mask;
    std::memset(&mask, 0, sizeof mask);
    r.roof.edgeSlopes[1] = 0.7;
    std::memset(&mask.roof.edgeSlopes, 0xFF, sizeof mask.roof.edgeSlopes);
    return HostElementChange(&r, &mask, nullptr, 0, false);
  };
  ASSERT_EQ(ACAPI_CallUndoableCommand("slope", change, &ctx), NoError);
  Collector c;
  ASSERT_EQ(HostElementDecompose(&hip, &c), NoError);
  ASSERT_EQ(c.parts.size(), 4u);
  EXPECT_DOUBLE_EQ(c.parts[1].rec.roof.slopeAngle, 0.7);

  ASSERT_EQ(Host().Undo(), NoError);
  Collector undone;
  ASSERT_EQ(HostElementDecompose(&hip, &undone), NoError);
  EXPECT_DOUBLE_EQ(undone.parts[1].rec.roof.slopeAngle, 0.5);
}

// The eaves overhang grows the outline outward on every edge; each plane keeps its
// pivot line, level and slope, so it reaches below the level past the pivot line.
// Overhang 0 leaves the parts as drawn. The roof's settings dialog sets it in one
// general edit reported with the state before.
TEST_F(DecomposeTest, TheEavesOverhangGrowsThePlanesOutward) {
  const std::vector<API_Coord> outline = {{0, 0}, {10, 0}, {10, 6}, {0, 6}};
  API_Guid roof = Test().Create(SpHost::MakeMultiPlaneRoof(outline, 3.0, 30 * kDeg, 0.25));
  Collector flat;
  ASSERT_EQ(HostElementDecompose(&roof, &flat), NoError);
  SpHost::EditStep edit;
  edit.kind = SpHost::EditStep::Edit;
  edit.guids = {roof};
  edit.roof.overhang = 0.5;
  ASSERT_EQ(Host().UserEdit("Roof Settings", {edit}), NoError);
  Collector grown;
  ASSERT_EQ(HostElementDecompose(&roof, &grown), NoError);
  ASSERT_EQ(grown.parts.size(), 4u);
  double area = 0.0;
  for (size_t i = 0; i < grown.parts.size(); ++i) {
    SCOPED_TRACE(i);
    const HostRoofPart& r = grown.parts[i].rec.roof;
    EXPECT_DOUBLE_EQ(r.baseLineBeg.x, outline[i].x);
    EXPECT_DOUBLE_EQ(r.baseLineBeg.y, outline[i].y);
    EXPECT_DOUBLE_EQ(r.level, 3.0);
    EXPECT_DOUBLE_EQ(r.slopeAngle, 30 * kDeg);
    area += Area(grown.parts[i].coords);
  }
  EXPECT_NEAR(area, 11.0 * 7.0, 1e-9);
  // The south part's outline reaches y = -0.5 from x = -0.5 to 10.5.
  double minY = 1e9, minX = 1e9;
  for (size_t k = 1; k < grown.parts[0].coords.size(); ++k) {
    minY = std::min(minY, grown.parts[0].coords[k].y);
    minX = std::min(minX, grown.parts[0].coords[k].x);
  }
  EXPECT_DOUBLE_EQ(minY, -0.5);
  EXPECT_DOUBLE_EQ(minX, -0.5);
  // Settings that make no roof are refused; undo brings the overhang back.
  edit.roof.overhang.reset();
  edit.roof.slope = 95 * kDeg;
  EXPECT_EQ(Host().UserEdit("Roof Settings", {edit}), APIERR_BADPARS);
  ASSERT_EQ(Host().Undo(), NoError);
  Collector back;
  ASSERT_EQ(HostElementDecompose(&roof, &back), NoError);
  ASSERT_EQ(back.coords_size_check(flat), true);
}

// The beam fields a fascia type records are the beam's own: kept by the project file
// and by a copy, the first segment's structure kind with them.
TEST_F(DecomposeTest, BeamSettingsSurviveTheProjectFileAndCopies) {
  SpHost::Element e = SpHost::MakeBeam({0, 0}, {4, 0}, 0.022, 0.195, 2.5);
  HostBeamPart& b = e.rec.beam();
  b.isFlipped = 1, b.isHoleContourOn = 1, b.holeKind = 2, b.holeHeight = 0.1, b.holeLevel = 0.05, b.holeWidth = 0.08;
  b.isAutoOnStoryVisibility = 1, b.viewDepthLimitation = 3, b.displayOption = 4;
  b.showAllAbove = 1, b.showOnHome = 1, b.showRelAbove = 2, b.showRelHome = 1, b.homeStoryDifference = -1;
  b.newCreationMode = 5, b.cutFillBgPen = 7, b.cutFillPen = 8, b.overrideCutFillBgPen = 1, b.overrideCutFillPen = 1;
  b.refPen = 9, b.sectLtype = 10, b.sectPen = 11;
  e.memo().beamSegments[0].seg.structureKind = 2;
  const API_Guid beam = Test().Create(e);
  std::vector<API_Guid> copies;
  ASSERT_EQ(Host().UserDragCopy({beam}, {0, 1, 0}, &copies), NoError);
  ASSERT_EQ(copies.size(), 1u);
  const std::string path = Test().Root() + "beams.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  SpHost::Host other;
  ASSERT_EQ(other.LoadProject(path), NoError);
  for (const API_Guid& g : {beam, copies[0]}) {
    const SpHost::Element* read = other.Db().Find(g);
    ASSERT_NE(read, nullptr);
    const HostBeamPart& r = read->rec.beam();
    EXPECT_EQ(r.isFlipped, 1);
    EXPECT_EQ(r.holeKind, 2);
    EXPECT_DOUBLE_EQ(r.holeWidth, 0.08);
    EXPECT_EQ(r.showRelAbove, 2);
    EXPECT_EQ(r.homeStoryDifference, -1);
    EXPECT_EQ(r.newCreationMode, 5);
    EXPECT_EQ(r.cutFillBgPen, 7);
    EXPECT_EQ(r.overrideCutFillPen, 1);
    EXPECT_EQ(r.sectPen, 11);
    ASSERT_EQ(read->memo().beamSegments.size(), 1u);
    EXPECT_EQ(read->memo().beamSegments[0].seg.structureKind, 2);
  }
}

}  // namespace
