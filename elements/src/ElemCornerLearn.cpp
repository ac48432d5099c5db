// Corner types learned from picked planks (Elements/ElemCornerLearn.hpp).
//
// Every value is measured in the systems the custom corners are applied in
// (ElemCustomCorners.cpp), so applying a learned corner rebuilds what was picked:
// the edge line and its outward normal in the core's plane coordinates, the other
// element's faces along that normal, and per layer its corner system (x across
// into the layer, y along the edge, z along the layer's normal).
#include "Elements/ElemCornerLearn.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProfile.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/IntervalSet.hpp"
#include "SpText/XmlEscapes.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// Lines within 1 degree of each other are parallel (|cos| at least cos 1°).
constexpr double kParallelCos = 0.9998477;
// An outward vector whose length is this far from 1 was never set.
constexpr double kUnitSlack = 1e-5;
// The edge start lies "outside" or "intersect" only more than this beyond a face;
// closer counts as touching it.
constexpr double kFaceSlack = 5e-4;
// A learned distance this small is written as 0.
constexpr double kZeroDist = 1e-4;
// Overlap depth below which two plank bodies only touch.
constexpr double kOverlapDepth = 1e-4;
// Three or more separate overlaps: the corner's planks may collide with anything.
constexpr int kAllowAllStretches = 3;
// Lengths of texts, in characters, before escaping.
constexpr std::size_t kTypeTextMax = 255;
constexpr std::size_t kLayerNameMax = 1023;
constexpr std::size_t kParamTextMax = 511;
// The host layer every element starts on: not written.
constexpr Int32 kDefaultHostLayer = 1;

constexpr const char* kNoEdgePiece =
    "Please select the edge piece first - it is needed to know which edge to learn. It must be part of an element.";

[[noreturn]] void Throw(const char* text) { kl::ThrowAcadException(kFrameError, "%s", text); }

