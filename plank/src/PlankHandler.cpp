/*
 * Carries the behaviour shared by planks of different kinds: IDs, the machining list, a check on
 * stored geometry, bounding boxes, the update before a save, and ordering for grouping. Opening or
 * saving a plank records its stored size or a fault, and later steps consult that record before
 * they change anything. The machining list is read on first use, marked when handed out for
 * changing, and written back only if marked. The update resolves the end cuts, lets the observer
 * adjust the plank and, if it did, reads the list afresh for a second pass. The comparisons at the
 * end work from type and parameters down to position, or on sizes alone.
 */
#include "Plank/PlankHandler.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <utility>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "Plank/OpEnv.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/RealMath.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

IFramePlankHandler::IFramePlankHandler() { kindMask = kElemKindPlank; }
IFramePlankHandler::~IFramePlankHandler() = default;

namespace {

constexpr Int32 kStrLibPartMissing = 23;
constexpr double kGroupAngleTolerance = GS::Pi / 1800;  // 0.1 degree
constexpr double kGroupLengthTolerance = 0.0001;
constexpr double kGroupFineTolerance = 0.00001;
// The second pass exists only to take in what the observer changed in the first.
constexpr int kUpdatePasses = 2;
constexpr int kObserverNew = 1;
constexpr int kObserverExisting = 2;

}  // namespace

namespace {

// The plank's ID as it stands; a failed read of the stored ID throws rather than
// counting as empty, which would rewrite and save an unchanged plank.
std::string StoredIdStrict(IFramePlankHandler& plank) {
  std::string id = plank.GetId();
  // An empty ID is believed when the plank is not yet created or its ID text is already loaded;
  // otherwise the database is asked.
  if (!id.empty() || IsNullGuid(plank.Guid()) || plank.GetParams().Memo().elemInfoString != nullptr) return id;
  GS::UniString stored;
  const GSErrCode err = HostDatabase_GetElementIdText(&plank.Guid(), &stored);
  // An element that no longer exists has no stored ID to protect, so the empty one stands.
  if (err == APIERR_BADID || err == APIERR_DELETED) return id;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, plank.Guid(), "IFramePlankHandler::SetElemId");
  return GS::FromUtf16(stored.ToUtf16(), CC_Default);
}

}  // namespace

// The outermost environment decides, so nested operations compare planks the same way; without any
// environment the mode is 0.
int IFramePlankHandler::CompareMode() {
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  return env != nullptr ? env->GetOutermost().GetCncLimits().elemGeo : 0;
}

int IFramePlankHandler::Compare(IFrameRenumElem& other) {
  IFramePlankHandler* plank = other.GetElemBase() != nullptr ? other.GetElemBase()->ToPlank() : nullptr;
  return CompareSameKind(plank, CompareMode());
}

void IFramePlankHandler::GetRenumInfo(CFrameRenumInfo& info) {
  info.header = Elem().header;
  // A layer's renumbering reads every plank's box: measured from its corners
  // without building the body's faces, unless it makes no body.
  FrameVec corners[8];
  if (GetPlankBodyCorners(this, corners, &info.length)) {
    info.box = BoxOfCorners(corners);
    return;
  }
  // The slower way builds the whole body and takes both the box and the length from it.
  const CFramePlankBody body(this);
  info.box = body.GetBoundBox();
  info.length = body.frame.L;
}

// A plank's projection copies carry its ID: renumbering the plank renumbers them,
// unless the renumbering keeps related planks as they are.
bool IFramePlankHandler::SetElemId(CFrameRenumInfo& info, const char* id) {
  if (!IsObject()) return IFrameRenumElem::SetElemId(info, id);
  bool changed = false;
  // The ID is written only where it differs, so the result tells whether the plank or a copy was
  // really changed.
  if (StoredIdStrict(*this) != id) {
    SetId(id);
    changed = true;
  }
  if (info.keepRelated) return changed;
  for (const auto& entry : GetRelations().Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type != kRelProjCopy && r.type != kRelDrawingCopy) continue;
    IFramePlankHandler* copy = GetPlankX(r.guid, true);
    if (copy == nullptr) {
      // The copy keeps its old ID: the user is told which one.
      Settings().LogF(&Guid(), "ID not set on the projection copy %s: it cannot be opened as a plank",
                      GS::Guid(r.guid).ToString().c_str());
      continue;
    }
    // A copy can be out of step even when the plank already has the new ID, so each copy is
    // checked for itself.
    if (StoredIdStrict(*copy) == id) continue;
    copy->SetId(id);
    changed = true;
  }
  return changed;
}

