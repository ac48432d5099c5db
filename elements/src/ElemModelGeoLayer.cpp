// Layers and elements recomputed from their source elements: the recomputation
// with its update areas, the continuous mode, rebuilding and tilting
// (Elem.hpp, ElemParent.hpp, ElemModelGeo.hpp).
#include <cmath>
#include <stdexcept>

#include "Core/FrameSettings.hpp"
#include "Elements/ElemModelGeo.hpp"
#include "Elements/ElemParent.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlgeoOps/PolyNarrow.hpp"
#include "KlgeoOps/PolyTransform.hpp"

namespace {

// Pieces of a difference smaller than this are the booleans' noise, not a change.
constexpr double kNoArea = 1e-7;
// Parts of a continuous outline narrower than this are its bridges.
constexpr double kBridgeWidth = 0.0015;

// The index moves on only when a piece stays, because erase brings the next piece into slot i. The
// area's sign does not matter, and a piece whose area cannot be computed is dropped too.
void DropSlivers(CklgeoPolyList& list) {
  for (std::size_t i = 0; i < list.size();) {
    double area = 0;
    if (!list[i].GetArea(area) || std::fabs(area) < kNoArea)
      list.erase(list.begin() + long(i));
    else
      ++i;
  }
}

}  // namespace

const CklgeoPoly& CFrameElemGeo::GetFirstPolyX() const {
  if (outline.empty()) throw std::runtime_error("Element has no polygon");
  return outline.front();
}

void CFrameElem::CalcModelGeoFromSources(const std::vector<API_Guid>& sources, const CFrameElemSettings& settings,
                                         const Vec3D* planDirection) {
  // The work is done on a copy, so an exception on the way, such as for sources that are not
  // parallel, leaves the layer's geometry as it was.
  CFrameElemGeo geo = modelGeo_;
  ::CalcModelGeoFromSources(Ctx(), geo, settings, sources, planDirection);
  ModelGeoForEdit() = std::move(geo);
}

// Sections the sources again in the layer's existing plane and stores the result only if the
// outline really changed. On true, area.areas holds the gained and lost pieces; on false it is
// empty and the model is untouched.
bool CFrameElem::CalcElemGeo(int value, SFrameElemUpdateArea& area) {
  area.areas.clear();
  area.value = value;
  OpenPlanks(true, false);
  const CFrameElemGeo& geo = modelGeo_;
  // The sources cut by the layer's own plane, in its plane coordinates.
  CklgeoPolyList fresh;
  for (const API_Guid& guid : data_.sources) {
    HostElementRecord source{};
    if (kl::GetElemByGuid(0, guid, source) != NoError) continue;
    SectionSourceByPlane(Ctx(), geo, data_.settings, source, fresh);
  }
  JoinAlongBox(fresh, false);
  if (data_.settings.continuous != 0 && fresh.size() == 1) BridgeContinuous(fresh.front());
  // Also reached when no source could be read: the old outline is then kept, not emptied.
  if (fresh.empty()) return false;

  // Both differences are needed: with an old outline spanning x 0 to 4 and a new one 1 to 5, added
  // is 4 to 5 and removed is 0 to 1.
  CklgeoPolyList added = fresh;
  added.SubtractList(geo.outline);
  CklgeoPolyList removed = geo.outline;
  removed.SubtractList(fresh);
  DropSlivers(added);
  DropSlivers(removed);
  if (added.empty() && removed.empty()) return false;

  CFrameElemGeo changed = geo;
  changed.outline = std::move(fresh);
  // The box must be read before Normalize, as the pieces are still in the old plane coordinates
  // and are shifted by its lower left corner. With xMin = 1, a removed piece from 0 to 1 ends up
  // at -1 to 0, so negative coordinates are valid here.
  KlgeoBox box{};
  changed.outline.GetBounds(box);
  changed.Normalize();
  for (CklgeoPolyList* part : {&added, &removed})
    for (CklgeoPoly& p : *part) {
      klgeo::Move(p, -box.xMin, -box.yMin);
      area.areas.push_back(std::move(p));
    }
  ModelGeoForEdit() = std::move(changed);
  return true;
}

// Returns whether the outline changes. With apply false the outline is only tested, but the
// setting is stored in either case, even when the result is false.
bool CFrameElem::SetContinuous(bool on, bool apply) {
  data_.settings.continuous = on ? 1 : 0;
  const CFrameElemGeo& geo = modelGeo_;
  if (geo.outline.empty()) return false;
  if (geo.outline.size() > 1) {
    Ctx().Log(&GetGuid(), "Split source polygon unsupported");
    return false;
  }
  const CklgeoPoly& poly = geo.outline.front();
  if (on) {
    CklgeoPoly bridged(poly);
    if (!BridgeContinuous(bridged) || CklgeoPoly::IsSameArea(bridged, poly)) return false;
    if (apply) {
      CFrameElemGeo& edit = ModelGeoForEdit();
      edit.outline.front() = std::move(bridged);
      edit.Normalize();
    }
    return true;
  }
  CklgeoPolyList pieces;
  if (!klgeo::CutNarrowParts(poly, pieces, kBridgeWidth) || pieces.empty()) return false;
  // A layer must keep a single polygon here, so a cut that leaves several pieces is refused.
  if (pieces.size() > 1) {
    Ctx().LogF(&GetGuid(), "Cannot reset continuous - resulting polygon would split into %d pieces",
                    int(pieces.size()));
    return false;
  }
  if (apply) {
    CFrameElemGeo& edit = ModelGeoForEdit();
    edit.outline.front() = std::move(pieces.front());
    edit.Normalize();
  }
  return true;
}

bool CFrameElemParent::SetContinuous(bool on, bool apply) {
  bool any = false;
  // No early exit: each layer has to store the setting, even after one has reported a change.
  for (const auto& layer : layers)
    if (layer->SetContinuous(on, apply)) any = true;
  return any;
}

void CFrameElemParent::RebuildFromSources(const std::vector<API_Guid>& sources, const Vec3D* planDirection) {
  for (const auto& layer : layers) {
    const CFrameElemSettings settings = layer->Data().settings;
    layer->CalcModelGeoFromSources(sources, settings, planDirection);
    const std::size_t count = layer->ModelGeo().outline.size();
    // An empty source list ends here too, with a count of 0 and a null guid.
    if (count != 1)
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, sources.empty() ? API_Guid{} : sources.front(),
                                 "Source element polygons are split or empty (%d pcs)", int(count));
    // Sources are added to those already recorded, and only once the count check has passed.
    for (const API_Guid& guid : sources) layer->Data().sources.insert(guid);
    // The new outline may no longer reach the cut height: a cut plane in use is
    // checked against it again (one not in use has nothing to lose).
    if (layer->Data().settings.cutPlane2D.use != 0) layer->SetCutPlane2D(layer->Data().settings.cutPlane2D, true);
  }
}

// Changes the stored geometry without sectioning anything. CalcElemGeo keeps working in the
// layer's plane, while RebuildFromSources takes the plane from the first source again.
void CFrameElemParent::SetTiltAngle(double angle) {
  for (const auto& layer : layers) SetGeoTiltAngle(layer->ModelGeoForEdit(), angle);
}
