// Outline queries for the lintels (Elements/ElemFillTargets.hpp).
#include "Elements/ElemFillTargets.hpp"

#include <algorithm>
#include <cmath>

#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

constexpr double kStripDistance = 0.0015;  // a strip edge's ends from the outline edge's line
constexpr double kStripReach = 0.001;      // beyond the outline edge's ends
constexpr double kStripMerge = 0.0001;     // collinear pieces this close are one
constexpr double kTopBand = 0.001;         // an edge's ends this close to the top are at the top
constexpr double kRaise = 0.001;           // the top edge is probed this far above
constexpr double kTargetShare = 0.1;       // of the top edge's length
constexpr double kRiseMax = 0.0005;        // a plank line's dy that still counts as level
constexpr double kOverCutInside = 0.001;   // an over-cut may run this far into the outline
constexpr double kNotchSide = 0.9998;      // a notch's sides run straight up and down

struct Edge {
  double x1, y1, x2, y2;
};

// The straight edges of each contour of the polygon, in contour order.
std::vector<std::vector<Edge>> ContourEdges(const CklgeoPoly& poly) {
  std::vector<std::vector<Edge>> contours;
  std::vector<Seg2D> segs;
  std::vector<int> which;
  poly.GetEdgeSegments(segs, true, true, &which, nullptr, false);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const std::size_t c = std::size_t(std::max(which[i], 0));
    if (contours.size() <= c) contours.resize(c + 1);
    contours[c].push_back(Edge{segs[i].x1, segs[i].y1, segs[i].x2, segs[i].y2});
  }
  return contours;
}

// Whether the hole's edges lie on the other contours' edges in exactly two pieces on
// one line, running opposite ways.
bool IsStrip(const std::vector<Edge>& hole, const std::vector<std::vector<Edge>>& contours, std::size_t self) {
  // Pieces on an outline edge, as intervals along it, by edge and direction.
  struct Piece {
    std::size_t contour, edge;
    int direction;
    double from, to;
  };
  std::vector<Piece> pieces;
  for (std::size_t c = 0; c < contours.size(); ++c) {
    if (c == self) continue;
    for (std::size_t k = 0; k < contours[c].size(); ++k) {
      const Edge& f = contours[c][k];
      const double fx = f.x2 - f.x1, fy = f.y2 - f.y1, len = std::hypot(fx, fy);
      if (len <= 0) continue;
      const double ux = fx / len, uy = fy / len;
      for (const Edge& e : hole) {
        const double d1 = std::fabs((e.x1 - f.x1) * uy - (e.y1 - f.y1) * ux);
        const double d2 = std::fabs((e.x2 - f.x1) * uy - (e.y2 - f.y1) * ux);
        if (d1 > kStripDistance || d2 > kStripDistance) continue;
        const double t1 = (e.x1 - f.x1) * ux + (e.y1 - f.y1) * uy, t2 = (e.x2 - f.x1) * ux + (e.y2 - f.y1) * uy;
        if (std::min(t1, t2) < -kStripReach || std::max(t1, t2) > len + kStripReach) continue;
        if (std::fabs(t2 - t1) <= kStripMerge) continue;  // across the line: no piece along it
        pieces.push_back(Piece{c, k, t2 > t1 ? 1 : -1, std::min(t1, t2), std::max(t1, t2)});
      }
    }
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    if (a.contour != b.contour) return a.contour < b.contour;
    if (a.edge != b.edge) return a.edge < b.edge;
    if (a.direction != b.direction) return a.direction < b.direction;
    return a.from < b.from;
  });
  std::vector<Piece> merged;
  for (const Piece& p : pieces) {
    if (!merged.empty()) {
      Piece& last = merged.back();
      if (last.contour == p.contour && last.edge == p.edge && last.direction == p.direction &&
          p.from <= last.to + kStripMerge) {
        last.to = std::max(last.to, p.to);
        continue;
      }
    }
    merged.push_back(p);
  }
  return merged.size() == 2 && merged[0].contour == merged[1].contour && merged[0].edge == merged[1].edge &&
         merged[0].direction != merged[1].direction;
}

}  // namespace

void RemoveStripPolys(const std::vector<CklgeoPoly>& sources, std::vector<CklgeoPoly>& out) {
  for (const CklgeoPoly& source : sources) {
    const std::vector<std::vector<Edge>> contours = ContourEdges(source);
    for (std::size_t c = 1; c < contours.size(); ++c) {
      if (contours[c].empty() || IsStrip(contours[c], contours, c)) continue;
      CklgeoPoly hole;
      for (const Edge& e : contours[c]) hole.AddPoint(e.x1, e.y1);
      hole.CloseContour();
      if (hole.Finish()) out.push_back(std::move(hole));
    }
  }
}

