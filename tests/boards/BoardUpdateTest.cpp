// Boards following the user's edits in the host, through the change application's
// board pass: end offsets and edge offsets taken over, a master's move reaching its
// projection copies and a copy's move its master, and the cut tables of insulation
// boards following their layer's planks.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "BoardFixture.hpp"
#include "Boards/BoardProjection.hpp"
#include "Boards/BoardUpdate.hpp"
#include "Core/Lifecycle.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "SpHost/Host.hpp"

namespace {

using boardtest::Poly;

struct BoardUpdate : boardtest::BoardFixture {
  void SetUp() override {
    BoardFixture::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
  }
  void TearDown() override {
    LogsNotify().RemoveListener(&Settings());
    BoardFixture::TearDown();
  }
  GSErrCode Edit(const API_Guid& guid, std::vector<SpHost::Param> params) {
    SpHost::EditStep edit;
    edit.kind = SpHost::EditStep::Edit;
    edit.guids = {guid};
    edit.params = std::move(params);
    return Host().UserEdit("Edit", {edit});
  }
  GSErrCode Move(const API_Guid& guid, API_Coord3D by) {
    SpHost::EditStep edit;
    edit.kind = SpHost::EditStep::Move;
    edit.guids = {guid};
    edit.offset = by;
    return Host().UserEdit("Move", {edit});
  }
  // The board's outline box in the model's x (a standing board along x).
  std::pair<double, double> ModelX(const API_Guid& guid) {
    std::pair<double, double> x{0, 0};
    Command([&] {
      CFrameBoardPanel& b = Open(guid);
      x = {b.Elem().object.pos.x + b.Outline().desc.xMin, b.Elem().object.pos.x + b.Outline().desc.xMax};
    });
    return x;
  }
  API_Coord Pos(const API_Guid& guid) { return Record(guid).object.pos; }
  // A projection copy of the master on a drawing story, looking along +y (the
  // drawing's x the model's x, its y the model's up), at the zoom.
  API_Guid MakeCopy(const API_Guid& master, double zoom) {
    API_Guid copy{};
    EXPECT_EQ(Command([&] {
                const Int16 story = MakeDrawingStory(100);
                CFrameBoardPanel& m = Open(master);
                ProjViewRecord view = MakeProjView(kProjFree, zoom, m);
                view.kind = kBoardProjCode;
                copy = MakeBoardProjectionCopy(GetOpEnvX().Context(), m, view, story).Guid();
              }),
              NoError)
        << LogText();
    return copy;
  }
};

TEST_F(BoardUpdate, EndOffsetsEnteredInTheHostTrimTheBoardAndAreReset) {
  struct Case {
    const char* name;
    double offset;
    double left, right;  // the model's x after the follow-up
  };
  const Case cases[] = {{"iXMinOff", -0.2, 0.2, 1.2},
                        {"iXMinOff", 0.2, 0, 1.2},  // lengthening is not the board's to do: only reset
                        {"iXMaxOff", -0.3, 0, 0.9}};
  for (const Case& c : cases) {
    const API_Guid board = MakeBoard(Poly({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}));
    ASSERT_EQ(Edit(board, {SpHost::NumberParam(c.name, HostParType::Length, c.offset)}), NoError) << LogText();
    EXPECT_NEAR(ModelX(board).first, c.left, 1e-9) << c.name << " " << c.offset;
    EXPECT_NEAR(ModelX(board).second, c.right, 1e-9) << c.name << " " << c.offset;
    EXPECT_EQ(Num(board, c.name), 0) << c.name << " " << c.offset;
  }
}

TEST_F(BoardUpdate, AnOffsetInColumnThreeOfTheOutlineTableMovesThatEdge) {
  const API_Guid board = MakeBoard(Poly({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}));
  // Row 1 (the right edge, from (1.2, 0) up) moved outwards by 0.1.
  const std::vector<double> rows = {0, 0, 0, 0, 0, 0, 0, 1.2, 0, 0, 0.1, 0, 0, 0,
                                    1.2, 2.7, 0, 0, 0, 0, 0, 0, 2.7, -1, 0, 0, 0, 0};
  ASSERT_EQ(Edit(board, {SpHost::NumberArrayParam("iPolygon", HostParType::RealNum, 4, 7, rows)}), NoError)
      << LogText();
  EXPECT_NEAR(ModelX(board).second - ModelX(board).first, 1.3, 1e-9);
  // Written back without the offset: the next edit does not move the edge again.
  const std::vector<double> table = Column(board, "iPolygon");
  ASSERT_FALSE(table.empty());
  EXPECT_NEAR(Num(board, "iCurrWidth"), 1.3, 1e-9);
}

TEST_F(BoardUpdate, AMovedMasterMovesItsCopyByTheZoomAndAMovedCopyItsMasterBack) {
  const API_Guid master = MakeBoard(Poly({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}));
  const double zoom = 0.5;
  const API_Guid copy = MakeCopy(master, zoom);
  const API_Coord copyAt = Pos(copy), masterAt = Pos(master);

  ASSERT_EQ(Move(master, {1.0, 0, 0}), NoError) << LogText();
  EXPECT_NEAR(Pos(copy).x - copyAt.x, 1.0 * zoom, 1e-9) << LogText();
  EXPECT_NEAR(Pos(copy).y - copyAt.y, 0, 1e-9);

  ASSERT_EQ(Move(copy, {0.5, 0, 0}), NoError) << LogText();
  EXPECT_NEAR(Pos(master).x - masterAt.x, 1.0 + 0.5 / zoom, 1e-9) << LogText();
  EXPECT_NEAR(Pos(master).y - masterAt.y, 0, 1e-9);
  EXPECT_NEAR(Pos(copy).x - copyAt.x, 1.0 * zoom + 0.5, 1e-9);
}

TEST_F(BoardUpdate, TheIdOfACopySitsOnTheLargestRectangleOfTheBoardAboveItsLowerEdge) {
  // Offsets from the middle of the board's box, across and up. The rectangle is
  // the sheet itself for a plain sheet (0.2 above its lower edge, or its middle
  // when lower than 0.4); the sheet over a door 0.1 in from both edges has its
  // number on the head above the doorway, not in it; a sheet with its lower left
  // quarter cut out has it on its full-height right half.
  struct Case {
    const char* name;
    std::vector<boardtest::Pt> outline;
    double xOffset, yOffset;
  };
  const Case cases[] = {
      {"low", {{0, 0}, {1.2, 0}, {1.2, 0.3}, {0, 0.3}}, 0, 0},
      {"plain", {{0, 0}, {1.2, 0}, {1.2, 1.2}, {0, 1.2}}, 0, -0.4},
      {"over a door", {{0, 0}, {0.1, 0}, {0.1, 2.1}, {1.1, 2.1}, {1.1, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}, 0,
       2.1 + 0.2 - 1.35},
      {"cut corner", {{0.6, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}, {0, 2.1}, {0.6, 2.1}}, 0.3, 0.2 - 1.35}};
  for (const Case& c : cases) {
    const API_Guid master = MakeBoard(Poly(c.outline));
    const API_Guid copy = MakeCopy(master, 1);
    EXPECT_NEAR(Num(copy, "iID2Xoff"), c.xOffset, 1e-6) << c.name;
    EXPECT_NEAR(Num(copy, "iID2Yoff"), c.yOffset, 1e-6) << c.name;
    EXPECT_EQ(Num(copy, "iProjCode"), kBoardProjCode);
  }
}

TEST_F(BoardUpdate, AMirroredCopyWithoutItsEarlierStatesStaysAndIsLogged) {
  const API_Guid master = MakeBoard(Poly({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}));
  const API_Guid copy = MakeCopy(master, 1);
  const API_Coord at = Pos(copy);
  ASSERT_EQ(Command([&] {
              CFrameBoardPanel& c = Open(copy);
              CFrameBoardPanel& m = Open(master);
              TakeElemField(c, c.Elem().object.pos, API_Coord{at.x + 3, at.y});
              c.flags |= kBoardFlagCopyMirrored;
              BoardMasterToProj(GetOpEnvX().Context(), kBoardProjCode, c, m, nullptr, nullptr);
              EXPECT_NEAR(c.Elem().object.pos.x, at.x + 3, 1e-12);
            }),
            NoError);
  EXPECT_NE(LogText().find("MasterToProj: no previous projection - please update element manually"),
            std::string::npos)
      << LogText();
}

TEST_F(BoardUpdate, AHandlerOfAnotherKindIsRefusedByTheBoardPass) {
  ASSERT_EQ(Command([&] {
              CFramePlankHandlerPlank plank;
              EXPECT_THROW(
                  {
                    try {
                      AsBoard(plank);
                    } catch (const std::runtime_error& e) {
                      EXPECT_STREQ(e.what(), "CFrameBoardPanel");
                      throw;
                    }
                  },
                  std::runtime_error);
            }),
            NoError);
}

TEST_F(BoardUpdate, TheCutTableListsEveryPlankOnceAndIsRewrittenOnlyWhenItChanges) {
  const API_Guid board = MakeBoard(Poly({{0, 0}, {3, 0}, {3, 2.7}, {0, 2.7}}), 1.5707963267948966,
                                   [](CFrameBoardPanel& b) { b.GetParams().SetNum("iTypeCode", 200); });
  std::vector<API_Guid> studs;
  for (double x : {0.6, 1.2, 1.8}) studs.push_back(Place(timber, {x, 0}));
  bool rewritten = false;
  ASSERT_EQ(Command([&] { rewritten = UpdateCutTable(GetOpEnvX().Context(), Open(board), studs); }), NoError);
  EXPECT_TRUE(rewritten);
  const std::vector<double> table = Column(board, "iCutTbl");
  ASSERT_EQ(table.size(), 72u);
  for (std::size_t i = 0; i < 3; ++i) {
    const double* row = &table[24 * i];
    EXPECT_EQ(row[0], 1);
    EXPECT_NEAR(row[1], 0, 1e-9);  // a plank along the board: no turn
    EXPECT_NEAR(row[4], 2, 1e-9);  // its length
    EXPECT_NEAR(row[5], 0.6 * double(i + 1), 1e-9) << i;
    EXPECT_EQ(row[8], 5);
    EXPECT_EQ(row[23], -1);
  }
  ASSERT_EQ(Command([&] { rewritten = UpdateCutTable(GetOpEnvX().Context(), Open(board), studs); }), NoError);
  EXPECT_FALSE(rewritten);
  ASSERT_EQ(Command([&] { rewritten = UpdateCutTable(GetOpEnvX().Context(), Open(board), {}); }), NoError);
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(Column(board, "iCutTbl").size(), 1u);
}

// Only the planks that reach into the board cut it: one beyond its end and one in
// front of its face, as the members round a piece of insulation, are left out.
TEST_F(BoardUpdate, ThePlanksBesideTheBoardAreLeftOutOfItsCutTable) {
  const API_Guid board = MakeBoard(Poly({{0, 0}, {3, 0}, {3, 2.7}, {0, 2.7}}), 1.5707963267948966,
                                   [](CFrameBoardPanel& b) { b.GetParams().SetNum("iTypeCode", 200); });
  // 2 m along x: within the board, beyond its end, in front of it.
  const std::vector<API_Guid> planks{Place(timber, {0.6, 0}), Place(timber, {3.5, 0}), Place(timber, {0.6, 0.5})};
  ASSERT_EQ(Command([&] { UpdateCutTable(GetOpEnvX().Context(), Open(board), planks); }), NoError);
  const std::vector<double> table = Column(board, "iCutTbl");
  ASSERT_EQ(table.size(), 24u);
  EXPECT_NEAR(table[5], 0.6, 1e-9) << "the plank within the board";
}

}  // namespace

namespace {

using boardtest::Poly;

TEST_F(BoardUpdate, TheLastModifiedNameIsReadAsAtMostThirtyTwoCharacters) {
  const std::string longName = "iPolygon" + std::string(40, 'x');
  ASSERT_EQ(Command([&] {
              CFrameBoardPanel board;
              board.InitNewBoard(0, 1, 0.012, false);
              ASSERT_TRUE(board.GetParams().SetStr("iLastModPar", longName.c_str()));
              const std::string read = LastModifiedParam(board);
              EXPECT_EQ(read, longName.substr(0, 32));
            }),
            NoError);
}

// The follow-up of a board edit, worked out from the state before the edit as the
// change handler keeps it, lands whole or not at all; a save the host refuses
// fails the command.
using BoardFollowUp = boardtest::BoardFixture;

TEST_F(BoardFollowUp, ABoardEditsFollowUpIsAllOrNothing) {
  const API_Guid master = MakeBoard(Poly({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}));
  API_Guid copy{};
  ASSERT_EQ(Command([&] {
              const Int16 story = MakeDrawingStory(100);
              CFrameBoardPanel& m = Open(master);
              ProjViewRecord view = MakeProjView(kProjFree, 1, m);
              view.kind = kBoardProjCode;
              copy = MakeBoardProjectionCopy(GetOpEnvX().Context(), m, view, story).Guid();
            }),
            NoError);
  const HostElementRecord before = Record(master);
  kl::CParamHandler beforeParams(true);
  ASSERT_TRUE(beforeParams.OpenElem(before, false, false));
  SpHost::EditStep edit;
  edit.kind = SpHost::EditStep::Edit;
  edit.guids = {master};
  edit.params = {SpHost::NumberParam("iXMinOff", HostParType::Length, -0.2)};
  ASSERT_EQ(Host().UserEdit("Edit", {edit}), NoError);
  AllowFaults();
  Sweep([&] {
    CFrameChangeRecord change;
    change.flags = kChangeChanged | kChangeFromHost;
    change.elemType = HostElemType::Object;
    change.libIndex = before.object.libInd;
    change.previous = before;
    if (beforeParams.GetMemoCopy(&change.memo, nullptr, nullptr) != NoError) return false;
    const GSErrCode err = Command([&] {
      CFrameUpdateBoard pass(GetOpEnvX().Context(), nullptr);
      kl::GuidSet deleteList;
      pass.CollectChange(Record(master), &change, {}, deleteList);
      pass.Run();
    });
    // What the follow-up's own saves noted is dropped with it, as the change
    // application drops it after its step.
    Settings().ChangeHandler().Clear();
    return err == NoError;
  });
}

}  // namespace

namespace {

// The eight corners of a plank's box.
std::vector<FrameVec> BoxCorners(const CFramePlankFrame& f) {
  std::vector<FrameVec> out;
  for (const double l : {0.0, f.L})
    for (const double w : {-f.W / 2, f.W / 2})
      for (const double h : {0.0, f.H}) out.push_back(f.S + f.X * l + f.Y * w + f.Z * h);
  return out;
}

// A framed wall's members each read back from the cut table of the insulation
// they stand in as the plank's own body, whichever way the wall faces: a stud, the
// plates (one laid from the far end), a nogging lying flat, a header on edge.
TEST_F(BoardUpdate, TheCutTableGivesBackEachMembersOwnBody) {
  struct Member {
    const char* name;
    double u0, v0, u1, v1, w;  // along the wall, up it, and across its depth
    bool upright;              // its height up the wall (else across the depth)
    double width, height;      // 0: the plank's own
  };
  const Member members[] = {
      {"stud", 0.6, 0.045, 0.6, 2.655, 0, false, 0, 0},
      {"bottom plate", 0, 0.0225, 3, 0.0225, 0, false, 0, 0},
      {"top plate, from the far end", 3, 2.6775, 0, 2.6775, 0, false, 0, 0},
      {"flat nogging", 0.6225, 1.2, 1.1775, 1.2, 0.0725, true, 0.145, 0.045},
      {"header", 1.0, 2.1, 2.0, 2.1, 0.0725, true, 0.09, 0.27},
  };
  const struct Wall {
    const char* name;
    double x, y, angle;
  } walls[] = {{"along x", 0, 0, 0}, {"turned", 4, 1, 2.0}};
  for (const Wall& wall : walls) {
    SCOPED_TRACE(wall.name);
    const API_Guid board = MakeBoard(Poly({{0, 0}, {3, 0}, {3, 2.7}, {0, 2.7}}), 1.5707963267948966,
                                     [&](CFrameBoardPanel& b) {
                                       b.GetParams().SetNum("iTypeCode", 200);
                                       b.GetParams().SetNum("iThickness", 0.145);
                                       b.Elem().object.pos = {wall.x, wall.y};
                                       b.Elem().object.angle = wall.angle;
                                       b.UpdatePlane(false);
                                     });
    const FrameVec origin{wall.x, wall.y, 0}, along{std::cos(wall.angle), std::sin(wall.angle), 0}, up{0, 0, 1},
        across{-std::sin(wall.angle), std::cos(wall.angle), 0};
    const auto at = [&](double u, double v, double w) { return origin + along * u + up * v + across * w; };
    std::vector<API_Guid> planks;
    for (const Member& m : members) {
      planks.push_back(Place(timber));
      ASSERT_EQ(Command([&] {
                  auto& t = Timber(GetOpEnvX().GetContainer().FindOrOpenPlank(planks.back(), true));
                  if (m.width > 0) {
                    t.SetWidth(m.width);
                    t.SetHeight(m.height);
                  }
                  t.SetBegEnd(at(m.u0, m.v0, m.w), at(m.u1, m.v1, m.w), m.upright ? up : across, false);
                  t.SaveElem(true, false);
                }),
                NoError)
          << LogText();
    }
    ASSERT_EQ(Command([&] {
                CFrameBoardPanel& b = Open(board);
                ASSERT_TRUE(UpdateCutTable(GetOpEnvX().Context(), b, planks));
                const std::vector<CFramePlankFrame> bodies = CutTableBodies(b);
                ASSERT_EQ(bodies.size(), planks.size()) << "every member stands in the wool";
                for (std::size_t i = 0; i < planks.size(); ++i) {
                  SCOPED_TRACE(members[i].name);
                  CFramePlankFrame own;
                  GetOpEnvX().GetContainer().FindOrOpenPlank(planks[i], true)->GetBottomLine3D(own);
                  const CFramePlankFrame& read = bodies[i];
                  EXPECT_NEAR(read.L * read.W * read.H, own.L * own.W * own.H, 1e-7);
                  // The same box: each corner of one within 0.1 mm of a corner of the other.
                  const std::vector<FrameVec> a = BoxCorners(read), c = BoxCorners(own);
                  for (const FrameVec& p : a) {
                    double nearest = 1e9;
                    for (const FrameVec& q : c) nearest = std::fmin(nearest, (p - q).Length());
                    EXPECT_LT(nearest, 1e-4) << p.x << " " << p.y << " " << p.z;
                  }
                }
              }),
              NoError)
        << LogText();
  }
}

// The planks seen for one board's table serve the next boards on the same axes,
// each moved onto the first one's plane: every table is the one the board gets
// alone. A board on other axes sees the planks anew.
TEST_F(BoardUpdate, PlanksSeenForOneBoardServeTheNextBoardsOnTheSameAxes) {
  const auto board = [&](API_Coord at, double angle) {
    return MakeBoard(Poly({{0, 0}, {3, 0}, {3, 2.7}, {0, 2.7}}), 1.5707963267948966, [&](CFrameBoardPanel& b) {
      b.GetParams().SetNum("iTypeCode", 200);
      b.Elem().object.pos = at;
      b.Elem().object.angle = angle;
      b.UpdatePlane(false);
    });
  };
  // Along x from 0, along x from 3 (the next bay), across at x = 1.6, along x from 0 again.
  const std::vector<API_Guid> boards{board({0, 0}, 0), board({3, 0}, 0), board({1.6, 0}, 1.5707963267948966),
                                     board({0, 0}, 0)};
  const std::vector<API_Guid> planks{Place(timber, {0.6, 0}), Place(timber, {3.5, 0}), Place(timber, {0.6, 0.5}),
                                     Place(timber, {4.2, 0})};
  std::vector<std::vector<double>> alone;
  for (const API_Guid& b : boards) {
    ASSERT_EQ(Command([&] { UpdateCutTable(GetOpEnvX().Context(), Open(b), planks); }), NoError);
    alone.push_back(Column(b, "iCutTbl"));
    ASSERT_EQ(Command([&] { UpdateCutTable(GetOpEnvX().Context(), Open(b), {}); }), NoError);
  }
  EXPECT_EQ(alone[0].size(), 24u) << "the plank at 0.6 in the first bay";
  EXPECT_EQ(alone[1].size(), 48u) << "the planks at 3.5 and 4.2 in the next";
  EXPECT_GT(alone[2].size(), 1u) << "the planks through the board across";
  ASSERT_EQ(Command([&] {
              SFrameCutFootprints footprints;
              for (const API_Guid& b : boards) UpdateCutTable(GetOpEnvX().Context(), Open(b), planks, &footprints);
            }),
            NoError);
  for (std::size_t i = 0; i < boards.size(); ++i) EXPECT_EQ(Column(boards[i], "iCutTbl"), alone[i]) << "board " << i;
}

}  // namespace
