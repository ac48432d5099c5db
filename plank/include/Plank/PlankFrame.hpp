// CFramePlankFrame: where a plank lies. Every plank kind describes itself by one
// frame, and bodies, operations and machining generators derive end planes,
// mitre planes, corners and side views from it.
//
// Conventions every helper keeps:
//   - S and E lie on the bottom face, in the middle of the width, at the begin and
//     the end (extensions included); L = |E − S|.
//   - X runs from S to E; Y crosses the width and points to the left of X seen
//     from above for an untilted plank; Z = X × Y points up through the height.
//     The three axes are unit vectors.
//   - "left" is the +Y side, "right" the −Y side, "top" the face at height H.
//   - The corner lines of the cross-section, as (offset along Y, offset along Z)
//     from a point of the bottom axis: 0 (−W/2, H), 1 (−W/2, 0), 2 (+W/2, 0),
//     3 (+W/2, H).
// Parallel or degenerate input is told by a false answer (or 0), never by an
// exception; nothing here allocates.
#pragma once
#include <string>

#include "Geometry3D/Box2DData.hpp"
#include "Geometry3D/Records3D.hpp"
#include "KlgeoSpace/PlanePoly.hpp"

using FrameVec = Geometry::Vector3<double>;

struct CFramePlankFrame {
  FrameVec S;       // bottom axis at the begin end
  FrameVec E;       // bottom axis at the end end
  double L = 0;     // |E − S|
  FrameVec X;       // unit, S towards E
  FrameVec Y;       // unit, across the width
  FrameVec Z;       // unit, X × Y
  double W = 0;     // width, along Y
  double H = 0;     // height, along Z

  // The frame of a placed plank: position (x, y) at level z, nominal length
  // `length` with extensions `beg` before and `end` after the placement point,
  // rotation r in plan, tilt t (a positive tilt raises the end) and rotation a of
  // the cross-section about the axis (radians).
  static CFramePlankFrame FromPlacement(double x, double y, double z, double length, double beg, double end,
                                        double r, double t, double a, double w, double h);

  // The same plank seen from its end: S and E swapped, X and Y negated, Z kept.
  void Reverse();
  // This frame becomes `source` seen from side n (1 top, 2 right, 4 left, 5 begin
  // end): that side is the new bottom face and the new Z points into the plank.
  // Any other n copies the source unchanged.
  void ToSide(int n, const CFramePlankFrame& source);

  // The plane across the axis at distance d from S (normal X).
  void CrossPlaneAt(PlaneEq& plane, double d) const;
  // P + the offsets of corner n (n above 1: +W/2, else −W/2; n 0 or 3: height H).
  void CornerPoint(const FrameVec& p, int n, FrameVec& out) const;
  // One of nine points of the cross-section at P laid out as a keypad seen from
  // the begin end, +Y on the left: 1 2 3 top, 4 5 6 middle, 7 8 9 bottom; any
  // other n the bottom centre.
  void SideRefPoint(const FrameVec& p, int n, FrameVec& out) const;

  // The angles (α across the width, β across the height) of a plane of normal n
  // through S, as EndPlaneAxes and the machinings read them; false when the plane
  // runs parallel to the axis.
  bool EndPlaneAngles(const FrameVec& n, double& alpha, double& beta) const;
  // The plane's axes: Y turned by α about Z, and Z turned by −β about that axis;
  // without keepDirection the width axis is negated. False as EndPlaneAngles.
  bool EndPlaneAxes(const FrameVec& n, FrameVec& widthAxis, FrameVec& heightAxis, bool keepDirection) const;
  // Signed distances along X from P, from P's four corner points, to the plane
  // within the line P .. P + d·X extended: centre from P itself, min and max over
  // the lines that meet it. False when the axis line runs parallel to the plane.
  bool AxisDistToPlane(const PlaneEq& plane, const FrameVec& p, double d, double& min, double& centre,
                       double& max) const;
  // The plane of normal n through S (atBegin) or E; the largest signed distance
  // from a corner of that end, outwards along the axis, to it; 0 when none meets it.
  double MaxCornerDistToPlane(const FrameVec& n, bool atBegin) const;
  // The end plane of angles α, β at P (s = +1 the end, −1 the begin), moved along
  // the axis so that it passes through the outermost corner of that end.
  void EndPlaneFromAngles(PlaneEq& plane, double alpha, double beta, int s, const FrameVec& p) const;
  // The end plane of a cut of angles α, β (π/2 each is a square cut) at the begin
  // or the end, moved c inwards along the axis, dy along Y and dz along Z.
  // Answers 255 at the begin and 1 at the end.
  unsigned char EndPlaneFromAnglesAt(bool begin, PlaneEq& plane, double alpha, double beta, double c, double dy,
                                     double dz) const;
  // The plane that halves the joint of this plank and `other`: it holds the line
  // where their side planes (else their mid-height planes) meet and the bisector
  // of the two axes; point is where this plank's mid-height axis meets the other's
  // plane. False when neither pair of planes meets or the axis misses the plane.
  bool CalcMitrePlane(const CFramePlankFrame& other, PlaneEq& plane, FrameVec& point) const;
};

class CFrameSettings;

// The axis system of the user's drawing plane as a unit rectangle: x along the
// plane's line in the vertical plane y = 0, towards +x; y = normal × x; origin the
// plane's point above or below the world origin. Throws kl::CAcadException
// 0x81060001 "Bad drawing plane" when none is set or it is vertical.
void GetDrawingPlaneSystem(const CFrameSettings& settings, CPlanePoly& system);
// Moves p vertically onto the drawing plane and answers how far it went down;
// 0 and p unchanged without a plane or with a vertical one.
double ProjectToDrawingPlane(const CFrameSettings& settings, FrameVec& p);
// The same drawing plane: both axis pairs parallel within one degree and the
// origins at the same plane coordinates of A within 0.0001.
bool IsSameDrawingPlane(const CPlanePoly& a, const CPlanePoly& b);
// p becomes its foot on the line; position (when given) its signed distance from
// the line's begin along it (0 for a line without length).
void ProjectToLine3D(const Sector3D& line, FrameVec& p, double* position = nullptr);

// A camera's three unit vectors: view direction N, then A and B.
struct CFrameCamVectors {
  FrameVec n;
  FrameVec a;
  FrameVec b;
};
// Turn, tilt and roll of a projection camera; answers the roll.
double CalcProjCamAngles(const CFrameCamVectors& cam, double& turn, double& tilt, double& roll);

// A line with a width given in percent of its direction's length.
struct CFramePercentLine {
  double x1 = 0, y1 = 0;
  double x2 = 0, y2 = 0;
  double dx = 0, dy = 0;  // direction
  double width = 0;       // percent of (dx, dy)
};
// The box of both end points moved both ways across the direction by width %.
void CalcPercentBox(const CFramePercentLine& line, Box2DData& box);

// The value as a length in the host's working units.
std::string FormatLengthText(double value);
