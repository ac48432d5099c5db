// The truss commands (Trusses/TrussCommands.hpp).
#include "Trusses/TrussCommands.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/SettingsBlock.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/RealMath.hpp"
#include "GSRoot/UniString.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlLua/XmlToElem.hpp"
#include "KlgeoOps/PolyTransform.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "Trusses/LineTrusses.hpp"
#include "Trusses/PageContext.hpp"
#include "Trusses/ShapeCompute.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussDrawing.hpp"
#include "Trusses/TrussesXml.hpp"

namespace {

// Selection collector options: the selection emptied first, hidden layers shown.
constexpr Int32 kSelectKeepLayers = 141;
// Used where a new placement line is selected and where the support list is shown; the other
// element lists are selected with kSelectKeepLayers.
constexpr Int32 kSelectSupports = 259;
// Main list: the missing library part.
constexpr Int32 kStrPartMissing = 23;
// A line shorter than this is refused, so the division by its length never runs on a value near
// zero.
constexpr double kZeroLength = 0.00001;

// Throws if the open part refuses the parameter. The handler may report NoError although SetNum
// failed; APIERR_BADPARS then stands in, so that the exception never carries a success code.
void SetNumX(kl::CParamHandler& params, const char* name, double value) {
  if (!params.SetNum(name, value))
    kl::ThrowAcadExceptionGuid(params.GetErrCode() != NoError ? params.GetErrCode() : APIERR_BADPARS,
                               params.GetElemGuid(), "%s", name);
}

// Ends an edit whose parameter changes are to be kept. A failed close throws, so a command does
// not go on to report success; code that only read the parameters calls Discard instead.
void CloseParamsX(kl::CParamHandler& params, const API_Guid& guid) {
  if (!params.Close()) kl::ThrowAcadExceptionGuid(params.GetErrCode(), guid, "%s", params.GetErrContext());
}

// Whether the element still exists; a read that fails otherwise throws.
bool Exists(const API_Guid& guid) {
  HostElementRecord e{};
  const GSErrCode err = kl::GetElemByGuid(0, guid, e);
  if (err == APIERR_BADID || err == APIERR_DELETED) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid);
  return true;
}

// The finite test is needed for infinity, which would pass the comparison; NaN would fail it
// anyway. A spacing equal to the minimum is accepted.
bool UsableSpacing(double spacing) { return std::isfinite(spacing) && spacing >= kMinTrussSpacing; }

// Finds the library part by its GUID text and returns an index above zero. A part that is not in
// the map ends the command with the translated message, so callers need no check of their own.
Int32 PartIndex(const CFrameCmdContext& ctx, const char* guid) {
  const Int32 part = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(guid));
  if (part <= 0) {
    // The finished text goes through "%s", because a percent sign in it would otherwise be read as
    // a format.
    const std::string text = ctx.Format(kStrPartMissing, guid);
    kl::ThrowAcadException(APIERR_GENERAL, "%s", text.c_str());
  }
  return part;
}

}  // namespace

// Turns the line and a third point into a rectangle in the line's own system: origin at P0, x
// towards P1, y to the left. Only the distance of c from the line counts, not its place along it.
// With P0 (0,0), P1 (4,0) and c (1,3), w = (4*3 - 0*1) / 4 = 3, and the corners are (0,0), (4,0),
// (0,3), (4,3). For c to the right of the line w is negative.
bool ComputePlacementLineCorners(SPlacementLineCorners& in, API_Coord c) {
  // Cleared first, so that a refused line leaves zeros and not the corners of an earlier call.
  for (API_Coord& k : in.corners) k = {0, 0};
  const double vx = in.p1.x - in.p0.x, vy = in.p1.y - in.p0.y;
  const double l = std::hypot(vx, vy);
  if (l < kZeroLength) return false;
  // The signed distance of c from the line: positive to the left of P0 -> P1.
  const double w = (vx * (c.y - in.p0.y) - vy * (c.x - in.p0.x)) / l;
  // The order matters: corners 0 and 1 lie on the line, 2 and 3 on the side of c.
  // CreatePlacementLine gives the first pair the left level and the second pair the right one.
  in.corners[0] = {0, 0};
  in.corners[1] = {l, 0};
  in.corners[2] = {0, w};
  in.corners[3] = {l, w};
  return true;
}

