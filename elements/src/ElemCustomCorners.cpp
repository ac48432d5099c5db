// Custom corner types applied to elements (Elements/ElemCorners.hpp): the layers
// moved at the corner and the corner's own planks.
//
// A corner works in the corner coordinate system of a layer edge: x into the layer
// across the edge, y along it from its start ("beg") and z along the layer's
// normal. Corner planks are made through the layer's plank maker; a regular plank
// they collide with is cut back at the corner plank's inner face unless the corner
// learned that collision as wanted or the plank runs along the corner edge.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "Core/BlocksXml.hpp"
#include "Core/Tolerances.hpp"
#include "ElemTypes/CornerLookup.hpp"
#include "ElemTypes/ElemSettings.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "Elements/ElemRequests.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerEdits.hpp"
#include "Elements/LayerOffsetsApply.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// A layer side faces a direction when their angle is below 45 degrees.
constexpr double kSideFacingCos = 0.7071068;
// A direction lies along an axis of the core when within about 2.6 degrees of it.
constexpr double kAlongAxisCos = 0.999;
// A plank within 1 degree of the corner edge runs along it and is never cut.
constexpr double kAlongEdgeCos = 0.9998477;
// Overlap depth below which two plank bodies only touch.
constexpr double kOverlapDepth = 1e-4;
// Added to the reach when boxes are compared: rounding never drops a candidate.
constexpr double kBoxMargin = 1e-3;
// An overlap must reach this far into a learned stretch to be the wanted one.
constexpr double kWantedSlack = 0.001;
// Slack of the minimum plank length, as the plank maker allows it.
constexpr double kMinLengthSlack = 0.0001;
// A "maxx" this close to 0 means no corner zone.
constexpr double kMinCornerZone = 1e-4;
// How far beyond a side the element that closes its corner is looked for: the
// corner tools find it within this, and an element that has none so near has no
// corner there.
constexpr double kCornerReach = 0.5;

bool IsExactly(const char* text, const char* value) { return text != nullptr && std::strcmp(text, value) == 0; }

// The outward direction of corner n in the plane (left, right, bottom, top; any
// other number counts as 1).
void CornerDir(int corner, double& dx, double& dy) {
  switch (corner) {
    case 2: dx = 1, dy = 0; break;
    case 3: dx = 0, dy = -1; break;
    case 4: dx = 0, dy = 1; break;
    default: dx = -1, dy = 0; break;
  }
}

Vec3D InPlane(const CFrameElemGeo& geo, double dx, double dy) { return geo.xAxis * dx + geo.yAxis * dy; }

// The layer plane coordinates (element coordinates) of a model point.
void ToPlane(const CFrameElemGeo& geo, const Vec3D& p, double& x, double& y) {
  const Vec3D d = p - geo.origin;
  x = d.Dot(geo.xAxis);
  y = d.Dot(geo.yAxis);
}

using COffsetGroup = CFrameCustomLayerOffsets::COffsetGroup;

// The items of "offthis" or "planksthis" as an offset group's: a distance that is
// not a finite number counts as 0.
COffsetGroup ReadLayerItems(const XMLItem& corner, const char* child, const char* item) {
  COffsetGroup items;
  items.ReadLayerDistances(corner.GetChildByName(child), item);
  for (CFrameCustomLayerOffsets::SOffsetItem& one : items.items)
    if (!std::isfinite(one.dist)) one.dist = 0;
  return items;
}

std::string LayerType(CFrameElem& layer) { return layer.Data().settings.layerType; }

std::size_t LayerNumber(CFrameElem& layer) {
  if (layer.owner == nullptr) return 0;
  for (std::size_t i = 0; i < layer.owner->layers.size(); ++i)
    if (layer.owner->layers[i].get() == &layer) return i;
  return 0;
}

