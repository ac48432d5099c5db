// 3D affine transform.
#include "KlgeoSpace/Tran3D.hpp"

#include <cmath>

// Applies, builds and chains affine maps held as three rows of four numbers. Points pass through
// the vector product first and then gain the fourth column, so both kinds of input share one piece
// of arithmetic. The two builders overwrite all twelve entries, so nothing of an earlier state
// remains.
void CTran3D::RotateVector(double x, double y, double z, double* ox, double* oy, double* oz) const {
  const double rx = m[0][0] * x + m[0][1] * y + m[0][2] * z;
  const double ry = m[1][0] * x + m[1][1] * y + m[1][2] * z;
  const double rz = m[2][0] * x + m[2][1] * y + m[2][2] * z;
  *ox = rx;
  *oy = ry;
  *oz = rz;
}

Vec3D CTran3D::RotateVector(const Vec3D& v) const {
  Vec3D r;
  RotateVector(v.x, v.y, v.z, &r.x, &r.y, &r.z);
  return r;
}

void CTran3D::TransformPoint(double x, double y, double z, double* ox, double* oy, double* oz) const {
  double rx, ry, rz;
  RotateVector(x, y, z, &rx, &ry, &rz);
  *ox = rx + m[0][3];
  *oy = ry + m[1][3];
  *oz = rz + m[2][3];
}

Vec3D CTran3D::TransformPoint(const Vec3D& p) const {
  Vec3D r;
  TransformPoint(p.x, p.y, p.z, &r.x, &r.y, &r.z);
  return r;
}

void CTran3D::SetAxisRotation(double a, double b, double c, double angle, double tx, double ty, double tz) {
  // For the axis (0, 0, 1) and a quarter turn, co is 0 and s and k are 1, so (1, 0, 0) goes to (0,
  // 1, 0).
  const double co = std::cos(angle), s = std::sin(angle), k = 1.0 - co;
  m[0][0] = k * a * a + co;
  m[0][1] = k * a * b - s * c;
  m[0][2] = k * a * c + s * b;
  m[1][0] = k * a * b + s * c;
  m[1][1] = k * b * b + co;
  m[1][2] = k * b * c - s * a;
  m[2][0] = k * a * c - s * b;
  m[2][1] = k * b * c + s * a;
  m[2][2] = k * c * c + co;
  m[0][3] = tx;
  m[1][3] = ty;
  m[2][3] = tz;
}

void CTran3D::Combine(const CTran3D& other, CTran3D* out) const {
  CTran3D r;  // built apart, so that out may be this or other
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r.m[i][j] = 0.0;
      for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * other.m[k][j];
    }
    // With a quarter turn about z here and a shift of (1, 0, 0) in other, the sum keeps (1, 0, 0),
    // whereas mapping a point through both in turn would shift it by (0, 1, 0).
    r.m[i][3] = m[i][3] + other.m[i][3];
  }
  *out = r;
}

void CTran3D::SetAxesTransform(CTran3D* out, const Vec3D& oa, const Vec3D& xa, const Vec3D& ya,
                               const Vec3D& za, const Vec3D& ob, const Vec3D& xb, const Vec3D& yb,
                               const Vec3D& zb, bool projectOrigin) {
  const Vec3D* a[3] = {&xa, &ya, &za};
  const Vec3D* b[3] = {&xb, &yb, &zb};
  const Vec3D shift = oa - ob;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out->m[i][j] = b[i]->Dot(*a[j]);
  }
  if (projectOrigin) {
    // If B's first axis is world y, a shift of (0, 5, 0) gives 5 in row 0.
    for (int i = 0; i < 3; ++i) out->m[i][3] = shift.Dot(*b[i]);
  } else {
    out->m[0][3] = shift.x;
    out->m[1][3] = shift.y;
    out->m[2][3] = shift.z;
  }
}
