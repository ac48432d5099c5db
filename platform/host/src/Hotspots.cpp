// Hotspots: the points of an element a user can snap to (as its kind lists them),
// with the neighbour that names each. Neighbour inIndex counts the element's hotspots from 1, so a
// neighbour converts back to its point ('NTOC').
#include <cmath>
#include <memory>

#include "Api.hpp"
#include "ElementKinds.hpp"
#include "Hotspots.hpp"
#include "LibPartLooks.hpp"
#include "Neig.hpp"

namespace SpHost {

namespace {
// A library part's hotspots in its own coordinates: the corners of its A x B box.
std::vector<API_Coord> PartCorners(const LibPart& p) {
  return {{0, 0}, {p.details.a, 0}, {p.details.a, p.details.b}, {0, p.details.b}};
}
}  // namespace

std::vector<LookHotspot> PartLookHotspots(const Model& m, const Element& e) {
  std::vector<LookHotspot> out;
  if (e.Type() != HostElemType::Object && e.Type() != HostElemType::Lamp) return out;
  const LibPart* part = m.FindLibPart(e.rec.object().libInd);
  if (part == nullptr) return out;
  const LibPartLook look = FindLibPartLook(*part);
  if (look.hotspots != nullptr) look.hotspots(m, e, *part, out);
  return out;
}

Int32 HotspotIndexAt(const Model& m, const Element& e, const API_Coord& at, double radius) {
  Int32 index = 0;
  double nearest = radius;
  for (const HostElemHotspot& h : ElementHotspots(m, e)) {
    const double d = std::hypot(h.coord.x - at.x, h.coord.y - at.y);
    if (d > nearest) continue;
    nearest = d;
    index = h.neig.inIndex;
  }
  return index;
}

const std::vector<HostElemHotspot>& KeptElementHotspots(const Model& m, const Element& e) {
  // A store's identity is never reused (a copy or a loaded project gets its own) and
  // its revision moves on with every change of any element, so equal keys mean the
  // same element in the same surroundings: a look's hotspots may read other
  // elements. The library kept is the model's shared copy: an edit of the model's
  // library while it is kept copies it first, so the same copy is the same library.
  struct Kept {
    UInt64 store = 0, revision = 0;
    API_Guid guid{};
    double level = 0;
    std::shared_ptr<const std::vector<LibPart>> library;
    std::vector<HostElemHotspot> spots;
  };
  thread_local Kept kept;
  const double level = StoryLevel(m, e);
  std::shared_ptr<const std::vector<LibPart>> library = m.SharedLibrary();
  const bool same = kept.store == m.Store().Identity() && kept.revision == m.Store().Revision() &&
                    kept.guid == e.rec.header().guid && kept.level == level && kept.library == library;
  if (same) return kept.spots;
  kept.store = 0;  // not a key while the list is built (an allocation may fail)
  kept.spots = ElementHotspots(m, e);
  kept.store = m.Store().Identity();
  kept.revision = m.Store().Revision();
  kept.guid = e.rec.header().guid;
  kept.level = level;
  kept.library = std::move(library);
  return kept.spots;
}

void HotspotList::Add(const API_Coord& c, double dz, Int32 kind) {
  HostElemHotspot h{};
  h.neig.neigID = NeigIdOfType(elem_.Type());
  h.neig.hotspotKind = kind;
  h.neig.guid = elem_.rec.header().guid;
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
    for (const LookHotspot& h : PartLookHotspots(m, e)) list.Add({h.at.x, h.at.y}, h.at.z - StoryLevel(m, e), h.kind);
    return out;
  }
  // Outline elements: every vertex once (closing repeats left out).
  const Polygon& p = e.memo().poly;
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
  // The part's own hotspots follow its corners, in the part's coordinates.
  const Element* e = guid != nullptr ? a.host->model.Find(*guid) : nullptr;
  if (e != nullptr && !e->deleted && (e->Type() == HostElemType::Object || e->Type() == HostElemType::Lamp) &&
      e->rec.object().libInd == libInd) {
    const HostObjectPart& o = e->rec.object();
    const double c = std::cos(o.angle), s = std::sin(o.angle);
    const double level = StoryLevel(a.host->model, *e) + o.level;
    for (const LookHotspot& spot : PartLookHotspots(a.host->model, *e)) {
      HostLibPartHotspot h{};
      h.libInd = libInd;
      h.userCode = spot.code;
      const double dx = spot.at.x - o.pos.x, dy = spot.at.y - o.pos.y;
      h.loc = API_Coord3D{dx * c + dy * s, -dx * s + dy * c, spot.at.z - level};
      h.neig.neigID = NeigIdOfType(HostElemType::Object);
      h.neig.guid = *guid;
      h.neig.inIndex = Int32(list.size() + 1);
      h.neig.hotspotKind = spot.kind;
      list.push_back(h);
    }
  }
  *hotspots = HandleOfVector(list);
  if (*hotspots == nullptr) return APIERR_MEMFULL;
  *count = Int32(list.size());
  return NoError;
}

}  // namespace SpHost
