// The removal of overlapping labels: parallel clusters spread across their line,
// labels that would leave their plank staying, crossing labels moved along their
// candidates, the per-kind pass, the pairs from the box index against all pairs, the
// estimated box of a text and the run flag that turns it all off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "Drawings/LabelCleanup.hpp"
#include "Elements/ProjRun.hpp"

namespace {

std::vector<API_Coord> Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Owns the test's labels: records every move, gives each label its plank's outline.
struct Owner : IFrameCleanupOwner {
  void MoveItem(SFrameCleanupItem& item, const API_Coord& offset) override {
    API_Coord& sum = moves[&item];
    sum.x += offset.x;
    sum.y += offset.y;
  }
  const std::vector<API_Coord>* ItemOutline(const SFrameCleanupItem& item) override {
    auto it = outlines.find(&item);
    return it != outlines.end() ? &it->second : nullptr;
  }
  std::map<const SFrameCleanupItem*, API_Coord> moves;
  std::map<const SFrameCleanupItem*, std::vector<API_Coord>> outlines;
};

CFrameCleanupItemRef Label(Owner& owner, const std::vector<API_Coord>& polygon, API_Coord dir = {1, 0},
                           Int32 kind = kCleanupPlankId) {
  auto item = std::make_shared<SFrameCleanupItem>();
  item->polygon = polygon;
  item->UpdateBox();
  item->dir = dir;
  item->kind = kind;
  item->owner = &owner;
  return item;
}

API_Coord MoveOf(Owner& owner, const CFrameCleanupItemRef& item) {
  auto it = owner.moves.find(item.get());
  return it != owner.moves.end() ? it->second : API_Coord{0, 0};
}

TEST(LabelClusters, ThreeStackedLabelsTheMiddleStaysTheOthersGoApart) {
  Owner owner;
  CFrameCleanupList items;
  for (int i = 0; i < 3; ++i) items.push_back(Label(owner, Rect(0, 0, 1, 0.2)));
  // On a plank wide enough for all three.
  for (const auto& item : items) owner.outlines[item.get()] = Rect(-0.5, -1, 1.5, 1);
  EXPECT_EQ(ResolveLabelClusters(items), 1);
  std::vector<double> ys;
  for (const auto& item : items) ys.push_back(MoveOf(owner, item).y);
  std::sort(ys.begin(), ys.end());
  EXPECT_NEAR(ys[0], -0.2, 1e-9);
  EXPECT_NEAR(ys[1], 0, 1e-9);
  EXPECT_NEAR(ys[2], 0.2, 1e-9);
  EXPECT_TRUE(OverlappingPairs(items, kCleanupPlankId).empty()) << "they stand free";
}

TEST(LabelClusters, TwoLabelsOverlappingBy0_02MoveBy0_01Each) {
  Owner owner;
  CFrameCleanupList items{Label(owner, Rect(0, 0, 1, 0.2)), Label(owner, Rect(0.1, 0.18, 1.1, 0.38))};
  ResolveLabelClusters(items);
  const API_Coord lower = MoveOf(owner, items[0]), upper = MoveOf(owner, items[1]);
  EXPECT_NEAR(lower.y, -0.01, 1e-9);
  EXPECT_NEAR(upper.y, 0.01, 1e-9);
  EXPECT_NEAR(lower.x, 0, 1e-12);
  EXPECT_NEAR(upper.x, 0, 1e-12);
}

TEST(LabelClusters, ALabelSpreadOffItsPlankMakesTheSpreadingFailInPlace) {
  Owner owner;
  CFrameCleanupList items;
  for (int i = 0; i < 3; ++i) items.push_back(Label(owner, Rect(0, 0, 1, 0.2)));
  // The plank is only as high as the labels: the outer ones would leave it (and their
  // own place: a move by the whole height only touches it).
  for (const auto& item : items) owner.outlines[item.get()] = Rect(-0.5, 0, 1.5, 0.2);
  ResolveLabelClusters(items);
  EXPECT_TRUE(owner.moves.empty());
  for (const auto& item : items) EXPECT_DOUBLE_EQ(item->box.yMin, 0);
}

TEST(LabelClusters, ACrossingLabelIsMovedAlongItsCandidateNotSpread) {
  Owner owner;
  const double c = std::sqrt(0.5);
  // A horizontal label, and one at 45° across it that may slide up by 1.
  CFrameCleanupItemRef flat = Label(owner, Rect(0, 0, 1, 0.2));
  CFrameCleanupItemRef slanted =
      Label(owner, {{0.4, -0.3}, {0.4 + 0.6 * c, -0.3 + 0.6 * c}, {0.4 + 0.6 * c - 0.1 * c, -0.3 + 0.6 * c + 0.1 * c},
                    {0.4 - 0.1 * c, -0.3 + 0.1 * c}},
            {c, c});
  slanted->candidates = {{0, 1}};
  CFrameCleanupList items{flat, slanted};
  ASSERT_FALSE(OverlappingPairs(items, kCleanupPlankId).empty());
  ResolveLabelClusters(items);
  EXPECT_EQ(owner.moves.count(flat.get()), 0u) << "the flat one has no candidate and stays";
  const API_Coord move = MoveOf(owner, slanted);
  EXPECT_NEAR(move.x, 0, 1e-12) << "along its candidate";
  EXPECT_GT(move.y, 0.2);
  EXPECT_LT(move.y, 1.0);
  EXPECT_TRUE(OverlappingPairs(items, kCleanupPlankId).empty());
}

TEST(LabelPlacement, AnOverlappingLabelTakesItsCheapestCandidate) {
  Owner owner;
  CFrameCleanupList items;
  CFrameCleanupIndex index;
  // A fixed text over the label's left part; the label may go right by up to 2 or
  // up by up to 2: right costs 0.5, up 0.32 (free from 0.3, and a tenth of the
  // label's length off the obstacle below), cheaper by more than 0.001.
  AddCleanupRect(items, API_Box{-1, 0, 0.5, 0.1}, kCleanupFixed, &index);
  CFrameCleanupItemRef label = Label(owner, Rect(0, 0, 1, 0.2));
  label->candidates = {{2, 0}, {0, 2}};
  items.push_back(label);
  // An obstacle that makes the way up cost 0.3.
  AddCleanupRect(items, API_Box{-1, 0.1, 0.2, 0.3}, kCleanupFixed, &index);
  index.Enter(*label);
  EXPECT_EQ(PlaceLabelsOfKind(items, index, kCleanupPlankId), 1);
  const API_Coord move = MoveOf(owner, label);
  EXPECT_NEAR(move.x, 0, 1e-12);
  EXPECT_NEAR(move.y, 0.32, 1e-9);
  // A label that overlaps nothing stays.
  Owner other;
  CFrameCleanupList alone;
  CFrameCleanupIndex empty;
  CFrameCleanupItemRef free = Label(other, Rect(5, 5, 6, 5.2));
  free->candidates = {{1, 0}};
  alone.push_back(free);
  empty.Enter(*free);
  EXPECT_EQ(PlaceLabelsOfKind(alone, empty, kCleanupPlankId), 0);
}

TEST(LabelPairs, TheBoxIndexGivesThePairsOfAllPairsWhateverTheOrder) {
  Owner owner;
  CFrameCleanupList items;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> at(0, 20), turn(0, 3.14159);
  for (int i = 0; i < 400; ++i) {
    const double x = at(random), y = at(random) / 4, a = i % 3 == 0 ? turn(random) : 0;
    const double cx = std::cos(a), sx = std::sin(a);
    items.push_back(Label(owner,
                          {{x, y}, {x + 0.8 * cx, y + 0.8 * sx}, {x + 0.8 * cx - 0.15 * sx, y + 0.8 * sx + 0.15 * cx},
                           {x - 0.15 * sx, y + 0.15 * cx}},
                          {cx, sx}, i % 5 == 0 ? kCleanupBoardId : kCleanupPlankId));
  }
  const auto pairs = OverlappingPairs(items, kCleanupPlankId);
  ASSERT_GT(pairs.size(), 20u) << "a table that tests something";
  EXPECT_EQ(pairs, OverlappingPairsAll(items, kCleanupPlankId));
  EXPECT_EQ(OverlappingPairs(items, kCleanupPlankId | kCleanupBoardId),
            OverlappingPairsAll(items, kCleanupPlankId | kCleanupBoardId));

  // The clusters resolved in any input order end where the same labels end.
  const auto finalBoxes = [&](std::vector<int> order) {
    Owner own;
    CFrameCleanupList list;
    for (int i : order) {
      list.push_back(std::make_shared<SFrameCleanupItem>(*items[std::size_t(i)]));
      list.back()->owner = &own;
    }
    ResolveLabelClusters(list);
    std::vector<std::pair<int, API_Box>> out;
    for (std::size_t k = 0; k < list.size(); ++k) out.emplace_back(order[k], list[k]->box);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
  };
  std::vector<int> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  const auto straight = finalBoxes(order);
  std::shuffle(order.begin(), order.end(), random);
  const auto shuffled = finalBoxes(order);
  int differ = 0;
  for (std::size_t i = 0; i < straight.size(); ++i)
    differ += std::fabs(straight[i].second.xMin - shuffled[i].second.xMin) > 1e-9 ||
              std::fabs(straight[i].second.yMin - shuffled[i].second.yMin) > 1e-9;
  EXPECT_EQ(differ, 0);
}

TEST(LabelCleanupRun, TheNoCleanupFlagLeavesEverything) {
  Owner owner;
  CFrameCleanupList items;
  for (int i = 0; i < 3; ++i) items.push_back(Label(owner, Rect(0, 0, 1, 0.2)));
  CFrameProjSettings settings;
  settings.tbpr[144] = 1;
  CFrameCleanupIndex index;
  EXPECT_EQ(RunLabelCleanup(settings, items, {API_Box{0, 0, 1, 1}}, index), 0);
  EXPECT_TRUE(owner.moves.empty());
  EXPECT_EQ(items.size(), 3u) << "not even the obstacles are added";
  settings.tbpr[144] = 0;
  CFrameCleanupIndex second;
  EXPECT_GT(RunLabelCleanup(settings, items, {API_Box{5, 5, 5.0005, 6}, API_Box{7, 7, 8, 8}}, second), 0);
  EXPECT_EQ(items.size(), 4u) << "an obstacle 0.0005 wide is left out";
}

TEST(TextBoxes, ACentredTextShrinksToItsLetters) {
  SFrameTextBoxInput text;
  text.widthMm = 40;  // 2.0 at 1:50
  text.heightMm = 10;
  text.fontMm = 2.5;
  text.scale = 50;
  text.anchor = 4;
  text.content = "0123456789";
  text.at = {10, 20};
  const API_Box box = EstimateTextBox(text);
  EXPECT_NEAR(box.xMax - box.xMin, 1.57, 1e-12);
  EXPECT_NEAR(box.yMax - box.yMin, 0.19625, 1e-12);
  EXPECT_NEAR((box.xMin + box.xMax) / 2, 10, 1e-12);

  struct Case {
    const char* name;
    double widthMm;
    int anchor;
    bool fixed;
    const char* content;
    double w, h;
  } cases[] = {
      {"a line wider than the box keeps the box", 20, 4, false, "0123456789", 1.0, 0.5},
      {"not centred: the given box", 40, 0, false, "0123456789", 2.0, 0.5},
      {"fixed size: the given box", 40, 4, true, "0123456789", 2.0, 0.5},
      {"two lines", 40, 4, false, "01234\n0123456789", 1.57, 0.3925},
      {"characters, not bytes", 40, 4, false, "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 0.785, 0.19625},
  };
  for (const Case& c : cases) {
    SFrameTextBoxInput t = text;
    t.widthMm = c.widthMm;
    t.anchor = c.anchor;
    t.fixedSize = c.fixed;
    t.content = c.content;
    const API_Box b = EstimateTextBox(t);
    EXPECT_NEAR(b.xMax - b.xMin, c.w, 1e-12) << c.name;
    EXPECT_NEAR(b.yMax - b.yMin, c.h, 1e-12) << c.name;
  }
  // Anchored top-left and turned a quarter: the box hangs left of the point, below.
  SFrameTextBoxInput turned = text;
  turned.anchor = 0;
  turned.angle = 1.5707963267948966;
  const API_Box b = EstimateTextBox(turned);
  EXPECT_NEAR(b.xMax, 10 + 0.5, 1e-9);
  EXPECT_NEAR(b.yMin, 20, 1e-9);
  EXPECT_NEAR(b.yMax, 22, 1e-9);
}

}  // namespace
