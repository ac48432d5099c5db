// The look of the truss part in 3D: its members are solid (the object's A x B box,
// "ZZYZX" high) only while both wire switches, "iWireBeam" and "iWireOther", are 0;
// with either on they are drawn as wires, which have no volume, so a section or a
// projection cut finds nothing of the truss. The plan keeps the object's box.
// Internal to sp_host; registered in the library-part look registry by the part's
// main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The truss part's main GUID.
constexpr const char* kTrussGuid = "46A09C3B-7574-4983-A84A-4511C3E8E76F";

LibPartLook TrussLook();

}  // namespace SpHost
