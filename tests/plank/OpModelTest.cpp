// The operation kinds: ends, list rows, reactions to reversal and mirroring, and
// the apply dispatch with its appliers counted.
#include <gtest/gtest.h>

#include <functional>

#include "OpFixture.hpp"

namespace {

using optest::OpFixture;
using optest::OpPlank;

// Most tests start from a master operation on plank a and its linked partner on plank b. They
// write record bytes, targets or machinings directly, then query one side or run a whole operation
// list, and check what reaches the other side. The pointers from Pair refer to operations held by
// the planks' lists, so a test must not use one after its list was cleared or its operation
// removed. Applications end in the callbacks behind OpAppliers(), whose counters show whether a
// dispatch really went through.
struct OpModel_ : OpFixture {
  void SetUp() override {
    OpFixture::SetUp();
    a = &NewPlank();
    b = &NewPlank();
  }
  // A master on a and its partner on b.
  std::pair<CFrameOpBase*, CFrameOpBase*> Pair(Int32 type) {
    CFrameOpBase* m = &AddMaster(*a, type);
    return {m, &AddPartner(*a, *m, *b)};
  }
  // Tests call NewPlank again while these are in use, so the fixture must keep earlier planks at
  // the same address.
  OpPlank *a = nullptr, *b = nullptr;
};

TEST(OpBase, CreateInstanceKnowsFiveKinds) {
  for (Int32 type : {kOpCut, kOpTenon, kOpLap, kOpSideCut, kOpGroove}) {
    std::unique_ptr<CFrameOpBase> op = CFrameOpBase::CreateInstance(type);
    EXPECT_EQ(op->type, type);
    EXPECT_EQ(op->id, 0);
    EXPECT_TRUE(op->record.empty() && op->endRecord.empty() && op->targets.empty());
  }
  for (Int32 bad : {0, 2, 3, 8, -1}) {
    try {
      CFrameOpBase::CreateInstance(bad);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining numbers are still tried.
      ADD_FAILURE() << bad;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "CFrameOpBase::CreateInstance - bad type");
    }
  }
}

TEST_F(OpModel_, EndsOfEveryKind) {
  auto [cut, cutPartner] = Pair(kOpCut);
  // A flag of 1 reads as end -1 and a flag of 0 as end 1. The partner's own flag is untouched,
  // hence its 1.
  cut->record[oprec::kCutEndFlag] = 1;
  EXPECT_EQ(cut->GetEnd(*a), -1);
  EXPECT_EQ(cutPartner->GetEnd(*b), 1);

  auto [tenon, tenonPartner] = Pair(kOpTenon);
  EXPECT_EQ(tenon->GetEnd(*a), 1);
  EXPECT_EQ(tenonPartner->GetEnd(*b), 0);

  auto [lap, lapPartner] = Pair(kOpLap);
  // The sign is kept in an unsigned byte, so -1 is stored as 255 and has to be read back through
  // signed char.
  lap->record[oprec::kLapEndSign] = static_cast<unsigned char>(-1);
  EXPECT_EQ(lap->GetEnd(*a), 0) << "only a lap that adjusts the ends lies at one";
  lap->record[oprec::kLapAdjustMode] = 1;
  EXPECT_EQ(lap->GetEnd(*a), -1);
  lapPartner->endRecord[oprec::kLapEndEndSign] = 1;
  EXPECT_EQ(lapPartner->GetEnd(*b), 1);

  EXPECT_EQ(Pair(kOpSideCut).first->GetEnd(*a), 0);

  auto [gro, groPartner] = Pair(kOpGroove);
  EXPECT_EQ(gro->GetEnd(*a), 0);
  EXPECT_EQ(groPartner->GetEnd(*b), 0) << "no machining";
  // The groove partner's end comes from the plank's machining list, so it changes here from 0 to 1
  // although the operation's own data stays the same.
  AddMc(*b, groPartner->id, 211, 6);
  EXPECT_EQ(groPartner->GetEnd(*b), 1) << "its first machining on the end face";
}

