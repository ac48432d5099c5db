// The element settings dialog: the record's fields shown and read back, the story
// and layer popups, the two cut-plane level inputs and the enable rules.
#include "ElementTools/ElemPrefsDlg.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/StoryInfo.hpp"
#include "SpText/CharCodes.hpp"

namespace {

// Shows an element settings record in a modal dialog and hands back the edited record only when
// the dialog is accepted. ShowElemPrefsDlg copies the caller's record in, PanelOpened puts it into
// the items through ShowRecord, and a changed check box or radio button reruns UpdateEnabling. On
// an accepted close PanelCloseRequested reads the items through ReadItems into a copy, and a
// failure there keeps the dialog open. storyIndices_ ties the popup entries to story numbers, and
// level2D_ and levelTop_ supply the reference levels of the cut heights.
constexpr const char* kHelpAnchor = "spdlgelemprefs";
constexpr double kRoofRaiseLimit = 100.0;
constexpr double kOversizeMin = -1000.0;
constexpr double kOversizeMax = 9999999999.0;
constexpr double kCutHeightMin = 0.0;
constexpr double kCutHeightMax = 100.0;

// The story's name as UTF-8 (the record holds at most 64 UTF-16 units).
std::string StoryName(const HostStoryRecord& story) {
  // The unit count comes from the array itself. The buffer has one unit more, so the text ends
  // with a zero even when the whole field is used.
  constexpr std::size_t kUnits = sizeof story.uName / sizeof story.uName[0];
  GS::UniChar wide[kUnits + 1] = {};
  for (std::size_t i = 0; i < kUnits && story.uName[i] != 0; ++i) wide[i] = static_cast<GS::UniChar>(story.uName[i]);
  // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair four for its two units.
  // So 64 units fit into 64 * 3 + 1 = 193 bytes with the end mark.
  char text[kUnits * 3 + 1] = "";
  Utf16ToUtf8(text, wide, sizeof text);
  return text;
}

void SetByte(UInt8& field, bool on) { field = on ? 1 : 0; }

}  // namespace

// The resource number is an offset from the language record's base, so the dialog follows the
// language in use. The number after a radio button's item is its group: the two buttons sharing 3,
// 4 or 5 exclude each other.
CFrameElemPrefsDlg::CFrameElemPrefsDlg(const CFrameServices& services)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kElemPrefsDlgRes),
      services_(services),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      roofRaise_(*this, kRoofRaise),
      forceDoor_(*this, kForceDoor),
      doorBottom_(*this, kDoorBottom),
      doorTop_(*this, kDoorTop),
      doorSides_(*this, kDoorSides),
      showInCurrent_(*this, kShowInCurrent, 3),
      showInStory_(*this, kShowInStory, 3),
      story_(*this, kStory),
      layer_(*this, kLayer, kLayerControl),
      useCut2D_(*this, kUseCut2D),
      cut2DFloorPlan_(*this, kCut2DFloorPlan, 4),
      cut2DForce_(*this, kCut2DForce, 4),
      cut2DHeight_(*this, kCut2DHeight),
      cut2DRef_(*this, kCut2DRef),
      useCutTop_(*this, kUseCutTop),
      cutTopFloorPlan_(*this, kCutTopFloorPlan, 5),
      cutTopForce_(*this, kCutTopForce, 5),
      cutTopHeight_(*this, kCutTopHeight),
      cutTopRef_(*this, kCutTopRef),
      manualPlankIds_(*this, kManualPlankIds),
      forceWindow_(*this, kForceWindow),
      windowBottom_(*this, kWindowBottom),
      windowTop_(*this, kWindowTop),
      windowSides_(*this, kWindowSides),
      manualBoardIds_(*this, kManualBoardIds),
      emptyIdOnly_(*this, kEmptyIdOnly) {
  roofRaise_.SetRange(-kRoofRaiseLimit, kRoofRaiseLimit);
  for (DG::LengthEdit* edit : {&doorBottom_, &doorTop_, &doorSides_, &windowBottom_, &windowTop_, &windowSides_})
    edit->SetRange(kOversizeMin, kOversizeMax);
  // This limits the height above the chosen reference. ReadItems adds the reference level
  // afterwards, so the stored height may lie outside 0 to 100.
  cut2DHeight_.SetRange(kCutHeightMin, kCutHeightMax);
  cutTopHeight_.SetRange(kCutHeightMin, kCutHeightMax);
  // The cast picks the observer base meant for the dialog itself; the other observers are attached
  // to single items below.
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
  for (DG::CheckBox* check : {&forceDoor_, &forceWindow_, &useCut2D_, &useCutTop_}) check->Attach(*this);
  for (DG::RadioButton* radio :
       {&showInCurrent_, &showInStory_, &cut2DFloorPlan_, &cut2DForce_, &cutTopFloorPlan_, &cutTopForce_})
    radio->Attach(*this);
  // The host fills the layer popup with the project's layers.
  HostInteraction_SetUpUserControl(&layer_);
}

