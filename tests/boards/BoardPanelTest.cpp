// The board handler against the stand-in host: opening and saving, the values a
// save writes, comparison, and the geometric edits and cuts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BoardFixture.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/BodySource.hpp"

using namespace boardtest;

namespace {
constexpr double kStanding = 1.5707963267948966;
const CklgeoPoly kSheet = Poly({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}});
}  // namespace

struct Boards : BoardFixture {};

TEST_F(Boards, TheFactoryOpensBoardsAndRefusesOtherObjects) {
  const API_Guid board = MakeBoard(kSheet);
  const API_Guid plank = Place();
  ASSERT_EQ(Command([&] {
              CFrameBoardPanel& b = Open(board);
              EXPECT_EQ(b.kindMask, kElemKindBoard);
              EXPECT_EQ(b.GetBoardKind(), kBoardKindPlain);
              EXPECT_NEAR(b.Outline().desc.xMax, 1.2, 1e-9);
              CFrameTypeBoard type;
              const HostElementRecord rec = Record(plank);
              try {
                type.CreateHandler(&rec, nullptr);
                ADD_FAILURE() << "a timber plank opened as a board";
              } catch (const kl::CAcadException& e) {
                EXPECT_EQ(e.errorCode, APIERR_BADID);
                EXPECT_NE(std::string(e.what()).find("CFrameBoardPanel::PostOpen, not a board"), std::string::npos);
              }
              // A handler for a new object reads nothing: an unreadable iPolygon
              // does not matter.
              HostElementRecord fresh = Record(board);
              fresh.header.guid = API_Guid{};
              CFrameBoardPanel b2;
              b2.OpenElem(&fresh, &b.GetParams().MemoWithList());
              EXPECT_FALSE(b2.Outline().IsFinished());
            }),
            NoError)
      << LogText();
}

TEST_F(Boards, BoardKindsFromProfileAndTypeCode) {
  const API_Guid board = MakeBoard(kSheet);
  struct Case {
    double dx, code;
    int kind;
  } cases[] = {{0, 0, 1}, {0, 99.9, 1}, {0, 100, 100}, {0, 199.5, 100}, {0, 200, 200}, {0.00011, 200, 100}};
  Command([&] {
    CFrameBoardPanel& b = Open(board);
    for (const Case& c : cases) {
      b.GetParams().SetNum("iPanelProfDX", c.dx);
      b.GetParams().SetNum("iTypeCode", c.code);
      EXPECT_EQ(b.GetBoardKind(), c.kind) << c.dx << " " << c.code;
    }
  });
}

TEST_F(Boards, AnOutlineOffTheOriginIsNormalisedAndTheBoardStays) {
  const API_Guid board = MakeBoard(kSheet, kStanding, [](CFrameBoardPanel& b) {
    b.GetParams().SetNum("iPanelX", 0.5);
    b.GetParams().SetNum("iPanelY", 0.5);
  });
  const HostElementRecord before = Record(board);
  WritePolygon(board, Poly({{-0.1, 0.2}, {1.1, 0.2}, {1.1, 2.9}, {-0.1, 2.9}}));
  ASSERT_EQ(Command([&] {
              CFrameBoardPanel& b = Open(board);
              EXPECT_NEAR(b.Outline().desc.xMin, 0, 1e-9);
              EXPECT_NEAR(b.Outline().desc.yMin, 0, 1e-9);
              b.SaveElem(true, false);
            }),
            NoError);
  const HostElementRecord after = Record(board);
  EXPECT_NEAR(after.object.pos.x - before.object.pos.x, -0.1, 1e-9);  // along the x axis
  EXPECT_NEAR(after.object.level - before.object.level, 0.2, 1e-9);   // the y axis points up
  EXPECT_NEAR(Num(board, "iPanelX"), 0.6, 1e-9);
  EXPECT_NEAR(Num(board, "iPanelY"), 0.3, 1e-9);
  // An offset of 0.000005 is left as it is.
  WritePolygon(board, Poly({{0.000005, 0}, {1.2, 0}, {1.2, 2.7}, {0.000005, 2.7}}));
  Command([&] { EXPECT_NEAR(Open(board).Outline().desc.xMin, 0.000005, 1e-12); });
}

