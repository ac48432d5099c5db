/*
 * Checks the string, message box, layer and scope guard helpers against four hand-written host
 * functions, and the dialog item helpers against a real edit control. The fixture imports the four
 * functions as the host table before a test and clears the table afterwards. It also empties the
 * message box record on both sides, so an answer queued or a box logged in one test cannot reach
 * the next. Tests queue the answers first, call the helpers, and then read the log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/WaitCursor.hpp"

namespace {

// A host that knows list 100 (346 entries) and the layer "Walls" at index 4.
GSErrCode FakeResourceModule(HostToken, Int32* module) {
  *module = 7;
  return NoError;
}
// The module must be the 7 handed out by FakeResourceModule, so a caller that does not ask for the
// module first gets an error. Index 2 gives 2000 characters, more than the buffers used here, to
// exercise the cut.
GSErrCode FakeLoadString(HostToken, Int32 module, Int32 list, Int32 index, char* buffer, Int32 size) {
  if (module != 7 || list != 100 || index < 1 || index > 346) return APIERR_BADINDEX;
  std::string text = index == 2 ? std::string(2000, 'L') : "text " + std::to_string(index);
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
  return NoError;
}
// Fills in the index only. The flags come from FakeAttributeGet, so a caller that sees Locked must
// have made both calls, search first.
GSErrCode FakeAttributeSearch(HostToken, HostAttributeRecord* attr) {
  if (attr->header.typeID != HostAttrType::Layer || std::strcmp(attr->header.name, "Walls") != 0) return APIERR_BADNAME;
  attr->header.index = 4;
  return NoError;
}
GSErrCode FakeAttributeGet(HostToken, HostAttributeRecord* attr) {
  attr->header.flags = HostLayerFlag::Locked;
  return attr->header.index == 4 ? NoError : APIERR_BADINDEX;
}

class FakeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    HostAPI::FunctionTable table{};
    // The slots hold untyped pointers, so the compiler cannot check the signatures. Each fake has
    // to match its host function exactly, including the leading HostToken.
    table.slot[static_cast<int>(HostAPI::Slot::HostResourceModule)] = reinterpret_cast<void*>(&FakeResourceModule);
    table.slot[static_cast<int>(HostAPI::Slot::HostLoadIndexedString)] = reinterpret_cast<void*>(&FakeLoadString);
    table.slot[static_cast<int>(HostAPI::Slot::HostAttributeSearch)] = reinterpret_cast<void*>(&FakeAttributeSearch);
    table.slot[static_cast<int>(HostAPI::Slot::HostAttributeGet)] = reinterpret_cast<void*>(&FakeAttributeGet);
    ACAPI::ImportTable(table);
    SpSystem::ClearMessageBoxes();
  }
  void TearDown() override {
    ACAPI::ClearTable();
    SpSystem::ClearMessageBoxes();
  }
};

}  // namespace

TEST_F(FakeHost, LoadResString) {
  char buf[32];
  EXPECT_EQ(LoadResString(buf, sizeof buf, 100, 5), buf);
  EXPECT_STREQ(buf, "text 5");
  // A missing string returns null but still leaves a readable placeholder in the buffer.
  EXPECT_EQ(LoadResString(buf, sizeof buf, 100, 999), nullptr);
  EXPECT_STREQ(buf, "string #100/999 not found");
  EXPECT_EQ(LoadResString(buf, sizeof buf, 100, 2), buf);  // cut to the buffer
  EXPECT_EQ(std::strlen(buf), 31u);
  char tiny[8];
  // The placeholder is cut like any other text: 8 bytes hold "string " (7 characters) and the
  // terminator.
  EXPECT_EQ(LoadResString(tiny, sizeof tiny, 1, 1), nullptr);
  EXPECT_STREQ(tiny, "string ");
  ACAPI::ClearTable();
  EXPECT_EQ(LoadResString(buf, sizeof buf, 100, 5), nullptr);  // no host: missing, not a crash
}

TEST_F(FakeHost, MessageBoxesAreRecordedWithCaptionAndType) {
  kl::SetMsgBoxCaption("Sparvik with a caption longer than thirty-one");
  EXPECT_EQ(std::strlen(kl::GetMsgBoxCaption()), 31u);
  kl::SetMsgBoxCaption("Sparvik");
  // Answers are handed out in the order queued, one for each box, so the No belongs to the second
  // box.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDNO);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_EQ(MsgBoxF("%d planks", 3), SpSystem::IDOK);
  EXPECT_EQ(MsgBoxTypeF(0x33, "Save %s?", "x"), SpSystem::IDNO);
  EXPECT_EQ(kl::ErrorBox("bad %s", "input"), SpSystem::IDOK);
  // MsgBox takes finished text, not a format. A percent sign would otherwise start a conversion
  // and damage the message.
  EXPECT_EQ(kl::MsgBox(0, "100% as is", nullptr), SpSystem::IDOK);
  const auto& log = SpSystem::MessageBoxLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].caption, "Sparvik");
  EXPECT_EQ(log[0].text, "3 planks");
  EXPECT_EQ(log[1].type, 0x33);
  EXPECT_EQ(log[2].type, 16);
  EXPECT_EQ(log[2].text, "bad input");
  EXPECT_EQ(log[3].text, "100% as is");
}

TEST_F(FakeHost, LayerByNameAndGuards) {
  HostAttributeRecord rec;
  // Starts as a non-zero value, so NoError below proves that the call wrote it.
  GSErrCode err = -1;
  EXPECT_TRUE(GetLayerByName("Walls", rec, &err));
  EXPECT_EQ(err, NoError);
  EXPECT_EQ(rec.header.index, 4);
  EXPECT_EQ(rec.header.flags, HostLayerFlag::Locked);
  EXPECT_FALSE(GetLayerByName("Roofs", rec, &err));
  EXPECT_EQ(err, APIERR_BADNAME);

  int value = 1;
  {
    kl::CRestoreInt guard(value, 5);
    EXPECT_EQ(value, 5);
  }
  EXPECT_EQ(value, 1);
  {
    kl::CRestoreInt guard(value, 9);
    // Restore puts back 1 and disarms the guard. Were the destructor to restore again, the 3
    // assigned next would be lost.
    guard.Restore();
    value = 3;
  }
  EXPECT_EQ(value, 3);

  SpSystem::SetWaitCursor(false);
  {
    kl::CAcadWaitCursor wait;
    EXPECT_TRUE(SpSystem::IsWaitCursorShown());
  }
  EXPECT_FALSE(SpSystem::IsWaitCursorShown());
}

TEST(ItemText, DefaultCodeConversionAndCut) {
  DG::ModalDialog dialog("t", 100, 100);
  DG::TextEdit edit(dialog, 1);
  SetItemTextA(edit, "Tr\xE4");
  // The single byte E4 of the default code becomes the two UTF-8 bytes C3 A4 in the control, and
  // reading the item converts them back.
  EXPECT_EQ(edit.GetText(), "Tr\xC3\xA4");
  char buf[8];
  EXPECT_STREQ(GetItemTextA(edit, buf, sizeof buf), "Tr\xE4");
  std::string s;
  edit.SetText(std::string(2000, 'w'));
  GetItemTextStr(edit, s);
  // Reading into a string has a limit too: 1023 of the 2000 characters arrive.
  EXPECT_EQ(s.size(), 1023u);
}
