// Removing the parts of an outline that are narrower than a width.
#pragma once
#include "KlgeoPoly/Poly.hpp"

namespace klgeo {

// A narrow part is the quadrilateral between two edges of the outline (of any
// contours) that run opposite within 1 degree, with the second lying on the
// material side of the first at a distance between 1e-5 and `width` at both ends.
// When narrow parts are found, `out` holds the polygon minus all of them (possibly
// several pieces, possibly none) and the result is true; otherwise `out` is empty
// and the result false.
bool CutNarrowParts(const CklgeoPoly& poly, CklgeoPolyList& out, double width);

}  // namespace klgeo
