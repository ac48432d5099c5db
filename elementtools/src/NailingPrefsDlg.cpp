// The nailing dialog: the working copy and its items, the preset popup and the preset
// commands, the target element types, and the closing checks.
#include "ElementTools/NailingPrefsDlg.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Boards/Nailing.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "ElementTools/TypeDlgClose.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpText/CharCodes.hpp"

namespace {

using SSettings = CFrameNailingPresets::SSettings;
using Dlg = CFrameNailingPrefsDlg;

// Edits nailing settings in a modal dialog over record_, a working copy of the caller's settings.
// ShowRecord writes the record into the items; ReadItems reads it back, checks the ID and copies
// the record into the preset shown, so presets change as the user edits. The preset commands alter
// the list and then run both in that order. BuildTargets must come before ShowRecord, which
// matches the stored target types against its rows. On acceptance AllowClose reads the items again
// and saves the presets, and RunNailingPrefsDlg copies the record out.
constexpr const char* kHelpAnchor = "spdlgnailings";
constexpr Int32 kStrWriteFailed = 14;  // "Writing file %s failed."
constexpr Int32 kStrSaveAs = 50;       // "Save as"
constexpr Int32 kStrOpenFailed = 65;   // "Error opening file %s for reading."
constexpr Int32 kStrUnknown = 169;     // "Unknown"
constexpr Int32 kStrIdUsed = 171;      // "ID %s is already used. Please edit the ID."
constexpr Int32 kStrOpenFile = 172;    // "Open File"
constexpr Int32 kStrFilter = 174;      // "XML-files (*.xml)|*.xml|All (*.*)|*.*|"
constexpr Int32 kStrAskDeleted = 183;  // "Item(s) deleted, save changed list and close the dialog?"
constexpr Int32 kBoldStyle = 16;
constexpr Int32 kMsgOkCancel = 1;
constexpr Int32 kAnswerOk = 1;
// The id edit takes at most this many bytes (the record keeps 63 of them).
constexpr Int32 kIdEditMax = 64;
// Type ids listed are kept to this many bytes.
constexpr std::size_t kTypeIdMax = 127;
// Upper limit of the edit, applied again both when the record is shown and when it is read back.
constexpr UInt32 kForceNailMax = 99999;
// A file dialog answers into a buffer this large: a longer path comes back whole.
constexpr std::size_t kPathBufferSize = 4096;

// The length edits and the fields they edit, with their ranges (metres).
struct SLengthItem {
  short item;
  // A pointer to member, so ShowRecord and ReadItems can handle the length fields in one loop
  // instead of naming each.
  double SSettings::*field;
  double min, max;
};
constexpr double kLengthMax = 100.0;
// The constructor creates lengths_ from this table in order, so lengths_[i] always belongs to
// kLengths[i]. A further length needs only its row here, besides its item and field.
constexpr SLengthItem kLengths[] = {
    {Dlg::kMinDistPlankEdge, &SSettings::mindistplankedge, 0, kLengthMax},
    {Dlg::kMinDistNails, &SSettings::mindistnails, 0, kLengthMax},
    {Dlg::kMaxDistBoardToPlank, &SSettings::maxdistboardtoplank, 0, kLengthMax},
    {Dlg::kDistCheckNails, &SSettings::distchecknails, 0, kLengthMax},
    {Dlg::kMoveCenterRight, &SSettings::movecenterright, -1, 1},
    {Dlg::kMinDistMc, &SSettings::mindistmc, 0, 1},
    {Dlg::kSpacingLine, &SSettings::spacingline, 0, kLengthMax},
    {Dlg::kSpacingMid, &SSettings::spacingmid, 0, kLengthMax},
    {Dlg::kSpacingEdge, &SSettings::spacingedge, 0, kLengthMax},
    {Dlg::kMinDistBoardEdge, &SSettings::mindistboardedge, 0, kLengthMax},
    {Dlg::kMaxDistBoardEdge, &SSettings::maxdistboardedge, 0, kLengthMax},
    {Dlg::kMoveBoardFullEdgeIn, &SSettings::moveboardfulledgein, -1, 1},
    {Dlg::kPlankSpacingCross, &SSettings::plankspacingcross, 0, kLengthMax},
    {Dlg::kPlankSpacingParallel, &SSettings::plankspacingparallel, 0, kLengthMax},
    {Dlg::kPlankXDistBottom, &SSettings::plankxdistbottom, 0, kLengthMax},
    {Dlg::kPlankXDistTop, &SSettings::plankxdisttop, 0, kLengthMax},
};

// The summary's format with each "%d" replaced by the next count in turn and "%%" by
// "%"; a format with fewer or more places than counts is filled as far as it goes.
std::string FormatCounts(const std::string& format, const std::vector<std::size_t>& counts) {
  // For example "%d boards, 100%%" with the count 4 gives "4 boards, 100%". Other uses of "%",
  // including one at the very end, are copied as they stand.
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 'd') {
        // A place beyond the last count reads "0".
        out += next < counts.size() ? std::to_string(counts[next]) : std::string("0");
        ++next;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// Empty parts between tabs are kept, but not one after the last tab: "1A\t\t1B\t" gives "1A", ""
// and "1B". Callers must therefore test a part before looking at its first character.
std::vector<std::string> SplitTabs(const char* text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\t') {
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool SameTypeId(const std::string& a, const std::string& b) { return CompareUniText(a.c_str(), b.c_str(), false) == 0; }

// The converted text is in a buffer that is freed here after copying; without a result the text is
// returned unconverted.
std::string HostToUtf8(const std::string& text) {
  char* utf8 = AnsiToUtf8(text.c_str(), nullptr, 0);
  if (utf8 == nullptr) return text;
  std::string out(utf8);
  std::free(utf8);
  return out;
}

}  // namespace

// Sets ranges and loads the presets first and attaches the observers last, so the setup itself
// raises no edit events here. The items get the record's values later, when the panel opens.
CFrameNailingPrefsDlg::CFrameNailingPrefsDlg(const CFrameServices& services, CFrameNailing& job,
                                             const SSettings& settings)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kNailingPrefsDlgRes),
      services_(services),
      job_(job),
      presets_(services),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      popup_(*this, kPresets),
      id_(*this, kId, kIdEditMax),
      new_(*this, kNew),
      duplicate_(*this, kDuplicate),
      delete_(*this, kDelete),
      load_(*this, kLoad),
      add_(*this, kAdd),
      saveAs_(*this, kSaveAs),
      summary_(*this, kSummary),
      commonHeading_(*this, kCommonHeading),
      message_(*this, kMessage),
      deleteOld_(*this, kDeleteOld),
      noFirstLast_(*this, kNoFirstLast),
      doBoards_(*this, kDoBoards),
      doPlanks_(*this, kDoPlanks),
      forceNail_(*this, kForceNail),
      targetList_(*this, kTargets, DG::ListBox::MultiSelection),
      separator_(*this, kSeparator) {
  // The record is handled as plain bytes throughout, here and when presets are copied, so
  // SSettings must stay trivially copyable.
  std::memcpy(&record_, &settings, sizeof record_);
  // Ensures that the text fields end inside their arrays before they are read as strings.
  record_.TerminateTexts();
  // The item's initial text is the format for the counts. It is kept now because ShowRecord
  // overwrites the item with the filled-in text.
  summaryFormat_ = summary_.GetText();
  commonHeading_.SetFontStyle(kBoldStyle);
  forceNail_.SetRange(0, kForceNailMax);
  targetList_.SetTabFieldCount(1);
  for (const SLengthItem& l : kLengths) {
    lengths_.push_back(std::make_unique<DG::LengthEdit>(*this, l.item));
    lengths_.back()->SetRange(l.min, l.max);
  }
  presets_.Load();
  Attach(static_cast<DG::PanelObserver&>(*this));
  for (DG::Button* b : {&ok_, &cancel_, &new_, &duplicate_, &load_, &add_, &saveAs_})
    b->Attach(static_cast<DG::ButtonItemObserver&>(*this));
  // Attached on its own as a split button, which also reports its menu; that is why it is missing
  // from the button loop above.
  delete_.Attach(static_cast<DG::SplitButtonObserver&>(*this));
  for (DG::CheckBox* c : {&deleteOld_, &noFirstLast_, &doBoards_, &doPlanks_}) c->Attach(*this);
  popup_.Attach(*this);
  id_.Attach(*this);
  targetList_.Attach(*this);
  forceNail_.Attach(*this);
  for (const auto& edit : lengths_) edit->Attach(*this);
}

// Mirrors the attachments of the constructor. An item attached there must be detached here as
// well.
CFrameNailingPrefsDlg::~CFrameNailingPrefsDlg() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  for (DG::Button* b : {&ok_, &cancel_, &new_, &duplicate_, &load_, &add_, &saveAs_})
    b->Detach(static_cast<DG::ButtonItemObserver&>(*this));
  delete_.Detach(static_cast<DG::SplitButtonObserver&>(*this));
  for (DG::CheckBox* c : {&deleteOld_, &noFirstLast_, &doBoards_, &doPlanks_}) c->Detach(*this);
  popup_.Detach(*this);
  id_.Detach(*this);
  targetList_.Detach(*this);
  forceNail_.Detach(*this);
  for (const auto& edit : lengths_) edit->Detach(*this);
}

