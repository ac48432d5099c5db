// Sections of element bodies by a plane.
//
// SectionElemByPlane cuts the host's 3D model of one element with a plane and
// gives the cut faces as polygons with holes in the plane's own coordinates: the
// origin at the plane point, u along the x direction, v along the y direction,
// which is the x direction turned a quarter about the normal (y = n × x). In
// projection mode it gives instead every face projected onto the plane, united.
//
// An element's bodies are read from the host once and kept, by GUID, until
// ClearElemBodyCache or ForgetElemBodies; an element whose bodies could not be
// read completely is not kept, so the next call reads it again.
#pragma once
#include <vector>

#include "Geometry3D/Records3D.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoPoly/Seg2D.hpp"

namespace kl {

using SectionVec = Geometry::Vector3<double>;

// What SectionElemByPlane does with the faces.
namespace SectionMode {
// The cut outline including faces that lie in the plane.
constexpr int WithPlaneFaces = 0;
// Faces in the plane left out; a face touching the plane along an edge counts
// when it lies on the negative side of the normal (Below) or the positive side (Above).
constexpr int Below = 1;
constexpr int Above = 2;
// Every face projected onto the plane, united.
constexpr int Projection = 3;
}  // namespace SectionMode

struct SectionOptions {
  bool clearOutput = true;                  // false: results are appended to the output list
  std::vector<Seg2D>* segments = nullptr;   // receives the raw cut segments of every face
  const SectionVec* normalFilter = nullptr; // only faces whose model normal equals this one
};

// Cuts (or projects, mode 3) the element's bodies with the plane through `point`
// with unit `normal`; `xDir` is a unit vector in the plane. The y direction goes
// to *yDir when given. The output is emptied first unless the options say not.
// Returns 0, the host's error while reading the bodies, APIERR_BADPARS for a
// normal or x direction that is not unit length, not square to each other or
// an unknown mode, APIERR_BADPOLY for cut segments that do not close into a
// polygon, or the polygon library's error code (negative) of a failed polygon.
int SectionElemByPlane(const HostElementRecord& elem, const SectionVec& point, const SectionVec& normal,
                       const SectionVec& xDir, CklgeoPolyList& out, SectionVec* yDir, int mode,
                       const SectionOptions* options = nullptr);

// Forgets every element's bodies.
void ClearElemBodyCache();
// Forgets one element's bodies (after its geometry changed).
void ForgetElemBodies(const API_Guid& guid);

}  // namespace kl
