// The crossing walk: a segment's infinite line against every straight edge (arcs
// as chords), crossings sorted along the line, boundary stretches on the line
// resolved by whether the boundary counts as inside, then the segment's start,
// the crossings strictly inside it and its end reported in order with the inside
// state after each. Crossings before the start and after the end count for the
// state, so the start's and end's flags need no separate point test.
#include <algorithm>
#include <cmath>

#include "KlgeoPoly/Poly.hpp"

namespace {

// Positions within this of the segment's ends are at the ends; sides within it are 0.
constexpr double kEndEps = 1e-5;
// A following edge shorter than this cannot carry the boundary across the line.
constexpr double kMinNextEdge = 1e-4;
// The trim step widens edge boxes by at least this.
constexpr double kTrimBoxEps = 1e-4;
// Closing edges shorter than this (|dx| + |dy|) are no edge.
constexpr double kClosingEps = 2e-5;
// Vertices farther than this from a line (well beyond every tolerance of the walk)
// are clear of it.
constexpr double kLineBandEps = 1e-3;
// A segment whose box stays this far (well beyond every tolerance of the walk)
// from the polygon's box has no piece on or in the polygon.
constexpr double kClipBoxMargin = 1e-3;

struct SegCrossing {
  double x = 0, y = 0;
  double position = 0;
  CLine2D edge;
  double x2 = 0, y2 = 0;
  double position2 = 0;
  bool collinear = false;
  bool crosses = false;
};

using EdgeLists = std::vector<std::vector<CLine2D>>;

// The edges of every contour as lines (arcs as their chords), one list a contour
// in the order of the edge walk (ForEachEdgeElem with lines forced), read
// straight from the vertices: the walk's host records cost more than the lines.
// A contour whose vertices all lie on one side of the line through (ax, ay) and
// (bx, by), farther than kLineBandEps from it, can neither cross nor run along
// the line and is left out, so a line builds only the contours near it (the
// openings of a long wall are holes of its outline, one contour each).
EdgeLists LineEdges(const std::vector<CklgeoVertex>& vertices, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  const bool filter = len > kEndEps && std::isfinite(len);
  // Distances to the line times len, against the band times len.
  const double band = std::fmax(kLineBandEps, 100 * gKlgeoTolerance) * len;
  const auto bandSide = [&](const CklgeoVertex& q) {
    const double d = (q.x - ax) * dy - (q.y - ay) * dx;
    return d > band ? 1 : (d < -band ? -1 : 0);
  };
  EdgeLists lists;
  const size_t n = vertices.size();
  size_t i = 0;
  while (i < n && !(vertices[i].status & PGEdgeSentinel)) {
    // The contour's vertices run up to the next contour's start or the sentinel.
    const size_t begin = i;
    int side = filter ? bandSide(vertices[begin]) : 0;
    size_t end = begin + 1;
    for (; end < n && !(vertices[end].status & (PGEdgeSentinel | PGEdgeHoleBegin)); ++end)
      if (side != 0 && bandSide(vertices[end]) != side) side = 0;
    i = end;
    if (side != 0) continue;
    std::vector<CLine2D> edges;
    edges.reserve(end - begin + 1);
    const CklgeoVertex& first = vertices[begin];
    const auto add = [&](double x1, double y1, double x2, double y2) {
      CLine2D line;
      line.Set(x1, y1, x2, y2);
      edges.push_back(line);
    };
    for (size_t k = begin; k < end; ++k) {
      const CklgeoVertex& q = vertices[k];
      if (k > begin) add(vertices[k - 1].x, vertices[k - 1].y, q.x, q.y);
      if (q.status & PGEdgeContourEnd) add(q.x, q.y, first.x, first.y);
    }
    if (!edges.empty()) lists.push_back(std::move(edges));
  }
  return lists;
}

int Side(const CLine2D& l, double x, double y) {
  const double d = l.Project(x, y, false);
  return std::fabs(d) < kEndEps ? 0 : (d < 0 ? -1 : 1);
}

bool Parallel(const CLine2D& a, const CLine2D& b) {
  double x, y;
  return !a.IntersectLines(b, x, y);
}

void CollectContourCrossings(const EdgeLists& lists, const CLine2D& l, std::vector<SegCrossing>& out) {
  for (const auto& edges : lists) {
    const double t = gKlgeoTolerance;
    const size_t m = edges.size();
    for (size_t j = 0; j < m; ++j) {
      const CLine2D& e = edges[j];
      const CLine2D& n = edges[(j + 1) % m];
      const CLine2D& v = edges[(j + m - 1) % m];
      double x, y;
      if (e.IntersectLines(l, x, y)) {
        double b;
        e.Project(x, y, false, &b);
        SegCrossing c;
        c.edge = e;
        if (std::fabs(b - e.length) < t) {
          if (Parallel(n, l) || n.length < kMinNextEdge || Side(l, e.x1, e.y1) == Side(l, n.x2, n.y2)) continue;
          c.x = e.x2;
          c.y = e.y2;
        } else if (t < b && b < e.length) {
          c.x = x;
          c.y = y;
        } else {
          continue;
        }
        l.Project(c.x, c.y, false, &c.position);
        out.push_back(c);
      } else if (std::fabs(l.Project(e.x1, e.y1, false)) <= t) {
        SegCrossing c;
        c.edge = e;
        c.collinear = true;
        double p1, p2;
        l.Project(e.x1, e.y1, false, &p1);
        l.Project(e.x2, e.y2, false, &p2);
        if (p1 <= p2) {
          c.x = e.x1, c.y = e.y1, c.position = p1, c.x2 = e.x2, c.y2 = e.y2, c.position2 = p2;
        } else {
          c.x = e.x2, c.y = e.y2, c.position = p2, c.x2 = e.x1, c.y2 = e.y1, c.position2 = p1;
        }
        c.crosses = Side(l, v.x1, v.y1) != Side(l, n.x2, n.y2);
        out.push_back(c);
      }
    }
  }
}

// Turns every collinear stretch into zero, one or two ordinary crossings.
std::vector<SegCrossing> ResolveStretches(const std::vector<SegCrossing>& in, bool includeBoundary) {
  std::vector<SegCrossing> out;
  bool inside = false;
  for (const SegCrossing& c : in) {
    if (!c.collinear) {
      out.push_back(c);
      inside = !inside;
      continue;
    }
    SegCrossing nearEnd = c, farEnd = c;
    nearEnd.collinear = farEnd.collinear = false;
    farEnd.x = c.x2;
    farEnd.y = c.y2;
    farEnd.position = c.position2;
    const bool both = !c.crosses && (inside != includeBoundary);  // leave and re-enter, or enter and leave
    const bool atNear = c.crosses && (inside != includeBoundary);
    const bool atFar = c.crosses && (inside == includeBoundary);
    if (both) {
      out.push_back(nearEnd);
      out.push_back(farEnd);
    } else if (atNear) {
      out.push_back(nearEnd);
    } else if (atFar) {
      out.push_back(farEnd);
    }
    if (c.crosses) inside = !inside;
  }
  return out;
}

struct HitMeasure {
  bool started = false;
  bool startInside = false;
  bool changed = false;
  bool lastInside = false;
  double lastX = 0, lastY = 0;
  double length = 0;
};

int SegmentHitMeasure(KlgeoWalkContext* ctx, double x, double y, bool inside, int kind) {
  auto* m = static_cast<HitMeasure*>(ctx->data);
  if (!m->started) {
    m->started = true;
    m->startInside = inside;
  } else {
    if (inside != m->startInside) m->changed = true;
    if (m->lastInside) m->length += std::hypot(x - m->lastX, y - m->lastY);
  }
  m->lastInside = inside;
  m->lastX = x;
  m->lastY = y;
  return 0;
}

struct ClipCollect {
  std::vector<Seg2D>* out;
  double minLength;
  bool open = false;
  double x = 0, y = 0;
};

int ClipLineCollect(KlgeoWalkContext* ctx, double x, double y, bool inside, int kind) {
  auto* c = static_cast<ClipCollect*>(ctx->data);
  if (c->open) {
    c->open = false;
    if (std::hypot(x - c->x, y - c->y) > c->minLength) c->out->push_back({c->x, c->y, x, y});
  } else if (inside) {
    c->open = true;
    c->x = x;
    c->y = y;
  }
  return 0;
}

struct AdapterData {
  void* data;
  KlgeoCrossingFn fn;
};

int CrossingCallbackAdapter(KlgeoWalkContext* ctx, double x, double y, bool inside, int kind) {
  auto* a = static_cast<AdapterData*>(ctx->data);
  return a->fn(a->data, x, y, inside, kind);
}

}  // namespace

