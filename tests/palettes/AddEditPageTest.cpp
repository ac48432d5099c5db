// The add-and-edit page driven by the scripted user: what it shows for a selected
// plank, which controls it enables, and the commands of its buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Core/Lifecycle.hpp"
#include "Plank/PlankProfile.hpp"
#include "DG/ScriptError.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "DG/UserControl.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Palettes/AddEditTool.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Palettes/RenumDlg.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/PointInput.hpp"
#include "TimberFixture.hpp"

namespace {

// The page's angle edits take degrees, while the checks work in radians: an entry of 30 is
// compared with the sine of kPi / 6, which is 0.5.
constexpr double kPi = 3.14159265358979323846;
// Passed to ItemRef::OnPage wherever a test addresses an item of the page through the palette.
constexpr short kTab = 12;
using I = CFrameAddEditTool;  // the page's item ids

// Each test gets an open palette with the add-and-edit page in front. State is read straight from
// the page's items, but input goes through DG::User on the palette, so a test can only do what a
// user could: setting a disabled item throws DG::ScriptError.
struct AddEditPage : coretest::TimberFixture {
  // The order matters: the base fixture provides the settings whose services the palettes are
  // installed with, and the palette must be toggled on before its current page can be fetched. A
  // failed ASSERT here keeps the test body from running, so tests use page without checking it.
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    InstallPaletteSet(Settings().Services());
    ASSERT_EQ(LogsNotify().Install(), NoError);
    ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
    palette = GetPlankPalette();
    page = dynamic_cast<CFrameAddEditTool*>(palette->CurrentPage());
    ASSERT_NE(page, nullptr);
  }
  DG::Item& Item(short id) { return *page->GetItem(id); }
  // The cast is unchecked, so the id must belong to a real-number edit.
  double Value(short id) { return static_cast<DG::RealEdit&>(Item(id)).GetValue(); }
  void Set(short id, double v) { DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, id), v); }
  void Click(short id) { DG::User::Click(*palette, DG::ItemRef::OnPage(kTab, 1, id)); }
  // Changing the host's selection does not by itself refresh the page here, hence the explicit
  // SelectionChanged. Tests whose code under test reads the host's selection directly call
  // UserSelect alone.
  void Select(const std::vector<API_Guid>& guids) {
    Host().UserSelect(guids);
    page->SelectionChanged();  // as the dispatcher does when the host tells it
  }
  // Reads the plank anew on each call, so call it again after an edit; a frame fetched earlier is
  // a copy and keeps the old geometry. The guid must be a plank's, since the result of GetPlankX
  // is dereferenced unchecked.
  static CFramePlankFrame FrameOf(const API_Guid& guid) {
    CFrameOpEnv env;
    CFramePlankFrame f;
    GetPlankX(guid, true)->GetBottomLine3D(f);
    return f;
  }
  CFrameToolPalette* palette = nullptr;
  CFrameAddEditTool* page = nullptr;
};

TEST_F(AddEditPage, ASelectedPlankFillsThePageAndEditsApplyAtOnce) {
  EXPECT_TRUE(Item(I::kAdd).IsEnabled()) << "Add with nothing selected";
  EXPECT_EQ(Item(I::kTop).GetText(), "No AC-selection - new plank will be added.");
  const API_Guid a = Place(0, {0, 0});
  Select({a});
  EXPECT_FALSE(Item(I::kAdd).IsEnabled()) << "no Add while editing";
  // rfind with position 0 can match only at the start, so this is a "begins with" test that leaves
  // the length after "L=" open.
  EXPECT_EQ(Item(I::kTop).GetText().rfind("Editing selected planks. L=", 0), 0u);
  EXPECT_NEAR(Value(I::kLength), 2.0, 1e-9) << "the plank's length";
  EXPECT_NEAR(Value(I::kTilt), 0, 1e-9);

  // The plank has no base type: the type id is not forced, the material's sizes hold.
  // The type popup's tool tip names the chosen material: by its id alone when it has
  // no other name.
  DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kType), 2);  // C24-45x95
  EXPECT_EQ(DG::User::HoverTooltip(*palette, DG::ItemRef::OnPage(kTab, 1, I::kType)), "C24-45x95");
  DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kType), 1);  // C24 45x145
  EXPECT_EQ(DG::User::HoverTooltip(*palette, DG::ItemRef::OnPage(kTab, 1, I::kType)), "C24 45x145 (C24-45x145)");
  EXPECT_FALSE(Item(I::kWidth).IsEnabled());
  EXPECT_THROW(Set(I::kWidth, 0.2), DG::ScriptError) << "a disabled width cannot be edited";
  // The second entry was chosen first and then the first one, so the height must follow the last
  // choice: 45x145 gives 0.145 m.
  EXPECT_NEAR(FrameOf(a).H, 0.145, 1e-9) << "the plank took the type";

  DG::User::Check(*palette, DG::ItemRef::OnPage(kTab, 1, I::kForceId), true);
  EXPECT_TRUE(Item(I::kWidth).IsEnabled()) << "forced: the sizes are free";
  Set(I::kHeight, 0.3);
  EXPECT_NEAR(FrameOf(a).H, 0.3, 1e-9);
  // X is the plank's lengthwise direction with unit length, so its z part is the sine of the tilt:
  // 30 degrees gives 0.5.
  Set(I::kTilt, 30);
  CFramePlankFrame f = FrameOf(a);
  EXPECT_NEAR(f.X.z, std::sin(kPi / 6), 1e-9) << "tilt relative to the horizontal plane";
  Set(I::kRotation, 90);
  f = FrameOf(a);
  EXPECT_NEAR(f.X.z, std::sin(kPi / 6), 1e-9) << "rotation keeps the tilt";
  double tilt = 0, rotation = 0;
  // The tilt is measured against the up vector passed in, and both angles come back in radians, so
  // the 90 typed above reads as kPi / 2.
  ASSERT_TRUE(ReadTiltRotation(f, {0, 0, 1}, tilt, rotation));
  EXPECT_NEAR(rotation, kPi / 2, 1e-9);
}

