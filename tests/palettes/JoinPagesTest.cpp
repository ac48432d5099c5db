// The plank palette's adjust, join-to-side, balk and groove pages and the I-beam
// dialog, driven by the scripted user: what they show and enable, their settings
// across a page switch and the palette's close, and what their buttons run.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "Core/Lifecycle.hpp"
#include "DG/ScriptError.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "Plank/McList.hpp"
#include "Operations/JointAdjust.hpp"
#include "Plank/OpAppliers.hpp"
#include "Operations/PlankJoin.hpp"
#include "Palettes/JoinSideTool.hpp"
#include "Palettes/JoinBalkTool.hpp"
#include "Palettes/GroTool.hpp"
#include "Palettes/ToolIGro.hpp"
#include "Palettes/JoinToSideTool.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr short kTab = 12;
// The pages' item ids.
using Side = CFrameJoinSideTool;
using ToSide = CFrameJoinToSideTool;
using Balk = CFrameJoinBalkTool;
using Gro = CFrameGroTool;
using Ops = CFrameOperatorItems;

// Opens the plank palette for each test and keeps a plain pointer to it. Closing the palette makes
// that pointer invalid, so Reopen fetches it again. The helpers look items up on the current page,
// which is why a test opens its page first. adjust and cutPlane stay empty until RecordAdjust is
// in place and a run has reached it.
struct JoinPages : coretest::TimberFixture {
  std::optional<CFrameAdjustSettings> adjust;
  std::optional<PlaneEq> cutPlane;
  CFrameToolPalette* palette = nullptr;

  void SetUp() override {
    TimberFixture::SetUp();
    // The palettes have to be installed before the toggle below can open one. The executors,
    // appliers and input flag live outside the fixture, so they are put back to their start values
    // here and again in TearDown.
    InstallPaletteSet(Settings().Services());
    ASSERT_EQ(LogsNotify().Install(), NoError);
    JoinExecutors() = CFrameJoinExecutors();
    ResetOpAppliers();
    InteractiveInputFlag() = 0;
    ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
    palette = GetPlankPalette();
  }
  void TearDown() override {
    // A toggle would open a palette that is already closed, for instance after a test that stopped
    // halfway through Reopen, so the palette is looked for first.
    if (GetPlankPalette() != nullptr) ToggleToolPalette(kPalPlank, 1);
    JoinExecutors() = CFrameJoinExecutors();
    ResetOpAppliers();
    SpSystem::ReleaseAllModifierKeys();
    SpSystem::ClearMessageBoxes();
    InteractiveInputFlag() = 0;
    TimberFixture::TearDown();
  }
  // What the adjust operation receives, instead of adjusting.
  void RecordAdjust() {
    // The replacement captures this and so must not outlive the fixture; TearDown removes it by
    // assigning fresh executors.
    JoinExecutors().adjustTargetToCandidates = [this](CFrameCandidateMap&, const CFramePlankBody&, UInt32,
                                                      CFrameAdjustSettings& s, CFramePlankList&) {
      adjust.emplace(s);
      cutPlane.reset();
      // The settings hold the plane by pointer, which need not stay valid after the call, so the
      // plane itself is copied. The reset before it keeps the plane of an earlier run from being
      // taken for this one's.
      if (s.cutPlane != nullptr) cutPlane = *s.cutPlane;
    };
  }
  template <class Page>
  Page& Open(int n) {
    palette->SelectPage(n);
    // Page has to be the class behind page number n: 5 is adjust, 6 join to side, 7 balk and 8
    // groove. A mismatch gives a null pointer here and is reported with the number.
    auto* page = dynamic_cast<Page*>(palette->CurrentPage());
    EXPECT_NE(page, nullptr) << "page " << n;
    return *page;
  }
  // Closes the palette (the page goes with it) and opens it on the remembered page.
  void Reopen() {
    // The toggle returns whether the palette is open afterwards, so false is the expected result
    // of closing. The ASSERTs below leave only this helper when they fail, not the test that
    // called it.
    EXPECT_FALSE(ToggleToolPalette(kPalPlank, 1));
    ASSERT_EQ(GetPlankPalette(), nullptr);
    ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
    palette = GetPlankPalette();
  }
  DG::Item& Item(short id) {
    DG::Item* item = palette->CurrentPage()->GetItem(id);
    EXPECT_NE(item, nullptr) << "item " << id;
    return *item;
  }
  // The casts in this and the next helpers are static, so the id must belong to an item of the
  // right kind: a real edit here, a pop-up for Entry and EntryText, a check box for Checked.
  double Value(short id) { return static_cast<DG::RealEdit&>(Item(id)).GetValue(); }
  short Entry(short id) { return static_cast<DG::PopUp&>(Item(id)).GetSelectedItem(); }
  std::string EntryText(short id, short entry) { return static_cast<DG::PopUp&>(Item(id)).GetItemText(entry); }
  bool Checked(short id) { return static_cast<DG::CheckItem&>(Item(id)).IsChecked(); }
  static DG::ItemRef On(short id) { return DG::ItemRef::OnPage(kTab, 1, id); }
  // Set, Check and Click act through the scripted user, and setting a disabled item throws a
  // ScriptError. Value, Entry and Checked read the item directly, so they can be used on disabled
  // items as well.
  void Set(short id, double v) { DG::User::SetValue(*palette, On(id), v); }
  void Check(short id, bool on) { DG::User::Check(*palette, On(id), on); }
  void Click(short id) { DG::User::Click(*palette, On(id)); }
  // As the dispatcher tells the page when the host's selection changes.
  void Select(const std::vector<API_Guid>& guids) {
    Host().UserSelect(guids);
    // The page is told of the new selection by hand, and a page without the event interface is
    // passed over.
    if (auto* events = dynamic_cast<kl::IAcadElemNotifyEvents*>(palette->CurrentPage()))
      events->OnSelectionChanged(nullptr, nullptr);
  }
  API_Guid Plank(double x, double y, double angle = 0) {
    return Test().Create(SpHost::MakeObject(timber, {x, y}, angle, 0.045, 0.095, 0));
  }
  // The dialog's id is its resource number on top of the base of the current language, so it is
  // worked out on each call.
  static Int32 IBeamDialog() { return EnvOwn().LangRecord().strBase + kIBeamDlgRes; }
};

