// One dialog with an item of every kind, changed through the scripted user:
// every change reads back and reaches the observers in order; changes made by
// code reach nobody.
#include "Recorder.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Closes accepted on OK (item 1) and cancelled on Cancel (item 2).
class EveryItemDialog : public DG::ModalDialog, public DG::ButtonItemObserver {
 public:
  // The items are declared further down but already exist here, because default member
  // initialisers run before the constructor's body.
  EveryItemDialog() : DG::ModalDialog("Every item", 400, 300) {
    ok.Attach(*this);
    cancel.Attach(*this);
    split.AppendItem("Select all composite layers");
    split.AppendItem("Zoom to selection");
    popup.AppendItem("Top");
    popup.AppendItem("Front");
    popup.AppendItem("Bottom");
    popup.SelectItem(1);
    length.SetRange(-999999.0, 999999.0);
    // The tests lean on these limits: 500 set by code becomes 100, and a typed 101 is refused.
    posInt.SetRange(1, 100);
    list.SetTabFieldCount(2);
    list.SetTabFieldBeginEndPosition(1, 0, 100);
    list.SetTabFieldBeginEndPosition(2, 100, 200);
    // Rows count from 1, and each text goes to the row just appended, so the loop's number has to
    // match the list's length.
    for (short row = 1; row <= 3; ++row) {
      list.AppendItem();
      list.SetTabItemText(row, 1, "row " + std::to_string(row));
    }
    // The returned node number serves as the parent of the next node, and the tests use both
    // numbers to address the tree.
    nodeA = tree.AppendItem(DG::TreeView::RootItem, "Walls");
    nodeB = tree.AppendItem(nodeA, "Layer 1");
    user.SetMin(1);
    user.SetMax(5);
    tab.AppendItem("Main");
    tab.AppendItem("Extra");
    // Comes after both tab entries, as the page belongs to entry 2. Items on a page have ids of
    // their own: the edit is number 1 although the OK button is too.
    page = std::make_unique<DG::TabPage>(tab, 2, 200, 100);
    pageEdit = std::make_unique<DG::RealEdit>(*page, 1);

    // Attached to the dialog itself, the recorder logs opening and closing; the loop adds the
    // dialog's items, and the edit on the page is attached separately.
    Attach(rec);
    for (DG::Item* item : GetItems()) item->Attach(rec);
    pageEdit->Attach(rec);
  }

  // The dialog observes just these two buttons, told apart by address. The recorder hears the same
  // clicks, which is why "click 1" stands beside the closing lines in the log.
  void ButtonClicked(const DG::ButtonClickEvent& e) override {
    if (e.GetSource() == &ok) PostCloseRequest(DG::Accept);
    if (e.GetSource() == &cancel) PostCloseRequest(DG::Cancel);
  }

  // The number after *this is the item id that the scripts and the expected log use, so
  // renumbering an item means changing the tests as well.
  DG::Button ok{*this, 1};
  DG::Button cancel{*this, 2};
  DG::IconButton icon{*this, 3, 32693};
  DG::SplitButton split{*this, 4};
  DG::CheckBox check{*this, 5};
  DG::IconPushCheck push{*this, 6, 32650};
  DG::RadioButton radioA{*this, 7};
  DG::RadioButton radioB{*this, 8};
  DG::PopUp popup{*this, 9};
  // The 31 is the length limit: text set by code is cut to it, and 32 typed characters are
  // refused.
  DG::TextEdit text{*this, 10, 31};
  DG::LengthEdit length{*this, 11};
  DG::AngleEdit angle{*this, 12};
  DG::RealEdit real{*this, 13};
  DG::PosIntEdit posInt{*this, 14};
  DG::IntEdit integer{*this, 15};
  DG::SingleSelListBox list{*this, 16};
  DG::TreeView tree{*this, 17};
  DG::RichEdit rich{*this, 18};
  DG::UserControl user{*this, 19};
  DG::LeftText label{*this, 21};
  DG::SimpleTab tab{*this, 22};
  UC::RollDown header{*this, 23};
  std::unique_ptr<DG::TabPage> page;  // tab items exist only once the constructor has run
  std::unique_ptr<DG::RealEdit> pageEdit;
  Int32 nodeA = 0;
  Int32 nodeB = 0;
  // Declared last, so it is built after the items and destroyed before them.
  Recorder rec;
};

