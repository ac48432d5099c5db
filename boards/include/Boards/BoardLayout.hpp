// The board layout search: covers the area of one boarding layer polygon with
// boards whose vertical joints lie on stud lines, and answers the pieces of the
// best layout found.
//
// Everything is in the layer's face-plane coordinates (x across the studs, y along
// them). The caller (the layer boarding) gives the studs, the area to cover, the
// board types and what it knows of the neighbouring layers' joints; the search is
// pure geometry over those and touches no host element.
//
// Guarantees:
//   - the same input in any order of studs or area polygons gives the same layout:
//     studs and regions are sorted by quantised keys (a strict weak order, so
//     near-equal keys never make the sort undefined);
//   - every loop is bounded: board types are checked when read (Boards/
//     BoardTypes.hpp), a column's loops are capped at extent / 0.01 + 2 steps, and
//     the search stops at kLayoutTimeoutMs of its own clock, logging the warning
//     once and keeping the best layout found so far;
//   - the time-out is measured on a monotonic 64-bit millisecond clock owned by
//     the search (injectable for tests), never by process-wide state.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Boards/BoardTypes.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"

// Two minutes: the search stops and keeps what it found.
constexpr std::uint64_t kLayoutTimeoutMs = 120000;
// Logged once per polygon when the search is stopped by the time-out.
extern const char* const kLayoutTimeoutWarning;

// A monotonic millisecond clock.
class IFrameLayoutClock {
 public:
  virtual ~IFrameLayoutClock() = default;
  virtual std::uint64_t NowMs() = 0;
};
// The steady clock of the machine.
IFrameLayoutClock& SteadyLayoutClock();

// Lock bits of a stud: a run of boards is laid from it towards larger x (mask 5)
// or towards smaller x (mask 10).
constexpr std::uint32_t kStudLockRight = 5;
constexpr std::uint32_t kStudLockLeft = 10;

// A stud line: the centre line of a plank of the stud layer, or an edge stud
// (no plank) at an end of the area.
struct CFrameBoardingStud {
  CLine2D line;
  bool hasPlank = false;
  std::uint32_t lockBits = 0;
  double X() const { return line.x1; }
};

// Boarding strategies ("boardingtype"): the low byte, and the bit that lays the
// region runs of strategy 3 from the right.
constexpr int kLayoutEnumerate = 1;
constexpr int kLayoutGreedy = 2;
constexpr int kLayoutAroundRegions = 3;
constexpr int kLayoutRegionsFromRight = 0x100;

// A member of the stud layer running across the studs (a plate, header, sill or
// nogging): its face rectangle in the layer's plane. It backs the part of a joint it
// crosses when it reaches kJointBearing past the joint on each side.
struct CFrameBoardingRail {
  KlgeoBox box{};
};
constexpr double kJointBearing = 0.02;

// Two rails butted end to end (a plate spliced into pieces): where one ends and the
// next starts within kRailButtGap, over the height both run.
struct CFrameRailButt {
  double x = 0, yMin = 0, yMax = 0;
};
constexpr double kRailButtGap = 0.001;
// The butts of the rails, each once.
std::vector<CFrameRailButt> RailButts(const std::vector<CFrameBoardingRail>& rails);

// The joints of a neighbouring layer's boards, mapped into this layer's plane,
// already reduced to the parts that do not lie on the layer's outline.
struct CFrameLayoutNeighbour {
  bool hasBoards = false;
  std::vector<CLine2D> joints;
};

struct CFrameLayoutRequest {
  std::vector<CFrameBoardType> types;  // not empty; the first is the nominal board
  int strategy = kLayoutEnumerate;
  std::vector<CFrameBoardingStud> studs;  // any order; edge studs are added
  std::vector<CFrameBoardingRail> rails;  // members across the studs, backing joints
  CklgeoPoly areaPolygon;                 // the layer polygon (regions, edge studs)
  CklgeoPolyList toCover;                 // the area minus locked boards kept
  bool avoidJoints = false;               // "overlap"
  // "stagger": above 0 the area is laid as a deck (RunDeckLayout), each row's end
  // joints this far along from the previous row's.
  double stagger = 0;
  CFrameLayoutNeighbour before, after;    // the layers just before and after
  std::vector<CLine2D> outlineLines;      // edges of the layer's first outline polygon
  IFrameLayoutClock* clock = nullptr;     // null: the steady clock
  std::function<void(const std::string&)> log;  // the warning; null: not logged
};

