// The weatherboard palette "Frame weatherboards" and its page, driven as the user
// drives them: the lists it shows, its commands and what a control change does.
#include <gtest/gtest.h>

#include "CladdingPages/CoverAddEditTool.hpp"
#include "CladdingPages/CoverPalette.hpp"
#include "CladdingPages/Install.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/PaletteSet.hpp"
#include "CoverFixture.hpp"
#include "DG/Button.hpp"
#include "DG/User.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpSystem/FileDialogs.hpp"

namespace covertest {
namespace {

using I = CFrameCoverAddEditTool;
constexpr short kTab = CFrameToolPaletteCover::kTab;

// The tests call Open before the helpers that read controls, because palette and page stay null
// until then; both pointers only borrow what the palette framework hands out.
struct CoverPage : CoverFixture {
  CFrameToolPaletteCover* palette = nullptr;
  CFrameCoverAddEditTool* page = nullptr;

  void SetUp() override {
    CoverFixture::SetUp();
    InstallPaletteSet(Settings().Services());
    InstallCladding(Settings().Services());
    ASSERT_EQ(LogsNotify().Install(), NoError);
    // Three types cover the list rules: "T" shows under its name "Casing", "Unnamed" has no name
    // and shows by its id, and "Old" stays out of the lists through tolist="0". The group "c" on
    // the rule of "T" lets a test count the planks that type makes.
    WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"c\""), " name=\"Casing\"") + SimpleType("Unnamed", Rule("*")) +
                         SimpleType("Old", Rule("*"), " tolist=\"0\"")));
  }
  // gtest's ASSERT macros need a function returning void, so the results go into the two members
  // instead of being returned.
  void Open() {
    ASSERT_TRUE(ToggleToolPalette(kPalWeatherboard, 1));
    palette = CFrameToolPaletteCover::Get();
    ASSERT_NE(palette, nullptr);
    page = dynamic_cast<CFrameCoverAddEditTool*>(palette->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  DG::ItemRef At(short id) { return DG::ItemRef::OnPage(kTab, 1, id); }
  // List items count from 1, so the loop runs up to and including the count. The cast is
  // unchecked: id must name one of the list controls.
  std::vector<std::string> Entries(short id) {
    auto& list = static_cast<UC::UC257&>(*page->GetItem(id));
    std::vector<std::string> out;
    for (Int32 i = 1; i <= list.GetItemCount(); ++i) out.push_back(list.GetItemText(i));
    return out;
  }
  std::string Text(short id) { return static_cast<DG::Button&>(*page->GetItem(id)).GetText(); }
  // The host's selection is set first, then the page is told. The last guid stands for the element
  // selected last, so the order of guids matters; an empty vector clears the selection and passes
  // null.
  void Select(const std::vector<API_Guid>& guids) {
    Host().UserSelect(guids);
    HostElementRecord last{};
    if (!guids.empty()) kl::GetElemByGuidX(0, guids.back(), last);
    page->OnSelectionChanged(guids.empty() ? nullptr : &last, nullptr);  // as the dispatcher tells it
  }
};

TEST_F(CoverPage, ThePaletteOpensFromThePaletteSetWithItsPage) {
  Open();
  EXPECT_FALSE(palette->GetItem(CFrameToolPaletteCover::kPageButton)->IsVisible()) << "the page button hides";
  // Had this call closed the palette, the toggle after it would open it again and return true, as
  // it does in Open.
  EXPECT_FALSE(ToggleToolPalette(kPalWeatherboard, 0)) << "open";
  EXPECT_FALSE(ToggleToolPalette(kPalWeatherboard, 1)) << "a second toggle closes it";
}

// "None" first, then the listed types by name (or id); the placements; the storeys
// from the highest down.
TEST_F(CoverPage, ThePageListsTypesPlacementsAndStoreys) {
  // The storey is added before Open, so it is there when the page fills its lists. The fixture
  // already has storey 0, which makes two.
  SpHost::Story upper;
  upper.index = 1;
  upper.level = 3;
  upper.height = 3;
  upper.name = u"Upper floor";
  Host().MutableDb().stories.push_back(upper);
  Open();
  EXPECT_EQ(Entries(I::kType1), (std::vector<std::string>{"None", "Casing", "Unnamed"}));
  EXPECT_EQ(Entries(I::kType2), Entries(I::kType1));
  EXPECT_EQ(Entries(I::kPlacement),
            (std::vector<std::string>{"As in door/window", "Left from ref line", "Right from ref line"}));
  const std::vector<std::string> storeys = Entries(I::kStorey);
  ASSERT_EQ(storeys.size(), 2u);
  // The storey index is padded to three characters before the name. For storey 0 only that prefix
  // is compared, which leaves its name free.
  EXPECT_EQ(storeys[0], "  1 Upper floor");
  EXPECT_EQ(storeys[1].substr(0, 4), "  0 ");
  // Entry i of this vector is the storey index behind list row i + 1, so it must run in the same
  // order as the texts.
  EXPECT_EQ(page->StoreyEntries(), (std::vector<Int16>{1, 0}));
}

TEST_F(CoverPage, TheRecreateButtonSaysWhatItWillDo) {
  const API_Guid wall = Wall();
  Open();
  EXPECT_NE(Text(I::kRecreate).find("Recreate all"), std::string::npos) << Text(I::kRecreate);
  Select({wall});
  EXPECT_NE(Text(I::kRecreate).find("Recreate selected"), std::string::npos) << Text(I::kRecreate);
}

TEST_F(CoverPage, CreateWithoutSelectionAsksForTargetsAndAControlChangeDoesNothing) {
  Open();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(*palette, At(I::kCreate));
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "Please select targets with ArchiCAD selection tool");
  // Emptying the log makes the check below see only boxes raised by the type change.
  SpSystem::ClearMessageBoxes();
  DG::User::SelectText(*palette, At(I::kType1), "Casing");
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty());
  EXPECT_TRUE(Planks().empty());
}

