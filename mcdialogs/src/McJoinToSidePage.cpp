// The machining palette's join-to-side page and its joint presets.
#include "McDialogs/McJoinToSidePage.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/Services.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlUi/IconList.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

constexpr Int32 kJoinToSidePageOffset = 47;
constexpr Int32 kStrJointTypes = 8;    // "Tenon&Mortise,Dovetail,Hidden shoe,Balk wedge"
constexpr Int32 kStrNoBlocks = 19;     // "SparvikBlocks.xml missing"
constexpr Int32 kStrJoints = 38;       // "Male joints %d, female joints %d"
constexpr Int32 kStrAnchors = 137;     // "Upwards,Downwards,Top,Front,Bottom,Back"
constexpr Int32 kStrJoinTo = 139;      // "Side,End or side,End and join"
constexpr const char* kEnglishJoints = "Male joints %d, female joints %d";
constexpr const char* kAnchorSides[] = {"Top", "Front", "Bottom", "Back"};
constexpr UInt32 kJointTargets = 0x76005;
constexpr UInt32 kJointOperators = 0x76006;
constexpr UInt32 kCountSavesMessage = 1;
// One degree in radians. ShowRecord divides by it and StoreSettings multiplies by it, so a 45 in
// an angle edit is stored as about 0.785 and comes back as 45.
constexpr double kDegree = GS::Pi / 180;
constexpr double kDefaultExtension = 50.0;
// Leaves room for the NUL that ends the id; StoreSettings cuts longer ids to this many bytes.
constexpr std::size_t kShoeIdBytes = 23;

