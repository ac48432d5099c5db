// The foundation environment and settings object: the language table, the
// remembered path "PMXM" byte for byte and what a reader refuses of it, the default
// file (the Finnish host's own), failed loads, script trust, and the destination
// story and layer of created elements.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Core/ConfigStore.hpp"
#include "FoundationDrawings/PermitEnv.hpp"
#include "KlHost/StoryInfo.hpp"
#include "PermitFixture.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/Language.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using permittest::DataPath;

// Each test gets a data folder of its own under the fixture's path, empty at first, so a default
// settings file exists only where a test writes one with DataFile.
struct PermitSettingsTest : permittest::PermitFixture {
  std::string dataFolder;
  void SetUp() override {
    PermitFixture::SetUp();
    // The closing slash is needed: file names are appended straight to this string here and in the
    // expected paths and notices.
    dataFolder = Path("data/");
    std::filesystem::create_directories(dataFolder);
    SpSystem::SetDataFolder(dataFolder);
  }
  // The data folder and the host language are set through free functions of SpSystem, not on the
  // fixture, so both are put back here; otherwise a later test would start with this test's folder
  // or with the last host language of the Finnish test.
  void TearDown() override {
    SpSystem::SetDataFolder("");
    SpSystem::SetHostLanguage("eng");
    PermitFixture::TearDown();
  }
  // A settings file in the data folder whose destination floor names the file.
  void DataFile(const char* name, const char* floor) {
    // The stream is a temporary that closes at the end of the statement, so the whole text is on
    // disk before a load reads it.
    std::ofstream(dataFolder + name) << "<permit><settings><destination><floor>" << floor
                                     << "</floor><layer/></destination></settings></permit>";
  }
  // Tells the tests which file the current document came from, because DataFile writes a different
  // floor into each file.
  std::string Floor() const { return settings->GetNode("settings/destination/floor").GetText(0); }
  // Writes the block straight into the store, past LoadSettingsFile, so that malformed bytes can
  // be planted for LoadSettings to read.
  void SetBlock(const std::string& bytes, UInt32 version = 0) {
    Services().Config().SetBlock(kPermitPathTag, Int32(bytes.size()), Int32(version), bytes.data(), 1);
  }
  std::string Block() const {
    const kl::CAcadChunk* header = nullptr;
    const void* data = Services().Config().GetBlock(kPermitPathTag, &header, 1);
    if (data == nullptr) return "<none>";
    return std::string(static_cast<const char*>(data), header->length);
  }
  // The four bytes of the value in the machine's own order, as they lie in memory.
  static std::string U32(UInt32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
};

TEST(PermitLang, EachAddOnLanguageHasItsFoundationRowAndOthersTakeEnglish) {
  struct Row {
    Int32 addOn, base;
    const char* code;
    Int32 msg;
  };
  // The last two rows, an unknown number and zero, must give the English record. Swedish has its
  // own string base, 32100, but shares the message base 32590 with English, so the message base
  // alone does not tell the language.
  const Row rows[] = {{31200, 31900, "eng", 32590}, {31000, 31800, "fin", 32540}, {31400, 32000, "nor", 32640},
                      {31600, 32100, "swe", 32590}, {32300, 32200, "ger", 32740}, {30700, 30900, "ita", 32690},
                      {12345, 31900, "eng", 32590}, {0, 31900, "eng", 32590}};
  for (const Row& r : rows) {
    const CPermitLangRecord rec = PermitLangRecordFor(r.addOn);
    EXPECT_EQ(rec.strBase, r.base) << r.addOn;
    EXPECT_STREQ(rec.code, r.code) << r.addOn;
    EXPECT_EQ(rec.msgBase, r.msg) << r.addOn;
  }
}

TEST_F(PermitSettingsTest, EveryLanguageHoldsTheTwentySixTextsAndTheEnglishOnesAreExact) {
  // These are the six string bases of the table above, and the indices start at 1. A language
  // added to that table needs its base here too, or its texts go untested.
  for (Int32 base : {31900, 31800, 32000, 32100, 32200, 30900})
    for (Int32 i = 1; i <= kPermitTextCount; ++i)
      EXPECT_TRUE(SpSystem::LoadIndexedString(base, i).has_value()) << base << " #" << i;
  EXPECT_EQ(settings->GetStr(4), "Reading file %s failed.");
  EXPECT_EQ(settings->GetStr(5), "Reading XML-file %s failed.\nLine: %d\nColumn: %d");
  EXPECT_EQ(settings->GetStr(16), "Open foundation drawing setting file");
  // Descriptions and patterns alternate between the bars, and the text ends with a bar.
  EXPECT_EQ(settings->GetStr(17), "XML-files (*.xml)|*.xml|All (*.*)|*.*|");
  EXPECT_EQ(settings->GetStr(18), "Setting file has not been loaded.");
  EXPECT_EQ(settings->GetStr(21), "(Editing not supported),Add (Alt+1)");
  // Six bytes hold five characters and the closing zero, so "Reading file..." is cut to "Readi".
  char small[6];
  EXPECT_STREQ(settings->GetStrBuf(small, sizeof small, 4), "Readi");
}

// The path's block: one string, its total a multiple of 8, eight zero bytes, the
// length and the path, zero padding.
TEST_F(PermitSettingsTest, ASuccessfulLoadRemembersThePathByteForByte) {
  const std::string file = Path("a.xml");  // the folder's path and "a.xml"
  std::ofstream(file) << "<permit/>";
  ASSERT_TRUE(settings->LoadSettingsFile(file, false));
  // The 20 bytes are the count, the total, eight zeros and the length (4 + 4 + 8 + 4). Adding 7
  // before the division rounds up: a path of 27 bytes gives 47, then 54 / 8 = 6, so the total is
  // 48 with one byte of padding.
  const UInt32 total = UInt32((20 + file.size() + 7) / 8 * 8);
  std::string expected = U32(1) + U32(total) + std::string(8, '\0') + U32(UInt32(file.size())) + file;
  expected.resize(total, '\0');
  EXPECT_EQ(Block(), expected);
  std::string path;
  ASSERT_TRUE(settings->GetSettingsPath(path));
  EXPECT_EQ(path, file);
  EXPECT_EQ(PermitPathBlock(file), expected);
}

// Blocks the reader refuses, or whose path it refuses, load the default file; a
// remembered path that no longer exists loads nothing and keeps the document.
TEST_F(PermitSettingsTest, ABlockWithoutAUsablePathLoadsTheDefaultFile) {
  DataFile(kPermitFileName, "default");
  // A well-formed block whose file is never created. Cut short it serves two of the cases below,
  // and whole it serves the check after the loop.
  const std::string good = PermitPathBlock(Path("gone.xml"));
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The byte C3 opens a two-byte UTF-8 character whose second byte is absent.
  std::string bad = PermitPathBlock("x\xC3");  // a cut character
  // Count, total (20 + 4 = 24) and length all agree here, so the zero byte inside the path is the
  // only ground for refusal. The explicit size 4 keeps the string from ending at that zero.
  const std::string nul = U32(1) + U32(24) + std::string(8, '\0') + U32(4) + std::string("ab\0c", 4);
  const Case cases[] = {{"an empty list", U32(0) + U32(8)},
                        {"shorter than its header", good.substr(0, 12)},
                        {"shorter than its total", good.substr(0, good.size() - 8)},
                        {"a length past the total", U32(1) + U32(24) + std::string(8, '\0') + U32(500) + "abcd"},
                        {"a path that is not UTF-8", bad},
                        {"a path holding a zero byte", nul},
                        {"an empty path", PermitPathBlock("")}};
  for (const Case& c : cases) {
    // Without the reset, the document loaded by the previous case would still answer "default" and
    // hide a load that did nothing.
    settings->ResetForTest();
    SetBlock(c.bytes);
    settings->LoadSettings();
    ASSERT_FALSE(settings->Root().IsEmpty()) << c.what;
    EXPECT_EQ(Floor(), "default") << c.what;
  }
  // A path that names no file: nothing is loaded, nothing replaced.
  SetBlock(good);
  // There is no reset before this load, so the document of the last case is still there and must
  // survive.
  settings->LoadSettings();
  EXPECT_EQ(Floor(), "default");
  // Now the document is dropped while the block stays in the store. An empty root shows that a
  // path to a vanished file does not fall back to the default file, although that file exists.
  settings->ResetForTest();
  settings->LoadSettings();
  EXPECT_TRUE(settings->Root().IsEmpty());
}

TEST_F(PermitSettingsTest, TheFinnishHostReadsItsOwnFileWhateverTheAddOnsLanguage) {
  DataFile(kPermitFileName, "english");
  DataFile(kPermitFileNameFin, "finnish");
  struct Case {
    const char* host;
    const char* expected;
  };
  // Both files are present in every round, so the host language alone decides; "swe" shows that
  // other hosts read the common file.
  for (const Case& c : {Case{"fin", "finnish"}, Case{"eng", "english"}, Case{"swe", "english"}}) {
    SpSystem::SetHostLanguage(c.host);
    // The load of the previous round remembered its path. Unless that is wiped, the next host
    // would read the same file again instead of choosing its default.
    Services().Config().SetBlock(kPermitPathTag, 0, 0, nullptr, 0);
    settings->ResetForTest();
    settings->LoadSettings();
    EXPECT_EQ(Floor(), c.expected) << c.host;
    std::string path;
    ASSERT_TRUE(settings->GetSettingsPath(path));
    EXPECT_EQ(path, dataFolder + (std::string(c.host) == "fin" ? kPermitFileNameFin : kPermitFileName));
  }
}

TEST_F(PermitSettingsTest, AMissingDefaultLoadsNothingAndSaysNothing) {
  settings->LoadSettings();
  EXPECT_TRUE(settings->Root().IsEmpty());
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty());
  // A load that found no file must not leave a path behind either, so GetSettingsPath has nothing
  // to return.
  EXPECT_EQ(Block(), "<none>");
  std::string path;
  EXPECT_FALSE(settings->GetSettingsPath(path));
}

