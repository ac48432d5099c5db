// Releasing a plank from its element, a plank's frame carried between layers, and
// the copy context's single relations (LayerTransfer.hpp). Copying a layer's planks
// (CopyPlanksTo) lives with the element copy in ElemCopy.cpp.
#include "Elements/LayerTransfer.hpp"

#include <algorithm>

#include "ACAPI/HostCalls.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

double Dot(const Vec3D& a, const Vec3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A model vector in the geometry's axes, and back.
Vec3D ToAxes(const CFrameElemGeo& geo, const Vec3D& v) { return Vec3D{Dot(v, geo.xAxis), Dot(v, geo.yAxis), Dot(v, geo.normal)}; }
Vec3D FromAxes(const CFrameElemGeo& geo, const Vec3D& v) { return geo.xAxis * v.x + geo.yAxis * v.y + geo.normal * v.z; }

Vec3D CarryPoint(const CFrameElemGeo& from, const CFrameElemGeo& to, const Vec3D& p) {
  return to.origin + FromAxes(to, ToAxes(from, p - from.origin));
}
Vec3D CarryVector(const CFrameElemGeo& from, const CFrameElemGeo& to, const Vec3D& v) {
  return FromAxes(to, ToAxes(from, v));
}

// The relations of an element: its handler's in the environment, else as stored
// (empty when it does not read).
CFrameRelationSet RelationsOf(const CFrameCmdContext& ctx, const API_Guid& guid) {
  if (CFrameElemBase* open = ctx.Container().Find(guid)) return open->GetRelations();
  CFrameElemRelations stored;
  stored.OpenGuid(guid, false);
  return stored.relations;
}

bool HasRelation(const CFrameRelationSet& set, Int32 type, const API_Guid& guid) {
  for (const auto& entry : set.Relations())
    if (entry.second.type == type && entry.second.guid == guid) return true;
  return false;
}

// Whether the element's first 2002 relation names one of the layers.
bool InDrawingOf(const CFrameCmdContext& ctx, const API_Guid& element, const std::vector<API_Guid>& layers) {
  const CFrameRelationSet set = RelationsOf(ctx, element);
  for (const auto& entry : set.Relations())
    if (entry.second.type == kRelInDrawing)
      return std::find(layers.begin(), layers.end(), entry.second.guid) != layers.end();
  return false;
}

// Whether another layer of the element than `layer` owns the plank: a 1003 of
// ownership kind to it, or a drawing copy of the plank that belongs to it.
bool OwnedByAnother(const CFrameCmdContext& ctx, const CFrameRelationSet& plank, const API_Guid& layer,
                    const std::vector<API_Guid>& layers) {
  std::vector<API_Guid> others;
  for (const API_Guid& g : layers)
    if (g != layer) others.push_back(g);
  for (const auto& entry : plank.Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type == kRelMemberOf && std::find(others.begin(), others.end(), r.guid) != others.end() &&
        ((UInt32(r.flag1) | UInt32(r.flag3) << 8) & kOwnershipKindBits) == 0)
      return true;
    if (r.type == kRelDrawingCopy && InDrawingOf(ctx, r.guid, others)) return true;
  }
  return false;
}

}  // namespace

