// Modal dialogs run against the scripted user: answered dialogs give back what the
// user set, unanswered or badly scripted ones fail with the dialog named.
#include "Recorder.hpp"

#include <gtest/gtest.h>

namespace {

// Runs a modal dialog built from a registered resource against a queue of scripted answers. A test
// creates MultiplyDialog, queues steps with ScriptedUser::Answer and calls Invoke, which plays the
// first answer matching the dialog's title or id. Button clicks post close requests, and an
// accepted close copies the fields into the caller's MultiplyValues. The answers must be queued
// before Invoke, since a dialog without one throws instead of waiting. The queue and the resources
// are shared by the process, so the fixture resets them around each test.
constexpr Int32 MultiplyResource = 32114;

struct MultiplyValues {
  UInt32 count = 1;
  double distance = 0.0;
  std::string id;
};

// Built from a resource; copies its fields out when it closes accepted, and
// refuses to close accepted while the ID field is empty.
class MultiplyDialog : public DG::ModalDialog, public DG::ButtonItemObserver, public DG::PanelObserver {
 public:
  // The items are members with initializers, so they exist by the time this body attaches to them
  // and sets the range. The caller's values are held by reference and must outlive the dialog.
  explicit MultiplyDialog(MultiplyValues& out) : DG::ModalDialog(MultiplyResource), out_(out) {
    ok.Attach(*this);
    cancel.Attach(*this);
    more.Attach(*this);
    Attach(*this);
    count.SetRange(1, 999);
  }

  // Loads the fields on each opening, so a second Invoke starts from the values last copied out.
  // The title is extended here as well: the unanswered-dialog message quotes the long form, while
  // the tests queue their answers under the short one.
  void PanelOpened(const DG::PanelOpenEvent&) override {
    SetTitle(GetTitle() + ", Alt+Shift+F1 Help");
    count.SetValue(out_.count);
    distance.SetValue(out_.distance);
    id.SetText(out_.id);
  }
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& e, bool* accepted) override {
    // A cancelled close goes through without the ID check and leaves the caller's values alone.
    if (!e.IsAccepted()) return;
    // Refusing happens before the first assignment, so a refused close never leaves the values
    // half updated.
    if (id.GetText().empty()) {
      *accepted = false;
      return;
    }
    out_.count = count.GetValue();
    out_.distance = distance.GetValue();
    out_.id = id.GetText();
  }
  // OK and Cancel only ask for a close; the check and the copying happen in PanelCloseRequested,
  // which also serves closes that come without a button click.
  void ButtonClicked(const DG::ButtonClickEvent& e) override {
    if (e.GetSource() == &ok) PostCloseRequest(DG::Accept);
    if (e.GetSource() == &cancel) PostCloseRequest(DG::Cancel);
    if (e.GetSource() == &more) {
      // Runs a second modal dialog inside the outer one's click handler, so the outer script
      // pauses here while the inner dialog takes its own answer from the same queue. The check box
      // is read before it goes out of scope.
      DG::ModalDialog inner("More settings", 100, 100);
      DG::CheckBox flag(inner, 1);
      innerAccepted = inner.Invoke();
      innerFlag = flag.IsChecked();
    }
  }

  // Built after the ModalDialog base, which each item receives as its panel, and destroyed before
  // it.
  DG::Button ok{*this, 1};
  DG::Button cancel{*this, 2};
  DG::PosIntEdit count{*this, 3};
  DG::LengthEdit distance{*this, 4};
  DG::TextEdit id{*this, 5, 255};
  DG::Button more{*this, 6};
  // This and the next button behave like ordinary ones until the bad-script test disables the
  // first and hides the second.
  DG::Button disabled{*this, 7};
  DG::Button hidden{*this, 8};
  bool innerAccepted = false;
  bool innerFlag = false;

 private:
  MultiplyValues& out_;
};

class ModalDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    DG::ScriptedUser::Reset();
    // Lists items 1 and 3 alone, which leaves the others without an entry. It has to be registered
    // before a dialog is constructed from its number.
    DG::DialogResource res;
    res.id = MultiplyResource;
    res.title = "Sparvik multiply";
    res.width = 300;
    res.height = 200;
    res.items[1] = {DG::Rect(200, 170, 280, 190), "OK"};
    res.items[3] = {DG::Rect(100, 10, 160, 30), ""};
    DG::RegisterDialogResource(res);
  }
  // Some tests leave answers in the queue on purpose; without this reset they could be taken by a
  // dialog of a later test.
  void TearDown() override {
    DG::ScriptedUser::Reset();
    DG::ClearDialogResources();
  }
};

