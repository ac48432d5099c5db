// The cut lists of element drawings: the default list by section and length with
// its settings, the scripted text list, the library-part table with one script
// state per script id, the fall-back to the default list, and a placed table that
// keeps what its "iManual" keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "DrawingFixture.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/ElemElevation.hpp"
#include "Drawings/Install.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/RegenerateElements.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Folders.hpp"

namespace {

// Builds cut lists for elements in a test host and compares their text, styles, tab stops or table
// parameters with what the planks should give. The catalogue below supplies the element types, the
// presets that settingsref leads to, and the Lua scripts. A test fills `planks`, makes an element
// and regenerates it, which runs the layer rule from SetUp and creates the studs. BuildLists then
// builds lists straight from XML nodes, while the placed table is checked through regeneration and
// redrawing. A script that fails must leave the default list and a line in the log.
constexpr const char* kTypes = R"(<sparvik><elem>
<settings>
  <plank><misc/></plank>
  <presettings>
    <short plankid="-"/>
    <chain1 settingsref="chain2"/>
    <chain2><luasettings>two away</luasettings></chain2>
    <loop settingsref="loop"/>
    <tablea libpart="Cut list" libscript="/elem/settings/cutscripts/count" libscriptid="a" settingsref="chain1"/>
    <tableloop libpart="Cut list" libscript="/elem/settings/cutscripts/count" libscriptid="b" settingsref="loop"/>
    <table libpart="Cut list" libscript="/elem/settings/cutscripts/count" libscriptid="count"/>
  </presettings>
  <cutscripts>
    <rows><![CDATA[function DoCutList() return {{str = "A\n", bold = 1}, {str = "B"}} end]]></rows>
    <nostr><![CDATA[function DoCutList() return {{text = "A"}} end]]></nostr>
    <fails><![CDATA[function DoCutList() error("no rows today") end]]></fails>
    <count><![CDATA[
gCalls = 0
function DoCutList(index, settings)
  gCalls = gCalls + 1
  ac_objectopen()
  ac_objectset('iTitle', settings .. ' ' .. tostring(gCalls) .. '/' .. tostring(index))
  ac_objectset('iRows', tostring(gnPlanks or 0))
  ac_objectset('a', 2.5)
  ac_objectclose()
  return gAnswer
end]]></count>
  </cutscripts>
</settings>
<elemtypes>
<elemtype id="LISTED" idstamp="L"><layers><layer type="core" thickness="0.195"/></layers>
  <projections><group><projection id="front" type="front"/><cutlist/></group></projections></elemtype>
<elemtype id="TABLED" idstamp="T"><layers><layer type="core" thickness="0.195"/></layers>
  <projections><group><projection id="front" type="front"/>
    <cutlist settingsref="table"><luasettings>Planks</luasettings></cutlist>
  </group></projections></elemtype>
</elemtypes></elem></sparvik>)";

constexpr double kDrawingLevel = 20;

