#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "XmlTestUtil.hpp"

namespace {
struct ErrorCase {
  const char* name;
  const char* text;
  Int32 error;
  Int32 line;
  Int32 column;
  const char* tree;  // compact text of the result, "<empty>" for the empty node
};
}  // namespace

TEST(XmlParser, ErrorsByNumberLineAndColumn) {
  XmlOptionsScope options;
  const ErrorCase cases[] = {
      {"ok", "<a x='1'>t</a>", 0, 0, 0, "<a x=\"1\">t</a>"},
      {"end tag of parent closes child", "<a><b></a>", 1, 1, 11, "<a><b/></a>"},
      {"end of text inside b", "<a>\n<b>", 1, 2, 4, "<a><b/></a>"},
      {"stray end tag", "<a></b>", 7, 1, 8, "<empty>"},
      {"tag without name", "<a>< ></a>", 4, 1, 7, "<empty>"},
      {"end tag without >", "<a></a x>", 5, 1, 9, "<empty>"},
      {"unclosed comment", "<a><!-- x</a>", 8, 1, 8, "<empty>"},
      {"lower-case pre mark", "<a><pre>x</pre></a>", 8, 1, 9, "<empty>"},
      {"quoted value with <", "<a b=\"x<y\"/>", 9, 1, 9, "<empty>"},
      {"equals without name", "<a =\"1\"/>", 9, 1, 5, "<empty>"},
      {"unknown entity", "<a>&nbsp;</a>", 14, 1, 12, "<empty>"},
      {"reference without ;", "<a>&#65</a>", 14, 1, 10, "<empty>"},
      {"reference to zero", "<a>&#0;</a>", 14, 1, 10, "<empty>"},
      {"reference above 255 in single-byte mode", "<a>&#321;</a>", 14, 1, 12, "<empty>"},
      {"huge reference", "<a>&#99999999999999999999;</a>", 14, 1, 29, "<empty>"},
  };
  // The position is the read index where the parser stopped (for a missing end tag,
  // where the element was given up); an entity fault is found when its text is flushed.
  for (const ErrorCase& c : cases) {
    XMLParseStatus st;
    XMLItem r = XMLItem::Parse(c.text, nullptr, &st);
    EXPECT_EQ(st.error, c.error) << c.name;
    if (c.error != 0) {
      EXPECT_EQ(st.line, c.line) << c.name;
      EXPECT_EQ(st.column, c.column) << c.name;
    }
    EXPECT_EQ(TextOf(r), c.tree) << c.name;
    // The same text as the first bytes of a longer buffer that is not zero-terminated
    // there: nothing after the length is read, and errors point alike.
    const std::string buffer = std::string(c.text) + "</a><b x='";
    XMLParseStatus bst;
    XMLItem b = XMLItem::ParseBuffer(buffer.data(), std::strlen(c.text), nullptr, &bst);
    EXPECT_EQ(bst.error, st.error) << c.name;
    EXPECT_EQ(bst.line, st.line) << c.name;
    EXPECT_EQ(bst.column, st.column) << c.name;
    EXPECT_EQ(TextOf(b), c.tree) << c.name;
  }
  XMLParseStatus st;
  EXPECT_TRUE(XMLItem::Parse(nullptr, nullptr, &st).IsEmpty());
  EXPECT_EQ(st.error, kXmlNoText);
  EXPECT_EQ(st.line, 0);
  EXPECT_EQ(st.column, 0);
}

TEST(XmlParser, EndTagsCloseTheirElementWithoutRegardToCase) {
  const ErrorCase cases[] = {
      {"same bytes", "<note>x</note>", 0, 0, 0, "<note>x</note>"},
      {"other case", "<Note>x</NOTE>", 0, 0, 0, "<Note>x</Note>"},
      {"white space before >", "<a>x</A\t>", 0, 0, 0, "<a>x</a>"},
      {"name with /", "<a/b>x</a/b>", 0, 0, 0, "<a/b>x</a/b>"},
      {"name ending in / before >", "<a/ >x</a/>", 5, 1, 12, "<empty>"},
      {"name ending in / before white space", "<a/ >x</a/ >", 0, 0, 0, "<a/>x</a/>"},
      {"long name, other case in its last byte", "<abcdefghijklmnopq>x</abcdefghijklmnopQ>", 0, 0, 0,
       "<abcdefghijklmnopq>x</abcdefghijklmnopq>"},
      {"start of the name only", "<abcdefghijklmnopq>x</abcdefghijklmnop>", 7, 1, 40, "<empty>"},
      {"the parent's end tag", "<ab><a>x</ab>", 1, 1, 14, "<ab><a>x</a></ab>"},
  };
  for (bool utf8 : {false, true}) {
    XmlOptionsScope options(utf8);
    for (const ErrorCase& c : cases) {
      XMLParseStatus st;
      XMLItem r = XMLItem::Parse(c.text, nullptr, &st);
      EXPECT_EQ(st.error, c.error) << c.name;
      EXPECT_EQ(st.line, c.line) << c.name;
      EXPECT_EQ(st.column, c.column) << c.name;
      EXPECT_EQ(TextOf(r), c.tree) << c.name;
    }
  }
}

