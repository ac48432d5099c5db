// The machining palette's "Saw" page: cuts planks along one or two planes the user
// picks in the model (hip cut, valley cut, double cut) or along the sides of other
// selected elements, and edits the side-cut operations selected in the list. Its
// settings are the block "FOCS", the side-cut record of the operations:
//   - the radios map to the record's kinds: "Hip cut" 2, "Valley cut" 3, "Double
//     cut" 1 (a saw cut), "Cut with selected elements" 4; another stored kind shows
//     "Hip cut";
//   - a plane not picked (or reset) is written with a, b, c, d not a number, which
//     the cut takes as not picked; with neither picked a cut by planes refuses with
//     "Please first pick at least one cutting plane";
//   - the planes live in the page: a new page starts with none, or with the drawing
//     plane as plane 1 while it is on.
#pragma once
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemList.hpp"
#include "McDialogs/McOpPage.hpp"
#include "Operations/SideCut.hpp"
#include "Plank/OpKinds.hpp"

constexpr Int32 kMcOpSawRes = 48;

// The stored "FOCS" overlaid on zero, made showable: a target surface outside 1..4
// becomes 1, a saw mode outside 0..1 and a length that is not finite become 0,
// "Automatic update" is set. The stored planes are not taken.
CFrameSideCutSettings McOpSawRead(const CFrameServices& services);
// The plane that stands for "not picked".
PlaneEq McOpUnpickedPlane();

class CFrameMcOpSawDlg : public CFrameMcOpEditPage<CFrameOpSideCut::CEditData> {
 public:
  enum Item : short {
    kHip = 1,
    kValley = 2,
    kGapLabel = 3,
    kGap = 4,
    kPick1 = 5,
    kReset1 = 6,
    kPick2 = 7,
    kReset2 = 8,
    kByElements = 9,
    kEndsLabel = 10,
    kEnds = 11,
    kTopLabel = 12,
    kTop = 13,
    kBottomLabel = 14,
    kBottom = 15,
    kLeftLabel = 16,
    kLeft = 17,
    kRightOn = 18,
    kRight = 19,
    kSearchExpanded = 20,
    kSurfaceLabel = 21,
    kSurface = 22,
    kSidesLabel = 23,
    kSides = 24,
    kAutoUpdate = 25,
    kMain = 26,
    kStatus = 27,
    kGetPlanks = 28,
    kSelectPlanks = 29,
    kPlanksText = 30,
    kDouble = 31
  };

  CFrameMcOpSawDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameMcOpSawDlg() override;

  void RefreshPage() override;
  void EnableItems(bool enabled) override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // Reads the fields and planes, writes "FOCS" and answers the record.
  CFrameSideCutSettings StoreSettings();
  void SetFields(const CFrameSideCutSettings& settings);
  void UpdateEnabling();
  const PlaneEq& Plane(int n) const { return planes_[n == 2 ? 1 : 0]; }
  const kl::CElemListHolderNoDup& PlanksToCut() const { return planks_; }
  std::string StatusText() const { return status_.GetText(); }

 protected:
  void RunCommand(Int32 item) override;
  void AfterCommand() override { UpdateEnabling(); }
  void ShowOperation(CFrameOpBase& op) override;
  void ItemEdited(short id) override;

 private:
  void PickPlane(int n);
  void DoSaw();
  Int32 Kind() const;

  DG::RadioButton hip_, valley_, byElements_, double_;
  DG::LeftText gapLabel_, endsLabel_, topLabel_, bottomLabel_, leftLabel_, surfaceLabel_, sidesLabel_, status_,
      planksText_;
  DG::LengthEdit gap_, ends_, top_, bottom_, left_, right_;
  DG::Button pick1_, reset1_, pick2_, reset2_, main_, getPlanks_, selectPlanks_;
  DG::CheckBox rightOn_, searchExpanded_, autoUpdate_;
  DG::PopUp surface_, sides_;
  PlaneEq planes_[2];
  kl::CElemListHolderNoDup planks_;
  bool filled_ = false;
};
