// A drawing's host text: the anchor in its box, the paragraphs of styled lines and
// tab stops, and the reuse of an earlier build's text (its content with CR for LF,
// its place, an index of 0).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "ACAPI/HostCalls.hpp"

namespace {

struct TextElemTest : coretest::CoreFixture {
  // Runs fn inside a command; the command's result.
  GSErrCode Command(const std::function<void()>& fn) {
    CFrameOpEnv env;
    return RunEnvCommand(env, false, fn, true);
  }
  static XMLItem Node(const char* xml) {
    XMLItem node = XMLItem::Parse(xml);
    EXPECT_FALSE(node.IsEmpty()) << xml;
    return node;
  }
  // A text of the index at the box corner (x, y) with the content, made against the
  // previous items (their kept flags set by the call).
  bool Make(CFrameTextElem& text, const char* settings, int index, double x, double y, const std::string& content,
            std::vector<CFrameProjItem>* previous, bool keepExisting = false) {
    bool made = false;
    failed = Command([&] {
      text.Init(kRelFrameText, index, 1, 0, Node(settings), x, y, 2, 1, 4, true, false);
      text.content = content;
      made = text.CreateElem(previous, keepExisting);
    });
    return made;
  }
  GSErrCode failed = NoError;
  const SpHost::Element& Stored(const API_Guid& guid) { return *Host().Db().Find(guid); }
  static CFrameProjItem Item(const API_Guid& guid, int index) {
    CFrameProjItem item;
    item.relation.type = kRelFrameText;
    item.relation.guid = guid;
    item.relation.flag1 = UInt8(index & 0xFF);
    item.relation.flag2 = UInt8(index >> 8);
    return item;
  }
  // Rewrites the stored text's content.
  void SetContent(const API_Guid& guid, const std::string& content) {
    Host().MutableDb().Edit(guid)->memo().drafting().textContent = content;
  }
};

// Anchor 4 with a 2 x 1 box at (10, 20): the host text stands at the box's centre,
// the child keeps its corner.
TEST_F(TextElemTest, TheAnchorPutsTheLocationInTheBoxAndTheChildKeepsItsCorner) {
  CFrameTextElem text;
  ASSERT_TRUE(Make(text, "<text/>", 1, 10, 20, "A", nullptr)) << LogText();
  const SpHost::Element& stored = Stored(text.record.header.guid);
  EXPECT_DOUBLE_EQ(stored.rec.text().loc.x, 11);
  EXPECT_DOUBLE_EQ(stored.rec.text().loc.y, 20.5);
  EXPECT_EQ(stored.rec.text().anchor, 4);
  EXPECT_DOUBLE_EQ(text.record.text.loc.x, 10);
  EXPECT_DOUBLE_EQ(text.record.text.loc.y, 20);
  double x = 0, y = 0;
  text.GetPos(x, y);
  EXPECT_DOUBLE_EQ(x, 10);
  EXPECT_DOUBLE_EQ(y, 21) << "the box's top";
  // The settings' "x" and "y" move the host text, not the child.
  CFrameTextElem moved;
  ASSERT_TRUE(Make(moved, "<text x=\"0.5\" y=\"-1\"/>", 2, 10, 20, "A", nullptr));
  EXPECT_DOUBLE_EQ(Stored(moved.record.header.guid).rec.text().loc.x, 11.5);
  EXPECT_DOUBLE_EQ(Stored(moved.record.header.guid).rec.text().loc.y, 19.5);
  CFrameTextElem bad;
  EXPECT_FALSE(Make(bad, "<text x=\"nan\"/>", 3, 10, 20, "A", nullptr));
  EXPECT_NE(failed, NoError);
  EXPECT_NE(LogText().find("Bad number in attribute x: nan"), std::string::npos) << LogText();
}

// "update" 1 on a build that keeps existing texts: the content compares with a
// stored CR as a line feed; a CR LF pair, a move past 0.001 or index 0 make it anew.
TEST_F(TextElemTest, AnEarlierTextIsKeptOnlyWhenPlaceAnchorAndContentAgree) {
  CFrameTextElem first;
  ASSERT_TRUE(Make(first, "<text update=\"1\"/>", 7, 10, 20, "A\nB", nullptr));
  const API_Guid placed = first.record.header.guid;
  struct Case {
    const char* name;
    std::string stored;  // the placed text's content
    double x;
    int index;
    bool keep;
  } cases[] = {
      {"same content", "A\nB", 10, 7, true},
      {"CR for LF", "A\rB", 10, 7, true},
      {"CR LF against LF", "A\r\nB", 10, 7, false},
      {"moved 0.0009", "A\nB", 10.0009, 7, true},
      {"moved 0.0011", "A\nB", 10.0011, 7, false},
      {"other content", "A\nC", 10, 7, false},
      {"index 0", "A\nB", 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetContent(placed, c.stored);
    std::vector<CFrameProjItem> previous{Item(placed, c.index)};
    CFrameTextElem again;
    // keep existing is asked, and "update" 1 overrides it.
    const bool made = Make(again, "<text update=\"1\"/>", c.index, c.x, 20, "A\nB", &previous, true);
    EXPECT_EQ(made, !c.keep);
    EXPECT_EQ(previous[0].keep, c.keep);
    EXPECT_EQ(again.record.header.guid == placed, c.keep);
  }
  // Without "update" 1 a build that keeps existing texts keeps even a changed one.
  SetContent(placed, "changed");
  std::vector<CFrameProjItem> previous{Item(placed, 7)};
  CFrameTextElem kept;
  EXPECT_FALSE(Make(kept, "<text/>", 7, 10, 20, "A\nB", &previous, true));
  EXPECT_TRUE(previous[0].keep);
}

// Styled lines and tab stops make one paragraph per line (a line feed at the end
// gives a second, empty one), the tab stops in paper millimetres, or model ones for
// a fixed-size text.
TEST_F(TextElemTest, StylesAndTabStopsBecomeParagraphs) {
  double scale = 0;
  ASSERT_EQ(HostDatabase_GetDrawingScale(&scale), NoError);
  struct Case {
    const char* name;
    const char* settings;
    std::string content;
    std::size_t paragraphs;
    double tabMm;
    double boxMm;
  } cases[] = {
      {"one line, one tab stop", "<text/>", "c/c\t600", 1, 600 / scale, 2000 / scale},
      {"a letter and a line feed", "<text/>", "A\n", 2, 600 / scale, 2000 / scale},
      {"fixed size", "<text><elemparam name=\"textfixedsize\">1</elemparam></text>", "A", 1, 600, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameTextElem text;
    bool made = false;
    Command([&] {
      text.Init(kRelFrameText, 0, 1, 0, Node(c.settings), 0, 0, 2, 1, 0, true, false);
      text.content = c.content;
      text.tabStops = {0.6};
      text.styles = {CFrameTextElem::SStyle{0, 1, 2.0, 1}};
      made = text.CreateElem(nullptr, false);
    });
    ASSERT_TRUE(made) << LogText();
    const SpHost::Element& stored = Stored(text.record.header.guid);
    EXPECT_EQ(stored.rec.text().multiStyle, 1);
    EXPECT_EQ(stored.rec.text().lineCount, Int32(c.paragraphs));
    ASSERT_EQ(stored.memo().drafting().paragraphs.size(), c.paragraphs);
    EXPECT_NEAR(stored.rec.text().boxWidth, c.boxMm, 1e-9);
    ASSERT_FALSE(stored.memo().drafting().tabs.empty());
    EXPECT_NEAR(stored.memo().drafting().tabs[0].pos, c.tabMm, 1e-9);
    // The first line's run: twice the size, bold.
    const HostTextRun& run =
        stored.memo().drafting().runs[std::size_t(stored.memo().drafting().paragraphs[0].firstRun)];
    EXPECT_DOUBLE_EQ(run.size, 2.0 * stored.rec.text().size);
    EXPECT_EQ(run.faceBits, 1);
    if (c.paragraphs == 2) {
      EXPECT_EQ(stored.memo().drafting().paragraphs[1].range, 0);
    }
  }
}

}  // namespace
