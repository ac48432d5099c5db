// Box overlap test on the collision library's world: the broadphase finds the
// candidate pairs, and the decision is taken on the boxes' bounds alone with the
// gap, so that touching faces are never reported.
#include "KlgeoSpace/Acad3DCollision.hpp"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace {

// Pool sizes of a world (contact manifolds, pair algorithms).
constexpr int kPoolSize = 64;

// A batch of fewer boxes than this counts as boxes coming a few at a time.
constexpr int kMinRebuild = 64;

// The half extents and the centre of a box in world units.
void WorldPlace(const CklgeoBox3D& box, btVector3& half, btVector3& centre) {
  const double s = CklgeoAcad3DCollision::kCollisionScale;
  half = btVector3((box.maxX - box.minX) * s / 2, (box.maxY - box.minY) * s / 2, (box.maxZ - box.minZ) * s / 2);
  centre = btVector3(box.minX * s + half.x(), box.minY * s + half.y(), box.minZ * s + half.z());
}

// True when the bounds interpenetrate by at least margin on every axis.
bool BoundsOverlap(const btVector3& minA, const btVector3& maxA, const btVector3& minB, const btVector3& maxB,
                   double margin) {
  for (int axis = 0; axis < 3; ++axis) {
    // The common stretch of both boxes on this axis must be at least the margin.
    // Testing only each box's minimum against the other's maximum would let a
    // box thinner than the margin that lies inside the other count as overlapping.
    const double common = std::min(maxA[axis], maxB[axis]) - std::max(minA[axis], minB[axis]);
    if (!(common >= margin)) return false;
  }
  return true;
}

void ObjectBounds(const btCollisionObject* object, btVector3& min, btVector3& max) {
  object->getCollisionShape()->getAabb(object->getWorldTransform(), min, max);
}

const btCollisionObject* LeafObject(const btDbvtNode* leaf) {
  return static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
}

// Every leaf of the tree whose volume meets the query box: decided on the
// boxes' bounds with the margin, each box of the world reported once.
struct ContactCollector : btDbvt::ICollide {
  btVector3 min, max;
  double margin = 0;
  CklgeoCollisionCallback callback = nullptr;
  void* data = nullptr;

  void Process(const btDbvtNode* leaf) override {
    const btCollisionObject* object = LeafObject(leaf);
    btVector3 lo, hi;
    ObjectBounds(object, lo, hi);
    if (BoundsOverlap(lo, hi, min, max, margin)) callback(object->getCollisionShape()->getUserPointer(), nullptr, data);
  }
};

// Every pair of leaves whose volumes meet, the earlier added box first (as the
// library's pair cache ordered its pairs by proxy creation).
struct PairCollector : btDbvt::ICollide {
  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>>* pairs = nullptr;

  void Process(const btDbvtNode* leafA, const btDbvtNode* leafB) override {
    const btCollisionObject* a = LeafObject(leafA);
    const btCollisionObject* b = LeafObject(leafB);
    if (a->getUserIndex2() > b->getUserIndex2()) std::swap(a, b);
    pairs->emplace_back(a, b);
  }
};

}  // namespace

// Room for one box of the world: its collision object first, then its shape.
// Boxes come from chunks of the world's own, so a world of many thousand boxes
// costs a few allocations, not two per box.
struct CklgeoAcad3DCollision::Slot {
  alignas(btCollisionObject) unsigned char object[sizeof(btCollisionObject)];
  alignas(btBoxShape) unsigned char shape[sizeof(btBoxShape)];
};

namespace {

constexpr std::size_t kSlotsPerChunk = 256;

void DestroyPooled(btCollisionObject* object) {
  object->getCollisionShape()->~btCollisionShape();
  object->~btCollisionObject();
}

}  // namespace

CklgeoAcad3DCollision::CklgeoAcad3DCollision(double gap) : gap_(gap) {
  // Worlds live for one run or query: the library's default pools (4096 contact
  // manifolds and 4096 pair algorithms, some megabytes cleared at construction)
  // cost more than the runs using them. What a small pool cannot hold is taken
  // from the heap, so the pools' size changes no answer.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
  configuration_ = new btDefaultCollisionConfiguration(pools);
  dispatcher_ = new btCollisionDispatcher(configuration_);
  auto* tree = new btDbvtBroadphase();
  // The queries walk the tree themselves: a box added looks for no pairs, so the
  // pair cache stays empty and removing a box costs no walk over it.
  tree->m_deferedcollide = true;
  broadphase_ = tree;
  world_ = new btCollisionWorld(dispatcher_, broadphase_, configuration_);
}