// --- the target element types ------------------------------------------------------------

void CFrameNailingPrefsDlg::BuildTargets() {
  // Finds the elements that own the job's planks, lists one row per element with its type id, and
  // maps each layer to its element's master for SelectedPlanks.
  targets_.clear();
  layerElems_.clear();
  kl::GuidSet opened;
  const API_Guid none{};
  for (const SFrameNailTarget& plank : job_.planks) {
    // Planks without an owner have no element, and those of an element already opened add nothing
    // new.
    if (plank.owner == none || opened.count(plank.owner) != 0) continue;
    // Each element once: opening it takes all its layers into `opened`.
    CFrameElemParent element;
    try {
      if (!element.Open(job_.Context(), plank.owner, true, &opened)) continue;
    } catch (const std::exception& e) {
      services_.LogException(e, "Nailings: the element of a plank did not open");
      // Marked as opened although it failed, so further planks of the same owner neither try again
      // nor log the same error.
      opened.insert(plank.owner);
      continue;
    }
    CFrameElem* master = element.GetMasterElem();
    if (master == nullptr) continue;
    // A plank knows only the layer that owns it, while the list selects whole elements; this map
    // connects the two.
    for (const auto& layer : element.layers) layerElems_[layer->GetGuid()] = master->GetGuid();
    std::string typeId = master->GetElemTypeId();
    if (typeId.size() > kTypeIdMax) typeId.resize(kTypeIdMax);
    targets_.push_back({master->GetGuid(), typeId});
  }
  // Sorted before the list is filled, because row n must stay targets_[n - 1]. Elements of the
  // same type keep the order in which the planks led to them.
  std::stable_sort(targets_.begin(), targets_.end(),
                   [](const STargetElem& a, const STargetElem& b) { return a.typeId < b.typeId; });
  targetList_.DeleteAllItems();
  for (const STargetElem& t : targets_) {
    targetList_.AppendItem();
    targetList_.SetTabItemText(targetList_.GetItemCount(), 1, HostToUtf8(t.typeId));
  }
}

