// What a groove is on its plank beyond its parameters: where plank material
// closes it, the bird's mouth a tilted groove at a plank edge forms, and the V-cut
// a tilted groove running out through a plank end leaves.
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using Poly3 = std::vector<FrameVec>;

constexpr double kClipTolerance = 1e-9;
// A probe finds material when its clipped box exceeds this in every direction.
constexpr double kProbeMin = 0.0005;
constexpr double kProbeLength = 0.01;
constexpr double kProbeHeight = 1.0;
constexpr double kOnOutline = 0.0001;
constexpr double kOutlineStep = 0.001;
constexpr double kLeanMin = 0.001;

// Keeps the part on the inner side of the plane (signed distance not above 0);
// true when something was cut away.
bool ClipByPlane(Poly3& poly, const PlaneEq& plane) {
  Poly3 kept;
  bool cut = false;
  const std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    const FrameVec& a = poly[i];
    const FrameVec& b = poly[(i + 1) % n];
    const double da = plane.SignedDistance(a), db = plane.SignedDistance(b);
    if (da <= kClipTolerance)
      kept.push_back(a);
    else
      cut = true;
    if ((da < -kClipTolerance && db > kClipTolerance) || (da > kClipTolerance && db < -kClipTolerance))
      kept.push_back(a + (b - a) * (da / (da - db)));
  }
  poly = std::move(kept);
  return cut;
}

PlaneEq PlaneThrough(const FrameVec& point, const FrameVec& normal) {
  PlaneEq plane;
  plane.a = normal.x, plane.b = normal.y, plane.c = normal.z;
  plane.d = -normal.Dot(point);
  return plane;
}

FrameVec Unit(const FrameVec& v) {
  const double length = v.Length();
  return length > 0 ? v * (1 / length) : v;
}

FrameVec FaceDir(const CPlanePoly& face, const FrameVec& v) {
  return face.XDir() * v.x + face.YDir() * v.y + face.Normal() * v.z;
}

// The six faces of the box at o spanned by a, b and c, with their planes (normals out).
void BoxFaces(const FrameVec& o, const FrameVec& a, const FrameVec& b, const FrameVec& c, std::vector<Poly3>& faces,
              std::vector<PlaneEq>& planes) {
  const FrameVec centre = o + (a + b + c) * 0.5;
  const FrameVec axes[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    const FrameVec& u = axes[(i + 1) % 3];
    const FrameVec& v = axes[(i + 2) % 3];
    for (const FrameVec& base : {o, o + axes[i]}) {
      faces.push_back({base, base + u, base + u + v, base + v});
      FrameVec n = Unit(u.Cross(v));
      if (n.Dot(centre - base) > 0) n = -n;
      planes.push_back(PlaneThrough(base, n));
    }
  }
}

Poly3 FacePolygon(const CPlanePoly& face) {
  std::vector<Seg2D> edges;
  face.outline.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
  Poly3 poly;
  for (const Seg2D& e : edges) poly.push_back(face.PlaneToWorld(e.x1, e.y1));
  return poly;
}

// A box 0.01 long from the start along the direction, `width` across (centred on
// the start) and 1.0 up, clipped to the body: material when every extent of what
// is left exceeds 0.0005.
bool ProbeMaterial(const CFramePlankBody& body, const FrameVec& start, const FrameVec& dir, const FrameVec& across,
                   const FrameVec& up, double width) {
  std::vector<Poly3> boxFaces;
  std::vector<PlaneEq> boxPlanes;
  BoxFaces(start - across * (width / 2), dir * kProbeLength, across * width, up * kProbeHeight, boxFaces, boxPlanes);
  Poly3 points;
  for (Poly3 f : boxFaces) {
    for (const CPlanePoly& face : body.faces) ClipByPlane(f, face.plane);
    points.insert(points.end(), f.begin(), f.end());
  }
  for (const CPlanePoly& face : body.faces) {
    Poly3 f = FacePolygon(face);
    for (const PlaneEq& plane : boxPlanes) ClipByPlane(f, plane);
    points.insert(points.end(), f.begin(), f.end());
  }
  if (points.empty()) return false;
  for (const FrameVec& axis : {dir, across, up}) {
    double lo = points[0].Dot(axis), hi = lo;
    for (const FrameVec& p : points) {
      lo = std::min(lo, p.Dot(axis));
      hi = std::max(hi, p.Dot(axis));
    }
    if (hi - lo <= kProbeMin) return false;
  }
  return true;
}

