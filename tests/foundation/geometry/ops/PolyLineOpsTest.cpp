// Cutting and trimming by lines.
#include <cmath>
#include <vector>

#include "KlgeoOps/PolyLineOps.hpp"
#include "OpsFixtures.hpp"

using namespace opsfix;

namespace {

// U open at the top: arms 0..3 and 7..10, notch floor at y = 3.
CklgeoPoly OpenU() {
  return FromPoints({{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}});
}

}  // namespace

TEST(PolyCutByLine, KeepsTheChosenSideOrReportsAMiss) {
  struct Case {
    const char* name;
    double sx, sy, ex, ey;
    int side;
    bool result;
    bool cleared;
    double x1, y1, x2, y2;  // expected box when not cleared
  } cases[] = {
      {"keep right of upward line", 5, -1, 5, 11, -1, true, false, 5, 0, 10, 10},
      {"keep left of upward line", 5, -1, 5, 11, 1, true, false, 0, 0, 5, 10},
      {"diagonal keeps a triangle", 0, 0, 10, 10, -1, true, false, 0, 0, 10, 10},
      {"line misses, polygon on kept side", 20, -1, 20, 11, 1, true, false, 0, 0, 10, 10},
      {"line misses, polygon on removed side", 20, -1, 20, 11, -1, false, true, 0, 0, 0, 0},
      {"line along an edge, polygon on kept side", 0, 0, 10, 0, 1, true, false, 0, 0, 10, 10},
  };
  for (const Case& c : cases) {
    CklgeoPoly p = Rect(0, 0, 10, 10);
    EXPECT_EQ(klgeo::CutByLine(p, c.sx, c.sy, c.ex, c.ey, c.side), c.result) << c.name;
    if (c.cleared) {
      EXPECT_TRUE(p.vertices.empty()) << c.name;
      continue;
    }
    ExpectBox(p, c.x1, c.y1, c.x2, c.y2);
    if (std::string(c.name).find("diagonal") != std::string::npos) {
      EXPECT_NEAR(Area(p), 50, 1e-9) << c.name;
    }
  }
}

// The cutting rectangle was built from the vertices' extent only, so an arc bulging
// past the vertices survived the cut: the radius-2 disc cut at x = 1 kept 6.74
// instead of the cap.
TEST(PolyCutByLine, ArcsBulgingPastTheVerticesAreCut) {
  const double cap = 4 * std::acos(0.5) - std::sqrt(3.0);  // segment of r = 2 beyond x = 1: 2.457
  const double disc = 4 * kPi;
  const struct {
    const char* name;
    double sx, sy, ex, ey;
    int side;
    double area;
  } cases[] = {
      {"keep the cap right of x = 1", 1, -3, 1, 3, -1, cap},
      {"keep the rest left of x = 1", 1, -3, 1, 3, 1, disc - cap},
      {"keep the cap below y = -1", -3, -1, 3, -1, -1, cap},
      {"line beyond the bulge keeps all", 2.5, -3, 2.5, 3, 1, disc},
  };
  // The disc is two half arcs whose vertices lie on one diameter.
  for (const auto& c : cases) {
    CklgeoPoly p = Disc(0, 0, 2);
    EXPECT_TRUE(klgeo::CutByLine(p, c.sx, c.sy, c.ex, c.ey, c.side)) << c.name;
    EXPECT_NEAR(Area(p), c.area, 1e-6) << c.name;
  }
  // Beyond the bulge on the removed side: nothing is left.
  CklgeoPoly p = Disc(0, 0, 2);
  EXPECT_FALSE(klgeo::CutByLine(p, 2.5, -3, 2.5, 3, -1));
  EXPECT_TRUE(p.vertices.empty());
}

