// Stud placement of spacing rules on a 3.0 x 2.7 wall whose studs run up (axis along
// +y from the wall's lower-left corner, so a position across is the x of the stud).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Elements/StudSpacing.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/UiServices.hpp"

namespace {

constexpr double kWallLength = 3.0;
constexpr double kWallHeight = 2.7;
// Half of it, 0.0225, is the centre of a stud flush with the wall's start, and 3.0 - 0.0225 =
// 2.9775 that of one flush with its end; both recur in the cases below.
constexpr double kStud = 0.045;
constexpr double kEps = 1e-6;

CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

// The wall, optionally with a window hole, axis at x = axisX.
SStudSpacingSetup Wall(double axisX = 0.0, const KlgeoBox* hole = nullptr) {
  // The area starts at axisX, so a position across of 0 is the wall's left end wherever the wall
  // stands. The hole is given in the same coordinates as the area, not relative to the axis.
  SStudSpacingSetup s;
  s.axisX = axisX;
  s.axisY = 0;
  s.axisDx = 0;
  s.axisDy = 1;
  if (hole == nullptr) {
    s.area = Rect(axisX, 0, axisX + kWallLength, kWallHeight);
  } else {
    s.area.AddPoint(axisX, 0);
    s.area.AddPoint(axisX + kWallLength, 0);
    s.area.AddPoint(axisX + kWallLength, kWallHeight);
    s.area.AddPoint(axisX, kWallHeight);
    s.area.CloseContour();
    // The hole's corners run clockwise and the outline's counterclockwise. The outline must be
    // closed before them and Finish called after both.
    s.area.AddPoint(hole->xMin, hole->yMin);
    s.area.AddPoint(hole->xMin, hole->yMax);
    s.area.AddPoint(hole->xMax, hole->yMax);
    s.area.AddPoint(hole->xMax, hole->yMin);
    s.area.CloseContour();
    s.area.Finish();
  }
  s.studWidth = kStud;
  // The two names have to appear in the message when a spacing is refused.
  s.ruleName = "studs";
  s.layerName = "core";
  return s;
}

// The lock is given as a mask, so a locked value must first go through StudLockMask. Kinds 2 and 3
// open and close a stretch for the framing rules. The default heights make the stud reach across
// the wall.
SFixedStud Upright(double x, int lockMask = 0, int kind = 0, double y1 = 0, double y2 = kWallHeight) {
  SFixedStud f;
  f.line = Seg2D{x, y1, x, y2};
  f.width = kStud;
  f.lockMask = lockMask;
  f.kind = kind;
  return f;
}

// Positions across of the result pieces, in result order.
std::vector<double> Positions(const CFrameStudSpacing& c) {
  // The first end is enough, since the studs are upright. The order is that in which the pieces
  // were made, so a backwards row reads in falling order.
  std::vector<double> out;
  for (const SStudRecord& r : c.Results()) out.push_back(c.Across(r.seg.x1, r.seg.y1));
  return out;
}

void ExpectPositions(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  std::string all;
  for (double g : got) all += std::to_string(g) + " ";
  ASSERT_EQ(got.size(), want.size()) << what << ": " << all;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], kEps) << what << " #" << i;
}

TEST(StudSpacing, FreeWallGetsOneFullHeightRowFromOneSpacingAlong) {
  CFrameStudSpacing c(Wall());
  c.Fill(0.6, 0.01, 0, nullptr);
  // 3.0 itself is the wall's end: no stud on it.
  ExpectPositions(Positions(c), {0.6, 1.2, 1.8, 2.4}, "free row");
  for (const SStudRecord& r : c.Results()) {
    // The absolute value is taken because a piece may run up or down.
    EXPECT_NEAR(std::fabs(r.seg.y2 - r.seg.y1), kWallHeight, kEps);
    EXPECT_EQ(r.code, 0);
  }
}

