// Multiply: the spacing rule, the copies at their places in one undo step, walls
// left alone, the question before many copies, and the command with its dialog,
// inputs and rubber band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "DG/ScriptedUser.hpp"
#include "Palettes/Multiply.hpp"
#include "Palettes/MultiplyDlg.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "TimberFixture.hpp"

namespace {

// Checks the multiply code at three depths: the pure step arithmetic, the function that creates
// the copies in the simulated host, and the complete interactive command. The fixtures build on
// each other in the same order, so the command tests inherit the reset of the shared settings.
// Those settings, the input flag, the message box log and the queued user answers are global state
// that outlives a call. A command test therefore queues its dialog script and clicks first, then
// runs the command, and afterwards reads the model and the logs.
constexpr double kTol = 1e-9;

// Mode and kind are both Int32, so swapping them still compiles. The default of 10 copies only
// fills the field for rows that work by spacing; rows by count pass their own number.
SMultiplySettings Values(Int32 mode, Int32 kind, double spacing, Int32 copies = 10) {
  SMultiplySettings s;
  s.mode = mode;
  s.spacingKind = kind;
  s.spacing = spacing;
  s.copies = copies;
  return s;
}

// Distribute rounds the number of gaps up and shrinks the step to fit: 10/3 gives 4 gaps of 2.5.
// The "-1" variant leaves out the copy at the end point, so 3 remain at the same step. By count, 5
// copies on 10 step by 2, while "-1" needs 6 gaps, hence 12/6 = 2. The 9.002 row pins a tolerance:
// plain rounding up would give 4 copies, but 3 are expected.
TEST(MultiplyStep, TheSpacingRule) {
  using S = SMultiplySettings;
  const struct {
    const char* name;
    SMultiplySettings settings;
    double length;
    int copies;
    double step;
  } cases[] = {
      {"increment 10/3", Values(S::kIncrement, S::kBySpacing, 3), 10, 3, 3},
      {"distribute 10/3", Values(S::kDistribute, S::kBySpacing, 3), 10, 4, 2.5},
      {"distribute-1 10/3", Values(S::kDistributeLess, S::kBySpacing, 3), 10, 3, 2.5},
      {"distribute a whole multiple keeps the spacing", Values(S::kDistribute, S::kBySpacing, 3), 9.002, 3, 9.002 / 3},
      {"increment shorter than one spacing", Values(S::kIncrement, S::kBySpacing, 3), 2, 0, 3},
      {"distribute shorter: one copy at the end", Values(S::kDistribute, S::kBySpacing, 3), 2, 1, 2},
      {"distribute-1 shorter: none", Values(S::kDistributeLess, S::kBySpacing, 3), 2, 0, 2},
      {"spacing 0", Values(S::kIncrement, S::kBySpacing, 0), 10, 0, 0},
      {"spacing below the minimum", Values(S::kDistribute, S::kBySpacing, 0.00009), 10, 0, 0},
      {"negative spacing", Values(S::kIncrement, S::kBySpacing, -1), 10, 0, 0},
      {"5 copies distributed", Values(S::kDistribute, S::kByCount, 1, 5), 10, 5, 2},
      {"5 copies distributed -1", Values(S::kDistributeLess, S::kByCount, 1, 5), 12, 5, 2},
      {"count on a point-like line", Values(S::kDistribute, S::kByCount, 1, 5), 0.0009, 0, 0},
      {"count 0", Values(S::kDistribute, S::kByCount, 1, 0), 10, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts at -1, which no row expects, so a call that leaves the output unwritten fails the
    // rows that expect 0.
    int copies = -1;
    const double step = GetMultiplyStep(c.settings, c.length, copies);
    EXPECT_EQ(copies, c.copies) << c.name;
    // With no copies the step has no use, so the step column of those rows is not compared.
    if (copies > 0) {
      EXPECT_NEAR(step, c.step, kTol) << c.name;
    }
  }
}

struct Multiply : coretest::TimberFixture {
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    // The settings are one shared object that both the dialog and the tests write to. Resetting
    // them here gives each test the defaults, which some command tests rely on when they only
    // press OK.
    MultiplySettings() = SMultiplySettings();
    Settings().SetDrawingPlane(nullptr);
  }
  void TearDown() override {
    MultiplySettings() = SMultiplySettings();
    SpSystem::ClearMessageBoxes();
    coretest::TimberFixture::TearDown();
  }
  // The x positions of the objects other than the given ones, sorted.
  std::vector<double> ObjectXs(const std::vector<API_Guid>& guids) {
    std::vector<double> xs;
    for (const API_Guid& g : guids) xs.push_back(Record(g).object.pos.x);
    // Sorting makes the comparison independent of the order in which the copies were created.
    std::sort(xs.begin(), xs.end());
    return xs;
  }
  // Fills a new list on every call, so the result reflects the model at that moment, originals
  // included.
  std::size_t Count(Int32 type) {
    kl::CElemListHolder list;
    list.Fill(type, 0, true);
    return list.Count();
  }
};

// The size check must come first because the loop indexes both vectors by the wanted size. A
// failed ASSERT leaves only this helper, and the calling test carries on.
void ExpectXs(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " #" << i;
}

// The plank starts at x = 0, so each copy's x equals its distance along the line. In the last row
// the step is 10/6, which puts the fifth copy at 50/6, one step short of the end.
TEST_F(Multiply, CopiesLandAtTheirPlacesAlongTheLine) {
  const API_Guid plank = Place(0, {0, 0});
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 2}, {5, 2}, 0.2, 2.5));
  using S = SMultiplySettings;
  const struct {
    const char* name;
    SMultiplySettings settings;
    std::vector<double> xs;
  } cases[] = {
      {"increment", Values(S::kIncrement, S::kBySpacing, 3), {3, 6, 9}},
      {"distribute", Values(S::kDistribute, S::kBySpacing, 3), {2.5, 5, 7.5, 10}},
      {"distribute -1", Values(S::kDistributeLess, S::kBySpacing, 3), {2.5, 5, 7.5}},
      {"5 copies distributed", Values(S::kDistribute, S::kByCount, 3, 5), {2, 4, 6, 8, 10}},
      {"5 copies distributed -1",
       Values(S::kDistributeLess, S::kByCount, 3, 5),
       {10 / 6.0, 20 / 6.0, 5, 40 / 6.0, 50 / 6.0}},
  };
  for (const auto& c : cases) {
    MultiplySettings() = c.settings;
    const std::size_t steps = Host().UndoDepth();
    std::vector<API_Guid> made;
    // The wall is passed in as a source together with the plank, so the checks below show that it
    // is skipped without making the call fail.
    ASSERT_EQ(CreateMultiplyCopies(Settings().Services(), {plank, wall}, {0, 0, 0}, {10, 0, 0}, &made, true), NoError) << c.name;
    EXPECT_EQ(Host().UndoDepth(), steps + 1) << c.name << ": one undo step";
    ExpectXs(ObjectXs(made), c.xs, c.name);
    for (const API_Guid& g : made) EXPECT_EQ(Record(g).header.typeID, HostElemType::Object) << c.name;
    EXPECT_EQ(Count(HostElemType::Wall), 1u) << c.name << ": walls are not copied";
    // Takes the copies away again, so the next row starts from one plank and one wall and its wall
    // count and undo depth stay comparable.
    ASSERT_EQ(Host().Undo(), NoError);
  }
}

