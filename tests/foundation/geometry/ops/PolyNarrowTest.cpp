// Narrow-part removal.
#include "KlgeoOps/PolyNarrow.hpp"
#include "OpsFixtures.hpp"

using namespace opsfix;

// Holds the strip fixed at 0.5 high and moves only the limit past it, so 0.5 against 0.5 shows
// that a part exactly as wide as the limit counts as narrow.
TEST(PolyCutNarrowParts, StripWidthsJustAroundTheLimit) {
  struct Case {
    const char* name;
    double width;
    bool found;
  } cases[] = {
      {"strip narrower than the width", 1.0, true},
      {"strip just narrower", 0.5001, true},
      {"strip exactly the width", 0.5, true},
      {"strip just wider", 0.4999, false},
      {"strip wider", 0.4, false},
  };
  const CklgeoPoly strip = Rect(0, 0, 10, 0.5);
  for (const Case& c : cases) {
    CklgeoPolyList out;
    // Without this seed square the empty check would also pass for a call that leaves its output
    // list alone when it finds nothing.
    out.push_back(Rect(0, 0, 1, 1));  // emptied first
    EXPECT_EQ(klgeo::CutNarrowParts(strip, out, c.width), c.found) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;  // found: nothing is left of the strip
  }
}

TEST(PolyCutNarrowParts, LShapeLosesOnlyItsThinArm) {
  // The upright arm is 0.3 wide above y = 2, while the base is 10 by 2, so a limit of 0.5 catches
  // the arm alone.
  const CklgeoPoly l = FromPoints({{0, 0}, {10, 0}, {10, 2}, {0.3, 2}, {0.3, 10}, {0, 10}});
  CklgeoPolyList out;
  ASSERT_TRUE(klgeo::CutNarrowParts(l, out, 0.5));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(SameArea(out[0], Rect(0, 0, 10, 2)));
}

TEST(PolyCutNarrowParts, HoleCloseToTheOuterEdgeOpensIntoANotch) {
  // Only the web under the hole is thin, 0.2 high; the other three walls are 2, 2 and 5.
  const CklgeoPoly p = RectWithHoles(0, 0, 10, 10, {{2, 0.2, 8, 5}});
  CklgeoPolyList out;
  ASSERT_TRUE(klgeo::CutNarrowParts(p, out, 0.5));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(CountHoleStarts(out[0]), 0);
  // The web goes along with the hole above it, 6 wide from y = 0 to 5, which leaves 70.
  EXPECT_NEAR(Area(out[0]), 100 - 6 * 5, 1e-9);
}

// Opposite edges must run antiparallel within 1 degree.
TEST(PolyCutNarrowParts, DirectionLimitIsOneDegree) {
  struct Case {
    const char* name;
    double degrees;
    bool found;
  } cases[] = {{"0.9 degrees", 0.9, true}, {"1.1 degrees", 1.1, false}};
  for (const Case& c : cases) {
    // The right end is about 0.26 or 0.29 high, far below the limit of 1.0, so the angle alone
    // decides.
    const double rise = 10 * std::tan(c.degrees * kPi / 180);
    const CklgeoPoly wedge = FromPoints({{0, 0}, {10, 0}, {10, 0.1 + rise}, {0, 0.1}});
    CklgeoPolyList out;
    EXPECT_EQ(klgeo::CutNarrowParts(wedge, out, 1.0), c.found) << c.name;
  }
}

// A bridge leaving a block at a pinch: neither neighbour at the block side cuts
// across the bridge, so the perpendicular at its end closes it.
TEST(PolyCutNarrowParts, NoNeighbourAcrossThePerpendicularCloses) {
  const CklgeoPoly p =
      FromPoints({{-5, -5}, {1, -5}, {0, 0}, {10, 0}, {10, 0.3}, {0, 0.3}, {1, 5}, {-5, 5}});
  CklgeoPolyList out;
  ASSERT_TRUE(klgeo::CutNarrowParts(p, out, 0.5));
  ASSERT_EQ(out.size(), 1u);
  // The cut falls at x = 0, and the edge from (0, 0) to (0, 0.3) closes the block.
  EXPECT_TRUE(SameArea(out[0], FromPoints({{-5, -5}, {1, -5}, {0, 0}, {0, 0.3}, {1, 5}, {-5, 5}})));
}
