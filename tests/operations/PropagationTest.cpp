// Operations following planks across the model: the copies a user edit made get
// their sources' relations, the close re-applies changed planks and, one step
// further, the partners they changed; new tenon pairs and the face a tenon enters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "KlHost/LibParts.hpp"
#include "OpFixture.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/Propagation.hpp"
#include "Operations/Tenons.hpp"

namespace {

using optest::OpFixture;
using optest::OpPlank;

// Planks the test declares projection-only.
std::set<API_Guid, kl::GuidLess>& ProjectionOnly() {
  // One set serves the whole test program, so a guid left in it would reach later tests; the
  // fixture empties it in both SetUp and TearDown.
  static std::set<API_Guid, kl::GuidLess> guids;
  return guids;
}

// A test plank whose projection-only answer comes from ProjectionOnly(). The set is looked up at
// each call, so a test can declare a plank projection-only after it was made, even for a handler
// that is already open.
class PropPlank : public OpPlank {
 public:
  // For any other kind it returns false and leaves value untouched. For kPropProjOnly it returns
  // true also for planks not in the set, with the value 0.
  bool GetProp(int kind, double& value) override {
    if (kind != kPropProjOnly) return false;
    value = ProjectionOnly().count(Guid()) != 0 ? 1.0 : 0.0;
    return true;
  }
};

// The test part as a plank kind, so that the environment opens its elements itself.
class PropType : public IFrameType {
 public:
  explicit PropType(const API_Guid& part) : part_(part) {}
  std::pair<API_Guid, UInt32> GetLibPartGuid() const override { return {part_, kElemKindPlank}; }
  std::unique_ptr<IFramePlankHandler> CreateHandler(const HostElementRecord* element, const CFrameCmdContext* context) override {
    auto plank = std::make_unique<PropPlank>();
    // The context is set before OpenElem, so it is already in place while the element is opened.
    plank->cmdContext = context;
    plank->OpenElem(element);
    return plank;
  }

 private:
  API_Guid part_;
};

// Adds a plank kind for the test part, so that copies and reopened planks come back as PropPlank,
// and takes it out again after each test. DragCopy fills the summary that a test then hands to the
// close.
struct Propagation : OpFixture {
  void SetUp() override {
    OpFixture::SetUp();
    // The map must be built before the loop below can find the guid that belongs to the fixture's
    // part index.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    API_Guid partGuid{};
    for (const auto& [guid, entry] : kl::GetLibPartGuidMap())
      if (entry.firstIndex == part) partGuid = guid;
    auto type = std::make_unique<PropType>(partGuid);
    // The raw pointer is taken before the move empties type. FrameTypes() owns the object from
    // then on.
    type_ = type.get();
    // At the front, so that a search from the beginning meets this type before those already in
    // the list.
    FrameTypes().insert(FrameTypes().begin(), std::move(type));
    ProjectionOnly().clear();
  }
  void TearDown() override {
    std::vector<std::unique_ptr<IFrameType>>& types = FrameTypes();
    // The entry is found by its address, so its position does not matter. Erasing it also destroys
    // the type, since the list holds the unique_ptr.
    types.erase(std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.get() == type_; }));
    ProjectionOnly().clear();
    OpFixture::TearDown();
  }

  // Saves the planks and copies them as the user drags them by the offset; the
  // copies go into the summary and their handlers, opened as the add-on opens
  // them, stand where their sources stand moved by the offset.
  std::vector<mctest::TestPlank*> DragCopy(const std::vector<IFramePlankHandler*>& sources, const FrameVec& offset) {
    std::vector<API_Guid> guids;
    for (IFramePlankHandler* s : sources) {
      // The host copies elements by guid and knows nothing of the open handler, so operations and
      // machinings the test added must be saved first to reach the copies.
      s->SaveElem(true, false);
      guids.push_back(s->Guid());
    }
    std::vector<API_Guid> made;
    EXPECT_EQ(Host().UserDragCopy(guids, {offset.x, offset.y, offset.z}, &made), NoError);
    std::vector<mctest::TestPlank*> copies;
    // Copies and sources are paired by position: made[i] is taken to be the copy of guids[i].
    for (std::size_t i = 0; i < made.size(); ++i) {
      summary.newToSource[made[i]] = guids[i];
      // A copy has one source, but a source may have several copies, so this direction holds a
      // set. Repeated calls add to the summary until the test clears it.
      summary.sourceToNew[guids[i]].insert(made[i]);
      // The cast is unchecked and relies on the type added in SetUp having created the handler.
      auto* copy = static_cast<mctest::TestPlank*>(GetPlankX(made[i], true));
      EXPECT_NE(copy, nullptr);
      copy->frame = static_cast<mctest::TestPlank*>(sources[i])->frame;
      // Both ends move by the same offset, so the copy keeps its source's length and direction.
      copy->frame.S = copy->frame.S + offset;
      copy->frame.E = copy->frame.E + offset;
      copies.push_back(copy);
    }
    return copies;
  }
  // A drilling the operation made on the plank, one that survives a save.
  static void Drill(IFramePlankHandler& plank, Int32 opId) {
    plank.GetMcList().Add(mctest::Drill(0.5, opId), kMcStateNew);
  }
  // A fresh environment, the previous one gone first (not nested in it).
  void NewEnv() {
    env.reset();
    env = std::make_unique<CFrameOpEnv>();
  }
  // Checks that the operation has exactly one target and what it holds. In these tests remapped is
  // 1 on entries the close added or rewrote and 0 on those left as they were. A failed ASSERT_EQ
  // leaves only this helper, so the calling test runs on.
  static void ExpectTarget(CFrameOpBase& op, const API_Guid& plank, Int32 id, Int32 remapped) {
    ASSERT_EQ(op.targets.size(), 1u);
    EXPECT_EQ(op.targets[0].plank, plank);
    EXPECT_EQ(op.targets[0].id, id);
    EXPECT_EQ(op.targets[0].remapped, remapped);
  }

  CFrameChangeSummary summary;
  IFrameType* type_ = nullptr;
};

