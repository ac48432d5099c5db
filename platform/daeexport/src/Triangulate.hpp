// Triangulation of one planar face with holes, by ear clipping after the holes are
// bridged into the outer contour. Internal to sp_daeexport.
#pragma once
#include <array>
#include <vector>

namespace SpDae {

struct Pt2 {
  double x = 0, y = 0;
};

// contours[0] is the outer contour, the rest holes, each a list of indices into
// points (in any orientation). Answers triangles of point indices, counter-
// clockwise in the plane; a simple face of n corners with h holes gives
// n + 2h - 2 triangles. Degenerate input still ends, with that many triangles.
std::vector<std::array<int, 3>> Triangulate(const std::vector<Pt2>& points,
                                            const std::vector<std::vector<int>>& contours);

}  // namespace SpDae