using JP = CFrameJointParams;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameOpJoinToSideDlg::kGetOperators, '1', DG::Key::Alt, 0, 0},
                                                   {CFrameOpJoinToSideDlg::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {CFrameOpJoinToSideDlg::kDo, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

constexpr CFrameOperatorItems::SIds kTargetIds{
    CFrameOpJoinToSideDlg::kTargetsText,   CFrameOpJoinToSideDlg::kGetOperators,
    CFrameOpJoinToSideDlg::kSelectOperators, CFrameOpJoinToSideDlg::kOperatorsText,
    CFrameOpJoinToSideDlg::kGetMarquee,    CFrameOpJoinToSideDlg::kShowMarquee};

// Tenon anchor popup values 1..6 and their codes.
constexpr Int32 kAnchorCodes[] = {10, 11, 1, 2, 3, 4};
// The popup value shown for code 0, which has no entry in kAnchorCodes. The table holds 3 at this
// place, so a record read with code 0 is stored again with code 3.
constexpr Int32 kAnchorBottomValue = 5;

// A number field: its item, its place in the joint record, its range; an angle
// edit shows degrees of a record in radians.
struct SNumberField {
  short item;
  // Must be the byte offset of a double, because SetDoubleAt and DoubleAt copy exactly that many
  // bytes from it.
  std::size_t offset;
  // In the units of the edit, so in degrees for a row with angle set, not in the radians of the
  // record.
  double min, max;
  bool angle;
};
// This table drives the ranges, the observing, ShowRecord, StoreSettings and the change handling
// in ItemEdited, so a new row is picked up by all of them. The item must exist on the page by the
// time the constructor observes it, because the pointer from GetItem is dereferenced there.
constexpr SNumberField kNumbers[] = {
    {CFrameOpJoinToSideDlg::kTenonLength, offsetof(JP, len), 0.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kBorderTop, offsetof(JP, bordertop), -100.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kBorderBottom, offsetof(JP, borderbot), -100.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kBorderSides, offsetof(JP, borderside), -100.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kTenonWidth, offsetof(JP, bottomwidth), 0.001, 100.0, false},
    {CFrameOpJoinToSideDlg::kTenonHeight, offsetof(JP, tenonheight), 0.001, 100.0, false},
    {CFrameOpJoinToSideDlg::kRounding, offsetof(JP, roundingr), 0.0, 1.0, false},
    {CFrameOpJoinToSideDlg::kBottomGap, offsetof(JP, endgap), -1.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kSideGap, offsetof(JP, sidegap), -1.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kTopGap, offsetof(JP, topgap), -1.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kAngle, offsetof(JP, angle), 0.0, 89.0, true},
    {CFrameOpJoinToSideDlg::kMoveRight, offsetof(JP, tenonmovex), -100.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kRotation, offsetof(JP, tenonrot), 0.0, 360.0, true},
    {CFrameOpJoinToSideDlg::kHousingDepth, offsetof(JP, housing), -999.0, 999.0, false},
    {CFrameOpJoinToSideDlg::kHousingOversize, offsetof(JP, housingoversize), -100.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kDoubleLength, offsetof(JP, doublelen), -100.0, 100.0, false},
    {CFrameOpJoinToSideDlg::kDoubleBottom, offsetof(JP, doublebot), 0.0, 1.0, false},
    {CFrameOpJoinToSideDlg::kDoubleTop, offsetof(JP, doubletop), 0.0, 1.0, false},
    {CFrameOpJoinToSideDlg::kDoubleLeft, offsetof(JP, doubleleft), 0.0, 1.0, false},
    {CFrameOpJoinToSideDlg::kDoubleRight, offsetof(JP, doubleright), 0.0, 1.0, false},
    {CFrameOpJoinToSideDlg::kTopmostDrill, offsetof(JP, shoedrilly1), 0.0, 1.0, false},
};

// The page's static texts (labels), made only so that they take their ids.
constexpr short kLabels[] = {1, 3, 5, 7, 9, 19, 21, 23, 25, 27, 29, 31, 35, 37, 39, 41, 43, 46, 50, 52, 59, 61, 67};
// Items hidden for the hidden shoe and shown for the others (5..44, 61, 62, 67, 68);
// the shoe's own items are the opposite.
constexpr short kShoeItems[] = {46, 47, 50, 51, 59, 60};
// Shown neither for the hidden shoe nor for the balk wedge. Items 61, 62, 67 and 68 lie outside
// the 5..44 run, so UpdateVisibility needs this list for them.
constexpr short kHousingItems[] = {61, 62, 67, 68};
// Hidden again for the balk wedge: the three tenon gaps and the broadening angle.
constexpr short kBalkWedgeHidden[] = {21, 22, 23, 24, 25, 26, 27, 28};

// Reaches a field by its byte offset, which lets tables name fields as data. Copying the bytes
// avoids reading the record through a cast double pointer.
void SetDoubleAt(JP& r, std::size_t offset, double v) { std::memcpy(reinterpret_cast<char*>(&r) + offset, &v, sizeof v); }
double DoubleAt(const JP& r, std::size_t offset) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
  return v;
}

// A fresh joint record as this page starts one: zeros, the flag at 120 set.
JP FreshRecord() {
  // The memset covers padding too, so a record stored as a raw block has no undefined bytes. It
  // also leaves shoeid as an empty, terminated string.
  JP r;
  std::memset(&r, 0, sizeof r);
  r.flags120[0] = 1;
  return r;
}

// The doubles of the joint record.
constexpr std::size_t kDoubleFields[] = {
    offsetof(JP, extendmaxlen), offsetof(JP, jointgap),   offsetof(JP, refPoint),     offsetof(JP, refPoint) + 8,
    offsetof(JP, refPoint) + 16, offsetof(JP, len),       offsetof(JP, bordertop),    offsetof(JP, borderbot),
    offsetof(JP, borderside),   offsetof(JP, roundingr),  offsetof(JP, endgap),       offsetof(JP, sidegap),
    offsetof(JP, topgap),       offsetof(JP, angle),      offsetof(JP, shoedrilly1),  offsetof(JP, expandopfind),
    offsetof(JP, bottomwidth),  offsetof(JP, tenonheight), offsetof(JP, tenonmovex),  offsetof(JP, tenonrot),
    offsetof(JP, doublelen),    offsetof(JP, doublebot),  offsetof(JP, doubletop),    offsetof(JP, doubleleft),
    offsetof(JP, doubleright),  offsetof(JP, housing),    offsetof(JP, housingoversize)};

// A record read from outside (the configuration file, a preset, an operation):
// every double finite (0 where it was not), the shoe id terminated within its field.
void Sanitize(JP& r) {
  // A new double in the record needs an entry in kDoubleFields to be covered here. Finite values
  // pass unchanged even outside the range of their edit: 500.0 stays 500.0, while a NaN becomes 0.
  for (std::size_t o : kDoubleFields)
    if (!std::isfinite(DoubleAt(r, o))) SetDoubleAt(r, o, 0.0);
  // The string comparisons on shoeid rely on this NUL to stop inside the field.
  r.shoeid[sizeof r.shoeid - 1] = '\0';
}

DG::Item* ItemOf(DG::Panel& page, short id) { return page.GetItem(id); }

}  // namespace

