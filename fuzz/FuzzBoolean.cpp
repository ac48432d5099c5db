// Polygon booleans on outlines from bytes. Input: one byte choosing the operation
// (its top bit: slanted walks), then the corner coordinates of two closed walks (a
// zero byte ends the first), each byte a coordinate on a small grid, so shared
// edges, touching corners, self-crossings and collinear overlaps are frequent.
// Axis-parallel walks step across, then up or down; slanted ones join their points
// directly. The straight path (the overlay in doubles, or the segment overlay)
// must give the circle-segment overlay's relation and pieces.
// With bit 6 of the first byte set, bytes after a second zero byte bring arcs: the
// second operand becomes a whole circle, an edge of the first a half-round arc, or
// both; where the arc overlay takes such a pair it must give the circle-segment
// overlay's answer bit for bit, every field of every edge.
// Each walk also goes to the convex shortcut of regularisation, held to the full path,
// and the operation through the library's entry point, its first operand kept
// prepared from a first run, must write what it wrote with nothing kept. Where the
// convex overlay takes the pair it must give the segment overlay's answer bit for
// bit, and a walk certified valid must regularise alike on either kernel.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "Outline.hpp"

namespace {

constexpr double kEps = 1e-5;

// A walk through (c0, c1), (c2, c1), (c2, c3), ... closed back to its start: every
// edge axis-parallel; quarter steps and a point moved by less than eps now and then.
// Slanted: through (c0, c1), (c2, c3), ... directly.
pg::Outline Walk(const uint8_t* data, size_t size, bool slanted) {
  pg::Contour c;
  double x = 0, y = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const double nx = (data[i] & 0x3F) / 4.0, ny = (data[i + 1] & 0x3F) / 4.0;
    const double jitter = (data[i] & 0x40) != 0 ? 4e-6 : 0;
    if (i == 0 || slanted) {
      x = nx + (i == 0 ? 0 : jitter), y = ny;
    } else {
      pg::Edge e;
      e.x = nx + jitter, e.y = y;
      c.edges.push_back(e);
      x = nx + jitter;
      y = ny;
    }
    pg::Edge e;
    e.x = x, e.y = y;
    c.edges.push_back(e);
  }
  if (c.edges.size() > 1 && !slanted) {  // back to the start: across, then down
    pg::Edge e;
    e.x = c.edges[0].x, e.y = c.edges.back().y;
    c.edges.push_back(e);
  }
  pg::Outline o;
  if (c.edges.size() >= 3) o.contours.push_back(c);
  return o;
}

// The convex shortcut of regularisation against the full path: whatever the
// shortcut takes as regular, the full path must leave unchanged.
void CheckConvexShortcut(const pg::Outline& o) {
  if (o.Empty()) return;
  struct Records {
    std::vector<PGEDGEEXT> edges;
    PGPOLYEXT desc{};
  } rec;
  for (const pg::Edge& e : o.contours[0].edges) {
    PGEDGEEXT r{};
    r.x = e.x, r.y = e.y, r.invlen = -1;
    rec.edges.push_back(r);
  }
  rec.edges.back().status = PGEdgeContourEnd;
  rec.desc.nEdges = int32_t(rec.edges.size());
  rec.desc.eps = kEps;
  rec.desc.owner = &rec;
  rec.desc.getEdge = [](const PGPOLYEXT* d, PGEDGEEXT* e, Int32 i) -> Int32 {
    const auto* r = static_cast<const Records*>(d->owner);
    if (i < 1 || size_t(i) > r->edges.size()) return 1;
    *e = r->edges[size_t(i) - 1];
    return 0;
  };
  if (!pg::PlainConvex(&rec.desc)) return;
  int written = 0;
  PGRESPOLYEXT res{&written, [](PGRESPOLYEXT* r, PGPOLYEXT** d) -> Int32 {
                     ++*static_cast<int*>(r->list);
                     static Records sink;
                     sink.desc.addEdge = [](PGPOLYEXT*, const PGEDGEEXT*) {};
                     *d = &sink.desc;
                     return 0;
                   }};
  pg::ForgetRegular();
  if (pg::MakeRegularFull(&rec.desc, &res) != 0 || written != 0) std::abort();
}

// A caller's polygon: edge records behind a descriptor.
struct Poly {
  std::vector<PGEDGEEXT> records;
  PGPOLYEXT desc{};

