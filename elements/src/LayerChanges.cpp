// Changes of an element layer and the element map of the project
// (Elements/LayerChanges.hpp).
#include "Elements/LayerChanges.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "GSRoot/RealMath.hpp"

#include "Elements/Elem.hpp"
#include "Elements/ElemGeo.hpp"
#include "KlHost/ElemList.hpp"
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
  for (SFrameLayerRelationRecord& record : records)
    if (!IsNullGuid(record.group)) map[record.group].push_back(std::move(record));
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
  kl::CElemListHolder objects;
  if (part > 0 && objects.Fill(HostElemType::Object, 0, true) == NoError) {
    records.reserve(objects.Count());
    for (std::size_t i = 0; i < objects.Count(); ++i) {
      const kl::CElemListHolder::CElem* item = objects.GetItem(i);
      if (item == nullptr || item->libInd != part) continue;
      HostElementRecord object{};
      if (objects.GetElem(i, object) != NoError) continue;
      if (story != nullptr && object.header.floorInd != *story) continue;
      auto level = levels.find(object.header.floorInd);
      if (level == levels.end())
        level = levels.emplace(object.header.floorInd, kl::GetStoryLevel(object.header.floorInd)).first;
      SFrameLayerRelationRecord record;
      if (ReadRecord(object, level->second, record)) records.push_back(std::move(record));
    }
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
