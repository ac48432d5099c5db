// The machining list: ids, adding and merging, removals and the stored order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "McFixture.hpp"

namespace {

using mctest::Drill;
using mctest::Probe;
using mctest::TestMc;

// Gives each test a fresh plank and works on that plank's own list, so ids and the told operations
// start from nothing in each test.
struct McList_ : mctest::McFixture {
  void SetUp() override {
    McFixture::SetUp();
    plank = Plank(Part());
  }
  CFrameMcList& List() { return plank->GetMcList(); }
  // Holds the operations told of a removal, in the order told. Nothing here clears it, so within
  // one test later expectations include what earlier calls left.
  const std::vector<Int32>& Released() { return plank->GetOps().ReleasedOps(); }
  std::unique_ptr<mctest::TestPlank> plank;
};

TEST_F(McList_, NewMachiningsTakeTheNextIdsOfThePlank) {
  CFrameMcList& list = List();
  EXPECT_EQ(list.Add(Drill(0.1), kMcStateNew)->par[14], 1.0) << "the first id is 1";
  EXPECT_EQ(list.Add(Drill(0.2), kMcStatePiece)->par[14], 2.0);
  // Ids 40 and 77 are set by hand to show that neither moves the plank's counter, which still
  // stands at 2 afterwards. GetMaxId sees the 40 but passes over the 77, whose machining has
  // usesId 0.
  auto read = Drill(0.3);
  read->par[14] = 40;
  EXPECT_EQ(list.Add(std::move(read), kMcStateRead)->par[14], 40.0) << "state 0 takes part without a new id";
  auto plain = Drill(0.4);
  plain->usesId = 0;
  plain->par[14] = 77;
  EXPECT_EQ(list.Add(std::move(plain), kMcStateNew)->par[14], 77.0) << "a machining without ids keeps par14";
  EXPECT_EQ(plank->GetOps().MachiningCounter(), 2);
  EXPECT_EQ(list.GetMaxId(), 40) << "over the machinings that use ids";
  EXPECT_EQ(list.At(1).stateCode, kMcStatePiece);
}

TEST_F(McList_, AddOrMergeKeepsOneOfExactDuplicates) {
  CFrameMcList& list = List();
  CFrameMcBase* old = list.Add(Drill(0.5, 7), kMcStateNew);
  // The two drillings lie 0.00005 apart and share operation 7, which still counts as an exact
  // duplicate. The duplicate match comes before the merge by mode: the state becomes kept, not
  // merged, though the mode is the overlapping one.
  CFrameMcBase* same = list.AddOrMerge(Drill(0.50005, 7), kMcMergeOverlapping);
  EXPECT_EQ(same, old);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(old->stateCode, kMcStateKept);
  EXPECT_EQ(old->par[14], 1.0);

  auto withText = Drill(0.5, 7);
  withText->options = u"a=1";
  EXPECT_NE(list.AddOrMerge(std::move(withText), kMcMergeDuplicate), old) << "another options text is no duplicate";
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(1).par[14], 2.0);

  // A plain copy is no duplicate (only generated machinings are matched): it is
  // added, and the drilling that covers it absorbs it again.
  old->stateCode = kMcStateNew;
  EXPECT_EQ(list.AddOrMerge(Drill(0.5, 0), kMcMergeDuplicate), old);
  // The state was put back to kMcStateNew just before the call, so a duplicate match would show
  // here as kMcStateKept.
  EXPECT_EQ(old->stateCode, kMcStateNew) << "not kept as a duplicate";
  EXPECT_EQ(list.Count(), 2u);
}

