// The host's inner state: model, commands and undo, add-ons and their handlers,
// faults, clock and recordings. Internal to sp_host.
//
// Commands: Run() brackets a change. The outermost Run opens a mark on the model;
// on failure the mark rolls the command back, on success it becomes the undo step
// (when something changed) and the elements its journal names are delivered as one
// notification batch. Nested Runs join the outer command but still roll their own
// part back on failure.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FaultLog.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "ProjectFile.hpp"
#include "SpHost/Host.hpp"

namespace SpHost {

class HostImpl;
struct Model3DCache;
struct ParamLease;

// The wall time spent inside function-table calls, for benchmarks that leave the
// host's share out. Counting starts with the first Reset (a benchmark resets before
// it measures); until then a call costs one branch. Only the outermost call counts,
// and add-on code the host runs from inside a call (an undoable command's body,
// notification, menu and command handlers) is left out by an AddOnCode scope: the
// clock pauses there and resumes when the add-on code returns. Counting costs one
// steady_clock pair per outermost call.
class HostTime {
 public:
  void Enter() {
    if (depth_++ == 0 && on_) {
      timing_ = true;
      start_ = std::chrono::steady_clock::now();
    }
  }
  void Leave() {
    if (--depth_ == 0 && timing_) {
      total_ += std::chrono::steady_clock::now() - start_;
      timing_ = false;
    }
  }
  UInt64 Nanoseconds() const { return UInt64(std::chrono::duration_cast<std::chrono::nanoseconds>(total_).count()); }
  // Zero, and counting from now on.
  void Reset() {
    total_ = {};
    on_ = true;
  }

  // The host's own work outside a table call (a user's edit): host time, but for
  // the add-on code it runs.
  class HostCode {
   public:
    explicit HostCode(HostTime& t) : t_(t) { t_.Enter(); }
    ~HostCode() { t_.Leave(); }
    HostCode(const HostCode&) = delete;
    HostCode& operator=(const HostCode&) = delete;

   private:
    HostTime& t_;
  };

  // Add-on code run from inside a table call: not host time.
  class AddOnCode {
   public:
    explicit AddOnCode(HostTime& t) : t_(t), depth_(t.depth_), timing_(t.timing_) {
      if (timing_) t_.total_ += std::chrono::steady_clock::now() - t_.start_;
      t_.depth_ = 0;
      t_.timing_ = false;
    }
    ~AddOnCode() {
      t_.depth_ = depth_;
      t_.timing_ = timing_;
      if (timing_) t_.start_ = std::chrono::steady_clock::now();
    }
    AddOnCode(const AddOnCode&) = delete;
    AddOnCode& operator=(const AddOnCode&) = delete;

   private:
    HostTime& t_;
    int depth_;
    bool timing_;
  };

 private:
  int depth_ = 0;
  bool on_ = false;      // counting asked for (Reset)
  bool timing_ = false;  // the outermost call in progress is being timed
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::duration total_{};
};

// A command an add-on registered (ACAPI_AddOnCommand_Register).
struct AddOnCommand {
  HostModulID owner{};
  UInt32 command = 0;
  Int32 version = 0;
  HostAddOnCommandHandler handler = nullptr;
};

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
  std::vector<AddOnCommand> commands;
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
  // A user edit's transformation (HostNotifyGetBatchRecord), answered while this batch is delivered.
  bool hasEdit = false;
  HostEditTransformation edit{};
};

struct UndoStep {
  std::string name;
  Model::Step state;  // the way back to the model before (undo list) or after (redo list) the step
};

// The undo and redo lists. At most kDepth undo steps are kept (the oldest goes
// first); a new command's step clears the redo list; undo moves a step onto the
// redo list and redo back. Elements a step took out of the model altogether are
// remembered by header: they read as deleted.
class History {
 public:
  static constexpr size_t kDepth = 64;
  // The step of a command that just finished.
  void Record(std::string name, Model::Step before);
  const std::vector<UndoStep>& UndoSteps() const { return undo_; }
  const std::vector<UndoStep>& RedoSteps() const { return redo_; }
  // The newest step of the undo (redo) list, taken off it; the list must not be empty.
  UndoStep Take(bool undo);
  // Puts the step that leads back onto the other list.
  void Keep(bool undo, UndoStep back) { (undo ? redo_ : undo_).push_back(std::move(back)); }
  void Vanish(const HostElementHeader& head) { vanished_[GS::Guid(head.guid)] = head; }
  const HostElementHeader* Vanished(const API_Guid& guid) const;
  // Forgets every step and vanished element (a loaded project).
  void Clear();

 private:
  std::vector<UndoStep> undo_, redo_;
  std::map<GS::Guid, HostElementHeader> vanished_;
};

// Faults on demand and call counts: every call through the table is counted (per
// slot too) and answered with a planned fault when one is due.
class FaultPlan {
 public:
  // Counts the call; non-zero answers it with the fault. Infallible calls are
  // counted and never answered with a fault.
  GSErrCode OnCall(int slot);
  static bool Infallible(int slot);
  // The slot answers `code` for its next `times` calls (-1: until cleared).
  void FailSlot(int slot, GSErrCode code, int times) { slotFaults_[slot] = {code, times}; }
  // The n-th call from now (1 = the next one) answers `code`; 0 plans none.
  void FailNthCall(UInt64 n, GSErrCode code);
  void Clear();
  UInt64 Calls() const { return calls_; }
  UInt64 Calls(int slot) const;

