/*
 * Table-driven checks of the conversions between 8-bit text (Windows-1252 or UTF-8) and UTF-16, as
 * strings and into caller-supplied buffers, and of changing case in place. Ill-formed UTF-8
 * becomes U+FFFD, and a character the 8-bit code cannot hold becomes a question mark. A buffer too
 * small for the text gets whole characters only, with a terminator.
 */
#include "GSRoot/CharConv.hpp"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  GSCharCode code;
  std::u16string expected;
};

// An ill-formed UTF-8 sequence gives one U+FFFD for its longest valid beginning: F0 9F 98 before
// "x" gives one, but E0 80 AF gives three, because 80 may not follow E0.
TEST(CharConv, DecodesEachCodeIncludingInvalidUtf8) {
  const DecodeCase cases[] = {
      {"ascii", "Plank 1", CC_Default, u"Plank 1"},
      {"1252 letters", "\xC4\xD6\xE5\xDF", CC_Default, u"ÄÖåß"},
      {"1252 high block", "\x80\x8A\x9F\x93", CC_Default, u"€ŠŸ\u201C"},
      {"code 11 is 1252", "\x80\xE9", CC_WestEuropean, u"€é"},
      {"1252 undefined bytes keep their number", "\x81\x9D", CC_Default, u"\u0081\u009D"},
      {"utf8 two to four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", CC_UTF8, u"ä€\U0001F600"},
      {"utf8 truncated lead", "a\xC3", CC_UTF8, u"a\uFFFD"},
      {"utf8 stray continuation", "\x80" "b", CC_UTF8, u"\uFFFDb"},
      {"utf8 overlong", "\xC0\xAF", CC_UTF8, u"\uFFFD\uFFFD"},
      {"utf8 overlong three bytes", "\xE0\x80\xAF", CC_UTF8, u"\uFFFD\uFFFD\uFFFD"},
      {"utf8 surrogate code point", "\xED\xA0\x80", CC_UTF8, u"\uFFFD\uFFFD\uFFFD"},
      {"utf8 above U+10FFFF", "\xF4\x90\x80\x80", CC_UTF8, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"utf8 cut four-byte sequence", "\xF0\x9F\x98" "x", CC_UTF8, u"\uFFFDx"},
      {"utf8 invalid byte", "a\xFF" "b", CC_UTF8, u"a\uFFFDb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GS::ToUtf16(c.bytes, c.code), c.expected) << c.name;
    // The buffer form measures and converts the same.
    EXPECT_EQ(CHANSI2Unicode(c.bytes.c_str(), Int32(c.bytes.size()), nullptr, 0, c.code), Int32(c.expected.size()))
        << c.name;
  }
}

struct EncodeCase {
  const char* name;
  std::u16string text;
  GSCharCode code;
  std::string expected;
};

TEST(CharConv, EncodesEachCodeAndMarksWhatItCannotHold) {
  const EncodeCase cases[] = {
      {"1252 letters", u"ÄÖåß€", CC_Default, "\xC4\xD6\xE5\xDF\x80"},
      {"outside 1252", u"aΩ漢b", CC_Default, "a??b"},
      {"pair is one character", u"x\U0001F600y", CC_WestEuropean, "x?y"},
      {"unpaired surrogate in 1252", u"a\xD800" "b", CC_Default, "a?b"},
      {"utf8", u"ÄΩ漢\U0001F600", CC_UTF8, "\xC3\x84\xCE\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80"},
      {"unpaired surrogate in utf8", u"a\xDC00", CC_UTF8, "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(GS::FromUtf16(c.text, c.code), c.expected) << c.name;
}

TEST(CharConv, EveryWindows1252ByteSurvivesARoundTrip) {
  std::string all;
  // Byte 0 is left out; the bytes undefined in Windows-1252, such as 0x81, are included and must
  // keep their number both ways.
  for (int b = 1; b < 256; ++b) all += char(b);
  EXPECT_EQ(GS::FromUtf16(GS::ToUtf16(all, CC_Default), CC_Default), all);
}

TEST(CharConv, BuffersAreCutWholeAndTerminated) {
  // UTF-16 output: a surrogate pair is never split.
  GS::UniChar units[3] = {1, 1, 1};
  // The text needs three units, "a" and a pair, and the terminator would be a fourth, so the pair
  // is dropped whole. The result is still the full length, not what was stored.
  EXPECT_EQ(CHANSI2Unicode("a\xF0\x9F\x98\x80", -1, units, 3, CC_UTF8), 3);
  EXPECT_EQ(units[0], u'a');
  EXPECT_EQ(units[1], 0) << "half of a pair must not be left in the buffer";

  // 8-bit output: a UTF-8 sequence is never split; the full length is reported.
  char bytes[4] = {1, 1, 1, 1};
  // In UTF-8 the last letter takes two bytes, so four bytes and a terminator do not fit; in
  // Windows-1252 it takes one and everything fits.
  EXPECT_EQ(CHUnicode2ANSI(u"ab\u00E9", -1, bytes, 4, CC_UTF8), 4);
  EXPECT_STREQ(bytes, "ab");
  EXPECT_EQ(CHUnicode2ANSI(u"ab\u00E9", -1, bytes, 4, CC_Default), 3);
  EXPECT_STREQ(bytes, "ab\xE9");

  // An explicit length reads no further; capacity 1 gives the empty text.
  EXPECT_EQ(CHUnicode2ANSI(u"abc", 2, bytes, 1, CC_Default), 2);
  EXPECT_STREQ(bytes, "");
}

TEST(CharConv, LowerAndUpperCaseInPlace) {
  // The multiplication sign sits among the capital letters of Windows-1252 but has no lower case,
  // so a plain offset over that range would damage it.
  std::string cp1252 = GS::FromUtf16(u"ÀÉ ABC Š Ÿ ×", CC_Default);
  CHtoLower(cp1252.data(), CC_Default);
  EXPECT_EQ(GS::ToUtf16(cp1252, CC_Default), u"àé abc š ÿ ×");

  char utf8[] = "ÀÉ ABC Ω Ж \xFF ÿ";
  CHtoLower(utf8, CC_UTF8);
  EXPECT_STREQ(utf8, "àé abc ω ж \xFF ÿ") << "invalid bytes stay as they are";
  CHtoUpper(utf8, CC_UTF8);
  EXPECT_STREQ(utf8, "ÀÉ ABC Ω Ж \xFF Ÿ");
}

}  // namespace
