// The boards page's panel profiles driven by the scripted user: a paneling picked
// from a board or from drawn 2D elements, drawn into the floor plan and picked back,
// applied to boards from the held paneling and the catalogue popup, the stacking
// height of single-panel boards, and each model-changing command all or nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Boards/PanelingCommands.hpp"
#include "BoardFixture.hpp"
#include "ElemPageFixture.hpp"
#include "ElementTools/BoardProfileCommand.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/Install.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/GuidSet.hpp"
#include "Palettes/MainTools.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"
#include "UC/UC.hpp"

namespace {

using elemtest::ElemPageFixture;
using elemtest::PagePalette;
using T = CFrameElemBoardTool;

// A quarter turn in radians, the angle MakeBoard passes on for its boards.
constexpr double kStanding = 1.5707963267948966;

// One panel: a 0.12 repeat of a 21 mm board.
constexpr const char* kOnePanel =
    R"(<paneling thickness="0.021" height="0.12" rot="90" id="TG"><panel id="B" thickness="0.021" height="0.12"
    x1="0" x2="0.12" y1="0" y2="0.021"><profile><point xym="0 0 15"/><point xym="0.12 0 15"/>
    <point xym="0.12 0.021 15"/><point xym="0 0.021 -1"/></profile></panel></paneling>)";
// Two panels 5 mm apart in a 0.3 repeat.
constexpr const char* kTwoPanels =
    R"xml(<paneling thickness="0.022" height="0.3" rot="90" id="C2" name="Cladding" name_eng="Cladding (en)"><panel id="A" thickness="0.022" height="0.145"
    x1="0" x2="0.145" y1="0" y2="0.022"><profile><point xym="0 0 15"/><point xym="0.145 0 15"/>
    <point xym="0.145 0.022 15"/><point xym="0 0.022 -1"/></profile></panel><panel id="B" thickness="0.022"
    height="0.145" x1="0.15" x2="0.295" y1="0" y2="0.022"><profile><point xym="0.15 0 15"/>
    <point xym="0.295 0 15"/><point xym="0.295 0.022 15"/><point xym="0.15 0.022 -1"/></profile></panel></paneling>)xml";

// Takes two corners, not a corner and a size: Rect(1, 0, 2.2, 2.4) is 1.2 wide.
CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

