// Groove generation on timber planks of the stand-in host: grooves, balk cuts,
// splits and deletions where operators pass into targets, the groove operation
// pair and its re-application, the candidate map of the bordered balk cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Plank/PlankContainer.hpp"
#include "EnvTestSupport.hpp"
#include "Plank/McList.hpp"
#include "Operations/ConnFilter.hpp"
#include "Operations/Grooves.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Grooves : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
    InstallGrooveApplier();
    SetGrooveBroadPhase(true);
    env = std::make_unique<CFrameOpEnv>();
    std::memset(record, 0, sizeof record);
    record[grorec::kAutoUpdate] = 1;
  }
  void TearDown() override {
    env.reset();
    ResetOpAppliers();
    SetGrooveBroadPhase(true);
    TimberFixture::TearDown();
  }
  // A plank from begin to end (bottom centre line), width × height.
  IFramePlankHandler& Plank(FrameVec begin, FrameVec end, double width, double height) {
    CFramePlankHandlerPlank& p = Timber(GetPlankX(Place(), true));
    p.SetBegEnd(begin, end, {0, 0, 1}, false);
    p.SetWidth(width);
    p.SetHeight(height);
    return p;
  }
  // A 90 × 270 beam along y under x = 0.045, 2 m long.
  IFramePlankHandler& Beam(double x = 0.045) { return Plank({x, -1, 0}, {x, 1, 0}, 0.09, 0.27); }
  // A 45 × 195 joist along x at y, resting `seat` deep in the beam's top.
  IFramePlankHandler& Joist(double y = 0, double seat = 0.04) {
    return Plank({0, y, 0.27 - seat}, {3, y, 0.27 - seat}, 0.045, 0.195);
  }
  // The groove run of kind 2 with the operators and targets given.
  void Run(std::vector<IFramePlankHandler*> operators, std::vector<IFramePlankHandler*> targets, bool withJob = true) {
    for (IFramePlankHandler* o : operators) list.Add(*o, kGroEntryOperator);
    for (IFramePlankHandler* t : targets) list.Add(*t, kGroEntryTarget | kGroEntryChosen);
    job.record = record;
    if (withJob) params.job = &job;
    GroovePlanksByOperators(list, params, CFramePlankBodyOffsets{}, CFramePlankBodyOffsets{});
  }
  static std::vector<CFrameMcBase*> Mcs(IFramePlankHandler& plank, McCode code) {
    std::vector<CFrameMcBase*> out;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).Is(code)) out.push_back(&list.At(i));
    return out;
  }
  static CFramePlankFrame Frame(IFramePlankHandler& plank) { return CFramePlankBody(&plank).frame; }

  std::unique_ptr<CFrameOpEnv> env;
  unsigned char record[grorec::kSize];
  CFrameGrooveJob job;
  CFrameGrooveParams params;
  CFramePlankList list;
};

