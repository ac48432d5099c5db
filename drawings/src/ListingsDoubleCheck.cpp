// The double check of a listing run: planks lying in each other (Drawings/Listings.hpp).
//
// Candidates come only from the box index (boxes of the grown bodies overlapping
// by more than the gap); each pair passes the cheap tests (same handler kind,
// parallel or opposite axes) before the bodies are clipped, and the element
// sections are cut only for pairs that the clipping found lying in each other.
// Each plank is reported once however many pairs it is in.
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Core/Tolerances.hpp"
#include "Drawings/Listings.hpp"
#include "Elements/ElemParent.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/ViewPlane.hpp"
#include "KlUi/UiHelpers.hpp"
#include "KlgeoSpace/Acad3DCollision.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"

namespace {

// Boxes are candidates when they overlap by more than this on every axis.
constexpr double kDoubleGap = 0.0001;
// Bodies are grown by this on the four long faces: planks lying side by side then
// overlap by a thin slab, never by the depth on every side.
constexpr double kDoubleFaceOffset = 0.001;
// Axes are parallel (or opposite) when their components differ (or add up) by less
// than this in sum.
constexpr double kDoubleDirTolerance = 0.001;
// How deep one plank must lie in the other: this, or a fifth of the smallest size
// of the two when that is less.
constexpr double kDoubleMaxDepth = 0.005;
constexpr double kDoubleDepthShare = 0.2;
// Points of found doubles are compared in steps of this (metres).
constexpr double kDoublePointStep = 0.00001;
// The plank kinds the check knows (planks, logs, boards); read-only host kinds are refused.
constexpr UInt32 kOwnPlankKinds = kElemKindPlank | kElemKindLog | kElemKindBoard;

struct Candidate {
  IFramePlankHandler* plank = nullptr;
  CFramePlankBody body;
  CFramePlankFrame frame;  // the plank's own frame (sizes without the growth)
};

long long Step(double v) {
  if (!std::isfinite(v) || std::fabs(v / kDoublePointStep) > 1e15) return LLONG_MAX;
  return std::llround(v / kDoublePointStep);
}

struct PointKey {
  long long x, y, z;
  bool operator<(const PointKey& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
  bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
PointKey KeyOf(const FrameVec& p) { return {Step(p.x), Step(p.y), Step(p.z)}; }

double SmallestSize(const CFramePlankFrame& f) { return std::min({f.W, f.H, f.L}); }

// The board outline test: b's outline mapped into a's plane lies within a's outline.
bool BoardsCover(IFramePlankHandler& a, IFramePlankHandler& b) {
  auto* boardA = dynamic_cast<CFrameBoardPanel*>(&a);
  auto* boardB = dynamic_cast<CFrameBoardPanel*>(&b);
  if (boardA == nullptr || boardB == nullptr) return false;
  CklgeoPoly mapped;
  if (!boardA->PlanePoly().ProjectPolyFrom(boardB->PlanePoly(), &mapped, false, false)) return false;
  return boardA->PlanePoly().outline.Contains(mapped);
}

// Whether the sections of both elements through a's start, square to a's axis,
// keep apart (false also when a section cannot be made: the boxes decide then).
bool SectionsApart(const Candidate& a, const Candidate& b) {
  const kl::SectionVec point(a.frame.S.x, a.frame.S.y, a.frame.S.z);
  const kl::SectionVec normal(a.frame.X.x, a.frame.X.y, a.frame.X.z);
  const kl::SectionVec xDir(a.frame.Z.x, a.frame.Z.y, a.frame.Z.z);
  CklgeoPolyList sa, sb;
  if (kl::SectionElemByPlane(a.plank->Elem(), point, normal, xDir, sa, nullptr, kl::SectionMode::WithPlaneFaces) != 0 ||
      kl::SectionElemByPlane(b.plank->Elem(), point, normal, xDir, sb, nullptr, kl::SectionMode::WithPlaneFaces) != 0)
    return false;
  Int16 error = 0;
  return sa.FindOverlapping(sb, error) == nullptr;
}

// One order of a pair: a's body clipped by b's lies within b's by the depth on
// every face, the boards' outlines agree, and the sections do not keep apart.
bool LiesIn(const Candidate& a, const Candidate& b) {
  const double depth =
      std::min(kDoubleMaxDepth, kDoubleDepthShare * std::min(SmallestSize(a.frame), SmallestSize(b.frame)));
  CFramePlankBody clip = a.body;
  if (ClassifyOverlap(clip, b.body, depth) != 3) return false;
  if (a.plank->kindMask == kElemKindBoard && b.plank->kindMask == kElemKindBoard && !BoardsCover(*a.plank, *b.plank))
    return false;
  const double cosine = a.frame.X.x * b.frame.X.x + a.frame.X.y * b.frame.X.y + a.frame.X.z * b.frame.X.z;
  if (std::fabs(cosine) >= kCosOneDegree && SectionsApart(a, b)) return false;
  return true;
}

bool IsDouble(const Candidate& a, const Candidate& b) {
  if (a.plank->kindMask != b.plank->kindMask) return false;
  if (kl::DirParallelSign(a.frame.X, b.frame.X, kDoubleDirTolerance) == 0) return false;
  return LiesIn(a, b) || LiesIn(b, a);
}

struct PairCollector {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

int CollectPair(void* a, void* b, void* data) {
  auto& pairs = static_cast<PairCollector*>(data)->pairs;
  const auto i = reinterpret_cast<std::size_t>(a) - 1, k = reinterpret_cast<std::size_t>(b) - 1;
  pairs.emplace_back(std::min(i, k), std::max(i, k));
  return 0;
}

// The owner relation of a plank: the first 1003 without flag bit 2, or a later one
// without any flag when that one carries flags.
const CFrameRelation* OwnerRelation(IFramePlankHandler& plank) {
  const CFrameRelation* found = nullptr;
  for (const auto& entry : plank.GetRelations().Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type != kRelMemberOf || (r.flag2 & 0x2) != 0) continue;
    if (found == nullptr) {
      found = &r;
      if (r.flag2 == 0) break;
    } else if (r.flag2 == 0) {
      found = &r;
      break;
    }
  }
  return found;
}

}  // namespace

int CFrameListings::DoubleCheck(CFrameCmdContext& ctx, int mode, bool allPairs) {
  kl::CAcadWaitCursor wait;
  std::vector<Candidate> candidates;
  candidates.reserve(table_.Size());
  CklgeoAcad3DCollision world(kDoubleGap);
  CFramePlankBodyOffsets offsets;
  offsets.top = offsets.bottom = offsets.left = offsets.right = kDoubleFaceOffset;
  for (const CFrameListingPlank& record : table_.Planks()) {
    IFramePlankHandler* plank = record.plank;
    if (plank == nullptr || (plank->kindMask & kOwnPlankKinds) == 0) {
      kl::CAcadException e("CFrameListings::DoubleCheck()");
      e.errorCode = APIERR_GENERAL;
      if (plank != nullptr) e.elemGuid = plank->Guid();
      throw e;
    }
    double excluded = 0;
    if (plank->GetProp(kPropFlagBit0, excluded) && excluded != 0) continue;
    Candidate c;
    c.plank = plank;
    c.frame = record.frame;
    if (!c.body.SetPlankOffset(plank, offsets)) continue;
    candidates.push_back(std::move(c));
  }
  PairCollector collector;
  if (allPairs) {
    for (std::size_t i = 0; i < candidates.size(); ++i)
      for (std::size_t k = i + 1; k < candidates.size(); ++k) collector.pairs.emplace_back(i, k);
  } else {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const API_Box3D b = candidates[i].body.GetBoundBox();
      // The user pointer is the candidate's place plus one: null stays no candidate.
      world.AddBox({b.xMin, b.yMin, b.zMin, b.xMax, b.yMax, b.zMax}, reinterpret_cast<void*>(i + 1));
    }
    world.TestAllPairs(CollectPair, &collector);
    std::sort(collector.pairs.begin(), collector.pairs.end());
  }

