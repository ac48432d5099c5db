// The board layout search on small layers: a 3.0 x 2.7 area, studs every 0.6, an
// optional window; board types 1.2 x 2.7 first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "Boards/BoardLayout.hpp"
#include "Boards/BoardTypes.hpp"

namespace {

CFrameBoardType Type(double w, double h, double cost = 0, const char* id = "") {
  CFrameBoardType t;
  t.width = w;
  t.height = h;
  t.cost = cost;
  t.id = id;
  return t;
}

CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

// A wall area with rectangular holes.
CklgeoPoly Wall(double width, double height, const std::vector<KlgeoBox>& holes = {}) {
  CklgeoPoly p = Rect(0, 0, width, height);
  for (const KlgeoBox& h : holes) p.ApplyOp(Rect(h.xMin, h.yMin, h.xMax, h.yMax), &CklgeoPoly::Difference);
  return p;
}

std::vector<CFrameBoardingStud> Studs(double width, double height, double spacing) {
  std::vector<CFrameBoardingStud> studs;
  for (double x = 0; x <= width + 1e-9; x += spacing) {
    CFrameBoardingStud s;
    s.line.Set(x, 0, x, height);
    s.hasPlank = true;
    studs.push_back(s);
  }
  return studs;
}

CFrameLayoutRequest Request(const CklgeoPoly& area, std::vector<CFrameBoardingStud> studs, int strategy) {
  CFrameLayoutRequest r;
  r.types = {Type(1.2, 2.7)};
  r.strategy = strategy;
  r.studs = std::move(studs);
  r.areaPolygon = area;
  r.toCover.push_back(area);
  return r;
}

struct Box {
  double x1, y1, x2, y2;
};
std::vector<Box> Boxes(const CFrameLayoutResult& r) {
  std::vector<Box> out;
  for (const CklgeoPoly& p : r.pieces) out.push_back({p.desc.xMin, p.desc.yMin, p.desc.xMax, p.desc.yMax});
  return out;
}
// The x of every vertical joint between two pieces, sorted, without duplicates.
std::vector<double> JointXs(const CFrameLayoutResult& r, double width) {
  std::vector<double> xs;
  for (const Box& b : Boxes(r))
    for (double x : {b.x1, b.x2})
      if (x > 0.001 && x < width - 0.001) xs.push_back(std::round(x * 1000) / 1000);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}
double CoveredArea(const CFrameLayoutResult& r) {
  double sum = 0;
  for (const CklgeoPoly& p : r.pieces) {
    double a = 0;
    p.GetArea(a);
    sum += std::fabs(a);
  }
  return sum;
}

class StepClock : public IFrameLayoutClock {
 public:
  std::uint64_t NowMs() override { return calls++ < 1 ? 5 : 5 + kLayoutTimeoutMs; }
  int calls = 0;
};

}  // namespace

TEST(BoardTypes, FindBoardTypeByCostAndCover) {
  const std::vector<CFrameBoardType> costed = {Type(1.2, 2.7, 3.0), Type(0.6, 2.7, 1.0)};
  EXPECT_EQ(&FindBoardType(costed, 0.5, 2.7), &costed[1]);
  EXPECT_EQ(&FindBoardType(costed, 0.8, 2.7), &costed[0]);  // the second is too narrow
  EXPECT_EQ(&FindBoardType(costed, 1.5, 2.7), &costed[0]);  // none covers: the first
  // Without cost the area decides; a tie keeps the earlier; a small first type stays.
  const std::vector<CFrameBoardType> areas = {Type(1.2, 2.7), Type(0.9, 2.7), Type(0.9, 2.7)};
  EXPECT_EQ(&FindBoardType(areas, 0.5, 2.0), &areas[1]);
  const std::vector<CFrameBoardType> smallFirst = {Type(0.6, 2.7), Type(1.2, 2.7)};
  EXPECT_EQ(&FindBoardType(smallFirst, 1.0, 2.7), &smallFirst[0]);
}

