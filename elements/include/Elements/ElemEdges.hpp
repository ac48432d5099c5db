// The edges of a layer polygon and the planks that run along them: the one edge
// collection that element scripts and the framing rules read.
//
// Guarantees:
//   - the outer contour's edges come first (in vertex order, arcs skipped, no
//     closing edge of zero length), then one list per hole in the polygon's
//     contour order, then the extra edges (AddExtraEdge) each in a list of its own;
//   - only the layer's own planks cover an edge (relation flag bits 0 and 1 clear)
//     and never a plank marked for deletion;
//   - whole-edge mode: a plank covers an edge when it runs along all of it (the
//     last such plank names it); longest-run mode: the plank with the longest run
//     along the edge names it, the later one on a tie;
//   - an edge is covered only through the plank records' own outlines and lines,
//     refreshed from the planks' bodies by CFrameElemPlanks::CPlank::UpdateFromBody
//     (CollectLayerEdges does that where a record has none; CollectEdges reads the
//     records as they are and never calls the host);
//   - the edges find their planks through an index by direction and position, in
//     time linear in planks plus edges for the planks of a framed layer.
#pragma once
#include <cstddef>
#include <vector>

#include "Elements/Elem.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlgeoPoly/Poly.hpp"

// Edge states.
constexpr Int32 kEdgeFree = 0;
constexpr Int32 kEdgeCovered = 1;  // an existing plank of the layer runs along it
constexpr Int32 kEdgeCreated = 2;  // a plank was created along it here

// One straight edge of a layer polygon, in the polygon's coordinates.
struct SEdge {
  double x1 = 0, y1 = 0;
  double x2 = 0, y2 = 0;
  Int32 used = kEdgeFree;
  CFrameElemPlanks::CPlank* plank = nullptr;  // the covering (or created) plank
  UInt16 flags = 0;
  bool startCornerDone = false;
  bool endCornerDone = false;

  double Length() const;
};
using SEdgeList = std::vector<SEdge>;
using SEdgeHoleLists = std::vector<SEdgeList>;

enum class EdgeCollectMode {
  kWholeEdge,   // a plank covers an edge only along all of it
  kLongestRun,  // the plank with the longest run along the edge covers it
};

// Tolerances of the edge test.
constexpr double kEdgeProbeShift = 0.001;              // the edge moved into the material
constexpr double kEdgeParallelCos = 0.9998476951563913;  // cos 1 degree
constexpr double kEdgeMinRun = 1e-4;                   // a shorter run along the edge does not count
constexpr double kEdgeWholeSlack = 0.002;              // whole edge: the run may fall short by this
constexpr double kExtraEdgeSameEnd = 2e-5;             // AddExtraEdge: the same end point

// Whether the plank runs along the edge (x1, y1)-(x2, y2): the edge moved by
// 0.001 * side along its right-hand normal (side -1: to its left) must meet the
// plank's outline over at least 1e-4, the plank's line parallel to the edge within
// 1 degree. Without bestRun the run must reach the edge's length less 0.002; with
// it the run must not fall below *bestRun, which it then becomes. A plank marked
// for deletion, or one without an outline, never does.
bool LiesAlongEdge(const CFrameElemPlanks::CPlank& plank, double x1, double y1, double x2, double y2, int side,
                   double* bestRun = nullptr);

// The edge lists of one layer polygon (see the head comment); planks may be null
// (no edge covered). outer and holes are replaced.
void CollectEdges(CFrameElemPlanks* planks, const CklgeoPoly& polygon, SEdgeList& outer, SEdgeHoleLists& holes,
                  EdgeCollectMode mode);

// Appends the segment as a hole list of its own unless an edge of some hole list
// has the same end points (each end within 2e-5 summed over x and y, either
// direction). Answers whether it was appended.
bool AddExtraEdge(SEdgeHoleLists& holes, double x1, double y1, double x2, double y2);

// Refreshes the plank records from their bodies on geo's plane (the layer's
// element-coordinate geometry for scripts): every record with all, else those
// without an outline yet. The number of records that have an outline afterwards.
std::size_t UpdatePlankOutlines(CFrameElemPlanks& planks, const CFrameElemGeo& geo, bool all);

// The edge lists of outline polygon `index` of the layer's element-coordinate
// geometry with the layer's own planks: the planks opened (not for editing,
// flagged relations skipped) when the layer has none open, records without an
// outline refreshed. False, lists emptied, when there is no such polygon.
bool CollectLayerEdges(CFrameElem& layer, std::size_t index, SEdgeList& outer, SEdgeHoleLists& holes,
                       EdgeCollectMode mode);
