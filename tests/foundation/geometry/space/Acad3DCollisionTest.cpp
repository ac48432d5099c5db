// Box overlap test: pairs are reported only when the boxes interpenetrate by at
// least the gap on every axis; both queries must agree on that.
#include "KlgeoSpace/Acad3DCollision.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr double kGap = CklgeoAcad3DCollision::kDefaultGap;

struct Pairs {
  std::vector<std::pair<void*, void*>> seen;
};

int RecordPair(void* a, void* b, void* data) {
  static_cast<Pairs*>(data)->seen.emplace_back(a, b);
  return 0;
}

CklgeoBox3D Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return CklgeoBox3D{x0, y0, z0, x1, y1, z1};
}

const CklgeoBox3D kUnit = Box(0, 0, 0, 1, 1, 1);

struct OverlapCase {
  const char* name;
  CklgeoBox3D other;
  bool reported;
};

const OverlapCase kCases[] = {
    {"face contact on x", Box(1, 0, 0, 2, 1, 1), false},
    {"face contact on z", Box(0, 0, 1, 1, 1, 3), false},
    {"apart", Box(3, 3, 3, 4, 4, 4), false},
    {"half the gap on x", Box(1 - 0.5 * kGap, 0, 0, 2, 1, 1), false},
    {"twice the gap on every axis", Box(1 - 2 * kGap, 1 - 2 * kGap, 1 - 2 * kGap, 2, 2, 2), true},
    {"twice the gap on x only, apart on y", Box(1 - 2 * kGap, 1 + kGap, 0, 2, 2, 1), false},
    {"inside", Box(0.25, 0.25, 0.25, 0.75, 0.75, 0.75), true},
    {"equal", kUnit, true},
    {"zero extent on x, inside", Box(0.5, 0, 0, 0.5, 1, 1), false},
    {"zero extent on y, crossing", Box(-1, 0.5, -1, 2, 0.5, 2), false},
    {"thinner than the gap, inside", Box(0.5, 0, 0, 0.5 + 0.5 * kGap, 1, 1), false},
};

TEST(Acad3DCollision, AllPairsAndContactTestAgreeOnTheTable) {
  ASSERT_GT(std::size(kCases), 0u);
  int tagA = 0, tagB = 0;
  for (const OverlapCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CklgeoAcad3DCollision world(kGap);
    world.AddBox(kUnit, &tagA);
    world.AddBox(c.other, &tagB);
    Pairs pairs;
    world.TestAllPairs(RecordPair, &pairs);
    if (c.reported) {
      ASSERT_EQ(pairs.seen.size(), 1u);
      std::set<void*> both{pairs.seen[0].first, pairs.seen[0].second};
      EXPECT_EQ(both, (std::set<void*>{&tagA, &tagB}));
    } else {
      EXPECT_TRUE(pairs.seen.empty());
    }

    CklgeoAcad3DCollision single(kGap);
    single.AddBox(kUnit, &tagA);
    Pairs contacts;
    single.ContactTest(c.other, RecordPair, &contacts);
    EXPECT_EQ(!contacts.seen.empty(), c.reported);
    for (const auto& hit : contacts.seen) {
      EXPECT_EQ(hit.first, &tagA);
      EXPECT_EQ(hit.second, nullptr);
    }
  }
}

TEST(Acad3DCollision, ContactTestSeesEveryOverlappedBox) {
  CklgeoAcad3DCollision world(kGap);
  int a = 0, b = 0, c = 0;
  world.AddBox(Box(0, 0, 0, 1, 1, 1), &a);
  world.AddBox(Box(2, 0, 0, 3, 1, 1), &b);
  world.AddBox(Box(5, 0, 0, 6, 1, 1), &c);
  Pairs hits;
  world.ContactTest(Box(0.5, 0.2, 0.2, 2.5, 0.8, 0.8), RecordPair, &hits);
  std::set<void*> users;
  for (const auto& hit : hits.seen) {
    users.insert(hit.first);
    EXPECT_EQ(hit.second, nullptr);
  }
  EXPECT_EQ(users, (std::set<void*>{&a, &b}));
}

TEST(Acad3DCollision, RemovedBoxIsIgnoredByLaterQueries) {
  CklgeoAcad3DCollision world(kGap);
  int a = 0, b = 0, c = 0;
  world.AddBox(Box(0, 0, 0, 1, 1, 1), &a);
  btCollisionObject* removed = world.AddBox(Box(0.5, 0.5, 0.5, 1.5, 1.5, 1.5), &b);
  world.AddBox(Box(0.9, 0, 0, 2, 1, 1), &c);
  Pairs before;
  world.TestAllPairs(RecordPair, &before);
  EXPECT_EQ(before.seen.size(), 3u);

  world.RemoveObject(removed);
  Pairs after;
  world.TestAllPairs(RecordPair, &after);
  ASSERT_EQ(after.seen.size(), 1u);
  EXPECT_EQ((std::set<void*>{after.seen[0].first, after.seen[0].second}), (std::set<void*>{&a, &c}));
  Pairs hits;
  world.ContactTest(Box(0.5, 0.5, 0.5, 1.5, 1.5, 1.5), RecordPair, &hits);
  for (const auto& hit : hits.seen) EXPECT_NE(hit.first, &b);
}

