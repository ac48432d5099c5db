// Plane polygon intersections: a plane across a face, two faces, cutting by a
// plane, clipping to a prism and the quadrilateral of four planes.
#include <cmath>

#include "PlanePolyFixtures.hpp"

using namespace space_test;

namespace {

struct Segment {
  double x1, y1, x2, y2;
};

TEST(IntersectPlane, PlanesAcrossTheFloorFace) {
  const CPlanePoly floor = FloorFace();
  struct Case {
    const char* name;
    PlaneEq e;
    int result;
    Segment seg;  // checked when the result is 2
  } cases[] = {
      {"wall x = 4", Plane(1, 0, 0, -4), 2, {4, 0, 4, 5}},
      {"wall x = 20 misses", Plane(1, 0, 0, -20), 1, {}},
      {"level z = 3 is parallel", Plane(0, 0, 1, -3), 0, {}},
      {"along the edge y = 0", Plane(0, 1, 0, 0), 2, {10, 0, 0, 0}},
      {"along the edge x = 10", Plane(1, 0, 0, -10), 2, {10, 0, 10, 5}},
      {"through the corner only", Plane(std::sqrt(0.5), std::sqrt(0.5), 0, -std::sqrt(0.5) * 15), 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Segment s{};
    EXPECT_EQ(floor.IntersectPlane(c.e, &s.x1, &s.y1, &s.x2, &s.y2), c.result);
    if (c.result != 2) continue;
    // Either direction along the line is a valid answer for an edge; compare as a set.
    const bool same = std::abs(s.x1 - c.seg.x1) + std::abs(s.y1 - c.seg.y1) < 1e-6;
    const bool flipped = std::abs(s.x1 - c.seg.x2) + std::abs(s.y1 - c.seg.y2) < 1e-6;
    EXPECT_TRUE(same || flipped) << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
    EXPECT_NEAR(std::hypot(s.x2 - s.x1, s.y2 - s.y1), std::hypot(c.seg.x2 - c.seg.x1, c.seg.y2 - c.seg.y1), 1e-6);
  }
}

TEST(IntersectPlane, EdgeSegmentRunsAlongTheMeetingLine) {
  // The plane y = 0 meets the floor along the direction n × nE = (−1, 0, 0).
  const CPlanePoly floor = FloorFace();
  Segment s{};
  ASSERT_EQ(floor.IntersectPlane(Plane(0, 1, 0, 0), &s.x1, &s.y1, &s.x2, &s.y2), 2);
  EXPECT_NEAR(s.x1, 10, 1e-6);
  EXPECT_NEAR(s.x2, 0, 1e-6);
}

TEST(IntersectPlane, RestoresThePolygonTolerance) {
  const double before = gKlgeoTolerance;
  const CPlanePoly floor = FloorFace();
  Segment s{};
  floor.IntersectPlane(Plane(1, 0, 0, -4), &s.x1, &s.y1, &s.x2, &s.y2);
  floor.IntersectPlane(Plane(1, 0, 0, -40), &s.x1, &s.y1, &s.x2, &s.y2);
  EXPECT_EQ(gKlgeoTolerance, before);
}

TEST(IntersectPlanePoly, CommonStretchOfTwoFaces) {
  const CPlanePoly floor = FloorFace();
  // A wall on x = 4 standing from y = 2 to y = 8, from z = −1 to z = 1.
  auto wall = [](double y0, double len) {
    CPlanePoly w;
    w.SetRect(Plane(1, 0, 0, -4), {0, 1, 0}, {0, 0, 1}, {4, y0, -1}, len, 2);
    return w;
  };
  Segment s{};
  ASSERT_EQ(floor.IntersectPlanePoly(wall(2, 6), &s.x1, &s.y1, &s.x2, &s.y2), 2);
  EXPECT_NEAR(std::min(s.y1, s.y2), 2, 1e-6);
  EXPECT_NEAR(std::max(s.y1, s.y2), 5, 1e-6);
  EXPECT_NEAR(s.x1, 4, 1e-6);
  EXPECT_NEAR(s.x2, 4, 1e-6);
  // The wall's stretch lies beyond the floor's: no common segment.
  EXPECT_EQ(floor.IntersectPlanePoly(wall(6, 2), &s.x1, &s.y1, &s.x2, &s.y2), 1);
  // A wall lifted clear of the floor plane: its face does not reach the line.
  CPlanePoly lifted = wall(2, 6);
  lifted.MoveAlong({0, 0, 1}, 5);
  EXPECT_EQ(floor.IntersectPlanePoly(lifted, &s.x1, &s.y1, &s.x2, &s.y2), 1);
  // Parallel faces.
  EXPECT_EQ(floor.IntersectPlanePoly(LevelFace(0, 0, 2, 3, 3), &s.x1, &s.y1, &s.x2, &s.y2), 0);
}

TEST(CutPolyByPlane, CutsTheFloorRectangle) {
  const CPlanePoly floor = FloorFace();
  struct Case {
    const char* name;
    PlaneEq e;
    bool cutPositive;
    bool result;
    bool crossed;  // the boundary counts as inside: running along an edge crosses
    Bounds left;  // checked when something remains
  } cases[] = {
      {"x = 4, positive side removed", Plane(1, 0, 0, -4), true, true, true, {0, 0, 4, 5}},
      {"x = 4, negative side removed", Plane(1, 0, 0, -4), false, true, true, {4, 0, 10, 5}},
      {"normal reversed swaps the sides", Plane(-1, 0, 0, 4), true, true, true, {4, 0, 10, 5}},
      {"tilted wall x = 4 + z", Plane(std::sqrt(0.5), 0, -std::sqrt(0.5), -4 * std::sqrt(0.5)), true, true, true,
       {0, 0, 4, 5}},
      {"misses, kept side", Plane(1, 0, 0, -20), true, true, false, {0, 0, 10, 5}},
      {"misses, removed side", Plane(1, 0, 0, -20), false, false, false, {}},
      {"along the edge y = 0, inside removed", Plane(0, 1, 0, 0), true, false, true, {}},
      {"along the edge y = 0, outside removed", Plane(0, 1, 0, 0), false, true, true, {0, 0, 10, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CklgeoPoly p = floor.outline;
    bool crossed = !c.crossed;
    EXPECT_EQ(floor.CutPolyByPlane(&p, c.e, c.cutPositive, false, &crossed), c.result);
    EXPECT_EQ(crossed, c.crossed);
    if (c.result) {
      ExpectRect(p, c.left.xMin, c.left.yMin, c.left.xMax, c.left.yMax);
    } else {
      EXPECT_TRUE(p.vertices.empty());
    }
  }
}

TEST(CutPolyByPlane, ParallelPlane) {
  const CPlanePoly floor = FloorFace();
  const PlaneEq below = Plane(0, 0, 1, 3);  // z = −3: the floor lies on its positive side
  CklgeoPoly p = floor.outline;
  EXPECT_TRUE(floor.CutPolyByPlane(&p, below, true, false));  // no clearing asked for
  ExpectRect(p, 0, 0, 10, 5);
  EXPECT_TRUE(floor.CutPolyByPlane(&p, below, false, true));  // the floor is on the kept side
  ExpectRect(p, 0, 0, 10, 5);
  EXPECT_FALSE(floor.CutPolyByPlane(&p, below, true, true));  // on the cut side: cleared
  EXPECT_TRUE(p.vertices.empty());
  // An empty polygon has nothing to keep.
  bool crossed = true;
  EXPECT_FALSE(floor.CutPolyByPlane(&p, Plane(1, 0, 0, -4), true, false, &crossed));
  EXPECT_FALSE(crossed);
}

// ParallelCutClears says exactly when asking for clearing by parallel planes
// changes the cut's answer.
TEST(CutPolyByPlane, ParallelCutClearsMatchesTheCut) {
  const CPlanePoly floor = FloorFace();
  struct Case {
    const char* name;
    PlaneEq e;
    bool cutPositive;
    bool clears;
  } cases[] = {
      {"parallel below, positive side removed", Plane(0, 0, 1, 3), true, true},
      {"parallel below, negative side removed", Plane(0, 0, 1, 3), false, false},
      {"parallel above, negative side removed", Plane(0, 0, 1, -3), false, true},
      {"the floor's own plane", Plane(0, 0, 1, 0), true, false},
      {"reversed normal below", Plane(0, 0, -1, -3), false, true},
      {"a wall missing the floor on the removed side", Plane(1, 0, 0, -20), false, false},
      {"a wall across the floor", Plane(1, 0, 0, -4), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(floor.ParallelCutClears(c.e, c.cutPositive), c.clears);
    CklgeoPoly without = floor.outline, with = floor.outline;
    const bool keptWithout = floor.CutPolyByPlane(&without, c.e, c.cutPositive, false);
    const bool keptWith = floor.CutPolyByPlane(&with, c.e, c.cutPositive, true);
    EXPECT_EQ(keptWith, keptWithout && !c.clears);
    if (keptWith) {
      EXPECT_EQ(with.vertices.size(), without.vertices.size());
    }
  }
}

TEST(ClipToPrism, PartOfTheFloorUnderAFace) {
  const CPlanePoly floor = FloorFace();
  struct Case {
    const char* name;
    CPlanePoly b;
    bool result;
    Bounds part;
  } cases[] = {
      {"small face above, inside the floor", LevelFace(2, 1, 3, 2, 2), true, {2, 1, 4, 3}},
      {"face across the floor's end", LevelFace(8, 1, 3, 5, 2), true, {8, 1, 10, 3}},
      {"face below, across a corner", LevelFace(-2, -2, -4, 5, 4), true, {0, 0, 3, 2}},
      {"floor wholly inside the prism", LevelFace(-1, -1, 3, 20, 20), true, {0, 0, 10, 5}},
      {"floor wholly outside the prism", LevelFace(20, 20, 3, 2, 2), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CklgeoPoly r;
    EXPECT_EQ(floor.ClipToPrism(c.b, &r), c.result);
    if (c.result) {
      ExpectRect(r, c.part.xMin, c.part.yMin, c.part.xMax, c.part.yMax);
    } else {
      EXPECT_TRUE(r.vertices.empty());
    }
  }
}

TEST(ClipToPrism, TiltedPrismOverAWall) {
  // The prism over a floor rectangle stands vertically; a wall on x = 4 meets it
  // in the rectangle y 1..3 (wall x axis) by its full height.
  CPlanePoly wall;
  wall.SetRect(Plane(1, 0, 0, -4), {0, 1, 0}, {0, 0, 1}, {4, 0, 0}, 10, 3);
  CklgeoPoly r;
  ASSERT_TRUE(wall.ClipToPrism(LevelFace(2, 1, 0, 4, 2), &r));
  ExpectRect(r, 1, 0, 3, 3);
  CklgeoPoly empty;
  CPlanePoly nothing;
  EXPECT_FALSE(wall.ClipToPrism(nothing, &empty));
  EXPECT_TRUE(empty.vertices.empty());
}

TEST(QuadFromPlanes, FourWallsOnTheFloor) {
  const CPlanePoly floor = FloorFace();
  const PlaneEq x2 = Plane(1, 0, 0, -2), x8 = Plane(1, 0, 0, -8);
  const PlaneEq y1 = Plane(0, 1, 0, -1), y4 = Plane(0, 1, 0, -4);
  const PlaneEq level = Plane(0, 0, 1, -3);
  struct Case {
    const char* name;
    PlaneEq planes[4];
    bool result;
    bool band;
  } cases[] = {
      {"inside the floor", {x2, y1, x8, y4}, true, true},
      {"parallel opposite planes are fine", {y1, x8, y4, x2}, true, true},
      {"neighbours 0 and 1 parallel", {x2, x8, y1, y4}, false, false},
      {"neighbours 3 and 0 parallel", {x2, y1, y4, x8}, false, false},
      {"one plane parallel to the face", {x2, y1, level, y4}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CklgeoPoly quad, clipped;
    bool band = !c.band;
    EXPECT_EQ(floor.QuadFromPlanes(c.planes, &quad, &clipped, &band), c.result);
    EXPECT_EQ(band, c.band);
    if (c.result) ExpectRect(clipped, 2, 1, 8, 4);
  }
}

TEST(QuadFromPlanes, BandAndClipOfAQuadReachingPastTheFloor) {
  const CPlanePoly floor = FloorFace();
  // A quad from y = −1 to y = 9 across x 2..8: its sides cross y = 0 and the top.
  const PlaneEq planes[4] = {Plane(1, 0, 0, -2), Plane(0, 1, 0, 1), Plane(1, 0, 0, -8), Plane(0, 1, 0, -9)};
  CklgeoPoly quad, clipped;
  bool band = false;
  ASSERT_TRUE(floor.QuadFromPlanes(planes, &quad, &clipped, &band));
  EXPECT_TRUE(band);
  ExpectRect(quad, 2, -1, 8, 9);
  ExpectRect(clipped, 2, 0, 8, 5);
  // Quad wholly above the top: the band test fails and nothing is clipped, but the quad stays.
  const PlaneEq above[4] = {Plane(1, 0, 0, -2), Plane(0, 1, 0, -6), Plane(1, 0, 0, -8), Plane(0, 1, 0, -9)};
  EXPECT_FALSE(floor.QuadFromPlanes(above, &quad, &clipped, &band));
  EXPECT_FALSE(band);
  ExpectRect(quad, 2, 6, 8, 9);
  EXPECT_TRUE(clipped.vertices.empty());
}

}  // namespace