// The corner cut of a convex outline answers as the polygon cut does: the same side
// decisions (the line along an edge, through a corner, within the side tolerance of
// one) and the same piece, over lines at every angle and offset across the outline;
// a line passing within the boolean's reach of a corner is left to the polygon cut.
TEST(PolyCutByLine, ConvexCornersCutAsThePolygonCut) {
  const struct {
    const char* name;
    CklgeoPoly poly;
  } outlines[] = {
      {"square", Rect(0, 0, 10, 10)},
      {"thin face", Rect(0, 0, 4.8, 0.045)},
      {"slanted quad", FromPoints({{0, 0}, {6, 1}, {7, 5}, {-1, 3}})},
      {"triangle", FromPoints({{0, 0}, {5, 0}, {2, 4}})},
  };
  int crossings = 0, refused = 0;
  for (const auto& o : outlines) {
    std::vector<KlgeoPoint> corners;
    ASSERT_TRUE(klgeo::ConvexCorners(o.poly, corners)) << o.name;
    for (int a = 0; a < 12; ++a) {
      const double angle = a * kPi / 12, ux = std::cos(angle), uy = std::sin(angle);
      // Offsets across the outline (past it on both sides too), onto each corner and
      // just beside it, within the side tolerance and outside it.
      double oMin = 1e100, oMax = -1e100;
      for (const KlgeoPoint& c : corners) {
        oMin = std::fmin(oMin, c.x * -uy + c.y * ux);
        oMax = std::fmax(oMax, c.x * -uy + c.y * ux);
      }
      std::vector<double> offsets;
      for (int k = -1; k <= 11; ++k) offsets.push_back(oMin + k / 10.0 * (oMax - oMin));
      for (const KlgeoPoint& c : corners)
        for (double nudge : {0.0, 4e-6, -4e-6, 3e-5, -3e-5}) offsets.push_back(c.x * -uy + c.y * ux + nudge);
      for (double off : offsets) {
        // The line through (−uy, ux)·off along (ux, uy).
        const double sx = -uy * off - 20 * ux, sy = ux * off - 20 * uy;
        const double ex = sx + 40 * ux, ey = sy + 40 * uy;
        for (int side : {-1, 1}) {
          CklgeoPoly p = o.poly;
          std::vector<KlgeoPoint> cut = corners;
          const bool polyLeft = klgeo::CutByLine(p, sx, sy, ex, ey, side);
          const int cornersLeft = klgeo::CutCornersByLine(cut, sx, sy, ex, ey, side);
          if (cornersLeft < 0) {
            // Too near a corner to tell by the corners: they are left as they were.
            EXPECT_EQ(cut.size(), corners.size());
            ++refused;
            continue;
          }
          ASSERT_EQ(cornersLeft == 1, polyLeft) << o.name << " angle " << a << " offset " << off << " side " << side;
          if (!polyLeft) {
            EXPECT_TRUE(cut.empty());
            continue;
          }
          if (cut.size() != corners.size()) ++crossings;
          KlgeoBox expected;
          p.GetVertexBounds(expected);
          KlgeoBox got{cut[0].x, cut[0].y, cut[0].x, cut[0].y};
          for (const KlgeoPoint& q : cut) {
            got.xMin = std::fmin(got.xMin, q.x), got.yMin = std::fmin(got.yMin, q.y);
            got.xMax = std::fmax(got.xMax, q.x), got.yMax = std::fmax(got.yMax, q.y);
          }
          const double tol = 1e-9;
          EXPECT_NEAR(got.xMin, expected.xMin, tol) << o.name << " angle " << a << " offset " << off;
          EXPECT_NEAR(got.yMin, expected.yMin, tol) << o.name << " angle " << a << " offset " << off;
          EXPECT_NEAR(got.xMax, expected.xMax, tol) << o.name << " angle " << a << " offset " << off;
          EXPECT_NEAR(got.yMax, expected.yMax, tol) << o.name << " angle " << a << " offset " << off;
        }
      }
    }
  }
  // Lines across the outline are cut by the corners; only those near a corner not.
  EXPECT_GT(crossings, 100);
  EXPECT_GT(refused, 0);
  // Outlines that are not one convex contour of straight edges are refused.
  std::vector<KlgeoPoint> corners;
  EXPECT_FALSE(klgeo::ConvexCorners(OpenU(), corners));
  EXPECT_FALSE(klgeo::ConvexCorners(Disc(0, 0, 2), corners));
  EXPECT_FALSE(klgeo::ConvexCorners(RectWithHoles(0, 0, 10, 10, {{2, 2, 4, 4}}), corners));
  EXPECT_FALSE(klgeo::ConvexCorners(CklgeoPoly(), corners));
}

