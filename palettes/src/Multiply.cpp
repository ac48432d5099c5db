// Multiply: the spacing rule, the copies in one undo step and the command around
// them. The copies are plain host creations of the sources' records and memos,
// moved by i steps along the line; a copy that the host refuses fails the whole
// step, so the host takes back the copies made before it.
#include "Palettes/Multiply.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "Core/Tolerances.hpp"
#include "Plank/OpEnv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "Palettes/MultiplyDlg.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpText/TextFormat.hpp"
#include "ToolCommand.hpp"

namespace {

constexpr Int32 kStrNothingToMultiply = 95;  // "Please first select the objects to multiply."
constexpr Int32 kStrMultiplyLine = 96;       // "Give multiply line."
// A Distribute interval may differ from the spacing by this much and still count as whole.
constexpr double kDistributeTolerance = 0.001;
// Directions and cursor distances shorter than this have no direction.
constexpr double kMinDirection = 0.00001;
// Rubber lines are drawn for at most this many collected items.
constexpr std::size_t kMaxFeedbackItems = 500;
constexpr Int32 kFloorPlanWindow = 1;
constexpr Int32 kMsgOkCancel = 1;
constexpr Int32 kAnswerOk = 1;
// The question before many copies; %lld is the number of new elements.
constexpr const char* kAskManyCopies = "Multiply makes %lld new elements. Continue?";

// What the rubber-band callback reaches while the line input runs.
struct FeedbackState {
  const CFrameServices& services;  // the drawing plane the line is drawn on
  API_Coord3D start{};
  CAcadElemDrawer* drawer = nullptr;
};
FeedbackState* gFeedback = nullptr;

// Sets the feedback state for one line input and clears it however the input ends.
struct FeedbackScope {
  explicit FeedbackScope(FeedbackState& state) { gFeedback = &state; }
  ~FeedbackScope() { gFeedback = nullptr; }
  FeedbackScope(const FeedbackScope&) = delete;
  FeedbackScope& operator=(const FeedbackScope&) = delete;
};

// The interactive-input flag set while the host waits for the user's input.
struct InputFlagScope {
  InputFlagScope() { InteractiveInputFlag() = 1; }
  ~InputFlagScope() { InteractiveInputFlag() = 0; }
  InputFlagScope(const InputFlagScope&) = delete;
  InputFlagScope& operator=(const InputFlagScope&) = delete;
};

double Distance(const API_Coord3D& a, const API_Coord3D& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

// The unit vector from a to b, zero when they are closer than kMinDirection.
API_Coord3D Direction(const API_Coord3D& a, const API_Coord3D& b) {
  const double length = Distance(a, b);
  if (length < kMinDirection) return {0, 0, 0};
  return {(b.x - a.x) / length, (b.y - a.y) / length, (b.z - a.z) / length};
}

// Owns a memo read from the host.
struct MemoHolder {
  HostElementMemo memo{};
  ~MemoHolder() { kl::DisposeElemMemo(memo); }
};

// One copy of the source moved by the offset; false when the source is skipped
// (no library-part object). Throws when the source or its memo cannot be read or
// the host refuses the copy.
bool CreateCopy(const API_Guid& source, const API_Coord3D& offset, API_Guid& made) {
  HostElementRecord record{};
  kl::GetElemByGuidX(0, source, record);
  if (record.header.typeID != HostElemType::Object) return false;
  MemoHolder memo;
  // A memo the host cannot give is a failed copy, not a skipped one: the step
  // would otherwise report success with copies missing.
  const GSErrCode read = HostElementGetMemo(&source, &memo.memo, HostMemoMask::All);
  if (read != NoError) kl::ThrowAcadExceptionGuid(read, source, "Reading the element to copy failed");
  record.header.guid = API_Guid{};
  record.object.pos.x += offset.x;
  record.object.pos.y += offset.y;
  record.object.level += offset.z;
  HostElementMemo copy = memo.memo;  // the host reads the memo; the holder keeps its handles
  const GSErrCode err = HostElementCreate(&record, &copy);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, source, "Create failed");
  made = record.header.guid;
  return true;
}

// The line's ends projected onto the drawing plane, the step and the count.
struct MultiplyLine {
  API_Coord3D start{}, end{}, direction{};
  double step = 0;
  int count = 0;
};

MultiplyLine ProjectLine(const CFrameServices& services, const API_Coord3D& start, const API_Coord3D& end) {
  MultiplyLine line;
  line.start = start;
  line.end = end;
  ProjectToDrawingPlane(services, line.start);
  ProjectToDrawingPlane(services, line.end);
  line.direction = Direction(line.start, line.end);
  line.step = GetMultiplyStep(line.start, line.end, line.count);
  return line;
}

}  // namespace