TEST(BoardTypes, SizesNotFiniteOrNotAboveOneCentimetreAreRefusedNamingTheBoard) {
  XMLItem root = XMLItem::Parse(
      "<boarding><board id=\"OSB\" width=\"1.2\" height=\"2.7\"/><board id=\"bad\" width=\"0\" height=\"2.7\"/>"
      "</boarding>");
  try {
    ReadBoardTypes(root);
    FAIL() << "a board of width 0 was read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"bad\": width"), std::string::npos) << e.what();
  }
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const auto& [w, h] : std::vector<std::pair<double, double>>{{0.01, 1}, {1, -2}, {nan, 1}, {1, inf}})
    EXPECT_THROW(CheckBoardTypeSize(Type(w, h), 2), std::runtime_error) << w << " x " << h;
  EXPECT_NO_THROW(CheckBoardTypeSize(Type(0.011, 2.7), 1));
  XMLItem good = XMLItem::Parse("<b><board id=\"A\" width=\"1.2\" height=\"2.7\"/><other/></b>");
  const std::vector<CFrameBoardType> types = ReadBoardTypes(good);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_DOUBLE_EQ(types[0].cost, 1.2 * 2.7);
}

TEST(BoardLayout, WithoutStudLayerTheEdgeStudsMakeOneColumn) {
  const CklgeoPoly area = Wall(3.0, 2.7);
  for (int strategy : {kLayoutGreedy, kLayoutAroundRegions}) {
    const CFrameLayoutResult r = RunBoardLayout(Request(area, {}, strategy));
    EXPECT_EQ(JointXs(r, 3.0), (std::vector<double>{1.2, 2.4})) << strategy;
    EXPECT_NEAR(CoveredArea(r), 3.0 * 2.7, 1e-6);
  }
  // Strategy 1 places no first column wider than a board: the area stays bare...
  EXPECT_TRUE(RunBoardLayout(Request(area, {}, kLayoutEnumerate)).pieces.empty());
  // ...unless it is at most one board width (+ 0.002) wide.
  const CklgeoPoly narrow = Wall(1.2, 2.7);
  const CFrameLayoutResult r = RunBoardLayout(Request(narrow, {}, kLayoutEnumerate));
  ASSERT_EQ(r.pieces.size(), 1u);
  EXPECT_NEAR(CoveredArea(r), 1.2 * 2.7, 1e-6);
}

TEST(BoardLayout, BoardsAreStackedByHeightInAColumn) {
  CFrameLayoutRequest req = Request(Wall(1.2, 3.0), {}, kLayoutGreedy);
  req.types = {Type(1.2, 1.25)};
  const std::vector<Box> boxes = Boxes(RunBoardLayout(req));
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NEAR(boxes[1].y1, 1.25, 1e-9);
  EXPECT_NEAR(boxes[2].y2 - boxes[2].y1, 0.5, 1e-9);
}

TEST(BoardLayout, JointsLieOnStudsAndWindowsAreCutOut) {
  const CklgeoPoly area = Wall(3.0, 2.7, {{1.0, 0.9, 2.0, 2.1}});
  for (int strategy : {kLayoutEnumerate, kLayoutGreedy, kLayoutAroundRegions}) {
    const CFrameLayoutResult r = RunBoardLayout(Request(area, Studs(3.0, 2.7, 0.6), strategy));
    ASSERT_TRUE(r.complete) << strategy;
    for (double x : JointXs(r, 3.0)) EXPECT_NEAR(std::fmod(x + 1e-6, 0.6), 0, 1e-5) << x << " strategy " << strategy;
    EXPECT_NEAR(CoveredArea(r), 3.0 * 2.7 - 1.0 * 1.2, 1e-6) << strategy;
    EXPECT_NEAR(r.rating.remainingArea, 0, 1e-6);
  }
}

TEST(BoardLayout, GreedyTakesTheFirstStartStudThatSucceeds) {
  const CFrameLayoutResult r = RunBoardLayout(Request(Wall(3.0, 2.7), Studs(3.0, 2.7, 0.6), kLayoutGreedy));
  EXPECT_EQ(JointXs(r, 3.0), (std::vector<double>{1.2, 2.4}));
}

TEST(BoardLayout, AStartStudOffTheGridIsTried) {
  // Studs at 0, 0.6 ... 3.0: starts on the 1.2 grid of stud 0 repeat its trial, so
  // only stud 0 and the odd studs start; the best of them has the fewest pieces.
  const CFrameLayoutResult r = RunBoardLayout(Request(Wall(3.0, 2.7), Studs(3.0, 2.7, 0.6), kLayoutAroundRegions));
  EXPECT_EQ(r.pieces.size(), 3u);
}

