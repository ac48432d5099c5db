// The cut-and-join tool: the settings block "TBCJ" byte by byte, the pick of the
// cutting place (drawn line, click, floor plan, section) and the cut and join
// commands with their texts, Shift and the one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PaletteSet.hpp"
#include "Plank/PlankContainer.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "Plank/OpAppliers.hpp"
#include "Palettes/CutJoinCommand.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/PointInput.hpp"
#include "TimberFixture.hpp"

namespace {

// Reads a T out of a raw byte block. The bytes are copied with memcpy because an offset need not
// be aligned for T and a cast pointer would break the aliasing rules. Nothing is range-checked:
// offset + sizeof(T) must stay inside the buffer, so At<double>(b, 8) needs at least 16 bytes.
template <typename T>
T At(const unsigned char* b, std::size_t offset) {
  T v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}

// Puts the cut applier and the drawing plane into a known state around each test. Clicks and
// message-box answers are queued before a command runs, and the logs are read afterwards.
struct CutTool : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    ResetOpAppliers();
    InstallCutApplier();
    Settings().SetDrawingPlane(nullptr);
  }
  // Resets what outlives a single test: modifier keys, message boxes, drawing plane and appliers.
  // A test stopped by a failed ASSERT never reaches its own clean-up, so a Shift still held down
  // would otherwise leak into the next one. The base TearDown comes last because Settings() is
  // still needed here.
  void TearDown() override {
    SpSystem::ReleaseAllModifierKeys();
    SpSystem::ClearMessageBoxes();
    Settings().SetDrawingPlane(nullptr);
    ResetOpAppliers();
    TimberFixture::TearDown();
  }
  // Fills a new list on each call, so the count reflects the database after the latest cut, join
  // or undo.
  std::size_t Objects() {
    kl::CElemListHolder list;
    list.Fill(HostElemType::Object, 0, true);
    return list.Count();
  }
  // The guid must belong to an existing plank, since the result of GetPlankX is dereferenced
  // without a check.
  static double Length(const API_Guid& guid) {
    CFrameOpEnv env;
    return GetPlankX(guid, true)->GetLength();
  }
  // An empty log gives an empty string, so a missing message shows up as a failed comparison
  // instead of a call to back() on an empty container.
  static std::string LastMessage() {
    return SpSystem::MessageBoxLog().empty() ? std::string() : SpSystem::MessageBoxLog().back().text;
  }
  // A section window on the line y = -1 looking towards +y.
  void OpenSection() {
    SpHost::Element marker;
    marker.rec.header().typeID = HostElemType::CutPlane;
    marker.rec.header().hasMemo = 1;
    marker.memo().drafting().sectionLine = {API_Coord{0, -1}, API_Coord{10, -1}};
    marker.memo().drafting().sectionDepth = {API_Coord{0, 5}, API_Coord{10, 5}};
    const API_Guid guid = Host().MutableDb().Add(marker);
    HostDatabaseInfo info = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"S-1");
    // The database gets the marker's guid as its id, which is what SetCurrentDatabase is given
    // below. info is only a copy, so the stored entry has to be found by its old id and changed in
    // place.
    for (HostDatabaseInfo& d : Host().MutableDb().databases)
      if (d.databaseUnId == info.databaseUnId) d.databaseUnId = guid;
    // A failed ASSERT here leaves only this helper; the calling test would carry on in the window
    // it had before.
    ASSERT_EQ(SetCurrentDatabase(HostDatabaseType::Section, &guid), NoError);
  }
};

