// How operations follow planks across the model: applying every operation of one
// plank, the dependent update at the close of the outermost environment, and the
// operations a copy takes over from its source.
//
// Guarantees:
//   - a copy receives its source's operations once: it then carries
//     kElemFlagOpsHandedOn, which later runs skip;
//   - an operation a copy keeps names the copy's side of its relation (the
//     partner's copy, or a new partner made for it on the partner plank); one it
//     does not keep leaves the copy, with its machinings unless told otherwise;
//   - the dependent update applies the changed planks' operations, then one step
//     further those of the planks this changed in turn; projection-only and
//     read-only planks are never re-applied by that second step.
#pragma once
#include <set>

#include "Core/ChangeSummary.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/OpBase.hpp"

class CFrameOpContainer;
class IFramePlankHandler;
struct CFrameOpApplyCtx;

// What RemapTargets knows of one copy run.
struct CFrameOpCopyCtx {
  // Relations already handed on in the run, by (source plank, operation id); false
  // when the pair was there already.
  bool InsertHandled(const API_Guid& plank, Int32 id) { return handled.insert({plank, id}).second; }
  bool IsHandled(const API_Guid& plank, Int32 id) const { return handled.count({plank, id}) != 0; }
  // How many copies of the plank the run made.
  std::size_t CopyCount(const API_Guid& plank) const { return summary != nullptr ? summary->CopyCount(plank) : 0; }
  // The copy of a plank the run copied exactly once; null otherwise.
  const API_Guid* OnlyCopy(const API_Guid& plank) const;

  std::set<CFrameOpKey, CFrameOpKeyLess> handled;
  const kl::GuidSet* changed = nullptr;
  const CFrameChangeSummary* summary = nullptr;
};

// Applies every operation of the plank, from the last to the first; one answering
// 1 goes keeping its machinings, one answering more goes undone. On a plank marked
// for deletion every operation goes instead (undone when it updates automatically).
// A held plank (IFramePlankHandler::IsHeld) is left alone.
void ApplyPlankOps(CFrameOpApplyCtx& ctx, IFramePlankHandler& plank);

// Copies made during the command get their sources' operations, the operations of
// every changed plank are applied again, then those of the planks this opened and
// changed. `summary` may be null.
void UpdateDependentOps(const kl::GuidSet& changed, CFrameChangeSummary* summary);

// Gives the plank of `copy` (a copy of `source`) the source's counters and the
// operations RemapTargets lets it keep, in the source's order. Nothing while the
// copy has no element GUID. Operations the copy brought along in its data block
// (the source's own, unmapped) are replaced.
void CopyOpsFromPlank(CFrameOpContainer& copy, IFramePlankHandler& source, CFrameOpCopyCtx& ctx);