// Expects the corners as ComputePlacementLineCorners leaves them. They are passed to the part
// unchanged, because the object itself is put at P0 and turned along the line. Throws if any step
// fails, so a returned GUID belongs to a line that was created, given its data and selected.
API_Guid CreatePlacementLine(const CFrameCmdContext& ctx, const CFrameTrussSettings& settings, Int32 layerIndex,
                             const SPlacementLineLevels& levels, const SPlacementLineCorners& in) {
  const Int32 part = PartIndex(ctx, kPlacementLinePartGuid);
  GSErrCode err = NoError;
  HostElementRecord elem = kl::NewObjectFromDefaults(part, &err);
  if (err != NoError) kl::ThrowAcadException(err, "Placement line: object defaults");
  kl::CAcadStoryInfo& stories = ctx.Scope().Stories();
  // The stories are loaded on first use; actStory must not be read before that.
  if (stories.Count() == 0) stories.Load();
  const Int16 story = stories.info.actStory;
  // The object stands at the lower of the two levels and its corner heights are measured from
  // there, so none is negative. For left 3.0 and right 4.5, m is 3.0, z1 and z2 are 0, z3 and z4
  // are 1.5.
  const double m = std::min(levels.right, levels.left);
  elem.header.floorInd = story;
  // An index of zero or less keeps the layer of the object defaults.
  if (layerIndex > 0) elem.header.layer = layerIndex;
  // The record holds the height above the home story, while the levels passed in are absolute.
  elem.object.level = m - kl::GetStoryLevel(story);
  elem.object.pos = {in.p0.x, in.p0.y};
  elem.object.angle = std::atan2(in.p1.y - in.p0.y, in.p1.x - in.p0.x);
  // The defaults may be mirrored, which would throw the corners to the other side of the line.
  elem.object.reflected = 0;
  (void)settings;

  kl::CParamHandler params;
  params.OpenLibPartX(part);
  const char* xs[4] = {"x1", "x2", "x3", "x4"};
  const char* ys[4] = {"y1", "y2", "y3", "y4"};
  for (int i = 0; i < 4; ++i) {
    SetNumX(params, xs[i], in.corners[i].x);
    SetNumX(params, ys[i], in.corners[i].y);
  }
  SetNumX(params, "z1", levels.left - m);
  SetNumX(params, "z2", levels.left - m);
  SetNumX(params, "z3", levels.right - m);
  SetNumX(params, "z4", levels.right - m);
  // The direction runs from corner 0 to corner 2, so across the line: from (0,0) to (0,w).
  SetNumX(params, "dirx0", in.corners[0].x);
  SetNumX(params, "diry0", in.corners[0].y);
  SetNumX(params, "dirx1", in.corners[2].x);
  SetNumX(params, "diry1", in.corners[2].y);
  // Starting values only. The settings node is applied after them to the same parameters and can
  // replace them.
  SetNumX(params, "spacingMode", kSpacingSpread);
  SetNumX(params, "spacingValue", 0.9);
  SetNumX(params, "trussType", 1);
  const XMLItem node = CFrameTrussesXml::Get(ctx.Services()).Node("truss/settings/newplacementlines");
  kl::CAcadXmlToElem converter;
  converter.Init(&elem, &params);
  if (!node.IsEmpty()) converter.ParseChildren(node, false);
  converter.Finish();

  HostElementMemo memo{};
  err = params.GetMemoCopy(&memo, nullptr, nullptr);
  if (err == NoError) err = HostElementCreate(&elem, &memo);
  // Disposed of before the error is looked at, so that the failing path releases the memo too.
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadException(err, "Placement line: create");
  // The parameters went into the new element with the memo copy, so nothing is left to write back.
  params.Discard();
  kl::AttachObserver(elem.header.guid);
  if (const GSErrCode dataErr = WriteNewLineData(elem); dataErr != NoError)
    kl::ThrowAcadExceptionGuid(dataErr, elem.header.guid);
  // The new line is the command's result with its selection: a refused selection
  // fails the command (the host has told the user why).
  kl::CAcadElemSelect selection(0, kSelectSupports);
  selection.AddElem(elem);
  if (!selection.Select()) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, elem.header.guid, "The new line cannot be selected");
  return elem.header.guid;
}

