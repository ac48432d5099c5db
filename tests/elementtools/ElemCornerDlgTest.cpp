// The corner dialog through the scripted user, over a corner file in the user settings
// folder: the XML text's parse and ID checks deciding OK, an ID typed in its field
// checked as well, the connecting corner, the last corner shown, "Delete all" asking on
// OK, and a corner file that did not load.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreFixture.hpp"
#include "Core/LangRecord.hpp"
#include "Core/XmlBase.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "ElementTools/ElemCornerDlg.hpp"
#include "SpSystem/MessageBox.hpp"

namespace {

using Dlg = CFrameElemCornerDlg;

// Binary mode keeps line ends as stored, so a text comparison is also a byte comparison; a file
// that can't be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test starts from the same three-corner file, with the corner list, last-corner ID, script
// and message box log cleared. Tests queue a script with Answer() and then call Run(); the lambdas
// given to Do() execute inside Run(), so nothing is checked before it.
struct CornerDialog : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    DG::ScriptedUser::Reset();
    SpSystem::ClearMessageBoxes();
    // The ID outlives a dialog and decides which corner the next one opens on, so a value left by
    // another test would change the first corner shown.
    Dlg::LastCornerId().clear();
    ElemCorners().corners.clear();
    // The file's order gives the popup positions used below: 1 "L butt", 2 "L through", 3 "T end".
    // The temporary stream is destroyed at the end of the statement, so the file is closed before
    // a test reads or replaces it.
    std::ofstream(FilePath()) << "<corners>\n"
                              << "<corner id=\"L butt\" otherid=\"L through\" sides=\"1\"/>\n"
                              << "<corner id=\"L through\" sides=\"1\"/>\n"
                              << "<corner id=\"T end\" sides=\"1\"/>\n"
                              << "</corners>\n";
  }
  // The corner list and the last ID live outside the fixture, so they are emptied here as well as
  // in SetUp; the base teardown comes last.
  void TearDown() override {
    DG::ScriptedUser::Reset();
    SpSystem::ClearMessageBoxes();
    ElemCorners().corners.clear();
    Dlg::LastCornerId().clear();
    coretest::CoreFixture::TearDown();
  }
  static std::string FilePath() { return CFrameElemCorners::GetCornersXmlPath(Settings().Services()); }
  // The resource number is offset by the base in the language record, which SetUp initialises
  // first.
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kElemCornerDlgRes; }
  // The reference cast throws on a dialog of another class, so a script answering the wrong dialog
  // fails instead of reading foreign memory.
  static Dlg& Of(DG::ModalDialog& d) { return dynamic_cast<Dlg&>(d); }
  // "-" stands for no corner shown, which keeps that state apart from a corner whose ID is empty.
  static std::string Shown(DG::ModalDialog& d) {
    return Of(d).CornerShown() != nullptr ? CFrameElemCorners::IdOf(Of(d).CornerShown()->node) : "-";
  }
  static std::string Status(DG::ModalDialog& d) { return d.GetItem(Dlg::kStatus)->GetText(); }
  static bool OkOn(DG::ModalDialog& d) { return d.GetItem(Dlg::kOk)->IsEnabled(); }
  // Returns true when the dialog closes through OK and false after Cancel. The pick handed over is
  // empty, so the corners come from the file alone.
  static bool Run() { return RunElemCornerDialog(Settings().Services(), ElemCorners(), SFrameCornerPick()); }
};

TEST_F(CornerDialog, AnUnclosedElementDisablesOkWithLineAndColumnAndTheFixEnablesIt) {
  DG::ScriptedUser::Answer(DlgId())
      .Check(Dlg::kEnable, true)
      .SetText(Dlg::kXml, "<corner id=\"L butt\">\n\t<offthis>\n</corner>\n")
      .Do("broken",
          [](DG::ModalDialog& d) {
            EXPECT_FALSE(OkOn(d));
            EXPECT_EQ(Status(d).rfind("Reading xml-file  failed: Line 3 column ", 0), 0u) << Status(d);
          })
      .SetText(Dlg::kXml, "<corner id=\"L butt\" otherid=\"T end\">\n\t<offthis/>\n</corner>\n")
      .Do("fixed",
          [](DG::ModalDialog& d) {
            EXPECT_TRUE(OkOn(d));
            EXPECT_EQ(Status(d), "");
            EXPECT_EQ(d.GetItem(Dlg::kOther)->GetText(), "");
            // The popup's own text is empty, so the choice is read as an entry number: otherid "T
            // end" is the third corner.
            EXPECT_EQ(static_cast<DG::UserControl*>(d.GetItem(Dlg::kOther))->GetValue(), 3);  // "T end"
          })
      .Accept();
  EXPECT_TRUE(Run());
  EXPECT_NE(ReadAll(FilePath()).find("otherid=\"T end\""), std::string::npos);
}

