// Joining planks on one line, joining plank ends and adjusting targets to
// operators on timber planks of the stand-in host, with recording doubles in
// place of the executors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Plank/PlankContainer.hpp"
#include "EnvTestSupport.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/McList.hpp"
#include "McFixture.hpp"
#include "Operations/CandidateMap.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

CFrameCandidateKey Key(double position, double nx, double ny = 0) {
  CFrameCandidateKey key;
  const double l = std::sqrt(nx * nx + ny * ny);
  key.plane = PlaneEq{nx / l, ny / l, 0, 0};
  key.position = position;
  return key;
}

std::vector<double> Positions(const CFrameCandidateMap& map) {
  std::vector<double> at;
  for (const auto& e : map.Entries()) at.push_back(e.first.position);
  return at;
}

// --- the maps ----------------------------------------------------------------------------------

// Keys clearly apart make entries of their own, keys clearly equal share one.
TEST(CandidateMap, KeysApartOrEqualAsTheTolerantOrderHasThem) {
  struct Case {
    CFrameCandidateKey second;
    bool shared;
  };
  const Case cases[] = {
      {Key(1.0004, 1), true},   {Key(0.9996, 1), true},     {Key(1.0006, 1), false},
      {Key(0.99949, 1), false}, {Key(1.0, 1, 0.01), false}, {Key(1.0002, 1, 0.0003), true},
  };
  for (const Case& c : cases) {
    CFrameCandidateMap map;
    bool made = false;
    map.FindOrAdd(Key(1.0, 1), made).start = 1;
    EXPECT_TRUE(made);
    CFrameCandidate& second = map.FindOrAdd(c.second, made);
    EXPECT_EQ(!made, c.shared) << c.second.position << " " << c.second.plane.b;
    EXPECT_EQ(second.start == 1, c.shared);
    EXPECT_EQ(map.Size(), c.shared ? 1u : 2u);
  }
}

// Keys that chain within the tolerance: a tolerant comparator orders (0.0004, x 0)
// before (0, x 1) and (0.0008, x 1) after both, and a search for (0.0007, x 0)
// then walks past the entry it equals. Here the keys keep their exact order and
// the search finds it.
TEST(CandidateMap, ChainedKeysFindTheEntryWithinTheTolerance) {
  CFrameCandidateMap map;
  bool made = false;
  map.FindOrAdd(Key(0, 1), made).start = 1;
  map.FindOrAdd(Key(0.0004, 0, 1), made).start = 2;
  map.FindOrAdd(Key(0.0008, 1), made).start = 3;
  ASSERT_EQ(map.Size(), 3u);
  EXPECT_EQ(Positions(map), (std::vector<double>{0, 0.0004, 0.0008}));
  CFrameCandidate& found = map.FindOrAdd(Key(0.0007, 0, 1), made);
  EXPECT_FALSE(made);
  EXPECT_EQ(found.start, 2);
  // Within the tolerance of two entries: the nearer one, the first on a tie.
  EXPECT_EQ(map.Find(Key(0.0005, 1))->start, 3);
  EXPECT_EQ(map.Find(Key(0.0004, 1))->start, 1);
  EXPECT_EQ(map.Find(Key(0.0012, 0, 1)), nullptr);
}

TEST(JointPointMap, NearestEntryWithinAMillimetreAndTrimmedToOneBeyondEachEnd) {
  CFrameJointPointMap map;
  for (double at : {-0.8, -0.3, -0.0004, 0.5, 0.5009, 1.0, 2.0, 2.0008, 2.4, 3.1}) map.FindOrAdd(at, {at, 0, 0});
  std::vector<double> kept;
  for (const auto& e : map.Points()) kept.push_back(e.first);
  EXPECT_EQ(kept, (std::vector<double>{-0.8, -0.3, -0.0004, 0.5, 1.0, 2.0, 2.4, 3.1}));
  EXPECT_EQ(map.Find(0.0005)->point.x, -0.0004) << "0.0009 from -0.0004, 0.4991 from 0.5";
  EXPECT_EQ(map.Find(2.0011), nullptr) << "2.0008 was not a key: it went to 2.0";
  map.Trim(2.0);
  kept.clear();
  for (const auto& e : map.Points()) kept.push_back(e.first);
  EXPECT_EQ(kept, (std::vector<double>{-0.0004, 0.5, 1.0, 2.0, 2.4}));
}

// --- the fixture --------------------------------------------------------------------------------