TEST_F(Grooves, AJoistSunkIntoABeamGroovesItWithAnOperationPair) {
  IFramePlankHandler& beam = Beam();
  IFramePlankHandler& joist = Joist();
  params.grooveType = 3;
  Run({&joist}, {&beam});

  const std::vector<CFrameMcBase*> grooves = Mcs(beam, McCode::Groove);
  ASSERT_EQ(grooves.size(), 1u);
  const CFrameMcBase& g = *grooves[0];
  EXPECT_EQ(g.par[8], 1) << "on the top";
  EXPECT_NEAR(g.par[5], 0.04, 1e-6);
  EXPECT_NEAR(g.par[6], 0.045, 1e-6);
  EXPECT_NEAR(g.par[7], 0, 1e-6);
  EXPECT_EQ(g.par[10], 3);
  EXPECT_TRUE(Mcs(joist, McCode::Groove).empty());
  EXPECT_EQ(params.pieces, 1);

  ASSERT_EQ(joist.GetOps().Count(), 1u);
  ASSERT_EQ(beam.GetOps().Count(), 1u);
  CFrameOpBase& master = joist.GetOps().At(0);
  CFrameOpBase& partner = beam.GetOps().At(0);
  EXPECT_EQ(master.type, kOpGroove);
  EXPECT_TRUE(master.IsMaster());
  EXPECT_EQ(master.record[grorec::kAutoUpdate], 1) << "the job's record";
  EXPECT_FALSE(partner.IsMaster());
  EXPECT_EQ(g.par[15], partner.id);
  ASSERT_EQ(master.targets.size(), 1u);
  EXPECT_EQ(master.targets[0].plank, beam.Guid());
  EXPECT_EQ(master.targets[0].id, partner.id);
  ASSERT_EQ(partner.targets.size(), 1u);
  EXPECT_EQ(partner.targets[0].plank, joist.Guid());
  EXPECT_EQ(partner.targets[0].id, master.id);

  // The tool run again replaces the equal groove, and its operation pair with it.
  CFrameGrooveJob second;
  second.record = record;
  params.job = &second;
  params.pieces = 0;
  CFramePlankList again;
  again.Add(joist, kGroEntryOperator);
  again.Add(beam, kGroEntryTarget);
  GroovePlanksByOperators(again, params, {}, {});
  ASSERT_EQ(Mcs(beam, McCode::Groove).size(), 1u);
  EXPECT_EQ(params.pieces, 1);
  ASSERT_EQ(joist.GetOps().Count(), 1u);
  ASSERT_EQ(beam.GetOps().Count(), 1u);
  EXPECT_EQ(Mcs(beam, McCode::Groove)[0]->par[15], beam.GetOps().At(0).id);
  EXPECT_EQ(joist.GetOps().At(0).targets.size(), 1u);
}

TEST_F(Grooves, GrooveTypesOutsideTheListAreStoredAsNormal) {
  for (signed char type : {9, -1, 7}) {
    SCOPED_TRACE(int(type));
    IFramePlankHandler& beam = Beam(10.0 * type);
    IFramePlankHandler& joist = Plank({10.0 * type - 0.045, 0, 0.23}, {10.0 * type + 3, 0, 0.23}, 0.045, 0.195);
    params.grooveType = type;
    list.Clear();
    Run({&joist}, {&beam}, false);
    const std::vector<CFrameMcBase*> grooves = Mcs(beam, McCode::Groove);
    ASSERT_EQ(grooves.size(), 1u);
    EXPECT_EQ(grooves[0]->par[10], type == 7 ? 7 : 0);
    EXPECT_EQ(grooves[0]->par[15], 0) << "no job, no operation";
    EXPECT_EQ(joist.GetOps().Count() + beam.GetOps().Count(), 0u);
  }
}

// Always perpendicular without a forced depth: the groove is squared to the
// face across the operator's footprint where it crosses the face's edges.
TEST_F(Grooves, AlwaysPerpendicularSquaresAGrooveAcrossTheFootprint) {
  const double turn = 10 * kPi / 180;
  IFramePlankHandler& beam = Beam();
  // A joist turned 10° in plan about the beam's middle line.
  const FrameVec mid{0.045, 0, 0.23}, dir{std::cos(turn), std::sin(turn), 0};
  IFramePlankHandler& joist = Plank(mid - dir * 0.5, mid + dir * 2.5, 0.045, 0.195);
  params.force90 = 1;
  Run({&joist}, {&beam});
  const std::vector<CFrameMcBase*> grooves = Mcs(beam, McCode::Groove);
  ASSERT_EQ(grooves.size(), 1u);
  const CFrameMcBase& g = *grooves[0];
  EXPECT_NEAR(g.par[1], g.par[3], 1e-9) << "square across the beam";
  EXPECT_NEAR(std::fabs(g.par[4] - g.par[2]), 0.09, 1e-6);
  EXPECT_NEAR(g.par[6], 0.045 / std::cos(turn) + 0.09 * std::tan(turn), 1e-6);
  EXPECT_NEAR(g.par[5], 0.04, 1e-6);
  EXPECT_NEAR(g.par[7], 0, 1e-9);
  EXPECT_NEAR(g.par[9], 0, 1e-9);

  // A forced depth without the flag sets the depth of what the run makes.
  IFramePlankHandler& beam2 = Beam(10.045);
  IFramePlankHandler& joist2 = Plank({10, 0, 0.23}, {13, 0, 0.23}, 0.045, 0.195);
  params = CFrameGrooveParams{};
  params.forcedDepth = 0.02;
  list.Clear();
  Run({&joist2}, {&beam2}, false);
  const std::vector<CFrameMcBase*> forced = Mcs(beam2, McCode::Groove);
  ASSERT_FALSE(forced.empty());
  for (const CFrameMcBase* f : forced) EXPECT_NEAR(f->par[5], 0.02, 1e-9);
}

