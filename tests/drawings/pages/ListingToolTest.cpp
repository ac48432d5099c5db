// The plank palette's listing page (slot 10) against the stand-in host: the writers
// of the user settings folder and the data folder, the choices kept in "TBLI" and the
// settings record (names cut on a character boundary), the radios following the
// window, which planks a machine file takes, the double check's line and the printing
// command's notification suspensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/PaletteSet.hpp"
#include "DG/User.hpp"
#include "DrawingPages/Install.hpp"
#include "DrawingPages/ListingTool.hpp"
#include "KlHost/ElemNotify.hpp"
#include "ListingsFixture.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

using listtest::ListingsFixture;
using I = CFrameListingTool;

// A name of 40 two-byte characters: its field of 32 bytes keeps 15 of them.
const std::string kLongName = [] {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "\xC3\xA4";  // ä
  return s;
}();

// A listing script whose listings write the GUIDs of the published planks.
std::string ListingScript(const std::vector<std::string>& names, const char* extension) {
  std::string s = "gScriptUtf8 = 1\ngtblListings = {\n";
  for (const std::string& n : names)
    s += "  {strName = \"" + n + "\", strOnInitFunc = \"OnInit\", strOnSaveListFunc = \"OnSaveList\", nSorting = 0},\n";
  s += "}\nfunction OnInit(project) return \"list\", \"" + std::string(extension) +
       "\" end\n"
       "function OnSaveList(path)\n"
       "  local out = assert(io.open(path, \"w\"))\n"
       "  for _, g in ipairs(gTblPlanks) do out:write(g, \"\\n\") end\n"
       "  out:close()\n"
       "end\n";
  return s;
}

struct ListingPage : ListingsFixture {
  std::string user, data;
  CFrameToolPalette* palette = nullptr;
  CFrameListingTool* page = nullptr;

