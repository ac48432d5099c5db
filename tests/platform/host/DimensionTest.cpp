// Linear dimensions through the table: their points in the memo and what is refused,
// older dimensions with points in their polygon, associative points following their
// elements' hotspots inside the command (and freed when the element goes), angle
// dimensions, and the project file keeping both.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Copies the vector's bytes into a newly allocated handle that the caller must free, here mostly
// by way of HostElementMemoDispose. An empty vector asks for zero bytes and skips the copy.
template <class T>
GSHandle Handle(const std::vector<T>& v) {
  GSHandle h = BMAllocateHandle(GSSize(v.size() * sizeof(T)), ALLOCATE_CLEAR, 0);
  if (!v.empty()) std::memcpy(*h, v.data(), v.size() * sizeof(T));
  return h;
}

// Reads a handle back as records without freeing it. The division rounds down, so bytes beyond the
// last whole record are dropped: a caller that cares about a partial record has to check the size
// itself.
template <class T>
std::vector<T> Vector(GSConstHandle h) {
  std::vector<T> v(size_t(BMGetHandleSize(h)) / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), *h, v.size() * sizeof(T));
  return v;
}

// Starts from a zeroed record, so fields not named here are zero and a test has to set just what
// it is about.
HostDimPoint FreePoint(API_Coord at) {
  HostDimPoint p{};
  p.loc = at;
  p.free = 1;
  p.witnessKind = 1;
  p.witnessGap = 1.0;
  return p;
}

// Builds on FreePoint so the witness settings stay the same, then ties the point to one hotspot of
// an element. The location passed in is a starting value: the host replaces it with the hotspot's
// own place when the hotspot exists.
HostDimPoint Attached(API_Coord at, const API_Guid& elem, Int32 type, Int32 hotspot) {
  HostDimPoint p = FreePoint(at);
  p.free = 0;
  p.elemGuid = elem;
  p.elemType = type;
  p.hotspotIndex = hotspot;
  return p;
}

// Create sends points in and Points reads them back, both through the table's calls, so the tests
// see what an add-on would see.
struct DimensionTest : SpTest::HostFixture {
  // A horizontal dimension through (0, 1) with the points, as an add-on makes it.
  GSErrCode Create(const std::vector<HostDimPoint>& points, API_Guid* guid = nullptr, Int32 count = -1,
                   bool isStatic = false) {
    // The type has to be set before the defaults are asked for, since it tells which tool's
    // defaults to fill in. The reference point, direction and count are then laid over them.
    HostElementRecord rec{};
    rec.header.typeID = HostElemType::Dimension;
    EXPECT_EQ(HostElementGetDefaults(&rec, nullptr), NoError);
    rec.dimension.refC = {0, 1};
    rec.dimension.direction = {1, 0};
    rec.dimension.dirCode = HostDimDir::Horizontal;
    // A negative count means the true number of points. A test passes its own count to make record
    // and memo disagree, such as 1 for two points.
    rec.dimension.pointCount = count >= 0 ? count : Int32(points.size());
    rec.dimension.staticDim = isStatic ? 1 : 0;
    HostElementMemo memo{};
    memo.dimPoints = Handle(points);
    const GSErrCode err = HostElementCreate(&rec, &memo);
    // The memo is disposed whether or not the creation succeeded, so refused cases free their
    // handle too. The host keeps its own copy of the points, which is why they can be read after
    // this.
    HostElementMemoDispose(&memo);
    if (guid != nullptr) *guid = rec.header.guid;
    return err;
  }
  // Asks for the points alone and copies them out before the memo is disposed, so the returned
  // vector does not depend on the handle.
  std::vector<HostDimPoint> Points(const API_Guid& guid) {
    HostElementMemo memo{};
    EXPECT_EQ(HostElementGetMemo(&guid, &memo, HostMemoMask::DimensionPoints), NoError);
    std::vector<HostDimPoint> points = Vector<HostDimPoint>(memo.dimPoints);
    HostElementMemoDispose(&memo);
    return points;
  }
};

