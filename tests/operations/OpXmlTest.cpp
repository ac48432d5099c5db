// The operation rules: choosing planks, the connection filter, groove parameters
// from rule nodes, the rules file of a framed wall panel and the runner's errors.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Plank/PlankContainer.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/McList.hpp"
#include "Operations/ConnFilter.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/OpAppliers.hpp"
#include "Operations/OpXml.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "SpXml/XMLException.hpp"
#include "TimberFixture.hpp"

namespace {

// The tests' list adapter: items in a fixed order.
struct ListOpXml : CFrameOpXml {
  // Records the prefix instead of loading anything, in call order and with repeats kept, so a test
  // can compare the whole sequence.
  void LoadPrefix(const std::string& prefix) override { prefixes.push_back(prefix); }
  void Reset() override { started = false; }
  // The first call after Reset lands on item 0 and later calls step on by one. With two items the
  // calls give true, true, false; pos is then 2, which GetCurrent rejects.
  bool Next() override {
    pos = started ? pos + 1 : 0;
    started = true;
    return pos < items.size();
  }
  // Throws both before the first Next after a Reset and once Next has run past the end, so a
  // caller that ignores Next's result fails loudly instead of reading outside items.
  void GetCurrent(CFrameOpXmlItem& item) override {
    if (!started || pos >= items.size()) throw std::out_of_range("ListOpXml::GetCurrent");
    item = items[pos];
  }
  // Keeps only the plank's address, so the plank must outlive the list. The order of the calls
  // fixes the positions that "#" rules count from 1. A null second leaves the item's second text
  // at its default.
  void Add(IFramePlankHandler& plank, const char* name, const char* second = nullptr, bool inScope = true) {
    CFrameOpXmlItem item;
    item.plank = &plank;
    item.name = name;
    if (second != nullptr) item.second = second;
    item.inScope = inScope;
    items.push_back(item);
  }

