// Boolean operations: relations, error codes and pieces over small pairs; arcs
// kept as arcs; area and transformation invariants.
#include <gtest/gtest.h>

#include <functional>

#include "PolyFixtures.hpp"

using namespace fixtures;

namespace {

struct PairCase {
  const char* name;
  CklgeoPoly a, b;
  // Expected per operation: success, error, piece count, total area.
  bool unionOk;
  size_t unionPieces;
  double unionArea;
  bool interOk;
  double interArea;
  bool diffOk;
  Int16 diffErr;
  size_t diffPieces;
  double diffArea;
};

std::vector<PairCase> PairCases() {
  return {
      {"disjoint", Rect(0, 0, 2, 2), Rect(5, 5, 6, 6), false, 0, 0, false, 0, false, 0, 0, 0},
      {"equal", Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), true, 1, 4, true, 4, false, KLGEO_ERR_NOTHINGLEFT, 0, 0},
      {"second inside", Rect(0, 0, 4, 4), Rect(1, 1, 2, 2), true, 1, 16, true, 1, true, 0, 1, 15},
      {"first inside", Rect(1, 1, 2, 2), Rect(0, 0, 4, 4), true, 1, 16, true, 1, false, KLGEO_ERR_NOTHINGLEFT, 0, 0},
      {"overlapping", Rect(0, 0, 2, 2), Rect(1, 1, 3, 3), true, 1, 7, true, 1, true, 0, 1, 3},
      {"corner touch", Rect(0, 0, 1, 1), Rect(1, 1, 2, 2), false, 0, 0, false, 0, false, 0, 0, 0},
      {"edge touch", Rect(0, 0, 1, 1), Rect(1, 0, 2, 1), true, 1, 2, false, 0, false, 0, 0, 0},
      {"splitting strip", Rect(0, 0, 3, 1), Rect(1, -1, 2, 2), true, 1, 5, true, 1, true, 0, 2, 2},
  };
}

}  // namespace

TEST(PolyBoolean, PairTable) {
  const auto cases = PairCases();
  ASSERT_FALSE(cases.empty());
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    CklgeoPolyResultList list;
    Int16 err = 0;
    EXPECT_EQ(CklgeoPoly::Union(c.a, c.b, list, err, nullptr, true), c.unionOk);
    EXPECT_EQ(err, 0);
    if (c.unionOk) {
      EXPECT_EQ(list.size(), c.unionPieces);
      EXPECT_NEAR(Area(list), c.unionArea, 1e-9);
    }
    EXPECT_EQ(CklgeoPoly::Intersection(c.a, c.b, list, err, nullptr, true), c.interOk);
    EXPECT_EQ(err, 0);
    if (c.interOk) {
      EXPECT_NEAR(Area(list), c.interArea, 1e-9);
    }
    EXPECT_EQ(CklgeoPoly::Difference(c.a, c.b, list, err, nullptr, true), c.diffOk);
    EXPECT_EQ(err, c.diffErr);
    if (c.diffOk) {
      EXPECT_EQ(list.size(), c.diffPieces);
      EXPECT_NEAR(Area(list), c.diffArea, 1e-9);
    }
  }
}

TEST(PolyBoolean, ContainmentOutputs) {
  const CklgeoPoly big = Rect(0, 0, 4, 4), small = Rect(1, 1, 2, 2);
  CklgeoPolyResultList list;
  Int16 err = 0;
  Int32 containment = -1;
  EXPECT_TRUE(CklgeoPoly::Union(big, small, list, err, &containment, true));
  EXPECT_EQ(containment, 1);
  EXPECT_TRUE(CklgeoPoly::Intersection(small, big, list, err, &containment, true));
  EXPECT_EQ(containment, 2);
  // A difference of an operand inside or equal to the other: with a containment
  // output it answers true, containment 1 and no piece (it used to fail with "nothing
  // left", which belongs to the call without the output).
  for (const CklgeoPoly& b : {small, big}) {
    list.Clear();
    err = -1;
    containment = -1;
    EXPECT_TRUE(CklgeoPoly::Difference(big, b, list, err, &containment, true));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(containment, 1);
    if (&b == &big) {
      EXPECT_TRUE(list.empty());
    }
  }
  // The first inside the second leaves nothing with or without the output.
  EXPECT_FALSE(CklgeoPoly::Difference(small, big, list, err, &containment, true));
  EXPECT_EQ(err, KLGEO_ERR_NOTHINGLEFT);
  // Without a containment output the union holds the large square.
  EXPECT_TRUE(CklgeoPoly::Union(big, small, list, err, nullptr, true));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(Area(list[0]), 16, 1e-12);
}

