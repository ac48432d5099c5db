// The machining palette's "Saw" page.
#include "McDialogs/McOpSawDlg.hpp"

#include <cmath>
#include <limits>

#include "Core/DialogHelpers.hpp"
#include "Core/Services.hpp"
#include "KlUi/UiHelpers.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace {
constexpr const char* kTag = "FOCS";
constexpr const char* kHelp = "sppalxplanksaw";
constexpr Int32 kStrSawModes = 145;
constexpr const char* kSawModesEnglish = "Just sawing,Use cutter for 90 degrees edges";
constexpr Int32 kStrWorked = 72;
constexpr const char* kWorkedEnglish = "Worked on %d element(s).";
constexpr UInt32 kCountSavesMessage = 1;
constexpr double kEditRange = 100.0;
// Left and right oversizes closer than this count as equal when SetFields decides whether the
// right field has a value of its own.
constexpr double kRightDiffers = 0.0001;
// Plank list flags: the host selection as targets, the planks to cut, the cutting
// elements of a cut by elements.
constexpr UInt32 kTargetFlags = 0x76005;
constexpr UInt32 kCuttersFlags = 0xFFFF6002;
constexpr UInt32 kPickedFlags = 0x2002;

// Closed by a row of zeros, as the table is passed on without its length.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameMcOpSawDlg::kGetPlanks, '1', DG::Key::Alt, 0, 0},
                                                   {CFrameMcOpSawDlg::kMain, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

std::vector<std::string> Entries(const CFrameServices& services, Int32 str, const char* english, std::size_t count) {
  return mcdlg::ResourceEntries(services.Str(str), english, count);
}

// A plane the user can reset: picked, and not the all-zero "none".
bool HasPlane(const PlaneEq& p) { return IsPickedPlane(p) && !(p.a == 0 && p.b == 0 && p.c == 0); }
}  // namespace

// Marks a plane as not picked. Zero would not do, since it is an ordinary coefficient. NaN is
// unequal even to itself, so such a plane has to be recognised with IsPickedPlane and not by
// comparison.
PlaneEq McOpUnpickedPlane() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return PlaneEq{nan, nan, nan, nan};
}

// Reads the stored block over a zeroed record and corrects what the controls could not show. The
// planes are missing from the list of checked numbers because they are replaced as a whole below.
CFrameSideCutSettings McOpSawRead(const CFrameServices& services) {
  CFrameSideCutSettings s = ZeroedRecord<CFrameSideCutSettings>();
  ReadOpPageBlock(services, kTag, &s, sizeof s);
  if (s.targetSurface < 1 || s.targetSurface > 4) s.targetSurface = 1;
  if (s.sawMode < 0 || s.sawMode > 1) s.sawMode = 0;
  RefuseNonFiniteNumbers(services, kTag,
                         {{"gap", &s.gap},
                          {"top oversize", &s.overTop},
                          {"bottom oversize", &s.overBottom},
                          {"left oversize", &s.overLeft},
                          {"right oversize", &s.overRight},
                          {"end oversize", &s.overEnds}});
  // The stored value is not used: each read from the settings starts with this option on.
  s.autoUpdate = 1;
  // Planes are not carried over from the stored block; RefreshPage and the pick commands supply
  // them.
  s.plane1 = McOpUnpickedPlane();
  s.plane2 = McOpUnpickedPlane();
  return s;
}

CFrameMcOpSawDlg::CFrameMcOpSawDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcOpEditPage(palette, tab, kMcOpSawRes, kKeys, kHelp, kOpSideCut),
      hip_(*this, kHip),
      valley_(*this, kValley),
      byElements_(*this, kByElements),
      double_(*this, kDouble),
      gapLabel_(*this, kGapLabel),
      endsLabel_(*this, kEndsLabel),
      topLabel_(*this, kTopLabel),
      bottomLabel_(*this, kBottomLabel),
      leftLabel_(*this, kLeftLabel),
      surfaceLabel_(*this, kSurfaceLabel),
      sidesLabel_(*this, kSidesLabel),
      status_(*this, kStatus),
      planksText_(*this, kPlanksText),
      gap_(*this, kGap),
      ends_(*this, kEnds),
      top_(*this, kTop),
      bottom_(*this, kBottom),
      left_(*this, kLeft),
      right_(*this, kRight),
      pick1_(*this, kPick1),
      reset1_(*this, kReset1),
      pick2_(*this, kPick2),
      reset2_(*this, kReset2),
      main_(*this, kMain),
      getPlanks_(*this, kGetPlanks),
      selectPlanks_(*this, kSelectPlanks),
      rightOn_(*this, kRightOn),
      searchExpanded_(*this, kSearchExpanded),
      autoUpdate_(*this, kAutoUpdate),
      surface_(*this, kSurface),
      sides_(*this, kSides) {
  for (DG::LengthEdit* e : {&gap_, &ends_, &top_, &bottom_, &left_, &right_}) e->SetRange(-kEditRange, kEditRange);
  FillSidePopup(surface_);
  FillPopup(sides_, Entries(Services(), kStrSawModes, kSawModesEnglish, 2));
  // Both planes start as unpicked, because StoreSettings copies them into the record even before a
  // plane has been chosen.
  planes_[0] = planes_[1] = McOpUnpickedPlane();
  Observe({&hip_, &valley_, &byElements_, &double_, &gap_, &ends_, &top_, &bottom_, &left_, &right_, &pick1_,
           &reset1_, &pick2_, &reset2_, &main_, &getPlanks_, &selectPlanks_, &rightOn_, &searchExpanded_,
           &autoUpdate_, &surface_, &sides_});
  SetMainButton(main_);
  ClearEditData();
}

