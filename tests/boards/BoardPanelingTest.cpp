// The paneling of profiled boards: set from a "paneling" node, written back as one,
// and profile tables read by whole triples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "BoardFixture.hpp"
#include "SpXml/XMLException.hpp"

using namespace boardtest;

namespace {

// Boards are set from "paneling" XML, read back through their parameters and written out as XML
// again. The fixture makes a new board for each test, and its helpers each run one Command and
// open the board anew by its guid, so state passes between steps through the board and not through
// a kept reference. Set goes from text to parameters and Write from parameters to text, while
// SetTable bypasses the XML to store tables that a node would not give. Refusals show up in two
// ways: SetFromXml throws, whereas ToPanelingXml returns false and leaves its reason in the log.
constexpr const char* kTongueAndGroove =
    R"(<paneling thickness="0.021" height="0.12" rot="90" id="TG 21x120" name="ignored">)"
    R"(<panel id="spruce" thickness="0.021" height="0.12" x1="0" x2="0.12" y1="0" y2="0.021"><profile>)"
    R"(<point xym="0 0 15"/><point xym="0.12 0 15"/><point xym="0.12 0.021 15"/><point xym="0 0.021 -1"/>)"
    R"(<point xym="bad"/></profile></panel></paneling>)";

// ToText hands over a buffer that is released with free, so the text is copied first. A null
// result becomes an empty string, and free accepts null.
std::string Text(const XMLItem& node) {
  char* t = XMLItem::ToText(node, false);
  std::string s = t != nullptr ? t : "";
  std::free(t);
  return s;
}

}  // namespace

struct Paneling : BoardFixture {
  API_Guid board{};
  void SetUp() override {
    BoardFixture::SetUp();
    board = MakeBoard(Poly({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}));
  }
  // Sets the board from the text; the exception's text, empty when none.
  std::string Set(const std::string& xml) {
    // The exception is caught inside the command's lambda, so a refused node does not leave it as
    // an exception. Other exception types pass through.
    std::string error;
    Command([&] {
      try {
        Open(board).SetFromXml(XMLItem::Parse(xml.c_str()));
      } catch (const XMLException& e) {
        error = e.what();
      }
    });
    return error;
  }
  // Writes the values one per row into column 0, and the table gets exactly as many rows as there
  // are values. A count that is no multiple of three therefore gives a table cut inside a triple.
  // The ASSERT leaves only the lambda: on failure the save is skipped but the test runs on.
  void SetTable(const std::vector<double>& values) {
    Command([&] {
      CFrameBoardPanel& b = Open(board);
      b.GetParams().SetNum("iPanelProfDX", 0.12);
      kl::CParamArrayRef t;
      ASSERT_TRUE(b.GetParams().GetArrayParam("iPanelProf", t));
      t.Resize(Int32(values.size()));
      for (size_t i = 0; i < values.size(); ++i) t.SetNum(Int32(i), 0, values[i]);
      b.SaveElem(true, false);
    });
  }
  // The text is assigned only on success; after a false return it still holds what the caller had
  // in it.
  bool Write(const XMLItem& defs, std::string& text) {
    bool ok = false;
    Command([&] {
      XMLItem out;
      ok = Open(board).ToPanelingXml(GetOpEnvX().Context(), defs, out);
      if (ok) text = Text(out);
    });
    return ok;
  }
};

