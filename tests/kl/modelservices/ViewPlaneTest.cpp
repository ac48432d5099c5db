// The plane of section and elevation windows, and the small vector helpers.
#include <cmath>

#include "HostAPI/ErrorCodes.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ViewPlane.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using kl::Vec3D;

// Builds section and elevation windows in the simulated host and checks the plane that
// kl::GetSectionViewPlane derives from the marker behind the current database. OpenSectionWindow
// has to run first, because the view plane is taken from whatever database is current; in the
// floor plan there is none. CAcadViewPlane is then tried as a converter between model and window
// coordinates. The vector helper tests at the end are plain arithmetic and need no host.
struct ViewPlaneTest : SpTest::HostFixture {
  // A section marker in the floor plan from p0 to p1 looking towards `depth`,
  // owning a view database of the given type; that database is made current.
  API_Guid OpenSectionWindow(API_Coord p0, API_Coord p1, API_Coord depth,
                             Int32 dbType = HostDatabaseType::Section) {
    SpHost::Element marker;
    marker.rec.header().typeID = HostElemType::CutPlane;
    marker.rec.header().hasMemo = 1;
    marker.memo().drafting().sectionLine = {p0, p1};
    // The depth line is the main line moved so that it starts at depth. For (0,0) to (10,0) and
    // depth (0,5) it runs from (0,5) to (10,5).
    marker.memo().drafting().sectionDepth = {depth, API_Coord{depth.x + (p1.x - p0.x), depth.y + (p1.y - p0.y)}};
    const API_Guid guid = Host().MutableDb().Add(marker);
    HostDatabaseInfo info = Host().MutableDb().AddDatabase(dbType, u"S-1");
    // The new database is given the marker's guid as its id, since that is how the code gets from
    // the current window to the element that owns it.
    for (HostDatabaseInfo& d : Host().MutableDb().databases)
      if (d.databaseUnId == info.databaseUnId) d.databaseUnId = guid;
    EXPECT_EQ(SetCurrentDatabase(dbType, &guid), NoError);
    return guid;
  }
  static bool Near(const Vec3D& a, const Vec3D& b) {
    // The three differences are summed, so 1e-9 is the allowance for the whole vector and not for
    // one coordinate.
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-9;
  }
};

TEST_F(ViewPlaneTest, FloorPlanHasNoViewPlane) {
  kl::CAcadViewPlane vp;
  EXPECT_FALSE(vp.valid);
  Vec3D p{1, 2, 3};
  EXPECT_FALSE(vp.WorldToPlane(p));
  EXPECT_FALSE(vp.PlaneToWorld(p));
  // A refused conversion leaves the point as it was, so a caller that ignores the result still
  // holds model coordinates.
  EXPECT_TRUE(Near(p, Vec3D{1, 2, 3}));
}

TEST_F(ViewPlaneTest, NormalPointsAwayFromTheDepthSide) {
  struct Case {
    const char* name;
    Int32 dbType;
    API_Coord depth;
    Vec3D xDir;
    Vec3D normal;
  };
  // In both rows xDir is up cross normal. With the depth on the left of a line along +x the normal
  // is -y and the window's x runs along the line; with the depth on the right both turn round, so
  // the window's x runs against the line.
  const Case cases[] = {
      {"section, depth on the left", HostDatabaseType::Section, {0, 5}, {1, 0, 0}, {0, -1, 0}},
      {"elevation, depth on the right", HostDatabaseType::Elevation, {0, -5}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid marker = OpenSectionWindow({0, 0}, {10, 0}, c.depth, c.dbType);
    PlaneEq plane;
    Vec3D xDir, up;
    ASSERT_EQ(kl::GetSectionViewPlane(plane, xDir, up), NoError);
    EXPECT_TRUE(Near(xDir, c.xDir));
    EXPECT_TRUE(Near(plane.Normal(), c.normal));
    EXPECT_TRUE(Near(up, Vec3D{0, 0, 1}));
    EXPECT_NEAR(plane.d, 0, 1e-12);  // through the line, which passes the origin
    // The window's database is current again.
    HostDatabaseInfo now{};
    ASSERT_EQ(HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr), NoError);
    EXPECT_EQ(now.databaseUnId, marker);
  }
}

TEST_F(ViewPlaneTest, ConversionsRoundTripAndMeasureAlongTheWindow) {
  OpenSectionWindow({2, 3}, {2, 13}, {-4, 3});  // along +y, depth on the left (x < 2)
  kl::CAcadViewPlane vp;
  ASSERT_TRUE(vp.valid);
  Vec3D p{2, 7, 1.5};  // on the plane
  // The point is converted in place, so the same variable carries the window coordinates back into
  // PlaneToWorld.
  ASSERT_TRUE(vp.WorldToPlane(p));
  // Window x counts from the foot of the model origin, not from the start of the section line.
  // Counted from the line's start at y = 3 the result would be 4 instead of 7.
  EXPECT_NEAR(p.x, 7, 1e-9);  // the model origin's foot is (2, 0, 0)
  EXPECT_NEAR(p.y, 1.5, 1e-9);
  EXPECT_EQ(p.z, 0);
  ASSERT_TRUE(vp.PlaneToWorld(p));
  // The x of 2 is not part of the window coordinates (7, 1.5); it comes back from the plane
  // itself.
  EXPECT_TRUE(Near(p, Vec3D{2, 7, 1.5}));
}