// With a job, an existing groove the new one covers goes; one that covers the new
// one keeps it out.
TEST_F(Grooves, ACoveredGrooveIsReplacedACoveringOneKept) {
  for (bool covering : {false, true}) {
    SCOPED_TRACE(covering);
    const double x = covering ? 20 : 0;
    IFramePlankHandler& beam = Beam(x + 0.045);
    IFramePlankHandler& joist = Plank({x, 0, 0.23}, {x + 3, 0, 0.23}, 0.045, 0.195);
    // The run's groove runs across the top along x = 1.0225, 0.045 wide to its
    // left (towards the beam's begin), 0.04 deep.
    const double at = covering ? 1.05 : 1.0125;
    beam.GetMcList().Add(std::make_unique<CFrameMcGroove>(at, 0, at, 0.09, covering ? 0.06 : 0.02,
                                                          covering ? 0.1 : 0.02, 0, 0, 1),
                         kMcStateNew);
    list.Clear();
    Run({&joist}, {&beam});
    const std::vector<CFrameMcBase*> grooves = Mcs(beam, McCode::Groove);
    ASSERT_EQ(grooves.size(), 1u);
    EXPECT_NEAR(grooves[0]->par[5], covering ? 0.06 : 0.04, 1e-6);
    EXPECT_EQ(grooves[0]->par[15] != 0, !covering);
  }
}

// The run's connection filter decides which touching pairs are worked: a joist
// crossing the beam shares no axis end with it; the collected connections are
// emptied for every target.
TEST_F(Grooves, TheConnectionFilterKeepsPairsOut) {
  IFramePlankHandler& beam = Beam();
  IFramePlankHandler& joist = Joist();
  CFrameConnFilter filter;
  filter.conntype = kConnEndToEnd;
  filter.connections.push_back({});
  params.filter = &filter;
  Run({&joist}, {&beam});
  EXPECT_TRUE(filter.connections.empty());
  EXPECT_TRUE(Mcs(beam, McCode::Groove).empty());
  EXPECT_EQ(joist.GetOps().Count(), 0u);
}

// A beam passing right through the middle of a joist splits it: the joist keeps
// the part before the beam, a copy in the list the part after.
TEST_F(Grooves, ABalkCutThroughTheMiddleLeavesTwoPieces) {
  IFramePlankHandler& joist = Plank({0, 0, 0}, {3, 0, 0}, 0.045, 0.195);
  IFramePlankHandler& beam = Plank({1.5, -1, -0.05}, {1.5, 1, -0.05}, 0.09, 0.3);
  Run({&beam}, {&joist});
  ASSERT_EQ(list.Count(), 3u);
  IFramePlankHandler& copy = *list[2].plank;
  EXPECT_EQ(list[2].flags, kGroEntryTarget | kGroEntryChosen) << "the target entry's flags";
  EXPECT_TRUE(job.split);
  EXPECT_NEAR(Frame(joist).S.x, 0, 1e-5);
  EXPECT_NEAR(Frame(joist).E.x, 1.455, 1e-5);
  EXPECT_NEAR(Frame(copy).S.x, 1.545, 1e-5);
  EXPECT_NEAR(Frame(copy).E.x, 3, 1e-5);
  EXPECT_EQ(joist.DeleteState(), kDeleteNone);
  EXPECT_EQ(copy.DeleteState(), kDeleteNone);
  EXPECT_EQ(beam.GetOps().Count(), 0u) << "after a split no operation is made";
  EXPECT_TRUE(Mcs(joist, McCode::Groove).empty());
}

