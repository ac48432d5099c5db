// Small vector helpers of the section and element tools. Every function is total:
// degenerate input (zero vectors, coincident points) gives 0 or a zero vector.
#include <cmath>

#include "KlgeoPoly/Poly.hpp"
#include "KlHost/ViewPlane.hpp"

namespace kl {

namespace {
double Len(const Vec3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
}  // namespace

double SignedDistOnLine(const Vec3D& p, const Sector3D& segment) {
  const Vec3D w0 = p - segment.c1;
  const double a = Len(w0);
  if (a < kViewLengthEps) return 0;
  const Vec3D u0 = segment.c2 - segment.c1;
  const double e = Len(u0);
  if (e < kViewLengthEps) return 0;
  const Vec3D u = u0 * (1.0 / e);
  const Vec3D w = w0 * (1.0 / a);
  const double opposite = std::fabs(u.x + w.x) + std::fabs(u.y + w.y) + std::fabs(u.z + w.z);
  return opposite < kViewOppositeEps ? -a : a;
}

void Rotate90AroundAxis(const Vec3D& v, const Vec3D& axis, Vec3D& out) {
  // Rodrigues' formula at a quarter turn: k × v + k (k · v), with k the unit axis.
  const double l = Len(axis);
  if (l < kViewLengthEps) {
    out = v;
    return;
  }
  const Vec3D k = axis * (1.0 / l);
  const Vec3D cross{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
  const double dot = k.x * v.x + k.y * v.y + k.z * v.z;
  out = cross + k * dot;
}

double Normalize2D(double x, double y, double& ux, double& uy) {
  const double l = std::sqrt(x * x + y * y);
  if (l < kViewLengthEps) {
    ux = uy = 0;
    return 0;
  }
  ux = x / l;
  uy = y / l;
  return l;
}

int DirParallelSign(const Vec3D& a, const Vec3D& b, double t) {
  if (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < t) return 1;
  if (std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) < t) return -1;
  return 0;
}

double AddScaled3D(Vec3D& p, const Vec3D& v, double s) {
  p += v * s;
  return p.x;
}

void UnionBox2D(Box2D& b, const Box2D& o) {
  b.xMin = std::fmin(b.xMin, o.xMin);
  b.yMin = std::fmin(b.yMin, o.yMin);
  b.xMax = std::fmax(b.xMax, o.xMax);
  b.yMax = std::fmax(b.yMax, o.yMax);
}

bool PolyContainsPointOrEmpty(const CklgeoPoly& poly, double x, double y, bool boundaryCounts) {
  // The descriptor counts the edges of a finished polygon; an empty one has none.
  if (poly.desc.nEdges <= 0) return true;
  return poly.IsPointInside(x, y, boundaryCounts, false);
}

}  // namespace kl
