// The collision check of a generated layer (Elements/ElemChecks.hpp).
#include "Elements/ElemChecks.hpp"

#include <cmath>
#include <memory>

#include "Elements/ElemParent.hpp"
#include "Operations/PlankBroadPhase.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// The plank property (bit 0 of the plank's flags) that keeps it out of the check.
constexpr int kPropNoCollisionCheck = kPropFlagBit0;

struct Candidate {
  IFramePlankHandler* plank = nullptr;
  CFramePlankBody body;
  API_Box3D box{};
};

bool BoxesOverlap(const API_Box3D& a, const API_Box3D& b) {
  return std::fmin(a.xMax, b.xMax) - std::fmax(a.xMin, b.xMin) > kCollisionBoxOverlap &&
         std::fmin(a.yMax, b.yMax) - std::fmax(a.yMin, b.yMin) > kCollisionBoxOverlap &&
         std::fmin(a.zMax, b.zMax) - std::fmax(a.zMin, b.zMin) > kCollisionBoxOverlap;
}

bool ParallelOrOpposite(const FrameVec& a, const FrameVec& b) {
  const double same = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
  const double opposite = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z);
  return same < kCollisionDirTolerance || opposite < kCollisionDirTolerance;
}

// Whether k's body lies within i's as the check asks (on a copy: the
// classification rebuilds the body it is given).
bool Inside(const Candidate& i, const Candidate& k) {
  if (!BoxesOverlap(i.box, k.box) || !ParallelOrOpposite(i.body.frame.X, k.body.frame.X)) return false;
  CFramePlankBody clipped = k.body;
  return ClassifyOverlap(clipped, i.body, kCollisionDepth) > 2;
}

}  // namespace

std::vector<std::size_t> FindCollidingPlanks(CFrameElemPlanks& planks, bool allPairs) {
  const CFrameElemPlanks::CList& list = planks.Planks();
  std::vector<std::unique_ptr<Candidate>> candidates(list.size());
  CFramePlankBodyOffsets offsets;
  offsets.top = offsets.bottom = offsets.left = offsets.right = kCollisionFaceOffset;
  CFramePlankBroadPhase phase;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A plank listed for another layer or element is checked with its own layer.
    IFramePlankHandler* plank = list[i].handler;
    if (plank == nullptr || list[i].IsExternal() || plank->DeleteState() != kDeleteNone) continue;
    double skip = 0;
    if (plank->GetProp(kPropNoCollisionCheck, skip) && skip != 0) continue;
    auto c = std::make_unique<Candidate>();
    c->plank = plank;
    if (!c->body.SetPlankOffset(plank, offsets)) continue;
    c->box = c->body.GetBoundBox();
    phase.Put(i, c->box);
    candidates[i] = std::move(c);
  }
  std::vector<bool> hit(list.size(), false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (candidates[i] == nullptr) continue;
    std::vector<std::size_t> near;
    if (allPairs) {
      for (std::size_t k = 0; k < list.size(); ++k)
        if (k != i && candidates[k] != nullptr) near.push_back(k);
    } else {
      near = phase.Near(i);
    }
    for (std::size_t k : near)
      if (Inside(*candidates[i], *candidates[k])) hit[i] = hit[k] = true;
  }
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < hit.size(); ++i)
    if (hit[i]) out.push_back(i);
  return out;
}

bool CheckCollisions(CFrameElemPlanks& planks) {
  const std::vector<std::size_t> found = FindCollidingPlanks(planks);
  if (found.empty()) return false;
  CFrameOpEnv& env = GetOpEnvX();
  for (std::size_t i : found) env.SelectPlank(*planks.Planks()[i].handler);
  return true;
}

bool CheckElementCollisions(CFrameElemParent& element) {
  bool any = false;
  for (auto& layer : element.layers)
    if (CFrameElemPlanks* planks = layer->Planks()) any = CheckCollisions(*planks) || any;
  return any;
}