// The fixture shared by all tests here. `planks` and `drawingStory` are its state: the first is
// read at each regeneration, the second is set once in SetUp and used by every later drawing.
struct CutList : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    InstallDrawings();
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/CutList.xml"));
    // Built after both parts are loaded, so that the map can hold their GUIDs.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    WriteCatalogue(kTypes);
    ASSERT_EQ(Command([&] { drawingStory = MakeDrawingStory(kDrawingLevel); }), NoError);
    // The rule captures the fixture and reads `planks` when it runs, so a test can change the
    // studs and regenerate to get others.
    SetLayerRulesEntry([this](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const auto& [x, length] : planks) {
        SPlankRequest request;
        // A section of 45 x 195 mm; this material's id is the "Flat" that heads the expected
        // lists.
        request.materialNode = XMLItem::Parse(R"(<material id="Flat" thickness="0.045" height="0.195"/>)");
        CFrameElemPlanks::CPlank* made = maker.CreatePlank(x, 0.1, x, 0.1 + length, "stud", 0, request);
        // Marks the plank for the cut list. The cast is needed because the parameters belong to
        // CFrameElemBase, and a plank that was not made is passed over.
        if (auto* base = made != nullptr ? dynamic_cast<CFrameElemBase*>(made->handler) : nullptr)
          base->GetParams().SetNum("iIncludeCutlist", 1);
      }
    });
  }
  void TearDown() override {
    // Takes the rule away before the fixture it points to is gone.
    SetLayerRulesEntry({});
    ElemFixture::TearDown();
  }
  GSErrCode Regenerate(const API_Guid& layer) {
    // With the drawing story passed along, regenerating an element also brings its drawing up to
    // date.
    return RegenerateElements(Settings().Services(), {layer}, kRegenerateCreatePlanks, 0, true, nullptr, &drawingStory);
  }
  static std::vector<CFrameRelation> Items(const API_Guid& frame, Int32 type) {
    return drawtest::RelationsOfType(frame, type);
  }
  static API_Guid FrameOf(const API_Guid& layer) { return drawtest::FrameOfLayer(layer); }
  std::u16string TextParam(const API_Guid& guid, const char* name) {
    return drawtest::TextParamOf(Test(), guid, name);
  }
  // Draws the element's drawing again where it stands; whether anything changed.
  bool Redraw(const API_Guid& layer) { return drawtest::RedrawElevation(layer, drawingStory); }
  // Builds cut lists from the nodes on the element of `layer` (planks in their
  // order, or reversed) in one run; `each` sees every list built.
  void BuildLists(const API_Guid& layer, const std::vector<std::string>& nodes,
                  const std::function<void(CFrameCutList&, std::size_t)>& each, bool reversed = false) {
    ASSERT_EQ(Command([&](const CFrameCmdContext& ctx) {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(ctx, layer));
                element.OpenPlanks(false, false);
                std::vector<CFrameProjPlank> list;
                // Inside this loop `each` is a layer; the callback of the same name is visible
                // again after it and is called once per built list.
                for (auto& each : element.layers)
                  for (CFrameElemPlanks::CPlank& record : each->Planks()->Planks())
                    list.push_back(CFrameProjPlank{record.handler, each.get(), 0});
                // Lets a test show that the lists do not depend on the order in which the planks
                // arrive.
                if (reversed) std::reverse(list.begin(), list.end());
                CFrameProjSettings settings;
                settings.story = drawingStory;
                // One set of script states for the whole run: nodes with the same libscriptid
                // share their Lua variables, and the next BuildLists starts afresh.
                CFrameCutListScripts scripts;
                for (std::size_t i = 0; i < nodes.size(); ++i) {
                  XMLItem parsed = XMLItem::Parse(nodes[i].c_str());
                  CFrameCutList cut;
                  cut.layer = element.GetMasterElem();
                  // The node's position is the list's number; scripts get it as `index`, counted
                  // from 0.
                  cut.Build(ctx, &element, list, settings, parsed, int(i), scripts);
                  each(cut, i);
                }
              }),
              NoError)
        << LogText();
  }

  Int16 drawingStory = 0;
  // Studs: where along the wall and how long.
  std::vector<std::pair<double, double>> planks{{0.5, 3.0}, {1.5, 2.4}, {2.5, 3.0}};
};

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  // Splits at line breaks. A break at the end adds no empty line, so "A\n" gives one line, whereas
  // an empty line in the middle is kept and an empty text gives no lines.
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    out.push_back(text.substr(from, at - from));
  if (from < text.size()) out.push_back(text.substr(from));
  return out;
}

