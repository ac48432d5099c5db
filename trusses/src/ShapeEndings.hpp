// The three rafter-end builders of the shape computation (ShapeEndings.cpp). Internal
// to sp_trusses.
#pragma once
#include <vector>

#include "GSRoot/RealMath.hpp"
#include "Trusses/ShapeCompute.hpp"

namespace trussshape {

// Degrees to radians: the record's angles are in degrees.
constexpr double kDegree = GS::Pi / 180.0;

// One rafter: its slope (radians) with sine, cosine and tangent, and its depth
// square to the rafter.
struct SRafter {
  double angle, s, c, t;
  double depth;
};

// The ending of the rafter over the left eave: tip, cut, drip groove and the point
// where the underside meets the side line x0. No points unless "eaveleft" is above 0
// and the rafter has depth.
std::vector<STrussOutline::Point> BuildLeftEaveEnding(const CFrameTrussShape& shape, const SRafter& rafter, double u,
                                                      double x0, double yTop);
// The mirror image over the right eave, in contour order (side point first, tip last).
std::vector<STrussOutline::Point> BuildRightEaveEnding(const CFrameTrussShape& shape, const SRafter& rafter, double u,
                                                       double x1, double yTop);
// The end of the higher rafter over a clerestory's step at x = w, where the left roof
// stands at yA and the right one at yB; depth "eaver3".
std::vector<STrussOutline::Point> BuildTopEnding(const CFrameTrussShape& shape, const SRafter& left,
                                                 const SRafter& right, double u, double w, double yA, double yB);

// The horizontal run e of an angled cut (ending shape 2) that leaves the plumb cut
// of e1 below the tip and reaches the underside after a cut exactly e2 long. The
// underside lies d / c below the tip at the plumb line and rises by slope per unit
// of e away from the tip: with k = d / c - e1, e is the larger root of
// e^2 + (slope e - k)^2 = e2^2; where e2 is too short for a root the vertex of the
// parabola is taken.
double AngledCutRun(double d, double c, double slope, double e1, double e2);

}  // namespace trussshape
