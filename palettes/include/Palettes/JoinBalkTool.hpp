// The plank palette's page "Balk joints": joins the selected balks into the
// planks they pass through (the picked operators, or every plank they cross).
// The page shows and stores the block "TBBA" (on every change, every run and
// when the page goes); with "Use material specific defaults" the values come
// from the Blocks file's "balkborder" / "balkcut" settings of the last selected
// plank's material and the fields are disabled.
#pragma once
#include <map>
#include <memory>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemNotify.hpp"
#include "Palettes/BalkTool.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Palettes/PaletteFramework.hpp"

constexpr Int32 kBalkPageRes = 5;

class CFrameJoinBalkTool : public CFrameListeningPage,
                           public DG::ButtonItemObserver,
                           public DG::CheckItemObserver,
                           public DG::PopUpObserver,
                           public DG::RealEditObserver {
 public:
  enum Item : short {
    kSeparator = 7,
    kDo = 8,
    kType = 10,
    kCutTop = 12,
    kCutBottom = 14,
    kCutSides = 16,
    kOversizeLength = 18,
    kOversizeTop = 20,
    kOversizeBottom = 22,
    kOversizeSides = 24,
    kMaterialDefaults = 25,
    kStatus = 26,
    kSearch = 28,
    kDepth = 30,
  };

  CFrameJoinBalkTool(CFrameToolPaletteBase& palette, DG::TabControl& tab);
  ~CFrameJoinBalkTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
  void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  CFrameBalkToolPage ReadItems() const;
  void ShowItems(const CFrameBalkToolPage& page);
  // Material defaults (when checked), the item states, "TBBA" and the texts.
  void UpdateItems();
  void DoBalkJoints();

 private:
  void Store();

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
