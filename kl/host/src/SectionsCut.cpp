// Cutting one face with the plane, and projecting one face onto it.
//
// A face is cut by collecting, in order, where its edges meet the plane, each
// point with a kind:
//   0, 1  the face reaches the plane at a vertex; the edge's far end lies on the
//         negative (0, or in the plane) or positive (1) side of the normal;
//   2     an end of an edge lying in the plane;
//   3     an edge crossing the plane.
// Sorted along the cut line, the points are merged so that a face passing
// through the plane at a vertex counts once, a face only touching it at a vertex
// not at all, and a face touching it along an edge only in the mode that asks
// for its side; the kept points pair up into segments.
//
// Projected, a face becomes a polygon of its contours' plane coordinates; a face
// standing square to the plane encloses no area there and adds nothing.
#include <algorithm>
#include <cmath>

#include "Geometry3D/Geometry3D.hpp"
#include "SectionsInternal.hpp"

namespace kl::sections {

namespace {

struct SecPoint {
  double u = 0, v = 0;
  int kind = 0;
};

constexpr int kVertexBelow = 0, kVertexAbove = 1, kInPlane = 2, kCrossing = 3;

bool Near(double a, double b) { return std::fabs(a - b) < kSecEps; }

// True when a comes before b: u first, then v, with coordinates within kSecEps equal.
bool Before(double au, double av, double bu, double bv) {
  if (!Near(au, bu)) return au < bu;
  if (!Near(av, bv)) return av < bv;
  return false;
}

// Sorts by u, then v, points within kSecEps counting as equal, then by kind. A
// comparator with a tolerance is not a strict weak order, so the sort goes in
// steps: exactly by u, then each run of points within kSecEps of its first by v
// the same way, then each of those runs by kind.
void SortPoints(std::vector<SecPoint>& pts) {
  auto runs = [](std::vector<SecPoint>::iterator b, std::vector<SecPoint>::iterator e, double SecPoint::*key,
                 auto&& each) {
    std::stable_sort(b, e, [key](const SecPoint& p, const SecPoint& q) { return p.*key < q.*key; });
    while (b != e) {
      auto r = b + 1;
      while (r != e && Near((*r).*key, (*b).*key)) ++r;
      each(b, r);
      b = r;
    }
  };
  runs(pts.begin(), pts.end(), &SecPoint::u, [&](auto b, auto e) {
    runs(b, e, &SecPoint::v, [](auto b2, auto e2) {
      std::stable_sort(b2, e2, [](const SecPoint& p, const SecPoint& q) { return p.kind < q.kind; });
    });
  });
}

}  // namespace

void SegmentSet::Add(const Seg& s) {
  for (const Seg& o : items_)
    if (Near(o.su, s.su) && Near(o.sv, s.sv) && Near(o.eu, s.eu) && Near(o.ev, s.ev)) return;
  items_.push_back(s);
}

void CutFace(const BodyRec& body, const FaceRec& face, const PlaneFrame& frame, int mode, SegmentSet& segs,
             std::vector<Seg2D>* raw) {
  std::vector<SecPoint> pts;
  pts.reserve(64);
  auto add = [&](const SectionVec& p, int kind) {
    SecPoint s;
    frame.Coords(p, s.u, s.v);
    s.kind = kind;
    pts.push_back(s);
  };
  bool inPlane = true;
  for (const EdgeRec& e : face.edges) {
    if (e.contourBreak) continue;
    const SectionVec a = ToModel(body.data, e.start), b = ToModel(body.data, e.end);
    if (Geometry::IsPlaneCoord3D(frame.plane, a, kSecEps) && Geometry::IsPlaneCoord3D(frame.plane, b, kSecEps)) {
      add(a, kInPlane);
      add(b, kInPlane);
      continue;
    }
    inPlane = false;
    SectionVec x;
    if (!Geometry::XSectorPlane({a, b}, frame.tri[0], frame.tri[1], frame.tri[2], &x)) continue;
    const double t = SignedDistOnLine(x, {a, b}), len = (b - a).Length();
    if (t > len + kSecEps || t < -kSecEps) continue;
    int kind = kCrossing;
    if (t < kSecEps || t > len - kSecEps) {
      const double da = frame.plane.SignedDistance(a), db = frame.plane.SignedDistance(b);
      const double far = std::fabs(da) > std::fabs(db) ? da : db;
      kind = far > kSecEps ? kVertexAbove : kVertexBelow;
    }
    add(x, kind);
  }
  if (inPlane && mode != SectionMode::WithPlaneFaces) return;
  if (pts.size() < 2) return;
  if (!inPlane) SortPoints(pts);

  // Raw segments: the points in pairs (for a face in the plane, its edges).
  if (raw != nullptr)
    for (size_t i = 0; i + 1 < pts.size(); i += 2) raw->push_back({pts[i].u, pts[i].v, pts[i + 1].u, pts[i + 1].v});

  const int sideKind = mode == SectionMode::Above ? kVertexAbove : mode == SectionMode::Below ? kVertexBelow : -1;
  std::vector<SecPoint> kept;
  for (size_t i = 0; i < pts.size(); ++i) {
    const SecPoint& p = pts[i];
    if (p.kind == kVertexBelow || p.kind == kVertexAbove) {
      if (i + 1 < pts.size()) {
        const int next = pts[i + 1].kind;
        const bool passes = next == 1 - p.kind;  // one edge below, the next above: through a vertex
        const bool touches = mode != SectionMode::WithPlaneFaces && p.kind == sideKind && next == kInPlane;
        if (next != p.kind && (passes || touches)) {
          kept.push_back({p.u, p.v, kCrossing});
          ++i;
        }
      }
      continue;
    }
    if (p.kind == kInPlane && mode != SectionMode::WithPlaneFaces) continue;
    kept.push_back(p);
  }
  for (size_t i = 0; i + 1 < kept.size(); i += 2) {
    const SecPoint& a = kept[i];
    const SecPoint& b = kept[i + 1];
    if (Near(a.u, b.u) && Near(a.v, b.v)) continue;
    if (Before(a.u, a.v, b.u, b.v))
      segs.Add({a.u, a.v, b.u, b.v});
    else
      segs.Add({b.u, b.v, a.u, a.v});
  }
}

int ProjectFace(const BodyRec& body, const FaceRec& face, const PlaneFrame& frame, CklgeoPolyList& out) {
  CklgeoPoly poly;
  for (const EdgeRec& e : face.edges) {
    if (e.contourBreak) {
      poly.CloseContour();
      continue;
    }
    const SectionVec p = Geometry::ProjCoord3DToPlane(frame.plane, ToModel(body.data, e.start));
    double u = 0, v = 0;
    frame.Coords(p, u, v);
    poly.AddPoint(u, v);
  }
  CklgeoPolyResultList pieces;
  if (!poly.Finish(&pieces)) {
    // A face seen edge-on projects onto a line: it covers nothing and is no fault.
    if (poly.err == PGErrNoArea) return 0;
    return poly.err != 0 ? poly.err : (poly.hostErr != 0 ? poly.hostErr : APIERR_BADPOLY);
  }
  out.AppendCopies(pieces);
  return 0;
}

}  // namespace kl::sections
