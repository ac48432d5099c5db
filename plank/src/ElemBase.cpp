/*
 * Keeps one element's record, change mask and parameters together from opening to saving. Opening
 * resets this state, takes in the record and parameters, notes the original header and ends in
 * PostOpen; edits then alter the record and must mark the touched bytes in the mask, since a save
 * judges record changes by the mask alone. Data blocks, relations and operations are read on first
 * demand and go into one chunk store. SaveElem moves them into that store, creates or changes the
 * element in the host, writes the store and empties the mask. Duplicates are handed to a
 * container, which owns them.
 */
#include "Plank/ElemBase.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "Plank/OpEnv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/StoryInfo.hpp"

namespace {

constexpr double kMinMove = 0.00001;
constexpr UInt8 kMarked = 0xFF;
// Stored in iCutPlaneGlobZ to say that no height of its own is set. GetCutPlaneZ compares it with
// a tolerance, so a forced height of -999 would read as unset.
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

// The field must be a member of the very mask passed in: its distance from the mask's start is the
// index into the bytes, and a field of another mask would make memset write elsewhere. All bytes
// of the field are marked, not just the first.
template <class T>
void MarkField(HostElementMask& mask, const T& field) {
  const auto* base = reinterpret_cast<const unsigned char*>(&mask);
  const auto offset = reinterpret_cast<const unsigned char*>(&field) - base;
  std::memset(mask.bytes + offset, kMarked, sizeof(T));
}

// One nonzero byte anywhere is enough, whatever its value.
bool AnyMarked(const HostElementMask& mask) {
  static const HostElementMask kNone{};
  return std::memcmp(mask.bytes, kNone.bytes, sizeof mask.bytes) != 0;
}

}  // namespace

// --- element record block ------------------------------------------------------------

CFrameObjData::~CFrameObjData() {
  // Only the parameters held here are discarded. A handler lent through PointAt belongs to the
  // caller and is left alone.
  ownParams_.Discard();
  if (savedParams_ != nullptr) savedParams_->Discard();
}

kl::CParamHandler& CFrameObjData::SavedParams() {
  if (savedParams_ == nullptr) savedParams_ = std::make_unique<kl::CParamHandler>(true);
  return *savedParams_;
}

// The mask is made, all zero, when first asked for. Until then mask_ may be null, which AnyMarked
// reads as nothing marked, so a test for changes should go through AnyMarked and not through this
// method.
HostElementMask& CFrameObjData::Mask() {
  if (mask_ == nullptr) {
    if (ownMask_ == nullptr) ownMask_ = std::make_unique<HostElementMask>();
    mask_ = ownMask_.get();
  }
  return *mask_;
}

bool CFrameObjData::AnyMarked() const { return mask_ != nullptr && ::AnyMarked(*mask_); }

// Only addresses are kept, so the caller's buffers must outlive their use here. Without a mask the
// own one is taken; that may still be null, and Mask() then makes it.
void CFrameObjData::PointAt(HostElementRecord& element, HostElementMask* mask, kl::CParamHandler& params) {
  elem_ = &element;
  mask_ = mask != nullptr ? mask : ownMask_.get();
  params_ = &params;
}

void CFrameObjData::PointAtOwn() {
  elem_ = &ownElem_;
  mask_ = ownMask_.get();
  params_ = &ownParams_;
}

// Null counts as an empty ID, and an empty ID is still a pending one. The flag, not the text,
// tells "set to blank" from "not set".
void CFrameObjData::SetPendingId(const char* text) {
  pendingId_ = text != nullptr ? text : "";
  hasPendingId_ = true;
}

void CFrameObjData::ForgetIds() {
  storedId_.clear();
  pendingId_.clear();
  hasPendingId_ = false;
}

// Runs after opening and again after each completed save. The header copy is taken once, for
// objects only, so after a save it still shows the element as it was opened. The ID does move on:
// a pending one becomes the stored one.
void CFrameObjData::StoreOriginal() {
  if (Elem().header.typeID == HostElemType::Object && !originalHeld_) {
    std::memcpy(headerCopy_, Elem().bytes, kHeaderCopySize);
    originalHeld_ = true;
    if (keepSavedParams && Params().OpenedKind() != kl::CParamHandler::Closed) SavedParams().ShareFrom(Params());
  }
  if (hasPendingId_) storedId_ = pendingId_;
  hasPendingId_ = false;
}

