// Nail lines and nail rows along a line, on a small fixture: a 1.2 × 1.2 sheet lying
// flat on two studs (at x 0.3 and 0.9, running along y), nailed from its top face,
// whose face coordinates are the plan's x and y.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "Boards/NailRows.hpp"
#include "CoreFixture.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/McList.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-6;

// The fixture's method of the same name hides this type, so the fixture and its tests write
// ::Nail.
struct Nail {
  double x, y;
};

// face points at sheet and sheetMcs, and stud at studMcs, so whatever a test puts into studMcs
// belongs to the stud without further steps. Both face.created and sheetMcs grow with each
// nailing, so tests that run several cases empty them in between.
struct NailRows : coretest::CoreFixture {
  SFrameNailTarget sheet, stud, stud2;
  SFrameNailFace face;
  SFrameNailRowJob job{Settings().Services()};
  CFrameMcList sheetMcs{nullptr};
  CFrameMcList studMcs{nullptr};

  void SetUp() override {
    CoreFixture::SetUp();
    // The sheet's axis lies at y 0.6 and it is 1.2 wide, so it covers y 0 to 1.2. It starts at z
    // 0.045, the top of the studs, and ends at z 0.057.
    sheet.body.BuildFaces(CFramePlankFrame::FromPlacement(0, 0.6, 0.045, 1.2, 0, 0, 0, 0, 0, 1.2, 0.012), {});
    stud.body.BuildFaces(CFramePlankFrame::FromPlacement(0.3, 0, 0, 1.2, 0, 0, kPi / 2, 0, 0, 0.045, 0.045), {});
    stud2.body.BuildFaces(CFramePlankFrame::FromPlacement(0.9, 0, 0, 1.2, 0, 0, kPi / 2, 0, 0, 0.045, 0.045), {});
    stud.machinings = &studMcs;
    face.target = &sheet;
    face.outline.face = sheet.body.faces[0];
    sheet.body.Get2DTran(0, face.toFace, face.toWorld);
    face.layerNormal = Vec3D{0, 0, 1};
    face.side = PlankFace::Top;
    face.machinings = &sheetMcs;
  }

  // A row along y over the first stud's middle.
  static CLine2D Row(double y1, double y2, double x = 0.3) {
    CLine2D l;
    l.Set(x, y1, x, y2);
    return l;
  }
  // Goes through NailAlongLine, which fits the row before nail lines are made. Tests that call
  // CreateNailLine or FitRow directly have to run face.checker.Init first.
  void Nail(const CLine2D& row, double spacing, int flags = 0, const SFrameNailTarget* plank = nullptr,
            double a = 0, double b = 0) {
    NailAlongLine(job, face, plank, row, a, b, spacing, flags, 0);
  }
  // The nail lines made on the sheet.
  std::vector<const CFrameMcBase*> Lines() const {
    std::vector<const CFrameMcBase*> out;
    for (std::size_t i = 0; i < sheetMcs.Count(); ++i)
      if (sheetMcs.At(i).Is(McCode::NailLine)) out.push_back(&sheetMcs.At(i));
    return out;
  }
  // Every nail recorded on the face, sorted along y.
  std::vector<::Nail> Nails() const {
    std::vector<::Nail> out;
    for (const SFrameNailCreatedLine& made : face.created)
      for (const auto& n : made.nails) out.push_back({n.x, n.y});
    std::sort(out.begin(), out.end(), [](const ::Nail& p, const ::Nail& q) { return p.y < q.y; });
    return out;
  }
  // A nail line on the stud's top face (side 1) at a point of the sheet's face.
  void StudNailAt(double x, double y) {
    auto mc = CFrameMcBase::CreateByType(McCode::NailLine);
    // The stud's top face: x along the stud (plan y), y across it from plan x 0.3225 towards -x.
    mc->par[1] = mc->par[3] = y;
    // 0.3225 is the stud's middle 0.3 plus half its 0.045 width: x 0.3 becomes 0.0225, the middle
    // of the face.
    mc->par[2] = mc->par[4] = 0.3225 - x;
    mc->par[7] = 1;
    studMcs.Add(std::move(mc), kMcStateNew);
  }
};

// --- nail lines -----------------------------------------------------------------------

