// The element model's share in keeping boards up to date (Elements/ElemBoardUpdate.hpp).
#include "Elements/ElemBoardUpdate.hpp"

#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardToPlanks.hpp"
#include "Boards/BoardUpdate.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerBoarding.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "WoolDepth.hpp"

namespace {

// A relation flagged so is not followed to its layer.
constexpr UInt8 kLayerRelSkip = 2;
// The handler mark of a plank attached to a layer.
constexpr UInt32 kElemFlagAttached = 0x4;

XMLItem ElementPanelings() {
  const XMLItem root = ElemTypes().Root();
  return root.IsEmpty() ? XMLItem() : root.GetChildByPath("elem/panelings");
}

// Whether the layer or a layer of its element (4003) lists boards: an element
// without boards is not opened at all.
bool ElementListsBoards(const API_Guid& layer) {
  CFrameElemRelations own;
  if (!own.OpenGuid(layer, false)) return false;
  std::vector<API_Guid> layers{layer};
  for (const auto& [key, relation] : own.relations.Relations())
    if (relation.type == kRelLayerLayer) layers.push_back(relation.guid);
  for (const API_Guid& guid : layers) {
    CFrameElemRelations read;
    if (guid != layer && !read.OpenGuid(guid, false)) continue;
    const CFrameRelationSet& set = guid == layer ? own.relations : read.relations;
    for (const auto& [key, relation] : set.Relations())
      if (relation.type == kRelLayerBoard) return true;
  }
  return false;
}

}  // namespace

void UpdateLayerCutTables(const CFrameCmdContext& ctx, const kl::GuidSet& ownerLayers) {
  for (const API_Guid& owner : ownerLayers) {
    if (!ElementListsBoards(owner)) continue;
    CFrameElemParent parent;
    if (!parent.Open(ctx, owner)) continue;
    CFrameElem& master = parent.GetMasterElemX();
    std::vector<API_Guid> planks;
    for (const auto& [key, relation] : master.Relations().Relations())
      if (relation.type == kRelLayerPlank && (relation.flag2 & kLayerRelSkip) == 0) planks.push_back(relation.guid);
    // A member now standing through the wool's whole depth (a nogging copied into a
    // bay) is cut out of it, as generation cuts the frame's; one in part of the
    // depth is left to the pieces' cut tables. Where a member moved away from, the
    // wool grows back into the cavity the layer's rules would fill now.
    std::vector<IFramePlankHandler*> members;
    for (const API_Guid& guid : planks) {
      CFrameElemBase* handler = ctx.Container().GetElemByGuid(guid, kElemKindsOwn);
      if (IFramePlankHandler* plank = handler != nullptr ? handler->ToPlank() : nullptr) members.push_back(plank);
    }
    bool trimmed = false;
    if (!members.empty()) {
      trimmed = master.Boarding().TrimInsulation(ctx, master, members);
      trimmed = RegrowInsulation(ctx, master, members) || trimmed;
    }
    // The pieces' board pass changes the pieces only: the planks are seen once for all of them.
    SFrameCutFootprints footprints;
    for (CFrameBoardPanel* board : CollectLayerBoards(ctx, master.GetGuid(), master.Relations())) {
      if (board->GetBoardKind() != kBoardKindInsulation) continue;
      if (!UpdateCutTable(ctx, *board, planks, &footprints) && !trimmed) continue;
      CFrameUpdateBoard pass(ctx, nullptr);
      pass.AddElem(*board);
      pass.Run();
    }
    if (trimmed) parent.Save();
  }
}

void AttachPanelPlanks(const CFrameCmdContext& ctx, CFrameBoardPanel& master,
                       const std::vector<CFramePlankHandlerPlank*>& planks) {
  kl::GuidSet done;
  for (const auto& [key, relation] : master.GetRelations().Relations()) {
    if (relation.type != kRelMemberOf || (relation.flag2 & kLayerRelSkip) != 0) continue;
    if (!done.insert(relation.guid).second) continue;
    CFrameElemParent parent;
    if (!parent.Open(ctx, relation.guid)) continue;
    CFrameElem* layer = parent.FindLayerByGuid(relation.guid);
    if (layer == nullptr) layer = parent.GetMasterElem();
    if (layer == nullptr) continue;
    done.insert(layer->GetGuid());
    for (CFramePlankHandlerPlank* plank : planks) {
      plank->GetRelations().Add(kRelMemberOf, layer->GetGuid(), 0, UInt8(relation.flag2 & ~kLayerRelSkip));
      layer->Relations().Add(kRelLayerPlank, plank->Guid());
      plank->flags |= kElemFlagAttached;
    }
    parent.Save();
  }
}

void InstallElemBoardUpdates() {
  SetBoardCutTableStep(&UpdateLayerCutTables);
  SetPanelPlanksAttach(&AttachPanelPlanks);
  PanelingsSource() = &ElementPanelings;
}
