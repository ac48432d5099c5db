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

#include "HostImpl.hpp"

namespace SpHost {

namespace {
// The history keeps no selection: undo and redo leave the current one as it is.
void Forget(Model::Step& step) {
  step.view.selection = {};
  step.view.marquee = {};
}

GSErrCode Guarded(const std::function<GSErrCode(Model&)>& fn, Model& m) {
  try {
    return fn(m);
  } catch (const std::bad_alloc&) {
    return APIERR_MEMFULL;
  } catch (...) {
    return APIERR_GENERAL;
  }
}
}  // namespace

GSErrCode HostImpl::Run(const std::string& name, const std::function<GSErrCode(Model&)>& fn, bool counts) {
  if (depth_ > 0) {
    // Joins the outer command; its own failure still undoes its own part.
    model.Begin();
    ++depth_;
    GSErrCode err = Guarded(fn, model);
    --depth_;
    if (err != NoError) {
      model.Rollback();
    } else {
      model.Commit();
      if (counts) changed_ = true;
    }
    return err;
  }
  changed_ = false;
  model.Begin();
  ++depth_;
  GSErrCode err = Guarded(fn, model);
  --depth_;
  if (capture.inCommand) capture = Capture();  // a drawing capture ends with its command
  if (err != NoError) {
    model.Rollback();
    changed_ = false;
    return err;
  }
  Model::Step before = model.Commit();
  Batch batch = Changes(before, HostEvent::New, HostEvent::Changed, HostEvent::Deleted);
  if (changed_ || counts) {
    Forget(before);
    undo.push_back({name, std::move(before)});
    if (undo.size() > kUndoDepth) undo.erase(undo.begin());
    redo.clear();
  }
  changed_ = false;
  Deliver(batch);
  return NoError;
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

// Moves the newest step of `from` back into the model and the state it replaces onto
// `to`, then tells the handlers with the given event codes.
GSErrCode HostImpl::StepHistory(std::vector<UndoStep>& from, std::vector<UndoStep>& to, Int32 newCode,
                                Int32 changedCode, Int32 deletedCode) {
  if (depth_ > 0) return APIERR_REFUSEDCMD;
  if (from.empty()) return APIERR_UNDOEMPTY;
  UndoStep step = std::move(from.back());
  from.pop_back();
  Model::Step back = model.Swap(step.state);
  // Elements the step took out of the model altogether read as deleted from now on.
  const size_t size = model.Store().Size();
  for (const auto& [position, e] : back.elements.slots)
    if (position >= size) vanished[e->Guid()] = e->rec.header;
  Batch batch = Changes(back, newCode, changedCode, deletedCode);
  Forget(back);
  to.push_back({step.name, std::move(back)});
  Deliver(batch);
  return NoError;
}

GSErrCode HostImpl::Undo() {
  return StepHistory(undo, redo, HostEvent::UndoCreated, HostEvent::UndoModified, HostEvent::UndoDeleted);
}

GSErrCode HostImpl::Redo() {
  return StepHistory(redo, undo, HostEvent::RedoCreated, HostEvent::RedoModified, HostEvent::RedoDeleted);
}

}  // namespace SpHost
