// Sections of element bodies: cuts, the modes for faces in the plane, holes,
// projection, the normal filter, bad plane arguments, the body cache and columns
// and beams read through their segments.
#include <algorithm>
#include <cmath>
#include <vector>

#include "KlHost/Sections.hpp"
#include "SpSystem/WaitCursor.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using V = kl::SectionVec;
constexpr double kPi = 3.14159265358979323846;

double Area(const CklgeoPoly& p) {
  double a = 0;
  EXPECT_TRUE(p.GetArea(a));
  return a;
}

double TotalArea(const CklgeoPolyList& list) {
  double a = 0;
  for (const CklgeoPoly& p : list) a += Area(p);
  return a;
}

struct SectionsTest : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    kl::ClearElemBodyCache();  // GUIDs repeat from one fresh host to the next
  }
  void TearDown() override {
    kl::ClearElemBodyCache();
    SpTest::HostFixture::TearDown();
  }
  HostElementRecord Rec(const API_Guid& g) { return Host().Db().Find(g)->rec; }
  // A 1 x 1 x 1 box (an object of the default height 1) with its corner at pos, turned by angle.
  API_Guid Box(API_Coord pos = {0, 0}, double angle = 0) {
    const Int32 part = Test().AddLibPart(
        SpHost::MakeLibPart(HostLibType::Object, u"Box", GS::Guid::Generate(), 1, 1,
                            {SpHost::NumberParam("ZZYZX", HostParType::Length, 1.0)}));
    return Test().Create(SpHost::MakeObject(part, pos, angle, 1, 1));
  }
  UInt64 Reads() { return Host().CallCount(HostAPI::Slot::Host3DGetComponent); }
  UInt64 Calls(HostAPI::Slot slot) { return Host().CallCount(slot); }
  // A beam from (0, 0) to (6, 0), top at 3, of two segments 0.4 deep: 0.2 wide, then 0.1.
  API_Guid TwoPieceBeam() {
    SpHost::Element e = SpHost::MakeBeam({0, 0}, {6, 0}, 0.2, 0.4, 3);
    e.memo().beamSegments.push_back(e.memo().beamSegments[0]);
    e.memo().beamSegments[1].seg.width = 0.1;
    e.rec.beam().nSegments = 2;
    return Test().Create(e);
  }
  int Cut(const API_Guid& g, V point, V normal, V xDir, CklgeoPolyList& out, int mode = 0,
          const kl::SectionOptions* options = nullptr, V* yDir = nullptr) {
    return kl::SectionElemByPlane(Rec(g), point, normal, xDir, out, yDir, mode, options);
  }
};

