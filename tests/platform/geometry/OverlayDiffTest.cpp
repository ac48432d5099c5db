// One result, two ways: the overlay in doubles for axis-parallel outlines against
// the exact overlay, on named cases and on thousands of random pairs drawn on a
// coarse grid (so shared edges, touching corners and collinear overlaps are
// common), some with holes, some with points moved by less than eps (slivers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
// Both overlays must give the same coordinates to this.
constexpr double kSame = 1e-9;

Contour Ring(const std::vector<std::pair<double, double>>& pts) {
  Contour c;
  for (const auto& p : pts) {
    Edge e;
    e.x = p.first;
    e.y = p.second;
    c.edges.push_back(e);
  }
  return c;
}

Contour RectRing(double x1, double y1, double x2, double y2) {
  return Ring({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

Outline Rect(double x1, double y1, double x2, double y2) { return Outline{{RectRing(x1, y1, x2, y2)}}; }

std::string Describe(const std::vector<Outline>& pieces) {
  std::ostringstream out;
  out.precision(17);
  for (const Outline& o : pieces) {
    out << "piece:";
    for (const Contour& c : o.contours) {
      out << " [";
      for (const Edge& e : c.edges) out << " (" << e.x << "," << e.y << ")";
      out << " ]";
    }
    out << "\n";
  }
  return out.str();
}

// A polygon behind a descriptor, filled by the library's writer.
struct Written {
  std::vector<PGEDGEEXT> edges;
  PGPOLYEXT desc{};
  Written() {
    desc.eps = kEps;
    desc.owner = this;
    desc.getEdge = [](const PGPOLYEXT* d, PGEDGEEXT* e, Int32 i) -> Int32 {
      auto* w = static_cast<Written*>(d->owner);
      if (i < 1 || size_t(i) > w->edges.size()) return 1;
      *e = w->edges[size_t(i) - 1];
      return 0;
    };
    desc.addEdge = [](PGPOLYEXT* d, const PGEDGEEXT* e) {
      auto* w = static_cast<Written*>(d->owner);
      w->edges.push_back(*e);
      if (!(e->status & PGEdgeSentinel)) w->desc.nEdges = Int32(w->edges.size());
    };
  }
  Written(const Written&) = delete;
};

// Every piece of the axis-parallel overlay is regular: the full regularisation
// (memo emptied) writes nothing for it. The memo of results relies on this.
void ExpectRegular(const std::vector<Outline>& pieces, const std::string& what) {
  std::vector<std::unique_ptr<Written>> polys;
  PGRESPOLYEXT rec{&polys, [](PGRESPOLYEXT* r, PGPOLYEXT** d) -> Int32 {
                     auto* list = static_cast<std::vector<std::unique_ptr<Written>>*>(r->list);
                     list->push_back(std::make_unique<Written>());
                     *d = &list->back()->desc;
                     return 0;
                   }};
  ASSERT_EQ(pg::WriteOutlines(&rec, pieces), 0);
  pg::ForgetRegular();
  for (const auto& p : polys) {
    int again = 0;
    PGRESPOLYEXT count{&again, [](PGRESPOLYEXT* r, PGPOLYEXT** d) -> Int32 {
                         ++*static_cast<int*>(r->list);
                         static Written sink;
                         *d = &sink.desc;
                         return 0;
                       }};
    EXPECT_EQ(PGPolyMakeRegularExt(&p->desc, &count), 0) << what;
    EXPECT_EQ(again, 0) << what << "\n" << Describe(pieces);
  }
}

// Same relation and the same pieces (in any order, contours from any start) from
// the straight paths (the overlay in doubles for axis-parallel operands, the
// segment overlay for others) as from the circle-segment overlay. False when
// snapping left an operand empty, or when `axis` asks for axis-parallel operands
// and snapping left an edge that is not: nothing to compare.
bool ExpectSameAnswer(const Outline& a0, const Outline& b0, const std::string& name, bool axis = true) {
  for (pg::BoolKind kind : {pg::BoolKind::Union, pg::BoolKind::Intersection, pg::BoolKind::Difference}) {
    Outline a = a0, b = b0;
    pg::SnapAndClean({&a, &b}, kEps);
    if (a.Empty() || b.Empty() || (axis && (!pg::AxisParallel(a) || !pg::AxisParallel(b)))) return false;
    const pg::BoolAnswer fast = pg::Boolean(a, b, kind, kEps, false);
    const pg::BoolAnswer exact = pg::Boolean(a, b, kind, kEps, true);
    const std::string what = name + " kind " + std::to_string(int(kind)) + "\nfast:\n" + Describe(fast.pieces) +
                             "exact:\n" + Describe(exact.pieces);
    EXPECT_EQ(fast.relation, exact.relation) << what;
    EXPECT_EQ(fast.pieces.size(), exact.pieces.size()) << what;
    std::vector<bool> used(exact.pieces.size(), false);
    for (const Outline& p : fast.pieces) {
      bool found = false;
      for (size_t j = 0; j < exact.pieces.size() && !found; ++j)
        if (!used[j] && pg::SameOutline(p, exact.pieces[j], kSame)) used[j] = found = true;
      EXPECT_TRUE(found) << what;
    }
    EXPECT_EQ(fast.axis, pg::AxisParallel(a) && pg::AxisParallel(b)) << what;
    if (fast.regular) ExpectRegular(fast.pieces, what);
  }
  return true;
}

// A wall face with a window and a door (as the benchmark's).
Outline Wall() {
  Outline w = Rect(0, 0, 6000, 2700);
  w.contours.push_back(Ring({{800, 900}, {800, 2100}, {2000, 2100}, {2000, 900}}));
  w.contours.push_back(Ring({{3500, 0.5}, {3500, 2100}, {4400, 2100}, {4400, 0.5}}));
  return w;
}

TEST(OverlayDiff, NamedCases) {
  struct Case {
    const char* name;
    Outline a, b;
  };
  Outline l = Outline{{Ring({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}})}};
  Outline framed = Rect(0, 0, 4, 4);
  framed.contours.push_back(RectRing(1, 1, 3, 3));
  Outline touchingHole = Rect(0, 0, 4, 4);
  touchingHole.contours.push_back(Ring({{0, 1}, {2, 1}, {2, 2}, {0, 2}}));  // hole touching the outer edge
  Outline twoOverlapping = Rect(0, 0, 2, 2);  // one outline of two overlapping squares: even-odd
  twoOverlapping.contours.push_back(RectRing(1, 1, 3, 3));
  Outline pinched{{Ring({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}})}};
  // Several edges of each operand overlap along x = 3, overlaps beginning inside
  // other edges (a fuzzer's find: the exact overlay ended a piece at (3, 10)).
  Outline collinearA{{Ring({{0, 10.5}, {3, 10.5}, {3, 8.25}, {15.75, 8.25}, {15.75, 14.75}, {3, 14.75},
                            {3, 1}, {14.5, 1}, {14.5, 14.5}, {0, 14.5}})}};
  Outline collinearB{{Ring({{11, 11}, {3, 11}, {3, 10}, {0, 10}, {0, 5}, {3, 5}, {3, 15}, {3, 8.25},
                            {3, 14.75}, {1, 14.75}, {1, 3}, {11, 3}})}};
  // Fuzzers' finds: vertical edges 4e-6 apart (under eps) whose points are not
  // within eps of each other, so snapping leaves both lines.
  Outline nearMissA{{Ring({{0, 10.5}, {3, 10.5}, {3, 8.25}, {15.750004, 8.25}, {15.750004, 14.75}, {3, 14.75},
                           {3, 1}, {14.500004, 1}, {14.500004, 14.5}, {0, 14.5}})}};
  Outline nearMissB{{Ring({{15.75, 15.75}, {15.75, 11}, {11, 11}, {11, 8.25}, {15.750004, 8.25}, {15.750004, 5},
                           {12.25, 5}, {12.25, 15}, {3, 15}, {3, 8.25}, {0.25, 8.25}, {0.25, 0.25}, {15.75, 0.25}})}};
  Outline nearMiss2A{{Ring({{11, 11}, {11.500004, 11}, {11.500004, 11.5}, {2.25, 11.5}, {2.25, 12.25}, {11, 12.25}})}};
  Outline nearMiss2B{{Ring({{11.5, 9.25}, {13, 9.25}, {13, 11.25}, {11.5, 11.25}, {11.5, 13}, {11.250004, 13},
                            {11.250004, 15.75}, {11.5, 15.75}})}};
  const std::vector<Case> cases = {
      {"apart", Rect(0, 0, 1, 1), Rect(3, 3, 4, 4)},
      {"corner", Rect(0, 0, 1, 1), Rect(1, 1, 2, 2)},
      {"edge", Rect(0, 0, 1, 1), Rect(1, 0, 2, 1)},
      {"part of an edge", Rect(0, 0, 1, 1), Rect(1, 0.5, 2, 3)},
      {"equal", Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
      {"equal within eps", Rect(0, 0, 1, 1), Rect(0.000001, 0, 1, 1.000002)},
      {"second in first", Rect(0, 0, 4, 4), Rect(1, 1, 2, 2)},
      {"first in second", Rect(1, 1, 2, 2), Rect(0, 0, 4, 4)},
      {"inside touching the edge", Rect(0, 0, 4, 4), Rect(0, 1, 2, 2)},
      {"overlap", Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)},
      {"cross", Rect(0, 1, 3, 2), Rect(1, 0, 2, 3)},
      {"sliver under eps", Rect(0, 0, 2, 2), Rect(0, 1.999996, 2, 3)},
      {"plank across plank", Rect(0, 0, 4800, 195), Rect(2000, -100, 2045, 400)},
      {"planks end to end", Rect(0, 0, 4800, 195), Rect(4700, 0, 9500, 195)},
      {"wall minus a stud", Wall(), Rect(2950, 0, 2995, 2700)},
      {"wall and a crossing wall", Wall(), Rect(5900, -200, 6100, 2900)},
      {"stud through the door", Wall(), Rect(3900, -10, 3945, 2800)},
      {"L and square in its corner", l, Rect(1, 1, 2, 2)},
      {"frame and its hole", framed, Rect(1, 1, 3, 3)},
      {"frame and a bar across", framed, Rect(-1, 1.5, 5, 2.5)},
      {"hole touching the outer edge", touchingHole, Rect(0, 1.5, 1, 3)},
      {"overlapping contours of one outline", twoOverlapping, Rect(1, 0, 2, 3)},
      {"pinched outline", pinched, Rect(0.5, 0.5, 1.5, 1.5)},
      {"overlapping collinear edges", collinearA, collinearB},
      {"edges under eps apart", nearMissA, nearMissB},
      {"edges under eps apart, again", nearMiss2A, nearMiss2B},
  };
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) EXPECT_TRUE(ExpectSameAnswer(c.a, c.b, c.name)) << c.name;
}

