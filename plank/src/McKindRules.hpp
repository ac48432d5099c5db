// What the kinds' comparison, absorption and moving rules share: parameters read
// as integers, tolerance tests, side exchanges and the plank's length and width.
#pragma once
#include <cmath>
#include <optional>

#include "Core/PlankFace.hpp"
#include "GSRoot/RealMath.hpp"
#include "Geometry3D/Box2DData.hpp"
#include "KlgeoPoly/Poly.hpp"

#include "Plank/McBase.hpp"
#include "Plank/PlankBody.hpp"

namespace mcrules {

// |a - b| within the tolerance.
inline bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// The parameter as a side, type or code (truncated toward zero).
inline int IntPar(const CFrameMcBase& mc, int i) { return McInt(mc.par[i]); }

// Both machinings hold the same integer in parameter i.
inline bool SameInt(const CFrameMcBase& a, const CFrameMcBase& b, int i) { return IntPar(a, i) == IntPar(b, i); }

// The other machining has this one's type code.
inline bool SameCode(const CFrameMcBase& a, const CFrameMcBase& b) { return a.TypeCode() == b.TypeCode(); }

// The face parameter i names; none for a side left open (0) or a number that
// names no face.
inline std::optional<PlankFace> SideFace(const CFrameMcBase& mc, int i) { return FaceIfSide(IntPar(mc, i)); }
// The same, with the face an open side (0) reads as.
inline std::optional<PlankFace> SideFace(const CFrameMcBase& mc, int i, PlankFace open) {
  return IntPar(mc, i) == 0 ? open : SideFace(mc, i);
}

// Sides 2 and 4 (front and back) exchanged in parameter i; other sides stay.
inline void SwapFrontBack(CFrameMcBase& mc, int i) {
  const std::optional<PlankFace> face = SideFace(mc, i);
  if (face == PlankFace::Front || face == PlankFace::Back) mc.par[i] = SideOf(Opposite(*face));
}

// Sides 5 and 6 (begin and end) exchanged in parameter i; other sides stay.
inline void SwapBeginEnd(CFrameMcBase& mc, int i) {
  const std::optional<PlankFace> face = SideFace(mc, i);
  if (face == PlankFace::Begin || face == PlankFace::End) mc.par[i] = SideOf(Opposite(*face));
}

// A begin code (1xx) becomes its end code (2xx) and back.
inline void SwapEndCode(CFrameMcBase& mc) {
  const int code = mc.TypeCode();
  mc.par[0] = McIsBeginCode(code) ? code + 100 : code - 100;
}

// Faces: top and bottom (y across the width); front and back (y up the height);
// begin and end (x across the width, y up the height). None is none of them.
inline bool IsTopOrBottom(std::optional<PlankFace> face) {
  return face == PlankFace::Top || face == PlankFace::Bottom;
}
inline bool IsFrontOrBack(std::optional<PlankFace> face) {
  return face == PlankFace::Front || face == PlankFace::Back;
}
inline bool IsEndFace(std::optional<PlankFace> face) { return face && ::IsEndFace(*face); }
// A face whose y runs up the height.
inline bool IsHeightSide(std::optional<PlankFace> face) { return IsFrontOrBack(face) || IsEndFace(face); }
// Parameter i names a side whose x runs along the plank: a long face, or 0 or
// below for kinds that leave the side open.
inline bool IsLongSide(const CFrameMcBase& mc, int i) { return IntPar(mc, i) < SideOf(PlankFace::Begin); }

inline double Length(const CFramePlankBody& body) { return body.frame.L; }
inline double Width(const CFramePlankBody& body) { return body.frame.W; }

inline double Rad(double degrees) { return GS::DegreesToRadians(degrees); }

// The angle brought into [0, 360); a value within 0.00001 of 360 becomes 0.
double NormalizedAngle(double degrees);

// Unit direction of (dx, dy); zero for a vector shorter than 1e-12.
void UnitDir(double dx, double dy, double& ux, double& uy);

// The directions of two lines run the same or opposite ways: unit directions
// within the tolerance in the sum of their absolute coordinate differences.
bool SameOrOppositeDirection(const double* a, const double* b, double tolerance);

// Positions of (px, py) along the line from (x1, y1) to (x2, y2), from its start
// (t), and its distance from the line (unbounded); a line without length measures
// from its start point.
void OnLine(double x1, double y1, double x2, double y2, double px, double py, double& t, double& distance);

// Lines are four values x1, y1, x2, y2.
// The positions t1 <= t2 of the other line's ends along this line from its start.
void EndsAlong(const double* line, const double* other, double& t1, double& t2);
// Both ends of the other line lie within the tolerance of this line.
bool Collinear(const double* line, const double* other, double tolerance);
// The line made to run from the position t1 to t2 along itself, in its own
// direction.
void StretchLine(double* line, double t1, double t2);

// The distance of (px, py) from the segment (x1, y1)–(x2, y2).
double SegmentDistance(double x1, double y1, double x2, double y2, double px, double py);

// The axis-parallel box of the rectangle whose base is centred on (x, y) and runs
// w along the angle a (degrees), with its height h to the left of the base.
Box2DData TenonSectionBox(double x, double y, double w, double h, double a);

// v turned by the angle (degrees) about the unit axis, right-handed.
inline FrameVec Turned(const FrameVec& v, const FrameVec& axis, double degrees) {
  const double c = std::cos(Rad(degrees)), s = std::sin(Rad(degrees));
  return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}

// The library-wide polygon tolerance set for one computation.
class CToleranceScope {
 public:
  explicit CToleranceScope(double value) : saved_(gKlgeoTolerance) { gKlgeoTolerance = value; }
  ~CToleranceScope() { gKlgeoTolerance = saved_; }
  CToleranceScope(const CToleranceScope&) = delete;
  CToleranceScope& operator=(const CToleranceScope&) = delete;

 private:
  double saved_;
};

}  // namespace mcrules
