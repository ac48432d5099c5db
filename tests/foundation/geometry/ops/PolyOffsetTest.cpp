// Contour offsets through the host's offset functions, and the hole utilities.
#include <cmath>
#include <cstdint>

#include "KlgeoOps/PolyOffset.hpp"
#include "OpsFixtures.hpp"

using namespace opsfix;

namespace {

// A host whose offset functions fail, counting the resize calls.
int gResizeCalls = 0;
// Leaves the result argument untouched, so a caller has only the returned code to go by.
Int16 FailingOffsetEdge(const PGPOLYEXT*, Int32, double, PGRESPOLYEXT*) { return PGErrGeneral; }
Int16 FailingResize(const PGPOLYEXT*, Int32, double, PGRESPOLYEXT*) {
  ++gResizeCalls;
  return PGErrGeneral;
}

// Swaps the failing functions in for the lifetime of the object. The destructor puts the earlier
// host back even when an ASSERT leaves the test early, so later tests do not inherit the failures.
struct FailingHost {
  FailingHost() {
    klgeo::KlgeoOffsetHost h;
    h.offsetEdge = &FailingOffsetEdge;
    h.resizeContour = &FailingResize;
    previous = klgeo::SetOffsetHost(h);
    // The counter is global, so it has to start again at zero for each host.
    gResizeCalls = 0;
  }
  ~FailingHost() { klgeo::SetOffsetHost(previous); }
  klgeo::KlgeoOffsetHost previous;
};

// A plank end rounded at both right corners (arcs tangent to the edges).
CklgeoPoly RoundedRect() {
  // Builds a plank 10 by 5 with corner radius 1. An arc vertex stores its start point, and its end
  // is the point of the next vertex, so the two must agree.
  CklgeoPoly p;
  p.AddPoint(0, 0);
  // Centre (9, 1), from -90 to 0 degrees: starts at (9, 0) and ends at (10, 1), the next point
  // added.
  p.AddArcVertex(9, 0, 9, 1, 1, -kPi / 2, 0, false);
  p.AddPoint(10, 1);
  // Centre (9, 4), from 0 to 90 degrees: runs from (10, 4) to (9, 5).
  p.AddArcVertex(10, 4, 9, 4, 1, 0, kPi / 2, false);
  p.AddPoint(9, 5);
  p.AddPoint(0, 5);
  p.Finish();
  return p;
}

CklgeoPolyList Set(std::initializer_list<CklgeoPoly> polys) {
  CklgeoPolyList s;
  for (const CklgeoPoly& p : polys) s.push_back(p);
  return s;
}

// Finds a vertex by its coordinates, so a test need not assume where the contour starts. SIZE_MAX
// means no match and must be ruled out before the index is used.
size_t IndexOfVertex(const CklgeoPoly& p, double x, double y) {
  for (size_t i = 0; i < p.vertices.size(); ++i)
    if (std::fabs(p.vertices[i].x - x) < 1e-9 && std::fabs(p.vertices[i].y - y) < 1e-9) return i;
  return SIZE_MAX;
}

}  // namespace

TEST(PolyOffset, GrowsMergesAndShrinksHoles) {
  struct Case {
    const char* name;
    CklgeoPolyList set;
    size_t members;
    CklgeoPoly expected;  // the first member
  } cases[] = {
      {"square grows", Set({Rect(0, 0, 10, 10)}), 1, Rect(-1, -1, 11, 11)},
      {"grown neighbours merge", Set({Rect(0, 0, 10, 10), Rect(10.5, 0, 20, 10)}), 1, Rect(-1, -1, 21, 11)},
      {"small hole closes up", Set({RectWithHoles(0, 0, 10, 10, {{4, 4, 6, 6}})}), 1, Rect(-1, -1, 11, 11)},
      {"large hole shrinks", Set({RectWithHoles(0, 0, 10, 10, {{2, 2, 8, 8}})}), 1,
       RectWithHoles(-1, -1, 11, 11, {{3, 3, 7, 7}})},
      {"apart stay apart", Set({Rect(0, 0, 10, 10), Rect(13, 0, 20, 10)}), 2, Rect(-1, -1, 11, 11)},
  };
  // The loop variable is a non-const reference because Offset rewrites the set in place.
  for (Case& c : cases) {
    // With distance 1 the neighbours 0.5 apart overlap and merge, while those 3 apart keep a gap
    // of 1. A hole loses 1 on each side: the one 2 wide vanishes, the one 6 wide is left 4 wide.
    EXPECT_TRUE(klgeo::Offset(c.set, 1)) << c.name;
    ASSERT_EQ(c.set.size(), c.members) << c.name;
    EXPECT_TRUE(SameArea(c.set[0], c.expected)) << c.name;
    EXPECT_EQ(CountHoleStarts(c.set[0]), CountHoleStarts(c.expected)) << c.name;
  }
}

