// Host controls: the UC257 item block is read only within its size; a roll-down
// header reports clicks and leaves folding to its observer.
#include "Recorder.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds item blocks byte by byte, feeds them to a popup and drives the controls through simulated
// user input. Numbers are stored low byte first, whatever the machine's own order, and the block
// builder and item writer share this layout. One group of tests reads items back and selects them,
// another offers malformed blocks, and the last clicks a roll-down header whose observer does the
// folding.
void Put32(std::vector<unsigned char>& b, size_t at, UInt32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A block with the given item count field, room for `room` items.
std::vector<unsigned char> Block(UInt32 count, size_t room) {
  // The zero fill also ends each text that is shorter than its field. Count and room are
  // independent, so a block can claim more items than it holds.
  std::vector<unsigned char> b(UC::UC257::HeaderSize + room * UC::UC257::ItemSize, 0);
  Put32(b, 0, 100);
  Put32(b, 4, 1);
  Put32(b, 8, count);
  return b;
}

void PutItem(std::vector<unsigned char>& b, size_t index, const std::u16string& text, UInt32 flags) {
  const size_t at = UC::UC257::HeaderSize + index * UC::UC257::ItemSize;
  // Copies UTF-16 units, so a character outside the basic plane takes two units, four bytes. The
  // text must fit before the flags, which are written afterwards and would overwrite its tail.
  for (size_t i = 0; i < text.size(); ++i) {
    b[at + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
    b[at + 2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
  }
  Put32(b, at + UC::UC257::FlagsOffset, flags);
  // The index here starts at 0 but the values at 1, matching the item numbers the getters take.
  Put32(b, at + UC::UC257::ValueOffset, static_cast<UInt32>(index + 1));
}

class Host : public DG::Palette {
 public:
  Host() : DG::Palette("6F1C3B9A-3333-4A2B-8C3D-000000000001", "Controls", 300, 300) { BeginEventProcessing(); }
};

TEST(UC257, ItemsAreReadFromTheBlock) {
  // Declared before the control, so it is destroyed after it.
  Host host;
  UC::UC257 popup(host, 1);
  auto block = Block(2, 2);
  PutItem(block, 0, u"Solid", 0x80010000);
  PutItem(block, 1, u"Wire fr\u00e4me \U0001F600", 0x80010000);
  popup.SetData(block.data(), block.size());
  popup.SetMin(1);
  popup.SetMax(2);
  ASSERT_EQ(popup.GetItemCount(), 2);
  EXPECT_EQ(popup.GetItemText(1), "Solid");
  // The surrogate pair must come back as one four-byte UTF-8 sequence, and the a-umlaut as two
  // bytes.
  EXPECT_EQ(popup.GetItemText(2), "Wire fr\xC3\xA4me \xF0\x9F\x98\x80");
  EXPECT_EQ(popup.GetItem(2).value, 2);
  // One past the last item gives an empty item, not an exception.
  EXPECT_EQ(popup.GetItem(3).text, "");
  DG::User::SetValue(host, 1, 2);
  EXPECT_EQ(popup.GetValue(), 2);
  // The maximum was set to 2, so 3 is out of range for the simulated user.
  EXPECT_THROW(DG::User::SetValue(host, 1, 3), DG::ScriptError);

  DG::User::SelectText(host, 1, "Solid");
  EXPECT_EQ(popup.GetValue(), 1);
  try {
    DG::User::SelectText(host, 1, "Hidden line");
    ADD_FAILURE() << "no error";
  } catch (const DG::ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("no entry \"Hidden line\" (entries: \"Solid\", \"Wire"), std::string::npos)
        << e.what();
  }
}

TEST(UC257, BlocksThatCannotHoldTheirItemsAreRefusedAndTheOldItemsKept) {
  Host host;
  UC::UC257 popup(host, 1);
  auto good = Block(1, 1);
  PutItem(good, 0, u"Kept", 0x80010000);
  popup.SetData(good.data(), good.size());

  struct Case {
    const char* name;
    std::vector<unsigned char> block;
  };
  std::vector<unsigned char> shortHeader(UC::UC257::HeaderSize - 1, 0);
  // One byte less than two items need, so only the end of the second is missing.
  auto truncated = Block(2, 2);
  truncated.pop_back();
  const std::vector<Case> cases = {
      {"shorter than the header", shortHeader},
      {"count beyond the size", Block(3, 2)},
      {"last item cut short", truncated},
      {"count that would wrap", Block(0xFFFFFFFFu, 1)},
  };
  // The same popup meets each bad block in turn, so damage left by one refusal would show up at
  // once. The largest count checks the size test itself: multiplied by the item size in 32 bits,
  // it would wrap.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(popup.SetData(c.block.data(), c.block.size()), std::invalid_argument);
    EXPECT_EQ(popup.GetItemCount(), 1);
    EXPECT_EQ(popup.GetItemText(1), "Kept");
    EXPECT_EQ(popup.GetData().size(), good.size());
  }
}

TEST(RollDown, ClickNotifiesAndTheObserverFolds) {
  Host host;
  UC::RollDown header(host, DG::Rect(0, 0, 200, 14));
  struct Section : DG::UserControlObserver {
    UC::RollDown* header = nullptr;
    void UserControlChanged(const DG::UserControlChangeEvent& e) override {
      if (e.GetSource() != header) return;
      if (header->IsExpanded()) header->Collapse();
      else header->Expand();
    }
  } section;
  section.header = &header;
  header.Attach(section);
  DG::User::Click(host, header.GetId());
  // Had the header folded itself as well, the observer's toggle would have undone it and this
  // would fail.
  EXPECT_FALSE(header.IsExpanded());
  DG::User::Click(host, header.GetId());
  EXPECT_TRUE(header.IsExpanded());
}

}  // namespace