TEST_F(AddEditPage, ALongUsageIsCutAndLogged) {
  // 255 characters is the longest text kept whole. The settings are then read from the
  // configuration, which shows that the page stored the edit there.
  DG::User::SetText(*palette, DG::ItemRef::OnPage(kTab, 1, I::kUsage), std::string(255, 'u'));
  CFrameAddEditSettings s;
  s.Read(Settings().Config());
  EXPECT_EQ(std::string(s.Text(Tbae::kUsage)), std::string(255, 'u'));
  // Checked before the longer text is tried, because the log is cumulative and would hold the
  // message afterwards.
  EXPECT_EQ(LogText().find("ID is too long"), std::string::npos);
  // One character more is cut back to 255 and logged; the call goes directly to the settings, not
  // through the page's edit.
  s.SetUsage(Settings().Services(), std::string(256, 'v'));
  EXPECT_EQ(std::string(s.Text(Tbae::kUsage)), std::string(255, 'v'));
  EXPECT_NE(LogText().find("ID is too long after conversion to Unicode (is now 256, max is 256)"), std::string::npos);
}

TEST_F(AddEditPage, PickingBeginOfOnePlankSetsThePlaneAndClearsTheSelection) {
  const API_Guid a = Place(0, {0, 0});
  Select({a});
  EXPECT_FALSE(Item(I::kReset).IsEnabled());
  DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kPickChoice), 5);  // Begin
  Click(I::kPick);
  ASSERT_TRUE(Settings().IsDrawingPlaneSet());
  // The plane is four numbers, the normal followed by the offset. The plank runs along x, so the
  // normal of its end is x; the absolute value accepts either direction.
  EXPECT_NEAR(std::fabs(Settings().DrawingPlane()[0]), 1, 1e-9) << "the begin end's plane";
  EXPECT_TRUE(Host().Db().selection.empty());
  EXPECT_TRUE(Item(I::kAdd).IsEnabled()) << "the next Add makes a new plank";
  // The plane is set, yet the page treats it differently from a sloping one: Reset stays disabled
  // and the level reference stays shown.
  EXPECT_FALSE(Item(I::kReset).IsEnabled()) << "a vertical plane is no drawing plane";
  EXPECT_TRUE(Item(I::kLevelRef).IsShown());
  EXPECT_EQ(Item(I::kStatus).GetText().rfind("Plane angle 90.00", 0), 0u);
}

