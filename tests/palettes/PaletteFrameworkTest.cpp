// The palette set, hot keys and help, titles, page selection, idle reloads and disposal.
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <stdexcept>

#include "Core/BlocksXml.hpp"
#include "CoreFixture.hpp"
#include "DG/User.hpp"
#include "Palettes/ToolPaletteMain.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/Shell.hpp"

namespace {

// Drives palettes with simulated keys, clicks, idle notices and a settable clock, then checks
// titles, logs, recorded commands and open state. The two test palettes each hand SelectPageCommon
// a static function that builds their one page, and the page records what reaches it. A page's
// dialog resource has to be registered before its palette selects the page. Palettes are made with
// plain new and ended by SendCloseRequest, which closes them but leaves the object to the garbage
// collector.
constexpr Int32 kTestPageRes = 9101;

// A palette with one page of two buttons, whose keys run the buttons' commands.
class TestPage : public CFrameToolChild {
 public:
  // The all-zero entry ends the table. The two real entries name the commands 1 and 2, which are
  // also the ids of the buttons.
  static constexpr SHotKey kKeys[] = {
      {1, 'A', DG::Key::Alt, 0, 0}, {2, 'B', DG::Key::Alt, DG::Key::Shift, 0}, {0, 0, 0, 0, 0}};
  TestPage(CFrameToolPaletteBase& palette, DG::TabControl& tab, bool throwOnRefresh)
      : CFrameToolChild(palette, tab, kTestPageRes, kKeys), one_(*this, 1), two_(*this, 2), throw_(throwOnRefresh) {}
  void DoCommand(Int32 id) override { commands.push_back(id); }
  void ShowPageHelp() override { Settings().ShowHelp("sptest"); }
  // Throws only when asked to, so that a test can see a page selection survive a failing refresh.
  void RefreshPage() override {
    if (throw_) throw std::runtime_error("refresh failed");
  }
  std::vector<Int32> commands;
  DG::Button one_, two_;

 private:
  bool throw_;
};

class TestPalette : public CFrameToolPaletteBase {
 public:
  // The flag must outlive the palette: the destructor writes it, and that runs only when the
  // collector deletes the closed palette.
  explicit TestPalette(bool* destroyed, bool throwOnRefresh = false)
      : CFrameToolPaletteBase(Settings().Services(), "{9E2D0B55-3A0C-4C7D-8E11-5B1C7F4A0D21}", "Test", 200, 40),
        tab_(*this, DG::Rect(0, 40, 200, 41)),
        destroyed_(destroyed),
        throw_(throwOnRefresh) {}
  ~TestPalette() override { *destroyed_ = true; }
  void ReselectPage(const CFrameSettingsBlock*) override { SelectPage(); }
  void SelectPage() {
    bool throws = throw_;
    // The builders are static and see only the base palette, so throw_ cannot be read there; the
    // choice between them is made here instead.
    SelectPageCommon(1, tab_, 40, Frs1::kMainPage, throws ? &BuildThrowing : &Build);
  }
  // The page goes first, while tab_ still exists, and its hot keys go with it; the base then
  // detaches the rest.
  void DetachObservers() override {
    RemovePage(tab_);
    CFrameToolPaletteBase::DetachObservers();
  }
  // The cast is unchecked. It holds because both builders make a TestPage, and it needs a current
  // page, so call it after SelectPage and before the close.
  TestPage& Page() { return static_cast<TestPage&>(*CurrentPage()); }

