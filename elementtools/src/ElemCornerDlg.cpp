// The corner dialog: the popups of the corners, the shown corner's settings and XML
// text, the checks on an edited corner, and the list commands.
#include "ElementTools/ElemCornerDlg.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Program.hpp"
#include "ElemTypes/TypeFiles.hpp"
#include "ElementTools/TypeDlgClose.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/CharCodes.hpp"

namespace {

constexpr const char* kHelpAnchor = "spdlgcorner";
constexpr Int32 kStrReadFailed = 12;   // "Reading xml-file %s failed: Line %d column %d."
constexpr Int32 kStrEmptyList = 16;    // "Empty"
constexpr Int32 kStrNone = 76;         // "None"
constexpr Int32 kStrAskDeleted = 183;  // "Item(s) deleted, save changed list and close the dialog?"
constexpr Int32 kIdMaxBytes = 31;
constexpr Int32 kBoldStyle = 16;
constexpr Int32 kMsgOkCancel = 1;
constexpr Int32 kAnswerOk = 1;

using kl::CAcadItemAnchors;
constexpr UInt8 kR = CAcadItemAnchors::kFromRight;
constexpr UInt8 kB = CAcadItemAnchors::kFromBottom;
using Dlg = CFrameElemCornerDlg;
// The row of zeros closes the table, so a new item's row goes before it.
constexpr kl::CAcadItemAnchor kAnchors[] = {
    {Dlg::kOk, kR | kB, kR | kB},       {Dlg::kCancel, kR | kB, kR | kB}, {Dlg::kCorners, 0, kR},
    {Dlg::kDuplicate, 0, kR},           {Dlg::kAdd, 0, kR},               {Dlg::kSeparator, 0, kR},
    {Dlg::kLearn, 0, kR},               {Dlg::kOther, 0, kR},             {Dlg::kLocal, 0, kR},
    {Dlg::kId, 0, kR},                  {Dlg::kDelete, kR, kR},           {Dlg::kSaveAs, kR, kR},
    {Dlg::kXml, 0, kR | kB},            {Dlg::kStatus, kB, kR | kB},      {0, 0, 0},
};

// A missing attribute comes back as empty text, so callers treat "not there" and "empty" alike and
// never build a string from null.
std::string AttrOf(const XMLItem& node, const char* name) {
  const char* value = node.GetAttr(name);
  return value != nullptr ? value : "";
}

// The lookup decides between changing and adding, so the attribute can be set whether or not the
// node already has it.
void PutAttr(XMLItem& node, const char* name, const char* value) {
  if (node.GetAttr(name) != nullptr)
    node.SetAttr(value, name, name);
  else
    node.AddAttr(name, value);
}

// The node as the dialog shows it: formatted, one element per line, as UTF-8.
std::string NodeText(const XMLItem& node) {
  // The buffer belongs to this function: it is copied into a string during conversion and then
  // released with free. A null buffer gives empty text.
  char* text = XMLItem::ToText(node, true);
  if (text == nullptr) return std::string();
  std::string utf8 = MbsToUtf8(text);
  std::free(text);
  return utf8;
}


// The corner last chosen in the dialog, chosen again when it opens.
struct SLastCornerEntry {
  std::string id;
};
}  // namespace

// The text lives in the program-wide store, so it outlasts the dialog object. PanelCloseRequested
// writes it and PanelOpened reads it.
std::string& CFrameElemCornerDlg::LastCornerId() { return Program().Get<SLastCornerEntry>().id; }