// Tries out whether the line could carry trusses without making any. What the user can put right,
// a missing shape or an unusable spacing, is shown as an alert and gives false; a shape whose
// outline cannot be computed or closed throws.
bool CheckLineCanMakeTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, CFramePlacementLine& line) {
  CFrameTrussShape shape;
  ReadTrussShapeX(shape, line.Elem());
  if (shape.IsAllZero()) {
    page.Alert(ctx.Str(kStrTrussShapeMissing));
    return false;
  }
  double spacing = 0;
  line.Params().GetNum("spacingValue", spacing);
  if (!UsableSpacing(spacing)) {
    page.Alert(ctx.Format(kStrTrussSpacingUnusable, spacing));
    return false;
  }
  const CFramePlacementLineFrame frame = GetPlacementLineFrame(line.Elem());
  const STrussLineSpan span = TrussLineSpan(line.Points(), frame.reversed);
  // Heights are passed on relative to the lower end: zLeft 3.2 and zRight 2.7 become 0.5 and 0.
  const double z0 = std::min(span.zLeft, span.zRight);
  CklgeoPoly outline;
  try {
    // Only the outline is asked for, and it is dropped afterwards. An exception from the
    // calculation is replaced by one that carries the line's GUID, so that the error points at an
    // element.
    ComputeTrussShape(shape, span.zLeft - z0, span.zRight - z0, span.W, &outline, nullptr);
  } catch (const kl::CAcadException&) {
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, line.Guid(), "Truss polygon error");
  }
  if (!outline.Finish()) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, line.Guid(), "Truss polygon error");
  return true;
}

// Replaces the line's row of trusses. The line is checked before anything is deleted, so a line
// that cannot make trusses keeps its old row. The drawings go first, then the old trusses, and the
// new row is made last.
void UpdateLineTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, const API_Guid& lineGuid) {
  CFramePlacementLine line;
  line.Open(lineGuid);
  line.LoadLists();
  if (!CheckLineCanMakeTrusses(ctx, page, line)) return;
  // The old row's drawings: removed (automation on), else marked as edited below.
  if (UpdateAutomationOn(ctx)) {
    // Runs while the trusses still exist, as they are what the drawings are looked up by. A
    // failure here is only shown as a message and does not stop the new row.
    try {
      DeleteTrussDrawings(line.lists[kListTrusses]);
    } catch (const kl::CAcadException& e) {
      page.SetMessage(e.what(), false);
    }
  }
  // The old row: only trusses this line made (their relation 1003 names it).
  for (const API_Guid& guid : line.lists[kListTrusses]) {
    // A truss deleted by hand is skipped; any other failed read fails the command, so
    // that no truss of the old row stays beside the new one.
    HostElementRecord e{};
    if (const GSErrCode err = kl::GetElemByGuid(0, guid, e); err != NoError) {
      if (err == APIERR_BADID || err == APIERR_DELETED) continue;
      kl::ThrowAcadExceptionGuid(err, guid);
    }
    CFrameElemRelations relations;
    relations.OpenElem(e, false);
    if (relations.error != NoError) kl::ThrowAcadExceptionGuid(relations.error, guid);
    const CFrameRelation* owner = relations.relations.FirstOfType(kRelMemberOf);
    // A truss in the list without an owner, or owned by another line, is left standing.
    if (owner == nullptr || owner->guid != lineGuid) continue;
    // The mark has to come before the delete, while the truss's record and relations can still be
    // read.
    MarkTrussDrawingEdited(ctx, e, true);
    if (const GSErrCode err = kl::DeleteElemShowLayer(e.header); err != NoError) kl::ThrowAcadExceptionGuid(err, guid);
  }
  // The line's parameters are still open here, so whatever is set in them while the trusses are
  // made is written by the close below.
  CreateLineTrusses(ctx, page, line);
  CloseParamsX(line.Params(), lineGuid);
}