// "%.6f" in the C locale, whatever the process's locale.
std::string Fixed(double value) {
  // The widest finite double has 309 digits before the point, so with sign, point and six decimals
  // it needs 317 characters. The buffer therefore holds any value, and "0" is only a fallback.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// Fixed without trailing zeros and without a bare point.
std::string Trimmed(double value) {
  // Examples: 2.500000 becomes 2.5, and 100.000000 becomes 100, because the loop stops at the
  // point before it can reach the zeros of the integer part.
  std::string s = Fixed(value);
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The length is bounded by the size of the field, so a type that fills it without a terminating
// zero is not read past its end.
std::string LayerTypeText(CFrameElem& layer) {
  const char* type = layer.Data().settings.layerType;
  return std::string(type, strnlen(type, sizeof layer.Data().settings.layerType));
}

// The member relation naming the plank's own layer: the first 1003 without flag
// bits 0 and 1, else the first 1003; null without one.
const CFrameRelation* OwnerRelation(IFramePlankHandler& plank) {
  const CFrameRelation* any = nullptr;
  for (const auto& entry : plank.GetRelations().Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type != kRelMemberOf) continue;
    if ((r.flag2 & 0x3) == 0) return &r;
    if (any == nullptr) any = &r;
  }
  return any;
}

void ToPlane(const CFrameElemGeo& geo, const Vec3D& p, double& x, double& y) {
  const Vec3D d = p - geo.origin;
  x = d.Dot(geo.xAxis);
  y = d.Dot(geo.yAxis);
}

// Opens the element of a layer with its related layers and plank lists; throws
// "CCornerSel::GetSel: Bad element" when it cannot be opened or has no master.
void OpenElement(const CFrameCmdContext& ctx, CFrameElemParent& element, const API_Guid& guid) {
  bool opened = false;
  try {
    opened = element.Open(ctx, guid, true, nullptr, kElemOpenPlanks) && element.GetMasterElem() != nullptr;
  } catch (const std::bad_alloc&) {
    // Running out of memory is passed on as such, while any other standard exception counts as an
    // element that cannot be opened.
    throw;
  } catch (const std::exception&) {
    opened = false;
  }
  if (!opened) Throw("CCornerSel::GetSel: Bad element");
}

// Whether the plank has the parameter as a single number, or as a single text.
bool HasNumber(kl::CParamHandler& params, const char* name) {
  const HostAddParType* p = params.FindParam(name);
  return p != nullptr && p->typeMod != HostParType::ArrayKind && p->typeID != HostParType::CString &&
         p->typeID != HostParType::Separator && p->typeID != HostParType::Title;
}
bool HasText(kl::CParamHandler& params, const char* name) {
  const HostAddParType* p = params.FindParam(name);
  return p != nullptr && p->typeMod != HostParType::ArrayKind && p->typeID == HostParType::CString;
}

// Reads a text parameter as UTF-8. The found flag separates a missing parameter from an empty
// text: SettingsText leaves out the first and writes the second as an empty entry.
std::string ParamUtf8(kl::CParamHandler& params, const char* name, bool& found) {
  found = false;
  const GS::UniChar* text = HasText(params, name) ? params.StrValueW(name) : nullptr;
  if (text == nullptr) return std::string();
  found = true;
  std::size_t units = 0;
  while (text[units] != 0) ++units;
  // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
  // units, so three bytes per unit plus one for the terminator is enough.
  std::string out(units * 3 + 1, '\0');
  const int n = Utf16ToUtf8(&out[0], text, out.size());
  out.resize(std::size_t(std::max(n, 0)));
  out.resize(strnlen(out.c_str(), out.size()));
  return out;
}

constexpr const char* kNumberParams[] = {
    "iWidth",       "iHeight",     "iMaxLen",      "iElemLocked",    "iPenMid",
    "iLineMid",     "iFillPen",    "iFill",        "iPenID",         "iFillPenIDFrame",
    "iCnc",         "iCncFraming", "iIncludeDim",  "iIncludeWeight", "iIncludeCutlist",
    "cnc_matindex", "cnc_matname", "iFlagsNoCopy", "iColLines"};
constexpr const char* kTextParams[] = {"iMatId",   "iMatIdBase", "iElemGroup", "iElemModule",
                                       "iUsageId", "iQuality",   "iIDContent"};

// The plank's settings as the corner's plank maker reads them back.
std::string SettingsText(IFramePlankHandler& plank) {
  kl::CParamHandler& params = plank.GetParams();
  std::string text = "<settings>\n";
  double flags = 0;
  // A missing, unreadable or non-finite value counts as 0, so both flag entries are still written.
  // The finite test must precede the cast below, since converting NaN or infinity to an integer is
  // undefined.
  if (!HasNumber(params, "iFlags") || !params.GetNum("iFlags", flags) || !std::isfinite(flags)) flags = 0;
  const long long bits = static_cast<long long>(flags);
  // The two lowest bits are written as separate entries of 0 or 1: a value of 2 gives 0 for
  // bitmask 1 and 1 for bitmask 2. Higher bits are not written.
  text += "<objparam name=\"iFlags\" bitmask=\"1\">" + std::to_string(bits & 1) + "</objparam>\n";
  text += "<objparam name=\"iFlags\" bitmask=\"2\">" + std::to_string((bits >> 1) & 1) + "</objparam>\n";
  const HostElementRecord& record = plank.Elem();
  if (record.header.layer != kDefaultHostLayer) {
    char name[4096] = {};
    if (kl::GetAttrName(HostAttrType::Layer, record.header.layer, name, sizeof name) == NoError)
      text += "<layer>" + CutXmlEscaped(name, kLayerNameMax) + "</layer>\n";
  }
  text += "<elemparam name=\"linetype\">" + std::to_string(record.object.ltypeInd) + "</elemparam>";
  text += "<elemparam name=\"pen\">" + std::to_string(record.object.pen) + "</elemparam>\n";
  for (const char* name : kNumberParams) {
    double value = 0;
    if (HasNumber(params, name) && params.GetNum(name, value))
      text += std::string("<objparam name=\"") + name + "\">" + Trimmed(value) + "</objparam>\n";
  }
  for (const char* name : kTextParams) {
    bool found = false;
    const std::string value = ParamUtf8(params, name, found);
    if (found)
      text += std::string("<objparam name=\"") + name + "\">" + CutXmlEscaped(value, kParamTextMax) + "</objparam>\n";
  }
  return text + "</settings>\n";
}

}  // namespace

