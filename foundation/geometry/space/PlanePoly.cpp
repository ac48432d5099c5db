// Plane polygon: its frame, the conversions between world and plane
// coordinates, and the moves that keep the outline in place.
#include "KlgeoSpace/PlanePoly.hpp"

#include <cmath>
#include <utility>

#include "GSRoot/RealMath.hpp"
#include "Geometry3D/Geometry3D.hpp"

void CPlanePoly::Clear() {
  outline.Clear();
  plane = PlaneEq{};
  xAxis = Sector3D{};
  yAxis = Sector3D{};
  width = 0;
  height = 0;
}

void CPlanePoly::SetFrame(const PlaneEq& e, const Vec3D& x, const Vec3D& y, const Vec3D& origin) {
  plane = e;
  xAxis = Sector3D{origin, origin + x};
  yAxis = Sector3D{origin, origin + y};
}

bool CPlanePoly::Set(const PlaneEq& e, const Vec3D& x, const Vec3D& y, const Vec3D& origin,
                     const CklgeoPoly& poly) {
  SetFrame(e, x, y, origin);
  return outline.Assign(poly);
}

bool CPlanePoly::SetRect(const PlaneEq& e, const Vec3D& x, const Vec3D& y, const Vec3D& origin, double w,
                         double h) {
  SetFrame(e, x, y, origin);
  width = w;
  height = h;
  return outline.SetRect(0, 0, w, h);
}

void CPlanePoly::PlaneToWorld(double x, double y, Vec3D* out) const {
  *out = Origin() + XDir() * x + YDir() * y;
}

Vec3D CPlanePoly::PlaneToWorld(double x, double y) const {
  Vec3D p;
  PlaneToWorld(x, y, &p);
  return p;
}

namespace {

// Signed distance from the axis origin of p's foot on the axis line: negative
// when the foot lies behind the origin, exactly 0 near the origin or for an
// axis too short to give a direction.
double AxisCoord(const Sector3D& axis, const Vec3D& p) {
  const Vec3D dir = axis.c2 - axis.c1;
  const double axisLen = dir.Length();
  if (axisLen < kSpaceLengthEps) return 0.0;
  const Vec3D foot = Geometry::CoordProjSector3D(axis, p);
  const Vec3D off = foot - axis.c1;
  const double dist = off.Length();
  if (dist < kSpaceLengthEps) return 0.0;
  // Behind the origin the unit offset and the unit axis cancel out.
  const Vec3D sum = off * (1.0 / dist) + dir * (1.0 / axisLen);
  const bool behind = std::abs(sum.x) + std::abs(sum.y) + std::abs(sum.z) < kSpaceShortSegment;
  return behind ? -dist : dist;
}

}  // namespace

void CPlanePoly::InPlaneCoords(const Vec3D& p, double* x, double* y) const {
  *x = AxisCoord(xAxis, p);
  *y = AxisCoord(yAxis, p);
}

void CPlanePoly::WorldToPlane(const Vec3D& p, double* x, double* y) const {
  Vec3D onPlane;
  ProjectPointToPlane(&onPlane, p, plane);
  InPlaneCoords(onPlane, x, y);
}

void CPlanePoly::DirToLocal(Vec3D* v) const {
  *v = Vec3D{XDir().Dot(*v), YDir().Dot(*v), Normal().Dot(*v)};
}

void CPlanePoly::DirToWorld(Vec3D* v) const { *v = XDir() * v->x + YDir() * v->y + Normal() * v->z; }

double CPlanePoly::DistToPoint3D(const Vec3D& p) const {
  const double g = plane.SignedDistance(p);
  double x, y;
  InPlaneCoords(p - Normal() * g, &x, &y);
  const double m = outline.DistToPoint(x, y, false);
  return std::sqrt(m * m + g * g);
}

void CPlanePoly::PlaneThroughLine(PlaneEq* out, const Vec3D& p, double x1, double y1, double x2,
                                  double y2) const {
  // The line's right-hand normal (sin θ, −cos θ) in plane coordinates, taken to
  // 3D on the axes: perpendicular to both the line and n, whichever hand the
  // axes form with n. A line of no length counts as running along X.
  const double theta = std::atan2(y2 - y1, x2 - x1);
  Geometry::SetUpGenPlane(out, p, XDir() * std::sin(theta) - YDir() * std::cos(theta));
}

void CPlanePoly::MoveAlong(const Vec3D& v, double s) {
  const Vec3D step = v * s;
  xAxis.c1 += step;
  xAxis.c2 += step;
  yAxis.c1 += step;
  yAxis.c2 += step;
  Geometry::SetUpGenPlane(&plane, xAxis.c1, Normal());
}

bool CPlanePoly::Rotate90() {
  const Vec3D x = XDir(), y = YDir();
  const Vec3D origin = Origin() + x * width;
  xAxis = Sector3D{origin, origin + y};
  yAxis = Sector3D{origin, origin - x};
  // The plane turns by −90° under the points: (x, y) → (y, width − x). Arcs turn
  // with them (centre the same way, angles by −π/2, direction kept), so that an
  // outline with arcs still describes the same shape.
  for (CklgeoVertex& v : outline.vertices) {
    if (v.status & PGEdgeSentinel) break;
    const double px = v.x;
    v.x = v.y;
    v.y = width - px;
    if (v.status & PGEdgeArc) {
      const double cx = v.cx;
      v.cx = v.cy;
      v.cy = width - cx;
      v.fi1 -= GS::HalfPi;
      v.fi2 -= GS::HalfPi;
    }
  }
  std::swap(width, height);
  if (outline.vertices.empty()) return true;
  return outline.Finish();
}