bool ReleasePlank(CFrameElem& layer, IFramePlankHandler& plank, IFrameElemPlankMap* plankMap) {
  CFrameOpEnv& env = layer.Ctx().Scope();
  const API_Guid layerGuid = layer.GetGuid();
  // The elements that hang on the plank, stopped at the layer: drawing copies of
  // this layer's drawing and the copies' own trees, each followed once.
  CFrameRelationSet tree;
  CFrameRelation self;
  self.type = kRelMemberOf;
  self.guid = plank.Guid();
  CollectRelationTree(plank.GetRelations(), self, false, tree, &layerGuid, {});
  kl::GuidSet released;
  for (const auto& entry : tree.Relations()) {
    const API_Guid& guid = entry.second.guid;
    if (guid == layerGuid || guid == plank.Guid() || !released.insert(guid).second) continue;
    if (CFrameElemBase* open = env.GetContainer().Find(guid)) {
      open->flags |= kReleaseTreeBits;
      open->MarkDeleted(false);
    }
    env.DeleteElem(guid);
    plank.GetRelations().RemoveGuid(guid);
  }
  if (plankMap != nullptr && !released.empty()) plankMap->EraseGuids(released);

  // The element's layers: the owner's when the layer is opened with its element,
  // else the layer and its 4003 relations.
  std::vector<API_Guid> layers{layerGuid};
  if (layer.owner != nullptr) {
    layers.clear();
    for (auto& each : layer.owner->layers) layers.push_back(each->GetGuid());
  } else {
    for (const auto& entry : layer.Relations().Relations())
      if (entry.second.type == kRelLayerLayer) layers.push_back(entry.second.guid);
  }

  // The plank leaves its host group.
  if (!IsNullGuid(plank.Elem().header.groupGuid) && !IsNullGuid(plank.Guid())) {
    if (const GSErrCode err = HostElementTool(&plank.Guid(), 1, HostSel("UGRP"), nullptr); err != NoError)
      kl::ThrowAcadExceptionGuid(err, plank.Guid(), "The released plank cannot leave its group");
  }
  plank.Elem().header.groupGuid = API_Guid{};
  CFrameRelationSet& relations = plank.GetRelations();
  const bool keptElsewhere = OwnedByAnother(layer.Ctx(), relations, layerGuid, layers);
  std::vector<API_Guid> drop{layerGuid};
  if (!keptElsewhere)
    for (const auto& entry : relations.Relations())
      if (entry.second.type == kRelMemberOf && std::find(layers.begin(), layers.end(), entry.second.guid) != layers.end())
        drop.push_back(entry.second.guid);
  for (const API_Guid& g : drop)
    if (HasRelation(relations, kRelMemberOf, g)) relations.RemoveGuid(g);

  // The plank leaves this layer's list and relations.
  if (CFrameElemPlanks* planks = layer.Planks())
    planks->Planks().RemoveIf([&](const CFrameElemPlanks::CPlank& p) { return p.handler == &plank; });
  layer.Relations().RemoveGuid(plank.Guid());
  for (const API_Guid& g : released) layer.Relations().RemoveGuid(g);
  plank.flags |= kReleaseChangeBits;
  return true;
}

bool ReleasePlank(CFrameElemParent& element, IFramePlankHandler& plank, const kl::GuidSet& drawings,
                  IFrameElemPlankMap* plankMap) {
  bool any = false;
  // Which layers to release from is decided before any release changes relations.
  std::vector<CFrameElem*> from;
  for (auto& layer : element.layers) {
    bool shown = drawings.empty();
    for (const auto& entry : plank.GetRelations().Relations()) {
      if (shown) break;
      const CFrameRelation& r = entry.second;
      if (r.type != kRelDrawingCopy || drawings.count(r.guid) == 0) continue;
      const CFrameRelationSet back = RelationsOf(layer->Ctx(), r.guid);
      for (const auto& other : back.Relations())
        if (other.second.guid == layer->GetGuid()) shown = true;
    }
    if (shown) from.push_back(layer.get());
  }
  for (CFrameElem* layer : from) any = ReleasePlank(*layer, plank, plankMap) || any;
  return any;
}

SPlankTransfer TransformPlankFrameTo(const CFrameElemGeo& source, const CFrameElemGeo& target,
                                     const CFramePlankFrame& plank) {
  SPlankTransfer out;
  out.axis = CarryVector(source, target, plank.X);
  out.begin = CarryPoint(source, target, plank.S);
  out.end = CarryPoint(source, target, plank.E);
  out.up = CarryVector(source, target, plank.Z);
  return out;
}

SPlankTransfer TransformPlankFrameTo(CFrameElem& source, CFrameElem& target, IFramePlankHandler& plank) {
  CFramePlankFrame frame;
  plank.GetBottomLine3D(frame);
  return TransformPlankFrameTo(source.ModelGeo(), target.ModelGeo(), frame);
}

bool MarkSingleRelation(SFrameCopyContext& context, const API_Guid& guid, std::vector<API_Guid>& list) {
  auto it = context.relations.find(guid);
  if (it == context.relations.end() || it->second.size() != 1) return false;
  auto entry = context.entries.find(guid);
  if (entry != context.entries.end()) entry->second |= kCopySingleRelation;
  if (std::find(list.begin(), list.end(), guid) == list.end()) list.push_back(guid);
  return true;
}
