// The machining palette's groove page.
#include "McDialogs/McGroovePage.hpp"

#include <cmath>
#include <cstring>
#include <optional>

#include "ACAPI/HostCalls.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/Services.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/UiServices.hpp"
#include "KlHost/ViewPlane.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Operations/GrooveByLine.hpp"
#include "Operations/Grooves.hpp"
#include "Palettes/GrooveCommand.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// Cuts grooves in planks, either where operator planks meet the targets or along a line the user
// draws, and edits existing groove operations. All settings live in one byte record with fixed
// offsets: the page's items, the configuration block and an operation's data share this layout.
// Each edit marks its field and stores the record again. The interactive commands hold a busy
// flag, so a second one cannot start during an input, and the line input publishes its data
// through a global pointer for the host's cursor callback.
constexpr Int32 kGroovePageOffset = 49;
constexpr Int32 kStrNoTargets = 3;         // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrJoints = 38;           // "Male joints %d, female joints %d"
constexpr Int32 kStrWorkedOn = 72;         // "Worked on %d element(s)."
constexpr Int32 kStrClickPosition = 140;   // "Click the position"
constexpr Int32 kStrGrooveTypes = 153;     // "Normal,Round,..."
constexpr Int32 kStrOnly3D = 157;          // "Only 3D-window supported"
constexpr Int32 kStrUnsupported = 287;     // "Unsupported element type"
constexpr const char* kEnglishJoints = "Male joints %d, female joints %d";
constexpr const char* kEnglishWorkedOn = "Worked on %d element(s).";
constexpr UInt32 kGrooveTargets = 0xFFFF6001;
constexpr UInt32 kGrooveOperators = 0x76006;
constexpr UInt32 kLinePlankFlags = 5;
constexpr UInt32 kCountSavesMessage = 1;
constexpr Int32 kThreeDWindow = 4;
// Faces lying in the picked plane within this (normals and offsets) are that plane.
constexpr double kPlaneTolerance = 0.001;
constexpr double kOversizeLimit = 100.0;
constexpr double kSizeLimit = 100.0;

