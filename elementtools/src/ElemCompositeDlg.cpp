// The element composite dialog "Custom Elements" with its layer list.
#include "ElementTools/ElemCompositeDlg.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Program.hpp"
#include "ElemTypes/CompositeLayers.hpp"
#include "ElemTypes/TypeFiles.hpp"
#include "ElementTools/TemplatePopups.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/XmlNumbers.hpp"
#include "SpText/FileText.hpp"

namespace {

constexpr const char* kHelpAnchor = "spdlgelemcomp";
constexpr Int32 kStrDeletedAsk = 183;  // "Item(s) deleted, save changed list and close the dialog?"
constexpr Int32 kMsgOkCancel = 1;      // a box with OK and Cancel
constexpr Int32 kAnswerOk = 1;
constexpr Int32 kBoldStyle = 16;
constexpr Int32 kLayerIcon = 32673;
constexpr int kComposite = CFrameElemTemplates::kKindComposite;
// The kinds are bit flags, joined here so that the row popup offers layers and boardings together.
constexpr int kLayerKinds = CFrameElemTemplates::kKindLayer | CFrameElemTemplates::kKindBoarding;

using kl::CAcadItemAnchors;
constexpr UInt8 kR = CAcadItemAnchors::kFromRight;
constexpr UInt8 kB = CAcadItemAnchors::kFromBottom;
using Dlg = CFrameElemCompositeDlg;
// Each row names the edges that the item's near corner, then its far corner, keep their distance
// to. Equal masks move an item, as for OK; 0 with right and bottom stretches it, as for the tag
// list; bottom with right and bottom moves it down and widens it, as for the layer list. The zero
// row ends the table.
constexpr kl::CAcadItemAnchor kAnchors[] = {
    {Dlg::kOk, kR | kB, kR | kB},          {Dlg::kCancel, kR | kB, kR | kB},       {Dlg::kAddBefore, kR | kB, kR | kB},
    {Dlg::kAddAfter, kR | kB, kR | kB},    {Dlg::kEditType, kR | kB, kR | kB},     {Dlg::kDeleteLayer, kR | kB, kR | kB},
    {Dlg::kEmptyText, kR | kB, kR | kB},   {Dlg::kComposites, 0, kR},              {Dlg::kDuplicate, 0, kR},
    {Dlg::kAdd, 0, kR},                    {Dlg::kSeparator, 0, kR},               {Dlg::kTemplates, 0, kR},
    {Dlg::kId, 0, kR},                     {Dlg::kStamp, 0, kR},                   {Dlg::kLocal, 0, kR},
    {Dlg::kEnable, 0, kR},                 {Dlg::kDelete, kR, kR},                 {Dlg::kSaveAs, kR, kR},
    {Dlg::kTags, 0, kR | kB},              {Dlg::kLayersText, kB, kB},             {Dlg::kAnchor1Text, kB, kB},
    {Dlg::kAnchor2Text, kB, kB},           {Dlg::kTypeText, kB, kB},               {Dlg::kFollowText, kB, kB},
    {Dlg::kSpaceText, kB, kB},             {Dlg::kLayers, kB, kR | kB},            {Dlg::kGroup, kB, kR | kB},
    {Dlg::kAnchor1, kB, kR | kB},          {Dlg::kAnchor2, kB, kR | kB},           {Dlg::kLayerType, kB, kR | kB},
    {Dlg::kFollow, kB, kR | kB},           {Dlg::kSpace, kB, kR | kB},             {Dlg::kStatus, kB, kR | kB},
    {0, 0, 0},
};

// Blank text returns early, because there is no last character to measure to. "  a b " has its
// first letter at 2 and its last at 4, so 3 characters are taken: "a b".
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// An attribute already there is changed in place, so the node does not end up with the same name
// twice.
void PutAttr(XMLItem& node, const char* name, const std::string& value) {
  if (node.GetAttr(name) != nullptr)
    node.SetAttr(value.c_str(), name, name);
  else
    node.AddAttr(name, value.c_str());
}

void FillPopup(const std::vector<std::string>& texts, int selected, UC::UC257& popup) {
  // At least one slot is reserved, even for an empty list.
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, std::max<Int32>(1, static_cast<Int32>(texts.size())));
  for (std::size_t i = 0; i < texts.size(); ++i) data.SetItem(static_cast<Int32>(i), texts[i].c_str(), 0, 0);
  data.SetToControl(popup);
  // The selection comes last, since the entry must exist before it can be chosen; it is counted
  // from 1.
  popup.SetValue(selected);
}

