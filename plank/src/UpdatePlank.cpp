// The plank updater: collecting one batch's changes into entries per master and
// applying them, so that projection copies and masters stay in step.
#include "Plank/UpdatePlank.hpp"

#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/Program.hpp"
#include "Plank/ElemBase.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/RelationWalks.hpp"
#include "Plank/Relations.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/UiServices.hpp"
#include "Plank/McList.hpp"

namespace {

constexpr const char* kMsgCollectFailed = "Updating related element(s) failed (%s) - update manually";
constexpr const char* kMsgApplyFailed = "Applying changes to related plank(s) failed - update manually";
constexpr const char* kMsgNoMatch = "Original element does not match the projection - update manually";

// A begin point that moved less than this did not move (the run, the host edit).
constexpr double kRunMoveTolerance = 0.00001;
// Ten times coarser than the run's tolerance: a begin shifted by 0.00005 counts as moved in
// RunEntry but not in ReconcileHostEdit.
constexpr double kHostMoveTolerance = 0.0001;
// Serves for the tilt angle and for comparing parameters as well as for lengths, so changing it
// shifts those tests too.
constexpr double kLengthTolerance = 0.00001;
// The floor-plan window.
constexpr Int32 kFloorPlanWindow = 1;
// A layer relation flagged so is not followed when a plank joins its source's layers:
// the plank is only listed there for another layer of its element. The element model
// keeps the flag in the relation's second flag byte; the first is read too.
constexpr UInt8 kLayerRelSkip = 2;

// A handler that is no plank, or that does not answer the property, counts as not being a
// projection copy.
bool IsProjCopy(CFrameElemBase& handler) {
  IFramePlankHandler* plank = handler.ToPlank();
  double value = 0;
  return plank != nullptr && plank->GetProp(kPropProjOnly, value) && value != 0;
}

CFramePlankFrame FrameOf(CFrameElemBase& handler) {
  CFramePlankFrame frame;
  handler.ToPlankX().GetBottomLine3D(frame);
  return frame;
}

// An element whose record the host still has as a live element; strict, a read
// that fails for another reason than the element being gone throws.
bool IsLive(const API_Guid& guid, bool strict = false) {
  // Without strict, a read that fails for whatever reason counts as not live, and RunEntry then
  // passes over that copy.
  HostElementRecord record{};
  const GSErrCode err = kl::GetElemByGuid(0, guid, record);
  if (strict && err != NoError && err != APIERR_BADID && err != APIERR_DELETED)
    kl::ThrowAcadExceptionGuid(err, guid, "The related element cannot be read");
  return err == NoError;
}

// Returns copies so that a caller can remove relations, or open handlers that change them, while
// it walks the list.
std::vector<CFrameRelation> RelationList(CFrameElemBase& handler) {
  std::vector<CFrameRelation> list;
  for (const auto& entry : handler.GetRelations().Relations()) list.push_back(entry.second);
  return list;
}

// The element layers a plank belongs to (relations 1003 not flagged to skip).
std::vector<CFrameRelation> LayersOf(CFrameElemBase& handler) {
  std::vector<CFrameRelation> layers;
  // Either flag byte can carry the mark: flag1 = 1 with flag2 = 2 combine to 3, which has the bit
  // and is left out, while flag1 = 1 alone stays in.
  for (const auto& entry : handler.GetRelations().Relations())
    if (entry.second.type == kRelMemberOf && ((entry.second.flag1 | entry.second.flag2) & kLayerRelSkip) == 0)
      layers.push_back(entry.second);
  return layers;
}

template <class T>
void MarkField(CFrameElemBase& h, const T& field) {
  // The offset comes from the field's address, so the reference must point into this handler's own
  // element record; a copy of the value would give a meaningless offset. A 4-byte field at offset
  // 40 sets mask bytes 40 to 43.
  const auto offset = reinterpret_cast<const unsigned char*>(&field) - h.Elem().bytes;
  std::memset(h.Mask().bytes + offset, 0xFF, sizeof(T));
}

// Whether the element names `owner` back by a relation of the type: through its
// handler in the environment when it has one there, else as stored.
bool LinksBack(const API_Guid& element, Int32 type, const API_Guid& owner) {
  const CFrameRelationSet* relations = nullptr;
  CFrameElemRelations stored;
  // An open handler comes first because it may hold relation changes that are not yet stored on
  // the element.
  if (CFrameElemBase* open = GetOpEnvX().GetContainer().Find(element)) {
    relations = &open->GetRelations();
  } else {
    // The result is not needed: an element that cannot be opened leaves the set empty, and the
    // answer is then false.
    stored.OpenGuid(element, false);
    relations = &stored.relations;
  }
  for (const auto& entry : relations->Relations())
    if (entry.second.type == type && entry.second.guid == owner) return true;
  return false;
}

// A new plank copied from a master keeps its source's data blocks, and with them
// the links to the source's copies and drawing: dropped, so that editing or
// deleting the new plank does not reach them.
void DropSourcesLinks(CFrameElemBase& plank) {
  for (const CFrameRelation& relation : RelationList(plank)) {
    const bool copy = relation.type == kRelProjCopy || relation.type == kRelDrawingCopy;
    // The other end decides. A copy that still names the old plank as its master does not link
    // back to this one, so the inherited link goes; a copy made for this plank names it and stays.
    // RemoveGuid is safe to call here because the loop runs over a copied list.
    if (copy && !LinksBack(relation.guid, kRelMaster, plank.Guid())) plank.GetRelations().RemoveGuid(relation.guid);
    if (relation.type == kRelProjLink && !LinksBack(relation.guid, kRelDrawingSource, plank.Guid()))
      plank.GetRelations().RemoveGuid(relation.guid);
  }
}

// The dependent takes the related element's classifications and property values.
void TakeClassesAndProps(CFrameElemBase& dependent, CFrameElemBase& related) {
  // An element without a GUID has nothing in the host to copy to or from, so it is passed over
  // without an error.
  if (IsNullGuid(dependent.Guid()) || IsNullGuid(related.Guid())) return;
  if (const GSErrCode err = kl::CopyElemClassAndProps(dependent.Guid(), related.Guid()); err != NoError)
    kl::ThrowAcadExceptionGuid(err, dependent.Guid(), "Copying classifications and properties failed");
}

// A parameter that GetNum does not fill counts as 0, which makes one missing on both sides compare
// as unchanged.
double Num(kl::CParamHandler& p, const char* name) {
  double value = 0;
  p.GetNum(name, value);
  return value;
}

}  // namespace