// A failed load with report shows #4 or #5 and keeps both the document and the path.
TEST_F(PermitSettingsTest, AFailedLoadKeepsTheDocumentAndThePathAndReportsWhenAsked) {
  LoadData("Permit.xml");
  // The block as the good load left it; after each failed load it must be the same byte for byte.
  const std::string before = Block();
  // The closing tag on the third line does not match the open settings element, hence "Line: 3" in
  // the expected message.
  std::ofstream(Path("broken.xml")) << "<permit>\n  <settings>\n</permit>";
  struct Case {
    std::string path;
    std::string message;
  };
  // A file that cannot be read gives text #4; one that is read but refused gives #5. The expected
  // texts stop before the column, and for NoPermit.xml before the line number, so those values are
  // left open.
  const Case cases[] = {
      {Path("none.xml"), "Reading file " + Path("none.xml") + " failed."},
      {DataPath("NoPermit.xml"), "Reading XML-file " + DataPath("NoPermit.xml") + " failed.\nLine: "},
      {Path("broken.xml"), "Reading XML-file " + Path("broken.xml") + " failed.\nLine: 3\nColumn: "}};
  for (const Case& c : cases) {
    SpSystem::ClearMessageBoxes();
    EXPECT_FALSE(settings->LoadSettingsFile(c.path, false));
    EXPECT_TRUE(SpSystem::MessageBoxLog().empty()) << "silent without report";
    // The answer for the message box is queued before the load that shows it.
    SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
    EXPECT_FALSE(settings->LoadSettingsFile(c.path, true));
    ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u) << c.path;
    // A match at position 0 means the message begins with the expected text; whatever follows is
    // not compared.
    EXPECT_EQ(SpSystem::MessageBoxLog()[0].text.rfind(c.message, 0), 0u) << SpSystem::MessageBoxLog()[0].text;
    EXPECT_EQ(Floor(), "Foundation");
    EXPECT_EQ(Block(), before);
  }
}

