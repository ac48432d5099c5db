// Conversions between the host's 8-bit character codes and UTF-16.
// Codes: 0 (the default code) and 11 are Windows-1252 here, 99 is UTF-8; any other
// code is treated as the default code. Conversions never fail: a byte sequence
// that is not valid UTF-8 becomes U+FFFD (one per maximal invalid subpart), and a
// character that the target code cannot hold becomes '?'. Output buffers are
// always terminated when they have room, and never receive a cut UTF-8 sequence.
#pragma once
#include <string>
#include <string_view>

#include "GSRoot/Definitions.hpp"

namespace GS {
using UniChar = char16_t;
}

using GSCharCode = Int32;
constexpr GSCharCode CC_Default = 0;      // the host's default 8-bit code (Windows-1252)
constexpr GSCharCode CC_WestEuropean = 11;  // the multibyte code of the script conversions (Windows-1252)
constexpr GSCharCode CC_UTF8 = 99;

// 8-bit text of the given code to UTF-16. srcLen -1 reads up to the zero byte.
// Writes at most dstCapacity - 1 units and a terminating zero; with dst null only
// measures. Returns the number of UTF-16 units of the whole conversion (not cut).
Int32 CHANSI2Unicode(const char* src, Int32 srcLen, GS::UniChar* dst, Int32 dstCapacity,
                     GSCharCode code = CC_Default);

// UTF-16 to 8-bit text of the given code. srcLen -1 reads up to the zero unit.
// Writes at most dstCapacity - 1 bytes (never a partial UTF-8 sequence) and a
// terminating zero; with dst null only measures. Returns the bytes of the whole
// conversion (not cut). Unpaired surrogates become U+FFFD in UTF-8, '?' otherwise.
Int32 CHUnicode2ANSI(const GS::UniChar* src, Int32 srcLen, char* dst, Int32 dstCapacity,
                     GSCharCode code = CC_Default);

// Lower-cases a zero-terminated text of the given code in place (letters of
// Windows-1252, respectively the Latin, Greek and Cyrillic letters in UTF-8).
void CHtoLower(char* text, GSCharCode code = CC_Default);
void CHtoUpper(char* text, GSCharCode code = CC_Default);

// The host's order of texts (names in lists, popups): two zero-terminated
// texts of the code compared without regard to case and, when they are equal so,
// with regard to case, so that only equal texts give 0. Returns -1, 0 or 1.
Int32 CHCompareTexts(const char* a, const char* b, GSCharCode code = CC_Default);

namespace GS {
// Appends one code point as UTF-8 (1 to 4 bytes); the caller checks its range.
void AppendUtf8(std::string& out, char32_t codePoint);
// Whole-string forms of the same conversions.
std::u16string ToUtf16(std::string_view text, GSCharCode code);
std::string FromUtf16(std::u16string_view text, GSCharCode code);
// Simple one-to-one case mapping of one UTF-16 unit (Latin, Greek, Cyrillic).
UniChar ToLowerChar(UniChar c);
UniChar ToUpperChar(UniChar c);
}  // namespace GS