struct ProfilePage : ElemPageFixture {
  void SetUp() override {
    ElemPageFixture::SetUp();
    boardtest::LoadBoardParts(Test(), {SP_BOARDS_LIBRARY_PART});
    // The fixture's catalogue with two panelings, the first without a name.
    std::string catalogue = elemtest::kCatalogue;
    // Puts the panelings in front of the element types. If the tag were missing, find would return
    // npos and insert would throw, so a changed catalogue text stops the set-up instead of running
    // without panelings.
    catalogue.insert(catalogue.find("<elemtypes>"), std::string("<panelings>") + kOnePanel + kTwoPanels + "</panelings>");
    WriteCatalogue(catalogue);
    // The page calls whatever command is set here. The tests set it themselves because they open
    // the page alone, without the start-up that normally fills it.
    SetBoardPageCommand([](Int32 item, bool) { RunBoardProfileCommand(Settings().Services(), item); });
    // The held paneling is shared by the whole program and would otherwise carry over from the
    // test before.
    ForgetBoardProfile();
  }
  void TearDown() override {
    // The palette closes first, while the command and the base fixture it may still use are in
    // place.
    if (palette != nullptr) palette->SendCloseRequest();
    SetBoardPageCommand(nullptr);
    ForgetBoardProfile();
    // The Shift test leaves its key pressed; without this the next pick would write a dump to the
    // log as well.
    SpSystem::ReleaseAllModifierKeys();
    ElemPageFixture::TearDown();
  }
  // Opens the palette on first use, so a test can create boards or write another catalogue
  // beforehand. Click and Hold come through here and open it too.
  T& Page() {
    if (palette == nullptr) palette = Open<T>();
    return palette->Current();
  }
  void Click(short id) { DG::User::Click(Page(), id); }
  // The host selection, and the page told of it as the host's notification would.
  void Select(const std::vector<API_Guid>& guids) {
    ElemPageFixture::Select(guids);
    // Before the page is open there is nobody to tell, and Page() must not be called here, as that
    // would open it.
    if (palette != nullptr) Page().OnSelectionChanged(nullptr, nullptr);
  }
  // Holds the paneling as a command would, the page's items following.
  void Hold(const char* paneling) {
    BoardProfile().current = XMLItem::Parse(paneling);
    Page().UpdateStatus();
  }
  std::string Clicked(short id) {
    Click(id);
    return Page().ResultText();
  }
  // A board standing along x; with a paneling it is profiled by it.
  static API_Guid MakeBoard(const CklgeoPoly& outline, const char* paneling = nullptr,
                            const std::function<void(CFrameBoardPanel&)>& set = nullptr) {
    // The paneling goes on first and the caller's own changes after it, so the latter see the
    // profiled board and have the last word.
    return boardtest::NewBoard(outline, kStanding, [&](CFrameBoardPanel& board) {
      if (paneling != nullptr) board.SetFromXml(XMLItem::Parse(paneling));
      if (set) set(board);
    });
  }
  // The board's paneling as the board gives it, or empty.
  static XMLItem PanelingOf(const API_Guid& guid) {
    // Stays empty for a board without a profile. The guid must be a board's: the cast inside is to
    // a reference, so another kind of plank throws std::bad_cast.
    XMLItem out;
    Command([&] {
      dynamic_cast<CFrameBoardPanel&>(*GetPlankX(guid, true)).ToPanelingXml(GetOpEnvX().Context(), XMLItem(), out);
    });
    return out;
  }
  static double Num(const API_Guid& guid, const char* name) {
    // Starts at 0, the value the tests expect for boards without a profile.
    double v = 0;
    Command([&] { GetPlankX(guid, true)->GetParams().GetNum(name, v); });
    return v;
  }
  // The live elements of the model in creation order.
  std::vector<HostElementRecord> Elements() {
    std::vector<HostElementRecord> out;
    // The host keeps deleted elements in its list with a mark. Counting them would make a command
    // that was rolled back look as if it had left something.
    for (const SpHost::Element& e : Host().Db().Elements())
      if (!e.deleted) out.push_back(e.rec);
    return out;
  }
  // The held paneling as text, so a test can compare it as a whole or search in it; an empty
  // string when nothing is held.
  static std::string Held() {
    const XMLItem& current = BoardProfile().current;
    return current.IsEmpty() ? std::string() : FormatPanelingText(current);
  }
  PagePalette<T>* palette = nullptr;
};

// The page's profile and nailing command is filled by the add-on's start; a page
// without it fails the click with a report naming it (it used to do nothing).
TEST_F(ProfilePage, WithoutItsCommandAClickFailsNamingTheEntry) {
  // Undoes what SetUp installed, leaving the page as it is before the start-up has filled the
  // entry.
  SetBoardPageCommand(nullptr);
  Page();
  // The alert takes its answer from this queue, so the answer has to be there before the click.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  const std::size_t shown = SpSystem::MessageBoxLog().size();
  Click(T::kPickProfile);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), shown + 1);
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find(
                "the boards page's profile and nailing command: the entry is not filled"),
            std::string::npos)
      << SpSystem::MessageBoxLog().back().text;
  EXPECT_TRUE(Held().empty());
}