TEST_F(SectionsTest, UnitBoxThroughItsMiddleIsTheUnitSquareWherePlaced) {
  CklgeoPolyList out;
  V yDir;
  ASSERT_EQ(Cut(Box(), {0.5, 0.5, 0.5}, {0, 0, 1}, {1, 0, 0}, out, 0, nullptr, &yDir), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(Area(out[0]), 1.0, 1e-9);
  EXPECT_NEAR(yDir.y, 1.0, 1e-12) << "the x direction turned a quarter about the normal";

  // Turned and moved, the square follows the box: the body's matrix is applied.
  const double a = kPi / 6, c = std::cos(a), s = std::sin(a);
  ASSERT_EQ(Cut(Box({3, 1}, a), {0, 0, 0.25}, {0, 0, 1}, {1, 0, 0}, out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(Area(out[0]), 1.0, 1e-9);
  double cx = 0, cy = 0;
  ASSERT_TRUE(out[0].GetCentroid(cx, cy));
  EXPECT_NEAR(cx, 3 + (c - s) / 2, 1e-6);
  EXPECT_NEAR(cy, 1 + (s + c) / 2, 1e-6);
  EXPECT_EQ(gKlgeoTolerance, 1e-5) << "the polygon tolerance is put back";
  EXPECT_FALSE(SpSystem::IsWaitCursorShown());
}

TEST_F(SectionsTest, PlaneOnAFaceCountsByMode) {
  const API_Guid box = Box();
  struct Case {
    const char* name;
    double z;
    int mode;
    double area;
  } cases[] = {
      {"top, faces in the plane", 1, kl::SectionMode::WithPlaneFaces, 1},
      {"top, material below", 1, kl::SectionMode::Below, 1},
      {"top, nothing above", 1, kl::SectionMode::Above, 0},
      {"bottom, faces in the plane", 0, kl::SectionMode::WithPlaneFaces, 1},
      {"bottom, nothing below", 0, kl::SectionMode::Below, 0},
      {"bottom, material above", 0, kl::SectionMode::Above, 1},
      {"above the box", 5, kl::SectionMode::WithPlaneFaces, 0},
  };
  for (const Case& c : cases) {
    CklgeoPolyList out;
    ASSERT_EQ(Cut(box, {0, 0, c.z}, {0, 0, 1}, {1, 0, 0}, out, c.mode), 0) << c.name;
    EXPECT_EQ(out.size(), c.area > 0 ? 1u : 0u) << c.name;
    EXPECT_NEAR(TotalArea(out), c.area, 1e-9) << c.name;
  }
}

TEST_F(SectionsTest, OpeningsAndHolesShapeTheSection) {
  // Across a wall through its window: the parts below and above the opening.
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const Int32 window =
      Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1));
  Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, window, 2, 1, 1.2, 0.9));
  CklgeoPolyList out;
  ASSERT_EQ(Cut(wall, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, out), 0);  // u along y, v up
  ASSERT_EQ(out.size(), 2u);
  std::vector<double> areas{Area(out[0]), Area(out[1])};
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 0.3 * 0.6, 1e-9);
  EXPECT_NEAR(areas[1], 0.3 * 0.9, 1e-9);
  EXPECT_TRUE(out[0].IsPointInside(0.15, 0.5, false) || out[1].IsPointInside(0.15, 0.5, false));

  // Through a slab's thickness: one outline with the hole in it.
  SpHost::Element e = SpHost::MakeSlab({}, 0, 0.2);
  e.memo().poly = SpHost::Polygon::FromContours({{{0, 0}, {6, 0}, {6, 4}, {0, 4}}, {{1, 1}, {1, 2}, {3, 2}, {3, 1}}});
  const API_Guid slab = Test().Create(e);
  ASSERT_EQ(Cut(slab, {0, 0, -0.1}, {0, 0, 1}, {1, 0, 0}, out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(Area(out[0]), 24 - 2, 1e-9);
  EXPECT_FALSE(out[0].IsPointInside(2, 1.5, false));
  EXPECT_TRUE(out[0].IsPointInside(0.5, 0.5, false));
}

TEST_F(SectionsTest, ProjectionUnitesFacesAndTheFilterPicksByModelNormal) {
  CklgeoPolyList out;
  ASSERT_EQ(Cut(Box(), {0, 0, -3}, {0, 0, 1}, {1, 0, 0}, out, kl::SectionMode::Projection), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(Area(out[0]), 1.0, 1e-9);

  // A wall seen square on: its outline with the window as a hole.
  const API_Guid front = Test().Create(SpHost::MakeWall({0, 10}, {5, 10}, 0.3, 2.7));
  const Int32 window =
      Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1));
  Test().Create(SpHost::MakeOpening(HostElemType::Window, front, window, 2, 1, 1.2, 0.9));
  ASSERT_EQ(Cut(front, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}, out, kl::SectionMode::Projection), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(Area(out[0]), 5 * 2.7 - 1.2, 1e-9);
  EXPECT_FALSE(out[0].IsPointInside(2, 1.5, false));

  // A wall along y fills x in [-0.3, 0]; its face at x = 0 points along +x in the
  // model (along its own y in the body). Projected onto the plane x = 2 alone.
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {0, 5}, 0.3, 2.7));
  const V plusX{1, 0, 0};
  kl::SectionOptions only;
  only.normalFilter = &plusX;
  ASSERT_EQ(Cut(wall, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, out, kl::SectionMode::Projection, &only), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(Area(out[0]), 5 * 2.7, 1e-9);

  // Cutting with the filter: only that face gives a segment, too few for a polygon.
  std::vector<Seg2D> raw;
  only.segments = &raw;
  ASSERT_EQ(Cut(wall, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, out, kl::SectionMode::WithPlaneFaces, &only), 0);
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_NEAR(std::fabs(raw[0].y2 - raw[0].y1), 5, 1e-9);
  EXPECT_NEAR(raw[0].x1, 0, 1e-9);

  // Appending: a second element's section joins the first's.
  kl::SectionOptions append;
  append.clearOutput = false;
  ASSERT_EQ(Cut(Box(), {0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}, out), 0);
  ASSERT_EQ(Cut(Box({5, 5}), {0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}, out, 0, &append), 0);
  EXPECT_EQ(out.size(), 2u);
}