TEST_F(ModalDialogs, ItemsTakeTitleSizeRectangleAndTextFromTheResource) {
  MultiplyValues values;
  MultiplyDialog dlg(values);
  EXPECT_EQ(dlg.GetTitle(), "Sparvik multiply");
  EXPECT_EQ(dlg.GetClientWidth(), 300);
  EXPECT_EQ(dlg.ok.GetText(), "OK");
  EXPECT_EQ(dlg.ok.GetRect(), DG::Rect(200, 170, 280, 190));
  EXPECT_EQ(dlg.cancel.GetRect(), DG::Rect()) << "an id the resource does not list";
}

TEST_F(ModalDialogs, AnsweredDialogReturnsTheValuesTheUserSet) {
  MultiplyValues values;
  values.id = "P-001";
  MultiplyDialog dlg(values);
  // Items 3, 4 and 5 are the count, the distance and the ID, and item 1 is OK.
  DG::ScriptedUser::Answer("Sparvik multiply").SetValue(3, 4).SetValue(4, 0.6).SetText(5, "P-F2-001").Click(1);
  EXPECT_TRUE(dlg.Invoke());
  EXPECT_EQ(values.count, 4u);
  EXPECT_DOUBLE_EQ(values.distance, 0.6);
  EXPECT_EQ(values.id, "P-F2-001");

  // The same dialog again, answered by id and cancelled: nothing is copied out.
  DG::ScriptedUser::Answer(MultiplyResource).SetValue(3, 9).Cancel();
  EXPECT_FALSE(dlg.Invoke());
  EXPECT_EQ(values.count, 4u);
}

TEST_F(ModalDialogs, RefusedCloseKeepsTheDialogRunning) {
  MultiplyValues values;
  MultiplyDialog dlg(values);
  // The ID starts out empty, so the first accept is refused and the script simply goes on. Once
  // the text is "A", the second accept closes the dialog.
  DG::ScriptedUser::Answer("Sparvik multiply").Accept().SetText(5, "A").Accept();
  EXPECT_TRUE(dlg.Invoke());
  EXPECT_EQ(values.id, "A");
}

TEST_F(ModalDialogs, UnansweredDialogFailsNamingItAndTheQueuedAnswers) {
  MultiplyValues values;
  MultiplyDialog dlg(values);
  DG::ScriptedUser::Answer("Nailings").Accept();
  try {
    dlg.Invoke();
    FAIL() << "no error";
  } catch (const DG::UnansweredDialog& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("\"Sparvik multiply, Alt+Shift+F1 Help\""), std::string::npos) << text;
    EXPECT_NE(text.find("32114"), std::string::npos) << text;
    EXPECT_NE(text.find("dialog \"Nailings\""), std::string::npos) << text;
  }
  // The exception leaves Invoke, which must still end the dialog's run.
  EXPECT_FALSE(dlg.IsRunning());
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 1u) << "the other dialog's answer stays queued";
}

TEST_F(ModalDialogs, AnswersAreMatchedByTitleOrIdInQueueOrderAndNestedDialogsTakeTheirOwn) {
  MultiplyValues values;
  MultiplyDialog dlg(values);
  // Queued first although this dialog opens second: the outer dialog skips it because the title
  // does not match. It takes the "first" answer, whose click on item 6 opens the inner dialog,
  // which then finds this one. The "second" answer is left over.
  DG::ScriptedUser::Answer("More settings").Check(1, true).Accept();
  DG::ScriptedUser::Answer("Sparvik multiply").SetText(5, "first").Click(6).Click(1);
  DG::ScriptedUser::Answer("Sparvik multiply").SetText(5, "second").Click(1);
  EXPECT_TRUE(dlg.Invoke());
  EXPECT_EQ(values.id, "first");
  EXPECT_TRUE(dlg.innerAccepted);
  EXPECT_TRUE(dlg.innerFlag);
  EXPECT_EQ(DG::ScriptedUser::GetPending(), std::vector<std::string>{"dialog \"Sparvik multiply\""});
}

