// Shape tests, arc merging and line clearing.
#include <cmath>
#include <stdexcept>

#include "KlgeoOps/PolyShape.hpp"
#include "OpsFixtures.hpp"

using namespace opsfix;

namespace {

// Closes the contour but does not call Finish, so the tested function gets the vertices as listed,
// repeated points included. A further contour can still be appended, as the hole test for
// MergeArcs does.
CklgeoPoly Unfinished(std::initializer_list<std::pair<double, double>> pts) {
  CklgeoPoly p;
  for (const auto& xy : pts) p.AddPoint(xy.first, xy.second);
  p.CloseContour();
  return p;
}

// Appends an arc vertex of the unit circle around (cx, cy) starting at angle a.
void Arc(CklgeoPoly& p, double a, double b, double cx = 0, double cy = 0, bool cw = false) {
  // The start point is derived from the centre and angle a, so the two cannot disagree. The end at
  // angle b has no point of its own; the next vertex has to supply it.
  p.AddArcVertex(cx + std::cos(a), cy + std::sin(a), cx, cy, 1, a, b, cw);
}

// Stops at the sentinel or at the end of the list, so it counts edges whether or not a sentinel is
// present.
size_t CountBeforeSentinel(const CklgeoPoly& p) {
  size_t n = 0;
  while (n < p.vertices.size() && !(p.vertices[n].status & PGEdgeSentinel)) ++n;
  return n;
}

}  // namespace

TEST(PolyIsCollinear, PointsOnOneLineWithinTolerance) {
  // The repeated first point gives no direction, so the line has to come from a later point. The
  // last point is off by 0.00005, which still passes.
  EXPECT_TRUE(klgeo::IsCollinear(Unfinished({{0, 0}, {0, 0}, {5, 0}, {10, 0.00005}})));
  EXPECT_FALSE(klgeo::IsCollinear(Unfinished({{0, 0}, {0, 0}, {5, 0}, {10, 1}})));
  // A single point fixes no line and counts as not collinear.
  EXPECT_FALSE(klgeo::IsCollinear(Unfinished({{0, 0}})));
  // Both vertex points lie on the x axis, so only the arc itself can make the answer false.
  CklgeoPoly arc;
  arc.AddPoint(-1, 0);
  Arc(arc, 0, 1);  // starts at (1, 0), on the line
  EXPECT_FALSE(klgeo::IsCollinear(arc));
  EXPECT_FALSE(klgeo::IsCollinear(Rect(0, 0, 1, 1)));
}

TEST(PolyIsEdgeSweepFree, SweepsToTheBoxAndTestsEverySegment) {
  // The box ends the sweep: going down from y = 0 it stops at y = -5, so the swept area is 10 by
  // 5.
  const CklgeoPoly items = Rect(0, -5, 10, 10);
  std::vector<Seg2D> segs = {{0, 0, 10, 0}};
  CklgeoPoly swept;
  EXPECT_TRUE(klgeo::IsEdgeSweepFree(items, segs, 0, 0, -1, 0, &swept));
  EXPECT_TRUE(SameArea(swept, Rect(0, -5, 10, 0)));

  // This segment at y = -3 lies inside the area swept downwards and blocks it.
  segs.push_back(Seg2D{2, -3, 8, -3});
  EXPECT_FALSE(klgeo::IsEdgeSweepFree(items, segs, 0, 0, -1, 0, nullptr));
  // Swept the other way, the second segment stays clear.
  EXPECT_TRUE(klgeo::IsEdgeSweepFree(items, segs, 0, 0, 1, 0, nullptr));

  // Moving along its own direction the segment covers no area. The call returns false and also
  // clears the polygon left in swept by the first call.
  EXPECT_FALSE(klgeo::IsEdgeSweepFree(items, segs, 0, 1, 0, 0, &swept));
  EXPECT_TRUE(swept.vertices.empty());
  EXPECT_FALSE(klgeo::IsEdgeSweepFree(items, segs, 0, -1, 0, 0, &swept));
  // There are two segments, so 2 is the first index past the end.
  EXPECT_THROW(klgeo::IsEdgeSweepFree(items, segs, 2, 0, -1, 0, nullptr), std::out_of_range);
}

TEST(PolyMergeArcs, QuarterArcsBecomeOne) {
  CklgeoPoly circle;
  for (int q = 0; q < 4; ++q) Arc(circle, q * kPi / 2, (q + 1) * kPi / 2);
  circle.CloseContour();
  klgeo::MergeArcs(circle);
  // The merged circle is a single vertex from 0 to a full turn, so it is also the end of its own
  // contour.
  ASSERT_EQ(circle.vertices.size(), 1u);
  EXPECT_NEAR(circle.vertices[0].fi1, 0, 1e-12);
  EXPECT_NEAR(circle.vertices[0].fi2, 2 * kPi, 1e-12);
  EXPECT_TRUE(circle.vertices[0].status & PGEdgeContourEnd);
  ASSERT_TRUE(circle.Finish());
  EXPECT_NEAR(Area(circle), kPi, 1e-9);

  CklgeoPoly half;
  Arc(half, 0, kPi / 2);
  Arc(half, kPi / 2, kPi);
  // The chord from (-1, 0) back to (1, 0) closes the half disc; it must survive the merge and keep
  // the end flag.
  half.AddPoint(-1, 0);
  half.CloseContour();
  klgeo::MergeArcs(half);
  ASSERT_EQ(half.vertices.size(), 2u);
  EXPECT_NEAR(half.vertices[0].fi2, kPi, 1e-12);
  EXPECT_FALSE(half.vertices[1].status & PGEdgeArc);
  EXPECT_TRUE(half.vertices[1].status & PGEdgeContourEnd);
}