// The split button's caption before the first "|", one menu entry per further text.
void SplitCaption(DG::SplitButton& button) {
  const std::string text = button.GetText();
  std::size_t bar = text.find('|');
  button.SetText(text.substr(0, bar));
  button.DeleteAllItems();
  // For "A|B|C" the caption is "A"; the first pass appends "B" and moves to the second bar, and
  // the next pass finds no further bar, appends "C" and ends. Text without a bar skips the loop
  // and leaves the menu empty.
  while (bar != std::string::npos) {
    const std::size_t next = text.find('|', bar + 1);
    button.AppendItem(text.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1));
    bar = next;
  }
}


// A type of its own, so Program() keeps a separate slot for the layer dialog.
struct SLayerDialogEntry {
  CFrameElemCompositeDlg::LayerDialog dialog;
};
}  // namespace

// Returns the slot by reference for setting as well as calling. While it is empty, EditLayerType
// acts as if the layer dialog had been cancelled.
CFrameElemCompositeDlg::LayerDialog& CFrameElemCompositeDlg::LayerDialogEntry() {
  return Program().Get<SLayerDialogEntry>().dialog;
}

CFrameElemCompositeDlg::CFrameElemCompositeDlg(const CFrameServices& services, CFrameElemTemplates& templates)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kElemCompositeDlgRes),
      services_(services),
      templates_(templates),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      composites_(*this, kComposites),
      new_(*this, kNew),
      duplicate_(*this, kDuplicate),
      delete_(*this, kDelete),
      load_(*this, kLoad),
      add_(*this, kAdd),
      saveAs_(*this, kSaveAs),
      separator_(*this, kSeparator),
      settingsText_(*this, kSettingsText),
      basedText_(*this, kBasedText),
      templatePopup_(*this, kTemplates),
      idText_(*this, kIdText),
      id_(*this, kId, static_cast<Int32>(kElemTypeIdMax)),
      stampText_(*this, kStampText),
      stamp_(*this, kStamp, 255),
      tagText_(*this, kTagText, 255),
      tagLength_(*this, kTagLength),
      tagReal_(*this, kTagReal),
      tagPopup_(*this, kTagPopup),
      tagsText_(*this, kTagsText),
      tags_(*this, kTags),
      rowPopup_(*this, kRowPopup),
      layersText_(*this, kLayersText),
      layers_(*this, kLayers),
      addBefore_(*this, kAddBefore),
      addAfter_(*this, kAddAfter),
      editType_(*this, kEditType),
      deleteLayer_(*this, kDeleteLayer),
      emptyText_(*this, kEmptyText),
      group_(*this, kGroup),
      anchor1Text_(*this, kAnchor1Text),
      anchor1_(*this, kAnchor1, 255),
      anchor2Text_(*this, kAnchor2Text),
      anchor2_(*this, kAnchor2, 255),
      typeText_(*this, kTypeText),
      layerType_(*this, kLayerType),
      followText_(*this, kFollowText),
      follow_(*this, kFollow),
      spaceText_(*this, kSpaceText),
      space_(*this, kSpace),
      status_(*this, kStatus),
      local_(*this, kLocal),
      enable_(*this, kEnable),
      tagEditor_(services, this) {
  SetGrowType(DG::GrowType::HVGrow);
  settingsText_.SetFontStyle(kBoldStyle);
  layersText_.SetFontStyle(kBoldStyle);
  // The resource text holds caption and menu entries in one string, so it has to be split before
  // the dialog appears.
  SplitCaption(delete_);
  SplitCaption(saveAs_);
  emptyText_.SetText("");
  // The popup is laid over the selected layer's row; ShowSelectedLayer brings it up once there is
  // such a row.
  rowPopup_.Hide();
  space_.SetRange(-100.0, 100.0);
  {
    std::vector<std::string> names = CompositeLayers::TypeNames(services_);
    // The type names do not depend on the composite, so this popup is filled once, unlike the
    // follow popup, which FillLayerList rebuilds.
    FillPopup(names, 1, layerType_);
  }
  anchors_.Init(kAnchors, *this, 0, 0);
  // Observers are added after the controls are prepared, so the popup fill above does not reach
  // the change handlers.
  observed_.Add(static_cast<DG::PanelObserver&>(*this), static_cast<DG::Panel&>(*this));
  observed_.Add(*this, ok_, cancel_, new_, duplicate_, load_, add_, addBefore_, addAfter_, editType_, deleteLayer_,
                delete_, saveAs_, composites_, templatePopup_, rowPopup_, layerType_, follow_, id_, stamp_, anchor1_,
                anchor2_, space_, tags_, layers_, local_, enable_);
}

