// Grooves on the plank: their angles, turning round, trimming to the plank's ends,
// the plane that bounds one on an end face and the side outlines the fits share.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CoreFixture.hpp"
#include "McFixture.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using Pars = std::vector<std::pair<int, double>>;

// A plank 2 long, 0.1 wide and 0.2 high.
CFramePlankBody Body() {
  return CFramePlankBody(CFramePlankFrame::FromPlacement(0, 0, 0, 2.0, 0, 0, 0, 0, 0, 0.1, 0.2));
}

// A groove on the side from (x1, y1) to (x2, y2), 0.01 deep and 0.02 wide.
std::unique_ptr<CFrameMcBase> Groove(int side, double x1, double y1, double x2, double y2, const Pars& more = {}) {
  auto mc = CFrameMcBase::CreateByType(McCode::Groove);
  const double values[] = {x1, y1, x2, y2, 0.01, 0.02};
  for (int i = 0; i < 6; ++i) mc->par[i + 1] = values[i];
  mc->par[8] = side;
  for (const auto& [i, v] : more) mc->par[i] = v;
  return mc;
}

bool Fits(CFrameMcBase& mc) {
  CFrameMcList list(nullptr);
  CFrameMcFitContext fit(list);
  return mc.FitsInPlank(Body(), fit);
}

void ExpectLine(const CFrameMcBase& mc, std::vector<double> expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(mc.par[i + 1], expected[std::size_t(i)], 1e-9) << "par" << i + 1;
}

TEST(McGroove, AnglesAreBroughtIntoTheirRangeOnlyNearAFullTurn) {
  const struct {
    double in, out;
  } cases[] = {{300, -60}, {-270, 90}, {360.2, 360.2}, {270, -90}, {360.1, 0.1}, {-269.9, -269.9}, {200, 200}};
  for (const auto& c : cases) {
    CFrameMcGroove::SParams p;
    p.crossAngle = p.lenAngle = c.in;
    p.NormalizeAngles();
    EXPECT_NEAR(p.crossAngle, c.out, 1e-9) << c.in;
    EXPECT_NEAR(p.lenAngle, c.out, 1e-9) << c.in;
  }
  // The constructor takes radians and stores normalised degrees.
  const CFrameMcGroove made(0.1, 0.02, 0.9, 0.02, 0.01, 0.02, 300 * M_PI / 180, 0, 1);
  EXPECT_NEAR(made.par[7], -60, 1e-9);
  EXPECT_EQ(made.par[8], 1);
}

TEST(McGroove, TheOffsetLineIsMeasuredSquareToTheWalls) {
  const struct {
    double cross, x, moved;
  } cases[] = {{0, 0.01, 0.01}, {60, 0.01, 0.02}, {-60, 0.01, 0.02}, {89.99, 1, std::cos(89.99 * M_PI / 180)}};
  for (const auto& c : cases) {
    CFrameMcGroove::SParams p;
    p.x1 = 0.2, p.y1 = 0.01, p.x2 = 0.8, p.y2 = 0.01, p.crossAngle = c.cross;
    double line[4];
    ASSERT_TRUE(p.GetOffsetLine(c.x, line)) << c.cross;
    EXPECT_NEAR(line[1], 0.01 + c.moved, 1e-9) << c.cross;
    EXPECT_NEAR(line[3], 0.01 + c.moved, 1e-9) << c.cross;
    EXPECT_EQ(line[0], 0.2);
  }
  CFrameMcGroove::SParams dot;
  double line[4];
  EXPECT_FALSE(dot.GetOffsetLine(0.01, line)) << "a line without length stays";
}

TEST(McGroove, AGrooveDrawnBackwardsIsTurnedRoundOverTheSameChannel) {
  // Right to left: its channel lies below its line (its left), from y 0.03 to 0.05.
  auto back = Groove(1, 1.0, 0.05, 0.2, 0.05);
  ASSERT_TRUE(Fits(*back));
  ExpectLine(*back, {0.2, 0.03, 1.0, 0.03});
  EXPECT_NEAR(back->par[5], 0.01, 1e-9);
  // The same x, falling y: turned as well.
  auto down = Groove(1, 0.2, 0.05, 0.2, 0.01);
  ASSERT_TRUE(Fits(*down));
  ExpectLine(*down, {0.22, 0.01, 0.22, 0.05});
  // A drip groove keeps its direction; a round groove keeps its stored values.
  for (double type : {2.0, 1.0}) {
    auto kept = Groove(1, 1.0, 0.05, 0.2, 0.05, {{10, type}});
    ASSERT_TRUE(Fits(*kept)) << type;
    ExpectLine(*kept, {1.0, 0.05, 0.2, 0.05});
  }
}

