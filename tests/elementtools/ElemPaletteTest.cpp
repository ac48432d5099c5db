// The element palette "Frame elements": its page table, the remembered page, page
// switches during an input, the catalogue reload on opening, and its place in the
// palette set (the main palette's element button, the palettes restored at start).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "DG/User.hpp"
#include "ElemFixture.hpp"
#include "ElementTools/ElemAddEditTool.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/ElemCornerTool.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/Install.hpp"
#include "Palettes/MainTools.hpp"
#include "Palettes/ToolPaletteMain.hpp"

namespace {

struct ElemPaletteTest : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    InstallPaletteSet(Settings().Services());
    InstallElementTools(Settings().Services());
  }
  void TearDown() override {
    // The call is a toggle: on a closed palette it would open one, so it is made only while the
    // palette exists.
    if (ElemPalette() != nullptr) ToggleToolPalette(kPalElement, 1);
    gToolBusy = false;
    ElemFixture::TearDown();
  }
  // The palette has to be closed on entry. With an open one the toggle would close it and return
  // false, and there would be no palette to return.
  static CFrameToolPaletteElem& Open() {
    EXPECT_TRUE(ToggleToolPalette(kPalElement, 1));
    return *ElemPalette();
  }
};

TEST_F(ElemPaletteTest, AZeroedRecordOpensPageOneAndStoresIt) {
  // Page numbers start at 1, so 0 is what a record holds before a page was ever chosen.
  Settings().Block().SetInt(Frs1::kElementPage, 0);
  CFrameToolPaletteElem& palette = Open();
  // rfind from position 0 tests the beginning of the title, so text after the name is allowed.
  EXPECT_EQ(palette.GetTitle().rfind("Frame elements", 0), 0u);
  ASSERT_NE(dynamic_cast<CFrameElemAddEditTool*>(palette.CurrentPage()), nullptr);
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kElementPage), 1);
  EXPECT_TRUE(palette.Button(1).IsChecked());
  EXPECT_EQ(palette.GetClientHeight(), kElemPaletteTop + palette.CurrentPage()->GetPageHeight());
}

TEST_F(ElemPaletteTest, PageButtonsSwitchPagesAndTheNumberSurvivesReopening) {
  CFrameToolPaletteElem& palette = Open();
  // The item number of a button in the strip is also its page number, the same number that is
  // stored below.
  DG::User::Check(palette, DG::ItemRef(5), true);
  EXPECT_NE(dynamic_cast<CFrameElemBoardTool*>(palette.CurrentPage()), nullptr) << "the boards page";
  EXPECT_TRUE(palette.Button(5).IsChecked());
  EXPECT_FALSE(palette.Button(1).IsChecked());
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kElementPage), 5);
  ASSERT_FALSE(ToggleToolPalette(kPalElement, 1)) << "the second toggle closes";
  EXPECT_EQ(ElemPalette(), nullptr);
  EXPECT_NE(dynamic_cast<CFrameElemBoardTool*>(Open().CurrentPage()), nullptr) << "the remembered page";
}

TEST_F(ElemPaletteTest, ASwitchDuringAnInputCancelsTheInputAndKeepsThePage) {
  CFrameToolPaletteElem& palette = Open();
  CFrameToolChild* page = palette.CurrentPage();
  {
    // The scope ends before the checks, so they see the palette after the refused switch and the
    // busy flag already put back.
    CFrameToolBusyScope busy;
    DG::User::Check(palette, DG::ItemRef(2), true);
  }
  EXPECT_EQ(palette.CurrentPage(), page) << "the same page object";
  EXPECT_FALSE(palette.Button(2).IsChecked()) << "the strip shows the page still shown";
  EXPECT_TRUE(palette.Button(1).IsChecked());
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kElementPage), 1);
  EXPECT_FALSE(gToolBusy) << "the scope puts the flag back";
  DG::User::Check(palette, DG::ItemRef(2), true);
  EXPECT_NE(dynamic_cast<CFrameElemCornerTool*>(palette.CurrentPage()), nullptr) << "the corner page";
}

TEST_F(ElemPaletteTest, ReopeningReloadsTheCatalogueEvenWhenTheFileSeemsUnchanged) {
  const std::string path = GetUserSettingsPath(Settings().Block(), kElemTypesFileName);
  // The time is saved before the rewrite and set again after it, so the changed file carries its
  // old time stamp.
  const auto stamp = std::filesystem::last_write_time(path);
  std::string text = elemtest::kCatalogue;
  text.replace(text.find("<elemtype id=\"W2\">"), 0, "<elemtype id=\"NEW\"><layers><layer thickness=\"0.1\"/></layers></elemtype>");
  std::ofstream(path) << text;
  std::filesystem::last_write_time(path, stamp);
  ElemTypes().Load(true);
  // Shows first that Load(true) does miss the change. Without this check the last line could pass
  // with no reload on opening.
  EXPECT_TRUE(ElemTypes().FindElemTypeXml("NEW").IsEmpty()) << "the catalogue took the file for unchanged";
  Open();
  EXPECT_FALSE(ElemTypes().FindElemTypeXml("NEW").IsEmpty());
}

TEST_F(ElemPaletteTest, TheMainPalettesElementButtonAndTheRestoreOpenIt) {
  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  // The button lies on page 1 of the tab control with item number 7, hence the page reference
  // instead of a plain item number.
  DG::User::Click(*MainPalette(), DG::ItemRef::OnPage(7, 1, CFrameMainTools::kElementPaletteButton));
  ASSERT_NE(ElemPalette(), nullptr);
  ToggleToolPalette(kPalElement, 1);
  ASSERT_EQ(ElemPalette(), nullptr);
  // Sets the stored open flag by hand, as a session that ended with the palette open leaves it,
  // after the palette has been closed.
  Settings().Block().Byte(Frs1::kElementOpen) = 1;
  Settings().RestorePalettes();
  EXPECT_NE(ElemPalette(), nullptr);
}

}  // namespace