TEST(StudSpacing, StudsStopAtForcedAreasAndSplitAroundOpenings) {
  // The stud at 1.2 fills 1.1775 to 1.2225, wholly within the opening, so it is cut into one piece
  // below and one above, which share a position.
  KlgeoBox hole{1.1, 1.0, 1.3, 2.0};
  SStudSpacingSetup setup = Wall(0.0, &hole);
  setup.forced.push_back(Rect(0, 0, kWallLength, 0.045));  // a bottom plate
  CFrameStudSpacing c(setup);
  c.Fill(0.6, 0.01, 0, nullptr);
  ExpectPositions(Positions(c), {0.6, 1.2, 1.2, 1.8, 2.4}, "pieces");
  // The comparison gives true or false, which is compared as 1 or 0 without tolerance; the
  // tolerance for the plate's top is inside it.
  for (const SStudRecord& r : c.Results()) EXPECT_NEAR(std::min(r.seg.y1, r.seg.y2) >= 0.045 - kEps, true, 0);
}

TEST(StudSpacing, FreeRowTakesTheStartWithFewestPiecesFirstOnATie) {
  // Edge studs at both ends: each gives a grid of its own.
  {
    CFrameStudSpacing c(Wall());
    c.AddExisting(Upright(0.0225));
    c.AddExisting(Upright(2.9775));
    c.Fill(0.6, 0.01, 0, nullptr);
    ExpectPositions(Positions(c), {0.6225, 1.2225, 1.8225, 2.4225}, "tie: first edge stud");
  }
  {
    // A window at 1.2-1.25 splits the first grid's stud at 1.2225: the second wins.
    KlgeoBox hole{1.2, 1.0, 1.25, 2.0};
    // The stud at 1.2225 fills 1.2 to 1.245 and is cut, which makes five pieces on the first grid.
    // The one at 1.1775 ends at 1.2, the window's edge, and stays whole, so the second grid needs
    // four.
    CFrameStudSpacing c(Wall(0.0, &hole));
    c.AddExisting(Upright(0.0225));
    c.AddExisting(Upright(2.9775));
    c.Fill(0.6, 0.01, 0, nullptr);
    ExpectPositions(Positions(c), {0.5775, 1.1775, 1.7775, 2.3775}, "fewest pieces");
  }
}

TEST(StudSpacing, ShuffledFixedStudsGiveTheSameStuds) {
  // Locked rows, stretch marks and the first-on-a-tie choice all read the fixed order.
  std::vector<SFixedStud> fixed = {Upright(0.0225), Upright(0.5, StudLockMask(2)), Upright(1.0, 0, 0, 0, 1.0),
                                   Upright(1.0004, 0, 0, 1.5, 2.7), Upright(2.0, StudLockMask(2)),
                                   Upright(2.9775)};
  std::vector<double> first;
  for (int round = 0; round < 6; ++round) {
    std::vector<SFixedStud> shuffled = fixed;
    // Round 0 keeps the given order and sets the reference; later rounds rotate the list, and odd
    // ones also reverse it.
    std::rotate(shuffled.begin(), shuffled.begin() + round, shuffled.end());
    if (round % 2 == 1) std::reverse(shuffled.begin(), shuffled.end());
    CFrameStudSpacing c(Wall());
    c.AddExistingOrdered(shuffled);
    c.Fill(0.6, 0.01, 0, nullptr);
    std::vector<double> got;
    for (const SStudRecord& r : c.Results()) {
      got.push_back(r.seg.x1);
      got.push_back(r.seg.y1);
      got.push_back(r.seg.y2);
    }
    // Without this, rounds that all made nothing would count as equal.
    ASSERT_FALSE(got.empty());
    // The values are compared exactly, without tolerance, since the same order must lead through
    // the same arithmetic.
    if (round == 0) first = got;
    else EXPECT_EQ(got, first) << "round " << round;
  }
}

TEST(StudSpacing, LockMasksFromLockedValues) {
  struct Case {
    int locked, mask;
  } cases[] = {{0, 0}, {1, 15}, {2, 5}, {3, 10}, {4, 0}, {0x1005, 0x1005}, {0x100a, 0x100a}};
  for (const Case& k : cases) EXPECT_EQ(StudLockMask(k.locked), k.mask) << k.locked;
}

