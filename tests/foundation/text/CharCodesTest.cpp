/*
 * Checks conversions between single-byte text, UTF-8 and UTF-16, along with UTF-8 detection,
 * comparison and lowercasing. Expected texts are spelled as raw bytes, so they depend on a default
 * code with é at E9, ä at E4 and ö at F6. Short buffers show that output is cut to whole
 * characters and stays terminated.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "SpText/CharCodes.hpp"

TEST(CharCodes, AnsiUtf8RoundTripAndBufferCut) {
  const char* ansi = "caf\xE9";  // e acute in the default code
  // Without a buffer the result is allocated, and the caller releases it with free.
  char* utf8 = AnsiToUtf8(ansi, nullptr, 0);
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8, "caf\xC3\xA9");
  char back[16];
  EXPECT_STREQ(Utf8ToAnsi(utf8, back, sizeof back), ansi);
  std::free(utf8);
  // A cut never leaves half a UTF-8 sequence.
  char small[5];
  // Five bytes would hold "caf", C3 and the terminator, so the lone lead byte is dropped.
  AnsiToUtf8(ansi, small, sizeof small);
  EXPECT_STREQ(small, "caf");
}

TEST(CharCodes, Utf16Forms) {
  GS::UniChar wide[8];
  EXPECT_EQ(Utf8ToUtf16(wide, "\xC3\xA4x", 8), 2);
  EXPECT_EQ(wide[0], 0xE4);
  char out[8];
  EXPECT_EQ(Utf16ToAnsi(out, wide, sizeof out), 2);
  EXPECT_STREQ(out, "\xE4x");
  // The capacity counts the terminator, the returned length does not: 4 units hold 3 letters.
  EXPECT_EQ(AnsiToUtf16(wide, "abcdefghij", 4), 3);
  EXPECT_EQ(Utf16ToUtf8(out, wide, sizeof out), 3);
  EXPECT_STREQ(out, "abc");
}

TEST(CharCodes, MultibyteCodeToUtf8) {
  EXPECT_EQ(MbsToUtf8("\xF6"), "\xC3\xB6");
  EXPECT_EQ(Utf8ToMbs("\xC3\xB6"), "\xF6");
  char text[4] = "\xF6\xF6\xF6";
  MbsToUtf8InPlace(text, sizeof text);
  EXPECT_STREQ(text, "\xC3\xB6");  // cut to whole characters
}

TEST(CharCodes, IsUtf8Text) {
  EXPECT_FALSE(IsUtf8Text("plain ascii"));
  EXPECT_TRUE(IsUtf8Text("caf\xC3\xA9"));
  // The literal is split because a hex escape would otherwise take in the A as another digit.
  const char* bad = "\xC3" "A";
  const char* end = nullptr;
  EXPECT_FALSE(IsUtf8Text(bad, &end));
  EXPECT_EQ(end, bad);
  EXPECT_FALSE(IsUtf8Text("ok \xE2\x82"));  // cut at the end of the text
  EXPECT_FALSE(IsUtf8Text("\xE9t\xE9"));    // single-byte text
}

TEST(CharCodes, CompareUniText) {
  EXPECT_EQ(CompareUniText("Abc", "abc", false), 0);
  EXPECT_NE(CompareUniText("Abc", "abc", true), 0);
  EXPECT_EQ(CompareUniText("a", "b", true), -1);
  std::string s = "\xC4Xy";
  LowerDefaultCode(s);
  EXPECT_EQ(s, "\xE4xy");
}