void IFramePlankHandler::MoveBegEnd(CFramePlankBody*, double, double) { ThrowReadOnly("MoveBegEnd"); }

double IFramePlankHandler::GetLength() {
  CFramePlankFrame frame;
  GetBottomLine3D(frame);
  return frame.L;
}

// The list is filled before it is put in place: if reading throws, no half-filled list stays
// behind and the next call tries again.
const CFrameMcList& IFramePlankHandler::ReadMcList() {
  if (mcList_ == nullptr) {
    auto list = std::make_unique<CFrameMcList>(this);
    GetMcTbl(*list);
    mcList_ = std::move(list);
  }
  return *mcList_;
}

// Asking for this reference counts as a change even if the caller only looks, and makes the next
// save write the list. Use ReadMcList for looking. The reference ends with FreeMcList.
CFrameMcList& IFramePlankHandler::GetMcList() {
  ReadMcList();
  mcListModified_ = true;
  return *mcList_;
}

// The mark is cleared after the write, so a write that throws leaves the list still due for
// saving.
void IFramePlankHandler::SaveMcList() {
  if (mcList_ == nullptr || !mcListModified_) return;
  PutMcTbl(*mcList_);
  mcListModified_ = false;
}

void IFramePlankHandler::SaveAndFreeMcList() {
  SaveMcList();
  FreeMcList();
}

// Changes not yet saved are dropped; the next read fetches the list again.
void IFramePlankHandler::FreeMcList() {
  mcList_.reset();
  mcListModified_ = false;
}

// Marked as taken before anything can fail, so a plank without a readable frame is not tried again
// at every question.
void IFramePlankHandler::TakeStoredGeometry() {
  stored_ = StoredGeometry{};
  stored_.taken = true;
  // A plank not yet created stores nothing; a read-only kind is never held.
  if (IsNullGuid(Guid()) || (flags & kElemFlagReadOnly) != 0) return;
  stored_.fault = GeometryFault();
  if (!stored_.fault.empty()) return;
  try {
    CFramePlankFrame frame;
    GetBottomLine3D(frame);
    // A save deletes a plank shorter than its minimum, so no save leaves one of no
    // length: stored, it is damage, and the next command's save would delete it and
    // end its partners' halves of their joints with it.
    if (!(frame.L > 0.0)) {
      // The test is put as "not greater than zero" so that a length that is not a number lands
      // here too.
      char text[64];
      std::snprintf(text, sizeof text, "the length is %g", frame.L);
      stored_.fault = text;
      return;
    }
    stored_.length = frame.L;
    stored_.width = frame.W;
    stored_.height = frame.H;
    // Set only once the three sizes are in, so KeepsStoredSize never compares against a partial
    // record.
    stored_.sized = true;
  } catch (const std::exception&) {
    // A kind whose frame cannot be read here has no size to keep.
  }
}

void IFramePlankHandler::PostOpen() {
  saveRefused_ = false;
  TakeStoredGeometry();
}

// What was just saved becomes the new stored state for later comparisons.
void IFramePlankHandler::AfterSave(int) { TakeStoredGeometry(); }

// Handlers that did not come through PostOpen get their record here, at the first question.
bool IFramePlankHandler::GeometryRefused() {
  if (!stored_.taken) TakeStoredGeometry();
  if (stored_.fault.empty()) return false;
  LogRefusedPart("geometry", stored_.fault.c_str());
  return true;
}

// Without a record the answer is false. It is not taken here, because the current size would then
// be compared with itself and always match.
bool IFramePlankHandler::KeepsStoredSize() {
  if (!stored_.taken || !stored_.sized) return false;
  CFramePlankFrame frame;
  GetBottomLine3D(frame);
  return std::fabs(frame.L - stored_.length) <= kSameLength && std::fabs(frame.W - stored_.width) <= kSameLength &&
         std::fabs(frame.H - stored_.height) <= kSameLength;
}

// New and read-only planks are not held. For the others one refused part is enough: the geometry,
// the element's own data or its operations, or the machining list. The list comes last, since
// asking for it may mean reading it.
bool IFramePlankHandler::IsHeld() {
  if (IsNullGuid(Guid()) || (flags & kElemFlagReadOnly) != 0) return false;
  if (GeometryRefused()) return true;
  const CFrameElemOwnData& own = GetOwnData();
  if (own.Refused() || own.ops.Refused()) return true;
  return HasParams() && ReadMcList().Refused();
}

