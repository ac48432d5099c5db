// The truss page's inputs: a placement line from three clicks, a single truss from two,
// and their rubber lines.
#include "TrussPages/TrussInputs.hpp"

#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/Services.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/OpEnv.hpp"
#include "KlHost/StoryInfo.hpp"
#include "TrussPages/TrussAddEditTool.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussesXml.hpp"

namespace {

// A truss input whose line is shorter than this draws nothing.
constexpr double kMinTrussLine = 0.001;
// The selection collector of a drawing's selected elements: hidden layers shown.
constexpr Int32 kSelectDrawnElems = 141;

// Every segment goes out at z = 0, so the feedback lies flat in the plan whatever height the
// cursor reports.
void Draw(const std::vector<SRubberSegment>& lines) {
  for (const SRubberSegment& s : lines) {
    HostRubberLine r{};
    r.c1 = {s.a.x, s.a.y, 0};
    r.c2 = {s.b.x, s.b.y, 0};
    r.lineType = 1;
    HostInteraction_DrawRubberLine(&r);
  }
}

// The feedback armed for one input and disarmed after it, however the input ends.
class CFeedbackScope {
 public:
  // The data pointer is handed on as it is. The object behind it has to outlive this scope, so
  // callers declare it before the scope.
  CFeedbackScope(void (*draw)(const API_Coord3D*, void*), void* data) {
    const HostInputFeedback record{draw, data, nullptr};
    HostInteraction_SetInputFeedback(&record);
  }
  // An all-null record replaces the armed one, so the callback cannot run later on locals that
  // have left the stack. Nothing armed earlier is restored, therefore two scopes must not be
  // nested.
  ~CFeedbackScope() {
    const HostInputFeedback none{};
    HostInteraction_SetInputFeedback(&none);
  }
  // A copy would disarm the feedback when it is destroyed, while the first scope still needs it.
  CFeedbackScope(const CFeedbackScope&) = delete;
  CFeedbackScope& operator=(const CFeedbackScope&) = delete;
};

// The prompt copied into the record's field, cut and terminated.
template <std::size_t N>
void SetPrompt(char (&field)[N], const std::string& prompt) {
  // strncpy adds no terminator when the text fills its count. Zeroing first and copying at most N
  // - 1 characters keeps the last byte 0: a field of 8 holds up to 7 characters.
  std::memset(field, 0, N);
  std::strncpy(field, prompt.c_str(), N - 1);
}

// The point is written on success alone; after a cancel or an error the caller's value stands.
GSErrCode AskPoint(const std::string& prompt, API_Coord3D& point) {
  HostGetPointRecord record{};
  SetPrompt(record.prompt, prompt);
  const GSErrCode err = HostInteraction_GetPoint(&record);
  if (err == NoError) point = record.pos;
  return err;
}

GSErrCode AskLine(const std::string& prompt, const API_Coord3D& start, API_Coord3D& end) {
  HostGetLineRecord record{};
  SetPrompt(record.prompt, prompt);
  record.startCoord = start;
  const GSErrCode err = HostInteraction_GetLine(&record);
  if (err == NoError) end = record.pos;
  return err;
}

// PlaceLine and CreateDrawing leave quietly on these two codes and throw on any other error.
bool Cancelled(GSErrCode err) { return err == APIERR_CANCEL || err == APIERR_NESTING; }

}  // namespace

// The cursor's shift along the base line is dropped and only its distance across it counts. With
// P0 (0,0), P1 (4,0) and c (5,3) the perpendicular is (0,4), pp = 16 and t = 12 / 16 = 0.75, which
// gives q (0,3) and r (4,3).
std::vector<SRubberSegment> PlacementLineRubberLines(const SPlacementLineCorners& in, API_Coord c) {
  const double vx = in.p1.x - in.p0.x, vy = in.p1.y - in.p0.y;
  const double px = -vy, py = vx;
  const double pp = px * px + py * py;
  const API_Coord p0{in.p0.x, in.p0.y}, p1{in.p1.x, in.p1.y};
  // Coincident base points have no direction and would divide by zero below, so just the base
  // segment is returned.
  if (pp <= 0) return {{p0, p1}};
  // The feet of c on the lines through P0 and P1 along the perpendicular.
  const double t = ((c.x - p0.x) * px + (c.y - p0.y) * py) / pp;
  const API_Coord q{p0.x + t * px, p0.y + t * py}, r{p1.x + t * px, p1.y + t * py};
  return {{p0, p1}, {p0, q}, {q, r}, {p1, r}};
}