// Pointing back at the own members comes first, so that the code that follows never resets a
// caller's buffers.
void CFrameObjData::Clear() {
  PointAtOwn();
  ownElem_ = HostElementRecord{};
  if (ownMask_ != nullptr) *ownMask_ = HostElementMask{};
  ownParams_.Discard();
  if (savedParams_ != nullptr) savedParams_->Discard();
  ForgetIds();
  std::memset(headerCopy_, 0, sizeof headerCopy_);
  originalHeld_ = false;
}

// --- handler ----------------------------------------------------------------------------

CFrameElemBase::CFrameElemBase() = default;
CFrameElemBase::~CFrameElemBase() = default;

void CFrameElemBase::OpenElem(const HostElementRecord* element, const HostElementMemo* params) {
  Open(element, params, false);
}

void CFrameElemBase::OpenElemView(const HostElementRecord& element, const HostElementMemo& params) {
  Open(&element, &params, true);
}

void CFrameElemBase::OpenElemView(const HostElementRecord& element, kl::CParamHandler& lender) {
  Open(&element, nullptr, true, &lender);
}

void CFrameElemBase::OpenElemCopy(const HostElementRecord& element, const kl::CParamHandler& source) {
  Open(&element, nullptr, false, nullptr, &source);
}

// Edits go straight into the caller's record, mask and parameters. Clear must come before PointAt,
// because it points the object back at its own members.
void CFrameElemBase::OpenOnBuffers(HostElementRecord& element, HostElementMask* mask, kl::CParamHandler& params) {
  createdFrom = API_Guid{};
  own_.reset();
  obj_.Clear();
  obj_.PointAt(element, mask, params);
  obj_.StoreOriginal();
  PostOpen();
}

// The parameters come from the first source given: a lender, a handler to copy, then a memo,
// viewed or copied. Without one, an object's are read from the host, and an element of another
// type stays without parameters. A null element leaves an empty record. The old own data and
// createdFrom are dropped first, so nothing of the previous element reaches the next save.
void CFrameElemBase::Open(const HostElementRecord* element, const HostElementMemo* params, bool view,
                          kl::CParamHandler* lender, const kl::CParamHandler* copyOf) {
  createdFrom = API_Guid{};
  own_.reset();
  // The record may be this handler's own (opened again on itself): copied first.
  const HostElementRecord record = element != nullptr ? *element : HostElementRecord{};
  obj_.Clear();
  if (element != nullptr) {
    Elem() = record;
    kl::CParamHandler& p = obj_.Params();
    bool ok = true;
    if (lender != nullptr)
      ok = p.BorrowFrom(*lender, Elem().object.libInd);
    else if (copyOf != nullptr)
      ok = p.OpenCopyOf(*copyOf, Elem().object.libInd);
    else if (params != nullptr)
      ok = view ? p.OpenMemoView(*params, Elem().object.libInd) : p.OpenMemoCopy(*params, Elem().object.libInd);
    else if (IsObject())
      ok = p.OpenElem(Elem(), true, false);
    if (!ok) kl::ThrowAcadExceptionGuid(p.GetErrCode(), Elem().header.guid, "%s", p.GetErrContext());
  }
  obj_.StoreOriginal();
  PostOpen();
}

// Throws instead of handing out closed parameters; callers that can do without them ask
// HasParams() first.
kl::CParamHandler& CFrameElemBase::GetParams() {
  if (!HasParams()) throw std::runtime_error("CFrameElemBase::GetParams()");
  return obj_.Params();
}