// Popup values count from 1, so value 3 reads index 2 and gives code 1. A value outside 1..6, such
// as 0 for no selection, also gives code 1.
Int32 CFrameOpJoinToSideDlg::AnchorCode(Int32 popupValue) {
  if (popupValue < 1 || popupValue > Int32(std::size(kAnchorCodes))) return 1;
  return kAnchorCodes[popupValue - 1];
}

// The inverse of AnchorCode for the codes in the table: code 11 is found at index 1 and gives
// value 2. Code 0 gets its own value, and an unknown code falls back to the first entry.
Int32 CFrameOpJoinToSideDlg::AnchorPopupValue(Int32 code) {
  if (code == 0) return kAnchorBottomValue;
  for (std::size_t i = 0; i < std::size(kAnchorCodes); ++i)
    if (kAnchorCodes[i] == code) return Int32(i + 1);
  return 1;
}

// Binds each control to its item id first; the body then sets ranges, registers observers and
// fills the popups. The stored settings are not loaded into the controls here, apart from the shoe
// selection; RefreshPage does that.
CFrameOpJoinToSideDlg::CFrameOpJoinToSideDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcOpEditPage(palette, tab, kJoinToSidePageOffset, kKeys, "sppalxplankdove", kOpTenon),
      targets_(*this, Services(), kTargetIds),
      status_(*this, kStatus),
      useDefaults_(*this, kUseDefaults),
      doubleTenon_(*this, kDoubleTenon),
      autoUpdate_(*this, kAutoUpdate),
      byBorderTop_(*this, kByBorderTop, 1),
      byTenonHeight_(*this, kByTenonHeight, 1),
      byBorderSides_(*this, kByBorderSides, 2),
      byTenonWidth_(*this, kByTenonWidth, 2),
      tenonLength_(*this, kTenonLength),
      borderBottom_(*this, kBorderBottom),
      borderTop_(*this, kBorderTop),
      borderSides_(*this, kBorderSides),
      tenonWidth_(*this, kTenonWidth),
      tenonHeight_(*this, kTenonHeight),
      rounding_(*this, kRounding),
      bottomGap_(*this, kBottomGap),
      sideGap_(*this, kSideGap),
      topGap_(*this, kTopGap),
      moveRight_(*this, kMoveRight),
      doubleLength_(*this, kDoubleLength),
      doubleBottom_(*this, kDoubleBottom),
      doubleTop_(*this, kDoubleTop),
      doubleLeft_(*this, kDoubleLeft),
      doubleRight_(*this, kDoubleRight),
      topmostDrill_(*this, kTopmostDrill),
      housingDepth_(*this, kHousingDepth),
      housingOversize_(*this, kHousingOversize),
      angle_(*this, kAngle),
      rotation_(*this, kRotation),
      type_(*this, kType),
      anchor_(*this, kAnchor),
      joinTo_(*this, kJoinTo),
      shoe_(*this, kShoe),
      anchorSide_(*this, kAnchorSide),
      presetPopup_(*this, kPresets),
      presetName_(*this, kPresetName),
      do_(*this, kDo),
      addPreset_(*this, kAddPreset),
      removePreset_(*this, kRemovePreset) {
  // The label objects are kept in owned_, since no other member refers to them.
  for (short id : kLabels) owned_.push_back(std::make_unique<DG::LeftText>(*this, id));
  // A row whose item is not a RealEdit is skipped, as it also is in ShowRecord and StoreSettings.
  for (const SNumberField& f : kNumbers)
    if (auto* edit = dynamic_cast<DG::RealEdit*>(GetItem(f.item))) edit->SetRange(f.min, f.max);
  targets_.ObserveBy(*this);
  Observe({&useDefaults_, &doubleTenon_, &autoUpdate_, &byBorderTop_, &byTenonHeight_, &byBorderSides_,
           &byTenonWidth_, &type_, &anchor_, &joinTo_, &shoe_, &anchorSide_, &presetPopup_, &do_, &addPreset_,
           &removePreset_});
  // The number edits are observed from the table, matching the loop at the end of ItemEdited that
  // looks them up by id.
  for (const SNumberField& f : kNumbers) Observe(*GetItem(f.item));
  FillUcPopupRes(Services().Texts(), kStrJoinTo, joinTo_, 0);
  FillUcPopupRes(Services().Texts(), kStrJointTypes, type_, 0);
  SetMainButton(do_);
  BuildShoePopup();
  {
    kl::CAcadIconListData sides(kl::CAcadIconListData::kIconSlot1, Int32(std::size(kAnchorSides)));
    const std::vector<std::string> names = mcdlg::CommaTokens(Services().Str(kStrPlankSides));
    // Falls back name by name: if the translated text yields just three parts, the fourth entry is
    // shown as "Back". The popup therefore has four entries whatever the text holds, which fits
    // the 1..4 check on shoeside in ShowRecord.
    for (std::size_t i = 0; i < std::size(kAnchorSides); ++i)
      sides.SetItem(Int32(i), i < names.size() ? names[i].c_str() : kAnchorSides[i], 0, 0);
    sides.SetToControl(anchorSide_);
    anchorSide_.SetValue(1);
  }
  FillUcPopupRes(Services().Texts(), kStrAnchors, anchor_, 0);
  anchor_.SetValue(1);
  useDefaults_.Hide();
  presets_.Open(kPresetFile, "jointosidedlg", &presetPopup_);
}