void PlacementLineRubberBand(const API_Coord3D* cursor, void* data) {
  if (cursor == nullptr || data == nullptr) return;
  auto& in = *static_cast<SPlacementLineCorners*>(data);
  // This works on the corners PlaceLine itself holds, and the result is ignored: for a zero-length
  // base the drawing falls back to one segment.
  ComputePlacementLineCorners(in, {cursor->x, cursor->y});
  Draw(PlacementLineRubberLines(in, {cursor->x, cursor->y}));
}

// The cursor gives the direction only; the drawn length is the polygon's own x extent. Start
// (0,0), cursor (0,5), x from 0 to 10 and thickness 0.2 give u = (0,1) and n = (-0.1,0): a
// rectangle 0.2 wide running from y = 0 to y = 10. The polygon's outline is then added, laid flat
// along the same direction.
std::vector<SRubberSegment> AddTrussRubberLines(const STrussRubberBand& state, API_Coord c) {
  std::vector<SRubberSegment> out;
  const API_Coord s{state.start.x, state.start.y};
  const double L = std::hypot(c.x - s.x, c.y - s.y);
  // This has to come before the division by L, which would fail with the cursor on the start
  // point.
  if (L < kMinTrussLine || state.polygon == nullptr) return out;
  const double ux = (c.x - s.x) / L, uy = (c.y - s.y) / L;
  KlgeoBox box;
  state.polygon->GetVertexBounds(box);
  const API_Coord a0{s.x + box.xMin * ux, s.y + box.xMin * uy}, a1{s.x + box.xMax * ux, s.y + box.xMax * uy};
  const double nx = -uy * state.thickness / 2, ny = ux * state.thickness / 2;
  out.push_back({{a0.x + nx, a0.y + ny}, {a1.x + nx, a1.y + ny}});
  out.push_back({{a0.x - nx, a0.y - ny}, {a1.x - nx, a1.y - ny}});
  out.push_back({{a0.x + nx, a0.y + ny}, {a0.x - nx, a0.y - ny}});
  out.push_back({{a1.x + nx, a1.y + ny}, {a1.x - nx, a1.y - ny}});
  std::vector<Seg2D> segs;
  state.polygon->GetEdgeSegments(segs, true, true, nullptr, nullptr, true);
  // A rotation with (ux, uy) as cosine and sine, then a shift to the start. For u = (0,1) the
  // polygon point (2,1) lands at start + (-1,2).
  auto turn = [&](double x, double y) { return API_Coord{s.x + x * ux - y * uy, s.y + x * uy + y * ux}; };
  for (const Seg2D& g : segs) out.push_back({turn(g.x1, g.y1), turn(g.x2, g.y2)});
  return out;
}

void AddTrussRubberBand(const API_Coord3D* cursor, void* data) {
  if (cursor == nullptr || data == nullptr) return;
  Draw(AddTrussRubberLines(*static_cast<const STrussRubberBand*>(data), {cursor->x, cursor->y}));
}

// The outline is moved and not turned: the polygon's own origin falls on the cursor.
std::vector<SRubberSegment> TrussFillRubberLines(const CklgeoPoly& polygon, API_Coord c) {
  std::vector<Seg2D> segs;
  polygon.GetEdgeSegments(segs, true, true, nullptr, nullptr, true);
  std::vector<SRubberSegment> out;
  for (const Seg2D& g : segs) out.push_back({{g.x1 + c.x, g.y1 + c.y}, {g.x2 + c.x, g.y2 + c.y}});
  return out;
}

void TrussFillRubberBand(const API_Coord3D* cursor, void* data) {
  if (cursor == nullptr || data == nullptr) return;
  Draw(TrussFillRubberLines(*static_cast<const CklgeoPoly*>(data), {cursor->x, cursor->y}));
}

// Frames stand side by side from the cursor to the right. With widths 10 and 8 the second one's
// origin is at c.x + 10 + kTrussDrawingGap. Each xMin and yMin stays an offset from that origin,
// so a frame need not start on it.
std::vector<SRubberSegment> TrussDrawingRubberLines(const std::vector<STrussFrameRect>& rects, API_Coord c) {
  std::vector<SRubberSegment> out;
  double x0 = c.x;
  for (const STrussFrameRect& r : rects) {
    const API_Coord a{x0 + r.xMin, c.y + r.yMin}, b{x0 + r.xMax, c.y + r.yMin}, d{x0 + r.xMax, c.y + r.yMax},
        e{x0 + r.xMin, c.y + r.yMax};
    out.push_back({a, b});
    out.push_back({b, d});
    out.push_back({d, e});
    out.push_back({e, a});
    x0 += r.Width() + kTrussDrawingGap;
  }
  return out;
}

void TrussDrawingRubberBand(const API_Coord3D* cursor, void* data) {
  if (cursor == nullptr || data == nullptr) return;
  Draw(TrussDrawingRubberLines(*static_cast<const std::vector<STrussFrameRect>*>(data), {cursor->x, cursor->y}));
}

