// The settings record, the configuration file, tool blocks, the drawing plane and
// the data-folder rules.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <vector>

#include "CoreFixture.hpp"
#include "KlHost/AcadException.hpp"

namespace {

// Runs the settings object through configuration files, tool blocks, plane changes and data-file
// searches inside the test's own root folder. The fixture builds a file from raw record bytes and
// works out separately what reading it should give, so the two can be compared byte by byte.
// ReadCfg fills the record in memory and also fixes the path that WriteCfgFile later uses, so it
// comes before a write. Tests then change the record through its offsets and look at the stored
// chunk, the file or the log.
struct Settings_ : coretest::CoreFixture {
  // A configuration file holding one "FRS1" chunk of these bytes.
  std::string WriteCfg(const std::vector<unsigned char>& frs1) {
    kl::CAcadChunkStore store;
    store.SetChunk("FRS1", static_cast<Int32>(frs1.size()), 0, frs1.data());
    const std::string path = Test().Root() + "test.cfg";
    // A value-returning function cannot use the ASSERT macros, which return without a value, so a
    // failed write is reported here and the test goes on.
    EXPECT_TRUE(store.WriteFile(path.c_str()));
    return path;
  }
  // The bytes are lower-case letters and so never zero: a text field filled from them has no end
  // until one is put in. Being plain ASCII, they also read the same before and after a conversion
  // to UTF-8.
  static std::vector<unsigned char> Pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>('a' + i % 26);
    return bytes;
  }
  // What a read makes of the bytes: cut to the record, texts terminated, UTF-8 flag set.
  static CFrameSettingsBlock Expected(std::vector<unsigned char> bytes) {
    // The resize covers both cases: 800 bytes gain 496 zeros and 2000 bytes lose the last 704. It
    // also guarantees that the copy below writes exactly one record.
    bytes.resize(Frs1::kSize);
    CFrameSettingsBlock block;
    std::copy(bytes.begin(), bytes.end(), block.bytes.begin());
    block.TerminateTexts();
    block.Byte(Frs1::kFoldersUtf8) = 1;
    return block;
  }
  // Creates missing parent folders too and accepts a folder that exists. The path is returned
  // unchanged, so a trailing slash given by the caller is kept.
  static std::string MakeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }
  // The temporary stream closes at the end of the statement, so the file exists when the function
  // returns.
  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }
};

TEST_F(Settings_, ReadingTheRecord) {
  Settings().ReadCfg(Test().Root() + "missing.cfg");
  EXPECT_EQ(Settings().Block().bytes, CFrameSettingsBlock().bytes) << "no file: a zero record";

  std::vector<unsigned char> shorter = Pattern(800);
  Settings().ReadCfg(WriteCfg(shorter));
  EXPECT_EQ(Settings().Block().bytes, Expected(shorter).bytes) << "800 bytes fill 0..799";

  std::vector<unsigned char> longer = Pattern(2000);
  // The pattern would leave a letter in this byte; 1 is the value the record carries once its
  // folders are in UTF-8.
  longer[Frs1::kFoldersUtf8] = 1;
  Settings().ReadCfg(WriteCfg(longer));
  EXPECT_EQ(Settings().Block().bytes, Expected(longer).bytes) << "2000 bytes are cut to 1296";
  // Every text field ends inside itself, whatever the file held.
  for (const Frs1::TextField& f : Frs1::kTextFields)
    EXPECT_EQ(Settings().Block().Byte(f.offset + f.width - 1), 0) << "field at " << f.offset;
}

