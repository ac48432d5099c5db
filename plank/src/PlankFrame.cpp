/*
 * Does the geometry of a plank as a box: an axis from S to E along the middle of the bottom face,
 * unit directions X, Y and Z, and the sizes L, W and H. End cuts are handled by measuring along
 * the axis from the section's corners to a plane, which turns planes into angles and angles back
 * into planes. The free functions after the frame's methods place things in the drawing plane,
 * compare such planes, and work out camera angles and boxes. Nearly parallel cases are caught by
 * tolerances and reported through the return value, except that a missing or too steep drawing
 * plane throws when its system is requested.
 */
#include "Plank/PlankFrame.hpp"

#include <cmath>
#include <limits>

#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/RealMath.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/UiServices.hpp"
#include "KlgeoSpace/Space3D.hpp"

namespace {

// A line along the axis meets a plane only when it is not parallel to it.
constexpr double kParallelEps = 1e-5;
constexpr double kSameOriginEps = 0.0001;
// Below this length the sum of two unit axes is too short to give a reliable direction.
constexpr double kShortBisector = 0.00001;

FrameVec Rotate(const FrameVec& v, const FrameVec& axis, double angle) {
  return Geometry::TMRotateVect(v, axis, angle);
}

// How far from p along dir the plane lies (p + t·dir on the plane); false when parallel.
bool DistAlong(const PlaneEq& plane, const FrameVec& p, const FrameVec& dir, double& t) {
  // The rate at which the distance to the plane changes along dir; near zero the division below
  // would give a huge, meaningless t.
  const double nd = plane.Normal().Dot(dir);
  if (std::fabs(nd) < kParallelEps) return false;
  t = -plane.SignedDistance(p) / nd;
  return true;
}

PlaneEq PlaneAt(const FrameVec& point, const FrameVec& normal) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, point, normal);
  return plane;
}

FrameVec Unit(const FrameVec& v) {
  FrameVec u = v;
  NormalizeVec3(&u);
  return u;
}

}  // namespace

// The turn r sets the horizontal direction, t then tilts it and a rolls the section about the
// finished axis, so X must be final before Y is made. The extensions lengthen both ends: length 3,
// beg 0.1 and end 0.2 give L = 3.3, with S 0.1 before the given point.
CFramePlankFrame CFramePlankFrame::FromPlacement(double x, double y, double z, double length, double beg, double end,
                                                 double r, double t, double a, double w, double h) {
  CFramePlankFrame f;
  const FrameVec across{-std::sin(r), std::cos(r), 0.0};
  f.X = Unit(Rotate({std::cos(r), std::sin(r), 0.0}, across, -t));
  const FrameVec at{x, y, z};
  f.E = at + f.X * (length + end);
  f.S = at - f.X * beg;
  f.L = length + beg + end;
  f.Y = Unit(Rotate(across, f.X, -a));
  f.Z = Unit(f.X.Cross(f.Y));
  f.W = w;
  f.H = h;
  return f;
}

// Turning both X and Y leaves their cross product as it was, so Z still points to the same face
// and the frame stays right-handed.
void CFramePlankFrame::Reverse() {
  std::swap(S, E);
  X = -X;
  Y = -Y;
  Z = X.Cross(Y);
}

// Describes the same box as seen from another face, which becomes the new bottom. The source must
// be a different frame from this one, since its axes are still read after members here have
// changed. A number without a case gives a plain copy.
void CFramePlankFrame::ToSide(int n, const CFramePlankFrame& source) {
  *this = source;
  const CFramePlankFrame& o = source;
  switch (n) {
    case 1:
      S = o.S + o.Z * o.H;
      E = o.E + o.Z * o.H;
      Y = -o.Y;
      Z = -o.Z;
      break;
    case 2:
    case 4: {
      // Side 2 lies towards -Y and side 4 towards +Y. The axis moves to the middle of that face, Z
      // points into the body, and width and height change places.
      const double side = n == 2 ? -1.0 : 1.0;
      const FrameVec shift = o.Z * (o.H / 2) + o.Y * (side * o.W / 2);
      S = o.S + shift;
      E = o.E + shift;
      Y = o.Z * side;
      Z = o.Y * -side;
      W = o.H;
      H = o.W;
      break;
    }
    // The begin face becomes the bottom: the new axis runs up the old height, and the old length
    // becomes the height.
    case 5:
      X = o.Z;
      Z = o.X;
      Y = -o.Y;
      L = o.H;
      H = o.L;
      E = o.S + o.Z * o.H;
      break;
    default:
      break;
  }
}

