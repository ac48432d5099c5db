// The plank palette's page "Join ends": the gap between the ends and the page's
// marquee; "Do" extends or trims the ends of crossing selected planks so that they
// meet (JoinEnds), only where the axes cross inside the marquee when there is one.
//
// Invariants:
//   - the block "TBJE" holds the gap after every change, before the command and
//     when the page goes;
//   - the "Show" button is enabled exactly while the page holds a marquee.
#pragma once
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlHost/Marquee.hpp"
#include "Palettes/JoinCommands.hpp"
#include "Palettes/PaletteFramework.hpp"

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kJoinEndPageRes = 1;

class CFrameJoinEndTool : public CFrameListeningPage {
 public:
  // The page's items by their dialog resource ids; the tests name them the same way.
  enum Item : short {
    kDo = 1,
    kGapLabel = 2,
    kGap = 3,
    kTargets = 4,
    kGetMarquee = 5,
    kShow = 6,
    kHint = 7,
    kTargetsLabel = 8,
    kSettingsLabel = 9,
    kSeparator = 10,
    kResult = 11
  };

  // The page reads its texts and settings block through the services, which outlive it.
  CFrameJoinEndTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameJoinEndTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;

  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  void StoreSettings();
  void UpdateTexts();
  bool HasMarquee() const { return marquee_.polygon.IsFinished(); }

 protected:
  // The gap's change writes "TBJE".
  void ItemEdited(short id) override;

 private:
  void Join();

  const CFrameServices& services_;
  DG::LeftText gapLabel_, targets_, hint_, targetsLabel_, settingsLabel_, result_;
  DG::Separator separator_;
  DG::Button do_, getMarquee_, show_;
  DG::LengthEdit gap_;
  kl::CAcadMarquee marquee_;
  bool filled_ = false;
};
