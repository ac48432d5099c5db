// The placement line (Trusses/PlacementLine.hpp): opening, its element lists and shape
// record, and its frame.
#include "Trusses/PlacementLine.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/StoryInfo.hpp"

namespace {

// Lengths and sign differences closer to 0 than this are 0.
constexpr double kZeroLength = 0.00001;
constexpr UInt32 kGuidSize = 16;
// Four UInt32 counts, one for each list, make the 16 bytes.
constexpr UInt32 kCountsSize = 16;

// The dead band makes a tiny difference count as no direction: SignOf(0.000005) is 0, while
// SignOf(-0.2) is -1.
int SignOf(double v) { return std::fabs(v) < kZeroLength ? 0 : (v < 0 ? -1 : 1); }

[[noreturn]] void ThrowHeaderMissing(const API_Guid& guid) {
  kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "Failed to load element data header");
}

// Array index i holds the parameter with suffix i + 1, so p.x[2] is "x3". The values are in the
// object's own coordinates; ComputePlacementLineFrame moves them into the plan.
SPlacementLinePoints ReadLinePoints(kl::CParamHandler& params) {
  SPlacementLinePoints p;
  const char* names[3][4] = {{"x1", "x2", "x3", "x4"}, {"y1", "y2", "y3", "y4"}, {"z1", "z2", "z3", "z4"}};
  for (int i = 0; i < 4; ++i) {
    params.GetNum(names[0][i], p.x[i]);
    params.GetNum(names[1][i], p.y[i]);
    params.GetNum(names[2][i], p.z[i]);
  }
  params.GetNum("dirx0", p.dirx0);
  params.GetNum("diry0", p.diry0);
  params.GetNum("dirx1", p.dirx1);
  params.GetNum("diry1", p.diry1);
  return p;
}

// Both new components are worked out before v is assigned, so the second one still uses the old x.
// A positive angle turns counterclockwise and z stays as it is.
void RotateZ(API_Coord3D& v, double c, double s) { v = {v.x * c - v.y * s, v.x * s + v.y * c, v.z}; }

}  // namespace

// --- the lists' chunks -----------------------------------------------------------------

void ParseTrussLists(const void* ftr1, UInt32 ftr1Length, const void* ftr2, UInt32 ftr2Length,
                     CFrameTrussLists& lists) {
  // No element is known here, so the error carries a zero guid. LoadLists makes the same length
  // check first in order to report the real one.
  if (ftr1 == nullptr || ftr1Length < kCountsSize) ThrowHeaderMissing(API_Guid{});
  UInt32 counts[4];
  std::memcpy(counts, ftr1, sizeof counts);
  if (ftr2 == nullptr) return;
  // 64 bits: four counts of up to 2^32 - 1 times 16 cannot wrap.
  const UInt64 needed = kGuidSize * (UInt64(counts[0]) + counts[1] + counts[2] + counts[3]);
  // Checked before any list is resized, so counts that don't fit the data neither allocate memory
  // nor leave the lists half filled. Counts of 2, 0, 1 and 0 need 48 bytes; surplus bytes are
  // accepted.
  if (needed > ftr2Length) throw std::runtime_error("CMemReader eof");
  const unsigned char* at = static_cast<const unsigned char*>(ftr2);
  // The guids of the four lists lie back to back with no separators. The read position therefore
  // carries over from list to list, and the counts alone tell where one ends.
  for (int l = 0; l < 4; ++l) {
    lists[std::size_t(l)].resize(counts[l]);
    for (API_Guid& g : lists[std::size_t(l)]) {
      std::memcpy(&g, at, kGuidSize);
      at += kGuidSize;
    }
  }
}