CFrameElemCompositeDlg::~CFrameElemCompositeDlg() {
  // The editor lets go of the controls, and the popup is taken off the list, while all of them
  // still exist.
  tagEditor_.Detach();
  layers_.RemoveOnTabItem(2);
}

// Popup entries count from 1 and the vector from 0, so entry 1 is index 0. Null means nothing is
// shown. The shared pointer keeps the composite alive for the caller even when the store drops it
// or the popup is refilled meanwhile.
std::shared_ptr<CFrameElemTemplates::CParsedInstance> CFrameElemCompositeDlg::CompositeShown() const {
  const Int32 entry = composites_.GetValue();
  if (entry < 1 || static_cast<std::size_t>(entry) > shownComposites_.size()) return nullptr;
  return shownComposites_[static_cast<std::size_t>(entry - 1)];
}

// The order matters: the tag editor is attached before it is filled, the row popup's instances are
// there before ShowSelectedLayer searches them, and the templates are listed before ShowComposite
// looks for the one the composite is based on.
void CFrameElemCompositeDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "CFrameElemCompositeDlg::PanelOpened", [&] {
    tagEditor_.Attach(tags_, tagText_, tagLength_, tagReal_, tagPopup_);
    LayoutLayerColumns();
    FillRowPopup();
    FillComposites();
    FillLayerList(1);
    FillTemplates(nullptr);
    ShowComposite();
    // Written after ShowComposite, because UpdateStates can write to the same status line.
    if (templates_.FileUnparsed())
      status_.SetText(CFrameElemTemplates::GetTemplatesXmlPath(services_) + " did not load and is left as it is.");
  });
  help_.OnOpened(*this);
}

// Closing with Cancel passes straight through. Closing with OK may ask up to two questions and
// then saves; a refusal or a failed save turns the request down and keeps the dialog open.
void CFrameElemCompositeDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  if (!ev.IsAccepted()) return;
  bool close = true;
  GuardPanelCall(services_, "CFrameElemCompositeDlg close", [&] {
    // Asked before the save, so answering no leaves the stored list as it was.
    if (deleted && kl::MsgBox(kMsgOkCancel, services_.Str(kStrDeletedAsk).c_str(), nullptr) != kAnswerOk) {
      close = false;
      return;
    }
    if (templates_.FileUnparsed()) {
      // The own-elements file did not load: closing leaves it byte for byte.
      const std::string text = CFrameElemTemplates::GetTemplatesXmlPath(services_) +
                               " did not load: it is left as it is and your own file types are not saved there.";
      if (kl::MsgBox(kMsgOkCancel, text.c_str(), nullptr) != kAnswerOk) {
        close = false;
        return;
      }
    }
    // The save on OK: a failed one keeps the dialog open with its message.
    std::string error;
    // When the file could not be parsed, a failing save does not hold the dialog open: the user
    // has just agreed to close without it.
    if (!templates_.Save(&error) && !templates_.FileUnparsed()) {
      status_.SetText(error);
      close = false;
    }
  });
  if (!close && accepted != nullptr) *accepted = false;
}

void CFrameElemCompositeDlg::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall(services_, "CFrameElemCompositeDlg resized", [&] {
    // The anchors go first, since both column layouts measure the lists at their new width.
    anchors_.Apply(*this, nullptr, true);
    tagEditor_.LayoutColumns();
    LayoutLayerColumns();
  });
}

// Rebuilds the popup together with shownComposites_, its parallel vector, and selects by
// currentId. Set currentId before calling, or the wrong composite may come up.
void CFrameElemCompositeDlg::FillComposites() {
  FillInstancePopup(templates_, currentId.c_str(), shownComposites_, kComposite, composites_);
}

// Callers pass null where ShowComposite follows and picks the template itself; only the new and
// duplicate path names one.
void CFrameElemCompositeDlg::FillTemplates(const char* id) {
  FillTemplatePopup(templates_, id, shownTemplates_, kComposite, templatePopup_);
}

// Popup entry n belongs to layerInstances_[n-1]. Call this again whenever instances are added,
// removed or reloaded, before the layer list is shown.
void CFrameElemCompositeDlg::FillRowPopup() {
  CFrameElemTemplates::SPopupEntries entries;
  templates_.InstancePopupEntries(nullptr, layerInstances_, kLayerKinds, entries);
  FillPopup(entries.texts, entries.selected, rowPopup_);
}

