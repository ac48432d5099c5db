// The plank palette's convert, cut-and-join and join-ends pages driven by the
// scripted user: what a fresh page shows, settings kept through a page switch and
// the palette's close, each page's command reaching its operation, and the texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Lifecycle.hpp"
#include "DG/ScriptError.hpp"
#include "DG/User.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/JointAdjust.hpp"
#include "Plank/OpAppliers.hpp"
#include "Palettes/ConvertTool.hpp"
#include "Palettes/CutTool.hpp"
#include "Palettes/JoinEndTool.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpSystem/Shell.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
// First part of the address that Ref() builds for an item on the open page; the page's own item id
// comes last.
constexpr short kTab = 12;

// Fixture for tests of one palette at a time. Show() must run before any helper that reads or
// drives an item, since those go through the palette pointer and its current page.
struct PlankPages : coretest::TimberFixture {
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    InstallPaletteSet(Settings().Services());
    ASSERT_EQ(LogsNotify().Install(), NoError);
    // The reset stands before the two installs, so that each test starts from the same set of
    // appliers whatever ran before it.
    ResetOpAppliers();
    InstallCutApplier();
    InstallJoinExecutors();
  }
  // Undoes the fixture's own setup first and leaves the base class for last, the reverse of SetUp.
  void TearDown() override {
    SpSystem::ClearMessageBoxes();
    ResetOpAppliers();
    coretest::TimberFixture::TearDown();
  }
  // Opens the palette (when closed) on page n by its button.
  void Show(int n) {
    // The toggle would close a palette that is already open, as Close() relies on, so it is called
    // only when there is none.
    if (GetPlankPalette() == nullptr) {
      ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
    }
    palette = GetPlankPalette();
    // The page number is also the item id of its button, so n serves both here and in the stored
    // page setting checked next.
    DG::User::Check(*palette, DG::ItemRef(static_cast<short>(n)), true);
    ASSERT_EQ(Settings().Block().GetInt(Frs1::kPlankPage), n);
  }
  void Close() {
    // The toggle returns whether the palette is open afterwards, so false is the answer expected
    // from closing.
    EXPECT_FALSE(ToggleToolPalette(kPalPlank, 1));
    ASSERT_EQ(GetPlankPalette(), nullptr);
    palette = nullptr;
  }
  template <class Page>
  Page& Current() {
    // The cast doubles as a check: tests call Current<Page>() without using the result just to
    // assert which page class is showing.
    auto* page = dynamic_cast<Page*>(palette->CurrentPage());
    EXPECT_NE(page, nullptr);
    return *page;
  }
  // Looks the item up on the current page at each call, so an id must belong to the page shown
  // last.
  DG::Item& Item(short id) { return *palette->CurrentPage()->GetItem(id); }
  std::string Text(short id) { return Item(id).GetText(); }
  // This and the three readers below cast without a check, so the caller must pass the id of a
  // control of the matching kind.
  double Value(short id) { return static_cast<DG::RealEdit&>(Item(id)).GetValue(); }
  short Entry(short id) { return static_cast<DG::PopUp&>(Item(id)).GetSelectedItem(); }
  bool Selected(short id) { return static_cast<DG::RadioButton&>(Item(id)).IsSelected(); }
  bool Checked(short id) { return static_cast<DG::CheckItem&>(Item(id)).IsChecked(); }
  DG::ItemRef Ref(short id) { return DG::ItemRef::OnPage(kTab, 1, id); }
  // Click and Set go through the scripted user, as a person's input would. Some tests instead
  // change the control itself, to see what is written later when the page goes.
  void Click(short id) { DG::User::Click(*palette, Ref(id)); }
  void Set(short id, double v) { DG::User::SetValue(*palette, Ref(id), v); }
  // Selects in the host; the page hears of it through the host's notification.
  void Select(const std::vector<API_Guid>& guids) { Host().UserSelect(guids); }
  // Fills a new list on each call, so the count follows what the last command created or deleted.
  std::size_t Count(Int32 type) {
    kl::CElemListHolder list;
    list.Fill(type, 0, true);
    return list.Count();
  }
  static double Length(const API_Guid& guid) {
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(guid, true);
    // A guid that gives no plank yields -1, which no real length equals, so the comparison fails
    // in the test instead of reading a null handler.
    return plank != nullptr ? plank->GetLength() : -1;
  }
  static std::string LastMessage() {
    // An empty log gives an empty string, because back() must not be called on an empty container.
    return SpSystem::MessageBoxLog().empty() ? std::string() : SpSystem::MessageBoxLog().back().text;
  }
  // A plank of 0.045 by 0.095 with its angle in radians. The length is not passed; the tests count
  // on 2.0.
  API_Guid Plank(double x, double y, double angle = 0) {
    return Test().Create(SpHost::MakeObject(timber, {x, y}, angle, 0.045, 0.095));
  }
  // Set by Show() and null before it and after Close(). A closed palette's pointer must not be
  // kept, so Show() fetches it again each time.
  CFrameToolPalette* palette = nullptr;
};

