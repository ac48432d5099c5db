// The element layer dialog: the popups of the layer types and templates, the type's
// ID and flags, its default element options with their settings, its weight settings.
#include "ElementTools/ElemLayerDlg.hpp"

#include <algorithm>
#include <cstring>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/ElemWeightDlg.hpp"
#include "ElementTools/TemplatePopups.hpp"
#include "Elements/ElemLua.hpp"
#include "KlUi/IconList.hpp"
#include "lua.h"

namespace {

// Runs a modal dialog that edits one layer type at a time, chosen in a popup, together with its
// template, tags, default options and weight settings. The popup entry leads to a parsed instance,
// and edits go straight into that instance's XML and option nodes. ShowType loads the controls
// from it; UpdateStates validates it and enables or disables items; FillOptions rebuilds the
// option list from the program's definitions and the type's stored states. The constructor only
// wires the items, because the starting ID arrives afterwards and the lists are filled once the
// panel opens.
constexpr const char* kHelpAnchor = "spdlgelemlayer";
constexpr Int32 kBoldStyle = 16;
constexpr const char* kOptionsPath = "elem/options";

using kl::CAcadItemAnchors;
constexpr UInt8 kR = CAcadItemAnchors::kFromRight;
constexpr UInt8 kB = CAcadItemAnchors::kFromBottom;
using Dlg = CFrameElemLayerDlg;
// Handed to anchors_ once in the constructor and applied on every resize. A new item that should
// follow the frame needs its row before the closing zero row.
constexpr kl::CAcadItemAnchor kAnchors[] = {
    {Dlg::kOk, kR | kB, kR | kB},     {Dlg::kCancel, kR | kB, kR | kB}, {Dlg::kReset, kR | kB, kR | kB},
    {Dlg::kTypes, 0, kR},             {Dlg::kDuplicate, 0, kR},         {Dlg::kSeparator1, 0, kR},
    {Dlg::kTemplates, 0, kR},         {Dlg::kId, 0, kR},                {Dlg::kLocal, 0, kR},
    {Dlg::kEnable, 0, kR},            {Dlg::kWeight, 0, kR},            {Dlg::kDelete, kR, kR},
    {Dlg::kTags, 0, kR | kB},         {Dlg::kSeparator2, kB, kR | kB},  {Dlg::kSettings, kB, kR | kB},
    {Dlg::kOptions, kB, kR | kB},     {Dlg::kStatus, kB, kR | kB},      {Dlg::kOptionsText, kB, kB},
    {0, 0, 0},
};

// Blanks, tabs, carriage returns and line feeds at both ends removed.
std::string Trimmed(const std::string& text) {
  // Example: two blanks, "A1", a blank and a line feed give first = 2 and last = 3, so 3 - 2 + 1 =
  // 2 characters are kept.
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  // Text of blanks alone ends here, since substr with npos as its start would throw.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Tests for the attribute first, so a repeated write changes the existing one and does not add a
// second of the same name.
void PutAttr(XMLItem& node, const char* name, const char* value) {
  if (node.GetAttr(name) != nullptr)
    node.SetAttr(value, name, name);
  else
    node.AddAttr(name, value);
}

// A missing node, a node without text and a null text all give an empty string, so callers cannot
// tell them apart. The null test matters because a std::string must not be built from a null
// pointer.
std::string FirstText(const XMLItem& node) {
  if (node.IsEmpty() || node.GetTextCount() == 0) return std::string();
  const char* text = node.GetText(0);
  return text != nullptr ? text : std::string();
}

}  // namespace

CFrameElemLayerDlg::CFrameElemLayerDlg(const CFrameServices& services, CFrameElemTemplates& templates)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kElemLayerDlgRes),
      services_(services),
      templates_(templates),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      types_(*this, kTypes),
      new_(*this, kNew),
      duplicate_(*this, kDuplicate),
      delete_(*this, kDelete),
      separator1_(*this, kSeparator1),
      singleText_(*this, kSingleText),
      basedText_(*this, kBasedText),
      templatePopup_(*this, kTemplates),
      idText_(*this, kIdText),
      id_(*this, kId, 31),
      tagText_(*this, kTagText),
      tagLength_(*this, kTagLength),
      tagReal_(*this, kTagReal),
      tagPopup_(*this, kTagPopup),
      tagsText_(*this, kTagsText),
      tags_(*this, kTags),
      separator2_(*this, kSeparator2),
      settings_(*this, kSettings),
      reset_(*this, kReset),
      optionCheck_(*this, kOptionCheck),
      optionsText_(*this, kOptionsText),
      optionList_(*this, kOptions),
      status_(*this, kStatus),
      local_(*this, kLocal),
      enable_(*this, kEnable),
      weight_(*this, kWeight),
      tagEditor_(services, this) {
  SetGrowType(DG::GrowType::HVGrow);
  anchors_.Init(kAnchors, *this, 0, 0);
  singleText_.SetFontStyle(kBoldStyle);
  // The four tag editors start hidden; tagEditor_ receives them together with the tag list in
  // PanelOpened.
  for (DG::Item* editor : {static_cast<DG::Item*>(&tagText_), static_cast<DG::Item*>(&tagLength_),
                           static_cast<DG::Item*>(&tagReal_), static_cast<DG::Item*>(&tagPopup_)})
    editor->Hide();
  observed_.Add(static_cast<DG::PanelObserver&>(*this), static_cast<DG::Panel&>(*this));
  observed_.Add(*this, ok_, cancel_, new_, duplicate_, delete_, settings_, reset_, weight_, types_, templatePopup_, id_,
                tags_, optionList_, optionCheck_, local_, enable_);
  LayoutOptions();
}

