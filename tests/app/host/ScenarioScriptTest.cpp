// The scenario text format: words, quotes, options, comments, and errors with lines.
#include <gtest/gtest.h>

#include "SpApp/ScenarioScript.hpp"

namespace {

TEST(ScenarioScript, SplitsWordsQuotesAndOptions) {
  const char* text =
      "# a comment line\n"
      "\n"
      "wall 0 0 6 0 thickness=0.3   # trailing comment\n"
      "text 1 2 \"Two words # not a comment\" name=\"Front door\"\n"
      "say \"a \\\"quoted\\\" word\" \"x=1\"\n";
  const spapp::ParseResult r = spapp::ParseScenario(text, "t.scn");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.script.lines.size(), 3u);
  const auto& wall = r.script.lines[0];
  EXPECT_EQ(wall.number, 3);
  EXPECT_EQ(wall.verb, "wall");
  EXPECT_EQ(wall.args, (std::vector<std::string>{"0", "0", "6", "0"}));
  EXPECT_EQ(wall.options.at("thickness"), "0.3");
  const auto& text2 = r.script.lines[1];
  EXPECT_EQ(text2.args, (std::vector<std::string>{"1", "2", "Two words # not a comment"}));
  EXPECT_EQ(text2.options.at("name"), "Front door");
  const auto& say = r.script.lines[2];
  EXPECT_EQ(say.args, (std::vector<std::string>{"a \"quoted\" word", "x=1"})) << "a quoted '=' is no option";
  EXPECT_TRUE(say.options.empty());
}

TEST(ScenarioScript, ErrorsNameSourceAndLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"wall 0 0\ntext \"open\n", "t.scn:2: unclosed quote"},
      {"\n\nwall a=1 a=2\n", "t.scn:3: option \"a\" given twice"},
      {"\"quoted\" verb\n", "t.scn:1: a line must begin with an action word"},
  };
  for (const auto& c : cases) {
    const spapp::ParseResult r = spapp::ParseScenario(c.text, "t.scn");
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_EQ(spapp::LoadScenario("/nonexistent/x.scn").error, "/nonexistent/x.scn: cannot read the scenario");
}

}  // namespace
