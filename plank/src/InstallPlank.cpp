// The plank model's answers to the base services (Core/PlankSteps.hpp): copy
// detection and weatherboard links for the element notifications, the follow-up
// of a batch as one undoable command of the add-on, the plank line the log names
// an element by and the plank kinds' library parts.
#include "Plank/Install.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PlankSteps.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/MaterialPlank.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankChanges.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "Plank/RenumPlank.hpp"

namespace {

constexpr Int32 kRelCoverLink = 5101;  // a wall, window or door → its weatherboard

// Whether the element's relations block holds a weatherboard link.
bool HasCoverLink(const HostElementRecord& element) {
  kl::CAcadChunkStore store;
  if (store.ReadFromElem(element.header, true) != NoError || store.GetCount() == 0) return false;
  CFrameRelationSet relations;
  if (!relations.ReadChunks(store, &element.header.guid)) return false;
  for (const auto& entry : relations.Relations())
    if (entry.second.type == kRelCoverLink) return true;
  return false;
}

// The source of a new object whose add-on data were written for another element
// and whose parameters equal that element's but for those its kind ignores in a
// copy: its record into `source` and its parameters into `memo`.
bool FindCopySource(const HostElementRecord& element, HostElementRecord& source, HostElementMemo& memo) {
  kl::CAcadChunkStore store;
  API_Guid written{};
  if (store.ReadFromElem(element.header, false, &written) != NoError || store.GetCount() == 0) return false;
  if (IsNullGuid(written) || written == element.header.guid) return false;
  if (kl::GetElemByGuid(HostElemType::Object, written, source) != NoError) return false;
  std::unique_ptr<CFrameElemBase> handler = CreateElemHandler(source, kElemKindsAll);
  if (handler == nullptr || !handler->HasParams()) return false;
  kl::CParamHandler params(true);
  if (!params.OpenElem(element, false, false)) return false;
  if (params.CompareParams(handler->GetParams(), handler->CopyIgnoredParams()) != 0) return false;
  return HostElementGetMemo(&source.header.guid, &memo, HostMemoMask::AddPars) == NoError;
}

// The source's handler is opened in an environment: a temporary one when none is open.
bool FindCopySourceInEnv(const HostElementRecord& element, HostElementRecord& source, HostElementMemo& memo) {
  std::unique_ptr<CFrameOpEnv> temporary;
  CFrameOpEnv::CreateIfNone(temporary, false);
  return FindCopySource(element, source, memo);
}

void ApplyBatch(CFrameChangeHandler& changes, const std::vector<API_Guid>& changed) {
  CFrameSettings& settings = Settings();
  HostEditTransformation edit{};  // outlives the environment that points to it
  const bool hasEdit = HostNotifyGetBatchRecord(&edit) == NoError;
  CFrameOpEnv env(false);
  CFrameChangeSummary summary;
  if (hasEdit) env.transformation = &edit;
  std::string undoName;
  settings.GetUndoName(undoName);
  bool applied = true;
  std::optional<CFrameChangeHandler::Suspension> ownBatch;
  GSErrCode err = NoError;
  try {
    err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
      env.SuspendGroups();
      applied = changes.Apply(env, &summary);
      CFrameContainerBase& container = env.GetContainer();
      for (std::size_t i = 0; i < container.Count(); ++i) container.At(i)->flags &= ~kElemFlagsPerCommand;
      const bool saved = env.Close(&summary, false);
      // The host reports this command's own changes once its step is closed.
      ownBatch.emplace(changes);
      return saved && applied ? NoError : APIERR_CANCEL;
    });
  } catch (...) {
    LogCaughtException(settings.LogSink(), "OnElemNotifyEnd");
    err = APIERR_CANCEL;
  }
  ownBatch.reset();
  changes.Clear();
  if (err == NoError) return;
  if (const std::exception* failure = env.CloseFailure()) settings.LogException(*failure, "OnElemNotifyEnd");
  settings.Log(nullptr,
               "The update after the edit could not be saved and was undone; the edit itself is kept. Update these "
               "elements manually:");
  for (const API_Guid& guid : changed) settings.Log(&guid, "Update manually");
}

// The bottom line of the element's plank handler in the open environment; false
// outside one, for elements that are no planks and when the frame cannot be read.
bool PlankLineInEnv(const API_Guid& guid, double line[4]) {
  if (CFrameOpEnv::Newest() == nullptr) return false;
  try {
    IFramePlankHandler* plank = GetPlankX(guid, false);
    if (plank == nullptr) return false;
    CFramePlankFrame frame;
    plank->GetBottomLine3D(frame);
    line[0] = frame.S.x;
    line[1] = frame.S.y;
    line[2] = frame.E.x;
    line[3] = frame.E.y;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void KindGuids(GS::Guid* guids) {
  const std::vector<std::unique_ptr<IFrameType>>& kinds = FrameTypes();
  for (std::size_t i = 0; i < kinds.size() && i < 4; ++i) guids[i] = GS::Guid(kinds[i]->GetLibPartGuid().first);
}

}  // namespace

void InstallPlankSteps() {
  CFramePlankSteps& steps = PlankSteps();
  steps.changes = &PlankChanges();
  steps.hasCoverLink = HasCoverLink;
  steps.findCopySource = FindCopySourceInEnv;
  steps.applyBatch = ApplyBatch;
  steps.plankLine = PlankLineInEnv;
  steps.kindGuids = KindGuids;
  steps.frameTypes = []() -> const std::vector<std::unique_ptr<IFrameType>>& { return FrameTypes(); };
  steps.applyMaterial = ApplyMaterialToPlank;
  steps.callObserver = CallBlocksObserver;
  InstallPlankRenumSteps();
}

void InstallPlankModel() {
  InstallPlankSteps();
  kl::RegisterLayerHook(&LayerCheckHook);
}
