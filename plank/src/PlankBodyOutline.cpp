// Plank body: the outline of the whole body seen along a plane, with the faces
// clipped by the plank's end cuts and the cut sections added.
//
// Every piece goes through the polygon library's booleans: a face is clipped by
// subtracting a rectangle beyond each cut, and the projected faces are merged into
// one list, so a body seen along any plane comes out as the union of what it shows.
// Two pre-tests spare booleans whose answer is known (each boolean is the cost of
// an outline): a projected face equal to a piece already merged is not merged again,
// and a face with the same outline and the same cut traces as one clipped before
// takes its result.
#include <algorithm>
#include <cmath>

#include "Plank/BodySource.hpp"
#include "Plank/PlankBody.hpp"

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

// Vertices closer than this are the same vertex for the merge's pre-test: far below
// the polygon tolerance, so only rounding noise of the projection is absorbed.
constexpr double kSameVertex = 1e-9;

// The same straight edges in the same order: the union of the two is either.
bool SameStraightOutline(const CklgeoPoly& a, const CklgeoPoly& b) {
  if (a.vertices.size() != b.vertices.size()) return false;
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    const CklgeoVertex& u = a.vertices[i];
    const CklgeoVertex& v = b.vertices[i];
    if (u.status != v.status || (u.status & PGEdgeArc) != 0) return false;
    if (std::fabs(u.x - v.x) > kSameVertex || std::fabs(u.y - v.y) > kSameVertex) return false;
  }
  return true;
}

// Merges the piece into the list. A piece equal to one already there (the top and
// bottom of a plank seen from above) adds nothing, without a union.
void Merge(CklgeoPolyList& pieces, const CklgeoPoly& piece) {
  for (const CklgeoPoly& p : pieces)
    if (SameStraightOutline(p, piece)) return;
  pieces.AddMerged(piece);
}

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

namespace {

// Where one cut crosses a face and which side of the crossing it removes, in the
// face's coordinates: the trace from (x1, y1) along the unit (dx, dy), the unit
// normal (sx, sy) towards the removed side.
struct CutTrace {
  double x1, y1, dx, dy, sx, sy;
};

// The traces of the cuts that cross the face, in order; a cut whose trace misses
// the face, is too short or tells no side has none.
void TraceCuts(const CPlanePoly& face, const std::vector<PlaneEq>& planes, std::vector<CutTrace>& traces) {
  traces.clear();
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
    // Kept in one form whatever way the face's normal runs: the direction a quarter
    // turn clockwise from the side, from the foot of the face's origin.
    const double ux = sy, uy = -sx;
    const double t = x1 * ux + y1 * uy;
    traces.push_back({x1 - t * ux, y1 - t * uy, ux, uy, sx, sy});
  }
}

bool SameTraces(const std::vector<CutTrace>& a, const std::vector<CutTrace>& b) {
  if (a.size() != b.size()) return false;
  auto near = [](double u, double v) { return std::fabs(u - v) <= kSameVertex; };
  for (size_t i = 0; i < a.size(); ++i) {
    const CutTrace& u = a[i];
    const CutTrace& v = b[i];
    if (!near(u.x1, v.x1) || !near(u.y1, v.y1) || !near(u.dx, v.dx) || !near(u.dy, v.dy) || !near(u.sx, v.sx) ||
        !near(u.sy, v.sy))
      return false;
  }
  return true;
}

