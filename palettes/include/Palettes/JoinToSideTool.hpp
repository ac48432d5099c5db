// The plank palette's page "Join to side": tenon and mortise, dovetail, hidden
// shoe or balk wedge joints where the selected planks meet the picked operators
// (none picked: every structural element). The page shows and stores the block
// "TBSI"; with "Use material specific defaults" the joint's values come from
// the Blocks file's preset for the last selected plank's material.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemNotify.hpp"
#include "Palettes/JoinTools.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Palettes/PaletteFramework.hpp"

constexpr Int32 kJoinToSideRes = 3;

class CFrameJoinToSideTool : public CFrameListeningPage,
                             public DG::ButtonItemObserver,
                             public DG::CheckItemObserver,
                             public DG::PopUpObserver,
                             public DG::RealEditObserver {
 public:
  enum Item : short {
    kSeparator = 7,
    kDo = 8,
    kType = 10,
    kTenonLengthLabel = 11,
    kTenonLength = 12,
    kBorderTop = 14,
    kBorderBottom = 16,
    kSidesLabel = 17,
    kSides = 18,
    kRounding = 20,
    kBottomGapLabel = 21,
    kBottomGap = 22,
    kSideGap = 24,
    kTopGap = 26,
    kAngleLabel = 27,
    kAngle = 28,
    kUseDefaults = 29,
    kShoe = 31,
    kResult = 34,
  };

  CFrameJoinToSideTool(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameJoinToSideTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  CFrameJoinToSideItems ReadItems() const;
  void ShowItems(const CFrameJoinToSideItems& items);
  // The item logic: the sides label, what the type shows, what the defaults box
  // disables, the material preset (when the box is on or the type changed),
  // then "TBSI" written and the texts updated.
  void UpdateItems(bool typeChanged);

 private:
  CFrameOperatorItems ops_;
  DG::Button do_;
  DG::LeftText result_;
  DG::PopUp type_, shoe_;
  DG::CheckBox useDefaults_;
  DG::LengthEdit tenonLength_, borderTop_, borderBottom_, sides_, rounding_, bottomGap_, sideGap_, topGap_;
  DG::AngleEdit angle_;
  std::map<short, std::unique_ptr<DG::LeftText>> labels_;
  DG::Separator separator_;
  std::vector<CFrameShoeEntry> shoes_;
  std::string storedShoe_;
  bool filling_ = false;
};