  std::vector<CFrameOpXmlItem> items;
  std::vector<std::string> prefixes;
  // Means something only while started is true; Reset leaves the old value here and Next then
  // begins again at 0.
  std::size_t pos = 0;
  bool started = false;
};

// A parse error is reported with EXPECT, because the ASSERT macros cannot be used in a function
// that returns a value. The test therefore goes on with whatever node the parser gave.
XMLItem Node(const std::string& xml) {
  XMLParseStatus status;
  const XMLItem node = XMLItem::Parse(xml.c_str(), nullptr, &status);
  EXPECT_EQ(status.error, 0) << xml;
  return node;
}

// Only XMLException is turned into text; another exception type passes through and fails the test.
// The placeholder returned for a quiet run lets callers compare one string in both cases.
std::string ExceptionText(const std::function<void()>& run) {
  try {
    run();
  } catch (const XMLException& e) {
    return e.what();
  }
  return "<no exception>";
}

// A body of a bare frame from a to b (bottom centre line), 0.045 wide, 0.095 high.
CFramePlankBody Body(FrameVec a, FrameVec b) {
  CFramePlankFrame f;
  f.S = a;
  f.E = b;
  f.L = (b - a).Length();
  // X is the unit vector along the plank, so a and b must differ or the division is by zero.
  f.X = (b - a) * (1 / f.L);
  f.Z = {0, 0, 1};
  // Y is the cross product of Z and X: for a plank along +x, X = (1,0,0) and Z = (0,0,1) give Y =
  // (0,1,0). Z is fixed upwards, so the three axes are perpendicular only for level planks, which
  // is what the tests pass.
  f.Y = {f.Z.y * f.X.z - f.Z.z * f.X.y, f.Z.z * f.X.x - f.Z.x * f.X.z, f.Z.x * f.X.y - f.Z.y * f.X.x};
  f.W = 0.045;
  f.H = 0.095;
  return CFramePlankBody(f);
}

// --- the connection filter ----------------------------------------------------------------------

TEST(ConnFilter, ConntypeWordsAndDistances) {
  struct Case {
    const char* attrs;
    Int32 bits;
    const char* error;  // the exception's first line, or null
  };
  const Case cases[] = {
      {"", 0, nullptr},
      {"conntype=\"\"", 0, nullptr},
      {"conntype=\"endtoend|linex\"", kConnEndToEnd | kConnLineX, nullptr},
      {"conntype=\"endtoline|\"", kConnEndToLine, nullptr},
      {"conntype=\"linetoend|hasx|endtoend\"", kConnLineToEnd | kConnHasX | kConnEndToEnd, nullptr},
      {"conntype=\"endtoend||linex\"", 0, "Bad conntype=\"endtoend||linex\""},
      {"conntype=\"EndToEnd\"", 0, "Bad conntype=\"EndToEnd\""},
      {"conntype=\"endtoend|corner\"", 0, "Bad conntype=\"endtoend|corner\""},
  };
  for (const Case& c : cases) {
    // The filter starts with stale values on purpose. ReadXml has to overwrite conntype and
    // disttoend even when the node lacks those attributes, yet must leave the connections list
    // alone.
    CFrameConnFilter filter;
    filter.conntype = 0x40;
    filter.disttoend = 9;
    filter.connections.push_back({});
    const XMLItem node = Node(std::string("<p ") + c.attrs + "/>");
    const std::string text = ExceptionText([&] { filter.ReadXml(node); });
    if (c.error != nullptr) {
      // Only the text up to the first line break is compared, so anything the exception adds below
      // it does not matter. Without a line break, find gives npos and substr keeps the whole text.
      EXPECT_EQ(text.substr(0, text.find('\n')), c.error) << c.attrs;
      continue;
    }
    EXPECT_EQ(text, "<no exception>") << c.attrs;
    EXPECT_EQ(filter.conntype, c.bits) << c.attrs;
    EXPECT_EQ(filter.disttoend, 0) << c.attrs;
    EXPECT_EQ(filter.connections.size(), 1u) << "the collected connections stay";
  }
  // Only the first 255 characters are read: a bad word beyond them goes unseen.
  CFrameConnFilter filter;
  // Forty-one times the six characters of "linex|" make 246, and the nine of "endtoend|" bring it
  // to 255. The bad word thus starts at character 256, just past the limit, and the last word read
  // is still complete.
  std::string longValue;
  while (longValue.size() < 246) longValue += "linex|";
  longValue += "endtoend|";
  ASSERT_EQ(longValue.size(), 255u);
  filter.ReadXml(Node("<p conntype=\"" + longValue + "bogus\"/>"));
  EXPECT_EQ(filter.conntype, kConnLineX | kConnEndToEnd);

  // The same filter is read again, so the values of this node must replace those of the long one.
  // The "1e-1" shows that exponent notation is accepted and gives 0.1.
  filter.ReadXml(
      Node("<p conntype=\"linex\" mindisttoend=\"0.25\" disttoend=\"1e-1\" maxdisttoend=\"0.5\" "
           "maxdisttoendop=\"0.75\"/>"));
  EXPECT_EQ(filter.mindisttoend, 0.25);
  EXPECT_EQ(filter.disttoend, 0.1);
  EXPECT_EQ(filter.maxdisttoend, 0.5);
  EXPECT_EQ(filter.maxdisttoendop, 0.75);
}

TEST(ConnFilter, PairsMatchAsTheWordsAsk) {
  const CFramePlankBody along = Body({0, 0, 0}, {2, 0, 0});
  const CFramePlankBody next = Body({2, 0, 0}, {4, 0, 0});         // end to end
  const CFramePlankBody across = Body({1, -1, 0}, {1, 1, 0});      // crossing the middle
  const CFramePlankBody landing = Body({0.3, 0, 0}, {0.3, 1, 0});  // its start on along's axis
  const CFramePlankBody beyond = Body({2.5, 0, 0}, {2.5, 1, 0});   // on the line, past the end
  const CFramePlankBody away = Body({0, 5, 0}, {2, 5, 0});
  struct Case {
    const char* what;
    Int32 bits;
    const CFramePlankBody *a, *b;
    bool match;
  };
  // Several bits widen the match: with "endtoend|linex" a crossing pair and an end-to-end pair
  // both pass. The order of the planks counts for the mixed words: "endtoline" wants an end of a
  // on the line of b, and "linetoend" is its mirror image, so swapping landing and along turns one
  // into the other.
  const Case cases[] = {
      {"no bits: every pair", 0, &along, &away, true},
      {"endtoend", kConnEndToEnd, &along, &next, true},
      {"endtoend, crossing", kConnEndToEnd, &along, &across, false},
      {"endtoend|linex, crossing", kConnEndToEnd | kConnLineX, &along, &across, true},
      {"endtoend|linex, end to end", kConnEndToEnd | kConnLineX, &along, &next, true},
      {"linex, far apart", kConnLineX, &along, &away, false},
      {"endtoline", kConnEndToLine, &landing, &along, true},
      {"endtoline, the other way", kConnEndToLine, &along, &landing, false},
      {"endtoline, past the end", kConnEndToLine, &beyond, &along, false},
      {"linetoend", kConnLineToEnd, &along, &landing, true},
      {"hasx", kConnHasX, &along, &across, true},
      {"hasx, far apart", kConnHasX, &along, &away, false},
  };
  for (const Case& c : cases) {
    CFrameConnFilter filter;
    filter.conntype = c.bits;
    EXPECT_EQ(filter.Matches(*c.a, *c.b), c.match) << c.what;
  }

  // At least mindisttoend from both of along's ends.
  CFrameConnFilter min;
  min.conntype = kConnEndToLine;
  // Landing meets along at x = 0.3, which is 0.3 from one end and 1.7 from the other. The nearer
  // end decides: 0.3 passes a minimum of 0.25 and fails one of 0.35.
  min.mindisttoend = 0.25;
  EXPECT_TRUE(min.Matches(landing, along));
  min.mindisttoend = 0.35;
  EXPECT_FALSE(min.Matches(landing, along));
}

// "disttoend" 0.3 with "linetoend": an end 0.3 from either end of the other
// plank matches, and the other plank's far axis end is collected.
TEST(ConnFilter, DistToEndCollectsTheFarEnd) {
  const CFramePlankBody along = Body({0, 0, 0}, {2, 0, 0});
  CFrameConnFilter filter;
  filter.ReadXml(Node("<p conntype=\"linetoend\" disttoend=\"0.3\"/>"));
  struct Case {
    double x;
    bool match;
    FrameVec collected;
  };
  // Along runs from x = 0 to 2. An end at 0.3 is the asked distance from the start, so the end at
  // 2 is collected; 1.7 is 0.3 from the end, so the start is. The middle fits neither, and 0.3005
  // shows that being off by 0.0005 is already too much.
  for (const Case& c :
       {Case{0.3, true, {2, 0, 0}}, Case{1.7, true, {0, 0, 0}}, Case{1.0, false, {}}, Case{0.3005, false, {}}}) {
    // The filter is shared by all cases and Matches leaves its finds in it, so the list is emptied
    // first. Otherwise the size check would also count the end collected by an earlier case.
    filter.connections.clear();
    const CFramePlankBody landing = Body({c.x, 0, 0}, {c.x, 1, 0});
    EXPECT_EQ(filter.Matches(along, landing), c.match) << c.x;
    ASSERT_EQ(filter.connections.size(), c.match ? 1u : 0u) << c.x;
    if (c.match) {
      EXPECT_NEAR((filter.connections[0].point - c.collected).Length(), 0, 1e-9) << c.x;
    }
  }
}

// "linex" with maxdisttoend: the crossing must lie near an end of the first
// plank, whose other end is collected; mindisttoend keeps crossings off the ends.
TEST(ConnFilter, CrossingsNearOrAwayFromTheEnds) {
  const CFramePlankBody along = Body({0, 0, 0}, {2, 0, 0});
  CFrameConnFilter filter;
  filter.conntype = kConnLineX;
  // A crossing at x = 0.1 is 0.1 from the start of along, within 0.2, so the end at x = 2 is
  // collected. The crossing at x = 1 is 1 away from both ends and fails.
  filter.maxdisttoend = 0.2;
  EXPECT_TRUE(filter.Matches(along, Body({0.1, -1, 0}, {0.1, 1, 0})));
  ASSERT_EQ(filter.connections.size(), 1u);
  EXPECT_NEAR((filter.connections[0].point - FrameVec{2, 0, 0}).Length(), 0, 1e-9);
  EXPECT_FALSE(filter.Matches(along, Body({1, -1, 0}, {1, 1, 0})));

  // Zero switches a distance limit off, so each part of this test has just one limit in force.
  // With the minimum at 0.2 the two answers swap: 0.1 is too near the end and 1 is far enough.
  filter.maxdisttoend = 0;
  filter.mindisttoend = 0.2;
  EXPECT_FALSE(filter.Matches(along, Body({0.1, -1, 0}, {0.1, 1, 0})));
  EXPECT_TRUE(filter.Matches(along, Body({1, -1, 0}, {1, 1, 0})));

  filter.mindisttoend = 0;
  // This limit measures along the second plank. It runs from y = -0.1 to 1.9 and is crossed at y =
  // 0, so the crossing is 0.1 from its start and its end at y = 1.9 is collected. The plank from
  // -1 to 1 is crossed 1 from both ends and fails.
  filter.maxdisttoendop = 0.2;
  filter.connections.clear();
  EXPECT_TRUE(filter.Matches(along, Body({1, -0.1, 0}, {1, 1.9, 0})));
  ASSERT_EQ(filter.connections.size(), 1u);
  EXPECT_NEAR((filter.connections[0].point - FrameVec{1, 1.9, 0}).Length(), 0, 1e-9);
  EXPECT_FALSE(filter.Matches(along, Body({1, -1, 0}, {1, 1, 0})));
}

// --- groove parameters --------------------------------------------------------------------------

TEST(GrooveRuleParams, KindBordersAndOffsets) {
  CFrameGrooveParams params;
  // Without attributes each of the four borders is 0.01. A border shrinks the operator body, hence
  // the negative offsets.
  params.ReadXml(Node("<balkborder/>"));
  EXPECT_EQ(params.kind, 1);
  CFramePlankBodyOffsets offsets;
  params.GetOversizes(offsets, true);
  for (double v : {offsets.top, offsets.bottom, offsets.left, offsets.right}) EXPECT_DOUBLE_EQ(v, -0.01);
  EXPECT_EQ(offsets.beginExtension, 0);

  // The same params object is read again, so defaults from the border node must not linger. The
  // single "overside" fills left and right, and "overright" then replaces the right one: left
  // 0.005, right 0.002. Likewise "overlen" also sets overlen2.
  params.ReadXml(
      Node("<groove overtop=\"0.01\" overbot=\"0.02\" overside=\"0.005\" overright=\"0.002\" "
           "overlen=\"0.03\" forcedepth=\"0.04\" force90=\"2\" forcetargetside=\"3\" bordertop=\"1\"/>"));
  EXPECT_EQ(params.kind, 2);
  EXPECT_EQ(params.bordertop, 0) << "borders only for kind 1";
  EXPECT_EQ(params.overleft, 0.005) << "overside for both sides";
  EXPECT_EQ(params.overright, 0.002);
  EXPECT_EQ(params.overlen2, 0.03);
  params.GetOversizes(offsets, true);
  EXPECT_EQ(offsets.top, 0.01);
  EXPECT_EQ(offsets.left, 0.005);
  EXPECT_EQ(offsets.right, 0.002);
  EXPECT_EQ(offsets.endExtension, 0.03);

  unsigned char record[grorec::kSize];
  MakeRuleGrooveRecord(params, record);
  double d;
  // Takes a byte offset into the record. The double is copied out with memcpy because the record
  // is a plain byte array, which must not be read through a double pointer.
  const auto at = [&](std::size_t offset) { return std::memcpy(&d, record + offset, 8), d; };
  EXPECT_EQ(record[0], 1);
  // The attribute's value 2 is stored as a plain 1, while forcetargetside keeps its 3.
  EXPECT_EQ(record[2], 1) << "force90";
  // Set because the sides differ, 0.005 against 0.002. The balk cut further down has 0.005 on both
  // sides and clears it, which also shows that the earlier overright was forgotten.
  EXPECT_EQ(record[grorec::kAsymmetric], 1);
  EXPECT_EQ(record[4], 3);
  EXPECT_EQ(record[6], 1) << "automatic update";
  EXPECT_EQ(at(8), 0.01);
  EXPECT_EQ(at(16), 0.02);
  EXPECT_EQ(at(24), 0.005);
  EXPECT_EQ(at(64), 0.04);
  EXPECT_EQ(at(72), 0.03);
  EXPECT_EQ(at(80), 0.002);
  params.ReadXml(Node("<balkcut overside=\"0.005\"/>"));
  EXPECT_EQ(params.kind, 2);
  MakeRuleGrooveRecord(params, record);
  EXPECT_EQ(record[grorec::kAsymmetric], 0);

  params.ReadXml(Node("<balkborder bordertop=\"0.02\" overtop=\"0.05\"/>"));
  // Cleared so that the 0.03 end extension of the groove above is gone before the zero is checked.
  offsets = {};
  params.GetOversizes(offsets, false);
  // For a border the offset is the border alone: "overtop" 0.05 does not enter, so top is -0.02,
  // and left falls back to the default border of 0.01. The record combines the two instead: 0.05 -
  // 0.02 = 0.03 on top and 0 - 0.01 at the sides.
  EXPECT_EQ(offsets.top, -0.02);
  EXPECT_EQ(offsets.left, -0.01);
  EXPECT_EQ(offsets.endExtension, 0);
  // A balk cut's record holds the operator body the cut used, borders taken off, so
  // that applying the relation again houses the target instead of cutting it through.
  MakeRuleGrooveRecord(params, record);
  EXPECT_NEAR(at(8), 0.05 - 0.02, 1e-12);
  EXPECT_NEAR(at(24), -0.01, 1e-12);
  EXPECT_NEAR(at(80), -0.01, 1e-12);
}

// --- choosing planks ----------------------------------------------------------------------------

struct OpRules : coretest::TimberFixture {
  // The appliers and join executors are shared by all tests, so they are put back to a known state
  // before the environment is made. Only the groove applier is installed; a test that needs a join
  // executor sets its own.
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
    InstallGrooveApplier();
    JoinExecutors() = CFrameJoinExecutors();
    env = std::make_unique<CFrameOpEnv>();
  }
  void TearDown() override {
    env.reset();
    // A test's executors may hold references to its local variables, which are gone by now, so
    // they must not stay behind for the next test.
    JoinExecutors() = CFrameJoinExecutors();
    ResetOpAppliers();
    TimberFixture::TearDown();
  }
  // A plank from begin to end (bottom centre line), 0.045 wide and 0.095 high.
  IFramePlankHandler& Plank(FrameVec begin, FrameVec end) {
    CFramePlankHandlerPlank& p = Timber(GetPlankX(Place(), true));
    p.SetBegEnd(begin, end, {0, 0, 1}, false);
    p.SetWidth(0.045);
    p.SetHeight(0.095);
    return p;
  }
  // Each plank lies 1 further along y than the last, so these planks are parallel and never touch.
  // Selection tests can then depend on names and positions alone.
  IFramePlankHandler& Any() {
    const double y = ++made;
    return Plank({0, y, 0}, {1, y, 0});
  }
  // The flags the rule gives each item, 0 for an item left out.
  std::vector<UInt32> Flags(const std::string& rule) {
    // A fresh list for each rule keeps the flags of one rule out of the next. The result has one
    // value for each item, in item order, so expected vectors line up with the Add calls.
    CFramePlankList list;
    rules.SelectPlanks(Node(rule), list);
    std::vector<UInt32> flags;
    for (const CFrameOpXmlItem& item : rules.items) {
      UInt32 f = 0;
      for (const CFramePlankList::Entry& e : list.Entries())
        if (e.plank == item.plank) f = e.flags;
      flags.push_back(f);
    }
    return flags;
  }
  static XMLItem RulesFile() {
    std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/tests/support/operations/WallRules.xml");
    std::stringstream s;
    s << in.rdbuf();
    return Node(s.str()).GetChildByPath("sparvikrules");
  }

