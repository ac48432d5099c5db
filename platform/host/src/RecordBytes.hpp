// How much of a fixed-size record is used. Internal to sp_host.
#pragma once
#include <cstddef>
#include <cstring>

#include "GSRoot/Definitions.hpp"

namespace SpHost {

// The record's bytes up to and with its last one that is not zero. Most of a large
// record is its zero tail: that is passed over eight words at a time, the rest byte
// by byte.
inline size_t UsedBytes(const void* record, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(record);
  constexpr size_t kWord = sizeof(UInt64), kBlock = 8 * kWord;
  while (size >= kBlock) {
    UInt64 any = 0;
    for (size_t at = size - kBlock; at < size; at += kWord) {
      UInt64 word = 0;
      std::memcpy(&word, bytes + at, kWord);
      any |= word;
    }
    if (any != 0) break;
    size -= kBlock;
  }
  while (size > 0 && bytes[size - 1] == 0) --size;
  return size;
}

}  // namespace SpHost
