// Elements as shape primitives: what HostElementDrawPrimitives hands out, element
// kind by element kind. Internal to sp_host.
//
// What each kind gives, in this order (header: the element's GUID and layer, its pen,
// line type and drawing order; an outline without a line type of its own gets the
// solid line, 1):
//   wall            per solid piece between its openings' gaps and per skin of its
//                   structure: HatchBorderBeg, a filled Polygon in the skin's cut fill
//                   (fill pen: the building material's, else the wall's pen;
//                   background 0), HatchBorderEnd; then the piece's contour as an
//                   unfilled Polygon. A curved wall gives its memo outline as one piece.
//   window, door    the jambs (Lines); a window its glass Line, a door its leaf Line
//                   and swing Arc; placed in the owner wall's gap
//   column          as a wall piece (the core's cut fill); a circular one as a filled
//                   Polygon of two arc edges and its contour as a whole Arc
//   beam            the outline along its reference line, an unfilled Polygon
//   slab, mesh ...  the outline with its holes as further contours (unfilled Polygon, arcs kept)
//   roof            the outline; a single-plane roof also its pivot Line
//   object          the A x B box outline (unfilled Polygon), rotated by its angle
//   lamp            a PictureBeg with the box's extent: the stand-in does not draw lamp symbols
//   zone            the outline and the room name as a centred Text
//   hatch           HatchLinesBeg, the filled Polygon (arcs kept), HatchLinesEnd, and
//                   the contour as an unfilled Polygon when the contour is shown
//   polyline        a PolyLine; an unfilled Polygon in the memo's form when it has arcs
//                   (its one contour open unless it ends where it began)
//   line, arc       a Line, an Arc; a circle an Arc with whole set
//   text            a Text (size in mm on paper, both encodings of the content)
//   label           its Text, and a Line from its parent element's box centre (a
//                   free label has no leader)
//   dimension       per measured segment a Line and a centred Text of its length in
//                   the dimension units
//   hotspot         a Point: its position at byte 40 (as a line's first point) and in par1
//   drawing         the primitives of its content moved by its origin, under its GUID and layer
// Other kinds give nothing.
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

}  // namespace SpHost
