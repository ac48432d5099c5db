// Trusses along a placement line (Trusses/LineTrusses.hpp): the row of trusses and the
// shape read off the line's roofs.
#include "Trusses/LineTrusses.hpp"

#include <algorithm>
#include <cmath>

#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "Trusses/PageContext.hpp"
#include "Trusses/RoofFit.hpp"
#include "Trusses/ShapeCompute.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussesXml.hpp"

namespace {

// The selection of the new trusses: the selection emptied first, hidden layers shown,
// nothing reported.
constexpr Int32 kSelectNewTrusses = 259;

// A supporting element as the supports read it: its reference point and height.
struct SSupportElem {
  API_Coord ref{};
  double h = 0;
};

// The reference point and height of a supporting element, b0 the trusses' base level;
// false when the element is gone. Any other failed read throws: a row made without a
// support the user picked would be wrong without a word.
bool ReadSupportElem(const API_Guid& guid, double b0, SSupportElem& out) {
  HostElementRecord e{};
  if (const GSErrCode err = kl::GetElemByGuid(0, guid, e); err != NoError) {
    if (err == APIERR_BADID || err == APIERR_DELETED) return false;
    kl::ThrowAcadExceptionGuid(err, guid);
  }
  const double story = kl::GetStoryLevel(e.header.floorInd);
  switch (e.header.typeID) {
    case HostElemType::Wall:
      out = {e.wall.begC, std::fabs(b0 - (e.wall.bottomOffset + story))};
      break;
    case HostElemType::Column:
      out = {e.column.origoPos, std::fabs(b0 - (e.column.bottomOffset + story))};
      break;
    case HostElemType::Beam:
      out = {e.beam.begC, std::fabs(b0 - (e.beam.level + story))};
      break;
    case HostElemType::Object:
      out = {e.object.pos, e.object.level};
      break;
    case HostElemType::Line:
      out = {e.line.begC, 0};
      break;
    default:
      out = {{0, 0}, b0};
      break;
  }
  return true;
}

void SetNum(kl::CParamHandler& params, const char* name, double value, Int32 row = 0) {
  if (!params.SetNum(name, value, row, row > 0 ? 1 : 0))
    kl::ThrowAcadExceptionGuid(params.GetErrCode() != NoError ? params.GetErrCode() : APIERR_BADPARS,
                               params.GetElemGuid(), "%s", name);
}

}  // namespace

STrussLineSpan TrussLineSpan(const SPlacementLinePoints& p, bool reversed) {
  STrussLineSpan s;
  s.dx = p.x[2] - p.x[0];
  s.dy = p.y[2] - p.y[0];
  s.W = std::hypot(s.dx, s.dy);
  s.zLeft = p.z[0];
  s.zRight = p.z[2];
  s.reversed = reversed;
  if (reversed) {
    s.dx = -s.dx;
    s.dy = -s.dy;
    std::swap(s.zLeft, s.zRight);
  }
  return s;
}

STrussSupport ComputeTrussSupport(API_Coord p, double ux, double uy, double W, double zL, double zR, API_Coord r,
                                  double h) {
  CLine2D span;
  span.Set(p.x, p.y, p.x + ux * W, p.y + uy * W);
  STrussSupport support;
  span.Project(r.x, r.y, false, &support.x);
  CLine2D base;
  base.Set(0, zL, W, zR);
  double along = 0;
  base.Project(support.x, h, false, &along);
  double fx = 0;
  base.PointAt(along, fx, support.y);
  return support;
}

