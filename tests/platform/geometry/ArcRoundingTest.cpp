// Where arcs meet edges, a vertex goes to doubles by one rule: the nearest double
// of its exact value. Checked against exact rational arithmetic on crossings whose
// exact value is known in closed form, and for history: one operation gives the
// same doubles before and after unrelated exact work, and a crossing shared by two
// results of the same operands is the same pair of doubles in both.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Outline.hpp"

namespace {

using pg::Contour;
using pg::Edge;
using pg::Outline;
using Q = boost::multiprecision::cpp_rational;

constexpr double kEps = 1e-5;
constexpr double kPi = 3.14159265358979323846;

Outline Rect(double x1, double y1, double x2, double y2) {
  Contour c;
  for (const auto& p : std::vector<std::pair<double, double>>{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}) {
    Edge e;
    e.x = p.first, e.y = p.second;
    c.edges.push_back(e);
  }
  return Outline{{c}};
}

// A whole circle as one arc edge starting at its rightmost point. With the centre
// large against the radius times 1e-16, the points the exact kernel defines it by
// are exact: its circle is exactly this one.
Outline Circle(double cx, double cy, double r) {
  Edge e;
  e.x = cx + r, e.y = cy, e.arc = true, e.cx = cx, e.cy = cy, e.r = r, e.fi1 = 0, e.fi2 = 2 * kPi;
  e.sweep = pg::ArcSweep(e.fi1, e.fi2, false);
  return Outline{{Contour{{e}}}};
}

// A plank with a half-round end (the benchmark's round-ended plank).
Outline RoundedPlank() {
  Outline o = Rect(0, 0, 4800, 195);
  Edge& e = o.contours[0].edges[1];
  e.arc = true, e.cx = 4800, e.cy = 97.5, e.r = 97.5, e.fi1 = -kPi / 2, e.fi2 = kPi / 2;
  e.sweep = pg::ArcSweep(e.fi1, e.fi2, false);
  return o;
}

// Sign of c + s sqrt(k) - m (s = +1 or -1, k >= 0), exactly.
int SignOf(const Q& c, int s, const Q& k, const Q& m) {
  const Q a = c - m;
  const int sa = a.sign();
  if (k == 0) return sa;
  if (sa == 0) return s;
  if (sa == s) return sa;
  const Q a2 = a * a;
  return a2 > k ? sa : (a2 < k ? s : 0);
}

bool Even(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits & 1) == 0;
}

// The nearest double of c + s sqrt(k), ties to the even one.
double NearestOf(const Q& c, int s, const Q& k) {
  double d = double(c) + s * std::sqrt(double(k));
  for (;;) {
    const double up = std::nextafter(d, std::numeric_limits<double>::infinity());
    const double down = std::nextafter(d, -std::numeric_limits<double>::infinity());
    const int aboveUp = SignOf(c, s, k, (Q(d) + Q(up)) / 2);
    if (aboveUp > 0) {
      d = up;
      continue;
    }
    const int aboveDown = SignOf(c, s, k, (Q(d) + Q(down)) / 2);
    if (aboveDown < 0) {
      d = down;
      continue;
    }
    if (aboveUp == 0) return Even(d) ? d : up;
    if (aboveDown == 0) return Even(d) ? d : down;
    return d;
  }
}

struct Point {
  double x, y;
};

// Where the rectangle's edges cross the circle, each coordinate the nearest double
// of its exact value.
std::vector<Point> Crossings(double x1, double y1, double x2, double y2, double cx, double cy, double r) {
  std::vector<Point> out;
  const Q r2 = Q(r) * Q(r);
  for (double y : {y1, y2}) {
    const Q k = r2 - (Q(y) - Q(cy)) * (Q(y) - Q(cy));
    if (k <= 0) continue;
    for (int s : {-1, 1}) {
      const double x = NearestOf(Q(cx), s, k);
      if (x > x1 && x < x2) out.push_back({x, y});
    }
  }
  for (double x : {x1, x2}) {
    const Q k = r2 - (Q(x) - Q(cx)) * (Q(x) - Q(cx));
    if (k <= 0) continue;
    for (int s : {-1, 1}) {
      const double y = NearestOf(Q(cy), s, k);
      if (y > y1 && y < y2) out.push_back({x, y});
    }
  }
  return out;
}

std::string Describe(const std::vector<Outline>& pieces) {
  std::ostringstream out;
  out.precision(17);
  for (const Outline& o : pieces)
    for (const Contour& c : o.contours) {
      out << "[";
      for (const Edge& e : c.edges) out << " (" << e.x << "," << e.y << (e.arc ? " arc" : "") << ")";
      out << " ]\n";
    }
  return out.str();
}

bool HasVertex(const std::vector<Outline>& pieces, const Point& p) {
  for (const Outline& o : pieces)
    for (const Contour& c : o.contours)
      for (const Edge& e : c.edges)
        if (std::memcmp(&e.x, &p.x, sizeof(double)) == 0 && std::memcmp(&e.y, &p.y, sizeof(double)) == 0) return true;
  return false;
}

// Every field of every edge, as bytes.
std::string Bits(const pg::BoolAnswer& answer) {
  std::string bytes(reinterpret_cast<const char*>(&answer.relation), sizeof answer.relation);
  for (const Outline& o : answer.pieces)
    for (const Contour& c : o.contours) {
      bytes += '|';
      for (const Edge& e : c.edges)
        for (const double* v : {&e.x, &e.y, &e.cx, &e.cy, &e.r, &e.fi1, &e.fi2, &e.sweep})
          bytes.append(reinterpret_cast<const char*>(v), sizeof *v);
    }
  return bytes;
}

