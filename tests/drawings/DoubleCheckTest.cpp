// The double check: planks lying in each other are selected (all of them, or all
// but the latest of identical ones), planks touching or crossing are not, boards
// count by their outlines, a read-only element stops the check, the elements of the
// doubles and the orphan projections are named; the box index finds what the walk
// over every pair finds.
#include <gtest/gtest.h>

#include <set>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "KlHost/AcadException.hpp"
#include "ListingsFixture.hpp"
#include "SpHost/Model.hpp"

namespace {

using listtest::GuidText;
using listtest::ListingsFixture;
using listtest::PlankSpec;

struct DoubleCheck : ListingsFixture {
  // The check's count over the planks in one command, and what it selected.
  int Check(const std::vector<API_Guid>& planks, int mode, bool allPairs = false) {
    int count = -1;
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                CFrameListings listings(Services(), true);
                for (const API_Guid& g : planks) listings.AddPlank(*ctx.GetPlank(g, false));
                count = listings.DoubleCheck(ctx, mode, allPairs);
              }),
              NoError);
    return count;
  }
  std::set<std::string> Selected() {
    std::set<std::string> out;
    for (const API_Guid& g : Host().Db().selection) out.insert(GuidText(g));
    return out;
  }
};

TEST_F(DoubleCheck, IdenticalPlanksAreAllSelectedOrAllButTheLatest) {
  const PlankSpec same{"1", "C24-45x95", {0, 0, 0}, {3, 0, 0}};
  const std::vector<API_Guid> two = MakePlanks({same, same});
  EXPECT_EQ(Check(two, kDoubleCheckSelectAll), 2);
  EXPECT_EQ(Selected(), (std::set<std::string>{GuidText(two[0]), GuidText(two[1])}));
  Host().UserSelect({});
  EXPECT_EQ(Check(two, kDoubleCheckKeepLatest), 1);
  EXPECT_EQ(Selected(), std::set<std::string>{GuidText(two[0])}) << "the one changed last stays unselected";

  const std::vector<API_Guid> three = MakePlanks({same, same, same});
  Host().UserSelect({});
  std::vector<API_Guid> all = two;
  all.insert(all.end(), three.begin(), three.end());
  EXPECT_EQ(Check(three, kDoubleCheckKeepLatest), 2);
  EXPECT_EQ(Selected().size(), 2u);
  EXPECT_EQ(Selected().count(GuidText(three[2])), 0u);
}

TEST_F(DoubleCheck, PlanksTouchingOrCrossingAreNoDoubles) {
  const struct {
    const char* name;
    PlankSpec other;
  } cases[] = {
      {"side by side", {"2", "C24-45x95", {0, 0.045, 0}, {3, 0.045, 0}}},
      {"on top", {"2", "C24-45x95", {0, 0, 0.095}, {3, 0, 0.095}}},
      {"end to end", {"2", "C24-45x95", {3, 0, 0}, {6, 0, 0}}},
      {"crossing", {"2", "C24-45x95", {1.5, -1.5, 0}, {1.5, 1.5, 0}}},
      {"a wider plank around it, shifted", {"2", "C24-45x195", {0, 0.02, 0}, {3, 0.02, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<API_Guid> planks = MakePlanks({{"1", "C24-45x95", {0, 0, 0}, {3, 0, 0}}, c.other});
    EXPECT_EQ(Check(planks, kDoubleCheckSelectAll), 0);
  }
  // A short piece inside a longer plank: the section through the longer one's
  // begin does not meet the piece, so the two keep apart there.
  const std::vector<API_Guid> inside =
      MakePlanks({{"1", "C24-45x95", {0, 5, 0}, {3, 5, 0}}, {"2", "C24-45x95", {1, 5, 0}, {2, 5, 0}}});
  EXPECT_EQ(Check(inside, kDoubleCheckSelectAll), 0);
  // Starting together, they meet in that section: the piece lies in the plank.
  const std::vector<API_Guid> together =
      MakePlanks({{"1", "C24-45x95", {0, 6, 0}, {3, 6, 0}}, {"2", "C24-45x95", {0, 6, 0}, {1, 6, 0}}});
  EXPECT_EQ(Check(together, kDoubleCheckSelectAll), 2);
}

TEST_F(DoubleCheck, IdenticalBoardsAreDoubles) {
  Test().LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/BoardPanel.xml");
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  InstallBoards(Settings().Services());
  std::vector<API_Guid> boards;
  for (double x : {1.0, 1.0, 4.0}) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                CFrameBoardPanel sheet;
                sheet.InitNewBoard(0, 1, 0.012, false);
                sheet.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
                sheet.Elem().object.pos.x = x;
                sheet.UpdatePlane(false);
                CklgeoPoly outline;
                outline.SetRect(0, 0, 1.2, 2.7);
                sheet.SetOutline(outline);
                ASSERT_EQ(sheet.SaveElem(true, false), kSaveCreated);
                boards.push_back(sheet.Guid());
              }),
              NoError);
  }
  EXPECT_EQ(Check(boards, kDoubleCheckSelectAll), 2);
  EXPECT_EQ(Selected(), (std::set<std::string>{GuidText(boards[0]), GuidText(boards[1])}));
}