CFrameBoardUpdateHooks& BoardUpdateHooks() { return Program().Get<CFrameBoardUpdateHooks>(); }

// --- collecting ------------------------------------------------------------------------------

CFrameUpdateBase::~CFrameUpdateBase() = default;

// The context is taken by value here and by reference from here on. What the walk from a copy to
// its master writes into it is thus shared within one change and does not reach the caller's
// context.
void CFrameUpdateBase::CollectChange(const HostElementRecord& element, const CFrameChangeRecord* change,
                                     CollectContext context, kl::GuidSet& deleteList, const API_Guid* restrictTo) {
  CollectChangeX(element, change, context, deleteList, restrictTo);
}

std::shared_ptr<CFrameElemBase> CFrameUpdateBase::SnapshotOf(const CFrameChangeRecord& change) {
  // The cache is keyed by the address of the change record, so records must stay where they are
  // while the updater is in use. A null snapshot is cached as well, and making it is not tried
  // again.
  const auto found = snapshots_.find(&change);
  if (found != snapshots_.end()) return found->second;
  if (change.previousHandler != nullptr) return snapshots_[&change] = change.previousHandler;
  std::shared_ptr<CFrameElemBase> snapshot = MakeSnapshot(change);
  snapshots_[&change] = snapshot;
  // A snapshot reading the element's handler's list in place stands for the state
  // before's parameters from now on.
  if (snapshot != nullptr && change.currentParamsStamp != 0 && snapshot->HasParams() &&
      snapshot->GetParams().IsBorrowing())
    change.HandOverParams(snapshot);
  return snapshot;
}

// The state before of a change that left the element's parameters as they were reads
// them in place from the element's handler, opened on that very list (the same host
// stamp, unwritten since), until the handler writes; false when it cannot.
bool CFrameUpdateBase::BorrowCurrentParams(CFrameElemBase& snapshot, const CFrameChangeRecord& change) {
  // A stamp of 0 rules borrowing out, and a record that already carries its own parameter list has
  // no need of it.
  if (change.currentParamsStamp == 0 || change.memo.params != nullptr) return false;
  CFrameElemBase* current = GetOpEnvX().GetContainer().GetElemByGuid(change.previous.header.guid, kElemKindsOwn);
  if (current == nullptr || current == &snapshot || !current->HasParams()) return false;
  kl::CParamHandler& from = current->GetParams();
  // The handler must hold the list itself, and the stamp must be the one noted with the change.
  // Otherwise the snapshot would show parameters from another state as the state before.
  if (from.IsView() || !from.HasList() || from.ElemParamsStamp() != change.currentParamsStamp) return false;
  // Read in place where the handler reads it: its own handle or the host's storage.
  snapshot.OpenElemView(change.previous, from);
  // The open does not guarantee a borrowed list, so the outcome is tested. On false OpenSnapshot
  // opens the same snapshot again from the record.
  return snapshot.HasParams() && snapshot.GetParams().IsBorrowing();
}