// Subtracts from the outline, trace by trace, a rectangle over the removed side
// reaching kCutReach past the outline. False when a cut takes all of it; a cut
// that would split it leaves it whole.
bool ApplyCuts(const std::vector<CutTrace>& traces, CklgeoPoly& out) {
  for (const CutTrace& t : traces) {
    double alongMin = 1e100, alongMax = -1e100, beyond = -1e100;
    ForOuterVertices(out, [&](double x, double y) {
      const double along = (x - t.x1) * t.dx + (y - t.y1) * t.dy;
      alongMin = std::min(alongMin, along);
      alongMax = std::max(alongMax, along);
      beyond = std::max(beyond, (x - t.x1) * t.sx + (y - t.y1) * t.sy);
    });
    if (beyond <= kBeyondTrace) continue;
    const double a0 = alongMin - kCutReach, a1 = alongMax + kCutReach, reach = beyond + kCutReach;
    CklgeoPoly rect;
    rect.AddPoint(t.x1 + t.dx * a0, t.y1 + t.dy * a0);
    rect.AddPoint(t.x1 + t.dx * a1, t.y1 + t.dy * a1);
    rect.AddPoint(t.x1 + t.dx * a1 + t.sx * reach, t.y1 + t.dy * a1 + t.sy * reach);
    rect.AddPoint(t.x1 + t.dx * a0 + t.sx * reach, t.y1 + t.dy * a0 + t.sy * reach);
    rect.CloseContour();
    if (!rect.Finish()) continue;
    CklgeoPolyResultList pieces;
    Int16 error = 0;
    CklgeoPoly::Difference(out, rect, pieces, error, nullptr, true);
    if (error == KLGEO_ERR_NOTHINGLEFT || pieces.empty()) return false;
    if (pieces.size() == 1) out.Assign(pieces[0]);
  }
  return true;
}

// A face clipped by the cuts, kept so that a face of the same outline and traces
// (the top and bottom under upright cuts) takes the result without the booleans.
struct ClippedFace {
  const CklgeoPoly* outline;
  std::vector<CutTrace> traces;
  bool kept;
  CklgeoPoly result;
};

}  // namespace

bool ClipFaceByCutPlanes(const CPlanePoly& face, const std::vector<PlaneEq>& planes, CklgeoPoly& out) {
  std::vector<CutTrace> traces;
  TraceCuts(face, planes, traces);
  out.Assign(face.outline);
  return ApplyCuts(traces, out);
}

bool CFramePlankBody::GetFaceOutline(const CPlanePoly& view, CklgeoPoly& outline, bool useEndCuts,
                                     std::vector<PlaneEq>* cutPlanes, std::vector<int>* cutEnds, double* depthMin,
                                     double* depthMax) const {
  double dMin = 1e100, dMax = -1e100;
  std::vector<PlaneEq> planes;
  if (cutEnds != nullptr) cutEnds->clear();
  if (useEndCuts) {
    std::vector<CFrameEndCut> cuts;
    GetPlainEndCuts(*this, cuts);
    for (const CFrameEndCut& cut : cuts) {
      planes.push_back(cut.plane);
      if (cutEnds != nullptr) cutEnds->push_back(cut.end);
    }
  }
  if (cutPlanes != nullptr) *cutPlanes = planes;

  const FrameVec viewNormal = view.Normal();
  CklgeoPolyList pieces;
  CklgeoPoly projected;
  std::vector<ClippedFace> clipped;
  clipped.reserve(6);
  for (const CPlanePoly& face : faces) {
    if (std::fabs(face.Normal().Dot(viewNormal)) < kEdgeOn) continue;
    const CklgeoPoly* source = &face.outline;
    if (!planes.empty()) {
      ClippedFace c{&face.outline, {}, false, {}};
      TraceCuts(face, planes, c.traces);
      const ClippedFace* same = nullptr;
      for (const ClippedFace& earlier : clipped)
        if (SameStraightOutline(*earlier.outline, face.outline) && SameTraces(earlier.traces, c.traces))
          same = &earlier;
      if (same != nullptr) {
        c.kept = same->kept;
        c.result = same->result;
      } else {
        c.result.Assign(face.outline);
        c.kept = ApplyCuts(c.traces, c.result);
      }
      clipped.push_back(std::move(c));
      if (!clipped.back().kept) continue;
      source = &clipped.back().result;
    }
    if (ProjectContour(face, *source, view, projected, &dMin, &dMax)) Merge(pieces, projected);
  }
  for (const PlaneEq& cut : planes) {
    CPlanePoly section;
    CklgeoPoly quad;
    if (CutSection(*this, cut, section, quad) && ProjectContour(section, quad, view, projected, nullptr, nullptr))
      Merge(pieces, projected);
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
