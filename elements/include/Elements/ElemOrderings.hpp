// Small measures and orderings of element parts: where a custom corner starts on a
// layer's face, how far along a line a face plane lies, whether two plan segments
// run the same way, and the order of an element's plank kinds.
//
// Guarantees:
//   - the tolerant comparisons here answer "alike" questions only; a sort uses the
//     quantised key (PlankKindSortKey), a strict weak order, never these;
//   - every function is total: a parallel line, a short segment or an unknown
//     corner side gives its documented answer, never a division by zero.
#pragma once
#include <array>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "Geometry3D/Records3D.hpp"

// Corner sides of a corner record.
constexpr int kCornerLeft = 1;
constexpr int kCornerRight = 2;
constexpr int kCornerBottom = 3;
constexpr int kCornerTop = 4;
// A line within this of parallel to a plane (dot product of direction and normal)
// never meets it.
constexpr double kLinePlaneParallel = 1e-5;
// Segments shorter than this have no direction.
constexpr double kDirectionMinLength = 1e-5;
// Plank kind measures differing by no more than this are alike.
constexpr double kPlankKindTolerance = 5e-4;

// The start point and outward direction of a corner on a face of width a and height
// b (the face's own plane coordinates): left (1, and any value but 2, 3, 4) at
// (0, b/2) outwards (-1, 0); right (2) (a, b/2), (1, 0); bottom (3) (a/2, 0),
// (0, -1); top (4) (a/2, b), (0, 1).
void CornerSideStart(int side, double a, double b, double& x, double& y, double& dx, double& dy);

// The signed distance from start along the direction (unit) to where the line meets
// the plane; 0 when they do not meet (parallel within kLinePlaneParallel).
double DistanceAlongLineToPlane(const Geometry::Vector3<double>& start, const Geometry::Vector3<double>& direction,
                                const PlaneEq& plane);

// 1 when the segments run the same way (the sum of the absolute differences of
// their unit directions below the tolerance), -1 when opposite (the sum of the
// absolute sums below it), else 0. A segment shorter than kDirectionMinLength has
// the zero direction.
int CompareDirections2D(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2,
                        double by2, double tolerance);

// The eight measures of a plank kind, compared in groups of 2, 3 and 3.
using PlankKindMeasures = std::array<double, 8>;
// -1, 0 or 1: within each group in turn the first measure differing by more than
// kPlankKindTolerance decides (the group's last measure already at the
// tolerance); equal when no group decides.
int ComparePlankKinds(const PlankKindMeasures& a, const PlankKindMeasures& b);
// The measures on the grid of kPlankKindTolerance: comparing keys is a strict weak
// order, for sorting plank kinds.
std::array<Int64, 8> PlankKindSortKey(const PlankKindMeasures& measures);
