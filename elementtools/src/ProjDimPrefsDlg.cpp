// The projection dimension dialog and its "FEPD" block (ProjDimPrefsDlg.hpp).
#include "ElementTools/ProjDimPrefsDlg.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/XmlBase.hpp"
#include "Elements/ElemBlocks.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlUi/IconList.hpp"

namespace {

constexpr const char* kHelpAnchor = "spdlgprojdim";
constexpr const char* kPresetsSetting = "dimpresets";
constexpr Int32 kBlockVersion = 0;

}  // namespace

// --- the block ----------------------------------------------------------------------------

SFrameProjDimPrefs SFrameProjDimPrefs::Defaults() {
  // The whole struct is cleared first, so a field not named below starts as 0, the name as an
  // empty string.
  SFrameProjDimPrefs prefs;
  std::memset(&prefs, 0, sizeof prefs);
  prefs.addMiddle = 1;
  prefs.createProjections = 1;
  prefs.selectionLimits = 1;
  prefs.addSelectionMin = 1;
  prefs.addSelectionMax = 1;
  return prefs;
}

// The name field may come from raw bytes that fill it to the end. Ending it here lets it be used
// as a C string, at the cost of its last byte.
void SFrameProjDimPrefs::TerminateName() { name[kNameSize - 1] = '\0'; }

// The block is a plain byte image of the struct, so the field order and sizes are its stored
// format. A block shorter than the struct overwrites only the leading fields and leaves the
// defaults in the rest; a longer one is cut at the struct's size. Null data gives the plain
// defaults.
void SFrameProjDimPrefs::ReadBytes(const void* data, std::size_t length) {
  *this = Defaults();
  if (data != nullptr) std::memcpy(this, data, std::min(length, sizeof *this));
  TerminateName();
}

void SFrameProjDimPrefs::Read(const CFrameConfigStore& config) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kBlockTag, &header, 1);
  // Without both the data and its header the length is 0, and the record ends up with its
  // defaults.
  ReadBytes(data, data != nullptr && header != nullptr ? header->length : 0);
}

// The filler fields are zeroed and the name is ended in a copy, so the record itself stays
// unchanged and the stored bytes don't carry leftovers in those fields.
void SFrameProjDimPrefs::Write(CFrameConfigStore& config) const {
  SFrameProjDimPrefs copy = *this;
  std::memset(copy.zero0, 0, sizeof copy.zero0);
  std::memset(copy.zero1, 0, sizeof copy.zero1);
  copy.TerminateName();
  config.SetBlock(kBlockTag, static_cast<Int32>(sizeof copy), kBlockVersion, &copy, 1);
}

// --- the dialog -----------------------------------------------------------------------------

CFrameProjDimPrefsDlg::CFrameProjDimPrefsDlg(const CFrameServices& services, SFrameProjDimPrefs& record)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kProjDimPrefsDlgRes),
      services_(services),
      record_(record),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      preset_(*this, kPreset),
      min_(*this, kMin),
      middle_(*this, kMiddle),
      max_(*this, kMax),
      createProjections_(*this, kCreateProjections),
      selectionLimits_(*this, kSelectionLimits),
      extendToLayer_(*this, kExtendToLayer),
      addSelectionMin_(*this, kAddSelectionMin),
      addSelectionMax_(*this, kAddSelectionMax) {
  // The dialog observes itself as a panel; the cast picks the Attach for panel observers. The
  // destructor undoes these four calls in reverse order, before the members are destroyed.
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
  preset_.Attach(*this);
}

CFrameProjDimPrefsDlg::~CFrameProjDimPrefsDlg() {
  preset_.Detach(*this);
  cancel_.Detach(*this);
  ok_.Detach(*this);
  Detach(static_cast<DG::PanelObserver&>(*this));
}

// The order matters: FillPresets selects the popup entry first, then the checks take the record's
// values, and last a preset may replace the three point checks. Moving the last step up would let
// the record overwrite the preset's points.
void CFrameProjDimPrefsDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "projection dimension dialog opened", [&] {
    SetClientSize(kWidth, kHeight);
    const bool stored = FillPresets();
    const std::pair<DG::CheckBox*, unsigned char> checks[] = {
        {&min_, record_.addMin},
        {&middle_, record_.addMiddle},
        {&max_, record_.addMax},
        {&createProjections_, record_.createProjections},
        {&selectionLimits_, record_.selectionLimits},
        {&extendToLayer_, record_.extendToLayer},
        {&addSelectionMin_, record_.addSelectionMin},
        {&addSelectionMax_, record_.addSelectionMax}};
    for (const auto& [box, value] : checks) box->SetState(value != 0);
    // A record that names no preset of the list shows the first one: its points
    // are shown with it, as OK would take them. A stored preset keeps the
    // record's points, which the user may have changed after choosing it.
    const XMLItem shown = PresetShown();
    if (!stored && !shown.IsEmpty()) LoadDimLineChecks(shown, min_, middle_, max_);
  });
  GuardPanelCall(services_, "projection dimension dialog help", [&] { help_.OnOpened(*this); });
}

