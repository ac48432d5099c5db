// Texts through the table: the box and its anchor, the paragraphs of a multi-style
// text (tab stops, bold, italic and sized runs) as the look draws them, what is
// refused, and the project file keeping the paragraphs exactly.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Copies the vector's bytes into a new handle, so T must be a plain record without pointers of its
// own. An empty vector gives a null handle instead of a handle of size zero. Create puts the
// results into its memo and disposes of them with it.
template <class T>
GSHandle Handle(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  GSHandle h = BMAllocateHandle(GSSize(v.size() * sizeof(T)), ALLOCATE_CLEAR, 0);
  std::memcpy(*h, v.data(), v.size() * sizeof(T));
  return h;
}

// The reverse of Handle: the element count is the handle's byte size divided by the record size. A
// null handle gives an empty vector, so a list that did not come back fails the size check before
// its data is compared.
template <class T>
std::vector<T> Vector(GSConstHandle h) {
  std::vector<T> v(h != nullptr ? size_t(BMGetHandleSize(h)) / sizeof(T) : 0);
  if (!v.empty()) std::memcpy(v.data(), *h, v.size() * sizeof(T));
  return v;
}

// Holds copies of the record and its text, so that the tests can look at them after the draw call
// has returned.
struct SeenText {
  HostPrimText rec{};
  std::string text;
};
std::vector<SeenText> g_texts;

// The kind is tested first because par1 is read as a zero-terminated string, which holds for text
// primitives. Other kinds are passed over, and NoError lets the drawing go on.
GSErrCode Collect(const HostPrimElement* prim, const void* par1, const void*, const void*) {
  if (prim->header.typeID == HostPrimKind::Text) g_texts.push_back({prim->text, static_cast<const char*>(par1)});
  return NoError;
}

// `from` and `range` count characters of the content, while the `first...` values index the text's
// shared lists of tab stops and runs. Paragraph(10, 2, 1, 0, 2, 2) is thus characters 10 and 11,
// no tab stops, and runs 2 and 3.
HostTextParagraph Paragraph(Int32 from, Int32 range, Int32 firstTab, Int32 tabs, Int32 firstRun, Int32 runs) {
  HostTextParagraph p{};
  p.from = from;
  p.range = range;
  p.firstTab = firstTab;
  p.tabCount = tabs;
  p.firstRun = firstRun;
  p.runCount = runs;
  p.spacing = -1;
  return p;
}

// `from` counts from the start of the whole content, not of the paragraph: the second paragraph's
// runs start at 10 and 11.
HostTextRun Run(Int32 from, Int32 range, Int16 face, double size) {
  HostTextRun r{};
  r.from = from;
  r.range = range;
  r.pen = 1;
  r.faceBits = face;
  r.size = size;
  return r;
}

// A multi-style text: "Studs\tc/c" (a tab stop at 1000 mm, "c/c" bold) over "Ri" (its
// "i" italic and twice the size).
struct Styled {
  // The tab is character 5 and the line break character 9. The first paragraph covers 0 to 8 and
  // the second 10 to 11, so the break belongs to neither.
  std::string content = "Studs\tc/c\nRi";
  std::vector<HostTextParagraph> paragraphs{Paragraph(0, 9, 0, 1, 0, 2), Paragraph(10, 2, 1, 0, 2, 2)};
  std::vector<HostTextTab> tabs{{1000.0, 0, 0}};
  std::vector<HostTextRun> runs{Run(0, 6, 0, 2.5), Run(6, 3, 1, 2.5), Run(10, 1, 0, 2.5), Run(11, 1, 2, 5.0)};
  // Kept apart from the size of `paragraphs`, so that a case can drop a paragraph and still count
  // two lines.
  Int32 lineCount = 2;
};

