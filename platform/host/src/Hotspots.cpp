// Hotspots: the points of an element a user can snap to (as its kind lists them),
// with the neighbour that names each. Neighbour inIndex counts the element's hotspots from 1, so a
// neighbour converts back to its point ('NTOC').
#include <cmath>

#include "Api.hpp"
#include "ElementKinds.hpp"
#include "Hotspots.hpp"
#include "Neig.hpp"

namespace SpHost {

namespace {
// A library part's hotspots in its own coordinates: the corners of its A x B box.
std::vector<API_Coord> PartCorners(const LibPart& p) {
  return {{0, 0}, {p.details.a, 0}, {p.details.a, p.details.b}, {0, p.details.b}};
}
}  // namespace

void HotspotList::Add(const API_Coord& c, double dz) {
  HostElemHotspot h{};
  h.neig.neigID = NeigIdOfType(elem_.Type());
  h.neig.guid = elem_.rec.header.guid;
  h.neig.inIndex = Int32(out_.size() + 1);
  h.coord = API_Coord3D{c.x, c.y, z_ + dz};
  out_.push_back(h);
}

std::vector<HostElemHotspot> ElementHotspots(const Model& m, const Element& e) {
  std::vector<HostElemHotspot> out;
  HotspotList list(e, StoryLevel(m, e), out);
  const ElementKind& kind = KindOf(e.Type());
  if (kind.hotspots != nullptr) {
    kind.hotspots(e, list);
    return out;
  }
  // Outline elements: every vertex once (closing repeats left out).
  const Polygon& p = e.memo.poly;
  for (size_t c = 1; c < p.pends.size(); ++c)
    for (Int32 i = p.pends[c - 1] + 1; i < p.pends[c]; ++i) list.Add(p.coords[size_t(i)], 0);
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
