// The truss shape dialogs: one modal dialog per truss type (gable, mono, clerestory,
// attic, scissor) over a placement line's shape record. Every change of a field goes
// into the edited record at once, and most run the shape computation again, which
// says whether the shape can be built ("Truss polygon is invalid") and shows the
// derived heights. Six dimensions (and three more in two types) are remembered in the
// block "TRDD" and fill the fields the record leaves at 0. The record reaches the
// caller only when the dialog closes with OK.
//
// Guarantees:
//   - nothing that is not a finite number reaches the edited record or "TRDD": a
//     division by a flat roof's tangent is refused with #337 and changes nothing;
//   - a shape that cannot be built never blocks the dialog: OK accepts the record as
//     it stands.
#pragma once
#include <array>
#include <memory>

#include "Core/DialogHelp.hpp"
#include "Core/XmlPresets.hpp"
#include "DG/Button.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "Trusses/TrussShape.hpp"
#include "UC/UC.hpp"

class CFrameServices;

// The remembered dimensions, 72 bytes under "TRDD": sidepost widths, lower chord,
// rafter, eave R1 and R2, eave R3 (clerestory), the lower chord angles in radians
// (scissor).
struct STrussDialogDefaults {
  double slot[9] = {};
  static constexpr std::size_t kSize = 72;
  // The stored block (version 0) over zeros; values that are no finite number read 0.
  static STrussDialogDefaults Read(const CFrameServices& services);
  void Store(const CFrameServices& services) const;
};
static_assert(sizeof(STrussDialogDefaults) == STrussDialogDefaults::kSize, "TRDD is 72 bytes");

// The shape computation as the dialogs run it: false when it throws or its polygon
// does not close.
bool TryComputeTrussShape(const CFrameTrussShape& shape, double z1, double z3, double span, CFrameTrussShape& result);
// The derived values of computed copied into target where they are not 0.
void MergeComputedShape(CFrameTrussShape& target, const CFrameTrussShape& computed);
// A mono truss's higher support follows the roof angle over the span.
void MonoSupportsFromAngle(CFrameTrussShape& shape, double span);

class CFrameTrussEditDlg : public DG::ModalDialog,
                           public DG::PanelObserver,
                           public DG::ButtonItemObserver,
                           public DG::RealEditObserver,
                           public DG::UserControlObserver {
 public:
  // The fields and buttons of the five dialogs; their item ids differ by type.
  enum Field : int {
    kEaveLeft, kEaveTop, kEaveRight, kSupportLeft, kSupportRight, kSidepostLeft, kSidepostRight,
    kAngleA, kSlopeA, kAngleB, kSlopeB, kLowerA, kSlopeLowerA, kLowerB, kSlopeLowerB,
    kLowerChord, kRafterY, kR1, kR2, kR3, kHeightH, kHeightH2, kHeightH3, kWidthX1, kFieldCount
  };
  enum Button : int { kAttic, kBeamCuts, kOffsets, kEndLeft, kEndRight, kEndTop, kButtonCount };
  enum Common : short { kOk = 1, kCancel = 2, kPicture = 3, kPresetPopup = 4, kPresetName = 5, kAdd = 6, kRemove = 7 };
  static constexpr Int32 kStrInvalid = 337;

  CFrameTrussEditDlg(const CFrameServices& services, const CFrameTrussShape& input, CFrameTrussShape& result,
                     Int32 type, bool roofOnlyLock, double span, double z1, double z3);
  ~CFrameTrussEditDlg() override;

  // The item of a field or button in this dialog; 0 when its type has none.
  static short ItemOf(Int32 type, Field field);
  static short ItemOf(Int32 type, Button button);
  static short MessageItem(Int32 type);
  static Int32 ResourceOffset(Int32 type);

  void ShowValues(const CFrameTrussShape& record);
  void Recalc(CFrameTrussShape* target);
  const CFrameTrussShape& Shape() const { return shape_; }
  std::string Message() const { return message_ ? message_->GetText() : std::string(); }

  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void UserControlChanged(const DG::UserControlChangeEvent& ev) override;

 private:
  DG::RealEdit* FieldItem(Field f) const { return fields_[std::size_t(f)].get(); }
  double Value(Field f) const;
  void Show(Field f, double v);
  bool Is(const DG::Item* item, Field f) const { return item != nullptr && item == FieldItem(f); }
  void SetMessage(const std::string& text);
  void FieldChanged(Field f);
  void StepHeights();
  // Edit under offsets: R = the computed copy, d per field; false when a computation threw.
  bool EditUnderOffsets(const std::function<void(CFrameTrussShape& r)>& apply);
  void SaveDefaults();
  void EndingDialog(int end);
  void OffsetsDialog();
  void GroupDialog(Button which);

  const CFrameServices& services_;
  CFrameModalDlgHelp help_;
  Int32 type_;
  CFrameTrussShape shape_;
  CFrameTrussShape* result_;
  STrussDialogDefaults defaults_;
  double span_, z1_, z3_;
  bool roofOnlyLock_;
  CFrameXmlPresets presets_{services_};
  DG::Button ok_, cancel_, add_, remove_;
  UC::UC257 presetPopup_;
  DG::TextEdit presetName_;
  std::array<std::unique_ptr<DG::RealEdit>, kFieldCount> fields_;
  std::array<std::unique_ptr<DG::Button>, kButtonCount> buttons_;
  std::unique_ptr<DG::LeftText> message_;
  bool filling_ = false;
};

// A type's preset file the user has none of yet starts as the one shipped in the data
// folder (copied beside its place and renamed into it); true when it was copied.
bool SeedTrussPresetFile(const CFrameServices& services, const char* fileName);

// The dialog of the type, run; true with the edited record in result after OK.
bool RunTrussShapeDialog(const CFrameServices& services, const CFrameTrussShape& shape, CFrameTrussShape& result,
                         Int32 type, bool roofOnlyLock, double span, double z1, double z3);