// --- applying one plank ----------------------------------------------------------------

TEST_F(Propagation, APlanksOperationsGoAsTheirReactionsAsk) {
  struct Case {
    int reaction;
    bool deleting;
    bool autoUpdate;
    std::size_t ops;
    int machinings;
  } cases[] = {
      {kOpKeep, false, true, 1, 1}, {kOpRemoveKeepMachinings, false, true, 0, 1}, {kOpRemoveAndUndo, false, true, 0, 0},
      {kOpKeep, true, true, 0, 0},   // a plank to delete takes its operations' effects along
      {kOpKeep, true, false, 0, 1},  // unless they no longer update
  };
  for (const Case& c : cases) {
    OpPlank& plank = NewPlank();
    CFrameOpBase& op = AddMaster(plank, kOpSideCut);
    SetAutoUpdate(op, c.autoUpdate);
    const Int32 id = op.id;
    AddMc(plank, id);
    OpAppliers().sideCut = [&](CFrameOpBase&, IFramePlankHandler&, const CFrameOpEditBase*) { return c.reaction; };
    // Here the reaction no longer decides: the applier would answer kOpKeep in both deleting
    // cases, yet the operation goes, and autoUpdate settles whether its machining goes with it.
    if (c.deleting) plank.MarkDeleted(false);
    CFrameOpApplyCtx ctx;
    ApplyPlankOps(ctx, plank);
    EXPECT_EQ(ctx.plank, &plank);
    EXPECT_EQ(plank.GetOps().Count(), c.ops) << c.reaction << c.deleting << c.autoUpdate;
    EXPECT_EQ(McCount(plank, id), c.machinings) << c.reaction << c.deleting << c.autoUpdate;
  }
}

TEST_F(Propagation, AnOperationTakenOutByAnotherIsNotAppliedAndNoneTwice) {
  OpPlank& plank = NewPlank();
  const Int32 first = AddMaster(plank, kOpSideCut).id;
  AddMaster(plank, kOpSideCut);
  std::vector<Int32> applied;
  OpAppliers().sideCut = [&](CFrameOpBase& op, IFramePlankHandler& p, const CFrameOpEditBase*) {
    applied.push_back(op.id);
    std::size_t index = 0;
    // This shrinks the list while ApplyPlankOps is still going through it. The check on op.id
    // stops an operation from erasing itself during its own application.
    if (p.GetOps().FindOp(first, &index) != nullptr && op.id != first) p.GetOps().EraseAt(index);
    return kOpKeep;
  };
  CFrameOpApplyCtx ctx;
  ApplyPlankOps(ctx, plank);
  // The result depends on the later operation coming first: it runs, erases the earlier one, and
  // that is then never reached. In the opposite order, first would be recorded too.
  EXPECT_EQ(applied, std::vector<Int32>{first + 1});
  EXPECT_EQ(plank.GetOps().Count(), 1u);
}

