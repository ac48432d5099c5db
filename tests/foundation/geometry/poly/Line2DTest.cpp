// CLine2D: cached measures, projection sides and positions, intersections and
// collinear merging.
#include <gtest/gtest.h>

#include <cmath>

#include "KlgeoPoly/Line2D.hpp"

namespace {
// Set's answer is dropped here, so the cases that expect a refusal call Set themselves.
CLine2D L(double x1, double y1, double x2, double y2) {
  CLine2D l;
  l.Set(x1, y1, x2, y2);
  return l;
}
}  // namespace

TEST(Line2D, SetCachesMeasures) {
  CLine2D down;
  EXPECT_TRUE(down.Set(0, 0, 0, -1));
  EXPECT_TRUE(down.vertical);
  // A vertical line gets a large finite slope instead of infinity; for this downward line it is
  // negative.
  EXPECT_EQ(down.slope, -99999.99999999999);
  EXPECT_EQ(down.intercept, 0);
  CLine2D point;
  EXPECT_FALSE(point.Set(0, 0, 0, 0));
  EXPECT_EQ(point.length, 0);
  // A zero-length line caches 1 as its inverse, so multiplying by it stays finite.
  EXPECT_EQ(point.invLength, 1);
  const CLine2D d = L(1, 1, 4, 5);
  EXPECT_DOUBLE_EQ(d.length, 5);
  EXPECT_DOUBLE_EQ(d.slope, 4.0 / 3);
  EXPECT_DOUBLE_EQ(d.intercept, 1 - 4.0 / 3);
}

TEST(Line2D, ProjectSidesAndPositions) {
  struct Case {
    CLine2D line;
    double px, py;
    bool clamp;
    // dist is negative left of the line's direction and positive right of it. With clamp set, a
    // point beyond an end is measured to that end, while pos stays unclamped: (20,20) against a
    // line ending at (10,10) gives sqrt(200), yet pos is its full distance from the start.
    double dist, pos;
  } cases[] = {
      {L(0, 0, 10, 0), -1, 1, false, -1, -1},
      {L(0, 0, 10, 0), -1, 1, true, -std::sqrt(2.0), -1},
      {L(0, 0, 10, 0), 5, -2, false, 2, 5},
      {L(0, 0, 10, 0), 5, 0, false, 0, 5},
      {L(0, 0, 0, 10), 1, 3, false, 1, 3},    // right of an upward line
      {L(0, 0, 10, 10), 0, 10, false, -std::sqrt(50.0), std::sqrt(50.0)},
      {L(0, 0, 10, 10), 20, 20, true, std::sqrt(200.0), std::hypot(20, 20)},  // measured to the end
  };
  for (const Case& c : cases) {
    double pos = 0;
    EXPECT_NEAR(c.line.Project(c.px, c.py, c.clamp, &pos), c.dist, 1e-9) << c.px << "," << c.py;
    EXPECT_NEAR(pos, c.pos, 1e-9) << c.px << "," << c.py;
  }
}

TEST(Line2D, IntersectionsAndCircle) {
  double pos = 0, x = 0, y = 0;
  EXPECT_FALSE(L(0, 0, 10, 0).Intersect(L(0, 1, 10, 1), &pos, &x, &y, false, false));
  // Parallel lines still write pos, as -1.
  EXPECT_EQ(pos, -1);
  EXPECT_TRUE(L(0, 0, 10, 0).Intersect(L(5, -1, 5, 1), &pos, &x, &y, true, false));
  EXPECT_DOUBLE_EQ(x, 5);
  EXPECT_DOUBLE_EQ(pos, 5);
  // x = 5 lies on the other segment but past this line's end at 4, so this line's own extent
  // causes the refusal.
  EXPECT_FALSE(L(0, 0, 4, 0).Intersect(L(5, -1, 5, 1), nullptr, nullptr, nullptr, true, false));

  double pts[4];
  ASSERT_EQ(L(0, 0, 10, 0).IntersectCircle(5, 0, 2, pts, false), 2);
  // The points are stored as x,y pairs, so pts[0] and pts[2] are the two x values, 5 - 2 and 5 +
  // 2.
  EXPECT_NEAR(pts[0], 3, 1e-9);
  EXPECT_NEAR(pts[2], 7, 1e-9);
  ASSERT_EQ(L(0, 0, 4, 0).IntersectCircle(5, 0, 2, pts, true), 1);
  EXPECT_NEAR(pts[0], 3, 1e-9);
  EXPECT_EQ(L(0, 0, 10, 0).IntersectCircle(5, 2, 2, pts, false), 1);  // touching
  EXPECT_EQ(L(3, -5, 3, 5).IntersectCircle(5, 0, 2, pts, false), 1);  // vertical, touching
  EXPECT_EQ(L(0, 0, 10, 0).IntersectCircle(5, 3, 2, nullptr, false), 0);
}

TEST(Line2D, CollinearMerging) {
  CLine2D a = L(0, 0, 10, 0);
  // The line takes over the other's extent, 5 to 15, rather than the union from 0.
  EXPECT_TRUE(a.ProjectCollinear(L(5, 0.00001, 15, 0), 1e-4));
  EXPECT_NEAR(a.x1, 5, 1e-9);
  EXPECT_NEAR(a.x2, 15, 1e-9);
  CLine2D b = L(0, 0, 10, 0);
  double overlap = 0;
  EXPECT_TRUE(b.CollinearOverlap(L(15, 0, 5, 0), 1e-4, &overlap, false));
  EXPECT_NEAR(overlap, 5, 1e-9);
  // Without the overlap output the line itself grows to the union, 0 to 15, and keeps its own
  // direction.
  EXPECT_TRUE(b.CollinearOverlap(L(15, 0, 5, 0), 1e-4, nullptr, false));
  EXPECT_NEAR(b.x1, 0, 1e-9);
  EXPECT_NEAR(b.x2, 15, 1e-9);
  CLine2D c = L(0, 0, 10, 0);
  EXPECT_FALSE(c.CollinearOverlap(L(20, 0, 30, 0), 1e-4, nullptr, false));
  EXPECT_NEAR(c.x2, 10, 1e-12);
}
