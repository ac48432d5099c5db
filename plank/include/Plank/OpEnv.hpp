// CFrameOpEnv: the command scope, the environment that brackets every command
// that changes the model (open, save, delete, close: all or nothing). What the
// command reads once and keeps lives in its caches (Caches(), Plank/OpEnvCaches.hpp);
// the cache functions below are faces of them.
//
// The scope It owns the handlers opened during the command (through its container),
// collects the elements to delete, remembers the host state it must give back
// (current database, layers it showed, group suspension), and when the command
// closes it saves every changed handler and deletes what was marked.
//
// Environments nest: they form a chain from the newest to the outermost (the
// first opened), every lookup goes to the outermost one and only the outermost
// one saves.
//
// Guarantees:
//   - Close never throws and answers whether the command's changes were all
//     written: a refused save (host error, refused layer, data write) or a save
//     skipped after APIERR_NOTMINE makes it answer false, so the undoable command
//     fails and the host discards the whole step;
//   - a Close while an exception is propagating saves nothing (only the listed
//     deletions happen);
//   - the elements noted for selection are selected by a Close that saved the
//     command whole, inside its step; a selection the host refuses fails the
//     command (Close answers false); a failed command selects nothing;
//   - the host groups collected during the command are made at its close; a
//     group the host refuses fails the command like a refused save;
//   - a second Close does nothing until Begin opens the environment again;
//   - an environment made with suspendNotifications holds the change handler's
//     suspension from its construction to its destruction (the saved value comes
//     back then): the host reports a command's changes after the command's step
//     is closed, while the environment that made them still lives, and they must
//     not be recorded as the user's;
//   - layers shown or unlocked for the command are restored at End (inside the
//     command's undo step) and again by the destructor;
//   - plank references handed out ("@" and a number) are opaque handles of the
//     outermost environment: they resolve only to handlers registered there and
//     only while that environment lives.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/ChangeHandler.hpp"
#include "Core/ChangeSummary.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/OpEnvCaches.hpp"
#include "Plank/PlankContainer.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlHost/ForceOverSize.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/LayerStates.hpp"
#include "KlHost/Roofs.hpp"
#include "KlHost/StoryInfo.hpp"

struct PlaneEq;

class CFrameOpEnv {
 public:
  explicit CFrameOpEnv(bool suspendNotifications = true);
  // An environment over services of the caller's own (tests hand in theirs).
  explicit CFrameOpEnv(const CFrameServices& services, bool suspendNotifications = true);
  ~CFrameOpEnv();
  CFrameOpEnv(const CFrameOpEnv&) = delete;
  CFrameOpEnv& operator=(const CFrameOpEnv&) = delete;

  // The newest open environment, null when none is open.
  static CFrameOpEnv* Newest();
  // When none is open, a new one into owner; else owner stays null.
  static void CreateIfNone(std::unique_ptr<CFrameOpEnv>& owner, bool suspendNotifications);
  // The same over the given services; answers the environment the caller's work
  // runs in: the new one, else the newest open one (its Context() is the command's).
  static CFrameOpEnv& CreateIfNone(std::unique_ptr<CFrameOpEnv>& owner, const CFrameServices& services,
                                   bool suspendNotifications);
  static void DeleteOwned(std::unique_ptr<CFrameOpEnv>& owner) { owner.reset(); }

  void Open();
  // Opens when closed, switches to the floor plan when asked and suspends groups.
  void Begin(bool toFloorPlan);
  // Saves (outermost only), deletes the listed elements and ends. Never throws;
  // false when a save failed or was skipped (see the guarantees above). The
  // operations of changed planks (and of the summary's copies and masters) are
  // brought up to date first; `applyChanges` first applies the changes the change
  // handler collected so far.
  bool Close(CFrameChangeSummary* summary = nullptr, bool applyChanges = false);
  void End();
  bool IsOpen() const { return open_; }

  CFrameOpEnv& GetOutermost();
  // The newest open environment nested in this one, this one when none is, null
  // when this one is not open: where the command that opened this one runs now.
  CFrameOpEnv* NewestNested();
  // What the command hands down: the outermost environment's context.
  CFrameCmdContext& Context() { return GetOutermost().context_; }
  CFrameContainerBase& GetContainer() { return GetOutermost().container_; }

  // The host's stories as they were when the environment opened (or last refreshed).
  kl::CAcadStoryInfo& Stories() { return stories_; }
  // Reads the stories again in every environment of the chain, newest first.
  void RefreshStoriesAll();