pg::BoolAnswer Operate(Outline a, Outline b, pg::BoolKind kind) {
  pg::SnapAndClean({&a, &b}, kEps);
  return pg::Boolean(a, b, kind, kEps);
}

TEST(ArcRounding, VerticesAreTheNearestDoublesOfTheirExactValues) {
  struct Case {
    double x1, y1, x2, y2;  // a rectangle
    double cx, cy, r;       // a whole circle
    bool onArcOverlay;      // its points are exactly on it: the arc overlay takes the pair
  };
  const Case cases[] = {
      {4790, 100, 4900, 200, 4800, 195, 15, true},        // the drill at the plank's edge
      {4700, 190.5, 4805.25, 300, 4800, 195, 15, true},   // every crossing irrational
      {-3.75, 1.1, 2.2, 7.3, 0.9, 2.4, 3.3, false},       // decimal fractions: no side is a double
      {1000.1, 2000.2, 1000.7, 2000.9, 1000.3, 2000.4, 0.35, false},
  };
  for (const Case& c : cases) {
    const std::vector<Point> expected = Crossings(c.x1, c.y1, c.x2, c.y2, c.cx, c.cy, c.r);
    ASSERT_FALSE(expected.empty());
    if (c.onArcOverlay) {  // the overlay in doubles answers: its vertices are checked here
      Outline a = Rect(c.x1, c.y1, c.x2, c.y2), b = Circle(c.cx, c.cy, c.r);
      pg::SnapAndClean({&a, &b}, kEps);
      EXPECT_NE(pg::MakeArcOverlay(a, b), nullptr) << c.x1 << ", " << c.y1;
    }
    for (pg::BoolKind kind : {pg::BoolKind::Intersection, pg::BoolKind::Difference, pg::BoolKind::Union}) {
      const pg::BoolAnswer answer = Operate(Rect(c.x1, c.y1, c.x2, c.y2), Circle(c.cx, c.cy, c.r), kind);
      for (const Point& p : expected)
        EXPECT_TRUE(HasVertex(answer.pieces, p))
            << "kind " << int(kind) << ": no vertex at the nearest doubles " << p.x << ", " << p.y << "\n"
            << Describe(answer.pieces);
    }
  }
}

TEST(ArcRounding, AnOperationGivesTheSameDoublesWhateverRanBefore) {
  const std::vector<std::pair<Outline, Outline>> pairs = {
      {RoundedPlank(), Circle(4800, 195, 15)},
      {Circle(100, 100, 5), Circle(103, 101, 4)},
      {Rect(4790, 100, 4900, 200), Circle(4800, 195, 15)},
  };
  const pg::BoolKind kinds[] = {pg::BoolKind::Union, pg::BoolKind::Intersection, pg::BoolKind::Difference};
  std::vector<std::string> first;
  for (const auto& [a, b] : pairs)
    for (pg::BoolKind kind : kinds) first.push_back(Bits(Operate(a, b, kind)));
  // Unrelated exact work on the same circles and others: operations, in another
  // order, and regularisations.
  for (int round = 0; round < 3; ++round) {
    Operate(Circle(4800, 195, 15), RoundedPlank(), pg::BoolKind::Difference);
    Operate(Circle(103, 101, 4), Circle(100, 100, 5), pg::BoolKind::Intersection);
    Operate(Circle(100, 100, 5), Rect(96, 99.5, 104.25, 100.75), pg::BoolKind::Union);
    Operate(Rect(4795.5, 180, 4830, 196.125), Circle(4800, 195, 15), pg::BoolKind::Intersection);
    Outline crossing = Circle(100, 100, 5);
    crossing.contours.push_back(Circle(102, 100, 4).contours[0]);
    pg::Regularise(crossing, kEps);
  }
  size_t i = 0;
  for (const auto& [a, b] : pairs)
    for (pg::BoolKind kind : kinds) {
      EXPECT_EQ(Bits(Operate(a, b, kind)), first[i]) << "pair " << i / 3 << ", kind " << int(kind);
      ++i;
    }
}

// The crossings of two operands are one pair of doubles in every result they bound.
TEST(ArcRounding, ACrossingIsOnePointInEveryResult) {
  const std::vector<std::pair<Outline, Outline>> pairs = {
      {RoundedPlank(), Circle(4800, 195, 15)},
      {Circle(100, 100, 5), Circle(103, 101, 4)},
  };
  for (const auto& [a, b] : pairs) {
    const pg::BoolAnswer common = Operate(a, b, pg::BoolKind::Intersection);
    const pg::BoolAnswer rest = Operate(a, b, pg::BoolKind::Difference);
    const pg::BoolAnswer both = Operate(a, b, pg::BoolKind::Union);
    const pg::BoolAnswer restOfB = Operate(b, a, pg::BoolKind::Difference);
    size_t shared = 0;
    for (const Outline& o : common.pieces)
      for (const Contour& c : o.contours)
        for (const Edge& e : c.edges) {
          // A vertex of the common part that is neither operand's: a crossing.
          const Point p{e.x, e.y};
          if (HasVertex({a}, p) || HasVertex({b}, p)) continue;
          ++shared;
          EXPECT_TRUE(HasVertex(rest.pieces, p)) << Describe(rest.pieces);
          EXPECT_TRUE(HasVertex(restOfB.pieces, p)) << Describe(restOfB.pieces);
          EXPECT_TRUE(HasVertex(both.pieces, p)) << Describe(both.pieces);
        }
    EXPECT_GE(shared, 2u) << Describe(common.pieces);
  }
}

}  // namespace
