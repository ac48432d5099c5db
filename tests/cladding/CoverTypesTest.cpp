// The weatherboard types file: which elements are types, the combine rules, the misc
// settings and a broken file.
#include <gtest/gtest.h>

#include "CoverFixture.hpp"
#include "SpXml/XMLException.hpp"

namespace covertest {
namespace {

struct CoverTypes : CoverFixture {
  // Asks for the types object anew on every use, so a test that writes several files in turn holds
  // no reference from before a rewrite.
  CFrameCoverXml& Types() { return GetCoverXml(Settings().Services()); }
};

// Four elements look like types, but two count: "Nested" sits one level too deep and "CoverType"
// differs in case. Ids, unlike element names, match in any case, so "a" finds "A", which comes
// first in the file.
TEST_F(CoverTypes, OnlyDirectChildrenNamedCovertypeAreTypesAndAnIdFindsTheFirst) {
  WriteTypes(TypesFile(R"(<covertype id="A" name="first"/><group><covertype id="Nested"/></group>
<CoverType id="WrongCase"/><covertype id="a" name="second"/>)"));
  ASSERT_EQ(Types().GetTypeCount(), 2u);
  EXPECT_STREQ(Types().FindType("a").GetAttr("name"), "first");
  EXPECT_TRUE(Types().FindType("Nested").IsEmpty());
  EXPECT_TRUE(Types().FindType("WrongCase").IsEmpty());
  try {
    // FindType answers a missing id with an empty item, while FindTypeX throws and names the id.
    Types().FindTypeX("missing");
    FAIL();
  } catch (const XMLException& e) {
    EXPECT_NE(std::string(e.what()).find("Cover id [missing] not found"), std::string::npos) << e.what();
  }
}

TEST_F(CoverTypes, CombineRulesReadTheirFlagsSetTypesAndMaxima) {
  const std::string longType(70, 'm');
  WriteTypes(TypesFile(SimpleType("T", "") + R"(<covertype id="U"><settings><combinelines>
<combine maxdist="0.1" skipdifflen="1"/><combine maxdist="0.2" skipdifflen="01"/>
<combine maxdist="0.3" skipdifflen="true" settype=")" + longType + R"("/><combine maxdist="0.05" skipdifflen="1 "/>
</combinelines></settings><create/></covertype>)",
                       R"(<lines><combinelines><combine maxdist="0.15"/></combinelines></lines>)"));
  CFrameCoverCombineRules rules;
  Types().ReadCombineRules(Types().FindType("U"), false, rules);
  ASSERT_EQ(rules.rules.size(), 4u);
  // Only the exact text "1" sets the flag; "01", "true" and "1 " with its trailing blank all read
  // as false.
  const bool expected[4] = {true, false, false, false};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rules.rules[i].skipDiffLen, expected[i]) << i;
  // The set type is cut to 63 characters, here from 70.
  EXPECT_EQ(rules.rules[2].setType, std::string(63, 'm'));
  // maxAll is the largest of 0.1, 0.2, 0.3 and 0.05. maxSet looks only at rules with a set type,
  // here just the third, so it is 0.3 too.
  EXPECT_DOUBLE_EQ(rules.maxAll, 0.3);
  EXPECT_DOUBLE_EQ(rules.maxSet, 0.3);
  // A type without rules takes the defaults; a group's own node without any has none.
  Types().ReadCombineRules(Types().FindType("T"), false, rules);
  // The same rules object is passed again, so the four earlier rules must be replaced, not added
  // to. The one default has no set type, which leaves maxSet at 0.
  ASSERT_EQ(rules.rules.size(), 1u);
  EXPECT_DOUBLE_EQ(rules.maxAll, 0.15);
  EXPECT_DOUBLE_EQ(rules.maxSet, 0.0);
  const XMLItem empty = XMLItem::Parse("<combinelines/>");
  // With true the item passed is itself the rules' node, so nothing falls back to the defaults.
  Types().ReadCombineRules(empty, true, rules);
  EXPECT_TRUE(rules.rules.empty());
}

// A "ref" finds the element whose id is exactly its text; it is never read as a path.
TEST_F(CoverTypes, ReferencesAreComparedAsIdsNeverAsPaths) {
  WriteTypes(TypesFile("", R"(<lines><combinelines id="twin"><combine maxdist="0.3" settype="mullion"/></combinelines>
<combinelines id="odd']/x[@id='"><combine maxdist="0.4"/></combinelines></lines>
<op_presets><operations id="ops"><joinends target="a" operator="b"/></operations></op_presets>)"));
  CFrameCoverCombineRules rules;
  Types().ReadCombineRules(XMLItem::Parse(R"(<combinelines ref="twin"/>)"), true, rules);
  ASSERT_EQ(rules.rules.size(), 1u);
  EXPECT_EQ(rules.rules[0].setType, "mullion");
  // Pasted into a path, this id would close the quote and bracket early and select something else;
  // compared as plain text it finds its element and the 0.4 rule.
  Types().ReadCombineRules(XMLItem::Parse(R"(<combinelines ref="odd']/x[@id='"/>)"), true, rules);
  ASSERT_EQ(rules.rules.size(), 1u);
  EXPECT_DOUBLE_EQ(rules.rules[0].maxDist, 0.4);
  try {
    // As a path condition this text would match "twin". No element has it as its id, so the read
    // throws, and the message shows the reference inside the path as written.
    Types().ReadCombineRules(XMLItem::Parse(R"(<combinelines ref="twin' or @id!='"/>)"), true, rules);
    FAIL();
  } catch (const XMLException& e) {
    EXPECT_NE(std::string(e.what()).find("Path cover/settings/lines/combinelines[@id='twin' or @id!=''] is missing."),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(Types().FindOpPreset("ops").IsEmpty());
  // Preset ids are case-sensitive, unlike type ids, and a missing one throws.
  EXPECT_THROW(Types().FindOpPreset("OPS"), XMLException);
}

TEST_F(CoverTypes, TheMiscSettingsNeedTheirNodeAndMinimumLength) {
  WriteTypes(TypesFile("", "", "0.25"));
  EXPECT_DOUBLE_EQ(Types().GetMisc().minLength, 0.25);
  // The misc node is there but lacks minlen, so the error names the attribute; without the node,
  // as further below, it names the path.
  WriteTypes(R"(<sparvik><cover><settings><plank><misc layer="L"/></plank></settings></cover></sparvik>)");
  try {
    Types().GetMisc();
    FAIL();
  } catch (const XMLException& e) {
    EXPECT_NE(std::string(e.what()).find("XML-Attribute minlen missing."), std::string::npos) << e.what();
  }
  WriteTypes(R"(<sparvik><cover/></sparvik>)");
  try {
    Types().GetMisc();
    FAIL();
  } catch (const XMLException& e) {
    EXPECT_NE(std::string(e.what()).find("Path cover/settings/plank/misc is missing."), std::string::npos) << e.what();
  }
}

TEST_F(CoverTypes, ABrokenFileIsReportedOnceAndLeavesNoTypes) {
  WriteTypes("<sparvik><cover><covertypes><covertype id=\"A\"/></covertypes>");  // unclosed
  // A parse failure shows as zero types and a set flag, not as an exception.
  EXPECT_EQ(Types().GetTypeCount(), 0u);
  EXPECT_TRUE(Types().LoadFailed());
  const std::string once = LogText();
  EXPECT_NE(once.find(kCoverTypesFileName), std::string::npos) << once;
  Types().Load(true, false);
  EXPECT_EQ(LogText(), once) << "reported again";
  // The temporary stream closes at the end of this statement, so the text is on disk before Load
  // reads it.
  std::ofstream(GetUserSettingsPath(Settings().Block(), kCoverTypesFileName)) << TypesFile(SimpleType("A", ""));
  Types().Load(true, false);
  // A good load clears the failure left by the earlier one.
  EXPECT_FALSE(Types().LoadFailed());
  EXPECT_EQ(Types().GetTypeCount(), 1u);
}

// The shipped file reads: its types, the listed ones, their rules and scripts' nodes.
TEST_F(CoverTypes, TheShippedFileHasItsTypesAndDefaults) {
  std::ifstream in(SP_COVER_TYPES_FILE);
  std::stringstream text;
  text << in.rdbuf();
  WriteTypes(text.str());
  ASSERT_EQ(Types().GetTypeCount(), 4u) << LogText();
  EXPECT_FALSE(Types().FindType("casing 22x120 MITRED").IsEmpty());
  // A tolist of "0" does not keep a type from being found by its id.
  EXPECT_STREQ(Types().FindType("Casing 22x95 (old)").GetAttr("tolist"), "0");
  const CFrameCoverMisc misc = Types().GetMisc();
  EXPECT_DOUBLE_EQ(misc.minLength, 0.05);
  EXPECT_EQ(misc.layer, "Weatherboards");
  CFrameCoverCombineRules rules;
  Types().ReadCombineRules(Types().FindType("Casing 22x120 with corner blocks"), false, rules);
  ASSERT_EQ(rules.rules.size(), 1u);
  EXPECT_EQ(rules.rules[0].setType, "mullion");
  EXPECT_FALSE(Types().FindOpPreset("sides under head").IsEmpty());
}

}  // namespace
}  // namespace covertest