CFrameMcOpSawDlg::~CFrameMcOpSawDlg() = default;

void CFrameMcOpSawDlg::RefreshPage() {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv::CreateIfNone(owned, Services(), true);
  const CFrameSideCutSettings s = McOpSawRead(Services());
  // The current drawing plane, if there is one, becomes the first plane. This must happen before
  // SetFields, which ends by storing planes_ with the other values. Without a drawing plane,
  // planes_[0] keeps what it had.
  if (const double* p = Services().DrawingPlane()) planes_[0] = PlaneEq{p[0], p[1], p[2], p[3]};
  SetFields(s);
}

// By elements is the answer when none of the other three buttons is selected, so there is always a
// valid kind to store.
Int32 CFrameMcOpSawDlg::Kind() const {
  if (hip_.IsSelected()) return kSideCutHip;
  if (valley_.IsSelected()) return kSideCutValley;
  if (double_.IsSelected()) return kSideCutSaw;
  return kSideCutByPlanks;
}

// Collects the controls and the two planes, which have no field of their own, into a full record,
// stores it and returns it for DoSaw to use.
CFrameSideCutSettings CFrameMcOpSawDlg::StoreSettings() {
  CFrameSideCutSettings s = ZeroedRecord<CFrameSideCutSettings>();
  s.kind = Kind();
  s.plane1 = planes_[0];
  s.plane2 = planes_[1];
  s.gap = gap_.GetValue();
  s.overTop = top_.GetValue();
  s.overBottom = bottom_.GetValue();
  s.overLeft = left_.GetValue();
  s.overRight = right_.GetValue();
  s.overEnds = ends_.GetValue();
  s.autoUpdate = autoUpdate_.IsChecked() ? 1 : 0;
  s.searchExpanded = searchExpanded_.IsChecked() ? 1 : 0;
  // Popup items count from 1; a missing selection becomes surface 1.
  s.targetSurface = static_cast<unsigned char>(surface_.GetSelectedItem() >= 1 ? surface_.GetSelectedItem() : 1);
  // The popup counts from 1 and the record from 0: item 2 is stored as 1, and item 1 or no
  // selection as 0. SetFields reverses this.
  s.sawMode = static_cast<signed char>(sides_.GetSelectedItem() == 2 ? 1 : 0);
  WriteOpPageBlock(Services(), kTag, &s, sizeof s);
  return s;
}

// Fills the controls from a settings block or an operation's record. The planes in the record are
// not taken over here, so callers set planes_ beforehand. An unknown kind selects the hip button.
void CFrameMcOpSawDlg::SetFields(const CFrameSideCutSettings& s) {
  switch (s.kind) {
    case kSideCutValley:
      valley_.Select();
      break;
    case kSideCutSaw:
      double_.Select();
      break;
    case kSideCutByPlanks:
      byElements_.Select();
      break;
    default:
      hip_.Select();
      break;
  }
  gap_.SetValue(mcdlg::FiniteOrZero(s.gap));
  ends_.SetValue(mcdlg::FiniteOrZero(s.overEnds));
  top_.SetValue(mcdlg::FiniteOrZero(s.overTop));
  bottom_.SetValue(mcdlg::FiniteOrZero(s.overBottom));
  left_.SetValue(mcdlg::FiniteOrZero(s.overLeft));
  // The tick box is not stored but derived from the two values. Left 0.02 and right 0.02 leave it
  // off; left 0.02 and right 0.03 differ by 0.01, more than 0.0001, and switch it on.
  rightOn_.SetState(std::fabs(mcdlg::FiniteOrZero(s.overLeft) - mcdlg::FiniteOrZero(s.overRight)) > kRightDiffers);
  right_.SetValue(mcdlg::FiniteOrZero(s.overRight));
  searchExpanded_.SetState(s.searchExpanded != 0);
  surface_.SelectItem(short(s.targetSurface >= 1 && s.targetSurface <= 4 ? s.targetSurface : 1));
  sides_.SelectItem(s.sawMode == 1 ? 2 : 1);
  autoUpdate_.SetState(s.autoUpdate != 0);
  // Set before UpdateEnabling and needed by the other handlers, which ignore events until the
  // controls hold real values.
  filled_ = true;
  UpdateEnabling();
}