// --- the page's inputs ----------------------------------------------------------------------

int CFrameTrussAddEditTool::PlaceLine() {
  // Returns -1 when the layer is refused or the input cancelled, 0 when the command fails and 1
  // when the line stands. Settings and layer are read before the first click.
  const CFrameTrussSettings settings = GetTrussSettings();
  Int32 layer = layer_.GetValue();
  GSErrCode layerErr = NoError;
  if (!EnsureLayerUsable(layer, nullptr, LangResourceId(2), true, &layerErr,
                             kLayerMayShow | kLayerMayUnlock))
    return -1;
  SPlacementLineCorners input;
  {
    // The block keeps this scope to the clicks alone; it has ended before the line is created.
    CFramePaletteInputScope inactive(*GetToolPalette());
    GSErrCode err = AskPoint(services_.Str(kStrLineStart), input.p0);
    if (err == NoError) err = AskLine(services_.Str(kStrLineEnd), input.p0, input.p1);
    if (err == NoError) {
      // Armed for the third click only, because the rectangle needs P0 and P1, which the first two
      // clicks set.
      CFeedbackScope feedback(&PlacementLineRubberBand, &input);
      err = AskLine(services_.Str(kStrLineWidth), input.p0, input.p2);
    }
    if (Cancelled(err)) return -1;
    if (err != NoError) kl::ThrowAcadException(err);
  }
  // The rectangle is the one of the clicked third point, whatever the feedback last
  // drew.
  if (!ComputePlacementLineCorners(input, {input.p2.x, input.p2.y}))
    kl::ThrowAcadException(APIERR_GENERAL, "Zero length placement line");
  // The page's levels count from the reference level: 0.5 on the page over a reference of 3.0
  // gives 3.5.
  const double ref = levelUi_.GetRefLevel(0);
  const SPlacementLineLevels levels{levelRight_.GetValue() + ref, levelLeft_.GetValue() + ref};
  API_Guid made{};
  // The GUID leaves the command through the captured variable. It reaches lastLine_ only after
  // success, so a failed run keeps the previous line remembered.
  if (!Run([&](const CFrameCmdContext& ctx) {
        made = CreatePlacementLine(ctx, settings, layer, levels, input);
      }))
    return 0;
  lastLine_ = made;
  return 1;
}

// The selection picks the task: selected trusses get the page's shape, and without any a new truss
// is placed by two clicks.
void CFrameTrussAddEditTool::AddTrussOrSetShape() {
  const std::vector<API_Guid> trusses = SelectedObjects(kTrussPartGuid);
  if (!trusses.empty()) {
    if (shapePolygon_.vertices.empty()) {
      Alert(services_.Str(kStrNoShape));
      return;
    }
    Run([&](const CFrameCmdContext& ctx) { ApplyShapeToTrusses(ctx, *this, trusses); });
    return;
  }
  const CFrameTrussSettings settings = GetTrussSettings();
  // Opened before the clicks because the rubber line needs the new truss's polygon. The same
  // environment and truss are used by the command at the end.
  CFrameOpEnv env(services_, true);
  CFrameTruss truss;
  truss.InitNew(env.Context(), CFrameTrussesXml::Get(services_));
  HostElementRecord& e = truss.Elem();
  truss.SetField(e.object.yRatio, settings.thickness);
  truss.SetPolygons(shapePolygon_, nullptr, false, 0, 0);
  KlgeoBox box;
  truss.Polygon().GetVertexBounds(box);
  // The polygon as the truss took it is tested too, not just the page's shape. An outline narrower
  // than 0.001 has no length to lay along the line.
  if (shapePolygon_.vertices.empty() || truss.Polygon().vertices.empty() || box.xMax - box.xMin < 0.001) {
    Alert(services_.Str(kStrNoShape));
    return;
  }
  Int32 layer = layer_.GetValue();
  GSErrCode layerErr = NoError;
  if (!EnsureLayerUsable(layer, nullptr, LangResourceId(2), true, &layerErr,
                             kLayerMayShow | kLayerMayUnlock))
    return;
  API_Coord3D start{}, end{};
  {
    CFramePaletteInputScope inactive(*GetToolPalette());
    // Any error ends the input silently here, not just a cancel as in PlaceLine.
    if (AskPoint(services_.Str(kStrEnterLine), start) != NoError) return;
    // Built after the first click, since it copies the start point. It points to the truss's
    // polygon, so the truss must stay alive and unchanged until the feedback is disarmed.
    STrussRubberBand state{&truss.Polygon(), settings.thickness, start};
    CFeedbackScope feedback(&AddTrussRubberBand, &state);
    if (AskLine(services_.Str(kStrEnterLine), start, end) != NoError) return;
  }
  // The remaining fields are filled and the truss saved only inside the command, so leaving during
  // the clicks saves nothing.
  RunEnvCommand(env, true, [&] {
    kl::CParamHandler& p = truss.Params();
    // The element stores its level relative to its own story: 5.2 on a story at 3.0 is kept as
    // 2.2.
    e.object.level = settings.level - kl::GetStoryLevel(e.header.floorInd);
    e.object.mat = settings.material;
    e.header.layer = layer;
    p.SetNum("iPenContour", settings.penContour);
    p.SetNum("iLineContour", settings.lineContour);
    p.SetNum("iPenMid", settings.penMid);
    p.SetNum("iLineMid", settings.lineMid);
    p.SetNum("iWireBeam", settings.wireBeam);
    p.SetNum("iWireOther", settings.wireOther);
    e.object.pos = {start.x, start.y};
    // The second click sets the direction only; the length comes from the polygon.
    e.object.angle = std::atan2(end.y - start.y, end.x - start.x);
    truss.Save();
  });
}