struct PlankJoin : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    JoinExecutors() = CFrameJoinExecutors();
    env = std::make_unique<CFrameOpEnv>();
  }
  void TearDown() override {
    env.reset();
    JoinExecutors() = CFrameJoinExecutors();
    TimberFixture::TearDown();
  }
  // A 2 m plank of 0.045 × 0.095 from (x, y) at the angle (radians).
  IFramePlankHandler& NewPlank(double x, double y, double angle = 0) {
    return *GetPlankX(Test().Create(SpHost::MakeObject(timber, {x, y}, angle, 0.045, 0.095)), true);
  }
  static CFramePlankFrame Frame(IFramePlankHandler& plank) { return CFramePlankBody(&plank).frame; }
  static CFrameMcBase& AddMc(IFramePlankHandler& plank, McCode code, double par1, double par3, int side = 0,
                             Int32 opId = 0) {
    auto mc = CFrameMcBase::CreateByType(code);
    mc->par[1] = par1;
    mc->par[3] = par3;
    if (side != 0) mc->par[5] = side;
    mc->par[kMcOpPar] = opId;
    return *plank.GetMcList().Add(std::move(mc), kMcStateNew);
  }
  static std::vector<const CFrameMcBase*> Mcs(IFramePlankHandler& plank, McCode code) {
    std::vector<const CFrameMcBase*> found;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).Is(code)) found.push_back(&list.At(i));
    return found;
  }
  // A side cut pair (along the planks, at neither end): the master on `master`,
  // the partner on `partner`.
  static std::pair<Int32, Int32> SidePair(IFramePlankHandler& master, IFramePlankHandler& partner) {
    auto m = CFrameOpBase::CreateInstance(kOpSideCut);
    m->record.assign(m->Kind().masterSize, 0);
    m->id = master.GetOps().NewOpId();
    auto p = CFrameOpBase::CreateInstance(kOpSideCut);
    p->id = partner.GetOps().NewOpId();
    m->AddTarget(partner.Guid(), p->id);
    p->AddTarget(master.Guid(), m->id);
    const std::pair<Int32, Int32> ids{m->id, p->id};
    master.GetOps().AddOp(std::move(m));
    partner.GetOps().AddOp(std::move(p));
    return ids;
  }

  // A plank from (x, y, z) at the angle, of the length and section.
  IFramePlankHandler& Timber(double x, double y, double z, double angle, double length, double w, double h) {
    IFramePlankHandler& plank = NewPlank(x, y, angle);
    auto& timberPlank = TimberFixture::Timber(&plank);
    timberPlank.SetWidth(w);
    timberPlank.SetHeight(h);
    if (z != 0) plank.Move(0, 0, z);
    CFramePlankBody body(&plank);
    if (length != 2) plank.MoveBegEnd(&body, 0, length - 2);
    return plank;
  }

  // What reached the adjust executor for one target.
  struct AdjustCall {
    IFramePlankHandler* target = nullptr;
    UInt32 flags = 0;
    double width = 0;
    struct Entry {
      CFrameCandidateKey key;
      double start = 0, end = 0;
      std::vector<IFramePlankHandler*> contacts;
    };
    std::vector<Entry> entries;
  };
  std::vector<AdjustCall> adjusted;
  struct JoinCall {
    IFramePlankHandler* plank = nullptr;
    std::vector<std::pair<double, std::vector<IFramePlankHandler*>>> points;
  };
  std::vector<JoinCall> joined;
  void RecordExecutors(int joinAnswer = 0) {
    JoinExecutors().adjustTargetToCandidates = [this](CFrameCandidateMap& map, const CFramePlankBody& body,
                                                      UInt32 flags, CFrameAdjustSettings&, CFramePlankList&) {
      AdjustCall call{body.plank, flags, body.frame.W, {}};
      for (const auto& e : map.Entries()) {
        AdjustCall::Entry entry{e.first, e.second.start, e.second.end, {}};
        for (const CFrameCandidateContact& c : e.second.contacts) entry.contacts.push_back(c.plank);
        call.entries.push_back(entry);
      }
      adjusted.push_back(call);
    };
    JoinExecutors().joinEndsAtPoints = [this, joinAnswer](CFrameJointPointMap& map, const CFramePlankBody& body,
                                                          const CFrameJoinEndsSettings&, CFramePlankList&) {
      JoinCall call{body.plank, {}};
      for (const auto& p : map.Points()) call.points.push_back({p.first, p.second.planks});
      joined.push_back(call);
      return joined.size() == 1 ? joinAnswer : 0;
    };
  }
  const AdjustCall* AdjustedFor(const IFramePlankHandler& plank) const {
    for (const AdjustCall& c : adjusted)
      if (c.target == &plank) return &c;
    return nullptr;
  }

  std::unique_ptr<CFrameOpEnv> env;
};

// --- planks on one line --------------------------------------------------------------------------

