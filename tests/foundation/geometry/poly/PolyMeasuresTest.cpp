// Measures (area, bounds, centroid, edge lists) and the angle functions.
#include <gtest/gtest.h>

#include "KlgeoPoly/Angles.hpp"
#include "PolyFixtures.hpp"

using namespace fixtures;

TEST(PolyMeasures, AreaAndSecondValue) {
  CklgeoPoly sq = Rect(0, 0, 2, 2);
  double a = 0, second = 1;
  EXPECT_TRUE(sq.GetArea(a, &second));
  EXPECT_NEAR(a, 4, 1e-12);
  // second starts at 1, so this check fails if GetArea leaves it unwritten. Without holes it may
  // be zero but not positive.
  EXPECT_LE(second, 0);
  CklgeoPoly holed = SquareWithHole(4, 2);
  EXPECT_TRUE(holed.GetArea(a, &second));
  // The first value is net of the holes, 16 - 4; the second holds their area as a negative number.
  EXPECT_NEAR(a, 12, 1e-12);
  EXPECT_NEAR(second, -4, 1e-12);  // the holes
  CklgeoPoly unfinished;
  unfinished.AddPoint(0, 0);
  // The preset 5 shows that a refused call resets the area to 0.
  a = 5;
  EXPECT_FALSE(unfinished.GetArea(a));
  EXPECT_EQ(a, 0);
  // Arcs are measured exactly.
  EXPECT_NEAR(Area(Disc(3, 4, 2)), 4 * kPi, 1e-12);
  EXPECT_NEAR(Area(HalfDisc(0, 0, 1)), kPi / 2, 1e-12);

  CklgeoPolyList list;
  double sum = 0, holes = 0;
  EXPECT_TRUE(list.GetArea(sum, holes));
  EXPECT_EQ(sum, 0);
  list.push_back(sq);
  list.push_back(holed);
  EXPECT_TRUE(list.GetArea(sum, holes));
  // The list adds up net areas, 4 + 12, so the holes must not be subtracted a second time.
  EXPECT_NEAR(sum, 16, 1e-12);
  EXPECT_NEAR(holes, -4, 1e-12);
  CklgeoPolyPtrList ptrs;
  ptrs.push_back(&sq);
  ptrs.push_back(&unfinished);
  EXPECT_FALSE(ptrs.GetArea(sum, holes));
  EXPECT_NEAR(sum, 4, 1e-12);  // the sum so far stays
}

TEST(PolyMeasures, BoundsAndCentroid) {
  KlgeoBox box;
  CklgeoPolyList empty;
  empty.GetBounds(box);
  EXPECT_EQ(box.xMin, 0);
  EXPECT_EQ(box.yMax, 0);
  const CklgeoPoly half = HalfDisc(0, 0, 1);
  half.GetVertexBounds(box);
  // Both vertices lie on the diameter, so a box over vertices alone misses the arc's top at y = 1.
  EXPECT_EQ(box.yMax, 0);
  EXPECT_NEAR(half.desc.yMax, 1, 1e-12);  // the descriptor's box holds the bulge
  CklgeoPolyList two;
  two.push_back(half);
  two.push_back(Rect(5, -2, 6, -1));
  two.GetBounds(box);
  EXPECT_NEAR(box.xMin, -1, 1e-12);
  EXPECT_NEAR(box.yMin, -2, 1e-12);
  EXPECT_NEAR(box.xMax, 6, 1e-12);
  // The top comes from the half disc's arc, so the list's box takes in bulges and not just
  // vertices.
  EXPECT_NEAR(box.yMax, 1, 1e-12);

  double x = 0, y = 0;
  EXPECT_TRUE(Rect(0, 0, 2, 2).GetCentroid(x, y));
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  EXPECT_TRUE(SquareWithHole(4, 2).GetCentroid(x, y));
  EXPECT_NEAR(x, 2, 1e-12);
  EXPECT_NEAR(y, 2, 1e-12);
  CklgeoPoly flat;
  flat.AddPoint(0, 0);
  flat.AddPoint(1, 1);
  flat.AddPoint(2, 2);
  EXPECT_FALSE(flat.GetCentroid(x, y));
}

