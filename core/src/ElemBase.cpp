/*
 * Holds a working copy of one host element, with its parameters and the add-on's data blocks, and
 * writes the edits back in one save. Opening fills the record and clears the change mask; edits
 * then alter the copy and mark the touched fields, while data blocks and relations are read only
 * when first asked for. SaveElem decides from the mask, the parameters and the blocks whether to
 * create, change or skip the element. The operation environment, where one exists, checks layers
 * and keeps count of failed saves across elements. Failures surface as exceptions.
 */
#include "Core/ElemBase.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "Core/OpEnv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/StoryInfo.hpp"

namespace {

constexpr double kMinMove = 0.00001;
constexpr UInt8 kMarked = 0xFF;
// Stored as the height when none is forced; GetCutPlaneZ then works the height out from the story.
constexpr double kCutPlaneUnset = -999.0;
constexpr double kCutPlaneUnsetTolerance = 0.00001;
// The drawing order an element brought to the front ('OFR0') gets.
constexpr UInt8 kDrawOrderFront = 14;
// Record offsets a placement copy changes: story, layer, then the object's fields
// from its section fill to its sizes and position. Each is marked at its first byte
// (a field the mask takes byte by byte is marked there alone), and the byte after
// the size flag goes with it.
constexpr std::size_t kCopyMarks[] = {
    offsetof(HostElementHeader, floorInd),      offsetof(HostElementHeader, layer),
    offsetof(HostObjectPart, cutFill),          offsetof(HostObjectPart, cutFillPen),
    offsetof(HostObjectPart, cutFillBgPen),     offsetof(HostObjectPart, cutLinePen),
    offsetof(HostObjectPart, useOwnPen),        offsetof(HostObjectPart, useOwnLtype),
    offsetof(HostObjectPart, useOwnMat),        offsetof(HostObjectPart, fixedSize),
    offsetof(HostObjectPart, fixedSize) + 1,    offsetof(HostObjectPart, angle),
    offsetof(HostObjectPart, level),            offsetof(HostObjectPart, xRatio),
    offsetof(HostObjectPart, yRatio),           offsetof(HostObjectPart, sizeFlag),
    offsetof(HostObjectPart, pos)};
// Pen, line type and material: marked unless the keep mask marks them.
constexpr std::size_t kCopyKeepable[] = {offsetof(HostObjectPart, pen), offsetof(HostObjectPart, ltypeInd),
                                         offsetof(HostObjectPart, mat)};

// The field must be a member of the very mask passed in, because its address inside that mask
// gives the offset to fill. All its bytes are marked, unlike the single first bytes that
// CopyElemFrom marks.
template <class T>
void MarkField(HostElementMask& mask, const T& field) {
  const auto* base = reinterpret_cast<const unsigned char*>(&mask);
  const auto offset = reinterpret_cast<const unsigned char*>(&field) - base;
  std::memset(mask.bytes + offset, kMarked, sizeof(T));
}

bool AnyMarked(const HostElementMask& mask) {
  static const HostElementMask kNone{};
  return std::memcmp(mask.bytes, kNone.bytes, sizeof mask.bytes) != 0;
}

}  // namespace

CFrameElemBase::CFrameElemBase() = default;
// Nothing is saved here: edits that did not go through SaveElem are lost.
CFrameElemBase::~CFrameElemBase() { params_.Discard(); }

void CFrameElemBase::OpenElem(const HostElementRecord* element, const HostElementMemo* params) {
  Open(element, params, false);
}

void CFrameElemBase::OpenElemView(const HostElementRecord& element, const HostElementMemo& params) {
  Open(&element, &params, true);
}

// Parameters come from the given memo if there is one, otherwise from the host, and then only for
// objects. A null element gives an empty record with a null guid, which SaveElem later treats as
// an element to create.
void CFrameElemBase::Open(const HostElementRecord* element, const HostElementMemo* params, bool view) {
  createdFrom = API_Guid{};
  own_.reset();
  params_.Discard();
  if (element != nullptr) {
    elem_ = *element;
    bool ok = true;
    if (params != nullptr)
      ok = view ? params_.OpenMemoView(*params, elem_.object.libInd)
                : params_.OpenMemoCopy(*params, elem_.object.libInd);
    else if (IsObject())
      ok = params_.OpenElem(elem_, true, false);
    if (!ok) kl::ThrowAcadExceptionGuid(params_.GetErrCode(), elem_.header.guid, "%s", params_.GetErrContext());
  } else {
    elem_ = HostElementRecord{};
  }
  mask_ = HostElementMask{};
  hasPendingId_ = false;
  storedId_.clear();
  StoreOriginal();
  // Runs last, when the record, the parameters and the empty mask are in place.
  PostOpen();
}

kl::CParamHandler& CFrameElemBase::GetParams() {
  if (!HasParams()) throw std::runtime_error("CFrameElemBase::GetParams()");
  return params_;
}

