// The weight dialog "Element's weight settings": the weight settings of one or
// more rows (layer kinds of the selected elements, one layer type of the element
// type editor, or the one record a plain selection is weighed with) with a live
// weight report.
//
// Invariants while it runs:
//   - a change of a check or an edit goes to every selected row, in list order, and
//     marks that field in the row's change mask; fields the user did not touch keep
//     each row's own value;
//   - switching Override off reloads a row from its element type's definition (the
//     two checks kept, the marks cleared but Override's own);
//   - the enable rules hold after every event: "Force value" of boards is never
//     enabled, the densities only with "Calculate" on and (Override on, or modes 1
//     and 2), the door and window weights only with their own check on as well;
//   - the report is shown again after every change when a report function is given;
//   - nothing an observer throws leaves it: it is logged and the dialog stays open.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Core/DialogHelp.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/StaticText.hpp"
#include "Elements/SelectionWeight.hpp"
#include "KlUi/ItemAnchors.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kElemWeightDlgRes = 31;

// Modes: the layers of the selected elements, one layer type of the element type
// editor (Override unavailable), one settings record of a plain selection.
enum ElemWeightMode : int { kWeightModeLayers = 0, kWeightModeLayerType = 1, kWeightModeSelection = 2 };

// The report text from the rows as they are now.
using ElemWeightReport = std::function<std::string()>;

class CFrameElemWeightDlg : public DG::ModalDialog,
                            public DG::PanelObserver,
                            public DG::ListBoxObserver,
                            public DG::ButtonItemObserver,
                            public DG::CheckItemObserver,
                            public DG::RealEditObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kLayersLabel = 3,
    kLayers = 4,
    kSettingsLabel = 5,
    kCalc = 6,
    kOverride = 7,
    kFramingLabel = 8,
    kFraming = 9,
    kForceFraming = 10,
    kBoardingLabel = 11,
    kBoarding = 12,
    kForceBoarding = 13,
    kInsulationLabel = 14,
    kInsulation = 15,
    kDoor = 16,
    kDoorM2Label = 17,
    kDoorM2 = 18,
    kDoorFrameLabel = 19,
    kDoorFrame = 20,
    kWindow = 21,
    kWinM2Label = 22,
    kWinM2 = 23,
    kWinFrameLabel = 24,
    kWinFrame = 25,
    kReport = 26,
  };
  static constexpr double kMaxWeight = 10000.0;

  // The services give the help key and log a failure of the dialog's work.
  CFrameElemWeightDlg(const CFrameServices& services, int mode, std::vector<CFrameLayerWeightItem>& rows,
                      const std::string* report, ElemWeightReport reportFunction);
  ~CFrameElemWeightDlg() override;

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& ev) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;

 private:
  // The row's values into the checks and edits (Override off in mode 1).
  void ShowRow(const CFrameLayerWeightItem& row);
  // The marked fields from the items into every selected row.
  void ApplyMarks(const CFrameElemWeightSettings& marks);
  void UpdateEnabling();
  void UpdateReport();

  const CFrameServices& services_;
  int mode_;
  std::vector<CFrameLayerWeightItem>& rows_;
  ElemWeightReport reportFunction_;
  std::string initialReport_;
  bool hasInitialReport_;
  kl::CAcadItemAnchors anchors_;

  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  DG::LeftText layersLabel_;
  DG::MultiSelListBox layers_;
  DG::LeftText settingsLabel_;
  DG::CheckBox calc_, override_;
  DG::LeftText framingLabel_;
  DG::RealEdit framing_;
  DG::CheckBox forceFraming_;
  DG::LeftText boardingLabel_;
  DG::RealEdit boarding_;
  DG::CheckBox forceBoarding_;
  DG::LeftText insulationLabel_;
  DG::RealEdit insulation_;
  DG::CheckBox door_;
  DG::LeftText doorM2Label_;
  DG::RealEdit doorM2_;
  DG::LeftText doorFrameLabel_;
  DG::RealEdit doorFrame_;
  DG::CheckBox window_;
  DG::LeftText winM2Label_;
  DG::RealEdit winM2_;
  DG::LeftText winFrameLabel_;
  DG::RealEdit winFrame_;
  DG::RichEdit report_;
};

// Runs the dialog on the rows (edited in place; the caller uses them after OK only)
// with the initial report (null: none) and the report function (empty: none).
// True on OK.
bool RunElemWeightDlg(const CFrameServices& services, std::vector<CFrameLayerWeightItem>& rows, int mode,
                      const std::string* report = nullptr, const ElemWeightReport& reportFunction = {});
