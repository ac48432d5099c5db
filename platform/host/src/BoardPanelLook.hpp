// The look of the board panel part: its outline ("iPolygon", a row whose third
// column is negative ends a contour) in the board's plane, extruded by its
// thickness, in plan and in 3D. Internal to sp_host; registered in the
// library-part look registry by the part's main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The board part's main GUID.
constexpr const char* kBoardPanelGuid = "4C1329E6-90D9-4203-972D-7B096B3D93E6";

LibPartLook BoardPanelLook();

}  // namespace SpHost
