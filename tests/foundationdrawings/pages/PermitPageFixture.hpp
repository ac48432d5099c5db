// A page of the foundation palette opened as the user opens it, on settings of the
// test's own (PlinthSettings).
#pragma once
#include <fstream>
#include <string>

#include "Core/PaletteSet.hpp"
#include "DG/User.hpp"
#include "FoundationPages/Install.hpp"
#include "FoundationPages/PermitPalette.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "PermitFixture.hpp"

namespace permittest {

template <class Tool>
struct PermitPageFixture : PermitFixture {
  CPermitToolPalette* palette = nullptr;
  Tool* page = nullptr;

  // Loads the settings and shows the palette's page `index`.
  void OpenPage(const std::string& settings, int index) {
    InstallFoundationPalette();
    std::ofstream(Path("page.xml")) << settings;
    ASSERT_TRUE(FoundationSettings().LoadSettingsFile(Path("page.xml"), false));
    ASSERT_TRUE(ToggleToolPalette(kPalFoundation, 1));
    palette = CPermitToolPalette::Get();
    ASSERT_NE(palette, nullptr);
    DG::User::Check(*palette, DG::ItemRef(short(index + 1)), true);
    page = dynamic_cast<Tool*>(palette->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    ResetFoundationForTest();
    PermitFixture::TearDown();
  }
  // Four plinth walls around a 6 x 4 room.
  void Ring() {
    const API_Coord c[] = {{0, 0}, {0, 4}, {6, 4}, {6, 0}};
    for (int i = 0; i < 4; ++i) Wall(c[i], c[(i + 1) % 4], 0.2);
  }
};

}  // namespace permittest
