#include "Plank/OpEnv.hpp"
#include "Plank/Install.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/TextCatalogue.hpp"
#include "Geometry3D/Records3D.hpp"
#include "Plank/PlankHandler.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlUi/LogWnd.hpp"
#include "Plank/Propagation.hpp"

namespace {

// The base services reach the plank model through its steps (Core/PlankSteps.hpp),
// filled wherever the plank model is linked in: every program that opens an
// environment has them.
const bool kPlankStepsInstalled = (InstallPlankSteps(), true);

CFrameOpEnv* g_newest = nullptr;

constexpr Int32 kLayerMsgOffset = 2;   // the layer messages follow the main list
constexpr Int32 kLayerNotMineMsg = 1;  // "You may not edit the selected layer - please select another."
constexpr Int32 kLayerLockedMsg = 3;   // "Layer %s is locked."
// Every part of an element's memo: what a refreshed section element is rewritten with.
constexpr UInt64 kAllMemoParts = 0x3fffffffbfffffffULL;

// The given view is current for the scope's duration; the one before comes back after.
class ViewScope {
 public:
  // A refused switch throws: the work would reach the wrong view's elements.
  explicit ViewScope(const HostDatabaseInfo& view) {
    const GSErrCode err = SetCurrentDatabase(view.typeID, &view.databaseUnId);
    if (err != NoError) kl::ThrowAcadException(err, "CFrameOpEnv: switch to the starting view");
  }

 private:
  kl::CAcadDatabaseKeeper keeper_;  // declared first: saves the view before the switch
};

std::string LayerMessage(Int32 index) {
  char text[256] = {};
  const Int32 base = EnvOwn().LangRecord().strBase;
  if (kl::LoadResString(text, sizeof text, base + kLayerMsgOffset, index) == nullptr)
    kl::LoadResString(text, sizeof text, kStrBaseEnglish + kLayerMsgOffset, index);
  return text;
}

std::unique_ptr<std::exception> CopyOf(const std::exception& e) {
  if (const auto* acad = dynamic_cast<const kl::CAcadException*>(&e))
    return std::make_unique<kl::CAcadException>(*acad);
  return std::make_unique<std::runtime_error>(e.what());
}

}  // namespace

// --- environment ------------------------------------------------------------------

CFrameOpEnv::CFrameOpEnv(bool suspendNotifications) : CFrameOpEnv(Settings().Services(), suspendNotifications) {}

CFrameOpEnv::CFrameOpEnv(const CFrameServices& services, bool suspendNotifications)
    : notify_(kl::CAcadElemNotify::Get()), context_(*this, services) {
  // While an environment lives the dispatcher holds back selection changes.
  if (notify_ != nullptr) ++notify_->operationCounter;
  if (suspendNotifications) suspension_.emplace(services.Notifications().Changes());
  kl::ClearElemBodyCache();
  Open();
  container_.SetContext(&Context());
}

CFrameOpEnv::~CFrameOpEnv() {
  const CFrameServices& services = context_.Services();
  if (failedSaves_ != 0) {
    services.Log(nullptr, "APIERR_NOTMINE OCCURED IN OPERATION, ADDITIONAL INFORMATION --->");
    services.LogF(nullptr, "Number of failed/skipped element saves=%d\nProj events:", int(failedSaves_));
    const int count = Settings().EventCount() < kEventRingSize ? Settings().EventCount() : kEventRingSize;
    for (int i = 0; i < count; ++i) services.LogF(nullptr, "%08x", unsigned(Settings().Events()[i]));
    services.Log(nullptr, ("<" + std::string(73, '-')).c_str());
  }
  if (opsNotApplied_ != 0)
    services.LogF(nullptr, "Number of operations that could not be applied=%d", int(opsNotApplied_));
  if (services.Log().LineCount() != logCountAtOpen_ && !groupNote_.empty()) services.Log(nullptr, groupNote_.c_str());
  End();
  container_.Clear();
  kl::ClearElemBodyCache();
  layerStates_.Restore();
  if (notify_ != nullptr && notify_ == kl::CAcadElemNotify::Get()) --notify_->operationCounter;
  suspension_.reset();
}

