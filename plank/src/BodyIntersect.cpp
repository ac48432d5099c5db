#include "Plank/BodyIntersect.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"

namespace {

// A range that stays unset until the first value widens it.
struct Range {
  double min = std::numeric_limits<double>::max();
  double max = -std::numeric_limits<double>::max();
  bool IsSet() const { return min <= max; }
  void Add(double v) {
    min = std::min(min, v);
    max = std::max(max, v);
  }
};

// Cuts `poly` (in the face's coordinates) by the six face planes of `other`,
// keeping what lies behind each; false when nothing is left.
bool KeepBehindBody(const CPlanePoly& face, CklgeoPoly& poly, const CFramePlankBody& other, bool parallelCounts) {
  for (const CPlanePoly& cut : other.faces) {
    if (!face.CutPolyByPlane(&poly, cut.plane, true, parallelCounts)) return false;
  }
  return true;
}

bool ValidNormal(const PlaneEq& e) { return std::abs(e.a) + std::abs(e.b) + std::abs(e.c) > 0.5; }

}  // namespace

int ClassifyOverlap(CFramePlankBody& body, const CFramePlankBody& other, double depth) {
  const CFramePlankFrame frame = body.frame;
  Range length, width, height;
  bool overlap = false;
  for (int i = 0; i < 6; ++i) {
    const CPlanePoly& face = body.faces[i];
    CklgeoPoly piece = face.outline;
    if (!KeepBehindBody(face, piece, other, false)) continue;
    overlap = true;
    KlgeoBox box;
    piece.GetVertexBounds(box);
    if (i == 0 || i == 2) {
      length.Add(box.xMin), length.Add(box.xMax);
      width.Add(box.yMin), width.Add(box.yMax);
    } else if (i == 1 || i == 3) {
      length.Add(box.xMin), length.Add(box.xMax);
      height.Add(box.yMin), height.Add(box.yMax);
    } else {
      width.Add(frame.W - box.xMax), width.Add(frame.W - box.xMin);
      height.Add(box.yMin), height.Add(box.yMax);
    }
    // The face's own level belongs to the overlap only when the face survives
    // with the planes parallel to it counting. Those cuts are the ones just made
    // save that a parallel plane with the face in front of it empties the face:
    // only that is asked.
    if (std::any_of(std::begin(other.faces), std::end(other.faces),
                    [&](const CPlanePoly& cut) { return face.ParallelCutClears(cut.plane, true); }))
      continue;
    switch (i) {
      case 0:
        height.Add(frame.H);
        break;
      case 1:
        width.Add(0);
        break;
      case 2:
        height.Add(0);
        break;
      case 3:
        width.Add(frame.W);
        break;
      case 4:
        length.Add(0);
        break;
      default:
        length.Add(frame.L);
        break;
    }
  }
  if (!overlap) return 0;

  CFramePlankBodyOffsets offsets;
  if (length.IsSet()) {
    offsets.beginExtension = -length.min;
    offsets.endExtension = length.max - frame.L;
  }
  if (width.IsSet()) {
    offsets.right = -width.min;
    offsets.left = width.max - frame.W;
  }
  if (height.IsSet()) {
    offsets.bottom = -height.min;
    offsets.top = height.max - frame.H;
  }
  if (frame.L + offsets.beginExtension + offsets.endExtension < kMinBodySize) return 0;
  if (!body.BuildFaces(frame, offsets)) return 0;

  // `other` must reach inside past both faces of every opposite pair.
  double reach[6];
  for (int i = 0; i < 6; ++i) {
    double min = 0;
    other.GetPlaneDistRange(body.faces[i].plane, min, reach[i]);
    if (min > -0.0001) return 0;
  }
  int within = 0;
  for (double m : reach) {
    if (depth > m) ++within;
  }
  if (within == 0) return 1;
  return within == 6 ? 3 : 2;
}

