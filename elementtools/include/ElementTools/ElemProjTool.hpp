// The projections page of the element palette ("Projections and attaching &&
// detaching planks to/from elements"): the items to project, the host marquee,
// the projection's type, place, fills and layer, "Create projection" (with a
// dimension line on its menu), "Attach plank", "Attach only proj", "Detach plank",
// and the section type and marker of "Add section".
//
// Invariants:
//   - "FEPR" holds the page's values before every command and after every change
//     of its checks, popups and the marker text (ElemProjSettings.hpp);
//   - the items to project live in the page until the next "Get" or until the page
//     goes; "Select" is enabled exactly while there are items;
//   - "Automatic update" is always shown off and disabled;
//   - every command that changes the model is one undoable command
//     (ElemProjCommands.hpp); what a command throws is shown in an alert and the
//     page's status is brought up to date on every path.
#pragma once
#include <string>
#include <vector>

#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "KlHost/Marquee.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpXml/XMLItem.hpp"
#include "UC/UC.hpp"

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kProjPageRes = 17;

class CFrameElemProjTool : public CFrameListeningPage {
 public:
  enum Item : short {
    kMarqueeHeading = 1,
    kGetMarquee = 2,
    kShowMarquee = 3,
    kTypeLabel = 4,
    kType = 5,
    kPlaceLabel = 6,
    kPlace = 7,
    kAutoUpdate = 8,
    kCreate = 9,
    kPlanksHeading = 10,
    kAttach = 11,
    kAttachProj = 12,
    kDetach = 13,
    kResult = 14,
    kItemsHeading = 15,
    kGetItems = 16,
    kSelectItems = 17,
    kItemsNote = 18,
    kFill1 = 19,
    kFill2 = 20,
    kFillPen = 21,
    kBkgPen = 22,
    kFillPenLabel = 23,
    kBkgPenLabel = 24,
    kLayer = 25,
    kSectionType = 26,
    kMarkerOn = 27,
    kMarkerId = 28,
    kAddSection = 29
  };
  // Commands without an item of their own: "Create projection with dimension line
  // (8)" and "Attach only proj" from the split button's menu.
  static constexpr Int32 kCreateWithDimLine = 999;
  static constexpr Int32 kAttachProjMenu = 1000;

  CFrameElemProjTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services);
  ~CFrameElemProjTool() override;

  void DoCommand(Int32 itemId) override;
  void ShowPageHelp() override;
  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The page's values into "FEPR".
  void SaveSettings();
  void UpdateStatus();
  // A split button's menu entry (1-based) was chosen.
  void SplitEntryChosen(short id, short entry);
  // "Attach only proj" from the menu: with current source settings (no node) or with
  // a special attach type.
  void AttachProjOnly(const XMLItem* attachType);

  const std::vector<API_Guid>& Items() const { return items_; }
  bool HasMarquee() const { return hasMarquee_; }
  std::string ResultText() const { return result_.GetText(); }
  // The command the page ran last (an item id, 999 or 1000).
  Int32 LastCommand() const { return lastCommand_; }

 protected:
  void ItemEdited(short id) override;

 private:
  const CFrameServices& services_;
  void Result(const std::string& text) { result_.SetText(text); }
  void GetItems();
  void SelectItems();
  void CreateProjection(bool withDimLine);
  void AttachDetach(bool attach, int mode);
  void AddSection();
  void FillFreeProjections(const std::string& storedId);

  DG::LeftText itemsHeading_, itemsNote_, marqueeHeading_, typeLabel_, placeLabel_, fillPenLabel_, bkgPenLabel_,
      planksHeading_, result_;
  DG::Button getItems_, selectItems_, getMarquee_, showMarquee_, attach_, detach_, addSection_;
  DG::SplitButton create_, attachProj_;
  DG::CheckBox autoUpdate_, markerOn_;
  DG::TextEdit markerId_;
  UC::UC257 type_, place_, sectionType_;
  DG::UserControl fill1_, fill2_, fillPen_, bkgPen_, layer_;

  // The split buttons' menus, heard apart from their clicks.
  struct SplitEvents : DG::SplitButtonObserver {
    CFrameElemProjTool* page = nullptr;
    void SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) override;
  } splitEvents_;

  kl::CAcadMarquee marquee_;
  bool hasMarquee_ = false;
  std::vector<API_Guid> items_;
  std::vector<XMLItem> attachTypes_;    // "spec_attachtype" nodes, in document order
  std::vector<XMLItem> freeProjections_;  // "projection" nodes of the free projections
  std::string attachText_, attachProjText_, createText_;  // the texts of items 11, 12 and 9 as built
  Int32 lastCommand_ = 0;
};
