// The file commands of the type list dialogs, one table over the composites, the edge
// and opening offset groups and the corner types: the path blocks byte for byte, the
// recorded file dialogs, imports that count and never touch the list before the file
// parsed, and saves that never leave a half-written or a not-loaded file behind.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CoreFixture.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/TypeFiles.hpp"
#include "SpSystem/FileDialogs.hpp"

namespace {

// Binary mode hands the bytes back untranslated, so comparisons are exact. A file that cannot be
// opened yields an empty string, which means an expected non-empty text also proves the file is
// there.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Resolves a bare file name to its path in the user settings folder, where both the lists' own
// files and the tests' import and export files are put.
std::string UserPath(const std::string& name) { return GetUserSettingsPath(Settings().Block(), name.c_str()); }

// One list with its file commands, as the tests see it.
struct ListCase {
  // Shown in the failure trace and built into the export's file name, as in "out-corners.xml".
  const char* name;
  ETypeFileList list;
  // A bare name: Fill writes this file under UserPath, and load then reads the list from it.
  const char* ownFile;
  std::function<std::string(const std::vector<std::string>&)> file;  // a file text holding these ids
  std::function<std::vector<std::string>()> ids;                    // the list's ids, built-in ones marked "*"
  // Both commands take their path from the answer queued for the file dialog, so a test queues an
  // answer, or a cancel, before calling either of them.
  std::function<ETypeFileResult(std::string&)> exportList;
  std::function<ETypeFileResult(bool, std::string&)> importList;
  std::function<void()> load;  // loads the list from its own file
};

// Built on the first call and kept for the rest of the run, so groups would leak from one test
// into the next if Clear did not empty the list. The opening list differs in the second
// constructor argument alone.
CFrameCustomLayerOffsets& EdgeList() {
  static CFrameCustomLayerOffsets list(Settings().Services(), false);
  return list;
}
CFrameCustomLayerOffsets& OpeningList() {
  static CFrameCustomLayerOffsets list(Settings().Services(), true);
  return list;
}

// One layer line per id, with the root's tags on lines of their own. No ids still give a
// well-formed document with an empty root.
std::string Instances(const std::vector<std::string>& ids) {
  std::string text = "<templateinstances>\n";
  for (const std::string& id : ids)
    text += "<layer based=\"tpl\" id=\"" + id + "\" idstamp=\"\" type=\"layer\"/>\n";
  return text + "</templateinstances>\n";
}

std::string Groups(const std::vector<std::string>& ids) {
  std::string text = "<offitems>\n";
  for (const std::string& id : ids) text += "<offsetgroup id=\"" + id + "\"></offsetgroup>\n";
  return text + "</offitems>\n";
}

std::string Corners(const std::vector<std::string>& ids) {
  std::string text = "<corners>\n";
  for (const std::string& id : ids) text += "<corner id=\"" + id + "\"/>\n";
  return text + "</corners>\n";
}

// The order counts: two tests take a case by its index, 0 for the composites and 3 for the
// corners.
std::vector<ListCase> Cases() {
  // Makes both offset cases, which share their file format and commands. The list comes as a
  // function pointer, so building the table does not construct it; that happens when one of the
  // case's functions runs.
  const auto offsets = [](CFrameCustomLayerOffsets& (*list)(), ETypeFileList kind, const char* name,
                          const char* file) {
    return ListCase{name, kind, file, Groups,
                    [list] {
                      std::vector<std::string> ids;
                      // The star lets a test tell a built-in group from one read out of a file
                      // that carries the same id.
                      for (const auto& g : list().groups) ids.push_back(g->id + (g->builtIn ? "*" : ""));
                      return ids;
                    },
                    [list](std::string& status) { return ExportGroups(list(), status); },
                    [list](bool all, std::string& status) { return ImportGroups(list(), all, status); },
                    [list] { list().Load(); }};
  };
  return {
      {"composites", ETypeFileList::Composites, "SparvikOwnElems.xml", Instances,
       [] {
         std::vector<std::string> ids;
         for (const auto& i : ElemTemplates().instances) ids.push_back(i->node.GetAttrStr("id"));
         return ids;
       },
       [](std::string& status) { return ExportComposites(ElemTemplates(), status); },
       [](bool all, std::string& status) { return ImportComposites(ElemTemplates(), all, status); },
       [] { ElemTemplates().Load(); }},
      offsets(EdgeList, ETypeFileList::EdgeOffsets, "edge offsets", "SparvikOffsetsEdge.xml"),
      offsets(OpeningList, ETypeFileList::OpeningOffsets, "opening offsets", "SparvikOffsetsOpening.xml"),
      {"corners", ETypeFileList::Corners, "SparvikCorners.xml", Corners,
       [] {
         std::vector<std::string> ids;
         for (const auto& c : ElemCorners().corners) ids.push_back(CFrameElemCorners::IdOf(c->node));
         return ids;
       },
       [](std::string& status) { return ExportCorners(ElemCorners(), status); },
       [](bool all, std::string& status) { return ImportCorners(ElemCorners(), all, status); },
       [] { ElemCorners().Load(); }},
  };
}

struct TypeFiles : coretest::CoreFixture {
  // The four lists outlive a test, so they are emptied here once the base fixture stands, and
  // again in TearDown before it goes.
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    Clear();
  }
  void TearDown() override {
    Clear();
    coretest::CoreFixture::TearDown();
  }
  // Empties the lists in memory, built-in offset groups included. Files on disk and stored path
  // blocks are untouched, and a following load or full import brings the built-in groups back.
  static void Clear() {
    ElemTemplates().instances.clear();
    ElemCorners().corners.clear();
    EdgeList().groups.clear();
    OpeningList().groups.clear();
  }
  // The list loaded from its own file holding ids.
  static void Fill(const ListCase& c, const std::vector<std::string>& ids) {
    // The stream is a temporary, closed and flushed at the end of this statement. With a named
    // stream still open, the load on the next line could read an incomplete file.
    std::ofstream(UserPath(c.ownFile)) << c.file(ids);
    c.load();
  }
  // Copies the stored bytes out by the length in the chunk's header, so a test sees the block's
  // true size. A block that was not stored gives an empty vector.
  static std::vector<unsigned char> Block(ETypeFileList list) {
    const kl::CAcadChunk* header = nullptr;
    const void* data = Settings().GetCfgBlock(::TypeFiles::BlockTag(list), &header, 1);
    if (data == nullptr || header == nullptr) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + header->length);
  }
  static void SetBlock(ETypeFileList list, const std::vector<unsigned char>& bytes) {
    Settings().SetCfgBlock(::TypeFiles::BlockTag(list), static_cast<Int32>(bytes.size()), 0, bytes.data(), 1);
  }
  // Builds the expected bytes of a block: the path, then zeros, which also end the path. The flag
  // goes to byte 260, so a flag of 0 or more needs a size of at least 261; -1 leaves it out, as
  // the 260-byte corner block needs. The path must fit into size.
  static std::vector<unsigned char> PathBlock(const std::string& path, std::size_t size, int flag) {
    std::vector<unsigned char> bytes(size, 0);
    std::memcpy(bytes.data(), path.data(), path.size());
    if (flag >= 0) bytes[260] = static_cast<unsigned char>(flag);
    return bytes;
  }
  // Gives the ids expected after a load: the file's entries first, the built-in groups behind
  // them. {"A"} becomes A, None left+right*, None bottom+top* for the edge list, A, None* for the
  // opening list, and stays {"A"} for composites and corners.
  static std::vector<std::string> Marked(std::vector<std::string> ids, const ListCase& c) {
    if (c.list == ETypeFileList::EdgeOffsets) {
      ids.push_back("None left+right*");
      ids.push_back("None bottom+top*");
    } else if (c.list == ETypeFileList::OpeningOffsets) {
      ids.push_back("None*");
    }
    return ids;
  }
};

