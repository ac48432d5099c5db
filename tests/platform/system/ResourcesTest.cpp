/*
 * Checks the string list parser on texts held in memory and the lookup of indexed strings through
 * a resource folder. The fixture resets the system and then points the lookup at the source tree's
 * resources, while the format tests call the parser alone and need no folder. Missing lists or
 * indexes are expected as empty optionals, whereas a malformed file must surface as an exception
 * that names file and line. One test swaps in a folder of its own to show that difference.
 */
#include "SpSystem/Resources.hpp"

#include "IO/File.hpp"
#include "IO/Folder.hpp"
#include "SpSystem/Language.hpp"
#include "SystemFixture.hpp"

namespace {

using namespace SpSystem;

class Resources : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    SetResourceFolder(std::string(SPARVIK_SOURCE_DIR) + "/resources");
  }
};

// Goes past the lookup and parses each file directly, so a failure names the file and the parser's
// own error.
TEST_F(Resources, ShippedFilesParse) {
  const std::string folder = std::string(SPARVIK_SOURCE_DIR) + "/resources/";
  for (const char* suffix : {"en", "fi", "sv", "no", "de", "it"}) {
    std::string text;
    const std::string path = folder + "strings." + suffix + ".txt";
    ASSERT_EQ(IO::File(IO::Location(path)).ReadAll(&text), NoError) << path;
    StringListParseResult r = ParseStringLists(text, path);
    EXPECT_TRUE(r.ok) << r.error;
  }
}

TEST_F(Resources, AddOnIdentityAndMenusByLanguage) {
  EXPECT_EQ(LoadIndexedString(32599, 1), "Sparvik");
  EXPECT_TRUE(LoadIndexedString(32599, 2).has_value());
  EXPECT_EQ(LoadIndexedString(32550, 1), "Sparvik^ES^EE^EW^EI^ED^EL^E3");
  EXPECT_EQ(LoadIndexedString(32551, 1), "Sparvik tools");
  EXPECT_EQ(LoadIndexedString(32591, 4), "No");
  // Every language's menu list is part of the one resource module.
  for (Int32 menuBase : {32500, 32600, 32650, 32700}) {
    EXPECT_EQ(LoadIndexedString(menuBase, 1), "Sparvik^ES^EE^EW^EI^ED^EL^E3") << menuBase;
    EXPECT_TRUE(LoadIndexedString(menuBase + 1, 1).has_value()) << menuBase;
  }
  // From here the third argument is the only way past the host language: the last lookup asks for
  // Italian while the host stays Finnish.
  SetHostLanguage("fin");
  EXPECT_EQ(LoadIndexedString(32501, 1), "Sparvik-työkalut");
  EXPECT_EQ(LoadIndexedString(32599, 1), "Sparvik") << "a list the language lacks comes from English";
  EXPECT_EQ(LoadIndexedString(32691, 3, "ita"), "Sì");
}

TEST_F(Resources, MissingTextsHaveNoValue) {
  EXPECT_FALSE(LoadIndexedString(32591, 999).has_value());
  EXPECT_FALSE(LoadIndexedString(1, 1).has_value());
  // Indexes start at 1, so 0 has no text even in a list that exists.
  EXPECT_FALSE(LoadIndexedString(32599, 0).has_value());
}

TEST(StringListFormat, EscapesCommentsAndLineEnds) {
  const std::string text =
      "\xEF\xBB\xBF# comment\r\n"
      "\r\n"
      "  [7]  \r\n"
      "1 \"a\\tb\\nc \\\"q\\\" \\\\\"\r\n"
      "\t20\t\"\"  # not a comment: error expected? no, trailing text\n";
  StringListParseResult r = ParseStringLists(text, "t.txt");
  EXPECT_FALSE(r.ok) << "text after the closing quote is refused";
  EXPECT_EQ(r.line, 5);

  // Keeps the first four lines and replaces the fifth. The escaped \t inside the string is a
  // backslash and a letter, so the search for a real tab and 20 first matches the fifth line. The
  // last line has no line end and must still be read.
  r = ParseStringLists(text.substr(0, text.find("\t20")) + "\t20\t\"\"\n[8]\n1 \"Ä\"", "t.txt");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.lists.at(7).at(1), "a\tb\nc \"q\" \\");
  EXPECT_EQ(r.lists.at(7).at(20), "");
  EXPECT_EQ(r.lists.at(8).at(1), "Ä");
}

TEST(StringListFormat, BadLinesNameFileAndLine) {
  struct Case {
    const char* text;
    int line;
    const char* what;
  };
  const Case cases[] = {
      {"1 \"before any list\"", 1, "before any list header"},
      {"[1]\n[x]", 2, "bad list header"},
      {"[0]", 1, "bad list header"},
      {"[2147483648]", 1, "bad list header"},
      {"[1] x", 1, "after the list header"},
      {"[1]\n[1]", 2, "list 1 defined twice"},
      {"[1]\n1 \"a\"\n1 \"b\"", 3, "string 1 of list 1 defined twice"},
      {"[1]\n\n0 \"zero\"", 3, "bad string index"},
      {"[1]\n99999999999 \"big\"", 2, "bad string index"},
      {"[1]\nhello", 2, "expected a list header"},
      {"[1]\n1\"a\"", 2, "expected a blank"},
      {"[1]\n1 a", 2, "expected a quoted text"},
      {"[1]\n1 \"open", 2, "not closed"},
      {"[1]\n1 \"ends in backslash\\", 2, "not closed"},
      {"[1]\n1 \"bad \\q escape\"", 2, "unknown escape \\q"},
      {"[1]\n1 \"x\" y", 2, "after the closing quote"},
      {"[1]\n1 \"\xC3\x28\"", 2, "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    StringListParseResult r = ParseStringLists(c.text, "strings.xx.txt");
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    const std::string prefix = "strings.xx.txt:" + std::to_string(c.line) + ": ";
    // Comparing the first prefix.size() characters with 0 as the result means "starts with".
    EXPECT_EQ(r.error.compare(0, prefix.size(), prefix), 0) << r.error;
    EXPECT_NE(r.error.find(c.what), std::string::npos) << r.error;
    EXPECT_TRUE(r.lists.empty()) << "a broken file gives no lists";
  }
}

TEST_F(Resources, BrokenFileIsAnErrorNotAMissingText) {
  const std::string folder = GetRoot() + "res";
  ASSERT_EQ(IO::Folder(IO::Location(folder)).Create(), NoError);
  // The string asked for stands on a good line before the bad third one, so the whole file has to
  // be refused, not just the entries after the error.
  ASSERT_EQ(IO::File(IO::Location(folder + "/strings.en.txt")).WriteAll("[5]\n1 \"ok\"\n2 oops\n"), NoError);
  SetResourceFolder(folder);
  try {
    LoadIndexedString(5, 1);
    FAIL() << "a broken resource file must be reported";
  } catch (const ResourceFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("strings.en.txt:3: "), std::string::npos) << e.what();
  }
}

}  // namespace
