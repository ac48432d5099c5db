// Internal: whether a straight line crosses a polygon, for the plane polygon
// operations. A line runs from its start to its end.
#pragma once
#include "KlgeoPoly/Poly.hpp"

namespace klgeo_space {

// True when the infinite line through S and E crosses the polygon's boundary,
// the boundary counting as inside.
bool LineCrossesPoly(const CklgeoPoly& poly, double sx, double sy, double ex, double ey);

}  // namespace klgeo_space
