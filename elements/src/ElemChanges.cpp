// The change handler's element step (ElemChanges.hpp).
#include "Elements/ElemChanges.hpp"

#include <strings.h>

#include <cmath>
#include <set>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Elements/ElemAttach.hpp"
#include "Elements/ElemBoardUpdate.hpp"
#include "Elements/ElemCopy.hpp"
#include "Elements/ElemLayerBox.hpp"
#include "Elements/ElemNailingLayers.hpp"
#include "Elements/ElemRenum.hpp"
#include "Elements/ElemSawCuts.hpp"
#include "Elements/ElemScriptRun.hpp"
#include "Elements/UserFileIds.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHelpers.hpp"

namespace {

// A box edge that moved less than this did not move.
constexpr double kEdgeTolerance = 1e-5;
// How far the fitting line reaches past the outline's box.
constexpr double kLineReach = 1.0;
// Outlines whose boxes agree within this are the same.
constexpr double kSameBox = 1e-9;

// A parameter that GetNum does not write reads as 0, so callers cannot tell a missing value from a
// stored zero.
double Num(kl::CParamHandler& p, const char* name) {
  double v = 0;
  p.GetNum(name, v);
  return v;
}

bool SameBox(const KlgeoBox& a, const KlgeoBox& b) {
  return std::fabs(a.xMin - b.xMin) < kSameBox && std::fabs(a.xMax - b.xMax) < kSameBox &&
         std::fabs(a.yMin - b.yMin) < kSameBox && std::fabs(a.yMax - b.yMax) < kSameBox;
}

// The polygon of a four-column table, its first edge offset applied.
bool TableToPoly(kl::CParamHandler& p, CklgeoPoly& poly) {
  kl::CParamArrayRef table;
  if (!p.GetArrayParam("iPolygon", table)) return false;
  std::vector<ParamRow> rows;
  bool offset = false;
  const Int32 columns = table.Columns();
  for (Int32 i = 0; i < table.Rows(); ++i) {
    // A table without the third column gets 1.0, which closes no contour by itself; without the
    // fourth it gets 0, which means no offset.
    ParamRow r{table.GetNum(i, 0), table.GetNum(i, 1), columns > 2 ? table.GetNum(i, 2) : 1.0,
               columns > 3 ? table.GetNum(i, 3) : 0.0};
    offset = offset || r[3] != 0;
    rows.push_back(r);
  }
  // One nonzero fourth column in any row sends the whole table through the offset conversion, not
  // just that row.
  if (offset) return ParamRowsToPolyOffset(rows, poly);
  // Built aside, so that poly keeps its old value when Finish refuses the contour.
  CklgeoPoly built;
  for (const ParamRow& r : rows) {
    built.AddPoint(r[0], r[1]);
    // A negative third value ends the contour after its own point: values 1, 1, 1, -1 close it
    // after the fourth point.
    if (r[2] < 0) built.CloseContour();
  }
  if (!built.Finish()) return false;
  poly = built;
  return true;
}

}  // namespace