// A query started from inside another query's callback must not take over the
// outer query: the outer one still reports its own pairs to its own callback.
struct Nested {
  CklgeoAcad3DCollision* inner;
  Pairs outer;
  Pairs innerPairs;
};

int RecordAndNest(void* a, void* b, void* data) {
  auto* n = static_cast<Nested*>(data);
  n->outer.seen.emplace_back(a, b);
  if (n->outer.seen.size() == 1) n->inner->TestAllPairs(RecordPair, &n->innerPairs);
  return 0;
}

TEST(Acad3DCollision, NestedAllPairsQueriesKeepTheirOwnCallbacks) {
  CklgeoAcad3DCollision outer(kGap), inner(kGap);
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  outer.AddBox(Box(0, 0, 0, 1, 1, 1), &a);
  outer.AddBox(Box(0.5, 0, 0, 1.5, 1, 1), &b);
  outer.AddBox(Box(10, 0, 0, 11, 1, 1), &c);
  outer.AddBox(Box(10.5, 0, 0, 11.5, 1, 1), &c);
  inner.AddBox(Box(0, 0, 0, 1, 1, 1), &d);
  inner.AddBox(Box(0, 0, 0.5, 1, 1, 1.5), &e);
  Nested n{&inner, {}, {}};
  outer.TestAllPairs(RecordAndNest, &n);
  EXPECT_EQ(n.outer.seen.size(), 2u);
  ASSERT_EQ(n.innerPairs.seen.size(), 1u);
  EXPECT_EQ((std::set<void*>{n.innerPairs.seen[0].first, n.innerPairs.seen[0].second}),
            (std::set<void*>{&d, &e}));
}

}  // namespace

namespace {

// More overlapping pairs than a world keeps in its pools: every one is still found.
TEST(Acad3DCollision, PairsBeyondThePoolsAreAllReported) {
  constexpr int kBoxes = 40;  // 780 pairs
  CklgeoAcad3DCollision world(kGap);
  std::vector<int> users(kBoxes);
  for (int i = 0; i < kBoxes; ++i) world.AddBox(Box(0.01 * i, 0, 0, 1 + 0.01 * i, 1, 1), &users[i]);
  Pairs pairs;
  world.TestAllPairs(RecordPair, &pairs);
  std::set<std::pair<void*, void*>> distinct;
  for (auto [a, b] : pairs.seen) distinct.insert(std::minmax(a, b));
  EXPECT_EQ(distinct.size(), std::size_t(kBoxes * (kBoxes - 1) / 2));
  Pairs touching;
  world.ContactTest(Box(0.5, 0.5, 0.5, 0.6, 0.6, 0.6), RecordPair, &touching);
  EXPECT_EQ(touching.seen.size(), std::size_t(kBoxes));
}

}  // namespace

