// The edge collection of layer polygons (Elements/ElemEdges.hpp) and the plank
// records' refresh from their bodies.
#include "Elements/ElemEdges.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "Core/Tolerances.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"

double SEdge::Length() const { return std::hypot(x2 - x1, y2 - y1); }

bool CFrameElemPlanks::CPlank::UpdateFromBody(const CFrameElemGeo& geo) {
  if (handler == nullptr) return false;
  const CFramePlankBody body(handler);
  CklgeoPoly face;
  if (!body.GetFaceOutline(geo.frame, face, true)) return false;
  // The line runs along the middle of the plank's section (the frame's S and E lie
  // in the middle of its bottom face), so that it lies in the middle of the outline
  // whichever face the plank shows the layer.
  const CFramePlankFrame& f = body.frame;
  const FrameVec middle = f.Z * (f.H / 2);
  double ax = 0, ay = 0, bx = 0, by = 0;
  geo.frame.WorldToPlane(f.S + middle, &ax, &ay);
  geo.frame.WorldToPlane(f.E + middle, &bx, &by);
  outline = std::move(face);
  x1 = ax, y1 = ay, x2 = bx, y2 = by;
  hasOutline = true;
  return true;
}

bool LiesAlongEdge(const CFrameElemPlanks::CPlank& plank, double x1, double y1, double x2, double y2, int side,
                   double* bestRun) {
  if (plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone) return false;
  if (!plank.hasOutline || !plank.outline.IsFinished()) return false;
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (length < CLine2D::kLenEps) return false;
  const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
  if (side != 0) {
    // The right-hand normal of the edge is (uy, -ux).
    const double s = kEdgeProbeShift * side;
    x1 += uy * s, y1 -= ux * s;
    x2 += uy * s, y2 -= ux * s;
  }
  const double px = plank.x2 - plank.x1, py = plank.y2 - plank.y1;
  const double plankLength = std::hypot(px, py);
  if (plankLength < CLine2D::kLenEps) return false;
  if (std::fabs((px * ux + py * uy) / plankLength) < kEdgeParallelCos) return false;
  bool hit = false;
  double run = 0;
  plank.outline.SegmentHit(0, x1, y1, x2, y2, true, &hit, &run);
  if (run < kEdgeMinRun) return false;
  if (bestRun == nullptr) return run > length - kEdgeWholeSlack;
  if (run < *bestRun) return false;
  *bestRun = run;
  return true;
}

namespace {

// Per contour whether it runs counter-clockwise (arcs taken as chords).
std::vector<bool> ContoursCounterClockwise(const CklgeoPoly& polygon) {
  std::vector<Seg2D> segs;
  std::vector<int> contours;
  polygon.GetEdgeSegments(segs, true, true, &contours, nullptr, false);
  std::vector<double> area;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const std::size_t c = std::size_t(contours[i]);
    if (area.size() <= c) area.resize(c + 1, 0.0);
    area[c] += segs[i].x1 * segs[i].y2 - segs[i].x2 * segs[i].y1;
  }
  std::vector<bool> ccw(area.size());
  for (std::size_t c = 0; c < area.size(); ++c) ccw[c] = area[c] > 0;
  return ccw;
}

// The layer's own planks by the direction of their lines (1-degree bins over half a
// turn) and, within a bin, by where they lie across it: an edge meets only the
// planks of its own and the two neighbouring bins that lie across its line, so the
// edges of a layer find their planks in time linear in planks plus edges.
class CPlankIndex {
 public:
  explicit CPlankIndex(CFrameElemPlanks* planks) {
    if (planks == nullptr) return;
    const auto& list = planks->Planks();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const CFrameElemPlanks::CPlank& p = list[i];
      if (p.IsExternal() || !p.hasOutline || !p.outline.IsFinished()) continue;
      const double dx = p.x2 - p.x1, dy = p.y2 - p.y1;
      if (std::hypot(dx, dy) < CLine2D::kLenEps) continue;
      const int b = BinOf(dx, dy);
      Bin& bin = bins_[std::size_t(b)];
      double nx = 0, ny = 0;
      Across(b, nx, ny);
      Entry e{1e300, -1e300, i};
      for (const CklgeoVertex& v : p.outline.vertices) {
        if ((v.status & PGEdgeSentinel) != 0) break;
        const double a = nx * v.x + ny * v.y;
        e.lo = std::min(e.lo, a), e.hi = std::max(e.hi, a);
      }
      bin.width = std::max(bin.width, e.hi - e.lo);
      bin.entries.push_back(e);
    }
    for (Bin& bin : bins_)
      std::sort(bin.entries.begin(), bin.entries.end(), [](const Entry& a, const Entry& b) {
        return a.lo < b.lo || (a.lo == b.lo && a.index < b.index);
      });
  }

  // The planks (list indices, ascending) that may lie along the edge.
  void Candidates(double x1, double y1, double x2, double y2, std::vector<std::size_t>& out) const {
    out.clear();
    const double dx = x2 - x1, dy = y2 - y1;
    if (std::hypot(dx, dy) < CLine2D::kLenEps) return;
    const int b = BinOf(dx, dy);
    for (const int k : {b + kBins - 1, b, b + 1}) {
      const int bin = k % kBins;
      const Bin& entries = bins_[std::size_t(bin)];
      if (entries.entries.empty()) continue;
      double nx = 0, ny = 0;
      Across(bin, nx, ny);
      const double a1 = nx * x1 + ny * y1, a2 = nx * x2 + ny * y2;
      const double lo = std::min(a1, a2) - kReach, hi = std::max(a1, a2) + kReach;
      auto first = std::lower_bound(entries.entries.begin(), entries.entries.end(), lo - entries.width,
                                    [](const Entry& e, double v) { return e.lo < v; });
      for (auto it = first; it != entries.entries.end() && it->lo <= hi; ++it)
        if (it->hi >= lo) out.push_back(it->index);
    }
    std::sort(out.begin(), out.end());
  }

 private:
  static constexpr int kBins = 180;
  // Beyond the edge's line by more than this no plank's outline meets the moved edge.
  static constexpr double kReach = 2 * kEdgeProbeShift;
  struct Entry {
    double lo, hi;  // the outline's extent across the bin's direction
    std::size_t index;
  };
  struct Bin {
    std::vector<Entry> entries;
    double width = 0;  // the widest extent of the bin's entries
  };

  static int BinOf(double dx, double dy) {
    double a = std::atan2(dy, dx);
    if (a < 0) a += kPi;
    const int b = int(std::floor(a / kPi * kBins));
    return b < 0 ? 0 : b >= kBins ? kBins - 1 : b;
  }
  // The normal of the bin's middle direction.
  static void Across(int b, double& nx, double& ny) {
    const double a = (b + 0.5) * kPi / kBins;
    nx = -std::sin(a), ny = std::cos(a);
  }

  std::array<Bin, kBins> bins_;
};