// The all-zero row marks the end for the reader of the table.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameOpGroDlg::kGetOperators, '1', DG::Key::Alt, 0, 0},
                                                   {CFrameOpGroDlg::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {CFrameOpGroDlg::kDo, '3', DG::Key::Alt, 0, 0},
                                                   {CFrameOpGroDlg::kAddByLine, '4', DG::Key::Alt, 0, 0},
                                                   {CFrameOpGroDlg::kPickFrom3D, '5', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

// The order has to follow the fields of SIds, since the values are matched by position.
constexpr CFrameOperatorItems::SIds kTargetIds{CFrameOpGroDlg::kTargetsText,   CFrameOpGroDlg::kGetOperators,
                                              CFrameOpGroDlg::kSelectOperators, CFrameOpGroDlg::kOperatorsText,
                                              CFrameOpGroDlg::kGetMarquee,     CFrameOpGroDlg::kShowMarquee};

constexpr short kLabelIds[] = {CFrameOpGroDlg::kTargetsHeading, CFrameOpGroDlg::kSettingsLabel,
                               CFrameOpGroDlg::kEndsLabel,      CFrameOpGroDlg::kTopLabel,
                               CFrameOpGroDlg::kBottomLabel,    CFrameOpGroDlg::kLeftLabel,
                               CFrameOpGroDlg::kWidthLabel,     CFrameOpGroDlg::kHeightLabel,
                               CFrameOpGroDlg::kDepthLabel,     CFrameOpGroDlg::kMoveZLabel,
                               CFrameOpGroDlg::kMoveYLabel,     CFrameOpGroDlg::kAxesNote,
                               CFrameOpGroDlg::kSurfaceLabel,   CFrameOpGroDlg::kGrooveTypeLabel};

// Copied bytewise because a record offset need not be aligned for a double. Infinity and NaN read
// as 0, so a damaged record cannot put them into an item.
double GetDouble(const unsigned char* at) {
  double v;
  std::memcpy(&v, at, sizeof v);
  return std::isfinite(v) ? v : 0.0;
}
void PutDouble(unsigned char* at, double v) { std::memcpy(at, &v, sizeof v); }

// The line input of "Add by line", published to the cursor feedback while the line
// is asked for.
struct SGrooveLineInput {
  // The body and the start point are set only after the first click, so the input may be published
  // only from then on.
  CFramePlankBody body;
  Vec3D start{};
  double width = 0, depth = 0;
  int targetSurface = 0;
  kl::CAcadViewPlane view;
  bool viewIsPlane = false;  // the input runs in a section: points in the view's coordinates
  const CFrameServices* services = nullptr;  // what a failure is logged through
};
// Null except while the line's end is being asked for.
const SGrooveLineInput* gLineInput = nullptr;

// A point of the input in model coordinates.
Vec3D ToModel(const SGrooveLineInput& in, const API_Coord3D& c) {
  Vec3D p{c.x, c.y, c.z};
  // In a section the host gives points in the view's coordinates; in other windows they are taken
  // as model coordinates already.
  if (in.viewIsPlane) in.view.PlaneToWorld(p);
  return p;
}

void DrawLine(const SGrooveLineInput& in, Vec3D a, Vec3D b) {
  // The way back from ToModel: the outline is worked out in the model, but the host draws in the
  // view's coordinates.
  if (in.viewIsPlane) {
    in.view.WorldToPlane(a);
    in.view.WorldToPlane(b);
  }
  HostRubberLine line{};
  line.c1 = API_Coord3D{a.x, a.y, a.z};
  line.c2 = API_Coord3D{b.x, b.y, b.z};
  HostInteraction_DrawRubberLine(&line);
}

// The rubber band of "Add by line": the groove the line would make on the face
// chosen for the cursor. Nothing it meets leaves the host's call.
void GrooveLineFeedback(const API_Coord3D* cursor, void*) {
  try {
    const SGrooveLineInput* in = gLineInput;
    if (in == nullptr || cursor == nullptr) return;
    const Vec3D end = ToModel(*in, *cursor);
    // Read anew at each cursor move, so pressing or releasing Alt changes the previewed face
    // during the input.
    const bool second = SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Alt);
    const int face = ChooseGrooveLineFace(in->body, in->start, end, in->targetSurface, second);
    // No face suits this cursor position, so nothing is drawn for it.
    if (face < 0) return;
    const std::array<double, 4> line = GrooveLineOnFace(in->body, face, in->start, end);
    for (const Sector3D& s : GrooveLineOutline(in->body, face, line, in->width, in->depth)) DrawLine(*in, s.c1, s.c2);
  } catch (const std::exception& e) {
    if (gLineInput != nullptr && gLineInput->services != nullptr)
      gLineInput->services->LogException(e, "GrooveLineFeedback");
  } catch (...) {
    if (gLineInput != nullptr && gLineInput->services != nullptr)
      LogCaughtException(gLineInput->services->Log(), "GrooveLineFeedback");
  }
}

// The input published, the feedback armed, the busy flag set for one line input;
// all put back however the input ends.
class CLineInputScope {
 public:
  explicit CLineInputScope(const SGrooveLineInput& in) {
    // Set before the feedback is armed. Only the address is kept, so the input must outlive this
    // scope.
    gLineInput = &in;
    const HostInputFeedback feedback{&GrooveLineFeedback, nullptr, nullptr};
    HostInteraction_SetInputFeedback(&feedback);
  }
  ~CLineInputScope() {
    const HostInputFeedback none{};
    // The callback goes first and the pointer after it, so no call can find the input already
    // gone.
    HostInteraction_SetInputFeedback(&none);
    gLineInput = nullptr;
  }
  CLineInputScope(const CLineInputScope&) = delete;
  CLineInputScope& operator=(const CLineInputScope&) = delete;
};

// The palettes' input-busy flag held for an interactive input, its old value put
// back at the end.
class CBusyScope {
 public:
  // The old value is kept instead of assuming 0, so a nested scope does not clear the flag of the
  // outer one.
  CBusyScope() : old_(InteractiveInputFlag()) { InteractiveInputFlag() = 1; }
  ~CBusyScope() { InteractiveInputFlag() = old_; }
  CBusyScope(const CBusyScope&) = delete;
  CBusyScope& operator=(const CBusyScope&) = delete;

 private:
  int old_;
};

}  // namespace

