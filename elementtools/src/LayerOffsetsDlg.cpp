// The layer offsets dialog: the popup of the list's groups, the rows of the group
// shown, the checks on an edited ID and the core layer's offsets, the list commands.
#include "ElementTools/LayerOffsetsDlg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "ElemTypes/TypeFiles.hpp"
#include "ElementTools/TypeDlgClose.hpp"
#include "Elements/LayerOffsetsApply.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// Lets the user edit groups of per-side layer offsets in a modal dialog, writing straight into the
// list it is given. FillPopup takes a snapshot of the list's groups for the popup, and ShowGroup
// builds one row of controls per item of the chosen group. The rows hold references into that
// group, so an edit changes the group at once, and Validate then sets the status line and the OK
// button. Accepting goes through AllowClose, which asks its questions and saves;
// RunLayerOffsetsDialog wraps it all in a callback for the element code.
constexpr const char* kHelpAnchor = "spdlgelemlayeroff";
constexpr Int32 kStrEmpty = 16;        // "Empty"
constexpr Int32 kStrCopy = 167;        // " - Copy"
constexpr Int32 kStrIdUsed = 171;      // "ID %s is already used. Please edit the ID."
constexpr Int32 kStrHint = 182;        // "All offsets are relative to core layer. ..."
constexpr Int32 kStrAskDeleted = 183;  // "Item(s) deleted, save changed list and close the dialog?"
constexpr Int32 kStrCoreOffset = 305;  // "WARNING: Giving offset to core-layer is not recommended. ..."
constexpr Int32 kIdMaxBytes = 63;
// Bounds the search for a free copy name in DuplicateGroup, so the loop ends however many names
// are taken.
constexpr int kCopyTries = 9999;
// An offset counts on the core layer above this, in model units.
constexpr double kCoreOffsetMin = 0.0001;
constexpr Int32 kBoldStyle = 16;
constexpr Int32 kMsgOkCancel = 1;
constexpr Int32 kAnswerOk = 1;

// Passed as the right edge of the row's text, not as its width. The last side ends at 335 + 50 +
// 50 = 435, just inside it.
constexpr short kRowWidth = 440;
constexpr short kRowTextLeft = 5;
constexpr short kRowTextHeight = 20;
constexpr short kSideDown = 22;
constexpr short kSideHeight = 20;
// Indexed by Side, in the same order as kSideCaptions. A side takes 100 units, check box then
// edit, and the next starts 110 further on: the left side covers 5 to 105 and the right one starts
// at 115.
constexpr short kSideLeft[4] = {5, 115, 225, 335};
constexpr short kSideCheckWidth = 50;
constexpr short kSideEditWidth = 50;
constexpr const char* kSideCaptions[4] = {"L", "R", "B", "T"};

// OK, Cancel and the status line keep their distance from the left and the bottom.
constexpr kl::CAcadItemAnchor kAnchors[] = {
    {CFrameCustomLayerOffsetsDlg::kOk, kl::CAcadItemAnchors::kFromBottom, kl::CAcadItemAnchors::kFromBottom},
    {CFrameCustomLayerOffsetsDlg::kCancel, kl::CAcadItemAnchors::kFromBottom, kl::CAcadItemAnchors::kFromBottom},
    {CFrameCustomLayerOffsetsDlg::kStatus, kl::CAcadItemAnchors::kFromBottom, kl::CAcadItemAnchors::kFromBottom},
    {0, 0, 0},
};

// The title line for the list: the first for the edge list, the second for openings.
std::string TitleLine(const std::string& title, bool opening) {
  // The dialog's title holds both texts with a line break between them: "Edges\nOpenings" gives
  // "Edges" for the edge list and "Openings" for openings. A title without a break serves both
  // lists unchanged.
  const std::size_t eol = title.find('\n');
  if (eol == std::string::npos) return title;
  return opening ? title.substr(eol + 1) : title.substr(0, eol);
}

}  // namespace

// --- a row ---------------------------------------------------------------------------

