#include "Plank/PlankFacePlane.hpp"

bool GetSectionFacePlane(const CFramePlankFrame& f, int face, PlaneEq& plane) {
  if (face < 0 || face > 5) return false;
  // The outward normal of each face and a point on it: the bottom axis runs along
  // the middle of the bottom face, +Y towards the left face.
  const FrameVec normals[6] = {f.Z, -f.Y, -f.Z, f.Y, -f.X, f.X};
  const FrameVec points[6] = {f.S + f.Z * f.H, f.S - f.Y * (f.W / 2), f.S, f.S + f.Y * (f.W / 2), f.S, f.E};
  FrameVec n = normals[face];
  if (n.z < 0) n = -n;
  plane.a = n.x;
  plane.b = n.y;
  plane.c = n.z;
  plane.d = -n.Dot(points[face]);
  return true;
}