TEST_F(PlankJoin, PlanksOnOneLineJoinWhateverTheGapButNotTwoMillimetresOff) {
  IFramePlankHandler& a = NewPlank(0, 0);
  IFramePlankHandler& off = NewPlank(1, 0.002);
  IFramePlankHandler& b = NewPlank(4, 0);
  a.SetId("P1");
  CFramePlankList list;
  for (IFramePlankHandler* p : {&a, &off, &b}) list.Add(*p, 0);
  EXPECT_EQ(JoinCollinearPlanks(list), 1);
  EXPECT_EQ(a.DeleteState(), kDeleteNone);
  EXPECT_EQ(off.DeleteState(), kDeleteNone);
  EXPECT_NE(b.DeleteState(), kDeleteNone);
  EXPECT_NEAR(Frame(a).S.x, 0, 1e-6);
  EXPECT_NEAR(Frame(a).E.x, 6, 1e-6);
  EXPECT_NEAR(Frame(off).E.x, 3, 1e-6);
  EXPECT_EQ(a.GetId(), "") << "renumbered";
}

// The joined plank keeps the begin of the plank that starts first and the end of
// the one that ends last; a plank running the other way is turned with its
// machinings first.
TEST_F(PlankJoin, AnAntiparallelPlankIsReversedWithItsMachinings) {
  IFramePlankHandler& a = NewPlank(1, 0);
  IFramePlankHandler& b = NewPlank(5, 0, kPi);  // from x 5 back to x 3
  ASSERT_NEAR(Frame(b).E.x, 3, 1e-6);
  AddMc(a, McCode::AngledEndingBegin, 90, 0.11);
  AddMc(a, McCode::AngledEndingEnd, 90, 0.12);
  AddMc(b, McCode::AngledEndingBegin, 90, 0.21);  // at x 5: the joined plank's end
  AddMc(b, McCode::AngledEndingEnd, 90, 0.22);    // at x 3: inside the joined plank
  AddMc(b, McCode::Drill, 0.5, 0.016, 1);         // 0.5 from b's begin: x 4.5
  // A plank beginning before the first one lengthens it at its begin.
  IFramePlankHandler& c = NewPlank(0, 0);
  AddMc(c, McCode::AngledEndingBegin, 90, 0.31);
  AddMc(a, McCode::Drill, 1.0, 0.016, 1);  // x 2
  CFramePlankList list;
  for (IFramePlankHandler* p : {&a, &b, &c}) list.Add(*p, 0);
  EXPECT_EQ(JoinCollinearPlanks(list), 2);
  EXPECT_NEAR(Frame(a).S.x, 0, 1e-6);
  EXPECT_NEAR(Frame(a).E.x, 5, 1e-6);
  const auto begins = Mcs(a, McCode::AngledEndingBegin), ends = Mcs(a, McCode::AngledEndingEnd),
             drills = Mcs(a, McCode::Drill);
  ASSERT_EQ(begins.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(begins[0]->par[3], 0.31);
  EXPECT_EQ(ends[0]->par[3], 0.21);
  std::vector<double> at;
  for (const CFrameMcBase* d : drills) at.push_back(d->par[1]);
  std::sort(at.begin(), at.end());
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[0], 2.0, 1e-9);
  EXPECT_NEAR(at[1], 4.5, 1e-9);
  EXPECT_NE(b.DeleteState(), kDeleteNone);
  EXPECT_NE(c.DeleteState(), kDeleteNone);
}

// The absorbed plank's operations move with new ids of the kept plank; their
// partners point at the kept plank; machinings carry the new ids.
TEST_F(PlankJoin, MachiningsAndOperationsMoveWithNewIdsAndRelinkedPartners) {
  IFramePlankHandler& a = NewPlank(0, 0);
  IFramePlankHandler& b = NewPlank(3, 0);
  IFramePlankHandler& other = NewPlank(0, 4);
  SidePair(a, other);  // a's own: keeps its id
  const auto machined = SidePair(b, other);
  const auto bare = SidePair(other, b);  // no machining on b
  AddMc(b, McCode::Drill, 0.5, 0.016, 1, machined.first);
  AddMc(b, McCode::Drill, 0.7, 0.016, 1, machined.first);
  AddMc(b, McCode::Drill, 0.9, 0.016, 1, 77);  // names no operation
  const Int32 aCounter = a.GetOps().OpCounter();
  CFramePlankList list;
  list.Add(a, 0);
  list.Add(b, 0);
  ASSERT_EQ(JoinCollinearPlanks(list), 1);
  EXPECT_EQ(b.GetOps().Count(), 0u);
  ASSERT_EQ(a.GetOps().Count(), 3u);
  const Int32 movedMaster = a.GetOps().At(1).id, movedPartner = a.GetOps().At(2).id;
  EXPECT_EQ(movedMaster, aCounter + 1);
  EXPECT_EQ(movedPartner, aCounter + 2);
  EXPECT_TRUE(a.GetOps().At(1).IsMaster());
  EXPECT_FALSE(a.GetOps().At(2).IsMaster());
  // The partners on the other plank now name a and the new ids.
  CFrameOpBase* partner = other.GetOps().FindOp(machined.second);
  CFrameOpBase* master = other.GetOps().FindOp(bare.first);
  ASSERT_NE(partner, nullptr);
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(partner->targets.size(), 1u);
  EXPECT_TRUE(partner->targets[0].plank == a.Guid());
  EXPECT_EQ(partner->targets[0].id, movedMaster);
  ASSERT_EQ(master->targets.size(), 1u);
  EXPECT_TRUE(master->targets[0].plank == a.Guid());
  EXPECT_EQ(master->targets[0].id, movedPartner);
  // Machinings: both of the operation with its one new id, the stray one with none.
  std::vector<std::pair<double, Int32>> drills;
  for (const CFrameMcBase* d : Mcs(a, McCode::Drill)) drills.push_back({d->par[1], d->OpId()});
  std::sort(drills.begin(), drills.end());
  EXPECT_EQ(drills, (std::vector<std::pair<double, Int32>>{{3.5, movedMaster}, {3.7, movedMaster}, {3.9, 0}}));
  EXPECT_EQ(b.GetMcList().Count(), 0u);
}

