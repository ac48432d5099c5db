// The host's look of a timber plank cuts the plank's machining rows into its body as
// the part's script does. Its volume is checked against the add-on's own plank body
// (CFramePlankBody, which keeps end cuts and grooves) less what the add-on's body
// leaves in (the cheeks beside a tenon, a mortise's pocket, a drilling's prism).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FramePlank.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "PlankCuts.hpp"
#include "PlankLookRows.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kL = 2.0, kW = 0.145, kH = 0.045;

// A test plank whose machining table holds the given rows.
class RowsPlank : public optest::FramePlank {
 public:
  RowsPlank(const CFramePlankFrame& f, std::vector<double> rows) : FramePlank(f), rows_(std::move(rows)) {}
  void GetMcTbl(CFrameMcList& list) override {
    for (std::size_t at = 0; at + 16 <= rows_.size(); at += 16) {
      std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(int(rows_[at]));
      for (int k = 0; k < 16; ++k) mc->par[k] = rows_[at + std::size_t(k)];
      list.Add(std::move(mc), kMcStateRead);
    }
  }

 private:
  std::vector<double> rows_;
};

using plankrows::Row;

SpHost::PlankFrameOf HostFrame() { return plankrows::AxisFrame({0, 0, 0}, kL, kW, kH); }

double Volume(const SpHost::PlankCutBody& body) {
  double v = 0;
  for (const SpHost::ConvexCell& c : body.cells) v += c.Volume();
  return v;
}

// A drilling's prism: the sixteen-sided polygon around the circle, through the height.
double DrillPrism(double diameter, double depth) {
  const double r = diameter / 2;
  return 16 * r * r * std::tan(kPi / 16) * depth;
}

TEST(PlankLookVolume, TheCutBodyHasTheVolumeOfTheBoxLessWhatTheMachiningsTake) {
  // An angled cut at the begin (60 degrees in plan), a housing 45 wide and 30 deep
  // across the front side's full height, a 16 mm drilling through the top, a tenon
  // 50 wide and 50 long over the full height at the end; on a second plank a
  // mortise 50 wide, 30 high and 40 deep behind a square end; a side mortise 45 by
  // 50 and 30 deep in the top.
  const std::vector<double> angled = Row({101, 60, 90, 0, 0, 0});
  const std::vector<double> housing = Row({301, 1.0, 0, 1.0, kH, 0.03, 0.045, 0, 2});
  const std::vector<double> drilling = Row({302, 0.5, kW / 2, 0.016, 0, 1});
  const std::vector<double> tenon = Row({212, 90, 90, 0.05, 0, 0, 3, 1, 0, 0.05, 0.05, kH});
  const std::vector<double> mortise = Row({212, 90, 90, 0, 0, 0.0075, 3, 3, 0, 0.04, 0.05, 0.03});
  const std::vector<double> sideMortise = Row({400, 1.0, 0.05, 0.03, 0.045, 0.05, 0, 0, 0, 1, 0, 0, 1});
  const auto join = plankrows::Join;
  const struct {
    const char* name;
    std::vector<double> rows;
    double beyondAddOn;  // what the host's body takes that the add-on's body keeps
  } cases[] = {
      {"plain", {}, 0},
      {"angled end", join({angled}), 0},
      {"housing", join({housing}), 0},
      {"angled end and housing", join({angled, housing}), 0},
      {"drilling", join({drilling}), DrillPrism(0.016, kH)},
      {"tenon", join({tenon}), (kW - 0.05) * kH * 0.05},
      {"mortise", join({mortise}), 0.05 * 0.03 * 0.04},
      {"side mortise", join({sideMortise}), 0.045 * 0.05 * 0.03},
      {"all of them", join({angled, housing, drilling, tenon}), DrillPrism(0.016, kH) + (kW - 0.05) * kH * 0.05},
  };
  for (const auto& c : cases) {
    RowsPlank plank(optest::AxisFrame({0, 0, 0}, kL, kW, kH), c.rows);
    const CFramePlankBody addOn(&plank);
    FrameVec centre;
    const double addOnVolume = addOn.CalcCentreOfGravity(centre, CFrameWeightInfo{});
    const SpHost::PlankCutBody host = SpHost::CutPlankBody(HostFrame(), c.rows, API_Guid{});
    EXPECT_NEAR(Volume(host), addOnVolume - c.beyondAddOn, 1e-6) << c.name;
    EXPECT_LT(Volume(host), kL * kW * kH + 1e-12) << c.name;
  }
  // The cuts really take wood: the angled end, through the middle of the begin,
  // a triangle of half the width through the height; the housing its box.
  const double box = kL * kW * kH;
  EXPECT_NEAR(Volume(SpHost::CutPlankBody(HostFrame(), angled, API_Guid{})),
              box - (kW / 2) * (kW / 2) * std::tan(kPi / 6) / 2 * kH, 1e-9);
  EXPECT_NEAR(Volume(SpHost::CutPlankBody(HostFrame(), housing, API_Guid{})), box - 0.045 * 0.03 * kH, 1e-9);
  EXPECT_TRUE(SpHost::PlankCutNotes().empty());
}

}  // namespace