// Adds the picked elements to one of the line's lists. Elements already there come first in their
// old order, without deleted ones, then the picked ones, each once: a list A, B, C with B deleted
// and picks C, D becomes A, C, D.
void PickLineElems(const CFrameCmdContext& ctx, ITrussPageContext& page, const API_Guid& lineGuid, TrussList which,
                   const std::vector<API_Guid>& picked) {
  CFramePlacementLine line;
  line.Open(lineGuid);
  line.LoadLists();
  std::vector<API_Guid> list;
  for (const API_Guid& g : line.lists[which])
    if (Exists(g) && std::find(list.begin(), list.end(), g) == list.end()) list.push_back(g);
  for (const API_Guid& g : picked)
    if (std::find(list.begin(), list.end(), g) == list.end()) list.push_back(g);
  // An empty result is not saved, so the stored list stays as it was; emptying a list is the work
  // of ClearLineElems.
  if (!list.empty()) {
    CFrameTrussLists lists = line.lists;
    lists[which] = list;
    line.SaveLists(lists);
  }
  page.SetMessage(ctx.Format(kStrTrussPicked, int(list.size())), false);
  if (which == kListShape) {
    // The line is opened afresh, since the first object read its lists before the save. The
    // detection's changes are kept by closing this second handler.
    CFramePlacementLine fresh;
    fresh.Open(lineGuid);
    fresh.LoadLists();
    DetectShapeFromRoofs(ctx, page, fresh);
    CloseParamsX(fresh.Params(), lineGuid);
  }
  // This handler still holds the parameters from before the detection; closing it instead of
  // discarding could put the old values back.
  line.Params().Discard();
}

void SelectLineElems(const CFrameCmdContext& ctx, ITrussPageContext& page, const API_Guid& lineGuid,
                     TrussList which) {
  kl::CAcadElemSelect selection(0, which == kListSupport ? kSelectSupports : kSelectKeepLayers);
  CFramePlacementLine line;
  line.Open(lineGuid);
  line.LoadLists();
  // The lists have been read into the object by now, so the parameters can be let go before either
  // way out.
  line.Params().Discard();
  if (line.lists[which].empty()) {
    // Nothing to select: the selection emptied as a selection would.
    kl::CAcadElemSelect none(0, kl::CAcadElemSelect::kClearSelection);
    none.Select();
    page.SetMessage(ctx.Str(kStrTrussEmpty), false);
    return;
  }
  for (const API_Guid& g : line.lists[which]) selection.AddElemByGuid(g);
  // Unlike in CreatePlacementLine, the result is not looked at: a refused selection does not fail
  // this command.
  selection.Select();
  page.SetMessage("", false);
}

// Empties one list. SaveLists takes the whole set, so the other lists are copied and written back
// as they were read.
void ClearLineElems(const CFrameCmdContext&, const API_Guid& lineGuid, TrussList which) {
  CFramePlacementLine line;
  line.Open(lineGuid);
  line.LoadLists();
  CFrameTrussLists lists = line.lists;
  lists[which].clear();
  line.SaveLists(lists);
  line.Params().Discard();
}

namespace {

// Opens the line, sets one parameter and writes it, all within the call. A line whose part lacks
// the parameter throws before the close.
void SetLineParam(const API_Guid& lineGuid, const char* name, double value) {
  CFramePlacementLine line;
  line.Open(lineGuid);
  SetNumX(line.Params(), name, value);
  CloseParamsX(line.Params(), lineGuid);
}

}  // namespace

void SetLineTrussType(const CFrameCmdContext&, const API_Guid& lineGuid, Int32 type) {
  SetLineParam(lineGuid, "trussType", type);
}

void SetLineSpacingMode(const CFrameCmdContext&, const API_Guid& lineGuid, Int32 mode) {
  SetLineParam(lineGuid, "spacingMode", mode);
}

// An unusable spacing is refused before the line is opened, so the line keeps its old value and
// the caller gets false.
bool SetLineSpacingValue(const CFrameCmdContext& ctx, ITrussPageContext& page, const API_Guid& lineGuid,
                         double spacing) {
  if (!UsableSpacing(spacing)) {
    page.SetMessage(ctx.Format(kStrTrussSpacingUnusable, spacing), true);
    return false;
  }
  SetLineParam(lineGuid, "spacingValue", spacing);
  page.SetMessage(ctx.Format(kStrTrussWorkedOn, 1), true);
  return true;
}

