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
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/CutJoinCommand.hpp"
#include "Palettes/PaletteFramework.hpp"

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kCutPageRes = 10;

class CFrameCutTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids; the tests name them the same way.
  enum Item : short {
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

  // The page reads its texts and settings block through the services, which outlive it.
  CFrameCutTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameCutTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  bool GetNoSelectionText(char* buffer, std::size_t size) override;
  bool GetSelectionText(char* buffer, std::size_t size) override;

  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // What the controls show.
  CFrameCutToolPage ReadPage() const;
  // Writes "TBCJ" from the controls.
  void StoreSettings();
  void UpdateTexts();

 protected:
  // Every change writes "TBCJ".
  void ItemEdited(short id) override;

 private:
  const CFrameServices& services_;
  DG::LeftText jointLabel_, cutTypeLabel_, gapLabel_, targetsLabel_, targets_, status_;
  DG::Button cut_, join_;
  DG::PopUp joint_;
  DG::RadioButton click_, drawLine_;
  DG::LengthEdit gap_;
  bool filled_ = false;
};
