/*
 * These tests place walls on chosen stories and layers, list them in a selection object and check
 * what running it does to the host: the selection, layers, current story, zoom and message boxes.
 * Answers to questions are queued before the call that asks them, because the box is raised and
 * answered inside that call. Host state outlives a single selection object, so loops that depend
 * on a starting state set it again in each round. Host refusals are produced by injected faults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "KeepersFixture.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using kl::CAcadElemSelect;
using keepers::kList;
using SpSystem::IDCANCEL;
using SpSystem::IDNO;
using SpSystem::IDOK;
using SpSystem::IDYES;

struct ElemSelect : keepers::Project {};

bool Contains(const std::vector<API_Guid>& v, const API_Guid& g) { return std::find(v.begin(), v.end(), g) != v.end(); }

// Counts the calls of the hook for added elements, which shows that a refused element never
// reaches it.
struct CountingSelect : CAcadElemSelect {
  using CAcadElemSelect::CAcadElemSelect;
  void OnAddElem(HostElementRecord) override { ++added; }
  int added = 0;
};

TEST_F(ElemSelect, EachElementIsListedOnce) {
  const API_Guid a = Wall(0, 1);
  CountingSelect select(kList, 0);
  EXPECT_TRUE(select.AddElemByGuid(a));
  EXPECT_FALSE(select.AddElemByGuid(a));
  // No element was created with this GUID, so adding it is refused just like a duplicate, and both
  // the list and the counter stay at 1.
  HostElementRecord unknown{};
  unknown.header.guid = GS::Guid::Parse("12345678-0000-0000-0000-000000000001");
  EXPECT_FALSE(select.AddElemByGuid(unknown.header.guid));
  EXPECT_EQ(select.Elements().size(), 1u);
  EXPECT_EQ(select.added, 1);
}

TEST_F(ElemSelect, HiddenLayerQuestionAnsweredYesNoAndCancel) {
  struct Case {
    Int32 answer;
    bool result;
    bool visibleSelected, hiddenSelected, layerStillHidden;
  };
  // Yes shows the layer and selects both walls, No selects only the visible one and leaves the
  // layer hidden, and Cancel selects nothing at all.
  for (const Case& c : {Case{IDYES, true, true, true, false}, Case{IDNO, true, true, false, true},
                        Case{IDCANCEL, false, false, false, true}}) {
    // The rounds share one project. Layer 3 is still hidden after the No round, so each round
    // first brings the boxes, the selection and the layer back to the same start.
    SpSystem::ClearMessageBoxes();
    Host().MutableDb().selection.clear();
    ShowLayer(3);
    const API_Guid visible = Wall(0, 1, 0.0);
    const API_Guid hidden = Wall(0, 3, 5.0);
    HideLayer(3);
    CAcadElemSelect select(kList, CAcadElemSelect::kAskHiddenLayers | CAcadElemSelect::kClearSelection);
    ASSERT_TRUE(select.AddElemByGuid(visible));
    ASSERT_TRUE(select.AddElemByGuid(hidden));
    SpSystem::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(select.Select(), c.result) << c.answer;
    // The texts are nested: message 1 wraps the name of layer 3, and message 4 wraps the result.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ask[hidden[Timber]]"}) << c.answer;
    EXPECT_EQ(Contains(Selected(), visible), c.visibleSelected) << c.answer;
    EXPECT_EQ(Contains(Selected(), hidden), c.hiddenSelected) << c.answer;
    EXPECT_EQ(LayerHidden(3), c.layerStillHidden) << c.answer;
  }
}

TEST_F(ElemSelect, ALayerTheHostWillNotShowIsListedAndTheUserMayGoOn) {
  const API_Guid a = Wall(0, 2);
  HideLayer(2);
  // The layer can only be shown by changing its attribute, so this fault makes that step fail. It
  // is set once and holds for both rounds and for the silent run below.
  Host().FailFunction(HostAPI::Slot::HostAttributeModify, APIERR_GENERAL);
  // Cancel has to come first. Nothing clears the selection between the rounds, so a wall selected
  // by the OK round would still be there when Cancel is checked.
  for (Int32 answer : {IDCANCEL, IDOK}) {
    SpSystem::ClearMessageBoxes();
    CAcadElemSelect select(kList, CAcadElemSelect::kShowHiddenLayers);
    ASSERT_TRUE(select.AddElemByGuid(a));
    SpSystem::QueueMessageBoxAnswer(answer);
    EXPECT_EQ(select.Select(), answer == IDOK);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"continue[failed[Structure]]"});
    EXPECT_EQ(Contains(Selected(), a), answer == IDOK);
  }
  // Silent: no question, the selection goes on.
  SpSystem::ClearMessageBoxes();
  CAcadElemSelect silent(kList, CAcadElemSelect::kShowHiddenLayers | CAcadElemSelect::kSilent);
  ASSERT_TRUE(silent.AddElemByGuid(a));
  EXPECT_TRUE(silent.Select());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ElemSelect, SeveralStoriesQuestionPicksTheLowest) {
  struct Case {
    Int32 answer;
    bool result;
    bool upperSelected;
  };
  // Yes keeps only the wall on the lowest story, while No selects both. Either way story 0 becomes
  // current; Cancel leaves story 1 current and selects nothing.
  for (const Case& c : {Case{IDYES, true, false}, Case{IDNO, true, true}, Case{IDCANCEL, false, false}}) {
    SpSystem::ClearMessageBoxes();
    Host().MutableDb().selection.clear();
    // Story 1 holds neither wall, so a move to story 0 can be told apart from no change.
    Host().MutableDb().currentStory = 1;
    const API_Guid upper = Wall(2, 1, 0.0);
    const API_Guid ground = Wall(0, 1, 5.0);
    CAcadElemSelect select(kList, CAcadElemSelect::kClearSelection);
    ASSERT_TRUE(select.AddElemByGuid(upper));
    ASSERT_TRUE(select.AddElemByGuid(ground));
    SpSystem::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(select.Select(), c.result);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"stories[2]"});
    EXPECT_EQ(Contains(Selected(), ground), c.result);
    EXPECT_EQ(Contains(Selected(), upper), c.upperSelected);
    EXPECT_EQ(Host().Db().currentStory, c.result ? 0 : 1);
  }
}

TEST_F(ElemSelect, SilentStoryChangeOnlyWhenNeeded) {
  const API_Guid a = Wall(2, 1, 0.0);
  const API_Guid b = Wall(1, 1, 5.0);
  struct Case {
    Int16 current;
    Int16 expected;
  };
  // The walls stand on stories 2 and 1. Story 2 already shows one of them and stays current; story
  // 0 shows neither, so the lowest story with a wall, 1, becomes current.
  for (const Case& c : {Case{2, 2}, Case{0, 1}}) {
    Host().MutableDb().currentStory = c.current;
    CAcadElemSelect select(kList, CAcadElemSelect::kLowestStory);
    ASSERT_TRUE(select.AddElemByGuid(a));
    ASSERT_TRUE(select.AddElemByGuid(b));
    EXPECT_TRUE(select.Select());
    EXPECT_EQ(Host().Db().currentStory, c.expected);
  }
  EXPECT_TRUE(Boxes().empty());
}

// Boxes supplied by the test instead of the host.
struct FixedBounds : CAcadElemSelect {
  using CAcadElemSelect::CAcadElemSelect;
  // Gives elements on story 0 a box without any extent, at (3, 4, 0), and fails for those on other
  // stories. One class thus covers both the widening and the skipping.
  GSErrCode CalcElemBounds(const HostElementRecord& e, API_Box3D& box) override {
    if (e.header.floorInd != 0) return APIERR_GENERAL;
    box = API_Box3D{3.0, 4.0, 0.0, 3.0, 4.0, 0.0};
    return NoError;
  }
};

TEST_F(ElemSelect, BoundsOfAPointAreOneWideAndElementsWithoutBoxesAreSkipped) {
  FixedBounds select(kList, 0);
  API_Box3D box{};
  // An empty list has no bounds, and neither has a list whose only element fails to give a box, as
  // the next step checks.
  EXPECT_FALSE(select.CalcBounds(box));
  ASSERT_TRUE(select.AddElemByGuid(Wall(1, 1)));
  EXPECT_FALSE(select.CalcBounds(box));
  ASSERT_TRUE(select.AddElemByGuid(Wall(0, 1)));
  // The wall on story 1 is still listed but passed over. The point at x = 3 is widened by half a
  // unit to each side, giving 2.5 to 3.5, and z = 0 likewise reaches 0.5.
  ASSERT_TRUE(select.CalcBounds(box));
  EXPECT_DOUBLE_EQ(box.xMin, 2.5);
  EXPECT_DOUBLE_EQ(box.xMax, 3.5);
  EXPECT_DOUBLE_EQ(box.yMin, 3.5);
  EXPECT_DOUBLE_EQ(box.zMax, 0.5);

  CAcadElemSelect host(kList, 0);
  ASSERT_TRUE(host.AddElemByGuid(Wall(0, 1, 10.0)));
  ASSERT_TRUE(host.CalcBounds(box));
  // The real wall runs from x = 10 to 12, so its width of 2 is kept. Across it is only 0.2 thick,
  // which is why y is checked against the minimum of 1.
  EXPECT_NEAR(box.xMax - box.xMin, 2.0, 1e-9);
  EXPECT_GE(box.yMax - box.yMin, 1.0);
}

// Bounds are read on the floor plan: when the current database cannot be read (so
// nothing could be switched) or the floor plan is refused, there are no bounds and
// the host's error says why, instead of boxes read in a section.
TEST_F(ElemSelect, BoundsAreNotReadInASectionWhenTheFloorPlanCannotBeMadeCurrent) {
  CAcadElemSelect select(kList, 0);
  ASSERT_TRUE(select.AddElemByGuid(Wall(0, 1, 10.0)));
  HostDatabaseInfo section = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"A-A");
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &section, nullptr, nullptr), NoError);
  // A run without faults records the host calls that the bounds make. From this trace the loop
  // finds the place of the first and second database call, so that the fault hits exactly that
  // one.
  const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] {
    API_Box3D b{};
    select.CalcBounds(b);
  });
  for (GSErrCode code : {APIERR_GENERAL, APIERR_MEMFULL}) {
    for (int failing : {1, 2}) {  // the read of the current database, the switch
      SCOPED_TRACE(failing);
      Host().FailNthCall(SpTest::NthCallOf(trace, HostAPI::Slot::HostDatabase, failing), code);
      API_Box3D box{};
      GSErrCode err = NoError;
      EXPECT_FALSE(select.CalcBounds(box, &err));
      EXPECT_EQ(err, code);
      // The check below makes a database call of its own, so the fault must be gone before it.
      Host().ClearFaults();
      HostDatabaseInfo db{};
      ASSERT_EQ(HostDatabase(HostSel("GDAT"), &db, nullptr, nullptr), NoError);
      EXPECT_EQ(db.typeID, HostDatabaseType::Section) << "the section stays current";
    }
  }
  // With no fault set the same call succeeds from the section, so the failures above came from the
  // refused calls.
  API_Box3D box{};
  EXPECT_TRUE(select.CalcBounds(box));
}

TEST_F(ElemSelect, HostRefusalsAreShownAndEndTheSelection) {
  const API_Guid a = Wall(0, 1);
  CAcadElemSelect select(kList, 0);
  ASSERT_TRUE(select.AddElemByGuid(a));
  // The last argument limits the fault to one call.
  Host().FailFunction(HostAPI::Slot::HostSelectionSelect, APIERR_GENERAL, 1);
  SpSystem::QueueMessageBoxAnswer(IDOK);
  EXPECT_FALSE(select.Select());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("APIERR_GENERAL"), std::string::npos) << Boxes()[0];

  Host().FailFunction(HostAPI::Slot::HostDatabase, APIERR_GENERAL, 1);  // the window type
  EXPECT_FALSE(select.Select());
  // The fault was used up by the call before. The same object now selects its wall, so a refused
  // run does not spoil its list.
  EXPECT_TRUE(select.Select());
  EXPECT_TRUE(Contains(Selected(), a));
}

TEST_F(ElemSelect, SelectingIn3DSwitchesBackAfterwards) {
  const API_Guid a = Wall(0, 1);
  CAcadElemSelect select(kList, CAcadElemSelect::kClearSelection | CAcadElemSelect::kRebuild3D);
  ASSERT_TRUE(select.AddElemByGuid(a));
  Host().ClearRecordings();
  // The target window is passed directly here, instead of being left to Select.
  EXPECT_TRUE(select.DoSelect(CAcadElemSelect::k3DWindow));
  EXPECT_EQ(Selected(), std::vector<API_Guid>{a});
  std::vector<std::string> commands;
  // Only the presence of the two commands is checked, not their order or number.
  for (const SpHost::Recorded& r : Host().Recordings()) commands.push_back(r.what);
  EXPECT_NE(std::find(commands.begin(), commands.end(), "CHWD"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "RBLD"), commands.end());
  // The floor plan must be the current database again once the work in 3D is done.
  HostDatabaseInfo db{};
  ASSERT_EQ(HostDatabase(HostSel("GDAT"), &db, nullptr, nullptr), NoError);
  EXPECT_EQ(db.typeID, HostDatabaseType::FloorPlan);
}

TEST_F(ElemSelect, ShowIn3DPutsTheEarlierSelectionBack) {
  const API_Guid shown = Wall(0, 1, 0.0);
  const API_Guid earlier = Wall(0, 1, 5.0);
  // Written straight into the model, so that there is an earlier selection to put back which the
  // object under test did not make.
  Host().MutableDb().selection = {earlier};
  CAcadElemSelect select(kList, 0);
  ASSERT_TRUE(select.AddElemByGuid(shown));
  Host().ClearRecordings();
  EXPECT_TRUE(select.ShowIn3D());
  std::vector<std::string> commands;
  for (const SpHost::Recorded& r : Host().Recordings()) commands.push_back(r.what);
  EXPECT_NE(std::find(commands.begin(), commands.end(), "SS3D"), commands.end());
  EXPECT_EQ(Selected(), std::vector<API_Guid>{earlier});
  EXPECT_TRUE(Boxes().empty());
}

// Zooming the floor plan to one wall from (0, 0) to (2, 0): its plan box is 2 by 1
// (the bounds make every extent at least 1).
TEST_F(ElemSelect, ZoomsInFromFarOutMovesToElementsOutsideAndKeepsACloseView) {
  const API_Guid a = Wall(0, 1);
  API_Box3D bounds{};
  {
    // A separate object without the zoom flag measures the wall, so the expected views come from
    // the same bounds that the zoom works with.
    CAcadElemSelect probe(kList, 0);
    ASSERT_TRUE(probe.AddElemByGuid(a));
    ASSERT_TRUE(probe.CalcBounds(bounds));
  }
  const double cx = (bounds.xMin + bounds.xMax) / 2, cy = (bounds.yMin + bounds.yMax) / 2;
  ASSERT_NEAR(bounds.xMax - bounds.xMin, 2.0, 1e-9);
  ASSERT_NEAR(bounds.yMax - bounds.yMin, 1.0, 1e-9);
  const API_Box plan{bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax};
  // Builds a view of the given size about the middle of the wall's box, which is what "moved, size
  // kept" means in the cases below.
  auto around = [&](double w, double h) { return API_Box{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2}; };
  struct Case {
    const char* what;
    API_Box before;
    API_Box after;
  };
  // The wall's extent counts as at least 5, so a view is far out beyond 50 in both directions.
  // 1000 by 1000 is; 120 by 10 is not, because its height is below 50. A view that does not
  // contain the wall is moved and keeps its size, even at 2000 by 1000, unless it is too small:
  // 1.5 wide cannot hold a wall 2 long.
  const Case cases[] = {
      {"far out: zooms in", {-500, -500, 500, 500}, plan},
      {"inside a close view: unchanged", {-5, -5, 5, 5}, {-5, -5, 5, 5}},
      {"inside, 10 times the extent of at least 5 in one direction only: unchanged", {-60, -5, 60, 5}, {-60, -5, 60, 5}},
      {"outside: moved, size kept", {100, 100, 120, 116}, around(20, 16)},
      {"partly outside: moved, size kept", {1, -4, 9, 4}, around(8, 8)},
      {"outside and far out: moved, size kept", {1000, 1000, 3000, 2000}, around(2000, 1000)},
      {"outside and narrower than the elements: shows the elements", {100, 100, 101.5, 120}, plan},
  };
  for (const Case& c : cases) {
    Host().MutableDb().zoom = c.before;
    Host().ClearRecordings();
    // The view is to change without touching the selection, which is checked once after all the
    // cases.
    CAcadElemSelect select(kList, CAcadElemSelect::kZoom | CAcadElemSelect::kKeepSelection);
    ASSERT_TRUE(select.AddElemByGuid(a));
    EXPECT_TRUE(select.Select()) << c.what;
    const API_Box z = Host().Db().zoom;
    EXPECT_NEAR(z.xMin, c.after.xMin, 1e-9) << c.what;
    EXPECT_NEAR(z.yMin, c.after.yMin, 1e-9) << c.what;
    EXPECT_NEAR(z.xMax, c.after.xMax, 1e-9) << c.what;
    EXPECT_NEAR(z.yMax, c.after.yMax, 1e-9) << c.what;
    std::vector<std::string> requests;
    for (const SpHost::Recorded& r : Host().Recordings()) requests.push_back(r.what);
    // The redraw request is expected in every case, also where the view stays as it was.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "RBDB"), requests.end()) << c.what;
  }
  EXPECT_TRUE(Selected().empty()) << "the selection was to stay as it was";

  // Without the zoom flag, or in another mode, the view stays.
  Host().MutableDb().zoom = API_Box{-500, -500, 500, 500};
  CAcadElemSelect plain(kList, 0);
  ASSERT_TRUE(plain.AddElemByGuid(a));
  EXPECT_TRUE(plain.Select());
  EXPECT_DOUBLE_EQ(Host().Db().zoom.xMax, 500);
}

}  // namespace