TEST_F(PlankPages, EachPageHasItsResourceKeysAndHelp) {
  struct Case {
    int n;
    const char* title;
    const char* anchor;
    int keys;  // the page's hot keys and Alt+Shift+F1
  };
  // The counts match the keys pressed in the tests below: Alt+3 on the convert page, Alt+3 and
  // Alt+4 on the cut page, Alt+2 and Alt+3 on the join page, each plus the help key.
  const Case cases[] = {{2, "Convert to planks", "#sppalplankconv", 2},
                        {3, "Cut and join", "#sppalplankcut", 3},
                        {4, "Join ends", "#sppalplankjoin", 3}};
  // The palette stays open through the loop, so the key count also shows that a page takes its
  // keys with it: keys left over from page 2 would push page 3 above 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Show(c.n);
    EXPECT_EQ(palette->CurrentPage()->GetTitle(), c.title);
    EXPECT_EQ(palette->GetHotKeyCount(), c.keys);
    // The log keeps growing across the cases, so its size is compared with the one taken here.
    // Anything opened by the idle call would also break the count.
    const std::size_t opened = SpSystem::ShellOpenLog().size();
    Host().GetClock().Advance(5000);
    DG::User::Idle(*palette);
    EXPECT_TRUE(DG::User::PressHotKey(*palette, DG::Key::F1, DG::Key::Alt | DG::Key::Shift));
    ASSERT_EQ(SpSystem::ShellOpenLog().size(), opened + 1);
    EXPECT_NE(SpSystem::ShellOpenLog().back().find(c.anchor), std::string::npos) << SpSystem::ShellOpenLog().back();
  }
}

// --- convert ------------------------------------------------------------------------------------

