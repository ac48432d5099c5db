// Board colours, projection-copy settings by view kind, gaps between boards and
// joined boards, against the stand-in host.
#include <gtest/gtest.h>

#include <cmath>

#include "BoardFixture.hpp"
#include "Boards/BoardAppearance.hpp"
#include "Plank/OpEnv.hpp"

using namespace boardtest;

namespace {

constexpr double kStandingTilt = 1.5707963267948966;

CklgeoPoly Rect(double x0, double y0, double x1, double y1) { return Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

// Three OSB shades by pen number: slot i has r = 0.1 * (i + 1).
constexpr const char* kThreePens =
    "<boardpens><pen r=\"0.1\">11</pen><pen r=\"0.2\">12</pen><pen r=\"0.3\">13</pen></boardpens>";

struct BoardAppearance : BoardFixture {
  // Colours the boards (in this order) with the pen list; the slot each got (its
  // iRed / 0.1 - 1), -1 for an uncoloured board.
  std::vector<int> Colour(const std::vector<API_Guid>& guids, const char* pens) {
    std::vector<int> slots;
    const XMLItem list = XMLItem::Parse(pens);
    EXPECT_EQ(Command([&] {
                std::vector<CFrameBoardPanel*> boards;
                for (const API_Guid& g : guids) boards.push_back(&Open(g));
                const CPlanePoly face = boards.front()->PlanePoly();
                EXPECT_TRUE(ApplyBoardPens(GetOpEnvX().Context(), boards, face, list, GetOpEnvX().GetPenTable()));
              }),
              NoError)
        << LogText();
    for (const API_Guid& g : guids)
      slots.push_back(Num(g, "iUseRgb3D") == 1 ? static_cast<int>(std::lround(Num(g, "iRed") / 0.1)) - 1 : -1);
    return slots;
  }
  // The board's outline box in world x and z (the boards stand along x).
  KlgeoBox WorldBox(const API_Guid& guid) {
    KlgeoBox box{1e9, 1e9, -1e9, -1e9};
    Command([&] {
      CFrameBoardPanel& b = Open(guid);
      for (const CklgeoVertex& v : b.Outline().vertices) {
        const Vec3D p = b.PlanePoly().PlaneToWorld(v.x, v.y);
        box = {std::min(box.xMin, p.x), std::min(box.yMin, p.z), std::max(box.xMax, p.x), std::max(box.yMax, p.z)};
      }
    });
    return box;
  }
};

}  // namespace

TEST_F(BoardAppearance, NearestPenScalesTheListsColoursBy200) {
  const std::vector<CFramePenColor> table{{255, 255, 255, 1}, {200, 200, 200, 2}, {200, 200, 200, 3}, {255, 0, 0, 4}};
  struct Case {
    double r, g, b;
    Int32 pen;
  } cases[] = {{1, 1, 1, 2},        // white meets the 200 grey first, not the white pen
               {1.275, 0, 0, 4},    // 255 red
               {0.5, 0.5, 0.5, 1}}; // nothing similar: pen 1
  for (const Case& c : cases) EXPECT_EQ(NearestPen(table, c.r, c.g, c.b), c.pen) << c.r << " " << c.g << " " << c.b;
  EXPECT_EQ(NearestPen({}, 0, 0, 0), 1);
}

TEST_F(BoardAppearance, NeighboursGetDifferentPenSlots) {
  // A row of four sheets: 0, 1, 0, 1.
  std::vector<API_Guid> row;
  for (int i = 0; i < 4; ++i) row.push_back(MakeBoard(Rect(1.2 * i, 0, 1.2 * (i + 1), 2.7)));
  std::vector<API_Guid> shuffled{row[2], row[0], row[3], row[1]};
  EXPECT_EQ(Colour(shuffled, kThreePens), (std::vector<int>{0, 0, 1, 1})) << "ordered by place, not by list";

  // Two stacked sheets and one beside both: the third slot. A sheet meeting the
  // lower one only at its corner is no neighbour of it.
  const API_Guid low = MakeBoard(Rect(0, 0, 1.2, 1.35)), high = MakeBoard(Rect(0, 1.35, 1.2, 2.7));
  const API_Guid beside = MakeBoard(Rect(1.2, 0, 2.4, 2.7));
  EXPECT_EQ(Colour({low, high, beside}, kThreePens), (std::vector<int>{0, 1, 2}));
  const API_Guid corner = MakeBoard(Rect(1.2, 1.35, 2.4, 2.7));
  EXPECT_EQ(Colour({low, corner}, kThreePens), (std::vector<int>{0, 0}));
}

TEST_F(BoardAppearance, APensTextIsItsNumberAndEqualNumbersAreOneColour) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.7)), b = MakeBoard(Rect(1.2, 0, 2.4, 2.7));
  struct Case {
    const char* pens;
    std::vector<int> slots;
  } cases[] = {
      // The second slot's colour is nearest to the host's grey, pen 5: the first slot's
      // number, whatever its own colour says. Every slot is taken: b stays uncoloured.
      {"<l><pen r=\"0.1\" rpen=\"1\" gpen=\"0\" bpen=\"0\">5</pen>"
       "<pen r=\"0.2\" rpen=\"0.635\" gpen=\"0.635\" bpen=\"0.635\"/></l>",
       {0, -1}},
      // Nearest to red (pen 2): another pen, b takes it.
      {"<l><pen r=\"0.1\">5</pen><pen r=\"0.2\" rpen=\"1.275\" colChar=\"0\"/></l>", {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Colour({a, b}, c.pens), c.slots) << c.pens;
}

TEST_F(BoardAppearance, ProfiledAndInsulationBoardsStayUncoloured) {
  const API_Guid profiled = MakeBoard(Rect(0, 0, 1.2, 2.7), kStandingTilt,
                                      [](CFrameBoardPanel& b) { b.GetParams().SetNum("iPanelProfDX", 0.001); });
  const API_Guid insulation = MakeBoard(Rect(1.2, 0, 2.4, 2.7), kStandingTilt,
                                        [](CFrameBoardPanel& b) { b.GetParams().SetNum("iTypeCode", 200); });
  const API_Guid plain = MakeBoard(Rect(2.4, 0, 3.6, 2.7));
  EXPECT_EQ(Colour({profiled, insulation, plain}, kThreePens), (std::vector<int>{-1, -1, 0}));
  Command([&] {
    CFrameBoardPanel& b = Open(profiled);
    EXPECT_EQ(b.GetBoardKind(), kBoardKindProfiled);
    EXPECT_FALSE(ApplyBoardPens(GetOpEnvX().Context(), {}, b.PlanePoly(), XMLItem::Parse(kThreePens), {}));
  });
}

TEST_F(BoardAppearance, ProjectionSettingsByViewKind) {
  // Each node sets iFontSize to its own number; the type's override of the side view
  // sets iDimLines too.
  const XMLItem root = XMLItem::Parse(
      "<sparvik><elem><settings>"
      "<newelemboard><objparam name=\"iFontSize\">1</objparam></newelemboard>"
      "<newelemboardprojside><objparam name=\"iFontSize\">2</objparam></newelemboardprojside>"
      "<newelemboardprojtop><objparam name=\"iFontSize\">3</objparam></newelemboardprojtop>"
      "<neweleminsuprojside><objparam name=\"iFontSize\">4</objparam></neweleminsuprojside>"
      "<neweleminsuprojtop><objparam name=\"iFontSize\">5</objparam></neweleminsuprojtop>"
      "</settings></elem></sparvik>");
  const XMLItem type = XMLItem::Parse(
      "<type><settings><newelemboardprojside><objparam name=\"iDimLines\">1</objparam></newelemboardprojside>"
      "</settings></type>");
  struct Case {
    double typeCode, profile;
    int view;
    double fontSize, dimLines, showId;
  } cases[] = {{1, 0, kBoardViewSide, 2, 1, 1},   {1, 0, kBoardViewTop, 3, 0, 1},
               {1, 0, 0, 1, 0, 1},                {200, 0, 3, 1, 0, 1},
               {200, 0, kBoardViewSide, 4, 0, 1}, {200, 0, kBoardViewTop, 5, 0, 1},
               {1, 0.001, kBoardViewSide, 2, 1, 0}};
  for (const Case& c : cases) {
    const API_Guid board = MakeBoard(Rect(0, 0, 1.2, 2.7), kStandingTilt, [&](CFrameBoardPanel& b) {
      b.GetParams().SetNum("iTypeCode", c.typeCode);
      b.GetParams().SetNum("iPanelProfDX", c.profile);
      b.GetParams().SetNum("iShowID2D", 1);
      ApplyNewBoardProjSettings(Settings().Services(), b, root, type, XMLItem(), c.view);
    });
    SCOPED_TRACE(testing::Message() << c.typeCode << " " << c.profile << " " << c.view);
    EXPECT_EQ(Num(board, "iFontSize"), c.fontSize);
    EXPECT_EQ(Num(board, "iDimLines"), c.dimLines);
    EXPECT_EQ(Num(board, "iShowID2D"), c.showId);
  }
}

TEST_F(BoardAppearance, AGapIsCutFromBothBoardsOfASharedEdge) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.4)), b = MakeBoard(Rect(1.2, 0, 2.4, 2.4));
  const API_Guid apart = MakeBoard(Rect(3, 0, 4.2, 2.4));
  int changed = 0;
  ASSERT_EQ(Command([&] {
              changed = CFrameBoardPanel::AddGap(GetOpEnvX().Context(), {a, b, apart, API_Guid{}}, 0.01);
            }),
            NoError)
      << LogText();
  EXPECT_EQ(changed, 2);
  const KlgeoBox boxA = WorldBox(a), boxB = WorldBox(b), boxApart = WorldBox(apart);
  EXPECT_NEAR(boxA.xMax, 1.195, 1e-6);
  EXPECT_NEAR(boxB.xMin, 1.205, 1e-6);
  EXPECT_NEAR(boxB.xMax, 2.4, 1e-6);
  EXPECT_NEAR(boxA.yMax - boxA.yMin, 2.4, 1e-6) << "only the shared edge";
  EXPECT_NEAR(boxApart.xMin, 3, 1e-6);
}

