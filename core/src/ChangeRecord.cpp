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
#include "Core/FrameSettings.hpp"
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
void LogCaughtException(const char* context) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Settings().LogException(e, "%s", context);
  } catch (...) {
    Settings().LogException(std::runtime_error("Unknown exception"), "%s", context);
  }
}

// --- the record ----------------------------------------------------------------------

CFrameChangeRecord::~CFrameChangeRecord() { ClearMemo(); }

bool CFrameChangeRecord::HasPrevious() const {
  static const HostElementRecord kNone{};
  return std::memcmp(&previous, &kNone, sizeof previous) != 0;
}

void CFrameChangeRecord::ClearMemo() {
  previousHandler.reset();
  kl::DisposeElemMemo(memo);
  std::memset(&memo, 0, sizeof memo);
}

void CFrameChangeRecord::HandOverParams(std::shared_ptr<CFrameElemBase> handler) const {
  previousHandler = std::move(handler);
  kl::DisposeParamList(memo.params);
}

// --- recording -----------------------------------------------------------------------

CFrameChangeRecord& CFrameChangeHandler::Find(const HostElementRecord& element) {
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
  CFrameChangeRecord& change = Find(element);
  change.flags |= code;
  if (notify.previous != nullptr && !change.HasPrevious()) {
    change.previous = *notify.previous;
    change.ClearMemo();
    if (notify.memo != nullptr) {
      change.memo = *notify.memo;
      std::memset(notify.memo, 0, sizeof *notify.memo);
    } else {
      HostElementRecord before{};
      HostNotifyGetPreviousElement(&before, &change.memo, PreviousMemoParts(element.header.typeID), 0);
    }
    if (change.memo.params == nullptr && HasParamsPart(element.header.typeID)) {
      kl::DisposeElemMemo(change.memo);
      HostElementGetMemo(&element.header.guid, &change.memo, HostMemoMask::AddPars);
    }
  }
  return &change.memo;
}