kl::GuidSet CFrameNailingPrefsDlg::SelectedElems() const {
  kl::GuidSet out;
  for (short row : targetList_.GetSelectedItems())
    if (row >= 1 && static_cast<std::size_t>(row) <= targets_.size()) out.insert(targets_[row - 1].guid);
  return out;
}

// Follows each plank from its layer to the element's master and keeps it if that element is
// selected. A plank whose layer is not in layerElems_, for instance because its element did not
// open, is left out.
kl::GuidSet CFrameNailingPrefsDlg::SelectedPlanks() const {
  const kl::GuidSet elems = SelectedElems();
  kl::GuidSet out;
  for (const SFrameNailTarget& plank : job_.planks) {
    const auto found = layerElems_.find(plank.owner);
    if (found == layerElems_.end() || elems.count(found->second) == 0) continue;
    // A plank can have two handlers; the GUID of each one present goes into the result.
    if (plank.handler != nullptr) out.insert(plank.handler->Guid());
    if (plank.projHandler != nullptr) out.insert(plank.projHandler->Guid());
  }
  return out;
}

// --- the working copy ---------------------------------------------------------------------

CFrameNailingPresets::Preset CFrameNailingPrefsDlg::ShownPreset() const {
  // Null when the popup stands on "Unknown", the entry after the last preset: with three presets,
  // entries 1 to 3 are presets and 4 gives null.
  const Int32 entry = popup_.GetValue();
  if (entry < 1 || static_cast<std::size_t>(entry) > presets_.presets.size()) return nullptr;
  return presets_.presets[static_cast<std::size_t>(entry - 1)];
}