// The body runs before the members are destroyed, so the list lets go of optionCheck_ and the tag
// editor of its items while they all still exist.
CFrameElemLayerDlg::~CFrameElemLayerDlg() {
  optionList_.RemoveOnTabItem(1);
  tagEditor_.Detach();
}

// Popup entries count from 1 and the vector from 0: entry 3 is shownTypes_[2]. No selection or an
// entry past the end gives null, which callers must test. The returned shared pointer keeps the
// instance alive while a caller refills the popup.
std::shared_ptr<CFrameElemTemplates::CParsedInstance> CFrameElemLayerDlg::TypeShown() const {
  const Int32 entry = types_.GetValue();
  if (entry < 1 || static_cast<std::size_t>(entry) > shownTypes_.size()) return nullptr;
  return shownTypes_[static_cast<std::size_t>(entry - 1)];
}

// The tag editor must be attached before ShowType fills it, and both popups must be filled before
// ShowType reads their entries. currentId was set by RunElemLayerDlg between construction and
// Invoke.
void CFrameElemLayerDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "CFrameElemLayerDlg::PanelOpened", [&] {
    tagEditor_.Attach(tags_, tagText_, tagLength_, tagReal_, tagPopup_);
    FillTypes(currentId);
    FillTemplates(std::string());
    ShowType();
  });
  help_.OnOpened(*this);
}

void CFrameElemLayerDlg::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(services_, "layer dialog resized", [&] {
    // Anchors go first, because LayoutOptions takes its column width from the list's new size.
    anchors_.Apply(*this, nullptr, true);
    LayoutOptions();
    tagEditor_.LayoutColumns();
  });
}

void CFrameElemLayerDlg::FillTypes(const std::string& id) {
  FillInstancePopup(templates_, id.c_str(), shownTypes_, kKindMask, types_);
}

void CFrameElemLayerDlg::FillTemplates(const std::string& id) {
  FillTemplatePopup(templates_, id.empty() ? nullptr : id.c_str(), shownTemplates_, kKindMask, templatePopup_);
}

// Same counting from 1 as TypeShown, but the result is a plain pointer that the caller does not
// own.
const CFrameElemTemplates::CParsedTemplate* CFrameElemLayerDlg::SelectedTemplate() const {
  const Int32 entry = templatePopup_.GetValue();
  if (entry < 1 || static_cast<std::size_t>(entry) > shownTemplates_.size()) return nullptr;
  return shownTemplates_[static_cast<std::size_t>(entry - 1)];
}

