// The planes of a plank's section box, for the tools that take a face of a plank as
// their drawing plane.
#pragma once
#include "Plank/PlankFrame.hpp"

// The plane of face `face` of the plank's section box, faces numbered as the
// plank's body numbers them (0 top, 1 right, 2 bottom, 3 left, 4 begin, 5 end). The
// normal is turned upwards (c >= 0), so that a plane has one form whichever of its
// two sides gave it. False for a face number outside 0..5.
bool GetSectionFacePlane(const CFramePlankFrame& frame, int face, PlaneEq& plane);
// The plane through `point` with normal `normal` (a plane picked by the user),
// turned upwards as the faces' planes are.
PlaneEq UpwardPlaneThrough(const FrameVec& point, const FrameVec& normal);
// The same plane in its upward form (c >= 0).
PlaneEq Upward(const PlaneEq& plane);
// The angle between the plane's normal and the vertical, in degrees: 0 for a
// horizontal plane, 90 for a vertical one.
double PlaneSlopeDegrees(const PlaneEq& plane);
