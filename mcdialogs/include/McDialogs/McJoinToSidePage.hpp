// CFrameOpJoinToSideDlg: the machining palette's join-to-side page ("Join to side").
// Joins the selected planks to the side of the operators they meet with a tenon and
// mortise, dovetail, hidden shoe or balk wedge joint, kept as tenon operations; with
// a tenon operation shown in the list it edits the selected ones instead. Named
// joint presets live in the user's "SparvikTenonMortPresets.xml" (popup, "+", "-").
// The page mirrors its joint record in the block "FOJS" after every change.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Core/XmlPresets.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "McDialogs/McOpPage.hpp"
#include "Palettes/OperatorItems.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/OpKinds.hpp"
#include "UC/UC.hpp"

class CFrameOpJoinToSideDlg : public CFrameMcOpEditPage<CFrameOpTenon::CEditData> {
 public:
  enum Item : short {
    kSettingsLabel = 1,
    kUseDefaults = 2,
    kType = 4,
    kAnchor = 6,
    kTenonLength = 8,
    kBorderBottom = 10,
    kByBorderTop = 11,
    kBorderTop = 12,
    kByBorderSides = 13,
    kBorderSides = 14,
    kByTenonWidth = 15,
    kTenonWidth = 16,
    kByTenonHeight = 17,
    kTenonHeight = 18,
    kRounding = 20,
    kBottomGap = 22,
    kSideGap = 24,
    kTopGap = 26,
    kAngle = 28,
    kRotation = 30,
    kMoveRight = 32,
    kDoubleTenon = 33,
    kDoubleLength = 34,
    kDoubleBottom = 36,
    kDoubleTop = 38,
    kDoubleLeft = 40,
    kDoubleRight = 42,
    kJoinTo = 44,
    kAutoUpdate = 45,
    kShoe = 47,
    kDo = 48,
    kStatus = 49,
    kTopmostDrill = 51,
    kTargetsHeading = 52,
    kGetOperators = 53,
    kSelectOperators = 54,
    kGetMarquee = 55,
    kShowMarquee = 56,
    kOperatorsText = 57,
    kTargetsText = 58,
    kAnchorSide = 60,
    kHousingDepth = 62,
    kPresets = 63,
    kPresetName = 64,
    kAddPreset = 65,
    kRemovePreset = 66,
    kHousingOversize = 68,
    kLastItem = 68,
  };
  static constexpr const char* kTag = "FOJS";
  static constexpr const char* kPresetFile = "SparvikTenonMortPresets.xml";

  CFrameOpJoinToSideDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameOpJoinToSideDlg() override;

  void RefreshPage() override;
  void ShowSelection(const SMcSelection& selection) override;
  void OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) override;

  // The items into a joint record (the host's user origin at 24), written as "FOJS".
  CFrameJointParams StoreSettings();
  void ShowRecord(const CFrameJointParams& record);
  // What the type shows and enables; with material defaults the selected object's
  // material joint node fills the fields the page does not keep. Stores after.
  void UpdateVisibility(bool materialDefaults);
  const CFrameXmlPresets& Presets() const { return presets_; }
  // The ids of the hidden-shoe popup's entries, in popup order.
  const std::vector<std::string>& ShoeIds() const { return shoeIds_; }

  // The stored "FOJS" as a refresh shows it: at most 280 bytes over zeros with the
  // flag at 120 set, automatic update set, char fields terminated, numbers finite.
  static CFrameJointParams ReadStored(const CFrameServices& services);
  // Tenon anchor popup value (1..6) to code and back.
  static Int32 AnchorCode(Int32 popupValue);
  static Int32 AnchorPopupValue(Int32 code);

 protected:
  void ItemEdited(short id) override;
  void RunCommand(Int32 item) override;
  void ShowOperation(CFrameOpBase& op) override;
  void DisableForEdit() override { type_.SetStatus(false); }
  void AfterCommand() override;

 private:
  void BuildShoePopup();
  void DoJoints();
  void ApplyPreset();
  void SavePreset();
  void MarkField(std::size_t offset) { MarkByte(offset); }

  CFrameOperatorItems targets_;
  std::vector<std::unique_ptr<DG::Item>> owned_;  // labels and the items no code reads
  DG::LeftText status_;
  DG::CheckBox useDefaults_, doubleTenon_, autoUpdate_;
  DG::RadioButton byBorderTop_, byTenonHeight_, byBorderSides_, byTenonWidth_;
  DG::LengthEdit tenonLength_, borderBottom_, borderTop_, borderSides_, tenonWidth_, tenonHeight_, rounding_,
      bottomGap_, sideGap_, topGap_, moveRight_, doubleLength_, doubleBottom_, doubleTop_, doubleLeft_, doubleRight_,
      topmostDrill_, housingDepth_, housingOversize_;
  DG::AngleEdit angle_, rotation_;
  UC::UC257 type_, anchor_, joinTo_, shoe_, anchorSide_, presetPopup_;
  DG::TextEdit presetName_;
  DG::Button do_, addPreset_, removePreset_;
  std::vector<std::string> shoeIds_;
  CFrameXmlPresets presets_{Services()};
  bool disabled_ = false;  // the list's selection disabled the page
};
