// The host's polygon geometry library: regularisation, boolean operations, point
// position and area of outlines made of straight edges and circular arcs.
//
// The library never owns a caller's polygon. It reads edges through the
// descriptor's get-edge callback (1-based) and writes every result polygon through
// the result record: one new-polygon call per piece, then one add-edge call per
// edge, contour after contour, ending with the end sentinel (status 0x10).
//
// Contours, as read and as written: the first is the outer boundary, each later one
// starts at an edge carrying 0x04 and is a hole; 0x08 marks a contour's last edge;
// an edge runs from its point to the next edge's point, straight or along its arc.
// Result polygons have their outer contour counter-clockwise and holes clockwise,
// straight runs merged, and arcs joined back along their circle, no arc sweeping
// more than pi (a longer one is split at its middle).
//
// Tolerance: the descriptor's eps. Points closer than eps are one point, so a
// contour's closing repeat of its first point and an arc's repeated end point are
// accepted; result pieces narrower than eps (twice the area over the perimeter)
// are dropped.
//
// Choices of this library where callers leave them open:
// - The area of an outline is taken by the even-odd rule over all its contours, so
//   a clockwise outer contour is turned round and a self-crossing one falls apart
//   into pieces; an outline enclosing no area at all is an error (PGErrNoArea).
// - Pieces that touch at a single point are separate pieces.
// - Relations: 0 overlap, 1 second within first, 2 first within second, 3 equal,
//   4 no common area (apart or touching at points), 6 no common area but touching
//   along an edge. Codes 5, 7 and 8 are never given.
// - The point test's flag selects the outer contour alone (holes ignored).
// - The area function's second value is the signed area of the hole contours.
// - The descriptor's eps10, epsArea and constant8 and the edge records' host
//   values are not read; invlen is written as 1 / length for straight result edges.
#pragma once
#include "GSRoot/Definitions.hpp"

// Edge status bits.
constexpr UInt8 PGEdgeArc = 0x01;        // the edge is a circular arc
constexpr UInt8 PGEdgeClockwise = 0x02;  // with PGEdgeArc: clockwise from fi1 to fi2
constexpr UInt8 PGEdgeHoleBegin = 0x04;  // first edge of a hole contour
constexpr UInt8 PGEdgeContourEnd = 0x08; // last edge of a contour
constexpr UInt8 PGEdgeSentinel = 0x10;   // end of the polygon

// One edge, 112 bytes, exchanged byte for byte with the caller's records.
struct PGEDGEEXT {
  UInt8 status;
  UInt8 zero0[3];
  Int32 hostValue0;  // 0 from the library; kept for the caller
  double invlen;     // cached inverse length; -1.0 = not computed
  double x, y;       // start point of the edge
  double cx, cy;     // arc centre
  double r;          // arc radius
  double fi1, fi2;   // arc start and end angle, radians
  UInt64 hostValue1;
  UInt32 hostValue2;
  UInt8 zero1[4];
  UInt64 hostValue3[3];
};
static_assert(sizeof(PGEDGEEXT) == 112, "edge record is 112 bytes");

struct PGPOLYEXT;
// Copies edge `index` (1-based) into `edge`; non-zero when the index is outside.
using PGGetEdgeProc = Int32 (*)(const PGPOLYEXT* poly, PGEDGEEXT* edge, Int32 index);
// Appends one edge to the polygon that the descriptor describes.
using PGAddEdgeProc = void (*)(PGPOLYEXT* poly, const PGEDGEEXT* edge);

// The polygon descriptor: how the library reaches a caller's polygon.
struct PGPOLYEXT {
  UInt64 zero0;
  Int32 nEdges;  // edges before the sentinel
  Int32 zero1;
  double xMin, yMin, xMax, yMax;  // bounding box, arcs included
  double eps;                     // coincidence tolerance
  double eps10;                   // eps / 10, kept for the caller
  double epsArea;                 // eps, kept for the caller
  Int32 constant8;                // always 8, kept for the caller
  Int32 zero2;
  void* owner;  // the caller's record holding this descriptor
  PGGetEdgeProc getEdge;
  PGAddEdgeProc addEdge;
};

