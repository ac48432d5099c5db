/*
 * Keeps a plank's operations in memory between the FROD block of its chunk store and the commands
 * that add, remove, copy and move them. Loading fills the list or, for a block it cannot read,
 * leaves it empty and marks it refused; from then on nothing can be added and saving leaves the
 * stored bytes alone. Operations refer to counterparts on partner planks by plank guid and
 * operation id, so removing, copying or moving one also edits the partners' containers. Two
 * counters hand out operation and machining ids, and saving compares the machining counter with
 * its value at load.
 */
#include "Plank/OpContainer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "Plank/ElemBase.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/PlankHandler.hpp"
#include "KlHost/ChunkStore.hpp"
#include "Plank/McList.hpp"

namespace {

constexpr char kTag[4] = {'F', 'R', 'O', 'D'};

// A null plank counts as having no machinings, so a removal that asks for kOpRmWhileMachined is
// not held back by it.
bool HasMachiningOf(IFramePlankHandler* plank, Int32 opId) {
  return plank != nullptr && plank->GetMcList().FindByOp(opId) != nullptr;
}

bool IsNull(const API_Guid& g) { return g == API_Guid{}; }

bool HoldsMachiningId(const CFrameMcList& list, Int32 id) {
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& mc = list.At(i);
    // The parameter is a double, so its range is tested before it is read as an integer.
    // Machinings whose usesId is 0 are passed over, whatever that parameter holds.
    if (mc.usesId != 0 && IsStoredMachiningId(mc.par[kMcIdPar]) && McInt(mc.par[kMcIdPar]) == id) return true;
  }
  return false;
}

}  // namespace

// Zero passes, although NewMachiningId hands out ids from 1 up. NaN and infinities fail at
// isfinite, and the upper bound itself is allowed.
bool IsStoredMachiningId(double id) { return std::isfinite(id) && id >= 0 && id <= double(kOpIdLimit); }

IFramePlankHandler* CFrameOpContainer::OwnerPlank() const { return owner_ != nullptr ? owner_->ToPlank() : nullptr; }

void CFrameOpContainer::Clear() {
  ops_.clear();
  refused_ = false;
  opCounter_ = mcCounter_ = mcCounterAtLoad_ = largestMcIdAtLoad_ = 0;
}

// --- the block -----------------------------------------------------------------------------

void CFrameOpContainer::ReadBlock(const void* data, UInt32 size) {
  CMemReader reader(data, size);
  std::unordered_set<Int32> ids;
  ReadOpBlock(
      reader,
      [this](const SFrameOpBlockHeader& header) {
        opCounter_ = header.opCounter;
        mcCounter_ = header.mcCounter;
        ops_.reserve(std::size_t(header.count));  // bounded by the bytes left
      },
      [this, &ids](const SFrameOpHead& head, CMemReader& record) -> std::vector<CFrameOpTarget>& {
        // An id names one operation: a partner's counterpart and the machinings find
        // it by its id, so a block that repeats one is damaged.
        if (!ids.insert(head.id).second)
          throw std::runtime_error("FROD block: operation id " + std::to_string(head.id) + " stored twice");
        // The type decides the class, so the object must exist before its own data can be read.
        std::unique_ptr<CFrameOpBase> op = CFrameOpBase::CreateInstance(head.type);
        op->id = head.id;
        op->savedTargetCount = head.targetCount;
        op->savedDataSize = head.dataSize;
        std::copy(head.reserved, head.reserved + sizeof head.reserved, op->reserved);
        op->LoadOpData(record, UInt32(head.dataSize));
        ops_.push_back(std::move(op));
        // The reader fills the targets through this reference. It points into the operation on the
        // heap, so it stays good when ops_ later grows.
        return ops_.back()->targets;
      });
}

