// Element outlines read from the stand-in host: memo polygons, column and beam
// shapes, 3D bounds, and the host's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "SpHost/Host.hpp"
#include "SpTest/TestHost.hpp"

namespace {

const GS::Guid kBoxGuid = GS::Guid::Parse("21111111-2222-3333-4444-555555555555");

struct PolyReaders : SpTest::HostFixture {
  // The record is zeroed before the GUID and type are set, so a reader that needs more about the
  // element has to ask the host for it by GUID.
  HostElementRecord Header(const API_Guid& guid, Int32 type) {
    HostElementRecord r{};  // what callers often hold: type and GUID only
    r.header.guid = guid;
    r.header.typeID = type;
    return r;
  }
  // The absolute value keeps the checks independent of the sign GetArea gives. A failed GetArea is
  // recorded by EXPECT_TRUE without stopping the test, and the helper then returns 0.
  static double Area(const CklgeoPoly& p) {
    double a = 0.0;
    EXPECT_TRUE(p.GetArea(a));
    return std::fabs(a);
  }
  static KlgeoBox Bounds(const CklgeoPoly& p) {
    KlgeoBox box{};
    p.GetVertexBounds(box);
    return box;
  }
};

TEST_F(PolyReaders, MemoPolygonFetchedOrGiven) {
  const API_Guid slab = Test().Create(SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2));
  CklgeoPoly poly;
  const HostElementRecord head = Header(slab, HostElemType::Slab);
  // Only the header is passed here, so the reader has to fetch the memo itself. The 4 by 3 slab
  // gives an area of 12.
  ASSERT_TRUE(kl::FromElemMemo(poly, &head, false, false));
  EXPECT_NEAR(Area(poly), 12.0, 1e-9);

  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&slab, &memo, HostMemoMask::Polygon), NoError);
  CklgeoPoly given;
  // With a filled memo the element pointer may be null. The memo stays with the caller, who
  // disposes of it below.
  EXPECT_TRUE(kl::FromElemMemo(given, nullptr, false, false, &memo));
  EXPECT_NEAR(Area(given), 12.0, 1e-9);
  HostElementMemoDispose(&memo);
}

TEST_F(PolyReaders, ColumnAndBeamShapes) {
  const API_Guid column = Test().Create(SpHost::MakeColumn({2, 1}, 0.4, 0.2, 3.0));
  const API_Guid beam = Test().Create(SpHost::MakeBeam({0, 0}, {5, 0}, 0.2, 0.3, 2.5));
  CklgeoPoly poly;
  const HostElementRecord col = Header(column, HostElemType::Column);
  // The third argument permits the fallback to the element's shape when there is no memo polygon.
  ASSERT_TRUE(kl::FromElemMemo(poly, &col, true, false));
  EXPECT_NEAR(Area(poly), 0.08, 1e-9);
  KlgeoBox box = Bounds(poly);
  // The column is centred on (2, 1) and measures 0.4 by 0.2, so xMin is 2 - 0.2 = 1.8 and yMax is
  // 1 + 0.1 = 1.1.
  EXPECT_NEAR(box.xMin, 1.8, 1e-9);
  EXPECT_NEAR(box.yMax, 1.1, 1e-9);

  const HostElementRecord bm = Header(beam, HostElemType::Beam);
  // The polygon still holds the column here. An area of 5 * 0.2 = 1.0 shows that the beam's plan
  // outline replaces it instead of being added.
  ASSERT_TRUE(kl::FromElemShape(poly, bm));
  EXPECT_NEAR(Area(poly), 1.0, 1e-9);
  box = Bounds(poly);
  EXPECT_NEAR(box.xMax - box.xMin, 5.0, 1e-9);
  EXPECT_NEAR(box.yMax - box.yMin, 0.2, 1e-9);

  CklgeoPoly untouched;
  untouched.SetRect(0, 0, 1, 1);
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  EXPECT_FALSE(kl::FromElemShape(untouched, Header(wall, HostElemType::Wall)));
  EXPECT_NEAR(Area(untouched), 1.0, 1e-9) << "other types leave the polygon unchanged";
}

TEST_F(PolyReaders, BoundsWhenThereIsNoPolygonOrShape) {
  const Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Box", kBoxGuid, 1.0, 0.5));
  const API_Guid object = Test().Create(SpHost::MakeObject(lib, {3, 4}, 0.0, 1.0, 0.5));
  CklgeoPoly poly;
  const HostElementRecord o = Header(object, HostElemType::Object);
  EXPECT_FALSE(kl::FromElemMemo(poly, &o, false, false)) << "no fallback allowed";
  // The same element now succeeds through its bounds, which match the object's 1.0 by 0.5 size.
  // The host code has to end as NoError although no polygon was found.
  ASSERT_TRUE(kl::FromElemMemo(poly, &o, true, false));
  EXPECT_EQ(poly.hostErr, NoError);
  const KlgeoBox box = Bounds(poly);
  EXPECT_NEAR(box.xMax - box.xMin, 1.0, 1e-6);
  EXPECT_NEAR(box.yMax - box.yMin, 0.5, 1e-6);

  // A line's bounds have no area: no outline.
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {3, 0}));
  const HostElementRecord l = Header(line, HostElemType::Line);
  EXPECT_FALSE(kl::FromElemMemo(poly, &l, true, false));
}

TEST_F(PolyReaders, DegenerateObjectGetsASmallSquareAtItsPosition) {
  const Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Mark", kBoxGuid, 0.0, 0.0));
  const API_Guid object = Test().Create(SpHost::MakeObject(lib, {3, 4}, 0.0, 0.0, 0.0));
  CklgeoPoly poly;
  const HostElementRecord o = Header(object, HostElemType::Object);
  // A zero-size object would give bounds without area, so the reader builds a square around (3, 4)
  // that reaches kObjectMarkHalfSide to each side.
  ASSERT_TRUE(kl::FromElemMemo(poly, &o, true, false));
  const KlgeoBox box = Bounds(poly);
  EXPECT_NEAR(box.xMin, 3.0 - kl::kObjectMarkHalfSide, 1e-9);
  EXPECT_NEAR(box.yMax, 4.0 + kl::kObjectMarkHalfSide, 1e-9);
}

TEST_F(PolyReaders, UnknownElementLeavesTheHostCodeAndAnEmptyPolygon) {
  CklgeoPoly poly;
  poly.SetRect(0, 0, 1, 1);
  HostElementRecord unknown = Header(API_Guid{}, HostElemType::Slab);
  // This GUID is not null, yet no element was created under it, so the lookup itself has to fail.
  unknown.header.guid.time_low = 0x1234;
  EXPECT_FALSE(kl::FromElemMemo(poly, &unknown, true, false));
  EXPECT_NE(poly.hostErr, NoError);
  double area = 0.0;
  // Either a failing GetArea or a zero area counts as cleared. The unit square set beforehand
  // would give 1.0 if it were left in place.
  EXPECT_FALSE(poly.GetArea(area) && area != 0.0) << "the polygon is cleared";
  EXPECT_FALSE(kl::FromElemMemo(poly, nullptr, true, false)) << "neither element nor memo";
}

}  // namespace
