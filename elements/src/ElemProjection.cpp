// Host elements projected into an element's elevation drawing (Elements/ElemProjection.hpp).
#include "Elements/ElemProjection.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "Core/LangRecord.hpp"
#include "Elements/ElemParent.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/UiServices.hpp"
#include "KlgeoOps/PolyTransform.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"

namespace {

// Directions closer than this (sum of the component differences after the sign)
// count as parallel.
constexpr double kDirTolerance = 0.0005;
// The layer messages of the language's string lists (base + 2).
constexpr Int32 kLayerMessages = 2;
// The pieces of one item are measured and clipped with this tolerance.
constexpr double kClipTolerance = 0.001;

FrameVec Unit(const FrameVec& v) {
  const double l = v.Length();
  return l > 0 ? v * (1.0 / l) : v;
}

// +1 when a and b (unit) point the same way, −1 when opposite, 0 otherwise.
int ParallelSign(const FrameVec& a, const FrameVec& b) {
  const FrameVec d = a - b, s = a + b;
  if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) < kDirTolerance) return 1;
  if (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z) < kDirTolerance) return -1;
  return 0;
}

// The fill's memo, freed on every way out.
struct FillMemo {
  HostElementMemo memo{};
  ~FillMemo() { kl::DisposeElemMemo(memo); }
};

// The fill every piece of a projection starts from: the fill tool's defaults on the
// drawing's story and layer with the pens and pattern of the settings.
class FillMaker {
 public:
  FillMaker(const CFrameProjTarget& target, const CFrameProjFillSettings& settings)
      : target_(target), settings_(settings) {}

  // False when the fills' layer cannot be made usable: the item's pieces are skipped.
  bool Prepare() {
    if (prepared_) return usable_;
    prepared_ = true;
    base_ = HostElementRecord{};
    base_.header.typeID = HostElemType::Hatch;
    if (const GSErrCode err = HostElementGetDefaults(&base_, nullptr); err != NoError)
      kl::ThrowAcadException(err, "CFrameElemProjTool: the fill tool's defaults cannot be read");
    base_.header.floorInd = target_.story;
    base_.header.layer = target_.layer;
    Int32 layer = settings_.layer;
    const char* name = settings_.layerName.empty() ? nullptr : settings_.layerName.c_str();
    GSErrCode err = NoError;
    if (name != nullptr || layer > 0) {
      usable_ = EnsureLayerUsable(layer, name, EnvOwn().LangRecord().strBase + kLayerMessages, false, &err,
                                  kLayerMayShow | kLayerMayUnlock);
      if (usable_ && layer > 0) base_.header.layer = layer;
    } else {
      usable_ = true;
    }
    if (settings_.fillPen > 0) {
      base_.hatch.contPen = Int16(settings_.fillPen);
      base_.hatch.fillPen = Int16(settings_.fillPen);
    }
    if (settings_.bkgPen > 0) base_.hatch.bkgPen = Int16(settings_.bkgPen);
    if (settings_.fillInd > 0) base_.hatch.fillInd = settings_.fillInd;
    if (settings_.outlineType > 0) base_.hatch.contLtype = settings_.outlineType;
    return usable_;
  }
  // The layer the fills go to (after a successful Prepare).
  Int32 Layer() const { return base_.header.layer; }

  // The piece (drawing coordinates) as a fill with the ID text; its GUID.
  API_Guid Create(CklgeoPoly& piece, const std::string& id) {
    HostElementRecord fill = base_;
    FillMemo outline;
    KlgeoPolySize size;
    if (!piece.ToElemMemo(outline.memo, true, &size))
      kl::ThrowAcadException(APIERR_MEMFULL, "%s: refPoly.CreateMemo", id.c_str());
    fill.hatch.nCoords = size.nCoords;
    fill.hatch.nSubPolys = size.nSubPolys;
    fill.hatch.nArcs = size.nArcs;
    outline.memo.elemInfoString = new GS::UniString(id.c_str());
    if (const GSErrCode err = HostElementCreate(&fill, &outline.memo); err != NoError)
      kl::ThrowAcadException(err, "%s: create", id.c_str());
    return fill.header.guid;
  }

