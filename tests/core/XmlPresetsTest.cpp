// Preset lists: the popup, add, remove, import and save-as, and a file that fails to load.
#include <fstream>
#include <sstream>

#include "CoreFixture.hpp"
#include "Core/XmlBase.hpp"
#include "Core/XmlPresets.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/MessageBox.hpp"
#include "UC/UC.hpp"

namespace {

// Drives a preset list the way a dialog does: a preset file is opened onto a popup, an entry is
// chosen, and OnPopup carries it out with the ID field and the message field. Files for a test are
// written before Open, and answers for message boxes and file dialogs are queued before the call
// that asks for them. What was saved is checked by reading the file or by opening it with a second
// CFrameXmlPresets. The last test makes sure that a file which could not be loaded stays as it
// was.
struct Presets : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
  }
  void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string File(const char* name) { return GetUserSettingsPath(Settings().Block(), name); }
  // Sets the popup's value, counted from 1; nothing is carried out until the test calls OnPopup.
  void Choose(Int32 value) { popup.SetValue(value); }

  // Members are built in the order written, and the popup and both fields need the panel, so it
  // has to stay first.
  DG::Palette panel{"7D6C5B4A-3928-4716-A5B4-C3D2E1F00011", "Presets", 300, 200};
  UC::UC257 popup{panel, 1};
  DG::TextEdit text{panel, 2};
  DG::TextEdit message{panel, 3};
  CFrameXmlPresets presets{Settings().Services()};
};

TEST_F(Presets, ThePopupListsSortedIdsAndTheCommands) {
  // Written out of order, with a node of another tag and a preset without an id; neither of these
  // two may appear in the popup.
  Write(File("p.xml"), "<joints><preset id=\"b\"/><preset id=\"a\"><x/></preset><other id=\"c\"/><preset/></joints>");
  presets.Open("p.xml", "joints", &popup);
  EXPECT_EQ(presets.PopupTexts(), (std::vector<std::string>{"Select...", "a", "b", "", "Load replacing all presets...",
                                                            "Add presets from file...", "Save as..."}));
  EXPECT_EQ(popup.GetItemCount(), 7);
  EXPECT_EQ(popup.GetValue(), 1);
  // Entry 1 is "Select...", so 2 is the first preset in sorted order, "a", whose one child shows
  // that the right node came back.
  Choose(2);
  const XMLItem chosen = presets.OnPopup(text, &message);
  EXPECT_EQ(text.GetText(), "a");
  EXPECT_EQ(chosen.GetChildCount(), 1);
  EXPECT_EQ(popup.GetValue(), 1) << "back to Select...";
  Choose(4);
  EXPECT_TRUE(presets.OnPopup(text, &message).IsEmpty()) << "the separator";
}

TEST_F(Presets, AddingUpdatingAndRemoving) {
  presets.Open("p.xml", "joints", &popup);
  EXPECT_FALSE(presets.LoadFailed()) << "a missing file is an empty list";
  text.SetText("wall");
  ASSERT_FALSE(presets.AddPreset(text).IsEmpty());
  // Characters with a meaning in XML and more than 200 letters, to show that an id is neither
  // damaged by escaping nor cut.
  const std::string odd = "Wall \"A\" & <B> 'c'" + std::string(200, 'x');
  text.SetText(odd);
  ASSERT_FALSE(presets.AddPreset(text).IsEmpty());
  ASSERT_TRUE(presets.Save());
  // A second object reads the file from disk, so the check does not rest on what the first still
  // holds in memory. It works without a popup.
  CFrameXmlPresets again{Settings().Services()};
  again.Open("p.xml", "joints", nullptr);
  ASSERT_EQ(again.Presets().size(), 2u);
  EXPECT_STREQ(again.FindPreset(odd.c_str()).GetAttr("id"), odd.c_str()) << "any id round-trips";

  text.SetText("Wall");  // the same id by the host's comparison
  // Cancel adds and changes nothing. OK then updates the existing preset, so the count stays at 2.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  EXPECT_TRUE(presets.AddPreset(text).IsEmpty());
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(presets.AddPreset(text).IsEmpty());
  EXPECT_EQ(presets.Presets().size(), 2u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Preset Wall already exists. Update it to reflect current settings?");
  EXPECT_STREQ(presets.FindPreset("wall").GetAttr("id"), "Wall") << "the id as typed";

  text.SetText("");
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_TRUE(presets.AddPreset(text).IsEmpty());
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "Please enter the ID.");

  text.SetText("nothing");
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  presets.RemovePreset(text);
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text.rfind("Preset nothing not found.", 0), 0u);
  // Found although it is stored as "Wall"; the preset left over is the one with the long id.
  text.SetText("WALL");
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  presets.RemovePreset(text);
  EXPECT_EQ(presets.Presets().size(), 1u);
  CFrameXmlPresets saved{Settings().Services()};
  saved.Open("p.xml", "joints", nullptr);
  EXPECT_EQ(saved.Presets().size(), 1u) << "removing saves the file";
}

