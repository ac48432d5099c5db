// Free projections of an element drawing (Drawings/FreeProjHandler.hpp).
#include "Drawings/FreeProjHandler.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/SectionMarker.hpp"
#include "Drawings/ViewDims.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Tokens.hpp"

namespace {

constexpr const char* kPresets = "elem/settings/presettings/freeprojections";
// A corner closer to the plane than this counts as lying in it.
constexpr double kPlaneDeadZone = 1e-5;
// A turn this close below a full turn is none.
constexpr double kFullTurnTolerance = 1e-5;
constexpr double kTwoPi = 6.283185307179586476925286766559;

// An empty node reads like a missing attribute, which lets Build run on the empty item
// FindFreeProjPreset gives for an unknown id.
const char* Attr(const XMLItem& node, const char* name) { return node.IsEmpty() ? nullptr : node.GetAttr(name); }

// A null pattern list matches nothing; a result of 0 from MatchAnyPattern is taken as a match.
bool Matches(const char* patterns, const std::string& text) {
  return patterns != nullptr && MatchAnyPattern(patterns, text.c_str(), ',') == 0;
}

int SignOf(double d) { return d > kPlaneDeadZone ? 1 : d < -kPlaneDeadZone ? -1 : 0; }

// Whether the plane cuts or touches the body from one side: the smallest and the
// largest signed distance of its corners differ in sign.
bool CutByPlane(IFramePlankHandler* piece, const FrameVec& point, const FrameVec& normal) {
  FrameVec corners[8];
  if (!GetPlankBodyCorners(piece, corners)) return false;
  double lo = 0, hi = 0;
  for (int i = 0; i < 8; ++i) {
    const double d = (corners[i] - point).Dot(normal);
    // Both bounds start from the first corner: starting from 0 would make a body lying 0.01 to
    // 0.04 off the plane look as if it reached it.
    lo = i == 0 ? d : std::min(lo, d);
    hi = i == 0 ? d : std::max(hi, d);
  }
  // Distances 0 to 0.04 give signs 0 and 1, so a body resting on the plane counts as cut; 0.01 to
  // 0.04 gives 1 and 1 and does not. A body wholly inside the dead zone gives 0 and 0 and is left
  // out too.
  return SignOf(lo) != SignOf(hi);
}

// A zero vector comes back unchanged instead of being divided by its length.
FrameVec Unit(const FrameVec& v) {
  const double length = v.Length();
  return length > 0 ? v * (1.0 / length) : v;
}

}  // namespace

XMLItem FindFreeProjPreset(const std::string& id) {
  const XMLItem presets = ElemTypes().Root().GetChildByPath(kPresets);
  for (Int32 i = 0, n = presets.IsEmpty() ? 0 : presets.GetChildCount(); i < n; ++i) {
    const XMLItem child = presets.GetChild(i);
    const char* name = child.GetName();
    const char* childId = child.GetAttr("id");
    if (name != nullptr && std::strcmp(name, "projection") == 0 && childId != nullptr && id == childId) return child;
  }
  return XMLItem{};
}

// The layer's own axes and origin in model space. A record's position, direction and x axis are
// stored relative to them, so a rebuilt projection follows the element when it moves or turns.
SFreeProjLayerFrame FreeProjLayerFrame(CFrameElem& master) {
  const CFrameElemGeo& geo = master.GetElemCoordGeo();
  SFreeProjLayerFrame frame;
  frame.origin = geo.ToModel(0, 0);
  frame.x = geo.xAxis;
  frame.y = geo.yAxis;
  frame.n = geo.normal;
  return frame;
}

// Describes the plane by one offset from the layer's origin, along the axis most nearly parallel
// to the normal. With a normal of (0.6, 0.8, 0) in layer axes and the plane 2 from the origin, y
// is chosen and v becomes (0, 2 / 0.8, 0) = (0, 2.5, 0).
bool NearestAxisOffsetToPlane(const SFreeProjLayerFrame& frame, const FrameVec& point, const FrameVec& normal,
                              double v[3]) {
  v[0] = v[1] = v[2] = 0;
  const FrameVec axes[3] = {frame.x, frame.y, frame.n};
  int best = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(axes[i].Dot(normal)) > std::fabs(axes[best].Dot(normal))) best = i;
  const double along = axes[best].Dot(normal);
  // Without a usable normal the division would blow up; v stays at zero, which stands for the
  // origin itself.
  if (std::fabs(along) < 1e-9) return false;
  v[best] = (point - frame.origin).Dot(normal) / along;
  return true;
}

// To be called before Build, which reads all three. The vectors are taken as given, so the
// direction must be of unit length for the dead zone in CutByPlane to be a true distance.
void CFrameFreeProjHandler::SetCamera(const FrameVec& x, const FrameVec& direction, const FrameVec& point) {
  xAxis = x;
  viewDir = direction;
  planePoint = point;
}