CFrameOpJoinToSideDlg::~CFrameOpJoinToSideDlg() = default;

// Fills the shoe popup from the blocks settings and keeps the ids in shoeIds_, where popup value n
// stands for shoeIds_[n - 1]. ShowRecord and StoreSettings both depend on that match, so the names
// and ids must stay in the same order.
void CFrameOpJoinToSideDlg::BuildShoePopup() {
  const JP stored = ReadStored(Services());
  shoeIds_.clear();
  std::vector<std::string> names;
  Int32 selected = 1;
  try {
    const XMLItem node = Blocks().GetSetting("balkhiddenjoints", true, nullptr, nullptr);
    for (Int32 i = 0; i < node.GetChildCount(); ++i) {
      const XMLItem child = node.GetChild(i);
      const char* id = child.GetAttr("id");
      const char* name = child.GetAttr("name");
      // Skipping the child before either push keeps the two lists the same length.
      if (id == nullptr || name == nullptr) continue;
      shoeIds_.push_back(id);
      names.push_back(name);
      // The id has just been pushed, so the size is its popup value: a match on the third child
      // kept selects 3. With no match the first entry stays selected.
      if (std::strcmp(id, stored.shoeid) == 0) selected = Int32(shoeIds_.size());
    }
  } catch (const std::exception&) {
    // A missing node leaves what was built: the popup says the file is missing.
  }
  // Adds a name but no id. The popup then has one entry while shoeIds_ is empty, so StoreSettings
  // finds no id for value 1 and leaves shoeid empty.
  if (names.empty()) names.push_back(Services().Str(kStrNoBlocks));
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, Int32(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) list.SetItem(Int32(i), names[i].c_str(), 0, 0);
  list.SetToControl(shoe_);
  shoe_.SetValue(selected);
}

// Lays the saved configuration block over a fresh record, so a missing or empty block gives the
// page's starting values.
CFrameJointParams CFrameOpJoinToSideDlg::ReadStored(const CFrameServices& services) {
  std::unique_ptr<CFrameOpEnv> owned;
  // Any environment made here is held by owned until the function returns, so it lasts through the
  // configuration read.
  CFrameOpEnv::CreateIfNone(owned, services, true);
  JP r = FreshRecord();
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kTag, &header, 1);
  // Copies the smaller of the two sizes. A shorter block leaves the rest of the record at its
  // fresh values, and a longer one is cut so that it cannot write past r.
  if (header != nullptr && data != nullptr && header->length > 0)
    std::memcpy(&r, data, std::min(std::size_t(header->length), sizeof r));
  // Set after the copy, so the saved flag is overridden and RefreshPage shows the auto-update box
  // checked.
  r.autoupdate = 1;
  Sanitize(r);
  return r;
}

