// Memos and parameter lists across the API edge.
//
// Outgoing: the model's values are copied into fresh host handles the caller owns
// (HostElementMemoDispose, HostLibPartParamsDispose free them). Incoming: every
// handle is measured before it is read; sizes that are not whole records, polygons
// that fail PolygonFault or ClosureFault (MemoChecks.hpp) and array data shorter than its dimensions
// are refused with APIERR_BADPOLY or APIERR_BADPARS and nothing is taken over.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Api.hpp"
#include "FixedTexts.hpp"
#include "GSRoot/UniString.hpp"
#include "MemoChecks.hpp"
#include "SpHost/DrawingData.hpp"

namespace SpHost {

GSHandle HandleOf(const void* bytes, size_t size) {
  GSHandle h = BMAllocateHandle(GSSize(size), ALLOCATE_CLEAR, 0);
  if (h != nullptr && size > 0) std::memcpy(*h, bytes, size);
  return h;
}

namespace {

size_t Cells(const HostAddParType& r) { return size_t(std::max(r.dim1, 0)) * size_t(r.dim2 > 0 ? r.dim2 : 1); }

GSHandle ArrayHandle(const Param& p) {
  if (!p.IsText()) return HandleOfVector(p.numbers);
  std::u16string all;
  for (const std::u16string& t : p.texts) {
    all += t;
    all.push_back(u'\0');
  }
  return HandleOf(all.data(), all.size() * sizeof(char16_t));
}

bool ReadArray(const HostAddParType& r, Param& p) {
  GSConstHandle h = r.value.array;
  size_t cells = Cells(r);
  if (r.dim1 < 0 || r.dim2 < 0 || cells > kMaxArrayCells) return false;
  if (h == nullptr) return cells == 0;
  if (r.typeID != HostParType::CString) {
    if (!VectorOfHandle(h, p.numbers)) return false;
    if (p.numbers.size() < cells) return false;
    p.numbers.resize(cells);
    return true;
  }
  std::vector<char16_t> units;
  if (!VectorOfHandle(h, units)) return false;
  size_t pos = 0;
  for (size_t i = 0; i < cells; ++i) {
    auto end = std::find(units.begin() + long(pos), units.end(), u'\0');
    if (end == units.end()) return false;  // a text without its terminator: data shorter than stated
    p.texts.emplace_back(units.begin() + long(pos), end);
    pos = size_t(end - units.begin()) + 1;
  }
  return true;
}

GSErrCode ReadPolygon(const HostElementMemo& m, Int32 type, Polygon& p) {
  Polygon q;
  if (!VectorOfHandle(m.coords, q.coords) || !VectorOfHandle(m.pends, q.pends) ||
      !VectorOfHandle(m.parcs, q.parcs) || !VectorOfHandle(m.vertexIDs, q.vertexIDs))
    return APIERR_BADPOLY;
  if (!PolygonFault(q).empty() || !ClosureFault(q, type).empty()) return APIERR_BADPOLY;
  if (q.coords.empty()) {
    p = Polygon();
    return NoError;
  }
  if (q.vertexIDs.empty()) {
    // Identifiers 1.. in order, a closing repeat carrying its contour's first identifier.
    q.vertexIDs.assign(q.coords.size(), 0);
    UInt32 id = 0;
    for (size_t c = 1; c < q.pends.size(); ++c) {
      UInt32 firstId = id + 1;
      for (Int32 i = q.pends[c - 1] + 1; i < q.pends[c]; ++i) q.vertexIDs[size_t(i)] = ++id;
      q.vertexIDs[size_t(q.pends[c])] = NeedsClosedContours(type) ? firstId : ++id;
    }
    q.vertexIDs[0] = id;
  }
  p = std::move(q);
  return NoError;
}

template <class T>
bool VectorOfPtr(const T* ptr, std::vector<T>& out) {
  out.clear();
  if (ptr == nullptr) return true;
  GSSize size = BMGetPtrSize(reinterpret_cast<GSConstPtr>(ptr));
  if (size < 0 || size % GSSize(sizeof(T)) != 0) return false;
  out.assign(ptr, ptr + size / GSSize(sizeof(T)));
  return true;
}

template <class T>
T* PtrOfVector(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  GSPtr p = BMAllocatePtr(GSSize(v.size() * sizeof(T)), ALLOCATE_CLEAR, 0);
  if (p != nullptr) std::memcpy(p, v.data(), v.size() * sizeof(T));
  return reinterpret_cast<T*>(p);
}

}  // namespace

// Every record of the handle is copied over whole, so it is not cleared first: a
// plank's memo is a hundred records of 1,600 bytes, and clearing them cost as much
// as copying them.
GSErrCode ParamsToHandle(const ParamList& params, GSHandle& out) {
  out = BMAllocateHandle(GSSize(params.size() * sizeof(HostAddParType)), 0, 0);
  if (out == nullptr) return APIERR_MEMFULL;
  auto* recs = reinterpret_cast<HostAddParType*>(*out);
  for (size_t i = 0; i < params.size(); ++i) {
    std::memcpy(static_cast<void*>(&recs[i]), &params[i].rec, sizeof(HostAddParType));
    recs[i].auxHandle = nullptr;
    if (params[i].IsArray()) {
      recs[i].value.array = ArrayHandle(params[i]);
      if (recs[i].value.array == nullptr) {
        // The records not yet copied hold no handles to dispose of.
        std::memset(static_cast<void*>(recs + i + 1), 0, (params.size() - i - 1) * sizeof(HostAddParType));
        DisposeParamsHandle(out);
        return APIERR_MEMFULL;
      }
    }
  }
  return NoError;
}

namespace {

// The parameter a handle's record holds, its handles left behind; false when its
// array data is shorter than its dimensions. The record is copied once, never
// cleared first.
bool ReadParam(const HostAddParType& r, Param& p) {
  p.rec.auxHandle = nullptr;
  TerminateTexts(p);
  if (p.IsArray()) {
    if (!ReadArray(r, p)) return false;
    p.rec.value.array = nullptr;
  }
  return true;
}

// Whether a handle's record holds what the stored parameter holds: the record's
// bytes but for its handles, which a stored parameter keeps null, and the array data.
bool SameRecord(const HostAddParType& r, const Param& p) {
  if (r.auxHandle != nullptr) {
    // Compared as the stored form: the handle left behind.
    HostAddParType copy = r;
    copy.auxHandle = nullptr;
    return SameRecord(copy, p);
  }
  if (p.IsArray() != (r.typeMod == HostParType::ArrayKind)) return false;
  if (!p.IsArray()) return std::memcmp(&r, &p.rec, sizeof r) == 0;
  // The array handle's address differs from the stored null: the bytes around it count.
  constexpr size_t at = offsetof(HostAddParType, value);
  constexpr size_t after = at + sizeof(GSHandle);
  const char* a = reinterpret_cast<const char*>(&r);
  const char* b = reinterpret_cast<const char*>(&p.rec);
  if (std::memcmp(a, b, at) != 0 || std::memcmp(a + after, b + after, sizeof r - after) != 0) return false;
  Param read{r, {}, {}, {}};
  read.rec.auxHandle = nullptr;
  return ReadArray(r, read) && read.numbers == p.numbers && read.texts == p.texts;
}

const HostAddParType* RecordsOf(GSConstHandle handle, size_t& count) {
  const GSSize size = BMGetHandleSize(handle);
  if (size < 0 || size % GSSize(sizeof(HostAddParType)) != 0) return nullptr;
  count = size_t(size) / sizeof(HostAddParType);
  static const HostAddParType none{};
  return count == 0 ? &none : reinterpret_cast<const HostAddParType*>(*handle);
}

}  // namespace

GSErrCode ParamsFromHandle(GSConstHandle handle, std::vector<Param>& out) {
  size_t n = 0;
  const HostAddParType* recs = RecordsOf(handle, n);
  if (recs == nullptr) return APIERR_BADPARS;
  std::vector<Param> params;
  params.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    params.push_back(Param{recs[i], {}, {}, {}});
    if (!ReadParam(recs[i], params.back())) return APIERR_BADPARS;
  }
  out = std::move(params);
  return NoError;
}