TEST(XmlParser, CharacterReferencesAndEntities) {
  {
    XmlOptionsScope singleByte(false);
    XMLItem r = XMLItem::Parse("<a v='&#65;&#x41;&#X4a;&AMP;&Lt;'>&#228;&quot;</a>");
    EXPECT_STREQ(r.GetAttr("v"), "AAJ&<");
    EXPECT_STREQ(r.GetText(0), "\xE4\"");  // 228 is the byte of the default code
  }
  {
    XmlOptionsScope utf8(true);
    XMLItem r = XMLItem::Parse("<a>&#228;&#x20AC;&#321;</a>");
    EXPECT_STREQ(r.GetText(0), "\xC3\xA4\xE2\x82\xAC\xC5\x81");  // code points written as UTF-8
    XMLParseStatus st;
    XMLItem::Parse("<a>&#xD800;</a>", nullptr, &st);
    EXPECT_EQ(st.error, kXmlBadEntity);
    XMLItem::Parse("<a>&#x110000;</a>", nullptr, &st);
    EXPECT_EQ(st.error, kXmlBadEntity);
  }
}

TEST(XmlParser, DeclarationsTopTagAndRoot) {
  XmlOptionsScope options;
  const char* doc = "<?xml version=\"1.0\"?>\n<root/>";
  XMLParseStatus st;
  XMLItem decl = XMLItem::Parse(doc, nullptr, &st);
  EXPECT_EQ(st.error, 0);
  EXPECT_STREQ(decl.GetName(), "xml");
  EXPECT_TRUE(decl.IsDeclaration());
  EXPECT_STREQ(decl.GetAttr("version"), "1.0");
  EXPECT_EQ(TextOf(decl, true), "<?xml version=\"1.0\"?>\n<root/>\n");
  XMLItem root = XMLItem::Parse(doc, "ROOT", &st);
  EXPECT_STREQ(root.GetName(), "root");
  EXPECT_TRUE(root.GetParent().IsEmpty());
  EXPECT_TRUE(XMLItem::Parse(doc, "other", &st).IsEmpty());
  EXPECT_EQ(st.error, kXmlTopTagNotFound);
  EXPECT_EQ(st.line, 0);
  // Text before the first tag keeps the nameless root.
  XMLItem lead = XMLItem::Parse("lead<a/>");
  EXPECT_EQ(lead.GetName(), nullptr);
  EXPECT_EQ(lead.GetChildCount(), 1);
  EXPECT_STREQ(lead.GetText(0), "lead");
  // DOCTYPE with and without an internal subset.
  XMLItem dt = XMLItem::Parse("<!DOCTYPE a [<!ENTITY x \"y\">]><!DOCTYPE b><a/>");
  ASSERT_EQ(dt.GetClearCount(), 2);
  EXPECT_STREQ(dt.GetClearValue(0), " a [<!ENTITY x \"y\">");
  EXPECT_STREQ(dt.GetClearCloseMark(0), "]>");
  EXPECT_STREQ(dt.GetClearValue(1), " b");
}

