#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Operations/PlankBroadPhase.hpp"

namespace {

API_Box3D Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return API_Box3D{x0, y0, z0, x1, y1, z1};
}

// The distance between two boxes along the axis where they lie furthest apart
// (negative when they overlap on every axis).
double Apart(const API_Box3D& a, const API_Box3D& b) {
  const double dx = std::max(a.xMin - b.xMax, b.xMin - a.xMax);
  const double dy = std::max(a.yMin - b.yMax, b.yMin - a.yMax);
  const double dz = std::max(a.zMin - b.zMax, b.zMin - a.zMax);
  return std::max({dx, dy, dz});
}

}  // namespace

TEST(PlankBroadPhase, KeepsTouchingPlanksAndPlanksWithinReach) {
  CFramePlankBroadPhase broad(0.01);
  broad.Put(7, Box(0, 0, 0, 4.8, 0.045, 0.195));    // a joist
  broad.Put(3, Box(4.8, -1, -0.2, 4.89, 1, 0.07));  // a beam its end touches
  broad.Put(9, Box(0, 0.053, 0, 4.8, 0.098,
                   0.195));                          // 0.008 beside the joist: within reach
  broad.Put(12, Box(0, 0.6, 0, 4.8, 0.645, 0.195));  // the next joist: far
  EXPECT_EQ(broad.Near(7), (std::vector<std::size_t>{3, 9}));
  EXPECT_EQ(broad.Near(12), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(broad.Near(99).empty());

  // Moved away, then removed: no longer a candidate.
  broad.Put(9, Box(0, 2, 0, 4.8, 2.045, 0.195));
  EXPECT_EQ(broad.Near(7), (std::vector<std::size_t>{3}));
  broad.Remove(3);
  EXPECT_TRUE(broad.Near(7).empty());
  EXPECT_EQ(broad.Size(), 3u);
  EXPECT_EQ(broad.Near(Box(0, 0, 0.1, 1, 0.01, 0.2)), (std::vector<std::size_t>{7}));
}

// Over random boxes, every pair within the reach is found and no pair clearly
// further apart is reported: the candidates are what an all-pairs walk would
// test.
TEST(PlankBroadPhase, MatchesAllPairsWalk) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> where(0, 3), size(0.02, 1.2);
  const double reach = 0.05;
  std::vector<API_Box3D> boxes;
  CFramePlankBroadPhase broad(reach);
  for (std::size_t i = 0; i < 150; ++i) {
    const double x = where(random), y = where(random), z = where(random) / 3;
    boxes.push_back(Box(x, y, z, x + size(random), y + size(random) / 4, z + size(random) / 4));
    broad.Put(i, boxes.back());
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const std::vector<std::size_t> near = broad.Near(i);
    ASSERT_TRUE(std::is_sorted(near.begin(), near.end()));
    for (std::size_t j = 0; j < boxes.size(); ++j) {
      if (j == i) continue;
      const bool found = std::binary_search(near.begin(), near.end(), j);
      const double apart = Apart(boxes[i], boxes[j]);
      if (apart <= reach) {
        EXPECT_TRUE(found) << i << " and " << j << " lie " << apart << " apart";
      } else if (apart > 2 * reach + 0.001) {
        EXPECT_FALSE(found) << i << " and " << j << " lie " << apart << " apart";
      }
    }
  }
}