// What a layout costs, in the rating's terms.
struct CFrameLayoutRating {
  int count = 0;
  double boardCost = 0;
  double freeEdgeLength = 0;
  double edgePenalty = 0;  // joints near region sides and joints nothing backs (JointCharge)
  double neighbourOverlap = 0;
  double remainingArea = 0;
  // count + board cost + free edge length + edge penalty + 10 x remaining area + 2 x overlap.
  double Composite() const {
    return count + boardCost + freeEdgeLength + edgePenalty + 10 * remainingArea + 2 * neighbourOverlap;
  }
};
// The rating's order: true when c is better than b.
bool IsBetterLayout(const CFrameLayoutRating& c, const CFrameLayoutRating& b);

struct CFrameLayoutResult {
  std::vector<CklgeoPoly> pieces;  // in placing order
  CFrameLayoutRating rating;
  bool complete = false;  // a best layout was found (else the state as the search left it)
  bool timedOut = false;
};

// Sorts studs by start point, x then y, differences up to 0.0005 counting as equal.
void SortStuds(std::vector<CFrameBoardingStud>& studs);
// Adds an edge stud at the area's left and right ends where no stud lies within
// 0.0001, then sorts.
void AddEdgeStuds(std::vector<CFrameBoardingStud>& studs, const KlgeoBox& area);
// The regions of an area polygon (its contours after closing notches at the top and
// bottom) as bounding boxes, sorted by xmin then ymin (0.0005 counting as equal).
std::vector<KlgeoBox> MakeLayoutRegions(const CklgeoPoly& area);

// Runs the search (the strategy of the request) and answers the best layout; a
// request with a stagger is laid as a deck (RunDeckLayout).
CFrameLayoutResult RunBoardLayout(const CFrameLayoutRequest& request);

// A deck: rows of the first type's height stacked along the studs (joists) from the
// bottom of the area, each row laid from its left end across the studs. Every end
// joint lies on the farthest stud line (running through the row, up to 0.1 short of
// it: the rim or trimmer a joist stops at bears the joint's end) that a board
// of the first type's width reaches; a row's first board reaches the stagger times
// the row's number (modulo the width) short of a full board, and no end joint lies
// on one of the row below (the joint moves back a stud), so neighbouring rows' end
// joints are at least a stud apart. No joint is placed to leave a piece under 0.1
// across, and a row's last piece under 0.1 moves the joint before it back a stud
// where the piece then still takes one board. Where no stud lies within a board's
// reach the joint is at the board's end. The layout's joints do not follow the
// neighbouring layers' ("overlap").
CFrameLayoutResult RunDeckLayout(const CFrameLayoutRequest& request);
// The "stagger" of a boarding node, 0 without one. Throws std::runtime_error
// "Boarding \"stagger\" must be a length of 0 or more, is <text>" for any other text.
double ReadDeckStagger(const XMLItem& boarding);

// The penalty of a joint at x over [y1, y2] near the sides of a region, for a
// nominal board width: within d = 0.2 x width of a side, length x d / distance, or
// length x 100 d when the distance is not above 0.01.
double LayoutEdgePenalty(double x, double y1, double y2, const KlgeoBox& region, double boardWidth);

// What a vertical joint at x costs a layout, for a nominal board width: the edge
// penalty (LayoutEdgePenalty) of its parts that run beside the regions' sides (the
// sides of openings: a side at an end of the area counts for none), plus
// its parts that nothing backs charged as a joint on a side (length x 100 d). The
// joint is where the area lies on both sides of x; it is backed where a stud line at
// x (within 0.001) or a rail reaching kJointBearing past x on both sides runs;
// within kJointBearing of a butt of rails (RailButts) nothing backs it over the
// butt's height, a stud line running into the rails there or not (a tenon).
// Studs then are chosen so that a sheet's edge lands on timber over its whole
// length, a sheet runs across a splice of the plates where a stud in reach costs
// less, and no sheet keeps a strip beside an opening that a farther stud avoids.
double JointCharge(double x, const CklgeoPolyList& area, const std::vector<KlgeoBox>& regions,
                   const std::vector<CFrameBoardingStud>& studs, const std::vector<CFrameBoardingRail>& rails,
                   double boardWidth);
// The same with the rails' butts worked out once by the caller.
double JointCharge(double x, const CklgeoPolyList& area, const std::vector<KlgeoBox>& regions,
                   const std::vector<CFrameBoardingStud>& studs, const std::vector<CFrameBoardingRail>& rails,
                   const std::vector<CFrameRailButt>& butts, double boardWidth);

// Pieces of the search that the layer boarding uses too.
// The parts of `segment` not covered by lines parallel within 1 degree whose start
// lies within 0.001 of its line; false when nothing remains.
bool FreeEdgeParts(const CLine2D& segment, const std::vector<CLine2D>& lines, std::vector<CLine2D>& out);
// The summed collinear overlap (tolerance 0.001) of the lines with `line`.
double SumOverlap(const std::vector<CLine2D>& lines, const CLine2D& line);