// Returns the plank itself, or the source named by its first master relation. Only one step is
// followed: the source's own relations are not looked at. The result is null for a null GUID, for
// an element that is no plank and for a deleted one; a plank whose source is gone or deleted also
// gives null, not the plank itself.
IFramePlankHandler* GetPlankOrSource(const CFrameCmdContext& ctx, const API_Guid& guid) {
  if (IsNullGuid(guid)) return nullptr;
  constexpr UInt32 kKinds = kElemKindPlank | kElemKindLog | kElemKindBoard;
  CFrameElemBase* found = ctx.GetElem(guid, kKinds);
  IFramePlankHandler* plank = found != nullptr ? found->ToPlank() : nullptr;
  if (plank == nullptr || plank->DeleteState() != kDeleteNone) return nullptr;
  for (const auto& entry : plank->GetRelations().Relations()) {
    if (entry.second.type != kRelMaster) continue;
    CFrameElemBase* master = ctx.GetElem(entry.second.guid, kKinds);
    IFramePlankHandler* source = master != nullptr ? master->ToPlank() : nullptr;
    return source != nullptr && source->DeleteState() == kDeleteNone ? source : nullptr;
  }
  return plank;
}

// Expresses a plank end in the corner system and measures y from the nearer end of the corner
// line, which runs from y 0 to the corner's height. With a height of 3000, a point at x 50 and y
// 2900 lies about 112 from the end and about 2900 from the start, so the result is "end" with y
// -100. At equal distances "beg" is chosen.
const char* GetPlankEndAnchor(const CPlanePoly& corner, const Vec3D& layerNormal, const Vec3D& point, double& x,
                              double& y, double& z) {
  double px = 0, py = 0;
  corner.InPlaneCoords(point, &px, &py);
  const double length = corner.height;
  const bool atEnd = std::hypot(px, py - length) < std::hypot(px, py);
  x = px;
  y = atEnd ? py - length : py;
  z = (point - corner.Origin()).Dot(layerNormal);
  return atEnd ? "end" : "beg";
}

// --- the selection ------------------------------------------------------------------------

bool CCornerSel::GetSel(const CFrameCmdContext& ctx, const SFrameCornerPick& pick) {
  kl::CAcadWaitCursor wait;
  IFramePlankHandler* edgePlank = GetPlankOrSource(ctx, pick.edge);
  const CFrameRelation* owner = edgePlank != nullptr ? OwnerRelation(*edgePlank) : nullptr;
  if (owner == nullptr) Throw(kNoEdgePiece);
  const API_Guid ownerGuid = owner->guid;
  OpenElement(ctx, element, ownerGuid);
  if (!IsNullGuid(pick.other)) {
    OpenElement(ctx, other, pick.other);
    hasOther = true;
  }
  pieces.clear();
  // The pick record is a set: its pieces are learned in GUID order whatever order
  // the caller listed them in.
  std::vector<API_Guid> picked = pick.pieces;
  std::sort(picked.begin(), picked.end(), kl::GuidLess());
  // Removing duplicates works on neighbours only, so it depends on the sort above. Without it, a
  // piece listed twice would be written as two planks.
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  for (const API_Guid& guid : picked) {
    IFramePlankHandler* piece = GetPlankOrSource(ctx, guid);
    if (piece == nullptr) Throw("Picked plank deleted - cannot proceed.");
    const CFrameRelation* relation = OwnerRelation(*piece);
    std::string id;
    if (relation == nullptr) {
      kl::GetElemInfoString(piece->Elem().header, id);
      ctx.LogF(&guid, "Skipped a plank/board id=%s not related to any element", id.c_str());
      return false;
    }
    int index = 0;
    if (element.FindLayerByGuid(relation->guid, &index) == nullptr) {
      kl::GetElemInfoString(piece->Elem().header, id);
      ctx.LogF(&guid, "Skipped a plank/board id=%s related another element", id.c_str());
      return false;
    }
    pieces.push_back({piece, index});
  }
  return FindEdge(ctx, pick.edge);
}