namespace {

TEST(PlankLookVolume, VCutEndsAndSawingsTakeTheirWedgesAndSlabs) {
  // A V-cut 100 mm deep at its apex in the middle of the width, its planes at 45
  // degrees in plan: the notch is the triangle less what runs past the plank's
  // sides. The add-on's body keeps V-cuts and sawings whole.
  const double half = kW / 2;
  const double notch = (0.1 * kW - half * half) * kH;
  const double tilted = 0.4 * (0.01 * kW + std::tan(20 * kPi / 180) * half * half / 2);
  const struct {
    const char* name;
    std::vector<double> row;
    double taken;        // what the host's body takes from the box
    double beyondAddOn;  // of that, what the add-on's body keeps
  } cases[] = {
      {"square V-cut at the begin", Row({114, 0, 0.05, 0, 90, 90, 90, 90}), 0.05 * kW * kH, 0.05 * kW * kH},
      {"square V-cut at the end", Row({214, 1, 0.05, 0, 90, 90, 90, 90}), 0.05 * kW * kH, 0.05 * kW * kH},
      {"V-cut at the begin", Row({114, 0, 0.1, 0, 90, 45, 90, 45}), notch, notch},
      {"V-cut at the end", Row({214, 3, 0.1, 0, 90, 45, 90, 45}), notch, notch},
      {"sawing on the top", Row({305, 1, 0.5, 0.4, 0.01, 0, 0, 0}), 0.4 * kW * 0.01, 0.4 * kW * 0.01},
      {"sawing tilted on one half", Row({305, 1, 0.5, 0.4, 0.01, 0, 0, 20}), tilted, tilted},
      {"sawing on the front to the end", Row({305, 2, 1.5, 0, 0.02, 0, 0, 0}), 0.5 * 0.02 * kH, 0.5 * 0.02 * kH},
  };
  const double box = kL * kW * kH;
  for (const auto& c : cases) {
    RowsPlank plank(optest::AxisFrame({0, 0, 0}, kL, kW, kH), c.row);
    const CFramePlankBody addOn(&plank);
    FrameVec centre;
    const double addOnVolume = addOn.CalcCentreOfGravity(centre, CFrameWeightInfo{});
    const SpHost::PlankCutBody host = SpHost::CutPlankBody(HostFrame(), c.row, API_Guid{});
    EXPECT_NEAR(Volume(host), box - c.taken, 1e-9) << c.name;
    EXPECT_NEAR(Volume(host), addOnVolume - c.beyondAddOn, 1e-6) << c.name;
  }
  // An end V is stored as the plank turned end for end sees it: its anchor across
  // lies on the other side of the middle, its depth from the end.
  for (const int code : {114, 214}) {
    const std::vector<double> row = Row({double(code), 3, 0.1, 0.03, 90, 45, 90, 45});
    const SpHost::PlankCutBody off = SpHost::CutPlankBody(HostFrame(), row, API_Guid{});
    ASSERT_EQ(off.removed.size(), 1u) << code;
    // The middle of the notch's corners.
    double x = 0, y = 0;
    const std::vector<SpHost::Point3> corners = off.removed[0].Vertices();
    for (const SpHost::Point3& q : corners) {
      x += q.x / double(corners.size());
      y += q.y / double(corners.size());
    }
    EXPECT_EQ(y > 0, code == 114) << code;
    EXPECT_EQ(x < 0.1, code == 114) << code;
    EXPECT_EQ(x > kL - 0.1, code == 214) << code;
  }
  EXPECT_TRUE(SpHost::PlankCutNotes().empty());
}

}  // namespace

