// "Projections with dimension line" and its "FEPD" block: the block read over its
// defaults, the presets of the blocks data file in the popup, a stored name that is
// gone, no presets at all, a preset's point checks, and the dimension tool changed
// only on OK.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DG/ScriptedUser.hpp"
#include "ElementTools/ElemProjCommands.hpp"
#include "ElementTools/ElemProjSettings.hpp"
#include "ElementTools/Install.hpp"
#include "ElementTools/ProjDimPrefsDlg.hpp"
#include "TimberFixture.hpp"

namespace {

using Dlg = CFrameProjDimPrefsDlg;

// Five preset children of which one has no name, so the popup lists four: "Ends" as entry 1,
// "Plain" as 2, "Long" as 3 and "Cut" as 4. Of the named ones, only "Ends" carries point
// attributes and a text size, which lets the tests tell a preset that sets something from one that
// sets nothing.
constexpr const char* kPresets = R"(<sparvik><materials/><settings><dimpresets>
<preset name="Ends" setmin="1" setmid="0" setmax="1">
  <dimlinesettings><elemparam name="fontsize">3.5</elemparam></dimlinesettings>
</preset>
<preset setmin="0"/>
<preset name="Plain"/>
<preset name="Long aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"/>
<preset name="Cut aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaöb"/>
</dimpresets></settings></sparvik>)";

// Resets the scripted user before and after each test, so that an answer queued by one test and
// not used up cannot drive a dialog opened by the next.
struct ProjDimDialog : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    DG::ScriptedUser::Reset();
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    TimberFixture::TearDown();
  }
  // The dialog's id is an offset from the string base of the current language record, so it is
  // worked out on each call and not kept as a constant.
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kProjDimPrefsDlgRes; }
  // Popup entries are numbered from 1, so the loop runs up to and including the count. The entry
  // numbers expected in the tests count the same way.
  static std::vector<std::string> Entries(DG::ModalDialog& d) {
    auto& popup = static_cast<UC::UC257&>(*d.GetItem(Dlg::kPreset));
    std::vector<std::string> out;
    for (Int32 i = 1; i <= popup.GetItemCount(); ++i) out.push_back(popup.GetItemText(i));
    return out;
  }
  static Int32 Chosen(DG::ModalDialog& d) { return static_cast<UC::UC257&>(*d.GetItem(Dlg::kPreset)).GetValue(); }
  // The result is in the order Min, Middle, Max, which is how the expected lists in the tests are
  // to be read: {true, false, true} is Min and Max without Middle.
  static std::vector<bool> Points(DG::ModalDialog& d) {
    std::vector<bool> out;
    for (short id : {Dlg::kMin, Dlg::kMiddle, Dlg::kMax})
      out.push_back(static_cast<DG::CheckBox&>(*d.GetItem(id)).IsChecked());
    return out;
  }
  // Asks the host for the dimension tool's current defaults; the type set in the header selects
  // whose defaults are fetched. The check is an EXPECT because an ASSERT returns without a value
  // and does not compile in a function returning double.
  static double ToolTextSize() {
    HostElementRecord tool{};
    tool.header.typeID = HostElemType::Dimension;
    EXPECT_EQ(HostElementGetDefaults(&tool, nullptr), NoError);
    return tool.dimension.textSize;
  }
  // Starts from the defaults, so only the name differs. The copy has no bound: the name and its
  // terminator must fit the 64 bytes that lie before the first point flag.
  static SFrameProjDimPrefs Named(const char* name) {
    SFrameProjDimPrefs prefs = SFrameProjDimPrefs::Defaults();
    std::strcpy(prefs.name, name);
    return prefs;
  }
};