CFrameOpEnv* CFrameOpEnv::Newest() { return g_newest; }

void CFrameOpEnv::CreateIfNone(std::unique_ptr<CFrameOpEnv>& owner, bool suspendNotifications) {
  owner.reset();
  if (g_newest == nullptr) owner = std::make_unique<CFrameOpEnv>(suspendNotifications);
}

CFrameOpEnv& CFrameOpEnv::CreateIfNone(std::unique_ptr<CFrameOpEnv>& owner, const CFrameServices& services,
                                       bool suspendNotifications) {
  owner.reset();
  if (g_newest == nullptr) owner = std::make_unique<CFrameOpEnv>(services, suspendNotifications);
  return owner ? *owner : *g_newest;
}

void CFrameOpEnv::Open() {
  if (open_) Close();
  container_.Clear();
  stories_.Load();
  logCountAtOpen_ = context_.Services().Log().LineCount();
  failedSaves_ = 0;
  opsNotApplied_ = 0;
  closeFailure_.reset();
  open_ = true;
  previous_ = g_newest;
  g_newest = this;
}

void CFrameOpEnv::Begin(bool toFloorPlan) {
  if (!open_) Open();
  if (toFloorPlan) SwitchToFloorPlan();
  SuspendGroups();
}

void CFrameOpEnv::RefreshStoriesAll() {
  for (CFrameOpEnv* env = this; env != nullptr; env = env->previous_) env->stories_.Load();
}

void CFrameOpEnv::SwitchToFloorPlan() {
  CFrameOpEnv& outer = GetOutermost();
  if (outer.StartedInSectionView()) {
    // Selections made in the view resolve to their floor-plan elements now, while
    // the view is still current. Only a head start for the commands' own readers,
    // which report a selection they cannot read: one that cannot be read here (the
    // view left already) opens nothing.
    kl::CElemListHolder selection;
    selection.sectionToParent = true;
    if (selection.FillFromSelection(HostElemType::Object, false, false, false, true) == NoError) {
      CFramePlankList selected;
      selected.AddFromList(selection, true, nullptr, nullptr, kElemKindsOwn);
    }
  }
  const Int32 start = database_.Saved().typeID;
  constexpr UInt32 kNotFloorPlanViews = 3092;  // section, detail, elevation and interior elevation
  if (start >= 0 && start <= 11 && ((kNotFloorPlanViews >> start) & 1) != 0)
    SetCurrentDatabase(HostDatabaseType::FloorPlan);
}

CFrameStartViewScope::CFrameStartViewScope(CFrameOpEnv& env) {
  if (keeper_.Error() != NoError) kl::ThrowAcadException(keeper_.Error(), "CFrameStartViewScope: current database");
  const HostDatabaseInfo& start = env.StartDatabase();
  if (start.typeID == 0) return;
  const GSErrCode err = SetCurrentDatabase(start.typeID, &start.databaseUnId);
  if (err != NoError) kl::ThrowAcadException(err, "CFrameStartViewScope: switch to the starting database");
}

void CFrameOpEnv::SuspendGroups() {
  const GSErrCode err = GetOutermost().suspendGroups_.Suspend();
  if (err != NoError) {
    char note[256];
    std::snprintf(note, sizeof note,
                  "*** NOTE *** Failed to suspend groups (err=%s), please undo and suspend groups manually before "
                  "trying again.",
                  kl::AcadErrName(err));
    groupNote_ = note;
  }
}

CFrameOpEnv& CFrameOpEnv::GetOutermost() {
  CFrameOpEnv* env = this;
  while (env->previous_ != nullptr) env = env->previous_;
  return *env;
}

CFrameOpEnv* CFrameOpEnv::NewestNested() {
  if (!open_) return nullptr;
  for (CFrameOpEnv* env = g_newest; env != nullptr; env = env->previous_)
    if (env == this) return g_newest;
  return this;
}

