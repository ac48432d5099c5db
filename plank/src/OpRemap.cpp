// Where the operations of a copied plank point: each kind's RemapTargets.
#include <cmath>
#include <memory>

#include "Plank/PlankHandler.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/Propagation.hpp"

namespace {

constexpr int kRemapKeepBoth = kRemapKeepMachinings | kRemapKeepOp;
// How far the source's ends may lie from the copy's axis for the copy to count as
// shifted along it.
constexpr double kMovedAside = 0.001;

// Cut and lap: the single target follows its plank's only copy.
int RemapSingleTarget(CFrameOpBase& op, CFrameOpCopyCtx& ctx) {
  if (op.targets.size() != 1) return kRemapKeepMachinings;
  CFrameOpTarget& target = op.targets.front();
  const API_Guid* copy = ctx.OnlyCopy(target.plank);
  if (copy == nullptr) return kRemapKeepMachinings;
  target.plank = *copy;  // copies keep their operation ids: the counterpart id stands
  target.remapped = 1;
  return kRemapKeepBoth;
}

double DistanceFromLine(const FrameVec& p, const FrameVec& s, const FrameVec& e) {
  const FrameVec axis = e - s;
  const double length = axis.Length();
  if (length < 1e-9) return (p - s).Length();
  return (p - s).Cross(axis).Length() / length;
}

// Whether the copy left its source's axis (a shift along it does not count).
bool MovedAside(IFramePlankHandler& copy, IFramePlankHandler& source) {
  const CFramePlankFrame& c = CFramePlankBody(&copy).frame;
  const CFramePlankFrame& s = CFramePlankBody(&source).frame;
  return DistanceFromLine(s.S, c.S, c.E) > kMovedAside || DistanceFromLine(s.E, c.S, c.E) > kMovedAside;
}

// A partner of `type` on `plank` for the copy's side of a relation; its id.
Int32 AddPartnerFor(IFramePlankHandler& plank, Int32 type, const API_Guid& masterPlank, Int32 masterId) {
  CFrameOpContainer& ops = plank.GetOps();
  std::unique_ptr<CFrameOpBase> partner = CFrameOpBase::CreateInstance(type);
  partner->id = ops.NewOpId();
  partner->targets.push_back({masterPlank, masterId, 1});
  return ops.AddOp(std::move(partner))->id;
}

}  // namespace

int CFrameOpCut::RemapTargets(IFramePlankHandler&, IFramePlankHandler&, CFrameOpCopyCtx& ctx) {
  return RemapSingleTarget(*this, ctx);
}

int CFrameOpLap::RemapTargets(IFramePlankHandler&, IFramePlankHandler&, CFrameOpCopyCtx& ctx) {
  return RemapSingleTarget(*this, ctx);
}

int CFrameOpTenon::RemapTargets(IFramePlankHandler& newPlank, IFramePlankHandler& sourcePlank, CFrameOpCopyCtx& ctx) {
  const bool master = IsMaster();
  bool movedKnown = false, moved = false;
  for (std::size_t i = targets.size(); i-- > 0;) {
    CFrameOpTarget& target = targets[i];
    if (const API_Guid* copy = ctx.OnlyCopy(target.plank)) {
      target.plank = *copy;
      target.remapped = 1;
      continue;
    }
    if (master) {
      if (!movedKnown) {
        moved = MovedAside(newPlank, sourcePlank);
        movedKnown = true;
      }
      IFramePlankHandler* partnerPlank = moved ? FindOpPlank(target.plank) : nullptr;
      if (partnerPlank != nullptr) {
        // The copy stands beside its source: the partner plank gets a second mortise.
        target.id = AddPartnerFor(*partnerPlank, type, newPlank.Guid(), id);
        target.remapped = 1;
        continue;
      }
    }
    targets.erase(targets.begin() + std::ptrdiff_t(i));
  }
  return targets.empty() ? 0 : kRemapKeepBoth;
}

int CFrameOpGro::RemapTargets(IFramePlankHandler& newPlank, IFramePlankHandler& sourcePlank, CFrameOpCopyCtx& ctx) {
  if (IsMaster()) {
    // Only the first copy of the operator in the run takes the groove over.
    if (!ctx.InsertHandled(sourcePlank.Guid(), id) || targets.empty()) return 0;
    bool relinked = false;
    for (std::size_t i = targets.size(); i-- > 0;) {
      CFrameOpTarget& target = targets[i];
      target.remapped = 1;
      const std::size_t copies = ctx.CopyCount(target.plank);
      const API_Guid* link = copies == 0 ? &target.plank : copies == 1 ? ctx.OnlyCopy(target.plank) : nullptr;
      IFramePlankHandler* grooved = link != nullptr ? FindOpPlank(*link) : nullptr;
      if (grooved == nullptr) {
        targets.erase(targets.begin() + std::ptrdiff_t(i));
        continue;
      }
      target.plank = grooved->Guid();
      target.id = AddPartnerFor(*grooved, type, newPlank.Guid(), id);
      relinked = true;
    }
    // The machinings are made again by the next application.
    return relinked ? kRemapKeepOp : 0;
  }
  if (targets.size() != 1) return 0;
  const CFrameOpTarget& target = targets.front();
  if (ctx.IsHandled(target.plank, target.id) || ctx.CopyCount(target.plank) != 0) return 0;
  IFramePlankHandler* operatorPlank = FindOpPlank(target.plank);
  CFrameOpBase* master = operatorPlank != nullptr ? operatorPlank->GetOps().FindOp(target.id) : nullptr;
  if (master == nullptr || master->type != type || !master->IsMaster()) return 0;
  CFrameOpTarget* added = master->AddTarget(newPlank.Guid(), id);
  if (added == nullptr) return 0;
  added->remapped = 1;
  return kRemapKeepOp;
}
