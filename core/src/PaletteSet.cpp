/*
 * Sends palette commands through one set of four functions kept in the running program, which
 * AddToPaletteSet extends one entry at a time. An unset function is skipped, so the calls also
 * work before a palette has been added.
 */
#include "Core/PaletteSet.hpp"

#include "Core/Program.hpp"

namespace {
// How many palette commands run, nested.
struct SPaletteBusyEntry {
  int running = 0;
};
}  // namespace

CFramePaletteSet& PaletteSet() { return Program().Get<CFramePaletteSet>(); }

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

void AddToPaletteSet(const CFramePaletteEntry& entry) {
  CFramePaletteSet& set = PaletteSet();
  // The old functions are copied out first, because a lambda that called set.toggle would call
  // itself. After adding A and then B, toggle asks B first, while closeAll reaches A before B.
  const auto toggle = set.toggle;
  const auto closeAll = set.closeAll;
  const auto refreshAll = set.refreshAll;
  const auto updateTitles = set.updateTitles;
  set.toggle = [toggle, entry](int type, int action) {
    if (entry.takes(type)) return entry.toggle(action);
    return toggle ? toggle(type, action) : action == 0;
  };
  set.closeAll = [closeAll, entry] {
    if (closeAll) closeAll();
    entry.close();
  };
  set.refreshAll = [refreshAll, entry](const CFrameSettingsBlock* previous) {
    if (refreshAll) refreshAll(previous);
    entry.refresh(previous);
  };
  set.updateTitles = [updateTitles, entry] {
    if (updateTitles) updateTitles();
    entry.retitle();
  };
}

int& PaletteBusyCounter() { return Program().Get<SPaletteBusyEntry>().running; }
