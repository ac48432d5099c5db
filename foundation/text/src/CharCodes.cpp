// Character-code conversions through the host's base library.
#include "SpText/CharCodes.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "GSRoot/UniString.hpp"

namespace {

// from-code text to to-code text through UTF-16; see AnsiToUtf8 for the buffer rules.
char* Convert(const char* text, char* buffer, std::size_t size, GSCharCode from, GSCharCode to) {
  // A null text is converted as the empty text, so the caller still gets a terminated result.
  if (text == nullptr) text = "";
  std::u16string wide = GS::ToUtf16(text, from);
  if (buffer == nullptr) {
    // The first call has no target and only measures; the second fills a block one byte larger
    // than that. The block comes from malloc, so the caller releases it with free, and null means
    // that the allocation failed.
    Int32 need = CHUnicode2ANSI(wide.c_str(), -1, nullptr, 0, to);
    char* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(need) + 1));
    if (out == nullptr) return nullptr;
    CHUnicode2ANSI(wide.c_str(), -1, out, need + 1, to);
    return out;
  }
  if (size == 0) return buffer;
  CHUnicode2ANSI(wide.c_str(), -1, buffer, static_cast<Int32>(size), to);
  // The conversion may use the whole buffer, so the terminator is forced into the last byte: a
  // text that does not fit is cut.
  buffer[size - 1] = '\0';
  return buffer;
}

int ToWide(GS::UniChar* out, const char* text, std::size_t size, GSCharCode code) {
  if (out == nullptr || size == 0) return 0;
  if (text == nullptr) text = "";
  Int32 total = CHANSI2Unicode(text, -1, out, static_cast<Int32>(size), code);
  out[size - 1] = 0;
  // The conversion's count can reach or exceed size when the text was cut; the result is then the
  // number of units before the forced terminator. With size 8, a count of 5 returns 5 and a count
  // of 12 returns 7.
  return total < static_cast<Int32>(size) ? total : static_cast<int>(size - 1);
}

int FromWide(char* out, const GS::UniChar* text, std::size_t size, GSCharCode code) {
  if (out == nullptr || size == 0) return 0;
  static const GS::UniChar kEmpty[1] = {0};
  if (text == nullptr) text = kEmpty;
  CHUnicode2ANSI(text, -1, out, static_cast<Int32>(size), code);
  out[size - 1] = '\0';
  // Counts the bytes really left in out after a cut, not the characters: one accented letter in
  // UTF-8 counts as two.
  return static_cast<int>(std::strlen(out));
}

}  // namespace

char* AnsiToUtf8(const char* text, char* buffer, std::size_t size) {
  return Convert(text, buffer, size, CC_Default, CC_UTF8);
}

char* Utf8ToAnsi(const char* text, char* buffer, std::size_t size) {
  return Convert(text, buffer, size, CC_UTF8, CC_Default);
}

int AnsiToUtf16(GS::UniChar* out, const char* text, std::size_t size) {
  return ToWide(out, text, size, CC_Default);
}
int Utf8ToUtf16(GS::UniChar* out, const char* text, std::size_t size) {
  return ToWide(out, text, size, CC_UTF8);
}
int Utf16ToAnsi(char* out, const GS::UniChar* text, std::size_t size) {
  return FromWide(out, text, size, CC_Default);
}
int Utf16ToUtf8(char* out, const GS::UniChar* text, std::size_t size) {
  return FromWide(out, text, size, CC_UTF8);
}

std::string MbsToUtf8(const char* text) {
  return GS::UniString(text, CC_WestEuropean).ToCStr(CC_UTF8).Str();
}

std::string Utf8ToMbs(const char* text) {
  return GS::UniString(text, CC_UTF8).ToCStr(CC_WestEuropean).Str();
}

char* MbsToUtf8InPlace(char* text, std::size_t size) {
  if (text == nullptr || size == 0) return text;
  // Source and target are the same memory, so the conversion reads from a copy. size is the
  // capacity of text, not its length, because the UTF-8 form can be longer than the original.
  std::string copy = text;
  return Convert(copy.c_str(), text, size, CC_WestEuropean, CC_UTF8);
}

char* Utf8ToMbsInPlace(char* text, std::size_t size) {
  if (text == nullptr || size == 0) return text;
  std::string copy = text;
  return Convert(copy.c_str(), text, size, CC_UTF8, CC_WestEuropean);
}

bool IsUtf8Text(const char* text, const char** end) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  bool sawSequence = false;
  bool ok = true;
  while (*p != 0) {
    unsigned char c = *p;
    // The high bits of a lead byte tell how many continuation bytes must follow: 0xC3 asks for
    // one, 0xE2 for two, 0xF0 for three.
    int follow = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (follow == 0) {
      ++p;
      continue;
    }
    for (int k = 1; k <= follow; ++k) {
      if ((p[k] & 0xC0) != 0x80) {  // also stops at the terminator
        ok = false;
        break;
      }
    }
    // p still stands on the lead byte of the broken sequence, so end shows the caller where the
    // valid part stops.
    if (!ok) break;
    sawSequence = true;
    p += follow + 1;
  }
  if (end != nullptr) *end = reinterpret_cast<const char*>(p);
  // Plain ASCII yields false although nothing in it is broken: at least one multi-byte sequence
  // must have been seen.
  return ok && sawSequence;
}

int CompareUniText(const char* a, const char* b, bool caseSensitive) {
  GS::UniString ua(a, CC_Default);
  GS::UniString ub(b, CC_Default);
  int r = ua.Compare(ub, caseSensitive ? GS::CaseSensitive : GS::CaseInsensitive);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void LowerDefaultCode(std::string& text) {
  if (!text.empty()) CHtoLower(text.data(), CC_Default);
}