 private:
  const CFrameProjTarget& target_;
  const CFrameProjFillSettings& settings_;
  HostElementRecord base_{};
  bool prepared_ = false;
  bool usable_ = false;
};

// Fills, polylines, arcs, circles and splines: drawn as they lie in plan, never cut.
bool IsPlain2D(Int32 type) {
  return type == HostElemType::Hatch || type == HostElemType::PolyLine || type == HostElemType::Arc ||
         type == HostElemType::Circle || type == HostElemType::Spline;
}

// The plain 2D items, seen from above, copied into one host drawing element of the
// target's drawing: a plan point Q lands at (dx + along, dy + left), along and left
// measured from P on the line along the view's horizontal x axis. Clipped by the clip
// (drawing coordinates; lines and arcs). The number of items placed: 0 when the x
// axis has no horizontal part or nothing of the items is kept. Throws
// kl::CAcadException naming the item or the drawing for a host failure.
int PlaceItemsInProjection(const std::vector<HostElementRecord>& items, const CFrameProjTarget& target, Int32 layer,
                           const CklgeoPoly* clip, const std::string& name, API_Guid& made) {
  const double length = std::hypot(target.xAxis.x, target.xAxis.y);
  if (length < 1e-6) return 0;
  const double c = target.xAxis.x / length, s = target.xAxis.y / length;
  const double turn = std::atan2(s, c);
  auto map = [&](const API_Coord& q) {
    const double x = q.x - target.point.x, y = q.y - target.point.y;
    return API_Coord{target.dx + c * x + s * y, target.dy - s * x + c * y};
  };
  CAcadElemDrawer drawer;
  if (const GSErrCode err = drawer.BeginCollect(); err != NoError)
    kl::ThrowAcadException(err, "CFrameElemProjTool - the drawing scale cannot be read");
  for (const HostElementRecord& item : items)
    if (const GSErrCode err = drawer.DrawElem(item); err != NoError)
      kl::ThrowAcadExceptionGuid(err, item.header.guid, "CFrameElemProjTool - a 2D item cannot be copied");
  if (!drawer.hasContent || drawer.items.empty()) return 0;

  // Every item into the drawing's frame; the bounds follow.
  API_Box box{CAcadElemDrawer::kFar, CAcadElemDrawer::kFar, -CAcadElemDrawer::kFar, -CAcadElemDrawer::kFar};
  auto extend = [&box](double x, double y) {
    box.xMin = std::min(box.xMin, x), box.yMin = std::min(box.yMin, y);
    box.xMax = std::max(box.xMax, x), box.yMax = std::max(box.yMax, y);
  };
  for (CAcadElemDrawer::Item& item : drawer.items) {
    HostElementRecord& r = item.record;
    if (r.header.typeID == HostElemType::Arc || r.header.typeID == HostElemType::Circle) {
      r.arc.origC = map(r.arc.origC);
      r.arc.mainAxisDir -= turn;
      const double reach = r.arc.r * std::max(1.0, r.arc.ratio);
      extend(r.arc.origC.x - reach, r.arc.origC.y - reach);
      extend(r.arc.origC.x + reach, r.arc.origC.y + reach);
    } else if (item.memo.coords != nullptr) {
      const std::size_t n = std::size_t(BMGetHandleSize(item.memo.coords)) / sizeof(API_Coord);
      auto* points = reinterpret_cast<API_Coord*>(*item.memo.coords);
      for (std::size_t i = 1; i < n; ++i) {
        points[i] = map(points[i]);
        extend(points[i].x, points[i].y);
      }
    }
  }
  drawer.bounds = box;
  // What the drawing must hold: every item but the arcs the clip leaves out.
  std::size_t expected = 0;
  KlgeoBox clipBounds{};
  if (clip != nullptr) clip->GetVertexBounds(clipBounds);
  const API_Box clipBox{clipBounds.xMin, clipBounds.yMin, clipBounds.xMax, clipBounds.yMax};
  for (const CAcadElemDrawer::Item& item : drawer.items) {
    const Int32 type = item.record.header.typeID;
    const bool arc = type == HostElemType::Arc || type == HostElemType::Circle;
    if (clip == nullptr || !arc || CAcadElemDrawer::BoxesOverlap(CAcadElemDrawer::ArcBox(item.record.arc), clipBox))
      ++expected;
  }
  const double saved = gKlgeoTolerance;
  gKlgeoTolerance = kClipTolerance;
  const GSErrCode err = drawer.CreateExlodedElems(target.story, layer, 0.0, clip, nullptr);
  gKlgeoTolerance = saved;
  if (err == APIERR_CANCEL && expected == 0) return 0;
  if (err != NoError) kl::ThrowAcadException(err, "CFrameElemProjTool - the 2D items cannot be drawn");
  // The drawer goes on past an item the host refused: the drawing would lack it.
  Int32 held = -1;
  if (drawer.drawingMemo.drawingData != nullptr &&
      BMGetHandleSize(drawer.drawingMemo.drawingData) >= Int32(sizeof(UInt32) + sizeof(Int32)))
    std::memcpy(&held, *drawer.drawingMemo.drawingData + sizeof(UInt32), sizeof held);
  if (held != Int32(expected))
    kl::ThrowAcadException(APIERR_GENERAL, "CFrameElemProjTool - %d of %d 2D items could not be drawn",
                           int(expected) - int(held), int(expected));
  HostElementRecord drawing = drawer.drawingRecord;
  drawing.header.floorInd = target.story;
  if (layer != 0) drawing.header.layer = layer;
  if (!name.empty() && drawer.drawingMemo.elemInfoString == nullptr)
    drawer.drawingMemo.elemInfoString = new GS::UniString(name.c_str());
  if (const GSErrCode created = HostElementCreate(&drawing, &drawer.drawingMemo); created != NoError)
    kl::ThrowAcadException(created, "CFrameElemProjTool - the drawing of the 2D items cannot be created");
  made = drawing.header.guid;
  return int(items.size());
}

}  // namespace

