// Picking an element on the plan by a point, from its plan look.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Bounds.hpp"
#include "ElementIndexes.hpp"
#include "SpHost/PlanLook.hpp"

namespace SpHost {

namespace {

double SegmentDistance(const API_Coord& p, const API_Coord& a, const API_Coord& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Even-odd over every contour (arcs taken by their chords), or near an edge.
bool PolygonHolds(const Primitive& prim, const API_Coord& p, double reach) {
  bool inside = false;
  Int32 from = 1;
  for (std::size_t c = 1; c < prim.pends.size(); ++c) {
    const Int32 to = prim.pends[c];
    for (Int32 i = from; i < to && std::size_t(i + 1) < prim.coords.size(); ++i) {
      const API_Coord& a = prim.coords[std::size_t(i)];
      const API_Coord& b = prim.coords[std::size_t(i) + 1];
      if (SegmentDistance(p, a, b) <= reach) return true;
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    from = to + 1;
  }
  return inside;
}

bool Holds(const Primitive& prim, const API_Coord& p, double reach) {
  switch (prim.rec.header.typeID) {
    case HostPrimKind::Line:
      return SegmentDistance(p, prim.rec.line.c1, prim.rec.line.c2) <= reach;
    case HostPrimKind::PolyLine:
      for (std::size_t i = 0; i + 1 < prim.coords.size(); ++i)
        if (SegmentDistance(p, prim.coords[i], prim.coords[i + 1]) <= reach) return true;
      return false;
    case HostPrimKind::Polygon:
      return PolygonHolds(prim, p, reach);
    default:
      return false;
  }
}

}  // namespace

namespace {

// The plan look of the element at a position: the one the index of looks keeps, or
// built afresh into `built` where it keeps none.
const std::vector<Primitive>& LookOf(const Model& m, const Element& e, size_t position,
                                     std::vector<Primitive>& built) {
  if (const std::vector<Primitive>* kept = m.Indexes().looks.Look(position)) return *kept;
  built = ElementPrimitives(m, e, 1.0);
  return built;
}

// Whether the element's plan look holds the point (within reach), and with z, whether
// its box reaches that height, as a click in 3D finds it.
bool LookHolds(const Model& m, const Element& e, size_t position, const API_Coord& point, double reach,
               const double* z) {
  if (z != nullptr) {
    API_Box3D box{};
    if (!m.Indexes().bounds.BoundsOf(m, e, box) || *z < box.zMin - reach || *z > box.zMax + reach) return false;
  }
  std::vector<Primitive> built;
  for (const Primitive& prim : LookOf(m, e, position, built))
    if (Holds(prim, point, reach)) return true;
  return false;
}

// Through the index of plan looks: only elements whose look's extent may hold the
// point are tested, in creation order as a scan would meet them.
const Element* Pick(const Model& m, Int16 story, const API_Coord& point, double reach, const double* z) {
  SpatialIndexes& indexes = m.Indexes();
  std::vector<size_t> candidates;
  indexes.looks.Candidates(m, point, reach, candidates);
  const ElementList elements = m.Elements();
  // Only the window's own elements: a layout's or a section's never answer a click or
  // an area on the plan.
  const API_Guid database = m.CurrentElementDatabase();
  const Element* best = nullptr;
  int bestLayer = 0;
  for (size_t p : candidates) {
    const Element& e = elements[p];
    if (e.deleted || e.database != database || e.rec.header().floorInd != story) continue;
    const PlanKind kind = PlanKindOf(e.Type());
    if (*kind.cls == '\0' || (best != nullptr && kind.layer < bestLayer)) continue;
    if (!LookHolds(m, e, p, point, reach, z)) continue;
    best = &e;
    bestLayer = kind.layer;
  }
  return best;
}

// Every element under the point, topmost first, in the order Pick ranks them: upper plan layers before lower ones,
// of one layer the later element first. Through the index of plan looks: only
// elements whose look's extent may hold the point are tested.
std::vector<const Element*> PickAll(const Model& m, Int16 story, const API_Coord& point, double reach,
                                    const double* z) {
  SpatialIndexes& indexes = m.Indexes();
  std::vector<size_t> candidates;
  indexes.looks.Candidates(m, point, reach, candidates);
  const ElementList elements = m.Elements();
  const API_Guid database = m.CurrentElementDatabase();
  struct Hit {
    int layer;
    size_t index;
  };
  std::vector<Hit> hits;
  for (size_t p : candidates) {
    const Element& e = elements[p];
    if (e.deleted || e.database != database || e.rec.header().floorInd != story) continue;
    const PlanKind kind = PlanKindOf(e.Type());
    if (*kind.cls == '\0' || !LookHolds(m, e, p, point, reach, z)) continue;
    hits.push_back({kind.layer, p});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.layer != b.layer ? a.layer > b.layer : a.index > b.index;
  });
  std::vector<const Element*> out;
  out.reserve(hits.size());
  for (const Hit& h : hits) out.push_back(&elements[h.index]);
  return out;
}

// Every point of the plan look inside the box (and at least one point).
bool LookInside(const std::vector<Primitive>& look, const API_Box& box) {
  bool any = false;
  auto inside = [&](const API_Coord& c) {
    any = true;
    return c.x >= box.xMin && c.x <= box.xMax && c.y >= box.yMin && c.y <= box.yMax;
  };
  for (const Primitive& prim : look) {
    switch (prim.rec.header.typeID) {
      case HostPrimKind::Line:
        if (!inside(prim.rec.line.c1) || !inside(prim.rec.line.c2)) return false;
        break;
      case HostPrimKind::PolyLine:
      case HostPrimKind::Polygon:
        // A polygon's coordinates count from 1; its slot 0 is no point.
        for (std::size_t i = prim.rec.header.typeID == HostPrimKind::Polygon ? 1 : 0; i < prim.coords.size(); ++i)
          if (!inside(prim.coords[i])) return false;
        break;
      default:
        break;
    }
  }
  return any;
}

}  // namespace

const Element* ElementAtPlanPoint(const Model& m, Int16 story, const API_Coord& point, double reach) {
  return Pick(m, story, point, reach, nullptr);
}

const Element* ElementAtModelPoint(const Model& m, Int16 story, const API_Coord& point, double z, double reach) {
  return Pick(m, story, point, reach, &z);
}

std::vector<const Element*> ElementsAtPoint(const Model& m, Int16 story, const API_Coord& point, const double* z,
                                            double reach) {
  return PickAll(m, story, point, reach, z);
}

// Through the index of areas: a look wholly inside the box has a point in it, so only
// elements whose box (one holding a point of their look, or the look's extent where
// the kind gives none) meets the box are drawn and tested; their looks are kept
// there until they change.
std::vector<const Element*> ElementsInBox(const Model& m, Int16 story, const API_Box& box) {
  ElementBoxIndex& areas = m.Indexes().areas;
  std::vector<size_t> candidates;
  areas.AreaCandidates(m, box, candidates);
  const ElementList elements = m.Elements();
  const API_Guid database = m.CurrentElementDatabase();
  std::vector<const Element*> out;
  std::vector<Primitive> built;
  for (size_t p : candidates) {
    const Element& e = elements[p];
    if (e.deleted || e.database != database || e.rec.header().floorInd != story || *PlanKindOf(e.Type()).cls == '\0')
      continue;
    if (LookInside(areas.LookAt(m, p, built), box)) out.push_back(&e);
  }
  return out;
}

}  // namespace SpHost