void CFrameElemCompositeDlg::ShowComposite() {
  // Setting controls can raise change events; the handlers return while this flag is on, so
  // filling is not taken for typing.
  filling_ = true;
  const auto composite = CompositeShown();
  if (composite == nullptr) {
    id_.SetText("");
    stamp_.SetText("");
    tagEditor_.Fill(&templates_, nullptr);
  } else {
    const std::string based = composite->node.GetAttrStr("based");
    // The shown composite's id becomes currentId, so later refills select it again.
    currentId = composite->node.GetAttrStr("id");
    for (std::size_t i = 0; i < shownTemplates_.size(); ++i) {
      if (based == shownTemplates_[i]->Node().GetAttrStr("templateid")) {
        // The first template with the matching id wins. The second argument is false when merely
        // showing a composite and true when the user picks a template in UserControlChanged.
        composite->SetTemplate(*shownTemplates_[i], false);
        templatePopup_.SetValue(static_cast<Int32>(i) + 1);
        break;
      }
    }
    const char* local = composite->node.GetAttr("local");
    // A missing attribute, or any value but "1", leaves the box unchecked.
    local_.SetState(local != nullptr && std::strcmp(local, "1") == 0);
    id_.SetText(currentId);
    stamp_.SetText(composite->node.GetAttrStr("idstamp"));
    tagEditor_.Fill(&templates_, composite);
  }
  filling_ = false;
  // Row 0 keeps the selected layer row. This comes after the flag is off, because
  // ShowSelectedLayer switches the flag on and off itself.
  RefreshLayers(0);
}

// The shown composite decides OK: it is enabled only when ValidateInstance accepts it. With no
// composite OK stays enabled, so an emptied list can still be saved.
void CFrameElemCompositeDlg::UpdateStates(bool checkReport) {
  const auto composite = CompositeShown();
  duplicate_.SetStatus(composite != nullptr);
  delete_.SetStatus(composite != nullptr);
  bool ok = true;
  if (composite != nullptr) {
    std::string message;
    ok = templates_.ValidateInstance(*composite, message);
    if (checkReport) status_.SetText(message);
  }
  ok_.SetStatus(ok);
  // This box switches the editing controls as a group. The buttons for new, duplicate, delete,
  // load, add and save are not in the group and can be used while it is unchecked.
  const bool editing = enable_.IsChecked();
  for (DG::Item* item : std::initializer_list<DG::Item*>{
           &local_, &templatePopup_, &id_, &stamp_, &tags_, &layers_, &addBefore_, &addAfter_, &editType_,
           &deleteLayer_, &anchor1_, &anchor2_, &layerType_, &follow_, &space_, &tagText_, &tagLength_,
           &tagReal_, &tagPopup_, &rowPopup_})
    item->SetStatus(editing);
}

void CFrameElemCompositeDlg::LayoutLayerColumns() {
  short w = layers_.GetWidth();
  const short h = rowPopup_.GetHeight();
  layers_.SetItemHeight(h);
  layers_.SetTabFieldCount(3);
  // The icon column is as wide as the row is high, and the rest is split two to one. A width of
  // 200 and a height of 20 give 20 + 2*180/3 = 140, so the columns are 0-20, 20-140 and 140-200
  // and the popup is 120 wide.
  const short second = static_cast<short>(h + 2 * (w - h) / 3);
  layers_.SetTabFieldBeginEndPosition(1, 0, h);
  layers_.SetTabFieldBeginEndPosition(2, h, second);
  layers_.SetTabFieldBeginEndPosition(3, second, w);
  rowPopup_.SetWidth(static_cast<short>(second - h));
}

// Row 0 keeps the current selection; a positive row is limited to the last layer.
void CFrameElemCompositeDlg::FillLayerList(int row) {
  // Read before the rows are deleted, which would lose it.
  const short before = layers_.GetSelectedItem();
  // Controls lying over the rows are taken off before the rows beneath them go.
  layers_.RemoveOnTabItem(1);
  layers_.RemoveOnTabItem(2);
  layers_.RemoveOnTabItem(3);
  rowPopup_.Hide();
  layers_.DeleteAllItems();
  const auto composite = CompositeShown();
  std::vector<std::string> follow;
  if (composite != nullptr) {
    for (const auto& layer : composite->layers) {
      layers_.AppendItem();
      const short n = layers_.GetItemCount();
      layers_.SetTabItemIcon(n, 1, kLayerIcon);
      layers_.SetTabItemText(n, 2, layer.ref);
      layers_.SetTabItemText(n, 3, layer.type);
    }
    // The follow entries depend on the layers, so they are rebuilt with the list.
    follow = CompositeLayers::FollowEntries(services_, *composite);
  } else {
    follow = {services_.Str(76)};
  }
  FillPopup(follow, 1, follow_);
  // With three layers, a requested row 5 selects row 3. A kept selection is not limited: if its
  // row is gone, nothing is selected.
  const int target = row == 0 ? before : std::min<int>(row, layers_.GetItemCount());
  if (target >= 1 && target <= layers_.GetItemCount()) layers_.SelectItem(static_cast<short>(target));
  // Runs without a selection too, to clear the fields of the former layer.
  ShowSelectedLayer();
}