TEST_F(Boards, ASaveWritesSizesAreaAndDepthByTilt) {
  for (const auto& [tilt, depth] : std::vector<std::pair<double, double>>{{kStanding, 0.012}, {0.0, 2.7}}) {
    const API_Guid board = MakeBoard(kSheet, tilt);
    EXPECT_NEAR(Record(board).object.xRatio, 1.2, 1e-9);
    EXPECT_NEAR(Record(board).object.yRatio, depth, 1e-9) << tilt;
    EXPECT_NEAR(Num(board, "B"), depth, 1e-9) << tilt;
    EXPECT_NEAR(Num(board, "iArea"), 1.2 * 2.7, 1e-9);
    EXPECT_NEAR(Num(board, "iCurrHeight"), 2.7, 1e-9);
  }
}

TEST_F(Boards, ThePatternRectangleSnapsToWholeRepeats) {
  // Repeat 0.1 along x: the outline is 0.195 (1.95 repeats) or 0.20005 (within
  // 0.0001 of 2) across the pattern; both cover 2 repeats.
  for (double height : {0.195, 0.20005}) {
    const API_Guid board = MakeBoard(Poly({{0, 0}, {2, 0}, {2, height}, {0, height}}), kStanding,
                                     [](CFrameBoardPanel& b) { b.GetParams().SetNum("iPanelProfDX", 0.1); });
    EXPECT_NEAR(Num(board, "iPanelDXnorm"), 0.2, 1e-9) << height;
    EXPECT_NEAR(Num(board, "iPanelDYnorm"), 2.0, 1e-9) << height;
  }
}

TEST_F(Boards, TheDiagonalLineKeepsItsPartsInsideTheOutline) {
  // An L whose diagonal from (0, 3) to (3, 0) crosses the notch: two parts.
  const CklgeoPoly el = Poly({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}});
  const std::vector<double> rows = Column(MakeBoard(el), "iDiaLineTbl");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_NEAR(rows[0], 0, 1e-9);
  EXPECT_NEAR(rows[1], 3, 1e-9);
  EXPECT_NEAR(rows[7], 0, 1e-9);
  // A profiled board keeps one row.
  const API_Guid profiled =
      MakeBoard(el, kStanding, [](CFrameBoardPanel& b) { b.GetParams().SetNum("iPanelProfDX", 0.1); });
  EXPECT_EQ(Column(profiled, "iDiaLineTbl").size(), 1u);
}

TEST_F(Boards, BoardsCompareByTheirCornersWhereverTheOutlineStarts) {
  const API_Guid a = MakeBoard(Poly({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}}));
  const API_Guid b = MakeBoard(Poly({{1.2, 2.7}, {0, 2.7}, {0, 0}, {1.2, 0}}));
  const API_Guid thick = MakeBoard(kSheet, kStanding, [](CFrameBoardPanel& x) { x.GetParams().SetNum("iThickness", 0.015); });
  const API_Guid plank = Place();
  Command([&] {
    CFrameBoardPanel& ha = Open(a);
    CFrameBoardPanel& hb = Open(b);
    CFrameBoardPanel& ht = Open(thick);
    EXPECT_EQ(ha.CompareSameKind(&hb, 0), 0);
    EXPECT_LT(ha.CompareSameKind(&ht, 0), 0);
    EXPECT_GT(ht.CompareSameKind(&ha, 0), 0);
    // Another kind: the same answer every time, and the reverse from the other side.
    IFramePlankHandler* p = CFrameOpEnv::Newest()->GetContainer().FindOrOpenPlank(plank, true);
    const int c = ha.CompareSameKind(p, 0);
    EXPECT_NE(c, 0);
    EXPECT_EQ(ha.CompareSameKind(p, 0), c);
  });
}

