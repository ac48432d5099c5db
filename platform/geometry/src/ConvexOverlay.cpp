// The overlay of two convex straight outlines whose boundaries cross, without an
// arrangement: a plank turned across another, a section against a turned face.
//
// It answers only where it gives, ring for ring and double for double, what the
// segment overlay gives (see ExactKernel.cpp), and leaves every other pair to it:
//  - Each operand is one straight contour, counter-clockwise and strictly convex,
//    and the boundaries cross properly: no vertex of one lies on the line of an
//    edge of the other where their boxes meet, at least one pair of edges crosses.
//    Then every edge meets the other outline's boundary at most twice, where it
//    goes in and where it comes out, and the pieces follow from orientations alone
//    (the filtered exact test below).
//  - A crossing goes to doubles as the segment overlay rounds it: its exact value
//    when that is a double, else the middle of the two doubles around it, as
//    computed in doubles. The two doubles are found by exact comparisons of the
//    quotient with candidates (expansion arithmetic, no heap).
//  - The segment overlay reads a set's rings in the order its arrangement made
//    their edges: one after the other as the sweep passes the edges' right (larger
//    by x, then y) ends. Rings of one set share no vertex here, so they come
//    ordered by the smallest right end among their edges. That order is read from
//    the doubles only where it is certain: two points with the same x where one is
//    rounded, or two points the same, leave the pair to the segment overlay.
// Where each ring begins does not matter: results are rotated to their lowest
// point before clean-up.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "Expansion.hpp"
#include "Outline.hpp"

namespace pg {

namespace {

// Larger contours go to the segment overlay.
constexpr size_t kMaxEdges = 32;
// Points of both outlines and their crossings (two per edge at most).
constexpr size_t kMaxNodes = 4 * kMaxEdges;
// Pieces of edges between them (each crossing splits an edge of either).
constexpr size_t kMaxPieces = 2 * kMaxNodes;

using namespace expansion;

// The crossing of the lines through p, q and r, s (not parallel) in doubles.
bool Crossing(const P& p, const P& q, const P& r, const P& s, P& out, bool& xDouble, bool& yDouble) {
  const Expansion dpx = Diff(p.x, q.x), dpy = Diff(p.y, q.y);
  const Expansion drx = Diff(r.x, s.x), dry = Diff(r.y, s.y);
  Expansion cp = Product(p.x, q.y), cr = Product(r.x, s.y);
  Add(cp, Product(p.y, q.x), -1);
  Add(cr, Product(r.y, s.x), -1);
  const Expansion d = Cross(dpx, dry, dpy, drx, -1);
  const Expansion nx = Cross(cp, drx, dpx, cr, -1);
  const Expansion ny = Cross(cp, dry, dpy, cr, -1);
  return RoundQuotient(nx, d, out.x, xDouble) && RoundQuotient(ny, d, out.y, yDouble);
}

// Coordinates far from a building's (or zero) keep the products above exact.
bool Tame(double v) { return v == 0 || (std::fabs(v) < 1e100 && std::fabs(v) > 1e-100); }

// Points of one straight contour, when it is strictly convex and counter-clockwise.
bool ConvexRing(const Outline& o, P* pts, size_t& n) {
  if (o.contours.size() != 1) return false;
  const std::vector<Edge>& edges = o.contours[0].edges;
  n = edges.size();
  if (n < 3 || n > kMaxEdges) return false;
  for (size_t i = 0; i < n; ++i) {
    if (edges[i].arc || !Tame(edges[i].x) || !Tame(edges[i].y)) return false;
    pts[i] = {edges[i].x, edges[i].y};
  }
  // Every turn to the left and the points going up (by x, then y) and back down
  // once: a convex contour run round once.
  int changes = 0;
  for (size_t i = 0; i < n; ++i) {
    const P& a = pts[(i + n - 1) % n];
    const P& b = pts[i];
    const P& c = pts[(i + 1) % n];
    if (Orientation(a, b, c) <= 0) return false;
    auto less = [](const P& u, const P& v) { return u.x != v.x ? u.x < v.x : u.y < v.y; };
    if (less(a, b) != less(b, c)) ++changes;
  }
  return changes == 2;
}

bool BoxesMeet(const P& a, const P& b, const P& c, const P& d) {
  return std::max(a.x, b.x) >= std::min(c.x, d.x) && std::max(c.x, d.x) >= std::min(a.x, b.x) &&
         std::max(a.y, b.y) >= std::min(c.y, d.y) && std::max(c.y, d.y) >= std::min(a.y, b.y);
}

// Face labels beside a piece of edge (bit 0 inside the first operand, bit 1 inside
// the second): on its left and on its right.
struct Piece {
  unsigned from, to;
  unsigned left, right;
};

class ConvexOverlay final : public Overlay {
 public:
  ConvexOverlay(const Outline& a, const Outline& b) : a_(a), b_(b) {}