CPlanePoly CFrameProjTarget::Plane() const {
  const FrameVec n = Unit(view) * -1.0;
  const FrameVec origin = point - xAxis * dx - yAxis * dy;
  CPlanePoly plane;
  plane.SetFrame(PlaneEq{n.x, n.y, n.z, -n.Dot(origin)}, xAxis, yAxis, origin);
  return plane;
}

bool GetProjTarget(IFramePlankHandler& copy, CFrameProjTarget& target) {
  target = CFrameProjTarget{};
  if (auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(&copy)) {
    CFrameProjGeom geom;
    if (plank->IsProjection(&geom) != kProjFree || !geom.valid) return false;
    target.point = geom.masterBegin;
    target.view = Unit(geom.viewDir);
    target.xAxis = Unit(geom.axisX);
    target.yAxis = Unit(geom.axisY);
    target.dx = geom.x;
    target.dy = geom.y;
  } else if (auto* board = dynamic_cast<CFrameBoardPanel*>(&copy)) {
    FrameVec x, y, view;
    if (GetBoardProjAxes(*board, x, y, view) != kBoardProjCode || ResolveProjMaster(*board) == nullptr) return false;
    CPlanePoly plane;
    GetBoardPlanePoly(*board, plane);
    target.point = plane.Origin();
    target.view = Unit(view);
    target.xAxis = Unit(x);
    target.yAxis = Unit(y);
    target.dx = board->Elem().object.pos.x;
    target.dy = board->Elem().object.pos.y;
  } else {
    return false;
  }
  target.story = copy.Elem().header.floorInd;
  target.layer = copy.Elem().header.layer;
  if (const CFrameRelation* drawn = copy.GetRelations().FirstOfType(kRelInDrawing)) target.element = drawn->guid;
  return true;
}

