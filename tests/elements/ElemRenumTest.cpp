// Element renumbering: a layer's planks numbered from the element's ID after
// generation (order, alike planks, forced plates, manual and empty-only layers,
// the renumbering script and its texts, refused start IDs) and whole elements
// numbered in one run; the collision check of a generated layer; layers linked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemChecks.hpp"
#include "Elements/ElemRenum.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

// The catalogue of the runs: one framing layer ("RN"), the same with a renumbering
// script giving texts (20 characters before the number: cut to 15), one whose
// GetPlankRenumData fails, one whose script does not run, and the plank misc
// settings put in by each test.
std::string Catalogue(const std::string& misc) {
  // The misc argument is pasted in as attribute text of the misc element, so it must be whole
  // attributes such as sort="yx" topbotunid="1". The raw string is closed before it and opened
  // again with the closing slash.
  return R"(<sparvik><elem><settings><plank><misc )" + misc + R"(/></plank></settings><elemtypes>
<elemtype id="RN"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
<elemtype id="RS"><layers><layer type="core" thickness="0.145"><renumscript>
function GetPlankRenumData()
  return { idpre = "ABCDEFGHIJKLMNOPQRST", idpost = "x" }
end
</renumscript></layer></layers></elemtype>
<elemtype id="RE"><layers><layer type="core" thickness="0.145"><renumscript>
function GetPlankRenumData() error("no data") end
</renumscript></layer></layers></elemtype>
<elemtype id="RB"><layers><layer type="core" thickness="0.145"><renumscript>
error("broken")
</renumscript></layer></layers></elemtype>
</elemtypes></elem></sparvik>)";
}

// A plank the stand-in rules lay: its line in the layer and its group.
struct Piece {
  // In metres, in the layer's own coordinates. Either end may come first: one collision case draws
  // a plank downwards, from y 1.5 to 0.5.
  double x1, y1, x2, y2;
  // Only the pointer is kept, so the text must outlive the piece; the tests pass string literals.
  const char* group;
};

// A test writes a catalogue, fills pieces, makes an element with MakeWithId, runs Generate and
// reads the result with Ids. Each of these helpers runs its work in a command of its own and opens
// the element again, so what Ids reads is what was saved and not an object left in memory. The
// rules entry reads pieces and keepColliding while it generates, so both must be set before
// Generate is called.
struct ElemRenum : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    // Extra parameters with their defaults for the timber part, put into the test's own database
    // before a test body runs. The collision test sets iFlags through a plank's handler.
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber) {
        part.params.push_back(SpHost::NumberParam("iUseCutPlane2D", HostParType::Integer, 0));
        part.params.push_back(SpHost::NumberParam("iCutPlaneGlobZ", HostParType::Length, -999));
        part.params.push_back(SpHost::TextParam("iElemGroup", u""));
        part.params.push_back(SpHost::NumberParam("iFlags", HostParType::Integer, 0));
      }
    // The lambda holds this and not a copy of the pieces, so a test can change them between two
    // Generate calls and the next run lays the new ones.
    SetLayerRulesEntry([this](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const Piece& p : pieces) {
        SPlankRequest request;
        // All pieces have the same material, so within one test their planks differ only in line
        // and group.
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        request.keep = keepColliding;
        maker.CreatePlank(p.x1, p.y1, p.x2, p.y2, p.group, 0, request);
      }
    });
  }
  void TearDown() override {
    // The entry still points at this fixture through its captured this, so it is emptied before
    // the fixture goes; a later generation would otherwise call into a destroyed object.
    SetLayerRulesEntry({});
    ElemFixture::TearDown();
  }

  // An element of the type with the ID, its master layer's GUID.
  API_Guid MakeWithId(const char* type, const char* id, const Vec3D& at = {0, 0, 0}) {
    // A new element for each call: a loop over cases does not renumber the planks of the case
    // before it.
    const std::vector<API_Guid> layers = MakeElement(type, at);
    EXPECT_FALSE(layers.empty());
    EXPECT_EQ(OnElement(layers[0], [&](CFrameElemParent& element) {
                element.SetLayerIds(id);
                element.Save();
              }),
              NoError);
    return layers[0];
  }
  // Opens the element afresh inside one command and hands it to the work. Nothing is saved here:
  // work that wants its changes kept calls Save itself. A failed Open only leaves the lambda, so
  // it shows as a test failure and not necessarily in the returned code.
  GSErrCode OnElement(const API_Guid& layer, const std::function<void(CFrameElemParent&)>& work) {
    return Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
      work(element);
    });
  }
  GSErrCode Generate(const API_Guid& layer) {
    return OnElement(layer, [&](CFrameElemParent& element) {
      CFrameProjSettings settings;
      // The element is saved only when the update returns true. The returned code is that of the
      // command and does not tell whether planks were made.
      if (UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true, nullptr, nullptr))
        element.Save();
    });
  }
  // The layer's planks as "group@x1,y1:ID" in list order (coordinates in cm).
  std::vector<std::string> Ids(const API_Guid& layer) {
    std::vector<std::string> out;
    EXPECT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          CFrameElem* own = element.FindLayerByGuid(layer);
                          for (CFrameElemPlanks::CPlank& p : own->OpenPlanks(false, true).Planks()) {
                            // Brings the plank's line up to date from its body, in the layer's
                            // coordinates, before the ends are read. That is why elements placed
                            // 10 m apart can give equal texts.
                            p.UpdateFromBody(own->GetElemCoordGeo());
                            // The smaller coordinate of the two ends makes the text independent of
                            // the direction the plank was drawn in. Rounding is to whole
                            // centimetres, halves away from zero: y 2.645 is written as 265 and
                            // 0.045 as 5.
                            const long x = std::lround(std::min(p.x1, p.x2) * 100);
                            const long y = std::lround(std::min(p.y1, p.y2) * 100);
                            out.push_back(p.group + "@" + std::to_string(x) + "," + std::to_string(y) + ":" +
                                          p.handler->GetId());
                          }
                        }),
              NoError);
    // Sorted as text, so the list order does not reach the comparison. Expected lists must be
    // written in this order too: "stud@120,10" stands before "stud@60,10" because '1' sorts before
    // '6'.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<Piece> pieces;
  bool keepColliding = false;  // planks kept where they collide (for the check)
};