void CFrameOpEnv::NoteSaveError(GSErrCode code) {
  if (code == APIERR_NOTMINE) ++failedSaves_;
}

void CFrameOpEnv::KeepFailure(const std::exception* e) {
  if (closeFailure_ != nullptr) return;
  if (e != nullptr)
    closeFailure_ = CopyOf(*e);
  else
    closeFailure_ = std::make_unique<std::runtime_error>("CFrameOpEnv::Close - unknown exception");
}

void CFrameOpEnv::DeleteListedElems(bool noteDeletions) {
  if (noteDeletions)
    for (const API_Guid& guid : deleteList_) context_.Services().Notifications().Changes().NoteDeleted(guid);
  for (CFrameOpEnv* env : {this, &GetOutermost()})
    for (const API_Guid& guid : deleteList_)
      if (CFrameElemBase* h = env->container_.Find(guid)) h->MarkDeleted(true);
  if (deleteList_.empty()) return;
  // One host call for all; elements gone already are passed over, and one that
  // cannot be deleted (a refused layer) fails the command.
  kl::CElemListHolder list;
  GSErrCode err = list.AddGuidSet(deleteList_);
  deleteList_.clear();
  if (err == NoError) err = list.DeleteElems();
  if (err != NoError) kl::ThrowAcadException(err, "CFrameOpEnv::DeleteListedElems");
}

kl::GuidSet CFrameOpEnv::ChangedPlanks(const CFrameChangeSummary* summary) {
  kl::GuidSet changed;
  if (summary != nullptr) changed = summary->changedMasters;
  for (std::size_t i = 0; i < container_.Count(); ++i) {
    CFrameElemBase* handler = container_.At(i);
    IFramePlankHandler* plank = handler->ToPlank();
    if (plank == nullptr || (handler->flags & kElemFlagReadOnly) != 0) continue;
    const int result = std::max(handler->SaveElem(false, false), handler->saveResult);
    double projOnly = 0;
    if (result == kSaveNothing || (plank->GetProp(kPropProjOnly, projOnly) && projOnly != 0.0)) continue;
    if (IsNullGuid(handler->Guid())) continue;
    changed.insert(handler->Guid());
  }
  return changed;
}

void CFrameOpEnv::SaveChanges(CFrameChangeSummary* summary, bool applyChanges) {
  CFrameChangeHandler& changes = context_.Services().Notifications().Changes();
  CFrameChangeSummary applied;
  if (applyChanges) {
    // The changes collected so far first; their summary stands in for the given one.
    // A follow-up that failed (logged by the change handler) fails the command:
    // its saves would land in part.
    if (!changes.Apply(*this, &applied)) kl::ThrowAcadException(APIERR_GENERAL, "The update after the saves failed");
    for (std::size_t i = 0; i < container_.Count(); ++i) container_.At(i)->flags &= ~kElemFlagsPerCommand;
    summary = &applied;
  }
  for (const API_Guid& guid : deleteList_)
    if (CFrameElemBase* h = container_.Find(guid)) h->MarkDeleted(false);
  UpdateDependentOps(ChangedPlanks(summary), summary);
  container_.SaveAll();
  DeleteListedElems(true);
  // What the saves and deletions noted: their dependent updates, saved and deleted
  // in the same command.
  if (!changes.Apply(*this, nullptr)) kl::ThrowAcadException(APIERR_GENERAL, "The update after the saves failed");
  container_.SaveAll();
  DeleteListedElems();
  changes.Clear();
}

bool CFrameOpEnv::GetMirrorPlane(PlaneEq& plane) {
  const HostEditTransformation* t = GetOutermost().transformation;
  if (t == nullptr || t->typeID != HostEditCode::Mirror) return false;
  const double len = std::hypot(t->direction.x, t->direction.y);
  if (!(len > 1e-9)) return false;
  plane.a = -t->direction.y / len;
  plane.b = t->direction.x / len;
  plane.c = 0;
  plane.d = -(plane.a * t->origin.x + plane.b * t->origin.y);
  return true;
}

