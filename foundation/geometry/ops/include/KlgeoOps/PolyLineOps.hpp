// Shaping a polygon or a segment with a straight line.
//
// Lines are given by a start and an end; "right" and "left" are taken looking
// from the start to the end, and signed distances are negative on the left.
// Positions along a line are measured from its start. Nothing here throws:
// results are bools and counts, and a polygon that cannot be changed soundly is
// left as it was.
#pragma once
#include <vector>

#include "KlgeoPoly/Angles.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"

namespace klgeo {

// A vertex of the outer contour lying on a line, with its position along it.
struct KlgeoVertexOnLine {
  CklgeoVertex vertex;
  double position;
};

// Keeps the part of the polygon on one side of the line S -> E: the right part
// when side < 0, else the left part. False, with the polygon cleared, when nothing
// lies on the kept side; true and unchanged when nothing lies on the other side or
// the cut does not give exactly one piece.
bool CutByLine(CklgeoPoly& poly, double sx, double sy, double ex, double ey, int side);

// The corners of a polygon that is one contour of straight edges turning one way,
// in order; false for any other polygon.
bool ConvexCorners(const CklgeoPoly& poly, std::vector<KlgeoPoint>& corners);

// CutByLine for a convex outline given as its corners (ConvexCorners): the same
// decisions of which side the outline lies on, and the kept piece found directly
// rather than through the boolean difference. 1 when something is left, 0 (corners
// cleared) when nothing is; -1, corners unchanged, when the line passes so near a
// corner, or the piece would have so short an edge, that the polygon cut's
// tolerance could decide otherwise: cut the polygon instead.
int CutCornersByLine(std::vector<KlgeoPoint>& corners, double sx, double sy, double ex, double ey, int side);

// Makes the outline end at the line: cuts off what lies right of it, or, when
// nothing does, stretches the edges that run towards it up to it. On a cut that
// does not give one piece the polygon stays unchanged, the pieces go to `list`
// (when given) and the result is false.
bool TrimOrExtendToLine(CklgeoPoly& poly, const CLine2D& line, CklgeoPolyResultList* list);

// Trims the segment S -> E to its first and last crossing with the outline. With
// pick and three or more crossings, a single inside run next to an end lying in a
// hole is chosen instead. False when there is no crossing (the segment is then
// stretched over the polygon's extent along it) or the outline has no vertex (the
// segment is unchanged).
bool TrimSegment(const CklgeoPoly& poly, double& sx, double& sy, double& ex, double& ey, bool includeBoundary,
                 bool pick);

// Where the outline touches a side of its bounding box in two or more separate
// pieces, closes the opening between them with a strip 10 units deep outside the
// box, turning the notch into a hole. The strips go to `strips` when given.
// Gives the number of strips added (0 to 4).
int ExtendAtBounds(CklgeoPoly& poly, CklgeoPolyList* strips);

// The outer contour's vertices within 1e-4 of the line through (x, y) in the
// direction (dx, dy), sorted by position along it; gives their count.
int VerticesOnLine(const CklgeoPoly& poly, double x, double y, double dx, double dy,
                   std::vector<KlgeoVertexOnLine>& out);

}  // namespace klgeo