// The face planes of the body and its end cuts, each with the end it belongs to
// (bit 0 the begin, bit 1 the end).
struct SCutPlanes {
  std::vector<PlaneEq> planes;
  std::vector<int> ends;
  explicit SCutPlanes(const CFramePlankBody& body) {
    for (int i = 0; i < 6; ++i) {
      planes.push_back(body.faces[i].plane);
      ends.push_back(i == 4 ? 1 : i == 5 ? 2 : 0);
    }
    for (bool begin : {true, false}) {
      CPlanePoly cut;
      if (body.GetEndCutFace(begin, cut)) {
        planes.push_back(cut.plane);
        ends.push_back(begin ? 1 : 2);
      }
    }
  }
};

// The rectangle cut by every plane; the ends of the planes that cut something
// into `flags`. False when nothing is left.
bool ClipRectToPlank(Poly3& rect, const SCutPlanes& cuts, int& flags) {
  for (std::size_t i = 0; i < cuts.planes.size(); ++i) {
    if (ClipByPlane(rect, cuts.planes[i])) flags |= cuts.ends[i];
    if (rect.size() < 3) return false;
  }
  return true;
}

Poly3 Rect(const FrameVec& o, const FrameVec& a, const FrameVec& b) { return {o, o + a, o + a + b, o + b}; }

// The point lies on the outline and the point a step further along the line
// lies outside it.
bool RunsOutAt(const CklgeoPoly& outline, double x, double y, double dx, double dy) {
  if (outline.DistToPoint(x, y, true) > kOnOutline) return false;
  const double bx = x + dx * kOutlineStep, by = y + dy * kOutlineStep;
  return !outline.IsPointInside(bx, by, true) && outline.DistToPoint(bx, by, true) > kOnOutline;
}