TEST_F(TypeFiles, SaveAsWritesTheWholeListAndRemembersThePathWithTheRecordedDialog) {
  for (const ListCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Fill(c, {"A", "B"});
    const std::string target = UserPath(std::string("out-") + c.name + ".xml");
    const std::size_t before = SpSystem::FileDialogLog().size();
    SpSystem::QueueFileDialogAnswer(target);
    // Starts non-empty, since an untouched empty string could not show that the export clears it.
    std::string status = "old status";
    ASSERT_EQ(c.exportList(status), ETypeFileResult::Done) << status;
    EXPECT_EQ(status, "") << "the status line is emptied";
    ASSERT_EQ(SpSystem::FileDialogLog().size(), before + 1);
    const SpSystem::FileDialogRequest& request = SpSystem::FileDialogLog().back().request;
    EXPECT_EQ(request.kind, SpSystem::FileDialogKind::Save);
    EXPECT_EQ(request.title, "Save as");
    EXPECT_EQ(request.filter, "XML-files (*.xml)|*.xml|All (*.*)|*.*|");
    EXPECT_EQ(request.defaultExtension, "xml");
    // Nothing has been stored for this list yet. Each list has its own block, so the path
    // remembered for the case before does not turn up here.
    EXPECT_EQ(request.initialPath, "");
    // The export writes to a file beside the target first; after a success that file must be gone.
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));

    // The written file loads back into the same list.
    Clear();
    SpSystem::QueueFileDialogAnswer(target);
    ASSERT_EQ(c.importList(true, status), ETypeFileResult::Done) << status;
    EXPECT_EQ(c.ids(), Marked({"A", "B"}, c));
    // The list was emptied, so both entries of the file count as added. The built-in groups come
    // back too but are not part of the count.
    EXPECT_EQ(status, "Added 2, replaced 0, skipped 0. You can cancel import by canceling this dialog.");
    const SpSystem::FileDialogRequest& open = SpSystem::FileDialogLog().back().request;
    EXPECT_EQ(open.kind, SpSystem::FileDialogKind::Open);
    EXPECT_EQ(open.title, "Open File");
    EXPECT_EQ(open.filter, "XML-files (*.xml)|*.xml|All (*.*)|*.*|");
    EXPECT_EQ(open.defaultExtension, "xml");
    EXPECT_EQ(open.initialPath, target) << "starts at the remembered path";
    const std::vector<unsigned char> block = Block(c.list);
    ASSERT_EQ(block.size(), ::TypeFiles::BlockSize(c.list));
    // Constructed from a char pointer, so the text ends at the block's first zero byte and the
    // padding is not compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), target);
    // The corner block is 260 bytes long and has no flag byte, so reading index 260 there would
    // run past its end.
    if (block.size() == 268) {
      EXPECT_EQ(block[260], 1);
    }
  }
}

