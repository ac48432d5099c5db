// Layer offset groups with a user settings folder as fixture: the files byte for byte,
// the built-in groups, replacing and skipping groups, the item of a group that governs
// a layer, and the dialog's run.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreFixture.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/LayerOffsets.hpp"
#include "SpXml/XMLException.hpp"

namespace {

using Offsets = CFrameCustomLayerOffsets;
using Group = Offsets::COffsetGroup;

// Binary mode keeps the line ends as they are stored, so comparisons with this text hold byte for
// byte. A file that cannot be opened gives an empty string rather than an exception.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds one item with left and top switched on (top fixed at -0.01) and right and bottom off. The
// left offset goes through the stream's default number format, so 0.1 appears as "0.1" and not in
// the six-decimal form that Save writes; the text is meant for reading only.
std::string Item(const std::string& type, int index, double left) {
  std::ostringstream text;
  text << "<offitem layertype=\"" << type << "\" layerind=\"" << index << "\"><left is=\"1\" off=\"" << left
       << "\"/><right is=\"0\" off=\"0\"/><bottom is=\"0\" off=\"0\"/><top is=\"1\" off=\"-0.01\"/></offitem>";
  return text.str();
}

// The id goes in as it is, without escaping, so it must not hold characters that XML reserves.
std::string GroupXml(const std::string& id, const std::string& items) {
  return "<offsetgroup id=\"" + id + "\">" + items + "</offsetgroup>";
}

// Fixture whose tests write an offsets file into the user settings folder, load it into a list and
// compare the list through Ids, or save a list and read the file back. An Offsets list made with
// false works on SparvikOffsetsEdge.xml, one made with true on SparvikOffsetsOpening.xml.
struct OffsetGroups : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
  }
  static std::string PathOf(const char* name) { return GetUserSettingsPath(Settings().Block(), name); }
  // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
  // closed before a following Load opens it. An existing file of that name is replaced.
  static void WriteFile(const char* name, const std::string& body) {
    std::ofstream(PathOf(name)) << "<offitems>" << body << "</offitems>";
  }
  // The star marks a built-in group. It is needed because a group from the file may carry the same
  // id as a built-in one, and both can stand in one list.
  static std::vector<std::string> Ids(const Offsets& list) {
    std::vector<std::string> ids;
    for (const auto& group : list.groups) ids.push_back(group->id + (group->builtIn ? "*" : ""));
    return ids;
  }
};

TEST_F(OffsetGroups, TheFileIsWrittenByteForByteWithSixDecimalsZeroAsZeroAndReadsBack) {
  Offsets list(Settings().Services(), false);
  auto group = std::make_shared<Group>();
  // The ampersand and the quotes must come out as entities inside the id attribute, just as the
  // angle brackets of the layer type below must.
  group->id = "A&\"B\"";
  Offsets::SOffsetItem item;
  item.layerType = "ext<1>";
  item.layerIndex = -2;
  item.left = {true, 0.0125};
  // With six decimals this value would round to "-0.000000"; the writer has to give a bare "0"
  // with no sign.
  item.bottom = {true, -1e-7};
  // A side that is switched off keeps its offset: the file gets is="0" together with -0.500000, so
  // the number is not lost.
  item.top = {false, -0.5};
  group->items.push_back(item);
  list.groups.push_back(group);
  list.groups.push_back(std::make_shared<Group>());  // unnamed: never written
  // The built-in groups are put in the list on purpose: the expected text below holds one group,
  // which shows that Save leaves them out.
  list.AddBuiltinGroups();

  std::string error;
  ASSERT_TRUE(list.Save(&error)) << error;
  EXPECT_EQ(ReadAll(PathOf("SparvikOffsetsEdge.xml")),
            "<offitems>\n"
            "<offsetgroup id=\"A&amp;&quot;B&quot;\">\n"
            "<offitem layertype=\"ext&lt;1&gt;\" layerind=\"-2\">\n"
            "<left is=\"1\" off=\"0.012500\"/>\n"
            "<right is=\"0\" off=\"0\"/>\n"
            "<bottom is=\"1\" off=\"0\"/>\n"
            "<top is=\"0\" off=\"-0.500000\"/>\n"
            "</offitem>\n"
            "</offsetgroup>\n"
            "</offitems>\n");
  // The text goes to a file with the ending .tmp first, and after a successful Save that file must
  // be gone.
  EXPECT_FALSE(std::filesystem::exists(PathOf("SparvikOffsetsEdge.xml.tmp")));

  // A second list starts empty, so what it holds after Load comes from the file and from the
  // built-in groups that Load appends.
  Offsets again(Settings().Services(), false);
  again.Load();
  ASSERT_EQ(Ids(again), (std::vector<std::string>{"A&\"B\"", "None left+right*", "None bottom+top*"}));
  const Offsets::SOffsetItem& read = again.groups[0]->items.at(0);
  EXPECT_EQ(read.layerType, "ext<1>");
  EXPECT_DOUBLE_EQ(read.left.off, 0.0125);
  EXPECT_EQ(read.bottom.off, 0.0) << "-1e-7 is written as 0, never -0.000000";
  // Left is the one side here that is both switched on and not 0: bottom is on with 0, and top is
  // off.
  EXPECT_TRUE(read.HasOffset());
}