// A selected wall gives its windows and door; the create button (or Alt+3) covers them.
TEST_F(CoverPage, AWallsOpeningsAreCoveredFromThePage) {
  const API_Guid wall = Wall();
  const API_Guid w1 = Window(wall, 1.5), w2 = Window(wall, 3.0), door = Door(wall, 4.8);
  Wall({0, 3}, {6, 3});  // a wall without openings
  Open();
  // Type and placement are chosen while nothing is selected, when a control change lays no planks,
  // so the planks counted below come from the hot key.
  DG::User::SelectText(*palette, At(I::kType1), "Casing");
  DG::User::SelectText(*palette, At(I::kPlacement), "Right from ref line");
  Select({wall});
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  for (const API_Guid& o : {w1, w2, door}) EXPECT_EQ(Holders(o).size(), 1u) << LogText();
  // Three openings with four trims each give 12. Each opening has a single holder because only
  // side 1 was given a type.
  EXPECT_EQ(CountGroup("c"), 12u);
  // The stored settings block is the page's.
  CFrameCoverToolSettings stored;
  ReadCoverToolSettings(Settings().Services(), stored);
  // The list shows the name "Casing", but the settings keep the type's id.
  EXPECT_EQ(stored.side1.TypeId(), "T");
  EXPECT_EQ(stored.placement, kCoverPlaceRight);
}