void CoverEdges(CFrameElemPlanks* planks, const CPlankIndex& index, SEdgeList& edges, int side,
                EdgeCollectMode mode) {
  if (planks == nullptr) return;
  std::vector<std::size_t> candidates;
  for (SEdge& edge : edges) {
    double best = 0;
    double* holder = mode == EdgeCollectMode::kLongestRun ? &best : nullptr;
    index.Candidates(edge.x1, edge.y1, edge.x2, edge.y2, candidates);
    for (const std::size_t i : candidates) {
      CFrameElemPlanks::CPlank& plank = planks->Planks()[i];
      if (!LiesAlongEdge(plank, edge.x1, edge.y1, edge.x2, edge.y2, side, holder)) continue;
      edge.used = kEdgeCovered;
      edge.plank = &plank;
    }
  }
}

}  // namespace

void CollectEdges(CFrameElemPlanks* planks, const CklgeoPoly& polygon, SEdgeList& outer, SEdgeHoleLists& holes,
                  EdgeCollectMode mode) {
  outer.clear();
  holes.clear();
  std::vector<Seg2D> segs;
  std::vector<int> contours;
  polygon.GetEdgeSegments(segs, true, true, &contours, nullptr, true);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    SEdge edge;
    edge.x1 = segs[i].x1, edge.y1 = segs[i].y1;
    edge.x2 = segs[i].x2, edge.y2 = segs[i].y2;
    const int contour = contours[i];
    if (contour == 0) {
      outer.push_back(edge);
    } else {
      if (holes.size() < std::size_t(contour)) holes.resize(std::size_t(contour));
      holes[std::size_t(contour) - 1].push_back(edge);
    }
  }
  // The probe moves each edge into the material: inside the outer contour, outside
  // each hole, whichever way the contour runs.
  const std::vector<bool> ccw = ContoursCounterClockwise(polygon);
  auto runsCcw = [&ccw](std::size_t contour) { return contour < ccw.size() && ccw[contour]; };
  const CPlankIndex index(planks);
  CoverEdges(planks, index, outer, runsCcw(0) ? -1 : 1, mode);
  for (std::size_t h = 0; h < holes.size(); ++h)
    CoverEdges(planks, index, holes[h], runsCcw(h + 1) ? 1 : -1, mode);
}

bool AddExtraEdge(SEdgeHoleLists& holes, double x1, double y1, double x2, double y2) {
  auto same = [](double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) + std::fabs(ay - by) < kExtraEdgeSameEnd;
  };
  for (const SEdgeList& list : holes)
    for (const SEdge& e : list)
      if ((same(e.x1, e.y1, x1, y1) && same(e.x2, e.y2, x2, y2)) ||
          (same(e.x1, e.y1, x2, y2) && same(e.x2, e.y2, x1, y1)))
        return false;
  SEdge edge;
  edge.x1 = x1, edge.y1 = y1, edge.x2 = x2, edge.y2 = y2;
  holes.push_back(SEdgeList{edge});
  return true;
}

std::size_t UpdatePlankOutlines(CFrameElemPlanks& planks, const CFrameElemGeo& geo, bool all) {
  std::size_t with = 0;
  for (CFrameElemPlanks::CPlank& plank : planks.Planks()) {
    if (all || !plank.hasOutline) plank.UpdateFromBody(geo);
    if (plank.hasOutline) ++with;
  }
  return with;
}

bool CollectLayerEdges(CFrameElem& layer, std::size_t index, SEdgeList& outer, SEdgeHoleLists& holes,
                       EdgeCollectMode mode) {
  outer.clear();
  holes.clear();
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  if (index >= geo.outline.size()) return false;
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) planks = &layer.OpenPlanks(false, true);
  UpdatePlankOutlines(*planks, geo, false);
  CollectEdges(planks, geo.outline[index], outer, holes, mode);
  return true;
}
