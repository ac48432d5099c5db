// Nailing presets: the file's exact text, reading rules, new names, the files that
// must never be written over, and the "FENA" record read from untrusted bytes.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Boards/NailingPresets.hpp"
#include "CoreFixture.hpp"
#include "Core/SettingsBlock.hpp"
#include "Core/XmlBase.hpp"
#include "SpSystem/Resources.hpp"

namespace {

using SSettings = CFrameNailingPresets::SSettings;

// Binary, so line ends come back byte for byte. A file that cannot be opened gives an empty text,
// so a test that compares contents should first make sure there are any.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// path is the file that Load and Save use; Import and Export are given their own. list starts
// empty and reads nothing until a test calls Load, which leaves time to write the file first.
struct NailingPresets : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);  // as the add-on reads XML
    EnvOwn().InitLanguageRecord();
    ASSERT_TRUE(GetNailingsXmlPath(Settings().Block(), path));
  }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the test reads it.
  void WriteFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // A preset element with every part, the floats and ints given whole.
  static std::string Preset(const std::string& id, const std::string& floats = "spacingedge=\"0.1\"",
                            const std::string& ints = "<ints/>", const std::string& strs = "<strs/>") {
    return "<nailing id=\"" + id + "\"><floats " + floats + "/>" + ints + strs + "</nailing>";
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> out;
    for (const auto& p : list.presets) out.emplace_back(p->id);
    return out;
  }
  static SSettings Defaults() {
    SSettings s;
    SSettings::SetDefaults(s);
    return s;
  }

  std::string path;
  CFrameNailingPresets list{Settings().Services()};
};

// The file's text, exact: defaults, flags as 0 or 1, escapes and UTF-8, empty ids left out.
TEST_F(NailingPresets, TheFileTextIsExact) {
  auto a = std::make_shared<SSettings>(Defaults());
  // The single byte E4 is "ä" in Latin-1 but not valid UTF-8 by itself; it has to come out as the
  // two bytes C3 A4.
  std::strcpy(a->id, "A&\xE4");
  std::strcpy(a->targetplanks, "<\"'>");
  // As a flag, 7 is written as 1, while forcenail is a number and keeps its -2.
  a->doboards = 7;
  a->forcenail = -2;
  list.presets = {a, std::make_shared<SSettings>(Defaults())};
  EXPECT_EQ(list.WriteText(),
            "<nailings>\n"
            "<nailing id=\"A&amp;\xC3\xA4\">\n"
            "<floats spacingedge=\"0.10000000\" spacingmid=\"0.20000000\" spacingline=\"0.20000000\" "
            "mindistboardedge=\"0.01000000\" maxdistboardedge=\"0.02500000\" mindistplankedge=\"0.01000000\" "
            "mindistnails=\"0.02500000\" plankspacingcross=\"0.05000000\" plankspacingparallel=\"0.20000000\" "
            "plankxdistbottom=\"0.00000000\" plankxdisttop=\"0.00000000\" maxdistboardtoplank=\"0.02000000\" "
            "distchecknails=\"0.05000000\" movecenterright=\"0.00000000\" moveboardfulledgein=\"0.00000000\" "
            "mindistmc=\"0.01000000\"/>\n"
            "<ints deleteold=\"1\" doboards=\"1\" doplanks=\"0\" nofirstlast=\"0\" forcenail=\"-2\"/>\n"
            "<strs targetplanks=\"&lt;&quot;&apos;&gt;\"/>\n"
            "</nailing>\n"
            "</nailings>\n");
  EXPECT_EQ(list.presets.size(), 2u) << "the preset without an id stays listed";
}

TEST_F(NailingPresets, TheAuthoredFileLoadsAndSavesUnchanged) {
  const std::string authored = ReadAll(SP_NAILINGS_FILE);
  ASSERT_FALSE(authored.empty());
  WriteFile(authored);
  // Load sorts, and Save writes a fixed layout with eight decimals. The bytes match at the end
  // only if the authored file is kept in that order and layout.
  list.Load();
  EXPECT_EQ(LogText(), "");
  ASSERT_EQ(list.presets.size(), 6u);
  const auto sheathing = list.Find("Sheathing to studs 100/300");
  ASSERT_NE(sheathing, nullptr);
  EXPECT_DOUBLE_EQ(sheathing->spacingedge, 0.1);
  EXPECT_DOUBLE_EQ(sheathing->spacingmid, 0.3);
  EXPECT_DOUBLE_EQ(sheathing->moveboardfulledgein, 0.005);
  EXPECT_EQ(sheathing->forcenail, 1);
  // An edge row fits a joint: both clearances within a sheet's 22.5 mm of a 45 mm stud.
  EXPECT_LE(sheathing->mindistboardedge + sheathing->mindistplankedge, 0.0225);
  ASSERT_NE(list.Find("V\xC3\xA4ggskiva & regel 150/300"), nullptr) << "\"&\" read, \"\xC3\xA4\" kept as UTF-8";
  const auto battens = list.Find("Battens to studs");
  ASSERT_NE(battens, nullptr);
  EXPECT_EQ(battens->doboards, 0);
  EXPECT_EQ(battens->nofirstlast, 1);
  ASSERT_TRUE(list.Save());
  EXPECT_EQ(ReadAll(path), authored);
}

