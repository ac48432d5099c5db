// The printing dialog: fills its items from the run's data, keeps the floor list's
// enabling and the view popup with the selected row, and checks the choices at OK.
#include "Drawings/PrintDialog.hpp"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "KlUi/Messages.hpp"

namespace {

constexpr const char* kHelpAnchor = "spdlgprint";
// The first column of the floor list takes this share of its width.
constexpr short kFloorColumnShare = 4;
// Bounds the scale twice: as the upper end of the input field's range, and again in Confirm before
// the value becomes an Int32.
constexpr UInt32 kMaxScale = 100000;

}  // namespace

CFramePrintDlg::CFramePrintDlg(const CFrameServices& services, SFramePrintDlgData& data)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kPrintDlgRes),
      services_(services),
      data_(data),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      print_(*this, kPrint, 1),
      layouts_(*this, kLayouts, 1),
      layoutName_(*this, kLayoutName),
      masterLand_(*this, kMasterLand),
      masterPort_(*this, kMasterPort),
      update_(*this, kUpdate),
      scale_(*this, kScale),
      viewPopup_(*this, kViewPopup),
      useViews_(*this, kUseViews),
      floors_(*this, kFloors) {
  // The dialog registers itself as observer of the panel and of each control whose events it
  // handles; the cast picks the panel observer base. Each Attach here has its Detach in the
  // destructor, so a control added to one needs adding to the other.
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
  useViews_.Attach(*this);
  floors_.Attach(*this);
  viewPopup_.Attach(*this);
  scale_.SetRange(0, kMaxScale);
}

CFramePrintDlg::~CFramePrintDlg() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  ok_.Detach(*this);
  cancel_.Detach(*this);
  useViews_.Detach(*this);
  floors_.Detach(*this);
  viewPopup_.Detach(*this);
}

// Lists the masters in the order of data_.masters, so item n stands for masters[n - 1];
// ChosenMaster relies on that. Items count from 1, which leaves 0 free to mean that the stored
// name has not been found, and the first match wins.
void CFramePrintDlg::FillMasters(DG::PopUp& popup, const std::string& stored, const std::string& fallback) {
  popup.DeleteAllItems();
  short selected = 0;
  for (const std::string& name : data_.masters) {
    popup.AppendItem(name);
    if (selected == 0 && name == stored) selected = popup.GetItemCount();
  }
  // With three masters and a stored name among none of them, the missing entry becomes item 4 and
  // is selected. It is one past the end of data_.masters, which is how ChosenMaster recognises it.
  if (selected == 0) {
    popup.AppendItem(services_.Format(kStrMasterMissing, fallback.c_str()));
    selected = popup.GetItemCount();
  }
  popup.SelectItem(selected);
}

std::string CFramePrintDlg::ChosenMaster(const DG::PopUp& popup, const std::string& fallback) const {
  const short at = popup.GetSelectedItem();
  if (at >= 1 && std::size_t(at) <= data_.masters.size()) return data_.masters[std::size_t(at) - 1];
  // The "(missing)" entry: the settings' name when layouts are made, none for printing.
  return layouts_.IsSelected() ? fallback : std::string();
}

// A null view and one that is absent from the view map both give the "unknown" text.
std::string CFramePrintDlg::ViewText(const API_Guid& view) const {
  if (!IsNullGuid(view))
    for (const SFramePrintDlgData::SView& v : data_.viewMap)
      if (v.guid == view) return v.text;
  return services_.Str(kStrUnknownView);
}

void CFramePrintDlg::Open() {
  update_.SetState(data_.update);
  if (data_.print)
    print_.Select();
  else
    layouts_.Select();
  layoutName_.SetText(data_.layoutTemplate);
  FillMasters(masterLand_, data_.storedLand, data_.defaultLand);
  FillMasters(masterPort_, data_.storedPort, data_.defaultPort);
  // Negative scales are raised to 0 before the cast, since -1 would turn into a huge unsigned
  // number.
  scale_.SetValue(UInt32(std::max<Int32>(0, data_.scale)));
  useViews_.SetState(data_.views.useViews);

  floors_.SetTabFieldCount(2);
  const short width = floors_.GetWidth();
  // A list 200 wide gives the first column 0 to 50 and the second 50 to 200.
  floors_.SetTabFieldBeginEndPosition(1, 0, short(width / kFloorColumnShare));
  floors_.SetTabFieldBeginEndPosition(2, short(width / kFloorColumnShare), width);
  floors_.SetHeaderItemText(1, GetItem(kFloorHeader) != nullptr ? GetItem(kFloorHeader)->GetText() : "Floor");
  floors_.SetHeaderItemText(2, GetItem(kViewHeader) != nullptr ? GetItem(kViewHeader)->GetText() : "");
  // The view popup is laid over the second column of the selected row, so rows must be at least as
  // high as the popup.
  floors_.SetItemHeight(std::max(floors_.GetItemHeight(), viewPopup_.GetHeight()));
  floors_.DeleteAllItems();
  // Rows follow the order of the entries: row n is entries[n - 1], which FillViewPopup and
  // PopUpChanged both depend on. A storey without a match keeps "?" as its name.
  for (const SFramePrintViews::SEntry& e : data_.views.entries) {
    std::string name = "?";
    for (const SFramePrintDlgData::SStory& s : data_.stories)
      if (s.index == Int16(e.story)) name = s.name;
    floors_.AppendItem();
    const short row = floors_.GetItemCount();
    floors_.SetTabItemText(row, 1, std::to_string(e.story) + ". " + name);
    floors_.SetTabItemText(row, 2, ViewText(e.view));
  }
  if (floors_.GetItemCount() > 0) {
    floors_.SelectItem(1);
    floors_.SetOnTabItem(2, &viewPopup_);
    FillViewPopup();
  } else {
    viewPopup_.Hide();
  }
  if (data_.views.useViews)
    floors_.Enable();
  else
    floors_.Disable();
}

