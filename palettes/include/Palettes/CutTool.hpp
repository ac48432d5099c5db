// The plank palette's page "Cut and join": the joint type, how the cutting place
// is given ("Click" or "Draw line") and the gap; "Cut" cuts planks at the place the
// user gives, "Join" joins the selected collinear planks.
//
// Invariants:
//   - the block "TBCJ" holds the page's three fields after every change and before
//     each command (the operation cut dialog's fields then read zero);
//   - the targets text says what a command will work on: the selected planks, or
//     all planks found from the cutting place.
#pragma once
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemNotify.hpp"
#include "Palettes/CutJoinTool.hpp"
#include "Palettes/PaletteFramework.hpp"

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kCutPageRes = 10;

class CFrameCutTool : public CFrameListeningPage,
                      public DG::ButtonItemObserver,
                      public DG::PopUpObserver,
                      public DG::RadioItemObserver,
                      public DG::RealEditObserver {
 public:
  enum Items : short {
    kCut = 1,
    kJoin = 2,
    kJointLabel = 3,
    kJoint = 4,
    kCutTypeLabel = 5,
    kClick = 6,
    kDrawLine = 7,
    kGap = 8,
    kGapLabel = 9,
    kTargetsLabel = 10,
    kTargets = 11,
    kStatus = 12
  };

  CFrameCutTool(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameCutTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  bool GetNoSelectionText(char* buffer, std::size_t size) override;
  bool GetSelectionText(char* buffer, std::size_t size) override;

  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
  void RadioItemChanged(const DG::RadioItemChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // What the controls show.
  CFrameCutToolPage ReadPage() const;
  // Writes "TBCJ" from the controls.
  void StoreSettings();
  void UpdateTexts();

 private:
  DG::LeftText jointLabel_, cutTypeLabel_, gapLabel_, targetsLabel_, targets_, status_;
  DG::Button cut_, join_;
  DG::PopUp joint_;
  DG::RadioButton click_, drawLine_;
  DG::LengthEdit gap_;
  bool filled_ = false;
};
