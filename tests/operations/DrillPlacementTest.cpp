// Drill placement of the drill tool and grooves by a clicked line, on timber planks
// of the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KlHost/Sections.hpp"
#include "Operations/DrillPlacement.hpp"
#include "Operations/GrooveByLine.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpHost/Model.hpp"
#include "TimberFixture.hpp"

namespace {

struct DrillPlacement : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    env = std::make_unique<CFrameOpEnv>();
  }
  void TearDown() override {
    env.reset();
    kl::ClearElemBodyCache();
    TimberFixture::TearDown();
  }
  IFramePlankHandler& Plank(FrameVec begin, FrameVec end, double width = 0.1, double height = 0.2) {
    CFramePlankHandlerPlank& p = Timber(GetPlankX(Place(), true));
    p.SetBegEnd(begin, end, {0, 0, 1}, false);
    p.SetWidth(width);
    p.SetHeight(height);
    return p;
  }
  static std::vector<const CFrameMcBase*> Drills(IFramePlankHandler& plank) {
    std::vector<const CFrameMcBase*> out;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).TypeCode() == 302) out.push_back(&list.At(i));
    return out;
  }
  std::unique_ptr<CFrameOpEnv> env;
};

CFrameDrillSettings Settings(int side, double x, double y, double diameter, double depth = 0) {
  CFrameDrillSettings s;
  s.side = side;
  s.x = x;
  s.y = y;
  s.diameter = diameter;
  s.depth = depth;
  return s;
}

