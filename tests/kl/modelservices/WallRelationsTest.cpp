// Wall relations at corners, junctions, collinear and crossing walls, vertical
// ranges and stories; visible-layer filtering; face points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>

#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/WallRelations.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Describes the walls from which the tests build small plans; kl::CAcadWallRelationHandler then
// sorts the neighbours of one wall into lists for its start, its end, walls it runs into, walls
// that end on it and walls that cross it. The handler builds a map of the walls on first use and
// answers from it, so walls have to exist before the query or force a rebuild. The lists in the
// record belong to the caller, who frees them with DisposeWallRelations.
struct WallSpec {
  API_Coord beg, end;
  double bottomOffset = 0;
  Int16 story = 0;
};

// (list, other wall's number in the case, flag)
using Relation = std::tuple<std::string, int, int>;

struct WallRelationsTest : SpTest::HostFixture {
  // The guids come back in the order of specs, so a wall's number in an expectation is its
  // position in the case. The walls are 0.3 thick and 3.0 high.
  std::vector<API_Guid> Build(const std::vector<WallSpec>& specs) {
    std::vector<API_Guid> guids;
    for (const WallSpec& s : specs) {
      SpHost::Element w = SpHost::MakeWall(s.beg, s.end, 0.3, 3.0, s.story);
      w.rec.wall().bottomOffset = s.bottomOffset;
      guids.push_back(Host().MutableDb().Add(w));
    }
    return guids;
  }
  static std::vector<Relation> Relations(const HostWallRelationRecord& r, const std::vector<API_Guid>& guids) {
    std::vector<Relation> out;
    auto collect = [&](const char* name, GSHandle h, Int32 n) {
      // Handle and count have to agree: a list is null exactly when its count is 0, so callers may
      // test either.
      EXPECT_EQ(h == nullptr, n == 0) << name;
      for (Int32 i = 0; i < n; ++i) {
        const auto& e = reinterpret_cast<const HostWallRelationEntry*>(*h)[i];
        // A guid that is not in the case gives guids.size(), a number that no expectation uses, so
        // a stray wall shows up as a mismatch.
        const int k = int(std::find(guids.begin(), guids.end(), e.guid) - guids.begin());
        out.emplace_back(name, k, e.flag);
      }
    };
    // The lists are always read in this order, and a case with several relations has to name them
    // in the same order.
    collect("start", r.conBeg, r.nConBeg);
    collect("end", r.conEnd, r.nConEnd);
    collect("through", r.conRef, r.nConRef);
    collect("middle", r.conMid, r.nConMid);
    collect("crossing", r.conX, r.nConX);
    return out;
  }
};