TEST_F(Multiply, ALineUpASlopeRaisesTheCopiesAndTheDrawingPlaneProjectsItsEnds) {
  const API_Guid plank = Place(0, {1, 1});
  MultiplySettings() = Values(SMultiplySettings::kIncrement, SMultiplySettings::kBySpacing, 1);
  std::vector<API_Guid> made;
  // The line is measured in space: (0, 3, 4) has length 5, so spacing 1 gives 5 copies. The fifth
  // is shifted by the whole vector, 3 in y and 4 in level.
  ASSERT_EQ(CreateMultiplyCopies(Settings().Services(), {plank}, {0, 0, 0}, {0, 3, 4}, &made, true), NoError);
  ASSERT_EQ(made.size(), 5u);
  EXPECT_NEAR(Record(made[4]).object.pos.y, 1 + 3, 1e-6);
  EXPECT_NEAR(Record(made[4]).object.level, 4, 1e-6);
  ASSERT_EQ(Host().Undo(), NoError);

  // A level plane at 2: both ends move onto it, so the line is level.
  const double plane[4] = {0, 0, 1, -2};
  Settings().SetDrawingPlane(plane);
  ASSERT_EQ(CreateMultiplyCopies(Settings().Services(), {plank}, {0, 0, 0}, {3, 0, 5}, &made, true), NoError);
  // Unprojected, the line would be about 5.83 long and give 5 copies; projected it is 3 long and
  // gives 3. The vector still holds five guids from the first call, so this also requires the
  // function to replace its contents, not append.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_NEAR(Record(made[2]).object.pos.x, 4, 1e-6);
  // Copies move by the line's vector, not to its height, so a level line at 2 leaves them at the
  // plank's own level.
  EXPECT_NEAR(Record(made[2]).object.level, Record(plank).object.level, 1e-6);
}