void CFrameNailingPrefsDlg::FillPresetPopup(Int32 entry) {
  const auto count = static_cast<Int32>(presets_.presets.size());
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, count + 1);
  for (Int32 i = 0; i < count; ++i)
    data.SetItem(i, NailingIdUtf8(*presets_.presets[static_cast<std::size_t>(i)]).c_str(), 0,
                 kl::CAcadIconListData::kItemHasText);
  data.SetItem(count, services_.Str(kStrUnknown).c_str(), 0, kl::CAcadIconListData::kItemHasText);
  data.SetToControl(popup_);
  // Clamped to the entries that exist, so 0 for an empty list becomes 1, which is then "Unknown".
  popup_.SetValue(std::clamp<Int32>(entry, 1, count + 1));
  // Must follow SetValue, since ShownPreset reads the popup. Nothing can be deleted while
  // "Unknown" is selected.
  delete_.SetStatus(ShownPreset() != nullptr);
}

// Displays record_ in the items without changing it. The popup goes to the first preset with the
// record's ID, or to "Unknown" when there is none.
void CFrameNailingPrefsDlg::ShowRecord() {
  const std::string id = NailingIdUtf8(record_);
  id_.SetText(id);
  Int32 entry = static_cast<Int32>(presets_.presets.size()) + 1;
  for (std::size_t i = 0; i < presets_.presets.size(); ++i) {
    if (SameNailingId(NailingIdUtf8(*presets_.presets[i]), id)) {
      entry = static_cast<Int32>(i) + 1;
      break;
    }
  }
  FillPresetPopup(entry);
  deleteOld_.SetState(record_.deleteold != 0);
  doBoards_.SetState(record_.doboards != 0);
  doPlanks_.SetState(record_.doplanks != 0);
  noFirstLast_.SetState(record_.nofirstlast != 0);
  for (std::size_t i = 0; i < lengths_.size(); ++i) lengths_[i]->SetValue(record_.*kLengths[i].field);
  // Clamped as a signed number before the cast; a negative value would otherwise turn into a huge
  // unsigned one.
  forceNail_.SetValue(static_cast<UInt32>(std::clamp<Int32>(record_.forcenail, 0, static_cast<Int32>(kForceNailMax))));
  summary_.SetText(FormatCounts(summaryFormat_, {job_.boards.size(), job_.planks.size(), job_.lines.size(),
                                                 job_.points.size(), job_.fills.size()}));
  // The selections below only add rows, so those of the record shown before must go first.
  targetList_.DeselectAll();
  for (const std::string& token : SplitTabs(record_.targetplanks)) {
    // A token is a flag and a type id: "1Wall A" selects every row of type "Wall A", while a token
    // that begins with another character selects nothing.
    if (token.empty() || token[0] != '1') continue;
    const std::string type = token.substr(1);
    for (std::size_t row = 0; row < targets_.size(); ++row)
      if (SameTypeId(targets_[row].typeId, type)) targetList_.SelectItem(static_cast<short>(row + 1));
  }
}

