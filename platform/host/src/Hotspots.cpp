// Hotspots: the points of an element a user can snap to, with the neighbour that
// names each. Neighbour inIndex counts the element's hotspots from 1, so a
// neighbour converts back to its point ('NTOC').
#include <cmath>

#include "Api.hpp"
#include "Bounds.hpp"
#include "Hotspots.hpp"
#include "Neig.hpp"

namespace SpHost {

namespace {
// A library part's hotspots in its own coordinates: the corners of its A x B box.
std::vector<API_Coord> PartCorners(const LibPart& p) {
  return {{0, 0}, {p.details.a, 0}, {p.details.a, p.details.b}, {0, p.details.b}};
}
}  // namespace

std::vector<HostElemHotspot> ElementHotspots(const Model& m, const Element& e) {
  std::vector<HostElemHotspot> out;
  const Story* story = m.FindStory(e.rec.header.floorInd);
  const double z = story != nullptr ? story->level : 0.0;
  auto add = [&](const API_Coord& c, double dz) {
    HostElemHotspot h{};
    h.neig.neigID = NeigIdOfType(e.Type());
    h.neig.guid = e.rec.header.guid;
    h.neig.inIndex = Int32(out.size() + 1);
    h.coord = API_Coord3D{c.x, c.y, z + dz};
    out.push_back(h);
  };
  const HostElementRecord& r = e.rec;
  switch (e.Type()) {
    case HostElemType::Wall:
      add(r.wall.begC, r.wall.bottomOffset);
      add(r.wall.endC, r.wall.bottomOffset);
      break;
    case HostElemType::Column:
      add(r.column.origoPos, r.column.bottomOffset);
      break;
    case HostElemType::Beam:
      add(r.beam.begC, r.beam.level);
      add(r.beam.endC, r.beam.level);
      break;
    case HostElemType::Object:
    case HostElemType::Lamp: {
      const double c = std::cos(r.object.angle), s = std::sin(r.object.angle);
      const double sa = r.object.xRatio, sb = r.object.yRatio;
      for (const API_Coord& k : std::vector<API_Coord>{{0, 0}, {sa, 0}, {sa, sb}, {0, sb}})
        add({r.object.pos.x + k.x * c - k.y * s, r.object.pos.y + k.x * s + k.y * c}, r.object.level);
      break;
    }
    case HostElemType::Line:
      add(r.line.begC, 0);
      add(r.line.endC, 0);
      break;
    case HostElemType::Arc:
    case HostElemType::Circle:
      add(r.arc.origC, 0);
      break;
    case HostElemType::Text:
    case HostElemType::Label:
      add(r.text.loc, 0);
      break;
    case HostElemType::Hotspot:
      add(r.hotspot.pos, r.hotspot.height);
      break;
    default: {
      // Outline elements: every vertex once (closing repeats left out).
      const Polygon& p = e.memo.poly;
      for (size_t c = 1; c < p.pends.size(); ++c)
        for (Int32 i = p.pends[c - 1] + 1; i < p.pends[c]; ++i) add(p.coords[size_t(i)], 0);
      if (p.pends.size() == 2 && !p.coords.empty() && e.Type() == HostElemType::PolyLine)
        add(p.coords.back(), 0);
      break;
    }
  }
  return out;
}

GSErrCode Impl_HostElementGetHotspots(AddOn& a, const API_Guid* guid, GSHandle* hotspots) {
  if (guid == nullptr || hotspots == nullptr) return APIERR_BADPARS;
  const Element* e = a.host->model.Find(*guid);
  if (e == nullptr) return APIERR_BADID;
  if (e->deleted) return APIERR_DELETED;
  *hotspots = HandleOfVector(ElementHotspots(a.host->model, *e));
  return *hotspots == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode Impl_HostLibPartGetHotspots(AddOn& a, Int32 libInd, const API_Guid* guid, Int32* count,
                                      GSHandle* hotspots) {
  if (count == nullptr || hotspots == nullptr) return APIERR_BADPARS;
  const LibPart* part = a.host->model.FindLibPart(libInd);
  if (part == nullptr) return APIERR_BADINDEX;
  std::vector<HostLibPartHotspot> list;
  for (const API_Coord& c : PartCorners(*part)) {
    HostLibPartHotspot h{};
    h.libInd = libInd;
    h.loc = API_Coord3D{c.x, c.y, 0.0};
    h.neig.neigID = NeigIdOfType(HostElemType::Object);
    if (guid != nullptr) h.neig.guid = *guid;
    h.neig.inIndex = Int32(list.size() + 1);
    list.push_back(h);
  }
  *hotspots = HandleOfVector(list);
  if (*hotspots == nullptr) return APIERR_MEMFULL;
  *count = Int32(list.size());
  return NoError;
}

}  // namespace SpHost
