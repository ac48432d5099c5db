// The operation container: removal with its flags, released machinings, ids and
// copies.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Plank/OpEnv.hpp"
#include "KlHost/ChunkStore.hpp"
#include "OpFixture.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using optest::OpFixture;
using optest::OpPlank;

// `master` points into the container of `op`, so it must not be used once RemoveOp has taken the
// operation out.
struct OpContainer_ : OpFixture {
  // A groove master on `op` grooving three planks, each side with one machining
  // of its own operation id.
  void MakeStar() {
    op = &NewPlank();
    master = &AddMaster(*op, kOpGroove);
    AddMc(*op, master->id, 301);
    for (int i = 0; i < 3; ++i) {
      grooved.push_back(&NewPlank());
      CFrameOpBase& p = AddPartner(*op, *master, *grooved.back());
      // The machining carries the partner's own operation id, not the master's, since ids are
      // counted per plank.
      AddMc(*grooved.back(), p.id, 301);
    }
  }
  int PartnersLeft() {
    int n = 0;
    for (OpPlank* g : grooved) n += int(g->GetOps().Count());
    return n;
  }
  int PartnerMachiningsLeft() {
    int n = 0;
    for (OpPlank* g : grooved) n += int(g->GetMcList().Count());
    return n;
  }
  OpPlank* op = nullptr;
  CFrameOpBase* master = nullptr;
  std::vector<OpPlank*> grooved;
};

