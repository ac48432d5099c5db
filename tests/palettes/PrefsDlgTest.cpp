// The settings dialog: OK and Cancel, the folder warning, the language change, the
// user files carried into a new user folder, the debug copy and the written file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreFixture.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/PrefsDlg.hpp"
#include "Core/XmlBase.hpp"
#include "DG/ScriptedUser.hpp"
#include "Palettes/ToolPaletteMain.hpp"
#include "SpSystem/Clipboard.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

using Dlg = CFramePrefsDlg;

struct Prefs : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    InstallPaletteSet(Settings().Services());
    // Nothing in the set-up writes this file, so a test can tell from its existence whether the
    // dialog did.
    cfg = Test().Root() + "SparvikMain.cfg";
    Settings().ReadCfg(cfg);
    Blocks().Load(true);
  }
  void TearDown() override {
    // A key set by a test stays down after the dialog has closed. Left so, it would turn a plain
    // OK in a later test into the one that copies to the clipboard.
    SpSystem::ReleaseAllModifierKeys();
    coretest::CoreFixture::TearDown();
  }
  // The dialog's resource number is the language's base plus its own offset. The script is
  // therefore registered after the language record is set, and under the language the dialog opens
  // in, not the one chosen in it.
  static DG::DialogScript& Answer() { return DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kPrefsDlgRes); }
  static std::string MakeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }
  static std::string ReadAll(const std::string& path) {
    // A file that is not there gives an empty string, so a preset that was not copied shows as a
    // difference in text.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The settings record as the configuration file on disk holds it.
  CFrameSettingsBlock RecordOnDisk() const {
    // The file is read into a store of its own, so the result tells what was written and not what
    // Settings() holds in memory.
    kl::CAcadChunkStore store;
    CFrameSettingsBlock block;
    EXPECT_TRUE(store.ReadFile(cfg.c_str()));
    const kl::CAcadChunk* header = nullptr;
    const void* data = store.GetChunk("FRS1", &header);
    EXPECT_NE(data, nullptr);
    // A missing chunk has already failed the expectation above; the check keeps the copy from
    // reading through null. The bytes are copied out because the store ends with this function.
    if (data != nullptr) std::memcpy(block.bytes.data(), data, Frs1::kSize);
    return block;
  }
  std::string cfg;
};

TEST_F(Prefs, OkUnchangedReloadsAndWritesWithoutClosingPalettes) {
  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  CFrameToolPaletteMain* before = MainPalette();
  // A copy by value: a reference would follow the changes made by the dialog and compare the
  // record with itself.
  const CFrameSettingsBlock record = Settings().Block();
  std::string title;
  // Run returns after the dialog has closed, so the script is laid out beforehand and the title is
  // read by a step inside it.
  Answer().Do("look", [&](DG::ModalDialog& d) { title = d.GetTitle(); }).Click(Dlg::kOk);
  Dlg::Run(Settings());
  EXPECT_EQ(title.rfind("Sparvik settings", 0), 0u);
  EXPECT_NE(title.find("Alt+Shift+F1"), std::string::npos) << "the help suffix";
  EXPECT_EQ(MainPalette(), before) << "no language change: palettes stay open";
  EXPECT_TRUE(Blocks().WasLoaded());
  EXPECT_EQ(RecordOnDisk().bytes, Settings().Block().bytes) << "the file carries the record at once";
  EXPECT_EQ(Settings().Block().Text(Frs1::kLanguage), std::string(record.Text(Frs1::kLanguage)));
}

TEST_F(Prefs, CancelChangesNothing) {
  const CFrameSettingsBlock record = Settings().Block();
  Answer().Click(Dlg::kSelectedFolder).SetText(Dlg::kDataFolderEdit, "/elsewhere").Click(Dlg::kCancel);
  Dlg::Run(Settings());
  EXPECT_EQ(Settings().Block().bytes, record.bytes);
  EXPECT_FALSE(std::filesystem::exists(cfg)) << "nothing written";
}

TEST_F(Prefs, AnotherLanguageRebuildsThePalettesInIt) {
  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  CFrameToolPaletteMain* before = MainPalette();
  Int32 shown = 0;
  // Entry 1 of the language control is English and entry 5 German. The opening value has to be
  // read in a step before the change.
  Answer()
      .Do("language at opening", [&](DG::ModalDialog& d) { shown = static_cast<UC::UC257*>(d.GetItem(Dlg::kLanguage))->GetValue(); })
      .SetValue(Dlg::kLanguage, 5)
      .Click(Dlg::kOk);
  Dlg::Run(Settings());
  EXPECT_EQ(shown, 1) << "English at opening";
  EXPECT_STREQ(Settings().Block().Text(Frs1::kLanguage), "Ger");
  EXPECT_EQ(EnvOwn().LangRecord().strBase, kStrBaseGerman);
  ASSERT_NE(MainPalette(), nullptr) << "reopened";
  EXPECT_NE(MainPalette(), before);
  // A palette's resource number is also the language's base plus an offset, so this shows that the
  // palette was built from the German resources and not just opened again.
  EXPECT_EQ(MainPalette()->GetResourceId(), kStrBaseGerman + kMainPaletteRes);
  EXPECT_STREQ(RecordOnDisk().Text(Frs1::kLanguage), "Ger");
}

