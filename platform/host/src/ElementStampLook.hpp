// The look of the element stamp part: its A × B box with its lower left corner at
// the object's position and, inside it from the top, its texts "iLine1" ..
// "iLine4" (empty ones left out) at the letter height "iTextSize" (metres).
// Internal to sp_host; registered in the library-part look registry by the part's
// main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The element stamp part's main GUID.
constexpr const char* kElementStampGuid = "5E2B8C41-7A3D-4F19-B6E0-2C9D4A1F8E37";

LibPartLook ElementStampLook();

}  // namespace SpHost