// The type name decides first, so CompareSameKind only meets planks whose type names agree.
int IFramePlankHandler::CompareTyped(IFramePlankHandler& other, int mode) {
  const int byName = std::strcmp(TypeName(), other.TypeName());
  if (byName != 0) return byName;
  return CompareSameKind(&other, mode);
}

void IFramePlankHandler::GetBounds3D(API_Box3D& box) {
  CFramePlankFrame frame;
  GetBottomLine3D(frame);
  // The box starts inside out, so the first corner sets all six limits.
  box = API_Box3D{1e100, 1e100, 1e100, -1e100, -1e100, -1e100};
  for (const FrameVec* end : {&frame.S, &frame.E}) {
    for (int corner = 0; corner < 4; ++corner) {
      FrameVec p;
      frame.CornerPoint(*end, corner, p);
      box.xMin = std::min(box.xMin, p.x);
      box.yMin = std::min(box.yMin, p.y);
      box.zMin = std::min(box.zMin, p.z);
      box.xMax = std::max(box.xMax, p.x);
      box.yMax = std::max(box.yMax, p.y);
      box.zMax = std::max(box.zMax, p.z);
    }
  }
}

// Measures the eight corners in two plane systems in one run, so the frame is read only once.
void IFramePlankHandler::GetBounds2D(const CPlanePoly& a, const CPlanePoly& b, API_Box& boxA, API_Box& boxB) {
  CFramePlankFrame frame;
  GetBottomLine3D(frame);
  bool first = true;
  for (const FrameVec* end : {&frame.S, &frame.E}) {
    for (int corner = 0; corner < 4; ++corner) {
      FrameVec p;
      frame.CornerPoint(*end, corner, p);
      for (auto [system, box] : {std::pair<const CPlanePoly*, API_Box*>{&a, &boxA}, {&b, &boxB}}) {
        double u = 0, v = 0;
        system->InPlaneCoords(p, &u, &v);
        if (first) {
          *box = API_Box{u, v, u, v};
        } else {
          box->xMin = std::min(box->xMin, u);
          box->yMin = std::min(box->yMin, v);
          box->xMax = std::max(box->xMax, u);
          box->yMax = std::max(box->yMax, v);
        }
      }
      // Cleared only after both boxes have taken the first corner; any earlier and the second box
      // would grow from its old contents.
      first = false;
    }
  }
}

void IFramePlankHandler::ThrowReadOnly(const char* operation) {
  kl::ThrowAcadException(kErrReadOnlyKind,
                         "IFramePlankHandler::%s - operation not supported for this elem type (is read-only). "
                         "Limit operation elements.",
                         operation);
}

bool IFramePlankHandler::PrepareSave(bool, bool) {
  if (saveRefused_) return false;
  SaveMcList();
  // Asked a second time because writing the list can itself end in a refusal.
  return !saveRefused_;
}

