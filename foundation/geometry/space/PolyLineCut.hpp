// Internal: cutting a polygon by a straight line, for the plane polygon
// operations. A line runs from its start to its end; "right" and "left" are
// taken looking along it, signed distances being negative on its left.
#pragma once
#include "Klgeo/Poly.hpp"

namespace klgeo_space {

// Keeps the part of poly on one side of the line S→E: the right part when side
// is negative, else the left part. False with poly cleared when nothing lies on
// the kept side; true and poly unchanged when nothing lies on the other side or
// the cut does not give exactly one piece.
bool CutPolyByLine(CklgeoPoly& poly, double sx, double sy, double ex, double ey, int side);

// True when the infinite line through S and E crosses the polygon's boundary,
// the boundary counting as inside.
bool LineCrossesPoly(const CklgeoPoly& poly, double sx, double sy, double ex, double ey);

}  // namespace klgeo_space
