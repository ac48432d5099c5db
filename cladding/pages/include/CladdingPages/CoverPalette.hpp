// The weatherboard palette "Frame weatherboards": one page (CFrameCoverAddEditTool)
// in a tab control, its page button hidden once the palette is open. At most one
// palette is open; palette type 3 of the palette set toggles it.
#pragma once
#include <memory>

#include "DG/CheckItem.hpp"
#include "DG/TabControl.hpp"
#include "Palettes/PaletteFramework.hpp"

class CFrameServices;

// The palette's dialog resource, after the language base.
constexpr Int32 kCoverPaletteRes = 20;

class CFrameToolPaletteCover : public CFrameToolPaletteBase {
 public:
  enum Item : short { kPageButton = 1, kTab = 2 };
  // The palette's identity for the host (it remembers position and size).
  static constexpr const char* kGuid = "{6664B394-A7DF-469c-A73C-8CA0C61705B0}";

  explicit CFrameToolPaletteCover(const CFrameServices& services);
  ~CFrameToolPaletteCover() override;

  // open false: true when no palette is open (a query). open true: closes an open
  // palette (false) or opens one with its page (true).
  static bool Toggle(const CFrameServices& services, bool open);
  static CFrameToolPaletteCover* Get();

  void OpenPage();
  void ReselectPage(const CFrameSettingsBlock* previous) override;
  void DetachObservers() override;
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelClosed(const DG::PanelCloseEvent& ev) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void ItemEdited(short id) override;
  DG::TabControl& Tab() { return tab_; }

 private:
  const CFrameServices& services_;
  DG::IconPushCheck pageButton_;
  DG::TabControl tab_;
};