// Each case generates a fresh element with the ID W12 under its own misc settings and compares all
// plank IDs at once, so a wrong order, a wrongly shared number and a wrong format all show here.
TEST_F(ElemRenum, PlanksAreNumberedFromTheElementIdInTheLayersOrder) {
  struct Case {
    const char* name;
    const char* misc;
    std::vector<Piece> pieces;
    std::vector<std::string> ids;  // sorted as Ids gives them
  };
  // Alike planks share the number of the first of them. In the first case the bottom plate at y 0
  // gets 001, the 2.5 m studs get 002, and the top plate, as long as the bottom one, takes 001
  // again although it comes last. In the long topbotunid case the two 1.9 m studs share 001, then
  // the plates follow as bottom 002, second bottom 003, top 004 and second top 005, though the
  // second top plate is first in the list.
  const Case cases[] = {
      {"yx: lowest y first, then x; alike studs share one ID",
       R"(sort="yx")",
       {{0, 0, 4, 0, "bottom"}, {0.6, 0.1, 0.6, 2.6, "stud"}, {1.2, 0.1, 1.2, 2.6, "stud"}, {0, 2.6, 4, 2.6, "top"}},
       {"bottom@0,0:W12-001", "stud@120,10:W12-002", "stud@60,10:W12-002", "top@0,260:W12-001"}},
      {"yx: lowest y 1e-6 apart counts as level, x decides",
       R"(sort="yx")",
       {{2, 0.1000010, 2, 1.0, "a"}, {1, 0.1, 1, 1.3, "b"}},
       {"a@200,10:W12-002", "b@100,10:W12-001"}},
      {"xy: lowest x first",
       R"(sort="xy")",
       {{1, 0.1, 1, 1.0, "a"}, {0.5, 0.8, 0.5, 1.3, "b"}},
       {"a@100,10:W12-002", "b@50,80:W12-001"}},
      {"topbotunid: the forced plates come last, each its own ID",
       R"(sort="yx" topbotunid="1")",
       {{0, 0, 4, 0, "bottom_force"}, {0, 0.045, 4, 0.045, "2ndbottom_force"}, {1, 0.1, 1, 2.0, "stud"}},
       {"2ndbottom_force@0,5:W12-003", "bottom_force@0,0:W12-002", "stud@100,10:W12-001"}},
      {"topbotunid: the bottom plates first, the top plates last, whatever their list order",
       R"(sort="yx" topbotunid="1")",
       {{0, 2.645, 4, 2.645, "2ndtop_force"},
        {0, 2.6, 4, 2.6, "top_force"},
        {0, 0.045, 4, 0.045, "2ndbottom_force"},
        {2, 0.1, 2, 2.0, "stud"},
        {0, 0, 4, 0, "bottom_force"},
        {1, 0.1, 1, 2.0, "stud"}},
       {"2ndbottom_force@0,5:W12-003", "2ndtop_force@0,265:W12-005", "bottom_force@0,0:W12-002",
        "stud@100,10:W12-001", "stud@200,10:W12-001", "top_force@0,260:W12-004"}},
      {"topbotunid with globxyz: the ranks kept, each in its list order",
       R"(sort="globxyz" topbotunid="1")",
       {{0, 2.6, 4, 2.6, "top_force"}, {0, 0.045, 4, 0.045, "2ndbottom_force"}, {0, 0, 4, 0, "bottom_force"}},
       {"2ndbottom_force@0,5:W12-001", "bottom_force@0,0:W12-002", "top_force@0,260:W12-003"}},
      {"a catalogue idstr that is no %s format leaves the default",
       R"(idstr="%d-%s")",
       {{1, 0.1, 1, 1.0, "a"}},
       {"a@100,10:W12-001"}},
      {"idstr's texts around its %s", R"(idstr="P-%s/01")", {{1, 0.1, 1, 1.0, "a"}}, {"a@100,10:P-W12/01"}},
  };
  for (const Case& c : cases) {
    // The settings under test are part of the catalogue, so it is written again for each case,
    // before the element is made and generated.
    WriteCatalogue(Catalogue(c.misc));
    pieces = c.pieces;
    const API_Guid layer = MakeWithId("RN", "W12");
    ASSERT_EQ(Generate(layer), NoError) << c.name << LogText();
    EXPECT_EQ(Ids(layer), c.ids) << c.name;
  }
}