bool Intersect(const CFramePlankBody& body, const CFramePlankBody& other, CFrameBodyIntersection& out) {
  out = CFrameBodyIntersection{};
  PlaneEq sides[4];
  for (int i = 0; i < 4; ++i) {
    sides[i] = body.faces[i].plane;
    if (!ValidNormal(sides[i])) return false;
  }
  const CFramePlankFrame& frame = body.frame;
  Sector3D axis;
  axis.c1 = frame.S;
  axis.c2 = frame.E;
  bool crossesWithin = false;
  for (int i = 0; i < 6; ++i) {
    const CPlanePoly& face = other.faces[i];
    if (!ValidNormal(face.plane)) continue;
    CFrameFaceIntersection& rec = out.faces[i];
    face.QuadFromPlanes(sides, &rec.quad, &rec.contact);
    const bool hasQuad = rec.quad.IsFinished();
    const bool hasContact = rec.contact.IsFinished();
    if (!hasQuad) rec.contact.Clear();
    rec.crossing = hasQuad;
    if (hasQuad && !hasContact) {
      if (i >= 4) {
        rec.crossing = false;
      } else {
        KlgeoBox qb, fb;
        rec.quad.GetVertexBounds(qb);
        face.outline.GetVertexBounds(fb);
        const double top = face.height > 0 ? face.height : fb.yMax;
        rec.crossing = qb.yMax > -0.0001 && qb.yMin < top + 0.0001;
      }
    }
    Vec3D point;
    rec.hit = IntersectSectorPlane(&point, axis, face.plane);
    if (rec.hit) {
      rec.point = point;
      rec.distance = (point - frame.S).Dot(frame.X);
      if (rec.distance > -0.001 && rec.distance < frame.L + 0.001) crossesWithin = true;
    }
    if (rec.contact.IsFinished()) ++out.touching;
    if (rec.crossing) ++out.crossing;
  }
  return crossesWithin && out.touching > 0;
}

namespace {

using Points2D = std::vector<std::pair<double, double>>;

// The section as one closed contour, counter-clockwise: a convex outline given
// that way is regular as it stands, while a clockwise one would be turned by the
// polygon library's full regularisation, the bulk of a groove search's time.
bool FinishSection(Points2D& points, CklgeoPoly& out) {
  double area2 = 0;
  for (std::size_t i = 0, n = points.size(); i < n; ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % n];
    area2 += a.first * b.second - b.first * a.second;
  }
  if (area2 < 0) std::reverse(points.begin(), points.end());
  out.Clear();
  for (const auto& p : points) out.AddPoint(p.first, p.second);
  out.CloseContour();
  return out.Finish();
}

// The face's first contour mapped into the plane vertex by vertex.
bool ProjectFaceSection(const CPlanePoly& plane, const CPlanePoly& face, CklgeoPoly& out) {
  Points2D points;
  for (const CklgeoVertex& v : face.outline.vertices) {
    if (v.status & PGEdgeSentinel) break;
    double x = v.x, y = v.y;
    if (!plane.MapPointFrom(face, &x, &y, false)) return false;
    points.emplace_back(x, y);
    if (v.status & PGEdgeContourEnd) break;
  }
  if (points.empty()) return false;
  return FinishSection(points, out);
}

// Whether the face lies wholly on one side of the plane, farther than twice the
// tolerance a crossing is looked for with: it neither crosses the plane nor
// lies in it, and the crossing need not be computed.
bool FaceMissesPlane(const CPlanePoly& face, const PlaneEq& plane) {
  constexpr double kClear = 0.001;
  bool above = false, below = false;
  for (const CklgeoVertex& v : face.outline.vertices) {
    if (v.status & PGEdgeSentinel) break;
    const double d = plane.SignedDistance(face.PlaneToWorld(v.x, v.y));
    if (d > kClear)
      above = true;
    else if (d < -kClear)
      below = true;
    else
      return false;
    if (above && below) return false;
  }
  return above != below;
}

}  // namespace

