// The machining palette's drill, groove and join-to-side pages against the stand-in
// host: their settings blocks, commands with the host's input, edit mode and the
// joint presets.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Core/XmlBase.hpp"
#include "DG/User.hpp"
#include "McDialogs/McDrillPage.hpp"
#include "McDialogs/McGroovePage.hpp"
#include "McDialogs/McJoinToSidePage.hpp"
#include "McFixture.hpp"
#include "Operations/Grooves.hpp"
#include "Operations/Install.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

// Opens the palette over the installed operations for each test. Two things live outside the
// fixture and would leak into later tests: the join executors, which are saved and put back, and
// the op appliers, which are reset.
struct McToolPages : mctest::McFixture {
  CFrameMcToolPalette* palette = nullptr;
  CFrameJoinExecutors savedExecutors;

  void SetUp() override {
    McFixture::SetUp();
    // The copy must be taken before InstallOperations, so that TearDown puts back what stood there
    // before the install.
    savedExecutors = JoinExecutors();
    InstallOperations();
    palette = &Open();
  }
  void TearDown() override {
    Host().MutableDb().windowType = HostDatabaseType::FloorPlan;
    McFixture::TearDown();
    ResetOpAppliers();
    JoinExecutors() = savedExecutors;
  }
  // Switches the palette to the page of that number and hands it out as its own class; the tests
  // use 8 for drill, 6 for groove and 4 for join to side. EXPECT stands here because ASSERT needs
  // a function that returns void.
  template <class Page>
  Page& Show(int number) {
    palette->SelectOpPage(number);
    Page* page = dynamic_cast<Page*>(palette->OpPage());
    EXPECT_NE(page, nullptr) << number;
    return *page;
  }
  // A plank from begin to end, 100 × 200, stored.
  API_Guid Plank(FrameVec begin, FrameVec end, double width = 0.1, double height = 0.2) {
    const API_Guid guid = Place();
    CFrameOpEnv env;
    env.Begin(false);
    CFramePlankHandlerPlank& p = Timber(GetPlankX(guid, true));
    // The two points run along the middle of the width and the bottom of the height: a plank of
    // the default size lying along X on y 0, z 0 covers y -0.05 to 0.05 and z 0 to 0.2. The clicks
    // below rely on this, z 0.2 being the top.
    p.SetBegEnd(begin, end, {0, 0, 1}, false);
    p.SetWidth(width);
    p.SetHeight(height);
    EXPECT_TRUE(env.Close());
    return guid;
  }
  // The matching machinings are moved out of the list Stored returns, so they belong to the caller
  // and keep that list's order. The codes asked for below are 302 for drillings and 301 for
  // grooves.
  static std::vector<std::unique_ptr<CFrameMcBase>> OfCode(const API_Guid& guid, int code) {
    std::vector<std::unique_ptr<CFrameMcBase>> out;
    for (auto& mc : Stored(guid))
      if (mc->TypeCode() == code) out.push_back(std::move(mc));
    return out;
  }
  // A plank that cannot be opened counts as having no operations. The environment is used without
  // Begin, as nothing is changed.
  static std::size_t OpsOf(const API_Guid& guid, Int32 type) {
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(guid, true);
    std::size_t n = 0;
    for (std::size_t i = 0; plank != nullptr && i < plank->GetOps().Count(); ++i)
      if (plank->GetOps().At(i).type == type) ++n;
    return n;
  }
};

// --- drill --------------------------------------------------------------------------------

TEST_F(McToolPages, TheDrillPageDrillsAtTheClickWithItsPreviewAndCountsIt) {
  const API_Guid a = Plank({0, 0, 0}, {2, 0, 0});
  auto& page = Show<CFrameOpDrillDlg>(8);
  EXPECT_EQ(page.GetItem(CFrameOpDrillDlg::kPick)->GetText(), "Pick (0 pcs) Alt+4");
  EXPECT_FALSE(page.GetItem(CFrameOpDrillDlg::kPick)->IsEnabled());
  DG::User::SetValue(page, DG::ItemRef(CFrameOpDrillDlg::kDiameter), 0.016);
  Select({a});
  // Input is queued before the button is clicked, because the click runs the command through to
  // its end and the command takes its points from the queue.
  SpSystem::QueueClick(0.5, 0.02);
  const std::size_t rubberBefore = SpSystem::RubberLinesDrawn();
  DG::User::Click(page, DG::ItemRef(CFrameOpDrillDlg::kDo));
  EXPECT_EQ(page.GetItem(CFrameOpDrillDlg::kStatus)->GetText(), "Worked on 1 element(s).") << LogText();
  EXPECT_EQ(SpSystem::RubberLinesDrawn(), rubberBefore + 5) << "the axis and the square of the diameter";
  const auto drills = OfCode(a, 302);
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_NEAR(drills[0]->par[1], 0.5, 1e-9);
  EXPECT_NEAR(drills[0]->par[3], 0.016, 1e-9);
  EXPECT_EQ(CFrameOpDrillDlg::ReadStored(Settings().Services()).diameter, 0.016) << "every change writes FODR";

  // A cancelled click drills nothing and says so.
  SpSystem::QueueInputCancel();
  DG::User::Click(page, DG::ItemRef(CFrameOpDrillDlg::kDo));
  EXPECT_EQ(page.GetItem(CFrameOpDrillDlg::kStatus)->GetText(), "Worked on 0 element(s).");
  EXPECT_EQ(OfCode(a, 302).size(), 1u);
}

