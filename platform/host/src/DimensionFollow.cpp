// Associative dimensions: at the end of every command, each attached point of a
// linear dimension stands on the hotspot it names. A point whose element changed in
// the command (or whose dimension was made or changed in it) moves to where that
// hotspot is now; a point whose element was deleted, or whose hotspot is gone,
// becomes free where it stands. Static dimensions are left alone.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DimensionFollow.hpp"
#include "ElementIndexes.hpp"
#include "Hotspots.hpp"

namespace SpHost {

namespace {
// A point this close to its hotspot already stands on it.
constexpr double kOnHotspot = 1e-9;

bool Associative(const Element& e) {
  return !e.deleted && e.Type() == HostElemType::Dimension && e.rec.dimension().staticDim == 0;
}

}  // namespace

void DimensionIndex::File(const Element& e, size_t position) {
  if (!Associative(e)) return;
  std::vector<GS::Guid> on;
  for (const HostDimPoint& p : e.memo().drafting().dimPoints)
    if (p.free == 0) on.emplace_back(p.elemGuid);
  std::sort(on.begin(), on.end());
  on.erase(std::unique(on.begin(), on.end()), on.end());
  if (on.empty()) return;
  for (const GS::Guid& g : on) followers_[g].push_back(position);
  follows_.emplace(position, std::move(on));
}

void DimensionIndex::Unfile(size_t position) {
  auto found = follows_.find(position);
  if (found == follows_.end()) return;
  for (const GS::Guid& g : found->second) {
    auto list = followers_.find(g);
    if (list == followers_.end()) continue;
    list->second.erase(std::remove(list->second.begin(), list->second.end(), position), list->second.end());
    if (list->second.empty()) followers_.erase(list);
  }
  follows_.erase(found);
}

void DimensionIndex::Update(const Model& m) {
  const ElementStore& store = m.Store();
  std::vector<size_t> changed;
  if (!built_ || store_ != store.Identity() || !store.ChangesSince(changeMark_, changed)) {
    follows_.clear();
    followers_.clear();
    size_ = 0;
    changed.resize(store.Size());
    for (size_t p = 0; p < changed.size(); ++p) changed[p] = p;
  }
  built_ = true;
  store_ = store.Identity();
  changeMark_ = store.ChangeMark();
  if (store.Size() < size_) {  // an undo took elements away
    std::vector<size_t> gone;
    for (const auto& [p, on] : follows_)
      if (p >= store.Size()) gone.push_back(p);
    for (size_t p : gone) Unfile(p);
  }
  size_ = store.Size();
  const ElementList all = store.All();
  for (size_t p : changed) {
    if (p >= all.size()) continue;
    Unfile(p);
    File(all[p], p);
  }
}

void DimensionIndex::Concerned(const Model& m, bool known, const std::vector<size_t>& changed,
                               std::vector<size_t>& out) {
  Update(m);
  out.clear();
  if (!known) {
    for (const auto& [p, on] : follows_) out.push_back(p);
  } else {
    const ElementList all = m.Elements();
    for (size_t p : changed) {
      if (p >= all.size()) continue;
      if (follows_.count(p) != 0) out.push_back(p);
      auto list = followers_.find(all[p].Guid());
      if (list != followers_.end()) out.insert(out.end(), list->second.begin(), list->second.end());
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void FollowDimensionPoints(Model& m, UInt64 mark) {
  std::vector<size_t> positions;
  const bool known = m.Store().ChangesSince(mark, positions);
  if (known && positions.empty()) return;
  std::vector<size_t> concerned;
  m.Indexes().dimensions.Concerned(m, known, positions, concerned);
  if (concerned.empty()) return;
  const ElementList all = m.Elements();

  std::unordered_map<GS::Guid, std::vector<HostElemHotspot>> hotspots;  // read once per element
  std::vector<Element> moved;
  for (size_t position : concerned) {
    const Element& e = all[position];
    Element next = e;
    bool differs = false;
    for (HostDimPoint& p : next.memo().drafting().dimPoints) {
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