// --- the close -------------------------------------------------------------------------

TEST_F(Propagation, ANewCutPairIsAppliedFromBothPiecesByTheSameClose) {
  OpPlank& a = NewPlank();
  OpPlank& b = NewPlank();
  AddPartner(a, AddMaster(a, kOpCut), b);
  std::vector<bool> fromMasters;
  OpAppliers().cut = [&](CFrameOpBase&, IFramePlankHandler&, IFramePlankHandler&, CFrameOpBase&, bool fromMaster,
                         const CFrameOpEditBase*) {
    fromMasters.push_back(fromMaster);
    return kOpKeep;
  };
  // No summary is passed, so the two calls come from the operations being new, not from a plank
  // listed as changed.
  ASSERT_TRUE(env->Close());
  ASSERT_EQ(fromMasters.size(), 2u) << "the master's piece and the partner's piece";
  // The order of the two sides is left open; the test only asks for one call from each.
  EXPECT_NE(fromMasters[0], fromMasters[1]);
  EXPECT_EQ(a.GetOps().Count() + b.GetOps().Count(), 2u);
}

// A cut master on A changes its partner B, which the close opens on the way; B's
// own groove is applied in the second step unless B is projection-only.
TEST_F(Propagation, PartnersAChangedPlankChangedAreAppliedOneStepFurther) {
  for (bool projectionOnly : {false, true}) {
    NewEnv();
    ResetOpAppliers();
    OpPlank& a = NewPlank();
    OpPlank& b = NewPlank();
    AddPartner(a, AddMaster(a, kOpCut), b);
    AddMaster(b, kOpGroove);
    // The guids are kept because a and b belong to the environment that NewEnv ends below.
    const API_Guid guidA = a.Guid(), guidB = b.Guid();
    ASSERT_TRUE(env->Close());
    // Declared only after the first close, so that both runs start from the same saved pair and
    // groove.
    if (projectionOnly) ProjectionOnly().insert(guidB);

    NewEnv();
    ResetOpAppliers();  // the first close applied the new pair and groove
    OpAppliers().cut = [&](CFrameOpBase&, IFramePlankHandler&, IFramePlankHandler& partner, CFrameOpBase&,
                           bool fromMaster, const CFrameOpEditBase*) {
      // Only the call from A's side moves its partner, which is B. Without the check, a call from
      // B's side would move A in turn.
      if (fromMaster) partner.Move(0.1, 0, 0);
      return kOpKeep;
    };
    CFrameChangeSummary changed;
    // Only A is named as changed. B's groove can therefore be reached only through the change the
    // cut makes to B.
    changed.changedMasters.insert(guidA);
    ASSERT_TRUE(env->Close(&changed));
    EXPECT_EQ(OpAppliers().grooveCalls, projectionOnly ? 0 : 1) << projectionOnly;
    // Read from the host, not from a handler, so the moved position counts only if the close has
    // written it.
    HostElementRecord moved{};
    kl::GetElemByGuidX(0, guidB, moved);
    // B is the plank made last and stood at x = planks − 1. With planks at 2, the expected
    // position is 1 + 0.1 = 1.1.
    EXPECT_NEAR(moved.object.pos.x, double(planks - 1) + 0.1, 1e-9) << "the partner's change is saved";
  }
}

// --- copies ----------------------------------------------------------------------------

TEST_F(Propagation, LapPairCopiedTogetherIsLappedToItselfAndOneCopiedAloneKeepsTheMachiningsOnly) {
  OpPlank& male = NewPlank();
  OpPlank& female = NewPlank();
  CFrameOpBase& master = AddMaster(male, kOpLap);
  CFrameOpBase& partner = AddPartner(male, master, female);
  const Int32 masterId = master.id, partnerId = partner.id;
  Drill(male, masterId);
  Drill(female, partnerId);

  std::vector<mctest::TestPlank*> pair = DragCopy({&male, &female}, {0, 1, 0});
  ASSERT_TRUE(env->Close(&summary));
  ASSERT_EQ(pair[0]->GetOps().Count(), 1u);
  ASSERT_EQ(pair[1]->GetOps().Count(), 1u);
  // The copies keep the operation ids of their sources; only the plank in each target changes, to
  // the other copy.
  ExpectTarget(pair[0]->GetOps().At(0), pair[1]->Guid(), partnerId, 1);
  ExpectTarget(pair[1]->GetOps().At(0), pair[0]->Guid(), masterId, 1);
  EXPECT_EQ(McCount(*pair[0], masterId), 1);
  EXPECT_EQ(McCount(*pair[1], partnerId), 1);
  for (mctest::TestPlank* copy : pair)
    EXPECT_EQ(copy->flags & (kElemFlagOpsReceived | kElemFlagOpsHandedOn), kElemFlagOpsReceived | kElemFlagOpsHandedOn);
  // The source pair still points to itself, and its entry is not marked as remapped.
  ExpectTarget(female.GetOps().At(0), male.Guid(), masterId, 0);

  // The male alone, in a later edit.
  const API_Guid maleGuid = male.Guid();
  // Without this the first pair of copies would still be in the summary, and the male would count
  // as copied twice.
  summary.Clear();
  NewEnv();
  IFramePlankHandler& copy = *DragCopy({GetPlankX(maleGuid, true)}, {0, 3, 0})[0];
  ASSERT_TRUE(env->Close(&summary));
  EXPECT_EQ(copy.GetOps().Count(), 0u) << "the relation it brought along in its data block is the source's";
  EXPECT_EQ(McCount(copy, masterId), 1);
}

