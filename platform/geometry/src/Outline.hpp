// Plain outlines inside the geometry library: contours of edges in doubles, read
// from a caller's polygon, cleaned, handed to the exact kernel and written back.
//
// Invariant of a cleaned outline: no edge is shorter than eps, except an arc whose
// start and end coincide and which therefore is a full circle; contour 0 is the
// outer boundary and every contour has at least one edge.
#pragma once
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GSRoot/RealMath.hpp"
#include "Geometry/PolyExt.hpp"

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

// Reads the caller's edge records up to the sentinel through its get-edge callback
// (each record zeroed first); false when one cannot be read.
bool ReadRecords(const PGPOLYEXT* poly, std::vector<PGEDGEEXT>& records);
// The outline of records read so; false when a point is not finite.
bool OutlineOfRecords(const std::vector<PGEDGEEXT>& records, Outline& out);
// Whether two records agree in every field the library reads.
bool SameRecord(const PGEDGEEXT& a, const PGEDGEEXT& b);
// A hash of the records' points (a first sieve before SameRecord).
UInt64 HashRecords(const std::vector<PGEDGEEXT>& records);

// A point kept by snapping, with its grid cell (of size eps).
struct KeptPoint {
  long long ci, cj;
  double x, y;
};

// Snapping of points: a point within eps of a point kept earlier becomes that
// point (the nearest cell first, in it the point kept first), any other is kept.
// Few points are searched in a list, more in a hashed grid; both pick alike.
class PointSnapper {
 public:
  // `points`: how many points will be snapped or seeded in all.
  PointSnapper(double eps, size_t points);
  // Points kept by an earlier snapping, in their order, as if snapped here.
  void Seed(const std::vector<KeptPoint>& kept);
  void Snap(double& x, double& y);
  void Snap(Outline& outline);
  // The points kept so far, in order (seeds included only in list mode).
  const std::vector<KeptPoint>& Kept() const { return kept_; }

 private:
  struct Key {
    long long i, j;
    bool operator==(const Key& o) const { return i == o.i && j == o.j; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return size_t(k.i) * 1000003u ^ size_t(k.j); }
  };
  double eps_, cell_;
  bool useList_;
  std::vector<KeptPoint> kept_;
  std::unordered_map<Key, std::vector<std::pair<double, double>>, KeyHash> grid_;
};

size_t EdgeCount(const Outline& outline);
// Whether every edge is straight and runs within eps of an axis.
bool NearlyAxisParallel(const Outline& outline, double eps);
// Drops edges that end where they start (but full circles) and contours left
// without two edges or an arc.
void DropClosedEdges(Outline& outline);

// Points of all outlines within eps of an earlier point become that point; when
// every edge runs within eps of an axis, x and y values within eps of each other
// also become one, so lines of edges closer than eps are one line. Then edges that
// end where they start are dropped and empty contours removed. An outline left
// without an outer contour becomes empty.
void SnapAndClean(const std::vector<Outline*>& outlines, double eps);

// SnapAndClean of a first operand whose points were snapped alone (`firstSnapped`,
// keeping `firstKept`, not yet cleaned) and a second one: the second's points snap
// onto the first's kept points, then onto its own. True when that leaves the first
// operand as it was snapped alone (cleaned as it is alone); false when lines of
// both had to be snapped together: `firstOut` then holds the first one as
// SnapAndClean leaves it. The second is left snapped and cleaned either way.
bool SnapSecond(const std::vector<KeptPoint>& firstKept, const Outline& firstSnapped, bool firstNearlyAxis,
                Outline& second, Outline& firstOut, double eps);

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

// Boolean results known to be regular written lately, remembered by content (per thread, bounded), so that regularising
// one of them again is one read and a comparison.
void RememberRegular(const std::vector<PGEDGEEXT>& edges, double eps);
// Whether the polygon's edges are, field for field, a remembered result's with
// the same eps.
bool KnownRegular(const PGPOLYEXT* poly);
// Empties the memo, and the memo of rewritten outlines below (tests: the full
// regularisation path runs again).
void ForgetRegular();

// What the full regularisation made of an outline it had to rewrite (a clockwise
// face, a contour that crosses itself), remembered by the records it read with the
// same eps (per thread, bounded): the faces of planks of one size, met again for
// every pair of planks, are read and compared instead of going through the exact
// kernel each time. `noArea` for an outline enclosing nothing, else the pieces
// written (none when the outline is regular as given).
struct Regularised {
  bool noArea = false;
  std::vector<Outline> pieces;
};
// The remembered answer for the records, or null.
const Regularised* KnownRegularised(const std::vector<PGEDGEEXT>& records, double eps);
void RememberRegularised(const std::vector<PGEDGEEXT>& records, double eps, Regularised answer);
// How many answers were found and made since the memo was last emptied.
struct RegularisedCounts {
  size_t found = 0, made = 0;
};
RegularisedCounts RegularisedStats();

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

