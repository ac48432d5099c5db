// The section of a plank body on a plane: the face lying in the plane, or the
// closed outline the body's faces cut from it.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Plank/BodyIntersect.hpp"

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
