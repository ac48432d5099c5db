// Dialog resource files: their format, its errors, and the add-on's own files.
#include <algorithm>
#include <gtest/gtest.h>

#include "DG/DialogResource.hpp"

namespace {

// Checks the parser for dialog resource text and the registry that serves dialogs by number. Two
// tests parse strings in memory under the made-up name "d.txt", which comes back in the error
// messages, and compare fields or exact errors. The other two load the resources directory into a
// registry shared by the whole process, so they clear it before and after, then look dialogs up as
// a language's base number plus an offset.
TEST(DialogResourceFile, ReadsDialogsAndItems) {
  const DG::DialogResourceParseResult r = DG::ParseDialogResources(
      "# comment\n\n[31235] 240 47 \"Sparvik\"\n1 0 0 48 40 \"\" \"Tool \\\"palettes\\\"\\nsecond line\"\n"
      "  7\t0 47 240 1 \"tab\"\n",
      "d.txt");
  ASSERT_TRUE(r.ok) << r.error;
  const DG::DialogResource& d = r.dialogs.at(31235);
  EXPECT_EQ(d.title, "Sparvik");
  EXPECT_EQ(d.width, 240);
  EXPECT_EQ(d.height, 47);
  EXPECT_EQ(d.items.at(1).tooltip, "Tool \"palettes\"\nsecond line");
  // The text gives left, top, width and height, while Rect holds the right and bottom edges: 0 47
  // 240 1 becomes right 0 + 240 = 240 and bottom 47 + 1 = 48.
  EXPECT_EQ(d.items.at(7).rect, DG::Rect(0, 47, 240, 48));
  EXPECT_EQ(d.items.at(7).text, "tab");
}

TEST(DialogResourceFile, ErrorsNameFileAndLine) {
  // Line numbers in the messages count from 1. The item at left 32000 with width 1000 is rejected
  // although each number alone would do: its right edge would be 33000, beyond a signed 16-bit
  // value.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 0 0 1 1 \"x\"", "d.txt:1: an item outside a dialog"},
      {"[0] 1 1 \"t\"", "d.txt:1: a dialog number in brackets was expected"},
      {"[5] 1 \"t\"", "d.txt:1: a dialog needs its width, height and quoted title"},
      {"[5] 1 1 \"t\"\n1 0 0 1 1 \"x\" \"y\" \"z\"", "d.txt:2: only a quoted tooltip may follow the text"},
      {"[5] 1 1 \"t\"\n1 0 0 1 1 \"x\\q\"", "d.txt:2: an item needs its number, left, top, width, height and quoted text"},
      {"[5] 1 1 \"t\"\n1 32000 0 1000 1 \"x\"", "d.txt:2: an item needs its number, left, top, width, height and quoted text"},
      {"[5] 1 1 \"t\"\n1 0 0 1 1 \"x\"\n1 0 0 1 1 \"y\"", "d.txt:3: item 1 twice"},
      {"[5] 1 1 \"t\"\n[5] 1 1 \"u\"", "d.txt:2: dialog 5 twice"},
  };
  for (const auto& c : cases) {
    const DG::DialogResourceParseResult r = DG::ParseDialogResources(c.text, "d.txt");
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_TRUE(r.dialogs.empty());
  }
}

TEST(DialogResourceFile, TheAddOnsFilesRegisterEveryLanguage) {
  DG::ClearDialogResources();
  ASSERT_EQ(DG::RegisterDialogResourceFiles(SPARVIK_SOURCE_DIR "/resources"), "");
  // The main palette and its two pages under each language's base.
  for (Int32 base : {31200, 31000, 31400, 31600, 32300, 30700})
    for (Int32 offset : {35, 36, 37}) EXPECT_NE(DG::FindDialogResource(base + offset), nullptr) << base + offset;
  EXPECT_EQ(DG::FindDialogResource(31235)->items.size(), 7u);
  DG::ClearDialogResources();
}


// A language carries every item's entries ('|'-separated: a split button's options,
// a popup's texts) that English has: a dropped entry leaves a command unreachable in
// that language.
TEST(DialogResourceFile, EveryLanguageHasTheEnglishEntriesOfEachItem) {
  DG::ClearDialogResources();
  ASSERT_EQ(DG::RegisterDialogResourceFiles(SPARVIK_SOURCE_DIR "/resources"), "");
  // Counts one more than the separators, so "a|b|c" gives 3 and a text without '|' gives 1, even
  // when it is empty.
  const auto entries = [](const std::string& text) { return std::count(text.begin(), text.end(), '|') + 1; };
  // 31200 is missing here because it is the English base that the others are compared with.
  for (Int32 base : {31000, 31400, 31600, 32300, 30700})
    for (Int32 offset = 0; offset < 100; ++offset) {
      const DG::DialogResource* own = DG::FindDialogResource(base + offset);
      const DG::DialogResource* english = DG::FindDialogResource(31200 + offset);
      // Only dialogs that both languages have are compared; a number absent from either side is
      // passed over, as is an item that English lacks further down.
      if (own == nullptr || english == nullptr) continue;
      for (const auto& [id, item] : own->items) {
        const auto it = english->items.find(id);
        if (it == english->items.end()) continue;
        EXPECT_EQ(entries(item.text), entries(it->second.text)) << base + offset << " item " << id << ": " << item.text;
      }
    }
  DG::ClearDialogResources();
}

}  // namespace
