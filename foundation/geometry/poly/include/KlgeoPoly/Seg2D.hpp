// Seg2D: one straight edge or segment as plain coordinates, start to end.
#pragma once

struct Seg2D {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  // Direction from start to end in degrees, in [0, 360).
  double AngleDeg() const;
  // Directions within `tolDeg` degrees; with oppositeAllowed, also opposite
  // directions, which set *opposite.
  bool IsParallel(const Seg2D& other, bool oppositeAllowed, bool* opposite, double tolDeg) const;
};

// Axis-parallel box {minimum x, minimum y, maximum x, maximum y}.
struct KlgeoBox {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