  kl::GuidSet reported;
  std::vector<const Candidate*> found;
  int count = 0;
  for (const auto& [i, k] : collector.pairs) {
    const Candidate &a = candidates[i], &b = candidates[k];
    if (reported.count(a.plank->Guid()) != 0 && reported.count(b.plank->Guid()) != 0) continue;
    if (!IsDouble(a, b)) continue;
    for (const Candidate* c : {&a, &b}) {
      if (!kl::InsertGuid(reported, c->plank->Guid())) continue;
      if (mode == kDoubleCheckKeepLatest) {
        found.push_back(c);
      } else {
        ctx.Scope().SelectPlank(*c->plank);
        ++count;
      }
    }
  }

  if (mode == kDoubleCheckKeepLatest) {
    struct Keyed {
      const Candidate* c;
      PointKey start, end;
      std::size_t relations;
      UInt64 stamp;
    };
    std::vector<Keyed> keyed;
    for (const Candidate* c : found)
      keyed.push_back({c, KeyOf(c->frame.S), KeyOf(c->frame.E), c->plank->GetRelations().Size(),
                       c->plank->Elem().header.modiStamp});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
      if (!(x.start == y.start)) return x.start < y.start;
      if (!(x.end == y.end)) return x.end < y.end;
      if (const int t = x.c->plank->CompareTyped(*y.c->plank, 0)) return t < 0;
      if (x.relations != y.relations) return x.relations < y.relations;
      return x.stamp < y.stamp;
    });
    kl::GuidSet layers;
    std::set<std::string> elementIds;
    for (std::size_t n = 0; n + 1 < keyed.size(); ++n) {
      const Keyed &x = keyed[n], &y = keyed[n + 1];
      if (!(x.start == y.start) || !(x.end == y.end) || x.c->plank->CompareTyped(*y.c->plank, 0) != 0) continue;
      ctx.Scope().SelectPlank(*x.c->plank);
      ++count;
      const CFrameRelation* owner = OwnerRelation(*x.c->plank);
      if (owner == nullptr || layers.count(owner->guid) != 0) continue;
      CFrameElemParent element;
      if (!element.Open(ctx, owner->guid, true, &layers)) continue;
      kl::InsertGuid(layers, owner->guid);
      elementIds.insert(element.GetId());
    }
    if (!elementIds.empty()) {
      std::string text = "Elements related to current selection " + std::to_string(elementIds.size()) + " pcs:\n";
      for (const std::string& id : elementIds) text += id + "\n";
      ctx.Log(nullptr, text);
    }
  }

  if (orphanProjections != nullptr && !orphanProjections->empty()) {
    ctx.Log(nullptr, "FOUND " + std::to_string(orphanProjections->size()) +
                         " ORPHAN PROJECTIONS THAT ARE INCLUDED IN THE SELECTION AND REPORTED AS DOUBLES\n");
    for (const auto& entry : *orphanProjections) ctx.Scope().SelectPlank(*entry.second);
  }
  return count;
}