// Reads the blocks at the first call and keeps them. own_ is set only at the end, so after an
// exception the next call tries again instead of finding half-loaded data.
CFrameElemOwnData& CFrameElemBase::GetOwnData() {
  if (own_ != nullptr) return *own_;
  auto own = std::make_unique<CFrameElemOwnData>(this);
  // A store that could not be read is not taken as empty: written back, it would
  // replace the element's blocks by this handler's alone.
  if (!IsNullGuid(Guid())) {
    const GSErrCode err = own->store.ReadFromElem(elem_.header, false);
    if (err == APIERR_BADDATABASE) {
      // Blocks another program or a broken disk left: the element keeps them as
      // they are, and this handler never writes its own in their place.
      own->refused = true;
      LogRefusedPart("data blocks", "the chunk image does not read");
    } else if (err != NoError) {
      kl::ThrowAcadExceptionGuid(err, Guid(), "CFrameElemBase::GetOwnData");
    }
  }
  // Reading is not an edit; SaveElem and WriteOwnDataX go by this flag to see whether blocks need
  // writing.
  own->store.SetModified(false);
  own->ops.Load(own->store);  // a block it cannot read is logged there and kept as stored
  own_ = std::move(own);
  return *own_;
}

CFrameRelationSet& CFrameElemBase::GetRelations() {
  CFrameElemOwnData& own = GetOwnData();
  // Read once, so that later calls return the same set with its unsaved edits. SaveElem writes the
  // relations back only if this flag is set.
  if (!own.relationsRead) {
    own.relations.ReadChunks(own.store, &elem_.header.guid);
    own.relationsRead = true;
  }
  return own.relations;
}

void CFrameElemBase::LogRefusedPart(const char* part, const char* what) {
  // The insertion fails for a part already logged, which limits the log to one line per part and
  // handler.
  if (!refusalsLogged_.insert(part).second) return;
  std::string id;
  // GetId is not used because it throws for an element without parameters; here the id just stays
  // empty.
  if (HasParams()) kl::GetElemIdText(elem_.header, params_.Memo(), id);
  Settings().LogF(&elem_.header.guid, "Plank \"%s\": %s refused (%s): kept as stored", id.c_str(), part, what);
}

IFramePlankHandler& CFrameElemBase::ToPlankX() {
  IFramePlankHandler* plank = ToPlank();
  if (plank == nullptr) throw std::runtime_error("CFrameElemBase::ToPlankX");
  return *plank;
}

void CFrameElemBase::MarkDeleted(bool queue) {
  // A queued deletion is never downgraded to a requested one. The state is set before the data are
  // loaded, so it holds even if loading throws.
  if (deleteState_ != kDeleteQueued) deleteState_ = queue ? kDeleteQueued : kDeleteRequested;
  GetOwnData();
}

std::string CFrameElemBase::GetId() {
  // An id that was set but not yet saved takes precedence.
  if (hasPendingId_) return pendingId_;
  std::string text;
  kl::GetElemIdText(elem_.header, GetParams().Memo(), text);
  return text;
}

void CFrameElemBase::SetId(const char* text) {
  GetParams().SetIdText(text);
  // The text is copied into a string, so it must not be null.
  pendingId_ = text;
  hasPendingId_ = true;
}

void CFrameElemBase::Move(double dx, double dy, double dz) {
  // The sum of the three distances counts: 0.000004 in both x and y makes 0.000008 and is ignored,
  // leaving the element unmarked.
  if (!IsObject() || std::fabs(dx) + std::fabs(dy) + std::fabs(dz) < kMinMove) return;
  elem_.object.pos.x += dx;
  elem_.object.pos.y += dy;
  // An object's height is kept in its level, apart from the plan position, so both fields are
  // changed and marked.
  elem_.object.level += dz;
  MarkField(mask_, mask_.object.pos);
  MarkField(mask_, mask_.object.level);
}

void CFrameElemBase::CopyElemFrom(CFrameElemBase& source, const HostElementMask* keep) {
  kl::CParamHandler& from = source.GetParams();
  kl::CParamHandler& to = GetParams();
  // The element keeps its own header, and with it its guid, so that a save does not hit the
  // source. Only story and layer are taken over.
  const HostElementHeader header = elem_.header;
  elem_ = source.elem_;
  elem_.header = header;
  elem_.header.floorInd = source.elem_.header.floorInd;
  elem_.header.layer = source.elem_.header.layer;
  // Parameters are matched by name, so the two elements may list them in different orders.
  for (Int32 i = 0; i < from.Count(); ++i)
    if (const HostAddParType* p = from.Record(i)) to.Copy(p->name, from, true);
  for (std::size_t offset : kCopyMarks) mask_.bytes[offset] = kMarked;
  // A field marked in keep gets no mark here, although elem_ already holds the source's value;
  // without a keep mask all three are marked.
  for (std::size_t offset : kCopyKeepable)
    if (keep == nullptr || keep->bytes[offset] == 0) mask_.bytes[offset] = kMarked;
}

