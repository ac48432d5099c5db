// Plank body: the outline of the whole body seen along a plane, with the faces
// clipped by the plank's end cuts and the cut sections added.
//
// Every piece goes through the polygon library's booleans: a face is clipped by
// subtracting a rectangle beyond each cut, and the projected faces are merged into
// one list, so a body seen along any plane comes out as the union of what it shows.
#include <algorithm>
#include <cmath>

#include "Operations/BodySource.hpp"
#include "Operations/PlankBody.hpp"

namespace {

// A face whose normal makes less than this with the view plane is seen edge-on:
// sin(1°)/10.
constexpr double kEdgeOn = 0.0017452406437283512;
// A cut's trace on a face shorter than this, or a mapped normal shorter than this,
// tells no side.
constexpr double kShortTrace = 0.00001;
// The mapped normal must be one of the trace's two normals within this (sum of the
// component differences).
constexpr double kNormalMatch = 0.00002;
// How far the removing rectangle reaches past the outline, along and across the trace.
constexpr double kCutReach = 0.01;
// Nothing lies beyond a trace unless some vertex lies farther than this.
constexpr double kBeyondTrace = 0.0001;
// Pieces of an outline narrower than this in x or y are slivers of the merge.
constexpr double kSliver = 0.0005;

// Calls fn(x, y) for each vertex of the outer contour.
template <typename Fn>
void ForOuterVertices(const CklgeoPoly& poly, Fn fn) {
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    fn(v.x, v.y);
    if (v.status & PGEdgeContourEnd) break;
  }
}

// The point in the view plane's local system: x, y and the depth along its normal.
FrameVec ToViewLocal(const CPlanePoly& view, const FrameVec& world) {
  FrameVec d = world - view.Origin();
  view.DirToLocal(&d);
  return d;
}

// The polygon of the outer contour of `poly` (coordinates of `from`) as seen in the
// view; the depth range widened when given.
bool ProjectContour(const CPlanePoly& from, const CklgeoPoly& poly, const CPlanePoly& view, CklgeoPoly& out,
                    double* depthMin, double* depthMax) {
  out.Clear();
  ForOuterVertices(poly, [&](double x, double y) {
    const FrameVec p = ToViewLocal(view, from.PlaneToWorld(x, y));
    out.AddPoint(p.x, p.y);
    if (depthMin != nullptr) {
      *depthMin = std::min(*depthMin, p.z);
      *depthMax = std::max(*depthMax, p.z);
    }
  });
  if (out.vertices.empty()) return false;
  out.CloseContour();
  return out.Finish();
}

// The section that the long faces 0 to 3 cut out of the plane, in a system on the
// plane: origin where the body axis meets it, x along its line with the bottom
// plane. False for a plane parallel to the axis or to the bottom face.
bool CutSection(const CFramePlankBody& body, const PlaneEq& cut, CPlanePoly& section, CklgeoPoly& quad) {
  FrameVec origin;
  if (!IntersectSectorPlane(&origin, Sector3D{body.frame.S, body.frame.E}, cut)) return false;
  Sector3D line;
  FrameVec x;
  if (!IntersectPlanes(cut, body.faces[2].plane, &line, &x)) return false;
  FrameVec y;
  if (CrossProduct3D(x, cut.Normal(), &y, true) < kShortTrace) return false;
  section.SetFrame(cut, x, y, origin);
  const PlaneEq planes[4] = {body.faces[0].plane, body.faces[1].plane, body.faces[2].plane, body.faces[3].plane};
  CklgeoPoly clipped;
  // The section has no outline of its own to clip by: the quadrilateral alone counts.
  section.QuadFromPlanes(planes, &quad, &clipped);
  return quad.IsFinished();
}

}  // namespace