TEST_F(SectionsTest, BadPlaneArgumentsReadNothing) {
  const API_Guid box = Box();
  struct Case {
    const char* name;
    V normal, xDir;
    int mode;
  } cases[] = {
      {"normal of length 1.1", {0, 0, 1.1}, {1, 0, 0}, 0},
      {"x direction not square to the normal", {0, 0, 1}, {0.8, 0, 0.6}, 0},
      {"x direction of no length", {0, 0, 1}, {0, 0, 0}, 0},
      {"unknown mode", {0, 0, 1}, {1, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    CklgeoPolyList out;
    out.resize(1);  // emptied even on bad arguments
    EXPECT_EQ(Cut(box, {0, 0, 0.5}, c.normal, c.xDir, out, c.mode), APIERR_BADPARS) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_EQ(Reads(), 0u) << c.name;
    EXPECT_EQ(gKlgeoTolerance, 1e-5) << c.name;
  }
}

TEST_F(SectionsTest, BodiesAreReadOnceUntilForgotten) {
  const API_Guid box = Box();
  CklgeoPolyList out;
  ASSERT_EQ(Cut(box, {0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}, out), 0);
  const UInt64 once = Reads();
  ASSERT_GT(once, 0u);
  ASSERT_EQ(Cut(box, {0.5, 0, 0}, {1, 0, 0}, {0, 1, 0}, out), 0);
  EXPECT_EQ(Reads(), once);
  EXPECT_NEAR(TotalArea(out), 1.0, 1e-9);
  kl::ForgetElemBodies(Rec(box).header.guid);
  ASSERT_EQ(Cut(box, {0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}, out), 0);
  EXPECT_EQ(Reads(), 2 * once);
  kl::ClearElemBodyCache();
  ASSERT_EQ(Cut(box, {0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}, out), 0);
  EXPECT_EQ(Reads(), 3 * once);
}

// A read of the bodies that fails part-way is the call's error, even when the
// host answers APIERR_GENERAL, and leaves nothing cached: the next call reads
// the element whole and cuts it right.
TEST_F(SectionsTest, FailedBodyReadIsReportedAndNotKept) {
  const API_Guid box = Box();
  for (GSErrCode code : {APIERR_GENERAL, APIERR_MEMFULL}) {
    CklgeoPolyList out;
    Host().FailNthCall(6, code);  // 3D information, the body, then part of the first face
    EXPECT_EQ(Cut(box, {0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}, out), code);
    EXPECT_TRUE(out.empty());
    Host().ClearFaults();
    const UInt64 before = Reads();
    ASSERT_EQ(Cut(box, {0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}, out), 0);
    EXPECT_GT(Reads(), before) << "read again, not taken from the cache";
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(Area(out[0]), 1.0, 1e-9);
    kl::ClearElemBodyCache();
  }
  // A deleted element: the host's answer, nothing kept.
  ASSERT_EQ(Host().Delete({box}), NoError);
  CklgeoPolyList out;
  EXPECT_EQ(Cut(box, {0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}, out), APIERR_DELETED);
}

// Columns and beams are read through their segments: the memo's segment records,
// each segment element by its GUID, its bodies into the element's one entry, and
// the memo given back.
TEST_F(SectionsTest, ColumnsAndBeamsAreReadThroughTheirSegments) {
  const API_Guid column = Test().Create(SpHost::MakeColumn({1, 2}, 0.4, 0.2, 3));
  CklgeoPolyList out;
  ASSERT_EQ(Cut(column, {0, 0, 1.5}, {0, 0, 1}, {1, 0, 0}, out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(Area(out[0]), 0.4 * 0.2, 1e-9);
  EXPECT_TRUE(out[0].IsPointInside(1.15, 2.05, false));
  EXPECT_EQ(Calls(HostAPI::Slot::HostElementGetMemo), 1u);
  EXPECT_EQ(Calls(HostAPI::Slot::ACAPI_Element_Get), 1u) << "the one segment";
  EXPECT_EQ(Calls(HostAPI::Slot::HostElementMemoDispose), 1u);

  const API_Guid beam = TwoPieceBeam();
  const UInt64 before = Reads();
  struct Case {
    const char* name;
    V point, normal, xDir;
    double area;
  } cases[] = {
      {"across the first segment", {1.5, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.2 * 0.4},
      {"across the second segment", {4.5, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.1 * 0.4},
      {"along both", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 6 * 0.4},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Cut(beam, c.point, c.normal, c.xDir, out), 0) << c.name;
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_NEAR(Area(out[0]), c.area, 1e-9) << c.name;
  }
  EXPECT_GT(Reads(), before);
  EXPECT_EQ(Calls(HostAPI::Slot::ACAPI_Element_Get), 3u) << "both segments, once";
  EXPECT_EQ(Calls(HostAPI::Slot::HostElementMemoDispose), Calls(HostAPI::Slot::HostElementGetMemo));
}

// A failed read of a segment, or a record naming more segments than the memo
// holds, is the call's error and leaves no entry: the next call reads it all.
TEST_F(SectionsTest, FailedSegmentReadIsReportedAndNotKept) {
  const API_Guid beam = TwoPieceBeam();
  HostElementRecord tooMany = Rec(beam);
  tooMany.beam.nSegments = 3;
  CklgeoPolyList out;
  EXPECT_EQ(kl::SectionElemByPlane(tooMany, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, out, nullptr, 0, nullptr),
            APIERR_BADPARS);
  // Host calls of one load: the memo; per segment its record, its 3D information
  // and the components of its body.
  UInt64 calls = Host().CallCount();
  ASSERT_EQ(Cut(beam, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, out), 0);
  calls = Host().CallCount() - calls;
  kl::ClearElemBodyCache();
  const UInt64 perSegment = (calls - 2) / 2;  // without the memo and its disposal
  struct Case {
    const char* name;
    UInt64 nth;  // the failing host call of the load
    GSErrCode code;
    UInt64 segmentReads;
  } cases[] = {
      {"the memo", 1, APIERR_MEMFULL, 0},
      {"the first segment", 2, APIERR_BADID, 1},
      {"the second segment", 2 + perSegment, APIERR_GENERAL, 2},
  };
  for (const Case& c : cases) {
    const UInt64 disposed = Calls(HostAPI::Slot::HostElementMemoDispose);
    UInt64 gets = Calls(HostAPI::Slot::ACAPI_Element_Get);
    Host().FailNthCall(c.nth, c.code);
    EXPECT_EQ(Cut(beam, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, out), c.code) << c.name;
    EXPECT_EQ(Calls(HostAPI::Slot::ACAPI_Element_Get), gets + c.segmentReads) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_EQ(Calls(HostAPI::Slot::HostElementMemoDispose), disposed + 1) << c.name << ": the memo given back";
    Host().ClearFaults();
    gets = Calls(HostAPI::Slot::ACAPI_Element_Get);
    ASSERT_EQ(Cut(beam, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, out), 0) << c.name;
    EXPECT_EQ(Calls(HostAPI::Slot::ACAPI_Element_Get), gets + 2) << c.name << ": read again, not from the cache";
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_NEAR(Area(out[0]), 6 * 0.4, 1e-9) << c.name;
    kl::ClearElemBodyCache();
  }

  // A deleted beam: its segments answer APIERR_DELETED.
  ASSERT_EQ(Host().Delete({beam}), NoError);
  EXPECT_EQ(Cut(beam, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, out), APIERR_DELETED);
}

}  // namespace
