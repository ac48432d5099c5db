// One truss object (Trusses/Truss.hpp): opening, a new truss, its polygon, saving and
// its outline. The polygon format is in TrussPolygon.cpp, renumbering in TrussRenum.cpp.
#include "Trusses/Truss.hpp"

#include <cmath>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlLua/XmlToElem.hpp"
#include "KlgeoOps/PolyTransform.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Trusses/TrussesXml.hpp"

namespace {

// The box of a polygon is moved to the origin only when it starts farther off than this.
constexpr double kAtOrigin = 0.0001;

// The main list's text of a library part that is not loaded.
constexpr Int32 kStrLibPartMissing = 23;

}  // namespace

// The library index is looked up from the GUID in the current map, and it is compared for objects
// only, since the type test comes first.
bool CFrameTruss::IsTruss(const HostElementRecord& element) {
  return element.header.typeID == HostElemType::Object &&
         kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), element.object.libInd, GS::Guid::Parse(kTrussPartGuid));
}

// The old record, mask, polygon and compare data are dropped before the first call that can throw,
// so a failed open does not leave them behind.
void CFrameTruss::Open(const API_Guid& guid) {
  elem_ = HostElementRecord{};
  mask_ = HostElementMask{};
  polygon_.Clear();
  compare_ = SCompareData{};
  if (const GSErrCode err = kl::GetElemByGuid(0, guid, elem_); err != NoError) kl::ThrowAcadExceptionGuid(err, guid);
  if (!IsTruss(elem_)) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "CFrameTruss::Open, bad object type");
  if (!params_.OpenElem(elem_, true, false))
    kl::ThrowAcadExceptionGuid(params_.GetErrCode(), guid, "%s", params_.GetErrContext());
  beam_.Clear();
  CklgeoPoly other;
  ReadPolygonParam(params_, "iPolyOther", other);
  ReadPolygonParam(params_, "iPolyBeam", beam_);
  // Goes through SetPolygons for its arc check; with move false the stored coordinates are kept as
  // they are.
  SetPolygons(other, nullptr, false, 0, 0);
}

// Builds the truss in memory; Save places it in the project, recognising it as new by its null
// GUID.
void CFrameTruss::InitNew(const CFrameCmdContext& ctx, const CFrameTrussesXml& xml) {
  mask_ = HostElementMask{};
  elem_ = HostElementRecord{};
  polygon_.Clear();
  beam_.Clear();
  compare_ = SCompareData{};
  const Int32 part = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kTrussPartGuid));
  if (part <= 0) {
    const std::string text = ctx.Format(kStrLibPartMissing, kTrussPartGuid);
    kl::ThrowAcadException(APIERR_GENERAL, "%s", text.c_str());
  }
  GSErrCode err = NoError;
  elem_ = kl::NewObjectFromDefaults(part, &err);
  if (err != NoError) kl::ThrowAcadException(err, "CFrameTruss::InitNew: object defaults");
  params_.OpenLibPartX(part);
  kl::CAcadStoryInfo& stories = ctx.Scope().Stories();
  // The story list is loaded on first use, because the active story is read from it just below.
  if (stories.Count() == 0) stories.Load();
  elem_.header.floorInd = stories.info.actStory;
  elem_.object.angle = 0;
  elem_.object.reflected = 0;
  elem_.object.useOwnPen = 1;
  elem_.object.useOwnLtype = 1;
  elem_.object.useOwnMat = 1;
  elem_.object.fixedSize = 1;
  elem_.object.sizeFlag = 1;
  // The sizes come from the library part, so its parameters have to be open by now.
  elem_.object.xRatio = params_.SizeA();
  elem_.object.yRatio = params_.SizeB();
  const XMLItem node = xml.Node("truss/settings/newtruss");
  kl::CAcadXmlToElem converter;
  converter.Init(&elem_, &params_);
  // Applied after the defaults above, so that the settings can override them. Without the node the
  // defaults stand.
  if (!node.IsEmpty()) converter.ParseChildren(node, false);
  converter.Finish();
}