// Works out the edited layer without saving it; null means there is nothing to store. When
// iLastModPar names iPolygon the outline is rebuilt from the table, otherwise the previous outline
// is stretched by how far iXMin and iXMax moved between the two states.
std::unique_ptr<CFrameElem> PrepareObjectEdit(const CFrameCmdContext& ctx, const CFrameChangeRecord& change,
                                              const API_Guid& guid) {
  if ((change.flags & kChangeChanged) == 0 || !change.HasPrevious()) return nullptr;
  change.TakePreviousParams();
  CFrameElem previous;
  previous.Object().OpenElemView(change.previous, change.memo);
  previous.Load(ctx);
  auto current = std::make_unique<CFrameElem>();
  current->Open(ctx, guid);
  // Both ways handle exactly one outline, so a layer with none or several, before or after the
  // edit, is left alone.
  if (previous.ModelGeo().outline.size() != 1 || current->ModelGeo().outline.size() != 1) return nullptr;
  char last[32] = {};
  current->Params().GetStr("iLastModPar", last, sizeof last);
  if (strcasecmp(last, "iPolygon") != 0) {
    double dMin = Num(current->Params(), "iXMin") - Num(previous.Params(), "iXMin");
    double dMax = Num(current->Params(), "iXMax") - Num(previous.Params(), "iXMax");
    // In a reflected object the left and right edges change places and signs: with iXMax grown by
    // 0.2, dMin 0 and dMax 0.2 become dMin -0.2 and dMax 0.
    if (change.previous.object.reflected != 0) {
      const double m = dMin;
      dMin = -dMax;
      dMax = -m;
    }
    CFrameElemGeo geo = previous.ModelGeo();
    CklgeoPoly& outline = geo.outline.front();
    // Taken before either trim: both edges are measured from the same untouched box, and the
    // result is compared with it below.
    const KlgeoBox box = geo.Bounds();
    if (std::fabs(dMin) > kEdgeTolerance) {
      const double x = box.xMin + dMin;
      CLine2D line;
      // This line runs downwards and the one for the other edge upwards, so the outline lies to
      // the left of both.
      line.Set(x, box.yMax + kLineReach, x, box.yMin - kLineReach);
      klgeo::TrimOrExtendToLine(outline, line, nullptr);
    }
    if (std::fabs(dMax) > kEdgeTolerance) {
      const double x = box.xMax + dMax;
      CLine2D line;
      line.Set(x, box.yMin - kLineReach, x, box.yMax + kLineReach);
      klgeo::TrimOrExtendToLine(outline, line, nullptr);
    }
    // Covers edits that moved neither edge past the tolerance, for instance a change of some
    // unrelated parameter.
    if (SameBox(geo.Bounds(), box)) return nullptr;
    geo.Normalize();
    current->ModelGeoForEdit() = geo;
    return current;
  }
  CklgeoPoly poly;
  // A version that is zero or missing refuses the table even when it reads well.
  if (!TableToPoly(current->Params(), poly) || Num(current->Params(), "iVersion") == 0) return nullptr;
  // Only the outline is replaced here; the rest of the geometry stays the current layer's, unlike
  // the stretch above, which starts from the previous geometry.
  CFrameElemGeo& geo = current->ModelGeoForEdit();
  geo.outline.clear();
  geo.outline.push_back(poly);
  geo.Normalize();
  return current;
}

// The single-layer form: it saves at once and lets exceptions through to the caller. False means
// nothing was saved.
bool ApplyObjectEdit(const CFrameCmdContext& ctx, const CFrameChangeRecord& change, const API_Guid& guid) {
  std::unique_ptr<CFrameElem> layer = PrepareObjectEdit(ctx, change, guid);
  if (layer == nullptr) return false;
  layer->Save();
  return true;
}

void ProcessChangedElemObjects(CFrameChangeHandler& changes, kl::GuidSet&, CFrameOpEnv& env) {
  const CFrameCmdContext& ctx = env.Context();
  changes.BuildProjMap();
  // Runs before the loop because relinking marks the copies it handles as done, and the loop
  // passes over those.
  RelinkCopiedLayers(ctx, changes);
  std::vector<std::unique_ptr<CFrameElem>> edited;
  for (const auto& [guid, change] : changes.Changes()) {
    if ((change.flags & (kChangeIgnore | kChangeElemStepDone | kChangeDeleted)) != 0) continue;
    if (change.elemType != HostElemType::Object ||
        !ctx.Services().Kinds().IsLibPartOf(change.libIndex, FramePart::Element))
      continue;
    try {
      if ((change.flags & kChangeNew) != 0) continue;  // relinked above
      if (std::unique_ptr<CFrameElem> layer = PrepareObjectEdit(ctx, change, guid)) edited.push_back(std::move(layer));
    } catch (const std::exception& e) {
      // A layer that cannot be worked out is logged and dropped, and the others go on; the saves
      // below stand outside this try.
      ctx.LogException(e, "Skipped SparvikElement-object notification processing");
    }
  }
  // Saved together after all were worked out: a refused save fails the step.
  for (auto& layer : edited) layer->Save();
}

void InstallElements(const CFrameServices& services) {
  services.Notifications().Changes().SetStep(CFrameChangeStep::Elements, &ProcessChangedElemObjects);
  InstallElemRenumbering(services);
  InstallElemBoardUpdates();
  InstallElemAttach();
  InstallElemSawCuts();
  InstallElemScriptRun();
  InstallElemNailingLayers();
  InstallUserFileIds(services);
  InstallElemLayerBoxes(services);
}