bool CFrameOpContainer::Load(const kl::CAcadChunkStore& store) {
  // Clear sets this to zero as well, so it is kept aside and put back, here and again after a
  // failed read.
  const Int32 largest = largestMcIdAtLoad_;  // set when the plank's list was read
  Clear();
  largestMcIdAtLoad_ = largest;
  const kl::CAcadChunk* header = nullptr;
  const void* data = store.GetChunk(kTag, &header);
  // Only version 0 is read. A plank with no block at all ends up empty but not refused, so it can
  // take operations and be saved.
  if (data != nullptr && header->version != 0) {
    Refuse("a version this add-on does not read: " + std::to_string(header->version));
  } else if (data != nullptr) {
    try {
      ReadBlock(data, header->length);
    } catch (const std::exception& e) {
      // Drops the operations read before the failure: a block counts as a whole or not at all.
      // Clear also resets refused_, so Refuse has to come after it.
      Clear();
      largestMcIdAtLoad_ = largest;
      Refuse(e.what());
    }
  }
  // The baseline for Save, which tells by it whether machining ids were drawn since loading.
  mcCounterAtLoad_ = mcCounter_;
  return true;
}

void CFrameOpContainer::Refuse(const std::string& what) {
  refused_ = true;
  if (owner_ != nullptr) owner_->LogRefusedPart("operations block FROD", what.c_str());
}

void CFrameOpContainer::Save(kl::CAcadChunkStore& store) {
  if (refused_) return;  // the block stays in the store as it was read
  // Ids may have been drawn for machinings that did not stay. If the list's largest id is still
  // the one at load, the counter goes back: loaded at 7 with largest id 5, one id drawn makes it
  // 8, and with the largest still 5 it is saved as 7.
  if (mcCounter_ != mcCounterAtLoad_) {
    IFramePlankHandler* plank = OwnerPlank();
    if (plank != nullptr && plank->ReadMcList().GetMaxId() == largestMcIdAtLoad_) mcCounter_ = mcCounterAtLoad_;
  }
  // A counter above zero keeps the block alive even without operations, so that ids used before
  // are not handed out again after the next load.
  if (ops_.empty() && opCounter_ == 0 && mcCounter_ == 0) {
    store.SetChunk(kTag, 0, 0, nullptr);
    return;
  }
  CMemWriter block;
  WriteOpBlockHeader(block, {opCounter_, Int32(ops_.size()), mcCounter_});
  for (const auto& op : ops_) {
    // The head holds the size of the data and stands before it, so the data is written to a buffer
    // of its own first.
    CMemWriter recordBytes;
    op->SaveOpData(recordBytes);
    op->savedTargetCount = Int32(op->targets.size());
    op->savedDataSize = Int32(recordBytes.GetTotal());
    SFrameOpHead head{op->type, op->id, op->savedTargetCount, op->savedDataSize, {}};
    // The reserved bytes go back as they were read, so a load and save does not lose them.
    std::copy(op->reserved, op->reserved + sizeof op->reserved, head.reserved);
    WriteOpHead(block, head);
    block.Append(recordBytes);
    WriteOpTargets(block, op->targets);
  }
  std::unique_ptr<char, void (*)(void*)> bytes(block.GetData(), std::free);
  store.SetChunk(kTag, Int32(block.GetTotal()), 0, bytes.get());
}

// --- operations ----------------------------------------------------------------------------

CFrameOpBase* CFrameOpContainer::FindOp(Int32 id, std::size_t* index) const {
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    if (ops_[i]->id != id) continue;
    if (index != nullptr) *index = i;
    return ops_[i].get();
  }
  // An index of ops_.size() means not found; RemoveOp and EraseAt both ignore it.
  if (index != nullptr) *index = ops_.size();
  return nullptr;
}

void CFrameOpContainer::ThrowIfRefused(const char* where) const {
  if (refused_)
    throw std::runtime_error(std::string(where) + ": the plank's operations block was refused and stays as stored");
}

CFrameOpBase* CFrameOpContainer::AddOp(std::unique_ptr<CFrameOpBase> op) {
  // A refused block is never rewritten, so an operation added here would vanish at the next load.
  ThrowIfRefused("CFrameOpContainer::AddOp");
  ops_.push_back(std::move(op));
  return ops_.back().get();
}

void CFrameOpContainer::EraseAt(std::size_t index) {
  if (index < ops_.size()) ops_.erase(ops_.begin() + std::ptrdiff_t(index));
}