// Brings all controls in line with the type selected in the popup. Without a type the ID is
// emptied, and the tag and option lists are filled from nothing.
void CFrameElemLayerDlg::ShowType() {
  const auto type = TypeShown();
  if (type == nullptr) {
    id_.SetText("");
    tagEditor_.Fill(&templates_, nullptr);
    FillOptions();
    UpdateStates(true);
    return;
  }
  const char* id = type->node.GetAttr("id");
  currentId = id != nullptr ? id : "";
  const char* based = type->node.GetAttr("based");
  // Finds the template whose "templateid" equals the type's "based", links the type to it and
  // selects it in the popup. Entry i + 1 belongs to index i.
  for (std::size_t i = 0; i < shownTemplates_.size(); ++i) {
    const char* templateId = shownTemplates_[i]->Node().GetAttr("templateid");
    if (based != nullptr && templateId != nullptr && std::strcmp(based, templateId) == 0) {
      type->SetTemplate(*shownTemplates_[i], false);
      templatePopup_.SetValue(static_cast<Int32>(i) + 1);
      break;
    }
  }
  const char* local = type->node.GetAttr("local");
  local_.SetState(local != nullptr && std::strcmp(local, "1") == 0);
  id_.SetText(currentId);
  tagEditor_.Fill(&templates_, type);
  // Must come before FillOptions: it sets whether the option list is enabled, and RefreshOptionRow
  // shows the check box only on an enabled list.
  UpdateStates(true);
  FillOptions();
}

// Validates again after a tag value changes, so that the status text and the OK button follow the
// edit.
void CFrameElemLayerDlg::OnSettingsChanged() {
  GuardPanelCall(services_, "CFrameElemLayerDlg tag value", [&] { UpdateStates(true); });
}

// With check set and a type shown, the validation report goes to the status line and OK is enabled
// only for a complete type. Otherwise OK is enabled and the status text stays as it is, which lets
// a message from a button action survive.
void CFrameElemLayerDlg::UpdateStates(bool check) {
  const auto type = TypeShown();
  if (check && type != nullptr) {
    std::string report;
    const bool complete = templates_.ValidateInstance(*type, report);
    status_.SetText(report);
    ok_.SetStatus(complete);
  } else {
    ok_.Enable();
  }
  const bool editing = enable_.IsChecked();
  for (DG::Item* item : {static_cast<DG::Item*>(&local_), static_cast<DG::Item*>(&templatePopup_),
                         static_cast<DG::Item*>(&id_), static_cast<DG::Item*>(&weight_),
                         static_cast<DG::Item*>(&optionCheck_), static_cast<DG::Item*>(&tags_),
                         static_cast<DG::Item*>(&optionList_), static_cast<DG::Item*>(&tagText_),
                         static_cast<DG::Item*>(&tagLength_), static_cast<DG::Item*>(&tagReal_),
                         static_cast<DG::Item*>(&tagPopup_)})
    item->SetStatus(editing);
  const short row = optionList_.GetSelectedItem();
  const bool settings = editing && row >= 1 && static_cast<std::size_t>(row) <= options_.size() && type != nullptr &&
                        options_[static_cast<std::size_t>(row - 1)]->HasSettings();
  settings_.SetStatus(settings);
  reset_.SetStatus(settings);
  // The option's own rule runs last and decides.
  SettingsResetStates();
}

// --- the options list ------------------------------------------------------------

void CFrameElemLayerDlg::LayoutOptions() {
  const short width = optionList_.GetWidth();
  optionList_.SetTabFieldCount(1);
  optionList_.SetTabFieldBeginEndPosition(1, 0, width);
  // The check box lies over a list row, so both get the larger height: a box of 18 on rows of 15
  // makes both 18.
  const short height = std::max(optionCheck_.GetHeight(), optionList_.GetItemHeight());
  optionList_.SetItemHeight(height);
  optionCheck_.SetSize(width, height);
  if (optionList_.GetItemCount() == 0) optionCheck_.Hide();
}

// Goes from a list row through the definition's "id" to the node in the type's own options.
// Readers pass create = false and must expect an empty item; SwitchOption and RunOptionSettings
// pass true because they need a node to write into. A row outside 1..size also gives an empty
// item.
XMLItem CFrameElemLayerDlg::OptionNode(short row, bool create) {
  const auto type = TypeShown();
  if (type == nullptr || row < 1 || static_cast<std::size_t>(row) > optionNodes_.size()) return XMLItem();
  const char* id = optionNodes_[static_cast<std::size_t>(row - 1)].GetAttr("id");
  XMLItem node;
  GetElemOptionNode(type->elemOptions, id != nullptr ? id : "", &node, create);
  return node;
}

