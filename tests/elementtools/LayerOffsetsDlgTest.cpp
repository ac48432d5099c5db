// The layer offsets dialog through the scripted user: its rows and height, Shift-clicks
// on a column, the ID and core-offset checks, duplicating, deleting with the question
// on OK, the save handed to OK, and a user file that did not load.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreFixture.hpp"
#include "Core/LangRecord.hpp"
#include "Core/XmlBase.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "ElementTools/LayerOffsetsDlg.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

using Offsets = CFrameCustomLayerOffsets;
using Group = Offsets::COffsetGroup;
using Dlg = CFrameCustomLayerOffsetsDlg;

// Reads in binary mode, so text compared with the file is compared byte for byte. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Item 0 is the "core" layer and the others are numbered from it: three items give "core", "ext1",
// "ext2" with layerIndex 0, 1, 2. Tests rely on row 0 being the core row.
std::shared_ptr<Group> MakeGroup(const std::string& id, int items) {
  auto group = std::make_shared<Group>();
  group->id = id;
  for (int i = 0; i < items; ++i) {
    Offsets::SOffsetItem item;
    item.layerType = i == 0 ? "core" : "ext" + std::to_string(i);
    item.layerIndex = i;
    group->items.push_back(item);
  }
  return group;
}

struct OffsetsDialog : coretest::CoreFixture {
  // Scripted answers, logged message boxes and held modifier keys outlive a single test, so they
  // are cleared here and again in TearDown. A Shift left down would turn the next test's plain
  // clicks into Shift-clicks.
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    DG::ScriptedUser::Reset();
    SpSystem::ClearMessageBoxes();
    SpSystem::ReleaseAllModifierKeys();
    // The list is filled in memory, not loaded, and stays in this order until a test calls Sort.
    // Tests that pick a group by position or expect a certain neighbour must sort first.
    list.groups = {MakeGroup("Wall", 5), MakeGroup("Roof", 2)};
    list.AddBuiltinGroups();
  }
  void TearDown() override {
    SpSystem::ReleaseAllModifierKeys();
    DG::ScriptedUser::Reset();
    SpSystem::ClearMessageBoxes();
    coretest::CoreFixture::TearDown();
  }
  // The dialog's number is relative to the language record's string base, so it can be asked for
  // only after SetUp has initialised that record.
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kLayerOffsetsDlgRes; }
  // The cast to a reference throws std::bad_cast if another dialog is running, so a wrong dialog
  // cannot pass as this one.
  static Dlg& Of(DG::ModalDialog& d) { return dynamic_cast<Dlg&>(d); }
  std::string FilePath() const { return list.FilePath(); }
  // Runs the dialog on the list showing id first; steps add the user's actions.
  bool Run(const std::string& id) {
    selected = list.FindGroup(id.c_str(), false);
    // selected goes in as the group to show first and comes back as the group shown at the end,
    // even after Cancel. The result is true for OK and false for Cancel.
    return RunLayerOffsetsDialog(Settings().Services(), list, nullptr, selected);
  }

  // The flag picks the kind of list: false for layer edges, true for openings.
  Offsets list{Settings().Services(), false};
  std::shared_ptr<Group> selected;
};

TEST_F(OffsetsDialog, FiveItemsMakeItFourHundredSixtyOneHighWithTheRowsFiftyApart) {
  DG::ScriptedUser::Answer(DlgId())
      .Do("look",
          [](DG::ModalDialog& d) {
            Dlg& dlg = Of(d);
            EXPECT_EQ(dlg.GetTitle(), "Custom Layer Edge Offsets, Alt+Shift+F1 Help");
            // Each row adds 50 to a base of 211: five rows give 461, the two of "Roof" 311, and a
            // single row 261.
            EXPECT_EQ(dlg.GetClientHeight(), 461);
            ASSERT_EQ(dlg.Rows().size(), 5u);
            for (std::size_t i = 0; i < 5; ++i) {
              EXPECT_EQ(dlg.Rows()[i]->Text().GetRect().top, 155 + 50 * static_cast<int>(i));
              EXPECT_EQ(dlg.Rows()[i]->Check(Dlg::kTop).GetRect().left, 335);
            }
            EXPECT_EQ(dlg.Rows()[2]->Text().GetText(), "Layer number 2 (ext2)");
            // OK, Cancel and the status line moved down with the rows, below the last one.
            const short lastBottom = dlg.Rows()[4]->Offset(Dlg::kLeft).GetRect().bottom;
            for (short item : {Dlg::kOk, Dlg::kCancel, Dlg::kStatus}) {
              EXPECT_GT(dlg.GetItem(item)->GetRect().top, lastBottom) << item;
              EXPECT_LE(dlg.GetItem(item)->GetRect().bottom, 461) << item;
            }
            EXPECT_FALSE(dlg.GetItem(Dlg::kNew)->IsEnabled());
            EXPECT_FALSE(dlg.GetItem(Dlg::kLocal)->IsEnabled());
          })
      .SelectItem(Dlg::kGroups, 1)  // "Roof": two rows, the dialog shrinks
      .Do("roof", [](DG::ModalDialog& d) {
        EXPECT_EQ(Of(d).GetClientHeight(), 311);
        EXPECT_EQ(Of(d).GroupShown()->id, "Roof");
      })
      .Cancel();
  // Sorting puts "Roof" before "Wall", which is what makes position 1 in the script "Roof". It may
  // follow the script because the steps run only inside Run.
  list.Sort();
  EXPECT_FALSE(Run("Wall"));
  EXPECT_EQ(selected->id, "Roof");
}

