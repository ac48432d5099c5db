// The machining palette's "Cut and join" page.
#include "McDialogs/McOpCutDlg.hpp"

#include <cmath>

#include "Core/Services.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Operations/PlankJoin.hpp"
#include "Palettes/CutJoinCommand.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {
constexpr const char* kTag = "TBCJ";
constexpr const char* kHelp = "sppalxplankcut";
constexpr Int32 kStrJointTypes = 29;
constexpr const char* kJointTypesEnglish = "Perpendicular cut,Perpendicular to drawing plane,Simple scarf";
constexpr Int32 kStrNothingToCut = 32;
constexpr Int32 kStrNothingToJoin = 35;
constexpr Int32 kStrCutCount = 41;
constexpr const char* kCutCountEnglish = "Cut %d pcs";
constexpr Int32 kStrJoinCount = 42;
constexpr const char* kJoinCountEnglish = "Joined %d pcs";
constexpr UInt32 kCountSavesMessage = 1;
constexpr double kEditRange = 9999.0;
// Shared by the edit field's range and the checks on stored records, so that both accept 0 to 99.
constexpr UInt32 kMaxDrills = 99;
// The cut data of a cut operation carries the page's record from this byte.
constexpr std::size_t kOpCutSettings = 8;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameMcOpCutDlg::kCut, '3', DG::Key::Alt, 0, 0},
                                                   {CFrameMcOpCutDlg::kJoin, '4', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

std::vector<std::string> Entries(const CFrameServices& services, Int32 str, const char* english, std::size_t count) {
  return mcdlg::ResourceEntries(services.Str(str), english, count);
}
}  // namespace

// The side stays 0 here, which is outside its range of 1 to 4; McOpCutRead turns it into 1. Pick
// mode 2 is the one SetFields shows as the draw-line button.
CFrameCutSettings McOpCutDefaults() {
  CFrameCutSettings s = ZeroedRecord<CFrameCutSettings>();
  s.mode = kCutModePerpendicular;
  s.pickMode = 2;
  return s;
}

// Starts from the defaults, lays the stored block over them and then repairs each value that could
// not be shown, so callers get a mode of 1 to 3, a side of 1 to 4 and a drill count of 0 to 99.
CFrameCutSettings McOpCutRead(const CFrameServices& services) {
  CFrameCutSettings s = McOpCutDefaults();
  ReadOpPageBlock(services, kTag, &s, sizeof s);
  if (s.mode < 1 || s.mode > 3) s.mode = kCutModePerpendicular;
  if (s.side < 1 || s.side > 4) s.side = 1;
  // A count out of range becomes 0 and is not clamped: 120 gives 0, not 99.
  if (s.drillCount < 0 || s.drillCount > Int32(kMaxDrills)) s.drillCount = 0;
  RefuseNonFiniteNumbers(services, kTag,
                         {{"gap", &s.gap},
                          {"joint length", &s.jointLength},
                          {"joint second size", &s.jointDim2},
                          {"drill diameter", &s.drillDiameter},
                          {"middle drill distance", &s.middleDrillDist}});
  // Set whatever the block holds, so a cleared check box is not carried over when RefreshPage
  // reads the settings again.
  s.autoUpdate = 1;
  return s;
}

CFrameMcOpCutDlg::CFrameMcOpCutDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcOpEditPage(palette, tab, kMcOpCutRes, kKeys, kHelp, kOpCut),
      cut_(*this, kCut),
      join_(*this, kJoin),
      jointLabel_(*this, kJointLabel),
      cutTypeLabel_(*this, kCutTypeLabel),
      gapLabel_(*this, kGapLabel),
      status_(*this, kStatus),
      joint_(*this, kJoint),
      click_(*this, kClick),
      drawLine_(*this, kDrawLine),
      gap_(*this, kGap),
      autoUpdate_(*this, kAutoUpdate),
      group_(*this, kGroup),
      sideLabel_(*this, kSideLabel),
      aLabel_(*this, kALabel),
      bLabel_(*this, kBLabel),
      drillCountLabel_(*this, kDrillCountLabel),
      drillDiaLabel_(*this, kDrillDiaLabel),
      midDistLabel_(*this, kMidDistLabel),
      side_(*this, kSide),
      a_(*this, kA),
      b_(*this, kB),
      drillCount_(*this, kDrillCount),
      drillDia_(*this, kDrillDia),
      midDist_(*this, kMidDist) {
  for (DG::LengthEdit* e : {&gap_, &a_, &b_, &drillDia_, &midDist_}) e->SetRange(-kEditRange, kEditRange);
  drillCount_.SetRange(0, kMaxDrills);
  // The order of the three entries is part of the data: ReadFields stores the selected item's
  // number, 1 to 3, as the cut mode. Reordering them would change what stored records mean.
  FillPopup(joint_, Entries(Services(), kStrJointTypes, kJointTypesEnglish, 3));
  FillSidePopup(side_);
  Observe({&cut_, &join_, &joint_, &click_, &drawLine_, &gap_, &autoUpdate_, &side_, &a_, &b_, &drillCount_,
           &drillDia_, &midDist_});
  SetMainButton(cut_);
  ClearEditData();
}

