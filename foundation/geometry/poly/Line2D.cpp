// CLine2D: cached segment measures, projections and intersections.
#include "KlgeoPoly/Line2D.hpp"

#include <algorithm>
#include <cmath>

#include "GSRoot/RealMath.hpp"

namespace {
// Keeps a directed segment with the measures derived from it and answers projection, strip and
// intersection questions from them. Set derives these fields together, so the methods that move an
// end go through it instead of writing coordinates. Project measures a position as the distance
// from the first end along the direction, negative behind that end, and the circle and
// collinearity methods build on it. Vertical lines take branches of their own, because y = slope *
// x + intercept cannot describe them.
constexpr double kPi = GS::Pi;
// P lies on the left when its angle from the direction is below 3/4 pi.
constexpr double kLeftLimit = 2.356194490192345;
// Slopes beyond this are taken as vertical by IntersectCircle.
constexpr double kSteepSlope = 1e10;
// Discriminant window of a touching circle.
constexpr double kTouchLow = -2e-5;

int Sgn(double v) { return std::fabs(v) < CLine2D::kLenEps ? 0 : (v < 0 ? -1 : 1); }
}  // namespace

// A segment no longer than kLenEps yields false, but its fields are still filled. Its invLength is
// 1, which avoids dividing by zero and keeps products such as dy * invLength near zero.
bool CLine2D::Set(double ax, double ay, double bx, double by) {
  x1 = ax;
  y1 = ay;
  x2 = bx;
  y2 = by;
  dx = bx - ax;
  dy = by - ay;
  minX = std::min(ax, bx);
  maxX = std::max(ax, bx);
  minY = std::min(ay, by);
  maxY = std::max(ay, by);
  vertical = std::fabs(dx) < kLenEps;
  if (vertical) {
    intercept = 0;
    slope = dy < 0 ? -kVerticalSlope : kVerticalSlope;
  } else {
    slope = dy / dx;
    intercept = y1 - slope * x1;
  }
  length = std::sqrt(dx * dx + dy * dy);
  if (length > kLenEps) {
    invLength = 1 / length;
    return true;
  }
  invLength = 1;
  return false;
}

void CLine2D::PointAt(double t, double& x, double& y) const {
  x = x1 + t * Ux();
  y = y1 + t * Uy();
}

// Returns the distance to the line, negative on the left. For the line (0,0)-(10,0), the point
// (3,2) has its foot at (3,0) and an angle of pi/2, giving -2; (3,-2) has 3/2 pi, giving 2.
// Clamping changes the distance only: position and side still come from the unclamped foot.
double CLine2D::Project(double px, double py, bool clamp, double* position) const {
  double fx, fy;
  if (vertical) {
    fx = x1;
    fy = py;
  } else if (std::fabs(slope) < kLenEps) {
    fx = px;
    fy = y1;
  } else {
    // Equates the line with the perpendicular through P, y = py - (x - px) / slope. The division
    // is why nearly horizontal lines are handled before.
    fx = (py + px / slope - intercept) / (slope + 1 / slope);
    fy = slope * fx + intercept;
  }
  double cx = fx, cy = fy;
  if (clamp) {
    if (vertical) {
      cy = std::clamp(py, minY, maxY);
    } else if (std::fabs(slope) < kLenEps) {
      cx = std::clamp(px, minX, maxX);
    } else if (Sgn(fx - x1) != Sgn(dx)) {
      cx = x1;
      cy = y1;
    } else if (std::fabs(fx - x1) > std::fabs(dx)) {
      cx = x2;
      cy = y2;
    }
  }
  if (position != nullptr) {
    const double ox = fx - x1, oy = fy - y1;
    double pos = std::hypot(ox, oy);
    if (pos >= kLenEps) {
      // Adds two unit vectors, to the foot and along the line. The sum is about 2 long when they
      // agree and about 0 when the foot lies behind the start.
      const double sx = ox / pos + Ux(), sy = oy / pos + Uy();
      if (std::hypot(sx, sy) < 0.1) pos = -pos;
    }
    *position = pos;
  }
  const double d = std::hypot(cx - px, cy - py);
  if (d < kLenEps) return 0;
  double phi = std::atan2(dy, dx);
  double psi = std::atan2(py - fy, px - fx);
  if (phi < 0) phi += 2 * kPi;
  if (psi < 0) psi += 2 * kPi;
  double delta = psi - phi;
  if (delta < 0) delta += 2 * kPi;
  return delta < kLeftLimit ? -d : d;
}