TEST_F(Presets, ImportAddsOrReplacesAll) {
  Write(File("p.xml"), "<joints><preset id=\"a\" v=\"1\"/><preset id=\"b\"/></joints>");
  const std::string other = Test().Root() + "other.xml";
  // The imported file has another root tag, which does not matter. "A" matches the existing "a"
  // and replaces it, while "c" is new.
  Write(other, "<x><preset id=\"A\" v=\"2\"/><preset id=\"c\"/></x>");
  presets.Open("p.xml", "joints", &popup);

  SpSystem::QueueFileDialogAnswer(other);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // An entry's place is the number of presets, plus 1 for "Select...", plus the command's offset.
  // The first number must follow the list: 2 here, 3 after the import, 0 for an empty list.
  Choose(2 + 1 + CFrameXmlPresets::kAddFromFile);
  presets.OnPopup(text, &message);
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text,
            "Import from file " + other + ":\n\nAdded 1, replaced 1, skipped 0.\nApply the changed settings?");
  ASSERT_EQ(presets.Presets().size(), 3u);
  EXPECT_STREQ(presets.FindPreset("a").GetAttr("v"), "2");

  SpSystem::QueueFileDialogAnswer(other);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Choose(3 + 1 + CFrameXmlPresets::kLoadReplacing);
  presets.OnPopup(text, &message);
  // With everything replaced nothing is left to match, so both presets count as added.
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text,
            "Import from file " + other + ":\n\nAdded 2, replaced 0, skipped 0.\nApply the changed settings?");
  ASSERT_EQ(presets.Presets().size(), 2u) << "replacing all drops the others";
  EXPECT_TRUE(presets.FindPreset("b").IsEmpty());

  // No answer for a box is queued here: the file cannot be opened, and the reason goes to the
  // message field.
  SpSystem::QueueFileDialogAnswer(Test().Root() + "missing.xml");
  Choose(2 + 1 + CFrameXmlPresets::kAddFromFile);
  presets.OnPopup(text, &message);
  EXPECT_EQ(message.GetText(), "Error opening file " + Test().Root() + "missing.xml for reading.");
}

TEST_F(Presets, SaveAsFailureIsShown) {
  presets.Open("p.xml", "joints", &popup);
  // The folder does not exist, so the file cannot be created.
  const std::string target = Test().Root() + "no-folder/out.xml";
  SpSystem::QueueFileDialogAnswer(target);
  Choose(0 + 1 + CFrameXmlPresets::kSaveAs);
  presets.OnPopup(text, &message);
  EXPECT_EQ(message.GetText(), "Writing file " + target + " failed.");
  const std::string good = Test().Root() + "out.xml";
  SpSystem::QueueFileDialogAnswer(good);
  Choose(0 + 1 + CFrameXmlPresets::kSaveAs);
  presets.OnPopup(text, &message);
  // An empty list is still written as a document with its root tag.
  EXPECT_EQ(Read(good), "<joints>\n</joints>\n");
}

TEST_F(Presets, AFileThatFailsToLoadIsNeverSavedOver) {
  // The preset is not closed and the last tag lacks its ">", so parsing fails.
  const std::string broken = "<joints><preset id=\"a\"></joints";
  Write(File("p.xml"), broken);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  presets.Open("p.xml", "joints", &popup);
  EXPECT_TRUE(presets.LoadFailed());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u) << "the user is told";
  text.SetText("new");
  // The list in memory may still be worked on; what counts is that Save refuses and the text on
  // disk stays the same.
  presets.AddPreset(text);
  EXPECT_FALSE(presets.Save());
  EXPECT_EQ(Read(File("p.xml")), broken);
}

}  // namespace