void CFrameUpdateBase::OpenSnapshot(CFrameElemBase& snapshot, const CFrameChangeRecord& change) {
  // Set before any open, so the state before is marked as not to be saved whichever of the three
  // sources it is read from.
  snapshot.flags |= kElemFlagNeverSave;
  if (BorrowCurrentParams(snapshot, change)) return;
  // Tried only after borrowing failed. If the record has a parameter list afterwards, the snapshot
  // views that list; if not, it is opened from the element record alone.
  change.TakePreviousParams();
  if (change.memo.params != nullptr)
    snapshot.OpenElemView(change.previous, change.memo);
  else
    snapshot.OpenElem(&change.previous, nullptr);
}

// A plank moved or turned by the user keeps its parameters: the state before then reads
// them in place from the element's handler (until the handler writes) instead of
// keeping a second copy of the list while the command runs.
void CFrameUpdateBase::ShareUnchangedParams(const CFrameChangeRecord& change, CFrameElemBase& handler) {
  // Looks the snapshot up without making one, since sharing only pays when a second list is
  // already held.
  const auto found = snapshots_.find(&change);
  if (found == snapshots_.end() || found->second == nullptr || change.memo.params == nullptr) return;
  CFrameElemBase& before = *found->second;
  if (&before == &handler || !before.HasParams() || !handler.HasParams()) return;
  kl::CParamHandler& from = handler.GetParams();
  kl::CParamHandler& to = before.GetParams();
  // Only a view of the record's own list, untouched since, is handed over.
  if (!to.IsView() || to.Memo().params != change.memo.params || from.IsView()) return;
  // The lists must be equal, since the snapshot will read the handler's list in place of its own.
  // The record is told only after the loan has succeeded.
  if (!kl::SameParamList(from, change.memo.params)) return;
  if (from.LendTo(to)) change.HandOverParams(found->second);
}

// Collects one element and, through CollectRelation, climbs from a copy to its master, for which
// it calls itself again. Relations are followed first, then the edit hooks run, and last comes the
// recalculation that may find the plank deleted.
void CFrameUpdateBase::CollectChangeX(const HostElementRecord& element, const CFrameChangeRecord* change,
                                      CollectContext& context, kl::GuidSet& deleteList, const API_Guid* restrictTo) {
  const API_Guid guid = element.header.guid;
  // An element is collected once per updater; this also ends the circle from copy to master and
  // back to the copy.
  if (!visited_.insert(guid).second) return;
  if (change != nullptr) {
    if (change->HasPrevious()) context.previous = SnapshotOf(*change);
    context.changeFlags = change->flags;
    if ((change->flags & kChangeNew) != 0) {
      // A new element gets an entry and nothing else. Its relations may still be those of its
      // source, so they are not followed here; RunEntry hands it to OnNewElement.
      Entry& entry = entries_[guid];
      entry.changeFlags = change->flags;
      entry.previous = context.previous;
      return;
    }
  }
  CFrameElemBase* handler = GetOpEnvX().GetContainer().GetElem(element, kElemKindsOwn);
  if (handler == nullptr) return;
  handler->flags |= kElemFlagUpdSeen;
  if (change != nullptr) ShareUnchangedParams(*change, *handler);

  const std::vector<CFrameRelation> relations = RelationList(*handler);
  bool isCopy = false;
  for (const CFrameRelation& relation : relations) isCopy = isCopy || relation.type == kRelMaster;
  for (const CFrameRelation& relation : relations) {
    // When the walk came up from a copy, that copy is already visited, yet the master's entry must
    // list it. The exception lets this one relation through, so RunEntry can update the copy from
    // its master.
    const bool restricted = restrictTo != nullptr && relation.guid == *restrictTo;
    if (!restricted && visited_.count(relation.guid) != 0) continue;
    try {
      CollectRelation(*handler, relation, context, deleteList);
    } catch (...) {
      const std::string id = GetOpEnvX().GetElemIdCached(guid);
      Settings().LogF(&guid, kMsgCollectFailed, id.c_str());
      // Without strict the failure is logged and the remaining relations are still collected.
      if (strict) throw;
    }
  }

  if (!isCopy) {
    if (summary_ != nullptr) summary_->changedMasters.insert(guid);
    // The edit hooks compare parameters before and after, so they run only for a host edit whose
    // earlier parameters are known.
    if (change != nullptr && (change->flags & kChangeFromHost) != 0 && change->HasPreviousParams())
      OnMasterEdited(*handler, *change);
  } else if (change != nullptr && (change->flags & kChangeFromHost) != 0 && change->HasPreviousParams()) {
    OnCopyEdited(*handler, *change);
  }

  // The collected flag, set at the end, keeps the recalculation from running again for the same
  // handler. A mirrored projection is left out too, since RunEntry and OnNewElement deal with it.
  if (change != nullptr && (change->flags & kChangeNotedByAddOn) == 0 &&
      (handler->flags & (kElemFlagUpdCollected | kElemFlagProjMirrored)) == 0) {
    auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(handler);
    if (plank != nullptr && plank->RecalcBeforeSave() == kSaveDeleted) CollectDeleted(guid, deleteList);
  }
  handler->flags |= kElemFlagUpdCollected;
}

