// Helpers that tools and generators share: the material symbols of data-file
// expressions, the profile and hotspot texts in which cross-sections travel to data
// files, polygons as four-column parameter tables, an element's volume, matching a
// text against a list of wildcard patterns, timber planks placed from a material
// along a line of a plane, and a plank's size text.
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
class CFrameElemBase;
class CFramePlankHandlerPlank;
class CPlanePoly;
class IFramePlankHandler;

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

// --- planks from materials ------------------------------------------------------------

// The side alignment that leaves a plank where its line puts it.
constexpr int kAlignNone = 100;

// The size text of a plank: its material id (or, with a pattern and a material
// whose name is not its id, the pattern with "[id]" and "[name]" replaced); the
// section "WxH" instead when the material gives no size and no base material is set.
std::string GetPlankSizeText(IFramePlankHandler& plank, const char* namePattern);

// Moves the plank by dx along the plane's x axis, dy along its y axis and dz along
// its normal.
void MovePlankInPlane(const CPlanePoly& plane, CFrameElemBase& plank, double dx, double dy, double dz);

// A new timber plank of a material node's material along the line (begin, end) of
// the plane (plane coordinates), moved by `offset` along the plane normal. Unless
// the direction is kept (keepDirection, the material's noswap "1" or its lengthwise
// profile), the plank runs in the plane's positive x direction, upwards when
// vertical; `reversed` tells whether the line was turned for that. An alignment
// other than kAlignNone moves the plank across the line: 0 centres its section on
// the line, a negative alignment puts its section to the right of the line (seen
// along the plank), a positive one to the left. An empty node makes a plank
// without material. Throws XMLException for a node whose material does not exist.
struct CFramePlankFromMaterial {
  Int16 story = 0;
  Int32 layer = 1;
  XMLItem node;
  API_Coord begin{};
  API_Coord end{};
  double offset = 0;
  int alignment = kAlignNone;
  bool keepDirection = false;
  kl::CEval* eval = nullptr;
  // Answers.
  CFrameMaterialRef material;
  bool reversed = false;
};
void CreatePlankFromMaterial(CFramePlankHandlerPlank& plank, const CPlanePoly& plane, CFramePlankFromMaterial& args);

// The material and the node's own sizes, rotation and offsets (expressions that may
// use mat_thickness and mat_height) applied to a placed plank; g is the plane's
// orientation sign (+1 when normal × y runs along x).
void ApplyMaterialNodeParams(const XMLItem& node, const CPlanePoly& plane, CFramePlankHandlerPlank& plank,
                             const CFrameMaterial& material, int g, const API_Coord& begin, const API_Coord& end,
                             bool reversed, kl::CEval* eval);