void CFrameElemCompositeDlg::RefreshLayers(int row) {
  // The types are numbered before the list is filled, so the rows show the new names; UpdateStates
  // then checks the finished state.
  if (const auto composite = CompositeShown()) composite->NumberLayerTypes();
  FillLayerList(row);
  UpdateStates();
}

// The pointer leads into the composite's layer vector. Use it at once: adding, deleting or moving
// layers, or refilling the composites popup, can leave it dangling.
const CFrameElemTemplates::SInstanceLayer* CFrameElemCompositeDlg::GetSelectedLayer() const {
  const auto composite = CompositeShown();
  const int row = layers_.GetSelectedItem();
  if (composite == nullptr || row < 1 || row > static_cast<int>(composite->layers.size())) return nullptr;
  return &composite->layers[static_cast<std::size_t>(row - 1)];
}

void CFrameElemCompositeDlg::ShowSelectedLayer() {
  filling_ = true;
  const CFrameElemTemplates::SInstanceLayer* selected = GetSelectedLayer();
  // Without a layer the fields are emptied, and the row popup is not laid over the list.
  if (selected == nullptr) {
    anchor1_.SetText("");
    anchor2_.SetText("");
    space_.SetValue(0.0);
    filling_ = false;
    return;
  }
  const auto composite = CompositeShown();
  const int row = layers_.GetSelectedItem();
  const CFrameElemTemplates::SInstanceLayer& layer = *selected;
  anchor1_.SetText(layer.anchorname1);
  anchor2_.SetText(layer.anchorname2);
  // The text is read with a decimal point whatever the user's locale, matching how RealEditChanged
  // writes it.
  space_.SetValue(CLocaleToDouble(layer.spacepre.c_str()));
  follow_.SetValue(CompositeLayers::FollowEntryOf(*composite, row));
  // The index counts from 0 and the popup from 1.
  layerType_.SetValue(CFrameElemTemplates::LayerTypeIndex(layer.type.c_str()) + 1);
  // Finds the popup entry whose id is the layer's reference. There is no break, so with equal ids
  // the last one stays selected.
  for (std::size_t i = 0; i < layerInstances_.size(); ++i)
    if (layer.ref == layerInstances_[i]->node.GetAttrStr("id")) rowPopup_.SetValue(static_cast<Int32>(i) + 1);
  // Placed over the name column after its value is set, so it appears with the right entry.
  layers_.SetOnTabItem(2, &rowPopup_);
  filling_ = false;
}

// OK and Cancel only post a request; the questions and the save happen in PanelCloseRequested.
void CFrameElemCompositeDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  const DG::Item* source = ev.GetSource();
  if (source == &ok_) {
    PostCloseRequest(DG::Accept);
    return;
  }
  if (source == &cancel_) {
    PostCloseRequest(DG::Cancel);
    return;
  }
  GuardPanelCall(services_, "CFrameElemCompositeDlg button", [&] { RunButton(source->GetId()); });
}

