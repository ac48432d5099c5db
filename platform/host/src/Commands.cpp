// Commands, rollback, undo and redo.
//
// A command opens a mark on the model (Model::Begin): from there the element store
// journals every element the command touches and the other areas are shared copy
// on write. A failing command (non-zero result or any exception) rolls the mark
// back, so the model is as it was (but for the modes below); a succeeding one
// turns it into the undo step, which holds only what the command changed. Undo and
// redo swap such steps in and out; the selection is not part of the history and
// keeps its live entries across undo and redo; the host's modes and views
// (suspend groups, current database, window, zoom and story) are not history at
// all.
#include <algorithm>
#include <new>
#include <utility>

#include "DimensionFollow.hpp"
#include "HostImpl.hpp"
#include "SpSystem/PointInput.hpp"

namespace SpHost {

namespace {
// The history keeps no selection: undo and redo leave the current one as it is.
void Forget(Model::Step& step) {
  step.view.selection = {};
  step.view.marquee = {};
}

// An exception fails the command like an error code; what was caught is logged.
GSErrCode Guarded(const std::function<GSErrCode(Model&)>& fn, Model& m, FaultLog& log, const std::string& name) {
  try {
    return fn(m);
  } catch (const std::bad_alloc&) {
    log.RecordCaught("command", name);
    return APIERR_MEMFULL;
  } catch (...) {
    log.RecordCaught("command", name);
    return APIERR_GENERAL;
  }
}
}  // namespace

GSErrCode HostImpl::Run(const std::string& name, const std::function<GSErrCode(Model&)>& fn, bool counts) {
  if (depth_ > 0) {
    // Joins the outer command; its own failure still undoes its own part.
    model.Begin();
    ++depth_;
    GSErrCode err = Guarded(fn, model, faultLog, name);
    --depth_;
    if (err != NoError) {
      model.Rollback();
    } else {
      model.Commit();
      if (counts) changed_ = true;
    }
    return err;
  }
  // A user edit's batch, taken now: commands run while it is delivered have their own.
  Batch* user = std::exchange(userBatch_, nullptr);
  changed_ = false;
  model.Begin();
  const UInt64 mark = model.Store().ChangeMark();
  ++depth_;
  // Dimensions follow what the command changed, inside it (undone with it).
  GSErrCode err = Guarded(
      [&](Model& m) {
        const GSErrCode result = fn(m);
        if (result == NoError) FollowDimensionPoints(m, mark);
        return result;
      },
      model, faultLog, name);
  --depth_;
  if (capture.inCommand) capture = Capture();  // a drawing capture ends with its command
  // The rubber lines the system services record are feedback of the input before
  // this command: those of the command before it are over.
  if (services.rubberLine) SpSystem::RubberLinesCommandEnded();
  if (err != NoError) {
    model.Rollback();
    changed_ = false;
    return err;
  }
  Model::Step before = model.Commit();
  Batch batch;
  if (user != nullptr) {
    // A user edit names its events itself, step by step; each reports the element as it is now.
    batch = std::move(*user);
    for (PendingEvent& ev : batch.events)
      if (const Element* e = model.Find(ev.head.guid)) ev.head = e->rec.header();
    batch.selectionChanged = before.view.selection != model.selection;
  } else {
    batch = Changes(before, HostEvent::New, HostEvent::Changed, HostEvent::Deleted);
  }
  if (changed_ || counts) history.Record(name, std::move(before));
  changed_ = false;
  Deliver(batch);
  return NoError;
}

GSErrCode HostImpl::RunUserEdit(const std::string& name, const std::function<GSErrCode(Model&, Batch&)>& fn) {
  if (depth_ > 0) return APIERR_REFUSEDCMD;
  // The edit, its undo step and the delivery of its batch are the host's time; the
  // handlers the batch reaches are not.
  HostTime::HostCode hostWork(hostTime);
  Batch batch;
  userBatch_ = &batch;
  return Run(name, [&](Model& m) { return fn(m, batch); }, true);
}

GSErrCode HostImpl::Modify(const char* name, const std::function<GSErrCode(Model&)>& fn) {
  if (depth_ > 0) {
    GSErrCode err = fn(model);
    if (err == NoError) changed_ = true;
    return err;
  }
  return Run(name, fn, true);
}

GSErrCode HostImpl::Select(const std::function<GSErrCode(Model&)>& fn) {
  if (depth_ > 0) return fn(model);
  return Run("Selection", fn, false);
}

// Moves the newest undo (redo) step back into the model and the state it replaces
// onto the other list, then tells the handlers with the given event codes.
GSErrCode HostImpl::StepHistory(bool undo, Int32 newCode, Int32 changedCode, Int32 deletedCode) {
  if (depth_ > 0) return APIERR_REFUSEDCMD;
  if ((undo ? history.UndoSteps() : history.RedoSteps()).empty()) return APIERR_UNDOEMPTY;
  UndoStep step = history.Take(undo);
  Model::Step back = model.Swap(step.state);
  // Elements the step took out of the model altogether read as deleted from now on.
  const size_t size = model.Store().Size();
  for (const auto& [position, e] : back.elements.slots)
    if (position >= size) history.Vanish(e->rec.header());
  Batch batch = Changes(back, newCode, changedCode, deletedCode);
  Forget(back);
  history.Keep(undo, {step.name, std::move(back)});
  Deliver(batch);
  return NoError;
}

GSErrCode HostImpl::Undo() {
  return StepHistory(true, HostEvent::UndoCreated, HostEvent::UndoModified, HostEvent::UndoDeleted);
}

GSErrCode HostImpl::Redo() {
  return StepHistory(false, HostEvent::RedoCreated, HostEvent::RedoModified, HostEvent::RedoDeleted);
}

// --- the history -----------------------------------------------------------------

void History::Record(std::string name, Model::Step before) {
  Forget(before);
  undo_.push_back({std::move(name), std::move(before)});
  if (undo_.size() > kDepth) undo_.erase(undo_.begin());
  redo_.clear();
}

UndoStep History::Take(bool undo) {
  std::vector<UndoStep>& from = undo ? undo_ : redo_;
  UndoStep step = std::move(from.back());
  from.pop_back();
  return step;
}

const HostElementHeader* History::Vanished(const API_Guid& guid) const {
  auto it = vanished_.find(GS::Guid(guid));
  return it == vanished_.end() ? nullptr : &it->second;
}

void History::Clear() {
  undo_.clear();
  redo_.clear();
  vanished_.clear();
}

// --- the fault plan ----------------------------------------------------------------

bool FaultPlan::Infallible(int slot) {
  // Giving a parameter lease back frees what only the host holds, like freeing
  // memory: nothing is left for its caller to do on a failure, so it has none.
  return slot == static_cast<int>(HostAPI::Slot::HostParamLeaseRelease);
}

GSErrCode FaultPlan::OnCall(int slot) {
  ++calls_;
  ++slotCalls_[slot];
  if (Infallible(slot)) {
    if (failAtCall_ == calls_) failAtCall_ = 0;  // a fault planned on it is not made
    return NoError;
  }
  if (failAtCall_ != 0 && calls_ == failAtCall_) {
    failAtCall_ = 0;
    return failAtCode_;
  }
  auto it = slotFaults_.find(slot);
  if (it == slotFaults_.end()) return NoError;
  GSErrCode code = it->second.first;
  if (it->second.second > 0 && --it->second.second == 0) slotFaults_.erase(it);
  return code;
}

void FaultPlan::FailNthCall(UInt64 n, GSErrCode code) {
  failAtCall_ = n == 0 ? 0 : calls_ + n;
  failAtCode_ = code;
}

void FaultPlan::Clear() {
  slotFaults_.clear();
  failAtCall_ = 0;
}

UInt64 FaultPlan::Calls(int slot) const {
  auto it = slotCalls_.find(slot);
  return it == slotCalls_.end() ? 0 : it->second;
}

}  // namespace SpHost