CFrameElemCornerDlg::CFrameElemCornerDlg(const CFrameServices& services, CFrameElemCorners& corners,
                                         const SFrameCornerPick& pick, const ElemCornersSave* save)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kElemCornerDlgRes),
      services_(services),
      corners_(corners),
      pick_(pick),
      save_(save),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      cornerPopup_(*this, kCorners),
      new_(*this, kNew),
      duplicate_(*this, kDuplicate),
      delete_(*this, kDelete),
      load_(*this, kLoad),
      add_(*this, kAdd),
      saveAs_(*this, kSaveAs),
      separator_(*this, kSeparator),
      settingsText_(*this, kSettingsText),
      learn_(*this, kLearn),
      otherText_(*this, kOtherText),
      otherPopup_(*this, kOther),
      local_(*this, kLocal),
      idText_(*this, kIdText),
      id_(*this, kId, kIdMaxBytes),
      xml_(*this, kXml, kXmlMaxChars),
      status_(*this, kStatus),
      enable_(*this, kEnable) {
  SetGrowType(DG::GrowType::HVGrow);
  anchors_.Init(kAnchors, *this, 0, 0);
  FillSplitButton(delete_, nullptr, nullptr);
  settingsText_.SetFontStyle(kBoldStyle);
  // The panel and its items are registered separately. An item left out of the second call would
  // not reach the handlers below, so a new control that must react has to be added there.
  observed_.Add(static_cast<DG::PanelObserver&>(*this), static_cast<DG::Panel&>(*this));
  observed_.Add(*this, ok_, cancel_, new_, duplicate_, load_, add_, saveAs_, learn_, delete_, cornerPopup_, otherPopup_,
                id_, xml_, local_, enable_);
}

CFrameElemCornerDlg::~CFrameElemCornerDlg() = default;

void CFrameElemCornerDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "corner dialog opened", [&] {
    FillPopups(LastCornerId(), true);
    UpdateStates(false, false, false);
    // Written after the controls are filled. The calls above pass no read flag, so they leave the
    // status line alone.
    if (corners_.FileUnparsed())
      status_.SetText("The file " + CFrameElemCorners::GetCornersXmlPath(services_) +
                      " did not load; it is left as it is.");
  });
  help_.OnOpened(*this);
}

void CFrameElemCornerDlg::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(services_, "corner dialog resized", [&] { anchors_.Apply(*this, nullptr, true); });
}

// Builds both popups from the same list, so list index i is entry i + 1 in each. The second popup
// has one more entry, "None", at the end: with three corners it is entry 4.
void CFrameElemCornerDlg::FillPopups(const std::string& id, bool show) {
  const auto& list = corners_.corners;
  const Int32 count = static_cast<Int32>(list.size());
  // At least one slot, because an empty list still shows the "Empty" entry.
  kl::CAcadIconListData ids(kl::CAcadIconListData::kIconSlot1, std::max<Int32>(count, 1));
  kl::CAcadIconListData others(kl::CAcadIconListData::kIconSlot1, count + 1);
  Int32 entry = 0;
  for (Int32 i = 0; i < count; ++i) {
    const std::string cornerId = CFrameElemCorners::IdOf(list[static_cast<std::size_t>(i)]->node);
    ids.SetItem(i, cornerId.c_str(), 0, 0);
    others.SetItem(i, cornerId.c_str(), 0, 0);
    // Entries count from 1, so 0 can mean "not found" until the loop ends. If two corners share
    // the ID, the later one wins.
    if (cornerId == id) entry = i + 1;
  }
  if (count == 0) ids.SetItem(0, services_.Str(kStrEmptyList).c_str(), 0, 0);
  others.SetItem(count, services_.Str(kStrNone).c_str(), 0, 0);
  ids.SetToControl(cornerPopup_);
  others.SetToControl(otherPopup_);
  // An unknown or empty ID falls back to the first entry, which is "Empty" when there are no
  // corners.
  if (entry == 0) entry = 1;
  cornerPopup_.SetValue(entry);
  Int32 other = count + 1;
  if (count > 0) {
    // The second popup follows the corner chosen in the first. An empty or unknown "otherid"
    // leaves it on "None".
    const std::string otherId = AttrOf(list[static_cast<std::size_t>(entry - 1)]->node, "otherid");
    std::size_t index = 0;
    if (!otherId.empty() && corners_.FindCorner(otherId.c_str(), false, nullptr, &index) != nullptr)
      other = static_cast<Int32>(index) + 1;
  }
  otherPopup_.SetValue(other);
  // Without show, shown_ and the edit fields stay as they are. UpdateStates relies on this to
  // refresh the popups while the user is typing.
  if (show) SelectCorner();
}