// A kind that cannot turn end for end keeps its machinings and is not joined; a
// machining the kept plank already stands for stays with the absorbed plank.
TEST_F(PlankJoin, APlankThatCannotTurnIsNotJoinedAndCoveredMachiningsStay) {
  IFramePlankHandler& a = NewPlank(0, 0);
  auto made = std::make_unique<mctest::TestPlank>();
  HostElementRecord rec = Record(Test().Create(SpHost::MakeObject(timber, {3, 0}, 0, 0.045, 0.095)));
  made->OpenElem(&rec);
  made->frame = CFramePlankFrame::FromPlacement(5, 0, 0, 2, 0, 0, kPi, 0, 0, 0.045, 0.095);
  auto& turned = static_cast<mctest::TestPlank&>(env->GetContainer().Add(std::move(made)));
  AddMc(turned, McCode::Drill, 0.5, 0.016, 1);
  CFramePlankList list;
  list.Add(a, 0);
  list.Add(turned, 0);
  EXPECT_EQ(JoinCollinearPlanks(list), 0);
  EXPECT_EQ(turned.DeleteState(), kDeleteNone);
  ASSERT_EQ(Mcs(turned, McCode::Drill).size(), 1u);
  EXPECT_EQ(Mcs(turned, McCode::Drill)[0]->par[1], 0.5);
  EXPECT_NEAR(Frame(a).E.x, 2, 1e-9);

  IFramePlankHandler& b = NewPlank(3, 0);
  AddMc(b, McCode::Drill, 0.5, 0.016, 1);
  AddMc(b, McCode::Drill, 0.6, 0.016, 2);
  auto covering = std::make_unique<mctest::TestMc>();
  covering->absorbs = true;
  covering->par[5] = 3;
  a.GetMcList().Add(std::move(covering), kMcStateNew);
  MoveMcsAndOpsToPlank(a, b);
  EXPECT_EQ(b.GetMcList().Count(), 2u);
  EXPECT_EQ(a.GetMcList().Count(), 1u);
}

// A join run is one undoable command: all or nothing under a refused host save.
TEST_F(PlankJoin, AJoinRunIsAllOrNothing) {
  env.reset();
  AllowUnansweredPrompts();
  const API_Guid first = Test().Create(SpHost::MakeObject(timber, {0, 0}, 0, 0.045, 0.095));
  const API_Guid second = Test().Create(SpHost::MakeObject(timber, {5, 0}, kPi, 0.045, 0.095));
  const SpTest::SweepReport report = coretest::SweepEnvCommand(Test(), [&](CFrameOpEnv&) {
    CFramePlankList list;
    for (const API_Guid& guid : {first, second}) {
      IFramePlankHandler* plank = GetPlankX(guid, true);
      if (plank == nullptr) throw std::runtime_error("no plank");
      list.Add(*plank, 0);
    }
    if (JoinCollinearPlanks(list) != 1) throw std::runtime_error("not joined");
  });
  EXPECT_GT(report.failures, 0u);
}

// --- the joint end ----------------------------------------------------------------------------------

