// Transforms, line extents and sorting by bounds.
#include <algorithm>
#include <cmath>
#include <random>

#include "KlgeoOps/PolyTransform.hpp"
#include "OpsFixtures.hpp"

using namespace opsfix;

namespace {

// Quarter-round corner plank end: straight edges and one counter-clockwise arc.
CklgeoPoly RoundedEnd() {
  // Measures 6 by 5 with radius 2 at the lower right: the arc around (4, 2) runs from (4, 0) to
  // (6, 2).
  CklgeoPoly p;
  p.AddPoint(0, 0);
  p.AddArcVertex(4, 0, 4, 2, 2, -kPi / 2, 0, false);
  p.AddPoint(6, 2);
  p.AddPoint(6, 5);
  p.AddPoint(0, 5);
  p.Finish();
  return p;
}

// The contour is neither closed nor finished, so a transform has to cope with a bare vertex. The
// radius follows from the point and centre, but the angles are fixed at 0 to 0.5, so an arc fits
// only when the point lies at angle 0 from its centre, like (5, 0) around (3, 0).
CklgeoPoly OnePoint(double x, double y, bool arc = false, double cx = 0, double cy = 0) {
  CklgeoPoly p;
  if (arc)
    p.AddArcVertex(x, y, cx, cy, std::hypot(x - cx, y - cy), 0, 0.5, false);
  else
    p.AddPoint(x, y);
  return p;
}

// Every arc vertex starts at its first angle and ends at the next vertex's point
// at its second angle.
void ExpectArcsConsistent(const CklgeoPoly& p) {
  // Index where the current contour starts; the last edge of a contour ends there.
  size_t first = 0;
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    const CklgeoVertex& v = p.vertices[i];
    if (v.status & PGEdgeSentinel) break;
    // This must come before next is chosen, so that a hole made of one vertex wraps to itself and
    // not to the contour before it.
    if (v.status & PGEdgeHoleBegin) first = i;
    const CklgeoVertex& next = (v.status & PGEdgeContourEnd) ? p.vertices[first] : p.vertices[i + 1];
    if (v.status & PGEdgeArc) {
      EXPECT_NEAR(v.x, v.cx + v.r * std::cos(v.fi1), 1e-9) << "vertex " << i;
      EXPECT_NEAR(v.y, v.cy + v.r * std::sin(v.fi1), 1e-9) << "vertex " << i;
      // The end is checked against the following vertex, which catches a transform that moves the
      // points but leaves the angles or the centre behind.
      EXPECT_NEAR(next.x, v.cx + v.r * std::cos(v.fi2), 1e-9) << "vertex " << i;
      EXPECT_NEAR(next.y, v.cy + v.r * std::sin(v.fi2), 1e-9) << "vertex " << i;
    }
  }
}

// Compares slot by slot, so a transform that restores the shape but shifts the starting vertex or
// changes a flag still fails.
void ExpectSameVertices(const CklgeoPoly& a, const CklgeoPoly& b) {
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    const CklgeoVertex &u = a.vertices[i], &v = b.vertices[i];
    EXPECT_EQ(u.status, v.status) << i;
    EXPECT_NEAR(u.x, v.x, 1e-9) << i;
    EXPECT_NEAR(u.y, v.y, 1e-9) << i;
    EXPECT_NEAR(u.cx, v.cx, 1e-9) << i;
    EXPECT_NEAR(u.cy, v.cy, 1e-9) << i;
    EXPECT_NEAR(u.r, v.r, 1e-9) << i;
    if (u.status & PGEdgeArc) {
      // Angles are compared through cosine and sine because a full turn may leave them 2 pi higher
      // than before.
      EXPECT_NEAR(std::cos(u.fi1), std::cos(v.fi1), 1e-9) << i;
      EXPECT_NEAR(std::sin(u.fi2), std::sin(v.fi2), 1e-9) << i;
    }
  }
}

}  // namespace

TEST(PolyTransform, MoveShiftsPointsCentresAndBoxWithoutFinish) {
  CklgeoPoly sq = Rect(0, 0, 1, 1);
  klgeo::Move(sq, 2, 3);
  // Move shifts the stored box along with the points, so the polygon stays finished and its bounds
  // can be read at once.
  EXPECT_TRUE(sq.IsFinished());
  ExpectBox(sq, 2, 3, 3, 4);
  EXPECT_DOUBLE_EQ(sq.vertices[0].x, 2);
  EXPECT_DOUBLE_EQ(sq.vertices[0].y, 3);

  CklgeoPoly r = RoundedEnd();
  const KlgeoBox before = Bounds(r);
  klgeo::Move(r, -1, 1);
  ExpectArcsConsistent(r);
  ExpectBox(r, before.xMin - 1, before.yMin + 1, before.xMax - 1, before.yMax + 1);
}

