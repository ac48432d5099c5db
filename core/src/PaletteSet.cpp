#include "Core/PaletteSet.hpp"

CFramePaletteSet& PaletteSet() {
  static CFramePaletteSet set;
  return set;
}

bool ToggleToolPalette(int type, int action) {
  if (PaletteSet().toggle) return PaletteSet().toggle(type, action);
  return action == 0;
}
void CloseAllToolPalettes() {
  if (PaletteSet().closeAll) PaletteSet().closeAll();
}
void RefreshAllToolPalettes(const CFrameSettingsBlock* previous) {
  if (PaletteSet().refreshAll) PaletteSet().refreshAll(previous);
}
void UpdateAllToolPaletteTitles() {
  if (PaletteSet().updateTitles) PaletteSet().updateTitles();
}
