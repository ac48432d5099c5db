// Roofs lifted during an operation and put back: lift by h / cos(slope), vertical
// planes skipped, multi-plane roofs lifted with their main slope and reported when
// planes differ, only the related roofs with an element list, a roof never lifted
// twice, refusals returned with the roof, and every level restored exactly.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "KlHost/AcadException.hpp"
#include "KlHost/Roofs.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/TestHost.hpp"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
const std::vector<API_Coord> kRect = {{0, 0}, {8, 0}, {8, 5}, {0, 5}};

// The add-on core's handler: every report goes to its log as "<error name> <text>"
// (a code without a name shows as its eight hexadecimal digits).
struct OwnRoofHandler : kl::CAcadLiftRoofHandler {
  // Restoring here, not in a base destructor, matters because a virtual call made from a base
  // destructor no longer reaches this Report, and log would already be destroyed.
  ~OwnRoofHandler() override { RestoreLevels(); }
  void Report(int errorCode, const char* text) override {
    log.push_back(std::string(kl::AcadErrName(GSErrCode(errorCode))) + " " + text);
  }
  std::vector<std::string> log;
};

struct LiftRoof : SpTest::HostFixture {
  // Runs f as one undoable command; its result is the command's.
  GSErrCode Command(std::function<GSErrCode()> f) {
    // The lambda captures nothing so that it can convert to a plain function pointer. The callable
    // travels through the void pointer instead.
    auto run = [](void* data) -> GSErrCode { return (*static_cast<std::function<GSErrCode()>*>(data))(); };
    return ACAPI_CallUndoableCommand("roofs", run, &f);
  }
  GSErrCode Lift(kl::CAcadLiftRoofHandler& h, double by, API_Guid& failed,
                 const std::vector<API_Guid>* elements = nullptr) {
    return Command([&] { return h.LiftRoofs(by, failed, elements); });
  }
  // RestoreLevels returns no result, so the command reports NoError and a failed restore shows
  // only through Report. A failing ASSERT here leaves this helper, not the test that called it.
  void Restore(kl::CAcadLiftRoofHandler& h) {
    ASSERT_EQ(Command([&] {
                h.RestoreLevels();
                return NoError;
              }),
              NoError);
  }
  // Reads the level straight from the host's database, not from the handler's records. The GUID
  // must belong to an existing element because the result of Find is used at once.
  double Level(const API_Guid& g) { return Host().Db().Find(g)->rec.roof().level; }
  API_Guid Roof(double slope, double level = 3.0) {
    return Test().Create(SpHost::MakeRoof(kRect, {0, 0}, {8, 0}, level, slope, 0.2));
  }
  // Passing 0 for levels builds the roof whose level the handler cannot change. The id text is set
  // because the reports name the roof by it.
  API_Guid Hip(const std::vector<API_Coord>& outline, double main, std::vector<double> edges = {}, Int32 levels = 1) {
    SpHost::Element e = SpHost::MakeMultiPlaneRoof(outline, 3.0, main, 0.2, 0, edges);
    e.rec.roof().levelCount = levels;
    e.memo().hasIdText = true;
    e.memo().idText = u"R-7";
    return Test().Create(e);
  }
};

TEST_F(LiftRoof, SingleRoofsRiseByHeightOverCosineAndComeBackExactly) {
  struct Case {
    const char* name;
    double slope;
    double rise;
  } cases[] = {
      {"30 degrees", 30 * kDeg, 0.3 / std::cos(30 * kDeg)},  // 0.34641
      {"flat", 0.0, 0.3},
      {"vertical: skipped", 90 * kDeg, 0.0},
  };
  std::vector<API_Guid> roofs;
  for (const Case& c : cases) roofs.push_back(Roof(c.slope, 3.1));
  OwnRoofHandler h;
  // Starting from a random GUID proves that a successful lift resets the output to null, which an
  // initially null value could not show.
  API_Guid failed = GS::Guid::Generate();
  ASSERT_EQ(Lift(h, 0.3, failed), NoError);
  EXPECT_EQ(GS::Guid(failed), GS::NULLGuid);
  for (size_t i = 0; i < roofs.size(); ++i) EXPECT_NEAR(Level(roofs[i]), 3.1 + cases[i].rise, 1e-12) << cases[i].name;
  EXPECT_NEAR(cases[0].rise, 0.34641, 1e-5);
  // The vertical roof is neither moved nor recorded, since its cosine is practically zero and the
  // division would give an enormous rise.
  EXPECT_EQ(h.liftedRoofs.size(), 2u);

  Restore(h);
  // The comparison is exact on purpose. Adding 0.34641 to 3.1 and subtracting it again could leave
  // a rounding error, so the original level has to come back unchanged.
  for (size_t i = 0; i < roofs.size(); ++i) EXPECT_EQ(Level(roofs[i]), 3.1) << cases[i].name << ": exactly";
  EXPECT_TRUE(h.log.empty());
  EXPECT_EQ(h.lift, 0.0);
}