// Works in two directions. From a master, a relation to a copy is noted in the master's entry;
// from a copy, the relation to its master sends the walk upwards. Other types are passed over.
void CFrameUpdateBase::CollectRelation(CFrameElemBase& handler, const CFrameRelation& relation, CollectContext& context,
                                       kl::GuidSet& deleteList) {
  if (relation.type == kRelProjCopy || relation.type == kRelDrawingCopy) {
    Entry& entry = entries_[handler.Guid()];
    entry.copies[relation.guid] = relation.type;
    entry.changeFlags = context.changeFlags;
    // The first source copy, relation type and state before to arrive stay in the entry, while the
    // change flags take the latest value.
    if (entry.relationType == 0) entry.relationType = context.relationType;
    if (entry.sourceCopy == nullptr) entry.sourceCopy = context.sourceCopy;
    if (entry.previous == nullptr) entry.previous = context.previous;
    return;
  }
  // A copy flagged as handled has already had its turn, so its state is not sent up to the master
  // a second time.
  if (relation.type != kRelMaster || (handler.flags & kElemFlagUpdHandled) != 0) return;
  HostElementRecord record{};
  if (const GSErrCode err = kl::GetElemByGuid(0, relation.guid, record); err != NoError) {
    // A master that is gone is no error, even under strict; the copy is then left as it is.
    if (strict && err != APIERR_BADID && err != APIERR_DELETED)
      kl::ThrowAcadExceptionGuid(err, relation.guid, "The master cannot be read");
    return;
  }
  CFrameElemBase* master = GetOpEnvX().GetContainer().GetElem(record, kElemKindsOwn);
  if (master == nullptr) return;
  // The copy's state before the edit must agree with the master as it stands, with 0 meaning a
  // match. Otherwise the two had drifted apart earlier, and carrying the edit over would build on
  // a wrong base.
  if (context.previous == nullptr || CompareMaster(*context.previous, *master) != 0) {
    Settings().Log(&handler.Guid(), kMsgNoMatch);
    return;
  }
  // Written into the shared context so that the entry made for the master knows which copy its new
  // values come from.
  context.sourceCopy = &handler;
  context.relationType = kRelMaster;
  const API_Guid copy = handler.Guid();
  // No change record is passed, because the master itself was not edited. The GUID of the copy is
  // kept in a local, which outlives the call that reads it through the pointer.
  CollectChangeX(record, nullptr, context, deleteList, &copy);
}

void CFrameUpdateBase::CollectDeleted(const API_Guid& guid, kl::GuidSet& deleteList) {
  CFrameElemBase* handler = GetOpEnvX().GetContainer().GetElemByGuid(guid, kElemKindsOwn);
  if (handler == nullptr) return;
  kl::GuidSet related;
  // When an element step is already queued for the plank, its related elements are not gathered
  // here and nothing is added to the delete list.
  if ((handler->flags & kElemFlagElemStepQueued) == 0) {
    CollectRelated(*handler, related);
    deleteList.insert(related.begin(), related.end());
  }
  handler->MarkDeleted(false);
  handler->GetOps();
  // The run deletes the drawing that shows the plank.
  entries_[guid].changeFlags |= kChangeDeleted;
  if (summary_ == nullptr) return;
  if (!IsProjCopy(*handler)) summary_->changedMasters.insert(guid);
  for (const API_Guid& other : related) {
    CFrameElemBase* plank = GetOpEnvX().GetContainer().GetElemByGuid(other, kElemKindsOwn);
    // Of the related elements only planks that are not projection copies are marked here and
    // reported as changed masters; the others were put in the delete list above.
    if (plank == nullptr || plank->ToPlank() == nullptr || IsProjCopy(*plank)) continue;
    plank->MarkDeleted(false);
    plank->GetOps();
    summary_->changedMasters.insert(other);
  }
}

// Collects for a handler changed without a host change record. No state before is available, so
// for a projection copy CollectRelation finds nothing to match with the master and goes no
// further.
void CFrameUpdateBase::AddElem(CFrameElemBase& handler) {
  CollectContext context;
  context.changeFlags = kChangeChanged;
  kl::GuidSet deleteList;
  CollectChange(handler.Elem(), nullptr, context, deleteList);
  // Deletions go to the outermost environment and not to the current, possibly nested, one.
  CFrameOpEnv& env = GetOpEnvX().GetOutermost();
  for (const API_Guid& guid : deleteList) env.DeleteElem(guid);
}

// --- running ---------------------------------------------------------------------------------

