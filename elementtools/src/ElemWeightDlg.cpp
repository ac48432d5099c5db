// The weight dialog: the rows' list, the selected rows' settings, the enable rules
// and the live report (ElemWeightDlg.hpp).
#include "ElementTools/ElemWeightDlg.hpp"

#include <strings.h>

#include <cstring>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "KlHost/AcadException.hpp"
#include "KlUi/UiHelpers.hpp"

namespace {

constexpr const char* kHelpAnchor = "spdlgelemweight";
constexpr Int32 kBoldStyle = 16;

using kl::CAcadItemAnchors;
constexpr UInt8 kB = CAcadItemAnchors::kFromBottom;
using Dlg = CFrameElemWeightDlg;
// OK and Cancel keep their distance from the bottom, the report stretches with it.
constexpr kl::CAcadItemAnchor kAnchors[] = {
    {Dlg::kOk, kB, kB},
    {Dlg::kCancel, kB, kB},
    {Dlg::kReport, 0, kB},
    {0, 0, 0},
};

// A settings record serves here as a set of marks: a nonzero field says that its control has just
// been changed. All bytes are cleared so that no default value from the constructor is taken for a
// mark.
CFrameElemWeightSettings NoMarks() {
  CFrameElemWeightSettings marks;
  std::memset(static_cast<void*>(&marks), 0, sizeof marks);
  return marks;
}

}  // namespace

// The rows are the caller's and are edited in place while the dialog is open. A null report is not
// the same as an empty one: an empty text is shown as it is, while null makes the dialog work out
// its first report when it opens.
CFrameElemWeightDlg::CFrameElemWeightDlg(const CFrameServices& services, int mode,
                                         std::vector<CFrameLayerWeightItem>& rows, const std::string* report,
                                         ElemWeightReport reportFunction)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kElemWeightDlgRes),
      services_(services),
      mode_(mode),
      rows_(rows),
      reportFunction_(std::move(reportFunction)),
      initialReport_(report != nullptr ? *report : std::string()),
      hasInitialReport_(report != nullptr),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      layersLabel_(*this, kLayersLabel),
      layers_(*this, kLayers),
      settingsLabel_(*this, kSettingsLabel),
      calc_(*this, kCalc),
      override_(*this, kOverride),
      framingLabel_(*this, kFramingLabel),
      framing_(*this, kFraming),
      forceFraming_(*this, kForceFraming),
      boardingLabel_(*this, kBoardingLabel),
      boarding_(*this, kBoarding),
      forceBoarding_(*this, kForceBoarding),
      insulationLabel_(*this, kInsulationLabel),
      insulation_(*this, kInsulation),
      door_(*this, kDoor),
      doorM2Label_(*this, kDoorM2Label),
      doorM2_(*this, kDoorM2),
      doorFrameLabel_(*this, kDoorFrameLabel),
      doorFrame_(*this, kDoorFrame),
      window_(*this, kWindow),
      winM2Label_(*this, kWinM2Label),
      winM2_(*this, kWinM2),
      winFrameLabel_(*this, kWinFrameLabel),
      winFrame_(*this, kWinFrame),
      report_(*this, kReport) {
  SetGrowType(DG::GrowType::HVGrow);
  anchors_.Init(kAnchors, *this, 0, 0);
  layersLabel_.SetFontStyle(kBoldStyle);
  settingsLabel_.SetFontStyle(kBoldStyle);
  layers_.SetTabFieldCount(1);
  // The edits and check boxes attached here are listed again in the destructor; a control added to
  // one list belongs in the other too.
  for (DG::RealEdit* e : {&framing_, &boarding_, &insulation_, &doorM2_, &doorFrame_, &winM2_, &winFrame_}) {
    e->SetRange(0.0, kMaxWeight);
    e->Attach(*this);
  }
  Attach(static_cast<DG::PanelObserver&>(*this));
  layers_.Attach(*this);
  ok_.Attach(*this);
  cancel_.Attach(*this);
  for (DG::CheckBox* c : {&calc_, &override_, &forceFraming_, &forceBoarding_, &door_, &window_}) c->Attach(*this);
}

// Undoes each Attach of the constructor, so that no control still refers to this observer while
// the members are destroyed.
CFrameElemWeightDlg::~CFrameElemWeightDlg() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  layers_.Detach(*this);
  ok_.Detach(*this);
  cancel_.Detach(*this);
  for (DG::CheckBox* c : {&calc_, &override_, &forceFraming_, &forceBoarding_, &door_, &window_}) c->Detach(*this);
  for (DG::RealEdit* e : {&framing_, &boarding_, &insulation_, &doorM2_, &doorFrame_, &winM2_, &winFrame_})
    e->Detach(*this);
}

void CFrameElemWeightDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "weight dialog opened", [&] {
    // List rows count from 1 and rows_ from 0, so 0 means nothing to select. With three rows of
    // which the second has the layer name "Core", select becomes 2 and rows_[1] is shown.
    short select = rows_.empty() ? 0 : 1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      layers_.AppendItem();
      const short row = static_cast<short>(i + 1);
      layers_.SetTabItemText(row, 1, rows_[i].title);
      // The last core row is the one most users edit.
      if (strcasecmp(rows_[i].layerName.c_str(), "core") == 0) select = row;
    }
    if (select > 0) {
      layers_.SelectItem(select);
      ShowRow(rows_[static_cast<std::size_t>(select - 1)]);
    }
    // ShowRow already clears the switch in this mode, but it does not run when there are no rows.
    if (mode_ == kWeightModeLayerType) override_.SetState(false);
    // A text handed in by the caller stays until the first edit, when UpdateReport replaces it if
    // there is a report function.
    if (hasInitialReport_)
      report_.SetText(initialReport_);
    else
      UpdateReport();
    // Comes after ShowRow because the enable rules read the check boxes, not the row.
    UpdateEnabling();
  });
  help_.OnOpened(*this);
}

void CFrameElemWeightDlg::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(services_, "weight dialog resized", [&] { anchors_.Apply(*this, nullptr, true); });
}

// Copies one row into the controls and leaves the row alone; the way back is ApplyMarks.
void CFrameElemWeightDlg::ShowRow(const CFrameLayerWeightItem& row) {
  const CFrameElemWeightSettings& s = row.settings;
  calc_.SetState(s.calc != 0);
  // For a layer type the switch shows as off whatever the row holds, and UpdateEnabling keeps it
  // disabled.
  override_.SetState(s.useOverride != 0 && mode_ != kWeightModeLayerType);
  door_.SetState(s.door != 0);
  window_.SetState(s.window != 0);
  forceFraming_.SetState(s.forceFraming != 0);
  forceBoarding_.SetState(s.forceBoarding != 0);
  framing_.SetValue(s.framingKg);
  boarding_.SetValue(s.boardingKg);
  insulation_.SetValue(s.insulationKg);
  doorM2_.SetValue(s.doorM2Kg);
  doorFrame_.SetValue(s.doorFrameKg);
  winM2_.SetValue(s.winM2Kg);
  winFrame_.SetValue(s.winFrameKg);
}

// Copies the marked controls into every selected row and notes each copied field in the row's
// mask. Unmarked fields keep each row's own value: with three rows selected and framing set to 30,
// all three get framingKg 30 while their differing boardingKg values stay.
void CFrameElemWeightDlg::ApplyMarks(const CFrameElemWeightSettings& marks) {
  for (const short row : layers_.GetSelectedItems()) {
    // The list's row numbers start at 1, so 0 and anything past the end of rows_ are skipped.
    if (row < 1 || static_cast<std::size_t>(row) > rows_.size()) continue;
    CFrameLayerWeightItem& r = rows_[static_cast<std::size_t>(row - 1)];
    CFrameElemWeightSettings& s = r.settings;
    // Switching the override off brings back the values of the row's element type. If they cannot
    // be loaded, only the switch changes and the row keeps its weights.
    if (marks.useOverride != 0) {
      r.mask.useOverride = 1;
      s.useOverride = override_.IsChecked() ? 1 : 0;
      CFrameElemWeightSettings loaded;
      if (s.useOverride == 0 && loaded.LoadForElemType(r.typeId.c_str())) {
        // These fields do not come from the type: valid stays the row's own, calc follows the
        // check box, and the override is off by the user's choice.
        loaded.valid = s.valid;
        loaded.calc = calc_.IsChecked() ? 1 : 0;
        loaded.useOverride = 0;
        s = loaded;
        // The type's values are no edit of the user's; the switch itself is, and must
        // reach the layers.
        r.ClearMask();
        r.mask.useOverride = 1;
        // The controls would otherwise go on showing the replaced weights. With several rows
        // selected, the last one reloaded stays on show.
        ShowRow(r);
      }
    }
    // Each field is paired with its control through a member pointer, which then addresses the
    // same field in the marks, the mask and the settings. A new flag needs an entry here, in
    // ShowRow and in CheckItemChanged.
    struct Flag {
      UInt8 CFrameElemWeightSettings::*field;
      DG::CheckBox& check;
    } flags[] = {{&CFrameElemWeightSettings::calc, calc_},
                 {&CFrameElemWeightSettings::door, door_},
                 {&CFrameElemWeightSettings::window, window_},
                 {&CFrameElemWeightSettings::forceFraming, forceFraming_},
                 {&CFrameElemWeightSettings::forceBoarding, forceBoarding_}};
    for (const Flag& f : flags) {
      if (marks.*f.field == 0) continue;
      r.mask.*f.field = 1;
      s.*f.field = f.check.IsChecked() ? 1 : 0;
    }
    struct Weight {
      double CFrameElemWeightSettings::*field;
      DG::RealEdit& edit;
    } weights[] = {{&CFrameElemWeightSettings::framingKg, framing_},   {&CFrameElemWeightSettings::boardingKg, boarding_},
                   {&CFrameElemWeightSettings::insulationKg, insulation_}, {&CFrameElemWeightSettings::doorM2Kg, doorM2_},
                   {&CFrameElemWeightSettings::doorFrameKg, doorFrame_}, {&CFrameElemWeightSettings::winM2Kg, winM2_},
                   {&CFrameElemWeightSettings::winFrameKg, winFrame_}};
    for (const Weight& w : weights) {
      if (marks.*w.field == 0) continue;
      // The mask has the type of the settings, so the mark is a double; 1.0 means edited and is
      // not a weight.
      r.mask.*w.field = 1.0;
      s.*w.field = w.edit.GetValue();
    }
  }
}

