// The timber plank's machining rows cut into its body (PlankCuts.hpp).
//
// The plank's frame is the part's: S the begin point of the bottom line in the
// middle of the width, X along the plank, Y across it to the left, Z up, length L,
// width W, height H. Its sides are numbered 1 top, 2 front (-Y), 3 bottom, 4 back
// (+Y), 5 begin, 6 end; a side's own axes put a row's x and y on it: x along X
// (across, -Y, on the end faces), y across from the front edge (up, Z, on the
// front, back and end faces), and the side's normal points out of the plank.
#include "PlankCuts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "GSRoot/Guid.hpp"
#include "GSRoot/RealMath.hpp"

namespace SpHost {

namespace {

constexpr int kColumns = 16;
// Sides of a drilling's prism: within 2% of the hole's area, enough for a picture.
constexpr int kDrillSides = 16;
// A drilling without a depth runs through: this much beyond the plank's diagonal.
constexpr double kThroughMargin = 0.01;
// Planes nearly along the plank's axis give no end: the axis meets them this steeply at least.
constexpr double kParallel = 1e-9;

Point3 Add(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 Sub(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 Mul(const Point3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
Point3 Neg(const Point3& a) { return {-a.x, -a.y, -a.z}; }
double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 Cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Point3 Unit(const Point3& a) {
  const double l = std::sqrt(Dot(a, a));
  return l > 0 ? Mul(a, 1 / l) : a;
}
double Rad(double degrees) { return degrees * GS::Pi / 180; }
// v turned about the axis by the angle (radians), right-handed.
Point3 Rotate(const Point3& v, const Point3& axis, double angle) {
  const Point3 k = Unit(axis);
  const double c = std::cos(angle), s = std::sin(angle);
  return Add(Add(Mul(v, c), Mul(Cross(k, v), s)), Mul(k, Dot(k, v) * (1 - c)));
}
int Int(double v) { return std::isfinite(v) && std::fabs(v) < 1e9 ? int(v) : 0; }

struct Frame {
  Point3 S, E, X, Y, Z;
  double L = 0, W = 0, H = 0;

  // The frame seen from a long side: its bottom on that side (1 to 4).
  Frame OnSide(int n) const {
    Frame f = *this;
    if (n == 1) {
      f.S = Add(S, Mul(Z, H));
      f.E = Add(E, Mul(Z, H));
      f.Y = Neg(Y);
      f.Z = Neg(Z);
    } else if (n == 2 || n == 4) {
      const double side = n == 2 ? -1.0 : 1.0;
      const Point3 shift = Add(Mul(Z, H / 2), Mul(Y, side * W / 2));
      f.S = Add(S, shift);
      f.E = Add(E, shift);
      f.Y = Mul(Z, side);
      f.Z = Mul(Y, -side);
      f.W = H;
      f.H = W;
    }
    return f;
  }

  // The end plane of a cut of angles alpha, beta (pi/2 each: square) at the begin or
  // the end, moved c inwards along the axis, dy along Y and dz along Z.
  bool EndPlane(bool begin, double alpha, double beta, double c, double dy, double dz, HalfSpace& h) const {
    const Point3 dir = begin ? Neg(X) : X;
    const double a = begin ? alpha - GS::Pi / 2 : GS::Pi / 2 - alpha;
    const double b = begin ? beta - GS::Pi / 2 : GS::Pi / 2 - beta;
    const Point3 first = Rotate(dir, Z, a);
    const Point3 n = Rotate(first, Rotate(Y, Z, a), -b);
    const Point3 at = Add(Add(Sub(begin ? S : E, Mul(dir, c)), Mul(Y, dy)), Mul(Z, dz));
    return HalfSpaceAt(at, n, h);
  }

  // The end plane of angles alpha (about Z) and beta (about Y so turned; 0 each:
  // square) through the begin or the end point, moved along the axis until it
  // passes through the outermost corner of that end's section: the cut begins at
  // the end and takes wood from its other corners.
  bool EndPlaneThroughCorner(bool begin, double alpha, double beta, HalfSpace& h) const {
    const Point3 out = begin ? Neg(X) : X;
    const Point3 n = Rotate(Rotate(out, Z, alpha), Rotate(Y, Z, alpha), beta);
    const Point3 end = begin ? S : E;
    HalfSpace through;
    if (!HalfSpaceAt(end, n, through)) return false;
    double reach = 0;
    bool found = false;
    for (const double y : {-W / 2, W / 2})
      for (const double z : {0.0, H}) {
        double t = 0;
        if (!DistAlong(through, Add(Add(end, Mul(Y, y)), Mul(Z, z)), out, t)) continue;
        reach = found ? std::max(reach, t) : t;
        found = true;
      }
    return HalfSpaceAt(Sub(end, Mul(out, reach)), n, h);
  }

  // How far from p along dir the plane lies; false when they run parallel.
  static bool DistAlong(const HalfSpace& h, const Point3& p, const Point3& dir, double& t) {
    const double nd = Dot(h.n, dir);
    if (std::fabs(nd) < kParallel) return false;
    t = -h.Eval(p) / nd;
    return true;
  }

  // The axes an end plane of normal n lays on its cut: Y turned about Z by the
  // plane's angle, Z turned about that by its tilt.
  bool EndPlaneAxes(const Point3& n, Point3& widthAxis, Point3& heightAxis, bool keepDirection) const {
    HalfSpace p;
    if (!HalfSpaceAt(S, n, p)) return false;
    const Point3 back = Neg(X);
    double a = 0, b = 0, c = 0, d = 0;
    if (!DistAlong(p, Sub(S, Mul(Y, W / 2)), back, a) || !DistAlong(p, Add(S, Mul(Y, W / 2)), back, b)) return false;
    const double alpha0 = std::atan2(a - b, W);
    HalfSpace turned;
    if (!HalfSpaceAt(S, Rotate(n, Z, alpha0), turned)) return false;
    const Point3 right = Sub(S, Mul(Y, W / 2));
    if (!DistAlong(turned, right, back, c) || !DistAlong(turned, Add(right, Mul(Z, H)), back, d)) return false;
    widthAxis = Rotate(Y, Z, -alpha0);
    heightAxis = Rotate(Z, widthAxis, std::atan2(c - d, H));
    if (!keepDirection) widthAxis = Neg(widthAxis);
    return true;
  }

  // Side n (1 to 6): its origin, its x and y axes and its outward normal.
  bool Side(int n, Point3& origin, Point3& x, Point3& y, Point3& normal) const {
    const Point3 right = Sub(S, Mul(Y, W / 2)), left = Add(S, Mul(Y, W / 2));
    switch (n) {
      case 1:
        origin = Add(right, Mul(Z, H)), x = X, y = Y, normal = Z;
        return true;
      case 2:
        origin = right, x = X, y = Z, normal = Neg(Y);
        return true;
      case 3:
        origin = right, x = X, y = Y, normal = Neg(Z);
        return true;
      case 4:
        origin = left, x = X, y = Z, normal = Y;
        return true;
      case 5:
        origin = left, x = Neg(Y), y = Z, normal = Neg(X);
        return true;
      case 6:
        origin = Add(left, Mul(X, L)), x = Neg(Y), y = Z, normal = X;
        return true;
      default:
        return false;
    }
  }
};

// The convex solid of a box: origin, three axes (unit, right-handed or not) and
// its extents along them from the origin.
std::vector<HalfSpace> BoxSolid(const Point3& o, const Point3 axes[3], const double from[3], const double to[3]) {
  std::vector<HalfSpace> solid;
  for (int k = 0; k < 3; ++k) {
    HalfSpace lo, hi;
    if (!HalfSpaceAt(Add(o, Mul(axes[k], from[k])), Neg(axes[k]), lo) ||
        !HalfSpaceAt(Add(o, Mul(axes[k], to[k])), axes[k], hi))
      return {};
    solid.push_back(lo);
    solid.push_back(hi);
  }
  return solid;
}

HalfSpace Flipped(const HalfSpace& h) { return {Neg(h.n), -h.d}; }

class Cutter {
 public:
  Cutter(const Frame& f, PlankCutBody& body) : f_(f), body_(body) {
    const Point3 right = Sub(f.S, Mul(f.Y, f.W / 2));
    std::vector<Point3> corners;
    for (double along : {0.0, f.L})
      for (double across : {0.0, f.W})
        for (double up : {0.0, f.H})
          corners.push_back(Add(Add(Add(right, Mul(f.X, along)), Mul(f.Y, across)), Mul(f.Z, up)));
    box_ = BoxCell(corners);
    body_.cells = {box_};
    diagonal_ = std::sqrt(f.L * f.L + f.W * f.W + f.H * f.H);
  }

  // One row; false when the look cannot read it.
  bool Row(const double* p) {
    // The kinds the look reads, by the rows' type code; kinds that take no wood
    // (reinforcements, nail groups and lines) read as nothing.
    static const struct {
      int code;
      bool (Cutter::*read)(int code, const double* p);
    } kinds[] = {
        {0, &Cutter::Nothing},          {101, &Cutter::AngledEnd},   {201, &Cutter::AngledEnd},
        {113, &Cutter::JointEnd},       {213, &Cutter::JointEnd},    {112, &Cutter::TenonOrMortise},
        {212, &Cutter::TenonOrMortise}, {301, &Cutter::Groove},      {302, &Cutter::Drilling},
        {303, &Cutter::Marking},        {304, &Cutter::Nothing},     {306, &Cutter::Nothing},
        {307, &Cutter::Nothing},        {400, &Cutter::SideMortise}, {401, &Cutter::BalkNarrowing},
        {114, &Cutter::VCutEnd},        {214, &Cutter::VCutEnd},     {305, &Cutter::Saw},
        {902, &Cutter::EdgeRounding},   {111, &Cutter::HiddenJoint}, {211, &Cutter::HiddenJoint},
        {1000, &Cutter::BalkShoe},      {900, &Cutter::BeamTenon},   {901, &Cutter::BeamMortise},
        {100, &Cutter::OldAngledEnd},   {200, &Cutter::OldAngledEnd}, {110, &Cutter::OldJointEnd},
        {210, &Cutter::OldJointEnd},
    };
    const int code = Int(p[0]);
    for (const auto& kind : kinds)
      if (kind.code == code) return (this->*kind.read)(code, p);
    return false;
  }

 private:
  bool Nothing(int, const double*) { return true; }

  bool AngledEnd(int code, const double* p) {
    return Cut(f_.EndPlane(code < 200, Rad(p[1]), Rad(p[2]), p[3], p[4], p[5], h_));
  }

  // An obsolete angled end (100/200): the end plane of the top angle par1 and the
  // side angle par2 (degrees, 0 square) through the end's outermost corner. Its
  // straight lengths par3 and par4 shape nothing.
  bool OldAngledEnd(int code, const double* p) {
    return Cut(f_.EndPlaneThroughCorner(code < 200, Rad(p[1]), Rad(-p[2]), h_));
  }

  // An old end joint (110/210): the end plane of the top angle par6 and the tilt
  // par7 through the end's outermost corner ends the plank; of type par8 1 its
  // tenon stands par1 out of the shoulder behind that plane, the plank's section
  // less the borders par2 at the top, par3 at the bottom and par4 at each side
  // (its width and height seen square to the plank's axes, laid onto the plane).
  // Other types are read as the end plane alone.
  bool OldJointEnd(int code, const double* p) {
    const bool begin = code < 200;
    HalfSpace outer;
    if (!f_.EndPlaneThroughCorner(begin, Rad(p[6]), Rad(-p[7]), outer)) return false;
    h_ = outer;
    Cut(true);
    if (Int(p[8]) != 1 || !(p[1] > 0)) return true;
    HalfSpace shoulder = outer;
    shoulder.d += p[1];
    const double width = f_.W - 2 * p[4], height = f_.H - p[2] - p[3];
    if (!(width > 0) || !(height > 0)) {
      h_ = shoulder;
      return Cut(true);
    }
    const Point3 n = shoulder.n;
    const Point3 across = Sub(f_.Y, Mul(n, Dot(f_.Y, n))), up = Sub(f_.Z, Mul(n, Dot(f_.Z, n)));
    const double along = Dot(n, f_.X);
    if (Dot(across, across) < kParallel || Dot(up, up) < kParallel || std::fabs(along) < kParallel) return false;
    const Point3 u = Unit(across), v = Unit(up);
    const Point3 origin = Add(Add(f_.S, Mul(f_.X, -shoulder.Eval(f_.S) / along)), Mul(v, p[3]));
    // The tenon's faces: its sides hold v and n, its top and bottom u and n.
    Point3 side = Unit(Cross(v, n)), top = Unit(Cross(n, u));
    if (Dot(side, u) < 0) side = Neg(side);
    if (Dot(top, v) < 0) top = Neg(top);
    HalfSpace right, left, bottom, upper;
    if (!HalfSpaceAt(Add(origin, Mul(u, width / 2)), side, right) ||
        !HalfSpaceAt(Sub(origin, Mul(u, width / 2)), Neg(side), left) || !HalfSpaceAt(origin, Neg(top), bottom) ||
        !HalfSpaceAt(Add(origin, Mul(v, height)), top, upper))
      return false;
    const HalfSpace beyond = Flipped(shoulder);
    Remove({beyond, Flipped(right)});
    Remove({beyond, Flipped(left)});
    Remove({beyond, right, left, Flipped(bottom)});
    Remove({beyond, right, left, Flipped(upper)});
    return true;
  }

  // An end joint (113/213): the square end par2 inside the plank's end, seen from
  // its side par1 (0 read as 1); of kind 0 (bits 0 to 2 of par7), the simple
  // scarf, the halving behind it: over the joint's length par3 from that end the
  // half of the depth on side par1 is taken. The other piece carries its joint on
  // the opposite side and keeps the half this one gives up, so the two lie one on
  // the other over the overlap. The second dimension par4 shapes nothing.
  bool JointEnd(int code, const double* p) {
    int side = Int(p[1]);
    if (side == 0) side = 1;
    const bool begin = code < 200;
    const Frame v = f_.OnSide(side);
    if (!Cut(v.EndPlane(begin, GS::Pi / 2, GS::Pi / 2, p[2], 0, 0, h_))) return false;
    if ((Int(p[7]) & 7) != 0 || !(p[3] > 0)) return true;
    if (side < 1 || side > 4) return false;
    const Point3 axes[3] = {begin ? v.X : Neg(v.X), v.Y, v.Z};
    const double big = v.W / 2 + kThroughMargin;
    const double lo[3] = {p[2], -big, -kThroughMargin}, hi[3] = {p[2] + p[3], big, v.H / 2};
    Remove(BoxSolid(begin ? v.S : v.E, axes, lo, hi));
    return true;
  }

  bool Cut(bool ok) {
    if (!ok) return false;
    ClipAll(body_.cells, h_);
    ConvexCell away = Clip(box_, Flipped(h_));
    if (!away.Empty()) body_.removed.push_back(std::move(away));
    return true;
  }

  void Remove(const std::vector<HalfSpace>& solid) {
    if (solid.empty()) return;
    // What the solid takes of the box holds all it can take of the cells.
    ConvexCell taken = Intersect(box_, solid);
    if (taken.Empty()) return;
    Subtract(body_.cells, solid, taken);
    body_.removed.push_back(std::move(taken));
  }

  bool TenonOrMortise(int code, const double* p) {
    const bool begin = code < 200;
    const int side = Int(p[6]);
    const Frame t = f_.OnSide(side >= 1 && side <= 4 ? side : 3);
    HalfSpace shoulder;
    if (!t.EndPlane(begin, Rad(p[1]), Rad(p[2]), p[3], p[4], p[5], shoulder)) return false;
    const int type = Int(p[7]);
    const bool mortise = type == 3 || type == 4 || type == 6;
    // The tenon's (or the mortise's) frame on the shoulder plane.
    const Point3 from = Add(Add(t.S, Mul(t.Y, p[4])), Mul(t.Z, p[5]));
    const double along = Dot(shoulder.n, t.X);
    if (std::fabs(along) < kParallel) return false;
    const Point3 origin = Add(from, Mul(t.X, -shoulder.Eval(from) / along));
    Point3 u, v;
    if (!t.EndPlaneAxes(shoulder.n, u, v, !begin)) return false;
    u = Rotate(u, shoulder.n, -Rad(p[8]));
    v = Rotate(v, shoulder.n, -Rad(p[8]));
    const double length = p[9], width = p[10], height = p[11];
    if (!(length > 0) || !(width > 0) || !(height > 0)) return false;
    const Point3 axes[3] = {u, v, shoulder.n};
    if (mortise) {
      h_ = shoulder;
      Cut(true);
      const double lo[3] = {-width / 2, 0, -length}, hi[3] = {width / 2, height, kThroughMargin};
      Remove(BoxSolid(origin, axes, lo, hi));
      return true;
    }
    // The tip's plane ends the plank; beyond the shoulder only the tenon stays.
    HalfSpace tip = shoulder;
    tip.d -= length;
    h_ = tip;
    Cut(true);
    const double big = diagonal_ + kThroughMargin;
    const double cheeks[4][2][2] = {{{-big, -width / 2}, {-big, big}},
                                    {{width / 2, big}, {-big, big}},
                                    {{-width / 2, width / 2}, {-big, 0}},
                                    {{-width / 2, width / 2}, {height, big}}};
    for (const auto& cheek : cheeks) {
      const double lo[3] = {cheek[0][0], cheek[1][0], 0}, hi[3] = {cheek[0][1], cheek[1][1], length + kThroughMargin};
      Remove(BoxSolid(origin, axes, lo, hi));
    }
    return true;
  }

  bool Groove(int, const double* p) {
    const double x1 = p[1], y1 = p[2], x2 = p[3], y2 = p[4], depth = p[5], width = p[6];
    const double crossAngle = p[7], lenAngle = p[9];
    Point3 o, fx, fy, fn;
    if (!f_.Side(Int(p[8]), o, fx, fy, fn)) return false;
    const double line = std::hypot(x2 - x1, y2 - y1);
    if (line < 0.0001 || !(width > 0)) return false;
    // The groove's axes in the side's coordinates (x, y, out of the plank).
    const Point3 dir{(x2 - x1) / line, (y2 - y1) / line, 0};
    const Point3 left = Rotate({-dir.y, dir.x, 0}, dir, Rad(crossAngle));
    const Point3 alongF = Rotate(dir, left, Rad(lenAngle));
    const Point3 down = Unit(Cross(left, alongF));
    const double bottom = std::cos(Rad(lenAngle)) * line;
    if (!(bottom > 0) || std::fabs(down.z) < 1e-9) return false;
    const Point3 start = Add(Point3{x1, y1, 0}, Mul(down, depth));
    const Point3 wall = Add(start, Mul(left, width));
    double rise = 0;
    for (const Point3& c : {start, Add(start, Mul(alongF, bottom)), wall, Add(wall, Mul(alongF, bottom))})
      rise = std::max(rise, c.z / down.z);
    auto world = [&](const Point3& d) { return Add(Add(Mul(fx, d.x), Mul(fy, d.y)), Mul(fn, d.z)); };
    const Point3 gX = Unit(world(alongF)), gY = Unit(world(left));
    const Point3 up = Neg(Unit(world(down)));
    const Point3 corner = Add(o, world(start));
    const Point3 axes[3] = {gX, gY, up};
    // The bottom's corner lies `depth` below the side; the box rises past the side.
    const double lo[3] = {0, 0, 0}, hi[3] = {bottom, width, rise + kThroughMargin};
    Remove(BoxSolid(corner, axes, lo, hi));
    return true;
  }

  bool Drilling(int, const double* p) {
    Point3 o, fx, fy, fn;
    if (!f_.Side(Int(p[5]), o, fx, fy, fn)) return false;
    const double depth = p[4] > 0 ? p[4] : diagonal_ + kThroughMargin;
    return Bore(Add(Add(o, Mul(fx, p[1])), Mul(fy, p[2])), fn, fx, fy, p[3] / 2, depth);
  }

  // A hole of radius r from the centre on a surface of outward normal `out` (a and b
  // span the surface), `depth` deep: a sixteen-sided prism whose sides touch the
  // circle from outside at their middles.
  bool Bore(const Point3& centre, const Point3& out, const Point3& a, const Point3& b, double r, double depth) {
    if (!(r > 0) || !(depth > 0)) return false;
    std::vector<HalfSpace> solid(2);
    if (!HalfSpaceAt(Add(centre, Mul(out, kThroughMargin)), out, solid[0]) ||
        !HalfSpaceAt(Sub(centre, Mul(out, depth)), Neg(out), solid[1]))
      return false;
    for (int k = 0; k < kDrillSides; ++k) {
      const double angle = 2 * GS::Pi * k / kDrillSides;
      const Point3 n = Add(Mul(a, std::cos(angle)), Mul(b, std::sin(angle)));
      HalfSpace h;
      if (!HalfSpaceAt(Add(centre, Mul(n, r)), n, h)) return false;
      solid.push_back(h);
    }
    Remove(solid);
    return true;
  }

  // A joint to the side (400): the pocket its tenon goes into, on its side: the
  // rectangle par4 (plus par7 unless it turns) wide along the side around par1 and
  // par5 high from par2, turned about (par1, par2) by par6 when bit 0 of par12 is
  // set, par3 deep.
  bool SideMortise(int, const double* p) {
    Point3 o, fx, fy, fn;
    if (!f_.Side(Int(p[9]), o, fx, fy, fn)) return false;
    const bool turns = (Int(p[12]) & 1) != 0;
    const double w = turns ? p[4] / 2 : (p[7] + p[4]) / 2, h = p[5], depth = p[3];
    if (!(w > 0) || !(h > 0) || !(depth > 0)) return false;
    const double angle = Rad(turns ? p[6] : 0), c = std::cos(angle), s = std::sin(angle);
    const double corners[4][2] = {{-w, 0}, {w, 0}, {w, h}, {-w, h}};
    std::vector<Point3> ring;
    Point3 centre{};
    for (const auto& k : corners) {
      const double x = p[1] + k[0] * c - k[1] * s, y = p[2] + k[0] * s + k[1] * c;
      ring.push_back(Add(Add(o, Mul(fx, x)), Mul(fy, y)));
      centre = Add(centre, Mul(ring.back(), 0.25));
    }
    std::vector<HalfSpace> solid(2);
    if (!HalfSpaceAt(Add(o, Mul(fn, kThroughMargin)), fn, solid[0]) ||
        !HalfSpaceAt(Sub(o, Mul(fn, depth)), Neg(fn), solid[1]))
      return false;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      Point3 n = Cross(Sub(ring[(k + 1) % ring.size()], ring[k]), fn);
      if (Dot(n, Sub(centre, ring[k])) > 0) n = Neg(n);
      HalfSpace h;
      if (!HalfSpaceAt(ring[k], n, h)) return false;
      solid.push_back(h);
    }
    Remove(solid);
    return true;
  }

  // A V-cut end (114/214): the notch between two planes through the anchor on the
  // bottom of the plank seen from its side par1 (0 read as 1), par2 along and par3
  // across from the middle; the first plane from the angle par6 and the bevel par7,
  // the second from par4 and 180 - par5. What lies outside both planes is taken.
  // An end V is stored as the plank turned end for end sees it at its begin: it is
  // built there on the opposite long side and turned back about the vertical
  // through the plank's middle.
  bool VCutEnd(int code, const double* p) {
    int side = Int(p[1]);
    if (side == 0) side = 1;
    if (side < 1 || side > 4) return false;
    const bool atEnd = code >= 200;
    if (atEnd && (side == 2 || side == 4)) side = 6 - side;
    const Frame v = f_.OnSide(side);
    Point3 anchor = Add(Add(v.S, Mul(v.X, p[2])), Mul(v.Y, p[3]));
    Point3 normals[2] = {VNormal(v, p[6], p[7]), VNormal(v, p[4], 180 - p[5])};
    if (atEnd) {
      const Point3 middle = Add(f_.S, Mul(f_.X, f_.L / 2));
      const auto turn = [&](const Point3& d) {
        return Sub(Sub(d, Mul(f_.X, 2 * Dot(d, f_.X))), Mul(f_.Y, 2 * Dot(d, f_.Y)));
      };
      anchor = Add(middle, turn(Sub(anchor, middle)));
      for (Point3& n : normals) n = turn(n);
    }
    std::vector<HalfSpace> solid(2);
    for (int k = 0; k < 2; ++k)
      if (!HalfSpaceAt(anchor, Neg(normals[k]), solid[std::size_t(k)])) return false;
    Remove(solid);
    return true;
  }

  // The outward normal of a V-cut's plane of the angle alpha (turned about the
  // side's Y from the square end) and the bevel (turned about the turned Z).
  static Point3 VNormal(const Frame& v, double alpha, double bevel) {
    const Point3 minusY = Neg(v.Y);
    const Point3 n = Rotate(Neg(v.X), minusY, Rad(alpha - 90));
    const Point3 z = Rotate(v.Z, minusY, Rad(alpha - 90));
    return Rotate(n, z, -Rad(bevel - 90));
  }

  // A sawing (305) on side par1 from par2 along its side, par3 long (0: to the
  // side's end): two planes through the line par4 below the side and par5 across
  // from its middle, the first turned about the side's x by par6 over the half
  // beyond that line, the second by par7 over the half before it (the signs turn
  // over on the top and the front). What lies outside its plane is taken.
  bool Saw(int, const double* p) {
    const int side = Int(p[1]);
    Point3 o, fx, fy, fn;
    if (!f_.Side(side, o, fx, fy, fn)) return false;
    const bool endFace = side == 5 || side == 6;
    const double width = endFace ? f_.W : f_.L;
    const double height = side == 1 || side == 3 ? f_.W : f_.H;
    const double from = p[2], to = p[3] == 0 ? width : p[2] + p[3];
    if (!(to > from)) return false;
    const Point3 q = Add(Sub(o, Mul(fn, p[4])), Mul(fy, height / 2 + p[5]));
    const double c = side == 1 || side == 2 ? -1 : 1;
    const Point3 first = Rotate(fn, fx, Rad(c * p[6])), second = Rotate(fn, fx, Rad(-c * p[7]));
    HalfSpace lo, hi, beyond, before, outFirst, outSecond;
    if (!HalfSpaceAt(Add(o, Mul(fx, from)), Neg(fx), lo) || !HalfSpaceAt(Add(o, Mul(fx, to)), fx, hi) ||
        !HalfSpaceAt(q, Neg(fy), beyond) || !HalfSpaceAt(q, fy, before) || !HalfSpaceAt(q, Neg(first), outFirst) ||
        !HalfSpaceAt(q, Neg(second), outSecond))
      return false;
    Remove({lo, hi, beyond, outFirst});
    Remove({lo, hi, before, outSecond});
    return true;
  }

  // The half-plane a·u + b·t + c <= 0 of a section (u, t) through `origin` with
  // the unit axes u and t, extruded along the third axis.
  static bool Lift(const Point3& origin, const Point3& u, const Point3& t, double a, double b, double c,
                   HalfSpace& h) {
    const Point3 n = Add(Mul(u, a), Mul(t, b));
    const double l = std::sqrt(Dot(n, n));
    if (!(l > 0)) return false;
    h.n = Mul(n, 1 / l);
    h.d = (c - Dot(n, origin)) / l;
    return std::isfinite(h.d);
  }

  // Takes the part of the region `outer` (half-planes in (u, t), each {a, b, c})
  // outside the convex polygon whose edges are the chords of the arc about the
  // centre (cu, ct) of radius r from angle a0 to a1 in `chords` steps, between
  // `from` and `to` along the axis `along`: one convex piece per chord, outside it
  // and inside the chords before it, so the pieces do not overlap.
  bool RemoveOutsideArc(const Point3& origin, const Point3& u, const Point3& t, const Point3& along, double from,
                        double to, const std::vector<std::array<double, 3>>& outer, double cu, double ct, double r,
                        double a0, double a1, int chords) {
    HalfSpace lo, hi;
    if (!HalfSpaceAt(Add(origin, Mul(along, from)), Neg(along), lo) ||
        !HalfSpaceAt(Add(origin, Mul(along, to)), along, hi))
      return false;
    std::vector<HalfSpace> region{lo, hi}, inside;
    for (const auto& e : outer) {
      HalfSpace h;
      if (!Lift(origin, u, t, e[0], e[1], e[2], h)) return false;
      region.push_back(h);
    }
    const double step = (a1 - a0) / chords, reach = r * std::cos(step / 2);
    for (int k = 0; k < chords; ++k) {
      const double mid = a0 + step * (k + 0.5), nu = std::cos(mid), nt = std::sin(mid);
      // Inside the chord: nu·(u - cu) + nt·(t - ct) <= reach.
      HalfSpace chord;
      if (!Lift(origin, u, t, nu, nt, -nu * cu - nt * ct - reach, chord)) return false;
      std::vector<HalfSpace> piece = region;
      piece.insert(piece.end(), inside.begin(), inside.end());
      piece.push_back(Flipped(chord));
      Remove(piece);
      inside.push_back(chord);
    }
    return true;
  }

  // An edge rounding or oval (902) on side par1 from par3 to par4 along its x: the
  // two edges of the side that run along x are taken off par5 deep. Subtype par2: 1
  // straight corners, chamfers at 45 degrees par5 along each face; 2 rounded
  // corners, a quarter circle of radius par6 (par5 when par6 is 0) touching both
  // faces; 3 oval, the side's section an arc through both edges par5 deep, of
  // radius par6 or, when that cannot span the side, the arc that touches the side's
  // middle. Arcs are chords of at most 22.5 degrees, as drillings are.
  bool EdgeRounding(int, const double* p) {
    const int side = Int(p[1]), subtype = Int(p[2]);
    Point3 o, fx, fy, fn;
    if (!f_.Side(side, o, fx, fy, fn)) return false;
    const double across = side == 1 || side == 3 ? f_.W : f_.H;
    const double x1 = p[3], x2 = p[4], depth = p[5];
    if (!(x2 > x1) || !(depth > 0)) return false;
    const Point3 in = Neg(fn);
    const double quarter = GS::Pi / 2;
    if (subtype == 1 || subtype == 2) {
      const double r = subtype == 2 && p[6] > 0 ? p[6] : depth;
      // Each edge seen with u along the side away from the edge and t into the plank.
      const std::pair<Point3, Point3> edges[2] = {{o, fy}, {Add(o, Mul(fy, across)), Neg(fy)}};
      for (const auto& [origin, u] : edges) {
        if (subtype == 1) {
          // The corner's triangle: u + t <= depth.
          HalfSpace lo, hi, chamfer;
          if (!HalfSpaceAt(Add(origin, Mul(fx, x1)), Neg(fx), lo) || !HalfSpaceAt(Add(origin, Mul(fx, x2)), fx, hi) ||
              !Lift(origin, u, in, 1, 1, -depth, chamfer))
            return false;
          Remove({lo, hi, chamfer});
        } else if (!RemoveOutsideArc(origin, u, in, fx, x1, x2, {{{1, 0, -r}}, {{0, 1, -r}}}, r, r, r, GS::Pi,
                                     GS::Pi + quarter, kDrillSides / 4)) {
          return false;
        }
      }
      return true;
    }
    if (subtype != 3) return false;
    const double half = across / 2;
    double r = p[6];
    if (!(r >= half)) r = (half * half + depth * depth) / (2 * depth);
    const double rise = std::sqrt(std::max(0.0, r * r - half * half));
    const double a0 = std::atan2(-rise, -half), a1 = std::atan2(-rise, half);
    return RemoveOutsideArc(o, fy, in, fx, x1, x2, {{{0, 1, -depth}}}, half, depth + rise, r, a0, a1, kDrillSides / 2);
  }

  // A hidden balk joint (111 at the begin, 211 at the end): seen from the anchor
  // side par11 (1 to 4, others read as 1), the connector's plate par1 wide (centred
  // across), par2 high from that side and par3 thick is let into the end face; its
  // fin sits in a groove par5 wide and par4 deep over the plate's height; par10
  // dowels of diameter par8 run across through the plank par7 from the end face,
  // the first par6 from the anchor side, the others par9 apart towards it, and
  // again par12 from the end face when par12 is set.
  bool HiddenJoint(int code, const double* p) {
    int side = Int(p[11]);
    if (side < 1 || side > 4) side = 1;
    const Frame v = f_.OnSide(side);
    const bool begin = code < 200;
    const Point3 end = begin ? v.S : v.E, inward = begin ? v.X : Neg(v.X);
    const Point3 across = begin ? v.Y : Neg(v.Y);
    const Point3 axes[3] = {inward, across, v.Z};
    const double plate = p[3], groove = p[4];
    if (!(p[2] > 0) || (!(plate > 0 && p[1] > 0) && !(groove > 0 && p[5] > 0))) return false;
    if (plate > 0 && p[1] > 0) {
      const double lo[3] = {-kThroughMargin, -p[1] / 2, -kThroughMargin}, hi[3] = {plate, p[1] / 2, p[2]};
      Remove(BoxSolid(end, axes, lo, hi));
    }
    if (groove > 0 && p[5] > 0) {
      const double lo[3] = {-kThroughMargin, -p[5] / 2, -kThroughMargin}, hi[3] = {groove, p[5] / 2, p[2]};
      Remove(BoxSolid(end, axes, lo, hi));
    }
    const int count = std::min(Int(p[10]), 100);
    const double r = p[8] / 2, through = v.W / 2 + kThroughMargin;
    for (const double fromEnd : {p[7], p[12]}) {
      if (!(fromEnd > 0) || !(r > 0)) continue;
      for (int k = 0; k < count; ++k) {
        const Point3 centre = Add(Add(Add(end, Mul(inward, fromEnd)), Mul(v.Z, p[6] - k * p[9])), Mul(v.Y, through));
        if (!Bore(centre, v.Y, inward, v.Z, r, 2 * through)) return false;
      }
    }
    return true;
  }

  // A balk shoe (1000): the metal shoe the balk's end sits in, its seat on the long
  // side par2 (1 to 4, others read as 1), at the begin, at the end (bit 0 of par1)
  // or at both (bit 3). A shoe with its flanges inside (bit 1) has them between the
  // balk's end and the piece it hangs on: the end is let in by the metal's thickness
  // par3 over the shoe's width par8 (0: the balk's, moved par9 to the right) and
  // height par4 (0: the balk's) from the seat. Outside flanges take no wood.
  bool BalkShoe(int, const double* p) {
    const int bits = Int(p[1]);
    if ((bits & 2) == 0) return true;
    int side = Int(p[2]);
    if (side < 1 || side > 4) side = 1;
    const double metal = p[3];
    if (!(metal > 0)) return false;
    const Frame v = f_.OnSide(side);
    const double width = p[8] > 0 ? p[8] : v.W, height = p[4] > 0 ? p[4] : v.H;
    for (const bool begin : {true, false}) {
      if ((bits & 8) == 0 && begin == ((bits & 1) != 0)) continue;
      const Point3 end = begin ? v.S : v.E, inward = begin ? v.X : Neg(v.X);
      // Right of the balk seen from its end, standing on the seat.
      const Point3 right = begin ? Neg(v.Y) : v.Y;
      const Point3 axes[3] = {inward, right, v.Z};
      const double lo[3] = {-kThroughMargin, p[9] - width / 2, -kThroughMargin}, hi[3] = {metal, p[9] + width / 2, height};
      Remove(BoxSolid(end, axes, lo, hi));
    }
    return true;
  }

  // A beam tenon (900) where a beam passes into the connecting piece par3 wide
  // around par1: of type par4 0 (a ridge purlin on a gable) the beam is notched from
  // below up to par2 over that width; the floor beams' kinds (1 to 4) enter their
  // pocket whole and take no wood.
  bool BeamTenon(int, const double* p) {
    if (!(p[3] > 0)) return false;
    if (Int(p[4]) != 0 || !(p[2] > 0)) return true;
    const Point3 axes[3] = {f_.X, f_.Y, f_.Z};
    const double big = f_.W / 2 + kThroughMargin;
    const double lo[3] = {p[1] - p[3] / 2, -big, -kThroughMargin}, hi[3] = {p[1] + p[3] / 2, big, p[2]};
    Remove(BoxSolid(f_.S, axes, lo, hi));
    return true;
  }

  // A beam mortise (901): the pocket a beam par4 wide enters, around par1 along the
  // plank, on side par3 (2 or 4, par6 deep; 0 through the width). Its bottom lies
  // par2 above the plank's bottom; it opens to the top (par5 1) or, from par2 + par8
  // (par8 the beam's height), to the bottom (par5 3).
  bool BeamMortise(int, const double* p) {
    const int side = Int(p[3]), opens = Int(p[5]);
    if (!(p[4] > 0) || (side != 0 && side != 2 && side != 4) || (opens != 1 && opens != 3)) return false;
    const double big = f_.W / 2 + f_.H + kThroughMargin;
    double y0 = -big, y1 = big;
    if (side == 2) y1 = -f_.W / 2 + p[6];
    if (side == 4) y0 = f_.W / 2 - p[6];
    if (side != 0 && !(p[6] > 0)) return false;
    const double z0 = opens == 1 ? p[2] : -big, z1 = opens == 1 ? big : p[2] + std::max(0.0, p[8]);
    if (!(z1 > z0)) return false;
    const Point3 axes[3] = {f_.X, f_.Y, f_.Z};
    const double lo[3] = {p[1] - p[4] / 2, y0, z0}, hi[3] = {p[1] + p[4] / 2, y1, z1};
    Remove(BoxSolid(f_.S, axes, lo, hi));
    return true;
  }

  bool Marking(int, const double* p) {
    Point3 o, fx, fy, fn;
    if (!f_.Side(Int(p[8]), o, fx, fy, fn)) return false;
    auto at = [&](double x, double y) { return Add(Add(o, Mul(fx, x)), Mul(fy, y)); };
    body_.marks.push_back({at(p[1], p[2]), at(p[3], p[4])});
    return true;
  }

  bool BalkNarrowing(int, const double* p) {
    const double centre = p[1], length = p[2];
    if (!(length > 0)) return false;
    const double big = diagonal_ + kThroughMargin;
    const Point3 axes[3] = {f_.X, f_.Y, f_.Z};
    const double from = centre - length / 2, to = centre + length / 2;
    const double slabs[4][2][2] = {{{-big, big}, {f_.H - p[3], big}},
                                   {{-big, big}, {-big, p[4]}},
                                   {{-big, -f_.W / 2 + p[5]}, {-big, big}},
                                   {{f_.W / 2 - p[5], big}, {-big, big}}};
    const bool cuts[4] = {p[3] > 0, p[4] > 0, p[5] > 0, p[5] > 0};
    for (int k = 0; k < 4; ++k) {
      if (!cuts[k]) continue;
      const double lo[3] = {from, slabs[k][0][0], slabs[k][1][0]}, hi[3] = {to, slabs[k][0][1], slabs[k][1][1]};
      Remove(BoxSolid(f_.S, axes, lo, hi));
    }
    return true;
  }

  const Frame& f_;
  PlankCutBody& body_;
  ConvexCell box_;
  HalfSpace h_;
  double diagonal_ = 0;
};

std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}

}  // namespace

PlankCutBody CutPlankBody(const PlankFrameOf& pf, const std::vector<double>& rows, const API_Guid& owner) {
  Frame f;
  f.S = pf.start;
  f.X = pf.x;
  f.Y = pf.y;
  f.Z = pf.z;
  f.L = pf.length;
  f.W = pf.width;
  f.H = pf.height;
  f.E = Add(f.S, Mul(f.X, f.L));
  PlankCutBody body;
  Cutter cutter(f, body);
  static std::set<std::pair<std::string, int>> logged;
  for (std::size_t at = 0; at + kColumns <= rows.size(); at += kColumns) {
    bool finite = true;
    for (int k = 0; k < kColumns; ++k) finite = finite && std::isfinite(rows[at + std::size_t(k)]);
    if (finite && cutter.Row(&rows[at])) continue;
    const std::string guid = GS::Guid(owner).ToString();
    const int code = finite ? Int(rows[at]) : -1;
    if (logged.insert({guid, code}).second)
      Notes().push_back(guid + ": machining " + std::to_string(code) + " (row " + std::to_string(at / kColumns + 1) +
                        ") is not drawn");
  }
  return body;
}

const std::vector<std::string>& PlankCutNotes() { return Notes(); }

}  // namespace SpHost
