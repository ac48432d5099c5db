// The look of the lifting anchor part: a circle of diameter A centred on the
// object's position with a cross of A × B in it, and its text iText beside the
// cross's upper right end. Internal to sp_host; registered in the library-part look
// registry by the part's main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The lifting anchor part's main GUID.
constexpr const char* kLiftingAnchorGuid = "63C2BF51-7EDD-441D-B7ED-DF7E7832BE52";

LibPartLook LiftingAnchorLook();

}  // namespace SpHost