  static std::size_t Count(IFramePlankHandler& plank, McCode code) {
    std::size_t n = 0;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i) n += list.At(i).Is(code) ? 1 : 0;
    return n;
  }

  std::unique_ptr<CFrameOpEnv> env;
  // Shared by the rules of one test; googletest builds a new fixture for each test, so the items
  // and the counter below start empty and at zero.
  ListOpXml rules;
  int made = 0;
};

TEST_F(OpRules, PositionsNamesAndRoles) {
  for (const char* name : {"a1", "b2", "a3", "b4", "c5"}) rules.Add(Any(), name);
  struct Case {
    const char* rule;
    std::vector<UInt32> flags;
  };
  // Each chosen plank has the 4 bit. For jointo and joinends, 1 marks a target and 2 an operator,
  // so 5, 6 and 7 mean target, operator and both. For groove the two are the other way round: the
  // target gets 6 and the operator 5. Positions count from 1, and the "9" in "#4,9" is ignored as
  // there are only five items.
  const Case cases[] = {
      {"<jointo target=\"#1,3\" operator=\"*\"/>", {7, 6, 7, 6, 6}},
      {"<joinends target=\"#2\" operator=\"#4,9\"/>", {0, 5, 0, 6, 0}},
      {"<groove target=\"a*\" operator=\"b?|c5\"/>", {6, 5, 6, 5, 5}},
      {"<groove target=\"#1\" operator=\"a*\"/>", {7, 0, 5, 0, 0}},
      {"<jointo target=\"a?\" operator=\"x\"/>", {5, 0, 5, 0, 0}},
      {"<jointo target=\"A1\" operator=\"b2\"/>", {0, 6, 0, 0, 0}},  // names compare case-sensitively
  };
  for (const Case& c : cases) EXPECT_EQ(Flags(c.rule), c.flags) << c.rule;
}