// The text of the "objparam" of this name under the settings, or null.
const char* ObjParam(const XMLItem& settings, const char* name) {
  for (Int32 i = 0; i < settings.GetChildCount(); ++i) {
    XMLItem child = settings.GetChild(i);
    if (IsExactly(child.GetName(), "objparam") && IsExactly(child.GetAttr("name"), name))
      return child.GetTextByPath(nullptr, true);
  }
  return nullptr;
}

}  // namespace

// --- the corner coordinate system -----------------------------------------------------------

bool MakeCornerPlane(CFrameElem& layer, const Vec3D& direction, CPlanePoly& out) {
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  if (geo.outline.empty()) return false;
  const Vec3D sides[4] = {-geo.xAxis, geo.xAxis, -geo.yAxis, geo.yAxis};
  int side = -1;
  double best = kSideFacingCos;
  for (int i = 0; i < 4; ++i) {
    const double dot = sides[i].Dot(direction);
    if (dot > best) best = dot, side = i;
  }
  if (side < 0) return false;
  const KlgeoBox box = geo.Bounds();
  const double w = box.xMax, h = box.yMax;
  Vec3D origin, x, y;
  double across = 0, length = 0;
  switch (side) {
    case 0: origin = geo.ToModel(0, 0), x = geo.xAxis, y = geo.yAxis, across = w, length = h; break;
    case 1: origin = geo.ToModel(w, 0), x = -geo.xAxis, y = geo.yAxis, across = w, length = h; break;
    case 2: origin = geo.ToModel(0, 0), x = geo.yAxis, y = geo.xAxis, across = h, length = w; break;
    default: origin = geo.ToModel(0, h), x = -geo.yAxis, y = geo.xAxis, across = h, length = w; break;
  }
  out.SetRect(geo.plane, x, y, origin, across, length);
  return true;
}

bool GetCornerOtherAngle(const XMLItem& corner, double& angle) {
  angle = 0;
  const XMLItem other = corner.GetChildByName("offother");
  const char* text = other.IsEmpty() ? nullptr : other.GetAttr("angledeg");
  if (text == nullptr) return false;
  const double deg = other.GetAttrDouble("angledeg", 0);
  if (!std::isfinite(deg)) return false;
  angle = deg * kPi / 180.0;
  return true;
}

// --- corner planks ------------------------------------------------------------------------