// Random axis-parallel outlines on a grid of few lines.
class RandomOutlines {
 public:
  explicit RandomOutlines(unsigned seed) : rng_(seed) {}

  Outline Next() {
    switch (Pick(4)) {
      case 0: return Jitter(RandomRect());
      case 1: return Jitter(Skyline());
      case 2: {
        Outline o = RandomRect(2);
        const Contour& r = o.contours[0];
        const double x1 = r.edges[0].x, y1 = r.edges[0].y, x2 = r.edges[2].x, y2 = r.edges[2].y;
        // A hole anywhere inside, possibly touching the outer contour.
        const double hx1 = x1 + Pick(int(x2 - x1)), hy1 = y1 + Pick(int(y2 - y1));
        const double hx2 = hx1 + 1 + Pick(int(x2 - hx1)), hy2 = hy1 + 1 + Pick(int(y2 - hy1));
        if (hx2 <= x2 && hy2 <= y2 && !(hx1 == x1 && hx2 == x2) && !(hy1 == y1 && hy2 == y2))
          o.contours.push_back(Ring({{hx1, hy1}, {hx1, hy2}, {hx2, hy2}, {hx2, hy1}}));
        return Jitter(o);
      }
      default: {  // two rectangles in one outline: even-odd over both
        Outline o = RandomRect();
        o.contours.push_back(RandomRect().contours[0]);
        return o;
      }
    }
  }

