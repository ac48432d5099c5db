// The arc overlay in doubles against the circle-segment overlay it stands in for:
// the same relation and the same pieces, in the same order, every field of every
// edge the same double; and the pairs it must leave to the exact overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Outline.hpp"

namespace {

using pg::Contour;
using pg::Edge;
using pg::Outline;

constexpr double kEps = 1e-5;
constexpr double kPi = 3.14159265358979323846;

Edge Point(double x, double y) {
  Edge e;
  e.x = x, e.y = y;
  return e;
}

// An arc edge from (x, y) about (cx, cy) to the next edge's point at angle fi2.
Edge Arc(double x, double y, double cx, double cy, double r, double fi1, double fi2, bool cw = false) {
  Edge e = Point(x, y);
  e.arc = true, e.cw = cw, e.cx = cx, e.cy = cy, e.r = r, e.fi1 = fi1, e.fi2 = fi2;
  e.sweep = pg::ArcSweep(fi1, fi2, cw);
  return e;
}

Outline Rect(double x1, double y1, double x2, double y2) {
  return Outline{{Contour{{Point(x1, y1), Point(x2, y1), Point(x2, y2), Point(x1, y2)}}}};
}

// A whole circle starting at its rightmost point (the library's drilling).
Outline Circle(double cx, double cy, double r) { return Outline{{Contour{{Arc(cx + r, cy, cx, cy, r, 0, 2 * kPi)}}}}; }

// A plank of length l and width w from (x, y) with a half-round right end.
Outline RoundEnded(double x, double y, double l, double w) {
  const double r = w / 2;
  return Outline{
      {Contour{{Point(x, y), Arc(x + l, y, x + l, y + r, r, -kPi / 2, kPi / 2), Point(x + l, y + w), Point(x, y + w)}}}};
}

// A plank of 4000 by about 200 from (x, y), turned so that no edge is axis-parallel.
Outline Turned(double x, double y) {
  return Outline{{Contour{{Point(x, y), Point(x + 4000, y + 1000), Point(x + 3950, y + 1200), Point(x - 50, y + 200)}}}};
}

std::string Describe(const pg::BoolAnswer& answer) {
  std::ostringstream out;
  out.precision(17);
  out << "relation " << answer.relation << "\n";
  for (const Outline& o : answer.pieces)
    for (const Contour& c : o.contours) {
      out << "[";
      for (const Edge& e : c.edges) {
        out << " (" << e.x << "," << e.y;
        if (e.arc) out << " arc " << (e.cw ? "cw " : "ccw ") << e.cx << "," << e.cy << " r " << e.r;
        out << ")";
      }
      out << " ]\n";
    }
  return out.str();
}

// Every field of every edge, as bytes.
std::string Bits(const pg::BoolAnswer& answer) {
  std::string bytes(reinterpret_cast<const char*>(&answer.relation), sizeof answer.relation);
  for (const Outline& o : answer.pieces) {
    bytes += '/';
    for (const Contour& c : o.contours) {
      bytes += '|';
      for (const Edge& e : c.edges) {
        bytes += e.arc ? (e.cw ? 'w' : 'c') : 's';
        for (const double* v : {&e.x, &e.y, &e.cx, &e.cy, &e.r, &e.fi1, &e.fi2, &e.sweep})
          bytes.append(reinterpret_cast<const char*>(v), sizeof *v);
      }
    }
  }
  return bytes;
}

// Snaps and cleans both as a boolean does; true when the arc overlay took the
// pair, after checking all three operations against the exact overlay.
bool ExpectAsExactOverlay(Outline a, Outline b, const std::string& name) {
  pg::SnapAndClean({&a, &b}, kEps);
  if (a.Empty() || b.Empty()) return false;
  const std::unique_ptr<pg::Overlay> fast = pg::MakeArcOverlay(a, b);
  if (!fast) return false;
  const std::unique_ptr<pg::Overlay> exact = pg::MakeExactOverlay(a, b);
  for (pg::BoolKind kind : {pg::BoolKind::Union, pg::BoolKind::Intersection, pg::BoolKind::Difference}) {
    const pg::BoolAnswer p = pg::Decide(*fast, kind, kEps);
    const pg::BoolAnswer q = pg::Decide(*exact, kind, kEps);
    EXPECT_EQ(Bits(p), Bits(q)) << name << " kind " << int(kind) << "\narcs:\n" << Describe(p) << "exact:\n"
                                << Describe(q);
  }
  return true;
}

TEST(ArcOverlay, GivesTheExactOverlaysPiecesBitForBit) {
  const struct {
    const char* name;
    Outline a, b;
  } cases[] = {
      {"round-ended plank and a drilling at its corner", RoundEnded(0, 0, 4800, 195), Circle(4800, 195, 15)},
      {"drilling across a plank's edge", Rect(0, 0, 4800, 195), Circle(2400, 195, 15)},
      {"drilling at a plank's corner, first", Circle(4800, 100, 20), Rect(0, 100, 4800, 295)},
      {"drilling off the edge's line", Rect(0, 0, 4800, 195), Circle(2400, 190, 12)},
      {"two drillings crossing", Circle(100, 100, 5), Circle(103, 101, 4)},
      {"round end across a plank", RoundEnded(0, 0, 4800, 195), Rect(4850, -100, 4895, 400)},
      {"round ends crossing", RoundEnded(0, 0, 4800, 195), RoundEnded(4700, 100, 200, 195)},
      {"circle over a square's corner", Circle(10, 10, 1), Rect(10.5, 10.5, 13, 13)},
      {"bar through a circle", Circle(10, 10, 1), Rect(9.5, 8, 10.5, 12)},
      {"drilling across a turned plank's edge", Turned(1000, 1000), Circle(3000, 1500, 15)},
      {"drilling across a turned plank's end", Turned(1000, 1000), Circle(4975, 2100, 60)},
  };
  for (const auto& c : cases) EXPECT_TRUE(ExpectAsExactOverlay(c.a, c.b, c.name)) << c.name;
}

TEST(ArcOverlay, LeavesOtherPairsToTheExactOverlay) {
  Outline framed = Rect(-10, -10, 10, 10);
  framed.contours.push_back(Rect(-1, -1, 1, 1).contours[0]);
  Outline slanted{{Contour{{Point(2000, 0), Point(2100, 0), Point(2050, 400)}}}};
  const struct {
    const char* name;
    Outline a, b;
  } cases[] = {
      {"apart", Circle(0, 0, 1), Rect(3, 3, 4, 4)},
      {"circle inside", Rect(-5, -5, 5, 5), Circle(0, 0, 1)},
      {"circles touching outside", Circle(0, 0, 1), Circle(2, 0, 1)},
      {"circles touching inside", Circle(0, 0, 2), Circle(1, 0, 1)},
      {"circle touching an edge", Circle(0, 0, 1), Rect(-3, 1, 3, 2)},
      {"same circle", Circle(0, 0, 1), Circle(0, 0, 1)},
      {"drilling on a corner", Rect(0, 0, 4, 4), Circle(4.5, 4, 0.5)},
      {"circle through a corner", Rect(0, 0, 4, 4), Circle(3, 4, 1)},
      {"a circle not exactly its own", Rect(0, 0, 4800, 195), Circle(2400.3, 195.1, 15.7)},
      // Its opposite point is off the circle by sin(pi) in doubles.
      {"a circle about the origin", Circle(0, 0, 1), Rect(0.5, 0.5, 3, 3)},
      {"a slanted edge across a straight one", RoundEnded(100, 100, 4800, 195), slanted},
      {"a hole", framed, Circle(1, 0, 0.5)},
      {"no arcs crossing", Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)},
  };
  for (const auto& c : cases) {
    Outline a = c.a, b = c.b;
    pg::SnapAndClean({&a, &b}, kEps);
    EXPECT_EQ(pg::MakeArcOverlay(a, b), nullptr) << c.name;
  }
}