CFrameElemPrefsDlg::~CFrameElemPrefsDlg() {
  // The constructor's attachments are undone in exactly the reverse order, the panel last. An item
  // newly attached there needs its Detach here.
  for (DG::RadioButton* radio :
       {&cutTopForce_, &cutTopFloorPlan_, &cut2DForce_, &cut2DFloorPlan_, &showInStory_, &showInCurrent_})
    radio->Detach(*this);
  for (DG::CheckBox* check : {&useCutTop_, &useCut2D_, &forceWindow_, &forceDoor_}) check->Detach(*this);
  cancel_.Detach(*this);
  ok_.Detach(*this);
  Detach(static_cast<DG::PanelObserver&>(*this));
}

void CFrameElemPrefsDlg::PanelOpened(const DG::PanelOpenEvent&) {
  // Two separate guards, so a failure while showing the record does not keep the help from
  // starting.
  GuardPanelCall(services_, "element settings dialog opened", [&] { ShowRecord(); });
  GuardPanelCall(services_, "element settings dialog help", [&] { help_.OnOpened(*this); });
}

void CFrameElemPrefsDlg::ShowRecord() {
  roofRaise_.SetValue(record.roofRaise);
  forceDoor_.SetState(record.forceDoorOversize != 0);
  doorBottom_.SetValue(record.doorBottom);
  doorTop_.SetValue(record.doorTop);
  doorSides_.SetValue(record.doorSides);
  forceWindow_.SetState(record.forceWindowOversize != 0);
  windowBottom_.SetValue(record.windowBottom);
  windowTop_.SetValue(record.windowTop);
  windowSides_.SetValue(record.windowSides);
  (record.elevationStory != 0 ? showInStory_ : showInCurrent_).Select();
  FillStories();

  char layerName[sizeof record.hostLayerName];
  std::memcpy(layerName, record.hostLayerName, sizeof layerName);
  // The stored field may be filled to its last byte without an end mark, so the copy is closed by
  // force before it is used as a string.
  layerName[sizeof layerName - 1] = '\0';
  const Int32 layer = layerName[0] != '\0' ? kl::AttrIndexByName(HostAttrType::Layer, layerName) : 0;
  // The layer is stored by name and looked up again each time. An empty name or one the project
  // does not have falls back to layer 1.
  layer_.SetValue(layer > 0 ? layer : 1);

  useCut2D_.SetState(record.cutPlane2D.use != 0);
  (record.cutPlane2D.forceHeight != 0 ? cut2DForce_ : cut2DFloorPlan_).Select();
  level2D_.Init(&cut2DRef_, &cut2DHeight_, record.cutPlane2D.levelRef, record.cutPlane2D.height, true, nullptr);
  useCutTop_.SetState(record.cutPlaneTop.use != 0);
  (record.cutPlaneTop.forceHeight != 0 ? cutTopForce_ : cutTopFloorPlan_).Select();
  levelTop_.Init(&cutTopRef_, &cutTopHeight_, record.cutPlaneTop.levelRef, record.cutPlaneTop.height, true, nullptr);

  manualPlankIds_.SetState(record.manualPlankId != 0);
  manualBoardIds_.SetState(record.manualBoardId != 0);
  emptyIdOnly_.SetState(record.emptyIdOnly != 0);
  // Comes last because the rules read the check boxes, the radio buttons and the cut heights
  // filled above.
  UpdateEnabling();
}