// An internal subset closed by "]", white space and ">" is read as one closed by "]>".
TEST(XmlParser, DoctypeSubsetClosedAfterWhiteSpace) {
  XmlOptionsScope options;
  XMLParseStatus st;
  XMLItem dt = XMLItem::Parse("<!DOCTYPE a [<!ENTITY x \"y\">] \r\n\t>\n<a>t</a>", nullptr, &st);
  EXPECT_EQ(st.error, 0);
  ASSERT_EQ(dt.GetClearCount(), 1);
  EXPECT_STREQ(dt.GetClearValue(0), " a [<!ENTITY x \"y\">");
  EXPECT_STREQ(dt.GetClearCloseMark(0), "]>");
  EXPECT_STREQ(dt.GetChild(0).GetText(0), "t");
  XMLItem::Parse("<!DOCTYPE a [<!ENTITY x \"y\">] x><a/>", nullptr, &st);
  EXPECT_NE(st.error, 0);  // anything else between "]" and ">" still leaves it open
}

TEST(XmlParser, WhitespaceAttributesAndClears) {
  XmlOptionsScope options;
  XMLItem r = XMLItem::Parse("<a flag k=v>  word  <b>  \n </b><!----><c/></a>");
  EXPECT_EQ(r.GetTextCount(), 1);
  EXPECT_STREQ(r.GetText(0), "word");
  EXPECT_EQ(r.GetChild(0).GetTextCount(), 0);
  EXPECT_EQ(r.GetAttrValue(0), nullptr);  // bare name: attribute without value
  EXPECT_STREQ(r.GetAttr("k"), "v");
  ASSERT_EQ(r.GetClearCount(), 1);
  EXPECT_STREQ(r.GetClearValue(0), "");
  EXPECT_EQ(TextOf(r), "<a flag k=\"v\">word<b/><!----><c/></a>");
  {
    XmlOptionsScope keep(false, false);
    XMLItem k = XMLItem::Parse("<a>  x <b/></a>");
    EXPECT_STREQ(k.GetText(0), "  x ");  // kept as written
  }
}

TEST(XmlParser, DeepNestingIsBoundedNotAStackOverflow) {
  XmlOptionsScope options;
  auto nest = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<n>";
    for (int i = 0; i < depth; ++i) s += "</n>";
    return s;
  };
  XMLParseStatus st;
  XMLItem ok = XMLItem::Parse(nest(XMLItem::kMaxDepth).c_str(), nullptr, &st);
  EXPECT_EQ(st.error, 0);
  EXPECT_FALSE(ok.IsEmpty());
  XMLItem deep = XMLItem::Parse(std::string(200000, '<').insert(0, "<a").c_str(), nullptr, &st);
  EXPECT_NE(st.error, 0);
  XMLItem tooDeep = XMLItem::Parse(nest(XMLItem::kMaxDepth + 1).c_str(), nullptr, &st);
  EXPECT_EQ(st.error, kXmlTooDeep);
  EXPECT_TRUE(tooDeep.IsEmpty());
  std::string opens;
  for (int i = 0; i < 100000; ++i) opens += "<x>";
  XMLItem::Parse(opens.c_str(), nullptr, &st);
  EXPECT_EQ(st.error, kXmlTooDeep);
}

TEST(XmlParser, Utf8ModeKeepsMultibyteCharactersWhole) {
  XmlOptionsScope utf8(true);
  XMLParseStatus st;
  // Line and column count characters, not bytes.
  XMLItem::Parse("<a>\xC3\xA4\xC3\xA4</b>", nullptr, &st);
  EXPECT_EQ(st.error, kXmlStrayEndTag);
  EXPECT_EQ(st.column, 10);  // 11 bytes before the error position, 9 characters
  // A lead byte right before the terminator never steps over it.
  XMLItem r = XMLItem::Parse("<a>x\xE2", nullptr, &st);
  EXPECT_EQ(st.error, kXmlMissingEndTag);
}

// Text in an 8-bit code read in UTF-8 mode: a lead byte without its continuation
// bytes is one character and leaves the markup after it whole.
TEST(XmlParser, Utf8ModeKeepsMarkupAfterALoneLeadByte) {
  XmlOptionsScope utf8(true);
  XMLParseStatus st;
  XMLItem r = XMLItem::Parse("<a><t lang=\"fin\">Loppup\xE4\xE4</t><t x=\"\xE4\">\xFC</t></a>", nullptr, &st);
  EXPECT_EQ(st.error, kXmlOk);
  ASSERT_FALSE(r.IsEmpty());
  EXPECT_EQ(r.GetChildCount(), 2);
  EXPECT_STREQ(r.GetChild(0).GetTextByPath(nullptr), "Loppup\xE4\xE4");
  EXPECT_STREQ(r.GetChild(1).GetAttr("x"), "\xE4");
}