TEST_F(NailRows, NailLineRecordsItsNailsBySpacing) {
  struct Case {
    double spacing;
    std::size_t nails;
  } cases[] = {{0.2, 6}, {0.3, 4}, {0.0001, 0}, {0.00005, 0}};
  // CreateNailLine takes the spacing as given. Over a length of 1.0, 0.2 makes 5 gaps and 6 nails;
  // 0.3 makes 3 whole gaps, so 4 nails at 0, 0.3, 0.6 and 0.9, though par[4] still holds the
  // line's end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    face.created.clear();
    sheetMcs.Clear();
    const CLine2D row = Row(0.1, 1.1);
    // Init starts the checker afresh; otherwise the points of the case before would be counted
    // again below.
    face.checker.Init(face, row, job.settings);
    CreateNailLine(job, face, nullptr, 0, 1.0, c.spacing, 0, PlankFace::Top);
    ASSERT_EQ(Lines().size(), 1u) << "the nail line is made whatever its spacing";
    const CFrameMcBase& mc = *Lines()[0];
    EXPECT_NEAR(mc.par[2], 0.1, kEps);
    EXPECT_NEAR(mc.par[4], 1.1, kEps);
    EXPECT_EQ(mc.par[5], c.spacing);
    EXPECT_EQ(mc.par[6], 7);
    EXPECT_EQ(mc.par[7], 1);
    EXPECT_EQ(face.checker.points.size(), c.nails);
    EXPECT_EQ(Nails().size(), c.nails);
  }
}

TEST_F(NailRows, SingleNailFlagsMakeOneNailLinePerEndAndNoRow) {
  job.settings.forcenail = 3;
  const CLine2D row = Row(0.1, 1.1);
  face.checker.Init(face, row, job.settings);
  // The row starts at y 0.1, so 0.2 and 0.8 along it are y 0.3 and 0.9. With both flags each end
  // gets its own nail and the spacing of 0.1 plays no part.
  CreateNailLine(job, face, nullptr, 0.2, 0.8, 0.1, kNailRowFirstOnly | kNailRowLastOnly, PlankFace::Top);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const CFrameMcBase* mc : lines) {
    EXPECT_EQ(mc->par[1], mc->par[3]);
    EXPECT_EQ(mc->par[2], mc->par[4]) << "a single nail";
    EXPECT_EQ(mc->par[8], 3) << "the settings' forcenail";
  }
  EXPECT_NEAR(lines[0]->par[2], 0.3, kEps);
  EXPECT_NEAR(lines[1]->par[2], 0.9, kEps);
  EXPECT_EQ(face.checker.points.size(), 2u);
}

TEST_F(NailRows, NailLinesOnTheEndSidesSortBeforeAndAfterEverything) {
  // Sides 5 and 6 answer a fixed position whatever par[1] holds; side 2 answers par[1] itself,
  // 0.4.
  for (auto [side, pos] : {std::pair{5, -1000.0}, {6, 1000.0}, {2, 0.4}}) {
    auto mc = CFrameMcBase::CreateByType(McCode::NailLine);
    mc->par[1] = 0.4;
    mc->par[7] = side;
    EXPECT_EQ(mc->GetSortPos(), pos) << side;
    EXPECT_EQ(mc->GetSide(), side);
  }
}

// --- rows -------------------------------------------------------------------------------

TEST_F(NailRows, FreeStretchIsOneEvenRowNoWiderThanAsked) {
  // The length over the asked spacing is rounded up to whole gaps: 1.0 / 0.3 is 3.33, so 4 gaps of
  // 0.25; 0.95 / 0.2 is 4.75, so 5 gaps of 0.19. 1.0 / 0.2 is whole already and must not gain a
  // gap through rounding.
  struct Case {
    double length, spacing, fitted;
    std::size_t nails;
  } cases[] = {{1.0, 0.3, 0.25, 5}, {0.95, 0.2, 0.19, 6}, {1.0, 0.2, 0.2, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    face.created.clear();
    sheetMcs.Clear();
    Nail(Row(0.1, 0.1 + c.length), c.spacing);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0]->par[5], c.fitted, kEps);
    EXPECT_NEAR(lines[0]->par[2], 0.1, kEps);
    EXPECT_NEAR(lines[0]->par[4], 0.1 + c.length, kEps);
    EXPECT_EQ(Nails().size(), c.nails);
  }
}

