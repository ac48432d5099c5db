// Groove information, the machining listing's detail texts and the segments with
// which a machining is drawn on its plank.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "KlgeoPoly/Poly.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McCncInfo.hpp"
#include "Plank/McList.hpp"
#include "McFixture.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using Pars = std::vector<std::pair<int, double>>;
constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<CFrameMcBase> Mc(int code, const Pars& values) {
  auto mc = CFrameMcBase::CreateByType(code);
  for (const auto& [i, v] : values) mc->par[i] = v;
  return mc;
}
std::unique_ptr<CFrameMcBase> Mc(McCode code, const Pars& values) { return Mc(int(code), values); }

// A plank 2 long, 0.2 wide and 0.1 high along +x from the origin.
CFramePlankBody Body() {
  return CFramePlankBody(CFramePlankFrame::FromPlacement(0, 0, 0, 2.0, 0, 0, 0, 0, 0, 0.2, 0.1));
}

CFrameMcGroInfo Info(const CFramePlankBody& body, const CFrameMcGroove& groove) {
  CFrameMcGroInfo info;
  groove.GetGroInfo(body, info);
  return info;
}

double Rad(double degrees) { return degrees * kPi / 180; }

// --- groove information --------------------------------------------------------------------------

TEST(McGroInfo, OpeningsOfASquareGroove) {
  const CFramePlankBody body = Body();
  struct Case {
    const char* what;
    double x1, x2;
    bool begIn, endIn;
  } cases[] = {
      {"in the middle", 0.3, 0.8, true, true},
      {"from the begin face", 0.0, 0.8, false, true},
      {"0.02 inside the begin", 0.02, 0.8, true, true},
      {"to the end face", 1.3, 2.0, true, false},
  };
  for (const Case& c : cases) {
    const CFrameMcGroInfo info = Info(body, CFrameMcGroove(c.x1, 0.075, c.x2, 0.075, 0.02, 0.05, 0, 0, 1));
    EXPECT_EQ(info.begIn, c.begIn) << c.what;
    EXPECT_EQ(info.endIn, c.endIn) << c.what;
    EXPECT_TRUE(info.refIn) << c.what;
    EXPECT_TRUE(info.leftIn) << c.what;
    EXPECT_EQ(info.isBird, 0) << c.what;
    EXPECT_EQ(info.vBeg + info.vEnd, 0) << c.what;
    EXPECT_EQ(info.projside1.side, 2) << c.what;
    EXPECT_EQ(info.projside2.side, 4) << c.what;
  }
  // Along the front edge the reference wall has no material beside it.
  const CFrameMcGroInfo edge = Info(body, CFrameMcGroove(0.3, 0, 0.8, 0, 0.02, 0.05, 0, 0, 1));
  EXPECT_FALSE(edge.refIn);
  EXPECT_TRUE(edge.leftIn);
  // A groove on the front projects on the bottom and the top.
  const CFrameMcGroInfo front = Info(body, CFrameMcGroove(0.3, 0.03, 0.8, 0.03, 0.02, 0.04, 0, 0, 2));
  EXPECT_EQ(front.projside1.side, 3);
  EXPECT_EQ(front.projside2.side, 1);
}

TEST(McGroInfo, SectionsOnTheNeighbouringFaces) {
  const CFramePlankBody body = Body();
  // Across the top; its reference wall at x = 1, its left wall at x = 0.95.
  const CFrameMcGroInfo info = Info(body, CFrameMcGroove(1.0, 0, 1.0, 0.2, 0.02, 0.05, 0, 0, 1));
  for (const CFrameMcGroProj* proj : {&info.projside1, &info.projside2}) {
    EXPECT_NEAR(proj->lineref.len, 0.02, 1e-9) << proj->side;
    EXPECT_NEAR(proj->lineref.x1, 1.0, 1e-9) << proj->side;
    EXPECT_NEAR(proj->lineref.x2, 1.0, 1e-9) << proj->side;
    EXPECT_NEAR(proj->lineother.len, 0.02, 1e-9) << proj->side;
    EXPECT_NEAR(proj->lineother.x1, 0.95, 1e-9) << proj->side;
    EXPECT_NEAR(proj->linebot.len, 0.05, 1e-9) << proj->side;
    EXPECT_NEAR(proj->linebot.y1, 0.08, 1e-9) << proj->side;
    EXPECT_NEAR(proj->linebot.y2, 0.08, 1e-9) << proj->side;
  }
  // A groove inside the top's width meets neither side.
  const CFrameMcGroInfo inside = Info(body, CFrameMcGroove(0.3, 0.075, 0.8, 0.075, 0.02, 0.05, 0, 0, 1));
  EXPECT_EQ(inside.projside1.linebot.len, 0);
  EXPECT_EQ(inside.projside2.lineref.len, 0);
}

