// Profiled boards turned into planks: repeats across the outline, slivers left out,
// temporary planks without host objects, planks of one section grouped, planks
// whose up direction would point down placed from the other side, orphan copies
// refused, and a permanent conversion all or nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BoardToPlanksFixture.hpp"
#include "Boards/BoardProjection.hpp"
#include "Boards/BoardToPlanks.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/Relations.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

using boardtest::BoardToPlanks;
using boardtest::FivePanels;
using boardtest::OnePanel;
using boardtest::Poly;

// Profiled boards are converted by PanelToPlanks inside a Command, and the resulting planks are
// checked for size, position, grouping and effect on the host. The bool after the board chooses
// between temporary planks, which have a null guid, and permanent ones, which are looked up by
// guid afterwards. Plank pointers are used only within the command that made them; whatever is
// needed later is copied out. A refusal is a false return with a log line and does not make the
// command fail by itself.
TEST_F(BoardToPlanks, RepeatsRunAcrossTheSnappedWidthAndSliversMakeNoPlank) {
  struct Case {
    double width;
    int repeats;
  };
  // With panels 0.1 wide, 0.3 gives three repeats. 0.30005 is only 0.05 mm over and still counts
  // as three, while 0.3002 is 0.2 mm over and starts a fourth.
  for (const Case c : {Case{0.3, 3}, Case{0.30005, 3}, Case{0.3002, 4}}) {
    // At 90 degrees the strips run up the wall, so each plank is as long as the board is high,
    // 2.7, and the repeats are counted along its width.
    const API_Guid board = Profiled(Poly({{0, 0}, {c.width, 0}, {c.width, 2.7}, {0, 2.7}}), OnePanel(90));
    std::vector<CFramePlankHandlerPlank*> planks;
    CFramePanelToPlanksReport report;
    const size_t before = Objects();
    ASSERT_EQ(Command([&] {
                ASSERT_TRUE(PanelToPlanks(GetOpEnvX().Context(), Open(board), true, planks, XMLItem(), &report));
                for (CFramePlankHandlerPlank* p : planks) {
                  EXPECT_TRUE(IsNullGuid(p->Guid()));
                  EXPECT_NEAR(p->GetLength(), 2.7, 1e-6);
                  EXPECT_NEAR(p->GetHeight(), 0.1, 1e-9);
                  EXPECT_NEAR(p->GetWidth(), 0.02, 1e-9);
                }
              }),
              NoError)
        << LogText();
    EXPECT_EQ(report.repeats, c.repeats) << c.width;
    EXPECT_EQ(planks.size(), 3u) << c.width;  // the fourth repeat's 0.0002 makes none
    EXPECT_EQ(Objects(), before) << "temporary planks are no host objects";
  }
}

TEST_F(BoardToPlanks, PlanksOfOneSectionShareAGroupAndASingleOneIsInNone) {
  const API_Guid board = Profiled(Poly({{0, 0}, {0.5, 0}, {0.5, 2.7}, {0, 2.7}}), FivePanels());
  std::vector<API_Guid> made;
  ASSERT_EQ(Command([&] {
              std::vector<CFramePlankHandlerPlank*> planks;
              ASSERT_TRUE(PanelToPlanks(GetOpEnvX().Context(), Open(board), false, planks, XMLItem()));
              // Keeps the guids, since the records are read after the command has ended.
              for (CFramePlankHandlerPlank* p : planks) made.push_back(p->Guid());
            }),
            NoError)
      << LogText();
  ASSERT_EQ(made.size(), 5u);
  const API_Guid group = Record(made[0]).header.groupGuid;
  // Needed before the comparison below: four planks without a group would also have equal, null
  // guids.
  EXPECT_FALSE(IsNullGuid(group));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(Record(made[size_t(i)]).header.groupGuid, group) << i;
  EXPECT_TRUE(IsNullGuid(Record(made[4]).header.groupGuid));
}

// Turning the up direction alone is not enough. A strip's bottom line would then stay on its upper
// edge and the planks would start at 0.1, 0.2 and 0.3, one strip too high, so the line has to move
// to the other side as well.
TEST_F(BoardToPlanks, PlanksWhoseUpWouldPointDownArePlacedFromTheOtherSide) {
  // rot 0 on a standing board: the strips' right-hand side is down the wall.
  const API_Guid board = Profiled(Poly({{0, 0}, {1.2, 0}, {1.2, 0.3}, {0, 0.3}}), OnePanel(0));
  ASSERT_EQ(Command([&] {
              std::vector<CFramePlankHandlerPlank*> planks;
              ASSERT_TRUE(PanelToPlanks(GetOpEnvX().Context(), Open(board), true, planks, XMLItem()));
              ASSERT_EQ(planks.size(), 3u);
              std::vector<double> bottoms;
              for (CFramePlankHandlerPlank* p : planks) {
                CFramePlankFrame f;
                p->GetBottomLine3D(f);
                EXPECT_GT(f.Z.z, 0.999);
                EXPECT_NEAR(f.L, 1.2, 1e-6);
                bottoms.push_back(f.S.z);
              }
              // Sorted so that the check does not depend on the order in which the planks are
              // made.
              std::sort(bottoms.begin(), bottoms.end());
              // Together they cover the board's height, 0 to 0.3.
              EXPECT_NEAR(bottoms[0], 0, 1e-6);
              EXPECT_NEAR(bottoms[1], 0.1, 1e-6);
              EXPECT_NEAR(bottoms[2], 0.2, 1e-6);
            }),
            NoError)
      << LogText();
}

TEST_F(BoardToPlanks, AnOrphanCopyIsRefusedWithItsMessage) {
  const API_Guid board = Profiled(Poly({{0, 0}, {0.3, 0}, {0.3, 2.7}, {0, 2.7}}), OnePanel(90));
  ASSERT_EQ(Command([&] {
              CFrameBoardPanel& b = Open(board);
              // Gives an ordinary board the projection code although it has no master, which makes
              // it an orphan copy.
              b.GetParams().SetNum("iProjCode", kBoardProjCode);
              std::vector<CFramePlankHandlerPlank*> planks;
              EXPECT_FALSE(PanelToPlanks(GetOpEnvX().Context(), b, true, planks, XMLItem()));
              EXPECT_TRUE(planks.empty());
              b.FreeMcList();
              // The projection code was set only to provoke the refusal, so the changed board is
              // marked not to be saved.
              b.flags |= kElemFlagNeverSave;
            }),
            NoError);
  EXPECT_NE(LogText().find("Cannot convert orphan projection panel into planks"), std::string::npos) << LogText();
}

TEST_F(BoardToPlanks, APermanentConversionIsAllOrNothing) {
  const API_Guid board = Profiled(Poly({{0, 0}, {0.5, 0}, {0.5, 2.7}, {0, 2.7}}), FivePanels());
  AllowFaults();
  // The body counts as successful only when the command returns NoError. A false return from
  // PanelToPlanks would leave the command successful, so it is turned into an exception. The
  // vector is local to the body, so each run starts without planks from the one before.
  Sweep([&] {
    return Command([&] {
             std::vector<CFramePlankHandlerPlank*> planks;
             if (!PanelToPlanks(GetOpEnvX().Context(), Open(board), false, planks, XMLItem()))
               throw std::runtime_error("nothing converted");
           }) == NoError;
  });
}

}  // namespace