// Scripts of the data folders' own file run with every library; any other file's
// run restricted; each load names the file in the notices.
TEST_F(PermitSettingsTest, OnlyTheDataFoldersOwnFileIsTrusted) {
  DataFile(kPermitFileName, "default");
  settings->LoadSettings();
  EXPECT_TRUE(settings->Trusted());
  EXPECT_EQ(settings->ScriptOptions().libraries, ScriptLibraries::Standard);
  EXPECT_NE(LogText().find("Foundation settings file " + dataFolder + kPermitFileName), std::string::npos)
      << LogText();
  // The same name elsewhere is not the data folders' file.
  const std::string elsewhere = Path("elsewhere/") + kPermitFileName;
  // copy_file does not create folders, so the target folder has to exist first.
  std::filesystem::create_directories(Path("elsewhere"));
  // The copy has the same name and the same bytes, so only its folder can account for the
  // different library set.
  std::filesystem::copy_file(dataFolder + kPermitFileName, elsewhere);
  ASSERT_TRUE(settings->LoadSettingsFile(elsewhere, false));
  EXPECT_FALSE(settings->Trusted());
  EXPECT_EQ(settings->ScriptOptions().libraries, ScriptLibraries::Embedded);
  EXPECT_NE(LogText().find("Foundation settings file " + elsewhere + " lies outside the data folders"),
            std::string::npos)
      << LogText();
}

