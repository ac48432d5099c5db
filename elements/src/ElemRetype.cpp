// Another element type for an element (CFrameElemParent::ChangeElemType): its
// layers matched to the new type's around the master layer, surplus layers listed
// for deletion with their planks and boards, missing ones made from the master,
// and every layer moved to its new distance from the master with its planks and
// boards. Also the layer-level pieces it uses (SetLayerDef, ListForDelete) and
// the direction test of copied planks (IsPlankReversed).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemRetype.hpp"
#include "Elements/LayerDriver.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// A layer whose origin lies within this of its target keeps its place (check mode).
constexpr double kSamePlace = 1e-4;
// Moves below this (sum of the coordinate differences) move nothing.
constexpr double kNoMove = 1e-5;
constexpr double kQuarterTurn = 1.5707963267948966;

std::string XmlText(const XMLItem& node) {
  if (node.IsEmpty()) return std::string();
  Int32 length = 0;
  char* text = XMLItem::ToText(node, false, &length);
  std::string s(text != nullptr ? text : "", text != nullptr ? std::size_t(length) : 0);
  std::free(text);
  return s;
}

double SignedDistance(const CFrameElemGeo& plane, const Vec3D& p) { return plane.normal.Dot(p - plane.origin); }

// The point at `distance` from the master's plane, above the origin's foot on it.
Vec3D TargetOrigin(const CFrameElemGeo& master, const Vec3D& origin, double distance) {
  const Vec3D foot = origin - master.normal * SignedDistance(master, origin);
  return foot + master.normal * distance;
}

double Manhattan(const Vec3D& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

}  // namespace

bool CFrameElemParent::SetLayerDef(CFrameElem& layer, const CFrameElemTypeLayer& def, bool checkOnly) {
  char* stored = layer.Data().settings.layerType;
  const std::size_t size = sizeof layer.Data().settings.layerType;
  const char* type = def.node.IsEmpty() ? nullptr : def.node.GetAttr("type");
  if (type != nullptr && std::strncmp(type, stored, size - 1) != 0) {
    if (checkOnly) return true;
    CopyToField(stored, size, type);
  }
  if (checkOnly) return XmlText(layer.layerDef.node) != XmlText(def.node);
  layer.layerDef = def;
  return false;
}

void CFrameElemParent::ListForDelete(CFrameElem& layer, kl::GuidSet& deleteList) {
  CFrameRelationSet tree;
  for (const auto& [key, relation] : layer.Relations().Relations()) {
    if (relation.type != kRelLayerPlank && relation.type != kRelLayerBoard) continue;
    if ((relation.flag2 & 0x3) != 0) continue;
    CFrameElemRelations item;
    item.OpenGuid(relation.guid, false);
    CollectRelationTree(item.relations, relation, true, tree, nullptr, {});
  }
  if (!layer.IsNew()) deleteList.insert(layer.GetGuid());
  for (const auto& [key, relation] : tree.Relations()) deleteList.insert(relation.guid);
}

bool CFrameElemParent::IsPlankReversed(CFrameElem& sourceLayer, const CFrameElemPlanks::CPlank& sourcePlank,
                                       CFrameElem& targetLayer, const CFrameElemPlanks::CPlank& targetPlank) {
  (void)sourceLayer;
  (void)targetLayer;
  const double ax = sourcePlank.x2 - sourcePlank.x1, ay = sourcePlank.y2 - sourcePlank.y1;
  const double bx = targetPlank.x2 - targetPlank.x1, by = targetPlank.y2 - targetPlank.y1;
  return ax * bx + ay * by < 0;
}

