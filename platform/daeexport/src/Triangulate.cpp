// Ear clipping with bridged holes. Each hole is joined to the outer contour by a
// bridge from its rightmost corner to the nearest corner of the growing outline
// that the bridge reaches without crossing an edge; the two sides of a bridge run
// along the same points, which the ear test treats as the triangle's own corners.
// Every clip removes one corner, so the result always has corners - 2 triangles;
// when no proper ear is left (degenerate input) the most convex corner is clipped.
#include "Triangulate.hpp"

#include <algorithm>
#include <cmath>

namespace SpDae {

namespace {

// Areas and cross products below this are taken as zero (model units squared).
constexpr double kEps = 1e-12;

double Cross(const Pt2& o, const Pt2& a, const Pt2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double SignedArea(const std::vector<Pt2>& p, const std::vector<int>& c) {
  double a = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const Pt2& u = p[c[i]];
    const Pt2& v = p[c[(i + 1) % c.size()]];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

bool Same(const Pt2& a, const Pt2& b) { return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps; }

// The segments cross at a point inside both.
bool Crosses(const Pt2& a, const Pt2& b, const Pt2& c, const Pt2& d) {
  if (Same(a, c) || Same(a, d) || Same(b, c) || Same(b, d)) return false;
  const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  return ((d1 > kEps && d2 < -kEps) || (d1 < -kEps && d2 > kEps)) &&
         ((d3 > kEps && d4 < -kEps) || (d3 < -kEps && d4 > kEps));
}

bool CrossesAny(const std::vector<Pt2>& p, const std::vector<int>& ring, const Pt2& a, const Pt2& b) {
  for (std::size_t i = 0; i < ring.size(); ++i)
    if (Crosses(a, b, p[ring[i]], p[ring[(i + 1) % ring.size()]])) return true;
  return false;
}

bool InTriangle(const Pt2& q, const Pt2& a, const Pt2& b, const Pt2& c) {
  return Cross(a, b, q) >= -kEps && Cross(b, c, q) >= -kEps && Cross(c, a, q) >= -kEps;
}

// Joins each hole into the outline by a bridge.
std::vector<int> Bridge(const std::vector<Pt2>& p, std::vector<int> outline, std::vector<std::vector<int>> holes) {
  const auto maxX = [&](const std::vector<int>& h) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < h.size(); ++i)
      if (p[h[i]].x > p[h[best]].x || (p[h[i]].x == p[h[best]].x && p[h[i]].y < p[h[best]].y)) best = i;
    return best;
  };
  std::stable_sort(holes.begin(), holes.end(), [&](const std::vector<int>& a, const std::vector<int>& b) {
    return p[a[maxX(a)]].x > p[b[maxX(b)]].x;
  });
  for (std::size_t h = 0; h < holes.size(); ++h) {
    const std::vector<int>& hole = holes[h];
    const std::size_t m = maxX(hole);
    const Pt2& from = p[hole[m]];
    std::vector<std::size_t> order(outline.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto dist = [&](std::size_t k) {
      const Pt2& q = p[outline[k]];
      return (q.x - from.x) * (q.x - from.x) + (q.y - from.y) * (q.y - from.y);
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return dist(a) < dist(b); });
    std::size_t chosen = order.empty() ? 0 : order[0];
    for (std::size_t k : order) {
      const Pt2& to = p[outline[k]];
      bool clear = !CrossesAny(p, outline, from, to);
      for (std::size_t other = h; clear && other < holes.size(); ++other)
        clear = !CrossesAny(p, holes[other], from, to);
      if (clear) {
        chosen = k;
        break;
      }
    }
    std::vector<int> joined(outline.begin(), outline.begin() + static_cast<long>(chosen) + 1);
    for (std::size_t i = 0; i <= hole.size(); ++i) joined.push_back(hole[(m + i) % hole.size()]);
    joined.insert(joined.end(), outline.begin() + static_cast<long>(chosen), outline.end());
    outline.swap(joined);
  }
  return outline;
}

}  // namespace

std::vector<std::array<int, 3>> Triangulate(const std::vector<Pt2>& points,
                                            const std::vector<std::vector<int>>& contours) {
  std::vector<std::array<int, 3>> out;
  if (contours.empty() || contours[0].size() < 3) return out;
  std::vector<int> outer = contours[0];
  if (SignedArea(points, outer) < 0) std::reverse(outer.begin(), outer.end());
  std::vector<std::vector<int>> holes;
  for (std::size_t i = 1; i < contours.size(); ++i) {
    if (contours[i].size() < 3) continue;
    std::vector<int> hole = contours[i];
    if (SignedArea(points, hole) > 0) std::reverse(hole.begin(), hole.end());
    holes.push_back(std::move(hole));
  }
  std::vector<int> ring = Bridge(points, std::move(outer), std::move(holes));

  while (ring.size() > 3) {
    const std::size_t n = ring.size();
    std::size_t ear = n;
    std::size_t mostConvex = 0;
    double best = -1e300;
    for (std::size_t i = 0; i < n && ear == n; ++i) {
      const Pt2& a = points[ring[(i + n - 1) % n]];
      const Pt2& b = points[ring[i]];
      const Pt2& c = points[ring[(i + 1) % n]];
      const double turn = Cross(a, b, c);
      if (turn > best) {
        best = turn;
        mostConvex = i;
      }
      if (turn <= kEps) continue;
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k) {
        const Pt2& q = points[ring[k]];
        if (Same(q, a) || Same(q, b) || Same(q, c)) continue;
        empty = !InTriangle(q, a, b, c);
      }
      if (empty) ear = i;
    }
    if (ear == n) ear = mostConvex;
    out.push_back({ring[(ear + n - 1) % n], ring[ear], ring[(ear + 1) % n]});
    ring.erase(ring.begin() + static_cast<long>(ear));
  }
  out.push_back({ring[0], ring[1], ring[2]});
  return out;
}

}  // namespace SpDae
