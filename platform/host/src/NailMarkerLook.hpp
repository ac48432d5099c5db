// The look of the nail marker part: a small cross of A × B centred on the object's
// position, in plan (and so in the SVG pictures of the plan). Internal to sp_host;
// registered in the library-part look registry by the part's main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The nail marker part's main GUID.
constexpr const char* kNailMarkerGuid = "F5D2BDF0-E33E-4185-BADD-A81537E9B659";

LibPartLook NailMarkerLook();

}  // namespace SpHost