TEST(McGroInfo, BadSideIsAnError) {
  CFrameMcGroove groove(0.3, 0.075, 0.8, 0.075, 0.02, 0.05, 0, 0, 1);
  for (double side : {0.0, 7.0, -1.0}) {
    groove.par[8] = side;
    CFrameMcGroInfo info;
    try {
      groove.GetGroInfo(Body(), info);
      ADD_FAILURE() << "side " << side;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "CFrameMcGroove::GetGroInfo");
    }
  }
}

TEST(McGroInfo, TiltedGrooveAtTheEdgeIsABirdsMouthOneWayOnly) {
  const CFramePlankBody body = Body();
  // Along the front edge: tilted one way its reference wall leaves the plank.
  const CFrameMcGroInfo out = Info(body, CFrameMcGroove(0.5, 0, 1.5, 0, 0.03, 0.05, Rad(-30), 0, 1));
  const CFrameMcGroInfo in = Info(body, CFrameMcGroove(0.5, 0, 1.5, 0, 0.03, 0.05, Rad(30), 0, 1));
  EXPECT_NE(out.isBird, in.isBird);
  const CFrameMcGroInfo& bird = out.isBird != 0 ? out : in;
  EXPECT_EQ(bird.birdBegCutFace + bird.birdEndCutFace, 5);  // the left wall (3) and the bottom (2)
  // Both cut lines run along the plank, none square to it.
  EXPECT_EQ(bird.isBirdBeg90, 0);
  EXPECT_EQ(bird.isBirdEnd90, 0);
  // Its replacement is a groove on the same side.
  EXPECT_EQ(bird.birdAltGro[0], 301);
  EXPECT_EQ(bird.birdAltGro[8], 1);
  // The same groove square to its face is none.
  EXPECT_EQ(Info(body, CFrameMcGroove(0.5, 0, 1.5, 0, 0.03, 0.05, 0, 0, 1)).isBird, 0);
}

TEST(McGroInfo, TiltedGrooveThroughTheEndIsAVCut) {
  const CFramePlankBody body = Body();
  // Across the plank at the end, its left wall beyond the end face.
  CFrameMcGroove groove(1.95, 0.2, 1.95, 0, 0.02, 0.1, Rad(20), 0, 1);
  const CFrameMcGroInfo info = Info(body, groove);
  EXPECT_EQ(info.vBeg, 0);
  EXPECT_TRUE(info.vEnd == 2 || info.vEnd == 4) << info.vEnd;
  EXPECT_TRUE(std::isfinite(info.vAngleR) && std::isfinite(info.vBevelL));
  // The V's edge lies on that side's face.
  const CPlanePoly& face = body.faces[info.vEnd - 1];
  EXPECT_TRUE(face.outline.IsPointInside(info.vFaceX, info.vFaceY, true)) << info.vFaceX << " " << info.vFaceY;
  // Square to its face the same groove is no V-cut.
  const CFrameMcGroInfo square = Info(body, CFrameMcGroove(1.95, 0.2, 1.95, 0, 0.02, 0.1, 0, 0, 1));
  EXPECT_EQ(square.vEnd, 0);
  EXPECT_FALSE(square.endIn && square.refIn && square.leftIn && square.begIn);
}

// --- tenons and cuts for the CNC writers ------------------------------------------------------------

