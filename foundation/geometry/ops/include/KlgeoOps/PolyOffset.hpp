// Contour offsets and hole utilities.
//
// Offsets are computed by the host geometry library's edge offset and contour
// resize (PGPolyOffsetEdgeExt, PGPolyResizeContourExt), reached through
// KlgeoOffsetHost so that a test can put a failing host in their place. With no
// function set, every offset fails with PGErrGeneral. Results arrive in result lists finished
// with FinishAll; failures are values, never exceptions.
#pragma once
#include "KlgeoPoly/Poly.hpp"

namespace klgeo {

// The host's offset functions. Edge and contour numbers are 1-based as the host
// counts them (contour 1 is the outer one). A positive distance moves a contour
// outward (an edge to its outer side); results are written through the result
// record like the boolean operations do. 0 on success, else an error code.
struct KlgeoOffsetHost {
  Int16 (*offsetEdge)(const PGPOLYEXT* poly, Int32 edge, double distance, PGRESPOLYEXT* result) = nullptr;
  Int16 (*resizeContour)(const PGPOLYEXT* poly, Int32 contour, double distance, PGRESPOLYEXT* result) = nullptr;
};
// Replaces the offset functions; gives the previous ones.
KlgeoOffsetHost SetOffsetHost(const KlgeoOffsetHost& host);

// Moves edge `index` (0-based vertex index) parallel to itself by `distance`. The
// host's answer, then FinishAll's error, is stored in poly.err.
bool OffsetEdge(CklgeoPoly& poly, int index, double distance, CklgeoPolyResultList& list);
// Resizes contour `contour` (1 = outer) by `distance`; the error goes to `error`.
bool ResizeContour(const CklgeoPoly& poly, int contour, double distance, CklgeoPolyResultList& list,
                   Int16* error = nullptr);
// Offsets every member of the set by `distance`: outer contours grow, holes shrink
// (a hole that closes up is dropped) and overlapping results merge. A member that
// cannot be offset stays as it was. False when any member failed.
bool Offset(CklgeoPolyList& set, double distance);

// Appends each hole contour as a polygon of its own (hole flag cleared, finished).
bool HolesToPolys(const CklgeoPoly& poly, CklgeoPolyResultList& list);
// Drops every hole contour; false when there was none. The polygon is finished
// again by the caller before further use.
bool RemoveHoles(CklgeoPoly& poly);
int CountHoles(const CklgeoPoly& poly);
bool HasHoles(const CklgeoPoly& poly);

}  // namespace klgeo