SMultiplySettings& MultiplySettings() { return Program().Get<SMultiplySettings>(); }

double GetMultiplyStep(const SMultiplySettings& settings, double length, int& copies) {
  copies = 0;
  if (settings.spacingKind == SMultiplySettings::kByCount) {
    if (length < kMultiplyMinLength || settings.copies <= 0) return 0;
    copies = settings.copies;
    return settings.mode == SMultiplySettings::kDistributeLess ? length / (copies + 1) : length / copies;
  }
  const double spacing = settings.spacing;
  if (!(spacing >= kMultiplyMinSpacing)) return 0;
  const double whole = std::floor((length + kMultiplyMinSpacing) / spacing);
  // A count beyond any int is no multiply a host could make: none.
  if (!(whole < 1e9)) return 0;
  int n = static_cast<int>(whole);
  if (settings.mode == SMultiplySettings::kIncrement) {
    copies = n;
    return spacing;
  }
  if (std::fabs(length - n * spacing) > n * kDistributeTolerance) ++n;
  if (n == 0) return 0;
  copies = settings.mode == SMultiplySettings::kDistributeLess ? n - 1 : n;
  return length / n;
}

double GetMultiplyStep(const API_Coord3D& start, const API_Coord3D& end, int& copies) {
  return GetMultiplyStep(MultiplySettings(), Distance(start, end), copies);
}

double ProjectToDrawingPlane(const CFrameServices& services, API_Coord3D& point) {
  const double* plane = services.DrawingPlane();
  if (plane == nullptr || std::fabs(plane[2]) < kVerticalPlaneNormalZ) return 0;
  const double z = -(plane[0] * point.x + plane[1] * point.y + plane[3]) / plane[2];
  const double moved = z - point.z;
  point.z = z;
  return std::fabs(moved);
}

GSErrCode CreateMultiplyCopies(const CFrameServices& services, const std::vector<API_Guid>& sources,
                               const API_Coord3D& start, const API_Coord3D& end, std::vector<API_Guid>* made,
                               bool silent) {
  if (made != nullptr) made->clear();
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  std::vector<API_Guid> copies;
  // The collected changes are applied at the close, so the copies' dependent
  // updates belong to this step.
  const GSErrCode err = tools::RunToolCommand(env, true, silent, [&](std::vector<API_Guid>& select) {
    copies.clear();
    const MultiplyLine line = ProjectLine(services, start, end);
    for (int i = 1; i <= line.count; ++i) {
      const double along = i * line.step;
      const API_Coord3D offset{along * line.direction.x, along * line.direction.y, along * line.direction.z};
      for (const API_Guid& source : sources) {
        API_Guid copy{};
        if (CreateCopy(source, offset, copy)) copies.push_back(copy);
      }
    }
    select = copies;
  });
  if (err != NoError) return err;
  if (made != nullptr) *made = copies;
  return NoError;
}