TEST_F(OffsetsDialog, AShiftClickOnASideSetsThatSideOfEveryRow) {
  DG::ScriptedUser::Answer(DlgId())
      .Do("plain click: its row only",
          [](DG::ModalDialog& d) {
            Dlg& dlg = Of(d);
            DG::User::Click(dlg, dlg.Rows()[1]->Check(Dlg::kTop).GetId());
            EXPECT_TRUE(dlg.GroupShown()->items[1].top.is);
            EXPECT_FALSE(dlg.GroupShown()->items[3].top.is);
            SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
            // The clicked box toggles first and its new state then goes to every row. Row 3 was
            // off, so all turn on, including row 1, which was on already.
            DG::User::Click(dlg, dlg.Rows()[3]->Check(Dlg::kTop).GetId());  // now on: every T on
            for (std::size_t i = 0; i < 5; ++i) {
              EXPECT_TRUE(dlg.GroupShown()->items[i].top.is) << i;
              EXPECT_TRUE(dlg.Rows()[i]->Check(Dlg::kTop).IsChecked()) << i;
              EXPECT_FALSE(dlg.GroupShown()->items[i].left.is) << i;
            }
            // Row 0 was switched on by the previous Shift-click, so this click clears it and with
            // it the whole column.
            DG::User::Click(dlg, dlg.Rows()[0]->Check(Dlg::kTop).GetId());  // off: every T off
            for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(dlg.Rows()[i]->Check(Dlg::kTop).IsChecked()) << i;
            SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, false);
            DG::User::SetValue(dlg, dlg.Rows()[4]->Offset(Dlg::kRight).GetId(), 0.045);
            EXPECT_DOUBLE_EQ(dlg.GroupShown()->items[4].right.off, 0.045);
          })
      .Accept();
  EXPECT_TRUE(Run("Wall"));
  // OK wrote the list as kept: the edits reach the file.
  Offsets reread(Settings().Services(), false);
  // A second list object reads the file again, so these checks see what was saved and not what is
  // still in memory.
  reread.Load();
  const auto wall = reread.FindGroup("Wall", true);
  EXPECT_FALSE(wall->items[3].top.is);
  EXPECT_DOUBLE_EQ(wall->items[4].right.off, 0.045);
}

TEST_F(OffsetsDialog, TheIdAndCoreOffsetChecksSetTheStatusLineAndOk) {
  const std::string used = Settings().FormatStr(171, "Roof");
  const std::string warning = Settings().GetStr(305);
  const struct {
    const char* name;
    const char* id;
    bool coreChecked;
    double coreOffset;
    // An empty literal here binds to a temporary std::string, which lives as long as the array
    // because the array is brace-initialised in place. Copies of an element must not outlive the
    // array.
    const std::string& status;
    bool ok;
  } cases[] = {
      {"another group's ID", "Roof", false, 0.0, used, false},
      {"own ID back", "Wall", false, 0.0, "", true},
      {"0.001 on a checked core side", "Wall", true, 0.001, warning, true},
      {"0.00005 on a checked core side", "Wall", true, 0.00005, "", true},
      {"0.001 on an unchecked core side", "Wall", false, 0.001, "", true},
  };
  DG::DialogScript& answer = DG::ScriptedUser::Answer(DlgId());
  for (const auto& c : cases) {
    // The steps run later, inside Run, so c must refer to an element of the array, which is still
    // alive then.
    answer.Do(c.name, [&c](DG::ModalDialog& d) {
      Dlg& dlg = Of(d);
      // All cases share one open dialog, so each sets the check, the offset and the ID anew; a
      // value left out would carry over from the case before.
      DG::User::Check(dlg, dlg.Rows()[0]->Check(Dlg::kBottom).GetId(), c.coreChecked);
      DG::User::SetValue(dlg, dlg.Rows()[0]->Offset(Dlg::kBottom).GetId(), c.coreOffset);
      DG::User::SetText(dlg, Dlg::kId, c.id);
      // The warning limit lies between 0.00005 and 0.001. The warning leaves OK enabled, while a
      // used ID disables it.
      EXPECT_EQ(dlg.GetItem(Dlg::kStatus)->GetText(), c.status) << c.name;
      EXPECT_EQ(dlg.GetItem(Dlg::kOk)->IsEnabled(), c.ok) << c.name;
    });
  }
  answer.Cancel();
  EXPECT_FALSE(Run("Wall"));
  EXPECT_EQ(list.FindGroup("Wall", true)->items[0].bottom.off, 0.0);  // Cancel restored the list
}