void CFramePlankFrame::CrossPlaneAt(PlaneEq& plane, double d) const { plane = PlaneAt(S + X * d, X); }

// The corners go round the section: 0 top and 1 bottom on the -Y side, 2 bottom and 3 top on the
// +Y side.
void CFramePlankFrame::CornerPoint(const FrameVec& p, int n, FrameVec& out) const {
  const double y = n > 1 ? W / 2 : -W / 2;
  const double z = (n == 0 || n == 3) ? H : 0.0;
  out = p + Y * y + Z * z;
}

// Numbers outside 1 to 9 fall back to 8, the bottom centre, which is p itself: column 1 and row 2
// make both offsets zero.
void CFramePlankFrame::SideRefPoint(const FrameVec& p, int n, FrameVec& out) const {
  if (n < 1 || n > 9) n = 8;
  const int column = (n - 1) % 3;  // 0 left (+Y), 1 centre, 2 right
  const int row = (n - 1) / 3;     // 0 top, 1 middle, 2 bottom
  const double y = (1 - column) * W / 2;
  const double z = (2 - row) * H / 2;
  out = p + Y * y + Z * z;
}

// Measures how far the plane lies from the two bottom edges, turns that slant away about Z, then
// compares bottom and top for the second angle. With W = 0.1 and a - b = 0.1, alpha is -45
// degrees. If the plane runs along the axis the answer is false and the angles are left untouched.
bool CFramePlankFrame::EndPlaneAngles(const FrameVec& n, double& alpha, double& beta) const {
  const FrameVec back = -X;
  const PlaneEq p = PlaneAt(S, n);
  double a = 0, b = 0;
  if (!DistAlong(p, S - Y * (W / 2), back, a) || !DistAlong(p, S + Y * (W / 2), back, b)) return false;
  const double alpha0 = std::atan2(a - b, W);
  const PlaneEq turned = PlaneAt(S, Rotate(n, Z, alpha0));
  double c = 0, d = 0;
  const FrameVec right = S - Y * (W / 2);
  if (!DistAlong(turned, right, back, c) || !DistAlong(turned, right + Z * H, back, d)) return false;
  alpha = -alpha0;
  beta = -std::atan2(c - d, H);
  return true;
}

// When the angles cannot be found they stay zero, so the axes are still filled, from the plain
// section, and only the result tells of it.
bool CFramePlankFrame::EndPlaneAxes(const FrameVec& n, FrameVec& widthAxis, FrameVec& heightAxis,
                                    bool keepDirection) const {
  double alpha = 0, beta = 0;
  const bool ok = EndPlaneAngles(n, alpha, beta);
  widthAxis = Rotate(Y, Z, alpha);
  heightAxis = Rotate(Z, widthAxis, -beta);
  if (!keepDirection) widthAxis = -widthAxis;
  return ok;
}

bool CFramePlankFrame::AxisDistToPlane(const PlaneEq& plane, const FrameVec& p, double d, double& min,
                                       double& centre, double& max) const {
  const FrameVec dir = X * d;
  double t = 0;
  if (!DistAlong(plane, p, dir, t)) return false;
  centre = min = max = t * d;
  for (int corner = 0; corner < 4; ++corner) {
    FrameVec q;
    CornerPoint(p, corner, q);
    if (!DistAlong(plane, q, dir, t)) continue;
    min = std::min(min, t * d);
    max = std::max(max, t * d);
  }
  return true;
}

double CFramePlankFrame::MaxCornerDistToPlane(const FrameVec& n, bool atBegin) const {
  const FrameVec& end = atBegin ? S : E;
  const FrameVec out = atBegin ? -X : X;
  const PlaneEq plane = PlaneAt(end, n);
  bool found = false;
  double best = 0;
  for (int corner = 0; corner < 4; ++corner) {
    FrameVec q;
    CornerPoint(end, corner, q);
    double t = 0;
    if (!DistAlong(plane, q, out, t)) continue;
    best = found ? std::max(best, t) : t;
    found = true;
  }
  return best;
}