 private:
  static CFrameToolChild* Build(CFrameToolPaletteBase& p, DG::TabControl& tab, int&) {
    return new TestPage(p, tab, false);
  }
  static CFrameToolChild* BuildThrowing(CFrameToolPaletteBase& p, DG::TabControl& tab, int&) {
    return new TestPage(p, tab, true);
  }
  DG::SimpleTab tab_;
  bool* destroyed_;
  bool throw_;
};

struct Framework : coretest::CoreFixture {
  // The base fixture is set up first because the language record, the palette set and the settings
  // used here rest on it. The item ids 1 and 2 must match those TestPage binds its buttons to.
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    EnvOwn().InitLanguageRecord();
    InstallPaletteSet(Settings().Services());
    DG::DialogResource page;
    page.id = kTestPageRes;
    page.width = 200;
    page.height = 60;
    page.items[1] = {DG::Rect(0, 0, 50, 20), "one"};
    page.items[2] = {DG::Rect(60, 0, 110, 20), "two"};
    DG::RegisterDialogResource(page);
  }
  // Events start before the page is selected. The caller gets a plain pointer but must not delete
  // it; closing the palette hands it to the collector.
  TestPalette* OpenTestPalette(bool throwOnRefresh = false) {
    auto* palette = new TestPalette(&destroyed, throwOnRefresh);
    palette->StartEvents();
    palette->SelectPage();
    return palette;
  }
  bool destroyed = false;
};

// With 0 as the second argument ToggleToolPalette only asks, and true means closed; with 1 it
// toggles, and true means it has opened. One full round for a type therefore reads true, true,
// false, false, true.
TEST_F(Framework, ToggleEveryPaletteType) {
  for (int type = 0; type <= 7; ++type) {
    SCOPED_TRACE(type);
    // The foundation palette joins the set with its own library, not linked here.
    if (type == kPalFoundation) {
      EXPECT_FALSE(ToggleToolPalette(type, 1));
      continue;
    }
    EXPECT_TRUE(ToggleToolPalette(type, 0)) << "closed";
    EXPECT_TRUE(ToggleToolPalette(type, 1)) << "a toggle that opens answers true";
    EXPECT_FALSE(ToggleToolPalette(type, 0)) << "open";
    EXPECT_FALSE(ToggleToolPalette(type, 1)) << "a toggle that closes answers false";
    EXPECT_TRUE(ToggleToolPalette(type, 0));
  }
  // Just outside 0 to 7 on both sides, and far outside. An unknown type answers false even to the
  // question, so false alone does not prove that a palette is open.
  for (int type : {-1, 8, 100}) {
    EXPECT_FALSE(ToggleToolPalette(type, 0));
    EXPECT_FALSE(ToggleToolPalette(type, 1));
  }
  EXPECT_TRUE(DG::Palette::GetOpenPalettes().empty());

  // The modifier state is shared, so it is released again before the last two questions; they then
  // show that the machining palette opened and the plank palette stayed closed.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, true);
  EXPECT_TRUE(ToggleToolPalette(kPalPlank, 1));
  EXPECT_FALSE(ToggleToolPalette(kPalPlank, 0)) << "with Ctrl, type 1 asks about the machining palette";
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, false);
  EXPECT_FALSE(ToggleToolPalette(kPalMachining, 0));
  EXPECT_TRUE(ToggleToolPalette(kPalPlank, 0));
}

// A page hears its items through the framework alone: the items it hands to
// Observe reach DoCommand (a click, by the button's id, as its key does) and
// ItemEdited (any other change, by the item's id); an item it did not hand over
// is not heard, and what its handling throws is shown and stays in the event.
class ItemsPage : public CFrameToolChild {
 public:
  // One above the other page's resource, 9102, so that registering it does not replace that one.
  static constexpr Int32 kRes = kTestPageRes + 1;
  enum Item : short { kDo = 1, kBox = 2, kGap = 3, kQuiet = 4 };
  ItemsPage(CFrameToolPaletteBase& palette, DG::TabControl& tab)
      : CFrameToolChild(palette, tab, kRes, nullptr), do_(*this, kDo), box_(*this, kBox), gap_(*this, kGap),
        quiet_(*this, kQuiet) {
    // Done in the body, once the item members exist, as their addresses are handed over. quiet_ is
    // left out on purpose.
    Observe({&do_, &box_, &gap_});
  }
  void DoCommand(Int32 id) override { commands.push_back(id); }
  void ShowPageHelp() override {}
  void RefreshPage() override {}
  std::vector<Int32> commands;
  std::vector<short> edited;

