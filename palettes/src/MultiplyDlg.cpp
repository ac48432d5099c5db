// The multiply dialog: fills its items from its copy of the values, keeps the
// items' states consistent on every radio change and reads them back on OK.
#include "Palettes/MultiplyDlg.hpp"

#include <cmath>

#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "Core/Tolerances.hpp"

namespace {

// Lets the user edit a private copy of the multiply settings and hands it back only when the
// dialog is accepted. Run drives it: opening fills the items from the copy, a radio change reads
// the items and adjusts their states, and an accepted close reads them once more before Run copies
// the result out. The radio buttons form two groups, spacing kind and mode, and UpdateItems keeps
// their combination valid.
constexpr const char* kHelpAnchor = "spdlgmultiply";
constexpr Int32 kStrSpacing = 94;  // "Spacing"
constexpr double kSpacingMin = 0.0;
constexpr double kSpacingMax = 100.0;
constexpr UInt32 kCopiesMax = 9999;

}  // namespace

CFrameMultiplyDlg::CFrameMultiplyDlg(const CFrameServices& services, const SMultiplySettings& values)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kMultiplyDlgRes),
      services_(services),
      values_(values),
      help_(services_, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      drag_(*this, kDrag, 1),
      maxSpacing_(*this, kMaxSpacing, 2),
      numberOfCopies_(*this, kNumberOfCopies, 2),
      spacing_(*this, kSpacing),
      copies_(*this, kCopies),
      increment_(*this, kIncrement, 3),
      distribute_(*this, kDistribute, 3),
      distributeLess_(*this, kDistributeLess, 3),
      planeText_(*this, kPlaneText) {
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
  for (DG::RadioButton* r : {&maxSpacing_, &numberOfCopies_, &increment_, &distribute_, &distributeLess_})
    r->Attach(*this);
  spacing_.SetRange(kSpacingMin, kSpacingMax);
  copies_.SetRange(0, kCopiesMax);
}

CFrameMultiplyDlg::~CFrameMultiplyDlg() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  ok_.Detach(*this);
  cancel_.Detach(*this);
  // The same items as in the constructor, so both lists must change together.
  for (DG::RadioButton* r : {&maxSpacing_, &numberOfCopies_, &increment_, &distribute_, &distributeLess_})
    r->Detach(*this);
}

bool CFrameMultiplyDlg::Run(const CFrameServices& services, SMultiplySettings& values) {
  CFrameMultiplyDlg dialog(services, values);
  // On cancel the caller's values stay as they were.
  if (!dialog.Invoke()) return false;
  values = dialog.Values();
  return true;
}

void CFrameMultiplyDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "multiply dialog opened", [&] {
    drag_.Disable();
    const double* plane = services_.DrawingPlane();  // null while none is set
    // Same limit as in ProjectToDrawingPlane: without a usable plane the points are not projected,
    // so the text is blanked.
    if (plane == nullptr || std::fabs(plane[2]) < kVerticalPlaneNormalZ) planeText_.SetText("");
    // Kept before UpdateItems can replace it, as it is needed again when the mode leaves
    // increment.
    spacingCaption_ = maxSpacing_.GetText();
    spacing_.SetValue(values_.spacing);
    // A negative count would wrap to a huge unsigned number, -1 to 4294967295, so it is shown as
    // 0.
    copies_.SetValue(values_.copies > 0 ? static_cast<UInt32>(values_.copies) : 0);
    if (values_.spacingKind == SMultiplySettings::kByCount)
      numberOfCopies_.Select();
    else
      maxSpacing_.Select();
    switch (values_.mode) {
      case SMultiplySettings::kDistribute:
        distribute_.Select();
        break;
      case SMultiplySettings::kDistributeLess:
        distributeLess_.Select();
        break;
      default:
        increment_.Select();
        break;
    }
    UpdateItems();
  });
  help_.OnOpened(*this);
}

void CFrameMultiplyDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // Cancel leaves here, so the items are read only for an accepted close.
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  GuardPanelCall(services_, "multiply dialog closed", [&] {
    ClearFocus();
    ReadItems();
  });
}

void CFrameMultiplyDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "multiply dialog button", [&] {
    // The click only asks for the close; the values are read in PanelCloseRequested.
    if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
    if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
  });
}

void CFrameMultiplyDlg::RadioItemChanged(const DG::RadioItemChangeEvent&) {
  GuardPanelCall(services_, "multiply dialog choice", [&] {
    ReadItems();
    UpdateItems();
  });
}

void CFrameMultiplyDlg::ReadItems() {
  values_.spacingKind = maxSpacing_.IsSelected() ? SMultiplySettings::kBySpacing : SMultiplySettings::kByCount;
  values_.mode = distribute_.IsSelected()       ? SMultiplySettings::kDistribute
                 : distributeLess_.IsSelected() ? SMultiplySettings::kDistributeLess
                                                : SMultiplySettings::kIncrement;
  values_.spacing = spacing_.GetValue();
  // Fits an Int32 because the field's range ends at 9999.
  values_.copies = static_cast<Int32>(copies_.GetValue());
}

void CFrameMultiplyDlg::UpdateItems() {
  const bool increment = increment_.IsSelected();
  maxSpacing_.SetText(increment ? services_.Str(kStrSpacing) : spacingCaption_);
  if (increment) {
    numberOfCopies_.Disable();
    // By count, GetMultiplyStep does not look for increment and would divide the line, a length of
    // 10 with 5 copies giving steps of 2, so this pair is turned into by spacing.
    if (numberOfCopies_.IsSelected()) {
      maxSpacing_.Select();
      values_.spacingKind = SMultiplySettings::kBySpacing;
    }
  } else {
    numberOfCopies_.Enable();
  }
  // Checked after the forced switch above, so the field that goes with the final choice is the
  // enabled one.
  if (maxSpacing_.IsSelected())
    spacing_.Enable();
  else
    spacing_.Disable();
  if (numberOfCopies_.IsSelected())
    copies_.Enable();
  else
    copies_.Disable();
}
