// Foot of a point on a 3D line and the plane through a point with a normal.
#include "Geometry3D/Geometry3D.hpp"

namespace Geometry {

Vector3<double> CoordProjSector3D(const Sector3D& s, const Vector3<double>& p) {
  const Vector3<double> dir = s.c2 - s.c1;
  const double len2 = dir.Dot(dir);
  if (len2 == 0.0) return s.c1;  // no direction to project along
  const double t = (p - s.c1).Dot(dir) / len2;
  return s.c1 + dir * t;
}

void SetUpGenPlane(PlaneEq* plane, const Vector3<double>& point, const Vector3<double>& normal) {
  if (plane == nullptr) return;
  const double len = normal.Length();
  if (len == 0.0) {
    *plane = PlaneEq{};
    return;
  }
  const Vector3<double> n = normal * (1.0 / len);
  plane->a = n.x;
  plane->b = n.y;
  plane->c = n.z;
  plane->d = -n.Dot(point);
}

}  // namespace Geometry