namespace {

// Whether two boxes come within reach of each other on all three axes.
bool BoxesMeet(const API_Box3D& a, const API_Box3D& b, double reach) {
  return a.xMin <= b.xMax + reach && b.xMin <= a.xMax + reach && a.yMin <= b.yMax + reach && b.yMin <= a.yMax + reach &&
         a.zMin <= b.zMax + reach && b.zMin <= a.zMax + reach;
}

// Cuts the other plank back at the corner plank's face that faces into the layer.
bool CutCollidingPlank(const CPlanePoly& corner, const CFramePlankBody& made, IFramePlankHandler& other) {
  const CFramePlankBody otherBody(&other);
  const Vec3D cy = corner.YDir();
  if (std::fabs(otherBody.frame.X.Dot(cy)) > kAlongEdgeCos) return false;
  const Vec3D cx = corner.XDir();
  const Vec3D origin = corner.Origin();
  int chosen = -1;
  double bestA = 0, bestDepth = -1;
  for (int i = 0; i < 6; ++i) {
    const double a = std::fabs(made.faces[i].Normal().Dot(cx));
    const double depth = (made.faces[i].Origin() - origin).Dot(cx);
    if (i == 0) {
      if (!(a <= kSinOneDegree && depth <= -1)) chosen = 0, bestA = a, bestDepth = depth;
      continue;
    }
    if (a > bestA + kSinOneDegree || (a >= bestA - kSinOneDegree && depth > bestDepth))
      chosen = i, bestA = a, bestDepth = depth;
  }
  if (chosen < 0) return false;
  PlaneEq plane = made.faces[chosen].plane;
  if (bestDepth < 0) plane = PlaneEq{-plane.a, -plane.b, -plane.c, -plane.d};
  const bool beginBehind = plane.SignedDistance(otherBody.frame.S) < 0;
  const bool endBehind = plane.SignedDistance(otherBody.frame.E) < 0;
  if (beginBehind && endBehind) return false;
  return CutPlankEnd(other, 0, beginBehind, 0, plane, kCutEndAngled, 0, false, nullptr);
}

// Whether one learned stretch holds the overlap [a, b] along a plank of length L.
bool CollisionWanted(const XMLItem& collisions, double a, double b, double length) {
  for (Int32 i = 0; i < collisions.GetChildCount(); ++i) {
    XMLItem c = collisions.GetChild(i);
    double x1 = c.GetAttrDouble("x1", 0), x2 = c.GetAttrDouble("x2", 0);
    if (!std::isfinite(x1) || !std::isfinite(x2)) continue;
    if (IsExactly(c.GetAttr("anchor"), "end")) x1 = length - x1, x2 = length - x2;
    if (x1 > x2) std::swap(x1, x2);
    if (a < x2 - kWantedSlack && b > x1 + kWantedSlack) return true;
  }
  return false;
}

// The corner plank against the layer's other planks: candidates are the records
// whose footprints come near its own and whose bodies' boxes meet its box, each
// tested on the bodies. A corner makes one or two planks: a collision world built
// for each (its set-up alone costs milliseconds) would cost more than the tests.
void ApplyCornerCollisions(CFrameElem& layer, const CPlanePoly& corner, const XMLItem& collisions,
                           const std::vector<const IFramePlankHandler*>& made, CFrameElemPlanks::CPlank& plank) {
  if (IsExactly(collisions.GetAttr("allowall"), "1")) return;
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  const CFramePlankBody body(plank.handler);
  const API_Box3D box = body.GetBoundBox();
  CFrameElemPlanks::CList& list = layer.Planks()->Planks();
  // An exact pre-test on the plane boxes the records keep current (a finished
  // outline keeps its box in its descriptor: one look per record), then the 3D boxes.
  KlgeoBox own{};
  plank.outline.GetVertexBounds(own);
  std::vector<std::size_t> near;
  for (std::size_t i = 0; i < list.size(); ++i) {
    CFrameElemPlanks::CPlank& other = list[i];
    if (other.hasOutline && other.outline.IsFinished()) {
      const PGPOLYEXT& ob = other.outline.desc;
      if (ob.xMin > own.xMax + kOverlapDepth || ob.xMax < own.xMin - kOverlapDepth ||
          ob.yMin > own.yMax + kOverlapDepth || ob.yMax < own.yMin - kOverlapDepth)
        continue;
    }
    if (&other == &plank || other.handler == nullptr || other.handler->DeleteState() != kDeleteNone) continue;
    if (std::find(made.begin(), made.end(), other.handler) != made.end()) continue;
    if (BoxesMeet(box, CFramePlankBody(other.handler).GetBoundBox(), kOverlapDepth + kBoxMargin)) near.push_back(i);
  }
  for (const std::size_t i : near) {
    CFrameElemPlanks::CPlank& other = list[i];
    CFramePlankBody clip = body;
    if (ClassifyOverlap(clip, CFramePlankBody(other.handler), kOverlapDepth) == 0) continue;
    double a = (clip.frame.S - body.frame.S).Dot(body.frame.X);
    double b = (clip.frame.E - body.frame.S).Dot(body.frame.X);
    if (a > b) std::swap(a, b);
    if (CollisionWanted(collisions, a, b, body.frame.L)) continue;
    if (CutCollidingPlank(corner, body, *other.handler)) other.UpdateFromBody(geo);
  }
}

// A corner plank in the layer's list: the material's plank placed by its 3D points
// and up direction, with the group. Corner planks settle their collisions
// themselves, so the plank maker's collision pass (which indexes every plank of
// the layer) is not run; a line shorter than the planks' minimum length makes none.
CFrameElemPlanks::CPlank* MakeCornerPlank(CFrameElem& layer, const CFrameMaterialRef& material, const char* group,
                                          const Vec3D& begin, const Vec3D& end, const Vec3D& up) {
  if (std::sqrt((end - begin).Dot(end - begin)) + kMinLengthSlack < ElemPlankMiscSettings(layer.Ctx()).minLength)
    return nullptr;
  CFrameContainerBase& container = layer.Ctx().Container();
  auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(container.NewPlank());
  if (plank == nullptr) return nullptr;
  plank->InitNewPlank(layer.Elem().header.floorInd, layer.Elem().header.layer, material.get());
  plank->ClearId();
  plank->SetBegEnd(begin, end, up, false);
  CFrameElemPlanks::CPlank record;
  record.group = group != nullptr ? group : "";
  record.handler = plank;
  record.owner = &layer;
  record.relation.type = kRelLayerPlank;
  record.relation.guid = plank->Guid();
  CFrameElemPlanks::CPlank& listed = layer.Planks()->Planks().push_back(std::move(record));
  plank->GetParams().SetStr("iElemGroup", listed.group.c_str());
  if (!listed.UpdateFromBody(layer.GetElemCoordGeo())) {
    layer.Planks()->Planks().Remove(&listed);
    container.Delete(plank);
    return nullptr;
  }
  return &listed;
}

}  // namespace