TEST_F(DoubleCheck, AnElementThatIsNoPlankStopsTheCheckNamingIt) {
  const API_Guid plank = MakePlank("1", "C24-45x95", 0);
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 5}, {5, 5}, 0.2, 2.7));
  const GSErrCode answer = InCommand([&](CFrameCmdContext& ctx) {
    CFrameListings listings(Services(), true);
    listings.AddPlank(*ctx.GetPlank(plank, true));
    IFramePlankHandler* readOnly = ctx.GetPlank(wall, false);
    ASSERT_NE(readOnly, nullptr);
    listings.AddPlank(*readOnly);
    try {
      listings.DoubleCheck(ctx, kDoubleCheckSelectAll);
      ADD_FAILURE() << "no exception";
    } catch (const kl::CAcadException& e) {
      EXPECT_STREQ(e.what(), "CFrameListings::DoubleCheck()");
      EXPECT_EQ(GuidText(e.elemGuid), GuidText(wall));
      throw;
    }
  });
  EXPECT_NE(answer, NoError);
}

TEST_F(DoubleCheck, TheDoublesElementsAndTheOrphanProjectionsAreNamed) {
  const std::vector<API_Guid> element = MakeElement("W-17", 0);
  const PlankSpec same{"1", "C24-45x95", {0, 0.05, 0}, {3, 0.05, 0}};
  const std::vector<API_Guid> doubled = MakePlanks({same, same});
  for (const API_Guid& g : doubled) Attach(element[0], g);
  const API_Guid orphan = MakePlank("P", "C24-45x95", 9);
  SetParams({orphan}, "iIsProjOnly", 1);
  int count = 0;
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              std::map<API_Guid, IFramePlankHandler*, kl::GuidLess> orphans;
              CFrameListings listings(Services(), true);
              listings.orphanProjections = &orphans;
              Host().UserSelect({doubled[0], doubled[1], orphan});
              listings.Collect(ctx, kListCollectPlanks, kListNoSort, false);
              count = listings.DoubleCheck(ctx, kDoubleCheckKeepLatest);
            }),
            NoError);
  EXPECT_EQ(count, 1);
  EXPECT_NE(Notices().find("Elements related to current selection 1 pcs:\nW-17\n"), std::string::npos) << Notices();
  EXPECT_NE(Notices().find("FOUND 1 ORPHAN PROJECTIONS THAT ARE INCLUDED IN THE SELECTION AND REPORTED AS DOUBLES"),
            std::string::npos);
  EXPECT_EQ(Selected().count(GuidText(orphan)), 1u);
}

// A row of studs with every tenth one doubled, a plate with a piece starting with
// it and one in its middle, and a crossing plank: the box index gives the walk over
// every pair's answer.
TEST_F(DoubleCheck, TheBoxIndexFindsWhatEveryPairFinds) {
  std::vector<PlankSpec> specs;
  for (int i = 0; i < 30; ++i) {
    const double x = 0.6 * i;
    specs.push_back({std::to_string(i), "C24-45x95", {x, 0, 0}, {x, 0, 2.4}});
    if (i % 10 == 3) specs.push_back({std::to_string(i), "C24-45x95", {x, 0, 0}, {x, 0, 2.4}});
  }
  specs.push_back({"plate", "C24-45x95", {-0.1, 0, 2.4}, {18, 0, 2.4}});
  specs.push_back({"piece", "C24-45x95", {-0.1, 0, 2.4}, {1, 0, 2.4}});
  specs.push_back({"middle", "C24-45x95", {5, 0, 2.4}, {6, 0, 2.4}});
  specs.push_back({"cross", "C24-45x95", {1, -1, 1}, {1, 1, 1}});
  const std::vector<API_Guid> planks = MakePlanks(specs);
  const int byIndex = Check(planks, kDoubleCheckSelectAll);
  const std::set<std::string> indexSelection = Selected();
  Host().UserSelect({});
  const int byPairs = Check(planks, kDoubleCheckSelectAll, true);
  EXPECT_EQ(byIndex, 8);
  EXPECT_EQ(byPairs, byIndex);
  EXPECT_EQ(Selected(), indexSelection);
}

}  // namespace