TEST_F(ProjDimDialog, TheBlockIsReadOverItsDefaultsUpToItsLengthWithItsNameTerminated) {
  const SFrameProjDimPrefs defaults = SFrameProjDimPrefs::Defaults();
  // Bytes 64 to 79 of the default record: addMiddle at 65, createProjections at 72,
  // selectionLimits at 73 and the two selection points at 75 and 76 are on; addMin, addMax,
  // extendToLayer and the unused bytes are 0.
  const unsigned char expected[] = {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(reinterpret_cast<const unsigned char*>(&defaults) + 64, expected, sizeof expected), 0);
  EXPECT_EQ(defaults.name[0], '\0');

  // The three bytes set below are the opposite of the defaults (addMin 1 for 0, addMiddle 0 for 1,
  // createProjections 0 for 1), so a read that kept the defaults would show.
  std::vector<unsigned char> full(100, 'x');  // longer than the block, nothing terminated
  full[64] = 1;
  full[65] = 0;
  full[72] = 0;
  const struct {
    const char* what;
    std::vector<unsigned char> stored;  // empty: no block
    std::string name;
    unsigned char addMin, addMiddle, createProjections;
  } cases[] = {
      {"missing", {}, "", 0, 1, 1},
      {"short", {'A', 'b', 0, 'z'}, "Ab", 0, 1, 1},
      {"unterminated and long", full, std::string(63, 'x'), 1, 0, 0},
  };
  for (const auto& c : cases) {
    Settings().SetCfgBlock(SFrameProjDimPrefs::kBlockTag, static_cast<Int32>(c.stored.size()), 0, c.stored.data(),
                           c.stored.empty() ? 0 : 1);
    SFrameProjDimPrefs read;
    read.Read(Settings().Config());
    EXPECT_EQ(std::string(read.name), c.name) << c.what;
    EXPECT_EQ(read.addMin, c.addMin) << c.what;
    EXPECT_EQ(read.addMiddle, c.addMiddle) << c.what;
    EXPECT_EQ(read.createProjections, c.createProjections) << c.what;
    // Only the 100-byte block reaches offset 76, and its 'x' arrives as stored, not turned into 1.
    // The missing block and the 4-byte one end before it, so the default 1 stays.
    EXPECT_EQ(read.addSelectionMax, c.stored.size() > 76 ? 'x' : 1) << c.what;
  }
  // Written: 80 bytes, the unused bytes zero; read back the same.
  SFrameProjDimPrefs written = Named("Elevation 1:20");
  // Puts 7 into unused bytes of the record, so the zeros checked below must come from Write and
  // not from a record that was zero already.
  std::memset(written.zero0, 7, sizeof written.zero0);
  written.Write(Settings().Config());
  const kl::CAcadChunk* header = nullptr;
  const auto* bytes = static_cast<const unsigned char*>(Settings().GetCfgBlock("FEPD", &header, 1));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(header->length, 80u);
  // The bitwise OR is 0 only if each of the eight bytes is 0: 67 to 71 lie between addMax and
  // createProjections, 77 to 79 after addSelectionMax.
  EXPECT_EQ(bytes[67] | bytes[68] | bytes[69] | bytes[70] | bytes[71] | bytes[77] | bytes[78] | bytes[79], 0);
  SFrameProjDimPrefs again;
  again.Read(Settings().Config());
  EXPECT_STREQ(again.name, "Elevation 1:20");
  EXPECT_EQ(again.addMiddle, 1);
}

// The block as stored files hold it: every field at its offset, byte for byte, both ways.
TEST_F(ProjDimDialog, TheRecordIsTheStoredBlockByteForByte) {
  // The initializer zeroes the bytes it doesn't list, so the rest of the name and the unused bytes
  // are expected to be 0 as well.
  unsigned char golden[80] = {'E', 'n', 'd', 's'};
  golden[64] = 1, golden[65] = 0, golden[66] = 1;
  golden[72] = 0, golden[73] = 1, golden[74] = 1, golden[75] = 0, golden[76] = 1;
  SFrameProjDimPrefs record = Named("Ends");
  record.addMin = 1, record.addMiddle = 0, record.addMax = 1;
  record.createProjections = 0, record.selectionLimits = 1, record.extendToLayer = 1;
  record.addSelectionMin = 0, record.addSelectionMax = 1;
  record.Write(Settings().Config());
  const kl::CAcadChunk* header = nullptr;
  const auto* bytes = static_cast<const unsigned char*>(Settings().GetCfgBlock("FEPD", &header, 1));
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(header->length, 80u);
  for (std::size_t i = 0; i < 80; ++i) EXPECT_EQ(bytes[i], golden[i]) << "byte " << i;

  SFrameProjDimPrefs read;
  read.ReadBytes(golden, sizeof golden);
  // Compares the object's memory with the stored bytes, so a field moved, resized or reordered in
  // the struct fails here even if reading and writing still agree with each other.
  EXPECT_EQ(std::memcmp(&read, golden, sizeof golden), 0);
  EXPECT_STREQ(read.name, "Ends");
  EXPECT_EQ(read.extendToLayer, 1) << "byte 74: \"Extend selection to whole Sparvik element layer\"";
  EXPECT_EQ(read.addSelectionMin, 0);
}

