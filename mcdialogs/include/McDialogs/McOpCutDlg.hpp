// The machining palette's "Cut and join" page: cuts planks at a place the user
// gives (perpendicular, perpendicular to the drawing plane, or a simple scarf with
// its joint settings), joins collinear planks, and edits the cut operations
// selected in the list. Its settings are the block "TBCJ" (80 bytes), shared with
// the plank palette's cut page: a block that page wrote (joint type, cut type and
// gap, zeros elsewhere) shows side 1 and no scarf settings.
#pragma once
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "McDialogs/McOpPage.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/OpKinds.hpp"

// The page's dialog resource: the language's base plus this offset.
constexpr Int32 kMcOpCutRes = 44;

// The page's record with the page's defaults: zero, joint type 1, cut type 2.
CFrameCutSettings McOpCutDefaults();
// The stored "TBCJ" overlaid on the defaults (see ReadOpPageBlock), made showable:
// a joint type outside 1..3 and a side outside 1..4 become 1, a drill count
// outside 0..99 and a length that is not finite take the default, "Automatic
// update" is set.
CFrameCutSettings McOpCutRead(const CFrameServices& services);

class CFrameMcOpCutDlg : public CFrameMcOpEditPage<CFrameOpCut::CEditData> {
 public:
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
    kStatus = 10,
    kAutoUpdate = 11,
    kGroup = 12,
    kSideLabel = 13,
    kSide = 14,
    kALabel = 15,
    kA = 16,
    kBLabel = 17,
    kB = 18,
    kDrillCountLabel = 19,
    kDrillCount = 20,
    kDrillDiaLabel = 21,
    kDrillDia = 22,
    kPicture = 23,
    kMidDistLabel = 24,
    kMidDist = 25
  };

  CFrameMcOpCutDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameMcOpCutDlg() override;

  void RefreshPage() override;
  void EnableItems(bool enabled) override;

  // The fields as a record (the bytes after the settings stay zero).
  CFrameCutSettings ReadFields() const;
  void SetFields(const CFrameCutSettings& settings);
  void UpdateEnabling();
  std::string StatusText() const { return status_.GetText(); }

 protected:
  void RunCommand(Int32 item) override;
  bool LogsCommandExceptions() const override { return true; }
  void ShowOperation(CFrameOpBase& op) override;
  void DisableForEdit() override;
  void ItemEdited(short id) override;

 private:
  void DoCut();
  void DoJoin();

  DG::Button cut_, join_;
  DG::LeftText jointLabel_, cutTypeLabel_, gapLabel_, status_;
  DG::PopUp joint_;
  DG::RadioButton click_, drawLine_;
  DG::LengthEdit gap_;
  DG::CheckBox autoUpdate_;
  DG::GroupBox group_;
  DG::LeftText sideLabel_, aLabel_, bLabel_, drillCountLabel_, drillDiaLabel_, midDistLabel_;
  DG::PopUp side_;
  DG::LengthEdit a_, b_;
  DG::PosIntEdit drillCount_;
  DG::LengthEdit drillDia_, midDist_;
};
