// The element's own cut plane and its small per-element switches
// (Elements/Elem.hpp, Elements/ElemParent.hpp).
//
// A layer keeps two cut-plane settings in its settings record: the floor plan's
// and its plan projections'. Setting one stores it in the layer, writes what is in
// force into the layer's parameters and hands it to the layer's own planks; a value
// already in place (heights within the settings' tolerance) is never written again,
// so setting the same values twice changes nothing and reports no change.
#include <algorithm>
#include <cmath>

#include "Elements/ElemParent.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"

namespace {

// Heights of two settings closer than this are equal.
constexpr double kHeightTolerance = 1e-4;
// A cut height must lie this far inside the layer's z range to cut it.
constexpr double kInsideTolerance = 1e-5;
// The global height stored when no own height is in force.
constexpr double kNoOwnHeight = -999.0;
// A plan copy looks along the vertical within this (|z| of its unit view direction).
constexpr double kVerticalView = 0.999;

bool SameSetting(const CFrameElemCutPlane& a, const CFrameElemCutPlane& b) {
  return a.use == b.use && a.forceHeight == b.forceHeight && a.levelRef == b.levelRef &&
         std::fabs(a.height - b.height) < kHeightTolerance;
}

// Keeps the record's own "stored" mark: it tells a saved record from an old one.
void Store(CFrameElemCutPlane& stored, const CFrameElemCutPlane& setting) {
  stored.use = setting.use;
  stored.forceHeight = setting.forceHeight;
  stored.levelRef = setting.levelRef;
  stored.height = setting.height;
}

double GlobalHeight(const CFrameElemCutPlane& s) { return s.use != 0 && s.forceHeight != 0 ? s.height : kNoOwnHeight; }

// Writes the number unless the parameter holds it within the settings' tolerance.
void SetIfDiffers(kl::CParamHandler& p, const char* name, double value) {
  double now = 0;
  if (p.GetNum(name, now) && std::fabs(now - value) < kHeightTolerance) return;
  p.SetNum(name, value);
}

// The setting into a plank's parameters where they differ; true when written.
bool ApplyToPlank(CFrameElemBase& plank, const CFrameElemCutPlane& setting, bool projection) {
  kl::CParamHandler& p = plank.GetParams();
  double use = 0, z = 0;
  const bool hasUse = p.GetNum(projection ? "iUseCutPlaneProj" : "iUseCutPlane2D", use);
  const bool hasZ = p.GetNum("iCutPlaneGlobZ", z);
  const bool differs = (hasUse && (use != 0) != (setting.use != 0)) ||
                       (hasZ && !(std::fabs(z - GlobalHeight(setting)) < kHeightTolerance));
  if (!differs) return false;
  CFrameElemBase::CutPlane wanted;
  wanted.use = setting.use != 0;
  wanted.force = setting.forceHeight != 0;
  wanted.height = setting.height;
  plank.SetCutPlane(wanted, projection);
  return true;
}

// The layer's own planks and boards: relations 4000 and 4004 with flag bits 0 and 1
// clear, each that opens.
template <class Work>
void ForOwnPlanks(CFrameElem& layer, Work work) {
  std::vector<API_Guid> own;
  for (const auto& entry : layer.Relations().Relations()) {
    const CFrameRelation& r = entry.second;
    if ((r.type == kRelLayerPlank || r.type == kRelLayerBoard) && (r.flag2 & 0x3) == 0) own.push_back(r.guid);
  }
  for (const API_Guid& guid : own)
    if (CFrameElemBase* plank = layer.Ctx().GetElem(guid, kElemKindsOwn)) work(*plank);
}

}  // namespace