  // False when the pair is not one this overlay answers alike.
  bool Build() {
    size_t na = 0, nb = 0;
    P pa[kMaxEdges], pb[kMaxEdges];
    if (!ConvexRing(a_, pa, na) || !ConvexRing(b_, pb, nb)) return false;
    for (size_t i = 0; i < na; ++i) AddNode(pa[i], true, true);
    for (size_t j = 0; j < nb; ++j) AddNode(pb[j], true, true);
    // Crossings along each edge of either: the node and whether the edge goes in
    // there (else it comes out).
    struct Cut {
      unsigned node;
      bool in;
    };
    std::array<std::array<Cut, 2>, kMaxEdges> cutsA{}, cutsB{};
    std::array<unsigned, kMaxEdges> countA{}, countB{};
    for (size_t i = 0; i < na; ++i) {
      const P& p = pa[i];
      const P& q = pa[(i + 1) % na];
      for (size_t j = 0; j < nb; ++j) {
        const P& r = pb[j];
        const P& s = pb[(j + 1) % nb];
        if (!BoxesMeet(p, q, r, s)) continue;
        const int o1 = Orientation(p, q, r), o2 = Orientation(p, q, s);
        const int o3 = Orientation(r, s, p), o4 = Orientation(r, s, q);
        if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) return false;  // touching, or nearly
        if (o1 == o2 || o3 == o4) continue;
        if (countA[i] == 2 || countB[j] == 2) return false;
        P x;
        bool xd = false, yd = false;
        if (!Crossing(p, q, r, s, x, xd, yd)) return false;
        const unsigned node = AddNode(x, xd, yd);
        // The first's edge goes into the second where it starts on the right of
        // the second's edge (the second runs counter-clockwise), and so on.
        cutsA[i][countA[i]++] = {node, o3 < 0};
        cutsB[j][countB[j]++] = {node, o1 < 0};
      }
    }
    size_t crossings = 0;
    for (size_t i = 0; i < na; ++i) crossings += countA[i];
    if (crossings == 0) return false;
    if (!PointsApart()) return false;
    // Pieces along each contour: inside the other operand after a way in.
    auto pieces = [&](size_t n, size_t base, const auto& cuts, const auto& counts, unsigned self) {
      // Where the contour starts: outside when its first crossing goes in (of two
      // on one edge the first goes in).
      bool inside = false;
      for (size_t i = 0; i < n; ++i)
        if (counts[i] > 0) {
          inside = counts[i] == 1 && !cuts[i][0].in;
          break;
        }
      const bool start = inside;
      for (size_t i = 0; i < n; ++i) {
        unsigned at = unsigned(base + i);
        // Two crossings on one edge: in first, then out.
        Cut order[2] = {cuts[i][0], cuts[i][1]};
        if (counts[i] == 2) {
          if (order[0].in == order[1].in) return false;
          if (!order[0].in) std::swap(order[0], order[1]);
        }
        for (unsigned k = 0; k < counts[i]; ++k) {
          if (order[k].in == inside) return false;  // crossings must alternate
          AddPiece(at, order[k].node, self, inside);
          at = order[k].node;
          inside = order[k].in;
        }
        AddPiece(at, unsigned(base + (i + 1) % n), self, inside);
      }
      return inside == start;
    };
    if (!pieces(na, 0, cutsA, countA, 1) || !pieces(nb, na, cutsB, countB, 2)) return false;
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
    // there: the segment overlay reads it.
    if (!other_) other_ = MakeStraightOverlay(a_, b_);
    return other_->Rings(set);
  }

