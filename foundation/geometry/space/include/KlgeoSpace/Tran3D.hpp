// 3D affine transform: a 3×3 linear part R and a translation t, kept as three
// rows (r_i0, r_i1, r_i2, t_i). A point p maps to R·p + t, a vector v to R·v.
// A default-constructed transform is the identity.
#pragma once
#include "KlgeoSpace/Space3D.hpp"

class CTran3D {
public:
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};


  // R·(x, y, z), the translation ignored.
  void RotateVector(double x, double y, double z, double* ox, double* oy, double* oz) const;
  Vec3D RotateVector(const Vec3D& v) const;
  // R·(x, y, z) + t.
  void TransformPoint(double x, double y, double z, double* ox, double* oy, double* oz) const;
  Vec3D TransformPoint(const Vec3D& p) const;

  // R = the right-handed rotation by angle (radians) about the unit axis
  // (a, b, c); t = (tx, ty, tz).
  void SetAxisRotation(double a, double b, double c, double angle, double tx, double ty, double tz);

  // out.R = this.R × other.R and out.t = this.t + other.t: the rotations chain,
  // the translations add up as plain vectors (other.t is not turned by this.R).
  void Combine(const CTran3D& other, CTran3D* out) const;

  // The transform from coordinates in system A (origin oa, axes xa, ya, za) to
  // coordinates in system B: R[i][j] = (axis i of B)·(axis j of A). With
  // projectOrigin, t is (oa − ob) expressed on B's axes, which makes the map
  // exact for orthonormal axes; without it t is oa − ob in world components.
  static void SetAxesTransform(CTran3D* out, const Vec3D& oa, const Vec3D& xa, const Vec3D& ya,
                               const Vec3D& za, const Vec3D& ob, const Vec3D& xb, const Vec3D& yb,
                               const Vec3D& zb, bool projectOrigin);
};
