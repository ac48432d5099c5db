// CFramePlankPlacement: where a timber plank lies, as its object record (position,
// angle, level, mirror flag, A and B) and its placement parameters (iBegX … iEndZ,
// iTiltAngle, iTiltAngleConverted, iRotAngle, zzyzx, iWidth, iHeight) store it, and
// the edits that move, turn, reverse or mirror it.
//
// Every write goes through the plank's parameter handler (a number is written only
// when it differs by 0.00001 or more) and every object field it changes is marked in
// the plank's change mask.
#pragma once
#include "Core/ElemBase.hpp"
#include "Core/PlankFrame.hpp"

namespace kl {
class CAcadStoryInfo;
}
class CFramePlankBody;
class CPlanePoly;

// 1 when the tilt (reduced into [0, 2π)) lies within π/180 of π/2, −1 within π/180
// of 3π/2, else 0.
int IsVerticalAngle(double tilt);

class CFramePlankPlacement {
 public:
  // The plank's record and parameters; the storey table gives the home floor's
  // level.
  CFramePlankPlacement(CFrameElemBase& plank, kl::CAcadStoryInfo& stories) : plank_(plank), stories_(stories) {}

  // The frame of a record and its parameters (see the .cpp for the rules).
  static void CalcPlankFrame(CFramePlankFrame& frame, const HostElementRecord& elem, kl::CParamHandler& params,
                             kl::CAcadStoryInfo& stories);
  void CalcPlankFrame(CFramePlankFrame& frame);

  // Writes a placement from the begin and end points of the bottom line and the up
  // vector of the section; with maySwap a plank may be stored reversed.
  void SetBegEnd(const FrameVec& begin, const FrameVec& end, const FrameVec& up, bool maySwap);
  // The normal form every save writes.
  void NormalisePlacement();
  void MoveBegin(CFramePlankBody* body, double distance, bool moveMachinings);
  void MoveEnd(CFramePlankBody* body, double distance);
  void SetLength(double length);
  void SetFixLen(double length);
  void UpdateLengthParam();
  void SetTilt(double angle);
  void TurnSection();
  // Swaps begin and end, keeping the plank where it is.
  void Reverse();
  // Clears the mirror flag, keeping the plank where it is.
  void Unmirror();
  void TransformToPlane(const CPlanePoly& plane);

 private:
  CFrameElemBase& plank_;
  kl::CAcadStoryInfo& stories_;
};