TEST_F(Grooves, ATargetInsideTheOperatorIsDeleted) {
  IFramePlankHandler& batten = Plank({0.2, 0, 0.05}, {0.5, 0, 0.05}, 0.045, 0.045);
  IFramePlankHandler& block = Plank({0, 0, 0}, {1, 0, 0}, 0.2, 0.2);
  Run({&block}, {&batten});
  EXPECT_NE(batten.DeleteState(), kDeleteNone);
  EXPECT_EQ(block.DeleteState(), kDeleteNone);
  EXPECT_EQ(params.pieces, 1);
}

// Planks crossing an operator within 0.001 of each other make one balk narrowing;
// one farther along makes its own.
TEST_F(Grooves, BalkCandidatesWithin0001MakeOneNarrowing) {
  IFramePlankHandler& balk = Plank({0, 0, 0}, {3, 0, 0}, 0.045, 0.095);
  std::vector<IFramePlankHandler*> crossing;
  for (double x : {1.0, 1.0455, 2.0})
    crossing.push_back(&Plank({x, -0.5, -0.05}, {x, 0.5, -0.05}, 0.045, 0.3));
  params.kind = 1;
  params.bordertop = 0.01;
  params.overlen2 = 0.005;
  list.Add(balk, kGroEntryOperator);
  for (IFramePlankHandler* c : crossing) list.Add(*c, kGroEntryTarget);
  GroovePlanksByOperators(list, params, {}, {});
  const std::vector<CFrameMcBase*> narrowings = Mcs(balk, McCode::BalkJoint);
  ASSERT_EQ(narrowings.size(), 2u);
  EXPECT_EQ(params.balkJoints, 2);
  EXPECT_NEAR(narrowings[0]->par[1], (0.9775 + 1.0225) / 2, 1e-5);
  EXPECT_NEAR(narrowings[0]->par[2], 0.045 + 0.01, 1e-5);
  EXPECT_NEAR(narrowings[0]->par[3], 0.01, 1e-9);
  EXPECT_NEAR(narrowings[1]->par[1], 2.0, 1e-5);
}

// The bordered balk cut asks the run's connection filter about each crossing plank
// and the balk, as the groove run does: planks crossing the balk share no axis end
// with it, and the collected connections are emptied for every balk.
TEST_F(Grooves, TheBalkCutConsultsTheConnectionFilter) {
  const struct {
    Int32 conntype;
    std::size_t narrowings;
  } cases[] = {{0, 2}, {kConnEndToEnd, 0}, {kConnHasX, 2}, {kConnEndToEnd | kConnLineX, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conntype);
    IFramePlankHandler& balk = Plank({0, 0, 0}, {3, 0, 0}, 0.045, 0.095);
    CFramePlankList run;
    run.Add(balk, kGroEntryOperator);
    for (double x : {1.0, 2.0}) run.Add(Plank({x, -0.5, -0.05}, {x, 0.5, -0.05}, 0.045, 0.3), kGroEntryTarget);
    CFrameConnFilter filter;
    filter.conntype = c.conntype;
    filter.connections.push_back({});
    CFrameGrooveParams balkCut;
    balkCut.kind = 1;
    balkCut.bordertop = 0.01;
    balkCut.filter = &filter;
    GroovePlanksByOperators(run, balkCut, {}, {});
    EXPECT_EQ(Mcs(balk, McCode::BalkJoint).size(), c.narrowings);
    EXPECT_TRUE(filter.connections.empty());
  }
}

TEST(GrooveCandidates, TrimKeepsTheLastChosenBeforeTheLowerLimitAndDropsWithTheMark) {
  const auto make = [](std::vector<std::pair<double, double>> ranges) {
    CFrameCandidateMap map;
    for (const auto& r : ranges) {
      bool added = false;
      CFrameCandidate& c = map.FindOrAdd({PlaneEq{1, 0, 0, 0}, r.first}, added);
      c.start = r.first;
      c.end = r.second;
    }
    return map;
  };
  const auto starts = [](const CFrameCandidateMap& map) {
    std::vector<double> out;
    for (const auto& [key, c] : map.Entries()) out.push_back(c.start);
    return out;
  };
  // The first chosen ends before lower + 0.001: the mark stays although the next
  // chosen reaches farther, so the last chosen goes too.
  CFrameCandidateMap marked = make({{-0.5, -0.2}, {-0.3, 0.5}, {1, 1.2}, {5.5, 6}, {6.5, 7}});
  TrimCandidateMap(marked, 0, 5);
  EXPECT_EQ(starts(marked), (std::vector<double>{1, 5.5}));
  // Without the mark the last chosen stays; one not reaching farther is not chosen.
  CFrameCandidateMap kept = make({{-0.5, 0.3}, {-0.2, 0.2}, {1, 1.2}});
  TrimCandidateMap(kept, 0, 5);
  EXPECT_EQ(starts(kept), (std::vector<double>{-0.5, -0.2, 1}));
  // Nothing before the lower limit: nothing goes at the front.
  CFrameCandidateMap none = make({{0.5, 0.6}, {5.1, 5.2}});
  TrimCandidateMap(none, 0, 5);
  EXPECT_EQ(starts(none), (std::vector<double>{0.5, 5.1}));
}