TEST(PolyTrimOrExtendToLine, ExtendsUpToTheLineOrCutsBeyondIt) {
  CLine2D beyond, through;
  beyond.Set(12, -1, 12, 6);
  through.Set(8, -1, 8, 6);

  CklgeoPoly ext = Rect(0, 0, 10, 5);
  EXPECT_TRUE(klgeo::TrimOrExtendToLine(ext, beyond, nullptr));
  EXPECT_TRUE(SameArea(ext, Rect(0, 0, 12, 5)));

  CklgeoPoly cut = Rect(0, 0, 10, 5);
  EXPECT_TRUE(klgeo::TrimOrExtendToLine(cut, through, nullptr));
  EXPECT_TRUE(SameArea(cut, Rect(0, 0, 8, 5)));

  // The two edges at (10, 0) are neighbours: nothing closes the stretch.
  CklgeoPoly tri = FromPoints({{0, 0}, {10, 0}, {5, 5}});
  const CklgeoPoly triBefore = tri;
  EXPECT_TRUE(klgeo::TrimOrExtendToLine(tri, beyond, nullptr));
  EXPECT_TRUE(SameArea(tri, triBefore));

  // A slanted end parallel to the line moves onto it along both long edges.
  CklgeoPoly slanted = FromPoints({{0, 0}, {10, 0}, {8, 7}, {0, 7}});
  CLine2D slantLine;
  slantLine.Set(14, -1, 12, 6);
  EXPECT_TRUE(klgeo::TrimOrExtendToLine(slanted, slantLine, nullptr));
  EXPECT_TRUE(SameArea(slanted, FromPoints({{0, 0}, {14 - 2.0 / 7, 0}, {14 - 16.0 / 7, 7}, {0, 7}})));

  // The far edge meets the stretched edge before the line does: both stop at
  // that corner.
  CklgeoPoly corner = FromPoints({{0, 0}, {10, 0}, {10, 5}, {9, 8}, {0, 8}});
  EXPECT_TRUE(klgeo::TrimOrExtendToLine(corner, beyond, nullptr));
  EXPECT_TRUE(SameArea(corner, FromPoints({{0, 0}, {35.0 / 3, 0}, {9, 8}, {0, 8}})));

  // The same end not parallel to the line: the far edge is the immediate
  // neighbour, so nothing moves.
  CklgeoPoly skew = FromPoints({{0, 0}, {10, 0}, {9, 7}, {0, 7}});
  const CklgeoPoly skewBefore = skew;
  EXPECT_TRUE(klgeo::TrimOrExtendToLine(skew, slantLine, nullptr));
  EXPECT_TRUE(SameArea(skew, skewBefore));
}

TEST(PolyTrimOrExtendToLine, CutInTwoLeavesThePolygonAndListsThePieces) {
  CklgeoPoly u = OpenU();
  const CklgeoPoly before = u;
  CLine2D below;
  below.Set(-2, 5, 12, 5);  // removes everything under y = 5
  CklgeoPolyResultList pieces;
  EXPECT_FALSE(klgeo::TrimOrExtendToLine(u, below, &pieces));
  EXPECT_TRUE(SameArea(u, before));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(Area(pieces[0]) + Area(pieces[1]), 30, 1e-9);

  // A line that misses the outline on its removing side: no crossing, unchanged.
  CklgeoPoly r = Rect(0, 0, 10, 5);
  CLine2D away;
  away.Set(-5, -20, -5, 20);  // the whole rectangle lies right of it
  EXPECT_FALSE(klgeo::TrimOrExtendToLine(r, away, &pieces));
  EXPECT_TRUE(SameArea(r, Rect(0, 0, 10, 5)));
}