// Brings the machining list up to date and lets the materials file's observer adjust
// the plank; when the observer changed something the plank is read again once. A
// failure is logged with the element and never stops the command's other saves.
int IFramePlankHandler::UpdateBeforeSave() {
  // Saving and the observer run inside the update and may lead back here; the flag stops a nested
  // update.
  if ((flags & kElemFlagInUpdate) != 0) return kSaveNothing;
  // A plank whose stored geometry was refused is fitted by no command: a fit on
  // it would drop and release what lies beyond a geometry that is not one.
  if (GeometryRefused() || saveRefused_) return kSaveNothing;
  try {
    double projOnly = 0;
    if (GetProp(kPropProjOnly, projOnly) && projOnly != 0) return kSaveNothing;
    // Set after the early returns, so from here on every way out has to clear it again.
    flags |= kElemFlagInUpdate;
    int answer = kSaveChanged;
    for (int pass = 0; pass < kUpdatePasses; ++pass) {
      // Fetched anew in each pass, because the list from the first pass is freed before the
      // second.
      CFrameMcList& list = GetMcList();
      list.ResolveEndCuts(true);
      list.ResolveEndCuts(false);
      flags |= kElemFlagEndCutsResolved;
      // Resolving the cuts can leave the plank marked for deletion; there is then nothing for the
      // observer to adjust.
      if (DeleteState() != kDeleteNone) {
        answer = kSaveDeleted;
        break;
      }
      // The second pass only resolves the cuts and stores the list. The observer is not called
      // again, so it cannot keep the update going round.
      if (pass > 0) {
        SaveMcList();
        break;
      }
      // A trial save that finds nothing to write ends the update before the observer is called.
      // Both the returned value and saveResult have to say so.
      if ((flags & kElemFlagSkipDryRun) == 0 && SaveElem(false, false) == kSaveNothing && saveResult == kSaveNothing)
        break;
      // The list is written before the observer runs, so the observer meets the resolved cuts.
      PrepareSave(false, false);
      const int reason = IsNullGuid(Guid()) ? kObserverNew : kObserverExisting;
      if (Blocks().CallObserver(*this, reason) == 0) break;
      flags |= kElemFlagObserverChanged;
      // The observer may have changed what the list was read from, so the next pass must read it
      // again.
      FreeMcList();
    }
    flags &= ~kElemFlagInUpdate;
    return answer;
  } catch (const std::exception& e) {
    // Without this a single failure would make later updates of this handler return at once.
    flags &= ~kElemFlagInUpdate;
    Settings().LogF(&Guid(), "CFrameElemBase::UpdateBeforeSave: %s", e.what());
    return kSaveNothing;
  }
}

// Only an index above zero counts as found; otherwise the missing part's GUID is reported in the
// exception, so callers need not test the result.
Int32 CheckLibPartLoadedX(const API_Guid& guid) {
  const Int32 index = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid(guid));
  if (index > 0) return index;
  const std::string text = Settings().FormatStr(kStrLibPartMissing, GS::Guid(guid).ToString().c_str());
  kl::ThrowAcadException(kFrameError, "%s", text.c_str());
}

namespace {

template <class T>
T FieldAt(const HostElementRecord& r, int offset) {
  T value;
  // Copying the bytes avoids reading through a pointer of the wrong type or alignment. T has to be
  // a plain type that can be copied this way.
  std::memcpy(&value, r.bytes + offset, sizeof value);
  return value;
}

// A field the ignore mask does not mark.
bool Compared(const HostElementMask* ignore, int offset, std::size_t size) {
  // Without a mask every field is compared; with one, a single marked byte takes the whole field
  // out.
  if (ignore == nullptr) return true;
  for (std::size_t i = 0; i < size; ++i)
    if (ignore->bytes[offset + i] != 0) return false;
  return true;
}

int Beyond(double a, double b, double tolerance) {
  const double d = a - b;
  if (std::fabs(d) <= tolerance) return 0;
  return d < 0 ? -1 : 1;
}

// Describes a field by place and width, so one loop can compare fields of different integer types.
// Where maskable is false, the ignore mask has no effect on the field.
struct IntField {
  int offset;
  int size;
  bool maskable;
};
#define SP_OBJECT_INT(field, maskable) \
  IntField { int(offsetof(HostObjectPart, field)), int(sizeof(HostObjectPart::field)), maskable }
// Object fields compared as first minus second, in this order.
constexpr IntField kGroupIntFields[] = {
    SP_OBJECT_INT(pen, true),           SP_OBJECT_INT(ltypeInd, false),   SP_OBJECT_INT(mat, true),
    SP_OBJECT_INT(cutFill, false),      SP_OBJECT_INT(cutFillPen, false), SP_OBJECT_INT(cutFillBgPen, false),
    SP_OBJECT_INT(cutLinePen, false),   SP_OBJECT_INT(useOwnPen, true),   SP_OBJECT_INT(useOwnLtype, true),
    SP_OBJECT_INT(useOwnMat, false)};
#undef SP_OBJECT_INT

// One-byte fields are read as unsigned, the wider ones as signed, so a negative index keeps its
// order.
long IntValue(const HostElementRecord& r, const IntField& f) {
  switch (f.size) {
    case 1:
      return FieldAt<UInt8>(r, f.offset);
    case 2:
      return FieldAt<Int16>(r, f.offset);
    default:
      return FieldAt<Int32>(r, f.offset);
  }
}

// The first difference decides, so the order of the steps is the sort order. Parameters come first
// and the position last, which keeps planks that differ only in place next to each other.
int CompareObjects(IFramePlankHandler& first, IFramePlankHandler& second, const std::vector<std::string>& skipParams,
                   const HostElementMask* ignore) {
  std::vector<const char*> patterns;
  for (const std::string& s : skipParams) patterns.push_back(s.c_str());
  // The null ends the list for CompareParams. The pointers lead into skipParams, which must stay
  // unchanged during the call.
  patterns.push_back(nullptr);
  if (int c = first.GetParams().CompareParams(second.GetParams(), patterns.data())) return c;
  const HostElementRecord& a = first.Elem();
  const HostElementRecord& b = second.Elem();
  // This returns the plain difference of the storeys, so callers may rely on the sign but not on
  // -1 or 1.
  if (a.header.floorInd != b.header.floorInd) return a.header.floorInd - b.header.floorInd;
  if (a.header.layer != b.header.layer) return a.header.layer < b.header.layer ? -1 : 1;
  for (const IntField& f : kGroupIntFields) {
    if (f.maskable && !Compared(ignore, f.offset, f.size)) continue;
    const long d = IntValue(a, f) - IntValue(b, f);
    if (d != 0) return d < 0 ? -1 : 1;
  }
  if (int c = Beyond(a.object.angle, b.object.angle, kGroupAngleTolerance)) return c;
  if (int c = Beyond(a.object.level, b.object.level, kGroupLengthTolerance)) return c;
  for (int offset : {int(offsetof(HostObjectPart, xRatio)), int(offsetof(HostObjectPart, yRatio))})
    if (Compared(ignore, offset, sizeof(double)))
      if (int c = Beyond(FieldAt<double>(a, offset), FieldAt<double>(b, offset), kGroupLengthTolerance)) return c;
  if (int c = first.GetId().compare(second.GetId())) return c < 0 ? -1 : 1;
  for (const auto& [x, y] : {std::make_pair(a.object.extra1, b.object.extra1),
                             std::make_pair(a.object.extra2, b.object.extra2),
                             std::make_pair(a.object.extra3, b.object.extra3)})
    if (int c = Beyond(x, y, kGroupFineTolerance)) return c;
  if (int c = Beyond(a.object.pos.x, b.object.pos.x, kGroupLengthTolerance)) return c;
  return Beyond(a.object.pos.y, b.object.pos.y, kGroupLengthTolerance);
}

}  // namespace

