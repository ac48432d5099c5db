/*
 * Checks a set of intervals on the number line that stays sorted and free of overlaps. Add merges
 * what overlaps or nearly touches, and subtraction and intersection return the number of intervals
 * left. Pieces shorter than a small tolerance vanish instead of being stored. Make builds the
 * inputs by repeated Add, and ExpectSet compares the result in ascending order.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "SpText/IntervalSet.hpp"

namespace {
// Adds in the order given, which matters to the cases where a late interval joins earlier ones.
CIntervalSet Make(std::initializer_list<std::pair<double, double>> list) {
  CIntervalSet s;
  for (auto& p : list) s.Add(p.first, p.second);
  return s;
}
void ExpectSet(const CIntervalSet& s, std::vector<std::pair<double, double>> want) {
  // Stops here when the counts differ, so the loop cannot index past the end of want.
  ASSERT_EQ(s.GetCount(), static_cast<int>(want.size()));
  for (int i = 0; i < s.GetCount(); ++i) {
    EXPECT_DOUBLE_EQ(s[i].from, want[static_cast<std::size_t>(i)].first);
    EXPECT_DOUBLE_EQ(s[i].to, want[static_cast<std::size_t>(i)].second);
  }
}
}  // namespace

// A gap of 0.000005 is closed, and an interval only 0.000001 long is dropped.
TEST(IntervalSet, AddMergesWithinTolerance) {
  ExpectSet(Make({{0, 1}, {1.000005, 2}}), {{0, 2}});
  ExpectSet(Make({{0, 1}, {2, 3}, {1, 2}}), {{0, 3}});
  ExpectSet(Make({{5, 4}, {0, 1}}), {{0, 1}, {4, 5}});           // reversed and out of order
  ExpectSet(Make({{0, 1}, {3, 3.000001}}), {{0, 1}});            // sliver dropped
  ExpectSet(Make({{2, 3}, {0, 1}, {0.5, 2.5}}), {{0, 3}});       // bridges two
  ExpectSet(Make({{0, 1}, {1.5, 2}, {3, 4}, {0.5, 3.5}}), {{0, 4}});
  CIntervalSet s = Make({{0, 1}});
  // Set replaces the former content, so a sliver leaves the set empty and does not keep 0 to 1.
  s.Set(2, 2.000001);
  EXPECT_EQ(s.GetCount(), 0);
}

TEST(IntervalSet, SubtractAndIntersect) {
  CIntervalSet a = Make({{0, 10}});
  EXPECT_EQ(a.Subtract(Make({{2, 3}})), 2);
  ExpectSet(a, {{0, 2}, {3, 10}});
  CIntervalSet b = Make({{0, 10}});
  // What remains is 9.999995 to 10, too short to keep, so the count is 0.
  EXPECT_EQ(b.Subtract(Make({{0, 9.999995}})), 0);
  CIntervalSet c = Make({{0, 10}, {20, 30}});
  c.Subtract(Make({{5, 25}, {28, 40}}));
  ExpectSet(c, {{0, 5}, {25, 28}});

  CIntervalSet d = Make({{0, 5}, {6, 10}});
  CIntervalSet result;
  // IntersectTo writes to the result and leaves d alone, whereas Intersect below changes d itself.
  EXPECT_EQ(d.IntersectTo(Make({{4, 7}}), result), 2);
  ExpectSet(result, {{4, 5}, {6, 7}});
  ExpectSet(d, {{0, 5}, {6, 10}});
  EXPECT_EQ(d.Intersect(Make({{4, 7}})), 2);
  ExpectSet(d, {{4, 5}, {6, 7}});
  // Union and intersection lengths add up to the two inputs' lengths.
  CIntervalSet x = Make({{0, 3}, {5, 9}});
  CIntervalSet y = Make({{2, 6}, {8, 12}});
  CIntervalSet both;
  x.IntersectTo(y, both);
  CIntervalSet uni = x;
  for (const Interval1D& iv : y.Intervals()) uni.Add(iv.from, iv.to);
  // The union is 0 to 12 and the common parts are 2-3, 5-6 and 8-9, so 12 + 3 equals 7 + 8.
  EXPECT_DOUBLE_EQ(uni.GetTotalLength() + both.GetTotalLength(), x.GetTotalLength() + y.GetTotalLength());
}

// Find returns an index or -1, and its flag decides whether an end point counts as inside.
// FindFreePlace returns the new start of the given interval, moved left for -1 and right for 1, or
// its old start if it is already free.
TEST(IntervalSet, FindFreePlaceAndLength) {
  CIntervalSet s = Make({{2, 4}});
  EXPECT_EQ(s.Find(2, false), -1);
  EXPECT_EQ(s.Find(2, true), 0);
  EXPECT_EQ(s.Find(3, false), 0);
  // The length is 2 and 2 to 4 is taken: moving left gives 0 to 2, moving right 4 to 6. Touching
  // an end is allowed.
  EXPECT_DOUBLE_EQ(s.FindFreePlace(3, 5, -1), 0);
  EXPECT_DOUBLE_EQ(s.FindFreePlace(3, 5, 1), 4);
  EXPECT_DOUBLE_EQ(s.FindFreePlace(5, 6, -1), 5);
  EXPECT_DOUBLE_EQ(s.FindFreePlace(5, 6, 1), 5);
  CIntervalSet t = Make({{2, 4}, {4.5, 6}});
  EXPECT_DOUBLE_EQ(t.FindFreePlace(5, 6, -1), 1);  // too long for the gap: passes both
  EXPECT_DOUBLE_EQ(t.FindFreePlace(2.5, 3, 1), 6);
  EXPECT_DOUBLE_EQ(Make({{0, 1}, {2, 4}}).GetTotalLength(), 3);
  EXPECT_DOUBLE_EQ(CIntervalSet().GetTotalLength(), 0);
}
