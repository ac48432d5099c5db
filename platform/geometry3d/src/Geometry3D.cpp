// Foot of a point on a 3D line and on a plane, the plane through a point with a
// normal, line-plane crossings, rotations about an axis and the angle between two
// plane directions.
#include <cmath>

#include "GSRoot/RealMath.hpp"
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

bool IsPlaneCoord3D(const PlaneEq& plane, const Vector3<double>& c, double eps) {
  if (plane.a == 0.0 && plane.b == 0.0 && plane.c == 0.0) return false;
  return std::fabs(plane.SignedDistance(c)) <= eps;
}

bool XSectorPlane(const Sector3D& s, const Vector3<double>& p1, const Vector3<double>& p2,
                  const Vector3<double>& p3, Vector3<double>* x) {
  const Vector3<double> n = (p2 - p1).Cross(p3 - p1);
  const Vector3<double> dir = s.c2 - s.c1;
  const double nLen = n.Length(), dirLen = dir.Length();
  if (nLen == 0.0 || dirLen == 0.0) return false;
  // Parallel when the line's direction has no component along the normal; the
  // cosine limit keeps the crossing from flying off to huge coordinates.
  constexpr double kParallelCos = 1e-12;
  const double across = n.Dot(dir);
  if (std::fabs(across) <= kParallelCos * nLen * dirLen) return false;
  const double t = n.Dot(p1 - s.c1) / across;
  if (x != nullptr) *x = s.c1 + dir * t;
  return true;
}

Vector3<double> ProjCoord3DToPlane(const PlaneEq& plane, const Vector3<double>& c) {
  const Vector3<double> n = plane.Normal();
  const double len2 = n.Dot(n);
  if (len2 == 0.0) return c;
  // Divided by |n|² so that a record whose normal is not quite unit still gives the foot.
  return c - n * (plane.SignedDistance(c) / len2);
}

Vector3<double> TMRotateVect(const Vector3<double>& v, const Vector3<double>& axis, double angle) {
  const double len = axis.Length();
  if (len == 0.0) return v;
  // Rodrigues: v cos a + (k × v) sin a + k (k · v)(1 − cos a), k the unit axis.
  const Vector3<double> k = axis * (1.0 / len);
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1.0 - c));
}

double GetVectorsRelAngle(double x1, double y1, double x2, double y2) {
  if ((x1 == 0.0 && y1 == 0.0) || (x2 == 0.0 && y2 == 0.0)) return 0.0;
  constexpr double kTwoPi = GS::TwoPi;
  // atan2 of (cross, dot) is the signed turn in (−π, π]; negative turns wrap to the right half.
  double a = std::atan2(x1 * y2 - y1 * x2, x1 * x2 + y1 * y2);
  if (a < 0.0) a += kTwoPi;
  if (a >= kTwoPi) a = 0.0;  // −0 rounding up to exactly 2π
  return a;
}

}  // namespace Geometry