TEST_F(ProfilePage, PickProfileTakesTheFirstOwnElementAndKeepsThePanelingOnFailure) {
  const API_Guid profiled = MakeBoard(Rect(0, 0, 0.36, 2.4), kOnePanel);
  const API_Guid plain = MakeBoard(Rect(1, 0, 2.2, 2.4));
  const API_Guid plank = Place(0, {3, 0});
  Page();
  EXPECT_FALSE(Page().GetItem(T::kToFill)->IsEnabled()) << "nothing held";
  EXPECT_FALSE(Page().GetItem(T::kSetShape)->IsEnabled());

  Select({});
  EXPECT_EQ(Clicked(T::kPickProfile), "Please select targets with ArchiCAD selection tool");

  // The board comes first and the plank behind it is not looked at: two are selected, one is
  // counted.
  Select({profiled, plank});
  EXPECT_EQ(Clicked(T::kPickProfile), "Worked on 1 element(s).");
  const std::string held = Held();
  EXPECT_NE(held.find("<paneling thickness=\"0.0210\" height=\"0.1200\""), std::string::npos) << held;
  EXPECT_TRUE(Page().GetItem(T::kToFill)->IsEnabled());
  EXPECT_TRUE(Page().GetItem(T::kSetShape)->IsEnabled());

  // What comes first decides: a plank, or a board without a profile, gives nothing.
  for (const std::vector<API_Guid>& selection : {std::vector<API_Guid>{plank, profiled},
                                                 std::vector<API_Guid>{plain, profiled}}) {
    // The profiled board stands second in both selections. A pick that searched on for a profile
    // would report 1 element here.
    Select(selection);
    EXPECT_EQ(Clicked(T::kPickProfile), "Worked on 0 element(s).");
    EXPECT_EQ(Held(), held) << "the held paneling stays";
  }
}

TEST_F(ProfilePage, ShiftDumpsThePickedPanelingAsOneIndentedText) {
  const API_Guid profiled = MakeBoard(Rect(0, 0, 0.6, 2.4), kTwoPanels);
  Page();
  Select({profiled});
  // Counted just before the click, so that the whole dump can be shown to be a single log entry
  // although it spans many lines.
  const UInt32 lines = Settings().LogLineCount();
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  EXPECT_EQ(Clicked(T::kPickProfile), "Worked on 1 element(s).");
  EXPECT_EQ(Settings().LogLineCount(), lines + 1) << "one text";
  const std::string log = LogText();
  EXPECT_NE(log.find("<paneling thickness=\"0.0220\""), std::string::npos) << log;
  EXPECT_NE(log.find("\n\t<panel "), std::string::npos) << "a panel one level in";
  // The point lies three levels in, under panel and profile. The "0.15 0 15" of the source comes
  // out with six decimals, so the dump is the rebuilt paneling and not the text the board was made
  // from.
  EXPECT_NE(log.find("\n\t\t\t<point xym=\"0.150000 0.000000 15\"/>"), std::string::npos) << log;
}

