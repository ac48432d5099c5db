// The look of the weight marker part: a cross of A × B centred on the object's
// position and its text iText written beside the cross's upper right end (a window
// and a door symbol left of the cross when iSymbolWin and iSymbolDoor are set), in plan
// (and so in the SVG pictures of the plan). Internal to sp_host; registered in the
// library-part look registry by the part's main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The weight marker part's main GUID.
constexpr const char* kWeightMarkerGuid = "CD53DF34-5007-420D-81E3-C29FF87BA22E";

LibPartLook WeightMarkerLook();

}  // namespace SpHost
