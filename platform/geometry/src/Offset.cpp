// Edge offsets and contour resizing: each edge moves parallel to itself (a line
// stays a line, an arc keeps its centre), neighbours are joined where their
// carriers meet nearest the old corner, and the exact kernel takes the region.
#include <cmath>
#include <exception>
#include <new>

#include "Outline.hpp"

namespace {

using pg::Contour;
using pg::Edge;
using pg::Outline;

// A carrier: the line or circle an offset edge lies on.
struct Carrier {
  bool arc = false;
  double px = 0, py = 0, dx = 0, dy = 0;  // line: point and unit direction
  double cx = 0, cy = 0, r = 0;          // circle
  bool cw = false;
  double sx = 0, sy = 0, ex = 0, ey = 0;  // offset end points, unjoined
};

// Intersections of two carriers; the one nearest (vx, vy) in (x, y). False when
// they do not meet.
bool Meet(const Carrier& a, const Carrier& b, double vx, double vy, double& x, double& y) {
  double cand[4];
  int n = 0;
  auto lineCircle = [&](const Carrier& l, const Carrier& c) {
    const double fx = l.px - c.cx, fy = l.py - c.cy;
    const double bq = fx * l.dx + fy * l.dy;
    const double cq = fx * fx + fy * fy - c.r * c.r;
    const double disc = bq * bq - cq;
    if (disc < 0) return;
    const double s = std::sqrt(disc);
    for (double t : {-bq - s, -bq + s}) {
      cand[2 * n] = l.px + t * l.dx;
      cand[2 * n + 1] = l.py + t * l.dy;
      ++n;
    }
  };
  if (!a.arc && !b.arc) {
    const double den = a.dx * b.dy - a.dy * b.dx;
    if (std::fabs(den) < 1e-12) return false;
    const double t = ((b.px - a.px) * b.dy - (b.py - a.py) * b.dx) / den;
    x = a.px + t * a.dx;
    y = a.py + t * a.dy;
    return true;
  }
  if (!a.arc) {
    lineCircle(a, b);
  } else if (!b.arc) {
    lineCircle(b, a);
  } else {
    const double dx = b.cx - a.cx, dy = b.cy - a.cy, d = std::hypot(dx, dy);
    if (d < 1e-12 || d > a.r + b.r || d < std::fabs(a.r - b.r)) return false;
    const double along = (a.r * a.r - b.r * b.r + d * d) / (2 * d);
    const double h = std::sqrt(std::fmax(0.0, a.r * a.r - along * along));
    const double mx = a.cx + along * dx / d, my = a.cy + along * dy / d;
    cand[0] = mx + h * dy / d, cand[1] = my - h * dx / d;
    cand[2] = mx - h * dy / d, cand[3] = my + h * dx / d;
    n = 2;
  }
  if (n == 0) return false;
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (std::hypot(cand[2 * i] - vx, cand[2 * i + 1] - vy) < std::hypot(cand[0 + 2 * best] - vx, cand[1 + 2 * best] - vy))
      best = i;
  x = cand[2 * best];
  y = cand[2 * best + 1];
  return true;
}

// Offsets edge i of a contour by d to its right; false when an arc would vanish.
bool OffsetCarrier(const Contour& c, size_t i, double d, Carrier& out) {
  const Edge& e = c.edges[i];
  const Edge& next = c.edges[(i + 1) % c.edges.size()];
  if (e.arc) {
    // The right-hand side of a counter-clockwise arc is away from its centre.
    const double r = e.cw ? e.r - d : e.r + d;
    if (!(r > 0)) return false;
    out.arc = true;
    out.cx = e.cx, out.cy = e.cy, out.r = r, out.cw = e.cw;
    auto onCircle = [&](double x, double y, double& ox, double& oy) {
      const double l = std::hypot(x - e.cx, y - e.cy);
      ox = e.cx + (x - e.cx) * r / l;
      oy = e.cy + (y - e.cy) * r / l;
    };
    onCircle(e.x, e.y, out.sx, out.sy);
    onCircle(next.x, next.y, out.ex, out.ey);
    return true;
  }
  const double len = std::hypot(next.x - e.x, next.y - e.y);
  out.dx = (next.x - e.x) / len, out.dy = (next.y - e.y) / len;
  const double nx = out.dy * d, ny = -out.dx * d;
  out.px = e.x + nx, out.py = e.y + ny;
  out.sx = out.px, out.sy = out.py;
  out.ex = next.x + nx, out.ey = next.y + ny;
  return true;
}

// The contour with the given per-edge distances, joined at the corners.
Contour OffsetContour(const Contour& c, const std::vector<double>& dist) {
  const size_t n = c.edges.size();
  std::vector<Carrier> carriers;
  std::vector<size_t> from;
  for (size_t i = 0; i < n; ++i) {
    Carrier k;
    if (OffsetCarrier(c, i, dist[i], k)) {
      carriers.push_back(k);
      from.push_back(i);
    }
  }
  Contour out;
  const size_t m = carriers.size();
  for (size_t j = 0; j < m; ++j) {
    const Carrier& prev = carriers[(j + m - 1) % m];
    const Carrier& cur = carriers[j];
    const Edge& corner = c.edges[from[j]];
    double x, y;
    const bool untouched = prev.ex == cur.sx && prev.ey == cur.sy;
    if (!untouched && !Meet(prev, cur, corner.x, corner.y, x, y)) {
      // No meeting point: a straight edge bridges the gap.
      Edge bridge;
      bridge.x = prev.ex, bridge.y = prev.ey;
      out.edges.push_back(bridge);
      x = cur.sx, y = cur.sy;
    } else if (untouched) {
      x = cur.sx, y = cur.sy;
    }
    Edge e;
    e.x = x, e.y = y;
    if (cur.arc) {
      e.arc = true;
      e.cw = cur.cw;
      e.cx = cur.cx, e.cy = cur.cy, e.r = cur.r;
    }
    out.edges.push_back(e);
  }
  // Arc angles and sweeps from the joined end points.
  for (size_t k = 0; k < out.edges.size(); ++k) {
    Edge& e = out.edges[k];
    if (!e.arc) continue;
    const Edge& next = out.edges[(k + 1) % out.edges.size()];
    e.fi1 = std::atan2(e.y - e.cy, e.x - e.cx);
    e.fi2 = std::atan2(next.y - e.cy, next.x - e.cx);
    e.sweep = pg::ArcSweep(e.fi1, e.fi2, e.cw);
  }
  return out;
}

Edge Straight(double x, double y) {
  Edge e;
  e.x = x, e.y = y;
  return e;
}

Edge ArcFrom(double x, double y, double cx, double cy, double r, bool cw, double sweep) {
  Edge e = Straight(x, y);
  e.arc = true;
  e.cw = cw;
  e.cx = cx, e.cy = cy, e.r = r;
  e.fi1 = std::atan2(y - cy, x - cx);
  e.fi2 = e.fi1 + (cw ? -sweep : sweep);
  e.sweep = sweep;
  return e;
}

// Unit right-hand normals of edge i at its start and at its end.
void Normals(const Contour& c, size_t i, double& sx, double& sy, double& ex, double& ey) {
  const Edge& e = c.edges[i];
  const Edge& next = c.edges[(i + 1) % c.edges.size()];
  if (e.arc) {
    const double sign = e.cw ? -1 : 1;
    sx = sign * (e.x - e.cx) / e.r, sy = sign * (e.y - e.cy) / e.r;
    const double l = std::hypot(next.x - e.cx, next.y - e.cy);
    ex = sign * (next.x - e.cx) / l, ey = sign * (next.y - e.cy) / l;
    return;
  }
  const double len = std::hypot(next.x - e.x, next.y - e.y);
  sx = ex = (next.y - e.y) / len;
  sy = ey = -(next.x - e.x) / len;
}

// The strip that edge i of a counter-clockwise contour sweeps when it moves by d
// (outward for d > 0), and the patch that fills the corner after it where the
// two moved edges part.
void EdgeStrips(const Contour& c, size_t i, double d, std::vector<Contour>& strips) {
  const size_t n = c.edges.size();
  const Edge& e = c.edges[i];
  const Edge& next = c.edges[(i + 1) % n];
  double nsx, nsy, nex, ney;
  Normals(c, i, nsx, nsy, nex, ney);
  Contour strip;
  if (e.arc) {
    const double r2 = e.cw ? e.r - d : e.r + d;  // the moved arc's radius
    strip.edges.push_back(ArcFrom(e.x, e.y, e.cx, e.cy, e.r, e.cw, e.sweep));
    if (r2 > 0) {
      const double ex2 = e.cx + (next.x - e.cx) * r2 / e.r, ey2 = e.cy + (next.y - e.cy) * r2 / e.r;
      strip.edges.push_back(Straight(next.x, next.y));
      strip.edges.push_back(ArcFrom(ex2, ey2, e.cx, e.cy, r2, !e.cw, e.sweep));
      strip.edges.push_back(Straight(e.cx + (e.x - e.cx) * r2 / e.r, e.cy + (e.y - e.cy) * r2 / e.r));
    } else {
      strip.edges.push_back(Straight(next.x, next.y));
      strip.edges.push_back(Straight(e.cx, e.cy));
    }
  } else {
    strip.edges.push_back(Straight(e.x, e.y));
    strip.edges.push_back(Straight(next.x, next.y));
    strip.edges.push_back(Straight(next.x + d * nex, next.y + d * ney));
    strip.edges.push_back(Straight(e.x + d * nsx, e.y + d * nsy));
  }
  strips.push_back(strip);

  // The corner at the end of edge i: moved edges part where the outline turns
  // towards the side they move to.
  const size_t j = (i + 1) % n;
  double bsx, bsy, bex, bey;
  Normals(c, j, bsx, bsy, bex, bey);
  const double turn = nex * bsy - ney * bsx;  // normals turn as the tangents do
  if ((d > 0 && turn <= 0) || (d < 0 && turn >= 0)) return;
  const double vx = next.x, vy = next.y;
  const double ax = vx + d * nex, ay = vy + d * ney, bx = vx + d * bsx, by = vy + d * bsy;
  if (std::hypot(ax - bx, ay - by) < 1e-12) return;
  Carrier ca, cb;
  Contour patch;
  patch.edges.push_back(Straight(vx, vy));
  patch.edges.push_back(Straight(ax, ay));
  double mx, my;
  if (OffsetCarrier(c, i, d, ca) && OffsetCarrier(c, j, d, cb) && Meet(ca, cb, vx, vy, mx, my) &&
      std::hypot(mx - vx, my - vy) < 100 * std::fabs(d))
    patch.edges.push_back(Straight(mx, my));
  patch.edges.push_back(Straight(bx, by));
  strips.push_back(patch);
}

Int16 Replace(const PGPOLYEXT* poly, Outline& o, size_t index, const Contour& raw, PGRESPOLYEXT* result) {
  try {
    return pg::WriteOutlines(result, pg::ReplaceContour(o, index, raw, poly->eps));
  } catch (const std::bad_alloc&) {
    return PGErrMemFull;
  } catch (const std::exception&) {
    return PGErrGeneral;
  }
}

}  // namespace

