// Building the UC257 popup block. All writes go through Item(index) with an
// index below the header's count, so they stay inside the allocated block;
// sizes are computed with a bound on the count that keeps them from wrapping.
#include "KlUi/IconList.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "DG/UserControl.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/Tokens.hpp"
#include "UC/UC.hpp"

namespace kl {
namespace {

// Text given to items that were never set, so that the popup shows the gap.
const char kUnsetItemText[] = "Unintialized item!!!";
// Longest text FillIconListFromText splits (characters, without terminator).
constexpr std::size_t kFillTextChars = 4095;

// Stores the lowest byte first whatever the machine's byte order, one byte at a time so that p
// needs no alignment: 100 becomes 64 00 00 00 in hex.
void Put32(unsigned char* p, UInt32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, UInt16 v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
// The shifts run on an unsigned copy, so a negative value keeps its two's complement bytes: -1
// gives eight FF bytes.
void Put64(unsigned char* p, std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}
UInt32 Get32(const unsigned char* p) {
  return static_cast<UInt32>(p[0]) | static_cast<UInt32>(p[1]) << 8 | static_cast<UInt32>(p[2]) << 16 |
         static_cast<UInt32>(p[3]) << 24;
}
UInt16 Get16(const unsigned char* p) { return static_cast<UInt16>(p[0] | p[1] << 8); }

// A failed lookup gives module 0; the item is still written.
std::int64_t OwnResourceModule() {
  Int32 module = 0;
  if (HostResourceModule(&module) != NoError) return 0;
  return module;
}

// Writes text (default code) as UTF-16 into the item's text field.
void PutText(unsigned char* item, const char* text) {
  // The loop stops before the terminator and does not write one. The zero after the text is there
  // because SetItem clears the item first. Even 1024 characters take only 2048 bytes, well short
  // of the flags word at 3396.
  GS::UniChar wide[CAcadIconListData::kItemTextChars] = {};
  AnsiToUtf16(wide, text, CAcadIconListData::kItemTextChars);
  for (std::size_t i = 0; i < CAcadIconListData::kItemTextChars && wide[i] != 0; ++i)
    Put16(item + 2 * i, static_cast<UInt16>(wide[i]));
}

// Folds A to Z only, so accented letters must match exactly in FindItem.
UInt16 AsciiLower(UInt16 c) { return c >= 'A' && c <= 'Z' ? static_cast<UInt16>(c + ('a' - 'A')) : c; }

}  // namespace

CAcadIconListData::CAcadIconListData(Int32 flags, Int32 count) : flags_(flags) {
  // If this throws, the destructor does not run, but Resize has then already freed the block.
  Resize(count, kKind, kVersion);
}

CAcadIconListData::~CAcadIconListData() { std::free(block_); }

// The count lives only in the block's header, so it cannot drift from what the control receives.
Int32 CAcadIconListData::GetItemCount() const {
  return block_ == nullptr ? 0 : static_cast<Int32>(Get32(block_ + 8));
}

void CAcadIconListData::Resize(Int32 count, Int32 kind, Int32 version) {
  // The largest count for which header plus items still fits in size_t; the negative test must
  // come before the casts below.
  const std::size_t maxCount = (std::numeric_limits<std::size_t>::max() - kHeaderSize) / kItemSize;
  if (count < 0 || static_cast<std::size_t>(count) > maxCount ||
      static_cast<std::size_t>(count) > static_cast<std::size_t>(std::numeric_limits<Int32>::max())) {
    std::free(block_);
    block_ = nullptr;
    blockSize_ = 0;
    throw std::bad_alloc();
  }
  // Three items, for example, need 352 + 3 * 3488 = 10816 bytes.
  const std::size_t size = kHeaderSize + kItemSize * static_cast<std::size_t>(count);
  // The result goes to a separate pointer because a failed realloc leaves the old block allocated,
  // and it must still be freed through block_.
  auto* grown = static_cast<unsigned char*>(std::realloc(block_, size));
  if (grown == nullptr) {
    std::free(block_);
    block_ = nullptr;
    blockSize_ = 0;
    throw std::bad_alloc();
  }
  if (size > blockSize_) {
    // New items start unset; a fresh block gets a zero header as well.
    const std::size_t keep = blockSize_ < kHeaderSize ? 0 : blockSize_;
    // Growing from 2 to 3 items clears bytes 7328 to 10815. Without this, leftover bytes in the
    // flags word would make a new item look set.
    std::memset(grown + keep, 0, size - keep);
  }
  block_ = grown;
  blockSize_ = size;
  Put32(block_, static_cast<UInt32>(version));
  Put32(block_ + 4, static_cast<UInt32>(kind));
  Put32(block_ + 8, static_cast<UInt32>(count));
}

void CAcadIconListData::SetItem(Int32 index, const char* text, UInt16 icon, UInt32 bits) {
  if (block_ == nullptr || index < 0) return;
  // Growing keeps the kind and version already in the header. Items skipped between the old end
  // and index stay zero until FillUnsetItems reaches them.
  if (index >= GetItemCount())
    Resize(index + 1, static_cast<Int32>(Get32(block_ + 4)), static_cast<Int32>(Get32(block_)));
  // Taken only after the possible Resize, since realloc may move the block.
  unsigned char* item = Item(index);
  // Wipes the earlier content, so a shorter text leaves no tail of a longer one.
  std::memset(item, 0, kItemSize);
  if (text != nullptr) PutText(item, text);
  // kItemSet keeps the word non-zero even without text or icon, which is how FillUnsetItems and
  // FindItem recognise a set item. Text without icon and with bits 0 gives 0x80010000.
  UInt32 itemFlags = kItemSet | bits;
  if (text != nullptr) itemFlags |= kItemHasText;
  if (icon != 0) itemFlags |= kItemHasIcon;
  Put32(item + kFlagsOffset, itemFlags);
  // Both values are 1-based, matching the range SetToControl sets and the result of FindItem:
  // index 0 stores 1.
  Put32(item + kValueOffset, static_cast<UInt32>(index + 1));
  Put32(item + kValue2Offset, static_cast<UInt32>(index + 1));
  // The two slots are tested separately, so a holder with both flags writes the same icon and
  // module twice.
  if ((flags_ & kIconSlot1) != 0) {
    Put16(item + kIcon1Offset, icon);
    Put64(item + kModule1Offset, OwnResourceModule());
  }
  if ((flags_ & kIconSlot2) != 0) {
    Put16(item + kIcon2Offset, icon);
    Put64(item + kModule2Offset, OwnResourceModule());
  }
}

void CAcadIconListData::FillUnsetItems() {
  const Int32 count = GetItemCount();
  // The index stays below the count, so SetItem never resizes here and the block stays where it
  // is.
  for (Int32 i = 0; i < count; ++i)
    if (Get32(Item(i) + kFlagsOffset) == 0) SetItem(i, kUnsetItemText, 0, 0);
}

void CAcadIconListData::SetToControl(UC::UC257& control) {
  if (block_ == nullptr) return;
  // Must come before SetData, so that the block handed over has no unset items.
  FillUnsetItems();
  control.SetData(block_, blockSize_);
  control.SetMin(1);
  control.SetMax(GetItemCount());
}

Int32 CAcadIconListData::FindItem(const char* text) const {
  if (block_ == nullptr || text == nullptr) return 0;
  // The same conversion and length limit as in PutText, so a text cut when stored is cut alike
  // when searched.
  GS::UniChar wide[kItemTextChars] = {};
  AnsiToUtf16(wide, text, kItemTextChars);
  const Int32 count = GetItemCount();
  for (Int32 i = 0; i < count; ++i) {
    const unsigned char* item = Item(i);
    // An unset item is all zero and would otherwise match an empty text.
    if (Get32(item + kFlagsOffset) == 0) continue;
    std::size_t k = 0;
    for (; k < kItemTextChars; ++k) {
      const UInt16 a = AsciiLower(Get16(item + 2 * k));
      const UInt16 b = AsciiLower(static_cast<UInt16>(wide[k]));
      if (a != b) break;
      // Both texts end at the same place, so neither is just a prefix of the other.
      if (a == 0) return i + 1;
    }
  }
  return 0;
}

}  // namespace kl

Int32 FillIconListFromText(const char* text, UC::UC257& control, Int32 maximum) {
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, 0);
  std::string source = text != nullptr ? text : "";
  if (source.size() > kl::kFillTextChars) source.resize(kl::kFillTextChars);