TEST_F(LiftRoof, MultiPlaneRoofsLiftWithMainSlopeAndReportOnce) {
  const std::vector<API_Coord> triangle = {{0, 0}, {6, 0}, {3, 5}};
  // One edge has 45 degrees while the main slope is 30, which is enough for the handler to report
  // differing planes.
  API_Guid mixed = Hip(triangle, 30 * kDeg, {0.0, 0.0, 45 * kDeg});
  API_Guid even = Hip(kRect, 30 * kDeg);
  API_Guid noLevels = Hip(kRect, 30 * kDeg, {}, 0);
  OwnRoofHandler h;
  API_Guid failed{};
  ASSERT_EQ(Lift(h, 0.3, failed), NoError);

  // The main slope decides: 0.3 / cos(30 degrees) gives 3.34641, while the 45 degree edge would
  // have given 3.42426.
  EXPECT_NEAR(Level(mixed), 3.0 + 0.3 / std::cos(30 * kDeg), 1e-12);
  EXPECT_NEAR(Level(even), 3.0 + 0.3 / std::cos(30 * kDeg), 1e-12);
  EXPECT_EQ(Level(noLevels), 3.0);
  // The roof with uniform planes is lifted silently. The other two give one report each, in the
  // order the roofs were created.
  ASSERT_EQ(h.log.size(), 2u);
  EXPECT_EQ(h.log[0],
            "00000000 Roof id=R-7, floor=0: Slope angle(s) differ from main angle - lifting with main angle anyway");
  EXPECT_EQ(h.log[1],
            "00000000 Roof id=R-7, floor=0: Cannot change level - please change it manually and redo the operation");

  Restore(h);
  EXPECT_EQ(Level(mixed), 3.0);
  EXPECT_EQ(Level(even), 3.0);
}

TEST_F(LiftRoof, ElementListLiftsOnlyRoofsThatCutOrAreLinked) {
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {8, 0}, 0.3, 2.7));
  // The three roofs are identical, so only their relation to the wall can explain why one of them
  // stays down.
  API_Guid cutting = Roof(30 * kDeg), linked = Roof(30 * kDeg), other = Roof(30 * kDeg);
  ASSERT_EQ(Command([&] { return HostSolidLinkCreate(&wall, &cutting, HostSolidOperation::SubtractUp, 0); }), NoError);
  ASSERT_EQ(Command([&] { return HostElementLinkCreate(&wall, &linked, 1); }), NoError);

  OwnRoofHandler h;
  API_Guid failed{};
  // The list holds the wall, not the roofs; the handler has to find the roofs through the wall's
  // solid operation and its element link.
  const std::vector<API_Guid> elements = {wall};
  ASSERT_EQ(Lift(h, 0.5, failed, &elements), NoError);
  EXPECT_GT(Level(cutting), 3.0);
  EXPECT_GT(Level(linked), 3.0);
  EXPECT_EQ(Level(other), 3.0);
}

