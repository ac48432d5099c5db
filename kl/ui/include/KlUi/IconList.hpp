// Icon lists: the data block of the host's UC257 popup, built item by item.
//
// Invariant: when the holder has a block, it is exactly
// kHeaderSize + kItemSize x (item count) bytes, the header's count matches, and
// every item is either set (flags word non-zero) or all zero. A holder whose
// allocation failed has no block and its operations do nothing.
// Texts come in the host's default character code and are kept as UTF-16,
// at most kItemTextChars characters including the terminator.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"

namespace DG {
class UserControl;
}
namespace UC {
class UC257;
}

namespace kl {

class CAcadIconListData {
 public:
  // Holder flags: which icon slot of an item receives the icon number.
  static constexpr Int32 kIconSlot1 = 0x1;
  static constexpr Int32 kIconSlot2 = 0x2;

  // Block layout of the control (byte offsets).
  static constexpr std::size_t kHeaderSize = 352;
  static constexpr std::size_t kItemSize = 3488;
  static constexpr std::size_t kItemTextChars = 1024;
  static constexpr std::size_t kFlagsOffset = 3396;
  static constexpr std::size_t kModule1Offset = 3400;
  static constexpr std::size_t kModule2Offset = 3408;
  static constexpr std::size_t kIcon1Offset = 3448;
  static constexpr std::size_t kIcon2Offset = 3450;
  static constexpr std::size_t kValueOffset = 3468;
  static constexpr std::size_t kValue2Offset = 3472;

  // Item flag bits.
  static constexpr UInt32 kItemSet = 0x80000000u;
  static constexpr UInt32 kItemHasText = 0x10000u;
  static constexpr UInt32 kItemHasIcon = 0x20000u;

  static constexpr Int32 kVersion = 100;
  static constexpr Int32 kKind = 1;

  // A block for count items (std::bad_alloc on failure).
  explicit CAcadIconListData(Int32 flags = kIconSlot1, Int32 count = 0);
  ~CAcadIconListData();
  CAcadIconListData(const CAcadIconListData&) = delete;
  CAcadIconListData& operator=(const CAcadIconListData&) = delete;

  // Sets item index (from 0), growing the block when needed. text may be null.
  // A negative index changes nothing.
  void SetItem(Int32 index, const char* text, UInt16 icon, UInt32 bits);
  // Reallocates the block for count items, keeping the items that still fit,
  // and writes the header. On failure the holder loses its block and
  // std::bad_alloc is thrown.
  void Resize(Int32 count, Int32 kind, Int32 version);
  // Fills unset items with a placeholder, hands the block to the control and
  // sets its range to 1..count.
  void SetToControl(UC::UC257& control);
  // 1-based index of the first item whose text equals text ignoring ASCII case; 0 if none.
  Int32 FindItem(const char* text) const;

  Int32 GetItemCount() const;
  const unsigned char* GetBlock() const { return block_; }
  std::size_t GetBlockSize() const { return blockSize_; }

 private:
  void FillUnsetItems();
  unsigned char* Item(Int32 index) const { return block_ + kHeaderSize + kItemSize * static_cast<std::size_t>(index); }

  Int32 flags_;
  unsigned char* block_ = nullptr;
  std::size_t blockSize_ = 0;
};

}  // namespace kl

// Fills the control from a comma-separated text (empty tokens skipped, at most
// maximum items when maximum > 0); range 1..count, value 1. Returns the count.
Int32 FillIconListFromText(const char* text, UC::UC257& control, Int32 maximum);

// Sets a value in 1..count (count < 0: taken from the control's range); any
// other value becomes 1.
void SetControlValueSafe(DG::UserControl& control, Int32 value, Int32 count);