namespace {

// Edge roundings, hidden balk joints, balk shoes and the beam joints, on a beam 90
// wide and 270 high; the add-on's body keeps them all whole.
TEST(PlankLookVolume, RoundingsHiddenJointsShoesAndBeamJointsTakeWhatTheyHold) {
  constexpr double w = 0.09, h = 0.27;
  SpHost::PlankFrameOf frame = HostFrame();
  frame.width = w;
  frame.height = h;
  // A rounded corner of radius r: the square r by r less the fan of four chords.
  const auto corner = [](double r) { return r * r * (1 - 2 * std::sin(kPi / 8)); };
  // The oval 10 mm deep over the top: the slab less the segment of eight chords of
  // the arc through both edges and the top's middle.
  const double radius = ((w / 2) * (w / 2) + 0.01 * 0.01) / 0.02, half = std::asin((w / 2) / radius);
  const double oval = w * 0.01 - (4 * radius * radius * std::sin(2 * half / 8) - (w / 2) * (radius - 0.01));
  const double drill = 16 * 0.005 * 0.005 * std::tan(kPi / 16);
  const struct {
    const char* name;
    std::vector<double> row;
    double taken;
  } cases[] = {
      {"chamfered edges of the top", Row({902, 1, 1, 0.5, 1.5, 0.01}), 2 * 0.01 * 0.01 / 2 * 1.0},
      {"rounded edges of the front", Row({902, 2, 2, -0.2, 2.2, 0.01, 0.02}), 2 * corner(0.02) * kL},
      {"rounded edges without a radius", Row({902, 4, 2, 0, 1, 0.015, 0}), 2 * corner(0.015) * 1.0},
      {"oval top", Row({902, 1, 3, 0, 2, 0.01}), oval * kL},
      {"chamfered edges of the end face", Row({902, 6, 1, 0, w, 0.01}), 2 * 0.01 * 0.01 / 2 * w},
      {"hidden balk joint at the end",
       Row({211, 0.05, 0.1, 0.005, 0.1, 0.008, 0.08, 0.06, 0.01, 0.03, 3, 3}),
       0.05 * 0.1 * 0.005 + 0.008 * 0.1 * (0.1 - 0.005) + 3 * drill * (w - 0.008)},
      {"hidden balk joint with a second row",
       Row({111, 0.05, 0.1, 0.005, 0.1, 0.008, 0.08, 0.03, 0.01, 0.03, 2, 3, 0.07}),
       0.05 * 0.1 * 0.005 + 0.008 * 0.1 * (0.1 - 0.005) + 4 * drill * (w - 0.008)},
      {"balk shoe with outside flanges", Row({1000, 0, 3, 0.003}), 0},
      {"balk shoe let in at the begin", Row({1000, 2, 3, 0.003}), 0.003 * w * h},
      {"balk shoe let in at both ends", Row({1000, 2 | 8, 3, 0.003}), 2 * 0.003 * w * h},
      {"narrow shoe moved to the right", Row({1000, 2 | 1, 3, 0.003, 0.1, 0, 0, 0, 0.05, 0.03}),
       0.003 * (w / 2 - 0.005) * 0.1},
      {"purlin's tenon notched from below", Row({900, 1.0, 0.05, 0.2, 0}), 0.2 * w * 0.05},
      {"floor beam's tenon", Row({900, 1.0, 0.05, 0.2, 2}), 0},
      {"through pocket open to the top", Row({901, 1.0, 0.1, 0, 0.1, 1, 0, 0, 0}), 0.1 * w * (h - 0.1)},
      {"side pocket open to the bottom", Row({901, 1.0, 0.05, 2, 0.1, 3, 0.03, 1, 0.1}), 0.1 * 0.03 * 0.15},
  };
  const double box = kL * w * h;
  for (const auto& c : cases) {
    RowsPlank plank(optest::AxisFrame({0, 0, 0}, kL, w, h), c.row);
    const CFramePlankBody addOn(&plank);
    FrameVec centre;
    const double addOnVolume = addOn.CalcCentreOfGravity(centre, CFrameWeightInfo{});
    const SpHost::PlankCutBody host = SpHost::CutPlankBody(frame, c.row, API_Guid{});
    EXPECT_NEAR(Volume(host), box - c.taken, 1e-9) << c.name;
    EXPECT_NEAR(addOnVolume, box, 1e-6) << c.name;
    EXPECT_EQ(host.removed.empty(), c.taken == 0) << c.name;
  }
  EXPECT_TRUE(SpHost::PlankCutNotes().empty());
}

}  // namespace