TEST_F(NailRows, SpacingBelowTheLeastNailsNothing) {
  // NaN is in the list because ordered comparisons with it are false, so a plain "less than the
  // least" test would let it through.
  for (double spacing : {0.00009, 0.0, -0.1, std::nan("")}) {
    Nail(Row(0.1, 1.1), spacing);
    EXPECT_TRUE(Lines().empty()) << spacing;
    EXPECT_TRUE(face.created.empty());
  }
}

TEST_F(NailRows, ShortStretchGetsOneNailInItsMiddle) {
  struct Case {
    double length, spacing;
    bool nofirstlast;
  } cases[] = {{0.0015, 0.1, false}, {0.02, 0.1, false}, {0.3, 0.2, true}};
  // The third stretch is longer than its spacing, but nofirstlast takes half of 0.2 off each end.
  // That leaves 0.1 of the 0.3, too short for a second nail, and the one nail goes to 0.65.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    face.created.clear();
    sheetMcs.Clear();
    job.settings.nofirstlast = c.nofirstlast;
    Nail(Row(0.5, 0.5 + c.length), c.spacing);
    const auto nails = Nails();
    ASSERT_EQ(nails.size(), 1u);
    EXPECT_NEAR(nails[0].y, 0.5 + c.length / 2, 1e-5);
  }
}

TEST_F(NailRows, NoFirstLastKeepsTheEndNailsHalfASpacingIn) {
  job.settings.nofirstlast = true;
  Nail(Row(0.1, 1.1), 0.2);
  const auto nails = Nails();
  ASSERT_GE(nails.size(), 3u);
  EXPECT_GE(nails.front().y, 0.1 + 0.1 - kEps);
  EXPECT_LE(nails.back().y, 1.1 - 0.1 + kEps);
  for (std::size_t i = 1; i < nails.size(); ++i) EXPECT_LE(nails[i].y - nails[i - 1].y, 0.2 + kEps);
}

TEST_F(NailRows, RowNailedTwiceIntoThePlankLeavesOneNailLine) {
  Nail(Row(0.1, 1.1), 0.3, 0, &stud);
  // The same row into the same plank adds neither a nail line nor a record. The 5 nails are the
  // first call's: 1.0 at 0.3 is fitted to 4 gaps of 0.25.
  Nail(Row(0.1, 1.1), 0.3, 0, &stud);
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Nails().size(), 5u);
}

TEST_F(NailRows, OrientedRowRunsTowardsIncreasingY) {
  Nail(Row(1.1, 0.1), 0.3, kNailRowOrient);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_LT(Lines()[0]->par[2], Lines()[0]->par[4]);
}

TEST_F(NailRows, RecordedNailMidRowShortensGapsThenSpacing) {
  const CLine2D row = Row(0.1, 1.1);
  face.checker.Init(face, row, job.settings);
  face.checker.AddNail(0.3, 0.6, nullptr, job.settings);  // at 0.5 along the row
  CFrameNailChecker::SRow fit{0, 1.0, 0.3, 1e10, 0.3};
  // FitRow changes the row it is given, so the try that must fail works on a copy.
  CFrameNailChecker::SRow noSteps = fit;
  EXPECT_FALSE(face.checker.FitRow(noSteps, 0, 0, job.settings, 1)) << "0.25 puts a nail on the recorded one";
  // The last argument bounds what FitRow may try. At 1 it ends with gaps of 0.25 and fails on the
  // nail at 0.5; at 3 it may go on to narrower spacings.
  ASSERT_TRUE(face.checker.FitRow(fit, 0, 0, job.settings, 3));
  EXPECT_LT(fit.spacing, 0.25);
  EXPECT_GT(fit.spacing, 0.15) << "no less than half the asked spacing";
  // With a start gap the shortened gaps fit before the spacing shrinks.
  CFrameNailChecker::SRow gapped{0, 1.0, 0.3, 1e10, 0.3};
  face.checker.points.clear();
  face.checker.blocked.Clear();
  face.checker.AddNail(0.3, 0.5, nullptr, job.settings);  // at 0.4: on the gapped row's second nail
  // With its full start gap the row would nail 0.1, 0.4, 0.7 and 1.0, since the 0.9 left is just
  // three spacings. Giving up part of the gap moves the nails off 0.4 at the same spacing.
  ASSERT_TRUE(face.checker.FitRow(gapped, 0.1, 0, job.settings, 3));
  EXPECT_LE(gapped.spacing, 0.3);
  // Half a millimetre of slack keeps the last nail in the walk when the summed spacings overshoot
  // the end by rounding.
  for (double pos = gapped.start; pos < gapped.end + 0.0005; pos += gapped.spacing)
    EXPECT_GE(std::fabs(pos - 0.4), job.settings.mindistnails) << pos;
}