  explicit Poly(const pg::Outline& o) : Poly() {
    for (const pg::Contour& c : o.contours) {
      for (const pg::Edge& e : c.edges) {
        PGEDGEEXT r;
        std::memset(&r, 0, sizeof r);
        r.x = e.x, r.y = e.y, r.invlen = -1;
        records.push_back(r);
      }
      if (!records.empty()) records.back().status = PGEdgeContourEnd;
    }
    desc.nEdges = Int32(records.size());
  }
  Poly() {
    desc.eps = kEps;
    desc.owner = this;
    desc.getEdge = [](const PGPOLYEXT* d, PGEDGEEXT* e, Int32 i) -> Int32 {
      const auto* p = static_cast<const Poly*>(d->owner);
      if (i < 1 || size_t(i) > p->records.size()) return 1;
      *e = p->records[size_t(i) - 1];
      return 0;
    };
    desc.addEdge = [](PGPOLYEXT* d, const PGEDGEEXT* e) {
      auto* p = static_cast<Poly*>(d->owner);
      p->records.push_back(*e);
      if (!(e->status & PGEdgeSentinel)) p->desc.nEdges = Int32(p->records.size());
    };
  }
  Poly(const Poly&) = delete;
};

// Arcs from the bytes (see the head of the file): byte 0 picks what changes (bit 0:
// the second operand becomes a circle about (byte 1, byte 2) / 4 of radius
// (byte 3 & 31) / 4 + 1/4; bit 1: edge byte 4 of the first becomes a half-round arc
// about its middle, clockwise with bit 2).
void AddArcs(const uint8_t* data, size_t size, pg::Outline& a, pg::Outline& b) {
  constexpr double kPi = 3.14159265358979323846;
  if (size < 5) return;
  if ((data[0] & 1) != 0) {
    const double cx = data[1] / 4.0, cy = data[2] / 4.0, r = (data[3] & 31) / 4.0 + 0.25;
    pg::Edge e;
    e.x = cx + r, e.y = cy, e.arc = true, e.cx = cx, e.cy = cy, e.r = r, e.fi1 = 0, e.fi2 = 2 * kPi;
    e.sweep = pg::ArcSweep(e.fi1, e.fi2, false);
    b = pg::Outline{{pg::Contour{{e}}}};
  }
  if ((data[0] & 2) != 0 && !a.Empty()) {
    std::vector<pg::Edge>& edges = a.contours[0].edges;
    const size_t i = data[4] % edges.size();
    pg::Edge& e = edges[i];
    const pg::Edge& next = edges[(i + 1) % edges.size()];
    if (e.x == next.x && e.y == next.y) return;
    e.arc = true;
    e.cw = (data[0] & 4) != 0;
    e.cx = (e.x + next.x) / 2, e.cy = (e.y + next.y) / 2;
    e.r = std::hypot(e.x - e.cx, e.y - e.cy);
    e.fi1 = std::atan2(e.y - e.cy, e.x - e.cx);
    e.fi2 = std::atan2(next.y - e.cy, next.x - e.cx);
    e.sweep = pg::ArcSweep(e.fi1, e.fi2, e.cw);
  }
}

// The same relation and pieces, in order, every ring from the same point, its edges
// alike by `sameEdge`.
template <class SameEdge>
bool SameRings(const pg::BoolAnswer& p, const pg::BoolAnswer& q, SameEdge sameEdge) {
  if (p.relation != q.relation || p.pieces.size() != q.pieces.size()) return false;
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    const auto& c = p.pieces[i].contours;
    const auto& d = q.pieces[i].contours;
    if (c.size() != d.size()) return false;
    for (size_t k = 0; k < c.size(); ++k) {
      if (c[k].edges.size() != d[k].edges.size()) return false;
      for (size_t e = 0; e < c[k].edges.size(); ++e)
        if (!sameEdge(c[k].edges[e], d[k].edges[e])) return false;
    }
  }
  return true;
}

bool SameDouble(const double& a, const double& b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Every field of every edge of two answers the same.
bool SameBits(const pg::BoolAnswer& p, const pg::BoolAnswer& q) {
  return SameRings(p, q, [](const pg::Edge& u, const pg::Edge& v) {
    if (u.arc != v.arc || u.cw != v.cw) return false;
    for (auto field : {&pg::Edge::x, &pg::Edge::y, &pg::Edge::cx, &pg::Edge::cy, &pg::Edge::r, &pg::Edge::fi1,
                       &pg::Edge::fi2, &pg::Edge::sweep})
      if (!SameDouble(u.*field, v.*field)) return false;
    return true;
  });
}

// Error, relation and the records of every piece written.
struct Outcome {
  Int16 err = 0;
  Int32 relation = -1;
  std::vector<std::unique_ptr<Poly>> pieces;

  bool operator==(const Outcome& o) const {
    if (err != o.err || relation != o.relation || pieces.size() != o.pieces.size()) return false;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto& a = pieces[i]->records;
      const auto& b = o.pieces[i]->records;
      if (a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PGEDGEEXT)) != 0) return false;
    }
    return true;
  }
};

