// The model work behind the board page's panel profile commands: taking a paneling
// from a board or from drawn 2D elements, applying one to boards, changing the
// stacking height of single-panel boards, and drawing a paneling into the floor plan
// (as fills, section lines and hotspots, the form a paneling is picked from again).
//
// Each runs inside an open command environment and changes the model only through
// it or through host creation on the environment's story; a failure throws, so the
// command around it fails whole.
#pragma once
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameBoardPanel;
class CFrameCmdContext;

// The paneling of the selection into `out`: the first selected element that opens
// as an own plank kind decides: a board gives its paneling (1; -1 when it has none
// or its profile is broken), a plank or log gives -1. Without such an element the
// selected fills, lines and hotspots are read as a drawn paneling and the answer is
// the number of selected elements. `out` changes only when the answer is above 0.
// Throws what ExplodePanelingFromSel and ToPanelingXml throw.
int PickPanelingFromSelection(const CFrameCmdContext& ctx, const std::vector<API_Guid>& selection,
                              const XMLItem& panelings, XMLItem& out);

// Applies the paneling to every selected board (a projection copy standing for its
// master; an orphan copy is passed over), each master once. The number of boards set.
// Throws XMLException for a paneling the boards cannot take.
int ApplyPanelingToBoards(const CFrameCmdContext& ctx, const std::vector<API_Guid>& selection, const XMLItem& paneling);

// A single-panel profiled board gets the pattern width `height`: its paneling's
// "height" and the panel's "x2" both written as "%.4f" and applied again. False (and
// nothing changed) for a board that is not profiled, whose paneling cannot be made,
// or that has no panel or more than one.
bool SetPanelStackingHeight(const CFrameCmdContext& ctx, CFrameBoardPanel& board, double height,
                            const XMLItem& panelings);

// Draws the paneling at (a, b) of the floor plan on the command's story: two
// hotspots (at (a, b) and one repeat to the right), per panel a fill of its profile
// and two vertical lines at x1 and x2 reaching 0.1 past the profile; the hotspots and
// the first panel make one group, each further panel one. The number of elements
// made: 2 + 3 per panel. Throws kl::CAcadException APIERR_BADPOLY "Bad polygon, err
// code=%d" for a panel whose profile is no polygon, XMLException for missing
// attributes or profile, and the host's error for a creation it refuses.
int DrawPanelingToFloorPlan(const CFrameCmdContext& ctx, const XMLItem& paneling, double a, double b);

// The preview at (a, b): the profile points of each panel joined in order by rubber
// lines (contour marks not regarded). The number of lines drawn.
int DrawPanelingFeedback(const XMLItem& paneling, double a, double b);

// The paneling as text for the log: one element a line, indented by a TAB a level.
std::string FormatPanelingText(const XMLItem& paneling);
