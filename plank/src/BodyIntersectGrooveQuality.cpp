// The groove search of an operator in a target (a balk cut first, else the best
// groove face pair) and the order that tells the better of two groove candidates
// against the CNC depth limit.
#include <algorithm>
#include <cmath>

#include "Core/BlocksXml.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/BodyIntersect.hpp"

// Looks for a balk cut first and falls back to the groove face pair search, answering 0 for
// nothing, 1 for a groove, 2 or 3 for a balk cut and 4 for overlap class 3. The search completes
// each candidate and ranks it here before its costly edge test, so the order below also decides
// how much work is done. The operator is copied because the balk step may grow the box.
int FindOperatorGroove(const CFramePlankBody& target, const CFramePlankBody& operatorBody,
                       const CFrameGroSearchOptions& options, CFrameOperatorHit& hit) {
  hit = CFrameOperatorHit{};
  CFramePlankBody box = operatorBody;
  const int overlap = ClassifyOverlap(box, target, 0.0001);
  if (overlap == 0) return 0;
  const auto meetsLimit = [&options](const CFramePlankBody& body) {
    const API_Box3D b = body.GetBoundBox();
    return options.limit->IntersectsRect(b.xMin, b.yMin, b.xMax, b.yMax);
  };
  // Here the target's bounds are held against the limit, below the operator's; both compare x and
  // y only, so height plays no part.
  if (overlap == 3) return options.limit == nullptr || meetsLimit(target) ? 4 : 0;
  if (options.limit != nullptr && !meetsLimit(box)) return 0;

  CFrameBalkCutPlanes balk;
  if (FindBalkCutPlanes(target, box, options, balk) && options.pieceSelection == 0) {
    hit.balk = balk;
    return hit.balk.beginStatus > 1 || hit.balk.endStatus > 1 ? 2 : 3;
  }
  // A square balk cut's growth of the box stays for the groove search.
  const bool found = SearchGroovePlanes(target, box, options, GrooveMaxDepth(), hit.groove);
  // Kept even when no balk cut was found; with a piece selection the balk result is dropped
  // altogether.
  if (options.pieceSelection == 0) hit.balk = balk;
  return found ? 1 : 0;
}

void CompleteGroPlanes(CFrameGroPlanes& g, const CFramePlankBody& target) {
  g.edgeLength = std::hypot(g.bx - g.ax, g.by - g.ay);
  const double rise = g.depthB - g.depthA;
  g.slope = 0;
  if (std::abs(rise) >= 0.0005 && g.edgeLength > 0) g.slope = std::asin(std::clamp(rise / g.edgeLength, -1.0, 1.0));
  g.outlineDistance = 0;
  g.through = false;
  if (g.targetFace < 0 || g.targetFace > 5) return;
  const CklgeoPoly& outline = target.faces[g.targetFace].outline;
  const double mx = (g.ax + g.bx) / 2, my = (g.ay + g.by) / 2;
  // Stays 0 while the edge's midpoint lies inside the outline.
  if (!outline.IsPointInside(mx, my, true)) g.outlineDistance = outline.DistToPoint(mx, my, true);
  KlgeoBox box;
  outline.GetVertexBounds(box);
  // An edge reaches across when it spans the face's box from one side to the
  // opposite one, along x or along y.
  const auto across = [&box](double x1, double y1, double x2, double y2) {
    constexpr double eps = 0.0001;
    const bool alongX = std::min(x1, x2) <= box.xMin + eps && std::max(x1, x2) >= box.xMax - eps;
    const bool alongY = std::min(y1, y2) <= box.yMin + eps && std::max(y1, y2) >= box.yMax - eps;
    return alongX || alongY;
  };
  // Both edges must span the face; one that stops short makes the groove not through.
  g.through = across(g.ax, g.ay, g.bx, g.by) && across(g.cx, g.cy, g.dx, g.dy);
}