CFrameOpGroDlg::CFrameOpGroDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcOpEditPage(palette, tab, kGroovePageOffset, kKeys, "sppalxplankgro", kOpGroove),
      targets_(*this, Services(), kTargetIds),
      status_(*this, kStatus),
      byOversize_(*this, kByOversize, 1),
      force_(*this, kForce, 1),
      ends_(*this, kEnds),
      top_(*this, kTop),
      bottom_(*this, kBottom),
      left_(*this, kLeft),
      right_(*this, kRight),
      width_(*this, kWidth),
      height_(*this, kHeight),
      depth_(*this, kDepth),
      moveZ_(*this, kMoveZ),
      moveY_(*this, kMoveY),
      ownRight_(*this, kOwnRight),
      search_(*this, kSearch),
      perpendicular_(*this, kPerpendicular),
      autoUpdate_(*this, kAutoUpdate),
      surface_(*this, kSurface),
      grooveType_(*this, kGrooveType),
      do_(*this, kDo),
      pickFrom3D_(*this, kPickFrom3D),
      addByLine_(*this, kAddByLine),
      separator_(*this, kSeparator) {
  // The labels are held by id only to keep them alive; their texts stay as they are.
  for (short id : kLabelIds) labels_[id] = std::make_unique<DG::LeftText>(*this, id);
  // Oversizes and moves may be negative, down to -100; the sizes below start at 0.
  for (DG::LengthEdit* e : {&ends_, &top_, &bottom_, &left_, &right_, &moveZ_, &moveY_})
    e->SetRange(-kOversizeLimit, kOversizeLimit);
  for (DG::LengthEdit* e : {&width_, &height_, &depth_}) e->SetRange(0.0, kSizeLimit);
  targets_.ObserveBy(*this);
  Observe({&byOversize_, &force_, &ends_, &top_, &bottom_, &left_, &right_, &width_, &height_, &depth_, &moveZ_,
           &moveY_, &ownRight_, &search_, &perpendicular_, &autoUpdate_, &surface_, &grooveType_, &do_, &pickFrom3D_,
           &addByLine_});
  SetMainButton(do_);
}

CFrameOpGroDlg::~CFrameOpGroDlg() = default;

CFrameOpGroDlg::Record CFrameOpGroDlg::ReadStored(const CFrameServices& services) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv::CreateIfNone(owned, services, true);
  Record r{};
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kTag, &header, 1);
  // Copies at most the record's size: a shorter block leaves the rest zero, a longer one is cut.
  if (header != nullptr && data != nullptr && header->length > 0)
    std::memcpy(r.data(), data, std::min(std::size_t(header->length), kSize));
  // These three are not taken from the store: a refreshed page starts with the first surface, the
  // first groove type and automatic update on.
  r[grorec::kTargetSide] = 0;
  r[grorec::kGrooveType] = 0;
  r[grorec::kAutoUpdate] = 1;
  // Bytes no page writes stay zero; a number that is not finite reads as 0.
  r[grorec::kFlagBytes] = 0;
  // Walks the fields in steps of eight bytes and writes each back through GetDouble, which turns a
  // number that is not finite into 0.
  for (std::size_t o = grorec::kTop; o < grorec::kDoublesEnd; o += sizeof(double)) PutDouble(&r[o], GetDouble(&r[o]));
  std::memset(&r[grorec::kDoublesEnd], 0, kSize - grorec::kDoublesEnd);
  return r;
}

void CFrameOpGroDlg::RefreshPage() {
  // Both popups are filled before the record is shown, because ShowRecord checks the stored codes
  // against their entry counts.
  FillPlankSidePopup(Services().Texts(), surface_, true, true);
  FillUcPopupRes(Services().Texts(), kStrGrooveTypes, grooveType_, 0);
  ShowRecord(ReadStored(Services()));
}