void CFrameMcOpSawDlg::UpdateEnabling() {
  StoreSettings();
  // The store above runs in any case, but the items must stay as ShowSelection left them, or parts
  // of a disabled page would come alive again.
  if (SelectionState() != 0 && !IsEditMode()) return;  // the page is disabled whole
  std::vector<short> off;
  // Builds the list of items to switch off. A cut by elements has no use for the gap and the
  // planes; the other kinds have none for the plank list and the oversizes.
  if (Kind() == kSideCutByPlanks) {
    off = {kGapLabel, kGap, kPick1, kReset1, kPick2, kReset2};
    if (!rightOn_.IsChecked()) {
      off.push_back(kRight);
      right_.SetValue(left_.GetValue());
    }
  } else {
    off = {kGetPlanks, kSelectPlanks, kPlanksText, kEndsLabel, kEnds,  kTopLabel,  kTop,
           kBottomLabel, kBottom, kLeftLabel,  kLeft, kRightOn, kRight, kSearchExpanded};
    // A plane can be reset only if there is one, so the button is off for an unpicked as well as
    // for an all-zero plane.
    if (!HasPlane(planes_[0])) off.push_back(kReset1);
    if (!HasPlane(planes_[1])) off.push_back(kReset2);
  }
  for (DG::Item* item : GetItems()) {
    const short id = item->GetId();
    // Only items with ids 1 to 99 follow these rules; others keep their state.
    if (id < 1 || id > 99) continue;
    const bool on = std::find(off.begin(), off.end(), id) == off.end();
    // The status is set only where it changes, which spares the remaining items a needless update.
    if (item->IsEnabled() != on) item->SetStatus(on);
  }
  UpdateTargetsText(*this, nullptr, true, &planks_, &planksText_, &selectPlanks_, false, nullptr);
}

// The base call treats the page's items alike, so the finer rules have to run after it. They are
// left out when disabling, and also before the first fill, when storing would overwrite the block
// with values from empty controls.
void CFrameMcOpSawDlg::EnableItems(bool enabled) {
  CFrameMcOpEditPage::EnableItems(enabled);
  if (enabled && filled_) UpdateEnabling();
}

void CFrameMcOpSawDlg::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  if (filled_) UpdateEnabling();
}

// Loads the selected operation's record into the page. Unlike on the lap page, the settings start
// at the first byte of the record. A record that is too short leaves the page unchanged.
void CFrameMcOpSawDlg::ShowOperation(CFrameOpBase& op) {
  CFrameOpBase* holder = op.GetData();
  if (holder == nullptr || holder->record.size() < sizeof(CFrameSideCutSettings)) return;
  CFrameSideCutSettings s;
  std::memcpy(&s, holder->record.data(), sizeof s);
  // The planes go in before SetFields because that call stores them with the rest.
  planes_[0] = IsPickedPlane(s.plane1) ? s.plane1 : McOpUnpickedPlane();
  // The second plane may be all zeros, meaning none; it is turned into the unpicked form, so the
  // page then has only one way to say that no plane is there.
  planes_[1] = HasPlane(s.plane2) ? s.plane2 : McOpUnpickedPlane();
  SetFields(s);
}

// Marks the changed field in the edit mask, by its offset in the record and by its type, and
// stores the page. Items that affect which controls are usable go through UpdateEnabling, which
// stores as well.
void CFrameMcOpSawDlg::ItemEdited(short id) {
  if (!filled_) return;
  using S = CFrameSideCutSettings;
  switch (id) {
    case kHip:
    case kValley:
    case kDouble:
    case kByElements:
      MarkInt(offsetof(S, kind));
      UpdateEnabling();
      break;
    case kSurface:
      MarkByte(offsetof(S, targetSurface));
      StoreSettings();
      break;
    case kSides:
      MarkByte(offsetof(S, sawMode));
      StoreSettings();
      break;
    case kAutoUpdate:
      UpdateEnabling();
      MarkByte(offsetof(S, autoUpdate));
      break;
    case kRightOn:
      UpdateEnabling();
      MarkDouble(offsetof(S, overRight));
      break;
    case kSearchExpanded:
      UpdateEnabling();
      MarkByte(offsetof(S, searchExpanded));
      break;
    case kGap:
      MarkDouble(offsetof(S, gap));
      StoreSettings();
      break;
    case kEnds:
      MarkDouble(offsetof(S, overEnds));
      StoreSettings();
      break;
    case kTop:
      MarkDouble(offsetof(S, overTop));
      StoreSettings();
      break;
    case kBottom:
      MarkDouble(offsetof(S, overBottom));
      StoreSettings();
      break;
    case kLeft:
      MarkDouble(offsetof(S, overLeft));
      // While the right side has no value of its own it follows the left one. The right field must
      // then be marked too, otherwise an edit would change only the left oversize of the
      // operations.
      if (!rightOn_.IsChecked()) {
        right_.SetValue(left_.GetValue());
        MarkDouble(offsetof(S, overRight));
      }
      StoreSettings();
      break;
    case kRight:
      MarkDouble(offsetof(S, overRight));
      StoreSettings();
      break;
    default:
      break;
  }
}