// The data are built in a local object and moved to own_ at the very end. If reading throws, own_
// stays null and the next call tries again. An element without a GUID is not in the host yet, so
// it starts with an empty store.
CFrameElemOwnData& CFrameElemBase::GetOwnData() {
  if (own_ != nullptr) return *own_;
  auto own = std::make_unique<CFrameElemOwnData>(this);
  // A store that could not be read (the host failed, or its image was refused as
  // damaged) is not taken as empty: written back, it would replace the element's
  // blocks by this handler's alone. The element keeps its stored image, and the
  // command that needs its data fails.
  if (!IsNullGuid(Guid())) {
    const GSErrCode err = own->store.ReadFromElem(Elem().header, false);
    if (err == kl::kErrChunkImageRefused) {
      // Blocks another program or a broken disk left: the element keeps them as
      // they are, and this handler never writes its own in their place.
      LogRefusedPart("data blocks", "the chunk image does not read");
    } else if (err != NoError) {
      kl::ThrowAcadExceptionGuid(err, Guid(), "CFrameElemBase::GetOwnData");
    }
  }
  // Reading is no edit: with the flag left set, SaveElem would take untouched blocks for a change.
  own->store.SetModified(false);
  own->ops.Load(own->store);  // a block it cannot read is logged there and kept as stored
  own_ = std::move(own);
  return *own_;
}

// relationsRead also steers the save: SaveElem writes relations back only when it is set, so a set
// that was never read cannot replace the stored one.
CFrameRelationSet& CFrameElemBase::GetRelations() {
  CFrameElemOwnData& own = GetOwnData();
  if (!own.relationsRead) {
    own.relations.ReadChunks(own.store, &Elem().header.guid);
    own.relationsRead = true;
  }
  return own.relations;
}

void CFrameElemBase::LogRefusedPart(const char* part, const char* what) {
  // Each part name is logged once per handler, however often its refusal is met.
  if (!refusalsLogged_.insert(part).second) return;
  std::string id;
  if (HasParams()) kl::GetElemIdText(Elem().header, obj_.Params().Memo(), id);
  Settings().LogF(&Elem().header.guid, "Plank \"%s\": %s refused (%s): kept as stored", id.c_str(), part, what);
}

IFramePlankHandler& CFrameElemBase::ToPlankX() {
  IFramePlankHandler* plank = ToPlank();
  if (plank == nullptr) throw std::runtime_error("CFrameElemBase::ToPlankX");
  return *plank;
}

// A queued deletion is final: true followed by false stays kDeleteQueued, while false followed by
// true rises to it. The state is set before the own data are loaded, so it stands even if that
// load throws.
void CFrameElemBase::MarkDeleted(bool queue) {
  if (deleteState_ != kDeleteQueued) deleteState_ = queue ? kDeleteQueued : kDeleteRequested;
  GetOwnData();
}

// A pending ID wins and needs no open parameters; otherwise the text comes from the memo, and
// GetParams throws if the parameters are closed.
std::string CFrameElemBase::GetId() {
  if (obj_.HasPendingId()) return obj_.PendingId();
  std::string text;
  kl::GetElemIdText(Elem().header, GetParams().Memo(), text);
  return text;
}

std::string CFrameElemBase::GetIdX() {
  if (obj_.HasPendingId()) return obj_.PendingId();
  std::string text;
  if (IsNullGuid(Elem().header.guid)) {
    kl::GetElemIdText(Elem().header, GetParams().Memo(), text);  // a new element has no ID to read
    return text;
  }
  kl::GetElemIdTextX(Elem().header, GetParams().Memo(), text);
  return text;
}

// The parameters go first: if they are closed this throws before an ID is pending. The pending
// copy is what Changed() compares with the stored ID.
void CFrameElemBase::SetId(const char* text) {
  GetParams().SetIdText(text);
  obj_.SetPendingId(text);
}

// The three steps are judged by their sum: 0.000004 in each direction gives 0.000012 and moves,
// while the same in two directions gives 0.000008 and is ignored. The vertical step goes to the
// level, not to the position, so both fields are marked.
void CFrameElemBase::Move(double dx, double dy, double dz) {
  if (!IsObject() || std::fabs(dx) + std::fabs(dy) + std::fabs(dz) < kMinMove) return;
  Elem().object.pos.x += dx;
  Elem().object.pos.y += dy;
  Elem().object.level += dz;
  MarkField(Mask(), Mask().object.pos);
  MarkField(Mask(), Mask().object.level);
}

