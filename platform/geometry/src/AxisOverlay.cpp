// The overlay of two outlines whose edges are all axis-parallel, in doubles.
//
// Exactness: a horizontal edge and a vertical one cross at (x of the vertical,
// y of the horizontal), so every vertex of the overlay is made of input
// coordinates, and every decision below compares input coordinates with each
// other. No rounding happens anywhere; the result is the exact overlay's.
//
// The edges of both operands are cut at every vertex lying on them (crossings,
// touching corners, ends of collinear edges), and the pieces kept once each. The
// side labels of a piece come from a ray: a horizontal piece at height y starting
// at x0 sees, in the strip just right of x0, the operand's horizontal edges above
// y (the parity gives the face above) and those at y (which flip it below); a
// vertical piece the same way with the roles of x and y swapped. The half-open
// rule (lo <= x0 < hi) gives the parity of the strip right of x0 exactly.
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <stdexcept>
#include <tuple>

#include "Outline.hpp"

namespace pg {
namespace {

// An axis-parallel piece of a line: `at` is the fixed coordinate (y of a horizontal,
// x of a vertical), the piece runs from lo to hi (lo < hi) along the other one.
struct Span {
  double at, lo, hi;
  bool operator<(const Span& o) const { return std::tie(at, lo, hi) < std::tie(o.at, o.lo, o.hi); }
  bool operator==(const Span& o) const { return at == o.at && lo == o.lo && hi == o.hi; }
};

// A piece of the overlay with the labels of its two sides: `plus` on the side of the
// larger fixed coordinate, `minus` on the other.
struct Piece {
  Span span;
  unsigned char plus = 0, minus = 0;
};

// Headings of boundary edges, counter-clockwise from east.
enum Heading : int { kEast = 0, kNorth = 1, kWest = 2, kSouth = 3 };

struct Bound {
  double sx, sy, ex, ey;
  int heading;
  bool operator<(const Bound& o) const {
    return std::tie(sx, sy, heading) < std::tie(o.sx, o.sy, o.heading);
  }
};

using SpanList = std::pmr::vector<Span>;

// Memory for one overlay: its lists rarely outgrow this, so an operation on
// plank- or wall-sized outlines makes no allocation for them.
constexpr size_t kArenaBytes = 16384;
// Memory for reading one result's rings, on the stack for the same reason.
constexpr size_t kScratchBytes = 4096;

class AxisOverlay final : public Overlay {
 public:
  AxisOverlay(const Outline& a, const Outline& b)
      : arena_(buffer_, sizeof buffer_),
        h_{SpanList(&arena_), SpanList(&arena_)},
        v_{SpanList(&arena_), SpanList(&arena_)},
        hp_(&arena_),
        vp_(&arena_) {
    Collect(a, 0);
    Collect(b, 1);
    Split(h_, v_, hp_);
    Split(v_, h_, vp_);
    Label(hp_, h_);
    Label(vp_, v_);
  }

  bool Has(unsigned set) const override {
    for (const auto* list : {&hp_, &vp_})
      for (const Piece& p : *list)
        if (((set >> p.plus) & 1) != 0 || ((set >> p.minus) & 1) != 0) return true;
    return false;
  }

  std::vector<Contour> Rings(unsigned set) const override {
    alignas(std::max_align_t) std::byte scratch[kScratchBytes];
    std::pmr::monotonic_buffer_resource local(scratch, sizeof scratch);
    std::pmr::vector<Bound> bounds(&local);
    bounds.reserve(hp_.size() + vp_.size());
    for (const Piece& p : hp_) {
      const bool up = ((set >> p.plus) & 1) != 0, down = ((set >> p.minus) & 1) != 0;
      if (up == down) continue;
      const double y = p.span.at;
      // The region lies on the left: above for an edge heading east.
      if (up)
        bounds.push_back({p.span.lo, y, p.span.hi, y, kEast});
      else
        bounds.push_back({p.span.hi, y, p.span.lo, y, kWest});
    }
    for (const Piece& p : vp_) {
      const bool right = ((set >> p.plus) & 1) != 0, left = ((set >> p.minus) & 1) != 0;
      if (right == left) continue;
      const double x = p.span.at;
      if (left)
        bounds.push_back({x, p.span.lo, x, p.span.hi, kNorth});
      else
        bounds.push_back({x, p.span.hi, x, p.span.lo, kSouth});
    }
    std::sort(bounds.begin(), bounds.end());
    auto find = [&](double x, double y, int heading) -> size_t {
      const Bound key{x, y, 0, 0, heading};
      auto it = std::lower_bound(bounds.begin(), bounds.end(), key);
      if (it != bounds.end() && it->sx == x && it->sy == y && it->heading == heading)
        return size_t(it - bounds.begin());
      return bounds.size();
    };
    std::pmr::vector<bool> used(bounds.size(), false, &local);
    std::vector<Contour> rings;
    rings.reserve(kFewRings);
    for (size_t first = 0; first < bounds.size(); ++first) {
      if (used[first]) continue;
      Contour ring;
      ring.edges.reserve(bounds.size() - first);
      size_t cur = first;
      do {
        used[cur] = true;
        Edge e;
        e.x = bounds[cur].sx;
        e.y = bounds[cur].sy;
        ring.edges.push_back(e);
        // Runs stay cut at every overlay vertex, as the exact overlay leaves them:
        // the clean-up after decides which short edges go, the same for both.
        // The next edge bounds the same corner of the region: the sharpest left
        // turn, then straight on, then right. Rings touching at a corner stay apart.
        const Bound& b = bounds[cur];
        size_t next = bounds.size();
        for (int turn : {1, 0, 3}) {
          next = find(b.ex, b.ey, (b.heading + turn) % 4);
          if (next < bounds.size()) break;
        }
        if (next == bounds.size() || (used[next] && next != first))
          throw std::logic_error("axis overlay: boundary does not close");
        cur = next;
      } while (cur != first);
      rings.push_back(std::move(ring));
    }
    return rings;
  }

