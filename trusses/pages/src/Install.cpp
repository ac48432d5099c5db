/*
 * Hooks the truss palette into the shared palette set and carries its preset files along to a new
 * settings folder. The set gets five functions: a type test, a toggle, a close, an update for a
 * changed folder and a title update. The services are captured by pointer, so they must outlive
 * the registration.
 */
#include "TrussPages/Install.hpp"

#include "Core/ConfigStore.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "TrussPages/TrussPalette.hpp"
#include "Trusses/TrussPresets.hpp"

void CopyTrussPresetsToNewFolder(const CFrameServices& services, const CFrameSettingsBlock* previous) {
  for (int i = 0; i < kTrussPresetFileCount; ++i)
    CopyUserFileToNewFolder(services.Config().Record(), previous, TrussPresetFileAt(i).fileName);
}

void InstallTrussPages(const CFrameServices& services) {
  const CFrameServices* held = &services;
  AddToPaletteSet({[](int type) { return type == kPalTruss; },
                   [held](int action) { return CFrameToolPaletteTruss::Toggle(*held, action != 0); },
                   [] { CFrameToolPaletteTruss::Close(); },
                   [held](const CFrameSettingsBlock* previous) {
                     // The user's presets follow a new settings folder, the palette open or not.
                     CopyTrussPresetsToNewFolder(*held, previous);
                     // The copy comes first, so that an open palette is updated with the presets
                     // in place.
                     if (CFrameToolPaletteTruss* p = CFrameToolPaletteTruss::Get()) p->UpdateTitleAndPage(previous);
                   },
                   [] {
                     if (CFrameToolPaletteTruss* p = CFrameToolPaletteTruss::Get()) p->UpdateTitle();
                   }});
}