// Both parameter sets are fetched first, so closed ones throw before the record is touched.
// Parameters are copied by name over the source's list; those the source lacks keep their values
// here. If `keep` marks the pen alone, line type and material are marked for writing and the pen
// is not.
void CFrameElemBase::CopyElemFrom(CFrameElemBase& source, const HostElementMask* keep) {
  kl::CParamHandler& from = source.GetParams();
  kl::CParamHandler& to = GetParams();
  // The header holds this element's GUID. It is put back after the record is overwritten, with
  // just story and layer taken over, so a later save still addresses this element and not the
  // source.
  const HostElementHeader header = Elem().header;
  Elem() = source.Elem();
  Elem().header = header;
  Elem().header.floorInd = source.Elem().header.floorInd;
  Elem().header.layer = source.Elem().header.layer;
  for (Int32 i = 0; i < from.Count(); ++i)
    if (const HostAddParType* p = from.Record(i)) to.Copy(p->name, from, true);
  for (std::size_t offset : kCopyMarks) Mask().bytes[offset] = kMarked;
  for (std::size_t offset : kCopyKeepable)
    if (keep == nullptr || keep->bytes[offset] == 0) Mask().bytes[offset] = kMarked;
}

// For a hotlinked element the ID of its hotlink instance comes in front: instance "A-" and own ID
// "12" give "A-12". Without a hotlink the instance text is emptied and the own ID stands alone.
std::string CFrameElemBase::GetHotIdText(std::string* instanceId) {
  const std::string own = GetId();
  if (IsNullGuid(Elem().header.hotlinkGuid)) {
    if (instanceId != nullptr) instanceId->clear();
    return own;
  }
  std::unique_ptr<CFrameOpEnv> temporary;
  CFrameOpEnv::CreateIfNone(temporary, false);
  const std::string instance = GetOpEnvX().GetElemIdCached(Elem().header.hotlinkGuid);
  if (instanceId != nullptr) *instanceId = instance;
  return instance + own;
}

// The switch is separate for plan and projection, but the height parameter is shared: setting one
// view also replaces the height the other reads. The height is kept only when the plane is both
// used and forced.
void CFrameElemBase::SetCutPlane(const CutPlane& settings, bool projection) {
  kl::CParamHandler& p = GetParams();
  p.SetNum(projection ? "iUseCutPlaneProj" : "iUseCutPlane2D", settings.use ? 1.0 : 0.0);
  p.SetNum("iCutPlaneGlobZ", settings.use && settings.force ? settings.height : kCutPlaneUnset);
}

// Returns false and leaves z alone when the switch is missing or off. A forced height is returned
// as it is; otherwise the height follows the story: an offset of 0.2, a story level of 3.0 and a
// cut height of 1.0 give 4.2.
bool CFrameElemBase::GetCutPlaneZ(double& z, bool projection) {
  kl::CParamHandler& p = GetParams();
  double use = 0;
  if (!p.GetNum(projection ? "iUseCutPlaneProj" : "iUseCutPlane2D", use) || use == 0) return false;
  double global = kCutPlaneUnset;
  if (p.GetNum("iCutPlaneGlobZ", global) && std::fabs(global - kCutPlaneUnset) >= kCutPlaneUnsetTolerance) {
    z = global;
    return true;
  }
  double offset = 0;
  p.GetNum("iProjLevelOff", offset);
  const Int16 story = Elem().header.floorInd;
  std::unique_ptr<CFrameOpEnv> temporary;
  CFrameOpEnv::CreateIfNone(temporary, false);
  z = offset + kl::GetStoryLevel(story) + GetOpEnvX().GetFloorCutPlaneHeight(story);
  return true;
}

// Covers ID, parameters and marked record fields. Changes to the data blocks are not included;
// SaveElem tests the store for those.
bool CFrameElemBase::Changed() {
  return (obj_.HasPendingId() && obj_.PendingId() != obj_.StoredId()) || (HasParams() && obj_.Params().Changed()) ||
         obj_.AnyMarked();
}

// Runs before the host is asked to create or change anything, so a refused layer leaves the
// element untouched. With no environment open there is no check.
void CFrameElemBase::CheckLayerX() {
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  if (env == nullptr || env->CheckLayer(Elem().header.layer, true, false)) return;
  kl::ThrowAcadExceptionGuid(kFrameError, Guid(), "CFrameElemBase::SaveElem: layer %d refused",
                             static_cast<int>(Elem().header.layer));
}