Int16 PGPolyResizeContourExt(const PGPOLYEXT* poly, Int32 contour, double distance, PGRESPOLYEXT* result) {
  if (poly == nullptr || result == nullptr || !std::isfinite(distance)) return PGErrGeneral;
  Outline o;
  if (!pg::ReadOutline(poly, o)) return PGErrBadEdge;
  pg::SnapAndClean({&o}, poly->eps);
  if (contour < 1 || size_t(contour) > o.contours.size()) return PGErrGeneral;
  Contour c = o.contours[size_t(contour) - 1];
  // Work on the contour as the region it encloses: counter-clockwise.
  if (pg::ContourArea(c) < 0) {
    Contour rev;
    const size_t n = c.edges.size();
    for (size_t k = n; k-- > 0;) {
      const Edge& at = c.edges[(k + 1) % n];
      const Edge& prev = c.edges[k];
      Edge e;
      e.x = at.x, e.y = at.y;
      if (prev.arc) {
        e = prev;
        e.x = at.x, e.y = at.y;
        e.cw = !prev.cw;
        e.fi1 = prev.fi2, e.fi2 = prev.fi1;
      }
      rev.edges.push_back(e);
    }
    c = rev;
  }
  if (distance == 0) return pg::WriteOutlines(result, {o});
  std::vector<Contour> strips;
  for (size_t i = 0; i < c.edges.size(); ++i) EdgeStrips(c, i, distance, strips);
  try {
    return pg::WriteOutlines(
        result, pg::ResizeByStrips(o, size_t(contour) - 1, c, strips, distance > 0, poly->eps));
  } catch (const std::bad_alloc&) {
    return PGErrMemFull;
  } catch (const std::exception&) {
    return PGErrGeneral;
  }
}

