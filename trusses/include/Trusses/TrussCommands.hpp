// The truss commands: the bodies of the truss page's undoable commands, each run
// inside one command (the caller's CFrameOpEnv and RunEnvCommand) with its context and
// the page. A body that throws fails its command whole: the host discards the step, so
// the model is as it was before it.
//
// Guarantees:
//   - "Update trusses" checks that the line can make a row (a shape record, a usable
//     spacing, an outline that closes) before it deletes anything, and then deletes only
//     the trusses of its list that are related (1003) to this line: a copied line whose
//     list still names its source's trusses never deletes them;
//   - a spacing that is no number or below kMinTrussSpacing never reaches a line;
//   - the pick commands keep each element once, in the order picked, after dropping
//     the elements that are gone.
#pragma once
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Trusses/PlacementLine.hpp"
#include "Trusses/TrussSettings.hpp"

class CFrameCmdContext;
class CFrameTrussDrawing;
class ITrussPageContext;

// Main list texts of the commands.
constexpr Int32 kStrTrussSelectTargets = 3;   // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrTrussPicked = 6;          // "Picked selected elements (%d pcs)"
constexpr Int32 kStrTrussEmpty = 16;          // "Empty"
constexpr Int32 kStrTrussWorkedOn = 72;       // "Worked on %d element(s)."
constexpr Int32 kStrTrussSpacingRefused = 334;

// The placement line input: the three clicks and the corners of the line's rectangle
// in its own frame (origin P0, x towards P1, y to the left of that direction).
struct SPlacementLineCorners {
  API_Coord3D p0{}, p1{}, p2{};
  API_Coord corners[4]{};  // A (0, 0), B (l, 0), C (0, w), D (l, w)
};
// The corners for a third point c: l = |P1 - P0|, w = the distance of c from the line
// P0-P1, negative when c lies right of the direction P0 to P1. False (corners zero)
// when P0 and P1 are closer than 0.00001.
bool ComputePlacementLineCorners(SPlacementLineCorners& input, API_Coord c);

// The levels the page gives a new line or a changed one: the absolute levels of its
// right side (points 3 and 4) and left side (points 1 and 2).
struct SPlacementLineLevels {
  double right = 0, left = 0;
};

// A new placement line from the input on the current story, on the settings' layer
// (the trusses file's "truss/settings/newplacementlines" applied after), with empty
// element data; it is selected. Its GUID.
API_Guid CreatePlacementLine(const CFrameCmdContext& ctx, const CFrameTrussSettings& settings, Int32 layerIndex,
                             const SPlacementLineLevels& levels, const SPlacementLineCorners& input);

// Whether the line can make a row: false, after the message CreateLineTrusses would
// give, for a zero shape record or an unusable spacing; a shape whose outline does not
// close throws as the generation does. The line is open; its lists are loaded.
bool CheckLineCanMakeTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, CFramePlacementLine& line);
// Deletes the line's trusses (those related to it) and makes its row anew. Nothing is
// deleted when the line cannot make a row.
void UpdateLineTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, const API_Guid& lineGuid);

// The pick commands: the GUIDs appended to the list (kListShape, kListAvoid,
// kListSupport); #6 with the list's size. A pick for the shape reads the shape off the
// roofs of the list.
void PickLineElems(const CFrameCmdContext& ctx, ITrussPageContext& page, const API_Guid& lineGuid, TrussList which,
                   const std::vector<API_Guid>& picked);
// Selects the list's elements that can still be read; "Empty" for an empty list.
void SelectLineElems(const CFrameCmdContext& ctx, ITrussPageContext& page, const API_Guid& lineGuid,
                     TrussList which);
void ClearLineElems(const CFrameCmdContext& ctx, const API_Guid& lineGuid, TrussList which);

// One parameter of the line.
void SetLineTrussType(const CFrameCmdContext& ctx, const API_Guid& lineGuid, Int32 type);
void SetLineSpacingMode(const CFrameCmdContext& ctx, const API_Guid& lineGuid, Int32 mode);
// Refuses (false, #334 on the message line) a spacing that is no number or below the
// minimum; otherwise sets it and shows #72 with 1.
bool SetLineSpacingValue(const CFrameCmdContext& ctx, ITrussPageContext& page, const API_Guid& lineGuid,
                         double spacing);
// The shape edited in a type's dialog, its type set, stored on the line.
void StoreTrussShape(const CFrameCmdContext& ctx, const API_Guid& lineGuid, CFrameTrussShape shape, Int32 type);

// The selected placement line's levels (codes 0 and 1) or spacing (code 4); the relative
// levels it takes back (lower side 0) into levels, the spacing into spacing. A spacing
// refused as SetLineSpacingValue refuses it changes nothing (false).
bool ModifySelectedPlacementLine(const CFrameCmdContext& ctx, ITrussPageContext& page, int code,
                                 SPlacementLineLevels& levels, double& spacing);

// Kinds of ApplyTrussSettings.
enum TrussSettingKind : int {
  kSetThickness = 5,
  kSetLevel = 6,
  kSetLineContour = 7,
  kSetPenContour = 8,
  kSetLineMid = 9,
  kSetPenMid = 10,
  kSetWireBeam = 11,
  kSetWireOther = 12,
  kSetMaterial = 13,
  kSetLayer = 14,
};
// One setting onto the trusses; the number changed.
int ApplyTrussSettings(const CFrameCmdContext& ctx, int kind, const std::vector<API_Guid>& trusses,
                       const CFrameTrussSettings& settings, Int32 layerIndex);

// The page's shape polygon onto the trusses, each moved so that its eave side sits
// where its line's shape puts it (at the origin without a line).
void ApplyShapeToTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, const std::vector<API_Guid>& trusses);
// The shape polygon from the selection: the first truss's polygon, else the first
// element's polygon moved to the origin. False (after an alert) when there is none.
bool PickTrussShapePolygon(const CFrameCmdContext& ctx, ITrussPageContext& page,
                           const std::vector<API_Guid>& selection);

// The truss's polygon as a fill with the fill tool's defaults, moved by `at`, its ID
// text the truss's; on the default layer unless that one is hidden or locked, then on
// layer 1. Null GUID (nothing made) for a truss without a polygon.
API_Guid TrussPolygonToFill(const CFrameCmdContext& ctx, const API_Guid& truss, API_Coord at);

// The trusses of the selected elements, in selection order: a placement line gives the
// trusses of its list that still exist, a truss itself. False, with #3 on the message
// line, when another element is among them or no truss is found.
bool CollectDrawingTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, const std::vector<API_Guid>& selection,
                           std::vector<API_Guid>& trusses);
// The drawings of the loaded job at the point: with update automation on, the old
// drawings of its trusses go first, in the same command, so that a failure leaves
// them as they were.
void CreateTrussDrawing(const CFrameCmdContext& ctx, CFrameTrussDrawing& job, const std::vector<API_Guid>& trusses,
                        API_Coord at);
// Whether the user's update automation is on.
bool UpdateAutomationOn(const CFrameCmdContext& ctx);