// What the exact overlays make of an operand once (ExactKernel.cpp).
struct ExactParts;

// An operand as every boolean against it begins, kept by content (see
// PreparedMemo.cpp): nothing here depends on the other operand.
struct PreparedOperand {
  double eps = 0;
  std::vector<PGEDGEEXT> records;  // as read, up to the sentinel: what it is recognised by
  Outline snapped;                 // its points snapped among themselves, not yet cleaned
  std::vector<KeptPoint> kept;     // the points that snapping kept, in order
  bool nearlyAxis = false;         // NearlyAxisParallel(snapped)
  Outline cleaned;                 // snapped and cleaned alone (see SnapSecond)
  bool axis = false;               // AxisParallel(cleaned)
  bool arcs = false;               // HasArcs(cleaned)
  // The edges of `cleaned` for the straight overlay, made by the first one needing them.
  mutable std::shared_ptr<ExactParts> exact;
};

// How many prepared operands each thread keeps (the last ones used).
constexpr size_t kPreparedEntries = 16;
// Larger operands are prepared for one operation only, never kept.
constexpr size_t kMaxPreparedEdges = 512;

// Reads the operand and finds its prepared form among those kept, or makes it (and
// keeps it unless it is large). Null when an edge cannot be read or a point is not
// finite. The form stays valid until the next call on this thread.
const PreparedOperand* PrepareOperand(const PGPOLYEXT* poly, double eps);
// Forgets every prepared operand; counts of finds and makings since.
void ForgetPrepared();
struct PreparedCounts {
  size_t found = 0, made = 0;
};
PreparedCounts PreparedStats();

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

// Rings a result usually has at most (an outline, a hole or two): room for them
// is made at once.
constexpr size_t kFewRings = 4;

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
std::unique_ptr<Overlay> MakeStraightOverlay(const Outline& a, const Outline& b,
                                             const PreparedOperand* first = nullptr);
// The overlay of two convex straight outlines whose boundaries cross, in doubles
// with exact predicates (ConvexOverlay.cpp): the segment overlay's rings, in its
// order, with its vertices. Null for any other pair (it goes to the segment overlay).
// Both outlines must outlive the overlay.
std::unique_ptr<Overlay> MakeConvexOverlay(const Outline& a, const Outline& b);
// The overlay of two outlines with arcs whose boundaries cross a few times (a
// plank's round end against a round cut, a drilling against a plank's edge), in
// doubles with exact predicates (ArcOverlay.cpp): the circle-segment overlay's
// rings, in its order, with its vertices. Null for any other pair (it goes to the
// circle-segment overlay). Both outlines must outlive the overlay.
std::unique_ptr<Overlay> MakeArcOverlay(const Outline& a, const Outline& b);
// The points the exact overlay defines the arc edge from `e` to `next` by: start,
// a point halfway and end (three), or for a full circle its start, a quarter on,
// the opposite point and three quarters on (four: two halves through the third).
size_t ArcDefiningPoints(const Edge& e, const Edge& next, double (&pts)[4][2]);
// An x-monotone arc of a ring as the exact overlay writes it: from (x, y) to
// (tx, ty) on the circle about (cx, cy) of squared radius r2, all in doubles.
Edge ArcPieceEdge(double x, double y, double tx, double ty, double cx, double cy, double r2, bool cw);
// Whether some edge of the outline is an arc.
bool HasArcs(const Outline& outline);

// The exact kernel (circle-segment polygon sets). Each call may throw on input the
// kernel refuses; callers turn that into PGErrGeneral.
std::vector<Outline> Regularise(const Outline& outline, double eps);
// Regularise's answer for an outline certified plainly valid, through the exact
// kernel's polygon set (Regularise itself takes a cheaper kernel; tests compare).
std::vector<Outline> RegularisePlainExact(const Outline& outline, double eps);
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
// With `first` given, `a` is its cleaned outline and the straight overlays take what
// they made of it before (the arc overlay converts every operand afresh: see
// ExactKernel.cpp).
BoolAnswer Boolean(const Outline& a, const Outline& b, BoolKind kind, double eps, bool exact = false,
                   const PreparedOperand* first = nullptr);

}  // namespace pg