bool CFrameElemCornerDlg::SelectCorner() {
  const Int32 entry = cornerPopup_.GetValue();
  const auto& list = corners_.corners;
  // An empty list has its popup on entry 1, and 1 is greater than the size 0, so the "Empty" entry
  // lands here and clears the fields.
  if (entry < 1 || static_cast<std::size_t>(entry) > list.size()) {
    shown_ = nullptr;
    local_.SetState(false);
    otherPopup_.SetValue(1);
    id_.SetText("");
    xml_.SetText("");
    UpdateStates(false, false, false);
    return false;
  }
  // shown_ points to the same corner object as the list, so later changes to its node change the
  // edited list directly.
  shown_ = list[static_cast<std::size_t>(entry - 1)];
  const XMLItem& node = shown_->node;
  local_.SetState(CFrameElemCorners::IsLocal(node));
  const std::string otherId = AttrOf(node, "otherid");
  Int32 other = static_cast<Int32>(list.size()) + 1;  // "None"
  if (!otherId.empty()) {
    std::size_t index = 0;
    other = corners_.FindCorner(otherId.c_str(), false, nullptr, &index) != nullptr ? static_cast<Int32>(index) + 1 : 1;
  }
  otherPopup_.SetValue(other);
  // Nodes hold multi-byte text and the controls UTF-8. TextEditChanged converts the other way when
  // the ID is typed.
  id_.SetText(MbsToUtf8(AttrOf(node, "id").c_str()));
  UpdateStates(true, false, false);
  return true;
}

// Passing null instead of a new node has the corner checked as it stands. With no corner shown
// there is nothing to check, and the result is true.
bool CFrameElemCornerDlg::CheckShownId(std::string& error) {
  error.clear();
  return shown_ == nullptr || corners_.SetCornerXml(*shown_, nullptr, error);
}

// Parses the edited text and hands the result to SetCornerXml. Text that does not parse returns
// before that, so the shown corner keeps its node.
bool CFrameElemCornerDlg::ApplyXmlText(std::string& error) {
  error.clear();
  const std::string text = Utf8ToMbs(xml_.GetText().substr(0, kXmlMaxChars).c_str());
  XMLParseStatus status;
  XMLItem parsed = XMLItem::Parse(text.c_str(), nullptr, &status);
  if (parsed.IsEmpty() || status.error != kXmlOk) {
    // The file name in the message stays empty because the text comes from the edit field.
    error = services_.Format(kStrReadFailed, "", static_cast<int>(status.line), static_cast<int>(status.column));
    return false;
  }
  // Without a shown corner the text is tried on a temporary corner made from the new-corner
  // template, which is dropped on return, so the list is not touched.
  if (shown_ == nullptr) {
    CFrameElemCorners::COwnCorner fresh;
    fresh.node = XMLItem::Parse(CFrameElemCorners::kNewCornerText);
    return corners_.SetCornerXml(fresh, &parsed, error);
  }
  return corners_.SetCornerXml(*shown_, &parsed, error);
}

// The flags say which way data moves: rewrite takes the node into the text field, read takes the
// text into the node, and refill rebuilds the popups. Callers set rewrite or read, not both, so
// typed XML is not replaced under the user's cursor.
void CFrameElemCornerDlg::UpdateStates(bool rewrite, bool read, bool refill) {
  bool ok = true;
  std::string messages;
  if (shown_ != nullptr) {
    if (rewrite) xml_.SetText(NodeText(shown_->node));
    if (read) ok = ApplyXmlText(messages);
  }
  // Runs after the read, so an ID changed in the XML text already appears in the popups.
  if (refill) FillPopups(shown_ != nullptr ? CFrameElemCorners::IdOf(shown_->node) : std::string(), false);
  // Only a read touches the status line, clearing it when the text passes. Other calls keep an
  // earlier message, such as the one from PanelOpened.
  if (read || !messages.empty()) status_.SetText(messages);
  // Without a read ok is still true, so this call switches OK on. A caller with its own verdict
  // must set OK after it.
  ok_.SetStatus(ok);
  duplicate_.SetStatus(shown_ != nullptr);
  delete_.SetStatus(shown_ != nullptr);
  // The fields open for editing only when a corner is shown and the enable box is ticked.
  const bool editing = shown_ != nullptr && enable_.IsChecked();
  for (DG::Item* item : {static_cast<DG::Item*>(&learn_), static_cast<DG::Item*>(&otherPopup_),
                         static_cast<DG::Item*>(&local_), static_cast<DG::Item*>(&id_), static_cast<DG::Item*>(&xml_)})
    item->SetStatus(editing);
}

