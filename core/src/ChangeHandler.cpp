// The change handler: the summary of a batch's copies and the order of Apply's
// steps. The steps on planks are the plank model's (IFrameChangePlanks); this file
// calls them and keeps what the handler guarantees around them: nothing while
// suspended, the map emptied after every run, the delete list handed over.
#include <cstdio>
#include <memory>

#include "Core/ChangeHandler.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/LogSink.hpp"
#include "Core/PlankSteps.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlUi/UiHelpers.hpp"

namespace {

// The labels failures of the registered steps are logged with, by CFrameChangeStep.
constexpr const char* kStepLabels[kChangeStepCount] = {"FRAME_ElemApplyChanges", "FRAME_CoverApplyChanges",
                                                        "FRAME_FasciaApplyChanges", "FRAME_SawCutApplyChanges"};

// The plank model's steps; throws, naming the caller, when they are not installed.
IFrameChangePlanks& Planks(const char* caller) {
  IFrameChangePlanks* planks = PlankSteps().changes;
  if (planks == nullptr) ThrowMissingPlankStep(caller);
  return *planks;
}

// A full copy of a parameter list (array data too); null for null or when memory runs out.
GSHandle CopyHandle(GSConstHandle params) {
  return params == nullptr ? nullptr : kl::CopyParamList(params, nullptr, nullptr);
}

}  // namespace

void CFrameChangeHandler::NoteCreated(CFrameElemBase& handler, const API_Guid* source) {
  if (IsSuspended()) return;
  Planks("CFrameChangeHandler::NoteCreated").NoteCreated(*this, handler, source);
}

void CFrameChangeHandler::NoteChanged(CFrameElemBase& handler) {
  if (IsSuspended()) return;
  Planks("CFrameChangeHandler::NoteChanged").NoteChanged(*this, handler);
}

void CFrameChangeHandler::NoteDeleted(const API_Guid& guid) {
  if (IsSuspended()) return;
  HostElementRecord rec{};
  if (kl::GetElemByGuid(0, guid, rec) != NoError) return;
  if (rec.header.typeID != HostElemType::Object || kinds_.OwnLibIndices().count(rec.object.libInd) == 0) return;
  Record(rec).flags = kChangeDeleted;
  // Its data are at hand for the update, also once the element is gone.
  Planks("CFrameChangeHandler::NoteDeleted").KeepDeletedData(guid);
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

void CFrameChangeHandler::KeepApplied() {
  if (!keepApplied) return;
  for (const auto& [guid, change] : changes_) {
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
}

bool CFrameChangeHandler::Apply(CFrameOpEnv& env, CFrameChangeSummary* summary) {
  if (IsSuspended() || changes_.empty()) return true;
  KeepApplied();
  IFrameChangePlanks* planks = PlankSteps().changes;
  kl::GuidSet deleteList;
  const char* step = "internal";
  bool ok = true;
  {
    kl::CAcadDatabaseKeeper floorPlan(true);
    kl::CAcadWaitCursor wait;
    try {
      IFrameChangePlanks& own = Planks("CFrameChangeHandler::Apply");
      step = kStepLabels[std::size_t(CFrameChangeStep::Elements)];
      BuildProjMap();
      for (std::size_t i = 0; i < kChangeStepCount; ++i) {
        step = kStepLabels[i];
        if (steps_[i]) steps_[i](*this, deleteList, env);
      }
      step = "internal";
      own.ApplyPlanks(*this, env, summary, deleteList);
    } catch (...) {
      ok = false;
      try {
        if (planks != nullptr) planks->MarkDeleted(env, deleteList);
      } catch (...) {
        // The log below tells of the failure; the deletions still follow.
      }
      char context[128];
      std::snprintf(context, sizeof context, "CFrameChangeHandler::Apply/%s", step);
      LogCaughtException(log_, context);
    }
  }
  changes_.clear();
  // Deleted with the environment's close, inside its command.
  if (planks != nullptr) planks->DeleteAtClose(env, deleteList);
  return ok;
}
