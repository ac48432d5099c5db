// Changes of an element layer and the element map of the project
// (Elements/LayerChanges.hpp).
#include "Elements/LayerChanges.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/RealMath.hpp"

#include "Elements/Elem.hpp"
#include "Elements/ElemGeo.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpText/Tokens.hpp"

namespace {

// The element layer part.
constexpr const char* kElementLayerPart = "62E4BE5A-8A8D-4332-BCEF-576D35CFDF77";
// A plank group longer than this is not matched (the group text's room).
constexpr std::size_t kGroupTextMax = 255;

// The polygon's box widened by the strip on every side.
CklgeoPoly WidenedBox(const CklgeoPoly& poly, double strip) {
  KlgeoBox box{};
  poly.GetVertexBounds(box);
  CklgeoPoly zone;
  zone.SetRect(box.xMin - strip, box.yMin - strip, box.xMax + strip, box.yMax + strip);
  return zone;
}

bool SameDirection(const PlaneEq& a, const PlaneEq& b) {
  return std::fabs(a.a - b.a) + std::fabs(a.b - b.b) + std::fabs(a.c - b.c) < kFaceDirTolerance;
}

}  // namespace

double ChangedZoneStrip(CFrameElem& layer) {
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) return kZoneStripWidth;
  for (CFrameElemPlanks::CPlank& plank : planks->Planks()) {
    if (plank.handler == nullptr || plank.IsExternal() || plank.group.size() > kGroupTextMax) continue;
    if (!WildcardMatch("vertical*", plank.group.c_str())) continue;
    if (auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(plank.handler)) return 2 * timber->GetWidth();
  }
  return kZoneStripWidth;
}

void CollectChangedZones(const CklgeoPolyList& oldPolys, const CklgeoPolyList& newPolys, double strip,
                         CklgeoPolyList& zones) {
  zones.clear();
  std::vector<bool> matched(oldPolys.size(), false);
  for (const CklgeoPoly& poly : newPolys) {
    bool same = false;
    for (std::size_t i = 0; i < oldPolys.size() && !same; ++i)
      if (!matched[i] && CklgeoPoly::IsSameArea(oldPolys[i], poly)) matched[i] = same = true;
    if (!same) zones.AddMerged(WidenedBox(poly, strip));
  }
  for (std::size_t i = 0; i < oldPolys.size(); ++i)
    if (!matched[i]) zones.AddMerged(WidenedBox(oldPolys[i], strip));
}

void CollectChangedZones(CFrameElem& layer, const CklgeoPolyList& oldPolys, const CklgeoPolyList& newPolys,
                         CklgeoPolyList& zones) {
  CollectChangedZones(oldPolys, newPolys, ChangedZoneStrip(layer), zones);
  double rotY = 0;
  if (layer.Object().HasParams()) layer.Params().GetNum("iRotY", rotY);
  CFrameElemGeo geo = layer.ModelGeo();
  for (CklgeoPoly& zone : zones) geo.ToElemCoords(rotY, &zone);
}

// --- the relation map -----------------------------------------------------------------

void GroupElemRelations(std::vector<SFrameLayerRelationRecord> records, CFrameElemGroupMap& map) {
  map.clear();
  // The records in group order, host order within a group: each group is put in at
  // the map's end and its members moved once into a vector of their number (a
  // lookup and a growing vector per record cost more per layer the more groups the
  // map held).
  std::vector<std::size_t> order;
  order.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    if (!IsNullGuid(records[i].group)) order.push_back(i);
  const kl::GuidLess less;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return less(records[a].group, records[b].group); });
  for (std::size_t i = 0; i < order.size();) {
    const API_Guid& group = records[order[i]].group;
    std::size_t end = i + 1;
    while (end < order.size() && !less(group, records[order[end]].group)) ++end;
    std::vector<SFrameLayerRelationRecord>& members =
        map.emplace_hint(map.end(), group, std::vector<SFrameLayerRelationRecord>())->second;
    members.reserve(end - i);
    for (std::size_t k = i; k < end; ++k) members.push_back(std::move(records[order[k]]));
    i = end;
  }
  for (auto& [group, members] : map) {
    SFrameLayerRelationRecord& first = members.front();
    for (std::size_t k = 1; k < members.size(); ++k)
      for (int f = 0; f < 2; ++f)
        if (SameDirection(first.faces[f], members[k].faces[f]))
          first.faces[f].d = std::min(first.faces[f].d, members[k].faces[f].d);
    for (std::size_t k = 1; k < members.size(); ++k) {
      members[k].faces[0] = first.faces[0];
      members[k].faces[1] = first.faces[1];
    }
  }
}