TEST_F(ProfilePage, ADrawnPanelingIsTwoGroupsOfEightElementsAndPicksBackAsItWas) {
  const API_Guid profiled = MakeBoard(Rect(0, 0, 0.6, 2.4), kTwoPanels);
  Page();
  Select({profiled});
  Click(T::kPickProfile);
  const std::size_t before = Elements().size();
  const std::size_t rubber = SpSystem::RubberLinesDrawn();
  // The command asks for the insertion point, so the click at (2, 3) is queued before the button
  // is pressed.
  SpSystem::QueueClick(2, 3);
  EXPECT_EQ(Clicked(T::kToFill), "Worked on 8 element(s).");
  EXPECT_EQ(SpSystem::InputLog().back().prompt, "Enter line for the object");
  // A profile of four points joins to 4 - 1 = 3 lines, and there are two panels.
  EXPECT_EQ(SpSystem::RubberLinesDrawn() - rubber, 6u) << "3 lines per four-point profile";

  std::vector<HostElementRecord> made = Elements();
  // Elements come in creation order, so dropping the first "before" entries leaves those the
  // command made.
  made.erase(made.begin(), made.begin() + long(before));
  ASSERT_EQ(made.size(), 8u);
  std::map<Int32, int> kinds;
  std::map<API_Guid, int, kl::GuidLess> groups;
  std::vector<API_Guid> guids;
  for (const HostElementRecord& e : made) {
    ++kinds[e.header.typeID];
    ++groups[e.header.groupGuid];
    guids.push_back(e.header.guid);
  }
  // Two lines and a hatch for each of the two panels, and one pair of hotspots for the paneling as
  // a whole.
  EXPECT_EQ(kinds, (std::map<Int32, int>{{HostElemType::Line, 4}, {HostElemType::Hatch, 2}, {HostElemType::Hotspot, 2}}));
  ASSERT_EQ(groups.size(), 2u);
  std::multiset<int> sizes;
  for (const auto& g : groups) sizes.insert(g.second);
  // The second panel's two lines and hatch make 3; the first panel's same three and both hotspots
  // make 5.
  EXPECT_EQ(sizes, (std::multiset<int>{3, 5})) << "hotspots with the first panel, the second on its own";
  // The click's x of 2 plus the repeat of 0.3.
  EXPECT_NEAR(made[1].hotspot.pos.x, 2.3, 1e-12) << "the second hotspot one repeat on";
  // The first panel's lines reach 0.1 past its profile at x1 and x2.
  EXPECT_NEAR(made[3].line.begC.x, 2.0, 1e-12);
  // The profile starts at the click's y of 3, and the line begins 0.1 before it, at 2.9. At the
  // other end it is 3 + 0.022 + 0.1 = 3.122.
  EXPECT_NEAR(made[3].line.begC.y, 2.9, 1e-12);
  EXPECT_NEAR(made[4].line.endC.x, 2.145, 1e-12);
  EXPECT_NEAR(made[4].line.endC.y, 3.122, 1e-12);

  // Emptied so that the checks below cannot pass on the paneling picked from the board earlier.
  ForgetBoardProfile();
  Select(guids);
  EXPECT_EQ(Clicked(T::kPickProfile), "Worked on 8 element(s).") << "the selection's count";
  const XMLItem& picked = BoardProfile().current;
  ASSERT_EQ(picked.CountChildren("panel"), 2);
  // The repeat is not written in the drawing as a number; it has to come back from the two
  // hotspots, 0.3 apart.
  EXPECT_STREQ(picked.GetAttr("height"), "0.300");
  EXPECT_STREQ(picked.GetChild(1).GetAttr("x1"), "0.150");
  EXPECT_STREQ(picked.GetChild(1).GetAttr("x2"), "0.295");
}

TEST_F(ProfilePage, ThePreviewJoinsEachPanelsProfilePoints) {
  struct Case {
    const char* panels;
    int lines;
  };
  // Five points make four lines. In the second case the panel without a profile draws nothing, and
  // the point that cannot be read is passed over, leaving two points and one line. No panels make
  // no lines.
  const Case cases[] = {
      {R"(<panel><profile><point xym="0 0 15"/><point xym="1 0 15"/><point xym="1 1 15"/><point xym="0 1 15"/>
          <point xym="0 0 -1"/></profile></panel>)", 4},
      {R"(<panel/><panel><profile><point xym="0 0 15"/><point xym="x"/><point xym="1 0 15"/></profile></panel>)", 1},
      {"", 0},
  };
  for (const Case& c : cases) {
    const std::size_t before = SpSystem::RubberLines().size();
    const XMLItem paneling = XMLItem::Parse((std::string(R"(<paneling height="1">)") + c.panels + "</paneling>").c_str());
    EXPECT_EQ(DrawPanelingFeedback(paneling, 10, 20), c.lines) << c.panels;
    ASSERT_EQ(SpSystem::RubberLines().size() - before, std::size_t(c.lines));
    // In the case without lines there is no entry at index "before" to look at.
    if (c.lines > 0) {
      // The profile's first y is 0, so the line starts at the given origin's y of 20.
      EXPECT_DOUBLE_EQ(SpSystem::RubberLines()[before].begin.y, 20);
    }
  }
}

