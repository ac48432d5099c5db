#include "Plank/PlankFacePlane.hpp"

#include <cmath>

#include "GSRoot/RealMath.hpp"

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

PlaneEq UpwardPlaneThrough(const FrameVec& point, const FrameVec& normal) {
  PlaneEq plane;
  plane.a = normal.x;
  plane.b = normal.y;
  plane.c = normal.z;
  plane.d = -(normal.x * point.x + normal.y * point.y + normal.z * point.z);
  return Upward(plane);
}

PlaneEq Upward(const PlaneEq& plane) {
  if (plane.c >= 0) return plane;
  PlaneEq turned;
  turned.a = -plane.a;
  turned.b = -plane.b;
  turned.c = -plane.c;
  turned.d = -plane.d;
  return turned;
}

double PlaneSlopeDegrees(const PlaneEq& plane) {
  return std::atan2(std::hypot(plane.a, plane.b), plane.c) / (GS::Pi / 180);
}
