// Slab level markings (SlabMarking.hpp).
#include "FoundationDrawings/SlabMarking.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "FoundationDrawings/PermitItems.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "FoundationDrawings/WallLines.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/CmdContext.hpp"
#include "WallLineGeometry.hpp"

using namespace permitgeo;

namespace {

constexpr double kArcStep = 0.17453292519943295;  // 10 degrees
constexpr double kArcDeviation = 0.1;
constexpr double kDefaultMaxDist = 0.1;
constexpr double kReach = 1e-4;        // added to maxdist
// The limit applies to the summed differences of two unit vectors; for an edge along an axis that
// is about 0.001 radians, or 0.06 degrees.
constexpr double kDirection = 0.001;   // edges along a face
constexpr double kLeastOverlap = 0.1;  // an edge must run along a face this far
constexpr double kDeadZone = 1e-5;

// Distances within the dead zone count as on the face and get sign 0, so rounding does not put a
// point on one side or the other.
int SignOf(double x) { return std::fabs(x) < kDeadZone ? 0 : (x < 0 ? -1 : 1); }

bool IsContourEnd(const CklgeoVertex& v) { return (v.status & PGEdgeContourEnd) != 0; }
bool IsSentinel(const CklgeoVertex& v) { return (v.status & PGEdgeSentinel) != 0; }

// The last vertex of the first contour.
int FirstContourEnd(const CklgeoPoly& q) {
  const int count = int(q.vertices.size());
  for (int i = 0; i < count; ++i) {
    if (IsContourEnd(q.vertices[std::size_t(i)])) return i;
    // A contour without an end flag is closed by the sentinel after it. With neither, the last
    // vertex is taken, and an empty polygon gives -1.
    if (i + 1 < count && IsSentinel(q.vertices[std::size_t(i + 1)])) return i;
  }
  return count - 1;
}

struct Box {
  double x0, y0, x1, y1;
  // Boxes that only touch also meet, so a face exactly at the limit is still examined.
  bool Meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};
Box BoxOf(const CLine2D& l) { return {std::fmin(l.x1, l.x2), std::fmin(l.y1, l.y2), std::fmax(l.x1, l.x2), std::fmax(l.y1, l.y2)}; }
// The box of the polygon's vertices grown by `by`; read from the vertices, as the
// polygon's descriptor is current only once it is finished.
Box Grown(const CklgeoPoly& q, double by) {
  // The box starts inside out, so the first vertex sets all four sides. Without vertices it stays
  // that way and meets nothing.
  Box b{1e100, 1e100, -1e100, -1e100};
  for (const CklgeoVertex& v : q.vertices) {
    if (IsSentinel(v)) break;
    b = {std::fmin(b.x0, v.x), std::fmin(b.y0, v.y), std::fmax(b.x1, v.x), std::fmax(b.y1, v.y)};
  }
  return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
}

}  // namespace

// Only walls on the storey given to the holder are kept; the layer condition is passed to Fill
// separately.
bool CPermitPlinthHolder::Filter(const HostElementRecord& element, GSErrCode&) {
  return element.header.floorInd == story_;
}