TEST(BoardLayout, JointAvoidanceEndsARunBeforeANeighboursJoint) {
  CFrameLayoutRequest req = Request(Wall(3.0, 2.7), Studs(3.0, 2.7, 0.6), kLayoutGreedy);
  req.avoidJoints = true;
  req.after.hasBoards = true;
  CLine2D joint;
  joint.Set(2.4, 0, 2.4, 2.7);
  req.after.joints = {joint};
  const CFrameLayoutResult r = RunBoardLayout(req);
  const std::vector<double> joints = JointXs(r, 3.0);
  EXPECT_TRUE(std::find(joints.begin(), joints.end(), 1.8) != joints.end());
  EXPECT_TRUE(std::find(joints.begin(), joints.end(), 2.4) == joints.end());
  EXPECT_NEAR(r.rating.neighbourOverlap, 0, 1e-9);
  // Off, the same neighbour changes nothing.
  req.avoidJoints = false;
  EXPECT_EQ(JointXs(RunBoardLayout(req), 3.0), (std::vector<double>{1.2, 2.4}));
}

TEST(BoardLayout, EdgePenaltyNearRegionSides) {
  const KlgeoBox region{1.0, 0.0, 2.0, 2.7};
  struct Case {
    double x, expected;
  } cases[] = {
      {1.0, 2.7 * 100 * 0.24},   // on the side
      {0.995, 2.7 * 100 * 0.24}, // not above 0.01 away
      {0.9, 2.7 * 2.4},          // 0.1 away: d / g = 2.4
      {0.7, 0},                  // beyond d = 0.24
  };
  for (const Case& c : cases) EXPECT_NEAR(LayoutEdgePenalty(c.x, 0, 2.7, region, 1.2), c.expected, 1e-9) << c.x;
  // Only the part of the joint along the region counts.
  EXPECT_NEAR(LayoutEdgePenalty(0.9, 2.0, 5.0, region, 1.2), 0.7 * 2.4, 1e-9);
}

// The rating: neighbour overlap, then edge penalty, then what is left bare, and only
// between layouts that cover alike the count and the composite value. A layout a
// board shorter that leaves a strip bare loses to the one that covers the area.
TEST(BoardLayout, ALayoutThatLeavesAStripBareLosesToOneThatCovers) {
  CFrameLayoutRating covered, bare;
  covered.count = 12;
  covered.boardCost = 12;
  bare.count = 11;
  bare.boardCost = 11;
  bare.remainingArea = 0.2 * 2.672;
  EXPECT_TRUE(IsBetterLayout(covered, bare));
  EXPECT_FALSE(IsBetterLayout(bare, covered));
  // Alike within a square millimetre: the fewer boards win as before.
  bare.remainingArea = 5e-7;
  EXPECT_TRUE(IsBetterLayout(bare, covered));
  // The edge penalty still comes first.
  bare.remainingArea = 0.5;
  covered.edgePenalty = 1;
  EXPECT_TRUE(IsBetterLayout(bare, covered));
}

TEST(BoardLayout, LockedStudsStartRunsInTheirDirection) {
  for (const auto& [bits, expected] : std::vector<std::pair<std::uint32_t, std::vector<double>>>{
           {kStudLockRight, {1.2, 1.8}}, {kStudLockLeft, {0.6, 1.8}}}) {
    std::vector<CFrameBoardingStud> studs = Studs(3.0, 2.7, 0.6);
    studs[3].lockBits = bits;  // x = 1.8
    const CFrameLayoutResult r = RunBoardLayout(Request(Wall(3.0, 2.7), studs, kLayoutGreedy));
    EXPECT_EQ(JointXs(r, 3.0), expected) << bits;
  }
}

TEST(BoardLayout, TimeOutLogsOnceAndStillBoards) {
  StepClock clock;
  std::vector<std::string> logs;
  CFrameLayoutRequest req = Request(Wall(3.0, 2.7, {{1.0, 0.9, 2.0, 2.1}}), Studs(3.0, 2.7, 0.6), kLayoutAroundRegions);
  req.clock = &clock;
  req.log = [&](const std::string& s) { logs.push_back(s); };
  const CFrameLayoutResult r = RunBoardLayout(req);
  EXPECT_TRUE(r.timedOut);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], kLayoutTimeoutWarning);
  EXPECT_TRUE(r.complete);
  EXPECT_NEAR(r.rating.remainingArea, 0, 1e-6);
}