bool MeasureProjCopy(IFramePlankHandler& copy, const CFrameProjDimCollector& line, KlgeoBox& extent, bool reset) {
  CklgeoPoly outline;
  if (auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(&copy)) {
    CFrameProjGeom geom;
    geom.outline = &outline;
    if (plank->IsProjection(&geom) != kProjFree || !outline.IsFinished()) return false;
  } else if (auto* board = dynamic_cast<CFrameBoardPanel*>(&copy)) {
    CFrameBoardPanel* master = ResolveProjMaster(*board);
    if (master == nullptr) return false;
    CPlanePoly plane;
    GetBoardPlanePoly(*board, plane);
    if (!GetBoardOutlineIn(*master, plane, outline)) return false;
    klgeo::Move(outline, board->Elem().object.pos.x, board->Elem().object.pos.y);
    if (!outline.Finish()) return false;
  } else {
    return false;
  }
  const double x1 = line.origin.x, y1 = line.origin.y;
  return klgeo::ExtentAlongLine(outline, x1, y1, x1 + line.direction.x, y1 + line.direction.y, extent, reset) > 0;
}

void PlaceTargetOnElement(const CFrameCmdContext& ctx, CFrameProjTarget& target, int place) {
  if (target.element == API_Guid{}) return;
  CFrameElemParent element;
  if (!element.Open(ctx, target.element, true)) return;
  CFrameElem* master = element.GetMasterElem();
  if (master == nullptr) return;
  const CFrameElemGeo& geo = master->GetElemCoordGeo();
  const FrameVec v = target.view;
  // The face towards the viewer or away from it: the layer spans its plane and the
  // plane moved by its thickness along the normal.
  auto onFace = [&](const FrameVec& axis, const FrameVec& origin, double depth) {
    const double along = (target.point - origin).Dot(axis);
    target.point = target.point - axis * along;  // onto the plane through the origin
    const double facing = v.Dot(axis);           // > 0: the viewer stands on the plane's side
    const bool far = place == 1;
    // The plane lies on the viewer's side when V runs along the axis; the other face
    // lies `depth` away along the axis.
    if ((facing > 0) == far) target.point = target.point + axis * depth;
  };
  if (ParallelSign(v, Unit(geo.normal)) != 0) {
    double thickness = 0;
    master->Params().GetNum("iThickness", thickness);
    onFace(Unit(geo.normal), geo.origin, thickness);
  } else if (ParallelSign(v, Unit(geo.yAxis)) != 0) {
    const KlgeoBox box = geo.Bounds();
    onFace(Unit(geo.yAxis), geo.origin + Unit(geo.yAxis) * box.yMin, box.yMax - box.yMin);
  }
}

