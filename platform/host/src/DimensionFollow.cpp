// Associative dimensions: at the end of every command, each attached point of a
// linear dimension stands on the hotspot it names. A point whose element changed in
// the command (or whose dimension was made or changed in it) moves to where that
// hotspot is now; a point whose element was deleted, or whose hotspot is gone,
// becomes free where it stands. Static dimensions are left alone.
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "DimensionFollow.hpp"
#include "Hotspots.hpp"

namespace SpHost {

namespace {
// A point this close to its hotspot already stands on it.
constexpr double kOnHotspot = 1e-9;
}  // namespace

void FollowDimensionPoints(Model& m, UInt64 mark) {
  std::vector<size_t> positions;
  const bool known = m.Store().ChangesSince(mark, positions);
  if (known && positions.empty()) return;
  std::unordered_set<GS::Guid> changed;
  const ElementList all = m.Elements();
  for (size_t p : positions)
    if (p < all.size()) changed.insert(all[p].Guid());

  std::unordered_map<GS::Guid, std::vector<HostElemHotspot>> hotspots;  // read once per element
  std::vector<Element> moved;
  for (const Element& e : all) {
    if (e.deleted || e.Type() != HostElemType::Dimension || e.rec.dimension.staticDim != 0) continue;
    bool concerned = !known || changed.count(e.Guid()) != 0;
    for (size_t i = 0; !concerned && i < e.memo.dimPoints.size(); ++i)
      concerned = e.memo.dimPoints[i].free == 0 && changed.count(GS::Guid(e.memo.dimPoints[i].elemGuid)) != 0;
    if (!concerned) continue;
    Element next = e;
    bool differs = false;
    for (HostDimPoint& p : next.memo.dimPoints) {
      if (p.free != 0) continue;
      const Element* target = m.Find(p.elemGuid);
      const std::vector<HostElemHotspot>* spots = nullptr;
      if (target != nullptr && !target->deleted) {
        auto found = hotspots.find(target->Guid());
        if (found == hotspots.end()) found = hotspots.emplace(target->Guid(), ElementHotspots(m, *target)).first;
        spots = &found->second;
      }
      if (spots == nullptr || p.hotspotIndex < 1 || size_t(p.hotspotIndex) > spots->size()) {
        p.free = 1;
        p.elemType = 0;
        p.specialHotspot = 0;
        p.elemGuid = API_Guid{};
        p.hotspotIndex = 0;
        differs = true;
        continue;
      }
      const API_Coord3D& at = (*spots)[size_t(p.hotspotIndex - 1)].coord;
      if (std::hypot(at.x - p.loc.x, at.y - p.loc.y) <= kOnHotspot) continue;
      p.loc = API_Coord{at.x, at.y};
      differs = true;
    }
    if (differs) moved.push_back(std::move(next));
  }
  for (Element& e : moved) m.Replace(std::move(e));
}

}  // namespace SpHost