TEST_F(McToolPages, TheMiddleLinesModeWantsExactlyTwoPlanks) {
  // Planks a and b cross at x 1, y 0, with b lying on a's top at z 0.2; c is a third plank off to
  // the side. The crossing gives the place to drill, so the page's X and side fields are off in
  // this mode.
  const API_Guid a = Plank({0, 0, 0}, {2, 0, 0});
  const API_Guid b = Plank({1, -1, 0.2}, {1, 1, 0.2});
  const API_Guid c = Plank({0, 3, 0}, {2, 3, 0});
  auto& page = Show<CFrameOpDrillDlg>(8);
  DG::User::Click(page, DG::ItemRef(CFrameOpDrillDlg::kMiddleLines));
  EXPECT_FALSE(page.GetItem(CFrameOpDrillDlg::kX)->IsEnabled());
  EXPECT_FALSE(page.GetItem(CFrameOpDrillDlg::kSide)->IsEnabled());
  // Three planks leave open which two are meant, so the command asks and drills nothing. With a
  // and b alone each gets one drilling, and the status counts 2.
  Select({a, b, c});
  DG::User::Click(page, DG::ItemRef(CFrameOpDrillDlg::kDo));
  EXPECT_EQ(page.GetItem(CFrameOpDrillDlg::kStatus)->GetText(), "Please select two planks");
  EXPECT_TRUE(OfCode(a, 302).empty());
  Select({a, b});
  DG::User::Click(page, DG::ItemRef(CFrameOpDrillDlg::kDo));
  EXPECT_EQ(page.GetItem(CFrameOpDrillDlg::kStatus)->GetText(), "Worked on 2 element(s).");
  EXPECT_EQ(OfCode(a, 302).size(), 1u);
  EXPECT_EQ(OfCode(b, 302).size(), 1u);
}

// Drilling two planks through where their middle planes cross is all or nothing
// under every single host failure: both drilled, or the model as it was.
TEST_F(McToolPages, DrillingThroughTwoPlanksIsAllOrNothing) {
  const API_Guid a = Plank({0, 0, 0}, {2, 0, 0});
  const API_Guid b = Plank({1, -1, 0.2}, {1, 1, 0.2});
  auto& page = Show<CFrameOpDrillDlg>(8);
  DG::User::Click(page, DG::ItemRef(CFrameOpDrillDlg::kMiddleLines));
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport report = Sweep(
      [&] {
        // Each run starts from the same state: boxes of the run before are cleared, and four OK
        // answers wait for message boxes a failure may raise. The status is emptied too, because
        // its text tells success, and text left by an earlier good run would pass for this run's
        // result.
        SpSystem::ClearMessageBoxes();
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
        Select({a, b});
        page.GetItem(CFrameOpDrillDlg::kStatus)->SetText("");
        DG::User::Click(page, DG::ItemRef(CFrameOpDrillDlg::kDo));
        return page.GetItem(CFrameOpDrillDlg::kStatus)->GetText() == "Worked on 2 element(s).";
      },
      options);
  EXPECT_GT(report.runs, 0u);
  SpSystem::ClearMessageBoxes();
}

// --- groove -------------------------------------------------------------------------------