bool CFrameElemParent::ChangeElemType(const CFrameCmdContext& ctx, const char* newTypeId, bool checkOnly) {
  int oldMasterIndex = 0;
  CFrameElem& oldMaster = GetMasterElemX(&oldMasterIndex);
  CFrameElemSettings settings = oldMaster.Data().settings;
  CopyToField(settings.typeId, sizeof settings.typeId, newTypeId);

  // The new type's layers, each on a unit placeholder outline.
  CFrameElemParent made;
  made.CreateLayers(ctx, newTypeId, settings, checkOnly);
  for (auto& layer : made.layers) {
    CFrameElemSettings own = layer->Data().settings;
    own.bottomLevelSet = own.topLevelSet = 1;
    own.bottomLevel = 0;
    own.topLevel = 1;
    layer->ModelGeoForEdit().Clear();
    layer->ModelGeoForEdit().SetFromLine(ctx.Services(), own, {0, 0}, {1, 0}, kQuarterTurn);
  }
  int newMasterIndex = 0;
  CFrameElem* newMaster = made.GetMasterElem(&newMasterIndex);
  if (checkOnly && newMaster == nullptr) return false;
  newMaster = &made.GetMasterElemX(&newMasterIndex);
  std::vector<double> distances;
  for (auto& layer : made.layers) distances.push_back(SignedDistance(newMaster->ModelGeo(), layer->ModelGeo().origin));

  if (checkOnly) {
    const std::string oldId = oldMaster.GetElemTypeId();
    if (oldId != newTypeId && GetElemTypeId() != newTypeId) return true;
    if (layers.size() != made.layers.size() || oldMasterIndex != newMasterIndex) return true;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      CFrameElem& layer = *layers[i];
      const CFrameElemTypeLayer* oldDef = i < typeDef.layers.size() ? &typeDef.layers[i] : nullptr;
      if (oldDef != nullptr) {
        const char* type = oldDef->node.IsEmpty() ? nullptr : oldDef->node.GetAttr("type");
        if (type != nullptr && std::strcmp(type, layer.Data().settings.layerType) != 0) return true;
        if (XmlText(layer.layerDef.node) != XmlText(oldDef->node)) return true;
      }
      if (layer.TakeTypeFrom(*made.layers[i], true)) return true;
      const Vec3D target = TargetOrigin(oldMaster.ModelGeo(), layer.ModelGeo().origin, distances[i]);
      if (Manhattan(target - layer.ModelGeo().origin) > kSamePlace) return true;
    }
    return false;
  }

  // a. The master takes the new master's type.
  oldMaster.TakeTypeFrom(*newMaster, false);
  CFrameOpEnv& env = ctx.Scope();
  kl::GuidSet deleteList;
  // b. The layers aligned on the master.
  std::set<CFrameElem*> movedOver;
  auto moveOver = [&](std::size_t from) {
    std::unique_ptr<CFrameElem> layer = std::move(made.layers[from]);
    movedOver.insert(layer.get());
    return layer;
  };
  int index = oldMasterIndex;
  while (index > newMasterIndex) {
    ListForDelete(*layers.front(), deleteList);
    layers.erase(layers.begin());
    --index;
  }
  while (index < newMasterIndex) {
    layers.insert(layers.begin(), moveOver(std::size_t(newMasterIndex - index - 1)));
    ++index;
  }
  while (layers.size() > made.layers.size()) {
    ListForDelete(*layers.back(), deleteList);
    layers.pop_back();
  }
  while (layers.size() < made.layers.size()) layers.push_back(moveOver(layers.size()));

  // c. A layer moved over starts as the master: its data and its outline.
  for (auto& layer : layers) {
    if (movedOver.count(layer.get()) == 0) continue;
    layer->owner = this;
    layer->Elem().header.groupGuid = oldMaster.Elem().header.groupGuid;
    CFrameElemData& data = layer->Data();
    data.settings = oldMaster.Data().settings;
    data.sourceHeader = oldMaster.Data().sourceHeader;
    data.sources = oldMaster.Data().sources;
    data.xml = oldMaster.Data().xml;
    data.projections = oldMaster.Data().projections;
    data.settings.compositeId[0] = 0;
    data.settings.layerType[0] = 0;
    layer->ModelGeoForEdit() = oldMaster.ModelGeo();
    double rotY = 0;
    if (oldMaster.Params().GetNum("iRotY", rotY)) layer->Params().SetNum("iRotY", rotY);
  }
  // d. The element's type.
  const std::size_t oldCount = typeDef.layers.size();
  typeDef = made.typeDef;
  typeId = newTypeId;
  // e. Definitions, types and places.
  const CFrameElemGeo master = oldMaster.ModelGeo();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    CFrameElem& layer = *layers[i];
    SetLayerDef(layer, typeDef.layers[i], false);
    const bool moved = movedOver.count(&layer) != 0;
    if (!moved && &layer != &oldMaster && made.layers[i] != nullptr) layer.TakeTypeFrom(*made.layers[i], false);
    // The stored placement is the master's again: its anchor, offset and default
    // angle, the offset along the normal moved by the layer's distance, so that the
    // element placed again from its sources or its line puts the layer where it is
    // now (as a new element of the type would have it).
    CFrameElemSettings& own = layer.Data().settings;
    const CFrameElemSettings& anchor = oldMaster.Data().settings;
    own.sourceOffset = anchor.sourceOffset;
    own.sourceAnchorWall = anchor.sourceAnchorWall;
    own.sourceAnchorRoof = anchor.sourceAnchorRoof;
    own.defaultAngle = anchor.defaultAngle;
    own.sourceOffset2 = anchor.sourceOffset2 - distances[i];
    const Vec3D origin = layer.ModelGeo().origin;
    const Vec3D target = TargetOrigin(master, origin, distances[i]);
    const Vec3D d = target - origin;
    if (Manhattan(d) >= kNoMove) {
      if (!layer.IsNew()) {
        CFrameElemPlanks& planks = layer.OpenPlanks(true, true);
        for (CFrameElemPlanks::CPlank& plank : planks.Planks())
          if (plank.handler != nullptr && !plank.IsExternal()) plank.handler->Move(d.x, d.y, d.z);
        for (const API_Guid& board : layer.Boards())
          if (CFrameElemBase* handler = ctx.GetElem(board, kElemKindBoard)) handler->Move(d.x, d.y, d.z);
      }
      CFrameElemGeo& geo = layer.ModelGeoForEdit();
      geo.origin = target;
      geo.SetPlane();
      geo.Normalize();
    }
  }
  for (const API_Guid& guid : deleteList) env.DeleteElem(guid);
  // f. The corners worked out again for the new layers and the walls met now (a
  // copy standing alone keeps no laps of the corner it was copied from); then
  // saved and brought up to date.
  RefitElementCorners(*this);
  if (oldCount > 1 || typeDef.layers.size() > 1) {
    env.DeleteListedElems();
    Save();
    UpdateElement(ctx, *this, true);
  }
  return false;
}

GSErrCode RetypeElements(const CFrameServices& services, const std::vector<API_Guid>& layers, const char* typeId,
                         bool silent, int* changed) {
  CFrameOpEnv env(services);
  int count = 0;
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        CFrameElemParentList list;
        for (const API_Guid& layer : layers) list.AddElem(env.Context(), layer);
        for (auto& element : list.elems) {
          if (!element->ChangeElemType(env.Context(), typeId, true)) continue;
          element->ChangeElemType(env.Context(), typeId, false);
          ++count;
        }
      },
      silent);
  if (err == NoError && changed != nullptr) *changed = count;
  return err;
}
