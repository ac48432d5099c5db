/*
 * Checks a UTF-16 string class: building it from 8-bit text and converting back, comparing,
 * searching and editing. Text given without a code is read as UTF-8. Substring and editing calls
 * clip positions past the end, whereas the index operator throws, and a search that finds nothing
 * returns MaxUIndex.
 */
#include "GSRoot/UniString.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UniString, BuildsFromEachCodeAndGivesItBack) {
  const GS::UniString fromUtf8("Wand Ä € Ω");
  EXPECT_EQ(fromUtf8.GetLength(), 10u);
  EXPECT_EQ(GS::UniString("Wand \xC4 \x80", CC_Default), GS::UniString("Wand Ä €"));
  EXPECT_EQ(GS::UniString("\xC4", CC_WestEuropean), GS::UniString("Ä"));
  EXPECT_STREQ(fromUtf8.ToCStr(CC_Default).Get(), "Wand \xC4 \x80 ?");
  EXPECT_STREQ(fromUtf8.ToCStr(CC_UTF8).Get(), "Wand Ä € Ω");
  EXPECT_EQ(fromUtf8.ToUtf8(), "Wand Ä € Ω");
  EXPECT_TRUE(GS::UniString(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_EQ(GS::UniString("a\xFF", CC_UTF8).ToUtf16(), u"a\uFFFD");
}

// Case is folded one character at a time. In "Straße" the ß therefore stays a single unit, and it
// sorts after the s it meets in "STRASSE", which gives 1 even without case.
TEST(UniString, CompareWithAndWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int sensitive, insensitive;
  };
  const Case cases[] = {
      {"Äpple", "äPPLE", -1, 0},
      {"ΣΟΦΙΑ", "σοφια", -1, 0},
      {"ЖУРНАЛ", "журнал", -1, 0},
      {"Plank", "Plank", 0, 0},
      {"Plan", "plank", -1, -1},   // prefix sorts first
      {"b", "A", 1, 1},
      {"Straße", "STRASSE", 1, 1}, // no length-changing mappings
  };
  for (const auto& c : cases) {
    GS::UniString a(c.a), b(c.b);
    EXPECT_EQ(a.Compare(b, GS::CaseSensitive), c.sensitive) << c.a << " / " << c.b;
    EXPECT_EQ(a.Compare(b, GS::CaseInsensitive), c.insensitive) << c.a << " / " << c.b;
    EXPECT_EQ(b.Compare(a, GS::CaseInsensitive), -c.insensitive) << "antisymmetric: " << c.a;
  }
}

// Case only breaks ties: C4 and E4 are the same letter in Windows-1252, so the case-blind
// comparison is equal and the first differing character decides.
TEST(UniString, HostTextOrderIsCaseBlindButTotal) {
  EXPECT_EQ(CHCompareTexts("layer b", "Layer A"), 1);
  EXPECT_EQ(CHCompareTexts("\xC4ta", "\xE4TA"), -1) << "equal but for case: the upper case first";
  EXPECT_EQ(CHCompareTexts("Walls", "Walls"), 0);
  EXPECT_EQ(CHCompareTexts("\xC3\xA4", "\xC3\x84", CC_UTF8), 1);
}

TEST(UniString, EditingAndSearchingStayInsideTheString) {
  GS::UniString s("Log wall, LOG column");
  EXPECT_EQ(s.FindFirst("log"), GS::MaxUIndex);
  EXPECT_EQ(s.FindFirst("log", 0, GS::CaseInsensitive), 0u);
  // Starting at 1 skips the match at 0; the result still counts from the start of the string.
  EXPECT_EQ(s.FindFirst("log", 1, GS::CaseInsensitive), 10u);
  EXPECT_EQ(s.FindLast("LOG"), 10u);
  EXPECT_EQ(s.FindFirst(u','), 8u);
  EXPECT_EQ(s.FindLast(u'z'), GS::MaxUIndex);
  EXPECT_TRUE(s.BeginsWith("LOG WALL", GS::CaseInsensitive));
  EXPECT_TRUE(s.EndsWith("column"));
  EXPECT_FALSE(GS::UniString("n").EndsWith("column"));

  EXPECT_EQ(s.GetSubstring(4, 4), GS::UniString("wall"));
  // The string has 20 units, so only two remain from position 18.
  EXPECT_EQ(s.GetSubstring(18, 100), GS::UniString("mn"));
  EXPECT_TRUE(s.GetSubstring(500, 2).IsEmpty());
  EXPECT_EQ(s.GetSuffix(3), GS::UniString("umn"));

  GS::UniString t("aXa");
  EXPECT_EQ(t.ReplaceAll("a", "aa"), 2u) << "inserted text is not searched again";
  EXPECT_EQ(t, GS::UniString("aaXaa"));
  // Inserting at 100 appends, giving "aaXaa!"; deleting two units at 0 leaves "Xaa!", and deleting
  // at 50 changes nothing.
  t.Insert(100, "!");
  t.Delete(0, 2);
  t.Delete(50, 1);
  EXPECT_EQ(t, GS::UniString("Xaa!"));
  GS::UniString blank(" \t x y \r\n");
  blank.Trim();
  EXPECT_EQ(blank, GS::UniString("x y"));
  EXPECT_THROW(t[10], std::out_of_range);
}

}  // namespace