// Takes the outline of the first selected truss; further selected ones are ignored.
void CFrameTrussAddEditTool::PolygonsToFills() {
  const std::vector<API_Guid> trusses = SelectedObjects(kTrussPartGuid);
  if (trusses.empty()) {
    Alert(services_.Str(kStrTrussSelectTargets));
    return;
  }
  CklgeoPoly polygon;
  {
    // This truss is opened just to copy its polygon for the feedback. Its parameters are
    // discarded, and the environment closes before the click. The command finds the truss again by
    // its GUID.
    CFrameOpEnv env(services_, true);
    CFrameTruss truss;
    truss.Open(trusses.front());
    truss.Params().Discard();
    polygon = truss.Polygon();
  }
  API_Coord3D at{};
  {
    CFramePaletteInputScope inactive(*GetToolPalette());
    CFeedbackScope feedback(&TrussFillRubberBand, &polygon);
    if (AskPoint(services_.Str(kStrEnterLine), at) != NoError) return;
  }
  const API_Guid source = trusses.front();
  Run([&](const CFrameCmdContext& ctx) { TrussPolygonToFill(ctx, source, {at.x, at.y}); });
}

void CFrameTrussAddEditTool::CreateDrawing() {
  const std::vector<API_Guid> selection = Selected(0);
  if (selection.empty()) {
    message_.SetText(services_.Str(kStrTrussSelectTargets));
    return;
  }
  // Everything that can refuse the drawings is asked before the click and before
  // anything changes: the trusses, their IDs, the settings and the parts.
  CFrameTrussDrawing job;
  // The job and this list are declared outside the environment's block because the frames and the
  // command need them after it has closed.
  std::vector<API_Guid> trusses;
  {
    CFrameOpEnv env(services_, true);
    try {
      if (!CollectDrawingTrusses(env.Context(), *this, selection, trusses)) return;
      std::string why;
      if (!job.Load(env.Context(), CFrameTrussesXml::Get(services_), trusses, why)) {
        Alert(why);
        return;
      }
      job.CheckParts(env.Context());
    } catch (const kl::CAcadException& e) {
      message_.SetText(e.what());
      keepMessage_ = true;
      return;
    }
  }
  const std::vector<STrussFrameRect> rects = job.GetFrameRects();
  API_Coord3D at{};
  {
    CFramePaletteInputScope inactive(*GetToolPalette());
    // The cast only serves the void pointer: the callback reads the list as const. The list is
    // declared before the scope and so outlives it.
    CFeedbackScope feedback(&TrussDrawingRubberBand, const_cast<std::vector<STrussFrameRect>*>(&rects));
    const GSErrCode err = AskPoint(services_.Str(kStrEnterLine), at);
    if (Cancelled(err)) {
      message_.SetText("");
      return;
    }
    if (err != NoError) kl::ThrowAcadException(err);
  }
  std::string failure;
  // The text is noted inside the command and the exception passed on, so Run still learns of the
  // failure while the message survives for the page.
  const bool made = Run([&](const CFrameCmdContext& ctx) {
    try {
      CreateTrussDrawing(ctx, job, trusses, {at.x, at.y});
    } catch (const kl::CAcadException& e) {
      failure = e.what();
      throw;
    }
  });
  if (!made) {
    if (!failure.empty()) {
      message_.SetText(failure);
      keepMessage_ = true;
    }
    return;
  }
  // After success the user's whole selection is set again, not just the trusses that were drawn.
  kl::CAcadElemSelect again(0, kSelectDrawnElems);
  for (const API_Guid& g : selection) again.AddElemByGuid(g);
  again.Select();
}
