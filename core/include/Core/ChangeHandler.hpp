// CFrameChangeHandler: what the model must follow after elements changed. It keeps
// one change record per element GUID, filled by the host's notifications of a
// batch (through CFrameSettings, the notification receiver) and by the add-on's
// own element saves and deletions, and applies the dependent updates in a fixed
// order of steps.
//
// Guarantees:
//   - one record per GUID, whatever the number of notifications; the state before
//     the change is read once, at the first notification of the element;
//   - undo and redo notifications are never recorded;
//   - while a `Suspension` of the handler lives nothing is recorded or applied
//     (operation environments hold one for their own saves); each suspension
//     ends with its scope, on every path, exceptions included, in any order;
//   - Apply empties the change map after every run, also after a failure, and
//     hands the elements to delete to the environment, so that they are deleted
//     inside the environment's command.
//
// What of this work reads or writes planks (a created or changed handler's state,
// the add-on's own step of Apply, the deletions handed to the environment) is the
// plank model's, above the base services: it answers through IFrameChangePlanks,
// which it puts in PlankSteps().changes. Without it the notes of the add-on's own
// saves and Apply fail with an exception that names what is missing (Apply logs
// it and answers false).
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "Core/ChangeRecord.hpp"
#include "Core/ChangeSummary.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/ParamHandler.hpp"

class CFrameChangeHandler;
class CFrameKindRegistry;
class CFrameLogSink;
class CFrameElemBase;
class CFrameOpEnv;

// Codes of the change handler's records for host notifications.
constexpr Int32 kChangeCodeNew = kChangeFromHost | kChangeNew;
constexpr Int32 kChangeCodeChanged = kChangeFromHost | kChangeChanged;
constexpr Int32 kChangeCodeDeleted = kChangeFromHost | kChangeDeleted;

// The steps other subsystems add to every Apply, in the order they run, after the
// change summary is rebuilt and before the planks' own step: the element layers,
// the weatherboards, the fascias, the saw-cut objects. A step no subsystem
// registered is not run.
enum class CFrameChangeStep { Elements, Covers, Fascias, SawCuts };
constexpr std::size_t kChangeStepCount = 4;

// One host notification as the change handler takes it.
struct CFrameNotifyRecord {
  Int32 code = 0;                               // the host's notification code
  const HostElementRecord* previous = nullptr;  // the element before the change (a copy: its source)
  HostElementMemo* memo = nullptr;              // parameters of `previous`, moved into the record when given
};

// The change handler's work on planks (see the head of this file).
class IFrameChangePlanks {
 public:
  virtual ~IFrameChangePlanks() = default;
  // NoteCreated and NoteChanged of a handler, with the change handler not suspended.
  virtual void NoteCreated(CFrameChangeHandler& changes, CFrameElemBase& handler, const API_Guid* source) = 0;
  virtual void NoteChanged(CFrameChangeHandler& changes, CFrameElemBase& handler) = 0;
  // The data of an add-on object about to be deleted, loaded into the open
  // environment (none open: nothing), so that the update still has them.
  virtual void KeepDeletedData(const API_Guid& guid) = 0;
  // The add-on's own step of Apply, after the registered ones: the planks' and
  // boards' updates, the delete list's handlers marked deleted, the container saved.
  virtual void ApplyPlanks(CFrameChangeHandler& changes, CFrameOpEnv& env, CFrameChangeSummary* summary,
                           kl::GuidSet& deleteList) = 0;
  // After a failed step: the delete list's handlers in the environment marked deleted.
  virtual void MarkDeleted(CFrameOpEnv& env, const kl::GuidSet& deleteList) = 0;
  // The delete list handed to the outermost environment, deleted at its close.
  virtual void DeleteAtClose(CFrameOpEnv& env, const kl::GuidSet& deleteList) = 0;
};

class CFrameChangeHandler {
 public:
  using ChangeMap = std::map<API_Guid, CFrameChangeRecord, kl::GuidLess>;

  // The own parts' indices (which deletions count) and the log of the steps' failures.
  CFrameChangeHandler(const CFrameKindRegistry& kinds, CFrameLogSink& log) : kinds_(kinds), log_(log) {}