TEST(McCncInfo, SquareTenonFromTheEndMatchesTheBegin) {
  const CFramePlankBody body = Body();
  const Pars pars = {{1, 90}, {2, 90}, {3, 0}, {4, 0}, {5, 0.02}, {6, 3}, {7, 1}, {9, 0.05}, {10, 0.04}, {11, 0.06}};
  CFrameMcTenonInfo atBegin, atEnd;
  GetTenonInfo(body, static_cast<CFrameMcEndingTenonMort&>(*Mc(McCode::TenonMortBegin, pars)), atBegin);
  GetTenonInfo(body, static_cast<CFrameMcEndingTenonMort&>(*Mc(McCode::TenonMortEnd, pars)), atEnd);
  // The base point lies on the shoulder at the plank's end, on the axis.
  EXPECT_NEAR(atEnd.xBot, 0, 1e-9);
  EXPECT_NEAR(atEnd.xBot, atBegin.xBot, 1e-9);
  EXPECT_NEAR(atEnd.yBot, atBegin.yBot, 1e-9);
  EXPECT_NEAR(atEnd.hunBackCut, atBegin.hunBackCut, 1e-9);
  EXPECT_NEAR(atEnd.hunBevelDeg, 90, 1e-9);
  EXPECT_NEAR(atEnd.hunAngleDeg, 90, 1e-9);
}

TEST(McCncInfo, CutInfoOfASquareCutSkipsNewRowsAndRefusesADrilling) {
  const CFramePlankBody body = Body();
  CFrameMcList list(nullptr);
  list.Add(Mc(McCode::Drill, {{1, 0.5}, {2, 0.1}, {3, 0.02}, {5, 1}}), kMcStateNew);
  list.Add(Mc(McCode::AngledEndingEnd, {{1, 90}, {2, 90}}), kMcStateRead);
  list.Add(Mc(McCode::Drill, {{1, 0.7}, {2, 0.1}, {3, 0.02}, {5, 1}}), kMcStateRead);
  CFrameMcCutInfo info;
  ASSERT_TRUE(GetCutInfo(body, list, 1, 0, info));
  EXPECT_EQ(info.fullcut, 1);
  EXPECT_EQ(info.side1, 1);
  EXPECT_NEAR(info.x1, 2, 1e-9);
  EXPECT_NEAR(info.x2, 2, 1e-9);
  EXPECT_NEAR(info.y1, 0, 1e-9);
  EXPECT_NEAR(info.y2, 0.2, 1e-9);
  EXPECT_NEAR(info.p12, 0.2, 1e-9);
  EXPECT_NEAR(info.p06, kPi / 2, 1e-9);
  EXPECT_NEAR(info.p07, kPi / 2, 1e-9);
  EXPECT_NEAR(info.p11, 0.1, 1e-9);
  // On the front only: its trace runs up the plank's height.
  ASSERT_TRUE(GetCutInfo(body, list, 1, 2, info));
  EXPECT_EQ(info.side1, 2);
  EXPECT_NEAR(info.p12, 0.1, 1e-9);
  EXPECT_FALSE(GetCutInfo(body, list, 2, 0, info));  // the drilling
  EXPECT_FALSE(GetCutInfo(body, list, 3, 0, info));  // beyond the rows counted
  EXPECT_FALSE(GetCutInfo(body, list, 0, 0, info));
  // A deeper cut at the same end makes this one no full cut.
  list.Add(Mc(McCode::AngledEndingEnd, {{1, 90}, {2, 90}, {3, 0.1}}), kMcStateRead);
  ASSERT_TRUE(GetCutInfo(body, list, 1, 0, info));
  EXPECT_EQ(info.fullcut, 0);
}