TEST_F(McList_, AddOrMergeMergesByModeAndKeepsTheExistingId) {
  const struct {
    const char* name;
    EFrameMcMerge mode;
    // The probes return these answers whatever their positions: 0 for unrelated, 1 for
    // overlapping, 2 for covering the other one. Modes 1 and 2 go by this answer alone.
    int newCompare;  // the added machining's Compare against the existing one
    // Decides only in mode 3: answers 0 and 2 merge there, while the same pair under mode 1 is
    // added as a new machining.
    int oldCompare;  // and the existing one's against it
    bool merges;
  } cases[] = {
      {"mode 1, overlapping", kMcMergeOverlapping, 1, 0, true}, {"mode 1, unrelated", kMcMergeOverlapping, 0, 2, false},
      {"mode 2, overlapping", kMcMergeCovered, 1, 0, false},    {"mode 2, covering", kMcMergeCovered, 2, 0, true},
      {"mode 3, covered", kMcMergeEither, 0, 2, true},          {"mode 3, overlapping", kMcMergeEither, 1, 1, false},
      {"mode 4, covering", kMcMergeDuplicate, 2, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameMcList list(plank.get());
    auto existing = Probe(0.5, 7);
    existing->compareAnswer = c.oldCompare;
    CFrameMcBase* old = list.Add(std::move(existing), kMcStateNew);
    // The lists of all cases draw on the one plank's counter, so ids run on from case to case and
    // are expected relative to this one.
    const double oldId = old->par[14];
    auto added = Probe(0.8, 7);
    added->compareAnswer = c.newCompare;
    // Must survive in neither branch: a merge keeps oldId, and an added machining gets oldId + 1.
    added->par[14] = 555;  // a copied machining's id
    CFrameMcBase* result = list.AddOrMerge(std::move(added), c.mode);
    if (c.merges) {
      EXPECT_EQ(result, old);
      ASSERT_EQ(list.Count(), 1u);
      EXPECT_EQ(old->stateCode, kMcStateMerged);
      EXPECT_EQ(old->par[1], 0.8) << "the existing one takes the new content";
      EXPECT_EQ(old->par[14], oldId) << "but keeps its id";
    } else {
      EXPECT_NE(result, old);
      ASSERT_EQ(list.Count(), 2u);
      EXPECT_EQ(result->stateCode, kMcStateNew);
      EXPECT_EQ(result->par[14], oldId + 1);
    }
  }

  // Another operation's machining is no candidate; a merged machining that a third
  // one absorbs goes, and its operation hears of it.
  CFrameMcList list(plank.get());
  // Operation 0 keeps this one from being a merge candidate for operation 7, so it can only act
  // afterwards, by absorbing.
  auto absorbing = Probe(0.1, 0);
  absorbing->absorbs = true;
  CFrameMcBase* keeper = list.Add(std::move(absorbing), kMcStateRead);
  auto merged = Probe(0.5, 7);
  merged->compareAnswer = 2;
  list.Add(std::move(merged), kMcStateNew);
  auto other = Probe(0.55, 8);
  other->compareAnswer = 2;
  EXPECT_EQ(list.AddOrMerge(std::move(other), kMcMergeOverlapping)->OpId(), 8) << "different operation: added";
  ASSERT_EQ(list.Count(), 3u);
  // Merges into the probe of operation 7 first, as an answer of 2 satisfies mode 1 too. The keeper
  // then absorbs the merged one, so the count falls from 3 to 2 and the keeper is what comes back.
  auto covering = Probe(0.6, 7);
  covering->compareAnswer = 2;
  EXPECT_EQ(list.AddOrMerge(std::move(covering), kMcMergeOverlapping), keeper);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(Released(), std::vector<Int32>{7});
}

TEST_F(McList_, APlainNewMachiningAnotherAbsorbsIsRemovedAgain) {
  CFrameMcList& list = List();
  auto longer = Probe(0.5);
  longer->absorbs = true;
  CFrameMcBase* keeper = list.Add(std::move(longer), kMcStateRead);
  // The added drilling is gone after this call, so a caller must go on with the returned pointer,
  // here the one that absorbed it.
  EXPECT_EQ(list.Add(Drill(0.6), kMcStateNew), keeper);
  EXPECT_EQ(list.Add(Drill(0.7, 3), kMcStateNew)->OpId(), 3) << "a generated one stays";
  EXPECT_EQ(list.Add(Drill(0.8), kMcStatePiece)->par[1], 0.8) << "a piece stays";
  EXPECT_EQ(list.Count(), 3u);
  // Operation 0 is told as well, although it stands for a machining that no operation generated.
  EXPECT_EQ(Released(), std::vector<Int32>{0});
}

TEST_F(McList_, Removals) {
  CFrameMcList& list = List();
  // Starts again from six machinings whose operation is the last digit of their type, with 4 for
  // the drilling. Operation 2 thus owns 112 and 212, operation 4 owns 302 and 214, and 1 and 3 own
  // one each.
  const auto fill = [&] {
    list.RemoveByOp(-1);
    for (int code : {112, 212, 211, 113, 302, 214}) {
      auto mc = code == 302 ? Drill(0.5, 4) : CFrameMcBase::CreateByType(code);
      mc->par[15] = code == 302 ? 4 : code % 10;
      list.Add(std::move(mc), kMcStateRead);
    }
  };
  // Types in list order, so the comparisons also show that the survivors keep their places.
  const auto codes = [&] {
    std::vector<int> out;
    for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.At(i).TypeCode());
    return out;
  };

  fill();
  EXPECT_EQ(list.RemoveByOp(-1), 6) << "-1 empties the list and counts";
  EXPECT_EQ(list.Count(), 0u);
  fill();
  EXPECT_EQ(list.RemoveByOp(4), 2);
  EXPECT_EQ(list.FindByOp(4), nullptr);
  EXPECT_EQ(list.FindByOp(3)->TypeCode(), 113);
  EXPECT_TRUE(Released().empty()) << "RemoveByOp does not tell";

  fill();
  // False means the plank's end, whose joints are the 2xx types here. They are told by type, not
  // by place in the list, where 212 stands before 211.
  list.RemoveEndJoints(false);
  EXPECT_EQ(codes(), (std::vector<int>{112, 113, 302})) << "the begin's tenon stays";
  EXPECT_EQ(Released(), (std::vector<Int32>{1, 2, 4})) << "told in the order 211, 212, 214";

  fill();
  list.RemoveEndMachinings(true);
  EXPECT_EQ(codes(), (std::vector<int>{212, 211, 302, 214}));
  EXPECT_EQ(plank->clearedEnds, std::vector<bool>{true}) << "the plank's own end shape first";
  EXPECT_EQ(Released().size(), 3u) << "not told";

  fill();
  // Marks add up over calls: two for operation 2 and one for operation 1 make the three that
  // RemoveMarked takes out.
  EXPECT_EQ(list.MarkByOp(2), 2);
  EXPECT_EQ(list.MarkByOp(1), 1);
  EXPECT_EQ(list.RemoveMarked(false), 3);
  EXPECT_EQ(codes(), (std::vector<int>{113, 302, 214}));
  EXPECT_EQ(list.RemoveTypeRange(200, 302), 2) << "both ends of the range included";
  EXPECT_EQ(codes(), (std::vector<int>{113}));
  list.RemoveAt(1, true);
  // Converted to std::size_t, -1 is the largest value; a bounds check that added 1 to the index
  // would wrap to 0 and let it through.
  list.RemoveAt(std::size_t(-1), true);
  EXPECT_EQ(list.Count(), 1u) << "an index outside the list does nothing";
  // The first three come from RemoveEndJoints, the last two from RemoveTypeRange taking out 302
  // and 214, both of operation 4. RemoveMarked(false) told nothing.
  EXPECT_EQ(Released(), (std::vector<Int32>{1, 2, 4, 4, 4}));
}

