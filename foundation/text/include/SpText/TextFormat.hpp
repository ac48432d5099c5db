// Number formatting, bounded printf and two small numeric helpers.
//
// Every function that fills a caller's buffer terminates it. Texts cut to fit a
// buffer are acceptable for messages (StrPrintf reports the cut), but a number is
// never cut: NumToText fails instead of handing out a shorter, different number.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

// The add-on's length tolerance: lengths closer than this are equal.
constexpr double kLengthTolerance = 1e-5;

// Longest "%.6f" text of any finite double (sign, 309 digits, point, 6 decimals) plus
// the terminator; a buffer of this size always holds NumToText's output.
constexpr std::size_t kNumTextMax = 320;

// Writes value with "%.6f", then drops trailing zeros and a point left without
// digits (1.5, 2, 0, -0). Returns buffer, or null with buffer emptied when the full
// text does not fit into size bytes (a number is never cut).
char* NumToText(char* buffer, std::size_t size, double value);
template <std::size_t N>
char* NumToText(char (&buffer)[N], double value) {
  return NumToText(buffer, N, value);
}
// The same into a std::string (always succeeds).
std::string NumToString(double value);

// Formats into buffer, always terminated. Returns the text's length, or size - 1
// when it was cut (also when it would have filled the buffer exactly). With size 0
// nothing is written and 0 is returned.
int StrPrintf(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int StrVPrintf(char* buffer, std::size_t size, const char* format, va_list args);

// Formats into a 16384-byte buffer (cut to 16383 characters) and appends to text.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a 4096-byte buffer (cut to 4095 characters) and throws std::runtime_error.
[[noreturn]] void ThrowRuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 0 when |value| < kLengthTolerance, else -1 or 1.
int Sign(double value);

// a modulo b (b > 0) in [0, b); a result within kLengthTolerance of b becomes 0.
double PosFmod(double a, double b);