TEST_F(PlankJoin, ChooseJointEndByFixedPointsPolygonReferencePointAndMiddle) {
  // F along x from 0 to 2.
  const CFramePlankFrame f = CFramePlankFrame::FromPlacement(0, 0, 0, 2, 0, 0, 0, 0, 0, 0.045, 0.095);
  const auto along = [](double x) {  // a plank along x from x
    return CFramePlankFrame::FromPlacement(x, 0, 0, 1, 0, 0, 0, 0, 0, 0.045, 0.095);
  };
  const CFramePlankFrame across = CFramePlankFrame::FromPlacement(0.3, -1, 0, 2, 0, 0, kPi / 2, 0, 0, 0.045, 0.095);
  const CFramePlankFrame acrossLate = CFramePlankFrame::FromPlacement(1.7, 1, 0, 2, 0, 0, -kPi / 2, 0, 0, 0.045, 0.095);
  const CFramePlankFrame post = CFramePlankFrame::FromPlacement(0.3, 0, 0, 2, 0, 0, 0, kPi / 2, 0, 0.045, 0.095);
  // At 60 degrees to F: ending at F's end, ending at F's begin, and crossing F's end
  // at its own middle (F a brace into the side of a beam).
  const CFramePlankFrame slantToEnd = CFramePlankFrame::FromPlacement(1, 1.732, 0, 2, 0, 0, -kPi / 3, 0, 0, 0.045, 0.095);
  const CFramePlankFrame slantToStart =
      CFramePlankFrame::FromPlacement(1, 1.732, 0, 2, 0, 0, -2 * kPi / 3, 0, 0, 0.045, 0.095);
  const CFramePlankFrame slantBeam = CFramePlankFrame::FromPlacement(1.5, -0.866, 0, 2, 0, 0, kPi / 3, 0, 0, 0.045, 0.095);
  CklgeoPoly aroundStart, aroundEnd;
  aroundStart.SetRect(-0.5, -0.5, 0.5, 0.5);
  aroundEnd.SetRect(1.5, -0.5, 2.5, 0.5);
  struct Case {
    const char* what;
    CFramePlankFrame other;
    std::vector<FrameVec> fixed;
    const CklgeoPoly* polygon;
    bool useRef;
    FrameVec ref;
    bool end;
  };
  const Case cases[] = {
      {"fixed start", along(0.2), {{5, 5, 0}, {0, 0, 0}}, nullptr, false, {}, true},
      {"fixed end", along(1.8), {{2, 0.00005, 0}}, nullptr, false, {}, false},
      {"first fixed hit decides", along(1.8), {{2, 0, 0}, {0, 0, 0}}, nullptr, false, {}, false},
      {"polygon at start", along(0.2), {}, &aroundStart, false, {}, true},
      {"polygon at end", along(1.8), {}, &aroundEnd, false, {}, false},
      {"beyond the middle", along(1.5), {}, nullptr, false, {}, true},
      {"at the middle", along(1.0), {}, nullptr, false, {}, true},
      {"before the middle", along(0.5), {}, nullptr, false, {}, false},
      {"across near the start: its side plane", across, {}, nullptr, false, {}, false},
      {"across beyond the middle", acrossLate, {}, nullptr, false, {}, true},
      {"a post: its height plane", post, {}, nullptr, false, {}, false},
      {"an L at an angle, the other ending at the end", slantToEnd, {}, nullptr, false, {}, true},
      {"an L at an angle, the other ending at the start", slantToStart, {}, nullptr, false, {}, false},
      {"a T at an angle: into the other's middle", slantBeam, {}, nullptr, false, {}, true},
      {"reference behind", along(0.5), {}, nullptr, true, {-5, 0, 0}, true},
      {"reference ahead", along(1.5), {}, nullptr, true, {10, 0, 0}, false},
      {"reference aside", along(1.5), {}, nullptr, true, {1.5, 100, 0}, true},
  };
  for (const Case& c : cases) {
    CFrameJoinEndsSettings settings;
    settings.fixedPoints = c.fixed;
    settings.useRefPoint = c.useRef;
    settings.refPoint = c.ref;
    EXPECT_EQ(ChooseJointEnd(f, c.other, settings, c.polygon), c.end) << c.what;
  }
}

// --- plank ends ----------------------------------------------------------------------------------