void CreateLineTrusses(const CFrameCmdContext& ctx, ITrussPageContext& page, CFramePlacementLine& line) {
  // 2. and 3. The lists and the shape.
  line.LoadLists();
  CFrameTrussShape shape;
  ReadTrussShapeX(shape, line.Elem());
  if (shape.IsAllZero()) {
    page.Alert(ctx.Str(kStrTrussShapeMissing));
    return;
  }
  kl::CParamHandler& params = line.Params();
  double mode = 0, spacing = 0;
  params.GetNum("spacingMode", mode);
  params.GetNum("spacingValue", spacing);
  if (!(spacing >= kMinTrussSpacing) || !std::isfinite(spacing)) {
    page.Alert(ctx.Format(kStrTrussSpacingUnusable, spacing));
    return;
  }
  line.spacingMode = std::isfinite(mode) && std::fabs(mode) < 1e9 ? Int32(mode) : 0;
  line.spacingValue = spacing;

  // 4. and 5. The line's geometry.
  const HostElementRecord& lineElem = line.Elem();
  const double e = lineElem.object.level, phi = lineElem.object.angle;
  const CFramePlacementLineFrame frame = GetPlacementLineFrame(lineElem);
  const STrussLineSpan span = TrussLineSpan(line.Points(), frame.reversed);
  const double theta = std::atan2(span.dy, span.dx);
  const double z0 = std::min(span.zLeft, span.zRight);
  // The trusses stand at z0: their polygons are heights above it.
  const double zL = span.zLeft - z0, zR = span.zRight - z0;

  // 6. and 7. The settings and the one outline of every truss.
  const CFrameTrussSettings settings = page.TrussSettings();
  CklgeoPoly outline;
  try {
    ComputeTrussShape(shape, zL, zR, span.W, &outline, nullptr);
  } catch (const kl::CAcadException&) {
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, line.Guid(), "Truss polygon error");
  }
  if (!outline.Finish()) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, line.Guid(), "Truss polygon error");

  // 8. The positions.
  CAcadElemDrawer::RowFrame row;
  row.origin = frame.origin;
  row.axisA = frame.along;
  row.axisB = frame.across;
  row.along = frame.lengthAlong;
  row.across = frame.lengthAcross;
  std::vector<API_Coord3D> positions;
  CAcadElemDrawer::CalcRotBoundBox(positions, line.spacingMode, line.lists[kListAvoid], row, z0, spacing,
                                   settings.thickness);
  // No row holds more trusses than stand side by side at the spacing or the thickness,
  // and one more beside each element to avoid (a truss slid back against it).
  const double pitch = std::max(spacing, settings.thickness);
  const double cap = std::floor(frame.lengthAlong / pitch) + 2 + double(line.lists[kListAvoid].size());
  if (cap >= 0 && double(positions.size()) > cap) positions.resize(std::size_t(cap));

  // 9. The supporting elements that can be read, once for the whole row.
  const Int16 story = lineElem.header.floorInd;
  const double b0 = z0 + kl::GetStoryLevel(story);
  std::vector<SSupportElem> supports;
  for (const API_Guid& guid : line.lists[kListSupport]) {
    SSupportElem s;
    if (ReadSupportElem(guid, b0, s)) supports.push_back(s);
  }

  // 10. One truss per position.
  const CFrameTrussesXml& xml = CFrameTrussesXml::Get(ctx.Services());
  const double angle = phi + theta, ux = std::cos(angle), uy = std::sin(angle);
  std::vector<API_Guid> made;
  kl::CAcadElemSelect selection(0, kSelectNewTrusses);
  for (const API_Coord3D& at : positions) {
    CFrameTruss truss;
    truss.InitNew(ctx, xml);
    kl::CParamHandler& tp = truss.Params();
    tp.SetGrowArrays(true);
    HostElementRecord& t = truss.Elem();
    t.object.pos = {at.x, at.y};
    t.object.angle = angle;
    t.object.level = z0 + e;
    t.header.floorInd = story;
    t.object.yRatio = settings.thickness;
    t.object.mat = settings.material;
    for (const char* name : {"iXoffID", "iYoffID", "iXoffID3D", "iYoffID3D"}) SetNum(tp, name, 0);
    SetNum(tp, "iLineContour", settings.lineContour);
    SetNum(tp, "iLineMid", settings.lineMid);
    SetNum(tp, "iPenContour", settings.penContour);
    SetNum(tp, "iPenMid", settings.penMid);
    SetNum(tp, "iWireOther", settings.wireOther);
    SetNum(tp, "iWireBeam", settings.wireBeam);
    SetNum(tp, "supportcount", double(supports.size()));
    for (std::size_t i = 0; i < supports.size(); ++i) {
      const STrussSupport s =
          ComputeTrussSupport(t.object.pos, ux, uy, span.W, zL, zR, supports[i].ref, supports[i].h);
      const Int32 row1 = Int32(i + 1);
      SetNum(tp, "supportx", s.x, row1);
      SetNum(tp, "supporty", s.y, row1);
      SetNum(tp, "supportload", 0, row1);
      SetNum(tp, "supportwidth", kSupportWidth, row1);
      SetNum(tp, "supportheight", kSupportHeight, row1);
    }
    truss.SetPolygons(outline, nullptr, false, 0, 0);
    truss.Save();
    CFrameElemRelations relations;
    relations.OpenElem(truss.Elem(), true);
    if (relations.error != NoError) kl::ThrowAcadExceptionGuid(relations.error, truss.Elem().header.guid);
    relations.relations.Add(kRelMemberOf, line.Guid());
    if (const GSErrCode err = relations.Save(false); err != NoError)
      kl::ThrowAcadExceptionGuid(err, truss.Elem().header.guid);
    made.push_back(truss.Elem().header.guid);
    kl::AddToNewGroup(ctx.Scope().Groups(), line.Guid(), truss.Elem().header.guid);
    selection.AddElem(truss.Elem());
  }

  // 11. to 14. The line's lists and shape, the group (made when the command closes)
  // and the selection.
  CFrameTrussLists lists = line.lists;
  lists[kListTrusses] = made;
  line.SaveLists(lists);
  WriteTrussShapeX(shape, lineElem);
  // The row is the command's result with its selection: a selection the host refuses
  // fails the command (the host has told the user why).
  if (!made.empty() && !selection.Select())
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, line.Guid(), "The new trusses cannot be selected");
}