// A list handed out and given back unchanged keeps the storage it shares with the
// element's earlier versions (the undo steps); one given back with a few records
// changed gets new records for those alone and shares the others, record by record.
// A record is compared in place, never copied out first; a handle's list is checked
// whole before `out` changes. A record `out` does not hold at its position is
// shared with `alsoShare`'s there when that holds it (a list held packed is left
// out: reading it would make all its records).
GSErrCode ParamsFromHandle(GSConstHandle handle, ParamList& out, const ParamList* alsoShare) {
  size_t n = 0;
  const HostAddParType* recs = RecordsOf(handle, n);
  if (recs == nullptr) return APIERR_BADPARS;
  if (alsoShare != nullptr && (alsoShare->Packed() || alsoShare->SharesWith(out))) alsoShare = nullptr;
  const size_t alsoCount = alsoShare != nullptr ? alsoShare->size() : 0;
  ParamList next;
  next.reserve(n);
  bool same = n == out.size();
  for (size_t i = 0; i < n; ++i) {
    if (i < out.size() && SameRecord(recs[i], out[i])) {
      next.push_back_shared(out, i);
      continue;
    }
    same = false;
    if (i < alsoCount && SameRecord(recs[i], (*alsoShare)[i])) {
      next.push_back_shared(*alsoShare, i);
      continue;
    }
    Param p{recs[i], {}, {}, {}};
    if (!ReadParam(recs[i], p)) return APIERR_BADPARS;
    next.push_back(std::move(p));
  }
  if (!same) out = std::move(next);
  return NoError;
}