void CreateCustomCornerPlanks(const XMLItem& corner, CFrameElem& master, CFrameElem& layer, int cornerNumber) {
  double dx = 0, dy = 0;
  CornerDir(cornerNumber, dx, dy);
  const Vec3D direction = InPlane(master.GetElemCoordGeo(), dx, dy);
  CPlanePoly plane;
  if (!MakeCornerPlane(layer, direction, plane)) return;
  const double length = plane.height;
  const COffsetGroup items = ReadLayerItems(corner, "planksthis", "planklayer");
  if (items.items.empty() || layer.owner == nullptr) return;
  const CFrameCustomLayerOffsets::SOffsetItem& item =
      items.items[FindItemForLayer(*layer.owner, LayerNumber(layer), items)];
  if (item.layerType != LayerType(layer) || layer.Planks() == nullptr) return;

  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  const Vec3D origin = plane.Origin(), cx = plane.XDir(), cy = plane.YDir(), cz = geo.normal;
  const auto at = [&](double x, double y, double z) { return origin + cx * x + cy * y + cz * z; };
  std::vector<const IFramePlankHandler*> made;
  for (Int32 i = 0; i < item.node.GetChildCount(); ++i) {
    const XMLItem p = item.node.GetChild(i);
    if (!IsExactly(p.GetName(), "plank")) continue;
    const double x1 = p.GetAttrDoubleX("x1");
    double y1 = p.GetAttrDoubleX("y1");
    const double z1 = p.GetAttrDoubleX("z1");
    const char* begAnchor = p.GetAttrStrX("beganchor");
    const double x2 = p.GetAttrDoubleX("x2");
    double y2 = p.GetAttrDoubleX("y2");
    const double z2 = p.GetAttrDoubleX("z2");
    const char* endAnchor = p.GetAttrStrX("endanchor");
    const Vec3D up = cx * p.GetAttrDoubleX("veczx") + cy * p.GetAttrDoubleX("veczy") + cz * p.GetAttrDoubleX("veczz");
    if (IsExactly(begAnchor, "end")) y1 += length;
    if (IsExactly(endAnchor, "end")) y2 += length;
    const Vec3D begin = at(x1, y1, z1), end = at(x2, y2, z2);

    const XMLItem settings = p.GetChildByName("settings");
    const char* matId = ObjParam(settings, "iMatId");
    CFrameMaterialRef material = Blocks().FindMaterial(matId != nullptr && matId[0] != '\0' ? matId : "block");
    if (material != nullptr) {
      auto sized = std::make_shared<CFrameMaterial>(*material);
      if (const char* w = ObjParam(settings, "iWidth")) sized->thickness = std::atof(w);
      if (const char* h = ObjParam(settings, "iHeight")) sized->height = std::atof(h);
      material = sized;
    }
    CFrameElemPlanks::CPlank* plank =
        MakeCornerPlank(layer, material, ObjParam(settings, "iElemGroup"), begin, end, up);
    if (plank == nullptr) continue;
    plank->handler->flags |= kPlankFlagNoStudMinDist;
    made.push_back(plank->handler);
    if (IsExactly(p.GetAttr("xelem"), "1")) plank->handler->flags |= kPlankFlagCheckOutline;
    ApplyCornerCollisions(layer, plane, p.GetChildByName("collisions"), made, *plank);
  }

  // The corner zone: regular framing keeps clear of it.
  const double maxx = item.node.GetAttrDouble("maxx", 0);
  if (std::isfinite(maxx) && std::fabs(maxx) > kMinCornerZone) {
    CklgeoPolyList* areas = CFrameElemForcedAreasScope::Find(layer);
    if (areas != nullptr) {
      double ax = 0, ay = 0, bx = 0, by = 0;
      ToPlane(geo, at(0, 0, 0), ax, ay);
      ToPlane(geo, at(maxx, length, 0), bx, by);
      CklgeoPoly zone;
      if (zone.SetRect(std::fmin(ax, bx), std::fmin(ay, by), std::fmax(ax, bx), std::fmax(ay, by)))
        areas->push_back(zone);
    }
  }
}