TEST_F(PlankPages, ConvertFreshPageAndItsStates) {
  Show(2);
  Current<CFrameConvertTool>();
  EXPECT_EQ(palette->CurrentPage()->GetTitle(), "Convert to planks");
  EXPECT_EQ(Text(CFrameConvertTool::kTargets), "Please select target elements");
  // This reference is used down to the end of the test, which works because the page is only
  // refreshed and never switched or closed.
  auto& type = static_cast<DG::PopUp&>(Item(CFrameConvertTool::kType));
  ASSERT_EQ(type.GetItemCount(), 6);
  EXPECT_EQ(type.GetItemText(1), "C24-45x145");
  // Popup entries count from 1, so this is the C24-45x145 entry read just above.
  EXPECT_EQ(Entry(CFrameConvertTool::kType), 1);
  auto& adjust = static_cast<DG::PopUp&>(Item(CFrameConvertTool::kAdjust));
  ASSERT_EQ(adjust.GetItemCount(), 3);
  EXPECT_EQ(adjust.GetItemText(3), "Bottom");
  EXPECT_EQ(Entry(CFrameConvertTool::kAdjust), 1);
  EXPECT_FALSE(Checked(CFrameConvertTool::kDelete));
  EXPECT_TRUE(Selected(CFrameConvertTool::kToLayer));
  EXPECT_TRUE(Selected(CFrameConvertTool::kSmaller));
  EXPECT_FALSE(Item(CFrameConvertTool::kOwnLayer).IsEnabled()) << "only when the sources go";
  EXPECT_TRUE(Item(CFrameConvertTool::kLayer).IsEnabled());

  // The own-layer choice depends on the delete box, and the layer control on the own-layer choice,
  // so the states are checked in that order.
  DG::User::Check(*palette, Ref(CFrameConvertTool::kDelete), true);
  EXPECT_TRUE(Item(CFrameConvertTool::kOwnLayer).IsEnabled());
  Click(CFrameConvertTool::kOwnLayer);
  EXPECT_FALSE(Item(CFrameConvertTool::kLayer).IsEnabled()) << "the source's own layer";
  DG::User::Check(*palette, Ref(CFrameConvertTool::kDelete), false);
  // Clearing the delete box must also move the choice away from own layer, or a disabled button
  // would stay selected.
  EXPECT_TRUE(Selected(CFrameConvertTool::kToLayer)) << "kept sources: onto the chosen layer";
  EXPECT_FALSE(Item(CFrameConvertTool::kOwnLayer).IsEnabled());
  EXPECT_TRUE(Item(CFrameConvertTool::kLayer).IsEnabled());

  // A stored plank type is found without regard to case.
  CFrameConvertSettings stored;
  // Differs from the second entry, C24-45x95, in the case of both the C and the x.
  stored.plankType = "c24-45X95";
  WriteConvertSettings(Settings().Services(), stored);
  // Makes the open page read the stored block again, without a page switch.
  palette->CurrentPage()->RefreshPage();
  EXPECT_EQ(Entry(CFrameConvertTool::kType), 2);

  // Without materials the type popup says so; the layer comes from the plank defaults.
  SpHost::Attribute planks;
  std::strcpy(planks.rec.header.name, "Planks");
  const Int32 layer = Host().MutableDb().AddAttribute(HostAttrType::Layer, planks);
  // Empties the stored settings, so that the layer found below comes from the plank defaults and
  // not from an earlier choice.
  Settings().SetCfgBlock(kConvertSettingsTag, 0, 0, nullptr, 1);
  LoadBlocks(R"(<sparvik><materials/><settings><plankdefaults defaultlayer="Planks"/></settings></sparvik>)");
  palette->CurrentPage()->RefreshPage();
  // The single entry is the message itself, so the popup is not left empty when there are no
  // materials.
  ASSERT_EQ(type.GetItemCount(), 1);
  EXPECT_EQ(type.GetItemText(1), "SparvikBlocks.xml missing");
  // The defaults give the layer by name while the control holds its attribute index, so "Planks"
  // has to resolve to the index returned when it was added.
  EXPECT_EQ(static_cast<DG::UserControl&>(Item(CFrameConvertTool::kLayer)).GetValue(), layer);
}

TEST_F(PlankPages, ConvertSettingsSurviveAPageSwitchAndTheClose) {
  SpHost::Attribute planks;
  std::strcpy(planks.rec.header.name, "Planks");
  const Int32 layer = Host().MutableDb().AddAttribute(HostAttrType::Layer, planks);
  Show(2);
  Set(CFrameConvertTool::kType, 2);
  Set(CFrameConvertTool::kAdjust, 3);
  // The control takes the attribute index, but the block stores the name, as the check of
  // layerName below shows.
  Set(CFrameConvertTool::kLayer, layer);
  Click(CFrameConvertTool::kGreater);
  CFrameConvertSettings stored;
  // Read while the page is still open: each choice made by the user is stored at once, without
  // waiting for a switch or a close.
  ASSERT_TRUE(ReadConvertSettings(Settings().Services(), stored));
  EXPECT_EQ(stored.plankType, "C24-45x95");
  EXPECT_EQ(stored.adjustHeight, 3);
  EXPECT_TRUE(stored.toLayer);
  EXPECT_TRUE(stored.greaterToWidth);
  EXPECT_EQ(stored.layerName, "Planks");
  // Ticked before the own-layer click, because that button is disabled while the sources are kept.
  DG::User::Check(*palette, Ref(CFrameConvertTool::kDelete), true);
  Click(CFrameConvertTool::kOwnLayer);

  // Page 4 takes the place of the convert page, so what page 2 shows afterwards has to come from
  // the stored settings.
  Show(4);
  Show(2);
  EXPECT_EQ(Entry(CFrameConvertTool::kType), 2);
  EXPECT_EQ(Entry(CFrameConvertTool::kAdjust), 3);
  EXPECT_TRUE(Checked(CFrameConvertTool::kDelete));
  EXPECT_TRUE(Selected(CFrameConvertTool::kOwnLayer));
  EXPECT_TRUE(Selected(CFrameConvertTool::kGreater));
  EXPECT_EQ(static_cast<DG::UserControl&>(Item(CFrameConvertTool::kLayer)).GetValue(), layer);

  // The last choice reaches the block when the page goes with the palette.
  static_cast<DG::RadioButton&>(Item(CFrameConvertTool::kSmaller)).Select();
  Close();
  ASSERT_TRUE(ReadConvertSettings(Settings().Services(), stored));
  EXPECT_FALSE(stored.greaterToWidth);
  Show(2);
  EXPECT_TRUE(Selected(CFrameConvertTool::kSmaller));
  EXPECT_TRUE(Checked(CFrameConvertTool::kDelete));
}