TEST(McList, RemoveJointsInsideTheArea) {
  const CFramePlankBody body = Body();
  CklgeoPoly around, elsewhere;
  ASSERT_TRUE(around.SetRect(0.9, 0, 1.1, 0.2));
  ASSERT_TRUE(elsewhere.SetRect(1.5, 0, 1.7, 0.2));
  const auto fill = [](CFrameMcList& list) {
    list.Add(Mc(McCode::TenonSide, {{1, 1}, {2, 0.05}, {4, 0.04}, {5, 0.05}, {9, 1}, {12, 1}}), kMcStateRead);
    list.Add(Mc(McCode::Drill, {{1, 1}, {2, 0.1}, {3, 0.02}, {5, 1}}), kMcStateRead);
    list.Add(Mc(McCode::TenonSide, {{1, 1}, {2, 0.05}, {4, 0.04}, {5, 0.05}, {9, 2}, {12, 1}}), kMcStateRead);
  };
  CFrameMcList list(nullptr);
  fill(list);
  list.RemoveJointsInside(body, 0, body.faces[0], around);
  ASSERT_EQ(list.Count(), 2u);  // the joint to side on the top only
  EXPECT_EQ(list.At(0).TypeCode(), 302);
  EXPECT_EQ(list.At(1).GetSide(), 2);
  CFrameMcList kept(nullptr);
  fill(kept);
  kept.RemoveJointsInside(body, 0, body.faces[0], elsewhere);
  EXPECT_EQ(kept.Count(), 3u);
}

// --- listing ------------------------------------------------------------------------------------------

struct McListing : mctest::McFixture {
  void SetUp() override {
    McFixture::SetUp();
    EnvOwn().InitLanguageRecord();
  }
};

TEST_F(McListing, DetailTexts) {
  struct Case {
    int code;
    Pars pars;
    const char* detail;
  } cases[] = {
      {301, {{10, 2}, {1, 0.5}, {3, 0.7}, {8, 1}}, "Drip groove"},
      {301, {{10, 0}}, ""},
      {301, {{10, 7}}, "Hun 1501 out"},
      {301, {{10, 8}}, ""},
      {900, {{4, 0}}, "takas"},
      {900, {{4, 2}}, "floor DT"},
      {900, {{4, 4}}, "floor center"},
      {900, {{4, 9}}, "male ?"},
      {901, {{7, 1}}, "floor through"},
      {901, {{7, 3}}, "?"},
      {302, {{1, 0.5}, {5, 1}}, ""},
  };
  for (const Case& c : cases) {
    auto mc = Mc(c.code, c.pars);
    CFrameListInfo row;
    row.name = "old";
    mc->GetListInfo(row);
    EXPECT_EQ(row.detail, c.detail) << c.code;
    EXPECT_EQ(row.name, "") << c.code;
    EXPECT_EQ(row.position, mc->GetSortPos()) << c.code;
    EXPECT_EQ(row.side, mc->GetSide()) << c.code;
  }
}

// --- drawing -----------------------------------------------------------------------------------------

std::vector<Sector3D> Draw(const CFramePlankBody& body, McCode code, const Pars& pars) {
  std::vector<Sector3D> segments;
  Mc(code, pars)->DrawOnSides(body, segments);
  return segments;
}

double Length(const Sector3D& s) { return (s.c2 - s.c1).Length(); }

// The sides (1..6) whose plane, moved out by `lift`, holds the point.
bool OnSomeFace(const CFramePlankBody& body, const FrameVec& p, double lift = 0) {
  for (const CPlanePoly& face : body.faces)
    if (std::fabs(face.plane.SignedDistance(p) - lift) < 1e-9) return true;
  return false;
}

TEST(McDraw, EveryEndLiesOnAFacePlane) {
  const CFramePlankBody body = Body();
  struct Case {
    const char* what;
    McCode code;
    Pars pars;
    std::size_t segments;
  } cases[] = {
      {"drilling through the top", McCode::Drill, {{1, 0.5}, {2, 0.1}, {3, 0.02}, {4, 0}, {5, 1}}, 16},
      {"drilling through the begin", McCode::Drill, {{1, 0.1}, {2, 0.05}, {3, 0.02}, {4, 0}, {5, 5}}, 16},
      {"balk narrowing", McCode::BalkJoint, {{1, 1}, {2, 0.2}}, 16},
      {"beam tenon", McCode::BeamMale, {{1, 1}, {3, 0.2}}, 16},
      {"beam mortise on the back", McCode::BeamFemale, {{1, 1}, {3, 4}, {4, 0.1}}, 4},
      {"beam mortise on both", McCode::BeamFemale, {{1, 1}, {3, 0}, {4, 0.1}}, 8},
      {"edge rounding on the end", McCode::LogRounding, {{1, 6}, {3, 0.02}, {4, 0.08}}, 4},
      {"cut shape on the front", McCode::CutShape, {{1, 2}, {3, 0.5}}, 4},
      {"angled end, square", McCode::AngledEndingEnd, {{1, 90}, {2, 90}}, 6},
      {"balk shoe at the end", McCode::BalkShoe, {{1, 1}}, 6},
      {"groove across the top", McCode::Groove, {{1, 1}, {2, 0}, {3, 1}, {4, 0.2}, {5, 0.02}, {6, 0.05}, {8, 1}}, 16},
  };
  for (const Case& c : cases) {
    const auto segments = Draw(body, c.code, c.pars);
    EXPECT_EQ(segments.size(), c.segments) << c.what;
    for (const Sector3D& s : segments) {
      EXPECT_TRUE(OnSomeFace(body, s.c1) || c.code == McCode::Groove) << c.what;
      EXPECT_TRUE(OnSomeFace(body, s.c2) || c.code == McCode::Groove) << c.what;
    }
  }
}

