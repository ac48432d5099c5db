// The reinforcement, board, nailing, saw-cut and accessory requests of sp_request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "Boards/SawCut.hpp"
#include "Boards/NailingPresets.hpp"
#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"
#include "EnvTestSupport.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/PlankBody.hpp"
#include "ScriptFixture.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::InCommand;
using coretest::Script;
using coretest::TimberFixture;

// A reinforcement of the plank's side 2 on both sides: one piece on side 2 and one
// on side 4, registered in the command only; the host never receives them.
TEST_F(Script, ReinforcementPiecesStayInTheCommand) {
  const API_Guid g = Place();
  // Counted before the command environment opens, so the two later comparisons, one with the
  // command open and one after Close, both measure against the untouched host.
  const std::size_t before = Host().Db().Elements().size();
  auto env = std::make_unique<CFrameOpEnv>();
  IFramePlankHandler* plank = GetPlankX(g, true);
  ASSERT_NE(plank, nullptr);
  auto mc = CFrameMcBase::CreateByType(McCode::Reinforce);
  // These are the same values, in the same order, as the xmid, ymid, width, height, thickness,
  // side and bothsides entries of the table in the next test. Parameter 7 = 1 therefore asks for a
  // piece on each side.
  const std::pair<int, double> pars[] = {{1, 1.0}, {2, 0.0475}, {3, 0.5}, {4, 0.05}, {5, 0.02}, {6, 2}, {7, 1}};
  for (const auto& p : pars) mc->par[p.first] = p.second;
  plank->GetMcList().Add(std::move(mc), kMcStateRead);
  EXPECT_RUNS("sp_request('mc_reinforce2planks', '" + Text(g) + "')");
  CFrameContainerBase& container = env->GetContainer();
  int below = 0, above = 0;
  for (std::size_t i = 0; i < container.Count(); ++i) {
    IFramePlankHandler* piece = container.At(i)->ToPlank();
    // The pieces are recognised by their flag, because the container may also hold the plank
    // itself. ToPlank can give null, so that is tested before the flags are read.
    if (piece == nullptr || (piece->flags & kElemFlagReinforcePlank) == 0) continue;
    EXPECT_NE(piece->flags & kElemFlagNeverSave, 0u);
    EXPECT_FALSE(IsNullGuid(piece->Guid())) << "scripts can name the piece";
    const API_Box3D box = CFramePlankBody(piece).GetBoundBox();
    // The plank is 0.045 wide and centred on y = 0, so its faces lie at -0.0225 and 0.0225. A
    // piece touching a face from outside has its bounding box end exactly there, and the 1e-9
    // keeps rounding from rejecting it.
    if (box.yMax <= -0.0225 + 1e-9) ++below;
    if (box.yMin >= 0.0225 - 1e-9) ++above;
  }
  EXPECT_EQ(below, 1);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(Host().Db().Elements().size(), before);
  EXPECT_TRUE(env->Close());
  // Close is where a command's new elements would reach the host, so the count has to be repeated
  // after it; the check above only covers the open command.
  EXPECT_EQ(Host().Db().Elements().size(), before);
}

// The support of a piece on side 2 is its lowest corner at the chosen end, 0.5
// apart for a piece 0.5 long; on both sides the lower of the two is kept.
TEST_F(Script, ReinforcementSupportAtEitherEnd) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  const std::string open = "ac_objectopen('" + Text(g) + "') ";
  const std::string table =
      "{xmid = 1, ymid = 0.0475, width = 0.5, height = 0.05, thickness = 0.02, side = 2, bothsides = ";
  for (const char* both : {"0", "1"}) {
    SCOPED_TRACE(both);
    // Both ends are asked for in one script on the same opened plank. Each request returns two
    // numbers, x and y, and only begend differs between the calls.
    EXPECT_RUNS(open + "xb, yb = sp_request('mc_reinforcecalcsupport', " + table + both +
                ", begend = -1}) xe, ye = sp_request('mc_reinforcecalcsupport', " + table + both + ", begend = 1})");
    // Only the distance between the ends is fixed, not which x is larger, hence the fabs. The
    // piece runs parallel to the plank, so both supports have the same y.
    EXPECT_NEAR(std::fabs(Num("xe") - Num("xb")), 0.5, 1e-6);
    EXPECT_NEAR(Num("yb"), Num("ye"), 1e-6);
  }
}