// Takes plane number 1 or 2 from the user and keeps it as coefficients a, b, c, d. If no plane is
// given, the earlier one stays.
void CFrameMcOpSawDlg::PickPlane(int n) {
  CFrameInputPlane picked;
  if (!GetDrawingPlane(Services().Texts(), picked, true, &status_, nullptr)) return;
  const API_Coord3D& nv = picked.normal;
  const API_Coord3D& p = picked.point;
  // The last number is chosen so that a*x + b*y + c*z + d is 0 at the picked point. A normal (0,
  // 0, 1) through the point (2, 3, 5) gives d = -5, the plane z = 5.
  planes_[n - 1] = PlaneEq{nv.x, nv.y, nv.z, -(nv.x * p.x + nv.y * p.y + nv.z * p.z)};
  MarkDouble(n == 1 ? offsetof(CFrameSideCutSettings, plane1) : offsetof(CFrameSideCutSettings, plane2));
}

void CFrameMcOpSawDlg::RunCommand(Int32 item) {
  // Cleared before any command, so a count from an earlier run does not stand beside a new action.
  status_.SetText("");
  switch (item) {
    case kPick1:
    case kPick2:
      PickPlane(item == kPick1 ? 1 : 2);
      break;
    case kReset1:
    case kReset2: {
      const int n = item == kReset1 ? 1 : 2;
      planes_[n - 1] = McOpUnpickedPlane();
      // A reset is a change as well and is marked, so that edit mode can pass it on.
      MarkDouble(n == 1 ? offsetof(CFrameSideCutSettings, plane1) : offsetof(CFrameSideCutSettings, plane2));
      break;
    }
    case kMain:
      DoSaw();
      break;
    case kGetPlanks:
      TakeSelectedPlanks(planks_, kPickedFlags);
      break;
    case kSelectPlanks:
      SelectElemList(planks_);
      break;
    default:
      break;
  }
}

// Stores the page, then either edits the selected operations or cuts new planks in one undo step.
// The collection comes before the step, so leaving early has nothing to undo.
void CFrameMcOpSawDlg::DoSaw() {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, Services(), true);
  kl::CAcadWaitCursor wait;
  const CFrameSideCutSettings record = StoreSettings();
  // An edit works on the operations selected in the list and needs neither target planks nor the
  // plank list.
  if (IsEditMode()) {
    ApplyEdit(&record, sizeof record);
    return;
  }
  CFramePlankList planks(env.GetContainer());
  if (record.kind == kSideCutByPlanks) {
    // A copy: an empty list is filled with every structural element for this run only.
    kl::CElemListHolderNoDup toCut;
    std::vector<API_Guid> guids;
    // Copied by GUID, so entries added to toCut during the collection do not reach planks_ and the
    // page's list looks the same after the run.
    for (std::size_t i = 0; i < planks_.Count(); ++i) guids.push_back(planks_.GetItem(i)->guid);
    toCut.AddGuidVector(guids);
    // In this branch kTargetFlags go with toCut, while the host selection is collected into planks
    // with kCuttersFlags. In the other branch planks itself is collected with kTargetFlags and
    // there is no second list.
    if (!CollectToolTargets(planks, kCuttersFlags, false, nullptr, &toCut, kTargetFlags, nullptr)) return;
  } else if (!CollectToolTargets(planks, kTargetFlags, false, nullptr, nullptr, 0, nullptr)) {
    return;
  }
  // Declared outside the lambda because the count is needed after the step has ended.
  int n = 0;
  const int status = RunOpPageCommand(env, [&] {
    n = SideCutPlanks(env.Context(), planks, record);
    planks.CountSaves(kCountSavesMessage);
    return int(kOpPageDone);
  });
  // The count appears only when the step went through; a failed one leaves the status text empty.
  if (status == kOpPageDone) status_.SetText(mcdlg::FormatChecked(Services().Str(kStrWorked), kWorkedEnglish, "d", n));
}