// Only equality between the rounds is checked and not particular numbers; the test above pins
// those.
TEST_F(ElemRenum, OneModelGetsTheSameIdsWhateverTheOrderItsPlanksAreMadeIn) {
  WriteCatalogue(Catalogue(R"(sort="yx" topbotunid="1")"));
  std::vector<Piece> base = {{0, 0, 4, 0, "bottom_force"}, {0, 2.6, 4, 2.6, "top_force"}, {0.6, 0.1, 0.6, 2.6, "stud"},
                             {1.2, 0.1, 1.2, 2.6, "stud"},  {1.8, 0.1, 1.8, 1.2, "stud"}, {2.4, 0.1, 2.4, 2.6, "king"}};
  std::vector<std::string> first;
  for (int round = 0; round < 3; ++round) {
    pieces = base;
    // Starts the list at piece 0, 2 and 4 of the six: first the bottom plate, then the stud at
    // 0.6, then the short stud at 1.8. The shift must stay within the size of the list.
    std::rotate(pieces.begin(), pieces.begin() + round * 2, pieces.end());
    // Each round has its own element, 10 m further along y but with the same ID, so the ID texts
    // can be compared directly.
    const API_Guid layer = MakeWithId("RN", "W3", {0, 10.0 * round, 0});
    ASSERT_EQ(Generate(layer), NoError);
    const std::vector<std::string> ids = Ids(layer);
    if (round == 0)
      first = ids;
    else
      EXPECT_EQ(ids, first) << "round " << round;
  }
  // Empty lists would be equal in all rounds, so the comparison means something only if the first
  // round found planks.
  ASSERT_FALSE(first.empty());
}