// Planks across the first one's begin, middle and end: of the meeting points
// before its start only the nearest reaches the executor, of those after its end
// the first; two within a millimetre share a point.
TEST_F(PlankJoin, JoinPlankEndsHandsTheNearestPointsBeyondEachEnd) {
  RecordExecutors(2);
  IFramePlankHandler& plank = NewPlank(0, 0);
  const auto across = [&](double x) -> IFramePlankHandler& { return NewPlank(x, -1, kPi / 2); };
  IFramePlankHandler& farBefore = across(-0.02);
  IFramePlankHandler& before = across(-0.005);
  IFramePlankHandler& middle = across(1.0);
  IFramePlankHandler& middle2 = across(1.0005);
  IFramePlankHandler& after = across(2.005);
  IFramePlankHandler& farAfter = across(2.02);
  IFramePlankHandler& away = across(5);
  CFramePlankList list;
  for (IFramePlankHandler* p : {&plank, &farBefore, &before, &middle, &middle2, &after, &farAfter, &away})
    list.Add(*p, 0);
  CFrameJoinEndsSettings settings;
  settings.maxExtension = 50;
  EXPECT_EQ(JoinPlankEnds(list, settings), 1) << "2 ends cut count one joint";
  ASSERT_FALSE(joined.empty());
  ASSERT_EQ(joined[0].plank, &plank);
  const auto& points = joined[0].points;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_LT(points[0].first, 0);
  EXPECT_EQ(points[0].second, (std::vector<IFramePlankHandler*>{&before}));
  EXPECT_NEAR(points[1].first, 1.0, 0.03);
  EXPECT_EQ(points[1].second, (std::vector<IFramePlankHandler*>{&middle, &middle2}));
  EXPECT_GT(points[2].first, 2);
  EXPECT_EQ(points[2].second, (std::vector<IFramePlankHandler*>{&after}));
  EXPECT_EQ(joined.size(), 8u) << "every plank of the list in turn";

  // A filter refusing a pair keeps it out ("linex" near an end of the plank: not
  // the planks across its middle); a deleted plank is no partner.
  joined.clear();
  settings.filter.conntype = kConnLineX;
  settings.filter.maxdisttoend = 0.05;
  after.MarkDeleted(false);
  JoinPlankEnds(list, settings);
  ASSERT_FALSE(joined.empty());
  ASSERT_EQ(joined[0].points.size(), 2u);
  EXPECT_EQ(joined[0].points[0].second, (std::vector<IFramePlankHandler*>{&before}));
  EXPECT_EQ(joined[0].points[1].second, (std::vector<IFramePlankHandler*>{&farAfter}));
}

// --- targets and operators ------------------------------------------------------------------------

// An operator 0.005 beside the target's left side: only a target grown on the
// left by topgap - bordertop reaches it.
TEST_F(PlankJoin, TopgapOverBordertopWidensTheTargetOnTheAnchorSide) {
  RecordExecutors();
  IFramePlankHandler& target = NewPlank(0, 0);
  IFramePlankHandler& op = NewPlank(1, 0.0275, kPi / 2);
  struct Case {
    double topgap, bordertop;
    Int32 anchor;
    bool found;
  };
  for (const Case& c : {Case{0.03, 0.02, 2, true}, Case{0.02, 0.02, 2, false}, Case{0.03, 0.02, 4, false},
                        Case{0.03, 0.02, 0, false}, Case{0.03, 0.02, 1, false}}) {
    adjusted.clear();
    CFramePlankList list;
    list.Add(target, 5);
    list.Add(op, 6);
    CFrameAdjustSettings settings(true);
    settings.joint.type = kJointMortise;
    settings.joint.topgap = c.topgap;
    settings.joint.bordertop = c.bordertop;
    settings.joint.tenonanchor = c.anchor;
    AdjustPlanksToOperators(list, settings);
    const AdjustCall* call = AdjustedFor(target);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->flags, 5u);
    EXPECT_NEAR(call->width, 0.045, 1e-9) << "the executor gets the plain body";
    ASSERT_EQ(call->entries.size(), c.found ? 1u : 0u) << c.topgap << " anchor " << c.anchor;
    if (!c.found) continue;
    EXPECT_NEAR(call->entries[0].key.position, 0.9775, 1e-6);
    EXPECT_NEAR(call->entries[0].start, 0.9775, 1e-6);
    EXPECT_NEAR(call->entries[0].end, 1.0225, 1e-6);
    EXPECT_EQ(call->entries[0].contacts, (std::vector<IFramePlankHandler*>{&op}));
  }
}

// An entry with role 2 alone switches on the pure-operator mode: another target
// is then no operator.
TEST_F(PlankJoin, PureOperatorModeLeavesOtherTargetsOut) {
  RecordExecutors();
  IFramePlankHandler& target = NewPlank(0, 0);
  IFramePlankHandler& other = NewPlank(0.5, -1, kPi / 2);
  IFramePlankHandler& op = NewPlank(1.5, -1, kPi / 2);
  for (UInt32 opFlags : {6u, 7u}) {
    adjusted.clear();
    CFramePlankList list;
    list.Add(target, 5);
    list.Add(other, 5);
    list.Add(op, opFlags);
    CFrameAdjustSettings settings(true);
    settings.joint.type = kJointMortise;
    AdjustPlanksToOperators(list, settings);
    const AdjustCall* call = AdjustedFor(target);
    ASSERT_NE(call, nullptr);
    std::vector<IFramePlankHandler*> met;
    for (const auto& e : call->entries) met.insert(met.end(), e.contacts.begin(), e.contacts.end());
    if (opFlags == 6) {
      EXPECT_EQ(met, (std::vector<IFramePlankHandler*>{&op}));
      EXPECT_EQ(adjusted.size(), 2u) << "the operator alone is no target";
      EXPECT_TRUE(AdjustedFor(other)->entries.empty());
    } else {
      EXPECT_EQ(met, (std::vector<IFramePlankHandler*>{&other, &op}));
      ASSERT_EQ(call->entries.size(), 2u);
      EXPECT_NEAR(call->entries[0].key.position, 0.4775, 1e-6);
      EXPECT_NEAR(call->entries[1].key.position, 1.4775, 1e-6);
      EXPECT_EQ(adjusted.size(), 3u);
      ASSERT_EQ(AdjustedFor(other)->entries.size(), 1u);
    }
  }
}