int CklgeoPoly::WalkSegmentCrossings(double ax, double ay, double bx, double by, void* data, KlgeoWalkCallback cb,
                                     bool includeBoundary) const {
  const EdgeLists lists = LineEdges(vertices, ax, ay, bx, by);
  CLine2D l;
  l.Set(ax, ay, bx, by);
  std::vector<SegCrossing> raw;
  CollectContourCrossings(lists, l, raw);
  std::stable_sort(raw.begin(), raw.end(),
                   [](const SegCrossing& a, const SegCrossing& b) { return a.position < b.position; });
  const std::vector<SegCrossing> recs = ResolveStretches(raw, includeBoundary);
  KlgeoWalkContext ctx{data, nullptr};
  if (recs.empty()) {
    auto inside = [&](double x, double y) {
      if (desc.nEdges == 0) return false;
      const Int32 pos = PGCoordInPolyExt(&desc, x, y, false);
      return pos == PGPosInside || pos == PGPosOnBoundary;
    };
    const int r = cb(&ctx, ax, ay, inside(ax, ay), 0);
    if (r != 0) return r;
    return cb(&ctx, bx, by, inside(bx, by), 2);
  }
  const double g = std::hypot(bx - ax, by - ay);
  bool h = false, startDone = false, endDone = false;
  for (const SegCrossing& c : recs) {
    const double p = c.position;
    bool reported = false;
    ctx.edge = nullptr;
    if (!startDone && p > kEndEps) {
      startDone = true;
      if (const int r = cb(&ctx, ax, ay, h, 0)) return r;
    }
    if (!endDone && p > g - kEndEps) {
      endDone = reported = true;
      if (const int r = cb(&ctx, bx, by, h, 2)) return r;
    }
    h = !h;
    if (!startDone && p > -kEndEps) {
      startDone = reported = true;
      if (const int r = cb(&ctx, ax, ay, h, 0)) return r;
    }
    if (!endDone && p > g - kEndEps) {
      endDone = true;
      if (const int r = cb(&ctx, bx, by, h, 2)) return r;
    } else if (!reported && p > 0 && p < g) {
      ctx.edge = &c.edge;
      if (const int r = cb(&ctx, c.x, c.y, h, 1)) return r;
    }
  }
  ctx.edge = nullptr;
  if (!startDone)
    if (const int r = cb(&ctx, ax, ay, false, 0)) return r;
  if (!endDone)
    if (const int r = cb(&ctx, bx, by, false, 2)) return r;
  return 0;
}