// The first part measures: best becomes the signed distance of the nearest edge that runs along
// the face, or stays 1e100 if there is none. Only with apply set does the second part move
// vertices onto the face. n is the index of the last vertex in the first contour, so a rectangle
// has n = 3. Vertices are moved but never added or removed, so n stays valid for the next face.
void SnapPolygonToLine(CklgeoPoly& polygon, int n, double maxDist, const CLine2D& face, double& best, bool apply) {
  // The hit tests below need the outline as it was on entry, while the vertices of the polygon
  // move one after another.
  const CklgeoPoly obstacle(polygon);
  best = 1e100;
  const double len = face.length;
  auto vertex = [&](int i) -> CklgeoVertex& { return polygon.vertices[std::size_t(i)]; };
  for (int k = -1; k < n; ++k) {
    // The closing edge (n to 0) first, then 0 to 1 ... n-1 to n.
    const CklgeoVertex& a = vertex(k < 0 ? n : k);
    const CklgeoVertex& b = vertex(k < 0 ? 0 : k + 1);
    const CLine2D edge = Line(a.x, a.y, b.x, b.y);
    // An edge without length has no direction to compare.
    if (edge.length <= CLine2D::kLenEps) continue;
    const double same = std::fabs(edge.Ux() - face.Ux()) + std::fabs(edge.Uy() - face.Uy());
    const double opposite = std::fabs(edge.Ux() + face.Ux()) + std::fabs(edge.Uy() + face.Uy());
    // An edge may run with the face or against it; it is skipped only if it does neither.
    if (same >= kDirection && opposite >= kDirection) continue;
    double lo = Position(face, a.x, a.y), hi = Position(face, b.x, b.y);
    if (lo > hi) std::swap(lo, hi);
    // The overlap is clipped to the face itself. On a face 4 long, an edge from -1 to 0.05
    // overlaps by 0.05, which is less than kLeastOverlap, and is skipped.
    lo = std::fmax(lo, 0.0);
    hi = std::fmin(hi, len);
    if (hi - lo < kLeastOverlap) continue;
    // The edge is practically parallel to the face, so the distance of one end stands for the
    // whole edge.
    const double d = Distance(face, a.x, a.y);
    if (std::fabs(d) < std::fabs(best)) best = d;
  }
  if (!apply) return;
  bool moved = false;
  for (CklgeoVertex& v : polygon.vertices) {
    if (IsSentinel(v)) break;
    const double d = Distance(face, v.x, v.y);
    const double p = Position(face, v.x, v.y);
    // Only vertices on the same side as the nearest edge and within reach are moved. Without the
    // sign test, corners beyond the face would be pulled back onto it and the outline would
    // collapse there.
    if (SignOf(d) != SignOf(best) || std::fabs(d) > maxDist) continue;
    // The face lengthened to reach the foot.
    CLine2D reach = face;
    if (p < 0) SetStart(reach, face.x1 + p * face.Ux(), face.y1 + p * face.Uy());
    if (p > len) SetEnd(reach, face.x1 + p * face.Ux(), face.y1 + p * face.Uy());
    const double fx = face.x1 + p * face.Ux(), fy = face.y1 + p * face.Uy();
    // The vertex stays where it is if the outline crosses the face line up to the foot, or the
    // path from the vertex to the foot.
    if (obstacle.SegmentHit(0, reach.x1, reach.y1, reach.x2, reach.y2, false, nullptr, nullptr)) continue;
    if (obstacle.SegmentHit(0, v.x, v.y, fx, fy, false, nullptr, nullptr)) continue;
    v.x = fx;
    v.y = fy;
    moved = true;
  }
  if (!moved) return;
  // Moving a vertex changes the edges on both sides of it, so the value is reset for all vertices
  // before the descriptor is updated.
  for (CklgeoVertex& v : polygon.vertices) v.invlen = -1.0;
  polygon.UpdateDescriptor(false);
}

