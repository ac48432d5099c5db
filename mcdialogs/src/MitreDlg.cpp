// The hip and valley rafter tool (McDialogs/MitreDlg.hpp).
#include "McDialogs/MitreDlg.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlUi/Messages.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "Plank/OpEnv.hpp"
#include "McDialogs/SelectedPlanks.hpp"
#include "Plank/PlankContainer.hpp"

namespace {

constexpr const char* kHelpAnchor = "spdlgmitre";
constexpr Int32 kMitreSettingsVersion = 0;
constexpr double kSizeMax = 100.0;
constexpr double kGapMin = -100.0;
constexpr double kGapMax = 100.0;
// The plank list of the selection: every kind through its plank handler, a
// projection copy replaced by its master.
constexpr UInt32 kMitreListFlags = kListResolveCopies;
// A material size of 0 leaves the edit to the user.
constexpr double kNoMaterialSize = 0.0;

// Block fields.
constexpr std::size_t kAtShape = 0, kAtGreater = 1, kAtMatId = 8, kAtThickness = 40, kAtHeight = 48, kAtJoint = 56,
                      kAtGapTop = 64, kAtGapBottom = 72;

// Copies the bytes because the block is a plain byte array. An infinite value or a NaN is read as
// 0 and so does not reach the edits.
double ReadDouble(const unsigned char* b, std::size_t at) {
  double v = 0;
  std::memcpy(&v, b + at, sizeof v);
  return std::isfinite(v) ? v : 0.0;
}
void WriteDouble(unsigned char* b, std::size_t at, double v) { std::memcpy(b + at, &v, sizeof v); }

// The material of a popup entry (1-based), or none.
CFrameMaterialRef PopupMaterial(short item) {
  // Item 3 gives the third material, list[2]. Item 0 or a number past the end gives null, which
  // callers take as no material chosen.
  const auto& list = Blocks().ListMaterials();
  if (item < 1 || std::size_t(item) > list.size()) return nullptr;
  return list[std::size_t(item) - 1];
}

}  // namespace

// Writes the settings at fixed offsets that MitreSettingsFromBytes reads back; a changed offset
// has to suit both. The array starts as zeros, so the bytes between the fields are defined and
// equal settings give equal blocks.
std::array<unsigned char, kMitreSettingsSize> MitreSettingsBytes(const CFrameMitreSettings& s) {
  std::array<unsigned char, kMitreSettingsSize> b{};
  b[kAtShape] = s.shape != CFrameMitreSettings::kFirstShape ? 1 : 0;
  b[kAtGreater] = s.greaterToWidth ? 1 : 0;
  // Cut to one byte less than the field, so that a zero byte always follows the text.
  const std::string id = mcdlg::CutUtf8(s.matId, kMitreMatIdField - 1);
  std::memcpy(b.data() + kAtMatId, id.data(), id.size());
  WriteDouble(b.data(), kAtThickness, s.thickness);
  WriteDouble(b.data(), kAtHeight, s.height);
  b[kAtJoint] = s.jointTwoBeams ? 1 : 0;
  WriteDouble(b.data(), kAtGapTop, s.gapTop);
  WriteDouble(b.data(), kAtGapBottom, s.gapBottom);
  return b;
}

CFrameMitreSettings MitreSettingsFromBytes(const unsigned char* bytes, std::size_t length) {
  std::array<unsigned char, kMitreSettingsSize> b{};
  // A short block leaves the remaining fields at zero and a long one is cut. With 56 bytes, for
  // example, the sizes are read, while jointTwoBeams becomes false and both gaps 0.
  if (bytes != nullptr) std::memcpy(b.data(), bytes, std::min(length, b.size()));
  CFrameMitreSettings s;
  s.shape = b[kAtShape] != 0 ? CFrameMitreSettings::kSecondShape : CFrameMitreSettings::kFirstShape;
  s.greaterToWidth = b[kAtGreater] != 0;
  // The length is limited to the field, because a stored block need not hold a zero byte there.
  const char* id = reinterpret_cast<const char*>(b.data() + kAtMatId);
  s.matId = mcdlg::CutUtf8(std::string(id, strnlen(id, kMitreMatIdField)), kMitreMatIdField - 1);
  s.thickness = ReadDouble(b.data(), kAtThickness);
  s.height = ReadDouble(b.data(), kAtHeight);
  s.jointTwoBeams = b[kAtJoint] != 0;
  s.gapTop = ReadDouble(b.data(), kAtGapTop);
  s.gapBottom = ReadDouble(b.data(), kAtGapBottom);
  return s;
}