  // Records one host notification with `code` (kChangeCode...); answers the
  // record's memo, or null when nothing was recorded.
  HostElementMemo* AddChange(const HostElementRecord& element, const CFrameNotifyRecord& notify, Int32 code);
  // The add-on created the handler's element, from `source` when it is not null.
  void NoteCreated(CFrameElemBase& handler, const API_Guid* source);
  // The add-on is about to change the handler's element.
  void NoteChanged(CFrameElemBase& handler);
  // The add-on deletes the element.
  void NoteDeleted(const API_Guid& guid);
  // Rebuilds the change summary from the records: every copy of the batch and its source.
  void BuildProjMap();
  // Applies the collected changes in `env`: the change summary, the registered
  // steps, then the add-on's own step; `summary` (may be null) receives what the
  // plank updater found. Answers false when a step failed (logged with its label:
  // "FRAME_ElemApplyChanges", "FRAME_CoverApplyChanges", "FRAME_FasciaApplyChanges",
  // "FRAME_SawCutApplyChanges" or "internal"); the steps after a failed one are not run.
  bool Apply(CFrameOpEnv& env, CFrameChangeSummary* summary);
  // A step is given the records, the delete list, whose elements are deleted
  // inside the environment's command, and that environment (the command's scope).
  using StepFn = std::function<void(CFrameChangeHandler&, kl::GuidSet& deleteList, CFrameOpEnv& env)>;
  // Registers `fn` as `step`, replacing the one before; an empty `fn` removes it.
  void SetStep(CFrameChangeStep step, StepFn fn) { steps_[std::size_t(step)] = std::move(fn); }
  void Clear() { changes_.clear(); }

  const ChangeMap& Changes() const { return changes_; }
  // The element's record, made empty (its type and library part noted) when it has none.
  CFrameChangeRecord& Record(const HostElementRecord& element);
  // Marks the record of the element handled by the element step (no record: nothing):
  // the steps after it pass it over.
  void MarkElemStepDone(const API_Guid& guid) {
    auto it = changes_.find(guid);
    if (it != changes_.end()) it->second.flags |= kChangeElemStepDone;
  }
  // Whether a record waits to be applied (neither ignored nor handled yet).
  bool HasPending() const;
  // The summary BuildProjMap made last; null before the first.
  const CFrameChangeSummary* Summary() const { return summary_.get(); }

  // With keepApplied, what the applications since the last ClearLastApplied worked on, the latest
  // record of each GUID: its flags and the state before the change (tests and
  // diagnostics read it).
  struct AppliedRecord {
    Int32 flags = 0;
    Int32 elemType = 0;
    API_Guid previous{};
    bool hasPrevious = false;
    bool hasParams = false;
    HostElementRecord previousElem{};
    std::shared_ptr<kl::CParamHandler> previousParams;  // a copy of the memo's parameters; null without
  };
  using AppliedMap = std::map<API_Guid, AppliedRecord, kl::GuidLess>;
  const AppliedMap& LastApplied() const { return lastApplied_; }
  bool keepApplied = false;  // whether Apply keeps them (off: nothing is copied)
  void ClearLastApplied() { lastApplied_.clear(); }

  // Holds the handler suspended for as long as it lives. Suspensions nest and may
  // end in any order: the handler records again once the last one ended.
  class Suspension {
   public:
    explicit Suspension(CFrameChangeHandler& changes) : changes_(&changes) { ++changes_->suspensions_; }
    ~Suspension() { --changes_->suspensions_; }
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;

   private:
    CFrameChangeHandler* changes_;
  };
  // Whether a suspension lives: nothing is recorded or applied.
  bool IsSuspended() const { return suspensions_ != 0; }

 private:
  // Keeps what Apply works on in LastApplied, when keepApplied is on.
  void KeepApplied();

  const CFrameKindRegistry& kinds_;
  CFrameLogSink& log_;
  ChangeMap changes_;
  std::unique_ptr<CFrameChangeSummary> summary_;
  AppliedMap lastApplied_;
  Int32 suspensions_ = 0;  // the living Suspensions
  std::array<StepFn, kChangeStepCount> steps_;
};

// Logs the exception being handled with the context into the log: a standard
// exception as CFrameLogSink::LogException does, any other (a script's error) as a
// standard "Unknown exception". Call only inside a catch block.
void LogCaughtException(CFrameLogSink& log, const char* context) noexcept;