 private:
  void Collect(const Outline& o, int k) {
    for (const Contour& c : o.contours) {
      const size_t n = c.edges.size();
      for (size_t i = 0; i < n; ++i) {
        const Edge& e = c.edges[i];
        const Edge& next = c.edges[(i + 1) % n];
        if (e.y == next.y && e.x != next.x)
          h_[k].push_back({e.y, std::min(e.x, next.x), std::max(e.x, next.x)});
        else if (e.x == next.x && e.y != next.y)
          v_[k].push_back({e.x, std::min(e.y, next.y), std::max(e.y, next.y)});
      }
    }
  }

  // Cuts every span of `own` at the spans of `cross` through or ending on it and at
  // the ends of collinear spans of `own`; keeps each resulting piece once.
  void Split(const std::array<SpanList, 2>& own, const std::array<SpanList, 2>& cross,
             std::pmr::vector<Piece>& out) {
    std::pmr::vector<double> cuts(&arena_);
    for (const SpanList& list : own)
      for (const Span& s : list) {
        cuts.clear();
        cuts.push_back(s.lo);
        cuts.push_back(s.hi);
        for (const SpanList& cl : cross)
          for (const Span& c : cl)
            if (c.lo <= s.at && s.at <= c.hi && s.lo < c.at && c.at < s.hi) cuts.push_back(c.at);
        for (const SpanList& ol : own)
          for (const Span& t : ol) {
            if (t.at != s.at) continue;
            if (s.lo < t.lo && t.lo < s.hi) cuts.push_back(t.lo);
            if (s.lo < t.hi && t.hi < s.hi) cuts.push_back(t.hi);
          }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); ++i) out.push_back(Piece{{s.at, cuts[i], cuts[i + 1]}});
      }
    std::sort(out.begin(), out.end(), [](const Piece& p, const Piece& q) { return p.span < q.span; });
    out.erase(std::unique(out.begin(), out.end(), [](const Piece& p, const Piece& q) { return p.span == q.span; }),
              out.end());
  }

  // Side labels of every piece by the operands' parallel spans (see the head comment).
  static void Label(std::pmr::vector<Piece>& pieces, const std::array<SpanList, 2>& parallel) {
    for (Piece& p : pieces) {
      for (int k = 0; k < 2; ++k) {
        int beyond = 0, on = 0;
        for (const Span& s : parallel[k]) {
          if (!(s.lo <= p.span.lo && p.span.lo < s.hi)) continue;
          if (s.at > p.span.at)
            ++beyond;
          else if (s.at == p.span.at)
            ++on;
        }
        p.plus = static_cast<unsigned char>(p.plus | ((beyond & 1) << k));
        p.minus = static_cast<unsigned char>(p.minus | (((beyond + on) & 1) << k));
      }
    }
  }

  alignas(std::max_align_t) std::byte buffer_[kArenaBytes];
  std::pmr::monotonic_buffer_resource arena_;
  std::array<SpanList, 2> h_, v_;  // horizontal and vertical edges of each operand
  std::pmr::vector<Piece> hp_, vp_;
};

}  // namespace

BoolAnswer AxisBoolean(const Outline& a, const Outline& b, BoolKind kind, double eps) {
  const AxisOverlay overlay(a, b);  // on the stack, with its arena
  BoolAnswer answer = Decide(overlay, kind, eps);
  answer.axis = true;
  return answer;
}

}  // namespace pg
