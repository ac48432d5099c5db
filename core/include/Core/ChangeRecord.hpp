// What the change handler keeps of one element during a notification batch (or
// between the add-on's own saves and the next application of changes): the state
// before the first change and what happened to it since.
#pragma once
#include <cstring>
#include <memory>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

// Flag bits of a change record.
constexpr Int32 kChangeIgnore = 0x0001;  // undo or redo: never applied
constexpr Int32 kChangeNew = 0x0002;     // a creation or a copy
constexpr Int32 kChangeChanged = 0x0004;
constexpr Int32 kChangeDeleted = 0x0008;
constexpr Int32 kChangeNotedByAddOn = 0x1000;  // noted by the add-on's own save code
constexpr Int32 kChangeFromHost = 0x2000;      // reported by the host
constexpr Int32 kChangeElemStepDone = 0x8000;  // handled by the element step

class CFrameElemBase;

struct CFrameChangeRecord {
  CFrameChangeRecord() {
    std::memset(&previous, 0, sizeof previous);
    std::memset(&memo, 0, sizeof memo);
  }
  ~CFrameChangeRecord();  // disposes the memo's handles
  CFrameChangeRecord(const CFrameChangeRecord&) = delete;
  CFrameChangeRecord& operator=(const CFrameChangeRecord&) = delete;

  // The state before the change is stored (an all-zero record means none yet).
  bool HasPrevious() const;
  // Disposes the memo's handles and zeroes it.
  void ClearMemo();
  // The state before the change has parameters (in the memo, or read through the
  // follow-up's handler of it).
  bool HasPreviousParams() const {
    return memo.params != nullptr || previousHandler != nullptr || currentParamsStamp != 0;
  }
  // The state before's parameters into the memo when they were left with the element
  // (currentParamsStamp): read from the element while its list is still the one of
  // that stamp; throws when it is not (the state before is lost). Nothing to do
  // otherwise.
  void TakePreviousParams() const;
  // The follow-up's handler of the state before now reads its parameters in place
  // from the element's own handler, whose records hold the same: the memo's copy is
  // freed and the handler stands for it until the record goes.
  void HandOverParams(std::shared_ptr<CFrameElemBase> handler) const;

  Int32 elemType = 0;
  Int32 libIndex = 0;    // objects only
  // Parameters of the state before the change (owned); the follow-up may free them
  // once they are read elsewhere (HandOverParams).
  mutable HostElementMemo memo;
  Int32 flags = 0;
  HostElementRecord previous;  // for a copy: its source's record (the GUID names the source)
  // The follow-up's handler of the state before, once its parameters were handed over.
  mutable std::shared_ptr<CFrameElemBase> previousHandler;
  // Non-zero: the change left the element's parameters as they were, and the state
  // before has none of its own in the memo: they are the element's list of this host
  // stamp (HostElementGetParamsStamp), read from the element when needed.
  mutable UInt64 currentParamsStamp = 0;
};
