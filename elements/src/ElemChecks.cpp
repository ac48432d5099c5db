// The collision check of a generated layer (Elements/ElemChecks.hpp).
#include "Elements/ElemChecks.hpp"

#include <cmath>
#include <memory>

#include "Elements/ElemParent.hpp"
#include "Elements/Lintels.hpp"
#include "Operations/PlankJoin.hpp"
#include "Operations/PlankBroadPhase.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpText/Tokens.hpp"

namespace {

// The plank property (bit 0 of the plank's flags) that keeps it out of the check.
constexpr int kPropNoCollisionCheck = kPropFlagBit0;

// One plank that takes part in the check. The body already carries the face offsets, and the box
// is that body's, so both tests see the same shape.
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

// Expects vectors of equal length. For (1,0,0) and (-1,0,0) the first sum is 2 and the second 0,
// so planks laid in opposite directions count as parallel.
bool ParallelOrOpposite(const FrameVec& a, const FrameVec& b) {
  const double same = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
  const double opposite = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z);
  return same < kCollisionDirTolerance || opposite < kCollisionDirTolerance;
}

// Whether k's body lies within i's as the check asks (on a copy: the
// classification rebuilds the body it is given).
bool Inside(const Candidate& i, const Candidate& k) {
  // The cheap tests come first, sparing the body copy and classification. They also decide the
  // result: planks that cross at an angle are never reported.
  if (!BoxesOverlap(i.box, k.box) || !ParallelOrOpposite(i.body.frame.X, k.body.frame.X)) return false;
  CFramePlankBody clipped = k.body;
  return ClassifyOverlap(clipped, i.body, kCollisionDepth) > 2;
}

}  // namespace

// Gives the indexes into planks.Planks() of the planks in a collision, ascending and each once;
// both planks of a pair are listed. The candidates keep the list's indexes, with null for a plank
// left out.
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
    // A plank that lacks the property is checked like one that has it at zero.
    if (plank->GetProp(kPropNoCollisionCheck, skip) && skip != 0) continue;
    auto c = std::make_unique<Candidate>();
    c->plank = plank;
    // A plank whose body cannot be built drops out silently, as its slot stays null.
    if (!c->body.SetPlankOffset(plank, offsets)) continue;
    c->box = c->body.GetBoundBox();
    // Keyed by the list index, since the results of Near are used directly as indexes into
    // candidates. Box and candidate must be entered together, or Near could name an empty slot.
    phase.Put(i, c->box);
    candidates[i] = std::move(c);
  }
  std::vector<bool> hit(list.size(), false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (candidates[i] == nullptr) continue;
    std::vector<std::size_t> near;
    // The full comparison bypasses the broad phase and visits every ordered pair, so its cost
    // grows with the square of the number of planks.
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
  // Leaving here also keeps found.front() below valid.
  if (found.empty()) return false;
  // Selected when the command ends: the planks' layer's command.
  CFrameOpEnv& env = planks.Planks()[found.front()].owner->Ctx().Scope();
  for (std::size_t i : found) env.SelectPlank(*planks.Planks()[i].handler);
  return true;
}

bool CheckElementCollisions(CFrameElemParent& element) {
  bool any = false;
  // The call stands left of the ||, so every layer with planks is checked and its collisions
  // selected even after an earlier layer had some.
  for (auto& layer : element.layers)
    if (CFrameElemPlanks* planks = layer->Planks()) any = CheckCollisions(*planks) || any;
  return any;
}

// --- balk tops ---------------------------------------------------------------------------------

namespace {

constexpr Int32 kBalkJointKind = 1000;  // the plain cut
constexpr Int32 kBalkMode = 2;
constexpr Int32 kBalkAtEnd = 1;             // the second option: the joint at the target's end
constexpr UInt32 kBalkTargetFlags = 5;      // role 1, chosen
constexpr UInt32 kBalkOperatorFlags = 2;    // role 2

int AdjustBalk(const std::vector<IFramePlankHandler*>& targets, const std::vector<IFramePlankHandler*>& operators,
               bool atEnd) {
  CFramePlankList list;
  for (IFramePlankHandler* t : targets) list.Add(*t, kBalkTargetFlags);
  for (IFramePlankHandler* o : operators) list.Add(*o, kBalkOperatorFlags);
  CFrameAdjustSettings settings(true);
  settings.joint.type = kBalkJointKind;
  settings.joint.removepart = kBalkMode;
  // Without atEnd the end stays as the settings' constructor left it.
  if (atEnd) settings.forcedEnd = kBalkAtEnd;
  // The lintels' adjust run: the lintel step calls these, and a test of the lintels
  // sees them with its other runs.
  return LintelOps().adjust ? LintelOps().adjust(list, settings) : AdjustPlanksToOperators(list, settings);
}

}  // namespace

// Looks for the plank whose outline contains a point just past the reference's upper end, at its
// x1. The first match in list order wins; null when there is none.
CFrameElemPlanks::CPlank* FindBalkTop(CFrameElem& layer, const CFrameElemPlanks::CPlank& reference) {
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) return nullptr;
  // The reference may be drawn either way: y1 0 and y2 2.4, or y1 2.4 and y2 0, both probe from
  // 2.4.
  const bool upwards = reference.y2 >= reference.y1;
  const double px = reference.x1, py = (upwards ? reference.y2 : reference.y1) + kBalkTopProbe;
  for (CFrameElemPlanks::CPlank& p : planks->Planks()) {
    if (&p == &reference || p.IsExternal() || p.handler == nullptr || !p.hasOutline) continue;
    if (p.x2 - p.x1 < kBalkTopMinDx || WildcardMatch("balktop*", p.group.c_str())) continue;
    if (p.outline.IsPointInside(px, py, false)) return &p;
  }
  return nullptr;
}

// Despite its name, operatorPlank is the target of the joint and the balk the operator. The balk
// is returned whatever the adjust run reports.
CFrameElemPlanks::CPlank* AdjustToBalkTop(CFrameElem& layer, CFrameElemPlanks::CPlank& operatorPlank,
                                          const CFrameElemPlanks::CPlank& reference) {
  CFrameElemPlanks::CPlank* balk = FindBalkTop(layer, reference);
  if (balk == nullptr || operatorPlank.handler == nullptr) return nullptr;
  AdjustBalk({operatorPlank.handler}, {balk->handler}, true);
  // Brings the list record in line with the plank's body after the adjust run.
  operatorPlank.UpdateFromBody(layer.GetElemCoordGeo());
  return balk;
}

// Either neighbour may be null; those present go into a single run as operators, and with none the
// plank is untouched and 0 returned.
int AdjustBalkNeighbours(IFramePlankHandler& plank, IFramePlankHandler* first, IFramePlankHandler* second) {
  std::vector<IFramePlankHandler*> others;
  for (IFramePlankHandler* o : {first, second})
    if (o != nullptr) others.push_back(o);
  if (others.empty()) return 0;
  return AdjustBalk({&plank}, others, false);
}
