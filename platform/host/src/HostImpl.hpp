// The host's inner state: model, commands and undo, add-ons and their handlers,
// faults, clock and recordings. Internal to sp_host.
//
// Commands: Run() brackets a change. The outermost Run opens a mark on the model;
// on failure the mark rolls the command back, on success it becomes the undo step
// (when something changed) and the elements its journal names are delivered as one
// notification batch. Nested Runs join the outer command but still roll their own
// part back on failure.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "SpHost/Host.hpp"

namespace SpHost {

class HostImpl;
struct Model3DCache;

// One loaded add-on: its token points here.
// A menu an add-on registered, with the handler it installed for it (null until then).
struct MenuEntry {
  Int32 menuListId = 0;
  Int32 promptListId = 0;
  Int32 position = 0;
  Int32 flags = 0;
  HostMenuCommandHandler handler = nullptr;
};

struct AddOn {
  HostImpl* host = nullptr;
  std::vector<MenuEntry> menus;
  std::string name;
  HostProjectEventHandler projectHandler = nullptr;
  Int32 projectMask = 0;
  HostElementEventHandler newHandler = nullptr;
  std::vector<Int32> newFilter;  // empty: every type
  HostElementEventHandler observerHandler = nullptr;
  HostSelectionHandler selectionHandler = nullptr;
  std::vector<HostSimpleHandler> otherHandlers;  // installed, never called
  std::set<GS::Guid> observed;
};

// One element event of a batch.
struct PendingEvent {
  Int32 code = 0;
  HostElementHeader head{};
  std::shared_ptr<const Element> previous;  // the element before the command; null for a new one
};

// What a finished command (undo, redo) tells the handlers.
struct Batch {
  std::vector<PendingEvent> events;
  bool selectionChanged = false;
};

struct UndoStep {
  std::string name;
  Model::Step state;  // the way back to the model before (undo list) or after (redo list) the step
};

class HostImpl {
 public:
  HostImpl();
  ~HostImpl();

  Model model;

  // --- commands ---------------------------------------------------------------
  GSErrCode Run(const std::string& name, const std::function<GSErrCode(Model&)>& fn, bool counts = true);
  // A change made by one API call: inside a command it joins it (the call must be
  // atomic by itself); outside it is a command of its own.
  GSErrCode Modify(const char* name, const std::function<GSErrCode(Model&)>& fn);
  // A selection-only change: never an undo step; delivers the selection change.
  GSErrCode Select(const std::function<GSErrCode(Model&)>& fn);
  bool InCommand() const { return depth_ > 0; }
  GSErrCode Undo();
  GSErrCode Redo();
  std::vector<UndoStep> undo, redo;
  static constexpr size_t kUndoDepth = 64;  // steps kept; older ones are dropped

  // Headers of elements that undo or redo took out of the model: they read as deleted.
  std::map<GS::Guid, HostElementHeader> vanished;

  // --- add-ons and notifications ----------------------------------------------
  HostToken Attach(const std::string& name);
  void Detach(HostToken token);
  static AddOn* FromToken(HostToken token);  // null for a token no host gave out
  std::vector<std::unique_ptr<AddOn>> addOns;
  void DeliverProjectEvent(Int32 event, Int32 param);
  // The previous state of the element whose event is being delivered; null outside a delivery.
  const Element* CurrentPrevious() const { return prevStack_.empty() ? nullptr : prevStack_.back(); }
  bool Delivering() const { return !prevStack_.empty(); }
  API_Guid clicked{};  // the element a user click selected, for the next selection change

  // --- faults, clock, services, records ----------------------------------------
  // Applied to every call through the table; non-zero answers the call with it.
  GSErrCode OnCall(int slot);
  std::map<int, std::pair<GSErrCode, int>> slotFaults;  // slot -> (code, remaining; -1 forever)
  UInt64 failAtCall = 0;  // absolute call number to fail; 0 none
  GSErrCode failAtCode = 0;
  UInt64 calls = 0;
  std::map<int, UInt64> slotCalls;  // calls per slot, faulted ones included
  Clock clock;
  Services services;
  std::vector<Recorded> recordings;
  HostAPI::FunctionTable table{};

  // The 3D model of the floor plan, built on first use and rebuilt after changes (Api3D.cpp).
  std::shared_ptr<Model3DCache> model3D;

  // --- host-side settings and the drawing capture ('BIDF' .. 'EIDF') ------------
  double drawingScale = 100.0;
  std::string projectPath;  // empty until saved or loaded
  Int32 activeTool = HostElemType::Wall;
  // (Capture.hpp). A capture begun inside a command ends with the outermost command,
  // one begun outside any command with the menu command it was begun in.
  struct Capture {
    bool active = false;
    bool inCommand = false;        // begun inside a command
    double scale = 0.0;
    std::vector<Element> elements;  // the 2D elements created while capturing
    API_Box box{};
    bool hasBox = false;
  } capture;

 private:
  // The events of the elements a step names, by comparing them with the model now.
  Batch Changes(const Model::Step& before, Int32 newCode, Int32 changedCode, Int32 deletedCode) const;
  void Deliver(const Batch& batch);
  GSErrCode StepHistory(std::vector<UndoStep>& from, std::vector<UndoStep>& to, Int32 newCode, Int32 changedCode,
                        Int32 deletedCode);
  void DeliverElementBatch(const std::vector<PendingEvent>& events);
  void DeliverSelectionChange();
  int depth_ = 0;
  bool changed_ = false;
  std::vector<const Element*> prevStack_;
};

// Services wired to the system stand-in (SystemServices.cpp).
Services SystemServices();

// The function table of the stand-in (Registry.cpp).
void FillTable(HostAPI::FunctionTable& table);

}  // namespace SpHost
