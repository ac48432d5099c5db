// Bringing dependent planks up to date after host edits: the projection copies
// of a changed master, the master of a copy edited in a drawing, the copies of a
// deleted master and the masters new copies in drawings call for. One updater of
// each kind lives for one application of changes: filled by CollectChange and
// CollectDeleted for every change of the batch, run once, destroyed.
//
// Guarantees:
//   - an element is collected at most once per updater; a copy reached from two
//     masters by relation 1002 is updated once per run;
//   - a failure of any type while collecting one relation or applying one entry
//     is logged ("... - update manually") and the rest goes on; what fails outside
//     them (opening the changed element itself) reaches the caller;
//   - every write goes through the handlers of the outermost environment, which
//     save them when it closes; only the drawings of a deleted master are deleted
//     at once, their handlers marked queued first.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Core/ChangeRecord.hpp"
#include "Core/ChangeSummary.hpp"
#include "Plank/Relations.hpp"
#include "KlHost/GuidSet.hpp"

class CFrameCmdContext;
class CFrameElemBase;
class CFrameOpEnv;
class IFramePlankHandler;
class CFramePlankHandlerPlank;

// Handler marks of the update (the element step sets 4 and 8 on planks it
// handles itself, and 0x10000 on those it queued for deletion).
constexpr UInt32 kElemFlagUpdCollected = 0x2;
constexpr UInt32 kElemFlagUpdHandled = 0x4;
constexpr UInt32 kElemFlagElemStepHandled = 0x8;
constexpr UInt32 kElemFlagElemStepQueued = 0x10000;
constexpr UInt32 kElemFlagUpdSeen = 0x20000;

class CFrameUpdateBase {
 public:
  // What one collection hands down to the masters it reaches.
  struct CollectContext {
    Int32 relationType = 0;
    Int32 changeFlags = 0;
    CFrameElemBase* sourceCopy = nullptr;
    std::shared_ptr<CFrameElemBase> previous;
  };

  // One master's share of the run.
  struct Entry {
    Int32 changeFlags = 0;
    Int32 relationType = 0;                          // 2000 when an edited copy made the entry
    std::map<API_Guid, Int32, kl::GuidLess> copies;  // copy → 1000 or 1002
    std::shared_ptr<CFrameElemBase> previous;        // the state before the change
    CFrameElemBase* sourceCopy = nullptr;            // the copy whose edit made the entry
    std::shared_ptr<CFrameElemBase> previousCopy;
  };

  explicit CFrameUpdateBase(CFrameChangeSummary* summary) : summary_(summary) {}
  virtual ~CFrameUpdateBase();

  // `deleteList` gathers the GUIDs of elements to delete with the follow-up (the
  // change application deletes them inside its own command).
  void CollectChange(const HostElementRecord& element, const CFrameChangeRecord* change, CollectContext context,
                     kl::GuidSet& deleteList, const API_Guid* restrictTo = nullptr);
  void CollectDeleted(const API_Guid& guid, kl::GuidSet& deleteList);
  // Collects the handler as changed (flags 4); what is to go with it is deleted
  // when the outermost environment closes.
  void AddElem(CFrameElemBase& handler);
  void Run();

  const std::map<API_Guid, Entry, kl::GuidLess>& Entries() const { return entries_; }
  bool Visited(const API_Guid& guid) const { return visited_.count(guid) != 0; }
  // Every element the collection reached (changed, related or deleted).
  const kl::GuidSet& VisitedSet() const { return visited_; }

  bool waitCursor = false;
  bool updateAll = false;
  // A failure while collecting a relation or applying an entry, or a related
  // element the host cannot read, is logged and then reaches the caller, so that
  // the whole follow-up fails instead of landing in part.
  bool strict = false;
  // The host's edit of this batch; when null, Run asks the host for it.
  const HostEditTransformation* operation = nullptr;