TEST_F(OffsetsDialog, DuplicatingGivesTheFirstFreeCopyIdAndShowsIt) {
  DG::ScriptedUser::Answer(DlgId())
      .Click(Dlg::kDuplicate)
      .Do("first copy", [](DG::ModalDialog& d) { EXPECT_EQ(Of(d).GroupShown()->id, "Wall - Copy"); })
      .Do("back to Wall",
          [](DG::ModalDialog& d) { DG::User::SelectText(d, Dlg::kGroups, "Wall"); })
      .Click(Dlg::kDuplicate)
      .Do("second copy",
          [](DG::ModalDialog& d) {
            // The first copy has no number and the next one gets 2, so there is no "Copy1".
            EXPECT_EQ(Of(d).GroupShown()->id, "Wall - Copy2");
            EXPECT_EQ(Of(d).Rows().size(), 5u);
            EXPECT_EQ(Of(d).GetItem(Dlg::kId)->GetText(), "Wall - Copy2");
          })
      .Accept();
  EXPECT_TRUE(Run("Wall"));
  EXPECT_EQ(selected->id, "Wall - Copy2");
  EXPECT_NE(list.FindGroup("Wall - Copy", false), nullptr);
}

TEST_F(OffsetsDialog, OkAfterADeleteAsksAndTheBoxsCancelKeepsTheDialogWithTheGroupDeleted) {
  DG::ScriptedUser::Answer(DlgId())
      .Click(Dlg::kDelete)
      .Do("the next group is shown", [](DG::ModalDialog& d) { EXPECT_EQ(Of(d).GroupShown()->id, "Wall"); })
      .Accept()  // the box: Cancel
      .Do("still open",
          [this](DG::ModalDialog& d) {
            EXPECT_FALSE(Of(d).IsClosed());
            // Deleting acts on the caller's list at once, so the group is already gone while the
            // question is still unanswered.
            EXPECT_EQ(list.FindGroup("Roof", false), nullptr);
          })
      .Accept();  // the box: OK
  // Answers are used in the order queued: the first OK gets Cancel, the second gets OK.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  list.Sort();  // "Roof", "Wall", the built-in groups
  EXPECT_TRUE(Run("Roof"));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 2u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Item(s) deleted, save changed list and close the dialog?");
  EXPECT_EQ(ReadAll(FilePath()).find("Roof"), std::string::npos);
}

TEST_F(OffsetsDialog, AFailedWriteOnOkKeepsTheDialogOpenWithTheMessage) {
  std::filesystem::create_directories(FilePath());  // a folder where the file goes: the rename fails
  DG::ScriptedUser::Answer(DlgId())
      .Accept()
      .Do("still open", [this](DG::ModalDialog& d) {
        EXPECT_FALSE(Of(d).IsClosed());
        EXPECT_EQ(Of(d).GetItem(Dlg::kStatus)->GetText(), Settings().FormatStr(14, FilePath().c_str()));
        EXPECT_NE(list.FindGroup("Wall", false), nullptr);
      })
      .Cancel();
  // The failed OK does not count as accepted; the result comes from the Cancel that follows.
  EXPECT_FALSE(Run("Wall"));
  EXPECT_TRUE(std::filesystem::is_directory(FilePath()));
}

TEST_F(OffsetsDialog, AFileThatDidNotLoadIsNamedAtOpeningAndOnOkAndLeftByteForByte) {
  const std::string cut = "<offitems>\n<offsetgroup id=\"Old\">\n<offitem layertype=\"core\"";
  // The unnamed stream closes at the end of this statement, so the text is on disk before Load
  // reads it.
  std::ofstream(FilePath(), std::ios::binary) << cut;
  list.Load();
  ASSERT_TRUE(list.FileUnparsed());
  DG::ScriptedUser::Answer(DlgId())
      .Do("notice",
          [this](DG::ModalDialog& d) {
            EXPECT_NE(Of(d).GetItem(Dlg::kStatus)->GetText().find(FilePath()), std::string::npos);
          })
      .Accept()  // the box: Cancel returns
      .Click(Dlg::kDuplicate)
      .Accept();  // the box: OK
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // OK still returns true once the user agrees in the box, although the file is not written.
  EXPECT_TRUE(Run("None left+right"));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 2u);
  EXPECT_NE(SpSystem::MessageBoxLog()[1].text.find(FilePath()), std::string::npos);
  EXPECT_EQ(ReadAll(FilePath()), cut);
}

TEST_F(OffsetsDialog, TheOpeningListShowsTheTitlesSecondLine) {
  Offsets openings(Settings().Services(), true);
  openings.Load();
  DG::ScriptedUser::Answer(DlgId())
      .Do("title",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(d.GetTitle(), "Custom Layer Opening Offsets, Alt+Shift+F1 Help");
            EXPECT_EQ(Of(d).GroupShown()->id, "None");
            EXPECT_EQ(Of(d).GetClientHeight(), 261);
          })
      .Cancel();
  // With no group given, the dialog opens on "None", whose single row gives the height of 261.
  std::shared_ptr<Group> none;
  EXPECT_FALSE(RunLayerOffsetsDialog(Settings().Services(), openings, nullptr, none));
}

}  // namespace
