// 3D helpers of the host geometry library that the add-on's 3D toolkit calls.
// Both are total: degenerate input gives a defined result, never a fault.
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

}  // namespace Geometry
