// The house check's boards (HouseCheck.hpp): each layer's boards in the layer's
// plane, their joints (edges two boards share) backed by the element's members, their
// narrow parts, and the end joints of a level deck staggered row to row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "HouseCheckParts.hpp"

namespace housecheck {

namespace {

struct Flat {
  double x = 0, y = 0;
};

// How far beside a shared edge the boards on its two sides are looked for: a
// millimetre, more than the rounding of their outlines, less than any board.
constexpr double kBeside = 0.001;

// A joint: the part of an edge of board a that board b's edge runs along, from p to
// q in the layer's plane.
struct Joint {
  std::size_t a = 0, b = 0;
  Flat p, q;
};

std::string Point(const Flat& p) { return "(" + Mm(p.x) + ", " + Mm(p.y) + ")"; }

// The board's contours in the layer's plane.
std::vector<std::vector<Flat>> InLayer(const Board& b, const Layer& l) {
  std::vector<std::vector<Flat>> out;
  for (const Contour& c : b.contours) {
    std::vector<Flat> flat;
    for (const API_Coord& p : c) {
      const Point3 w = Minus(At(b.frame, p.x, p.y, 0), l.frame.origin);
      flat.push_back({Dot(w, l.frame.x), Dot(w, l.frame.y)});
    }
    out.push_back(std::move(flat));
  }
  return out;
}

std::vector<std::vector<Flat>> Flatten(const std::vector<Contour>& contours) {
  std::vector<std::vector<Flat>> out;
  for (const Contour& c : contours) {
    std::vector<Flat> flat;
    for (const API_Coord& p : c) flat.push_back({p.x, p.y});
    out.push_back(std::move(flat));
  }
  return out;
}

// The run of the polygon (even-odd) through p along x (alongX) or y; 0 outside it.
double RunThrough(const std::vector<std::vector<Flat>>& poly, const Flat& p, bool alongX) {
  std::vector<double> crossings;
  for (const std::vector<Flat>& c : poly)
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Flat& a = c[i];
      const Flat& b = c[(i + 1) % c.size()];
      const double a0 = alongX ? a.y : a.x, b0 = alongX ? b.y : b.x, at = alongX ? p.y : p.x;
      if ((a0 > at) == (b0 > at)) continue;
      const double a1 = alongX ? a.x : a.y, b1 = alongX ? b.x : b.y;
      crossings.push_back(a1 + (at - a0) * (b1 - a1) / (b0 - a0));
    }
  std::sort(crossings.begin(), crossings.end());
  const double along = alongX ? p.x : p.y;
  for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
    if (crossings[k] <= along && along <= crossings[k + 1]) return crossings[k + 1] - crossings[k];
  return 0;
}

// Whether p lies inside the polygon (even-odd).
bool Inside(const std::vector<std::vector<Flat>>& poly, const Flat& p) {
  bool inside = false;
  for (const std::vector<Flat>& c : poly)
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Flat& a = c[i];
      const Flat& b = c[(i + 1) % c.size()];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
  return inside;
}

void Box(const std::vector<std::vector<Flat>>& poly, Flat& lo, Flat& hi) {
  lo = {1e300, 1e300}, hi = {-1e300, -1e300};
  for (const std::vector<Flat>& c : poly)
    for (const Flat& p : c) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
}

// The edges boards i and j share.
void SharedEdges(std::size_t i, std::size_t j, const std::vector<std::vector<Flat>>& a,
                 const std::vector<std::vector<Flat>>& b, std::vector<Joint>& out) {
  for (const std::vector<Flat>& ca : a)
    for (std::size_t m = 0; m < ca.size(); ++m) {
      const Flat p = ca[m], q = ca[(m + 1) % ca.size()];
      const double length = std::hypot(q.x - p.x, q.y - p.y);
      if (length < kSame) continue;
      const Flat d{(q.x - p.x) / length, (q.y - p.y) / length};
      for (const std::vector<Flat>& cb : b)
        for (std::size_t n = 0; n < cb.size(); ++n) {
          const Flat r = cb[n], s = cb[(n + 1) % cb.size()];
          const auto off = [&](const Flat& x) { return std::fabs(d.x * (x.y - p.y) - d.y * (x.x - p.x)); };
          if (off(r) > kSame || off(s) > kSame) continue;
          const double tr = d.x * (r.x - p.x) + d.y * (r.y - p.y), ts = d.x * (s.x - p.x) + d.y * (s.y - p.y);
          const double t0 = std::max(0.0, std::min(tr, ts)), t1 = std::min(length, std::max(tr, ts));
          if (t1 - t0 < kSame) continue;
          // A joint has the boards on its two sides (edges of boards laid over each
          // other are no joint).
          const double tm = (t0 + t1) / 2;
          const Flat left{p.x + d.x * tm - d.y * kBeside, p.y + d.y * tm + d.x * kBeside};
          const Flat right{p.x + d.x * tm + d.y * kBeside, p.y + d.y * tm - d.x * kBeside};
          if (Inside(a, left) == Inside(b, left) || Inside(a, right) == Inside(b, right)) continue;
          out.push_back({i, j, {p.x + d.x * t0, p.y + d.y * t0}, {p.x + d.x * t1, p.y + d.y * t1}});
        }
    }
}

// Where no member of the element reaches the backing on both sides of the joint.
void CheckBacking(const House& house, const std::vector<MemberCorners>& corners, const std::vector<std::size_t>& members,
                  const Layer& layer, const std::vector<std::size_t>& boards, const Joint& j, const Limits& limits,
                  std::vector<Finding>& out) {
  const double length = std::hypot(j.q.x - j.p.x, j.q.y - j.p.y);
  const Flat d{(j.q.x - j.p.x) / length, (j.q.y - j.p.y) / length};
  const Frame& f = layer.frame;
  const Point3 along{f.x.x * d.x + f.y.x * d.y, f.x.y * d.x + f.y.y * d.y, f.x.z * d.x + f.y.z * d.y};
  const Point3 across{-f.x.x * d.y + f.y.x * d.x, -f.x.y * d.y + f.y.y * d.x, -f.x.z * d.y + f.y.z * d.x};
  const Point3 axes[3] = {along, across, f.normal};
  const Point3 origin = At(f, j.p.x, j.p.y, 0);
  std::vector<std::pair<double, double>> covered;
  for (const std::size_t i : members) {
    const Member& m = house.members[i];
    // Only members along the joint or square to it have their box for a body.
    const double a = std::fabs(Dot(m.axis, along)), c = std::fabs(Dot(m.axis, across));
    if (a < kAlong && c < kAlong) continue;
    const Extent e = ExtentOf(corners[i], origin, axes);
    if (e.lo[1] <= -limits.backing + kSame && e.hi[1] >= limits.backing - kSame) covered.emplace_back(e.lo[0], e.hi[0]);
  }
  for (const auto& [t0, t1] : Uncovered(covered, 0, length)) {
    Flat from{j.p.x + d.x * t0, j.p.y + d.y * t0}, to{j.p.x + d.x * t1, j.p.y + d.y * t1};
    // From the lower end (the left one of a level joint), as the millimetres read.
    const double fx = std::round(from.x * 1e3), tx = std::round(to.x * 1e3);
    if (tx < fx || (tx == fx && to.y < from.y)) std::swap(from, to);
    const std::string a = house.boards[boards[j.a]].id, b = house.boards[boards[j.b]].id;
    out.push_back({"joint", layer.element, std::min(a, b) + " " + std::max(a, b),
                   layer.type + " unbacked from " + Point(from) + " to " + Point(to)});
  }
}

// The narrowest part of the board where the layer is at least `narrow` wide, looked
// at in the middle of each cell of the grid its vertices span.
void CheckNarrow(const Board& board, const std::vector<std::vector<Flat>>& poly, const Layer& layer,
                 const Limits& limits, std::vector<Finding>& out) {
  const std::vector<std::vector<Flat>> area = Flatten(layer.contours);
  std::vector<double> xs, ys;
  for (const std::vector<Flat>& c : poly)
    for (const Flat& p : c) xs.push_back(p.x), ys.push_back(p.y);
  for (std::vector<double>* v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end(), [](double a, double b) { return b - a < kSame; }), v->end());
  }
  double narrowest = limits.narrow - kSame;
  Flat where;
  bool alongX = true, found = false;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
      const Flat p{(xs[i] + xs[i + 1]) / 2, (ys[k] + ys[k + 1]) / 2};
      for (bool x : {true, false}) {
        const double run = RunThrough(poly, p, x);
        if (run <= 0 || run >= narrowest || RunThrough(area, p, x) < limits.narrow - kSame) continue;
        narrowest = run, where = p, alongX = x, found = true;
      }
    }
  if (!found) return;
  char width[32];
  std::snprintf(width, sizeof width, "%.1f mm", narrowest * 1e3);
  out.push_back({"narrow", layer.element, board.id,
                 layer.type + " " + width + " across " + (alongX ? "x" : "y") + " at " + Point(where)});
}