bool GetSectionOnFace(const CFramePlankBody& body, const CPlanePoly& plane, CklgeoPoly& out) {
  struct Seg {
    double x1, y1, x2, y2;
  };
  out.Clear();
  // A face in the plane is the section: the first one, in the faces' order. A
  // face parallel to the plane (as the crossing finds it) has no crossing.
  const auto parallel = [&plane](const CPlanePoly& face) {
    const Vec3D c = face.plane.Normal().Cross(plane.plane.Normal());
    return std::abs(c.x) + std::abs(c.y) + std::abs(c.z) < kSpaceVectorEps;
  };
  for (const CPlanePoly& face : body.faces) {
    if (!parallel(face) || std::abs(plane.plane.SignedDistance(face.Origin())) >= 0.0005) continue;
    CklgeoPoly section;
    if (!ProjectFaceSection(plane, face, section)) return false;
    out = section;
    return true;
  }
  std::vector<Seg> segs;
  for (const CPlanePoly& face : body.faces) {
    if (parallel(face) || FaceMissesPlane(face, plane.plane)) continue;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const int met = face.IntersectPlane(plane.plane, &x1, &y1, &x2, &y2);
    if (met != 2) continue;
    Seg s{};
    plane.WorldToPlane(face.PlaneToWorld(x1, y1), &s.x1, &s.y1);
    plane.WorldToPlane(face.PlaneToWorld(x2, y2), &s.x2, &s.y2);
    if (std::abs(s.x2 - s.x1) + std::abs(s.y2 - s.y1) < 0.0001) continue;
    segs.push_back(s);
  }
  if (segs.empty()) return false;

  // Chain the segments end to end, starting with the last one.
  const auto near = [](double ax, double ay, double bx, double by) {
    return std::abs(ax - bx) + std::abs(ay - by) < 0.0001;
  };
  std::vector<Seg> rest(segs.begin(), segs.end() - 1);
  double firstX = segs.back().x1, firstY = segs.back().y1;
  double curX = segs.back().x2, curY = segs.back().y2;
  std::vector<std::pair<double, double>> points{{firstX, firstY}, {curX, curY}};
  while (!rest.empty()) {
    auto it = rest.begin();
    for (; it != rest.end(); ++it) {
      if (near(it->x1, it->y1, curX, curY)) {
        curX = it->x2, curY = it->y2;
        break;
      }
      if (near(it->x2, it->y2, curX, curY)) {
        curX = it->x1, curY = it->y1;
        break;
      }
    }
    if (it == rest.end()) return false;
    rest.erase(it);
    points.emplace_back(curX, curY);
  }
  if (!near(curX, curY, firstX, firstY)) return false;
  points.pop_back();
  if (points.size() < 3) return false;
  return FinishSection(points, out);
}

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
  p.side = g.targetFace + 1;
  if (g.rightSide) p.SwapEnds();
  p.WriteTo(groove);
  groove.par[8] = p.side;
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