  void SetUp() override {
    ListingsFixture::SetUp();
    ASSERT_EQ(LogsNotify().Install(), NoError);
    user = Services().Config().UserFolder();
    data = Path("data/");
    std::filesystem::create_directories(data);
    Settings().Block().SetText(Frs1::kDataFolder, data.c_str());
    Settings().Block().Byte(Frs1::kDataFolderFirst) = 1;
    Write(user + "SparvikListing.lua", ListingScript({"Material list", kLongName}, "csv"));
    Write(user + "SparvikCnc.lua", ListingScript({}, "cnc"));
    Write(user + "SparvikCncMill.lua", ListingScript({"Planks", "Second"}, "mill"));
    Write(data + "SparvikCncMill.lua", ListingScript({"The data folder's"}, "mill"));
    Write(data + "SparvikCncSaw.lua", ListingScript({"Saw"}, "saw"));
    Write(data + "Other.lua", "-- no writer");
    InstallPaletteSet(Settings().Services());
    InstallDrawingPages(Services());
  }
  void TearDown() override {
    if (GetPlankPalette() != nullptr) ToggleToolPalette(kPalPlank, 1);
    ListingPagePrinting() = nullptr;
    SetPlankDrawingPageFactory(nullptr);
    ListingsFixture::TearDown();
  }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  void Open() {
    if (GetPlankPalette() == nullptr) {
      ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
    }
    palette = GetPlankPalette();
    ASSERT_NE(palette, nullptr);
    palette->SelectPage(10);
    page = dynamic_cast<CFrameListingTool*>(palette->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  void Close() {
    ToggleToolPalette(kPalPlank, 1);
    page = nullptr;
  }
  static DG::ItemRef At(short id) { return DG::ItemRef::OnPage(12, 1, id); }
  UC::UC257& Popup(short id) { return dynamic_cast<UC::UC257&>(*page->GetItem(id)); }
  std::string Shown(short id) { return Popup(id).GetItemText(Popup(id).GetValue()); }
  std::vector<std::string> Entries(short id) {
    std::vector<std::string> out;
    for (Int32 i = 1; i <= Popup(id).GetItemCount(); ++i) out.push_back(Popup(id).GetItemText(i));
    return out;
  }
  bool Selected(short id) { return dynamic_cast<DG::RadioButton&>(*page->GetItem(id)).IsSelected(); }
  void Click(short id) { DG::User::Click(*palette, At(id)); }
  // The window the user brings to the front, as the host reports it.
  void BringToFront(Int32 type) {
    SpHost::Model& db = Host().MutableDb();
    db.windowType = type;
    db.currentDatabase.typeID = type;
    Host().SendProjectEvent(0x80000);  // the host's window change
  }
  const unsigned char* Tbli() {
    const kl::CAcadChunk* header = nullptr;
    const void* block = Services().Config().GetBlock(Tbli::kTag, &header, 1);
    return static_cast<const unsigned char*>(block);
  }
};

// The writers of both folders: the bare prefix's file is "Default", the user settings
// folder's "Mill" hides the data folder's, files of another name are left out; the
// stored name (without case) chooses an entry and a path asked for wins over it.
TEST_F(ListingPage, WritersOfBothFoldersTheUsersFirst) {
  const std::vector<std::string> folders{user, data};
  const struct {
    const char* name;
    std::string stored, wanted;
    int chosen;
  } cases[] = {
      {"nothing stored", "", "", 0},
      {"the stored name, another case", "sparvikcncsaw.LUA", "", 3},
      {"the user's Mill, not the data folder's", "SparvikCncMill.lua", "", 2},
      {"a path asked for wins", "SparvikCncSaw.lua", user + "SPARVIKCNC.lua", 1},
      {"a hidden script's path chooses nothing", "", data + "SparvikCncMill.lua", 0},
  };
  for (const auto& c : cases) {
    const CFrameCncWriters found = FindCncWriters(folders, "Default", c.stored, c.wanted);
    ASSERT_EQ(found.entries.size(), 3u) << c.name;
    EXPECT_EQ(found.entries[0].text, "Default");
    EXPECT_EQ(found.entries[1].text, "Mill");
    EXPECT_EQ(found.entries[1].path, user + "SparvikCncMill.lua");
    EXPECT_EQ(found.entries[2].text, "Saw");
    EXPECT_EQ(found.chosen, c.chosen) << c.name;
  }
}

// The page as it opens, and after choosing another writer and machine-file listing:
// the choices survive the add-on's end (the writer in the settings record, the
// listing by name in "TBLI"); a long name is stored cut on a character boundary and
// still found; a listing that is gone gives entry 1.
TEST_F(ListingPage, ChoicesAreKeptByNameAcrossARestart) {
  Open();
  EXPECT_EQ(page->GetTitle(), "xlscnc");
  EXPECT_EQ(Entries(I::kListing), (std::vector<std::string>{"Default", "Material list", kLongName}));
  EXPECT_EQ(Entries(I::kCncWriter), (std::vector<std::string>{"Default", "Mill", "Saw"}));
  EXPECT_EQ(Shown(I::kCncWriter), "Default");
  EXPECT_TRUE(page->GetItem(I::kPrinting)->IsEnabled()) << "the pages install Printing and layouts";

  DG::User::SelectText(*palette, At(I::kListing), kLongName);
  DG::User::SetValue(*palette, At(I::kCncWriter), 2);
  EXPECT_STREQ(Settings().Block().Text(kCncWriterOffset), "SparvikCncMill.lua");
  EXPECT_EQ(Entries(I::kCncListing), (std::vector<std::string>{"Default", "Planks", "Second"}));
  DG::User::SelectText(*palette, At(I::kCncListing), "Second");
  const unsigned char* tbli = Tbli();
  ASSERT_NE(tbli, nullptr);
  const std::string stored(reinterpret_cast<const char*>(tbli + Tbli::kListing));
  EXPECT_EQ(stored, kLongName.substr(0, 30)) << "15 whole characters, never half of one";
  EXPECT_STREQ(reinterpret_cast<const char*>(tbli + Tbli::kCncListing), "Second");

  // The add-on ends and starts again: the configuration file written and read.
  Close();
  CFrameConfigStore& config = Services().Config();
  const std::string file = Path("SparvikMain.cfg");
  config.StoreRecord();
  ASSERT_TRUE(config.Chunks().WriteFile(file.c_str()));
  config.Read(file);
  Settings().Block().SetText(Frs1::kDataFolder, data.c_str());  // the test's data folder, as before
  Settings().Block().Byte(Frs1::kDataFolderFirst) = 1;
  Open();
  EXPECT_EQ(Shown(I::kCncWriter), "Mill");
  EXPECT_EQ(Shown(I::kCncListing), "Second");
  EXPECT_EQ(Shown(I::kListing), kLongName);

  Close();
  CFrameListingChoices gone = CFrameListingChoices::Read(config);
  gone.listing = "Gone";
  gone.Write(config);
  Open();
  EXPECT_EQ(Shown(I::kListing), "Default");
}

// Names are cut to their fields on a character boundary and read terminated, from a
// block of any length.
TEST_F(ListingPage, StoredNamesAreCutOnACharacterBoundaryAndReadTerminated) {
  EXPECT_EQ(StoredName(kLongName, Tbli::kNameWidth).size(), 30u);
  EXPECT_EQ(StoredName("abc", Tbli::kNameWidth), "abc");
  EXPECT_EQ(FindStoredName({"x", kLongName, "y"}, StoredName(kLongName, 32), 32), 2);
  EXPECT_EQ(FindStoredName({"Default", "Default"}, "Default", 32), 2) << "the last of equal names";
  EXPECT_EQ(FindStoredName({"x"}, "", 32), 0);

  const std::string writer = "SparvikCnc" + kLongName + ".lua";
  StoreCncWriter(Services().Config(), writer);
  EXPECT_EQ(StoredCncWriter(Services().Config()), StoredName(writer, kCncWriterWidth));
  EXPECT_EQ(StoredCncWriter(Services().Config()).size(), 62u);

  CFrameConfigStore& config = Services().Config();
  std::vector<unsigned char> full(100, 'x');
  config.SetBlock(Tbli::kTag, Int32(full.size()), 1, full.data(), 1);
  CFrameListingChoices read = CFrameListingChoices::Read(config);
  EXPECT_TRUE(read.wholeModel);
  EXPECT_EQ(read.listing, std::string(31, 'x'));
  EXPECT_EQ(read.cncListing, std::string(31, 'x'));
  const unsigned char shorter[10] = {0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'};
  config.SetBlock(Tbli::kTag, Int32(sizeof shorter), 1, shorter, 1);
  read = CFrameListingChoices::Read(config);
  EXPECT_FALSE(read.wholeModel);
  EXPECT_EQ(read.listing, "ab");
  EXPECT_EQ(read.cncListing, "");
}

// The radios follow the window in front: at refresh and at every window change.
TEST_F(ListingPage, AWindowChangeFlipsTheRadios) {
  BringToFront(HostDatabaseType::ThreeD);
  Open();
  EXPECT_TRUE(Selected(I::kWholeModel));
  BringToFront(HostDatabaseType::FloorPlan);
  EXPECT_TRUE(Selected(I::kActiveStorey));
  EXPECT_FALSE(Selected(I::kWholeModel));
  BringToFront(HostDatabaseType::ThreeD);
  EXPECT_TRUE(Selected(I::kWholeModel));
  BringToFront(HostDatabaseType::FloorPlan);
}

// "Quantities..." lists the story's planks with the chosen listing; "CNC..." with
// nothing selected takes the planks only, never the boards; with a selection the
// boards only with Shift held. The status line counts the planks handed over.
TEST_F(ListingPage, TheMachineFileTakesBoardsOnlyWithShift) {
  Test().LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/BoardPanel.xml");
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  InstallBoards(Services());
  const API_Guid a = MakePlank("1", "C24-45x95", 0);
  const API_Guid b = MakePlank("2", "C24-45x95", 1);
  API_Guid board{};
  ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
              CFrameBoardPanel sheet;
              sheet.InitNewBoard(0, 1, 0.012, false);
              CklgeoPoly outline;
              outline.SetRect(0, 0, 1.2, 2.7);
              sheet.SetOutline(outline);
              ASSERT_EQ(sheet.SaveElem(true, false), kSaveCreated);
              board = sheet.Guid();
            }),
            NoError);
  Open();
  auto run = [&](short command, const char* file) {
    SpSystem::QueueFileDialogAnswer(Path(file));
    Click(command);
    std::vector<std::string> lines;
    std::istringstream in(listtest::ReadFile(Path(file)));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  auto sorted = [](std::vector<API_Guid> guids) {
    std::vector<std::string> out;
    for (const API_Guid& g : guids) out.push_back(listtest::GuidText(g));
    std::sort(out.begin(), out.end());
    return out;
  };
  DG::User::SelectText(*palette, At(I::kListing), "Material list");
  EXPECT_EQ(run(I::kQuantities, "q.csv"), sorted({a, b}));
  EXPECT_EQ(page->StatusText(), "Worked on 2 element(s).");

  EXPECT_EQ(run(I::kCnc, "none.cnc"), sorted({a, b})) << "nothing selected: planks only";
  Host().UserSelect({a, board});
  EXPECT_EQ(run(I::kCnc, "selected.cnc"), sorted({a}));
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  const std::vector<std::string> withShift = run(I::kCnc, "shift.cnc");
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, false);
  EXPECT_EQ(withShift, sorted({a, board}));
  EXPECT_EQ(page->StatusText(), "Worked on 2 element(s).");
  EXPECT_TRUE(Boxes().empty()) << Boxes().front().text;
}

