// Groove planes: the face pair of a target that an operator passes through, the
// four edges of a groove between them and the groove machining they describe.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Core/PlankFace.hpp"
#include "GSRoot/RealMath.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/BodyIntersect.hpp"

int EvalGrooveEdge(const FrameVec& p1, const FrameVec& p2, const FrameVec& q1, const FrameVec& q2, const FrameVec& up,
                   const CFramePlankBody& target, const CFramePlankBody& operatorBox) {
  FrameVec along = p2 - p1;
  const double length = along.Length();
  if (length < 0.0001) return 0;
  along = along * (1 / length);
  const double y1 = (q1 - p1).Dot(up), y2 = (q2 - p1).Dot(up);
  if (y1 < 0.0001 && y2 < 0.0001) return y1 > -0.0001 || y2 > -0.0001 ? 1 : 0;

  // The plane through the edge square to the operator face: x along the edge,
  // y towards the target.
  CPlanePoly slice;
  const FrameVec normal = along.Cross(up);
  PlaneEq e{normal.x, normal.y, normal.z, -normal.Dot(p1)};
  slice.SetFrame(e, along, up, p1);
  std::vector<FrameVec> corners;
  constexpr double eps = 0.00001;
  if (y1 > eps && y2 < -eps) {
    const double t = y1 / (y1 - y2);
    corners = {p1, p1 + (p2 - p1) * t, q1};
  } else if (y2 > eps && y1 < -eps) {
    const double t = y1 / (y1 - y2);
    corners = {p1 + (p2 - p1) * t, p2, q2};
  } else {
    corners = {p1, p2, q2, q1};
  }
  CklgeoPoly region;
  for (const FrameVec& c : corners) {
    double x = 0, y = 0;
    slice.WorldToPlane(c, &x, &y);
    region.AddPoint(x, y);
  }
  region.CloseContour();
  if (!region.Finish()) return 0;

  CklgeoPoly targetSection, operatorSection;
  if (!GetSectionOnFace(target, slice, targetSection)) return 2;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  CklgeoPoly::Intersection(region, targetSection, pieces, error, nullptr, true);
  if (pieces.size() != 1) return 2;
  if (!GetSectionOnFace(operatorBox, slice, operatorSection)) return 2;
  // Inside when nothing of the region is left outside the operator's section.
  CklgeoPolyResultList outside;
  if (!CklgeoPoly::Difference(pieces[0], operatorSection, outside, error, nullptr, true))
    return error == KLGEO_ERR_NOTHINGLEFT ? 2 : 0;
  double area = 0;
  for (size_t i = 0; i < outside.size(); ++i) {
    double a = 0;
    outside[i].GetArea(a);
    area += std::abs(a);
  }
  return area < 1e-9 ? 2 : 0;
}

namespace {

// The edges of a groove candidate: the operator face's corners, their feet on
// the target face and the directions towards the target from the two edges.
struct GroEdges {
  FrameVec pA, pB, pC, pD, qA, qB, qC, qD, upA, upC;
};

// A groove candidate's geometry, all but whether its edges lie in the target;
// false when the faces do not face each other or a corner misses the target plane.
bool GroPlanesGeometry(const CFramePlankBody& target, int targetFace, const CPlanePoly& opFace, CFrameGroPlanes& out,
                       GroEdges& e) {
  if (targetFace < 0 || targetFace > 5) throw std::out_of_range("FindGroPlanesX");
  const CPlanePoly& face = target.faces[targetFace];
  const FrameVec nF = face.Normal(), nP = opFace.Normal();
  if (nF.Dot(nP) > -0.00015230484360873042) return false;

  out.targetFace = targetFace;
  out.width = opFace.height;
  const double w = opFace.width, h = opFace.height;
  // Corner (x, y) of the operator face, its foot on the target plane along the
  // inward normal, the depth along that line and the foot in face coordinates.
  const auto project = [&](double x, double y, FrameVec& corner, FrameVec& foot, double& depth, double& fx,
                           double& fy) {
    corner = opFace.PlaneToWorld(x, y);
    if (!IntersectRayPlane(corner, face.plane, nP * -1.0, &foot)) return false;
    depth = (foot - corner).Dot(nP * -1.0);
    face.WorldToPlane(foot, &fx, &fy);
    return true;
  };
  if (!project(0, 0, e.pA, e.qA, out.depthA, out.ax, out.ay) ||
      !project(w, 0, e.pB, e.qB, out.depthB, out.bx, out.by) ||
      !project(0, h, e.pC, e.qC, out.depthC, out.cx, out.cy) || !project(w, h, e.pD, e.qD, out.depthD, out.dx, out.dy))
    return false;
  e.upA = out.depthA < 0 ? nP : nP * -1.0;
  e.upC = out.depthC < 0 ? nP : nP * -1.0;

  FrameVec yDir = opFace.YDir();
  out.tilt = GS::HalfPi - std::acos(std::clamp(yDir.Dot(nF), -1.0, 1.0));
  face.DirToLocal(&yDir);
  const double ex = out.bx - out.ax, ey = out.by - out.ay;
  out.rightSide = ex * yDir.y - ey * yDir.x < 0;
  return true;
}

// Whether a candidate's edges make a groove: one edge at 2 and the other above 0.
bool GroEdgesInTarget(const GroEdges& e, const CFramePlankBody& target, const CFramePlankBody& operatorBox) {
  const int first = EvalGrooveEdge(e.pA, e.pB, e.qA, e.qB, e.upA, target, operatorBox);
  // Without the first, the second cannot make it.
  const int second = first > 0 ? EvalGrooveEdge(e.pC, e.pD, e.qC, e.qD, e.upC, target, operatorBox) : 0;
  return (first == 2 && second > 0) || (second == 2 && first > 0);
}

}  // namespace