  // When the outermost environment started in a section or elevation, opens the
  // selected objects there first (so that they resolve to their floor-plan
  // elements); then, when this one started off the floor plan, switches to it.
  void SwitchToFloorPlan();
  // The host's suspend-groups mode on through the outermost environment; a refusal
  // is kept as this environment's group note, not thrown.
  void SuspendGroups();
  // Whether this environment's own guard switched suspend-groups on (only the
  // outermost one's ever does).
  bool TurnedGroupsSuspensionOn() const { return suspendGroups_.turnedOn; }
  // This environment's guard is to leave suspend-groups on when it ends: it does
  // once Close saved the command whole (a failed or abandoned command gives the
  // mode back as it found it).
  void KeepGroupsSuspended() { keepGroupsSuspended_ = true; }

  // The database that was current when the outermost environment was made (type 0
  // when the host could not tell).
  const HostDatabaseInfo& StartDatabase() { return GetOutermost().database_.Saved(); }
  // The same for this environment.
  const HostDatabaseInfo& OwnStartDatabase() const { return database_.Saved(); }

  // Elements to delete at the close.
  void DeleteElem(const API_Guid& guid) { deleteList_.insert(guid); }
  // Marks the handlers of listed elements queued and deletes the elements in one
  // call; with noteDeletions the change handler is told of each deletion first.
  void DeleteListedElems(bool noteDeletions = false);

  // Counts a refused save (APIERR_NOTMINE); other codes are not counted.
  void NoteSaveError(GSErrCode code);
  UInt32 FailedSaves() const { return failedSaves_; }
  void CountSkippedSave() { ++failedSaves_; }
  // An operation that was applied and could not make its work (logged where it
  // failed with its plank), counted in the outermost environment; the command's
  // summary at its end tells how many.
  void NoteOpNotApplied() { ++GetOutermost().opsNotApplied_; }
  UInt32 OpsNotApplied() const { return opsNotApplied_; }

  // Whether an element on the layer may be written: false for a layer that cannot
  // be read and, with report, for a locked or another member's layer (logged once).
  // A hidden layer is shown for the command (with alsoClearApart also its second
  // hiding flag, HostLayerFlag::HiddenApart) and given back when the environment ends.
  bool CheckLayer(Int32 layer, bool report, bool alsoClearApart);

  // --- the caches (faces of Caches()) ------------------------------------------------
  CFrameOpEnvCaches& Caches() { return caches_; }
  Int32 GetTempLayer() { return caches_.TempLayer(); }
  const CFrameCncLimits& GetCncLimits() { return caches_.CncLimits(); }
  double GetFloorCutPlaneHeight(Int16 floor) { return caches_.FloorCutPlaneHeight(floor); }
  // The mirror plane of the running edit: the vertical plane of a host mirror (the
  // outermost environment's transformation); false for other edits or none.
  bool GetMirrorPlane(PlaneEq& plane);
  // Logged once per environment (shared with the update's observer warning).
  void WarnRotatingProjection();
  bool SetWarned() { return caches_.SetWarned(); }
  // Dropped (roofs put back) at End.
  CFrameElemOpEnvData& GetElemOpEnvData() { return caches_.ElemOpData(); }
  // Host groups made when the environment closes (kl::AddToHostGroup, AddToNewGroup).
  kl::PendingGroups& Groups() { return groups_; }
  // Oversizes of windows and doors set during the command; the parts that have
  // none are listed in the log at the close.
  kl::CAcadForceOverSize& ForceOverSize() { return overSize_; }
  // Elements to select when the environment ends (needing the user's attention).
  void SelectElem(const API_Guid& guid) { select_.insert(guid); }
  void SelectPlank(const CFrameElemBase& handler) { SelectElem(handler.Guid()); }
  // Dropped at End.
  const kl::CElemListHolder& GetAllObjects() { return caches_.AllObjects(); }
  // The placed objects of a library part by their footprints, built on first use and
  // kept by this environment until its end.
  const CFrameLibObjIndex& GetLibObjIndex(Int32 libInd) { return caches_.LibObjIndex(libInd); }
  // The host's pens with their colours, read once per environment.
  const std::vector<CFramePenColor>& GetPenTable() { return caches_.PenTable(); }
  // Planks that mirroring left without operations.
  void NoteOpsEmptied(CFrameElemBase* handler) { opsEmptied_.insert(handler); }
  bool UnnoteOpsEmptied(CFrameElemBase* handler) { return opsEmptied_.erase(handler) != 0; }
  std::string GetElemIdCached(const API_Guid& guid) { return caches_.ElemId(guid); }