TEST(GrooveSquare, AlwaysPerpendicularWithForcedDepthSquaresATiltedGroove) {
  CFrameMcGroove g(0, 0.01, 1, 0.01, 0.05, 0.045, 10 * kPi / 180, 0, 1);
  SquareTiltedGroove(g);
  const double t = std::tan(10 * kPi / 180);
  EXPECT_NEAR(g.par[5], 0.05 - t * 0.045 / 2, 1e-12);
  EXPECT_NEAR(g.par[7], 0, 1e-12);
  const double shift = (0.045 / std::cos(10 * kPi / 180) - 0.045) / 2;
  EXPECT_NEAR(g.par[2], 0.01 + shift, 1e-12) << "into the footprint, to the left of the line";
  EXPECT_NEAR(g.par[4], 0.01 + shift, 1e-12);
  EXPECT_NEAR(g.par[1], 0, 1e-12);
}

TEST_F(Grooves, CreateGrooveOpPairMakesNothingWithoutAJobAfterASplitOrForAnotherKindsMaster) {
  IFramePlankHandler& a = Beam();
  IFramePlankHandler& b = Joist();
  EXPECT_EQ(CreateGrooveOpPair(nullptr, a, &b), 0);
  CFrameGrooveJob j;
  j.record = record;
  EXPECT_EQ(CreateGrooveOpPair(&j, a, nullptr), 0);
  j.split = true;
  EXPECT_EQ(CreateGrooveOpPair(&j, a, &b), 0);
  j.split = false;
  const Int32 id = CreateGrooveOpPair(&j, a, &b);
  EXPECT_NE(id, 0);
  EXPECT_EQ(CreateGrooveOpPair(&j, a, &b), id) << "made already";
  // A second grooved plank gets its own partner of the same master.
  IFramePlankHandler& c = Beam(2.0);
  const Int32 second = CreateGrooveOpPair(&j, c, &b);
  EXPECT_NE(second, 0);
  ASSERT_EQ(b.GetOps().Count(), 1u);
  EXPECT_EQ(b.GetOps().At(0).targets.size(), 2u);
  // A master id naming a cut on the operator is refused.
  std::unique_ptr<CFrameOpBase> cut = CFrameOpBase::CreateInstance(kOpCut);
  cut->id = b.GetOps().NewOpId();
  const Int32 cutId = b.GetOps().AddOp(std::move(cut))->id;
  CFrameGrooveJob named;
  named.masterId = cutId;
  named.masterPlank = b.Guid();
  EXPECT_EQ(CreateGrooveOpPair(&named, a, &b), 0);
}