// The shape is taken by value, so setting its type does not touch the caller's. The type argument
// replaces whatever type the shape carried.
void StoreTrussShape(const CFrameCmdContext&, const API_Guid& lineGuid, CFrameTrussShape shape, Int32 type) {
  HostElementRecord e{};
  kl::GetElemByGuidX(0, lineGuid, e);
  shape.type = type;
  WriteTrussShapeX(shape, e);
}

// Codes 0 and 1 apply the levels, code 4 the spacing; for another code the line is only written
// back, selected and reported. The levels are both input and output: afterwards they are relative
// to the lower one.
bool ModifySelectedPlacementLine(const CFrameCmdContext& ctx, ITrussPageContext& page, int code,
                                 SPlacementLineLevels& levels, double& spacing) {
  CFramePlacementLine line;
  OpenSelectedPlacementLine(line);
  kl::CParamHandler& params = line.Params();
  HostElementRecord& elem = line.Elem();
  if (code == 0 || code == 1) {
    // Same rule as for a new line: with right 5.0 and left 4.2, low is 4.2, z1 and z2 become 0, z3
    // and z4 become 0.8, and the caller gets right 0.8 and left 0.
    const double low = std::min(levels.right, levels.left);
    // The change is tried on a copy, so the open line's record keeps the old level if the host
    // refuses it. The mask names the level alone; other fields are not written.
    HostElementRecord changed = elem;
    changed.object.level = low - kl::GetStoryLevel(elem.header.floorInd);
    HostElementMask mask{};
    std::memset(&mask.object.level, 0xFF, sizeof mask.object.level);
    if (kl::ChangeElemParams(changed, HostElementMemo{}, mask) != NoError)
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, line.Guid(), "Failed to modify placement line");
    elem.object.level = changed.object.level;
    const double right = levels.right - low, left = levels.left - low;
    SetNumX(params, "z1", left);
    SetNumX(params, "z2", left);
    SetNumX(params, "z3", right);
    SetNumX(params, "z4", right);
    levels = {right, left};
  } else if (code == 4) {
    if (!UsableSpacing(spacing)) {
      // This path leaves without CloseParamsX, so the open parameters are dropped here explicitly.
      params.Discard();
      page.SetMessage(ctx.Format(kStrTrussSpacingUnusable, spacing), true);
      return false;
    }
    SetNumX(params, "spacingValue", spacing);
    line.spacingValue = spacing;
  }
  CloseParamsX(params, line.Guid());
  kl::CAcadElemSelect selection(0, kSelectKeepLayers);
  selection.AddElemByGuid(line.Guid());
  selection.Select();
  page.SetMessage(ctx.Format(kStrTrussWorkedOn, 1), true);
  return true;
}

// Applies the one setting chosen by kind to each truss and returns how many were saved. Some
// settings are fields of the element record and go through SetField, the others are parameters of
// the library part.
int ApplyTrussSettings(const CFrameCmdContext& ctx, int kind, const std::vector<API_Guid>& trusses,
                       const CFrameTrussSettings& settings, Int32 layerIndex) {
  int changed = 0;
  (void)ctx;
  for (const API_Guid& guid : trusses) {
    CFrameTruss truss;
    truss.Open(guid);
    HostElementRecord& e = truss.Elem();
    kl::CParamHandler& p = truss.Params();
    switch (kind) {
      case kSetThickness: truss.SetField(e.object.yRatio, settings.thickness); break;
      // The setting is an absolute height and is converted with each truss's own story: 6.0 on a
      // story at 2.8 is stored as 3.2.
      case kSetLevel: truss.SetField(e.object.level, settings.level - kl::GetStoryLevel(e.header.floorInd)); break;
      case kSetLineContour: SetNumX(p, "iLineContour", settings.lineContour); break;
      case kSetPenContour: SetNumX(p, "iPenContour", settings.penContour); break;
      case kSetLineMid: SetNumX(p, "iLineMid", settings.lineMid); break;
      case kSetPenMid: SetNumX(p, "iPenMid", settings.penMid); break;
      case kSetWireBeam: SetNumX(p, "iWireBeam", settings.wireBeam); break;
      case kSetWireOther: SetNumX(p, "iWireOther", settings.wireOther); break;
      case kSetMaterial: truss.SetField(e.object.mat, settings.material); break;
      case kSetLayer:
        // Without a layer the field stays as it is, but the truss is still saved and counted.
        if (layerIndex > 0) truss.SetField(e.header.layer, layerIndex);
        break;
      // This continues the loop over the trusses, so an unknown kind skips both the save and the
      // count.
      default: continue;
    }
    truss.Save();
    ++changed;
  }
  return changed;
}

