#include <gtest/gtest.h>

#include <string>

#include "SpText/XmlEscapes.hpp"

using namespace std::string_literals;

namespace {

// A text cut to at most max (characters or bytes), and what is left.
struct Case {
  std::string text;
  std::size_t max;
  std::string expected;
};

}  // namespace

TEST(XmlEscapes, EscapedTextKeepsEveryOtherByteAndCutsOnCharacters) {
  // All five entities; a NUL inside a text of known length is copied, not an end.
  EXPECT_EQ(XmlEscaped("a\"&'<>b"), "a&quot;&amp;&apos;&lt;&gt;b");
  EXPECT_EQ(XmlEscaped("x\0y"s), "x\0y"s);
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},  // never inside a character
      {"a&b", 2, "a&amp;"},                                 // the cut counts text, not entities
      {"<>", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutXmlEscaped(c.text, c.max), c.expected) << c.text << " / " << c.max;
}

TEST(XmlEscapes, Utf8CutEndsOnACharacterBoundary) {
  const Case cases[] = {
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 255, "abc"},
      {"a\xC3\xA5", 2, "a"},                    // two bytes, cut after the first
      {"a\xC3\xA5", 3, "a\xC3\xA5"},            // two bytes, ending at the cut
      {"a\xE2\x82\xAC", 3, "a"},                // three bytes, cut after the second
      {"a\xE2\x82\xAC", 4, "a\xE2\x82\xAC"},    // three bytes, ending at the cut
      {"a\xF0\x9F\x8C\xB2", 4, "a"},            // four bytes, cut after the third
      {"a\xF0\x9F\x8C\xB2", 5, "a\xF0\x9F\x8C\xB2"},
      {"\xF0\x9F\x8C\xB2", 0, ""},
      {"ab\xC3", 255, "ab"},                    // a character the text itself cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutUtf8(c.text, c.max), c.expected) << c.text << " / " << c.max;
    EXPECT_EQ(Utf8CutLength(c.text, c.max), c.expected.size()) << c.text << " / " << c.max;
  }
}
