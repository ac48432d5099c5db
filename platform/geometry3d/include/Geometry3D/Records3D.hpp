// Plain 3D records of the host geometry library.
//   Sector3D: a segment from c1 to c2 (also read as the infinite line through both).
//   PlaneEq:  the plane of points p with n·p + d = 0, n = (a, b, c) a unit normal,
//             so n·p + d is the signed distance of p from the plane.
#pragma once
#include "Geometry3D/Vector3.hpp"

struct Sector3D {
  Geometry::Vector3<double> c1;
  Geometry::Vector3<double> c2;
};

struct PlaneEq {
  double a = 0;  // unit normal
  double b = 0;
  double c = 0;
  double d = 0;  // offset: n·p + d = 0 on the plane

  Geometry::Vector3<double> Normal() const { return {a, b, c}; }
  double SignedDistance(const Geometry::Vector3<double>& p) const { return a * p.x + b * p.y + c * p.z + d; }
};
