// 2D transforms: rotation with translation, transformed lines and boxes, and the
// relation of two boxes.
#include "KlgeoSpace/Tran2D.hpp"

#include "KlgeoPoly/Line2D.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CTran2D, RotationThenTranslation) {
  CTran2D t;
  // The first two arguments are the cosine and sine. (1, 0) turns to (0, 1) and then shifts to
  // (10, 21).
  t.SetRotTrans(0, 1, 10, 20);  // 90° counter-clockwise
  double x, y;
  t.TransformXY(1, 0, &x, &y);
  EXPECT_NEAR(x, 10, 1e-12);
  EXPECT_NEAR(y, 21, 1e-12);
  double px = 0, py = 2;
  // Works in place: (0, 2) turns to (−2, 0), then shifts to (8, 20).
  t.TransformPoint(px, py);
  EXPECT_NEAR(px, 8, 1e-12);
  EXPECT_NEAR(py, 20, 1e-12);
  CLine2D line;
  t.TransformLine(0, 0, 3, 0, &line);
  EXPECT_NEAR(line.x1, 10, 1e-12);
  EXPECT_NEAR(line.y2, 23, 1e-12);
  // The derived fields must describe the transformed line, which runs from (10, 20) to (10, 23),
  // not the level input.
  EXPECT_TRUE(line.vertical);
  EXPECT_NEAR(line.length, 3, 1e-12);
}

TEST(CTran2D, TransformedBoxHoldsAllFourCorners) {
  CTran2D t;
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  t.SetRotTrans(c, s, 1, 0);
  Box2DData box{0, 0, 2, 2};
  // Turning only the min and max corners would put both at x = 1 and lose the width; the other two
  // corners give the ±√2.
  t.TransformBox(&box);
  // The square turned by 45° about the origin spans ±√2 across and 0..2√2 up.
  EXPECT_NEAR(box.xMin, 1 - std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(box.xMax, 1 + std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(box.yMin, 0, 1e-12);
  EXPECT_NEAR(box.yMax, 2 * std::sqrt(2.0), 1e-12);
}

TEST(Box2DRelation, InsideOverlappingApart) {
  const Box2DData a{0, 0, 10, 10};
  const double e = 0.001;
  struct Case {
    const char* name;
    Box2DData b;
    int relation;
  } cases[] = {
      {"inside", {2, 2, 3, 3}, 2},
      {"on a's edge counts as inside", {0, 0, 10, 3}, 2},
      {"overlapping a corner", {9, 9, 12, 12}, 1},
      {"covering a", {-1, -1, 11, 11}, 1},
      {"apart", {11, 11, 12, 12}, 0},
      {"touching a side", {10, 0, 12, 10}, 0},
      {"overlapping by less than e", {9.9995, 0, 12, 10}, 0},
  };
  // The relation is not symmetric: 2 needs b within a, while b covering a gives 1. An overlap of
  // 0.0005, below e, counts as apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Box2DRelation(a, c.b, e), c.relation);
  }
}

}  // namespace
