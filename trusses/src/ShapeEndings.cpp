// The rafter-end builders of the shape computation (ShapeEndings.hpp). Each builds its
// points from the tip E at the end of the rafter's top edge, the rafter depth d, the
// ending shape and the drip groove. Ending shapes: 0 a cut square to the rafter of
// end1, then horizontal to the underside; 1 a plumb cut of end1, then horizontal; 2 a
// plumb cut of end1, then a cut end2 long to the underside; 3 a plumb cut; 4 a cut
// square to the rafter; 5 a cut at `angle` of square depth end1, then end2 along the
// underside.
#include "ShapeEndings.hpp"

#include <algorithm>
#include <cmath>

namespace trussshape {

namespace {

using Point = STrussOutline::Point;

// Slopes not above this (radians) are level: the level fallbacks of shapes 0 and 1.
constexpr double kLevelSlope = 1e-5;
// Sines of a drip angle not above this are taken as this fallback instead (a level
// groove): the eaves use 1.0, the top ending sin 1 degree.
constexpr double kFlatDripSine = 1e-5;
constexpr double kEaveDripFallback = 1.0;
constexpr double kTopDripFallback = 0.017453;
// A groove shallower than this is not cut.
constexpr double kMinDripDepth = 1e-5;
// A rafter shallower than this has no end to shape.
constexpr double kMinDepth = 1e-5;

Point Add(Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

// The ending shape in force: the record's when the side's flag is set, else a square cut.
Int32 EndingType(UInt8 has, const CFrameTrussShape::SEnding& e) { return has != 0 ? e.type : kEndingSquare; }

// The drip groove's quantities: q = g tan(angle), l = start + sqrt(q^2 + g^2) / sin(angle).
struct SDrip {
  bool cut = false;
  double g = 0, ds = 0, q = 0, l = 0;
};
SDrip Drip(const CFrameTrussShape::SEnding& e, double fallbackSine) {
  SDrip d;
  d.g = e.dripdepth;
  d.ds = e.dripstart;
  const double delta = e.dripangle * kDegree;
  d.q = d.g * std::tan(delta);
  double sigma = std::sin(delta);
  if (!(std::fabs(sigma) > kFlatDripSine)) sigma = fallbackSine;
  d.l = d.ds + std::sqrt(d.q * d.q + d.g * d.g) / sigma;
  d.cut = e.hasdrip != 0 && d.g > kMinDripDepth;
  return d;
}

}  // namespace

double AngledCutRun(double d, double c, double slope, double e1, double e2) {
  const double k = d / c - e1;
  const double a = 1 + slope * slope;
  const double disc = slope * slope * k * k - a * (k * k - e2 * e2);
  return (slope * k + (disc > 0 ? std::sqrt(disc) : 0.0)) / a;
}

std::vector<Point> BuildLeftEaveEnding(const CFrameTrussShape& shape, const SRafter& r, double u, double x0,
                                       double yTop) {
  std::vector<Point> pts;
  const double d = r.depth;
  if (!(shape.eaveleft > 0) || !(d > kMinDepth)) return pts;
  const CFrameTrussShape::SEnding& e = shape.left;
  const double e1 = e.end1, e2 = e.end2, phi = e.angle * kDegree;
  const double sA = r.s, cA = r.c, tA = r.t;
  const Point E{x0 - u, yTop - u * tA};
  const Point F = Add(E, d * sA, -d * cA);
  pts.push_back(E);
  const bool level = !(std::fabs(r.angle) > kLevelSlope);
  switch (EndingType(shape.hasrafterendingleft, e)) {
    case kEndingPlumbSquare: {
      const Point P1 = Add(E, e1 * sA, -e1 * cA);
      const double k0 = level ? d - e1 : (d - e1) / sA;
      pts.push_back(P1);
      pts.push_back(Add(P1, k0, 0));
      break;
    }
    case kEndingPlumbLevel: {
      const Point P1 = Add(E, 0, -e1);
      const double k1 = level ? d / cA - e1 : (d / cA - e1) / tA;
      pts.push_back(P1);
      pts.push_back(Add(P1, k1, 0));
      break;
    }
    case kEndingPlumbAngled: {
      const double run = AngledCutRun(d, cA, tA, e1, e2);
      pts.push_back(Add(E, 0, -e1));
      pts.push_back({E.x + run, E.y - d / cA + run * tA});
      break;
    }
    case kEndingPlumb:
      pts.push_back({E.x, E.y - d / cA});
      break;
    case kEndingSquare:
      pts.push_back(F);
      break;
    case kEndingAngled: {
      const double L = e1 / std::sin(phi), psi = GS::HalfPi + r.angle - phi;
      pts.push_back({std::min(E.x + L * std::sin(psi), x0), E.y - L * std::cos(psi)});
      pts.push_back(Add(F, e2 * cA, e2 * sA));
      break;
    }
    default:
      break;
  }
  const SDrip g = Drip(e, kEaveDripFallback);
  if (g.cut) {
    pts.push_back(Add(F, g.ds * cA, g.ds * sA));
    pts.push_back(Add(E, (d - g.g) * sA + (g.q + g.ds) * cA, -(d - g.g) * cA + (g.q + g.ds) * sA));
    pts.push_back(Add(F, g.l * cA, g.l * sA));
  }
  pts.push_back({x0, yTop - d / cA});
  return pts;
}

std::vector<Point> BuildRightEaveEnding(const CFrameTrussShape& shape, const SRafter& r, double u, double x1,
                                        double yTop) {
  std::vector<Point> pts;
  const double d = r.depth;
  if (!(shape.eaveright > 0) || !(d > kMinDepth)) return pts;
  const CFrameTrussShape::SEnding& e = shape.right;
  const double e1 = e.end1, e2 = e.end2, phi = e.angle * kDegree;
  const double sB = r.s, cB = r.c, tB = r.t;
  const Point E{x1 + u, yTop - u * tB};
  const Point F = Add(E, -d * sB, -d * cB);
  pts.push_back({x1, yTop - d / cB});
  const SDrip g = Drip(e, kEaveDripFallback);
  if (g.cut) {
    pts.push_back(Add(F, -g.l * cB, g.l * sB));
    pts.push_back(Add(E, -(d - g.g) * sB - (g.q + g.ds) * cB, -(d - g.g) * cB + (g.q + g.ds) * sB));
    pts.push_back(Add(F, -g.ds * cB, g.ds * sB));
  }
  const bool level = !(std::fabs(r.angle) > kLevelSlope);
  switch (EndingType(shape.hasrafterendingright, e)) {
    case kEndingPlumbSquare: {
      const Point P1 = Add(E, -e1 * sB, -e1 * cB);
      const double k0 = level ? d - e1 : (d - e1) / sB;
      pts.push_back(Add(P1, -k0, 0));
      pts.push_back(P1);
      break;
    }
    case kEndingPlumbLevel: {
      const double k1 = level ? d - e1 : (d / cB - e1) / tB;
      pts.push_back({E.x - k1, E.y - e1});
      pts.push_back({E.x, E.y - e1});
      break;
    }
    case kEndingPlumbAngled: {
      const double run = AngledCutRun(d, cB, tB, e1, e2);
      pts.push_back({E.x - run, E.y - d / cB + run * tB});
      pts.push_back({E.x, E.y - e1});
      break;
    }
    case kEndingPlumb:
      pts.push_back({E.x, E.y - d / cB});
      break;
    case kEndingSquare:
      pts.push_back(F);
      break;
    case kEndingAngled: {
      const double L = e1 / std::sin(phi), psi = GS::HalfPi + r.angle - phi;
      pts.push_back({std::max(F.x - e2 * cB, x1), F.y + e2 * sB});
      pts.push_back({E.x - L * std::sin(psi), E.y - L * std::cos(psi)});
      break;
    }
    default:
      break;
  }
  pts.push_back(E);
  return pts;
}

std::vector<Point> BuildTopEnding(const CFrameTrussShape& shape, const SRafter& left, const SRafter& right, double u,
                                  double w, double yA, double yB) {
  std::vector<Point> pts;
  if (!(shape.eavetop > 0)) return pts;
  const CFrameTrussShape::SEnding& e = shape.top;
  const double d = shape.eaver3, e1 = e.end1, e2 = e.end2, phi = e.angle * kDegree;
  const Int32 type = EndingType(shape.hasrafterendingtop, e);
  const SDrip g = Drip(e, kTopDripFallback);
  if (yA > yB) {
    // The left roof is the higher one and overhangs to the right.
    const double sA = left.s, cA = left.c, tA = left.t;
    const bool level = !(std::fabs(left.angle) > kLevelSlope);
    const Point E{w + u, yA + u * tA};
    const Point F = Add(E, d * sA, -d * cA);
    pts.push_back({w, yB});
    pts.push_back({w, yA - d / cA});
    if (g.cut) {
      pts.push_back(Add(F, -g.l * cA, -g.l * sA));
      pts.push_back(Add(E, (d - g.g) * sA - (g.q + g.ds) * cA, -(d - g.g) * cA - (g.q + g.ds) * sA));
      pts.push_back(Add(F, -g.ds * cA, -g.ds * sA));
    }
    if (d > kMinDepth) {
      switch (type) {
        case kEndingPlumbSquare: {
          const double k0 = level ? -(d - e1) : (d - e1) / sA;
          pts.push_back({E.x + e1 * sA + k0, E.y - e1 * cA});
          pts.push_back({E.x + e1 * sA, E.y - e1 * cA});
          break;
        }
        case kEndingPlumbLevel:
          pts.push_back({E.x + (d / cA - e1) / tA, E.y - e1});
          pts.push_back({E.x, E.y - e1});
          break;
        case kEndingPlumbAngled: {
          // The underside falls away from the tip: going back towards the step by
          // run it lies run tan(A) lower.
          const double run = AngledCutRun(d, cA, -tA, e1, e2);
          pts.push_back({E.x - run, E.y - d / cA - run * tA});
          pts.push_back({E.x, E.y - e1});
          break;
        }
        case kEndingPlumb:
          pts.push_back({E.x, E.y - d / cA});
          break;
        case kEndingSquare:
          pts.push_back(F);
          break;
        case kEndingAngled: {
          const double L = e1 / std::sin(phi), psi = GS::HalfPi - left.angle - phi;
          pts.push_back(Add(F, -e2 * cA, -e2 * sA));
          pts.push_back({E.x - L * std::sin(psi), E.y - L * std::cos(psi)});
          break;
        }
        default:
          break;
      }
    }
    pts.push_back(E);
    return pts;
  }
  // The right roof is the higher one and overhangs to the left.
  const double sB = right.s, cB = right.c, tB = right.t;
  const bool level = !(std::fabs(right.angle) > kLevelSlope);
  const Point E{w - u, yB + u * tB};
  const Point F = Add(E, -d * sB, -d * cB);
  if (d > kMinDepth) {
    pts.push_back(E);
    switch (type) {
      case kEndingPlumbSquare: {
        const Point P1 = Add(E, -e1 * sB, -e1 * cB);
        pts.push_back(P1);
        pts.push_back(level ? Add(P1, d - e1, 0) : Add(P1, -(d - e1) / sB, 0));
        break;
      }
      case kEndingPlumbLevel:
        pts.push_back({E.x, E.y - e1});
        pts.push_back(level ? Point{E.x + d - e1, E.y - e1} : Point{E.x - (d / cB - e1) / tB, E.y - e1});
        break;
      case kEndingPlumbAngled: {
        const double run = AngledCutRun(d, cB, -tB, e1, e2);
        pts.push_back({E.x, E.y - e1});
        pts.push_back({E.x + run, E.y - d / cB - run * tB});
        break;
      }
      case kEndingPlumb:
        pts.push_back({E.x, E.y - d / cB});
        break;
      case kEndingSquare:
        pts.push_back(F);
        break;
      case kEndingAngled: {
        const double L = e1 / std::sin(phi), psi = GS::HalfPi - right.angle - phi;
        pts.push_back({E.x + L * std::sin(psi), E.y - L * std::cos(psi)});
        pts.push_back(Add(F, e2 * cB, -e2 * sB));
        break;
      }
      default:
        break;
    }
  }
  if (g.cut) {
    pts.push_back(Add(F, g.ds * cB, -g.ds * sB));
    pts.push_back(Add(E, -(d - g.g) * sB + (g.q + g.ds) * cB, -(d - g.g) * cB - (g.q + g.ds) * sB));
    pts.push_back(Add(F, g.l * cB, -g.l * sB));
  }
  pts.push_back({w, yB - d / cB});
  pts.push_back({w, yA});
  return pts;
}

}  // namespace trussshape