void DisposeParamsHandle(GSHandle& handle) {
  if (handle == nullptr) return;
  GSSize n = BMGetHandleSize(handle) / GSSize(sizeof(HostAddParType));
  auto* recs = reinterpret_cast<HostAddParType*>(*handle);
  for (GSSize i = 0; i < n; ++i) {
    if (recs[i].typeMod == HostParType::ArrayKind) BMKillHandle(&recs[i].value.array);
    BMKillHandle(&recs[i].auxHandle);
  }
  BMKillHandle(&handle);
}

namespace {
// A linear dimension's points read as a polygon (one open contour of their
// locations), for callers that read a dimension's points from its polygon.
Polygon DimPointsPolygon(const std::vector<HostDimPoint>& points) {
  Polygon p;
  p.coords.push_back(API_Coord{});
  p.vertexIDs.push_back(UInt32(points.size()));
  for (const HostDimPoint& d : points) {
    p.coords.push_back(d.loc);
    p.vertexIDs.push_back(UInt32(p.coords.size() - 1));
  }
  p.pends = {0, Int32(points.size())};
  return p;
}
}  // namespace

GSErrCode MemoToHost(const Memo& from, UInt64 mask, HostElementMemo& to) {
  bool ok = true;
  auto want = [&](UInt64 part) { return (mask & part) != 0; };
  const Polygon dimPoly =
      from.poly.Empty() && !from.drafting().dimPoints.empty() ? DimPointsPolygon(from.drafting().dimPoints) : Polygon();
  const Polygon& poly = from.poly.Empty() ? dimPoly : from.poly;
  if (want(HostMemoMask::Polygon) && !poly.Empty()) {
    to.coords = HandleOfVector(poly.coords);
    to.pends = HandleOfVector(poly.pends);
    to.parcs = HandleOfVector(poly.parcs);
    to.vertexIDs = HandleOfVector(poly.vertexIDs);
    ok = ok && to.coords && to.pends && to.parcs && to.vertexIDs;
  }
  if (want(HostMemoMask::AddPars) && !from.params.empty()) ok = ok && ParamsToHandle(from.params, to.params) == NoError;
  if (want(HostMemoMask::ElemInfoString) && from.hasIdText)
    to.elemInfoString = new GS::UniString(from.idText.c_str(), UIndex(from.idText.size()));
  if (want(HostMemoMask::TextContent) && !from.drafting().textContent.empty()) {
    to.textContent = HandleOf(from.drafting().textContent.c_str(), from.drafting().textContent.size() + 1);
    ok = ok && to.textContent;
  }
  if (want(HostMemoMask::DrawingData) && !from.drafting().drawingData.empty())
    ok = ok && (to.drawingData = HandleOfVector(UnpackDrawingData(from.drafting().drawingData.Bytes())));
  if (want(HostMemoMask::SectionDepth) && !from.drafting().sectionDepth.empty())
    ok = ok && (to.sectionDepth = HandleOfVector(from.drafting().sectionDepth));
  if (want(HostMemoMask::SectionLine) && !from.drafting().sectionLine.empty())
    ok = ok && (to.sectionLine = HandleOfVector(from.drafting().sectionLine));
  if (want(HostMemoMask::DimensionPoints) && !from.drafting().dimPoints.empty())
    ok = ok && (to.dimPoints = HandleOfVector(from.drafting().dimPoints));
  if (want(HostMemoMask::TextParagraphs) && !from.drafting().paragraphs.empty()) {
    ok = ok && (to.textParagraphs = HandleOfVector(from.drafting().paragraphs));
    if (!from.drafting().tabs.empty()) ok = ok && (to.textTabs = HandleOfVector(from.drafting().tabs));
    if (!from.drafting().runs.empty()) ok = ok && (to.textRuns = HandleOfVector(from.drafting().runs));
  }
  if (want(HostMemoMask::BeamSegments) && !from.beamSegments.empty())
    ok = ok && (to.beamSegments = PtrOfVector(from.beamSegments));
  if (want(HostMemoMask::ColumnSegments) && !from.columnSegments.empty())
    ok = ok && (to.columnSegments = PtrOfVector(from.columnSegments));
  if (!ok) {
    DisposeHostMemo(to);
    return APIERR_MEMFULL;
  }
  return NoError;
}

