// Collecting the planks of a listing: the selection, else the visible planks of the
// story or of all stories within the marquee; projection copies listed as their
// master; whole elements; the kind mask.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "ListingsFixture.hpp"

namespace {

using listtest::GuidText;
using listtest::ListingsFixture;

struct Collect : ListingsFixture {
  // The GUIDs the collection listed, in table order, and whether they came from the selection.
  std::vector<API_Guid> Listed(bool allStories, const CFrameListings::SListing* descriptor = nullptr,
                               bool* fromSelection = nullptr, int mask = kListCollectPlanks,
                               std::map<API_Guid, IFramePlankHandler*, kl::GuidLess>* orphans = nullptr,
                               std::set<API_Guid, kl::GuidLess>* orphanGuids = nullptr) {
    std::vector<API_Guid> out;
    // The handlers belong to the command's context, so only GUIDs leave the command, those of the
    // orphans too.
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                CFrameListings listings(Services(), true);
                listings.orphanProjections = orphans;
                listings.Collect(ctx, mask, kListNoSort, allStories, descriptor);
                for (const CFrameListingPlank& p : listings.Planks()) out.push_back(p.plank->Guid());
                if (fromSelection != nullptr) *fromSelection = listings.PlanksFromSelection();
                if (orphans != nullptr && orphanGuids != nullptr)
                  for (const auto& entry : *orphans) orphanGuids->insert(entry.first);
              }),
              NoError);
    return out;
  }
  // A set drops order and repeats, so a plank listed twice looks like one here; a test for doubles
  // has to count the vector.
  static std::set<std::string> Texts(const std::vector<API_Guid>& guids) {
    std::set<std::string> out;
    for (const API_Guid& g : guids) out.insert(GuidText(g));
    return out;
  }
};

TEST_F(Collect, TheSelectionElseTheVisiblePlanksOfTheStoryOrOfAllStoriesWithinTheMarquee) {
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  SpHost::Attribute hidden;
  std::strcpy(hidden.rec.header.name, "Hidden planks");
  hidden.rec.header.flags = HostLayerFlag::Hidden;
  const Int32 hiddenLayer = Host().MutableDb().AddAttribute(HostAttrType::Layer, hidden);
  // near and far lie on story 0 at y 0 and 20, upper on story 1 at y 0, shadowed on the hidden
  // layer at y 1.
  const API_Guid near = MakePlank("1", "C24-45x95", 0);
  const API_Guid far = MakePlank("2", "C24-45x95", 20);
  const API_Guid upper = MakePlank("3", "C24-45x95", 0, 3, 0, 1);
  const API_Guid shadowed = MakePlank("4", "C24-45x95", 1, 3, 0, 0, hiddenLayer);

  // Starts as true so that the false below must have been written by the call.
  bool fromSelection = true;
  EXPECT_EQ(Texts(Listed(false, nullptr, &fromSelection)), Texts({near, far}));
  EXPECT_FALSE(fromSelection);
  EXPECT_EQ(Texts(Listed(true)), Texts({near, far, upper}));

  // The planks run along x from 0 to 3, so those at y 0 lie inside this square and the one at y 20
  // outside.
  Host().UserMarquee({{-1, -1}, {5, -1}, {5, 5}, {-1, 5}, {-1, -1}});
  EXPECT_EQ(Texts(Listed(true)), Texts({near, upper})) << "the marquee keeps what it meets";

  // A selection outranks the story and the layer: only the current story is asked for, yet the
  // plank of the other story and the one on the hidden layer are both listed.
  Host().UserSelect({upper, shadowed});
  EXPECT_EQ(Texts(Listed(false, nullptr, &fromSelection)), Texts({upper, shadowed}));
  EXPECT_TRUE(fromSelection);
}

TEST_F(Collect, ASelectedProjectionCopyListsItsMasterOnceAndAnOrphanNever) {
  const API_Guid master = MakePlank("M", "C24-45x95", 0);
  const API_Guid copy1 = MakePlank("M", "C24-45x95", 10);
  const API_Guid copy2 = MakePlank("M", "C24-45x95", 11);
  const API_Guid orphan = MakePlank("O", "C24-45x95", 12);
  // iIsProjOnly makes a plank a projection copy, and the kRelMaster relation leads to the plank
  // listed in its place. The orphan gets the first without the second.
  SetParams({copy1, copy2, orphan}, "iIsProjOnly", 1);
  Relate(copy1, kRelMaster, master);
  Relate(copy2, kRelMaster, master);

  Host().UserSelect({copy1, orphan, copy2});
  std::map<API_Guid, IFramePlankHandler*, kl::GuidLess> orphans;
  std::set<API_Guid, kl::GuidLess> orphanGuids;
  // The master is listed although it was not selected itself, and the orphan ends up in the map
  // instead of the table.
  EXPECT_EQ(Texts(Listed(false, nullptr, nullptr, kListCollectPlanks, &orphans, &orphanGuids)), Texts({master}));
  EXPECT_EQ(orphanGuids, (std::set<API_Guid, kl::GuidLess>{orphan}));
  Host().UserSelect({master, copy1});
  // Counted on the vector, since a set would hide a master listed once for itself and once for its
  // copy.
  EXPECT_EQ(Listed(false).size(), 1u);
}

TEST_F(Collect, WholeElementsOpenOnceAndSkipFlaggedLinks) {
  const std::vector<API_Guid> e1 = MakeElement("E1", 0);
  const std::vector<API_Guid> e2 = MakeElement("E2", 10);
  const API_Guid own = MakePlank("1", "C24-45x95", 0.05);
  const API_Guid inner = MakePlank("2", "C24-45x95", 0.2);
  const API_Guid listedOnly = MakePlank("3", "C24-45x95", 0.1);
  const API_Guid other = MakePlank("4", "C24-45x95", 10.05);
  const API_Guid alone = MakePlank("5", "C24-45x95", 30);
  // own hangs on the core of E1 and inner on its other layer; listedOnly carries flag 1 on both of
  // its links.
  Attach(e1[0], own);
  Attach(e1[1], inner);
  Attach(e1[0], listedOnly, 1);
  Attach(e2[0], other);

  CFrameListings::SListing whole;
  whole.nCollectElem = 1;
  // alone belongs to no element and is listed as itself.
  Host().UserSelect({own, inner, alone});
  EXPECT_EQ(Texts(Listed(false, &whole)), Texts({own, inner, alone}));
  Host().UserSelect({own});
  EXPECT_EQ(Texts(Listed(false)), Texts({own})) << "without the descriptor's flag the plank alone";
  // inner comes along because own opens all of E1, its second layer too; listedOnly stays out for
  // its flagged links.
  Host().UserSelect({own, other});
  EXPECT_EQ(Texts(Listed(false, &whole)), Texts({own, inner, other}));
}

TEST_F(Collect, AMaskOfNoKindIsTrueWithoutWork) {
  const API_Guid plank = MakePlank("1", "C24-45x95", 0);
  Host().UserSelect({plank});
  bool answered = false;
  // An empty mask answers true even with a plank selected, and lists nothing. A mask that asks for
  // boards and finds none answers false, so false means looked for and not found.
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              CFrameListings listings(Services(), true);
              answered = listings.Collect(ctx, 0, kListNoSort, false);
              EXPECT_TRUE(listings.Planks().empty());
              EXPECT_FALSE(listings.Collect(ctx, kListCollectBoards, kListNoSort, false)) << "no board there";
              EXPECT_TRUE(listings.CollectAll(ctx, false));
            }),
            NoError);
  EXPECT_TRUE(answered);
}

}  // namespace