TEST_F(OpRules, SecondTextsScopeAndDeletedPlanks) {
  rules.Add(Any(), "plate", "bottom");
  rules.Add(Any(), "plate", "top");
  rules.Add(Any(), "plate");
  rules.Add(Any(), "stud", nullptr, false);  // outside the regenerated region
  rules.Add(Any(), "stud");
  rules.Add(Any(), "stud");
  // Deleted after it was added, so the list still offers the plank and the selection itself has to
  // leave it out.
  rules.items[5].plank->MarkDeleted(false);
  // The third plate has no second text, so it fits neither "bottom" nor "top" and stays out
  // although its name matches.
  EXPECT_EQ(Flags("<jointo target=\"plate\" targetex=\"bottom\" operator=\"plate\" operatorex=\"top\"/>"),
            (std::vector<UInt32>{5, 6, 0, 0, 0, 0}));
  EXPECT_EQ(Flags("<jointo target=\"stud\" operator=\"stud|plate\"/>"), (std::vector<UInt32>{6, 6, 6, 0, 7, 0}))
      << "a target outside the region is dropped even as an operator; a deleted plank takes no part";
  EXPECT_EQ(Flags("<jointo target=\"#4\" operator=\"stud\"/>"), (std::vector<UInt32>{0, 0, 0, 7, 6, 0}))
      << "outside the region only a name match is dropped";
}

