// Cross dimensions of a foundation plan: two clicks, each snapped to the nearest
// plinth corner, wood-line corner or slab corner, and one dimension between the
// snapped points whose text names what was measured and gives its length.
//
// Guarantees:
//   - a slab corner wins a click only when it is nearer than the plinth and wood
//     corners by at least 1e-4;
//   - the words of the texts are data, never formats; a text keeps at most 63 bytes;
//   - a pair is made inside the command handed in: all or nothing with it.
#pragma once
#include <string>

#include "FoundationDrawings/DimLines.hpp"
#include "FoundationDrawings/WallLines.hpp"

class CFrameCmdContext;

namespace PermitText {
constexpr Int32 kFirstCorner = 11;    // "Click nearby first corner, Esc-key stops the operation."
constexpr Int32 kSecondCorner = 12;   // "Click nearby second corner, Esc-key stops the operation."
constexpr Int32 kNothingToMeasure = 13;
constexpr Int32 kNoCorner = 14;       // "Cannot find any corner"
}  // namespace PermitText

// The words that start the texts: the "autodim/crossdim/texts" attributes.
struct CPermitCrossTexts {
  std::string crossdim, plinth, wood, plinthwood;
};
// The words; "Path %s is missing." or "XML-Attribute %s missing." when absent.
CPermitCrossTexts PermitCrossTexts(const CPermitSettings& settings);

// The corners one click snapped to.
struct CPermitCrossClick {
  bool plinthFound = false, woodFound = false, slabFound = false;
  API_Coord plinth{}, wood{}, slab{};
  bool Any() const { return plinthFound || woodFound || slabFound; }
};

// The nearest slab vertex to (x, y) in vertex; whether it counts (nearer by 1e-4
// than the plinth and wood corners found).
bool PermitNearestSlabVertex(const CPermitDimContainer& c, double x, double y, const CPermitCrossClick& click,
                             API_Coord& vertex);
// The click's corners in the sets and the container's slab targets.
CPermitCrossClick PermitSnapClick(const CPermitWallLines& plinths, const CPermitWallLines& wood,
                                  const CPermitDimContainer& c, double x, double y);
// The pair's dimensions (inside a command); the count made.
int PermitCreateCrossDim(CFrameCmdContext& ctx, const CPermitSettings& settings, const CPermitCrossTexts& texts,
                         const CPermitCrossClick& one, const CPermitCrossClick& two);