TEST_F(McToolPages, AStoredGrooveBlockShowsItsOwnBytesWithSurfaceTypeAndUpdateForced) {
  // At 20 bytes the block is shorter than a record. Target side 3, groove type 2 and update 0 are
  // values the page has to replace, by 0, 0 and 1; the oversize byte 1 has to come through
  // unchanged.
  std::vector<unsigned char> block(20, 0);
  block[grorec::kByOversize] = 1;
  block[grorec::kTargetSide] = 3;
  block[grorec::kGrooveType] = 2;
  block[grorec::kAutoUpdate] = 0;
  const double top = 0.004;
  // Numbers lie in the record as raw bytes, so they go in and out with memcpy and not through a
  // double pointer, whose alignment the offset need not have.
  std::memcpy(&block[grorec::kTop], &top, sizeof top);  // cut after 12 bytes: not whole
  Settings().SetCfgBlock(CFrameOpGroDlg::kTag, Int32(block.size()), 0, block.data(), 1);
  auto& page = Show<CFrameOpGroDlg>(6);
  const CFrameOpGroDlg::Record r = page.StoreSettings();
  EXPECT_EQ(r[grorec::kByOversize], 1);
  EXPECT_EQ(r[grorec::kTargetSide], 0) << "Automatic";
  EXPECT_EQ(r[grorec::kGrooveType], 0) << "Normal";
  EXPECT_EQ(r[grorec::kAutoUpdate], 1);
  double shown = 0;
  std::memcpy(&shown, &r[grorec::kLeft], sizeof shown);
  EXPECT_EQ(shown, 0.0) << "the tail past the stored block is zero";
  EXPECT_TRUE(page.GetItem(CFrameOpGroDlg::kTop)->IsEnabled());
  // By oversize the width comes from the operator, so its field is off. The right side is off as
  // well while it follows the left one.
  EXPECT_FALSE(page.GetItem(CFrameOpGroDlg::kWidth)->IsEnabled());
  EXPECT_FALSE(page.GetItem(CFrameOpGroDlg::kRight)->IsEnabled());
  // "Left:" while "R:" is off is copied into the right oversize at once.
  DG::User::SetValue(page, DG::ItemRef(CFrameOpGroDlg::kLeft), 0.003);
  EXPECT_EQ(dynamic_cast<DG::RealEdit*>(page.GetItem(CFrameOpGroDlg::kRight))->GetValue(), 0.003);
  double right = 0;
  // StoreSettings is not called again here: setting the field has itself written the record, with
  // the copied right value in it.
  const CFrameOpGroDlg::Record after = CFrameOpGroDlg::ReadStored(Settings().Services());
  std::memcpy(&right, &after[grorec::kRight], sizeof right);
  EXPECT_EQ(right, 0.003);
}

TEST_F(McToolPages, AGrooveByLineGoesOnTheNearestFaceOfEverySelectedPlankItFitsCountedOnce) {
  const API_Guid a = Plank({0, 0, 0}, {2, 0, 0});
  const API_Guid b = Plank({0, 0.5, 0}, {2, 0.5, 0});
  // Ends at x 0.3, before the groove line from 0.8 to 1.4 begins, so the groove does not fit and
  // the plank is not counted.
  const API_Guid shortOne = Plank({0, 1, 0}, {0.3, 1, 0});
  auto& page = Show<CFrameOpGroDlg>(6);
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kForce));
  DG::User::SetValue(page, DG::ItemRef(CFrameOpGroDlg::kWidth), 0.02);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpGroDlg::kHeight), 0.01);
  Select({a, b, shortOne});
  // On the top of a, along it: the clicked plank is a (listed already).
  SpSystem::QueueClick(0.8, 0.0, 0.2);
  SpSystem::QueueClick(1.4, 0.0, 0.2);
  const std::size_t rubberBefore = SpSystem::RubberLinesDrawn();
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kAddByLine));
  EXPECT_EQ(page.GetItem(CFrameOpGroDlg::kStatus)->GetText(), "Worked on 2 element(s).") << LogText();
  EXPECT_GE(SpSystem::RubberLinesDrawn(), rubberBefore + 12) << "the groove's twelve edges";
  for (const API_Guid& g : {a, b}) {
    const auto grooves = OfCode(g, 301);
    ASSERT_EQ(grooves.size(), 1u);
    // par[8] holds the face, 1 for the top here and 4 for the back further down; par[6] is the
    // width and par[5] the height set on the page.
    EXPECT_EQ(grooves[0]->par[8], 1) << "the top";
    EXPECT_NEAR(grooves[0]->par[6], 0.02, 1e-9);
    EXPECT_NEAR(grooves[0]->par[5], 0.01, 1e-9);
  }
  EXPECT_TRUE(OfCode(shortOne, 301).empty());
  EXPECT_EQ(InteractiveInputFlag(), 0) << "the busy flag is put back";

  // With Alt held the second nearest face (the back, nearest after the top); drawn
  // backwards, so that the groove's width lies down the back from its top edge.
  SpSystem::QueueClick(1.4, 0.04, 0.2);
  SpSystem::QueueClick(0.8, 0.04, 0.2);
  Select({a});
  // The key stays down until it is released, so this is undone right after the command; later
  // clicks would otherwise still be taken as made with Alt.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Alt, true);
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kAddByLine));
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Alt, false);
  const auto grooves = OfCode(a, 301);
  ASSERT_EQ(grooves.size(), 2u);
  EXPECT_EQ(grooves[1]->par[8], 4);
}

