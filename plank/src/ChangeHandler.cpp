// The change handler's steps on planks: the add-on's own creations, changes and
// deletions noted, and the dependent updates applied (recording the host's
// notifications is core/src/ChangeRecord.cpp).
//
// Records are keyed by element GUID in the host's GUID order, so that the steps
// visit them in the same order on every run. The state before a change is stored
// at the first notification of an element and never replaced within a batch.
#include "Core/ChangeHandler.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Plank/ElemBase.hpp"
#include "Core/FrameSettings.hpp"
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

// A full copy of a parameter list (array data too); null for null or when memory runs out.
GSHandle CopyHandle(GSConstHandle params) {
  return params == nullptr ? nullptr : kl::CopyParamList(params, nullptr, nullptr);
}

// Whether the element's data hold operations, read without loading them into a
// handler (a handler that loaded its data writes them back at its save).
bool HasOpsBlock(const HostElementRecord& element) {
  kl::CAcadChunkStore store;
  return store.ReadFromElem(element.header, true) == NoError && store.GetChunk("FROD") != nullptr;
}

}  // namespace

void CFrameChangeHandler::NoteCreated(CFrameElemBase& handler, const API_Guid* source) {
  if (IsSuspended() || IsProjectionCopy(handler)) return;
  CFrameChangeRecord& change = Find(handler.Elem());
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

void CFrameChangeHandler::NoteChanged(CFrameElemBase& handler) {
  if (IsSuspended() || IsProjectionCopy(handler)) return;
  CFrameChangeRecord& change = Find(handler.Elem());
  change.flags |= kChangeNotedByAddOn | kChangeChanged;
  if (!change.HasPrevious()) ReadCurrentState(change, handler.Guid(), handler.Elem().header.typeID);
}

void CFrameChangeHandler::NoteDeleted(const API_Guid& guid) {
  if (IsSuspended()) return;
  HostElementRecord rec{};
  if (kl::GetElemByGuid(0, guid, rec) != NoError) return;
  if (rec.header.typeID != HostElemType::Object || Settings().OwnLibIndices().count(rec.object.libInd) == 0) return;
  Find(rec).flags = kChangeDeleted;
  // Its data are at hand for the update, also once the element is gone.
  if (CFrameOpEnv::Newest() != nullptr) GetElemX(guid, kElemKindsAll);
}

void CFrameChangeHandler::BuildProjMap() {
  summary_ = std::make_unique<CFrameChangeSummary>();
  for (const auto& [guid, change] : changes_) {
    if ((change.flags & kChangeNew) == 0 || (change.flags & kChangeIgnore) != 0) continue;
    const API_Guid& source = change.previous.header.guid;
    if (IsNullGuid(source)) continue;
    summary_->newToSource[guid] = source;
    summary_->sourceToNew[source].insert(guid);
  }
}

// --- applying ------------------------------------------------------------------------

namespace {

// The labels failures of the registered steps are logged with, by CFrameChangeStep.
constexpr const char* kStepLabels[kChangeStepCount] = {"FRAME_ElemApplyChanges", "FRAME_CoverApplyChanges",
                                                        "FRAME_FasciaApplyChanges", "FRAME_SawCutApplyChanges"};

void MarkListDeleted(CFrameOpEnv& env, const kl::GuidSet& deleteList) {
  for (const API_Guid& guid : deleteList)
    if (CFrameElemBase* h = env.GetContainer().Find(guid)) h->MarkDeleted(true);
}

}  // namespace

void CFrameChangeHandler::ApplyInternal(CFrameOpEnv& env, CFrameChangeSummary* summary, kl::GuidSet& deleteList) {
  CFrameUpdatePlank planks(summary);
  // Boards have a pass of their own, when the board kind is installed.
  std::unique_ptr<CFrameUpdateBase> boards;
  if (BoardUpdateHooks().makePass) boards = BoardUpdateHooks().makePass(env.Context(), summary);
  CFrameSettings& settings = Settings();
  for (auto& [guid, change] : changes_) {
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
        if (IFramePlankHandler* plank = GetPlankX(guid, true)) {
          plank->MarkDeleted(false);
          plank->PrepareProjUpdate(&deleteList, false);
        }
      }
      continue;
    }
    if ((change.flags & kChangeNew) != 0) {
      AttachElemObserver(element);
      const API_Guid& source = change.previous.header.guid;
      if (summary != nullptr && change.HasPrevious() && !IsNullGuid(source) && GetPlankX(guid, false) != nullptr &&
          GetPlankX(source, false) != nullptr) {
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
        if (IFramePlankHandler* plank = GetPlankX(guid, true))
          if (plank->IsProjection(nullptr) == 0) summary->changedMasters.insert(guid);
    } else if (boardPass != nullptr) {
      CFrameUpdateBase::CollectContext context;
      context.changeFlags = change.flags;
      boardPass->CollectChange(element, &change, context, deleteList);
    } else if (log) {
      if (IFramePlankHandler* plank = GetPlankX(guid, true)) plank->PrepareProjUpdate(nullptr, false);
    }
  }
  planks.Run();
  if (boards != nullptr) boards->Run();
  if (BoardUpdateHooks().afterPasses) BoardUpdateHooks().afterPasses(env.Context(), boards.get(), planks);
  MarkListDeleted(env, deleteList);
  env.GetContainer().SaveAll();
}

bool CFrameChangeHandler::Apply(CFrameOpEnv& env, CFrameChangeSummary* summary) {
  if (IsSuspended() || changes_.empty()) return true;
  for (const auto& [guid, change] : changes_) {
    if (!keepApplied) break;
    change.TakePreviousParams();
    AppliedRecord& r = lastApplied_[guid] = AppliedRecord();
    r.flags = change.flags;
    r.elemType = change.elemType;
    r.previous = change.previous.header.guid;
    r.hasPrevious = change.HasPrevious();
    r.hasParams = change.memo.params != nullptr;
    r.previousElem = change.previous;
    if (r.hasParams) {
      HostElementMemo copy{};
      copy.params = CopyHandle(change.memo.params);
      auto params = std::make_shared<kl::CParamHandler>(true);
      if (copy.params != nullptr && params->OpenMemo(copy, true, change.libIndex)) r.previousParams = params;
    }
  }
  kl::GuidSet deleteList;
  const char* step = kStepLabels[std::size_t(CFrameChangeStep::Elements)];
  bool ok = true;
  {
    kl::CAcadDatabaseKeeper floorPlan(true);
    kl::CAcadWaitCursor wait;
    try {
      BuildProjMap();
      for (std::size_t i = 0; i < kChangeStepCount; ++i) {
        step = kStepLabels[i];
        if (steps_[i]) steps_[i](*this, deleteList, env);
      }
      step = "internal";
      ApplyInternal(env, summary, deleteList);
    } catch (...) {
      ok = false;
      try {
        MarkListDeleted(env, deleteList);
      } catch (...) {
        // The log below tells of the failure; the deletions still follow.
      }
      char context[128];
      std::snprintf(context, sizeof context, "CFrameChangeHandler::Apply/%s", step);
      LogCaughtException(context);
    }
  }
  changes_.clear();
  // Deleted with the environment's close, inside its command.
  for (const API_Guid& guid : deleteList) env.GetOutermost().DeleteElem(guid);
  return ok;
}

// --- observers and layers ---------------------------------------------------------------

void AttachElemObserver(const HostElementRecord& element) { kl::AttachObserver(element.header.guid); }

bool LayerCheckHook(const HostElementRecord& element) {
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  if (env == nullptr) return false;
  return env->CheckLayer(element.header.layer, true, false);
}
