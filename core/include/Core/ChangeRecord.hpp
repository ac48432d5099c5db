// What the change handler keeps of one element during a notification batch (or
// between the add-on's own saves and the next application of changes): the state
// before the first change and what happened to it since.
#pragma once
#include <cstring>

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

  Int32 elemType = 0;
  Int32 libIndex = 0;    // objects only
  HostElementMemo memo;  // parameters of the state before the change (owned)
  Int32 flags = 0;
  HostElementRecord previous;  // for a copy: its source's record (the GUID names the source)
};
