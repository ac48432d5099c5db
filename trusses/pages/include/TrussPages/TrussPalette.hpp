// The truss palette "Frame trusses": one page (CFrameTrussAddEditTool) in a tab
// control, its page button hidden once the palette is open. At most one palette is
// open; palette type 4 of the palette set toggles it. While it is open (and after, until
// Close) its listener keeps placement lines and truss drawings true to the model.
#pragma once
#include <vector>

#include "DG/CheckItem.hpp"
#include "DG/TabControl.hpp"
#include "KlHost/ElemNotify.hpp"
#include "Palettes/PaletteFramework.hpp"

class CFrameServices;

// The palette's dialog resource, after the language base.
constexpr Int32 kTrussPaletteRes = 50;

// Follows new and changed elements: a placement line made anew by the user (copied,
// pasted, not an undo bringing one back) starts with empty lists, so that it never
// names its source's trusses or picked elements; a truss the user changed whose outline
// no longer matches its drawing's gets the drawing's title marked as edited. The work
// of a batch is done at the batch's end in one command of its own; a refused write is
// logged, nothing leaves a notification.
class CFrameTrussEventListener final : public kl::IAcadElemNotifyEvents {
 public:
  explicit CFrameTrussEventListener(const CFrameServices& services) : services_(services) {}
  void OnElemNew(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemChanged(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemNotifyBegin(const kl::ElemEventContext& context) override;
  void OnElemNotifyEnd(const kl::ElemEventContext& context) override;

 private:
  const CFrameServices& services_;
  std::vector<API_Guid> newLines_;         // of the batch, in the order reported
  std::vector<API_Guid> changedTrusses_;  // of the batch, in the order reported
};

class CFrameToolPaletteTruss : public CFrameToolPaletteBase {
 public:
  enum Item : short { kPageButton = 1, kTab = 2 };

  explicit CFrameToolPaletteTruss(const CFrameServices& services);
  ~CFrameToolPaletteTruss() override;

  // open false: true when no palette is open (a query). open true: closes an open
  // palette (false) or opens one with its page (true).
  static bool Toggle(const CFrameServices& services, bool open);
  // Closes the open palette and removes the listener.
  static void Close();
  static CFrameToolPaletteTruss* Get();
  static CFrameTrussEventListener* Listener();

  void SelectPage();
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