TEST(PolyTrimSegment, TrimsToCrossingsAndPicksTheRunNextToAHole) {
  const CklgeoPoly sq = Rect(0, 0, 10, 10);
  double sx = -5, sy = 5, ex = 15, ey = 5;
  EXPECT_TRUE(klgeo::TrimSegment(sq, sx, sy, ex, ey, false, false));
  EXPECT_NEAR(sx, 0, 1e-9);
  EXPECT_NEAR(ex, 10, 1e-9);

  sx = -5, sy = 20, ex = 15, ey = 20;  // misses: stretched over the extent plus 1
  EXPECT_FALSE(klgeo::TrimSegment(sq, sx, sy, ex, ey, false, false));
  EXPECT_NEAR(sx, -1, 1e-9);
  EXPECT_NEAR(ex, 11, 1e-9);
  EXPECT_NEAR(sy, 20, 1e-9);

  const CklgeoPoly empty;
  sx = 1, ex = 2;
  EXPECT_FALSE(klgeo::TrimSegment(empty, sx, sy, ex, ey, false, false));
  EXPECT_EQ(sx, 1);
  EXPECT_EQ(ex, 2);

  const CklgeoPoly holed = RectWithHoles(0, 0, 30, 10, {{10, 2, 20, 8}});
  struct Case {
    const char* name;
    double sx, ex;
    bool pick;
    double tx1, tx2;
  } cases[] = {
      {"no pick: first to last", 15, 35, false, 0, 30},
      {"start in hole: the run after it", 15, 35, true, 20, 30},
      {"end in hole: the run before it", -5, 15, true, 0, 10},
      {"neither end in a hole: first to last", -5, 35, true, 0, 30},
  };
  for (const Case& c : cases) {
    double x1 = c.sx, y1 = 5, x2 = c.ex, y2 = 5;
    EXPECT_TRUE(klgeo::TrimSegment(holed, x1, y1, x2, y2, false, c.pick)) << c.name;
    EXPECT_NEAR(x1, c.tx1, 1e-9) << c.name;
    EXPECT_NEAR(x2, c.tx2, 1e-9) << c.name;
  }
}

TEST(PolyExtendAtBounds, ClosesTheNotchOfAU) {
  CklgeoPoly u = OpenU();
  CklgeoPolyList strips;
  EXPECT_EQ(klgeo::ExtendAtBounds(u, &strips), 1);
  ASSERT_EQ(strips.size(), 1u);
  ExpectBox(strips[0], 0, 10, 10, 20);
  EXPECT_EQ(CountHoleStarts(u), 1);
  EXPECT_NEAR(Area(u), 100 - 4 * 7 + 100, 1e-9);

  CklgeoPoly r = Rect(0, 0, 10, 5);
  EXPECT_EQ(klgeo::ExtendAtBounds(r, &strips), 0);
  EXPECT_TRUE(strips.empty());
  EXPECT_TRUE(SameArea(r, Rect(0, 0, 10, 5)));
}

TEST(PolyVerticesOnLine, ListsOuterVerticesSortedByPosition) {
  const CklgeoPoly sq = RectWithHoles(0, 0, 10, 10, {{2, 0.00005, 4, 4}});
  std::vector<klgeo::KlgeoVertexOnLine> on;
  ASSERT_EQ(klgeo::VerticesOnLine(sq, 0, 0, 1, 0, on), 2);
  EXPECT_NEAR(on[0].position, 0, 1e-12);
  EXPECT_NEAR(on[1].position, 10, 1e-12);
  EXPECT_NEAR(on[1].vertex.x, 10, 1e-12);

  ASSERT_EQ(klgeo::VerticesOnLine(sq, 10, 10, -1, -1, on), 2);
  EXPECT_NEAR(on[0].vertex.x, 10, 1e-12);
  EXPECT_NEAR(on[1].position, std::sqrt(200.0), 1e-9);
}