class DialogItems : public ::testing::Test {
 protected:
  // The script is static state shared by all tests, so it is cleared on both sides to keep
  // leftover steps out of the next one.
  void SetUp() override { DG::ScriptedUser::Reset(); }
  void TearDown() override { DG::ScriptedUser::Reset(); }
};

TEST_F(DialogItems, EveryKindChangedByTheScriptedUserReadsBackWithObserversCalled) {
  EveryItemDialog dlg;
  // Gives the later click on item 8 a selection to take away; radioA must end up unselected
  // without a log line of its own.
  dlg.radioA.Select();
  // The script is found by the dialog's title and has to be queued before Invoke, which plays it.
  // The final click on item 1 accepts the dialog and so ends the run.
  DG::ScriptedUser::Answer("Every item")
      .Click(3)
      .SelectItem(4, 2)
      .Click(5)
      .Check(6, true)
      .Click(8)
      .SelectItem(9, 3)
      .SetText(10, "P-F2-001")
      .SetValue(11, 2.5)
      .SetValue(12, 45.0)
      .SetValue(13, -1.25)
      .SetValue(14, 7)
      .SetValue(15, -3)
      .SelectItem(16, 2)
      .ClickListItem(16, 3, 2)
      .DoubleClick(17, dlg.nodeB)
      .SetText(18, "log text")
      .SetValue(19, 4)
      .Click(21)
      .SelectItem(22, 2)
      .SetValue(DG::ItemRef::OnPage(22, 2, 1), 0.75)
      .Click(23)
      .Click(1);

  ASSERT_TRUE(dlg.Invoke());

  EXPECT_TRUE(dlg.check.IsChecked());
  EXPECT_TRUE(dlg.push.IsChecked());
  EXPECT_FALSE(dlg.radioA.IsSelected());
  EXPECT_TRUE(dlg.radioB.IsSelected());
  EXPECT_EQ(dlg.popup.GetSelectedItem(), 3);
  EXPECT_EQ(dlg.text.GetText(), "P-F2-001");
  EXPECT_DOUBLE_EQ(dlg.length.GetValue(), 2.5);
  EXPECT_DOUBLE_EQ(dlg.angle.GetValue(), 45.0);
  EXPECT_DOUBLE_EQ(dlg.real.GetValue(), -1.25);
  EXPECT_EQ(dlg.posInt.GetValue(), 7u);
  EXPECT_EQ(dlg.integer.GetValue(), -3);
  // Row 2 was selected first and row 3 clicked afterwards; a single-selection list keeps the last
  // one only.
  EXPECT_EQ(dlg.list.GetSelectedItems(), std::vector<short>{3});
  EXPECT_EQ(dlg.tree.GetSelectedItem(), dlg.nodeB);
  EXPECT_EQ(dlg.rich.GetText(), "log text");
  EXPECT_EQ(dlg.user.GetValue(), 4);
  EXPECT_EQ(dlg.tab.GetSelectedItem(), 2);
  EXPECT_DOUBLE_EQ(dlg.pageEdit->GetValue(), 0.75);
  EXPECT_TRUE(dlg.header.IsExpanded()) << "the header's observer folds it, not the click";
  // Nothing pending means that every queued step was played, not just those up to the close.
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);

  // The number ending an item's line is its id, so "split entry 2 4" is entry 2 of item 4. A
  // change of value logs its own line and then "changed". Item 16 has two selection pairs because
  // clicking row 3 moves the selection from row 2 before the click is reported. "real 1" is the
  // edit on the tab page, not the OK button.
  const std::vector<std::string> expected = {
      "opened",
      "click 3",
      "split entry 2 4",
      "check 5", "changed 5",
      "check 6", "changed 6",
      "radio 8", "changed 8",
      "popup 9", "changed 9",
      "text 10", "changed 10",
      "real 11", "changed 11",
      "real 12", "changed 12",
      "real 13", "changed 13",
      "posint 14", "changed 14",
      "int 15", "changed 15",
      "list selection 16", "changed 16",
      "list selection 16", "changed 16", "list click row 3 column 2 16",
      "tree selection 17", "changed 17", "tree double click " + std::to_string(dlg.nodeB) + " 17",
      "text 18", "changed 18",
      "user control 19", "changed 19",
      "static click 21",
      "tab 22", "changed 22",
      "real 1", "changed 1",
      "user control 23", "changed 23",
      "click 1",
      "close requested",
      "closed accepted"};
  EXPECT_EQ(dlg.rec.log, expected);
}