// --- layers moved at the corner -------------------------------------------------------------

namespace {

// The core's edge line at a corner, in model coordinates: a point on it and its
// outward normal in the core's plane.
struct CoreEdge {
  Vec3D point{};
  Vec3D outward{};
};

// The core's edge the direction points out of; false for a direction along no axis
// of the core.
bool CoreEdgeAt(CFrameElem& core, const Vec3D& direction, CoreEdge& out) {
  const CFrameElemGeo& geo = core.GetElemCoordGeo();
  const double ux = direction.Dot(geo.xAxis), uy = direction.Dot(geo.yAxis);
  const KlgeoBox box = geo.Bounds();
  double ex = 0, ey = 0;  // the edge line's point and outward normal in the core's plane
  double nx = 0, ny = 0;
  if (ux < -kAlongAxisCos)
    ex = 0, ey = 0, nx = -1, ny = 0;
  else if (ux > kAlongAxisCos)
    ex = box.xMax, ey = 0, nx = 1, ny = 0;
  else if (uy < -kAlongAxisCos)
    ex = 0, ey = 0, nx = 0, ny = -1;
  else if (uy > kAlongAxisCos)
    ex = 0, ey = box.yMax, nx = 0, ny = 1;
  else
    return false;
  out.point = geo.ToModel(ex, ey);
  out.outward = InPlane(geo, nx, ny);
  return true;
}

// Moves the layer's side facing the direction so that the layer ends dist past the
// core's edge (a negative dist short of it).
void EndLayerPastEdge(CFrameElem& layer, const CoreEdge& edge, double dist, const Vec3D& direction) {
  const CFrameElemGeo& lg = layer.GetElemCoordGeo();
  const KlgeoBox lb = lg.Bounds();
  double reach = -1e300;
  const double xs[2] = {lb.xMin, lb.xMax}, ys[2] = {lb.yMin, lb.yMax};
  for (double x : xs)
    for (double y : ys) reach = std::max(reach, (lg.ToModel(x, y) - edge.point).Dot(edge.outward));
  MoveSide(layer, true, 0, dist - reach, &direction);
}

}  // namespace


