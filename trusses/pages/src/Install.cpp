#include "TrussPages/Install.hpp"

#include "Core/PaletteSet.hpp"
#include "TrussPages/TrussPalette.hpp"

void InstallTrussPages(const CFrameServices& services) {
  const CFrameServices* held = &services;
  AddToPaletteSet({[](int type) { return type == kPalTruss; },
                   [held](int action) { return CFrameToolPaletteTruss::Toggle(*held, action != 0); },
                   [] { CFrameToolPaletteTruss::Close(); },
                   [](const CFrameSettingsBlock* previous) {
                     if (CFrameToolPaletteTruss* p = CFrameToolPaletteTruss::Get()) p->UpdateTitleAndPage(previous);
                   },
                   [] {
                     if (CFrameToolPaletteTruss* p = CFrameToolPaletteTruss::Get()) p->UpdateTitle();
                   }});
}
