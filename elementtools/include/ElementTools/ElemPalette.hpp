// CFrameToolPaletteElem: the element palette "Frame elements". A strip of five page
// buttons above a tab control that shows one page: add and edit (1), corners (2),
// element options (3), projections (4) and boards (5).
//
// Invariants:
//   - one palette at most is open; ElemPalette() is non-null exactly while it is;
//   - the palette holds one page object at a time; a switch destroys the old page
//     and builds the new one, so pages keep across switches only what they store;
//   - the page number stored in "FRS1" (byte 276) is the page shown (1..5; anything
//     else selects page 1);
//   - a switch while an interactive input runs (gToolBusy) cancels the input and
//     keeps the page;
//   - opening the palette reloads the element type catalogue.
#pragma once
#include <array>
#include <memory>

#include "Core/Services.hpp"
#include "DG/CheckItem.hpp"
#include "DG/StaticText.hpp"
#include "DG/TabControl.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlUi/RollDown.hpp"
#include "Palettes/PaletteFramework.hpp"

// Offsets of the element tools' dialog resources from the language's base.
constexpr Int32 kElemPaletteRes = 15;
constexpr Int32 kElemAddEditRes = 16;
constexpr Int32 kElemSettingsRes = 24;
constexpr Int32 kElemCornersRes = 25;
constexpr Int32 kElemBoardsRes = 26;

// The strip of page buttons: the tab control begins below it.
constexpr short kElemPaletteTop = 47;
constexpr int kElemPageCount = 5;

// The process-wide busy flag: set while an interactive input of an element page or a
// page's change handler runs; page switches are refused and page items ignore their
// events meanwhile.
extern bool gToolBusy;

// Sets gToolBusy for its lifetime and puts the old value back on every path.
class CFrameToolBusyScope {
 public:
  CFrameToolBusyScope() : old_(gToolBusy) { gToolBusy = true; }
  ~CFrameToolBusyScope() { gToolBusy = old_; }
  CFrameToolBusyScope(const CFrameToolBusyScope&) = delete;
  CFrameToolBusyScope& operator=(const CFrameToolBusyScope&) = delete;

 private:
  bool old_;
};

class CFrameToolPaletteElem : public CFrameToolPaletteBase,
                              public kl::IAcadElemNotifyEvents,
                              public kl::CAcadRollDownHandler {
 public:
  // The palette's items: the five page buttons and the separator below them.
  enum Item : short { kPage1 = 1, kPage5 = 5, kSeparator = 6 };
  // The palette's identity for the host (it remembers position and size).
  static constexpr const char* kGuid = "{4BE3DDF6-1ECD-4731-9912-EBF7CC74EDD2}";

  explicit CFrameToolPaletteElem(const CFrameServices& services);
  ~CFrameToolPaletteElem() override;

  // Builds and shows page n (1..5; anything else is page 1) unless an input runs.
  void SelectPage(int n);
  // Sizes the tab control and the palette to the current page, unless the page
  // lays the palette out itself (ResizePalette).
  void FitToPage();
  void ReselectPage(const CFrameSettingsBlock* previous) override;
  void DetachObservers() override;
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelClosed(const DG::PanelCloseEvent& ev) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;

  // The roll-down sections belong to the current page (the options page).
  void GetPanelRect(DG::Rect& rect) const override;
  void SetPanelRect(const DG::Rect& rect) override;
  DG::Panel* GetPanel() const override;
  void OnChildToggle(kl::CAcadRollDownChild*) override {}
  void OnChildToggled(kl::CAcadRollDownChild*) override;

  DG::IconPushCheck& Button(int n) { return *buttons_[n - 1]; }
  DG::TabControl& Tab() { return tab_; }
  const CFrameServices& Services() const { return services_; }

 protected:
  void SetPageButtons(int n) override;
  // Page button n selects page n.
  void ItemEdited(short id) override;

 private:
  const CFrameServices& services_;
  std::array<std::unique_ptr<DG::IconPushCheck>, kElemPageCount> buttons_;
  DG::Separator separator_;
  DG::SimpleTab tab_;
  int pageNumber_ = 0;
  bool listening_ = false;  // registered with the notification dispatcher (flags 1)
};

// The open element palette, or null.
CFrameToolPaletteElem* ElemPalette();
// action 0: true when the palette is closed; else closes an open palette (false) or
// opens it (true).
bool ToggleElemPalette(const CFrameServices& services, int action);
void CloseElemPalette();
void RefreshElemPalette(const CFrameSettingsBlock* previous);
void RetitleElemPalette();
// Puts the element palette into the palette set (type 2), passing every other type on.
void InstallElemPalette(const CFrameServices& services);

// How the palette builds its pages: page n's object on the tab control, n set to the
// number of the page built. One entry per page; a page not in this module yet is a
// placeholder with its title and help anchor.
struct SElemPageEntry {
  Int32 icon;
  const char* title;
  const char* anchor;
  CFrameToolChild* (*build)(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                            const CFrameServices& services);  // null: placeholder
};
extern const SElemPageEntry kElemPages[kElemPageCount];
