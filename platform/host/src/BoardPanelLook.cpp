// The board panel's plan look and body (BoardPanelLook.hpp).
//
// The plane is the element layer's (ElementLayerFrame): the origin at the object's
// position and level, x along its angle, the normal the plan normal turned about x
// by iTiltAngle - pi/2, y = x cross normal; a mirrored object shows its outline with
// x negated. Plan and body are the element layer's extruded outline; a projection
// copy (iProjCode 10) is drawn through its camera and has no body.
#include "BoardPanelLook.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "ElementLayerLook.hpp"
#include "GSRoot/CharConv.hpp"
#include "Primitives.hpp"

namespace SpHost {

namespace {

constexpr int kProjCopy = 10;

bool IsProjCopy(const Element& e, const LibPart& part) { return PartParamValue(e, part, "iProjCode") == kProjCopy; }

Point3 Cross3(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point3 Turned(const Point3& v, const Point3& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const Point3 k = Cross3(axis, v);
  const double d = axis.x * v.x + axis.y * v.y + axis.z * v.z;
  return {v.x * c + k.x * s + axis.x * d * (1 - c), v.y * c + k.y * s + axis.y * d * (1 - c),
          v.z * c + k.z * s + axis.z * d * (1 - c)};
}

double Dot3(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }


// A projection copy is a drawing of its master: the outline's prism seen through the
// copy's camera (view (-cos A, -sin A, 0), x (-sin A, cos A, 0) turned about the
// view by iProjCamRot, the view turned about x by -iProjCamTilt, y = x cross view),
// scaled by iProjZoom (below 0.001: 1) and placed at the copy's position; with
// iShowID2D its ID (after iShowIDSep) at the outline's centre moved by iID2Xoff, iID2Yoff.
void CopyLook(PlanBuilder& b, const LibPart& part) {
  const Element& e = b.elem;
  ElementLayerFrame f;
  if (!ElementLayerFrameOf(e, part, 0.0, f, ContourEnds::ByMarkedRow)) return;
  const double a = PartParamValue(e, part, "iProjCamAngle"), r = PartParamValue(e, part, "iProjCamRot"),
               t = PartParamValue(e, part, "iProjCamTilt");
  double zoom = PartParamValue(e, part, "iProjZoom");
  if (zoom < 0.001) zoom = 1;
  Point3 view{-std::cos(a), -std::sin(a), 0}, cx{-std::sin(a), std::cos(a), 0};
  cx = Turned(cx, view, r);
  view = Turned(view, cx, -t);
  const Point3 cy = Cross3(cx, view);
  const API_Coord at = e.rec.object().pos;
  auto seen = [&](API_Coord p, double depth) {
    const Point3 w{f.x.x * p.x + f.y.x * p.y + f.normal.x * depth, f.x.y * p.x + f.y.y * p.y + f.normal.y * depth,
                   f.x.z * p.x + f.y.z * p.y + f.normal.z * depth};
    return API_Coord{at.x + Dot3(w, cx) * zoom, at.y + Dot3(w, cy) * zoom};
  };
  const HostObjectPart& obj = e.rec.object();
  b.Style(PenOr(obj.pen, 1), LineType(obj.ltypeInd), 0.0, obj.drwIndex != 0 ? obj.drwIndex : kOrderModel);
  double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
  for (const std::vector<API_Coord>& contour : f.contours)
    for (double depth : {0.0, f.thickness})
      for (size_t i = 0; i < contour.size(); ++i) {
        const API_Coord p = seen(contour[i], depth), q = seen(contour[(i + 1) % contour.size()], depth);
        b.Line(p, q);
        if (depth == 0.0) {
          xMin = std::min(xMin, p.x);
          yMin = std::min(yMin, p.y);
          xMax = std::max(xMax, p.x);
          yMax = std::max(yMax, p.y);
        }
      }
  if (PartParamValue(e, part, "iShowID2D") == 0.0 || e.memo().idText.empty() || xMin > xMax) return;
  // With a separator in iShowIDSep only the part after its last occurrence shows.
  std::u16string shown = e.memo().idText;
  if (const Param* sep = FindPartParam(e, part, "iShowIDSep"); sep != nullptr && sep->IsText() && !sep->IsArray()) {
    const std::u16string separator(sep->rec.value.uStr);
    const std::size_t at = separator.empty() ? std::u16string::npos : shown.rfind(separator);
    if (at != std::u16string::npos) shown = shown.substr(at + separator.size());
  }
  if (shown.empty()) return;
  const API_Coord centre{(xMin + xMax) / 2 + PartParamValue(e, part, "iID2Xoff"),
                         (yMin + yMax) / 2 + PartParamValue(e, part, "iID2Yoff")};
  const double size = PartParamValue(e, part, "iFontSize", 2.5);
  b.Text(GS::FromUtf16(shown, CC_UTF8), centre, size, 0.0, 1, 0, 5);
}

// The board's frame is the element layer's, its contours always ended by a marked row.
void Look(PlanBuilder& b, const LibPart& part) {
  if (IsProjCopy(b.elem, part)) return CopyLook(b, part);
  ElementLayerFrame f;
  if (ElementLayerFrameOf(b.elem, part, 0.0, f, ContourEnds::ByMarkedRow)) DrawExtrudedOutline(b, f);
}

// The board draws on its prism (the hull of its corners from above, or the strips
// the plan's cut passes through): within the box of its outline at both faces. A
// projection copy draws where its camera puts it, which says nothing here.
bool PlanReach(const Element& e, const LibPart& part, API_Box3D& box) {
  ElementLayerFrame f;
  if (IsProjCopy(e, part) || !ElementLayerFrameOf(e, part, 0.0, f, ContourEnds::ByMarkedRow)) return false;
  BoxAccumulator acc;
  for (const std::vector<API_Coord>& contour : f.contours)
    for (const API_Coord& p : contour)
      for (double along : {0.0, f.thickness}) {
        const Point3 q = ExtrudedOutlinePoint(f, p, along);
        acc.Add(q.x, q.y, 0.0);
      }
  if (acc.Empty()) return false;
  box = acc.b;
  return true;
}

// A projection copy is a drawing only: no body.
void Bodies(const Model& m, const Element& e, const LibPart& part, std::vector<Body3D>& out) {
  if (IsProjCopy(e, part)) return;
  ElementLayerFrame f;
  if (ElementLayerFrameOf(e, part, StoryLevel(m, e), f, ContourEnds::ByMarkedRow)) AddExtrudedOutlineBody(e, f, out);
}

}  // namespace

LibPartLook BoardPanelLook() {
  LibPartLook look;
  look.look = Look;
  look.bodies = Bodies;
  look.planReach = PlanReach;
  return look;
}

}  // namespace SpHost