// The second angle turns about the already turned width axis, so the order of the rotations
// matters. The plane is then drawn back along the axis by the furthest corner's distance, so that
// this corner ends level with p.
void CFramePlankFrame::EndPlaneFromAngles(PlaneEq& plane, double alpha, double beta, int s,
                                          const FrameVec& p) const {
  const double sign = s < 0 ? -1.0 : 1.0;
  const FrameVec first = Rotate(X * sign, Z, alpha);
  const FrameVec turnedY = Rotate(Y, Z, alpha);
  const FrameVec n = Rotate(first, turnedY, beta);
  plane = PlaneAt(p, n);
  const double m = MaxCornerDistToPlane(n, s < 0);
  plane = PlaneAt(p - X * (m * sign), n);
}

// Here 90 degrees means a square cut: both angles are then zero after the shift. A positive c
// moves the plane into the plank. The result marks the end, 255 being -1 held in an unsigned char.
unsigned char CFramePlankFrame::EndPlaneFromAnglesAt(bool begin, PlaneEq& plane, double alpha, double beta,
                                                     double c, double dy, double dz) const {
  const FrameVec dir = begin ? -X : X;
  const double a = begin ? alpha - GS::HalfPi : GS::HalfPi - alpha;
  const double b = begin ? beta - GS::HalfPi : GS::HalfPi - beta;
  const FrameVec first = Rotate(dir, Z, a);
  const FrameVec n = Rotate(first, Rotate(Y, Z, a), -b);
  const FrameVec point = (begin ? S : E) - dir * c + Y * dy + Z * dz;
  plane = PlaneAt(point, n);
  return begin ? 255 : 1;
}

// The plane contains the bisector of the two axes and the line where the planks' upright middle
// planes meet. The bisector follows the mitre only when both axes point towards the joint or both
// away from it.
bool CFramePlankFrame::CalcMitrePlane(const CFramePlankFrame& other, PlaneEq& plane, FrameVec& point) const {
  PlaneEq mine = PlaneAt(S, Y);
  PlaneEq theirs = PlaneAt(other.S, other.Y);
  Sector3D line;
  FrameVec d;
  if (!IntersectPlanes(mine, theirs, &line, &d)) {
    // Planks in the same or parallel upright planes have no such line, so their mid-height planes
    // are used instead.
    mine = PlaneAt(S + Z * (H / 2), Z);
    theirs = PlaneAt(other.S + other.Z * (other.H / 2), other.Z);
    if (!IntersectPlanes(mine, theirs, &line, &d)) return false;
  }
  const Sector3D axis{S + Z * (H / 2), E + Z * (H / 2)};
  if (!IntersectSectorPlane(&point, axis, theirs)) return false;
  FrameVec u = X + other.X;
  if (u.Length() >= kShortBisector) NormalizeVec3(&u);
  plane = PlaneAt(point, Unit(u.Cross(d)));
  return true;
}

namespace {

// A plane that is too steep counts as none, because callers divide by c or drop points onto it
// vertically.
bool DrawingPlaneOf(const CFrameSettings& settings, PlaneEq& plane) {
  if (!settings.IsDrawingPlaneSet()) return false;
  const double* p = settings.DrawingPlane();
  plane.a = p[0];
  plane.b = p[1];
  plane.c = p[2];
  plane.d = p[3];
  return std::fabs(plane.c) >= kVerticalPlaneNormalZ;
}

}  // namespace

void GetDrawingPlaneSystem(const CFrameSettings& settings, CPlanePoly& system) {
  PlaneEq plane;
  Sector3D line;
  FrameVec x;
  PlaneEq upright;
  upright.b = 1.0;  // the vertical plane y = 0
  if (!DrawingPlaneOf(settings, plane) || !IntersectPlanes(plane, upright, &line, &x)) {
    kl::CAcadException bad("Bad drawing plane");
    bad.errorCode = kFrameError;
    throw bad;
  }
  // Pointing x towards +X makes the system independent of the direction in which the intersection
  // line came back. The origin lies on the plane above or below the world's zero point: z = 3 has
  // c = 1 and d = -3, giving height 3.
  if (x.x < 0) x = -x;
  FrameVec y;
  CrossProduct3D(plane.Normal(), x, &y, true);
  const FrameVec origin{0.0, 0.0, -plane.d / plane.c};
  system.SetRect(plane, x, y, origin, 1.0, 1.0);
}

