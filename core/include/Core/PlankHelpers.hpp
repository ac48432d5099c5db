// Helpers that tools and generators share and that need no plank handler: the
// material symbols of data-file expressions, the profile and hotspot texts in
// which cross-sections travel to data files, polygons as four-column parameter
// tables, an element's volume, and matching a text against a list of wildcard
// patterns.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpText/Eval.hpp"

namespace kl {
class CParamArrayRef;
}

// mat_thickness and mat_height of a data-file node: the node's own attribute as a
// number, else the size of the material its "id" names.
class CFrameMatEvalSymHandler : public kl::IEvalSymHook {
 public:
  // Throws XMLException "XML-Attribute id missing." for a node without "id".
  CFrameMatEvalSymHandler(const XMLItem& node, kl::CEval& eval);
  Int32 LookupSymbol(const char* name, double& value) override;

 private:
  XMLItem node_;
  kl::CEval& eval_;
  CFrameMaterialRef material_;
  std::string id_;
};

// Polygon codes of the library parts' profile tables.
constexpr int kProfileStraight = 15;
constexpr int kProfileCurved = 79;
constexpr int kProfileCentre = 900;
constexpr int kProfileArcAngle = 4079;
constexpr int kProfileContourEnd = -1;

// The profile text of a finished polygon relative to the origin (see the .cpp).
void WriteProfileXml(const CklgeoPoly& poly, double originX, double originY, std::string& out);
// The hotspot list; nothing when there are none.
void WriteHotspotsXml(const std::vector<API_Coord>& hotspots, std::string& out);
// The fill-copy command on the host selection: the profile of the selected fill and
// the selected hotspots relative to the user origin, into the notices log. False
// (after an error box) without a fill or with the origin outside the fill's box,
// unless Shift is held.
bool CopyHotspotsXml();

// Rows of a four-column polygon table: x, y, status (-1 ends a contour), offset.
using ParamRow = std::array<double, 4>;
// The polygon of the rows, with the first row whose offset is not 0 moving its edge;
// true only for one resulting polygon and an offset row.
bool ParamRowsToPolyOffset(const std::vector<ParamRow>& rows, CklgeoPoly& poly);
bool ParamTableToPolyOffset(kl::CParamArrayRef& table, CklgeoPoly& poly);
// The rows of a polygon; with explicit closing an open contour repeats its first point.
std::vector<ParamRow> PolyToParamRows(const CklgeoPoly& poly, bool explicitClosing);
bool PolyToParamTable(const CklgeoPoly& poly, kl::CParamArrayRef& table, bool explicitClosing);

// The element's volume as the host's quantities give it; false, with `volume`
// untouched, when the host answers none (unknown or deleted element, a type without
// a volume, a failed call).
bool GetElemVolume(const API_Guid& guid, double& volume);

// True when any non-empty pattern of the "|"-separated list matches the text
// ("?" one character, "*" any run).
bool MatchAnyOf(const char* text, const char* patterns);