TEST_F(PlankPages, ConvertTurnsTheSelectedWallIntoAPlank) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5));
  Show(2);
  Select({wall});
  EXPECT_EQ(Text(CFrameConvertTool::kTargets), "ArchiCAD selection(1 elements)");
  DG::User::Check(*palette, Ref(CFrameConvertTool::kDelete), true);
  Click(CFrameConvertTool::kOwnLayer);
  // Alt+3 runs the same command as the kDo button clicked further down.
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  EXPECT_EQ(Text(CFrameConvertTool::kResult), "Created 1 planks");
  EXPECT_EQ(Count(HostElemType::Object), 1u);
  EXPECT_EQ(Count(HostElemType::Wall), 0u) << "the original went";
  // Must hold before selection[0] is read here and in the length check below.
  ASSERT_EQ(Host().Db().selection.size(), 1u) << "the new plank is selected";
  // The wall runs from x = 0 to x = 4, so the plank made from it is 4 long.
  EXPECT_NEAR(Length(Host().Db().selection[0]), 4, 1e-6);

  // Nothing selected: nothing made.
  Select({});
  // The selection had to be emptied first, since the previous run left its new plank selected. The
  // text changing to 0 shows that this run wrote its own result.
  Click(CFrameConvertTool::kDo);
  EXPECT_EQ(Text(CFrameConvertTool::kResult), "Created 0 planks");
  EXPECT_EQ(Count(HostElemType::Object), 1u);
}

// --- cut and join -------------------------------------------------------------------------------

TEST_F(PlankPages, CutFreshPageAndItsTexts) {
  Show(3);
  Current<CFrameCutTool>();
  auto& joint = static_cast<DG::PopUp&>(Item(CFrameCutTool::kJoint));
  ASSERT_EQ(joint.GetItemCount(), 2) << "no scarf on this page";
  // Reads the text of whichever entry is selected, so the check does not depend on where the
  // perpendicular cut stands in the list.
  EXPECT_EQ(joint.GetItemText(Entry(CFrameCutTool::kJoint)), "Perpendicular cut");
  EXPECT_TRUE(Selected(CFrameCutTool::kDrawLine));
  EXPECT_EQ(Value(CFrameCutTool::kGap), 0);
  EXPECT_EQ(Text(CFrameCutTool::kTargets), "Searching all planks from the cutting place");
  // With nothing selected the command searches from the cutting place; a selected plank limits it
  // to the selection, and the text follows without a refresh.
  Select({Place(0, {0, 0})});
  EXPECT_EQ(Text(CFrameCutTool::kTargets), "Cut or join selected planks");
}