TEST_F(AddEditPage, ThreeClickPlaneNeedsNoSelectionAndResetClearsIt) {
  EXPECT_FALSE(Item(I::kPick).IsEnabled());
  DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kPickChoice), 7);
  EXPECT_TRUE(Item(I::kPick).IsEnabled());
  // A unit normal (0.25 + 0.75 = 1) leaning 30 degrees from vertical, with offset 0, so the plane
  // passes through the origin.
  Settings().SetDrawingPlane(std::array<double, 4>{0, -0.5, std::sqrt(0.75), 0}.data());
  // The plane was put into the settings behind the page's back, so the page has to be told to
  // bring its controls up to date.
  page->UpdateState(false);
  EXPECT_TRUE(Item(I::kReset).IsEnabled());
  EXPECT_FALSE(Item(I::kLevelRef).IsVisible()) << "levels are relative to the plane";
  EXPECT_EQ(Item(I::kLevelLabel).GetText().rfind("Level is perpendicular to drawing plane", 0), 0u);
  Click(I::kReset);
  EXPECT_FALSE(Settings().IsDrawingPlaneSet());
  EXPECT_EQ(Item(I::kStatus).GetText(), "Drawing plane cleared");
  EXPECT_TRUE(Item(I::kLevelRef).IsVisible());
  EXPECT_EQ(Item(I::kLevelLabel).GetText(), "Level relative to:");
}

TEST_F(AddEditPage, AThreeClickPlaneOnASlopeBecomesTheDrawingPlane) {
  DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kPickChoice), 7);
  const double t = std::tan(kPi / 6);
  // Clicks are queued before the button is pressed because the pick consumes them while it runs.
  // The edges (4, 0, 0) and (0, 2, 2t) have the cross product (0, -8t, 8), which normalises to (0,
  // -sin 30, cos 30).
  SpSystem::QueueClick(0, 0, 0);
  SpSystem::QueueClick(4, 0, 0);
  SpSystem::QueueClick(0, 2, 2 * t);
  Click(I::kPick);
  ASSERT_TRUE(Settings().IsDrawingPlaneSet());
  const double* plane = Settings().DrawingPlane();
  EXPECT_NEAR(plane[2], std::cos(kPi / 6), 1e-9) << "normal up";
  EXPECT_NEAR(plane[1], -std::sin(kPi / 6), 1e-9);
  // The normal is shown with one decimal: -0.5 stays and 0.866 becomes 0.9.
  EXPECT_EQ(Item(I::kStatus).GetText().rfind("Plane angle 30.00 xyz: 0.0 -0.5 0.9", 0), 0u) << Item(I::kStatus).GetText();
  EXPECT_TRUE(Item(I::kReset).IsEnabled());
  EXPECT_FALSE(Item(I::kLevelRef).IsVisible());
  EXPECT_NE(palette->GetTitle().find("Drawing plane on"), std::string::npos);

  // A rafter up the slope from two clicks, standing on the plane.
  DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kType), 1);
  // These clicks give only x and y; the height comes from the drawing plane, z = y * t, so the end
  // at y = 2 lies at about 1.155.
  SpSystem::QueueClick(1, 0);
  SpSystem::QueueClick(1, 2);
  Click(I::kAdd);
  const std::vector<API_Guid> objects = Host().Db().ElementGuids(HostElemType::Object);
  ASSERT_EQ(objects.size(), 1u);
  const CFramePlankFrame f = FrameOf(objects[0]);
  EXPECT_NEAR(f.S.z, 0, 1e-6);
  EXPECT_NEAR(f.E.z, 2 * t, 1e-6);
  // Both vectors have unit length, so a dot product of 1 means the plank's Z axis points along the
  // plane's normal.
  EXPECT_NEAR(f.Z.Dot({0, -std::sin(kPi / 6), std::cos(kPi / 6)}), 1, 1e-9);
}

TEST_F(AddEditPage, TheHostFillsTheLayerControlAndALayerChosenMovesTheSelectedPlank) {
  Int32 rafters = 0;
  // The layer must exist before Select, which is what refills the control.
  ASSERT_EQ(kl::GetOrCreateLayer("Rafters", rafters), NoError);
  const API_Guid a = Place(0, {0, 0});
  Select({a});  // the page sets the control up again with the plank's layer
  auto& layers = static_cast<DG::UserControl&>(Item(I::kLayer));
  std::vector<std::pair<Int32, std::string>> listed, expected;
  for (const DG::UserControl::Entry& e : layers.GetEntries()) listed.emplace_back(e.value, e.text);
  for (const SpHost::Attribute& l : Host().Db().Attributes(HostAttrType::Layer))
    expected.emplace_back(l.rec.header.index, l.rec.header.name);
  EXPECT_EQ(listed, expected) << "every layer of the project, value = its index";
  // Guards the comparison above, which would also hold if both lists lacked the new layer.
  ASSERT_NE(std::find(listed.begin(), listed.end(), std::make_pair(rafters, std::string("Rafters"))), listed.end());

  Set(I::kLayer, rafters);
  EXPECT_EQ(Host().Db().Find(a)->rec.header().layer, rafters);
  CFrameAddEditSettings s;
  s.Read(Settings().Config());
  EXPECT_STREQ(s.Text(Tbae::kLayer), "Rafters") << "the next plank goes there too";
  // The value is past the end of the project's layers, so the control has no entry for it.
  EXPECT_THROW(Set(I::kLayer, Int32(expected.size()) + 5), DG::ScriptError) << "no such layer to choose";
}

