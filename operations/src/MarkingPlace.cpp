// Free marking positions along a plank side and collinear saw-line overlaps.
#include "Operations/MarkingPlace.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "Core/PlankFace.hpp"
#include "Plank/PlankHandler.hpp"
#include "Core/Tolerances.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Acad3DCollision.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "SpText/IntervalSet.hpp"

namespace {

// A drill deeper than this that still leaves more than kDrillThrough of the plank
// does not come through to the other side.
constexpr double kDrillThrough = 0.001;
// Estimated text widths: per character of a horizontal text, and of a text
// running across the side, per unit of text size.
constexpr double kCharWidth = 0.007;
constexpr double kTextDepth = 0.01;
// Parameters equal within this (a horizontal text, a point-like line).
constexpr double kSameValue = 0.0001;
// A marking line keeps this much room on both sides.
constexpr double kLineRoom = 0.025;
// Two point-like marks closer than this hold the stretch between them too.
constexpr double kPointPairReach = 0.081;
// Flag bit of a marking drawn without its own line.
constexpr int kMarkNoLine = 4;

void AddMarkings(const std::vector<const CFrameMcBase*>& marks, CIntervalSet& used) {
  const CFrameMcBase* lastPoint = nullptr;
  for (const CFrameMcBase* mc : marks) {
    const double* p = mc->par;
    if (!mc->options.empty()) {
      double start = p[1] + p[9];
      double width;
      if (std::fabs(p[2] - p[4]) < kSameValue) {
        width = p[7] * kCharWidth * double(mc->options.size());
        if (McInt(p[5]) == 2) start -= width / 2;
        if (McInt(p[5]) == 3) start -= width;
      } else {
        width = p[7] * kTextDepth;
        if (McInt(p[6]) == 1) start -= width;
        if (McInt(p[6]) == 2) start -= width / 2;
      }
      used.Add(start, start + width);
      continue;
    }
    if ((McInt(p[10]) & kMarkNoLine) != 0) continue;
    used.Add(std::min(p[1], p[3]) - kLineRoom, std::max(p[1], p[3]) + kLineRoom);
    if (std::fabs(p[1] - p[3]) < kSameValue) {
      if (lastPoint != nullptr && std::fabs(p[1] - lastPoint->par[1]) < kPointPairReach)
        used.Add(lastPoint->par[1], p[1]);
      lastPoint = mc;
    }
  }
}

// The stretches the grooves on the side take along the plank.
void AddGrooves(const CFrameMcList& list, PlankFace side, CIntervalSet& used) {
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& mc = list.At(i);
    if (!mc.Is(McCode::Groove) || FaceIfSide(McInt(mc.par[8])) != side) continue;
    CklgeoPoly poly;
    if (!CFrameMcGroove::SParams::Of(mc).GetPolygon(poly)) continue;
    KlgeoBox box;
    poly.GetVertexBounds(box);
    used.Add(box.xMin, box.xMax);
  }
}

// The stretches the drillings take on the side: those drilled into it and those
// from the opposite side that come through the plank (`thickness` across the side).
void AddDrillings(const CFrameMcList& list, PlankFace side, double thickness, CIntervalSet& used) {
  const PlankFace opposite = Opposite(side);
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& mc = list.At(i);
    if (!mc.Is(McCode::Drill)) continue;
    const double* p = mc.par;
    const std::optional<PlankFace> at = FaceIfSide(McInt(p[5]));
    const bool blind = p[4] > kSameLength && thickness > p[4] + kDrillThrough;
    if (at == side || (at == opposite && !blind)) used.Add(p[1] - p[3] / 2, p[1] + p[3] / 2);
  }
}

// The markings on the side, in list order.
std::vector<const CFrameMcBase*> MarkingsOn(const CFrameMcList& list, PlankFace side) {
  std::vector<const CFrameMcBase*> marks;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& mc = list.At(i);
    if (mc.Is(McCode::Marking) && FaceIfSide(McInt(mc.par[8])) == side) marks.push_back(&mc);
  }
  return marks;
}

}  // namespace