TEST_F(WallRelationsTest, TableOfMeetings) {
  // Story 1 lies 3.0 up. In the last row a wall of that story with offset -3.0 reaches down to the
  // level of base and crosses it in plan, and still no relation is expected between stories.
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"First"});
  struct Case {
    const char* name;
    std::vector<WallSpec> walls;
    int query;
    std::vector<Relation> expected;
  };
  const WallSpec base{{0, 0}, {5, 0}};
  // In the start, end and middle lists the flag is 1 when the other wall meets with its start and
  // 0 when it meets with its end. A gap of 0.0003 in plan still counts as meeting, while a wall
  // that begins at 3.0002, just above the top of base at 3.0, does not count as overlapping in
  // height.
  const std::vector<Case> cases = {
      {"L corner, first wall", {base, {{5, 0}, {5, 4}}}, 0, {{"end", 1, 1}}},
      {"L corner, second wall", {base, {{5, 0}, {5, 4}}}, 1, {{"start", 0, 0}}},
      {"L corner of two starts", {base, {{0, 0}, {0, 4}}}, 0, {{"start", 1, 1}}},
      {"T: end on the middle", {base, {{2, 3}, {2, 0}}}, 1, {{"through", 0, 0}}},
      {"T: seen from the through wall", {base, {{2, 3}, {2, 0}}}, 0, {{"middle", 1, 0}}},
      {"T: start on the middle", {base, {{2, 0}, {2, 3}}}, 0, {{"middle", 1, 1}}},
      {"collinear, first", {base, {{5, 0}, {9, 0}}}, 0, {{"end", 1, 1}}},
      {"collinear, second", {base, {{5, 0}, {9, 0}}}, 1, {{"start", 0, 0}}},
      {"collinear, ends meet", {base, {{9, 0}, {5, 0}}}, 0, {{"end", 1, 0}}},
      {"crossing", {base, {{3, -2}, {3, 2}}}, 0, {{"crossing", 1, 1}}},
      {"meeting within tolerance", {base, {{5.0003, 0}, {5.0003, 4}}}, 0, {{"end", 1, 1}}},
      {"apart", {base, {{6, -2}, {6, 2}}}, 0, {}},
      {"parallel apart", {base, {{0, 1}, {5, 1}}}, 0, {}},
      {"ranges touch within tolerance", {base, {{5, 0}, {5, 4}, 3.0002}}, 0, {}},
      {"ranges overlap", {base, {{5, 0}, {5, 4}, 2.0}}, 0, {{"end", 1, 1}}},
      {"another story", {base, {{3, -2}, {3, 2}, -3.0, 1}}, 0, {}},
  };
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<API_Guid> guids = Build(c.walls);
    // A new handler for each case, because an older one would still hold the map of the previous
    // walls.
    kl::CAcadWallRelationHandler handler;
    HostWallRelationRecord rec{};
    ASSERT_EQ(handler.GetRelations(guids[c.query], rec), NoError);
    EXPECT_EQ(Relations(rec, guids), c.expected);
    kl::DisposeWallRelations(rec);
    // The walls are removed so that those of the next case, which reuse the same coordinates, meet
    // only each other.
    ASSERT_EQ(Host().Delete(guids), NoError);
  }
}

TEST_F(WallRelationsTest, UnknownWallsRebuildOnceAndMissingStoriesThrow) {
  const std::vector<API_Guid> first = Build({{{0, 0}, {5, 0}}});
  kl::CAcadWallRelationHandler handler;
  HostWallRelationRecord rec{};
  // A lone wall has no neighbours, so all handles in the record stay null and it can be reused
  // below without being disposed.
  ASSERT_EQ(handler.GetRelations(first[0], rec), NoError);
  EXPECT_TRUE(handler.built);

  // A wall made after the map was built is found by a rebuild.
  const std::vector<API_Guid> later = Build({{{5, 0}, {5, 4}}});
  ASSERT_EQ(handler.GetRelations(later[0], rec), NoError);
  // The later wall starts at (5,0), where the first one ends, so the rebuilt map gives it one
  // entry at its start.
  EXPECT_EQ(rec.nConBeg, 1);
  kl::DisposeWallRelations(rec);

  // A leftover count is planted here; it must be 0 afterwards, so the record is reset even when
  // the wall is unknown.
  rec.nConX = 99;
  EXPECT_EQ(handler.GetRelations(Host().MutableDb().NewGuid(), rec), APIERR_BADINDEX);
  EXPECT_EQ(rec.nConX, 0);

  Build({{{0, 9}, {5, 9}, 0, 7}});  // story 7 does not exist
  // The old handler already holds a map with first[0] in it. A new one has to walk all walls, so
  // the wall on the missing story makes even a query for a sound wall throw.
  kl::CAcadWallRelationHandler fresh;
  try {
    fresh.GetRelations(first[0], rec);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "GetStoryTypeX(7)");
  }
}