// --- destination -------------------------------------------------------------------

struct Destination : PermitSettingsTest {
  // Replaces the document and resolves the floor in a command that succeeds, so a story made by
  // one call is there for the next. The start value 999 shows up if the story is never assigned.
  Int16 StoryOf(const char* floor) {
    LoadText(std::string("<permit><settings><destination><floor>") + floor + "</floor><layer/></destination></settings></permit>");
    Int16 story = 999;
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) { story = GetDestinationStory(settings->Root(), ctx); }), NoError)
        << LogText();
    return story;
  }
  // Reads the stories anew on each call, as pairs of index and name in the host's order.
  std::vector<std::pair<Int16, std::string>> Stories() {
    kl::CAcadStoryInfo info;
    info.Load();
    std::vector<std::pair<Int16, std::string>> out;
    std::string text;
    for (int i = 0; i < info.Count(); ++i) out.push_back({info.at(i).index, kl::GetStoryName(info.at(i), text)});
    return out;
  }
};

// The steps build on each other and cannot be reordered: each lookup sees the stories made by the
// ones before it.
TEST_F(Destination, TheFloorTable) {
  ASSERT_EQ(Stories().size(), 1u);
  const std::string first = Stories()[0].second;
  EXPECT_EQ(StoryOf(""), 0) << "an empty floor";
  std::string upper = first;
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(StoryOf(upper.c_str()), 0) << "a name in any case";
  EXPECT_EQ(StoryOf("Foundation"), -1) << "made below the lowest";
  EXPECT_EQ(Stories()[0], (std::pair<Int16, std::string>{-1, "Foundation"}));
  // Three commands have run, but the two that found an existing story left no undo step; only the
  // one that made "Foundation" did.
  EXPECT_EQ(Host().UndoDepth(), 1u) << "one undo step";
  EXPECT_EQ(StoryOf("foundation"), -1) << "found again";
  // The lowest story is now -1, so the next one made gets -2.
  EXPECT_EQ(StoryOf("Crawl space"), -2) << "below the new lowest";
  // The first story, "Foundation" and "Crawl space": looking up "foundation" added none.
  EXPECT_EQ(Stories().size(), 3u);
}