// A t between 0 and length leaves both ends where they are.
void CLine2D::ExtendToInclude(double t) {
  double ax = x1, ay = y1, bx = x2, by = y2;
  if (t < 0)
    PointAt(t, ax, ay);
  else if (t > length)
    PointAt(t, bx, by);
  Set(ax, ay, bx, by);
}

// Both shifts run along the direction, so a negative a and a positive b lengthen the segment. With
// length 10, shifts of -2 and 3 give 15.
void CLine2D::ExtendEnds(double a, double b) {
  const double ux = Ux(), uy = Uy();
  Set(x1 + a * ux, y1 + a * uy, x2 + b * ux, y2 + b * uy);
}

// The strip reaches h to each side but not past the ends: (0,0)-(10,0) with h = 1 gives x 0 to 10
// and y -1 to 1.
void CLine2D::GetStripBounds(double h, double& xMin, double& yMin, double& xMax, double& yMax) const {
  const double nx = h * Uy(), ny = -h * Ux();
  const double xs[4] = {x1 + nx, x1 - nx, x2 + nx, x2 - nx};
  const double ys[4] = {y1 + ny, y1 - ny, y2 + ny, y2 - ny};
  xMin = *std::min_element(xs, xs + 4);
  xMax = *std::max_element(xs, xs + 4);
  yMin = *std::min_element(ys, ys + 4);
  yMax = *std::max_element(ys, ys + 4);
}

bool CLine2D::IntersectLines(const CLine2D& o, double& x, double& y) const {
  // Opposite vertical lines have slopes of opposite sign, so the slope difference alone would not
  // show them as parallel. Coincident lines also end here, with x and y unwritten.
  if (std::fabs(slope - o.slope) < kSlopeEps || (vertical && o.vertical)) return false;
  if (vertical) {
    x = x1;
    y = o.slope * x + o.intercept;
    return true;
  }
  x = o.vertical ? o.x1 : (o.intercept - intercept) / (slope - o.slope);
  y = slope * x + intercept;
  return true;
}

// Position is -1 for parallel lines. With withinBoth, a false result can still come with the point
// and position written, when the lines meet outside a segment.
bool CLine2D::Intersect(const CLine2D& o, double* position, double* px, double* py, bool withinBoth,
                        bool signedPosition) const {
  if (position != nullptr) *position = -1;
  double x, y;
  if (!IntersectLines(o, x, y)) return false;
  if (px != nullptr) *px = x;
  if (py != nullptr) *py = y;
  if (position != nullptr) {
    if (signedPosition)
      Project(x, y, false, position);
    else
      *position = std::hypot(x - x1, y - y1);
  }
  if (!withinBoth) return true;
  auto inBox = [&](const CLine2D& l) {
    return x >= l.minX - kLenEps && x <= l.maxX + kLenEps && y >= l.minY - kLenEps && y <= l.maxY + kLenEps;
  };
  return inBox(*this) && inBox(o);
}

