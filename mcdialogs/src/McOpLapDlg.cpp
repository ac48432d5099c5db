// The machining palette's "Lap joint" page.
#include "McDialogs/McOpLapDlg.hpp"

#include <cmath>

#include "Core/Services.hpp"
#include "KlUi/UiHelpers.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace {
// McOpLapRead and StoreSettings must use the same tag, or the page would not find the values it
// stored.
constexpr const char* kTag = "FOLJ";
constexpr const char* kHelp = "sppalxplanklap";
constexpr Int32 kStrWorked = 72;
constexpr const char* kWorkedEnglish = "Worked on %d element(s).";
// Bound of the length fields: the constructor allows -100 to 100, but only 0 to 100 for the
// clearance.
constexpr double kEditRange = 100.0;
// The lap-joint operation's record carries the page's record from this byte.
constexpr std::size_t kOpLapSettings = 16;
// Plank list flags: the host selection as targets, the operators, the picked planks.
constexpr UInt32 kTargetFlags = 0x76005;
constexpr UInt32 kOperatorFlags = 0x2006;
constexpr UInt32 kPickedFlags = 0x2002;

// The row of zeros ends the table, because the page base receives only a pointer and no length.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameMcOpLapDlg::kGetOperators, '1', DG::Key::Alt, 0, 0},
                                                   {CFrameMcOpLapDlg::kMain, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

}  // namespace

// Starts from a zeroed record, so a missing or shorter stored block leaves zeros in the fields it
// does not cover. The checks that follow then bring each field into the range the controls can
// show.
CFrameLapSettings McOpLapRead(const CFrameServices& services) {
  CFrameLapSettings s = ZeroedRecord<CFrameLapSettings>();
  ReadOpPageBlock(services, kTag, &s, sizeof s);
  // The popup has four entries counted from 1, so a zeroed record (0) and a stray 5 both become 1.
  if (s.cutSide < 1 || s.cutSide > 4) s.cutSide = 1;
  if (s.adjusting > 2) s.adjusting = 0;
  RefuseNonFiniteNumbers(services, kTag,
                         {{"offset", &s.offset},
                          {"clearance", &s.clearance},
                          {"thickness", &s.thickness},
                          {"first width", &s.width1},
                          {"second width", &s.width2}});
  // Set whatever the block holds, so each read from the settings starts with this option on.
  s.autoUpdate = 1;
  return s;
}

CFrameMcOpLapDlg::CFrameMcOpLapDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcOpEditPage(palette, tab, kMcOpLapRes, kKeys, kHelp, kOpLap),
      settingsLabel_(*this, kSettingsLabel),
      aLabel_(*this, kALabel),
      bLabel_(*this, kBLabel),
      cLabel_(*this, kCLabel),
      dLabel_(*this, kDLabel),
      eLabel_(*this, kELabel),
      sideLabel_(*this, kSideLabel),
      status_(*this, kStatus),
      targetsLabel_(*this, kTargetsLabel),
      operatorsText_(*this, kOperatorsText),
      targetsText_(*this, kTargetsText),
      a_(*this, kA),
      b_(*this, kB),
      c_(*this, kC),
      d_(*this, kD),
      e_(*this, kE),
      side_(*this, kSide),
      autoUpdate_(*this, kAutoUpdate),
      main_(*this, kMain),
      getOperators_(*this, kGetOperators),
      selectOperators_(*this, kSelectOperators),
      adjustGroup_(*this, kAdjustGroup),
      noAdjust_(*this, kNoAdjust),
      adjustEnds_(*this, kAdjustEnds),
      adjustSide_(*this, kAdjustSide) {
  for (DG::LengthEdit* e : {&a_, &c_, &d_, &e_}) e->SetRange(-kEditRange, kEditRange);
  b_.SetRange(0.0, kEditRange);
  FillSidePopup(side_);
  Observe({&a_, &b_, &c_, &d_, &e_, &side_, &autoUpdate_, &main_, &getOperators_, &selectOperators_, &noAdjust_,
           &adjustEnds_, &adjustSide_});
  SetMainButton(main_);
  ClearEditData();
}

CFrameMcOpLapDlg::~CFrameMcOpLapDlg() = default;

// The environment is created here only if none is open, and it lives until the fields are filled,
// so the nested read can share it.
void CFrameMcOpLapDlg::RefreshPage() {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv::CreateIfNone(owned, Services(), true);
  SetFields(McOpLapRead(Services()));
}

// Builds a complete record from the controls, writes it to the settings block and returns the same
// record, so that DoLap works with exactly what was stored.
CFrameLapSettings CFrameMcOpLapDlg::StoreSettings() {
  CFrameLapSettings s = ZeroedRecord<CFrameLapSettings>();
  // A popup without a selection gives a value below 1, which is stored as side 1.
  s.cutSide = side_.GetSelectedItem() >= 1 ? side_.GetSelectedItem() : 1;
  s.autoUpdate = autoUpdate_.IsChecked() ? 1 : 0;
  s.offset = a_.GetValue();
  s.clearance = b_.GetValue();
  s.thickness = c_.GetValue();
  s.width1 = d_.GetValue();
  s.width2 = e_.GetValue();
  // 1 stands for the ends button, 2 for the side button and 0 for neither; SetFields maps the
  // numbers back in the same way.
  s.adjusting = adjustEnds_.IsSelected() ? 1 : adjustSide_.IsSelected() ? 2 : 0;
  WriteOpPageBlock(Services(), kTag, &s, sizeof s);
  return s;
}