bool ApplyCornerOffOther(const XMLItem& corner, CFrameElemParent& element, const SFrameCornerOther* other,
                         const Vec3D& direction) {
  CFrameElem& core = element.GetMasterElemX();
  const XMLItem offother = corner.GetChildByName("offother");
  bool result = false;
  if (other != nullptr && !offother.IsEmpty()) {
    const double d = offother.GetAttrDouble("dist", 0);
    const char* anchor = offother.GetAttr("anchor");
    double move = 0;
    if (IsExactly(anchor, "intersect"))
      move = other->further + d;
    else if (IsExactly(anchor, "incloser"))
      move = other->closer + d;
    else if (IsExactly(anchor, "infurther"))
      move = other->further - d;
    else if (IsExactly(anchor, "mid"))
      move = d + (other->further - other->closer) * 0.5;
    else
      move = other->closer - d;
    if (std::isfinite(move) && MoveSide(core, true, 0, move, &direction)) result = true;
  }
  CoreEdge edge;
  if (!CoreEdgeAt(core, direction, edge)) return false;
  const COffsetGroup items = ReadLayerItems(corner, "offthis", "offlayer");
  if (items.items.empty()) return result;
  result = true;
  for (std::size_t n = 0; n < element.layers.size(); ++n) {
    CFrameElem& layer = *element.layers[n];
    if (&layer != &core) EndLayerPastEdge(layer, edge, items.items[FindItemForLayer(element, n, items)].dist, direction);
  }
  return result;
}

bool RefitElementCorners(CFrameElemParent& element) {
  CFrameElem& core = element.GetMasterElemX();
  const XMLItem stored = core.Data().xml.Corners();
  if (stored.IsEmpty()) return false;
  // The corners read first: a corner that is dropped leaves the XML.
  struct Stored {
    int number = 0;
    std::string id;
    bool custom = false;
  };
  std::vector<Stored> list;
  for (Int32 i = 0; i < stored.GetChildCount(); ++i) {
    const XMLItem child = stored.GetChild(i);
    const int n = CornerNumberOfName(child.GetName());
    const char* id = child.GetAttr("id");
    if (n == 0 || id == nullptr || id[0] == '\0') continue;
    list.push_back({n, id, child.GetAttrInt("cornertype", 0) == int(OptionType::CustomCorner)});
  }
  LayerShapes before;
  for (auto& layer : element.layers) before[layer->GetGuid()] = LayerShapeOf(*layer);
  bool changed = false;
  for (const Stored& corner : list) {
    const XMLItem custom = corner.custom ? CornerTypes().FindCorner(corner.id.c_str()) : XMLItem();
    double angle = 0;
    const bool hasAngle = !custom.IsEmpty() && GetCornerOtherAngle(custom, angle);
    Vec3D direction{};
    std::vector<SFrameCornerNeighbour> found;
    FindCornerNeighbours(element, corner.number, &direction, found, hasAngle ? &angle : nullptr, nullptr,
                         kCornerReach);
    if (!found.empty()) {
      // Laps measured again: the layers may be other ones (a new type) than those
      // the corner was set with.
      const SFrameCornerOther other{found.front().nearDist, found.front().farDist};
      if (!custom.IsEmpty()) ApplyCornerOffOther(custom, element, &other, direction);
      continue;
    }
    // Nothing closes the corner any more: the corner goes and every layer ends
    // where the core does.
    changed = SetLayerCornerType(core, corner.number, nullptr, 0) || changed;
    CoreEdge edge;
    if (!CoreEdgeAt(core, direction, edge)) continue;
    for (auto& layer : element.layers)
      if (layer.get() != &core) EndLayerPastEdge(*layer, edge, 0, direction);
  }
  for (auto& layer : element.layers) {
    auto it = before.find(layer->GetGuid());
    const SFrameLayerShape now = LayerShapeOf(*layer);
    if (it == before.end() || !CklgeoPoly::IsSameArea(now.outline, it->second.outline)) changed = true;
  }
  return changed;
}