namespace {

constexpr double kAngleEps = 0.00001;
constexpr double kOneDegree = 0.017453292519943295;

double DepthSum(const CFrameGroPlanes& g) { return g.depthA + g.depthB + g.depthC + g.depthD; }
bool Flat(const CFrameGroPlanes& g) { return std::abs(g.tilt) <= kAngleEps && std::abs(g.slope) <= kAngleEps; }
bool TiltedEndFace(const CFrameGroPlanes& g) {
  return g.targetFace >= 4 && std::abs(g.tilt) > kAngleEps && std::abs(g.slope) > kAngleEps;
}
bool TooDeep(const CFrameGroPlanes& g, double limit) {
  return g.depthA > limit || g.depthB > limit || g.depthC > limit || g.depthD > limit;
}

}  // namespace

// The first criterion on which the two differ decides, so the order of the tests is the ranking.
// The candidate is completed here, which is why a best copied from it needs no completing.
bool IsBetterGroPlanes(CFrameGroPlanes& cand, const CFrameGroPlanes& best, const CFramePlankBody& target,
                       int faceFilter, double maxDepth) {
  CompleteGroPlanes(cand, target);
  if (best.edgeLength == 0) return true;

  // The filter counts faces from 1, and 0 switches this test off.
  if (faceFilter > 0) {
    const bool candOn = cand.targetFace == faceFilter - 1, bestOn = best.targetFace == faceFilter - 1;
    if (candOn != bestOn) return candOn;
  }
  const double reach = std::max(target.frame.W, target.frame.H);
  const bool candNear = cand.outlineDistance < reach, bestNear = best.outlineDistance < reach;
  if (candNear != bestNear) return candNear;
  if (TiltedEndFace(cand) != TiltedEndFace(best)) return !TiltedEndFace(cand);
  const double limit = maxDepth + 0.00001;
  if (TooDeep(cand, limit) != TooDeep(best, limit)) return !TooDeep(cand, limit);
  if (cand.through != best.through) return cand.through;

  const double sumCand = DepthSum(cand), sumBest = DepthSum(best);
  // A flat candidate far shallower or deeper than the best is judged by its
  // angles and depth alone, not by which operator face lies in it.
  const bool skipFaces =
      !cand.through && Flat(cand) && Flat(best) && (sumCand > 10 * sumBest || sumBest > 10 * sumCand);
  if (!skipFaces) {
    const bool candEnd = cand.operatorFace >= 4, bestEnd = best.operatorFace >= 4;
    if (candEnd && !bestEnd) return false;
    // An end-face candidate against a long-face best on the target falls through to angles and
    // depth.
    if (!candEnd && bestEnd && (cand.targetFace < 4 || best.targetFace >= 4)) return true;
    if (!candEnd && !bestEnd && cand.turned != best.turned) return !cand.turned;
  }

  const double kCand = std::abs(cand.tilt) + std::abs(cand.slope);
  const double kBest = std::abs(best.tilt) + std::abs(best.slope);
  // Angles within one degree count as equal: 0.5 against 2 degrees wins, 1.5 against 2 goes on to
  // the depth sums.
  if (kCand < kBest - kOneDegree) return true;
  if (kBest < kCand - kOneDegree) return false;
  if (sumCand < sumBest - 0.001) return true;
  if (sumCand > sumBest + 0.001) return false;
  if (cand.edgeLength > best.edgeLength + 0.00001) return true;
  if (best.edgeLength > cand.edgeLength + 0.00001) return false;
  // On a full tie the later candidate wins, so the search's loop order matters.
  return true;
}

// The newest environment's limit takes precedence; the settings are read only without one, and the
// built-in default covers a missing node or attribute.
double GrooveMaxDepth() {
  if (CFrameOpEnv* env = CFrameOpEnv::Newest()) return env->GetCncLimits().grooveMaxDepth;
  const XMLItem node = Blocks().GetSetting("cnclimits", false, nullptr, nullptr);
  if (node.IsEmpty()) return CFrameCncLimits{}.grooveMaxDepth;
  return node.GetAttrDouble("gromaxdepth", CFrameCncLimits{}.grooveMaxDepth);
}