CFrameCustomLayerOffsetsDlg::CSingleLayerUI::CSingleLayerUI(CFrameCustomLayerOffsetsDlg& dialog, std::size_t index,
                                                            CFrameCustomLayerOffsets::SOffsetItem& item)
    : dialog_(dialog),
      item_(item),
      text_(dialog, DG::Rect(kRowTextLeft, static_cast<short>(kRowTop + kRowPitch * index), kRowWidth,
                             static_cast<short>(kRowTop + kRowPitch * index + kRowTextHeight))) {
  // The type is cut at 300 bytes by the format, so the number, the closing parenthesis and the
  // terminator fit into the 400 bytes whatever the type's length.
  char text[400];
  std::snprintf(text, sizeof text, "Layer number %d (%.300s)", item.layerIndex, item.layerType.c_str());
  text_.SetText(text);
  text_.SetFontStyle(kBoldStyle);
  // The sides stand 22 units below the top of the row's text, which is 20 high, leaving a gap of
  // 2.
  const short top = static_cast<short>(kRowTop + kRowPitch * index + kSideDown);
  for (int side = kLeft; side <= kTop; ++side) {
    const short left = kSideLeft[side];
    checks_[side] = std::make_unique<DG::CheckBox>(
        dialog, DG::Rect(left, top, static_cast<short>(left + kSideCheckWidth), static_cast<short>(top + kSideHeight)));
    checks_[side]->SetText(kSideCaptions[side]);
    const short editLeft = static_cast<short>(left + kSideCheckWidth);
    offsets_[side] = std::make_unique<DG::LengthEdit>(
        dialog,
        DG::Rect(editLeft, top, static_cast<short>(editLeft + kSideEditWidth), static_cast<short>(top + kSideHeight)));
    // A reference into the group's item, not a copy; item_ is already bound by the initializer
    // list, so ItemSide can be used here.
    const CFrameCustomLayerOffsets::SSide& values = ItemSide(static_cast<Side>(side));
    checks_[side]->SetState(values.is);
    offsets_[side]->SetValue(values.off);
    // The dialog is attached after the state and the value are set, so filling a new row cannot
    // reach the dialog as if the user had edited it.
    checks_[side]->Attach(static_cast<DG::CheckItemObserver&>(dialog));
    offsets_[side]->Attach(static_cast<DG::RealEditObserver&>(dialog));
  }
}

// The body runs before the unique_ptrs release the controls, so the dialog is detached while they
// still exist. The dialog itself must still be alive here.
CFrameCustomLayerOffsetsDlg::CSingleLayerUI::~CSingleLayerUI() {
  for (int side = kLeft; side <= kTop; ++side) {
    checks_[side]->Detach(static_cast<DG::CheckItemObserver&>(dialog_));
    offsets_[side]->Detach(static_cast<DG::RealEditObserver&>(dialog_));
  }
}

// Hands out the side inside the group's own item, so writing through the result edits the list.
// The default branch stands for kTop and also gives the function a result for every value.
CFrameCustomLayerOffsets::SSide& CFrameCustomLayerOffsetsDlg::CSingleLayerUI::ItemSide(Side side) {
  switch (side) {
    case kLeft:
      return item_.left;
    case kRight:
      return item_.right;
    case kBottom:
      return item_.bottom;
    default:
      return item_.top;
  }
}

// --- the dialog ----------------------------------------------------------------------

CFrameCustomLayerOffsetsDlg::CFrameCustomLayerOffsetsDlg(const CFrameServices& services, CFrameCustomLayerOffsets& list,
                                                         const LayerOffsetsSave* save)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kLayerOffsetsDlgRes),
      services_(services),
      list_(list),
      save_(save),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      groups_(*this, kGroups),
      local_(*this, kLocal),
      new_(*this, kNew),
      duplicate_(*this, kDuplicate),
      delete_(*this, kDelete),
      load_(*this, kLoad),
      add_(*this, kAdd),
      saveAs_(*this, kSaveAs),
      separator_(*this, kSeparator),
      idText_(*this, kIdText),
      id_(*this, kId, kIdMaxBytes),
      status_(*this, kStatus) {
  anchors_.Init(kAnchors, *this, 0, 0);
  // These two stay disabled: nothing here enables them, and neither is among the observed items
  // below.
  local_.Disable();
  new_.Disable();
  status_.SetText(services_.Str(kStrHint));
  observed_.Add(static_cast<DG::PanelObserver&>(*this), static_cast<DG::Panel&>(*this));
  // The check boxes and edits of the rows are not listed, because each row attaches its own
  // controls when built and detaches them when dropped.
  observed_.Add(*this, ok_, cancel_, duplicate_, delete_, load_, add_, saveAs_, groups_, id_);
}

CFrameCustomLayerOffsetsDlg::~CFrameCustomLayerOffsetsDlg() {
  // The rows detach themselves from the dialog in their destructors, so they go first, while the
  // dialog's members and observer bases are whole, whatever the order in which the members are
  // declared.
  rows_.clear();
}

void CFrameCustomLayerOffsetsDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "layer offsets dialog opened", [&] {
    SetTitle(TitleLine(GetTitle(), list_.opening));
    // Replaces the hint set by the constructor. FillPopup and ShowGroup leave the status line
    // alone, so whichever text stands here remains until an edit or a button changes it.
    if (list_.FileUnparsed()) status_.SetText("The file " + list_.FilePath() + " did not load; it is left as it is.");
    FillPopup(currentId, true);
  });
  help_.OnOpened(*this);
}

// Refills the popup and selects the group with this id. With show, the group is also displayed,
// and an unknown id falls back to the first group; without it, the rows and the ID edit stay as
// they are and the caller sees to them. For groups A, B, C and id "B", i is 1, entry becomes 2 and
// popupGroups_[1] is shown.
void CFrameCustomLayerOffsetsDlg::FillPopup(const std::string& id, bool show) {
  // Popup entries are numbered against this snapshot, so UserControlChanged finds the group the
  // user saw even when the list has changed since the last fill.
  popupGroups_ = list_.groups;
  // At least one slot, because an empty list still needs a place for the "Empty" entry.
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1,
                            std::max<Int32>(1, static_cast<Int32>(popupGroups_.size())));
  Int32 entry = 0;
  if (popupGroups_.empty()) {
    data.SetItem(0, services_.Str(kStrEmpty).c_str(), 0, 0);
  } else {
    for (std::size_t i = 0; i < popupGroups_.size(); ++i) {
      data.SetItem(static_cast<Int32>(i), popupGroups_[i]->id.c_str(), 0, 0);
      // Entries count from 1, which leaves 0 for "not found". If two groups carry the id, the
      // later one is selected; callers that mean one particular group set the entry by position
      // afterwards.
      if (popupGroups_[i]->id == id) entry = static_cast<Int32>(i) + 1;
    }
  }
  data.SetToControl(groups_);
  if (entry == 0 && show && !popupGroups_.empty()) entry = 1;
  groups_.SetValue(entry != 0 ? entry : 1);
  // An entry other than 0 implies a filled snapshot, so the index is valid. Null empties the
  // dialog: no rows and a blank ID.
  if (show) ShowGroup(entry != 0 ? popupGroups_[static_cast<std::size_t>(entry - 1)] : nullptr);
}

void CFrameCustomLayerOffsetsDlg::ShowGroup(const std::shared_ptr<COffsetGroup>& group) {
  // The rows go before shown_ changes. They refer to items of the old group, and after a deletion
  // shown_ can be the last owner of that group.
  rows_.clear();
  shown_ = group;
  id_.SetText(group != nullptr ? group->id : std::string());
  const std::size_t count = group != nullptr ? group->items.size() : 0;
  // The height follows the item count: three items give the base height plus three row pitches,
  // and no group gives the base height alone.
  SetClientHeight(static_cast<short>(kBaseHeight + kRowPitch * static_cast<short>(count)));
  // Rows keep references to elements of group->items, so nothing may add or remove items while
  // they are displayed. Rebuild them through ShowGroup after such a change.
  for (std::size_t i = 0; i < count; ++i) rows_.push_back(std::make_unique<CSingleLayerUI>(*this, i, group->items[i]));
  // Comes after the height is set, since the anchored items take their place from the new bottom
  // edge.
  anchors_.Apply(*this, nullptr, true);
}

// Puts at most one message on the status line. An ID used by another group comes first and
// disables OK; an offset on the core layer is only a warning and leaves OK enabled. With nothing
// to report, the line is cleared.
void CFrameCustomLayerOffsetsDlg::Validate() {
  std::string message;
  const std::string typed = id_.GetText();
  bool okEnabled = true;
  // A blank edit is no error, because TextEditChanged never stores a blank: the group still has
  // its last ID. The group shown is excluded by pointer, so it does not clash with itself.
  if (shown_ != nullptr && !typed.empty()) {
    const bool used = std::any_of(list_.groups.begin(), list_.groups.end(),
                                  [&](const auto& group) { return group != shown_ && group->id == typed; });
    if (used) {
      message = services_.Format(kStrIdUsed, typed.c_str());
      okEnabled = false;
    }
  }
  if (message.empty() && shown_ != nullptr) {
    // The core layer is the item with index 0; a group without one gets no warning.
    const auto core = std::find_if(shown_->items.begin(), shown_->items.end(),
                                   [](const CFrameCustomLayerOffsets::SOffsetItem& item) { return item.layerIndex == 0; });
    if (core != shown_->items.end()) {
      for (const CFrameCustomLayerOffsets::SSide* side : {&core->left, &core->right, &core->bottom, &core->top}) {
        // A side counts only when it is checked and its offset exceeds the limit in either
        // direction: -0.02 warns, 0.00005 does not, nor does 0.02 on an unchecked side.
        if (side->is && std::fabs(side->off) > kCoreOffsetMin) message = services_.Str(kStrCoreOffset);
      }
    }
  }
  status_.SetText(message);
  ok_.SetStatus(okEnabled);
}

void CFrameCustomLayerOffsetsDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "layer offsets dialog button", [&] {
    const DG::Item* source = ev.GetSource();
    if (source == &ok_) {
      // This only asks for the close. The checks and the save follow in PanelCloseRequested, which
      // can still refuse it.
      PostCloseRequest(DG::Accept);
      return;
    }
    if (source == &cancel_) {
      PostCloseRequest(DG::Cancel);
      return;
    }
    // Cleared before the command runs, so an old message does not outlive it and the import and
    // export can write their own.
    status_.SetText("");
    if (source == &duplicate_) DuplicateGroup();
    if (source == &delete_) DeleteGroup();
    if (source == &load_) ImportGroups(true);
    if (source == &add_) ImportGroups(false);
    if (source == &saveAs_) ExportGroups();
  });
}

void CFrameCustomLayerOffsetsDlg::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  GuardPanelCall(services_, "layer offsets dialog popup", [&] {
    if (ev.GetSource() != &groups_) return;
    const Int32 entry = groups_.GetValue();
    // The range check also covers the empty list: its "Empty" entry has number 1 while the
    // snapshot has size 0, so nothing is shown.
    if (entry >= 1 && static_cast<std::size_t>(entry) <= popupGroups_.size())
      ShowGroup(popupGroups_[static_cast<std::size_t>(entry - 1)]);
  });
}

void CFrameCustomLayerOffsetsDlg::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  GuardPanelCall(services_, "layer offsets dialog ID", [&] {
    if (ev.GetSource() != &id_ || shown_ == nullptr) return;
    const std::string typed = id_.GetText();
    // A cleared edit leaves the group with its last non-empty ID, so deleting the text to type a
    // new one never leaves the group unnamed.
    if (!typed.empty()) shown_->id = typed;
    // Renames the entry in the popup without showing the group again, which would rewrite the ID
    // edit while the user is typing in it.
    FillPopup(shown_->id, false);
    Validate();
  });
}

void CFrameCustomLayerOffsetsDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  GuardPanelCall(services_, "layer offsets dialog side", [&] {
    for (const auto& row : rows_) {
      for (int side = kLeft; side <= kTop; ++side) {
        DG::CheckBox& check = row->Check(static_cast<Side>(side));
        // The control is recognised by its address, so the loop finds both the row and the side
        // that the event belongs to.
        if (ev.GetSource() != &check) continue;
        const bool state = check.IsChecked();
        row->ItemSide(static_cast<Side>(side)).is = state;
        // Shift-click: the whole column, checks and items alike.
        if (SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift)) {
          // The new state of the clicked box is what spreads: unchecking "B" with Shift in the
          // second of four rows clears "B" in all four. The offsets keep their values.
          for (const auto& other : rows_) {
            other->Check(static_cast<Side>(side)).SetState(state);
            other->ItemSide(static_cast<Side>(side)).is = state;
          }
        }
        Validate();
        return;
      }
    }
  });
}

void CFrameCustomLayerOffsetsDlg::RealEditChanged(const DG::RealEditChangeEvent& ev) {
  GuardPanelCall(services_, "layer offsets dialog offset", [&] {
    for (const auto& row : rows_) {
      for (int side = kLeft; side <= kTop; ++side) {
        DG::LengthEdit& edit = row->Offset(static_cast<Side>(side));
        if (ev.GetSource() != &edit) continue;
        // Only the value is stored. The side's check stays as it is, so an offset can be entered
        // first and switched on later.
        row->ItemSide(static_cast<Side>(side)).off = edit.GetValue();
        Validate();
        return;
      }
    }
  });
}