TEST(PolyBoolean, UnfinishedOrFailedOperands) {
  CklgeoPoly unfinished;
  unfinished.AddPoint(0, 0);
  unfinished.AddPoint(1, 0);
  unfinished.AddPoint(1, 1);
  const CklgeoPoly sq = Rect(0, 0, 2, 2);
  CklgeoPolyResultList list;
  Int16 err = 0;
  EXPECT_FALSE(CklgeoPoly::Union(sq, unfinished, list, err, nullptr, true));
  EXPECT_EQ(err, KLGEO_ERR_NOTFINISHED);
  CklgeoPoly failed;
  failed.Finish();  // empty: err 0xBA90
  EXPECT_FALSE(CklgeoPoly::Intersection(failed, sq, list, err, nullptr, true));
  EXPECT_EQ(err, KLGEO_ERR_NOVERTICES);
}

TEST(PolyBoolean, SelfDifferenceLeavesNothing) {
  for (const CklgeoPoly& p : {Rect(0, 0, 3, 2), Disc(1, 1, 2), SquareWithHole(4, 2)}) {
    CklgeoPolyResultList list;
    Int16 err = 0;
    EXPECT_FALSE(CklgeoPoly::Difference(p, p, list, err, nullptr, true));
    EXPECT_EQ(err, KLGEO_ERR_NOTHINGLEFT);
    EXPECT_TRUE(list.empty());
  }
}

TEST(PolyBoolean, RectangleMinusHalfDiscKeepsOneArc) {
  // The half disc of radius 1 on the bottom edge's middle is cut out of the rectangle.
  const CklgeoPoly rect = Rect(-3, 0, 3, 2);
  const CklgeoPoly half = HalfDisc(0, 0, 1);
  CklgeoPolyResultList list;
  Int16 err = 0;
  ASSERT_TRUE(CklgeoPoly::Difference(rect, half, list, err, nullptr, true));
  ASSERT_EQ(list.size(), 1u);
  const CklgeoPoly& r = list[0];
  ASSERT_EQ(CountArcs(r), 1);
  for (const auto& v : r.vertices)
    if (v.status & PGEdgeArc) {
      EXPECT_NEAR(v.cx, 0, 1e-12);
      EXPECT_NEAR(v.cy, 0, 1e-12);
      EXPECT_NEAR(v.r, 1, 1e-12);
      EXPECT_TRUE(v.status & PGEdgeClockwise);  // the notch runs clockwise along the outer contour
      EXPECT_NEAR(CklgeoPoly::ArcSweep(v.fi1, v.fi2, true), kPi, 1e-9);
    }
  EXPECT_NEAR(Area(r), 12 - kPi / 2, 1e-9 * 12);
}

