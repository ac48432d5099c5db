// Saw cuts of element layers (Elements/ElemSawCuts.hpp).
#include "Elements/ElemSawCuts.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ElemTypes/ElemSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemFillTargets.hpp"
#include "Elements/ElemEdges.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/Relations.hpp"
#include "Script/LuaHandler.hpp"

namespace {

// The catalogue node whose children every new saw-cut object takes.
constexpr const char* kSawCutSettings = "elem/settings/sawcut";

// The drawings of the layer's boards: its own drawings, else the element's drawings
// that show it (the core's elevation shows the sheathing), also when this layer was
// opened alone: its other layers are taken from its relations. `layers` gets the
// layer and the element's other layers.
std::vector<CFrameSawGroup*> LayerDrawingGroups(const CFrameCmdContext& ctx, CFrameElem& layer,
                                                CFrameSawCutCollector& drawings, std::vector<API_Guid>& layers) {
  layers.clear();
  if (layer.owner != nullptr)
    for (auto& other : layer.owner->layers) layers.push_back(other->GetGuid());
  if (std::find(layers.begin(), layers.end(), layer.GetGuid()) == layers.end()) layers.push_back(layer.GetGuid());
  for (const auto& entry : layer.Relations().Relations())
    if (entry.second.type == kRelLayerLayer &&
        std::find(layers.begin(), layers.end(), entry.second.guid) == layers.end())
      layers.push_back(entry.second.guid);
  std::vector<CFrameSawGroup*> groups;
  drawings.AddLayerOutlines(ctx, layer.GetGuid(), 0, groups);
  if (groups.empty()) drawings.AddToElementDrawings(ctx, {layer.GetGuid()}, layers, groups);
  return groups;
}

}  // namespace

const HostElementRecord* FindProjectionInPlane(const CFrameCmdContext& ctx, CFrameElemBase& element,
                                               const CPlanePoly& plane) {
  const Vec3D normal = plane.Normal();
  for (const auto& [key, relation] : element.GetRelations().Relations()) {
    if (relation.type != kRelDrawingCopy) continue;
    auto* copy = dynamic_cast<IFramePlankHandler*>(ctx.GetElem(relation.guid, kElemKindsAll));
    if (copy == nullptr || copy->DeleteState() != kDeleteNone) continue;
    CFrameProjGeom geo;
    if (copy->IsProjection(&geo) != kProjFree) continue;
    if (std::fabs(geo.viewDir.Dot(normal)) > kEdgeParallelCos) return &copy->Elem();
  }
  return nullptr;
}