TEST_F(Destination, AStoryMadeInsideTheCommandIsKnownToItsScopeAndUndoneWithIt) {
  LoadText("<permit><settings><destination><floor>Foundation</floor><layer/></destination></settings></permit>");
  CFrameOpEnv env;
  const GSErrCode err = RunEnvCommand(
      env, false,
      [&] {
        CFrameCmdContext& ctx = env.Context();
        const Int16 story = GetDestinationStory(settings->Root(), ctx);
        // The command's own story list must already hold the new story, because later steps of the
        // same command look it up there before anything is committed.
        EXPECT_EQ(kl::GetStoryTypeX(ctx.Scope().Stories(), story).index, -1);
        // Fails the command after the story has been made, so that the rollback has something to
        // undo.
        throw std::runtime_error("later step failed");
      },
      true);
  EXPECT_NE(err, NoError);
  EXPECT_EQ(Stories().size(), 1u) << "the story goes with the failed command";
}

TEST_F(Destination, AMissingFloorOrLayerAndARefusedStoryAreErrors) {
  LoadText("<permit><settings><destination><layer/></destination></settings></permit>");
  // Position 0 means the error starts with this text; the checks below only look for the name of
  // the missing node anywhere in the message.
  EXPECT_EQ(ErrorOf([&](CFrameCmdContext& ctx) { GetDestinationStory(settings->Root(), ctx); }).find("Path floor is missing."),
            0u);
  LoadText("<permit><settings><destination><floor/></destination></settings></permit>");
  EXPECT_NE(ErrorOf([&](CFrameCmdContext& ctx) { GetDestinationLayer(settings->Root(), ctx); }).find("layer"),
            std::string::npos);
  LoadText("<permit><settings/></permit>");
  EXPECT_NE(ErrorOf([&](CFrameCmdContext& ctx) { GetDestinationStory(settings->Root(), ctx); }).find("destination"),
            std::string::npos);

  // The host refuses the story command: the error names the story.
  LoadText("<permit><settings><destination><floor>Foundation</floor><layer/></destination></settings></permit>");
  // Records the host calls of one run that makes the story. The exception at its end undoes the
  // story, so the runs below start from the same state and the recorded call numbers still fit
  // them.
  const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] {
    InCommand([&](CFrameCmdContext& ctx) {
      GetDestinationStory(settings->Root(), ctx);
      throw std::runtime_error("undo");
    });
  });
  // Each environment call of the run failed in turn: the one that is the story
  // command gives the story's message.
  std::string message;
  for (int k = 1; message.find("Creating storey") == std::string::npos; ++k) {
    // Turns the k-th environment call into its number among all calls of the trace. Zero means
    // there are no more, and the assertion then ends the loop, which would otherwise have no
    // bound.
    const UInt64 n = SpTest::NthCallOf(trace, HostAPI::Slot::HostEnvironment, k);
    ASSERT_NE(n, 0u) << "no environment call failed the story";
    Host().FailNthCall(n, APIERR_GENERAL);
    // When the failed call is not the story command, the message is another one, such as "made",
    // and the loop goes on to the next call.
    message = ErrorOf([&](CFrameCmdContext& ctx) {
      GetDestinationStory(settings->Root(), ctx);
      throw std::runtime_error("made");  // undone: every run starts without the story
    });
    // Removes the fault so that it cannot reach the next round or the story count after the loop.
    Host().ClearFaults();
  }
  EXPECT_NE(message.find("Creating storey Foundation failed."), std::string::npos) << message;
  EXPECT_EQ(Stories().size(), 1u);
}

TEST_F(Destination, TheLayerTable) {
  // Each call commits its command, so a layer made by one call can be found by the next. The start
  // value -1 shows an index that was never assigned.
  auto layerOf = [&](const char* layer) {
    LoadText(std::string("<permit><settings><destination><floor/><layer>") + layer + "</layer></destination></settings></permit>");
    Int32 index = -1;
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) { index = GetDestinationLayer(settings->Root(), ctx); }), NoError)
        << LogText();
    return index;
  };
  EXPECT_EQ(layerOf(""), 1) << "an empty layer";
  // An index above 1 tells the new layer from the one an empty name gives.
  const Int32 made = layerOf("Foundation");
  EXPECT_GT(made, 1) << "a missing layer is made";
  EXPECT_EQ(layerOf("Foundation"), made) << "and found again";
}

}  // namespace