TEST(StudSpacing, LockedStudsStartRowsForwardsBackwardsOrNotAtAll) {
  struct Case {
    const char* name;
    int firstLock, secondLock;
    // In the first case the grid of 2.0 would also give two free studs, 0.2 and 2.6, against 2.3
    // and 2.9 from 0.5. In the second, 2.0 gives only 2.6 beyond itself where 0.5 would give two.
    // In the third, both grids give four and the first wins.
    std::vector<double> want;
  } cases[] = {
      // Forwards from 0.5 up to the next forward start, which starts no row of its own;
      // the free row stays out of the stretch (both grids give two studs: the first wins).
      {"2 to 0x1005", 2, 0x1005, {1.1, 1.7, 2.3, 2.9}},
      // Backwards from 2.0 down to the wall's start (0.5 starts nothing); the free row
      // beyond 2.0 is fewest on 2.0's own grid.
      {"3 backwards", 0, 10, {1.4, 0.8, 0.2, 2.6}},
      // Locked both ways starts nothing: the free row runs on the grid of the first stud.
      {"1 starts nothing", 15, 0, {1.1, 1.7, 2.3, 2.9}},
  };
  for (const Case& k : cases) {
    CFrameStudSpacing c(Wall());
    // The table holds locked values except for 15 and 10, which are masks. They are turned back
    // into the locked values 1 and 3, from which StudLockMask gives the same masks again.
    c.AddExisting(Upright(0.5, StudLockMask(k.firstLock == 15 ? 1 : k.firstLock)));
    c.AddExisting(Upright(2.0, StudLockMask(k.secondLock == 10 ? 3 : k.secondLock)));
    c.Fill(0.6, 0.01, 0, nullptr);
    ExpectPositions(Positions(c), k.want, k.name);
  }
}

TEST(StudSpacing, HostGridAlignsTheRowOnlyWhenItsStepIsAMultipleOfTheSpacing) {
  // The wall starts at x = 0.3; the grid runs through model x = 0.
  const double axisX = 0.3;
  struct Case {
    double step;
    bool used;
    double firstModelX;
  } cases[] = {{1.2, true, 0.6}, {1.0, false, 0.9}};
  for (const Case& k : cases) {
    GridSettings grid;
    grid.snapOn = true;
    grid.snapStepX = grid.snapStepY = k.step;
    CFrameStudSpacing c(Wall(axisX));
    // The spacing works relative to the axis and the grid in model coordinates, so the position is
    // shifted by axisX for the snap and back afterwards. The step goes out by reference, which
    // lets Fill compare it with the spacing.
    c.Fill(0.6, 0.01, 0, [&](double& across, double& step) {
      double x = across + axisX, y = 0;
      const int r = SnapToGrid(grid, x, y, 1, 0, step, 0.0001, false);
      across = x - axisX;
      return r;
    });
    EXPECT_EQ(c.GridUsed(), k.used) << k.step;
    ASSERT_FALSE(c.Results().empty());
    EXPECT_NEAR(c.Results().front().seg.x1, k.firstModelX, kEps) << k.step;
    if (k.used) {
      // The small nudge keeps a position a hair below a multiple of 0.6 from leaving a remainder
      // of almost 0.6 instead of almost 0.
      for (const SStudRecord& r : c.Results()) EXPECT_NEAR(std::fmod(r.seg.x1 + 1e-9, 0.6), 0.0, 1e-6) << r.seg.x1;
    }
  }
}

TEST(StudSpacing, StaggerMovesEveryOtherStudLineWithAllItsPieces) {
  KlgeoBox hole{1.1, 1.0, 1.3, 2.0};
  SStudSpacingSetup setup = Wall(0.0, &hole);
  setup.zstagger = 1;
  CFrameStudSpacing c(setup);
  c.Fill(0.6, 0.01, 0, nullptr);
  ExpectPositions(Positions(c), {0.6, 1.2, 1.2, 1.8, 2.4}, "pieces");
  // Both pieces at 1.2 share a face, as the alternation counts stud lines and not pieces.
  const int want[] = {0, kStudFarFace, kStudFarFace, 0, kStudFarFace};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(c.Results()[i].code, want[i]) << i;
}