// Gaps too short to give up what the free length lacks to a whole number of
// spacings: the spacing is evened out over the whole free length instead of the
// row stopping at its last whole spacing and leaving the rest unnailed.
TEST_F(NailRows, GapsThatCannotGiveUpTheShortfallEvenTheSpacingOverTheFreeLength) {
  const CLine2D line = Row(0.05, 1.09);
  face.checker.Init(face, line, job.settings);
  const struct {
    const char* name;
    double length, gap, spacing;
    int nails;
    double fitted;
  } cases[] = {
      {"1.04 with 0.02 gaps at 0.35", 1.04, 0.02, 0.35, 4, 0.3333},
      {"1.04 with 0.02 gaps at 0.3", 1.04, 0.02, 0.3, 5, 0.25},
      {"0.64 with 0.01 gaps at 0.25", 0.64, 0.01, 0.25, 4, 0.2066},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int level : {0, 1, 3}) {
      CFrameNailChecker::SRow row{0, c.length, c.spacing, 1e10, c.spacing};
      ASSERT_TRUE(face.checker.FitRow(row, c.gap, c.gap, job.settings, level)) << "level " << level;
      // Spacings are cut down to a tenth of a millimetre. In the first case 1.0 is free, three
      // spacings of 0.35 need 1.05, and gaps of 0.04 in all cannot give the missing 0.05, so 1.0 /
      // 3 becomes 0.3333. Three of those span 0.9999, hence the looser tolerance on the ends.
      EXPECT_NEAR(row.spacing, c.fitted, 1e-9);
      EXPECT_EQ(int(std::lround((row.end - row.start) / row.spacing)) + 1, c.nails);
      EXPECT_NEAR(row.start, c.gap, 0.0001) << "from the start gap";
      EXPECT_NEAR(row.end, c.length - c.gap, 0.0001) << "to the end gap: the free length is spanned";
    }
  }
  // Gaps that can give the shortfall up keep the spacing asked for.
  CFrameNailChecker::SRow given{0, 1.04, 0.35, 1e10, 0.35};
  // Between the gaps 0.64 is free and two spacings need 0.7; the missing 0.06 comes out of the 0.4
  // of gaps.
  ASSERT_TRUE(face.checker.FitRow(given, 0.2, 0.2, job.settings, 1));
  EXPECT_DOUBLE_EQ(given.spacing, 0.35);
  EXPECT_NEAR(given.end - given.start, 0.7, 1e-9);
}

TEST_F(NailRows, NeighboursNailKeepsTheRowsNailsAway) {
  StudNailAt(0.3, 0.6);
  // Set by hand before nailing, in place of the search by FindNailedNeighbours. Without the stud's
  // nail the row's third nail would land on it, at y 0.6.
  face.checker.neighbours = {&stud};
  Nail(Row(0.1, 1.1), 0.3, 0, &stud);
  const auto nails = Nails();
  ASSERT_GE(nails.size(), 4u);
  for (const ::Nail& n : nails) EXPECT_GE(std::hypot(n.x - 0.3, n.y - 0.6), 0.025 - 1e-5) << n.y;
}

TEST_F(NailRows, RowIntoAnotherPlankKeepsMindistnailsFromTheNailsMadeOnTheFace) {
  Nail(Row(0.1, 1.1), 0.3, 0, &stud);
  const std::size_t first = Nails().size();
  Nail(Row(0.1, 1.1, 0.31), 0.3, 0, &stud2);  // 10 mm beside it, into another plank
  const auto nails = Nails();
  // With the rows 0.01 apart sideways, nails of different rows keep 0.025 only if they are at
  // least sqrt(0.025² - 0.01²) = 0.0229 apart along y. The count makes sure that the second row
  // nailed something to compare.
  ASSERT_GT(nails.size(), first);
  for (std::size_t i = 0; i < nails.size(); ++i)
    for (std::size_t j = i + 1; j < nails.size(); ++j)
      EXPECT_GE(std::hypot(nails[i].x - nails[j].x, nails[i].y - nails[j].y), 0.025 - 1e-5)
          << nails[i].x << "," << nails[i].y << " " << nails[j].x << "," << nails[j].y;
}