// The double check of an empty story says so; its second entry runs the other mode.
TEST_F(ListingPage, TheDoubleCheckOfAnEmptyStoryCountsZero) {
  Open();
  Click(I::kDoubles);
  EXPECT_EQ(page->StatusText(), "Doubles 0, checked 0");
  MakePlanks({{"1", "C24-45x95", {0, 6, 0}, {3, 6, 0}}, {"1", "C24-45x95", {0, 6, 0}, {3, 6, 0}}});
  DG::User::SelectItem(*palette, At(I::kDoubles), 2);
  EXPECT_EQ(page->StatusText(), "Doubles 1, checked 2") << "all but the latest of the two";
}

// The printing command holds both notification counters while it runs and once more
// until the page's next idle, never twice pending; a failure gives everything back,
// and so does the page's end.
TEST_F(ListingPage, ThePrintingSuspensionLastsUntilTheNextIdle) {
  kl::CAcadElemNotify& notify = LogsNotify();
  std::vector<std::pair<Int32, Int32>> during;
  bool fail = false;
  ListingPagePrinting() = [&](const CFrameServices&, bool) {
    during.emplace_back(notify.operationCounter, notify.projectEventCounter);
    if (fail) throw std::runtime_error("no printer");
    return 3;
  };
  Open();
  ASSERT_TRUE(page->GetItem(I::kPrinting)->IsEnabled());
  Click(I::kPrinting);
  EXPECT_EQ(page->StatusText(), "Worked on 3 element(s).");
  EXPECT_EQ(notify.operationCounter, 1);
  EXPECT_EQ(notify.projectEventCounter, 1);
  BringToFront(HostDatabaseType::ThreeD);
  EXPECT_TRUE(Selected(I::kActiveStorey)) << "the window change is not passed on while pending";
  Click(I::kPrinting);
  EXPECT_EQ(notify.projectEventCounter, 1) << "one pending suspension";
  DG::User::Idle(*palette);
  EXPECT_FALSE(page->HasPendingSuspension());
  EXPECT_EQ(notify.operationCounter, 0);
  EXPECT_EQ(notify.projectEventCounter, 0);
  EXPECT_EQ(during, (std::vector<std::pair<Int32, Int32>>{{1, 1}, {2, 2}}));

  fail = true;
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Click(I::kPrinting);
  EXPECT_EQ(notify.projectEventCounter, 0) << "a failed command gives both back";
  EXPECT_FALSE(page->HasPendingSuspension());
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().text.find("no printer"), std::string::npos);

  fail = false;
  Click(I::kPrinting);
  EXPECT_EQ(notify.projectEventCounter, 1);
  Close();
  EXPECT_EQ(notify.operationCounter, 0) << "the page's end releases the pending one";
  EXPECT_EQ(notify.projectEventCounter, 0);
  BringToFront(HostDatabaseType::FloorPlan);
}

}  // namespace