GSErrCode MemoFromHost(const HostElementMemo& from, UInt64 mask, Int32 typeID, Memo& to, const ParamList* alsoShare) {
  Memo m = to;
  auto want = [&](UInt64 part) { return (mask & part) != 0; };
  if (want(HostMemoMask::Polygon)) {
    GSErrCode err = ReadPolygon(from, typeID, m.poly);
    if (err != NoError) return err;
  }
  if (want(HostMemoMask::AddPars)) {
    GSErrCode err = ParamsFromHandle(from.params, m.params, alsoShare);
    if (err != NoError) return err;
  }
  if (want(HostMemoMask::ElemInfoString)) {
    m.hasIdText = from.elemInfoString != nullptr;
    m.idText = m.hasIdText ? std::u16string(from.elemInfoString->ToUStr(), from.elemInfoString->GetLength())
                           : std::u16string();
  }
  if (want(HostMemoMask::TextContent)) {
    std::vector<char> text;
    if (!VectorOfHandle(from.textContent, text)) return APIERR_BADPARS;
    m.drafting().textContent.assign(text.begin(), std::find(text.begin(), text.end(), '\0'));
  }
  if (want(HostMemoMask::DrawingData)) {
    std::vector<char> data;
    if (!VectorOfHandle(from.drawingData, data)) return APIERR_BADPARS;
    data = PackDrawingData(std::move(data));
    // The same bytes given back keep the block the element's copies share.
    if (data != m.drafting().drawingData.Bytes()) m.drafting().drawingData = std::move(data);
  }
  if (want(HostMemoMask::SectionDepth) && !VectorOfHandle(from.sectionDepth, m.drafting().sectionDepth))
    return APIERR_BADPARS;
  if (want(HostMemoMask::SectionLine) && !VectorOfHandle(from.sectionLine, m.drafting().sectionLine))
    return APIERR_BADPARS;
  if (want(HostMemoMask::DimensionPoints) && typeID == HostElemType::Dimension) {
    // Points are measured and checked before any is taken over.
    std::vector<HostDimPoint> points;
    if (!VectorOfHandle(from.dimPoints, points)) return APIERR_BADPARS;
    for (const HostDimPoint& p : points)
      if (!DimPointFault(p).empty()) return APIERR_BADPARS;
    m.drafting().dimPoints = std::move(points);
  }
  if (want(HostMemoMask::TextParagraphs) && typeID == HostElemType::Text) {
    // Measured here; whether they fit the content and the numbers are finite is
    // the element's check (TextFault), as the content may come in the same change.
    std::vector<HostTextParagraph> paragraphs;
    std::vector<HostTextTab> tabs;
    std::vector<HostTextRun> runs;
    if (!VectorOfHandle(from.textParagraphs, paragraphs) || !VectorOfHandle(from.textTabs, tabs) ||
        !VectorOfHandle(from.textRuns, runs))
      return APIERR_BADPARS;
    m.drafting().paragraphs = std::move(paragraphs);
    m.drafting().tabs = std::move(tabs);
    m.drafting().runs = std::move(runs);
  }
  if (want(HostMemoMask::BeamSegments) && !VectorOfPtr(from.beamSegments, m.beamSegments)) return APIERR_BADPARS;
  if (want(HostMemoMask::ColumnSegments) && !VectorOfPtr(from.columnSegments, m.columnSegments))
    return APIERR_BADPARS;
  to = std::move(m);
  return NoError;
}

