// The list's and the raw pages' commands on planks, each one undo step.
#include <exception>
#include <functional>
#include <stdexcept>

#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McRows.hpp"
#include "Plank/McCopyText.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpXml/XMLItem.hpp"

namespace {
// Removes, pastes, adds and edits machinings on planks. Each command opens its own CFrameOpEnv and
// makes its changes inside RunMcCommand, which ties them to one undo step. The row commands find
// their plank by guid and their entry by index, so the rows must still agree with the plank's
// lists. The paste and add commands fill a plank list from the selection before the step begins,
// so a selection that cannot be read ends them with nothing changed.
constexpr Int32 kStrXmlFailed = 12;
constexpr Int32 kStrNothingDone = 36;
constexpr const char* kXmlFailedEnglish = "Reading xml-file %s failed: Line %d column %d.";
constexpr const char* kClipRoot = "sp_opmcclip";
constexpr UInt32 kSelectionFlags = kListOwnKindsOnly | kListResolveCopies;

// Runs the work as one undo step in a new environment: Begin (to the floor plan),
// the work, Close. What the work throws fails the step before any save and is
// thrown again afterwards as it was (its own kind and text); a Close that could not
// save everything fails the step too.
GSErrCode RunMcCommand(CFrameOpEnv& env, const std::function<void()>& work) {
  const std::string undoName = env.Context().Texts().UndoName();
  std::exception_ptr failure;
  try {
    return kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
      try {
        env.Begin(true);
        work();
      } catch (...) {
        // Kept outside the callback because the undo call may answer with an exception of its own;
        // the rethrow below still lets that call see the failure.
        failure = std::current_exception();
        throw;
      }
      return env.Close() ? NoError : APIERR_CANCEL;
    });
  } catch (...) {
    // The work's own exception wins over what the undo call threw. With none kept, the exception
    // came from the call itself and goes on unchanged.
    if (failure) std::rethrow_exception(failure);
    throw;
  }
}

// The index in the text counts from zero: index 3 on a plank with 3 machinings is the first one
// beyond.
[[noreturn]] void ThrowRowBeyond(CFrameOpEnv& env, const API_Guid& plank, std::size_t index, std::size_t count) {
  throw std::out_of_range("Machining row " + std::to_string(index) + " is beyond the " + std::to_string(count) +
                          " machinings of plank " + env.GetElemIdCached(plank));
}
}  // namespace

void CollectSelectedMcPlanks(CFramePlankList& planks) {
  // A selection that cannot be read throws: never an empty selection.
  planks.AddSelection(HostElemType::Object, kSelectionFlags);
}

// Sends the one element through a temporary list with the same flags as the whole selection, so
// both ways agree on what counts as a plank. The copy flag is false whenever null is returned.
IFramePlankHandler* SelectedMcPlank(CFrameContainerBase& container, HostElementRecord& element, bool& copy) {
  CFramePlankList one(container);
  IFramePlankHandler* plank = one.AddElem(element, kSelectionFlags);
  copy = plank != nullptr && !one.Copies().empty();
  return plank;
}

GSErrCode RemoveMcRows(const CFrameServices& services, const std::vector<const SMcRow*>& rows) {
  if (rows.empty()) return NoError;
  CFrameOpEnv env(services);
  const CFrameCmdContext& ctx = env.Context();
  return RunMcCommand(env, [&] {
    // Rows are worked in the order given and their indices are not adjusted. Where a removal
    // closes the gap, former row 2 sits at index 1 once row 1 is gone, so rows of one plank then
    // have to come highest index first.
    for (const SMcRow* row : rows) {
      IFramePlankHandler* plank = ctx.GetPlank(row->plank, true);
      if (plank == nullptr) continue;
      if (row->kind == EMcRowKind::Operation) {
        CFrameOpContainer& ops = plank->GetOps();
        // An operation index past the end is passed over, while a machining index past the end
        // throws and fails the whole step.
        if (row->index < ops.Count()) ops.RemoveOp(row->index, kOpRmCounterparts | kOpRmUndo);
      } else {
        CFrameMcList& list = plank->GetMcList();
        if (row->index >= list.Count()) ThrowRowBeyond(env, row->plank, row->index, list.Count());
        list.RemoveAt(row->index, true);
      }
    }
  });
}

