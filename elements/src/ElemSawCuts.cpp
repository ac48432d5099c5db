// Saw cuts of element layers (Elements/ElemSawCuts.hpp).
#include "Elements/ElemSawCuts.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ElemTypes/ElemSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemFillTargets.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "Script/LuaHandler.hpp"

namespace {

// The catalogue node whose children every new saw-cut object takes.
constexpr const char* kSawCutSettings = "elem/settings/sawcut";

bool HoldsAny(const CFrameSawGroup& group, const kl::GuidSet& wanted) {
  for (const API_Guid& copy : group.copies)
    if (wanted.count(copy) != 0) return true;
  return false;
}

}  // namespace

bool CFrameElem::CreateSawCuts(const std::vector<IFramePlankHandler*>& projections, kl::CAcadElemSelect& collected,
                               double sawMove) {
  CFrameSawCutCollector drawings;
  std::vector<CFrameSawGroup*> groups;
  drawings.AddLayerOutlines(GetGuid(), 0, groups);
  if (groups.empty()) {
    // The element's drawings are found through all its layers (the core's elevation
    // shows the sheathing), also when this layer was opened alone: its other layers
    // are taken from its relations.
    std::vector<API_Guid> layers;
    if (owner != nullptr)
      for (auto& layer : owner->layers) layers.push_back(layer->GetGuid());
    if (std::find(layers.begin(), layers.end(), GetGuid()) == layers.end()) layers.push_back(GetGuid());
    for (const auto& entry : Relations().Relations())
      if (entry.second.type == kRelLayerLayer &&
          std::find(layers.begin(), layers.end(), entry.second.guid) == layers.end())
        layers.push_back(entry.second.guid);
    drawings.AddToElementDrawings({GetGuid()}, layers, groups);
  }
  CFrameSawCutCollector::OffsetGroups(groups, std::isfinite(sawMove) ? sawMove : 0, GetGuid());
  kl::GuidSet wanted;
  for (IFramePlankHandler* projection : projections)
    if (projection != nullptr) wanted.insert(projection->Guid());
  double thickness = 0;
  Params().GetNum("iThickness", thickness);
  CFrameOpEnv& env = GetOpEnvX();
  const std::string id = env.GetElemIdCached(GetGuid());
  const double routerMaxLen = ElemPlankMiscSettings().routerMaxLength;
  const XMLItem settings = ElemTypes().Root().GetChildByPath(kSawCutSettings);
  bool made = false;
  for (CFrameSawGroup* group : groups) {
    if (!wanted.empty() && !HoldsAny(*group, wanted)) continue;
    CFrameElemBase* copy = GetElemX(group->copies.front(), kElemKindsAll);
    if (copy == nullptr) continue;
    kl::PendingGroups hostGroups;
    for (const CFrameLayerSawLine& edge : LayerSawLines(group->outlines, thickness)) {
      HostElementRecord created{};
      CreateSawLine(id, copy->Elem(), edge.x1, edge.y1, edge.x2, edge.y2, edge.flags, routerMaxLen, settings, created);
      collected.AddElem(created);
      kl::AddToNewGroup(hostGroups, group->copies.front(), created.header.guid);
      made = true;
    }
    // A drawing's cuts move together: a group the host refuses fails the command
    // (the cuts would be left loose in the drawing).
    if (hostGroups.begin() != hostGroups.end() && hostGroups.begin()->second.members.size() > 1)
      if (const GSErrCode err = kl::CreateElemGroups(hostGroups); err != NoError)
        kl::ThrowAcadException(err, "Saw cuts of %s: grouping them failed", id.c_str());
  }
  return made;
}

void GetLayerSawLines(CFrameElem& layer, std::vector<CFrameSawLine>& out, bool reverse, double offset) {
  CommandSawCutCollector().GetSawLines(layer.GetGuid(), layer.GetElemCoordGeo().frame, out, reverse, offset);
}

void InstallElemSawCuts() {
  LuaHooks().sawLines = [](const API_Guid& guid, std::vector<CFrameSawLine>& out, bool reverse) {
    CFrameElemParent parent;
    parent.Open(guid, true);
    GetLayerSawLines(*parent.layers.at(0), out, reverse, BoardSawMove());
  };
}