void DisposeHostMemo(HostElementMemo& memo) {
  BMKillHandle(&memo.coords);
  BMKillHandle(&memo.pends);
  BMKillHandle(&memo.parcs);
  BMKillHandle(&memo.vertexIDs);
  BMKillHandle(&memo.edgeIDs);
  DisposeParamsHandle(memo.params);
  BMKillHandle(&memo.drawingData);
  BMKillHandle(&memo.textContent);
  BMKillHandle(&memo.sectionDepth);
  BMKillHandle(&memo.sectionLine);
  BMKillHandle(&memo.dimPoints);
  BMKillHandle(&memo.textParagraphs);
  BMKillHandle(&memo.textTabs);
  BMKillHandle(&memo.textRuns);
  BMKillHandle(&memo.customProfile.items);
  BMKillHandle(&memo.customProfile.points);
  GSPtr p = reinterpret_cast<GSPtr>(memo.beamSegments);
  BMKillPtr(&p);
  memo.beamSegments = nullptr;
  p = reinterpret_cast<GSPtr>(memo.columnSegments);
  BMKillPtr(&p);
  memo.columnSegments = nullptr;
  delete memo.elemInfoString;
  memo.elemInfoString = nullptr;
}

GSErrCode Impl_HostElementMemoDispose(AddOn& a, HostElementMemo* memo) {
  if (memo != nullptr) DisposeHostMemo(*memo);
  return NoError;
}

}  // namespace SpHost