bool CFrameOpEnv::Close(CFrameChangeSummary* summary, bool applyChanges) {
  if (!open_) return closeFailure_ == nullptr;
  const bool outermost = previous_ == nullptr;
  const bool unwinding = std::uncaught_exceptions() > 0;
  try {
    if (outermost && !unwinding)
      SaveChanges(summary, applyChanges);
    else if (outermost)
      DeleteListedElems();
  } catch (const std::exception& e) {
    context_.Services().LogException(e, "CFrameOpEnv::Close");
    KeepFailure(&e);
  } catch (...) {
    context_.Services().Log(nullptr, "CFrameOpEnv::Close - unknown exception");
    KeepFailure(nullptr);
  }
  try {
    ResaveSectionElems();
    FinishClose();
  } catch (const std::exception& e) {
    context_.Services().LogException(e, "CFrameOpEnv::Close");
    KeepFailure(&e);
  } catch (...) {
    context_.Services().Log(nullptr, "CFrameOpEnv::Close - unknown exception");
    KeepFailure(nullptr);
  }
  // A refused save (APIERR_NOTMINE) and the saves skipped after it leave the
  // command incomplete: it fails as a whole rather than commit a part.
  if (failedSaves_ != 0 && closeFailure_ == nullptr) KeepFailure(nullptr);
  // The elements noted for the user's attention are selected inside the command's
  // step. A selection the host refuses, or a noted element it cannot read, fails the
  // command like a refused save: the user was told, and the step must not stand as a
  // success with another selection than the one asked for. A failed command selects
  // nothing (the elements may be gone with it).
  if (!unwinding && closeFailure_ == nullptr) {
    try {
      if (!SelectNoted())
        throw std::runtime_error("CFrameOpEnv::Close: the elements needing attention could not be selected");
    } catch (const std::exception& e) {
      context_.Services().LogException(e, "CFrameOpEnv::Close");
      KeepFailure(&e);
    }
  } else if (!select_.empty()) {
    NoteDoubles();
    select_.clear();
  }
  // A failed command is rolled back whole: the changes it noted for the follow-up
  // (with the element states before them) go with it rather than wait for the
  // next command, which would apply them to a model they no longer describe.
  if (outermost && (unwinding || closeFailure_ != nullptr)) context_.Services().Notifications().Changes().Clear();
  if (keepGroupsSuspended_ && !unwinding && closeFailure_ == nullptr) suspendGroups_.keep = true;
  keepGroupsSuspended_ = false;
  End();
  return closeFailure_ == nullptr;
}

void CFrameOpEnv::End() {
  if (!open_) return;
  if (g_newest == this) g_newest = previous_;
  caches_.DropElemOpData();  // lifted roofs go back, inside the command's step
  open_ = false;
  previous_ = nullptr;
  // An environment ended without its Close still shows what it noted; there is no
  // command left to fail.
  SelectNoted();
  caches_.DropAllObjects();
  caches_.DropLibObjIndexes();
  layerStates_.Restore();
  database_.Restore();
}

void CFrameOpEnv::NoteDoubles() const {
  context_.Services().LogF(nullptr,
                  "WARNING: FOUND %d ITEMS FROM SAME POSITION. CHECK FOR DOUBLES (OR OTHER ERRORS REPORTED EARLIER)!",
                  int(select_.size()));
}

