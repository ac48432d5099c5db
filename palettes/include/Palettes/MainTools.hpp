// The main palette's page 1: the update automation switch and the buttons that
// open the other palettes; Alt+0 switches the dumps of internal information and
// Alt+9 opens the fascia palette.
#pragma once
#include <array>
#include <memory>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "Palettes/PaletteFramework.hpp"

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kMainToolsRes = 36;

class CFrameMainTools : public CFrameToolChild {
 public:
  // The page's items: the automation check box, then one button per palette; the
  // hot keys' commands after them.
  enum Item : short {
    kAutomationOff = 1,
    kPlankPaletteButton = 2,
    kElementPaletteButton = 3,
    kTrussPaletteButton = 4,
    kWeatherboardPaletteButton = 5,
    kFoundationPaletteButton = 6,
    kDumpSwitch = 1000,  // hot key only
    kFasciaPalette = 1001,  // hot key only
  };

  CFrameMainTools(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameMainTools() override;
  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

 protected:
  // The update automation switch.
  void ItemEdited(short id) override;

 private:
  DG::CheckBox automationOff_;
  std::array<std::unique_ptr<DG::IconButton>, 5> buttons_;
};