// Commands report through message_, which is emptied first and shown last, so each click replaces
// the previous text, if only with an empty one.
void CFrameElemCornerDlg::RunClick(const char* where, const std::function<void()>& command) {
  message_.clear();
  GuardPanelCall(services_, where, command);
  GuardPanelCall(services_, where, [&] {
    UpdateStates(false, false, false);
    status_.SetText(message_);
  });
}

void CFrameElemCornerDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  const DG::Item* source = ev.GetSource();
  // OK and Cancel only post a close request. The checks and the saving happen in
  // PanelCloseRequested, which can still keep the dialog open.
  if (source == &ok_) {
    PostCloseRequest(DG::Accept);
    return;
  }
  if (source == &cancel_) {
    PostCloseRequest(DG::Cancel);
    return;
  }
  RunClick("corner dialog button", [&] {
    if (source == &new_ || source == &duplicate_) {
      // With nothing shown, Duplicate would pass null to NewCorner, which is how New asks for a
      // corner.
      if (source == &duplicate_ && shown_ == nullptr) return;
      const auto corner = corners_.NewCorner(source == &duplicate_ ? shown_.get() : nullptr);
      FillPopups(CFrameElemCorners::IdOf(corner->node), true);
      // The new corner is ready for editing: the UpdateStates call at the end of RunClick reads
      // this box and switches the fields on.
      enable_.Check();
    } else if (source == &delete_) {
      DeleteCorner();
    } else if (source == &load_ || source == &add_) {
      // The ID is remembered as text, because FillPopups finds the corner again by ID. If it is
      // gone after the import, the first entry is shown.
      const std::string before = shown_ != nullptr ? CFrameElemCorners::IdOf(shown_->node) : std::string();
      const ETypeFileResult result = ImportCorners(corners_, source == &load_, message_);
      if (result == ETypeFileResult::Done) FillPopups(before, true);
    } else if (source == &saveAs_) {
      ExportCorners(corners_, message_);
    } else if (source == &learn_) {
      if (shown_ == nullptr) return;
      // Holds an environment that CreateIfNone may have to make, so it must live until LearnCorner
      // returns.
      std::unique_ptr<CFrameOpEnv> own;
      LearnCorner(CFrameOpEnv::CreateIfNone(own, services_, true).Context(), shown_.get(), pick_);
      FillPopups(CFrameElemCorners::IdOf(shown_->node), true);
    }
  });
}

void CFrameElemCornerDlg::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  // Only the "delete all" entry is handled here. A plain click on the button arrives in
  // ButtonClicked.
  if (ev.GetSource() != &delete_ || ev.GetSelectedItem() != kDeleteAll) return;
  RunClick("corner dialog delete all", [&] { DeleteAll(); });
}

void CFrameElemCornerDlg::DeleteCorner() {
  if (shown_ == nullptr) return;
  auto& list = corners_.corners;
  // Searched by pointer and not by ID, so a corner with a duplicate ID cannot be taken for the
  // shown one.
  const auto at = std::find(list.begin(), list.end(), shown_);
  if (at == list.end()) return;
  const std::size_t index = static_cast<std::size_t>(at - list.begin());
  list.erase(at);
  deleted_ = true;
  // Only fills the popups. The entry to show is set next, and until SelectCorner runs shown_ still
  // points to the removed corner.
  FillPopups(std::string(), false);
  // Shows the corner that moved into the gap, or the new last one. Deleting index 2 of three
  // leaves two, so min(2, 1) + 1 gives entry 2.
  cornerPopup_.SetValue(list.empty() ? 1 : static_cast<Int32>(std::min(index, list.size() - 1)) + 1);
  SelectCorner();
}

void CFrameElemCornerDlg::DeleteAll() {
  // A deletion like any other: OK asks before the emptied list is saved.
  deleted_ = deleted_ || !corners_.corners.empty();
  corners_.corners.clear();
  // With the list empty this puts in the "Empty" entry, and SelectCorner then resets shown_ and
  // clears the fields.
  FillPopups(std::string(), false);
  SelectCorner();
}

