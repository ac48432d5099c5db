// Modeless palettes: the registry of open palettes, close requests, idle events to
// all, hot keys, tab pages, and acting on a palette found by its GUID.
#include "Recorder.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens, drives and closes modeless palettes and checks the registry that finds them by GUID. A
// palette enters the registry with BeginEventProcessing and leaves it with EndEventProcessing or
// its destruction. In between, user actions, idle events and hot keys reach the attached
// observers, and a Recorder logs them for comparison. The small observer classes play client code
// that closes its own palette or runs commands for keys. Since the registry outlives a test, each
// palette opened here is ended or destroyed before its test returns.
const char* const LogGuid = "020A5A16-0C48-4A12-B444-34D2098DD3A7";
const char* const ToolGuid = "6F1C3B9A-1111-4A2B-8C3D-000000000002";

// Closes the way a tool palette does: ends event processing itself and answers
// the request as not accepted.
class SelfClosing : public DG::PanelObserver {
 public:
  explicit SelfClosing(DG::Palette& palette) : palette_(palette) { palette.Attach(*this); }
  // The palette is already closed when this answers false, so the answer means that nothing is
  // left to close, not that it should stay open. The close test expects a single "closed" entry
  // for this path.
  void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override {
    palette_.EndEventProcessing();
    *accepted = false;
  }

 private:
  DG::Palette& palette_;
};

TEST(Palettes, OpenPalettesAreFoundByGuidInAnyFormUntilTheyClose) {
  // Written in braces and lower case, while LogGuid is plain upper case: lookup compares the GUID,
  // not its spelling.
  DG::Palette log("{020a5a16-0c48-4a12-b444-34d2098dd3a7}", "Log", 400, 400);
  DG::Palette tools(ToolGuid, "Frame planks", 250, 300);
  Recorder rec;
  log.Attach(rec);
  // Constructing a palette does not register it; it is found only once it is open.
  EXPECT_EQ(DG::Palette::Find(LogGuid), nullptr);

  log.BeginEventProcessing();
  tools.BeginEventProcessing();
  EXPECT_EQ(DG::Palette::Find(LogGuid), &log);
  EXPECT_EQ(DG::Palette::Find("{020A5A16-0c48-4A12-B444-34D2098DD3A7}"), &log);
  EXPECT_TRUE(log.IsVisible());
  // The open palettes are listed from back to front, so log, opened first, moves behind tools to
  // the end of the list.
  log.BringToFront();
  EXPECT_EQ(DG::Palette::GetOpenPalettes(), (std::vector<DG::Palette*>{&tools, &log}));

  // Two palettes may share a GUID as objects; opening the second while the first is open is what
  // throws.
  DG::Palette twin(LogGuid, "Second log", 10, 10);
  EXPECT_THROW(twin.BeginEventProcessing(), std::logic_error);

  log.Hide();
  EXPECT_FALSE(log.IsShown());
  EXPECT_EQ(DG::Palette::Find(LogGuid), &log) << "hidden is still open";
  log.EndEventProcessing();
  // Ending twice is harmless, and the log shows one "closed" entry for both calls.
  log.EndEventProcessing();
  EXPECT_EQ(DG::Palette::Find(LogGuid), nullptr);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"opened", "closed"}));
  tools.EndEventProcessing();
}

TEST(Palettes, DestroyedOpenPaletteLeavesTheRegistry) {
  {
    DG::Palette tools(ToolGuid, "Frame planks", 250, 300);
    // Left open on purpose: the end of the block destroys the palette, and its destructor has to
    // take it out of the registry.
    tools.BeginEventProcessing();
  }
  EXPECT_EQ(DG::Palette::Find(ToolGuid), nullptr);
  EXPECT_TRUE(DG::Palette::GetOpenPalettes().empty());
}

TEST(Palettes, CloseRequestsCloseUnlessRefused) {
  DG::Palette tools(ToolGuid, "Frame planks", 250, 300);
  Recorder rec;
  tools.Attach(rec);
  SelfClosing closer(tools);
  tools.BeginEventProcessing();
  DG::User::RequestClose(tools, false);
  EXPECT_FALSE(tools.IsOpen());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"opened", "close requested", "closed"}));

  DG::Palette stubborn(LogGuid, "Log", 400, 400);
  Recorder refuser;
  refuser.allowClose = false;
  stubborn.Attach(refuser);
  stubborn.BeginEventProcessing();
  // The result tells whether the palette closed. One refusing observer is enough to keep it open,
  // and with that observer detached the next request succeeds.
  EXPECT_FALSE(stubborn.SendCloseRequest());
  EXPECT_TRUE(stubborn.IsOpen());
  stubborn.Detach(refuser);
  EXPECT_TRUE(stubborn.SendCloseRequest());
  EXPECT_FALSE(stubborn.IsOpen());
}

