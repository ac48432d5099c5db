// Point position, containment, rectangle overlap, distances and line spans.
#include <gtest/gtest.h>

#include "PolyFixtures.hpp"

using namespace fixtures;

TEST(PolyPoints, PointPositionTable) {
  const CklgeoPoly holed = SquareWithHole(4, 2);  // hole (1,1)-(3,3)
  const CklgeoPoly disc = Disc(0, 0, 1);
  struct Case {
    const CklgeoPoly* poly;
    double x, y;
    bool inside, withBoundary, inHole;
  } cases[] = {
      {&holed, 0.5, 0.5, true, true, false},
      {&holed, 2, 2, false, false, true},
      {&holed, 0, 2, false, true, false},   // on the outer edge
      {&holed, 1, 2, false, true, true},    // on the hole's edge: in the outer contour, not inside
      {&holed, 5, 2, false, false, false},
      {&disc, 0.7, 0.7, true, true, false},
      {&disc, 0.72, 0.72, false, false, false},  // outside the arc, inside its box
      {&disc, 0, -1, false, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.poly->IsPointInside(c.x, c.y, false), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(c.poly->IsPointInside(c.x, c.y, true), c.withBoundary) << c.x << "," << c.y;
    EXPECT_EQ(c.poly->IsPointInHole(c.x, c.y, false), c.inHole) << c.x << "," << c.y;
  }
  CklgeoPoly unfinished;
  unfinished.AddPoint(0, 0);
  unfinished.AddPoint(1, 0);
  unfinished.AddPoint(0, 1);
  EXPECT_FALSE(unfinished.IsPointInside(0.1, 0.1, true));
  CklgeoPolyList list;
  list.push_back(unfinished);
  list.push_back(Rect(5, 5, 6, 6));
  EXPECT_TRUE(list.IsPointInside(5.5, 5.5, false));
  EXPECT_FALSE(list.IsPointInside(0.1, 0.1, true));
}

TEST(PolyPoints, ContainsAndIntersectsRect) {
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  EXPECT_TRUE(sq.Contains(sq));
  EXPECT_TRUE(sq.Contains(Rect(1, 1, 2, 2)));
  EXPECT_FALSE(sq.Contains(Rect(9, 9, 11, 11)));
  // Sticking out by less than the box margin, the difference decides: a strip
  // narrower than eps is nothing, a wider one is not.
  EXPECT_TRUE(sq.Contains(Rect(1, 1, 10.000005, 2)));
  EXPECT_FALSE(sq.Contains(Rect(1, 1, 10.00005, 2)));
  EXPECT_TRUE(SquareWithHole(4, 2).Contains(Rect(0.2, 0.2, 0.8, 3.8)));
  EXPECT_FALSE(SquareWithHole(4, 2).Contains(Rect(0.2, 0.2, 2, 2)));  // reaches into the hole

  EXPECT_TRUE(sq.IntersectsRect(5, 5, 15, 15));
  EXPECT_TRUE(sq.IntersectsRect(2, 2, 3, 3));    // inside
  EXPECT_TRUE(sq.IntersectsRect(-5, -5, 15, 15)); // around
  EXPECT_FALSE(sq.IntersectsRect(10.1, 0, 12, 1));
  EXPECT_FALSE(sq.IntersectsRect(10, 0, 12, 1));  // edge only
}

TEST(PolyPoints, DistanceToPoint) {
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  EXPECT_EQ(sq.DistToPoint(3, 5, false), 0);
  EXPECT_NEAR(sq.DistToPoint(3, 5, true), 3, 1e-12);
  EXPECT_NEAR(sq.DistToPoint(13, 14, false), 5, 1e-12);
  // Arcs count as their chord.
  EXPECT_NEAR(HalfDisc(0, 0, 1).DistToPoint(0, 3, false), 3, 1e-12);
  CklgeoPoly empty;
  EXPECT_EQ(empty.DistToPoint(0, 0, false), 1e100);
}

TEST(PolyPoints, LineSpan) {
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  CLine2D line, span;
  line.Set(2, 2, 8, 2);
  ASSERT_TRUE(sq.GetLineSpan(line, &span));
  EXPECT_NEAR(span.x1, 2, 1e-9);
  EXPECT_NEAR(span.x2, 8, 1e-9);
  line.Set(-5, 5, 15, 5);
  ASSERT_TRUE(sq.GetLineSpan(line, &span));
  EXPECT_NEAR(span.x1, 0, 1e-9);
  EXPECT_NEAR(span.x2, 10, 1e-9);
  line.Set(-5, 15, 15, 15);
  EXPECT_FALSE(sq.GetLineSpan(line, &span));
}
