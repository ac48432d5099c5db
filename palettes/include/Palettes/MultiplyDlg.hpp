// The multiply dialog: the mode ("Increment", "Distribute", "Distribute -1") and
// the spacing or the number of copies. It works on its own copy of the values and
// hands them back only on OK.
//
// Invariants while it runs: the spacing field is enabled only with spacing kind 0,
// the copies field only with kind 1; "Number of copies:" is disabled (and never
// left selected) while "Increment" is chosen; "Drag" is always disabled.
#pragma once
#include <string>

#include "Core/DialogHelp.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/Multiply.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kMultiplyDlgRes = 14;

class CFrameMultiplyDlg : public DG::ModalDialog,
                          public DG::PanelObserver,
                          public DG::ButtonItemObserver,
                          public DG::RadioItemObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kDrag = 4,
    kMaxSpacing = 6,
    kNumberOfCopies = 7,
    kSpacing = 8,
    kCopies = 9,
    kIncrement = 10,
    kDistribute = 11,
    kDistributeLess = 12,
    kPlaneText = 14,
  };

  CFrameMultiplyDlg(const CFrameServices& services, const SMultiplySettings& values);
  ~CFrameMultiplyDlg() override;

  // Shows the dialog on the values; true on OK with the values changed.
  static bool Run(const CFrameServices& services, SMultiplySettings& values);
  const SMultiplySettings& Values() const { return values_; }

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void RadioItemChanged(const DG::RadioItemChangeEvent& ev) override;

 private:
  void ReadItems();
  void UpdateItems();

  const CFrameServices& services_;
  SMultiplySettings values_;
  std::string spacingCaption_;
  CFrameModalDlgHelp help_;
  DG::Button ok_;
  DG::Button cancel_;
  DG::RadioButton drag_;
  DG::RadioButton maxSpacing_;
  DG::RadioButton numberOfCopies_;
  DG::LengthEdit spacing_;
  DG::PosIntEdit copies_;
  DG::RadioButton increment_;
  DG::RadioButton distribute_;
  DG::RadioButton distributeLess_;
  DG::LeftText planeText_;
};