// Reading rules: duplicates, missing values, names, and elements skipped with a report.
TEST_F(NailingPresets, ReadingRules) {
  // The root's name does not matter, element names count case and attribute names do not. The
  // second "b" replaces the first, and the preset without ints is left out while the ones around
  // it are read.
  WriteFile("<anyroot>" + Preset("b", "spacingedge=\"0.5\"") + Preset("a") + "<Nailing id=\"c\"/>" +
            Preset("b", "SpacingEdge=\"0.7\"") + "<nailing id=\"noints\"><floats/><strs/></nailing>" +
            Preset("", "spacingedge=\"0.3\"") + "</anyroot>");
  list.Load();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"", "a", "b"})) << "sorted; \"Nailing\" ignored";
  const auto b = list.Find("b");
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->spacingedge, 0.7) << "the second's values, attribute names without case";
  const std::string log = LogText();
  std::size_t notes = 0;
  // The first search wants the note about "b", the later ones take any replacement note, so a
  // count of 1 means that one and none after it.
  for (std::size_t at = log.find("NOTE: Replaced nailing preset \"b\""); at != std::string::npos;
       at = log.find("NOTE: Replaced", at + 1))
    ++notes;
  EXPECT_EQ(notes, 1u) << log;
  EXPECT_NE(log.find("Skipped nailing:"), std::string::npos);
  EXPECT_NE(log.find("noints"), std::string::npos);
  // Missing values: doboards, doplanks and forcenail 1, mindistmc 0 (a new record: 0, 0, 0, 0.01).
  const auto a = list.Find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::make_tuple(a->doboards, a->doplanks, a->forcenail, a->mindistmc, a->deleteold, a->nofirstlast),
            std::make_tuple(1, 1, 1, 0.0, 1, 0));
  EXPECT_DOUBLE_EQ(a->spacingmid, 0.2);
  ASSERT_TRUE(list.Save());
  EXPECT_EQ(ReadAll(path).find("id=\"\""), std::string::npos) << "an empty id is not written";
}

// A bad preset is skipped on import and counted; the others are added or replace.
TEST_F(NailingPresets, ImportCountsAddedReplacedAndSkipped) {
  list.presets.push_back(std::make_shared<SSettings>(Defaults()));
  std::strcpy(list.presets[0]->id, "old");
  const std::string other = path + ".import.xml";
  // "old" is replaced, "new" and "shift" are added. Skipped are "x" without strs, the one without
  // an id, and "nan", "neg" and "inf" for their values. movecenterright may be negative, as in
  // "shift", where mindistnails may not.
  std::ofstream(other) << "<nailings>" + Preset("old", "spacingedge=\"0.3\"") + Preset("new") +
                              "<nailing id=\"x\"><floats/><ints/></nailing>" +  // no strs
                              "<nailing><floats/><ints/><strs/></nailing>" +    // no id
                              Preset("nan", "spacingmid=\"nan\"") + Preset("neg", "mindistnails=\"-0.01\"") +
                              Preset("inf", "movecenterright=\"inf\"") + Preset("shift", "movecenterright=\"-0.01\"") +
                              "</nailings>";
  std::string text = "unchanged";
  ASSERT_TRUE(list.Import(other.c_str(), text));
  EXPECT_EQ(text, "Added 2, replaced 1, skipped 5. You can cancel import by canceling this dialog.");
  // "old" keeps its place and new presets go to the end in the file's order, whereas Load sorts.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"old", "new", "shift"})) << "import keeps the list's order";
  EXPECT_DOUBLE_EQ(list.presets[0]->spacingedge, 0.3);
  const std::string log = LogText();
  for (const char* field : {"spacingmid", "mindistnails", "movecenterright"})
    EXPECT_NE(log.find(std::string("Bad value of ") + field), std::string::npos) << field << "\n" << log;
  EXPECT_EQ(log.find("NOTE:"), std::string::npos) << "import counts replacements instead";
  text = "unchanged";
  EXPECT_FALSE(list.Import((path + ".missing").c_str(), text));
  EXPECT_EQ(text, "unchanged");
}

