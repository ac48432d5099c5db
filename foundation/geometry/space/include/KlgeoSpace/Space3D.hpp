// Free functions on 3D vectors, planes and segments.
//
// Points and vectors are Geometry::Vector3<double>; planes are PlaneEq with a
// unit normal n and offset d (n·p + d is the signed distance of p). Parallel or
// degenerate input is told by the result (false, 0, the zero vector), never by
// an exception, and nothing here allocates.
#pragma once
#include "Geometry3D/Records3D.hpp"

using Vec3D = Geometry::Vector3<double>;

// Tolerances of the 3D toolkit, each with the quantity it guards.
constexpr double kSpaceLengthEps = 1e-5;      // lengths and coincident points
constexpr double kSpaceShortSegment = 1e-4;   // a segment too short to give a direction
constexpr double kSpaceVectorEps = 0.001;     // zero vectors and parallel plane normals

// The length of (x, y, z); the outputs get the unit vector, or the zero vector
// and the result 0 when the length is below kSpaceLengthEps.
double NormalizeVec3(double x, double y, double z, double* ox, double* oy, double* oz);
// Normalises v in place; the length as NormalizeVec3 gives it.
double NormalizeVec3(Vec3D* v);

// out = a × b; with normalise the product is normalised and its length (before
// normalising, 0 for a vanishing product) is returned, without it 0.
double CrossProduct3D(const Vec3D& a, const Vec3D& b, Vec3D* out, bool normalise);

// The angle between unit vectors a and b in [0, π], negated when (a × b)·reference < 0.
double SignedAngle3D(const Vec3D& a, const Vec3D& b, const Vec3D& reference);

// True when every component's magnitude is below kSpaceVectorEps.
bool IsZeroVector(const Vec3D& v);

// v becomes its component in the plane of unit normal n, normalised; false and v
// unchanged when that component is shorter than kSpaceVectorEps.
bool ProjectVectorToPlane(const Vec3D& n, Vec3D* v);

// The foot of p on the plane.
void ProjectPointToPlane(Vec3D* out, const Vec3D& p, const PlaneEq& plane);
// p becomes its mirror image in the plane.
void MirrorPointByPlane(Vec3D* p, const PlaneEq& plane);
// v becomes its mirror image in a plane of unit normal n.
void MirrorVectorByNormal(Vec3D* v, const Vec3D& n);

// Distance of p from the infinite line through s; for s shorter than
// kSpaceShortSegment, the distance from s.c1.
double DistPointToLine3D(const Sector3D& s, const Vec3D& p);

// 1 the same plane, −1 the same plane with opposite normal, 0 otherwise; normals
// compared by the sum of absolute component differences, offsets directly.
int ComparePlanes(const PlaneEq& a, const PlaneEq& b, double e);
// 1 when a ≈ b, else −1 when a ≈ −b, else 0 (sum of absolute component differences below e).
int CompareDirections(const Vec3D& a, const Vec3D& b, double e);

// The point p + s·v on the plane; false and the zero vector when v is parallel
// to the plane (abs(v·n) < kSpaceLengthEps).
bool IntersectRayPlane(const Vec3D& p, const PlaneEq& plane, const Vec3D& v, Vec3D* out);
// The point where the infinite line through s meets the plane; false (also in
// *ok when given) and the zero vector when the line is parallel to the plane.
bool IntersectSectorPlane(Vec3D* out, const Sector3D& s, const PlaneEq& plane, bool* ok = nullptr);

// The line where planes a and b meet: out runs from a point of it to that point
// plus a × b (not normalised); dir, when given, gets the unit direction. False
// for parallel planes (|a × b| summed below kSpaceVectorEps).
bool IntersectPlanes(const PlaneEq& a, const PlaneEq& b, Sector3D* out, Vec3D* dir = nullptr);

// True when the infinite lines through s1 and s2 pass within tolerance of each
// other; out gets the point of the first line nearest the second. False for a
// degenerate segment or parallel lines.
bool IntersectLines3D(const Sector3D& s1, const Sector3D& s2, Vec3D* out, double tolerance);
