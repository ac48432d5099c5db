// The plank palette's page "Convert to planks": the plank type, the height
// alignment, what becomes of the source elements and the layer of the new planks;
// "Do" converts the selected host elements (ConvertSelection).
//
// Invariants:
//   - "Create onto original element's layer" is enabled only while "Delete original
//     elements" is on; with it off "Create onto layer:" is selected;
//   - the layer popup is enabled exactly while "Create onto layer:" is selected;
//   - the block "TBCO" holds what the controls show after every change, before the
//     command and when the page goes.
#pragma once
#include <string>
#include <vector>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "Palettes/ConvertCommand.hpp"
#include "Palettes/PaletteFramework.hpp"

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kConvertPageRes = 4;

class CFrameConvertTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids; the tests name them the same way.
  enum Item : short {
    kDo = 1,
    kTypeLabel = 2,
    kType = 3,
    kAdjustLabel = 4,
    kAdjust = 5,
    kDelete = 6,
    kOwnLayer = 7,
    kToLayer = 8,
    kLayer = 9,
    kSmaller = 10,
    kGreater = 11,
    kTargetsLabel = 12,
    kTargets = 13,
    kResult = 14
  };

  CFrameConvertTool(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameConvertTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The settings as the controls show them, written as "TBCO".
  CFrameConvertSettings StoreSettings();
  void UpdateStates();

 protected:
  void ItemEdited(short id) override;

 private:
  DG::LeftText typeLabel_, adjustLabel_, targetsLabel_, targets_, result_;
  DG::Button do_;
  DG::PopUp type_, adjust_;
  DG::CheckBox delete_;
  DG::RadioButton ownLayer_, toLayer_, smaller_, greater_;
  DG::UserControl layer_;
  std::vector<std::string> materialIds_;
  bool filled_ = false;
};
