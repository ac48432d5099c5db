// Controls of the host's control library, built on DG::UserControl.
//  - UC257: a popup list of items with texts and icons; its data block holds the
//    items (layout below), its value is the chosen item's value.
//  - UC261: a line-type chooser; a plain user control whose value is the line type.
//  - RollDown: the header of a foldable section; a click sends UserControlChanged
//    and leaves the expanded state to the observer (which folds the section).
//
// UC257 data block (little-endian): version (4 bytes, 100), kind (4), item count (4),
// 340 zero bytes, then per item 3488 bytes: text UTF-16 zero-terminated in the first
// 2048 bytes, flags at 3396 (0 = unset item), icon numbers at 3448 and 3450, item
// value at 3468. A block whose size cannot hold its item count is refused.
#pragma once
#include "DG/UserControl.hpp"

#include <string>
#include <vector>

namespace UC {

class UC257 : public DG::UserControl {
 public:
  static constexpr size_t HeaderSize = 352;
  static constexpr size_t ItemSize = 3488;
  static constexpr size_t TextBytes = 2048;
  static constexpr size_t FlagsOffset = 3396;
  static constexpr size_t Icon1Offset = 3448;
  static constexpr size_t Icon2Offset = 3450;
  static constexpr size_t ValueOffset = 3468;

  UC257(DG::Panel& panel, short id) : DG::UserControl(panel, id, 257) {}
  UC257(DG::Panel& panel, const DG::Rect& rect) : DG::UserControl(panel, rect, 257) {}

  // Copies and reads the block; throws std::invalid_argument for a block that is
  // too short for its header or its item count.
  void SetData(const void* data, size_t size) override;

  struct Entry {
    std::string text;  // UTF-8
    UInt32 flags = 0;
    UInt16 icon1 = 0;
    UInt16 icon2 = 0;
    Int32 value = 0;
  };
  Int32 GetItemCount() const { return static_cast<Int32>(entries_.size()); }
  // Items count from 1; out of range gives an empty entry.
  Entry GetItem(Int32 index) const;
  std::string GetItemText(Int32 index) const { return GetItem(index).text; }

 private:
  std::vector<Entry> entries_;
};

class UC261 : public DG::UserControl {
 public:
  UC261(DG::Panel& panel, short id) : DG::UserControl(panel, id, 261) {}
  UC261(DG::Panel& panel, const DG::Rect& rect) : DG::UserControl(panel, rect, 261) {}
};

class RollDown : public DG::UserControl {
 public:
  RollDown(DG::Panel& panel, short id) : DG::UserControl(panel, id, 1) {}
  RollDown(DG::Panel& panel, const DG::Rect& rect) : DG::UserControl(panel, rect, 1) {}

  void Expand() { expanded_ = true; }
  void Collapse() { expanded_ = false; }
  bool IsExpanded() const { return expanded_; }
  void SetFontStyle(Int32 style) { style_ = style; }
  Int32 GetFontStyle() const { return style_; }
  void SetSizeFlag(Int32 flag) { sizeFlag_ = flag; }
  Int32 GetSizeFlag() const { return sizeFlag_; }

 private:
  bool expanded_ = true;
  Int32 style_ = 0;
  Int32 sizeFlag_ = 0;
};

}  // namespace UC
