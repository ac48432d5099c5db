// Rafter ending shapes: the ends of a sloping plank cut into one of three shapes
// (shape 0 a cut of angle C leaving A of the vertical measure, shape 1 a seat cut
// along the pitch at the lower end, shape 2 a cut of angle C below a plumb cut),
// with a drip groove on the underside near each end.
//
// Guarantees:
//   - every cut is an angled-ending machining at the plank's begin or end; the
//     plank's length never changes;
//   - a plank whose vertical measure is not the one the values were set for is
//     left as it is and logged;
//   - "Remove all existing machinings at the end" acts with the first cut at each
//     end only, never again with the plumb cut after it;
//   - a drip groove is added only where it lies within the plank.
#pragma once
#include "GSRoot/RealMath.hpp"
#include "Plank/PlankBody.hpp"

class IFramePlankHandler;

// The tool's values (the dialog's record); lengths in metres, angles in radians.
struct CFrameRafterEndSettings {
  bool removeExisting = false;  // "Remove all existing machinings at the end"
  bool atBegin = true;          // "Add to plank's begin"
  bool atEnd = false;           // "Add to plank's end"
  bool drip = false;            // "Drip groove"
  bool dripBegin = false;       // drip groove "Begin"
  bool dripEnd = false;         // drip groove "End"
  int shape = 0;                // 0, 1 or 2
  double a = 0.05;
  double b = 0.05;
  double c = 30 * GS::Pi / 180;
  double h = 0;  // the vertical measure of the plank the values were set for
  double d = 0;  // drip groove distance
  double e = 0;  // drip groove angle
  double f = 0;  // drip groove size
};

// The measures the values are coupled with: the plank's vertical measure (its
// height, or its width when it lies on its side) and its pitch.
struct CFrameRafterMeasure {
  double h = 0;
  bool byHeight = true;
  double pitch = 0;  // radians, positive when the plank rises from begin to end
};
CFrameRafterMeasure RafterMeasureOf(const CFramePlankFrame& frame);

// What the dialog's A, B and C edits allow after UpdateRafterValues.
struct CFrameRafterEditState {
  bool enabled = true;   // A, B and C
  bool cEnabled = true;  // C alone
  double maxA = 0;
};

// Which value the user changed.
enum EFrameRafterValue : int { kRafterValueA = 0, kRafterValueB = 1, kRafterValueC = 2 };

// Couples A, B and C for the shape: B follows A and C, or C (shape 1: A) follows B.
CFrameRafterEditState UpdateRafterValues(CFrameRafterEndSettings& r, int changed, double h, double pitch);

// What ApplyRafterEnds did.
enum class EFrameRafterEndResult { kApplied, kOtherHeight, kTooFlat };

// Applies the values to one plank (its machining list; the caller saves it). A
// plank of another vertical measure is logged "Plank height different than used
// to set values - skipped" and left unchanged.
EFrameRafterEndResult ApplyRafterEnds(const CFrameRafterEndSettings& r, IFramePlankHandler& plank);