// The order compares keys on the tolerance's grid: lowest y values 0.6e-5 apart in a
// chain (each within 1e-5 of the next, the ends not) would order differently with a
// tolerance comparison as the planks come; on the grid every shuffle of the same
// planks gives the same IDs.
TEST_F(ElemRenum, AShuffledLayerIsNumberedAlikeOnTheGridOfTheTolerance) {
  WriteCatalogue(Catalogue(R"(sort="yx")"));
  std::vector<Piece> base;
  const char* groups[] = {"a", "b", "c", "d", "e", "f"};
  // Six planks with y rising from 0.1 to 0.10003 while x falls from 3.0 to 0.5, so ordering by y
  // and ordering by x contradict each other. Their lengths grow from 0.9 to about 1.4, so no two
  // are alike and each needs a number of its own.
  for (int i = 0; i < 6; ++i)
    base.push_back({3.0 - 0.5 * i, 0.1 + 0.6e-5 * i, 3.0 - 0.5 * i, 1.0 + 0.1 * i, groups[i]});
  std::vector<std::string> first;
  // A fixed seed, so a failing order comes back on the next run with the same standard library.
  std::mt19937 shuffle(42);
  for (int round = 0; round < 4; ++round) {
    pieces = base;
    // Round 0 keeps the base order and gives the reference. Later rounds shuffle a fresh copy of
    // it, and the generator runs on between them, so the orders are drawn anew.
    if (round > 0) std::shuffle(pieces.begin(), pieces.end(), shuffle);
    const API_Guid layer = MakeWithId("RN", "W5", {0, 10.0 * round, 0});
    ASSERT_EQ(Generate(layer), NoError);
    const std::vector<std::string> ids = Ids(layer);
    if (round == 0)
      first = ids;
    else
      EXPECT_EQ(ids, first) << "round " << round;
  }
  // Guards the comparison above: all six planks must have been laid and read.
  ASSERT_EQ(first.size(), 6u);
}

TEST_F(ElemRenum, ManualAndEmptyOnlyLayersKeepTheIdsTheyHave) {
  WriteCatalogue(Catalogue(R"(sort="yx")"));
  // Lengths 0.9 and 1.2: unlike planks, so they get 001 and 002 and do not share a number.
  pieces = {{1, 0.1, 1, 1.0, "a"}, {2, 0.1, 2, 1.3, "b"}};
  const API_Guid layer = MakeWithId("RN", "W7");
  ASSERT_EQ(Generate(layer), NoError);
  ASSERT_EQ(Ids(layer), (std::vector<std::string>{"a@100,10:W7-001", "b@200,10:W7-002"}));

  // Empty-only: a plank given an ID by hand keeps it, new ones go on above the highest.
  std::vector<std::string> after;
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        // Switches the element to numbering only planks without an ID.
                        element.SetRenumOption(true);
                        CFrameElem& own = *element.GetMasterElem();
                        auto& list = own.OpenPlanks(true, true).Planks();
                        // The first plank is set to 005 and the second emptied. The second must
                        // then become 006, one above the highest in use, and not get back its old
                        // 002 or a free 001.
                        list[0].handler->SetId("W7-005");
                        list[1].handler->SetId("");
                        EXPECT_TRUE(RenumberLayerPlanks(own, 1));
                        // Read straight from the handlers in list order, not through Ids, so the
                        // result can be matched to list[0] and list[1].
                        for (auto& p : list) after.push_back(p.handler->GetId());
                        element.Save();
                      }),
            NoError);
  EXPECT_EQ(after, (std::vector<std::string>{"W7-005", "W7-006"}));

  // Manual IDs: nothing is renumbered.
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        element.SetManualPlankId(true);
                        CFrameElem& own = *element.GetMasterElem();
                        auto& list = own.OpenPlanks(true, true).Planks();
                        // A text that numbering would not produce. If it is still there after the
                        // call, the layer was left alone; the false result says the same.
                        list[0].handler->SetId("hand");
                        EXPECT_FALSE(RenumberLayerPlanks(own, 1));
                        EXPECT_EQ(list[0].handler->GetId(), "hand");
                      }),
            NoError);
}