TEST_F(Propagation, AGroovedPlankCopiedAddsATargetToTheOperatorsMaster) {
  OpPlank& op = NewPlank();
  OpPlank& grooved = NewPlank();
  CFrameOpBase& master = AddMaster(op, kOpGroove);
  const Int32 masterId = master.id;
  const Int32 partnerId = AddPartner(op, master, grooved).id;
  Drill(grooved, partnerId);
  mctest::TestPlank& copy = *DragCopy({&grooved}, {0, 1, 0})[0];
  ASSERT_TRUE(env->Close(&summary));

  ASSERT_EQ(master.targets.size(), 2u);
  EXPECT_EQ(master.targets[1].plank, copy.Guid());
  // Both targets carry the same id, since the copied partner keeps its own; the plank guid tells
  // them apart.
  EXPECT_EQ(master.targets[1].id, partnerId);
  EXPECT_EQ(master.targets[1].remapped, 1);
  ASSERT_EQ(copy.GetOps().Count(), 1u);
  ExpectTarget(copy.GetOps().At(0), op.Guid(), masterId, 0);
  EXPECT_EQ(McCount(copy, partnerId), 0) << "made again by the next application";
}

TEST_F(Propagation, AnOperatorCopiedTwiceKeepsTheGrooveOnTheFirstCopyOnly) {
  OpPlank& op = NewPlank();
  OpPlank& grooved = NewPlank();
  CFrameOpBase& master = AddMaster(op, kOpGroove);
  const Int32 masterId = master.id;
  AddPartner(op, master, grooved);
  Drill(op, masterId);
  // Two separate drags of one source, collected in the same summary, so the close sees both copies
  // at once.
  mctest::TestPlank* copies[2] = {DragCopy({&op}, {0, 1, 0})[0], DragCopy({&op}, {0, 2, 0})[0]};
  ASSERT_EQ(summary.CopyCount(op.Guid()), 2u);
  ASSERT_TRUE(env->Close(&summary));

  // The first in the summary's order of new elements takes the groove over.
  if (kl::GuidLess()(copies[1]->Guid(), copies[0]->Guid())) std::swap(copies[0], copies[1]);
  ASSERT_EQ(copies[0]->GetOps().Count(), 1u);
  CFrameOpBase& kept = copies[0]->GetOps().At(0);
  EXPECT_EQ(kept.id, masterId);
  EXPECT_EQ(McCount(*copies[0], masterId), 0) << "made again by the next application";
  EXPECT_EQ(copies[1]->GetOps().Count(), 0u);
  EXPECT_EQ(McCount(*copies[1], masterId), 0);
  // The grooved plank, not copied, gets a partner of its own for the first copy.
  ASSERT_EQ(grooved.GetOps().Count(), 2u);
  CFrameOpBase& added = grooved.GetOps().At(1);
  ExpectTarget(added, copies[0]->Guid(), masterId, 1);
  // The target plank is still the source's, but its partner there is now the added one, so the id
  // changes and the entry counts as remapped.
  ExpectTarget(kept, grooved.Guid(), added.id, 1);
  EXPECT_EQ(master.targets.size(), 1u) << "the source's relation stands";
}