TEST(PolyBoolean, UnionOfOverlappingDiscsHasTwoArcs) {
  const CklgeoPoly a = Disc(0, 0, 1), b = Disc(1, 0, 1);
  CklgeoPolyResultList list;
  Int16 err = 0;
  ASSERT_TRUE(CklgeoPoly::Union(a, b, list, err, nullptr, true));
  ASSERT_EQ(list.size(), 1u);
  // Two arcs of 240 degrees each, each stored as two arcs of at most pi.
  std::vector<double> centres;
  for (const auto& v : list[0].vertices)
    if (v.status & PGEdgeArc) {
      EXPECT_NEAR(v.r, 1, 1e-12);
      EXPECT_LE(CklgeoPoly::ArcSweep(v.fi1, v.fi2, (v.status & PGEdgeClockwise) != 0), kPi + 1e-9);
      centres.push_back(v.cx);
    }
  EXPECT_EQ(CountArcs(list[0]), 4);
  EXPECT_EQ(std::count_if(centres.begin(), centres.end(), [](double c) { return std::fabs(c) < 1e-12; }), 2);
  // Lens area of two unit circles one apart: 2 acos(1/2) - (1/2) sqrt(3).
  const double lens = 2 * std::acos(0.5) - 0.5 * std::sqrt(3.0);
  const double exact = 2 * kPi - lens;
  EXPECT_NEAR(Area(list), exact, 1e-9 * exact);
  ASSERT_TRUE(CklgeoPoly::Intersection(a, b, list, err, nullptr, true));
  EXPECT_NEAR(Area(list), lens, 1e-9 * lens);
  EXPECT_EQ(CountArcs(list[0]), 2);
}

// Union and intersection areas add up to the operands' areas; moving or turning
// both operands moves or turns the result with them.
TEST(PolyBoolean, AreaAndTransformInvariants) {
  struct Shape {
    std::function<CklgeoPoly(double, double, double)> make;  // dx, dy, angle
  };
  auto rect = [](double x1, double y1, double x2, double y2) {
    return [=](double dx, double dy, double t) {
      CklgeoPoly p;
      const double xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
      for (int i = 0; i < 4; ++i)
        p.AddPoint(dx + xs[i] * std::cos(t) - ys[i] * std::sin(t), dy + xs[i] * std::sin(t) + ys[i] * std::cos(t));
      p.Finish();
      return p;
    };
  };
  auto disc = [](double cx, double cy, double r) {
    return [=](double dx, double dy, double t) {
      return Disc(dx + cx * std::cos(t) - cy * std::sin(t), dy + cx * std::sin(t) + cy * std::cos(t), r);
    };
  };
  const std::vector<std::pair<Shape, Shape>> pairs = {
      {{rect(0, 0, 2.4, 0.1)}, {rect(1, -1, 1.2, 2)}},        // plank across plank
      {{rect(0, 0, 5, 0.3)}, {disc(2.5, 0.3, 0.5)}},         // wall with a round cut
      {{disc(0, 0, 1)}, {disc(0.7, 0.2, 0.6)}},               // two discs
  };
  const double moves[3][3] = {{0, 0, 0}, {10.5, -3.25, 0}, {1, 2, 0.7}};
  for (const auto& pr : pairs) {
    double base = -1, bx = 0, by = 0;
    for (const auto& m : moves) {
      const CklgeoPoly a = pr.first.make(m[0], m[1], m[2]), b = pr.second.make(m[0], m[1], m[2]);
      CklgeoPolyResultList u, i;
      Int16 err = 0;
      ASSERT_TRUE(CklgeoPoly::Union(a, b, u, err, nullptr, true));
      ASSERT_TRUE(CklgeoPoly::Intersection(a, b, i, err, nullptr, true));
      const double lhs = Area(u) + Area(i), rhs = Area(a) + Area(b);
      EXPECT_NEAR(lhs, rhs, 1e-9 * rhs);
      ASSERT_EQ(i.size(), 1u);
      double cx, cy;
      ASSERT_TRUE(i[0].GetCentroid(cx, cy));
      if (base < 0) {
        base = Area(i);
        bx = cx, by = cy;
      }
      EXPECT_NEAR(Area(i), base, 1e-9 * base);
      // The intersection moved and turned with its operands.
      const double ex = m[0] + bx * std::cos(m[2]) - by * std::sin(m[2]);
      const double ey = m[1] + bx * std::sin(m[2]) + by * std::cos(m[2]);
      EXPECT_NEAR(cx, ex, 1e-9);
      EXPECT_NEAR(cy, ey, 1e-9);
    }
  }
}