void CFrameElemCompositeDlg::RunButton(short id) {
  const auto composite = CompositeShown();
  const int row = layers_.GetSelectedItem();
  switch (id) {
    case kNew:
    case kDuplicate: {
      const Int32 entry = templatePopup_.GetValue();
      // The popup's template only while the store still holds it: the popup keeps
      // plain pointers, and a store emptied under the dialog must not be read.
      const CFrameElemTemplates::CParsedTemplate* chosen = nullptr;
      if (entry >= 1 && static_cast<std::size_t>(entry) <= shownTemplates_.size()) {
        const auto* shown = shownTemplates_[static_cast<std::size_t>(entry - 1)];
        for (const auto& held : templates_.templates)
          if (held.get() == shown) chosen = shown;
      }
      // A new composite needs a template. A duplicate needs the shown composite instead and goes
      // on with an empty template when none is chosen.
      if (id == kNew && chosen == nullptr) return;
      if (id == kDuplicate && composite == nullptr) return;
      std::shared_ptr<CFrameElemTemplates::CParsedInstance> made;
      templates_.AddInstance(made, id == kDuplicate ? composite.get() : nullptr,
                             chosen != nullptr ? *chosen : CFrameElemTemplates::CParsedTemplate());
      // The new id must be current before FillComposites, which selects by it.
      currentId = made->node.GetAttrStr("id");
      FillComposites();
      FillTemplates(made->node.GetAttrStr("based"));
      // Switched on before ShowComposite, whose UpdateStates reads the box, so the new composite
      // can be edited at once.
      enable_.SetState(true);
      ShowComposite();
      return;
    }
    case kLoad:
    case kAdd: {
      std::string status;
      const std::string shown = currentId;
      const ETypeFileResult result = ImportComposites(templates_, id == kLoad, status);
      // A cancelled file choice leaves the lists and the status line as they are.
      if (result == ETypeFileResult::Cancelled) return;
      if (result == ETypeFileResult::Done) {
        // Loading counts as a deletion, so closing with OK asks first; adding does not.
        if (id == kLoad) deleted = true;
        currentId = shown;
        FillRowPopup();
        FillComposites();
        FillTemplates(nullptr);
        ShowComposite();
      }
      // Written last, since ShowComposite can change the status line through UpdateStates.
      status_.SetText(status);
      return;
    }
    case kAddBefore:
    case kAddAfter: {
      if (composite == nullptr) return;
      const int added = CompositeLayers::Add(templates_, *composite, row, id == kAddBefore, layerInstances_);
      ShowComposite();
      // The row returned by Add is selected, so the user goes on with the added layer.
      RefreshLayers(added);
      return;
    }
    case kDeleteLayer: {
      // Raised to at least 1, because 0 would tell FillLayerList to keep the old selection instead
      // of choosing a row.
      if (composite != nullptr && row >= 1) RefreshLayers(std::max(1, CompositeLayers::Delete(*composite, row)));
      UpdateStates();
      return;
    }
    case kEditType:
      EditLayerType();
      return;
    case kDelete: {
      // The composite shown, unless a composite uses it; the refusal stays in the status line.
      if (composite == nullptr) return;
      std::string message;
      if (!templates_.DeleteInstance(*composite, message)) {
        status_.SetText(message);
        return;
      }
      // Makes PanelCloseRequested ask before the shortened list is saved.
      deleted = true;
      FillComposites();
      FillTemplates(nullptr);
      ShowComposite();
      return;
    }
    case kSaveAs: {
      std::string status;
      if (ExportComposites(templates_, status) != ETypeFileResult::Cancelled) status_.SetText(status);
      return;
    }
    default:
      return;
  }
}

void CFrameElemCompositeDlg::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  GuardPanelCall(services_, "CFrameElemCompositeDlg menu", [&] {
    // Each of the two split buttons acts on its first menu entry; a click on the button itself
    // arrives in ButtonClicked.
    if (ev.GetSelectedItem() != 1) return;
    if (ev.GetSource() == &delete_) RunSplitEntry(kDelete);
    if (ev.GetSource() == &saveAs_) RunSplitEntry(kSaveAs);
  });
}

void CFrameElemCompositeDlg::RunSplitEntry(short id) {
  const auto composite = CompositeShown();
  if (id == kDelete) {
    // "Delete all": every instance, composites and layer types alike.
    templates_.instances.clear();
    // The vector is emptied directly, so the store has to be told that its ids changed. The
    // refills below then release the instances still held by the popups' vectors.
    templates_.IdsChanged();
    deleted = true;
    FillRowPopup();
    FillComposites();
    FillTemplates(nullptr);
    ShowComposite();
  } else if (composite != nullptr) {
    // "Copy selected composite as xml": the composite's element type as its text.
    try {
      XMLItem root, type;
      templates_.InstanceToXml(*composite, root, type, true);
      // The text is released with free by the pointer's deleter, also when copying fails or
      // throws.
      std::unique_ptr<char, void (*)(void*)> text(XMLItem::ToText(root, true), std::free);
      if (text == nullptr || !CopyTextToClipboard(text.get(), false))
        status_.SetText("The clipboard refused the text.");
    } catch (const std::exception& e) {
      const std::string what = e.what();
      // Only the first line goes to the status line; a message without a line break is shown
      // whole.
      status_.SetText(what.substr(0, what.find('\n')));
    }
  }
}