TEST_F(CutList, TheDefaultListGroupsBySectionThenLengthWithCountsAndIds) {
  const std::vector<API_Guid> layers = MakeElement("LISTED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  // Two studs of 3.0 and one of 2.4: one description, the longer length first; the
  // IDs whole, after the last "-" or none; a heading of the element's own text.
  const struct {
    // Planks are 3.0, 2.4 and 3.0 long, so the equal ones share a row and an ID: "3.000", 2
    // pieces, "-001". The pattern "co*" covers "core", the element's one layer, and so leaves
    // nothing.
    const char* node;
    std::vector<std::string> lines;
  } cases[] = {
      {R"(<cutlist/>)", {"Flat", "3.000\t2\t-001", "2.400\t1\t-002"}},
      {R"(<cutlist settingsref="short"/>)", {"Flat", "3.000\t2\t001", "2.400\t1\t002"}},
      {R"(<cutlist plankid="no"/>)", {"Flat", "3.000\t2", "2.400\t1"}},
      {R"(<cutlist elemid="Wall #elemtype#" plankid="no"/>)", {"Wall LISTED", "", "Flat", "3.000\t2", "2.400\t1"}},
      {R"(<cutlist exclude="co*"/>)", {}},
  };
  std::vector<std::string> nodes;
  for (const auto& c : cases) nodes.push_back(c.node);
  // Keeps the texts of the first run for comparison with the reversed run at the end.
  std::vector<std::string> forward;
  BuildLists(layers[0], nodes, [&](CFrameCutList& cut, std::size_t i) {
    SCOPED_TRACE(cases[i].node);
    EXPECT_FALSE(cut.IsObjectList());
    EXPECT_EQ(Lines(cut.content), cases[i].lines) << cut.content;
    EXPECT_EQ(cut.relFlag1, i + 1) << "relation index: the list's number + 1";
    forward.push_back(cut.content);
  });
  // The heading is twice the letters, bold.
  BuildLists(layers[0], {R"(<cutlist elemid="Wall"/>)"}, [&](CFrameCutList& cut, std::size_t) {
    ASSERT_FALSE(cut.styles.empty());
    EXPECT_EQ(cut.styles[0].start, 0);
    // The four letters of "Wall", without the line break after them.
    EXPECT_EQ(cut.styles[0].length, 4);
    EXPECT_EQ(cut.styles[0].size, 2.0);
    EXPECT_EQ(cut.styles[0].face, 1);
  });
  // The planks in the other order: the same texts.
  BuildLists(
      layers[0], nodes, [&](CFrameCutList& cut, std::size_t i) { EXPECT_EQ(cut.content, forward[i]) << cases[i].node; },
      true);
}

TEST_F(CutList, SortedByIdEachIdHasItsLineAndTabsFromSixOnStopAtTheFirstMissing) {
  // Two studs of each length, so the four planks have two IDs with a count of 2 each.
  planks = {{0.5, 3.0}, {1.5, 3.0}, {2.5, 2.4}, {3.0, 2.4}};
  const std::vector<API_Guid> layers = MakeElement("LISTED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  // There are five default stops: 0.6, 0.9, 1.2, 1.5 and 1.8. In the first node tab6 adds a sixth,
  // and tab8 is ignored because tab7 is missing. The second replaces the first and fifth and keeps
  // the defaults between them.
  BuildLists(layers[0], {R"(<cutlist sortby="id" tab6="2.5" tab8="4"/>)", R"(<cutlist tab1="0.5" tab5="2"/>)"},
             [&](CFrameCutList& cut, std::size_t i) {
               if (i == 0) {
                 // Same section and description: by ID, lengths not compared.
                 EXPECT_EQ(Lines(cut.content), (std::vector<std::string>{"Flat", "3.000\t2\t-001", "2.400\t2\t-002"}));
                 EXPECT_EQ(cut.tabStops, (std::vector<double>{0.6, 0.9, 1.2, 1.5, 1.8, 2.5}));
               } else {
                 EXPECT_EQ(cut.tabStops, (std::vector<double>{0.5, 0.9, 1.2, 1.5, 2}));
               }
             });
}

// A board whose part has no "iMatId" is listed with "boards" set by its sizes, as a
// board without a material; the drawing does not fail on it.
TEST_F(CutList, ABoardWithoutAMaterialParameterIsListedBySizes) {
  std::ifstream in(SpSystem::DataFilePath("library/BoardPanel.xml"));
  std::string part((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = part.find(R"(<param name="iMatId")");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the start of the tag up to the line break, which removes the whole parameter as long
  // as it stands on one line of the part file.
  part.erase(at, part.find('\n', at) - at);
  // The process number keeps tests that run at the same time from writing the same file.
  const std::string file = ::testing::TempDir() + "BoardPanelWithoutMaterial-" + std::to_string(::getpid()) + ".xml";
  std::ofstream(file) << part;
  LoadBoards(file.c_str());
  const std::vector<API_Guid> layers = MakeElement("LISTED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  // The sheet is added once the layer has its studs, and goes into the same list as they do.
  ASSERT_FALSE(IsNullGuid(MakeLayerSheet(layers[0])));
  BuildLists(layers[0], {R"(<cutlist boards="2" plankid="no"/>)"}, [&](CFrameCutList& cut, std::size_t) {
    const std::vector<std::string> lines = Lines(cut.content);
    // The studs must still be grouped under their material next to the sheet without one.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Flat"), lines.end()) << cut.content;
    EXPECT_NE(cut.content.find("x0.012"), std::string::npos) << "the sheet by its sizes: " << cut.content;
  });
}

TEST_F(CutList, AScriptsRowsBecomeTheTextAndAFailingScriptFallsBackToTheDefaultList) {
  const std::vector<API_Guid> layers = MakeElement("LISTED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  // After the good script come three ways to fail: an error raised in Lua, a row without "str",
  // and a path that leads to no script. All three must end in the same default list.
  BuildLists(layers[0],
             {R"(<cutlist script="/elem/settings/cutscripts/rows"/>)",
              R"(<cutlist script="/elem/settings/cutscripts/fails" plankid="no"/>)",
              R"(<cutlist script="/elem/settings/cutscripts/nostr" plankid="no"/>)",
              R"(<cutlist script="/elem/settings/cutscripts/nosuchscript" plankid="no"/>)"},
             [&](CFrameCutList& cut, std::size_t i) {
               if (i == 0) {
                 // Rows joined as they are; each row a style from its start.
                 EXPECT_EQ(cut.content, "A\nB");
                 ASSERT_EQ(cut.styles.size(), 2u);
                 // "A\n" is two characters long, so the second row's style starts at 2. bold = 1
                 // gives face 1, and a row without it gives 0.
                 EXPECT_EQ(cut.styles[0].start, 0);
                 EXPECT_EQ(cut.styles[0].length, 2);
                 EXPECT_EQ(cut.styles[0].face, 1);
                 EXPECT_EQ(cut.styles[1].start, 2);
                 EXPECT_EQ(cut.styles[1].face, 0);
               } else {
                 EXPECT_EQ(Lines(cut.content), (std::vector<std::string>{"Flat", "3.000\t2", "2.400\t1"})) << i;
               }
             });
  const std::string log = LogText();
  EXPECT_NE(log.find("Cutlist: running script /elem/settings/cutscripts/fails failed - creating default cutlist"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("no rows today"), std::string::npos) << log;
  EXPECT_NE(log.find("Lua table field str missing"), std::string::npos) << log;
}

TEST_F(CutList, LibraryPartListsShareAScriptStatePerIdAndFindTheirSettingsThroughPresets) {
  const std::vector<API_Guid> layers = MakeElement("LISTED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  // The attributes that the nodes for states "a" and "b" have in common; libscriptid is added to
  // each below.
  const std::string table =
      R"(libpart="Cut list" libscript="/elem/settings/cutscripts/count" )";
  std::vector<std::string> titles;
  std::vector<bool> made;
  BuildLists(layers[0],
             {"<cutlist " + table + R"(libscriptid="a"><luasettings>first</luasettings></cutlist>)",
              R"(<cutlist settingsref="tablea"/>)", "<cutlist " + table + R"(libscriptid="b"/>)",
              R"(<cutlist settingsref="tableloop"/>)"},
             [&](CFrameCutList& cut, std::size_t) {
               EXPECT_TRUE(cut.IsObjectList());
               char title[256] = "";
               cut.objectParams.GetStr("iTitle", title, sizeof title);
               titles.push_back(title);
               made.push_back(cut.objectMade);
               double a = 0;
               // The script sets 'a' and the test asks for "A", so parameter names are matched
               // without regard to case. The list takes its width from the same value.
               EXPECT_TRUE(cut.objectParams.GetNum("A", a));
               EXPECT_EQ(a, 2.5) << "the script's size";
               EXPECT_EQ(cut.width, 2.5);
             });
  // "a" twice in one state, "b" in its own; the settings three steps away (the
  // list's preset, its preset's preset); a preset that names itself ends after ten
  // steps with no settings.
  EXPECT_EQ(titles, (std::vector<std::string>{"first 1/0", "two away 2/1", " 1/2", " 2/3"}));
  EXPECT_EQ(made, (std::vector<bool>{true, true, true, true}));
  EXPECT_NE(LogText().find("chain longer than 10 steps"), std::string::npos) << LogText();

}

TEST_F(CutList, ALibraryPartListAnswerZeroMakesNoneAndAFailureFallsBackWithItsLine) {
  const std::vector<API_Guid> layers = MakeElement("LISTED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  // Zero, as a number or as the text '0', is the one answer here that makes no table. A script
  // that returns nil or false still gets its table.
  const struct {
    const char* answer;
    bool made;
  } answers[] = {{"0", false}, {"'0'", false}, {"nil", true}, {"false", true}, {"'none'", true}, {"1", true}};
  for (const auto& c : answers) {
    SCOPED_TRACE(c.answer);
    // The answer comes from a script of its own that sets gAnswer first.
    WriteCatalogue(std::string(kTypes).replace(std::string(kTypes).find("return gAnswer"), 14,
                                              std::string("return ") + c.answer));
    // Each call begins with new script states, so the script just written is the one that runs. A
    // list without a table is still an object list and does not fall back to text.
    BuildLists(layers[0], {R"(<cutlist settingsref="table"/>)"}, [&](CFrameCutList& cut, std::size_t) {
      EXPECT_TRUE(cut.IsObjectList());
      EXPECT_EQ(cut.objectMade, c.made);
    });
  }
  // Brings back the script that returns gAnswer, before the failing nodes are tried.
  WriteCatalogue(kTypes);
  // A missing part and a failing script: the default list, logged with the node.
  BuildLists(layers[0],
             {R"(<cutlist libpart="No such part" libscript="/elem/settings/cutscripts/count" plankid="no"/>)",
              R"(<cutlist libpart="Cut list" libscript="/elem/settings/cutscripts/fails" plankid="no"/>)",
              R"(<cutlist libpart="Cut list" plankid="no"/>)"},
             [&](CFrameCutList& cut, std::size_t) {
               // Falling back also changes the kind of list: it is text now, as if no library part
               // had been asked for.
               EXPECT_FALSE(cut.IsObjectList());
               EXPECT_EQ(Lines(cut.content), (std::vector<std::string>{"Flat", "3.000\t2", "2.400\t1"}));
             });
  const std::string log = LogText();
  EXPECT_NE(log.find("Cutlist: running library part script failed - creating default cutlist (cutlist)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Calling DoCutList() failed:"), std::string::npos) << log;
  EXPECT_NE(log.find("XML-Attribute libscript missing."), std::string::npos) << log;
}

// A placed table keeps what its "iManual" keeps: 0 nothing (moved back, new
// parameters), 1 everything, 2 its place (new parameters). An unchanged one is
// never written.
TEST_F(CutList, APlacedTableKeepsWhatItsManualFlagKeeps) {
  for (const int manual : {0, 1, 2}) {
    SCOPED_TRACE(manual);
    // The end of each pass leaves two studs here, so the list is set anew. Each element also gets
    // a place of its own, 10 further along y.
    planks = {{0.5, 3.0}, {1.5, 2.4}, {2.5, 3.0}};
    const std::vector<API_Guid> layers = MakeElement("TABLED", {0, 10.0 * manual, 0});
    ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
    const API_Guid frame = FrameOf(layers[0]);
    const std::vector<CFrameRelation> tables = Items(frame, kRelFrameCutList);
    ASSERT_EQ(tables.size(), 1u);
    const API_Guid table = tables[0].guid;
    // The relation's index is the list's number plus 1, as in the lists built directly.
    EXPECT_EQ(tables[0].flag1, 1);
    // gnPlanks counted the three studs. The title holds the element type's settings, the first
    // call and index 0.
    EXPECT_EQ(TextParam(table, "iRows"), u"3");
    EXPECT_EQ(TextParam(table, "iTitle"), u"Planks 1/0");
    // Where the program put the table, noted before the user moves it.
    const API_Coord placed = Record(table).object.pos;

    // Drawn again unchanged: nothing written.
    const UInt64 counter = Test().Host().Db().StampCounter();
    EXPECT_FALSE(Redraw(layers[0]));
    EXPECT_EQ(Test().Host().Db().StampCounter(), counter);

    // A move by hand and a flag set by hand, both before the regeneration that has to respect
    // them.
    ASSERT_EQ(Test().Host().UserMove({table}, {1, 0.5, 0}), NoError);
    ASSERT_EQ(Test().Host().UserSetParams(table, {SpHost::NumberParam("iManual", HostParType::Integer, manual)}),
              NoError);
    // One stud fewer, so that a table with new parameters shows 2 rows and one left alone still
    // shows 3.
    planks = {{0.5, 3.0}, {1.5, 2.4}};
    ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
    ASSERT_EQ(Items(frame, kRelFrameCutList).size(), 1u);
    EXPECT_EQ(Items(frame, kRelFrameCutList).at(0).guid, table) << "the same element";
    const HostElementRecord now = Record(table);
    // Both 1 and 2 keep the user's move of 1 and 0.5; with 0 the table goes back to where it was
    // placed.
    const bool keepsPlace = manual != 0;
    EXPECT_NEAR(now.object.pos.x, placed.x + (keepsPlace ? 1 : 0), 1e-9);
    EXPECT_NEAR(now.object.pos.y, placed.y + (keepsPlace ? 0.5 : 0), 1e-9);
    // Only with 1 does the old count stay, although the element now has two studs.
    EXPECT_EQ(TextParam(table, "iRows"), manual == 1 ? u"3" : u"2");
    // Stays at -1 if the table has no such parameter, which no expected value matches.
    double kept = -1;
    for (const SpHost::Param& p : Test().Host().Db().Find(table)->memo().params)
      if (p.Name() == "iManual") kept = p.rec.value.real;
    EXPECT_EQ(kept, manual) << "the user's setting stays";
    const UInt64 after = Test().Host().Db().StampCounter();
    // This also holds for the table with flag 1, whose old row count must not cause a new write at
    // each drawing.
    EXPECT_FALSE(Redraw(layers[0]));
    EXPECT_EQ(Test().Host().Db().StampCounter(), after) << "nothing written once it is up to date";
  }
}

}  // namespace

// The wall drawings' own list, the data file's cutrows script: a header, then a row
// per piece kind with its IDs, material without its size, section and length in mm
// and count, planks before boards, all in one letter size. Lengths a hair either
// side of half a millimetre round alike, once.
TEST_F(CutList, TheWallsListHasAHeaderMillimetresAndOneLetterSize) {
  // The script is taken from the data file itself, so the test follows the list that is really
  // delivered instead of a copy.
  std::ifstream in(SpSystem::DataFilePath("SparvikElements.xml"));
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t from = data.find("<cutrows><![CDATA[");
  const std::size_t to = data.find("]]></cutrows>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string types = kTypes;
  // From the opening tag up to and including the closing one; the length of the end tag is added
  // because `to` marks its start.
  const std::string script = data.substr(from, to + std::strlen("]]></cutrows>") - from);
  // Put in as the last of the test's scripts, where the path /elem/settings/cutscripts/cutrows
  // finds it.
  types.insert(types.find("</cutscripts>"), script);
  WriteCatalogue(types);
  LoadBoards(SpSystem::DataFilePath("library/BoardPanel.xml").c_str());
  // In millimetres 487.49999 and 487.50001. Rounded directly they would be 487 and 488 and make
  // two rows; the list must show one row of 488 with 2 pieces.
  planks = {{0.5, 0.48749999}, {1.5, 0.48750001}, {2.5, 2.4}};
  const std::vector<API_Guid> layers = MakeElement("LISTED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  ASSERT_FALSE(IsNullGuid(MakeLayerSheet(layers[0])));
  BuildLists(layers[0], {R"(<cutlist script="/elem/settings/cutscripts/cutrows"/>)"},
             [&](CFrameCutList& cut, std::size_t) {
               const std::vector<std::string> lines = Lines(cut.content);
               // The header, two stud lengths and the sheet.
               ASSERT_EQ(lines.size(), 4u) << cut.content;
               EXPECT_EQ(lines[0], "ID\tmaterial\tsection\tlength mm\tpcs");
               // The comparison begins at the first tab, so the ID column is left out.
               EXPECT_EQ(lines[1].substr(lines[1].find('\t')), "\tFlat\t45x195\t488\t2") << cut.content;
               EXPECT_EQ(lines[2].substr(lines[2].find('\t')), "\tFlat\t45x195\t2400\t1") << cut.content;
               // The sheet has no material text, so that column is empty; it is 12 mm thick, 1200
               // wide and 2700 long, and comes after the planks.
               EXPECT_EQ(lines[3].substr(lines[3].find('\t')), "\t\t12x1200\t2700\t1") << cut.content;
               for (const auto& style : cut.styles) EXPECT_EQ(style.size, 1.0) << cut.content;
             });
  // Makes sure that the rows came from the script and not from the default list.
  EXPECT_EQ(LogText().find("creating default cutlist"), std::string::npos) << LogText();
}

// The wool's row per material and depth names its pieces by their first and last
// ID, counted as numbers: a range from one digit to two, or two to three, reads
// from the lowest to the highest, and the rows come in that order too.
TEST_F(CutList, TheInsulationsIdRangesCountAcrossANewDigit) {
  std::ifstream in(SpSystem::DataFilePath("SparvikElements.xml"));
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t from = data.find("<cutrows><![CDATA[");
  const std::size_t to = data.find("]]></cutrows>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string types = kTypes;
  // The script with both its tags, inserted before the end of the test's scripts.
  types.insert(types.find("</cutscripts>"), data.substr(from, to + std::strlen("]]></cutrows>") - from));
  WriteCatalogue(types);
  LoadBoards(SpSystem::DataFilePath("library/BoardPanel.xml").c_str());
  // Without studs the rule makes nothing, so the wool pieces added below are the only rows of the
  // list.
  planks.clear();
  const std::vector<API_Guid> layers = MakeElement("LISTED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  // Pieces of one wool in three depths, made in an order that is neither.
  const struct Piece {
    const char* id;
    double depth;
  } pieces[] = {{"L#10", 0.145}, {"L#100", 0.045}, {"L#9", 0.095}, {"L#11", 0.145},
                {"L#99", 0.045}, {"L#8", 0.095},   {"L#101", 0.045}};
  ASSERT_EQ(Command([&](const CFrameCmdContext& ctx) {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(ctx, layers[0]));
              for (const Piece& p : pieces) {
                CFrameBoardPanel wool;
                wool.InitNewBoard(0, 1, p.depth, true);
                // A quarter turn in radians.
                wool.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
                // The list shows this material as "MW", without the size in its name; the section
                // column comes from each piece's own depth.
                wool.GetParams().SetStr("iMatId", "MW-195");
                wool.UpdatePlane(false);
                CklgeoPoly outline;
                outline.SetRect(0, 0, 0.5, 1);
                wool.SetOutline(outline);
                wool.SetId(p.id);
                // The link is made from both sides: the piece names its layer before it is saved,
                // and the layer gets the piece's GUID after the save has created it.
                wool.GetRelations().Add(kRelMemberOf, layers[0]);
                ASSERT_EQ(wool.SaveElem(true, false), kSaveCreated);
                element.FindLayerByGuid(layers[0])->Relations().Add(kRelLayerBoard, wool.Guid());
              }
              // Saved once after the loop, so that the relations added to the layer are stored and
              // the list built next finds the pieces.
              element.Save();
            }),
            NoError)
      << LogText();
  BuildLists(layers[0], {R"(<cutlist script="/elem/settings/cutscripts/cutrows"/>)"},
             [&](CFrameCutList& cut, std::size_t) {
               // One row per depth: 8 and 9 at 95 mm, 10 and 11 at 145 mm, and 99, 100 and 101 at
               // 45 mm, the last with 3 pieces. Rows follow their lowest number, not their depth,
               // and the length column stays empty.
               EXPECT_EQ(Lines(cut.content),
                         (std::vector<std::string>{"ID\tmaterial\tsection\tlength mm\tpcs", "L#8..#9\tMW\t95\t\t2",
                                                   "L#10..#11\tMW\t145\t\t2", "L#99..#101\tMW\t45\t\t3"}))
                   << cut.content;
             });
}