// The "List planks (CSV)" selection automation on two planks, one with a groove and one with a
// tenon at its begin, in the file the save dialog answered: four sections, each a title, a
// header and rows of the header's layout; a row per plank and per groove or tenon, lengths
// in millimetres.
TEST_F(Script, ListPlanksCsvWritesASectionPerRowLayout) {
  const API_Guid a = Place();
  const API_Guid b = Place(0, {0, 1});
  {
    // The machinings are added in a command of their own that is closed before the script starts.
    // The automation then reads them back from saved planks in a second command.
    CFrameOpEnv env;
    auto add = [&](const API_Guid& g, int type, std::initializer_list<std::pair<int, double>> pars) {
      auto mc = CFrameMcBase::CreateByType(type);
      for (const auto& p : pars) mc->par[p.first] = p.second;
      GetPlankX(g, true)->GetMcList().Add(std::move(mc), kMcStateNew);
    };
    // Type 301 must end up in the grooves section and type 112 in the tenons section. Parameter 1
    // of the groove, 0.3, returns as 300 in the last column of its row, and its 0.02 values as 20.
    add(a, 301, {{1, 0.3}, {2, 0.01}, {3, 0.8}, {4, 0.01}, {5, 0.02}, {6, 0.02}, {8, 1}});
    add(b, 112, {{1, 90}, {2, 90}, {3, 0.1}, {6, 3}, {7, 1}, {9, 0.05}, {10, 0.02}, {11, 0.06}});
    ASSERT_TRUE(env.Close());
  }
  // The process ID keeps test runs in parallel from writing the same file, and removing it first
  // means a leftover from an earlier run cannot pass for this script's output.
  const std::string path = ::testing::TempDir() + "sparvik_planks-" + std::to_string(::getpid()) + ".csv";
  std::remove(path.c_str());
  std::ifstream file(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikBlocks.xml");
  ASSERT_TRUE(file.good());
  const std::string blocks((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The script is taken from the data file itself, so the test follows any change to the
  // automation. It is located by its name attribute and the first CDATA block after it.
  const std::size_t node = blocks.find("name=\"List planks (CSV)\"");
  ASSERT_NE(node, std::string::npos);
  // Nine is the length of the opening CDATA marker, so begin is the first character of the script
  // and end is the position just after its last one.
  const std::size_t begin = blocks.find("<![CDATA[", node) + 9;
  const std::size_t end = blocks.find("]]>", begin);
  ASSERT_NE(end, std::string::npos);
  const std::string script = blocks.substr(begin, end - begin);
  // The answer must be queued before the script runs, since the script asks for the file name
  // while running and takes its path from here.
  SpSystem::QueueFileDialogAnswer(path);
  {
    CFrameOpEnv env;
    EXPECT_RUNS(script);
  }
  std::ifstream csv(path);
  ASSERT_TRUE(csv.good());
  struct Section {
    std::string title, header;
    std::vector<std::string> rows;
  };
  std::vector<Section> sections;
  // True while the lines read belong to a section. An empty line ends the section, the next
  // non-empty line is a title, the one after it the header, and the rest are rows up to the next
  // empty line.
  bool open = false;
  for (std::string line; std::getline(csv, line);) {
    if (line.empty()) {
      open = false;
    } else if (!open) {
      sections.push_back({line, "", {}});
      // The header is consumed here, so the loop's next getline already delivers the first row. If
      // the read fails or runs into the end of the file, open stays false and no rows are
      // collected.
      open = std::getline(csv, sections.back().header).good();
    } else {
      sections.back().rows.push_back(line);
    }
  }
  // Removed before the checks below, because a failing ASSERT leaves the test at once and would
  // otherwise leave the file behind.
  std::remove(path.c_str());
  // The sections are compared by position, so their order in the file counts. The last one must be
  // present with its header even though it has no rows: both machinings belong to the sections
  // before it.
  const struct {
    const char* title;
    const char* header;
    std::size_t rows;
  } expected[] = {
      {"planks", "ID;GUID;material;length mm;width mm;height mm;kg/m", 2},
      {"grooves",
       "ID;side;length mm;depth mm;width mm;dovetail;begin inside;end inside;reference inside;left inside;V begin;"
       "V end;at mm",
       1},
      {"tenons", "ID;end;side;base x mm;base y mm;back cut mm;rotation deg;bevel deg;angle deg;at mm", 1},
      {"other machinings", "ID;kind;side;at mm;code;p1;p2;p3;p4;p5;p6;p7;p8;p9;p10;p11;p12;p13;p14;p15", 0},
  };
  // This has to stop the test on a mismatch, since the loop indexes expected with the positions of
  // sections.
  ASSERT_EQ(sections.size(), std::size(expected));
  for (std::size_t i = 0; i < sections.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(sections[i].title, expected[i].title);
    EXPECT_EQ(sections[i].header, expected[i].header);
    EXPECT_EQ(sections[i].rows.size(), expected[i].rows);
    // Counts separators rather than fields, which is enough for comparing a row with its header.
    // Empty fields count too, so a row must write its separators even where it has no value.
    const auto fields = [](const std::string& row) { return std::count(row.begin(), row.end(), ';'); };
    for (const std::string& row : sections[i].rows) EXPECT_EQ(fields(row), fields(sections[i].header)) << row;
  }
  // A plank row: its GUID, its sizes in millimetres, its weight per metre.
  for (const std::string& row : sections[0].rows) {
    // Either GUID is accepted because the order of the two plank rows is not fixed here.
    EXPECT_TRUE(row.find(Text(a)) != std::string::npos || row.find(Text(b)) != std::string::npos) << row;
    EXPECT_NE(row.find(";45;95;"), std::string::npos) << "width and height in mm: " << row;
    // The weight is the last column, so a row ending in a separator would mean that it was left
    // empty.
    EXPECT_NE(row.back(), ';') << "kg/m given: " << row;
  }
  // The groove on the top face, 20 deep and wide, from 300 along the plank.
  ASSERT_EQ(sections[1].rows.size(), 1u);
  // Finding the side at the position of the row's first separator proves that it is the second
  // column, directly after the ID, and not a match further along.
  EXPECT_EQ(sections[1].rows[0].find(";top;"), sections[1].rows[0].find(';')) << sections[1].rows[0];
  EXPECT_NE(sections[1].rows[0].find(";20;20;"), std::string::npos) << sections[1].rows[0];
  // The text from the last separator onward is the "at mm" column, so 0.3 must be printed as plain
  // 300 without decimals.
  EXPECT_EQ(sections[1].rows[0].substr(sections[1].rows[0].rfind(';')), ";300") << sections[1].rows[0];
  ASSERT_EQ(sections[2].rows.size(), 1u);
  EXPECT_NE(sections[2].rows[0].find(";begin;bottom;"), std::string::npos) << sections[2].rows[0];
}

// What boards, nailing, saw cuts, accessories and listings check before saying they
// are not in this build; nothing changes.
TEST_F(Script, BoardNailingAndReinforcementRequestsCheckTheirArguments) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  const std::string ref = "'" + Text(g) + "'";
  // The table is left without its closing brace, so that each case can append its own side and
  // begend.
  const std::string reinforce = "{xmid = 0.5, ymid = 0, width = 0.2, height = 0.1, bothsides = 0, thickness = 0.02";
  // Each case is valid up to the argument it tests, so the message also shows the order of the
  // checks: side comes before begend, and the missing plank is reported last. In Lua 0/0 is NaN,
  // which fails every ordered comparison, and -1/0 is negative infinity; both must be refused like
  // any other value out of range.
  const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"sp_request('mc_reinforcecalcsupport')", "sp_request/McReinforceCalcSupport: reinforce tbl"},
      {"sp_request('mc_reinforcecalcsupport', {xmid = 1})",
       "sp_request/McReinforceCalcSupport: missing paramtable.ymid"},
      {"sp_request('mc_reinforcecalcsupport', " + reinforce + ", side = 5, begend = 1})",
       "sp_request/McReinforceCalcSupport: side must be 1...4"},
      {"sp_request('mc_reinforcecalcsupport', " + reinforce + ", side = 0/0, begend = 1})",
       "sp_request/McReinforceCalcSupport: side must be 1...4"},
      {"sp_request('mc_reinforcecalcsupport', " + reinforce + ", side = 2, begend = 0})",
       "sp_request/McReinforceCalcSupport: begend must be -1 or 1"},
      {"sp_request('mc_reinforcecalcsupport', " + reinforce + ", side = 2, begend = 1})",
       "sp_request/McReinforceCalcSupport: no plank opened"},
      {"sp_request('mc_reinforce2planks')", "sp_request/McReinforce2Planks: missing plank guid param"},
      {"sp_request('mc_reinforce2planks', '@1')", "sp_request/McReinforce2Planks: cannot find given plank GUID"},
      {"sp_request('mc_reinforce2tbl')", "sp_request/McReinforce2Tbl: missing plank ID base str"},
      {"sp_request('mc_explodepanel')", "sp_request/McExplodePanel: missing board guid"},
      {"sp_request('mc_explodepanel', " + ref + ")", "sp_request/mc_explodepanel: cannot open board"},
      {"sp_request('mc_nailings', {}, {})", "sp_request/McNailings: missing parameters"},
      {"sp_request('mc_nailings', 1, {}, {})", "sp_request/McNailings: excpected table of guids"},
      {"sp_request('mc_nailings', {}, 1, {})", "AddLuaTable: expected table"},
      {"sp_request('mc_nailings', {}, {}, {spacing_edge = 0})", "sp_request/McNailings: bad spacing_edge"},
      {"sp_request('mc_nailings', {}, {}, {mindist_nails = 0/0})", "sp_request/McNailings: bad mindist_nails"},
      {"sp_request('mc_nailings', {}, {}, {spacing_mid = -1/0})", "sp_request/McNailings: bad spacing_mid"},
      {"sp_request('mc_sawcuts')", "sp_request/McSawcuts: missing element guid"},
      {"sp_request('mc_sawcuts', " + ref + ")", "sp_request/McSawcuts: element layers are not available"},
      {"sp_request('mc_getacc')", "sp_request/mc_getacc: missing element guid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_FAILS_WITH(c.script, c.error);
  }
  // Neither request fails here: a plank without accessories answers nil, and an ID base without a
  // number is only logged, which the last check of this test looks for.
  EXPECT_RUNS("acc = sp_request('mc_getacc', " + ref + ") == nil sp_request('mc_reinforce2tbl', 'no number')");
  // A plank with nothing behind it: the nailing runs and nails nothing.
  EXPECT_RUNS("sp_request('mc_nailings', {" + ref + "}, {}, {spacing_mid = 0.3})");
  // The stored nailing settings are checked before any change, naming the field.
  CFrameNailingPresets::SSettings stored;
  // Starting from the defaults leaves mindistnails as the only bad field, so the error can come
  // from nothing else. The message uses the stored field's name, while the script's own setting is
  // spelled mindist_nails.
  CFrameNailingPresets::SSettings::SetDefaults(stored);
  stored.mindistnails = -0.01;
  WriteNailingSettingsBlock(Settings().Config(), stored);
  EXPECT_FAILS_WITH("sp_request('mc_nailings', {" + ref + "}, {}, {})", "sp_request/McNailings: bad mindistnails");
  EXPECT_TRUE(lua->GetGlobalBool("acc"));
  EXPECT_NE(LogText().find("RenumReinforcePlanks - bad id base (no renumbering): no number"), std::string::npos);
}

// mc_sawcuts hands the element model's saw lines to the script as tables, nil when
// the layer has none, and passes the script's reverse on.
TEST_F(Script, SawCutsAreTablesOfTheLayersLinesOrNil) {
  CFrameOpEnv env;
  std::vector<CFrameSawLine> given;
  bool reversed = false;
  // The hook captures given and reversed by reference, so the test can change the lines between
  // two requests and see which reverse value the script's call arrived with.
  LuaHooks().sawLines = [&](const CFrameCmdContext&, const API_Guid&, std::vector<CFrameSawLine>& out, bool reverse) {
    out = given;
    reversed = reverse;
  };
  const std::string ref = "'" + Text(GS::Guid::Generate()) + "'";
  // No lines are given yet, so the answer must be nil rather than an empty table. Without a third
  // argument the hook receives reverse as false.
  EXPECT_RUNS("none = sp_request('mc_sawcuts', " + ref + ") == nil");
  EXPECT_TRUE(lua->GetGlobalBool("none"));
  EXPECT_FALSE(reversed);
  CFrameSawLine line;
  line.x1 = 1, line.y1 = 2, line.x2 = 3, line.y2 = 4, line.angle = 0.5, line.depth = 0.012;
  // Values that change on the way to the script: overCut 2 becomes overbeg 0 and overend 1, and
  // the angle of 0.5 radians becomes 28.6479 degrees. The seven-digit line index is printed with
  // %d, as %g would shorten it to 1e+06.
  line.overCut = 2, line.bladeSide = -1, line.isHole = 1, line.lineIndex = 1000005;
  // Two lines are given and the script reads the second, so a result holding only the first line
  // would be noticed.
  given = {line, line};
  EXPECT_RUNS("t = sp_request('mc_sawcuts', " + ref + ", true) n = #t l = t[2] s = string.format("
              "'%g %g %g %g %.4f %g %d %d %d %d %d', l.x1, l.y1, l.x2, l.y2, l.angledeg, l.depth, l.overbeg, "
              "l.overend, l.bladeside, l.ishole, l.lineindex)");
  EXPECT_EQ(Num("n"), 2);
  EXPECT_EQ(Str("s"), "1 2 3 4 28.6479 0.012 0 1 -1 1 1000005");
  EXPECT_TRUE(reversed);
  EXPECT_FAILS_WITH("sp_request('mc_sawcuts', 'no guid')", "sp_request/McSawcuts: bad element guid");
}

// The reinforcement planks of the command are numbered from the ID base (alike
// pieces share their ID) and handed to the script as a listing's plank table; a base
// without a counting part numbers nothing.
TEST_F(Script, ReinforcementPlanksAreNumberedAndListed) {
  const API_Guid g = Place();
  CFrameOpEnv env;
  IFramePlankHandler* plank = GetPlankX(g, true);
  ASSERT_NE(plank, nullptr);
  // The first entry has parameter 7 = 1 and gives two alike pieces 0.5 long; the second has 0 and
  // gives a single piece 0.3 long. That makes the three planks expected below.
  const std::pair<int, double> pieces[][7] = {
      {{1, 0.5}, {2, 0.0475}, {3, 0.5}, {4, 0.05}, {5, 0.02}, {6, 2}, {7, 1}},
      {{1, 1.5}, {2, 0.0475}, {3, 0.3}, {4, 0.05}, {5, 0.02}, {6, 1}, {7, 0}},
  };
  for (const auto& pars : pieces) {
    auto mc = CFrameMcBase::CreateByType(McCode::Reinforce);
    for (const auto& p : pars) mc->par[p.first] = p.second;
    plank->GetMcList().Add(std::move(mc), kMcStateRead);
  }
  // The plank gets an ID of its own so that the end of the test can tell whether numbering touched
  // it.
  plank->SetId("P1");
  EXPECT_RUNS("sp_request('mc_reinforce2planks', '" + Text(g) +
              "') sp_request('mc_reinforce2tbl', 'R-')"
              " before = gTblPlanks == nil");
  EXPECT_TRUE(lua->GetGlobalBool("before")) << "a bad base publishes nothing";
  EXPECT_NE(LogText().find("RenumReinforcePlanks - bad id base (no renumbering): R-"), std::string::npos);
  // Collected after the refused base: all three pieces must exist by then and still have empty
  // IDs.
  std::vector<std::string> idsBefore;
  CFrameContainerBase& container = env.GetContainer();
  for (std::size_t i = 0; i < container.Count(); ++i)
    if ((container.At(i)->flags & kElemFlagReinforcePlank) != 0) idsBefore.push_back(container.At(i)->GetId());
  ASSERT_EQ(idsBefore.size(), 3u);
  for (const std::string& id : idsBefore) EXPECT_EQ(id, "") << "no ID changed";

  // With the counting part 01 the numbering starts at R-01 and keeps two digits. The listing
  // reaches the script through globals: the plank table, the material table keyed by names such as
  // C24-45x95, and the selection flag.
  EXPECT_RUNS(
      "sp_request('mc_reinforce2tbl', 'R-01') n = #gTblPlanks"
      " mats = gtblFrameMat['C24-45x95'] ~= nil sel = gbPlanksSel");
  EXPECT_EQ(Num("n"), 3);
  EXPECT_TRUE(lua->GetGlobalBool("mats"));
  EXPECT_FALSE(lua->GetGlobalBool("sel"));
  std::vector<std::string> given;
  for (std::size_t i = 0; i < container.Count(); ++i)
    if ((container.At(i)->flags & kElemFlagReinforcePlank) != 0) given.push_back(container.At(i)->GetId());
  // Sorted because the container's order need not follow the IDs; the order of the script's table
  // is checked separately below.
  std::sort(given.begin(), given.end());
  EXPECT_EQ(given, (std::vector<std::string>{"R-01", "R-01", "R-02"})) << "the two alike pieces share an ID";
  EXPECT_EQ(plank->GetId(), "P1") << "only reinforcement planks are numbered";
  // An entry of the table can be passed straight to plankinfo. The length 0.3 identifies the
  // single piece, whose ID R-02 sorts after the two R-01 pieces.
  EXPECT_RUNS("last = sp_request('plankinfo', gTblPlanks[3]).len");
  EXPECT_NEAR(Num("last"), 0.3, 1e-9) << "in ID order: R-02 last";
}

}  // namespace