TEST(BoardLayout, ShuffledInputGivesTheSameLayout) {
  const CklgeoPoly area = Wall(4.8, 2.7, {{0.7, 0.9, 1.9, 2.1}, {2.9, 0.9, 3.5, 2.1}});
  std::vector<CFrameBoardingStud> studs = Studs(4.8, 2.7, 0.6);
  // Near-equal studs: keys within the sort tolerance must still order strictly.
  CFrameBoardingStud twin = studs[2];
  twin.line.Set(1.2004, 0, 1.2004, 2.7);
  studs.push_back(twin);
  const CFrameLayoutResult first = RunBoardLayout(Request(area, studs, kLayoutEnumerate));
  std::mt19937 rng(7);
  for (int round = 0; round < 3; ++round) {
    std::shuffle(studs.begin(), studs.end(), rng);
    const CFrameLayoutResult again = RunBoardLayout(Request(area, studs, kLayoutEnumerate));
    ASSERT_EQ(again.pieces.size(), first.pieces.size());
    const std::vector<Box> a = Boxes(first), b = Boxes(again);
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_DOUBLE_EQ(a[i].x1, b[i].x1);
      EXPECT_DOUBLE_EQ(a[i].y1, b[i].y1);
      EXPECT_DOUBLE_EQ(a[i].x2, b[i].x2);
    }
  }
}

TEST(BoardLayout, RegionsCloseDoorNotchesAndSortByBox) {
  // A door from the floor: a notch of the outer contour becomes a region of its own.
  const CklgeoPoly area = Wall(3.0, 2.7, {{2.0, -0.1, 2.9, 2.1}, {0.5, 0.9, 1.5, 2.1}});
  const std::vector<KlgeoBox> regions = MakeLayoutRegions(area);
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_NEAR(regions[0].xMin, 0, 1e-9);
  EXPECT_NEAR(regions[1].xMin, 0.5, 1e-9);
  EXPECT_NEAR(regions[2].xMin, 2.0, 1e-9);
}

TEST(BoardLayout, EnumerationIsNeverWorseThanTheGreedyLayoutOnRandomWalls) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(0.2, 1.0), size(0.5, 1.3);
  for (int wall = 0; wall < 12; ++wall) {
    const int openings = 1 + wall % 6;  // up to six: regions beyond four are searched in turn
    std::vector<KlgeoBox> holes;
    double x = 0;
    for (int k = 0; k < openings; ++k) {
      x += pos(rng);
      const double w = size(rng);
      const bool door = k % 3 == 2;
      holes.push_back({x, door ? -0.1 : 0.9, x + w, 2.1});
      x += w;
    }
    const double length = std::ceil((x + 0.5) / 0.6) * 0.6;
    const CklgeoPoly area = Wall(length, 2.7, holes);
    CFrameLayoutRequest req = Request(area, Studs(length, 2.7, 0.6), kLayoutEnumerate);
    req.types.push_back(Type(0.6, 2.7, 0.6 * 2.7 * 0.8));
    const CFrameLayoutResult best = RunBoardLayout(req);
    req.strategy = kLayoutGreedy;
    const CFrameLayoutResult greedy = RunBoardLayout(req);
    ASSERT_TRUE(best.complete) << "wall " << wall;
    EXPECT_FALSE(IsBetterLayout(greedy.rating, best.rating)) << "wall " << wall << " length " << length;
    EXPECT_NEAR(best.rating.remainingArea, 0, 1e-6) << "wall " << wall;
    double holeArea = 0;
    for (const KlgeoBox& h : holes) holeArea += (h.xMax - h.xMin) * (h.yMax - std::max(0.0, h.yMin));
    EXPECT_NEAR(CoveredArea(best), length * 2.7 - holeArea, 1e-6) << "wall " << wall;
  }
}