int ComparePlanksForGrouping(IFramePlankHandler& first, IFramePlankHandler& second,
                             const std::vector<std::string>& skipParams, const HostElementMask* ignore) {
  if (int c = std::strcmp(first.TypeName(), second.TypeName())) return c < 0 ? -1 : 1;
  if (first.IsObject() && second.IsObject()) return CompareObjects(first, second, skipParams, ignore);
  // Roofs and other host elements carry no parameters to compare: each is equal
  // only to itself, in a fixed order.
  if (&first == &second) return 0;
  // std::less orders unrelated pointers consistently, which a bare < does not promise. The order
  // lasts only as long as the handlers stay at their addresses.
  return std::less<const IFramePlankHandler*>()(&first, &second) ? -1 : 1;
}

namespace {
// Unlike Beyond, a difference of exactly the tolerance counts as unequal here: against 0.5, a
// difference of 0.5 gives 1.
int SignBeyond(double a, double b, double tolerance) {
  const double d = a - b;
  if (std::fabs(d) < tolerance) return 0;
  return d < 0 ? -1 : 1;
}
}  // namespace

// The length is measured between the axis ends rather than taken from frame.L, so it cannot be
// negative.
CFramePlankSizes ReadPlankSizes(IFramePlankHandler& plank) {
  CFramePlankFrame frame;
  plank.GetBottomLine3D(frame);
  return CFramePlankSizes{(frame.E - frame.S).Length(), frame.W, frame.H};
}

// Length outranks width, and width outranks height; a later size matters only when the earlier
// ones agree within the tolerance.
int ComparePlankSizes(const CFramePlankSizes& a, const CFramePlankSizes& b, double tolerance) {
  if (int c = SignBeyond(a.length, b.length, tolerance)) return c;
  if (int c = SignBeyond(a.width, b.width, tolerance)) return c;
  return SignBeyond(a.height, b.height, tolerance);
}

// Reads both frames at every call. To sort many planks, read the sizes once and compare those.
int ComparePlankSizes(IFramePlankHandler& first, IFramePlankHandler& second, double tolerance) {
  return ComparePlankSizes(ReadPlankSizes(first), ReadPlankSizes(second), tolerance);
}
