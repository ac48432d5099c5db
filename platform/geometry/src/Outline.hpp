// Plain outlines inside the geometry library: contours of edges in doubles, read
// from a caller's polygon, cleaned, handed to the exact kernel and written back.
//
// Invariant of a cleaned outline: no edge is shorter than eps, except an arc whose
// start and end coincide and which therefore is a full circle; contour 0 is the
// outer boundary and every contour has at least one edge.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>
#include "Geometry/PolyExt.hpp"
#include "GSRoot/RealMath.hpp"

namespace pg {

struct Edge {
  double x = 0, y = 0;  // start point; the edge ends at the next edge's point
  bool arc = false;
  bool cw = false;
  double cx = 0, cy = 0, r = 0;
  double fi1 = 0, fi2 = 0;
  double sweep = 0;  // arcs: the angle run through, in (0, 2 pi]
};

struct Contour {
  std::vector<Edge> edges;
};

struct Outline {
  std::vector<Contour> contours;
  bool Empty() const { return contours.empty(); }
};

constexpr double kPi = GS::Pi;
constexpr double kTwoPi = GS::TwoPi;

// Sweep of an arc in (0, 2 pi]: equal angles (after mapping into [0, 2 pi)) give
// the full circle.
double ArcSweep(double fi1, double fi2, bool cw);

// Reads the caller's polygon through its get-edge callback; false when an edge
// cannot be read.
bool ReadOutline(const PGPOLYEXT* poly, Outline& out);

// Points of all outlines within eps of an earlier point become that point; when
// every edge runs within eps of an axis, x and y values within eps of each other
// also become one, so lines of edges closer than eps are one line. Then edges that
// end where they start are dropped and empty contours removed. An outline left
// without an outer contour becomes empty.
void SnapAndClean(const std::vector<Outline*>& outlines, double eps);

// Drops edges shorter than eps (but not full circles), turns arcs too flat to
// measure into chords, and drops contours that no longer enclose anything.
void DropVanishing(Outline& outline, double eps);

// Drops vanishing edges, merges straight runs, joins consecutive arcs on one circle and splits arcs that
// sweep more than pi at their middle. Holes keep their place after the outer contour.
void Normalise(Outline& outline, double eps);

// True when both normalised outlines have the same contours (each matched up to
// its starting edge, contours in any order) within eps.
bool SameOutline(const Outline& a, const Outline& b, double eps);

// True when a straight-edged outline is already a valid polygon with holes: each
// contour simple, no two contours within `margin` of each other, every hole inside
// the outer contour and in no other hole, nothing narrower than eps. Such an
// outline needs no arrangement: its region is its outer contour minus its holes.
// Outlines with arcs are never certified here.
bool IsPlainValid(const Outline& outline, double margin, double eps);

// True when an outline, arcs included, is plainly one region with holes: no edge
// shorter than eps, no arc of a radius under 1e-4; no two edges within `margin` of
// each other but where neighbours meet, and no neighbours folding back there; the
// outer contour counter-clockwise, holes clockwise inside it and in no other hole,
// nothing narrower than eps. Regularising such an outline gives it back unchanged.
bool IsSimpleOutline(const Outline& outline, double margin, double eps);

// Signed area of one contour, arcs exact (counter-clockwise positive).
double ContourArea(const Contour& contour);
// Length of one contour, arcs along their circle.
double ContourLength(const Contour& contour);

// Writes pieces through the result record; 0 or the new-polygon callback's error.
// With `regular` set (pieces of the axis-parallel overlay, or pieces certified
// simple) each piece is remembered as regular.
Int16 WriteOutlines(PGRESPOLYEXT* result, const std::vector<Outline>& pieces, double eps = 0, bool regular = false);

// Boolean results known to be regular written lately, remembered by content (per thread, bounded), so that regularising one of them again is one
// read and a comparison.
void RememberRegular(std::vector<PGEDGEEXT>&& edges, double eps);
// Whether the polygon's edges are, field for field, a remembered result's with
// the same eps.
bool KnownRegular(const PGPOLYEXT* poly);
// Empties the memo (tests: the full regularisation path runs again).
void ForgetRegular();

// True when the polygon is one straight contour of a few edges, convex and
// counter-clockwise, its corners clearly apart (see ConvexRegular.cpp): the full
// regularisation would write nothing for it. False leaves it to the full path.
bool PlainConvex(const PGPOLYEXT* poly);
// Regularisation without the convex shortcut (the library's entry point asks
// PlainConvex first; tests compare the two).
Int16 MakeRegularFull(const PGPOLYEXT* poly, PGRESPOLYEXT* result);

// Splits outer contours that pass through one point twice (pieces touching at a
// corner) into separate pieces; loops running clockwise become holes of the piece
// that holds them.
void SplitPinched(std::vector<Outline>& pieces);

// Whether (x, y) lies inside one contour (even-odd; boundary undecided).
// Even-odd test of a point against one contour, arcs included: the ray to +x
// toggles at every chord it crosses and at every circular segment between an arc
// and its chord that holds the point. The point-in-polygon answer of the library
// and the hole checks both use it.
bool PointInContour(const Contour& contour, double x, double y);

// Drops pieces narrower than eps (twice their area over their outer perimeter).
void DropSlivers(std::vector<Outline>& pieces, double eps);

// A point just inside the region left of the contour's first edge's middle (on the
// edge itself; callers use it where no other contour passes through it).
void ProbePoint(const Contour& contour, double& x, double& y);

// Total boundary length of pieces.
double Perimeter(const std::vector<Outline>& pieces);

enum class BoolKind { Union, Intersection, Difference };
struct BoolAnswer {
  Int32 relation = PGRelApart;
  std::vector<Outline> pieces;
  bool axis = false;     // computed on the axis-parallel overlay: no coordinate rounded
  bool regular = false;  // every piece is regular as it stands (see WriteOutlines)
};

// Face labels of an overlay of two operands: bit 0 set inside the first operand,
// bit 1 inside the second. A label set is a mask over the four labels (bit L for
// label L); the unbounded face carries label 0, which no result set contains.
constexpr unsigned kOnlyFirst = 1u << 1, kOnlySecond = 1u << 2, kBoth = 1u << 3;

// The arrangement of both operands' edges, built once, every face labelled by the
// operands it lies in. Any result (union, intersection, either difference, either
// operand alone) is read from the one labelling.
class Overlay {
 public:
  virtual ~Overlay() = default;
  // Whether some face carries a label of `set`.
  virtual bool Has(unsigned set) const = 0;
  // Boundary rings of the region made of the faces whose label is in `set`, each
  // with that region on its left (outer rings counter-clockwise, holes clockwise).
  virtual std::vector<Contour> Rings(unsigned set) const = 0;
};

// Rings grouped into pieces (every clockwise ring a hole of the smallest
// counter-clockwise ring around it), then cleaned as every result is: vanishing
// edges dropped, pinched contours split, runs merged, slivers dropped.
std::vector<Outline> AssembleRings(std::vector<Contour>& rings, double eps);

// The relation and the pieces of one operation, from one overlay: pieces narrower
// than eps do not count, so an operand whose rest without the other is only
// slivers lies within the other.
BoolAnswer Decide(const Overlay& overlay, BoolKind kind, double eps);

// Whether every edge of the outline is straight and axis-parallel: an overlay of
// two such outlines creates no coordinate that is not an input coordinate.
bool AxisParallel(const Outline& outline);

// A boolean on the overlay in doubles of two axis-parallel outlines (exact: every
// crossing is an input coordinate, every comparison is between input coordinates).
BoolAnswer AxisBoolean(const Outline& a, const Outline& b, BoolKind kind, double eps);
// The overlay in exact arithmetic (CGAL's circle-segment arrangement): any outlines.
std::unique_ptr<Overlay> MakeExactOverlay(const Outline& a, const Outline& b);
// The overlay of two outlines without arcs in exact arithmetic on CGAL's segment
// traits (filtered: exact numbers only where intervals cannot decide). Its pieces
// are the circle-segment overlay's: the same arrangement, the same labelling.
std::unique_ptr<Overlay> MakeStraightOverlay(const Outline& a, const Outline& b);
// Whether some edge of the outline is an arc.
bool HasArcs(const Outline& outline);

// The exact kernel (circle-segment polygon sets). Each call may throw on input the
// kernel refuses; callers turn that into PGErrGeneral.
std::vector<Outline> Regularise(const Outline& outline, double eps);
// The region of `raw` by the positive winding rule (loops a grown or shrunk
// contour throws when it turns inside out enclose nothing), put in place of
// contour `index` of `base`: the outer contour is replaced, a hole is cut out.
std::vector<Outline> ReplaceContour(const Outline& base, size_t index, const Contour& raw, double eps);
// Contour `index` of `base` grown (or shrunk) by strips along its edges and corner
// patches: the contour's region united with them, or with them cut away.
std::vector<Outline> ResizeByStrips(const Outline& base, size_t index, const Contour& contour,
                                    const std::vector<Contour>& strips, bool grow, double eps);
// A boolean operation on one overlay: axis-parallel operands in doubles, other
// straight ones on the segment overlay, operands with arcs on the circle-segment
// overlay; `exact` forces the circle-segment overlay (all of them must agree).
BoolAnswer Boolean(const Outline& a, const Outline& b, BoolKind kind, double eps, bool exact = false);

}  // namespace pg
