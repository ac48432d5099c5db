// The owner relation of boards and the boards of a layer (Boards/BoardOwner.hpp).
#include "Boards/BoardOwner.hpp"

#include "Boards/BoardPanel.hpp"
#include "Plank/OpEnv.hpp"

bool FindOwnerRelation(const CFrameRelationSet& boardRelations, API_Guid& layer) {
  for (const auto& [key, relation] : boardRelations.Relations())
    if (relation.type == kRelMemberOf) {
      layer = relation.guid;
      return true;
    }
  return false;
}

bool BoardOwnedBy(const CFrameRelationSet& boardRelations, const API_Guid& layer) {
  for (const auto& [key, relation] : boardRelations.Relations())
    if (relation.type == kRelMemberOf && relation.guid == layer) return true;
  return false;
}

std::vector<CFrameBoardPanel*> CollectLayerBoards(const API_Guid& layer, const CFrameRelationSet& layerRelations) {
  std::vector<CFrameBoardPanel*> boards;
  for (const auto& [key, relation] : layerRelations.Relations()) {
    if (relation.type != kRelLayerBoard) continue;
    auto* board = dynamic_cast<CFrameBoardPanel*>(GetElemX(relation.guid, kElemKindBoard));
    if (board == nullptr || board->DeleteState() != kDeleteNone) continue;
    if (!BoardOwnedBy(board->GetRelations(), layer)) continue;
    board->layerRelationFlags = relation.flag2;
    boards.push_back(board);
  }
  return boards;
}