void DetectShapeFromRoofs(const CFrameCmdContext& ctx, ITrussPageContext& page, CFramePlacementLine& line) {
  const CFramePlacementLineFrame frame = GetPlacementLineFrame(line.Elem());
  const STrussLineSpan span = TrussLineSpan(line.Points(), frame.reversed);
  CFrameTrussRoofFit fit;
  if (DetectTrussFromRoofs(line.lists[kListShape], frame, &fit) != kFitDone) {
    page.SetMessage(ctx.Str(kStrTrussDetectFailed), false);
    return;
  }
  const double deg = GS::Pi / 180.0;
  fit.leftHeight += fit.leftThickness / std::cos(fit.leftSlope * deg);
  fit.rightHeight += fit.kind == kFitMono ? fit.leftThickness / std::cos(fit.leftSlope * deg)
                                          : fit.rightThickness / std::cos(fit.rightSlope * deg);
  CFrameTrussShape s;
  ReadTrussShapeX(s, line.Elem());
  s.hasoffsets = 0;
  s.offsettop = s.offsetside = s.offsetside2 = s.offsetbottom = 0;
  s.offseteaveleft = s.offseteaveright = s.offseteavetop = 0;
  s.eaveleft = fit.leftOverhang;
  s.eaveright = fit.rightOverhang;
  s.supportleft = fit.leftHeight;
  s.supportright = fit.rightHeight;
  s.roofanglea = fit.leftSlope;
  s.rafterthicky = s.eaver1 = fit.leftThickness;
  Int32 type = kTrussUnknown;
  switch (fit.kind) {
    case kFitCommon:
      s.type = kTrussGable;
      type = kTrussGable;
      break;
    case kFitMono:
      s.type = kTrussMono;
      type = kTrussMono;
      break;
    case kFitClerestory:
      s.type = kTrussClerestory;
      type = kTrussClerestory;
      s.eavetop = fit.stepGap;
      s.eaver3 = fit.rightHigher != 0 ? fit.rightThickness : fit.leftThickness;
      break;
    default:
      s.type = kTrussNone;
      break;
  }
  const bool mono = fit.kind == kFitMono;
  s.rafterthickyb = s.eaver2 = mono ? fit.leftThickness : fit.rightThickness;
  s.roofangleb = mono ? fit.leftSlope : fit.rightSlope;
  ComputeTrussShape(s, span.zLeft, span.zRight, span.W, nullptr, &s);
  WriteTrussShapeX(s, line.Elem());
  page.ShowTrussType(type == kTrussUnknown ? kTrussGable : type);
  line.trussType = type;
  if (!line.Params().SetNum("trussType", type))
    kl::ThrowAcadExceptionGuid(line.Params().GetErrCode(), line.Guid(), "trussType");
}
