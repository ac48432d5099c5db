// The change handler's steps on planks: the add-on's own creations and changes
// noted with the state before them, and the dependent updates applied (recording
// the host's notifications is core/src/ChangeRecord.cpp, the order of Apply's steps
// core/src/ChangeHandler.cpp).
//
// Records are keyed by element GUID in the host's GUID order, so that the steps
// visit them in the same order on every run. The state before a change is stored
// at the first notification of an element and never replaced within a batch.
#include "Plank/PlankChanges.hpp"

#include <cstring>
#include <exception>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/Services.hpp"
#include "Core/Program.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/UpdatePlank.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlUi/UiHelpers.hpp"

namespace {

bool HasParamsPart(Int32 type) {
  return type == HostElemType::Object || type == HostElemType::Window || type == HostElemType::Door;
}

bool IsProjectionCopy(CFrameElemBase& handler) {
  IFramePlankHandler* plank = handler.ToPlank();
  return plank != nullptr && plank->IsProjection(nullptr) != 0;
}

// The element's current record and parameters into the change record. An element
// gone is no state to keep; any other failed read throws: the follow-up would work
// from no earlier state and land in part.
void ReadCurrentState(CFrameChangeRecord& change, const API_Guid& guid, Int32 type) {
  HostElementRecord rec{};
  const GSErrCode err = kl::GetElemByGuid(type, guid, rec);
  if (err == APIERR_BADID || err == APIERR_DELETED) return;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "The state before the change cannot be read");
  change.previous = rec;
  change.ClearMemo();
  if (!HasParamsPart(rec.header.typeID)) return;
  if (const GSErrCode memoErr = HostElementGetMemo(&guid, &change.memo, HostMemoMask::AddPars); memoErr != NoError) {
    change.previous = HostElementRecord{};
    change.ClearMemo();
    kl::ThrowAcadExceptionGuid(memoErr, guid, "The state before the change cannot be read");
  }
}

// Attaches the host's element observer to the element, so that its later changes,
// its deletion, undo and redo are notified.
void AttachElemObserver(const HostElementRecord& element) { kl::AttachObserver(element.header.guid); }

// Whether the element's data hold operations, read without loading them into a
// handler (a handler that loaded its data writes them back at its save).
bool HasOpsBlock(const HostElementRecord& element) {
  kl::CAcadChunkStore store;
  return store.ReadFromElem(element.header, true) == NoError && store.GetChunk("FROD") != nullptr;
}

}  // namespace

void CFramePlankChanges::NoteCreated(CFrameChangeHandler& changes, CFrameElemBase& handler, const API_Guid* source) {
  if (IsProjectionCopy(handler)) return;
  CFrameChangeRecord& change = changes.Record(handler.Elem());
  change.flags = kChangeNotedByAddOn | kChangeNew;
  if (change.HasPrevious() || source == nullptr || IsNullGuid(*source)) return;
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  CFrameElemBase* registered = env != nullptr ? env->GetContainer().Find(*source) : nullptr;
  if (registered == nullptr) {
    ReadCurrentState(change, *source, 0);
    return;
  }
  change.previous = registered->Elem();
  change.ClearMemo();
  if (registered->HasParams()) change.memo.params = registered->GetParams().CopyList();
}

void CFramePlankChanges::NoteChanged(CFrameChangeHandler& changes, CFrameElemBase& handler) {
  if (IsProjectionCopy(handler)) return;
  CFrameChangeRecord& change = changes.Record(handler.Elem());
  change.flags |= kChangeNotedByAddOn | kChangeChanged;
  if (!change.HasPrevious()) ReadCurrentState(change, handler.Guid(), handler.Elem().header.typeID);
}

void CFramePlankChanges::KeepDeletedData(const API_Guid& guid) {
  if (CFrameOpEnv::Newest() != nullptr) GetElemX(guid, kElemKindsAll);
}

// --- applying ------------------------------------------------------------------------

void CFramePlankChanges::MarkDeleted(CFrameOpEnv& env, const kl::GuidSet& deleteList) {
  for (const API_Guid& guid : deleteList)
    if (CFrameElemBase* h = env.GetContainer().Find(guid)) h->MarkDeleted(true);
}

void CFramePlankChanges::DeleteAtClose(CFrameOpEnv& env, const kl::GuidSet& deleteList) {
  for (const API_Guid& guid : deleteList) env.GetOutermost().DeleteElem(guid);
}