// The long side of the layer's sheets: that of its longest board (a unit along x or
// y of the layer's plane), so that a piece cut shorter than it is wide keeps the
// sheet's way.
Flat SheetLongSide(const std::vector<std::vector<std::vector<Flat>>>& flat) {
  Flat along{1, 0};
  double longest = 0;
  for (const std::vector<std::vector<Flat>>& board : flat) {
    Flat lo, hi;
    Box(board, lo, hi);
    if (hi.x - lo.x > longest + kSame) longest = hi.x - lo.x, along = {1, 0};
    if (hi.y - lo.y > longest + kSame) longest = hi.y - lo.y, along = {0, 1};
  }
  return along;
}

// Whether the joint runs across the sheets' long side.
bool EndJoint(const Flat& sheet, const Joint& j) {
  const double length = std::hypot(j.q.x - j.p.x, j.q.y - j.p.y);
  return std::fabs((j.q.x - j.p.x) * sheet.x + (j.q.y - j.p.y) * sheet.y) / length < kAlong;
}

// End joints (across the sheets' long side) of neighbouring rows closer than the
// stagger: rows meet where one joint ends and the next begins.
void CheckStagger(const House& house, const Layer& layer, const std::vector<std::size_t>& boards, const Flat& sheet,
                  const std::vector<Joint>& joints, const Limits& limits, std::vector<Finding>& out) {
  struct End {
    Flat d;
    double s, t0, t1;
    const Joint* joint;
  };
  std::vector<End> ends;
  for (const Joint& j : joints) {
    const double length = std::hypot(j.q.x - j.p.x, j.q.y - j.p.y);
    Flat d{(j.q.x - j.p.x) / length, (j.q.y - j.p.y) / length};
    if (d.x < -kSame || (std::fabs(d.x) <= kSame && d.y < 0)) d = {-d.x, -d.y};
    if (!EndJoint(sheet, j)) continue;
    const double tp = d.x * j.p.x + d.y * j.p.y, tq = d.x * j.q.x + d.y * j.q.y;
    ends.push_back({d, d.x * j.p.y - d.y * j.p.x, std::min(tp, tq), std::max(tp, tq), &j});
  }
  for (std::size_t i = 0; i < ends.size(); ++i)
    for (std::size_t k = i + 1; k < ends.size(); ++k) {
      const End &a = ends[i], &b = ends[k];
      if (std::fabs(a.d.x * b.d.x + a.d.y * b.d.y) < kAlong) continue;
      const bool meet = std::fabs(a.t1 - b.t0) < kSame || std::fabs(b.t1 - a.t0) < kSame;
      if (!meet || std::fabs(a.s - b.s) >= limits.stagger) continue;
      std::set<std::string> ids;
      for (const Joint* j : {a.joint, b.joint})
        for (std::size_t board : {j->a, j->b}) ids.insert(house.boards[boards[board]].id);
      std::string list;
      for (const std::string& id : ids) list += (list.empty() ? "" : " ") + id;
      const double t = std::fabs(a.t1 - b.t0) < kSame ? a.t1 : a.t0;
      const Flat at{a.d.x * t - a.d.y * a.s, a.d.y * t + a.d.x * a.s};
      out.push_back({"stagger", layer.element, list,
                     layer.type + " end joints " + Mm(std::fabs(a.s - b.s)) + " mm apart at " + Point(at)});
    }
}

}  // namespace