CklgeoAcad3DCollision::~CklgeoAcad3DCollision() {
  btCollisionObjectArray objects = world_->getCollisionObjectArray();  // a copy: the world goes first
  delete world_;
  delete broadphase_;
  delete dispatcher_;
  delete configuration_;
  for (int i = 0; i < objects.size(); ++i) DestroyPooled(objects[i]);
  for (btCollisionObject* object : pending_) DestroyPooled(object);
}

btCollisionObject* CklgeoAcad3DCollision::MakeBoxObject(const CklgeoBox3D& box, void* user) {
  btVector3 half, centre;
  WorldPlace(box, half, centre);
  auto* shape = new btBoxShape(half);
  shape->setUserPointer(user);
  auto* object = new btCollisionObject();
  object->setCollisionShape(shape);
  btTransform place;
  place.setIdentity();
  place.setOrigin(centre);
  object->setWorldTransform(place);
  return object;
}

btCollisionObject* CklgeoAcad3DCollision::AddBox(const CklgeoBox3D& box, void* user) {
  // The box waits for the next query: boxes added in a row go into the tree
  // together, not one by one down a tree they leave lopsided.
  // Room first, so that a failing allocation loses no box.
  if (pending_.size() == pending_.capacity()) pending_.reserve(2 * pending_.size() + 16);
  if (free_.empty()) {
    free_.reserve(kSlotsPerChunk);
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(std::make_unique<Slot[]>(kSlotsPerChunk));
    for (std::size_t i = kSlotsPerChunk; i-- > 0;) free_.push_back(&chunks_.back()[i]);
  }
  Slot* slot = free_.back();
  free_.pop_back();
  btVector3 half, centre;
  WorldPlace(box, half, centre);
  auto* shape = new (slot->shape) btBoxShape(half);
  shape->setUserPointer(user);
  auto* object = new (slot->object) btCollisionObject();
  object->setCollisionShape(shape);
  btTransform place;
  place.setIdentity();
  place.setOrigin(centre);
  object->setWorldTransform(place);
  object->setUserIndex2(++added_);  // the order of adding, for the pairs' order
  pending_.push_back(object);
  candidates_.reset();
  return object;
}

void CklgeoAcad3DCollision::RemoveObject(btCollisionObject* object) {
  if (object == nullptr) return;
  if (object->getBroadphaseHandle() == nullptr) {
    const auto it = std::find(pending_.begin(), pending_.end(), object);
    if (it != pending_.end()) pending_.erase(it);
  } else {
    world_->removeCollisionObject(object);
  }
  candidates_.reset();
  DestroyPooled(object);
  try {
    free_.push_back(reinterpret_cast<Slot*>(object));
  } catch (const std::bad_alloc&) {
    // The slot stays unused until the world goes; its chunk frees it.
  }
}

void CklgeoAcad3DCollision::Settle() {
  if (pending_.empty()) return;
  // Inserted in a spread order (bit-reversed positions visit the boxes coarse to
  // fine, not along a row of neighbours), a batch leaves the tree shallow. Boxes
  // that come a few at a time can still make it lopsided: once they add up to a
  // quarter of the tree, it is built again top down.
  const std::size_t count = pending_.size();
  std::size_t stride = 1;
  while (stride < count) stride <<= 1;
  std::vector<std::size_t> order;
  order.reserve(count);
  for (std::size_t step = 0; order.size() < count; ++step) {
    std::size_t index = 0;
    for (std::size_t bit = 1, rev = stride >> 1; bit < stride; bit <<= 1, rev >>= 1)
      if (step & bit) index |= rev;
    if (index < count) order.push_back(index);
  }
  for (const std::size_t index : order) world_->addCollisionObject(pending_[index], 1, btBroadphaseProxy::AllFilter);
  pending_.clear();
  if (count < static_cast<std::size_t>(kMinRebuild)) addedFewAtATime_ += count;
  auto* tree = static_cast<btDbvtBroadphase*>(broadphase_);
  const std::size_t leaves = static_cast<std::size_t>(tree->m_sets[0].m_leaves);
  if (addedFewAtATime_ >= static_cast<std::size_t>(kMinRebuild) && 4 * addedFewAtATime_ >= leaves) {
    tree->m_sets[0].optimizeTopDown(kMinRebuild / 8);
    addedFewAtATime_ = 0;
  }
}

bool CklgeoAcad3DCollision::BoxesOverlap(const btCollisionObject* a, const btCollisionShape* shapeA,
                                         const btCollisionObject* b, const btCollisionShape* shapeB,
                                         double margin) {
  btVector3 minA, maxA, minB, maxB;
  shapeA->getAabb(a->getWorldTransform(), minA, maxA);
  shapeB->getAabb(b->getWorldTransform(), minB, maxB);
  return BoundsOverlap(minA, maxA, minB, maxB, margin);
}

