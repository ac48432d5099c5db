// 2D transform of a polygon's bounds.
#include "BoxBounds.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Tran2D.hpp"

// Walks the vertices into one growing box, stopping after the first contour end, whose point still
// counts, or before a sentinel, whose point does not.
void CTran2D::TransformPolyBounds(const CklgeoPoly& poly, Box2DData* out) const {
  Box2DData box = klgeo_space::EmptyBox();
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    double x, y;
    TransformXY(v.x, v.y, &x, &y);
    klgeo_space::WidenBox(&box, x, y);
    if (v.status & PGEdgeContourEnd) break;
  }
  *out = box;
}