TEST(StudSpacing, StaggeredRowFromAFarFacePlankContinuesTheAlternation) {
  struct Case {
    bool templateFar;
    int first;
  } cases[] = {{true, 0}, {false, kStudFarFace}};
  for (const Case& k : cases) {
    SStudSpacingSetup setup = Wall();
    setup.zstagger = 1;
    CFrameStudSpacing c(setup);
    SFixedStud f = Upright(0.0225);
    f.farFace = k.templateFar;
    c.AddExisting(f);
    // The last argument is the index of the fixed stud whose face the row continues from, here the
    // only one; -1 means none. The row alternates as if that stud were its first member, so a far
    // template makes the first new stud near.
    c.FillFrom(0.0225, 1, 0.6, 0.6, 0.01, -1, nullptr, nullptr, false, 0);
    ASSERT_GE(c.Results().size(), 2u);
    EXPECT_EQ(c.Results()[0].code, k.first);
    // Subtracting from kStudFarFace swaps the two codes, 0 and kStudFarFace.
    EXPECT_EQ(c.Results()[1].code, kStudFarFace - k.first);
  }
  // Without a template the row starts on the near face.
  SStudSpacingSetup setup = Wall();
  setup.zstagger = 1;
  CFrameStudSpacing c(setup);
  c.FillFrom(0, 1, 0.6, 0.6, 0.01, -1, nullptr, nullptr, false, -1);
  ASSERT_GE(c.Results().size(), 2u);
  EXPECT_EQ(c.Results()[0].code, 0);
  EXPECT_EQ(c.Results()[1].code, kStudFarFace);
}

TEST(StudSpacing, TheWholeFillKeepsTheAlternationOfARowFromALockedPlank) {
  // A locked stud starting spacing forwards at 0.3; the rows of the fill then
  // stagger on from its face, whichever face that is.
  for (const bool templateFar : {false, true}) {
    SStudSpacingSetup setup = Wall();
    setup.zstagger = 1;
    CFrameStudSpacing c(setup);
    // Mask 5 is the one that locked value 2 gives, a start forwards. No stud fits before 0.3, as
    // 0.3 - 0.6 lies outside the wall, so the results hold this one row.
    SFixedStud f = Upright(0.3, 5);
    f.farFace = templateFar;
    c.AddExisting(f);
    c.Fill(0.6, 0.01, 0, nullptr);
    ExpectPositions(Positions(c), {0.9, 1.5, 2.1, 2.7}, "row");
    const int first = templateFar ? 0 : kStudFarFace;
    for (size_t i = 0; i < c.Results().size(); ++i)
      EXPECT_EQ(c.Results()[i].code, i % 2 == 0 ? first : kStudFarFace - first) << templateFar << " #" << i;
  }
}

TEST(StudSpacing, FollowStaggerPutsStudsHalfwayBetweenReferencedOnes) {
  // The input is out of order and names 0.6 twice. Halfway studs need it sorted and the double
  // dropped: 0, 0.6, 1.2 give 0.3 and 0.9, while a kept double would add a stud at 0.6. A plain
  // copy keeps both the order and the double.
  const std::vector<Seg2D> referenced = {
      {1.2, 0, 1.2, kWallHeight}, {0, 0, 0, kWallHeight}, {0.6, 0, 0.6, kWallHeight}, {0.6, 0, 0.6, kWallHeight}};
  {
    CFrameStudSpacing c(Wall());
    c.CopyReferenced(referenced, true);
    ExpectPositions(Positions(c), {0.3, 0.9}, "followstagger");
  }
  {
    CFrameStudSpacing c(Wall());
    c.CopyReferenced(referenced, false);
    ExpectPositions(Positions(c), {1.2, 0, 0.6, 0.6}, "copied as they are");
  }
}

TEST(StudSpacing, StackedRowStartsFromTheSideTheOffsetPointsTo) {
  struct Case {
    double offset;
    // The sign picks the end to count from: -0.1 starts at 3.0 - 0.1 = 2.9 and steps back, 0.1
    // starts at 0.1 and steps forwards.
    std::vector<double> want;
  } cases[] = {{-0.1, {2.9, 2.3, 1.7, 1.1, 0.5}}, {0.1, {0.1, 0.7, 1.3, 1.9, 2.5}}};
  for (const Case& k : cases) {
    CFrameStudSpacing c(Wall());
    c.FillStacked(0.6, k.offset, 0.01);
    ExpectPositions(Positions(c), k.want, "stacked");
  }
}

