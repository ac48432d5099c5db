// The database keeper and the suspended-groups guard.
#include "KlHost/Guards.hpp"

#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Selector.hpp"

namespace kl {
namespace {

GSErrCode CurrentDatabase(HostDatabaseInfo& info) {
  // A failed read leaves the record all zero, and Restore takes typeID 0 as nothing to go back to.
  std::memset(&info, 0, sizeof info);
  GSErrCode err = HostDatabase_GetCurrent(&info);
  if (err != NoError) std::memset(&info, 0, sizeof info);
  return err;
}

GSErrCode MakeCurrent(const HostDatabaseInfo& info) {
  return HostDatabase_ChangeCurrent(&info);
}

// The same call switches suspension on and off, so the callers must know the present state before
// they use it.
GSErrCode ToggleSuspendGroups() { return HostElementTool(nullptr, 0, Selector("SUSP"), nullptr); }

}  // namespace

// The old database stays in saved_ even when the switch fails; error_ then holds the switch's
// code.
CAcadDatabaseKeeper::CAcadDatabaseKeeper(bool switchToFloorPlan) {
  // Without knowing the current database there is nothing to come back to: no switch.
  error_ = CurrentDatabase(saved_);
  if (error_ == NoError && switchToFloorPlan && saved_.typeID != HostDatabaseType::FloorPlan) {
    HostDatabaseInfo plan{};
    plan.typeID = HostDatabaseType::FloorPlan;
    error_ = MakeCurrent(plan);
  }
}

GSErrCode CAcadDatabaseKeeper::Restore() {
  if (saved_.typeID == 0) return NoError;
  HostDatabaseInfo now{};
  CurrentDatabase(now);  // unknown: switched back anyway
  if (now.typeID == saved_.typeID && now.databaseUnId == saved_.databaseUnId) return NoError;
  GSErrCode err = MakeCurrent(saved_);
  if (err != NoError) err = MakeCurrent(saved_);  // the second and last try
  return err;
}

// The saved database is forgotten even when going back failed, so a later Restore does nothing.
GSErrCode CAcadDatabaseKeeper::Release() {
  GSErrCode err = Restore();
  std::memset(&saved_, 0, sizeof saved_);
  return err;
}

GSErrCode CAcadSuspendGroups::Suspend() {
  if (active) return NoError;
  // Set before the state is read, so a second Suspend does nothing until Restore has run, even
  // after a failure.
  active = true;
  bool on = false;
  GSErrCode err = HostEnvironment_GetGroupsSuspended(&on);
  if (err != NoError) return err;
  if (on) return NoError;
  err = ToggleSuspendGroups();
  if (err == NoError) turnedOn = true;
  return err;
}

GSErrCode CAcadSuspendGroups::Restore() {
  if (!active) return NoError;
  active = false;
  // Suspension that was already on before Suspend is not this guard's to end, and keep leaves it
  // on by request.
  if (!turnedOn || keep) return NoError;
  GSErrCode err = ToggleSuspendGroups();
  if (err != NoError) err = ToggleSuspendGroups();  // the second and last try
  if (err == NoError) turnedOn = false;
  return err;
}

}  // namespace kl

// A null guid accepts whichever database of the type is current; if a switch is needed, the
// identifier is then passed as zeros.
GSErrCode SetCurrentDatabase(Int32 type, const API_Guid* guid) {
  HostDatabaseInfo now{};
  if (kl::CurrentDatabase(now) == NoError && now.typeID == type && (guid == nullptr || now.databaseUnId == *guid))
    return NoError;
  HostDatabaseInfo want{};
  want.typeID = type;
  if (guid != nullptr) want.databaseUnId = *guid;
  return kl::MakeCurrent(want);
}