void CFrameElemBase::CreateX() {
  HostElementMemo memo = GetParams().MemoWithList();
  // The host works on a copy. If creation fails, the handler keeps its null GUID and still counts
  // as new.
  HostElementRecord created = Elem();
  const GSErrCode err = HostElementCreate(&created, &memo);
  if (err != NoError) kl::ThrowAcadException(err, "Creating new CFrameElemBase failed");
  Elem() = created;
  // The parameters now belong to the element: later saves change it.
  obj_.Params().Discard();
  if (!obj_.Params().OpenElem(Elem(), true, false))
    kl::ThrowAcadExceptionGuid(obj_.Params().GetErrCode(), Guid(), "%s", obj_.Params().GetErrContext());
  if (CFrameOpEnv::Newest() != nullptr) GetOpEnvX().GetContainer().OnPlankCreatedAc(*this);
  // The host tells the add-on of later edits of its new element. A refused
  // attachment loses only those notices, not the element: the save goes on.
  HostElementAttachObserver(&Elem().header.guid, 0);
}

// A new element gets its store even when unmodified, because the host holds no blocks for it yet.
// An existing one is written only after a change.
void CFrameElemBase::WriteOwnDataX(int result) {
  if (own_ == nullptr || (!own_->store.IsModified() && result != kSaveCreated)) return;
  // The element keeps blocks that did not read as they are; a command that wrote
  // into them fails whole rather than have its blocks dropped unsaid.
  if (own_->Refused())
    kl::ThrowAcadExceptionGuid(kl::kErrChunkImageRefused, Guid(),
                               "CFrameElemBase::SaveElem: the element's data blocks are damaged and kept as stored");
  const GSErrCode err = own_->store.WriteToElem(Elem().header, false);
  if (err == NoError) {
    own_->store.SetModified(false);
    return;
  }
  if (err == APIERR_NOTMINE) {
    Settings().Log(&Elem().header.guid, "OWN data saving failed APIERR_NOTMINE");
    if (CFrameOpEnv* env = CFrameOpEnv::Newest()) env->GetOutermost().NoteSaveError(err);
  }
  kl::ThrowAcadExceptionGuid(err, Guid(), "CFrameElemBase::SaveElem/data");
}

// With doSave false this is a trial: it reports what a save would do without creating or writing
// the element, though relations and operations still go into the store in memory. With checkDelete
// set, UpdateBeforeSave may still turn the save into a deletion. Hotlinked elements are not saved
// here, and those marked deleted are only reported.
int CFrameElemBase::SaveElem(bool doSave, bool checkDelete) {
  if ((flags & kElemFlagNeverSave) != 0) return kSaveNothing;
  if (!PrepareSave(doSave, checkDelete)) return kSaveNothing;
  if (!IsNullGuid(Elem().header.hotlinkGuid)) return kSaveNothing;
  if (deleteState_ != kDeleteNone) return kSaveDeleted;
  if (!IsObject()) return kSaveNothing;
  // Relations go into the store with the other blocks; a refused block stays as
  // read unless this command changed the relations.
  if (own_ != nullptr && own_->relationsRead) own_->relations.WriteChunks(own_->store);
  if (own_ != nullptr) own_->ops.Save(own_->store);
  // Asked after relations and operations have gone into the store, so that a change in either
  // counts.
  const bool ownChanged = own_ != nullptr && own_->store.IsModified();
  int result = kSaveNothing;
  if (IsNullGuid(Guid())) {
    if (!doSave) return kSaveCreated;
    CheckLayerX();
    if (Elem().object.fixedSize == 0) Elem().object.fixedSize = 1;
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
    // Taken before the level is marked below, since that mark alone would make the answer true.
    const bool changed = Changed();
    if (!changed && !ownChanged) return kSaveNothing;
    // Only the blocks changed: the level is marked with its value unaltered, so the write below
    // does not run with an empty mask.
    if (!changed) MarkField(Mask(), Mask().object.level);
    if (checkDelete && UpdateBeforeSave() == kSaveDeleted) return kSaveDeleted;
    if (!doSave) {
      // The mark outlives the trial, so Changed() stays true and the real save that follows does
      // not stop as unchanged.
      MarkField(Mask(), Mask().object.level);
      return kSaveChanged;
    }
    if (changed) Settings().ChangeHandler().NoteChanged(*this);
    CheckLayerX();
    if (!obj_.Params().Close(&Elem(), &Mask(), false)) {
      const GSErrCode err = obj_.Params().GetErrCode();
      if (newest != nullptr) newest->GetOutermost().NoteSaveError(err);
      kl::ThrowAcadExceptionGuid(err, Guid(), "CFrameElemBase::SaveElem: %s", obj_.Params().GetErrContext());
    }
    result = kSaveChanged;
  }
  if (CFrameOpEnv* newest = CFrameOpEnv::Newest()) newest->NoteSavedInSection(result == kSaveCreated, Guid());
  // Comes after creation, because the blocks are attached through the header and a new element has
  // its GUID only now.
  WriteOwnDataX(result);
  // Emptied only once both writes have succeeded; after a throw the marks remain and the element
  // still counts as changed.
  Mask() = HostElementMask{};
  // Keeps the highest result of several saves, so it relies on the numeric order of the kSave
  // values.
  if (result > saveResult) saveResult = result;
  AfterSave(result);
  obj_.StoreOriginal();
  if ((flags & kElemFlagBringToFront) != 0) BringToFrontX();
  return result;
}

