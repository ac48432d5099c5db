// The plan look of elements as shape primitives: what HostElementDrawPrimitives hands
// out, read here directly from the model by the host's own pictures. Each element
// kind's look is listed in the host's element kinds (src/ElementKinds.hpp).
#pragma once
#include <string>
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

// One primitive with what it points to.
struct Primitive {
  HostPrimElement rec{};
  std::vector<API_Coord> coords;   // PolyLine: points 0..n; Polygon: 1-based; Point: its position
  std::vector<Int32> pends;        // Polygon
  std::vector<HostPolyArc> arcs;   // Polygon
  std::string text8;               // Text: 8-bit in the host's default character code
  std::u16string text16;           // Text: UTF-16
};

// The primitives of an element's plan look, in drawing order. drawingScale turns
// model-sized texts into mm on paper.
std::vector<Primitive> ElementPrimitives(const Model& m, const Element& e, double drawingScale);

// How pictures of the plan show an element kind: the name of its class ("wall",
// "opening door", ...; empty for kinds a plan does not show) and its layer (lower
// layers are drawn first).
struct PlanKind {
  const char* cls = "";
  int layer = 0;
};
PlanKind PlanKindOf(Int32 elementType);

// The topmost element of the story whose plan look holds the point, as a click on
// the plan finds it: inside a drawn area, or within `reach` of a drawn line. Upper
// plan layers lie over lower ones, later elements over earlier ones. Null when none.
const Element* ElementAtPlanPoint(const Model& m, Int16 story, const API_Coord& point, double reach = 0.01);
// The same among the elements whose 3D box reaches from below to above `z` (within
// `reach`), as a click on the model in 3D finds what lies at that height: of two
// plates along one wall, the sill at the wall's foot.
const Element* ElementAtModelPoint(const Model& m, Int16 story, const API_Coord& point, double z,
                                   double reach = 0.01);
// Every element under the point, topmost first, as clicking again at one place (or
// Tab) cycles through what lies under the cursor: the first is the one a click finds.
// With `z`, only those whose 3D box reaches that height.
std::vector<const Element*> ElementsAtPoint(const Model& m, Int16 story, const API_Coord& point,
                                            const double* z = nullptr, double reach = 0.01);
// The elements of the story whose plan look lies wholly inside the box, as a selection
// rectangle dragged with the arrow tool finds them, in creation order.
std::vector<const Element*> ElementsInBox(const Model& m, Int16 story, const API_Box& box);

}  // namespace SpHost
