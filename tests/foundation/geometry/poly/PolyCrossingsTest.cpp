// The crossing walk and its users: clipping a line, crossing events, segment hits.
#include <gtest/gtest.h>

#include "PolyFixtures.hpp"

using namespace fixtures;

namespace {

// The notch is open at the top and its floor runs at y = 5 from x = 3 to 7, so a line at that
// height is inside, then on the boundary, then inside again.
CklgeoPoly U() { return FromPoints({{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 5}, {3, 5}, {3, 10}, {0, 10}}); }
// At y = 5 a horizontal line is inside up to x = 5 and follows the step's edge from there to 10.
CklgeoPoly Ell() { return FromPoints({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}); }

std::vector<Seg2D> Clip(const CklgeoPoly& p, double x1, double y1, double x2, double y2, bool trim, bool boundary,
                        double minLength = 0) {
  std::vector<Seg2D> out;
  p.ClipLine(x1, y1, x2, y2, out, trim, boundary, true, minLength);
  return out;
}

}  // namespace

TEST(PolyCrossings, ClipLineTable) {
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  const CklgeoPoly u = U(), ell = Ell();
  // The cases point at polygons local to the test. The boundary flag decides whether a stretch
  // lying on an edge counts: along the U's floor, leaving it out splits the line into 0 to 3 and 7
  // to 10, while counting it joins everything into 0 to 10. A mere corner touch yields no piece,
  // even with the boundary counted.
  struct Case {
    const char* name;
    const CklgeoPoly* poly;
    double x1, y1, x2, y2;
    bool trim, boundary;
    std::vector<Seg2D> pieces;
  } cases[] = {
      {"across", &sq, -5, 5, 15, 5, false, false, {{0, 5, 10, 5}}},
      {"across, trimmed", &sq, -5, 5, 15, 5, true, false, {{0, 5, 10, 5}}},
      {"inside", &sq, 2, 2, 8, 2, false, false, {{2, 2, 8, 2}}},
      {"outside", &sq, 12, 2, 18, 2, false, false, {}},
      {"through two corners", &sq, -5, 15, 15, -5, false, false, {{0, 10, 10, 0}}},
      {"along the top edge, boundary in", &sq, -5, 10, 15, 10, false, true, {{0, 10, 10, 10}}},
      {"along the top edge, boundary out", &sq, -5, 10, 15, 10, false, false, {}},
      {"touching one corner", &sq, 5, 15, 15, 5, false, true, {}},
      {"U notch floor, boundary out", &u, -5, 5, 15, 5, false, false, {{0, 5, 3, 5}, {7, 5, 10, 5}}},
      {"U notch floor, boundary in", &u, -5, 5, 15, 5, false, true, {{0, 5, 10, 5}}},
      {"L step, boundary out", &ell, -5, 5, 15, 5, false, false, {{0, 5, 5, 5}}},
      {"L step, boundary in", &ell, -5, 5, 15, 5, false, true, {{0, 5, 10, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = Clip(*c.poly, c.x1, c.y1, c.x2, c.y2, c.trim, c.boundary);
    // The sizes must match before the loop indexes the expected pieces; their order follows the
    // line from its start.
    ASSERT_EQ(got.size(), c.pieces.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x1, c.pieces[i].x1, 1e-9);
      EXPECT_NEAR(got[i].y1, c.pieces[i].y1, 1e-9);
      EXPECT_NEAR(got[i].x2, c.pieces[i].x2, 1e-9);
      EXPECT_NEAR(got[i].y2, c.pieces[i].y2, 1e-9);
    }
  }
  // Pieces not longer than the minimum are dropped.
  EXPECT_EQ(Clip(u, -5, 5, 15, 5, false, false, 3).size(), 0u);
  // Both pieces are exactly 3 long, so a minimum of 2.9 keeps them where 3 dropped them.
  EXPECT_EQ(Clip(u, -5, 5, 15, 5, false, false, 2.9).size(), 2u);
}

TEST(PolyCrossings, EventsInOrder) {
  // kind is 0 for the segment's start, 1 for a crossing and 2 for its end. At a crossing, inside
  // describes the side being entered: going in at x = 0 reports true.
  struct Event {
    double x;
    bool inside;
    int kind;
  };
  std::vector<Event> events;
  // The lambda captures nothing and reaches the vector through the data pointer. Returning 0 lets
  // the walk go on.
  auto fn = [](void* data, double x, double, bool inside, int kind) {
    static_cast<std::vector<Event>*>(data)->push_back({x, inside, kind});
    return 0;
  };
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  EXPECT_EQ(sq.ForEachSegmentCrossing(-5, 5, 5, 5, &events, fn, false), 0);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, 0);
  EXPECT_FALSE(events[0].inside);
  EXPECT_EQ(events[1].kind, 1);
  EXPECT_NEAR(events[1].x, 0, 1e-12);
  EXPECT_TRUE(events[1].inside);
  EXPECT_EQ(events[2].kind, 2);
  EXPECT_TRUE(events[2].inside);  // the end lies inside
  // A callback's non-zero answer stops the walk and is handed back.
  events.clear();
  auto stop = [](void* data, double, double, bool, int kind) { return kind == 1 ? 9 : 0; };
  EXPECT_EQ(sq.ForEachSegmentCrossing(-5, 5, 5, 5, &events, stop, false), 9);
}

TEST(PolyCrossings, SegmentHit) {
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  bool hit = false;
  double len = -1;
  // The return value is not the hit flag: a segment wholly inside answers false, yet sets hit and
  // reports its full length of 6.
  EXPECT_FALSE(sq.SegmentHit(0, 2, 2, 8, 2, false, &hit, &len));
  EXPECT_TRUE(hit);
  EXPECT_NEAR(len, 6, 1e-9);
  EXPECT_TRUE(sq.SegmentHit(0, 5, 5, 15, 5, false, &hit, &len));
  EXPECT_NEAR(len, 5, 1e-9);
  // The leading 2 lengthens the segment backwards from x = 11 to 9, so the stretch from 9 to 10
  // falls inside and the length is 1.
  EXPECT_TRUE(sq.SegmentHit(2, 11, 5, 15, 5, false, &hit, &len));  // extended back into the square
  EXPECT_NEAR(len, 1, 1e-9);
  // A miss must overwrite both outputs, which still hold true and 1 from the call before.
  EXPECT_FALSE(sq.SegmentHit(0, 20, 20, 30, 30, false, &hit, &len));
  EXPECT_FALSE(hit);
  EXPECT_EQ(len, 0);
}

// A wall strip with a window hole every 3 m: each line meets only the holes near
// it, and the pieces stay those of the whole outline (beside, through and along a
// hole, within a millimetre of one, and clear of the strip).
TEST(PolyCrossings, ClipLineAgainstWallWithManyHoles) {
  CklgeoPoly wall;
  for (const auto& xy : {std::pair<double, double>{0, 0}, {12, 0}, {12, 3}, {0, 3}}) wall.AddPoint(xy.first, xy.second);
  wall.CloseContour();
  // Holes start at x = 1, 4, 7 and 10, each one unit square. They are wound clockwise, against the
  // counter-clockwise outer contour, and each is closed before the next begins; Finish comes once,
  // after the last.
  for (double x = 1; x < 12; x += 3) {
    wall.AddPoint(x, 1);
    wall.AddPoint(x, 2);
    wall.AddPoint(x + 1, 2);
    wall.AddPoint(x + 1, 1);
    wall.CloseContour();
  }
  ASSERT_TRUE(wall.Finish());
  // The slanting line enters the hole at its corner (10,1) and leaves at (11,2), so both cuts fall
  // on vertices. The line starting at (12,1) shares a single point with the strip and gives
  // nothing.
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    bool boundary;
    std::vector<Seg2D> pieces;
  } cases[] = {
      {"through a hole", 1.5, -1, 1.5, 4, true, {{1.5, 0, 1.5, 1}, {1.5, 2, 1.5, 3}}},
      {"between holes", 3, -1, 3, 4, true, {{3, 0, 3, 3}}},
      {"half a millimetre beside a hole", 3.9995, -1, 3.9995, 4, false, {{3.9995, 0, 3.9995, 3}}},
      {"along a hole's side, boundary in", 4, -1, 4, 4, true, {{4, 0, 4, 3}}},
      {"along a hole's side, boundary out", 4, -1, 4, 4, false, {{4, 0, 4, 1}, {4, 2, 4, 3}}},
      {"along the holes' sills, boundary in", -1, 1, 13, 1, true, {{0, 1, 12, 1}}},
      {"slanting through the last hole", 9.5, 0.5, 11.5, 2.5, false, {{9.5, 0.5, 10, 1}, {11, 2, 11.5, 2.5}}},
      {"inside a hole", 7.5, 1.2, 7.5, 1.8, true, {}},
      {"clear of the strip", 13, 1, 14, 1, true, {}},
      {"ending on the strip's end", 12, 1, 14, 1, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = Clip(wall, c.x1, c.y1, c.x2, c.y2, false, c.boundary);
    ASSERT_EQ(got.size(), c.pieces.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x1, c.pieces[i].x1, 1e-9);
      EXPECT_NEAR(got[i].y1, c.pieces[i].y1, 1e-9);
      EXPECT_NEAR(got[i].x2, c.pieces[i].x2, 1e-9);
      EXPECT_NEAR(got[i].y2, c.pieces[i].y2, 1e-9);
    }
  }
  // Trimmed, a line inside a hole reaches out to the strip's outermost edges.
  const auto trimmed = Clip(wall, 7.5, 1.2, 7.5, 1.8, true, true);
  // The extended line covers y from 0 to 3, but the hole between 1 and 2 is still cut out of it,
  // which leaves two pieces.
  ASSERT_EQ(trimmed.size(), 2u);
  EXPECT_NEAR(trimmed[0].y1, 0, 1e-9);
  EXPECT_NEAR(trimmed[0].y2, 1, 1e-9);
  EXPECT_NEAR(trimmed[1].y1, 2, 1e-9);
  EXPECT_NEAR(trimmed[1].y2, 3, 1e-9);
}