// Takes the items into record_ and returns whether its ID is free. On a clash the record already
// holds the new values, but OK is disabled and the preset shown is not updated.
bool CFrameNailingPrefsDlg::ReadItems() {
  record_.deleteold = deleteOld_.IsChecked() ? 1 : 0;
  record_.doboards = doBoards_.IsChecked() ? 1 : 0;
  record_.doplanks = doPlanks_.IsChecked() ? 1 : 0;
  record_.nofirstlast = noFirstLast_.IsChecked() ? 1 : 0;
  for (std::size_t i = 0; i < lengths_.size(); ++i) record_.*kLengths[i].field = lengths_[i]->GetValue();
  record_.forcenail = static_cast<Int32>(std::min<UInt32>(forceNail_.GetValue(), kForceNailMax));
  // The chosen types, whole ids only (a cut id would name another type); a stored
  // token naming a type the selection does not hold stays, so showing a preset for
  // other elements does not lose its targets.
  std::vector<std::string> tokens;
  for (short row : targetList_.GetSelectedItems())
    if (row >= 1 && static_cast<std::size_t>(row) <= targets_.size()) tokens.push_back("1" + targets_[row - 1].typeId);
  // With "1A\t1B" stored and only A among the rows, 1B is carried over. A itself is kept only
  // through its selected rows, so deselecting it removes its token.
  for (const std::string& token : SplitTabs(record_.targetplanks)) {
    const std::string type = token.empty() ? std::string() : token.substr(1);
    const bool listed = std::any_of(targets_.begin(), targets_.end(),
                                    [&](const STargetElem& t) { return SameTypeId(t.typeId, type); });
    if (!token.empty() && !listed) tokens.push_back(token);
  }
  std::string targets;
  for (const std::string& token : tokens) {
    // The tab counts too, except before the first token: a 12-byte token after earlier ones needs
    // 13 bytes.
    const std::size_t needed = token.size() + (targets.empty() ? 0 : 1);
    // One byte stays free for the terminator. A token that does not fit is skipped whole, and a
    // shorter one after it may still go in.
    if (targets.size() + needed > sizeof record_.targetplanks - 1) continue;
    if (!targets.empty()) targets += '\t';
    targets += token;
  }
  // Clearing the whole field ends the new text and removes what is left of a longer old one.
  std::memset(record_.targetplanks, 0, sizeof record_.targetplanks);
  std::memcpy(record_.targetplanks, targets.data(), targets.size());

  Message("");
  SetNailingId(record_, id_.GetText());
  // Read back from the record, because the record may hold less of the ID than was typed, and what
  // it holds is what must be unique.
  const std::string id = NailingIdUtf8(record_);
  const CFrameNailingPresets::Preset shown = ShownPreset();
  delete_.SetStatus(shown != nullptr);
  for (const CFrameNailingPresets::Preset& preset : presets_.presets) {
    // The preset shown is being edited and may keep its ID. With "Unknown" selected shown is null,
    // so every preset is compared.
    if (preset != shown && SameNailingId(NailingIdUtf8(*preset), id)) {
      Message(services_.Format(kStrIdUsed, id.c_str()));
      ok_.Disable();
      return false;
    }
  }
  ok_.Enable();
  // Reached only with a free ID, so two presets cannot get the same one through this copy.
  if (shown != nullptr) std::memcpy(shown.get(), &record_, sizeof record_);
  return true;
}

// --- events --------------------------------------------------------------------------------

void CFrameNailingPrefsDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "nailing dialog opened", [&] {
    SetClientSize(kWidth, kHeight);
    FillSplitButton(delete_, nullptr, nullptr);
    // The rows must exist before ShowRecord selects them by type.
    BuildTargets();
    FillPresetPopup(1);
    ShowRecord();  // the presets change only with the user's first edit
    if (presets_.FileUnparsed()) {
      std::string path;
      GetNailingsXmlPath(services_.Config().Record(), path);
      // Written after the items are filled. ReadItems clears the message line, so the text stays
      // until the first edit.
      Message("The file " + path + " did not load; it is left as it is.");
    }
  });
  help_.OnOpened(*this);
}

void CFrameNailingPrefsDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "nailing dialog button", [&] {
    const DG::Item* source = ev.GetSource();
    if (source == &ok_) {
      PostCloseRequest(DG::Accept);
    } else if (source == &cancel_) {
      PostCloseRequest(DG::Cancel);
    } else if (source == &new_ || source == &duplicate_) {
      NewPreset(source == &duplicate_);
    } else if (source == &delete_) {
      DeletePreset();
    } else if (source == &load_ || source == &add_) {
      ImportPresets(source == &load_);
    } else if (source == &saveAs_) {
      ExportPresets();
    }
  });
}

