// The owner relation of boards and the boards of a layer (Boards/BoardOwner.hpp).
#include "Boards/BoardOwner.hpp"

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardPanel.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// A related element that did not open as a board: gone or of another kind, it is
// passed over; one that reads as a board part but did not open, or does not read,
// would be missed by what follows (left standing beside its replacement), so the
// command fails.
void ThrowUnlessGone(const API_Guid& guid) {
  HostElementRecord rec{};
  rec.header.guid = guid;
  const GSErrCode err = ACAPI_Element_Get(&rec, 0);
  if (err == APIERR_BADID || err == APIERR_DELETED) return;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "CollectLayerBoards");
  if (rec.header.typeID == HostElemType::Object &&
      kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), rec.object.libInd, GS::Guid(BoardPanelGuid())))
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "CollectLayerBoards: the board does not open");
}

}  // namespace

bool FindOwnerRelation(const CFrameRelationSet& boardRelations, API_Guid& layer) {
  for (const auto& [key, relation] : boardRelations.Relations())
    if (relation.type == kRelMemberOf && (relation.flag2 & kOwnerRelationListedOnly) == 0) {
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

std::vector<CFrameBoardPanel*> CollectLayerBoards(const CFrameCmdContext& ctx, const API_Guid& layer,
                                                  const CFrameRelationSet& layerRelations) {
  std::vector<CFrameBoardPanel*> boards;
  for (const auto& [key, relation] : layerRelations.Relations()) {
    if (relation.type != kRelLayerBoard) continue;
    auto* board = dynamic_cast<CFrameBoardPanel*>(ctx.GetElem(relation.guid, kElemKindBoard));
    if (board == nullptr) ThrowUnlessGone(relation.guid);
    if (board == nullptr || board->DeleteState() != kDeleteNone) continue;
    if (!BoardOwnedBy(board->GetRelations(), layer)) continue;
    board->layerRelationFlags = relation.flag2;
    boards.push_back(board);
  }
  return boards;
}