void CornerFaceDistances(const CFrameElemBox& other, const Vec3D& start, const Vec3D& direction, double& nearDist,
                         double& farDist) {
  FrameVec corners[8];
  other.Corners(corners);
  nearDist = 1e300, farDist = -1e300;
  for (const FrameVec& c : corners) {
    const double t = (c - start).Dot(direction);
    nearDist = std::min(nearDist, t), farDist = std::max(farDist, t);
  }
}

std::size_t FindCornerNeighbours(CFrameElemParent& element, int side, Vec3D* direction,
                                 std::vector<SFrameCornerNeighbour>& out, const double* angle, const API_Guid* only,
                                 double margin) {
  out.clear();
  CFrameElem& master = element.GetMasterElemX();
  const CFrameElemGeo& geo = master.GetElemCoordGeo();
  if (geo.outline.empty()) return 0;
  double dx = 0, dy = 0;
  CornerDir(side, dx, dy);
  const Vec3D dir = InPlane(geo, dx, dy);
  if (direction != nullptr) *direction = dir;
  const KlgeoBox box = geo.Bounds();
  const double w = box.xMax, h = box.yMax;
  double mx = 0, my = 0;
  switch (side) {
    case 2: mx = w, my = h / 2; break;
    case 3: mx = w / 2, my = 0; break;
    case 4: mx = w / 2, my = h; break;
    default: mx = 0, my = h / 2; break;
  }
  const Vec3D mid = geo.ToModel(mx, my) + geo.normal * (element.GetThickness() / 2);
  const double reach = element.GetThickness() + margin;

  CFrameElemRelationMap& map = GetElemRelationMap(element.Ctx());
  map.Refresh(element.Ctx());
  // The pushed body: a box from the side's midpoint outwards by the reach, as wide
  // as the side and as thick as the element, grown by the margin.
  CFrameElemBox pushed;
  const Vec3D along = InPlane(geo, -dy, dx);
  const double sideLength = (side == 3 || side == 4) ? w : h;
  pushed.frame.S = mid - dir * margin;
  pushed.frame.X = dir;
  pushed.frame.L = reach + margin;
  pushed.frame.Y = geo.normal;
  pushed.frame.W = element.GetThickness() + 2 * margin;
  pushed.frame.Z = along;
  pushed.frame.S = pushed.frame.S - along * (sideLength / 2 + margin);
  pushed.frame.H = sideLength + 2 * margin;
  pushed.frame.E = pushed.frame.S + dir * pushed.frame.L;
  std::vector<const CFrameElemMapItem*> candidates;
  map.Candidates(pushed, kElemTouchTolerance, candidates);
  kl::GuidSet own;
  for (auto& layer : element.layers) kl::InsertGuid(own, layer->GetGuid());
  for (const CFrameElemMapItem* item : candidates) {
    if (own.count(item->guid) != 0) continue;
    if (only != nullptr && !(item->guid == *only)) continue;
    // Only the other element's core layer: the map item of its master.
    CFrameElemParent otherElement;
    if (!otherElement.Open(element.Ctx(), item->guid, true)) continue;
    CFrameElem* otherMaster = otherElement.GetMasterElem();
    if (otherMaster == nullptr || !(otherMaster->GetGuid() == item->guid)) continue;
    const CFrameElemBox& ob = item->box;
    double nearD = 0, farD = 0;
    CornerFaceDistances(ob, mid, dir, nearD, farD);
    if (angle != nullptr && only == nullptr) {
      if (std::fabs(std::fabs(std::cos(*angle)) - std::fabs(ob.frame.X.Dot(dir))) > 0.017453292519943295) continue;
    }
    SFrameCornerNeighbour record;
    record.guid = item->guid;
    record.key = item->element != nullptr ? item->element->key : API_Guid{};
    record.nearDist = nearD;
    record.farDist = farD;
    // The neighbour's side whose midpoint lies nearest the asking side's midpoint.
    const CFrameElemGeo& og = otherMaster->GetElemCoordGeo();
    const KlgeoBox obx = og.Bounds();
    const double pts[4][2] = {{0, obx.yMax / 2}, {obx.xMax, obx.yMax / 2}, {obx.xMax / 2, 0}, {obx.xMax / 2, obx.yMax}};
    double best = 1e10;
    for (int s = 0; s < 4; ++s) {
      const Vec3D p = og.ToModel(pts[s][0], pts[s][1]) - geo.ToModel(mx, my);
      const double d = std::sqrt(p.Dot(p));
      if (d < best) best = d, record.side = s + 1;
    }
    out.push_back(record);
    if (only != nullptr) break;
  }
  std::sort(out.begin(), out.end(), [](const SFrameCornerNeighbour& a, const SFrameCornerNeighbour& b) {
    if (a.nearDist != b.nearDist) return a.nearDist < b.nearDist;
    return kl::GuidLess()(a.guid, b.guid);
  });
  return out.size();
}

