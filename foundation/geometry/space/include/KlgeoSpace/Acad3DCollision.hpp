// Overlap test of axis-parallel 3D boxes in one collision world.
//
// Invariant: two boxes are reported only when they interpenetrate by at least
// the world's gap on every axis, so boxes that touch face to face, or a box
// thinner than the gap, are never reported. Every box of the world is a box
// shape carrying the caller's user pointer, owned by this world from AddBox to
// RemoveObject or to the world's destruction.
//
// Lengths inside the world are model units (metres) times kCollisionScale
// (centimetres); callers speak model units only. The collision library is used
// in double precision; its types stay out of this header.
#pragma once
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btCollisionWorld;
class btCollisionObject;
class btCollisionShape;

// Box in model units: {min x, min y, min z, max x, max y, max z}.
struct CklgeoBox3D {
  double minX = 0, minY = 0, minZ = 0;
  double maxX = 0, maxY = 0, maxZ = 0;
};

// Callback of the queries: (user pointer A, user pointer B, data). For
// ContactTest B is null. The result of the all-pairs callback is ignored.
using CklgeoCollisionCallback = int (*)(void* userA, void* userB, void* data);

class CklgeoAcad3DCollision {
public:
  // The gap every caller of the system uses, in model units.
  static constexpr double kDefaultGap = 1e-4;
  // Model units to world units (metres to centimetres).
  static constexpr double kCollisionScale = 100.0;

  explicit CklgeoAcad3DCollision(double gap);
  ~CklgeoAcad3DCollision();
  CklgeoAcad3DCollision(const CklgeoAcad3DCollision&) = delete;
  CklgeoAcad3DCollision& operator=(const CklgeoAcad3DCollision&) = delete;

  // Adds a box with the caller's user pointer; the object stays owned by the world
  // (RemoveObject frees it, never delete).
  btCollisionObject* AddBox(const CklgeoBox3D& box, void* user);
  // Removes a box added by AddBox and frees it with its shape.
  void RemoveObject(btCollisionObject* object);

  // Calls back once for every pair of boxes in the world that overlap, the box
  // added first as A.
  void TestAllPairs(CklgeoCollisionCallback callback, void* data);
  // The pairs (i, j), i < j, of the given boxes that overlap by at least the gap as
  // a world's all-pairs query decides it, in ascending order. For boxes asked about
  // once: no world, objects or tree are made, the boxes' bounds and a search tree
  // live in a few arrays for the call.
  static std::vector<std::pair<std::size_t, std::size_t>> OverlappingPairs(const std::vector<CklgeoBox3D>& boxes,
                                                                           double gap);
  // Calls back for every box of the world that the given box overlaps. Each box
  // is reported once; callers still accept repeats.
  void ContactTest(const CklgeoBox3D& box, CklgeoCollisionCallback callback, void* data);

  // True when the two boxes' bounds interpenetrate by at least margin (world
  // units) on every axis.
  static bool BoxesOverlap(const btCollisionObject* a, const btCollisionShape* shapeA,
                           const btCollisionObject* b, const btCollisionShape* shapeB, double margin);

  // A new collision object carrying a box shape with the user pointer, placed at
  // the box's centre; not added to the world.
  static btCollisionObject* MakeBoxObject(const CklgeoBox3D& box, void* user);

  double Gap() const { return gap_; }
  btCollisionWorld* World() const { return world_; }

private:
  // Puts the boxes added since the last query into the broadphase tree, and
  // builds the tree again whole when boxes that came a few at a time have grown it
  // by a quarter (queries then cost the boxes near the asking box, adding stays
  // linear).
  void Settle();

  btDefaultCollisionConfiguration* configuration_ = nullptr;
  btCollisionDispatcher* dispatcher_ = nullptr;
  btBroadphaseInterface* broadphase_ = nullptr;
  btCollisionWorld* world_ = nullptr;
  double gap_ = kDefaultGap;
  std::vector<btCollisionObject*> pending_;  // added, not yet in the broadphase
  std::size_t addedFewAtATime_ = 0;
  int added_ = 0;
  // The pairs of boxes whose bounds meet, kept from one all-pairs query to the
  // next while no box is added or removed.
  using CandidatePairs = std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>>;
  std::shared_ptr<const CandidatePairs> candidates_;
  // Where the boxes live (AddBox's objects and shapes; see the source).
  struct Slot;
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::vector<Slot*> free_;
};