TEST_F(OffsetGroups, LongIdsAreCutTo255CharactersNeverInsideOne) {
  Offsets list(Settings().Services(), true);
  auto group = std::make_shared<Group>();
  // The limit counts characters before the conversion to UTF-8. Of the 254 + 2 = 256 characters
  // one is dropped, and the remaining \xE9 becomes the two bytes C3 A9, so the written id has 255
  // characters in 256 bytes. A cut after 255 bytes would leave a lone C3.
  group->id = std::string(254, 'a') + "\xE9\xE9";  // 256 characters in the host code
  list.groups.push_back(group);
  std::string text;
  list.WriteXml(text);
  EXPECT_NE(text.find("<offsetgroup id=\"" + std::string(254, 'a') + "\xC3\xA9\">"), std::string::npos) << text;
}

TEST_F(OffsetGroups, LoadSortsNamedGroupsAndAppendsTheBuiltInOnesLast) {
  // The file has two groups "b", a "B" that is a different id, a group named like a built-in one,
  // a group whose item lacks its sides, a group without id and an element that is no group. The
  // last three must not reach the list, and the rest of the file must still load.
  WriteFile("SparvikOffsetsEdge.xml",
            GroupXml("b", Item("core", 0, 0.1)) + GroupXml("None left+right", Item("core", 0, 0.2)) +
                GroupXml("B", Item("core", 0, 0.3)) + GroupXml("a", Item("core", 0, 0.4)) +
                GroupXml("b", Item("ext", 1, 0.5)) + "<offsetgroup id=\"bad\"><offitem layertype=\"x\" layerind=\"0\"/>"
                "</offsetgroup><offsetgroup><offitem/></offsetgroup><other id=\"x\"/>");
  Offsets list(Settings().Services(), false);
  list.Load();
  // Letter case does not decide between different letters, so "a" comes before "B"; "B" and "b"
  // stay two groups. The built-in groups are not sorted in but follow at the end, hence "None
  // left+right" at index 3 from the file and at index 4 built in.
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"a", "B", "b", "None left+right", "None left+right*",
                                                 "None bottom+top*"}));
  EXPECT_EQ(list.FindGroup("b", true)->items[0].layerType, "ext") << "the later group replaces the earlier";
  EXPECT_EQ(list.FindGroup("None left+right", true), list.groups[3]) << "lookups find the file's group first";
  EXPECT_THROW(list.FindGroup("missing", true), XMLException);
  const std::string log = LogText();
  EXPECT_NE(log.find("NOTE: Replaced offset group \"b\" with newer one"), std::string::npos) << log;
  EXPECT_NE(log.find("Path left is missing."), std::string::npos) << log;
  EXPECT_NE(log.find("XML-Attribute id missing."), std::string::npos) << log;

  // The list for openings does not see the groups just written for edges; it has a single built-in
  // group, whose item has its top side switched on.
  Offsets openings(Settings().Services(), true);
  openings.Load();
  EXPECT_EQ(Ids(openings), std::vector<std::string>{"None*"});
  EXPECT_TRUE(openings.groups[0]->items[0].top.is);

  std::vector<std::string> entries;
  list.PopupEntries(entries);
  EXPECT_EQ(entries.front(), "Own layer offsets...");
  EXPECT_EQ(entries.back(), "Unknown");
  // The built-in group at index 4 is entry 6, so the popup settles on the later of the two groups
  // with this id, while FindGroup above returns the earlier one. An id that no group has gives the
  // entry 8, behind those of the six groups.
  EXPECT_EQ(list.PopupEntryOf("None left+right"), 6) << "the last group of that id";
  EXPECT_EQ(list.PopupEntryOf("missing"), 8);
}