TEST(PolyMeasures, EdgeSegments) {
  const CklgeoPoly holed = SquareWithHole(4, 2);
  std::vector<Seg2D> segs;
  std::vector<int> contours;
  // The first flag includes the holes: four outer edges and four hole edges. contours runs
  // parallel to the segments and gives each one's contour index, 0 for the outer one.
  EXPECT_EQ(holed.GetEdgeSegments(segs, true, true, &contours, nullptr, false), 8);
  EXPECT_EQ(contours, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(holed.GetEdgeSegments(segs, false, true, nullptr, nullptr, false), 4);
  // A last vertex on the first one gives no closing segment.
  CklgeoPoly open;
  // The fourth point lies 0.00001 from the first, close enough to count as closing the contour, so
  // four points give three segments.
  for (auto xy : {std::make_pair(0.0, 0.0), {1.0, 0.0}, {1.0, 1.0}, {0.0, 0.00001}}) open.AddPoint(xy.first, xy.second);
  open.CloseContour();
  EXPECT_EQ(open.GetEdgeSegments(segs, true, true, nullptr, nullptr, false), 3);
  // Arcs are skipped on request.
  const CklgeoPoly half = HalfDisc(0, 0, 1);
  EXPECT_EQ(half.GetEdgeSegments(segs, true, true, nullptr, nullptr, false), 2);
  EXPECT_EQ(half.GetEdgeSegments(segs, true, true, nullptr, nullptr, true), 1);
}

TEST(Angles, Table) {
  // DegToRad brings its result into one turn from 0, so -90 becomes 270 degrees and 720 becomes 0;
  // RadToDeg below keeps the sign.
  EXPECT_NEAR(DegToRad(-90), 3 * kPi / 2, 1e-12);
  EXPECT_NEAR(DegToRad(720), 0, 1e-12);
  EXPECT_NEAR(RadToDeg(-kPi), -180, 1e-12);
  // The difference goes the short way across 0: 20, not 340.
  EXPECT_NEAR(AngleDiffDeg(350, 10), 20, 1e-9);
  EXPECT_NEAR(AngleDiffDeg(0, 180), 180, 1e-9);
  EXPECT_NEAR(PointAngleDeg({0, 0}, {0, -1}), 270, 1e-9);
  EXPECT_NEAR(DistXY(0, 0, 3, 4), 5, 1e-12);
  KlgeoPoint p{0, 0};
  // 450 degrees is one turn plus 90, so the point moves straight up by 2.
  OffsetPointByAngle(p, 2, 450);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
  const Seg2D a{0, 0, 1, 0}, b{1, 1, 0, 1};
  bool opposite = false;
  // The segments run in opposite directions, which counts as parallel only when the second
  // argument allows it.
  EXPECT_FALSE(a.IsParallel(b, false, &opposite, 1));
  EXPECT_TRUE(a.IsParallel(b, true, &opposite, 1));
  EXPECT_TRUE(opposite);
  char x[3] = {'a', 'b', 'c'}, y[3] = {'x', 'y', 'z'};
  SwapBytes(x, y, 2);
  // Only two bytes are swapped, so the third stays. The arrays have no terminator, hence the
  // explicit length.
  EXPECT_EQ(std::string(x, 3), "xyc");
  EXPECT_EQ(std::string(y, 3), "abz");
}

// Normalising angles used to add 360 until in range: huge values never finished.
TEST(Angles, HugeAnglesEndAtOnce) {
  // At this size neighbouring doubles lie far more than a turn apart, so only the range is checked
  // and not a particular angle.
  EXPECT_GE(DegToRad(1e300), 0);
  EXPECT_LT(DegToRad(-1e300), 2 * kPi);
  EXPECT_EQ(DegToRad(std::numeric_limits<double>::infinity()), 0);
  EXPECT_LE(AngleDiffDeg(1e20, -1e20), 180);
}
