/*
 * Drives the save logic of CFrameElemBase against the test host and checks both its answers and
 * the host calls it makes. The table tests open or create a handler, apply one edit, trace the
 * host slots used during SaveElem, and compare the counts with the table. The other tests cover
 * handlers and record blocks that borrow an owner's record, mask and parameters, the original kept
 * by CFrameObjData, and the number of parameter list copies and leases. Cases within a test share
 * the same plank, so what one case saves is what the next one opens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/OpEnv.hpp"
#include "CoreFixture.hpp"
#include "EnvTestSupport.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamHandler.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

// The smallest concrete handler. UpdateBeforeSave contributes kSaveNothing, so any other answer a
// test sees comes from the edit and the base class, not from this override.
class SaveHandler : public CFrameElemBase {
 public:
  // Returned by PrepareSave. Clearing it makes the kind refuse, and SaveElem must then answer
  // kSaveNothing although iWidth was edited.
  bool prepare = true;

 protected:
  bool PrepareSave(bool, bool) override { return prepare; }
  void AfterSave(int) override {}
  int UpdateBeforeSave() override { return kSaveNothing; }
};

// Gives each test a fresh plank whose iWidth is 0.045, plus a wall as an element that is no
// library-part object.
struct ElemBase_ : coretest::CoreFixture {
  Int32 part = 0;
  API_Guid plank{}, wall{};

  // The library part is added before the plank, because MakeObject needs its index.
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Plank", GS::Guid::Generate(), 1.0, 0.1,
                                                 {SpHost::NumberParam("iWidth", HostParType::Length, 0.045)}));
    plank = Test().Create(SpHost::MakeObject(part, {0, 0}, 0, 1, 0.1));
    wall = Test().Create(SpHost::MakeWall({0, 5}, {4, 5}, 0.3, 2.7));
  }
  // The record is a local that ends with this call, so the returned handler has to work on its own
  // buffers, which is what OpenElem gives it.
  std::unique_ptr<SaveHandler> Open(const API_Guid& guid) {
    auto h = std::make_unique<SaveHandler>();
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, guid, rec);
    h->OpenElem(&rec);
    return h;
  }
  // No host element exists yet, so Guid() stays null until a save with doSave true creates one.
  std::unique_ptr<SaveHandler> New() {
    auto h = std::make_unique<SaveHandler>();
    coretest::OpenNewObject(*h, part);
    return h;
  }
};

// Raises iWidth from the 0.045 of the fixture to 0.2. A failed ASSERT here leaves only this
// helper, and the calling test carries on.
void Widen(CFrameElemBase& h) { ASSERT_TRUE(h.GetParams().SetNum("iWidth", 0.2)); }

TEST_F(ElemBase_, SaveElemAnswersAndTheHostCallsItMakes) {
  using Slot = HostAPI::Slot;
  // One row is one SaveElem call: how the handler is obtained, the edit made before it, and the
  // answer and host call counts expected from it. With doSave false the answer must be the one a
  // real save would give, while all three counts stay 0.
  const struct Case {
    const char* name;
    bool newElement;
    bool onWall;
    std::function<void(SaveHandler&)> edit;
    bool doSave;
    int answer;
    int creates, changes, dataWrites;
  } cases[] = {
      {"nothing changed", false, false, [](SaveHandler&) {}, true, kSaveNothing, 0, 0, 0},
      {"never-save flag", false, false, [](SaveHandler& h) { Widen(h), h.flags |= kElemFlagNeverSave; }, true,
       kSaveNothing, 0, 0, 0},
      {"the kind refuses", false, false, [](SaveHandler& h) { Widen(h), h.prepare = false; }, true, kSaveNothing, 0, 0,
       0},
      {"in a hotlink", false, false, [&](SaveHandler& h) { Widen(h), h.Elem().header.hotlinkGuid = wall; }, true,
       kSaveNothing, 0, 0, 0},
      {"delete requested", false, false, [](SaveHandler& h) { Widen(h), h.MarkDeleted(false); }, true, kSaveDeleted, 0,
       0, 0},
      {"not a library-part object", false, true,
       [](SaveHandler& h) { h.Elem().wall.thickness = 0.5, h.Mask().wall.thickness = 1; }, true, kSaveNothing, 0, 0, 0},
      {"new, dry run", true, false, [](SaveHandler&) {}, false, kSaveCreated, 0, 0, 0},
      {"new", true, false, [](SaveHandler&) {}, true, kSaveCreated, 1, 0, 0},
      {"new with data blocks", true, false, [](SaveHandler& h) { h.GetOwnData().store.SetChunk("TEST", 3, 1, "abc"); },
       true, kSaveCreated, 1, 0, 1},
      {"changed parameters, dry run", false, false, Widen, false, kSaveChanged, 0, 0, 0},
      {"changed parameters", false, false, Widen, true, kSaveChanged, 0, 1, 0},
      {"own data only", false, false, [](SaveHandler& h) { h.GetOwnData().store.SetChunk("TEST", 3, 1, "abc"); }, true,
       kSaveChanged, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameOpEnv env;
    // Only one row uses the wall. Its thickness is both changed and masked, yet the answer must be
    // kSaveNothing with no host change.
    std::unique_ptr<SaveHandler> h = c.newElement ? New() : Open(c.onWall ? wall : plank);
    c.edit(*h);
    // Copied after the edit but before SaveElem, so that a later difference can only come from
    // SaveElem itself.
    const HostElementMask marked = h->Mask();
    int answer = -1;
    // Only the calls made inside the lambda are traced, so the host reads done by opening and
    // editing do not enter the counts.
    const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] { answer = h->SaveElem(c.doSave, true); });
    EXPECT_EQ(answer, c.answer);
    const auto count = [&](Slot s) { return int(std::count(trace.begin(), trace.end(), int(s))); };
    EXPECT_EQ(count(Slot::HostElementCreate), c.creates);
    EXPECT_EQ(count(Slot::HostElementChange), c.changes);
    EXPECT_EQ(count(Slot::HostElementSetUserData), c.dataWrites);
    EXPECT_EQ(count(Slot::HostElementAttachObserver), c.creates) << "a created element is observed";
    if (c.newElement) {
      // A real save gives the new element its guid, while a dry run must leave it null.
      EXPECT_EQ(IsNullGuid(h->Guid()), !c.doSave);
    }
    // Applies to real saves that wrote something. The second SaveElem runs outside the trace, so
    // it does not disturb the counts checked above.
    if (c.doSave && c.answer != kSaveNothing && c.answer != kSaveDeleted) {
      HostElementMask zero{};
      EXPECT_EQ(std::memcmp(&h->Mask(), &zero, sizeof zero), 0) << "a save zeroes the mask";
      EXPECT_EQ(h->SaveElem(true, true), kSaveNothing) << "saved: nothing left";
    }
    if (!c.doSave && c.answer == kSaveChanged) {
      EXPECT_NE(std::memcmp(&h->Mask(), &marked, sizeof marked), 0) << "a dry run marks the level";
    }
    env.End();
  }
}

// A saved element flagged to come to the front gets the host's bring-to-front in
// the same step; elements already in front, unsaved ones and dry runs do not.
TEST_F(ElemBase_, BringToFrontFollowsASave) {
  using Slot = HostAPI::Slot;
  // Asks the host again each time instead of trusting the handler's record, which is checked
  // separately below.
  const auto hostOrder = [](const API_Guid& g) {
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, g, rec);
    return int(rec.object.drwIndex);
  };
  // No row of the table opens this object, so none of them brings it to the front before the sweep
  // uses it.
  const API_Guid back = Test().Create(SpHost::MakeObject(part, {3, 0}, 0, 1, 0.1));  // for the sweep
  // The "changed" row expects one tool call, which would be wrong if the plank were already at 14.
  ASSERT_LT(hostOrder(plank), 14);
  // The order of the rows matters: "changed" brings the plank to 14, and "already in front" then
  // relies on that to expect no tool call. That last row sets iWidth to the 0.2 already saved and
  // must still answer kSaveChanged.
  const struct Case {
    const char* name;
    bool newElement;
    std::function<void(SaveHandler&)> edit;
    bool doSave;
    int answer;
    int tools;      // 'OFR0' calls
    int order;      // the host's drawing order afterwards (-1: as before)
    bool flagLeft;  // the flag is still set
  } cases[] = {
      {"nothing to save", false, [](SaveHandler&) {}, true, kSaveNothing, 0, -1, true},
      {"dry run", false, Widen, false, kSaveChanged, 0, -1, true},
      {"new", true, [](SaveHandler&) {}, true, kSaveCreated, 1, 14, false},
      {"changed", false, Widen, true, kSaveChanged, 1, 14, false},
      {"already in front", false, Widen, true, kSaveChanged, 0, 14, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameOpEnv env;
    std::unique_ptr<SaveHandler> h = c.newElement ? New() : Open(plank);
    c.edit(*h);
    h->flags |= kElemFlagBringToFront;
    // A new element has no guid to ask for yet. The 0 is never compared, because the "new" row
    // names its order outright.
    const int before = c.newElement ? 0 : hostOrder(h->Guid());
    int answer = -1;
    const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] { answer = h->SaveElem(c.doSave, true); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), int(Slot::HostElementTool)), c.tools);
    EXPECT_EQ((h->flags & kElemFlagBringToFront) != 0, c.flagLeft);
    if (!IsNullGuid(h->Guid())) {
      EXPECT_EQ(hostOrder(h->Guid()), c.order < 0 ? before : c.order);
    }
    if (c.tools != 0) {
      EXPECT_EQ(h->Elem().object.drwIndex, 14) << "the handler's record follows the host";
    }
    env.End();
  }
  // A refused bring-to-front fails the command as a whole, like a refused save.
  AllowUnansweredPrompts();
  // The element is read afresh inside the lambda. Add takes ownership of the handler, so h must
  // not be used after it, and the lambda makes no SaveElem call of its own.
  const SpTest::SweepReport r = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv& env) {
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, back, rec);
    auto h = std::make_unique<SaveHandler>();
    h->OpenElem(&rec);
    Widen(*h);
    h->flags |= kElemFlagBringToFront;
    env.GetContainer().Add(std::move(h));
  });
  // Without this check a sweep that provoked no failure at all would pass unnoticed.
  EXPECT_GT(r.failures, 0u);
}

// A handler on an owner's buffers edits and saves the owner's record, mask and
// parameters; opened again, it has its own back and leaves the owner's alone.
TEST_F(ElemBase_, OpenOnBuffersWorksOnTheOwnersRecordMaskAndParameters) {
  CFrameOpEnv env;
  HostElementRecord record{};
  kl::GetElemByGuidX(0, plank, record);
  HostElementMask mask{};
  kl::CParamHandler params;
  ASSERT_TRUE(params.OpenElem(record, true, false));
  SaveHandler h;
  // The handler works directly on these three objects, so they must outlive its use of them.
  h.OpenOnBuffers(record, &mask, params);
  EXPECT_FALSE(h.OnOwnBuffers());
  // The plank was created at x 0, so the owner's record must now read 1 and the mask must show the
  // position as touched.
  h.Move(1, 0, 0);
  Widen(h);
  EXPECT_EQ(record.object.pos.x, 1);
  EXPECT_NE(mask.bytes[offsetof(HostObjectPart, pos)], 0);
  double width = 0;
  ASSERT_TRUE(params.GetNum("iWidth", width));
  EXPECT_EQ(width, 0.2) << "the owner's parameters";
  EXPECT_EQ(h.SaveElem(true, false), kSaveChanged);
  HostElementRecord saved{};
  kl::GetElemByGuidX(0, plank, saved);
  EXPECT_EQ(saved.object.pos.x, 1);

  // Opening again detaches the handler. The saved x of 1 becomes 2 in its own record, while the
  // owner's record stays at 1.
  h.OpenElem(&saved);
  EXPECT_TRUE(h.OnOwnBuffers());
  h.Move(1, 0, 0);
  EXPECT_EQ(record.object.pos.x, 1) << "the owner's record is no longer used";
  EXPECT_NE(params.OpenedKind(), kl::CParamHandler::Closed) << "nor are its parameters discarded";
  // Never written to, this serves as an all-zero reference. The save above zeroed the lender's
  // mask, so any mark found there later would have come from a handler that should not touch it.
  HostElementMask own{};
  SaveHandler withOwnMask;
  // With a null mask the handler still edits the owner's record but marks its changes in a mask of
  // its own.
  withOwnMask.OpenOnBuffers(record, nullptr, params);
  withOwnMask.Move(0, 1, 0);
  EXPECT_EQ(std::memcmp(&mask, &own, sizeof mask), 0) << "the lender's mask is not used";
  EXPECT_NE(withOwnMask.Mask().bytes[offsetof(HostObjectPart, pos)], 0) << "its own mask";
  // The parameters were opened by the test, not by a handler, so the test has to discard them.
  params.Discard();
  env.End();
}

// The record block remembers the original once (header, and the parameters where
// its owner keeps them); an ID becomes the stored one at the next store; Clear
// empties everything and gives the block its own buffers back.
TEST_F(ElemBase_, ObjDataStoresTheOriginalOnceAndClearEmptiesIt) {
  HostElementRecord record{};
  kl::GetElemByGuidX(0, plank, record);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    CFrameObjData d;
    d.keepSavedParams = keep;
    d.Elem() = record;
    ASSERT_TRUE(d.Params().OpenElem(record, true, false));
    // The first store takes the header, and also the parameters when keepSavedParams is set,
    // before anything is edited.
    d.StoreOriginal();
    ASSERT_TRUE(d.HoldsOriginal());
    EXPECT_EQ(std::memcmp(d.HeaderCopy(), record.bytes, CFrameObjData::kHeaderCopySize), 0);
    EXPECT_EQ(d.SavedParams().OpenedKind() != kl::CParamHandler::Closed, keep);
    d.Elem().object.pos.x += 2;
    d.Params().SetNum("iWidth", 0.2);
    // The ID stays pending, and StoredId() stays empty, until the next StoreOriginal.
    d.SetPendingId("P-1");
    EXPECT_EQ(d.StoredId(), "");
    // The second store must do two different things: leave the header and kept parameters as first
    // read, so iWidth is still 0.045 and not 0.2, and yet promote the pending ID.
    d.StoreOriginal();
    EXPECT_EQ(std::memcmp(d.HeaderCopy(), record.bytes, CFrameObjData::kHeaderCopySize), 0) << "kept as first read";
    if (keep) {
      double width = 0;
      ASSERT_TRUE(d.SavedParams().GetNum("iWidth", width));
      EXPECT_EQ(width, 0.045);
    }
    EXPECT_EQ(d.StoredId(), "P-1");
    EXPECT_FALSE(d.HasPendingId());

    HostElementRecord outside = record;
    kl::CParamHandler outsideParams;
    ASSERT_TRUE(outsideParams.OpenElem(record, true, false));
    // Borrowed buffers are attached so that Clear can be seen to let go of them without closing
    // the lender's parameters.
    d.PointAt(outside, nullptr, outsideParams);
    EXPECT_EQ(&d.Elem(), &outside);
    d.Clear();
    EXPECT_TRUE(d.OnOwnBuffers());
    EXPECT_FALSE(d.HoldsOriginal());
    EXPECT_EQ(d.Elem().header.typeID, 0);
    EXPECT_EQ(d.Params().OpenedKind(), kl::CParamHandler::Closed);
    EXPECT_EQ(d.SavedParams().OpenedKind(), kl::CParamHandler::Closed);
    EXPECT_EQ(d.StoredId(), "");
    EXPECT_NE(outsideParams.OpenedKind(), kl::CParamHandler::Closed) << "the lender's parameters stay";
    outsideParams.Discard();
  }
}

}  // namespace

namespace {

// The kept parameters read the element's list in place as the parameters do: an
// open that only reads copies no list, kept or not; an edit and save copies one, the
// edit's own; the kept parameters read the values as opened, after the save too.
TEST_F(ElemBase_, KeptParametersCopyNoList) {
  for (const bool keep : {false, true})
    for (const bool edit : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "keep " << keep << ", edit " << edit);
      CFrameOpEnv env;
      // Both counters are taken as baselines and compared by difference, since earlier passes of
      // the loop have already copied a list.
      const std::size_t live = Host().LiveParamLeases();
      const std::size_t copies = kl::ParamListCopies();
      auto h = std::make_unique<SaveHandler>();
      // Set before OpenElem, so that the flag is in force when the element is read.
      h->ObjData().keepSavedParams = keep;
      HostElementRecord rec{};
      kl::GetElemByGuidX(0, plank, rec);
      h->OpenElem(&rec);
      EXPECT_EQ(kl::ParamListCopies(), copies) << "opened";
      // Read from the element rather than assumed, because edits add up over the passes: 0.045 is
      // saved as 0.055 in the second pass, and the fourth pass starts from 0.055 and saves 0.065.
      const double opened = h->GetParams().GetNumX("iWidth");
      if (edit) {
        ASSERT_TRUE(h->GetParams().SetNum("iWidth", opened + 0.01));
        EXPECT_EQ(h->SaveElem(true, true), kSaveChanged);
      }
      EXPECT_EQ(kl::ParamListCopies() - copies, edit ? 1u : 0u);
      if (keep) {
        EXPECT_EQ(h->ObjData().SavedParams().GetNumX("iWidth"), opened);
      }
      // The handler must be gone before the leases are counted, or those it still holds would show
      // up as live.
      h.reset();
      EXPECT_EQ(Host().LiveParamLeases(), live) << "every lease given back";
      env.End();
    }
}

}  // namespace