TEST_F(CutTool, TheBlockByteByByteAndShortOrFreshBlocksGiveTheDefaults) {
  // No block has been written yet, so these are the pure defaults: entry 1, cut type 2, no gap.
  CFrameCutToolPage fresh = RefreshCutToolPage(Settings().Config());
  EXPECT_EQ(fresh.jointEntry, 1);
  EXPECT_EQ(fresh.cutType, 2);
  EXPECT_EQ(fresh.gap, 0);
  const std::vector<std::string> names = CutToolJointNames(Settings().Texts());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "Perpendicular cut");
  EXPECT_EQ(names[1], "Perpendicular to drawing plane");

  // The page values fill the first 16 bytes: the joint entry at 0, the cut type at 4 and the gap
  // as a double at 8. The other 64 bytes belong to fields the page does not have.
  const auto bytes = CutToolSettingsBytes(CutToolSettingsFromPage({2, 1, 0.004}));
  ASSERT_EQ(bytes.size(), 80u);
  EXPECT_EQ(At<Int32>(bytes.data(), 0), 2);
  EXPECT_EQ(At<Int32>(bytes.data(), 4), 1);
  EXPECT_EQ(At<double>(bytes.data(), 8), 0.004);
  for (std::size_t i = 16; i < 80; ++i) ASSERT_EQ(bytes[i], 0) << "the cut dialog's fields stay zero, byte " << i;

  WriteCutToolSettings(Settings().Config(), CutToolSettingsFromPage({2, 1, 0.004}));
  CFrameCutToolPage page = RefreshCutToolPage(Settings().Config());
  EXPECT_EQ(page.jointEntry, 2);
  EXPECT_EQ(page.cutType, 1);
  EXPECT_EQ(page.gap, 0.004);

  // A scarf (not offered by the popup) shows entry 1; an unknown cut type "Draw line".
  CFrameCutSettings scarf = CutToolSettingsFromPage({3, 7, 0.1});
  // Each value falls back by itself on reading: 3 lies beyond the two names of the popup and
  // becomes 1, and cut type 7 becomes 2.
  WriteCutToolSettings(Settings().Config(), scarf);
  page = RefreshCutToolPage(Settings().Config());
  EXPECT_EQ(page.jointEntry, 1);
  EXPECT_EQ(page.cutType, 2);

  // Under 80 bytes: ignored.
  Settings().SetCfgBlock(kCutJoinSettingsTag, 79, 0, bytes.data(), 1);
  // The 79 bytes start with the valid values 2, 1 and 0.004, so getting the defaults back proves
  // that the length alone rules the block out.
  page = RefreshCutToolPage(Settings().Config());
  EXPECT_EQ(page.jointEntry, 1);
  EXPECT_EQ(page.cutType, 2);
  EXPECT_EQ(page.gap, 0);
}

TEST_F(CutTool, UsingThePageClearsTheCutDialogsFieldsInTheBlock) {
  CFrameCutSettings dialog = CutToolSettingsFromPage({1, 2, 0});
  dialog.drillCount = 4;
  dialog.side = 3;
  dialog.jointLength = 0.3;
  // Stored before the cut so that there is something to clear: the command writes its page
  // settings over the whole block instead of merging them into it.
  WriteCutToolSettings(Settings().Config(), dialog);
  const API_Guid plank = Place(0, {0, 0});
  (void)plank;
  // The planks here are 2 long and run along x from their place. The line x = 1 from y = -1 to y =
  // 1 therefore crosses this one in the middle.
  SpSystem::QueueClick(1, -1);
  SpSystem::QueueClick(1, 1);
  std::string status;
  ASSERT_EQ(CutToolDoCut(Settings().Services(), {1, 2, 0}, &status), NoError);
  CFrameCutSettings stored;
  // Read as the raw settings, because the page structure has no drill count, side or joint length
  // to look at.
  ASSERT_TRUE(ReadCutToolSettings(Settings().Config(), stored));
  EXPECT_EQ(stored.drillCount, 0);
  EXPECT_EQ(stored.side, 0);
  EXPECT_EQ(stored.jointLength, 0);
}