TEST_F(OpRules, SkipListsByGuidHandleAndPattern) {
  for (const char* name : {"stud1", "stud2", "stud3", "stud4", "king5", "stud6"}) rules.Add(Any(), name);
  IFramePlankHandler& byGuid = *rules.items[0].plank;
  IFramePlankHandler& byHandle = *rules.items[2].plank;
  const std::string guid = "{" + GS::Guid(byGuid.Guid()).ToString() + "}";
  const std::string handle = PlankHandleToken(&byHandle);
  EXPECT_EQ(handle.substr(0, 1), "@");
  const std::string rule = "<jointo target=\"*\" targetskip=\"" + guid + "," + handle + ",king*\" operator=\"stud6\"/>";
  // The three skip entries remove stud1 by GUID, stud3 by handle and king5 by pattern. Stud6 is
  // left as a target and is also the operator, hence 7.
  EXPECT_EQ(Flags(rule), (std::vector<UInt32>{0, 5, 0, 5, 0, 7}));
  // A skip list works on its own role only. Stud6 fits "stud?" and is dropped as an operator, but
  // stays a target with 5; king5 is the one operator left.
  EXPECT_EQ(Flags("<jointo target=\"stud6\" operator=\"*\" operatorskip=\"" + guid + ",stud?\"/>"),
            (std::vector<UInt32>{0, 0, 0, 0, 6, 5}));

  // "@" tokens are texts: another text, a pattern after "@" or a lower-case
  // GUID in braces of no plank take nothing out, and nothing is dereferenced.
  EXPECT_EQ(Flags("<jointo target=\"stud*\" targetskip=\"@0x1,@*,@,{00000000-0000-0000-0000-000000000001}\" "
                  "operator=\"king5\"/>"),
            (std::vector<UInt32>{5, 5, 5, 5, 6, 5}));
  // The name "x" fits no entry, so only the GUID can produce the match.
  EXPECT_TRUE(SkipListMatches("x", (guid.substr(0, 1) + GS::Guid(byGuid.Guid()).ToString() + "}").c_str(), &byGuid));
  std::string lower = guid;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(SkipListMatches("x", lower.c_str(), &byGuid)) << "a GUID in either case";
  EXPECT_FALSE(SkipListMatches("x", handle.c_str(), &byGuid));
  EXPECT_FALSE(SkipListMatches("x", nullptr, &byGuid));
}