 private:
  int Pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Outline RandomRect(int minSize = 1) {
    const double x1 = Pick(6), y1 = Pick(6);
    return Rect(x1, y1, x1 + minSize + Pick(5), y1 + minSize + Pick(5));
  }

  // Columns of random heights over a base line, turned or mirrored at random.
  Outline Skyline() {
    const int n = 2 + Pick(4);
    const double x0 = Pick(4), y0 = Pick(4);
    std::vector<std::pair<double, double>> pts{{x0, y0}, {x0 + n, y0}};
    for (int i = n; i > 0; --i) {
      const double h = y0 + 1 + Pick(4);
      pts.emplace_back(x0 + i, h);
      pts.emplace_back(x0 + i - 1, h);
    }
    const int turn = Pick(4);
    for (auto& p : pts) {
      if (turn & 1) std::swap(p.first, p.second);
      if (turn & 2) p.first = 8 - p.first;
    }
    return Outline{{Ring(pts)}};
  }

  // Now and then moves a coordinate line by less than eps: slivers and near-misses.
  Outline Jitter(Outline o) {
    if (Pick(5) != 0) return o;
    const double line = Pick(8), shift = (Pick(2) ? 1 : -1) * 4e-6;
    const bool vertical = Pick(2) != 0;
    for (Contour& c : o.contours)
      for (Edge& e : c.edges) (vertical ? e.x : e.y) += (vertical ? e.x : e.y) == line ? shift : 0;
    return o;
  }

