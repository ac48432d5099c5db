// The windows and doors of a layer's source walls as the layer sees them: their
// rectangles in the layer's planes, the outline edges that run along them (edge
// kinds), their sides, the planks at an opening, and plank footprints.
//
// Guarantees:
//   - only walls among the sources give openings; an opening or wall that cannot be
//     read, or whose rectangle cannot be finished, is left out without a message;
//   - every list of openings has one order whatever the host's order: quantised
//     keys (1e-4) and the opening's GUID last, never a tolerance comparator in a
//     sort;
//   - nothing here changes the model.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Elements/Elem.hpp"
#include "Elements/ElemGeo.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"

// Host element types of openings.
constexpr Int32 kHostTypeWall = 1;
constexpr Int32 kHostTypeWindow = 4;
constexpr Int32 kHostTypeDoor = 5;

// The tolerance of opening comparisons and of the edge test.
constexpr double kOpeningTolerance = 1e-4;

// --- the openings of a layer -----------------------------------------------------------

// One window or door of a source wall as seen on a layer (element coordinates).
struct SFrameElemOpening {
  API_Guid opening{};
  CklgeoPoly outline;
  double width = 0;
  double height = 0;
  Int32 kind = 0;  // 0 window, 1 door
  std::string id;  // the opening's element ID text
};

// The records of every window (first) and door of the source walls among `walls`,
// outlines on the layer's element-coordinate plane; `sorted` points at them
// ordered by the outline's lowest y, then lowest x, then GUID (quantised).
void CollectLayerOpenings(std::vector<SFrameElemOpening>& records, std::vector<SFrameElemOpening*>& sorted,
                          CFrameElem& layer, const kl::GuidSet& walls);

// --- the opening outlines of the host (a wall opening's hole and its edges) ------------

// One edge item of an opening's outline: its two points (in the wall plane, or in
// the layer plane once mapped) and whether it belongs to a door frame.
struct SOpeningEdgeItem {
  double x1 = 0, y1 = 0;
  double x2 = 0, y2 = 0;
  bool doorFrame = false;
};

// The outline of a wall opening in the wall plane `wallPlane` (whose x runs along
// the wall from its begin point and y up from its bottom): the hole's rectangle
// and its four edges. Throws kl::CAcadException APIERR_BADPARS "Not an opening"
// for an element that is no window or door. False when the rectangle cannot be
// finished (outline and edges then empty). `kind` gets the kind read with the
// outline (0: none, the caller uses the host type).
bool GetOpeningEdgesX(const HostElementRecord& wall, const HostElementRecord& opening, const CPlanePoly& wallPlane,
                      CklgeoPoly& outline, std::vector<SOpeningEdgeItem>& edges, Int32* kind = nullptr);
// Reads an opening's outline for the element model: GetOpeningEdgesX's answer.
bool InitOpeningRecord(const HostElementRecord& wall, const HostElementRecord& opening,
                       const CPlanePoly& wallPlane, CklgeoPoly& outline, std::vector<SOpeningEdgeItem>& edges,
                       Int32* kind = nullptr);

// --- edge kinds ------------------------------------------------------------------------

// Edge kinds: 0 no opening; else the side (1 top, 2 right, 3 bottom, 4 left,
// 5 none of these) + 10 window / 20 door, + 100 when the opening's outline could
// not be read.
constexpr Int32 kEdgeSideTop = 1;
constexpr Int32 kEdgeSideRight = 2;
constexpr Int32 kEdgeSideBottom = 3;
constexpr Int32 kEdgeSideLeft = 4;
constexpr Int32 kEdgeSideOther = 5;
constexpr Int32 kEdgeKindWindow = 10;
constexpr Int32 kEdgeKindDoor = 20;
constexpr Int32 kEdgeKindUnread = 100;

// The opening record of the edge test.
struct SEdgeOpeningRecord {
  CklgeoPoly rect;     // the opening's rectangle in the layer plane
  Int32 kind = 0;      // the kind read with the outline, else 4 window / 5 door
  UInt8 unread = 0;    // set when reading the opening's own outline failed
  API_Guid opening{};  // the window or door
};

// One outline edge with the opening it runs along.
struct SEdgeOpening {
  double x1 = 0, y1 = 0;
  double x2 = 0, y2 = 0;
  Int32 kind = 0;
  double overlap = 0;  // the length of the edge within the opening's extent along it
};

// The opening's rectangle mapped into `plane`'s coordinates: x from its position
// along the wall less half its width to that plus its width, y from its base
// height to that plus its height. False when it cannot be finished.
bool GetOpeningPolygon(const CPlanePoly& plane, const HostElementRecord& wall, const HostElementRecord& opening,
                       CklgeoPoly& out);