// Re-applied after the operator moved to pass right through the grooved plank,
// the run splits it: the partner is dropped from the master, its operation leaves
// the grooved plank, the machinings of the run stay.
TEST_F(Grooves, ReapplyingAfterASplitDropsThePartnerAndKeepsTheMachinings) {
  IFramePlankHandler& target = Plank({1, -1, 0}, {1, 1, 0}, 0.045, 0.095);
  CFramePlankHandlerPlank& op = Timber(&Plank({0, 0, 0.055}, {3, 0, 0.055}, 0.09, 0.3));
  Run({&op}, {&target});
  ASSERT_EQ(Mcs(target, McCode::Groove).size(), 1u);
  ASSERT_EQ(op.GetOps().Count(), 1u);
  CFrameOpBase& master = op.GetOps().At(0);

  // Applied as it stands, it keeps its partner and regenerates the same groove.
  CFrameOpApplyCtx ctx;
  ctx.plank = &op;
  EXPECT_EQ(master.Apply(ctx), kOpKeep);
  ASSERT_EQ(Mcs(target, McCode::Groove).size(), 1u);
  EXPECT_EQ(Mcs(target, McCode::Groove)[0]->par[15], target.GetOps().At(0).id);

  op.SetBegEnd({0, 0, -0.1}, {3, 0, -0.1}, {0, 0, 1}, false);
  EXPECT_EQ(ReapplyGrooveOp(master, op, nullptr), kOpRemoveKeepMachinings);
  EXPECT_TRUE(master.targets.empty());
  EXPECT_EQ(target.GetOps().Count(), 0u);
  EXPECT_TRUE(Mcs(target, McCode::Groove).empty()) << "the old groove was taken back before the run";
  EXPECT_NEAR(Frame(target).E.y, -0.045, 1e-5);
}

TEST_F(Grooves, ReapplyWithoutPartnersOrRecordEnds) {
  IFramePlankHandler& op = Joist();
  std::unique_ptr<CFrameOpBase> bare = CFrameOpBase::CreateInstance(kOpGroove);
  EXPECT_EQ(ReapplyGrooveOp(*bare, op, nullptr), kOpRemoveKeepMachinings);
  bare->record.assign(grorec::kSize, 0);
  EXPECT_EQ(ReapplyGrooveOp(*bare, op, nullptr), kOpRemoveKeepMachinings);
}