TEST_F(NailRows, SkippedNailingPointIsLoggedInMillimetres) {
  StudNailAt(0.3, 0.6);
  face.checker.neighbours = {&stud};
  // No point of this 0.02 long row is more than 0.01 from the stud's nail, so 0.025 cannot be kept
  // anywhere on it. The log names the row's middle.
  Nail(Row(0.59, 0.61), 0.3, 0, &stud);
  EXPECT_TRUE(Nails().empty());
  EXPECT_NE(LogText().find("Skipped nailing point at 300, 600 because of overlap and no space"), std::string::npos)
      << LogText();
}

// The nails of the row into the first stud, as positions along y.
std::vector<double> Ys(const std::vector<Nail>& nails) {
  std::vector<double> out;
  for (const Nail& n : nails) out.push_back(n.y);
  return out;
}

TEST_F(NailRows, GrooveOfThePlankBehindIsSteppedAroundOrSplitsTheRow) {
  struct Case {
    const char* name;
    double width;
    std::size_t lines;  // nail lines made
  } cases[] = {{"narrow: the row's nails step around it", 0.01, 0}, {"wide: the row splits", 0.2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    face.created.clear();
    sheetMcs.Clear();
    studMcs.Clear();
    // Across the stud's top face at plan y 0.6, c.width wide.
    CFrameMcGroove groove(0.6 + c.width / 2, 0, 0.6 + c.width / 2, 0.045, 0.01, c.width, 0, 0, 1);
    CFrameMcGroove::SParams p = CFrameMcGroove::SParams::Of(groove);
    CklgeoPoly rect;
    ASSERT_TRUE(p.GetPolygon(rect));
    KlgeoBox box{};
    rect.GetVertexBounds(box);
    // The outline is in the stud's face coordinates, whose x is plan y, so xMin and xMax are
    // places along the row. An undisturbed row would have a nail at y 0.6, inside this stretch.
    const double lo = box.xMin - job.settings.mindistmc, hi = box.xMax + job.settings.mindistmc;
    studMcs.Add(groove.Clone(), kMcStateNew);
    Nail(Row(0.1, 1.1), 0.3, 0, &stud);
    const auto ys = Ys(Nails());
    ASSERT_FALSE(ys.empty());
    for (double y : ys) EXPECT_FALSE(y > lo + 1e-5 && y < hi - 1e-5) << y << " in " << lo << ".." << hi;
    EXPECT_TRUE(ys.front() < lo && ys.back() > hi) << "nails on both sides";
    // 0 stands for a count that is not checked.
    if (c.lines > 0) {
      EXPECT_EQ(Lines().size(), c.lines);
    }
  }
}

TEST_F(NailRows, DrillingOfThePlankBehindKeepsItsCircleFree) {
  struct Case {
    double distchecknails, halfFree;
  } cases[] = {
      {0.05, 0.016},                                      // too deep to cut the row: the whole circle
      {0.02, std::sqrt(0.016 * 0.016 - 0.007 * 0.007)},  // its chord 0.007 beside the row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distchecknails);
    face.created.clear();
    sheetMcs.Clear();
    studMcs.Clear();
    // Radius 0.006 and mindistmc 0.01 make a circle of 0.016 around a centre 0.027 below the
    // sheet's top. At depth 0.02 the row passes 0.007 from the centre and cuts the circle, so half
    // the chord counts, 0.0144. At 0.05 it passes 0.023 away, outside the circle, and the full
    // 0.016 counts.
    job.settings.distchecknails = c.distchecknails;
    // On the stud's side 2 (facing +x) at plan y 0.6, 27 mm below the sheet's top, 12 mm across.
    auto drill = CFrameMcBase::CreateByType(McCode::Drill);
    drill->par[1] = 0.6;
    drill->par[2] = 0.03;
    drill->par[3] = 0.012;
    drill->par[5] = 2;
    studMcs.Add(std::move(drill), kMcStateNew);
    Nail(Row(0.1, 1.1), 0.3, 0, &stud);
    ASSERT_EQ(Lines().size(), 2u) << "the drilling splits the row";
    const auto ys = Ys(Nails());
    // The first nail past the drilling; the one before it ends the row's first part. In the first
    // case they sit right on the edges of the free stretch, at 0.584 and 0.616.
    const auto after = std::upper_bound(ys.begin(), ys.end(), 0.6);
    ASSERT_NE(after, ys.begin());
    EXPECT_NEAR(*(after - 1), 0.6 - c.halfFree, 1e-4);
    EXPECT_NEAR(*after, 0.6 + c.halfFree, 1e-4);
  }
}

TEST_F(NailRows, FillSeenInPlanTakesNoNails) {
  CklgeoPoly fill;
  // A strip across the whole sheet. The row goes into no plank, so the fill alone splits it, into
  // y 0.1 to 0.5 and 0.7 to 1.1; nails right on the strip's edges are allowed.
  fill.SetRect(0, 0.5, 1.2, 0.7);
  job.fills.push_back(fill);
  Nail(Row(0.1, 1.1), 0.3);
  const auto ys = Ys(Nails());
  ASSERT_EQ(Lines().size(), 2u);
  for (double y : ys) EXPECT_FALSE(y > 0.5 + 1e-5 && y < 0.7 - 1e-5) << y;
}

TEST_F(NailRows, RowsAmongHostileBlockedSetsEndAndKeepMindistnailsFromRecordedNails) {
  // Dense neighbour nails and narrow grooves with spacings about mindistnails,
  // where the one-by-one walk steps back and forth between blocked spots, stretches
  // shrink to blocked ends and gaps cannot make a row whole. Seeded: the same cases
  // every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  int walks = 0;
  for (int iter = 0; iter < 400; ++iter) {
    face.created.clear();
    sheetMcs.Clear();
    studMcs.Clear();
    job.settings.mindistnails = 0.005 + 0.045 * u(rng);
    job.settings.mindistmc = 0.005 * u(rng);
    const double spacing = job.settings.mindistnails * (0.9 + 0.2 * u(rng));
    std::vector<::Nail> recorded;
    // 5 to 34 machinings: about seven in ten are nails up to 0.03 to either side of the row, the
    // rest grooves across the stud at most 0.01 wide.
    for (int i = 0, n = 5 + int(30 * u(rng)); i < n; ++i) {
      const double y = 0.1 + 0.5 * u(rng);
      if (u(rng) < 0.7) {
        const double x = 0.3 + (u(rng) - 0.5) * 0.06;
        StudNailAt(x, y);
        recorded.push_back({x, y});
      } else {
        const double w = 0.01 * u(rng);
        studMcs.Add(CFrameMcGroove(y, 0, y, 0.045, 0.01, w, 0, 0, 1).Clone(), kMcStateNew);
      }
    }
    face.checker.neighbours = {&stud};
    Nail(Row(0.1, 0.1 + 0.6 * u(rng)), spacing, 0, &stud, 0.05 * u(rng), 0.05 * u(rng));
    walks += Nails().empty() ? 0 : 1;
    // The row's own nails are not held against each other, as the spacing asked for can itself be
    // below mindistnails.
    for (const ::Nail& n : Nails())
      for (const ::Nail& r : recorded)
        ASSERT_GE(std::hypot(n.x - r.x, n.y - r.y), job.settings.mindistnails - 1e-4) << "case " << iter;
  }
  // A row without nails passes the distance check with nothing compared, so enough cases must nail
  // for the check to mean something.
  EXPECT_GT(walks, 300) << "most cases nail something";
}

TEST_F(NailRows, NeighboursEndlessNailLineIsReadNoFurtherThanANailGroupHolds) {
  // A million metres of nails 0.11 mm apart, starting far along the stud.
  auto mc = CFrameMcBase::CreateByType(McCode::NailLine);
  // From -1e6 to 0.6 at 0.00011 is about nine billion nails. The line ends in the middle of the
  // row, so points stays empty only if reading stops long before that end.
  mc->par[1] = -1e6;
  mc->par[3] = 0.6;
  mc->par[2] = mc->par[4] = 0.0225;
  mc->par[5] = 0.00011;
  mc->par[7] = 1;
  studMcs.Add(std::move(mc), kMcStateNew);
  face.checker.neighbours = {&stud};
  const auto start = std::chrono::steady_clock::now();
  face.checker.Init(face, Row(0.1, 1.1), job.settings);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(face.checker.points.empty()) << "its first nails lie far from the row";
}

TEST_F(NailRows, RowOfMoreNailsThanANailGroupHoldsIsNeitherCheckedNorRecordedWhole) {
  CLine2D row;
  row.Set(0, 0, 100, 0);
  face.checker.Init(face, row, job.settings);
  CFrameNailChecker::SRow fit{0, 100, 0.001, 1e10, 0.001};
  double c0 = 0, c1 = 0;
  // 100 at 0.001 is 100001 nails, over the limit although nothing is in the way; 9.9 is 9901 and
  // still under it.
  EXPECT_FALSE(face.checker.CheckRow(0, 100, 0.001, fit, c0, c1, job.settings));
  EXPECT_TRUE(face.checker.CheckRow(0, 9.9, 0.001, fit, c0, c1, job.settings));
  CreateNailLine(job, face, nullptr, 0, 100, 0.001, 0, PlankFace::Top);
  // CheckRow refuses such a row outright, while recording goes up to the limit and stops there.
  EXPECT_EQ(face.checker.points.size(), std::size_t(kNailRowMaxNails));
}

TEST_F(NailRows, NailedNeighboursAreTouchingMembersOfAnotherOwnerWithNails) {
  API_Guid layerA{}, layerB{};
  layerA.time_low = 1;
  layerB.time_low = 2;
  sheet.owner = layerA;
  const auto member = [&](double x, double z, const API_Guid& owner, bool nails) {
    SFrameNailTarget t;
    t.body.BuildFaces(CFramePlankFrame::FromPlacement(x, 0, z, 1.2, 0, 0, kPi / 2, 0, 0, 0.045, 0.045), {});
    t.owner = owner;
    if (nails) t.machinings = &studMcs;
    return t;
  };
  StudNailAt(0.3, 0.6);
  // The sheet lies between z 0.045 and 0.057. The member at z -0.2 has its top at -0.155, 0.2
  // below the sheet, and the one at 0.057 stands right on it.
  std::vector<SFrameNailTarget> members = {
      member(0.3, 0, layerB, true),    // under the sheet, another layer's, nailed: a neighbour
      member(0.6, 0, layerB, false),   // without nails
      member(0.9, 0, layerA, true),    // the sheet's own layer
      member(0.6, -0.2, layerB, true), // beyond distchecknails below the sheet
      member(3.0, 0, layerB, true),    // far away
      member(0.0, 0.057, layerB, true),  // on top of the sheet, nailed: a neighbour
  };
  // neighbours points into elemPlanks, so the planks are loaded before the search, and a pointer's
  // distance from the first plank is the member's index.
  face.checker.LoadElemPlanks(members);
  face.checker.FindNailedNeighbours(sheet, Vec3D{0, 0, 1}, job.settings);
  std::vector<std::size_t> found;
  for (const SFrameNailTarget* n : face.checker.neighbours)
    found.push_back(std::size_t(n - face.checker.elemPlanks.data()));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 5}));
  // The same by the rule over every pair.
  CFramePlankBodyOffsets grow;
  // The sheet is grown by the distances within which nails matter, then met with each member in
  // both orders, as a neighbour must touch either way round. Going over every pair would show a
  // neighbour that the search passed over.
  grow.top = grow.bottom = job.settings.distchecknails;
  grow.beginExtension = grow.endExtension = job.settings.mindistnails;
  CFramePlankBody grown;
  ASSERT_TRUE(grown.BuildFaces(sheet.body.frame, grow));
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < members.size(); ++i) {
    CFrameBodyIntersection one, two;
    Intersect(grown, members[i].body, one);
    Intersect(members[i].body, grown, two);
    if (!(members[i].owner == sheet.owner) && members[i].machinings != nullptr && one.touching > 0 &&
        two.touching > 0)
      all.push_back(i);
  }
  EXPECT_EQ(found, all);
}

}  // namespace
