// Custom corner types applied to elements (Elements/ElemCorners.hpp): the layers
// moved at the corner and the corner's own planks.
#include <cmath>
#include <stdexcept>

#include "Elements/ElemCorners.hpp"
#include "Elements/ElemParent.hpp"

std::size_t FindCornerNeighbours(CFrameElemParent&, int, Vec3D*, std::vector<SFrameCornerNeighbour>&, const double*,
                                 const API_Guid*, double) {
  return 0;
}
bool GetCornerOtherAngle(const XMLItem&, double& angle) {
  angle = 0;
  return false;
}
bool ApplyCornerOffOther(const XMLItem&, CFrameElemParent&, const SFrameCornerOther*, const Vec3D&) { return false; }
bool MakeCornerPlane(CFrameElem&, const Vec3D&, CPlanePoly&) { return false; }
void CreateCustomCornerPlanks(const XMLItem&, CFrameElem&, CFrameElem&, int) {}
void COptionBase::SetCustomCorner(CFrameCornerAssign&, CFrameElemParent&, int) {}
