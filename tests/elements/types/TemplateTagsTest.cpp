// The tag language of element templates: tag specs, collecting the tags of a
// template and expanding a template with an instance's values.
#include <cstdlib>
#include <memory>

#include "CoreFixture.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "SpSystem/Resources.hpp"
#include "SpXml/XMLException.hpp"

namespace {

using Tags = CFrameElemTemplates;
using TagList = std::vector<CFrameElemTemplates::STag>;

// ToText hands over a buffer that the caller must release with free, hence the deleter. A null
// result becomes an empty string.
std::string Text(const XMLItem& node) {
  std::unique_ptr<char, void (*)(void*)> text(XMLItem::ToText(node, false), std::free);
  return text != nullptr ? text.get() : "";
}

// Builds an instance's value list. The name fills the first two members of STag, so such an entry
// carries no type, default or prompt keys.
TagList Values(std::initializer_list<std::pair<const char*, std::string>> values) {
  TagList list;
  for (const auto& [name, value] : values) list.push_back({name, name, value});
  return list;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct TemplateTags : coretest::CoreFixture {
  // The template text expanded with the values: the expansion's XML text, or
  // "ERROR: " and the exception's text.
  static std::string Expand(const std::string& xml, const TagList& values) {
    // Parse must come first, because it collects the tags that ParseTags then works with. The
    // checks here are EXPECT, as a function returning a string cannot use ASSERT.
    CFrameElemTemplates::CParsedTemplate parsed;
    XMLItem node = XMLItem::Parse(xml.c_str());
    EXPECT_FALSE(node.IsEmpty()) << xml;
    EXPECT_TRUE(parsed.Parse(Settings().Services(), node));
    try {
      XMLItem out;
      // The last argument names the instance in error texts, which then begin with "Template
      // instance EW own".
      parsed.ParseTags(node, values, out, "EW own");
      return Text(out);
    } catch (const XMLException& e) {
      return std::string("ERROR: ") + e.what();
    }
  }
};

TEST(TemplateTagSpec, SpecsSplitIntoNameAndKeys) {
  struct Case {
    const char* spec;
    const char* name;
    const char* type;
    const char* def;
    const char* prompt;
    const char* error;
  };
  // Keys and their values are trimmed, but the name keeps its blanks. Keys match whole and by
  // case, so typeface and Type are both unknown. An empty part is accepted at the end of the spec,
  // while one in the middle is reported as an unknown key. Of two defaults the later wins.
  const Case cases[] = {
      {"thickness;type=length;default=0.045;prompt=Layer", "thickness", "length", "0.045", "Layer", ""},
      {"thickness; type = length ;default= 0.045  ", "thickness", "length", "0.045", "", ""},
      {" id ", " id ", "", "", "", ""},
      {"a;size=3", "a", "", "", "", "Bad element template tag a;size=3\nUnknown key skipped: size=3"},
      {";type=real", "", "real", "", "", "Bad element template tag ;type=real\nEmpty tag name"},
      {"a;", "a", "", "", "", ""},
      {"a;type=real; ", "a", "real", "", "", ""},
      {"a;;type=real", "a", "real", "", "", "Bad element template tag a;;type=real\nUnknown key skipped: "},
      {"a;default=1;default=2", "a", "", "2", "", ""},
      {"a;default=", "a", "", "", "", ""},
      {"a;typeface=3;Type=real", "a", "", "", "",
       "Bad element template tag a;typeface=3;Type=real\nUnknown key skipped: typeface=3\nUnknown key skipped: "
       "Type=real"},
      {"x[y;prompt=p [q", "x[y", "", "", "p [q", ""},
  };
  for (const Case& c : cases) {
    // The outputs start as junk to prove that each one is overwritten, also when the spec leaves
    // it empty.
    std::string name = "junk", type = "junk", def = "junk", prompt = "junk", error = "junk";
    const bool ok = Tags::ParseTagSpec(c.spec, name, type, def, prompt, &error);
    // Only an empty name makes the result false. An unknown key is reported through the error
    // text, yet the tag stays usable.
    EXPECT_EQ(ok, c.name[0] != '\0') << c.spec;
    EXPECT_EQ(name, c.name) << c.spec;
    EXPECT_EQ(type, c.type) << c.spec;
    EXPECT_EQ(def, c.def) << c.spec;
    EXPECT_EQ(prompt, c.prompt) << c.spec;
    EXPECT_EQ(error, c.error) << c.spec;
  }
}

TEST(TemplateTagSpec, KindsPromptsAndPlainNumbers) {
  // Kind names match by case, and 0 stands for an unknown or null name.
  EXPECT_EQ(Tags::GetKind("composite"), 4096);
  EXPECT_EQ(Tags::GetKind("layer"), 1);
  EXPECT_EQ(Tags::GetKind("boarding"), 2);
  EXPECT_EQ(Tags::GetKind("Layer"), 0);
  EXPECT_EQ(Tags::GetKind(nullptr), 0);
  // The results are text indices within a language's main list, and 0 means the name has no
  // default prompt.
  EXPECT_EQ(Tags::GetDefaultTagPrompt("density"), 215);
  EXPECT_EQ(Tags::GetDefaultTagPrompt("rotproj"), 279);
  EXPECT_EQ(Tags::GetDefaultTagPrompt("studmindist"), 289);
  EXPECT_EQ(Tags::GetDefaultTagPrompt("fillfrommat"), 293);
  EXPECT_EQ(Tags::GetDefaultTagPrompt("Density"), 0);
  for (const char* number : {"0.6", "-12", "+.5", "3.", "1e-3", "2.5E+10"})
    EXPECT_TRUE(Tags::IsPlainNumber(number)) << number;
  // The whole text must be a decimal number. Blanks around it, hexadecimal and inf are refused,
  // although strtod would accept them in whole or in part.
  for (const char* text : {"", ".", "-", "1e", "0.6 ", " 0.6", "0x10", "0.6; os.exit()", "1..2", "inf"}) {
    EXPECT_FALSE(Tags::IsPlainNumber(text)) << text;
  }
}

TEST_F(TemplateTags, CollectingKeepsTheFirstTagOfANameAndSkipsCdata) {
  // The second thickness tag differs in its prompt and is dropped for the first. The tag [;x] has
  // no name and is not collected, and inside stands in a CDATA section, so three tags remain.
  XMLItem node = XMLItem::Parse(
      "<elemtemplate templateid=\"t\" thickness=\"[thickness;type=length;prompt=A]\">"
      "<layers><layer thick=\"[thickness;prompt=B]\" mat=\"[a;size=3]\" e=\"[;x]\" f=\"[a;size=3]\"/></layers>"
      "<script><![CDATA[t[inside] = 1]]></script><note>[matid]</note></elemtemplate>");
  CFrameElemTemplates::CParsedTemplate parsed;
  ASSERT_TRUE(parsed.Parse(Settings().Services(), node));
  ASSERT_EQ(parsed.Tags().size(), 3u);
  EXPECT_EQ(parsed.Tags()[0].spec, "thickness;type=length;prompt=A");
  EXPECT_EQ(parsed.Tags()[0].name, "thickness");
  EXPECT_EQ(parsed.Tags()[1].name, "a");
  EXPECT_EQ(parsed.Tags()[2].name, "matid");
  EXPECT_EQ(Tags::FindTag(parsed.Tags(), "inside"), nullptr);
  const std::string log = LogText();
  // The same faulty spec stands in two attributes but is logged once.
  EXPECT_EQ(
      Count(log, "Element template tag [a;size=3]: Bad element template tag a;size=3\nUnknown key skipped: size=3"), 1)
      << log;
  EXPECT_EQ(
      Count(log, "Element template tag [;x]: Bad element template tag ;x\nEmpty tag name\nUnknown key skipped: x"), 1)
      << log;

  XMLItem open = XMLItem::Parse("<elemtemplate templateid=\"t\" a=\"[a]\"/>");
  // Adds a comment node whose content opens a CDATA section. The template's text then has the
  // start mark without the closing one.
  open.AddClear("<![CDATA[ [b]", "<!--");
  EXPECT_FALSE(parsed.Parse(Settings().Services(), open)) << "a CDATA section without its end drops the template";
}

TEST_F(TemplateTags, ExpansionReplacesTagsByValuesAndDefaults) {
  struct Case {
    const char* xml;
    TagList values;
    std::string expected;
  };
  // The value has 5003 characters with the three special ones in the middle. Escaping turns those
  // into 15, so the expansion must carry 5015 without a cut or a split entity.
  const std::string longValue = std::string(2500, 'a') + "&<\"" + std::string(2500, 'z');
  // A reference is followed one step: a = @b with b = @c gives @c, and a reference to a missing
  // name stays as written. The first default used for w also serves its later tags, so y shows 5
  // only when @b cannot be resolved. A tag without a name expands to nothing, even with a value
  // for the empty name. In the last two cases the bracket pair swallows markup, and the remaining
  // text no longer parses.
  const Case cases[] = {
      {"<t x=\"[a;type=real]\"/>", Values({{"a", "1<2&'\""}}), "<t x=\"1&lt;2&amp;&apos;&quot;\"/>"},
      {"<t x=\"[a]\"/>", Values({{"a", "@b"}, {"b", "7"}}), "<t x=\"7\"/>"},
      {"<t x=\"[a]\"/>", Values({{"a", "@b"}}), "<t x=\"@b\"/>"},
      {"<t x=\"[a]\"/>", Values({{"a", "@b"}, {"b", "@c"}, {"c", "9"}}), "<t x=\"@c\"/>"},
      {"<t x=\"[w;default=@b]\" y=\"[w;default=5]\"/>", Values({{"b", "<7"}}), "<t x=\"&lt;7\" y=\"&lt;7\"/>"},
      {"<t x=\"[w;default=@b]\" y=\"[w;default=5]\"/>", Values({}), "<t x=\"@b\" y=\"5\"/>"},
      {"<t x=\"[w;default= 1 / 2 ]\"/>", Values({}), "<t x=\"1 / 2\"/>"},
      {"<t x=\"p[;default=5]q\"/>", Values({{"", "1"}}), "<t x=\"pq\"/>"},
      {"<t x=\"p[q\"/>", Values({{"q", "1"}}), "<t x=\"p[q\"/>"},
      {"<t><![CDATA[[a] <x>]]>[a]</t>", Values({{"a", "1"}}), "<t><![CDATA[[a] <x>]]>1</t>"},
      {"<t x=\"[a]\"/>", Values({{"a", longValue}}),
       "<t x=\"" + std::string(2500, 'a') + "&amp;&lt;&quot;" + std::string(2500, 'z') + "\"/>"},
      {"<t><u>[a</u><v>]</v></t>", Values({{"a", "x"}}),
       "ERROR: Could not parse the element template instance: <t><u></v></t>"},
      {"<t><u>[w</u>]</t>", Values({{"w", "x"}}), "ERROR: Could not parse the element template instance: <t><u></t>"},
  };
  for (const Case& c : cases) {
    const std::string got = Expand(c.xml, c.values);
    // An expected error is just the beginning of the message, so the prefix is compared first.
    // Successful expansions must then match in full.
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.xml;
    if (c.expected.rfind("ERROR", 0) != 0) {
      EXPECT_EQ(got, c.expected) << c.xml;
    }
  }

  XMLItem node = XMLItem::Parse("<t x=\"[a]\"/>");
  node.AddClear("<![CDATA[ [b]", "<!--");
  CFrameElemTemplates::CParsedTemplate parsed;
  XMLItem out;
  try {
    parsed.ParseTags(node, Values({}), out);
    ADD_FAILURE() << "a CDATA section without its end is no template";
  } catch (const XMLException& e) {
    // rfind with start 0 gives 0 only if the message begins with this text. The comment's end mark
    // in it shows that the message quotes the template from the CDATA start onwards.
    EXPECT_EQ(std::string(e.what()).rfind(
                  "CFrameElemTemplates::CParsedTemplate::ParseTags, CDATA end tag missing in xml: <![CDATA[ [b]-->", 0),
              0u)
        << e.what();
  }
}

TEST_F(TemplateTags, AValueNeverBecomesScriptCode) {
  const std::string refused = "ERROR: Template instance EW own: the value of tag ";
  struct Case {
    const char* xml;
    TagList values;
    std::string expected;
  };
  // Inside script elements a value must be a plain number. In the script of the fifth case, [s]
  // has no type itself but passes, since the attribute before it declared s as real. An untyped n
  // is refused in LuaSettings even as 1. A default is checked after its reference is resolved, so
  // @b cannot bring in code. Attributes of a script element count as ordinary text, and so does
  // content after an empty script element.
  const Case cases[] = {
      {"<t><script>x = [s;type=length]</script></t>", Values({{"s", "0.6"}}), "<t><script>x = 0.6</script></t>"},
      {"<t><script>x = [s;type=length]</script></t>", Values({{"s", "0.6; os.exit()"}}), refused + "s "},
      {"<t><renumscript>x = [n]</renumscript></t>", Values({{"n", "abc"}}), refused + "n "},
      {"<t><LuaSettings>x = [n]</LuaSettings></t>", Values({{"n", "1"}}), refused + "n "},
      {"<t a=\"[s;type=real]\"><script>x = [s]</script></t>", Values({{"s", "1e-3"}}),
       "<t a=\"1e-3\"><script>x = 1e-3</script></t>"},
      {"<t><script>x = [s;type=angle;default=@b]</script></t>", Values({{"b", "os.exit()"}}), refused + "s "},
      {"<t><script>x = [s;type=length;default=0.5]</script></t>", Values({}), "<t><script>x = 0.5</script></t>"},
      {"<t><script ref=\"[r]\">x = 1</script></t>", Values({{"r", "abc"}}),
       "<t><script ref=\"abc\">x = 1</script></t>"},
      {"<t><script><![CDATA[t[n] = 1]]></script><script/><x>[n]</x></t>", Values({{"n", "abc"}}),
       "<t><script><![CDATA[t[n] = 1]]></script><script/><x>abc</x></t>"},
  };
  for (const Case& c : cases) {
    // A refusal arrives as the text "ERROR: " plus the message. The blank after the tag name in
    // the expected text makes sure the name ends there.
    const std::string got = Expand(c.xml, c.values);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.xml;
    if (c.expected.rfind("ERROR", 0) != 0) {
      EXPECT_EQ(got, c.expected) << c.xml;
    }
  }
}

}  // namespace

namespace {

// The main lists of the six languages hold the layer type names, the import counts
// and every default tag prompt themselves; the English texts are the system's own.
TEST(TemplateTagSpec, EveryPromptAndLayerTypeNameHasItsTextInEveryLanguage) {
  // Each language has its own base number, and an index means the same text in all six lists.
  const std::pair<const char*, Int32> lists[] = {{"eng", 31200}, {"fin", 31000}, {"swe", 31600},
                                                 {"nor", 31400}, {"ger", 32300}, {"ita", 30700}};
  std::vector<Int32> indices = {168, 173};
  // Both ranges include their ends: 65 and 5 prompts, which with the two single texts makes 72
  // lookups per language. The indices 280 to 288 are not looked up here.
  for (Int32 i = 215; i <= 279; ++i) indices.push_back(i);
  for (Int32 i = 289; i <= 293; ++i) indices.push_back(i);
  for (const auto& [language, list] : lists)
    for (Int32 index : indices) {
      const std::optional<std::string> text = SpSystem::LoadIndexedString(list, index, language);
      EXPECT_TRUE(text.has_value() && !text->empty()) << language << " " << index;
      if (index == 168 && text) {
        // Seven commas separate eight names, so a translated name must not contain a comma itself.
        EXPECT_EQ(Count(*text, ","), 7) << language << ": eight layer type names";
      }
      if (index == 173 && text) {
        // A translation may move the three placeholders but must keep them all.
        EXPECT_EQ(Count(*text, "%d"), 3) << language << ": three counts";
      }
    }
  const std::pair<const char*, const char*> english[] = {
      {"density", "Density kg/l"},
      {"thickness", "Layer thickness"},
      {"stackingoffset", "Offset to middle of the first piece, neg=start from right/bottom"},
      {"rotproj", "Rotate projection in degrees"},
      {"panelanchor", "Paneling anchor corner: 1=lower L, 3=lower R, 7=upper L, 9=upper R"},
      {"fillfrommat", "Fill pen from 3D material (0/1)"},
  };
  // Ties the index from GetDefaultTagPrompt to the actual text: density gives 215, and entry 215
  // of list 31200 must read "Density kg/l".
  for (const auto& [name, text] : english)
    EXPECT_EQ(SpSystem::LoadIndexedString(31200, Tags::GetDefaultTagPrompt(name), "eng"), text) << name;
  // Compares the whole string, so the order of the names is fixed along with their number.
  EXPECT_EQ(SpSystem::LoadIndexedString(31200, 168, "eng"),
            "Finishing exterior,Studding exterior,Boarding exterior,Main framing,Studding interior,Boarding "
            "interior,Paneling interior,Unknown");
}

}  // namespace