// The records of the edge test for a layer: for every source wall, its doors, then
// its windows, rectangles in geo's plane coordinates.
void CollectEdgeOpeningRecords(const CFrameElemGeo& geo, CFrameElem& layer, std::vector<SEdgeOpeningRecord>& out);

// The kind of an edge against the openings, with its overlap (see the kinds
// above): the nearest crossing of the probe with an opening rectangle, not behind
// its start by more than 1e-4; a crossing further than 1e-4 away counts only when
// the probe does not run inside `outline` for more than 1e-4 before it (no
// outline: no such test).
Int32 ClassifyEdge(const CklgeoPoly* outline, const CLine2D& edge, const CLine2D& probe,
                   const std::vector<SEdgeOpeningRecord>& openings, double& overlap);

// For each edge of contour `contour` of `polygon` (0 the outer one): its kind and
// overlap, the probe running 1 from the edge's middle along the right-hand normal
// times side (+1 or -1). Throws std::runtime_error "Element has no polygon" when
// side is -1 and geo has no outline polygon.
void GetEdgeOpenings(const CFrameElemGeo& geo, const std::vector<SEdgeOpeningRecord>& openings,
                     const CklgeoPoly& polygon, int contour, int side, std::vector<SEdgeOpening>& out);
// The same, reading the openings of the layer's sources first.
void GetEdgeOpenings(const CFrameElemGeo& geo, CFrameElem& layer, const CklgeoPoly& polygon, int contour, int side,
                     std::vector<SEdgeOpening>& out);

// --- shared opening records ------------------------------------------------------------

struct CSingleOpening {
  API_Guid opening{};
  Int32 kind = 0;  // host type: 4 window, 5 door
  CklgeoPoly outline;
  std::vector<SOpeningEdgeItem> edges;
  bool hasOutline = false;
};
using CSingleOpeningList = std::vector<std::shared_ptr<CSingleOpening>>;

// The openings of the layer's source walls in the layer's model plane, ordered
// (CompareOpeningsByBox). Throws kl::CAcadException APIERR_GENERAL "Wall and
// element planes perpendicular" when an outline cannot be mapped.
void CollectSourceOpenings(CFrameElem& layer, CSingleOpeningList& out);
// -1, 0, 1: by the outline box's minimum x, then minimum y (each quantised to
// 1e-4), then by GUID.
int CompareOpeningsByBox(const CSingleOpening& a, const CSingleOpening& b);

// --- sides of openings -----------------------------------------------------------------

struct SOpeningSideData {
  double dirX = 0, dirY = 0;  // the signed direction: sign times unit vector
  CklgeoPoly outline;
};
struct SOpeningSide {
  const SOpeningSideData* data = nullptr;
  Int32 side = 0;
};
struct SOpeningSideContext {
  std::vector<SEdgeOpening> edges;  // the layer's outline edges with their kinds
  std::vector<SOpeningSide> openings;
};

// For every opening whose signed direction's x is at most 0.001: of the edges
// parallel to the direction within 1 degree, the one the outline grown by 0.001
// meets furthest wins (more than 0.001); its kind sets the side: 12, 22, 112, 122
// give 3; 14, 24, 114, 124 give 2; any other 0. No winner leaves the side.
void ClassifyOpeningSides(SOpeningSideContext& context);

// --- plank footprints and lintels ------------------------------------------------------

struct SPlankFootprint {
  CklgeoPoly outline;
  IFramePlankHandler* plank = nullptr;
  double ax = 0, ay = 0, bx = 0, by = 0;  // the axis end points
  CLine2D axis;
};

// Appends the plank's footprint (its record's outline and line); with mindist
// above 0.0001 the outer contour's vertices move away from the axis line by it,
// those within 0.0005 of the line staying; the plain outline when the moved one
// cannot be finished.
void AddPlankFootprint(const CFrameElemPlanks::CPlank& plank, std::vector<SPlankFootprint>& footprints,
                       double mindist);

// The layer's own planks standing at the opening (lower end just inside its
// outline), and of them the first whose outline holds the lintel line's start
// (lengthened by 0.001 of its length), else the first holding its end.
void FindLintelPlanks(const CSingleOpening& opening, const CLine2D& lintel, CFrameElemPlanks& planks,
                      CFrameElemPlanks::CPlank*& startPlank, CFrameElemPlanks::CPlank*& endPlank,
                      std::vector<CFrameElemPlanks::CPlank*>& found);