void CFrameElemPrefsDlg::FillStories() {
  // The popup and storyIndices_ are emptied and filled together: popup entry k belongs to
  // storyIndices_[k - 1], and ReadItems relies on that.
  story_.DeleteAllItems();
  storyIndices_.clear();
  kl::CAcadStoryInfo stories;
  stories.Load();
  short chosen = 0;
  short current = 0;
  // Runs from the top story down. With stories -1 to 2 the entries 1 to 4 stand for 2, 1, 0 and
  // -1. A story without a record is skipped in both lists, so they stay in step.
  for (Int16 index = stories.info.lastStory; index >= stories.info.firstStory; --index) {
    const HostStoryRecord* story = stories.GetStory(index);
    if (story == nullptr) continue;
    char text[256];
    std::snprintf(text, sizeof text, "%3d %.100s", static_cast<int>(index), StoryName(*story).c_str());
    story_.AppendItem(text);
    storyIndices_.push_back(index);
    const short entry = story_.GetItemCount();
    if (index == record.elevationStoryIndex) chosen = entry;
    if (index == stories.info.actStory) current = entry;
  }
  // Entries count from 1, so 0 means not found. The stored story wins, then the project's current
  // one, then the first entry.
  story_.SelectItem(chosen != 0 ? chosen : current != 0 ? current : 1);
}

// Works out each state afresh from the check boxes and radio buttons, so it can run after any
// change without knowing which item changed.
void CFrameElemPrefsDlg::UpdateEnabling() {
  for (DG::Item* item : {&doorBottom_, &doorTop_, &doorSides_}) item->SetStatus(forceDoor_.IsChecked());
  for (DG::Item* item : {&windowBottom_, &windowTop_, &windowSides_}) item->SetStatus(forceWindow_.IsChecked());
  story_.SetStatus(showInStory_.IsSelected());
  // Two conditions stack up: the check box opens the choice between floor plan and forced height,
  // and only the forced choice opens the reference popup. The top cut plane below follows the same
  // pattern.
  const bool use2D = useCut2D_.IsChecked();
  cut2DFloorPlan_.SetStatus(use2D);
  cut2DForce_.SetStatus(use2D);
  // An empty height (a stored one that is no number) stays open to typing: OK needs it.
  cut2DHeight_.SetStatus((use2D && cut2DForce_.IsSelected()) || cut2DHeight_.IsEmpty());
  cut2DRef_.SetStatus(use2D && cut2DForce_.IsSelected());
  const bool useTop = useCutTop_.IsChecked();
  cutTopFloorPlan_.SetStatus(useTop);
  cutTopForce_.SetStatus(useTop);
  cutTopHeight_.SetStatus((useTop && cutTopForce_.IsSelected()) || cutTopHeight_.IsEmpty());
  cutTopRef_.SetStatus(useTop && cutTopForce_.IsSelected());
}