// Collects into the group the live planks and the boards that the camera's plane cuts, layer by
// layer. Nothing is drawn yet: that is left to CreateProjElems, once the caller has given the
// group its place.
void CFrameFreeProjHandler::Build(const CFrameCmdContext& ctx, CFrameElemParent& parent, CFrameElem& master,
                                  Int16 story, const XMLItem& node, int projectionId,
                                  const CFrameProjSettings& settings) {
  definition = node;
  const char* exclude = Attr(node, "exclude");
  const char* include = Attr(node, "include");

  double angle = 0;
  if (const char* rotate = Attr(node, "rotate")) {
    const double degrees = std::atof(rotate);
    // Brings the turn into the range from 0 to below a full turn: 450 degrees becomes 90, and -90
    // becomes 270 after the addition below. Text that yields no finite number leaves the angle at
    // 0.
    if (std::isfinite(degrees)) angle = std::fmod(degrees * kTwoPi / 360.0, kTwoPi);
    if (angle < 0) angle += kTwoPi;
    if (kTwoPi - angle < kFullTurnTolerance) angle = 0;
  }
  // Zero asks for a number chosen from the master's list; a rebuild passes the number its record
  // holds.
  if (projectionId == 0) projectionId = FindFreeProjId(master.Data().projections);

  // A copy, so the story and layer set here do not reach the caller's settings.
  group.settings = settings;
  group.settings.story = story;
  group.onlyListedBoards = true;
  // The axes are right, up and towards the viewer. Looking along (0, 0, -1) with x = (1, 0, 0),
  // the cross product gives up = (0, 1, 0) and the negated direction gives (0, 0, 1).
  group.Init(master, 1, node, xAxis, xAxis.Cross(viewDir), FrameVec{0, 0, 0} - viewDir, angle, projectionId,
             parent.CountItems());
  if (const char* depth = Attr(node, "depth")) {
    char* end = nullptr;
    const double value = std::strtod(depth, &end);
    // The end pointer tells a written 0 from text that is no number, for which strtod returns 0 as
    // well.
    if (end != depth && value == 0) group.sectionOnly = 1;
  }

  for (auto& layer : parent.layers) {
    if (layer == nullptr) continue;
    const std::string type = LayerTypeOf(*layer);
    // The include list just wins back layers that exclude matched; without an exclude list it
    // filters nothing.
    if (exclude != nullptr && Matches(exclude, type) && !Matches(include, type)) continue;
    CFrameElemPlanks* planks = layer->Planks();
    if (planks == nullptr) planks = &layer->OpenPlanks(false, false);
    for (CFrameElemPlanks::CPlank& entry : planks->Planks()) {
      if (entry.handler == nullptr || (entry.relation.flag2 & 0x2) != 0) continue;
      if (entry.handler->DeleteState() != kDeleteNone) continue;
      if (CutByPlane(entry.handler, planePoint, viewDir)) group.AddPlank(*entry.handler, layer.get(), 0);
    }
    for (const API_Guid& guid : layer->Boards()) {
      // A guid that yields no plank handler ends as null here and is skipped.
      auto* board = dynamic_cast<IFramePlankHandler*>(ctx.GetElem(guid, kElemKindBoard));
      if (board != nullptr && CutByPlane(board, planePoint, viewDir))
        group.boardPanels.push_back(CFrameProjGroup::CBoardPanel{guid, layer.get(), 0});
    }
  }
  // Layer 0 means none was chosen: the first cut plank's layer is used, or 1 when no plank was
  // cut. This has to follow the loop that fills the planks.
  if (group.settings.layer == 0)
    group.settings.layer = group.planks.empty() ? 1 : group.planks.front().handler->Elem().header.layer;
  group.CreateDimLines(&ctx);
}

API_Coord CFrameFreeProjHandler::DrawnOrigin(CFrameElem& master) const {
  return group.ToDrawing(FreeProjLayerFrame(master).origin);
}

