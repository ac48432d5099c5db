#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>

#include "SpTest/FailingMalloc.hpp"
#include "XmlTestUtil.hpp"

TEST(XmlWriter, CompactAndFormattedByteForByte) {
  XmlOptionsScope options;
  XMLItem a = XMLItem::CreateRoot("a");
  a.AddChild("b").AddAttr("k", "1 < 2 & \"q\"");
  a.AddText("x<y");
  const std::string compact = "<a><b k=\"1 &lt; 2 &amp; &quot;q&quot;\"/>x&lt;y</a>";
  const std::string formatted = "<a>\n\t<b k=\"1 &lt; 2 &amp; &quot;q&quot;\"/>\n\tx&lt;y\n</a>\n";
  EXPECT_EQ(TextOf(a, false), compact);
  EXPECT_EQ(TextOf(a, true), formatted);
  Int32 len = 0;
  char* text = XMLItem::ToText(a, true, &len);
  EXPECT_EQ(len, static_cast<Int32>(formatted.size()));
  std::free(text);
  {
    XmlOptionsScope keepWhitespace(false, false);
    EXPECT_EQ(TextOf(a, true), compact);  // no indentation unless whitespace is dropped
  }
  EXPECT_EQ(XMLItem::ToText(XMLItem(), true, &len), nullptr);
  EXPECT_EQ(len, 0);
}

TEST(XmlWriter, ClearsDeclarationsAndBareAttributes) {
  XmlOptionsScope options;
  const char* doc =
      "<?xml version=\"1.0\"?><r opt><c><![CDATA[a<b]]></c><!-- note -->text<PRE> raw & </PRE></r>";
  XMLParseStatus st;
  XMLItem d = XMLItem::Parse(doc, nullptr, &st);
  ASSERT_EQ(st.error, 0);
  EXPECT_EQ(TextOf(d), doc);
  EXPECT_EQ(TextOf(d, true),
            "<?xml version=\"1.0\"?>\n<r opt>\n\t<c>\n\t\t<![CDATA[a<b]]>\n\t</c>\n\t<!-- note -->\n\ttext\n"
            "\t<PRE> raw & </PRE>\n</r>\n");
  // Written text parses back to the same tree.
  XMLItem again = XMLItem::Parse(TextOf(d, true).c_str());
  EXPECT_EQ(XMLItem::Compare(d, again), 0);
  XMLItem copy = XMLItem::DeepCopy(d.GetChild(0));
  EXPECT_TRUE(copy.GetParent().IsEmpty());
  EXPECT_EQ(XMLItem::Compare(copy, d.GetChild(0)), 0);
  copy.SetAttr("1", nullptr, "opt");
  EXPECT_NE(XMLItem::Compare(copy, d.GetChild(0)), 0);
  EXPECT_EQ(XMLItem::Compare(XMLItem(), XMLItem()), 0);
}

TEST(XmlWriter, EscapeTextKeepsMultibyteCharacters) {
  XmlOptionsScope utf8(true);
  char* e = XMLItem::EscapeText("\xC3\xA4<'>&\"");
  EXPECT_STREQ(e, "\xC3\xA4&lt;&apos;&gt;&amp;&quot;");
  std::free(e);
}

// Compare used to answer "different" when a text could not be made for lack of
// memory: a failure is not an answer.
TEST(XmlWriter, CompareFailsInsteadOfAnsweringDifferentWhenMemoryRunsOut) {
  XMLItem a = XMLItem::Parse("<r><c x=\"1\">text</c></r>");
  XMLItem b = XMLItem::DeepCopy(a);
  const std::size_t before = SpTest::MallocCount();
  ASSERT_EQ(XMLItem::Compare(a, b), 0);
  const std::size_t mallocs = SpTest::MallocCount() - before;
  ASSERT_GE(mallocs, 2u) << "one text of each node";
  for (std::size_t n = 1; n <= mallocs; ++n) {
    SpTest::FailMallocAfter(n);
    EXPECT_THROW(XMLItem::Compare(a, b), std::bad_alloc) << n;
    SpTest::FailMallocAfter(0);
  }
  EXPECT_EQ(XMLItem::Compare(a, b), 0);
}

// DeepCopy left the text it made behind when the copy's parse ran out of memory.
TEST(XmlWriter, DeepCopyFreesItsTextWhenTheCopyRunsOutOfMemory) {
  std::string source = "<r>";
  for (int i = 0; i < 200; ++i) source += "<c x=\"" + std::to_string(i) + "\">a text long enough to see</c>";
  source += "</r>";
  const XMLItem a = XMLItem::Parse(source.c_str());
  const std::size_t before = SpTest::MallocCount();
  ASSERT_FALSE(XMLItem::DeepCopy(a).IsEmpty());
  const std::size_t mallocs = SpTest::MallocCount() - before;
  ASSERT_GE(mallocs, 2u) << "the text and the copy's arena";
  const std::size_t heldBefore = mallinfo2().uordblks;
  std::size_t parseFailures = 0;
  for (std::size_t n = 1; n <= mallocs; ++n) {
    SpTest::FailMallocAfter(n);
    try {
      XMLItem::DeepCopy(a);
    } catch (const std::bad_alloc&) {
      ++parseFailures;  // the text was made; the parse of the copy failed
    }
    SpTest::FailMallocAfter(0);
  }
  EXPECT_GT(parseFailures, 0u) << "the copy's parse ran out of memory";
  // Each failed copy would leave its text of several kilobytes behind.
  EXPECT_LT(mallinfo2().uordblks, heldBefore + source.size() / 2) << "no text is left behind";
}