// Writes into out field by field and throws if the layer name cannot be read or a cut height is
// empty. The fields before that point are already changed then, so the caller must pass a copy.
void CFrameElemPrefsDlg::ReadItems(CFrameElemSettings& out) {
  out.roofRaise = roofRaise_.GetValue();
  SetByte(out.forceDoorOversize, forceDoor_.IsChecked());
  // The sizes are read even while their check box is off, so they are still there when it is
  // switched on again. The same goes for the window, story and cut plane values.
  out.doorBottom = doorBottom_.GetValue();
  out.doorTop = doorTop_.GetValue();
  out.doorSides = doorSides_.GetValue();
  SetByte(out.forceWindowOversize, forceWindow_.IsChecked());
  out.windowBottom = windowBottom_.GetValue();
  out.windowTop = windowTop_.GetValue();
  out.windowSides = windowSides_.GetValue();
  SetByte(out.elevationStory, showInStory_.IsSelected());

  const short entry = story_.GetSelectedItem();
  // With no entry selected, or one beyond the list, the stored story index stays as it was. Entry
  // 1 reads storyIndices_[0].
  if (entry >= 1 && static_cast<std::size_t>(entry) <= storyIndices_.size())
    out.elevationStoryIndex = storyIndices_[static_cast<std::size_t>(entry - 1)];

  // The chosen layer's name, UTF-8, cut on a character boundary to fit the field.
  char name[sizeof out.hostLayerName] = "";
  if (const GSErrCode err = kl::GetAttrName(HostAttrType::Layer, layer_.GetValue(), name, sizeof name);
      err != NoError)
    throw std::runtime_error("the layer chosen (" + std::to_string(layer_.GetValue()) +
                             ") cannot be read: error " + std::to_string(err));
  // Cleared first, so no bytes of a longer former name stay behind the new one.
  std::memset(out.hostLayerName, 0, sizeof out.hostLayerName);
  CopyToField(out.hostLayerName, sizeof out.hostLayerName, name);

  // A stored height that is no number opens its field empty; OK reads no height out
  // of an empty field (it would store 0), so the dialog stays open naming it.
  for (const auto& [edit, name] : {std::pair<const DG::RealEdit*, const char*>{&cut2DHeight_, "floor plan"},
                                   {&cutTopHeight_, "element elevation top projection"}})
    if (edit->IsEmpty())
      throw std::runtime_error(std::string("the cut plane height of the ") + name +
                               " is empty (the stored height is no number): enter a height");
  SetByte(out.cutPlane2D.use, useCut2D_.IsChecked());
  SetByte(out.cutPlane2D.forceHeight, cut2DForce_.IsSelected());
  out.cutPlane2D.levelRef = level2D_.GetRefCode();
  // The field holds a height above the chosen reference, whose code was read just before. A height
  // of 1.2 over a reference level of 3.0 is stored as 4.2.
  out.cutPlane2D.height = cut2DHeight_.GetValue() + level2D_.GetRefLevel(out.cutPlane2D.levelRef);
  SetByte(out.cutPlaneTop.use, useCutTop_.IsChecked());
  SetByte(out.cutPlaneTop.forceHeight, cutTopForce_.IsSelected());
  out.cutPlaneTop.levelRef = levelTop_.GetRefCode();
  out.cutPlaneTop.height = cutTopHeight_.GetValue() + levelTop_.GetRefLevel(out.cutPlaneTop.levelRef);

  SetByte(out.manualPlankId, manualPlankIds_.IsChecked());
  SetByte(out.manualBoardId, manualBoardIds_.IsChecked());
  SetByte(out.emptyIdOnly, emptyIdOnly_.IsChecked());
}

void CFrameElemPrefsDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // A cancelled close, or one already refused, passes through without touching the record.
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  // Read into a copy first: a level or a layer that cannot be read leaves the
  // record whole and the dialog open, with the reason in the log.
  bool read = false;
  GuardPanelCall(services_, "element settings dialog closed", [&] {
    // The focus leaves the field before the items are read, so a value still being typed is
    // finished first.
    ClearFocus();
    CFrameElemSettings edited = record;
    ReadItems(edited);
    record = edited;
    // Reached only if nothing threw. Otherwise read stays false and the close is refused.
    read = true;
  });
  *accepted = read;
}

// The buttons only post a close request. The reading and checking sit in PanelCloseRequested, so
// an accepted close goes through them however it was asked for.
void CFrameElemPrefsDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "element settings dialog button", [&] {
    if (ev.GetSource() == &ok_)
      PostCloseRequest(DG::Accept);
    else if (ev.GetSource() == &cancel_)
      PostCloseRequest(DG::Cancel);
  });
}

void CFrameElemPrefsDlg::CheckItemChanged(const DG::CheckItemChangeEvent&) {
  GuardPanelCall(services_, "element settings dialog check", [&] { UpdateEnabling(); });
}

void CFrameElemPrefsDlg::RadioItemChanged(const DG::RadioItemChangeEvent&) {
  GuardPanelCall(services_, "element settings dialog radio", [&] { UpdateEnabling(); });
}

bool ShowElemPrefsDlg(const CFrameServices& services, CFrameElemSettings& record) {
  CFrameElemPrefsDlg dialog(services);
  dialog.record = record;
  // False leaves the caller's record as it was. True means accepted, even if no value was changed.
  if (!dialog.Invoke()) return false;
  record = dialog.record;
  return true;
}
