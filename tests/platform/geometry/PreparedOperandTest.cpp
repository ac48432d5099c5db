// Booleans against one first operand, kept prepared between operations, against
// the same booleans with nothing kept: the same records, byte for byte, and the
// same relation, on every path (axis-parallel, straight, arcs) and where the
// second operand snaps onto the first, also once the memo was full and the first
// operand had to be prepared again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Outline.hpp"

namespace {

constexpr double kEps = 1e-5;
constexpr double kPi = 3.14159265358979323846;

// A caller's polygon: edge records behind a descriptor.
struct Poly {
  std::vector<PGEDGEEXT> records;
  PGPOLYEXT desc{};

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

  // A contour of points, turned by `angle` about the origin; edge `arcAt` (if any)
  // is a counter-clockwise arc about (cx, cy) to the next point.
  Poly& Contour(const std::vector<std::pair<double, double>>& pts, double angle = 0, int arcAt = -1, double cx = 0,
                double cy = 0) {
    const bool hole = !records.empty();
    const double c = std::cos(angle), s = std::sin(angle);
    for (size_t i = 0; i < pts.size(); ++i) {
      PGEDGEEXT e;
      std::memset(&e, 0, sizeof e);
      e.invlen = -1;
      e.x = c * pts[i].first - s * pts[i].second;
      e.y = s * pts[i].first + c * pts[i].second;
      e.status = UInt8((hole && i == 0 ? PGEdgeHoleBegin : 0) | (i + 1 == pts.size() ? PGEdgeContourEnd : 0));
      if (int(i) == arcAt) {  // turned with the points
        const auto& next = pts[(i + 1) % pts.size()];
        e.status |= PGEdgeArc;
        e.cx = c * cx - s * cy;
        e.cy = s * cx + c * cy;
        e.r = std::hypot(pts[i].first - cx, pts[i].second - cy);
        e.fi1 = std::atan2(pts[i].second - cy, pts[i].first - cx) + angle;
        e.fi2 = std::atan2(next.second - cy, next.first - cx) + angle;
      }
      records.push_back(e);
    }
    desc.nEdges = Int32(records.size());
    return *this;
  }
};

std::unique_ptr<Poly> Rect(double x1, double y1, double x2, double y2, double angle = 0) {
  auto p = std::make_unique<Poly>();
  p->Contour({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, angle);
  return p;
}

// A wall face with a window and a door, moved by `dx`.
std::unique_ptr<Poly> Wall(double dx = 0) {
  auto w = Rect(dx, 0, dx + 6000, 2700);
  w->Contour({{dx + 800, 900}, {dx + 800, 2100}, {dx + 2000, 2100}, {dx + 2000, 900}});
  w->Contour({{dx + 3500, 0.5}, {dx + 3500, 2100}, {dx + 4400, 2100}, {dx + 4400, 0.5}});
  return w;
}

// What one operation gives: its error, relation and every piece's records.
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
  PGRESPOLYEXT rec{&out.pieces, [](PGRESPOLYEXT* r, PGPOLYEXT** d) -> Int32 {
                     auto* list = static_cast<std::vector<std::unique_ptr<Poly>>*>(r->list);
                     list->push_back(std::make_unique<Poly>());
                     *d = &list->back()->desc;
                     return 0;
                   }};
  switch (kind) {
    case pg::BoolKind::Union:
      out.err = PGPolyUnionExt(&a.desc, &b.desc, &rec, &out.relation);
      break;
    case pg::BoolKind::Intersection:
      out.err = PGPolyIntersectionExt(&a.desc, &b.desc, &rec, &out.relation);
      break;
    case pg::BoolKind::Difference:
      out.err = PGPolyDifferenceExt(&a.desc, &b.desc, &rec, &out.relation, nullptr);
      break;
  }
  return out;
}

// The operation with nothing prepared: both operands read, snapped and cleaned
// together, the boolean run on them and its pieces written.
Outcome Fresh(pg::BoolKind kind, const Poly& a, const Poly& b) {
  Outcome out;
  pg::Outline oa, ob;
  EXPECT_TRUE(pg::ReadOutline(&a.desc, oa) && pg::ReadOutline(&b.desc, ob));
  pg::SnapAndClean({&oa, &ob}, kEps);
  const pg::BoolAnswer answer = pg::Boolean(oa, ob, kind, kEps);
  out.relation = answer.relation;
  PGRESPOLYEXT rec{&out.pieces, [](PGRESPOLYEXT* r, PGPOLYEXT** d) -> Int32 {
                     auto* list = static_cast<std::vector<std::unique_ptr<Poly>>*>(r->list);
                     list->push_back(std::make_unique<Poly>());
                     *d = &list->back()->desc;
                     return 0;
                   }};
  out.err = pg::WriteOutlines(&rec, answer.pieces, kEps, answer.regular);
  return out;
}

// Runs every second operand against the first, twice in turn, with the first kept
// prepared, and compares each outcome with the one of a run with nothing prepared.
void ExpectSameAsFresh(const std::string& name, const Poly& first, const std::vector<std::unique_ptr<Poly>>& seconds) {
  for (pg::BoolKind kind : {pg::BoolKind::Union, pg::BoolKind::Intersection, pg::BoolKind::Difference}) {
    std::vector<Outcome> fresh;
    for (const auto& b : seconds) fresh.push_back(Fresh(kind, first, *b));
    pg::ForgetPrepared();
    for (int round = 0; round < 2; ++round)
      for (size_t i = 0; i < seconds.size(); ++i)
        EXPECT_TRUE(Operate(kind, first, *seconds[i]) == fresh[i])
            << name << ": second operand " << i << ", kind " << int(kind) << ", round " << round;
    // The first operand was made once and found every other time.
    EXPECT_EQ(pg::PreparedStats().made, 1u) << name;
    EXPECT_EQ(pg::PreparedStats().found, 2 * seconds.size() - 1) << name;
  }
}

TEST(PreparedOperand, RepeatedOperationsEqualFreshOnes) {
  // Studs across the sheet, one in the door, one touching its edge, one whose lines
  // lie under eps off the sheet's (lines of both snapped together), one whose
  // corner lies under eps off a window corner (points snapped onto the sheet's).
  std::vector<std::unique_ptr<Poly>> studs;
  for (double x : {100.0, 2950.0, 3900.0, 5955.0}) studs.push_back(Rect(x, -10, x + 45, 2710));
  studs.push_back(Rect(1000, 2100.000004, 1045, 2710));
  studs.push_back(Rect(2000.000003, 899.999997, 2100, 1000));
  studs.push_back(Rect(7000, 0, 7045, 2700));  // apart
  auto closed = std::make_unique<Poly>();      // its first point repeated at the end
  closed->Contour({{500, -10}, {545, -10}, {545, 2710}, {500, 2710}, {500, -10}});
  studs.push_back(std::move(closed));
  ExpectSameAsFresh("wall", *Wall(), studs);

  // Straight, not axis-parallel: the segment overlay.
  const double turn = kPi / 6;
  std::vector<std::unique_ptr<Poly>> crossing;
  for (double x : {0.0, 2000.0, 4780.0}) crossing.push_back(Rect(x, -100, x + 45, 400, turn));
  crossing.push_back(Rect(100, 195.000004, 300, 400, turn));  // along the plank's edge, under eps off
  crossing.push_back(Rect(4800, 0, 4900, 195, turn));         // touching its end
  auto wedge = std::make_unique<Poly>();                      // a corner under eps off the plank's corner
  wedge->Contour({{4800.000003, 194.999997}, {4700, 400}, {4700, 100}}, turn);
  crossing.push_back(std::move(wedge));
  ExpectSameAsFresh("turned plank", *Rect(0, 0, 4800, 195, turn), crossing);

  // A plank with a half-round end: the circle-segment overlay.
  Poly rounded;
  rounded.Contour({{0, 0}, {4800, 0}, {4800, 195}, {0, 195}}, 0, 1, 4800, 97.5);
  std::vector<std::unique_ptr<Poly>> cuts;
  for (double x : {2000.0, 4850.0}) cuts.push_back(Rect(x, -10, x + 45, 205));
  auto drill = std::make_unique<Poly>();
  drill->Contour({{4815, 195}, {4785, 195}}, 0, 0, 4800, 195);
  drill->records[0].status |= PGEdgeArc;
  drill->records[1].status |= PGEdgeArc;
  drill->records[1].cx = 4800;
  drill->records[1].cy = 195;
  drill->records[1].r = 15;
  drill->records[1].fi1 = kPi;
  drill->records[1].fi2 = 2 * kPi;
  cuts.push_back(std::move(drill));
  cuts.push_back(Rect(0, 0, 4800, 195, turn));  // straight, crossing it at a slant
  ExpectSameAsFresh("round-ended plank", rounded, cuts);
}

// Random outlines on a coarse grid (shared edges, touching corners and collinear
// overlaps are common), some with a hole, some with a half-round end, some turned,
// some points moved by less than eps; each first operand against several second
// ones, so that what a prepared operand keeps has served earlier operations.
TEST(PreparedOperand, RandomSequencesEqualFreshOnes) {
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> grid(0, 16);
  std::uniform_int_distribution<int> coin(0, 3);
  auto at = [&] { return 0.5 * grid(rng) + (coin(rng) == 0 ? 4e-6 : 0.0); };
  auto shape = [&](double angle) {
    auto p = std::make_unique<Poly>();
    if (coin(rng) == 0) {  // a random quadrilateral, possibly self-crossing
      p->Contour({{at(), at()}, {at(), at()}, {at(), at()}, {at(), at()}}, angle);
    } else {
      double x1 = at(), y1 = at(), x2 = at(), y2 = at();
      if (x1 > x2) std::swap(x1, x2);
      if (y1 > y2) std::swap(y1, y2);
      if (x2 - x1 < 1) x2 = x1 + 1;
      if (y2 - y1 < 1) y2 = y1 + 1;
      const bool rounded = coin(rng) == 0;
      p->Contour({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, angle, rounded ? 1 : -1, x2, (y1 + y2) / 2);
      if (coin(rng) == 0) p->Contour({{x1 + 0.25, y1 + 0.25}, {x1 + 0.25, y2 - 0.25}, {x2 - 0.25, y2 - 0.25}}, angle);
    }
    return p;
  };
  int compared = 0;
  pg::ForgetPrepared();
  for (int round = 0; round < 200; ++round) {
    const double angle = coin(rng) == 0 ? 0.5 : 0.0;
    const auto first = shape(angle);
    std::vector<std::unique_ptr<Poly>> seconds;
    for (int k = 0; k < 4; ++k) seconds.push_back(shape(coin(rng) == 0 ? 0.3 : angle));
    for (pg::BoolKind kind : {pg::BoolKind::Union, pg::BoolKind::Intersection, pg::BoolKind::Difference})
      for (const auto& b : seconds) {
        const Outcome fresh = Fresh(kind, *first, *b);
        EXPECT_TRUE(Operate(kind, *first, *b) == fresh) << "round " << round << ", kind " << int(kind);
        ++compared;
      }
  }
  EXPECT_GT(pg::PreparedStats().found, 1000u);
  EXPECT_EQ(compared, 200 * 3 * 4);
}

TEST(PreparedOperand, FormsPushedOutAreMadeAgainAlike) {
  const auto stud = Rect(2950, -10, 2995, 2710);
  std::vector<std::unique_ptr<Poly>> walls;
  for (size_t i = 0; i <= pg::kPreparedEntries; ++i) walls.push_back(Wall(double(i)));
  std::vector<Outcome> fresh;
  for (const auto& w : walls) fresh.push_back(Fresh(pg::BoolKind::Difference, *w, *stud));
  pg::ForgetPrepared();
  // One more wall than the memo holds, twice round: the first wall is pushed out
  // by the last and made again, and so on for each after it.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < walls.size(); ++i)
      EXPECT_TRUE(Operate(pg::BoolKind::Difference, *walls[i], *stud) == fresh[i])
          << "wall " << i << ", round " << round;
  EXPECT_EQ(pg::PreparedStats().made, 2 * walls.size());
  EXPECT_EQ(pg::PreparedStats().found, 0u);
  // Within the memo's size, every form is found the second time round.
  pg::ForgetPrepared();
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < pg::kPreparedEntries; ++i)
      EXPECT_TRUE(Operate(pg::BoolKind::Difference, *walls[i], *stud) == fresh[i]) << "wall " << i;
  EXPECT_EQ(pg::PreparedStats().made, pg::kPreparedEntries);
  EXPECT_EQ(pg::PreparedStats().found, pg::kPreparedEntries);
}

}  // namespace
