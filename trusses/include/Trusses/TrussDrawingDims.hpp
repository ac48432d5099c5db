// The dimension lines of a truss drawing, read off the truss outline: one function
// that turns the analysed outline and the "createdims" entries into lines (pure), and
// one that makes a line a host dimension with the drawings' dimension child.
//
// The entries, by element name (case ignored): "dimheightleft", "dimheightright",
// "dimheightsupportleft", "dimheightsupportright", "dimridgetop", "dimtoptilted",
// "dimbottom", "dimrafterheighend", "dimrafterheighmid", "dimtiltedattic",
// "dimttopdattic", "dimtbottomdattic", "dimbeamcutwidth", "dimbeamcutheight",
// "dimtrussheight". An entry is drawn when its "create" is 1 or more (1 when absent),
// its "margin" (0 when absent) the line's distance from what it measures; any other
// name draws nothing.
#pragma once
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "SpXml/XMLItem.hpp"
#include "Trusses/OutlineAnalysis.hpp"

// Two points or segment ends closer than this in both coordinates are the same.
constexpr double kTrussDimSame = 0.00001;

// A dimension line: through `start` along `direction`, measuring `points` (each
// projected onto the line).
struct STrussDimLine {
  std::string entry;               // the entry's name, lower case
  API_Coord start{}, direction{};  // direction of unit length
  std::vector<API_Coord> points;
  XMLItem settings;                // the entry's "dimlinesettings" (may be empty)
};

// The lines of every entry in file order; `box` is the truss polygon's box, the
// outline and the box moved by `origin`.
std::vector<STrussDimLine> TrussDimLines(const CFrameTrussOutline& outline, const KlgeoBox& box,
                                         const XMLItem& createDims, API_Coord origin);
// The line as a host dimension on the story, on the layer unless its settings name
// one. Null GUID when its points are fewer than two apart.
API_Guid CreateTrussDimLine(const STrussDimLine& line, Int16 story, Int32 layer);

// Case-ignoring lookups of the trusses file's drawing section.
XMLItem TrussChildNoCase(const XMLItem& node, const char* name);
const char* TrussAttrNoCase(const XMLItem& node, const char* name);
double TrussAttrNumber(const XMLItem& node, const char* name, double fallback);