TEST_F(DimensionTest, PointsRoundTripAndBadOnesAreRefusedWithNothingMade) {
  // This point sets its text, text place and angle away from zero, so that a field lost on the way
  // in or out shows up in the byte comparison below.
  HostDimPoint custom = FreePoint({2, 0});
  custom.customText = 1;
  std::strcpy(custom.text, "2.4 c/c");
  custom.fixedPos = 1;
  custom.textAngle = 1.5;
  custom.textPos = {1, 1.5};
  API_Guid dim{};
  ASSERT_EQ(Create({FreePoint({0, 0}), custom}, &dim), NoError);
  const std::vector<HostDimPoint> back = Points(dim);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(std::memcmp(&back[1], &custom, sizeof custom), 0) << "every field as given";

  // Counted after the good dimension was made, so the same count at the end means that none of the
  // refused calls left one behind.
  const size_t before = Host().Db().ElementGuids(HostElemType::Dimension).size();
  HostDimPoint unterminated = FreePoint({1, 0});
  // Fills the whole field, leaving no zero byte to end the text.
  std::memset(unterminated.text, 'x', sizeof unterminated.text);
  HostDimPoint infinite = FreePoint({INFINITY, 0});
  HostDimPoint badText = FreePoint({1, 0});
  badText.textPos.y = NAN;
  struct Case {
    const char* name;
    std::vector<HostDimPoint> points;
    Int32 count;
  } cases[] = {
      {"more points than the record counts", {FreePoint({0, 0}), FreePoint({1, 0})}, 1},
      {"fewer points than the record counts", {FreePoint({0, 0})}, 3},
      {"a location not finite", {FreePoint({0, 0}), infinite}, 2},
      {"a text place not finite", {FreePoint({0, 0}), badText}, 2},
      {"a text not terminated in its field", {FreePoint({0, 0}), unterminated}, 2},
  };
  // In the first two cases the count is wrong while the points are good. In the others the count
  // of 2 matches, leaving the spoiled second point as the reason for the refusal.
  for (const Case& c : cases) EXPECT_EQ(Create(c.points, nullptr, c.count), APIERR_BADPARS) << c.name;
  // A handle that is no whole number of points.
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::Dimension;
  rec.dimension.pointCount = 1;
  HostElementMemo memo{};
  // Three bytes more than one record: dividing by the record size would still give 1 and agree
  // with pointCount, so the remainder itself has to be noticed.
  memo.dimPoints = BMAllocateHandle(GSSize(sizeof(HostDimPoint) + 3), ALLOCATE_CLEAR, 0);
  EXPECT_EQ(HostElementCreate(&rec, &memo), APIERR_BADPARS);
  HostElementMemoDispose(&memo);
  EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Dimension).size(), before);
}

// Older add-ons and projects gave a dimension's points as its polygon.
TEST_F(DimensionTest, APolygonDimensionBecomesFreePointsAlongItsFirstToLastPoint) {
  const API_Guid dim = Test().Create(SpHost::MakeDimension({{0, 0}, {3, 4}, {6, 8}}));
  // A reference into the store, used here while no element is being added.
  const SpHost::Element& e = *Host().Db().Find(dim);
  EXPECT_TRUE(e.memo().poly.Empty());
  EXPECT_EQ(e.rec.dimension().pointCount, 3);
  EXPECT_EQ(e.rec.dimension().dirCode, HostDimDir::Free);
  // From the first point (0, 0) to the last (6, 8) the length is 10, so the unit direction is
  // (6/10, 8/10) = (0.6, 0.8).
  EXPECT_NEAR(e.rec.dimension().direction.x, 0.6, 1e-12);
  EXPECT_NEAR(e.rec.dimension().direction.y, 0.8, 1e-12);
  const std::vector<HostDimPoint> points = Points(dim);
  ASSERT_EQ(points.size(), 3u);
  for (const HostDimPoint& p : points) EXPECT_EQ(p.free, 1);
  EXPECT_EQ(points[2].loc.x, 6.0);

  // Such callers read the points back from the polygon, and give it back unchanged.
  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&dim, &memo, HostMemoMask::All), NoError);
  const std::vector<API_Coord> coords = Vector<API_Coord>(memo.coords);
  // Three points give four coordinates because entry 0 of a memo polygon is not a point. The
  // points stand at 1 to 3, so index 3 is (6, 8).
  ASSERT_EQ(coords.size(), 4u);
  EXPECT_EQ(coords[3].y, 8.0);
  HostElementRecord rec{};
  rec.header.guid = dim;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  // An empty mask changes no field of the record, so what is tested is the memo, which now carries
  // the polygon and the points together. The two must not add up to six points.
  HostElementMask mask{};
  EXPECT_EQ(HostElementChange(&rec, &mask, &memo, HostMemoMask::All, true), NoError);
  HostElementMemoDispose(&memo);
  // Looked up again rather than through the earlier reference, since the change may have replaced
  // the stored element.
  EXPECT_TRUE(Host().Db().Find(dim)->memo().poly.Empty());
  EXPECT_EQ(Points(dim).size(), 3u);
}

