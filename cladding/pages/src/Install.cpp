/*
 * Hooks the weatherboard cover model, its tool palette and the fascia palette into the program
 * with one shared services object; the close and update callbacks look the palette up on each call
 * and do nothing while there is none.
 */
#include "CladdingPages/Install.hpp"

#include "Cladding/Install.hpp"
#include "CladdingPages/CoverPalette.hpp"
#include "CladdingPages/FasciaPages.hpp"
#include "Core/PaletteSet.hpp"

void InstallCladding(const CFrameServices& services) {
  InstallCoverModel(services);
  // The toggle callback keeps this pointer after the function returns, so services must outlive
  // the palette set's entry.
  const CFrameServices* held = &services;
  AddToPaletteSet({[](int type) { return type == kPalWeatherboard; },
                   [held](int action) { return CFrameToolPaletteCover::Toggle(*held, action != 0); },
                   [] {
                     if (CFrameToolPaletteCover* p = CFrameToolPaletteCover::Get()) p->SendCloseRequest();
                   },
                   [](const CFrameSettingsBlock* previous) {
                     if (CFrameToolPaletteCover* p = CFrameToolPaletteCover::Get()) p->UpdateTitleAndPage(previous);
                   },
                   [] {
                     if (CFrameToolPaletteCover* p = CFrameToolPaletteCover::Get()) p->UpdateTitle();
                   }});
  InstallFasciaPalette(services);
}
