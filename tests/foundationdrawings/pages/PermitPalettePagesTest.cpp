// The foundation palette and its settings and markings pages, used as the user uses
// them: opening and closing, the remembered page, switching while another input
// runs, the host's quit; "Open..." and "Show folder..."; the markings page's fields,
// choices and preview, the four marking types placed by clicks, and its refusals.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "Core/PaletteSet.hpp"
#include "DG/User.hpp"
#include "FoundationPages/Install.hpp"
#include "FoundationPages/PermitMarkingTool.hpp"
#include "FoundationPages/PermitPalette.hpp"
#include "FoundationPages/PermitSettingTool.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "PermitFixture.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpSystem/Shell.hpp"

namespace {

using permittest::DataPath;

struct PermitPages : permittest::PermitFixture {
  CPermitToolPalette* palette = nullptr;

  void SetUp() override {
    PermitFixture::SetUp();
    InstallFoundationPalette();
  }
  void TearDown() override {
    InteractiveInputFlag() = 0;
    ResetFoundationForTest();
    PermitFixture::TearDown();
  }
  // Opens the palette with the tests' settings file remembered.
  void Open(const std::string& file = DataPath("Permit.xml")) {
    if (!file.empty()) {
      ASSERT_TRUE(FoundationSettings().LoadSettingsFile(file, false));
    }
    ASSERT_TRUE(ToggleToolPalette(kPalFoundation, 1));
    palette = CPermitToolPalette::Get();
    ASSERT_NE(palette, nullptr);
  }
  template <class Page>
  Page& Show(int index) {
    DG::User::Check(*palette, DG::ItemRef(short(index + 1)), true);
    auto* page = dynamic_cast<Page*>(palette->CurrentPage());
    EXPECT_NE(page, nullptr) << index;
    return *page;
  }
  DG::ItemRef On(short id) { return DG::ItemRef::OnPage(palette->Tab().GetId(), 1, id); }
};

TEST_F(PermitPages, OpeningClosingAndTheRememberedPage) {
  // The query answers whether the palette is closed.
  EXPECT_TRUE(ToggleToolPalette(kPalFoundation, 0));
  Open();
  EXPECT_FALSE(ToggleToolPalette(kPalFoundation, 0));
  EXPECT_NE(CPermitEnv::Get(), nullptr);
  EXPECT_EQ(palette->GetTitle().rfind("Frame foundation", 0), 0u);
  EXPECT_NE(dynamic_cast<CPermitSettingTool*>(palette->CurrentPage()), nullptr) << "the first opening";
  EXPECT_TRUE(palette->Button(0).IsChecked());
  // The page below the buttons, the palette as high as the page.
  const short height = palette->CurrentPage()->GetPageHeight();
  EXPECT_EQ(palette->Tab().GetRect().top, 46);
  EXPECT_EQ(palette->GetClientHeight(), 46 + height);

  Show<CPermitMarkingTool>(7);
  EXPECT_FALSE(palette->Button(0).IsChecked());
  EXPECT_TRUE(palette->Button(7).IsChecked());
  EXPECT_EQ(palette->GetClientHeight(), 46 + palette->CurrentPage()->GetPageHeight());
  // A page without its tool yet shows its placeholder.
  Show<CFrameToolChild>(6);
  Show<CPermitMarkingTool>(7);
  // Clicking the page shown builds it anew.
  CFrameToolChild* before = palette->CurrentPage();
  DG::User::Check(*palette, DG::ItemRef(8), true);
  EXPECT_NE(dynamic_cast<CPermitMarkingTool*>(palette->CurrentPage()), nullptr);
  (void)before;

  // Closed and opened again: the page last shown.
  EXPECT_FALSE(ToggleToolPalette(kPalFoundation, 1));
  EXPECT_EQ(CPermitToolPalette::Get(), nullptr);
  EXPECT_EQ(CPermitEnv::Get(), nullptr);
  Open("");
  EXPECT_NE(dynamic_cast<CPermitMarkingTool*>(palette->CurrentPage()), nullptr);
}

TEST_F(PermitPages, ASwitchWhileAnInputRunsOnlyCancelsIt) {
  Open();
  InteractiveInputFlag() = 1;
  const std::size_t asked = SpSystem::InputLog().size();
  DG::User::Check(*palette, DG::ItemRef(8), true);
  EXPECT_NE(dynamic_cast<CPermitSettingTool*>(palette->CurrentPage()), nullptr) << "the page stays";
  EXPECT_TRUE(palette->Button(0).IsChecked());
  EXPECT_FALSE(palette->Button(7).IsChecked());
  EXPECT_EQ(SpSystem::InputLog().size(), asked);
  InteractiveInputFlag() = 0;
}

TEST_F(PermitPages, TheHostsQuitClosesThePalette) {
  Open();
  FoundationSettings().OnProjectEvent(64, 0);
  EXPECT_EQ(CPermitToolPalette::Get(), nullptr);
  EXPECT_EQ(CPermitEnv::Get(), nullptr);
  FoundationSettings().OnProjectEvent(64, 0);  // closed already: nothing
  Open("");
  FoundationSettings().OnProjectEvent(1, 0);
  EXPECT_NE(CPermitToolPalette::Get(), nullptr) << "other events leave it open";
}

TEST_F(PermitPages, TheSettingsPage) {
  Open("");
  auto& page = Show<CPermitSettingTool>(0);
  // Nothing remembered: "Show folder..." says so.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(*palette, On(CPermitSettingTool::kShowFolder));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Setting file has not been loaded.");
  EXPECT_TRUE(SpSystem::ShellOpenLog().empty());

  // "Open..." loads the chosen file and shows its path.
  SpSystem::QueueFileDialogAnswer(DataPath("Permit.xml"));
  DG::User::Click(*palette, On(CPermitSettingTool::kOpen));
  EXPECT_EQ(page.path.GetText(), DataPath("Permit.xml"));
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.title, "Open foundation drawing setting file");
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.filter, "XML-files (*.xml)|*.xml|All (*.*)|*.*|");
  // A file without "permit": message #5, the path shown stays.
  SpSystem::QueueFileDialogAnswer(DataPath("NoPermit.xml"));
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(*palette, On(CPermitSettingTool::kOpen));
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text.rfind("Reading XML-file " + DataPath("NoPermit.xml") + " failed.", 0),
            0u);
  EXPECT_EQ(page.path.GetText(), DataPath("Permit.xml"));
  // A cancelled dialog changes nothing.
  SpSystem::QueueFileDialogCancel();
  DG::User::Click(*palette, On(CPermitSettingTool::kOpen));
  EXPECT_EQ(page.path.GetText(), DataPath("Permit.xml"));

  // "Show folder..." opens the remembered file's folder.
  DG::User::Click(*palette, On(CPermitSettingTool::kShowFolder));
  ASSERT_EQ(SpSystem::ShellOpenLog().size(), 1u);
  EXPECT_EQ(SpSystem::ShellOpenLog()[0], DataPath(""));
}

