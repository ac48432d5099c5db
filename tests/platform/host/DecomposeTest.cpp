// Multi-plane roofs handed out as single-plane parts: one part per outline edge in
// edge order, each with the edge as pivot line and the edge's slope, the parts'
// outlines tiling the roof's outline; refusals for everything that is no
// multi-plane roof; a callback's error stops the decomposition.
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

}  // namespace
