// The main palette: five buttons (tool palettes page, selection page, settings,
// rendering hand-off, help) above a tab control showing one of two pages
// (CFrameMainTools, CFrameMainSelect).
#pragma once
#include <array>
#include <memory>

#include "DG/CheckItem.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/PaletteFramework.hpp"

// Offsets of the main palette's dialog resources from the language's base.
constexpr Int32 kMainPaletteRes = 35;
// The tab control begins below the button row.
constexpr short kMainPaletteTop = 47;

class CFrameToolPaletteMain : public CFrameToolPaletteBase {
 public:
  // The palette's items: its five buttons (the first two choose the page), the
  // separator and the tab control of the pages.
  enum Item : short {
    kToolsButton = 1,
    kSelectButton = 2,
    kSettingsButton = 3,
    kRenderButton = 4,
    kHelpButton = 5,
    kSeparator = 6,
    kTab = 7,
  };

  explicit CFrameToolPaletteMain(const CFrameServices& services);
  ~CFrameToolPaletteMain() override;

  void SelectPage(int n);
  void ReselectPage(const CFrameSettingsBlock* previous) override;
  void DetachObservers() override;
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelClosed(const DG::PanelCloseEvent& ev) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;

  DG::IconPushCheck& Button(int n) { return *buttons_[n - 1]; }
  DG::TabControl& Tab() { return tab_; }

 protected:
  void SetPageButtons(int n) override;
  // Buttons 1 and 2 select their pages; 3 to 5 run their commands and spring back.
  void ItemEdited(short id) override;

 private:
  std::array<std::unique_ptr<DG::IconPushCheck>, 5> buttons_;
  DG::Separator separator_;
  DG::SimpleTab tab_;
};

// The open main palette, or null.
CFrameToolPaletteMain* MainPalette();
bool ToggleMainPalette(const CFrameServices& services, int action);