void CFrameUpdateBase::Run() {
  HostEditTransformation edit{};
  const HostEditTransformation* op = operation;
  // An operation set on the updater wins over the host's batch record. If neither is there the
  // pointer stays null and the mirror branches are not taken.
  if (op == nullptr && HostNotifyGetBatchRecord(&edit) == NoError) op = &edit;
  for (auto& [guid, entry] : entries_) RunEntry(guid, entry, op);
}

// Brings one master and its copies in step, in a fixed order. Deleted and new planks are dealt
// with first and return early; then an edited copy is carried into the master; then the master is
// carried into the remaining copies; the drawing comes last, when the plank has its final state.
void CFrameUpdateBase::RunEntry(const API_Guid& guid, Entry& entry, const HostEditTransformation* op) {
  CFrameElemBase* master = GetOpEnvX().GetContainer().GetElemByGuid(guid, kElemKindsOwn);
  if (master == nullptr) return;
  IFramePlankHandler* plank = master->ToPlank();
  try {
    if (plank != nullptr && plank->McListLoaded()) plank->SaveMcList();
    if (master->DeleteState() != kDeleteNone) {
      if (plank == nullptr) return;
      kl::GuidSet drawings;
      // For a deleted plank this gathers the drawings that go with it, and the rest of the update
      // is skipped.
      plank->PrepareProjUpdate(&drawings, true);
      if (drawings.empty()) return;
      kl::CElemListHolder list(true);
      list.AddGuidSet(drawings);
      if (const GSErrCode err = CollectElemRelationsForList(list, false); err != NoError)
        kl::ThrowAcadExceptionGuid(err, guid, "Deleting the drawing of a deleted plank failed");
      return;
    }
    if (summary_ != nullptr && !IsProjCopy(*master)) summary_->changedMasters.insert(guid);

    if ((entry.changeFlags & kChangeNew) != 0) {
      // A plank that another step has already handled, such as a master made by
      // CopyMasterForProjection, must not go through OnNewElement again.
      if ((master->flags & (kElemFlagUpdHandled | kElemFlagElemStepHandled)) == 0)
        OnNewElement(*master, entry.previous.get(), op);
      return;
    }

    // A held plank (a stored part refused, logged) gives its copies nothing and
    // takes nothing from them: a copy of its refused state would spread the damage,
    // and the master is changed by no command. A held copy is likewise left alone.
    const auto held = [](CFrameElemBase& handler) {
      IFramePlankHandler* p = handler.ToPlank();
      return p != nullptr && p->IsHeld();
    };
    if (held(*master)) return;
    CFrameElemBase* excluded = nullptr;
    // The state before in the entry belongs to the element that was edited, which may be the copy.
    // It serves as the master's state before only when the GUID matches.
    CFrameElemBase* masterBefore =
        entry.previous != nullptr && entry.previous->Guid() == guid ? entry.previous.get() : nullptr;
    CFrameElemBase* source = entry.sourceCopy;
    if (source != nullptr && held(*source)) source = nullptr;
    if (source != nullptr && (source->flags & kElemFlagUpdHandled) == 0) {
      // Taken before the master is written, since it is later the only record of where the master
      // stood.
      std::shared_ptr<CFrameElemBase> clone = Clone(*master);
      // The entry's state before is about to be replaced by the clone, so the copy's own is set
      // aside here for the update of that copy.
      if (entry.previousCopy == nullptr && entry.previous != nullptr && entry.previous->Guid() == source->Guid())
        entry.previousCopy = entry.previous;
      bool mirrored = false;
      if ((source->flags & kElemFlagProjMirrored) != 0 && op != nullptr && entry.previous != nullptr) {
        MirrorFromProjection(*master, *source, *entry.previous, op);
        // The mirroring has been carried into the master, so the copy's own reflected mark is
        // cleared and the field is marked for writing.
        source->Elem().object.reflected = 0;
        MarkField(*source, source->Elem().object.reflected);
        mirrored = true;
      } else {
        // Here the usual direction is reversed: the master is the dependent and the edited copy
        // supplies the values. In the loop below the master supplies them.
        UpdateDependent(*master, entry.relationType, *source, entry.previous.get(), nullptr);
        TakeClassesAndProps(*master, *source);
      }
      master->flags |= kElemFlagUpdHandled;
      if (clone != nullptr) {
        entry.previous = clone;
        masterBefore = clone.get();
      }
      if (!mirrored) {
        const CFramePlankFrame now = FrameOf(*master);
        const CFramePlankFrame before = clone != nullptr ? FrameOf(*clone) : now;
        // A moved begin shifts the machinings by the change in length: from 4.0 to 4.3 they move
        // by 0.3. The edited copy is then not excluded, so the loop below updates it from the
        // master as well. With an unmoved begin it already shows the right state and is left out.
        // Without a clone both frames are equal and the begin counts as unmoved.
        if ((now.S - before.S).Length() > kRunMoveTolerance) {
          MoveMachinings(*master, now.L - before.L);
          source->flags |= kElemFlagProjMoved;
        } else {
          source->flags |= kElemFlagUpdHandled;
          excluded = source;
        }
      }
    }

    for (const auto& [copyGuid, type] : entry.copies) {
      CFrameElemBase* copy = GetOpEnvX().GetContainer().GetElemByGuid(copyGuid, kElemKindsOwn);
      if (copy == nullptr || copy == excluded || copy->DeleteState() != kDeleteNone || !IsLive(copyGuid, strict) ||
          held(*copy))
        continue;
      // Unless updateAll is set, the flag lets a drawing copy be updated once even if more than
      // one entry lists it.
      if (!updateAll && type == kRelDrawingCopy) {
        if ((copy->flags & kElemFlagUpdHandled) != 0) continue;
        copy->flags |= kElemFlagUpdHandled;
      }
      // The copy's state before is passed only to the copy it was taken from; the other copies get
      // null.
      CFrameElemBase* copyBefore =
          entry.previousCopy != nullptr && entry.previousCopy->Guid() == copyGuid ? entry.previousCopy.get() : nullptr;
      UpdateDependent(*copy, type, *master, masterBefore, copyBefore);
      TakeClassesAndProps(*copy, *master);
    }
    if (plank != nullptr) plank->PrepareProjUpdate(nullptr, false);
  } catch (...) {
    Settings().Log(&guid, kMsgApplyFailed);
    // Without strict a failed entry is logged and Run goes on with the next one, so one bad plank
    // does not hold up the batch.
    if (strict) throw;
  }
}