void CheckBoards(const House& house, const std::vector<MemberCorners>& corners, const Limits& limits,
                 std::vector<Finding>& out) {
  // Each layer's sheets and each element's members, in the house's order, gathered once.
  std::vector<std::vector<std::size_t>> byLayer(house.layers.size());
  for (std::size_t b = 0; b < house.boards.size(); ++b) {
    const int l = house.boards[b].layer;
    if (l >= 0 && std::size_t(l) < byLayer.size() && !house.boards[b].insulation) byLayer[std::size_t(l)].push_back(b);
  }
  std::map<std::string, std::vector<std::size_t>> byElement;
  for (std::size_t m = 0; m < house.members.size(); ++m) byElement[house.members[m].element].push_back(m);
  const std::vector<std::size_t> none;
  for (std::size_t l = 0; l < house.layers.size(); ++l) {
    const Layer& layer = house.layers[l];
    const std::vector<std::size_t>& boards = byLayer[l];
    if (boards.empty()) continue;
    const auto found = byElement.find(layer.element);
    const std::vector<std::size_t>& members = found != byElement.end() ? found->second : none;
    std::vector<std::vector<std::vector<Flat>>> flat;
    for (std::size_t b : boards) flat.push_back(InLayer(house.boards[b], layer));
    std::vector<Joint> joints;
    for (std::size_t i = 0; i < boards.size(); ++i)
      for (std::size_t k = i + 1; k < boards.size(); ++k) SharedEdges(i, k, flat[i], flat[k], joints);
    const Flat sheet = SheetLongSide(flat);
    for (const Joint& j : joints)
      if (!(house.boards[boards[j.a]].tongued && house.boards[boards[j.b]].tongued && !EndJoint(sheet, j)))
        CheckBacking(house, corners, members, layer, boards, j, limits, out);
    for (std::size_t i = 0; i < boards.size(); ++i) CheckNarrow(house.boards[boards[i]], flat[i], layer, limits, out);
    if (std::fabs(layer.frame.normal.z) > kAlong) CheckStagger(house, layer, boards, sheet, joints, limits, out);
  }
}

}  // namespace housecheck
