// CLine2D: a 2D segment that is also used as its infinite line. Every derived
// quantity (direction, box, slope and intercept, length and its inverse) is cached
// by Set, so measuring points against a line costs a few multiplications.
//
// Invariant: after Set, dx/dy, the box, slope, intercept, length and invLength
// describe (x1, y1)-(x2, y2); invLength is exactly 1 for a line of length <= 1e-5.
// "Position" is the distance from the start along the direction; "distance" is the
// perpendicular distance, negative on the left of the direction of travel.
#pragma once

#include "KlgeoPoly/Angles.hpp"  // kCosOneDegree: directions closer than this are parallel for ProjectCollinear

struct CLine2D {
  // Below this a line counts as a point and a coordinate difference as zero.
  static constexpr double kLenEps = 1e-5;
  // Slope standing in for a vertical line: the largest double below 100000.
  static constexpr double kVerticalSlope = 99999.99999999999;
  // Slopes closer than this are parallel for IntersectLines.
  static constexpr double kSlopeEps = 1e-4;

  double x1 = 0, y1 = 0;
  double x2 = 0, y2 = 0;
  double dx = 0, dy = 0;
  bool vertical = true;
  double minX = 0, maxX = 0;
  double minY = 0, maxY = 0;
  double slope = kVerticalSlope;
  double intercept = 0;
  double length = 0;
  double invLength = 1;

  bool Set(double ax, double ay, double bx, double by);
  bool SetXY(double ax, double ay, double bx, double by) { return Set(ax, ay, bx, by); }

  double Ux() const { return dx * invLength; }
  double Uy() const { return dy * invLength; }

  void PointAt(double t, double& x, double& y) const;
  double Project(double px, double py, bool clamp, double* position = nullptr) const;
  void ExtendToInclude(double t);
  void ExtendEnds(double a, double b);
  void GetStripBounds(double h, double& xMin, double& yMin, double& xMax, double& yMax) const;
  bool IntersectLines(const CLine2D& other, double& x, double& y) const;
  bool Intersect(const CLine2D& other, double* position, double* px, double* py, bool withinBoth,
                 bool signedPosition) const;
  // Points go to pts[0..1] as (x, y) pairs: pts[0], pts[1] is the first point.
  int IntersectCircle(double cx, double cy, double r, double* pts, bool strictlyInside) const;
  bool ProjectCollinear(const CLine2D& other, double tol);
  bool CollinearOverlap(const CLine2D& other, double tol, double* overlap, bool acceptDisjoint);
};