TEST_F(OffsetGroups, AFileThatDoesNotParseIsLoggedAndLeftBySave) {
  // Both elements are left open, so the parser fails at the end of the text.
  const std::string broken = "<offitems>\n<offsetgroup id=\"x\">\n";
  std::ofstream(PathOf("SparvikOffsetsOpening.xml")) << broken;
  Offsets list(Settings().Services(), true);
  list.Load();
  EXPECT_EQ(Ids(list), std::vector<std::string>{"None*"});
  EXPECT_NE(LogText().find("SparvikOffsetsOpening.xml failed: Line"), std::string::npos) << LogText();
  std::string error;
  // After a failed load the list holds only the built-in group. Saving it would wipe out what the
  // user has in the file, so Save must refuse and leave every byte in place.
  EXPECT_FALSE(list.Save(&error));
  EXPECT_EQ(ReadAll(PathOf("SparvikOffsetsOpening.xml")), broken);
  EXPECT_FALSE(list.LoadFromText("<offitems><offsetgroup", true));
  EXPECT_EQ(Ids(list), std::vector<std::string>{"None*"}) << "a failed parse leaves the list";
}

TEST_F(OffsetGroups, AnImportedGroupNamedLikeABuiltInOneBecomesOrdinary) {
  Offsets list(Settings().Services(), false);
  list.Load();
  const std::string path = PathOf("import.xml");
  std::ofstream(path) << "<x>" << GroupXml("None bottom+top", Item("core", 0, 0.05)) << GroupXml("New", "") << "</x>";
  std::string result;
  // The root element is called x here: the import takes groups from below a root of another name.
  // "None bottom+top" meets the built-in group and counts as replaced, "New" counts as added
  // although it has no items.
  ASSERT_TRUE(list.ImportFile(path.c_str(), result));
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves the rest open.
  EXPECT_EQ(result.rfind("Added 1, replaced 1, skipped 0.", 0), 0u) << result;
  EXPECT_FALSE(list.FindGroup("None bottom+top", true)->builtIn);
  std::string text;
  list.WriteXml(text);
  // Built-in groups are not written, so finding the id in the text proves that the imported group
  // has lost that mark in the list as well.
  EXPECT_NE(text.find("None bottom+top"), std::string::npos);
}

// The search goes by equal type first, then by the type without its trailing number, and last by
// the distance from the core layer, carried over to the group's core item and limited to the items
// there are.
TEST_F(OffsetGroups, FindItemForLayerByTypeByStemAndByPositionFromTheCore) {
  const auto group = [](std::vector<std::string> types) {
    Group g;
    for (auto& type : types) {
      Offsets::SOffsetItem item;
      item.layerType = type;
      g.items.push_back(item);
    }
    return g;
  };
  const std::vector<std::string> wall{"int1", "int", "core", "ext", "ext2"};
  struct Case {
    const char* what;
    Group g;
    std::vector<std::string> layers;
    // Here n is the index of the layer looked for, master that of the core layer from which
    // distances are counted, and expected an index into the items. In the third case the layer
    // lies one behind the core, but the group runs the other way, so 0 - 1 = -1 is raised to 0.
    // With two core items the last one at index 2 counts, and 2 + 1 gives 3.
    std::size_t n, master, expected;
  } cases[] = {
      {"same type", group({"core", "ext1", "ext2"}), wall, 4, 2, 2},
      {"stem: ext2 finds ext1", group({"core", "ext1"}), wall, 4, 2, 1},
      {"by position, the group running the other way", group({"core", "int1"}), wall, 3, 2, 0},
      {"past the last item: the last", group({"int", "core", "x"}), {"int0x", "b", "core", "d", "e"}, 4, 2, 2},
      {"before the first item: 0", group({"int", "core", "x"}), {"int0x", "b", "core", "d", "e"}, 0, 2, 0},
      {"opposite runs count backwards", group({"ext", "core", "int"}), {"int1x", "core", "w"}, 0, 1, 2},
      {"last core item counts", group({"core", "a", "core", "b"}), {"x", "y", "z"}, 2, 1, 3},
      {"no core item: item 0", group({"a", "b"}), {"x", "y", "z"}, 2, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Group::FindItemForLayer(c.layers, c.n, c.master, c.g), c.expected) << c.what;
  }
}

