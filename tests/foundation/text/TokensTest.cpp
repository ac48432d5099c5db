/*
 * Checks token splitting, wildcard matching, in-place text edits and XML escaping. The token
 * functions work inside the caller's buffer and return pointers into it, so the tests pass
 * writable strings. WildcardMatch returns true for a match, whereas MatchAnyPattern returns 0 for
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SpText/Tokens.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {
// The tokens point into the local copy, so they are turned into strings before it is destroyed.
std::vector<std::string> Split(const char* text, char sep) {
  std::string copy = text;
  std::vector<char*> tokens;
  SplitTokens(copy.data(), sep, tokens);
  return std::vector<std::string>(tokens.begin(), tokens.end());
}
}  // namespace

TEST(Tokenizer, QuotesSeparatorsAndTrimming) {
  EXPECT_EQ(Split(" a , b  ,c", ','), (std::vector<std::string>{"a", "b", "c"}));
  // A separator within quotes does not split, the outer quotes are removed, and blanks after the
  // closing quote are skipped.
  EXPECT_EQ(Split("\"x, y\" , z", ','), (std::vector<std::string>{"x, y", "z"}));
  // A doubled quote stays in the token as two quotes.
  EXPECT_EQ(Split("\"say \"\"hi\"\"\",b", ','), (std::vector<std::string>{"say \"\"hi\"\"", "b"}));
  // A token without its end runs to the end, untrimmed.
  EXPECT_EQ(Split("a,b  ", ','), (std::vector<std::string>{"a", "b  "}));
  EXPECT_EQ(Split("\"open", ','), (std::vector<std::string>{"open"}));
  EXPECT_TRUE(Split("   ", ',').empty());
}

TEST(Tokenizer, TokenAtQuotedItemWithComma) {
  std::string text = "first,\"se,cond\"";
  // Items count from 0, and the comma inside quotes does not start a new one. An index past the
  // last item gives an empty text.
  EXPECT_STREQ(TokenAt(text.data(), 1, ','), "se,cond");
  std::string two = "a,b";
  EXPECT_STREQ(TokenAt(two.data(), 5, ','), "");
  std::string t = "  x y \t";
  EXPECT_STREQ(TrimChars(t.data()), "x y");
  std::string u = "--x--";
  EXPECT_STREQ(TrimChars(u.data(), "-"), "x");
}

// A question mark needs exactly one character, letter case matters, and the pattern must cover the
// whole text. A single star matches the empty text, a double star does not.
TEST(Wildcard, Cases) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*.txt", "notes.txt", true},  {"*.txt", "notes.txk", false}, {"?", "", false},
      {"*", "", true},               {"**", "", false},             {"a?c", "abc", true},
      {"a*b*c", "axxbyyc", true},    {"a*b*c", "axxbyy", false},    {"*.TXT", "a.txt", false},
      {"abc", "abcd", false},        {"*", "anything", true},       {"a*", "a", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(Wildcard, ManyStarsStayFast) {
  // Backtracking without memory would try about 60^12 ways here.
  std::string pattern;
  // Twelve "*a" parts can be spread over 60 letters in a vast number of ways, and without a b in
  // the text none of them succeeds, so a naive search would try them all.
  for (int i = 0; i < 12; ++i) pattern += "*a";
  pattern += "*b";
  std::string text(60, 'a');
  EXPECT_FALSE(WildcardMatch(pattern.c_str(), text.c_str()));
  text += 'b';
  EXPECT_TRUE(WildcardMatch(pattern.c_str(), text.c_str()));
}

TEST(Wildcard, PatternListIsLowerCasedAndUsedWhole) {
  // The capital B matches "b*" because the text is lowered before the comparison.
  EXPECT_EQ(MatchAnyPattern("a*|b*", "Bench", '|'), 0);
  EXPECT_NE(MatchAnyPattern("a*|b*", "chair", '|'), 0);
  // A list longer than a fixed copy buffer still matches its last item.
  std::string list(300, 'x');
  list += ",match*";
  EXPECT_EQ(MatchAnyPattern(list.c_str(), "MATCHED", ','), 0);
}

TEST(TextEdits, ReplaceUnescapeCompare) {
  std::string s = "aXbXc";
  // Inserted text is not searched again; otherwise X to XX would never end. An empty search text
  // changes nothing.
  StrReplaceAll(s, "X", "XX");
  EXPECT_EQ(s, "aXXbXXc");
  StrReplaceAll(s, "", "q");
  EXPECT_EQ(s, "aXXbXXc");

  // Unknown or incomplete escapes stay as written, so \q and \x4 keep their backslash. Hex digits
  // may be in either case.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"\\x41", "A"}, {"\\q", "\\q"}, {"a\\nb\\tc\\\\", "a\nb\tc\\"}, {"\\x4", "\\x4"}, {"\\xfF", "\xff"}};
  for (const Case& c : cases) {
    std::string t = c.in;
    UnescapeBackslashes(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
  EXPECT_EQ(StrCmpNoCase("Abc", "aBC"), 0);
  EXPECT_LT(StrCmpNoCase("abc", "abd"), 0);
}

TEST(XmlEscapes, BothWaysMeasureAndCut) {
  std::string out;
  FilterTextToString("a<b & \"c\" 'd'>", out, XmlEscape);
  EXPECT_EQ(out, "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
  // Source and target are the same string here, so the filter must not destroy its input before it
  // has been read.
  FilterTextToString(out.c_str(), out, XmlUnescape);
  EXPECT_EQ(out, "a<b & \"c\" 'd'>");
  // Numeric references and capital entities are not this filter's business.
  FilterTextToString("&#65; &AMP; &x", out, XmlUnescape);
  EXPECT_EQ(out, "&#65; &AMP; &x");
  char buf[6];
  // The result is the full length needed, two entities of four characters. Only five fit before
  // the terminator, and the cut may fall inside an entity.
  EXPECT_EQ(XmlEscape("<<", buf, sizeof buf), 8u);
  EXPECT_STREQ(buf, "&lt;&");
}