double FindFreeMarkingPos(IFramePlankHandler& plank, PlankFace side, double wanted, double length) {
  const CFramePlankBody body(&plank);
  const CFrameMcList& list = plank.GetMcList();
  // Thickness across the face: the height under top and bottom, the width under
  // front and back, the length under the end faces.
  const double thickness = side == PlankFace::Top || side == PlankFace::Bottom   ? body.frame.H
                           : side == PlankFace::Front || side == PlankFace::Back ? body.frame.W
                                                                                 : body.frame.L;
  CIntervalSet used(kSameLength);
  AddGrooves(list, side, used);
  AddDrillings(list, side, thickness, used);
  std::vector<const CFrameMcBase*> marks = MarkingsOn(list, side);
  std::stable_sort(marks.begin(), marks.end(),
                   [](const CFrameMcBase* a, const CFrameMcBase* b) { return a->par[1] < b->par[1]; });
  AddMarkings(marks, used);

  bool meets = false;
  for (const Interval1D& iv : used.Intervals()) meets = meets || (iv.from < wanted + length && iv.to > wanted);
  if (!meets) return wanted;
  const double below = used.FindFreePlace(wanted, wanted + length, -1);
  const double above = used.FindFreePlace(wanted, wanted + length, 1);
  const bool overruns = above + length >= body.frame.L + kSameLength;
  if (below > -kSameLength && (overruns || std::fabs(below - wanted) < std::fabs(above - wanted))) return below;
  if (!overruns) return above;
  return wanted;
}

// --- collinear saw lines ------------------------------------------------------------------------

namespace {
// Half-width of the strip a segment's box covers across it.
constexpr double kStripHalfWidth = 0.001;
// Segments within this of one line are collinear.
constexpr double kCollinear = 0.001;
// Segments overlapping by less than this are not reported.
constexpr double kMinOverlap = 0.01;

struct PairScan {
  const std::vector<SegmentBoxList::Entry>* entries;
  std::set<const void*>* owners;
};

int OnPair(void* userA, void* userB, void* data) {
  auto& scan = *static_cast<PairScan*>(data);
  const auto& a = (*scan.entries)[reinterpret_cast<std::uintptr_t>(userA)];
  const auto& b = (*scan.entries)[reinterpret_cast<std::uintptr_t>(userB)];
  const SegmentBoxList::Entry& longer = a.line.length >= b.line.length ? a : b;
  const SegmentBoxList::Entry& shorter = &longer == &a ? b : a;
  CLine2D line = longer.line;
  double overlap = 0;
  if (line.CollinearOverlap(shorter.line, kCollinear, &overlap, false) && overlap >= kMinOverlap)
    scan.owners->insert(shorter.owner);
  return 0;
}
}  // namespace

SegmentBoxList::SegmentBoxList() : world_(std::make_unique<CklgeoAcad3DCollision>(CklgeoAcad3DCollision::kDefaultGap)) {}
SegmentBoxList::~SegmentBoxList() = default;

void SegmentBoxList::Add(const CLine2D& segment, const void* owner, double zFrom, double zTo) {
  CklgeoBox3D box;
  segment.GetStripBounds(kStripHalfWidth, box.minX, box.minY, box.maxX, box.maxY);
  box.minZ = std::min(zFrom, zTo);
  box.maxZ = std::max(zFrom, zTo);
  // The user pointer carries the entry's position.
  world_->AddBox(box, reinterpret_cast<void*>(static_cast<std::uintptr_t>(entries_.size())));
  entries_.push_back(Entry{segment, owner, zFrom, zTo});
}

bool SegmentBoxList::FindOverlaps(std::set<const void*>& owners) const {
  PairScan scan{&entries_, &owners};
  world_->TestAllPairs(&OnPair, &scan);
  return !owners.empty();
}
