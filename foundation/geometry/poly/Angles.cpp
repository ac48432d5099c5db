// Angle and distance functions.
#include "KlgeoPoly/Angles.hpp"

#include <cmath>

#include "GSRoot/RealMath.hpp"
#include "KlgeoPoly/Seg2D.hpp"

namespace {
constexpr double kPi = GS::Pi;

// Into [0, 360) by a remainder, so that huge or non-finite input cannot keep a
// loop of repeated additions running.
double NormDeg(double d) {
  // fmod of an infinity or NaN is NaN, which would slip through both range checks below.
  if (!std::isfinite(d)) return 0;
  double r = std::fmod(d, 360.0);
  // fmod keeps the sign of its dividend, so -90 stays -90 here and becomes 270.
  if (r < 0) r += 360.0;
  // A tiny negative remainder such as -1e-20 rounds to exactly 360 when 360 is added, which would
  // break the half-open range.
  return r >= 360.0 ? 0.0 : r;
}
}  // namespace

// Whole turns are lost: -90 gives 3/2 pi, while RadToDeg keeps sign and turns.
double DegToRad(double degrees) { return NormDeg(degrees) * 2 * kPi / 360; }

double RadToDeg(double radians) { return radians * 360 / (2 * kPi); }

double AngleDiffDeg(double a, double b) {
  // Argument order does not matter: 350 and 10 give 340, folded to 20; swapped, they give 20
  // directly.
  const double d = NormDeg(NormDeg(a) - NormDeg(b));
  return d > 180 ? 360 - d : d;
}

double PointAngleDeg(const KlgeoPoint& p, const KlgeoPoint& q) {
  return NormDeg(RadToDeg(std::atan2(q.y - p.y, q.x - p.x)));
}

double PointDist(const KlgeoPoint& p, const KlgeoPoint& q) { return std::hypot(q.x - p.x, q.y - p.y); }

double DistXY(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

KlgeoPoint& OffsetPointByAngle(KlgeoPoint& p, double distance, double degrees) {
  const double a = DegToRad(degrees);
  p.x += distance * std::cos(a);
  p.y += distance * std::sin(a);
  return p;
}

void SwapBytes(void* a, void* b, size_t length) {
  auto* pa = static_cast<unsigned char*>(a);
  auto* pb = static_cast<unsigned char*>(b);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char t = pa[i];
    pa[i] = pb[i];
    pb[i] = t;
  }
}

double Seg2D::AngleDeg() const { return PointAngleDeg({x1, y1}, {x2, y2}); }

// Both tests are strict, so a zero tolerance matches nothing. Directions 10 and 189 differ by 179
// and count as opposite for a tolerance of 2.
bool Seg2D::IsParallel(const Seg2D& other, bool oppositeAllowed, bool* opposite, double tolDeg) const {
  const double e = AngleDiffDeg(AngleDeg(), other.AngleDeg());
  if (opposite != nullptr) *opposite = false;
  if (e < tolDeg) return true;
  if (oppositeAllowed && std::fabs(e - 180) < tolDeg) {
    if (opposite != nullptr) *opposite = true;
    return true;
  }
  return false;
}