// Appends a copy of the group shown and displays it. From "A" the copy is named "A - Copy", then
// "A - Copy2" if that is taken, and so on.
void CFrameCustomLayerOffsetsDlg::DuplicateGroup() {
  if (shown_ == nullptr) return;
  const std::string base = shown_->id + services_.Str(kStrCopy);
  const auto used = [this](const std::string& id) {
    return std::any_of(list_.groups.begin(), list_.groups.end(), [&id](const auto& group) { return group->id == id; });
  };
  std::string id = base;
  for (int n = 2; used(id) && n <= kCopyTries; ++n) id = base + std::to_string(n);
  auto copy = std::make_shared<COffsetGroup>(*shown_);
  copy->id = id;
  // The copy counts as the user's own group even when its source is built in.
  copy->builtIn = false;
  list_.groups.push_back(copy);
  FillPopup(id, false);
  // The copy was appended last, so its entry equals the list's size. This holds even if another
  // group has the same ID.
  groups_.SetValue(static_cast<Int32>(list_.groups.size()));
  ShowGroup(copy);
}

// Removes the group shown and displays the one that takes its place, or the new last one. Deleting
// index 2 of three leaves two groups, so min(2, 1) = 1 is shown as entry 2; deleting the sole
// group shows none.
void CFrameCustomLayerOffsetsDlg::DeleteGroup() {
  if (shown_ == nullptr) return;
  const auto at = std::find(list_.groups.begin(), list_.groups.end(), shown_);
  if (at == list_.groups.end()) return;
  const std::size_t index = static_cast<std::size_t>(at - list_.groups.begin());
  list_.groups.erase(at);
  // Makes AllowClose ask before the shortened list is saved.
  deleted_ = true;
  std::shared_ptr<COffsetGroup> next;
  if (!list_.groups.empty()) next = list_.groups[std::min(index, list_.groups.size() - 1)];
  FillPopup(next != nullptr ? next->id : std::string(), false);
  if (next != nullptr) groups_.SetValue(static_cast<Int32>(std::min(index, list_.groups.size() - 1)) + 1);
  ShowGroup(next);
}

void CFrameCustomLayerOffsetsDlg::ImportGroups(bool clear) {
  // Copied before the import, which may replace the groups. FillPopup then returns to the group
  // with this ID, or to the first one if it is gone.
  const std::string before = shown_ != nullptr ? shown_->id : currentId;
  std::string status;
  // The leading "::" picks the free function; without it the name would mean this method.
  const ETypeFileResult result = ::ImportGroups(list_, clear, status);
  if (result == ETypeFileResult::Cancelled) return;
  if (result == ETypeFileResult::Done) {
    if (clear) list_.Sort();  // as a load of the list's file leaves it: sorted, built-in groups last
    FillPopup(before, true);
    ok_.Enable();
  }
  // Written last and for failures too; only a cancelled file choice leaves the method earlier.
  status_.SetText(status);
}

void CFrameCustomLayerOffsetsDlg::ExportGroups() {
  std::string status;
  if (::ExportGroups(list_, status) != ETypeFileResult::Cancelled) status_.SetText(status);
}

// True lets the dialog close. The two questions come before the save, so a refusal writes nothing.
bool CFrameCustomLayerOffsetsDlg::AllowClose() {
  if (deleted_ && kl::MsgBox(kMsgOkCancel, services_.Str(kStrAskDeleted).c_str(), nullptr) != kAnswerOk) return false;
  if (!ConfirmCloseOverUnloadedFile(list_.FileUnparsed(), list_.FilePath())) return false;
  // Takes the focus from an edit still in use, so that its value can reach the group before the
  // list is saved.
  ClearFocus();
  return SaveOnClose(save_, status_);
}

void CFrameCustomLayerOffsetsDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // A cancelled or already refused close passes through without questions or a save.
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  // Starts as false, so if the guarded call ends early the dialog stays open.
  bool allow = false;
  GuardPanelCall(services_, "layer offsets dialog closed", [&] { allow = AllowClose(); });
  *accepted = allow;
}

bool RunLayerOffsetsDialog(const CFrameServices& services, CFrameCustomLayerOffsets& list, CFrameElemParent* element,
                           std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& selected) {
  // The callback is what the element code runs: it supplies the list to edit and the save step,
  // and this function supplies the dialog. It holds services by reference, so it must not outlive
  // this call.
  const LayerOffsetsDialog dialog = [&services](CFrameCustomLayerOffsets& edited,
                                                std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& chosen,
                                                const LayerOffsetsSave& save) {
    CFrameCustomLayerOffsetsDlg dlg(services, edited, &save);
    dlg.currentId = chosen != nullptr ? chosen->id : std::string();
    const bool ok = dlg.Invoke();
    // Set whether the dialog was accepted or cancelled; null when no group was shown.
    chosen = dlg.GroupShown();
    return ok;
  };
  return RunLayerOffsetsDlgForElement(list, element, selected, dialog);
}
