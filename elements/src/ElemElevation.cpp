// The elevation drawing of an element layer (Elements/ElemElevation.hpp).
#include "Elements/ElemElevation.hpp"

void ProjAnchorPoint(const KlgeoBox& box, int, double& x, double& y) { x = box.xMin; y = box.yMin; }
bool AnchorStamp(CFrameLayoutHandler&, IFrameProjElemChild&) { return false; }
bool UpdateElemElevation(CFrameElem&, CFrameProjEnv*, CFrameProjSettings&, const XMLItem&, CFramePlankMap&) {
  return false;
}