bool CCornerSel::FindEdge(const CFrameCmdContext& ctx, const API_Guid& edgePlank) {
  // Cleared first so that, if no edge is found, GetVecOut3X still rejects the selection and does
  // not use a direction from an earlier one.
  outX = outY = 0;
  const CFrameElemGeo& geo = element.GetMasterElemX().GetElemCoordGeo();
  KlgeoBox box{};
  geo.GetFirstPolyX().GetVertexBounds(box);
  // The four sides of the bounding box, not of the outline itself, are the candidate edges. They
  // run counterclockwise, which is what makes the outward normal below a plain quarter turn.
  const double edges[4][4] = {{box.xMin, box.yMin, box.xMax, box.yMin},
                              {box.xMax, box.yMin, box.xMax, box.yMax},
                              {box.xMax, box.yMax, box.xMin, box.yMax},
                              {box.xMin, box.yMax, box.xMin, box.yMin}};
  IFramePlankHandler* plank = GetPlankOrSource(ctx, edgePlank);
  if (plank == nullptr) Throw("Please pick edge plank before learning");
  const CFramePlankBody body(plank);
  double bx = 0, by = 0, ex = 0, ey = 0;
  ToPlane(geo, body.frame.S, bx, by);
  ToPlane(geo, body.frame.E, ex, ey);
  // Length of the plank's axis as seen in the plane. A plank perpendicular to the plane projects
  // to a single point; the loop then does not run and the throw below follows.
  const double lineLength = std::hypot(ex - bx, ey - by);
  const double mx = (bx + ex) / 2, my = (by + ey) / 2;
  int best = -1;
  double bestDist = 0;
  for (int i = 0; i < 4 && lineLength > 0; ++i) {
    const double dx = edges[i][2] - edges[i][0], dy = edges[i][3] - edges[i][1];
    const double length = std::hypot(dx, dy);
    if (length <= 0) continue;
    // The absolute value makes the direction in which the plank was drawn irrelevant.
    const double cos = std::fabs(((ex - bx) * dx + (ey - by) * dy) / (lineLength * length));
    if (cos < kParallelCos) continue;
    // Distance of the plank's midpoint from the infinite line through this side. Opposite sides
    // are told apart by this alone: in a box from y 0 to y 3000, a plank at y 50 is 50 from the
    // bottom and 2950 from the top, so the bottom wins. On a tie the earlier side stays.
    const double dist = std::fabs(((mx - edges[i][0]) * dy - (my - edges[i][1]) * dx) / length);
    if (best < 0 || dist < bestDist) best = i, bestDist = dist;
  }
  if (best < 0) Throw("Picked edge plank not parallel with any element edge.\n");
  std::copy(edges[best], edges[best] + 4, edge);
  const double dx = edge[2] - edge[0], dy = edge[3] - edge[1];
  const double length = std::hypot(dx, dy);
  // Turns the edge direction a quarter turn clockwise and scales it to length 1. For the bottom
  // side from (0, 0) to (4000, 0), dx is 4000 and dy is 0, which gives (0, -1), pointing away from
  // the element.
  outX = dy / length;
  outY = -dx / length;
  edgeStart = geo.ToModel(edge[0], edge[1]);
  return true;
}

Vec3D CCornerSel::GetVecOut3X() {
  // The cleared direction has length 0 and fails here, so WriteOffOther and WritePlank cannot work
  // on a selection whose edge was not found.
  if (std::fabs(std::hypot(outX, outY) - 1) > kUnitSlack) Throw("GetVecOut3X::No target edge");
  const CFrameElemGeo& geo = element.GetMasterElemX().GetElemCoordGeo();
  return geo.xAxis * outX + geo.yAxis * outY;
}

// --- the learned texts ----------------------------------------------------------------------

