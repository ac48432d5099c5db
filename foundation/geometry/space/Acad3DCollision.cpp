// Box overlap test on the collision library's world: the broadphase finds the
// candidate pairs, and the decision is taken on the boxes' bounds alone with the
// gap, so that touching faces are never reported.
#include "KlgeoSpace/Acad3DCollision.hpp"

#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace {

// Pool sizes of a world (contact manifolds, pair algorithms).
constexpr int kPoolSize = 64;

// The all-pairs query of the world that is running now. The near callback of
// the dispatcher is a plain function, so it finds its query through this; it is
// saved and restored around each query so that queries may nest.
struct AllPairsContext {
  CklgeoCollisionCallback callback;
  void* data;
  CklgeoAcad3DCollision* world;
};
AllPairsContext* gAllPairsContext = nullptr;

class ContextGuard {
public:
  explicit ContextGuard(AllPairsContext* next) : saved_(gAllPairsContext) { gAllPairsContext = next; }
  ~ContextGuard() { gAllPairsContext = saved_; }
  ContextGuard(const ContextGuard&) = delete;
  ContextGuard& operator=(const ContextGuard&) = delete;

private:
  AllPairsContext* saved_;
};

void AllPairsNearCallback(btBroadphasePair& pair, btCollisionDispatcher&, const btDispatcherInfo&) {
  AllPairsContext* ctx = gAllPairsContext;
  if (ctx == nullptr) return;
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (a == nullptr || b == nullptr) return;
  const btCollisionShape* shapeA = a->getCollisionShape();
  const btCollisionShape* shapeB = b->getCollisionShape();
  if (CklgeoAcad3DCollision::BoxesOverlap(a, shapeA, b, shapeB,
                                          ctx->world->Gap() * CklgeoAcad3DCollision::kCollisionScale)) {
    ctx->callback(shapeA->getUserPointer(), shapeB->getUserPointer(), ctx->data);
  }
}

void DeleteObjectAndShape(btCollisionObject* object) {
  if (object == nullptr) return;
  delete object->getCollisionShape();
  delete object;
}

}  // namespace

// Contact callback of ContactTest: filters the library's contact points by the
// bounds test with the gap and reports the world's box.
struct CklgeoAcad3DCollisionContact : public btCollisionWorld::ContactResultCallback {
  CklgeoAcad3DCollisionContact(CklgeoAcad3DCollision* w, CklgeoCollisionCallback cb, void* d)
      : world(w), callback(cb), data(d) {}

  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* wrapA, int, int,
                           const btCollisionObjectWrapper* wrapB, int, int) override {
    if (!CklgeoAcad3DCollision::BoxesOverlap(wrapA->getCollisionObject(), wrapA->getCollisionShape(),
                                             wrapB->getCollisionObject(), wrapB->getCollisionShape(),
                                             world->Gap() * CklgeoAcad3DCollision::kCollisionScale))
      return 0;
    void* user = wrapA->getCollisionShape()->getUserPointer();
    if (user == nullptr) user = wrapB->getCollisionShape()->getUserPointer();
    callback(user, nullptr, data);
    return 1;
  }

  CklgeoAcad3DCollision* world;
  CklgeoCollisionCallback callback;
  void* data;
};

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
  broadphase_ = new btDbvtBroadphase();
  world_ = new btCollisionWorld(dispatcher_, broadphase_, configuration_);
}

CklgeoAcad3DCollision::~CklgeoAcad3DCollision() {
  btCollisionObjectArray objects = world_->getCollisionObjectArray();  // a copy: the world goes first
  delete world_;
  delete broadphase_;
  delete dispatcher_;
  delete configuration_;
  for (int i = 0; i < objects.size(); ++i) DeleteObjectAndShape(objects[i]);
}

btCollisionObject* CklgeoAcad3DCollision::MakeBoxObject(const CklgeoBox3D& box, void* user) {
  const double s = kCollisionScale;
  const btVector3 half((box.maxX - box.minX) * s / 2, (box.maxY - box.minY) * s / 2,
                       (box.maxZ - box.minZ) * s / 2);
  auto* shape = new btBoxShape(half);
  shape->setUserPointer(user);
  auto* object = new btCollisionObject();
  object->setCollisionShape(shape);
  btTransform place;
  place.setIdentity();
  place.setOrigin(btVector3(box.minX * s + half.x(), box.minY * s + half.y(), box.minZ * s + half.z()));
  object->setWorldTransform(place);
  return object;
}

btCollisionObject* CklgeoAcad3DCollision::AddBox(const CklgeoBox3D& box, void* user) {
  btCollisionObject* object = MakeBoxObject(box, user);
  world_->addCollisionObject(object, 1, btBroadphaseProxy::AllFilter);
  return object;
}

void CklgeoAcad3DCollision::RemoveObject(btCollisionObject* object) {
  if (object == nullptr) return;
  world_->removeCollisionObject(object);
  DeleteObjectAndShape(object);
}

bool CklgeoAcad3DCollision::BoxesOverlap(const btCollisionObject* a, const btCollisionShape* shapeA,
                                         const btCollisionObject* b, const btCollisionShape* shapeB,
                                         double margin) {
  btVector3 minA, maxA, minB, maxB;
  shapeA->getAabb(a->getWorldTransform(), minA, maxA);
  shapeB->getAabb(b->getWorldTransform(), minB, maxB);
  for (int axis = 0; axis < 3; ++axis) {
    // The common stretch of both boxes on this axis must be at least the margin.
    // Testing only each box's minimum against the other's maximum would let a
    // box thinner than the margin that lies inside the other count as overlapping.
    const double common = std::min(maxA[axis], maxB[axis]) - std::max(minA[axis], minB[axis]);
    if (!(common >= margin)) return false;
  }
  return true;
}

void CklgeoAcad3DCollision::TestAllPairs(CklgeoCollisionCallback callback, void* data) {
  AllPairsContext ctx{callback, data, this};
  ContextGuard guard(&ctx);
  dispatcher_->setNearCallback(AllPairsNearCallback);
  world_->performDiscreteCollisionDetection();
}

void CklgeoAcad3DCollision::ContactTest(const CklgeoBox3D& box, CklgeoCollisionCallback callback, void* data) {
  btCollisionObject* probe = MakeBoxObject(box, nullptr);
  struct ProbeGuard {
    btCollisionObject* object;
    ~ProbeGuard() { DeleteObjectAndShape(object); }
  } guard{probe};
  CklgeoAcad3DCollisionContact contact(this, callback, data);
  world_->contactTest(probe, contact);
}