TEST_F(OpRules, PrefixesGoToTheAdapter) {
  rules.Add(Any(), "a");
  // Just the part before the first dot is a prefix, so "a.b.c" gives "a", while "x" and "nodot"
  // have no dot and give none. The flags are not needed here; the call is made for what it
  // records.
  Flags("<jointo target=\"wall.stud|x\" operator=\"roof.rafter\" targetex=\"a.b.c\" targetskip=\"nodot\"/>");
  EXPECT_EQ(rules.prefixes, (std::vector<std::string>{"wall", "roof", "a"}));
}

// "lenrelative" takes a share of the reference plank's width; a plank that is not
// found leaves "len".
TEST_F(OpRules, LenRelativeToTheReferencePlank) {
  IFramePlankHandler& plank = Any();
  const XMLItem node = Node("<mortise len=\"0.04\" lenrelative=\"1.5\"/>");
  CFrameJointParams joint;
  // ReadXml fills an existing structure, so it is zeroed first to keep fields the node does not
  // mention from holding garbage.
  std::memset(&joint, 0, sizeof joint);
  const API_Guid guid = plank.Guid();
  CFrameJointParams::ReadXml(joint, node, &guid, nullptr);
  // The reference plank is 0.045 wide, so the length becomes 1.5 * 0.045 = 0.0675. The later reads
  // into the same structure must bring it back to 0.04.
  EXPECT_NEAR(joint.len, 1.5 * 0.045, 1e-12);
  CFrameJointParams::ReadXml(joint, node, nullptr, nullptr);
  EXPECT_EQ(joint.len, 0.04) << "without a reference plank";
  const API_Guid unknown = GS::Guid::Generate();
  CFrameJointParams::ReadXml(joint, node, &unknown, nullptr);
  EXPECT_EQ(joint.len, 0.04);
}

// --- the rules file -----------------------------------------------------------------------------

// A framed wall panel laid flat on the table: its bottom and top plates, king
// studs at the ends, two studs and a nogging across them all; and, third in the
// list, the bottom plate of the next wall meeting the panel's bottom plate at the
// corner.
struct WallRules : OpRules {
  void SetUp() override {
    OpRules::SetUp();
    // The studs begin and end exactly on the axes of the plates, which "endtoline" relies on. The
    // king studs sit 0.0225 in from the ends, half a plank's width: 2.4 - 0.0225 = 2.3775. The
    // nogging runs between their axes and crosses the two studs at x = 0.6 and 1.8.
    plateA = &Plank({0, 0, 0}, {2.4, 0, 0});
    topPlate = &Plank({0, 2.4, 0}, {2.4, 2.4, 0});
    plateB = &Plank({2.4, 0, 0}, {2.4, -1.2, 0});
    kingL = &Plank({0.0225, 0, 0}, {0.0225, 2.4, 0});
    stud1 = &Plank({0.6, 0, 0}, {0.6, 2.4, 0});
    stud2 = &Plank({1.8, 0, 0}, {1.8, 2.4, 0});
    kingR = &Plank({2.3775, 0, 0}, {2.3775, 2.4, 0});
    nogging = &Plank({0.0225, 1.2, 0}, {2.3775, 1.2, 0});
    // This order matters: the rules file also picks planks by position, and the expected flag
    // vectors follow it. Adding a plank in the middle would shift both.
    rules.Add(*plateA, "plate", "bottom");
    rules.Add(*topPlate, "plate", "top");
    rules.Add(*plateB, "plate", "bottom");
    rules.Add(*kingL, "kingstud");
    rules.Add(*stud1, "stud");
    rules.Add(*stud2, "stud");
    rules.Add(*kingR, "kingstud");
    rules.Add(*nogging, "nogging");
  }
  // Unset until SetUp has run, so they may be used only from a test's body.
  IFramePlankHandler *plateA, *topPlate, *plateB, *kingL, *stud1, *stud2, *kingR, *nogging;
};