TEST_F(OpModel_, ListRowsNameTheKind) {
  CFrameOpListRow row;
  auto [gro, groPartner] = Pair(kOpGroove);
  // Pair made the first link; these two bring the master to the three that its row name counts.
  AddPartner(*a, *gro, NewPlank());
  AddPartner(*a, *gro, NewPlank());
  gro->GetListInfo(*a, row);
  EXPECT_EQ(row.name, "Groove (3 links)");
  EXPECT_EQ(row.sortPos, 1001.0);
  EXPECT_EQ(row.isOperation, 1);

  // The row is emptied between queries, so that a field left from the previous one cannot satisfy
  // the next check.
  row = {};
  // This entry carries id 0 instead of the partner's, which pushes the groove machining to the
  // second place: the expected row 1 is its zero-based place.
  AddMc(*b, 0);
  CFrameMcBase* groove = AddMc(*b, groPartner->id, 301, 1);
  groPartner->GetListInfo(*b, row);
  EXPECT_EQ(row.name, "Groove") << "a groove machining names the row's place";
  EXPECT_EQ(row.row, 1);
  EXPECT_EQ(row.sortPos, groove->GetSortPos());
  EXPECT_EQ(row.partnerId, gro->id);
  EXPECT_TRUE(row.partnerPlank == a->Guid());

  auto [tenon, tenonPartner] = Pair(kOpTenon);
  CFrameJointParams p{};
  p.type = kJointHiddenShoe;
  // The joint type is set on the master only, yet it is the partner's row that is read: the
  // partner takes its name from the master.
  static_cast<CFrameOpTenon*>(tenon)->SetParams(p);
  row = {};
  tenonPartner->GetListInfo(*b, row);
  EXPECT_EQ(row.name, "Hidden shoe");
  EXPECT_EQ(row.isTenon, 1);
  a->GetOps().Clear();
  row = {};
  tenonPartner->GetListInfo(*b, row);
  EXPECT_EQ(row.name, "") << "a partner whose master is gone";

  // A side cut's row lies at the middle of its saw cut, or of the plank without one.
  CFrameOpBase& side = AddMaster(*a, kOpSideCut);
  CFrameMcBase* saw = AddMc(*a, side.id, 305);
  // The middle is start plus half the length: 1.0 + 0.4 / 2 = 1.2.
  saw->par[2] = 1.0;
  saw->par[3] = 0.4;
  row = {};
  side.GetListInfo(*a, row);
  EXPECT_EQ(row.sortPos, 1.2);
  // A saw cut without length counts as none, so the row falls back to half the plank's length.
  saw->par[3] = 0;
  side.GetListInfo(*a, row);
  EXPECT_EQ(row.sortPos, a->GetLength() / 2);
  a->GetOps().Clear();

  const struct {
    Int32 type;
    const char* name;
    double sortPos;
  } kinds[] = {{kOpCut, "Joint", 1000.0}, {kOpLap, "Lap joint", 0.25}, {kOpSideCut, "Cut side", 0.0}};
  for (const auto& k : kinds) {
    CFrameOpBase& m = AddMaster(*a, k.type);
    // The lap's sort position is read from its record; the other kinds in the table get theirs
    // with nothing written.
    if (k.type == kOpLap) SetAt(m.record, oprec::kLapSortPos, 0.25);
    row = {};
    m.GetListInfo(*a, row);
    EXPECT_EQ(row.name, k.name);
    EXPECT_EQ(row.sortPos, k.sortPos) << k.name;
  }
}

