// Element bodies of the stand-in's 3D model: each kind builds its own
// (ElementKind::bodies); this file holds what they share.
#include "Bodies3D.hpp"

#include "ElementKinds.hpp"
#include "SpHost/ArcChords.hpp"

namespace SpHost {

// A zero angle yields b alone, so straight edges and arcs take the same path. The start point is
// left to the caller, which keeps joints from being doubled.
void ArcPoints(const API_Coord& a, const API_Coord& b, double angle, std::vector<Point2>& out) {
  for (const API_Coord& p : ArcEdgePoints(a, b, angle, kArcStep)) out.push_back({p.x, p.y});
}

std::vector<std::vector<Point2>> Contours(const Polygon& poly) {
  std::vector<std::vector<Point2>> out;
  for (int c = 1; c <= poly.ContourCount(); ++c) {
    // Coordinate 0 is a filler, so contour c runs from pends[c-1] + 1 to pends[c]. With pends {0,
    // 5} that is 1 to 5, four edges.
    const Int32 first = poly.pends[size_t(c - 1)] + 1, last = poly.pends[size_t(c)];
    // Inconsistent ends stop the walk; contours already converted are kept.
    if (first < 1 || last < first || size_t(last) >= poly.coords.size()) break;
    std::vector<Point2> pts{{poly.coords[size_t(first)].x, poly.coords[size_t(first)].y}};
    for (Int32 i = first; i < last; ++i) {
      double angle = 0;
      for (const HostPolyArc& arc : poly.parcs)
        if (arc.begIndex == i && arc.endIndex == i + 1) angle = arc.arcAngle;
      ArcPoints(poly.coords[size_t(i)], poly.coords[size_t(i + 1)], angle, pts);
    }
    out.push_back(std::move(pts));  // ends with the closing repeat: AddPrism drops it
  }
  return out;
}

Body3D Finish(MeshBuilder& mesh, const Element& e) {
  Body3D b = mesh.Take();
  b.elem = e.rec.header().guid;
  return b;
}

void ElementBodies(const Model& model, const Element& e, const std::vector<const Element*>& openings,
                   std::vector<Body3D>& out, std::vector<API_Guid>* segments) {
  std::vector<API_Guid> parts;
  const ElementKind& kind = KindOf(e.Type());
  if (kind.bodies != nullptr) kind.bodies(model, e, openings, out, parts);
  // Unlike out, which is appended to, the caller's segment list is replaced.
  if (segments != nullptr) *segments = std::move(parts);
}

}  // namespace SpHost