// A cancelled line input changes nothing and withdraws what it published: the
// feedback, the busy flag; a click on no plank with nothing selected says so.
TEST_F(McToolPages, ACancelledGrooveLineLeavesNothingArmed) {
  const API_Guid a = Plank({0, 0, 0}, {2, 0, 0});
  auto& page = Show<CFrameOpGroDlg>(6);
  Select({a});
  SpSystem::QueueClick(0.8, 0.0, 0.2);
  SpSystem::QueueInputCancel();
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kAddByLine));
  EXPECT_TRUE(OfCode(a, 301).empty());
  EXPECT_EQ(InteractiveInputFlag(), 0);
  EXPECT_EQ(Host().MutableDb().windowType, HostDatabaseType::FloorPlan);
  // The next point input runs without the groove's feedback.
  const std::size_t rubberBefore = SpSystem::RubberLinesDrawn();
  Select({});
  // There is no plank at 50, 50 and none is selected, so the command ends after its first point.
  // That click has been used up, which the empty queue at the end shows.
  SpSystem::QueueClick(50, 50);
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kAddByLine));
  EXPECT_EQ(SpSystem::RubberLinesDrawn(), rubberBefore);
  EXPECT_EQ(page.GetItem(CFrameOpGroDlg::kStatus)->GetText(), "Please select targets with ArchiCAD selection tool");
  EXPECT_EQ(SpSystem::PendingClicks(), 0u);
}

TEST_F(McToolPages, PickFrom3DOutsideThe3DWindowSaysSo) {
  auto& page = Show<CFrameOpGroDlg>(6);
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kPickFrom3D));
  EXPECT_EQ(page.GetItem(CFrameOpGroDlg::kStatus)->GetText(), "Only 3D-window supported");
  EXPECT_EQ(InteractiveInputFlag(), 0);
}

TEST_F(McToolPages, GroovesByOperatorsKeepAGrooveOperationThatTheListEdits) {
  // The target covers z 0 to 0.2. The other plank, 0.05 by 0.05, crosses it at x 1 between z 0.1
  // and 0.15, so it passes right through.
  const API_Guid target = Plank({0, 0, 0}, {2, 0, 0});
  const API_Guid op = Plank({1, -1, 0.1}, {1, 1, 0.1}, 0.05, 0.05);
  // The selected planks are the male parts, the operators the female ones.
  auto& page = Show<CFrameOpGroDlg>(6);
  Select({target});
  // The button takes the planks selected at that moment and the page remembers them, so the
  // selection is free to change: target is held as the operator, and op is what "Do" then works
  // on.
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kGetOperators));
  Select({op});
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kDo));
  EXPECT_EQ(page.GetItem(CFrameOpGroDlg::kStatus)->GetText().rfind("Male joints", 0), 0u) << LogText();
  ASSERT_EQ(OpsOf(target, kOpGroove) + OpsOf(op, kOpGroove), 2u) << LogText();

  // The operation shown: "Edit (Alt+3)"; another kind disables the page whole.
  Select({target, op});
  std::size_t row = 0;
  for (std::size_t i = 0; i < palette->Rows().rows.size(); ++i)
    if (palette->Rows().rows[i].kind == EMcRowKind::Operation) row = i;
  SelectRows({row});
  // The page is asked for again, since selecting a row may bring up another one than before. A
  // cast to a reference throws when the page is of another class, so a wrong page ends the test
  // here.
  auto& edit = dynamic_cast<CFrameOpGroDlg&>(*palette->OpPage());
  EXPECT_EQ(edit.GetItem(CFrameOpGroDlg::kDo)->GetText(), "Edit (Alt+3)");
  SMcSelection mixed;
  mixed.state = 3;
  edit.ShowSelection(mixed);
  for (DG::Item* item : edit.GetItems()) EXPECT_FALSE(item->IsEnabled()) << item->GetId();
  edit.ShowSelection(SMcSelection());
  EXPECT_EQ(edit.GetItem(CFrameOpGroDlg::kDo)->GetText(), "Do New (Alt+3)");
}

// Grooving by operators is all or nothing under every single host failure.
TEST_F(McToolPages, GroovingByOperatorsIsAllOrNothing) {
  const API_Guid target = Plank({0, 0, 0}, {2, 0, 0});
  const API_Guid op = Plank({1, -1, 0.1}, {1, 1, 0.1}, 0.05, 0.05);
  auto& page = Show<CFrameOpGroDlg>(6);
  Select({target});
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kGetOperators));
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport report = Sweep(
      [&] {
        SpSystem::ClearMessageBoxes();
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
        Select({op});
        page.GetItem(CFrameOpGroDlg::kStatus)->SetText("");
        DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kDo));
        return page.GetItem(CFrameOpGroDlg::kStatus)->GetText().rfind("Male joints", 0) == 0;
      },
      options);
  EXPECT_GT(report.runs, 0u);
  SpSystem::ClearMessageBoxes();
}

