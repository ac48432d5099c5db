// What the CNC writers read of an end tenon and of an end cut beyond their
// parameters: the tenon's base point and angles, the cut's trace on a long side
// with its angles and whether it is the farthest cut at its end.
#pragma once
#include "Plank/McBase.hpp"

class CFrameMcList;

struct CFrameMcTenonInfo {
  double xBot = 0, yBot = 0;  // the base point in the view of the anchor side
  double hunBackCut = 0;      // from the base point to the tenon's reference point
  double hunRotDeg = 0, hunBevelDeg = 0, hunAngleDeg = 0;
};

// The tenon (112 or 212) on the plank body.
void GetTenonInfo(const CFramePlankBody& body, CFrameMcEndingTenonMort& tenon, CFrameMcTenonInfo& info);

struct CFrameMcCutInfo {
  int fullcut = 1;  // no other cut at the end reaches farther in
  int side1 = 1;    // the long side of the trace
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double p06 = 0, p07 = 0, p08 = 0, p11 = 0, p12 = 0;
};

// The cut information of the machining `mcIndex` (from 1, counting the machinings
// of the list whose state is not kMcStateNew); on long side `cutLineSide` only
// when that is 1 to 4, else on the side of least height. False when that
// machining does not exist or makes no end cut at one end.
bool GetCutInfo(const CFramePlankBody& body, const CFrameMcList& list, int mcIndex, int cutLineSide,
                CFrameMcCutInfo& info);