// Redraws a stored free projection from its record, beside the view it was drawn on. The result
// tells whether anything changed, so a record that cannot be drawn returns false.
bool CFrameFreeProjHandler::CreatePreset(CFrameElemParent& parent, CFrameElem& master, CFrameProjEnv& env,
                                         const CFrameProjSettings& settings,
                                         const CFrameFreeProjHandlerSettings& record, const CFrameProjGroup& view,
                                         CFramePlankMap& map, const API_Guid& frame) {
  const SFreeProjLayerFrame layer = FreeProjLayerFrame(master);
  double position[3], direction[3], x[3];
  record.GetVector(CFrameFreeProjHandlerSettings::kPosition, position);
  record.GetVector(CFrameFreeProjHandlerSettings::kDirection, direction);
  record.GetVector(CFrameFreeProjHandlerSettings::kXAxis, x);
  const FrameVec dir = layer.ToModelDir(direction), across = layer.ToModelDir(x);
  // Both vectors need a length before Unit can be relied on, and they must be square to each other
  // within 1e-3, about 0.06 degrees, or the view's axes would be skewed.
  if (dir.Length() < 1e-6 || across.Length() < 1e-6 || std::fabs(Unit(dir).Dot(Unit(across))) > 1e-3) {
    const API_Guid guid = master.GetGuid();
    env.ctx.LogF(&guid, "The free projection %d has no view direction: it is not drawn", int(record.ProjectionId()));
    return false;
  }
  // ToModelDir turns the stored position without moving it, so the layer's origin is added to get
  // a point on the plane.
  SetCamera(Unit(across), Unit(dir), layer.origin + layer.ToModelDir(position));
  Build(env.ctx, parent, master, settings.story, FindFreeProjPreset(record.id), record.ProjectionId(), settings);

  // Where a copy of one of its planks stands, else at the stored offset from the
  // view it was drawn on.
  if (!group.FindPlankRef(env.ctx, map)) {
    // The stored offset runs from origin to origin, while SetCorner wants the box's corner. With
    // the view's origin at 100, offset 500, own origin at 20 in the view and xMin -30, the corner
    // is 100 + 500 - 20 - 30 = 550, which puts the origin at 600.
    const API_Coord at = view.ToDrawing(layer.origin);
    group.SetCorner(at.x + record.OffsetX() - group.ViewX(layer.origin) + group.box.xMin,
                    at.y + record.OffsetY() - group.ViewY(layer.origin) + group.box.yMin);
  }
  bool changed = group.CreateProjElems(master, env, map, frame, group.settings.story, group.settings.layer);
  // The call stands left of the || so that it runs even when something has already changed.
  changed = group.ApplyProjSettings(env.ctx) || changed;
  changed = CreateViewDimLines(group, master, env, group.settings) || changed;
  return changed;
}

// Draws a projection that Build has already filled, with its lower left corner at x, y, then
// records it in the master so that CreatePreset can redraw it later.
void PlaceFreeProjection(CFrameCmdContext& ctx, CFrameFreeProjHandler& handler, CFrameElemParent& parent,
                         const SFreeProjSource& source, double x, double y) {
  CFrameProjGroup& group = handler.group;
  double width = 0, height = 0;
  group.GetSize(width, height);
  // The group's position is its top left corner, hence the added height.
  group.SetPos(x, y + height, width, height, true);

  CFrameElem& master = parent.GetMasterElemX();
  const CFrameRelation* drawing = master.Relations().FirstOfType(kRelLayerFrame);
  const API_Guid frame = drawing != nullptr ? drawing->guid : API_Guid{};
  CFrameProjEnv env(ctx);
  CFramePlankMap map;
  group.CreateProjElems(master, env, map, frame, group.settings.story, group.settings.layer);
  group.ApplyProjSettings(ctx);
  CreateViewDimLines(group, master, env, group.settings);

  API_Guid marker{};
  if (source.marker)
    marker =
        CreateSectionMarker(ctx.Services(), source.begin, source.end, source.side, source.anchor, source.markerText);

  if (!IsNullGuid(frame)) {
    CFrameElemRelations relations;
    relations.OpenGuid(frame, false);
    if (relations.error != NoError) kl::ThrowAcadExceptionGuid(relations.error, frame, "The drawing's frame cannot be read");
    // The new items join the relations read from the frame; saving without that read would lose
    // the ones already there.
    for (const CFrameProjItem& item : env.items) relations.relations.Insert(item.relation);
    if (const GSErrCode err = relations.Save(true); err != NoError)
      kl::ThrowAcadExceptionGuid(err, frame, "The drawing's frame cannot be saved");
  }

  auto record = std::make_shared<CFrameFreeProjHandlerSettings>();
  if (const char* id = Attr(handler.definition, "id")) record->id = id;
  // The group's number, not the id passed to Build, which may have been 0.
  record->SetProjectionId(group.number);
  record->SetViewNumber(source.viewNumber);
  const SFreeProjLayerFrame layer = FreeProjLayerFrame(master);
  if (source.view != nullptr) {
    // Measured after SetPos, since the offset depends on where the group now stands. An origin
    // drawn at 600 against 100 in the source view stores 500, which CreatePreset adds back.
    const API_Coord own = handler.DrawnOrigin(master);
    const FrameVec rel = layer.origin - source.view->ref;
    record->SetOffset(own.x - (source.view->originX + rel.Dot(source.view->xAxis)),
                      own.y - (source.view->originY + rel.Dot(source.view->yAxis)));
  }
  record->SetMarker(marker);
  double v[3];
  // Any point on the plane gives the same cut, so the offset along one axis is stored instead of
  // the point picked.
  NearestAxisOffsetToPlane(layer, handler.planePoint, handler.viewDir, v);
  record->SetVector(CFrameFreeProjHandlerSettings::kPosition, v);
  layer.ToLayerDir(handler.viewDir, v);
  record->SetVector(CFrameFreeProjHandlerSettings::kDirection, v);
  layer.ToLayerDir(handler.xAxis, v);
  record->SetVector(CFrameFreeProjHandlerSettings::kXAxis, v);
  // Added before the save, so that the parent is saved with the new record in the master's list.
  master.Data().projections.push_back(record);
  parent.Save();
}