std::string CFrameElemBase::GetHotIdText(std::string* instanceId) {
  const std::string own = GetId();
  if (IsNullGuid(elem_.header.hotlinkGuid)) {
    if (instanceId != nullptr) instanceId->clear();
    return own;
  }
  std::unique_ptr<CFrameOpEnv> temporary;
  // GetElemIdCached needs an environment. One is made only if none exists, and it lives until this
  // method returns.
  CFrameOpEnv::CreateIfNone(temporary, false);
  const std::string instance = GetOpEnvX().GetElemIdCached(elem_.header.hotlinkGuid);
  if (instanceId != nullptr) *instanceId = instance;
  // An instance id "H1-" and an own id "P7" give "H1-P7".
  return instance + own;
}

void CFrameElemBase::SetCutPlane(const CutPlane& settings, bool projection) {
  kl::CParamHandler& p = GetParams();
  p.SetNum(projection ? "iUseCutPlaneProj" : "iUseCutPlane2D", settings.use ? 1.0 : 0.0);
  // Both projections have their own switch but share this height, so setting one also replaces the
  // height of the other.
  p.SetNum("iCutPlaneGlobZ", settings.use && settings.force ? settings.height : kCutPlaneUnset);
}

bool CFrameElemBase::GetCutPlaneZ(double& z, bool projection) {
  kl::CParamHandler& p = GetParams();
  double use = 0;
  // A missing switch counts as off, and z is then left unchanged.
  if (!p.GetNum(projection ? "iUseCutPlaneProj" : "iUseCutPlane2D", use) || use == 0) return false;
  double global = kCutPlaneUnset;
  if (p.GetNum("iCutPlaneGlobZ", global) && std::fabs(global - kCutPlaneUnset) >= kCutPlaneUnsetTolerance) {
    z = global;
    return true;
  }
  double offset = 0;
  p.GetNum("iProjLevelOff", offset);
  const Int16 story = elem_.header.floorInd;
  std::unique_ptr<CFrameOpEnv> temporary;
  CFrameOpEnv::CreateIfNone(temporary, false);
  // With an offset of 0.2, a story level of 3.0 and a cut height of 1.1 the plane lies at 4.3.
  z = offset + kl::GetStoryLevel(story) + GetOpEnvX().GetFloorCutPlaneHeight(story);
  return true;
}

void CFrameElemBase::StoreOriginal() {
  // Turns the pending id into the stored one after a save. Open drops the pending id beforehand,
  // so there the stored id stays empty.
  if (hasPendingId_) storedId_ = pendingId_;
  hasPendingId_ = false;
}

bool CFrameElemBase::Changed() {
  // Data blocks are not covered; SaveElem tests them separately.
  return (hasPendingId_ && pendingId_ != storedId_) || (HasParams() && params_.Changed()) || AnyMarked(mask_);
}

void CFrameElemBase::CheckLayerX() {
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  // Without an environment there is no layer check and the save proceeds.
  if (env == nullptr || env->CheckLayer(elem_.header.layer, true, false)) return;
  kl::ThrowAcadExceptionGuid(kFrameError, Guid(), "CFrameElemBase::SaveElem: layer %d refused",
                             static_cast<int>(elem_.header.layer));
}

void CFrameElemBase::CreateX() {
  HostElementMemo memo = GetParams().Memo();
  // The host works on a copy, so elem_ keeps its null guid if the creation fails.
  HostElementRecord created = elem_;
  const GSErrCode err = HostElementCreate(&created, &memo);
  if (err != NoError) kl::ThrowAcadException(err, "Creating new CFrameElemBase failed");
  elem_ = created;
  // The parameters now belong to the element: later saves change it.
  params_.Discard();
  if (!params_.OpenElem(elem_, true, false))
    kl::ThrowAcadExceptionGuid(params_.GetErrCode(), Guid(), "%s", params_.GetErrContext());
  if (CFrameOpEnv::Newest() != nullptr) GetOpEnvX().GetContainer().OnPlankCreatedAc(*this);
  // The host tells the add-on of later edits of its new element. A refused
  // attachment loses only those notices, not the element: the save goes on.
  HostElementAttachObserver(&elem_.header.guid, 0);
}