TEST_F(LiftRoof, SecondLiftLeavesLiftedRoofsAndRefusalNamesTheRoof) {
  API_Guid first = Roof(0.0), second = Roof(0.0);
  OwnRoofHandler h;
  API_Guid failed{};
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {8, 0}, 0.3, 2.7));
  // The link lets the first lift reach one roof only, leaving the other for the refusal below.
  ASSERT_EQ(Command([&] { return HostElementLinkCreate(&wall, &first, 1); }), NoError);
  const std::vector<API_Guid> elements = {wall};
  ASSERT_EQ(Lift(h, 0.5, failed, &elements), NoError);
  EXPECT_EQ(Level(first), 3.5);

  // The second lift skips the lifted roof; the next change is refused.
  Host().FailFunction(HostAPI::Slot::HostElementChange, APIERR_NOTEDITABLE, 1);
  // A null list means that roofs are not filtered by relation. Had the first roof been changed
  // again, it would have met the refusal and been named in failed.
  EXPECT_EQ(h.LiftRoofs(0.5, failed, nullptr), APIERR_NOTEDITABLE);
  EXPECT_EQ(GS::Guid(failed), GS::Guid(second));
  EXPECT_EQ(Level(first), 3.5) << "not lifted twice";
  EXPECT_EQ(Level(second), 3.0);
  // The refused roof is not recorded as lifted, so the next attempt still picks it up.
  EXPECT_EQ(h.liftedRoofs.size(), 1u);

  // The retry moves only the second roof, from 3.0 to 3.5. The restore then lowers each roof once.
  ASSERT_EQ(Lift(h, 0.5, failed), NoError);
  EXPECT_EQ(Level(first), 3.5);
  EXPECT_EQ(Level(second), 3.5);
  Restore(h);
  EXPECT_EQ(Level(first), 3.0);
  EXPECT_EQ(Level(second), 3.0);
}

TEST_F(LiftRoof, ZeroLiftAfterARealOneStillRestores) {
  API_Guid roof = Roof(0.0);
  OwnRoofHandler h;
  API_Guid failed{};
  const std::vector<API_Guid> none;
  ASSERT_EQ(Lift(h, 0.4, failed), NoError);
  // An empty list selects no roofs, unlike a null pointer. The call sets lift to 0 but must keep
  // the record of the roof raised by 0.4.
  ASSERT_EQ(Lift(h, 0.0, failed, &none), NoError);
  EXPECT_EQ(h.lift, 0.0);
  // The restore therefore has to go by the recorded roofs and not by whether lift is zero.
  Restore(h);
  EXPECT_EQ(Level(roof), 3.0) << "the earlier lift was put back";
  Restore(h);  // nothing pending: a second restore does nothing
  EXPECT_EQ(Level(roof), 3.0);
}

TEST_F(LiftRoof, DestructorRestoresAndRestoreProblemsAreReported) {
  API_Guid roof = Roof(0.0);
  ASSERT_EQ(Command([&] {
              // The handler lives inside the command, so the restore in its destructor also runs
              // there, after the return value has been taken.
              OwnRoofHandler h;
              API_Guid failed{};
              GSErrCode err = h.LiftRoofs(1.0, failed, nullptr);
              EXPECT_EQ(Level(roof), 4.0);
              return err;
            }),
            NoError);
  EXPECT_EQ(Level(roof), 3.0) << "the handler's end put the roof back";

  std::vector<std::string> log;
  ASSERT_EQ(Command([&] {
              OwnRoofHandler h;
              API_Guid failed{};
              GSErrCode err = h.LiftRoofs(1.0, failed, nullptr);
              // The refusal is set up after the lift, so the lift's own change succeeds and the
              // restore is the one that fails.
              Host().FailFunction(HostAPI::Slot::HostElementChange, APIERR_NOTEDITABLE, 1);
              h.RestoreLevels();
              // The log has to be copied out because it ends with the handler.
              log = h.log;
              return err;
            }),
            NoError);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "APIERR_NOTEDITABLE Restoring roof level failed. Please restore manually (for example using undo).");
}

TEST_F(LiftRoof, DefaultReportShowsOnlyTheFirstProblem) {
  Hip(kRect, 30 * kDeg, {}, 0);
  Hip(kRect, 30 * kDeg, {}, 0);
  // Two roofs have a problem but only one answer is queued, since the handler should open a single
  // box.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  kl::CAcadLiftRoofHandler h;
  API_Guid failed{};
  ASSERT_EQ(Lift(h, 0.3, failed), NoError);
  // The flag remembers that a problem was shown, which keeps the second roof's report from opening
  // another box.
  EXPECT_TRUE(h.reported);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text.rfind("Roof id=R-7, floor=0: Cannot change level", 0), 0u)
      << SpSystem::MessageBoxLog()[0].text;
}

}  // namespace