namespace {

// The obsolete angled ends and the old end joints: their end plane passes through
// the end's outermost corner, so a square one takes nothing; the old joint's tenon
// keeps the section less its borders, par1 long.
TEST(PlankLookVolume, ObsoleteEndsAndOldJointsCutThroughTheEndsOutermostCorner) {
  const double t30 = std::tan(30 * kPi / 180), t20 = std::tan(20 * kPi / 180);
  const double tenon = 0.05 * (kW * kH - (kW - 2 * 0.02) * (kH - 0.01 - 0.005));
  const struct {
    const char* name;
    std::vector<double> row;
    double taken;
    bool addOnKeeps;  // the add-on's body keeps the old joint whole
  } cases[] = {
      {"square obsolete end", Row({100, 0, 0}), 0, false},
      {"obsolete end at 30 degrees in plan", Row({100, 30, 0, 0.1, 0.1}), kW * kW * t30 / 2 * kH, false},
      {"obsolete end tilted 20 degrees at the end", Row({200, 0, 20}), kH * kH * t20 / 2 * kW, false},
      {"old joint of no tenon, angled", Row({210, 0.05, 0, 0, 0, 0, 30, 0, 0}), kW * kW * t30 / 2 * kH, true},
      {"old joint's tenon at the end", Row({210, 0.05, 0.01, 0.005, 0.02, 0, 0, 0, 1}), tenon, true},
      {"old joint's tenon at the begin", Row({110, 0.05, 0.01, 0.005, 0.02, 0, 0, 0, 1}), tenon, true},
      {"old joint's tenon without a section", Row({110, 0.05, 0.03, 0.03, 0, 0, 0, 0, 1}), 0.05 * kW * kH, true},
  };
  const double box = kL * kW * kH;
  for (const auto& c : cases) {
    RowsPlank plank(optest::AxisFrame({0, 0, 0}, kL, kW, kH), c.row);
    const CFramePlankBody addOn(&plank);
    FrameVec centre;
    const double addOnVolume = addOn.CalcCentreOfGravity(centre, CFrameWeightInfo{});
    const SpHost::PlankCutBody host = SpHost::CutPlankBody(HostFrame(), c.row, API_Guid{});
    EXPECT_NEAR(Volume(host), box - c.taken, 1e-9) << c.name;
    EXPECT_NEAR(Volume(host), addOnVolume - (c.addOnKeeps ? c.taken : 0), 1e-6) << c.name;
  }
  // The tenon stands in the middle of the width, its bottom the border above the
  // plank's bottom, its tip at the end.
  const SpHost::PlankCutBody joint =
      SpHost::CutPlankBody(HostFrame(), Row({210, 0.05, 0.01, 0.005, 0.02, 0, 0, 0, 1}), API_Guid{});
  double yMin = 1, yMax = -1, zMin = 1, zMax = -1, xMax = 0;
  for (const SpHost::ConvexCell& cell : joint.cells)
    for (const SpHost::Point3& p : cell.Vertices())
      if (p.x > kL - 0.05 + 1e-9) {
        yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
        zMin = std::min(zMin, p.z), zMax = std::max(zMax, p.z), xMax = std::max(xMax, p.x);
      }
  EXPECT_NEAR(yMin, -kW / 2 + 0.02, 1e-12);
  EXPECT_NEAR(yMax, kW / 2 - 0.02, 1e-12);
  EXPECT_NEAR(zMin, 0.005, 1e-12);
  EXPECT_NEAR(zMax, kH - 0.01, 1e-12);
  EXPECT_NEAR(xMax, kL, 1e-12);
  EXPECT_TRUE(SpHost::PlankCutNotes().empty());
}

}  // namespace

