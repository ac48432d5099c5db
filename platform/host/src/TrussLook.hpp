// The looks of the truss and its placement line. Internal to sp_host; registered in
// the library-part look registry by the parts' main GUIDs.
//
// A truss's outline is its "iPolyOther" parameter: (x, y, flag) triples, a flag below 0
// closing a contour (the next vertex starts a hole), x along the object's direction
// from its position, y up from its elevation. In plan it shows its footprint: the
// outline's x range, the object's B wide about its plane, with the middle line; in 3D
// its outline (holes cut) extruded B/2 to each side of its plane, while neither wire
// switch ("iWireBeam", "iWireOther") is on. A truss whose "projectionmode2D" is 1 (a
// drawing's flat copy) draws its outline flat in plan, x along its direction and y to
// its left, and has no body.
//
// A placement line draws its quadrilateral (parameters "x1" ... "y4" in the object's
// axes, mirrored with it) and a tick from the middle of its placement edge towards
// the span.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

constexpr const char* kTrussGuid = "46A09C3B-7574-4983-A84A-4511C3E8E76F";
constexpr const char* kPlacementLineGuid = "09A820E1-05BE-4048-9A79-9FA8AD4B67CE";

LibPartLook TrussLook();
LibPartLook PlacementLineLook();

}  // namespace SpHost