// Rebuilds the popup for the selected floor, offering only the views of that storey. Item 1 is
// "unknown" and has no counterpart in popupViews_, so item n from 2 on stands for popupViews_[n -
// 2]; the two must be filled together.
void CFramePrintDlg::FillViewPopup() {
  viewPopup_.DeleteAllItems();
  popupViews_.clear();
  viewPopup_.AppendItem(services_.Str(kStrUnknownView));
  const short row = floors_.GetSelectedItem();
  if (row < 1 || std::size_t(row) > data_.views.entries.size()) return;
  const SFramePrintViews::SEntry& entry = data_.views.entries[std::size_t(row) - 1];
  // Stays at the "unknown" item when the entry's view is null or not among this storey's views.
  short selected = 1;
  for (const SFramePrintDlgData::SView& v : data_.viewMap) {
    if (v.story != Int16(entry.story)) continue;
    viewPopup_.AppendItem(v.text);
    popupViews_.push_back(v.guid);
    if (v.guid == entry.view) selected = viewPopup_.GetItemCount();
  }
  viewPopup_.SelectItem(selected);
}

// An exception while filling closes the dialog as cancelled, so the user cannot confirm
// half-filled controls.
void CFramePrintDlg::PanelOpened(const DG::PanelOpenEvent&) {
  help_.OnOpened(*this);
  try {
    Open();
  } catch (const std::exception& e) {
    services_.LogException(e, "CFramePrintDlg::PanelOpened");
    ForceClose(DG::Cancel);
  } catch (...) {
    LogPanelFailure(services_, nullptr, "CFramePrintDlg::PanelOpened");
    ForceClose(DG::Cancel);
  }
}

void CFramePrintDlg::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) {
  GuardPanelCall(services_, "print dialog: floor chosen", [&] { FillViewPopup(); });
}

void CFramePrintDlg::PopUpChanged(const DG::PopUpChangeEvent& ev) {
  if (ev.GetSource() != &viewPopup_) return;
  GuardPanelCall(services_, "print dialog: view chosen", [&] {
    const short row = floors_.GetSelectedItem();
    const short at = viewPopup_.GetSelectedItem();
    // The first entry ("Unknown") changes nothing.
    if (row < 1 || std::size_t(row) > data_.views.entries.size() || at < 2 ||
        std::size_t(at - 1) > popupViews_.size())
      return;
    SFramePrintViews::SEntry& entry = data_.views.entries[std::size_t(row) - 1];
    // With two views listed, item 3 reads popupViews_[1]. The choice is stored in the data at
    // once, not at OK, and Confirm later checks these entries.
    entry.view = popupViews_[std::size_t(at) - 2];
    floors_.SetTabItemText(row, 2, ViewText(entry.view));
  });
}

void CFramePrintDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  if (ev.GetSource() != &useViews_) return;
  GuardPanelCall(services_, "print dialog: views", [&] {
    data_.views.useViews = useViews_.IsChecked();
    if (data_.views.useViews)
      floors_.Enable();
    else
      floors_.Disable();
  });
}

void CFramePrintDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  // This only asks for the close; PanelCloseRequested can still refuse it when Confirm fails.
  if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
  if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
}

// Checks the input and copies the controls into data_; false keeps the dialog open. Some fields
// are already written when a later check fails, so the data is complete only after true is
// returned.
bool CFramePrintDlg::Confirm() {
  data_.views.useViews = useViews_.IsChecked();
  if (data_.views.useViews) {
    // Floors without a view are gathered into one message, a line each, instead of stopping at the
    // first. They matter only while views are in use.
    std::string missing;
    for (const SFramePrintViews::SEntry& e : data_.views.entries)
      if (IsNullGuid(e.view)) {
        if (!missing.empty()) missing += "\n";
        missing += services_.Format(kStrViewUndefined, int(e.story));
      }
    if (!missing.empty()) {
      kl::InfoBox("%s", missing.c_str());
      return false;
    }
  }
  data_.update = update_.IsChecked();
  data_.print = print_.IsSelected();
  // Runs only when layouts are to be made and a callback is set, ahead of reading the master
  // names.
  if (!data_.print && data_.ensureMasters) data_.ensureMasters();
  const std::string layoutTemplate = layoutName_.GetText();
  // The element ID placeholder is required for printing too, not just for layouts.
  if (layoutTemplate.find(kPlaceholderElemId) == std::string::npos) {
    kl::InfoBox("%s", services_.Str(kStrElemIdNeeded).c_str());
    return false;
  }
  data_.layoutTemplate = layoutTemplate;
  data_.landName = ChosenMaster(masterLand_, data_.defaultLand);
  data_.portName = ChosenMaster(masterPort_, data_.defaultPort);
  // The cap is applied while the value is still unsigned, so the conversion to Int32 cannot
  // overflow.
  data_.scale = Int32(std::min<UInt32>(scale_.GetValue(), kMaxScale));
  return true;
}

void CFramePrintDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // Cancelling skips the checks and leaves the request as it came.
  if (!ev.IsAccepted()) return;
  // Starts as false so that the close is accepted only if Confirm ran through and returned true.
  bool ok = false;
  GuardPanelCall(services_, "print dialog: OK", [&] { ok = Confirm(); });
  *accepted = ok;
}

bool RunPrintDlg(const CFrameServices& services, SFramePrintDlgData& data) {
  CFramePrintDlg dialog(services, data);
  return dialog.Invoke();
}