// Selecting a weatherboard shows its set's settings; a side-1 material change then
// reaches only the side-1 sets of the openings it names.
TEST_F(CoverPage, AMaterialChangeReachesOnlyItsSidesSets) {
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  CFrameCoverToolSettings s = Settings1("T", 0.047);
  // A type on side 2 as well gives the window two sets, so the test can tell a change to one from
  // a change to both.
  s.side2.SetTypeId("Unnamed");
  ASSERT_EQ(Create({window}, s), NoError);
  Open();
  API_Guid side1Plank{}, side2Holder{};
  for (const API_Guid& h : Holders(window)) {
    CoverHolderRecord r;
    ASSERT_TRUE(GetCoverDataOfElem(r, h));
    // Any plank of the side-1 set would do; selecting it loads the settings of both sides into the
    // page.
    if (r.side.sideFlag == 1) side1Plank = Related(h, kRelCoverMember).back();
    if (r.side.sideFlag == 0) side2Holder = h;
  }
  Select({side1Plank});
  // Values are list positions from 1: "None" is 1, "Casing" 2 and "Unnamed" 3.
  EXPECT_EQ(static_cast<DG::UserControl&>(*page->GetItem(I::kType1)).GetValue(), 2) << "Casing";
  EXPECT_EQ(static_cast<DG::UserControl&>(*page->GetItem(I::kType2)).GetValue(), 3) << "Unnamed";
  EXPECT_DOUBLE_EQ(static_cast<DG::RealEdit&>(*page->GetItem(I::kDistance1)).GetValue(), 0.047);
  // The guids are taken before the change. Finding the same ones in the same order afterwards
  // shows that side 2 was not rebuilt.
  const std::vector<API_Guid> side2Planks = Related(side2Holder, kRelCoverMember);
  DG::User::SetValue(*palette, At(I::kMaterial1), 2);
  for (const API_Guid& h : Holders(window)) {
    CoverHolderRecord r;
    ASSERT_TRUE(GetCoverDataOfElem(r, h));
    EXPECT_EQ(r.side.materialIndex, r.side.sideFlag == 1 ? 2 : 0) << int(r.side.sideFlag);
  }
  EXPECT_EQ(Related(side2Holder, kRelCoverMember), side2Planks) << "side 2 untouched";
}

// "Quantity takeoff..." runs the listing script's weatherboard listing over every plank
// of the model: the status counts the planks handed to it, the file lists the trims
// alone. A listing script without such a listing is named in an information box.
TEST_F(CoverPage, TheQuantityTakeoffRunsTheListingScriptsWeatherboardListing) {
  const API_Guid wall = Wall();
  ASSERT_EQ(Create({Window(wall, 3.0)}, Settings1("T")), NoError);
  PlacePlank();  // the user's own, no weatherboard
  Open();
  Select({});
  const std::string list = Test().Root() + "takeoff.csv";
  SpSystem::QueueFileDialogAnswer(list);
  DG::User::Click(*palette, At(I::kQuantities));
  // The streamed text is evaluated only when the check fails, so back() is not called on an empty
  // log.
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty()) << SpSystem::MessageBoxLog().back().text;
  // Four trims around the window plus the user's own plank make 5; the script then drops the
  // latter, so the total in the file is 4.
  EXPECT_EQ(Text(I::kStatus), "Worked on 5 element(s).");
  std::ifstream in(list);
  std::string line, total;
  while (std::getline(in, line))
    if (line.rfind("total;", 0) == 0) total = line;
  // Eleven characters reach through the semicolon after the count, so a total of 40 would not pass
  // as 4.
  EXPECT_EQ(total.substr(0, 11), "total;;;;4;") << "the four trims, not the user's plank: " << total;

  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the click. Its one listing is for "Walls", which leaves the page no weatherboard
  // listing to find.
  std::ofstream(GetUserSettingsPath(Settings().Block(), "SparvikListing.lua"))
      << "gtblListings = {{strName = \"Other\", strUIClass = \"Walls\", strOnInitFunc = \"OnInit\",\n"
         "  strOnSaveListFunc = \"OnSaveList\", nSorting = 0}}\n"
         "function OnInit() return \"x\", \"txt\" end\nfunction OnSaveList() end\n";
  SpSystem::ClearMessageBoxes();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(*palette, At(I::kQuantities));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Cannot find default cover listing");
  // The count from the first run must not remain in the status after the failed one.
  EXPECT_EQ(Text(I::kStatus), "");
  EXPECT_EQ(SpSystem::PendingFileDialogAnswers(), 0u);
}

}  // namespace
}  // namespace covertest