void CFrameOpJoinToSideDlg::RefreshPage() {
  useDefaults_.Hide();
  ShowRecord(ReadStored(Services()));
}

// Puts a record into the controls, replacing popup values that have no entry with the first one.
// The settings page, presets, edited operations and material defaults all come through here.
// Callers sanitize the record first, since neither the numbers nor the shoe id are checked for
// validity here.
void CFrameOpJoinToSideDlg::ShowRecord(const CFrameJointParams& r) {
  type_.SetValue(r.type >= 1 && r.type <= type_.GetItemCount() ? r.type : 1);
  // The record counts from 0 and the popup from 1, so joinends 2 selects the third entry.
  const Int32 joinTo = Int32(r.joinends) + 1;
  joinTo_.SetValue(joinTo <= joinTo_.GetItemCount() ? joinTo : 1);
  for (const SNumberField& f : kNumbers) {
    auto* edit = dynamic_cast<DG::RealEdit*>(GetItem(f.item));
    const double v = DoubleAt(r, f.offset);
    // Turns radians into degrees for angle rows: a stored pi/2 is shown as 90.
    if (edit != nullptr) edit->SetValue(f.angle ? v / kDegree : v);
  }
  // Each flag picks one button of a pair: the tenon is sized either by its own width or by the
  // borders at its sides. The height flag below works the same way.
  if (r.tenonusewidth != 0)
    byTenonWidth_.Select();
  else
    byBorderSides_.Select();
  if (r.tenonuseheight != 0)
    byTenonHeight_.Select();
  else
    byBorderTop_.Select();
  anchor_.SetValue(AnchorPopupValue(r.tenonanchor));
  doubleTenon_.SetState(r.doubletenon != 0);
  autoUpdate_.SetState(r.autoupdate != 0);
  // For other joint types the shoe popups keep their present selection.
  if (r.type == kJointHiddenShoe) {
    for (std::size_t i = 0; i < shoeIds_.size(); ++i) {
      // This comparison ignores case. If no id matches, the popup is left as it was.
      if (strcasecmp(shoeIds_[i].c_str(), r.shoeid) != 0) continue;
      shoe_.SetValue(Int32(i + 1));
      break;
    }
    anchorSide_.SetValue(r.shoeside >= 1 && r.shoeside <= 4 ? r.shoeside : 1);
  }
  // Must come after the controls are set, because it reads them. It also ends in StoreSettings, so
  // showing a record saves it as the page's settings.
  UpdateVisibility(false);
}

// Builds a record from the controls, writes it to the configuration and returns it. It reads
// hidden and disabled controls as well, so values that do not apply to the chosen joint type are
// kept too.
CFrameJointParams CFrameOpJoinToSideDlg::StoreSettings() {
  JP r = FreshRecord();
  r.type = type_.GetValue();
  // The max guards a popup with no selection: value 0 would give -1, which the cast would turn
  // into 255.
  r.joinends = static_cast<unsigned char>(std::max<Int32>(joinTo_.GetValue() - 1, 0));
  API_Coord3D origin{};
  // origin starts zeroed, so the reference point is 0, 0, 0 if the call writes nothing.
  HostDatabase(HostSel("GLCO"), &origin, nullptr, nullptr);
  r.refPoint[0] = origin.x;
  r.refPoint[1] = origin.y;
  r.refPoint[2] = origin.z;
  for (const SNumberField& f : kNumbers) {
    const auto* edit = dynamic_cast<const DG::RealEdit*>(GetItem(f.item));
    if (edit != nullptr) SetDoubleAt(r, f.offset, f.angle ? edit->GetValue() * kDegree : edit->GetValue());
  }
  r.tenonuseheight = byTenonHeight_.IsSelected() ? 1 : 0;
  r.tenonusewidth = byTenonWidth_.IsSelected() ? 1 : 0;
  r.tenonanchor = AnchorCode(anchor_.GetValue());
  r.doubletenon = doubleTenon_.IsChecked() ? 1 : 0;
  r.autoupdate = autoUpdate_.IsChecked() ? 1 : 0;
  r.makeOps = 1;
  // The popup may show just the missing-file message, in which case its value is 1 but shoeIds_ is
  // empty. The size check then leaves shoeid empty.
  const Int32 shoe = shoe_.GetValue();
  if (shoe >= 1 && std::size_t(shoe) <= shoeIds_.size()) {
    // At most 23 bytes, cut on a character boundary, and the terminating NUL.
    const std::string id = mcdlg::CutUtf8(shoeIds_[std::size_t(shoe - 1)], kShoeIdBytes);
    // Copies no NUL; the one that ends the id comes from the zeroed record.
    std::memcpy(r.shoeid, id.c_str(), id.size());
  }
  r.shoeside = anchorSide_.GetValue();
  r.extendmaxlen = kDefaultExtension;
  // Saved as raw bytes of the whole record, which is the layout ReadStored copies back under the
  // same tag.
  Services().Config().SetBlock(kTag, Int32(sizeof r), 0, &r, 1);
  return r;
}

