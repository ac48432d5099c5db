// The palette set as the core sees it: the palette library installs its functions
// at start; before that (and in tests of the core alone) every palette is closed
// and the all-palette functions do nothing.
#pragma once
#include <cstddef>
#include <functional>

#include "Core/SettingsBlock.hpp"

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

// Each palette's open flag in the settings record, in the order palettes are saved
// and reopened: main, plank, element, truss, weatherboard, foundation, machining, fascia.
struct PaletteOpenFlag {
  std::size_t offset;
  int type;
};
constexpr PaletteOpenFlag kPaletteOpenFlags[] = {
    {Frs1::kMainOpen, kPalMain},         {Frs1::kPlankOpen, kPalPlank},
    {Frs1::kElementOpen, kPalElement},   {Frs1::kTrussOpen, kPalTruss},
    {Frs1::kWeatherboardOpen, kPalWeatherboard}, {Frs1::kFoundationOpen, kPalFoundation},
    {Frs1::kMachiningOpen, kPalMachining}, {Frs1::kFasciaOpen, kPalFascia}};

struct CFramePaletteSet {
  // (type, action): action 0 asks (true when closed), 1 toggles.
  std::function<bool(int, int)> toggle;
  std::function<void()> closeAll;
  std::function<void(const CFrameSettingsBlock*)> refreshAll;
  std::function<void()> updateTitles;
};

CFramePaletteSet& PaletteSet();

// The palettes' busy counter: set while a palette command waits for the user's input
// or runs; a second command that asks for input does nothing while it is set.
int& PaletteBusyCounter();

// A palette joins the installed set: the toggle calls of the types it takes (asked at
// each call) go to its own toggle, the others to the set as it was; closing,
// refreshing and retitling all reach it after the palettes installed before it.
struct CFramePaletteEntry {
  std::function<bool(int type)> takes;
  std::function<bool(int action)> toggle;
  std::function<void()> close;
  std::function<void(const CFrameSettingsBlock*)> refresh;
  std::function<void()> retitle;
};
void AddToPaletteSet(const CFramePaletteEntry& entry);

// Answers as the installed set does; without one, true for a query (closed) and
// false for a toggle.
bool ToggleToolPalette(int type, int action);
void CloseAllToolPalettes();
void RefreshAllToolPalettes(const CFrameSettingsBlock* previous);
void UpdateAllToolPaletteTitles();
