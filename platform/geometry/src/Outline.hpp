// Plain outlines inside the geometry library: contours of edges in doubles, read
// from a caller's polygon, cleaned, handed to the exact kernel and written back.
//
// Invariant of a cleaned outline: no edge is shorter than eps, except an arc whose
// start and end coincide and which therefore is a full circle; contour 0 is the
// outer boundary and every contour has at least one edge.
#pragma once
#include <cstddef>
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

// Points of all outlines within eps of an earlier point become that point; then
// edges shorter than eps are dropped and empty contours removed. An outline left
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

// Signed area of one contour, arcs exact (counter-clockwise positive).
double ContourArea(const Contour& contour);
// Length of one contour, arcs along their circle.
double ContourLength(const Contour& contour);

// Writes pieces through the result record; 0 or the new-polygon callback's error.
Int16 WriteOutlines(PGRESPOLYEXT* result, const std::vector<Outline>& pieces);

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

// The exact kernel (circle-segment polygon sets). Each call may throw on input the
// kernel refuses; callers turn that into PGErrGeneral.
enum class BoolKind { Union, Intersection, Difference };
struct BoolAnswer {
  Int32 relation = PGRelApart;
  std::vector<Outline> pieces;
};
std::vector<Outline> Regularise(const Outline& outline, double eps);
// The region of `raw` by the positive winding rule (loops a grown or shrunk
// contour throws when it turns inside out enclose nothing), put in place of
// contour `index` of `base`: the outer contour is replaced, a hole is cut out.
std::vector<Outline> ReplaceContour(const Outline& base, size_t index, const Contour& raw, double eps);
// Contour `index` of `base` grown (or shrunk) by strips along its edges and corner
// patches: the contour's region united with them, or with them cut away.
std::vector<Outline> ResizeByStrips(const Outline& base, size_t index, const Contour& contour,
                                    const std::vector<Contour>& strips, bool grow, double eps);
BoolAnswer Boolean(const Outline& a, const Outline& b, BoolKind kind, double eps);

}  // namespace pg