namespace {

KlgeoBox BoundsOf(const CklgeoPoly& poly) {
  KlgeoBox box;
  poly.GetVertexBounds(box);
  return box;
}

// The pieces of a face left outside the quad, in exact order along the face
// (left edge, then right edge), so that equal keys never depend on tolerance.
bool PiecesBesideQuad(const CPlanePoly& face, const CklgeoPoly& quad, std::vector<CklgeoPoly>& pieces) {
  pieces.clear();
  CklgeoPolyResultList list;
  Int16 error = 0;
  if (!CklgeoPoly::Difference(face.outline, quad, list, error, nullptr, true)) return false;
  for (size_t i = 0; i < list.size(); ++i) pieces.push_back(list[i]);
  std::sort(pieces.begin(), pieces.end(), [](const CklgeoPoly& a, const CklgeoPoly& b) {
    const KlgeoBox ba = BoundsOf(a), bb = BoundsOf(b);
    return ba.xMin != bb.xMin ? ba.xMin < bb.xMin : ba.xMax < bb.xMax;
  });
  return !pieces.empty();
}

// The shape of a piece's end (its xmin end, or its xmax end): 0 on the face's
// own end edge, else the number of its cut edges there (edges not on the face's
// long edges, on that half of the piece).
int EndShape(const CklgeoPoly& piece, const KlgeoBox& faceBox, bool atMin) {
  constexpr double eps = 0.0001;
  const KlgeoBox b = BoundsOf(piece);
  if (atMin ? std::abs(b.xMin - faceBox.xMin) < eps : std::abs(b.xMax - faceBox.xMax) < eps) return 0;
  std::vector<Seg2D> segs;
  piece.GetEdgeSegments(segs, false, true, nullptr, nullptr, false);
  const double centre = (b.xMin + b.xMax) / 2;
  int count = 0;
  for (const Seg2D& s : segs) {
    const bool onLong = (std::abs(s.y1 - faceBox.yMin) < eps && std::abs(s.y2 - faceBox.yMin) < eps) ||
                        (std::abs(s.y1 - faceBox.yMax) < eps && std::abs(s.y2 - faceBox.yMax) < eps);
    if (onLong) continue;
    const double mid = (s.x1 + s.x2) / 2;
    if (atMin ? mid < centre : mid > centre) ++count;
  }
  return count;
}

// The plane parallel to `face` through the vertex of the pieces nearest it
// from behind, so that the pieces stay behind the plane.
PlaneEq ParallelThroughPieces(const PlaneEq& face, const CPlanePoly& sideA, const CklgeoPoly& pieceA,
                              const CPlanePoly& sideB, const CklgeoPoly& pieceB) {
  double nearest = -std::numeric_limits<double>::max();
  const auto widen = [&](const CPlanePoly& side, const CklgeoPoly& piece) {
    std::vector<Seg2D> segs;
    piece.GetEdgeSegments(segs, false, true, nullptr, nullptr, false);
    for (const Seg2D& s : segs) nearest = std::max(nearest, face.SignedDistance(side.PlaneToWorld(s.x1, s.y1)));
  };
  widen(sideA, pieceA);
  widen(sideB, pieceB);
  PlaneEq out = face;
  out.d -= nearest;
  return out;
}

// Whether the extent of the box of the frame seen in the view's plane reaches
// over the given rectangle, short of it by `slack` at most on every side.
bool CoversBoxOf(const CPlanePoly& view, const CFramePlankFrame& f, const KlgeoBox& rect, double slack) {
  KlgeoBox seen;
  seen.xMin = seen.yMin = std::numeric_limits<double>::max();
  seen.xMax = seen.yMax = -std::numeric_limits<double>::max();
  for (double l : {0.0, f.L})
    for (double w : {-f.W / 2, f.W / 2})
      for (double h : {0.0, f.H}) {
        double x = 0, y = 0;
        view.WorldToPlane(f.S + f.X * l + f.Y * w + f.Z * h, &x, &y);
        seen.xMin = std::min(seen.xMin, x), seen.xMax = std::max(seen.xMax, x);
        seen.yMin = std::min(seen.yMin, y), seen.yMax = std::max(seen.yMax, y);
      }
  return rect.xMin >= seen.xMin - slack && rect.xMax <= seen.xMax + slack && rect.yMin >= seen.yMin - slack &&
         rect.yMax <= seen.yMax + slack;
}

// The points of the target's four long edge lines at position x along it.
std::vector<FrameVec> EdgeLinesAt(const CFramePlankFrame& f, double x) {
  const FrameVec p = f.S + f.X * x;
  const FrameVec half = f.Y * (f.W / 2), up = f.Z * f.H;
  return {p - half, p + half, p - half + up, p + half + up};
}

// The plane square to the target's axis at x, normal along +X (or −X).
PlaneEq SquarePlane(const CFramePlankFrame& f, double x, bool towardsEnd) {
  const FrameVec n = towardsEnd ? f.X : f.X * -1.0;
  const FrameVec p = f.S + f.X * x;
  return {n.x, n.y, n.z, -n.Dot(p)};
}

}  // namespace