TEST_F(Propagation, ATenonCopyShiftedAlongItsAxisLosesItsTargetOneMovedAsideGetsANewPartner) {
  // An offset of 0.0005 across the axis is small enough to count as no move aside, so the third
  // case ends like the first: the copy loses its operation and the beam keeps its single partner.
  struct Case {
    FrameVec offset;
    bool withPartner;
    std::size_t copyOps;
    std::size_t partnerOps;
  } cases[] = {
      {{0.5, 0, 0}, false, 0, 1},  // along the axis: the copy would share the mortise
      {{0, 1, 0}, false, 1, 2},    // aside: the beam gets a second mortise
      {{0, 0, 0.0005}, false, 0, 1},
      {{0, 1, 0}, true, 1, 1},  // copied with its partner: the copies are joined
  };
  for (const Case& c : cases) {
    summary.Clear();
    NewEnv();
    OpPlank& post = NewPlank();
    OpPlank& beam = NewPlank();
    CFrameOpBase& master = AddMaster(post, kOpTenon);
    const Int32 masterId = master.id;
    const Int32 partnerId = AddPartner(post, master, beam).id;
    // The post goes first, so copies[0] is its copy and copies[1], if there is one, the beam's.
    std::vector<IFramePlankHandler*> sources{&post};
    if (c.withPartner) sources.push_back(&beam);
    std::vector<mctest::TestPlank*> copies = DragCopy(sources, c.offset);
    ASSERT_TRUE(env->Close(&summary));

    IFramePlankHandler& copy = *copies[0];
    ASSERT_EQ(copy.GetOps().Count(), c.copyOps) << c.offset.x << c.offset.y;
    // This is the source beam. When it is copied along, the new relation lands on its copy and the
    // source stays at one operation.
    EXPECT_EQ(beam.GetOps().Count(), c.partnerOps) << c.offset.x << c.offset.y;
    if (c.copyOps == 0) continue;
    CFrameOpBase& copied = copy.GetOps().At(0);
    EXPECT_EQ(copied.id, masterId);
    if (c.withPartner) {
      ExpectTarget(copied, copies[1]->Guid(), partnerId, 1);
      ExpectTarget(copies[1]->GetOps().At(0), copy.Guid(), masterId, 1);
    } else {
      // Index 0 is the partner of the source post; the one made for the copy comes after it.
      CFrameOpBase& made = beam.GetOps().At(1);
      EXPECT_TRUE(!made.IsMaster());
      ExpectTarget(made, copy.Guid(), masterId, 1);
      ExpectTarget(copied, beam.Guid(), made.id, 1);
    }
  }
}

// A copy the user mirrored before it had operations reacts to the mirror once it has.
TEST_F(Propagation, ACopyMirroredWhileEmptyGetsTheMirrorReactions) {
  OpPlank& male = NewPlank();
  OpPlank& female = NewPlank();
  CFrameOpBase& lap = AddMaster(male, kOpLap);
  const Int32 side = 2;
  // The record is a plain byte buffer, so the field is written and read with memcpy at its offset.
  std::memcpy(lap.record.data() + oprec::kLapCutSide, &side, sizeof side);
  AddPartner(male, lap, female);
  std::vector<mctest::TestPlank*> copies = DragCopy({&male, &female}, {0, 1, 0});
  // Stands in for the mirroring: the copy is noted as emptied before the close gives it its
  // operations.
  env->NoteOpsEmptied(copies[0]);
  ASSERT_TRUE(env->Close(&summary));
  auto cutSide = [](IFramePlankHandler& plank) {
    Int32 value = 0;
    std::memcpy(&value, plank.GetOps().At(0).record.data() + oprec::kLapCutSide, sizeof value);
    return value;
  };
  ASSERT_EQ(copies[0]->GetOps().Count(), 1u);
  // The mirror turns cut side 2 into 4 on the noted copy, while the source keeps 2.
  EXPECT_EQ(cutSide(*copies[0]), 4);
  EXPECT_EQ(cutSide(male), 2);
  EXPECT_FALSE(env->UnnoteOpsEmptied(copies[0])) << "taken out of the set";
}

// --- new tenon relations ---------------------------------------------------------------------

