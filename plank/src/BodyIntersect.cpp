// How two plank bodies overlap: the box of their overlap and where one body's long
// sides cut the other's faces. The later phases of the two-body questions each
// have a file beside this one: sections (BodyIntersectSections.cpp), groove planes
// (BodyIntersectGroovePlanes.cpp), balk-cut planes (BodyIntersectBalkCut.cpp) and
// the groove search with its quality order (BodyIntersectGrooveQuality.cpp).
#include "Plank/BodyIntersect.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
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

// The bounds of what is left of a face's outline (in the face's coordinates) after
// cutting it by the six face planes of `other`, keeping what lies behind each;
// false when nothing is left. A convex outline is cut as its corners, unless a cut
// comes too near a corner to tell that way; then, and for any other outline, the
// polygon is cut.
bool BoundsBehindBody(const CPlanePoly& face, const CFramePlankBody& other, KlgeoBox& box) {
  thread_local std::vector<KlgeoPoint> corners;
  bool byCorners = klgeo::ConvexCorners(face.outline, corners);
  for (const CPlanePoly& cut : other.faces) {
    if (!byCorners) break;
    double x1, y1, x2, y2;
    int side = 0;
    if (!face.CutLine(cut.plane, true, x1, y1, x2, y2, side)) continue;
    const int left = klgeo::CutCornersByLine(corners, x1, y1, x2, y2, side);
    if (left == 0) return false;
    byCorners = left > 0;
  }
  if (!byCorners) {
    CklgeoPoly piece = face.outline;
    for (const CPlanePoly& cut : other.faces) {
      if (!face.CutPolyByPlane(&piece, cut.plane, true, false)) return false;
    }
    piece.GetVertexBounds(box);
    return true;
  }
  box = KlgeoBox{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const KlgeoPoint& p : corners) {
    box.xMin = std::fmin(box.xMin, p.x);
    box.yMin = std::fmin(box.yMin, p.y);
    box.xMax = std::fmax(box.xMax, p.x);
    box.yMax = std::fmax(box.yMax, p.y);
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
    KlgeoBox box;
    if (!BoundsBehindBody(face, other, box)) continue;
    overlap = true;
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