// Moves p vertically and returns how far it went down, negative when it went up. Zero can also
// mean that there is no usable plane, and p then stays put.
double ProjectToDrawingPlane(const CFrameSettings& settings, FrameVec& p) {
  PlaneEq plane;
  if (!DrawingPlaneOf(settings, plane)) return 0.0;
  FrameVec on;
  if (!IntersectRayPlane(p, plane, {0.0, 0.0, -1.0}, &on)) return 0.0;
  const double down = p.z - on.z;
  p = on;
  return down;
}

// Both axes must agree within one degree; the shift between the origins is measured along the
// first system's axes.
bool IsSameDrawingPlane(const CPlanePoly& a, const CPlanePoly& b) {
  const FrameVec ax = Unit(a.XDir()), bx = Unit(b.XDir());
  const FrameVec ay = Unit(a.YDir()), by = Unit(b.YDir());
  if (ax.Dot(bx) < kCosOneDegree || ay.Dot(by) < kCosOneDegree) return false;
  const FrameVec shift = b.Origin() - a.Origin();
  return std::fabs(shift.Dot(ax)) < kSameOriginEps && std::fabs(shift.Dot(ay)) < kSameOriginEps;
}

void ProjectToLine3D(const Sector3D& line, FrameVec& p, double* position) {
  p = Geometry::CoordProjSector3D(line, p);
  if (position == nullptr) return;
  const FrameVec dir = line.c2 - line.c1;
  const double length = dir.Length();
  *position = length > 0.0 ? (p - line.c1).Dot(dir) / length : 0.0;
}

// Builds a horizontal direction t across the view, taking cam.a when the view is vertical and the
// first product vanishes. The reference axis picks its sign first, but for a view that is not
// vertical the second test has the last word. The turn, tilt and roll are all measured from this
// t.
double CalcProjCamAngles(const CFrameCamVectors& cam, double& turn, double& tilt, double& roll) {
  const FrameVec up{0.0, 0.0, 1.0};
  const FrameVec& ref = std::fabs(cam.b.z) > kCosOneDegree ? cam.a : cam.b;
  FrameVec t;
  if (CrossProduct3D(cam.n, up, &t, true) < kSpaceLengthEps) CrossProduct3D(cam.a, up, &t, true);
  if (t.Dot(ref) < 0) t = FrameVec{-t.x, -t.y, t.z};
  if (std::fabs(cam.n.z) < kCosOneDegree && t.y * cam.n.x - t.x * cam.n.y < 0) t = FrameVec{-t.x, -t.y, t.z};
  turn = std::atan2(-t.y, -t.x);
  tilt = SignedAngle3D({t.y, -t.x, 0.0}, cam.n, {t.x, t.y, 0.0});
  roll = -SignedAngle3D({t.x, t.y, 0.0}, cam.b, cam.n);
  return roll;
}

// The width is a percentage of the direction vector's length, laid off to both sides: direction
// (2, 0) and width 10 reach 0.2 either way. The box encloses the four resulting corners.
void CalcPercentBox(const CFramePercentLine& line, Box2DData& box) {
  const double ox = -line.dy * line.width * 0.01;
  const double oy = line.dx * line.width * 0.01;
  const double xs[4] = {line.x1 + ox, line.x1 - ox, line.x2 + ox, line.x2 - ox};
  const double ys[4] = {line.y1 + oy, line.y1 - oy, line.y2 + oy, line.y2 - oy};
  box.xMin = box.xMax = xs[0];
  box.yMin = box.yMax = ys[0];
  for (int i = 1; i < 4; ++i) {
    box.xMin = std::min(box.xMin, xs[i]);
    box.xMax = std::max(box.xMax, xs[i]);
    box.yMin = std::min(box.yMin, ys[i]);
    box.yMax = std::max(box.yMax, ys[i]);
  }
}

std::string FormatLengthText(double value) {
  char text[64] = {};
  FormatUnitValue(value, 0, text, sizeof text, kUnitsWorking);
  return text;
}