TEST_F(OpModel_, ReversingAndMirroringEveryKind) {
  auto [cut, cutPartner] = Pair(kOpCut);
  cut->record[oprec::kCutEndFlag] = 1;
  auto [lap, lapPartner] = Pair(kOpLap);
  lap->record[oprec::kLapEndSign] = static_cast<unsigned char>(-1);
  lapPartner->endRecord[oprec::kLapEndEndSign] = 1;
  SetAt<Int32>(lap->record, oprec::kLapCutSide, 2);
  SetAt(lap->record, oprec::kLapWidth1, 0.1);
  auto [gro, groPartner] = Pair(kOpGroove);
  // Only a groove marked asymmetric swaps its oversizes: 0.002 goes from left to right on reversal
  // and back to left on mirroring. The groove named even has the same value without the mark.
  gro->record[oprec::kGroAsymmetric] = 1;
  SetAt(gro->record, oprec::kGroLeftOversize, 0.002);
  auto [even, evenPartner] = Pair(kOpGroove);
  SetAt(even->record, oprec::kGroLeftOversize, 0.002);
  auto [tenon, tenonPartner] = Pair(kOpTenon);
  CFrameJointParams p{};
  p.tenonmovex = 0.01;
  p.tenonrot = 0.2;
  p.doubleleft = 0.03;
  static_cast<CFrameOpTenon*>(tenon)->SetParams(p);

  a->GetOps().Reverse(*a);
  EXPECT_EQ(cut->record[oprec::kCutEndFlag], 0);
  EXPECT_EQ(cut->GetEnd(*a), 1);
  EXPECT_EQ(static_cast<signed char>(lap->record[oprec::kLapEndSign]), 1);
  EXPECT_EQ(GetAt<double>(gro->record, oprec::kGroRightOversize), 0.002);
  EXPECT_EQ(GetAt<double>(even->record, oprec::kGroLeftOversize), 0.002) << "equal oversizes are left alone";
  EXPECT_EQ(tenon->record[oprec::kTenonEndFlag], 1);
  // Each plank's reversal turns only the sides lying on it. Had reversing a also flipped this
  // sign, it would be back at 1 here instead of -1.
  b->GetOps().Reverse(*b);
  EXPECT_EQ(static_cast<signed char>(lapPartner->endRecord[0]), -1);
  EXPECT_EQ(cutPartner->endRecord[0], 1);
  EXPECT_EQ(a->GetOps().Count(), 5u) << "reversal keeps every operation";

  // Added only now, one on each plank, so the total of 2 after mirroring shows that removing the
  // cut pair leaves both machinings in place.
  AddMc(*a, cut->id, 113, 5);
  AddMc(*b, cutPartner->id, 213, 6);
  // This removes the cut from a and its partner from b, so neither cut nor cutPartner may be used
  // from here on.
  a->GetOps().MirrorAcross(*a);
  EXPECT_EQ(GetAt<Int32>(lap->record, oprec::kLapCutSide), 4);
  EXPECT_EQ(GetAt<double>(lap->record, oprec::kLapWidth2), 0.1);
  EXPECT_EQ(GetAt<double>(gro->record, oprec::kGroLeftOversize), 0.002);
  // Read after mirroring: the shift and the rotation have changed sign, and the left double value
  // has moved to the right, leaving 0.
  const CFrameJointParams q = static_cast<CFrameOpTenon*>(tenon)->GetParams();
  EXPECT_EQ(q.tenonmovex, -0.01);
  EXPECT_EQ(q.tenonrot, -0.2);
  EXPECT_EQ(q.doubleright, 0.03);
  EXPECT_EQ(q.doubleleft, 0.0);
  EXPECT_EQ(a->GetOps().Count(), 4u) << "the cut cannot be mirrored";
  EXPECT_EQ(b->GetOps().Count(), 4u) << "its partner goes with it";
  EXPECT_EQ(a->GetMcList().Count() + b->GetMcList().Count(), 2u) << "its machinings stay";
  b->GetOps().MirrorAcross(*b);
  const std::string log = LogText();
  EXPECT_NE(log.find("CFrameOpCut: Unmirror not supported - operations removed"), std::string::npos);
  // Equal first and last positions mean a single occurrence; the check before it rules out that
  // both are simply npos.
  EXPECT_EQ(log.find("Unmirror"), log.rfind("Unmirror")) << "once: the partner went with its master";
}

TEST_F(OpModel_, ACutPairWithoutAutomaticUpdateAppliesOnlyFromItsMasterWithEditData) {
  auto [cut, partner] = Pair(kOpCut);
  SetAutoUpdate(*cut, false);
  CFrameOpCut::CEditData edit;
  CFrameOpApplyCtx fromB;
  fromB.plank = b;
  fromB.edit = &edit;
  EXPECT_EQ(partner->Apply(fromB), 0);
  EXPECT_EQ(partner->ApplyEdit(fromB), 0);
  CFrameOpApplyCtx fromA;
  fromA.plank = a;
  EXPECT_EQ(cut->Apply(fromA), 0);
  // Edit data of another kind must count as none, so the cut is still refused.
  CFrameOpTenon::CEditData otherKind;
  fromA.edit = &otherKind;
  EXPECT_EQ(cut->ApplyEdit(fromA), 0);
  EXPECT_EQ(OpAppliers().cutCalls, 0);
  fromA.edit = &edit;
  EXPECT_EQ(cut->ApplyEdit(fromA), 0);
  EXPECT_EQ(OpAppliers().cutCalls, 1) << "the master itself, with edit data";

  // With automatic update either side applies; an applier's 1 ends the other side.
  SetAutoUpdate(*cut, true);
  int locked = 0;
  OpAppliers().cut = [&](CFrameOpBase& m, IFramePlankHandler&, IFramePlankHandler&, CFrameOpBase& p, bool,
                         const CFrameOpEditBase*) {
    // The locks are read inside the applier because they are held only during the call: 1 + 1 = 2
    // here, and the master's is back at 0 afterwards.
    locked = m.applyLock + p.applyLock;
    return 1;
  };
  EXPECT_EQ(cut->Apply(fromA), 1);
  EXPECT_EQ(locked, 2) << "both sides locked while applied";
  // The result 1 makes the dispatch remove the partner from b. The master is still there after
  // Apply returns, which is why its lock can be read below.
  EXPECT_EQ(b->GetOps().Count(), 0u);
  EXPECT_EQ(cut->applyLock, 0);
}