// The contour's last arc continues into its first: the merged arc takes the first
// slot, the vertex before the last closes the contour. A hole keeps its flag.
TEST(PolyMergeArcs, LastArcContinuingIntoTheFirst) {
  // The outer square takes slots 0 to 3, so the hole begins at slot 4.
  CklgeoPoly p = Unfinished({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
  Arc(p, kPi / 2, kPi);
  p.AddPoint(-1, 0);
  // Ends at (0, 1), where the hole's first arc starts, so the pair can only be joined across the
  // contour's end.
  Arc(p, 0, kPi / 2);
  p.CloseContour();
  klgeo::MergeArcs(p);
  ASSERT_EQ(p.vertices.size(), 6u);
  const CklgeoVertex& first = p.vertices[4];
  EXPECT_TRUE(first.status & PGEdgeHoleBegin);
  EXPECT_TRUE(first.status & PGEdgeArc);
  EXPECT_NEAR(first.x, 1, 1e-12);
  EXPECT_NEAR(first.fi1, 0, 1e-12);
  EXPECT_NEAR(first.fi2, kPi, 1e-12);
  EXPECT_EQ(first.invlen, -1.0);
  EXPECT_TRUE(p.vertices[5].status & PGEdgeContourEnd);
  ASSERT_TRUE(p.Finish());
  // The square is 20 by 20 and the hole is half a unit disc.
  EXPECT_NEAR(Area(p), 400 - kPi / 2, 1e-9);
}

TEST(PolyMergeArcs, DifferentCirclesOrGapsStaySeparate) {
  struct Case {
    const char* name;
    double cx2, gap;
    bool cw2;
  } cases[] = {
      {"centres 2e-4 apart", 2e-4, 0, false},
      {"0.2 degree gap", 0, 0.2 * kPi / 180, false},
      {"opposite direction", 0, 0, true},
  };
  for (const Case& c : cases) {
    // Each case breaks just one condition for a merge: same centre, touching angles or same
    // direction. Two arcs and the chord then stay three edges.
    CklgeoPoly p;
    Arc(p, 0, kPi / 2);
    Arc(p, kPi / 2 + c.gap, kPi, c.cx2, 0, c.cw2);
    p.AddPoint(-1, 0);
    p.CloseContour();
    klgeo::MergeArcs(p);
    EXPECT_EQ(CountBeforeSentinel(p), 3u) << c.name;
  }
  CklgeoPoly near;  // within the tolerances: merged
  Arc(near, 0, kPi / 2);
  // Both deviations occur at once here, each below the value that kept the arcs apart in the
  // table: 0.05 against 0.2 degrees, and 0.5e-4 against 2e-4.
  Arc(near, kPi / 2 + 0.05 * kPi / 180, kPi, 0.5e-4, 0);
  near.AddPoint(-1, 0);
  near.CloseContour();
  klgeo::MergeArcs(near);
  EXPECT_EQ(CountBeforeSentinel(near), 2u);
}

// Clearance is measured square to the edges, not along the line: the diagonal start moves to (1,
// 1), about 1.41 along the line. Outside, (-5, 5) is already 5 from the square and stays unless
// trimmed, which takes it to x = 0 and then to 1. A line that misses the square is left as it is
// and still succeeds. A clearance of 6 fails, as even the centre is only 5 from the edges.
TEST(PolyClearLineEnd, MovesTheStartToTheClearance) {
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  struct Case {
    const char* name;
    double x1, y1, x2, y2, c;
    bool trim, result;
    double sx, sy;
  } cases[] = {
      {"start on the left edge", 0, 5, 10, 5, 1, false, true, 1, 5},
      {"already clear", 3, 5, 10, 5, 1, false, true, 3, 5},
      {"diagonal out of a corner", 0, 0, 10, 10, 1, false, true, 1, 1},
      {"outside, no trim", -5, 5, 15, 5, 1, false, true, -5, 5},
      {"outside, trimmed first", -5, 5, 15, 5, 1, true, true, 1, 5},
      {"outside and missing", -5, 20, 15, 20, 1, true, true, -5, 20},
      {"no point keeps 6 from every edge", 0, 5, 10, 5, 6, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    CLine2D line;
    line.Set(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(klgeo::ClearLineEnd(sq, line, c.c, c.trim), c.result) << c.name;
    // After a failure the line is not compared, so the coordinates in that row have no meaning.
    if (!c.result) continue;
    EXPECT_NEAR(line.x1, c.sx, 1e-6) << c.name;
    EXPECT_NEAR(line.y1, c.sy, 1e-6) << c.name;
  }
}

TEST(PolyClearLineEnd, BothEnds) {
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  CLine2D line;
  line.Set(0, 5, 10, 5);
  // With a last argument of 0 both ends stay exactly on the edges and the call still succeeds;
  // with 1 both move inwards by the clearance.
  EXPECT_TRUE(klgeo::ClearLineEnds(sq, line, 1, false, 0));
  EXPECT_EQ(line.x1, 0);
  EXPECT_EQ(line.x2, 10);
  EXPECT_TRUE(klgeo::ClearLineEnds(sq, line, 1, false, 1));
  EXPECT_NEAR(line.x1, 1, 1e-6);
  EXPECT_NEAR(line.x2, 9, 1e-6);
  EXPECT_NEAR(line.y2, 5, 1e-6);
  // The call before shortened the line, so it is set again.
  line.Set(0, 5, 10, 5);
  EXPECT_FALSE(klgeo::ClearLineEnds(sq, line, 6, false, 1));
}
