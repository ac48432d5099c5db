// The outline analysis of a truss, on outlines from the shape computation and small
// hand-made ones: supports and their tops, top chords, undersides, a single slope, a
// break between two chords, notches and the attic opening.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KlHost/AcadException.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Trusses/OutlineAnalysis.hpp"
#include "Trusses/ShapeCompute.hpp"

namespace {

using P = CFrameTrussOutline::Point;

CFrameTrussShape Gable(double eaveLeft, double eaveRight, double support = 0.3) {
  CFrameTrussShape s;
  s.type = kTrussGable;
  s.supportleft = s.supportright = support;
  s.roofanglea = s.roofangleb = 45;
  s.eaver1 = s.eaver2 = 0.2;
  s.eaveleft = eaveLeft;
  s.eaveright = eaveRight;
  s.hasrafterendingleft = s.hasrafterendingright = 1;
  s.left.type = s.right.type = kEndingPlumb;
  return s;
}

// The truss polygon of the shape: finished, as a truss holds it, or with its contour
// as the computation gives it (from the left foot on).
CklgeoPoly Polygon(const CFrameTrussShape& s, double W = 6, bool finish = true) {
  CklgeoPoly poly;
  ComputeTrussShape(s, 0, 0, W, &poly, nullptr);
  if (finish) {
    EXPECT_TRUE(poly.Finish());
  }
  return poly;
}

template <class Point>
CklgeoPoly Polygon(const std::vector<Point>& outer, const std::vector<P>& hole = {}) {
  CklgeoPoly poly;
  for (const Point& p : outer) poly.AddPoint(p.x, p.y);
  poly.CloseContour();
  for (const P& p : hole) poly.AddPoint(p.x, p.y);
  if (!hole.empty()) poly.CloseContour();
  EXPECT_TRUE(poly.Finish());
  return poly;
}

CFrameTrussOutline Analyse(const CklgeoPoly& poly) {
  CFrameTrussOutline o;
  AnalyseTrussOutline(poly, o);
  return o;
}

bool Near(P a, P b, double tol = 1e-4) { return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol; }
// The segment joins the two points, in either direction.
bool Joins(const Seg2D& s, P a, P b, double tol = 1e-4) {
  const P s1{s.x1, s.y1}, s2{s.x2, s.y2};
  return (Near(s1, a, tol) && Near(s2, b, tol)) || (Near(s1, b, tol) && Near(s2, a, tol));
}

// A gable with heels at 0 and the span and plumb eave cuts beyond them: the heels are
// the supports, the rafter tops meet at the ridge and the eaves' undersides follow. The
// half line is the middle of the box, so the features stay where they are when the eaves
// differ, also on a span shorter than the two eaves.
TEST(OutlineAnalysis, AGableWithEaves) {
  const double under = 0.3 - 0.2 / std::cos(3.14159265358979323846 / 4);
  struct Case {
    const char* name;
    double W, left, right;
  } cases[] = {{"even eaves", 6, 0.4, 0.4}, {"eaves 0.4 and 0.8", 6, 0.4, 0.8}, {"a short span", 1.2, 0.4, 0.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CFrameTrussOutline o = Analyse(Polygon(Gable(c.left, c.right), c.W));
    EXPECT_TRUE(Joins(o.supportL, {0, 0}, {0, under})) << o.supportL.x1 << " " << o.supportL.y1;
    EXPECT_TRUE(Joins(o.supportR, {c.W, 0}, {c.W, under})) << o.supportR.x1 << " " << o.supportR.y1;
    EXPECT_TRUE(Near(o.supportBaseL, {0, 0}));
    EXPECT_TRUE(Near(o.supportTopL, {0, 0.3}));
    EXPECT_TRUE(Near(o.supportTopR, {c.W, 0.3}));
    const P ridge{c.W / 2, 0.3 + c.W / 2};
    EXPECT_TRUE(Joins(o.topChordL, ridge, {-c.left, 0.3 - c.left}));
    EXPECT_TRUE(Joins(o.topChordR, ridge, {c.W + c.right, 0.3 - c.right}));
    EXPECT_TRUE(Joins(o.undersideL, {0, under}, {-c.left, under - c.left}));
    EXPECT_TRUE(Joins(o.undersideR, {c.W, under}, {c.W + c.right, under - c.right}));
    EXPECT_FALSE(o.mono || o.hasBreak || o.hasNotchL || o.hasNotchR || o.hasAttic);
  }
}

TEST(OutlineAnalysis, MonoAndBreak) {
  // One top chord passes over both supports; the undersides start at their tops.
  CFrameTrussShape mono;
  mono.type = kTrussMono;
  mono.roofanglea = 14;
  mono.supportleft = 0.3;
  mono.supportright = 0.3 + 4 * std::tan(14 * 3.14159265358979323846 / 180);
  mono.eaver1 = mono.eaver2 = 0.2;
  mono.eaveleft = mono.eaveright = 0.3;
  const CFrameTrussOutline m = Analyse(Polygon(mono, 4));
  EXPECT_TRUE(m.mono);
  EXPECT_FALSE(m.hasBreak);
  EXPECT_TRUE(Joins(m.topChordL, {m.topChordR.x1, m.topChordR.y1}, {m.topChordR.x2, m.topChordR.y2}));
  EXPECT_NEAR(m.supportL.x1, 0, 1e-9);
  EXPECT_NEAR(m.supportR.x1, 4, 1e-9);
  const P topL = m.supportL.y1 > m.supportL.y2 ? P{m.supportL.x1, m.supportL.y1} : P{m.supportL.x2, m.supportL.y2};
  EXPECT_TRUE(Near({m.undersideL.x1, m.undersideL.y1}, topL) || Near({m.undersideL.x2, m.undersideL.y2}, topL));

  // Two chords at different heights: the break leaves the higher end of the lower one.
  CFrameTrussShape cl = Gable(0.4, 0.4);
  cl.type = kTrussClerestory;
  cl.roofanglea = 30;
  cl.roofangleb = 22;
  cl.widthx1 = 4;
  const double yA = 0.3 + 4 * std::tan(30 * 3.14159265358979323846 / 180);
  const double yB = 0.3 + 2 * std::tan(22 * 3.14159265358979323846 / 180);
  const CFrameTrussOutline b = Analyse(Polygon(cl));
  EXPECT_TRUE(b.hasBreak);
  EXPECT_FALSE(b.mono);
  EXPECT_TRUE(Joins(b.breakEdge, {4, yB}, {4, yA}));
  EXPECT_TRUE(Joins(b.beyondBreak, {4, yA}, {-0.4, 0.3 - 0.4 * std::tan(30 * 3.14159265358979323846 / 180)}));
}

// Rectangular notches under both supports: their horizontals and verticals, and the
// supports rising from the horizontals. The walk to the vertical edges scans the edges
// once in contour order, so the outline is taken from its left foot on, as computed.
TEST(OutlineAnalysis, NotchesUnderTheSupports) {
  CFrameTrussShape s = Gable(0.4, 0.4, 0.5);
  s.hasbeamcuts = 1;
  s.beamcutleftheight = s.beamcutrightheight = 0.1;
  s.beamcutleftwidth = s.beamcutrightwidth = 0.2;
  const double under = 0.5 - 0.2 / std::cos(3.14159265358979323846 / 4);
  const CFrameTrussOutline o = Analyse(Polygon(s, 6, false));
  ASSERT_TRUE(o.hasNotchL && o.hasNotchR);
  EXPECT_TRUE(Joins(o.notchHorizontalL, {0, 0.1}, {0.2, 0.1}));
  EXPECT_TRUE(Joins(o.notchVerticalL, {0.2, 0.1}, {0.2, 0}));
  EXPECT_TRUE(Joins(o.notchHorizontalR, {5.8, 0.1}, {6, 0.1}));
  EXPECT_TRUE(Joins(o.notchVerticalR, {5.8, 0}, {5.8, 0.1}));
  EXPECT_TRUE(Joins(o.supportL, {0, 0.1}, {0, under}));
  EXPECT_TRUE(Joins(o.supportR, {6, 0.1}, {6, under}));
}

TEST(OutlineAnalysis, TheAtticOpening) {
  // A room in the attic: a pitched ceiling, its left edge the one reaching left.
  CFrameTrussShape room = Gable(0.4, 0.4);
  room.type = kTrussRoomInAttic;
  room.sidepostleft = room.sidepostright = 2;
  room.lowerchordthick = 0.2;
  room.rafterthicky = 0.2;
  const double ya = 0.3 - 0.2 / std::cos(3.14159265358979323846 / 4) + 2;
  const CFrameTrussOutline r = Analyse(Polygon(room, 8));
  ASSERT_TRUE(r.hasAttic);
  EXPECT_TRUE(Joins(r.atticFloor, {2, 0.2}, {6, 0.2}));
  EXPECT_TRUE(Joins(r.atticTopL, {2, ya}, {4, ya + 2}));
  EXPECT_TRUE(Joins(r.atticTopR, {4, ya + 2}, {6, ya}));

  // An attic space under a flat ceiling: one top edge for both.
  CFrameTrussShape flat = Gable(0.4, 0.4);
  flat.hasatticspace = 1;
  flat.attictop = 1;
  flat.atticbottom = 2;
  flat.atticheight = 1.5;
  flat.atticbottomoffset = 0.5;
  const CFrameTrussOutline f = Analyse(Polygon(flat));
  ASSERT_TRUE(f.hasAttic);
  EXPECT_TRUE(Joins(f.atticTopL, {2.5, 2}, {3.5, 2}));
  EXPECT_TRUE(Joins(f.atticTopR, {2.5, 2}, {3.5, 2}));
  EXPECT_TRUE(Joins(f.atticFloor, {2, 0.5}, {4, 0.5}));

  // A triangular opening is only floor and walls: no attic.
  STrussOutline gable;
  ComputeTrussOutline(Gable(0.4, 0.4), 0, 0, 6, gable, nullptr);
  EXPECT_FALSE(Analyse(Polygon(gable.outer, {{2, 0.5}, {3, 2}, {4, 0.5}})).hasAttic);
}

TEST(OutlineAnalysis, PolygonsThatCannotBeAnalysed) {
  const auto failure = [](const CklgeoPoly& poly) {
    try {
      Analyse(poly);
    } catch (const kl::CAcadException& e) {
      const std::string text = e.what();
      return text.substr(0, text.find('\n'));
    }
    return std::string("no failure");
  };
  EXPECT_EQ(failure(Polygon(std::vector<P>{{0, 0}, {2, 0}, {2, 1}, {0, 1}})), "Invalid truss polygon");
  EXPECT_EQ(failure(CklgeoPoly()), "Failed to extract polygon lines from truss element");
}

TEST(OutlineAnalysis, SortUniqueSegmentsAndTheWalkingStep) {
  std::vector<Seg2D> segs = {{2, 0, 3, 0}, {0, 0, 1, 0}, {2, 0, 3, 0.000001}, {3, 0, 2, 0}};
  SortUniqueSegments(segs);
  ASSERT_EQ(segs.size(), 3u) << "a reversed copy is another edge";
  EXPECT_EQ(segs[0].x1, 0);
  // From (1, 0) along the level edges to the first vertical one.
  const std::vector<Seg2D> edges = {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 2, 1}, {2, 1, 0, 0}};
  Seg2D found;
  ASSERT_TRUE(FindVerticalAlong(edges, edges[0], {0, 0}, found));
  EXPECT_EQ(found.x1, 2);
  EXPECT_EQ(found.y2, 1);
  EXPECT_FALSE(FindVerticalAlong(edges, edges[0], {1, 0}, found)) << "the scan never goes back";
}

}  // namespace
