// Commands, rollback, undo and redo.
//
// The outermost command snapshots the whole model; a failing command (non-zero
// result or any exception) gets the snapshot back, so the model is byte for byte
// as it was (but for the modes below). Undo and redo exchange whole model states;
// the selection is not part of the history and keeps its live entries across undo
// and redo; the host's modes and views (suspend groups, current database, window,
// zoom and story) are not history at all.
#include <algorithm>
#include <new>

#include "HostImpl.hpp"

namespace SpHost {

namespace {
// The host's modes and views are not history: neither undo, redo nor a failed
// command's rollback changes the suspend-groups mode, the current database,
// window and zoom or the current story. (A guard that switched suspend-groups on inside a
// failing command must find it on when it switches it back.)
void CarryModes(const Model& from, Model& to) {
  to.suspendGroups = from.suspendGroups;
  to.currentDatabase = from.currentDatabase;
  to.windowType = from.windowType;
  to.zoom = from.zoom;
  if (to.FindStory(from.currentStory) != nullptr) to.currentStory = from.currentStory;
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
    Model before = model;
    ++depth_;
    GSErrCode err = Guarded(fn, model, faultLog, name);
    --depth_;
    if (err != NoError) {
      CarryModes(model, before);
      model = std::move(before);
    } else if (counts) {
      changed_ = true;
    }
    return err;
  }
  auto before = std::make_shared<const Model>(model);
  changed_ = false;
  ++depth_;
  GSErrCode err = Guarded(fn, model, faultLog, name);
  --depth_;
  if (capture.inCommand) capture = Capture();  // a drawing capture ends with its command
  if (err != NoError) {
    Model restored = *before;
    CarryModes(model, restored);
    model = std::move(restored);
    changed_ = false;
    return err;
  }
  if (changed_ || counts) {
    undo.push_back({name, before});
    if (undo.size() > kUndoDepth) undo.erase(undo.begin());
    redo.clear();
  }
  changed_ = false;
  Deliver(before, HostEvent::New, HostEvent::Changed, HostEvent::Deleted);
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

namespace {
// Keeps the current selection (its entries that are live in the new state).
void CarrySelection(const Model& from, Model& to) {
  to.selection.clear();
  for (const API_Guid& g : from.selection) {
    const Element* e = to.Find(g);
    if (e != nullptr && !e->deleted) to.selection.push_back(g);
  }
  to.marqueeType = from.marqueeType;
  to.marquee = from.marquee;
  CarryModes(from, to);
}

void RememberVanished(const Model& from, const Model& to, std::map<GS::Guid, HostElementHeader>& vanished) {
  for (const Element& e : from.Elements())
    if (to.Find(e.rec.header.guid) == nullptr) vanished[e.Guid()] = e.rec.header;
}
}  // namespace

// Moves the newest step of `from` back into the model and the state it replaces onto
// `to`, then tells the handlers with the given event codes.
GSErrCode HostImpl::StepHistory(std::vector<UndoStep>& from, std::vector<UndoStep>& to, Int32 newCode,
                                Int32 changedCode, Int32 deletedCode) {
  if (depth_ > 0) return APIERR_REFUSEDCMD;
  if (from.empty()) return APIERR_UNDOEMPTY;
  UndoStep step = from.back();
  from.pop_back();
  auto current = std::make_shared<const Model>(model);
  to.push_back({step.name, current});
  Model restored = *step.state;
  CarrySelection(model, restored);
  RememberVanished(model, restored, vanished);
  model = std::move(restored);
  Deliver(current, newCode, changedCode, deletedCode);
  return NoError;
}

GSErrCode HostImpl::Undo() {
  return StepHistory(undo, redo, HostEvent::UndoCreated, HostEvent::UndoModified, HostEvent::UndoDeleted);
}

GSErrCode HostImpl::Redo() {
  return StepHistory(redo, undo, HostEvent::RedoCreated, HostEvent::RedoModified, HostEvent::RedoDeleted);
}

}  // namespace SpHost
