// kl::CTextBuf: the growing text buffer in which XML, listings and messages are composed.
//
// Invariant: while storage exists, text[length] is 0. Growth at least doubles the
// storage in 16384-byte steps, so appending n bytes costs amortised O(n). A failed
// growth leaves the text as it was and sets the error flag until Clear or Reset.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace kl {

class CTextBuf {
 public:
  static constexpr std::size_t kStep = 16384;           // initial storage and growth step
  static constexpr std::size_t kPrintfSize = 4096;       // Printf's buffer
  static constexpr std::size_t kPrintfLongSize = 32000;  // PrintfLong's buffer

  CTextBuf();
  ~CTextBuf();
  CTextBuf(const CTextBuf&) = delete;
  CTextBuf& operator=(const CTextBuf&) = delete;

  // Appends count bytes (-1: up to the terminating zero); the text, or null on failure.
  const char* Append(const char* bytes, long count = -1);
  const char* Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* PrintfLong(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* VPrintfLong(const char* format, va_list args);
  // The number with "%.6f" less trailing zeros and a bare point (1.5, 2, 0).
  const char* AppendNum(double value);
  void Clear();  // empty text; storage kept; error cleared
  void Reset();  // as Clear; capacity 0 when there is no storage

  const char* GetText() const { return text_; }
  std::size_t GetLength() const { return length_; }
  std::size_t GetCapacity() const { return capacity_; }
  int GetError() const { return error_; }

 private:
  bool Grow(std::size_t add);
  char* text_ = nullptr;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
  int error_ = 0;
};

}  // namespace kl