// Shows and enables the controls that fit the joint type, then stores the page. With
// materialDefaults set, it first tries to load the defaults for the material of the selected
// timber. It must run after the type popup and the option buttons have their new state.
void CFrameOpJoinToSideDlg::UpdateVisibility(bool materialDefaults) {
  const Int32 type = type_.GetValue();
  auto show = [&](short id, bool shown) {
    if (DG::Item* item = ItemOf(*this, id)) item->SetVisibility(shown);
  };
  const bool shoe = type == kJointHiddenShoe;
  for (short id : kShoeItems) show(id, shoe);
  // Covers the whole run of ids; show skips an id that has no item. The order of these steps
  // matters, as the later lists override this loop: for the balk wedge, items 21 to 28 are shown
  // here and hidden again below.
  for (short id = 5; id <= 44; ++id) show(id, !shoe);
  for (short id : kHousingItems) show(id, !shoe && type != kJointBalkWedge);
  if (type == kJointBalkWedge)
    for (short id : kBalkWedgeHidden) show(id, false);
  // While the page is disabled, the enabled states are left alone, so that this does not switch
  // single edits back on.
  if (!disabled_) {
    // In each pair, just the edit whose button is selected accepts input.
    borderTop_.SetStatus(byBorderTop_.IsSelected());
    tenonHeight_.SetStatus(byTenonHeight_.IsSelected());
    borderSides_.SetStatus(byBorderSides_.IsSelected());
    tenonWidth_.SetStatus(byTenonWidth_.IsSelected());
    doubleTenon_.SetStatus(type == kJointMortise);
    // The five double-tenon edits need both the mortise type and the checked box. The box can stay
    // checked under another type, so the type is tested again here.
    const bool doubles = type == kJointMortise && doubleTenon_.IsChecked();
    for (DG::Item* item :
         std::initializer_list<DG::Item*>{&doubleLength_, &doubleBottom_, &doubleTop_, &doubleLeft_, &doubleRight_})
      item->SetStatus(doubles);
    for (DG::Item* item : std::initializer_list<DG::Item*>{&bottomGap_, &sideGap_, &topGap_, &angle_})
      item->SetStatus(true);
  }
  // The hidden shoe takes no part in this, as its choice comes from the shoe popup.
  if (materialDefaults && type != kJointHiddenShoe) {
    kl::CElemListHolder objects;
    objects.FillFromSelection(HostElemType::Object, false, false, true, true);
    if (objects.Count() > 0) {
      HostElementRecord element{};
      // With several objects selected, the last one supplies the material.
      objects.GetElemX(objects.Count() - 1, element);
      std::string material;
      {
        // The context belongs to an environment that owned may hold, so the timber is used inside
        // this scope and its material is copied out to a string before the scope ends.
        std::unique_ptr<CFrameOpEnv> owned;
        const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), true).Context();
        if (auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(ctx.GetPlank(element.header.guid, true)))
          material = timber->GetMatId();
      }
      // Joint types other than dovetail and balk wedge use the mortise settings.
      const char* path = type == kJointDovetail ? "dovetail" : type == kJointBalkWedge ? "balkwedge" : "mortisetenon";
      const XMLItem node = Blocks().GetSetting(path, false, material.empty() ? nullptr : material.c_str(), nullptr);
      // If no settings are found, control falls through and the page is stored as it stands.
      if (!node.IsEmpty()) {
        JP fresh = FreshRecord();
        CFrameJointParams::ReadXml(fresh, node, &element.header.guid, nullptr);
        // What the user set on the page stays.
        const JP page = StoreSettings();
        // A fresh record starts with type 0, which ShowRecord would show as the first type, so the
        // user's choice is put back. The doubletenon, tenonusewidth and tenonuseheight flags are
        // not carried over from the page and come from the loaded record.
        fresh.type = type;
        fresh.autoupdate = page.autoupdate;
        fresh.joinends = page.joinends;
        fresh.doublelen = page.doublelen;
        fresh.doublebot = page.doublebot;
        fresh.doubletop = page.doubletop;
        fresh.doubleleft = page.doubleleft;
        fresh.doubleright = page.doubleright;
        fresh.tenonanchor = page.tenonanchor;
        fresh.bottomwidth = page.bottomwidth;
        fresh.tenonheight = page.tenonheight;
        Sanitize(fresh);
        // Calls UpdateVisibility again, but with false, so the defaults are not looked up a second
        // time. That inner call stores the page and updates the target texts, which is why this
        // one returns right away.
        ShowRecord(fresh);
        return;
      }
    }
  }
  StoreSettings();
  targets_.UpdateTexts(*this, true);
}

