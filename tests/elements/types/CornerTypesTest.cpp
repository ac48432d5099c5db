// The user's corner types with a user settings folder and a project as fixtures: the
// corner file and the "FECT" block, shadowing, new ids, the checks of an edited corner
// and the dialog's run.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreFixture.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/CornerLookup.hpp"
#include "ElemTypes/CornerTypes.hpp"
#include "KlHost/ChunkStore.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Binary mode keeps line endings as they are on disk, which the byte-for-byte comparisons below
// depend on. A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The id goes into the markup unescaped, so a caller has to pass it already escaped for XML. The
// extra text follows the closing quote directly and must therefore start with a space.
std::string Corner(const std::string& id, const std::string& extra = "") {
  return "<corner id=\"" + id + "\"" + extra + "/>";
}

// The corner list is global and outlives a test, so it is emptied both before and after each one.
// The helpers write their fixtures to disk or to the project; a test sees them in the list after
// calling Load().
struct Corners : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    list().corners.clear();
  }
  void TearDown() override {
    list().corners.clear();
    coretest::CoreFixture::TearDown();
  }
  static CFrameElemCorners& list() { return ElemCorners(); }
  static std::string FilePath() { return GetUserSettingsPath(Settings().Block(), "SparvikCorners.xml"); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // following Load() reads it.
  static void WriteFile(const std::string& body) { std::ofstream(FilePath()) << "<corners>\n" << body << "</corners>\n"; }
  // The ASSERT here leaves this helper but not the calling test, which runs on after a failed
  // write.
  static void WriteBlock(const std::vector<unsigned char>& block, Int32 version = 0) {
    kl::CAcadChunkStore chunks;
    chunks.SetChunk("FECT", static_cast<Int32>(block.size()), version, block.data());
    ASSERT_EQ(chunks.WriteToProject(), 0);
  }
  static void WriteProject(const std::string& body) {
    const std::vector<std::string> texts{"<corners>" + body + "</corners>"};
    // The first call gets no buffer and returns the size needed; the second one fills a buffer of
    // that size. Both calls need the same texts.
    std::vector<unsigned char> buffer(kl::StringArrayToBuffer(texts, nullptr, 0));
    kl::StringArrayToBuffer(texts, buffer.data(), static_cast<UInt32>(buffer.size()));
    WriteBlock(buffer);
  }
  // Returns an empty vector when the project has no such block. The bytes are copied because the
  // chunk store they are read from is local. EXPECT is used since ASSERT cannot stand in a
  // function that returns a value.
  static std::vector<unsigned char> ReadBlock() {
    kl::CAcadChunkStore chunks;
    EXPECT_EQ(chunks.ReadFromProject(), NoError);
    const kl::CAcadChunk* header = nullptr;
    const void* data = chunks.GetChunk("FECT", &header);
    if (data == nullptr || header == nullptr) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + header->length);
  }
  // Keeps the order of the list, so the comparisons check the sorting as well as the content.
  static std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const auto& corner : list().corners) ids.push_back(corner->node.GetAttrStr("id"));
    return ids;
  }
  // The search goes on one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// Seven corner elements are written and five remain: the second "b" replaces the first, and the
// project's "Shared" hides the file's. The element named other is passed over. Sorting ignores
// letter case first, and then "B" (0x42) comes before "b" (0x62).
TEST_F(Corners, LoadsFileAndProjectSortedWithOneNotePerDuplicateAndCaseDistinctIds) {
  WriteFile(Corner("b", " name=\"first\"") + Corner("B") + Corner("a") + Corner("b", " name=\"second\"") +
            "<other id=\"x\"/>" + Corner("Shared", " name=\"file\""));
  WriteProject(Corner("Shared", " local=\"1\" name=\"project\"") + Corner("P", " local=\"1\""));
  list().Load();

  EXPECT_EQ(Ids(), (std::vector<std::string>{"a", "B", "b", "P", "Shared"}))
      << "case-distinct ids are two corners, next to each other, then by bytes";
  EXPECT_STREQ(list().FindCorner("b", true)->node.GetAttrStr("name"), "second");
  EXPECT_STREQ(list().FindCorner("Shared", true)->node.GetAttrStr("name"), "project") << "the project shadows";
  EXPECT_EQ(Count(LogText(), "NOTE: Replaced corner \"b\" with newer one"), 1u) << LogText();
  // Starts at a value no result would have, so the 0 below shows that the index is written on a
  // miss as well.
  std::size_t index = 99;
  EXPECT_EQ(list().FindCorner("shared", false, nullptr, &index), nullptr) << "letter case counts";
  EXPECT_EQ(index, 0u);
  // The second argument decides what a miss does: true throws, false returns null as in the lookup
  // above.
  EXPECT_THROW(list().FindCorner("none", true), XMLException);
}