TEST_F(OpModel_, AGrooveMasterIsAppliedOncePerPass) {
  auto [gro, first] = Pair(kOpGroove);
  OpPlank& c = NewPlank();
  OpPlank& d = NewPlank();
  CFrameOpBase& second = AddPartner(*a, *gro, c);
  CFrameOpBase& third = AddPartner(*a, *gro, d);
  // One context serves all four sides. It carries the knowledge that this master was already
  // applied, so the partner on b triggers the applier and the other three return 0 without a call.
  CFrameOpApplyCtx pass;
  // Only the first element spells out its type; the braced ones after it take theirs from that.
  for (auto [plank, op] : {std::pair<OpPlank*, CFrameOpBase*>{b, first}, {&c, &second}, {&d, &third}, {a, gro}}) {
    pass.plank = plank;
    EXPECT_EQ(op->Apply(pass), 0);
  }
  EXPECT_EQ(OpAppliers().grooveCalls, 1);

  SetAutoUpdate(*gro, false);
  // A fresh context is needed: with the old one the count would stay at 1 anyway, and the
  // switched-off update would not be tested.
  CFrameOpApplyCtx next;
  next.plank = b;
  EXPECT_EQ(first->Apply(next), 0);
  EXPECT_EQ(OpAppliers().grooveCalls, 1) << "automatic update off";
}

TEST_F(OpModel_, EachKindAppliesAsItsAutomaticUpdateAndEditDataAllow) {
  const struct {
    Int32 type;
    bool fromMaster;
    bool autoUpdate;
    bool edit;
    // Read 2 as applied every time, 1 as once per pass and 0 as refused. A side cut without
    // automatic update needs edit data, so its master goes from 0 to 2 when edit data is given.
    int calls;  // applier calls of two applications in one pass
  } cases[] = {
      {kOpTenon, true, false, false, 2},    {kOpTenon, false, false, false, 2},  // the applier decides
      {kOpSideCut, true, false, false, 0},  {kOpSideCut, true, false, true, 2},
      {kOpSideCut, false, false, false, 0}, {kOpSideCut, false, true, false, 2},
      {kOpLap, true, false, false, 1},      {kOpLap, false, false, false, 1},  // once per pass
      {kOpGroove, false, false, true, 1},   {kOpGroove, true, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.fromMaster ? " master" : " partner") << " auto " << c.autoUpdate
                                    << " edit " << c.edit);
    // The expected counts are absolute, so the counters start from zero in each case.
    ResetOpAppliers();
    auto [master, partner] = Pair(c.type);
    SetAutoUpdate(*master, c.autoUpdate);
    // Owns the edit data until both applications are done, since the context gets only a plain
    // pointer. The type must match the operation's kind.
    std::unique_ptr<CFrameOpEditBase> edit;
    if (c.type == kOpTenon) edit = std::make_unique<CFrameOpTenon::CEditData>();
    if (c.type == kOpSideCut) edit = std::make_unique<CFrameOpSideCut::CEditData>();
    if (c.type == kOpLap) edit = std::make_unique<CFrameOpLap::CEditData>();
    if (c.type == kOpGroove) edit = std::make_unique<CFrameOpGro::CEditData>();
    CFrameOpApplyCtx pass;
    pass.plank = c.fromMaster ? a : b;
    pass.edit = c.edit ? edit.get() : nullptr;
    CFrameOpBase* op = c.fromMaster ? master : partner;
    EXPECT_EQ(op->ApplyEdit(pass), 0);
    // The same context again: this second call separates the kinds applied once per pass from
    // those applied each time.
    EXPECT_EQ(op->ApplyEdit(pass), 0);
    const CFrameOpAppliers& n = OpAppliers();
    EXPECT_EQ(n.tenonCalls + n.sideCutCalls + n.lapCalls + n.grooveCalls, c.calls);
  }
}