TEST_F(WallRelationsTest, ListsAllocationFailureIsReportedNotPartial) {
  const std::vector<API_Guid> g = Build({{{0, 0}, {5, 0}}, {{5, 0}, {5, 4}}, {{3, -2}, {3, 2}}});
  kl::CAcadWallRelationHandler handler;
  // Building the map first keeps its allocations out of the count, so that under the fault only
  // the result lists are allocated.
  handler.Rebuild();
  HostWallRelationRecord rec{};
  const Int32 live = BMLiveBlockCount();
  BMFailAfter(2);  // the end list is allocated, the crossing list is not
  const GSErrCode err = handler.GetRelations(g[0], rec);
  BMFailAfter(0);
  EXPECT_EQ(err, APIERR_MEMFULL);
  // The end list that had been allocated is freed again, so the caller has nothing to dispose
  // after an error.
  EXPECT_EQ(BMLiveBlockCount(), live);
  EXPECT_EQ(rec.conEnd, nullptr);
  EXPECT_EQ(rec.nConEnd, 0);
  EXPECT_EQ(rec.conX, nullptr);
}

TEST_F(WallRelationsTest, KeepVisibleDropsWallsOnHiddenLayers) {
  SpHost::Attribute hiddenLayer;
  std::strcpy(hiddenLayer.rec.header.name, "Hidden");
  hiddenLayer.rec.header.flags = HostLayerFlag::Hidden;
  const Int32 hidden = Host().MutableDb().AddAttribute(HostAttrType::Layer, hiddenLayer);
  const std::vector<API_Guid> g = Build({{{0, 0}, {5, 0}}, {{3, -2}, {3, 2}}, {{2, -2}, {2, 2}}, {{4, -2}, {4, 2}}});
  // The hidden wall has a visible one on either side in number, so dropping it has to close the
  // gap: walls 1 and 3 remain, in that order.
  Host().MutableDb().Edit(g[2])->rec.header().layer = hidden;

  kl::CAcadWallRelationHandler handler;
  HostWallRelationRecord rec{};
  ASSERT_EQ(handler.GetRelations(g[0], rec), NoError);
  ASSERT_EQ(rec.nConX, 3);
  kl::KeepVisibleRelations(rec);
  EXPECT_EQ(Relations(rec, g), (std::vector<Relation>{{"crossing", 1, 1}, {"crossing", 3, 1}}));
  kl::DisposeWallRelations(rec);
}

TEST(WallFaces, PointsOnBothFaces) {
  struct Case {
    const char* name;
    API_Coord beg, end;
    bool flipped;
    double t;
    API_Coord a, b;
  };
  // Thickness 0.3, reference-line offset 0.1; the normal is the right-hand side.
  const Case cases[] = {
      {"not flipped", {0, 0}, {10, 0}, false, 4, {4, -0.2}, {4, 0.1}},
      {"flipped", {0, 0}, {10, 0}, true, 4, {4, -0.1}, {4, 0.2}},
      {"zero length", {2, 2}, {2, 2}, false, 4, {2, 2}, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostElementRecord w{};
    w.header.typeID = HostElemType::Wall;
    w.wall.begC = c.beg;
    w.wall.endC = c.end;
    w.wall.thickness = 0.3;
    w.wall.offset = 0.1;
    w.wall.flipped = c.flipped ? 1 : 0;
    API_Coord a{}, b{};
    kl::WallSidePointsAt(c.t, &a, &b, w);
    EXPECT_NEAR(a.x, c.a.x, 1e-12);
    EXPECT_NEAR(a.y, c.a.y, 1e-12);
    EXPECT_NEAR(b.x, c.b.x, 1e-12);
    EXPECT_NEAR(b.y, c.b.y, 1e-12);
    kl::WallSidePointsAt(c.t, nullptr, nullptr, w);  // outputs are optional

    API_Coord p1, p2, r1, r2;
    kl::WallSideSegments(0, c.t, p1, p2, r1, r2, w);
    // p is always the face at the reference-line offset.
    const double ref = c.beg.y;
    // p keeps the distance 0.1 and r the remaining 0.2 whether the wall is flipped or not. The
    // zero-length wall is left out because its faces coincide.
    if (c.beg.x != c.end.x) {
      EXPECT_NEAR(std::fabs(p2.y - ref), 0.1, 1e-12);
      EXPECT_NEAR(std::fabs(r2.y - ref), 0.2, 1e-12);
    }
  }
}

}  // namespace