// Derives every enabled state from the mode and the check boxes, so it has to run after either has
// changed. In layers mode the values are open only with both calc and override checked; in the
// other modes calc is enough. With calc on and override off, framing is disabled for layers but
// enabled for a selection.
void CFrameElemWeightDlg::UpdateEnabling() {
  const bool on = calc_.IsChecked() && (override_.IsChecked() || mode_ != kWeightModeLayers);
  for (DG::Item* item : {static_cast<DG::Item*>(&framing_), static_cast<DG::Item*>(&boarding_),
                         static_cast<DG::Item*>(&insulation_), static_cast<DG::Item*>(&forceFraming_),
                         static_cast<DG::Item*>(&door_), static_cast<DG::Item*>(&window_)})
    item->SetStatus(on);
  // The boards' own density always wins over the layer's: no value to force.
  forceBoarding_.Disable();
  override_.SetStatus(mode_ != kWeightModeLayerType);
  // The door and window figures need their own check box as well, so they are set apart from the
  // loop above.
  doorM2_.SetStatus(on && door_.IsChecked());
  doorFrame_.SetStatus(on && door_.IsChecked());
  winM2_.SetStatus(on && window_.IsChecked());
  winFrame_.SetStatus(on && window_.IsChecked());
}

// A failure while weighing is shown as the report's text, so the dialog stays open and the user
// can go on editing. Without a report function the text already shown is left as it is.
void CFrameElemWeightDlg::UpdateReport() {
  if (!reportFunction_) return;
  std::string text;
  try {
    kl::CAcadWaitCursor wait;  // the report weighs the elements again
    text = reportFunction_();
  } catch (const std::exception& e) {
    text = "Exception " + kl::ExceptionTypeName(e) + ": " + e.what();
  }
  report_.SetText(text);
}

// With several rows selected the controls show the last of them, though an edit goes to all. An
// empty selection leaves the controls as they were. The report is not renewed, since selecting
// changes no row.
void CFrameElemWeightDlg::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) {
  GuardPanelCall(services_, "weight dialog list", [&] {
    const std::vector<short> selected = layers_.GetSelectedItems();
    if (selected.empty()) return;
    const short last = selected.back();
    if (last >= 1 && static_cast<std::size_t>(last) <= rows_.size()) ShowRow(rows_[static_cast<std::size_t>(last - 1)]);
    UpdateEnabling();
  });
}

// Nothing is collected on OK, because the rows already hold each edit. For the same reason Cancel
// does not restore them.
void CFrameElemWeightDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
  if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
}

// The order matters: ApplyMarks brings the rows up to date and may reload the controls, the enable
// rules then read those controls, and the report weighs with the finished rows.
void CFrameElemWeightDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  GuardPanelCall(services_, "weight dialog check", [&] {
    CFrameElemWeightSettings marks = NoMarks();
    const DG::Item* source = ev.GetSource();
    if (source == &calc_) marks.calc = 1;
    else if (source == &override_) marks.useOverride = 1;
    else if (source == &door_) marks.door = 1;
    else if (source == &window_) marks.window = 1;
    else if (source == &forceFraming_) marks.forceFraming = 1;
    else if (source == &forceBoarding_) marks.forceBoarding = 1;
    else return;
    ApplyMarks(marks);
    UpdateEnabling();
    UpdateReport();
  });
}

// Marks the one weight that was edited and copies it to the selected rows. The enable rules do not
// depend on the weights, so only the report is renewed.
void CFrameElemWeightDlg::RealEditChanged(const DG::RealEditChangeEvent& ev) {
  GuardPanelCall(services_, "weight dialog edit", [&] {
    CFrameElemWeightSettings marks = NoMarks();
    const DG::Item* source = ev.GetSource();
    if (source == &framing_) marks.framingKg = 1.0;
    else if (source == &boarding_) marks.boardingKg = 1.0;
    else if (source == &insulation_) marks.insulationKg = 1.0;
    else if (source == &doorM2_) marks.doorM2Kg = 1.0;
    else if (source == &doorFrame_) marks.doorFrameKg = 1.0;
    else if (source == &winM2_) marks.winM2Kg = 1.0;
    else if (source == &winFrame_) marks.winFrameKg = 1.0;
    else return;
    ApplyMarks(marks);
    UpdateReport();
  });
}

// Returns true when the dialog was accepted. On false the rows may still hold edits made before
// Cancel, so a caller must not apply them; both weight commands return at once in that case.
bool RunElemWeightDlg(const CFrameServices& services, std::vector<CFrameLayerWeightItem>& rows, int mode,
                      const std::string* report, const ElemWeightReport& reportFunction) {
  CFrameElemWeightDlg dialog(services, mode, rows, report, reportFunction);
  return dialog.Invoke();
}