CFrameOpGroDlg::Record CFrameOpGroDlg::StoreSettings() {
  // Starts from zeros, so that bytes no item fills have a fixed value in the stored block and in
  // the operations.
  Record r{};
  r[grorec::kByOversize] = byOversize_.IsSelected() ? 1 : 0;
  r[grorec::kSearch] = search_.IsChecked() ? 1 : 0;
  r[grorec::kForce90] = perpendicular_.IsChecked() ? 1 : 0;
  r[grorec::kAsymmetric] = ownRight_.IsChecked() ? 1 : 0;
  // Popup values count from 1 and codes from 0: entry 3 is stored as 2. The lower bound matters
  // for a popup without a selection, where 0 - 1 would become 255 in a byte.
  r[grorec::kTargetSide] = static_cast<unsigned char>(std::max<Int32>(surface_.GetValue() - 1, 0));
  r[grorec::kGrooveType] = static_cast<unsigned char>(std::max<Int32>(grooveType_.GetValue() - 1, 0));
  r[grorec::kAutoUpdate] = autoUpdate_.IsChecked() ? 1 : 0;
  PutDouble(&r[grorec::kTop], top_.GetValue());
  PutDouble(&r[grorec::kBottom], bottom_.GetValue());
  PutDouble(&r[grorec::kLeft], left_.GetValue());
  PutDouble(&r[grorec::kWidth], width_.GetValue());
  PutDouble(&r[grorec::kHeight], height_.GetValue());
  PutDouble(&r[grorec::kMoveZ], moveZ_.GetValue());
  PutDouble(&r[grorec::kMoveY], moveY_.GetValue());
  PutDouble(&r[grorec::kForcedDepth], depth_.GetValue());
  PutDouble(&r[grorec::kEndOversize], ends_.GetValue());
  // Without an own right value the left one is written, so readers of the record can use the right
  // field in both cases.
  PutDouble(&r[grorec::kRight], ownRight_.IsChecked() ? right_.GetValue() : left_.GetValue());
  Services().Config().SetBlock(kTag, Int32(kSize), 0, r.data(), 1);
  return r;
}

void CFrameOpGroDlg::ShowRecord(const Record& r) {
  if (r[grorec::kByOversize] != 0)
    byOversize_.Select();
  else
    force_.Select();
  top_.SetValue(GetDouble(&r[grorec::kTop]));
  bottom_.SetValue(GetDouble(&r[grorec::kBottom]));
  left_.SetValue(GetDouble(&r[grorec::kLeft]));
  width_.SetValue(GetDouble(&r[grorec::kWidth]));
  height_.SetValue(GetDouble(&r[grorec::kHeight]));
  moveZ_.SetValue(GetDouble(&r[grorec::kMoveZ]));
  moveY_.SetValue(GetDouble(&r[grorec::kMoveY]));
  depth_.SetValue(GetDouble(&r[grorec::kForcedDepth]));
  ends_.SetValue(GetDouble(&r[grorec::kEndOversize]));
  // Follows the flag in the record, since the check box itself is set only further down.
  right_.SetValue(r[grorec::kAsymmetric] != 0 ? GetDouble(&r[grorec::kRight]) : GetDouble(&r[grorec::kLeft]));
  search_.SetState(r[grorec::kSearch] != 0);
  perpendicular_.SetState(r[grorec::kForce90] != 0);
  ownRight_.SetState(r[grorec::kAsymmetric] != 0);
  autoUpdate_.SetState(r[grorec::kAutoUpdate] != 0);
  // A stored code outside its popup shows the first entry.
  const Int32 surface = r[grorec::kTargetSide] + 1;
  surface_.SetValue(surface <= surface_.GetItemCount() ? surface : 1);
  const Int32 type = r[grorec::kGrooveType] + 1;
  grooveType_.SetValue(type <= grooveType_.GetItemCount() ? type : 1);
  // Must come last: it stores what the items show, and an earlier call would store a half-filled
  // page.
  UpdateEnabling();
}