// With no selection the drawn line picks its own targets. The line x = 1 from y = -1 to y = 3
// crosses the planks at y = 0 and y = 1, while the third starts at x = 5. Two cuts add two
// objects, 3 + 2 = 5.
TEST_F(CutTool, DrawLineWithNothingSelectedCutsEveryPlankOfTheStoryInOneStep) {
  Place(0, {0, 0});
  Place(0, {0, 1});
  Place(0, {5, 0});  // not crossed
  // Taken after the planks are placed, so that only the step of the cut itself is counted.
  const std::size_t steps = Host().UndoDepth();
  SpSystem::QueueClick(1, -1);
  SpSystem::QueueClick(1, 3);
  std::string status;
  ASSERT_EQ(CutToolDoCut(Settings().Services(), {1, 2, 0.01}, &status), NoError);
  EXPECT_EQ(status, "Cut 2 pcs");
  EXPECT_EQ(Objects(), 5u);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  ASSERT_EQ(SpSystem::InputLog().size(), 2u);
  EXPECT_EQ(SpSystem::InputLog()[0].prompt, "Click to cutting place");
  // Both the input flag and the busy counter must be back at 0 after a command; a counter left
  // above 0 would make the next cut refuse to run.
  EXPECT_EQ(InteractiveInputFlag(), 0);
  EXPECT_EQ(PaletteBusyCounter(), 0);
  // A single undo has to bring back both planks at once, which shows that the two cuts share the
  // step.
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(Objects(), 3u);
}

TEST_F(CutTool, ClickCutsOnlyTheClickedPlankEvenWithOthersSelected) {
  const API_Guid a = Place(0, {0, 0});
  const API_Guid b = Place(0, {0, 1});
  Host().UserSelect({a});
  EXPECT_EQ(CutToolTargetsText(Settings().Texts()), "Cut or join selected planks");
  // The click lies 0.02 beside the axis of b and 0.5 along it, so b keeps its guid with a length
  // of 0.5. The selected plank a stays 2 long: in click mode the selection does not decide the
  // target.
  SpSystem::QueueClick(0.5, 1.02);
  std::string status;
  ASSERT_EQ(CutToolDoCut(Settings().Services(), {1, 1, 0}, &status), NoError);
  EXPECT_EQ(status, "Cut 1 pcs");
  EXPECT_EQ(Objects(), 3u);
  EXPECT_NEAR(Length(a), 2, 1e-9);
  EXPECT_NEAR(Length(b), 0.5, 1e-6);

  // A click on empty ground finds nothing.
  SpSystem::QueueClick(7, 7);
  // The answer has to be queued before the command, because the box is shown and answered while
  // the command runs.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_NE(CutToolDoCut(Settings().Services(), {1, 1, 0}, &status), NoError);
  EXPECT_EQ(LastMessage(), "Cannot find any plank object");
  EXPECT_EQ(Objects(), 3u);
}

TEST_F(CutTool, ALineMissingEveryPlankSaysSoAndMakesNoStep) {
  Place(0, {0, 0});
  EXPECT_EQ(CutToolTargetsText(Settings().Texts()), "Searching all planks from the cutting place");
  const std::size_t steps = Host().UndoDepth();
  // The plank ends at x = 2, so a line at x = 5 crosses nothing.
  SpSystem::QueueClick(5, -1);
  SpSystem::QueueClick(5, 3);
  // A preset text makes it visible that a failed cut leaves the status alone.
  std::string status = "before";
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_NE(CutToolDoCut(Settings().Services(), {1, 2, 0}, &status), NoError);
  EXPECT_EQ(LastMessage(), "Cannot find any plank to cut");
  EXPECT_EQ(status, "before");
  EXPECT_EQ(Host().UndoDepth(), steps);
}