// The renumbering groups boards by their compare bytes and asks CompareSameKind once
// per pair of byte classes: equal bytes must compare 0, and between pure boards the
// answer must be the one any other boards of the same bytes would give.
TEST_F(Boards, BoardsOfEqualCompareBytesCompareAlike) {
  const auto machined = [](std::vector<std::array<double, 3>> rows) {
    return [rows](CFrameBoardPanel& b) {
      kl::CParamArrayRef t;
      ASSERT_TRUE(b.GetParams().GetArrayParam("iMc", t));
      ASSERT_TRUE(t.Resize(Int32(rows.size())));
      for (std::size_t r = 0; r < rows.size(); ++r) {
        t.SetNum(Int32(r), 0, rows[r][0]);
        t.SetNum(Int32(r), 1, rows[r][1]);
        t.SetNum(Int32(r), 15, rows[r][2]);  // the machining's id, which the comparison leaves out
      }
    };
  };
  const struct {
    const char* name;
    CklgeoPoly outline;
    std::function<void(CFrameBoardPanel&)> set;
  } cases[] = {
      {"sheet", kSheet, nullptr},
      {"sheet listed from another corner", Poly({{1.2, 2.7}, {0, 2.7}, {0, 0}, {1.2, 0}}), nullptr},
      {"sheet within the outline's quantum", Poly({{0, 0}, {1.20002, 0}, {1.20002, 2.7}, {0, 2.7}}), nullptr},
      {"narrower sheet", Poly({{0, 0}, {0.6, 0}, {0.6, 2.7}, {0, 2.7}}), nullptr},
      {"thicker sheet", kSheet, [](CFrameBoardPanel& b) { b.GetParams().SetNum("iThickness", 0.015); }},
      {"other material", kSheet, [](CFrameBoardPanel& b) { b.GetParams().SetStr("iMatId", "OSB"); }},
      {"machined", kSheet, machined({{1, 0.5, 7}, {2, 0.25, 8}})},
      {"machined, rows swapped, other ids", kSheet, machined({{2, 0.25, 3}, {1, 0.5, 4}})},
      {"machined elsewhere", kSheet, machined({{1, 0.75, 7}})},
      {"machining named", kSheet,
       [](CFrameBoardPanel& b) {
         kl::CParamArrayRef t;
         ASSERT_TRUE(b.GetParams().GetArrayParam("iMcStr", t));
         t.SetStrAnsi(0, 0, "saw");
       }},
  };
  std::vector<API_Guid> boards;
  for (const auto& c : cases) boards.push_back(MakeBoard(c.outline, kStanding, c.set));
  ASSERT_EQ(Command([&] {
              std::vector<CFrameBoardPanel*> open;
              std::vector<std::string> bytes(boards.size());
              for (std::size_t i = 0; i < boards.size(); ++i) {
                open.push_back(&Open(boards[i]));
                bool pure = false;
                ASSERT_TRUE(open[i]->ReadCompareBytes(bytes[i], pure)) << cases[i].name;
                EXPECT_TRUE(pure) << cases[i].name;
              }
              EXPECT_EQ(bytes[0], bytes[1]);
              EXPECT_EQ(bytes[0], bytes[2]);
              int alike = 0;
              for (std::size_t a = 0; a < boards.size(); ++a)
                for (std::size_t b = 0; b < boards.size(); ++b) {
                  const int c = open[a]->CompareSameKind(open[b], 0);
                  if (bytes[a] == bytes[b]) {
                    EXPECT_EQ(c, 0) << cases[a].name << " / " << cases[b].name;
                    alike += a != b;
                  }
                  // Any boards of the same bytes answer the same.
                  for (std::size_t a2 = 0; a2 < boards.size(); ++a2)
                    for (std::size_t b2 = 0; b2 < boards.size(); ++b2)
                      if (bytes[a2] == bytes[a] && bytes[b2] == bytes[b]) {
                        EXPECT_EQ(open[a2]->CompareSameKind(open[b2], 0), c)
                            << cases[a2].name << " / " << cases[b2].name << " against " << cases[a].name << " / "
                            << cases[b].name;
                      }
                }
              EXPECT_GT(alike, 0) << "no two boards shared their bytes";
              // Unequal bytes where the comparison tells the boards apart.
              for (std::size_t i = 3; i < boards.size(); ++i) {
                if (i == 7) continue;  // the swapped rows compare equal to "machined", in bytes of their own
                EXPECT_NE(bytes[i], bytes[0]) << cases[i].name;
                EXPECT_NE(open[i]->CompareSameKind(open[0], 0), 0) << cases[i].name;
              }
              EXPECT_EQ(open[7]->CompareSameKind(open[6], 0), 0);
            }),
            NoError);
}

TEST_F(Boards, TrimmingShortensEndsButNeverLengthens) {
  const API_Guid board = MakeBoard(kSheet);
  Command([&] {
    CFrameBoardPanel& b = Open(board);
    b.MoveBegEnd(nullptr, 0.3, 0);
    EXPECT_NEAR(b.Outline().desc.xMax, 1.2, 1e-9);
    const double x0 = b.Elem().object.pos.x;
    b.MoveBegEnd(nullptr, -0.3, 0);
    EXPECT_NEAR(b.Outline().desc.xMax, 0.9, 1e-9);
    EXPECT_NEAR(b.Elem().object.pos.x - x0, 0.3, 1e-9) << "the right end stays";
    b.MoveBegEnd(nullptr, 0, -0.2);
    EXPECT_NEAR(b.Outline().desc.xMax, 0.7, 1e-9);
  });
}

