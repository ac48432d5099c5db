// Reading the UC257 item block. Every offset is checked against the block size
// before it is read; the count is checked with arithmetic that cannot wrap.
#include "UC/UC.hpp"

#include <stdexcept>

#include "GSRoot/CharConv.hpp"

namespace UC {
namespace {

UInt32 ReadU32(const unsigned char* p) {
  return static_cast<UInt32>(p[0]) | static_cast<UInt32>(p[1]) << 8 | static_cast<UInt32>(p[2]) << 16 |
         static_cast<UInt32>(p[3]) << 24;
}

UInt16 ReadU16(const unsigned char* p) { return static_cast<UInt16>(p[0] | p[1] << 8); }


// UTF-16 text up to its terminator or the end of the field; an unpaired
// surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const unsigned char* p, size_t bytes) {
  std::string out;
  const size_t units = bytes / 2;
  for (size_t i = 0; i < units; ++i) {
    UInt32 unit = ReadU16(p + 2 * i);
    if (unit == 0) break;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const UInt32 low = ReadU16(p + 2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        GS::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
    GS::AppendUtf8(out, unit);
  }
  return out;
}

}  // namespace

void UC257::SetData(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (bytes == nullptr || size < HeaderSize)
    throw std::invalid_argument("UC::UC257::SetData: block of " + std::to_string(size) + " bytes has no header");
  const UInt32 count = ReadU32(bytes + 8);
  if (count > (size - HeaderSize) / ItemSize)
    throw std::invalid_argument("UC::UC257::SetData: block of " + std::to_string(size) + " bytes cannot hold " +
                                std::to_string(count) + " items");
  std::vector<Entry> entries;
  entries.reserve(count);
  for (UInt32 i = 0; i < count; ++i) {
    const unsigned char* item = bytes + HeaderSize + static_cast<size_t>(i) * ItemSize;
    Entry entry;
    entry.text = Utf16ToUtf8(item, TextBytes);
    entry.flags = ReadU32(item + FlagsOffset);
    entry.icon1 = ReadU16(item + Icon1Offset);
    entry.icon2 = ReadU16(item + Icon2Offset);
    entry.value = static_cast<Int32>(ReadU32(item + ValueOffset));
    entries.push_back(entry);
  }
  DG::UserControl::SetData(data, size);
  entries_ = std::move(entries);
}

UC257::Entry UC257::GetItem(Int32 index) const {
  if (index < 1 || index > GetItemCount()) return Entry{};
  return entries_[static_cast<size_t>(index - 1)];
}

}  // namespace UC
