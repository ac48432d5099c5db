// Arcs drawn as chords; see SpHost/ArcChords.hpp.
#include "SpHost/ArcChords.hpp"

#include <cmath>

#include "GSRoot/RealMath.hpp"

namespace SpHost {

namespace {
// Lengths and angles below this are no extent.
constexpr double kTiny = 1e-9;
}  // namespace

int ArcChordCount(double angle, double step, int least) {
  const double n = std::ceil(std::fabs(angle) / step);
  // Compared in floating point first: a huge or NaN count never reaches the conversion.
  if (!(n < double(kMaxArcChords))) return kMaxArcChords;
  return n < double(least) ? least : int(n);
}

std::vector<API_Coord> ArcEdgePoints(const API_Coord& a, const API_Coord& b, double angle, double step) {
  const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
  if (!std::isfinite(angle) || chord < kTiny || std::fabs(angle) < kTiny || std::fabs(angle) >= GS::TwoPi) return {b};
  // The centre lies on the chord's bisector, to the left for a counter-clockwise arc.
  const double toCentre = chord / 2 / std::tan(angle / 2);
  const double cx = (a.x + b.x) / 2 - dy / chord * toCentre, cy = (a.y + b.y) / 2 + dx / chord * toCentre;
  const int n = ArcChordCount(angle, step);
  const double a0 = std::atan2(a.y - cy, a.x - cx), r = std::hypot(a.x - cx, a.y - cy);
  std::vector<API_Coord> out;
  out.reserve(size_t(n));
  for (int i = 1; i < n; ++i) {
    const double t = a0 + angle * i / n;
    out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  out.push_back(b);
  return out;
}

}  // namespace SpHost