TEST(StudSpacing, StudOverlappingAStudBesideMovesToItsFaceOrGoesWithinTheClearance) {
  struct Case {
    const char* name;
    double fixedAt, clearance;
    bool made;
    double at;
  } cases[] = {
      {"overlap moves to the face", 1.24, 0.0, true, 1.195},
      {"within studmindist refused", 1.24, 0.05, false, 0},
      {"at the stud: its run is left out", 1.205, 0.0, false, 0},
      {"clear of it: stays", 1.3, 0.0, true, 1.2},
  };
  // A stud at 1.2 fills 1.1775 to 1.2225. The one at 1.24 begins at 1.2175, so the new stud moves
  // until the faces meet, 1.24 - 0.045 = 1.195, unless a clearance is asked for. The one at 1.205
  // covers nearly the same place, so nothing is made beside it. The one at 1.3 begins at 1.2775
  // and leaves the new stud alone.
  for (const Case& k : cases) {
    CFrameStudSpacing c(Wall());
    c.SetStudClearance(k.clearance);
    c.AddExisting(Upright(k.fixedAt));
    std::vector<Seg2D> out;
    c.AddStudAt(1.2, &out, true, 0.01, false, 0);
    ASSERT_EQ(out.size(), k.made ? 1u : 0u) << k.name;
    if (k.made) {
      EXPECT_NEAR(out[0].x1, k.at, kEps) << k.name;
    }
  }
}

TEST(StudSpacing, StudIsMadeUpToTheEndClearanceBeforeAStretchEnd) {
  struct Case {
    double end;
    size_t made;
  } cases[] = {{0.601, 1}, {0.6009, 0}, {0.7, 1}};
  // The first stud falls at 0.6 and needs 0.001 up to the end: an end at 0.601 just allows it, one
  // at 0.6009 does not. At 0.7 there is still only one, as the next would be at 1.2.
  for (const Case& k : cases) {
    CFrameStudSpacing c(Wall());
    std::vector<Seg2D> out;
    c.FillFrom(0, 1, 0.6, 0.6, 0.01, -1, &k.end, &out, true, -1);
    EXPECT_EQ(out.size(), k.made) << k.end;
    // Pieces collected in the caller's vector are not added to the results as well.
    EXPECT_TRUE(c.Results().empty());
  }
}

TEST(StudSpacing, FramingRulesBetweenStretchMarks) {
  // A stretch opens at 1.0 and closes at 2.0: one spacing fits once but not twice.
  struct Case {
    int rule;
    std::vector<double> want;
  } cases[] = {
      {1, {0.4, 1.6, 2.6}},
      {2, {0.4, 1.5, 2.6}},  // a single stud in the middle of the stretch
      {3, {0.4, 1.6, 2.6}},
      {4, {0.4, 1.5, 2.6}},
  };
  for (const Case& k : cases) {
    CFrameStudSpacing c(Wall());
    c.AddExisting(Upright(1.0, 0, 2));
    c.AddExisting(Upright(2.0, 0, 3));
    c.Fill(0.6, 0.01, k.rule, nullptr);
    ExpectPositions(Positions(c), k.want, std::to_string(k.rule).c_str());
  }
}

TEST(StudSpacing, FramingRulesFromTheOuterStud) {
  struct Case {
    int rule;
    std::vector<double> want;
  } cases[] = {
      {5, {0.6, 1.2, 1.8, 2.4}},  // first step shortened by half the edge stud
      {7, {0.6225, 1.2225, 1.8225, 2.4225}},
      {6, {2.4, 1.8, 1.2, 0.6}},
      {8, {2.3775, 1.7775, 1.1775, 0.5775}},
  };
  for (const Case& k : cases) {
    CFrameStudSpacing c(Wall());
    c.AddExisting(Upright(0.0225));
    c.AddExisting(Upright(2.9775));
    c.Fill(0.6, 0.01, k.rule, nullptr);
    ExpectPositions(Positions(c), k.want, std::to_string(k.rule).c_str());
  }
}

