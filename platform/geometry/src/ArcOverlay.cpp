// The overlay of two outlines with arcs whose boundaries cross a few times, without
// an arrangement: a plank's round end against a round cut, a drilling across a
// plank's edge.
//
// It answers only where it gives, ring for ring and double for double, what the
// circle-segment overlay gives (see ExactKernel.cpp), and leaves every other pair
// to it:
//  - Each operand is one contour, plainly simple (IsSimpleOutline) or one whole
//    circle, counter-clockwise: its region lies left of each of its edges.
//  - Every arc lies on a circle the exact overlay takes as it stands: the points it
//    defines the arc by (ArcDefiningPoints) lie exactly on the circle about the
//    edge's centre, at a squared distance that is a double. The exact overlay's
//    centre and squared radius are then these doubles.
//  - Arcs are cut into x-monotone pieces where the exact overlay cuts them: at the
//    circle's leftmost and rightmost points, by its rules.
//  - The boundaries cross properly: straight edges cross arcs, axis-parallel ones
//    also straight edges square to them, arcs cross arcs of other circles, and a
//    vertex of one operand may lie inside an edge of the other where the boundaries
//    cross. A slanted straight edge near a straight edge of the other operand, a
//    tangency, an overlap, or a crossing near the end of a piece or near another
//    crossing leaves the pair to the exact overlay.
//  - A crossing goes to doubles as the exact overlay writes it: a coordinate on an
//    axis-parallel edge is that edge's, any other the nearest double of its exact
//    value (a0 + a1 sqrt(r)), found by exact comparisons (expansion arithmetic, no
//    heap).
//  - The exact overlay reads a set's rings in the order its sweep made their edges
//    (see ConvexOverlay.cpp): by the smallest right end among their edges. That
//    order is read from the doubles only where it is certain.
#include <algorithm>
#include <array>
#include <cmath>

#include "Expansion.hpp"
#include "Outline.hpp"