// A file that exists but does not parse is logged with where, and never written over.
TEST_F(NailingPresets, AnUnparsableFileIsKept) {
  const std::string broken = "<nailings>\n<nailing id=\"a\">\n<floats spacingedge=\"0.1\"/\n</nailings>\n";
  WriteFile(broken);
  list.Load();
  EXPECT_TRUE(list.presets.empty());
  EXPECT_TRUE(list.FileUnparsed());
  EXPECT_NE(LogText().find("Reading xml-file " + path + " failed: Line 4 column 3."), std::string::npos) << LogText();
  // With a preset in the list Save has something to write, so its refusal comes from the unparsed
  // file and not from an empty list.
  list.AddNew(Defaults(), false);
  std::string error;
  EXPECT_FALSE(list.Save(&error));
  EXPECT_NE(error.find("does not parse"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(path), broken);
  std::string text;
  // Unlike a missing file, one that does not parse puts its reason into the caller's text.
  EXPECT_FALSE(list.Import(path.c_str(), text));
  EXPECT_NE(text.find("Reading xml-file " + path + " failed: Line 4 column 3."), std::string::npos) << text;
}

TEST_F(NailingPresets, AFailedWriteAnswersFalseAndLeavesNothingBeside) {
  list.AddNew(Defaults(), false);
  const std::string target = path + ".nofolder/presets.xml";
  std::string error;
  EXPECT_FALSE(list.Export(target.c_str(), &error));
  EXPECT_EQ(error, "Writing file " + target + " failed.");
  // A folder in the way of the file: Save fails, the folder is left and nothing beside it.
  std::filesystem::create_directories(path);
  EXPECT_FALSE(list.Save(&error));
  EXPECT_EQ(error, "Writing file " + path + " failed.");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // A failed write has to clear up after itself, or a half-done file would stay beside the target.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  std::filesystem::remove_all(path);
}

// Texts at their limits: cut on reading before any escape, every escape written whole.
TEST_F(NailingPresets, LongTextsAreCutAndEscapesWrittenWhole) {
  // 140 bytes for an id that holds 63 and a terminator. 31 characters take 62 bytes and the 32nd
  // would be split at the limit, so it is left out whole.
  std::string id;
  for (int i = 0; i < 70; ++i) id += "\xC3\xA4";  // "ä" in UTF-8
  const std::string amps(300, '&');
  std::string escaped;
  for (char c : amps) escaped += c == '&' ? "&amp;" : "";
  WriteFile("<nailings>" + Preset(id, "spacingedge=\"0.1\"", "<ints/>", "<strs targetplanks=\"" + escaped + "\"/>") +
            "</nailings>");
  list.Load();
  ASSERT_EQ(list.presets.size(), 1u) << LogText();
  std::string kept;
  for (int i = 0; i < 31; ++i) kept += "\xC3\xA4";
  EXPECT_EQ(std::string(list.presets[0]->id), kept) << "UTF-8 in the record, cut on a character";
  // The field counts characters as read, one for each "&amp;", so 255 of the 300 fit. Written
  // again they take 1275 bytes, which must not be cut to the field's size.
  EXPECT_EQ(std::string(list.presets[0]->targetplanks), std::string(255, '&'));
  ASSERT_TRUE(list.Save());
  CFrameNailingPresets again{Settings().Services()};
  again.Load();
  ASSERT_EQ(again.presets.size(), 1u);
  // memcmp also compares the bytes behind each text's terminator, so reading must fill those the
  // same way each time, not just the visible text.
  EXPECT_EQ(std::memcmp(again.presets[0].get(), list.presets[0].get(), sizeof(SSettings)), 0);
}

TEST_F(NailingPresets, NewAndCopiedNames) {
  SSettings wall = Defaults();
  std::strcpy(wall.id, "Wall");
  wall.spacingedge = 0.15;
  // The flag chooses the name: a numbered "Untitled" without it, the source's id with the copy
  // suffix with it. The number is the first free one from 1, counted separately for each kind of
  // name.
  EXPECT_EQ(std::string(list.AddNew(wall, false)->id), "Untitled1");
  EXPECT_EQ(std::string(list.AddNew(wall, false)->id), "Untitled2");
  EXPECT_EQ(std::string(list.AddNew(wall, true)->id), "Wall - Copy1");
  const auto copy = list.AddNew(wall, true);
  EXPECT_EQ(std::string(copy->id), "Wall - Copy2");
  EXPECT_DOUBLE_EQ(copy->spacingedge, 0.15) << "the source's values";
  // A long id keeps 60 characters less the suffix.
  std::memset(wall.id, 'x', 63);
  // " - Copy" has 7 characters, so 60 - 7 = 53 of the id stay and the number follows them.
  EXPECT_EQ(std::string(list.AddNew(wall, true)->id), std::string(53, 'x') + " - Copy1");
  EXPECT_EQ(list.presets.size(), 5u);
  // Taken without regard to case; a cut ends on a character (62 bytes of "ä" leave 26).
  std::strcpy(list.presets[2]->id, "untitled3");
  EXPECT_EQ(std::string(list.AddNew(wall, false)->id), "Untitled4");
  std::string umlauts;
  for (int i = 0; i < 31; ++i) umlauts += "\xC3\xA4";
  std::strcpy(wall.id, umlauts.c_str());
  // 53 bytes would end inside the 27th two-byte character, so only 52 are kept.
  EXPECT_EQ(std::string(list.AddNew(wall, true)->id), umlauts.substr(0, 52) + " - Copy1");
}

// A translation whose " - Copy" is 60 characters or more leaves no room for the
// source's id: the name is the suffix and the number, cut to 63 characters. Cut
// through its number, every name is the first one: the next copy adds nothing.
TEST_F(NailingPresets, ALongSuffixLeavesNoRoomForTheSourcesId) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("sp-long-suffix-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const struct {
    std::size_t suffixLength;
    std::vector<std::string> ids;  // of three copies; empty: none added
  } cases[] = {
      {61, {std::string(61, 's') + "1", std::string(61, 's') + "2", std::string(61, 's') + "3"}},
      {70, {std::string(63, 's'), "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffixLength);
    for (const fs::directory_entry& entry : fs::directory_iterator(SpSystem::GetResourceFolder())) {
      // Read whole before the file of that name in the copy is opened for writing. This matters in
      // the second case, when the copy is already the resource folder and a file is written over
      // itself.
      std::string text = ReadAll(entry.path().string());
      if (entry.path().filename().string().rfind("strings.", 0) == 0) {
        // The newline in front ties the match to the start of a line, so an entry such as 1167 is
        // not taken for 167. The replaced part stops before the next newline and leaves the
        // following entry whole.
        const std::size_t at = text.find("\n167 \"");
        if (at != std::string::npos)
          text.replace(at, text.find('\n', at + 1) - at, "\n167 \"" + std::string(c.suffixLength, 's') + "\"");
      }
      std::ofstream(folder / entry.path().filename(), std::ios::binary) << text;
    }
    SpSystem::SetResourceFolder(folder.string());
    // A fresh list for each case, as names made in one would count as taken in the next.
    CFrameNailingPresets presets{Settings().Services()};
    SSettings wall = Defaults();
    std::strcpy(wall.id, "Wall");
    for (const std::string& want : c.ids) {
      std::string message;
      const auto added = presets.AddNew(wall, true, &message);
      if (want.empty()) {
        EXPECT_EQ(added, nullptr);
        EXPECT_NE(message.find("no preset was added"), std::string::npos) << message;
      } else {
        ASSERT_NE(added, nullptr) << message;
        EXPECT_EQ(std::string(added->id), want);
      }
    }
  }
  // The resource folder is global and outlives this test, so it is set back before the copy is
  // deleted; otherwise later tests would look for their texts in a folder that is gone.
  SpSystem::SetResourceFolder(std::string());
  fs::remove_all(folder);
}

TEST_F(NailingPresets, WithEveryNumberedNameTakenNothingIsAdded) {
  // With 1 to 9999 all taken AddNew has to give up and say so, neither going on to 10000 nor using
  // a name twice.
  for (int n = 1; n <= 9999; ++n) {
    auto p = std::make_shared<SSettings>(Defaults());
    std::snprintf(p->id, sizeof p->id, "Untitled%d", n);
    list.presets.push_back(p);
  }
  std::string message;
  EXPECT_EQ(list.AddNew(Defaults(), false, &message), nullptr);
  EXPECT_EQ(list.presets.size(), 9999u);
  EXPECT_NE(message.find("no preset was added"), std::string::npos) << message;
}

TEST_F(NailingPresets, SortingIsWithoutCaseThenByBytesThenByPlace) {
  // "a" and "A" are equal without case, so bytes decide and "A" (0x41) comes before "a" (0x61).
  // The two "b" are equal in bytes too and keep the order they were added in. C4 and E4 come after
  // the ASCII letters.
  for (const char* id : {"b", "\xC4", "B", "a", "", "A", "b", "\xE4"}) {
    auto p = std::make_shared<SSettings>(Defaults());
    std::strcpy(p->id, id);
    list.presets.push_back(p);
  }
  // Both "b" presets have the same id, so the pointer is kept to tell which one ends up first.
  const auto firstB = list.presets[0];
  list.Sort();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"", "A", "a", "B", "b", "b", "\xC4", "\xE4"}));
  EXPECT_EQ(list.presets[4], firstB) << "ties keep their places";
}

