// Internals of the sections of element bodies (Sections*.cpp).
//
// Tolerances, all in model units: kSecEps judges points on the plane, positions
// along an edge, equal plane coordinates and equal segments; kSecParEps the
// plane arguments' unit length and squareness.
#pragma once
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/ViewPlane.hpp"

namespace kl::sections {

constexpr double kSecEps = 0.00001;
constexpr double kSecParEps = 0.00001;
// Face normals equal to the filter when their components differ by less than this in sum.
constexpr double kNormalFilterEps = 0.00002;
// The polygon library's tolerance while a section is made: coarser than its
// default so that points computed along different edges still meet.
constexpr double kSecPolyTolerance = 0.0001;

struct EdgeRec {
  SectionVec start, end;     // body coordinates
  bool contourBreak = false; // separates two contours; no geometry
};

struct FaceRec {
  Host3DPolygon data{};
  SectionVec normal;         // body coordinates, outward
  std::vector<EdgeRec> edges;
};

struct BodyRec {
  Host3DBody data{};
  std::vector<FaceRec> faces;
};

// The plane and its 2D frame.
struct PlaneFrame {
  SectionVec point, normal, xDir, yDir;
  PlaneEq plane;
  Sector3D xAxis, yAxis;
  SectionVec tri[3];
  // Plane coordinates of a point of the plane.
  void Coords(const SectionVec& p, double& u, double& v) const;
};

// Body coordinates to model coordinates: the body's matrix applied to a point or
// (without its translation) to a vector.
SectionVec ToModel(const Host3DBody& body, const SectionVec& p);
SectionVec ToModelVector(const Host3DBody& body, const SectionVec& v);

struct Seg {
  double su, sv, eu, ev;
};

// The cut segments of all faces, each stored once (equal within kSecEps).
class SegmentSet {
 public:
  void Add(const Seg& s);
  const std::vector<Seg>& Items() const { return items_; }

 private:
  std::vector<Seg> items_;
};

// Cuts one face (modes 0 to 2), adding its segments; raw segments go to `raw` when given.
void CutFace(const BodyRec& body, const FaceRec& face, const PlaneFrame& frame, int mode, SegmentSet& segs,
             std::vector<Seg2D>* raw);
// Projects one face onto the plane (mode 3), appending its pieces; 0 or the polygon's error code.
int ProjectFace(const BodyRec& body, const FaceRec& face, const PlaneFrame& frame, CklgeoPolyList& out);
// Joins the segments into closed chains and appends their polygons; 0 or APIERR_BADPOLY.
int JoinSegments(const SegmentSet& segs, CklgeoPolyList& out);
// Drops collinear polygons and unites overlapping ones (every one in mode 3).
void CleanUp(CklgeoPolyList& out, int mode);
// Makes contained polygons holes of their containers; 0 or the polygon's error code.
int NestHoles(CklgeoPolyList& out);

}  // namespace kl::sections