// Used both for stored settings and for the record of a selected operation, so the side is checked
// again here and non-finite lengths are shown as 0. It ends by storing the fields, which means
// that showing an operation also makes its values the page's settings.
void CFrameMcOpLapDlg::SetFields(const CFrameLapSettings& s) {
  side_.SelectItem(short(s.cutSide >= 1 && s.cutSide <= 4 ? s.cutSide : 1));
  autoUpdate_.SetState(s.autoUpdate != 0);
  a_.SetValue(mcdlg::FiniteOrZero(s.offset));
  b_.SetValue(mcdlg::FiniteOrZero(s.clearance));
  c_.SetValue(mcdlg::FiniteOrZero(s.thickness));
  d_.SetValue(mcdlg::FiniteOrZero(s.width1));
  e_.SetValue(mcdlg::FiniteOrZero(s.width2));
  if (s.adjusting == 1)
    adjustEnds_.Select();
  else if (s.adjusting == 2)
    adjustSide_.Select();
  else
    noAdjust_.Select();
  // From here on the controls hold real values; until then ItemEdited and OnSelectionChanged
  // return at once and cannot overwrite the stored block with an unfilled page.
  filled_ = true;
  StoreSettings();
  UpdateTexts();
}

void CFrameMcOpLapDlg::UpdateTexts() {
  if (SelectionState() != 0 && !IsEditMode()) return;  // the page is disabled whole
  UpdateTargetsText(*this, &targetsText_, false, &operators_, &operatorsText_, &selectOperators_, false, nullptr);
}

void CFrameMcOpLapDlg::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  if (!filled_) return;
  StoreSettings();
  UpdateTexts();
}

// Reads the page's record out of the operation's data, starting at byte kOpLapSettings. The size
// check needs those 16 bytes plus the whole record, so a shorter record leaves the fields as they
// were.
void CFrameMcOpLapDlg::ShowOperation(CFrameOpBase& op) {
  CFrameOpBase* holder = op.GetData();
  if (holder == nullptr || holder->record.size() < kOpLapSettings + sizeof(CFrameLapSettings)) return;
  CFrameLapSettings s;
  // Copied out rather than cast, as the byte buffer gives no promise of alignment for the doubles.
  std::memcpy(&s, holder->record.data() + kOpLapSettings, sizeof s);
  SetFields(s);
}

// Marks the edited field in the change mask at the offset it has in the settings record, then
// stores the page. The mark must match the field's type (int, byte or double), because the mask
// has the same layout as the record.
void CFrameMcOpLapDlg::ItemEdited(short id) {
  if (!filled_) return;
  using S = CFrameLapSettings;
  switch (id) {
    case kSide:
      MarkInt(offsetof(S, cutSide));
      break;
    case kAutoUpdate:
      MarkByte(offsetof(S, autoUpdate));
      break;
    case kNoAdjust:
    case kAdjustEnds:
    case kAdjustSide:
      MarkByte(offsetof(S, adjusting));
      break;
    case kA:
      MarkDouble(offsetof(S, offset));
      break;
    case kB:
      MarkDouble(offsetof(S, clearance));
      break;
    case kC:
      MarkDouble(offsetof(S, thickness));
      break;
    case kD:
      MarkDouble(offsetof(S, width1));
      break;
    case kE:
      MarkDouble(offsetof(S, width2));
      break;
    default:
      // Items without a field in the record leave before the store.
      return;
  }
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv::CreateIfNone(owned, Services(), true);
  StoreSettings();
  if (id == kAutoUpdate) UpdateTexts();
}

void CFrameMcOpLapDlg::RunCommand(Int32 item) {
  switch (item) {
    case kMain:
      DoLap();
      break;
    case kGetOperators:
      TakeSelectedPlanks(operators_, kPickedFlags);
      break;
    case kSelectOperators:
      SelectElemList(operators_);
      break;
    default:
      break;
  }
}

// Stores the page first, then either edits the selected operations or creates new laps. New laps
// need the targets and operators collected before the undo step opens, so a failed collection ends
// the command with no step at all.
void CFrameMcOpLapDlg::DoLap() {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, Services(), true);
  kl::CAcadWaitCursor wait;
  const CFrameLapSettings record = StoreSettings();
  status_.SetText("");
  // In edit mode the operations are those selected in the list, so no planks are collected.
  if (IsEditMode()) {
    ApplyEdit(&record, sizeof record);
    return;
  }
  CFramePlankList planks(env.GetContainer());
  kl::CElemListHolderNoDup operators;
  std::vector<API_Guid> guids;
  // The page's own operator list is copied by GUID into a local holder, which keeps operators_ out
  // of the collection's reach.
  for (std::size_t i = 0; i < operators_.Count(); ++i) guids.push_back(operators_.GetItem(i)->guid);
  operators.AddGuidVector(guids);
  // With no operators taken on the page a null pointer is passed instead of an empty list.
  if (!CollectToolTargets(planks, kTargetFlags, false, &targetsText_, guids.empty() ? nullptr : &operators,
                          kOperatorFlags, &operatorsText_))
    return;
  int n = 0;
  const int status = RunOpPageCommand(env, [&] {
    n = LapSelectedPlanks(env.Context(), planks, record);
    return int(kOpPageDone);
  });
  // The count is shown only after the step was closed successfully; on any other status the text
  // stays empty as cleared above.
  if (status == kOpPageDone) status_.SetText(mcdlg::FormatChecked(Services().Str(kStrWorked), kWorkedEnglish, "d", n));
}