std::string CFrameElemLayerDlg::OptionText(short row) { return FirstText(OptionNode(row, false)); }

void CFrameElemLayerDlg::FillOptions() {
  // Read before the list is emptied, so the same row can be selected again after the rebuild.
  const short selected = optionList_.GetSelectedItem();
  optionNodes_.clear();
  options_.clear();
  optionRows_.clear();
  optionList_.RemoveOnTabItem(1);
  optionCheck_.Hide();
  // The edited row is about to vanish; a number left here would make RefreshOptionRow write text
  // into a row of the new list.
  editedRow_ = 0;
  optionList_.DeleteAllItems();
  const auto type = TypeShown();
  if (type == nullptr) {
    SettingsResetStates();
    return;
  }
  try {
    const XMLItem all = ElemTypes().Root().GetChildByPath(kOptionsPath);
    for (Int32 i = 0; i < all.GetChildCount(); ++i) {
      const XMLItem definition = all.GetChild(i);
      const char* name = definition.GetName();
      if (name == nullptr || std::strcmp(name, "option") != 0) continue;
      const char* kind = definition.GetAttr("type");
      if (kind != nullptr && std::strcmp(kind, "button") == 0) continue;  // a button is never a default
      auto option = std::make_shared<COptionBase>();
      option->InitForType(OptionType::Element);
      option->LoadScript(services_, definition);
      lua_State* L = option->GetLua().State();
      // Set after the script is loaded and before GetName is called below. lua_setglobal pops the
      // pushed value, so the Lua stack is left balanced.
      lua_pushboolean(L, 1);
      lua_setglobal(L, "gAdjustElems");
      optionNodes_.push_back(definition);
      options_.push_back(option);
      // The size after the push is the row number, counted from 1. The definition has to be in
      // optionNodes_ already, because OptionNode looks the row up there.
      const short row = static_cast<short>(optionNodes_.size());
      const XMLItem stored = OptionNode(row, false);
      const char* state = stored.IsEmpty() ? nullptr : stored.GetAttr("state");
      const bool on = state != nullptr && std::strcmp(state, "1") == 0;
      const std::string settings = FirstText(stored);
      // A stored state of "1" gives "[X] name"; any other state, or no stored node, gives the
      // brackets with two blanks. The stored settings text is passed on to GetName for the name.
      const std::string text = std::string("[") + (on ? "X" : "  ") + "] " + option->GetName(settings.c_str());
      optionRows_.push_back(text);
      optionList_.AppendItem();
      optionList_.SetTabItemText(row, 1, text);
    }
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
  const short count = optionList_.GetItemCount();
  // Keeps the earlier selection if that row still exists: row 5 of a list now 3 long falls back to
  // row 1.
  if (count > 0) optionList_.SelectItem(selected >= 1 && selected <= count ? selected : 1);
  RefreshOptionRow();
  SettingsResetStates();
}

// Moves the check box to the selected row. The row that held it gets its text back from
// optionRows_, then the box is taken off the list and placed on the new row. On a disabled list
// the row keeps its text and the box stays hidden.
void CFrameElemLayerDlg::RefreshOptionRow() {
  if (editedRow_ >= 1 && static_cast<std::size_t>(editedRow_) <= optionRows_.size())
    optionList_.SetTabItemText(editedRow_, 1, optionRows_[static_cast<std::size_t>(editedRow_ - 1)]);
  optionList_.RemoveOnTabItem(1);
  optionCheck_.Hide();
  editedRow_ = 0;
  const short row = optionList_.GetSelectedItem();
  if (row >= 1 && static_cast<std::size_t>(row) <= options_.size()) {
    const XMLItem stored = OptionNode(row, false);
    const char* state = stored.IsEmpty() ? nullptr : stored.GetAttr("state");
    optionCheck_.SetState(state != nullptr && std::strcmp(state, "1") == 0);
    optionCheck_.SetText(options_[static_cast<std::size_t>(row - 1)]->GetName(FirstText(stored).c_str()));
    if (optionList_.IsEnabled()) {
      // The row's own text is blanked because the check box on top shows the option's name itself.
      optionList_.SetTabItemText(row, 1, "");
      optionCheck_.Show();
      optionList_.SetOnTabItem(1, &optionCheck_);
      editedRow_ = row;
    }
  }
  SettingsResetStates();
}

void CFrameElemLayerDlg::SwitchOption() {
  const short row = optionList_.GetSelectedItem();
  XMLItem node = OptionNode(row, true);
  if (node.IsEmpty()) return;
  PutAttr(node, "state", optionCheck_.IsChecked() ? "1" : "0");
  // The state is written first, since the rebuild reads it back to make the row's text and the
  // check box.
  FillOptions();
}

// Settings needs an option that is switched on and has settings; Reset needs one that is switched
// on and has stored text. With no type or no valid row both are disabled.
void CFrameElemLayerDlg::SettingsResetStates() {
  const short row = optionList_.GetSelectedItem();
  bool settings = false;
  bool reset = false;
  if (TypeShown() != nullptr && row >= 1 && static_cast<std::size_t>(row) <= options_.size()) {
    const XMLItem stored = OptionNode(row, false);
    const char* state = stored.IsEmpty() ? nullptr : stored.GetAttr("state");
    const bool on = state != nullptr && std::strcmp(state, "1") == 0;
    settings = on && options_[static_cast<std::size_t>(row - 1)]->HasSettings();
    reset = on && !FirstText(stored).empty();
  }
  settings_.SetStatus(settings);
  reset_.SetStatus(reset);
}

void CFrameElemLayerDlg::RunOptionSettings() {
  const short row = optionList_.GetSelectedItem();
  // Creates the node if the option has none yet, so RunSettings has a place to write. A non-empty
  // node also proves that the row is valid for options_ below.
  XMLItem node = OptionNode(row, true);
  if (node.IsEmpty()) return;
  // The stored text reaches the script's Settings as its string argument, never as code.
  options_[static_cast<std::size_t>(row - 1)]->RunSettings(node);
  SettingsResetStates();
}

// Removes the stored settings text and keeps the node with its "state", so the option stays
// switched on or off as it was.
void CFrameElemLayerDlg::ResetOption() {
  const short row = optionList_.GetSelectedItem();
  XMLItem node = OptionNode(row, false);
  if (!node.IsEmpty()) {
    while (node.GetTextCount() > 0) node.DeleteText(0);
    SettingsResetStates();
  }
  RefreshOptionRow();
}

void CFrameElemLayerDlg::EditWeight() {
  const auto type = TypeShown();
  if (type == nullptr) return;
  std::vector<SFrameElemWeightRow> rows(1);
  rows[0].title = currentId;
  rows[0].typeId = currentId;
  const XMLItem old = type->node.GetChildByName("elemweight");
  // Without a stored "elemweight" child the dialog starts from default-constructed settings.
  if (!old.IsEmpty()) rows[0].settings.ParseXml(old);
  if (!RunElemWeightDlg(services_, rows, kWeightModeLayerType)) return;
  std::string text;
  rows[0].settings.ToXml(text);
  XMLParseStatus status;
  XMLItem written = XMLItem::Parse(text.c_str(), nullptr, &status);
  // Parsed and tested before the old children are detached, so a failure leaves the type's present
  // weight settings in place.
  if (written.IsEmpty()) throw std::runtime_error("The weight settings could not be written as XML.");
  // Detaches until no child of that name is left, so the type ends with exactly one.
  for (XMLItem child = type->node.GetChildByName("elemweight"); !child.IsEmpty();
       child = type->node.GetChildByName("elemweight"))
    child.Detach();
  type->node.AddChildNode(written);
}

// --- events ----------------------------------------------------------------------

void CFrameElemLayerDlg::RunButton(const DG::Item* source) {
  // Held for the whole action, so the instance outlives the refilling of shownTypes_ after a
  // deletion.
  const auto type = TypeShown();
  if (source == &new_ || source == &duplicate_) {
    const CFrameElemTemplates::CParsedTemplate* from = SelectedTemplate();
    // Both actions need a selected template; duplicating also needs a type to copy from.
    if (from == nullptr || (source == &duplicate_ && type == nullptr)) return;
    std::shared_ptr<CFrameElemTemplates::CParsedInstance> made;
    templates_.AddInstance(made, source == &duplicate_ ? type.get() : nullptr, *from);
    const char* id = made->node.GetAttr("id");
    FillTypes(id != nullptr ? id : "");
    const char* based = made->node.GetAttr("based");
    FillTemplates(based != nullptr ? based : "");
    // Switches editing on for the new type. It must precede ShowType, whose UpdateStates reads
    // this box.
    enable_.Check();
    ShowType();
  } else if (source == &delete_) {
    if (type == nullptr) return;
    std::string message;
    if (!templates_.DeleteInstance(*type, message)) {
      status_.SetText(message);
      return;
    }
    deleted_ = true;
    FillTypes(currentId);
    FillTemplates(std::string());
    ShowType();
  } else if (source == &settings_) {
    RunOptionSettings();
  } else if (source == &reset_) {
    ResetOption();
  } else if (source == &weight_) {
    EditWeight();
  }
}

void CFrameElemLayerDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  const DG::Item* source = ev.GetSource();
  if (source == &ok_) {
    PostCloseRequest(DG::Accept);
    return;
  }
  if (source == &cancel_) {
    PostCloseRequest(DG::Cancel);
    return;
  }
  // Cleared first, so any text found after the action comes from the action itself. A refused
  // deletion, for example, leaves its message there.
  status_.SetText("");
  GuardPanelCall(services_, "CFrameElemLayerDlg button", [&] { RunButton(source); });
  // A message of the action (or of a check it ran) stands: no check, OK enabled.
  GuardPanelCall(services_, "CFrameElemLayerDlg button", [&] { UpdateStates(status_.GetText().empty()); });
}