TEST_F(CutTool, TheFloorPlanCutsVerticallyOntoTheDrawingPlane) {
  const API_Guid plank = Place(0, {0, 0});
  Host().UserSelect({plank});
  // Rising 1 in x: z = x.
  const double s = std::sqrt(0.5);
  // The plane is stored as a, b, c, d with a normal of unit length: s * s + s * s = 1. With d = 0,
  // -s * x + s * z = 0 gives z = x.
  const double plane[4] = {-s, 0, s, 0};
  Settings().SetDrawingPlane(plane);
  CFrameOpEnv env;
  CFramePlankList list;
  CFrameCutJoinData data;
  // The settings must be in place before the pick, because the cut type decides whether a line or
  // a single click is asked for.
  data.settings = CutToolSettingsFromPage({1, 2, 0});
  SpSystem::QueueClick(1, -1);
  SpSystem::QueueClick(2, 3);
  // The pick is called directly so that its data can be examined; nothing is cut. The clicks carry
  // only x and y, and z comes from the plane: x = 1 gives z = 1 and x = 2 gives z = 2. The line
  // crosses the plank at x = 1.25.
  ASSERT_TRUE(PickCuttingPlace(env.Context(), list, data, kCutToolPlankFlags, nullptr));
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_TRUE(data.pickedInFloorPlan);
  EXPECT_EQ(data.viewDir.x, 0);
  EXPECT_EQ(data.viewDir.z, 1);
  EXPECT_NEAR(data.point1.x, 1, 1e-12);
  EXPECT_NEAR(data.point1.z, 1, 1e-12) << "lifted onto the plane";
  EXPECT_NEAR(data.point2.z, 2, 1e-12);
  EXPECT_NEAR(data.pickPlane.a, -s, 1e-12);

  // A vertical drawing plane is not cut on: the level plane z = 0.
  const double wall[4] = {1, 0, 0, 0};
  // The plane x = 0 has c = 0, so no height can be solved from x and y. The pick then uses the
  // level plane with c = 1.
  Settings().SetDrawingPlane(wall);
  SpSystem::QueueClick(1, -1);
  SpSystem::QueueClick(1, 3);
  ASSERT_TRUE(PickCuttingPlace(env.Context(), list, data, kCutToolPlankFlags, nullptr));
  EXPECT_EQ(data.pickPlane.c, 1);
  EXPECT_EQ(data.point1.z, 0);
}

TEST_F(CutTool, InASectionTheSearchOfAllPlanksIsRefused) {
  const API_Guid plank = Place(0, {0, 0});
  OpenSection();
  CFrameOpEnv env;
  CFramePlankList list;
  CFrameCutJoinData data;
  data.settings = CutToolSettingsFromPage({1, 2, 0});
  // In the section window a click gives the distance along the section line and the height. (1, 0)
  // becomes the point (1, -1, 0) and (1, 2) becomes (1, -1, 2).
  SpSystem::QueueClick(1, 0);
  SpSystem::QueueClick(1, 2);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_FALSE(PickCuttingPlace(env.Context(), list, data, kCutToolPlankFlags, nullptr));
  EXPECT_EQ(LastMessage(), "Please select operation targets in section.");
  // The refusal must release the busy counter as well, otherwise later commands would be locked
  // out.
  EXPECT_EQ(PaletteBusyCounter(), 0);

  // Selected: the section's plane, the points on it.
  Host().UserSelect({plank});
  SpSystem::QueueClick(1, 0);
  SpSystem::QueueClick(1, 2);
  ASSERT_TRUE(PickCuttingPlace(env.Context(), list, data, kCutToolPlankFlags, nullptr));
  EXPECT_FALSE(data.pickedInFloorPlan);
  // Only the direction of the normal matters here; its sign is left open by fabs.
  EXPECT_NEAR(std::fabs(data.pickPlane.b), 1, 1e-12);
  EXPECT_NEAR(data.point1.y, -1, 1e-12);
  EXPECT_NEAR(data.point1.x, 1, 1e-12);
  EXPECT_NEAR(data.point2.z, 2, 1e-12);
}

