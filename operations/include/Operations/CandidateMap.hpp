// The places where other planks meet one plank, collected before the plank is
// changed: the candidate map of a target plank (where operators cross it, walked
// by the adjust and groove runs) and the joint point map of the join-ends run
// (where other planks meet it).
//
// Both maps count keys closer than a tolerance as one place. The keys are kept
// in their exact order and an existing entry within the tolerance is found by a
// search around the key, never by a tolerant comparison inside the container (it
// is no strict weak order: keys chaining within the tolerance would land in the
// wrong entry or break the map). Of several entries within the tolerance the
// nearest is used, the first in order on a tie.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlHost/GuidSet.hpp"

class CFramePlankBody;
class CklgeoPoly;
class IFramePlankHandler;
struct CFrameBodyIntersection;

// --- candidate map ------------------------------------------------------------------------------

// Key of a candidate: a plane (the cutting plane of a plain cut, else the fixed
// plane (1, 0, 0, 0)) and a position along the target from its start. Keys are
// ordered by the position, then the normal's x, y and z; the offset d is not
// compared.
struct CFrameCandidateKey {
  PlaneEq plane{1, 0, 0, 0};
  double position = 0;
};
constexpr double kCandidateKeyTolerance = 0.0005;

struct CFrameCandidateKeyLess {
  bool operator()(const CFrameCandidateKey& a, const CFrameCandidateKey& b) const;
};

// An operator meeting the target at a candidate, with its two end-cut planes
// (zero when they were not asked for).
struct CFrameCandidateContact {
  IFramePlankHandler* plank = nullptr;
  PlaneEq endPlanes[2] = {};
  bool done = false;  // the executor's mark
};

// One place along the target: the operator's first plane with the position where
// the target's axis meets it (start) and its second plane with its position (end).
struct CFrameCandidate {
  PlaneEq plane1;
  double start = 0;
  PlaneEq plane2;
  double end = 0;
  std::vector<CFrameCandidateContact> contacts;
};

class CFrameCandidateMap {
 public:
  using Map = std::map<CFrameCandidateKey, CFrameCandidate, CFrameCandidateKeyLess>;

  // The entry whose key lies within kCandidateKeyTolerance of the key in the
  // position and each normal component; null when there is none.
  CFrameCandidate* Find(const CFrameCandidateKey& key);
  // That entry, or a new one at the key (`made` tells which).
  CFrameCandidate& FindOrAdd(const CFrameCandidateKey& key, bool& made);

  Map& Entries() { return entries_; }
  const Map& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

 private:
  Map entries_;
};

// Records where the target's axis meets the plane (nothing when it runs parallel
// to it, or with a non-empty polygon when the point's x, y lie outside it, or
// when the position is more than b + 0.001 before the start or beyond the end).
// The key plane is the plane itself with `cut`, else (1, 0, 0, 0); a new entry
// has the plane and the position as both its planes and positions. The contact
// plank, when given, is appended (end planes zero).
void AddPlaneCandidate(CFrameCandidateMap& map, const CFramePlankBody& target, const PlaneEq& plane, double b,
                       const CklgeoPoly* polygon, bool cut, IFramePlankHandler* contact);

// What AddContactCandidate is told besides the bodies.
struct CFrameContactOptions {
  Int32 jointType = 0;
  double maxExtension = 0;           // b
  double positionOffset = 0;         // c, added to the face positions
  const CklgeoPoly* polygon = nullptr;
  double extension = 0;              // e, the operator was searched with a body grown by it
  bool cut = false;                  // key by the chosen plane
  bool endPlanes = false;            // the operator's end-cut planes are wanted
  unsigned skipSides = 0;            // bit i leaves out face i of the operator
};

// Records the place where the target passes through the operator, from the
// records of Intersect(target, operator): the operator's pair of opposite faces
// the target passes through (the face met first along the target's axis first),
// the operator's end-cut planes where they bound the target first or last, the
// chosen candidate's position as the key, both candidates moved back by the
// extension. An existing entry keeps the larger second position. False when
// nothing was recorded.
bool AddContactCandidate(CFrameCandidateMap& map, const CFramePlankBody& target,
                         const CFrameBodyIntersection& records, const CFramePlankBody& op,
                         const CFrameContactOptions& options);

// --- joint point map ------------------------------------------------------------------------------

constexpr double kJointPointTolerance = 0.001;

// A place where other planks meet the plank: the meeting point and the planks.
struct CFrameJointPoint {
  FrameVec point;
  std::vector<IFramePlankHandler*> planks;
};

class CFrameJointPointMap {
 public:
  using Map = std::map<double, CFrameJointPoint>;
  using GuidPair = std::pair<API_Guid, API_Guid>;
  struct GuidPairLess {
    bool operator()(const GuidPair& a, const GuidPair& b) const;
  };

  // The entry within kJointPointTolerance of the position; null when none.
  CFrameJointPoint* Find(double position);
  // That entry, or a new one at the position with the point.
  CFrameJointPoint& FindOrAdd(double position, const FrameVec& point);
  // Of the points before the plank's start only the last stays, of those beyond
  // its length only the first; the points on the plank all stay.
  void Trim(double length);

  Map& Points() { return points_; }
  const Map& Points() const { return points_; }
  // Empties the points; the joined pairs stay.
  void ClearPoints() { points_.clear(); }

  // Plank pairs (element GUIDs) joined already, kept over the whole run.
  std::set<GuidPair, GuidPairLess> joined;
  // The plank ends (element GUID: bit 1 the begin, bit 2 the end) joined already in
  // the run: an end takes one joint, a third plank at a corner does not cut it again.
  std::map<API_Guid, unsigned, kl::GuidLess> joinedEnds;

 private:
  Map points_;
};
