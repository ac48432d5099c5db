/*
 * Checks how kl::CAcadViewSaver takes the zoom and the selection away for a batch and puts them
 * back afterwards. Save and Restore take two flags, the first for the zoom and the second for the
 * selection or marquee, and each part keeps its own nesting count. The tests write the starting
 * view straight into the host model, call Save, change the model as a user or the batch might, and
 * then compare it after Restore. A Restore has to carry the same flags as the Save it closes, or
 * the counts of the two parts drift apart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "KeepersFixture.hpp"
#include "KlHost/ViewSaver.hpp"

namespace {

struct ViewSaver : keepers::Project {};

TEST_F(ViewSaver, OnlyTheOutermostPairTakesAndPutsBackTheSelection) {
  const API_Guid a = Wall(0, 1, 0.0);
  const API_Guid b = Wall(0, 1, 5.0);
  Host().MutableDb().selection = {a, b};
  kl::CAcadViewSaver saver;
  saver.Save(true, true);
  EXPECT_TRUE(Host().Db().selection.empty());
  // Raises the selection count alone, from 1 to 2. The Restore below takes it back to 1, and the
  // outer pair's Restore then brings both counts to 0.
  saver.Save(false, true);
  saver.Restore(false, true);
  EXPECT_TRUE(Host().Db().selection.empty()) << "an inner Restore puts nothing back";
  EXPECT_EQ(saver.SelectionCount(), 1);
  saver.Restore(true, true);
  EXPECT_EQ(saver.SelectionCount(), 0);
  EXPECT_EQ(saver.ZoomCount(), 0);
  std::vector<API_Guid> now = Host().Db().selection;
  // Vector equality depends on order, so both lists are sorted by GUID and the test asks only for
  // the same elements.
  std::sort(now.begin(), now.end(), [](const API_Guid& x, const API_Guid& y) { return GS::Guid(x) < GS::Guid(y); });
  std::vector<API_Guid> want{a, b};
  std::sort(want.begin(), want.end(), [](const API_Guid& x, const API_Guid& y) { return GS::Guid(x) < GS::Guid(y); });
  EXPECT_EQ(now, want);

  saver.Restore(true, true);  // unmatched: nothing happens
  EXPECT_EQ(saver.SelectionCount(), 0);
  EXPECT_EQ(saver.ZoomCount(), 0);
}

TEST_F(ViewSaver, ASelectionMadeDuringTheBatchIsKept) {
  const API_Guid a = Wall(0, 1, 0.0);
  const API_Guid made = Wall(0, 1, 5.0);
  Host().MutableDb().selection = {a};
  kl::CAcadViewSaver saver;
  saver.Save(false, true);
  // Fills the selection that Save emptied. Restore must then leave the new element alone and not
  // bring the saved one back.
  Host().MutableDb().selection = {made};
  saver.Restore(false, true);
  EXPECT_EQ(Host().Db().selection, std::vector<API_Guid>{made});
}

TEST_F(ViewSaver, ElementsOnHiddenLayersComeBackWithoutQuestions) {
  const API_Guid a = Wall(0, 3);
  Host().MutableDb().selection = {a};
  kl::CAcadViewSaver saver;
  saver.Save(false, true);
  // Hiding the layer after Save means Restore has to show it again before the wall can be
  // selected.
  HideLayer(3);
  saver.Restore(false, true);
  EXPECT_EQ(Host().Db().selection, std::vector<API_Guid>{a});
  EXPECT_FALSE(LayerHidden(3));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace

namespace {

TEST_F(ViewSaver, TheMarqueeIsTakenAwayAndPutBack) {
  SpHost::Model& m = Host().MutableDb();
  m.marqueeType = HostSelType::MarqueeHorBox;
  // One leading point, then five that trace a closed 4 by 3 rectangle.
  m.marquee = {{0, 0}, {0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}};
  const std::vector<API_Coord> saved = m.marquee;
  kl::CAcadViewSaver saver;
  saver.Save(false, true);
  EXPECT_EQ(Host().Db().marqueeType, HostSelType::Empty);
  saver.Restore(false, true);
  EXPECT_EQ(Host().Db().marqueeType, HostSelType::MarqueeHorBox);
  EXPECT_EQ(Host().Db().marquee.size(), saved.size());
}

}  // namespace

namespace {

// Exact comparison without a tolerance, so a view shifted by 0.05 counts as a different box here.
bool SameBox(const API_Box& a, const API_Box& b) {
  return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

// Counts zoom requests since the last ClearRecordings, which tells "no request" from a request
// that sets the box already shown.
size_t ZoomRequests(SpHost::Host& host) {
  size_t n = 0;
  for (const SpHost::Recorded& r : host.Recordings()) n += r.what == "SZOM" ? 1 : 0;
  return n;
}

// Nested zoom parts: only the outermost Save parks the view and only the outermost
// Restore puts it back, and only when the view still shows the parking box.
TEST_F(ViewSaver, TheViewComesBackOnlyWhenTheUserLeftItParked) {
  const API_Box start{-10, -8, 30, 20};
  const API_Box parked = kl::CAcadViewSaver::kParkingBox;
  struct Case {
    const char* what;
    bool userZooms;
    API_Box during;  // the view the user leaves during the batch
    API_Box want;
  };
  const Case cases[] = {
      {"left parked", false, parked, start},
      {"nudged by less than 0.1", true, {parked.xMin + 0.05, parked.yMin, parked.xMax + 0.05, parked.yMax}, start},
      {"zoomed elsewhere", true, {0, 0, 5, 5}, {0, 0, 5, 5}},
  };
  for (const Case& c : cases) {
    Host().MutableDb().zoom = start;
    Host().ClearRecordings();
    kl::CAcadViewSaver saver;
    saver.Save(true, false);
    EXPECT_TRUE(SameBox(Host().Db().zoom, parked)) << c.what;
    saver.Save(true, true);
    EXPECT_EQ(ZoomRequests(Host()), 1u) << c.what << ": an inner Save parks nothing";
    // Written into the model directly, so the user's zoom adds no recorded request.
    if (c.userZooms) Host().MutableDb().zoom = c.during;
    saver.Restore(true, true);
    EXPECT_EQ(saver.ZoomCount(), 1) << c.what;
    EXPECT_TRUE(SameBox(Host().Db().zoom, c.during)) << c.what << ": an inner Restore zooms nothing";
    saver.Restore(true, false);
    EXPECT_EQ(saver.ZoomCount(), 0) << c.what;
    EXPECT_TRUE(SameBox(Host().Db().zoom, c.want)) << c.what;
  }
}

TEST_F(ViewSaver, OutsideTheFloorPlanNothingIsParked) {
  const API_Box start{-10, -8, 30, 20};
  Host().MutableDb().zoom = start;
  const HostDatabaseInfo section = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"A-A");
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), const_cast<HostDatabaseInfo*>(&section), nullptr, nullptr), NoError);
  Host().ClearRecordings();
  kl::CAcadViewSaver saver;
  saver.Save(true, false);
  // The nesting count rises even though nothing was parked, so the matching Restore still has a
  // level to close.
  EXPECT_EQ(saver.ZoomCount(), 1);
  // Back on the floor plan, the user parks the view by chance at the parking box.
  HostDatabaseInfo plan{};
  plan.typeID = HostDatabaseType::FloorPlan;
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &plan, nullptr, nullptr), NoError);
  // Showing the parking box is what normally lets Restore zoom back, so here the lack of a saved
  // zoom must be what stops it.
  Host().MutableDb().zoom = kl::CAcadViewSaver::kParkingBox;
  saver.Restore(true, false);
  EXPECT_EQ(ZoomRequests(Host()), 0u) << "no zoom was saved, so none is put back";
}

TEST_F(ViewSaver, ASaverEndingInsideABatchPutsTheViewBack) {
  const API_Box start{-10, -8, 30, 20};
  Host().MutableDb().zoom = start;
  {
    kl::CAcadViewSaver saver;
    saver.Save(true, false);
    // Leaves two levels open at the end of the scope, so the destructor has to undo the whole nest
    // and not just one level.
    saver.Save(true, false);
  }
  EXPECT_TRUE(SameBox(Host().Db().zoom, start));
}

}  // namespace
