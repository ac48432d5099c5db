// The machining palette's "Lap joint" page: laps the planks selected in the host
// (targets) with the planks picked as operators, or among themselves when no
// operator is picked, and edits the lap-joint operations selected in the list. Its
// settings are the block "FOLJ" (56 bytes), the record a lap-joint operation
// carries from its byte 16; every change of a field writes it.
#pragma once
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemList.hpp"
#include "McDialogs/McOpPage.hpp"
#include "Operations/LapJoint.hpp"
#include "Plank/OpKinds.hpp"

constexpr Int32 kMcOpLapRes = 45;

// The stored "FOLJ" overlaid on zero, made showable: a cut side outside 1..4
// becomes 1, an adjusting mode outside 0..2 becomes 0, a length that is not finite
// 0, "Automatic update" is set.
CFrameLapSettings McOpLapRead(const CFrameServices& services);

class CFrameMcOpLapDlg : public CFrameMcOpEditPage<CFrameOpLap::CEditData> {
 public:
  enum Item : short {
    kSettingsLabel = 1,
    kALabel = 2,
    kA = 3,
    kBLabel = 4,
    kB = 5,
    kCLabel = 6,
    kC = 7,
    kDLabel = 8,
    kD = 9,
    kELabel = 10,
    kE = 11,
    kSideLabel = 12,
    kSide = 13,
    kAutoUpdate = 14,
    kMain = 15,
    kStatus = 16,
    kPicture = 17,
    kAdjustGroup = 18,
    kNoAdjust = 19,
    kAdjustEnds = 20,
    kAdjustSide = 21,
    kTargetsLabel = 22,
    kGetOperators = 23,
    kSelectOperators = 24,
    kOperatorsText = 25,
    kTargetsText = 26
  };

  CFrameMcOpLapDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameMcOpLapDlg() override;

  void RefreshPage() override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // Reads the fields, writes "FOLJ" and answers the record.
  CFrameLapSettings StoreSettings();
  // Shows the record, writes it back as "FOLJ" and refreshes the texts.
  void SetFields(const CFrameLapSettings& settings);
  void UpdateTexts();
  const kl::CElemListHolderNoDup& Operators() const { return operators_; }
  std::string StatusText() const { return status_.GetText(); }

 protected:
  void RunCommand(Int32 item) override;
  void AfterCommand() override { UpdateTexts(); }
  void ShowOperation(CFrameOpBase& op) override;
  void ItemEdited(short id) override;

 private:
  void DoLap();

  DG::LeftText settingsLabel_, aLabel_, bLabel_, cLabel_, dLabel_, eLabel_, sideLabel_, status_, targetsLabel_,
      operatorsText_, targetsText_;
  DG::LengthEdit a_, b_, c_, d_, e_;
  DG::PopUp side_;
  DG::CheckBox autoUpdate_;
  DG::Button main_, getOperators_, selectOperators_;
  DG::GroupBox adjustGroup_;
  DG::RadioButton noAdjust_, adjustEnds_, adjustSide_;
  kl::CElemListHolderNoDup operators_;
  bool filled_ = false;
};
