// Which layer a board belongs to, and the boards of a layer.
//
// A board names the layer that owns it by its relation 1003; the layer lists its
// boards by relations 4004. A host copy of a layer carries its source's data blocks,
// so its 4004 relations name the source's boards until the copy is relinked: only
// the owner relation tells whose a board is.
//
// Guarantees:
//   - CollectLayerBoards answers only boards whose owner relation names the layer,
//     so a layer copy never collects, updates or deletes its source's boards;
//   - related elements that are gone or of another kind are left out without a
//     message; a board that does not read or open throws (kl::CAcadException), so
//     a command never goes on as if the layer had one board less;
//   - the order is the layer's relation order (by GUID), the same on every run.
#pragma once
#include <vector>

#include "HostAPI/Records.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/Relations.hpp"

class CFrameBoardPanel;

// Bit of the second flag byte of a relation 1003 that only lists the element under
// another layer (a plank of one layer listed under the element's master): such a
// relation names no owner.
constexpr UInt8 kOwnerRelationListedOnly = 0x2;

// The layer that owns the board or plank: the first relation 1003, in relation-set
// order, without kOwnerRelationListedOnly; false when there is none. The one owner
// rule of boards, nailing targets and their nailed neighbours.
bool FindOwnerRelation(const CFrameRelationSet& boardRelations, API_Guid& layer);
// Whether one of the board's owner relations (1003) names the layer.
bool BoardOwnedBy(const CFrameRelationSet& boardRelations, const API_Guid& layer);

// The boards of the layer: every relation 4004 of the layer's set whose element
// opens as a board in the outermost environment and whose owner relation names the
// layer, each given the relation's second flag byte (layerRelationFlags).
std::vector<CFrameBoardPanel*> CollectLayerBoards(const CFrameCmdContext& ctx, const API_Guid& layer,
                                                  const CFrameRelationSet& layerRelations);