 private:
  std::map<int, std::pair<GSErrCode, int>> slotFaults_;  // slot -> (code, remaining; -1 forever)
  UInt64 failAtCall_ = 0;                                // absolute call number to fail; 0 none
  GSErrCode failAtCode_ = 0;
  UInt64 calls_ = 0;
  std::map<int, UInt64> slotCalls_;  // calls per slot, faulted ones included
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
  // A user edit (UserEdits.cpp): runs fn as one command whose batch is the one fn
  // fills (an event per element and step, the earlier state in each) instead of the
  // journal's; refused inside a command.
  GSErrCode RunUserEdit(const std::string& name, const std::function<GSErrCode(Model&, Batch&)>& fn);
  GSErrCode Undo();
  GSErrCode Redo();
  History history;

  // --- add-ons and notifications ----------------------------------------------
  HostToken Attach(const std::string& name);
  void Detach(HostToken token);
  static AddOn* FromToken(HostToken token);  // null for a token no host gave out
  std::vector<std::unique_ptr<AddOn>> addOns;
  void DeliverProjectEvent(Int32 event, Int32 param);
  // The previous state of the element whose event is being delivered; null outside a delivery.
  const Element* CurrentPrevious() const { return prevStack_.empty() ? nullptr : prevStack_.back(); }
  bool Delivering() const { return !prevStack_.empty(); }
  // The transformation of the user edit whose batch is being delivered; null outside
  // one and while a batch of another command is delivered inside it.
  const HostEditTransformation* CurrentEdit() const { return editStack_.empty() ? nullptr : editStack_.back(); }
  API_Guid clicked{};  // the element a user click selected, for the next selection change
  Int32 clickedHotspot = 0;  // and the index of its hotspot the click was on (0: none)

  // --- teamwork ------------------------------------------------------------------
  // Elements another team member has reserved: changing, deleting them and writing
  // their add-on data answer APIERR_NOTMINE. Kept by the host, not by the model:
  // undo and loading a project leave it as it is.
  std::unordered_set<GS::Guid> reservedByOthers;
  // APIERR_NOTMINE when another member holds the element, else NoError (always in
  // a project that is not shared: there is no other member).
  GSErrCode Reservation(const API_Guid& guid) const {
    return model.teamwork && reservedByOthers.count(GS::Guid(guid)) != 0 ? APIERR_NOTMINE : NoError;
  }

  // --- parameter leases (Memo.cpp) ----------------------------------------------
  // The leases given out and not yet given back, by token. Debug builds check at
  // release that the add-on wrote none of a lease's records.
  std::unordered_map<UInt64, std::shared_ptr<ParamLease>> paramLeases;
  UInt64 lastParamLease = 0;

  // The list of the object last created or changed, by library-part index: a new
  // or changed object's list shares the records it holds at the same positions
  // (planks made one after another, a projection copy after its source, differ in
  // a few records), so each takes new storage only for what differs. Only a source
  // of records to share: whatever it holds, a list read against it holds what the
  // add-on handed over.
  std::unordered_map<Int32, ParamList> recentPartParams;

  // --- add-on commands -------------------------------------------------------------
  // Calls the command registered under target and command (ApiAddOnCommands.cpp);
  // `caller` is the calling add-on, null for the host itself.
  GSErrCode CallAddOnCommand(const AddOn* caller, const HostModulID& target, UInt32 command, Int32 version,
                             GSHandle params, GSPtr resultData, bool silent);

  // --- faults, clock, services, records ----------------------------------------
  HostTime hostTime;
  // Applied to every call through the table; non-zero answers the call with it.
  GSErrCode OnCall(int slot);
  FaultPlan faults;
  Clock clock;
  Services services;
  // The feedback of the next point or line input ('IFBK'), cleared by that input.
  HostInputFeedback inputFeedback{};
  std::vector<Recorded> recordings;
  FaultLog faultLog;  // what the host's catch-alls caught
  HostAPI::FunctionTable table{};

  // The 3D model of the floor plan, built on first use and rebuilt after changes (Api3D.cpp).
  std::shared_ptr<Model3DCache> model3D;

  // --- host-side settings and the drawing capture ('BIDF' .. 'EIDF') ------------
  double drawingScale = 100.0;
  std::string projectPath;  // empty until saved or loaded
  // Sections of the loaded project file that this host does not know, written back on save.
  std::vector<KeptSection> keptSections;
  Int32 activeTool = HostElemType::Wall;
  // The tools' defaults the add-ons changed ('HostElementChangeDefaults'), by element
  // type; a type not listed answers its kind's own defaults. A host setting: never
  // undone, kept across projects. The story is always the current one.
  std::map<Int32, Element> toolDefaults;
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
  GSErrCode StepHistory(bool undo, Int32 newCode, Int32 changedCode, Int32 deletedCode);
  void DeliverElementBatch(const Batch& batch);
  void DeliverSelectionChange();
  int depth_ = 0;
  bool changed_ = false;
  std::vector<const Element*> prevStack_;
  std::vector<const HostEditTransformation*> editStack_;
  Batch* userBatch_ = nullptr;  // the batch of the user edit in progress
};

// Services wired to the system stand-in (SystemServices.cpp).
Services SystemServices();

// The function table of the stand-in (Registry.cpp).
void FillTable(HostAPI::FunctionTable& table);

}  // namespace SpHost