// --- adjust planks ----------------------------------------------------------------------------------

TEST_F(JoinPages, AdjustSettingsSurviveAPageSwitchAndTheClose) {
  Open<CFrameJoinSideTool>(5);
  EXPECT_EQ(Entry(Side::kEndShape), 3) << "a fresh end shape 0 is shown as removing old cuttings";
  EXPECT_EQ(EntryText(Side::kEndShape, 3), "Angled remove old cuttings");
  EXPECT_EQ(EntryText(Side::kLines, 2), "Center only");
  EXPECT_EQ(Entry(Side::kPosX), 2) << "text position X: center";
  EXPECT_EQ(EntryText(Side::kCutMode, 1), "Cut to operator");
  Set(Side::kGap, 0.004);
  // Pop-up entries count from 1 and the stored values from 0: entry 4 is expected below as cutMode
  // 3, entry 5 as endShape 4 and entry 3 of the X position as 2.
  Set(Side::kCutMode, 4);
  Set(Side::kEndShape, 5);
  // Marking has to go on before the lines, surface and text items are set, since they are disabled
  // without it.
  Check(Side::kMark, true);
  Set(Side::kLines, 2);
  Set(Side::kSurface, 3);
  DG::User::SetText(*palette, On(Side::kText), "<ID> <L>");
  Set(Side::kPosX, 3);
  Set(Side::kPosY, 1);
  Set(Side::kFontSize, 2.5);
  Check(Side::kTextDir, true);
  Check(Side::kTrim, true);
  // This comes last because it disables the gap, the cut mode and the end shape, which could then
  // no longer be set.
  Check(Side::kAdjust, false);

  // Leaving the page is what stores its settings; no button has been pressed up to here.
  palette->SelectPage(1);
  CFrameJoinSideToolSettings expected;
  expected.gap = 0.004;
  expected.cutMode = 3;
  expected.endShape = 4;
  expected.adjust = false;
  expected.mark = true;
  expected.textInLineDir = true;
  expected.trimLines = true;
  expected.markLines = 1;
  expected.targetSurface = 2;
  expected.markText = "<ID> <L>";
  expected.textPosX = 2;
  expected.textPosY = 0;
  expected.fontSize = 2.5;
  CFrameJoinSideToolSettings stored;
  ASSERT_TRUE(ReadJoinSideSettings(Settings().Config(), stored));
  // Comparing the bytes covers each field that goes into the block at once, also those the test
  // did not touch.
  EXPECT_EQ(stored.ToBytes(), expected.ToBytes());

  Open<CFrameJoinSideTool>(5);
  EXPECT_EQ(Value(Side::kGap), 0.004);
  EXPECT_EQ(Entry(Side::kCutMode), 4);
  EXPECT_EQ(Entry(Side::kEndShape), 5);
  EXPECT_EQ(Entry(Side::kSurface), 1) << "a refresh puts the target surface back on Top";
  EXPECT_EQ(Item(Side::kText).GetText(), "<ID> <L>");
  EXPECT_FALSE(Checked(Side::kAdjust));
  EXPECT_FALSE(Item(Side::kGap).IsEnabled());
  // The stored block still says 2.5, so the 3 found after reopening can only come from the write
  // on closing.
  Set(Side::kFontSize, 3);
  Reopen();
  ASSERT_NE(dynamic_cast<CFrameJoinSideTool*>(palette->CurrentPage()), nullptr) << "the remembered page";
  EXPECT_EQ(Value(Side::kFontSize), 3) << "stored when the palette closed";
  EXPECT_EQ(Entry(Side::kPosY), 1);
}