std::string CCornerSel::WriteOffOther() {
  CFrameElem* core = hasOther ? other.GetMasterElem() : nullptr;
  CFramePlankBody body;
  if (core == nullptr || !GetElemBody(*core, body)) return std::string();
  const Vec3D v = GetVecOut3X();
  int face = 0, opposite = 0;
  body.FindFacePairAlongDir(v, face, opposite);
  // The near face is the one whose normal points against the outward direction, that is, back
  // towards this element. The pair is put in order here, whichever way round it was found.
  const bool faceIsNear = body.faces[face].Normal().Dot(v) < 0;
  const CPlanePoly& nearFace = body.faces[faceIsNear ? face : opposite];
  const CPlanePoly& farFace = body.faces[faceIsNear ? opposite : face];
  // Each distance is positive on the side its face's normal points to. Take the faces at 0 and 100
  // along the outward direction. An edge at -20 has t 20 and is "outside" by 20; at 120, l is 20
  // and gives "intersect" 20. At 30, t is -30 and l is -70, so "incloser" 30; at 80 they are -80
  // and -20, so "infurther" 20; at 50 both are -50, which is "inmid".
  const double t = nearFace.plane.SignedDistance(edgeStart);
  const double l = farFace.plane.SignedDistance(edgeStart);
  const char* anchor = nullptr;
  double dist = 0;
  if (t > kFaceSlack)
    anchor = "outside", dist = t;
  else if (l > kFaceSlack)
    anchor = "intersect", dist = l;
  else if (std::fabs(t - l) < kFaceSlack)
    anchor = "inmid", dist = 0;
  else if (std::fabs(l) > std::fabs(t))
    anchor = "incloser", dist = std::fabs(t);
  else
    anchor = "infurther", dist = std::fabs(l);
  if (std::fabs(dist) < kZeroDist) dist = 0;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns NaN,
  // hence the clamp.
  const double cosAxis = std::max(-1.0, std::min(1.0, v.Dot(body.frame.X)));
  const double angle = std::acos(cosAxis) * 180.0 / kPi;
  return std::string("<offother anchor=\"") + anchor + "\" dist=\"" + Fixed(dist) + "\" angledeg=\"" + Fixed(angle) +
         "\"/>";
}

std::string CCornerSel::WriteOffThis() {
  int coreIndex = 0;
  CFrameElem& core = element.GetMasterElemX(&coreIndex);
  const CFrameElemGeo& cg = core.GetElemCoordGeo();
  std::string items;
  for (std::size_t n = 0; n < element.layers.size(); ++n) {
    CFrameElem& layer = *element.layers[n];
    if (&layer == &core) continue;
    const CFrameElemGeo& lg = layer.GetElemCoordGeo();
    if (lg.Empty()) continue;
    const KlgeoBox b = lg.Bounds();
    // Starts below any real distance, so the first corner of the bounds replaces it. The result is
    // the reach of the farthest corner beyond the edge: 15 for a layer that sticks out by 15, -10
    // for one that ends 10 short.
    double dist = -1e300;
    for (const double x : {b.xMin, b.xMax})
      for (const double y : {b.yMin, b.yMax}) {
        double px = 0, py = 0;
        ToPlane(cg, lg.ToModel(x, y), px, py);
        dist = std::max(dist, (px - edge[0]) * outX + (py - edge[1]) * outY);
      }
    // The index counts from the core: with the core at 1, the layer at 3 gets 2 and the layer at 0
    // gets -1.
    items += "<offlayer type=\"" + CutXmlEscaped(LayerTypeText(layer), kTypeTextMax) + "\" index=\"" +
             std::to_string(int(n) - coreIndex) + "\" dist=\"" + Fixed(dist) + "\"/>\n";
  }
  return items.empty() ? std::string() : "<offthis>\n" + items + "</offthis>\n";
}