// Single points through each transform, as (input, output) pairs.
TEST(PolyTransform, PointCases) {
  struct Case {
    const char* name;
    void (*apply)(CklgeoPoly&);
    double x, y, ex, ey;
  } cases[] = {
      {"mirror in x axis", [](CklgeoPoly& p) { CLine2D l; l.Set(0, 0, 1, 0); klgeo::MirrorByLine(p, l); }, 1, 1, 1, -1},
      {"mirror in y axis", [](CklgeoPoly& p) { CLine2D l; l.Set(0, 0, 0, 1); klgeo::MirrorByLine(p, l); }, 1, 1, -1, 1},
      {"rotate quarter about (1,0)", [](CklgeoPoly& p) { klgeo::Rotate(p, 1, 0, 1, 0); }, 2, 0, 1, 1},
      {"scale 2 about (1,1)", [](CklgeoPoly& p) { klgeo::Scale(p, 2, 1, 1); }, 2, 3, 3, 5},
      {"line coords", [](CklgeoPoly& p) { CLine2D l; l.Set(0, 0, 10, 0); klgeo::ToLineCoords(p, l, false); }, 5, -2, 2, 5},
      {"line coords swapped", [](CklgeoPoly& p) { CLine2D l; l.Set(0, 0, 10, 0); klgeo::ToLineCoords(p, l, true); }, 5, -2, 5, 2},
  };
  // Rotate takes the sine before the cosine, so 1, 0 is a quarter turn: (2, 0) is 1 to the right
  // of (1, 0) and lands 1 above it. Scale gives 1 + 2 * (2 - 1) = 3 and 1 + 2 * (3 - 1) = 5. In
  // line coordinates x is the distance to the right of the line and y the distance along it, so
  // (5, -2) becomes (2, 5); swapping exchanges the two.
  for (const Case& c : cases) {
    CklgeoPoly p = OnePoint(c.x, c.y);
    c.apply(p);
    EXPECT_NEAR(p.vertices[0].x, c.ex, 1e-9) << c.name;
    EXPECT_NEAR(p.vertices[0].y, c.ey, 1e-9) << c.name;
  }
}

TEST(PolyTransform, RotateTurnsArcCentreAndUnfinishes) {
  CklgeoPoly p = OnePoint(5, 0, true, 3, 0);
  klgeo::Rotate(p, 1, 0, 1, 0);
  // The centre (3, 0) lies 2 to the right of the pivot (1, 0), so a quarter turn puts it 2 above,
  // at (1, 2).
  EXPECT_NEAR(p.vertices[0].cx, 1, 1e-12);
  EXPECT_NEAR(p.vertices[0].cy, 2, 1e-12);

  CklgeoPoly sq = Rect(0, 0, 1, 1);
  klgeo::Rotate(sq, 0, 0, 1, 0);
  // Unlike Move, Rotate drops the finished state, so Finish has to run before the bounds are read.
  EXPECT_FALSE(sq.IsFinished());
  ASSERT_TRUE(sq.Finish());
  ExpectBox(sq, -1, 0, 0, 1);
}

// Arcs follow every transform; reflections keep the area, and undoing the
// transform gives the input back.
TEST(PolyTransform, ArcsFollowAndTransformsInvert) {
  const CklgeoPoly input = RoundedEnd();
  const double area = Area(input);
  CLine2D slanted;
  // The line is neither parallel to an axis nor through the origin, so a mixed-up sign or a
  // forgotten offset cannot cancel out.
  slanted.Set(1, -2, 4, 3);

  CklgeoPoly m = input;
  klgeo::MirrorByLine(m, slanted);
  ExpectArcsConsistent(m);
  // Only the copy is finished, so m goes into the second mirroring just as the first one left it.
  CklgeoPoly mf = m;
  ASSERT_TRUE(mf.Finish());
  EXPECT_NEAR(Area(mf), area, 1e-9);
  klgeo::MirrorByLine(m, slanted);
  ExpectSameVertices(m, input);

  CklgeoPoly r = input;
  // Seven turns of a seventh make one full turn, which must bring back the input.
  const double a = 2 * kPi / 7;
  for (int i = 0; i < 7; ++i) {
    klgeo::Rotate(r, 3, -1, std::sin(a), std::cos(a));
    ExpectArcsConsistent(r);
  }
  ExpectSameVertices(r, input);
  ASSERT_TRUE(r.Finish());
  EXPECT_NEAR(Area(r), area, 1e-9);

  CklgeoPoly s = input;
  // A factor of -2 is a half turn combined with doubling, so the area grows fourfold.
  klgeo::Scale(s, -2, 1, 1);
  ExpectArcsConsistent(s);
  ASSERT_TRUE(s.Finish());
  EXPECT_NEAR(Area(s), 4 * area, 1e-8);

  // Without the swap the change of axes is a rotation; with it, a reflection, which also reverses
  // the arcs. The area is the same either way.
  for (bool swap : {false, true}) {
    CklgeoPoly t = input;
    klgeo::ToLineCoords(t, slanted, swap);
    ExpectArcsConsistent(t);
    ASSERT_TRUE(t.Finish());
    EXPECT_NEAR(Area(t), area, 1e-8) << swap;
  }
}