// The order's key when positions are either equal or far apart: then the order is
// a strict weak order and a library sort is a second way to the same result.
std::tuple<double, int, int, int> Key(const CFrameMcBase& mc) {
  return {mc.GetSortPos(), mc.GetSide(), mc.TypeCode(), mc.OpId()};
}

TEST_F(McList_, SortIsStableAndAgreesWithALibrarySortWhereTheOrderIsStrict) {
  CFrameMcList& list = List();
  // The drilling at 0.5 on side 2 occurs three times with equal keys, so only a stable sort keeps
  // those in the order added. The two 112 rows differ in the operation alone, and 302 and 304 on
  // side 1 in the type.
  const struct {
    int code;
    double x;
    int side, op;
  } input[] = {{302, 0.5, 2, 0}, {213, 0, 0, 0}, {302, 0.5, 1, 0}, {304, 0.5, 1, 0}, {302, 0.5, 2, 0},
               {112, 0, 0, 4},   {302, 0.2, 3, 9}, {112, 0, 0, 2},   {302, 0.5, 2, 0}, {1000, 9, 0, 0}};
  std::vector<const CFrameMcBase*> expected;
  for (const auto& in : input) {
    auto mc = in.code == 302 ? Drill(in.x, in.op, in.side) : CFrameMcBase::CreateByType(in.code);
    if (in.code == 304) {
      mc->par[1] = in.x;
      mc->par[6] = in.side;
    }
    if (in.code == 1000) mc->par[1] = 9;  // both ends
    mc->par[15] = in.op;
    // Added as read, not new: a plain new drilling covered by an equal one would be absorbed,
    // leaving a dangling pointer in expected.
    expected.push_back(list.Add(std::move(mc), kMcStateRead));
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const CFrameMcBase* a, const CFrameMcBase* b) { return Key(*a) < Key(*b); });
  list.Sort();
  ASSERT_EQ(list.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(&list.At(i), expected[i]) << i;
}