// A given cutting plane is the only candidate, keyed by itself for a plain cut.
TEST_F(PlankJoin, AGivenCuttingPlaneIsTheOnlyCandidate) {
  RecordExecutors();
  IFramePlankHandler& target = NewPlank(0, 0);
  IFramePlankHandler& op = NewPlank(1.5, -1, kPi / 2);
  struct Case {
    double x;
    Int32 type;
    bool found;
  };
  for (const Case& c : {Case{1.2, kJointCut, true}, Case{1.2, kJointMortise, true}, Case{51.9, kJointCut, true},
                        Case{52.1, kJointCut, false}, Case{-50.0005, kJointCut, true}}) {
    adjusted.clear();
    CFramePlankList list;
    list.Add(target, 5);
    list.Add(op, 6);
    CFrameAdjustSettings settings(true);
    settings.joint.type = c.type;
    const PlaneEq plane{1, 0, 0, -c.x};
    settings.cutPlane = &plane;
    AdjustPlanksToOperators(list, settings);
    const AdjustCall* call = AdjustedFor(target);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->entries.size(), c.found ? 1u : 0u) << c.x;
    if (!c.found) continue;
    const AdjustCall::Entry& e = call->entries[0];
    EXPECT_NEAR(e.start, c.x, 1e-9);
    EXPECT_NEAR(e.end, c.x, 1e-9);
    EXPECT_TRUE(e.contacts.empty());
    EXPECT_EQ(e.key.plane.d, c.type == kJointCut ? -c.x : 0.0);
  }
}

// Operator faces left out by the mask are not passed through.
TEST_F(PlankJoin, SkippedOperatorSidesAreNotPassedThrough) {
  RecordExecutors();
  IFramePlankHandler& target = NewPlank(0, 0);
  IFramePlankHandler& op = Timber(1.5, -1, -0.05, kPi / 2, 2, 0.09, 0.2);
  for (UInt32 skip : {0u, 0x5u, 0xAu}) {
    adjusted.clear();
    CFramePlankList list;
    list.Add(target, 5);
    list.Add(op, 6);
    CFrameAdjustSettings settings(true);
    settings.joint.type = kJointMortise;
    settings.skipOpSides = skip;
    AdjustPlanksToOperators(list, settings);
    const AdjustCall* call = AdjustedFor(target);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->entries.size(), skip == 0xA ? 0u : 1u) << skip;
    if (skip == 0xA) continue;
    EXPECT_NEAR(call->entries[0].start, 1.455, 1e-6);
    EXPECT_NEAR(call->entries[0].end, 1.545, 1e-6);
  }
}

// Markings on operator faces need no contact: every accepted operator is marked.
TEST_F(PlankJoin, MarkingsReachEveryAcceptedOperator) {
  RecordExecutors();
  IFramePlankHandler& target = NewPlank(0, 0);
  IFramePlankHandler& op = NewPlank(1.5, -1, kPi / 2);
  IFramePlankHandler& away = NewPlank(1.5, 5, kPi / 2);
  std::vector<std::pair<IFramePlankHandler*, double>> marked;
  JoinExecutors().addJointMarking = [&](const CFramePlankBody& meeting, CFrameAdjustSettings&, const PlaneEq& plane,
                                        IFramePlankHandler& plank) {
    EXPECT_EQ(meeting.plank, &target);
    marked.push_back({&plank, plane.c});
  };
  CFramePlankList list;
  list.Add(target, 5);
  list.Add(op, 6);
  list.Add(away, 6);
  CFrameAdjustSettings settings(true);
  settings.joint.type = kJointMortise;
  settings.marks.domark = 2;
  settings.marks.markside = 1;
  AdjustPlanksToOperators(list, settings);
  EXPECT_EQ(marked, (std::vector<std::pair<IFramePlankHandler*, double>>{{&op, 1.0}, {&away, 1.0}}));
  ASSERT_NE(AdjustedFor(target), nullptr);
  EXPECT_EQ(AdjustedFor(target)->entries.size(), 1u) << "the candidates still need contact";
}