void CFramePlankChanges::ApplyPlanks(CFrameChangeHandler& changes, CFrameOpEnv& env, CFrameChangeSummary* summary,
                                     kl::GuidSet& deleteList) {
  const CFrameCmdContext& ctx = env.Context();
  CFrameUpdatePlank planks(summary);
  // Boards have a pass of their own, when the board kind is installed.
  std::unique_ptr<CFrameUpdateBase> boards;
  if (BoardUpdateHooks().makePass) boards = BoardUpdateHooks().makePass(ctx, summary);
  const CFrameKindRegistry& settings = ctx.Services().Kinds();
  for (const auto& [guid, change] : changes.Changes()) {
    if ((change.flags & (kChangeIgnore | kChangeElemStepDone)) != 0) continue;
    CFrameUpdateBase* boardPass = boards != nullptr && settings.IsLibPartOf(change.libIndex, FramePart::Board)
                                      ? boards.get()
                                      : nullptr;
    const bool timber = settings.IsLibPartOf(change.libIndex, FramePart::Timber);
    const bool log = settings.IsLibPartOf(change.libIndex, FramePart::Log) ||
                     settings.IsLibPartOf(change.libIndex, FramePart::LogColumn);
    HostElementRecord element{};
    // An element gone since the notification is passed over; a read that failed
    // says nothing about the element and fails the step.
    const GSErrCode readErr = kl::GetElemByGuid(change.elemType, guid, element);
    if (readErr != NoError && readErr != APIERR_BADID && readErr != APIERR_DELETED)
      kl::ThrowAcadExceptionGuid(readErr, guid, "CFrameChangeHandler::Apply: the element cannot be read");
    const bool read = readErr == NoError;
    if (!read || (change.flags & kChangeDeleted) != 0) {
      if ((change.flags & kChangeDeleted) == 0) continue;
      if (timber) {
        planks.CollectDeleted(guid, deleteList);
      } else if (boardPass != nullptr) {
        boardPass->CollectDeleted(guid, deleteList);
      } else if (log) {
        if (IFramePlankHandler* plank = ctx.GetPlank(guid, true)) {
          plank->MarkDeleted(false);
          plank->PrepareProjUpdate(&deleteList, false);
        }
      }
      continue;
    }
    if ((change.flags & kChangeNew) != 0) {
      AttachElemObserver(element);
      const API_Guid& source = change.previous.header.guid;
      if (summary != nullptr && change.HasPrevious() && !IsNullGuid(source) && ctx.GetPlank(guid, false) != nullptr &&
          ctx.GetPlank(source, false) != nullptr) {
        summary->newToSource[guid] = source;
        summary->sourceToNew[source].insert(guid);
      }
    }
    if (timber) {
      CFrameUpdateBase::CollectContext context;
      context.changeFlags = change.flags;
      planks.CollectChange(element, &change, context, deleteList);
      // A plank with operations that the user changed, and that is no projection
      // copy, brings them up to date at the close, as a master the updater reached would.
      const Int32 userChange = kChangeChanged | kChangeFromHost;
      if (summary != nullptr && (change.flags & userChange) == userChange && HasOpsBlock(element))
        if (IFramePlankHandler* plank = ctx.GetPlank(guid, true))
          if (plank->IsProjection(nullptr) == 0) summary->changedMasters.insert(guid);
    } else if (boardPass != nullptr) {
      CFrameUpdateBase::CollectContext context;
      context.changeFlags = change.flags;
      boardPass->CollectChange(element, &change, context, deleteList);
    } else if (log) {
      if (IFramePlankHandler* plank = ctx.GetPlank(guid, true)) plank->PrepareProjUpdate(nullptr, false);
    }
  }
  planks.Run();
  if (boards != nullptr) boards->Run();
  if (BoardUpdateHooks().afterPasses) BoardUpdateHooks().afterPasses(ctx, boards.get(), planks);
  MarkDeleted(env, deleteList);
  env.GetContainer().SaveAll();
}

// --- observers and layers ---------------------------------------------------------------

CFramePlankChanges& PlankChanges() { return Program().Get<CFramePlankChanges>(); }

bool LayerCheckHook(const HostElementRecord& element) {
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  if (env == nullptr) return false;
  return env->CheckLayer(element.header.layer, true, false);
}
