// The vertical plane of the current section or elevation window, and small
// vector helpers used by section and element tools.
//
// CAcadViewPlane's 2D coordinates have their origin at the foot of the model
// origin on the plane; x runs along the window's left-to-right direction and y
// straight up, both with scale 1. A view plane that could not be found refuses
// every conversion (false) instead of answering with a meaningless point.
#pragma once
#include "Geometry3D/Records3D.hpp"
#include "GSRoot/Definitions.hpp"

class CklgeoPoly;

namespace kl {

using Vec3D = Geometry::Vector3<double>;

// A 2D box (xMin, yMin, xMax, yMax).
struct Box2D {
  double xMin = 0;
  double yMin = 0;
  double xMax = 0;
  double yMax = 0;
};

class CAcadViewPlane {
 public:
  // Reads the plane of the current window (GetSectionViewPlane).
  CAcadViewPlane();

  // p becomes (x, y, 0) in plane coordinates; false when not valid.
  bool WorldToPlane(Vec3D& p) const;
  // p (x and y used) becomes the 3D point of those plane coordinates; false when not valid.
  bool PlaneToWorld(Vec3D& p) const;

  PlaneEq plane{};
  Vec3D xDir{0, 0, 0};
  Vec3D up{0, 0, 0};
  bool valid = false;
};

// The plane of the current section or elevation window: the normal points away
// from the depth side, x along the window's left-to-right direction, up (0,0,1).
// APIERR_GENERAL when the current window is not a section or elevation with a
// usable line; the host's error when a read fails. The current database is the
// same afterwards.
GSErrCode GetSectionViewPlane(PlaneEq& plane, Vec3D& xDir, Vec3D& up);

// Tolerances of the small vector helpers.
constexpr double kViewLengthEps = 0.00001;   // shorter vectors have no direction
constexpr double kViewOppositeEps = 0.0001;  // sum of |u + w| below this: w points against u

// Distance of p (expected on the segment's line) from the segment's start,
// negative when p lies before the start.
double SignedDistOnLine(const Vec3D& p, const Sector3D& segment);
// out := v rotated by a quarter turn about axis (right-hand rule).
void Rotate90AroundAxis(const Vec3D& v, const Vec3D& axis, Vec3D& out);
// The length of (x, y), and the unit vector in ux, uy; all 0 below kViewLengthEps.
double Normalize2D(double x, double y, double& ux, double& uy);
// 1 when a ≈ b, -1 when a ≈ -b (sum of absolute component differences below t), else 0.
int DirParallelSign(const Vec3D& a, const Vec3D& b, double t);
// p += s·v; returns the new x.
double AddScaled3D(Vec3D& p, const Vec3D& v, double s);
// b grows to cover o.
void UnionBox2D(Box2D& b, const Box2D& o);
// True for a polygon without vertices; otherwise whether (x, y) is inside.
bool PolyContainsPointOrEmpty(const CklgeoPoly& poly, double x, double y, bool boundaryCounts);

}  // namespace kl