void CklgeoAcad3DCollision::TestAllPairs(CklgeoCollisionCallback callback, void* data) {
  Settle();
  // The tree's leaf volumes are the boxes' bounds: pairs whose volumes meet are
  // the candidates, kept until a box is added or removed, and decided on the
  // bounds with the gap (no narrow phase). The callback may change the world, so
  // this query holds its own reference to the candidates.
  if (candidates_ == nullptr) {
    auto found = std::make_shared<CandidatePairs>();
    PairCollector collector;
    collector.pairs = found.get();
    auto* tree = static_cast<btDbvtBroadphase*>(broadphase_);
    btDbvt& dynamic = tree->m_sets[0];
    btDbvt& fixed = tree->m_sets[1];
    dynamic.collideTT(dynamic.m_root, dynamic.m_root, collector);
    fixed.collideTT(fixed.m_root, fixed.m_root, collector);
    dynamic.collideTT(dynamic.m_root, fixed.m_root, collector);
    // In the order the boxes were added, whatever the tree's shape.
    std::sort(found->begin(), found->end(), [](const auto& p, const auto& q) {
      const int pa = p.first->getUserIndex2(), qa = q.first->getUserIndex2();
      return pa != qa ? pa < qa : p.second->getUserIndex2() < q.second->getUserIndex2();
    });
    candidates_ = std::move(found);
  }
  const std::shared_ptr<const CandidatePairs> pairs = candidates_;
  const double margin = gap_ * kCollisionScale;
  for (const auto& [a, b] : *pairs) {
    if (BoxesOverlap(a, a->getCollisionShape(), b, b->getCollisionShape(), margin))
      callback(a->getCollisionShape()->getUserPointer(), b->getCollisionShape()->getUserPointer(), data);
  }
}

namespace {

// A box's bounds in world units, as a box shape placed at its centre gives them to
// a world (the same figures, so that a batch decides every pair as a world does).
struct SBounds {
  btVector3 min, max;
};

SBounds ShapeBounds(const CklgeoBox3D& box) {
  btVector3 half, centre;
  WorldPlace(box, half, centre);
  const btBoxShape shape(half);
  btTransform place;
  place.setIdentity();
  place.setOrigin(centre);
  SBounds bounds;
  shape.getAabb(place, bounds.min, bounds.max);
  return bounds;
}

// The all-pairs query of a batch: a search tree over the boxes built top down in
// one array (median splits on the widest axis of the boxes' centres), walked
// against itself. A tree node holds a run of the order array: a leaf's boxes, or
// the boxes under its two children.
class CBatchPairs {
public:
  CBatchPairs(const std::vector<CklgeoBox3D>& boxes, double margin) : margin_(margin) {
    bounds_.reserve(boxes.size());
    keys_.reserve(boxes.size());
    order_.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      bounds_.push_back(ShapeBounds(boxes[i]));
      // A box narrower than the margin on an axis (or with bounds that are not
      // numbers) meets no box by the margin: the common stretch is never wider
      // than the box itself.
      const SBounds& b = bounds_.back();
      bool wide = true;
      for (int axis = 0; axis < 3; ++axis) wide = wide && b.max[axis] - b.min[axis] >= margin;
      if (wide) order_.push_back(static_cast<std::uint32_t>(i));
      // The sort keys: twice the centre on each axis (a box reaching to both
      // infinities sorts as 0).
      std::array<double, 3> key{};
      for (int axis = 0; axis < 3; ++axis) {
        const double twice = b.min[axis] + b.max[axis];
        key[axis] = twice == twice ? twice : 0.0;
      }
      keys_.push_back(key);
    }
  }

  std::vector<std::pair<std::size_t, std::size_t>> Pairs() {
    if (order_.size() < 2) return std::move(pairs_);
    nodes_.reserve(order_.size() / 2 + 1);  // leaves hold more than half of kLeafBoxes
    Build(0, static_cast<std::uint32_t>(order_.size()));
    Self(0);
    std::sort(pairs_.begin(), pairs_.end());
    return std::move(pairs_);
  }

private:
  static constexpr std::uint32_t kLeafBoxes = 8;
  static constexpr std::uint32_t kNone = ~std::uint32_t(0);

  struct SNode {
    btVector3 min, max;
    std::uint32_t first = 0, count = 0;
    std::uint32_t left = kNone, right = kNone;  // none on a leaf
  };