void CFrameElemCornerDlg::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  GuardPanelCall(services_, "corner dialog popup", [&] {
    if (ev.GetSource() == &cornerPopup_) {
      SelectCorner();
    } else if (ev.GetSource() == &otherPopup_ && shown_ != nullptr) {
      const Int32 entry = otherPopup_.GetValue();
      const auto& list = corners_.corners;
      // The "None" entry lies one past the list, so it fails the range test and stores an empty
      // "otherid". With three corners, entry 4 does this.
      const std::string other = entry >= 1 && static_cast<std::size_t>(entry) <= list.size()
                                    ? CFrameElemCorners::IdOf(list[static_cast<std::size_t>(entry - 1)]->node)
                                    : std::string();
      PutAttr(shown_->node, "otherid", other.c_str());
      UpdateStates(true, false, false);
    }
  });
}

void CFrameElemCornerDlg::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  GuardPanelCall(services_, "corner dialog text", [&] {
    if (ev.GetSource() == &id_ && shown_ != nullptr) {
      // The typed ID goes into the node before it is checked, so a bad one stays there. OK is
      // switched off below, and AllowClose checks again.
      PutAttr(shown_->node, "id", Utf8ToMbs(id_.GetText().c_str()).c_str());
      // Must come before the check: this call switches OK on, and the result of the check then has
      // the last word.
      UpdateStates(true, false, true);
      // The ID typed gets the checks an edited text gets; OK waits for them.
      std::string error;
      const bool ok = CheckShownId(error);
      status_.SetText(error);
      ok_.SetStatus(ok);
    } else if (ev.GetSource() == &xml_) {
      // Here the text is the source, so it is read into the node and not rewritten.
      UpdateStates(false, true, true);
    }
  });
}

void CFrameElemCornerDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  GuardPanelCall(services_, "corner dialog check", [&] {
    if (ev.GetSource() == &local_ && shown_ != nullptr) {
      PutAttr(shown_->node, "local", local_.IsChecked() ? "1" : "0");
      UpdateStates(true, false, false);
    } else if (ev.GetSource() == &enable_) {
      UpdateStates(false, false, false);
    }
  });
}

// Asks and checks in turn: deletions, every ID, the file that did not load, then the save. The
// first refusal keeps the dialog open.
bool CFrameElemCornerDlg::AllowClose() {
  if (deleted_ && kl::MsgBox(kMsgOkCancel, services_.Str(kStrAskDeleted).c_str(), nullptr) != kAnswerOk) return false;
  // Every corner's ID once more: one left bad by a typed ID would be lost at the next load.
  for (const auto& corner : corners_.corners) {
    std::string error;
    if (!corners_.SetCornerXml(*corner, nullptr, error)) {
      FillPopups(CFrameElemCorners::IdOf(corner->node), false);
      // Set by position, because the lookup by ID in FillPopups could stop at another corner when
      // the bad ID is a duplicate.
      cornerPopup_.SetValue(static_cast<Int32>(std::find(corners_.corners.begin(), corners_.corners.end(), corner) -
                                               corners_.corners.begin()) +
                            1);
      SelectCorner();
      status_.SetText(error);
      // SelectCorner has just switched OK on through UpdateStates, so it is disabled only now.
      ok_.Disable();
      return false;
    }
  }
  if (!ConfirmCloseOverUnloadedFile(corners_.FileUnparsed(), CFrameElemCorners::GetCornersXmlPath(services_))) return false;
  ClearFocus();
  // The result of the save decides whether the dialog may close.
  return SaveOnClose(save_, status_);
}

void CFrameElemCornerDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  GuardPanelCall(services_, "corner dialog closed", [&] {
    // Done before the accept test, so the corner is remembered after Cancel too.
    LastCornerId() = shown_ != nullptr ? CFrameElemCorners::IdOf(shown_->node) : std::string();
  });
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  // Starts as false, so a call that ends without a verdict leaves the dialog open.
  bool allow = false;
  GuardPanelCall(services_, "corner dialog closed", [&] { allow = AllowClose(); });
  *accepted = allow;
}

bool RunElemCornerDialog(const CFrameServices& services, CFrameElemCorners& list, const SFrameCornerPick& pick) {
  // The dialog works on the list handed to this function and keeps only a pointer to save. That is
  // enough, because Invoke returns before the parameters go away.
  return RunElemCornerDlg(list, [&services, &pick](CFrameElemCorners& edited, const ElemCornersSave& save) {
    CFrameElemCornerDlg dlg(services, edited, pick, &save);
    return dlg.Invoke();
  });
}