TEST_F(Boards, TurningAndMirroringTwiceKeepTheSpaceABoardOccupies) {
  const CklgeoPoly el = Poly({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}});
  for (double tilt : {kStanding, 0.0, 1.2}) {
    const API_Guid board = MakeBoard(el, tilt);
    Command([&] {
      CFrameBoardPanel& b = Open(board);
      const auto corners = Corners(b);
      b.Reverse();
      EXPECT_EQ(Corners(b), corners) << "reverse, tilt " << tilt;
      b.Reverse();
      EXPECT_EQ(Corners(b), corners) << "reverse twice, tilt " << tilt;
      // A mirrored object shows its outline mirrored in its plane; unmirrored, it
      // is turned over onto its other face and occupies the same space.
      b.Elem().object.reflected = 1;
      const auto mirrored = Corners(b);
      b.Unmirror();
      EXPECT_EQ(b.Elem().object.reflected, 0);
      EXPECT_EQ(Corners(b), mirrored) << "unmirrored, tilt " << tilt;
      b.Unmirror();  // turned over once more: back where it began
      EXPECT_EQ(Corners(b), corners) << "turned over twice, tilt " << tilt;
      PlaneEq plane;  // the vertical plane x = 5
      plane.a = 1;
      plane.d = -5;
      ASSERT_TRUE(b.Mirror(GetOpEnvX().Context(), plane));
      EXPECT_NE(Corners(b), corners);
      ASSERT_TRUE(b.Mirror(GetOpEnvX().Context(), plane));
      EXPECT_EQ(Corners(b), corners) << "mirrored twice, tilt " << tilt;
    });
  }
}

TEST_F(Boards, AMirrorPlaneThatIsNotVerticalIsRefused) {
  const API_Guid board = MakeBoard(kSheet);
  Command([&] {
    CFrameBoardPanel& b = Open(board);
    const auto corners = Corners(b);
    PlaneEq plane;
    plane.a = std::sqrt(1 - 0.002 * 0.002);
    plane.c = 0.002;
    EXPECT_FALSE(b.Mirror(GetOpEnvX().Context(), plane));
    EXPECT_EQ(Corners(b), corners);
  });
  EXPECT_NE(LogText().find("CFrameBoardPanel: Can mirror only on vertical plane"), std::string::npos) << LogText();
}

