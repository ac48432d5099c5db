// Bringing dependent planks up to date after host edits: the projection copies
// of a changed master, the master of a copy edited in a drawing, the copies of a
// deleted master and the masters new copies in drawings call for. One updater of
// each kind lives for one application of changes: filled by CollectChange and
// CollectDeleted for every change of the batch, run once, destroyed.
#pragma once
#include <map>
#include <memory>

#include "Core/ChangeRecord.hpp"
#include "Core/ChangeSummary.hpp"
#include "KlHost/GuidSet.hpp"

class CFrameElemBase;
class CFrameOpEnv;

class CFrameUpdateBase {
 public:
  // What one collection hands down to the masters it reaches.
  struct CollectContext {
    Int32 relationType = 0;
    Int32 changeFlags = 0;
    CFrameElemBase* sourceCopy = nullptr;
    std::shared_ptr<CFrameElemBase> previous;
  };

  explicit CFrameUpdateBase(CFrameChangeSummary* summary) : summary_(summary) {}
  virtual ~CFrameUpdateBase();

  // `deleteList` gathers the GUIDs of elements to delete with the follow-up (the
  // change application deletes them inside its own command).
  void CollectChange(const HostElementRecord& element, const CFrameChangeRecord* change, CollectContext context,
                     kl::GuidSet& deleteList, const API_Guid* restrictTo = nullptr);
  void CollectDeleted(const API_Guid& guid, kl::GuidSet& deleteList);
  void AddElem(CFrameElemBase& handler);
  void Run();

  bool waitCursor = false;
  bool updateAll = false;

 protected:
  virtual std::shared_ptr<CFrameElemBase> MakeSnapshot(const CFrameChangeRecord& change) = 0;
  virtual void OnMasterEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) = 0;
  virtual void OnCopyEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) {}
  virtual int CompareMaster(CFrameElemBase& previousCopy, CFrameElemBase& master) = 0;
  virtual bool MirrorFromProjection(CFrameElemBase& master, CFrameElemBase& copy, CFrameElemBase& previousCopy,
                                    const HostEditTransformation* operation) = 0;
  virtual void UpdateDependent(CFrameElemBase& dependent, Int32 relationType, CFrameElemBase& related,
                               CFrameElemBase* previousRelated, CFrameElemBase* previousDependent) = 0;

  CFrameChangeSummary* summary_;
  // the rest is the updater's own (entries keyed by master GUID, visited set, ...)
};

// The timber-plank form.
class CFrameUpdatePlank : public CFrameUpdateBase {
 public:
  using CFrameUpdateBase::CFrameUpdateBase;

 protected:
  std::shared_ptr<CFrameElemBase> MakeSnapshot(const CFrameChangeRecord& change) override;
  void OnMasterEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) override;
  int CompareMaster(CFrameElemBase& previousCopy, CFrameElemBase& master) override;
  bool MirrorFromProjection(CFrameElemBase& master, CFrameElemBase& copy, CFrameElemBase& previousCopy,
                            const HostEditTransformation* operation) override;
  void UpdateDependent(CFrameElemBase& dependent, Int32 relationType, CFrameElemBase& related,
                       CFrameElemBase* previousRelated, CFrameElemBase* previousDependent) override;
};
