// The change handler: recording element changes.
//
// Records are keyed by element GUID in the host's GUID order, so that the steps
// visit them in the same order on every run. The state before a change is stored
// at the first notification of an element and never replaced within a batch.
#include <cstring>
#include <exception>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/LogSink.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamHandler.hpp"

namespace {

bool HasParamsPart(Int32 type) {
  return type == HostElemType::Object || type == HostElemType::Window || type == HostElemType::Door;
}

// The memo parts kept of the state before a change: an object's parameters, all
// parts of any other element.
UInt64 PreviousMemoParts(Int32 type) {
  return type == HostElemType::Object ? HostMemoMask::AddPars : HostMemoMask::All;
}

}  // namespace

// Logs the exception being handled as a standard exception with the context;
// one of another kind (a script's error, say) as "Unknown exception". Call only
// inside a catch block.
void LogCaughtException(CFrameLogSink& log, const char* context) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    log.LogException(e, "%s", context);
  } catch (...) {
    log.LogException(std::runtime_error("Unknown exception"), "%s", context);
  }
}

// The element's parameter stamp when the change being delivered left its list as it
// was (0 when it did not, or the host keeps no stamps).
static UInt64 UnchangedParamsStamp(const HostElementRecord& element, const HostElementRecord& previous) {
  if (element.header.typeID != HostElemType::Object || previous.header.guid != element.header.guid) return 0;
  UInt64 before = 0, now = 0;
  if (HostNotifyGetPreviousParamsStamp(&before) != NoError) return 0;
  if (HostElementGetParamsStamp(&element.header.guid, &now) != NoError) return 0;
  return before == now ? now : 0;
}

// --- the record ----------------------------------------------------------------------

CFrameChangeRecord::~CFrameChangeRecord() { ClearMemo(); }

bool CFrameChangeRecord::HasPrevious() const {
  static const HostElementRecord kNone{};
  return std::memcmp(&previous, &kNone, sizeof previous) != 0;
}

void CFrameChangeRecord::ClearMemo() {
  previousHandler.reset();
  currentParamsStamp = 0;
  kl::DisposeElemMemo(memo);
  std::memset(&memo, 0, sizeof memo);
}

void CFrameChangeRecord::HandOverParams(std::shared_ptr<CFrameElemBase> handler) const {
  previousHandler = std::move(handler);
  currentParamsStamp = 0;
  kl::DisposeParamList(memo.params);
}

void CFrameChangeRecord::TakePreviousParams() const {
  if (currentParamsStamp == 0 || memo.params != nullptr) return;
  const API_Guid& guid = previous.header.guid;
  UInt64 now = 0;
  GSErrCode err = HostElementGetParamsStamp(&guid, &now);
  if (err == APIERR_DELETED) err = NoError;
  if (err == NoError && now != currentParamsStamp) err = APIERR_GENERAL;
  HostElementMemo read{};
  if (err == NoError) err = HostElementGetMemo(&guid, &read, HostMemoMask::AddPars);
  if (err == APIERR_DELETED) err = NoError;
  if (err != NoError || read.params == nullptr) {
    kl::DisposeElemMemo(read);
    kl::ThrowAcadExceptionGuid(err != NoError ? err : APIERR_BADPARS, guid, "The state before the change cannot be read");
  }
  memo.params = read.params;
  read.params = nullptr;
  kl::DisposeElemMemo(read);
  currentParamsStamp = 0;
}

// --- recording -----------------------------------------------------------------------

CFrameChangeRecord& CFrameChangeHandler::Record(const HostElementRecord& element) {
  CFrameChangeRecord& change = changes_[element.header.guid];
  if (change.elemType == 0) {
    change.elemType = element.header.typeID;
    change.libIndex = element.header.typeID == HostElemType::Object ? element.object.libInd : 0;
  }
  return change;
}

bool CFrameChangeHandler::HasPending() const {
  for (const auto& entry : changes_)
    if ((entry.second.flags & (kChangeIgnore | kChangeElemStepDone)) == 0) return true;
  return false;
}

HostElementMemo* CFrameChangeHandler::AddChange(const HostElementRecord& element, const CFrameNotifyRecord& notify,
                                                Int32 code) {
  if (IsSuspended()) return nullptr;
  if (notify.code >= HostEvent::UndoCreated && notify.code <= HostEvent::RedoDeleted) code |= kChangeIgnore;
  if ((code & kChangeIgnore) != 0) return nullptr;
  CFrameChangeRecord& change = Record(element);
  change.flags |= code;
  if (notify.previous != nullptr && !change.HasPrevious()) {
    change.previous = *notify.previous;
    change.ClearMemo();
    const UInt64 unchanged =
        notify.memo == nullptr && code == kChangeCodeChanged ? UnchangedParamsStamp(element, *notify.previous) : 0;
    if (unchanged != 0) {
      // A move or a turn: the parameters before are the element's own, not copied.
      change.currentParamsStamp = unchanged;
    } else if (notify.memo != nullptr) {
      change.memo = *notify.memo;
      std::memset(notify.memo, 0, sizeof *notify.memo);
    } else {
      HostElementRecord before{};
      HostNotifyGetPreviousElement(&before, &change.memo, PreviousMemoParts(element.header.typeID), 0);
    }
    if (change.memo.params == nullptr && change.currentParamsStamp == 0 && HasParamsPart(element.header.typeID)) {
      kl::DisposeElemMemo(change.memo);
      HostElementGetMemo(&element.header.guid, &change.memo, HostMemoMask::AddPars);
    }
  } else if (notify.previous != nullptr && change.currentParamsStamp != 0) {
    // A later change of the batch: when it writes the list, the list before it is
    // still the state before the first (stamps tell), kept now.
    UInt64 now = 0;
    if (HostElementGetParamsStamp(&element.header.guid, &now) != NoError || now != change.currentParamsStamp) {
      HostElementRecord before{};
      HostNotifyGetPreviousElement(&before, &change.memo, HostMemoMask::AddPars, 0);
      change.currentParamsStamp = 0;
    }
  }
  return &change.memo;
}

