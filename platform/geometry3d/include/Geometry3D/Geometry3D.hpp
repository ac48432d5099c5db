// 3D helpers of the host geometry library that the add-on's 3D toolkit calls.
// Every helper is total: degenerate input gives a defined result (a false answer
// where one is possible), never a fault.
#pragma once
#include "Geometry3D/Records3D.hpp"

namespace Geometry {

// The foot of p on the infinite line through s.c1 and s.c2. A segment whose ends
// coincide (squared length 0) has no direction: the foot is then s.c1.
Vector3<double> CoordProjSector3D(const Sector3D& s, const Vector3<double>& p);

// Fills the plane equation of the plane through point with the given normal:
// n = normal scaled to unit length, d = −n·point, so that n·p + d is the signed
// distance of p. A zero normal describes no plane: the record becomes all zero.
void SetUpGenPlane(PlaneEq* plane, const Vector3<double>& point, const Vector3<double>& normal);

// Whether c lies in the plane: its distance from the plane is at most eps. A plane
// record with a zero normal (see SetUpGenPlane) holds no point.
bool IsPlaneCoord3D(const PlaneEq& plane, const Vector3<double>& c, double eps);

// The point where the infinite line through s.c1 and s.c2 meets the plane through
// p1, p2 and p3 (not only the segment: the caller judges where on the line it
// lies). False, *x untouched, when the line runs parallel to the plane, when the
// segment has no length or when the three points span no plane.
bool XSectorPlane(const Sector3D& s, const Vector3<double>& p1, const Vector3<double>& p2,
                  const Vector3<double>& p3, Vector3<double>* x);

// The foot of c on the plane (c moved along the plane's normal); c itself for a
// plane record with a zero normal.
Vector3<double> ProjCoord3DToPlane(const PlaneEq& plane, const Vector3<double>& c);

// v rotated by `angle` radians about `axis` through the origin, counter-clockwise
// seen from the axis' tip (right-hand rule). A zero axis leaves v unchanged.
Vector3<double> TMRotateVect(const Vector3<double>& v, const Vector3<double>& axis, double angle);

// The counter-clockwise angle that turns the direction (x1, y1) into (x2, y2), in
// [0, 2π): 0 for the same direction, π/2 for a left turn, 3π/2 for a right turn.
// Lengths do not matter; a zero vector on either side gives 0.
double GetVectorsRelAngle(double x1, double y1, double x2, double y2);

}  // namespace Geometry
