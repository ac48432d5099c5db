// The counted text list: never writes past its capacity nor reads past its size,
// and a count larger than the entries the bytes can hold makes the list invalid.
#include <cstring>

#include "KlHost/ChunkStore.hpp"

namespace kl {
namespace {
constexpr UInt32 kListHeaderSize = 16;
constexpr UInt32 kEntryHeaderSize = 4;
UInt64 PadTo8(UInt64 n) { return (n + 7) & ~UInt64(7); }
}  // namespace

UInt32 StringArrayToBuffer(const std::vector<std::string>& texts, void* buffer, UInt32 capacity) {
  UInt64 need = kListHeaderSize;
  for (const std::string& t : texts) need += kEntryHeaderSize + std::strlen(t.c_str());
  need = PadTo8(need);
  if (need > 0xFFFFFFFFu) return 0;
  if (buffer == nullptr) return static_cast<UInt32>(need);
  if (need > capacity) return 0;  // nothing is written past the capacity
  unsigned char* p = static_cast<unsigned char*>(buffer);
  std::memset(p, 0, kListHeaderSize);
  const UInt32 count = static_cast<UInt32>(texts.size());
  std::memcpy(p, &count, 4);
  UInt32 at = kListHeaderSize;
  for (const std::string& t : texts) {
    const UInt32 len = static_cast<UInt32>(std::strlen(t.c_str()));
    std::memcpy(p + at, &len, 4);
    std::memcpy(p + at + 4, t.data(), len);
    at += kEntryHeaderSize + len;
  }
  std::memset(p + at, 0, static_cast<std::size_t>(need - at));
  const UInt32 total = static_cast<UInt32>(need);
  std::memcpy(p + 4, &total, 4);
  return total;
}

UInt32 StringArrayFromBuffer(std::vector<std::string>& texts, const void* buffer, UInt32 size) {
  texts.clear();
  if (buffer == nullptr || size < kListHeaderSize) return 0;
  const unsigned char* p = static_cast<const unsigned char*>(buffer);
  UInt32 count = 0, total = 0;
  std::memcpy(&count, p, 4);
  std::memcpy(&total, p + 4, 4);
  if (total < kListHeaderSize || size < total) return 0;
  if (count > (total - kListHeaderSize) / kEntryHeaderSize) return 0;  // more entries than bytes
  texts.resize(count);
  UInt32 at = kListHeaderSize;
  for (UInt32 i = 0; i < count; ++i) {
    if (total - at < kEntryHeaderSize) break;
    UInt32 len = 0;
    std::memcpy(&len, p + at, 4);
    if (len > total - at - kEntryHeaderSize) break;
    texts[i].assign(reinterpret_cast<const char*>(p + at + 4), len);
    at += kEntryHeaderSize + len;
  }
  return total;
}

}  // namespace kl
