// Drawing data blocks: writing and checked reading (the format is in DrawingData.hpp).
#include <cstring>
#include <string>
#include <type_traits>

#include "RecordBytes.hpp"
#include "SpHost/DrawingData.hpp"

namespace SpHost {

namespace {

// Writes drawing elements as one flat byte block, reads such blocks back, and converts between a
// full form and a packed one whose records are cut to their used bytes behind a length.
// EncodeDrawingData produces the full form, while DecodeDrawingData accepts both and checks every
// count against the bytes left. Packing and unpacking walk the block twice, first to check it and
// then to copy. Values are stored as they lie in memory, so struct layout and byte order are part
// of the format.
template <class T>
void Put(std::vector<char>& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>, "bytes only");
  const char* p = reinterpret_cast<const char*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

template <class T>
void PutAll(std::vector<char>& out, const std::vector<T>& values) {
  if (values.empty()) return;
  const char* p = reinterpret_cast<const char*>(values.data());
  out.insert(out.end(), p, p + values.size() * sizeof(T));
}

// A cursor over a block it only refers to, so the vector must outlive it. Each getter checks the
// size first and moves pos_ only on success, which keeps pos_ within the block and Left() from
// wrapping below zero.
class Reader {
 public:
  explicit Reader(const std::vector<char>& bytes) : bytes_(bytes) {}
  size_t Left() const { return bytes_.size() - pos_; }
  template <class T>
  bool Get(T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "bytes only");
    if (Left() < sizeof value) return false;
    std::memcpy(&value, bytes_.data() + pos_, sizeof value);
    pos_ += sizeof value;
    return true;
  }
  // `count` entries of T; false (nothing read) when fewer bytes are left.
  template <class T>
  bool GetAll(Int32 count, std::vector<T>& values) {
    // Dividing the bytes left avoids a product that could overflow: with 10 bytes left and 4-byte
    // entries, 10 / 4 = 2, so a count of 3 is refused before the resize.
    if (count < 0 || size_t(count) > Left() / sizeof(T)) return false;
    values.resize(size_t(count));
    if (count > 0) std::memcpy(values.data(), bytes_.data() + pos_, size_t(count) * sizeof(T));
    pos_ += size_t(count) * sizeof(T);
    return true;
  }
  // `n` bytes into `to`; false (nothing read) when fewer are left.
  bool GetInto(char* to, size_t n) {
    if (Left() < n) return false;
    if (n > 0) std::memcpy(to, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool GetText(Int32 count, std::string& text) {
    if (count < 0 || size_t(count) > Left()) return false;
    text.assign(bytes_.data() + pos_, size_t(count));
    pos_ += size_t(count);
    return true;
  }

 private:
  const std::vector<char>& bytes_;
  size_t pos_ = 0;
};

// Empty, or the memo form: pends[0] = 0, rising, the last one the last coordinate; arcs inside.
bool PolygonFits(const Polygon& p, std::string& why) {
  if (p.coords.empty()) {
    if (!p.pends.empty() || !p.parcs.empty()) {
      why = "contour ends or arcs without coordinates";
      return false;
    }
    return true;
  }
  // Points are numbered from 1 and coords[0] is no point, so the last index is also the number of
  // points. Two contours of four points need 9 coords, last = 8 and pends {0, 4, 8}: points 1..4,
  // then 5..8.
  const Int32 last = Int32(p.coords.size()) - 1;
  if (last < 1 || p.pends.size() < 2 || p.pends[0] != 0 || p.pends.back() != last) {
    why = "contour ends do not match the " + std::to_string(last) + " coordinates";
    return false;
  }
  for (size_t c = 1; c < p.pends.size(); ++c)
    if (p.pends[c] <= p.pends[c - 1]) {
      why = "contour " + std::to_string(c) + " is empty or out of order";
      return false;
    }
  for (size_t i = 0; i < p.parcs.size(); ++i) {
    const HostPolyArc& a = p.parcs[i];
    if (a.begIndex < 1 || a.begIndex > last || a.endIndex < 1 || a.endIndex > last) {
      why = "arc " + std::to_string(i + 1) + " names a point outside 1.." + std::to_string(last);
      return false;
    }
  }
  return true;
}

// The layout both forms share: the header, then per element a record and four
// counts with what they count. Walks a block's elements, handing each one's record
// bytes and the rest of it (counts and contents) to `element`; false when the block
// is not whole (cut short, a count out of range, bytes after the last element).
constexpr size_t kHeaderBytes = sizeof(UInt32) + sizeof(Int32) + sizeof(double) + sizeof(API_Box);
// Size of a record in the full form, and the upper limit for the length written before a packed
// one.
constexpr size_t kRecordBytes = sizeof(HostElementRecord);

// The template parameter Element is the callback here and hides the Element type. The callback
// runs as soon as its own element has been checked, so a false result can come after several
// calls; callers that build output therefore walk once beforehand. The version word is not looked
// at: `packed` must already match it.
template <class Element>
bool WalkElements(const std::vector<char>& bytes, bool packed, Element element) {
  if (bytes.size() < kHeaderBytes) return false;
  Int32 count = 0;
  // The count follows the version word directly; memcpy is used because the bytes need not be
  // aligned for the type.
  std::memcpy(&count, bytes.data() + sizeof(UInt32), sizeof count);
  if (count < 0) return false;
  size_t at = kHeaderBytes;
  auto left = [&] { return bytes.size() - at; };
  for (Int32 i = 0; i < count; ++i) {
    size_t record = kRecordBytes;
    const char* recordAt = bytes.data() + at;
    if (packed) {
      Int32 used = 0;
      if (left() < sizeof used) return false;
      std::memcpy(&used, bytes.data() + at, sizeof used);
      if (used < 0 || size_t(used) > kRecordBytes) return false;
      at += sizeof used;
      recordAt = bytes.data() + at;
      record = size_t(used);
    }
    // Record and counts are checked together, so once `at` has passed the record at least the four
    // counts are left and left() - rest below cannot wrap.
    if (left() < record + 4 * sizeof(Int32)) return false;
    at += record;
    Int32 n[4];
    std::memcpy(n, bytes.data() + at, sizeof n);
    // Same order as the counts EncodeDrawingData writes: coordinates, contour ends, arcs, text
    // bytes. A change there has to be made here too.
    const size_t sizes[4] = {sizeof(API_Coord), sizeof(Int32), sizeof(HostPolyArc), 1};
    // Starts with the counts themselves, so the callback gets counts and contents as one run that
    // can be copied unchanged.
    size_t rest = sizeof n;
    for (int k = 0; k < 4; ++k) {
      if (n[k] < 0 || size_t(n[k]) > (left() - rest) / sizes[k]) return false;
      rest += size_t(n[k]) * sizes[k];
    }
    element(recordAt, record, bytes.data() + at, rest);
    at += rest;
  }
  return left() == 0;
}

// The leading bytes of a block as a T, or zero when the block is too short to hold one.
template <class T>
T Word(const std::vector<char>& bytes) {
  T v{};
  if (bytes.size() >= sizeof v) std::memcpy(&v, bytes.data(), sizeof v);
  return v;
}

}  // namespace

std::vector<char> EncodeDrawingData(const std::vector<Element>& elements, double scale, const API_Box& box) {
  std::vector<char> out;
  Put(out, kDrawingDataVersion);
  Put(out, Int32(elements.size()));
  Put(out, scale);
  // A block without elements carries an empty box, whatever the caller passed.
  Put(out, elements.empty() ? API_Box{} : box);
  for (const Element& e : elements) {
    const Polygon& p = e.memo().poly;
    const bool hasPoly = !p.Empty();
    Put(out, e.rec.Full());  // the host API's record, whole
    // All four counts come before any contents, and an empty polygon writes zeros; readers rely on
    // both to know how many bytes follow.
    Put(out, Int32(hasPoly ? p.coords.size() : 0));
    Put(out, Int32(hasPoly ? p.pends.size() : 0));
    Put(out, Int32(hasPoly ? p.parcs.size() : 0));
    Put(out, Int32(e.memo().drafting().textContent.size()));
    if (hasPoly) {
      PutAll(out, p.coords);
      PutAll(out, p.pends);
      PutAll(out, p.parcs);
    }
    out.insert(out.end(), e.memo().drafting().textContent.begin(), e.memo().drafting().textContent.end());
  }
  return out;
}

// A block that is not in the full form, or is not whole, comes back unchanged, so packing an
// already packed block does nothing.
std::vector<char> PackDrawingData(std::vector<char> bytes) {
  if (Word<UInt32>(bytes) != kDrawingDataVersion) return bytes;
  std::vector<char> packed;
  const bool whole = WalkElements(bytes, false, [&](const char*, size_t, const char*, size_t) {});
  if (!whole) return bytes;
  packed.reserve(bytes.size() / 8);
  packed.insert(packed.end(), bytes.begin(), bytes.begin() + kHeaderBytes);
  const UInt32 version = kPackedDrawingDataVersion;
  // Only the version word differs between the two headers; count, scale and box are kept as
  // copied.
  std::memcpy(packed.data(), &version, sizeof version);
  WalkElements(bytes, false, [&](const char* record, size_t n, const char* rest, size_t restBytes) {
    // UnpackDrawingData refills the part cut off here with zeros, so the round trip is exact only
    // as long as the bytes UsedBytes leaves out are zero.
    n = UsedBytes(record, n);
    Put(packed, Int32(n));
    packed.insert(packed.end(), record, record + n);
    packed.insert(packed.end(), rest, rest + restBytes);
  });
  packed.shrink_to_fit();
  return packed;
}

std::vector<char> UnpackDrawingData(const std::vector<char>& bytes) {
  if (Word<UInt32>(bytes) != kPackedDrawingDataVersion) return bytes;
  std::vector<char> out;
  // The checking walk also adds up the exact unpacked size, so the output is allocated once.
  size_t size = kHeaderBytes;
  const bool whole = WalkElements(bytes, true, [&](const char*, size_t, const char*, size_t rest) {
    size += kRecordBytes + rest;
  });
  if (!whole) return bytes;
  out.reserve(size);
  out.insert(out.end(), bytes.begin(), bytes.begin() + kHeaderBytes);
  std::memcpy(out.data(), &kDrawingDataVersion, sizeof kDrawingDataVersion);
  WalkElements(bytes, true, [&](const char* record, size_t n, const char* rest, size_t restBytes) {
    out.insert(out.end(), record, record + n);
    // Brings the record back to full length: one with 200 used bytes gets kRecordBytes - 200
    // zeros.
    out.insert(out.end(), kRecordBytes - n, '\0');
    out.insert(out.end(), rest, rest + restBytes);
  });
  return out;
}

// Stops at the first problem and describes it in *error when given. The result is built in a local
// and moved to `out` only at the end, so a failed read leaves `out` untouched.
bool DecodeDrawingData(const std::vector<char>& bytes, DrawingData& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "drawing data: " + why;
    return false;
  };
  Reader r(bytes);
  UInt32 version = 0;
  Int32 count = 0;
  DrawingData d;
  if (!r.Get(version)) return fail("shorter than its version word");
  const bool packed = version == kPackedDrawingDataVersion;
  if (version != kDrawingDataVersion && !packed)
    return fail("version " + std::to_string(version) + ", expected " + std::to_string(kDrawingDataVersion) +
                " or " + std::to_string(kPackedDrawingDataVersion));
  if (!r.Get(count) || !r.Get(d.scale) || !r.Get(d.box)) return fail("header cut short");
  if (count < 0) return fail("negative element count " + std::to_string(count));
  // Each element takes at least its record (or the record's length) and four counts.
  const size_t kMinElement = (packed ? sizeof(Int32) : kRecordBytes) + 4 * sizeof(Int32);
  // Checked before the resize, so a wrong count cannot cause a huge allocation. A packed element
  // takes at least 4 + 16 = 20 bytes, so 50 bytes left have room for 2 and a count of 3 fails.
  if (size_t(count) > r.Left() / kMinElement)
    return fail(std::to_string(count) + " elements announced, room for " + std::to_string(r.Left() / kMinElement));
  d.elements.resize(size_t(count));
  for (Int32 i = 0; i < count; ++i) {
    const std::string where = "element " + std::to_string(i + 1) + ": ";
    Element& e = d.elements[size_t(i)];
    Int32 nCoords = 0, nPends = 0, nArcs = 0, nText = 0;
    // Zeroed first because a packed record fills only its first `used` bytes; the tail then equals
    // what UnpackDrawingData would write.
    HostElementRecord record{};
    // Stays at the full size unless a packed length replaces it, so one path reads both forms.
    Int32 used = Int32(kRecordBytes);
    if (packed && !r.Get(used)) return fail(where + "cut short");
    if (used < 0 || size_t(used) > kRecordBytes)
      return fail(where + "record of " + std::to_string(used) + " bytes, at most " + std::to_string(kRecordBytes));
    const bool hasRecord = r.GetInto(reinterpret_cast<char*>(&record), size_t(used));
    if (hasRecord) e.rec = record;
    if (!hasRecord || !r.Get(nCoords) || !r.Get(nPends) || !r.Get(nArcs) || !r.Get(nText))
      return fail(where + "cut short");
    if (!r.GetAll(nCoords, e.memo().poly.coords) || !r.GetAll(nPends, e.memo().poly.pends) ||
        !r.GetAll(nArcs, e.memo().poly.parcs))
      return fail(where + "polygon of " + std::to_string(nCoords) + " points, " + std::to_string(nPends) +
                  " contour ends and " + std::to_string(nArcs) + " arcs does not fit in the data");
    std::string why;
    // Fitting in the block is not enough: contour ends and arcs are indices into coords and must
    // be consistent before the element is handed out.
    if (!PolygonFits(e.memo().poly, why)) return fail(where + "polygon: " + why);
    if (!r.GetText(nText, e.memo().drafting().textContent))
      return fail(where + "text of " + std::to_string(nText) + " bytes does not fit in the data");
  }
  if (r.Left() != 0) return fail(std::to_string(r.Left()) + " bytes after the last element");
  out = std::move(d);
  return true;
}

}  // namespace SpHost