// The page's sizes reach the groove run: "Force dimensions" puts the forced width
// in place of the operator's own (0.05), the oversizes widen it on both sides (the
// left one standing for the right without "own right").
TEST_F(McToolPages, OversizedAndForcedSizesReachTheGrooveRun) {
  struct Case {
    const char* name;
    short mode;
    short item;
    double value;
    // What the groove must measure along the target. Forced, 0.03 replaces the operator's own
    // 0.05; by oversize, 0.05 plus 0.01 on the left and 0.01 on the right makes 0.07.
    double width;
  } cases[] = {
      {"forced width", CFrameOpGroDlg::kForce, CFrameOpGroDlg::kWidth, 0.03, 0.03},
      {"left oversize", CFrameOpGroDlg::kByOversize, CFrameOpGroDlg::kLeft, 0.01, 0.07},
  };
  auto& page = Show<CFrameOpGroDlg>(6);
  // Both cases run on one page, so the second one's mode has to take the place of the forced width
  // left by the first. Each case places its own planks, so a groove made earlier is not counted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid target = Plank({0, 0, 0}, {2, 0, 0});
    const API_Guid op = Plank({1, -1, 0.1}, {1, 1, 0.1}, 0.05, 0.05);
    DG::User::Click(page, DG::ItemRef(c.mode));
    DG::User::SetValue(page, DG::ItemRef(c.item), c.value);
    Select({target});
    DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kGetOperators));
    Select({op});
    DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kDo));
    const auto grooves = OfCode(target, 301);
    ASSERT_EQ(grooves.size(), 1u) << LogText();
    // The groove's extent along the target: its line's length when the line runs
    // along the target (the section's longer side), else its width.
    const CFrameMcGroove::SParams g = CFrameMcGroove::SParams::Of(*grooves[0]);
    const double along = std::fabs(g.y1 - g.y2) < 1e-9 ? std::fabs(g.x2 - g.x1) : g.width;
    EXPECT_NEAR(along, c.width, 1e-6) << LogText();
    Select({});
  }
}

// Adding a groove by line and joining to side are all or nothing under every
// single host failure, the busy flag put back after each run.
TEST_F(McToolPages, AGrooveByLineIsAllOrNothing) {
  const API_Guid a = Plank({0, 0, 0}, {2, 0, 0});
  const API_Guid b = Plank({0, 0.5, 0}, {2, 0.5, 0});
  auto& page = Show<CFrameOpGroDlg>(6);
  DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kForce));
  DG::User::SetValue(page, DG::ItemRef(CFrameOpGroDlg::kWidth), 0.02);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpGroDlg::kHeight), 0.01);
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport report = Sweep(
      [&] {
        SpSystem::ClearMessageBoxes();
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
        while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
        // A run broken off before its second click leaves points in the queue. They are drained
        // before new ones go in; the next run would otherwise start from an old point and draw
        // another line.
        SpSystem::QueueClick(0.8, 0.0, 0.2);
        SpSystem::QueueClick(1.4, 0.0, 0.2);
        Select({a, b});
        page.GetItem(CFrameOpGroDlg::kStatus)->SetText("");
        DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kAddByLine));
        // Checked inside the run, so it holds after the runs that failed as well as after the good
        // ones.
        EXPECT_EQ(InteractiveInputFlag(), 0);
        return page.GetItem(CFrameOpGroDlg::kStatus)->GetText() == "Worked on 2 element(s).";
      },
      options);
  EXPECT_GT(report.runs, 0u);
  EXPECT_LT(report.failures, report.runs) << "the command works without faults";
  while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
  SpSystem::ClearMessageBoxes();
}

TEST_F(McToolPages, JoiningToSideIsAllOrNothing) {
  // The post ends at z 2, where the header's underside lies, and meets it in the middle of its
  // length. The header is taken as the operator; the post, selected inside the run, is the male
  // part.
  const API_Guid post = Plank({0, 0, 0}, {0, 0, 2});
  const API_Guid header = Plank({-1, 0, 2}, {1, 0, 2});
  auto& page = Show<CFrameOpJoinToSideDlg>(4);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kType), kJointMortise);
  Select({header});
  DG::User::Click(page, DG::ItemRef(CFrameOpJoinToSideDlg::kGetOperators));
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport report = Sweep(
      [&] {
        SpSystem::ClearMessageBoxes();
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
        Select({post});
        page.GetItem(CFrameOpJoinToSideDlg::kStatus)->SetText("");
        DG::User::Click(page, DG::ItemRef(CFrameOpJoinToSideDlg::kDo));
        return page.GetItem(CFrameOpJoinToSideDlg::kStatus)->GetText().rfind("Male joints", 0) == 0;
      },
      options);
  EXPECT_GT(report.runs, 0u);
  EXPECT_LT(report.failures, report.runs) << "the command works without faults";
  SpSystem::ClearMessageBoxes();
}