TEST_F(ModalDialogs, BadScriptsFailWithTheDialogItemAndStepNamed) {
  // The message is just a part of the error text to look for, not the whole of it.
  struct Case {
    const char* name;
    std::function<void(DG::DialogScript&)> script;
    const char* message;
  };
  // In "step after close" the text is set first because an empty ID would refuse the close. Click
  // 1 then closes the dialog as step 2, so the third step has no dialog to act on.
  const std::vector<Case> cases = {
      {"missing item", [](DG::DialogScript& s) { s.Click(42).Accept(); }, "has no item 42"},
      {"disabled item", [](DG::DialogScript& s) { s.Click(7).Accept(); }, "button 7 of modal dialog"},
      {"hidden item", [](DG::DialogScript& s) { s.Click(8).Accept(); }, "is not shown"},
      {"ends open", [](DG::DialogScript& s) { s.SetText(5, "x"); }, "ended with the dialog still open"},
      {"step after close", [](DG::DialogScript& s) { s.SetText(5, "x").Click(1).Click(2); },
       "step 3 (click item 2): the dialog closed"},
      {"unregistered hot key", [](DG::DialogScript& s) { s.PressHotKey('2', DG::Key::Alt).Cancel(); },
       "hot key Alt+2 is not registered"},
      {"resize fixed dialog", [](DG::DialogScript& s) { s.Resize(10, 0).Cancel(); }, "cannot be resized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with an empty queue, so nothing left by a failed script can answer the next
    // dialog.
    DG::ScriptedUser::Reset();
    MultiplyValues values;
    MultiplyDialog dlg(values);
    dlg.disabled.Disable();
    dlg.hidden.Hide();
    c.script(DG::ScriptedUser::Answer("Sparvik multiply"));
    try {
      dlg.Invoke();
      ADD_FAILURE() << "no error";
    } catch (const DG::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(dlg.IsRunning());
  }
}

// Enter presses OK: while OK is disabled the step fails and nothing closes the dialog
// (its close request never comes, the values stay where they were).
TEST_F(ModalDialogs, EnterOnADisabledOkFailsTheStepAndLeavesTheDialogOpen) {
  MultiplyValues values;
  MultiplyDialog dlg(values);
  dlg.ok.Disable();
  DG::ScriptedUser::Answer("Sparvik multiply").SetText(5, "A").Accept();
  try {
    dlg.Invoke();
    ADD_FAILURE() << "no error";
  } catch (const DG::ScriptError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("step 2 (accept)"), std::string::npos) << text;
    EXPECT_NE(text.find("is disabled; the dialog stays open"), std::string::npos) << text;
    EXPECT_NE(text.find("(id " + std::to_string(dlg.GetResourceId()) + ")"), std::string::npos) << "its id: " << text;
  }
  EXPECT_EQ(values.id, "") << "no accepted close";

  // Escape still cancels, and OK enabled again accepts.
  DG::ScriptedUser::Reset();
  DG::ScriptedUser::Answer("Sparvik multiply").Cancel();
  EXPECT_FALSE(dlg.Invoke());
  dlg.ok.Enable();
  DG::ScriptedUser::Answer("Sparvik multiply").SetText(5, "B").Accept();
  EXPECT_TRUE(dlg.Invoke());
  EXPECT_EQ(values.id, "B");
}

TEST_F(ModalDialogs, ActingOnADialogThatIsNotRunningIsAnError) {
  MultiplyValues values;
  MultiplyDialog dlg(values);
  // The dialog exists but Invoke was never called, and existing alone does not make it open to
  // user actions.
  EXPECT_THROW(DG::User::Click(dlg, 1), DG::ScriptError);
}

TEST_F(ModalDialogs, HotKeysAndIdleReachTheDialogWhileItRuns) {
  MultiplyValues values;
  MultiplyDialog dlg(values);
  Recorder rec;
  dlg.Attach(rec);
  // The modifiers are passed one by one here and combined with | in the script; both mean the same
  // key. The returned number is what the recorder logs.
  const short help = dlg.RegisterHotKey(DG::Key::F1, DG::Key::Alt, DG::Key::Shift);
  dlg.EnableHotKeys();
  // Needed for the Resize step, since a dialog without a grow type refuses to be resized.
  dlg.SetGrowType(DG::GrowType::HVGrow);
  DG::ScriptedUser::Answer("Sparvik multiply")
      .Idle()
      .PressHotKey(DG::Key::F1, DG::Key::Alt | DG::Key::Shift)
      .Resize(20, -10)
      .Cancel();
  EXPECT_FALSE(dlg.Invoke());
  const std::vector<std::string> expected = {"opened", "idle", "hot key " + std::to_string(help),
                                             "resized 20 -10", "close requested", "closed"};
  EXPECT_EQ(rec.log, expected);
  // The resource gives 300 by 200, so the resize by 20 and -10 leads to 320 by 190.
  EXPECT_EQ(dlg.GetClientWidth(), 320);
  EXPECT_EQ(dlg.GetClientHeight(), 190);
}

}  // namespace