void CFrameElemCompositeDlg::EditLayerType() {
  const auto composite = CompositeShown();
  const int row = layers_.GetSelectedItem();
  std::string snapshot;
  // All instances are kept as text before the layer dialog works on the same store, and a cancel
  // reads them back.
  templates_.WriteInstances(snapshot, true, true);
  // Stays empty when no layer row is selected. The dialog receives it by reference, and after OK
  // it names the type to put into the row.
  std::string id;
  if (composite != nullptr && row >= 1 && row <= static_cast<int>(composite->layers.size()))
    id = composite->layers[static_cast<std::size_t>(row - 1)].ref;
  const std::string shownId = currentId;
  bool typeDeleted = false;
  const LayerDialog& dialog = LayerDialogEntry();
  // With no dialog set, the result is false and the cancel path below runs.
  const bool ok = dialog ? dialog(templates_, id, &typeDeleted) : false;
  if (ok) {
    if (typeDeleted) deleted = true;
    // The composite may be another object now; it is found by its id again.
    FillRowPopup();
    std::shared_ptr<CFrameElemTemplates::CParsedInstance> chosen;
    if (!id.empty()) CFrameElemTemplates::FindInstance(templates_.instances, chosen, id.c_str(), false);
    const auto shown = CompositeShown();
    // The row is checked again, because the dialog may have left a different composite or fewer
    // layers.
    if (chosen != nullptr && shown != nullptr && row >= 1 && row <= static_cast<int>(shown->layers.size())) {
      CompositeLayers::Pick(*shown, row, *chosen);
      shown->layers[static_cast<std::size_t>(row - 1)].kind = CFrameElemTemplates::GetKind(chosen->node.GetName());
    }
    RefreshLayers(0);
    return;
  }
  // Cancel: everything as it was at the click, and no pointer into the old instances.
  templates_.LoadInstancesFromText(snapshot.c_str(), true);
  // Put back before FillComposites, which selects by it. Reloading makes new instances, so both
  // popups and their vectors are refilled before anything is shown.
  currentId = shownId;
  FillRowPopup();
  FillComposites();
  FillTemplates(nullptr);
  ShowComposite();
}

void CFrameElemCompositeDlg::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  if (filling_) return;
  GuardPanelCall(services_, "CFrameElemCompositeDlg popup", [&] {
    const auto composite = CompositeShown();
    const int row = layers_.GetSelectedItem();
    if (ev.GetSource() == &composites_) {
      ShowComposite();
    } else if (ev.GetSource() == &templatePopup_) {
      const Int32 entry = templatePopup_.GetValue();
      if (composite == nullptr || entry < 1 || static_cast<std::size_t>(entry) > shownTemplates_.size()) return;
      // Changing the template can change the tags, so the whole composite is shown again.
      composite->SetTemplate(*shownTemplates_[static_cast<std::size_t>(entry - 1)], true);
      ShowComposite();
    } else if (ev.GetSource() == &rowPopup_) {
      const Int32 entry = rowPopup_.GetValue();
      if (composite == nullptr || entry < 1 || static_cast<std::size_t>(entry) > layerInstances_.size()) return;
      CompositeLayers::Pick(*composite, row, *layerInstances_[static_cast<std::size_t>(entry - 1)]);
      // The full refresh numbers the layer types anew, and the same row stays selected.
      RefreshLayers(row);
    } else if (ev.GetSource() == &layerType_) {
      if (composite == nullptr) return;
      CompositeLayers::SetType(*composite, row, layerType_.GetValue());
      RefreshLayers(row);
    } else if (ev.GetSource() == &follow_) {
      if (composite == nullptr) return;
      CompositeLayers::SetFollow(*composite, row, follow_.GetValue());
      // The follow setting appears in no column of the list, so checking the composite again is
      // enough.
      UpdateStates();
    }
  });
}