// Two sources with three copies each give the sweep several creations to interrupt within a single
// step.
TEST_F(Multiply, IsOneStepUnderEveryFault) {
  const API_Guid a = Place(0, {0, 0});
  const API_Guid b = Place(0, {0, 1});
  MultiplySettings() = Values(SMultiplySettings::kIncrement, SMultiplySettings::kBySpacing, 3);
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = Sweep(
      [&] {
        return CreateMultiplyCopies(Settings().Services(), {a, b}, {0, 0, 0}, {10, 0, 0}, nullptr, true);
      },
      options);
  // Guards against an empty pass: a sweep in which no run failed would prove nothing about the
  // rollback.
  EXPECT_GT(r.failures, 0u);
}

TEST_F(Multiply, AFailedSecondCopyLeavesTheModelAsItWas) {
  const API_Guid plank = Place(0, {0, 0});
  MultiplySettings() = Values(SMultiplySettings::kIncrement, SMultiplySettings::kBySpacing, 3);
  // The same lambda serves the traced run and the failing run, so the call position found in the
  // first also fits the second.
  const auto run = [&] { return CreateMultiplyCopies(Settings().Services(), {plank}, {0, 0, 0}, {10, 0, 0}, nullptr, true); };
  const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] {
    ASSERT_EQ(run(), NoError);
    ASSERT_EQ(Host().Undo(), NoError);
  });
  // The first run succeeds and is undone; its trace gives the position of the second element
  // creation. A result of 0 means there was none, and the test stops there.
  const UInt64 second = SpTest::NthCallOf(trace, HostAPI::Slot::HostElementCreate, 2);
  ASSERT_NE(second, 0u);
  // Both baselines are taken after the traced run was undone and before the fault is armed.
  const std::size_t objects = Count(HostElemType::Object);
  const std::size_t steps = Host().UndoDepth();
  Host().FailNthCall(second, APIERR_GENERAL);
  EXPECT_NE(run(), NoError);
  EXPECT_EQ(Count(HostElemType::Object), objects) << "the first copy went with the step";
  EXPECT_EQ(Host().UndoDepth(), steps);
  EXPECT_NE(LogText().find("Create failed"), std::string::npos) << LogText();
}

// The whole command: selection, dialog, the two inputs, the rubber band, the copies.
struct MultiplyCommand : Multiply {
  // Returns the script by reference, so a test chains its steps onto it before running the
  // command. The resource id is offset by the string base of the current language record.
  static DG::DialogScript& Dialog() {
    return DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kMultiplyDlgRes);
  }
  static std::size_t Recorded(const char* what, SpHost::Host& host) {
    std::size_t n = 0;
    for (const SpHost::Recorded& r : host.Recordings()) n += r.what == what ? 1 : 0;
    return n;
  }
};

TEST_F(MultiplyCommand, NothingSelectedAsksForASelection) {
  // While another tool waits for input, multiply does not start at all.
  InteractiveInputFlag() = 1;
  MultiplyObjects(Settings().Services());
  InteractiveInputFlag() = 0;
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty());
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  MultiplyObjects(Settings().Services());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Please first select the objects to multiply.");
}

