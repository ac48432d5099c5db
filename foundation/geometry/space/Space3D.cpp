// Vector, plane and segment functions of the 3D toolkit. All total: degenerate
// input gives the documented neutral result.
#include "KlgeoSpace/Space3D.hpp"

#include <algorithm>
#include <cmath>

// Returns the length from before scaling: (3, 0, 4) gives 5 and (0.6, 0, 0.8). The components come
// in by value, which lets the overload below pass the same vector as input and output.
double NormalizeVec3(double x, double y, double z, double* ox, double* oy, double* oz) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len < kSpaceLengthEps) {
    *ox = *oy = *oz = 0.0;
    return 0.0;
  }
  *ox = x / len;
  *oy = y / len;
  *oz = z / len;
  return len;
}

double NormalizeVec3(Vec3D* v) { return NormalizeVec3(v->x, v->y, v->z, &v->x, &v->y, &v->z); }

// The return value is the length of the cross product only when normalise is set; otherwise it is
// 0 whatever the vectors are.
double CrossProduct3D(const Vec3D& a, const Vec3D& b, Vec3D* out, bool normalise) {
  *out = a.Cross(b);
  return normalise ? NormalizeVec3(out) : 0.0;
}

// a and b must be unit vectors, as their dot product is taken as the cosine. The clamp stops
// rounding just past ±1 from giving NaN. With a along X, b along Y and reference along Z the angle
// is π/2; swapping a and b gives −π/2.
double SignedAngle3D(const Vec3D& a, const Vec3D& b, const Vec3D& reference) {
  const double angle = std::acos(std::clamp(a.Dot(b), -1.0, 1.0));
  return a.Cross(b).Dot(reference) < 0 ? -angle : angle;
}

bool IsZeroVector(const Vec3D& v) {
  return std::abs(v.x) < kSpaceVectorEps && std::abs(v.y) < kSpaceVectorEps && std::abs(v.z) < kSpaceVectorEps;
}

// n must be of unit length. The projected vector comes back normalised; a v running along n is
// left unchanged.
bool ProjectVectorToPlane(const Vec3D& n, Vec3D* v) {
  Vec3D p = *v - n * v->Dot(n);
  const double len = p.Length();
  if (len < kSpaceVectorEps) return false;
  *v = p * (1.0 / len);
  return true;
}

void ProjectPointToPlane(Vec3D* out, const Vec3D& p, const PlaneEq& plane) {
  *out = p - plane.Normal() * plane.SignedDistance(p);
}

void MirrorPointByPlane(Vec3D* p, const PlaneEq& plane) {
  *p = *p - plane.Normal() * (2.0 * plane.SignedDistance(*p));
}

void MirrorVectorByNormal(Vec3D* v, const Vec3D& n) { *v = *v - n * (2.0 * v->Dot(n)); }

double DistPointToLine3D(const Sector3D& s, const Vec3D& p) {
  const Vec3D dir = s.c2 - s.c1;
  const double len = dir.Length();
  if (len < kSpaceShortSegment) return (p - s.c1).Length();
  // Parallelogram area over its base gives the height, measured to the infinite line and not to
  // the segment.
  return (p - s.c1).Cross(dir).Length() / len;
}

namespace {
double AbsSum(const Vec3D& v) { return std::abs(v.x) + std::abs(v.y) + std::abs(v.z); }
}  // namespace

int CompareDirections(const Vec3D& a, const Vec3D& b, double e) {
  if (AbsSum(a - b) < e) return 1;
  if (AbsSum(a + b) < e) return -1;
  return 0;
}

int ComparePlanes(const PlaneEq& a, const PlaneEq& b, double e) {
  const int k = CompareDirections(a.Normal(), b.Normal(), e);
  if (k == 0) return 0;
  // A plane with its normal reversed also has d negated, hence the factor k: (1,0,0,−5) and
  // (−1,0,0,5) give k = −1 and −5 + 5 = 0, the same plane facing the other way.
  return std::abs(a.d - k * b.d) < e ? k : 0;
}

bool IntersectRayPlane(const Vec3D& p, const PlaneEq& plane, const Vec3D& v, Vec3D* out) {
  const double vn = v.Dot(plane.Normal());
  if (std::abs(vn) < kSpaceLengthEps) {
    *out = Vec3D{};
    return false;
  }
  *out = p + v * (-plane.SignedDistance(p) / vn);
  return true;
}

// The segment only supplies a line: the hit may lie beyond either end.
bool IntersectSectorPlane(Vec3D* out, const Sector3D& s, const PlaneEq& plane, bool* ok) {
  const bool hit = IntersectRayPlane(s.c1, plane, s.c2 - s.c1, out);
  if (ok != nullptr) *ok = hit;
  return hit;
}

bool IntersectPlanes(const PlaneEq& a, const PlaneEq& b, Sector3D* out, Vec3D* dir) {
  const Vec3D c = a.Normal().Cross(b.Normal());
  if (AbsSum(c) < kSpaceVectorEps) return false;
  // The start lies on the coordinate plane across c's dominant component, where
  // the two plane equations leave a well-conditioned 2×2 system.
  const double ax = std::abs(c.x), ay = std::abs(c.y), az = std::abs(c.z);
  Vec3D start;
  // The branches, ties included, pick a largest component of c as the divisor, which the test
  // above keeps from being zero. For x = 2 and y = 3, c is (0,0,1) and the start is (2,3,0).
  if (ay < ax ? ax > az : false) {  // x = 0
    start = {0.0, (a.c * b.d - b.c * a.d) / c.x, (a.d * b.b - b.d * a.b) / c.x};
  } else if (!(ay < ax) && ay > az) {  // y = 0
    start = {(a.d * b.c - b.d * a.c) / c.y, 0.0, (a.a * b.d - b.a * a.d) / c.y};
  } else {  // z = 0
    start = {(a.b * b.d - b.b * a.d) / c.z, (a.d * b.a - b.d * a.a) / c.z, 0.0};
  }
  out->c1 = start;
  out->c2 = start + c;
  if (dir != nullptr) *dir = c * (1.0 / c.Length());
  return true;
}

// Finds the closest points p on s1 and q on s2, both as infinite lines, and accepts them when the
// gap is within tolerance. out receives p, so swapping the segments can shift the result; it is
// also written when the gap is too wide.
bool IntersectLines3D(const Sector3D& s1, const Sector3D& s2, Vec3D* out, double tolerance) {
  const Vec3D d1 = s1.c2 - s1.c1;
  const Vec3D d2 = s2.c2 - s2.c1;
  auto tiny = [](const Vec3D& d) {
    return std::abs(d.x) < kSpaceLengthEps && std::abs(d.y) < kSpaceLengthEps && std::abs(d.z) < kSpaceLengthEps;
  };
  if (tiny(d1) || tiny(d2)) return false;
  const double m = d2.Dot(d2);
  const double o = d1.Dot(d2);
  const double r = d1.Dot(d1) * m - o * o;
  // r is the squared length of d1 × d2, near zero for parallel lines, and so depends on the
  // segments' lengths too.
  if (std::abs(r) < kSpaceLengthEps) return false;
  const Vec3D w = s1.c1 - s2.c1;
  const double b = (o * d2.Dot(w) - d1.Dot(w) * m) / r;
  const Vec3D p = s1.c1 + d1 * b;
  const Vec3D q = s2.c1 + d2 * ((b * o + d2.Dot(w)) / m);
  *out = p;
  return (p - q).Length() <= tolerance;
}
