// The cut of the model by a section (25): the section's frame, the cut areas of an
// element's 3D bodies in the section window's coordinates, and the section window's
// database with its elements. Internal to sp_host.
#pragma once
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

// A section's frame in plan. The window's x runs along xDir (measured from the plan
// origin's foot on the plane), its y is the absolute height. normal points from the
// plane to the viewer, away from the side the depth line marks.
struct SectionFrame {
  API_Coord begin{}, end{};
  API_Coord xDir{}, normal{};
  double uMin = 0.0, uMax = 0.0;  // the line's extent along xDir
  bool limited = false;           // vertical limits in force
  double zMin = 0.0, zMax = 0.0;

  // False when the section has no usable line (two distinct points) or depth point.
  static bool Of(const Element& section, SectionFrame& out);
  double U(double x, double y) const { return x * xDir.x + y * xDir.y; }
  // Signed distance of a plan point from the plane, positive towards the viewer.
  double Side(double x, double y) const { return (x - begin.x) * normal.x + (y - begin.y) * normal.y; }
};

// The cut areas of the element's bodies (outline first, holes after, each a memo
// polygon), clipped to the frame's extent and limits; none when it is not cut.
void CutElement(const Model& m, const Element& e, const SectionFrame& f, std::vector<Polygon>& out);
// The fill a cut of the element shows: its building material's cut fill, an object's
// own section fill; fill 0 for other elements.
void CutFillOfElement(const Model& m, const Element& e, Int32& fill, Int16& fillPen);

// Makes the section's database (its GUID the section's) when missing and fills it
// afresh with an element (29) for every floor-plan element the section cuts.
void SyncSectionWindow(Model& m, const Element& section);
// Deletes the section window's elements and its database; a window showing it shows
// the floor plan again.
void DropSectionWindow(Model& m, const API_Guid& section);

}  // namespace SpHost