// Returns false as soon as one plank cannot be expressed in its layer's corner system; text is
// then still empty and message holds the reason. With no pieces it returns true and an empty text.
bool CCornerSel::WritePlanksThis(std::string& text, std::string& message) {
  text.clear();
  int coreIndex = 0;
  element.GetMasterElemX(&coreIndex);
  std::string layers;
  for (std::size_t n = 0; n < element.layers.size(); ++n) {
    CFrameElem& layer = *element.layers[n];
    std::string layerText;
    double maxx = 0;
    bool any = false;
    for (const SPiece& piece : pieces) {
      if (piece.layer != int(n)) continue;
      any = true;
      if (!WritePlank(layer, int(n), piece, maxx, layerText, message)) return false;
    }
    if (!any) continue;
    layers += "<planklayer type=\"" + CutXmlEscaped(LayerTypeText(layer), kTypeTextMax) + "\" index=\"" +
              std::to_string(int(n) - coreIndex) + "\" maxx=\"" + Trimmed(maxx) + "\">\n" + layerText +
              "</planklayer>\n";
  }
  if (!layers.empty()) text = "<planksthis>\n" + layers + "</planksthis>\n";
  return true;
}

bool CCornerSel::WritePlank(CFrameElem& layer, int layerNumber, const SPiece& piece, double& maxx, std::string& text,
                           std::string& message) {
  const Vec3D v = GetVecOut3X();
  CPlanePoly corner;
  if (!MakeCornerPlane(layer, v, corner)) {
    message +=
        "Coordinate system incompatible for layer " + std::to_string(layerNumber + 1) + " - cannot learn plank\n";
    return false;
  }
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  const CFramePlankBody body(piece.handler);
  CklgeoPoly onLayer;
  // Tells whether the plank lies over the layer's own outline. It becomes 0 only when both
  // outlines are known and do not overlap; if either is missing, 1 is assumed.
  const bool xelem = !body.GetFaceOutline(geo.frame, onLayer, false) || onLayer.vertices.empty() ||
                     geo.outline.empty() || CklgeoPoly::Overlaps(onLayer, geo.outline.front());
  double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  // Each end picks its own anchor, so a plank running from the start of the corner line to its end
  // is stored as "beg" with y1 0 and "end" with y2 0, whatever the length of the edge.
  const char* begAnchor = GetPlankEndAnchor(corner, geo.normal, body.frame.S, x1, y1, z1);
  const char* endAnchor = GetPlankEndAnchor(corner, geo.normal, body.frame.E, x2, y2, z2);
  const Vec3D cx = corner.XDir(), cy = corner.YDir();
  const Vec3D& up = body.frame.Z;
  text += std::string("<plank xelem=\"") + (xelem ? "1" : "0") + "\" beganchor=\"" + begAnchor + "\" x1=\"" +
          Fixed(x1) + "\" y1=\"" + Fixed(y1) + "\" z1=\"" + Fixed(z1) + "\" endanchor=\"" + endAnchor + "\" x2=\"" +
          Fixed(x2) + "\" y2=\"" + Fixed(y2) + "\" z2=\"" + Fixed(z2) + "\" veczx=\"" + Fixed(up.Dot(cx)) +
          "\" veczy=\"" + Fixed(up.Dot(cy)) + "\" veczz=\"" + Fixed(up.Dot(geo.normal)) + "\">\n";
  // The corner zone reaches over the pieces that do not run across the edge.
  if (std::fabs(body.frame.X.Dot(cx)) < kParallelCos) {
    CklgeoPoly zone;
    if (body.GetFaceOutline(corner, zone, false) && !zone.vertices.empty()) {
      KlgeoBox b{};
      zone.GetVertexBounds(b);
      maxx = std::max(maxx, b.xMax);
    }
  }
  text += WriteCollisions(layer, body);
  text += SettingsText(*piece.handler);
  if (piece.handler->kindMask == kElemKindPlank) {
    CklgeoPoly profile;
    if (GetMatProfile(*piece.handler, profile)) {
      std::string xml;
      profile.WriteXmlText(xml, "profile");
      text += xml;
      if (!xml.empty() && xml.back() != '\n') text += '\n';
    }
  }
  text += "</plank>\n";
  return true;
}

