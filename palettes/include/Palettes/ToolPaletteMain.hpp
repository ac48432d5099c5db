// The main palette: five buttons (tool palettes page, selection page, settings,
// rendering hand-off, help) above a tab control showing one of two pages.
#pragma once
#include <array>
#include <memory>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/PaletteFramework.hpp"

// Offsets of the main palette's dialog resources from the language's base.
constexpr Int32 kMainPaletteRes = 35;
constexpr Int32 kMainToolsRes = 36;
constexpr Int32 kMainSelectRes = 37;
// The tab control begins below the button row.
constexpr short kMainPaletteTop = 47;

class CFrameToolPaletteMain : public CFrameToolPaletteBase, public DG::CheckItemObserver {
 public:
  CFrameToolPaletteMain();
  ~CFrameToolPaletteMain() override;

  void SelectPage(int n);
  void ReselectPage(const CFrameSettingsBlock* previous) override;
  void DetachObservers() override;
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelClosed(const DG::PanelCloseEvent& ev) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;

  DG::IconPushCheck& Button(int n) { return *buttons_[n - 1]; }
  DG::TabControl& Tab() { return tab_; }

 protected:
  void SetPageButtons(int n) override;

 private:
  std::array<std::unique_ptr<DG::IconPushCheck>, 5> buttons_;
  DG::Separator separator_;
  DG::SimpleTab tab_;
};

// Page 1: the update automation switch and the buttons that open the other palettes.
class CFrameMainTools : public CFrameToolChild, public DG::ButtonItemObserver, public DG::CheckItemObserver {
 public:
  // The page's items: the automation check box, then one button per palette.
  enum Item : short {
    kAutomationOff = 1,
    kPlankPaletteButton = 2,
    kElementPaletteButton = 3,
    kTrussPaletteButton = 4,
    kWeatherboardPaletteButton = 5,
    kFoundationPaletteButton = 6,
  };

  CFrameMainTools(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameMainTools() override;
  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;

 private:
  DG::CheckBox automationOff_;
  std::array<std::unique_ptr<DG::IconButton>, 5> buttons_;
};

// Page 2: the selection tools; their commands join with the plank palette.
class CFrameMainSelect : public CFrameToolChild, public DG::ButtonItemObserver, public DG::PopUpObserver {
 public:
  CFrameMainSelect(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameMainSelect() override;
  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  // Item 12: the chosen automation runs; the popup goes back to its first entry.
  void PopUpChanged(const DG::PopUpChangeEvent& ev) override;

  // Fills item 12: "Select...", the selection automations in file order, a
  // separator and the four dumps.
  void FillAutomations();
  // What entry n of item 12 runs: the automation it names, else nothing.
  void RunPopupEntry(short entry);

 private:
  std::vector<std::unique_ptr<DG::Item>> items_;
  std::unique_ptr<DG::PopUp> automations_;
};

// The open main palette, or null.
CFrameToolPaletteMain* MainPalette();
bool ToggleMainPalette(int action);
