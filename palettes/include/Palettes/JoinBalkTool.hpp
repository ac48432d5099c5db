// The plank palette's page "Balk joints": joins the selected balks into the
// planks they pass through (the picked operators, or every plank they cross).
// The page shows and stores the block "TBBA" (on every change, every run and
// when the page goes); with "Use material specific defaults" the values come
// from the Blocks file's "balkborder" / "balkcut" settings of the last selected
// plank's material and the fields are disabled.
#pragma once
#include <map>
#include <memory>

#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/BalkCommand.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Palettes/PaletteFramework.hpp"

constexpr Int32 kBalkPageRes = 5;

class CFrameJoinBalkTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids (the operator items 1 to 6 are
  // CFrameOperatorItems'); the tests name them the same way.
  enum Item : short {
    kSeparator = 7,
    kDo = 8,
    kTypeLabel = 9,
    kType = 10,
    kCutTopLabel = 11,
    kCutTop = 12,
    kCutBottomLabel = 13,
    kCutBottom = 14,
    kCutSidesLabel = 15,
    kCutSides = 16,
    kOversizeLengthLabel = 17,
    kOversizeLength = 18,
    kOversizeTopLabel = 19,
    kOversizeTop = 20,
    kOversizeBottomLabel = 21,
    kOversizeBottom = 22,
    kOversizeSidesLabel = 23,
    kOversizeSides = 24,
    kMaterialDefaults = 25,
    kStatus = 26,
    kOperationTargetsLabel = 27,
    kSearch = 28,
    kDepthLabel = 29,
    kDepth = 30,
    kSeparator2 = 31,
  };
  static constexpr Item kLabels[] = {kTypeLabel,          kCutTopLabel,        kCutBottomLabel,
                                     kCutSidesLabel,      kOversizeLengthLabel, kOversizeTopLabel,
                                     kOversizeBottomLabel, kOversizeSidesLabel, kOperationTargetsLabel,
                                     kDepthLabel};
  // The cut fields with their labels ("Oversize length:" narrows the balk, so it
  // goes with them) and the oversize fields with theirs.
  static constexpr Item kCutItems[] = {kCutTopLabel,   kCutTop,        kCutBottomLabel,      kCutBottom,
                                       kCutSidesLabel, kCutSides,      kOversizeLengthLabel, kOversizeLength};
  static constexpr Item kOversizeItems[] = {kOversizeTopLabel,    kOversizeTop,        kOversizeBottomLabel,
                                            kOversizeBottom,      kOversizeSidesLabel, kOversizeSides};

  // The page reads its texts and settings block through the services, which outlive it.
  CFrameJoinBalkTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameJoinBalkTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  CFrameBalkToolPage ReadItems() const;
  void ShowItems(const CFrameBalkToolPage& page);
  // Material defaults (when checked), the item states, "TBBA" and the texts.
  void UpdateItems();
  void DoBalkJoints();

 protected:
  // The defaults box and the type update the items; any other change writes "TBBA".
  void ItemEdited(short id) override;

 private:
  void Store();

  const CFrameServices& services_;
  CFrameOperatorItems ops_;
  DG::Button do_;
  DG::LeftText status_;
  DG::PopUp type_;
  DG::LengthEdit cutTop_, cutBottom_, cutSides_, oversizeLength_, oversizeTop_, oversizeBottom_, oversizeSides_, depth_;
  DG::CheckBox materialDefaults_, search_;
  std::map<short, std::unique_ptr<DG::LeftText>> labels_;
  DG::Separator separator_, separator2_;
  bool filling_ = false;
};