TEST_F(McList_, SortEndsInOrderEvenWhereTheToleranceMakesACycle) {
  // 0 and 0.00008 are equal in position, as are 0.00008 and 0.00016, but 0 comes
  // before 0.00016: with the sides the three form a cycle, c < b < a < c.
  const double xs[] = {0, 0.00008, 0.00016};
  // Several results are valid: 0, 0.00016, 0.00008 has both neighbour pairs in order, and so has
  // 0.00016, 0.00008, 0. The test therefore checks neighbours and repeatability instead of one
  // fixed sequence.
  const int sides[] = {3, 2, 1};
  int permutation[] = {0, 1, 2};
  int orders = 0;
  do {
    SCOPED_TRACE(testing::Message() << permutation[0] << permutation[1] << permutation[2]);
    CFrameMcList first(plank.get()), second(plank.get());
    for (int i : permutation) {
      first.Add(Drill(xs[i], 0, sides[i]), kMcStateRead);
      second.Add(Drill(xs[i], 0, sides[i]), kMcStateRead);
    }
    // A library sort has undefined behaviour with an order that is no strict weak one, so Sort
    // must cope with the cycle by itself.
    first.Sort();
    second.Sort();
    for (std::size_t i = 1; i < first.Count(); ++i)
      EXPECT_LE(first.At(i - 1).CompareOrder(first.At(i)), 0) << "neighbours in order at " << i;
    std::vector<const CFrameMcBase*> once;
    for (std::size_t i = 0; i < first.Count(); ++i) {
      // Pointers, not positions, so that the second sort is shown to move no machining at all.
      once.push_back(&first.At(i));
      EXPECT_EQ(first.At(i).par[1], second.At(i).par[1]) << "the same list sorts the same";
    }
    first.Sort();
    for (std::size_t i = 0; i < first.Count(); ++i) EXPECT_EQ(&first.At(i), once[i]) << "a sorted list stays";
    ++orders;
  } while (std::next_permutation(std::begin(permutation), std::end(permutation)));
  EXPECT_EQ(orders, 6);

  // Longer chains of such near positions with mixed sides, from a fixed seed.
  std::mt19937 random(16);
  // Positions run from 0 to 0.00044 in steps of 0.00004, so close ones tie and are ordered by side
  // while distant ones are not, which lets many cycles overlap among the 24 drillings.
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    CFrameMcList list(plank.get());
    for (int i = 0; i < 24; ++i)
      list.Add(Drill(0.00004 * double(random() % 12), 0, 1 + int(random() % 4)), kMcStateRead);
    list.Sort();
    // Gathers the pairs of a round into one result, so a bad round fails once, with its number
    // from the trace.
    bool inOrder = true;
    for (std::size_t i = 1; i < list.Count(); ++i) inOrder = inOrder && list.At(i - 1).CompareOrder(list.At(i)) <= 0;
    EXPECT_TRUE(inOrder);
  }
}

}  // namespace