TEST(McDraw, DrillingsOnTheEndsAndMarkings) {
  const CFramePlankBody body = Body();
  EXPECT_TRUE(Draw(body, McCode::Drill, {{1, 0.1}, {2, 0.05}, {3, 0.02}, {5, 6}}).empty());
  // Through the plank from the begin face: the longest edges run its length.
  double longest = 0;
  for (const Sector3D& s : Draw(body, McCode::Drill, {{1, 0.1}, {2, 0.05}, {3, 0.02}, {4, 0}, {5, 5}}))
    longest = std::max(longest, std::fabs(s.c2.x - s.c1.x));
  EXPECT_NEAR(longest, 2.0, 1e-9);
  // A marking lies 0.001 outside its face.
  const auto mark = Draw(body, McCode::Marking, {{1, 0.2}, {2, 0.05}, {3, 0.8}, {4, 0.05}, {8, 1}});
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_NEAR(body.faces[0].plane.SignedDistance(mark[0].c1), 0.001, 1e-12);
  EXPECT_NEAR(Length(mark[0]), 0.6, 1e-12);
  EXPECT_TRUE(Draw(body, McCode::Marking, {{1, 0.2}, {3, 0.8}, {8, 6}}).empty());
}

TEST(McDraw, TenonIsItsSectionOnBothPlanesJoined) {
  const CFramePlankBody body = Body();
  const Pars pars = {{1, 90}, {2, 90}, {5, 0.02}, {6, 3}, {7, 1}, {9, 0.05}, {10, 0.04}, {11, 0.06}};
  const auto tenon = Draw(body, McCode::TenonMortEnd, pars);
  ASSERT_EQ(tenon.size(), 16u);
  // The tip 0.05 beyond the end, the shoulder on the end face; the joins run along the plank.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(tenon[i].c1.x, 2.05, 1e-9);
  for (int i = 6; i < 12; ++i) EXPECT_NEAR(tenon[i].c1.x, 2.0, 1e-9);
  for (int i = 12; i < 16; ++i) EXPECT_NEAR(Length(tenon[i]), 0.05, 1e-9);
  // A section 0.04 wide and 0.06 high: its diagonal.
  EXPECT_NEAR(Length(tenon[4]), std::hypot(0.04, 0.06), 1e-9);
  CklgeoPoly section;
  ASSERT_TRUE(static_cast<CFrameMcEndingTenonMort&>(*Mc(McCode::TenonMortEnd, pars))
                  .GetSectionOutline(body, body.faces[5], section));
  double area = 0;
  ASSERT_TRUE(section.GetArea(area));
  EXPECT_NEAR(std::fabs(area), 0.04 * 0.06, 1e-9);
}

TEST(McDraw, SawingIsTheBodysSectionWithinItsPartOfTheFace) {
  const CFramePlankBody body = Body();
  // Both planes 0.03 under the top, the first across the back half, the second the front half.
  const auto saw = Draw(body, McCode::Saw, {{1, 1}, {2, 0.5}, {3, 1}, {4, 0.03}});
  ASSERT_EQ(saw.size(), 8u);
  for (const Sector3D& s : saw)
    for (const FrameVec& p : {s.c1, s.c2}) {
      EXPECT_NEAR(p.z, 0.07, 1e-9);
      EXPECT_GT(p.x, 0.5 - 1e-9);
      EXPECT_LT(p.x, 1.5 + 1e-9);
    }
  EXPECT_TRUE(Draw(body, McCode::Saw, {{1, 0}, {2, 0.5}, {3, 1}, {4, 0.03}}).empty());
}