// Closes its palette on the first idle event.
class CloseOnIdle : public DG::PanelObserver {
 public:
  explicit CloseOnIdle(DG::Palette& palette) : palette_(palette) { palette.Attach(*this); }
  // Closes the palette from within the idle round, so the registry changes while SendIdleToAll is
  // still working through the open palettes.
  void PanelIdle(const DG::PanelIdleEvent&) override { palette_.EndEventProcessing(); }

 private:
  DG::Palette& palette_;
};

TEST(Palettes, IdleReachesOpenPalettesThatAskForIt) {
  DG::Palette first(LogGuid, "Closes on idle", 10, 10);
  DG::Palette second(ToolGuid, "Wants idle", 10, 10);
  DG::Palette third("6F1C3B9A-1111-4A2B-8C3D-000000000003", "No idle", 10, 10);
  DG::Palette closed("6F1C3B9A-1111-4A2B-8C3D-000000000004", "Closed", 10, 10);
  CloseOnIdle closer(first);
  Recorder rec2, rec3, rec4;
  second.Attach(rec2);
  third.Attach(rec3);
  closed.Attach(rec4);
  // The four palettes cover one case each: closed during the round, served normally, idle switched
  // off again, and idle enabled but never opened.
  for (DG::Palette* p : {&first, &second, &third, &closed}) p->EnableIdleEvent();
  third.EnableIdleEvent(false);
  first.BeginEventProcessing();
  second.BeginEventProcessing();
  third.BeginEventProcessing();

  DG::Palette::SendIdleToAll();
  EXPECT_FALSE(first.IsOpen());
  // The first palette closing itself must not make the round skip the second.
  EXPECT_EQ(rec2.log, (std::vector<std::string>{"opened", "idle"}));
  EXPECT_EQ(rec3.log, (std::vector<std::string>{"opened"}));
  EXPECT_TRUE(rec4.log.empty());
  second.EndEventProcessing();
  third.EndEventProcessing();
}

// A tool page's hot keys: a table of (key, item) registered on the palette; a key
// runs the item's command unless the item is disabled or hidden.
class HotKeyPage : public DG::PanelObserver {
 public:
  // Keys are registered on the palette while the items live on a tab page, so both panels are
  // needed. Equal indexes of the two arrays belong together: Alt+2 runs item 2 and Alt+3 runs item
  // 3.
  HotKeyPage(DG::Palette& palette, DG::Panel& items) : palette_(palette), items_(items) {
    palette.Attach(*this);
    keys_[0] = palette.RegisterHotKey('2', DG::Key::Alt);
    keys_[1] = palette.RegisterHotKey('3', DG::Key::Alt);
    items_for_[0] = 2;
    items_for_[1] = 3;
  }
  void PanelHotkeyPressed(const DG::PanelHotKeyEvent& e, bool& handled) override {
    for (int i = 0; i < 2; ++i) {
      if (e.GetKeyId() != keys_[i]) continue;
      DG::Item* item = items_.GetItem(items_for_[i]);
      // A command without an item on the panel runs as well, as there is no button that could
      // block it.
      if (item == nullptr || (item->IsEnabled() && item->IsVisible())) commands.push_back(items_for_[i]);
      // Set even when the command was held back, so the key of a disabled item is used up and not
      // passed on.
      handled = true;
    }
  }
  std::vector<short> commands;

 private:
  DG::Palette& palette_;
  DG::Panel& items_;
  short keys_[2] = {0, 0};
  short items_for_[2] = {0, 0};
};

