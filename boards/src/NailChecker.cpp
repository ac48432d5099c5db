// The nail checker: the recorded nails near the current row and the row fit.
#include "Boards/NailRows.hpp"

#include "Operations/PlankBroadPhase.hpp"

CFrameNailChecker::CFrameNailChecker() = default;
CFrameNailChecker::~CFrameNailChecker() { delete broadPhase_; }

void CFrameNailChecker::LoadElemPlanks(std::vector<SFrameNailTarget> planks) { elemPlanks = std::move(planks); }
void CFrameNailChecker::FindNailedNeighbours(const SFrameNailTarget&, const Vec3D&, const SFrameNailRowSettings&) {
  neighbours.clear();
}
void CFrameNailChecker::Init(const SFrameNailFace&, const CLine2D& row, const SFrameNailRowSettings&) {
  line = row;
  points.clear();
  blocked.Clear();
}
void CFrameNailChecker::BlockNails(const CLine2D&, double, double, CIntervalSet& set,
                                   const SFrameNailRowSettings&) const {
  set.Clear();
}
void CFrameNailChecker::AddNail(double x, double y, const SFrameNailTarget* element, const SFrameNailRowSettings&) {
  points.push_back({x, y, element});
}
bool CFrameNailChecker::CheckRow(double, double, double, SRow&, double&, double&, const SFrameNailRowSettings&) const {
  return true;
}
bool CFrameNailChecker::FitRow(SRow&, double, double, const SFrameNailRowSettings&, int) const { return false; }
