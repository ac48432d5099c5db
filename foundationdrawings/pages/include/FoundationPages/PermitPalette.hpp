// The foundation palette "Frame foundation": a row of eight page buttons above a tab
// control showing one page: settings, plinths and slabs, load-bearing walls,
// stiffening walls, columns, automatic dimensions, cross dimensions and markings.
// CPermitToolChild is the base of its pages.
//
// Invariants:
//   - one palette at most is open; Get() is non-null exactly while it is, and the
//     foundation environment exists exactly as long;
//   - the index of the page last shown is process-wide: it starts at 0 (settings),
//     survives closing the palette, and is what the next opening shows;
//   - a page switch while an interactive input runs only cancels the input; a click
//     on the button of the page shown rebuilds that page;
//   - the tab control begins at y 46, below the buttons; the palette is as high as
//     the page below it.
#pragma once
#include <array>
#include <memory>

#include "Core/Services.hpp"
#include "DG/CheckItem.hpp"
#include "DG/TabControl.hpp"
#include "FoundationDrawings/PermitSettings.hpp"
#include "Palettes/PaletteFramework.hpp"

class CPermitToolPalette;

// The base of every foundation page: its dialog resource counted from the foundation
// base of the language, the settings and services it works with.
class CPermitToolChild : public CFrameToolChild {
 public:
  CPermitToolChild(CPermitToolPalette& palette, DG::TabControl& tab, Int32 dialogOffset, const SHotKey* keys);
  CPermitSettings& PermitSettings() const { return settings_; }
  const CFrameServices& Services() const { return services_; }

 private:
  CPermitSettings& settings_;
  const CFrameServices& services_;
};

class CPermitToolPalette : public CFrameToolPaletteBase {
 public:
  static constexpr const char* kGuid = "{4558AFC1-65D2-4DDA-8701-A81268DE8FF8}";
  static constexpr int kPageCount = 8;
  static constexpr short kTop = 46;
  // The page buttons are items 1..8: index = item - 1.
  enum Page : int { kSettings = 0, kPlinths, kBearing, kStiff, kColumns, kAutoDim, kCrossDim, kMarkings };

  CPermitToolPalette(const CFrameServices& services, CPermitSettings& settings);
  ~CPermitToolPalette() override;

  // Opens a closed palette (true) or closes an open one (false); with act false only
  // answers whether it is closed.
  static bool Toggle(bool act);
  // Asks an open palette to close and ends the environment.
  static void Close();
  static CPermitToolPalette* Get();
  // The page shown last, for every opening of the run.
  static int& PageIndex();

  // Builds and shows page index (anything outside 0..7: the settings page).
  void SelectPage(int index);
  void ClosePage();
  void Layout();
  DG::IconPushCheck& Button(int index) { return *buttons_[std::size_t(index)]; }
  DG::TabControl& Tab() { return *tab_; }
  CPermitSettings& PermitSettings() const { return settings_; }
  const CFrameServices& Services() const { return services_; }

  void ReselectPage(const CFrameSettingsBlock* previous) override;
  void DetachObservers() override;
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelClosed(const DG::PanelCloseEvent& ev) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;

 protected:
  void ItemEdited(short id) override;

 private:
  const CFrameServices& services_;
  CPermitSettings& settings_;
  std::array<std::unique_ptr<DG::IconPushCheck>, kPageCount> buttons_;
  // Made after the buttons: it takes the first item id the dialog leaves free.
  std::unique_ptr<DG::SimpleTab> tab_;
};

// The dialog resource of the foundation base plus the offset, in the current language.
Int32 PermitResourceId(Int32 offset);