// Random drillings, round-ended planks and rectangles on a coarse grid, so that
// drillings centred on edges and corners, circles through vertices and tangent
// circles are common: whatever the arc overlay takes it must answer bit for bit as
// the exact overlay.
TEST(ArcOverlay, RandomPairsGiveTheExactOverlaysPieces) {
  std::mt19937 rng(20261217);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto shape = [&]() {
    const double x = 10 + pick(16) * 0.25, y = 10 + pick(16) * 0.25;
    switch (pick(8)) {
      case 0: return Circle(x, y, 0.25 + pick(8) * 0.25);
      case 1: return Circle(x * 1000 + 0.125, y * 1000, 15 + pick(3) * 5);
      case 2: return RoundEnded(x - 2, y, 1 + pick(8) * 0.5, 0.5 + pick(4) * 0.5);
      case 3: return Rect(x - 1, y - 1, x + pick(8) * 0.5, y + pick(8) * 0.5);
      // Drillings, round ends and planks about a plank's end in a building's coordinates.
      case 4: return Circle(4800 + pick(16) * 2.5, 195 + pick(16) * 2.5, 5 + pick(6) * 2.5);
      case 5: return RoundEnded(4700 + pick(16) * 2.5, 100 + pick(16) * 2.5, 50 + pick(8) * 12.5, 45 + pick(4) * 25);
      case 6: return Rect(4750 + pick(16) * 5, 150 + pick(16) * 5, 4800 + pick(16) * 5, 200 + pick(16) * 5);
      default: return Turned(4700 + pick(16) * 2.5 - 4000, 150 + pick(16) * 2.5 - 1000);
    }
  };
  constexpr int kPairs = 4000;
  int taken = 0;
  for (int i = 0; i < kPairs && !HasFailure(); ++i) {
    const Outline a = shape(), b = shape();
    taken += ExpectAsExactOverlay(a, b, "pair " + std::to_string(i)) ? 1 : 0;
  }
  // Pairs apart, nested, touching or without arcs go the other way.
  EXPECT_GT(taken, kPairs / 20);
}

}  // namespace
