// Bounding boxes of elements. Elements with bodies in the 3D model are bounded by
// them, so the box and the 3D model always agree (windows excepted, bounded by their
// gap through the wall); the others by what their kind
// reads from their records (ElementKind::box), else by their outlines. Heights count
// from the element's story level.
#include "Bounds.hpp"

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"

namespace SpHost {

namespace {
// The box of the element's bodies in model coordinates; false when it has none.
// Openings do not widen a wall's box, so the wall's bodies are built without them.
bool BodiesBounds(const Model& m, const Element& e, BoxAccumulator& acc) {
  std::vector<Body3D> bodies;
  ElementBodies(m, e, {}, bodies);
  for (const Body3D& b : bodies)
    for (const Point3& v : b.verts) {
      const auto& t = b.tranmat;
      acc.Add(t[0][0] * v.x + t[0][1] * v.y + t[0][2] * v.z + t[0][3],
              t[1][0] * v.x + t[1][1] * v.y + t[1][2] * v.z + t[1][3],
              t[2][0] * v.x + t[2][1] * v.y + t[2][2] * v.z + t[2][3]);
    }
  return !acc.Empty();
}
}  // namespace

bool ElementBounds(const Model& m, const Element& e, API_Box3D& box) {
  // A window is bounded by its gap through the wall, not by its frame and glass:
  // a click anywhere in its reveal or a box around its wall still finds it.
  BoxAccumulator bodies;
  if (e.Type() != HostElemType::Window && BodiesBounds(m, e, bodies)) {
    box = bodies.b;
    return true;
  }
  // No body (2D elements, openings, degenerate elements): what the record says.
  const double z = StoryLevel(m, e);
  BoxAccumulator acc;
  const ElementKind& kind = KindOf(e.Type());
  if (kind.box != nullptr) {
    if (!kind.box(m, e, z, acc)) return false;
  } else {
    acc.AddPoly(e.memo().poly, z, z);
  }
  if (acc.Empty()) return false;
  box = acc.b;
  return true;
}

}  // namespace SpHost
