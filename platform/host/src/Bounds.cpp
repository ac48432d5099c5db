// Bounding boxes of elements. Elements with bodies in the 3D model are bounded by
// them, so the box and the 3D model always agree; the others by their records and
// outlines. Heights count from
// the element's story level; openings take their box from their wall.
#include <algorithm>
#include <cmath>

#include "Bodies3D.hpp"
#include "Bounds.hpp"

namespace SpHost {

namespace {
struct Acc {
  API_Box3D b{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  void Add(double x, double y, double z) {
    b.xMin = std::min(b.xMin, x);
    b.yMin = std::min(b.yMin, y);
    b.zMin = std::min(b.zMin, z);
    b.xMax = std::max(b.xMax, x);
    b.yMax = std::max(b.yMax, y);
    b.zMax = std::max(b.zMax, z);
  }
  void AddXY(const API_Coord& c, double z0, double z1) {
    Add(c.x, c.y, z0);
    Add(c.x, c.y, z1);
  }
  bool Empty() const { return b.xMin > b.xMax; }
};

void AddPoly(Acc& acc, const Polygon& p, double z0, double z1) {
  for (size_t i = 1; i < p.coords.size(); ++i) acc.AddXY(p.coords[i], z0, z1);
}

// Corners of a rectangle of sizes a x b at pos, rotated by angle around pos.
void AddRect(Acc& acc, API_Coord pos, double a, double b, double angle, double z0, double z1) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double xs[4] = {0, a, a, 0}, ys[4] = {0, 0, b, b};
  for (int i = 0; i < 4; ++i) acc.AddXY({pos.x + xs[i] * c - ys[i] * s, pos.y + xs[i] * s + ys[i] * c}, z0, z1);
}

// The box of the element's bodies in model coordinates; false when it has none.
// Openings do not widen a wall's box, so the wall's bodies are built without them.
bool BodiesBounds(const Model& m, const Element& e, Acc& acc) {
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
  Acc bodies;
  if (BodiesBounds(m, e, bodies)) {
    box = bodies.b;
    return true;
  }
  // No body (2D elements, openings, degenerate elements): what the record says.
  const Story* story = m.FindStory(e.rec.header.floorInd);
  const double z = story != nullptr ? story->level : 0.0;
  Acc acc;
  const HostElementRecord& r = e.rec;
  switch (e.Type()) {
    case HostElemType::Wall: {
      double z0 = z + r.wall.bottomOffset;
      AddPoly(acc, e.memo.poly, z0, z0 + r.wall.height);
      acc.AddXY(r.wall.begC, z0, z0 + r.wall.height);
      acc.AddXY(r.wall.endC, z0, z0 + r.wall.height);
      break;
    }
    case HostElemType::Window:
    case HostElemType::Door: {
      const Element* wall = m.Find(r.opening.owner);
      if (wall == nullptr || wall->Type() != HostElemType::Wall) return false;
      const HostWallPart& w = wall->rec.wall;
      double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, len = std::hypot(dx, dy);
      if (len <= 0.0) return false;
      double ux = dx / len, uy = dy / len;
      double t0 = r.opening.objLoc - r.opening.width / 2, t1 = r.opening.objLoc + r.opening.width / 2;
      double z0 = z + w.bottomOffset + r.opening.lower;
      for (double t : {t0, t1})
        for (double off : {0.0, w.thickness})
          acc.AddXY({w.begC.x + ux * t - uy * off, w.begC.y + uy * t + ux * off}, z0, z0 + r.opening.height);
      break;
    }
    case HostElemType::Column: {
      double w = r.column.coreWidth, d = r.column.coreDepth;
      double z0 = z + r.column.bottomOffset;
      AddRect(acc, {r.column.origoPos.x - w / 2, r.column.origoPos.y - d / 2}, w, d, 0.0, z0, z0 + r.column.height);
      break;
    }
    case HostElemType::Beam: {
      double h = e.memo.beamSegments.empty() ? 0.0 : e.memo.beamSegments[0].seg.height;
      acc.AddXY(r.beam.begC, z + r.beam.level - h, z + r.beam.level);
      acc.AddXY(r.beam.endC, z + r.beam.level - h, z + r.beam.level);
      break;
    }
    case HostElemType::Object:
    case HostElemType::Lamp:
      AddRect(acc, r.object.pos, r.object.xRatio, r.object.yRatio, r.object.angle, z + r.object.level,
              z + r.object.level + 1.0);
      break;
    case HostElemType::Slab:
      AddPoly(acc, e.memo.poly, z + r.slab.level - r.slab.thickness, z + r.slab.level);
      break;
    case HostElemType::Roof:
      AddPoly(acc, e.memo.poly, z + r.roof.level, z + r.roof.level + r.roof.thickness);
      break;
    case HostElemType::Line:
      acc.AddXY(r.line.begC, z, z);
      acc.AddXY(r.line.endC, z, z);
      break;
    case HostElemType::Arc:
    case HostElemType::Circle:
      acc.AddXY({r.arc.origC.x - r.arc.r, r.arc.origC.y - r.arc.r}, z, z);
      acc.AddXY({r.arc.origC.x + r.arc.r, r.arc.origC.y + r.arc.r}, z, z);
      break;
    case HostElemType::Text:
    case HostElemType::Label:
      acc.AddXY(r.text.loc, z, z);
      break;
    case HostElemType::Hotspot:
      acc.AddXY(r.hotspot.pos, z + r.hotspot.height, z + r.hotspot.height);
      break;
    case HostElemType::Drawing: {
      // The captured content's box, where the drawing shows it.
      const API_Box& c = r.drawing.bounds;
      if (c.xMin > c.xMax || c.yMin > c.yMax) return false;
      acc.AddXY({c.xMin + r.drawing.origin.x, c.yMin + r.drawing.origin.y}, z, z);
      acc.AddXY({c.xMax + r.drawing.origin.x, c.yMax + r.drawing.origin.y}, z, z);
      break;
    }
    default:
      AddPoly(acc, e.memo.poly, z, z);
      break;
  }
  if (acc.Empty()) return false;
  box = acc.b;
  return true;
}

}  // namespace SpHost
