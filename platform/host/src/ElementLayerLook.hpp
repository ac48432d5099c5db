// The look of the element layer part "FrameElement": its outline ("iPolygon") in
// the layer's plane, extruded by its thickness, in plan and in 3D. Internal to
// sp_host; registered in the library-part look registry by the part's main GUID.
#pragma once
#include <vector>

#include "LibPartLooks.hpp"

namespace SpHost {

// The element layer part's main GUID.
constexpr const char* kElementLayerGuid = "62E4BE5A-8A8D-4332-BCEF-576D35CFDF77";

// The layer's plane: the origin (the object's position at its level above its
// story), its axes (x along the object's angle, the normal tilted from the
// horizontal plan normal by "iTiltAngle" - pi/2 about x, y = x cross normal) and
// the outline's contours in plane coordinates (x negated when the object is
// mirrored). "iVersion" 0 (or none) closes a contour by repeating its first point;
// any other version ends it at a row whose third column is negative.
struct ElementLayerFrame {
  Point3 origin, x, y, normal;
  double thickness = 0;
  std::vector<std::vector<API_Coord>> contours;
};
// How a contour of "iPolygon" ends: as the element layer's "iVersion" says, or always
// at a row whose third column is negative (the board panel's outline).
enum class ContourEnds { ByVersion, ByMarkedRow };
bool ElementLayerFrameOf(const Element& e, const LibPart& part, double storyLevel, ElementLayerFrame& f,
                         ContourEnds ends = ContourEnds::ByVersion);

// The prism of a frame's outline along its normal by its thickness, shared by the
// parts drawn that way. In plan: the cut strips of an upright prism that the floor
// plan's cut plane passes through, else the hull of its corners seen from above,
// in the object's pen, line type and drawing order.
void DrawExtrudedOutline(PlanBuilder& b, const ElementLayerFrame& f);
// The point of the frame's plane at p (its own coordinates), `along` its normal.
Point3 ExtrudedOutlinePoint(const ElementLayerFrame& f, API_Coord p, double along);
// In 3D: one body, nothing when the thickness is too small to make a solid.
void AddExtrudedOutlineBody(const Element& e, const ElementLayerFrame& f, std::vector<Body3D>& out);

LibPartLook ElementLayerLook();

}  // namespace SpHost