 protected:
  // The id is recorded before the throw, so a refused edit still counts as heard: -0.5 in the gap
  // field adds a third entry and then throws.
  void ItemEdited(short id) override {
    edited.push_back(id);
    if (id == kGap && gap_.GetValue() < 0) throw std::runtime_error("no negative gap");
  }

 private:
  DG::Button do_;
  DG::CheckBox box_;
  DG::LengthEdit gap_;
  DG::CheckBox quiet_;
};

class ItemsPalette : public CFrameToolPaletteBase {
 public:
  ItemsPalette()
      : CFrameToolPaletteBase(Settings().Services(), "{5C0B9A1E-7F3D-4E21-9A6B-2D8C4E1F7A30}", "Items", 200, 40),
        tab_(*this, DG::Rect(0, 40, 200, 41)) {}
  void ReselectPage(const CFrameSettingsBlock*) override {}
  void SelectPage() { SelectPageCommon(1, tab_, 40, Frs1::kMainPage, &Build); }
  void DetachObservers() override {
    RemovePage(tab_);
    CFrameToolPaletteBase::DetachObservers();
  }
  ItemsPage& Page() { return static_cast<ItemsPage&>(*CurrentPage()); }

 private:
  static CFrameToolChild* Build(CFrameToolPaletteBase& p, DG::TabControl& tab, int&) { return new ItemsPage(p, tab); }
  DG::SimpleTab tab_;
};

TEST_F(Framework, APageHearsTheItemsItObservesByTheirIds) {
  DG::DialogResource resource;
  resource.id = ItemsPage::kRes;
  resource.width = 200;
  resource.height = 100;
  // The ids 1 to 4 are those of the Item enum. Rows are 20 apart and 18 high, so item 2 spans 40
  // to 58.
  for (short id = 1; id <= 4; ++id) resource.items[id] = {DG::Rect(0, 20 * id, 50, 20 * id + 18), "item"};
  DG::RegisterDialogResource(resource);
  auto* palette = new ItemsPalette();
  palette->StartEvents();
  palette->SelectPage();
  ItemsPage& page = palette->Page();
  DG::User::Click(page, ItemsPage::kDo);
  DG::User::Check(page, ItemsPage::kBox, true);
  DG::User::SetValue(page, ItemsPage::kGap, 0.5);
  DG::User::Check(page, ItemsPage::kQuiet, true);
  EXPECT_EQ(palette->Page().commands, (std::vector<Int32>{ItemsPage::kDo}));
  EXPECT_EQ(palette->Page().edited, (std::vector<short>{ItemsPage::kBox, ItemsPage::kGap})) << "the quiet box is not heard";

  // Queued before the edit, because the alert comes up while SetValue is still running and needs
  // its answer then.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);  // the alert showing the failure
  const std::size_t shown = SpSystem::MessageBoxLog().size();
  EXPECT_NO_THROW(DG::User::SetValue(page, ItemsPage::kGap, -0.5));
  EXPECT_EQ(SpSystem::MessageBoxLog().size(), shown + 1) << "the failure is shown";
  EXPECT_EQ(palette->Page().edited.size(), 3u);
  palette->SendCloseRequest();
}

