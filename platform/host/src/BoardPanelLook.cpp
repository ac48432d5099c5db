// The board panel's plan look and body (BoardPanelLook.hpp).
//
// The plane is the element layer's (ElementLayerFrame): the origin at the object's
// position and level, x along its angle, the normal the plan normal turned about x
// by iTiltAngle - pi/2, y = x cross normal; a mirrored object shows its outline with
// x negated. Plan and body are the element layer's extruded outline.
#include "BoardPanelLook.hpp"

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "ElementLayerLook.hpp"

namespace SpHost {

namespace {

// The board's frame is the element layer's, its contours always ended by a marked row.
void Look(PlanBuilder& b, const LibPart& part) {
  ElementLayerFrame f;
  if (ElementLayerFrameOf(b.elem, part, 0.0, f, ContourEnds::ByMarkedRow)) DrawExtrudedOutline(b, f);
}

void Bodies(const Model& m, const Element& e, const LibPart& part, std::vector<Body3D>& out) {
  ElementLayerFrame f;
  if (ElementLayerFrameOf(e, part, StoryLevel(m, e), f, ContourEnds::ByMarkedRow)) AddExtrudedOutlineBody(e, f, out);
}

}  // namespace

LibPartLook BoardPanelLook() {
  LibPartLook look;
  look.look = Look;
  look.bodies = Bodies;
  return look;
}

}  // namespace SpHost