  std::mt19937 rng_;
};

TEST(OverlayDiff, RandomPairs) {
  RandomOutlines gen(20261212);
  constexpr int kPairs = 3000;
  int compared = 0;
  for (int i = 0; i < kPairs && !HasFailure(); ++i) {
    const Outline a = gen.Next(), b = gen.Next();
    compared += ExpectSameAnswer(a, b, "pair " + std::to_string(i)) ? 1 : 0;
  }
  EXPECT_GT(compared, kPairs * 9 / 10);
}

// The outline turned by `angle` about the origin.
Outline Turned(Outline o, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (Contour& r : o.contours)
    for (Edge& e : r.edges) {
      const double x = e.x, y = e.y;
      e.x = c * x - s * y;
      e.y = s * x + c * y;
    }
  return o;
}

TEST(OverlayDiff, StraightNamedCases) {
  constexpr double kTurn = 3.14159265358979323846 / 6;
  Outline triangle{{Ring({{0, 0}, {4, 0}, {2, 3}})}};
  Outline diamond{{Ring({{2, -1}, {4, 1}, {2, 3}, {0, 1}})}};
  Outline framed = Rect(0, 0, 4, 4);
  framed.contours.push_back(Ring({{2, 1}, {1, 2}, {2, 3}, {3, 2}}));
  // A fuzzer's find: two self-crossing walks with points moved by less than eps.
  Outline crossingA{{Ring({{8, 15.5}, {3, 1}, {14.500004, 14.5}, {2.250004, 2.25}})}};
  Outline crossingB{{Ring({{0, 2.75}, {12.75, 10.5}, {15.75, 15.75}, {11.000004, 11}, {11.500004, 11.5}, {14.5, 0},
                           {11.5, 0}, {11.250004, 15.75}, {14.500004, 14.5}, {0, 12.75}, {2.75, 0}, {10.5, 2.5},
                           {13.5, 15.5}, {4e-6, 11}, {11.000004, 15.75}, {15.750004, 15.75}, {15.750004, 15.75},
                           {11.500004, 11.5}, {14.5, 0}, {15.500004, 11}, {11.250004, 11.5}, {13, 12.25}})}};
  Outline crossing2A{{Ring({{8, 15.5}, {3, 1}, {14.500004, 14.5}, {2.250004, 2.25}, {15.750004, 15.75},
                            {15.750004, 14.5}, {15.75, 11}, {11.000004, 11.5}, {11.500004, 14.5}})}};
  Outline crossing2B{{Ring({{15.5, 11.5}, {0, 0.25}, {0, 0}, {0, 11.25}, {15.750004, 14.5}, {14.500004, 0},
                            {12.75, 15.75}, {11.000004, 11}, {11.500004, 14.5}, {11.5, 11.5}, {12.25, 0},
                            {11.250004, 9.25}, {15.25, 11.5}, {15.750004, 11.5}, {11.500004, 13.25}, {0, 11.25},
                            {0, 2.75}, {4e-6, 10.5}, {2.500004, 13.5}, {15.750004, 10.5}, {15.750004, 0},
                            {14.750004, 2.25}, {2.250004, 15.5}, {9.250004, 12}, {0, 0}, {7.75, 15.75}, {15.75, 11}})}};
  const struct {
    const char* name;
    Outline a, b;
  } cases[] = {
      {"turned plank across plank", Turned(Rect(0, 0, 4800, 195), kTurn), Turned(Rect(2000, -100, 2045, 400), kTurn)},
      {"turned planks end to end", Turned(Rect(0, 0, 4800, 195), kTurn), Turned(Rect(4700, 0, 9500, 195), kTurn)},
      {"turned wall minus a stud", Turned(Wall(), kTurn), Turned(Rect(2950, 0, 2995, 2700), kTurn)},
      {"triangles sharing an edge", triangle, Outline{{Ring({{0, 0}, {2, -3}, {4, 0}})}}},
      {"triangle and a diamond", triangle, diamond},
      {"diamond in a square", Rect(0, -1, 4, 3), diamond},
      {"diamond hole and a bar", framed, Outline{{Ring({{0, 0}, {4, 4}, {3, 4}, {0, 1}})}}},
      {"triangle and its copy moved under eps", triangle, Outline{{Ring({{0, 4e-6}, {4, 0}, {2, 3}})}}},
      {"self-crossing walks", crossingA, crossingB},
      {"self-crossing walks, again", crossing2A, crossing2B},
  };
  for (const auto& c : cases) EXPECT_TRUE(ExpectSameAnswer(c.a, c.b, c.name, false)) << c.name;
}

