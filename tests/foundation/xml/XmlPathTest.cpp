/*
 * Checks how a path string picks a node below an XMLItem, and what the getters, the throwing
 * variants and the insertion by name make of a path or name that matches nothing. The tests parse
 * small literals or build a tree, then compare attributes, texts or the written XML. They share
 * the module's global XML options, so an XmlOptionsScope stands ahead of the first parse in each
 * test and puts the old options back when it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "SpXml/XMLException.hpp"
#include "XmlTestUtil.hpp"

namespace {
// Ids B and b differ only in case, and the path value holds both separators, so a wrong match or
// split shows up.
const char* kDoc =
    "<settings>"
    "<misc><projections><text_title size='2.5'/></projections></misc>"
    "<option id='A'/><option id='B' n='12abc'/><option id='b' path='x/y->z'/>"
    "<panel no='1'/><panel no='2'/>"
    "<note><![CDATA[cdata only]]></note><both>text<![CDATA[c]]></both>"
    "</settings>";
}  // namespace

TEST(XmlPath, StepsFiltersAndSeparators) {
  XmlOptionsScope options;
  XMLItem doc = XMLItem::Parse(kDoc);
  ASSERT_FALSE(doc.IsEmpty());
  // Element names match in any case, filter values exactly: option[@id='b'] passes over B. Indexes
  // count from 1, but 0 also gives the first panel; 3 and -1 select nothing.
  struct Case {
    const char* path;
    const char* attr;   // attribute to read on the found node
    const char* value;  // expected value, null for the empty node
  } cases[] = {
      {"misc->projections->text_title", "size", "2.5"},
      {"misc/projections/text_title", "size", "2.5"},
      {"MISC/Projections->TEXT_TITLE/", "size", "2.5"},
      {"option[@id='b']", "path", "x/y->z"},
      {"option[@id='B']", "n", "12abc"},
      {"OPTION", "id", "A"},
      {"option[@id=b]", "id", "A"},        // no quotes: filter ignored
      {"option[@nope='A']", "id", nullptr},
      {"panel[0]", "no", "1"},
      {"panel[1]", "no", "1"},
      {"panel[2]", "no", "2"},
      {"panel[3]", "no", nullptr},
      {"panel[-1]", "no", nullptr},
      {"/misc", "size", nullptr},           // the first step has an empty name
      {"misc/absent/x", "size", nullptr},
  };
  for (const Case& c : cases) {
    XMLItem n = doc.GetChildByPath(c.path);
    // misc has no size attribute, so for "/misc" a null attribute would prove nothing; the node
    // itself must be empty.
    if (c.value == nullptr) {
      EXPECT_TRUE(n.IsEmpty()) << c.path;
    } else {
      EXPECT_STREQ(n.GetAttr(c.attr), c.value) << c.path;
    }
  }
  EXPECT_EQ(doc.GetChildByPath(""), doc);
  // A filter with a "/" in its value continues after the next "/" that follows "]".
  XMLItem r = XMLItem::Parse("<r><o id='a/b'><p/></o></r>");
  EXPECT_FALSE(r.GetChildByPath("o[@id='a/b']/p").IsEmpty());
}

TEST(XmlPath, OverlongStepSelectsNothing) {
  XmlOptionsScope options;
  std::string name(300, 'n');
  XMLItem root = XMLItem::CreateRoot("r");
  // The child's name is the first 255 characters of the 300, so a step cut to that length would
  // wrongly find it.
  root.AddChild(name.substr(0, 255).c_str());
  EXPECT_TRUE(root.GetChildByPath(name.c_str()).IsEmpty());
  EXPECT_FALSE(root.GetChildByPath(name.substr(0, 255).c_str()).IsEmpty());
}

TEST(XmlPath, TextsAndTypedGetters) {
  XmlOptionsScope options;
  XMLItem doc = XMLItem::Parse(kDoc);
  // The flag lets CDATA stand in where plain text is lacking; without it an existing node gives
  // "", while a missing one gives null.
  EXPECT_STREQ(doc.GetTextByPath("note", true), "cdata only");
  EXPECT_STREQ(doc.GetTextByPath("note", false), "");
  EXPECT_STREQ(doc.GetTextByPath("both"), "text");
  EXPECT_EQ(doc.GetTextByPath("missing"), nullptr);
  EXPECT_STREQ(doc.GetTextByPathOrEmpty("missing"), "");
  EXPECT_STREQ(doc.GetChildByPath("note").GetTextByPath(nullptr), "cdata only");
  XMLItem b = doc.GetChildByPath("option[@id='B']");
  // The leading digits of "12abc" count and the rest is dropped.
  EXPECT_EQ(b.GetAttrInt("n", -1), 12);
  EXPECT_EQ(b.GetAttrInt("missing", -1), -1);
  EXPECT_DOUBLE_EQ(doc.GetChildByPath("misc/projections/text_title").GetAttrDouble("SIZE", 0), 2.5);
  EXPECT_STREQ(b.GetAttrStr("missing"), "");
  XMLItem big = XMLItem::Parse("<a n='99999999999' m='-99999999999'/>");
  // Values beyond 32 bits stop at the nearest limit instead of wrapping.
  EXPECT_EQ(big.GetAttrInt("n", 0), 2147483647);
  EXPECT_EQ(big.GetAttrInt("m", 0), -2147483647 - 1);
  EXPECT_EQ(XMLItem().GetAttrInt("n", 5), 5);
}

TEST(XmlPath, ExceptionsCarryNodeAndParent) {
  XmlOptionsScope options;
  XMLItem doc = XMLItem::Parse("<list><item flag id='1'/></list>");
  XMLItem item = doc.GetChild(0);
  try {
    item.GetAttrStrX("flag");  // written without value: missing
    FAIL();
  } catch (const XMLException& e) {
    // The message, the node and its parent follow one another; of the three line breaks after the
    // item, the first ends its formatted text.
    EXPECT_EQ(std::string(e.what()),
              "XML-Attribute flag missing.\n\n<item flag id=\"1\"/>\n\n\n<list>\n\t<item flag id=\"1\"/>\n</list>\n");
    EXPECT_EQ(e.GetNode(), item);
  }
  try {
    // The search fails at sub, yet the exception shows doc, where it began, not the item already
    // reached.
    doc.GetChildByPathX("item/sub");
    FAIL();
  } catch (const XMLException& e) {
    // No parent: the text ends with the node's own XML, no second blank line.
    EXPECT_EQ(std::string(e.what()), "Path item/sub is missing.\n\n<list>\n\t<item flag id=\"1\"/>\n</list>\n");
  }
  EXPECT_THROW(doc.GetTextByPathX("nothing"), XMLException);
  EXPECT_THROW(item.GetAttrDoubleX("x"), XMLException);
  EXPECT_DOUBLE_EQ(item.GetAttrDoubleX("id"), 1);
  // Each node's XML is cut to 1000 characters.
  XMLItem wide = XMLItem::CreateRoot("w");
  wide.AddAttr("v", std::string(3000, 'v').c_str());
  std::string text = XMLException::BuildText(wide, "m");
  // The 3 is "m" and two line breaks; a root adds no parent text.
  EXPECT_EQ(text.size(), 3u + 1000u);
}

TEST(XmlPath, InsertChildBefore) {
  XmlOptionsScope options;
  XMLItem doc = XMLItem::Parse("<r><a/>t<b/></r>");
  doc.InsertChildBefore("b", XMLItem::CreateRoot("x"));
  // No child has this name, so y is appended at the end; the empty item below changes nothing.
  doc.InsertChildBefore("nothing", XMLItem::CreateRoot("y"));
  doc.InsertChildBefore("a", XMLItem());
  EXPECT_EQ(TextOf(doc), "<r><a/>t<x/><b/><y/></r>");
}