// Fills the popup and presets_ side by side, so popup entry n belongs to presets_[n - 1];
// PresetShown relies on this. The result tells whether the record's name was found in the list,
// not whether there are presets.
bool CFrameProjDimPrefsDlg::FillPresets() {
  presets_.clear();
  const XMLItem list = Blocks().GetSetting(kPresetsSetting, false, nullptr, nullptr);
  // The stored name is compared through an ended copy, which leaves the record untouched and keeps
  // strcmp inside the buffer.
  char stored[SFrameProjDimPrefs::kNameSize];
  std::memcpy(stored, record_.name, sizeof stored);
  stored[sizeof stored - 1] = '\0';
  std::vector<std::string> texts;
  Int32 entry = 0;
  for (Int32 i = 0, n = list.GetChildCount(); i < n; ++i) {
    const XMLItem node = list.GetChild(i);
    const char* name = node.GetAttr("name");
    // A node without a name is left out of both presets_ and texts, so their positions still
    // agree.
    if (name == nullptr) continue;
    presets_.push_back(node);
    texts.push_back(GetXmlAttrLangOrEmpty(node, "name"));
    // The raw attribute is compared, not the language text shown in the popup, so the match
    // doesn't depend on the language. The node is already in presets_, which makes the size its
    // position counted from 1: for nodes "A", unnamed and "B", a stored "B" gives entry 2. With
    // duplicate names the first one wins.
    if (entry == 0 && std::strcmp(name, stored) == 0) entry = static_cast<Int32>(presets_.size());
  }
  // With no presets the popup still gets one entry. presets_ stays empty, so PresetShown returns
  // an empty item for it.
  if (texts.empty()) texts.push_back(services_.Str(kStrEmpty));
  kl::CAcadIconListData items(kl::CAcadIconListData::kIconSlot1, static_cast<Int32>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) items.SetItem(static_cast<Int32>(i), texts[i].c_str(), 0, 0);
  items.SetToControl(preset_);
  preset_.SetValue(entry != 0 ? entry : 1);
  return entry != 0;
}

XMLItem CFrameProjDimPrefsDlg::PresetShown() const {
  const Int32 entry = preset_.GetValue();
  // The popup counts from 1 and the vector from 0. The check also covers the placeholder entry of
  // an empty list, where callers get an empty item and must test for it.
  if (entry < 1 || static_cast<std::size_t>(entry) > presets_.size()) return XMLItem();
  return presets_[static_cast<std::size_t>(entry - 1)];
}

void CFrameProjDimPrefsDlg::UserControlChanged(const DG::UserControlChangeEvent& ev) {
  if (ev.GetSource() != &preset_) return;
  // Only the checks follow the choice here: the dimension tool changes on OK.
  GuardPanelCall(services_, "projection dimension dialog preset", [&] {
    // Only the min, middle and max checks are loaded from the preset; the other five keep what the
    // user set.
    const XMLItem preset = PresetShown();
    if (!preset.IsEmpty()) LoadDimLineChecks(preset, min_, middle_, max_);
  });
}

// Moves the controls' state into the record and keeps the shown preset in chosen_ for the steps
// after it. When no preset is shown, the record's old name stays as it was.
void CFrameProjDimPrefsDlg::WriteRecord() {
  chosen_ = PresetShown();
  if (!chosen_.IsEmpty()) {
    // The field is cleared in full because a shorter name would otherwise leave the end of the old
    // one behind it in the stored bytes.
    std::memset(record_.name, 0, sizeof record_.name);
    CopyToField(record_.name, sizeof record_.name, chosen_.GetAttr("name"));
  }
  const std::pair<unsigned char*, const DG::CheckBox*> fields[] = {
      {&record_.addMin, &min_},
      {&record_.addMiddle, &middle_},
      {&record_.addMax, &max_},
      {&record_.createProjections, &createProjections_},
      {&record_.selectionLimits, &selectionLimits_},
      {&record_.extendToLayer, &extendToLayer_},
      {&record_.addSelectionMin, &addSelectionMin_},
      {&record_.addSelectionMax, &addSelectionMax_}};
  // Each field becomes exactly 0 or 1, whatever nonzero value it was read with.
  for (const auto& [field, box] : fields) *field = box->IsChecked() ? 1 : 0;
}

// A cancelled or already refused close passes through without touching the record. Otherwise
// accepted takes the value of written, so the dialog closes with OK only once WriteRecord has run
// to its end.
void CFrameProjDimPrefsDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  bool written = false;
  GuardPanelCall(services_, "projection dimension dialog closed", [&] {
    ClearFocus();
    WriteRecord();
    // Set before the settings go to the dimension tool, so a refusal there doesn't keep the dialog
    // open.
    written = true;
    // The chosen preset's settings go to the dimension tool now that the choice is
    // made. A refusal is logged: the dimension line still gets them from the preset.
    std::string error;
    if (!chosen_.IsEmpty() && !ApplyDimLineSettings(chosen_, &error)) services_.Log(nullptr, error.c_str());
  });
  *accepted = written;
}

// The buttons only ask for the close. The record is written in PanelCloseRequested, which
// therefore also serves an accepting close that doesn't come from the OK button.
void CFrameProjDimPrefsDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "projection dimension dialog button", [&] {
    if (ev.GetSource() == &ok_)
      PostCloseRequest(DG::Accept);
    else if (ev.GetSource() == &cancel_)
      PostCloseRequest(DG::Cancel);
  });
}

// The dialog works on a copy, so the caller's record and preset change only when it is accepted.
// The preset may be null if the caller doesn't need it, and the item it receives is empty when the
// list had no presets.
bool RunProjDimPrefsDlg(const CFrameServices& services, SFrameProjDimPrefs& record, XMLItem* preset) {
  SFrameProjDimPrefs edited = record;
  edited.TerminateName();
  CFrameProjDimPrefsDlg dialog(services, edited);
  if (!dialog.Invoke()) return false;
  record = edited;
  if (preset != nullptr) *preset = dialog.ChosenPreset();
  return true;
}