std::string CCornerSel::WriteCollisions(CFrameElem& layer, const CFramePlankBody& body) {
  if (layer.Planks() == nullptr || body.plank == nullptr) return std::string();
  const API_Guid own = body.plank->Guid();
  CIntervalSet stretches(CIntervalSet::kDefaultTolerance);
  for (const CFrameElemPlanks::CPlank& plank : layer.Planks()->Planks()) {
    IFramePlankHandler* other = plank.handler;
    if (other == nullptr || other->DeleteState() != kDeleteNone || other->Guid() == own) continue;
    // The overlap test gets a copy because the copy's S and E afterwards mark the overlapped
    // stretch, while body must keep its own start to measure from.
    CFramePlankBody clip = body;
    if (ClassifyOverlap(clip, CFramePlankBody(other), kOverlapDepth) == 0) continue;
    // Overlaps between pieces that are learned together are not recorded; only planks left out of
    // the pick count.
    const bool picked =
        std::any_of(pieces.begin(), pieces.end(), [&](const SPiece& p) { return p.handler->Guid() == other->Guid(); });
    if (picked) continue;
    stretches.Add((clip.frame.S - body.frame.S).Dot(body.frame.X), (clip.frame.E - body.frame.S).Dot(body.frame.X));
  }
  if (stretches.GetCount() == 0) return std::string();
  const double length = body.frame.L;
  std::string text =
      std::string("<collisions allowall=\"") + (stretches.GetCount() >= kAllowAllStretches ? "1" : "0") + "\">\n";
  for (const Interval1D& s : stretches.Intervals()) {
    // A stretch is anchored to the plank end nearer to its middle. On a plank 3000 long, 2800 to
    // 2900 has its middle at 2850, past 1500, so it is stored from the end as x1 200 and x2 100.
    // For "end", x1 is thus the larger number.
    const bool fromEnd = (s.from + s.to) / 2 > length / 2;
    text += std::string("<collision anchor=\"") + (fromEnd ? "end" : "beg") + "\" x1=\"" +
            Fixed(fromEnd ? length - s.from : s.from) + "\" x2=\"" + Fixed(fromEnd ? length - s.to : s.to) + "\"/>\n";
  }
  return text + "</collisions>\n";
}

// --- learning -------------------------------------------------------------------------------

bool InsertLearnedNodes(XMLItem& corner, const std::string texts[3]) {
  static const char* const kNames[3] = {"offother", "offthis", "planksthis"};
  XMLItem nodes[3];
  // All texts are parsed before the corner is touched, so an error in the third does not leave the
  // first two inserted.
  for (int i = 0; i < 3; ++i) {
    if (texts[i].empty()) continue;
    XMLParseStatus status;
    nodes[i] = XMLItem::Parse(texts[i].c_str(), nullptr, &status);
    const char* name = nodes[i].GetName();
    if (status.error != kXmlOk || name == nullptr || std::strcmp(name, kNames[i]) != 0) {
      kl::ErrorBox(
          "The learned \"%s\" does not read as XML (error %d at line %d, column %d) - the corner is unchanged.",
          kNames[i], int(status.error), int(status.line), int(status.column));
      return false;
    }
  }
  for (int i = 0; i < 3; ++i)
    if (!nodes[i].IsEmpty()) corner.InsertChildBefore(kNames[i], nodes[i]);
  return true;
}

bool LearnCorner(const CFrameCmdContext& ctx, CFrameElemCorners::COwnCorner* corner, const SFrameCornerPick& pick) {
  if (corner == nullptr || corner->node.IsEmpty()) return false;
  CCornerSel sel;
  // GetSel must run first: the three writers read the elements, the pieces and the edge that it
  // sets.
  if (!sel.GetSel(ctx, pick)) return false;
  std::string texts[3] = {sel.WriteOffOther(), sel.WriteOffThis(), std::string()};
  std::string message;
  if (!sel.WritePlanksThis(texts[2], message)) {
    kl::ErrorBox("%s", message.c_str());
    return false;
  }
  return InsertLearnedNodes(corner->node, texts);
}
