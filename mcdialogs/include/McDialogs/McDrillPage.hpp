// CFrameOpDrillDlg: the machining palette's drill tool page ("Drill tool"). Adds
// drillings (code 302) to the selected planks at a clicked position, where picked
// parts pass through a side, or through two planks where their middle planes cross;
// each run is one undo step. Drillings are machinings, not operations: the page has
// no edit mode and ignores the list's selection. The page mirrors its settings in
// the block "FODR" after every change.
//
// While the click of "Click position" is asked for, the page publishes its drill
// context (the plank list, the settings and the view) to the cursor feedback; the
// context is withdrawn on every way out of the input.
#pragma once
#include <memory>
#include <string>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemList.hpp"
#include "McDialogs/McOpPage.hpp"
#include "Operations/DrillPlacement.hpp"

class CFrameOpDrillDlg : public CFrameMcOpPage {
 public:
  enum Item : short {
    kHowLabel = 1,
    kClick = 2,
    kMiddleLines = 3,
    kSettingsLabel = 4,
    kXLabel = 5,
    kX = 6,
    kYLabel = 7,
    kY = 8,
    kDepthLabel = 9,
    kDepth = 10,
    kDiameterLabel = 11,
    kDiameter = 12,
    kSideLabel = 13,
    kSide = 14,
    kSpare = 15,
    kDo = 16,
    kStatus = 17,
    kPickedParts = 18,
    kPick = 19,
  };
  static constexpr const char* kTag = "FODR";

  CFrameOpDrillDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameOpDrillDlg() override;

  void RefreshPage() override;
  // The drill page has no edit mode: the list's selection leaves it as it is.
  void ShowSelection(const SMcSelection&) override {}
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;
  void EnableItems(bool enabled) override;

  // The items into a record, written as "FODR"; the record.
  CFrameDrillSettings StoreSettings();
  // The enable rules and the pick button's count; stores the settings first.
  void UpdateEnabling();
  // Item 16: drills the selected planks by the mode; the count of the status line,
  // -1 for "Please select two planks", or nothing when no plank was selected.
  void DoDrill();

  // The stored "FODR" as the page reads it.
  static CFrameDrillSettings ReadStored(const CFrameServices& services);

 protected:
  void ItemEdited(short id) override;
  void RunCommand(Int32 item) override;

 private:
  void ShowSettings(const CFrameDrillSettings& s);

  DG::LeftText howLabel_, settingsLabel_, xLabel_, yLabel_, depthLabel_, diameterLabel_, sideLabel_, spare_, status_;
  DG::RadioButton click_, middleLines_, pickedParts_;
  DG::LengthEdit x_, y_, depth_, diameter_;
  DG::PopUp side_;
  DG::Button do_, pick_;
  std::string pickCaption_;
  kl::CElemListHolderNoDup picked_;
};
