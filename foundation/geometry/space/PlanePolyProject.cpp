// Plane polygon: carrying points and outlines from another plane polygon into
// this one, and measuring an outline's distances to a plane.
#include <cmath>

#include "KlgeoSpace/PlanePoly.hpp"

// x and y are read in source's coordinates and overwritten with this plane's. The result is false
// only when alongNormal was asked for and the two planes stand perpendicular; x and y then still
// hold the perpendicular projection, so a caller may go on with them.
bool CPlanePoly::MapPointFrom(const CPlanePoly& source, double* x, double* y, bool alongNormal) const {
  const Vec3D p = source.PlaneToWorld(*x, *y);
  bool ok = true;
  if (alongNormal) {
    const Vec3D ns = source.Normal();
    // The same near-zero test that IntersectSectorPlane makes on the direction, taken first so
    // that its result need not be checked below.
    if (std::abs(ns.Dot(Normal())) >= kSpaceLengthEps) {
      Vec3D hit;
      IntersectSectorPlane(&hit, Sector3D{p, p + ns}, plane);
      InPlaneCoords(hit, x, y);
      return true;
    }
    ok = false;  // the source's normal runs along this plane: fall back to projecting
  }
  Vec3D onPlane;
  ProjectPointToPlane(&onPlane, p, plane);
  InPlaneCoords(onPlane, x, y);
  return ok;
}

bool CPlanePoly::ProjectPolyFrom(const CPlanePoly& source, CklgeoPoly* result, bool clip, bool allContours,
                                 const CklgeoPoly* poly, bool alongNormal) const {
  result->Clear();
  const CklgeoPoly& from = poly != nullptr ? *poly : source.outline;
  for (const CklgeoVertex& v : from.vertices) {
    if (v.status & PGEdgeSentinel) break;
    double x = v.x, y = v.y;
    // One vertex that cannot be carried along the normal abandons the whole outline: mixing both
    // kinds of projection would distort it.
    if (!MapPointFrom(source, &x, &y, alongNormal)) return false;
    result->AddPoint(x, y);
    if (v.status & PGEdgeContourEnd) {
      result->CloseContour();
      if (!allContours) break;
    }
  }
  if (!result->Finish()) return false;
  if (!clip) return true;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  CklgeoPoly::Intersection(*result, outline, pieces, error, nullptr, true);
  if (pieces.empty()) {
    result->Clear();
    return false;
  }
  // When the clip splits the outline, only the first piece in the list is kept.
  result->Assign(pieces[0]);
  return true;
}

// Distances run from each vertex to e along the X axis, positive when e lies ahead. With X =
// (1,0,0) and e at x = 10 facing +X, a vertex at x = 4 gives 6 and one at x = 13 gives −3, so the
// range is −3 to 6.
bool CPlanePoly::DistRangeToPlane(const PlaneEq& e, double* min, double* max, bool reset,
                                  const CklgeoPoly* poly) const {
  // Without reset the range keeps growing over several calls. After a reset, min stays above max
  // until a vertex has been measured, also when the call returns false.
  if (reset) {
    *min = 1e100;
    *max = -1e100;
  }
  const CklgeoPoly& from = poly != nullptr ? *poly : outline;
  const Vec3D x = XDir();
  const double xn = x.Dot(e.Normal());
  // X runs along e, so no distance in that direction exists.
  if (std::abs(xn) < kSpaceLengthEps) return false;
  const double xLen = x.Length();
  for (const CklgeoVertex& v : from.vertices) {
    if (v.status & PGEdgeSentinel) break;
    // C + t·X lies on e; the distance is measured along X as a length.
    const Vec3D c = PlaneToWorld(v.x, v.y);
    const double t = -e.SignedDistance(c) / xn;
    double dist = std::abs(t) * xLen;
    if (dist < kSpaceLengthEps) dist = 0.0;
    if (t < 0) dist = -dist;
    if (dist < *min) *min = dist;
    if (dist > *max) *max = dist;
    if (v.status & PGEdgeContourEnd) break;
  }
  return true;
}