// Invoke is not called, so not even an opening line may appear, and one stray notice from any
// setter fails the test.
TEST_F(DialogItems, ChangesByCodeNotifyNobody) {
  EveryItemDialog dlg;
  dlg.check.Check();
  dlg.radioB.Select();
  dlg.popup.SelectItem(2);
  dlg.text.SetText("abc");
  dlg.length.SetValue(1.0);
  dlg.posInt.SetValue(3);
  dlg.integer.SetValue(-1);
  dlg.list.SelectItem(1);
  dlg.tree.SelectItem(dlg.nodeA);
  dlg.rich.CatText("x");
  dlg.user.SetValue(2);
  dlg.tab.SelectItem(2);
  EXPECT_TRUE(dlg.rec.log.empty());
}

// A rich edit appends at its end (a log of thousands of lines grows in place), and
// one given a length limit still cuts what goes past it.
TEST_F(DialogItems, ARichEditAppendsAndKeepsItsLimit) {
  EveryItemDialog dlg;
  dlg.rich.SetText("ab");
  for (int i = 0; i < 1000; ++i) dlg.rich.CatText("line\n");
  // Each "line\n" adds five characters, the line break counting as one: 2 + 5000 = 5002.
  EXPECT_EQ(dlg.rich.GetLength(), 2 + 5 * 1000);
  EXPECT_EQ(dlg.rich.GetText().substr(0, 7), "abline\n");
  dlg.rich.SetMaxLength(8);
  dlg.rich.SetText("abc");
  dlg.rich.CatText("defghij");
  // Three characters plus seven would make ten; the limit of 8 drops the "ij".
  EXPECT_EQ(dlg.rich.GetText(), "abcdefgh");
}

// A text edit's selection: typed text puts the caret after its end; a selection
// reads back within the text as it is.
TEST_F(DialogItems, TextSelectionStaysWithinTheText) {
  EveryItemDialog dlg;
  dlg.text.UserSetText("P-F2-001");
  EXPECT_EQ(dlg.text.GetSelectionStart(), 8);
  EXPECT_EQ(dlg.text.GetSelectionEnd(), 8);
  dlg.text.SetSelection(2, 4);
  EXPECT_EQ(dlg.text.GetSelectionStart(), 2);
  EXPECT_EQ(dlg.text.GetSelectionEnd(), 4);
  // The shorter text pulls the selection from 2 to 4 back to 1 at both ends, the end of a
  // one-character text.
  dlg.text.SetText("P");
  EXPECT_EQ(dlg.text.GetSelectionStart(), 1);
  EXPECT_EQ(dlg.text.GetSelectionEnd(), 1);
  // A negative start is raised to 0.
  dlg.text.SetSelection(-3, 0);
  EXPECT_EQ(dlg.text.GetSelectionStart(), 0);
}

