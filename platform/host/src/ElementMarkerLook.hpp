// The look of the element marker part: a cross of A × B centred on the object's
// position and its two distance texts iDimHor and iDimVert beside the cross's upper
// right end, one over the other. Internal to sp_host; registered in the
// library-part look registry by the part's main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The element marker part's main GUID.
constexpr const char* kElementMarkerGuid = "22CFB950-C5CA-49DC-9C8F-16EBB3012153";

LibPartLook ElementMarkerLook();

}  // namespace SpHost