bool CFrameOpEnv::SelectNoted() {
  if (select_.empty()) return true;
  NoteDoubles();
  std::set<API_Guid, kl::GuidLess> noted;
  noted.swap(select_);
  // Single members of groups are selected with suspend-groups on, which stays on
  // once they are. The mode is asked for again here: the command's start may have
  // noted a refusal and gone on without it.
  kl::CAcadSuspendGroups groups;
  if (groups.Suspend() != NoError) return false;
  constexpr Int32 kSelectOptions = 141;
  kl::CAcadElemSelect selection(EnvOwn().LangRecord().msgBase, kSelectOptions);
  for (const API_Guid& guid : noted) {
    HostElementRecord rec{};
    rec.header.guid = guid;
    const GSErrCode err = ACAPI_Element_Get(&rec, 0);
    if (err == APIERR_DELETED || err == APIERR_BADID) continue;  // gone with the command
    if (err != NoError) return false;
    selection.AddElem(rec);
  }
  if (!selection.Select()) return false;
  groups.keep = true;
  GetOutermost().suspendGroups_.keep = true;
  return true;
}

bool CFrameOpEnv::CheckLayer(Int32 layer, bool report, bool alsoClearApart) {
  HostAttributeRecord rec{};
  rec.header.typeID = HostAttrType::Layer;
  rec.header.index = layer;
  if (HostAttributeGet(&rec) != NoError) {
    // A layer that cannot be read cannot be judged: no write goes onto it.
    if (reportedLayers_.insert(layer).second) context_.Services().LogF(nullptr, "Layer %d cannot be read.", int(layer));
    return false;
  }
  const Int16 f = rec.header.flags;
  if (report && (f & HostLayerFlag::NotMine) != 0) {
    if (reportedLayers_.insert(layer).second)
      context_.Services().LogF(nullptr, "%s %s", LayerMessage(kLayerNotMineMsg).c_str(), rec.header.name);
    return false;
  }
  if (report && (f & HostLayerFlag::Locked) != 0) {
    if (reportedLayers_.insert(layer).second) {
      char text[512];
      std::snprintf(text, sizeof text, LayerMessage(kLayerLockedMsg).c_str(), rec.header.name);
      context_.Services().Log(nullptr, text);
    }
    return false;
  }
  Int16 clear = 0;
  if ((f & HostLayerFlag::Hidden) != 0)
    clear = Int16(HostLayerFlag::Hidden | (alsoClearApart ? HostLayerFlag::HiddenApart : 0));
  else if ((f & HostLayerFlag::HiddenApart) != 0 && alsoClearApart)
    clear = HostLayerFlag::HiddenApart;
  if ((f & clear) != 0) {
    layerStates_.Save(rec, true);
    rec.header.flags = Int16(f & ~clear);
    HostAttributeModify(&rec, nullptr);
  }
  return true;
}

void CFrameOpEnv::FinishClose() {
  if (!overSize_.Names().empty()) {
    std::string names;
    for (const std::string& name : overSize_.Names()) names += name + "\n";
    context_.Services().LogF(nullptr, "Failed to set oversizes for library parts:\n%s\n", names.c_str());
    overSize_ = kl::CAcadForceOverSize();
  }
  // A group the host refuses fails the command: the step would lack it.
  const GSErrCode err = kl::CreateElemGroups(groups_);
  groups_.clear();
  if (err != NoError) kl::ThrowAcadException(err, "CFrameOpEnv::Close: groups");
}

bool CFrameOpEnv::StartedInSectionView() const {
  const Int32 start = database_.Saved().typeID;
  return start == HostDatabaseType::Section || start == HostDatabaseType::Elevation ||
         start == HostDatabaseType::InteriorElevation;
}

void CFrameOpEnv::NoteSavedInSection(bool /*created*/, const API_Guid& guid) {
  if (!StartedInSectionView()) return;
  if (!sectionMapBuilt_) {
    ViewScope view(database_.Saved());
    kl::CElemListHolder sections;
    // Without the view's section elements a saved plank's one would not be refreshed.
    const GSErrCode err = sections.FillInCurrentDb(HostElemType::SectElem, 0, true);
    if (err != NoError) kl::ThrowAcadException(err, "CFrameOpEnv: section elements of the starting view");
    sectionMapBuilt_ = true;
    for (std::size_t i = 0; i < sections.Count(); ++i) {
      HostElementRecord rec{};
      if (sections.GetElem(i, rec) == NoError) sectionMap_.emplace(rec.sectElem.parentGuid, rec.header.guid);
    }
  }
  const auto it = sectionMap_.find(guid);
  if (it != sectionMap_.end()) resave_.insert(it->second);
}