  // Builds the node over a run of the order array and returns its index.
  std::uint32_t Build(std::uint32_t first, std::uint32_t count) {
    const std::uint32_t index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_[index].first = first;
    nodes_[index].count = count;
    if (count <= kLeafBoxes) {
      btVector3 min = bounds_[order_[first]].min, max = bounds_[order_[first]].max;
      for (std::uint32_t k = first + 1; k < first + count; ++k) {
        min.setMin(bounds_[order_[k]].min);
        max.setMax(bounds_[order_[k]].max);
      }
      nodes_[index].min = min;
      nodes_[index].max = max;
      return index;
    }
    std::array<double, 3> low = keys_[order_[first]], high = low;
    for (std::uint32_t k = first + 1; k < first + count; ++k)
      for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], keys_[order_[k]][axis]);
        high[axis] = std::max(high[axis], keys_[order_[k]][axis]);
      }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (high[a] - low[a] > high[axis] - low[axis]) axis = a;
    const std::uint32_t half = count / 2;
    const auto begin = order_.begin() + first;
    std::nth_element(begin, begin + half, begin + count, [this, axis](std::uint32_t a, std::uint32_t b) {
      const double ka = keys_[a][axis], kb = keys_[b][axis];
      return ka != kb ? ka < kb : a < b;
    });
    const std::uint32_t left = Build(first, half);
    const std::uint32_t right = Build(first + half, count - half);
    SNode& node = nodes_[index];
    node.left = left;
    node.right = right;
    node.min = nodes_[left].min;
    node.min.setMin(nodes_[right].min);
    node.max = nodes_[left].max;
    node.max.setMax(nodes_[right].max);
    return index;
  }

  static bool Meet(const SNode& a, const SNode& b) {
    for (int axis = 0; axis < 3; ++axis)
      if (!(a.min[axis] <= b.max[axis] && b.min[axis] <= a.max[axis])) return false;
    return true;
  }

  void Test(std::uint32_t a, std::uint32_t b) {
    if (BoundsOverlap(bounds_[a].min, bounds_[a].max, bounds_[b].min, bounds_[b].max, margin_))
      pairs_.emplace_back(std::min(a, b), std::max(a, b));
  }

  // Every pair of boxes under one node.
  void Self(std::uint32_t index) {
    const SNode& node = nodes_[index];
    if (node.left == kNone) {
      for (std::uint32_t i = node.first; i < node.first + node.count; ++i)
        for (std::uint32_t j = i + 1; j < node.first + node.count; ++j) Test(order_[i], order_[j]);
      return;
    }
    Self(node.left);
    Self(node.right);
    Cross(node.left, node.right);
  }

  // Every pair of a box under one node with a box under the other.
  void Cross(std::uint32_t a, std::uint32_t b) {
    const SNode& na = nodes_[a];
    const SNode& nb = nodes_[b];
    if (!Meet(na, nb)) return;
    const bool leafA = na.left == kNone, leafB = nb.left == kNone;
    if (leafA && leafB) {
      for (std::uint32_t i = na.first; i < na.first + na.count; ++i)
        for (std::uint32_t j = nb.first; j < nb.first + nb.count; ++j) Test(order_[i], order_[j]);
    } else if (leafB || (!leafA && na.count >= nb.count)) {
      Cross(na.left, b);
      Cross(na.right, b);
    } else {
      Cross(a, nb.left);
      Cross(a, nb.right);
    }
  }

  double margin_;
  std::vector<SBounds> bounds_;
  std::vector<std::array<double, 3>> keys_;
  std::vector<std::uint32_t> order_;
  std::vector<SNode> nodes_;
  std::vector<std::pair<std::size_t, std::size_t>> pairs_;
};

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> CklgeoAcad3DCollision::OverlappingPairs(
    const std::vector<CklgeoBox3D>& boxes, double gap) {
  return CBatchPairs(boxes, gap * kCollisionScale).Pairs();
}

void CklgeoAcad3DCollision::ContactTest(const CklgeoBox3D& box, CklgeoCollisionCallback callback, void* data) {
  Settle();
  // The query box's bounds as the library takes them from a box shape at its centre.
  btVector3 half, centre;
  WorldPlace(box, half, centre);
  btBoxShape shape(half);
  btTransform place;
  place.setIdentity();
  place.setOrigin(centre);
  ContactCollector contacts;
  shape.getAabb(place, contacts.min, contacts.max);
  contacts.margin = gap_ * kCollisionScale;
  contacts.callback = callback;
  contacts.data = data;
  const btDbvtVolume volume = btDbvtVolume::FromMM(contacts.min, contacts.max);
  auto* tree = static_cast<btDbvtBroadphase*>(broadphase_);
  tree->m_sets[0].collideTV(tree->m_sets[0].m_root, volume, contacts);
  tree->m_sets[1].collideTV(tree->m_sets[1].m_root, volume, contacts);
}