TEST_F(JoinPages, AdjustItemStatesAndARunOnEveryStructuralElement) {
  RecordAdjust();
  const API_Guid a = Plank(0, 0), b = Plank(1, -1, kPi / 2);
  Open<CFrameJoinSideTool>(5);
  for (short id : {Side::kGap, Side::kCutMode, Side::kEndShape}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  for (short id : {Side::kLines, Side::kText, Side::kPosX, Side::kPosY, Side::kFontSize, Side::kTextDir, Side::kSurface, Side::kTrim}) EXPECT_FALSE(Item(id).IsEnabled()) << "marking off: " << id;
  Check(Side::kAdjust, false);
  for (short id : {Side::kGap, Side::kCutMode, Side::kEndShape}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  Check(Side::kAdjust, true);
  Check(Side::kMark, true);
  for (short id : {Side::kLines, Side::kText, Side::kPosX, Side::kPosY, Side::kFontSize, Side::kTextDir, Side::kSurface, Side::kTrim}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  EXPECT_EQ(Item(Ops::kOperatorsText).GetText(), "Not selected - searching all Frame planks intersecting targets");

  // The answer has to be queued before the click, because the box opens while the click is being
  // handled.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Click(Side::kDo);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Please select targets with ArchiCAD selection tool")
      << "every structural element as operator, but no target";
  EXPECT_FALSE(adjust.has_value());

  Select({a});
  EXPECT_EQ(Item(Ops::kTargetsText).GetText(), "ArchiCAD selection(1 elements)");
  // Alt+3 starts the run as the button does. No operators were picked, so all planks are taken
  // except the target itself, which leaves one of the two.
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  ASSERT_TRUE(adjust.has_value()) << LogText();
  EXPECT_EQ(adjust->joint.type, 1000);
  EXPECT_EQ(adjust->marks.domark, 1) << "marking on the first surface";
  EXPECT_FALSE(cutPlane.has_value());
  EXPECT_EQ(Item(Ops::kOperatorsText).GetText(), "Picked all elements (1 pcs)") << "the other plank";
  EXPECT_EQ(Item(Ops::kTargetsText).GetText(), "Picked selected elements (1 pcs)");
  // A search that may start only at 0 tests the prefix and leaves the numbers after it open.
  EXPECT_EQ(Item(Side::kResult).GetText().rfind("Adjusted ", 0), 0u) << Item(Side::kResult).GetText();
  (void)b;
}

TEST_F(JoinPages, APickedPlaneReplacesTheOperatorsUntilOperatorsArePickedAgain) {
  RecordAdjust();
  const API_Guid a = Plank(0, 0), b = Plank(1, -1, kPi / 2);
  auto& page = Open<CFrameJoinSideTool>(5);
  // Replacing the picker spares the test any input in the 3D window. It fills in the four plane
  // coefficients, of which the last, -0.05, is checked as d after the run, and true reports a
  // successful pick.
  page.planePicker = [](std::array<double, 4>& plane) {
    plane = {0, 0, 1, -0.05};
    return true;
  };
  Select({b});
  Click(Ops::kGetOperators);
  EXPECT_EQ(Item(Ops::kOperatorsText).GetText(), "1 elements");
  EXPECT_TRUE(Item(Ops::kSelectOperators).IsEnabled());

  Click(Side::kPickPlane);
  EXPECT_EQ(Item(Side::kResult).GetText(), "Only 3D-window supported");
  EXPECT_EQ(Item(Ops::kOperatorsText).GetText(), "1 elements") << "nothing changed";
  Host().MutableDb().windowType = HostDatabaseType::ThreeD;
  Click(Side::kPickPlane);
  EXPECT_EQ(page.Plane(), (std::array<double, 4>{0, 0, 1, -0.05}));
  EXPECT_EQ(Item(Ops::kOperatorsText).GetText(), "Not selected and drawing plane exists - using it");
  EXPECT_FALSE(Item(Ops::kSelectOperators).IsEnabled()) << "the operators were emptied";
  EXPECT_EQ(EntryText(Side::kCutMode, 1), "Cut and remove part above drawing plane");
  EXPECT_EQ(InteractiveInputFlag(), 0);

  // The page keeps the plane, so the run also works from the floor plan; the 3D window is needed
  // for the picking alone.
  Host().MutableDb().windowType = HostDatabaseType::FloorPlan;
  Select({a});
  Click(Side::kDo);
  ASSERT_TRUE(cutPlane.has_value()) << LogText();
  EXPECT_EQ(cutPlane->d, -0.05);

  Select({b});
  Click(Ops::kGetOperators);
  EXPECT_EQ(EntryText(Side::kCutMode, 1), "Cut to operator") << "operators win over the plane";
  Select({a});
  Click(Side::kDo);
  // cutPlane still held the plane of the first run, and only the recorder clears it. Finding it
  // empty shows both that a second run took place and that it was given no plane.
  EXPECT_FALSE(cutPlane.has_value());
}

TEST_F(JoinPages, TheMarqueeIsKeptByThePageAndShownAgain) {
  Open<CFrameGroTool>(8);
  EXPECT_FALSE(Item(Ops::kShowMarquee).IsEnabled());
  EXPECT_EQ(Item(Ops::kShowMarquee).GetText(), "Empty");
  Click(Ops::kGetMarquee);
  EXPECT_FALSE(Item(Ops::kShowMarquee).IsEnabled()) << "no marquee in the host";
  Host().MutableDb().marqueeType = HostSelType::MarqueeHorBox;
  // The corners start at index 1, and (1, 1) comes again at the end to close the outline, so this
  // rectangle takes six points.
  Host().MutableDb().marquee = {{0, 0}, {1, 1}, {3, 1}, {3, 4}, {1, 4}, {1, 1}};
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '2', DG::Key::Alt));
  EXPECT_TRUE(Item(Ops::kShowMarquee).IsEnabled());
  EXPECT_EQ(Item(Ops::kShowMarquee).GetText(), "Show");
  // The host's marquee is wiped once the page has taken it, so the one that appears after the
  // click can only come from the page.
  ASSERT_EQ(HostSelectionClear(), NoError);
  Host().MutableDb().marqueeType = HostSelType::Empty;
  Host().MutableDb().marquee.clear();
  Click(Ops::kShowMarquee);
  EXPECT_EQ(Host().Db().marqueeType, HostSelType::MarqueeHorBox);
  EXPECT_EQ(Host().Db().marquee.size(), 6u);
}

// --- join to side -----------------------------------------------------------------------------------

TEST_F(JoinPages, JoinToSideShowsTheTypesItemsAndPresetsAndKeepsItsValues) {
  // There are presets for the mortise and tenon and for the dovetail but none for the balk wedge.
  // The shoe ids differ from their list positions, so a mix-up of the two would show.
  LoadBlocks(R"(<sparvik><materials/><settings><mortisetenon len="0.05" bordertop="0.02"/>
<dovetail len="0.04"/><balkhiddenjoints><shoe id="S1" name="Shoe 90"/><shoe id="S3" name="Shoe 140"/>
</balkhiddenjoints></settings></sparvik>)");
  Open<CFrameJoinToSideTool>(6);
  EXPECT_EQ(EntryText(ToSide::kType, 4), "Balk wedge");
  EXPECT_EQ(EntryText(ToSide::kShoe, 2), "Shoe 140");
  EXPECT_EQ(Item(ToSide::kSidesLabel).GetText(), "Border sides:");
  EXPECT_FALSE(Item(ToSide::kShoe).IsVisible());

  Set(ToSide::kType, 3);  // hidden shoe
  EXPECT_TRUE(Item(ToSide::kShoe).IsVisible());
  for (short id : {ToSide::kTenonLengthLabel, ToSide::kTenonLength, ToSide::kAngle, ToSide::kUseDefaults}) EXPECT_FALSE(Item(id).IsVisible()) << id;
  Set(ToSide::kShoe, 2);
  // The pop-up works by position and the settings by id, so entry 2 is stored as S3. The choice is
  // already there to read while the page is still open.
  EXPECT_EQ(JoinToSideItemsFrom(ReadJoinToSideShown(Settings().Config())).shoeId, "S3");

  Set(ToSide::kType, 2);  // dovetail: its preset
  EXPECT_EQ(Value(ToSide::kTenonLength), 0.04);
  EXPECT_EQ(Item(ToSide::kSidesLabel).GetText(), "Dovetail width:");
  Set(ToSide::kType, 4);  // balk wedge: no preset, the values stay
  EXPECT_EQ(Value(ToSide::kTenonLength), 0.04);
  for (short id : {ToSide::kBottomGapLabel, ToSide::kBottomGap, ToSide::kAngleLabel, ToSide::kAngle}) EXPECT_FALSE(Item(id).IsVisible()) << id;
  EXPECT_TRUE(Item(ToSide::kRounding).IsVisible());
  // Returning to this type loads its preset of 0.05 over the 0.04 left from the dovetail. A change
  // of type can thus replace typed values, which is why the test types its own after the last
  // change.
  Set(ToSide::kType, 1);
  EXPECT_EQ(Value(ToSide::kTenonLength), 0.05);
  EXPECT_EQ(Value(ToSide::kBorderTop), 0.02);
  Check(ToSide::kUseDefaults, true);
  for (short id : {ToSide::kTenonLength, ToSide::kSides, ToSide::kAngle}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  EXPECT_THROW(Set(ToSide::kTenonLength, 0.1), DG::ScriptError);
  Check(ToSide::kUseDefaults, false);
  Set(ToSide::kTenonLength, 0.07);
  Set(ToSide::kAngle, 10);

  // Page 7 is visited just to make page 6 store its values and load them again. The return must
  // not apply the preset a second time, or the length would be 0.05 and not 0.07.
  palette->SelectPage(7);
  Open<CFrameJoinToSideTool>(6);
  EXPECT_EQ(Value(ToSide::kTenonLength), 0.07);
  // Ten degrees are stored as about 0.1745 radians and turned back for display, so the last digits
  // may differ and the comparison needs a tolerance.
  EXPECT_NEAR(Value(ToSide::kAngle), 10, 1e-9);
  EXPECT_NEAR(ReadJoinToSideShown(Settings().Config()).angle, 10 * kPi / 180, 1e-12) << "stored in radians";
  EXPECT_EQ(Entry(ToSide::kShoe), 2) << "the shoe was kept through the presets";
}

TEST_F(JoinPages, JoinToSideRunsABalkWedgeWithItsOwnTopBorder) {
  RecordAdjust();
  const API_Guid a = Plank(0, 0), b = Plank(1, -1, kPi / 2);
  Open<CFrameJoinToSideTool>(6);
  Set(ToSide::kType, 4);
  Set(ToSide::kBorderTop, 0);
  Set(ToSide::kSides, 0.06);
  // The operators have to be taken over from the selection before a is selected, because the
  // selection at the time of the run supplies the targets.
  Select({b});
  Click(Ops::kGetOperators);
  Select({a});
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  ASSERT_TRUE(adjust.has_value()) << LogText();
  EXPECT_EQ(adjust->joint.type, kJointBalkWedge);
  // The top border typed as 0 arrives as -0.04, so for a balk wedge it is not handed on as typed.
  // The 0.06 typed for the sides arrives as bottomwidth, with tenonusewidth switched on.
  EXPECT_EQ(adjust->joint.bordertop, -0.04);
  EXPECT_EQ(adjust->joint.bottomwidth, 0.06);
  EXPECT_EQ(adjust->joint.tenonusewidth, 1);
  EXPECT_EQ(Item(Ops::kOperatorsText).GetText(), "1 elements");
  EXPECT_EQ(Item(ToSide::kResult).GetText().rfind("Male joints ", 0), 0u) << Item(ToSide::kResult).GetText();
}

// --- balk joints -------------------------------------------------------------------------------------

TEST_F(JoinPages, BalkPageStatesDefaultsAndSettings) {
  LoadBlocks(R"(<sparvik><materials/><settings><balkborder bordertop="0.07"/></settings></sparvik>)");
  Open<CFrameJoinBalkTool>(7);
  EXPECT_TRUE(Checked(Balk::kMaterialDefaults)) << "a fresh page takes the material's values";
  for (short id : {Balk::kCutTop, Balk::kOversizeLength, Balk::kOversizeTop, Balk::kOversizeSides}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  EXPECT_TRUE(Item(Balk::kDepth).IsEnabled());
  // The preset reaches the field through the selection change, so a plank has to be selected
  // before the value can be checked.
  Select({Plank(0, 0)});
  EXPECT_EQ(Value(Balk::kCutTop), 0.07) << "the general preset for a plank without a material";

  // Switching the defaults off unlocks the fields and keeps what was filled in: 0.07 is still
  // there after the page switch further down.
  Check(Balk::kMaterialDefaults, false);
  for (short id : {Balk::kCutTop, Balk::kOversizeLength, Balk::kOversizeTop, Balk::kOversizeSides}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  // This type disables the cuts and the oversize length but leaves the other oversizes open. The
  // test has to go back to type 1 before it can set the oversize length.
  Set(Balk::kType, 2);  // balk intact
  for (short id : {Balk::kCutTop, Balk::kCutBottom, Balk::kCutSides, Balk::kOversizeLength}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  for (short id : {Balk::kOversizeTop, Balk::kOversizeBottom, Balk::kOversizeSides}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  Set(Balk::kType, 1);
  Set(Balk::kOversizeLength, 0.05);
  Set(Balk::kOversizeSides, 0.003);
  Check(Balk::kSearch, true);
  Set(Balk::kDepth, 0.04);

  palette->SelectPage(8);
  const CFrameBalkToolPage stored = RefreshBalkPage(Settings().Config());
  EXPECT_FALSE(stored.materialDefaults);
  EXPECT_EQ(stored.oversizeLength, 0.05);
  EXPECT_TRUE(stored.search);
  Open<CFrameJoinBalkTool>(7);
  EXPECT_FALSE(Checked(Balk::kMaterialDefaults));
  EXPECT_EQ(Value(Balk::kCutTop), 0.07);
  EXPECT_EQ(Value(Balk::kOversizeSides), 0.003);
  EXPECT_EQ(Value(Balk::kDepth), 0.04);
  Set(Balk::kOversizeTop, 0.002);
  Reopen();
  EXPECT_EQ(Value(Balk::kOversizeTop), 0.002) << "stored when the palette closed";
}

TEST_F(JoinPages, BalkJointsRunFromThePageInOneStep) {
  const API_Guid balk = Plank(0, 0);
  // This plank is neither selected nor picked. The run has to find it as the one that crosses the
  // balk, which gives the single male joint in the status.
  Plank(1, -1, kPi / 2);
  Open<CFrameJoinBalkTool>(7);
  // The cut and oversize fields are disabled while the material's defaults are on, so this has to
  // come before the two values are set.
  Check(Balk::kMaterialDefaults, false);
  Set(Balk::kCutTop, 0.01);
  Set(Balk::kOversizeLength, 0.05);
  const std::size_t steps = Host().UndoDepth();
  Select({balk});
  Click(Balk::kDo);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(Item(Balk::kStatus).GetText().rfind("Male joints 1,", 0), 0u) << Item(Balk::kStatus).GetText();
  {
    // The page's values reached the balk: a narrowing as long as the joint plus twice "Oversize length:".
    CFrameOpEnv env;
    CFrameMcList& mcs = GetPlankX(balk, true)->GetMcList();
    const CFrameMcBase* narrowing = nullptr;
    // The list may hold other machinings too, so the narrowing is looked up by its type code. If
    // there were several, the last one would be checked.
    for (std::size_t i = 0; i < mcs.Count(); ++i)
      if (mcs.At(i).TypeCode() == 401) narrowing = &mcs.At(i);
    ASSERT_NE(narrowing, nullptr);
    // The crossing plank is 0.045 wide, so the expected length is 0.045 + 2 * 0.05 = 0.145.
    EXPECT_NEAR(narrowing->par[2], 0.045 + 2 * 0.05, 1e-6);
    EXPECT_NEAR(narrowing->par[3], 0.01, 1e-9) << "cut top";
  }
  EXPECT_EQ(Item(Ops::kOperatorsText).GetText(), "Not selected - searching all Frame planks intersecting targets")
      << "the page's operator list stays empty";

  // Without a selection there is no target, so the run has to end at the message box, and the undo
  // depth stays at the one step made before.
  Select({});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Click(Balk::kDo);
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "Please select targets with ArchiCAD selection tool")
      << "the operators alone are no work";
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
}

// --- grooves and I-beam grooves ---------------------------------------------------------------------

TEST_F(JoinPages, GroovePageItemsFollowTheRadiosAndTheRightBox) {
  // The block is written before the page opens, because the page loads it on opening.
  // separateRight is off, so 0.003 is stored for the right and the 0.009 does not reach the page.
  CFrameGroToolSettings stored;
  stored.byOversize = true;
  stored.targetSurface = 3;
  stored.grooveType = 2;
  stored.left = 0.003;
  stored.right = 0.009;
  WriteGrooveToolSettings(Settings().Config(), stored);
  Open<CFrameGroTool>(8);
  EXPECT_EQ(Entry(Gro::kSurface), 1);
  EXPECT_EQ(EntryText(Gro::kSurface, 1), "Automatic");
  EXPECT_EQ(EntryText(Gro::kSurface, 7), "End");
  EXPECT_EQ(Entry(Gro::kGrooveType), 1);
  EXPECT_EQ(EntryText(Gro::kGrooveType, 3), "Drip groove");
  EXPECT_FALSE(Item(Gro::kRight).IsEnabled()) << "\"R:\" off";
  EXPECT_EQ(Value(Gro::kRight), 0.003) << "the right follows the left";
  // While "R:" is off, a change of the left goes straight into the disabled right field, without a
  // page switch.
  Set(Gro::kLeft, 0.004);
  EXPECT_EQ(Value(Gro::kRight), 0.004);
  for (short id : {Gro::kWidth, Gro::kHeight}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  Check(Gro::kSeparateRight, true);
  Set(Gro::kRight, 0.008);
  // Both get entries other than the first, so that after reopening the stored values, 3 and 1, can
  // be told from the pop-up, which is back at entry 1.
  Set(Gro::kSurface, 4);
  Set(Gro::kGrooveType, 2);

  // The click swaps the two groups of fields: the oversizes go off, and width and height come on.
  // The right goes off too although "R:" is checked, and the width can be set only from here on.
  Click(Gro::kForce);  // force dimensions
  for (short id : {Gro::kTop, Gro::kBottom, Gro::kLeft, Gro::kSearch, Gro::kSeparateRight, Gro::kRight}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  for (short id : {Gro::kWidth, Gro::kHeight, Gro::kEnds}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  Set(Gro::kWidth, 0.1);

  Reopen();
  const CFrameGroToolSettings back = ReadGrooveToolSettings(Settings().Config());
  EXPECT_FALSE(back.byOversize);
  // Disabled fields are stored as well: 0.004 and 0.008 survive although forced dimensions were
  // chosen when the palette closed.
  EXPECT_EQ(back.left, 0.004);
  EXPECT_EQ(back.Right(), 0.008);
  EXPECT_EQ(back.width, 0.1);
  EXPECT_EQ(back.targetSurface, 3);
  EXPECT_EQ(back.grooveType, 1);
  EXPECT_EQ(Entry(Gro::kSurface), 1) << "shown as Automatic again";
  EXPECT_TRUE(Item(Gro::kWidth).IsEnabled());
  EXPECT_EQ(Value(Gro::kRight), 0.008);
}

TEST_F(JoinPages, GroovesAndIBeamGroovesFromThePage) {
  Plank(0, 0);
  const API_Guid male = Plank(1, -1, kPi / 2);
  Open<CFrameGroTool>(8);
  Select({male});
  const std::size_t steps = Host().UndoDepth();

  // The dialog is modal and runs inside the click, so its answer has to be queued beforehand.
  DG::ScriptedUser::Answer(IBeamDialog()).Cancel();
  Click(Gro::kDoIBeam);
  EXPECT_EQ(Host().UndoDepth(), steps) << "cancelled: nothing runs";
  EXPECT_EQ(Item(Gro::kStatus).GetText(), "");

  bool followed = false;
  // The dialog's parts' items: top, bottom, left, "R:", right.
  const auto& topPart = CFrameToolIGro::kPartItems[0];
  const auto& bottomPart = CFrameToolIGro::kPartItems[2];
  // The steps run in this order. The right field is looked at before "R:" is checked, when it must
  // be disabled and show the left's 0.003; checking the box then opens it for 0.004.
  DG::ScriptedUser::Answer(IBeamDialog())
      .SetValue(topPart[0], 0.002)
      .SetValue(topPart[2], 0.003)
      .Do("the right follows the left",
          [&](DG::ModalDialog& d) {
            followed = !d.GetItem(topPart[4])->IsEnabled() &&
                       static_cast<DG::RealEdit*>(d.GetItem(topPart[4]))->GetValue() == 0.003;
          })
      .Check(topPart[3], true)
      .SetValue(topPart[4], 0.004)
      .SetValue(bottomPart[2], 0.001)
      .Click(CFrameToolIGro::kOk);
  Click(Gro::kDoIBeam);
  // The flag is set inside the dialog, so it also stays false if that step was not reached.
  EXPECT_TRUE(followed);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(Item(Gro::kStatus).GetText().rfind("Male joints ", 0), 0u) << Item(Gro::kStatus).GetText();
  const CFrameGroToolSettings s = ReadGrooveToolSettings(Settings().Config());
  EXPECT_EQ(s.parts[CFrameGroToolSettings::kTopPart].top, 0.002);
  EXPECT_EQ(s.parts[CFrameGroToolSettings::kTopPart].Right(), 0.004);
  EXPECT_EQ(s.parts[CFrameGroToolSettings::kBottomPart].left, 0.001);
  // "R:" was left off for the bottom part, so its right is the left, 0.001.
  EXPECT_EQ(s.parts[CFrameGroToolSettings::kBottomPart].Right(), 0.001);
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
  // Taking the I-beam grooves back lets the plain groove start from the same planks, and the depth
  // is again expected to be steps + 1 after it.
  ASSERT_EQ(Host().Undo(), NoError);

  // The status still shows the I-beam run, which begins with the same words, so it is emptied to
  // make sure that the text below comes from Alt+3.
  Item(Gro::kStatus).SetText("");
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(Item(Gro::kStatus).GetText().rfind("Male joints ", 0), 0u) << Item(Gro::kStatus).GetText();
}

}  // namespace