namespace {

// A framed wall 6.6 x 2.7 as the wall generator frames it: plates top and bottom
// (the bottom one stopping at the door), a window 1.4..2.6 (sill 0.9, head 2.1) and a
// door 4.5..5.5 (head 2.1), each with a king stud running the wall's height and a
// jack beside it stopping under a header on the head, cripples above the headers and
// under the sill, and the studs between openings as the grid left them.
struct FramedWall {
  CklgeoPoly area = Wall(6.6, 2.7, {{1.4, 0.9, 2.6, 2.1}, {4.5, -0.1, 5.5, 2.1}});
  std::vector<CFrameBoardingStud> studs;
  std::vector<CFrameBoardingRail> rails;
  FramedWall() {
    const auto stud = [&](double x, double y1, double y2) {
      CFrameBoardingStud s;
      s.line.Set(x, y1, x, y2);
      s.hasPlank = true;
      studs.push_back(s);
    };
    const auto rail = [&](double x1, double y1, double x2, double y2) { rails.push_back({{x1, y1, x2, y2}}); };
    for (double x : {0.0225, 0.8, 1.3325, 2.6675, 3.3, 3.9, 4.4325, 5.5675, 6.1, 6.5775}) stud(x, 0.045, 2.655);
    for (double x : {1.3775, 2.6225, 4.4775, 5.5225}) stud(x, 0.045, 2.1);  // jacks
    for (double x : {1.4225, 2.0225}) stud(x, 0.045, 0.855), stud(x, 2.295, 2.655);
    stud(4.9225, 2.295, 2.655);
    rail(0, 0, 4.5, 0.045), rail(5.5, 0, 6.6, 0.045), rail(0, 2.655, 6.6, 2.7);
    rail(1.355, 2.1, 2.645, 2.295), rail(4.455, 2.1, 5.545, 2.295), rail(1.4, 0.855, 2.6, 0.9);
  }
  CFrameLayoutRequest Request(int strategy) const {
    CFrameLayoutRequest r = ::Request(area, studs, strategy);
    r.types.push_back(Type(0.6, 2.7, 1.5));
    r.rails = rails;
    return r;
  }
};

}  // namespace

// A sheet's edge beside an opening lands on the king stud, not on the jack that stops
// under the header with nothing above it; where a stud in reach lies over the
// opening or clear of its side, the sheet runs over the head and no strip is left
// beside the opening. Only the window's right side keeps a leg: from the cripple over
// the window no stud but the king and jack lies within a sheet's width.
TEST(BoardLayout, JointsBesideOpeningsGoOnKingStudsOrClearOfTheSides) {
  const FramedWall wall;
  for (int strategy : {kLayoutEnumerate, kLayoutGreedy, kLayoutAroundRegions}) {
    SCOPED_TRACE(strategy);
    const CFrameLayoutResult r = RunBoardLayout(wall.Request(strategy));
    ASSERT_TRUE(r.complete);
    EXPECT_NEAR(r.rating.remainingArea, 0, 1e-6);
    const std::vector<double> joints = JointXs(r, 6.6);
    for (double jack : {1.378, 2.623, 4.478, 5.523})
      EXPECT_TRUE(std::find(joints.begin(), joints.end(), jack) == joints.end()) << "a joint on the jack at " << jack;
    for (double x : joints) EXPECT_FALSE((x > 4.4 && x < 4.5) || (x > 5.5 && x < 5.6)) << "a strip beside the door at " << x;
    if (strategy == kLayoutEnumerate) {
      EXPECT_EQ(joints, (std::vector<double>{0.8, 1.423, 2.023, 2.668, 3.3, 3.9, 4.923, 6.1}));
    }
  }
  // What a joint costs: nothing on a stud backed over its length (the cripples, the
  // header and the sill between them); on the jack, the 0.36 above the header that
  // nothing backs and its run beside the window's side; on the king only that run.
  const std::vector<KlgeoBox> regions = MakeLayoutRegions(wall.area);
  CklgeoPolyList area;
  area.push_back(wall.area);
  const auto charge = [&](double x) { return JointCharge(x, area, regions, wall.studs, wall.rails, 1.2); };
  EXPECT_NEAR(charge(2.0225), 0, 1e-9);
  EXPECT_NEAR(charge(4.9225), 0, 1e-9);
  EXPECT_NEAR(charge(2.6675), 1.2 * 0.24 / 0.0675, 1e-6);
  EXPECT_NEAR(charge(2.6225), 1.2 * 0.24 / 0.0225 + 0.36 * 100 * 0.24, 1e-6);
  // Without the rails the cripple's joint is bare at the plates, the sill and the
  // header: 0.045 + 0.045 + 0.195 + 0.045.
  EXPECT_NEAR(JointCharge(2.0225, area, regions, wall.studs, {}, 1.2), 0.33 * 100 * 0.24, 1e-6);
}