TEST(StudSpacing, FramingRuleStepsGiveTheRowsOfTheSpacingSteps) {
  // Each step by its framing-rule name against the spacing context's own step,
  // so an argument taken in the wrong place shows.
  const auto marked = [] {
    CFrameFramingRule c(Wall());
    c.AddExisting(Upright(1.0, 0, 2));
    c.AddExisting(Upright(2.0, 0, 3));
    return c;
  };
  const auto ends = [] {
    CFrameFramingRule c(Wall());
    c.AddExisting(Upright(0.0225));
    c.AddExisting(Upright(2.9775));
    return c;
  };
  for (int mode = 1; mode <= 4; ++mode) {
    CFrameStudSpacing a = marked(), b = marked();
    EXPECT_TRUE(a.FillByRule(mode, 0.6, 0.01));
    EXPECT_TRUE(b.PlaceStudsBetweenMarks(0.6, 0.01, mode));
    ExpectPositions(Positions(b), Positions(a), ("between marks " + std::to_string(mode)).c_str());
  }
  for (int mode = 5; mode <= 8; ++mode) {
    CFrameStudSpacing a = ends(), b = ends();
    EXPECT_TRUE(a.FillByRuleEnds(mode, 0.6, 0.01));
    EXPECT_TRUE(b.PlaceStudsFromOuterPlank(0.6, 0.01, mode));
    ExpectPositions(Positions(b), Positions(a), ("outer plank " + std::to_string(mode)).c_str());
  }
  {
    const double end = 2.0;
    CFrameStudSpacing a = ends(), b = ends();
    // The first step and the later ones stand in opposite order in the two calls. They differ so
    // that a mix-up shows: 0.5 then 0.4 gives 0.5225, 0.9225, 1.3225, whereas 0.4 then 0.5 would
    // give 0.4225, 0.9225, 1.4225.
    a.FillFrom(0.0225, 1, 0.5, 0.4, 0.01, -1, &end, nullptr, false, -1);
    b.StepStuds(0.0225, 1, 0.4, 0.5, 0.01, -1, &end, nullptr, -1);
    ExpectPositions(Positions(b), {0.5225, 0.9225, 1.3225, 1.7225}, "stepped");
    ExpectPositions(Positions(b), Positions(a), "stepped both ways");
  }
  {
    CFrameStudSpacing a = ends(), b = ends();
    std::vector<Seg2D> rowA, rowB;
    EXPECT_DOUBLE_EQ(b.PlaceGridStuds(0, 0.6, 0.01, rowB, kNoStartPosition),
                     a.FillFromIndex(0, 0.6, 0.01, rowA, kNoStartPosition));
    ASSERT_EQ(rowB.size(), rowA.size());
    // Two empty rows would also agree, so at least one stud is required.
    ASSERT_FALSE(rowA.empty());
    for (std::size_t i = 0; i < rowA.size(); ++i) EXPECT_NEAR(rowB[i].x1, rowA[i].x1, kEps) << "grid #" << i;
  }
}

TEST(StudSpacing, SpacingThatCannotMakeARowIsRefusedNamingRuleAndLayer) {
  const double bad[] = {0.0, -0.6, 0.0009, std::nan(""), std::numeric_limits<double>::infinity()};
  for (double spacing : bad) {
    CFrameStudSpacing c(Wall());
    try {
      c.Fill(spacing, 0.01, 0, nullptr);
      ADD_FAILURE() << "accepted " << spacing;
    } catch (const kl::CAcadException& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("\"studs\""), std::string::npos) << text;
      EXPECT_NE(text.find("\"core\""), std::string::npos) << text;
    }
    EXPECT_TRUE(c.Results().empty());
    // The other ways into a row have to refuse the same values themselves, as they can be called
    // without Fill.
    std::vector<Seg2D> out;
    EXPECT_THROW(c.FillFromIndex(0, spacing, 0.01, out, kNoStartPosition), kl::CAcadException);
    EXPECT_THROW(c.FillStacked(spacing, 0.1, 0.01), kl::CAcadException);
  }
}

TEST(StudSpacing, RowStartedFarFromItsAreaStopsAfterTheRowsTheAreaHolds) {
  // Without the cap this row would step a million million times before reaching the wall.
  CFrameStudSpacing c(Wall());
  // The same vector serves both calls, and neither may put a stud in it: from starts this far away
  // the row gives up before it reaches the wall.
  std::vector<Seg2D> out;
  c.FillFrom(-1e12, 1, 0.6, 0.6, 0.01, -1, nullptr, &out, true, -1);
  EXPECT_TRUE(out.empty());
  c.FillFromIndex(0, 0.6, 0.01, out, -1e9 + 1);
  EXPECT_TRUE(out.empty());
}

}  // namespace
