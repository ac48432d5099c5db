// "Element's settings": the less frequent fields of the element settings record
// (roof raising, door and window oversizes, the story of the elevations, the
// default layer, the two cut planes and how IDs are given), run by the add and edit
// page's "More settings...".
//
// Invariants:
//   - the dialog edits its own copy of the record; the caller's record changes only
//     when the dialog closes with OK, and then only through the fields the dialog
//     shows; Cancel changes nothing;
//   - a cut plane's height is shown relative to the reference chosen beside it and
//     stored as the absolute height (shown value plus the reference's level);
//   - the layer name is stored as UTF-8, at most 127 bytes cut on a character
//     boundary and terminated; a story or layer the project no longer has opens as
//     the current story and the first layer;
//   - the enabling of the dependent items follows the checks and radios after
//     opening and after every change;
//   - nothing an observer throws leaves it: it is logged and the dialog stays open.
#pragma once
#include <vector>

#include "Core/DialogHelp.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/UserControl.hpp"
#include "Elements/ElemBlocks.hpp"
#include "UC/UC.hpp"

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kElemPrefsDlgRes = 30;

class CFrameElemPrefsDlg : public DG::ModalDialog,
                           public DG::PanelObserver,
                           public DG::ButtonItemObserver,
                           public DG::RadioItemObserver,
                           public DG::CheckItemObserver {
 public:
  enum Item : short {
    kOk = 1,
    kCancel = 2,
    kRoofRaise = 5,
    kForceDoor = 6,
    kDoorBottom = 8,
    kDoorTop = 10,
    kDoorSides = 12,
    kShowInCurrent = 15,
    kShowInStory = 16,
    kStory = 17,
    kLayer = 20,
    kUseCut2D = 21,
    kCut2DFloorPlan = 22,
    kCut2DForce = 23,
    kCut2DHeight = 24,
    kCut2DRef = 26,
    kUseCutTop = 27,
    kCutTopFloorPlan = 28,
    kCutTopForce = 29,
    kCutTopHeight = 30,
    kCutTopRef = 32,
    kManualPlankIds = 33,
    kForceWindow = 34,
    kWindowBottom = 36,
    kWindowTop = 38,
    kWindowSides = 40,
    kManualBoardIds = 42,
    kEmptyIdOnly = 43,
  };
  // Host user-control kind of a layer list (value: the layer's index).
  static constexpr Int32 kLayerControl = 18;

  explicit CFrameElemPrefsDlg(const CFrameServices& services);
  ~CFrameElemPrefsDlg() override;

  // The record edited: cleared (zero, the tilt pi/2) until the caller fills it; on
  // OK it holds the choices.
  CFrameElemSettings record;

  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void RadioItemChanged(const DG::RadioItemChangeEvent& ev) override;

 private:
  void ShowRecord();
  void FillStories();
  // The items written into out (the fields the dialog shows); throws when a level
  // or a name cannot be read, out then only partly written.
  void ReadItems(CFrameElemSettings& out);
  void UpdateEnabling();

  std::vector<Int16> storyIndices_;
  const CFrameServices& services_;
  CFrameLevelUI level2D_{services_.Texts()};
  CFrameLevelUI levelTop_{services_.Texts()};

  CFrameModalDlgHelp help_;
  DG::Button ok_;
  DG::Button cancel_;
  DG::LengthEdit roofRaise_;
  DG::CheckBox forceDoor_;
  DG::LengthEdit doorBottom_, doorTop_, doorSides_;
  DG::RadioButton showInCurrent_, showInStory_;
  DG::PopUp story_;
  DG::UserControl layer_;
  DG::CheckBox useCut2D_;
  DG::RadioButton cut2DFloorPlan_, cut2DForce_;
  DG::LengthEdit cut2DHeight_;
  UC::UC257 cut2DRef_;
  DG::CheckBox useCutTop_;
  DG::RadioButton cutTopFloorPlan_, cutTopForce_;
  DG::LengthEdit cutTopHeight_;
  UC::UC257 cutTopRef_;
  DG::CheckBox manualPlankIds_;
  DG::CheckBox forceWindow_;
  DG::LengthEdit windowBottom_, windowTop_, windowSides_;
  DG::CheckBox manualBoardIds_;
  DG::CheckBox emptyIdOnly_;
};

// "More settings...": the dialog on a copy of the record; true on OK with the record
// changed, false on Cancel with the record as it was.
bool ShowElemPrefsDlg(const CFrameServices& services, CFrameElemSettings& record);
