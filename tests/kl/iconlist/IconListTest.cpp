/*
 * The tests fill an icon list that keeps its items in one raw byte block, hand that block to a
 * popup control and read back what the popup then holds. The first test also checks the block word
 * by word, while the others look at the popup or at the list's own answers. The last two tests
 * leave the list out and call the free functions that fill a popup from text or set a control's
 * value. Items are set by a zero-based index, but the popup and the search count from 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "DG/Dialog.hpp"
#include "KlUi/IconList.hpp"
#include "SpTest/TestHost.hpp"
#include "UC/UC.hpp"

namespace {

using kl::CAcadIconListData;

// Puts the word together from its bytes, lowest first, so neither alignment nor the machine's byte
// order matters: 04 00 03 80 gives 0x80030004. The casts come before the shifts so that a high top
// byte is not shifted into the sign of an int.
UInt32 Get32(const unsigned char* p) {
  return static_cast<UInt32>(p[0]) | static_cast<UInt32>(p[1]) << 8 | static_cast<UInt32>(p[2]) << 16 |
         static_cast<UInt32>(p[3]) << 24;
}

struct IconList : SpTest::HostFixture {
  DG::ModalDialog dialog{"Icons", 300, 200};
  UC::UC257 popup{dialog, DG::Rect(10, 10, 110, 30)};

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (Int32 i = 1; i <= popup.GetItemCount(); ++i) out.push_back(popup.GetItemText(i));
    return out;
  }
};

TEST_F(IconList, SettingAnItemBeyondTheEndGrowsTheBlockAndGapsShowAsUnset) {
  CAcadIconListData list(CAcadIconListData::kIconSlot1, 0);
  // Index 5 is zero-based, so the block has to hold six items, five of them never set.
  list.SetItem(5, "Sixth", 321, 0x4);
  ASSERT_EQ(list.GetItemCount(), 6);
  ASSERT_EQ(list.GetBlockSize(), CAcadIconListData::kHeaderSize + 6 * CAcadIconListData::kItemSize);

  const unsigned char* item5 = list.GetBlock() + CAcadIconListData::kHeaderSize + 5 * CAcadIconListData::kItemSize;
  EXPECT_EQ(Get32(list.GetBlock()), 100u);
  EXPECT_EQ(Get32(list.GetBlock() + 4), 1u);
  // An item with only a text shows 0x80010000 and one with only an icon 0x80020000, as later
  // checks have it. This item has both, and the caller's 0x4 stays in the low bits.
  EXPECT_EQ(Get32(item5 + CAcadIconListData::kFlagsOffset), 0x80030004u);
  EXPECT_EQ(Get32(item5 + CAcadIconListData::kValueOffset), 6u);
  EXPECT_EQ(Get32(item5 + CAcadIconListData::kValue2Offset), 6u);
  EXPECT_EQ(Get32(item5 + CAcadIconListData::kModule1Offset), 1u);  // the stand-in's own module
  EXPECT_EQ(Get32(item5 + CAcadIconListData::kModule2Offset), 0u);
  // A gap keeps zero flags in the block. The placeholder text and its text flag appear only in the
  // popup.
  EXPECT_EQ(Get32(list.GetBlock() + CAcadIconListData::kHeaderSize + CAcadIconListData::kFlagsOffset), 0u);

  list.SetToControl(popup);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Unintialized item!!!", "Unintialized item!!!", "Unintialized item!!!",
                                               "Unintialized item!!!", "Unintialized item!!!", "Sixth"}));
  EXPECT_EQ(popup.GetItem(6).icon1, 321);
  EXPECT_EQ(popup.GetItem(6).value, 6);
  EXPECT_EQ(popup.GetItem(1).flags, 0x80010000u);
  EXPECT_EQ(popup.GetMin(), 1);
  EXPECT_EQ(popup.GetMax(), 6);
}

TEST_F(IconList, HolderFlagsChooseTheIconSlot) {
  struct Case {
    Int32 flags;
    UInt16 icon1, icon2;
  };
  // With 0x0 neither slot receives icon 77, yet the item is still flagged as having an icon.
  for (const Case& c : {Case{0x1, 77, 0}, Case{0x2, 0, 77}, Case{0x3, 77, 77}, Case{0x0, 0, 0}}) {
    CAcadIconListData list(c.flags, 1);
    list.SetItem(0, nullptr, 77, 0);
    list.SetToControl(popup);
    const UC::UC257::Entry e = popup.GetItem(1);
    EXPECT_EQ(e.icon1, c.icon1) << "flags " << c.flags;
    EXPECT_EQ(e.icon2, c.icon2) << "flags " << c.flags;
    EXPECT_EQ(e.flags, 0x80020000u) << "no text, an icon";
  }
}

TEST_F(IconList, TextsAreConvertedAndCutAndFoundIgnoringAsciiCase) {
  CAcadIconListData list;
  list.SetItem(0, "ABC", 0, 0);
  list.SetItem(1, "caf\xE9", 0, 0);  // default code: e acute
  list.SetItem(2, std::string(1100, 'x').c_str(), 0, 0);
  // The result is a position counted from 1, with 0 for no match. The whole text must match, so
  // neither "ab" nor "abcd" finds "ABC".
  EXPECT_EQ(list.FindItem("abc"), 1);
  EXPECT_EQ(list.FindItem("CAF\xE9"), 2);
  EXPECT_EQ(list.FindItem("ab"), 0);
  EXPECT_EQ(list.FindItem("abcd"), 0);
  list.SetToControl(popup);
  EXPECT_EQ(popup.GetItemText(2), "caf\xC3\xA9");
  EXPECT_EQ(popup.GetItemText(3), std::string(1023, 'x'));
}

TEST_F(IconList, FailedResizeLeavesNoBlockAndLaterCallsDoNothing) {
  CAcadIconListData list;
  list.SetItem(0, "kept", 0, 0);
  // The failed call also gives up the block it had, so the item "kept" is gone afterwards.
  EXPECT_THROW(list.Resize(-1, 1, 100), std::bad_alloc);
  EXPECT_EQ(list.GetBlock(), nullptr);
  list.SetItem(3, "ignored", 0, 0);
  list.SetToControl(popup);
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.FindItem("kept"), 0);
  EXPECT_EQ(popup.GetItemCount(), 0);
}

TEST_F(IconList, FillFromTextSkipsEmptyTokensAndHonoursTheMaximum) {
  struct Case {
    const char* text;
    Int32 maximum;
    std::vector<std::string> items;
  };
  // A maximum of 0 sets no limit. Blanks around a token are dropped, and a comma inside quotes
  // does not split it.
  const Case cases[] = {
      {"A,,B", 0, {"A", "B"}},
      {"A,,B", 1, {"A"}},
      {" Pine , Spruce ,Larch", 0, {"Pine", "Spruce", "Larch"}},
      {"\"a, quoted\",b", 5, {"a, quoted", "b"}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    // Starting from 9 shows that the fill itself sets the value to 1, even when the text gives no
    // items.
    popup.SetValue(9);
    EXPECT_EQ(FillIconListFromText(c.text, popup, c.maximum), static_cast<Int32>(c.items.size())) << c.text;
    EXPECT_EQ(Texts(), c.items) << c.text;
    EXPECT_EQ(popup.GetValue(), 1);
    EXPECT_EQ(popup.GetMax(), static_cast<Int32>(c.items.size()));
    if (!c.items.empty()) {
      EXPECT_EQ(popup.GetItem(1).flags, 0x80010000u);
      EXPECT_EQ(popup.GetItem(static_cast<Int32>(c.items.size())).value, static_cast<Int32>(c.items.size()));
    }
  }
}

TEST_F(IconList, SafeValueStaysInRange) {
  struct Case {
    Int32 min, max, value, count, expected;
  };
  // A value outside the range goes to the minimum, not to the nearer end: 7 in 1..5 gives 1. A
  // count of -1 adds no limit, while a count of 2 turns 3 into 1. With a minimum of -32768, 50 is
  // kept although the maximum is 3.
  const Case cases[] = {
      {1, 5, 0, -1, 1},      {1, 5, 7, -1, 1},         {1, 5, 5, -1, 5},  {1, 5, 3, 2, 1},
      {1, 5, 4, 9, 4},       {-32768, 3, 50, -1, 50},  {1, 32767, 9000, -1, 9000},
      {5, 1, 4, -1, 4},  // a range that is upside down takes any positive value
  };
  for (const Case& c : cases) {
    popup.SetMin(c.min);
    popup.SetMax(c.max);
    SetControlValueSafe(popup, c.value, c.count);
    EXPECT_EQ(popup.GetValue(), c.expected) << c.min << ".." << c.max << " value " << c.value << " count " << c.count;
  }
}

}  // namespace
