// The plank palette's page "Grooves": grooves or cuts where the selected planks
// (the male parts) pass through the picked operators or, none picked, every plank
// they cross. "Do I-beam" first asks for the oversizes of an I-beam's three parts
// and grooves with the parts in place of each I-beam target. The page keeps its
// record of "TBGR" and stores it on every change, every run and when it goes; a
// refresh shows "Automatic" and "Normal" whatever was stored.
#pragma once
#include <map>
#include <memory>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemNotify.hpp"
#include "Palettes/GrooveTool.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Palettes/PaletteFramework.hpp"

constexpr Int32 kGroovePageRes = 6;

class CFrameGroTool : public CFrameListeningPage,
                      public DG::ButtonItemObserver,
                      public DG::CheckItemObserver,
                      public DG::RadioItemObserver,
                      public DG::PopUpObserver,
                      public DG::RealEditObserver {
 public:
  enum Item : short {
    kSeparator = 7,
    kByOversize = 8,
    kTop = 10,
    kBottom = 12,
    kLeft = 14,
    kForce = 15,
    kWidth = 17,
    kHeight = 19,
    kMoveZ = 21,
    kMoveY = 23,
    kDo = 25,
    kSeparator2 = 26,
    kStatus = 29,
    kSearch = 30,
    kDepth = 32,
    kPerpendicular = 33,
    kEnds = 35,
    kSeparateRight = 36,
    kRight = 37,
    kSurface = 39,
    kGrooveType = 41,
    kDoIBeam = 42,
  };

  CFrameGroTool(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameGroTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void RadioItemChanged(const DG::RadioItemChangeEvent& ev) override;
  void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The page's record with bytes 0 to 87 from the items (the I-beam parts kept).
  const CFrameGroToolSettings& ReadItems();
  void UpdateItems();
  void DoGrooves(bool iBeam);

 private:
  void Store();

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
