// Drawing data blocks: writing and checked reading (the format is in DrawingData.hpp).
#include <cstring>
#include <string>
#include <type_traits>

#include "SpHost/DrawingData.hpp"

namespace SpHost {

namespace {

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
    if (count < 0 || size_t(count) > Left() / sizeof(T)) return false;
    values.resize(size_t(count));
    if (count > 0) std::memcpy(values.data(), bytes_.data() + pos_, size_t(count) * sizeof(T));
    pos_ += size_t(count) * sizeof(T);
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

}  // namespace

std::vector<char> EncodeDrawingData(const std::vector<Element>& elements, double scale, const API_Box& box) {
  std::vector<char> out;
  Put(out, kDrawingDataVersion);
  Put(out, Int32(elements.size()));
  Put(out, scale);
  Put(out, elements.empty() ? API_Box{} : box);
  for (const Element& e : elements) {
    const Polygon& p = e.memo.poly;
    const bool hasPoly = !p.Empty();
    Put(out, e.rec.Full());  // the host API's record, whole
    Put(out, Int32(hasPoly ? p.coords.size() : 0));
    Put(out, Int32(hasPoly ? p.pends.size() : 0));
    Put(out, Int32(hasPoly ? p.parcs.size() : 0));
    Put(out, Int32(e.memo.textContent.size()));
    if (hasPoly) {
      PutAll(out, p.coords);
      PutAll(out, p.pends);
      PutAll(out, p.parcs);
    }
    out.insert(out.end(), e.memo.textContent.begin(), e.memo.textContent.end());
  }
  return out;
}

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
  if (version != kDrawingDataVersion)
    return fail("version " + std::to_string(version) + ", expected " + std::to_string(kDrawingDataVersion));
  if (!r.Get(count) || !r.Get(d.scale) || !r.Get(d.box)) return fail("header cut short");
  if (count < 0) return fail("negative element count " + std::to_string(count));
  // Each element takes at least its record and four counts.
  constexpr size_t kMinElement = sizeof(HostElementRecord) + 4 * sizeof(Int32);
  if (size_t(count) > r.Left() / kMinElement)
    return fail(std::to_string(count) + " elements announced, room for " + std::to_string(r.Left() / kMinElement));
  d.elements.resize(size_t(count));
  for (Int32 i = 0; i < count; ++i) {
    const std::string where = "element " + std::to_string(i + 1) + ": ";
    Element& e = d.elements[size_t(i)];
    Int32 nCoords = 0, nPends = 0, nArcs = 0, nText = 0;
    HostElementRecord record;
    const bool hasRecord = r.Get(record);
    if (hasRecord) e.rec = record;
    if (!hasRecord || !r.Get(nCoords) || !r.Get(nPends) || !r.Get(nArcs) || !r.Get(nText))
      return fail(where + "cut short");
    if (!r.GetAll(nCoords, e.memo.poly.coords) || !r.GetAll(nPends, e.memo.poly.pends) ||
        !r.GetAll(nArcs, e.memo.poly.parcs))
      return fail(where + "polygon of " + std::to_string(nCoords) + " points, " + std::to_string(nPends) +
                  " contour ends and " + std::to_string(nArcs) + " arcs does not fit in the data");
    std::string why;
    if (!PolygonFits(e.memo.poly, why)) return fail(where + "polygon: " + why);
    if (!r.GetText(nText, e.memo.textContent))
      return fail(where + "text of " + std::to_string(nText) + " bytes does not fit in the data");
  }
  if (r.Left() != 0) return fail(std::to_string(r.Left()) + " bytes after the last element");
  out = std::move(d);
  return true;
}

}  // namespace SpHost