  // Called by every save: an element shown by a section element of the starting
  // view (a section or elevation) gets that section element refreshed at the close.
  void NoteSavedInSection(bool created, const API_Guid& guid);
  void SetSectionElem(const API_Guid& elem, const API_Guid& sectionElem) { sectionMap_[elem] = sectionElem; }

  // The first failure of the last Close, for the command's report; null when none.
  const std::exception* CloseFailure() const { return closeFailure_.get(); }

  // The host's record of the user's edit the environment follows up (mirroring,
  // rotation ...); null when there is none. Owned by the caller.
  const HostEditTransformation* transformation = nullptr;

 private:
  void SaveChanges(CFrameChangeSummary* summary, bool applyChanges);
  // The planks whose operations the close brings up to date.
  kl::GuidSet ChangedPlanks(const CFrameChangeSummary* summary);
  // The oversize report and the collected groups: every environment, every close.
  void FinishClose();
  bool StartedInSectionView() const;
  void ResaveSectionElems();
  void KeepFailure(const std::exception* e);
  // Selects the elements noted with SelectElem (those the host reports gone are
  // passed over) and forgets them; false when the host refused a step of it.
  bool SelectNoted();
  // The log's warning on the noted elements.
  void NoteDoubles() const;

  kl::CAcadElemNotify* notify_ = nullptr;  // the dispatcher this environment counts in
  // The change handler's suspension this environment holds for its own saves, when asked.
  std::optional<CFrameChangeHandler::Suspension> suspension_;
  kl::CAcadStoryInfo stories_;
  kl::CAcadDatabaseKeeper database_;
  kl::CAcadLayerStates layerStates_;
  kl::PendingGroups groups_;
  std::set<API_Guid, kl::GuidLess> deleteList_;
  std::string groupNote_;
  kl::CAcadSuspendGroups suspendGroups_;
  bool keepGroupsSuspended_ = false;
  kl::CAcadForceOverSize overSize_;
  std::set<Int32> reportedLayers_;
  CFrameContainerBase container_;
  UInt32 logCountAtOpen_ = 0;
  bool open_ = false;
  CFrameOpEnv* previous_ = nullptr;
  UInt32 failedSaves_ = 0;
  UInt32 opsNotApplied_ = 0;
  std::set<API_Guid, kl::GuidLess> select_;
  std::set<CFrameElemBase*> opsEmptied_;
  std::map<API_Guid, API_Guid, kl::GuidLess> sectionMap_;
  bool sectionMapBuilt_ = false;
  std::set<API_Guid, kl::GuidLess> resave_;
  std::unique_ptr<std::exception> closeFailure_;
  CFrameOpEnvCaches caches_;
  CFrameCmdContext context_;
};

// For its scope the host shows the database in which the outermost environment
// started; the database current before comes back when the scope ends, on every
// path. Throws kl::CAcadException when the current database cannot be read or the
// switch is refused (the caller would read another view's selection).
class CFrameStartViewScope {
 public:
  explicit CFrameStartViewScope(CFrameOpEnv& env);
  CFrameStartViewScope(const CFrameStartViewScope&) = delete;
  CFrameStartViewScope& operator=(const CFrameStartViewScope&) = delete;

 private:
  kl::CAcadDatabaseKeeper keeper_;  // saves the current database before the switch
};

// The outermost open environment; throws kl::CAcadException 0x81060001
// "CFrameSettings::GetOpEnvX: No environment" when none is open.
CFrameOpEnv& GetOpEnvX();
// The outermost open environment's plank container; throws as GetOpEnvX.
inline CFrameContainerBase& GetContainerX() { return GetOpEnvX().GetContainer(); }
// The handler of the GUID in the outermost environment: a registered one when its
// kind mask shares a bit with `mask` (else null); an element not yet opened is read
// on the floor plan and its new handler registered (null when no kind takes it).
// Throws as GetOpEnvX without an environment.
CFrameElemBase* GetElemX(const API_Guid& guid, UInt32 mask);
// The same for planks: a registered plank unless ownKindsOnly excludes its kind;
// else opened with the own kinds (7) or all kinds (15).
IFramePlankHandler* GetPlankX(const API_Guid& guid, bool ownKindsOnly);

// Runs work as one undoable host command named after the add-on: Begin, the work,
// Close. An exception of the work or a failed Close fails the command (the host
// discards the step), is alerted to the user, and answers an error code.
// A silent command (one called by another add-on without user interface) logs its
// failure instead of alerting.
GSErrCode RunEnvCommand(CFrameOpEnv& env, bool toFloorPlan, const std::function<void()>& work,
                        bool silent = false);