TEST_F(ElemRenum, TheRenumberingScriptPutsItsTextsRoundTheNumber) {
  struct Case {
    const char* type;
    std::vector<std::string> ids;
    const char* logged;  // a text the log holds once, or none
  };
  // For RS the 20 letters of idpre are cut to the 15 from A to O, and the number and idpost
  // follow, all after the element's "W1-". RE fails inside the function and RB already when the
  // script is loaded. Both fall back to the plain numbers, so a failing script does not stop the
  // generation.
  const Case cases[] = {
      {"RS", {"a@100,10:W1-ABCDEFGHIJKLMNO001x", "b@200,10:W1-ABCDEFGHIJKLMNO002x"}, nullptr},
      {"RE", {"a@100,10:W1-001", "b@200,10:W1-002"}, "OnRenumGetData: renumscript skipped"},
      {"RB", {"a@100,10:W1-001", "b@200,10:W1-002"}, "renumscript skipped"},
  };
  for (const Case& c : cases) {
    WriteCatalogue(Catalogue(R"(sort="yx")"));
    pieces = {{1, 0.1, 1, 1.0, "a"}, {2, 0.1, 2, 1.3, "b"}};
    const API_Guid layer = MakeWithId(c.type, "W1");
    ASSERT_EQ(Generate(layer), NoError) << c.type << LogText();
    EXPECT_EQ(Ids(layer), c.ids) << c.type;
    // One renumbering of the layer: one log line at most.
    kl::CAcadLogWnd::CloseLog();
    // Generate has numbered the layer once already. This direct call numbers it a second time, and
    // the log check below is meant for this run alone.
    ASSERT_EQ(OnElement(layer, [&](CFrameElemParent& element) {
                CFrameElem& own = *element.GetMasterElem();
                // The planks are opened before numbering, with the same arguments as in the other
                // direct calls of RenumberLayerPlanks here.
                own.OpenPlanks(true, true);
                RenumberLayerPlanks(own, 1);
              }),
              NoError);
    if (c.logged != nullptr) {
      const std::string log = LogText();
      const std::size_t at = log.find(c.logged);
      EXPECT_NE(at, std::string::npos) << c.type << ": " << log;
      // Searching on from one past the first hit finds a second line if there is one. Had the
      // first search found nothing, npos + 1 wraps to 0 and the search simply runs over the whole
      // log again.
      EXPECT_EQ(log.find(c.logged, at + 1), std::string::npos) << c.type << ": one log line";
    }
  }
}

TEST_F(ElemRenum, AStartIdTheParserRefusesThrowsAndRenumbersNothing) {
  WriteCatalogue(Catalogue(R"(sort="yx")"));
  pieces = {{1, 0.1, 1, 1.0, "a"}};
  const API_Guid layer = MakeWithId("RN", "W1");
  ASSERT_EQ(Generate(layer), NoError);
  // 300 characters, set below as the element's ID in memory only, since that command does not
  // save.
  const std::string long256(300, 'Q');
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        element.SetLayerIds(long256.c_str());
                        CFrameElem& own = *element.GetMasterElem();
                        auto& list = own.OpenPlanks(true, true).Planks();
                        // Caught by hand and not with EXPECT_THROW because the message is checked
                        // as well: rfind with position 0 returns 0 only if the text starts with
                        // the prefix.
                        try {
                          RenumberLayerPlanks(own, 1);
                          ADD_FAILURE() << "no throw";
                        } catch (const kl::CAcadException& e) {
                          EXPECT_EQ(std::string(e.what()).rfind("CFrameElemPlanks::Save(): ", 0), 0u) << e.what();
                        }
                        // The ID from the first generation is still on the open plank, so the
                        // throw comes before any number is written to it.
                        EXPECT_EQ(list[0].handler->GetId(), "W1-001");
                      }),
            NoError);
}