TEST_F(AddEditPage, AClickedSurfaceIsTheDrawingPlaneIn3DOnly) {
  DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kPickChoice), 8);  // Click plane in 3D
  Click(I::kPick);
  EXPECT_EQ(Item(I::kStatus).GetText(), "Only 3D-window supported");
  EXPECT_FALSE(Settings().IsDrawingPlaneSet());
  // The refusal comes before any input is requested; no click was queued for this attempt.
  EXPECT_EQ(SpSystem::InputLog().size(), 0u) << "not asked in the floor plan";

  Host().MutableDb().windowType = HostDatabaseType::ThreeD;
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, true);  // the normal swapped points down...
  // The first three numbers are the clicked point, the last three the surface normal, here a slope
  // of 30 degrees.
  SpSystem::QueueSurfaceClick({2, 1, 1.5, 0, -0.5, std::sqrt(0.75)});
  Click(I::kPick);
  // Released at once so that the key does not stay held for later steps.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, false);
  ASSERT_TRUE(Settings().IsDrawingPlaneSet());
  const double* plane = Settings().DrawingPlane();
  EXPECT_NEAR(plane[2], std::sqrt(0.75), 1e-9) << "...and the drawing plane's normal points up";
  EXPECT_NEAR(plane[1], -0.5, 1e-9);
  // The plane equation at the point (2, 1, 1.5); the x term is left out because the normal has no
  // x part. The offset comes to 0.5 - 1.299 = -0.799.
  EXPECT_NEAR(plane[1] * 1 + plane[2] * 1.5 + plane[3], 0, 1e-9) << "through the clicked point";
  EXPECT_EQ(Item(I::kStatus).GetText().rfind("Plane angle 30.00", 0), 0u) << Item(I::kStatus).GetText();
}

TEST_F(AddEditPage, TheLevelFollowsTheAnchor) {
  const API_Guid a = Place(0, {0, 0});
  Select({a});
  EXPECT_NEAR(Value(I::kLevel), 0, 1e-9) << "bottom centre at the end";
  Set(I::kAnchor, 2);  // top centre
  // The plank has not moved: the level now reads at its top, one plank height of 0.095 above the
  // bottom.
  EXPECT_NEAR(Value(I::kLevel), 0.095, 1e-9);
  Set(I::kLevel, 1.0);
  // Back to bottom centre. Setting the level moved the top to 1.0, so the bottom reads 0.905.
  Set(I::kAnchor, 8);
  EXPECT_NEAR(Value(I::kLevel), 1.0 - 0.095, 1e-9) << "the top went to 1.0";
}

TEST_F(AddEditPage, ToolsOfLaterPartsSayTheyAreNotAvailable) {
  DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kSpecial), 2);  // Rafter endings
  EXPECT_EQ(Item(I::kStatus).GetText(), "not available");
  // The popup falls back to its first entry, so the same tool can be chosen again.
  EXPECT_EQ(static_cast<DG::PopUp&>(Item(I::kSpecial)).GetSelectedItem(), 1);
}