// A plank along x from the origin, 2 m long, 0.1 wide, 0.2 high; clicks on the
// floor plan, the drill on the top (x along the plank, y across from its -y edge).
TEST_F(DrillPlacement, AClickOnTheFloorPlanPlacesTheDrillOnTheChosenSide) {
  const CFramePlankBody body(&Plank({0, 0, 0}, {2, 0, 0}));
  struct Case {
    const char* name;
    CFrameDrillSettings settings;
    Vec3D click;
    bool accepted;
    double x, y;
  } cases[] = {
      {"at the click", Settings(0, 0, 0, 0.016), {0.5, 0.02, 0}, true, 0.5, 0.07},
      {"X forced", Settings(0, 0.3, 0, 0.016), {1.5, 0.0, 0}, true, 0.3, 0.05},
      {"X and Y forced wherever the click lands", Settings(0, 0.3, 0.04, 0.016), {7, 9, 0}, true, 0.3, 0.04},
      {"outside by less than half the diameter", Settings(0, 0, 0, 0.016), {-0.005, 0, 0}, true, -0.005, 0.05},
      {"outside by more than half the diameter", Settings(0, 0, 0, 0.016), {-0.02, 0, 0}, false, 0, 0},
      {"across the plank outside it", Settings(0, 0, 0, 0.016), {1, 0.2, 0}, false, 0, 0},
      {"a side outside the six", Settings(6, 0, 0, 0.016), {1, 0, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    CFrameMcDrill drill;
    CFrameDrillView view;
    const bool accepted = PlaceDrillFromPoint(c.click, body, c.settings, view, drill);
    ASSERT_EQ(accepted, c.accepted) << c.name;
    if (!accepted) continue;
    EXPECT_EQ(drill.TypeCode(), 302) << c.name;
    EXPECT_NEAR(drill.par[1], c.x, 1e-9) << c.name;
    EXPECT_NEAR(drill.par[2], c.y, 1e-9) << c.name;
    EXPECT_EQ(drill.par[3], c.settings.diameter) << c.name;
    EXPECT_EQ(drill.par[5], c.settings.side + 1) << c.name;
  }
}

// A section whose direction runs along the plank cannot tell the depth of the
// click: the drill goes to the middle of the side's length.
TEST_F(DrillPlacement, ASectionAlongThePlankGivesTheMiddle) {
  const CFramePlankBody body(&Plank({0, 0, 0}, {2, 0, 0}));
  CFrameDrillView view;
  view.kind = CFrameDrillView::kSection;
  view.section.plane = PlaneEq{1, 0, 0, -3};  // looking along x at x = 3
  view.section.xDir = {0, 1, 0};
  view.section.up = {0, 0, 1};
  view.section.valid = true;
  CFrameMcDrill drill;
  CFrameDrillPlace place;
  ASSERT_TRUE(PlaceDrillFromPoint({0.02, 0.1, 0}, body, Settings(1, 0, 0, 0.016), view, drill, &place));
  EXPECT_NEAR(drill.par[1], 1.0, 1e-9);
  EXPECT_TRUE(place.inSection);
  EXPECT_EQ(place.axis.c1.z, 0.0);  // in the section's 2D coordinates
}

// The preview of a through drill on the front runs across the plank's width, with
// the square of the diameter around its start.
TEST_F(DrillPlacement, ThePreviewOfAThroughDrillOnTheFrontCrossesTheWidth) {
  IFramePlankHandler& plank = Plank({0, 0, 0}, {2, 0, 0});
  CFramePlankList planks;
  planks.Add(plank, 5);
  CFrameDrillView view;
  view.kind = CFrameDrillView::kOther;
  const std::vector<Sector3D> lines = DrillPreviewLines(planks, Settings(1, 0, 0, 0.02), {1, -0.05, 0.1}, view);
  ASSERT_EQ(lines.size(), 5u);
  const Vec3D axis = lines[0].c2 - lines[0].c1;
  EXPECT_NEAR(axis.Length(), 0.1, 1e-9);
  EXPECT_NEAR(axis.y, 0.1, 1e-9);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_NEAR((lines[i].c2 - lines[i].c1).Length(), 0.02, 1e-9);
}

// Two planks crossing at right angles, one on the other: both drilled through from
// the top on the vertical line where their vertical middle planes cross; parallel
// planks give nothing.
TEST_F(DrillPlacement, CrossingPlanksAreDrilledWhereTheirMiddlePlanesCross) {
  IFramePlankHandler& a = Plank({0, 0, 0}, {2, 0, 0});
  IFramePlankHandler& b = Plank({1.2, -1, 0.2}, {1.2, 1, 0.2});
  EXPECT_EQ(DrillIntersectionOfMiddleLines(a, b, Settings(0, 0, 0, 0.012)), 2);
  ASSERT_EQ(Drills(a).size(), 1u);
  ASSERT_EQ(Drills(b).size(), 1u);
  const CFrameMcBase& da = *Drills(a)[0];
  const CFrameMcBase& db = *Drills(b)[0];
  EXPECT_EQ(da.par[5], 1);  // top
  EXPECT_EQ(db.par[5], 1);
  EXPECT_NEAR(da.par[1], 1.2, 1e-9);
  EXPECT_NEAR(da.par[2], 0.05, 1e-9);
  EXPECT_NEAR(db.par[1], 1.0, 1e-9);
  EXPECT_NEAR(db.par[2], 0.05, 1e-9);
  EXPECT_EQ(da.par[4], 0);  // through
  EXPECT_EQ(da.par[3], 0.012);

  IFramePlankHandler& c = Plank({0, 1, 0}, {2, 1, 0});
  IFramePlankHandler& d = Plank({0, 2, 0}, {2, 2, 0});
  EXPECT_EQ(DrillIntersectionOfMiddleLines(c, d, Settings(0, 0, 0, 0.012)), 0);
  EXPECT_TRUE(Drills(c).empty());
  EXPECT_TRUE(Drills(d).empty());
}

// A round column through the plank: one drill at its centre, as big as the column
// with Ø 0, 2 mm bigger with -0.002.
TEST_F(DrillPlacement, APickedColumnIsDrilledAtItsCentreWithItsSize) {
  SpHost::Element column = SpHost::MakeColumn({1, 0}, 0.04, 0.04, 2);
  column.memo().columnSegments[0].seg.circleBased = 1;
  const HostElementRecord part = Record(Test().Create(std::move(column)));
  for (const double setting : {0.0, -0.002}) {
    IFramePlankHandler& plank = Plank({0, 0, 0.5}, {2, 0, 0.5});
    CFramePlankList planks;
    planks.Add(plank, 5);
    ASSERT_EQ(DrillWithPickedParts(planks, {part}, Settings(0, 0, 0, setting)), 1) << setting;
    const CFrameMcBase& drill = *Drills(plank).at(0);
    EXPECT_NEAR(drill.par[1], 1.0, 1e-6) << setting;
    EXPECT_NEAR(drill.par[2], 0.05, 1e-6) << setting;
    EXPECT_NEAR(drill.par[3], 0.04 - setting, 1e-6) << setting;
  }
}

// A block from the configuration file is untrusted: an unknown mode reads as the
// click, a number that is not finite as 0, a short block keeps the defaults.
TEST_F(DrillPlacement, DrillSettingsFromAStoredBlockAreChecked) {
  CFrameDrillSettings s = Settings(2, 0.1, 0.2, 0.3, 0.4);
  s.mode = 7;
  auto bytes = s.ToBytes();
  const double nan = std::nan("");
  std::memcpy(&bytes[32], &nan, sizeof nan);
  CFrameDrillSettings read;
  read.FromBytes(bytes.data(), bytes.size());
  EXPECT_EQ(read.mode, CFrameDrillSettings::kClick);
  EXPECT_EQ(read.diameter, 0.0);
  EXPECT_EQ(read.x, 0.1);
  read.FromBytes(bytes.data(), 12);
  EXPECT_EQ(read.side, 2);
  EXPECT_EQ(read.y, 0.0);
}

// --- grooves by a line ------------------------------------------------------------------

// The face of a groove line: the nearest to both points, the second with Alt, a
// chosen target surface whatever the points.
TEST_F(DrillPlacement, AGrooveLineTakesTheNearestFaceOrTheSecondWithAlt) {
  const CFramePlankBody body(&Plank({0, 0, 0}, {2, 0, 0}));
  const Vec3D p1{0.5, 0.01, 0.2}, p2{1.0, 0.02, 0.19};  // on the top, the back next
  EXPECT_EQ(ChooseGrooveLineFace(body, p1, p2, 0, false), 0);
  const Vec3D q1{0.5, 0.045, 0.1}, q2{1.0, 0.045, 0.1};  // near the +y face (back)
  EXPECT_EQ(ChooseGrooveLineFace(body, q1, q2, 0, false), 3);
  EXPECT_EQ(ChooseGrooveLineFace(body, p1, p2, 0, true), 3);
  EXPECT_EQ(ChooseGrooveLineFace(body, p1, p2, 2, false), 1);
  EXPECT_EQ(ChooseGrooveLineFace(body, p1, p2, 7, false), -1);
}

// The preview is twelve edges: four long ones and four per end, each end a closed
// rectangle of width by depth.
TEST_F(DrillPlacement, TheGrooveLinePreviewHasTwelveEdges) {
  const CFramePlankBody body(&Plank({0, 0, 0}, {2, 0, 0}));
  const std::array<double, 4> line{0.2, 0.03, 1.2, 0.03};
  const std::vector<Sector3D> lines = GrooveLineOutline(body, 0, line, 0.02, 0.01);
  ASSERT_EQ(lines.size(), 12u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR((lines[i].c2 - lines[i].c1).Length(), 1.0, 1e-9);
  for (std::size_t i = 4; i < 12; ++i) {
    const double l = (lines[i].c2 - lines[i].c1).Length();
    EXPECT_TRUE(std::fabs(l - 0.02) < 1e-9 || std::fabs(l - 0.01) < 1e-9) << i;
  }
  EXPECT_NEAR(lines[2].c1.z, 0.19, 1e-9);  // sunk by the depth below the top
  EXPECT_TRUE(GrooveLineOutline(body, 0, {0.2, 0.03, 0.2, 0.03}, 0.02, 0.01).empty());
}

// A groove by line goes to every listed plank it fits, once each.
TEST_F(DrillPlacement, AGrooveByLineIsAddedWhereItFits) {
  IFramePlankHandler& a = Plank({0, 0, 0}, {2, 0, 0});
  IFramePlankHandler& b = Plank({0, 1, 0}, {0.5, 1, 0});  // too short for the line
  CFramePlankList planks;
  planks.Add(a, 5);
  planks.Add(b, 5);
  EXPECT_EQ(AddGroovesByLine(planks, 0, {0.8, 0.03, 1.2, 0.03}, 0.01, 0.02, 0), 1);
  CFrameMcList& list = a.GetMcList();
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.At(0).TypeCode(), 301);
  EXPECT_EQ(list.At(0).par[8], 1);
  EXPECT_EQ(list.At(0).par[5], 0.01);
  EXPECT_EQ(list.At(0).par[6], 0.02);
  EXPECT_EQ(b.GetMcList().Count(), 0u);
}

}  // namespace