CFrameMcOpCutDlg::~CFrameMcOpCutDlg() = default;

void CFrameMcOpCutDlg::RefreshPage() {
  std::unique_ptr<CFrameOpEnv> owned;
  // The returned reference is not needed; owned keeps an environment opened here alive until the
  // fields are set.
  CFrameOpEnv::CreateIfNone(owned, Services(), true);
  SetFields(McOpCutRead(Services()));
}

// Builds a fresh record from the controls. It starts zeroed because callers pass it on as raw
// bytes with its full size.
CFrameCutSettings CFrameMcOpCutDlg::ReadFields() const {
  CFrameCutSettings s = ZeroedRecord<CFrameCutSettings>();
  // A popup without a selection reports less than 1, which falls back to the first entry, so the
  // mode is never 0. The side below follows the same rule.
  s.mode = joint_.GetSelectedItem() >= 1 ? joint_.GetSelectedItem() : 1;
  s.pickMode = click_.IsSelected() ? 1 : 2;
  s.gap = gap_.GetValue();
  s.autoUpdate = autoUpdate_.IsChecked() ? 1 : 0;
  s.jointLength = a_.GetValue();
  s.jointDim2 = b_.GetValue();
  s.drillDiameter = drillDia_.GetValue();
  s.drillCount = Int32(drillCount_.GetValue());
  s.side = side_.GetSelectedItem() >= 1 ? side_.GetSelectedItem() : 1;
  s.middleDrillDist = midDist_.GetValue();
  return s;
}

void CFrameMcOpCutDlg::SetFields(const CFrameCutSettings& s) {
  // The range checks are repeated here because ShowOperation passes a record straight from an
  // operation, without the repairs of McOpCutRead.
  joint_.SelectItem(short(s.mode >= 1 && s.mode <= 3 ? s.mode : 1));
  if (s.pickMode == 1)
    click_.Select();
  else
    drawLine_.Select();
  gap_.SetValue(mcdlg::FiniteOrZero(s.gap));
  autoUpdate_.SetState(s.autoUpdate != 0);
  a_.SetValue(mcdlg::FiniteOrZero(s.jointLength));
  b_.SetValue(mcdlg::FiniteOrZero(s.jointDim2));
  drillDia_.SetValue(mcdlg::FiniteOrZero(s.drillDiameter));
  // The test has to precede the cast: -1 as UInt32 would be 4294967295.
  drillCount_.SetValue(s.drillCount >= 0 && s.drillCount <= Int32(kMaxDrills) ? UInt32(s.drillCount) : 0u);
  side_.SelectItem(short(s.side >= 1 && s.side <= 4 ? s.side : 1));
  midDist_.SetValue(mcdlg::FiniteOrZero(s.middleDrillDist));
  // Must come after the joint popup is set, since the enabling is derived from its selected entry.
  UpdateEnabling();
}

// The joint's size, side and drill fields are usable only for the scarf mode; for the other modes
// they are disabled but keep their values.
void CFrameMcOpCutDlg::UpdateEnabling() {
  if (SelectionState() != 0 && !IsEditMode()) return;  // the page is disabled whole
  const bool scarf = joint_.GetSelectedItem() == kCutModeScarf;
  for (DG::Item* item : std::initializer_list<DG::Item*>{&group_, &sideLabel_, &side_, &aLabel_, &a_, &bLabel_, &b_,
                                                        &drillCountLabel_, &drillCount_, &drillDiaLabel_, &drillDia_,
                                                        &midDistLabel_, &midDist_})
    item->SetStatus(scarf);
}

void CFrameMcOpCutDlg::EnableItems(bool enabled) {
  CFrameMcOpEditPage::EnableItems(enabled);
  // The base class goes first; the scarf fields are then narrowed again, so that enabling the page
  // does not open them for another joint type.
  if (enabled) UpdateEnabling();
}

void CFrameMcOpCutDlg::ShowOperation(CFrameOpBase& op) {
  CFrameOpBase* holder = op.GetData();
  // The record must hold the 8 leading bytes plus a whole settings record. If it is shorter, or
  // there is no data, the fields keep what they showed.
  if (holder == nullptr || holder->record.size() < kOpCutSettings + sizeof(CFrameCutSettings)) return;
  CFrameCutSettings s;
  // Copied bytewise, because the settings sit at an offset inside a byte buffer and may not be
  // read there through a typed pointer.
  std::memcpy(&s, holder->record.data() + kOpCutSettings, sizeof s);
  SetFields(s);
}

