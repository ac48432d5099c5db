// Candidate maps and joint point maps, and the recording of candidates.
#include "Operations/CandidateMap.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "KlHost/ViewPlane.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/PlankBody.hpp"

namespace {

// Places up to this much beyond the maximum extension are still taken.
constexpr double kExtensionSlack = 0.001;
// An axis whose direction has less than this along a plane's normal never meets it.
constexpr double kParallel = 1e-9;
// A target corner standing out more than this beyond the operator's near face
// makes the joint at that face.
constexpr double kOuterSide = 0.0005;

// How far apart two keys are: the largest difference of position and normal
// components.
double KeyDistance(const CFrameCandidateKey& a, const CFrameCandidateKey& b) {
  return std::max({std::fabs(a.position - b.position), std::fabs(a.plane.a - b.plane.a),
                   std::fabs(a.plane.b - b.plane.b), std::fabs(a.plane.c - b.plane.c)});
}

// Where the target's axis line meets the plane and its position along the axis.
bool AxisMeetsPlane(const CFramePlankFrame& frame, const PlaneEq& plane, FrameVec& point, double& position) {
  const double nd = plane.Normal().Dot(frame.X);
  if (std::fabs(nd) < kParallel) return false;
  position = -plane.SignedDistance(frame.S) / nd;
  point = frame.S + frame.X * position;
  return true;
}

bool InsidePolygon(const CklgeoPoly* polygon, const FrameVec& p) {
  return polygon == nullptr || kl::PolyContainsPointOrEmpty(*polygon, p.x, p.y, true);
}

bool WithinReach(double position, double length, double b) {
  return position >= -(b + kExtensionSlack) && position <= length + b + kExtensionSlack;
}

}  // namespace

// --- candidate map --------------------------------------------------------------------------------

bool CFrameCandidateKeyLess::operator()(const CFrameCandidateKey& a, const CFrameCandidateKey& b) const {
  if (a.position != b.position) return a.position < b.position;
  if (a.plane.a != b.plane.a) return a.plane.a < b.plane.a;
  if (a.plane.b != b.plane.b) return a.plane.b < b.plane.b;
  return a.plane.c < b.plane.c;
}

CFrameCandidate* CFrameCandidateMap::Find(const CFrameCandidateKey& key) {
  // Every key within the tolerance has its position within it: search that range.
  CFrameCandidateKey low;
  low.position = key.position - kCandidateKeyTolerance;
  low.plane = PlaneEq{-2, -2, -2, 0};
  CFrameCandidate* best = nullptr;
  double bestDistance = kCandidateKeyTolerance;
  for (auto it = entries_.lower_bound(low); it != entries_.end(); ++it) {
    if (it->first.position >= key.position + kCandidateKeyTolerance) break;
    const double distance = KeyDistance(it->first, key);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &it->second;
    }
  }
  return best;
}

CFrameCandidate& CFrameCandidateMap::FindOrAdd(const CFrameCandidateKey& key, bool& made) {
  CFrameCandidate* found = Find(key);
  made = found == nullptr;
  if (found != nullptr) return *found;
  return entries_[key];
}

void AddPlaneCandidate(CFrameCandidateMap& map, const CFramePlankBody& target, const PlaneEq& plane, double b,
                       const CklgeoPoly* polygon, bool cut, IFramePlankHandler* contact) {
  FrameVec point;
  double p = 0;
  if (!AxisMeetsPlane(target.frame, plane, point, p)) return;
  if (!InsidePolygon(polygon, point) || !WithinReach(p, target.frame.L, b)) return;
  CFrameCandidateKey key;
  if (cut) key.plane = plane;
  key.position = p;
  bool made = false;
  CFrameCandidate& entry = map.FindOrAdd(key, made);
  if (made) {
    entry.plane1 = entry.plane2 = plane;
    entry.start = entry.end = p;
  }
  if (contact != nullptr) entry.contacts.push_back(CFrameCandidateContact{contact, {}, false});
}

namespace {

// One side of the place where the target passes the operator.
struct CSideCandidate {
  PlaneEq plane;
  FrameVec point;
  double position = 0;
};

void TakeEndPlane(CSideCandidate& side, const CFrameEndPlaneHit& hit) {
  if (!hit.hit) return;
  side.plane = hit.plane;
  side.point = hit.point;
  side.position = hit.distance;
}

// The plane moved e against its outward normal, its point with it in plan, the
// position measured again where the axis meets the moved plane.
void MoveBack(CSideCandidate& side, double e, const CFramePlankFrame& frame) {
  side.plane.d += e;
  side.point.x -= e * side.plane.a;
  side.point.y -= e * side.plane.b;
  FrameVec hit;
  double p = 0;
  if (AxisMeetsPlane(frame, side.plane, hit, p)) side.position = p;
}

}  // namespace

