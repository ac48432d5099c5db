// The palette set as the core sees it: the palette library installs its functions
// at start; before that (and in tests of the core alone) every palette is closed
// and the all-palette functions do nothing.
#pragma once
#include <functional>

struct CFrameSettingsBlock;

// Palette types of ToggleToolPalette.
enum PaletteType {
  kPalMain = 0,
  kPalPlank = 1,
  kPalElement = 2,
  kPalWeatherboard = 3,
  kPalTruss = 4,
  kPalFoundation = 5,
  kPalMachining = 6,
  kPalFascia = 7
};

struct CFramePaletteSet {
  // (type, action): action 0 asks (true when closed), 1 toggles.
  std::function<bool(int, int)> toggle;
  std::function<void()> closeAll;
  std::function<void(const CFrameSettingsBlock*)> refreshAll;
  std::function<void()> updateTitles;
};

CFramePaletteSet& PaletteSet();

// Answers as the installed set does; without one, true for a query (closed) and
// false for a toggle.
bool ToggleToolPalette(int type, int action);
void CloseAllToolPalettes();
void RefreshAllToolPalettes(const CFrameSettingsBlock* previous);
void UpdateAllToolPaletteTitles();