namespace {

bool BruteOverlap(const CklgeoBox3D& a, const CklgeoBox3D& b) {
  const double s = CklgeoAcad3DCollision::kCollisionScale, m = kGap * s;
  const double lo[2][3] = {{a.minX, a.minY, a.minZ}, {b.minX, b.minY, b.minZ}};
  const double hi[2][3] = {{a.maxX, a.maxY, a.maxZ}, {b.maxX, b.maxY, b.maxZ}};
  for (int axis = 0; axis < 3; ++axis)
    if (!(std::min(hi[0][axis], hi[1][axis]) * s - std::max(lo[0][axis], lo[1][axis]) * s >= m - 1e-9)) return false;
  return true;
}

// Boxes added, queried, removed and added again in rounds, in batches and a few
// at a time (the world's tree is filled, then rebuilt): both queries give exactly what a test of
// every pair gives, each pair once with the box added first as A, each box once.
TEST(Acad3DCollision, QueriesMatchEveryPairWhileBoxesComeAndGo) {
  std::srand(7);
  auto coord = [] { return (std::rand() % 4000) / 100.0; };
  auto size = [] { return 0.05 + (std::rand() % 300) / 100.0; };
  struct Item {
    CklgeoBox3D box;
    btCollisionObject* object = nullptr;
    int order = 0;
  };
  std::vector<Item> items(900);
  CklgeoAcad3DCollision world(kGap);
  int order = 0;
  auto place = [&](Item& item) {
    const double x = coord(), y = coord(), z = coord() / 10;
    item.box = Box(x, y, z, x + size(), y + size(), z + size());
    item.object = world.AddBox(item.box, &item);
    item.order = ++order;
  };
  std::vector<Item*> live;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 200; ++i) {
      Item& item = items[static_cast<std::size_t>(round * 200 + i)];
      place(item);
      live.push_back(&item);
      // The last two rounds come ten at a time, each ten going into the tree alone.
      if (round >= 2 && i % 10 == 9) {
        Pairs ignored;
        world.ContactTest(Box(0, 0, 0, 1, 1, 1), RecordPair, &ignored);
      }
    }
    // Drop every seventh live box.
    for (std::size_t k = live.size(); k-- > 0;)
      if (k % 7 == 3) {
        world.RemoveObject(live[k]->object);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
      }
    SCOPED_TRACE(round);
    std::set<std::pair<void*, void*>> expected;
    for (std::size_t i = 0; i < live.size(); ++i)
      for (std::size_t j = i + 1; j < live.size(); ++j)
        if (BruteOverlap(live[i]->box, live[j]->box)) {
          Item* a = live[i]->order < live[j]->order ? live[i] : live[j];
          expected.emplace(a, a == live[i] ? live[j] : live[i]);
        }
    ASSERT_GT(expected.size(), 10u);
    for (int twice = 0; twice < 2; ++twice) {  // the second time from the kept candidates
      Pairs pairs;
      world.TestAllPairs(RecordPair, &pairs);
      const std::set<std::pair<void*, void*>> seen(pairs.seen.begin(), pairs.seen.end());
      EXPECT_EQ(seen, expected);
      EXPECT_EQ(pairs.seen.size(), expected.size());
    }
    for (std::size_t q = 0; q < 20; ++q) {
      const CklgeoBox3D probe = Box(coord(), coord(), 0, 0, 0, 4);
      CklgeoBox3D query = probe;
      query.maxX = query.minX + 5;
      query.maxY = query.minY + 5;
      std::multiset<void*> want, got;
      for (Item* item : live)
        if (BruteOverlap(query, item->box)) want.insert(item);
      Pairs hits;
      world.ContactTest(query, RecordPair, &hits);
      for (const auto& hit : hits.seen) got.insert(hit.first);
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace

namespace {

std::vector<std::pair<std::size_t, std::size_t>> WorldPairs(const std::vector<CklgeoBox3D>& boxes) {
  CklgeoAcad3DCollision world(kGap);
  std::vector<std::size_t> users(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    users[i] = i;
    world.AddBox(boxes[i], &users[i]);
  }
  Pairs pairs;
  world.TestAllPairs(RecordPair, &pairs);
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (auto [a, b] : pairs.seen) found.push_back(std::minmax(*static_cast<std::size_t*>(a), *static_cast<std::size_t*>(b)));
  std::sort(found.begin(), found.end());
  return found;
}

// The batch query decides every pair as a world does: the table's pairs, and a
// scatter of boxes in clusters (many overlapping, some touching face to face, some
// thinner than the gap or inside out) in sizes from a handful up to some thousands.
TEST(Acad3DCollision, BatchPairsAreTheWorldsPairs) {
  for (const OverlapCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<CklgeoBox3D> boxes{kUnit, c.other};
    const auto pairs = CklgeoAcad3DCollision::OverlappingPairs(boxes, kGap);
    EXPECT_EQ(pairs, WorldPairs(boxes));
    EXPECT_EQ(pairs.size(), c.reported ? 1u : 0u);
  }
  std::srand(11);
  auto coord = [](int range) { return (std::rand() % (100 * range)) / 100.0; };
  for (int count : {0, 1, 9, 17, 300, 3000}) {
    SCOPED_TRACE(count);
    std::vector<CklgeoBox3D> boxes;
    for (int i = 0; i < count; ++i) {
      const double x = coord(count / 20 + 2), y = coord(10), z = coord(2), w = 0.05 + coord(3), d = 0.05 + coord(3);
      switch (i % 7) {
        case 0:  // face to face with the one before
          if (!boxes.empty()) {
            const CklgeoBox3D& last = boxes.back();
            boxes.push_back(Box(last.maxX, last.minY, last.minZ, last.maxX + w, last.maxY, last.maxZ));
            continue;
          }
          break;
        case 1:  // inside the one before
          if (!boxes.empty()) {
            CklgeoBox3D inner = boxes.back();
            inner.minX += 2 * kGap;
            inner.maxX -= 2 * kGap;
            boxes.push_back(inner);
            continue;
          }
          break;
        case 2:
          boxes.push_back(Box(x, y, z, x + 0.5 * kGap, y + d, z + 1));  // thinner than the gap
          continue;
        case 3:
          boxes.push_back(Box(x + w, y, z, x, y + d, z + 1));  // inside out
          continue;
      }
      boxes.push_back(Box(x, y, z, x + w, y + d, z + 1));
    }
    const auto pairs = CklgeoAcad3DCollision::OverlappingPairs(boxes, kGap);
    EXPECT_EQ(pairs, WorldPairs(boxes));
    if (count >= 300) {
      EXPECT_GT(pairs.size(), std::size_t(count));
    }
  }
}

}  // namespace
