// Element layers as plank boxes (ElemLayerBox.hpp).
#include "Elements/ElemLayerBox.hpp"

#include <cmath>
#include <memory>

#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/OpEnv.hpp"

// Lays the box's axis along the foot of the layer, in the middle of its thickness. It relies on a
// normalized geometry, where origin is the lower left corner and xMax and yMax are the length and
// height.
bool CalcLayerThicknessBox(CFrameElem& layer, CFrameElemBox& box) {
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  const KlgeoBox bounds = geo.Bounds();
  double t = 0;
  // A missing or non-finite thickness counts as 0, which leaves the axis in the layer's own plane.
  if (!layer.Params().GetNum("iThickness", t) || !std::isfinite(t)) t = 0;
  const Vec3D begin = geo.origin + geo.normal * (t / 2);
  box.Clear();
  box.begin = {begin.x, begin.y};
  box.end = {begin.x + bounds.xMax * geo.xAxis.x, begin.y + bounds.xMax * geo.xAxis.y};
  box.bottom = begin.z - kl::GetStoryLevel(layer.Elem().header.floorInd);
  box.length = bounds.xMax;
  box.width = t;
  box.height = box.verticalHeight = bounds.yMax;
  // An upright layer, tilted by pi/2, gets rotation 0; a tilt of 60 degrees gives 30.
  box.axisRotation = kPi / 2 - layer.GetTiltAngle();
  return true;
}

void InstallElemLayerBoxes(const CFrameServices& services) {
  // The entry keeps a reference to services, which must therefore outlive it.
  LayerBoxEntry() = [&services](const HostElementRecord& layerObject, CFrameElemBox& box) {
    // Declared ahead of the element so that an environment made here is destroyed after it.
    std::unique_ptr<CFrameOpEnv> owned;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, services, true).Context();
    CFrameElemParent element;
    if (!element.Open(ctx, layerObject.header.guid))
      kl::ThrowAcadExceptionGuid(kFrameError, layerObject.header.guid, "The element layer cannot be opened");
    if (element.layers.empty())
      kl::ThrowAcadExceptionGuid(kFrameError, layerObject.header.guid, "The element has no layers");
    return CalcLayerThicknessBox(*element.layers.front(), box);
  };
}
