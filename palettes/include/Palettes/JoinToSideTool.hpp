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

#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/JoinCommands.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Palettes/PaletteFramework.hpp"

constexpr Int32 kJoinToSideRes = 3;

class CFrameJoinToSideTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids (the operator items 1 to 6 are
  // CFrameOperatorItems'); the tests name them the same way.
  enum Item : short {
    kSeparator = 7,
    kDo = 8,
    kTypeLabel = 9,
    kType = 10,
    kTenonLengthLabel = 11,
    kTenonLength = 12,
    kBorderTopLabel = 13,
    kBorderTop = 14,
    kBorderBottomLabel = 15,
    kBorderBottom = 16,
    kSidesLabel = 17,
    kSides = 18,
    kRoundingLabel = 19,
    kRounding = 20,
    kBottomGapLabel = 21,
    kBottomGap = 22,
    kSideGapLabel = 23,
    kSideGap = 24,
    kTopGapLabel = 25,
    kTopGap = 26,
    kAngleLabel = 27,
    kAngle = 28,
    kUseDefaults = 29,
    kShoeLabel = 30,
    kShoe = 31,
    kOperationTargetsLabel = 32,
    kSettingsLabel = 33,
    kResult = 34,
  };
  // The labels of the page, each shown with its field.
  static constexpr Item kLabels[] = {kTypeLabel,      kTenonLengthLabel, kBorderTopLabel, kBorderBottomLabel,
                                     kSidesLabel,     kRoundingLabel,    kBottomGapLabel, kSideGapLabel,
                                     kTopGapLabel,    kAngleLabel,       kShoeLabel,      kOperationTargetsLabel,
                                     kSettingsLabel};
  // The items whose shown and enabled states follow the joint type and the
  // defaults box: from the tenon length's label to the shoe popup.
  static constexpr Item kFirstStateItem = kTenonLengthLabel;
  static constexpr Item kLastStateItem = kShoe;

  // The page reads its texts and settings block through the services, which outlive it.
  CFrameJoinToSideTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameJoinToSideTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  CFrameJoinToSideItems ReadItems() const;
  void ShowItems(const CFrameJoinToSideItems& items);
  // The item logic: the sides label, what the type shows, what the defaults box
  // disables, the material preset (when the box is on or the type changed),
  // then "TBSI" written and the texts updated.
  void UpdateItems(bool typeChanged);

 protected:
  // The defaults box and the type update the items; any other change writes "TBSI".
  void ItemEdited(short id) override;

 private:
  const CFrameServices& services_;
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