int CklgeoPoly::ClipLine(double x1, double y1, double x2, double y2, std::vector<Seg2D>& out, bool trim,
                         bool includeBoundary, bool clear, double minLength) const {
  if (clear) out.clear();
  // Callers clip many short lines against polygons far from most of them (studs
  // against every forced area of a long wall): the box test spares those the walk
  // over every edge and keeps the whole run linear in the number of lines.
  if (!trim && IsFinished()) {
    const double m = std::fmax(kClipBoxMargin, 10 * gKlgeoTolerance);
    if (desc.xMin > std::fmax(x1, x2) + m || std::fmin(x1, x2) - m > desc.xMax ||
        desc.yMin > std::fmax(y1, y2) + m || std::fmin(y1, y2) - m > desc.yMax)
      return int(out.size());
  }
  if (trim) {
    CLine2D l;
    if (!l.Set(x1, y1, x2, y2)) return 0;
    std::vector<Seg2D> edges;
    GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
    if (edges.empty()) return 0;
    const double w = std::fmax(gKlgeoTolerance, kTrimBoxEps);
    double lo = 0, hi = 0;
    bool any = false;
    for (const Seg2D& s : edges) {
      if (std::fabs(s.x2 - s.x1) + std::fabs(s.y2 - s.y1) < kClosingEps) continue;
      CLine2D e;
      e.Set(s.x1, s.y1, s.x2, s.y2);
      double x, y;
      if (!l.IntersectLines(e, x, y)) continue;
      if (x < e.minX - w || x > e.maxX + w || y < e.minY - w || y > e.maxY + w) continue;
      double pos;
      l.Project(x, y, false, &pos);
      lo = any ? std::fmin(lo, pos) : pos;
      hi = any ? std::fmax(hi, pos) : pos;
      any = true;
    }
    if (any) {
      double ax, ay, bx, by;
      l.PointAt(lo, ax, ay);
      l.PointAt(hi, bx, by);
      x1 = ax, y1 = ay, x2 = bx, y2 = by;
    }
  }
  if (clear) out.clear();
  ClipCollect collect{&out, minLength};
  WalkSegmentCrossings(x1, y1, x2, y2, &collect, &ClipLineCollect, includeBoundary);
  return int(out.size());
}

int CklgeoPoly::ForEachSegmentCrossing(double ax, double ay, double bx, double by, void* data, KlgeoCrossingFn fn,
                                       bool includeBoundary) const {
  AdapterData adapter{data, fn};
  return WalkSegmentCrossings(ax, ay, bx, by, &adapter, &CrossingCallbackAdapter, includeBoundary);
}

bool CklgeoPoly::SegmentHit(double extension, double px, double py, double qx, double qy, bool includeBoundary,
                            bool* hit, double* length) const {
  const double len = std::hypot(qx - px, qy - py);
  if (extension != 0 && len >= kEndEps) {
    const double ux = (qx - px) / len, uy = (qy - py) / len;
    px -= extension * ux, py -= extension * uy;
    qx += extension * ux, qy += extension * uy;
  }
  const double m = includeBoundary ? gKlgeoTolerance : -gKlgeoTolerance;
  const double sx0 = std::fmin(px, qx), sx1 = std::fmax(px, qx), sy0 = std::fmin(py, qy), sy1 = std::fmax(py, qy);
  if (desc.xMin > sx1 + m || sx0 - m > desc.xMax || desc.yMin > sy1 + m || sy0 - m > desc.yMax) {
    if (hit != nullptr) *hit = false;
    if (length != nullptr) *length = 0;
    return false;
  }
  HitMeasure measure;
  WalkSegmentCrossings(px, py, qx, qy, &measure, &SegmentHitMeasure, includeBoundary);
  if (hit != nullptr) *hit = measure.changed || measure.startInside;
  if (length != nullptr) *length = measure.length;
  return measure.changed;
}
