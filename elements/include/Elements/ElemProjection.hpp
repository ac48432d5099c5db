// Host elements projected into the drawing of an element's elevation: the drawing a
// projection copy stands in (its view and where the view lands on the drawing
// story), and the projection of walls, slabs, objects and the like into that
// drawing as fills, one per cut piece, with the dimension points of a dimension line.
//
// A drawing is told by a projection target: a point P of the view plane, the view
// direction V (unit, into the picture), the drawing's x and y axes X and Y (X × Y =
// −V) and the drawing offset (dx, dy), the place on the drawing story where P lands.
// A model point Q lies at (dx + (Q − P)·X, dy + (Q − P)·Y) of the drawing.
//
// Guarantees:
//   - an item is cut by the view plane (zero depth) or projected onto it (infinite
//     depth); an item the plane misses adds nothing and is counted as missed; a cut
//     the host cannot make fails the whole projection (nothing half made stays in
//     the caller's command);
//   - a piece that does not meet the clip polygon makes no fill; a piece that does
//     becomes its common part with it;
//   - the fills of one target are one host group when there are more than one;
//   - plain 2D items (fills, polylines, arcs, circles, splines) are not cut: seen from
//     above, they are copied into one host drawing element on the drawing story, turned
//     so that the drawing's x axis runs along the view's horizontal x axis, a plan point
//     Q at (dx + along, dy + left of the line through P), clipped like the pieces (lines
//     and arcs); with a vertical x axis they cannot be placed and count as missed.
#pragma once
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/PlankFrame.hpp"

class CFrameCmdContext;
class IFramePlankHandler;

struct CFrameProjTarget {
  FrameVec point;               // P
  FrameVec view{0, 0, -1};      // V
  FrameVec xAxis{1, 0, 0};      // X
  FrameVec yAxis{0, 1, 0};      // Y
  double dx = 0, dy = 0;        // where P lies on the drawing story
  Int16 story = 0;              // the drawing's story
  Int32 layer = 0;              // the host layer of the copy that named the drawing
  API_Guid element{};           // the element layer whose drawing it is (2002); null for none

  // The drawing plane: normal −V, axes X and Y, its plane coordinates the drawing's.
  CPlanePoly Plane() const;
};

// The drawing a projection copy (a plank's or a board's) stands in; false for an
// element that is no projection copy or whose master is gone.
bool GetProjTarget(IFramePlankHandler& copy, CFrameProjTarget& target);

// How the items are projected and what their fills look like (host attribute
// indices; 0 leaves the fill tool's default).
struct CFrameProjFillSettings {
  int depth = 0;         // 0 zero depth (a section by the view plane), 1 infinite (everything behind it)
  int place = 0;         // 0 the element's front side, 1 its back side
  Int32 fillInd = 0;     // the fill's pattern
  Int32 outlineType = 0; // the line type of the fill's outline
  Int32 fillPen = 0;     // the fill's and its outline's pen
  Int32 bkgPen = 0;      // the fill's background pen
  Int32 layer = 0;       // the fills' host layer
  std::string layerName; // its name, the layer made when it is missing
};

// The points of a dimension line being collected: the line through `origin` along
// the unit `direction` in drawing coordinates, its points as positions along it.
struct CFrameProjDimCollector {
  API_Coord origin{};
  API_Coord direction{1, 0};
  std::vector<double> positions;
  // The signed position of a drawing point along the line.
  double PositionOf(double x, double y) const {
    return (x - origin.x) * direction.x + (y - origin.y) * direction.y;
  }
};

// The copy's outline in its drawing measured against the dimension line: across it
// in xMin/xMax (negative on the left), along it in yMin/yMax; with reset the box
// starts afresh. False (box unchanged) when the copy shows no outline.
bool MeasureProjCopy(IFramePlankHandler& copy, const CFrameProjDimCollector& line, KlgeoBox& extent, bool reset);

// Which dimension points a projection adds, and whether it makes fills at all.
struct CFrameProjDimOptions {
  bool minPoint = false;
  bool midPoint = true;
  bool maxPoint = false;
  bool createFills = true;
};

// What one target's projection gave.
struct CFrameProjResult {
  int pieces = 0;                 // pieces handled (made into fills unless the options say not)
  int missed = 0;                 // items the view plane missed
  std::vector<API_Guid> fills;    // the fills made, in order
  API_Guid drawing{};             // the drawing of the plain 2D items, null for none
};

// Projects the items into the target's drawing (see the head comment): the target
// is first put on the element's face the settings name when it names an element;
// each item's pieces become fills on the drawing story, the item's ID text their
// information text; the plain 2D items one drawing, counted as one piece each. Needs an open environment inside a command. Throws
// kl::CAcadException naming the item for an item that cannot be read or cut, and
// what creating a fill or the group throws.
CFrameProjResult ProjectElemsToTarget(const CFrameCmdContext& ctx, const std::vector<API_Guid>& items,
                                      const CFrameProjTarget& target, const CFrameProjFillSettings& settings,
                                      const CklgeoPoly* clip, const CFrameProjDimOptions* dimOptions,
                                      CFrameProjDimCollector* dim);

// The target put on the element's face: P on the face of the master layer towards
// the viewer (place 0) or away from it (place 1) when V runs along the layer's
// normal, on the layer's near or far edge when V runs along its y axis; unchanged
// otherwise. Needs an open environment.
void PlaceTargetOnElement(const CFrameCmdContext& ctx, CFrameProjTarget& target, int place);