TEST(PolyBoolean, ApplyOpInPlace) {
  CklgeoPoly p = Rect(0, 0, 4, 4);
  EXPECT_TRUE(p.ApplyOp(Rect(1, 1, 2, 2), &CklgeoPoly::Intersection));
  EXPECT_NEAR(Area(p), 1, 1e-12);  // a copy of the inner square
  CklgeoPoly q = Rect(0, 0, 3, 1);
  EXPECT_FALSE(q.ApplyOp(Rect(1, -1, 2, 2), &CklgeoPoly::Difference));  // two pieces
  EXPECT_NEAR(Area(q), 3, 1e-12);
  EXPECT_TRUE(q.ApplyOp(Rect(2, 0, 5, 1), &CklgeoPoly::Union));
  EXPECT_NEAR(Area(q), 5, 1e-12);
}

TEST(PolyBoolean, ListOperations) {
  CklgeoPolyList list;
  list.push_back(Rect(0, 0, 3, 1));
  EXPECT_TRUE(list.ApplyOp(Rect(1, -1, 2, 2), true, &CklgeoPoly::Difference));
  ASSERT_EQ(list.size(), 2u);  // the first piece in place, the second appended
  EXPECT_NEAR(Area(list[0]) + Area(list[1]), 2, 1e-12);

  CklgeoPolyList keep;
  keep.push_back(Rect(0, 0, 1, 1));
  CklgeoPolyList others;
  others.push_back(Rect(5, 5, 6, 6));  // apart: kept unchanged
  keep.SubtractList(others);
  ASSERT_EQ(keep.size(), 1u);
  EXPECT_NEAR(Area(keep[0]), 1, 1e-12);
  others.push_back(Rect(0, 0, 1, 1));  // equal: removed
  keep.SubtractList(others);
  EXPECT_TRUE(keep.empty());
}

TEST(PolyOverlap, OverlapsAndSameArea) {
  EXPECT_FALSE(CklgeoPoly::Overlaps(Rect(0, 0, 1, 1), Rect(1, 0, 2, 1)));  // edge only
  EXPECT_TRUE(CklgeoPoly::Overlaps(Rect(0, 0, 4, 4), Rect(1, 1, 2, 2)));
  EXPECT_FALSE(CklgeoPoly::Overlaps(Rect(0, 0, 1, 1), Rect(2, 0, 3, 1)));
  const CklgeoPoly sq = Rect(0, 0, 2, 2);
  const CklgeoPoly copy(sq);
  EXPECT_TRUE(CklgeoPoly::IsSameArea(sq, copy));
  EXPECT_FALSE(CklgeoPoly::IsSameArea(sq, Rect(0.001, 0, 2.001, 2)));
}

TEST(PolyOverlap, SetsIntersectAndMerge) {
  CklgeoPolyList a;
  a.push_back(Rect(0, 0, 10, 10));
  CklgeoPolyList b;
  b.push_back(Rect(5, 5, 15, 15));
  b.push_back(Rect(-5, -5, 2, 2));
  EXPECT_EQ(a.IntersectList(b), 0);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR(Area(a[0]) + Area(a[1]), 25 + 4, 1e-9);

  CklgeoPolyList set;
  set.push_back(Rect(0, 0, 10, 10));
  set.push_back(Rect(20, 0, 30, 10));
  set.AddMerged(Rect(5, 0, 15, 10));
  ASSERT_EQ(set.size(), 2u);
  EXPECT_NEAR(Area(set[0]), 100, 1e-9);  // (20,0)-(30,10) stays first
  EXPECT_NEAR(Area(set[1]), 150, 1e-9);  // the union last

  Int16 err = 0;
  CklgeoPolyList none;
  EXPECT_EQ(set.FindOverlapping(none, err), nullptr);
  EXPECT_EQ(err, 0);
  CklgeoPolyList probe;
  probe.push_back(Rect(25, 5, 26, 6));
  EXPECT_EQ(set.FindOverlapping(probe, err), &set[0]);
}
