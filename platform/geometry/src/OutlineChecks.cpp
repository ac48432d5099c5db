// Shape checks of plain outlines: certifying a straight outline valid without an
// arrangement, point-in-contour, and splitting contours pinched at a point.
#include <algorithm>
#include <cmath>

#include "Outline.hpp"

namespace pg {

namespace {

double Dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace

namespace {

double SegSegDist(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  auto orient = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const double o1 = orient(ax, ay, bx, by, cx, cy), o2 = orient(ax, ay, bx, by, dx, dy);
  const double o3 = orient(cx, cy, dx, dy, ax, ay), o4 = orient(cx, cy, dx, dy, bx, by);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return 0;
  auto pointSeg = [](double px, double py, double x1, double y1, double x2, double y2) {
    const double vx = x2 - x1, vy = y2 - y1, l2 = vx * vx + vy * vy;
    double t = l2 > 0 ? ((px - x1) * vx + (py - y1) * vy) / l2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(px - x1 - t * vx, py - y1 - t * vy);
  };
  return std::fmin(std::fmin(pointSeg(ax, ay, cx, cy, dx, dy), pointSeg(bx, by, cx, cy, dx, dy)),
                   std::fmin(pointSeg(cx, cy, ax, ay, bx, by), pointSeg(dx, dy, ax, ay, bx, by)));
}

}  // namespace

bool IsPlainValid(const Outline& outline, double margin, double eps) {
  // Above this many edges the pairwise test costs more than the arrangement.
  constexpr size_t kMaxEdges = 400;
  struct Seg {
    double ax, ay, bx, by;
    size_t contour, index, count;
  };
  std::vector<Seg> segs;
  for (size_t ci = 0; ci < outline.contours.size(); ++ci) {
    const auto& edges = outline.contours[ci].edges;
    if (edges.size() < 3) return false;
    for (size_t i = 0; i < edges.size(); ++i) {
      const Edge& e = edges[i];
      const Edge& next = edges[(i + 1) % edges.size()];
      if (e.arc || Dist(e.x, e.y, next.x, next.y) < eps) return false;
      segs.push_back({e.x, e.y, next.x, next.y, ci, i, edges.size()});
    }
  }
  if (segs.empty() || segs.size() > kMaxEdges) return false;
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = i + 1; j < segs.size(); ++j) {
      const Seg& a = segs[i];
      const Seg& b = segs[j];
      const bool adjacent = a.contour == b.contour && (b.index == a.index + 1 || (a.index == 0 && b.index + 1 == b.count));
      if (adjacent) {
        // Neighbours share one point only: they must not fold back onto each other.
        const double ux = a.bx - a.ax, uy = a.by - a.ay, vx = b.bx - b.ax, vy = b.by - b.ay;
        const double cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
        if (std::fabs(cross) <= margin * (std::hypot(ux, uy) + std::hypot(vx, vy)) && dot < 0) return false;
        continue;
      }
      if (SegSegDist(a.ax, a.ay, a.bx, a.by, b.ax, b.ay, b.bx, b.by) < margin) return false;
    }
  // Holes inside the outer contour and in no other hole; nothing too thin.
  const Contour& outer = outline.contours[0];
  const double outerLen = ContourLength(outer);
  if (!(2 * std::fabs(ContourArea(outer)) / outerLen >= eps)) return false;
  for (size_t h = 1; h < outline.contours.size(); ++h) {
    const Contour& hole = outline.contours[h];
    const double len = ContourLength(hole);
    if (!(2 * std::fabs(ContourArea(hole)) / len >= eps)) return false;
    const Edge& p = hole.edges[0];
    if (!PointInContour(outer, p.x, p.y)) return false;
    for (size_t k = 1; k < outline.contours.size(); ++k)
      if (k != h && PointInContour(outline.contours[k], p.x, p.y)) return false;
  }
  return true;
}

bool PointInContour(const Contour& contour, double x, double y) {
  bool inside = false;
  const size_t n = contour.edges.size();
  for (size_t i = 0; i < n; ++i) {
    const Edge& e = contour.edges[i];
    const Edge& next = contour.edges[(i + 1) % n];
    if ((e.y > y) != (next.y > y)) {
      const double xc = e.x + (y - e.y) * (next.x - e.x) / (next.y - e.y);
      if (xc > x) inside = !inside;
    }
    if (e.arc && std::hypot(x - e.cx, y - e.cy) < e.r) {
      // The circular segment between chord and arc.
      const double m = e.fi1 + (e.cw ? -1 : 1) * e.sweep / 2;
      const double mx = e.cx + e.r * std::cos(m), my = e.cy + e.r * std::sin(m);
      const double sp = (next.x - e.x) * (y - e.y) - (next.y - e.y) * (x - e.x);
      const double sm = (next.x - e.x) * (my - e.y) - (next.y - e.y) * (mx - e.x);
      const bool full = e.x == next.x && e.y == next.y;
      if (full || (sp > 0) == (sm > 0)) inside = !inside;
    }
  }
  return inside;
}

void ProbePoint(const Contour& c, double& x, double& y) {
  const Edge& e = c.edges[0];
  const Edge& next = c.edges[1 % c.edges.size()];
  if (e.arc) {
    const double m = e.fi1 + (e.cw ? -1 : 1) * e.sweep / 2;
    x = e.cx + e.r * std::cos(m);
    y = e.cy + e.r * std::sin(m);
  } else {
    x = (e.x + next.x) / 2;
    y = (e.y + next.y) / 2;
  }
}

namespace {

// Whether the contour passes through one point twice.
bool RepeatsPoint(const Contour& c) {
  const size_t n = c.edges.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (c.edges[i].x == c.edges[j].x && c.edges[i].y == c.edges[j].y) return true;
  return false;
}

std::vector<Contour> SplitLoops(const Contour& c) {
  std::vector<Contour> loops;
  std::vector<Edge> path;
  for (const Edge& e : c.edges) {
    for (size_t k = 0; k < path.size(); ++k)
      if (path[k].x == e.x && path[k].y == e.y) {
        loops.push_back(Contour{std::vector<Edge>(path.begin() + long(k), path.end())});
        path.resize(k);
        break;
      }
    path.push_back(e);
  }
  if (!path.empty()) loops.push_back(Contour{path});
  return loops;
}

}  // namespace

void SplitPinched(std::vector<Outline>& pieces) {
  // Nothing to split (the usual case): the pieces stay where they are.
  const bool pinched = std::any_of(pieces.begin(), pieces.end(), [](const Outline& o) {
    return o.Empty() || RepeatsPoint(o.contours[0]);
  });
  if (!pinched) return;
  std::vector<Outline> out;
  for (Outline& o : pieces) {
    if (o.Empty()) continue;
    std::vector<Contour> loops = SplitLoops(o.contours[0]);
    if (loops.size() == 1) {
      out.push_back(std::move(o));
      continue;
    }
    std::vector<Contour> holes(o.contours.begin() + 1, o.contours.end());
    const size_t first = out.size();
    for (Contour& l : loops) {
      if (ContourArea(l) > 0)
        out.push_back(Outline{{std::move(l)}});
      else
        holes.push_back(std::move(l));
    }
    for (Contour& h : holes) {
      double x, y;
      ProbePoint(h, x, y);
      for (size_t i = first; i < out.size(); ++i)
        if (PointInContour(out[i].contours[0], x, y)) {
          out[i].contours.push_back(std::move(h));
          break;
        }
    }
  }
  pieces = std::move(out);
}

}  // namespace pg