TEST(McDraw, NailLineOfNoLengthIsACross) {
  const CFramePlankBody body = Body();
  const auto cross = Draw(body, McCode::NailLine, {{1, 1}, {2, 0.1}, {3, 1}, {4, 0.1}, {7, 1}});
  ASSERT_EQ(cross.size(), 2u);
  for (const Sector3D& s : cross) {
    EXPECT_NEAR(Length(s), 0.1 * std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(OnSomeFace(body, s.c1, 0.001));
  }
  // Crossing each other in the nail's place.
  const FrameVec m0 = (cross[0].c1 + cross[0].c2) * 0.5, m1 = (cross[1].c1 + cross[1].c2) * 0.5;
  EXPECT_NEAR((m0 - m1).Length(), 0, 1e-12);
  // A line, and with bit 1 of par6 also on the opposite face.
  const auto both = Draw(body, McCode::NailLine, {{1, 0.5}, {2, 0.1}, {3, 1}, {4, 0.1}, {6, 1}, {7, 2}});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NEAR(body.faces[1].plane.SignedDistance(both[0].c1), 0.001, 1e-12);
  EXPECT_NEAR(body.faces[3].plane.SignedDistance(both[1].c1), 0.001, 1e-12);
}

TEST(McDraw, BeamMortiseOnBothSidesIsTwoFullHeightBands) {
  const CFramePlankBody body = Body();
  const auto bands = Draw(body, McCode::BeamFemale, {{1, 1}, {3, 0}, {4, 0.1}});
  ASSERT_EQ(bands.size(), 8u);
  for (int band = 0; band < 2; ++band) {
    const CPlanePoly& face = body.faces[band == 0 ? 1 : 3];
    double zMin = 1, zMax = -1, xMin = 9, xMax = -9;
    for (int i = 0; i < 4; ++i) {
      const Sector3D& s = bands[band * 4 + i];
      EXPECT_NEAR(face.plane.SignedDistance(s.c1), 0, 1e-12);
      for (const FrameVec& p : {s.c1, s.c2}) {
        zMin = std::min(zMin, p.z), zMax = std::max(zMax, p.z);
        xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
      }
    }
    EXPECT_NEAR(zMax - zMin, 0.1, 1e-12);
    EXPECT_NEAR(xMin, 0.95, 1e-12);
    EXPECT_NEAR(xMax, 1.05, 1e-12);
  }
}

TEST(McDraw, ReinforcementIsOneBoxPerSideAndNeedsNoPlank) {
  const CFramePlankBody body = Body();
  const Pars pars = {{1, 1}, {2, 0.05}, {3, 1.2}, {4, 0.06}, {5, 0.03}, {6, 2}};
  const auto one = Draw(body, McCode::Reinforce, pars);
  ASSERT_EQ(one.size(), 16u);
  Pars twoPars = pars;
  twoPars.push_back({7, 1});
  const auto two = Draw(body, McCode::Reinforce, twoPars);
  ASSERT_EQ(two.size(), 32u);
  // The first box lies against the front from outside, the second against the back.
  for (int box = 0; box < 2; ++box) {
    const CPlanePoly& face = body.faces[box == 0 ? 1 : 3];
    double lo = 1, hi = -1;
    for (int i = 0; i < 16; ++i)
      for (const FrameVec& p : {two[box * 16 + i].c1, two[box * 16 + i].c2}) {
        lo = std::min(lo, face.plane.SignedDistance(p));
        hi = std::max(hi, face.plane.SignedDistance(p));
        EXPECT_NEAR(std::fabs(p.x - 1), 0.6, 1e-12);
      }
    EXPECT_NEAR(lo, 0, 1e-12) << box;
    EXPECT_NEAR(hi, 0.03, 1e-12) << box;
  }
  EXPECT_TRUE(Draw(body, McCode::Reinforce, {{6, 0}}).empty());
}

}  // namespace