namespace {

// The record from the object and its parameters, its plane through the object's
// position at its level: x along the object's angle, the plan normal turned about x
// by the tilt less pi/2 (the layer part's plane; the outline is not needed).
bool ReadRecord(const HostElementRecord& object, double storyLevel, SFrameLayerRelationRecord& out) {
  kl::CParamHandler params;
  if (!params.OpenElem(object, false, false)) return false;
  const HostObjectPart& o = object.object;
  const Vec3D origin{o.pos.x, o.pos.y, storyLevel + o.level};
  const double r = o.angle;
  const Vec3D x{std::cos(r), std::sin(r), 0.0};
  double tilt = GS::Pi / 2;
  params.GetNum("iTiltAngle", tilt);
  const double t = tilt - GS::Pi / 2;
  const Vec3D n0{-std::sin(r), std::cos(r), 0.0};
  const Vec3D n = n0 * std::cos(t) + x.Cross(n0) * std::sin(t);
  double thickness = 0;
  params.GetNum("iThickness", thickness);
  char typeId[256] = "";
  params.GetStr("iElemTypeId", typeId, sizeof typeId);
  out.layer = object.header.guid;
  out.group = object.header.groupGuid;
  out.typeId = typeId;
  out.faces[0] = PlaneEq{n.x, n.y, n.z, -(n.Dot(origin) + thickness)};
  out.faces[1] = PlaneEq{-n.x, -n.y, -n.z, n.Dot(origin)};
  return true;
}

}  // namespace

bool ReadLayerRelationRecord(const HostElementRecord& object, SFrameLayerRelationRecord& out) {
  return ReadRecord(object, kl::GetStoryLevel(object.header.floorInd), out);
}

void BuildElemRelationMap(CFrameElemGroupMap& map, const Int16* story) {
  std::vector<SFrameLayerRelationRecord> records;
  std::map<Int16, double> levels;  // the story levels met, read once each
  const Int32 part = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kElementLayerPart));
  // The objects are listed on the floor plan, then each is read once where the
  // caller is: its record tells the part, and the layer's own is read from it
  // (listing them through an element list read every object's whole record once
  // to list it and again to hand it out). An object that does not read leaves the
  // map empty, as a list that could not be filled did.
  std::vector<API_Guid> objects;
  if (part > 0) {
    kl::CAcadDatabaseKeeper keeper(true);
    kl::CAcadFilterElemList list;
    if (keeper.Error() == NoError) list.Fill(HostElemType::Object, 0, 0);
    if (keeper.Error() == NoError && list.Error() == NoError && keeper.Release() == NoError) objects = list.Guids();
  }
  records.reserve(objects.size());
  for (const API_Guid& guid : objects) {
    HostElementRecord object{};
    object.header.typeID = HostElemType::Object;
    object.header.guid = guid;
    if (ACAPI_Element_Get(&object, 0) != NoError) {
      records.clear();
      break;
    }
    if (object.object.libInd != part) continue;
    if (story != nullptr && object.header.floorInd != *story) continue;
    auto level = levels.find(object.header.floorInd);
    if (level == levels.end())
      level = levels.emplace(object.header.floorInd, kl::GetStoryLevel(object.header.floorInd)).first;
    SFrameLayerRelationRecord record;
    if (ReadRecord(object, level->second, record)) records.push_back(std::move(record));
  }
  GroupElemRelations(std::move(records), map);
}

const CFrameRelation* FindRelationByGuid(const CFrameRelationSet& set, const API_Guid& guid) {
  for (const auto& [key, relation] : set.Relations())
    if (relation.guid == guid) return &relation;
  return nullptr;
}

std::size_t DropBackRelations(CFrameRelationSet& set, const API_Guid& target,
                              const std::function<bool(const API_Guid& element, const API_Guid& target)>& leadsBack,
                              const std::function<void(const API_Guid& element)>& drop) {
  std::vector<CFrameRelation> erased;
  for (const auto& [key, relation] : set.Relations())
    if (relation.type == kRelDrawingCopy && leadsBack(relation.guid, target)) erased.push_back(relation);
  for (const CFrameRelation& relation : erased) {
    drop(relation.guid);
    set.RemoveGuid(relation.guid);
  }
  return erased.size();
}