Int32 CFrameOpContainer::NewOpId() {
  // At most Count() + 1 steps: fewer ids are in use than there are operations. A
  // negative counter (a damaged block) starts at 1 too: id 0 would mark the
  // operation's machinings as made by hand.
  do {
    // Past the limit the count starts over: with the counter at kOpIdLimit the next try is 1, then
    // 2 if an operation already has 1.
    opCounter_ = opCounter_ >= 0 && opCounter_ < kOpIdLimit ? opCounter_ + 1 : 1;
  } while (FindOp(opCounter_) != nullptr);
  return opCounter_;
}

Int32 CFrameOpContainer::NewMachiningId() {
  // The list first: read on this first use, it sets the largest id at load. At
  // most the list's count + 1 steps, as for operation ids.
  IFramePlankHandler* plank = OwnerPlank();
  const CFrameMcList* list = plank != nullptr ? &plank->ReadMcList() : nullptr;
  // A stored counter can lag behind the ids in the list. With counter 3 and largest id 9 the
  // search starts at 10.
  if (mcCounter_ < largestMcIdAtLoad_) mcCounter_ = largestMcIdAtLoad_;
  do {
    mcCounter_ = mcCounter_ >= 0 && mcCounter_ < kOpIdLimit ? mcCounter_ + 1 : 1;
  } while (list != nullptr && HoldsMachiningId(*list, mcCounter_));
  return mcCounter_;
}

// Removes one operation with the effects the flags ask for: first the counterparts, then the
// machinings, last the operation itself. It returns without a word when the operation has to stay,
// so callers that need to know must look it up again.
void CFrameOpContainer::RemoveOp(std::size_t index, int flags) {
  if (index >= ops_.size()) return;
  CFrameOpBase* op = ops_[index].get();
  if (op->applyLock != 0) return;
  IFramePlankHandler* plank = OwnerPlank();
  // A held plank is saved by no command: its operations stay as stored, and so
  // do their counterparts on the partners.
  if (plank != nullptr && plank->IsHeld()) return;
  if ((flags & kOpRmWhileMachined) != 0 && HasMachiningOf(plank, op->id)) return;
  // Locked while its counterparts and effects go: a removal reached again through
  // them (a target naming this plank, an undo that cuts an end) leaves it alone.
  {
    CFrameOpApplyLock lock(op);
    if ((flags & kOpRmCounterparts) != 0 && owner_ != nullptr) {
      const API_Guid self = owner_->Guid();
      for (std::size_t t = 0; t < op->targets.size(); ++t) {
        // A copy, because the removals below can reach other containers and operations while this
        // target is still in use.
        const CFrameOpTarget target = op->targets[t];
        IFramePlankHandler* other = FindOpPlank(target.plank);
        if (other == nullptr) continue;
        CFrameOpContainer& theirs = other->GetOps();
        for (std::size_t k = theirs.Count(); k-- > 0;) {
          // Removing a counterpart can take further operations with it, so the index is checked
          // again against the current count.
          if (k >= theirs.Count()) continue;
          CFrameOpBase& counterpart = theirs.At(k);
          if (counterpart.id != target.id) continue;
          // A counterpart that still has machinings ends the whole removal, and this operation
          // stays too.
          if ((flags & kOpRmWhileMachined) != 0 && HasMachiningOf(other, counterpart.id)) return;
          // The counterpart loses only its links to this plank. With targets on this plank and on
          // a third one it keeps the third and stays; with targets on this plank alone it ends up
          // empty and is removed, without kOpRmCounterparts so that the removal does not travel
          // back.
          auto& ct = counterpart.targets;
          for (std::size_t j = ct.size(); j-- > 0;)
            if (ct[j].plank == self) ct.erase(ct.begin() + std::ptrdiff_t(j));
          if (ct.empty() || (ct.size() == 1 && ct.front().plank == self))
            theirs.RemoveOp(k, flags & ~kOpRmCounterparts);
        }
      }
    }
    if ((flags & kOpRmKeepMachinings) == 0 && plank != nullptr) {
      CFrameMcList& list = plank->GetMcList();
      // During ReleaseMachiningOp the caller still holds a reference into this list, so the
      // machinings are marked instead of taken out. Otherwise kOpRmMachinings wins over kOpRmUndo
      // when both are set.
      if (releasing_ && (flags & (kOpRmMachinings | kOpRmUndo)) != 0)
        list.MarkByOp(op->id);
      else if ((flags & kOpRmMachinings) != 0)
        list.RemoveByOp(op->id);
      else if ((flags & kOpRmUndo) != 0)
        op->UndoEffect(list, flags);
    }
  }
  // The position is looked up again by address, since removals reached through the partners may
  // have shifted it. The erase waits until the lock's scope has ended, because the lock refers to
  // the operation.
  for (std::size_t i = 0; i < ops_.size(); ++i)
    if (ops_[i].get() == op) return EraseAt(i);
}