// The rule's text (the XML library hands out a C-heap copy).
std::string RuleText(const XMLItem& rule) {
  // The copy comes from the C heap, so it has to be released with free, not delete. A null result
  // becomes an empty string.
  char* text = XMLItem::ToText(rule, false);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

TEST_F(WallRules, TheFilesRulesChooseTheirPlanks) {
  const XMLItem wall = RulesFile().GetChildByPath("operations[@layer='wall']");
  // Stops the test if the count is off, as the lines below fetch the children by index.
  ASSERT_EQ(wall.GetChildCount(), 3);
  //                                        plateA top plateB kingL stud1 stud2 kingR nogging
  EXPECT_EQ(Flags(RuleText(wall.GetChild(0))), (std::vector<UInt32>{6, 6, 6, 0, 5, 5, 0, 0}))
      << "jointo: studs into plates, king studs skipped";
  EXPECT_EQ(Flags(RuleText(wall.GetChild(1))), (std::vector<UInt32>{0, 0, 0, 5, 5, 5, 5, 6}))
      << "groove: noggings grooved (6) by the studs (5)";
  EXPECT_EQ(Flags(RuleText(wall.GetChild(2))), (std::vector<UInt32>{7, 0, 7, 0, 0, 0, 0, 0}))
      << "joinends: the bottom plates by name and position";
}

TEST_F(WallRules, RunningTheWallRules) {
  std::vector<std::pair<IFramePlankHandler*, std::vector<IFramePlankHandler*>>> adjusted;
  JoinExecutors().adjustTargetToCandidates = [&](CFrameCandidateMap& map, const CFramePlankBody& body, UInt32,
                                                 CFrameAdjustSettings& settings, CFramePlankList&) {
    EXPECT_EQ(settings.joint.type, kJointMortise);
    EXPECT_EQ(settings.joint.tenonusewidth, 1);
    EXPECT_EQ(settings.joint.bottomwidth, 0.045);
    EXPECT_EQ(settings.joint.bordertop, 0.02);
    EXPECT_TRUE(settings.dropRemnants);
    EXPECT_EQ(settings.filter.conntype, kConnEndToLine);
    std::vector<IFramePlankHandler*> contacts;
    for (const auto& e : map.Entries())
      for (const CFrameCandidateContact& c : e.second.contacts) contacts.push_back(c.plank);
    adjusted.push_back({body.plank, contacts});
  };
  std::vector<std::pair<IFramePlankHandler*, double>> joined;
  JoinExecutors().joinEndsAtPoints = [&](CFrameJointPointMap& map, const CFramePlankBody& body,
                                         const CFrameJoinEndsSettings& settings, CFramePlankList&) {
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.maxExtension, 50.0);
    EXPECT_EQ(settings.jointGap, 0.002);
    EXPECT_TRUE(settings.fromRules);
    // The key of each point is its distance along the plank being joined, which is what the corner
    // checks below compare.
    for (const auto& p : map.Points()) joined.push_back({body.plank, p.first});
    return 0;
  };
  const std::size_t before = env->GetContainer().Count();
  rules.RunXmlOps(RulesFile().GetChildByPath("operations[@layer='wall']"));

  // jointo: each stud meets the plates it ends on, both ends ("endtoline").
  ASSERT_EQ(adjusted.size(), 2u);
  EXPECT_EQ(adjusted[0].first, stud1);
  // The next wall's bottom plate was an operator too, but it lies at x = 2.4 and runs away from
  // the panel, so no stud ends on it and the connection filter drops it.
  EXPECT_EQ(adjusted[0].second, (std::vector<IFramePlankHandler*>{plateA, topPlate}));
  EXPECT_EQ(adjusted[1].first, stud2);
  EXPECT_EQ(adjusted[1].second, (std::vector<IFramePlankHandler*>{plateA, topPlate}));

  // groove: the nogging is housed in every stud it crosses (the borders keep it
  // whole), each stud holding the groove operation's master.
  EXPECT_EQ(Count(*nogging, McCode::Groove), 4u);
  for (IFramePlankHandler* stud : {kingL, stud1, stud2, kingR}) {
    EXPECT_EQ(Count(*stud, McCode::BalkJoint), 1u);
    EXPECT_EQ(stud->GetOps().Count(), 1u);
  }
  EXPECT_EQ(nogging->GetOps().Count(), 4u);
  EXPECT_TRUE(rules.newPlanks.empty());
  EXPECT_EQ(env->GetContainer().Count(), before);

  // joinends: the two bottom plates at the corner.
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0].first, plateA);
  // The corner is at 2.4 along the first plate, its far end, and at 0 along the second, which
  // starts there. The tolerance of 0.03 is a little more than half a plank's width.
  EXPECT_NEAR(joined[0].second, 2.4, 0.03);
  EXPECT_EQ(joined[1].first, plateB);
  EXPECT_NEAR(joined[1].second, 0, 0.03);
}