bool AddContactCandidate(CFrameCandidateMap& map, const CFramePlankBody& target,
                         const CFrameBodyIntersection& records, const CFramePlankBody& op,
                         const CFrameContactOptions& options) {
  int face = -1, opposite = -1;
  CFrameEndPlaneHit ends[2];
  if (!FindGroovePair(records, target, op, face, opposite, options.endPlanes ? ends : nullptr, options.skipSides))
    return false;
  CSideCandidate first{op.faces[face].plane, records.faces[face].point,
                       records.faces[face].distance + options.positionOffset};
  CSideCandidate second{op.faces[opposite].plane, records.faces[opposite].point,
                        records.faces[opposite].distance + options.positionOffset};

  const CFramePlankFrame& frame = target.frame;
  if (options.endPlanes) {
    const double n1 = ends[0].plane.Normal().Dot(frame.X), n2 = ends[1].plane.Normal().Dot(frame.X);
    if (n1 < 0)
      TakeEndPlane(first, ends[0]);
    else if (n2 < 0)
      TakeEndPlane(first, ends[1]);
    if (n1 > 0)
      TakeEndPlane(second, ends[0]);
    else if (n2 > 0)
      TakeEndPlane(second, ends[1]);
  }

  // Joints into the operator's side take its far face unless the target's begin
  // section stands out beyond its near face.
  bool chooseSecond = false;
  if (options.jointType >= kJointMortise && options.jointType <= kJointBalkWedge) {
    const PlaneEq& near = op.faces[face].plane;
    chooseSecond = true;
    for (int n = 0; n < 4 && chooseSecond; ++n) {
      FrameVec corner;
      frame.CornerPoint(frame.S, n, corner);
      if (near.SignedDistance(corner) > kOuterSide) chooseSecond = false;
    }
  }
  CFrameCandidateKey key;
  if (options.cut) key.plane = chooseSecond ? second.plane : first.plane;

  if (options.extension != 0) {
    MoveBack(first, options.extension, frame);
    MoveBack(second, options.extension, frame);
  }
  if (options.polygon != nullptr && !InsidePolygon(options.polygon, first.point) &&
      !InsidePolygon(options.polygon, second.point))
    return false;
  const double reach = options.maxExtension + kExtensionSlack;
  if (second.position < -reach || first.position > frame.L + reach) return false;

  key.position = chooseSecond ? second.position : first.position;
  bool made = false;
  CFrameCandidate& entry = map.FindOrAdd(key, made);
  if (made) {
    entry.plane1 = first.plane;
    entry.start = first.position;
    entry.plane2 = second.plane;
    entry.end = second.position;
  } else if (second.position > entry.end) {
    entry.plane2 = second.plane;
    entry.end = second.position;
  }
  CFrameCandidateContact contact{op.plank, {}, false};
  if (options.endPlanes) {
    contact.endPlanes[0] = ends[0].plane;
    contact.endPlanes[1] = ends[1].plane;
  }
  entry.contacts.push_back(contact);
  return true;
}

// --- joint point map ----------------------------------------------------------------------------

bool CFrameJointPointMap::GuidPairLess::operator()(const GuidPair& a, const GuidPair& b) const {
  const kl::GuidLess less;
  if (less(a.first, b.first)) return true;
  if (less(b.first, a.first)) return false;
  return less(a.second, b.second);
}

CFrameJointPoint* CFrameJointPointMap::Find(double position) {
  CFrameJointPoint* best = nullptr;
  double bestDistance = kJointPointTolerance;
  for (auto it = points_.lower_bound(position - kJointPointTolerance); it != points_.end(); ++it) {
    if (it->first >= position + kJointPointTolerance) break;
    const double distance = std::fabs(it->first - position);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &it->second;
    }
  }
  return best;
}

CFrameJointPoint& CFrameJointPointMap::FindOrAdd(double position, const FrameVec& point) {
  if (CFrameJointPoint* found = Find(position)) return *found;
  CFrameJointPoint& made = points_[position];
  made.point = point;
  return made;
}

void CFrameJointPointMap::Trim(double length) {
  // Before the start: all but the last (nearest) one go.
  auto firstOn = points_.lower_bound(0.0);
  if (firstOn != points_.begin()) points_.erase(points_.begin(), std::prev(firstOn));
  // Beyond the end: all but the first one go.
  auto firstBeyond = points_.upper_bound(length);
  if (firstBeyond != points_.end()) points_.erase(std::next(firstBeyond), points_.end());
}
