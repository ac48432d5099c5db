// The solids the 3D model is made of, added face by face to a MeshBuilder.
// Internal to sp_host.
#pragma once
#include <vector>

#include "Mesh3D.hpp"

namespace SpHost {

struct Point2 {
  double x = 0, y = 0;
};

// z = z0 + gx·x + gy·y: the top or bottom of a prism.
struct ZPlane {
  double z0 = 0, gx = 0, gy = 0;
  double At(double x, double y) const { return z0 + gx * x + gy * y; }
};

// A prism over plan contours (the outline first, then holes; either direction)
// from the bottom plane up to the top plane, which must lie above it everywhere
// over the outline. Repeated points are dropped; a hole that keeps fewer than
// three points is left out. False, nothing added, when the outline has no area.
bool AddPrism(MeshBuilder& mesh, std::vector<std::vector<Point2>> contours, const ZPlane& bottom, const ZPlane& top);

// A solid of cells: columns xs[0] < xs[1] < ... and rows zs[0] < zs[1] < ... in the
// x-z plane, cell (i, k) = [xs[i], xs[i+1]] x [zs[k], zs[k+1]] filled when
// filled[i][k], swept across y from y0 to y1 (y0 < y1). Faces parallel to the
// x-z plane carry the filled region with its holes; every straight run of the
// region's boundary gives one face across. False, nothing added, when no cell is filled.
bool AddCellSolid(MeshBuilder& mesh, const std::vector<double>& xs, const std::vector<double>& zs,
                  const std::vector<std::vector<bool>>& filled, double y0, double y1);

// y = at0 + slope·x: a side of a cell solid that leans in plan.
struct YLine {
  double at0 = 0, slope = 0;
  double At(double x) const { return at0 + slope * x; }
};
// The same between two leaning sides (y0 below y1 over the whole x range): the faces
// across stay planar, the two sides lean with their slopes. With `lean` the whole
// solid is sheared: a point at height z moves by lean·z in y (a slanted wall).
bool AddCellSolid(MeshBuilder& mesh, const std::vector<double>& xs, const std::vector<double>& zs,
                  const std::vector<std::vector<bool>>& filled, const YLine& y0, const YLine& y1,
                  double lean = 0.0);

// A box [x0, x1] x [y0, y1] x [z0, z1]; false for an empty one.
bool AddBox(MeshBuilder& mesh, double x0, double x1, double y0, double y1, double z0, double z1);

}  // namespace SpHost