void CFrameOpJoinToSideDlg::ShowSelection(const SMcSelection& selection) {
  CFrameMcOpEditPage::ShowSelection(selection);
  // Set after the base class has handled the selection. A selection state other than 0 disables
  // the page unless an operation is being edited.
  disabled_ = SelectionState() != 0 && !IsEditMode();
  if (!disabled_) UpdateVisibility(false);
}

void CFrameOpJoinToSideDlg::ShowOperation(CFrameOpBase& op) {
  // Operation data of another kind leaves the page untouched.
  auto* holder = dynamic_cast<CFrameOpTenon*>(op.GetData());
  if (holder == nullptr) return;
  // A copy, so sanitizing does not alter the operation itself.
  JP params = holder->GetParams();
  Sanitize(params);
  ShowRecord(params);
}

// Stores the page, then either applies it to the edited operation or makes joints on the collected
// planks. Cancelled or failed runs leave the status text unchanged.
void CFrameOpJoinToSideDlg::DoJoints() {
  CFrameOpEnv env(Services());
  CFramePlankList planks(env.GetContainer());
  // The flag is true unless Shift is held when the command starts.
  CFrameAdjustSettings adjust(!SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift));
  adjust.joint = StoreSettings();
  // Edit mode hands over the record and stops here, so no targets are collected and no new joints
  // are made.
  if (IsEditMode()) {
    ApplyEdit(&adjust.joint, sizeof adjust.joint);
    return;
  }
  if (!targets_.Collect(planks, kJointTargets, kJointOperators)) return;
  // Declared outside the lambda so that it outlives the command, which uses the marquee pointer
  // obtained with it.
  kl::CAcadMarquee host;
  const CklgeoPoly* marquee = targets_.MarqueeFor(host);
  const int status = RunOpPageCommand(env, [&] {
    JP& joint = adjust.joint;
    // Changes just this run's record. The settings were stored earlier, so the saved page keeps
    // the values the user entered.
    CFrameJointParams::ApplyBalkWedgeDefaults(joint);
    AdjustPlanksToOperators(planks, adjust, marquee);
    planks.CountSaves(kCountSavesMessage);
    return int(kOpPageDone);
  });
  if (status != kOpPageDone) return;
  // The counts fill the placeholders in order, male joints first: 3 adjustments and 2 mortises
  // read "Male joints 3, female joints 2" in English.
  status_.SetText(mcdlg::FormatChecked(Services().Str(kStrJoints), kEnglishJoints, "dd", int(adjust.adjustments),
                                       int(adjust.mortises)));
}

