// The I-beam grooves dialog: fills its items from its copy of the oversizes,
// keeps the right fields in step with their "R:" boxes and reads them back on OK.
#include "Palettes/ToolIGro.hpp"

#include "Core/LangRecord.hpp"

namespace {

// The dialog edits the oversizes of three parts, each with four lengths and a box that separates
// right from left. The constructor copies the caller's parts, ShowValues puts them into the items
// on opening, UpdateItems keeps right equal to left while the box is off, and ReadItems takes the
// values back on acceptance. Run writes to the caller's array only after that, so cancelling
// leaves it unchanged.
constexpr const char* kHelpAnchor = "spdlgigro";
// Used with both signs, so the length fields take values from -100 to 100.
constexpr double kOversizeLimit = 100.0;
constexpr short kHeadings[3] = {11, 20, 29};

}  // namespace

CFrameToolIGro::PartItems::PartItems(DG::Panel& dialog, const short ids[5])
    : top(dialog, ids[0]),
      bottom(dialog, ids[1]),
      left(dialog, ids[2]),
      separateRight(dialog, ids[3]),
      right(dialog, ids[4]) {}

CFrameToolIGro::CFrameToolIGro(const CFrameServices& services, const CFrameIBeamOversizes parts[3])
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kIBeamDlgRes),
      services_(services),
      parts_{parts[0], parts[1], parts[2]},
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      items_{{*this, kPartItems[0]}, {*this, kPartItems[1]}, {*this, kPartItems[2]}},
      headings_{{*this, kHeadings[0]}, {*this, kHeadings[1]}, {*this, kHeadings[2]}} {
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
  // The destructor runs the same loops to detach, so an observer added here must be removed there
  // as well.
  for (PartItems& p : items_) {
    for (DG::LengthEdit* e : {&p.top, &p.bottom, &p.left, &p.right}) {
      e->SetRange(-kOversizeLimit, kOversizeLimit);
      e->Attach(static_cast<DG::RealEditObserver&>(*this));
    }
    p.separateRight.Attach(static_cast<DG::CheckItemObserver&>(*this));
  }
}

CFrameToolIGro::~CFrameToolIGro() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  ok_.Detach(*this);
  cancel_.Detach(*this);
  for (PartItems& p : items_) {
    for (DG::LengthEdit* e : {&p.top, &p.bottom, &p.left, &p.right})
      e->Detach(static_cast<DG::RealEditObserver&>(*this));
    p.separateRight.Detach(static_cast<DG::CheckItemObserver&>(*this));
  }
}

bool CFrameToolIGro::Run(const CFrameServices& services, CFrameIBeamOversizes parts[3]) {
  CFrameToolIGro dialog(services, parts);
  if (!dialog.Invoke()) return false;
  for (int i = 0; i < 3; ++i) parts[i] = dialog.Part(i);
  return true;
}

void CFrameToolIGro::ShowValues() {
  // RealEditChanged returns at once while this is set, so a change event during filling cannot run
  // UpdateItems on half-filled items.
  filling_ = true;
  for (int i = 0; i < 3; ++i) {
    PartItems& p = items_[i];
    p.top.SetValue(parts_[i].top);
    p.bottom.SetValue(parts_[i].bottom);
    p.left.SetValue(parts_[i].left);
    p.separateRight.SetState(parts_[i].separateRight);
    p.right.SetValue(parts_[i].Right());
  }
  filling_ = false;
}

void CFrameToolIGro::UpdateItems() {
  filling_ = true;
  for (PartItems& p : items_) {
    const bool own = p.separateRight.IsChecked();
    p.right.SetStatus(own);
    // With the box off, changing left from 2 to 3 makes right 3 too, and a separate value entered
    // earlier is replaced.
    if (!own) p.right.SetValue(p.left.GetValue());
  }
  filling_ = false;
}

void CFrameToolIGro::ReadItems() {
  for (int i = 0; i < 3; ++i) {
    const PartItems& p = items_[i];
    parts_[i].top = p.top.GetValue();
    parts_[i].bottom = p.bottom.GetValue();
    parts_[i].left = p.left.GetValue();
    parts_[i].separateRight = p.separateRight.IsChecked();
    // Stored whether or not the box is checked; with it off, UpdateItems has just made the value
    // equal to left.
    parts_[i].right = p.right.GetValue();
  }
}

void CFrameToolIGro::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "I-beam dialog opened", [&] {
    // The values come first, because UpdateItems decides by the box and copies the left value that
    // ShowValues sets.
    ShowValues();
    UpdateItems();
  });
  help_.OnOpened(*this);
}

void CFrameToolIGro::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  GuardPanelCall(services_, "I-beam dialog closed", [&] {
    // The order matters: the focus leaves the edited field, right is brought in step with left,
    // and only then are the values read.
    ClearFocus();
    UpdateItems();
    ReadItems();
  });
}

void CFrameToolIGro::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "I-beam dialog button", [&] {
    if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
    if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
  });
}

void CFrameToolIGro::CheckItemChanged(const DG::CheckItemChangeEvent&) {
  GuardPanelCall(services_, "I-beam dialog check box", [&] { UpdateItems(); });
}

void CFrameToolIGro::RealEditChanged(const DG::RealEditChangeEvent&) {
  if (filling_) return;
  GuardPanelCall(services_, "I-beam dialog field", [&] { UpdateItems(); });
}