namespace SpHost {

// What a lease holds: the list (so its records outlive any later write to the
// element, which gets storage of its own), the records' addresses handed out, the
// array records with their data handles (shared with the parameters and other
// leases), and in debug builds a checksum of each record to catch an add-on writing
// the host's storage.
struct ParamLease {
  ParamList keep;
  std::vector<const HostAddParType*> records;
  std::vector<std::shared_ptr<const HostAddParType>> arrays;
  std::vector<UInt64> sums;
};

namespace {

// FNV-1a over whole words, four words to a step in lanes of their own, so that a
// debug build (where the guard runs, unoptimized) sums a 1,600-byte record in a
// tenth of the steps one byte at a time takes; bytes past the last whole step are
// taken one by one. Any byte written changes its lane's sum.
UInt64 Fnv(const void* data, size_t size, UInt64 h = 1469598103934665603ull) {
  constexpr UInt64 kPrime = 1099511628211ull;
  const auto* b = static_cast<const unsigned char*>(data);
  UInt64 lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
  size_t i = 0;
  for (; i + sizeof lane <= size; i += sizeof lane) {
    UInt64 w[4];
    std::memcpy(w, b + i, sizeof w);
    lane[0] = (lane[0] ^ w[0]) * kPrime;
    lane[1] = (lane[1] ^ w[1]) * kPrime;
    lane[2] = (lane[2] ^ w[2]) * kPrime;
    lane[3] = (lane[3] ^ w[3]) * kPrime;
  }
  for (; i < size; ++i) lane[0] = (lane[0] ^ b[i]) * kPrime;
  for (int l = 1; l < 4; ++l) lane[0] = (lane[0] ^ lane[l]) * kPrime;
  return lane[0];
}

UInt64 RecordSum(const HostAddParType& r) {
  UInt64 h = Fnv(&r, sizeof r);
  if (r.typeMod == HostParType::ArrayKind && r.value.array != nullptr)
    h = Fnv(*r.value.array, size_t(BMGetHandleSize(r.value.array)), h);
  return h;
}

#ifdef NDEBUG
constexpr bool kCheckLeases = false;
#else
constexpr bool kCheckLeases = true;
#endif

// The record leases lend for an array parameter; null when its handle cannot be made.
std::shared_ptr<const HostAddParType> LeasedArrayOf(const Param& p) {
  auto copy = std::make_unique<HostAddParType>(p.rec);
  copy->auxHandle = nullptr;
  copy->value.array = ArrayHandle(p);
  if (copy->value.array == nullptr) return nullptr;
  // The host's own storage from now on, kept with the parameter: no add-on's to free.
  BMKeepOutOfLiveCount(copy->value.array);
  return std::shared_ptr<const HostAddParType>(copy.release(), [](const HostAddParType* r) {
    auto* owned = const_cast<HostAddParType*>(r);
    BMKillHandle(&owned->value.array);
    delete owned;
  });
}

// Debug builds: the array record kept with a parameter still shows it. One that
// does not means the parameter was written in place past ParamList's writing
// members (a reference kept from EditAt() across a lease): the next lease would lend
// a value the element no longer has.
void CheckLeasedArray(const Param& p, const HostAddParType& kept) {
  HostAddParType now = p.rec;
  now.auxHandle = nullptr;
  now.value.array = kept.value.array;
  bool same = std::memcmp(&now, &kept, sizeof now) == 0 && kept.value.array != nullptr;
  // The data as ArrayHandle lays it out, compared without allocating (an injected
  // allocation failure must not read as a difference).
  const char* data = same ? *kept.value.array : nullptr;
  const size_t size = same ? size_t(BMGetHandleSize(kept.value.array)) : 0;
  if (same && !p.IsText()) {
    same = size == p.numbers.size() * sizeof(double) &&
           (size == 0 || std::memcmp(data, p.numbers.data(), size) == 0);
  } else if (same) {
    size_t at = 0;
    for (const std::u16string& t : p.texts) {
      const size_t bytes = t.size() * sizeof(char16_t);
      same = same && at + bytes + sizeof(char16_t) <= size && std::memcmp(data + at, t.data(), bytes) == 0 &&
             data[at + bytes] == 0 && data[at + bytes + 1] == 0;
      at += bytes + sizeof(char16_t);
    }
    same = same && at == size;
  }
  if (same) return;
  std::fprintf(stderr, "parameter lease: the array parameter \"%.32s\" was written in place after a lease\n",
               p.rec.name);
  std::abort();
}

}  // namespace

GSErrCode LeaseParams(HostImpl& h, const ParamList& params, HostParamLease& out) {
  std::memset(&out, 0, sizeof out);
  auto lease = std::make_shared<ParamLease>();
  lease->keep = params;
  lease->records.reserve(params.size());
  for (const Param& p : params) {
    if (!p.IsArray()) {
      lease->records.push_back(&p.rec);
      continue;
    }
    std::shared_ptr<const HostAddParType> array = p.leased.record;
    if (array == nullptr) {
      array = LeasedArrayOf(p);
      if (array == nullptr) return APIERR_MEMFULL;  // the lease frees what it holds
      p.leased.record = array;
    } else if (kCheckLeases) {
      CheckLeasedArray(p, *array);
    }
    lease->records.push_back(array.get());
    lease->arrays.push_back(std::move(array));
  }
  if (kCheckLeases) {
    lease->sums.reserve(lease->records.size());
    for (const HostAddParType* r : lease->records) lease->sums.push_back(RecordSum(*r));
  }
  const UInt64 token = ++h.lastParamLease;
  out.records = lease->records.empty() ? nullptr : lease->records.data();
  out.count = Int32(lease->records.size());
  out.stamp = params.Stamp();
  out.token = reinterpret_cast<void*>(static_cast<uintptr_t>(token));
  h.paramLeases.emplace(token, std::move(lease));
  return NoError;
}

GSErrCode ReleaseParamLease(HostImpl& h, HostParamLease& lease) {
  const auto found = h.paramLeases.find(UInt64(reinterpret_cast<uintptr_t>(lease.token)));
  if (found == h.paramLeases.end()) return APIERR_BADPARS;
  const ParamLease& held = *found->second;
  for (size_t i = 0; i < held.sums.size(); ++i) {
    if (RecordSum(*held.records[i]) == held.sums[i]) continue;
    // An add-on wrote a record it was lent: the host's own storage (shared with the
    // undo steps and other elements) is corrupt. No way on from here.
    std::fprintf(stderr, "parameter lease: the add-on wrote the leased record \"%.32s\"\n", held.records[i]->name);
    std::abort();
  }
  h.paramLeases.erase(found);
  std::memset(&lease, 0, sizeof lease);
  return NoError;
}

}  // namespace SpHost
