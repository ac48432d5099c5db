#include "Operations/PlankBroadPhase.hpp"

#include <algorithm>

#include "KlgeoSpace/Acad3DCollision.hpp"

namespace {

// Boxes are grown by the reach and this much more, twice the world's gap, so
// two planks that touch face to face still interpenetrate by more than the gap.
constexpr double kMargin = 2 * CklgeoAcad3DCollision::kDefaultGap;

CklgeoBox3D Grown(const API_Box3D& box, double by) {
  CklgeoBox3D out;
  out.minX = box.xMin - by;
  out.minY = box.yMin - by;
  out.minZ = box.zMin - by;
  out.maxX = box.xMax + by;
  out.maxY = box.yMax + by;
  out.maxZ = box.zMax + by;
  return out;
}

struct Collected {
  const void* self = nullptr;
  std::vector<std::size_t>* keys = nullptr;
};

int Collect(void* userA, void* /*userB*/, void* data) {
  auto* collected = static_cast<Collected*>(data);
  if (userA != nullptr && userA != collected->self) {
    collected->keys->push_back(*static_cast<const std::size_t*>(userA));
  }
  return 0;
}

}  // namespace

CFramePlankBroadPhase::CFramePlankBroadPhase(double reach)
    : reach_(reach > 0 ? reach : 0),
      world_(std::make_unique<CklgeoAcad3DCollision>(CklgeoAcad3DCollision::kDefaultGap)) {}

CFramePlankBroadPhase::~CFramePlankBroadPhase() {
  for (auto& [key, entry] : entries_) {
    if (entry.object != nullptr) world_->RemoveObject(entry.object);
  }
}

void CFramePlankBroadPhase::Put(std::size_t key, const API_Box3D& box) {
  Entry& entry = entries_[key];
  entry.key = key;
  entry.box = box;
  if (entry.object != nullptr) world_->RemoveObject(entry.object);
  // The user pointer is the entry's key; map nodes do not move.
  entry.object = world_->AddBox(Grown(box, reach_ + kMargin), &entry.key);
}

void CFramePlankBroadPhase::Remove(std::size_t key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  if (it->second.object != nullptr) world_->RemoveObject(it->second.object);
  entries_.erase(it);
}

std::vector<std::size_t> CFramePlankBroadPhase::Near(std::size_t key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return {};
  return Query(it->second.box, &it->second);
}

std::vector<std::size_t> CFramePlankBroadPhase::Near(const API_Box3D& box) const { return Query(box, nullptr); }

std::vector<std::size_t> CFramePlankBroadPhase::Query(const API_Box3D& box, const Entry* self) const {
  std::vector<std::size_t> keys;
  Collected collected{self != nullptr ? &self->key : nullptr, &keys};
  world_->ContactTest(Grown(box, reach_ + kMargin), &Collect, &collected);
  // A box can be reported once per contact point.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}