// --- join to side -------------------------------------------------------------------------

TEST_F(McToolPages, TheJointTypeChoosesWhatThePageShows) {
  auto& page = Show<CFrameOpJoinToSideDlg>(4);
  struct Case {
    int type;
    std::vector<short> shown, hidden;
  } cases[] = {
      {kJointMortise, {8, 22, 28, 44, 62, 68}, {47, 51, 60}},
      {kJointDovetail, {8, 22, 28, 44, 62}, {47, 51, 60}},
      {kJointHiddenShoe, {47, 51, 60}, {5, 8, 22, 28, 44, 62, 68}},
      {kJointBalkWedge, {8, 12, 20, 44}, {22, 24, 26, 28, 62, 68, 47}},
  };
  // The types are tried in turn on the same page, so items have to come back as well as go: 8 is
  // shown for mortise and dovetail, hidden for the hidden shoe and shown again for the balk wedge.
  for (const Case& c : cases) {
    DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kType), c.type);
    for (short id : c.shown) EXPECT_TRUE(page.GetItem(id)->IsVisible()) << c.type << " item " << id;
    for (short id : c.hidden) EXPECT_FALSE(page.GetItem(id)->IsVisible()) << c.type << " item " << id;
    EXPECT_EQ(CFrameOpJoinToSideDlg::ReadStored(Settings().Services()).type, c.type);
  }
  EXPECT_FALSE(page.GetItem(CFrameOpJoinToSideDlg::kUseDefaults)->IsVisible());
}

TEST_F(McToolPages, AStoredJointBlockIsReadAsFarAsItGoesAndChecked) {
  // Shorter than 121 bytes: the flag at 120 stays set; update always comes back set.
  std::vector<unsigned char> block(64, 0);
  const Int32 type = kJointDovetail;
  std::memcpy(block.data(), &type, sizeof type);
  const double nan = std::nan("");
  // Bytes 48 to 55 lie inside the 64 stored, so this number is read and has to be turned down for
  // its value, not for being absent.
  std::memcpy(&block[48], &nan, sizeof nan);  // the tenon length
  Settings().SetCfgBlock(CFrameOpJoinToSideDlg::kTag, Int32(block.size()), 0, block.data(), 1);
  const CFrameJointParams r = CFrameOpJoinToSideDlg::ReadStored(Settings().Services());
  EXPECT_EQ(r.type, kJointDovetail);
  EXPECT_EQ(r.flags120[0], 1);
  EXPECT_EQ(r.autoupdate, 1);
  EXPECT_EQ(r.len, 0.0) << "a number that is not finite takes the default";

  // The user origin goes with the stored block; the page writes 50 as the extension.
  Host().MutableDb().userOrigin = API_Coord3D{1, 2, 3};
  auto& page = Show<CFrameOpJoinToSideDlg>(4);
  const CFrameJointParams stored = page.StoreSettings();
  EXPECT_EQ(stored.refPoint[1], 2.0);
  EXPECT_EQ(stored.extendmaxlen, 50.0);
  EXPECT_EQ(stored.makeOps, 1);
}

