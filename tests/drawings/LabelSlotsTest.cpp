// Free places for drawing labels: near a wanted place, along a candidate strip, the
// box index against all items, the overlap across a line and the removal of an
// overlap cluster.
#include <gtest/gtest.h>

#include <random>

#include "Drawings/LabelSlots.hpp"

namespace {

// With x0 < x1 and y0 < y1 the corners run counter-clockwise from the lower left; the first is not
// repeated at the end.
std::vector<API_Coord> Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The index at (100, 50): items relative to it, the searches' lines in model
// coordinates. The line runs from (100, 50) along x for 10; labels 1 long, 0.5 high.
TEST(LabelSlots, FindFreeSlotNearFreeFullAndTie) {
  // The search answers false both when the wanted place is free and when the line has no room, so
  // pos must show that nothing moved. In the nearest case an item from 1.5 to 3 leaves a label of
  // length 1 the starts 0.5 and 3; 3 is 1 away from the wanted 2, 0.5 is 1.5 away. In the tie, the
  // starts 1 and 4 are both 1.5 from 2.5.
  struct Case {
    const char* name;
    std::vector<std::vector<API_Coord>> items;
    double wanted;
    bool found;
    double pos;
  } cases[] = {
      {"the wanted place is free", {Rect(6, 0, 7, 0.5)}, 2, false, 2},
      {"items cover the line", {Rect(-1, 0, 11, 0.5)}, 2, false, 2},
      {"the nearest free place", {Rect(1.5, 0.1, 3, 0.4)}, 2, true, 3},
      {"a tie goes to the earlier place", {Rect(2, 0.1, 4, 0.4)}, 2.5, true, 1},
      {"an item across the strip's far edge counts", {Rect(1.5, 0.4, 3, 1)}, 2, true, 3},
      {"an item beyond the strip does not", {Rect(1.5, 0.6, 3, 1)}, 2, false, 2},
  };
  for (const Case& c : cases) {
    CFrameLabelIndex index({100, 50}, 0.7);
    for (const auto& outline : c.items) index.Add({outline, 1});
    double pos = c.wanted;
    EXPECT_EQ(FindFreeSlotNear(index, 100, 50, 110, 50, pos, 1.0, 0.5, 0), c.found) << c.name;
    EXPECT_DOUBLE_EQ(pos, c.pos) << c.name;
  }
  // Items of masked kinds do not count.
  CFrameLabelIndex index({100, 50});
  // The same outline moved the label to 3 in the table above; with its kind 4 in the mask the
  // wanted 2 counts as free.
  index.Add({Rect(1.5, 0.1, 3, 0.4), 4});
  double pos = 2;
  EXPECT_FALSE(FindFreeSlotNear(index, 100, 50, 110, 50, pos, 1.0, 0.5, 4));
  EXPECT_FALSE(FindFreeSlotNear(index, 100, 50, 110, 50, pos, 0.0005, 0.5, 0)) << "too short a label";
}

TEST(LabelSlots, FindFreeSlotAlongKeepsATenthOffANearNeighbour) {
  SFrameStrip strip;
  strip.start = {0, 0};
  strip.dir = {1, 0};
  strip.length = 5;
  strip.width = 1;
  strip.left = true;
  struct Case {
    const char* name;
    double blockedTo, pos;
  } cases[] = {{"start 0.8 in: moved on 0.1", 0.8, 0.9}, {"start 2.5 in: kept", 2.5, 2.5}};
  for (const Case& c : cases) {
    CFrameLabelIndex index;
    const int self = index.Add({Rect(0, 0, 1, 0.5), 0});
    const int ignored = index.Add({Rect(3, 0, 4, 0.5), 0});
    // Blocked up to 0.8 the label starts at 0.9; blocked up to 2.5 it starts at 2.5 and, being 1
    // long, lies over the ignored item at 3 to 4, so that item must really be skipped.
    index.Add({Rect(-1, 0.2, c.blockedTo, 0.3), 0});
    API_Coord offset{};
    double pos = -1;
    ASSERT_TRUE(FindFreeSlotAlong(index, self, strip, 1.0, offset, pos, {ignored})) << c.name;
    EXPECT_NEAR(pos, c.pos, 1e-12) << c.name;
    // The label's own outline starts at x 0, as the strip does, so its shift equals pos.
    EXPECT_NEAR(offset.x, c.pos, 1e-12) << c.name;
  }
  CFrameLabelIndex full;
  full.Add({Rect(-1, 0, 6, 1), 0});
  API_Coord offset{};
  double pos = -1;
  // Here -1 names no item of the index; on failure pos keeps the value it came with.
  EXPECT_FALSE(FindFreeSlotAlong(full, -1, strip, 1.0, offset, pos, {}));
  EXPECT_EQ(pos, -1);
}

// The index answers what a look at every item's box answers.
TEST(LabelSlots, TheBoxIndexFindsWhatAllItemsGive) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> at(-20, 20), size(0.01, 3);
  CFrameLabelIndex index({0, 0}, 1.5);
  std::vector<API_Box> boxes;
  for (int i = 0; i < 300; ++i) {
    const double x = at(random), y = at(random), w = size(random), h = size(random);
    index.Add({Rect(x, y, x + w, y + h), 0});
    boxes.push_back({x, y, x + w, y + h});
  }
  for (int q = 0; q < 50; ++q) {
    const double x = at(random), y = at(random);
    const API_Box box{x, y, x + size(random) * 2, y + size(random) * 2};
    std::vector<int> all, found;
    // The comparisons are inclusive, so boxes that only touch count. Query must give the same
    // numbers, in the order of adding.
    for (int i = 0; i < int(boxes.size()); ++i)
      if (boxes[i].xMin <= box.xMax && boxes[i].xMax >= box.xMin && boxes[i].yMin <= box.yMax && boxes[i].yMax >= box.yMin)
        all.push_back(i);
    index.Query(box, found);
    EXPECT_EQ(found, all);
  }
}

TEST(LabelSlots, OverlapAcrossALine) {
  // The line runs along x, so the overlap is taken in y: 0 to 2 against 1.5 to 4 gives 0.5. The
  // second pair shares 1 in y but lies apart in x, which gives 0.
  EXPECT_DOUBLE_EQ(MeasureOverlapAcross({0, 0}, {1, 0}, Rect(0, 0, 2, 2), Rect(1, 1.5, 3, 4)), 0.5);
  EXPECT_DOUBLE_EQ(MeasureOverlapAcross({0, 0}, {1, 0}, Rect(0, 0, 2, 2), Rect(3, 0, 4, 1)), 0.0);
}

TEST(LabelSlots, EraseSubtreeKeysTakesOutOneCluster) {
  enum { A = 1, B, C, D, E };
  CFrameOverlapMap overlaps{{{A, B}, 0}, {{B, C}, 0}, {{D, E}, 0}};
  std::set<int> visited;
  // The map is ordered by key, so begin() is the pair (A, B); from B the removal goes on to (B,
  // C), while (D, E) shares no member and stays.
  EraseSubtreeKeys(overlaps, overlaps.begin(), visited);
  EXPECT_EQ(overlaps.size(), 1u);
  EXPECT_EQ(overlaps.begin()->first, std::make_pair(int(D), int(E)));
  EXPECT_EQ(visited, (std::set<int>{A, B})) << "C begins no pair";
  // A cycle ends where it began.
  CFrameOverlapMap cycle{{{A, B}, 0}, {{B, A}, 0}};
  visited.clear();
  EraseSubtreeKeys(cycle, cycle.begin(), visited);
  EXPECT_TRUE(cycle.empty());
}

}  // namespace
