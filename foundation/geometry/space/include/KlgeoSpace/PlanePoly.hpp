// CPlanePoly: a polygon placed on a 3D plane with its own axis system.
//
// Plane coordinates (x, y) stand for the point O + x·X + y·Y, with O the common
// start of both axes and X, Y the axis directions read as c2 − c1. Invariants
// kept by the users: X and Y are orthonormal unit vectors lying in the plane
// of unit normal n. The outline is owned; copying a plane
// polygon copies it. Conversions read the current frame every time, nothing is
// cached, and no operation throws: parallel or degenerate input gives false,
// 0 or 1 as each operation states. The axes may form either hand with the
// normal: no operation assumes X × Y = n.
#pragma once
#include "Geometry3D/Records3D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Space3D.hpp"

class CPlanePoly {
public:
  CklgeoPoly outline;  // in plane coordinates
  PlaneEq plane;       // unit normal n and offset d
  Sector3D xAxis;      // c1 = O, c2 = O + X
  Sector3D yAxis;      // c1 = O, c2 = O + Y
  double width = 0;    // nominal size along X (SetRect, Rotate90), else 0
  double height = 0;   // nominal size along Y

  // Frame and outline.
  void Clear();
  bool Set(const PlaneEq& e, const Vec3D& x, const Vec3D& y, const Vec3D& origin, const CklgeoPoly& poly);
  void SetFrame(const PlaneEq& e, const Vec3D& x, const Vec3D& y, const Vec3D& origin);
  bool SetRect(const PlaneEq& e, const Vec3D& x, const Vec3D& y, const Vec3D& origin, double w, double h);

  Vec3D Origin() const { return xAxis.c1; }
  Vec3D XDir() const { return xAxis.c2 - xAxis.c1; }
  Vec3D YDir() const { return yAxis.c2 - yAxis.c1; }
  Vec3D Normal() const { return plane.Normal(); }

  // Conversions between world and plane coordinates.
  void PlaneToWorld(double x, double y, Vec3D* out) const;
  Vec3D PlaneToWorld(double x, double y) const;
  // Signed distances of p's feet on the two axis lines from the origin; p need
  // not lie on the plane.
  void InPlaneCoords(const Vec3D& p, double* x, double* y) const;
  // p projected onto the plane, then InPlaneCoords.
  void WorldToPlane(const Vec3D& p, double* x, double* y) const;
  // v becomes (X·v, Y·v, n·v), or back: v.x·X + v.y·Y + v.z·n.
  void DirToLocal(Vec3D* v) const;
  void DirToWorld(Vec3D* v) const;

  // The point (x, y) of source S taken into this plane's coordinates: along S's
  // normal when asked and possible, else by orthogonal projection; false when
  // the along-normal mapping was asked for but S's normal is parallel to this
  // plane (the projected point is still delivered).
  bool MapPointFrom(const CPlanePoly& source, double* x, double* y, bool alongNormal) const;
  // S's outline (or poly, in S's coordinates) mapped vertex by vertex into this
  // plane's coordinates, arcs as chords; the outer contour only unless
  // allContours. With clip, intersected with this outline, keeping the first
  // piece; false when a point cannot be mapped, the result cannot be finished
  // or nothing remains of the clip.
  bool ProjectPolyFrom(const CPlanePoly& source, CklgeoPoly* result, bool clip, bool allContours,
                       const CklgeoPoly* poly = nullptr, bool alongNormal = false) const;
  // Widens [min, max] by the signed distances, along X, from each outer-contour
  // vertex of poly (default: the outline) to plane e; false when X is parallel
  // to e (min and max keep what they had).
  bool DistRangeToPlane(const PlaneEq& e, double* min, double* max, bool reset,
                        const CklgeoPoly* poly = nullptr) const;
  // Distance of p from the face (the outline's inside counting as the face).
  double DistToPoint3D(const Vec3D& p) const;
  // The plane through p that contains the direction of the plane line
  // (x1, y1)–(x2, y2) and this plane's normal; its normal is the line's
  // right-hand normal in this plane.
  void PlaneThroughLine(PlaneEq* out, const Vec3D& p, double x1, double y1, double x2, double y2) const;

  // Moves the frame by s·v; the outline keeps its plane coordinates.
  void MoveAlong(const Vec3D& v, double s);
  // Turns the frame by 90° about the normal so that the outline keeps its place
  // in space: O' = O + width·X, X' = Y, Y' = −X, every point (x, y) becomes
  // (y, width − x), arcs turned with their points; width and height swap.
  bool Rotate90();

  // Intersections and clipping (in this plane's coordinates).
  // 0 parallel, 1 the meeting line misses the outline, 2 the stretch of the
  // meeting line from its first entry into the outline to its last exit.
  int IntersectPlane(const PlaneEq& e, double* x1, double* y1, double* x2, double* y2) const;
  // 0, 1 or 2 as IntersectPlane, for the segment common to both faces.
  int IntersectPlanePoly(const CPlanePoly& other, double* x1, double* y1, double* x2, double* y2) const;
  // Where e meets this plane, in this plane's coordinates (x1, y1)–(x2, y2), and the
  // side of that line, -1 or 1 as klgeo::CutByLine takes it, that CutPolyByPlane
  // removes; false when e is parallel to this plane.
  bool CutLine(const PlaneEq& e, bool cutPositive, double& x1, double& y1, double& x2, double& y2,
               int& side) const;
  // Removes from poly the part on one side of e (the side e's normal points to
  // with cutPositive); true when something remains.
  bool CutPolyByPlane(CklgeoPoly* poly, const PlaneEq& e, bool cutPositive, bool clearWhenParallel,
                      bool* crossed = nullptr) const;
  // Whether e is parallel to this plane with this plane on the side that
  // CutPolyByPlane removes: the one case where clearWhenParallel changes its
  // answer (it then clears the polygon).
  bool ParallelCutClears(const PlaneEq& e, bool cutPositive) const;
  // The part of this outline inside the prism standing on b's outline.
  bool ClipToPrism(const CPlanePoly& b, CklgeoPoly* result) const;
  // The quadrilateral cut out of this plane by four planes (corner i where the
  // lines of planes i and i + 1 meet), and its part inside the outline.
  bool QuadFromPlanes(const PlaneEq planes[4], CklgeoPoly* quad, CklgeoPoly* clipped, bool* band = nullptr) const;
};