TEST_F(McToolPages, PresetsAreSavedAndRemovedWithTheirConfirmations) {
  // The preset file outlives a test run. Unless it is removed before the page opens, a preset
  // saved by an earlier run could upset the count of one below.
  std::filesystem::remove(GetUserSettingsPath(Settings().Block(), CFrameOpJoinToSideDlg::kPresetFile));
  auto& page = Show<CFrameOpJoinToSideDlg>(4);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kType), kJointMortise);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kAngle), 10.0);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kRotation), 90.0);
  DG::User::SetText(page, DG::ItemRef(CFrameOpJoinToSideDlg::kPresetName), "Mine");
  DG::User::Click(page, DG::ItemRef(CFrameOpJoinToSideDlg::kAddPreset));
  ASSERT_EQ(page.Presets().Presets().size(), 1u);
  // Saving the same name again asks first; declining keeps the preset as it was.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  DG::User::Click(page, DG::ItemRef(CFrameOpJoinToSideDlg::kAddPreset));
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find("Preset Mine already exists."), std::string::npos);

  // Chosen from the popup: a tenon preset's broadening angle comes back 0, the
  // rotation is kept, and every field is marked for an edit.
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kRotation), 0.0);
  // With one preset saved, entry 2 is that preset, so the popup's first entry is none. In the shoe
  // popup further down, entry 2 is the second shoe.
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kPresets), 2);
  const CFrameJointParams r = CFrameOpJoinToSideDlg::ReadStored(Settings().Services());
  EXPECT_EQ(r.angle, 0.0);
  // The page takes degrees, the record keeps radians. Six decimals give 1.570796 for 90 degrees,
  // about 0.0000003 off and inside the 1e-6 allowed.
  EXPECT_NEAR(r.tenonrot, M_PI / 2, 1e-6) << "written as %0.6f";
  EXPECT_EQ(page.Data().mask[0], 1);
  // The mask goes by byte offset into the joint's record, so its first byte and byte 279 stand for
  // the whole range.
  EXPECT_EQ(page.Data().mask[279], 1);

  // "-": asked, then gone from the list and the file.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(page, DG::ItemRef(CFrameOpJoinToSideDlg::kRemovePreset));
  EXPECT_TRUE(page.Presets().Presets().empty());
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find("Are you sure to remove preset Mine?"), std::string::npos);
}

TEST_F(McToolPages, ABalkWedgeJointTakesItsStandardTopBorderAndAShownTenonDisablesTheType) {
  const API_Guid post = Plank({0, 0, 0}, {0, 0, 2});
  const API_Guid header = Plank({-1, 0, 2}, {1, 0, 2});
  auto& page = Show<CFrameOpJoinToSideDlg>(4);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kType), kJointBalkWedge);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kTenonLength), 0.03);
  // The page asks for a top border of 0, so the -0.04 found in the stored operation must be the
  // joint type's own value and not the field's.
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kBorderTop), 0.0);
  Select({header});
  DG::User::Click(page, DG::ItemRef(CFrameOpJoinToSideDlg::kGetOperators));
  Select({post});
  DG::User::Click(page, DG::ItemRef(CFrameOpJoinToSideDlg::kDo));
  ASSERT_GE(OpsOf(post, kOpTenon), 1u) << LogText();
  EXPECT_EQ(page.GetItem(CFrameOpJoinToSideDlg::kStatus)->GetText().rfind("Male joints", 0), 0u);
  {
    CFrameOpEnv env;
    IFramePlankHandler* plank = GetPlankX(post, true);
    for (std::size_t i = 0; i < plank->GetOps().Count(); ++i) {
      // The post may carry operations of other kinds; the cast picks out the tenons, and each of
      // them must have the border. The count checked above makes sure there is one to look at.
      auto* tenon = dynamic_cast<CFrameOpTenon*>(plank->GetOps().At(i).GetData());
      if (tenon != nullptr) {
        EXPECT_EQ(tenon->GetParams().bordertop, -0.04);
      }
    }
  }
  // The post is still selected from the command. Going through an empty selection makes picking it
  // a change, after which the palette lists the rows with the new operation.
  Select({});
  Select({post});
  ASSERT_FALSE(palette->Rows().rows.empty()) << LogText();
  std::size_t row = 0;
  for (std::size_t i = 0; i < palette->Rows().rows.size(); ++i)
    if (palette->Rows().rows[i].kind == EMcRowKind::Operation) row = i;
  SelectRows({row});
  auto& shown = dynamic_cast<CFrameOpJoinToSideDlg&>(*palette->OpPage());
  EXPECT_FALSE(shown.GetItem(CFrameOpJoinToSideDlg::kType)->IsEnabled());
  EXPECT_EQ(shown.GetItem(CFrameOpJoinToSideDlg::kDo)->GetText(), "Edit (Alt+3)");
  shown.ShowSelection(SMcSelection());
  EXPECT_TRUE(shown.GetItem(CFrameOpJoinToSideDlg::kType)->IsEnabled());
}

