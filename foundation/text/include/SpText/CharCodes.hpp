// Conversions between the host's 8-bit character codes and UTF-16.
//
// Codes: 0 is the host's default 8-bit code (the add-on's working code), 11 the
// multibyte code of the script conversions, 99 UTF-8. The conversions themselves
// belong to the host's base library; these functions fix which codes are used and
// how buffers are sized and cut. A buffer is always terminated and a UTF-8 output
// is never cut inside a multi-byte sequence.
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/CharConv.hpp"

// Code 0 to UTF-8. With buffer null a new C-heap text of exactly the needed size is
// returned (the caller frees it); otherwise the buffer (cut to size - 1 bytes).
char* AnsiToUtf8(const char* text, char* buffer, std::size_t size);
// UTF-8 to code 0, in the same way.
char* Utf8ToAnsi(const char* text, char* buffer, std::size_t size);

// Code 0 / UTF-8 to UTF-16; size counts UTF-16 units of out. Returns the units written.
int AnsiToUtf16(GS::UniChar* out, const char* text, std::size_t size);
int Utf8ToUtf16(GS::UniChar* out, const char* text, std::size_t size);
// UTF-16 to code 0 / UTF-8; size counts bytes of out. Returns the bytes written.
int Utf16ToAnsi(char* out, const GS::UniChar* text, std::size_t size);
int Utf16ToUtf8(char* out, const GS::UniChar* text, std::size_t size);

// Code 11 to UTF-8 and back.
std::string MbsToUtf8(const char* text);
std::string Utf8ToMbs(const char* text);
// The same written back into text, cut to size - 1 bytes.
char* MbsToUtf8InPlace(char* text, std::size_t size);
char* Utf8ToMbsInPlace(char* text, std::size_t size);

// True when text holds at least one well-formed UTF-8 multi-byte sequence and no
// malformed one (a lead byte not followed by its continuation bytes). Other bytes of
// 0x80 and above are passed over. end, when given, receives where the scan stopped.
bool IsUtf8Text(const char* text, const char** end = nullptr);

// Both texts read in code 0 and compared as host strings: -1, 0 or 1.
int CompareUniText(const char* a, const char* b, bool caseSensitive);

// Lower-cases text in the host's default code, in place.
void LowerDefaultCode(std::string& text);
