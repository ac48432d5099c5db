// CFrameSettings as the receiver of the host's element notifications: the filter
// of what is recorded, copy detection for new elements, and the follow-up of a
// batch as one undoable command of the add-on.
//
// Nothing thrown inside a slot leaves it: every exception is logged with the
// slot's name. A batch's follow-up either saves all its updates or none (the
// command fails, the host drops it, the user's edit stays and the log lists the
// elements to update manually).
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/OpEnv.hpp"
#include "Core/PlankContainer.hpp"
#include "Core/Relations.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"

namespace {

constexpr Int32 kRelCoverLink = 5101;    // a wall, window or door → its weatherboard
constexpr Int32 kLastRecordedCode = 10;  // host codes above are undo, redo and the like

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

}  // namespace

bool CFrameSettings::IsLibPartOf(Int32 libInd, FramePart part) const {
  const GS::Guid& guid = libPartGuids_[static_cast<int>(part)];
  if (libInd <= 0 || guid.IsNull()) return false;
  return kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), libInd, guid);
}

bool CFrameSettings::AcceptNotification(const HostElementRecord& element, Int32 code) {
  if (notifySuspended_ || code > kLastRecordedCode) return false;
  const Int32 type = element.header.typeID;
  const bool own = type == HostElemType::Object && ownLibInd_.count(element.object.libInd) != 0;
  if (block_.Byte(Frs1::kUpdateOff) != 0) {
    // Nothing is updated; the user hears of it once at the batch's end.
    if (own) reminder_ = true;
    return false;
  }
  if (type == HostElemType::Wall || type == HostElemType::Window || type == HostElemType::Door)
    return HasCoverLink(element);
  // A new element of a hotlink is the hotlink's, not the user's.
  if (code == HostEvent::New && !IsNullGuid(element.header.hotlinkGuid)) return false;
  return type == HostElemType::Roof || own;
}

void CFrameSettings::OnElemNew(const HostElementRecord& element, const kl::ElemEventContext& context) {
  try {
    // The batch of the add-on's own command first: nothing of it is the user's.
    if (changes_.IsSuspended() || !AcceptNotification(element, context.eventCode)) return;
    std::unique_ptr<CFrameOpEnv> temporary;
    CFrameOpEnv::CreateIfNone(temporary, false);
    CFrameNotifyRecord notify;
    notify.code = context.eventCode;
    notify.previous = context.previous;
    HostElementRecord source{};
    HostElementMemo memo{};
    if (context.previous == nullptr && element.header.typeID == HostElemType::Object &&
        FindCopySource(element, source, memo)) {
      notify.previous = &source;
      notify.memo = &memo;
    }
    changes_.AddChange(element, notify, kChangeCodeNew);
    kl::DisposeElemMemo(memo);
  } catch (...) {
    LogCaughtException("CFrameSettings::OnElemNew");
  }
}

void CFrameSettings::OnElemChanged(const HostElementRecord& element, const kl::ElemEventContext& context) {
  try {
    if (changes_.IsSuspended() || !AcceptNotification(element, context.eventCode)) return;
    CFrameNotifyRecord notify;
    notify.code = context.eventCode;
    notify.previous = context.previous;
    changes_.AddChange(element, notify, kChangeCodeChanged);
  } catch (...) {
    LogCaughtException("CFrameSettings::OnElemChanged");
  }
}

void CFrameSettings::OnElemDeleted(const HostElementRecord& element, const kl::ElemEventContext& context) {
  try {
    if (changes_.IsSuspended() || !AcceptNotification(element, context.eventCode)) return;
    CFrameNotifyRecord notify;
    notify.code = context.eventCode;
    notify.previous = context.previous;
    changes_.AddChange(element, notify, kChangeCodeDeleted);
  } catch (...) {
    LogCaughtException("CFrameSettings::OnElemDeleted");
  }
}

void CFrameSettings::OnElemNotifyBegin(const kl::ElemEventContext&) {
  try {
    // The batch of the add-on's own command: nothing of it is the user's.
    if (changes_.IsSuspended()) return;
    reminder_ = false;
    changes_.Clear();
  } catch (...) {
    LogCaughtException("CFrameSettings::OnElemNotifyBegin");
  }
}

void CFrameSettings::OnElemNotifyEnd(const kl::ElemEventContext&) {
  try {
    if (reminder_) {
      Log(nullptr, "Reminder: Update automation is off\n");
      reminder_ = false;
    }
    if (changes_.IsSuspended()) return;
    if (!changes_.HasPending()) {
      changes_.Clear();
      return;
    }
    // What the user changed, for the report when the follow-up fails.
    std::vector<API_Guid> changed;
    for (const auto& entry : changes_.Changes())
      if ((entry.second.flags & kChangeIgnore) == 0) changed.push_back(entry.first);

    HostEditTransformation edit{};  // outlives the environment that points to it
    const bool hasEdit = HostNotifyGetBatchRecord(&edit) == NoError;
    CFrameOpEnv env(false);
    CFrameChangeSummary summary;
    if (hasEdit) env.transformation = &edit;
    std::string undoName;
    GetUndoName(undoName);
    bool applied = true;
    std::optional<CFrameChangeHandler::Suspension> ownBatch;
    GSErrCode err = NoError;
    try {
      err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
        env.SuspendGroups();
        applied = changes_.Apply(env, &summary);
        CFrameContainerBase& container = env.GetContainer();
        for (std::size_t i = 0; i < container.Count(); ++i) container.At(i)->flags &= ~kElemFlagsPerCommand;
        const bool saved = env.Close(&summary, false);
        // The host reports this command's own changes once its step is closed.
        ownBatch.emplace(changes_);
        return saved && applied ? NoError : APIERR_CANCEL;
      });
    } catch (...) {
      LogCaughtException("OnElemNotifyEnd");
      err = APIERR_CANCEL;
    }
    ownBatch.reset();
    changes_.Clear();
    if (err == NoError) return;
    if (const std::exception* failure = env.CloseFailure()) LogException(*failure, "OnElemNotifyEnd");
    Log(nullptr,
        "The update after the edit could not be saved and was undone; the edit itself is kept. Update these "
        "elements manually:");
    for (const API_Guid& guid : changed) Log(&guid, "Update manually");
  } catch (...) {
    changes_.Clear();
    LogCaughtException("OnElemNotifyEnd");
  }
}