// --- the timber-plank form ---------------------------------------------------------------------

std::shared_ptr<CFrameElemBase> CFrameUpdatePlank::MakeSnapshot(const CFrameChangeRecord& change) {
  // Running out of memory, reported in either of two ways, gives null: the update then goes on
  // without a state before. Other failures are passed on to the caller.
  try {
    auto snapshot = std::make_shared<CFramePlankHandlerPlank>();
    OpenSnapshot(*snapshot, change);
    return snapshot;
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const kl::CAcadException& e) {
    if (e.errorCode == APIERR_MEMFULL) return nullptr;
    throw;
  }
}

void CFrameUpdatePlank::OnMasterEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) {
  auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(&changed);
  // Uses the cached snapshot, so the comparison sees the same state before as the entries do.
  std::shared_ptr<CFrameElemBase> before = SnapshotOf(change);
  auto* previous = dynamic_cast<CFramePlankHandlerPlank*>(before.get());
  if (plank != nullptr && previous != nullptr) ReconcileHostEdit(*plank, *previous);
}

int CFrameUpdatePlank::CompareMaster(CFrameElemBase& previousCopy, CFrameElemBase& master) {
  return CompareProjectionWithMaster(previousCopy.ToPlankX(), master.ToPlankX());
}

bool CFrameUpdatePlank::MirrorFromProjection(CFrameElemBase& master, CFrameElemBase& copy, CFrameElemBase& previousCopy,
                                             const HostEditTransformation* operation) {
  if (operation == nullptr) return false;
  return MirrorMasterFromProjection(master.ToPlankX(), copy.ToPlankX(), previousCopy.ToPlank(), *operation);
}

void CFrameUpdatePlank::UpdateDependent(CFrameElemBase& dependent, Int32 relationType, CFrameElemBase& related,
                                        CFrameElemBase* previousRelated, CFrameElemBase* previousDependent) {
  UpdateFromMaster(dependent.ToPlankX(), relationType, related.ToPlankX(),
                   previousRelated != nullptr ? previousRelated->ToPlank() : nullptr,
                   previousDependent != nullptr ? previousDependent->ToPlank() : nullptr);
}

// Null for a handler of another class; RunEntry then takes the master's begin as unmoved.
std::shared_ptr<CFrameElemBase> CFrameUpdatePlank::Clone(CFrameElemBase& handler) {
  auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(&handler);
  if (plank == nullptr) return nullptr;
  return std::shared_ptr<CFrameElemBase>(plank->ScratchCopy());
}

void CFrameUpdatePlank::MoveMachinings(CFrameElemBase& plank, double along) {
  MoveAllMachinings(plank.ToPlankX(), along);
}

// Only a plank that has machinings is written again for them: taking the list for
// changing marks it to be saved.
void CFrameUpdatePlank::MoveAllMachinings(IFramePlankHandler& plank, double along) {
  if (plank.ReadMcList().Count() != 0) plank.GetMcList().MoveAll(along, 0);
}