// The slab's outline is read and straightened, snapped to nearby plinth faces, and written as a
// table into a marker part that is then created. The marker's settings are applied in between, so
// they can choose the storey and layer, while position, angle and outline are set afterwards and
// win over them.
void CreateSlabMarking(CFrameCmdContext& ctx, CPermitSettings& settings, IPermitInfoText* page,
                       const HostElementRecord& slab, HostElementRecord& marker, const CPermitSlabOptions& options) {
  CklgeoPoly p;
  {
    HostElementMemo memo{};
    const GSErrCode err = HostElementGetMemo(&slab.header.guid, &memo, HostMemoMask::Polygon);
    // The chain stops at the first failure, and the memo is released before the error is thrown.
    const bool read = err == NoError && p.FromMemoPolygon(memo, false) && p.Finish();
    kl::DisposeElemMemo(memo);
    if (!read) kl::ThrowAcadExceptionGuid(APIERR_CANCEL, slab.header.guid, "Err in slab polygon");
  }
  CklgeoPoly q;
  if (!p.ArcsToLines(q, kArcStep, kArcDeviation))
    kl::ThrowAcadExceptionGuid(APIERR_CANCEL, slab.header.guid, "Err in slab polygon");
  // From here on p is the straightened outline before snapping and serves as the fallback, while q
  // is the one that gets changed.
  p = q;
  const XMLItem root = settings.Root();
  const double maxDist = root.GetChildByPath("base/slab/polygon").GetAttrDouble("maxdist", kDefaultMaxDist);
  const int n = FirstContourEnd(q);
  // A maxdist of 1e-4 or less in the settings turns snapping off, and no walls are read.
  if (maxDist > 1e-4) {
    CPermitWallLines plinths(settings);
    // Plinths are looked for on the destination storey, which can differ from the slab's own.
    // GetDestinationStory may create that storey here.
    CPermitPlinthHolder walls(GetDestinationStory(root, ctx));
    if (const GSErrCode err = walls.Fill(HostElemType::Wall, HostFilter::OnVisLayer, true); err != NoError)
      kl::ThrowAcadException(err);
    const XMLItem find = root.GetChildByPathX("settings/findplinth");
    plinths.SetCreateNode(find);
    plinths.MapWalls(ctx);
    CPermitItems items(settings.Services());
    for (std::size_t i = 0; i < walls.Count(); ++i) {
      HostElementRecord wall{};
      walls.GetElemX(i, wall);
      XMLItem item;
      // A wall that fits no item is left out. An item without a "create" node still admits the
      // wall, with an empty item.
      if (items.FindCreateItem(find, wall, item, false)) plinths.AddWall(ctx, wall, item, false, false);
    }
    const double reach = maxDist + kReach;
    // A face out of reach of the outline's box has no edge near enough to snap to it;
    // the box follows the outline as it is snapped.
    Box near = Grown(q, reach);
    // This loop starts only after all walls are added, because each line is given the whole set
    // when its faces are worked out.
    for (const auto& [guid, line] : plinths.Lines()) {
      CLine2D inner, outer;
      line.GetFaceLines(inner, outer, true, &plinths);
      if (!options.allFaces && !BoxOf(inner).Meets(near) && !BoxOf(outer).Meets(near)) continue;
      // Both faces are measured first without moving anything, so that the outline snaps to only
      // one side of a wall.
      double dInner = 0, dOuter = 0;
      SnapPolygonToLine(q, n, reach, inner, dInner, false);
      SnapPolygonToLine(q, n, reach, outer, dOuter, false);
      // The nearer face is used, and the inner one on a tie. With distances 0.04 and -0.25 and the
      // default reach of 0.1001, the outline snaps to the inner face. If no edge runs along either
      // face, both stay at 1e100 and nothing is applied.
      const bool useInner = std::fabs(dInner) <= std::fabs(dOuter);
      const double d = useInner ? dInner : dOuter;
      double applied = 0;
      if (std::fabs(d) < reach) {
        SnapPolygonToLine(q, n, reach, useInner ? inner : outer, applied, true);
        near = Grown(q, reach);
      }
    }
  }
  // Snapping can leave an outline that cannot be finished; the unsnapped one is then used for the
  // table.
  const CklgeoPoly& o = q.Finish() ? q : p;

  kl::CParamHandler params(true);
  CreateDetMarker(ctx.Services(), marker, params, settings.GetNode("settings/markingdef"));
  // The two marks show afterwards whether the settings chose a storey or a layer. Only what is
  // still unset is taken from the destination, so no storey or layer is prepared needlessly at
  // that point.
  marker.header.floorInd = kPermitStoryUnset;
  marker.header.layer = kPermitLayerUnset;
  const XMLItem own = root.GetChildByPath("base/slab/settings");
  for (Int32 i = 0, count = own.GetChildCount(); i < count; ++i)
    ApplyMarkerItem(ctx, own.GetChild(i), marker, &params, nullptr, settings.ScriptOptions());
  if (marker.header.floorInd == kPermitStoryUnset) marker.header.floorInd = GetDestinationStory(root, ctx);
  if (marker.header.layer == kPermitLayerUnset) marker.header.layer = GetDestinationLayer(root, ctx);
  const Box qBox = Grown(q, 0.0), oBox = Grown(o, 0.0);
  marker.object.pos = {qBox.x0, qBox.y0};
  marker.object.angle = 0.0;
  kl::CParamArrayRef table;
  if (!params.GetArrayParam("iPolyTbl", table))
    kl::ThrowAcadException(params.GetErrCode() != NoError ? params.GetErrCode() : APIERR_BADNAME,
                           "Obj parameter missing: %s", params.GetErrContext());
  // One row per vertex of the outline's first contour (the regularised outline may
  // hold fewer than the snapped one: a row of its own for each, never a stale one).
  const int last = FirstContourEnd(o);
  // last is an index, so the table needs one row more than that.
  if (!table.Resize(last + 1)) kl::ThrowAcadException(APIERR_MEMFULL, "Obj parameter missing: %s", "iPolyTbl");
  for (int j = 0; j <= last; ++j) {
    const CklgeoVertex& v = o.vertices[std::size_t(j)];
    // Rows are relative to the marker's position: with the position at (10, 5), the vertex (12, 9)
    // is stored as 2 and 4.
    table.SetNum(j, 0, v.x - marker.object.pos.x);
    table.SetNum(j, 1, v.y - marker.object.pos.y);
  }
  params.SetNum("iTypeID", 7);
  params.SetNum("iCenterText", 1);
  // Half the box's height and width put the text in its middle: a box of 6 by 4 gives offsets 3
  // and 2.
  params.SetNum("iTextYoff", (oBox.y1 - oBox.y0) / 2);
  params.SetNum("iTextXoff", (oBox.x1 - oBox.x0) / 2);
  // Without a page the texts stay as the part and the settings left them.
  if (page != nullptr) {
    std::vector<std::string> texts;
    page->GetInfoText(&slab, texts);
    std::vector<std::u16string> wide;
    for (const std::string& t : texts) wide.push_back(GS::ToUtf16(t, CC_Default));
    SetMarkerTexts(params, wide);
  }
  CreatePreparedMarker(marker, params, "Creating slab level marking failed", slab.header.guid);
}
