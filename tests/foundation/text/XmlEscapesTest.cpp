#include <gtest/gtest.h>

#include <string>

#include "SpText/XmlEscapes.hpp"

using namespace std::string_literals;

TEST(XmlEscapes, EscapedTextKeepsEveryOtherByteAndCutsOnCharacters) {
  // All five entities; a NUL inside a text of known length is copied, not an end.
  EXPECT_EQ(XmlEscaped("a\"&'<>b"), "a&quot;&amp;&apos;&lt;&gt;b");
  EXPECT_EQ(XmlEscaped("x\0y"s), "x\0y"s);

  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},  // never inside a character
      {"a&b", 2, "a&amp;"},                                 // the cut counts text, not entities
      {"<>", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutXmlEscaped(c.text, c.max), c.expected) << c.text << " / " << c.max;
}
