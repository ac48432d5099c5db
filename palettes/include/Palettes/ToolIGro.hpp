// The I-beam grooves dialog: the oversizes of the three parts an I-beam target is
// split into (top flange, web, bottom flange). It works on its own copy of the
// values and hands them back only on OK.
//
// While it runs, each part's right field is enabled only with its "R:" box and
// shows the left value while the box is off.
#pragma once
#include "Core/DialogHelp.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/GrooveCommand.hpp"

constexpr Int32 kIBeamDlgRes = 82;

class CFrameToolIGro : public DG::ModalDialog,
                       public DG::PanelObserver,
                       public DG::ButtonItemObserver,
                       public DG::CheckItemObserver,
                       public DG::RealEditObserver {
 public:
  enum Item : short { kOk = 1, kCancel = 2 };
  // Items of the parts in the order top, middle, bottom part: top, bottom, left, "R:", right.
  static constexpr short kPartItems[3][5] = {{4, 6, 8, 9, 10}, {13, 15, 17, 18, 19}, {22, 24, 26, 27, 28}};

  CFrameToolIGro(const CFrameServices& services, const CFrameIBeamOversizes parts[3]);
  ~CFrameToolIGro() override;

  // Shows the dialog on the parts' oversizes; true on OK with them changed.
  static bool Run(const CFrameServices& services, CFrameIBeamOversizes parts[3]);
  const CFrameIBeamOversizes& Part(int i) const { return parts_[i]; }

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;

 private:
  struct PartItems {
    PartItems(DG::Panel& dialog, const short ids[5]);
    DG::LengthEdit top, bottom, left;
    DG::CheckBox separateRight;
    DG::LengthEdit right;
  };
  void ShowValues();
  void UpdateItems();
  void ReadItems();

  const CFrameServices& services_;
  CFrameIBeamOversizes parts_[3];
  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  PartItems items_[3];
  DG::LeftText headings_[3];
  bool filling_ = false;
};