void DrawMultiplyFeedback(const API_Coord3D& cursor) {
  if (gFeedback == nullptr || gFeedback->drawer == nullptr) return;
  API_Coord3D start = gFeedback->start;
  API_Coord3D end = cursor;
  ProjectToDrawingPlane(gFeedback->services, start);
  ProjectToDrawingPlane(gFeedback->services, end);
  const double c = Distance(start, end);
  int count = 0;
  const double step = GetMultiplyStep(start, end, count);
  if (count < 1) return;
  const double ux = c < kMinDirection ? 0 : (end.x - start.x) / c;
  const double uy = c < kMinDirection ? 0 : (end.y - start.y) / c;
  const std::vector<CAcadElemDrawer::Item>& items = gFeedback->drawer->items;
  for (int i = 1; i <= count; ++i) {
    const double dx = i * step * ux, dy = i * step * uy;
    for (std::size_t k = 0; k < items.size() && k < kMaxFeedbackItems; ++k) {
      const CAcadElemDrawer::Item& item = items[k];
      if (item.record.header.typeID != HostElemType::Line) continue;
      HostRubberLine rubber{};
      rubber.c1 = {item.record.line.begC.x + dx, item.record.line.begC.y + dy, 0};
      rubber.c2 = {item.record.line.endC.x + dx, item.record.line.endC.y + dy, 0};
      HostInteraction_DrawRubberLine(&rubber);
    }
  }
}

void MultiplyObjects(const CFrameServices& services) {
  // Another tool waits for the user's input: no second input is started.
  if (InteractiveInputFlag() != 0) return;
  kl::CElemListHolderNoDup selected;
  selected.FillFromSelection(HostElemType::Object, false, false, false, true);
  std::vector<API_Guid> sources;
  for (std::size_t i = 0; i < selected.Count(); ++i) {
    HostElementRecord record{};
    if (selected.GetElem(i, record) == NoError && record.header.typeID == HostElemType::Object)
      sources.push_back(record.header.guid);
  }
  if (sources.empty()) {
    kl::MsgBox(0, services.Format(kStrNothingToMultiply).c_str(), nullptr);
    return;
  }
  SMultiplySettings values = MultiplySettings();
  if (!CFrameMultiplyDlg::Run(services, values)) return;
  MultiplySettings() = values;

  const bool floorPlan = GetCurrWindowType() == kFloorPlanWindow;
  CAcadElemDrawer drawer;
  if (floorPlan) {
    drawer.BeginCollect();
    // Outlines as their edges: the rubber band draws line items only.
    drawer.options |= CAcadElemDrawer::kOptExplode;
    for (const API_Guid& guid : sources) {
      HostElementRecord record{};
      if (kl::GetElemByGuid(0, guid, record) == NoError) drawer.DrawElem(record);
    }
  }
  const std::string prompt = services.Str(kStrMultiplyLine);
  HostGetLineRecord line{};
  {
    InputFlagScope input;
    HostGetPointRecord point{};
    StrPrintf(point.prompt, sizeof point.prompt, "%s", prompt.c_str());
    if (HostInteraction_GetPoint(&point) != NoError) return;
    StrPrintf(line.prompt, sizeof line.prompt, "%s", prompt.c_str());
    line.startCoord = point.pos;
    FeedbackState feedback{services, point.pos, floorPlan ? &drawer : nullptr};
    FeedbackScope scope(feedback);
    if (HostInteraction_GetLine(&line) != NoError) return;
    // The host calls the rubber band while the cursor moves; its last call is at
    // the point the user took.
    if (floorPlan) DrawMultiplyFeedback(line.pos);
  }

  const MultiplyLine planned = ProjectLine(services, line.startCoord, line.pos);
  const long long total = static_cast<long long>(planned.count) * static_cast<long long>(sources.size());
  if (total > kMultiplyAskAbove) {
    char question[128];
    StrPrintf(question, sizeof question, kAskManyCopies, total);
    if (kl::MsgBox(kMsgOkCancel, question, nullptr) != kAnswerOk) return;
  }
  CreateMultiplyCopies(services, sources, line.startCoord, line.pos, nullptr, false);
  drawer.FreeItemMemos();
}
