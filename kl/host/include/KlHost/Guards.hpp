// Stack guards of host state: the current database and the suspend-groups mode.
//
// CAcadDatabaseKeeper remembers the database current when it was made (optionally
// switching to the floor plan) and makes it current again when it ends. The current
// database is the host's, not the model's: a failing command does not take it back,
// so a refused switch back is tried once more and then reported by Restore. Error()
// tells whether reading it or switching to the floor plan failed (then nothing runs
// on the floor plan that the keeper promised).
// CAcadSuspendGroups switches suspend-groups on for its lifetime and off again
// only when it was the one that switched it on (and keep is not set). The mode is
// the host's, not the model's: a failing command does not take it back, so a
// refused switch back is tried once more and then reported by Restore. Each guard
// ends exactly once: an early Restore/Release makes the destructor do nothing.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CAcadDatabaseKeeper {
 public:
  explicit CAcadDatabaseKeeper(bool switchToFloorPlan = false);
  ~CAcadDatabaseKeeper() { Release(); }
  CAcadDatabaseKeeper(const CAcadDatabaseKeeper&) = delete;
  CAcadDatabaseKeeper& operator=(const CAcadDatabaseKeeper&) = delete;

  // Makes the saved database current when another one is; the host error or 0.
  GSErrCode Restore();
  // Restore, then forget the saved database.
  GSErrCode Release();
  const HostDatabaseInfo& Saved() const { return saved_; }
  GSErrCode Error() const { return error_; }

 private:
  HostDatabaseInfo saved_{};
  GSErrCode error_ = NoError;
};

class CAcadSuspendGroups {
 public:
  CAcadSuspendGroups() = default;
  ~CAcadSuspendGroups() { Restore(); }
  CAcadSuspendGroups(const CAcadSuspendGroups&) = delete;
  CAcadSuspendGroups& operator=(const CAcadSuspendGroups&) = delete;

  GSErrCode Suspend();
  // Ends the guard early; the destructor then does nothing. The host's error when
  // the mode could not be switched back (it is then still on), else 0.
  GSErrCode Restore();

  bool turnedOn = false;  // this guard switched suspend-groups on
  bool active = false;    // Suspend was called and the guard has not ended
  bool keep = false;      // leave suspend-groups on when the guard ends
};

}  // namespace kl

// Makes the database of the type (and the GUID when given) current; the host error or 0.
GSErrCode SetCurrentDatabase(Int32 type, const API_Guid* guid = nullptr);
