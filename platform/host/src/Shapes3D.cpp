// Prisms over plan outlines and solids of cells swept across a thickness.
//
// Both shapes put every vertex of a boundary line into each face along it, so two
// faces meeting at an edge always share its two vertices and the body closes
// without T-junctions (see Mesh3D.hpp).
#include "Shapes3D.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace SpHost {

namespace {

// Plan points closer than this are one point.
constexpr double kSamePoint = 1e-9;

double SignedArea2(const std::vector<Point2>& pts) {
  double a = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point2& p = pts[i];
    const Point2& q = pts[(i + 1) % pts.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

std::vector<Point2> Cleaned(const std::vector<Point2>& in) {
  std::vector<Point2> out;
  for (const Point2& p : in)
    if (out.empty() || std::hypot(p.x - out.back().x, p.y - out.back().y) > kSamePoint) out.push_back(p);
  while (out.size() > 1 && std::hypot(out.front().x - out.back().x, out.front().y - out.back().y) <= kSamePoint)
    out.pop_back();
  return out;
}

}  // namespace

bool AddPrism(MeshBuilder& mesh, std::vector<std::vector<Point2>> contours, const ZPlane& bottom, const ZPlane& top) {
  std::vector<std::vector<Point2>> loops;
  for (size_t c = 0; c < contours.size(); ++c) {
    std::vector<Point2> pts = Cleaned(contours[c]);
    const double a2 = pts.size() >= 3 ? SignedArea2(pts) : 0.0;
    if (std::fabs(a2) <= kSamePoint) {
      if (c == 0) return false;
      continue;
    }
    // The outline counter-clockwise, holes clockwise: the solid lies left of every edge.
    if ((c == 0) != (a2 > 0)) std::reverse(pts.begin(), pts.end());
    loops.push_back(std::move(pts));
  }
  if (loops.empty()) return false;

  std::vector<std::vector<Int32>> lower, upper;
  for (const std::vector<Point2>& loop : loops) {
    std::vector<Int32> lo, up;
    for (const Point2& p : loop) {
      lo.push_back(mesh.Vertex({p.x, p.y, bottom.At(p.x, p.y)}));
      up.push_back(mesh.Vertex({p.x, p.y, top.At(p.x, p.y)}));
    }
    for (size_t i = 0; i < loop.size(); ++i) {
      const size_t j = (i + 1) % loop.size();
      const double dx = loop[j].x - loop[i].x, dy = loop[j].y - loop[i].y;
      mesh.Face({{lo[i], lo[j], up[j], up[i]}}, {dy, -dx, 0});  // outward: right of the edge
    }
    lower.push_back(std::move(lo));
    upper.push_back(std::move(up));
  }
  mesh.Face(std::move(lower), {bottom.gx, bottom.gy, -1});
  mesh.Face(std::move(upper), {-top.gx, -top.gy, 1});
  return true;
}

namespace {

// A grid corner (column, row) and a unit step between corners.
struct Corner {
  int i = 0, k = 0;
  bool operator<(const Corner& o) const { return i != o.i ? i < o.i : k < o.k; }
  bool operator==(const Corner& o) const { return i == o.i && k == o.k; }
};

struct Step {
  Corner from, to;
  int di() const { return to.i - from.i; }
  int dk() const { return to.k - from.k; }
};

// Twice the signed area of a loop of corners, in grid units (the sign is the
// same in real units: the grid lines are increasing).
long long LoopArea2(const std::vector<Corner>& loop) {
  long long a = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Corner& p = loop[i];
    const Corner& q = loop[(i + 1) % loop.size()];
    a += (long long)p.i * q.k - (long long)q.i * p.k;
  }
  return a;
}

// Whether the point (x, z), in grid units and never on a grid line, lies inside the loop.
bool Inside(const std::vector<Corner>& loop, double x, double z) {
  bool in = false;
  for (size_t a = 0, b = loop.size() - 1; a < loop.size(); b = a++) {
    const double xa = loop[a].i, za = loop[a].k, xb = loop[b].i, zb = loop[b].k;
    if ((za > z) != (zb > z) && x < xa + (z - za) * (xb - xa) / (zb - za)) in = !in;
  }
  return in;
}

// The boundary of the filled cells as loops of corners with the filled side on
// their left: outlines counter-clockwise, holes clockwise. Where two filled cells
// meet only at a corner the walk turns left, keeping them apart.
std::vector<std::vector<Corner>> TraceLoops(const std::vector<std::vector<bool>>& filled, int ni, int nk) {
  auto full = [&](int i, int k) { return i >= 0 && k >= 0 && i < ni && k < nk && filled[size_t(i)][size_t(k)]; };
  std::vector<Step> steps;
  for (int i = 0; i < ni; ++i)
    for (int k = 0; k < nk; ++k) {
      if (!full(i, k)) continue;
      if (!full(i, k - 1)) steps.push_back({{i, k}, {i + 1, k}});
      if (!full(i + 1, k)) steps.push_back({{i + 1, k}, {i + 1, k + 1}});
      if (!full(i, k + 1)) steps.push_back({{i + 1, k + 1}, {i, k + 1}});
      if (!full(i - 1, k)) steps.push_back({{i, k + 1}, {i, k}});
    }
  std::multimap<Corner, size_t> leaving;
  for (size_t s = 0; s < steps.size(); ++s) leaving.emplace(steps[s].from, s);
  std::vector<bool> used(steps.size(), false);

  std::vector<std::vector<Corner>> loops;
  for (size_t first = 0; first < steps.size(); ++first) {
    if (used[first]) continue;
    std::vector<Corner> loop;
    size_t s = first;
    while (!used[s]) {
      used[s] = true;
      loop.push_back(steps[s].from);
      // The next step: the sharpest left turn among the unused ones leaving here.
      size_t best = s;
      int bestRank = 4;
      auto range = leaving.equal_range(steps[s].to);
      for (auto it = range.first; it != range.second; ++it) {
        const Step& n = steps[it->second];
        if (used[it->second] && it->second != first) continue;
        const int cross = steps[s].di() * n.dk() - steps[s].dk() * n.di();
        const int dot = steps[s].di() * n.di() + steps[s].dk() * n.dk();
        const int rank = cross > 0 ? 0 : (dot > 0 ? 1 : (cross < 0 ? 2 : 3));
        if (rank < bestRank) {
          bestRank = rank;
          best = it->second;
        }
      }
      if (best == s) break;  // cannot happen on a cell boundary; stop rather than loop
      s = best;
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

}  // namespace

bool AddCellSolid(MeshBuilder& mesh, const std::vector<double>& xs, const std::vector<double>& zs,
                  const std::vector<std::vector<bool>>& filled, double y0, double y1) {
  return AddCellSolid(mesh, xs, zs, filled, YLine{y0, 0.0}, YLine{y1, 0.0});
}

bool AddCellSolid(MeshBuilder& mesh, const std::vector<double>& xs, const std::vector<double>& zs,
                  const std::vector<std::vector<bool>>& filled, const YLine& y0, const YLine& y1,
                  double lean) {
  if (xs.size() < 2 || zs.size() < 2) return false;
  if (!(y1.At(xs.front()) > y0.At(xs.front())) || !(y1.At(xs.back()) > y0.At(xs.back()))) return false;
  const int ni = int(xs.size()) - 1, nk = int(zs.size()) - 1;
  if (filled.size() != size_t(ni)) return false;
  for (const auto& col : filled)
    if (col.size() != size_t(nk)) return false;

  const std::vector<std::vector<Corner>> loops = TraceLoops(filled, ni, nk);
  if (loops.empty()) return false;

  auto vertex = [&](const Corner& c, const YLine& y) {
    const double x = xs[size_t(c.i)], z = zs[size_t(c.k)];
    return mesh.Vertex({x, y.At(x) + lean * z, z});
  };

  // Faces parallel to the x-z plane: each outline with the holes that lie in it
  // (the smallest outline around the cell just inside a hole's boundary).
  std::vector<long long> area(loops.size());
  for (size_t l = 0; l < loops.size(); ++l) area[l] = LoopArea2(loops[l]);
  std::vector<std::vector<size_t>> holesOf(loops.size());
  for (size_t h = 0; h < loops.size(); ++h) {
    if (area[h] >= 0) continue;
    const Corner a = loops[h][0], b = loops[h][1 % loops[h].size()];
    const double px = (a.i + b.i) / 2.0 - (b.k - a.k) / 2.0;  // half a cell to the left: filled
    const double pz = (a.k + b.k) / 2.0 + (b.i - a.i) / 2.0;
    size_t owner = loops.size();
    for (size_t o = 0; o < loops.size(); ++o)
      if (area[o] > 0 && Inside(loops[o], px, pz) && (owner == loops.size() || area[o] < area[owner])) owner = o;
    if (owner < loops.size()) holesOf[owner].push_back(h);
  }
  for (size_t o = 0; o < loops.size(); ++o) {
    if (area[o] <= 0) continue;
    for (const YLine* y : {&y0, &y1}) {
      std::vector<std::vector<Int32>> contours;
      for (size_t l : std::vector<size_t>{o}) {
        contours.emplace_back();
        for (const Corner& c : loops[l]) contours.back().push_back(vertex(c, *y));
      }
      for (size_t h : holesOf[o]) {
        contours.emplace_back();
        for (const Corner& c : loops[h]) contours.back().push_back(vertex(c, *y));
      }
      // Outwards: away from the other side (the faces lean with their slopes).
      const double out = y == &y0 ? -1.0 : 1.0;
      mesh.Face(std::move(contours), {-out * y->slope, out, -out * lean});
    }
  }

  // Faces across: one per straight run of every loop, with every corner of the run.
  for (const std::vector<Corner>& loop : loops) {
    const size_t n = loop.size();
    auto dir = [&](size_t i) {
      const Corner& a = loop[i % n];
      const Corner& b = loop[(i + 1) % n];
      return std::make_pair(b.i - a.i, b.k - a.k);
    };
    size_t start = 0;  // a corner where the direction changes
    while (start < n && dir(start) == dir(start + n - 1)) ++start;
    if (start == n) continue;
    for (size_t i = 0; i < n;) {
      const auto d = dir(start + i);
      std::vector<Corner> run{loop[(start + i) % n]};
      while (i < n && dir(start + i) == d) {
        ++i;
        run.push_back(loop[(start + i) % n]);
      }
      std::vector<Int32> face;
      for (const Corner& c : run) face.push_back(vertex(c, y0));
      for (auto it = run.rbegin(); it != run.rend(); ++it) face.push_back(vertex(*it, y1));
      mesh.Face({face}, {double(d.second), 0, double(-d.first)});  // right of the run in the x-z plane
    }
  }
  return true;
}

bool AddBox(MeshBuilder& mesh, double x0, double x1, double y0, double y1, double z0, double z1) {
  if (!(x1 > x0) || !(z1 > z0)) return false;
  return AddCellSolid(mesh, {x0, x1}, {z0, z1}, {{true}}, y0, y1);
}

}  // namespace SpHost