TEST_F(TypeFiles, AddingListedEntriesCountsThemReplacedWithoutNoteLines) {
  for (const ListCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Fill(c, {"A", "B"});
    const std::string import = UserPath("import.xml");
    // B and A are listed, C is new: one added, two replaced. The file's order differs from the
    // list's on purpose, because a command that removed and appended entries would end in B, C, A.
    std::ofstream(import) << c.file({"B", "C", "A"});
    SpSystem::QueueFileDialogAnswer(import);
    std::string status;
    ASSERT_EQ(c.importList(false, status), ETypeFileResult::Done) << status;
    EXPECT_EQ(status, "Added 1, replaced 2, skipped 0. You can cancel import by canceling this dialog.");
    // The built-in groups were already in the list when C arrived, so C lands behind them. The
    // edge list reads A, B, None left+right*, None bottom+top*, C.
    std::vector<std::string> ids = Marked({"A", "B"}, c);
    ids.push_back("C");
    EXPECT_EQ(c.ids(), ids) << "replaced in place, the new one appended";
    EXPECT_EQ(LogText().find("NOTE"), std::string::npos) << LogText();
  }
}

TEST_F(TypeFiles, LoadOfAnUnreadableOrUnparseableFileLeavesTheList) {
  for (const ListCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Fill(c, {"A", "B"});
    // Taken after the load, so the built-in groups are part of what has to survive.
    const std::vector<std::string> before = c.ids();
    struct Bad {
      std::string file;
      const char* text;  // null: no file
      std::string status;
    };
    const std::string missing = UserPath("missing.xml");
    const std::string broken = UserPath("broken.xml");
    for (const Bad& bad : {Bad{missing, nullptr, "Error opening file " + missing + " for reading."},
                           Bad{broken, "<corners>\n<corner id=\"X\">\n",
                               "Reading xml-file " + broken + " failed: Line 3 column 1."}}) {
      // Clears what the case before left behind; the missing file must really be absent.
      std::filesystem::remove(bad.file);
      if (bad.text != nullptr) std::ofstream(bad.file) << bad.text;
      // Replacing and adding are both tried, since the replacing import is the one that would have
      // to empty the list.
      for (const bool all : {true, false}) {
        SpSystem::QueueFileDialogAnswer(bad.file);
        std::string status;
        EXPECT_EQ(c.importList(all, status), ETypeFileResult::Failed);
        EXPECT_EQ(status, bad.status);
        EXPECT_EQ(c.ids(), before) << "nothing of the list is lost";
      }
    }
    // A cancelled dialog changes nothing, the status line included.
    SpSystem::QueueFileDialogCancel();
    // Unlike a failure, which writes its message, a cancel must leave the text that was there.
    std::string status = "kept";
    EXPECT_EQ(c.importList(true, status), ETypeFileResult::Cancelled);
    EXPECT_EQ(status, "kept");
    EXPECT_EQ(c.ids(), before);
  }
}