namespace {

// The tops of the notches cut into the outer contours from below (a door reaching
// the wall's foot): a level edge with the outline above it and outside below it,
// reached by an edge going up and left by one going down.
std::vector<Edge> NotchTops(const std::vector<CklgeoPoly>& sources) {
  std::vector<Edge> tops;
  for (const CklgeoPoly& source : sources) {
    const std::vector<std::vector<Edge>> contours = ContourEdges(source);
    if (contours.empty()) continue;
    const std::vector<Edge>& ring = contours[0];
    const std::size_t n = ring.size();
    if (n < 4) continue;
    const auto rise = [](const Edge& e) {
      const double len = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
      return len > 0 ? (e.y2 - e.y1) / len : 0.0;
    };
    for (std::size_t i = 0; i < n; ++i) {
      const Edge& e = ring[i];
      const double len = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
      if (len <= 0 || std::fabs(e.y2 - e.y1) > kRiseMax * len) continue;
      if (rise(ring[(i + n - 1) % n]) < kNotchSide || rise(ring[(i + 1) % n]) > -kNotchSide) continue;
      const double mx = (e.x1 + e.x2) / 2, my = (e.y1 + e.y2) / 2;
      if (!source.IsPointInside(mx, my + kRaise, false) || source.IsPointInside(mx, my - kRaise, true)) continue;
      tops.push_back(e);
    }
  }
  return tops;
}

}  // namespace

bool FindLintelTargets(CFrameElem& layer, std::vector<CFrameElemPlanks::CPlank*>& targets) {
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) return false;
  const std::vector<CklgeoPoly>& outline = layer.GetElemCoordGeo().outline;
  std::vector<CklgeoPoly> openings;
  RemoveStripPolys(outline, openings);
  std::vector<Edge> tops;
  for (const CklgeoPoly& opening : openings) {
    KlgeoBox box;
    opening.GetVertexBounds(box);
    for (const std::vector<Edge>& contour : ContourEdges(opening))
      for (const Edge& e : contour)
        if (e.y1 > box.yMax - kTopBand && e.y2 > box.yMax - kTopBand) tops.push_back(e);
  }
  for (const Edge& e : NotchTops(outline)) tops.push_back(e);
  const std::size_t before = targets.size();
  for (Edge e : tops) {
    if (e.x2 < e.x1) std::swap(e.x1, e.x2), std::swap(e.y1, e.y2);
    const double length = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
    if (length <= 0) continue;
    for (CFrameElemPlanks::CPlank& p : planks->Planks()) {
      if (p.handler == nullptr || p.handler->DeleteState() != kDeleteNone || p.IsExternal() || !p.hasOutline)
        continue;
      const double line = std::hypot(p.x2 - p.x1, p.y2 - p.y1);
      if (line <= 0 || std::fabs(p.y2 - p.y1) > kRiseMax * line) continue;
      if (std::find(targets.begin(), targets.end(), &p) != targets.end()) continue;
      std::vector<Seg2D> inside;
      p.outline.ClipLine(e.x1, e.y1 + kRaise, e.x2, e.y2 + kRaise, inside, false, true, true, 0);
      double run = 0;
      for (const Seg2D& s : inside) run += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
      if (run > kTargetShare * length) targets.push_back(&p);
    }
  }
  return targets.size() > before;
}

std::vector<CFrameLayerSawLine> LayerSawLines(const std::vector<CklgeoPoly>& outlines, double thickness) {
  std::vector<CFrameLayerSawLine> lines;
  const double reach = 2 * thickness, allowed = std::min(kOverCutInside, thickness);
  // How far the stretch from (x1, y1) to (x2, y2) runs inside the outlines.
  const auto inside = [&](double x1, double y1, double x2, double y2) {
    double run = 0;
    for (const CklgeoPoly& poly : outlines) {
      std::vector<Seg2D> pieces;
      poly.ClipLine(x1, y1, x2, y2, pieces, false, false, true, 0);
      for (const Seg2D& p : pieces) run += std::hypot(p.x2 - p.x1, p.y2 - p.y1);
    }
    return run;
  };
  for (const CklgeoPoly& poly : outlines)
    for (const std::vector<Edge>& contour : ContourEdges(poly))
      for (const Edge& e : contour) {
        const double length = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
        if (length <= 0) continue;
        const double ux = (e.x2 - e.x1) / length, uy = (e.y2 - e.y1) / length;
        CFrameLayerSawLine line{e.x1, e.y1, e.x2, e.y2, 0};
        if (inside(e.x1 - ux * reach, e.y1 - uy * reach, e.x1, e.y1) < allowed) line.flags |= 1;
        // Measured from the far end towards the corner: a walk that starts on the
        // outline's corner would count as starting inside.
        if (inside(e.x2 + ux * reach, e.y2 + uy * reach, e.x2, e.y2) < allowed) line.flags |= 2;
        lines.push_back(line);
      }
  return lines;
}
