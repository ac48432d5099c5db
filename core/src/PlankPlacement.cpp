/*
 * Placement calls that leave the plank as it is: moving, resizing, tilting and turning return
 * without effect, while setting both ends or calculating the frame throws std::logic_error.
 */
#include "Core/PlankPlacement.hpp"

#include <stdexcept>

int IsVerticalAngle(double) { return 0; }

void CFramePlankPlacement::CalcPlankFrame(CFramePlankFrame&, const HostElementRecord&, kl::CParamHandler&,
                                          kl::CAcadStoryInfo&) {
  throw std::logic_error("CFramePlankPlacement::CalcPlankFrame");
}
// Supplies the plank's own element, parameters and stories to the longer overload, so a call ends
// in that overload's exception and the frame keeps its contents.
void CFramePlankPlacement::CalcPlankFrame(CFramePlankFrame& frame) {
  CalcPlankFrame(frame, plank_.Elem(), plank_.GetParams(), stories_);
}
void CFramePlankPlacement::SetBegEnd(const FrameVec&, const FrameVec&, const FrameVec&, bool) {
  throw std::logic_error("CFramePlankPlacement::SetBegEnd");
}
void CFramePlankPlacement::NormalisePlacement() {}
void CFramePlankPlacement::MoveBegin(CFramePlankBody*, double, bool) {}
void CFramePlankPlacement::MoveEnd(CFramePlankBody*, double) {}
void CFramePlankPlacement::SetLength(double) {}
void CFramePlankPlacement::SetFixLen(double) {}
void CFramePlankPlacement::UpdateLengthParam() {}
void CFramePlankPlacement::SetTilt(double) {}
void CFramePlankPlacement::TurnSection() {}
void CFramePlankPlacement::Reverse() {}
void CFramePlankPlacement::Unmirror() {}
void CFramePlankPlacement::TransformToPlane(const CPlanePoly&) {}