TEST_F(PlankPages, CutSettingsSurviveAPageSwitchAndTheClose) {
  // The operation cut dialog's fields: looking at the page keeps them.
  CFrameCutSettings dialog = CutToolSettingsFromPage({1, 2, 0});
  // A field the page does not set itself, which makes it a marker for whether the page has
  // rewritten the block.
  dialog.drillCount = 4;
  WriteCutToolSettings(Settings().Config(), dialog);
  Show(3);
  // Leaving the page untouched must not write its settings, or the 4 would be lost here.
  Show(1);
  CFrameCutSettings stored;
  ASSERT_TRUE(ReadCutToolSettings(Settings().Config(), stored));
  EXPECT_EQ(stored.drillCount, 4);

  Show(3);
  Set(CFrameCutTool::kJoint, 2);
  Click(CFrameCutTool::kClick);
  Set(CFrameCutTool::kGap, 0.004);
  ASSERT_TRUE(ReadCutToolSettings(Settings().Config(), stored));
  EXPECT_EQ(stored.mode, 2);
  EXPECT_EQ(stored.pickMode, 1);
  // Exact equality is meant: the gap is stored as entered, with no arithmetic that could round it.
  EXPECT_EQ(stored.gap, 0.004);
  EXPECT_EQ(stored.drillCount, 0) << "using the page clears the dialog's fields";
  Show(2);
  Show(3);
  EXPECT_EQ(Entry(CFrameCutTool::kJoint), 2);
  EXPECT_TRUE(Selected(CFrameCutTool::kClick));
  EXPECT_EQ(Value(CFrameCutTool::kGap), 0.004);

  // Set on the control and not through the user, so the 0.01 relies on the write made when the
  // palette closes.
  static_cast<DG::RealEdit&>(Item(CFrameCutTool::kGap)).SetValue(0.01);
  Close();
  Show(3);
  EXPECT_EQ(Value(CFrameCutTool::kGap), 0.01) << "written when the page went";
}

TEST_F(PlankPages, CutAtTheClickedPlaceAndJoinTheSelected) {
  const API_Guid a = Place(0, {0, 0});
  const API_Guid b = Place(0, {0, 1});
  Show(3);
  Click(CFrameCutTool::kClick);
  // Queued before the command because the command asks for its point while it runs. The point lies
  // 0.02 beside plank b at y = 1 and far from plank a at y = 0.
  SpSystem::QueueClick(0.5, 1.02);
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  EXPECT_EQ(Text(CFrameCutTool::kStatus), "Cut 1 pcs");
  // Two planks were placed and the cut adds one: b keeps x from 0 to 0.5 and the rest becomes a
  // new plank, while a stays 2 long.
  EXPECT_EQ(Count(HostElemType::Object), 3u);
  EXPECT_NEAR(Length(a), 2, 1e-9);
  EXPECT_NEAR(Length(b), 0.5, 1e-6);

  // Join without targets asks for them and runs nothing.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Click(CFrameCutTool::kJoin);
  EXPECT_EQ(LastMessage(), "Please select targets with ArchiCAD selection tool");
  // The status still shows the earlier cut, which proves that the join did not run.
  EXPECT_EQ(Text(CFrameCutTool::kStatus), "Cut 1 pcs");

  // Planks are 2 long, so c ends at x = 6, just where d begins, and the two can be joined end to
  // end.
  const API_Guid c = Place(0, {4, 3});
  const API_Guid d = Place(0, {6, 3});
  Select({c, d});
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '4', DG::Key::Alt));
  EXPECT_EQ(Text(CFrameCutTool::kStatus), "Joined 1 pcs");
  // Three planks after the cut plus c and d make five, and the join turns two into one.
  EXPECT_EQ(Count(HostElemType::Object), 4u);
  // Both must be back at zero after commands that took a click or showed a message, or the palette
  // would still count as busy.
  EXPECT_EQ(InteractiveInputFlag(), 0);
  EXPECT_EQ(PaletteBusyCounter(), 0);
}

// --- join ends ----------------------------------------------------------------------------------