CFrameProjResult ProjectElemsToTarget(const CFrameCmdContext& ctx, const std::vector<API_Guid>& items,
                                      const CFrameProjTarget& given, const CFrameProjFillSettings& settings,
                                      const CklgeoPoly* clip, const CFrameProjDimOptions* dimOptions,
                                      CFrameProjDimCollector* dim) {
  CFrameProjResult result;
  CFrameProjTarget target = given;
  PlaceTargetOnElement(ctx, target, settings.place);
  const kl::SectionVec point{target.point.x, target.point.y, target.point.z};
  const FrameVec n = Unit(target.view) * -1.0;
  const kl::SectionVec normal{n.x, n.y, n.z};
  const kl::SectionVec xDir{target.xAxis.x, target.xAxis.y, target.xAxis.z};
  const int mode = settings.depth == 1 ? kl::SectionMode::Projection : kl::SectionMode::WithPlaneFaces;
  // The clip in the view plane's coordinates.
  std::unique_ptr<CklgeoPoly> ownClip;
  if (clip != nullptr) {
    ownClip = std::make_unique<CklgeoPoly>(*clip);
    klgeo::Move(*ownClip, -target.dx, -target.dy);
  }
  const bool wantsPoints =
      dim != nullptr && dimOptions != nullptr && (dimOptions->minPoint || dimOptions->midPoint || dimOptions->maxPoint);
  const bool createFills = dimOptions == nullptr || dimOptions->createFills;
  FillMaker maker(target, settings);
  CFrameOpEnv& env = ctx.Scope();
  std::vector<HostElementRecord> flat;  // plain 2D items, copied rather than cut
  std::string flatName;
  for (const API_Guid& guid : items) {
    HostElementRecord element{};
    if (const GSErrCode err = kl::GetElemByGuid(0, guid, element); err != NoError)
      kl::ThrowAcadExceptionGuid(err, guid, "CFrameElemProjTool - the element to project cannot be read");
    env.CheckLayer(element.header.layer, true, false);
    if (IsPlain2D(element.header.typeID)) {
      flat.push_back(element);
      kl::GetElemInfoString(element.header, flatName);  // the drawing is named by the last one
      continue;
    }
    CklgeoPolyList pieces;
    const int err = kl::SectionElemByPlane(element, point, normal, xDir, pieces, nullptr, mode);
    if (err != 0 && pieces.empty())
      kl::ThrowAcadExceptionGuid(err, guid,
                                 "CFrameElemProjTool - cannot project the element. Please change projection type to "
                                 "front/back/infinite.");
    if (pieces.empty()) {
      ++result.missed;
      continue;
    }
    std::string id;
    kl::GetElemInfoString(element.header, id);
    for (CklgeoPoly& whole : pieces) {
      double low = 0, high = 0;
      bool measured = false;
      if (wantsPoints) {
        for (const CklgeoVertex& v : whole.vertices) {
          const double at = dim->PositionOf(v.x + target.dx, v.y + target.dy);
          low = measured ? std::min(low, at) : at;
          high = measured ? std::max(high, at) : at;
          measured = true;
        }
      }
      CklgeoPolyList parts;
      if (ownClip != nullptr) {
        CklgeoPolyResultList common;
        Int16 error = 0;
        const double saved = gKlgeoTolerance;
        gKlgeoTolerance = kClipTolerance;
        CklgeoPoly::Intersection(whole, *ownClip, common, error, nullptr, true);
        gKlgeoTolerance = saved;
        if (common.empty()) continue;
        parts.AppendCopies(common);
      } else {
        parts.push_back(whole);
      }
      if (measured) {
        if (dimOptions->minPoint) dim->positions.push_back(low);
        if (dimOptions->midPoint) dim->positions.push_back((low + high) / 2);
        if (dimOptions->maxPoint) dim->positions.push_back(high);
      }
      if (!maker.Prepare()) break;  // the layer cannot be used: the item's other pieces go too
      for (CklgeoPoly& part : parts) {
        klgeo::Move(part, target.dx, target.dy);
        if (createFills) result.fills.push_back(maker.Create(part, id));
      }
      ++result.pieces;
    }
  }
  if (!flat.empty() && createFills) {
    const int placed = maker.Prepare() ? PlaceItemsInProjection(flat, target, maker.Layer(), clip, flatName,
                                                                  result.drawing)
                                       : 0;
    if (placed == 0) result.missed += int(flat.size());
    result.pieces += placed;
  }
  if (result.fills.size() > 1) {
    kl::CAcadElemGroup group;
    for (const API_Guid& fill : result.fills) {
      HostElementRecord record{};
      if (const GSErrCode err = kl::GetElemByGuid(0, fill, record); err != NoError)
        kl::ThrowAcadExceptionGuid(err, fill, "CFrameElemProjTool - a new fill cannot be read");
      group.AddElem(record);
    }
    if (const GSErrCode err = group.Create(false); err != NoError)
      kl::ThrowAcadException(err, "CFrameElemProjTool - the projected fills cannot be grouped");
  }
  return result;
}