namespace {

// The saw lines of the drawings among `found` (the layer's, with the element's
// `layers`) that the related elements stand for.
int SawLinesOfDrawings(const CFrameCmdContext& ctx, CFrameElem& layer, const std::vector<CFrameSawGroup*>& found,
                       const std::vector<API_Guid>& layers, const std::vector<API_Guid>& related, double offset,
                       kl::CAcadElemSelect& collected) {
  // The drawings the related elements stand for: copies drawn with this element
  // (their 2002 names one of its layers) whose view looks at the layer square on.
  const Vec3D normal = layer.GetElemCoordGeo().frame.Normal();
  std::vector<int> keys;
  for (const API_Guid& guid : related) {
    auto* copy = dynamic_cast<IFramePlankHandler*>(ctx.GetElem(guid, kElemKindsAll));
    if (copy == nullptr || copy->DeleteState() != kDeleteNone) continue;
    const CFrameRelation* drawn = copy->GetRelations().FirstOfType(kRelInDrawing);
    if (drawn == nullptr || std::find(layers.begin(), layers.end(), drawn->guid) == layers.end()) continue;
    CFrameProjGeom geo;
    if (copy->IsProjection(&geo) != kProjFree || !(std::fabs(geo.viewDir.Dot(normal)) > kEdgeParallelCos)) continue;
    keys.push_back(drawn->flag1);
  }
  std::vector<CFrameSawGroup*> groups;
  for (CFrameSawGroup* group : found)
    if (std::find(keys.begin(), keys.end(), group->key) != keys.end() && !group->copies.empty())
      groups.push_back(group);
  CFrameSawCutCollector::OffsetGroups(ctx, groups, std::isfinite(offset) ? offset : 0, layer.GetGuid());
  double thickness = 0;
  layer.Params().GetNum("iThickness", thickness);
  CFrameOpEnv& env = ctx.Scope();
  const std::string id = env.GetElemIdCached(layer.GetGuid());
  const double routerMaxLen = ElemPlankMiscSettings(ctx).routerMaxLength;
  const XMLItem settings = ElemTypes().Root().GetChildByPath(kSawCutSettings);
  int made = 0;
  for (CFrameSawGroup* group : groups) {
    CFrameElemBase* copy = ctx.GetElem(group->copies.front(), kElemKindsAll);
    if (copy == nullptr) continue;
    kl::PendingGroups hostGroups;
    for (const CFrameLayerSawLine& edge : LayerSawLines(group->outlines, thickness)) {
      HostElementRecord created{};
      CreateSawLine(ctx, id, copy->Elem(), edge.x1, edge.y1, edge.x2, edge.y2, edge.flags, routerMaxLen, settings,
                    created);
      collected.AddElem(created);
      kl::AddToNewGroup(hostGroups, group->copies.front(), created.header.guid);
      ++made;
    }
    // A drawing's cuts move together: a group the host refuses fails the command
    // (the cuts would be left loose in the drawing).
    if (hostGroups.begin() != hostGroups.end() && hostGroups.begin()->second.members.size() > 1)
      if (const GSErrCode err = kl::CreateElemGroups(hostGroups); err != NoError)
        kl::ThrowAcadException(err, "Saw cuts of %s: grouping them failed", id.c_str());
  }
  return made;
}

}  // namespace

int CreateLayerSawLines(const CFrameCmdContext& ctx, CFrameElem& layer, const std::vector<API_Guid>& related,
                        double offset, kl::CAcadElemSelect& collected) {
  CFrameSawCutCollector drawings;
  std::vector<API_Guid> layers;
  const std::vector<CFrameSawGroup*> found = LayerDrawingGroups(ctx, layer, drawings, layers);
  return SawLinesOfDrawings(ctx, layer, found, layers, related, offset, collected);
}

bool CFrameElem::CreateSawCuts(const CFrameCmdContext& ctx, const std::vector<IFramePlankHandler*>& projections,
                               kl::CAcadElemSelect& collected, double sawMove) {
  std::vector<API_Guid> related;
  for (IFramePlankHandler* projection : projections)
    if (projection != nullptr) related.push_back(projection->Guid());
  CFrameSawCutCollector drawings;
  std::vector<API_Guid> layers;
  const std::vector<CFrameSawGroup*> found = LayerDrawingGroups(ctx, *this, drawings, layers);
  // No drawing picked: every drawing that shows the layer's boards.
  if (related.empty())
    for (CFrameSawGroup* group : found) related.insert(related.end(), group->copies.begin(), group->copies.end());
  return SawLinesOfDrawings(ctx, *this, found, layers, related, sawMove, collected) > 0;
}

void GetLayerSawLines(const CFrameCmdContext& ctx, CFrameElem& layer, std::vector<CFrameSawLine>& out, bool reverse,
                      double offset) {
  CommandSawCutCollector(ctx).GetSawLines(ctx, layer.GetGuid(), layer.GetElemCoordGeo().frame, out, reverse, offset);
}

void InstallElemSawCuts() {
  LuaHooks().sawLines = [](const CFrameCmdContext& ctx, const API_Guid& guid, std::vector<CFrameSawLine>& out,
                           bool reverse) {
    CFrameElemParent parent;
    parent.Open(ctx, guid, true);
    GetLayerSawLines(ctx, *parent.layers.at(0), out, reverse, BoardSawMove());
  };
}
