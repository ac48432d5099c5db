// The automatic update after the user's edits of walls, windows and weatherboard
// planks, the recreate command, and every command all or nothing under the fault
// sweep.
#include <gtest/gtest.h>

#include "Cladding/CoverUpdate.hpp"
#include "Core/Lifecycle.hpp"
#include "GSRoot/RealMath.hpp"
#include "CoverFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace covertest {
namespace {

struct CoverUpdate : CoverFixture {
  API_Guid wall{}, a{}, b{}, bare{};

  void SetUp() override {
    CoverFixture::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"c\""))));
  }
  // A wall with windows a and b covered and a third one bare.
  void Covered(const CFrameCoverToolSettings& settings = Settings1("T")) {
    wall = Wall();
    a = Window(wall, 1.5);
    b = Window(wall, 3.0);
    bare = Window(wall, 4.8);
    ASSERT_EQ(Create({a, b}, settings), NoError) << LogText();
    ASSERT_EQ(Planks().size(), 8u * (settings.side2.typeId[0] != 0 ? 2 : 1));
  }
  static API_Guid OnlyHolder(const API_Guid& opening) {
    const auto h = Holders(opening);
    EXPECT_EQ(h.size(), 1u);
    return h.empty() ? API_Guid{} : h[0];
  }
  // The lowest x of the set's planks.
  double SetLeft(const API_Guid& opening) {
    double x = 1e9;
    for (const API_Guid& holder : Holders(opening))
      for (const API_Guid& m : Related(holder, kRelCoverMember))
        for (const Laid& l : LaidPlanks())
          if (l.guid == m) x = std::min(x, std::min(l.x1, l.x2));
    return x;
  }
};

// A moved window's set is rebuilt where it is now; the other covered window's set
// still fits and stays; the bare window stays bare.
TEST_F(CoverUpdate, AMovedWindowsSetFollowsAndTheOthersStay) {
  Covered();
  const API_Guid holderA = OnlyHolder(a), holderB = OnlyHolder(b);
  ASSERT_EQ(Host().UserMove({a}, {-0.4, 0, 0}), NoError);
  EXPECT_EQ(Planks().size(), 8u) << LogText();
  EXPECT_FALSE(OnlyHolder(a) == holderA);
  EXPECT_TRUE(OnlyHolder(b) == holderB);
  EXPECT_TRUE(Holders(bare).empty());
  EXPECT_NEAR(SetLeft(a), 1.5 - 0.4 - 0.6, 1e-6);
}

// A wall moved across its line keeps its sets: their lines still fit, the planks
// move with the face and the set data takes the new plane.
TEST_F(CoverUpdate, AWallMovedAlongItsNormalKeepsItsSetsAndMovesThem) {
  Covered();
  const API_Guid holderA = OnlyHolder(a);
  std::map<std::string, double> ys;
  for (const Laid& l : LaidPlanks()) ys[GS::Guid(l.guid).ToString()] = l.box.yMin;
  ASSERT_EQ(Host().UserMove({wall}, {0, -0.2, 0}), NoError);
  EXPECT_TRUE(OnlyHolder(a) == holderA) << LogText();
  const auto planks = LaidPlanks();
  ASSERT_EQ(planks.size(), 8u);
  for (const Laid& l : planks) EXPECT_NEAR(l.box.yMin, ys[GS::Guid(l.guid).ToString()] - 0.2, 1e-6);
  CoverHolderRecord r;
  ASSERT_TRUE(GetCoverDataOfElem(r, a));
  EXPECT_NEAR(r.plane.origin[1], -0.2, 1e-9);
}

// An opening whose ID the user changed gets its set anew, although its lines still fit:
// its trims' IDs are made from the opening's. The other covered window's set stays.
TEST_F(CoverUpdate, AnOpeningsNewIdRenewsItsSet) {
  WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"c\""), " idstr=\"W-#parentid#-01\"")));
  wall = Wall();
  a = Window(wall, 1.5, 1.2, 1.2, 0.9, u"A1");
  b = Window(wall, 3.0, 1.2, 1.2, 0.9, u"B1");
  ASSERT_EQ(Create({a, b}, Settings1("T")), NoError) << LogText();
  const API_Guid holderA = OnlyHolder(a), holderB = OnlyHolder(b);
  SpHost::EditStep rename;
  rename.kind = SpHost::EditStep::Edit;
  rename.guids = {b};
  rename.idText = u"B2";
  ASSERT_EQ(Host().UserEdit("Window Selection Settings", {rename}), NoError);
  EXPECT_TRUE(OnlyHolder(a) == holderA);
  const API_Guid renewed = OnlyHolder(b);
  EXPECT_FALSE(renewed == holderB) << LogText();
  const std::vector<API_Guid> members = Related(renewed, kRelCoverMember);
  ASSERT_EQ(members.size(), 4u);
  for (const PlankSeen& p : Planks())
    if (std::find(members.begin(), members.end(), p.guid) != members.end()) {
      EXPECT_EQ(p.id.rfind("W-B2-0", 0), 0u) << p.id;
    }
}

// A window placed in a covered wall starts the update of the wall's covered openings;
// it gets no weatherboards of its own.
TEST_F(CoverUpdate, ANewWindowInACoveredWallGetsNone) {
  Covered();
  const API_Guid holderA = OnlyHolder(a), holderB = OnlyHolder(b);
  const API_Guid added = Window(wall, 0.7, 0.6);
  EXPECT_TRUE(Holders(added).empty());
  EXPECT_EQ(Planks().size(), 8u) << LogText();
  EXPECT_TRUE(OnlyHolder(a) == holderA);
  EXPECT_TRUE(OnlyHolder(b) == holderB);
}