TEST_F(Framework, PageKeysAndTheHelpKey) {
  TestPalette* palette = OpenTestPalette();
  EXPECT_EQ(palette->GetHotKeyCount(), 3) << "two entries and Alt+Shift+F1";
  EXPECT_TRUE(DG::User::PressHotKey(*palette, 'A', DG::Key::Alt));
  EXPECT_TRUE(DG::User::PressHotKey(*palette, 'B', DG::Key::Alt | DG::Key::Shift));
  EXPECT_EQ(palette->Page().commands, (std::vector<Int32>{1, 2}));
  // A disabled button's key still answers true, but its command does not run, so the count stays
  // at 2.
  palette->Page().two_.Disable();
  EXPECT_TRUE(DG::User::PressHotKey(*palette, 'B', DG::Key::Alt | DG::Key::Shift)) << "swallowed";
  EXPECT_EQ(palette->Page().commands.size(), 2u);

  // An idle notice makes the help key ready again. The clock moves on by 5000 between the next two
  // presses to show that time alone does not.
  DG::User::Idle(*palette);
  EXPECT_TRUE(DG::User::PressHotKey(*palette, DG::Key::F1, DG::Key::Alt | DG::Key::Shift));
  Host().GetClock().Advance(5000);
  EXPECT_TRUE(DG::User::PressHotKey(*palette, DG::Key::F1, DG::Key::Alt | DG::Key::Shift));
  EXPECT_EQ(SpSystem::ShellOpenLog().size(), 1u) << "twice without idle: once";
  DG::User::Idle(*palette);
  EXPECT_TRUE(DG::User::PressHotKey(*palette, DG::Key::F1, DG::Key::Alt | DG::Key::Shift));
  EXPECT_EQ(SpSystem::ShellOpenLog().size(), 2u);
  palette->SendCloseRequest();
  EXPECT_EQ(palette->GetHotKeyCount(), 0) << "the page's keys go with the page";
}

TEST_F(Framework, TitlesShowTheAutomationAndThePlane) {
  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  CFrameToolPaletteMain* main = MainPalette();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetTitle(), "Sparvik, Alt+Shift+F1 Help");
  // The first three numbers have length 1 (0.36 + 0.64) and the third is not 0, so the plane is
  // tilted; the vertical one below has 0 there.
  const double tilted[4] = {0, 0.6, 0.8, 0};
  Settings().SetDrawingPlane(tilted);
  EXPECT_EQ(main->GetTitle(), "Drawing plane on - Sparvik, Alt+Shift+F1 Help");
  Settings().SetUpdateAutomationOff(true);
  EXPECT_EQ(main->GetTitle(), "Update automation off - Sparvik, Alt+Shift+F1 Help") << "also with a plane";
  // Switched back first, since the automation text takes the place of the plane's and would hide
  // what the vertical plane does to the title.
  Settings().SetUpdateAutomationOff(false);
  const double vertical[4] = {1, 0, 0, 0};
  Settings().SetDrawingPlane(vertical);
  EXPECT_EQ(main->GetTitle(), "Sparvik, Alt+Shift+F1 Help") << "a vertical plane does not mark it";
}

TEST_F(Framework, AThrowingRefreshIsLoggedAndTheSelectionGoesOn) {
  TestPalette* palette = OpenTestPalette(true);
  ASSERT_NE(palette->CurrentPage(), nullptr);
  EXPECT_NE(LogText().find("Sparvik exception std::runtime_error: refresh failed"), std::string::npos) << LogText();
  // 40 for the palette's own part plus the 60 of the page resource.
  EXPECT_EQ(palette->GetClientHeight(), 100) << "laid out below its buttons";
  palette->SendCloseRequest();
}

// The palette can still be asked after the close request, as it is deleted only in Collect; after
// that the pointer must not be used.
TEST_F(Framework, AClosedPaletteIsFreedByTheGarbageCollector) {
  TestPalette* palette = OpenTestPalette();
  palette->SendCloseRequest();
  EXPECT_FALSE(palette->IsOpen());
  EXPECT_FALSE(destroyed) << "not before the collector runs";
  GS::defaultGarbageCollector.Collect();
  EXPECT_TRUE(destroyed);
}

