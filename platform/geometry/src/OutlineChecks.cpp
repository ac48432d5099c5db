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
  // Pairs by a sweep along x: only segments whose boxes come within the margin of
  // each other are compared (neighbours always do: they share a point).
  std::vector<size_t> order(segs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto minX = [&](size_t i) { return std::fmin(segs[i].ax, segs[i].bx); };
  std::sort(order.begin(), order.end(), [&](size_t p, size_t q) { return minX(p) < minX(q); });
  for (size_t oi = 0; oi < order.size(); ++oi) {
    const Seg& first = segs[order[oi]];
    const double maxX = std::fmax(first.ax, first.bx) + margin;
    const double loY = std::fmin(first.ay, first.by) - margin, hiY = std::fmax(first.ay, first.by) + margin;
    for (size_t oj = oi + 1; oj < order.size() && minX(order[oj]) <= maxX; ++oj) {
      const Seg& second = segs[order[oj]];
      if (std::fmax(second.ay, second.by) < loY || std::fmin(second.ay, second.by) > hiY) continue;
      // In the contour's order, so that "next" reads as it runs.
      const bool firstEarlier = first.contour != second.contour ? first.contour < second.contour : first.index < second.index;
      const Seg& a = firstEarlier ? first : second;
      const Seg& b = firstEarlier ? second : first;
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

// Points of a ring this close are one point: an exact vertex converted to doubles
// along two ways (or two exact vertices a rounding apart) may differ in the last
// bits, and a ring passing through it twice is pinched there either way.
constexpr double kPinch = 1e-9;

bool SamePoint(const Edge& a, const Edge& b) {
  return std::fabs(a.x - b.x) <= kPinch && std::fabs(a.y - b.y) <= kPinch;
}

// Whether the contour passes through one point twice.
bool RepeatsPoint(const Contour& c) {
  const size_t n = c.edges.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (SamePoint(c.edges[i], c.edges[j])) return true;
  return false;
}

std::vector<Contour> SplitLoops(const Contour& c) {
  std::vector<Contour> loops;
  std::vector<Edge> path;
  for (const Edge& e : c.edges) {
    for (size_t k = 0; k < path.size(); ++k)
      if (SamePoint(path[k], e)) {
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

namespace pg {

namespace {

// Angles this close to an arc's range count as inside it: a point so placed is
// measured against the whole circle, which never overstates its distance.
constexpr double kAngleSlack = 1e-9;
// Approaches of two neighbouring edges closer than this to their common point are
// that point itself.
constexpr double kAtCorner = 1e-8;
// Neighbouring edges meeting at less than this angle fold back onto each other.
constexpr double kMinCornerAngle = 1e-3;
// Arcs of a smaller radius are not certified (their second crossing with a
// neighbour could lie within kAtCorner of the corner).
constexpr double kMinRadius = 1e-4;

// One edge as a curve: a segment from a to b, or an arc from a to b about c.
struct Curve {
  bool arc;
  double ax, ay, bx, by;
  double cx, cy, r, a0, sweep;
  bool cw;
  double xMin, yMin, xMax, yMax;  // a box around the curve (an arc's: its circle's)
};

bool WithinArc(const Curve& k, double x, double y) {
  const double t = std::atan2(y - k.cy, x - k.cx);
  const double d = GS::ReduceAngle(k.cw ? k.a0 - t : t - k.a0);
  return d <= k.sweep + kAngleSlack || d >= kTwoPi - kAngleSlack;
}

// Whether some of arc q lies strictly inside arc p of the same circle: its middle,
// or an end clear of p's ends.
bool Inside(const Curve& p, const Curve& q) {
  auto strictly = [&p](double t) {
    const double d = GS::ReduceAngle(p.cw ? p.a0 - t : t - p.a0);
    return d > kAngleSlack && d < p.sweep - kAngleSlack;
  };
  const double qa = std::atan2(q.ay - q.cy, q.ax - q.cx), qb = std::atan2(q.by - q.cy, q.bx - q.cx);
  return strictly(qa + (q.cw ? -1 : 1) * q.sweep / 2) || strictly(qa) || strictly(qb);
}

double PointSegment(double px, double py, double x1, double y1, double x2, double y2) {
  const double vx = x2 - x1, vy = y2 - y1, l2 = vx * vx + vy * vy;
  double t = l2 > 0 ? ((px - x1) * vx + (py - y1) * vy) / l2 : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(px - x1 - t * vx, py - y1 - t * vy);
}

// Distance from a point to a curve: to the circle where the point's direction
// from the centre falls within the arc, else to the nearer end.
double PointCurve(double px, double py, const Curve& k) {
  if (!k.arc) return PointSegment(px, py, k.ax, k.ay, k.bx, k.by);
  if (px == k.cx && py == k.cy) return k.r;
  if (WithinArc(k, px, py)) return std::fabs(std::hypot(px - k.cx, py - k.cy) - k.r);
  return std::fmin(Dist(px, py, k.ax, k.ay), Dist(px, py, k.bx, k.by));
}

// A point of one curve and its distance to the other.
struct Approach {
  double x, y, d;
};

// The points where two curves come nearest: the ends of each measured against the
// other, crossings, and the points where the line of shortest distance runs
// normal to both (through a centre). The smallest distance among them is the
// distance of the two curves.
void Approaches(const Curve& p, const Curve& q, std::vector<Approach>& out) {
  out.clear();
  out.push_back({p.ax, p.ay, PointCurve(p.ax, p.ay, q)});
  out.push_back({p.bx, p.by, PointCurve(p.bx, p.by, q)});
  out.push_back({q.ax, q.ay, PointCurve(q.ax, q.ay, p)});
  out.push_back({q.bx, q.by, PointCurve(q.bx, q.by, p)});
  if (!p.arc && !q.arc) {
    const double rx = p.bx - p.ax, ry = p.by - p.ay, sx = q.bx - q.ax, sy = q.by - q.ay;
    const double den = rx * sy - ry * sx;
    if (den != 0) {
      const double t = ((q.ax - p.ax) * sy - (q.ay - p.ay) * sx) / den;
      const double u = ((q.ax - p.ax) * ry - (q.ay - p.ay) * rx) / den;
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) out.push_back({p.ax + t * rx, p.ay + t * ry, 0});
    }
    return;
  }
  if (p.arc != q.arc) {
    const Curve& s = p.arc ? q : p;
    const Curve& a = p.arc ? p : q;
    const double vx = s.bx - s.ax, vy = s.by - s.ay, l = std::hypot(vx, vy);
    if (!(l > 0)) return;
    const double ux = vx / l, uy = vy / l;
    const double along = (a.cx - s.ax) * ux + (a.cy - s.ay) * uy;  // foot of the centre
    const double fx = s.ax + along * ux, fy = s.ay + along * uy;
    const double off = (a.cx - s.ax) * -uy + (a.cy - s.ay) * ux;  // centre's side distance
    if (along >= 0 && along <= l) out.push_back({fx, fy, PointCurve(fx, fy, a)});
    const double h2 = a.r * a.r - off * off;
    if (h2 >= 0) {
      const double h = std::sqrt(h2);
      for (double sgn : {-1.0, 1.0}) {
        const double t = along + sgn * h;
        if (t >= 0 && t <= l) {
          const double x = s.ax + t * ux, y = s.ay + t * uy;
          out.push_back({x, y, PointCurve(x, y, a)});
        }
      }
    }
    // The arc's points nearest and farthest from the line.
    for (double sgn : {-1.0, 1.0}) {
      const double x = a.cx + sgn * a.r * -uy, y = a.cy + sgn * a.r * ux;
      if (WithinArc(a, x, y)) out.push_back({x, y, PointSegment(x, y, s.ax, s.ay, s.bx, s.by)});
    }
    return;
  }
  const double dx = q.cx - p.cx, dy = q.cy - p.cy, d = std::hypot(dx, dy);
  if (!(d > 0)) {
    // One centre: the circles' gap where the arcs' ranges overlap. Arcs of one
    // circle meet at their ends (measured above) unless their insides overlap.
    const double gap = std::fabs(p.r - q.r);
    const bool overlap = gap >= kAtCorner ? WithinArc(p, q.ax, q.ay) || WithinArc(p, q.bx, q.by) ||
                                                WithinArc(q, p.ax, p.ay)
                                          : Inside(p, q) || Inside(q, p);
    if (overlap) out.push_back({NAN, NAN, gap});
    return;
  }
  const double ux = dx / d, uy = dy / d;
  for (double sgn : {-1.0, 1.0}) {
    const double x1 = p.cx + sgn * p.r * ux, y1 = p.cy + sgn * p.r * uy;
    if (WithinArc(p, x1, y1)) out.push_back({x1, y1, PointCurve(x1, y1, q)});
    const double x2 = q.cx + sgn * q.r * ux, y2 = q.cy + sgn * q.r * uy;
    if (WithinArc(q, x2, y2)) out.push_back({x2, y2, PointCurve(x2, y2, p)});
  }
  const double a = (d * d + p.r * p.r - q.r * q.r) / (2 * d), h2 = p.r * p.r - a * a;
  if (h2 >= 0) {
    const double h = std::sqrt(h2);
    for (double sgn : {-1.0, 1.0}) {
      const double x = p.cx + a * ux - sgn * h * uy, y = p.cy + a * uy + sgn * h * ux;
      if (WithinArc(p, x, y) && WithinArc(q, x, y)) out.push_back({x, y, 0});
    }
  }
}

// Direction of travel along a curve at its start (or end).
void Heading(const Curve& k, bool atEnd, double& tx, double& ty) {
  if (!k.arc) {
    const double l = std::hypot(k.bx - k.ax, k.by - k.ay);
    tx = (k.bx - k.ax) / l;
    ty = (k.by - k.ay) / l;
    return;
  }
  const double px = atEnd ? k.bx : k.ax, py = atEnd ? k.by : k.ay;
  const double rx = px - k.cx, ry = py - k.cy, l = std::hypot(rx, ry);
  tx = (k.cw ? ry : -ry) / l;
  ty = (k.cw ? -rx : rx) / l;
}

// Whether curve `in` followed by curve `out` folds back at their common point.
bool FoldsBack(const Curve& in, const Curve& out) {
  double ix, iy, ox, oy;
  Heading(in, true, ix, iy);
  Heading(out, false, ox, oy);
  return ix * ox + iy * oy < -std::cos(kMinCornerAngle);
}

}  // namespace

bool IsSimpleOutline(const Outline& outline, double margin, double eps) {
  // Above this many edges the pairwise test costs more than it saves.
  constexpr size_t kMaxEdges = 400;
  struct Item {
    Curve k;
    size_t contour, index, count;
  };
  std::vector<Item> items;
  for (size_t ci = 0; ci < outline.contours.size(); ++ci) {
    const auto& edges = outline.contours[ci].edges;
    if (edges.size() < 2 || (edges.size() == 2 && !edges[0].arc && !edges[1].arc)) return false;
    for (size_t i = 0; i < edges.size(); ++i) {
      const Edge& e = edges[i];
      const Edge& next = edges[(i + 1) % edges.size()];
      if (Dist(e.x, e.y, next.x, next.y) < eps || !(Dist(e.x, e.y, next.x, next.y) > 0)) return false;
      Curve k{e.arc, e.x, e.y, next.x, next.y, 0, 0, 0, 0, 0, false, 0, 0, 0, 0};
      k.xMin = std::fmin(e.x, next.x), k.xMax = std::fmax(e.x, next.x);
      k.yMin = std::fmin(e.y, next.y), k.yMax = std::fmax(e.y, next.y);
      if (e.arc) {
        if (!(e.r >= kMinRadius) || !(e.sweep > 0) || e.sweep > kPi + 1e-6) return false;
        k.cx = e.cx, k.cy = e.cy, k.r = e.r, k.cw = e.cw, k.sweep = e.sweep;
        k.a0 = std::atan2(e.y - e.cy, e.x - e.cx);
        k.xMin = std::fmin(k.xMin, e.cx - e.r), k.xMax = std::fmax(k.xMax, e.cx + e.r);
        k.yMin = std::fmin(k.yMin, e.cy - e.r), k.yMax = std::fmax(k.yMax, e.cy + e.r);
      }
      items.push_back({k, ci, i, edges.size()});
    }
  }
  if (items.empty() || items.size() > kMaxEdges) return false;
  std::vector<Approach> near;
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      const Item& a = items[i];
      const Item& b = items[j];
      // Common points of neighbours: b follows a, a follows b, or both (two edges).
      const bool sameContour = a.contour == b.contour;
      const bool bAfterA = sameContour && b.index == (a.index + 1) % a.count;
      const bool aAfterB = sameContour && a.index == (b.index + 1) % b.count;
      if ((bAfterA && FoldsBack(a.k, b.k)) || (aAfterB && FoldsBack(b.k, a.k))) return false;
      // Boxes apart by the margin: so are the curves.
      if (a.k.xMin > b.k.xMax + margin || b.k.xMin > a.k.xMax + margin || a.k.yMin > b.k.yMax + margin ||
          b.k.yMin > a.k.yMax + margin)
        continue;
      Approaches(a.k, b.k, near);
      for (const Approach& n : near) {
        if (bAfterA && Dist(n.x, n.y, b.k.ax, b.k.ay) < kAtCorner) continue;
        if (aAfterB && Dist(n.x, n.y, a.k.ax, a.k.ay) < kAtCorner) continue;
        if (!(n.d >= margin)) return false;
      }
    }
  // Outer contour counter-clockwise, holes clockwise inside it and in no other
  // hole; nothing too thin.
  for (size_t ci = 0; ci < outline.contours.size(); ++ci) {
    const Contour& c = outline.contours[ci];
    const double area = ContourArea(c);
    if ((ci == 0) != (area > 0) || !(2 * std::fabs(area) / ContourLength(c) >= eps)) return false;
    if (ci == 0) continue;
    double x, y;
    ProbePoint(c, x, y);
    if (!PointInContour(outline.contours[0], x, y)) return false;
    for (size_t k = 1; k < outline.contours.size(); ++k)
      if (k != ci && PointInContour(outline.contours[k], x, y)) return false;
  }
  return true;
}

}  // namespace pg
