// Small 2D angle and distance functions. Degrees are the user-facing unit
// (dialogs, data files, parameters); geometry works in radians.
#pragma once
#include <cstddef>

struct KlgeoPoint {
  double x = 0, y = 0;
};

// Degrees normalised into [0, 360), then radians.
double DegToRad(double degrees);
// Radians to degrees, not normalised.
double RadToDeg(double radians);
// Difference of two directions in degrees, in [0, 180].
double AngleDiffDeg(double a, double b);
// Direction from p to q in degrees, in [0, 360).
double PointAngleDeg(const KlgeoPoint& p, const KlgeoPoint& q);
double PointDist(const KlgeoPoint& p, const KlgeoPoint& q);
double DistXY(double x1, double y1, double x2, double y2);
// Moves p by `distance` in the direction `degrees`; gives p.
KlgeoPoint& OffsetPointByAngle(KlgeoPoint& p, double distance, double degrees);
// Exchanges two byte ranges of `length` bytes.
void SwapBytes(void* a, void* b, size_t length);

// The angle every layer takes for "the same direction": two unit directions are
// parallel when the angle between them is below one degree. One copy of its sine and
// cosine, so that the test made in one place (a nail row along a stud, a cut along a
// face, a view along an element) agrees with the same test made in another.
constexpr double kSinOneDegree = 0.01745240643728351;
constexpr double kCosOneDegree = 0.9998476951563913;