GSErrCode PasteClipText(const CFrameServices& services, const std::string& text, int& changed) {
  // Set first, so that every early end reports no change.
  changed = 0;
  XMLParseStatus status;
  const XMLItem root = XMLItem::Parse(text.c_str(), kClipRoot, &status);
  // The parse serves only as a check before an environment or undo step exists; the machinings
  // themselves are read from the text again inside the step.
  if (status.error != kXmlOk || root.IsEmpty()) {
    services.Log(nullptr, mcdlg::FormatChecked(services.Str(kStrXmlFailed), kXmlFailedEnglish, "sdd", "clipboard",
                                               int(status.line), int(status.column)));
    return APIERR_BADPARS;
  }
  CFrameOpEnv env(services);
  CFramePlankList planks(env.GetContainer());
  CollectSelectedMcPlanks(planks);
  return RunMcCommand(env, [&] {
    // Every element is read before the first plank changes: a broken one pastes nothing.
    const std::vector<std::unique_ptr<CFrameMcBase>> machinings = McReadClipText(text.c_str());
    for (const CFramePlankList::Entry& entry : planks.Entries()) {
      CFrameMcList& list = entry.plank->GetMcList();
      for (const std::unique_ptr<CFrameMcBase>& mc : machinings) {
        // The list takes ownership of what it is given, so each plank needs a clone of its own.
        std::unique_ptr<CFrameMcBase> copy = mc->Clone();
        // Cleared on the copy so that the value from the source plank is not carried to this one.
        copy->par[kMcOpPar] = 0;
        list.AddOrMerge(std::move(copy), kMcMergeEither);
      }
    }
    // Counted before the step closes, so a caller must look at the returned code too before
    // relying on the number.
    changed = planks.CountSaves(0);
    if (changed == 0) services.Log(nullptr, services.Str(kStrNothingDone));
  });
}

GSErrCode AddMcToSelectedPlanks(const CFrameServices& services, const CFrameMcBase& mc) {
  CFrameOpEnv env(services);
  CFramePlankList planks(env.GetContainer());
  CollectSelectedMcPlanks(planks);
  // An empty selection still runs the step, with no plank to work on; the row commands return
  // before that.
  return RunMcCommand(env, [&] {
    for (const CFramePlankList::Entry& entry : planks.Entries())
      entry.plank->GetMcList().AddOrMerge(mc.Clone(), kMcMergeEither);
  });
}

GSErrCode EditMcRows(const CFrameServices& services, const std::vector<const SMcRow*>& rows, const CFrameMcBase& mc,
                     const CFrameMcMask& mask, const CFrameMcKeySet* keys) {
  if (rows.empty()) return NoError;
  CFrameOpEnv env(services);
  const CFrameCmdContext& ctx = env.Context();
  return RunMcCommand(env, [&] {
    for (const SMcRow* row : rows) {
      // Rows of other kinds are passed over, so a mixed selection of rows can be handed in whole.
      if (!row->IsMachining()) continue;
      IFramePlankHandler* plank = ctx.GetPlank(row->plank, false);
      if (plank == nullptr) continue;
      CFrameMcList& list = plank->GetMcList();
      if (row->index >= list.Count()) ThrowRowBeyond(env, row->plank, row->index, list.Count());
      CFrameMcBase& target = list.At(row->index);
      // Called before the values are copied, while the target still holds its old ones.
      plank->GetOps().OnMachiningChanged(target);
      target.CopyMasked(mc, mask, keys);
    }
  });
}