// The first corner is renamed through a series of IDs: one taken by the third corner, an empty
// one, one of exactly 31 characters and a free one. Only the last two leave the status empty and
// OK enabled.
TEST_F(CornerDialog, TheIdTypedInItsFieldGetsTheChecksAndOkWaitsForThem) {
  const struct {
    const char* typed;
    std::string status;
    bool ok;
  } cases[] = {
      {"T end", Settings().FormatStr(171, "T end"), false},
      {"", Settings().GetStr(180), false},
      {"1234567890123456789012345678901", "", true},
      {"L own", "", true},
  };
  // Kept by reference so that the loop and the later calls all extend one script for one run of
  // the dialog.
  DG::DialogScript& answer = DG::ScriptedUser::Answer(DlgId()).Check(Dlg::kEnable, true);
  for (const auto& c : cases) {
    // Capturing by reference holds because the table lives in this function and Run() is called
    // before it returns.
    answer.SetText(Dlg::kId, c.typed).Do(c.typed, [&c](DG::ModalDialog& d) {
      EXPECT_EQ(Status(d), c.status) << c.typed;
      EXPECT_EQ(OkOn(d), c.ok) << c.typed;
      // Both popups follow the typed ID.
      EXPECT_EQ(static_cast<UC::UC257*>(d.GetItem(Dlg::kCorners))->GetItemText(1), c.typed) << c.typed;
      EXPECT_EQ(static_cast<UC::UC257*>(d.GetItem(Dlg::kOther))->GetItemText(1), c.typed) << c.typed;
    });
  }
  // 32 bytes come only through the text (the field takes 31); the corner keeps its node.
  answer.SetText(Dlg::kXml, "<corner id=\"12345678901234567890123456789012\"/>")
      .Do("too long", [](DG::ModalDialog& d) {
        // The message takes the length found, 32, and the limit, 31.
        EXPECT_EQ(Status(d), Settings().FormatStr(285, 32, 31));
        EXPECT_FALSE(OkOn(d));
        // Rejected text doesn't replace the corner's node, so the last accepted ID remains.
        EXPECT_EQ(Shown(d), "L own");
      });
  // A clash left behind while another corner is shown: OK shows it again and stays.
  answer.SetText(Dlg::kId, "T end")
      .SelectItem(Dlg::kCorners, 2)
      .Accept()
      .Do("refused",
          [](DG::ModalDialog& d) {
            // Entry 2 was on show when OK was pressed, yet the clash sits in the corner edited
            // before it; OK has to check the whole list, not only the corner in view.
            EXPECT_FALSE(Of(d).IsClosed());
            EXPECT_EQ(Shown(d), "T end");
            EXPECT_EQ(Status(d), Settings().FormatStr(171, "T end"));
          })
      .SetText(Dlg::kId, "L own")
      .Accept();
  EXPECT_TRUE(Run());
  // A fresh object loaded from disk shows what was saved, not what the dialog left in memory.
  // Three corners mean the renames changed one in place and added none.
  CFrameElemCorners reread(Settings().Services());
  reread.Load();
  EXPECT_EQ(reread.corners.size(), 3u);
  EXPECT_NE(reread.FindCorner("L own", false), nullptr);
}

