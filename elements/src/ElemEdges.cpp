// The edge collection of layer polygons (Elements/ElemEdges.hpp) and the plank
// records' refresh from their bodies.
#include "Elements/ElemEdges.hpp"

#include <cmath>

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

void CoverEdges(CFrameElemPlanks* planks, SEdgeList& edges, int side, EdgeCollectMode mode) {
  if (planks == nullptr) return;
  for (SEdge& edge : edges) {
    double best = 0;
    double* holder = mode == EdgeCollectMode::kLongestRun ? &best : nullptr;
    for (CFrameElemPlanks::CPlank& plank : planks->Planks()) {
      if (plank.IsExternal()) continue;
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
  CoverEdges(planks, outer, runsCcw(0) ? -1 : 1, mode);
  for (std::size_t h = 0; h < holes.size(); ++h) CoverEdges(planks, holes[h], runsCcw(h + 1) ? 1 : -1, mode);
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