TEST_F(ElemRenum, BoardsAreNumberedFromTheMastersIdUnlessKeptByHand) {
  WriteCatalogue(Catalogue(R"(sort="yx")"));
  const API_Guid layer = MakeWithId("RN", "W12");
  // The order matters: the board part is loaded first, then the GUID map is built again, and only
  // then are the boards installed.
  Test().LoadLibrary(SP_BOARDS_LIBRARY_PART);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  InstallBoards(Settings().Services());
  // Three boards of the layer, 0.5 wide, standing at x 2, 0 and 1.
  std::vector<API_Guid> boards;
  // Made in the order x 2, 0, 1, so numbering by creation and numbering by position give different
  // results.
  for (double x : {2.0, 0.0, 1.0})
    ASSERT_EQ(Command([&] {
                CFrameBoardPanel board;
                board.InitNewBoard(0, 1, 0.012, false);
                board.Elem().object.pos = {x, 0};
                board.UpdatePlane(false);
                CklgeoPoly outline;
                // A rectangle 0.5 wide and 2.7 high. The make_pair gives the list its element
                // type; the braces of the other corners alone would not let the compiler deduce
                // one.
                for (const auto& p : {std::make_pair(0.0, 0.0), {0.5, 0.0}, {0.5, 2.7}, {0.0, 2.7}})
                  outline.AddPoint(p.first, p.second);
                outline.CloseContour();
                outline.Finish();
                board.SetOutline(outline);
                // The board's half of the link. The layer's half is added in a later command, once
                // all boards are saved and their GUIDs collected.
                board.GetRelations().Add(kRelMemberOf, layer);
                board.SaveElem(true, false);
                boards.push_back(board.Guid());
              }),
              NoError);
  // Asks the host for the ID with nothing but the GUID filled in, so it sees the stored element
  // and not an open board object.
  const auto idOf = [](const API_Guid& g) {
    HostElementHeader head{};
    head.guid = g;
    std::string id;
    kl::GetElemInfoString(head, id);
    return id;
  };
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        for (const API_Guid& b : boards) element.layers[0]->Relations().Add(kRelLayerBoard, b);
                        element.Save();
                      }),
            NoError);
  ASSERT_EQ(OnElement(layer, [&](CFrameElemParent& element) { EXPECT_TRUE(RenumberElementBoards(element)); }), NoError);
  // The boards are listed in creation order, x 2, 0 and 1, hence 03, 01 and 02. Their IDs are the
  // master's ID, a # and two digits.
  EXPECT_EQ((std::vector<std::string>{idOf(boards[0]), idOf(boards[1]), idOf(boards[2])}),
            (std::vector<std::string>{"W12#03", "W12#01", "W12#02"}));
  // Board IDs kept by hand: nothing changes.
  ASSERT_EQ(OnElement(layer,
                      [&](CFrameElemParent& element) {
                        element.GetMasterElem()->Data().settings.manualBoardId = 1;
                        // A different element ID makes an unwanted run visible: numbering would
                        // now give IDs starting with X1, while the check below still expects
                        // W12#01.
                        element.SetLayerIds("X1");
                        EXPECT_FALSE(RenumberElementBoards(element));
                      }),
            NoError);
  EXPECT_EQ(idOf(boards[1]), "W12#01");
}

TEST_F(ElemRenum, WholeElementsAreNumberedByPositionEveryLayerWritten) {
  std::vector<API_Guid> masters;
  for (double y : {20.0, 0.0, 10.0}) masters.push_back(MakeElement("W2", {0, y, 0})[0]);
  ASSERT_EQ(Command([&](const CFrameCmdContext& ctx) {
              // Owns the opened elements for the whole run; the second list holds plain pointers
              // to them. Through unique_ptr the elements stay where they are when the vector
              // grows.
              std::vector<std::unique_ptr<CFrameElemParent>> opened;
              std::vector<CFrameElemParent*> elements;
              for (const API_Guid& g : masters) {
                opened.push_back(std::make_unique<CFrameElemParent>());
                ASSERT_TRUE(opened.back()->Open(ctx, g));
                elements.push_back(opened.back().get());
              }
              std::string error;
              // No Save follows here, yet the commands below open the elements again and find the
              // new IDs, so the call itself must write them.
              ASSERT_TRUE(RenumberWholeElements(ctx, elements, "W1", kRenumOrderYX, error)) << error;
            }),
            NoError);
  // In the order of masters, which were made at y 20, 0 and 10: the lowest gets the start ID W1
  // and the others count up from it.
  const char* expected[] = {"W3", "W1", "W2"};
  for (std::size_t i = 0; i < masters.size(); ++i)
    ASSERT_EQ(OnElement(masters[i],
                        [&](CFrameElemParent& element) {
                          ASSERT_EQ(element.layers.size(), 2u);
                          for (auto& layer : element.layers) EXPECT_EQ(layer->Object().GetId(), expected[i]);
                        }),
              NoError);
}