// An attached point stands on its hotspot: placed there when made, moved with its
// element in the same command (one undo step takes both back), freed where it
// stands when the element is deleted; a static dimension's points stay put.
TEST_F(DimensionTest, AttachedPointsFollowTheirElementsAndAreFreedWhenItGoes) {
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {2, 0}));
  API_Guid dim{}, still{};
  // Hotspot 2 of a line is its end; the point was given a little off it.
  ASSERT_EQ(Create({FreePoint({0, 0}), Attached({2.00005, 0}, line, HostElemType::Line, 2)}, &dim), NoError);
  ASSERT_EQ(Create({FreePoint({0, 0}), Attached({2, 0}, line, HostElemType::Line, 2)}, &still, -1, true), NoError);
  // Compared exactly: the given 2.00005 must have been replaced by the line's end, not merely
  // accepted as near enough.
  EXPECT_EQ(Points(dim)[1].loc.x, 2.0) << "on its hotspot from the start";

  // Taken before the move, so the dimension's own update would show as a second step if it were
  // recorded apart from the line's.
  const size_t depth = Host().UndoDepth();
  ASSERT_EQ(Host().UserMove({line}, {0.5, 0.25, 0}), NoError);
  std::vector<HostDimPoint> points = Points(dim);
  EXPECT_DOUBLE_EQ(points[1].loc.x, 2.5);
  EXPECT_DOUBLE_EQ(points[1].loc.y, 0.25);
  EXPECT_DOUBLE_EQ(points[0].loc.x, 0.0) << "a free point stays";
  EXPECT_DOUBLE_EQ(Points(still)[1].loc.x, 2.0) << "a static dimension stays";
  EXPECT_EQ(Host().UndoDepth(), depth + 1) << "one command";
  // A single undo has to bring back the line and the dimension's point. The redo then puts the
  // line's end at (2.5, 0.25) again, where the stretch below starts.
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_DOUBLE_EQ(Points(dim)[1].loc.x, 2.0);
  ASSERT_EQ(Host().Redo(), NoError);

  // Changed through the table inside an add-on's command.
  ASSERT_EQ(Host().Run("Stretch",
                       [&](SpHost::Model&) {
                         HostElementRecord rec{};
                         rec.header.guid = line;
                         EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
                         rec.line.endC = {3, 0.25};
                         HostElementMask mask{};
                         // The mask covers both coordinates of the end and nothing else, so the
                         // start stays. The y of 0.25 repeats the present value, which leaves x
                         // going from 2.5 to 3 as the one real change.
                         std::memset(&mask.line.endC, 0xFF, sizeof mask.line.endC);
                         return HostElementChange(&rec, &mask, nullptr, 0, true);
                       }),
            NoError);
  EXPECT_DOUBLE_EQ(Points(dim)[1].loc.x, 3.0);

  ASSERT_EQ(Host().Delete({line}), NoError);
  points = Points(dim);
  EXPECT_EQ(points[1].free, 1);
  EXPECT_TRUE(IsNullGuid(points[1].elemGuid));
  EXPECT_DOUBLE_EQ(points[1].loc.x, 3.0) << "where it stood";
}

// A point moved onto another element follows that one from then on (and the first
// one no longer), again after the change is undone, and in a reloaded project.
TEST_F(DimensionTest, PointsFollowTheElementTheyStandOnNowAfterAChangeAnUndoOrALoad) {
  const API_Guid first = Test().Create(SpHost::MakeLine({0, 0}, {2, 0}));
  // The two lines end at x = 2 and x = 5, so the point's x alone tells which of them it follows.
  const API_Guid second = Test().Create(SpHost::MakeLine({0, 3}, {5, 3}));
  API_Guid dim{};
  ASSERT_EQ(Create({FreePoint({0, 0}), Attached({2, 0}, first, HostElemType::Line, 2)}, &dim), NoError);
  // Also requires the point to be attached still, so one that was freed at the right place does
  // not pass. The offsets used are exact in binary, which allows == on the coordinate.
  auto standsAt = [&](double x) {
    const std::vector<HostDimPoint> points = Points(dim);
    return points.size() == 2 && points[1].free == 0 && points[1].loc.x == x;
  };

  HostElementRecord rec{};
  // The record is read back whole, so its point count of 2 agrees with the two points of the new
  // memo.
  rec.header.guid = dim;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  HostElementMemo memo{};
  memo.dimPoints =
      Handle(std::vector<HostDimPoint>{FreePoint({0, 0}), Attached({5, 3}, second, HostElemType::Line, 2)});
  HostElementMask mask{};
  ASSERT_EQ(HostElementChange(&rec, &mask, &memo, HostMemoMask::DimensionPoints, true), NoError);
  HostElementMemoDispose(&memo);
  // The line that was left moves first. Were the point still tied to it, the point would be drawn
  // to x = 3 instead of staying at 5.
  ASSERT_EQ(Host().UserMove({first}, {1, 0, 0}), NoError);
  EXPECT_TRUE(standsAt(5.0)) << "the element it left moved";
  ASSERT_EQ(Host().UserMove({second}, {0.5, 0, 0}), NoError);
  EXPECT_TRUE(standsAt(5.5)) << "the element it stands on moved";

  // The three undos take back the second line's move, the first line's move and the change of
  // points, in that order, so the first line ends at x = 2 again.
  ASSERT_EQ(Host().Undo(), NoError);
  ASSERT_EQ(Host().Undo(), NoError);
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_TRUE(standsAt(2.0));
  ASSERT_EQ(Host().UserMove({first}, {0.25, 0, 0}), NoError);
  EXPECT_TRUE(standsAt(2.25)) << "back on the first after the undo";

  const std::string path = Test().Root() + "follow.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string error;
  // The link from element to point has to be there again after the load. The GUIDs are kept, so
  // the same variables still find both elements: 2.25 + 0.25 = 2.5.
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  ASSERT_EQ(Host().UserMove({first}, {0.25, 0, 0}), NoError);
  EXPECT_TRUE(standsAt(2.5)) << "after a load";
}

