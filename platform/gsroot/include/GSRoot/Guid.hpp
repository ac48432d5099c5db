// GS::Guid: the 16-byte identifier of every element, attribute, library part and
// palette. Its bytes are laid out exactly like the host record API_Guid (a 32-bit
// and two 16-bit numbers in machine order, then eight single bytes), so the two
// convert into each other by copying. The text form is upper-case hexadecimal
// 8-4-4-4-12 without braces; parsing also accepts braces and lower case.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "GSRoot/Definitions.hpp"

namespace GS {

// A text that is not a GUID (the base library's own error range).
constexpr GSErrCode GuidTextError = GSErrCode(0x81200001);

namespace Detail {
// A host GUID record: 16 trivially copyable bytes with the fields time_low and node.
template <class T, class = void>
struct IsGuidRecord : std::false_type {};
template <class T>
struct IsGuidRecord<T, std::void_t<decltype(std::declval<T&>().time_low), decltype(std::declval<T&>().node)>>
    : std::bool_constant<sizeof(T) == 16 && std::is_trivially_copyable_v<T>> {};
}  // namespace Detail

class Guid {
 public:
  UInt32 time_low = 0;
  UInt16 time_mid = 0;
  UInt16 time_hi_and_version = 0;
  UInt8 clock_seq_hi_and_reserved = 0;
  UInt8 clock_seq_low = 0;
  UInt8 node[6] = {0, 0, 0, 0, 0, 0};

  Guid() = default;  // the null GUID

  // From and to the host's API_Guid (any 16-byte record of the same fields).
  template <class G, std::enable_if_t<Detail::IsGuidRecord<G>::value && !std::is_same_v<G, Guid>, int> = 0>
  Guid(const G& record) { std::memcpy(this, &record, sizeof(Guid)); }
  template <class G, std::enable_if_t<Detail::IsGuidRecord<G>::value && !std::is_same_v<G, Guid>, int> = 0>
  operator G() const {
    G record;
    std::memcpy(&record, this, sizeof(Guid));
    return record;
  }

  // Upper-case 8-4-4-4-12 text, no braces: "020A5A16-0C48-4A12-B444-34D2098DD3A7".
  std::string ToString() const;
  // Parses 32 hexadecimal digits in 8-4-4-4-12 groups, either case, optionally in
  // braces, with nothing before or after. False (and this unchanged) on any other text.
  bool FromString(std::string_view text);
  // The parsed GUID, or the null GUID when the text is not a GUID.
  static Guid Parse(std::string_view text);
  // The host's names of the same: NoError, or GuidTextError (this unchanged).
  GSErrCode ConvertFromString(std::string_view text) { return FromString(text) ? NoError : GuidTextError; }
  std::string ConvertToString() const { return ToString(); }

  bool IsNull() const;
  void Clear() { *this = Guid(); }
  // A fresh random (version 4) GUID.
  static Guid Generate();

  // Total order: time_low, time_mid, time_hi_and_version, then the eight bytes.
  // Inline: element lookups compare GUIDs millions of times.
  int Compare(const Guid& other) const {
    if (time_low != other.time_low) return time_low < other.time_low ? -1 : 1;
    if (time_mid != other.time_mid) return time_mid < other.time_mid ? -1 : 1;
    if (time_hi_and_version != other.time_hi_and_version) return time_hi_and_version < other.time_hi_and_version ? -1 : 1;
    // The clock and node bytes in text order, as unsigned bytes.
    const int c = std::memcmp(&clock_seq_hi_and_reserved, &other.clock_seq_hi_and_reserved, 8);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Equal GUIDs are equal in all sixteen bytes (the fields leave no padding).
  bool operator==(const Guid& o) const { return std::memcmp(this, &o, 16) == 0; }
  bool operator!=(const Guid& o) const { return !(*this == o); }
  bool operator<(const Guid& o) const { return Compare(o) < 0; }
  bool operator>(const Guid& o) const { return Compare(o) > 0; }
  bool operator<=(const Guid& o) const { return Compare(o) <= 0; }
  bool operator>=(const Guid& o) const { return Compare(o) >= 0; }

  std::size_t Hash() const;
};
static_assert(sizeof(Guid) == 16, "GS::Guid is 16 bytes, like API_Guid");

extern const Guid NULLGuid;

}  // namespace GS

template <>
struct std::hash<GS::Guid> {
  std::size_t operator()(const GS::Guid& g) const noexcept { return g.Hash(); }
};