// The inverse of ParseTrussLists: the list order here must match the order read there. Earlier
// contents of both buffers are replaced, and ftr2 ends up empty when all four lists are.
void SerializeTrussLists(const CFrameTrussLists& lists, std::vector<unsigned char>& ftr1,
                         std::vector<unsigned char>& ftr2) {
  UInt32 counts[4];
  ftr2.clear();
  for (int l = 0; l < 4; ++l) {
    counts[l] = UInt32(lists[std::size_t(l)].size());
    for (const API_Guid& g : lists[std::size_t(l)]) {
      const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&g);
      ftr2.insert(ftr2.end(), bytes, bytes + kGuidSize);
    }
  }
  ftr1.resize(kCountsSize);
  std::memcpy(ftr1.data(), counts, kCountsSize);
}

// --- the frame ---------------------------------------------------------------------------

CFramePlacementLineFrame ComputePlacementLineFrame(const SPlacementLinePoints& p, API_Coord position, double angle,
                                                   bool mirrored, double baseLevel) {
  CFramePlacementLineFrame f;
  // A runs from point 0 to point 1 and B from point 0 to point 2; the fourth point plays no part
  // in the frame.
  API_Coord3D A{p.x[1] - p.x[0], p.y[1] - p.y[0], p.z[1] - p.z[0]};
  API_Coord3D B{p.x[2] - p.x[0], p.y[2] - p.y[0], p.z[2] - p.z[0]};
  f.lengthAlong = std::sqrt(A.x * A.x + A.y * A.y + A.z * A.z);
  // Must come before the division that makes A a unit vector.
  if (f.lengthAlong < kZeroLength) throw std::runtime_error("Zero length placement line");
  f.lengthAcross = std::sqrt(B.x * B.x + B.y * B.y + B.z * B.z);
  if (f.lengthAcross < kZeroLength) throw std::runtime_error("Zero length placement line");
  A = {A.x / f.lengthAlong, A.y / f.lengthAlong, A.z / f.lengthAlong};
  B = {B.x / f.lengthAcross, B.y / f.lengthAcross, B.z / f.lengthAcross};
  int base = 0;
  // The across direction has to agree in y with the dir points. With y[0] = 0, y[2] = 5 and diry1
  // - diry0 = -1 the signs differ, so B flips from +y to -y and the origin moves to point 2. Going
  // lengthAcross along the new B then leads back to point 0, so the same rectangle is covered.
  if (SignOf(p.diry1 - p.diry0) != SignOf(p.y[2] - p.y[0])) {
    B = {-B.x, -B.y, -B.z};
    base = 2;
    f.reversed = true;
  }
  // X and Y become the object's own axes as seen in plan, used below to place the origin.
  API_Coord3D X{1, 0, 0}, Y{0, 1, 0};
  const double c = std::cos(angle), s = std::sin(angle);
  RotateZ(A, c, s);
  RotateZ(B, c, s);
  RotateZ(X, c, s);
  RotateZ(Y, c, s);
  // Negating the turned X equals mirroring the object's local x before the rotation. B and Y keep
  // their direction, which suits an edge along local x with its across side along local y.
  if (mirrored) {
    A = {-A.x, -A.y, -A.z};
    X = {-X.x, -X.y, -X.z};
  }
  f.along = A;
  f.across = B;
  // With position (10, 10), an angle of 90 degrees and a base point (3, 0), X is (0, 1) and the
  // origin falls at (10, 13); mirrored, it falls at (10, 7). Height takes no part in the rotation
  // and only gains baseLevel.
  f.origin = {position.x + p.x[base] * X.x + p.y[base] * Y.x, position.y + p.x[base] * X.y + p.y[base] * Y.y,
              p.z[base] + baseLevel};
  return f;
}

// --- the line ----------------------------------------------------------------------------

bool CFramePlacementLine::IsPlacementLine(const HostElementRecord& element) {
  return element.header.typeID == HostElemType::Object &&
         kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), element.object.libInd,
                                  GS::Guid::Parse(kPlacementLinePartGuid));
}