namespace {

// The simple scarf's halving (113/213): over the joint's length from its end, the
// half of the depth on the joint's side is taken; the piece joined to it carries
// its joint on the opposite side, so the two lie one on the other. The add-on's
// body keeps the halving whole and cuts only the end's plane.
TEST(PlankLookVolume, AScarfsHalvingTakesHalfTheDepthOnItsSideOverTheJoint) {
  const double box = kL * kW * kH;
  const struct {
    const char* name;
    std::vector<double> row;
    double taken;
    double beyondAddOn;
  } cases[] = {
      {"from the top at the end", Row({213, 1, 0, 0.6, 0, 0.016, 2}), 0.6 * kW * kH / 2, 0.6 * kW * kH / 2},
      {"from the front at the begin", Row({113, 2, 0, 0.4}), 0.4 * kW / 2 * kH, 0.4 * kW / 2 * kH},
      {"side 0 read as the top", Row({113, 0, 0, 0.3}), 0.3 * kW * kH / 2, 0.3 * kW * kH / 2},
      {"behind an end moved in", Row({213, 3, 0.1, 0.3}), 0.1 * kW * kH + 0.3 * kW * kH / 2, 0.3 * kW * kH / 2},
      {"a joint of another kind: its plane alone", Row({213, 1, 0.1, 0.3, 0, 0, 0, 1}), 0.1 * kW * kH, 0},
      {"no joint length", Row({213, 1, 0, 0}), 0, 0},
  };
  for (const auto& c : cases) {
    RowsPlank plank(optest::AxisFrame({0, 0, 0}, kL, kW, kH), c.row);
    const CFramePlankBody addOn(&plank);
    FrameVec centre;
    const double addOnVolume = addOn.CalcCentreOfGravity(centre, CFrameWeightInfo{});
    const SpHost::PlankCutBody host = SpHost::CutPlankBody(HostFrame(), c.row, API_Guid{});
    EXPECT_NEAR(Volume(host), box - c.taken, 1e-9) << c.name;
    EXPECT_NEAR(Volume(host), addOnVolume - c.beyondAddOn, 1e-6) << c.name;
  }
  // Two pieces cut and joined as the add-on joins them, overlapping by the joint:
  // the first keeps the lower half at its end, the second the upper half at its
  // begin; they share no wood and fill the length they span.
  const double joint = 0.6;
  const SpHost::PlankCutBody first =
      SpHost::CutPlankBody(HostFrame(), Row({213, 1, 0, joint}), API_Guid{});
  const SpHost::PlankCutBody second = SpHost::CutPlankBody(plankrows::AxisFrame({kL - joint, 0, 0}, kL, kW, kH),
                                                           Row({113, 3, 0, joint}), API_Guid{});
  double shared = 0;
  for (const SpHost::ConvexCell& a : first.cells)
    for (const SpHost::ConvexCell& b : second.cells) shared += SpHost::CommonVolume(a, b);
  EXPECT_LT(shared, 1e-15);
  EXPECT_NEAR(Volume(first) + Volume(second), (2 * kL - joint) * kW * kH, 1e-12);
  for (const SpHost::ConvexCell& cell : first.cells)
    for (const SpHost::Point3& p : cell.Vertices())
      if (p.x > kL - joint + 1e-9) {
        EXPECT_LE(p.z, kH / 2 + 1e-12);
      }
  for (const SpHost::ConvexCell& cell : second.cells)
    for (const SpHost::Point3& p : cell.Vertices())
      if (p.x < kL - 1e-9) {
        EXPECT_GE(p.z, kH / 2 - 1e-12);
      }
  EXPECT_TRUE(SpHost::PlankCutNotes().empty());
}

}  // namespace