TEST_F(TypeFiles, LoadReplacesTheWholeListAndTheOffsetsKeepTheirBuiltInGroups) {
  for (const ListCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Fill(c, {"A", "B"});
    const std::string import = UserPath("import.xml");
    std::ofstream(import) << c.file({"C"});
    SpSystem::QueueFileDialogAnswer(import);
    std::string status;
    ASSERT_EQ(c.importList(true, status), ETypeFileResult::Done) << status;
    // A and B are gone although the file did not mention them. The edge list holds C and its two
    // built-in groups, the opening list C and its one.
    EXPECT_EQ(c.ids(), Marked({"C"}, c));
  }
}

TEST_F(TypeFiles, PathBlocksAreReadByteExactAndWrittenBackFlaggedAsUtf8) {
  // A path in the multibyte code (Windows-1252 "ä") under flag 0 is converted; the block
  // comes back with the UTF-8 path and flag 1 once the command stores its path.
  for (const ETypeFileList list : {ETypeFileList::Composites, ETypeFileList::EdgeOffsets,
                                   ETypeFileList::OpeningOffsets}) {
    SCOPED_TRACE(::TypeFiles::BlockTag(list));
    // The hex escape ends at the "u", which is no hex digit, so a single byte E4 stands before
    // "user".
    SetBlock(list, PathBlock("/tmp/h\xE4user.xml", 268, 0));
    EXPECT_EQ(::TypeFiles::ReadPathBlock(Settings().Services(), list), "/tmp/h\xC3\xA4user.xml");
    ASSERT_TRUE(::TypeFiles::StorePath(Settings().Services(), list, ::TypeFiles::ReadPathBlock(Settings().Services(), list)));
    // Compared over the full 268 bytes: the path is one byte longer, as E4 became C3 A4, the rest
    // is zero up to the flag, and no old byte remains behind it.
    EXPECT_EQ(Block(list), PathBlock("/tmp/h\xC3\xA4user.xml", 268, 1));
    // A 259-byte multibyte path grows past the block when converted: dropped, not cut.
    SetBlock(list, PathBlock(std::string(250, 'a') + std::string(9, '\xE4'), 268, 0));
    // 250 single bytes and 9 that double make 250 + 18 = 268 bytes, more than the 259 that fit in
    // front of the closing zero.
    EXPECT_EQ(::TypeFiles::ReadPathBlock(Settings().Services(), list), "");
    // A path of 260 bytes without its zero ends at byte 259.
    SetBlock(list, std::vector<unsigned char>(268, 'b'));
    // The flag byte is "b" as well. The path is plain ASCII, the same in both encodings, so the
    // result does not hang on how that flag is read.
    EXPECT_EQ(::TypeFiles::ReadPathBlock(Settings().Services(), list), std::string(259, 'b'));
  }
  // "FECO" has no flag: a 300-byte block reads as its first 260 bytes.
  std::vector<unsigned char> long_block = PathBlock("/tmp/corners.xml", 300, -1);
  // Bytes behind the path field are filled so that a read running past byte 260 would show up as
  // trailing x characters.
  std::fill(long_block.begin() + 260, long_block.end(), 'x');
  SetBlock(ETypeFileList::Corners, long_block);
  EXPECT_EQ(::TypeFiles::ReadPathBlock(Settings().Services(), ETypeFileList::Corners), "/tmp/corners.xml");
  ASSERT_TRUE(::TypeFiles::StorePath(Settings().Services(), ETypeFileList::Corners, "/tmp/c\xC3\xA4.xml"));
  // Storing shortens the 300-byte block to the regular 260 bytes, so the x bytes are gone too.
  EXPECT_EQ(Block(ETypeFileList::Corners), PathBlock("/tmp/c\xC3\xA4.xml", 260, -1));
}