// Has to succeed before the lists, the truss type or the points are read, since those work on
// elem_ and params_. The parameters are opened last, once the element is known to be a placement
// line.
void CFramePlacementLine::Open(const API_Guid& guid) {
  elem_ = HostElementRecord{};
  if (const GSErrCode err = kl::GetElemByGuid(0, guid, elem_); err != NoError) kl::ThrowAcadExceptionGuid(err, guid);
  if (!IsPlacementLine(elem_))
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "CFramePlacementLine::Open, bad object type");
  if (!params_.OpenElem(elem_, true, false))
    kl::ThrowAcadExceptionGuid(params_.GetErrCode(), guid, "%s", params_.GetErrContext());
}

void CFramePlacementLine::LoadLists() {
  kl::CAcadChunkStore store;
  // A failed read is reported as a missing header, without the host's own error code.
  if (store.ReadFromElem(elem_.header, false) != NoError) ThrowHeaderMissing(Guid());
  const kl::CAcadChunk* counts = nullptr;
  const void* ftr1 = store.GetChunk(kTrussCountsTag, &counts);
  if (ftr1 == nullptr || counts == nullptr || counts->length < kCountsSize) ThrowHeaderMissing(Guid());
  const kl::CAcadChunk* guids = nullptr;
  const void* ftr2 = store.GetChunk(kTrussGuidsTag, &guids);
  ParseTrussLists(ftr1, counts->length, ftr2, guids != nullptr ? guids->length : 0, lists);
}

void CFramePlacementLine::SaveLists(const CFrameTrussLists& newLists) {
  // Throws when the element has no readable counts, so lists are saved only to an element that
  // already has them. Because this refills the member lists, newLists must not refer to that
  // member.
  LoadLists();
  std::vector<unsigned char> ftr1, ftr2;
  SerializeTrussLists(newLists, ftr1, ftr2);
  kl::CAcadChunkStore store;
  if (const GSErrCode err = store.ReadFromElem(elem_.header, false); err != NoError)
    kl::ThrowAcadExceptionGuid(err, Guid());
  store.SetChunk(kTrussCountsTag, Int32(ftr1.size()), kTrussDataVersion, ftr1.data());
  // data() of an empty vector may be null, so an empty guid chunk gets a valid address to go with
  // its length of 0.
  static const unsigned char kNone = 0;
  store.SetChunk(kTrussGuidsTag, Int32(ftr2.size()), kTrussDataVersion, ftr2.empty() ? &kNone : ftr2.data());
  if (const GSErrCode err = store.WriteToElem(elem_.header, true); err != NoError)
    kl::ThrowAcadExceptionGuid(err, Guid());
  // Reached only after the write succeeded; if it throws, the member keeps what LoadLists read.
  lists = newLists;
}

Int32 CFramePlacementLine::ReadTrussType() {
  double value = 0;
  params_.GetNum("trussType", value);
  // Converting a double outside the Int32 range is undefined in C++, so NaN, infinities and
  // anything from 1e9 up in size give 0. Other values lose their fraction: 2.9 becomes 2.
  trussType = std::isfinite(value) && std::fabs(value) < 1e9 ? Int32(value) : 0;
  return trussType;
}

SPlacementLinePoints CFramePlacementLine::Points() { return ReadLinePoints(params_); }

void OpenSelectedPlacementLine(CFramePlacementLine& line) {
  kl::CAcadObjListHolder lines(GS::Guid::Parse(kPlacementLinePartGuid));
  const GSErrCode err = lines.FillFromSelection(HostElemType::Object, true, false, false, true);
  // An empty selection passes through here so that the next check can report it with its message.
  // That check also covers a successful call that found no placement line.
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err);
  if (lines.Count() == 0) kl::ThrowAcadException(err != NoError ? err : APIERR_NOSEL, "No placement lines selected");
  // When several lines are selected, the first in the list is used.
  line.Open(lines.GetItem(0)->guid);
}

// --- the shape record and the frame of an element ---------------------------------------------