namespace pg {

namespace {

using namespace expansion;

// Larger contours go to the exact overlay.
constexpr size_t kMaxEdges = 16;
// x-monotone pieces of one operand: a whole circle or an arc falls into four at most.
constexpr size_t kMaxCurves = 4 * kMaxEdges;
// Crossings inside one piece.
constexpr size_t kMaxCuts = 6;
// Points: both operands' vertices, the circles' cut points and the crossings.
constexpr size_t kMaxNodes = 4 * kMaxCurves;
// Pieces of edges between the points (each crossing splits an edge of either).
constexpr size_t kMaxPieces = 2 * kMaxNodes;
// Edges of the operands closer than this (but where neighbours meet) leave the
// pair to the exact overlay: the operand is not certified simple.
constexpr double kSimpleMargin = 1e-7;
// A crossing is located in doubles to within a few units in the last place of the
// coordinates; decisions nearer to a tie than this many times the largest
// coordinate are left to the exact overlay.
constexpr double kNear = 1e-11;
// Whole circles smaller than this go to the exact overlay (as IsSimpleOutline
// refuses smaller arcs).
constexpr double kMinRadius = 1e-4;
// Curves meeting at a smaller sine of their angle count as tangent.
constexpr double kTangentSine = 1e-8;

// Coordinates far from a building's (or zero) keep the products exact: the
// crossings of two circles take products of up to eight differences of
// coordinates, which neither overflow nor underflow within these bounds.
bool Tame(double v) { return v == 0 || (std::fabs(v) < 1e15 && std::fabs(v) > 1e-15); }

int Compare(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

Expansion SquaredDistance(double x, double y, double cx, double cy) {
  const Expansion dx = Diff(x, cx), dy = Diff(y, cy);
  Expansion s = Mul(dx, dx);
  Add(s, Mul(dy, dy));
  return s;
}

// a x b for vectors of expansions.
int CrossSign(const Expansion& ax, const Expansion& ay, const Expansion& bx, const Expansion& by) {
  const Expansion c = Cross(ax, by, ay, bx, -1);
  return c.full ? 2 : c.Sign();
}

struct Circle {
  double cx, cy, r2;
};

struct Node {
  double x, y;
  bool exactX, exactY;  // the coordinate is the exact value
  bool vertex;          // a point of an operand's curves (a double, exactly)
};

// An x-monotone piece of an operand's boundary, in contour order.
struct Curve {
  unsigned from, to;
  int circle;  // -1: straight
  bool cw;
};

// A crossing inside a curve: its node, its place along the curve, and whether the
// curve goes into the other operand there.
struct Cut {
  unsigned node;
  double key;
  bool in;
};

// A piece of a curve between two nodes with the face labels beside it (bit 0
// inside the first operand, bit 1 inside the second): on its left and its right.
struct Piece {
  unsigned from, to;
  int circle;
  bool cw;
  unsigned left, right;
};

struct Operand {
  std::array<Curve, kMaxCurves> curves;
  size_t count = 0;
  std::array<std::array<Cut, kMaxCuts>, kMaxCurves> cuts;
  std::array<unsigned, kMaxCurves> cutCount{};
  // A vertex crossing at the curve's end: -1 none, else whether the operand goes
  // into the other one there.
  std::array<int, kMaxCurves> endIn{};
};

class ArcOverlay final : public Overlay {
 public:
  ArcOverlay(const Outline& a, const Outline& b) : a_(a), b_(b) {}

  // False when the pair is not one this overlay answers alike.
  bool Build() {
    if (!AddOperand(a_, ops_[0]) || !AddOperand(b_, ops_[1]) || circleCount_ == 0) return false;
    double scale = 1;
    for (size_t i = 0; i < count_; ++i) scale = std::max({scale, std::fabs(nodes_[i].x), std::fabs(nodes_[i].y)});
    for (size_t i = 0; i < circleCount_; ++i)
      scale = std::max({scale, std::fabs(circles_[i].cx) + std::sqrt(circles_[i].r2),
                        std::fabs(circles_[i].cy) + std::sqrt(circles_[i].r2)});
    tol_ = kNear * scale;
    const size_t vertices = count_;
    for (int op = 0; op < 2; ++op)
      for (size_t v = 0; v < vertices; ++v)
        if (nodes_[v].vertex && owner_[v] == op && !VertexOnOther(op, unsigned(v))) return false;
    for (size_t i = 0; i < ops_[0].count; ++i)
      for (size_t j = 0; j < ops_[1].count; ++j)
        if (!CrossCurves(i, j)) return false;
    if (!PointsApart()) return false;
    bool crossed = false;
    for (int op = 0; op < 2; ++op) {
      bool any = false;
      if (!Walk(op, any)) return false;
      crossed = crossed || any;
    }
    if (!crossed) return false;
    for (unsigned set : kSets)
      if (!ReadRings(set, nullptr)) return false;
    return true;
  }

  bool Has(unsigned set) const override { return (set & (kOnlyFirst | kOnlySecond | kBoth)) != 0; }

  std::vector<Contour> Rings(unsigned set) const override {
    std::vector<Contour> rings;
    if (std::find(kSets.begin(), kSets.end(), set) != kSets.end()) {
      ReadRings(set, &rings);  // checked by Build
      return rings;
    }
    // A set with opposite corners at a crossing (both differences together) pinches
    // there: the exact overlay reads it.
    if (!other_) other_ = MakeExactOverlay(a_, b_);
    return other_->Rings(set);
  }

 private:
  // The sets whose boundary passes each crossing once.
  static constexpr std::array<unsigned, 6> kSets = {
      kBoth, kOnlyFirst, kOnlySecond, kOnlyFirst | kOnlySecond | kBoth, kOnlyFirst | kBoth, kOnlySecond | kBoth};

  bool AddNode(double x, double y, bool exactX, bool exactY, bool vertex, int op, unsigned& index) {
    // A zero the exact overlay computes may come out as either zero: a new point on
    // an axis goes there.
    if (count_ == kMaxNodes || (!vertex && (x == 0 || y == 0))) return false;
    nodes_[count_] = {x, y, exactX, exactY, vertex};
    owner_[count_] = op;
    index = unsigned(count_++);
    return true;
  }

  // The circle's index (one index per circle), or -1 when the points do not lie
  // exactly on the circle about (cx, cy) at a squared distance that is a double.
  int CircleThrough(double cx, double cy, const double (*pts)[2], size_t k) {
    // A centre on an axis may come out of the exact overlay as either zero.
    if (!Tame(cx) || !Tame(cy) || cx == 0 || cy == 0) return -1;
    const Expansion d0 = SquaredDistance(pts[0][0], pts[0][1], cx, cy);
    if (d0.full || d0.n != 1) return -1;
    const double r2 = d0.v[0];
    for (size_t i = 1; i < k; ++i) {
      Expansion d = SquaredDistance(pts[i][0], pts[i][1], cx, cy);
      Add(d, One(r2), -1);
      if (d.full || d.Sign() != 0) return -1;
    }
    for (size_t i = 0; i < circleCount_; ++i)
      if (circles_[i].cx == cx && circles_[i].cy == cy && circles_[i].r2 == r2) return int(i);
    if (circleCount_ == circles_.size()) return -1;
    circles_[circleCount_] = {cx, cy, r2};
    return int(circleCount_++);
  }

  bool AddCurve(Operand& o, unsigned from, unsigned to, int circle, bool cw) {
    if (o.count == kMaxCurves) return false;
    o.curves[o.count] = {from, to, circle, cw};
    o.cutCount[o.count] = 0;
    o.endIn[o.count] = -1;
    ++o.count;
    return true;
  }

  // A circular arc from s to t cut where the exact overlay makes it x-monotone: at
  // the circle's leftmost point going from its second quarter to its third, at the
  // rightmost going from the fourth to the first (counter-clockwise), unless the
  // arc ends there.
  bool AddArc(Operand& o, int op, unsigned s, unsigned t, int circle, bool cw) {
    const Circle& c = circles_[size_t(circle)];
    auto quarter = [&c](const Node& p) {
      const int sx = Compare(p.x, c.cx), sy = Compare(p.y, c.cy);
      if (sx > 0) return sy < 0 ? 3 : 0;
      if (sx < 0) return sy > 0 ? 1 : 2;
      return sy > 0 ? 1 : 3;
    };
    // The counter-clockwise run from src to trg.
    const Node& src = nodes_[cw ? t : s];
    const Node& trg = nodes_[cw ? s : t];
    int qs = quarter(src), qt = quarter(trg);
    int sides[2];  // -1 leftmost, +1 rightmost, in counter-clockwise order
    size_t n = 0;
    const bool monotone = qs == qt && (((qs == 0 || qs == 1) && src.x > trg.x) || ((qs == 2 || qs == 3) && src.x < trg.x));
    if (!monotone) {
      if (qt <= qs) qt += 4;
      for (; qs < qt; ++qs) {
        if (qs % 4 == 1 && (c.cx <= trg.x || c.cy != trg.y)) sides[n++] = -1;
        if (qs % 4 == 3 && (c.cx >= trg.x || c.cy != trg.y)) sides[n++] = 1;
        if (n == 2) break;
      }
    }
    if (cw && n == 2) std::swap(sides[0], sides[1]);
    unsigned at = s;
    for (size_t k = 0; k < n; ++k) {
      const double side = sides[k];
      double x = 0;
      bool exact = false;
      if (!NearestOneRoot(One(c.cx), One(side), One(c.r2), One(1), c.cx + side * std::sqrt(c.r2), x, exact))
        return false;
      unsigned cut;
      if (!AddNode(x, c.cy, exact, true, false, op, cut) || !AddCurve(o, at, cut, circle, cw)) return false;
      at = cut;
    }
    return AddCurve(o, at, t, circle, cw);
  }

  bool AddOperand(const Outline& outline, Operand& o) {
    const int op = &o == &ops_[0] ? 0 : 1;
    if (outline.contours.size() != 1) return false;
    const std::vector<Edge>& edges = outline.contours[0].edges;
    const size_t n = edges.size();
    if (n == 0 || n > kMaxEdges) return false;
    const bool circle = n == 1 && edges[0].arc && !edges[0].cw && edges[0].r >= kMinRadius;
    if (!circle && !IsSimpleOutline(outline, kSimpleMargin, kSimpleMargin)) return false;
    const unsigned first = unsigned(count_);
    for (const Edge& e : edges) {
      unsigned index;
      if (!Tame(e.x) || !Tame(e.y) || !AddNode(e.x, e.y, true, true, true, op, index)) return false;
    }
    for (size_t i = 0; i < n; ++i) {
      const Edge& e = edges[i];
      const Edge& next = edges[(i + 1) % n];
      const unsigned from = first + unsigned(i), to = first + unsigned((i + 1) % n);
      if (!e.arc) {
        if (e.x == next.x && e.y == next.y) continue;
        if (!AddCurve(o, from, to, -1, false)) return false;
        continue;
      }
      double pts[4][2];
      const size_t k = ArcDefiningPoints(e, next, pts);
      for (size_t p = 0; p < k; ++p)
        if (!Tame(pts[p][0]) || !Tame(pts[p][1])) return false;
      const int index = CircleThrough(e.cx, e.cy, pts, k);
      if (index < 0) return false;
      auto turn = [&pts](size_t i1, size_t i2, size_t i3) {
        return Orientation({pts[i1][0], pts[i1][1]}, {pts[i2][0], pts[i2][1]}, {pts[i3][0], pts[i3][1]});
      };
      if (k == 4) {  // two halves through the opposite point
        unsigned half;
        const int o1 = turn(0, 1, 2), o2 = turn(2, 3, 0);
        if (o1 == 0 || o2 == 0 || !AddNode(pts[2][0], pts[2][1], true, true, true, op, half)) return false;
        if (!AddArc(o, op, from, half, index, o1 < 0) || !AddArc(o, op, half, from, index, o2 < 0)) return false;
        continue;
      }
      const int o1 = turn(0, 1, 2);
      if (o1 == 0 || !AddArc(o, op, from, to, index, o1 < 0)) return false;
    }
    return o.count > 0;
  }

  // Where a piece runs: along x, or along y when it is a vertical segment.
  bool Vertical(const Curve& c) const { return c.circle < 0 && nodes_[c.from].x == nodes_[c.to].x; }
  double Key(const Curve& c, const Node& p) const { return Vertical(c) ? p.y : p.x; }
  // An arc piece on the upper half of its circle.
  bool Upper(const Curve& c) const { return (nodes_[c.from].x > nodes_[c.to].x) != c.cw; }

  // The direction of curve c at node p (on it) as exact vectors.
  void Tangent(const Curve& c, const Node& p, Expansion& tx, Expansion& ty) const {
    if (c.circle < 0) {
      tx = Diff(nodes_[c.to].x, nodes_[c.from].x);
      ty = Diff(nodes_[c.to].y, nodes_[c.from].y);
      return;
    }
    const Circle& k = circles_[size_t(c.circle)];
    const double sign = c.cw ? -1 : 1;
    tx = Diff(k.cy, p.y);
    ty = Diff(p.x, k.cx);
    if (sign < 0) {
      tx = Scale(tx, -1);
      ty = Scale(ty, -1);
    }
  }

  // The direction of curve c at (x, y) near it, in doubles.
  void TangentNear(const Curve& c, double x, double y, double& tx, double& ty) const {
    if (c.circle < 0) {
      tx = nodes_[c.to].x - nodes_[c.from].x;
      ty = nodes_[c.to].y - nodes_[c.from].y;
      return;
    }
    const Circle& k = circles_[size_t(c.circle)];
    const double sign = c.cw ? -1 : 1;
    tx = sign * (k.cy - y);
    ty = sign * (x - k.cx);
  }

  bool AddCut(int op, size_t curve, unsigned node, bool in) {
    Operand& o = ops_[op];
    unsigned& n = o.cutCount[curve];
    if (n == kMaxCuts) return false;
    o.cuts[curve][n++] = {node, Key(o.curves[curve], nodes_[node]), in};
    return true;
  }

  // Whether the vertex lies exactly on the curve, strictly between its ends; false
  // with `fail` set when that cannot be told.
  bool OnCurve(const Node& v, const Curve& c, bool& fail) const {
    const Node& f = nodes_[c.from];
    const Node& t = nodes_[c.to];
    if ((v.x == f.x && v.y == f.y) || (v.x == t.x && v.y == t.y)) {
      fail = true;  // a vertex on a vertex
      return false;
    }
    if (c.circle < 0) {
      if (v.x < std::min(f.x, t.x) || v.x > std::max(f.x, t.x) || v.y < std::min(f.y, t.y) ||
          v.y > std::max(f.y, t.y))
        return false;
      return Orientation({f.x, f.y}, {t.x, t.y}, {v.x, v.y}) == 0;
    }
    const Circle& k = circles_[size_t(c.circle)];
    Expansion d = SquaredDistance(v.x, v.y, k.cx, k.cy);
    Add(d, One(k.r2), -1);
    if (d.full) {
      fail = true;
      return false;
    }
    if (d.Sign() != 0) return false;
    if (Upper(c) ? v.y < k.cy : v.y > k.cy) return false;
    const double lo = std::min(f.x, t.x), hi = std::max(f.x, t.x);
    if (v.x < lo || v.x > hi) return false;
    if (v.x == lo || v.x == hi) fail = true;  // at an end cut from the circle, rounded
    return !fail;
  }

  // A vertex of operand `op` lying inside a curve of the other: the boundaries must
  // cross there (the vertex's curves on either side of the other's).
  bool VertexOnOther(int op, unsigned v) {
    const Operand& self = ops_[op];
    const Operand& other = ops_[1 - op];
    const Node& p = nodes_[v];
    for (size_t j = 0; j < other.count; ++j) {
      bool fail = false;
      if (!OnCurve(p, other.curves[j], fail)) {
        if (fail) return false;
        continue;
      }
      size_t in = self.count, out = self.count;
      for (size_t i = 0; i < self.count; ++i) {
        if (self.curves[i].to == v) in = i;
        if (self.curves[i].from == v) out = i;
      }
      if (in == self.count || out == self.count) return false;
      Expansion ox, oy, ix, iy, ux, uy;
      Tangent(other.curves[j], p, ox, oy);
      Tangent(self.curves[in], p, ix, iy);
      Tangent(self.curves[out], p, ux, uy);
      // Left of the other's curve is inside the other operand.
      const int before = -CrossSign(ox, oy, ix, iy), after = CrossSign(ox, oy, ux, uy);
      if (before == 0 || after == 0 || std::abs(before) == 2 || std::abs(after) == 2 || before == after)
        return false;  // touching, tangent, or not certain
      const bool goesIn = after > 0;
      ops_[op].endIn[in] = goesIn ? 1 : 0;
      if (!AddCut(1 - op, j, v, !goesIn)) return false;
    }
    return true;
  }

  // Where a crossing found in doubles at (x, y) lies against a curve: -1 outside,
  // 1 strictly inside, 0 too near an end to tell.
  int Place(const Curve& c, double x, double y) const {
    const Node& f = nodes_[c.from];
    const Node& t = nodes_[c.to];
    const bool vertical = Vertical(c);
    const double k = vertical ? y : x;
    const double lo = std::min(vertical ? f.y : f.x, vertical ? t.y : t.x);
    const double hi = std::max(vertical ? f.y : f.x, vertical ? t.y : t.x);
    if (k < lo - tol_ || k > hi + tol_) return -1;
    if (c.circle >= 0) {
      const double cy = circles_[size_t(c.circle)].cy;
      if (std::fabs(y - cy) <= tol_) return 0;
      if ((y > cy) != Upper(c)) return -1;
    }
    if (k > lo + tol_ && k < hi - tol_) return 1;
    return 0;
  }

  // Whether a vertex lies exactly on the line or circle curve c runs along.
  bool OnSupport(const Node& v, const Curve& c) const {
    if (c.circle < 0)
      return Orientation({nodes_[c.from].x, nodes_[c.from].y}, {nodes_[c.to].x, nodes_[c.to].y}, {v.x, v.y}) == 0;
    const Circle& k = circles_[size_t(c.circle)];
    Expansion d = SquaredDistance(v.x, v.y, k.cx, k.cy);
    Add(d, One(k.r2), -1);
    return !d.full && d.Sign() == 0;
  }

  // Whether the crossing of curves a and b found near (x, y) is a vertex of either
  // operand (VertexOnOther took it, or refused the pair): a vertex there lying on
  // both curves' line or circle.
  bool AtVertex(double x, double y, const Curve& a, const Curve& b) const {
    for (size_t i = 0; i < count_; ++i) {
      const Node& v = nodes_[i];
      if (v.vertex && std::fabs(v.x - x) <= tol_ && std::fabs(v.y - y) <= tol_ && OnSupport(v, a) && OnSupport(v, b))
        return true;
    }
    return false;
  }

  // One candidate crossing of curves i (first operand) and j (second): `rx`, `ry`
  // give its coordinates exactly as (p + q sqrt(d)) / s, or `fixedX` / `fixedY`
  // a coordinate that is a double.
  struct Exact {
    bool fixed;
    double value;
    Expansion p, q;
  };
  bool Candidate(size_t i, size_t j, double x, double y, const Exact& ex, const Exact& ey, const Expansion& d,
                 const Expansion& s) {
    const Curve& ca = ops_[0].curves[i];
    const Curve& cb = ops_[1].curves[j];
    const int pa = Place(ca, x, y), pb = Place(cb, x, y);
    if (pa < 0 || pb < 0) return true;
    if (pa == 0 || pb == 0) return AtVertex(x, y, ca, cb);  // a vertex crossing, or not certain
    double tax, tay, tbx, tby;
    TangentNear(ca, x, y, tax, tay);
    TangentNear(cb, x, y, tbx, tby);
    const double cross = tbx * tay - tby * tax;
    if (std::fabs(cross) <= kTangentSine * std::hypot(tax, tay) * std::hypot(tbx, tby)) return false;
    Node n{x, y, true, true, false};
    if (!ex.fixed && !NearestOneRoot(ex.p, ex.q, d, s, x, n.x, n.exactX)) return false;
    if (ex.fixed) n.x = ex.value;
    if (!ey.fixed && !NearestOneRoot(ey.p, ey.q, d, s, y, n.y, n.exactY)) return false;
    if (ey.fixed) n.y = ey.value;
    unsigned node;
    if (!AddNode(n.x, n.y, n.exactX, n.exactY, false, -1, node)) return false;
    // The first goes into the second where it turns to the second's left.
    const bool aIn = cross > 0;
    return AddCut(0, i, node, aIn) && AddCut(1, j, node, !aIn);
  }

  bool Box(const Curve& c, double& x0, double& y0, double& x1, double& y1) const {
    const Node& f = nodes_[c.from];
    const Node& t = nodes_[c.to];
    x0 = std::min(f.x, t.x), x1 = std::max(f.x, t.x);
    y0 = std::min(f.y, t.y), y1 = std::max(f.y, t.y);
    if (c.circle >= 0) {
      if (f.x == t.x) return false;
      const Circle& k = circles_[size_t(c.circle)];
      const double r = std::sqrt(k.r2);
      if (Upper(c))
        y1 = std::max(y1, k.cy + r);
      else
        y0 = std::min(y0, k.cy - r);
    }
    return true;
  }

  // The crossings of a slanted segment (curve i of the first operand or curve j of
  // the second) with the circle of the other. With the line a x + b y + c = 0 and
  // lf = a^2 + b^2, they are ((px + k b sqrt(disc)) / lf, (py - k a sqrt(disc)) / lf)
  // for k = -1, 1, where disc = lf r^2 - (a cx + b cy + c)^2 and (px, py) / lf is the
  // foot of the centre on the line; both coordinates go to their nearest doubles.
  bool CrossSlanted(size_t i, size_t j, const Curve& line, const Circle& k) {
    const Node& f = nodes_[line.from];
    const Node& t = nodes_[line.to];
    const Expansion a = Diff(t.y, f.y), b = Diff(f.x, t.x);
    Expansion c = Product(t.x, f.y);
    Add(c, Product(f.x, t.y), -1);
    Expansion lf = Mul(a, a);
    Add(lf, Mul(b, b));
    Expansion dist = Scale(a, k.cx);
    Add(dist, Scale(b, k.cy));
    Add(dist, c);
    Expansion disc = Scale(lf, k.r2);
    Add(disc, Mul(dist, dist), -1);
    Expansion aux = Scale(b, k.cx);
    Add(aux, Scale(a, k.cy), -1);
    Expansion px = Mul(aux, b);
    Add(px, Mul(a, c), -1);
    Expansion py = Mul(aux, a);
    Add(py, Mul(b, c));
    py = Scale(py, -1);
    if (disc.full || px.full || py.full || lf.full || lf.Sign() <= 0) return false;
    const int sg = disc.Sign();
    if (sg < 0) return true;
    if (sg == 0) return false;  // tangent
    const double root = std::sqrt(disc.Estimate()), le = lf.Estimate();
    const double ae = a.Estimate(), be = b.Estimate(), pxe = px.Estimate(), pye = py.Estimate();
    if (std::hypot(ae, be) * root / le <= 2 * tol_) return false;  // the two crossings too near
    for (double side : {-1.0, 1.0}) {
      const Exact ex{false, 0, px, Scale(b, side)};
      const Exact ey{false, 0, py, Scale(a, -side)};
      const double x = (pxe + side * be * root) / le, y = (pye - side * ae * root) / le;
      if (!Candidate(i, j, x, y, ex, ey, disc, lf)) return false;
    }
    return true;
  }

  // The crossings of curve i of the first operand and curve j of the second.
  bool CrossCurves(size_t i, size_t j) {
    const Curve& ca = ops_[0].curves[i];
    const Curve& cb = ops_[1].curves[j];
    double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    if (!Box(ca, ax0, ay0, ax1, ay1) || !Box(cb, bx0, by0, bx1, by1)) return false;
    if (ax0 > bx1 + tol_ || bx0 > ax1 + tol_ || ay0 > by1 + tol_ || by0 > ay1 + tol_) return true;
    const bool straightA = ca.circle < 0, straightB = cb.circle < 0;
    auto axis = [this](const Curve& c) {  // 1 horizontal, 2 vertical, 0 slanted
      const Node& f = nodes_[c.from];
      const Node& t = nodes_[c.to];
      return f.y == t.y ? 1 : (f.x == t.x ? 2 : 0);
    };
    if (straightA && straightB) {
      const int sa = axis(ca), sb = axis(cb);
      if (sa == 0 || sb == 0 || sa == sb) return false;  // slanted, or on parallel lines this near
      const Curve& h = sa == 1 ? ca : cb;
      const Curve& v = sa == 1 ? cb : ca;
      const double x = nodes_[v.from].x, y = nodes_[h.from].y;
      const double hx0 = std::min(nodes_[h.from].x, nodes_[h.to].x), hx1 = std::max(nodes_[h.from].x, nodes_[h.to].x);
      const double vy0 = std::min(nodes_[v.from].y, nodes_[v.to].y), vy1 = std::max(nodes_[v.from].y, nodes_[v.to].y);
      if (x < hx0 || x > hx1 || y < vy0 || y > vy1) return true;
      if (x == hx0 || x == hx1 || y == vy0 || y == vy1) return true;  // at a vertex: VertexOnOther
      unsigned node;
      if (!AddNode(x, y, true, true, false, -1, node)) return false;
      double tax, tay, tbx, tby;
      TangentNear(ca, x, y, tax, tay);
      TangentNear(cb, x, y, tbx, tby);
      const bool aIn = tbx * tay - tby * tax > 0;  // axis directions: exact
      return AddCut(0, i, node, aIn) && AddCut(1, j, node, !aIn);
    }
    if (straightA || straightB) {
      const Curve& line = straightA ? ca : cb;
      const Curve& arc = straightA ? cb : ca;
      const int kind = axis(line);
      const Circle& k = circles_[size_t(arc.circle)];
      if (kind == 0) return CrossSlanted(i, j, line, k);
      const bool horizontal = kind == 1;
      const double at = horizontal ? nodes_[line.from].y : nodes_[line.from].x;
      const double c0 = horizontal ? k.cx : k.cy, c1 = horizontal ? k.cy : k.cx;
      // The line at `at` meets the circle at c0 -+ sqrt(d) along it.
      const Expansion off = Diff(at, c1);
      Expansion d = One(k.r2);
      Add(d, Mul(off, off), -1);
      if (d.full) return false;
      const int sd = d.Sign();
      if (sd < 0) return true;
      if (sd == 0) return false;  // tangent
      const double root = std::sqrt(d.Estimate());
      if (root <= 2 * tol_) return false;
      for (double side : {-1.0, 1.0}) {
        const double along = c0 + side * root;
        Exact fixedAt{true, at, {}, {}};
        Exact moving{false, 0, One(c0), One(side)};
        const double x = horizontal ? along : at, y = horizontal ? at : along;
        if (!Candidate(i, j, x, y, horizontal ? moving : fixedAt, horizontal ? fixedAt : moving, d, One(1)))
          return false;
      }
      return true;
    }
    if (ca.circle == cb.circle) return false;  // arcs of one circle this near
    const Circle& k1 = circles_[size_t(ca.circle)];
    const Circle& k2 = circles_[size_t(cb.circle)];
    const Expansion dx = Diff(k2.cx, k1.cx), dy = Diff(k2.cy, k1.cy), dr = Diff(k1.r2, k2.r2);
    Expansion sd = Mul(dx, dx);
    Add(sd, Mul(dy, dy));
    Expansion disc = Scale(Mul(sd, Sum(k1.r2, k2.r2)), 2);
    Add(disc, Mul(dr, dr), -1);
    Add(disc, Mul(sd, sd), -1);
    if (disc.full || sd.Sign() <= 0) return false;
    const int sg = disc.Sign();
    if (sg < 0) return true;
    if (sg == 0) return false;  // tangent
    // The crossings ((x1 + x2) sd + dx dr -+ dy sqrt(disc), (y1 + y2) sd + dy dr +- dx sqrt(disc)) / (2 sd).
    Expansion px = Mul(Sum(k1.cx, k2.cx), sd);
    Add(px, Mul(dx, dr));
    Expansion py = Mul(Sum(k1.cy, k2.cy), sd);
    Add(py, Mul(dy, dr));
    const Expansion s = Scale(sd, 2);
    if (px.full || py.full || s.full) return false;
    const double root = std::sqrt(disc.Estimate()), se = s.Estimate();
    const double pxe = px.Estimate(), pye = py.Estimate(), dxe = dx.Estimate(), dye = dy.Estimate();
    if (std::hypot(dxe, dye) * root / se <= 2 * tol_) return false;  // the two crossings too near
    for (double side : {-1.0, 1.0}) {
      const Exact ex{false, 0, px, Scale(dy, side)};
      const Exact ey{false, 0, py, Scale(dx, -side)};
      const double x = (pxe + side * dye * root) / se, y = (pye - side * dxe * root) / se;
      if (!Candidate(i, j, x, y, ex, ey, disc, s)) return false;
    }
    return true;
  }

  // Pieces along each curve of operand `op`, labelled: inside the other operand
  // after a way in. `crossed`: whether the contour meets the other at all.
  bool Walk(int op, bool& crossed) {
    Operand& o = ops_[op];
    const unsigned self = op == 0 ? 1u : 2u;
    // Crossings along each curve in its direction, strictly inside it and apart.
    for (size_t i = 0; i < o.count; ++i) {
      const Curve& c = o.curves[i];
      auto* cuts = o.cuts[i].data();
      const unsigned n = o.cutCount[i];
      const double k0 = Key(c, nodes_[c.from]), k1 = Key(c, nodes_[c.to]);
      const bool up = k0 < k1;
      std::sort(cuts, cuts + n, [up](const Cut& p, const Cut& q) { return up ? p.key < q.key : p.key > q.key; });
      for (unsigned k = 0; k < n; ++k) {
        if (!(std::min(k0, k1) < cuts[k].key && cuts[k].key < std::max(k0, k1))) return false;
        if (k > 0 && cuts[k].key == cuts[k - 1].key) return false;
      }
    }
    // Where the contour starts: outside the other when its first event goes in.
    int first = -1;
    for (size_t i = 0; i < o.count && first < 0; ++i) {
      if (o.cutCount[i] > 0)
        first = o.cuts[i][0].in ? 1 : 0;
      else if (o.endIn[i] >= 0)
        first = o.endIn[i];
    }
    if (first < 0) return true;  // the contour meets the other nowhere
    crossed = true;
    bool inside = first == 0;
    const bool start = inside;
    for (size_t i = 0; i < o.count; ++i) {
      const Curve& c = o.curves[i];
      unsigned at = c.from;
      for (unsigned k = 0; k < o.cutCount[i]; ++k) {
        const Cut& cut = o.cuts[i][k];
        if (cut.in == inside) return false;  // crossings must alternate
        if (!AddPiece(at, cut.node, c, self, inside)) return false;
        at = cut.node;
        inside = cut.in;
      }
      if (!AddPiece(at, c.to, c, self, inside)) return false;
      if (o.endIn[i] >= 0) {
        if ((o.endIn[i] == 1) == inside) return false;
        inside = o.endIn[i] == 1;
      }
    }
    return inside == start;
  }

  bool AddPiece(unsigned from, unsigned to, const Curve& c, unsigned self, bool insideOther) {
    if (pieceCount_ == kMaxPieces) return false;
    const unsigned other = 3u ^ self;
    // On the left the operand itself, with the other where the piece runs inside it.
    pieces_[pieceCount_++] = {from, to, c.circle, c.cw, insideOther ? 3u : self, insideOther ? other : 0u};
    return true;
  }

  static bool Less(const Node& u, const Node& v) { return u.x != v.x ? u.x < v.x : u.y < v.y; }

  // Orders of the points in doubles are their exact orders: no two points are the
  // same, and points with the same x (or the same x and y) have it exactly.
  bool PointsApart() const {
    unsigned order[kMaxNodes];
    for (size_t i = 0; i < count_; ++i) order[i] = unsigned(i);
    std::sort(order, order + count_, [&](unsigned i, unsigned j) { return Less(nodes_[i], nodes_[j]); });
    for (size_t k = 0; k + 1 < count_; ++k) {
      const Node& u = nodes_[order[k]];
      const Node& v = nodes_[order[k + 1]];
      if (u.x != v.x) continue;
      if (!u.exactX || !v.exactX) return false;
      if (u.y == v.y) return false;
    }
    return true;
  }

  // The rings of a set into `rings`, or with null only whether they can be read:
  // one boundary piece leaves every node they pass.
  bool ReadRings(unsigned set, std::vector<Contour>* rings) const {
    auto in = [set](unsigned label) { return ((set >> label) & 1) != 0; };
    constexpr unsigned kNone = ~0u;
    // Boundary pieces (region on the left) by the node they leave.
    unsigned piece[kMaxPieces], out[kMaxNodes];
    bool reversed[kMaxPieces];
    std::fill(out, out + count_, kNone);
    size_t n = 0;
    for (size_t k = 0; k < pieceCount_; ++k) {
      const Piece& pc = pieces_[k];
      bool rev;
      if (in(pc.left) && !in(pc.right))
        rev = false;
      else if (in(pc.right) && !in(pc.left))
        rev = true;
      else
        continue;
      const unsigned f = rev ? pc.to : pc.from;
      if (out[f] != kNone) return false;
      out[f] = unsigned(n);
      piece[n] = unsigned(k);
      reversed[n] = rev;
      ++n;
    }
    auto from = [&](size_t h) { return reversed[h] ? pieces_[piece[h]].to : pieces_[piece[h]].from; };
    auto to = [&](size_t h) { return reversed[h] ? pieces_[piece[h]].from : pieces_[piece[h]].to; };
    struct Ring {
      unsigned first, length;
      Node key;
    };
    Ring found[kMaxPieces];
    size_t ringCount = 0;
    bool done[kMaxPieces] = {};
    for (size_t h = 0; h < n; ++h) {
      if (done[h]) continue;
      Ring& ring = found[ringCount++];
      ring = {unsigned(h), 0, {}};
      size_t cur = h;
      do {
        if (done[cur] || out[to(cur)] == kNone) return false;
        done[cur] = true;
        const Node& s = nodes_[from(cur)];
        const Node& e = nodes_[to(cur)];
        const Node& right = Less(s, e) ? e : s;
        if (ring.length++ == 0 || Less(right, ring.key)) ring.key = right;
        cur = out[to(cur)];
      } while (cur != h);
    }
    if (rings == nullptr) return true;
    std::sort(found, found + ringCount, [](const Ring& r, const Ring& s) { return Less(r.key, s.key); });
    rings->reserve(std::max(ringCount, kFewRings));
    for (size_t r = 0; r < ringCount; ++r) {
      Contour c;
      c.edges.reserve(found[r].length);
      size_t cur = found[r].first;
      do {
        const Piece& pc = pieces_[piece[cur]];
        const Node& s = nodes_[from(cur)];
        if (pc.circle < 0) {
          Edge edge;
          edge.x = s.x;
          edge.y = s.y;
          c.edges.push_back(edge);
        } else {
          const Node& e = nodes_[to(cur)];
          const Circle& k = circles_[size_t(pc.circle)];
          c.edges.push_back(ArcPieceEdge(s.x, s.y, e.x, e.y, k.cx, k.cy, k.r2, pc.cw != reversed[cur]));
        }
        cur = out[to(cur)];
      } while (cur != found[r].first);
      rings->push_back(std::move(c));
    }
    return true;
  }

  const Outline& a_;
  const Outline& b_;
  double tol_ = 0;
  std::array<Operand, 2> ops_;
  std::array<Node, kMaxNodes> nodes_;
  std::array<int, kMaxNodes> owner_;  // the operand a node is a vertex of, or -1
  size_t count_ = 0;
  std::array<Circle, 2 * kMaxEdges> circles_;
  size_t circleCount_ = 0;
  std::array<Piece, kMaxPieces> pieces_;
  size_t pieceCount_ = 0;
  mutable std::unique_ptr<Overlay> other_;
};

}  // namespace

std::unique_ptr<Overlay> MakeArcOverlay(const Outline& a, const Outline& b) {
  auto overlay = std::make_unique<ArcOverlay>(a, b);
  if (!overlay->Build()) return nullptr;
  return overlay;
}

}  // namespace pg
