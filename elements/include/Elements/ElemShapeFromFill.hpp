// "Set from fill": the user reshapes element layers by drawing. "To fill" laid the
// outlines of the selected layers into the floor plan as host fills and remembers,
// per fill, the layer it came from (the fill targets); the user edits the fills with
// the host's tools; "Set from fill" takes each edited fill's shape back into its
// layer as the layer's new outline, as one undoable command.
//
// Guarantees:
//   - a target takes the fill of its own GUID; with one target and one element the
//     element is the target's whatever its GUID (the user may have replaced the fill);
//   - a fill's holes stay holes of the layer's outline;
//   - a board's target (kind 1) gives the board the fill's shape in its own plane;
//   - an element that gives no polygon (a selected wall, say: only fills give shapes)
//     is skipped, logged with its ID, and not counted: its target keeps its outline;
//   - the command is all or nothing: a layer the host refuses to save fails it whole,
//     and its failure is reported, never a count.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"

class CFrameCmdContext;
class CFrameServices;

// One laid outline: its ID text and outline in the fill plane, the fill made of it,
// the layer's (or board's) host element and its kind (0 an element layer, 1 a board
// panel).
struct CFrameFillTarget {
  std::string id;
  CklgeoPoly outline;
  API_Guid fill{};
  API_Guid target{};
  Int32 kind = 0;
};

// The page's fill targets: the records, the plane the fills were laid in and the
// offset added to the outlines when they were laid.
struct CFrameFillTargets {
  std::vector<CFrameFillTarget> records;
  CPlanePoly plane;
  double offsetX = 0, offsetY = 0;
};

// The "Set from fill" command: the result text into the buffer (cut to its size):
// "Target not known - please create fill first" without targets (nothing done),
// else string 72 of the main list, "Worked on %d element(s).", with the number of
// layers reshaped. The selected elements are the fills (each once); without a
// selection, the targets' fills that still exist. Answers the command's error
// (NoError without targets); a failure is alerted to the user unless silent (a
// command called without user interface), then logged.
GSErrCode SetShapeFromFill(const CFrameServices& services, CFrameFillTargets& targets, char* buffer, std::size_t size,
                           bool silent = false);

// How "To fill" turns the fill plane of a floor or roof (a plane whose normal is
// not level): 0 keeps the first outline's own axes (the element's x), 1 turns them
// to the plan's orientation (y up the slope, the model's vertical projected onto
// the plane; x along the world's x on a level plane), 2 lays x along the first
// outline's longest edge. A wall's plane is never turned. The catalogue's
// "elem/settings/tofill" attribute "align" gives it; 0 without one.
constexpr int kFillAlignOwnAxes = 0;
constexpr int kFillAlignPlan = 1;
constexpr int kFillAlignLongestEdge = 2;
// Below this the plane's normal counts as level (a wall's plane).
constexpr double kFillPlaneLevelNormal = 0.001;
// Turns the targets' plane as the mode asks (see above); the outline of its first
// record, when there is one, gives the longest edge. The origin stays; true when
// the axes changed.
bool AlignFillPlane(CFrameFillTargets& targets, int mode, const CklgeoPoly* firstOutline = nullptr);
// The catalogue's alignment of "To fill" (kFillAlign*, 0 without one or for a value
// outside them).
int FillAlignMode();

class CFrameElemParentList;

// "To fill": the targets anew from the boards (each board's master: its ID text and
// its outline, kind 1; a board selected twice or with its copy once) and the
// elements' layers (each layer with an outline, its "iElemTypeId" and its outline,
// kind 0). The fill plane is the first board's (a copy's is its drawing's view),
// else the first layer's; with boards, its origin moves to their outlines' least
// corner when that lies below or left of it. Then the user picks where the fills go
// (the outlines follow the cursor as rubber lines): a fill per target with the fill
// tool's defaults on the current story, its GUID into the target and into `made`.
// A cancelled pick leaves no fill and no targets (false); false too, and nothing
// done, while another "To fill" runs. Runs inside the caller's command; throws what
// creating a fill throws.
bool ElemOutlinesToFills(const CFrameCmdContext& ctx, CFrameFillTargets& targets, CFrameElemParentList& elements,
                         const std::vector<API_Guid>& boards, std::vector<API_Guid>& made);
inline bool LayOutlinesAsFills(const CFrameCmdContext& ctx, CFrameFillTargets& targets, CFrameElemParentList& elements,
                               const std::vector<API_Guid>& boards, std::vector<API_Guid>& made) {
  return ElemOutlinesToFills(ctx, targets, elements, boards, made);
}