namespace {

// The "FTPL" of the element's data: NoError with found set when it holds a whole record.
GSErrCode ReadShapeChunk(CFrameTrussShape& shape, const HostElementRecord& element, bool& found) {
  // NoError with found still false means the record is absent or too short, which lets callers
  // tell that from a host error. The shape is untouched unless found becomes true.
  found = false;
  kl::CAcadChunkStore store;
  if (const GSErrCode err = store.ReadFromElem(element.header, false); err != NoError) return err;
  const kl::CAcadChunk* header = nullptr;
  const void* data = store.GetChunk(kTrussShapeTag, &header);
  if (data == nullptr || header == nullptr || header->length < CFrameTrussShape::kSize) return NoError;
  std::memcpy(static_cast<void*>(&shape), data, CFrameTrussShape::kSize);
  found = true;
  return NoError;
}

GSErrCode WriteShapeChunk(const CFrameTrussShape& shape, const HostElementRecord& element) {
  kl::CAcadChunkStore store;
  if (const GSErrCode err = store.ReadFromElem(element.header, false); err != NoError) return err;
  store.SetChunk(kTrussShapeTag, Int32(CFrameTrussShape::kSize), kTrussDataVersion, &shape);
  return store.WriteToElem(element.header, false);
}

}  // namespace

// An absent record and a host error both give -1; ReadTrussShapeX returns false for the first and
// throws for the second.
int ReadTrussShape(CFrameTrussShape& shape, const HostElementRecord& element) {
  bool found = false;
  return ReadShapeChunk(shape, element, found) == NoError && found ? 0 : -1;
}

int WriteTrussShape(const CFrameTrussShape& shape, const HostElementRecord& element) {
  return WriteShapeChunk(shape, element) == NoError ? 0 : -1;
}

bool ReadTrussShapeX(CFrameTrussShape& shape, const HostElementRecord& element) {
  bool found = false;
  if (const GSErrCode err = ReadShapeChunk(shape, element, found); err != NoError)
    kl::ThrowAcadExceptionGuid(err, element.header.guid);
  return found;
}

void WriteTrussShapeX(const CFrameTrussShape& shape, const HostElementRecord& element) {
  if (const GSErrCode err = WriteShapeChunk(shape, element); err != NoError)
    kl::ThrowAcadExceptionGuid(err, element.header.guid);
}

// Gives a line the chunks that LoadLists and SaveLists require.
GSErrCode WriteNewLineData(const HostElementRecord& line) {
  kl::CAcadChunkStore store;
  if (const GSErrCode err = store.ReadFromElem(line.header, false); err != NoError) return err;
  const CFrameTrussShape shape;
  const unsigned char zeros[kCountsSize] = {};
  store.SetChunk(kTrussShapeTag, Int32(CFrameTrussShape::kSize), kTrussDataVersion, &shape);
  store.SetChunk(kTrussCountsTag, Int32(kCountsSize), kTrussDataVersion, zeros);
  // Zero counts call for no guid bytes, so ParseTrussLists ignores these four and yields four
  // empty lists.
  store.SetChunk(kTrussGuidsTag, 4, kTrussDataVersion, zeros);
  return store.WriteToElem(line.header, false);
}

double GetPlacementLineSpan(CFramePlacementLine& line) {
  const SPlacementLinePoints p = line.Points();
  // Measured in plan, unlike lengthAcross: offsets of 3, 4 and 12 in x, y and z give a span of 5
  // but a lengthAcross of 13.
  return std::hypot(p.x[2] - p.x[0], p.y[2] - p.y[0]);
}

CFramePlacementLineFrame GetPlacementLineFrame(const HostElementRecord& line) {
  kl::CParamHandler params;
  if (!params.OpenElem(line, false, false))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), line.header.guid, "%s", params.GetErrContext());
  const SPlacementLinePoints p = ReadLinePoints(params);
  // The object's level is relative to its story, so the story's level is added to get the base for
  // the points' z.
  const double base = kl::GetStoryLevel(line.header.floorInd) + line.object.level;
  return ComputePlacementLineFrame(p, line.object.pos, line.object.angle, line.object.reflected != 0, base);
}