TEST_F(NailingPresets, APathThatDoesNotFitIsAnError) {
  std::string folder = path.substr(0, path.rfind('/'));
  while (folder.size() < 236) folder += "/deeper-folder";
  // Each turn of the loop adds 14 characters, so a folder that starts below 236 ends at 236 to
  // 249, and 249 less its size cannot wrap below zero. The slash and the d's bring it to exactly
  // 250.
  folder += "/" + std::string(249 - folder.size(), 'd');  // 250 characters: the file's name no longer fits
  std::filesystem::create_directories(folder);
  Settings().Block().SetText(Frs1::kUserFolder, folder.c_str());
  std::string longPath = "unchanged";
  // A refused path is cleared and not left at its old value, so a caller that overlooks the answer
  // cannot go on with a stale file name.
  EXPECT_FALSE(GetNailingsXmlPath(Settings().Block(), longPath));
  EXPECT_EQ(longPath, "");
  char buffer[300];
  EXPECT_FALSE(GetNailingsXmlPath(Settings().Block(), buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  list.AddNew(Defaults(), false);
  EXPECT_FALSE(list.Save());
  Settings().Block().SetText(Frs1::kUserFolder, "");
  // Here the path itself is valid and the 8 bytes are what is too short; above, the path was
  // refused for its own length.
  char small[8];
  EXPECT_FALSE(GetNailingsXmlPath(Settings().Block(), small, sizeof small)) << "never a cut path";
  EXPECT_TRUE(GetNailingsXmlPath(Settings().Block(), buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), path);
}

// "FENA" bytes are untrusted: short, unterminated or carrying bad numbers.
TEST_F(NailingPresets, TheStoredSettingsBlock) {
  SSettings s;
  // The first four bytes are reserved0, the number 1 in little-endian order. The 12 bytes end
  // before spacingmid, so that field is not overwritten.
  const char shortBlock[12] = {1, 0, 0, 0, 2};
  EXPECT_EQ(ReadNailingSettings(shortBlock, sizeof shortBlock, s), nullptr);
  EXPECT_EQ(s.reserved0, 1u);
  EXPECT_DOUBLE_EQ(s.spacingmid, 0.2) << "the rest keeps the defaults";

  SSettings stored = Defaults();
  // Both texts are filled to the last byte without a terminator. Reading has to put one in, which
  // leaves 63 and 255 characters. The block is also longer than the record, and what follows the
  // record is ignored.
  std::memset(stored.id, 'i', sizeof stored.id);
  std::memset(stored.targetplanks, 't', sizeof stored.targetplanks);
  stored.maxdistboardtoplank = 0;
  std::vector<char> longer(600, 0);
  std::memcpy(longer.data(), &stored, sizeof stored);
  EXPECT_EQ(ReadNailingSettings(longer.data(), longer.size(), s), nullptr);
  EXPECT_EQ(std::strlen(s.id), 63u);
  EXPECT_EQ(std::strlen(s.targetplanks), 255u);
  // A stored 0 is no error in this field; it is raised to 0.001.
  EXPECT_DOUBLE_EQ(s.maxdistboardtoplank, 0.001);

  stored = Defaults();
  stored.spacingedge = std::numeric_limits<double>::quiet_NaN();
  // The answer is the name of a bad field, or null when the values are accepted.
  EXPECT_STREQ(ReadNailingSettings(&stored, sizeof stored, s), "spacingedge");
  stored = Defaults();
  stored.maxdistboardtoplank = std::numeric_limits<double>::quiet_NaN();
  // NaN must be reported here as in other fields and not disappear in the raise to 0.001.
  EXPECT_STREQ(ReadNailingSettings(&stored, sizeof stored, s), "maxdistboardtoplank");

  stored = Defaults();
  stored.reserved0 = 77;
  stored.spacingline = 0.33;
  WriteNailingSettingsBlock(Settings().Config(), stored);
  EXPECT_EQ(ReadNailingSettingsBlock(Settings().Config(), s), nullptr);
  EXPECT_EQ(s.reserved0, 0u) << "written with the reserved words zeroed";
  EXPECT_DOUBLE_EQ(s.spacingline, 0.33);
}

}  // namespace