// Random straight outlines: polygons on a coarse grid with slanted edges (shared
// edges, collinear overlaps and touching corners are common), the axis-parallel
// ones of RandomOutlines turned by one random angle, and now and then a point
// moved by less than eps.
TEST(OverlayDiff, RandomStraightPairs) {
  std::mt19937 rng(20261213);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  RandomOutlines axis(7);
  auto polygon = [&]() {
    // A star-shaped polygon: grid points sorted by angle about a centre.
    const int n = 3 + pick(5);
    const double cx = 3 + pick(3), cy = 3 + pick(3);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) {
      const double x = pick(9), y = pick(9);
      if (x == cx && y == cy) continue;
      pts.emplace_back(x, y);
    }
    std::sort(pts.begin(), pts.end(), [&](const auto& p, const auto& q) {
      return std::atan2(p.second - cy, p.first - cx) < std::atan2(q.second - cy, q.first - cx);
    });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pick(6) == 0 && !pts.empty()) pts[0].second += 4e-6;
    return Outline{{Ring(pts)}};
  };
  constexpr int kPairs = 3000;
  int compared = 0;
  for (int i = 0; i < kPairs && !HasFailure(); ++i) {
    Outline a, b;
    if (pick(3) == 0) {
      const double angle = pick(1000) * 0.00628;
      a = Turned(axis.Next(), angle);
      b = Turned(axis.Next(), angle);
    } else {
      a = polygon();
      b = polygon();
    }
    compared += ExpectSameAnswer(a, b, "straight pair " + std::to_string(i), false) ? 1 : 0;
  }
  EXPECT_GT(compared, kPairs * 8 / 10);
}

}  // namespace

