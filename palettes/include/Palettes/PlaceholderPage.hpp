// A page of a palette whose tool is not in this module yet: its title as its only
// text, and its help anchor.
#pragma once
#include "DG/StaticText.hpp"
#include "Palettes/PaletteFramework.hpp"

// A page whose tool is not in this module yet: its title and help anchor only.
class CFramePlaceholderPage : public CFrameToolChild {
 public:
  CFramePlaceholderPage(CFrameToolPaletteBase& palette, DG::TabControl& tab, const char* title, const char* anchor);
  void DoCommand(Int32) override {}
  void ShowPageHelp() override;
  void RefreshPage() override {}

 private:
  DG::LeftText text_;
  const char* anchor_;
};