TEST_F(Propagation, ATenonPairIsMadeOncePerPartnerEntry) {
  OpPlank& post = NewPlank();
  OpPlank& beam = NewPlank();
  OpPlank& other = NewPlank();
  CFrameAdjustSettings settings{false};
  settings.joint.makeOps = 1;
  settings.joint.len = 0.05;
  // The id is drawn before any master exists. The first call makes the master under it, and later
  // calls with the same id add their targets to that master.
  const Int32 masterId = post.GetOps().NewOpId();
  CFrameJointPartner joint;
  const Int32 id = CreateTenonOpPair(joint, beam, settings, post, masterId, true);
  EXPECT_EQ(joint.opId, id);
  EXPECT_EQ(CreateTenonOpPair(joint, beam, settings, post, masterId, true), id) << "cached";
  // A new entry holds no cached id, so this call makes a partner on the other plank instead of
  // returning the first one.
  CFrameJointPartner second;
  const Int32 otherId = CreateTenonOpPair(second, other, settings, post, masterId, true);

  ASSERT_EQ(post.GetOps().Count(), 1u);
  auto& master = static_cast<CFrameOpTenon&>(post.GetOps().At(0));
  EXPECT_EQ(master.id, masterId);
  EXPECT_EQ(master.GetEnd(post), -1);
  EXPECT_NEAR(master.GetParams().len, 0.05, 1e-12);
  // Three calls leave two targets: the repeated one for the beam added nothing.
  ASSERT_EQ(master.targets.size(), 2u);
  EXPECT_EQ(master.targets[0].plank, beam.Guid());
  EXPECT_EQ(master.targets[0].id, id);
  EXPECT_EQ(master.targets[1].plank, other.Guid());
  EXPECT_EQ(master.targets[1].id, otherId);
  ASSERT_EQ(beam.GetOps().Count(), 1u);
  EXPECT_FALSE(beam.GetOps().At(0).IsMaster());
  ExpectTarget(beam.GetOps().At(0), post.Guid(), masterId, 0);

  // Re-applying hands out the ids it holds; without operations nothing is made.
  CFrameTenonReapply reapply;
  reapply.partners[other.Guid()] = 7;
  settings.reapply = &reapply;
  CFrameJointPartner fresh;
  EXPECT_EQ(CreateTenonOpPair(fresh, other, settings, post, masterId, true), 7);
  // The beam is not in the map, so the answer is 0, although the same entry was just answered with
  // 7 for the other plank.
  EXPECT_EQ(CreateTenonOpPair(fresh, beam, settings, post, masterId, true), 0);
  // Cleared so that the next call tests makeOps = 0 alone.
  settings.reapply = nullptr;
  settings.joint.makeOps = 0;
  EXPECT_EQ(CreateTenonOpPair(fresh, beam, settings, post, masterId, true), 0);
  EXPECT_EQ(beam.GetOps().Count() + other.GetOps().Count(), 2u);
}

TEST_F(Propagation, ThePartnerFaceIsTheRecordedOneElseTheFaceInThePlaneElseAnEnd) {
  CPlanePoly faces[6];
  // Face i lies in the plane z = i, so a plane's distance tells which face it should match.
  for (int i = 0; i < 6; ++i) faces[i].plane = {0, 0, 1, -double(i)};
  const PlaneEq begin{1, 0, 0, 0}, end{1, 0, 0, -2};
  struct Case {
    Int32 face;
    PlaneEq plane;
    int index;
  } cases[] = {
      {3, {0, 1, 0, 0}, 2},        // recorded
      {7, {0, 0, 1, -1}, 6},       // recorded but no face: none
      {0, {0, 0, 1, -3}, 3},       // the face in the plane
      {0, {0, 0, -1, 3.0005}, 3},  // the other way round, within 0.001
      {0, {-1, 0, 0, 0}, 4},       // the begin plane
      {0, {1, 0, 0, -2}, 5},       // the end plane
      {0, {0, 1, 0, 0}, -1},
  };
  // A recorded face counts from 1, so 3 gives index 2, and 0 means none is recorded. In the fourth
  // case −z + 3.0005 = 0 is z = 3.0005, which is 0.0005 from face 3 and so matches. The begin and
  // end planes give the fixed indices 4 and 5, whatever planes those faces have here.
  for (const Case& c : cases) {
    CFrameJointPartner partner;
    partner.face = c.face;
    partner.endPlanes[0] = begin;
    partner.endPlanes[1] = end;
    // A value no case expects, so an index left unset would show.
    int index = 99;
    const CPlanePoly* face = partner.FindPartnerFace(faces, c.plane, index);
    EXPECT_EQ(index, c.index) << c.face << " " << c.plane.d;
    // Index 6, from the recorded face 7, lies past the six faces, so the pointer is null although
    // the index is still reported.
    EXPECT_EQ(face, c.index >= 0 && c.index < 6 ? &faces[c.index] : nullptr) << c.face << " " << c.plane.d;
  }
}

}  // namespace