// Gives the page's polygon to each truss, with a horizontal offset worked out from the line that
// owns it.
void ApplyShapeToTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, const std::vector<API_Guid>& trusses) {
  for (const API_Guid& guid : trusses) {
    CFrameTruss truss;
    truss.Open(guid);
    // Stays 0 for a truss with no owner, or whose owner cannot be read or is not a placement line.
    double a = 0;
    CFrameElemRelations relations;
    relations.OpenElem(truss.Elem(), false);
    if (const CFrameRelation* owner = relations.relations.FirstOfType(kRelMemberOf)) {
      HostElementRecord line{};
      if (kl::GetElemByGuid(0, owner->guid, line) == NoError && CFramePlacementLine::IsPlacementLine(line)) {
        CFrameTrussShape shape;
        if (!ReadTrussShapeX(shape, line)) shape = CFrameTrussShape{};
        // The eave offset is measured along the slope, so its cosine part is taken off. With
        // eaveleft 0.5, angle 60, offseteaveleft 0.1 and offsetside 0.05, a = 0.5 - 0.05 - 0.05 =
        // 0.4.
        a = shape.eaveleft - std::cos(shape.roofanglea * GS::Pi / 180.0) * shape.offseteaveleft - shape.offsetside;
        if (!std::isfinite(a)) a = 0;
      }
    }
    truss.SetPolygons(page.ShapePolygon(), nullptr, true, a, 0);
    truss.Save();
    MarkTrussDrawingEdited(ctx, truss.Elem(), false);
  }
}

// The first truss met ends the search and its polygon is taken as it is, even if other elements
// came before it. Without a truss the first element's polygon is used. An element that is reached
// and has no polygon throws.
bool PickTrussShapePolygon(const CFrameCmdContext& ctx, ITrussPageContext& page,
                           const std::vector<API_Guid>& selection) {
  std::vector<CklgeoPoly> polygons;
  for (const API_Guid& guid : selection) {
    HostElementRecord e{};
    if (const GSErrCode err = kl::GetElemByGuid(0, guid, e); err != NoError) kl::ThrowAcadExceptionGuid(err, guid);
    if (CFrameTruss::IsTruss(e)) {
      CFrameTruss truss;
      truss.Open(guid);
      truss.Params().Discard();
      page.SetShapePolygon(truss.Polygon());
      page.SetMessage(ctx.Format(kStrTrussWorkedOn, 1), true);
      return true;
    }
    HostElementMemo memo{};
    const GSErrCode err = HostElementGetMemo(&guid, &memo, HostMemoMask::Polygon);
    CklgeoPoly poly;
    const bool ok = err == NoError && poly.FromMemoPolygon(memo, true);
    kl::DisposeElemMemo(memo);
    if (!ok) kl::ThrowAcadExceptionGuid(APIERR_NOTSUPPORTED, guid, "No polygon");
    polygons.push_back(poly);
  }
  if (polygons.empty()) {
    page.Alert(ctx.Str(kStrTrussSelectTargets));
    return false;
  }
  CklgeoPoly first = polygons.front();
  KlgeoBox box;
  first.GetVertexBounds(box);
  // Moves the lower left corner of the bounding box to (0,0): a polygon whose box starts at (12,5)
  // is moved by (-12,-5).
  klgeo::Move(first, -box.xMin, -box.yMin);
  first.Finish();
  page.SetShapePolygon(first);
  page.SetMessage(ctx.Format(kStrTrussWorkedOn, int(polygons.size())), true);
  return true;
}