void CFrameNailingPrefsDlg::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  GuardPanelCall(services_, "nailing dialog delete all", [&] {
    if (ev.GetSource() == &delete_ && ev.GetSelectedItem() == kDeleteAll) DeleteAll();
  });
}

void CFrameNailingPrefsDlg::CheckItemChanged(const DG::CheckItemChangeEvent&) {
  // The four edit handlers here do not ask which item changed: ReadItems takes all of them every
  // time.
  GuardPanelCall(services_, "nailing dialog check", [&] { ReadItems(); });
}
void CFrameNailingPrefsDlg::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) {
  GuardPanelCall(services_, "nailing dialog targets", [&] { ReadItems(); });
}
void CFrameNailingPrefsDlg::RealEditChanged(const DG::RealEditChangeEvent&) {
  GuardPanelCall(services_, "nailing dialog length", [&] { ReadItems(); });
}
void CFrameNailingPrefsDlg::PosIntEditChanged(const DG::PosIntEditChangeEvent&) {
  GuardPanelCall(services_, "nailing dialog nail gun", [&] { ReadItems(); });
}

void CFrameNailingPrefsDlg::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  GuardPanelCall(services_, "nailing dialog preset", [&] {
    if (ev.GetSource() != &popup_) return;
    // For "Unknown" there is no preset to load and the record keeps its values and ID. ReadItems
    // then compares that ID with all presets, so coming from preset "A" it reports "A" as used
    // until the ID is edited.
    if (const CFrameNailingPresets::Preset preset = ShownPreset()) {
      std::memcpy(&record_, preset.get(), sizeof record_);
      record_.TerminateTexts();
      ShowRecord();
    }
    ReadItems();
  });
}

void CFrameNailingPrefsDlg::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  GuardPanelCall(services_, "nailing dialog ID", [&] {
    if (ev.GetSource() != &id_) return;
    const bool unique = ReadItems();
    // The entry number stays the same and only the texts are renewed. After a clash the preset has
    // not taken the typed ID, so the popup still shows its previous one.
    FillPresetPopup(popup_.GetValue());  // the preset shown under its new id
    if (!unique) ok_.Disable();
  });
}

// --- the preset commands -------------------------------------------------------------------

void CFrameNailingPrefsDlg::NewPreset(bool copy) {
  // Brings the record up to date first, so the new preset starts from what the items show.
  ReadItems();
  std::string message;
  // Asks for a copy only when a preset is shown; with "Unknown" selected, Duplicate does the same
  // as New.
  const CFrameNailingPresets::Preset made = presets_.AddNew(record_, copy && ShownPreset() != nullptr, &message);
  if (made == nullptr) {
    Message(message);
    return;
  }
  // The record and the items must show the new preset before the final ReadItems, which writes the
  // items into the preset selected and would otherwise put the old values into it.
  std::memcpy(&record_, made.get(), sizeof record_);
  FillPresetPopup(static_cast<Int32>(presets_.presets.size()));
  ShowRecord();
  ReadItems();
}

// What is shown next depends on the position. Of A, B, C, deleting C loads B; deleting A leaves
// A's values in the record, and as no preset has that ID any more, ShowRecord moves the popup to
// "Unknown".
void CFrameNailingPrefsDlg::DeletePreset() {
  const CFrameNailingPresets::Preset shown = ShownPreset();
  if (shown == nullptr) return;
  auto& list = presets_.presets;
  const auto at = std::find(list.begin(), list.end(), shown);
  if (at == list.end()) return;
  // Determined before the erase, which invalidates the iterator.
  const bool wasLast = at + 1 == list.end();
  list.erase(at);
  deleted_ = true;
  if (wasLast && !list.empty()) std::memcpy(&record_, list.back().get(), sizeof record_);
  FillPresetPopup(static_cast<Int32>(list.size()));
  ShowRecord();
  ReadItems();
}

void CFrameNailingPrefsDlg::DeleteAll() {
  // An earlier deletion stays noted, and clearing an empty list does not count as one.
  deleted_ = deleted_ || !presets_.presets.empty();
  presets_.presets.clear();
  // With no presets left, entry 1 is "Unknown". The settings shown remain in the record.
  FillPresetPopup(1);
  ReadItems();
}

