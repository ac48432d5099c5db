// The machining palette's drill tool page.
#include "McDialogs/McDrillPage.hpp"

#include <cmath>

#include "ACAPI/HostCalls.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/UiServices.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"

namespace {

// Drills planks in one of three ways: at a clicked point, where the middle lines of two planks
// meet, or with parts picked earlier. The page's items are written to the configuration on each
// edit and read back when the page is refreshed, so a command works with what the items show.
// DoDrill collects the targets first and then runs the chosen way as one page command. For a
// click, a context is published through a global pointer so that the host's cursor callback can
// draw the drills in advance.
constexpr Int32 kDrillPageOffset = 46;
constexpr Int32 kStrWorkedOn = 72;        // "Worked on %d element(s)."
constexpr Int32 kStrClickPosition = 140;  // "Click the position"
constexpr Int32 kStrSides = 93;           // "Top,Front,Bottom,Back,Begin,End"
constexpr const char* kEnglishWorkedOn = "Worked on %d element(s).";
constexpr const char* kEnglishPick = "Pick (%d pcs) Alt+4";
constexpr const char* kSelectTwo = "Please select two planks";
constexpr UInt32 kDrillTargets = 0x76005;
constexpr double kPositionLimit = 100.0;
// Cursor coordinates beyond this are the host's "no point yet".
constexpr double kNoCursor = 1e24;
constexpr int kSideCount = 6;
// The relation through which a plank stands for the element it was made from.
constexpr Int32 kRelatedPartRelation = 2000;

// The all-zero row ends the table, which is passed on without a length.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameOpDrillDlg::kDo, '3', DG::Key::Alt, 0, 0},
                                                   {CFrameOpDrillDlg::kPick, '4', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

// What the cursor feedback of a "Click position" input draws from: published by
// the input for its duration only.
struct SDrillContext {
  // Only borrowed pointers: all four objects must outlive the input that publishes them.
  CFramePlankList* planks;
  const CFrameDrillSettings* settings;
  const CFrameDrillView* view;
  const CFrameServices* services;
};
// Null outside a click input; the callback then draws nothing.
const SDrillContext* gDrillContext = nullptr;

void DrawLine(const Vec3D& a, const Vec3D& b) {
  HostRubberLine line{};
  line.c1 = API_Coord3D{a.x, a.y, a.z};
  line.c2 = API_Coord3D{b.x, b.y, b.z};
  HostInteraction_DrawRubberLine(&line);
}

// The drills the point gives, drawn as rubber lines on every plank that takes one.
void ShowDrillFeedback(const SDrillContext& context, const Vec3D& point) {
  // Uses the same planks, settings and view that DrillAtPoint gets after the click, so the preview
  // follows the same input.
  for (const Sector3D& s : DrillPreviewLines(*context.planks, *context.settings, point, *context.view))
    DrawLine(s.c1, s.c2);
}

// The preview while the user moves the cursor; nothing it meets leaves the host's call.
void DrillFeedbackCallback(const API_Coord3D* cursor, void*) {
  try {
    const SDrillContext* context = gDrillContext;
    if (context == nullptr || cursor == nullptr) return;
    if (std::fabs(cursor->x) > kNoCursor || std::fabs(cursor->y) > kNoCursor || std::fabs(cursor->z) > kNoCursor)
      return;
    ShowDrillFeedback(*context, Vec3D{cursor->x, cursor->y, cursor->z});
  } catch (const std::exception& e) {
    // The local pointer of the try block is out of scope here, so the global is read again and
    // checked.
    if (gDrillContext != nullptr) gDrillContext->services->LogException(e, "DrillFeedbackCallback");
  } catch (...) {
    if (gDrillContext != nullptr) LogCaughtException(gDrillContext->services->Log(), "DrillFeedbackCallback");
  }
}

// The context published and the feedback armed for one input; both withdrawn
// however the input ends.
class CDrillInputScope {
 public:
  explicit CDrillInputScope(const SDrillContext& context) {
    // Published before the feedback is armed, so that the first callback already finds it.
    gDrillContext = &context;
    const HostInputFeedback feedback{&DrillFeedbackCallback, nullptr, nullptr};
    HostInteraction_SetInputFeedback(&feedback);
  }
  ~CDrillInputScope() {
    // Undone in reverse order: the callback is withdrawn before the pointer it reads is cleared.
    const HostInputFeedback none{};
    HostInteraction_SetInputFeedback(&none);
    gDrillContext = nullptr;
  }
  CDrillInputScope(const CDrillInputScope&) = delete;
  CDrillInputScope& operator=(const CDrillInputScope&) = delete;
};

// The view of the current window for the placement.
CFrameDrillView CurrentDrillView() {
  CFrameDrillView view;
  // Depends on the window that is current at the call. Only section-like windows get a view plane;
  // for the others the kind alone is set.
  const Int32 window = GetCurrWindowType();
  if (window == HostDatabaseType::FloorPlan) {
    view.kind = CFrameDrillView::kFloorPlan;
  } else if (window == HostDatabaseType::Section || window == HostDatabaseType::Elevation ||
             window == HostDatabaseType::InteriorElevation) {
    view.kind = CFrameDrillView::kSection;
    view.section = kl::CAcadViewPlane();
  } else {
    view.kind = CFrameDrillView::kOther;
  }
  return view;
}

// Mode 0: the click asked for in the window the command started in; the drillings
// at it. 0 when the input was cancelled.
int DrillAtClick(const CFrameCmdContext& ctx, CFramePlankList& planks, const CFrameDrillSettings& settings,
                 kl::CAcadDatabaseKeeper& startWindow) {
  HostGetPointRecord record{};
  CFrameDrillView view;
  {
    // Holds the database the command works in while the next line goes back to the user's window
    // for the click. It is put back when the block ends, before the drilling below.
    kl::CAcadDatabaseKeeper floorPlan;
    startWindow.Restore();
    // Read only after the window is restored, otherwise it would describe the command's working
    // database.
    view = CurrentDrillView();
    const SDrillContext context{&planks, &settings, &view, &ctx.Services()};
    CDrillInputScope scope(context);
    const std::string prompt = ctx.Str(kStrClickPosition);
    // The text goes through "%s", so a percent sign in a translation is not taken as a format, and
    // the buffer's size cuts a long one.
    std::snprintf(record.prompt, sizeof record.prompt, "%s", prompt.c_str());
    if (HostInteraction_GetPoint(&record) != NoError) return 0;
  }
  return DrillAtPoint(planks, settings, Vec3D{record.pos.x, record.pos.y, record.pos.z}, view);
}

// The picked parts as the elements that stand for them: a plank with a related
// element of relation 2000 stands for that element.
std::vector<HostElementRecord> PickedPartElements(const CFrameCmdContext& ctx, const kl::CElemListHolder& picked) {
  std::vector<HostElementRecord> parts;
  for (std::size_t i = 0; i < picked.Count(); ++i) {
    HostElementRecord record{};
    if (picked.GetElem(i, record) != NoError) continue;
    CFrameElemBase* own = ctx.GetElem(record.header.guid, kElemKindPlank | kElemKindLog | kElemKindBoard);
    // An element that is none of these kinds goes into the result as it was picked.
    if (own != nullptr) {
      for (const auto& entry : own->GetRelations().Relations()) {
        if (entry.second.type != kRelatedPartRelation) continue;
        HostElementRecord related{};
        // The first relation of the wanted type decides. If its element cannot be read, the plank
        // itself stays in the record. Two planks related to the same element put it in the list
        // twice.
        if (kl::GetElemByGuid(0, entry.second.guid, related) == NoError) record = related;
        break;
      }
    }
    parts.push_back(record);
  }
  return parts;
}

}  // namespace

CFrameOpDrillDlg::CFrameOpDrillDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcOpPage(palette, tab, kDrillPageOffset, kKeys, "sppalxplankdrill", 0),
      howLabel_(*this, kHowLabel),
      settingsLabel_(*this, kSettingsLabel),
      xLabel_(*this, kXLabel),
      yLabel_(*this, kYLabel),
      depthLabel_(*this, kDepthLabel),
      diameterLabel_(*this, kDiameterLabel),
      sideLabel_(*this, kSideLabel),
      spare_(*this, kSpare),
      status_(*this, kStatus),
      click_(*this, kClick, 1),
      middleLines_(*this, kMiddleLines, 1),
      pickedParts_(*this, kPickedParts, 1),
      x_(*this, kX),
      y_(*this, kY),
      depth_(*this, kDepth),
      diameter_(*this, kDiameter),
      side_(*this, kSide),
      do_(*this, kDo),
      pick_(*this, kPick) {
  x_.SetRange(-kPositionLimit, kPositionLimit);
  // Only y is kept from going below zero; the other three accept -100 to 100.
  y_.SetRange(0.0, kPositionLimit);
  depth_.SetRange(-kPositionLimit, kPositionLimit);
  diameter_.SetRange(-kPositionLimit, kPositionLimit);
  const std::vector<std::string> sides = mcdlg::CommaTokens(Services().Str(kStrSides));
  // Always adds six entries, with blanks for missing texts, so that a side's popup position stays
  // its number plus one.
  for (int i = 0; i < kSideCount; ++i) side_.AppendItem(i < int(sides.size()) ? sides[std::size_t(i)] : "");
  side_.SelectItem(1);
  // Kept before the first count is written over it: this caption is the pattern that
  // UpdateEnabling fills in each time.
  pickCaption_ = pick_.GetText();
  SetMainButton(do_);
  Observe({&click_, &middleLines_, &pickedParts_, &x_, &y_, &depth_, &diameter_, &side_, &do_, &pick_});
}

CFrameOpDrillDlg::~CFrameOpDrillDlg() = default;

CFrameDrillSettings CFrameOpDrillDlg::ReadStored(const CFrameServices& services) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv::CreateIfNone(owned, services, true);
  CFrameDrillSettings s;
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kTag, &header, 1);
  // The length comes from the block's header; without a header the settings get null and 0, and
  // nothing is read.
  s.FromBytes(header != nullptr ? data : nullptr, header != nullptr ? std::size_t(header->length) : 0);
  return s;
}

