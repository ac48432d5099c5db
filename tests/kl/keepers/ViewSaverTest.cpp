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
  saver.Save(false, true);
  saver.Restore(false, true);
  EXPECT_TRUE(Host().Db().selection.empty()) << "an inner Restore puts nothing back";
  EXPECT_EQ(saver.SelectionCount(), 1);
  saver.Restore(true, true);
  EXPECT_EQ(saver.SelectionCount(), 0);
  EXPECT_EQ(saver.ZoomCount(), 0);
  std::vector<API_Guid> now = Host().Db().selection;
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
  Host().MutableDb().selection = {made};
  saver.Restore(false, true);
  EXPECT_EQ(Host().Db().selection, std::vector<API_Guid>{made});
}

TEST_F(ViewSaver, ElementsOnHiddenLayersComeBackWithoutQuestions) {
  const API_Guid a = Wall(0, 3);
  Host().MutableDb().selection = {a};
  kl::CAcadViewSaver saver;
  saver.Save(false, true);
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