bool ClipFaceByCutPlanes(const CPlanePoly& face, const std::vector<PlaneEq>& planes, CklgeoPoly& out) {
  out.Assign(face.outline);
  for (const PlaneEq& e : planes) {
    double x1, y1, x2, y2;
    if (face.IntersectPlane(e, &x1, &y1, &x2, &y2) != 2) continue;
    const double traceLength = std::hypot(x2 - x1, y2 - y1);
    if (traceLength <= kShortTrace) continue;
    FrameVec n = e.Normal();
    face.DirToLocal(&n);
    const double nLength = std::hypot(n.x, n.y);
    if (nLength < kShortTrace) continue;
    const double nx = n.x / nLength, ny = n.y / nLength;
    const double dx = (x2 - x1) / traceLength, dy = (y2 - y1) / traceLength;
    // The removed side: which of the trace's two normals the plane's normal is.
    double sx, sy;
    if (std::fabs(nx + dy) + std::fabs(ny - dx) <= kNormalMatch) {
      sx = -dy;
      sy = dx;
    } else if (std::fabs(nx - dy) + std::fabs(ny + dx) <= kNormalMatch) {
      sx = dy;
      sy = -dx;
    } else {
      continue;
    }
    double alongMin = 1e100, alongMax = -1e100, beyond = -1e100;
    ForOuterVertices(out, [&](double x, double y) {
      const double along = (x - x1) * dx + (y - y1) * dy;
      alongMin = std::min(alongMin, along);
      alongMax = std::max(alongMax, along);
      beyond = std::max(beyond, (x - x1) * sx + (y - y1) * sy);
    });
    if (beyond <= kBeyondTrace) continue;
    const double a0 = alongMin - kCutReach, a1 = alongMax + kCutReach, reach = beyond + kCutReach;
    CklgeoPoly rect;
    rect.AddPoint(x1 + dx * a0, y1 + dy * a0);
    rect.AddPoint(x1 + dx * a1, y1 + dy * a1);
    rect.AddPoint(x1 + dx * a1 + sx * reach, y1 + dy * a1 + sy * reach);
    rect.AddPoint(x1 + dx * a0 + sx * reach, y1 + dy * a0 + sy * reach);
    rect.CloseContour();
    if (!rect.Finish()) continue;
    CklgeoPolyResultList pieces;
    Int16 error = 0;
    CklgeoPoly::Difference(out, rect, pieces, error, nullptr, true);
    if (error == KLGEO_ERR_NOTHINGLEFT || pieces.empty()) return false;
    // A cut that would split the face leaves it whole.
    if (pieces.size() == 1) out.Assign(pieces[0]);
  }
  return true;
}

bool CFramePlankBody::GetFaceOutline(const CPlanePoly& view, CklgeoPoly& outline, bool useEndCuts,
                                     std::vector<PlaneEq>* cutPlanes, std::vector<int>* cutEnds, double* depthMin,
                                     double* depthMax) const {
  double dMin = 1e100, dMax = -1e100;
  std::vector<PlaneEq> planes;
  if (useEndCuts) {
    std::vector<CFrameEndCut> cuts;
    GetBodySource().GetEndCuts(*this, cuts);
    for (const CFrameEndCut& cut : cuts) {
      if (cut.end != -1 && cut.end != 1) continue;
      planes.push_back(cut.plane);
      if (cutEnds != nullptr) cutEnds->push_back(cut.end);
    }
  }
  if (cutPlanes != nullptr) cutPlanes->insert(cutPlanes->end(), planes.begin(), planes.end());

  const FrameVec viewNormal = view.Normal();
  CklgeoPolyList pieces;
  CklgeoPoly clipped, projected;
  for (const CPlanePoly& face : faces) {
    if (std::fabs(face.Normal().Dot(viewNormal)) < kEdgeOn) continue;
    const CklgeoPoly* source = &face.outline;
    if (!planes.empty()) {
      if (!ClipFaceByCutPlanes(face, planes, clipped)) continue;
      source = &clipped;
    }
    if (ProjectContour(face, *source, view, projected, &dMin, &dMax)) pieces.AddMerged(projected);
  }
  for (const PlaneEq& cut : planes) {
    CPlanePoly section;
    CklgeoPoly quad;
    if (CutSection(*this, cut, section, quad) && ProjectContour(section, quad, view, projected, nullptr, nullptr))
      pieces.AddMerged(projected);
  }
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                              [](const CklgeoPoly& p) {
                                KlgeoBox box;
                                p.GetVertexBounds(box);
                                return box.xMax - box.xMin < kSliver || box.yMax - box.yMin < kSliver;
                              }),
               pieces.end());

  if (depthMin != nullptr) *depthMin = dMin;
  if (depthMax != nullptr) *depthMax = dMax;
  if (pieces.size() != 1) return false;
  outline.Assign(pieces[0]);
  return true;
}