TEST_F(ProfilePage, DrawingAPanelingWithABadPolygonDrawsNothing) {
  // The first panel has a usable triangle, the second a single point. The failure therefore comes
  // after elements have already been made, which is what the rollback has to deal with.
  const char* bad = R"(<paneling height="0.3"><panel x1="0" x2="0.1"><profile><point xym="0 0 1"/><point xym="0.1 0 1"/>
      <point xym="0.1 0.02 -1"/></profile></panel><panel x1="0.1" x2="0.2"><profile><point xym="0.1 0 -1"/></profile>
      </panel></paneling>)";
  Page();
  Hold(bad);
  const std::size_t before = Elements().size();
  // Remembered to show that a failed command leaves no undo step behind either.
  const std::size_t undo = Host().UndoDepth();
  SpSystem::QueueClick(0, 0);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  const std::size_t shown = SpSystem::MessageBoxLog().size();
  EXPECT_EQ(Clicked(T::kToFill), "");
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), shown + 1);
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find("Bad polygon, err code="), std::string::npos);
  EXPECT_EQ(Elements().size(), before) << "the first panel's elements go with the command";
  EXPECT_EQ(Host().UndoDepth(), undo);

  // A good paneling is held this time, so an empty result can come from the cancel alone.
  SpSystem::QueueInputCancel();
  Hold(kOnePanel);
  EXPECT_EQ(Clicked(T::kToFill), "") << "cancelled: nothing";
  EXPECT_EQ(Elements().size(), before);
}

TEST_F(ProfilePage, SetShapeAndThePopupShapeTheSelectedBoardsMasters) {
  const API_Guid master = MakeBoard(Rect(0, 0, 1.2, 2.4));
  // Copy and orphan carry the same relation entry and the same iProjCode. They differ in what the
  // relation points to: a board here, a plain line for the orphan.
  const API_Guid copy = MakeBoard(Rect(0, 0, 1.2, 2.4), nullptr, [&](CFrameBoardPanel& board) {
    board.GetRelations().Add(2000, master);
    board.GetParams().SetNum("iProjCode", 10);
  });
  const API_Guid notABoard = Test().Create(SpHost::MakeLine({9, 0}, {9, 1}));
  const API_Guid orphan = MakeBoard(Rect(5, 0, 6.2, 2.4), nullptr, [&](CFrameBoardPanel& board) {
    board.GetRelations().Add(2000, notABoard);
    board.GetParams().SetNum("iProjCode", 10);
  });
  const API_Guid plank = Place(0, {3, 0});
  Page();
  auto& popup = static_cast<UC::UC257&>(*Page().GetItem(T::kPaneling));
  // The fixed first entry and the two panelings SetUp put into the catalogue.
  ASSERT_EQ(popup.GetItemCount(), 3);
  EXPECT_EQ(popup.GetItemText(1), "Select...");
  EXPECT_EQ(popup.GetItemText(2), "TG") << "no name: the id";
  EXPECT_EQ(popup.GetItemText(3), "Cladding (en)") << "the language's name first";

  Select({copy, plank, orphan, master});
  // Run directly while the popup stands on its first entry, which is no paneling and must leave
  // both the boards and the held paneling alone.
  RunBoardProfileCommand(Settings().Services(), T::kPaneling);
  EXPECT_EQ(Page().ResultText(), "") << "\"Select...\" does nothing";
  EXPECT_TRUE(BoardProfile().current.IsEmpty());

  DG::User::SetValue(Page(), T::kPaneling, 3);
  // Copy and master both lead to the master, which is shaped and counted once. The plank is no
  // board and the orphan's relation ends at a line, so four selected elements give 1.
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).") << "the master once, the orphan passed over";
  EXPECT_EQ(popup.GetValue(), 1) << "back to the first entry";
  EXPECT_DOUBLE_EQ(Num(master, "iPanelProfDX"), 0.3);
  EXPECT_EQ(PanelingOf(master).CountChildren("panel"), 2);
  EXPECT_EQ(Num(orphan, "iPanelProfDX"), 0);
  EXPECT_TRUE(Page().GetItem(T::kSetShape)->IsEnabled()) << "the chosen paneling is held";

  Hold(kOnePanel);
  // Alt+6 does the same as the set-shape button and uses the held paneling, so the master's repeat
  // goes from 0.3 to 0.12.
  DG::User::PressHotKey(*palette, '6', DG::Key::Alt);
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).");
  EXPECT_DOUBLE_EQ(Num(master, "iPanelProfDX"), 0.12);
  // The selected profiled board is mirrored: its paneling marked in the popup.
  Select({master});
  // Entry 2 is "TG", which the hot key applied last; entry 3 was on the board before it and must
  // no longer be marked.
  EXPECT_NE(popup.GetItem(2).flags & 0x1u, 0u);
  EXPECT_EQ(popup.GetItem(3).flags & 0x1u, 0u);
}