  // Both passes split their own copy, since the tokenizer writes into the text.
  auto tokens = [&](std::vector<char>& buffer) {
    buffer.assign(source.begin(), source.end());
    buffer.push_back('\0');
    std::vector<char*> out;
    char* rest = buffer.data();
    while (*rest != '\0') {
      char* token = nullptr;
      rest = NextToken(rest, &token, ',');
      if (token != nullptr && *token != '\0') {
        if (maximum > 0 && static_cast<Int32>(out.size()) >= maximum) break;
        out.push_back(token);
      }
    }
    // The pointers lead into buffer, so the caller's vector must outlive them and stay unchanged.
    return out;
  };
  std::vector<char> countCopy;
  const Int32 count = static_cast<Int32>(tokens(countCopy).size());
  // Sized once to the final count, so that SetItem does not reallocate for each token.
  list.Resize(count, kl::CAcadIconListData::kKind, kl::CAcadIconListData::kVersion);
  std::vector<char> itemCopy;
  const std::vector<char*> items = tokens(itemCopy);
  for (Int32 k = 0; k < count; ++k) list.SetItem(k, items[static_cast<std::size_t>(k)], 0, 0);
  list.SetToControl(control);
  control.SetValue(1);
  return count;
}

void SetControlValueSafe(DG::UserControl& control, Int32 value, Int32 count) {
  if (count < 0) {
    const Int32 min = control.GetMin();
    const Int32 max = control.GetMax();
    // A range end at the 16-bit limit, or an inverted range, counts as no upper bound, so any
    // value from 1 up is accepted. Otherwise the count is worked out in 64 bits, where it cannot
    // wrap: 1..5 gives 5, and a value of 7 then becomes 1.
    if (min == -32768 || max == 32767 || max < min)
      count = 0x7FFFFFFF;
    else
      count = static_cast<Int32>(static_cast<std::int64_t>(max) - min + 1 > 0x7FFFFFFF
                                     ? 0x7FFFFFFF
                                     : static_cast<std::int64_t>(max) - min + 1);
  }
  if (value < 1 || value > count) value = 1;
  control.SetValue(value);
  // Covers a control that reads back 0 after the value was set.
  if (control.GetValue() == 0) control.SetValue(1);
}