void CFrameOpEnv::ResaveSectionElems() {
  if (resave_.empty()) return;
  ViewScope view(database_.Saved());
  // A section element that cannot be refreshed fails the command: its view would
  // go on showing the plank as it was.
  std::set<API_Guid, kl::GuidLess> resave;
  resave.swap(resave_);
  for (const API_Guid& guid : resave) {
    HostElementRecord rec{};
    GSErrCode err = kl::GetElemByGuid(0, guid, rec);
    if (err == APIERR_BADID || err == APIERR_DELETED) continue;  // gone with the command
    HostElementMemo memo{};
    if (err == NoError) err = HostElementGetMemo(&guid, &memo, kAllMemoParts);
    if (err == NoError) {
      HostElementMask mask{};
      mask.bytes[offsetof(HostElementHeader, layer)] = 0xFF;
      err = HostElementChange(&rec, &mask, &memo, kAllMemoParts, true);
    }
    kl::DisposeElemMemo(memo);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "CFrameOpEnv: refreshing a section element");
  }
}

void CFrameOpEnv::WarnRotatingProjection() {
  if (!SetWarned()) return;
  context_.Services().Log(nullptr,
                 "Rotating projection is not supported.\nPlease undo and do the operation in floor plan or use "
                 "hotspots to perform the operation in projection.\n");
}

// --- lookups and commands -------------------------------------------------------------

namespace {

// The outermost open environment; throws when none is open.
CFrameOpEnv& OutermostOpen() {
  if (g_newest == nullptr) {
    kl::CAcadException none("CFrameSettings::GetOpEnvX: No environment");
    none.errorCode = kFrameError;
    throw none;
  }
  return g_newest->GetOutermost();
}

}  // namespace

CFrameOpEnv& GetOpEnvX() { return OutermostOpen(); }

CFrameElemBase* GetElemX(const API_Guid& guid, UInt32 mask) { return OutermostOpen().Context().GetElem(guid, mask); }

IFramePlankHandler* GetPlankX(const API_Guid& guid, bool ownKindsOnly) {
  return OutermostOpen().Context().GetPlank(guid, ownKindsOnly);
}

GSErrCode RunEnvCommand(CFrameOpEnv& env, bool toFloorPlan, const std::function<void()>& work, bool silent) {
  const CFrameServices& services = env.Context().Services();
  const std::string undoName = services.Texts().UndoName();
  const auto report = [silent, &services](const std::exception& e, const char* context) {
    if (silent)
      services.LogException(e, context);
    else
      services.AlertException(e, context);
  };
  // The host reports the command's changes once its step is closed: they are the
  // add-on's own, not the user's, whatever suspension the environment asked for.
  std::optional<CFrameChangeHandler::Suspension> ownBatch;
  // A command that fails drops what it noted for the follow-up (see Close).
  const bool outermost = &env.GetOutermost() == &env;
  const auto dropNoted = [outermost, &services] {
    if (outermost) services.Notifications().Changes().Clear();
  };
  try {
    const GSErrCode err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
      env.Begin(toFloorPlan);
      work();
      const bool saved = env.Close();
      ownBatch.emplace(services.Notifications().Changes());
      return saved ? NoError : APIERR_CANCEL;
    });
    if (err == NoError) return NoError;
    dropNoted();
    if (const std::exception* failure = env.CloseFailure()) report(*failure, "CFrameOpEnv::Close");
    return err;
  } catch (const kl::CAcadException& e) {
    dropNoted();
    report(e, nullptr);
    return kl::ErrorCodeOr(e, kFrameError);
  } catch (const std::exception& e) {
    dropNoted();
    report(e, nullptr);
    return kFrameError;
  }
}
