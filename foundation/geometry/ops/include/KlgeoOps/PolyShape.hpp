// Shape tests, arc merging and clearing line ends inside an outline.
#pragma once
#include <vector>

#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoPoly/Seg2D.hpp"

namespace klgeo {

// True when every vertex of the outer contour is straight and lies within 1e-4 of
// the line through the first two vertices that are more than 1e-4 apart.
bool IsCollinear(const CklgeoPoly& poly);

// Pushes segs[index] in the unit direction (x, y) until it leaves the polygon's
// bounding box widened by margin; true when the swept area holds no more than
// 1e-4 of any segment of the list. The swept area goes to `swept` when given.
// False when the direction runs along the segment. An index past the end throws
// std::out_of_range.
bool IsEdgeSweepFree(const CklgeoPoly& poly, const std::vector<Seg2D>& segs, size_t index, double x, double y,
                     double margin, CklgeoPoly* swept = nullptr);

// Joins consecutive arc vertices of each contour that continue the same circle in
// the same direction into one arc vertex. The polygon is finished again by the
// caller.
void MergeArcs(CklgeoPoly& poly);

// Moves the line's start forward along it until it keeps `clearance` from the
// polygon's boundary. With trim, a start outside is first brought to where the
// line enters the outline. False when no such start exists on the line.
bool ClearLineEnd(const CklgeoPoly& poly, CLine2D& line, double clearance, bool trim);
// Clears both ends when bit 0 of `bits` is set; otherwise true and unchanged.
bool ClearLineEnds(const CklgeoPoly& poly, CLine2D& line, double clearance, bool trim, int bits);

}  // namespace klgeo