CFrameMitreSettings ReadMitreSettings(const CFrameConfigStore& config) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kMitreSettingsTag, &header, 1);
  // A block that is absent or has another version gives the default settings. Its length is not
  // tested here, since MitreSettingsFromBytes copes with one of any size.
  if (data == nullptr || header == nullptr || header->version != kMitreSettingsVersion) return CFrameMitreSettings();
  return MitreSettingsFromBytes(static_cast<const unsigned char*>(data), header->length);
}

void WriteMitreSettings(CFrameConfigStore& config, const CFrameMitreSettings& s) {
  const auto bytes = MitreSettingsBytes(s);
  // The length and version given here are what ReadMitreSettings finds in the header.
  config.SetBlock(kMitreSettingsTag, Int32(bytes.size()), kMitreSettingsVersion, bytes.data(), 1);
}

// --- the dialog ------------------------------------------------------------------------

CFrameOpMitreDlg::CFrameOpMitreDlg(const CFrameServices& services)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kMitreDlgRes),
      services_(services),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      firstShape_(*this, kFirstShape, kFirstShapeIcon),
      secondShape_(*this, kSecondShape, kSecondShapeIcon),
      material_(*this, kMaterial),
      thickness_(*this, kThickness),
      height_(*this, kHeight),
      jointTwoBeams_(*this, kJointTwoBeams),
      gapTop_(*this, kGapTop),
      gapBottom_(*this, kGapBottom),
      smaller_(*this, kSmallerToWidth, 1),
      greater_(*this, kGreaterToWidth, 1) {
  // Each observer attached here is detached again in the destructor, so a new item has to be added
  // in both places.
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
  for (DG::CheckItem* c : {static_cast<DG::CheckItem*>(&firstShape_), static_cast<DG::CheckItem*>(&secondShape_),
                           static_cast<DG::CheckItem*>(&jointTwoBeams_)})
    c->Attach(*this);
  for (DG::RealEdit* e : {&thickness_, &height_, &gapTop_, &gapBottom_}) e->Attach(*this);
  smaller_.Attach(*this);
  greater_.Attach(*this);
  material_.Attach(*this);
  // The limits are in place before PanelOpened puts the stored values into the edits.
  thickness_.SetRange(0, kSizeMax);
  height_.SetRange(0, kSizeMax);
  gapTop_.SetRange(kGapMin, kGapMax);
  gapBottom_.SetRange(kGapMin, kGapMax);
}

// The items are members and are destroyed after this body, so they are detached while they still
// exist.
CFrameOpMitreDlg::~CFrameOpMitreDlg() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  ok_.Detach(*this);
  cancel_.Detach(*this);
  for (DG::CheckItem* c : {static_cast<DG::CheckItem*>(&firstShape_), static_cast<DG::CheckItem*>(&secondShape_),
                           static_cast<DG::CheckItem*>(&jointTwoBeams_)})
    c->Detach(*this);
  for (DG::RealEdit* e : {&thickness_, &height_, &gapTop_, &gapBottom_}) e->Detach(*this);
  smaller_.Detach(*this);
  greater_.Detach(*this);
  material_.Detach(*this);
}

void CFrameOpMitreDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "hip and valley rafter dialog opened", [&] {
    // jointTwoBeams_ is not enabled again by UpdateItems. Its state comes from the stored settings
    // and decides there whether the gaps can be edited.
    jointTwoBeams_.Disable();
    gapTop_.Disable();
    gapBottom_.Disable();
    record_ = ReadMitreSettings(services_.Config());
    firstShape_.SetState(record_.shape == CFrameMitreSettings::kFirstShape);
    secondShape_.SetState(record_.shape != CFrameMitreSettings::kFirstShape);
    // The stored material has to be selected before UpdateItems runs, because that method reads
    // the sizes from the popup's choice.
    Blocks().FillMaterialPopup(material_, record_.matId.c_str());
    thickness_.SetValue(record_.thickness);
    height_.SetValue(record_.height);
    if (record_.greaterToWidth)
      greater_.Select();
    else
      smaller_.Select();
    jointTwoBeams_.SetState(record_.jointTwoBeams);
    gapTop_.SetValue(record_.gapTop);
    gapBottom_.SetValue(record_.gapBottom);
    // Comes last, so the sizes of the material win over the stored ones. With 0.08 stored and a
    // material 0.06 thick, the edit shows 0.06 and is disabled.
    UpdateItems();
  });
  help_.OnOpened(*this);
}