TEST(PolyTransform, ExtentAlongLine) {
  const CklgeoPoly sq = Rect(0, 0, 4, 2);
  KlgeoBox box;
  // The returned 4 is the number of vertices measured, not the length: the 10 by 10 square below
  // gives 4 as well. In the box, x runs across the line, positive to its right, and y runs along
  // it, so the square on the left side spans -2 to 0 and 0 to 4.
  EXPECT_EQ(klgeo::ExtentAlongLine(sq, 0, 0, 1, 0, box, true), 4);
  EXPECT_NEAR(box.xMin, -2, 1e-12);
  EXPECT_NEAR(box.yMin, 0, 1e-12);
  EXPECT_NEAR(box.xMax, 0, 1e-12);
  EXPECT_NEAR(box.yMax, 4, 1e-12);

  // Offset measuring and accumulation without reset.
  EXPECT_EQ(klgeo::ExtentAlongLine(sq, 0, 0, 1, 0, box, false, 10, 0), 4);
  // The offset of 10 shifts this measurement to 10 to 14 along the line, while the minimum of 0
  // remains from the call before because the box was not reset.
  EXPECT_NEAR(box.yMax, 14, 1e-12);
  EXPECT_NEAR(box.yMin, 0, 1e-12);

  // Only the outer contour counts.
  const CklgeoPoly holed = RectWithHoles(0, 0, 10, 10, {{2, 2, 3, 3}});
  EXPECT_EQ(klgeo::ExtentAlongLine(holed, 0, 0, 1, 0, box, true), 4);

  const CklgeoPoly empty;
  // With nothing to measure, the reset box must read as zeros and not keep the values of earlier
  // calls.
  EXPECT_EQ(klgeo::ExtentAlongLine(empty, 0, 0, 1, 0, box, true), 0);
  EXPECT_EQ(box.xMin, 0);
  EXPECT_EQ(box.yMin, 0);
  EXPECT_EQ(box.xMax, 0);
  EXPECT_EQ(box.yMax, 0);
}

TEST(PolySortByBounds, MinimumXWithinEpsTiesOnMaximumX) {
  // a and b start 1e-6 apart, which counts as equal, so the smaller maximum x puts b (3) ahead of
  // a (10) although a starts further left.
  CklgeoPoly a = Rect(0, 0, 10, 1), b = Rect(0.000001, 0, 3, 1), c = Rect(5, 0, 6, 1);
  CklgeoPolyPtrList list;
  list.push_back(&c);
  list.push_back(&a);
  list.push_back(&b);
  klgeo::SortByBounds(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], &b);
  EXPECT_EQ(list[1], &a);
  EXPECT_EQ(list[2], &c);
}

// Minimum x values 0.6e-5 apart chain into one tie (each is within eps of the
// next although the ends are not), so the whole run orders by maximum x and then
// minimum y, and the result does not depend on the input order.
TEST(PolySortByBounds, ChainedTiesGiveTheSameOrderForEveryInputOrder) {
  std::vector<CklgeoPoly> polys;
  for (int i = 0; i < 12; ++i) {
    // Twelve starts spread over 6.6e-5, well beyond the tolerance of 1e-5 from first to last.
    const double x0 = i * 0.6e-5;
    const double x1 = 5 + (i % 4);        // ties in maximum x too
    // The three rectangles that share a maximum x get different minimum y values, such as 0, 3 and
    // 1 for i = 0, 4 and 8, so the expected order is unique.
    const double y0 = double((i * 7) % 5);
    polys.push_back(Rect(x0, y0, x1, y0 + 1));
  }
  // Starts far outside the chain. Its maximum x of 4 is the smallest of all, yet it must come
  // last, because maximum x only decides within a tie.
  polys.push_back(Rect(3, 0, 4, 1));
  CklgeoPolyPtrList reference;
  // The pointers are taken once the vector is complete, since a later push_back could move the
  // polygons.
  for (auto& p : polys) reference.push_back(&p);
  klgeo::SortByBounds(reference);

  for (size_t k = 1; k < reference.size(); ++k) {
    const PGPOLYEXT &a = reference[k - 1]->desc, &b = reference[k]->desc;
    // Within the run the start may also go down from one entry to the next; the negative
    // difference passes this test too, so such pairs are checked as well.
    if (b.xMin - a.xMin < 1e-5) {
      EXPECT_LE(a.xMax, b.xMax + 1e-5) << k;
      if (std::fabs(a.xMax - b.xMax) <= 1e-5) {
        EXPECT_LE(a.yMin, b.yMin) << k;
      }
    }
  }
  EXPECT_EQ(reference.back(), &polys.back());

  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    CklgeoPolyPtrList shuffled = reference;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    klgeo::SortByBounds(shuffled);
    for (size_t k = 0; k < reference.size(); ++k) {
      const PGPOLYEXT &a = reference[k]->desc, &b = shuffled[k]->desc;
      // Maximum x and minimum y together identify each rectangle, so equal pairs in every slot
      // mean the same order.
      EXPECT_EQ(std::make_tuple(a.xMax, a.yMin), std::make_tuple(b.xMax, b.yMin)) << round << " " << k;
    }
  }
}