bool CFrameOpContainer::RemoveOpById(Int32 id, int flags) {
  std::size_t index = 0;
  // True means the operation was found, not that it is gone: RemoveOp may have left it in place.
  if (FindOp(id, &index) == nullptr) return false;
  RemoveOp(index, flags);
  return true;
}

void CFrameOpContainer::RemoveEndOps(bool atBegin, bool keepWhileMachined) {
  IFramePlankHandler* plank = OwnerPlank();
  if (plank == nullptr) return;
  // GetEnd is compared with -1 for the begin and 1 for the other end; operations giving another
  // value stay.
  const int end = atBegin ? -1 : 1;
  const int flags = kOpRmCounterparts | kOpRmUndo | kOpRmKeepLength | (keepWhileMachined ? kOpRmWhileMachined : 0);
  // From last to first, with the index checked again, as one removal can shorten the list by more
  // than one.
  for (std::size_t i = ops_.size(); i-- > 0;)
    if (i < ops_.size() && ops_[i]->GetEnd(*plank) == end) RemoveOp(i, flags);
}

namespace {

// Applies a reaction to every operation from the last to the first.
template <class React>
void ReactAll(CFrameOpContainer& ops, React react) {
  for (std::size_t i = ops.Count(); i-- > 0;) {
    if (i >= ops.Count()) continue;
    // A result below kOpRemoveAndUndo leaves the operation in place, unless it is
    // kOpRemoveKeepMachinings, which removes it but leaves its machinings in the list.
    const int result = react(ops.At(i));
    if (result == kOpRemoveKeepMachinings)
      ops.RemoveOp(i, kOpRmCounterparts | kOpRmKeepMachinings);
    else if (result >= kOpRemoveAndUndo)
      ops.RemoveOp(i, kOpRmCounterparts | kOpRmUndo);
  }
}

}  // namespace

void CFrameOpContainer::Reverse(IFramePlankHandler& plank) {
  ReactAll(*this, [&](CFrameOpBase& op) { return op.OnReversed(plank); });
}

void CFrameOpContainer::MirrorAcross(IFramePlankHandler& plank) {
  ReactAll(*this, [&](CFrameOpBase& op) { return op.OnMirroredAcross(plank); });
}

void CFrameOpContainer::ReleaseMachiningOp(CFrameMcList& list, CFrameMcBase& machining) {
  // Noted before the early returns, so a machining made by hand leaves a 0 here.
  released_.push_back(machining.OpId());
  const Int32 opId = machining.OpId();
  if (opId == 0) return;
  std::size_t index = 0;
  CFrameOpBase* op = FindOp(opId, &index);
  if (op == nullptr) return;
  // The operation stays as soon as one of its other machinings is not accepted together with the
  // released one. If there are no others, it goes.
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& other = list.At(i);
    if (&other != &machining && other.OpId() == opId && !op->AcceptsMachining(machining, other)) return;
  }
  // Makes RemoveOp mark the operation's machinings instead of removing them, which keeps the list
  // and the machining reference intact for the caller.
  releasing_ = true;
  RemoveOp(index, kOpRmCounterparts | kOpRmUndo | kOpRmKeepLength);
  releasing_ = false;
}

void CFrameOpContainer::OnMachiningChanged(const CFrameMcBase& machining) {
  const Int32 opId = machining.OpId();
  if (opId == 0) return;
  for (const auto& op : ops_)
    if (op->id == opId) op->OnMachiningChanged();
}