TEST_F(CoverUpdate, DeletingAWallDeletesItsSetsAndMakesNone) {
  Covered();
  ASSERT_EQ(Host().UserDelete({wall}), NoError);
  EXPECT_TRUE(Planks().empty()) << LogText();
}

TEST_F(CoverUpdate, DeletingAWindowDeletesItsSetOnly) {
  Covered();
  const API_Guid holderB = OnlyHolder(b);
  ASSERT_EQ(Host().UserDelete({a}), NoError);
  EXPECT_EQ(Planks().size(), 4u) << LogText();
  EXPECT_TRUE(OnlyHolder(b) == holderB);
}

// A set made with "Automatic update" off keeps its planks; the other side of the same
// opening follows the window.
TEST_F(CoverUpdate, ASetWithUpdateOffStaysWhileTheOtherSideFollows) {
  CFrameCoverToolSettings s = Settings1("T");
  s.side2.SetTypeId("T");
  Covered(s);
  API_Guid off{}, on{};
  for (const API_Guid& h : Holders(a)) {
    CFrameElemRelations rel;
    rel.OpenGuid(h, false);
    CoverHolderRecord r;
    ASSERT_TRUE(r.Read(h, rel.store));
    if (r.side.sideFlag == 1) {
      r.side.updateOff = 1;
      WriteCoverSetData(rel.store, r.side, r.plane, r.lines, r.groupGuid);
      ASSERT_EQ(rel.Save(true), NoError);
      off = h;
    } else {
      on = h;
    }
  }
  const std::vector<API_Guid> keptPlanks = Related(off, kRelCoverMember);
  ASSERT_EQ(Host().UserMove({a}, {-0.4, 0, 0}), NoError);
  const std::vector<API_Guid> holders = Holders(a);
  EXPECT_EQ(holders.size(), 2u) << LogText();
  EXPECT_NE(std::find(holders.begin(), holders.end(), off), holders.end());
  EXPECT_EQ(std::find(holders.begin(), holders.end(), on), holders.end()) << "rebuilt";
  for (const API_Guid& g : keptPlanks) EXPECT_NE(Host().Db().Find(g), nullptr);
  EXPECT_EQ(Planks().size(), 16u);
}

// The deleted holder's set passes to another member; a later update rebuilds from it.
TEST_F(CoverUpdate, ADeletedHolderHandsItsSetOn) {
  Covered();
  const API_Guid holder = OnlyHolder(a);
  ASSERT_EQ(Host().UserDelete({holder}), NoError);
  const API_Guid next = OnlyHolder(a);
  EXPECT_FALSE(next == holder) << LogText();
  CoverHolderRecord r;
  ASSERT_TRUE(GetCoverDataOfElem(r, a));
  EXPECT_TRUE(r.holder == next);
  for (const API_Guid& m : Related(next, kRelCoverMember)) {
    EXPECT_TRUE(OnlyHolder(m) == next);
    EXPECT_FALSE(m == holder);
  }
  EXPECT_EQ(Related(next, kRelCoverMember).size(), 3u);
  ASSERT_EQ(Host().UserMove({a}, {-0.4, 0, 0}), NoError);
  EXPECT_EQ(Planks().size(), 8u) << "the three left are replaced by a new set of four";
}

TEST_F(CoverUpdate, AHandEditedTrimStartsNothing) {
  Covered();
  const API_Guid holderA = OnlyHolder(a);
  const API_Guid plank = Related(holderA, kRelCoverMember).at(0);
  ASSERT_EQ(Host().UserMove({plank}, {0, -0.5, 0}), NoError);
  EXPECT_TRUE(OnlyHolder(a) == holderA);
  EXPECT_NE(Host().Db().Find(plank), nullptr);
  EXPECT_EQ(Planks().size(), 8u);
}

// The side of a set is read with the wall's direction before the edit: a wall turned
// round keeps its set on the side of its reference line it was made on.
TEST_F(CoverUpdate, ATurnedWallKeepsEachSetOnItsSide) {
  Covered();
  ASSERT_EQ(Host().UserRotate({wall}, {3, 0}, GS::Pi), NoError);
  CoverHolderRecord r;
  ASSERT_TRUE(GetCoverDataOfElem(r, a)) << LogText();
  EXPECT_NEAR(r.plane.b, -1.0, 1e-9) << "the right face of the wall as it runs now";
  EXPECT_EQ(Planks().size(), 8u);
}

TEST_F(CoverUpdate, RecreateRebuildsTheSelectedSetsAndCountsTheirOpenings) {
  Covered();
  const API_Guid holderA = OnlyHolder(a), holderB = OnlyHolder(b);
  int count = 0;
  ASSERT_EQ(RunCoverRecreate(Settings().Services(), {Related(holderA, kRelCoverMember).at(0)}, count), NoError);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(OnlyHolder(a) == holderA);
  EXPECT_TRUE(OnlyHolder(b) == holderB);
  ASSERT_EQ(RunCoverRecreate(Settings().Services(), {}, count), NoError);
  EXPECT_EQ(count, 2) << "every covered opening";
  EXPECT_EQ(Planks().size(), 8u);
  EXPECT_TRUE(Holders(bare).empty());
}

}  // namespace
}  // namespace covertest