struct TextTest : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    // The list outlives each fixture, so it is emptied before every test.
    g_texts.clear();
  }
  // A fixed-size text (box in model mm) at `loc` with the content and styles.
  GSErrCode Create(API_Coord loc, Int32 anchor, double boxW, double boxH, const Styled* styled, API_Guid* guid,
                   const std::string& plain = "A") {
    HostElementRecord rec{};
    rec.header.typeID = HostElemType::Text;
    // The type is set before this call, which fills the record for that type; the test's own
    // values must come after it.
    EXPECT_EQ(HostElementGetDefaults(&rec, nullptr), NoError);
    rec.text.loc = loc;
    rec.text.anchor = anchor;
    rec.text.boxWidth = boxW;
    rec.text.boxHeight = boxH;
    rec.text.fixedSize = 1;
    rec.text.keepLines = 1;
    const std::string& content = styled != nullptr ? styled->content : plain;
    HostElementMemo memo{};
    // One byte more than the content, for the terminating zero that the copy takes along from
    // c_str().
    memo.textContent = BMAllocateHandle(GSSize(content.size() + 1), ALLOCATE_CLEAR, 0);
    std::memcpy(*memo.textContent, content.c_str(), content.size() + 1);
    // A plain text leaves the three style handles null and multiStyle at its default.
    if (styled != nullptr) {
      rec.text.multiStyle = 1;
      rec.text.lineCount = styled->lineCount;
      memo.textParagraphs = Handle(styled->paragraphs);
      memo.textTabs = Handle(styled->tabs);
      memo.textRuns = Handle(styled->runs);
    }
    const GSErrCode err = HostElementCreate(&rec, &memo);
    // Disposed of whether or not the creation succeeded, so refused texts leave no handles behind;
    // the result is already kept in `err`.
    HostElementMemoDispose(&memo);
    if (guid != nullptr) *guid = rec.header.guid;
    return err;
  }
  // The list is emptied first, so it holds this one element's texts. A failed ASSERT here leaves
  // only this helper, which is why the callers check the list's size before they index it.
  void Draw(const API_Guid& guid) {
    g_texts.clear();
    HostElementRecord rec{};
    rec.header.guid = guid;
    ASSERT_EQ(HostElementDrawPrimitives(&rec, Collect), NoError);
  }
  size_t Count() { return Host().Db().ElementGuids(HostElemType::Text).size(); }
};

// Anchor c ties point (c mod 3, c div 3) of the box to the location: a one-line text,
// left-justified, starts at the box's left and has its base line a letter below the
// box's top, whatever the anchor.
TEST_F(TextTest, TheAnchorTiesItsPointOfTheBoxToTheLocation) {
  const double w = 2.0, h = 1.0;  // model metres: 2000 x 1000 mm, fixed size
  const API_Coord loc{11, 20.5};
  // The range runs one past the nine valid anchors, so code 9 tries the fallback to point 0.
  for (Int32 code = 0; code <= 9; ++code) {
    SCOPED_TRACE(code);
    API_Guid guid{};
    ASSERT_EQ(Create(loc, code, w * 1000, h * 1000, nullptr, &guid), NoError);
    Draw(guid);
    ASSERT_EQ(g_texts.size(), 1u);
    const Int32 c = code <= 8 ? code : 0;  // other codes tie point 0
    // The divisions by 3 are whole-numbered, the rest is not. Code 5 gives column 2 and row 1:
    // left = 11 - 2 * 2 / 2 = 9 and bottom = 20.5 - 1 * 1 / 2 = 20.
    const double left = loc.x - (c % 3) * w / 2, bottom = loc.y - (c / 3) * h / 2;
    const double letter = g_texts[0].rec.size * 100 / 1000;  // mm on paper at 1:100
    EXPECT_NEAR(g_texts[0].rec.loc.x, left, 1e-9);
    EXPECT_NEAR(g_texts[0].rec.loc.y, bottom + h - letter, 1e-9);
  }
}

TEST_F(TextTest, ParagraphsDrawTabStopsAndStyledRuns) {
  API_Guid guid{};
  const Styled styled;
  // Anchor 6: the box's top-left corner at (0, 0), a box 3000 x 1000 mm.
  ASSERT_EQ(Create({0, 0}, 6, 3000, 1000, &styled, &guid), NoError);
  Draw(guid);
  // Run 0 covers the tab as well, yet its text is drawn without it: the tab only moves what
  // follows.
  ASSERT_EQ(g_texts.size(), 4u);
  EXPECT_EQ(g_texts[0].text, "Studs");
  EXPECT_EQ(g_texts[1].text, "c/c");
  EXPECT_EQ(g_texts[2].text, "R");
  EXPECT_EQ(g_texts[3].text, "i");
  EXPECT_NEAR(g_texts[0].rec.loc.x, 0.0, 1e-9);
  EXPECT_NEAR(g_texts[1].rec.loc.x, 1.0, 1e-9);  // the tab stop, in model mm
  EXPECT_EQ(g_texts[1].rec.faceBits, 1);
  EXPECT_EQ(g_texts[0].rec.faceBits, 0);
  EXPECT_EQ(g_texts[3].rec.faceBits, 2);
  EXPECT_DOUBLE_EQ(g_texts[3].rec.size, 5.0);
  EXPECT_DOUBLE_EQ(g_texts[2].rec.size, 2.5);
  // One base line per paragraph, the second below the first.
  EXPECT_DOUBLE_EQ(g_texts[0].rec.loc.y, g_texts[1].rec.loc.y);
  EXPECT_DOUBLE_EQ(g_texts[2].rec.loc.y, g_texts[3].rec.loc.y);
  EXPECT_LT(g_texts[2].rec.loc.y, g_texts[0].rec.loc.y);
  EXPECT_GT(g_texts[3].rec.loc.x, g_texts[2].rec.loc.x);
}