TEST_F(Framework, AnIdlePaletteTakesInTheChangedMaterialsFileAtMostOnceASecond) {
  XMLItem::SetGlobalOptions(true, false, true);
  const std::string path = GetUserSettingsPath(Settings().Block(), kBlocksFileName);
  Int32 stamp = 0;  // each write moves the file's time on by a minute
  // Writes the file with one material and sets its time by hand, as two writes within one second
  // could otherwise carry the same time. The first stamp is the file's own time plus 60, later
  // ones add 60 more. A failed ASSERT in here leaves only the lambda, not the test.
  auto write = [&](const char* id) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // time is read and set.
    std::ofstream(path) << "<sparvik><materials><material id=\"" << id
                        << "\" shape=\"rect\" thickness=\"0.045\" height=\"0.095\"/></materials></sparvik>";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    stamp = stamp == 0 ? Int32(st.st_mtime) + 60 : stamp + 60;
    struct utimbuf later {
      stamp, stamp
    };
    ASSERT_EQ(::utime(path.c_str(), &later), 0);
  };
  write("first");
  Blocks().Load(true);
  const CFrameMaterialRef held = Blocks().FindMaterial("first");
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  CFrameToolPaletteMain* main = MainPalette();
  ASSERT_NE(main, nullptr);

  write("second");
  DG::User::Idle(*main);
  EXPECT_EQ(Blocks().FindMaterial("second"), nullptr) << "the file was read less than a second ago";
  // Exactly 1000 after the load is still too early; the reload needs more than that, and the 1
  // added below brings it to 1001.
  Host().GetClock().Advance(1000);
  DG::User::Idle(*main);
  EXPECT_EQ(Blocks().FindMaterial("second"), nullptr);
  Host().GetClock().Advance(1);
  DG::User::Idle(*main);
  EXPECT_NE(Blocks().FindMaterial("second"), nullptr) << "reloaded on the idle after a second";
  EXPECT_EQ(Blocks().FindMaterial("first"), nullptr);
  EXPECT_EQ(held->id, "first") << "a holder keeps its material across the reload";
  EXPECT_EQ(MainPalette(), main);
  EXPECT_NE(main->CurrentPage(), nullptr) << "the refreshed palette keeps a page";

  write("third");
  Host().GetClock().Advance(500);
  DG::User::Idle(*main);
  EXPECT_EQ(Blocks().FindMaterial("third"), nullptr) << "the reload counts as the last read";
  // 500 + 501 makes 1001 since the last reload, again just past the limit.
  Host().GetClock().Advance(501);
  DG::User::Idle(*main);
  EXPECT_NE(Blocks().FindMaterial("third"), nullptr);
  EXPECT_EQ(LogText(), "");
}

TEST_F(Framework, ModalDialogsGetTheHelpKeyOnlyWithAnAnchor) {
  DG::ModalDialog withHelp("Joint settings", 300, 200);
  CFrameModalDlgHelp help(Settings().Services(), withHelp, "spdlgjoint");
  help.OnOpened(withHelp);
  EXPECT_EQ(withHelp.GetTitle(), "Joint settings, Alt+Shift+F1 Help");
  EXPECT_EQ(withHelp.GetHotKeyCount(), 1);
  // The notices are sent straight to the dialog, which is never run here. The idle comes before
  // the key, as in the palette test.
  withHelp.SendIdle();  // the dialog's own notices, as while it runs
  EXPECT_TRUE(withHelp.SendHotKey(withHelp.FindHotKey(DG::Key::F1, DG::Key::Alt | DG::Key::Shift)));
  ASSERT_EQ(SpSystem::ShellOpenLog().size(), 1u);
  EXPECT_NE(SpSystem::ShellOpenLog()[0].find("#spdlgjoint"), std::string::npos);

  DG::ModalDialog plain("Plain", 300, 200);
  // Without an anchor neither the title nor the hot keys change, even though OnOpened is called.
  CFrameModalDlgHelp none(Settings().Services(), plain, nullptr);
  none.OnOpened(plain);
  EXPECT_EQ(plain.GetTitle(), "Plain");
  EXPECT_EQ(plain.GetHotKeyCount(), 0);
}

}  // namespace
