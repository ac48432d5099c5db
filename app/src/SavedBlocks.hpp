// Reading a saved model's elements as the project file holds them, for the demo's
// text dumps (elements.txt, boards.txt): the add-on's data blocks by chunk, their
// fields, the relation records and the objects' parameters. Every byte taken from a
// block is checked against the block's length; a missing field reads as zero.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SpHost/Model.hpp"

namespace spapp::saved {

// The data blocks' image: a 32-byte header, then chunks of a 24-byte header (tag,
// length, version, sign, 0, padded length, 0) and their data padded to 8.
constexpr std::size_t kImageHeader = 32;
constexpr std::size_t kChunkHeader = 24;
// "FRRE": an 8-byte header (count, version), then 36-byte records {type, flags, 0,
// GUID at 8, reserved}.
constexpr std::size_t kFrreHeader = 8;
constexpr std::size_t kFrreRecord = 36;

using Bytes = std::vector<unsigned char>;

// The first chunk with the tag in any of the element's images: whether there is
// one, its version and its data.
struct SavedChunk {
  bool found = false;
  UInt32 version = 0;
  std::vector<unsigned char> data;
};
inline SavedChunk FindChunk(const SpHost::Element& e, const char* tag) {
  for (const auto& [addOn, block] : e.userData()) {
    const std::vector<char>& image = block.bytes;
    for (std::size_t at = kImageHeader; at + kChunkHeader <= image.size();) {
      UInt32 length, version, padded;
      std::memcpy(&length, image.data() + at + 4, sizeof length);
      std::memcpy(&version, image.data() + at + 8, sizeof version);
      std::memcpy(&padded, image.data() + at + 16, sizeof padded);
      if (padded < length || padded > image.size() - at - kChunkHeader) break;
      if (std::memcmp(image.data() + at, tag, 4) == 0) {
        const char* data = image.data() + at + kChunkHeader;
        return SavedChunk{true, version, Bytes(data, data + length)};
      }
      at += kChunkHeader + padded;
    }
  }
  return SavedChunk{};
}

// The data of the first chunk with the tag in any of the element's images; empty when none.
inline Bytes Chunk(const SpHost::Element& e, const char* tag) { return FindChunk(e, tag).data; }

template <class T>
T At(const Bytes& b, std::size_t at) {
  T v{};
  if (at + sizeof v <= b.size()) std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// A text field ending within its size.
inline std::string Text(const Bytes& b, std::size_t at, std::size_t size) {
  if (at + size > b.size()) return std::string();
  const char* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, size));
}

inline std::string Guid(const API_Guid& g) { return GS::Guid(g).ToString(); }

// A parameter of a saved element, held by value: the project's lists are read
// through Find, so a loaded project's lists stay packed (reading them through
// their records would make every record of every list the dumps look into, tens
// of megabytes for the demo's house). Compares with nullptr as a pointer does.
class FoundParam {
 public:
  FoundParam() = default;
  explicit FoundParam(const SpHost::Param& p) : p_(p) {}
  explicit FoundParam(SpHost::Param&& p) : p_(std::move(p)) {}
  const SpHost::Param* operator->() const { return &*p_; }
  const SpHost::Param& operator*() const { return *p_; }
  friend bool operator==(const FoundParam& f, std::nullptr_t) { return !f.p_; }
  friend bool operator!=(const FoundParam& f, std::nullptr_t) { return f.p_.has_value(); }

 private:
  std::optional<SpHost::Param> p_;
};

inline FoundParam Param(const SpHost::Element& e, const char* name) {
  SpHost::Param p;
  if (!e.memo().params.Find(name, p)) return FoundParam();
  return FoundParam(std::move(p));
}

inline double Number(const SpHost::Element& e, const char* name) {
  const FoundParam p = Param(e, name);
  return p != nullptr && !p->IsArray() && !p->IsText() ? p->rec.value.real : 0.0;
}

inline std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

inline std::string TextParam(const SpHost::Element& e, const char* name) {
  const FoundParam p = Param(e, name);
  if (p == nullptr || !p->IsText() || p->IsArray()) return std::string();
  std::u16string s;
  for (char16_t c : p->rec.value.uStr) {
    if (c == 0) break;
    s += c;
  }
  return Ascii(s);
}

// A number with four decimals, a negative zero written as zero.
inline std::string Fixed(double v) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(4);
  s << (std::fabs(v) < 5e-5 ? 0.0 : v);
  return s.str();
}

// The relations of an element's "FRRE": {type, GUID} in record order.
inline std::vector<std::pair<Int32, API_Guid>> Relations(const SpHost::Element& e) {
  std::vector<std::pair<Int32, API_Guid>> out;
  const Bytes frre = Chunk(e, "FRRE");
  const UInt32 count = At<UInt32>(frre, 0);
  for (UInt64 i = 0; i < count && kFrreHeader + (i + 1) * kFrreRecord <= frre.size(); ++i) {
    const std::size_t at = kFrreHeader + std::size_t(i) * kFrreRecord;
    out.emplace_back(At<Int32>(frre, at), At<API_Guid>(frre, at + 8));
  }
  return out;
}

}  // namespace spapp::saved