void CFrameOpDrillDlg::ShowSettings(const CFrameDrillSettings& s) {
  // A mode that is neither of the two named here shows as the click mode.
  if (s.mode == CFrameDrillSettings::kPickedParts)
    pickedParts_.Select();
  else if (s.mode == CFrameDrillSettings::kMiddleLines)
    middleLines_.Select();
  else
    click_.Select();
  x_.SetValue(s.x);
  y_.SetValue(s.y);
  depth_.SetValue(s.depth);
  diameter_.SetValue(s.diameter);
  // Sides count from 0 and popup entries from 1: side 2 selects entry 3, and a stored 6 or -1
  // selects entry 1.
  side_.SelectItem(s.side >= 0 && s.side < kSideCount ? short(s.side + 1) : 1);
}

void CFrameOpDrillDlg::RefreshPage() {
  // The items must be filled before UpdateEnabling, which stores whatever they show; the other
  // order would overwrite the stored settings.
  ShowSettings(ReadStored(Services()));
  UpdateEnabling();
}

// Reads the items, writes them to the configuration and returns the same values, so a caller works
// with exactly what was stored.
CFrameDrillSettings CFrameOpDrillDlg::StoreSettings() {
  CFrameDrillSettings s;
  s.mode = pickedParts_.IsSelected()   ? CFrameDrillSettings::kPickedParts
           : middleLines_.IsSelected() ? CFrameDrillSettings::kMiddleLines
                                       : CFrameDrillSettings::kClick;
  s.x = x_.GetValue();
  s.y = y_.GetValue();
  s.depth = depth_.GetValue();
  s.diameter = diameter_.GetValue();
  // Back from popup position to side number: entry 3 is side 2.
  s.side = side_.GetSelectedItem() - 1;
  const auto bytes = s.ToBytes();
  Services().Config().SetBlock(kTag, Int32(bytes.size()), 0, bytes.data(), 1);
  return s;
}

