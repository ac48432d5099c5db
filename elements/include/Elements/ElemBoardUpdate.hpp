// The element model's share in keeping boards up to date: after a follow-up, the
// cut tables of the insulation boards of every element it touched; the planks made
// from a profiled board joining the board's element layers; and the element data
// file's panelings for the boards' requests.
//
// Guarantees:
//   - only boards whose owner relation names the master layer are updated, so a
//     host copy of a layer never touches its source's boards;
//   - an element that does not open is skipped; a failure while opening or saving
//     reaches the caller, so the follow-up fails whole.
#pragma once
#include <vector>

#include "KlHost/GuidSet.hpp"
#include "Plank/CmdContext.hpp"

class CFrameBoardPanel;
class CFramePlankHandlerPlank;

// For each owner layer: its element's master layer, the insulation boards it owns
// and the planks it lists (relations 4000 not flagged 2): a board whose cut table
// changed is brought up to date with its copies.
void UpdateLayerCutTables(const CFrameCmdContext& ctx, const kl::GuidSet& ownerLayers);
// The planks join the layers the master board belongs to (relations 1003 not
// flagged 2; the element's master layer when the element holds no layer of that
// GUID), each element saved.
void AttachPanelPlanks(const CFrameCmdContext& ctx, CFrameBoardPanel& master,
                       const std::vector<CFramePlankHandlerPlank*>& planks);
// Fills the boards' entries above and the panelings' source.
void InstallElemBoardUpdates();