// Makes a fill from the truss's polygon, moved by at, and gives it the truss's ID. A truss without
// a polygon gives a null GUID and no error; other failures throw.
API_Guid TrussPolygonToFill(const CFrameCmdContext&, const API_Guid& guid, API_Coord at) {
  CFrameTruss truss;
  truss.Open(guid);
  truss.Params().Discard();
  if (truss.Polygon().vertices.empty()) return API_Guid{};
  HostElementRecord fill{};
  fill.header.typeID = HostElemType::Hatch;
  if (const GSErrCode err = HostElementGetDefaults(&fill, nullptr); err != NoError)
    kl::ThrowAcadExceptionGuid(err, guid, "The fill tool's defaults cannot be read");
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  layer.header.index = fill.header.layer;
  // A layer that is hidden, locked or unreadable is replaced by layer 1, so that the fill does not
  // land where it cannot be seen or edited.
  if (HostAttributeGet(&layer) != NoError ||
      (layer.header.flags & (HostLayerFlag::Hidden | HostLayerFlag::Locked)) != 0)
    fill.header.layer = 1;
  CklgeoPoly polygon = truss.Polygon();
  klgeo::Move(polygon, at.x, at.y);
  if (!polygon.Finish()) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "Truss polygon error");
  HostElementMemo memo{};
  KlgeoPolySize size;
  if (!polygon.ToElemMemo(memo, true, &size)) {
    kl::DisposeElemMemo(memo);
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "Truss polygon error");
  }
  // The counts must describe the very arrays placed in the memo, so they come from the same
  // conversion.
  fill.hatch.nCoords = size.nCoords;
  fill.hatch.nSubPolys = size.nSubPolys;
  fill.hatch.nArcs = size.nArcs;
  std::string id;
  HostElementMemo trussMemo{};
  // An ID that cannot be read does not stop the fill; it is then created with an empty one.
  if (HostElementGetMemo(&guid, &trussMemo, HostMemoMask::ElemInfoString) == NoError &&
      trussMemo.elemInfoString != nullptr)
    id = trussMemo.elemInfoString->ToUtf8();
  kl::DisposeElemMemo(trussMemo);
  // The string is handed over to the memo, which is disposed of after the create whether that
  // works or not.
  memo.elemInfoString = new GS::UniString(id);
  const GSErrCode err = HostElementCreate(&fill, &memo);
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "The truss's fill cannot be made");
  return fill.header.guid;
}

// --- drawings ------------------------------------------------------------------------------

bool UpdateAutomationOn(const CFrameCmdContext& ctx) { return ctx.Config().Record().Byte(Frs1::kUpdateOff) == 0; }

// Turns a selection of trusses and placement lines into a list of trusses, all or nothing: one
// element of another kind empties the list and gives false. A truss selected together with its
// line appears twice here; CFrameTrussDrawing::Load drops the double.
bool CollectDrawingTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, const std::vector<API_Guid>& selection,
                           std::vector<API_Guid>& trusses) {
  trusses.clear();
  for (const API_Guid& guid : selection) {
    HostElementRecord e{};
    if (const GSErrCode err = kl::GetElemByGuid(0, guid, e); err != NoError) kl::ThrowAcadExceptionGuid(err, guid);
    if (CFramePlacementLine::IsPlacementLine(e)) {
      CFramePlacementLine line;
      line.Open(guid);
      line.LoadLists();
      line.Params().Discard();
      // Trusses deleted by hand are no longer the line's.
      for (const API_Guid& t : line.lists[kListTrusses])
        if (Exists(t)) trusses.push_back(t);
    } else if (CFrameTruss::IsTruss(e)) {
      trusses.push_back(guid);
    } else {
      trusses.clear();
      page.SetMessage(ctx.Str(kStrTrussSelectTargets), false);
      return false;
    }
  }
  // Reached with an empty selection, and also with lines whose trusses are all gone.
  if (trusses.empty()) {
    page.SetMessage(ctx.Str(kStrTrussSelectTargets), false);
    return false;
  }
  return true;
}

// Expects a job already loaded for these trusses. The parts are checked before the old drawings
// are deleted, so a missing part throws while those drawings still stand.
void CreateTrussDrawing(const CFrameCmdContext& ctx, CFrameTrussDrawing& job, const std::vector<API_Guid>& trusses,
                        API_Coord at) {
  job.CheckParts(ctx);
  if (UpdateAutomationOn(ctx)) DeleteTrussDrawings(trusses);
  job.Create(ctx, at);
}