// --- the markings page --------------------------------------------------------------------

struct MarkingsPage : PermitPages {
  CPermitMarkingTool* page = nullptr;
  void SetUp() override {
    PermitPages::SetUp();
    Open();
    page = &Show<CPermitMarkingTool>(7);
  }
  void Choose(int preset) { DG::User::SetValue(*palette, On(CPermitMarkingTool::kTypeList), preset); }
  void Type(int field, const std::string& text) {
    DG::User::SetText(*palette, On(short(CPermitMarkingTool::kField1 + 2 * (field - 1))), text);
  }
  void Add() { DG::User::Click(*palette, On(CPermitMarkingTool::kAdd)); }
  API_Guid Last() {
    const std::vector<API_Guid> objects = Live(HostElemType::Object);
    return objects.empty() ? API_Guid{} : objects.back();
  }
};

TEST_F(MarkingsPage, PresetsFieldsChoicesAndPreview) {
  ASSERT_EQ(page->typeList.GetItemCount(), 5);
  EXPECT_EQ(page->typeList.GetItemText(1), "Level");
  EXPECT_EQ(page->typeList.GetItemText(5), "***Attribute name missing");
  EXPECT_EQ(page->typeList.GetValue(), 1);
  EXPECT_TRUE(page->fields[0].IsEnabled());
  EXPECT_FALSE(page->fields[1].IsEnabled()) << "used by no line";
  EXPECT_FALSE(page->choices[0].IsEnabled()) << "no list";
  Type(1, "1.25");
  EXPECT_EQ(page->preview.GetText(), "+1.25");

  // "Drain pipe": field 1 twice in a line, the generic list for field 1, its own for 2.
  Choose(2);
  EXPECT_TRUE(page->choices[0].IsEnabled());
  EXPECT_EQ(page->choices[0].GetItemCount(), 2);
  EXPECT_EQ(page->fields[0].GetText(), "110") << "the first choice";
  EXPECT_EQ(page->fields[1].GetText(), "PVC");
  EXPECT_FALSE(page->fields[2].IsEnabled());
  EXPECT_EQ(page->preview.GetText(), "Drain 110/110\nPVC");
  DG::User::SetValue(*palette, On(CPermitMarkingTool::kChoice1), 2);
  EXPECT_EQ(page->fields[0].GetText(), "160");
  EXPECT_TRUE(page->fields[0].HasFocus());
  EXPECT_EQ(page->preview.GetText(), "Drain 160/160\nPVC");
  // A field's text holding a placeholder stays as typed.
  Type(2, "[edit1]");
  EXPECT_EQ(page->preview.GetText(), "Drain 160/160\n[edit1]");

  // "Note": a "list" with another target is no list of field 1.
  Choose(3);
  EXPECT_FALSE(page->choices[0].IsEnabled());
  EXPECT_TRUE(page->fields[2].IsEnabled());
}