TEST_F(Paneling, ANodeSetsTheBoardAndItsProfileTable) {
  ASSERT_EQ(Set(kTongueAndGroove), "");
  // The node gives the direction in degrees and the board keeps it in radians: 90 becomes pi/2.
  EXPECT_NEAR(Num(board, "iPanelRot"), 1.5707963267948966, 1e-12);
  EXPECT_EQ(Num(board, "iTypeCode"), 100);
  EXPECT_NEAR(Num(board, "iPanelProfDX"), 0.12, 1e-12);
  EXPECT_NEAR(Num(board, "iThickness"), 0.021, 1e-12);
  const std::vector<double> table = Column(board, "iPanelProf");
  // Three header triples, four point triples and one end triple make 24 values. The fifth point,
  // "bad", is dropped without refusing the node.
  ASSERT_EQ(table.size(), 9u + 4 * 3 + 3);  // headers, four points (the bad one left), end
  // The size row: the panel's height first, its thickness second.
  EXPECT_EQ(std::vector<double>(table.begin(), table.begin() + 3), (std::vector<double>{0.12, 0.021, -101}));
  // Without "rot" the direction stays.
  ASSERT_EQ(Set(R"(<paneling thickness="0.02" height="0.1"><panel thickness="0.02" height="0.1" x1="0" x2="0.1" y1="0.01" y2="0.01"/></paneling>)"),
            "")
      << "y1 = y2 is accepted";
  EXPECT_NEAR(Num(board, "iPanelRot"), 1.5707963267948966, 1e-12);
}

// Covers both the paneling's own attributes and those of its panel. The thickness that counts in
// the second case is y2 - y1 = 0.0005, not the attribute's 0.02, and a paneling without any panel
// ends in the same message. A height of "nan" has to be refused like 0.0009, although every
// ordering comparison with NaN is false, so a bare "smaller than 0.001" would let it pass.
TEST_F(Paneling, NodesBreakingTheRulesAreRefused) {
  const struct {
    const char* xml;
    const char* message;
  } cases[] = {
      {R"(<paneling thickness="0.02" height="0.1"><panel thickness="0.02" height="0.1" x1="0" x2="0.1" y1="0.03" y2="0.02"/></paneling>)",
       "Attribute y1 must be smaller than y2"},
      {R"(<paneling thickness="0.02" height="0.1"><panel thickness="0.02" height="0.1" x1="0" x2="0.1" y1="0" y2="0.0005"/></paneling>)",
       "Thickness must be > 1 mm, is 0.000500"},
      {R"(<paneling thickness="0.02" height="0.1"/>)", "Thickness must be > 1 mm"},
      {R"(<paneling thickness="0.02" height="0.0009"><panel thickness="0.02" height="0.1" x1="0" x2="0.1" y1="0" y2="0.02"/></paneling>)",
       "at least 0.001"},
      {R"(<paneling thickness="0.02" height="nan"><panel thickness="0.02" height="0.1" x1="0" x2="0.1" y1="0" y2="0.02"/></paneling>)",
       "at least 0.001"},
      {R"(<paneling thickness="0.02"/>)", "XML-Attribute height missing."},
      {R"(<paneling thickness="0.02" height="0.1"><panel thickness="0.02" x1="0" x2="0.1" y1="0" y2="0.02"/></paneling>)",
       "XML-Attribute height missing."},
  };
  for (const auto& c : cases) {
    const std::string error = Set(c.xml);
    // Looks for the message as a part of the text, so the exception may say more around it.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.xml << "\n" << error;
  }
}

TEST_F(Paneling, TheWrittenTextIsFixedAndARoundTripKeepsIt) {
  ASSERT_EQ(Set(kTongueAndGroove), "");
  // The panel's id is looked up here through the paneling's id: "TG 21x120" matches the second
  // entry, so "spruce &amp; fir" replaces the "spruce" of the node that set the board.
  const XMLItem defs = XMLItem::Parse(
      R"(<panelings><paneling id="other"><panel id="no"/></paneling><paneling id="TG 21x120"><panel id="spruce &amp; fir"/></paneling></panelings>)");
  std::string first;
  ASSERT_TRUE(Write(defs, first));
  // Lengths have four decimals, the angle one and the points six. The name comes out empty, as the
  // board does not keep it.
  const std::string golden =
      R"(<paneling thickness="0.0210" height="0.1200" rot="90.0" id="TG 21x120" name="">)"
      R"(<panel id="spruce &amp; fir" thickness="0.0210" height="0.1200" x1="0.0000" x2="0.1200" y1="0.0000" y2="0.0210">)"
      R"(<profile><point xym="0.000000 0.000000 15"/><point xym="0.120000 0.000000 15"/>)"
      R"(<point xym="0.120000 0.021000 15"/><point xym="0.000000 0.021000 -1"/></profile></panel></paneling>)";
  EXPECT_EQ(first, golden);
  // The rounded text is fed back in: if rounding or the change between degrees and radians
  // drifted, the second text would differ from the first.
  ASSERT_EQ(Set(first), "");
  std::string second;
  ASSERT_TRUE(Write(defs, second));
  EXPECT_EQ(second, first);
}

