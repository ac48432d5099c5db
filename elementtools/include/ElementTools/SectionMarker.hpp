// The section marker an added section leaves in the drawing it was drawn in: the
// marker's text at the anchor plank, on its floor and layer. Stands in for the
// drawings' own marker object until the drawing tools come.
#pragma once
#include <string>

#include "HostAPI/Records.hpp"

// Places the marker text at the anchor; throws kl::CAcadException when the host
// refuses it. An empty text places nothing.
void CreateSectionMarker(const HostElementRecord& anchor, const std::string& markerText);