// False when the file dialog is cancelled or gives no path; path is to be used only after true.
bool CFrameNailingPrefsDlg::ChooseFile(bool save, std::string& path) {
  std::vector<char> buffer(kPathBufferSize, '\0');
  const std::string title = services_.Str(save ? kStrSaveAs : kStrOpenFile);
  const std::string filter = services_.Str(kStrFilter);
  if (!FileDialog(save, buffer.data(), buffer.size(), title.c_str(), filter.c_str(), "xml", true)) return false;
  path = buffer.data();
  return !path.empty();
}

void CFrameNailingPrefsDlg::ImportPresets(bool replace) {
  std::string path;
  if (!ChooseFile(false, path)) return;
  Message("");
  // The file is read whole before the list changes: a file that does not open or
  // parse leaves the list as it was.
  std::string text;
  bool done = false;
  if (replace) {
    // Replacing reads into a separate object and moves only its preset list across, so presets_
    // keeps its own record of whether the user's file loaded.
    CFrameNailingPresets loaded(services_);
    done = loaded.Import(path.c_str(), text);
    if (done) presets_.presets = std::move(loaded.presets);
  } else {
    done = presets_.Import(path.c_str(), text);
  }
  if (!done) {
    // The importer's own text is preferred; the general "cannot open" message stands in when it
    // gave none.
    Message(text.empty() ? services_.Format(kStrOpenFailed, path.c_str()) : text);
    return;
  }
  // After either kind of import the first preset is shown. If the list is empty, the record keeps
  // its values.
  if (!presets_.presets.empty()) std::memcpy(&record_, presets_.presets.front().get(), sizeof record_);
  FillPresetPopup(1);
  ShowRecord();
  ReadItems();
  // Comes last, because ReadItems clears the message line.
  Message(text);
}

void CFrameNailingPrefsDlg::ExportPresets() {
  std::string path;
  if (!ChooseFile(true, path)) return;
  Message("");
  std::string own;
  if (presets_.FileUnparsed() && GetNailingsXmlPath(services_.Config().Record(), own) && own == path) {
    // The user's file did not load: the list in the dialog is not all it holds.
    Message(services_.Format(kStrWriteFailed, path.c_str()));
    return;
  }
  std::string error;
  if (!presets_.Export(path.c_str(), &error)) Message(error);
}

// --- closing ---------------------------------------------------------------------------------

bool CFrameNailingPrefsDlg::AllowClose() {
  // First of all, so that a value still being edited can arrive before ReadItems takes the items.
  ClearFocus();
  // An ID clash keeps the dialog open before any question is asked.
  if (!ReadItems()) return false;
  if (deleted_ && kl::MsgBox(kMsgOkCancel, services_.Str(kStrAskDeleted).c_str(), nullptr) != kAnswerOk) return false;
  if (presets_.FileUnparsed()) {
    // The settings go to the caller; the file that did not load is left as it is.
    std::string path;
    GetNailingsXmlPath(services_.Config().Record(), path);
    // Presets are not saved on this path; the user's answer alone decides whether the dialog
    // closes.
    return ConfirmCloseOverUnloadedFile(true, path);
  }
  std::string error;
  if (presets_.Save(&error)) return true;
  // A failed save keeps the dialog open with the reason shown, so the edits are not lost.
  Message(error);
  return false;
}

void CFrameNailingPrefsDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  // False until AllowClose has answered, so a guarded call that stops early refuses the close.
  // Cancel has already left above, without saving.
  bool allow = false;
  GuardPanelCall(services_, "nailing dialog closed", [&] { allow = AllowClose(); });
  *accepted = allow;
}

// Returns false and leaves settings and planks untouched when the dialog is cancelled. After OK,
// settings receives the record, and planks, if given, the planks of the selected elements.
bool RunNailingPrefsDlg(const CFrameServices& services, CFrameNailing& job, CFrameNailingPresets::SSettings& settings,
                        kl::GuidSet* planks) {
  CFrameNailingPrefsDlg dialog(services, job, settings);
  if (!dialog.Invoke()) return false;
  std::memcpy(&settings, &dialog.Record(), sizeof settings);
  if (planks != nullptr) *planks = dialog.SelectedPlanks();
  return true;
}