bool FindBalkCutPlanes(const CFramePlankBody& givenTarget, CFramePlankBody& operatorBox,
                       const CFrameGroSearchOptions& options, CFrameBalkCutPlanes& out) {
  out = CFrameBalkCutPlanes{};
  CFrameBodyIntersection records;
  if (!Intersect(operatorBox, givenTarget, records)) return false;
  int a = -1, b = -1;
  if (!FindGroovePair(records, operatorBox, givenTarget, a, b, nullptr, 0)) return false;
  if (!records.faces[a].quad.IsFinished() || !records.faces[b].quad.IsFinished()) return false;
  out.faceA = a;
  out.faceB = b;
  if (a >= 4) return false;

  // Passing through the sides, the target is taken without its clearance at the
  // top and the bottom (the plank's side clearance) when it still meets the box.
  const CFramePlankBody* targetUsed = &givenTarget;
  CFramePlankBody shrunk;
  if ((a == 1 || a == 3) && givenTarget.plank != nullptr) {
    const double clearance = givenTarget.plank->GetSideClearance(1);
    CFramePlankBodyOffsets inset;
    inset.top = inset.bottom = clearance > 0.0011 ? -clearance : 0;
    CFrameBodyIntersection shrunkRecords;
    if ((inset.top != 0 || inset.bottom != 0) && shrunk.BuildFaces(givenTarget.frame, inset) &&
        Intersect(operatorBox, shrunk, shrunkRecords) && shrunkRecords.faces[a].quad.IsFinished() &&
        shrunkRecords.faces[b].quad.IsFinished()) {
      shrunk.plank = givenTarget.plank;
      targetUsed = &shrunk;
      records = shrunkRecords;
    }
  }
  const CFramePlankBody& target = *targetUsed;

  // The box, grown a little, must cover the whole end section of the target.
  CFramePlankBody grown = operatorBox;
  CFramePlankBodyOffsets g;
  g.top = g.bottom = g.left = g.right = g.beginExtension = g.endExtension = 0.001;
  if (!grown.BuildFaces(operatorBox.frame, g)) return false;
  CklgeoPoly seen, endSection;
  if (!target.faces[4].ProjectPolyFrom(target.faces[5], &endSection, false, false)) return false;
  // The end section is the target's W × H rectangle: reaching more than 1e-5
  // beyond the box's extent seen from the begin leaves more than 1e-9 of it
  // uncovered, whatever the box's outline.
  if (!CoversBoxOf(target.faces[4], grown.frame, BoundsOf(endSection), 1e-5)) return false;
  if (!grown.GetFaceOutline(target.faces[4], seen, false)) return false;
  {
    CklgeoPolyResultList rest;
    Int16 error = 0;
    if (CklgeoPoly::Difference(endSection, seen, rest, error, nullptr, true)) {
      double area = 0;
      for (size_t i = 0; i < rest.size(); ++i) {
        double ai = 0;
        rest[i].GetArea(ai);
        area += std::abs(ai);
      }
      if (area > 1e-9) return false;
    } else if (error != KLGEO_ERR_NOTHINGLEFT) {
      return false;
    }
  }

  const CPlanePoly& sideA = target.faces[a];
  const CPlanePoly& sideB = target.faces[b];
  std::vector<CklgeoPoly> piecesA, piecesB;
  if (!PiecesBesideQuad(sideA, records.faces[a].quad, piecesA) ||
      !PiecesBesideQuad(sideB, records.faces[b].quad, piecesB))
    return false;
  for (std::vector<CklgeoPoly>* pieces : {&piecesA, &piecesB}) {
    if (pieces->size() > 2) pieces->erase(pieces->begin() + 1, pieces->end() - 1);
    if (options.pieceSelection == -1) pieces->erase(pieces->begin(), pieces->end() - 1);
    if (options.pieceSelection == 1) pieces->erase(pieces->begin() + 1, pieces->end());
  }

  // The grown box's faces the target passes through, in the target's axis order.
  CFrameBodyIntersection through;
  Intersect(target, grown, through);
  int nearFace = -1, farFace = -1;
  if (!FindGroovePair(through, target, grown, nearFace, farFace, nullptr, 0)) return false;

  const KlgeoBox boxA = BoundsOf(sideA.outline), boxB = BoundsOf(sideB.outline);
  const CFramePlankFrame& tf = target.frame;
  // Growth of the box for square cuts: each box face that meets both faces
  // passed is pushed out to the farthest of the target's four edge lines at the
  // end the cut takes back (its start point for the begin, its end point for the
  // end), so that the box covers what the square cut leaves to it.
  double grow[6] = {0, 0, 0, 0, 0, 0};
  const auto growTo = [&](bool atBegin) {
    for (int f = 0; f < 6; ++f) {
      const CPlanePoly& boxFace = operatorBox.faces[f];
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (sideA.IntersectPlanePoly(boxFace, &x1, &y1, &x2, &y2) != 2 ||
          sideB.IntersectPlanePoly(boxFace, &x1, &y1, &x2, &y2) != 2)
        continue;
      double farthest = -std::numeric_limits<double>::max();
      for (const FrameVec& corner : EdgeLinesAt(tf, atBegin ? 0 : tf.L))
        farthest = std::max(farthest, boxFace.plane.SignedDistance(corner));
      if (farthest >= 0.0001) grow[f] = std::max(grow[f], farthest);
    }
  };
  const auto plane = [&](bool atMin, size_t index, int faceOfBox, bool towardsEnd, int& status, PlaneEq& eq,
                         const PlaneEq& ownFace) {
    const CklgeoPoly& pa = piecesA[index];
    const CklgeoPoly& pb = piecesB[index];
    const int shape = std::max(EndShape(pa, boxA, atMin), EndShape(pb, boxB, atMin));
    if (shape == 0) return;
    if (shape == 1) {
      eq = ParallelThroughPieces(grown.faces[faceOfBox].plane, sideA, pa, sideB, pb);
      status = 1;
      return;
    }
    const double x =
        atMin ? std::min(BoundsOf(pa).xMin, BoundsOf(pb).xMin) : std::max(BoundsOf(pa).xMax, BoundsOf(pb).xMax);
    eq = SquarePlane(tf, x, towardsEnd);
    if (ComparePlanes(eq, ownFace, 0.0001) == 1) return;
    status = 2;
    if (index == 0) growTo(!towardsEnd);
  };
  plane(true, 0, nearFace, false, out.beginStatus, out.begin, target.faces[4].plane);
  plane(false, 0, farFace, true, out.endStatus, out.end, target.faces[5].plane);
  const bool found = out.beginStatus > 0 || out.endStatus > 0;
  if (found && piecesA.size() >= 2 && piecesB.size() >= 2)
    plane(true, 1, nearFace, false, out.splitStatus, out.split, target.faces[4].plane);
  if (std::any_of(std::begin(grow), std::end(grow), [](double g) { return g > 0; })) {
    CFramePlankBodyOffsets o;
    o.top = grow[0];
    o.right = grow[1];
    o.bottom = grow[2];
    o.left = grow[3];
    o.beginExtension = grow[4];
    o.endExtension = grow[5];
    CFramePlankBody grownBox;
    if (grownBox.BuildFaces(operatorBox.frame, o)) {
      grownBox.plank = operatorBox.plank;
      operatorBox = grownBox;
    }
  }
  return found;
}