void CFrameElemBase::WriteOwnDataX(int result) {
  // A new element gets its blocks even if they are unmodified, because the host has none for it
  // yet. Refused blocks are never written.
  if (own_ == nullptr || own_->refused || (!own_->store.IsModified() && result != kSaveCreated)) return;
  const GSErrCode err = own_->store.WriteToElem(elem_.header, false);
  if (err == NoError) {
    own_->store.SetModified(false);
    return;
  }
  if (err == APIERR_NOTMINE) {
    Settings().Log(&elem_.header.guid, "OWN data saving failed APIERR_NOTMINE");
    // Noted with the outermost environment, the one SaveElem asks about failed saves before it
    // changes an element.
    if (CFrameOpEnv* env = CFrameOpEnv::Newest()) env->GetOutermost().NoteSaveError(err);
  }
  kl::ThrowAcadExceptionGuid(err, Guid(), "CFrameElemBase::SaveElem/data");
}

// Returns what was done or, with doSave false, what a save would do. The early exits come before
// any write: elements of a hotlink are left alone, and a pending deletion is only reported, not
// carried out.
int CFrameElemBase::SaveElem(bool doSave, bool checkDelete) {
  if ((flags & kElemFlagNeverSave) != 0) return kSaveNothing;
  if (!PrepareSave(doSave, checkDelete)) return kSaveNothing;
  if (!IsNullGuid(elem_.header.hotlinkGuid)) return kSaveNothing;
  if (deleteState_ != kDeleteNone) return kSaveDeleted;
  if (!IsObject()) return kSaveNothing;
  // Relations go into the store with the other blocks; a refused block stays as
  // read unless this command changed the relations.
  if (own_ != nullptr && own_->relationsRead) own_->relations.WriteChunks(own_->store);
  // Must precede the IsModified test below, since the operations reach the store only here.
  if (own_ != nullptr) own_->ops.Save(own_->store);
  const bool ownChanged = own_ != nullptr && own_->store.IsModified();
  int result = kSaveNothing;
  if (IsNullGuid(Guid())) {
    if (!doSave) return kSaveCreated;
    CheckLayerX();
    if (elem_.object.fixedSize == 0) elem_.object.fixedSize = 1;
    if (checkDelete && UpdateBeforeSave() == kSaveDeleted) return kSaveDeleted;
    CreateX();
    result = kSaveCreated;
    Settings().ChangeHandler().NoteCreated(*this, IsNullGuid(createdFrom) ? nullptr : &createdFrom);
  } else {
    CFrameOpEnv* newest = CFrameOpEnv::Newest();
    if (newest != nullptr && newest->GetOutermost().FailedSaves() != 0) {
      // After one refused save the rest of the command is skipped and counted.
      newest->GetOutermost().CountSkippedSave();
      return kSaveNothing;
    }
    const bool changed = Changed();
    if (!changed && !ownChanged) return kSaveNothing;
    // Only data blocks changed: the unchanged level is marked so that the element itself is also
    // passed to the host. The variable changed stays false, so the change handler is not told.
    if (!changed) MarkField(mask_, mask_.object.level);
    if (checkDelete && UpdateBeforeSave() == kSaveDeleted) return kSaveDeleted;
    if (!doSave) {
      // The mask is not cleared on this path, so the later real save still finds the element
      // changed.
      MarkField(mask_, mask_.object.level);
      return kSaveChanged;
    }
    if (changed) Settings().ChangeHandler().NoteChanged(*this);
    CheckLayerX();
    if (!params_.Close(&elem_, &mask_, false)) {
      const GSErrCode err = params_.GetErrCode();
      if (newest != nullptr) newest->GetOutermost().NoteSaveError(err);
      kl::ThrowAcadExceptionGuid(err, Guid(), "CFrameElemBase::SaveElem: %s", params_.GetErrContext());
    }
    result = kSaveChanged;
  }
  if (CFrameOpEnv* newest = CFrameOpEnv::Newest()) newest->NoteSavedInSection(result == kSaveCreated, Guid());
  WriteOwnDataX(result);
  // Cleared only after the element and its blocks are written; an exception before this keeps the
  // marks.
  mask_ = HostElementMask{};
  // Over several saves the highest result is kept, so a later, lower one does not hide it.
  if (result > saveResult) saveResult = result;
  AfterSave(result);
  StoreOriginal();
  // Comes last because the host's tool needs the guid, which a new element has only after CreateX.
  if ((flags & kElemFlagBringToFront) != 0) BringToFrontX();
  return result;
}

void CFrameElemBase::BringToFrontX() {
  if (!IsNullGuid(Guid()) && elem_.object.drwIndex < kDrawOrderFront) {
    // The host's own tool, so the step holds the new order as the user's command would.
    const GSErrCode err = HostElementTool(&elem_.header.guid, 1, HostSel("OFR0"), nullptr);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, Guid(), "CFrameElemBase::SaveElem/front");
    // Keeps the copy in step with the host, so a repeated request does not run the tool again.
    elem_.object.drwIndex = kDrawOrderFront;
  }
  // Also cleared when the element was already in front; if the tool fails, the exception leaves
  // the flag set.
  flags &= ~kElemFlagBringToFront;
}
