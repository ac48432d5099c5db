// The truss shape computation: hand-worked outlines, the endings' cuts as properties of
// their geometry, mirror symmetry of a symmetric truss, the inner contours, offsets and
// beam cuts, the derived values, and the shapes that cannot be built.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "KlHost/AcadException.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Trusses/ShapeCompute.hpp"

namespace {

using Point = STrussOutline::Point;
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// The common truss of the hand-worked example: span 6, supports 0.3, 45 degrees,
// rafters 0.2 deep, no eaves.
CFrameTrussShape Common() {
  CFrameTrussShape s;
  s.type = kTrussGable;
  s.supportleft = s.supportright = 0.3;
  s.roofanglea = s.roofangleb = 45;
  s.eaver1 = s.eaver2 = 0.2;
  return s;
}

void ExpectPoints(const std::vector<Point>& got, const std::vector<Point>& want, double tol = 1e-5) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(std::fabs(got[i].x - want[i].x) < tol && std::fabs(got[i].y - want[i].y) < tol)
        << "#" << i << " (" << got[i].x << ", " << got[i].y << ") wanted (" << want[i].x << ", " << want[i].y << ")";
}

STrussOutline Outline(const CFrameTrussShape& s, double W = 6, double zL = 0, double zR = 0,
                      CFrameTrussShape* result = nullptr) {
  STrussOutline o;
  ComputeTrussOutline(s, zL, zR, W, o, result);
  return o;
}

// Distance of p from the line through a along (ux, uy), a unit direction.
double OffLine(Point p, Point a, double ux, double uy) { return std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux); }

std::string Failure(const CFrameTrussShape& s, double W = 6) {
  try {
    Outline(s, W);
  } catch (const kl::CAcadException& e) {
    const std::string text = e.what();
    return text.substr(0, text.find('\n'));
  }
  return "no failure";
}

TEST(ShapeCompute, HandWorkedCommonAndScissorOutlines) {
  CFrameTrussShape result;
  const STrussOutline common = Outline(Common(), 6, 0, 0, &result);
  ExpectPoints(common.outer, {{0, 0}, {6, 0}, {6, 0.01716}, {6, 0.3}, {3, 3.3}, {0, 0.3}, {0, 0.01716}});
  EXPECT_TRUE(common.inner.empty());
  EXPECT_NEAR(result.heighth, 3.3, 1e-9);

  CFrameTrussShape scissor = Common();
  scissor.type = kTrussScissor;
  scissor.sidepostleft = scissor.sidepostright = 0.5;
  scissor.loweranglea = scissor.lowerangleb = 15;
  const STrussOutline o = Outline(scissor, 6, 0, 0, &result);
  ExpectPoints(o.outer, {{0, 0}, {0.5, 0}, {3, 0.66987}, {5.5, 0}, {6, 0}, {6, 0.01716}, {6, 0.3}, {3, 3.3},
                         {0, 0.3}, {0, 0.01716}});
  EXPECT_NEAR(result.heighth2, 0.66987, 1e-5);
  // Without a lower angle the bottom stays straight and there is no second height.
  scissor.loweranglea = 0;
  scissor.heighth2 = 7;
  Outline(scissor, 6, 0, 0, &result);
  EXPECT_EQ(result.heighth2, 0);

  // The result is the record itself: it is updated in place.
  CFrameTrussShape inPlace = Common();
  inPlace.eaveleft = 0.5;
  inPlace.offseteaveleft = 0.1;
  ComputeTrussShape(inPlace, 0, 0, 6, nullptr, &inPlace);
  EXPECT_NEAR(inPlace.heighth, 3.3, 1e-9);
  EXPECT_NEAR(inPlace.eaveleft, 0.5 - std::cos(45 * kDeg) * 0.1, 1e-12) << "the overhang less its offset";
}