TEST_F(PlankPages, JoinEndsGapSurvivesAPageSwitchAndTheClose) {
  Show(4);
  Current<CFrameJoinEndTool>();
  EXPECT_EQ(palette->CurrentPage()->GetTitle(), "Join ends");
  EXPECT_EQ(Value(CFrameJoinEndTool::kGap), 0);
  EXPECT_EQ(Text(CFrameJoinEndTool::kTargets), "Please select target elements");
  // The button is for the page's own marquee; a fresh page has none, so it is disabled and reads
  // "Empty".
  EXPECT_FALSE(Item(CFrameJoinEndTool::kShow).IsEnabled());
  EXPECT_EQ(Text(CFrameJoinEndTool::kShow), "Empty");
  Set(CFrameJoinEndTool::kGap, 0.003);
  CFrameJoinEndToolSettings stored;
  ASSERT_TRUE(ReadJoinEndSettings(Settings().Config(), stored));
  EXPECT_EQ(stored.gap, 0.003);
  Show(3);
  Show(4);
  EXPECT_EQ(Value(CFrameJoinEndTool::kGap), 0.003);

  static_cast<DG::RealEdit&>(Item(CFrameJoinEndTool::kGap)).SetValue(0.006);
  Close();
  ASSERT_TRUE(ReadJoinEndSettings(Settings().Config(), stored));
  EXPECT_EQ(stored.gap, 0.006) << "written when the page went";

  // A block under 8 bytes keeps the gap the page shows.
  const unsigned char shortBlock[4] = {1, 2, 3, 4};
  // The block holds 4 bytes, too few for the gap, so reading it must fail without touching the
  // control.
  Settings().SetCfgBlock(kJoinEndSettingsTag, 4, 0, shortBlock, 1);
  Show(4);
  // Set on the control without storing it, so that after the refresh 0.002 can only be the value
  // the page already showed.
  static_cast<DG::RealEdit&>(Item(CFrameJoinEndTool::kGap)).SetValue(0.002);
  palette->CurrentPage()->RefreshPage();
  EXPECT_EQ(Value(CFrameJoinEndTool::kGap), 0.002);
}

TEST_F(PlankPages, JoinEndsMeetsTheCrossingEndsInTheMarquee) {
  const API_Guid a = Plank(0, 0);
  // Runs upwards from y = -0.5 at x = 1.9 and so crosses plank a, which spans x from 0 to 2, close
  // to a's far end. Both have a short piece beyond the crossing to lose.
  const API_Guid b = Plank(1.9, -0.5, kPi / 2);
  Show(4);
  // Nothing selected: asked for targets.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Click(CFrameJoinEndTool::kDo);
  EXPECT_EQ(LastMessage(), "Please select targets with ArchiCAD selection tool");
  EXPECT_EQ(Text(CFrameJoinEndTool::kResult), "");

  // The page's marquee away from the crossing: nothing joins.
  Host().MutableDb().marqueeType = HostSelType::MarqueeHorBox;
  // A box reaching 0.5 from the origin, its last corner repeating the first to close it. The
  // crossing at x = 1.9 is well outside.
  Host().MutableDb().marquee = {{0, 0}, {-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}};
  // Alt+2 takes the host's marquee over into the page, which then keeps its own copy.
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '2', DG::Key::Alt));
  EXPECT_TRUE(Current<CFrameJoinEndTool>().HasMarquee());
  EXPECT_TRUE(Item(CFrameJoinEndTool::kShow).IsEnabled());
  EXPECT_EQ(Text(CFrameJoinEndTool::kShow), "Show");
  // Cleared so that a marquee found in the host after the Show click can only have come from the
  // page's copy.
  ASSERT_EQ(HostSelectionClear(), NoError);
  Click(CFrameJoinEndTool::kShow);
  EXPECT_EQ(Host().Db().marqueeType, HostSelType::MarqueeHorBox) << "the page's marquee back in the host";
  // Cleared again, so that the join below is limited by the page's marquee alone.
  ASSERT_EQ(HostSelectionClear(), NoError);
  Select({a, b});
  EXPECT_EQ(Text(CFrameJoinEndTool::kTargets), "ArchiCAD selection(2 elements)");
  Click(CFrameJoinEndTool::kDo);
  EXPECT_EQ(Text(CFrameJoinEndTool::kResult), "Adjusted 0 pcs");
  EXPECT_NEAR(Length(a), 2.0, 1e-9);

  // Without a marquee of its own or the host's, the crossing anywhere.
  Show(3);
  Show(4);
  EXPECT_FALSE(Current<CFrameJoinEndTool>().HasMarquee()) << "the marquee went with the page";
  // Taken after the page switches, so the difference counts the join command only: the whole
  // adjustment must be one undo step.
  const std::size_t steps = Host().UndoDepth();
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  // Finding the text at position 0 means it starts with "Adjusted". The number after it is left
  // open, except that it must not be 0.
  EXPECT_EQ(Text(CFrameJoinEndTool::kResult).rfind("Adjusted ", 0), 0u);
  EXPECT_NE(Text(CFrameJoinEndTool::kResult), "Adjusted 0 pcs");
  EXPECT_LT(Length(a), 2.0);
  EXPECT_LT(Length(b), 2.0);
}

}  // namespace
