// A free projection from the section command (ElementTools/ElemFreeSection.hpp).
#include "ElementTools/ElemFreeSection.hpp"

#include <cmath>
#include <memory>

#include "Core/FrameSettings.hpp"
#include "Drawings/FreeProjHandler.hpp"
#include "Drawings/PickPosition.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Plank/OpEnv.hpp"

namespace {

FrameVec Vec(const API_Coord3D& c) { return FrameVec{c.x, c.y, c.z}; }

FrameVec Unit(const FrameVec& v) {
  const double length = v.Length();
  return length > 0 ? v * (1.0 / length) : v;
}

// The section's camera: looking along the plane's normal, the model's up (else the
// drawing's) as the view's up, the x axis direction × up.
void SetSectionCamera(CFrameFreeProjHandler& handler, const CFrameSectionPlane& plane) {
  const FrameVec dir = Unit(Vec(plane.normal));
  FrameVec up = FrameVec{0, 0, 1} - dir * dir.z;
  if (up.Length() < 1e-3) {
    const FrameVec y = Vec(plane.yAxis);
    up = y - dir * y.Dot(dir);
  }
  up = Unit(up);
  handler.SetCamera(Unit(dir.Cross(up)), dir, Vec(plane.start));
}

// Builds the handler on the element of the plane's layer in the open environment.
void BuildSection(CFrameCmdContext& ctx, CFrameFreeProjHandler& handler, CFrameElemParent& element,
                  const CFrameSectionPlane& plane, const XMLItem& preset) {
  if (!element.Open(ctx, plane.elemLayer, true) || element.layers.empty())
    throw std::runtime_error("The element of the section cannot be opened");
  SetSectionCamera(handler, plane);
  CFrameProjSettings settings;
  settings.story = plane.anchorRecord.header.floorInd;
  settings.layer = plane.anchorRecord.header.layer;
  handler.Build(ctx, element, element.GetMasterElemX(), settings.story, preset, 0, settings);
}

}  // namespace

bool AddFreeSection(const CFrameServices& services, const CFrameSectionPlane& plane, const XMLItem& preset, bool marker,
                    const std::string& markerText) {
  // Its size for the pick, read in an environment of its own.
  CFrameFreeProjHandler preview;
  {
    CFrameOpEnv read(services, true);
    CFrameElemParent element;
    BuildSection(read.Context(), preview, element, plane, preset);
  }
  SFreeProjSource source;
  source.viewNumber = plane.viewNumber;
  source.view = &plane.view;
  source.marker = marker;
  source.begin = plane.drawnStart;
  source.end = plane.drawnEnd;
  source.side = plane.drawnSide;
  source.anchor = plane.anchorRecord;
  source.markerText = markerText;
  return PickProjPosition(services, preview, [&](double x, double y) {
    CFrameOpEnv env(services);
    env.Begin(true);
    CFrameElemParent element;
    CFrameFreeProjHandler handler;
    BuildSection(env.Context(), handler, element, plane, preset);
    PlaceFreeProjection(env.Context(), handler, element, source, x, y);
    return env.Close(nullptr, false) ? 0 : 1;
  });
}