// The range of t for which p + t·d lies in the convex polygon; false when none.
bool ClipLineToPolygon(const Poly3& poly, const FrameVec& p, const FrameVec& d, double& t0, double& t1) {
  if (poly.size() < 3) return false;
  FrameVec centre{0, 0, 0};
  for (const FrameVec& v : poly) centre += v;
  centre *= 1.0 / poly.size();
  const FrameVec normal = (poly[1] - poly[0]).Cross(poly[2] - poly[0]);
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const FrameVec& a = poly[i];
    const FrameVec edge = poly[(i + 1) % poly.size()] - a;
    FrameVec inward = normal.Cross(edge);
    if (inward.Dot(centre - a) < 0) inward = -inward;
    const double base = inward.Dot(p - a), rate = inward.Dot(d);
    if (std::fabs(rate) < 1e-15) {
      if (base < -1e-12) return false;
      continue;
    }
    const double t = -base / rate;
    if (rate > 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  return t0 <= t1;
}

// The common segment of the plank face and a face of the groove's solid, in the
// plank face's coordinates, running along (orientation 1) or against (-1) the
// solid face's y axis; length 0 when shorter than 0.0005 or none.
void SectionOnFace(const CPlanePoly& face, const CPlanePoly& solidFace, int orientation, CFrameMcGroLine& line) {
  line = CFrameMcGroLine();
  const FrameVec n1 = face.Normal(), n2 = solidFace.Normal();
  const FrameVec dir = n1.Cross(n2);
  const double dd = dir.Dot(dir);
  if (dd < 1e-18) return;
  const FrameVec point = (n2.Cross(dir) * -face.plane.d + dir.Cross(n1) * -solidFace.plane.d) * (1 / dd);
  double t0 = -1e30, t1 = 1e30;
  if (!ClipLineToPolygon(FacePolygon(face), point, dir, t0, t1) ||
      !ClipLineToPolygon(FacePolygon(solidFace), point, dir, t0, t1))
    return;
  FrameVec a = point + dir * t0, b = point + dir * t1;
  const FrameVec along = b - a;
  const double length = along.Length();
  if (length > 0) {
    const double c = along.Dot(solidFace.YDir()) / length * orientation;
    if (c < 0 || std::fabs(c) < 0.00001) std::swap(a, b);
  }
  face.WorldToPlane(a, &line.x1, &line.y1);
  face.WorldToPlane(b, &line.x2, &line.y2);
  line.len = length < kProbeMin ? 0 : length;
}

struct SGroove {
  CFrameMcGroove::SParams p;
  const CPlanePoly* face = nullptr;
  FrameVec fAlong, fLeft, fDown;  // face coordinates
  FrameVec along, left, down;     // world
  FrameVec start;                 // the reference line's start on the bottom
  double bottom = 0;
};

void CalcOpenings(const CFramePlankBody& body, const SGroove& g, CFrameMcGroInfo& info) {
  const double w = g.p.width;
  const double lx = g.p.x2 - g.p.x1, ly = g.p.y2 - g.p.y1, length = std::hypot(lx, ly);
  const double dx = length > 0 ? lx / length : 0, dy = length > 0 ? ly / length : 0;
  const CklgeoPoly& outline = g.face->outline;
  info.begIn = ProbeMaterial(body, g.start + g.left * (w / 2), -g.along, -g.left, -g.down, w);
  if (info.begIn && RunsOutAt(outline, g.p.x1, g.p.y1, -dx, -dy)) info.begIn = 0;
  const FrameVec middle = g.start + g.along * (g.bottom / 2);
  info.refIn = ProbeMaterial(body, middle, -g.left, g.along, -g.down, g.bottom);
  info.leftIn = ProbeMaterial(body, middle + g.left * w, g.left, g.along, -g.down, g.bottom);
  info.endIn = ProbeMaterial(body, g.start + g.along * g.bottom + g.left * (w / 2), g.along, g.left, -g.down, w);
  if (info.endIn && RunsOutAt(outline, g.p.x2, g.p.y2, dx, dy)) info.endIn = 0;
  CFramePlankBody solid;
  if (!g.p.BuildSolid(body, solid, 0.1, info.begIn ? 0 : 1.0, info.endIn ? 0 : 1.0)) return;
  const PlankFace on = *g.p.side;
  if (on == PlankFace::Front || on == PlankFace::Back) {
    info.projside1.side = SideOf(PlankFace::Bottom);
    info.projside2.side = SideOf(PlankFace::Top);
  } else {
    info.projside1.side = SideOf(PlankFace::Front);
    info.projside2.side = SideOf(PlankFace::Back);
  }
  // The solid's faces: 2 its bottom, 1 and 3 its walls (which is the reference
  // wall depends on how its width axis turned).
  const bool refIsRight = solid.faces[1].Normal().Dot(g.left) < 0;
  const CPlanePoly& refWall = solid.faces[refIsRight ? 1 : 3];
  const CPlanePoly& leftWall = solid.faces[refIsRight ? 3 : 1];
  const auto project = [&](CFrameMcGroProj& proj) {
    const CPlanePoly& face = body.faces[SideToIndex(proj.side)];
    SectionOnFace(face, refWall, 1, proj.lineref);
    SectionOnFace(face, solid.faces[2], -1, proj.linebot);
    SectionOnFace(face, leftWall, -1, proj.lineother);
  };
  project(info.projside1);
  project(info.projside2);
  if (on == PlankFace::Begin || on == PlankFace::End) {
    if (info.projside1.linebot.len < 0.0001) {
      info.projside1 = CFrameMcGroProj();
      info.projside1.side = 1;
      project(info.projside1);
      if (info.projside1.linebot.len < 0.0001) {
        info.projside2 = CFrameMcGroProj();
        info.projside2.side = 3;
        project(info.projside2);
      }
    }
  }
}

// The trace of a plane of the normal (face coordinates) on the face: its unit
// direction; false when the plane lies parallel to the face.
bool Trace(const FrameVec& normal, FrameVec& dir) {
  dir = FrameVec{normal.y, -normal.x, 0};
  if (dir.Length() < 1e-9) return false;
  dir = Unit(dir);
  return true;
}

void CalcBirdMouth(const CFramePlankBody& body, const SGroove& g, const SCutPlanes& cuts, CFrameMcGroInfo& info) {
  bool material[2];
  const FrameVec origins[2] = {g.start, g.start + g.left * g.p.width};
  for (int i = 0; i < 2; ++i) {
    Poly3 wall = Rect(origins[i], g.along * g.bottom, -g.down * kProbeHeight);
    int flags = 0;
    material[i] = false;
    if (!ClipRectToPlank(wall, cuts, flags)) continue;
    double top = 0;
    for (const FrameVec& v : wall) top = std::max(top, (v - origins[i]).Dot(-g.down));
    material[i] = top >= 0.001;
  }
  if (material[0] == material[1]) return;
  info.isBird = 1;
  if (g.p.side && IsLongFace(*g.p.side)) {
    const FrameVec wallNormal = material[0] ? -g.fLeft : g.fLeft;
    int begFace = material[0] ? 1 : 3, endFace = 2;
    if (wallNormal.x > 0) std::swap(begFace, endFace);
    const auto normalOf = [&](int cutFace) { return cutFace == 2 ? g.fDown : wallNormal; };
    FrameVec begDir, endDir;
    info.birdBegCutFace = begFace;
    info.birdEndCutFace = endFace;
    if (!Trace(normalOf(begFace), begDir) || !Trace(normalOf(endFace), endDir)) return;
    info.isBirdBeg90 = std::fabs(begDir.x) < 0.001;
    info.isBirdEnd90 = std::fabs(endDir.x) < 0.001;
  }
  // The replacing groove: where the groove's solid passes into its face.
  CFramePlankBody solid;
  if (!g.p.BuildSolid(body, solid, 0.1, 0, 0)) return;
  for (const CPlanePoly& opFace : solid.faces) {
    CFrameGroPlanes planes;
    if (!FindGroPlanesX(body, IndexOf(*g.p.side), solid, opFace, planes)) continue;
    CFrameMcGroove replacement;
    replacement.par[0] = int(McCode::Groove);
    FillGrooveFromGroPlanes(planes, body, replacement);
    if (McInt(replacement.par[8]) == 0) continue;
    for (int i = 0; i < 12; ++i) info.birdAltGro[i] = replacement.par[i];
    return;
  }
}

void CalcVCut(const CFramePlankBody& body, const SGroove& g, const SCutPlanes& cuts, CFrameMcGroInfo& info) {
  if (std::fabs(g.fDown.z) < 1e-9) return;
  const FrameVec start{g.p.x1, g.p.y1, 0};
  const FrameVec corner = start + g.fDown * g.p.depth;
  double h = 0;
  for (const FrameVec& c : {corner, corner + g.fAlong * g.bottom, corner + g.fLeft * g.p.width,
                            corner + g.fLeft * g.p.width + g.fAlong * g.bottom})
    h = std::max(h, c.z / g.fDown.z);
  // The walls and the bottom, each with the normal pointing out of the material.
  const FrameVec wallTop = -g.down * h;
  const struct {
    FrameVec origin, a, b, normal;
  } rects[3] = {{g.start, g.along * g.bottom, wallTop, g.left},
                {g.start, g.along * g.bottom, g.left * g.p.width, -g.down},
                {g.start + g.left * g.p.width, g.along * g.bottom, wallTop, -g.left}};
  std::vector<PlaneEq> kept;
  int flags = 0;
  for (const auto& r : rects) {
    Poly3 rect = Rect(r.origin, r.a, r.b);
    if (ClipRectToPlank(rect, cuts, flags)) kept.push_back(PlaneThrough(r.origin, r.normal));
  }
  if (kept.size() != 2 || (flags != 1 && flags != 2)) return;
  const bool atBegin = flags == 1;
  const FrameVec n1 = kept[0].Normal(), n2 = kept[1].Normal();
  const FrameVec dir = n1.Cross(n2);
  const double dd = dir.Dot(dir);
  if (dd < 1e-18) return;
  const FrameVec point = (n2.Cross(dir) * -kept[0].d + dir.Cross(n1) * -kept[1].d) * (1 / dd);
  int best = -1;
  double bestDistance = 0, bx = 0, by = 0;
  for (int i = 0; i < 4; ++i) {
    const CPlanePoly& face = body.faces[i];
    const double along = face.Normal().Dot(dir);
    if (std::fabs(along) < 1e-12) continue;
    const FrameVec hit = point + dir * (-face.plane.SignedDistance(point) / along);
    double x = 0, y = 0;
    face.WorldToPlane(hit, &x, &y);
    const double distance = face.outline.IsPointInside(x, y, true) ? 0 : face.outline.DistToPoint(x, y, false);
    if (best < 0 || distance < bestDistance) {
      best = i, bestDistance = distance, bx = x, by = y;
      if (distance < 0.00001) break;
    }
  }
  if (best < 0) return;
  const PlankFace side = FaceAtIndex(best);
  (atBegin ? info.vBeg : info.vEnd) = SideOf(side);
  info.vFaceX = bx;
  info.vFaceY = by;
  FrameVec normals[2] = {n1, n2};
  const FrameVec yAxis = body.faces[best].YDir();
  if (normals[0].Dot(yAxis) > normals[1].Dot(yAxis)) std::swap(normals[0], normals[1]);
  CFramePlankFrame frame;
  frame.ToSide(SideOf(info.vCutToCurrent != 0 ? side : NextLongFace(side)), body.frame);
  double angles[2][2] = {};
  for (int i = 0; i < 2; ++i) {
    double alpha = 0, beta = 0;
    frame.EndPlaneAngles(normals[i], alpha, beta);
    angles[i][0] = alpha + GS::Pi / 2;
    angles[i][1] = beta + GS::Pi / 2;
    if (!atBegin) {
      angles[i][0] = GS::Pi - angles[i][0];
      angles[i][1] = GS::Pi - angles[i][1];
    }
  }
  angles[1][1] = GS::Pi - angles[1][1];
  info.vAngleR = angles[0][0];
  info.vBevelR = angles[0][1];
  info.vAngleL = angles[1][0];
  info.vBevelL = angles[1][1];
  const FrameVec endNormal = body.faces[atBegin ? 4 : 5].Normal();
  info.vHun = normals[0].Dot(endNormal) < -kSinOneDegree && normals[1].Dot(endNormal) < -kSinOneDegree;
}

}  // namespace

void CFrameMcGroove::GetGroInfo(const CFramePlankBody& body, CFrameMcGroInfo& info) const {
  SGroove g;
  g.p = SParams::Of(*this);
  if (!g.p.side) throw std::out_of_range("CFrameMcGroove::GetGroInfo");
  g.face = &body.faces[IndexOf(*g.p.side)];
  g.bottom = g.p.GetAxes(g.fAlong, g.fLeft, g.fDown);
  if (g.bottom <= 0) return;
  g.along = FaceDir(*g.face, g.fAlong);
  g.left = FaceDir(*g.face, g.fLeft);
  g.down = FaceDir(*g.face, g.fDown);
  g.start = g.face->PlaneToWorld(g.p.x1, g.p.y1) + g.down * g.p.depth;
  const SCutPlanes cuts(body);
  CalcOpenings(body, g, info);
  const bool leans = std::fabs(g.fDown.x) >= kLeanMin || std::fabs(g.fDown.y) >= kLeanMin;
  if (!leans) return;
  if (std::fabs(g.p.crossAngle) >= 0.99999) CalcBirdMouth(body, g, cuts, info);
  CalcVCut(body, g, cuts, info);
}