bool FindGroPlanesX(const CFramePlankBody& target, int targetFace, const CFramePlankBody& operatorBox,
                    const CPlanePoly& opFace, CFrameGroPlanes& out) {
  GroEdges edges;
  return GroPlanesGeometry(target, targetFace, opFace, out, edges) && GroEdgesInTarget(edges, target, operatorBox);
}

bool FillGrooveFromGroPlanes(const CFrameGroPlanes& g, const CFramePlankBody& target, CFrameMcGroove& groove) {
  constexpr double kDegrees = 57.29577951308232;
  CFrameMcGroove::SParams p;
  p.x1 = g.ax, p.y1 = g.ay, p.x2 = g.bx, p.y2 = g.by;
  p.depth = g.depthA;
  p.width = g.width;
  p.crossAngle = g.tilt * kDegrees;
  p.lenAngle = g.slope * kDegrees;
  p.side = FaceIfSide(IndexToSide(g.targetFace));
  if (g.rightSide) p.SwapEnds();
  p.WriteTo(groove);
  groove.par[8] = p.side ? SideOf(*p.side) : 0;
  CFrameMcList list(target.plank);
  CFrameMcFitContext fit(list);
  groove.FitsInPlank(target, fit);
  return true;
}

bool FindGroovePair(const CFrameBodyIntersection& records, const CFramePlankBody& operatorBody,
                    const CFramePlankBody& target, int& face, int& opposite, CFrameEndPlaneHit* endPlanes,
                    unsigned skipMask) {
  const auto skipped = [skipMask](int i) { return (skipMask & (1u << i)) != 0; };
  int counted = 0, lastCounted = -1;
  for (int i = 0; i < 6; ++i) {
    if (skipped(i)) continue;
    CklgeoPoly section;
    if (!GetSectionOnFace(operatorBody, target.faces[i], section)) continue;
    if (!CklgeoPoly::Overlaps(section, target.faces[i].outline)) continue;
    ++counted;
    lastCounted = i;
  }

  if (endPlanes != nullptr) {
    endPlanes[0] = CFrameEndPlaneHit{};
    endPlanes[1] = CFrameEndPlaneHit{};
    const CFramePlankFrame& of = operatorBody.frame;
    CPlanePoly middle;
    const FrameVec origin = of.S - of.X * 50.0;
    middle.SetRect({of.Y.x, of.Y.y, of.Y.z, -of.Y.Dot(of.S)}, of.X, of.Z, origin, of.L + 100, of.H);
    Sector3D axis;
    axis.c1 = of.S;
    axis.c2 = of.E;
    for (int i = 0; i < 6; ++i) {
      if (skipped(i)) continue;
      CPlanePoly f = target.faces[i];
      if (i >= 4) target.GetEndCutFace(i == 4, f);
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (f.IntersectPlanePoly(middle, &x1, &y1, &x2, &y2) != 2) continue;
      CFrameEndPlaneHit& rec = endPlanes[i == 5 ? 1 : 0];
      rec.plane = f.plane;
      Vec3D point;
      rec.hit = IntersectSectorPlane(&point, axis, f.plane);
      rec.point = rec.hit ? point : FrameVec{};
      rec.distance = rec.hit ? (point - of.S).Dot(of.X) : 0;
    }
  }

  static constexpr int kPairs[3][2] = {{1, 3}, {0, 2}, {4, 5}};
  int chosen = -1;
  for (int p = 0; p < 3 && chosen < 0; ++p) {
    const int a = kPairs[p][0], b = kPairs[p][1];
    if (counted == 1) {
      if (lastCounted == a || lastCounted == b) chosen = p;
    } else if (!skipped(a) && (records.faces[a].contact.IsFinished() || records.faces[b].contact.IsFinished())) {
      chosen = p;
    }
  }
  if (chosen < 0) return false;
  face = kPairs[chosen][0];
  opposite = kPairs[chosen][1];
  if (records.faces[opposite].distance < records.faces[face].distance) std::swap(face, opposite);
  return true;
}

bool SearchGroovePlanes(const CFramePlankBody& target, const CFramePlankBody& operatorBox,
                        const CFrameGroSearchOptions& options, double maxDepth, CFrameGroPlanes& best) {
  best = CFrameGroPlanes{};
  bool found = false;
  const auto search = [&](int targetFilter) {
    for (int i = 0; i < 6; ++i) {
      if (targetFilter > 0 && i != targetFilter - 1) continue;
      if (options.longFacesOnly && i > 3) continue;
      for (int j = 0; j < 6; ++j) {
        if (options.operatorFace > 0 && j != options.operatorFace - 1) continue;
        CPlanePoly face = operatorBox.faces[j];
        for (int turn = 0; turn < 2; ++turn) {
          if (turn == 1 && !face.Rotate90()) break;
          CFrameGroPlanes cand;
          GroEdges edges;
          if (!GroPlanesGeometry(target, i, face, cand, edges)) continue;
          cand.operatorFace = j;
          cand.turned = turn == 1;
          // Judged on its geometry first: the costly look at its edges only for a
          // candidate that would take the best's place.
          if (!IsBetterGroPlanes(cand, best, target, targetFilter, maxDepth)) continue;
          if (!GroEdgesInTarget(edges, target, operatorBox)) continue;
          best = cand;
          found = true;
        }
      }
    }
  };
  search(options.targetFace);
  if (options.retry && options.targetFace > 0 && !best.through && !options.noRetry) search(0);
  return found;
}