TEST(Palettes, HotKeysRunTheirPageCommandOnlyWhileEnabled) {
  DG::Palette tools(ToolGuid, "Frame planks", 250, 300);
  DG::SimpleTab tab(tools, DG::Rect(0, 87, 250, 300));
  // The tab has to exist before its page: creating a TabPage for a missing tab throws.
  tab.AppendItem();
  DG::TabPage page(tab, 1, 250, 200);
  DG::Button doIt(page, 2);
  DG::Button show(page, 3);
  HotKeyPage keys(tools, page);
  tools.BeginEventProcessing();

  // Registering a key is not enough; the palette takes hot keys only after EnableHotKeys.
  EXPECT_THROW(DG::User::PressHotKey(tools, '2', DG::Key::Alt), DG::ScriptError) << "hot keys not enabled";
  tools.EnableHotKeys();
  EXPECT_TRUE(DG::User::PressHotKey(tools, '2', DG::Key::Alt));
  // Item 3 belongs to Alt+3, so that key is still handled but adds no command, and the list holds
  // just the 2 from the earlier press.
  show.Disable();
  EXPECT_TRUE(DG::User::PressHotKey(tools, '3', DG::Key::Alt)) << "swallowed, not passed on";
  EXPECT_EQ(keys.commands, std::vector<short>{2});
  EXPECT_THROW(DG::User::PressHotKey(tools, '2', DG::Key::Shift), DG::ScriptError) << "other modifiers";
  tools.EndEventProcessing();
}

TEST(Palettes, TabPagesSwitchAndOnlyTheSelectedPageIsShown) {
  DG::Palette tools(ToolGuid, "Frame planks", 250, 300);
  DG::SimpleTab tab(tools, 11);
  tab.AppendItem("Add");
  tab.AppendItem("Convert");
  DG::TabPage add(tab, 1, 250, 100);
  DG::TabPage convert(tab, 2, 250, 120);
  // Item numbers are counted per page, so both buttons can be number 1. OnPage(11, 1, 1) names the
  // tab control, the page and the item on it.
  DG::Button addButton(add, 1);
  DG::Button convertButton(convert, 1);
  Recorder rec;
  tab.Attach(rec);
  addButton.Attach(rec);
  convertButton.Attach(rec);
  EXPECT_THROW(DG::TabPage(tab, 2, 1, 1), std::logic_error) << "tab 2 has a page";
  EXPECT_THROW(DG::TabPage(tab, 3, 1, 1), std::logic_error) << "no tab 3";
  tools.BeginEventProcessing();

  EXPECT_TRUE(add.IsShown());
  EXPECT_FALSE(convert.IsShown());
  DG::User::Click(tools, DG::ItemRef::OnPage(11, 1, 1));
  EXPECT_THROW(DG::User::Click(tools, DG::ItemRef::OnPage(11, 2, 1)), DG::ScriptError);
  DG::User::SelectItem(tools, 11, 2);
  DG::User::Click(convert, 1);
  EXPECT_THROW(DG::User::Click(add, 1), DG::ScriptError);
  // The first click is the Add button's, the two entries for 11 come from switching tabs, and the
  // last click is the Convert button's. The refused clicks leave no entry.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"click 1", "tab 11", "changed 11", "click 1"}));

  // Deleting the first tab detaches its page; the second moves to index 1.
  tab.DeleteItem(1);
  // Index 0 means that the page sits on no tab; the object lives on but cannot be shown.
  EXPECT_EQ(add.GetTabIndex(), 0);
  EXPECT_FALSE(add.IsShown());
  EXPECT_EQ(convert.GetTabIndex(), 1);
  EXPECT_TRUE(convert.IsShown());
  // IsShown also depends on the palette, so the selected page counts as not shown while the
  // palette is hidden.
  tools.Hide();
  EXPECT_FALSE(convert.IsShown());
  tools.EndEventProcessing();
}