void CFrameTruss::SetPolygons(const CklgeoPoly& polygon, const CklgeoPoly*, bool move, double dx, double dy) {
  // Cleared before the argument is read, so never pass polygon_ itself. A polygon with an arc
  // throws below and leaves the truss with an empty one.
  polygon_.Clear();
  bool any = false;
  for (const CklgeoVertex& v : polygon.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    any = true;
    if ((v.status & PGEdgeArc) != 0)
      kl::ThrowAcadExceptionGuid(APIERR_NOTSUPPORTED, elem_.header.guid, "Arcs not supported");
  }
  if (!any) return;
  polygon_ = polygon;
  if (!move) return;
  KlgeoBox bounds;
  polygon_.GetVertexBounds(bounds);
  const double cx = bounds.xMin, cy = bounds.yMin;
  // Puts the lower left corner of the box at the origin, after which (dx, dy) is taken off: a box
  // starting at (3, 2) with dx = 1 and dy = 0 ends up starting at (-1, 0).
  if (std::fabs(cx) + std::fabs(cy) > kAtOrigin) {
    klgeo::Move(polygon_, -cx, -cy);
    polygon_.Finish();
  }
  klgeo::Move(polygon_, -dx, -dy);
}

void CFrameTruss::Save() {
  // Has to come before both branches, since each of them stores the parameters.
  WritePolygonParam(params_, "iPolyOther", polygon_);
  GSErrCode err = NoError;
  if (IsNullGuid(elem_.header.guid)) {
    HostElementMemo memo{};
    err = params_.GetMemoCopy(&memo, nullptr, nullptr);
    if (err == NoError) err = HostElementCreate(&elem_, &memo);
    // Runs after a failed create as well, so the memo's data is released on either path.
    kl::DisposeElemMemo(memo);
    if (err == NoError) {
      // Must follow the create call: until then the header's GUID is null.
      kl::AttachObserver(elem_.header.guid);
      params_.Discard();
    }
  } else if (!params_.Close(&elem_, &mask_)) {
    // A close that fails without giving a code still has to end in an error.
    err = params_.GetErrCode() != NoError ? params_.GetErrCode() : APIERR_GENERAL;
  }
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, elem_.header.guid);
  // Reached after success only, so a failed save keeps the marked changes.
  mask_ = HostElementMask{};
}

// The polygon stands upright: its x runs along the truss and its y is height. The thickness yRatio
// lies half on each side of the axis. An empty polygon gives a zero box and no points.
API_Box3D CFrameTruss::GetOutline(std::vector<API_Coord3D>* points) const {
  if (elem_.header.typeID != HostElemType::Object) kl::ThrowAcadExceptionGuid(APIERR_NOTINIT, elem_.header.guid);
  if (points != nullptr) points->clear();
  API_Box3D box{};
  if (polygon_.vertices.empty()) return box;
  KlgeoBox bounds;
  polygon_.GetVertexBounds(bounds);
  const double x0 = bounds.xMin, y0 = bounds.yMin, x1 = bounds.xMax, y1 = bounds.yMax;
  const HostObjectPart& o = elem_.object;
  const double c = std::cos(o.angle), s = std::sin(o.angle), a = o.yRatio / 2;
  const double px = o.pos.x, py = o.pos.y;
  // Polygon bottom, level above the story and the story's own height add up: 0 + 0.2 + 3 gives
  // 3.2.
  box.zMin = y0 + o.level + kl::GetStoryLevel(elem_.header.floorInd);
  box.zMax = box.zMin + (y1 - y0);
  // The corner (x0, a) turned by the object's angle and moved to its position; the other three
  // differ in the end taken or in the sign of a.
  const API_Coord3D P1{px + x0 * c - a * s, py + x0 * s + a * c, box.zMin};
  const API_Coord3D P2{px + x1 * c - a * s, py + x1 * s + a * c, box.zMin};
  const API_Coord3D P3{px + x0 * c + a * s, py + x0 * s - a * c, box.zMin};
  const API_Coord3D P4{px + x1 * c + a * s, py + x1 * s - a * c, box.zMin};
  // On a turned truss any of the four corners can be the outermost, so all of them are compared.
  box.xMin = std::min(std::min(P1.x, P2.x), std::min(P3.x, P4.x));
  box.xMax = std::max(std::max(P1.x, P2.x), std::max(P3.x, P4.x));
  box.yMin = std::min(std::min(P1.y, P2.y), std::min(P3.y, P4.y));
  box.yMax = std::max(std::max(P1.y, P2.y), std::max(P3.y, P4.y));
  if (points != nullptr) {
    // Both ends of the truss give three points at the bottom height: corner, middle on the axis,
    // opposite corner.
    const auto mid = [](const API_Coord3D& p, const API_Coord3D& q) {
      return API_Coord3D{(p.x + q.x) / 2, (p.y + q.y) / 2, p.z};
    };
    *points = {P1, mid(P1, P3), P3, P2, mid(P2, P4), P4};
  }
  return box;
}