TEST_F(BoardAppearance, AGapThatWouldSplitABoardIsSkipped) {
  // Two squares joined by a 4 mm bridge along the bottom, on a board below: a 5 mm
  // strip would cut the bridge through.
  const API_Guid bridged = MakeBoard(
      Poly({{0, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 1.004}, {1, 1.004}, {1, 2}, {0, 2}}));
  const API_Guid below = MakeBoard(Rect(0, 0, 3, 1));
  const KlgeoBox before = WorldBox(bridged);
  int changed = 0;
  ASSERT_EQ(Command([&] {
              changed = CFrameBoardPanel::AddGap(GetOpEnvX().Context(), {bridged, below}, 0.01);
            }),
            NoError);
  EXPECT_EQ(changed, 1) << "the board below still gets its half";
  EXPECT_NE(LogText().find("Adding gap would have split the board - operation skipped"), std::string::npos)
      << LogText();
  const KlgeoBox after = WorldBox(bridged);
  EXPECT_NEAR(after.yMin, before.yMin, 1e-9);
  EXPECT_NEAR(WorldBox(below).yMax, 0.995, 1e-6);
}

TEST_F(BoardAppearance, JoiningChecksTheOrientationFirst) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.7)), b = MakeBoard(Rect(1.2, 0, 2.4, 2.7));
  const API_Guid lying = MakeBoard(Rect(1.2, 0, 2.4, 2.7), 0.0);
  ASSERT_EQ(Command([&] {
              CFrameBoardPanel& board = Open(a);
              EXPECT_FALSE(JoinBoardMachinings(GetOpEnvX().Context(), board, Open(lying)));
              EXPECT_NEAR(board.Outline().desc.xMax, 1.2, 1e-9) << "both untouched";
              EXPECT_NE(LogText().find("Boards have different orientation - cannot join machinings"),
                        std::string::npos);
              EXPECT_TRUE(JoinBoardMachinings(GetOpEnvX().Context(), board, Open(b)));
              EXPECT_NEAR(board.Outline().desc.xMax, 2.4, 1e-9);
            }),
            NoError)
      << LogText();
  EXPECT_NEAR(WorldBox(a).xMax, 2.4, 1e-6);
  EXPECT_NEAR(WorldBox(lying).xMax, 2.4, 1e-6);
}

// The model is all or nothing, and no faulted run leaves memory blocks behind (a
// failed command's noted changes once stayed for the next one).
TEST_F(BoardAppearance, AGapIsAllOrNothing) {
  const API_Guid a = MakeBoard(Rect(0, 0, 1.2, 2.4)), b = MakeBoard(Rect(1.2, 0, 2.4, 2.4));
  Sweep(
      [&] {
        int changed = 0;
        const GSErrCode err = Command([&] { changed = CFrameBoardPanel::AddGap(GetOpEnvX().Context(), {a, b}, 0.01); });
        return err == NoError && changed == 2;
      });
}