void CFrameOpDrillDlg::UpdateEnabling() {
  // Stores as well as reads, so calling this on a page not yet filled would replace the stored
  // settings.
  const CFrameDrillSettings s = StoreSettings();
  const bool clickMode = s.mode == CFrameDrillSettings::kClick;
  xLabel_.SetStatus(clickMode);
  x_.SetStatus(clickMode);
  yLabel_.SetStatus(clickMode);
  y_.SetStatus(clickMode);
  // The side matters for a click and for picked parts, not for middle lines.
  side_.SetStatus(s.mode != CFrameDrillSettings::kMiddleLines);
  pick_.SetStatus(s.mode == CFrameDrillSettings::kPickedParts);
  // Always formatted from the kept caption, not from the shown one: with 3 parts, "Pick (%d pcs)
  // Alt+4" becomes "Pick (3 pcs) Alt+4".
  pick_.SetText(mcdlg::FormatChecked(pickCaption_, kEnglishPick, "d", int(picked_.Count())));
}

void CFrameOpDrillDlg::EnableItems(bool enabled) {
  // The page ignores the list's selection: its own rules decide.
  (void)enabled;
  UpdateEnabling();
}

void CFrameOpDrillDlg::DoDrill() {
  // Created before the environment, so that it remembers the window the user is in; DrillAtClick
  // returns there for the input.
  kl::CAcadDatabaseKeeper startWindow;
  CFrameOpEnv env(Services());
  const CFrameCmdContext& ctx = env.Context();
  CFramePlankList planks(ctx.Container());
  const CFrameDrillSettings settings = StoreSettings();
  status_.SetText("");
  // Without targets the command ends before any step is begun.
  if (!CollectToolTargets(planks, kDrillTargets, false, nullptr, nullptr, 0, nullptr)) return;
  int n = 0;
  const int status = RunOpPageCommand(env, [&] {
    switch (settings.mode) {
      case CFrameDrillSettings::kPickedParts:
        n = DrillWithPickedParts(planks, PickedPartElements(ctx, picked_), settings);
        break;
      case CFrameDrillSettings::kMiddleLines:
        // Needs exactly two readable planks. The -1 asks for the text about two planks further
        // down.
        if (planks.Count() != 2 || planks[0].plank == nullptr || planks[1].plank == nullptr)
          n = -1;
        else
          n = DrillIntersectionOfMiddleLines(*planks[0].plank, *planks[1].plank, settings);
        break;
      default:
        n = DrillAtClick(ctx, planks, settings, startWindow);
        break;
    }
    // Both -1 and 0 count as nothing done; only a positive number makes the step a completed one.
    return int(n > 0 ? kOpPageDone : kOpPageNothing);
  });
  // After a failure the status line stays empty, as it was cleared above.
  if (status == kOpPageFailed) return;
  if (n < 0)
    status_.SetText(kSelectTwo);
  else
    status_.SetText(mcdlg::FormatChecked(Services().Str(kStrWorkedOn), kEnglishWorkedOn, "d", n));
}

void CFrameOpDrillDlg::RunCommand(Int32 itemId) {
  if (itemId == kPick) {
    // The picked parts stay with the page until the next pick; the refresh after it puts their
    // number on the button.
    picked_.FillFromSelection(0, false, true, true, true);
    UpdateEnabling();
  } else if (itemId == kDo) {
    DoDrill();
  }
}

void CFrameOpDrillDlg::ItemEdited(short id) {
  try {
    // Only a change of mode alters which items are enabled; the other edits just need storing.
    if (id == kClick || id == kMiddleLines || id == kPickedParts)
      UpdateEnabling();
    else
      StoreSettings();
  } catch (const std::exception& e) {
    // Logged here, so that a standard exception does not travel on into the dialog's event
    // handling.
    Services().LogException(e, "CFrameOpDrillDlg");
  }
}

void CFrameOpDrillDlg::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  try {
    UpdateEnabling();
  } catch (const std::exception& e) {
    Services().LogException(e, "CFrameOpDrillDlg::OnSelectionChanged");
  }
}