 private:
  // The sets whose boundary passes each crossing once.
  static constexpr std::array<unsigned, 6> kSets = {
      kBoth, kOnlyFirst, kOnlySecond, kOnlyFirst | kOnlySecond | kBoth, kOnlyFirst | kBoth, kOnlySecond | kBoth};

  unsigned AddNode(const P& p, bool xDouble, bool yDouble) {
    nodes_[count_] = {p, xDouble && yDouble ? 3u : (xDouble ? 1u : (yDouble ? 2u : 0u))};
    return unsigned(count_++);
  }

  void AddPiece(unsigned from, unsigned to, unsigned self, bool insideOther) {
    const unsigned other = 3u ^ self;
    // On the left the operand itself, with the other where the piece runs inside it.
    pieces_[pieceCount_++] = {from, to, insideOther ? 3u : self, insideOther ? other : 0u};
  }

  static bool Less(const P& u, const P& v) { return u.x != v.x ? u.x < v.x : u.y < v.y; }

  // Orders of the points in doubles are their exact orders: no two points are the
  // same, and points with the same x (or the same x and y) have it exactly.
  bool PointsApart() const {
    unsigned order[kMaxNodes];
    for (size_t i = 0; i < count_; ++i) order[i] = unsigned(i);
    std::sort(order, order + count_, [&](unsigned i, unsigned j) { return Less(nodes_[i].p, nodes_[j].p); });
    for (size_t k = 0; k + 1 < count_; ++k) {
      const Node& u = nodes_[order[k]];
      const Node& v = nodes_[order[k + 1]];
      if (u.p.x != v.p.x) continue;
      if ((u.exact & 1) == 0 || (v.exact & 1) == 0) return false;
      if (u.p.y == v.p.y) return false;
    }
    return true;
  }

  // The rings of a set into `rings`, or with null only whether they can be read:
  // one boundary halfedge leaves every node they pass.
  bool ReadRings(unsigned set, std::vector<Contour>* rings) const {
    auto in = [set](unsigned label) { return ((set >> label) & 1) != 0; };
    // Boundary halfedges (region on the left) by the node they leave.
    constexpr unsigned kNone = ~0u;
    unsigned from[kMaxPieces], to[kMaxPieces], out[kMaxNodes];
    std::fill(out, out + count_, kNone);
    size_t n = 0;
    for (size_t k = 0; k < pieceCount_; ++k) {
      const Piece& pc = pieces_[k];
      unsigned f, t;
      if (in(pc.left) && !in(pc.right)) {
        f = pc.from;
        t = pc.to;
      } else if (in(pc.right) && !in(pc.left)) {
        f = pc.to;
        t = pc.from;
      } else {
        continue;
      }
      if (out[f] != kNone) return false;
      out[f] = unsigned(n);
      from[n] = f;
      to[n] = t;
      ++n;
    }
    // Each ring: its first halfedge, its length and its key.
    struct Ring {
      unsigned first, length;
      P key;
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
        if (done[cur] || out[to[cur]] == kNone) return false;
        done[cur] = true;
        const P& s = nodes_[from[cur]].p;
        const P& e = nodes_[to[cur]].p;
        const P& right = Less(s, e) ? e : s;
        if (ring.length++ == 0 || Less(right, ring.key)) ring.key = right;
        cur = out[to[cur]];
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
        Edge edge;
        edge.x = nodes_[from[cur]].p.x;
        edge.y = nodes_[from[cur]].p.y;
        c.edges.push_back(edge);
        cur = out[to[cur]];
      } while (cur != found[r].first);
      rings->push_back(std::move(c));
    }
    return true;
  }

  struct Node {
    P p;
    unsigned exact;  // bit 0: x is the exact value, bit 1: y is
  };

  const Outline& a_;
  const Outline& b_;
  std::array<Node, kMaxNodes> nodes_;
  size_t count_ = 0;
  std::array<Piece, kMaxPieces> pieces_;
  size_t pieceCount_ = 0;
  mutable std::unique_ptr<Overlay> other_;
};

}  // namespace

std::unique_ptr<Overlay> MakeConvexOverlay(const Outline& a, const Outline& b) {
  auto overlay = std::make_unique<ConvexOverlay>(a, b);
  if (!overlay->Build()) return nullptr;
  return overlay;
}

}  // namespace pg