void CFrameOpGroDlg::UpdateEnabling() {
  // Done before the check below, so the settings are kept on a disabled page too.
  StoreSettings();
  // A page the list's selection disabled stays so until the next selection.
  if (disabled_) return;
  const bool byOversize = byOversize_.IsSelected();
  for (DG::Item* item : std::initializer_list<DG::Item*>{&top_, &bottom_, &left_, &ownRight_, &search_})
    item->SetStatus(byOversize);
  right_.SetStatus(byOversize && ownRight_.IsChecked());
  ends_.SetStatus(true);
  // Keeps the greyed field equal to the left one, which is also what StoreSettings writes for it.
  if (!ownRight_.IsChecked()) right_.SetValue(left_.GetValue());
  width_.SetStatus(!byOversize);
  height_.SetStatus(!byOversize);
  targets_.UpdateTexts(*this, false);
}

void CFrameOpGroDlg::ItemEdited(short id) {
  try {
    switch (id) {
      case kOwnRight:
      case kSearch:
      case kPerpendicular:
      case kAutoUpdate: {
        // Own right changes which items are enabled, so this group needs the full refresh and not
        // just the storing.
        UpdateEnabling();
        const std::size_t offset = id == kOwnRight ? grorec::kAsymmetric
                                   : id == kSearch ? grorec::kSearch
                                   : id == kPerpendicular ? grorec::kForce90
                                                          : grorec::kAutoUpdate;
        // The offset names the edited field by its place in the record, the same place
        // StoreSettings writes to.
        MarkByte(offset);
        StoreSettings();
        return;
      }
      case kByOversize:
      case kForce:
        // Both radio buttons share one byte, so either of them marks the same field.
        MarkByte(grorec::kByOversize);
        UpdateEnabling();
        return;
      case kSurface:
      case kGrooveType:
        MarkByte(id == kSurface ? grorec::kTargetSide : grorec::kGrooveType);
        StoreSettings();
        return;
      default:
        break;
    }
    // Pairs each number item with its field. An id that is not listed, such as a command button,
    // leaves the loop with nothing marked or stored.
    static constexpr std::pair<short, std::size_t> kEdits[] = {
        {kEnds, grorec::kEndOversize}, {kTop, grorec::kTop},       {kBottom, grorec::kBottom},
        {kLeft, grorec::kLeft},        {kRight, grorec::kRight},   {kWidth, grorec::kWidth},
        {kHeight, grorec::kHeight},    {kDepth, grorec::kForcedDepth}, {kMoveZ, grorec::kMoveZ},
        {kMoveY, grorec::kMoveY}};
    for (const auto& e : kEdits) {
      if (e.first != id) continue;
      MarkDouble(e.second);
      // The right field follows at once while it has no value of its own.
      if (id == kLeft && !ownRight_.IsChecked()) right_.SetValue(left_.GetValue());
      StoreSettings();
      return;
    }
  } catch (const std::exception& e) {
    Services().LogException(e, "CFrameOpGroDlg");
  }
}

void CFrameOpGroDlg::ShowSelection(const SMcSelection& selection) {
  // The base takes over the selection first; the state and the edit mode asked for below depend on
  // it.
  CFrameMcOpEditPage::ShowSelection(selection);
  // Set before UpdateEnabling, which leaves the items alone while this holds. A page in edit mode
  // stays usable whatever the state.
  disabled_ = SelectionState() != 0 && !IsEditMode();
  UpdateEnabling();
}

void CFrameOpGroDlg::ShowOperation(CFrameOpBase& op) {
  const CFrameOpBase* holder = op.GetData();
  // An operation without data leaves the page showing what it had.
  if (holder == nullptr || holder->record.empty()) return;
  Record r{};
  // A shorter record is filled up with zeros, a longer one cut at the page's size.
  std::memcpy(r.data(), holder->record.data(), std::min(holder->record.size(), kSize));
  // Showing also stores, so the operation's values become the page's saved settings.
  ShowRecord(r);
}