// An edit changes the settings of an existing operation. ItemEdited has no case for the two pick
// buttons, so a change to them would not be marked.
void CFrameMcOpCutDlg::DisableForEdit() {
  join_.SetStatus(false);
  click_.SetStatus(false);
  drawLine_.SetStatus(false);
}

// Marks the edited field by its offset in CFrameCutSettings, the record DoCut hands to ApplyEdit.
// The marker must suit the field's type, so a new field needs its own case with the matching Mark
// call.
void CFrameMcOpCutDlg::ItemEdited(short id) {
  switch (id) {
    case kGap:
      MarkDouble(offsetof(CFrameCutSettings, gap));
      break;
    case kA:
      MarkDouble(offsetof(CFrameCutSettings, jointLength));
      break;
    case kB:
      MarkDouble(offsetof(CFrameCutSettings, jointDim2));
      break;
    case kDrillDia:
      MarkDouble(offsetof(CFrameCutSettings, drillDiameter));
      break;
    case kMidDist:
      MarkDouble(offsetof(CFrameCutSettings, middleDrillDist));
      break;
    case kDrillCount:
      MarkInt(offsetof(CFrameCutSettings, drillCount));
      break;
    case kAutoUpdate:
      MarkByte(offsetof(CFrameCutSettings, autoUpdate));
      break;
    case kJoint:
      MarkInt(offsetof(CFrameCutSettings, mode));
      // Another joint type can switch the scarf fields on or off at once.
      UpdateEnabling();
      break;
    case kSide:
      MarkInt(offsetof(CFrameCutSettings, side));
      UpdateEnabling();
      break;
    default:
      break;
  }
}

void CFrameMcOpCutDlg::RunCommand(Int32 item) {
  if (item == kCut)
    DoCut();
  else if (item == kJoin)
    DoJoin();
}

// Either applies the page to the operation being edited or cuts planks at a picked place. Both
// paths first store the settings for the page's next use.
void CFrameMcOpCutDlg::DoCut() {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, Services(), true);
  CFrameCutJoinData data;
  data.settings = ReadFields();
  // Written before the edit branch and before the pick, so the values are kept even if the user
  // gives up the pick.
  WriteOpPageBlock(Services(), kTag, &data.settings, sizeof data.settings);
  if (IsEditMode()) {
    // An edit ends here: no place is picked and no count is shown.
    ApplyEdit(&data.settings, sizeof data.settings);
    return;
  }
  kl::CAcadWaitCursor wait;
  CFramePlankList planks(env.GetContainer());
  if (!PickCuttingPlace(env.Context(), planks, data, kCutToolPlankFlags, nullptr)) return;
  // Shift held keeps the pieces a cut leaves too short.
  const bool dropRemnants = !SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift);
  int n = 0;
  // The lambda passes its count out through n and reports through its result whether anything was
  // done. Only these two results are answered below; with another status neither a message nor a
  // count appears.
  const int status = RunOpPageCommand(env, [&] {
    n = CutAndJoinPlanks(planks, data, dropRemnants);
    return n > 0 ? int(kOpPageDone) : int(kOpPageNothing);
  });
  if (status == kOpPageNothing) {
    kl::MsgBox(0, Services().Format(kStrNothingToCut).c_str(), nullptr);
    return;
  }
  if (status == kOpPageDone)
    status_.SetText(mcdlg::FormatChecked(Services().Str(kStrCutCount), kCutCountEnglish, "d", n));
}

void CFrameMcOpCutDlg::DoJoin() {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, Services(), true);
  CFramePlankList planks(env.GetContainer());
  // The planks are collected before the settings are stored, so unlike DoCut a cancelled choice
  // leaves the stored block alone.
  if (!CollectToolTargets(planks, kJoinToolTargetFlags, false, nullptr, nullptr, 0, nullptr)) return;
  const CFrameCutSettings s = ReadFields();
  // The join itself takes only the planks; the fields are stored just so that the page shows them
  // again.
  WriteOpPageBlock(Services(), kTag, &s, sizeof s);
  kl::CAcadWaitCursor wait;
  int n = 0;
  const int status = RunOpPageCommand(env, [&] {
    n = JoinCollinearPlanks(planks);
    // Leaves before CountSaves, so a join that changed nothing is not counted.
    if (n == 0) return int(kOpPageNothing);
    planks.CountSaves(kCountSavesMessage);
    return int(kOpPageDone);
  });
  if (status == kOpPageNothing) {
    kl::MsgBox(0, Services().Format(kStrNothingToJoin).c_str(), nullptr);
    return;
  }
  // The count is shown only when the command reports it was done; for example, n = 3 gives "Joined
  // 3 pcs" in English.
  if (status == kOpPageDone)
    status_.SetText(mcdlg::FormatChecked(Services().Str(kStrJoinCount), kJoinCountEnglish, "d", n));
}