// The pair loop with the box broad phase gives what trying every pair gives.
TEST_F(Grooves, TheBroadPhaseGivesTheAllPairsResult) {
  std::vector<std::vector<double>> results;
  for (bool broad : {false, true}) {
    SetGrooveBroadPhase(broad);
    const double x0 = broad ? 50 : 0;
    std::vector<IFramePlankHandler*> beams, joists;
    for (double x : {0.045, 4.755}) beams.push_back(&Plank({x0 + x, -0.5, 0}, {x0 + x, 3.5, 0}, 0.09, 0.27));
    for (int j = 0; j < 5; ++j)
      joists.push_back(&Plank({x0, 0.3 + 0.6 * j, 0.23}, {x0 + 4.8, 0.3 + 0.6 * j, 0.23}, 0.045, 0.195));
    joists.push_back(&Plank({x0 + 1, 0, -0.05}, {x0 + 1, 3, -0.05}, 0.09, 0.3));  // passes under, touches none
    CFramePlankList floor;
    for (IFramePlankHandler* j : joists) floor.Add(*j, kGroEntryOperator);
    for (IFramePlankHandler* b : beams) floor.Add(*b, kGroEntryTarget);
    CFrameGrooveJob j;
    j.record = record;
    CFrameGrooveParams p;
    p.job = &j;
    GroovePlanksByOperators(floor, p, {}, {});
    std::vector<double> seen{double(p.pieces), double(floor.Count())};
    for (IFramePlankHandler* b : beams)
      for (CFrameMcBase* g : Mcs(*b, McCode::Groove))
        for (int k = 1; k <= 6; ++k) seen.push_back(g->par[k]);
    results.push_back(seen);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  EXPECT_EQ(results[0][0], 10);
  for (std::size_t i = 0; i < results[0].size(); ++i) EXPECT_NEAR(results[0][i], results[1][i], 1e-9) << i;

  // The bordered balk cut: a balk under a row of posts, some touching each other.
  std::vector<std::vector<double>> balks;
  for (bool broad : {false, true}) {
    SetGrooveBroadPhase(broad);
    const double y0 = broad ? 30 : 20;
    IFramePlankHandler& balk = Plank({0, y0, 0}, {4, y0, 0}, 0.045, 0.095);
    CFramePlankList row;
    row.Add(balk, kGroEntryOperator);
    for (double x : {0.5, 0.545, 1.2, 2.0, 2.0455, 2.6, 3.3, 3.9})
      row.Add(Plank({x, y0 - 0.5, -0.05}, {x, y0 + 0.5, -0.05}, 0.045, 0.3), kGroEntryTarget);
    CFrameGrooveParams p;
    p.kind = 1;
    p.bordertop = 0.01;
    GroovePlanksByOperators(row, p, {}, {});
    std::vector<double> seen{double(p.balkJoints), double(row.Count())};
    for (CFrameMcBase* n : Mcs(balk, McCode::BalkJoint)) seen.push_back(n->par[1]), seen.push_back(n->par[2]);
    balks.push_back(seen);
  }
  EXPECT_EQ(balks[0][0], 6) << "two pairs of touching posts make one narrowing each";
  ASSERT_EQ(balks[0].size(), balks[1].size());
  for (std::size_t i = 0; i < balks[0].size(); ++i) EXPECT_NEAR(balks[0][i], balks[1][i], 1e-9) << i;
}

// Every groove operation of a floor re-applied regenerates its groove.
TEST_F(Grooves, ReapplyingEveryGrooveOfAFloorRegeneratesIt) {
  std::vector<IFramePlankHandler*> beams, joists;
  for (double x : {0.045, 4.755}) beams.push_back(&Plank({x, -0.5, 0}, {x, 3.5, 0}, 0.09, 0.27));
  for (int j = 0; j < 3; ++j) joists.push_back(&Plank({0, 0.3 + 0.6 * j, 0.23}, {4.8, 0.3 + 0.6 * j, 0.23}, 0.045, 0.195));
  Run(joists, beams);
  ASSERT_EQ(params.pieces, 6);
  for (IFramePlankHandler* b : beams)
    for (CFrameMcBase* g : Mcs(*b, McCode::Groove)) g->par[5] = 0.01;
  int masters = 0;
  for (IFramePlankHandler* j : joists) {
    CFrameOpApplyCtx ctx;
    ctx.plank = j;
    for (std::size_t i = 0; i < j->GetOps().Count(); ++i) {
      ++masters;
      EXPECT_EQ(j->GetOps().At(i).Apply(ctx), kOpKeep);
    }
  }
  EXPECT_EQ(masters, 3) << "one master per joist";
  for (IFramePlankHandler* j : joists) EXPECT_EQ(j->GetOps().At(0).targets.size(), 2u) << "a partner per beam";
  for (IFramePlankHandler* b : beams) {
    const std::vector<CFrameMcBase*> grooves = Mcs(*b, McCode::Groove);
    EXPECT_EQ(grooves.size(), 3u);
    for (CFrameMcBase* g : grooves) EXPECT_NEAR(g->par[5], 0.04, 1e-6);
  }
}

// A host refusal anywhere in the run leaves the project as it was.
TEST_F(Grooves, AGrooveRunIsAllOrNothing) {
  env.reset();
  AllowUnansweredPrompts();
  const API_Guid beam = Place();
  const API_Guid joist = Place();
  {
    CFrameOpEnv setup;
    Timber(GetPlankX(beam, true)).SetBegEnd({0.045, -1, 0}, {0.045, 1, 0}, {0, 0, 1}, false);
    Timber(GetPlankX(beam, true)).SetWidth(0.09);
    Timber(GetPlankX(beam, true)).SetHeight(0.27);
    Timber(GetPlankX(joist, true)).SetBegEnd({0, 0, 0.23}, {3, 0, 0.23}, {0, 0, 1}, false);
    Timber(GetPlankX(joist, true)).SetHeight(0.195);
    ASSERT_TRUE(setup.Close());
  }
  const SpTest::SweepReport report = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv&) {
    IFramePlankHandler* j0 = GetPlankX(joist, true);
    IFramePlankHandler* b0 = GetPlankX(beam, true);
    if (j0 == nullptr || b0 == nullptr) throw std::runtime_error("no plank");
    CFramePlankList floor;
    floor.Add(*j0, kGroEntryOperator);
    floor.Add(*b0, kGroEntryTarget);
    CFrameGrooveJob j;
    j.record = record;
    CFrameGrooveParams p;
    p.job = &j;
    GroovePlanksByOperators(floor, p, {}, {});
    if (p.pieces != 1) throw std::runtime_error("not grooved");
  });
  EXPECT_GT(report.failures, 0u);
}

}  // namespace