void CFrameOpGroDlg::DoGrooves() {
  CFrameOpEnv env(Services());
  CFramePlankList planks(env.GetContainer());
  const Record record = StoreSettings();
  // In edit mode the settings go to the existing operations, and neither targets nor operators are
  // collected.
  if (IsEditMode()) {
    ApplyEdit(record.data(), record.size());
    return;
  }
  if (!targets_.Collect(planks, kGrooveTargets, kGrooveOperators)) return;
  // Declared outside the step because its counts are read for the status line afterwards.
  CFrameGrooveParams params;
  const int status = RunOpPageCommand(env, [&] {
    CFrameGroToolSettings tool;
    tool.FromBytes(record.data(), record.size());
    CFramePlankBodyOffsets grooveOffsets, searchOffsets;
    GrooveParamsFromTool(tool, params, grooveOffsets, searchOffsets);
    // The operations keep the page's record whole, its automatic update included.
    CFrameGrooveJob job;
    job.record = record.data();
    // Points at an object that lives only inside this step, which in turn points at the record;
    // after the step only the counts in params may be read.
    params.job = &job;
    GroovePlanksByOperators(planks, params, grooveOffsets, searchOffsets);
    planks.CountSaves(kCountSavesMessage);
    return int(kOpPageDone);
  });
  // A step that did not complete reports no joint counts.
  if (status != kOpPageDone) return;
  status_.SetText(mcdlg::FormatChecked(Services().Str(kStrJoints), kEnglishJoints, "dd", int(params.balkJoints),
                                       int(params.pieces)));
}

void CFrameOpGroDlg::AddByLine() {
  // The flag is held during another interactive input, and a second one must not start inside it.
  // CBusyScope sets it further down.
  if (InteractiveInputFlag() != 0) return;
  // Taken before the clicks, so the groove uses the values shown when the command started.
  const Record record = StoreSettings();
  CFrameOpEnv env(Services());
  const CFrameCmdContext& ctx = env.Context();
  CFramePlankList planks(ctx.Container());
  planks.AddSelection(HostElemType::Object, kLinePlankFlags);
  CBusyScope busy;

  SGrooveLineInput in;
  in.width = GetDouble(&record[grorec::kWidth]);
  // The line groove takes its depth from the height field; the forced depth plays no part here.
  in.depth = GetDouble(&record[grorec::kHeight]);
  in.targetSurface = std::max<Int32>(surface_.GetValue() - 1, 0);
  in.services = &Services();
  const Int32 window = GetCurrWindowType();
  in.viewIsPlane = window == HostDatabaseType::Section || window == HostDatabaseType::Elevation ||
                   window == HostDatabaseType::InteriorElevation;
  // Fetched while the section is still the current window; the conversions of both clicks and of
  // the preview use this one plane.
  if (in.viewIsPlane) in.view = kl::CAcadViewPlane();

  const std::string prompt = ctx.Str(kStrClickPosition);
  HostGetPointRecord point{};
  std::snprintf(point.prompt, sizeof point.prompt, "%s", prompt.c_str());
  status_.SetText(prompt);
  // The palette stays inactive for both clicks.
  std::optional<CFramePaletteInputScope> inactive;
  // Held in an optional so that it can be ended early, before the grooves are cut; each early
  // return ends it as well.
  inactive.emplace(Palette());
  const GSErrCode asked = HostInteraction_GetPoint(&point);
  status_.SetText("");
  if (asked != NoError) return;

  IFramePlankHandler* plank = nullptr;
  // An element under the click decides, even over the selection; if it is no plank, the command
  // ends and does not fall back on the selected ones.
  if (!IsNullGuid(point.neig.guid)) {
    plank = ctx.GetPlank(point.neig.guid, false);
    if (plank == nullptr) {
      status_.SetText(ctx.Str(kStrUnsupported));
      return;
    }
  } else if (planks.Count() > 0) {
    // A click on nothing takes the last plank of the selection.
    plank = planks[planks.Count() - 1].plank;
  }
  if (plank == nullptr) {
    status_.SetText(ctx.Str(kStrNoTargets));
    return;
  }
  // Body and start are completed here, before the scope below hands them to the cursor callback.
  in.body = CFramePlankBody(plank);
  in.start = ToModel(in, point.pos);
  HostGetLineRecord line{};
  std::snprintf(line.prompt, sizeof line.prompt, "%s", prompt.c_str());
  // The point as the host gave it, not the model point: the line input runs in the same window
  // coordinates.
  line.startCoord = point.pos;
  {
    CLineInputScope scope(in);
    // Leaving this way also withdraws the feedback and activates the palette again.
    if (HostInteraction_GetLine(&line) != NoError) return;
  }
  // Both inputs are over, so the palette is made active before the work starts.
  inactive.reset();
  const Vec3D end = ToModel(in, line.pos);
  // Alt is read once more, so it must still be held when the line ends for the groove to land on
  // the face the preview showed with it.
  const bool second = SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Alt);
  const int face = ChooseGrooveLineFace(in.body, in.start, end, in.targetSurface, second);
  if (face < 0) return;
  const std::array<double, 4> onFace = GrooveLineOnFace(in.body, face, in.start, end);
  // The clicked plank need not be part of the selection; it is added so that it gets its groove
  // too.
  planks.Add(*plank, kLinePlankFlags);

  int count = 0;
  const int status = RunOpPageCommand(env, [&] {
    // Face and line come from the one plank's body and are applied to the whole list. Depth goes
    // before width in this call, while GrooveLineOutline takes width first.
    count = AddGroovesByLine(planks, face, onFace, in.depth, in.width, record[grorec::kGrooveType]);
    return int(kOpPageDone);
  });
  if (status != kOpPageDone) return;
  status_.SetText(mcdlg::FormatChecked(ctx.Str(kStrWorkedOn), kEnglishWorkedOn, "d", count));
}