// The shoe popup from the materials file: the stored id keeps at most 23 bytes,
// cut on a character boundary, and a NUL. A type change takes the selected plank's
// material joint for the fields the page does not keep.
TEST_F(McToolPages, TheShoeIdIsCutOnACharacterBoundaryAndTheMaterialGivesTheJointsDefaults) {
  // Of the three joints the one without an id is left out, hence the two shoe ids. The material's
  // tenon length and bottom border serve the second half of the test.
  LoadBlocks(R"(<sparvik><materials>
<material id="C24-45x145" shape="rect" thickness="0.045" height="0.145">
  <settings><mortisetenon len="0.07" borderbot="0.02"/></settings>
</material>
</materials>
<settings><balkhiddenjoints>
  <joint id="Short" name="Short shoe"/>
  <joint id="ÄÄÄÄÄÄÄÄÄÄÄÄ-long" name="Long shoe"/>
  <joint name="no id"/>
</balkhiddenjoints></settings></sparvik>)");
  auto& page = Show<CFrameOpJoinToSideDlg>(4);
  ASSERT_EQ(page.ShoeIds().size(), 2u);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kType), kJointHiddenShoe);
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kShoe), 2);
  const CFrameJointParams stored = CFrameOpJoinToSideDlg::ReadStored(Settings().Services());
  EXPECT_EQ(std::string(stored.shoeid), "ÄÄÄÄÄÄÄÄÄÄÄ") << "22 bytes: the twelfth Ä would end past 23";
  // The mask is indexed by byte offset, so choosing a shoe marks the first byte of the id field.
  EXPECT_EQ(page.Data().mask[offsetof(CFrameJointParams, shoeid)], 1);

  const API_Guid plank = Plank({0, 0, 0}, {2, 0, 0});
  {
    CFrameOpEnv env;
    env.Begin(false);
    Timber(GetPlankX(plank, true)).SetMaterial("C24-45x145", nullptr);
    ASSERT_TRUE(env.Close());
  }
  // The page is put on dovetail first, so that choosing mortise later is a real change of type.
  // The tenon width is entered before that change to show that it survives. The plank is selected
  // before it too, because the change is what reads the selected plank's material.
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kType), kJointDovetail);
  DG::User::Click(page, DG::ItemRef(CFrameOpJoinToSideDlg::kByTenonWidth));
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kTenonWidth), 0.03);
  Select({plank});
  DG::User::SetValue(page, DG::ItemRef(CFrameOpJoinToSideDlg::kType), kJointMortise);
  const CFrameJointParams r = CFrameOpJoinToSideDlg::ReadStored(Settings().Services());
  EXPECT_NEAR(r.len, 0.07, 1e-9) << "the material's tenon length";
  EXPECT_NEAR(r.borderbot, 0.02, 1e-9);
  EXPECT_NEAR(r.bottomwidth, 0.03, 1e-9) << "the page's tenon width stays";
  EXPECT_EQ(r.type, kJointMortise);
}

}  // namespace

namespace {

// The groove page's inputs keep the palette inactive while the host waits: both
// clicks of "Add by line", the plane pick of "Pick from 3D"; active again after.
TEST_F(McToolPages, TheGroovePageInputsKeepThePaletteInactiveWhileTheHostWaits) {
  const API_Guid a = Plank({0, 0, 0}, {2, 0, 0});
  auto& page = Show<CFrameOpGroDlg>(6);
  Select({a});
  {
    SpSystem::QueueClick(0.8, 0.0, 0.2);
    SpSystem::QueueClick(1.4, 0.0, 0.2);
    // Each block has its own watch, so each count covers one command. The watch has to stand
    // before the click, which runs the command through both waits.
    mctest::PaletteStatusWatch watch(Host());
    DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kAddByLine));
    ASSERT_EQ(watch.seen.size(), 2u);
    for (const auto& seen : watch.seen) {
      EXPECT_EQ(seen.status, DG::Palette::Inactive);
      EXPECT_TRUE(seen.refused);
    }
    EXPECT_EQ(palette->GetStatus(), DG::Palette::Active);
  }
  {
    SpSystem::QueueClick(0.8, 0.0, 0.2);
    SpSystem::QueueInputCancel();
    mctest::PaletteStatusWatch watch(Host());
    DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kAddByLine));
    // A cancel answers a wait just as a click does, so two are seen again: one for the first
    // point, one for the cancelled second.
    EXPECT_EQ(watch.seen.size(), 2u);
    EXPECT_EQ(palette->GetStatus(), DG::Palette::Active) << "after a cancelled line";
  }
  {
    // Picking from 3D is refused in other windows, so the host is switched first; TearDown puts
    // the floor plan back. The command asks for a single point on a surface, here on a's top, so
    // one wait is seen.
    Host().MutableDb().windowType = HostDatabaseType::ThreeD;
    SpSystem::QueueSurfaceClick({1.0, 0.0, 0.2, 0, 0, 1});
    mctest::PaletteStatusWatch watch(Host());
    DG::User::Click(page, DG::ItemRef(CFrameOpGroDlg::kPickFrom3D));
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].status, DG::Palette::Inactive);
    EXPECT_EQ(palette->GetStatus(), DG::Palette::Active);
    EXPECT_EQ(InteractiveInputFlag(), 0);
  }
}

}  // namespace