// Solves the quadratic of the infinite line and the circle. For (0,0)-(10,0) and a circle at (5,0)
// with r = 3, a = 1, b = -10 and c = 16 give a discriminant of 36 and x = 8 and 2.
int CLine2D::IntersectCircle(double cx, double cy, double r, double* pts, bool strictlyInside) const {
  double p[4];
  int count;
  if (vertical || std::fabs(slope) > kSteepSlope) {
    if (!(cx - r - kLenEps < x1 && x1 < cx + r + kLenEps)) return 0;
    const double f = -2 * cy;
    const double disc = f * f - 4 * ((x1 - cx) * (x1 - cx) + cy * cy - r * r);
    if (disc <= kTouchLow) return 0;
    if (disc < kLenEps) {
      p[0] = x1;
      p[1] = cy;
      count = 1;
    } else {
      const double s = std::sqrt(disc);
      p[0] = x1;
      p[1] = (-f + s) / 2;
      p[2] = x1;
      p[3] = (-f - s) / 2;
      count = 2;
    }
  } else {
    const double a = slope * slope + 1;
    const double b = 2 * slope * intercept - 2 * cx - 2 * slope * cy;
    const double c = cx * cx - 2 * intercept * cy + cy * cy + intercept * intercept - r * r;
    const double disc = b * b - 4 * a * c;
    if (disc <= kTouchLow) return 0;
    if (disc < kLenEps) {
      p[0] = -b / (2 * a);
      p[1] = slope * p[0] + intercept;
      count = 1;
    } else {
      const double s = std::sqrt(disc);
      p[0] = (-b + s) / (2 * a);
      p[1] = slope * p[0] + intercept;
      p[2] = (-b - s) / (2 * a);
      p[3] = slope * p[2] + intercept;
      count = 2;
    }
  }
  // Orders the points by distance from the segment's start, so the example's x = 2 comes first.
  if (count == 2 && std::hypot(p[2] - x1, p[3] - y1) < std::hypot(p[0] - x1, p[1] - y1)) {
    std::swap(p[0], p[2]);
    std::swap(p[1], p[3]);
  }
  // Without pts the count is that of the infinite line, even if strictlyInside is set. Otherwise
  // pts needs room for four doubles.
  if (pts == nullptr) return count;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (strictlyInside) {
      double pos;
      Project(p[2 * i], p[2 * i + 1], false, &pos);
      if (pos < kLenEps || pos > length - kLenEps) continue;
    }
    pts[2 * kept] = p[2 * i];
    pts[2 * kept + 1] = p[2 * i + 1];
    ++kept;
  }
  return kept;
}

// Replaces this segment by the other's projection onto it, keeping this direction. With length 10
// and projected ends at 4 and 15, it then runs from 4 to 15, so it can shrink as well as grow.
// Segments that only touch at an end are refused.
bool CLine2D::ProjectCollinear(const CLine2D& o, double tol) {
  if (std::fabs(Ux() * o.Ux() + Uy() * o.Uy()) < kCosOneDegree) return false;
  double p1, p2;
  if (std::fabs(Project(o.x1, o.y1, false, &p1)) > tol) return false;
  if (std::fabs(Project(o.x2, o.y2, false, &p2)) > tol) return false;
  if (p1 > p2) std::swap(p1, p2);
  if (p1 > length - kLenEps || p2 < kLenEps) return false;
  ExtendEnds(p1, p2 - length);
  return true;
}

// With overlap given, the line stays unchanged and the shared length is written; without it, the
// line grows to cover both segments.
bool CLine2D::CollinearOverlap(const CLine2D& o, double tol, double* overlap, bool acceptDisjoint) {
  double ax, ay, bx, by;
  if (std::fabs(o.Ux() - Ux()) < tol && std::fabs(o.Uy() - Uy()) < tol) {
    ax = o.x1, ay = o.y1, bx = o.x2, by = o.y2;
  } else if (std::fabs(o.Ux() + Ux()) < tol && std::fabs(o.Uy() + Uy()) < tol) {
    ax = o.x2, ay = o.y2, bx = o.x1, by = o.y1;
  } else {
    return false;
  }
  double f, g;
  if (std::fabs(Project(ax, ay, false, &f)) > tol) return false;
  Project(bx, by, false, &g);
  if (!acceptDisjoint && (f > length + tol || g < -tol)) return false;
  // With length 10, f = 6 and g = 14 give 4. An accepted disjoint pair gives a negative gap: f =
  // 12 and g = 15 give -2.
  if (overlap != nullptr) {
    *overlap = std::min(g, length) - std::max(f, 0.0);
  } else {
    ExtendEnds(std::min(f, 0.0), std::max(g, length) - length);
  }
  return true;
}