TEST_F(Settings_, FoldersOfAnOldRecordAreConvertedOnce) {
  std::vector<unsigned char> bytes(Frs1::kSize, 0);
  const char folder[] = "/data/K\xE5re";  // the host's single-byte code
  // The count leaves out the terminating zero; the vector is already filled with zeros, which end
  // the text and also leave the UTF-8 flag at 0, the state that asks for conversion.
  std::copy(folder, folder + sizeof folder - 1, bytes.begin() + Frs1::kDataFolder);
  std::copy(folder, folder + sizeof folder - 1, bytes.begin() + Frs1::kUserFolder);
  const std::string path = WriteCfg(bytes);
  Settings().ReadCfg(path);
  // The single byte E5 becomes the two bytes C3 A5, and the other characters stay as they are.
  EXPECT_STREQ(Settings().Block().Text(Frs1::kDataFolder), "/data/K\xC3\xA5re");
  EXPECT_STREQ(Settings().Block().Text(Frs1::kUserFolder), "/data/K\xC3\xA5re");
  EXPECT_EQ(Settings().Block().Byte(Frs1::kFoldersUtf8), 1);

  // No path is passed: the record goes back to the file that ReadCfg was given, now with the flag
  // set.
  ASSERT_TRUE(Settings().WriteCfgFile());
  Settings().ReadCfg(path);
  // A second conversion would treat C3 and A5 as separate characters and turn the two bytes into
  // four.
  EXPECT_STREQ(Settings().Block().Text(Frs1::kDataFolder), "/data/K\xC3\xA5re") << "converted only once";
}

TEST_F(Settings_, SaveStoresTheRecordWithTheOpenFlags) {
  // The file does not exist, so the record starts as zeros and the path is set for later.
  Settings().ReadCfg(Test().Root() + "saved.cfg");
  Settings().Block().Byte(Frs1::kMainOpen) = 1;  // not open any more: the save clears it
  Settings().Block().SetText(Frs1::kDataFolder, "/srv/data");
  Settings().Block().SetInt(Frs1::kMainPage, 2);
  // Action 0 asks about a palette, and the answer false is what ends up as open: the truss flag is
  // stored as 1, while the main palette, answered with true, loses the 1 set above.
  PaletteSet().toggle = [](int type, int action) { return !(action == 0 && type == kPalTruss); };
  Settings().SaveCfg();
  const kl::CAcadChunk* header = nullptr;
  const auto* stored = static_cast<const unsigned char*>(Settings().GetCfgBlock("FRS1", &header, 1));
  // Stops the test on a missing block, since the header is dereferenced next.
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(header->length, 1296u);
  EXPECT_EQ(header->version, 0u);
  CFrameSettingsBlock expected;
  expected.Byte(Frs1::kTrussOpen) = 1;
  expected.SetText(Frs1::kDataFolder, "/srv/data");
  expected.SetInt(Frs1::kMainPage, 2);
  // The test never sets this byte itself, yet the stored record must have it.
  expected.Byte(Frs1::kFoldersUtf8) = 1;
  // Comparing the whole record also catches a save that changes a field not named here.
  EXPECT_EQ(0, std::memcmp(stored, expected.bytes.data(), Frs1::kSize));
}

TEST_F(Settings_, TheFileCarriesTheRecordAsItIsWhenWritten) {
  Settings().ReadCfg(Test().Root() + "now.cfg");
  Settings().SaveCfg();
  Settings().Block().SetInt(Frs1::kMainPage, 2);  // after the last SaveCfg
  ASSERT_TRUE(Settings().WriteCfgFile());
  // Clears the value in memory, so the 2 found after the read can only come from the file. It was
  // set after SaveCfg, which shows that WriteCfgFile takes the current record and not the chunk
  // saved earlier.
  Settings().Block().SetInt(Frs1::kMainPage, 0);
  Settings().ReadCfg(Test().Root() + "now.cfg");
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kMainPage), 2);
}