int FindOperatorGroove(const CFramePlankBody& target, const CFramePlankBody& operatorBody,
                       const CFrameGroSearchOptions& options, CFrameOperatorHit& hit) {
  hit = CFrameOperatorHit{};
  CFramePlankBody box = operatorBody;
  const int overlap = ClassifyOverlap(box, target, 0.0001);
  if (overlap == 0) return 0;
  const auto meetsLimit = [&options](const CFramePlankBody& body) {
    const API_Box3D b = body.GetBoundBox();
    return options.limit->IntersectsRect(b.xMin, b.yMin, b.xMax, b.yMax);
  };
  if (overlap == 3) return options.limit == nullptr || meetsLimit(target) ? 4 : 0;
  if (options.limit != nullptr && !meetsLimit(box)) return 0;

  CFrameBalkCutPlanes balk;
  if (FindBalkCutPlanes(target, box, options, balk) && options.pieceSelection == 0) {
    hit.balk = balk;
    return hit.balk.beginStatus > 1 || hit.balk.endStatus > 1 ? 2 : 3;
  }
  // A square balk cut's growth of the box stays for the groove search.
  const bool found = SearchGroovePlanes(target, box, options, GrooveMaxDepth(), hit.groove);
  if (options.pieceSelection == 0) hit.balk = balk;
  return found ? 1 : 0;
}

void CompleteGroPlanes(CFrameGroPlanes& g, const CFramePlankBody& target) {
  g.edgeLength = std::hypot(g.bx - g.ax, g.by - g.ay);
  const double rise = g.depthB - g.depthA;
  g.slope = 0;
  if (std::abs(rise) >= 0.0005 && g.edgeLength > 0) g.slope = std::asin(std::clamp(rise / g.edgeLength, -1.0, 1.0));
  g.outlineDistance = 0;
  g.through = false;
  if (g.targetFace < 0 || g.targetFace > 5) return;
  const CklgeoPoly& outline = target.faces[g.targetFace].outline;
  const double mx = (g.ax + g.bx) / 2, my = (g.ay + g.by) / 2;
  if (!outline.IsPointInside(mx, my, true)) g.outlineDistance = outline.DistToPoint(mx, my, true);
  KlgeoBox box;
  outline.GetVertexBounds(box);
  // An edge reaches across when it spans the face's box from one side to the
  // opposite one, along x or along y.
  const auto across = [&box](double x1, double y1, double x2, double y2) {
    constexpr double eps = 0.0001;
    const bool alongX = std::min(x1, x2) <= box.xMin + eps && std::max(x1, x2) >= box.xMax - eps;
    const bool alongY = std::min(y1, y2) <= box.yMin + eps && std::max(y1, y2) >= box.yMax - eps;
    return alongX || alongY;
  };
  g.through = across(g.ax, g.ay, g.bx, g.by) && across(g.cx, g.cy, g.dx, g.dy);
}

