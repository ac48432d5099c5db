// Corner assignments of elements (Elements/ElemCorners.hpp).
#include "Elements/ElemCorners.hpp"

void CFrameCornerAssign::Add(const API_Guid&, const char*, Int32, Int32) {}
int CornerNumberOfName(const char*) { return 0; }
bool GetElemCornerNode(XMLItem&, int, XMLItem*, bool) { return false; }
const char* GetElemCornerId(const XMLItem&, int) { return nullptr; }
bool SetElemCornerType(XMLItem&, int, const char*, int, XMLItem*) { return false; }
bool SetLayerCornerType(CFrameElem&, int, const char*, int) { return false; }
std::size_t ReadLuaCornerConnections(CFrameLuaHandler&, std::vector<SFrameCornerConnection>&) { return 0; }
void ApplyCorners(CFrameElem&, CFrameElem&, const std::vector<CklgeoPoly>&) {}
SFrameLayerShape LayerShapeOf(CFrameElem&) { return {}; }
int ApplyCornerAssignments(const std::vector<SFrameCornerConnection>&, const LayerShapes*, bool) { return 0; }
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