TEST_F(ViewPlaneTest, UnusableSectionMarkersAreRefused) {
  // A marker whose main line has three points.
  const API_Guid marker = OpenSectionWindow({0, 0}, {10, 0}, {0, 5});
  // All later edits go through this pointer into the database, so no element should be added while
  // it is in use.
  SpHost::Element* e = Host().MutableDb().Edit(marker);
  e->memo().drafting().sectionLine.push_back({20, 0});
  PlaneEq plane;
  Vec3D xDir, up;
  EXPECT_EQ(kl::GetSectionViewPlane(plane, xDir, up), APIERR_GENERAL);
  // A main line of one repeated point has no direction.
  e->memo().drafting().sectionLine = {{3, 3}, {3, 3}};
  EXPECT_EQ(kl::GetSectionViewPlane(plane, xDir, up), APIERR_GENERAL);
  // The main line is made good again before the depth line is emptied, so each refusal has a
  // single cause.
  e->memo().drafting().sectionLine = {{0, 0}, {10, 0}};
  e->memo().drafting().sectionDepth.clear();
  EXPECT_EQ(kl::GetSectionViewPlane(plane, xDir, up), APIERR_GENERAL);
  // A failing memo read is passed on, and the window's database stays current.
  e->memo().drafting().sectionDepth = {{0, 5}};
  // The fault stays set until ClearFaults, which therefore has to come before the database query
  // that follows.
  Host().FailFunction(HostAPI::Slot::HostElementGetMemo, APIERR_MEMFULL);
  EXPECT_EQ(kl::GetSectionViewPlane(plane, xDir, up), APIERR_MEMFULL);
  Host().ClearFaults();
  HostDatabaseInfo now{};
  ASSERT_EQ(HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr), NoError);
  EXPECT_EQ(now.databaseUnId, marker);
}

TEST(VectorHelpers, SmallFunctions) {
  const Sector3D seg{{0, 0, 0}, {10, 0, 0}};
  // The distance is signed along the segment's direction: two units before the start gives -2,
  // three units after it gives 3.
  EXPECT_DOUBLE_EQ(kl::SignedDistOnLine({-2, 0, 0}, seg), -2);
  EXPECT_DOUBLE_EQ(kl::SignedDistOnLine({0, 0, 0}, seg), 0);
  EXPECT_DOUBLE_EQ(kl::SignedDistOnLine({3, 0, 0}, seg), 3);
  // A segment of zero length has no direction to measure along, and the answer is 0 instead of a
  // division by zero.
  EXPECT_DOUBLE_EQ(kl::SignedDistOnLine({3, 0, 0}, Sector3D{{1, 1, 1}, {1, 1, 1}}), 0);

  // The result is 1 for the same direction, -1 for the opposite one and 0 when the two are not
  // parallel within the tolerance.
  EXPECT_EQ(kl::DirParallelSign({1, 0, 0}, {1, 0, 0}, 0.001), 1);
  EXPECT_EQ(kl::DirParallelSign({1, 0, 0}, {-1, 0, 0}, 0.001), -1);
  EXPECT_EQ(kl::DirParallelSign({1, 0, 0}, {0, 1, 0}, 0.001), 0);

  // Starting from 9 shows that the outputs are really written: a vector as short as 0.000001
  // counts as zero and sets both to 0.
  double ux = 9, uy = 9;
  EXPECT_EQ(kl::Normalize2D(0.000001, 0, ux, uy), 0);
  EXPECT_EQ(ux, 0);
  EXPECT_EQ(uy, 0);
  EXPECT_DOUBLE_EQ(kl::Normalize2D(3, 4, ux, uy), 5);
  EXPECT_DOUBLE_EQ(ux, 0.6);

  Vec3D r;
  // The axis has length 2 but the result has length 1, so the axis must be normalised first. The
  // turn is right-handed: x about z gives y, and z about x gives -y.
  kl::Rotate90AroundAxis({1, 0, 0}, {0, 0, 2}, r);
  EXPECT_NEAR(r.x, 0, 1e-12);
  EXPECT_NEAR(r.y, 1, 1e-12);
  kl::Rotate90AroundAxis({0, 0, 1}, {1, 0, 0}, r);
  EXPECT_NEAR(r.y, -1, 1e-12);

  Vec3D p{1, 1, 1};
  // p is changed in place to (1+2, 1+4, 1+6) = (3, 5, 7). The returned 3 equals the new x.
  EXPECT_DOUBLE_EQ(kl::AddScaled3D(p, {1, 2, 3}, 2), 3);
  EXPECT_DOUBLE_EQ(p.z, 7);

  kl::Box2D b{0, 0, 1, 1};
  // Each side is taken on its own: xMin and yMax come from the second box, yMin and xMax stay from
  // the first.
  kl::UnionBox2D(b, {-1, 0.5, 0.5, 3});
  EXPECT_EQ(b.xMin, -1);
  EXPECT_EQ(b.yMin, 0);
  EXPECT_EQ(b.xMax, 1);
  EXPECT_EQ(b.yMax, 3);
}

TEST(VectorHelpers, EmptyPolygonContainsEveryPoint) {
  CklgeoPoly empty;
  // An empty polygon means no limit, so even a far point counts as inside.
  EXPECT_TRUE(kl::PolyContainsPointOrEmpty(empty, 1e6, -1e6, false));
  CklgeoPoly square;
  ASSERT_TRUE(square.SetRect(0, 0, 2, 2));
  EXPECT_TRUE(kl::PolyContainsPointOrEmpty(square, 1, 1, false));
  EXPECT_FALSE(kl::PolyContainsPointOrEmpty(square, 3, 1, false));
  // The point lies exactly on the edge x = 2 and is accepted with the last argument set to true.
  EXPECT_TRUE(kl::PolyContainsPointOrEmpty(square, 2, 1, true));
}

}  // namespace
