// The plank palette's page "Grooves": grooves or cuts where the selected planks
// (the male parts) pass through the picked operators or, none picked, every plank
// they cross. "Do I-beam" first asks for the oversizes of an I-beam's three parts
// and grooves with the parts in place of each I-beam target. The page keeps its
// record of "TBGR" and stores it on every change, every run and when it goes; a
// refresh shows "Automatic" and "Normal" whatever was stored.
#pragma once
#include <map>
#include <memory>

#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/GrooveCommand.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Palettes/PaletteFramework.hpp"

constexpr Int32 kGroovePageRes = 6;

class CFrameGroTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids (the operator items 1 to 6 are
  // CFrameOperatorItems'); the tests name them the same way.
  enum Item : short {
    kSeparator = 7,
    kByOversize = 8,
    kTopLabel = 9,
    kTop = 10,
    kBottomLabel = 11,
    kBottom = 12,
    kLeftLabel = 13,
    kLeft = 14,
    kForce = 15,
    kWidthLabel = 16,
    kWidth = 17,
    kHeightLabel = 18,
    kHeight = 19,
    kMoveZLabel = 20,
    kMoveZ = 21,
    kMoveYLabel = 22,
    kMoveY = 23,
    kAxesNote = 24,
    kDo = 25,
    kSeparator2 = 26,
    kOperationTargetsLabel = 27,
    kSettingsLabel = 28,
    kStatus = 29,
    kSearch = 30,
    kDepthLabel = 31,
    kDepth = 32,
    kPerpendicular = 33,
    kEndsLabel = 34,
    kEnds = 35,
    kSeparateRight = 36,
    kRight = 37,
    kSurfaceLabel = 38,
    kSurface = 39,
    kGrooveTypeLabel = 40,
    kGrooveType = 41,
    kDoIBeam = 42,
  };
  static constexpr Item kLabels[] = {kTopLabel,   kBottomLabel, kLeftLabel,    kWidthLabel,
                                     kHeightLabel, kMoveZLabel, kMoveYLabel,   kAxesNote,
                                     kOperationTargetsLabel, kSettingsLabel, kDepthLabel, kEndsLabel,
                                     kSurfaceLabel, kGrooveTypeLabel};
  // Enabled only while "Dimensioning by oversize:" is selected.
  static constexpr Item kOversizeItems[] = {kTopLabel, kTop,     kBottomLabel,   kBottom,
                                            kLeftLabel, kLeft,   kSeparateRight, kSearch};
  // Enabled only while "Force dimensions:" is selected.
  static constexpr Item kForceItems[] = {kWidthLabel, kWidth, kHeightLabel, kHeight};

  // The page reads its texts and settings block through the services, which outlive it.
  CFrameGroTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameGroTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The page's record with bytes 0 to 87 from the items (the I-beam parts kept).
  const CFrameGroToolSettings& ReadItems();
  void UpdateItems();
  void DoGrooves(bool iBeam);

 protected:
  // A change of a field, box or radio updates the items; each change writes "TBGR" once.
  void ItemEdited(short id) override;

 private:
  void Store();

  const CFrameServices& services_;
  CFrameOperatorItems ops_;
  DG::Button do_, doIBeam_;
  DG::LeftText status_;
  DG::RadioButton byOversize_, force_;
  DG::LengthEdit top_, bottom_, left_, right_, ends_, width_, height_, moveZ_, moveY_, depth_;
  DG::CheckBox separateRight_, search_, perpendicular_;
  DG::PopUp surface_, grooveType_;
  std::map<short, std::unique_ptr<DG::LeftText>> labels_;
  DG::Separator separator_, separator2_;
  CFrameGroToolSettings settings_;
  bool filling_ = false;
};