// --- copies --------------------------------------------------------------------------------

void CFrameOpContainer::CopyFrom(const CFrameOpContainer& other) {
  // Counterparts name this plank by its guid, so without one there is nothing they could point to.
  if (owner_ == nullptr || IsNull(owner_->Guid())) return;
  // Before any partner gets a counterpart naming an operation this plank would never save.
  ThrowIfRefused("CFrameOpContainer::CopyFrom");
  // The clones keep their ids, so the counters come along; otherwise new ids would be counted from
  // the wrong place.
  opCounter_ = other.opCounter_;
  mcCounter_ = other.mcCounter_;
  mcCounterAtLoad_ = other.mcCounterAtLoad_;
  largestMcIdAtLoad_ = other.largestMcIdAtLoad_;
  for (const auto& op : other.ops_) {
    std::unique_ptr<CFrameOpBase> clone = op->Clone();
    // The source plank keeps its operations and their counterparts, so each partner gets a new
    // counterpart for the clone.
    RelinkPartners(other.owner_, *clone, clone->id, false);
    ops_.push_back(std::move(clone));
  }
}

// The baseline at load goes with the counters, so that Save compares values that belong together.
void CFrameOpContainer::CopyCountersFrom(const CFrameOpContainer& other) {
  opCounter_ = other.opCounter_;
  mcCounter_ = other.mcCounter_;
  mcCounterAtLoad_ = other.mcCounterAtLoad_;
  largestMcIdAtLoad_ = other.largestMcIdAtLoad_;
}

Int32 CFrameOpContainer::MoveOpFrom(CFrameOpContainer& other, std::size_t index, int mode) {
  if (index >= other.Count()) return 0;
  ThrowIfRefused("CFrameOpContainer::MoveOpFrom");
  std::unique_ptr<CFrameOpBase> clone = other.At(index).Clone();
  const Int32 oldId = clone->id;
  // Mode 0 keeps the id and gives the partners new counterparts. Mode 1 takes a new id and turns
  // the existing counterparts to this plank; other modes do the same under the old id. The source
  // operation is not removed here.
  if (mode == 1) clone->id = NewOpId();
  RelinkPartners(other.owner_, *clone, oldId, mode != 0);
  return AddOp(std::move(clone))->id;
}

void CFrameOpContainer::RelinkPartners(const CFrameElemBase* sourceOwner, CFrameOpBase& op, Int32 oldId, bool move) {
  if (owner_ == nullptr) return;
  const API_Guid self = owner_->Guid();
  const API_Guid source = sourceOwner != nullptr ? sourceOwner->Guid() : API_Guid{};
  // From last to first, so that erasing a target does not skip the one before it.
  for (std::size_t t = op.targets.size(); t-- > 0;) {
    CFrameOpTarget& target = op.targets[t];
    IFramePlankHandler* partnerPlank = FindOpPlank(target.plank);
    CFrameOpBase* counterpart = partnerPlank != nullptr ? partnerPlank->GetOps().FindOp(target.id) : nullptr;
    // A target whose plank or operation cannot be found is dropped, so the operation can end up
    // with fewer targets than its source.
    if (counterpart == nullptr) {
      op.targets.erase(op.targets.begin() + std::ptrdiff_t(t));
      continue;
    }
    if (move) {
      for (CFrameOpTarget& back : counterpart->targets) {
        // Both plank and id must match, as ids are unique only within one plank and the
        // counterpart may link to others.
        if (back.plank == source && back.id == oldId) {
          back.plank = self;
          back.id = op.id;
        }
      }
      continue;
    }
    CFrameOpContainer& theirs = partnerPlank->GetOps();
    std::unique_ptr<CFrameOpBase> copy = counterpart->Clone();
    // The partner numbers its own copy. If operation 4 is linked to partner operation 7 and the
    // partner's counter stands at 9, the copy becomes 10 when that id is free, points back to 4 on
    // this plank, and the target here changes from 7 to 10.
    copy->id = theirs.NewOpId();
    copy->targets.assign(1, CFrameOpTarget{self, op.id, 1});
    target.id = copy->id;
    target.remapped = 1;
    theirs.AddOp(std::move(copy));
  }
}
