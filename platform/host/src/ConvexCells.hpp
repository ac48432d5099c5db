// Solids as sets of convex cells, cut exactly by half-spaces. Internal to sp_host.
//
// A cell is a closed convex polyhedron: its faces are planar polygons whose vertices
// run counter-clockwise seen from outside, each on its plane with the outward
// normal. Clipping a cell by a half-space keeps the part inside it and closes the
// cut with a cap on the plane; subtracting a convex solid (an intersection of
// half-spaces) from a set of cells splits each cell it reaches into the convex
// pieces outside one plane after another, so the cells never overlap and their
// volumes add up to the solid's. Cells that a removal only touches are kept whole.
#pragma once
#include <vector>

#include "Mesh3D.hpp"

namespace SpHost {

// Points this close to a plane lie on it (a nanometre in model metres): far below
// any size of timber, far above the rounding of the coordinates of a house.
constexpr double kOnCellPlane = 1e-9;

// The half-space n·p + d <= 0; n is a unit vector pointing out of the kept side.
struct HalfSpace {
  Point3 n;
  double d = 0;
  double Eval(const Point3& p) const { return n.x * p.x + n.y * p.y + n.z * p.z + d; }
};
// The half-space whose boundary passes through `at` with outward normal `normal`
// (made unit length); false for a zero normal.
bool HalfSpaceAt(const Point3& at, const Point3& normal, HalfSpace& out);

struct ConvexCell {
  struct Face {
    HalfSpace plane;
    std::vector<Point3> points;
  };
  std::vector<Face> faces;
  // The box around the vertices (kept by BoxCell, Clip and Subtract).
  Point3 lo{0, 0, 0}, hi{0, 0, 0};

  bool Empty() const { return faces.size() < 4; }
  // Sets lo and hi from the faces' points.
  void Bound();
  double Volume() const;
  std::vector<Point3> Vertices() const;
};

// The box of the eight corners, index along * 4 + across * 2 + up (0 or 1 each),
// spanned by three axes in right-handed order.
ConvexCell BoxCell(const std::vector<Point3>& corners);
// The part of the cell inside the half-space; empty when none is left.
ConvexCell Clip(const ConvexCell& cell, const HalfSpace& h);
// The cells clipped by the half-space.
void ClipAll(std::vector<ConvexCell>& cells, const HalfSpace& h);
// The cells minus the convex solid bounded by `solid`; true when any cell changed.
bool Subtract(std::vector<ConvexCell>& cells, const std::vector<HalfSpace>& solid);
// The same where `reach` holds all of the solid that lies within the cells (the
// solid within their hull): cells whose boxes miss reach's box are not looked at.
bool Subtract(std::vector<ConvexCell>& cells, const std::vector<HalfSpace>& solid, const ConvexCell& reach);
// The convex solid bounded by `solid` within the cell (the part a removal takes).
ConvexCell Intersect(const ConvexCell& cell, const std::vector<HalfSpace>& solid);

// The volume the two cells have in common.
double CommonVolume(const ConvexCell& a, const ConvexCell& b);

// The outer surface of the solid the cells make up together: the cells' faces less
// where two cells meet (a face's part covered by another cell's face on the same
// plane, facing the other way), as convex polygons on their planes. Every vertex
// of one polygon that lies on another polygon's edge is inserted into that edge,
// so the polygons meet edge to edge and the surface is closed.
std::vector<ConvexCell::Face> OuterSurface(const std::vector<ConvexCell>& cells);

}  // namespace SpHost