// Two corners share an id and one of them is hidden in the list. Saving must still write the
// hidden one back to the file, or the user would lose it by saving while this project is open.
TEST_F(Corners, SaveWritesEachCornerWhereItsOwnLocalFlagSaysAndTheFileKeepsWhatTheProjectShadows) {
  WriteFile(Corner("Shared", " name=\"file\"") + Corner("Own"));
  WriteProject(Corner("Shared", " local=\"1\" name=\"project\""));
  list().Load();
  std::string error;
  ASSERT_TRUE(list().Save(&error)) << error;
  EXPECT_FALSE(std::filesystem::exists(FilePath() + ".tmp"));

  const std::string file = ReadAll(FilePath());
  // rfind with position 0 tests whether the text starts with the given string, without searching
  // further.
  EXPECT_EQ(file.rfind("<corners>\n", 0), 0u) << file;
  EXPECT_NE(file.find("name=\"file\""), std::string::npos) << file;
  EXPECT_EQ(file.find("project"), std::string::npos) << file;

  // "FECT" byte for byte: count 1, total (multiple of 8), 8 zero bytes, length, text, padding.
  const std::string text = "<corners>\n<corner id=\"Shared\" local=\"1\" name=\"project\"/>\n</corners>\n";
  // Sixteen bytes of header and four for the length come before the text. The vector starts
  // zeroed, which supplies the eight zero bytes at offset 8.
  std::vector<unsigned char> expected(16 + 4 + text.size());
  // Rounds up to the next multiple of 8. Here the text has 68 bytes, so 16 + 4 + 68 = 88 stays 88;
  // one more byte of text would give 96.
  expected.resize((expected.size() + 7) & ~std::size_t(7), 0);
  // The total covers the whole block with its header and padding, while the length counts the text
  // alone.
  const UInt32 count = 1, total = static_cast<UInt32>(expected.size()), length = static_cast<UInt32>(text.size());
  std::memcpy(expected.data(), &count, 4);
  std::memcpy(expected.data() + 4, &total, 4);
  std::memcpy(expected.data() + 16, &length, 4);
  std::memcpy(expected.data() + 20, text.data(), text.size());
  EXPECT_EQ(ReadBlock(), expected);

  // With the project's corner gone, the file's "Shared" appears again, which proves that the save
  // above kept it.
  WriteProject("");
  list().Load();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"Own", "Shared"}));
  EXPECT_STREQ(list().FindCorner("Shared", true)->node.GetAttrStr("name"), "file");
}

TEST_F(Corners, SaveWithoutProjectCornersLeavesAProjectWithoutTheirBlockUntouched) {
  WriteFile(Corner("Own"));
  list().Load();
  std::string error;
  ASSERT_TRUE(list().Save(&error)) << error;
  kl::CAcadChunkStore chunks;
  // Either outcome will do: the project cannot be read, or it is read and has no such block.
  EXPECT_TRUE(chunks.ReadFromProject() != NoError || chunks.GetChunk("FECT") == nullptr) << "no empty block written";

  // A block that exists is written again, also when its last corner is gone.
  WriteProject(Corner("P", " local=\"1\""));
  list().Load();
  ASSERT_EQ(Ids(), (std::vector<std::string>{"Own", "P"}));
  // "P" sorts last, so this removes the project's corner. If the existing block were then skipped
  // for having no corners, the reload would bring "P" back.
  list().corners.pop_back();
  ASSERT_TRUE(list().Save(&error)) << error;
  list().Load();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"Own"}));
}

TEST_F(Corners, AFileOrBlockThatDoesNotParseIsLoggedWithWhereAndLeftBySave) {
  const std::string broken = "<corners>\n<corner id=\"a\">\n</corners>\n";
  std::ofstream(FilePath()) << broken;
  WriteProject(Corner("P", " local=\"1\""));
  list().Load();
  EXPECT_EQ(Ids(), std::vector<std::string>{"P"});
  EXPECT_NE(LogText().find("Reading xml-file " + FilePath() + " failed: Line 3"), std::string::npos) << LogText();
  std::string error;
  // The list lacks what the unreadable file holds, so writing it would destroy the user's text.
  // Save reports failure and names the reason.
  EXPECT_FALSE(list().Save(&error));
  EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(FilePath()), broken) << "never written over";
}