// Follows up a host edit of a master in one of two ways. A plank with the parameter iBegZ needs
// only its machinings shifted; one without it may also need its level and end height corrected.
void CFrameUpdatePlank::ReconcileHostEdit(CFramePlankHandlerPlank& plank, CFramePlankHandlerPlank& previous) {
  if (plank.DeleteState() != kDeleteNone) return;
  CFramePlankFrame now, before;
  plank.GetBottomLine3D(now);
  previous.GetBottomLine3D(before);
  const bool beginMoved = (now.S - before.S).Length() > kHostMoveTolerance;
  kl::CParamHandler& p = plank.GetParams();
  if (p.FindParam("iBegZ") != nullptr) {
    const double grown = now.L - before.L;
    // Both conditions matter. A plank moved as a whole keeps its length, and a plank changed at
    // its far end keeps its begin; in both cases the machinings stay as they are. A begin pulled
    // out so that 4.0 becomes 4.2 shifts them by 0.2.
    if (beginMoved && std::fabs(grown) > kLengthTolerance) MoveAllMachinings(plank, grown);
    return;
  }
  if (GetCurrWindowType() != kFloorPlanWindow) return;
  // An older plank keeps its slope when its begin was dragged in the plan.
  kl::CParamHandler& q = previous.GetParams();
  const double tilt = Num(p, "iTiltAngle");
  const double fromVertical = std::fabs(std::fabs(tilt) - GS::Pi / 2);
  // A level plank has no slope to keep, and one within about 1 degree of vertical is left out
  // because the cosine used as a divisor below comes close to 0.
  if (std::fabs(tilt) <= kLengthTolerance || fromVertical <= GS::Pi / 180 - kLengthTolerance) return;
  auto changed = [&](const char* name) { return std::fabs(Num(p, name) - Num(q, name)) > kLengthTolerance; };
  // Goes on only if the begin changed in plan and the end did not. Moving the whole plank changes
  // both, so it stops here.
  if (!(changed("iBegX") || changed("iBegY")) || changed("iEndX") || changed("iEndY")) return;
  auto planLength = [](kl::CParamHandler& h) {
    return std::hypot(Num(h, "iEndX") - Num(h, "iBegX"), Num(h, "iEndY") - Num(h, "iBegY"));
  };
  const double h = planLength(p) - planLength(q);
  // The slope turns the change in plan length into a change in height. With a tilt of 45 degrees
  // and a plan length going from 3 to 4, h is 1 and w is 1: the level drops by 1 and iEndZ rises
  // by 1, so the two corrections cancel out. A negative tilt turns both signs round.
  const double w = std::sin(tilt) * h / std::fabs(std::cos(tilt));
  plank.Elem().object.level -= w;
  MarkField(plank, plank.Elem().object.level);
  p.SetNumIfChanged("iEndZ", Num(p, "iEndZ") + w);
  MoveAllMachinings(plank, h);
}

// Treats three cases. A plank that is no projection copy drops inherited links and joins its
// source's group and layers. A mirrored projection copy is replaced by a mirrored duplicate of its
// master. Another projection copy gets a master of its own through CopyMasterForProjection.
void CFrameUpdatePlank::OnNewElement(CFrameElemBase& element, CFrameElemBase* source,
                                     const HostEditTransformation* operation) {
  auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(&element);
  auto* before = dynamic_cast<CFramePlankHandlerPlank*>(source);
  if (plank == nullptr) return;
  CFrameOpEnv& env = GetOpEnvX();
  if (!IsProjCopy(*plank)) {
    // Done even when the source is unknown, because the inherited links are in the plank's own
    // data.
    DropSourcesLinks(*plank);
    if (before == nullptr) return;
    // The open handler of the source is preferred to the snapshot, as its group and layers are the
    // current ones.
    CFrameElemBase* open =
        IsNullGuid(before->Guid()) ? nullptr : env.GetContainer().GetElemByGuid(before->Guid(), kElemKindsOwn);
    AttachLikeSource(*plank, open != nullptr ? *open : *before);
    return;
  }
  if ((plank->flags & kElemFlagProjMirrored) != 0 && operation != nullptr &&
      operation->typeID == HostEditCode::Mirror) {
    // The master is looked up through the source's state before, and without one the new copy is
    // left as it stands.
    const API_Guid masterGuid = before != nullptr ? before->ProjMasterGuid() : API_Guid{};
    auto* master =
        IsNullGuid(masterGuid) ? nullptr : dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(masterGuid, true));
    if (master == nullptr) return;
    CFrameElemBase& added = env.GetContainer().Add(master->Duplicate(0));
    auto& made = dynamic_cast<CFramePlankHandlerPlank&>(added);
    if (MirrorFromProjection(made, *plank, *before, operation)) {
      made.SaveElem(true, false);  // a group takes only created elements
      AttachLikeSource(made, *master);
    } else {
      // A failed mirroring takes the duplicate back. The projection copy is marked deleted in both
      // cases.
      made.MarkDeleted(false);
    }
    plank->MarkDeleted(false);
    return;
  }
  if (plank->DeleteState() == kDeleteNone && before != nullptr) CopyMasterForProjection(*plank, *before);
}