// The warning line for a folder choice; the template is the resource's text.
TEST_F(Prefs, WarningNamesTheFolderThatWouldNotBeFound) {
  const std::string data = MakeFolder(Test().Root() + "data/");
  const std::string user = MakeFolder(Test().Root() + "user/");
  const std::string gone = Test().Root() + "gone/";
  // The default location excuses only an empty data folder; a named one that is missing is still
  // warned of. An empty name under the selected folder leaves two blanks in the template's text.
  // When both folders are missing, one warning is expected, not two.
  const struct {
    bool selected;
    std::string data, user, warning;
  } cases[] = {
      {false, "", "", ""},  // default location: an empty selected folder is no setting
      {true, "", "", "Path  does not exist!"},
      {false, gone, "", "Path " + gone + " does not exist!"},
      {true, data, user, ""},
      {true, data, gone, "Path " + gone + " does not exist!"},
      {false, "", gone, "Path " + gone + " does not exist!"},  // the user folder whatever the data folder
      {true, gone, gone, "Path " + gone + " does not exist!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data + " | " + c.user + (c.selected ? " selected" : " default"));
    std::string warning, userInCopy;
    // The warning is read after the last edit, so it belongs to the whole combination. Cancel then
    // drops the dialog's copy, which leaves the settings unchanged for the next case.
    Answer()
        .Click(c.selected ? Dlg::kSelectedFolder : Dlg::kDefaultFolder)
        .SetText(Dlg::kUserFolderEdit, c.user)
        .SetText(Dlg::kDataFolderEdit, c.data)
        .Do("look", [&](DG::ModalDialog& d) {
          warning = d.GetItem(Dlg::kWarning)->GetText();
          userInCopy = static_cast<Dlg&>(d).Copy().Text(Frs1::kUserFolder);
        })
        .Click(Dlg::kCancel);
    Dlg::Run(Settings());
    EXPECT_EQ(warning, c.warning);
    EXPECT_EQ(userInCopy, c.user);
  }
}

TEST_F(Prefs, BrowsedFoldersAndTheFileOnDisk) {
  const std::string data = MakeFolder(Test().Root() + "picked data/");
  const std::string user = MakeFolder(Test().Root() + "picked user/");
  // One answer is queued for each browse click, in the order of the clicks below: the data folder
  // first, then the user folder.
  SpSystem::QueueFileDialogAnswer(data);
  SpSystem::QueueFileDialogAnswer(user);
  // Begins with a text that is not expected, so an empty warning afterwards also proves that the
  // step reading it has run.
  std::string warning = "unset";
  Answer()
      .Click(Dlg::kSelectedFolder)
      .Click(Dlg::kBrowseData)
      .Click(Dlg::kBrowseUser)
      .Do("look", [&](DG::ModalDialog& d) { warning = d.GetItem(Dlg::kWarning)->GetText(); })
      .Click(Dlg::kOk);
  Dlg::Run(Settings());
  EXPECT_EQ(warning, "");
  EXPECT_EQ(Settings().Block().Byte(Frs1::kDataFolderFirst), 1);
  const CFrameSettingsBlock onDisk = RecordOnDisk();
  EXPECT_STREQ(onDisk.Text(Frs1::kDataFolder), data.c_str());
  EXPECT_STREQ(onDisk.Text(Frs1::kUserFolder), user.c_str());
  EXPECT_EQ(onDisk.Byte(Frs1::kDataFolderFirst), 1);
}

TEST_F(Prefs, ANewUserFolderGetsTheJointPresets) {
  const std::string old = MakeFolder(Test().Root() + "old/");
  const std::string fresh = MakeFolder(Test().Root() + "new/");
  const std::string kept = MakeFolder(Test().Root() + "kept/");
  // The unnamed stream closes its file at the end of the statement, so the contents are on disk
  // before the dialog looks for them.
  std::ofstream(old + "SparvikTenonMortPresets.xml") << "<presets>old</presets>";
  std::ofstream(kept + "SparvikTenonMortPresets.xml") << "<presets>kept</presets>";
  Settings().Block().SetText(Frs1::kUserFolder, old.c_str());
  for (const std::string& folder : {fresh, kept}) {
    // The OK of the round before made its folder the current one. Without going back to the old
    // folder, the second round would carry files over from "new/" instead.
    Settings().Block().SetText(Frs1::kUserFolder, old.c_str());
    Answer().SetText(Dlg::kUserFolderEdit, folder).Click(Dlg::kOk);
    Dlg::Run(Settings());
  }
  EXPECT_EQ(ReadAll(fresh + "SparvikTenonMortPresets.xml"), "<presets>old</presets>");
  EXPECT_EQ(ReadAll(kept + "SparvikTenonMortPresets.xml"), "<presets>kept</presets>") << "an own copy stays";
}

TEST_F(Prefs, ShiftOkPutsTheMergedDataOnTheClipboard) {
  Answer().Click(Dlg::kOk);
  // The key has to be down before Run, because the click on OK happens inside it. TearDown lets it
  // go.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  Dlg::Run(Settings());
  const auto clip = SpSystem::GetClipboard();
  ASSERT_TRUE(clip.has_value());
  EXPECT_EQ(clip->format, SpSystem::kClipboardUnicodeText);
  EXPECT_EQ(clip->text.rfind("*** SparvikBlocks ***\r\n<", 0), 0u);
  // This test defines no such material; it comes from the loaded blocks, so finding it shows that
  // data follows the heading.
  EXPECT_NE(clip->text.find("C24-45x145"), std::string::npos);
  EXPECT_NE(LogText().find("DEBUG: Changed xml copied to clipboard"), std::string::npos);
}

TEST_F(Prefs, AFailedWriteIsShownToTheUser) {
  // This folder is not created, so the write at OK has to fail. ReadCfg still takes the path over,
  // which is why the message can be compared with CfgPath().
  Settings().ReadCfg(Test().Root() + "no such folder/SparvikMain.cfg");
  Answer().Click(Dlg::kOk);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Dlg::Run(Settings());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Writing file " + Settings().CfgPath() + " failed.");
}

}  // namespace