TEST_F(Corners, AHostileFectLengthLoadsNothingFromTheBlock) {
  // One string whose length runs far past the block; and a total larger than the bytes.
  for (const UInt32 length : {0xFFFFFFF0u, 0x7FFFFFFFu, 25u}) {
    // The text starts at offset 20 of 32, which leaves 12 bytes, and each of the lengths is
    // larger. 0xFFFFFFF0 also wraps in 32 bits: adding 20 gives 4, which a check on the end offset
    // alone would accept.
    std::vector<unsigned char> block(32, 0);
    const UInt32 count = 1, total = 32;
    std::memcpy(block.data(), &count, 4);
    std::memcpy(block.data() + 4, &total, 4);
    std::memcpy(block.data() + 16, &length, 4);
    // The text is well-formed XML, so it is the length that has to stop the loading.
    std::memcpy(block.data() + 20, "<corners/>", 10);
    WriteBlock(block);
    list().Load();
    EXPECT_TRUE(list().corners.empty()) << length;
  }
}

// The first case has a readable text under version 3, the second has version 0 but a total 8 bytes
// larger than the block. In both the block must come out of Save unchanged.
TEST_F(Corners, ABlockOfAnotherVersionOrNotATextListIsLoggedAndLeftBySave) {
  const std::vector<std::string> texts{"<corners>" + Corner("P", " local=\"1\"") + "</corners>"};
  std::vector<unsigned char> text(kl::StringArrayToBuffer(texts, nullptr, 0));
  kl::StringArrayToBuffer(texts, text.data(), static_cast<UInt32>(text.size()));
  std::vector<unsigned char> tooLong = text;
  const UInt32 total = static_cast<UInt32>(text.size()) + 8;  // more than the block holds
  std::memcpy(tooLong.data() + 4, &total, 4);
  const struct {
    std::vector<unsigned char> block;
    Int32 version;
    const char* logged;
  } cases[] = {{text, 3, "of version 3"}, {tooLong, 0, "are not a text list"}};
  for (const auto& c : cases) {
    WriteBlock(c.block, c.version);
    // A file written during the previous case would put corners in the list and spoil the check
    // for an empty one.
    std::remove(FilePath().c_str());
    list().Load();
    EXPECT_TRUE(list().corners.empty()) << c.logged;
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    list().NewCorner();  // something to save
    std::string error;
    EXPECT_FALSE(list().Save(&error)) << c.logged;
    EXPECT_EQ(ReadBlock(), c.block) << c.logged << ": the block is never written over";
  }
}

// The first name has no number and the next ones count from 1. A copy adds " - Copy" to its
// source's id.
TEST_F(Corners, NewCornersTakeTheFirstFreeId) {
  list().NewCorner();
  list().NewCorner();
  const auto third = list().NewCorner();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"Untitled", "Untitled1", "Untitled2"}));
  EXPECT_STREQ(third->node.GetAttrStr("sides"), "1");

  const auto copy = list().NewCorner(third.get());
  EXPECT_STREQ(copy->node.GetAttrStr("id"), "Untitled2 - Copy");
  const auto again = list().NewCorner(copy.get());
  EXPECT_STREQ(again->node.GetAttrStr("id"), "Untitled2 - Copy1") << "an id holding \" - Copy\" is its own base";
  // SetAttr takes the value before the name, the other way round from AddAttr. The renaming frees
  // "Untitled2 - Copy1", which the next copy then takes.
  again->node.SetAttr("changed", "id", "id");
  EXPECT_STREQ(list().NewCorner(copy.get())->node.GetAttrStr("id"), "Untitled2 - Copy1");
}

// The edited corner is the second one, with the id "Untitled1", while "Untitled" belongs to the
// first. A corner's own id does not count as taken.
TEST_F(Corners, AnEditedCornerIsKeptOnlyWithAFreeNonEmptyIdOfAtMost31Bytes) {
  const auto first = list().NewCorner();
  const auto second = list().NewCorner();
  struct Case {
    std::string id;
    bool ok;
    std::string message;
  } cases[] = {
      {std::string(31, 'x'), true, ""},
      {std::string(32, 'x'), false, "(is now 32, max is 31)"},
      {"", false, "Please enter the ID."},
      {"Untitled", false, "ID Untitled is already used. Please edit the ID."},
      {"Untitled1", true, ""},  // its own id
  };
  for (const Case& c : cases) {
    const XMLItem before = second->node;
    XMLItem edited = XMLItem::Parse(("<corner id=\"" + c.id + "\" top=\"0\"/>").c_str());
    // Filled beforehand to show that a success empties the message.
    std::string error = "stale";
    EXPECT_EQ(list().SetCornerXml(*second, &edited, error), c.ok) << c.id;
    if (c.ok) {
      EXPECT_TRUE(error.empty()) << error;
      EXPECT_TRUE(second->node == edited);
      // Puts the id "Untitled1" back, so that each case starts from the same corner.
      second->node = before;
    } else {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      EXPECT_TRUE(second->node == before) << "the corner keeps its node";
    }
  }
}