void CFrameUpdatePlank::AttachLikeSource(CFrameElemBase& plank, CFrameElemBase& source) {
  // The handled flag marks a plank whose group and layers are left to whoever set it.
  if ((plank.flags & kElemFlagUpdHandled) != 0) return;
  const API_Guid group = source.Elem().header.groupGuid;
  // A group the plank already has is kept, and the source's group is taken only when the plank has
  // none.
  if (IsNullGuid(plank.Elem().header.groupGuid) && !IsNullGuid(group)) {
    plank.Elem().header.groupGuid = group;
    MarkField(plank, plank.Elem().header.groupGuid);
    kl::AddToHostGroup(GetOpEnvX().Groups(), group, plank.Guid());
  }
  std::vector<CFrameRelation> layers = LayersOf(source);
  while (!layers.empty()) {
    const std::size_t before = layers.size();
    if (!AttachToLayers(plank, source, layers, nullptr)) break;
    // AttachToLayers has to shorten the list as it goes. If a call succeeds without doing so the
    // loop ends here, as it would otherwise repeat forever.
    if (layers.size() >= before) break;
  }
}

namespace {
struct SAttachToLayersEntry {
  PlankAttachToLayers entry;
};
}  // namespace

PlankAttachToLayers& AttachToLayersEntry() { return Program().Get<SAttachToLayersEntry>().entry; }

bool CFrameUpdatePlank::AttachToLayers(CFrameElemBase& plank, CFrameElemBase& source,
                                       std::vector<CFrameRelation>& layers, CFrameElemBase* projCopy) {
  const PlankAttachToLayers& entry = AttachToLayersEntry();
  // With no function installed the answer is false, which ends the loops in both callers without
  // attaching anything.
  return entry ? entry(plank, source, layers, projCopy) : false;
}

// Gives a copied free projection its own master: the source's master is duplicated, moved to match
// the shift in the drawing, saved, attached to the layers, and then linked with the copy in both
// directions.
void CFrameUpdatePlank::CopyMasterForProjection(CFramePlankHandlerPlank& copy, CFramePlankHandlerPlank& source) {
  // The view axes come from whichever of the two is a free projection, with the new copy asked
  // first. If neither is, no master is made.
  CFramePlankHandlerPlank* free = copy.IsProjection(nullptr) == kProjFree     ? &copy
                                  : source.IsProjection(nullptr) == kProjFree ? &source
                                                                              : nullptr;
  if (free == nullptr) return;
  const API_Guid masterGuid = source.ProjMasterGuid();
  if (IsNullGuid(masterGuid)) return;
  auto* master = dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(masterGuid, true));
  if (master == nullptr) return;

  FrameVec x, y, d;
  free->GetFreeViewAxes(x, y, d);
  const double s = copy.GetProjScale();
  const API_Coord c = copy.Elem().object.pos, from = source.Elem().object.pos;
  // The shift in the drawing is laid along the view's axes and divided by the projection scale. At
  // a scale of 2, a copy placed 3 units further along x moves the new master by 1.5 along the
  // view's x axis.
  const FrameVec move = (x * (c.x - from.x) + y * (c.y - from.y)) * (1.0 / s);

  CFrameOpEnv& env = GetOpEnvX();
  auto& made = dynamic_cast<CFramePlankHandlerPlank&>(env.GetContainer().Add(master->Duplicate(0)));
  made.Move(move.x, move.y, move.z);
  // Keeps RunEntry from sending this plank to OnNewElement and giving it another round of links.
  made.flags |= kElemFlagUpdHandled;
  env.CheckLayer(made.Elem().header.layer, true, true);
  // The new master exists before anything links to it.
  made.SaveElem(true, false);
  // The loop is written out here because AttachLikeSource would return at once for a handled
  // plank, and because the projection copy has to be passed along.
  std::vector<CFrameRelation> layers = LayersOf(*master);
  while (!layers.empty()) {
    const std::size_t before = layers.size();
    if (!AttachToLayers(made, *master, layers, &copy)) break;
    if (layers.size() >= before) break;
  }
  // The copy shows the new master from now on.
  made.GetRelations().Add(kRelProjCopy, copy.Guid());
  // The old master's link goes first, so the copy names one master when the new link is added.
  // Both ends are set, as the updater walks from copy to master and from master to copy.
  copy.GetRelations().RemoveGuid(masterGuid);
  copy.GetRelations().Add(kRelMaster, made.Guid());
  // The first save came before the link to the copy existed, so a second one is needed to store
  // it.
  made.SaveElem(true, false);  // the handler keeps the higher answer
  if (summary_ == nullptr) return;
  summary_->changedMasters.insert(made.Guid());
  // The source maps to a set because one master can be duplicated for several copies in the same
  // run, while a new master has one source.
  summary_->newToSource[made.Guid()] = masterGuid;
  summary_->sourceToNew[masterGuid].insert(made.Guid());
}