// With "joinends" 2 the mitre plane of target and operator is the candidate,
// whether they touch or not; a hidden shoe still takes the faces passed through.
TEST_F(PlankJoin, JoinendsTwoTakesTheMitrePlaneExceptForAHiddenShoe) {
  RecordExecutors();
  IFramePlankHandler& target = NewPlank(0, 0);
  IFramePlankHandler& op = NewPlank(1.5, -1, kPi / 2);
  IFramePlankHandler& apart = NewPlank(3.5, 1, kPi / 2);  // beyond the end, not touching
  for (Int32 type : {kJointMortise, kJointHiddenShoe}) {
    adjusted.clear();
    CFramePlankList list;
    list.Add(target, 5);
    list.Add(op, 6);
    list.Add(apart, 6);
    CFrameAdjustSettings settings(true);
    settings.joint.type = type;
    settings.joint.joinends = 2;
    AdjustPlanksToOperators(list, settings);
    const AdjustCall* call = AdjustedFor(target);
    ASSERT_NE(call, nullptr);
    if (type == kJointHiddenShoe) {
      ASSERT_EQ(call->entries.size(), 1u);
      EXPECT_NEAR(call->entries[0].end - call->entries[0].start, 0.045, 1e-6);
      continue;
    }
    ASSERT_EQ(call->entries.size(), 2u);
    EXPECT_EQ(call->entries[0].contacts, (std::vector<IFramePlankHandler*>{&op}));
    EXPECT_EQ(call->entries[1].contacts, (std::vector<IFramePlankHandler*>{&apart}));
    for (const AdjustCall::Entry& e : call->entries) EXPECT_EQ(e.start, e.end) << "one plane";
    EXPECT_GT(call->entries[1].start, 2);
  }
}

// On a small floor the broad phase hands the executors what the walk over every
// pair does.
TEST_F(PlankJoin, TheBroadPhaseGivesTheAllPairsResult) {
  RecordExecutors();
  CFramePlankList list;
  // Two 90 x 270 beams along x, joists of 45 x 195 across them sunk 0.04 deep.
  IFramePlankHandler& beam1 = Timber(0, 0, 0, 0, 4, 0.09, 0.27);
  IFramePlankHandler& beam2 = Timber(0, 3, 0, 0, 4, 0.09, 0.27);
  list.Add(beam1, 6);
  list.Add(beam2, 6);
  for (int i = 0; i < 6; ++i) list.Add(Timber(0.3 + 0.6 * i, -0.2, 0.23, kPi / 2, 3.4, 0.045, 0.195), 5);
  // A plate end to end with the first beam, and planks far away.
  list.Add(Timber(4, 0, 0, 0, 2, 0.09, 0.27), 6);
  list.Add(Timber(10, 10, 0, 0, 2, 0.045, 0.095), 5);
  list.Add(Timber(10, 10.5, 0, 0, 2, 0.045, 0.095), 6);
  const auto run = [&](bool broad) {
    SetPairBroadPhase(broad);
    adjusted.clear();
    joined.clear();
    CFrameAdjustSettings settings(true);
    settings.joint.type = kJointMortise;
    settings.joint.expandopfind = 0.01;
    settings.joint.topgap = 0.03;
    settings.joint.bordertop = 0.01;
    AdjustPlanksToOperators(list, settings);
    CFrameJoinEndsSettings ends;
    ends.maxExtension = 50;
    JoinPlankEnds(list, ends);
  };
  run(false);
  const std::vector<AdjustCall> allAdjusted = adjusted;
  const std::vector<JoinCall> allJoined = joined;
  run(true);
  SetPairBroadPhase(true);
  ASSERT_EQ(adjusted.size(), allAdjusted.size());
  std::size_t entries = 0;
  for (std::size_t i = 0; i < adjusted.size(); ++i) {
    EXPECT_EQ(adjusted[i].target, allAdjusted[i].target);
    ASSERT_EQ(adjusted[i].entries.size(), allAdjusted[i].entries.size()) << i;
    for (std::size_t k = 0; k < adjusted[i].entries.size(); ++k) {
      EXPECT_EQ(adjusted[i].entries[k].key.position, allAdjusted[i].entries[k].key.position);
      EXPECT_EQ(adjusted[i].entries[k].end, allAdjusted[i].entries[k].end);
      EXPECT_EQ(adjusted[i].entries[k].contacts, allAdjusted[i].entries[k].contacts);
    }
    entries += adjusted[i].entries.size();
  }
  EXPECT_EQ(entries, 12u) << "each joist in both beams";
  ASSERT_EQ(joined.size(), allJoined.size());
  std::size_t points = 0;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    EXPECT_EQ(joined[i].points, allJoined[i].points) << i;
    points += joined[i].points.size();
  }
  EXPECT_GT(points, 20u);
}

}  // namespace