TEST_F(CutTool, ShiftKeepsShortPiecesAndASecondPickIsRefusedSilently) {
  const API_Guid kept = Place(0, {0, 0});
  // The line at x = 1.99 cuts a plank of length 2 into 1.99 and 0.01. With Shift held both pieces
  // stay; without it the short one is removed and the original guid keeps 1.99.
  SpSystem::QueueClick(1.99, -1);
  SpSystem::QueueClick(1.99, 1);
  std::string status;
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  ASSERT_EQ(CutToolDoCut(Settings().Services(), {1, 2, 0}, &status), NoError);
  EXPECT_EQ(Objects(), 2u) << "the 0.01 piece stays";
  // Restores the whole plank, so that the second run starts from the same model and differs only
  // in the Shift key.
  ASSERT_EQ(Host().Undo(), NoError);
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, false);
  SpSystem::QueueClick(1.99, -1);
  SpSystem::QueueClick(1.99, 1);
  ASSERT_EQ(CutToolDoCut(Settings().Services(), {1, 2, 0}, &status), NoError);
  EXPECT_EQ(Objects(), 1u) << "the 0.01 piece goes";
  EXPECT_NEAR(Length(kept), 1.99, 1e-6);

  // A counter of 1 stands for an operation already under way. It is reached by reference and
  // shared, so the test sets it back to 0 itself at the end.
  PaletteBusyCounter() = 1;
  SpSystem::ClearMessageBoxes();
  EXPECT_NE(CutToolDoCut(Settings().Services(), {1, 2, 0}, &status), NoError);
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty());
  // The four entries are the two clicks of each of the two earlier cuts.
  EXPECT_TRUE(SpSystem::InputLog().size() == 4u) << "no input asked";
  EXPECT_EQ(PaletteBusyCounter(), 1) << "the running operation keeps its counter";
  PaletteBusyCounter() = 0;
}

TEST_F(CutTool, JoinJoinsTheSelectedCollinearPlanks) {
  const API_Guid a = Place(0, {0, 0});
  // The first plank ends at x = 2, exactly where this one begins, so the two are collinear and
  // touch.
  const API_Guid b = Place(0, {2, 0});
  Host().UserSelect({a, b});
  std::string status;
  ASSERT_EQ(CutToolDoJoin(Settings().Services(), {1, 2, 0}, &status), NoError);
  EXPECT_EQ(status, "Joined 1 pcs");
  EXPECT_EQ(Objects(), 1u);

  // Unlike the cut, the join does not search the story when nothing is selected; it reports that
  // there is nothing to join.
  Host().UserSelect({});
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_NE(CutToolDoJoin(Settings().Services(), {1, 2, 0}, &status), NoError);
  EXPECT_EQ(LastMessage(), "Cannot find any plank to join from targets.");
}

TEST_F(CutTool, CutAndJoinAreOneStepUnderEveryFault) {
  const API_Guid a = Place(0, {0, 0});
  Place(0, {0, 1});
  AllowUnansweredPrompts();  // a failed read can leave nothing to cut: its message is not answered
  SpTest::SweepOptions options;
  options.undoable = false;  // the commands make their own undo step
  const SpTest::SweepReport cut = Sweep(
      [&] {
        // The clicks are queued inside the swept function because each repeated run uses up its
        // own pair.
        SpSystem::QueueClick(1, -1);
        SpSystem::QueueClick(1, 3);
        return CutToolDoCut(Settings().Services(), {1, 2, 0.01}, nullptr, true);
      },
      options);
  // At least one run must have failed, otherwise the sweep would have proved nothing about the
  // error paths.
  EXPECT_GT(cut.failures, 0u);
  EXPECT_EQ(InteractiveInputFlag(), 0);
  EXPECT_EQ(PaletteBusyCounter(), 0);

  const API_Guid b = Place(0, {2, 0});
  Host().UserSelect({a, b});
  // No clicks are needed here, since the join takes its targets from the selection.
  EXPECT_GT(Sweep(
                [&] {
                  return CutToolDoJoin(Settings().Services(), {1, 2, 0}, nullptr, nullptr, true);
                },
                options)
                .failures,
            0u);
}

}  // namespace