TEST_F(ProfilePage, StackingHeightChangesSinglePanelBoardsOnly) {
  const API_Guid one = MakeBoard(Rect(0, 0, 1.2, 2.4), kOnePanel);
  const API_Guid two = MakeBoard(Rect(2, 0, 3.2, 2.4), kTwoPanels);
  const API_Guid plain = MakeBoard(Rect(4, 0, 5.2, 2.4));
  Page();
  Select({two, plain, one});
  EXPECT_TRUE(Page().GetItem(T::kStacking)->IsEnabled());
  // The three boards have two panels, no profile and one panel. Just the last can take a new
  // height, so the count is 1.
  DG::User::SetValue(Page(), T::kStacking, 0.15);
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).");
  EXPECT_DOUBLE_EQ(Num(one, "iPanelProfDX"), 0.15);
  const XMLItem changed = PanelingOf(one);
  // The panel grows with the repeat: x2 goes from 0.12 to 0.15 while x1 stays at 0.
  EXPECT_STREQ(changed.GetChild(0).GetAttr("x2"), "0.1500");
  EXPECT_STREQ(changed.GetChild(0).GetAttr("x1"), "0.0000");
  EXPECT_DOUBLE_EQ(Num(two, "iPanelProfDX"), 0.3) << "two panels: not counted, not changed";
  EXPECT_EQ(Num(plain, "iPanelProfDX"), 0);
}

TEST_F(ProfilePage, TheCataloguesPanelingsShapeBoards) {
  std::ifstream file(SP_ELEMENTS_FILE);
  std::stringstream text;
  text << file.rdbuf();
  // Replaces the catalogue written by SetUp. It has to happen before Page() opens the palette and
  // the popup is filled.
  WriteCatalogue(text.str());
  const API_Guid board = MakeBoard(Rect(0, 0, 1.2, 2.4));
  Page();
  Select({board});
  auto& popup = static_cast<UC::UC257&>(*Page().GetItem(T::kPaneling));
  struct Case {
    const char* id;
    int panels;
    double repeat;
  };
  for (const Case c : {Case{"OSB T&G 18", 1, 1.2}, Case{"Cladding 2x145", 2, 0.3}}) {
    Int32 entry = 0;
    // Popup entry 1 is "Select...", so entry i belongs to paneling i - 2. An id that is not found
    // leaves entry at 0, which the next check reports.
    for (Int32 i = 2; i <= popup.GetItemCount(); ++i)
      if (BoardProfile().panelings[std::size_t(i - 2)].GetAttr("id") == std::string(c.id)) entry = i;
    ASSERT_NE(entry, 0) << c.id;
    // Both cases shape the same board, so the second also shows that a two-panel profile fully
    // replaces the one-panel one.
    DG::User::SetValue(Page(), T::kPaneling, entry);
    EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).") << c.id << LogText();
    const XMLItem shaped = PanelingOf(board);
    EXPECT_EQ(shaped.CountChildren("panel"), c.panels) << c.id;
    EXPECT_DOUBLE_EQ(Num(board, "iPanelProfDX"), c.repeat);
  }
}

