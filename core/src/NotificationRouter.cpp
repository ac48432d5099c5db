// The receiver of the host's element notifications: the filter of what is
// recorded, copy detection for new elements, and the follow-up of a batch as one
// undoable command of the add-on.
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
#include "Core/ConfigStore.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/LogSink.hpp"
#include "Core/NotificationRouter.hpp"
#include "Core/PlankSteps.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"

namespace {

constexpr Int32 kLastRecordedCode = 10;  // host codes above are undo, redo and the like

// Whether the element's relations block holds a weatherboard link; the plank model
// reads relations.
bool HasCoverLink(const HostElementRecord& element) {
  const auto& step = PlankSteps().hasCoverLink;
  return step && step(element);
}

// The source of a new object copied from another one (its record into `source`, its
// parameters into `memo`); the plank model opens the source's handler.
bool FindCopySource(const HostElementRecord& element, HostElementRecord& source, HostElementMemo& memo) {
  const auto& step = PlankSteps().findCopySource;
  return step && step(element, source, memo);
}

}  // namespace

void CFrameNotificationRouter::Reset() {
  changes_.Clear();
  changes_.ClearLastApplied();
  changes_.keepApplied = false;
  hostSuspended_ = false;
  reminder_ = false;
}

bool CFrameNotificationRouter::Accept(const HostElementRecord& element, Int32 code) {
  if (hostSuspended_ || code > kLastRecordedCode) return false;
  const Int32 type = element.header.typeID;
  const bool own = type == HostElemType::Object && kinds_.IsOwnLibIndex(element.object.libInd);
  if (config_.Record().Byte(Frs1::kUpdateOff) != 0) {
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

void CFrameNotificationRouter::OnElemNew(const HostElementRecord& element, const kl::ElemEventContext& context) {
  try {
    // The batch of the add-on's own command first: nothing of it is the user's.
    if (changes_.IsSuspended() || !Accept(element, context.eventCode)) return;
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
    LogCaughtException(log_, "CFrameSettings::OnElemNew");
  }
}

void CFrameNotificationRouter::OnElemChanged(const HostElementRecord& element, const kl::ElemEventContext& context) {
  try {
    if (changes_.IsSuspended() || !Accept(element, context.eventCode)) return;
    CFrameNotifyRecord notify;
    notify.code = context.eventCode;
    notify.previous = context.previous;
    changes_.AddChange(element, notify, kChangeCodeChanged);
  } catch (...) {
    LogCaughtException(log_, "CFrameSettings::OnElemChanged");
  }
}

void CFrameNotificationRouter::OnElemDeleted(const HostElementRecord& element, const kl::ElemEventContext& context) {
  try {
    if (changes_.IsSuspended() || !Accept(element, context.eventCode)) return;
    CFrameNotifyRecord notify;
    notify.code = context.eventCode;
    notify.previous = context.previous;
    changes_.AddChange(element, notify, kChangeCodeDeleted);
  } catch (...) {
    LogCaughtException(log_, "CFrameSettings::OnElemDeleted");
  }
}

void CFrameNotificationRouter::OnElemNotifyBegin(const kl::ElemEventContext&) {
  try {
    // The batch of the add-on's own command: nothing of it is the user's.
    if (changes_.IsSuspended()) return;
    reminder_ = false;
    changes_.Clear();
  } catch (...) {
    LogCaughtException(log_, "CFrameSettings::OnElemNotifyBegin");
  }
}

void CFrameNotificationRouter::OnElemNotifyEnd(const kl::ElemEventContext&) {
  try {
    if (reminder_) {
      log_.Log(nullptr, "Reminder: Update automation is off\n");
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

    if (PlankSteps().applyBatch)
      PlankSteps().applyBatch(changes_, changed);
    else
      changes_.Clear();
  } catch (...) {
    changes_.Clear();
    LogCaughtException(log_, "OnElemNotifyEnd");
  }
}
