// Number formatting and bounded printf; see TextFormat.hpp for the guarantees.
#include "SpText/TextFormat.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Drops trailing zeros of a "%.6f" text and the point when no digit is left after it.
void TrimNumberText(char* text) {
  // "2.500000" becomes "2.5" and "3.000000" becomes "3". A text without a point, such as "inf",
  // stays as it is.
  char* point = std::strchr(text, '.');
  if (point == nullptr) return;
  char* end = text + std::strlen(text);
  while (end > point + 1 && end[-1] == '0') --end;
  if (end == point + 1) end = point;
  *end = '\0';
}

}  // namespace

char* NumToText(char* buffer, std::size_t size, double value) {
  if (buffer == nullptr || size == 0) return nullptr;
  int n = std::snprintf(buffer, size, "%.6f", value);
  // snprintf returns the length the whole text needs, so n >= size means the text was cut. A cut
  // number would read as another value, so the buffer is emptied instead.
  if (n < 0 || static_cast<std::size_t>(n) >= size) {
    buffer[0] = '\0';
    return nullptr;
  }
  TrimNumberText(buffer);
  return buffer;
}

std::string NumToString(double value) {
  char buffer[kNumTextMax];
  if (NumToText(buffer, value) == nullptr) {
    // Only non-finite values of an unusual C library could get here; print them whole.
    return std::to_string(value);
  }
  return buffer;
}

// Returns the number of characters stored, not the number needed as vsnprintf does: a text of 20
// characters in a buffer of 8 gives 7. Callers can use the result as a length within the buffer.
int StrVPrintf(char* buffer, std::size_t size, const char* format, va_list args) {
  if (buffer == nullptr || size == 0) return 0;
  int n = std::vsnprintf(buffer, size, format, args);
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  if (static_cast<std::size_t>(n) >= size - 1) return static_cast<int>(size - 1);
  return n;
}

int StrPrintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = StrVPrintf(buffer, size, format, args);
  va_end(args);
  return n;
}

void AppendFormat(std::string& text, const char* format, ...) {
  char buffer[16384];
  va_list args;
  va_start(args, format);
  int n = StrVPrintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A result longer than 16383 characters is appended cut, because n counts what the buffer really
  // holds.
  text.append(buffer, static_cast<std::size_t>(n));
}

void ThrowRuntimeError(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  StrVPrintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // runtime_error copies the text, so the local buffer may go out of scope.
  throw std::runtime_error(buffer);
}

int Sign(double value) {
  if (std::fabs(value) < kLengthTolerance) return 0;
  return value < 0 ? -1 : 1;
}

double PosFmod(double a, double b) {
  // trunc rounds toward zero, so a negative a leaves a negative remainder: a = -1 and b = 4 give
  // -1, which the next line turns into 3.
  double r = a - b * std::trunc(a / b);
  if (r < 0) r += b;
  // A remainder within kLengthTolerance below b counts as a full turn and becomes 0, so rounding
  // noise does not give a result of nearly b.
  if (b < r + kLengthTolerance) r = 0;
  return r;
}