// Rails butted end to end are a plate's splice; rails apart, lapped or at other
// heights are not.
TEST(BoardLayout, RailButtsAreRailsMeetingEndToEnd) {
  const struct {
    const char* name;
    std::vector<CFrameBoardingRail> rails;
    std::vector<double> butts;  // x, yMin, yMax of each
  } cases[] = {
      {"a plate in two pieces", {{{0, 0, 3.9, 0.045}}, {{3.9, 0, 6.6, 0.045}}}, {3.9, 0, 0.045}},
      {"listed the other way round", {{{3.9, 0, 6.6, 0.045}}, {{0, 0, 3.9, 0.045}}}, {3.9, 0, 0.045}},
      {"a plate in three", {{{0, 0, 2, 0.045}}, {{4, 0, 6, 0.045}}, {{2, 0, 4, 0.045}}}, {2, 0, 0.045, 4, 0, 0.045}},
      {"noggings either side of a stud", {{{0.0225, 1.2, 0.5775, 1.245}}, {{0.6225, 1.2, 1.1775, 1.245}}}, {}},
      {"a header beside the plate's end, above it", {{{0, 0, 3, 0.045}}, {{3, 2.1, 4, 2.295}}}, {}},
      {"a header lapping a plate", {{{0, 2.1, 3, 2.295}}, {{2.9, 2.1, 6, 2.145}}}, {}},
      {"a sill meeting a taller header over part of its height",
       {{{0, 2.1, 3, 2.295}}, {{3, 2.25, 6, 2.295}}},
       {3, 2.25, 2.295}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> got;
    for (const CFrameRailButt& b : RailButts(c.rails)) got.insert(got.end(), {b.x, b.yMin, b.yMax});
    ASSERT_EQ(got.size(), c.butts.size());
    std::vector<std::vector<double>> a, e;
    for (size_t i = 0; i < got.size(); i += 3) a.push_back({got[i], got[i + 1], got[i + 2]}), e.push_back({c.butts[i], c.butts[i + 1], c.butts[i + 2]});
    std::sort(a.begin(), a.end());
    for (size_t i = 0; i < a.size(); ++i)
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[i][k], e[i][k], 1e-12);
  }
}

// A sheet runs across the splice of the plates where a stud in reach lets it: on a
// plain wall whose studs run into the plates, no joint on the stud where both plates'
// pieces butt, in every strategy, the wall covered all the same. Over the butts the
// stud backs nothing: the joint there costs the plates' height, as bare. On the
// framed wall the splice under the joint at 3.9 stays: the only other stud in reach
// is the door's king, and a strip beside the door costs more.
TEST(BoardLayout, NoJointOnTheStudWhereThePlatesAreSplicedWhereAnotherStudServes) {
  CFrameLayoutRequest plain = Request(Wall(4.8, 2.7), Studs(4.8, 2.7, 0.6), kLayoutEnumerate);
  plain.rails = {{{0, 0, 2.4, 0.045}}, {{2.4, 0, 4.8, 0.045}}, {{0, 2.655, 2.4, 2.7}}, {{2.4, 2.655, 4.8, 2.7}}};
  for (int strategy : {kLayoutEnumerate, kLayoutGreedy, kLayoutAroundRegions}) {
    SCOPED_TRACE(strategy);
    CFrameLayoutRequest req = plain;
    req.strategy = strategy;
    const CFrameLayoutResult r = RunBoardLayout(req);
    ASSERT_TRUE(r.complete);
    EXPECT_NEAR(r.rating.remainingArea, 0, 1e-6);
    const std::vector<double> joints = JointXs(r, 4.8);
    EXPECT_FALSE(joints.empty());
    EXPECT_TRUE(std::find(joints.begin(), joints.end(), 2.4) == joints.end()) << "a joint on the splice";
  }
  const std::vector<KlgeoBox> regions = MakeLayoutRegions(plain.areaPolygon);
  for (const auto& [x, expected] : {std::pair{2.4, 2 * 0.045 * 100 * 0.24}, {2.415, 2 * 0.045 * 100 * 0.24}, {2.42, 0.0}, {1.8, 0.0}}) {
    std::vector<CFrameBoardingStud> studs = plain.studs;
    studs.front().line.Set(x, 0, x, 2.7);
    EXPECT_NEAR(JointCharge(x, plain.toCover, regions, studs, plain.rails, 1.2), expected, 1e-6) << "a joint at " << x;
  }

  FramedWall framed;
  const CFrameLayoutResult whole = RunBoardLayout(framed.Request(kLayoutEnumerate));
  framed.rails[2] = {{0, 2.655, 3.9, 2.7}};
  framed.rails.push_back({{3.9, 2.655, 6.6, 2.7}});
  const CFrameLayoutResult spliced = RunBoardLayout(framed.Request(kLayoutEnumerate));
  EXPECT_EQ(JointXs(spliced, 6.6), JointXs(whole, 6.6));
}
