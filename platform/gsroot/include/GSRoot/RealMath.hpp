// Angles of the host's base library: pi, and the reduction of an angle to one turn.
// Every layer above takes pi and the reduction from here, so that two layers never
// disagree on where a turn ends.
#pragma once
#include <cmath>

namespace GS {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;
constexpr double HalfPi = 0.5 * Pi;

// The angle reduced into [0, 2 pi). An angle that lands within `snap` below 2 pi is
// taken as 0: rounding leaves a full turn a hair short of it, and such an angle
// means the start of the turn, not its end.
inline double ReduceAngle(double radians, double snap = 0.0) {
  double r = std::fmod(radians, TwoPi);
  if (r < 0) r += TwoPi;
  if (r >= TwoPi || TwoPi - r < snap) r = 0;  // fmod of a tiny negative adds up to 2 pi
  return r;
}

inline double DegreesToRadians(double degrees) { return degrees * (Pi / 180.0); }
inline double RadiansToDegrees(double radians) { return radians * (180.0 / Pi); }

}  // namespace GS