// Planks an operation makes reach the runner's new planks: two studs passing
// through a nogging cut it in three.
TEST_F(WallRules, PiecesTheOperationsMakeAreNewPlanks) {
  const std::size_t before = env->GetContainer().Count();
  rules.RunXmlOps(Node("<operations><groove target=\"nogging\" operator=\"stud\"><balkcut/></groove></operations>"));
  // Cuts at x = 0.6 and 1.8 make three pieces, but the nogging itself lives on as one of them, so
  // only two planks are new. The name "stud" must match in full, so the king studs do not cut.
  ASSERT_EQ(rules.newPlanks.size(), 2u);
  EXPECT_EQ(env->GetContainer().Count(), before + 2);
  for (IFramePlankHandler* piece : rules.newPlanks) {
    EXPECT_EQ(piece->DeleteState(), 0);
    EXPECT_NE(piece, nogging);
  }
}

TEST_F(WallRules, EachBrokenRuleGivesItsError) {
  const XMLItem file = RulesFile();
  struct Case {
    const char* layer;
    const char* text;
  };
  for (const Case& c :
       {Case{"missing target", "XML-Attribute target missing."}, Case{"unknown operation", "Unknown operation nailto"},
        Case{"bad conntype", "Bad conntype=\"endtoend|cornertoend\""}}) {
    const XMLItem node = file.GetChildByPath((std::string("operations[@layer='") + c.layer + "']").c_str());
    // A layer name that is not in the file would otherwise hand an empty node to the runner, and
    // the test would no longer be about the broken rule.
    ASSERT_FALSE(node.IsEmpty()) << c.layer;
    const std::string text = ExceptionText([&] { rules.RunXmlOps(node); });
    EXPECT_EQ(text.substr(0, text.find('\n')), c.text) << c.layer;
  }
  // An unknown operation choosing fewer than two planks is skipped unread.
  EXPECT_EQ(ExceptionText([&] { rules.RunXmlOps(Node("<o><nailto target=\"nogging\" operator=\"none\"/></o>")); }),
            "<no exception>");
  // Without a current item the adapter's GetCurrent refuses.
  rules.Reset();
  CFrameOpXmlItem item;
  EXPECT_THROW(rules.GetCurrent(item), std::out_of_range);
}

}  // namespace

namespace {

// Under a locale whose decimal point is a comma, presets, rules and conntype
// distances still read and write "0.05" as five hundredths.
TEST(RuleNumbers, ReadAndWrittenInTheCLocale) {
  const char* found = nullptr;
  // A successful setlocale changes the whole process, so the loop stops at the first name that
  // works. A null result means the locale is not installed and nothing was changed.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "sv_SE.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  // A scope guard: the deleter puts the C locale back however the test ends, also when an ASSERT
  // returns early. The pointer is a dummy that is never dereferenced; it only has to be non-null,
  // because unique_ptr does not call its deleter for null.
  const auto restore = std::unique_ptr<void, void (*)(void*)>(reinterpret_cast<void*>(1),
                                                              [](void*) { std::setlocale(LC_NUMERIC, "C"); });
  // With a decimal comma, strtod stops at the point and gives 0. Without this check the test could
  // pass in a locale that changes nothing.
  ASSERT_EQ(std::strtod("0.5", nullptr), 0.0) << found << ": the comma locale is in force";

  CFrameJointParams joint;
  std::memset(&joint, 0, sizeof joint);
  CFrameJointParams::ReadXml(joint, Node("<dovetail len=\"0.05\" angle=\"12.5\" housing=\"0.002\"/>"), nullptr,
                             nullptr);
  EXPECT_EQ(joint.len, 0.05);
  EXPECT_EQ(joint.housing, 0.002);
  // Writing is checked as text, since a comma in a stored preset would make it unreadable under
  // another locale.
  XMLItem written = XMLItem::CreateRoot("preset");
  CFrameJointParams::WriteXml(joint, written);
  EXPECT_STREQ(written.GetAttr("len"), "0.05");
  EXPECT_STREQ(written.GetAttr("angle"), "12.5");

  CFrameConnFilter filter;
  filter.ReadXml(Node("<p conntype=\"linetoend\" disttoend=\"0.3\" mindisttoend=\"0.25\"/>"));
  // A reader that followed the locale would stop at the point and give 0 here, so the exact values
  // show that the filter and the groove parameters ignore it.
  EXPECT_EQ(filter.disttoend, 0.3);
  EXPECT_EQ(filter.mindisttoend, 0.25);
  CFrameGrooveParams groove;
  groove.ReadXml(Node("<balkborder overtop=\"0.015\" bordertop=\"0.005\"/>"));
  EXPECT_EQ(groove.overtop, 0.015);
  EXPECT_EQ(groove.bordertop, 0.005);
}

}  // namespace