TEST_F(ProjDimDialog, TheNamedPresetsFillThePopupAndTheStoredNameSelectsOneElseTheFirst) {
  LoadBlocks(kPresets);
  const struct {
    const char* stored;
    Int32 entry;
    std::string written;  // the name OK writes, cut to 63 bytes on a character boundary
  } cases[] = {
      {"Plain", 2, "Plain"},
      {"Gone since", 1, "Ends"},
      {"plain", 1, "Ends"},  // names compare exactly
  };
  for (const auto& c : cases) {
    SFrameProjDimPrefs record = Named(c.stored);
    // The answer is queued before the dialog is run, because the run returns only after the dialog
    // has closed. The steps are played in order inside it, and the checks in Do see it while it is
    // open.
    DG::ScriptedUser::Answer(DlgId())
        .Do(c.stored,
            [&c](DG::ModalDialog& d) {
              EXPECT_EQ(Entries(d).size(), 4u) << "the nameless child is left out";
              EXPECT_EQ(Entries(d).front(), "Ends");
              EXPECT_EQ(Chosen(d), c.entry) << c.stored;
            })
        .Accept();
    XMLItem preset;
    ASSERT_TRUE(RunProjDimPrefsDlg(Settings().Services(), record, &preset));
    EXPECT_EQ(std::string(record.name), c.written) << c.stored;
    EXPECT_STREQ(preset.GetAttr("name"), c.written.c_str());
  }
  // The name holds at most 63 bytes. "Long " is 5 bytes, leaving room for 58 letters. "Cut " and
  // its 58 letters make 62; the two bytes of "ö" would need 64, so the letter is dropped whole and
  // not split.
  const struct {
    Int32 entry;
    std::string written;
  } longNames[] = {{3, "Long " + std::string(58, 'a')}, {4, "Cut " + std::string(58, 'a')}};
  for (const auto& c : longNames) {
    SFrameProjDimPrefs record = Named("");
    DG::ScriptedUser::Answer(DlgId()).SetValue(Dlg::kPreset, c.entry).Accept();
    ASSERT_TRUE(RunProjDimPrefsDlg(Settings().Services(), record));
    EXPECT_EQ(std::string(record.name), c.written);
  }
}