// An order of 14 or more needs no host call. From 10 the tool is run and the record set to 14, to
// match. If the tool fails, the throw comes before the flag is cleared, so the request remains.
void CFrameElemBase::BringToFrontX() {
  if (!IsNullGuid(Guid()) && Elem().object.drwIndex < kDrawOrderFront) {
    // The host's own tool, so the step holds the new order as the user's command would.
    const GSErrCode err = HostElementTool(&Elem().header.guid, 1, HostSel("OFR0"), nullptr);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, Guid(), "CFrameElemBase::SaveElem/front");
    Elem().object.drwIndex = kDrawOrderFront;
  }
  flags &= ~kElemFlagBringToFront;
}

// --- copies -----------------------------------------------------------------------------

bool CFrameElemBase::SaveIfNew() {
  // An element already in the host is not saved again. False means just that the element is marked
  // deleted; UpdateBeforeSave is not run.
  if (!IsNullGuid(Guid())) return true;
  const int result = SaveElem(true, false);
  if (result > saveResult) saveResult = result;
  return result != kSaveDeleted;
}

// The container owns the copy and the returned pointer is borrowed; null means no copy was made. A
// piece loses its ID unless it is a log, and inherits the never-save flag. After any other copy
// the source is flagged as having handed its operations on, even if none were copied.
CFrameElemBase* CFrameElemBase::DuplicateToEnv(CFrameContainerBase& container, UInt32 dupFlags) {
  std::unique_ptr<CFrameElemBase> made = DuplicateElem(dupFlags);
  if (made == nullptr) return nullptr;
  const bool piece = (dupFlags & kDuplicatePiece) != 0;
  if (piece) {
    if ((kindMask & kElemKindLog) == 0) made->ClearId();
    made->flags |= flags & kElemFlagNeverSave;
  }
  CFrameElemBase& copy = container.Add(std::move(made));
  const bool withOps =
      (dupFlags & kDuplicateWithOps) != 0 || ((dupFlags & kDuplicateOpsIfAny) != 0 && GetOps().Count() != 0);
  // The operations name the copy by its GUID: it is created first.
  if (withOps && copy.SaveIfNew()) copy.GetOps().CopyFrom(GetOps());
  if (!piece) flags |= kElemFlagOpsHandedOn;
  return &copy;
}

CFrameElemBase* CFrameElemBase::DuplicateToEnv(UInt32 dupFlags) {
  return DuplicateToEnv(GetOpEnvX().GetContainer(), dupFlags);
}

void CFrameElemBase::CopyOpsFrom(CFrameElemBase& source) {
  if (!SaveIfNew()) return;
  GetOps().CopyFrom(source.GetOps());
}