TEST_F(TypeFiles, TheStoresTextLoadLeavesItsInstancesWhenTheTextDoesNotParse) {
  Fill(Cases()[0], {"A", "B"});
  std::string error;
  // The text breaks off inside a layer's tag. The failure comes back as false, not as an
  // exception.
  EXPECT_FALSE(ElemTemplates().LoadInstancesFromText("<templateinstances><layer", true, nullptr, &error));
  // The extra parentheses keep the commas in the braces from being taken as separate macro
  // arguments.
  EXPECT_EQ(Cases()[0].ids(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(TypeFiles, AChosenPathTooLongForItsBlockIsUsedButNeverStoredCut) {
  const ListCase c = Cases()[3];
  Fill(c, {"A"});
  // An older path that fits is stored first; without it the last check could not tell "kept" from
  // "emptied".
  ASSERT_TRUE(::TypeFiles::StorePath(Settings().Services(), c.list, "/tmp/old.xml"));
  // 240 characters and the 21 of "/corners-exported.xml" are 261, over the 259-byte limit before
  // the settings folder is even counted. As a single folder name, 240 stays within the usual limit
  // of 255.
  const std::string folder = UserPath(std::string(240, 'd'));
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/corners-exported.xml";
  ASSERT_GT(target.size(), 259u);
  // Called directly to show the refusal is reported; the export below meets the same refusal and
  // still ends in Done.
  EXPECT_FALSE(::TypeFiles::StorePath(Settings().Services(), c.list, target));
  SpSystem::QueueFileDialogAnswer(target);
  std::string status;
  ASSERT_EQ(c.exportList(status), ETypeFileResult::Done) << status;
  // The exported file matches the test's own generator byte for byte, line breaks included.
  EXPECT_EQ(ReadAll(target), c.file({"A"}));
  EXPECT_EQ(::TypeFiles::ReadPathBlock(Settings().Services(), c.list), "/tmp/old.xml") << "the block keeps the old path";
}

TEST_F(TypeFiles, AFailedWriteLeavesTheOldFileWholeAndANotLoadedOwnFileIsNeverWrittenOver) {
  for (const ListCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Fill(c, {"A"});
    // The file beside cannot be made: the old file stays as it was.
    const std::string target = UserPath("kept.xml");
    std::ofstream(target) << "old bytes";
    // A folder with something in it takes the name of the file the export writes first, so that
    // file cannot be created.
    std::filesystem::create_directories(target + ".tmp/x");
    SpSystem::QueueFileDialogAnswer(target);
    std::string status;
    EXPECT_EQ(c.exportList(status), ETypeFileResult::Failed);
    EXPECT_EQ(status, "Writing file " + target + " failed.");
    EXPECT_EQ(ReadAll(target), "old bytes");
    // The next case uses the same target, so the blocking folder has to go.
    std::filesystem::remove_all(target + ".tmp");

    // The user's own file that did not load keeps its bytes.
    const std::string own = UserPath(c.ownFile);
    // Thirty bytes end inside an element in all three formats with the root still open. The corner
    // text, for one, stops after the "<co" of its second corner.
    const std::string cut = c.file({"A", "B"}).substr(0, 30);
    std::ofstream(own, std::ios::binary | std::ios::trunc) << cut;
    // This load fails, and the list remembers it. The export below is then refused even though the
    // user picks that very file, because writing would replace entries that were not read.
    c.load();
    SpSystem::QueueFileDialogAnswer(own);
    EXPECT_EQ(c.exportList(status), ETypeFileResult::Failed);
    EXPECT_EQ(status, "Writing file " + own + " failed.");
    EXPECT_EQ(ReadAll(own), cut);
    std::filesystem::remove(own);
  }
}

}  // namespace
