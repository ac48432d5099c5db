// A page of the foundation palette opened as the user opens it, on settings of the
// test's own: plinths (walls 0.2 thick) and wood lines (0.145) found, dimension
// settings of their defaults.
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

// The settings text; `autodim` adds children to the dimension settings.
inline std::string PageSettings(const char* autodim = "") {
  return std::string(R"(<permit>
  <settings><destination><floor/><layer/></destination><markingdef/>
    <findplinth><item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.2</elemparam>
    </findsingle></findgroup><create/></item></findplinth></settings>
  <autodim>
    <wood><item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.145</elemparam>
    </findsingle></findgroup><create/></item></wood>
    <dimwalls/><dimobjs/><dimsettings/><dimsettings_small dist="0.5"/>
    )") + autodim + R"(
  </autodim>
</permit>)";
}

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
