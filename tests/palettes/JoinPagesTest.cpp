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
#include "Machinings/McList.hpp"
#include "Operations/JointAdjust.hpp"
#include "Operations/OpAppliers.hpp"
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

struct JoinPages : coretest::TimberFixture {
  std::optional<CFrameAdjustSettings> adjust;
  std::optional<PlaneEq> cutPlane;
  CFrameToolPalette* palette = nullptr;

  void SetUp() override {
    TimberFixture::SetUp();
    InstallPaletteSet();
    ASSERT_EQ(LogsNotify().Install(), NoError);
    JoinExecutors() = CFrameJoinExecutors();
    ResetOpAppliers();
    InteractiveInputFlag() = 0;
    ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
    palette = GetPlankPalette();
  }
  void TearDown() override {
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
    JoinExecutors().adjustTargetToCandidates = [this](CFrameCandidateMap&, const CFramePlankBody&, UInt32,
                                                      CFrameAdjustSettings& s, CFramePlankList&) {
      adjust.emplace(s);
      cutPlane.reset();
      if (s.cutPlane != nullptr) cutPlane = *s.cutPlane;
    };
  }
  template <class Page>
  Page& Open(int n) {
    palette->SelectPage(n);
    auto* page = dynamic_cast<Page*>(palette->CurrentPage());
    EXPECT_NE(page, nullptr) << "page " << n;
    return *page;
  }
  // Closes the palette (the page goes with it) and opens it on the remembered page.
  void Reopen() {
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
  double Value(short id) { return static_cast<DG::RealEdit&>(Item(id)).GetValue(); }
  short Entry(short id) { return static_cast<DG::PopUp&>(Item(id)).GetSelectedItem(); }
  std::string EntryText(short id, short entry) { return static_cast<DG::PopUp&>(Item(id)).GetItemText(entry); }
  bool Checked(short id) { return static_cast<DG::CheckItem&>(Item(id)).IsChecked(); }
  static DG::ItemRef On(short id) { return DG::ItemRef::OnPage(kTab, 1, id); }
  void Set(short id, double v) { DG::User::SetValue(*palette, On(id), v); }
  void Check(short id, bool on) { DG::User::Check(*palette, On(id), on); }
  void Click(short id) { DG::User::Click(*palette, On(id)); }
  // As the dispatcher tells the page when the host's selection changes.
  void Select(const std::vector<API_Guid>& guids) {
    Host().UserSelect(guids);
    if (auto* events = dynamic_cast<kl::IAcadElemNotifyEvents*>(palette->CurrentPage()))
      events->OnSelectionChanged(nullptr, nullptr);
  }
  API_Guid Plank(double x, double y, double angle = 0) {
    return Test().Create(SpHost::MakeObject(timber, {x, y}, angle, 0.045, 0.095, 0));
  }
  static Int32 IBeamDialog() { return EnvOwn().LangRecord().strBase + kIBeamDlgRes; }
};

// --- adjust planks ----------------------------------------------------------------------------------

TEST_F(JoinPages, AdjustSettingsSurviveAPageSwitchAndTheClose) {
  Open<CFrameJoinSideTool>(5);
  EXPECT_EQ(Entry(29), 3) << "a fresh end shape 0 is shown as removing old cuttings";
  EXPECT_EQ(EntryText(29, 3), "Angled remove old cuttings");
  EXPECT_EQ(EntryText(18, 2), "Center only");
  EXPECT_EQ(Entry(23), 2) << "text position X: center";
  EXPECT_EQ(EntryText(15, 1), "Cut to operator");
  Set(13, 0.004);
  Set(15, 4);
  Set(29, 5);
  Check(16, true);
  Set(18, 2);
  Set(33, 3);
  DG::User::SetText(*palette, On(20), "<ID> <L>");
  Set(23, 3);
  Set(25, 1);
  Set(27, 2.5);
  Check(30, true);
  Check(34, true);
  Check(11, false);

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
  ASSERT_TRUE(ReadJoinSideSettings(stored));
  EXPECT_EQ(stored.ToBytes(), expected.ToBytes());

  Open<CFrameJoinSideTool>(5);
  EXPECT_EQ(Value(13), 0.004);
  EXPECT_EQ(Entry(15), 4);
  EXPECT_EQ(Entry(29), 5);
  EXPECT_EQ(Entry(33), 1) << "a refresh puts the target surface back on Top";
  EXPECT_EQ(Item(20).GetText(), "<ID> <L>");
  EXPECT_FALSE(Checked(11));
  EXPECT_FALSE(Item(13).IsEnabled());
  Set(27, 3);
  Reopen();
  ASSERT_NE(dynamic_cast<CFrameJoinSideTool*>(palette->CurrentPage()), nullptr) << "the remembered page";
  EXPECT_EQ(Value(27), 3) << "stored when the palette closed";
  EXPECT_EQ(Entry(25), 1);
}

TEST_F(JoinPages, AdjustItemStatesAndARunOnEveryStructuralElement) {
  RecordAdjust();
  const API_Guid a = Plank(0, 0), b = Plank(1, -1, kPi / 2);
  Open<CFrameJoinSideTool>(5);
  for (short id : {13, 15, 29}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  for (short id : {18, 20, 23, 25, 27, 30, 33, 34}) EXPECT_FALSE(Item(id).IsEnabled()) << "marking off: " << id;
  Check(11, false);
  for (short id : {13, 15, 29}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  Check(11, true);
  Check(16, true);
  for (short id : {18, 20, 23, 25, 27, 30, 33, 34}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  EXPECT_EQ(Item(4).GetText(), "Not selected - searching all Frame planks intersecting targets");

  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Click(9);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Please select targets with ArchiCAD selection tool")
      << "every structural element as operator, but no target";
  EXPECT_FALSE(adjust.has_value());

  Select({a});
  EXPECT_EQ(Item(1).GetText(), "ArchiCAD selection(1 elements)");
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  ASSERT_TRUE(adjust.has_value()) << LogText();
  EXPECT_EQ(adjust->joint.type, 1000);
  EXPECT_EQ(adjust->marks.domark, 1) << "marking on the first surface";
  EXPECT_FALSE(cutPlane.has_value());
  EXPECT_EQ(Item(4).GetText(), "Picked all elements (1 pcs)") << "the other plank";
  EXPECT_EQ(Item(1).GetText(), "Picked selected elements (1 pcs)");
  EXPECT_EQ(Item(10).GetText().rfind("Adjusted ", 0), 0u) << Item(10).GetText();
  (void)b;
}

TEST_F(JoinPages, APickedPlaneReplacesTheOperatorsUntilOperatorsArePickedAgain) {
  RecordAdjust();
  const API_Guid a = Plank(0, 0), b = Plank(1, -1, kPi / 2);
  auto& page = Open<CFrameJoinSideTool>(5);
  page.planePicker = [](std::array<double, 4>& plane) {
    plane = {0, 0, 1, -0.05};
    return true;
  };
  Select({b});
  Click(2);
  EXPECT_EQ(Item(4).GetText(), "1 elements");
  EXPECT_TRUE(Item(3).IsEnabled());

  Click(31);
  EXPECT_EQ(Item(10).GetText(), "Only 3D-window supported");
  EXPECT_EQ(Item(4).GetText(), "1 elements") << "nothing changed";
  Host().MutableDb().windowType = HostDatabaseType::ThreeD;
  Click(31);
  EXPECT_EQ(page.Plane(), (std::array<double, 4>{0, 0, 1, -0.05}));
  EXPECT_EQ(Item(4).GetText(), "Not selected and drawing plane exists - using it");
  EXPECT_FALSE(Item(3).IsEnabled()) << "the operators were emptied";
  EXPECT_EQ(EntryText(15, 1), "Cut and remove part above drawing plane");
  EXPECT_EQ(InteractiveInputFlag(), 0);

  Host().MutableDb().windowType = HostDatabaseType::FloorPlan;
  Select({a});
  Click(9);
  ASSERT_TRUE(cutPlane.has_value()) << LogText();
  EXPECT_EQ(cutPlane->d, -0.05);

  Select({b});
  Click(2);
  EXPECT_EQ(EntryText(15, 1), "Cut to operator") << "operators win over the plane";
  Select({a});
  Click(9);
  EXPECT_FALSE(cutPlane.has_value());
}

TEST_F(JoinPages, TheMarqueeIsKeptByThePageAndShownAgain) {
  Open<CFrameGroTool>(8);
  EXPECT_FALSE(Item(6).IsEnabled());
  EXPECT_EQ(Item(6).GetText(), "Empty");
  Click(5);
  EXPECT_FALSE(Item(6).IsEnabled()) << "no marquee in the host";
  Host().MutableDb().marqueeType = HostSelType::MarqueeHorBox;
  Host().MutableDb().marquee = {{0, 0}, {1, 1}, {3, 1}, {3, 4}, {1, 4}, {1, 1}};
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '2', DG::Key::Alt));
  EXPECT_TRUE(Item(6).IsEnabled());
  EXPECT_EQ(Item(6).GetText(), "Show");
  ASSERT_EQ(HostSelectionClear(), NoError);
  Host().MutableDb().marqueeType = HostSelType::Empty;
  Host().MutableDb().marquee.clear();
  Click(6);
  EXPECT_EQ(Host().Db().marqueeType, HostSelType::MarqueeHorBox);
  EXPECT_EQ(Host().Db().marquee.size(), 6u);
}

// --- join to side -----------------------------------------------------------------------------------

TEST_F(JoinPages, JoinToSideShowsTheTypesItemsAndPresetsAndKeepsItsValues) {
  LoadBlocks(R"(<sparvik><materials/><settings><mortisetenon len="0.05" bordertop="0.02"/>
<dovetail len="0.04"/><balkhiddenjoints><shoe id="S1" name="Shoe 90"/><shoe id="S3" name="Shoe 140"/>
</balkhiddenjoints></settings></sparvik>)");
  Open<CFrameJoinToSideTool>(6);
  EXPECT_EQ(EntryText(10, 4), "Balk wedge");
  EXPECT_EQ(EntryText(31, 2), "Shoe 140");
  EXPECT_EQ(Item(17).GetText(), "Border sides:");
  EXPECT_FALSE(Item(31).IsVisible());

  Set(10, 3);  // hidden shoe
  EXPECT_TRUE(Item(31).IsVisible());
  for (short id : {11, 12, 28, 29}) EXPECT_FALSE(Item(id).IsVisible()) << id;
  Set(31, 2);
  EXPECT_EQ(JoinToSideItemsFrom(ReadJoinToSideShown()).shoeId, "S3");

  Set(10, 2);  // dovetail: its preset
  EXPECT_EQ(Value(12), 0.04);
  EXPECT_EQ(Item(17).GetText(), "Dovetail width:");
  Set(10, 4);  // balk wedge: no preset, the values stay
  EXPECT_EQ(Value(12), 0.04);
  for (short id : {21, 22, 27, 28}) EXPECT_FALSE(Item(id).IsVisible()) << id;
  EXPECT_TRUE(Item(20).IsVisible());
  Set(10, 1);
  EXPECT_EQ(Value(12), 0.05);
  EXPECT_EQ(Value(14), 0.02);
  Check(29, true);
  for (short id : {12, 18, 28}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  EXPECT_THROW(Set(12, 0.1), DG::ScriptError);
  Check(29, false);
  Set(12, 0.07);
  Set(28, 10);

  palette->SelectPage(7);
  Open<CFrameJoinToSideTool>(6);
  EXPECT_EQ(Value(12), 0.07);
  EXPECT_NEAR(Value(28), 10, 1e-9);
  EXPECT_NEAR(ReadJoinToSideShown().angle, 10 * kPi / 180, 1e-12) << "stored in radians";
  EXPECT_EQ(Entry(31), 2) << "the shoe was kept through the presets";
}

TEST_F(JoinPages, JoinToSideRunsABalkWedgeWithItsOwnTopBorder) {
  RecordAdjust();
  const API_Guid a = Plank(0, 0), b = Plank(1, -1, kPi / 2);
  Open<CFrameJoinToSideTool>(6);
  Set(10, 4);
  Set(14, 0);
  Set(18, 0.06);
  Select({b});
  Click(2);
  Select({a});
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  ASSERT_TRUE(adjust.has_value()) << LogText();
  EXPECT_EQ(adjust->joint.type, kJointBalkWedge);
  EXPECT_EQ(adjust->joint.bordertop, -0.04);
  EXPECT_EQ(adjust->joint.bottomwidth, 0.06);
  EXPECT_EQ(adjust->joint.tenonusewidth, 1);
  EXPECT_EQ(Item(4).GetText(), "1 elements");
  EXPECT_EQ(Item(34).GetText().rfind("Male joints ", 0), 0u) << Item(34).GetText();
}

// --- balk joints -------------------------------------------------------------------------------------

TEST_F(JoinPages, BalkPageStatesDefaultsAndSettings) {
  LoadBlocks(R"(<sparvik><materials/><settings><balkborder bordertop="0.07"/></settings></sparvik>)");
  Open<CFrameJoinBalkTool>(7);
  EXPECT_TRUE(Checked(25)) << "a fresh page takes the material's values";
  for (short id : {12, 18, 20, 24}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  EXPECT_TRUE(Item(30).IsEnabled());
  Select({Plank(0, 0)});
  EXPECT_EQ(Value(12), 0.07) << "the general preset for a plank without a material";

  Check(25, false);
  for (short id : {12, 18, 20, 24}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  Set(10, 2);  // balk intact
  for (short id : {12, 14, 16, 18}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  for (short id : {20, 22, 24}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  Set(10, 1);
  Set(18, 0.05);
  Set(24, 0.003);
  Check(28, true);
  Set(30, 0.04);

  palette->SelectPage(8);
  const CFrameBalkToolPage stored = RefreshBalkPage();
  EXPECT_FALSE(stored.materialDefaults);
  EXPECT_EQ(stored.oversizeLength, 0.05);
  EXPECT_TRUE(stored.search);
  Open<CFrameJoinBalkTool>(7);
  EXPECT_FALSE(Checked(25));
  EXPECT_EQ(Value(12), 0.07);
  EXPECT_EQ(Value(24), 0.003);
  EXPECT_EQ(Value(30), 0.04);
  Set(20, 0.002);
  Reopen();
  EXPECT_EQ(Value(20), 0.002) << "stored when the palette closed";
}

TEST_F(JoinPages, BalkJointsRunFromThePageInOneStep) {
  const API_Guid balk = Plank(0, 0);
  Plank(1, -1, kPi / 2);
  Open<CFrameJoinBalkTool>(7);
  Check(25, false);
  Set(12, 0.01);
  Set(18, 0.05);
  const std::size_t steps = Host().UndoDepth();
  Select({balk});
  Click(8);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(Item(26).GetText().rfind("Male joints 1,", 0), 0u) << Item(26).GetText();
  {
    // The page's values reached the balk: a narrowing as long as the joint plus twice "Oversize length:".
    CFrameOpEnv env;
    CFrameMcList& mcs = GetPlankX(balk, true)->GetMcList();
    const CFrameMcBase* narrowing = nullptr;
    for (std::size_t i = 0; i < mcs.Count(); ++i)
      if (mcs.At(i).TypeCode() == 401) narrowing = &mcs.At(i);
    ASSERT_NE(narrowing, nullptr);
    EXPECT_NEAR(narrowing->par[2], 0.045 + 2 * 0.05, 1e-6);
    EXPECT_NEAR(narrowing->par[3], 0.01, 1e-9) << "cut top";
  }
  EXPECT_EQ(Item(4).GetText(), "Not selected - searching all Frame planks intersecting targets")
      << "the page's operator list stays empty";

  Select({});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Click(8);
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "Please select targets with ArchiCAD selection tool")
      << "the operators alone are no work";
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
}

// --- grooves and I-beam grooves ---------------------------------------------------------------------

TEST_F(JoinPages, GroovePageItemsFollowTheRadiosAndTheRightBox) {
  CFrameGroToolSettings stored;
  stored.byOversize = true;
  stored.targetSurface = 3;
  stored.grooveType = 2;
  stored.left = 0.003;
  stored.right = 0.009;
  WriteGrooveToolSettings(stored);
  Open<CFrameGroTool>(8);
  EXPECT_EQ(Entry(39), 1);
  EXPECT_EQ(EntryText(39, 1), "Automatic");
  EXPECT_EQ(EntryText(39, 7), "End");
  EXPECT_EQ(Entry(41), 1);
  EXPECT_EQ(EntryText(41, 3), "Drip groove");
  EXPECT_FALSE(Item(37).IsEnabled()) << "\"R:\" off";
  EXPECT_EQ(Value(37), 0.003) << "the right follows the left";
  Set(14, 0.004);
  EXPECT_EQ(Value(37), 0.004);
  for (short id : {17, 19}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  Check(36, true);
  Set(37, 0.008);
  Set(39, 4);
  Set(41, 2);

  Click(15);  // force dimensions
  for (short id : {10, 12, 14, 30, 36, 37}) EXPECT_FALSE(Item(id).IsEnabled()) << id;
  for (short id : {17, 19, 35}) EXPECT_TRUE(Item(id).IsEnabled()) << id;
  Set(17, 0.1);

  Reopen();
  const CFrameGroToolSettings back = ReadGrooveToolSettings();
  EXPECT_FALSE(back.byOversize);
  EXPECT_EQ(back.left, 0.004);
  EXPECT_EQ(back.Right(), 0.008);
  EXPECT_EQ(back.width, 0.1);
  EXPECT_EQ(back.targetSurface, 3);
  EXPECT_EQ(back.grooveType, 1);
  EXPECT_EQ(Entry(39), 1) << "shown as Automatic again";
  EXPECT_TRUE(Item(17).IsEnabled());
  EXPECT_EQ(Value(37), 0.008);
}

TEST_F(JoinPages, GroovesAndIBeamGroovesFromThePage) {
  Plank(0, 0);
  const API_Guid male = Plank(1, -1, kPi / 2);
  Open<CFrameGroTool>(8);
  Select({male});
  const std::size_t steps = Host().UndoDepth();

  DG::ScriptedUser::Answer(IBeamDialog()).Cancel();
  Click(42);
  EXPECT_EQ(Host().UndoDepth(), steps) << "cancelled: nothing runs";
  EXPECT_EQ(Item(29).GetText(), "");

  bool followed = false;
  DG::ScriptedUser::Answer(IBeamDialog())
      .SetValue(4, 0.002)
      .SetValue(8, 0.003)
      .Do("the right follows the left",
          [&](DG::ModalDialog& d) {
            followed = !d.GetItem(10)->IsEnabled() && static_cast<DG::RealEdit*>(d.GetItem(10))->GetValue() == 0.003;
          })
      .Check(9, true)
      .SetValue(10, 0.004)
      .SetValue(26, 0.001)
      .Click(1);
  Click(42);
  EXPECT_TRUE(followed);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(Item(29).GetText().rfind("Male joints ", 0), 0u) << Item(29).GetText();
  const CFrameGroToolSettings s = ReadGrooveToolSettings();
  EXPECT_EQ(s.parts[CFrameGroToolSettings::kTopPart].top, 0.002);
  EXPECT_EQ(s.parts[CFrameGroToolSettings::kTopPart].Right(), 0.004);
  EXPECT_EQ(s.parts[CFrameGroToolSettings::kBottomPart].left, 0.001);
  EXPECT_EQ(s.parts[CFrameGroToolSettings::kBottomPart].Right(), 0.001);
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
  ASSERT_EQ(Host().Undo(), NoError);

  Item(29).SetText("");
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '3', DG::Key::Alt));
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  EXPECT_EQ(Item(29).GetText().rfind("Male joints ", 0), 0u) << Item(29).GetText();
}

}  // namespace