TEST_F(Settings_, AFailedWriteIsLogged) {
  // Reading from a folder that does not exist is accepted and still sets the path; the trouble
  // appears when the file is written, and the log must then name it.
  Settings().ReadCfg(Test().Root() + "no-such-folder/x.cfg");
  EXPECT_FALSE(Settings().WriteCfgFile());
  EXPECT_NE(LogText().find("Writing file"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("no-such-folder/x.cfg"), std::string::npos);
}

TEST_F(Settings_, ToolBlocksShorterAndLonger) {
  const unsigned char four[4] = {1, 2, 3, 4};
  // Stores 4 bytes as version 7; bit 0 of the last argument says that the block is to be kept.
  Settings().SetCfgBlock("TBJE", 4, 7, four, 1);
  const kl::CAcadChunk* header = nullptr;
  EXPECT_EQ(Settings().GetCfgBlock("TBJE", &header, 0), nullptr) << "flag bit 0 clear: nothing";
  const void* data = Settings().GetCfgBlock("TBJE", &header, 1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(header->length, 4u);
  EXPECT_EQ(header->version, 7u);
  // A reader of an 8-byte record keeps its defaults for the tail.
  unsigned char record[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // The smaller of the two sizes is copied, so a short block leaves the tail alone and a longer
  // one could not run past the record. Here bytes 0 to 3 are replaced and byte 4 stays 9.
  std::memcpy(record, data, std::min<std::size_t>(header->length, sizeof record));
  EXPECT_EQ(record[3], 4);
  EXPECT_EQ(record[4], 9);
  Settings().SetCfgBlock("TBJE", 4, 7, nullptr, 0);
  EXPECT_EQ(Settings().GetCfgBlock("TBJE", &header, 1), nullptr) << "bit 0 clear removes";
}

TEST_F(Settings_, TheAddOnsTagsAreReserved) {
  for (const char* tag : {"FRS1", "TBAE", "FENA", "PMXM", "FORF"}) EXPECT_TRUE(CFrameSettings::IsReservedCfgTag(tag)) << tag;
  // The lower-case "frs1" is not reserved, so tags are compared with case.
  for (const char* tag : {"LUA1", "frs1", "OPTS"}) EXPECT_FALSE(CFrameSettings::IsReservedCfgTag(tag)) << tag;
}

TEST_F(Settings_, DrawingPlanePointsUpOrIsRefused) {
  // A normal pointing down is turned up by negating all four numbers. The distance has to change
  // sign with the normal, 2.5 to -2.5, or the result would be a different plane.
  const double down[4] = {0, 0, -1, 2.5};
  Settings().SetDrawingPlane(down);
  ASSERT_TRUE(Settings().IsDrawingPlaneSet());
  EXPECT_EQ(Settings().DrawingPlane()[2], 1.0);
  EXPECT_EQ(Settings().DrawingPlane()[3], -2.5);
  // This normal points up but is not of unit length; it is refused, not scaled to 1.
  const double shortNormal[4] = {0, 0, 0.9, 0};
  try {
    Settings().SetDrawingPlane(shortNormal);
    FAIL() << "a normal of length 0.9 is refused";
  } catch (const kl::CAcadException& e) {
    EXPECT_STREQ(e.what(), "Bad plane - cannot set");
    EXPECT_EQ(e.errorCode, kFrameError);
  }
  // The refused call must leave the plane set before it in place, so the check comes ahead of the
  // clearing call.
  EXPECT_EQ(Settings().DrawingPlane()[3], -2.5) << "unchanged";
  Settings().SetDrawingPlane(nullptr);
  EXPECT_FALSE(Settings().IsDrawingPlaneSet());
}

// A page holds the services, not the settings object: the plane it sets through
// them is the settings' own, refused and cleared the same way, and so is the
// floor plan's rebuild it asks for.
TEST_F(Settings_, TheServicesAskTheSettingsObjectThatOwnsThem) {
  const CFrameServices& services = Settings().Services();
  const double down[4] = {0, 0, -1, 2.5};
  services.SetDrawingPlane(down);
  ASSERT_TRUE(Settings().IsDrawingPlaneSet());
  ASSERT_NE(services.DrawingPlane(), nullptr);
  // Reading through the services gives the flipped plane, the same one the settings object
  // reports.
  EXPECT_EQ(services.DrawingPlane()[3], -2.5);
  const double shortNormal[4] = {0, 0, 0.9, 0};
  EXPECT_THROW(services.SetDrawingPlane(shortNormal), kl::CAcadException);
  EXPECT_EQ(Settings().DrawingPlane()[3], -2.5) << "unchanged";
  services.SetDrawingPlane(nullptr);
  EXPECT_FALSE(Settings().IsDrawingPlaneSet());
  EXPECT_EQ(services.DrawingPlane(), nullptr);

  // Services over parts of their own, which no settings object owns, cannot set it.
  CFrameConfigStore config;
  CFrameTextCatalogue texts;
  CFrameLogSink log{texts};
  CFrameKindRegistry kinds;
  CFrameNotificationRouter notifications{config, kinds, log};
  // The services are built over the parts declared above, so these come first and, as locals, are
  // destroyed after them.
  const CFrameServices own(config, texts, log, notifications, kinds);
  // This is a logic_error and not the exception for a bad plane: the plane itself is valid, but
  // there is no settings object to take it.
  EXPECT_THROW(own.SetDrawingPlane(down), std::logic_error);
  EXPECT_THROW(own.RunSettingsDialog(), std::logic_error);
  // Unlike the two calls above, this one does not throw; it simply has no effect on the settings
  // object.
  own.RequestRebuild();
  EXPECT_FALSE(Settings().RebuildRequested()) << "services of their own rebuild nothing";
  services.RequestRebuild();
  EXPECT_TRUE(Settings().RebuildRequested());
}

TEST_F(Settings_, FindDataFileByFolderOrder) {
  const std::string root = Test().Root();
  const std::string selected = MakeFolder(root + "selected/");
  const std::string derived = MakeFolder(root + "install/SparvikData/");
  MakeFolder(root + "install/blocks/");
  // The derived folder follows from this path: the blocks file lies in install/blocks/, and
  // SparvikData/ is looked for beside that folder.
  Settings().SetBlocksPath(root + "install/blocks/SparvikBlocks.xml");
  Settings().Block().SetText(Frs1::kDataFolder, selected.c_str());
  const std::string user = MakeFolder(root + "user/");
  Settings().Block().SetText(Frs1::kUserFolder, user.c_str());

  struct Case {
    const char* name;
    unsigned char selectedFirst;
    bool inSelected, inDerived, inUser, userFirst;
    // When nothing is found, folder still names the preferred place, because the path is filled in
    // that case too.
    bool found;
    std::string folder;
  } cases[] = {
      {"both, derived first", 0, true, true, false, false, true, derived},
      {"both, selected first", 1, true, true, false, false, true, selected},
      {"only selected", 0, true, false, false, false, true, selected},
      {"neither: preferred derived", 0, false, false, false, false, false, derived},
      {"neither: preferred selected", 1, false, false, false, false, false, selected},
      {"user folder first", 0, true, true, true, true, true, user},
      {"user folder first, not there", 0, true, false, false, true, true, selected},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files made for earlier cases stay on disk, so each case needs its own name. With a shared
    // name, the first case's file would be found in the cases that expect none.
    const std::string name = "file" + std::to_string(n++) + ".xml";
    if (c.inSelected) Touch(selected + name);
    if (c.inDerived) Touch(derived + name);
    if (c.inUser) Touch(user + name);
    Settings().Block().Byte(Frs1::kDataFolderFirst) = c.selectedFirst;
    std::string path;
    // In the last case the search passes the user folder and then the derived one before it finds
    // the file in the selected folder.
    EXPECT_EQ(Settings().FindDataFile(name.c_str(), path, c.userFirst), c.found);
    EXPECT_EQ(path, c.folder + name);
  }
  ASSERT_EQ(n, 7);
}

}  // namespace