TEST_F(ElemRenum, CollidingPlanksAreFoundAsEveryPairWouldFindThem) {
  WriteCatalogue(Catalogue(R"(sort="yx")"));
  // Set for this test only; the framework makes a new fixture object for each test, which starts
  // with false again.
  keepColliding = true;
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    int flagged;  // the plank whose flag bit 0 keeps it out, or -1
    std::vector<std::size_t> found;
  };
  // The found numbers are positions in the plank list. A collision here needs parallel planks
  // sharing some length: 0.5 to 1.5 lies within 0.1 to 2.0 and counts, while two planks meeting at
  // y 1.0 share no length and do not.
  const Case cases[] = {
      {"identical parallel planks: both", {{1, 0.1, 1, 1.0, "a"}, {1, 0.1, 1, 1.0, "b"}, {2, 0.1, 2, 1.0, "c"}}, -1,
       {0, 1}},
      {"one inside the other, opposite directions", {{1, 0.1, 1, 2.0, "a"}, {1, 1.5, 1, 0.5, "b"}}, -1, {0, 1}},
      {"end to end they only touch", {{1, 0.1, 1, 1.0, "a"}, {1, 1.0, 1, 2.0, "b"}}, -1, {}},
      {"crossing planks are no collision", {{1, 0.1, 1, 2.0, "a"}, {0.5, 1.0, 1.5, 1.0, "b"}}, -1, {}},
      {"a flagged plank never takes part", {{1, 0.1, 1, 1.0, "a"}, {1, 0.1, 1, 1.0, "b"}}, 1, {}},
  };
  for (const Case& c : cases) {
    pieces = c.pieces;
    const API_Guid layer = MakeWithId("RN", "C1");
    ASSERT_EQ(Generate(layer), NoError) << c.name << LogText();
    ASSERT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          CFrameElemPlanks& planks = element.GetMasterElem()->OpenPlanks(true, true);
                          // Also makes sure generation dropped no plank, so that the positions in
                          // the list match those in the case's pieces and the flagged index
                          // exists.
                          ASSERT_EQ(planks.Planks().size(), c.pieces.size()) << c.name;
                          if (c.flagged >= 0) planks.Planks()[c.flagged].handler->GetParams().SetNum("iFlags", 1);
                          // The default search and the one over all pairs must both give the
                          // expected list, so a pair the faster way misses shows up as a
                          // difference.
                          EXPECT_EQ(FindCollidingPlanks(planks), c.found) << c.name;
                          EXPECT_EQ(FindCollidingPlanks(planks, true), c.found) << c.name << ": all pairs";
                        }),
              NoError);
  }
}

TEST_F(ElemRenum, LinkedLayersRelateToEachOtherAndToNothingOutside) {
  const std::vector<API_Guid> layers = MakeElement("W3");
  ASSERT_EQ(layers.size(), 3u);
  const API_Guid outside = Test().Create(SpHost::MakeWall({5, 0}, {6, 0}, 0.2, 2.7, 0));
  ASSERT_EQ(OnElement(layers[0],
                      [&](CFrameElemParent& element) {
                        // A stray link to a wall outside the element, put in first: LinkLayers
                        // must take it out as well as add the links between the layers.
                        element.layers[0]->Relations().Add(kRelLayerLayer, outside);
                        element.LinkLayers();
                        for (auto& layer : element.layers) {
                          std::vector<API_Guid> linked;
                          // Other kinds of relation may be present too, so only those between
                          // layers are collected.
                          for (const auto& [key, r] : layer->Relations().Relations())
                            if (r.type == kRelLayerLayer) linked.push_back(r.guid);
                          std::vector<API_Guid> others;
                          for (auto& other : element.layers)
                            if (other != layer) others.push_back(other->GetGuid());
                          // Relations and layers come in unrelated orders, so both lists are
                          // sorted alike. Equality then also rules out a layer linked to itself
                          // and a link held twice.
                          std::sort(linked.begin(), linked.end(), kl::GuidLess());
                          std::sort(others.begin(), others.end(), kl::GuidLess());
                          EXPECT_EQ(linked, others);
                        }
                      }),
            NoError);
}

}  // namespace