namespace {

double Area(const std::vector<Outline>& pieces) {
  double area = 0;
  for (const Outline& o : pieces)
    for (const Contour& c : o.contours) area += pg::ContourArea(c);
  return area;
}

// Arcs run on the circle-segment overlay alone: union and intersection areas add
// up to both operands' areas, and the difference is the first less the common part.
TEST(OverlayDiff, ArcAreasAddUp) {
  constexpr double kPi = 3.14159265358979323846;
  auto arc = [](double x, double y, double cx, double cy, double r, double fi1, double fi2) {
    Edge e;
    e.x = x, e.y = y, e.arc = true, e.cx = cx, e.cy = cy, e.r = r, e.fi1 = fi1, e.fi2 = fi2;
    e.sweep = pg::ArcSweep(fi1, fi2, false);
    return e;
  };
  Outline rounded = Rect(0, 0, 4800, 195);  // a plank with a half-round end
  rounded.contours[0].edges[1] = arc(4800, 0, 4800, 97.5, 97.5, -kPi / 2, kPi / 2);
  Outline drill{{Contour{{arc(4815, 195, 4800, 195, 15, 0, 2 * kPi)}}}};
  Outline disc{{Contour{{arc(1, 0, 0, 0, 1, 0, kPi), arc(-1, 0, 0, 0, 1, kPi, 2 * kPi)}}}};
  const std::vector<std::pair<Outline, Outline>> pairs = {
      {rounded, drill}, {disc, Rect(0, 0, 2, 2)}, {disc, Rect(-0.5, -2, 0.5, 2)}, {Rect(-2, -2, 2, 2), disc}};
  for (const auto& p : pairs) {
    Outline a = p.first, b = p.second;
    pg::SnapAndClean({&a, &b}, kEps);
    const double areaA = Area({a}), areaB = Area({b});
    const double uni = Area(pg::Boolean(a, b, pg::BoolKind::Union, kEps).pieces);
    const double common = Area(pg::Boolean(a, b, pg::BoolKind::Intersection, kEps).pieces);
    const double rest = Area(pg::Boolean(a, b, pg::BoolKind::Difference, kEps).pieces);
    EXPECT_GT(common, 0);
    EXPECT_NEAR(uni + common, areaA + areaB, 1e-9 * (areaA + areaB));
    EXPECT_NEAR(rest, areaA - common, 1e-9 * areaA);
    // Pieces certified simple are remembered as regular: regularising them in
    // full gives them back unchanged.
    for (pg::BoolKind kind : {pg::BoolKind::Union, pg::BoolKind::Intersection, pg::BoolKind::Difference}) {
      const pg::BoolAnswer answer = pg::Boolean(a, b, kind, kEps);
      EXPECT_TRUE(answer.regular) << Describe(answer.pieces);
      ExpectRegular(answer.pieces, "arcs, kind " + std::to_string(int(kind)));
    }
  }
}

Edge ArcEdge(double x, double y, double cx, double cy, double r, bool cw = false) {
  Edge e;
  e.x = x, e.y = y, e.arc = true, e.cw = cw, e.cx = cx, e.cy = cy, e.r = r;
  e.fi1 = std::atan2(y - cy, x - cx);
  return e;
}

// An arc edge ending at (ex, ey): its angles and sweep from both ends.
Edge ArcTo(Edge e, double ex, double ey) {
  e.fi2 = std::atan2(ey - e.cy, ex - e.cx);
  e.sweep = pg::ArcSweep(e.fi1, e.fi2, e.cw);
  return e;
}

TEST(OverlayDiff, SimpleOutlineCertificate) {
  constexpr double kMargin = 1e-7;
  Outline rounded = Rect(0, 0, 10, 2);  // a bar with a half-round end
  rounded.contours[0].edges[1] = ArcTo(ArcEdge(10, 0, 10, 1, 1), 10, 2);
  Outline roundHole = Rect(0, 0, 10, 10);  // a half-disc hole, clockwise
  roundHole.contours.push_back(Contour{{ArcTo(ArcEdge(7, 5, 5, 5, 2, true), 3, 5), Edge{3, 5}}});
  Outline bulge = Rect(0, 0, 10, 2);  // the round end bulges across the top edge
  bulge.contours[0].edges[1] = ArcTo(ArcEdge(10, 0, 10, 2.5, 2.5), 10, 2);
  Outline spike = Rect(0, 0, 10, 2);  // a spike out of the round end's top
  spike.contours[0].edges[1] = ArcTo(ArcEdge(10, 0, 10, 1, 1), 10, 2);
  spike.contours[0].edges.insert(spike.contours[0].edges.begin() + 2, {Edge{10, 2}, Edge{10, 3}});
  Outline nearHole = Outline{{RectRing(0, 0, 10, 10), Ring({{3, 5}, {5, 5}, {5, 1e-8}, {3, 1e-8}})}};
  Outline holeOutside = Outline{{RectRing(0, 0, 10, 10), Ring({{13, 5}, {13, 7}, {15, 7}, {15, 5}})}};
  Outline clockwise = Outline{{Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}})}};
  const struct {
    const char* name;
    Outline outline;
    bool simple;
  } cases[] = {
      {"round end", rounded, true},
      {"half-disc hole", roundHole, true},
      {"round end bulging across an edge", bulge, false},
      {"spike out of a round end", spike, false},
      {"hole under the margin from the outer edge", nearHole, false},
      {"hole outside", holeOutside, false},
      {"clockwise outer contour", clockwise, false},
  };
  for (const auto& c : cases) EXPECT_EQ(pg::IsSimpleOutline(c.outline, kMargin, kEps), c.simple) << c.name;
}

}  // namespace