TEST_F(DialogItems, ValuesSetByCodeAreClampedButTypedOnesOutsideTheLimitsAreRefused) {
  EveryItemDialog dlg;
  dlg.posInt.SetValue(500);
  EXPECT_EQ(dlg.posInt.GetValue(), 100u);
  dlg.text.SetText(std::string(40, 'x'));
  EXPECT_EQ(dlg.text.GetText().size(), 31u);

  // The step queues one action that must be refused, and the message is a fragment looked for in
  // the error text.
  struct Case {
    const char* name;
    std::function<void(DG::DialogScript&)> step;
    const char* message;
  };
  // The numeric limits are exceeded by as little as possible: 101 against 100, 32 characters
  // against 31, entry 4 of 3, 6 against 5.
  const std::vector<Case> cases = {
      {"pos int above range", [](DG::DialogScript& s) { s.SetValue(14, 101); }, "outside the range 1 to 100"},
      {"pos int not whole", [](DG::DialogScript& s) { s.SetValue(14, 2.5); }, "not a whole number"},
      {"text too long", [](DG::DialogScript& s) { s.SetText(10, std::string(32, 'y')); }, "longer than the 31"},
      {"popup entry past end", [](DG::DialogScript& s) { s.SelectItem(9, 4); }, "not one of the 3 entries"},
      {"user control out of range", [](DG::DialogScript& s) { s.SetValue(19, 6); }, "outside the range 1 to 5"},
      {"list row past end", [](DG::DialogScript& s) { s.SelectItem(16, 4); }, "not one of the 3 rows"},
      {"two rows in single list", [](DG::DialogScript& s) { s.SelectRows(16, {1, 2}); }, "single-selection"},
      {"text typed into a button", [](DG::DialogScript& s) { s.SetText(1, "x"); }, "does not take the action"},
      {"tree node missing", [](DG::DialogScript& s) { s.SelectItem(17, 99); }, "node 99 does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with an empty script and a new dialog, so steps the previous case did not
    // get to play cannot answer this one.
    DG::ScriptedUser::Reset();
    EveryItemDialog fresh;
    DG::DialogScript& script = DG::ScriptedUser::Answer("Every item");
    c.step(script);
    // Closes the dialog if the bad step is wrongly taken, so that Invoke returns and the missing
    // error is reported.
    script.Accept();
    try {
      fresh.Invoke();
      ADD_FAILURE() << "no error";
    } catch (const DG::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The error must also name the dialog, in quotes, so that a failing script can be traced to
      // its window.
      EXPECT_NE(std::string(e.what()).find("\"Every item\""), std::string::npos) << e.what();
    }
    // Leaving Invoke by an exception must still end the dialog's running state.
    EXPECT_FALSE(fresh.IsRunning());
  }
}

}  // namespace

namespace {

// An observer whose click handler destroys another observer of the same button.
struct Destroyer : DG::ButtonItemObserver {
  // Owned here so that the handler can destroy it while the button is still handing out the click.
  std::unique_ptr<Recorder> victim;
  void ButtonClicked(const DG::ButtonClickEvent&) override { victim.reset(); }
};

TEST(Observers, ObserversAndPanelsForgetDestroyedItemsAndObservers) {
  DG::Palette host("6F1C3B9A-4444-4A2B-8C3D-000000000001", "Observers", 100, 100);
  host.BeginEventProcessing();
  // Held by pointer so that the button can be destroyed while its palette lives on.
  auto button = std::make_unique<DG::Button>(host, 1);
  Destroyer destroyer;
  destroyer.victim = std::make_unique<Recorder>();
  // The destroyer is attached ahead of its victim: handed out in this order, the click would reach
  // a dead observer unless the button drops it in time.
  button->Attach(destroyer);
  button->Attach(*destroyer.victim);
  DG::User::Click(host, 1);
  EXPECT_EQ(destroyer.victim, nullptr);

  button->Attach(destroyer);  // attaching twice keeps one link
  // Gives the palette a focused item, so that destroying the button leaves it something to forget.
  button->SetFocus();
  EXPECT_EQ(host.GetFocusedItem(), button.get());
  button.reset();  // the observer and the panel forget the item
  EXPECT_EQ(host.GetItem(1), nullptr);
  EXPECT_EQ(host.GetFocusedItem(), nullptr);
  DG::Button again(host, 1);  // the id is free again
  // Links belong to the button object, not to its id: the new item 1 does not inherit the old
  // one's observer.
  EXPECT_FALSE(again.IsAttached(destroyer));
}

}  // namespace