TEST_F(MultiplyCommand, TheDialogSetsTheValuesAndTheLineMakesTheCopies) {
  const API_Guid plank = Place(chair, {0, 0});
  Host().UserSelect({plank});
  bool copiesDisabled = false, spacingEnabled = false;
  std::string caption;
  // The "look" step comes first to capture the state under the default settings. It copies values
  // out because the checks run after the command has returned. Distribute is clicked before the
  // number of copies, since that choice is disabled under Increment.
  Dialog()
      .Do("look",
          [&](DG::ModalDialog& d) {
            copiesDisabled = !d.GetItem(CFrameMultiplyDlg::kNumberOfCopies)->IsEnabled();
            spacingEnabled = d.GetItem(CFrameMultiplyDlg::kSpacing)->IsEnabled();
            caption = d.GetItem(CFrameMultiplyDlg::kMaxSpacing)->GetText();
          })
      .Click(CFrameMultiplyDlg::kDistribute)
      .Click(CFrameMultiplyDlg::kNumberOfCopies)
      .SetValue(CFrameMultiplyDlg::kCopies, 4)
      .Click(CFrameMultiplyDlg::kOk);
  SpSystem::QueueClick(0, 0);
  SpSystem::QueueClick(8, 0);
  // Drops what the setup recorded, so any DRLI counted later comes from the command itself.
  Host().ClearRecordings();
  MultiplyObjects(Settings().Services());
  EXPECT_TRUE(copiesDisabled) << "Increment: no number of copies";
  EXPECT_TRUE(spacingEnabled);
  EXPECT_EQ(caption, "Spacing");
  EXPECT_EQ(MultiplySettings().mode, SMultiplySettings::kDistribute);
  EXPECT_EQ(MultiplySettings().spacingKind, SMultiplySettings::kByCount);
  EXPECT_EQ(MultiplySettings().copies, 4);
  // Four copies plus the original plank.
  EXPECT_EQ(Count(HostElemType::Object), 5u);
  ASSERT_EQ(SpSystem::InputLog().size(), 2u);
  EXPECT_EQ(SpSystem::InputLog()[0].prompt, "Give multiply line.");
  EXPECT_GT(Recorded("DRLI", Host()), 0u) << "the floor plan shows the rubber band";
  EXPECT_EQ(InteractiveInputFlag(), 0);
}

TEST_F(MultiplyCommand, The3DWindowDrawsNoRubberBandButCopies) {
  const API_Guid chairObject = Place(chair, {0, 0});
  Int32 threeD = HostDatabaseType::ThreeD;
  // Switches the current database to 3D before the command runs; the command's choice to draw no
  // rubber band depends on it.
  ASSERT_EQ(HostDoCommand(HostSel("CHWD"), &threeD, nullptr, nullptr), NoError);
  Host().UserSelect({chairObject});
  Dialog().Click(CFrameMultiplyDlg::kOk);  // Increment by 1.0
  SpSystem::QueueClick(0, 0);
  SpSystem::QueueClick(3, 0);
  Host().ClearRecordings();
  MultiplyObjects(Settings().Services());
  EXPECT_EQ(Recorded("DRLI", Host()), 0u);
  // The default spacing of 1.0 on a line of 3 gives three copies, plus the original.
  EXPECT_EQ(Count(HostElemType::Object), 4u);
}

TEST_F(MultiplyCommand, ManyCopiesAskFirst) {
  const API_Guid plank = Place(0, {0, 0});
  Host().UserSelect({plank});
  // 10 / 0.001 gives 10000 copies, the number the question must show. The clicks are queued as
  // well, because the count is known only once the line has its length.
  Dialog().SetValue(CFrameMultiplyDlg::kSpacing, 0.001).Click(CFrameMultiplyDlg::kOk);
  SpSystem::QueueClick(0, 0);
  SpSystem::QueueClick(10, 0);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  MultiplyObjects(Settings().Services());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find("10000"), std::string::npos) << SpSystem::MessageBoxLog()[0].text;
  EXPECT_EQ(Count(HostElemType::Object), 1u) << "Cancel makes nothing";
}

TEST_F(MultiplyCommand, ACancelledLineMakesNothingAndClearsTheInputFlag) {
  const API_Guid plank = Place(0, {0, 0});
  Host().UserSelect({plank});
  Dialog().Click(CFrameMultiplyDlg::kOk);
  SpSystem::QueueClick(0, 0);
  // The first point is accepted and the second is cancelled, so the command ends halfway through
  // its input.
  SpSystem::QueueInputCancel();
  MultiplyObjects(Settings().Services());
  EXPECT_EQ(Count(HostElemType::Object), 1u);
  // A flag left set would make the next multiply return without starting.
  EXPECT_EQ(InteractiveInputFlag(), 0);
}

}  // namespace