// Brings the edits in line with the material and the joint box. It can run after any change, since
// it derives everything from the current state of the items.
void CFrameOpMitreDlg::UpdateItems() {
  const CFrameMaterialRef m = PopupMaterial(material_.GetSelectedItem());
  // Fixes an edit to the size the material gives. With size 0 the edit is enabled and keeps the
  // value it has, which the user may then change. The exact comparison is meant for the marker 0.
  const auto follow = [](DG::LengthEdit& edit, double size) {
    if (size != kNoMaterialSize) {
      edit.Disable();
      edit.SetValue(size);
    } else {
      edit.Enable();
    }
  };
  // Without a chosen material both sizes count as 0, so both edits are open to the user.
  follow(thickness_, m != nullptr ? m->thickness : kNoMaterialSize);
  follow(height_, m != nullptr ? m->height : kNoMaterialSize);
  for (DG::LengthEdit* gap : {&gapTop_, &gapBottom_}) {
    if (jointTwoBeams_.IsChecked())
      gap->Enable();
    else
      gap->Disable();
  }
}

void CFrameOpMitreDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // Stores nothing on Cancel, or when the closing has already been refused.
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  GuardPanelCall(services_, "hip and valley rafter dialog closed", [&] {
    // Takes the focus from the edit in use before the values are read, so that a number just typed
    // is included.
    ClearFocus();
    record_.shape = secondShape_.IsChecked() ? CFrameMitreSettings::kSecondShape : CFrameMitreSettings::kFirstShape;
    // If no material is chosen, the record keeps the id that was read when the dialog opened.
    if (const CFrameMaterialRef m = PopupMaterial(material_.GetSelectedItem()))
      record_.matId = mcdlg::CutUtf8(m->id, kMitreMatIdField - 1);
    // Disabled edits are read as well, so a size fixed by the material is stored with the
    // settings.
    record_.thickness = thickness_.GetValue();
    record_.height = height_.GetValue();
    record_.greaterToWidth = greater_.IsSelected();
    record_.jointTwoBeams = jointTwoBeams_.IsChecked();
    record_.gapTop = gapTop_.GetValue();
    record_.gapBottom = gapBottom_.GetValue();
    WriteMitreSettings(services_.Config(), record_);
  });
}

void CFrameOpMitreDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "hip and valley rafter dialog button", [&] {
    // The buttons only ask for closing; PanelCloseRequested reads the items and stores them.
    if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
    if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
  });
}

void CFrameOpMitreDlg::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  GuardPanelCall(services_, "hip and valley rafter dialog check", [&] {
    // The two shape icons are one radio pair.
    if (ev.GetSource() == &firstShape_) secondShape_.SetState(!firstShape_.IsChecked());
    // The pair also holds when a pressed icon is clicked again: the second shape goes off and the
    // first goes on, so one of them stays chosen.
    if (ev.GetSource() == &secondShape_) firstShape_.SetState(!secondShape_.IsChecked());
    UpdateItems();
  });
}

void CFrameOpMitreDlg::RadioItemChanged(const DG::RadioItemChangeEvent&) {
  GuardPanelCall(services_, "hip and valley rafter dialog choice", [&] { UpdateItems(); });
}

void CFrameOpMitreDlg::RealEditChanged(const DG::RealEditChangeEvent&) {
  GuardPanelCall(services_, "hip and valley rafter dialog edit", [&] { UpdateItems(); });
}

void CFrameOpMitreDlg::PopUpChanged(const DG::PopUpChangeEvent&) {
  GuardPanelCall(services_, "hip and valley rafter dialog material", [&] { UpdateItems(); });
}

// --- the command -----------------------------------------------------------------------

bool RunMitreDlg(const CFrameServices& services) {
  // Declared before the list, which is built on its container, and so destroyed after it.
  CFrameOpEnv env(services);
  CFramePlankList planks(env.GetContainer());
  AddSelectedPlanks(planks, kMitreListFlags);
  env.SwitchToFloorPlan();
  // Tries the selection without settings before the dialog opens, so that an unsuitable selection
  // gets its message at once and not after the user has filled in the values.
  if (!CreateRafter(planks, true, nullptr, 0)) {
    kl::ErrorBox("%s", services.Str(kStrSelectTwoSlopes).c_str());
    return false;
  }
  CFrameOpMitreDlg dialog(services);
  if (!dialog.Invoke()) return false;
  // PanelCloseRequested filled the record when the dialog was accepted.
  const CFrameMitreSettings record = dialog.Record();
  CFrameMitreResult result;
  bool made = false;
  // The command and the rafter report separately: err tells whether the command ran through, made
  // whether a rafter came out of it. Both have to be good for the function to return true.
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    // Needed before the next statement, which reads the active story from the same stories object.
    env.Stories().GetStory(0);  // loads the stories
    made = CreateRafter(planks, false, &record, env.Stories().info.actStory, &result);
  });
  if (err != NoError) return false;
  if (!made) {
    // Both cases show the user the same message; the log line tells them apart.
    if (result.status == CFrameMitreResult::kDeleted)
      services.LogF(nullptr, "The hip or valley rafter was not made: its save deleted it");
    kl::ErrorBox("%s", services.Str(kStrSelectTwoSlopes).c_str());
  }
  return made;
}
