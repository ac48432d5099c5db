// The fit of a truss to roof planes: which truss type the roofs picked for a placement
// line give (common, mono or clerestory), how high the planes stand above the truss
// ends, how far they overhang them, their slopes and thicknesses, and for a clerestory
// the step between the two planes. The geometry (FitTrussToPlanes) is pure; reading
// the roofs (DetectTrussFromRoofs) asks the host for the planes of each roof.
#pragma once
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Trusses/PlacementLine.hpp"

// What the roofs give.
struct CFrameTrussRoofFit {
  Int32 kind = 0;           // 1 common, 2 mono, 4 clerestory; 0 when three or more planes qualify
  double leftHeight = 0;    // the plane above the left truss end, from the end's own level
  double rightHeight = 0;
  double span = 0;          // 3D distance of the two truss ends
  double leftOverhang = 0;  // how far the plane reaches beyond the truss end, at most kOverhangReach
  double rightOverhang = 0;
  double stepGap = 0;       // clerestory: plan distance of the planes' inner ends
  Int32 rightHigher = 0;    // clerestory: the right plane stands higher at its inner end
  double leftRun = 0;       // clerestory: the planes' covered runs across the truss
  double rightRun = 0;
  double leftSlope = 0;     // degrees
  double rightSlope = 0;
  double leftThickness = 0;
  double rightThickness = 0;
};

// Fit kinds.
constexpr Int32 kFitCommon = 1;
constexpr Int32 kFitMono = 2;
constexpr Int32 kFitClerestory = 4;

// Results of the fit.
constexpr int kFitDone = 0;
constexpr int kFitNoRoof = 1;       // no picked element is a roof
constexpr int kFitNoPlane = 2;      // no roof plane qualifies
constexpr int kFitNotLevel = -2;    // the placement edge is not level

// An overhang is measured along this much of the plane beyond the truss end.
constexpr double kOverhangReach = 5.0;

// One roof plane as the fit reads it.
struct STrussRoofPlane {
  double baseHeight = 0;  // the level of its pivot (eave) line: its story's level plus its own
  double slope = 0;       // radians
  double thickness = 0;
  API_Coord pivotBegin{}, pivotEnd{};
  bool risesLeft = true;  // rises to the left of the pivot's direction (else to its right)
  Int32 roofClass = 0;    // only single planes (0) qualify
  CklgeoPoly outline;     // finished
};

// The fit of the planes to the frame's rectangle: kFitDone (the result filled),
// kFitNoRoof without planes, kFitNotLevel, kFitNoPlane.
int FitTrussToPlanes(const std::vector<STrussRoofPlane>& planes, const CFramePlacementLineFrame& frame,
                     CFrameTrussRoofFit& fit);

// Whether the two planes meet at one ridge, seen across the truss from the left end
// line's start q0 and the right end line's start q2; when not, the clerestory's fields
// of the result are set (nothing is when a line across misses its plane).
bool RoofsMeetAtRidge(const STrussRoofPlane& left, const STrussRoofPlane& right, const CLine2D& leftEnd,
                      const CLine2D& rightEnd, CFrameTrussRoofFit& fit);

// The picked elements' roof planes (multi-plane roofs decomposed by the host; elements
// that cannot be read or are no roofs left out) and their fit. Host failures of a
// roof's decomposition throw kl::CAcadException.
int DetectTrussFromRoofs(const std::vector<API_Guid>& picked, const CFramePlacementLineFrame& frame,
                         CFrameTrussRoofFit* fit);