 protected:
  virtual std::shared_ptr<CFrameElemBase> MakeSnapshot(const CFrameChangeRecord& change) = 0;
  virtual void OnMasterEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) = 0;
  virtual void OnCopyEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) {}
  virtual int CompareMaster(CFrameElemBase& previousCopy, CFrameElemBase& master) = 0;
  virtual bool MirrorFromProjection(CFrameElemBase& master, CFrameElemBase& copy, CFrameElemBase& previousCopy,
                                    const HostEditTransformation* operation) = 0;
  virtual void UpdateDependent(CFrameElemBase& dependent, Int32 relationType, CFrameElemBase& related,
                               CFrameElemBase* previousRelated, CFrameElemBase* previousDependent) = 0;
  // A new element of the batch (S: the state of the element it was copied from).
  virtual void OnNewElement(CFrameElemBase& element, CFrameElemBase* source, const HostEditTransformation* operation) {}
  // A copy of the handler that is never saved.
  virtual std::shared_ptr<CFrameElemBase> Clone(CFrameElemBase& handler) = 0;
  // Moves all machinings of the plank along it.
  virtual void MoveMachinings(CFrameElemBase& plank, double along) {}

  // The state before the change as MakeSnapshot builds it, built once per record
  // (it may read the record's memo in place: the record outlives the updater).
  std::shared_ptr<CFrameElemBase> SnapshotOf(const CFrameChangeRecord& change);
  // Opens snapshot, never to be saved, as the record's previous state: from the
  // record's memo in place where it has one (the record keeps it until the
  // application of changes ends, after the updater).
  static void OpenSnapshot(CFrameElemBase& snapshot, const CFrameChangeRecord& change);
  static bool BorrowCurrentParams(CFrameElemBase& snapshot, const CFrameChangeRecord& change);

  CFrameChangeSummary* summary_;

 private:
  void CollectChangeX(const HostElementRecord& element, const CFrameChangeRecord* change, CollectContext& context,
                      kl::GuidSet& deleteList, const API_Guid* restrictTo);
  void CollectRelation(CFrameElemBase& handler, const CFrameRelation& relation, CollectContext& context,
                       kl::GuidSet& deleteList);
  void RunEntry(const API_Guid& guid, Entry& entry, const HostEditTransformation* operation);
  // The record's snapshot reads its parameters from handler, the element's own, when
  // they hold the same; the record's copy goes (CFrameChangeRecord::HandOverParams).
  void ShareUnchangedParams(const CFrameChangeRecord& change, CFrameElemBase& handler);

  kl::GuidSet visited_;
  std::map<const CFrameChangeRecord*, std::shared_ptr<CFrameElemBase>> snapshots_;
  std::map<API_Guid, Entry, kl::GuidLess> entries_;
};

// The timber-plank form.
class CFrameUpdatePlank : public CFrameUpdateBase {
 public:
  using CFrameUpdateBase::CFrameUpdateBase;

  // The plank as the host left it after the user's edit of the master, against
  // its earlier state: a moved begin moves the machinings with it; an older plank
  // without iBegZ stretched at its begin in the floor plan keeps its slope.
  static void ReconcileHostEdit(CFramePlankHandlerPlank& plank, CFramePlankHandlerPlank& previous);
  // A new plank joins the host group (and the element layers) of its source.
  void AttachLikeSource(CFrameElemBase& plank, CFrameElemBase& source);
  // A copy of a free-view copy made in its drawing: a new master where the copy
  // says, linked to it.
  void CopyMasterForProjection(CFramePlankHandlerPlank& copy, CFramePlankHandlerPlank& source);

 protected:
  std::shared_ptr<CFrameElemBase> MakeSnapshot(const CFrameChangeRecord& change) override;
  void OnMasterEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) override;
  int CompareMaster(CFrameElemBase& previousCopy, CFrameElemBase& master) override;
  bool MirrorFromProjection(CFrameElemBase& master, CFrameElemBase& copy, CFrameElemBase& previousCopy,
                            const HostEditTransformation* operation) override;
  void UpdateDependent(CFrameElemBase& dependent, Int32 relationType, CFrameElemBase& related,
                       CFrameElemBase* previousRelated, CFrameElemBase* previousDependent) override;
  void OnNewElement(CFrameElemBase& element, CFrameElemBase* source, const HostEditTransformation* operation) override;
  std::shared_ptr<CFrameElemBase> Clone(CFrameElemBase& handler) override;
  void MoveMachinings(CFrameElemBase& plank, double along) override;
  static void MoveAllMachinings(IFramePlankHandler& plank, double along);
  // Attaches the plank to the element layers its source belongs to (relations
  // 1003 not flagged 2) of one element, with `projCopy` as its projection copy
  // when given, removing the layers it handled from the list. The element
  // subsystem does this through AttachToLayersEntry(); without it nothing is
  // attached (false).
  virtual bool AttachToLayers(CFrameElemBase& plank, CFrameElemBase& source, std::vector<CFrameRelation>& layers,
                              CFrameElemBase* projCopy);
};

// The board kind's share of the change application, filled by the boards library
// (the plank model cannot name boards): a board pass run beside the plank pass, and
// the step after both that brings what depends on their elements up to date. Empty
// entries: no board pass, no step.
struct CFrameBoardUpdateHooks {
  std::function<std::unique_ptr<CFrameUpdateBase>(const CFrameCmdContext&, CFrameChangeSummary*)> makePass;
  // Given the board pass (null without one) and the plank pass, after both ran.
  std::function<void(const CFrameCmdContext&, CFrameUpdateBase* boards, CFrameUpdateBase& planks)> afterPasses;
};
CFrameBoardUpdateHooks& BoardUpdateHooks();

// The element subsystem's attachment of a new plank to its source's element layers
// (CFrameUpdatePlank::AttachToLayers); empty: nothing is attached.
using PlankAttachToLayers = std::function<bool(CFrameElemBase& plank, CFrameElemBase& source,
                                               std::vector<CFrameRelation>& layers, CFrameElemBase* projCopy)>;
PlankAttachToLayers& AttachToLayersEntry();