TEST_F(CornerDialog, NoneEmptiesOtherIdAndTheNextRunShowsTheLastCornerAlsoAfterCancel) {
  // Two scripts are queued, one for each Run() below, and are used in that order.
  DG::ScriptedUser::Answer(DlgId())
      .Do("first corner, connecting L through",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Shown(d), "L butt");
            EXPECT_EQ(static_cast<DG::UserControl*>(d.GetItem(Dlg::kOther))->GetValue(), 2);
            EXPECT_FALSE(d.GetItem(Dlg::kXml)->IsEnabled());
          })
      .Check(Dlg::kEnable, true)
      .SelectText(Dlg::kOther, "None")
      .Do("otherid empty",
          [](DG::ModalDialog& d) {
            // "None" leaves the attribute in place with an empty value, as the text check on the
            // next line shows.
            EXPECT_EQ(std::string(Of(d).CornerShown()->node.GetAttr("otherid")), "");
            EXPECT_NE(d.GetItem(Dlg::kXml)->GetText().find("otherid=\"\""), std::string::npos);
          })
      .SelectItem(Dlg::kCorners, 3)
      .Cancel();
  // The first run was cancelled on entry 3, so this one opens on "T end". It then moves to entry 1
  // to see that the cancelled change of otherid is gone.
  DG::ScriptedUser::Answer(DlgId())
      .Do("the last one shown", [](DG::ModalDialog& d) { EXPECT_EQ(Shown(d), "T end"); })
      .SelectItem(Dlg::kCorners, 1)
      .Do("Cancel restored otherid",
          [](DG::ModalDialog& d) { EXPECT_EQ(std::string(Of(d).CornerShown()->node.GetAttr("otherid")), "L through"); })
      .Cancel();
  EXPECT_FALSE(Run());
  EXPECT_FALSE(Run());
  EXPECT_EQ(Dlg::LastCornerId(), "L butt");
}

TEST_F(CornerDialog, OkAfterDeleteAllAsksAndSavesTheEmptyList) {
  DG::ScriptedUser::Answer(DlgId())
      .SelectItem(Dlg::kDelete, Dlg::kDeleteAll)
      .Do("emptied",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Shown(d), "-");
            // An emptied popup still holds one entry, the placeholder "Empty".
            EXPECT_EQ(static_cast<UC::UC257*>(d.GetItem(Dlg::kCorners))->GetItemText(1), "Empty");
            EXPECT_FALSE(d.GetItem(Dlg::kDuplicate)->IsEnabled());
            EXPECT_TRUE(Of(d).Deleted());
          })
      .Accept()  // the box: Cancel
      .Do("still open", [](DG::ModalDialog& d) { EXPECT_FALSE(Of(d).IsClosed()); })
      .Click(Dlg::kNew)
      .Do("new",
          [](DG::ModalDialog& d) {
            // New works from an empty list, and its XML field is enabled without ticking the
            // enable box. The corner is deleted again below, so the list is empty when OK is
            // confirmed.
            EXPECT_EQ(Shown(d), "Untitled");
            EXPECT_TRUE(d.GetItem(Dlg::kXml)->IsEnabled());
          })
      .Click(Dlg::kDelete)
      .Accept();  // the box: OK
  // Answers are used in the order queued: the first Accept gets Cancel and the dialog stays, the
  // second gets OK and it closes.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_TRUE(Run());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 2u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Item(s) deleted, save changed list and close the dialog?");
  // The root element is written even without corners.
  EXPECT_EQ(ReadAll(FilePath()), "<corners>\n</corners>\n");
}

TEST_F(CornerDialog, ACutOffCornerFileIsNamedAndLeftByteForByteAfterOk) {
  // Neither the corner, its child nor the root is closed, so the parse fails at the end of the
  // text. It replaces the file SetUp wrote, in binary so the bytes on disk equal this string.
  const std::string cut = "<corners>\n<corner id=\"L butt\" sides=\"1\">\n\t<offthis>\n";
  std::ofstream(FilePath(), std::ios::binary) << cut;
  DG::ScriptedUser::Answer(DlgId())
      .Do("notice", [](DG::ModalDialog& d) { EXPECT_NE(Status(d).find(FilePath()), std::string::npos); })
      .Click(Dlg::kNew)
      .Accept()  // the box: Cancel returns
      .Accept();  // the box: OK
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // The dialog is confirmed and returns true even though the file isn't written.
  EXPECT_TRUE(Run());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 2u);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find(FilePath()), std::string::npos);
  EXPECT_EQ(ReadAll(FilePath()), cut);
}

TEST_F(CornerDialog, AFailedWriteOnOkKeepsTheDialogOpenWithTheMessage) {
  DG::ScriptedUser::Answer(DlgId())
      .Do("the file's place taken by a folder",
          [](DG::ModalDialog&) {
            // Done from within the script, once the dialog is up, so that opening it still finds a
            // regular file. A folder at the same path then makes the write on OK fail.
            std::filesystem::remove(FilePath());
            std::filesystem::create_directories(FilePath());
          })
      .Accept()
      .Do("still open",
          [](DG::ModalDialog& d) {
            EXPECT_FALSE(Of(d).IsClosed());
            EXPECT_EQ(Status(d), Settings().FormatStr(14, FilePath().c_str()));
          })
      .Cancel();
  EXPECT_FALSE(Run());
}

}  // namespace
