// Column markers (Columns.hpp).
#include "FoundationDrawings/Columns.hpp"

#include "ACAPI/HostCalls.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "FoundationDrawings/PermitItems.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// A memo freed on every path.
struct MemoScope {
  HostElementMemo memo{};
  ~MemoScope() { kl::DisposeElemMemo(memo); }
};

// Both element kinds are reduced to this form, so CreateCol can fill the marker without knowing
// which one it read. The sizes a and b stay 0 when the source gives none.
struct ColumnPlace {
  API_Coord pos{};
  double angle = 0, a = 0, b = 0, zzyzx = 0, level = 0;  // level: absolute
};

ColumnPlace ObjectPlace(CFrameCmdContext& ctx, const HostElementRecord& element) {
  ColumnPlace p;
  kl::CParamHandler params(true);
  if (!params.OpenElem(element, false, false))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), element.header.guid, "%s", params.GetErrContext());
  p.pos = element.object.pos;
  p.angle = element.object.angle;
  p.a = element.object.xRatio;
  p.b = element.object.yRatio;
  // A missing parameter is no error here: the value counts as 0 and the marker is still made.
  if (!params.GetNum("zzyzx", p.zzyzx)) p.zzyzx = 0;
  // The record holds the level relative to its own story. Adding the story's level makes it
  // absolute: -0.2 on a story at 3.0 gives 2.8.
  p.level = element.object.level + kl::GetStoryTypeX(ctx.Scope().Stories(), element.header.floorInd).level;
  params.CloseOrDiscard();
  return p;
}

ColumnPlace HostColumnPlace(CFrameCmdContext& ctx, const HostElementRecord& element) {
  ColumnPlace p;
  const HostColumnPart& c = element.column;
  MemoScope scope;
  if (const GSErrCode err = HostElementGetMemo(&element.header.guid, &scope.memo, HostMemoMask::ColumnSegments);
      err != NoError)
    kl::ThrowAcadExceptionGuid(err, element.header.guid);
  p.pos = c.origoPos;
  p.angle = c.axisRotationAngle;
  // The size comes from the first segment alone. A column without segment data keeps a and b at 0.
  if (c.nSegments > 0 && scope.memo.columnSegments != nullptr) {
    const HostSegmentRecord& s = scope.memo.columnSegments[0];
    // The veneer goes round the core, so its thickness counts on both sides: a width of 0.30 with
    // 0.02 of veneer gives 0.34.
    p.a = s.seg.width + 2 * s.veneer.veneerThick;
    p.b = s.seg.height + 2 * s.veneer.veneerThick;
  }
  p.zzyzx = c.height;
  p.level = c.bottomOffset + kl::GetStoryTypeX(ctx.Scope().Stories(), element.header.floorInd).level;
  return p;
}

}  // namespace

std::vector<CPermitColumnRecord> PermitCollectColumns(CPermitSettings& settings, const kl::CElemListHolder& selection) {
  const XMLItem node = settings.Root().GetChildByPathX("columns");
  CPermitItems items(settings.Services());
  std::vector<CPermitColumnRecord> records;
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    CPermitColumnRecord r;
    // An element deleted since it was listed is passed over; any other failed read
    // fails the command rather than leave a column silently unmarked.
    if (const GSErrCode err = selection.GetElem(i, r.element); err != NoError) {
      if (err == APIERR_BADID || err == APIERR_DELETED) continue;
      kl::ThrowAcadExceptionGuid(err, selection.GetItem(i)->guid);
    }
    // The create item found here travels with the element, because CreateCol needs both. Elements
    // without a matching item are left out, and the rest keep the order of the selection.
    if (items.FindCreateItem(node, r.element, r.create, true)) records.push_back(r);
  }
  return records;
}

API_Guid CreateCol(CFrameCmdContext& ctx, CPermitSettings& settings, const HostElementRecord& element,
                   const XMLItem& create) {
  HostElementRecord marker{};
  kl::CParamHandler params(true);
  CreateDetMarker(ctx.Services(), marker, params, settings.GetNode("settings/markingdef"));
  // These marks overwrite any story and layer from the defaults or the marking settings. After the
  // create items have run, a mark still in place shows that they chose nothing, and the
  // destination story or layer is used.
  marker.header.floorInd = kPermitStoryUnset;
  marker.header.layer = kPermitLayerUnset;
  ColumnPlace place;
  switch (element.header.typeID) {
    case HostElemType::Object:
      place = ObjectPlace(ctx, element);
      break;
    case HostElemType::Column:
      place = HostColumnPlace(ctx, element);
      break;
    default:
      kl::ThrowAcadExceptionGuid(0, element.header.guid, "CreateCol: Unknown parent element");
  }
  marker.object.pos = place.pos;
  marker.object.angle = place.angle;
  params.SetNum("zzyzx", place.zzyzx);
  SetMarkerSize(marker, params, place.a, place.b);
  // Runs after the position, angle and size are set, so that the create items can override them.
  ApplyMarkerItems(ctx, create, marker, &params, &element, settings.ScriptOptions());
  const XMLItem root = settings.Root();
  if (marker.header.floorInd == kPermitStoryUnset) marker.header.floorInd = GetDestinationStory(root, ctx);
  if (marker.header.layer == kPermitLayerUnset) marker.header.layer = GetDestinationLayer(root, ctx);
  // The level has to wait until the story is final. An absolute 2.8 becomes -0.2 on a story at
  // 3.0, but stays 2.8 on one at 0.
  marker.object.level = place.level - kl::GetStoryTypeX(ctx.Scope().Stories(), marker.header.floorInd).level;
  return CreatePreparedMarker(marker, params, "Creating column marker failed");
}
