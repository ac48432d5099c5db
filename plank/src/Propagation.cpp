#include "Plank/Propagation.hpp"

#include <memory>
#include <vector>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"

namespace {

constexpr int kRmKeepMachinings = kOpRmCounterparts | kOpRmKeepMachinings;
constexpr int kRmUndo = kOpRmCounterparts | kOpRmUndo;
// Handler flags a copy loses with the operations it keeps: what was resolved for
// the source's last save is not resolved for the copy.
constexpr UInt32 kFlagsResolvedForSave = 0x2 | 0x4 | 0x8;

// The position of an operation in its container; Count() when it is gone.
std::size_t IndexOf(const CFrameOpContainer& ops, const CFrameOpBase* op) {
  for (std::size_t i = 0; i < ops.Count(); ++i)
    if (&ops.At(i) == op) return i;
  return ops.Count();
}

// Removes the operation (when it is still there) as its reaction asks.
void RemoveByReaction(CFrameOpContainer& ops, const CFrameOpBase* op, int reaction) {
  if (reaction == kOpKeep) return;
  const std::size_t index = IndexOf(ops, op);
  if (index < ops.Count()) ops.RemoveOp(index, reaction == kOpRemoveKeepMachinings ? kRmKeepMachinings : kRmUndo);
}

// Runs `react` (index, operation) on every operation of the container from the last
// to the first. A reaction may take other operations out (counterparts, a partner
// erased by its master): each one is looked up again before its turn, and one gone
// is passed over.
template <class React>
void EachFromLast(CFrameOpContainer& ops, React react) {
  std::vector<CFrameOpBase*> order;
  for (std::size_t i = 0; i < ops.Count(); ++i) order.push_back(&ops.At(i));
  for (std::size_t k = order.size(); k-- > 0;) {
    const std::size_t index = IndexOf(ops, order[k]);
    if (index < ops.Count()) react(index, *order[k]);
  }
}

bool IsReadOnly(const CFrameElemBase& handler) { return (handler.flags & kElemFlagReadOnly) != 0; }

// Step 1: every copy of the summary takes its source's operations.
void HandOnToCopies(CFrameOpEnv& env, const kl::GuidSet& changed, const CFrameChangeSummary& summary) {
  CFrameOpCopyCtx ctx;
  ctx.changed = &changed;
  ctx.summary = &summary;
  for (const auto& [copyGuid, sourceGuid] : summary.newToSource) {
    IFramePlankHandler* copy = FindOpPlank(copyGuid);
    if (copy == nullptr || (copy->flags & kElemFlagOpsHandedOn) != 0) continue;
    IFramePlankHandler* source = FindOpPlank(sourceGuid);
    if (source == nullptr) continue;
    CFrameOpContainer& ops = copy->GetOps();
    CopyOpsFromPlank(ops, *source, ctx);
    copy->flags |= kElemFlagOpsReceived | kElemFlagOpsHandedOn;
    if (!env.UnnoteOpsEmptied(copy)) continue;
    // Mirrored before it had operations: the mirror reactions come now.
    EachFromLast(ops, [&](std::size_t, CFrameOpBase& op) { RemoveByReaction(ops, &op, op.OnMirroredAcross(*copy)); });
  }
}

}  // namespace

const API_Guid* CFrameOpCopyCtx::OnlyCopy(const API_Guid& plank) const {
  if (summary == nullptr) return nullptr;
  auto it = summary->sourceToNew.find(plank);
  return it != summary->sourceToNew.end() && it->second.size() == 1 ? &*it->second.begin() : nullptr;
}

void ApplyPlankOps(CFrameOpApplyCtx& ctx, IFramePlankHandler& plank) {
  if (plank.IsHeld()) return;  // its refusal is logged; nothing of it changes
  CFrameOpContainer& ops = plank.GetOps();
  if (ops.Count() == 0) return;
  ctx.plank = &plank;
  const bool deleting = plank.DeleteState() != kDeleteNone;
  EachFromLast(ops, [&](std::size_t index, CFrameOpBase& op) {
    if (deleting)
      ops.RemoveOp(index, op.IsAutoUpdate() ? kRmUndo : kRmKeepMachinings);
    else
      RemoveByReaction(ops, &op, op.Apply(ctx));
  });
}

void UpdateDependentOps(const kl::GuidSet& changed, CFrameChangeSummary* summary) {
  if (CFrameOpEnv::Newest() == nullptr) return;
  CFrameOpEnv& env = CFrameOpEnv::Newest()->GetOutermost();
  if (summary != nullptr) HandOnToCopies(env, changed, *summary);

  CFrameContainerBase& container = env.GetContainer();
  const std::size_t known = container.Count();
  CFrameOpApplyCtx ctx;
  for (const API_Guid& guid : changed) {
    IFramePlankHandler* plank = FindOpPlank(guid);
    if (plank != nullptr && !IsReadOnly(*plank)) ApplyPlankOps(ctx, *plank);
  }

  // One step further: the planks step 2 opened and changed, not those this opens.
  const std::size_t opened = container.Count();
  for (std::size_t i = known; i < opened && i < container.Count(); ++i) {
    CFrameElemBase* handler = container.At(i);
    IFramePlankHandler* plank = handler->ToPlank();
    if (plank == nullptr || IsReadOnly(*handler) || changed.count(handler->Guid()) != 0) continue;
    if (handler->SaveElem(false, false) == kSaveNothing && handler->saveResult == kSaveNothing) continue;
    double projOnly = 0;
    if (plank->GetProp(kPropProjOnly, projOnly) && projOnly != 0.0) continue;
    ApplyPlankOps(ctx, *plank);
  }
}

void CopyOpsFromPlank(CFrameOpContainer& copy, IFramePlankHandler& source, CFrameOpCopyCtx& ctx) {
  CFrameElemBase* owner = copy.Owner();
  IFramePlankHandler* copyPlank = owner != nullptr ? owner->ToPlank() : nullptr;
  if (copyPlank == nullptr || IsNullGuid(copyPlank->Guid())) return;
  CFrameOpContainer& from = source.GetOps();
  if (&from == &copy) return;
  // The host copied the source's data block along with the element: those are the
  // source's relations, not yet the copy's.
  for (std::size_t i = copy.Count(); i-- > 0;)
    if (from.FindOp(copy.At(i).id) != nullptr) copy.EraseAt(i);
  copy.CopyCountersFrom(from);
  for (std::size_t i = 0; i < from.Count(); ++i) {
    std::unique_ptr<CFrameOpBase> clone = from.At(i).Clone();
    const int keep = clone->RemapTargets(*copyPlank, source, ctx);
    if ((keep & kRemapKeepMachinings) == 0 && clone->id != 0) copyPlank->GetMcList().RemoveByOp(clone->id);
    if ((keep & kRemapKeepOp) == 0) continue;
    copyPlank->flags &= ~kFlagsResolvedForSave;
    copy.AddOp(std::move(clone));
  }
}