TEST_F(Boards, APlaneThroughAUMakesABoardOfEachLeg) {
  const CklgeoPoly u = Poly({{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  const API_Guid board = MakeBoard(u);
  API_Guid leg{};
  ASSERT_EQ(Command([&] {
              CFrameBoardPanel& b = Open(board);
              // Horizontal at 1.5 above the board's base, its normal down: the part
              // below goes.
              PlaneEq plane;
              plane.c = -1;
              plane.d = b.PlanePoly().Origin().z + 1.5;
              std::vector<CFrameBoardPanel*> added;
              ASSERT_TRUE(b.CutByPlane(plane, added));
              ASSERT_EQ(added.size(), 1u);
              EXPECT_NEAR(b.Outline().desc.xMax, 1, 1e-9);
              EXPECT_NEAR(b.Outline().desc.yMax, 0.5, 1e-9);
              EXPECT_NEAR(added[0]->Outline().desc.xMax, 1, 1e-9);
              EXPECT_NEAR(added[0]->PlanePoly().Origin().x - b.PlanePoly().Origin().x, 2, 1e-9);
              ASSERT_EQ(added[0]->SaveElem(true, false), kSaveCreated);
              leg = added[0]->Guid();
              // A plane that misses the board cuts nothing.
              plane.d = b.PlanePoly().Origin().z + 5;
              EXPECT_FALSE(b.CutByPlane(plane, added));
            }),
            NoError)
      << LogText();
  EXPECT_NEAR(Record(leg).object.xRatio, 1, 1e-9) << "the second leg is a board of its own";
}

TEST_F(Boards, PolygonCuts) {
  const API_Guid board = MakeBoard(kSheet);
  Command([&] {
    CFrameBoardPanel& b = Open(board);
    std::vector<CFrameBoardPanel*> added;
    // Split along a polygon covering all of it: nothing outside, no change.
    EXPECT_FALSE(b.CutByPolygon(0, Poly({{-1, -1}, {5, -1}, {5, 5}, {-1, 5}}), added));
    EXPECT_NEAR(b.Outline().desc.xMax, 1.2, 1e-9);
    // Removing a window leaves a hole; keeping the left half keeps it.
    EXPECT_TRUE(b.CutByPolygon(1, Poly({{0.3, 1}, {0.9, 1}, {0.9, 2}, {0.3, 2}}), added));
    double area = 0;
    b.Outline().GetArea(area);
    EXPECT_NEAR(std::fabs(area), 1.2 * 2.7 - 0.6, 1e-9);
    EXPECT_TRUE(b.CutByPolygon(-1, Poly({{-1, -1}, {0.6, -1}, {0.6, 5}, {-1, 5}}), added));
    EXPECT_NEAR(b.Outline().desc.xMax, 0.6, 1e-9);
    EXPECT_TRUE(added.empty());
  });
}

TEST_F(Boards, TheCutOfAnOperationAndAPlankBodyReachBoards) {
  const API_Guid board = MakeBoard(kSheet);
  Command([&] {
    CFrameBoardPanel& b = Open(board);
    CklgeoPoly outline;
    ASSERT_TRUE(GetBodySource().GetBoardOutline(b, outline));
    EXPECT_TRUE(CklgeoPoly::IsSameArea(outline, b.Outline()));
    ASSERT_TRUE(static_cast<bool>(CutHooks().boardCut));
    // The vertical plane x = 0.5 (normal +x): keeping its back keeps the left.
    PlaneEq plane;
    plane.a = 1;
    plane.d = -0.5;
    EXPECT_TRUE(CutHooks().boardCut(b, plane, 1));
    EXPECT_NEAR(b.Outline().desc.xMax, 0.5, 1e-9);
    // Split at 0.2: the board keeps the back, a new board takes the front.
    plane.d = -0.2;
    EXPECT_TRUE(CutHooks().boardCut(b, plane, 0));
    EXPECT_NEAR(b.Outline().desc.xMax, 0.2, 1e-9);
  });
}

struct LeanBoards : BoardFixture {
  void SetUp() override {
    lean = true;
    BoardFixture::SetUp();
  }
};

TEST_F(LeanBoards, MissingIncludeFlagsCountAsSet) {
  const API_Guid board = MakeBoard(kSheet);
  Command([&] {
    CFrameBoardPanel& b = Open(board);
    double v = 0;
    EXPECT_TRUE(b.GetProp(kPropInWeight, v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(b.GetProp(kPropPriority, v));
  });
}

TEST_F(Boards, SawLineColumnsMarkEdgesAcrossThePatternHolesAndInnerCorners) {
  // An L with a hole; the pattern runs along x.
  CklgeoPoly el;
  for (const Pt& q : std::vector<Pt>{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}) el.AddPoint(q.x, q.y);
  el.CloseContour();
  for (const Pt& q : std::vector<Pt>{{0.2, 1.5}, {0.6, 1.5}, {0.6, 2}, {0.2, 2}}) el.AddPoint(q.x, q.y);
  el.CloseContour();
  ASSERT_TRUE(el.Finish());
  const API_Guid board = MakeBoard(el, kStanding, [](CFrameBoardPanel& b) { b.GetParams().SetNum("iSawLines", 1); });
  Command([&] {
    kl::CParamArrayRef t;
    ASSERT_TRUE(Open(board).GetParams().GetArrayParam("iPolygon", t));
    ASSERT_EQ(t.Rows(), 10);
    for (Int32 i = 0; i < t.Rows(); ++i) {
      const double x = t.GetNum(i, 0), y = t.GetNum(i, 1);
      const Int32 next = (i == 5) ? 0 : (i == 9 ? 6 : i + 1);  // contours of 6 and 4 rows
      const bool hole = i >= 6;
      const bool alongPattern = std::fabs(t.GetNum(next, 1) - y) < 1e-9;
      EXPECT_EQ(t.GetNum(i, 4), hole || !alongPattern ? 0.1 : 0) << "row " << i;
      // The notch corner (1, 1) is the one inner corner of the outline: both edges
      // run on into the board there.
      const bool inner = std::fabs(x - 1) < 1e-9 && std::fabs(y - 1) < 1e-9;
      if (!hole) {
        EXPECT_EQ(t.GetNum(i, 5), inner ? -0.05 : 0.05) << "row " << i;
        EXPECT_EQ(t.GetNum(i, 6), inner ? -0.05 : 0.05) << "row " << i;
      }
    }
  });
}