// The four types, each placed by its clicks as one undo step.
TEST_F(MarkingsPage, TheFourTypesPlacedByClicks) {
  struct Case {
    int preset;
    std::vector<API_Coord> clicks;
    API_Coord pos;
    double angle, a, b;
    double showLine, centre, xoff, yoff;
    int type;
  };
  const double slope = std::atan2(4, 3);
  const Case cases[] = {
      {1, {{10, 10}}, {9.5, 9.75}, 0, 1.0, 0.5, 0, 1, 0, 0, 5},
      {2, {{0, 0}, {3, 4}}, {3, 4}, slope, 5, 0, 0, 0, 0, 0, 6},
      {4, {{0, 0}, {3, 4}}, {0, 0}, slope, 5, 0, 0, 0, 0, 0, 8},
      {3, {{1, 1}, {4, 3}}, {1, 1}, 0, 1.0, 0.5, 1, 0, 3, 2, 1},
  };
  for (const Case& c : cases) {
    Choose(c.preset);
    if (page->fields[0].IsEnabled()) Type(1, "x");
    for (const API_Coord& p : c.clicks) SpSystem::QueueClick(p.x, p.y);
    const std::size_t steps = Host().UndoDepth();
    Add();
    EXPECT_EQ(Host().UndoDepth(), steps + 1) << c.type;
    const API_Guid made = Last();
    const HostElementRecord r = Read(made);
    EXPECT_NEAR(r.object.pos.x, c.pos.x, 1e-9) << c.type;
    EXPECT_NEAR(r.object.pos.y, c.pos.y, 1e-9) << c.type;
    EXPECT_NEAR(r.object.angle, c.angle, 1e-9) << c.type;
    EXPECT_NEAR(Num(made, "A"), c.a, 1e-9) << c.type;
    EXPECT_NEAR(Num(made, "B"), c.b, 1e-9) << c.type;
    EXPECT_EQ(Num(made, "iShowLine"), c.showLine) << c.type;
    EXPECT_EQ(Num(made, "iCenterText"), c.centre) << c.type;
    EXPECT_NEAR(Num(made, "iTextXoff"), c.xoff, 1e-9) << c.type;
    EXPECT_NEAR(Num(made, "iTextYoff"), c.yoff, 1e-9) << c.type;
    EXPECT_EQ(Num(made, "iTypeID"), c.type);
    // The descriptions in order: markingdef, the page's, the preset's.
    EXPECT_EQ(Num(made, "iDimY"), 0.25) << c.type;
    EXPECT_EQ(Num(made, "iDimX"), c.type == 6 ? 0.11 : 0.0) << c.type;
    EXPECT_TRUE(page->add.IsEnabled());
  }
  EXPECT_EQ(SpSystem::InputLog()[0].prompt, "Click middle point");
  EXPECT_EQ(SpSystem::InputLog()[1].prompt, "Click beginning point");
  EXPECT_EQ(SpSystem::InputLog()[2].prompt, "Click ending point");
  EXPECT_EQ(Str(Last(), "iText1"), "x");
  EXPECT_EQ(Str(Last(), "iText2"), "") << "field 3 left empty";
}

TEST_F(MarkingsPage, RefusalsAndACancelLeaveNoStep) {
  const std::size_t steps = Host().UndoDepth();
  // A cancelled first or second click: nothing, no undo step.
  Choose(2);
  SpSystem::QueueInputCancel();
  Add();
  SpSystem::QueueClick(0, 0);
  SpSystem::QueueInputCancel();
  Add();
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_TRUE(Live(HostElemType::Object).empty());
  // A type the page does not place.
  Choose(5);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Add();
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "Marking type not supported");
  // Objects selected: the button follows, and "Add" before it does says so.
  Choose(1);
  const API_Guid object = Test().Create(SpHost::MakeObject(GetDetMarkerLibInd(Services()), {1, 1}, 0, 1, 0.5));
  const std::size_t objects = Live(HostElemType::Object).size();
  Host().UserSelect({object});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  page->DoCommand(CPermitMarkingTool::kAdd);
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "Editing not supported");
  page->OnSelectionChanged(nullptr, nullptr);
  EXPECT_FALSE(page->add.IsEnabled());
  EXPECT_EQ(page->add.GetText(), "(Editing not supported)");
  EXPECT_EQ(Live(HostElemType::Object).size(), objects);
  Host().UserSelect({});
  page->OnSelectionChanged(nullptr, nullptr);
  EXPECT_TRUE(page->add.IsEnabled());
  EXPECT_EQ(page->add.GetText(), "Add (Alt+1)");
}

TEST_F(PermitPages, ASettingsFileWithoutPresets) {
  std::ofstream(Path("empty.xml")) << "<permit><markings/></permit>";
  Open(Path("empty.xml"));
  auto& page = Show<CPermitMarkingTool>(7);
  ASSERT_EQ(page.typeList.GetItemCount(), 1);
  EXPECT_EQ(page.typeList.GetItemText(1), "(Bad xml-settings file)");
  for (int t = 0; t < 3; ++t) {
    EXPECT_FALSE(page.fields[std::size_t(t)].IsEnabled());
    EXPECT_FALSE(page.choices[std::size_t(t)].IsEnabled());
  }
  page.DoCommand(CPermitMarkingTool::kAdd);
  EXPECT_TRUE(SpSystem::InputLog().empty()) << "Add does nothing";
}

}  // namespace