// Finds out which face of the clicked plank lies in the picked plane and selects that face in the
// surface popup; no plank is changed.
void CFrameOpGroDlg::PickFrom3D() {
  if (InteractiveInputFlag() != 0) return;
  CBusyScope busy;
  if (GetCurrWindowType() != kThreeDWindow) {
    status_.SetText(Services().Str(kStrOnly3D));
    return;
  }
  std::unique_ptr<CFrameOpEnv> owned;
  const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), true).Context();
  CFrameInputPlane plane;
  HostGetPointRecord picked{};
  bool pickedPlane = false;
  {
    CFramePaletteInputScope inactive(Palette());
    // Returns the plane and, through the last argument, the click itself, whose element identifies
    // the plank.
    pickedPlane = GetDrawingPlane(Services().Texts(), plane, true, nullptr, &picked);
  }
  if (!pickedPlane) return;
  // A plane picked away from any element ends the command without a message.
  if (IsNullGuid(picked.neig.guid)) return;
  IFramePlankHandler* plank = ctx.GetPlank(picked.neig.guid, false);
  if (plank == nullptr) {
    status_.SetText(ctx.Str(kStrUnsupported));
    return;
  }
  const CFramePlankBody body(plank);
  const Vec3D n{plane.normal.x, plane.normal.y, plane.normal.z};
  // The last term puts the picked point on the plane: with normal (0, 0, 1) and a point at height
  // 3 it is -3, and 0 + 0 + 3 - 3 gives 0.
  PlaneEq eq{n.x, n.y, n.z, -(n.x * plane.point.x + n.y * plane.point.y + n.z * plane.point.z)};
  for (int f = 0; f < 6; ++f) {
    // A result of 0 means the planes differ; any other value is taken as a match, and the first
    // matching face wins.
    if (ComparePlanes(body.faces[f].plane, eq, kPlaneTolerance) == 0) continue;
    // The popup's first entry is no single face, so face 0 is entry 2 and StoreSettings writes it
    // as code 1.
    const Int32 value = f + 2;
    // Marked only when the choice really changes, and so compared before the popup is set.
    if (surface_.GetValue() != value) MarkByte(grorec::kTargetSide);
    surface_.SetValue(value);
    status_.SetText("");
    StoreSettings();
    return;
  }
}

void CFrameOpGroDlg::RunCommand(Int32 itemId) {
  status_.SetText("");
  // The target group gets each command first and reports whether it was one of its own buttons;
  // only the rest goes to the page.
  if (targets_.DoCommand(itemId)) return;
  if (itemId == kDo) DoGrooves();
  if (itemId == kPickFrom3D) PickFrom3D();
  if (itemId == kAddByLine) AddByLine();
}

void CFrameOpGroDlg::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  try {
    // Beyond the enabling this renews the target texts, unless the page is disabled.
    UpdateEnabling();
  } catch (const std::exception& e) {
    Services().LogException(e, "CFrameOpGroDlg::OnSelectionChanged");
  }
}