TEST_F(Corners, LoadFromTextAndImportChangeTheListOnlyAfterAParse) {
  list().NewCorner();
  std::string error;
  EXPECT_FALSE(list().LoadFromText("<corners><corner id=\"x\">", true, nullptr, &error));
  EXPECT_EQ(Ids(), std::vector<std::string>{"Untitled"}) << "a failed parse clears nothing";
  EXPECT_NE(error.find("Line 1"), std::string::npos) << error;

  const std::string path = GetUserSettingsPath(Settings().Block(), "import.xml");
  // The root element has a name of its own, so the import must not depend on it. "Untitled" is
  // already listed and is replaced; "New" is added.
  std::ofstream(path) << "<anything>" << Corner("Untitled", " top=\"0\"") << Corner("New") << "</anything>";
  std::string result;
  ASSERT_TRUE(list().ImportFile(path.c_str(), result));
  EXPECT_EQ(result.rfind("Added 1, replaced 1, skipped 0.", 0), 0u) << result;
  EXPECT_STREQ(list().FindCorner("Untitled", true)->node.GetAttrStr("top"), "0");
}

// The callback stands in for the user's edits: false cancels the dialog and true confirms it.
TEST_F(Corners, CancellingTheDialogPutsBackTheListAsItOpenedAndOkSavesIt) {
  WriteFile(Corner("a", " name=\"kept\"") + Corner("b"));
  WriteProject(Corner("L", " local=\"1\""));
  list().NewCorner();  // an unsaved change of an earlier run is dropped by the reload
  EXPECT_FALSE(RunElemCornerDlg(list(), [](CFrameElemCorners& edited) {
    edited.corners.erase(edited.corners.begin());
    edited.NewCorner();
    // Changes a corner in place. A saved copy of the pointers alone would still show this edit
    // after the cancel, so the nodes must be put back too.
    edited.FindCorner("b", true)->node.AddAttr("name", "edited");
    return false;
  }));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"a", "b", "L"}));
  EXPECT_STREQ(list().FindCorner("a", true)->node.GetAttrStr("name"), "kept");
  EXPECT_EQ(list().FindCorner("b", true)->node.GetAttr("name"), nullptr);

  EXPECT_TRUE(RunElemCornerDlg(list(), [](CFrameElemCorners& edited) {
    edited.NewCorner();
    return true;
  }));
  // The reload shows that the new corner was written to disk and is not just in memory.
  list().Load();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"a", "b", "L", "Untitled"}));
}

}  // namespace

namespace {

// The demo user's own corner file loads and is written back byte for byte.
TEST_F(Corners, TheShippedCornerFileLoadsAndWritesBackUnchanged) {
  const std::string shipped = ReadAll(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikCorners.xml");
  // Binary again, so that no line ending is converted between the shipped file and the copy.
  std::ofstream(FilePath(), std::ios::binary) << shipped;
  list().Load();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"L butt", "L through", "T end"}));
  const XMLItem through = list().FindCorner("L through", true)->node;
  EXPECT_STREQ(through.GetAttrStr("otherid"), "L butt");
  EXPECT_STREQ(through.GetTextByPathOrEmpty("planksthis/planklayer/plank/settings/objparam"), "C24-45x195");
  ASSERT_TRUE(list().Save());
  // This ties the shipped file to the writer's own layout: an edit by hand with other spacing or
  // attribute order fails here although the corners load.
  EXPECT_EQ(ReadAll(FilePath()), shipped);
}

}  // namespace

namespace {

// The corner code's lookup finds the list's corners by their id as a value, the
// project's shadowing the file's.
TEST_F(Corners, TheCornerLookupFindsTheListsCornersByIdValue) {
  // The second id holds a quote, brackets and a slash, which would break a lookup that pastes the
  // id into a path expression.
  WriteFile(Corner("Shared", " name=\"file\"") + Corner("a&apos;b]/[@x") + Corner("Other"));
  WriteProject(Corner("Shared", " local=\"1\" name=\"project\""));
  list().Load();
  InstallCornerTypes();
  EXPECT_STREQ(CornerTypes().FindCorner("Shared").GetAttrStr("name"), "project");
  EXPECT_STREQ(CornerTypes().FindCorner("a'b]/[@x").GetAttrStr("id"), "a'b]/[@x");
  // A missing id gives an empty item here, where the list's own lookup can throw.
  EXPECT_TRUE(CornerTypes().FindCorner("Missing").IsEmpty());
  // Takes the installed lookup away again, after which even a known id gives an empty item. It is
  // global, so it would otherwise stay in place for later tests.
  SetCornerTypes(nullptr);
  EXPECT_TRUE(CornerTypes().FindCorner("Shared").IsEmpty());
}

}  // namespace