// Every cut of an eave ending reaches the rafter's underside; each shape has its own
// measure. Left eave, 30 degrees, rafter 0.2 deep, overhang 0.5, ending lengths 0.05 and
// 0.2, cut angle 60 degrees.
TEST(ShapeCompute, EachEndingCutMeetsTheUnderside) {
  const double A = 30 * kDeg, d = 0.2, e1 = 0.05, e2 = 0.2;
  struct Case {
    const char* name;
    Int32 type;
    std::size_t onUnderside;  // the point after the tip E that lies on the underside
  } cases[] = {{"square then level", kEndingPlumbSquare, 2}, {"plumb then level", kEndingPlumbLevel, 2},
               {"plumb then angled", kEndingPlumbAngled, 2}, {"plumb", kEndingPlumb, 1},
               {"square", kEndingSquare, 1},                 {"angled", kEndingAngled, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameTrussShape s = Common();
    s.roofanglea = s.roofangleb = 30;
    s.eaver1 = s.eaver2 = d;
    s.eaveleft = 0.5;
    s.hasrafterendingleft = 1;
    s.left.type = c.type;
    s.left.end1 = e1;
    s.left.end2 = e2;
    s.left.angle = 60;
    const std::vector<Point> outer = Outline(s).outer;
    // FL, FR, the right underside point, MR, the apex, ML, then the ending from E.
    const std::size_t at = 6;
    const Point ML = outer[at - 1], E = outer[at];
    EXPECT_NEAR(E.x, -0.5, 1e-12);
    EXPECT_NEAR(E.y, ML.y - 0.5 * std::tan(A), 1e-12);
    const Point under{E.x + d * std::sin(A), E.y - d * std::cos(A)};  // the square-cut foot F
    const Point cut = outer[at + c.onUnderside];
    EXPECT_LT(OffLine(cut, under, std::cos(A), std::sin(A)), 1e-9);
    EXPECT_LT(OffLine(outer.back(), under, std::cos(A), std::sin(A)), 1e-9) << "the underside at the side line";
    const Point before = outer[at + c.onUnderside - 1];
    switch (c.type) {
      case kEndingPlumbSquare:
        EXPECT_NEAR(std::hypot(before.x - E.x, before.y - E.y), e1, 1e-12);
        EXPECT_NEAR(before.y, cut.y, 1e-12) << "level";
        break;
      case kEndingPlumbLevel:
        EXPECT_NEAR(before.x, E.x, 1e-12);
        EXPECT_NEAR(E.y - before.y, e1, 1e-12);
        EXPECT_NEAR(before.y, cut.y, 1e-12) << "level";
        break;
      case kEndingPlumbAngled:
        EXPECT_NEAR(std::hypot(cut.x - before.x, cut.y - before.y), e2, 1e-12);
        break;
      case kEndingPlumb:
        EXPECT_NEAR(cut.x, E.x, 1e-12);
        break;
      case kEndingSquare:
        EXPECT_NEAR(std::hypot(cut.x - E.x, cut.y - E.y), d, 1e-12);
        break;
      case kEndingAngled:
        EXPECT_NEAR(std::hypot(before.x - E.x, before.y - E.y), e1 / std::sin(60 * kDeg), 1e-12);
        EXPECT_NEAR(std::hypot(cut.x - under.x, cut.y - under.y), e2, 1e-12) << "end2 along the underside";
        break;
    }
  }
}

// The angled cut's run solves |plumb foot -> underside point| = end2 for every slope,
// depth and length with a real solution (before, 30 degrees, d 0.2, e1 0.05 and e2 0.2
// gave a cut 0.163 long).
TEST(ShapeCompute, TheAngledCutIsEnd2LongAtEverySlope) {
  int checked = 0;
  for (double angle : {5.0, 15.0, 30.0, 45.0, 60.0})
    for (double d : {0.1, 0.2, 0.3})
      for (double e1 : {0.0, 0.05, 0.09})
        for (double e2 : {0.1, 0.2, 0.4}) {
          CFrameTrussShape s = Common();
          s.roofanglea = s.roofangleb = angle;
          s.eaver1 = s.eaver2 = d;
          // The left eave (the right one is its mirror image, below).
          s.eaveleft = 0.6;
          s.hasrafterendingleft = 1;
          s.left.type = kEndingPlumbAngled;
          s.left.end1 = e1;
          s.left.end2 = e2;
          const std::vector<Point> outer = Outline(s).outer;
          const double A = angle * kDeg, k = d / std::cos(A) - e1;
          // Below the tip by k and away from it the underside rises: e2 must reach it.
          if (e2 * e2 <= k * k / (1 + std::tan(A) * std::tan(A))) continue;
          const Point E = outer[6], P = outer[7], Q = outer[8];
          EXPECT_NEAR(std::hypot(Q.x - P.x, Q.y - P.y), e2, 1e-12) << angle << " " << d << " " << e1 << " " << e2;
          EXPECT_LT(OffLine(Q, {E.x, E.y - d / std::cos(A)}, std::cos(A), std::sin(A)), 1e-12);
          ++checked;
        }
  EXPECT_GT(checked, 50);
}

// A symmetric truss with the same ending and drip groove at both eaves is its own mirror
// image about the middle of the span, for every ending shape.
TEST(ShapeCompute, ASymmetricTrussIsItsOwnMirrorImage) {
  for (Int32 type = kEndingPlumbSquare; type <= kEndingAngled; ++type) {
    CFrameTrussShape s = Common();
    s.roofanglea = s.roofangleb = 27;
    s.eaveleft = s.eaveright = 0.45;
    s.hasrafterendingleft = s.hasrafterendingright = 1;
    for (CFrameTrussShape::SEnding* e : {&s.left, &s.right}) {
      e->type = type;
      e->end1 = 0.06;
      e->end2 = 0.12;
      e->angle = 70;
      e->hasdrip = 1;
      e->dripstart = 0.1;
      e->dripangle = 45;
      e->dripdepth = 0.015;
    }
    const std::vector<Point> outer = Outline(s).outer;
    for (const Point& p : outer) {
      bool mirrored = false;
      for (const Point& q : outer) mirrored = mirrored || (std::fabs(q.x - (6 - p.x)) < 1e-9 && std::fabs(q.y - p.y) < 1e-9);
      EXPECT_TRUE(mirrored) << "ending " << type << ": (" << p.x << ", " << p.y << ")";
    }
  }
}

TEST(ShapeCompute, MonoClerestoryAndInnerContours) {
  // A mono truss: its top runs straight from the right support's top to the left's.
  CFrameTrussShape mono;
  mono.type = kTrussMono;
  mono.roofanglea = 14;
  mono.supportleft = 0.3;
  mono.supportright = 1.3;
  mono.eaver1 = mono.eaver2 = 0.2;
  mono.eaveright = 0.5;
  CFrameTrussShape result;
  const std::vector<Point> top = Outline(mono, 4, 0, 0, &result).outer;
  const double c = std::cos(14 * kDeg);
  ExpectPoints({top[0], top[1], top[2], top[top.size() - 2], top.back()},
               {{0, 0}, {4, 0}, {4, 1.3 - 0.2 / c}, {0, 0.3}, {0, 0.3 - 0.2 / c}});
  EXPECT_NEAR(result.heighth, std::tan(14 * kDeg) * 0.5 + 1.3, 1e-12);

  // A clerestory with a top ending: the step at x = 4 from the lower right roof up to the
  // left one, whose end overhangs it by 0.6.
  CFrameTrussShape cl = Common();
  cl.type = kTrussClerestory;
  cl.roofanglea = 30;
  cl.roofangleb = 22;
  cl.widthx1 = 4;
  cl.eaver3 = 0.2;
  cl.eavetop = 0.6;
  cl.hasrafterendingtop = 1;
  cl.top.type = kEndingPlumb;
  const STrussOutline o = Outline(cl, 6, 0, 0, &result);
  const double yA = 0.3 + 4 * std::tan(30 * kDeg), yB = 0.3 + 2 * std::tan(22 * kDeg);
  // ... MR, (w, yB), the top ending [(w, yB), (w, yA - d/cA), plumb foot, E], (w, yA), ML ...
  ExpectPoints(std::vector<Point>(o.outer.begin() + 3, o.outer.begin() + 11),
               {{6, 0.3},
                {4, yB},
                {4, yB},
                {4, yA - 0.2 / std::cos(30 * kDeg)},
                {4.6, yA + 0.6 * std::tan(30 * kDeg) - 0.2 / std::cos(30 * kDeg)},
                {4.6, yA + 0.6 * std::tan(30 * kDeg)},
                {4, yA},
                {0, 0.3}});
  const STrussClerestoryHeights h = ComputeClerestoryHeights(result, 6, 0, 0);
  EXPECT_NEAR(result.widthx1, 4, 1e-12);
  EXPECT_NEAR(result.heighth2, h.step, 1e-12);
  EXPECT_NEAR(result.heighth2, yA - yB, 1e-12);
  EXPECT_NEAR(result.heighth3, 0.6 * std::tan(30 * kDeg), 1e-12);
  EXPECT_TRUE(IsLeftRoofHigherAtStep(cl, 6, 0, 0));
  // Without a top eave the step runs straight up.
  cl.eavetop = 0;
  const std::vector<Point> plain = Outline(cl).outer;
  ExpectPoints(std::vector<Point>(plain.begin() + 3, plain.begin() + 7), {{6, 0.3}, {4, yB}, {4, yA}, {0, 0.3}});

  // A room in the attic: walls 2 in from the supports over a 0.2 floor, the ceiling 0.2
  // under the rafters.
  CFrameTrussShape room = Common();
  room.type = kTrussRoomInAttic;
  room.sidepostleft = room.sidepostright = 2;
  room.lowerchordthick = 0.2;
  room.rafterthicky = 0.2;
  const double ya = 0.3 - 0.2 / std::cos(45 * kDeg) + 2;
  ExpectPoints(Outline(room, 8).inner, {{2, 0.2}, {2, ya}, {4, ya + 2}, {6, ya}, {6, 0.2}});

  // An attic space in a common truss: centred on the span, from its bottom offset (the
  // base levels not added).
  CFrameTrussShape attic = Common();
  attic.hasatticspace = 1;
  attic.attictop = 1;
  attic.atticbottom = 2;
  attic.atticheight = 1.5;
  attic.atticbottomoffset = 0.5;
  ExpectPoints(Outline(attic, 6, 0.7, 0.7).inner, {{2.5, 2}, {3.5, 2}, {4, 0.5}, {2, 0.5}});
  attic.atticheight = 0;
  EXPECT_TRUE(Outline(attic).inner.empty());
}

TEST(ShapeCompute, OffsetsAndBeamCuts) {
  // Side, bottom and top offsets draw the outline inside the nominal one.
  CFrameTrussShape s = Common();
  s.hasoffsets = 1;
  s.offsetside = 0.1;
  s.offsetbottom = 0.05;
  s.offsettop = 0.02;
  CFrameTrussShape result;
  const std::vector<Point> o = Outline(s, 6, 0, 0, &result).outer;
  const double r2 = std::sqrt(2.0);
  ExpectPoints({o[0], o[1], o[3], o[4], o[5]},
               {{0.1, 0.05}, {5.9, 0.05}, {5.9, 0.4 - 0.02 * r2}, {3, 3.3 - 0.02 * r2}, {0.1, 0.4 - 0.02 * r2}});
  EXPECT_NEAR(result.heighth, 3.3 - 0.02 * r2, 1e-12);
  // The flag with every offset 0 leaves the nominal outline; an eave offset shortens
  // its overhang without the flag.
  CFrameTrussShape none = Common();
  none.hasoffsets = 1;
  EXPECT_FALSE(HasEffectiveOffsets(none));
  none.offsetside2 = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(HasEffectiveOffsets(none)) << "a value that is no number is not 0";

  // Beam cuts: notches at each side's own base level; only the right values set leaves
  // the left corner plain.
  CFrameTrussShape cut = Common();
  cut.hasbeamcuts = 1;
  cut.beamcutleftheight = 0.1;
  cut.beamcutleftwidth = 0.2;
  cut.beamcutrightheight = 0.12;
  cut.beamcutrightwidth = 0.15;
  const std::vector<Point> notched = Outline(cut, 6, 0, 0.5).outer;
  ExpectPoints(std::vector<Point>(notched.begin(), notched.begin() + 6),
               {{0, 0.1}, {0.2, 0.1}, {0.2, 0}, {5.85, 0.5}, {5.85, 0.62}, {6, 0.62}});
  cut.beamcutleftheight = cut.beamcutleftwidth = 0;
  const std::vector<Point> right = Outline(cut).outer;
  ExpectPoints({right[0], right[1]}, {{0, 0}, {5.85, 0}});
}

// Shapes that cannot be built fail and leave the caller's record and polygon as they were.
TEST(ShapeCompute, ShapesThatCannotBeBuiltFailAndChangeNothing) {
  struct Case {
    const char* name;
    void (*edit)(CFrameTrussShape&);
    const char* message;
  } cases[] = {
      {"parallel roof lines", [](CFrameTrussShape& s) { s.roofanglea = s.roofangleb = 0; }, kInvalidRoofShape},
      {"a roof as steep as a wall", [](CFrameTrussShape& s) { s.roofanglea = 90; }, kInvalidRoofShape},
      {"a cut angle of 0",
       [](CFrameTrussShape& s) {
         s.eaveleft = 0.4;
         s.hasrafterendingleft = 1;
         s.left.type = kEndingAngled;
         s.left.end1 = 0.05;
       },
       kInvalidRoofShape},
      {"a level cut under a flat higher roof",
       [](CFrameTrussShape& s) {
         s.type = kTrussClerestory;
         s.roofanglea = 0;
         s.supportleft = 2;
         s.roofangleb = 20;
         s.widthx1 = 4;
         s.eavetop = 0.5;
         s.eaver3 = 0.2;
         s.hasrafterendingtop = 1;
         s.top.type = kEndingPlumbLevel;
       },
       kInvalidRoofShape},
      {"a stored value that is no number", [](CFrameTrussShape& s) { s.eaver2 = std::numeric_limits<double>::quiet_NaN(); },
       kInvalidRoofShape},
      {"vertical lower chords",
       [](CFrameTrussShape& s) {
         s.type = kTrussScissor;
         s.sidepostleft = 0.5;
         s.loweranglea = s.lowerangleb = 90;
       },
       kInvalidLowerChord},
  };
  for (const Case& c : cases) {
    CFrameTrussShape s = Common();
    c.edit(s);
    EXPECT_EQ(Failure(s), c.message) << c.name;
    CFrameTrussShape result = Common();
    result.heighth = 42;
    CklgeoPoly poly;
    EXPECT_THROW(ComputeTrussShape(s, 0, 0, 6, &poly, &result), kl::CAcadException) << c.name;
    EXPECT_EQ(result.heighth, 42) << c.name;
    EXPECT_TRUE(poly.vertices.empty()) << c.name;
  }
  EXPECT_EQ(Failure(Common(), std::numeric_limits<double>::quiet_NaN()), kInvalidRoofShape) << "a span that is no number";
  // A mono truss has no apex: level roof lines are no failure.
  CFrameTrussShape mono = Common();
  mono.type = kTrussMono;
  mono.roofanglea = mono.roofangleb = 0;
  EXPECT_EQ(Failure(mono), "no failure");
}

}  // namespace