// The points shown at opening are those OK takes: a record naming a preset of the list
// shows its own points; one naming none shows the first preset with that preset's.
TEST_F(ProjDimDialog, OpeningShowsThePointsOfThePresetItShows) {
  LoadBlocks(kPresets);
  const struct {
    const char* stored;
    std::vector<bool> shown;  // Min, Middle, Max at opening
  } cases[] = {
      {"Plain", {false, true, true}},  // the record's own points, changed after choosing
      {"", {true, false, true}},       // nothing stored: "Ends" and its points
      {"Gone since", {true, false, true}},
  };
  for (const auto& c : cases) {
    SFrameProjDimPrefs record = Named(c.stored);
    // With the default Middle this gives the record the points 0, 1, 1, which match neither the
    // defaults (0, 1, 0) nor "Ends" (1, 0, 1), so the source of the points shown is unambiguous.
    record.addMax = 1;
    DG::ScriptedUser::Answer(DlgId())
        .Do(c.stored, [&c](DG::ModalDialog& d) { EXPECT_EQ(Points(d), c.shown) << c.stored; })
        .Accept();
    ASSERT_TRUE(RunProjDimPrefsDlg(Settings().Services(), record));
    EXPECT_EQ((std::vector<bool>{record.addMin != 0, record.addMiddle != 0, record.addMax != 0}), c.shown)
        << c.stored;
  }
  // The shipped file, nothing stored: "Elevation 1:20" is shown and taken as it is.
  std::ifstream in(SP_BLOCKS_DATA, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  LoadBlocks(text.str());
  // The default name is empty and matches no preset, so the first one in the file is shown. The
  // name, points and text size expected below are that preset's values in the data file and must
  // change with it.
  SFrameProjDimPrefs record = SFrameProjDimPrefs::Defaults();
  DG::ScriptedUser::Answer(DlgId()).Accept();
  XMLItem preset;
  ASSERT_TRUE(RunProjDimPrefsDlg(Settings().Services(), record, &preset));
  EXPECT_STREQ(record.name, "Elevation 1:20");
  EXPECT_EQ(record.addMin, 1);
  EXPECT_EQ(record.addMiddle, 0);
  EXPECT_EQ(record.addMax, 1);
  EXPECT_DOUBLE_EQ(ToolTextSize(), 2.5);
}

TEST_F(ProjDimDialog, WithoutPresetsThePopupShowsEmptyAndOkKeepsTheStoredName) {
  // A lone preset without a name counts as no presets: the popup then holds the single entry
  // "Empty", which must not be written into the record as a name.
  LoadBlocks("<sparvik><materials/><settings><dimpresets><preset/></dimpresets></settings></sparvik>");
  SFrameProjDimPrefs record = Named("Kept");
  DG::ScriptedUser::Answer(DlgId())
      .Do("empty", [](DG::ModalDialog& d) { EXPECT_EQ(Entries(d), std::vector<std::string>{"Empty"}); })
      .Check(Dlg::kMin, false)
      .Check(Dlg::kMiddle, false)
      .Check(Dlg::kMax, false)
      .Check(Dlg::kExtendToLayer, true)
      .Accept();
  // Filled beforehand, so the check for an empty item below shows that OK clears what the caller
  // passed in when there is no preset to hand back.
  XMLItem preset = XMLItem::Parse("<old/>");
  ASSERT_TRUE(RunProjDimPrefsDlg(Settings().Services(), record, &preset));
  EXPECT_STREQ(record.name, "Kept");
  EXPECT_TRUE(preset.IsEmpty());
  EXPECT_EQ(record.extendToLayer, 1);
  EXPECT_FALSE(record.WantsDimensionLine()) << "all three points off: no dimension line";
}

TEST_F(ProjDimDialog, APresetSetsThePointChecksItNamesAndReachesTheDimensionToolOnlyOnOk) {
  LoadBlocks(kPresets);
  const double toolBefore = ToolTextSize();
  SFrameProjDimPrefs record = Named("Plain");
  const SFrameProjDimPrefs before = record;
  // Min off and Middle on are the reverse of "Ends", so choosing it must change both. Middle is
  // then checked again to give 1, 1, 1, which "Plain" must leave alone as it has no point
  // attributes. "Ends" is chosen last so that Cancel has a changed name, changed points and a text
  // size to discard.
  DG::ScriptedUser::Answer(DlgId())
      .Check(Dlg::kMin, false)
      .Check(Dlg::kMiddle, true)
      .SelectText(Dlg::kPreset, "Ends")
      .Do("Ends",
          [toolBefore](DG::ModalDialog& d) {
            EXPECT_EQ(Points(d), (std::vector<bool>{true, false, true}));
            EXPECT_EQ(ToolTextSize(), toolBefore) << "not before OK";
          })
      .Check(Dlg::kMiddle, true)
      .SelectText(Dlg::kPreset, "Plain")
      .Do("without point attributes",
          [](DG::ModalDialog& d) { EXPECT_EQ(Points(d), (std::vector<bool>{true, true, true})); })
      .SelectText(Dlg::kPreset, "Ends")
      .Cancel();
  XMLItem preset;
  EXPECT_FALSE(RunProjDimPrefsDlg(Settings().Services(), record, &preset));
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  EXPECT_TRUE(preset.IsEmpty());
  EXPECT_EQ(ToolTextSize(), toolBefore) << "Cancel leaves the dimension tool as it was";

  // The record still names "Plain" after the Cancel, so this second run starts from the same state
  // and differs only in ending with OK.
  DG::ScriptedUser::Answer(DlgId()).SelectText(Dlg::kPreset, "Ends").Accept();
  ASSERT_TRUE(RunProjDimPrefsDlg(Settings().Services(), record, &preset));
  EXPECT_STREQ(record.name, "Ends");
  EXPECT_EQ(record.addMin, 1);
  EXPECT_EQ(record.addMiddle, 0);
  EXPECT_EQ(record.addMax, 1);
  EXPECT_TRUE(record.WantsDimensionLine());
  EXPECT_STREQ(preset.GetAttr("name"), "Ends");
  EXPECT_DOUBLE_EQ(ToolTextSize(), 3.5);
}

// The shipped blocks file's presets: "Elevation 1:20" with its dimension tool settings.
TEST_F(ProjDimDialog, TheShippedElevationPresetChecksMinAndMaxAndSetsTheDimensionTool) {
  std::ifstream in(SP_BLOCKS_DATA, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  LoadBlocks(text.str());
  SFrameProjDimPrefs record = SFrameProjDimPrefs::Defaults();
  // "Middles" (0, 1, 0) is chosen in between, so the 1, 0, 1 found at the end comes from choosing
  // "Elevation 1:20" again and not from the points shown at opening.
  DG::ScriptedUser::Answer(DlgId())
      .Do("presets", [](DG::ModalDialog& d) {
        EXPECT_EQ(Entries(d), (std::vector<std::string>{"Elevation 1:20", "Middles", "Rafter centres"}));
      })
      .SelectText(Dlg::kPreset, "Middles")
      .Do("middles", [](DG::ModalDialog& d) { EXPECT_EQ(Points(d), (std::vector<bool>{false, true, false})); })
      .SelectText(Dlg::kPreset, "Elevation 1:20")
      .Accept();
  ASSERT_TRUE(RunProjDimPrefsDlg(Settings().Services(), record));
  EXPECT_STREQ(record.name, "Elevation 1:20");
  EXPECT_EQ(record.addMin, 1);
  EXPECT_EQ(record.addMiddle, 0);
  EXPECT_EQ(record.addMax, 1);
  EXPECT_DOUBLE_EQ(ToolTextSize(), 2.5);
}

// The entry the element tools fill at start runs this dialog on the projection page's
// record: the page's values shown, the user's choice and the preset handed back on
// OK, the page's record untouched on Cancel.
TEST_F(ProjDimDialog, ThePagesEntryFilledAtStartRunsTheDialogOnThePagesRecord) {
  LoadBlocks(kPresets);
  // Emptied first, so a filled entry below can only be the work of InstallElementTools and not a
  // leftover from earlier.
  ProjDimDialogEntry() = nullptr;
  InstallElementTools(Settings().Services());
  // The leading :: is needed: inside the test the plain name means the fixture, not the global
  // type of the entry.
  const ::ProjDimDialog& entry = ProjDimDialogEntry();
  ASSERT_TRUE(static_cast<bool>(entry));

  SFrameProjDimPrefs page = Named("Plain");
  page.addMax = 1;
  XMLItem preset;
  // Checks Min and then cancels, so addMin staying 0 shows that the dialog's changes reach the
  // page's record only on OK.
  DG::ScriptedUser::Answer(DlgId()).Check(Dlg::kMin, true).Cancel();
  EXPECT_FALSE(entry(page, preset));
  EXPECT_STREQ(page.name, "Plain");
  EXPECT_EQ(page.addMin, 0);
  EXPECT_TRUE(preset.IsEmpty());

  DG::ScriptedUser::Answer(DlgId())
      .Do("the page's values", [](DG::ModalDialog& d) {
        EXPECT_EQ(Points(d), (std::vector<bool>{false, true, true}));
      })
      .SelectText(Dlg::kPreset, "Ends")
      .Accept();
  ASSERT_TRUE(entry(page, preset));
  EXPECT_STREQ(page.name, "Ends");
  EXPECT_EQ(page.addMin, 1);
  EXPECT_EQ(page.addMiddle, 0);
  EXPECT_EQ(page.addMax, 1);
  EXPECT_STREQ(preset.GetAttr("name"), "Ends");
}

}  // namespace
