// The look of the section marker part: its line of length A from the object's
// position along the object's angle, at each end a tick towards the side the
// section looks at (the right of the line's direction) and the text iText1 beyond
// the tick, in plan (and so in the SVG pictures of the plan). Internal to sp_host;
// registered in the library-part look registry by the part's main GUID.
#pragma once

#include "LibPartLooks.hpp"

namespace SpHost {

// The section marker part's main GUID.
constexpr const char* kSectionMarkerGuid = "A42F4253-0256-4130-A020-169184BA7BA8";
// The length of the ticks at the line's ends (metres).
constexpr double kSectionMarkerTick = 0.2;

LibPartLook SectionMarkerLook();

}  // namespace SpHost