TEST(McGroove, TurningRoundTwiceGivesTheGrooveBack) {
  CFrameMcGroove::SParams p;
  p.x1 = 0.3, p.y1 = 0.04, p.x2 = 1.1, p.y2 = 0.06;
  p.depth = 0.015, p.width = 0.02, p.crossAngle = 20, p.lenAngle = 10;
  CFrameMcGroove::SParams q = p;
  ASSERT_TRUE(q.TurnRound());
  EXPECT_NEAR(q.crossAngle, -20, 1e-12);
  EXPECT_NEAR(q.lenAngle, -10, 1e-12);
  EXPECT_LT(q.x2, q.x1);
  ASSERT_TRUE(q.TurnRound());
  for (auto [a, b] : {std::pair{p.x1, q.x1}, {p.y1, q.y1}, {p.x2, q.x2}, {p.y2, q.y2}, {p.depth, q.depth}})
    EXPECT_NEAR(a, b, 1e-9);
}

TEST(McGroove, AGrooveIsTrimmedToThePlanksEnds) {
  // 0.1 past the end: it ends at the end face.
  auto past = Groove(1, 1.5, 0.05, 2.1, 0.05);
  ASSERT_TRUE(Fits(*past));
  ExpectLine(*past, {1.5, 0.05, 2.0, 0.05});
  // Its bottom falling by 10°: trimming the start by 0.2 deepens it by 0.2·sin 10°.
  auto sloped = Groove(2, -0.2, 0.1, 0.5, 0.1, {{9, 10}});
  ASSERT_TRUE(Fits(*sloped));
  ExpectLine(*sloped, {0, 0.1, 0.5, 0.1});
  EXPECT_NEAR(sloped->par[5], 0.01 + 0.2 * std::sin(10 * M_PI / 180), 1e-9);
  // Wholly beyond the end, or lying beside the side: it does not fit.
  auto beyond = Groove(1, 2.1, 0.05, 2.5, 0.05);
  EXPECT_FALSE(Fits(*beyond));
  auto beside = Groove(1, 0.5, 0.3, 0.9, 0.3);
  EXPECT_FALSE(Fits(*beside));
  // On an end face it fits as soon as some length remains; across it, it is trimmed.
  auto across = Groove(6, -0.05, 0.1, 0.15, 0.1);
  ASSERT_TRUE(Fits(*across));
  ExpectLine(*across, {0, 0.1, 0.1, 0.1});
  auto off = Groove(5, 0.2, 0.1, 0.4, 0.1);
  EXPECT_FALSE(Fits(*off));
}

// The parameters alone clipped to a body as the fit trims a normal groove: a
// backwards line turned round and trimmed; one missing the body left as it was.
TEST(McGroove, ParametersClipToABodyOrMissIt) {
  CFrameMcGroove::SParams p = CFrameMcGroove::SParams::Of(*Groove(1, 2.1, 0.05, 1.5, 0.05));
  ASSERT_TRUE(p.ClipToBody(Body()));
  EXPECT_NEAR(p.x1, 1.5, 1e-9);
  EXPECT_NEAR(p.x2, 2.0, 1e-9);
  EXPECT_NEAR(p.y1, 0.03, 1e-9) << "turned round over the same channel";
  EXPECT_EQ(p.side, PlankFace::Top);
  CFrameMcGroove::SParams beyond = CFrameMcGroove::SParams::Of(*Groove(1, 2.1, 0.05, 2.5, 0.05));
  const CFrameMcGroove::SParams kept = beyond;
  EXPECT_FALSE(beyond.ClipToBody(Body()));
  EXPECT_EQ(beyond.x1, kept.x1);
  EXPECT_EQ(beyond.x2, kept.x2);
  CFrameMcGroove::SParams noSide = CFrameMcGroove::SParams::Of(*Groove(7, 0.5, 0.05, 0.9, 0.05));
  EXPECT_FALSE(noSide.ClipToBody(Body()));
}

