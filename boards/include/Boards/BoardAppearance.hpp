// How boards look and how they are edited together: neighbouring plain boards of a
// layer coloured apart from a pen list, the settings of a board's projection copy by
// its view kind, gaps cut between boards that share an edge, and one board's outline
// and machinings joined into another.
//
// Guarantees:
//   - colouring is deterministic: boards are ordered by quantised keys (left, then
//     bottom, 0.0001 counting as equal) with ties by list position, and a board
//     keeps the first pen slot no neighbour holds; profiled boards are never coloured;
//   - NearestPen compares the pen list's 0..1 colours scaled by 200 with the host's
//     0..255 pen colours (so white is nearest to a 200-grey pen), first pen on ties;
//   - AddGap never splits a board: a cut that would is skipped and logged, the
//     board's other cuts still apply;
//   - JoinBoardMachinings checks the boards' orientation before anything changes:
//     boards of different orientation are both left as they were (false).
#pragma once
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnvCaches.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameBoardPanel;
class CPlanePoly;

// The pen of the table nearest to the colour (components 0..1); pen 1 when no pen
// is similar at all.
Int32 NearestPen(const std::vector<CFramePenColor>& table, double red, double green, double blue);

// Colours the plain boards (kind 1, not profiled) so that neighbours differ: pen
// slots from the "pen" children of penList ("elem/settings/boardpens"), each a pen
// number (its text) or the pen nearest to its "rpen", "gpen", "bpen" colour; a board
// gets iUseRgb3D 1 and the slot's "r", "g", "b", or iUseRgb3D 0 when every slot is
// taken by a neighbour. face is the layer's face plane (outlines compared there).
// The boards' projection copies in element drawings (relation 1002) that show 3D
// colours take the slot's pen as their element pen. False when there are no boards.
bool ApplyBoardPens(const CFrameCmdContext& ctx, const std::vector<CFrameBoardPanel*>& boards, const CPlanePoly& face,
                    const XMLItem& penList, const std::vector<CFramePenColor>& penTable);

// View kinds of projection copies.
constexpr int kBoardViewSide = 1;
constexpr int kBoardViewTop = 2;

// Applies the settings of a board's projection copy seen in the view kind: for the
// side (1) and top (2) views "newelemboardprojside" / "newelemboardprojtop" (for
// insulation "neweleminsuprojside" / "neweleminsuprojtop") below root's
// "elem/settings", then below "settings" of typeNode and of otherTypeNode (typeNode
// again when that is empty), a profiled copy's ID hidden; for any other view
// "elem/settings/newelemboard" alone. root is the element data file's root; services
// are that file's (a missing path of a node no loaded file holds is logged there).
void ApplyNewBoardProjSettings(const CFrameServices& services, CFrameBoardPanel& copy, const XMLItem& root,
                               const XMLItem& typeNode, const XMLItem& otherTypeNode, int viewKind);

// Unites other's outline into board's and moves other's machinings onto board; the
// caller deletes other when the answer is true. False, both unchanged, when the
// boards differ in orientation by more than 1 degree ("Boards have different
// orientation - cannot join machinings" logged) or their outlines do not unite into
// one polygon.
bool JoinBoardMachinings(const CFrameCmdContext& ctx, CFrameBoardPanel& board, CFrameBoardPanel& other);