// Result record: the library asks for one new polygon per result piece.
struct PGRESPOLYEXT {
  void* list;  // the caller's result list
  // Makes an empty polygon, hands back its descriptor; 0 or PGErrMemFull.
  Int32 (*newPoly)(PGRESPOLYEXT* res, PGPOLYEXT** poly);
};

// Optional cancel check of long operations; non-zero cancels.
struct PGAbortExt {
  void* data;
  Int32 (*shouldAbort)(void* data);
};

// Error codes (16-bit).
constexpr Int16 PGNoError = 0;
constexpr Int16 PGErrGeneral = -1;     // the geometry kernel refused the outline
constexpr Int16 PGErrBadEdge = -2;     // an edge could not be read
constexpr Int16 PGErrCancelled = -3;   // the abort interface asked to stop
constexpr Int16 PGErrNoArea = -4;      // regularisation: the outline encloses no area
constexpr Int16 PGErrMemFull = -108;   // no memory for a result polygon

// Relation of two operands, as the boolean operations report it.
constexpr Int32 PGRelOverlap = 0;       // common area, neither within the other
constexpr Int32 PGRelSecondInFirst = 1; // the second lies within the first
constexpr Int32 PGRelFirstInSecond = 2; // the first lies within the second
constexpr Int32 PGRelEqual = 3;         // the same area
constexpr Int32 PGRelApart = 4;         // no common area; apart or touching at points
constexpr Int32 PGRelEdgeTouch = 6;     // no common area; touching along an edge

// Regularisation: the area the outline encloses (even-odd over all contours), as
// separate polygons. No piece written means the outline is already regular.
Int16 PGPolyMakeRegularExt(const PGPOLYEXT* poly, PGRESPOLYEXT* result);

// Boolean operations over the regular forms of both operands. Pieces are written
// for relations 0, 1, 2, 3 and, for the union, 6; none for relation 4.
Int16 PGPolyUnionExt(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result, Int32* relation);
Int16 PGPolyIntersectionExt(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result,
                            Int32* relation);
Int16 PGPolyDifferenceExt(const PGPOLYEXT* a, const PGPOLYEXT* b, PGRESPOLYEXT* result, Int32* relation,
                          const PGAbortExt* abort);

// Point position values.
constexpr Int32 PGPosInside = 0;
constexpr Int32 PGPosOutside = 1;
constexpr Int32 PGPosOnBoundary = 2;
// Position of (x, y): on the boundary within eps, else inside or outside by the
// even-odd rule. With outerOnly set, hole contours are ignored.
Int32 PGCoordInPolyExt(const PGPOLYEXT* poly, double x, double y, bool outerOnly);

// Signed area (counter-clockwise positive), arcs exact; `holes` (may be null)
// receives the signed area of the hole contours alone.
double PGPolyAreaExt(const PGPOLYEXT* poly, double* holes);

// Bounding box of the arc of centre (cx, cy) and radius r, counter-clockwise from
// fiBeg to fiEnd: its end points and every axis extreme of the circle within it.
// Equal angles mean the full circle.
void PGCircleArcBoundsExt(double cx, double cy, double r, double fiBeg, double fiEnd, double* xMin,
                          double* yMin, double* xMax, double* yMax);

// Offsets. A positive distance moves an edge to its right-hand side, which is
// outward for the counter-clockwise outer contour and for clockwise holes alike;
// a contour grows the area it encloses. Lines stay lines and arcs keep their
// centre (radius r +- d); neighbouring edges are extended or trimmed to meet
// (sharp corners), or joined by a straight edge where their carriers never meet.
// Loops that a contour throws when it turns inside out enclose nothing. The
// result, the whole polygon with the change, is written as pieces.
// Moves edge `edge` (1-based, counted over all contours) parallel to itself.
Int16 PGPolyOffsetEdgeExt(const PGPOLYEXT* poly, Int32 edge, double distance, PGRESPOLYEXT* result);
// Grows contour `contour` (1 = the outer one) by `distance` (shrinks below zero).
Int16 PGPolyResizeContourExt(const PGPOLYEXT* poly, Int32 contour, double distance, PGRESPOLYEXT* result);