TEST_F(AddEditPage, TheShapeEntriesPickSetAndClearTheProfiles) {
  auto& special = static_cast<DG::PopUp&>(Item(I::kSpecial));
  short pick = 0;
  // Popup entries count from 1, so the loop includes the last index and 0 can stand for "not
  // found". The entry is looked up by text, so entries added before it do not break the test.
  for (short i = 1; i <= special.GetItemCount(); ++i)
    if (special.GetItemText(i) == "Pick from fill") pick = i;
  ASSERT_GT(pick, 0);
  // k counts from the pick entry itself: run(1) picks, run(5) selects the entry four places
  // further down.
  const auto run = [&](short k) { DG::User::SetValue(*palette, DG::ItemRef::OnPage(kTab, 1, I::kSpecial), pick + k - 1); };
  // An empty polygon counts as no profile, so this is false both when the parameter cannot be read
  // and when it has been cleared.
  const auto profile = [](const API_Guid& g, const char* name) {
    CFrameOpEnv env;
    CklgeoPoly poly;
    return GetGdlPolyParam(*GetPlankX(g, true), poly, name) && !poly.vertices.empty();
  };
  const API_Guid fill = Test().Create(SpHost::MakeHatch({{1, 1}, {1.3, 1}, {1.3, 1.05}}, 1));
  const API_Guid a = Place(0, {0, 0});
  Select({a});
  run(5);  // Mid set
  EXPECT_EQ(Item(I::kStatus).GetText(), "Please pick the shape first.");
  EXPECT_FALSE(profile(a, "iMatProfileXzMid"));
  // The selected element is still the plank, which is no source for a shape, so the pick is
  // refused.
  run(1);
  EXPECT_EQ(Item(I::kStatus).GetText(), "Please select a fill or other polygon based element from floor plan.");
  Select({fill});
  run(1);
  EXPECT_EQ(Item(I::kStatus).GetText(), "");
  // The picked shape outlives the change of selection, which is needed because the source fill and
  // the target plank are selected in turn.
  Select({a});
  run(5);
  EXPECT_TRUE(profile(a, "iMatProfileXzMid"));
  EXPECT_FALSE(profile(a, "iMatProfileXzBeg"));
  run(6);  // Mid clear
  EXPECT_FALSE(profile(a, "iMatProfileXzMid"));
  EXPECT_EQ(special.GetSelectedItem(), 1);
}

TEST_F(AddEditPage, HotKeysDumpTheFirstSelectedElement) {
  const API_Guid a = Place(0, {0, 0});
  // The page is not notified: the hot keys work from the host's selection.
  Host().UserSelect({a});
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '7', DG::Key::Alt));
  // A copy of the log taken before the second hot key, so the parameter checks see only what was
  // written up to here.
  const std::string params = LogText();
  EXPECT_NE(params.find("iWidth=0.0450"), std::string::npos);
  EXPECT_NE(params.find("iUsageId="), std::string::npos);
  EXPECT_NE(params.find("iMc\n  [1][1]=0.0000\t"), std::string::npos);
  EXPECT_TRUE(DG::User::PressHotKey(*palette, '8', DG::Key::Alt));
  EXPECT_NE(LogText().find("Plank guid=" + GS::Guid(a).ToString()), std::string::npos);
  EXPECT_NE(LogText().find("total 0 pcs"), std::string::npos);
}

TEST_F(AddEditPage, SwapReversesTheSelectedPlanks) {
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Click(I::kSwap);
  EXPECT_EQ(Item(I::kStatus).GetText(), "") << "nothing selected: no counts";
  const API_Guid a = Place(0, {0, 0}), b = Place(0, {0, 1});
  // The begin point is saved before the swap; afterwards the plank's end must lie on it.
  const FrameVec beginA = FrameOf(a).S;
  Select({a, b});
  Click(I::kSwap);
  EXPECT_EQ(Item(I::kStatus).GetText(), "Swapped 2, skipped 0");
  EXPECT_NEAR((FrameOf(a).E - beginA).Length(), 0, 1e-6);
}

TEST_F(AddEditPage, SwapIsAllOrNothing) {
  const API_Guid a = Place(0, {0, 0}), b = Place(0, {0, 1}), c = Place(0, {0, 2});
  Host().UserSelect({a, b, c});
  ASSERT_EQ(Host().Db().selection.size(), 3u);
  // The lambda reports success only when all three planks were swapped, so a partial swap counts
  // as failure. The counters are local, so each run starts from zero.
  Sweep([] {
    int swapped = 0, skipped = 0;
    SwapDirection(Settings().Services(), swapped, skipped, nullptr, true);
    return swapped == 3;
  });
}

}  // namespace

TEST_F(AddEditPage, GiveIdsNumbersTheStorysPlanksFromTheRenumberDialog) {
  const API_Guid a = Place(0, {0, 0}), b = Place(0, {0, 1});
  // The dialog opens inside the click on Give IDs, so its answers have to be scripted beforehand.
  // No plank is selected here.
  DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kRenumDlgRes)
      .SetText(CFrameRenumDlg::kStartId, "R-001")
      .Click(CFrameRenumDlg::kOk);
  Click(I::kGiveIds);
  std::string idA, idB;
  kl::GetElemInfoString(Record(a).header, idA);
  kl::GetElemInfoString(Record(b).header, idB);
  EXPECT_EQ(idA, "R-001");
  EXPECT_EQ(idB, "R-001") << "alike planks share their ID";
  // Two planks were numbered, but being alike they needed only one distinct ID.
  EXPECT_EQ(Item(I::kStatus).GetText(), "Gave ID to 2 elements, 1 different");
}
