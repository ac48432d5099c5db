// The section marker an added section leaves in the drawing it was drawn in: an
// object of the part "elem/settings/sectionmarker" names, its line along the
// section line as drawn, on the anchor plank's floor and layer.
#pragma once
#include <string>

#include "HostAPI/Records.hpp"

class CFrameServices;

// Places the marker of the line drawn from begin to end (drawing coordinates): at
// begin along the line, or at end against it when the side point lies left of the
// line, so that the side point is on the marker's right; "A" the line's length,
// "B" 0.001, "iText1" the text. Throws XMLException when the data file names no
// marker part, kl::CAcadException with string 23 when the part is not loaded and
// "Creating marker failed" when the host refuses the object.
API_Guid CreateSectionMarker(const CFrameServices& services, const API_Coord& begin, const API_Coord& end,
                             const API_Coord& side, const HostElementRecord& anchor, const std::string& text);