API_Box3D CFrameElem::GetBox3D(double thickness) {
  const CFrameElemGeo& geo = ModelGeo();
  API_Box3D box{};
  bool any = false;
  const auto add = [&](const Vec3D& p) {
    if (!any) {
      box = {p.x, p.y, p.z, p.x, p.y, p.z};
      any = true;
      return;
    }
    box.xMin = std::min(box.xMin, p.x), box.yMin = std::min(box.yMin, p.y), box.zMin = std::min(box.zMin, p.z);
    box.xMax = std::max(box.xMax, p.x), box.yMax = std::max(box.yMax, p.y), box.zMax = std::max(box.zMax, p.z);
  };
  for (const CklgeoPoly& poly : geo.outline)
    for (const CklgeoVertex& v : poly.vertices) {
      if (v.status & (PGEdgeSentinel | PGEdgeHoleBegin)) break;
      const Vec3D p = geo.ToModel(v.x, v.y);
      add(p);
      add(p + geo.normal * thickness);
      if (v.status & PGEdgeContourEnd) break;
    }
  return box;
}

bool CFrameElem::SetCutPlane2D(const CFrameElemCutPlane& setting, bool check) {
  CFrameElemCutPlane working = setting;
  if (check && working.use != 0) {
    double height = working.height;
    if (working.forceHeight == 0) {
      const Int16 story = Elem().header.floorInd;
      height = Ctx().Scope().GetFloorCutPlaneHeight(story) + kl::GetStoryLevel(story);
    }
    double thickness = 0;
    Params().GetNum("iThickness", thickness);
    const API_Box3D box = GetBox3D(std::isfinite(thickness) ? thickness : 0);
    if (!(height >= box.zMin + kInsideTolerance && height <= box.zMax - kInsideTolerance)) working.use = 0;
  }
  CFrameElemCutPlane& stored = data_.settings.cutPlane2D;
  bool changed = !SameSetting(stored, working);
  SetIfDiffers(Params(), "iUseCutPlane2D", working.use != 0 ? 1 : 0);
  SetIfDiffers(Params(), "iCutPlaneGlobZ", GlobalHeight(working));
  Store(stored, working);
  ForOwnPlanks(*this, [&](CFrameElemBase& plank) {
    if (ApplyToPlank(plank, working, false)) changed = true;
  });
  return changed;
}

bool CFrameElem::SetProjCutPlane(const CFrameElemCutPlane& setting) {
  CFrameElemCutPlane& stored = data_.settings.cutPlaneTop;
  const bool changed = !SameSetting(stored, setting);
  Store(stored, setting);
  ForOwnPlanks(*this, [&](CFrameElemBase& plank) {
    std::vector<API_Guid> copies;
    for (const auto& entry : plank.GetRelations().Relations())
      if (entry.second.type == kRelDrawingCopy) copies.push_back(entry.second.guid);
    for (const API_Guid& guid : copies) {
      CFrameElemBase* found = Ctx().GetElem(guid, kElemKindsOwn);
      IFramePlankHandler* copy = found != nullptr ? found->ToPlank() : nullptr;
      if (copy == nullptr) continue;
      CFrameProjGeom view;
      if (copy->IsProjection(&view) != kProjFree) continue;
      const double length = std::sqrt(view.viewDir.Dot(view.viewDir));
      if (length > 0 && std::fabs(view.viewDir.z / length) >= kVerticalView) ApplyToPlank(*copy, setting, true);
    }
  });
  return changed;
}

bool CFrameElemParent::SetCutPlane2D(const CFrameElemCutPlane& setting) {
  bool any = false;
  for (const auto& layer : layers)
    if (layer->SetCutPlane2D(setting, false)) any = true;
  return any;
}

bool CFrameElemParent::SetProjCutPlane(const CFrameElemCutPlane& setting) {
  bool any = false;
  for (const auto& layer : layers)
    if (layer->SetProjCutPlane(setting)) any = true;
  return any;
}

void CFrameElemParent::CheckLayers() {
  for (const auto& layer : layers) layer->Ctx().Scope().CheckLayer(layer->Elem().header.layer, true, false);
}

bool CFrameElemParent::SetManualBoardIds(bool manual) {
  bool any = false;
  for (const auto& layer : layers) {
    UInt8& flag = layer->Data().settings.manualBoardId;
    if ((flag != 0) == manual) continue;
    flag = manual ? 1 : 0;
    any = true;
  }
  return any;
}
