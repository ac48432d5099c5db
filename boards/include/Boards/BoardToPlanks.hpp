// A profiled board turned into the boards it stands for: one timber plank per panel
// of its paneling, per repeat of the pattern and per piece of the outline the panel's
// strip covers, with the panel's section, cut to the outline.
//
// Guarantees:
//   - repeats run across the whole outline: its extent across the pattern, snapped
//     to whole repeats (a width within 0.0001 of a multiple is that multiple), so
//     W / DX repeats and never more than W / DX + 2;
//   - a piece narrower than 0.01 across, shorter than 0.01 along, or reaching less
//     than 0.01 into its panel's own range makes no plank; a piece that lies wholly
//     in the next repeat's strip is left to that repeat;
//   - temporary, the planks are registered in the outermost environment only: no
//     host object, group or relation is made;
//   - permanent, the planks are saved, planks of one material and section share one
//     host group (a group only for two or more) and join the board's element
//     layers; every failure throws, so the command fails whole.
#pragma once
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpXml/XMLItem.hpp"

// What a conversion did, for callers that show it.
struct CFramePanelToPlanksReport {
  int repeats = 0;
};

// The board (a projection copy through its master's data) into planks, appended to
// `planks` in the order made; `panelings` is the element data file's
// "elem/panelings" node (may be empty). False when the board is not profiled, its
// paneling is broken (logged) or it is an orphan projection copy ("Cannot convert
// orphan projection panel into planks").
bool PanelToPlanks(const CFrameCmdContext& ctx, CFrameBoardPanel& board, bool temporary,
                   std::vector<CFramePlankHandlerPlank*>& planks, const XMLItem& panelings,
                   CFramePanelToPlanksReport* report = nullptr);

// Attaches the planks made from the master board to the element layers the board
// belongs to (relations 1003 not flagged 2): the element model fills it. Unset,
// the planks stay free.
using PanelPlanksAttach = void (*)(const CFrameCmdContext& ctx, CFrameBoardPanel& master,
                                   const std::vector<CFramePlankHandlerPlank*>& planks);
void SetPanelPlanksAttach(PanelPlanksAttach attach);

// The element data file's "elem/panelings" node for callers below the element
// model (the script's requests); the element model fills it. Unset, or empty, the
// panels get no material id from their definition.
using PanelingsSourceFn = XMLItem (*)();
PanelingsSourceFn& PanelingsSource();
