// The look of the detail marker part of the foundation tools, in plan (and so in the
// SVG pictures of the plan). Internal to sp_host; registered in the library-part look
// registry by the part's main GUID.
//
// What it draws, by the marker's type (iTypeID), in the object's own frame (its
// position, turned by its angle):
//   - the text lines iText1..iText8 (empty ones left out), stacked downwards from the
//     text point = position + (iTextXoff, iTextYoff), centred on it when iCenterText
//     is 1, else starting there;
//   - the leader from the position to the text point when iShowLine is 1;
//   - types 6 and 8: a line A long along the angle;
//   - types 4 and 5: the A x B box from the position;
//   - type 7: the outline of iPolyTbl (x and y of each vertex from the position).
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The detail marker part's main GUID.
constexpr const char* kDetMarkerGuid = "E899CE42-7277-4573-ACBD-0C28BBA80511";
// The text lines the part holds.
constexpr int kDetMarkerLines = 8;

LibPartLook DetMarkerLook();

}  // namespace SpHost