TEST_F(ProfilePage, TheHeldPanelingOutlivesPageSwitchesButNotThePalette) {
  InstallElementTools(Settings().Services());  // the start-up's wiring of the page's items
  const API_Guid profiled = MakeBoard(Rect(0, 0, 1.2, 2.4), kOnePanel);
  ASSERT_TRUE(ToggleToolPalette(kPalElement, 1));
  // Selecting a page makes a new page object, so the lambda is called again after a switch and an
  // older page pointer must not be used any more.
  const auto boards = [] {
    ElemPalette()->SelectPage(5);
    return dynamic_cast<T*>(ElemPalette()->CurrentPage());
  };
  T* page = boards();
  ASSERT_NE(page, nullptr);
  ElemPageFixture::Select({profiled});
  DG::User::Click(*page, T::kPickProfile);
  EXPECT_EQ(page->ResultText(), "Worked on 1 element(s).");
  ElemPalette()->SelectPage(1);
  EXPECT_TRUE(boards()->GetItem(T::kSetShape)->IsEnabled()) << "a new page object, the paneling still held";
  // The second toggle closes the palette and returns false; the held paneling goes with it.
  ASSERT_FALSE(ToggleToolPalette(kPalElement, 1));
  EXPECT_TRUE(BoardProfile().current.IsEmpty());
}

// All or nothing under every single host failure. The commands run as the page runs
// them, their failure thrown rather than alerted (an alert shows the element a failure
// names, selecting it).
struct ProfileSweep : ProfilePage {
  static SpTest::SweepOptions Options() {
    SpTest::SweepOptions options;
    options.undoable = false;  // the page makes its own undo step
    return options;
  }
  // The page item's command: success when the result line says so.
  SpTest::SweepReport SweepItem(short item, const std::string& success) {
    return SpTest::Sweep(
        Test(),
        [&](std::string& result) {
          // This code runs many times. A run that failed before it asked for the point has left
          // its click in the queue, so a new one is added just when none is waiting.
          if (item == T::kToFill && SpSystem::PendingClicks() == 0) SpSystem::QueueClick(1, 1);
          // Cleared first, or a failed run would still show the success text of the run before and
          // count as done.
          Page().ShowResult("");
          RunBoardProfileCommandX(Settings().Services(), item);
          result = Page().ResultText();
          return result == success;
        },
        Options());
  }
};

TEST_F(ProfileSweep, SetShape) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.4)), b = MakeBoard(Rect(1.2, 0, 2.4, 2.4));
  Page();
  Select({a, b});
  Hold(kTwoPanels);
  const SpTest::SweepReport r = SweepItem(T::kSetShape, "Worked on 2 element(s).");
  // A sweep in which no failure was ever triggered would prove nothing, so at least one is
  // required.
  EXPECT_GT(r.failures, 0u);
}

TEST_F(ProfileSweep, StackingHeight) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.4), kOnePanel), b = MakeBoard(Rect(1.2, 0, 2.4, 2.4), kOnePanel);
  Page();
  Select({a, b});
  DG::User::SetValue(Page(), T::kStacking, 0.2);
  // Entering 0.2 has already changed both boards. The undo puts them back to 0.12 while the edit
  // keeps its 0.2, so the sweep starts from unchanged boards and calls the page's setting
  // directly, expecting 2 boards.
  ASSERT_EQ(Host().Undo(), NoError);
  // The edit's value does not change again: the page's run of it is swept.
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] { return Page().ApplyBoardSetting(1) == 2; }, Options());
  EXPECT_GT(r.failures, 0u);
}

TEST_F(ProfileSweep, DrawingAPaneling) {
  // Opens the page as well. No selection is needed, since drawing takes the held paneling and a
  // clicked point.
  Hold(kTwoPanels);
  const SpTest::SweepReport r = SweepItem(T::kToFill, "Worked on 8 element(s).");
  EXPECT_GT(r.failures, 0u);
}

}  // namespace