void COptionBase::SetCustomCorner(CFrameCornerAssign& assign, CFrameElemParent& element, int corner) {
  const char* id = node_.GetAttrStrX("id");
  XMLItem custom = CornerTypes().FindCorner(id);
  if (custom.IsEmpty()) throw std::runtime_error(std::string("Cannot find corner ") + id);
  double angle = 0;
  const bool hasAngle = GetCornerOtherAngle(custom, angle);
  Vec3D direction{};
  std::vector<SFrameCornerNeighbour> found;
  const SFrameCornerNeighbour* other = nullptr;
  if (assign.findOther) {
    FindCornerNeighbours(element, corner, &direction, found, hasAngle ? &angle : nullptr,
                         IsNullGuid(assign.pickedOther) ? nullptr : &assign.pickedOther, kCornerReach);
    // The nearest: the element that closes the corner (one further off lies beyond it).
    if (!found.empty()) other = &found.front();
  } else {
    double dx = 0, dy = 0;
    CornerDir(corner, dx, dy);
    direction = InPlane(element.GetMasterElemX().GetElemCoordGeo(), dx, dy);
  }
  SFrameCornerOther distances;
  if (other != nullptr) distances.closer = other->nearDist, distances.further = other->farDist;
  ApplyCornerOffOther(custom, element, other != nullptr ? &distances : nullptr, direction);

  const char* otherId = custom.GetAttr("otherid");
  if (other == nullptr || !assign.adjustOther || otherId == nullptr || otherId[0] == '\0') return;
  XMLItem otherCorner = CornerTypes().FindCorner(otherId);
  if (otherCorner.IsEmpty()) throw std::runtime_error(std::string("Cannot find corner ") + otherId);
  CFrameElemParent otherElement;
  otherElement.Open(element.Ctx(), other->guid, true);
  CFrameElem& otherMaster = otherElement.GetMasterElemX();
  // The other element's corner faces back towards this element: from its side's
  // midpoint along its direction to this element's near and far faces.
  std::vector<SFrameCornerNeighbour> back;
  Vec3D otherDir{};
  FindCornerNeighbours(otherElement, other->side, &otherDir, back, nullptr, &element.GetMasterElemX().GetGuid(),
                       kCornerReach);
  SFrameCornerOther otherDistances;
  const SFrameCornerOther* otherPtr = nullptr;
  if (!back.empty()) {
    otherDistances.closer = back.front().nearDist, otherDistances.further = back.front().farDist;
    otherPtr = &otherDistances;
  }
  if (ApplyCornerOffOther(otherCorner, otherElement, otherPtr, otherDir)) {
    assign.Add(otherMaster.GetGuid(), otherId, Int32(type_), other->side);
    SetLayerCornerType(otherMaster, other->side, otherId, int(type_));
    otherElement.Save();
  }
}
