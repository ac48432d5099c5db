// Character-code conversions. Windows-1252 is a full table of 256 entries: the
// five bytes that code leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// control characters of the same number, so every byte survives a round trip.
// UTF-8 is decoded strictly (no overlongs, no surrogates, nothing above U+10FFFF);
// each maximal invalid subpart becomes one U+FFFD.
#include "GSRoot/CharConv.hpp"

#include <cstring>

namespace {

using GS::UniChar;

constexpr UniChar kReplacement = 0xFFFD;

const UniChar kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

UniChar Cp1252ToUnicode(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : UniChar(b);
}

// The Windows-1252 byte for a character, or -1 when the code has none.
int UnicodeToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

bool IsUtf8(GSCharCode code) { return code == CC_UTF8; }

// Decodes one UTF-8 sequence at s[0..n). Returns the bytes used (at least 1) and
// sets valid; an invalid sequence uses its maximal invalid subpart.
std::size_t DecodeUtf8(const unsigned char* s, std::size_t n, char32_t& cp, bool& valid) {
  valid = false;
  cp = kReplacement;
  unsigned char b = s[0];
  if (b < 0x80) {
    cp = b;
    valid = true;
    return 1;
  }
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    cp = kReplacement;
    return 1;
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= n) break;
    unsigned char c = s[i];
    if (c < lo || c > hi) break;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (i <= need) {
    cp = kReplacement;
    return i;
  }
  valid = true;
  return need + 1;
}


void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += UniChar(c);
  } else {
    c -= 0x10000;
    out += UniChar(0xD800 + (c >> 10));
    out += UniChar(0xDC00 + (c & 0x3FF));
  }
}

// The characters of a UTF-16 text, one at a time; unpaired surrogates come out
// as U+FFFD with isolated set.
template <class F>
void ForEachChar(std::u16string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
      f(c, false);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      f(char32_t(kReplacement), true);
    } else {
      f(c, false);
    }
  }
}

// Encodes one character; "?" when the code cannot hold it.
void AppendEncoded(std::string& out, char32_t c, bool isolatedSurrogate, GSCharCode code) {
  if (IsUtf8(code)) {
    GS::AppendUtf8(out, c);
    return;
  }
  int b = isolatedSurrogate ? -1 : UnicodeToCp1252(c);
  out += b < 0 ? '?' : char(b);
}

std::size_t Length(const char* s, Int32 len) { return len < 0 ? std::strlen(s) : std::size_t(len); }
std::size_t Length(const UniChar* s, Int32 len) {
  if (len >= 0) return std::size_t(len);
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // namespace

namespace GS {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}


std::u16string ToUtf16(std::string_view text, GSCharCode code) {
  std::u16string out;
  out.reserve(text.size());
  if (!IsUtf8(code)) {
    for (unsigned char b : text) out += Cp1252ToUnicode(b);
    return out;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    bool valid;
    i += DecodeUtf8(s + i, text.size() - i, cp, valid);
    AppendUtf16(out, cp);
  }
  return out;
}

std::string FromUtf16(std::u16string_view text, GSCharCode code) {
  std::string out;
  out.reserve(text.size());
  ForEachChar(text, [&](char32_t c, bool isolated) { AppendEncoded(out, c, isolated, code); });
  return out;
}

}  // namespace GS

Int32 CHANSI2Unicode(const char* src, Int32 srcLen, GS::UniChar* dst, Int32 dstCapacity, GSCharCode code) {
  if (src == nullptr) {
    if (dst != nullptr && dstCapacity > 0) dst[0] = 0;
    return 0;
  }
  std::u16string all = GS::ToUtf16(std::string_view(src, Length(src, srcLen)), code);
  if (dst != nullptr && dstCapacity > 0) {
    std::size_t n = all.size() < std::size_t(dstCapacity) ? all.size() : std::size_t(dstCapacity - 1);
    if (n > 0 && n < all.size() && all[n - 1] >= 0xD800 && all[n - 1] <= 0xDBFF) --n;  // keep pairs whole
    std::memcpy(dst, all.data(), n * sizeof(GS::UniChar));
    dst[n] = 0;
  }
  return Int32(all.size());
}

Int32 CHUnicode2ANSI(const GS::UniChar* src, Int32 srcLen, char* dst, Int32 dstCapacity, GSCharCode code) {
  if (src == nullptr) {
    if (dst != nullptr && dstCapacity > 0) dst[0] = 0;
    return 0;
  }
  std::u16string_view text(src, Length(src, srcLen));
  std::string all;
  std::size_t fits = 0;  // bytes of whole characters that fit the buffer
  std::size_t room = (dst != nullptr && dstCapacity > 0) ? std::size_t(dstCapacity - 1) : 0;
  ForEachChar(text, [&](char32_t c, bool isolated) {
    AppendEncoded(all, c, isolated, code);
    if (all.size() <= room) fits = all.size();
  });
  if (dst != nullptr && dstCapacity > 0) {
    std::memcpy(dst, all.data(), fits);
    dst[fits] = 0;
  }
  return Int32(all.size());
}

namespace {

void MapCase(char* text, GSCharCode code, GS::UniChar (*map)(GS::UniChar)) {
  if (text == nullptr) return;
  if (!IsUtf8(code)) {
    for (char* p = text; *p != 0; ++p) {
      int b = UnicodeToCp1252(map(Cp1252ToUnicode(static_cast<unsigned char>(*p))));
      if (b >= 0) *p = char(b);
    }
    return;
  }
  // UTF-8 in place: a character is replaced only by one of the same byte length;
  // invalid bytes stay as they are.
  std::size_t n = std::strlen(text);
  auto* s = reinterpret_cast<unsigned char*>(text);
  for (std::size_t i = 0; i < n;) {
    char32_t cp;
    bool valid;
    std::size_t used = DecodeUtf8(s + i, n - i, cp, valid);
    if (valid && cp < 0x10000) {
      std::string enc;
      GS::AppendUtf8(enc, map(GS::UniChar(cp)));
      if (enc.size() == used) std::memcpy(text + i, enc.data(), used);
    }
    i += used;
  }
}

}  // namespace

void CHtoLower(char* text, GSCharCode code) { MapCase(text, code, GS::ToLowerChar); }
void CHtoUpper(char* text, GSCharCode code) { MapCase(text, code, GS::ToUpperChar); }
