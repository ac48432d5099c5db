// The fit of a truss to roof planes, on planes made by hand over a placement line whose
// trusses span 6 across y from y = 0, 10 along x, their ends at 2.8: which planes count,
// the kinds, heights, overhangs, slopes and thicknesses, and the clerestory's step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Trusses/RoofFit.hpp"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

CFramePlacementLineFrame Frame() {
  CFramePlacementLineFrame f;
  f.origin = {0, 0, 2.8};
  f.along = {1, 0, 0};
  f.across = {0, 1, 0};
  f.lengthAlong = 10;
  f.lengthAcross = 6;
  return f;
}

// A plane over x -1..11 from its eave at y0 up to y1 (either way), rising from the eave
// at the slope (degrees), its eave at the given level.
STrussRoofPlane Plane(double y0, double y1, double level, double slope = 30, double thickness = 0.25) {
  STrussRoofPlane p;
  p.baseHeight = level;
  p.slope = slope * kDeg;
  p.thickness = thickness;
  // Rising to the left of the pivot's direction: +x rises towards +y, -x towards -y.
  p.pivotBegin = y1 > y0 ? API_Coord{-1, y0} : API_Coord{11, y0};
  p.pivotEnd = y1 > y0 ? API_Coord{11, y0} : API_Coord{-1, y0};
  const double lo = std::fmin(y0, y1), hi = std::fmax(y0, y1);
  for (const API_Coord c : {API_Coord{-1, lo}, API_Coord{11, lo}, API_Coord{11, hi}, API_Coord{-1, hi}})
    p.outline.AddPoint(c.x, c.y);
  p.outline.CloseContour();
  EXPECT_TRUE(p.outline.Finish());
  return p;
}

int Fit(const std::vector<STrussRoofPlane>& planes, CFrameTrussRoofFit& fit,
        const CFramePlacementLineFrame& frame = Frame()) {
  return FitTrussToPlanes(planes, frame, fit);
}

TEST(RoofFit, WhichPlanesCount) {
  CFrameTrussRoofFit fit;
  EXPECT_EQ(Fit({}, fit), kFitNoRoof);
  // Outside the rectangle, below both truss ends, a multi-plane part, running across.
  std::vector<STrussRoofPlane> none;
  none.push_back(Plane(20, 25, 2.8));
  none.push_back(Plane(-0.4, 3, 2.5));
  none.push_back(Plane(-0.4, 3, 2.8));
  none.back().roofClass = 1;
  STrussRoofPlane across = Plane(-0.4, 3, 2.8);
  across.pivotBegin = {2, -1};
  across.pivotEnd = {2, 7};
  none.push_back(std::move(across));
  EXPECT_EQ(Fit(none, fit), kFitNoPlane);
  // The placement edge must be level, whatever the roofs.
  CFramePlacementLineFrame sloped = Frame();
  sloped.along = {0.99995, 0, 0.01};
  std::vector<STrussRoofPlane> gable;
  gable.push_back(Plane(-0.4, 3, 2.8));
  EXPECT_EQ(Fit(gable, fit, sloped), kFitNotLevel);
}

// A gable (the two planes in either order), its right plane raised (a clerestory) and
// a mono roof.
TEST(RoofFit, KindsHeightsOverhangsSlopesThicknesses) {
  const double t30 = std::tan(30 * kDeg);
  for (bool rightFirst : {false, true}) {
    // The eaves overhang 0.4 and 0.8, the ridge lies where both planes reach it: y = 3.2.
    std::vector<STrussRoofPlane> planes;
    planes.push_back(Plane(-0.4, 3.2, 2.8, 30, 0.25));
    planes.push_back(Plane(6.8, 3.2, 2.8, 30, 0.3));
    if (rightFirst) std::swap(planes[0], planes[1]);
    CFrameTrussRoofFit fit;
    ASSERT_EQ(Fit(planes, fit), kFitDone);
    EXPECT_EQ(fit.kind, kFitCommon) << rightFirst;
    EXPECT_NEAR(fit.leftHeight, 0.4 * t30, 1e-9);
    EXPECT_NEAR(fit.rightHeight, 0.8 * t30, 1e-9);
    EXPECT_NEAR(fit.leftOverhang, 0.4, 1e-9);
    EXPECT_NEAR(fit.rightOverhang, 0.8, 1e-9);
    EXPECT_NEAR(fit.leftSlope, 30, 1e-9);
    EXPECT_NEAR(fit.rightSlope, 30, 1e-9);
    EXPECT_EQ(fit.leftThickness, 0.25);
    EXPECT_EQ(fit.rightThickness, 0.3);
    EXPECT_NEAR(fit.span, 6, 1e-12);
  }

  // The right plane 0.15 higher and ending 0.2 short of the ridge: a clerestory.
  std::vector<STrussRoofPlane> step;
  step.push_back(Plane(-0.4, 3, 2.8));
  step.push_back(Plane(6.4, 3.2, 2.95));
  CFrameTrussRoofFit fit;
  ASSERT_EQ(Fit(step, fit), kFitDone);
  EXPECT_EQ(fit.kind, kFitClerestory);
  EXPECT_EQ(fit.rightHigher, 1);
  EXPECT_NEAR(fit.stepGap, 0.2, 1e-9);
  EXPECT_NEAR(fit.leftRun, 3, 1e-9);
  EXPECT_NEAR(fit.rightRun, 2.8, 1e-9);

  // One plane, reaching 6 beyond the left end: a mono truss, its overhang at most 5.
  std::vector<STrussRoofPlane> mono;
  mono.push_back(Plane(-6, 6.5, 2.8, 10));
  mono.back().pivotBegin = {-1, 0};  // its pivot on the truss ends' line, the plane reaching beyond it
  mono.back().pivotEnd = {11, 0};
  ASSERT_EQ(Fit(mono, fit), kFitDone);
  EXPECT_EQ(fit.kind, kFitMono);
  EXPECT_NEAR(fit.leftOverhang, kOverhangReach, 1e-9);
  EXPECT_NEAR(fit.rightOverhang, 0.5, 1e-9);
  EXPECT_NEAR(fit.leftHeight, 0, 1e-9);
  EXPECT_NEAR(fit.rightHeight, 6 * std::tan(10 * kDeg), 1e-9);

  // Three planes: no kind, the first one's slope.
  std::vector<STrussRoofPlane> three;
  three.push_back(Plane(-0.4, 2, 2.8, 20));
  three.push_back(Plane(2, 4, 3.5, 25));
  three.push_back(Plane(6.4, 4, 2.8, 30));
  ASSERT_EQ(Fit(three, fit), kFitDone);
  EXPECT_EQ(fit.kind, 0);
  EXPECT_NEAR(fit.leftSlope, 20, 1e-9);
  EXPECT_EQ(fit.leftHeight, 0);
  EXPECT_EQ(fit.leftOverhang, 0);
}

}  // namespace