// What the host program does: find a palette by GUID and act on it.
TEST(Palettes, HostActsOnAPaletteFoundByGuid) {
  // Held by pointer so that the test can destroy the palette before the items and the recorder
  // declared after it.
  auto palette = std::make_unique<DG::Palette>(ToolGuid, "Frame planks", 250, 300);
  DG::CheckBox automation(*palette, 4);
  DG::TextEdit idField(*palette, 5);
  Recorder rec;
  automation.Attach(rec);
  palette->SetGrowType(DG::GrowType::VGrow);
  palette->Attach(rec);
  palette->BeginEventProcessing();

  DG::Palette* found = DG::Palette::Find(GS::Guid::Parse(ToolGuid));
  ASSERT_NE(found, nullptr);
  found->SetTitle(GS::UniString("Frame planks - Update automation off"));
  EXPECT_EQ(palette->GetTitle(), "Frame planks - Update automation off");
  DG::User::Click(*found, 4);
  DG::User::SetText(*found, 5, "W-1");
  // VGrow allows a change in height alone: 300 + 40 gives 340, while the later try to change the
  // width throws.
  DG::User::Resize(*found, 0, 40);
  EXPECT_TRUE(automation.IsChecked());
  EXPECT_EQ(idField.GetText(), "W-1");
  EXPECT_EQ(found->GetClientHeight(), 340);
  EXPECT_THROW(DG::User::Resize(*found, 10, 0), DG::ScriptError);
  // The text typed into item 5 is missing because the recorder was never attached to that field.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"opened", "check 4", "changed 4", "resized 0 40"}));

  // Code that holds only the panel's id moves items through it.
  DG::Rect rect;
  // The first pair moves the item and the second makes it larger. Item 5 was created without a
  // rectangle, so the result has right 10 + 30 = 40 and bottom 20 + 5 = 25.
  ASSERT_TRUE(DG::DGMoveGrowItem(found->GetId(), 5, 10, 20, 30, 5));
  ASSERT_TRUE(DG::DGGetItemRect(found->GetId(), 5, &rect));
  EXPECT_EQ(rect, DG::Rect(10, 20, 40, 25));
  EXPECT_FALSE(DG::DGGetItemRect(found->GetId(), 99, &rect));

  // Observers and items that go away first unlink themselves.
  const Int32 id = palette->GetId();
  palette.reset();
  EXPECT_EQ(DG::Palette::Find(ToolGuid), nullptr);
  EXPECT_FALSE(DG::DGGetItemRect(id, 5, &rect));
}

}  // namespace

namespace {

// Reset closes the palettes but does not destroy them: both objects live until the end of the
// test, and the first one's observer still gets its "closed" notice.
TEST(LibraryState, ResetClosesOpenPalettesAndForgetsAnswersResourcesAndUnits) {
  DG::Palette first(LogGuid, "Log", 400, 400);
  DG::Palette second(ToolGuid, "Frame planks", 250, 300);
  Recorder rec;
  first.Attach(rec);
  first.BeginEventProcessing();
  second.BeginEventProcessing();
  DG::ScriptedUser::Answer("Sparvik multiply").Accept();
  DG::DialogResource res;
  res.id = 7;
  DG::RegisterDialogResource(res);
  DG::DGUnitData mm;
  mm.lengthFormat = 1;
  DG::DGSetUnit(mm);

  DG::ResetLibraryState();
  EXPECT_TRUE(DG::Palette::GetOpenPalettes().empty());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"opened", "closed"}));
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
  EXPECT_EQ(DG::FindDialogResource(7), nullptr);
  DG::DGUnitData units;
  DG::DGGetUnit(&units);
  // Compared with a fresh DGUnitData instead of a number, so the check follows the default if that
  // changes.
  EXPECT_EQ(units.lengthFormat, DG::DGUnitData{}.lengthFormat);
}

}  // namespace

namespace {

// An inactive palette (while its command waits for input in the model) takes no
// user action, neither a button nor its close box; active again, it does.
TEST(Palettes, AnInactivePaletteRefusesTheUser) {
  DG::Palette tools(ToolGuid, "Frame planks", 250, 300);
  DG::Button button(tools, 1);
  Recorder rec;
  button.Attach(rec);
  tools.BeginEventProcessing();
  EXPECT_EQ(tools.GetStatus(), DG::Palette::Active);
  tools.SetStatus(DG::Palette::Inactive);
  EXPECT_THROW(DG::User::Click(tools, DG::ItemRef(button.GetId())), DG::ScriptError);
  EXPECT_THROW(DG::User::RequestClose(tools, false), DG::ScriptError);
  EXPECT_TRUE(tools.IsOpen());
  EXPECT_NO_THROW(DG::User::Idle(tools)) << "idle events still come";
  // An unknown status is rejected before anything changes, so the palette is still inactive
  // afterwards.
  EXPECT_THROW(tools.SetStatus(3), std::invalid_argument);
  EXPECT_EQ(tools.GetStatus(), DG::Palette::Inactive);
  tools.SetStatus(DG::Palette::Active);
  DG::User::Click(tools, DG::ItemRef(button.GetId()));
  // Two clicks were tried but one entry is logged: the refused click never reached the button's
  // observer.
  EXPECT_EQ(rec.log.size(), 1u);
  tools.EndEventProcessing();
}

}  // namespace