TEST(McGroove, OnAnEndFaceItsBottomBoundsIt) {
  const CFramePlankBody body = Body();
  auto end = Groove(6, 0.02, 0.1, 0.08, 0.1, {{5, 0.02}});
  PlaneEq plane;
  ASSERT_EQ(end->GetEndDepthPlane(body, plane), 1);
  EXPECT_NEAR(plane.SignedDistance(FrameVec{1.98, 0, 0.1}), 0, 1e-9);
  auto begin = Groove(5, 0.02, 0.1, 0.08, 0.1, {{5, 0.03}});
  ASSERT_EQ(begin->GetEndDepthPlane(body, plane), -1);
  EXPECT_NEAR(plane.SignedDistance(FrameVec{0.03, 0.01, 0.05}), 0, 1e-9);
  EXPECT_EQ(Groove(1, 0.2, 0.02, 0.8, 0.02)->GetEndDepthPlane(body, plane), 0);
}

struct McGrooveSides : coretest::CoreFixture {};

// A corrupt row (a side outside 1..6) must not stop the fits of the other
// machinings: the side lists leave it out, it is logged once, its own fit drops it.
TEST_F(McGrooveSides, AGrooveOnNoSideIsLeftOutOfTheSideOutlines) {
  CFrameMcList list(nullptr);
  list.Add(Groove(1, 0.2, 0.02, 0.8, 0.02), kMcStateNew);
  list.Add(Groove(9, 0.2, 0.02, 0.8, 0.02), kMcStateNew);
  list.Add(Groove(3, 0.1, 0.02, 0.3, 0.02), kMcStateNew);
  CFrameMcFitContext fit(list);
  const CFramePlankBody body = Body();
  EXPECT_EQ(fit.GetSideGrooves(body, PlankFace::Top).size(), 1u);
  EXPECT_EQ(fit.GetSideGrooves(body, PlankFace::Bottom).size(), 1u);
  EXPECT_EQ(fit.GetSideGrooves(body, PlankFace::Front).size(), 0u);
  EXPECT_EQ(fit.GetSideGrooves(body, std::nullopt).size(), 0u);
  const std::string log = LogText();
  const std::size_t first = log.find("lies on no side");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("lies on no side", first + 1), std::string::npos) << "logged once";
  EXPECT_FALSE(list.At(1).FitsInPlank(body, fit));
  EXPECT_THROW(CFrameMcGroove::SParams::Of(list.At(1)).GetSideZeroBasedX(), std::out_of_range);
}

struct McGrooveBody : mctest::McFixture {};

// A plank's body cuts its grooves' solids out of the sides they lie on.
TEST_F(McGrooveBody, ThePlanksSideOutlinesLoseTheGroovesFootprint) {
  auto plank = Plank(Part());
  plank->GetMcList().Add(Groove(1, 0.5, 0.01, 1.0, 0.01), kMcStateNew);
  plank->GetMcList().Add(Groove(7, 0.5, 0.01, 1.0, 0.01), kMcStateNew);  // on no side: cuts nothing
  const CFramePlankBody body(plank.get());
  std::vector<CFrameSideOutline> sides;
  body.GetSideOutlines(sides, true);
  const auto area = [](const CklgeoPolyList& pieces) {
    double sum = 0;
    for (const CklgeoPoly& piece : pieces) {
      double a = 0;
      EXPECT_TRUE(piece.GetArea(a));
      sum += std::fabs(a);
    }
    return sum;
  };
  const CFramePlankFrame& f = body.frame;
  EXPECT_NEAR(area(sides[0].pieces), f.L * f.W - 0.5 * 0.02, 1e-9);
  EXPECT_NEAR(area(sides[2].pieces), f.L * f.W, 1e-9);
  EXPECT_NEAR(area(sides[1].pieces), f.L * f.H, 1e-9);
}

// Every long side loses the footprint of a groove on it, whichever way the side's
// own coordinates turn.
TEST_F(McGrooveBody, AGrooveCutsTheSideItLiesOn) {
  for (int side = 1; side <= 4; ++side) {
    SCOPED_TRACE(side);
    auto plank = Plank(Part());
    plank->GetMcList().Add(Groove(side, 0.5, 0.01, 1.0, 0.01), kMcStateNew);
    const CFramePlankBody body(plank.get());
    std::vector<CFrameSideOutline> sides;
    body.GetSideOutlines(sides, true);
    for (int n = 0; n < 4; ++n) {
      double area = 0, second = 0;
      ASSERT_TRUE(sides[std::size_t(n)].pieces.GetArea(area, second));
      const double whole = body.frame.L * (n % 2 == 0 ? body.frame.W : body.frame.H);
      EXPECT_NEAR(std::fabs(area), n == side - 1 ? whole - 0.5 * 0.02 : whole, 1e-9) << "face " << n;
    }
  }
}

}  // namespace