// Damage on one plank never costs its partner anything: a side whose other side
// cannot be reached (its plank, the operation there, or a target naming this plank
// itself) is kept as it is, not re-applied, and logged.
TEST_F(OpModel_, ASideWhoseOtherSideCannotBeReachedIsKeptNotReappliedAndLogged) {
  auto calls = [] {
    const CFrameOpAppliers& n = OpAppliers();
    return n.cutCalls + n.tenonCalls + n.lapCalls + n.sideCutCalls + n.grooveCalls;
  };
  const struct {
    const char* name;
    bool fromMaster;
    std::function<void(CFrameOpBase& master, CFrameOpBase& partner)> damage;
  } cases[] = {
      {"the master gone", false, [&](CFrameOpBase&, CFrameOpBase&) { a->GetOps().Clear(); }},
      {"the partner gone", true, [&](CFrameOpBase&, CFrameOpBase&) { b->GetOps().Clear(); }},
      {"the master's plank no element", false,
       [](CFrameOpBase&, CFrameOpBase& partner) { partner.targets[0].plank = GS::Guid::Generate(); }},
      {"the partner's plank no element", true,
       [](CFrameOpBase& master, CFrameOpBase&) { master.targets[0].plank = GS::Guid::Generate(); }},
      {"the partner named on the master's own plank", true,
       [&](CFrameOpBase& master, CFrameOpBase&) { master.targets[0].plank = a->Guid(); }},
  };
  for (const auto& c : cases) {
    for (Int32 type : {kOpCut, kOpTenon, kOpLap, kOpSideCut, kOpGroove}) {
      SCOPED_TRACE(testing::Message() << c.name << ", type " << type);
      auto [master, partner] = Pair(type);
      IFramePlankHandler* plank = c.fromMaster ? a : b;
      CFrameOpBase* op = c.fromMaster ? master : partner;
      // Taken before Apply, so the lookup afterwards does not have to read an operation that a
      // failing dispatch might have removed.
      const Int32 id = op->id;
      AddMc(*plank, id);
      c.damage(*master, *partner);
      // Earlier rounds log the same text, so the log is closed first; otherwise the search below
      // could match an old line.
      kl::CAcadLogWnd::CloseLog();
      // The counters are not reset between rounds, so the test compares them before and after.
      const int before = calls();
      CFrameOpApplyCtx ctx;
      ctx.plank = plank;
      EXPECT_EQ(op->Apply(ctx), kOpKeep);
      EXPECT_EQ(calls(), before) << "not re-applied";
      EXPECT_NE(LogText().find("kept, not re-applied: its partner"), std::string::npos) << LogText();
      EXPECT_NE(plank->GetOps().FindOp(id), nullptr);
      EXPECT_EQ(plank->GetMcList().Count(), 1u) << "its machinings stay";
      // Both planks are emptied of operations and machinings, because the next round expects
      // exactly one machining on the plank it applies.
      a->GetOps().Clear();
      b->GetOps().Clear();
      a->GetMcList().RemoveByOp(-1);
      b->GetMcList().RemoveByOp(-1);
    }
  }
}

TEST_F(OpModel_, EditingAGeneratedMachiningStopsTheUpdate) {
  auto [gro, partner] = Pair(kOpGroove);
  CFrameMcBase* mc = AddMc(*b, partner->id, 301);
  EXPECT_TRUE(partner->IsAutoUpdate());
  // Only the machining is passed in; the list finds the operation it belongs to, and from a
  // partner goes on to the master, where the update setting is kept.
  b->GetOps().OnMachiningChanged(*mc);
  EXPECT_FALSE(gro->IsAutoUpdate()) << "the master's record, reached from the partner";
  auto [lap, lapPartner] = Pair(kOpLap);
  a->GetOps().OnMachiningChanged(*AddMc(*a, lap->id));
  EXPECT_FALSE(lap->IsAutoUpdate());
  EXPECT_TRUE(lap->IsSameType(*lapPartner));
}

}  // namespace