TEST_F(Paneling, BrokenProfileTablesAreReportedNotWritten) {
  const std::vector<double> header = {0.12, 0.021, -101, 0, 0.021, -102, 0, 0.12, -103};
  // Copies the header before appending, so each table starts from the same three valid triples.
  auto with = [&](std::vector<double> tail) {
    std::vector<double> v = header;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const std::vector<double> square = {0, 0, 15, 1, 0, 15, 1, 1, 15, 0, 1, -1, 0, 0, -100};
  std::string text;
  // An unknown header code is skipped with a log line.
  std::vector<double> unknown = {7, 7, -104};
  // The unknown triple stands before the valid ones, so the reader must skip exactly three values
  // and go on for the write to succeed.
  for (const double d : header) unknown.push_back(d);
  for (const double d : square) unknown.push_back(d);
  SetTable(unknown);
  EXPECT_TRUE(Write(XMLItem(), text));
  EXPECT_NE(LogText().find("Unknown profile code -104 skipped"), std::string::npos) << LogText();
  // Two points.
  SetTable(with({0, 0, 15, 1, 0, 15, 0, 0, -100}));
  EXPECT_FALSE(Write(XMLItem(), text));
  EXPECT_NE(LogText().find("Error: Profile has less than three points"), std::string::npos);
  // A code that is no whole number, a table cut inside a triple, no end triple.
  for (const std::vector<double>& bad :
       {with({0, 0, std::numeric_limits<double>::quiet_NaN(), 1, 0, 15, 1, 1, 15, 0, 0, -100}),
        with({0, 0, 15, 1, 0, 15, 1, 1, 15, 0, 0}), with({0, 0, 15, 1, 0, 15, 1, 1, 15}),
        with({0, 0, 1e12, 1, 0, 15, 1, 1, 15, 0, 0, -100})}) {
    // The tables hold 24, 20, 18 and 24 values: 20 leaves two values over, and 18 is whole triples
    // but lacks the -100 row. The code 1e12 is a whole number but does not fit a 32-bit integer.
    SetTable(bad);
    EXPECT_FALSE(Write(XMLItem(), text)) << bad.size();
  }
  EXPECT_NE(LogText().find("Error: Profile is broken"), std::string::npos);
}

// The first id contains quotes and XPath syntax. Pasted into a query string it would end the
// literal early and select the nodes with id "b"; compared as a value it matches only its own
// node.
TEST_F(Paneling, DefinitionsAreFoundByTheirIdAsAValue) {
  const XMLItem defs = XMLItem::Parse(
      R"(<panelings><paneling id="a']|//*[@id='b"/><paneling id="b"/><other id="b"/></panelings>)");
  EXPECT_EQ(std::string(FindPanelingById(defs, "a']|//*[@id='b").GetAttr("id")), "a']|//*[@id='b");
  EXPECT_EQ(std::string(FindPanelingById(defs, "b").GetName()), "paneling");
  // An id that is not there gives an empty item, not an exception.
  EXPECT_TRUE(FindPanelingById(defs, "c").IsEmpty());
}

struct LeanPaneling : Paneling {
  void SetUp() override {
    // Set before the base SetUp, because that is where the board is made.
    lean = true;
    Paneling::SetUp();
  }
};

// The same node is accepted without an error and its attributes still arrive, but with no table to
// read from, writing the paneling returns false.
TEST_F(LeanPaneling, APartWithoutProfileTableTakesOnlyTheAttributes) {
  ASSERT_EQ(Set(kTongueAndGroove), "");
  EXPECT_NEAR(Num(board, "iPanelProfDX"), 0.12, 1e-12);
  EXPECT_NEAR(Num(board, "iThickness"), 0.021, 1e-12);
  std::string text;
  EXPECT_FALSE(Write(XMLItem(), text));
}