namespace {

// The groove tool's record read into groove parameters and the groove body's
// offsets: by oversize (the right one the left's unless set apart), by forced
// dimensions, and a short record whose missing bytes read as zero.
TEST(GrooveParams, SetFromToolReadsTheToolRecord) {
  unsigned char r[grorec::kDoublesEnd] = {};
  const auto put = [&](std::size_t at, double v) { std::memcpy(r + at, &v, sizeof v); };
  r[grorec::kByOversize] = 1;
  r[grorec::kSearch] = 1;
  r[grorec::kForce90] = 1;
  r[grorec::kTargetSide] = 3;
  r[grorec::kGrooveType] = 2;
  put(grorec::kTop, 0.001);
  put(grorec::kBottom, 0.002);
  put(grorec::kLeft, 0.003);
  put(grorec::kWidth, 0.1);
  put(grorec::kHeight, 0.2);
  put(grorec::kMoveZ, 0.06);
  put(grorec::kMoveY, 0.07);
  put(grorec::kForcedDepth, 0.08);
  put(grorec::kEndOversize, 0.01);
  put(grorec::kRight, 0.009);

  CFrameGrooveParams params;
  params.kind = 1;
  params.bordertop = 0.5;
  CFramePlankBodyOffsets offsets;
  offsets.refPoint = {1, 2, 3};
  params.SetFromTool(r, sizeof r, offsets);
  EXPECT_EQ(params.kind, 2);
  EXPECT_EQ(params.bordertop, 0.5) << "not in the record";
  EXPECT_EQ(params.overtop, 0.001);
  EXPECT_EQ(params.overbot, 0.002);
  EXPECT_EQ(params.overleft, 0.003);
  EXPECT_EQ(params.overright, 0.003) << "the left oversize while not set apart";
  EXPECT_EQ(params.overlen, 0.01);
  EXPECT_EQ(params.search, 1);
  EXPECT_EQ(params.force90, 1);
  EXPECT_EQ(params.targetSide, 3);
  EXPECT_EQ(params.grooveType, 2);
  EXPECT_EQ(params.forcedDepth, 0.08);
  EXPECT_EQ(offsets.refPoint.x, 0) << "the offsets start afresh";
  EXPECT_EQ(offsets.top, 0.001);
  EXPECT_EQ(offsets.bottom, 0.002);
  EXPECT_EQ(offsets.left, 0.003);
  EXPECT_EQ(offsets.right, 0.003);
  EXPECT_EQ(offsets.widthOverride, 0);
  EXPECT_EQ(offsets.heightOverride, 0);
  EXPECT_EQ(offsets.verticalShift, 0.06);
  EXPECT_EQ(offsets.sideShift, 0.07);
  EXPECT_EQ(offsets.beginExtension, 0.01);
  EXPECT_EQ(offsets.endExtension, 0.01);

  r[grorec::kAsymmetric] = 1;
  params.SetFromTool(r, sizeof r, offsets);
  EXPECT_EQ(params.overright, 0.009);
  EXPECT_EQ(offsets.right, 0.009);

  r[grorec::kByOversize] = 0;
  params.SetFromTool(r, sizeof r, offsets);
  EXPECT_EQ(params.overtop, 0.001) << "the parameters keep the oversizes";
  EXPECT_EQ(offsets.top + offsets.bottom + offsets.left + offsets.right, 0) << "the body has the forced sizes";
  EXPECT_EQ(offsets.widthOverride, 0.1);
  EXPECT_EQ(offsets.heightOverride, 0.2);
  EXPECT_EQ(offsets.beginExtension, 0.01);

  params.SetFromTool(r, grorec::kEndOversize, offsets);
  EXPECT_EQ(params.overlen, 0) << "beyond the record's size";
  EXPECT_EQ(params.overright, 0);
  EXPECT_EQ(offsets.beginExtension, 0);
  EXPECT_EQ(offsets.verticalShift, 0.06);
  params.SetFromTool(nullptr, 0, offsets);
  EXPECT_EQ(params.overtop, 0);
  EXPECT_EQ(offsets.verticalShift, 0);
}

}  // namespace