TEST_F(TextTest, BadTextsAreRefusedWithNothingMade) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    API_Coord loc;
    double boxW;
    // Damages an otherwise good styled text; null means that a plain text is used and the location
    // or box is what is wrong. The run case reaches 6 + 5 = 11, inside the content of 12 but past
    // its paragraph's end at 9; the wrapping case would overflow an Int32 when 10 is added to its
    // range.
    void (*spoil)(Styled&);
  } cases[] = {
      {"location not finite", {inf, 0}, 100, nullptr},
      {"box not finite", {0, 0}, std::nan(""), nullptr},
      {"box negative", {0, 0}, -1, nullptr},
      {"paragraph past the content", {0, 0}, 100, [](Styled& s) { s.paragraphs[1].range = 3; }},
      {"paragraph before the content", {0, 0}, 100, [](Styled& s) { s.paragraphs[0].from = -1; }},
      {"range that would wrap", {0, 0}, 100, [](Styled& s) { s.paragraphs[1].range = 0x7FFFFFFF; }},
      {"run outside its paragraph", {0, 0}, 100, [](Styled& s) { s.runs[1].range = 5; }},
      {"runs not there", {0, 0}, 100, [](Styled& s) { s.paragraphs[1].runCount = 3; }},
      {"tab stops not there", {0, 0}, 100, [](Styled& s) { s.paragraphs[0].firstTab = 1; }},
      {"tab stop not finite", {0, 0}, 100, [](Styled& s) { s.tabs[0].pos = std::nan(""); }},
      {"run size not finite", {0, 0}, 100, [](Styled& s) { s.runs[0].size = inf; }},
      {"indent not finite", {0, 0}, 100, [](Styled& s) { s.paragraphs[0].indent = inf; }},
      {"fewer paragraphs than lines counted", {0, 0}, 100, [](Styled& s) { s.paragraphs.pop_back(); }},
  };
  const size_t before = Count();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that one case's damage does not reach the next.
    Styled styled;
    if (c.spoil != nullptr) c.spoil(styled);
    EXPECT_EQ(Create(c.loc, 0, c.boxW, 100, c.spoil != nullptr ? &styled : nullptr, nullptr), APIERR_BADPARS);
    EXPECT_EQ(Count(), before);
  }
}

TEST_F(TextTest, ParagraphsRoundTripThroughTheTableAndTheProjectFile) {
  API_Guid guid{};
  const Styled styled;
  ASSERT_EQ(Create({3, 4}, 4, 2000, 1000, &styled, &guid), NoError);
  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&guid, &memo, HostMemoMask::TextParagraphs), NoError);
  const std::vector<HostTextParagraph> paragraphs = Vector<HostTextParagraph>(memo.textParagraphs);
  const std::vector<HostTextRun> runs = Vector<HostTextRun>(memo.textRuns);
  const std::vector<HostTextTab> tabs = Vector<HostTextTab>(memo.textTabs);
  HostElementMemoDispose(&memo);
  ASSERT_EQ(paragraphs.size(), 2u);
  ASSERT_EQ(runs.size(), 4u);
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(std::memcmp(paragraphs.data(), styled.paragraphs.data(), 2 * sizeof(HostTextParagraph)), 0);
  EXPECT_EQ(std::memcmp(runs.data(), styled.runs.data(), 4 * sizeof(HostTextRun)), 0);

  // A copy of the element, not a pointer, so that the state before the load can be compared with
  // what Find gives after it.
  const SpHost::Element before = *Host().Db().Find(guid);
  const std::string path = Test().Root() + "texts.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string error;
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  const SpHost::Element* after = Host().Db().Find(guid);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->rec == before.rec);
  EXPECT_EQ(after->memo().drafting().textContent, before.memo().drafting().textContent);
  // The sizes are asserted first because the comparisons below read a fixed number of records.
  ASSERT_EQ(after->memo().drafting().paragraphs.size(), 2u);
  ASSERT_EQ(after->memo().drafting().runs.size(), 4u);
  ASSERT_EQ(after->memo().drafting().tabs.size(), 1u);
  EXPECT_EQ(std::memcmp(after->memo().drafting().paragraphs.data(), before.memo().drafting().paragraphs.data(),
                        2 * sizeof(HostTextParagraph)),
            0);
  EXPECT_EQ(
      std::memcmp(after->memo().drafting().runs.data(), before.memo().drafting().runs.data(), 4 * sizeof(HostTextRun)),
      0);
  EXPECT_EQ(
      std::memcmp(after->memo().drafting().tabs.data(), before.memo().drafting().tabs.data(), sizeof(HostTextTab)), 0);
}

}  // namespace
