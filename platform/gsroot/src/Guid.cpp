// Text form, order and generation of GS::Guid. The text groups follow the field
// order: time_low (8 digits), time_mid (4), time_hi_and_version (4), the two
// clock bytes (4) and the six node bytes (12).
#include "GSRoot/Guid.hpp"

#include <random>

namespace GS {

const Guid NULLGuid;

namespace {

constexpr std::size_t kGuidTextLength = 36;  // 32 digits and 4 dashes

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The 16 bytes in text order (numbers most significant byte first).
void ToTextBytes(const Guid& g, UInt8 out[16]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UInt8>(g.time_low >> (24 - 8 * i));
  out[4] = static_cast<UInt8>(g.time_mid >> 8);
  out[5] = static_cast<UInt8>(g.time_mid);
  out[6] = static_cast<UInt8>(g.time_hi_and_version >> 8);
  out[7] = static_cast<UInt8>(g.time_hi_and_version);
  out[8] = g.clock_seq_hi_and_reserved;
  out[9] = g.clock_seq_low;
  for (int i = 0; i < 6; ++i) out[10 + i] = g.node[i];
}

Guid FromTextBytes(const UInt8 b[16]) {
  Guid g;
  g.time_low = (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | UInt32(b[3]);
  g.time_mid = static_cast<UInt16>((b[4] << 8) | b[5]);
  g.time_hi_and_version = static_cast<UInt16>((b[6] << 8) | b[7]);
  g.clock_seq_hi_and_reserved = b[8];
  g.clock_seq_low = b[9];
  for (int i = 0; i < 6; ++i) g.node[i] = b[10 + i];
  return g;
}

bool IsDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

std::string Guid::ToString() const {
  static const char kDigits[] = "0123456789ABCDEF";
  UInt8 bytes[16];
  ToTextBytes(*this, bytes);
  std::string text;
  text.reserve(kGuidTextLength);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

bool Guid::FromString(std::string_view text) {
  if (text.size() == kGuidTextLength + 2 && text.front() == '{' && text.back() == '}')
    text = text.substr(1, kGuidTextLength);
  if (text.size() != kGuidTextLength) return false;
  UInt8 bytes[16];
  int nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsDashPosition(i)) {
      if (text[i] != '-') return false;
      continue;
    }
    int v = HexValue(text[i]);
    if (v < 0) return false;
    if (nibble % 2 == 0)
      bytes[nibble / 2] = static_cast<UInt8>(v << 4);
    else
      bytes[nibble / 2] = static_cast<UInt8>(bytes[nibble / 2] | v);
    ++nibble;
  }
  *this = FromTextBytes(bytes);
  return true;
}

Guid Guid::Parse(std::string_view text) {
  Guid g;
  g.FromString(text);
  return g;
}

bool Guid::IsNull() const { return Compare(NULLGuid) == 0; }

Guid Guid::Generate() {
  static std::mt19937_64 engine{std::random_device{}()};
  UInt8 bytes[16];
  for (int i = 0; i < 16; i += 8) {
    UInt64 r = engine();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<UInt8>(r >> (8 * k));
  }
  bytes[6] = static_cast<UInt8>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<UInt8>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return FromTextBytes(bytes);
}

// The text order field by field: the numbers as numbers are their bytes most
// significant first, and the clock and node bytes are stored in text order.
std::size_t Guid::Hash() const {
  UInt8 bytes[16];
  ToTextBytes(*this, bytes);
  std::size_t h = 1469598103934665603ull;  // FNV-1a
  for (UInt8 b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace GS
