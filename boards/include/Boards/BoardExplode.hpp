// A paneling drawn in 2D: per panel a closed shape (its section) grouped with two
// lines (the section lines that give its range across), and two hotspots (the
// pattern's origin at the lower left and the start of the next repeat).
#pragma once
#include <vector>

#include "HostAPI/Records.hpp"
#include "SpXml/XMLItem.hpp"

// Builds the "paneling" node from the selected elements: panels sorted by the left
// edge of their shapes. Throws kl::CAcadException (APIERR_GENERAL, naming the
// element) for a selection that breaks the rules: an element giving no shape
// ("Unknown element type selected"), a second shape in a group ("Only one polygon
// per panel allowed"), not exactly two hotspots ("Please place two hotspots: ..."),
// a group without shape ("Missing polygon definition for the panel"), a group
// without exactly two lines ("Must have two lines grouped with the polygon element
// defining lines to be used in section"); a read the host refuses throws its error.
bool ExplodePanelingFromSel(XMLItem& out, const std::vector<API_Guid>& selection);
