// The look of the saw-cut part: its line from the object's position to the
// position plus (iX2 - iX1, iY2 - iY1) turned by the object's angle, towards
// negative x when the object is mirrored, and at each end whose over-cut
// (iOverCutBeg, iOverCutEnd) is above 0.00001 a tick across the line. Internal to
// sp_host; registered in the library-part look registry by the part's main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The saw-cut part's main GUID.
constexpr const char* kSawCutGuid = "058ADC72-7F13-4C1E-BB0A-BCDC1858D562";

LibPartLook SawCutLook();

}  // namespace SpHost
