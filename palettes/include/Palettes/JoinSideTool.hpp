// The plank palette's page "Adjust planks": cuts the selected planks to the side
// of the picked operators (none picked: every structural element) or of a plane
// picked in 3D, and marks the operators' outlines on the targets. The page shows
// and stores the block "TBAD": before every run, on every change and when the
// page goes.
#pragma once
#include <array>
#include <functional>

#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/JoinCommands.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Palettes/PaletteFramework.hpp"

constexpr Int32 kJoinSideRes = 2;

class CFrameJoinSideTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids (the operator items 1 to 6 are
  // CFrameOperatorItems'); the tests name them the same way.
  enum Item : short {
    kSeparator = 7,
    kTargetsLabel = 8,
    kDo = 9,
    kResult = 10,
    kAdjust = 11,
    kGapLabel = 12,
    kGap = 13,
    kCutModeLabel = 14,
    kCutMode = 15,
    kMark = 16,
    kLinesLabel = 17,
    kLines = 18,
    kTextLabel = 19,
    kText = 20,
    kTextNote = 21,
    kPosXLabel = 22,
    kPosX = 23,
    kPosYLabel = 24,
    kPosY = 25,
    kFontSizeLabel = 26,
    kFontSize = 27,
    kEndShapeLabel = 28,
    kEndShape = 29,
    kTextDir = 30,
    kPickPlane = 31,
    kSurfaceLabel = 32,
    kSurface = 33,
    kTrim = 34,
  };

  // The page reads its texts and settings block through the services, which outlive it.
  CFrameJoinSideTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameJoinSideTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The settings as the items show them; StoreSettings also writes "TBAD".
  CFrameJoinSideToolSettings ReadItems() const;
  void StoreSettings();
  // Item states (check boxes 11 and 16), the cut-mode texts and the targets texts.
  void UpdateItems();
  bool PlaneInUse() const;
  const std::array<double, 4>& Plane() const { return plane_; }

  // The plane input of item 31; the host's three clicks unless replaced.
  std::function<bool(std::array<double, 4>& plane)> planePicker = [this](std::array<double, 4>& plane) {
    return PickPlaneFromHost(services_.Texts(), plane);
  };

 protected:
  // Every change writes "TBAD"; a check box also updates the items.
  void ItemEdited(short id) override;

 private:
  void Run();
  void PickPlane();

  const CFrameServices& services_;
  CFrameOperatorItems ops_;
  DG::Button do_, pickPlane_;
  DG::LeftText result_;
  DG::CheckBox adjust_, mark_, textDir_, trim_;
  DG::LengthEdit gap_;
  DG::RealEdit fontSize_;
  DG::PopUp cutMode_, lines_, posX_, posY_, endShape_, surface_;
  DG::TextEdit text_;
  DG::LeftText gapLabel_, cutModeLabel_, linesLabel_, textLabel_, textNote_, posXLabel_, posYLabel_, fontLabel_,
      endShapeLabel_, surfaceLabel_, targetsLabel_;
  DG::Separator separator_;
  std::array<double, 4> plane_{};  // all zero: none
  bool filling_ = false;
};
