// CFrameOpGroDlg: the machining palette's groove page ("Groove"). Grooves the
// selected planks where the operators meet them, each target keeping a groove
// operation with the page's record; with a groove operation shown in the list it
// edits the selected ones instead. "Add by line" adds one groove along a line clicked
// on a plank face; "Pick from 3D" takes the target surface from a face clicked in 3D.
// The page mirrors its record in the block "FOGR" after every change.
//
// While a groove line is asked for, the page publishes its line input to the cursor
// feedback; it is withdrawn, the busy flag and the palette status put back, on
// every way out of the input.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "McDialogs/McOpPage.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Plank/OpKinds.hpp"
#include "UC/UC.hpp"

class CFrameOpGroDlg : public CFrameMcOpEditPage<CFrameOpGro::CEditData> {
 public:
  enum Item : short {
    kTargetsHeading = 1,
    kTargetsText = 2,
    kGetOperators = 3,
    kSelectOperators = 4,
    kOperatorsText = 5,
    kGetMarquee = 6,
    kShowMarquee = 7,
    kSettingsLabel = 8,
    kByOversize = 9,
    kEndsLabel = 10,
    kEnds = 11,
    kTopLabel = 12,
    kTop = 13,
    kBottomLabel = 14,
    kBottom = 15,
    kLeftLabel = 16,
    kLeft = 17,
    kOwnRight = 18,
    kRight = 19,
    kSearch = 20,
    kForce = 21,
    kWidthLabel = 22,
    kWidth = 23,
    kHeightLabel = 24,
    kHeight = 25,
    kDepthLabel = 26,
    kDepth = 27,
    kPerpendicular = 28,
    kMoveZLabel = 29,
    kMoveZ = 30,
    kMoveYLabel = 31,
    kMoveY = 32,
    kAxesNote = 33,
    kSurfaceLabel = 34,
    kSurface = 35,
    kGrooveTypeLabel = 36,
    kGrooveType = 37,
    kAutoUpdate = 38,
    kDo = 39,
    kSeparator = 40,
    kStatus = 41,
    kPickFrom3D = 42,
    kAddByLine = 43,
  };
  static constexpr const char* kTag = "FOGR";
  static constexpr std::size_t kSize = 152;
  using Record = std::array<unsigned char, kSize>;

  CFrameOpGroDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameOpGroDlg() override;

  void RefreshPage() override;
  void ShowSelection(const SMcSelection& selection) override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The items into a record, written as "FOGR".
  Record StoreSettings();
  void ShowRecord(const Record& record);
  void UpdateEnabling();

  // The stored "FOGR" as a refresh shows it: at most 152 bytes over zeros, then
  // "Automatic", "Normal" and "Automatic update" whatever was stored.
  static Record ReadStored(const CFrameServices& services);

 protected:
  void ItemEdited(short id) override;
  void RunCommand(Int32 item) override;
  void ShowOperation(CFrameOpBase& op) override;
  void AfterCommand() override { UpdateEnabling(); }

 private:
  void DoGrooves();
  void AddByLine();
  void PickFrom3D();

  CFrameOperatorItems targets_;
  std::unique_ptr<DG::LeftText> labels_[kAddByLine + 1];
  DG::LeftText status_;
  DG::RadioButton byOversize_, force_;
  DG::LengthEdit ends_, top_, bottom_, left_, right_, width_, height_, depth_, moveZ_, moveY_;
  DG::CheckBox ownRight_, search_, perpendicular_, autoUpdate_;
  UC::UC257 surface_, grooveType_;
  DG::Button do_, pickFrom3D_, addByLine_;
  DG::Separator separator_;
  bool disabled_ = false;  // the list's selection disabled the page
};
