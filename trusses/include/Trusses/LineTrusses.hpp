// Trusses along a placement line: the row of truss objects a line generates (positions
// stepping over the elements to avoid, one outline for all, supports from the
// supporting elements, each truss related to its line, grouped and selected), and the
// line's shape record read off its picked roofs.
//
// The trusses of a line start on its left edge (point 1's, or point 3's when the
// span's direction points are reversed) and run across the span to the other edge, so
// they stand inside the line's rectangle either way. Their polygons are heights above
// their own elevation, the lower of the two end levels.
#pragma once
#include <vector>

#include "HostAPI/Records.hpp"
#include "Trusses/PlacementLine.hpp"
#include "Trusses/TrussShape.hpp"

class CFrameCmdContext;
class ITrussPageContext;

// Main list texts of the generation.
constexpr Int32 kStrTrussSpacingUnusable = 334;  // "Truss spacing %g is not usable ..."
constexpr Int32 kStrTrussDetectFailed = 342;     // "Failed to auto detect truss type."
constexpr Int32 kStrTrussShapeMissing = 343;     // "Use 'Pick elems for shape' or ..."

// Spacings below this (and spacings that are no number) make no row.
constexpr double kMinTrussSpacing = 0.01;

// A line's span as its trusses see it: their length, the levels of their left and right
// ends (from the line's elevation) and their direction in the line object's axes.
struct STrussLineSpan {
  double W = 0;
  double zLeft = 0, zRight = 0;
  double dx = 0, dy = 0;  // from the trusses' left ends to their right ends, object axes
  bool reversed = false;
};
STrussLineSpan TrussLineSpan(const SPlacementLinePoints& points, bool reversed);

// The support of a truss at position p (plan) running along the plan direction
// (ux, uy) over W, its ends at heights zL and zR in its own plane, for an element whose
// reference point is r at height h: the position s along the truss of r's foot and the
// height t of the base line there.
struct STrussSupport {
  double x = 0, y = 0;
};
STrussSupport ComputeTrussSupport(API_Coord p, double ux, double uy, double W, double zL, double zR, API_Coord r,
                                  double h);

// Generates the line's trusses. The line is open (CFramePlacementLine::Open) and its old
// trusses are gone. A zero shape record shows main list #343 and makes nothing; an
// unusable spacing shows #334 and makes nothing. A row holds at most
// edge / max(spacing, thickness) + 2 trusses, one more per element to avoid. A line
// whose data, supporting elements or elements to avoid the host fails to read (other
// than finding them gone) fails the command, as does a selection of the new trusses
// the host refuses. Failures throw (APIERR_GENERAL
// "Truss polygon error" when the outline cannot be built); the command is all or
// nothing.
void CreateLineTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, CFramePlacementLine& line);

// Reads the line's shape record off its picked roofs (list 1, loaded) and stores it, with
// the truss type in the line's cache, its "trussType" and the page's type popup; a
// failed detection puts main list #342 on the page's message line and changes nothing.
void DetectShapeFromRoofs(const CFrameCmdContext& ctx, ITrussPageContext& page, CFramePlacementLine& line);