// Outward never loses area, inward never gains; arcs stay arcs.
TEST(PolyOffset, OutwardGrowsInwardShrinksAndArcsStayArcs) {
  // Each shape is thick enough to survive an inset of 0.5; the thinnest parts, the frame walls and
  // the arms of the L, go from 2 wide to 1.
  const CklgeoPoly shapes[] = {Rect(0, 0, 10, 3), RectWithHoles(0, 0, 10, 10, {{2, 2, 8, 8}}), Disc(5, 5, 2),
                               RoundedRect(),
                               FromPoints({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}})};
  for (size_t i = 0; i < std::size(shapes); ++i) {
    for (double d : {0.5, -0.5}) {
      CklgeoPolyList set;
      set.push_back(shapes[i]);
      ASSERT_TRUE(klgeo::Offset(set, d)) << i << " " << d;
      double before = 0, after = 0, second = 0;
      before = Area(shapes[i]);
      // The area is taken over the whole list, since an offset may leave more than one member.
      // Nothing reads the second result.
      ASSERT_TRUE(set.GetArea(after, second));
      if (d > 0)
        EXPECT_GT(after, before) << i;
      else
        EXPECT_LT(after, before) << i;
      // Compares whether arcs exist, not how many. It fails when an arc is flattened into chords
      // and also when a straight-edged shape gains round corners.
      EXPECT_EQ(CountArcs(set[0]) > 0, CountArcs(shapes[i]) > 0) << i;
    }
  }

  CklgeoPolyList disc;
  disc.push_back(Disc(5, 5, 2));
  ASSERT_TRUE(klgeo::Offset(disc, 1));
  ASSERT_EQ(disc.size(), 1u);
  ASSERT_GT(CountArcs(disc[0]), 0);
  // Growing the disc of radius 2 by 1 must keep the centre and give radius 3, on each arc it is
  // made of.
  for (const CklgeoVertex& v : disc[0].vertices) {
    // The sentinel ends the edge data, so the arc checks do not apply to it.
    if (v.status & PGEdgeSentinel) break;
    ASSERT_TRUE(v.status & PGEdgeArc);
    EXPECT_NEAR(v.r, 3, 1e-9);
    EXPECT_NEAR(v.cx, 5, 1e-9);
    EXPECT_NEAR(v.cy, 5, 1e-9);
  }
  EXPECT_NEAR(Area(disc[0]), kPi * 9, 1e-6);
}

TEST(PolyOffset, HostFailuresAreValues) {
  FailingHost host;
  CklgeoPolyList set = Set({Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
  EXPECT_FALSE(klgeo::Offset(set, 1));
  ASSERT_EQ(set.size(), 2u);  // each member kept as it was
  EXPECT_TRUE(SameArea(set[0], Rect(0, 0, 10, 10)));
  EXPECT_EQ(gResizeCalls, 2);  // the second member was still tried

  CklgeoPoly p = Rect(0, 0, 10, 5);
  CklgeoPolyResultList list;
  // OffsetEdge reports the host's code through the polygon's own err field, while ResizeContour
  // below hands it out through a pointer.
  EXPECT_FALSE(klgeo::OffsetEdge(p, 0, 1, list));
  EXPECT_EQ(p.err, PGErrGeneral);
  Int16 error = 0;
  EXPECT_FALSE(klgeo::ResizeContour(Rect(0, 0, 1, 1), 1, 1, list, &error));
  EXPECT_EQ(error, PGErrGeneral);

  // Replaces the failing host by an empty one. The destructor of the guard still restores the host
  // from before the test, because that was saved at construction.
  klgeo::SetOffsetHost(klgeo::KlgeoOffsetHost{});  // nothing wired
  CklgeoPoly q = Rect(0, 0, 10, 5);
  EXPECT_FALSE(klgeo::OffsetEdge(q, 0, 1, list));
  EXPECT_NE(q.err, 0);
}

TEST(PolyOffset, OffsetEdgeMovesOneEdge) {
  CklgeoPoly p = Rect(0, 0, 10, 5);
  // An edge is addressed by the vertex it starts at: (10, 0) starts the right edge, which moves
  // from x = 10 to x = 12.
  const size_t right = IndexOfVertex(p, 10, 0);
  ASSERT_NE(right, SIZE_MAX);
  CklgeoPolyResultList list;
  ASSERT_TRUE(klgeo::OffsetEdge(p, int(right), 2, list));
  EXPECT_EQ(p.err, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(SameArea(list[0], Rect(0, 0, 12, 5)));
}

TEST(PolyHoles, HolesToPolysRemoveAndCount) {
  // The holes measure 2 by 2 and 5 by 6, hence the areas 4 and 30 below.
  const CklgeoPoly two = RectWithHoles(0, 0, 20, 10, {{2, 2, 4, 4}, {10, 2, 15, 8}});
  EXPECT_EQ(klgeo::CountHoles(two), 2);
  EXPECT_TRUE(klgeo::HasHoles(two));
  CklgeoPolyResultList list;
  ASSERT_TRUE(klgeo::HolesToPolys(two, list));
  ASSERT_EQ(list.size(), 2u);
  double holes = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(CountHoleStarts(list[i]), 0);
    EXPECT_TRUE(list[i].IsFinished());
    // The absolute value keeps the sum independent of the direction in which a hole's contour
    // runs.
    holes += std::fabs(Area(list[i]));
  }
  EXPECT_NEAR(holes, 4 + 30, 1e-9);

  CklgeoPoly removed = two;
  EXPECT_TRUE(klgeo::RemoveHoles(removed));
  EXPECT_FALSE(klgeo::HasHoles(removed));
  // RemoveHoles edits the vertices in place, so the polygon is finished again before its area is
  // compared.
  ASSERT_TRUE(removed.Finish());
  EXPECT_TRUE(SameArea(removed, Rect(0, 0, 20, 10)));

  // Without holes the two calls answer differently: HolesToPolys succeeds with an empty list,
  // while RemoveHoles returns false because it removed nothing, and leaves the vertices alone.
  CklgeoPoly plain = Rect(0, 0, 1, 1);
  const size_t n = plain.vertices.size();
  CklgeoPolyResultList none;
  EXPECT_TRUE(klgeo::HolesToPolys(plain, none));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(klgeo::RemoveHoles(plain));
  EXPECT_EQ(plain.vertices.size(), n);
  EXPECT_EQ(klgeo::CountHoles(plain), 0);
}
