// Small measures and orderings of element parts: corner sides, lines meeting face
// planes, plan directions and plank kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Elements/ElemOrderings.hpp"

namespace {

// Runs free functions on plain numbers, with no host or element opened, mostly through tables
// whose rows carry the expected answer. The comparisons answer with a sign: 1, 0 or -1. The last
// test goes from comparing pairs within a tolerance to sorting by key, because closeness within a
// tolerance does not carry over from pair to pair and so cannot order a sort.
TEST(ElemOrderings, CornerSidesStartOnTheirEdgeAndPointOutwards) {
  struct Case {
    // The last two rows, sides 7 and 0, expect the same start and direction as kCornerLeft.
    int side;
    double x, y, dx, dy;
  };
  // A face 4 wide and 2 high.
  const Case cases[] = {{kCornerLeft, 0, 1, -1, 0}, {kCornerRight, 4, 1, 1, 0}, {kCornerBottom, 2, 0, 0, -1},
                        {kCornerTop, 2, 2, 0, 1},   {7, 0, 1, -1, 0},           {0, 0, 1, -1, 0}};
  for (const Case& c : cases) {
    // No expected value is -9, so an output the call leaves unwritten fails the comparison.
    double x = -9, y = -9, dx = -9, dy = -9;
    CornerSideStart(c.side, 4, 2, x, y, dx, dy);
    EXPECT_EQ(std::vector<double>({x, y, dx, dy}), std::vector<double>({c.x, c.y, c.dx, c.dy})) << "side " << c.side;
  }
}

TEST(ElemOrderings, ALineMeetsAPlaneAtItsSignedDistance) {
  PlaneEq plane;  // x = 3
  // Only a and d are set, so the plane is x - 3 = 0 as long as b and c start at zero.
  plane.a = 1;
  plane.d = -3;
  EXPECT_DOUBLE_EQ(DistanceAlongLineToPlane({1, 5, 0}, {1, 0, 0}, plane), 2);
  EXPECT_DOUBLE_EQ(DistanceAlongLineToPlane({1, 5, 0}, {-1, 0, 0}, plane), -2) << "behind the start";
  EXPECT_EQ(DistanceAlongLineToPlane({1, 5, 0}, {0, 1, 0}, plane), 0) << "parallel";
  // The exact meeting point would lie 2 / 1e-6 = 2,000,000 away; the tolerance turns that into the
  // 0 of a parallel line.
  EXPECT_EQ(DistanceAlongLineToPlane({1, 5, 0}, {1e-6, 1, 0}, plane), 0) << "parallel within the tolerance";
}

TEST(ElemOrderings, PlanDirectionsAreSameOppositeOrNeither) {
  struct Case {
    const char* name;
    double b[4];
    int expected;
  };
  // Four numbers are two end points: this one runs along +x with length 2, and {3, 1, 1, 1} gives
  // (-2, 0), hence opposite.
  const double a[4] = {0, 0, 2, 0};
  const Case cases[] = {
      {"same, other length", {5, 5, 6, 5}, 1},
      {"opposite", {3, 1, 1, 1}, -1},
      {"across", {0, 0, 0, 1}, 0},
      {"a short segment has no direction", {0, 0, 1e-6, 0}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareDirections2D(a[0], a[1], a[2], a[3], c.b[0], c.b[1], c.b[2], c.b[3], 0.001), c.expected) << c.name;
  EXPECT_EQ(CompareDirections2D(0, 0, 1e-6, 0, 0, 0, 1e-6, 0, 0.001), 1) << "two short segments are alike";
}

TEST(ElemOrderings, PlankKindsCompareGroupByGroup) {
  const PlankKindMeasures base{0.045, 0.195, 1, 2, 3, 4, 5, 6};
  struct Case {
    const char* name;
    std::size_t at;
    double delta;
    int expected;
  };
  const Case cases[] = {
      {"first value of the first group", 0, 0.001, 1},
      {"within the tolerance: equal", 0, 0.0004, 0},
      {"last value of a group at the tolerance decides", 1, -0.0005, -1},
      {"a middle value at the tolerance does not", 2, 0.0005, 0},
      {"the third group", 7, -0.01, -1},
  };
  for (const Case& c : cases) {
    PlankKindMeasures other = base;
    other[c.at] += c.delta;
    EXPECT_EQ(ComparePlankKinds(other, base), c.expected) << c.name;
    EXPECT_EQ(ComparePlankKinds(base, other), -c.expected) << c.name << ", swapped";
  }
  // A sort goes by the quantised keys: values a chain of small steps apart still
  // sort one way, whatever order they came in.
  std::vector<PlankKindMeasures> kinds;
  // Neighbours differ by 0.0003, which compares as equal, yet the first and last differ by 0.0015,
  // which does not.
  for (int i = 0; i < 6; ++i) {
    PlankKindMeasures m = base;
    m[0] += 0.0003 * i;
    kinds.push_back(m);
  }
  std::vector<PlankKindMeasures> reversed(kinds.rbegin(), kinds.rend());
  const auto byKey = [](const PlankKindMeasures& x, const PlankKindMeasures& y) {
    return PlankKindSortKey(x) < PlankKindSortKey(y);
  };
  std::stable_sort(kinds.begin(), kinds.end(), byKey);
  std::stable_sort(reversed.begin(), reversed.end(), byKey);
  // Keys are compared, not the measures: a stable sort leaves equal keys in input order, so the
  // two lists may hold different values at the same place.
  for (std::size_t i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(PlankKindSortKey(kinds[i]), PlankKindSortKey(reversed[i])) << i;
}

}  // namespace