void CFrameElemLayerDlg::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  GuardPanelCall(services_, "CFrameElemLayerDlg popup", [&] {
    if (ev.GetSource() == &types_) {
      ShowType();
    } else if (ev.GetSource() == &templatePopup_) {
      const auto type = TypeShown();
      const CFrameElemTemplates::CParsedTemplate* to = SelectedTemplate();
      if (type != nullptr && to != nullptr) {
        // The type takes the newly chosen template, and ShowType then reloads the tags and options
        // from it.
        type->SetTemplate(*to, true);
        ShowType();
      }
    }
    UpdateStates(true);
  });
}

void CFrameElemLayerDlg::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  GuardPanelCall(services_, "CFrameElemLayerDlg ID", [&] {
    const auto type = TypeShown();
    if (ev.GetSource() != &id_ || type == nullptr) return;
    const std::string id = Trimmed(id_.GetText());
    // The type gets its new ID before the popup is refilled by that ID. The edit field is not
    // rewritten with the trimmed text, so typing is not disturbed.
    type->SetId(templates_, id);
    FillTypes(id);
    currentId = id;
    UpdateStates(true);
  });
}

void CFrameElemLayerDlg::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& ev) {
  GuardPanelCall(services_, "CFrameElemLayerDlg list", [&] {
    if (ev.GetSource() == &optionList_) RefreshOptionRow();
    if (ev.GetSource() == &tags_) tagEditor_.OnRowSelected();
    UpdateStates(true);
  });
}

void CFrameElemLayerDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  GuardPanelCall(services_, "CFrameElemLayerDlg check", [&] {
    const auto type = TypeShown();
    if (ev.GetSource() == &local_ && type != nullptr) {
      PutAttr(type->node, "local", local_.IsChecked() ? "1" : "0");
    } else if (ev.GetSource() == &enable_) {
      // The order matters: this enables or disables the option list, and RefreshOptionRow then
      // shows or removes the check box accordingly.
      UpdateStates(true);
      RefreshOptionRow();
      return;
    } else if (ev.GetSource() == &optionCheck_) {
      SwitchOption();
    }
    UpdateStates(true);
  });
}

void CFrameElemLayerDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // Only an accepted close goes on; Cancel, or a close already refused, leaves the focus alone.
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  GuardPanelCall(services_, "CFrameElemLayerDlg closed", [&] { ClearFocus(); });
}

bool RunElemLayerDlg(const CFrameServices& services, CFrameElemTemplates& templates, std::string& currentId,
                     bool* deleted) {
  CFrameElemLayerDlg dialog(services, templates);
  dialog.currentId = currentId;
  const bool ok = dialog.Invoke();
  // The last ID and the deletion flag are handed back after Cancel as well, so a caller must look
  // at them whatever the result.
  currentId = dialog.currentId;
  if (deleted != nullptr) *deleted = dialog.Deleted();
  return ok;
}