Outcome Operate(pg::BoolKind kind, const Poly& a, const Poly& b) {
  Outcome out;
  PGRESPOLYEXT res{&out.pieces, [](PGRESPOLYEXT* r, PGPOLYEXT** d) -> Int32 {
                     auto* list = static_cast<std::vector<std::unique_ptr<Poly>>*>(r->list);
                     list->push_back(std::make_unique<Poly>());
                     *d = &list->back()->desc;
                     return 0;
                   }};
  switch (kind) {
    case pg::BoolKind::Union:
      out.err = PGPolyUnionExt(&a.desc, &b.desc, &res, &out.relation);
      break;
    case pg::BoolKind::Intersection:
      out.err = PGPolyIntersectionExt(&a.desc, &b.desc, &res, &out.relation);
      break;
    case pg::BoolKind::Difference:
      out.err = PGPolyDifferenceExt(&a.desc, &b.desc, &res, &out.relation, nullptr);
      break;
  }
  return out;
}

// The operation with its first operand prepared afresh, then kept from that run.
void CheckPreparedOperand(pg::BoolKind kind, const pg::Outline& a, const pg::Outline& b) {
  if (a.Empty() || b.Empty()) return;
  const Poly pa(a), pb(b);
  pg::ForgetPrepared();
  const Outcome fresh = Operate(kind, pa, pb);
  const Outcome kept = Operate(kind, pa, pb);
  if (!(fresh == kept)) std::abort();
}

// The same relation and pieces, in order, every ring from the same point, every
// coordinate the same double.
bool SameAnswer(const pg::BoolAnswer& p, const pg::BoolAnswer& q) {
  return SameRings(p, q,
                   [](const pg::Edge& u, const pg::Edge& v) { return SameDouble(u.x, v.x) && SameDouble(u.y, v.y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 512) return 0;
  const pg::BoolKind kind = static_cast<pg::BoolKind>((data[0] & 0x7F) % 3);
  const bool slanted = (data[0] & 0x80) != 0;
  size_t split = 1;
  while (split < size && data[split] != 0) ++split;
  pg::Outline a = Walk(data + 1, split - 1, slanted);
  size_t end = size;
  if ((data[0] & 0x40) != 0 && split < size) {  // a second zero byte starts the arcs
    end = split + 1;
    while (end < size && data[end] != 0) ++end;
  }
  pg::Outline b = split < size ? Walk(data + split + 1, end - split - 1, slanted) : pg::Outline();
  if (end < size) AddArcs(data + end + 1, size - end - 1, a, b);
  CheckConvexShortcut(a);
  CheckConvexShortcut(b);
  CheckPreparedOperand(kind, a, b);
  pg::SnapAndClean({&a, &b}, kEps);
  if (a.Empty() || b.Empty()) return 0;
  try {
    const pg::BoolAnswer exact = pg::Boolean(a, b, kind, kEps, true);
    const pg::BoolAnswer fast = pg::Boolean(a, b, kind, kEps, false);
    if (fast.relation != exact.relation || fast.pieces.size() != exact.pieces.size()) std::abort();
    std::vector<bool> used(exact.pieces.size(), false);
    for (const pg::Outline& p : fast.pieces) {
      bool found = false;
      for (size_t j = 0; j < exact.pieces.size() && !found; ++j)
        if (!used[j] && pg::SameOutline(p, exact.pieces[j], 1e-9)) used[j] = found = true;
      if (!found) std::abort();
    }
    // The convex overlay, where it answers, gives the segment overlay's answer
    // double for double; a certified outline regularises alike on either kernel.
    if (const std::unique_ptr<pg::Overlay> convex = pg::MakeConvexOverlay(a, b)) {
      const std::unique_ptr<pg::Overlay> segments = pg::MakeStraightOverlay(a, b);
      if (!SameAnswer(pg::Decide(*convex, kind, kEps), pg::Decide(*segments, kind, kEps))) std::abort();
    }
    // The arc overlay, where it answers, gives the circle-segment overlay's answer
    // bit for bit.
    if (const std::unique_ptr<pg::Overlay> arcs = pg::MakeArcOverlay(a, b)) {
      const std::unique_ptr<pg::Overlay> circles = pg::MakeExactOverlay(a, b);
      if (!SameBits(pg::Decide(*arcs, kind, kEps), pg::Decide(*circles, kind, kEps))) std::abort();
    }
    for (const pg::Outline* o : {&a, &b}) {
      if (!pg::IsPlainValid(*o, 1e-9, 0)) continue;
      pg::BoolAnswer fast, exact;
      fast.pieces = pg::Regularise(*o, kEps);
      exact.pieces = pg::RegularisePlainExact(*o, kEps);
      if (!SameAnswer(fast, exact)) std::abort();
    }
  } catch (const std::exception&) {
    // The exact kernel refused the outline: the library reports PGErrGeneral.
  }
  return 0;
}