Int16 PGPolyOffsetEdgeExt(const PGPOLYEXT* poly, Int32 edge, double distance, PGRESPOLYEXT* result) {
  if (poly == nullptr || result == nullptr || !std::isfinite(distance)) return PGErrGeneral;
  Outline o;
  if (!pg::ReadOutline(poly, o)) return PGErrBadEdge;
  // Find the edge before cleaning, so that the caller's numbering holds.
  size_t ci = 0, ei = 0;
  Int32 k = edge;
  for (; ci < o.contours.size(); ++ci) {
    if (k >= 1 && size_t(k) <= o.contours[ci].edges.size()) {
      ei = size_t(k) - 1;
      break;
    }
    k -= Int32(o.contours[ci].edges.size());
  }
  if (edge < 1 || ci == o.contours.size()) return PGErrGeneral;
  std::vector<double> dist(o.contours[ci].edges.size(), 0.0);
  dist[ei] = distance;
  Contour raw = OffsetContour(o.contours[ci], dist);
  // The moved contour keeps its orientation; the region rules want it
  // counter-clockwise when it stands for an area of its own.
  if (pg::ContourArea(raw) < 0) {
    Outline probe;
    probe.contours.push_back(raw);
    std::vector<Outline> reg = pg::Regularise(probe, poly->eps);
    if (reg.size() != 1) return PGErrGeneral;
    raw = reg[0].contours[0];
  }
  pg::SnapAndClean({&o}, poly->eps);
  return Replace(poly, o, ci, raw, result);
}