// An index the line does not have is no error: the dimension is made, and the point becomes free
// at the place it was given.
TEST_F(DimensionTest, AHotspotIndexPastTheElementsFreesThePoint) {
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {2, 0}));
  API_Guid dim{};
  ASSERT_EQ(Create({FreePoint({0, 0}), Attached({1, 0}, line, HostElemType::Line, 7)}, &dim), NoError);
  EXPECT_EQ(Points(dim)[1].free, 1);
  EXPECT_DOUBLE_EQ(Points(dim)[1].loc.x, 1.0);
}

// A dimension's hotspots are the feet of its points on its line.
TEST_F(DimensionTest, ItsHotspotsAreItsPointsFeet) {
  API_Guid dim{};
  ASSERT_EQ(Create({FreePoint({0, 0}), FreePoint({2.5, 3})}, &dim), NoError);
  GSHandle list = nullptr;
  ASSERT_EQ(HostElementGetHotspots(&dim, &list), NoError);
  const std::vector<HostElemHotspot> spots = Vector<HostElemHotspot>(list);
  // The list belongs to the caller and is freed once copied. With the dimension line at y = 1, the
  // foot of (2.5, 3) is (2.5, 1).
  BMKillHandle(&list);
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_DOUBLE_EQ(spots[1].coord.x, 2.5);
  EXPECT_DOUBLE_EQ(spots[1].coord.y, 1.0);
}

TEST_F(DimensionTest, TheProjectFileKeepsPointsAndAngleDimensionsExactly) {
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {2, 0}));
  HostDimPoint custom = Attached({2, 0}, line, HostElemType::Line, 2);
  custom.specialHotspot = 1;
  custom.customText = 1;
  std::strcpy(custom.text, "");
  API_Guid dim{};
  ASSERT_EQ(Create({FreePoint({0, 0}), custom}, &dim), NoError);
  // Built on the program side without a memo of points: centre (1, 1) with one arm to the right
  // and one upwards.
  SpHost::Element angle;
  angle.rec.header().typeID = HostElemType::AngleDimension;
  angle.rec.angleDimension().centre = {1, 1};
  angle.rec.angleDimension().arm1 = {2, 1};
  angle.rec.angleDimension().arm2 = {1, 2};
  angle.rec.angleDimension().radius = 0.5;
  const API_Guid arc = Test().Create(angle);
  // Copies, not references, because loading the project replaces the elements they would point to.
  const SpHost::Element dimBefore = *Host().Db().Find(dim);
  const SpHost::Element angleBefore = *Host().Db().Find(arc);

  const std::string path = Test().Root() + "dims.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string error;
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  const SpHost::Element* dimAfter = Host().Db().Find(dim);
  const SpHost::Element* angleAfter = Host().Db().Find(arc);
  ASSERT_NE(dimAfter, nullptr);
  ASSERT_NE(angleAfter, nullptr);
  EXPECT_TRUE(dimAfter->rec == dimBefore.rec);
  // The size is asserted first so that the comparison of two records' bytes stays inside the
  // loaded list.
  ASSERT_EQ(dimAfter->memo().drafting().dimPoints.size(), 2u);
  EXPECT_EQ(std::memcmp(dimAfter->memo().drafting().dimPoints.data(), dimBefore.memo().drafting().dimPoints.data(),
                        2 * sizeof(HostDimPoint)),
            0);
  EXPECT_TRUE(angleAfter->rec == angleBefore.rec);
}

}  // namespace