// Loads the chosen preset into the controls through a fresh record, so fields the preset does not
// set get starting values rather than those on the page. An empty node changes no joint control,
// and the page is just stored again.
void CFrameOpJoinToSideDlg::ApplyPreset() {
  status_.SetText("");
  const XMLItem node = presets_.OnPopup(presetName_, &status_);
  if (!node.IsEmpty()) {
    JP fresh = FreshRecord();
    CFrameJointParams::ReadXml(fresh, node, nullptr, nullptr);
    Sanitize(fresh);
    ShowRecord(fresh);
    // A preset takes over every field of an edit.
    std::memset(Mask(), 1, sizeof Data().mask);
  }
  StoreSettings();
}

void CFrameOpJoinToSideDlg::SavePreset() {
  XMLItem node = presets_.AddPreset(presetName_);
  // No node means there is nothing to fill, so the preset file is not saved.
  if (node.IsEmpty()) return;
  // Takes the values from the controls at this moment and must fill the node before Save.
  CFrameJointParams::WriteXml(StoreSettings(), node);
  presets_.Save();
}

void CFrameOpJoinToSideDlg::RunCommand(Int32 itemId) {
  // The target controls get the first chance; a command they handle ends here.
  if (targets_.DoCommand(itemId)) return;
  if (itemId == kDo) DoJoints();
  if (itemId == kAddPreset) SavePreset();
  if (itemId == kRemovePreset) presets_.RemovePreset(presetName_);
}

// A command may have changed the targets, so their texts are brought up to date afterwards.
void CFrameOpJoinToSideDlg::AfterCommand() { targets_.UpdateTexts(*this, true); }

// Turns a change on the page into a stored setting. Most branches also mark the changed field, so
// that an edit can tell which values were touched.
void CFrameOpJoinToSideDlg::ItemEdited(short id) {
  try {
    switch (id) {
      case kType:
        // The one place that asks for material defaults. A new joint type may therefore replace
        // numbers on the page with those for the selected timber.
        UpdateVisibility(true);
        return;
      case kPresets:
        ApplyPreset();
        return;
      case kShoe:
        MarkField(offsetof(JP, shoeid));
        StoreSettings();
        return;
      case kAnchorSide:
        MarkField(offsetof(JP, shoeside));
        StoreSettings();
        return;
      case kAnchor:
        MarkField(offsetof(JP, tenonanchor));
        StoreSettings();
        return;
      case kJoinTo:
        MarkField(offsetof(JP, joinends));
        StoreSettings();
        return;
      case kAutoUpdate:
      case kDoubleTenon:
        UpdateVisibility(false);
        MarkField(id == kAutoUpdate ? offsetof(JP, autoupdate) : offsetof(JP, doubletenon));
        StoreSettings();
        return;
      case kByBorderTop:
      case kByTenonHeight:
      case kByBorderSides:
      case kByTenonWidth:
        // The two buttons of a pair share one flag: border top and tenon height mark
        // tenonuseheight, the other two mark tenonusewidth.
        MarkField(id == kByBorderTop || id == kByTenonHeight ? offsetof(JP, tenonuseheight)
                                                             : offsetof(JP, tenonusewidth));
        // Also stores the page, so this branch needs no StoreSettings of its own.
        UpdateVisibility(false);
        return;
      default:
        break;
    }
    // Number edits are found by id in the table; an id that matches no row does nothing.
    for (const SNumberField& f : kNumbers) {
      if (f.item != id) continue;
      MarkField(f.offset);
      StoreSettings();
      return;
    }
  } catch (const std::exception& e) {
    // Exceptions stop here and are logged instead of passing to the code that delivered the event.
    Services().LogException(e, "CFrameOpJoinToSideDlg");
  }
}

void CFrameOpJoinToSideDlg::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  try {
    // Neither argument is needed, since the call refreshes the target texts itself. Passing false
    // keeps a mere change of selection from loading material defaults over the user's numbers.
    UpdateVisibility(false);
  } catch (const std::exception& e) {
    Services().LogException(e, "CFrameOpJoinToSideDlg::OnSelectionChanged");
  }
}