// The flags are bits that add up: 0x25 is 5 with 0x20, and 0x35 is that with 0x10. In the cases
// below 0x10 keeps an operation that still has a machining, 2 takes the own machinings alone, and
// 1 and 8 together take the counterparts but leave the machinings.
TEST_F(OpContainer_, RemoveOpActsByItsFlags) {
  const struct {
    const char* name;
    int flags;
    // Changes the star before the removal. In the case that stops, the master and the first groove
    // have lost their machinings: the first partner goes, the second is still machined, so two
    // partners, two machinings and the master remain.
    std::function<void(OpContainer_&)> before;
    bool masterStays;
    int partnersLeft;
    int ownMachinings;
    int partnerMachinings;
  } cases[] = {
      {"9: counterparts, machinings kept", 9, nullptr, false, 0, 1, 3},
      {"5: counterparts undone", 5, nullptr, false, 0, 0, 0},
      {"0x25: as 5 for a groove", 0x25, nullptr, false, 0, 0, 0},
      {"2: own machinings only", 2, nullptr, false, 3, 0, 3},
      {"0x10: a machining of it is left", 0x10, nullptr, true, 3, 1, 3},
      {"0x35: a machining of it is left", 0x35, nullptr, true, 3, 1, 3},
      {"0x35: stops at the first partner still machined", 0x35,
       [](OpContainer_& t) {
         t.op->GetMcList().RemoveByOp(t.master->id);
         t.grooved[0]->GetMcList().RemoveByOp(-1);
       },
       true, 2, 0, 2},
      {"0x35: nothing machined any more", 0x35,
       [](OpContainer_& t) {
         t.op->GetMcList().RemoveByOp(-1);
         for (OpPlank* g : t.grooved) g->GetMcList().RemoveByOp(-1);
       },
       false, 0, 0, 0},
      {"applying: nothing happens", 5, [](OpContainer_& t) { t.master->applyLock = 1; }, true, 3, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // MakeStar appends to this list, so planks of the case before would otherwise be counted
    // again.
    grooved.clear();
    MakeStar();
    if (c.before) c.before(*this);
    op->GetOps().RemoveOp(0, c.flags);
    EXPECT_EQ(op->GetOps().Count(), c.masterStays ? 1u : 0u);
    EXPECT_EQ(PartnersLeft(), c.partnersLeft);
    EXPECT_EQ(int(op->GetMcList().Count()), c.ownMachinings);
    EXPECT_EQ(PartnerMachiningsLeft(), c.partnerMachinings);
  }
}

TEST_F(OpContainer_, UndoingATenonGivesBackItsLengthUnlessAskedToKeepIt) {
  for (int flags : {5, 0x25}) {
    OpPlank& plank = NewPlank();
    auto& tenon = static_cast<CFrameOpTenon&>(AddMaster(plank, kOpTenon));
    CFrameJointParams p = tenon.GetParams();
    p.type = kJointMortise;
    p.len = 0.05;
    tenon.SetParams(p);
    tenon.record[oprec::kTenonEndFlag] = 1;  // at the begin
    AddMc(plank, tenon.id, 112);
    plank.GetOps().RemoveOp(0, flags);
    EXPECT_EQ(plank.GetMcList().Count(), 0u);
    // Flag 5 takes the tenon's 0.05 back off the begin, recorded as the move -0.05 there and 0 at
    // the other end. The added bit 0x20 leaves the length alone.
    if (flags == 5)
      EXPECT_EQ(plank.moves, (std::vector<std::pair<double, double>>{{-0.05, 0.0}}));
    else
      EXPECT_TRUE(plank.moves.empty());
  }
}

TEST_F(OpContainer_, IdsWrapAndSkipTheIdsInUse) {
  OpPlank& plank = NewPlank();
  CFrameOpContainer& ops = plank.GetOps();
  AddMaster(plank, kOpGroove);
  AddMaster(plank, kOpGroove);
  EXPECT_EQ(ops.At(1).id, 2);
  // The next id, 0x40000000, is the last one given out; after it the count starts again at 1 and
  // passes over 1 and 2.
  ops.SetOpCounter(0x3FFFFFFF);
  EXPECT_EQ(ops.NewOpId(), 0x40000000);
  EXPECT_EQ(ops.NewOpId(), 3) << "1 and 2 are in use";
  EXPECT_EQ(ops.NewOpId(), 4);
  // Counting on from -1 would give 0, so the draw has to check the range as well as the ids in
  // use.
  ops.SetOpCounter(-1);  // a damaged block
  EXPECT_EQ(ops.NewOpId(), 3) << "never 0, the id of machinings made by hand";
}

// A stored "FROD" machining id counter of 0x7FFFFFFF overflowed at the next id: the
// machining ids wrap as the operation ids do, skipping the ids the plank's
// machinings hold, whatever counter a damaged block stored.
TEST_F(OpContainer_, MachiningIdsWrapAndSkipTheIdsInUse) {
  OpPlank& plank = NewPlank();
  for (double x : {0.3, 0.6}) {
    auto drill = CFrameMcBase::CreateByType(302);
    drill->par[1] = x;
    drill->par[5] = 2;
    plank.GetMcList().Add(std::move(drill), kMcStateNew);
  }
  // The two drillings hold ids 1 and 2, which is why a wrapped counter gives 3 below.
  ASSERT_EQ(plank.GetMcList().GetMaxId(), 2);
  const struct {
    Int32 stored;
    Int32 next;
  } cases[] = {{0x7FFFFFFF, 3}, {kOpIdLimit, 3}, {-5, 3}, {kOpIdLimit - 1, kOpIdLimit}, {7, 8}};
  for (const auto& c : cases) {
    const Int32 header[4] = {0, 0, 0, c.stored};  // version, operation counter, count, machining counter
    kl::CAcadChunkStore store;
    store.SetChunk("FROD", Int32(sizeof header), 0, header);
    plank.GetOps().Load(store);
    // Loading keeps even a damaged counter as it was stored; the range is looked after when an id
    // is drawn. Each case loads its own block, so the draw before it has no effect.
    ASSERT_EQ(plank.GetOps().MachiningCounter(), c.stored);
    EXPECT_EQ(plank.GetOps().NewMachiningId(), c.next) << c.stored;
  }
}

// A cut pair whose master made a joint end and two drillings on its plank.
struct Released_ : OpFixture {
  void SetUp() override {
    OpFixture::SetUp();
    a = &NewPlank();
    b = &NewPlank();
    // The order of the calls fixes the list of `a`: the joint end is at index 0, the drillings at
    // 1 and 2. The tests remove by these indexes.
    cut = &AddMaster(*a, kOpCut);
    partner = &AddPartner(*a, *cut, *b);
    AddMc(*a, cut->id, 213, 6);
    AddMc(*a, cut->id, 302);
    AddMc(*a, cut->id, 302);
    AddMc(*b, partner->id, 113, 5);
  }
  OpPlank *a = nullptr, *b = nullptr;
  CFrameOpBase *cut = nullptr, *partner = nullptr;
};

TEST_F(Released_, ADrillingRemovedAloneLeavesTheCutPair) {
  a->GetMcList().RemoveAt(1, true);
  EXPECT_EQ(a->GetOps().Count(), 1u) << "the joint end does not accept the change";
  EXPECT_EQ(b->GetOps().Count(), 1u);
  EXPECT_EQ(McCount(*a, cut->id), 2);
  // The operation is noted as released although it stays: one of its machinings went, and the
  // joint end and a drilling still hold it.
  EXPECT_EQ(a->GetOps().ReleasedOps(), std::vector<Int32>{cut->id});
}

TEST_F(Released_, TheJointEndRemovedEndsThePairAndTakesItsDrillings) {
  // Copied first, because the operation is gone from its container by the time its machinings are
  // counted.
  const Int32 id = cut->id;
  a->GetMcList().RemoveAt(0, true);
  EXPECT_EQ(a->GetOps().Count(), 0u) << "every drilling accepts a changed joint end";
  EXPECT_EQ(b->GetOps().Count(), 0u);
  EXPECT_EQ(b->GetMcList().Count(), 0u) << "the partner's effect is undone";
  ASSERT_EQ(McCount(*a, id), 2) << "the list is mid-removal: the drillings are marked";
  EXPECT_TRUE(a->GetMcList().At(0).removeMark && a->GetMcList().At(1).removeMark);
  a->GetMcList().SaveToParams(a, 0);
  EXPECT_EQ(a->GetMcList().Count(), 0u) << "the marked drillings are not stored";
}

TEST_F(Released_, AListMirroredAcrossEndsTheCutPairAndNotesThePlank) {
  CFrameOpEnv env;
  a->GetMcList().MirrorAcross(CFramePlankBody(a));
  EXPECT_EQ(a->GetOps().Count(), 0u) << "a mirrored cut no longer fits its partner";
  // The note is kept in the environment, so `env` has to be open before the list is mirrored.
  EXPECT_TRUE(env.UnnoteOpsEmptied(a)) << "the command can name the plank";
  EXPECT_EQ(b->GetOps().Count(), 0u) << "the partner went with the pair";
}

TEST_F(Released_, TheLastMachiningRemovedEndsTheOperation) {
  // The partner has one machining, so this leaves it with none. The pair ends from the partner's
  // side, and the master's three machinings are marked for removal.
  b->GetMcList().RemoveAt(0, true);
  EXPECT_EQ(b->GetOps().Count(), 0u);
  EXPECT_EQ(a->GetOps().Count(), 0u);
  a->GetMcList().RemoveMarked(false);
  EXPECT_EQ(a->GetMcList().Count(), 0u);
}

TEST_F(Released_, CopyFromGivesTheCopyItsOwnCounterparts) {
  OpPlank& copy = NewPlank();
  // Moves the machining counter on by one id that no machining holds, so the counter must be
  // copied and cannot be worked out from the list.
  a->GetOps().NewMachiningId();
  copy.GetOps().CopyFrom(a->GetOps());
  EXPECT_EQ(copy.GetOps().OpCounter(), a->GetOps().OpCounter());
  EXPECT_EQ(copy.GetOps().MachiningCounter(), a->GetOps().MachiningCounter());
  ASSERT_EQ(copy.GetOps().Count(), 1u);
  ASSERT_EQ(b->GetOps().Count(), 2u) << "one counterpart per copy";
  const CFrameOpBase& mine = copy.GetOps().At(0);
  // Index 0 is still the original partner; the counterpart made for the copy is appended after it.
  const CFrameOpBase& theirs = b->GetOps().At(1);
  EXPECT_EQ(mine.record, cut->record);
  EXPECT_EQ(mine.targets[0].id, theirs.id);
  EXPECT_EQ(mine.targets[0].remapped, 1);
  ASSERT_EQ(theirs.targets.size(), 1u);
  EXPECT_TRUE(theirs.targets[0].plank == copy.Guid());
  EXPECT_EQ(theirs.targets[0].id, mine.id);
  EXPECT_EQ(theirs.endRecord, partner->endRecord);
  EXPECT_TRUE(partner->targets[0].plank == a->Guid()) << "the original relation stays";
  EXPECT_EQ(cut->targets[0].id, partner->id);

  // A relation whose partner is gone is not copied.
  OpPlank& second = NewPlank();
  // The cut on `a` now names a partner that no longer exists. The copy still gets the operation,
  // but with no target.
  b->GetOps().Clear();
  second.GetOps().CopyFrom(a->GetOps());
  EXPECT_TRUE(second.GetOps().At(0).targets.empty());
}

// A plank whose operations block was refused keeps it as stored and saves none of
// its own: it takes no copied or moved operation, and the partners get no
// counterpart naming one (a counterpart was made before the refusal was seen).
TEST_F(Released_, ARefusedPlankTakesNoCopiedOrMovedOperationAndItsPartnersGetNoCounterpart) {
  OpPlank& damaged = NewPlank();
  const Int32 header[4] = {0, 0, 0, 0};
  kl::CAcadChunkStore store;
  store.SetChunk("FROD", Int32(sizeof header), 7, header);  // a version this add-on does not read
  damaged.GetOps().Load(store);
  ASSERT_TRUE(damaged.GetOps().Refused());
  EXPECT_THROW(damaged.GetOps().CopyFrom(a->GetOps()), std::runtime_error);
  // Both ways in must throw before they touch the partner's plank, as the single operation on `b`
  // shows afterwards.
  EXPECT_THROW(damaged.GetOps().MoveOpFrom(a->GetOps(), 0, 0), std::runtime_error);
  EXPECT_EQ(damaged.GetOps().Count(), 0u);
  ASSERT_EQ(b->GetOps().Count(), 1u) << "no counterpart naming the damaged plank";
  EXPECT_TRUE(b->GetOps().At(0).targets[0].plank == a->Guid());
  EXPECT_EQ(a->GetOps().Count(), 1u);
}

TEST_F(Released_, MoveOpFromRenumbersAndPointsThePartnersHere) {
  OpPlank& joined = NewPlank();
  // The counter stands at 6, so the moved operation becomes 7 here, and the partner's target has
  // to follow both the new plank and the new id.
  joined.GetOps().SetOpCounter(6);
  const Int32 id = joined.GetOps().MoveOpFrom(a->GetOps(), 0, 1);
  EXPECT_EQ(id, 7);
  ASSERT_EQ(joined.GetOps().Count(), 1u);
  EXPECT_EQ(joined.GetOps().At(0).targets[0].id, partner->id);
  EXPECT_TRUE(partner->targets[0].plank == joined.Guid());
  EXPECT_EQ(partner->targets[0].id, 7);
  EXPECT_EQ(b->GetOps().Count(), 1u) << "moved, not copied";

  // Mode 0 copies the relation instead.
  OpPlank& other = NewPlank();
  other.GetOps().MoveOpFrom(joined.GetOps(), 0, 0);
  EXPECT_EQ(b->GetOps().Count(), 2u);
  EXPECT_TRUE(b->GetOps().At(1).targets[0].plank == other.Guid());
}

TEST_F(Released_, EndOperationsGoWithTheirEnd) {
  // 0 places the cut at the end of the plank, so the call for the begin finds nothing. The second
  // argument spares an operation that still has machinings; without it the machinings go too.
  cut->record[oprec::kCutEndFlag] = 0;  // at the end of a
  const Int32 id = cut->id;
  a->GetOps().RemoveEndOps(true);
  EXPECT_EQ(a->GetOps().Count(), 1u) << "nothing at the begin";
  a->GetOps().RemoveEndOps(false, true);
  EXPECT_EQ(a->GetOps().Count(), 1u) << "kept while machined";
  a->GetOps().RemoveEndOps(false);
  EXPECT_EQ(a->GetOps().Count(), 0u);
  EXPECT_EQ(b->GetOps().Count(), 0u);
  EXPECT_EQ(McCount(*a, id), 0);
}

}  // namespace