void CFrameElemCompositeDlg::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  if (filling_) return;
  GuardPanelCall(services_, "CFrameElemCompositeDlg text", [&] {
    const auto composite = CompositeShown();
    if (composite == nullptr) return;
    const int row = layers_.GetSelectedItem();
    // The anchor fields write only to an existing row; the vector index is the row less one.
    const bool layerRow = row >= 1 && row <= static_cast<int>(composite->layers.size());
    if (ev.GetSource() == &id_) {
      // The composite gets the trimmed id, while the field keeps what was typed, so a blank at the
      // end does not disturb the typing.
      const std::string id = Trimmed(id_.GetText());
      composite->SetId(templates_, id);
      currentId = id;
      FillComposites();
      // The popup selects the first instance of the id: the composite being typed stays shown.
      for (std::size_t i = 0; i < shownComposites_.size(); ++i)
        if (shownComposites_[i] == composite) composites_.SetValue(static_cast<Int32>(i) + 1);
      FillLayerList(0);
      UpdateStates();
    } else if (ev.GetSource() == &stamp_) {
      PutAttr(composite->node, "idstamp", stamp_.GetText());
      // The stamp exists as the node's attribute and as a replacement tag; both are set so they do
      // not drift apart.
      for (auto& tag : composite->replacements)
        if (tag.name == "idstamp") tag.value = stamp_.GetText();
      UpdateStates();
    } else if (ev.GetSource() == &anchor1_ && layerRow) {
      composite->layers[static_cast<std::size_t>(row - 1)].anchorname1 = anchor1_.GetText();
      UpdateStates();
    } else if (ev.GetSource() == &anchor2_ && layerRow) {
      composite->layers[static_cast<std::size_t>(row - 1)].anchorname2 = anchor2_.GetText();
      UpdateStates();
    }
  });
}

void CFrameElemCompositeDlg::RealEditChanged(const DG::RealEditChangeEvent& ev) {
  if (filling_ || ev.GetSource() != &space_) return;
  GuardPanelCall(services_, "CFrameElemCompositeDlg space", [&] {
    const auto composite = CompositeShown();
    const int row = layers_.GetSelectedItem();
    if (composite == nullptr || row < 1 || row > static_cast<int>(composite->layers.size())) return;
    char text[64];
    // Writes a decimal point in every locale: 0.5 becomes "0.50000000". The longest value in the
    // field's range, -100, takes 13 characters. No terminating zero is written, so the string is
    // built up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, space_.GetValue(), std::chars_format::fixed, 8);
    composite->layers[static_cast<std::size_t>(row - 1)].spacepre = std::string(text, result.ptr);
  });
}

void CFrameElemCompositeDlg::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& ev) {
  if (filling_) return;
  GuardPanelCall(services_, "CFrameElemCompositeDlg list", [&] {
    if (ev.GetSource() == &tags_) {
      tagEditor_.OnRowSelected();
      UpdateStates();
    } else if (ev.GetSource() == &layers_) {
      // The popup leaves the old row first; ShowSelectedLayer lays it over the new one, or leaves
      // it hidden when no layer is selected.
      layers_.RemoveOnTabItem(2);
      rowPopup_.Hide();
      ShowSelectedLayer();
      UpdateStates();
    }
  });
}

// A drag starts only in the layer list, and only from a column that MayDragFrom accepts.
bool CFrameElemCompositeDlg::ListBoxDragStarting(const DG::ListBoxMouseMoveEvent& ev) {
  return ev.GetSource() == &layers_ && CompositeLayers::MayDragFrom(ev.GetTabIndex());
}

void CFrameElemCompositeDlg::ListBoxItemDropped(const DG::ListBoxDropEvent& ev) {
  if (ev.GetSource() != &layers_) return;
  GuardPanelCall(services_, "CFrameElemCompositeDlg drop", [&] {
    const auto composite = CompositeShown();
    // The list is rebuilt only when Move reports a change, and the drop row is then selected.
    if (composite != nullptr && CompositeLayers::Move(*composite, ev.GetSourceItem(), ev.GetTargetItem()))
      RefreshLayers(ev.GetTargetItem());
  });
}

void CFrameElemCompositeDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  if (filling_) return;
  GuardPanelCall(services_, "CFrameElemCompositeDlg check", [&] {
    if (ev.GetSource() == &local_) {
      // Stored as "1" or "0", the form ShowComposite compares against. The enable box changes no
      // data and needs just the UpdateStates below.
      if (const auto composite = CompositeShown()) PutAttr(composite->node, "local", local_.IsChecked() ? "1" : "0");
    }
    UpdateStates();
  });
}

void CFrameElemCompositeDlg::OnSettingsChanged() {
  GuardPanelCall(services_, "CFrameElemCompositeDlg settings", [&] { UpdateStates(); });
}

bool ShowElemCompositeDlg(const CFrameServices& services, CFrameElemTemplates& store, std::string& selected) {
  return RunElemCompositeDlg(
      store, selected,
      [&services](CFrameElemTemplates& s, std::string& id) {
        CFrameElemCompositeDlg dialog(services, s);
        // Set before Invoke, because PanelOpened fills the composites popup from it.
        dialog.currentId = id;
        const bool ok = dialog.Invoke();
        // The id goes back to the caller after a cancel as well; the result alone tells whether OK
        // was chosen.
        id = dialog.currentId;
        return ok;
      },
      /*dialogSaves=*/true);
}