TEST_F(OffsetGroups, TheDialogReportsItsChoiceSavesOnOkAndRestoresOnCancel) {
  WriteFile("SparvikOffsetsOpening.xml", GroupXml("Reveal", Item("ext", 1, 0.015)));
  Offsets list(Settings().Services(), true);
  list.Load();
  auto measured = std::make_shared<Group>();
  // The measured group has no id and stands in the list while the dialog runs; the run takes it
  // out again, also on Cancel.
  list.groups.push_back(measured);
  std::shared_ptr<Group> selected;
  EXPECT_FALSE(RunLayerOffsetsDlg(list, selected, measured, [](Offsets& edited, std::shared_ptr<Group>& chosen) {
    EXPECT_TRUE(chosen != nullptr && chosen->id.empty()) << "the measured group is shown first";
    // Erasing "Reveal" leaves "None" in front. That choice is still reported in selected after
    // Cancel, although the erased group comes back into the list.
    edited.groups.erase(edited.groups.begin());
    chosen = edited.groups.front();
    return false;
  }));
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"Reveal", "None*"})) << "Cancel restores; the unnamed group goes";
  EXPECT_EQ(selected->id, "None");

  EXPECT_TRUE(RunLayerOffsetsDlg(list, selected, nullptr, [](Offsets& edited, std::shared_ptr<Group>& chosen) {
    EXPECT_EQ(chosen->id, "None") << "without an element the selected group is shown";
    auto named = std::make_shared<Group>();
    named->id = "Flush";
    // Appended behind the built-in group; after OK the list is sorted again, which puts "Flush"
    // first and "None" last.
    edited.groups.push_back(named);
    chosen = named;
    return true;
  }));
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"Flush", "Reveal", "None*"}));
  EXPECT_EQ(list.selected->id, "Flush");
  // A fresh list read from the folder shows that OK has written the file and not just changed the
  // list in memory.
  Offsets again(Settings().Services(), true);
  again.Load();
  EXPECT_EQ(Ids(again), (std::vector<std::string>{"Flush", "Reveal", "None*"}));
}

}  // namespace

namespace {

// The demo user's own offsets files load without a note and are written back byte for
// byte, so they are exactly what the add-on writes.
TEST_F(OffsetGroups, TheShippedOffsetsFilesLoadAndWriteBackUnchanged) {
  struct Case {
    const char* name;
    bool opening;
    std::vector<std::string> ids;
  } cases[] = {{"SparvikOffsetsEdge.xml", false, {"Boards flush", "Sheathing over rim 50", "None left+right*", "None bottom+top*"}},
               {"SparvikOffsetsOpening.xml", true, {"Flush", "Reveal 15", "None*"}}};
  for (const Case& c : cases) {
    const std::string shipped = ReadAll(std::string(SPARVIK_SOURCE_DIR) + "/data/" + c.name);
    // Copied in binary mode, because a translation of line ends here would spoil the comparison of
    // bytes after Save.
    std::ofstream(PathOf(c.name), std::ios::binary) << shipped;
    Offsets list(Settings().Services(), c.opening);
    list.Load();
    EXPECT_EQ(Ids(list), c.ids) << c.name;
    ASSERT_TRUE(list.Save()) << c.name;
    EXPECT_EQ(ReadAll(PathOf(c.name)), shipped) << c.name;
  }
  // Replacing a group of the same id is logged with NOTE, so its absence means that no id occurs
  // twice in either file.
  EXPECT_EQ(LogText().find("NOTE"), std::string::npos) << LogText();
}

}  // namespace