namespace {

constexpr double kAngleEps = 0.00001;
constexpr double kOneDegree = 0.017453292519943295;

double DepthSum(const CFrameGroPlanes& g) { return g.depthA + g.depthB + g.depthC + g.depthD; }
bool Flat(const CFrameGroPlanes& g) { return std::abs(g.tilt) <= kAngleEps && std::abs(g.slope) <= kAngleEps; }
bool TiltedEndFace(const CFrameGroPlanes& g) {
  return g.targetFace >= 4 && std::abs(g.tilt) > kAngleEps && std::abs(g.slope) > kAngleEps;
}
bool TooDeep(const CFrameGroPlanes& g, double limit) {
  return g.depthA > limit || g.depthB > limit || g.depthC > limit || g.depthD > limit;
}

}  // namespace

bool IsBetterGroPlanes(CFrameGroPlanes& cand, const CFrameGroPlanes& best, const CFramePlankBody& target,
                       int faceFilter, double maxDepth) {
  CompleteGroPlanes(cand, target);
  if (best.edgeLength == 0) return true;

  if (faceFilter > 0) {
    const bool candOn = cand.targetFace == faceFilter - 1, bestOn = best.targetFace == faceFilter - 1;
    if (candOn != bestOn) return candOn;
  }
  const double reach = std::max(target.frame.W, target.frame.H);
  const bool candNear = cand.outlineDistance < reach, bestNear = best.outlineDistance < reach;
  if (candNear != bestNear) return candNear;
  if (TiltedEndFace(cand) != TiltedEndFace(best)) return !TiltedEndFace(cand);
  const double limit = maxDepth + 0.00001;
  if (TooDeep(cand, limit) != TooDeep(best, limit)) return !TooDeep(cand, limit);
  if (cand.through != best.through) return cand.through;

  const double sumCand = DepthSum(cand), sumBest = DepthSum(best);
  // A flat candidate far shallower or deeper than the best is judged by its
  // angles and depth alone, not by which operator face lies in it.
  const bool skipFaces =
      !cand.through && Flat(cand) && Flat(best) && (sumCand > 10 * sumBest || sumBest > 10 * sumCand);
  if (!skipFaces) {
    const bool candEnd = cand.operatorFace >= 4, bestEnd = best.operatorFace >= 4;
    if (candEnd && !bestEnd) return false;
    if (!candEnd && bestEnd && (cand.targetFace < 4 || best.targetFace >= 4)) return true;
    if (!candEnd && !bestEnd && cand.turned != best.turned) return !cand.turned;
  }

  const double kCand = std::abs(cand.tilt) + std::abs(cand.slope);
  const double kBest = std::abs(best.tilt) + std::abs(best.slope);
  if (kCand < kBest - kOneDegree) return true;
  if (kBest < kCand - kOneDegree) return false;
  if (sumCand < sumBest - 0.001) return true;
  if (sumCand > sumBest + 0.001) return false;
  if (cand.edgeLength > best.edgeLength + 0.00001) return true;
  if (best.edgeLength > cand.edgeLength + 0.00001) return false;
  return true;
}

double GrooveMaxDepth() {
  if (CFrameOpEnv* env = CFrameOpEnv::Newest()) return env->GetCncLimits().grooveMaxDepth;
  const XMLItem node = Blocks().GetSetting("cnclimits", false, nullptr, nullptr);
  if (node.IsEmpty()) return CFrameCncLimits{}.grooveMaxDepth;
  return node.GetAttrDouble("gromaxdepth", CFrameCncLimits{}.grooveMaxDepth);
}
