// The growing text buffer.
#include "KlUi/TextBuf.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SpText/TextFormat.hpp"

namespace kl {

// A failed allocation is not reported here; text_ stays null and the next Grow tries again.
CTextBuf::CTextBuf() {
  text_ = static_cast<char*>(std::malloc(kStep));
  if (text_ != nullptr) {
    capacity_ = kStep;
    text_[0] = '\0';
  }
}

CTextBuf::~CTextBuf() { std::free(text_); }

// Makes room for add more bytes and the terminator. On failure it sets error_ and leaves the
// present text and capacity as they were.
bool CTextBuf::Grow(std::size_t add) {
  if (length_ + add + 1 <= capacity_ && text_ != nullptr) return true;
  // (2 x length + n + 16385) rounded down to a multiple of the step; guarded against wrapping.
  if (add > SIZE_MAX / 4 || length_ > SIZE_MAX / 4) {
    error_ = 1;
    return false;
  }
  // Rounding down loses at most kStep - 1, so the result still exceeds length + add + 1. With
  // length 16000 and add 1000 the sum is 49385, which gives 3 x 16384 = 49152.
  std::size_t want = (2 * length_ + add + kStep + 1) / kStep * kStep;
  // The result goes to its own variable because a failed realloc leaves the old block allocated,
  // and text_ must still point to it.
  char* grown = static_cast<char*>(std::realloc(text_, want));
  if (grown == nullptr) {
    error_ = 1;
    return false;
  }
  // A first block holds no text yet, so it needs its terminator.
  if (text_ == nullptr) grown[0] = '\0';
  text_ = grown;
  capacity_ = want;
  return true;
}

// A negative count means that bytes ends at its terminator. The returned pointer holds only until
// a later append moves the block; null means that nothing was added.
const char* CTextBuf::Append(const char* bytes, long count) {
  if (bytes == nullptr) bytes = "";
  std::size_t n = count < 0 ? std::strlen(bytes) : static_cast<std::size_t>(count);
  // Appending a part of this buffer's own text survives the reallocation.
  bool own = text_ != nullptr && bytes >= text_ && bytes < text_ + capacity_;
  std::size_t ownOffset = own ? static_cast<std::size_t>(bytes - text_) : 0;
  if (!Grow(n)) return nullptr;
  if (own) bytes = text_ + ownOffset;
  // Source and target may overlap when the buffer appends its own text, so memcpy would not do.
  std::memmove(text_ + length_, bytes, n);
  length_ += n;
  text_[length_] = '\0';
  return text_;
}

const char* CTextBuf::Printf(const char* format, ...) {
  char buffer[kPrintfSize];
  va_list args;
  va_start(args, format);
  int n = StrVPrintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return Append(buffer, n);
}

// The large work buffer lives on the heap to spare the stack, and is freed once Append has copied
// from it. The caller still ends args.
const char* CTextBuf::VPrintfLong(const char* format, va_list args) {
  char* buffer = static_cast<char*>(std::malloc(kPrintfLongSize));
  if (buffer == nullptr) {
    error_ = 1;
    return nullptr;
  }
  int n = StrVPrintf(buffer, kPrintfLongSize, format, args);
  const char* r = Append(buffer, n);
  std::free(buffer);
  return r;
}

const char* CTextBuf::PrintfLong(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* r = VPrintfLong(format, args);
  va_end(args);
  return r;
}

const char* CTextBuf::AppendNum(double value) {
  char buffer[kNumTextMax];
  // When NumToText gives no text, NumToString supplies it; its temporary string lives until Append
  // has copied it.
  if (NumToText(buffer, value) == nullptr) return Append(NumToString(value).c_str());
  return Append(buffer);
}

// The block and its capacity are kept for reuse, and an earlier error is forgotten.
void CTextBuf::Clear() {
  length_ = 0;
  if (text_ != nullptr) text_[0] = '\0';
  error_ = 0;
}

void CTextBuf::Reset() {
  Clear();
  if (text_ == nullptr) capacity_ = 0;
}

}  // namespace kl
