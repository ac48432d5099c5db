// Cutting a plank along the edges of an outline drawn on one of its faces.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/Program.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoOps/PolyTransform.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/Grooves.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/VCutEnd.hpp"

namespace {

// An edge whose ends differ by less than this across the plank runs along it.
constexpr double kAlongPlank = 0.0005;
// The slab of an edge: reaching this far through the face both ways, this high.
constexpr double kSlabReach = 1.0;
constexpr double kSlabHeight = 1.0;
// The slab cuts whatever stands above the face: the groove engine's top oversize.
constexpr double kSlabTopOversize = 50;

int SideCutsAsked = 0;
bool CountSideCut(IFramePlankHandler&, const PlaneEq*, int) {
  ++SideCutsAsked;
  return false;
}

// The plane through the edge's start square to the face, its normal the edge's
// right normal in the face; false for an edge without length.
bool EdgePlane(const CPlanePoly& face, const double s[2], const double t[2], PlaneEq& plane, FrameVec& rightNormal) {
  const double dx = t[0] - s[0], dy = t[1] - s[1];
  const double length = std::hypot(dx, dy);
  if (length < 1e-9) return false;
  rightNormal = face.XDir() * (dy / length) + face.YDir() * (-dx / length);
  Geometry::SetUpGenPlane(&plane, face.PlaneToWorld(s[0], s[1]), rightNormal);
  return true;
}

// --- outline fitting -------------------------------------------------------------------------------

// An edge reaching less than this into the face, or running this close along its
// border, cuts nothing; points this close outside the face count as on it.
constexpr double kOnFace = 0.0001;
// An outline point this close to a plank end, or beyond it, lies past the end.
constexpr double kPastEnd = 0.0001;
// The next edge turns square against the material: its direction within one
// degree of this edge's right normal (-cos 1 degree).
constexpr double kSquareTurn = -0.9998476951563913;
// The flatter edge of a square turn is lengthened by this beyond the corner.
constexpr double kSlabLengthening = 1.0;

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Twice the signed area of the closed run of segments (positive counter-clockwise).
double SignedArea2(const std::vector<Seg2D>& segs) {
  double sum = 0;
  for (const Seg2D& g : segs) sum += Cross(g.x1, g.y1, g.x2, g.y2);
  return sum;
}

// The outline of a plank face, a convex polygon in face coordinates.
class FaceRegion {
 public:
  explicit FaceRegion(const CklgeoPoly& outline) {
    outline.GetEdgeSegments(sides_, false, true, nullptr, nullptr, true);
    sides_.erase(std::remove_if(sides_.begin(), sides_.end(),
                                [](const Seg2D& g) { return std::hypot(g.x2 - g.x1, g.y2 - g.y1) < 1e-12; }),
                 sides_.end());
    sense_ = SignedArea2(sides_) < 0 ? -1 : 1;
  }
  // The least distance of the point inside the border (negative outside).
  double Depth(double x, double y) const {
    double least = 1e100;
    for (const Seg2D& g : sides_) least = std::min(least, Inside(g, x, y));
    return sides_.empty() ? -1 : least;
  }
  bool Contains(double x, double y) const { return Depth(x, y) >= -kOnFace; }
  // How long a part of the segment lies inside the face off its border.
  double Reach(const double s[2], const double t[2]) const {
    if (sides_.empty()) return 0;
    double from = 0, to = 1;
    for (const Seg2D& g : sides_) {
      const double a = Inside(g, s[0], s[1]), b = Inside(g, t[0], t[1]);
      if (a < 0 && b < 0) return 0;
      if (a >= 0 && b >= 0) continue;
      const double at = a / (a - b);
      if (a < 0) {
        from = std::max(from, at);
      } else {
        to = std::min(to, at);
      }
    }
    if (to <= from) return 0;
    const double middle = (from + to) / 2;
    if (Depth(s[0] + (t[0] - s[0]) * middle, s[1] + (t[1] - s[1]) * middle) < kOnFace) return 0;
    return (to - from) * std::hypot(t[0] - s[0], t[1] - s[1]);
  }

 private:
  double Inside(const Seg2D& g, double x, double y) const {
    const double dx = g.x2 - g.x1, dy = g.y2 - g.y1;
    return sense_ * Cross(dx, dy, x - g.x1, y - g.y1) / std::hypot(dx, dy);
  }
  std::vector<Seg2D> sides_;
  double sense_ = 1;
};

struct OutlineEdge {
  FrameVec from, to;      // its ends in the world, so that moved plank ends do not move them
  double ux = 0, uy = 0;  // its unit direction in the face
  bool startIn = false, endIn = false;
  double reach = 0;
  double turnIn = 0, turnOut = 0;  // how the previous and the next edge turn against its left normal
  bool done = false;
};

// The current face coordinates of a point fixed in the world.
void OnFace(IFramePlankHandler& plank, int face, const FrameVec& p, double out[2]) {
  CFramePlankBody(&plank).faces[face].WorldToPlane(p, &out[0], &out[1]);
}

struct SSideCutEntry {
  CFrameSideCutRun run = &CountSideCut;
};

}  // namespace

CFrameSideCutRun& SideCutRun() { return Program().Get<SSideCutEntry>().run; }

int SideCutRunsAsked() { return SideCutsAsked; }

bool CutAlongOutlineEdge(IFramePlankHandler& plank, int face, const double s[2], const double t[2],
                         const CklgeoPoly& outline) {
  if (face < 0 || face > 3) return false;
  const CFramePlankBody body(&plank);
  const CPlanePoly& fc = body.faces[face];
  PlaneEq plane;
  FrameVec right;
  if (!EdgePlane(fc, s, t, plane, right)) return false;
  if (std::fabs(t[1] - s[1]) < kAlongPlank) {
    CklgeoPoly beyond = outline;
    if (klgeo::CutByLine(beyond, s[0], s[1], t[0], t[1], -1) && beyond.desc.nEdges > 0)
      return false;  // outline material on both sides of the line
    SideCutRun()(plank, &plane, 1);
    return true;
  }
  const bool atBegin = right.Dot(body.frame.X) < 0;
  CutPlankEnd(plank, 0, atBegin, 0, plane, kCutEndAngledNoExtend, 0, false, nullptr);
  return true;
}

bool CutWithEdgeSlab(IFramePlankHandler& plank, int face, const double s[2], const double t[2]) {
  if (face < 0 || face > 5) return false;
  const CFramePlankBody body(&plank);
  const CPlanePoly& fc = body.faces[face];
  const double dx = t[0] - s[0], dy = t[1] - s[1];
  const double length = std::hypot(dx, dy);
  if (length < 1e-9) return false;
  FrameVec along = fc.XDir() * (dx / length) + fc.YDir() * (dy / length);
  const FrameVec right = fc.XDir() * (dy / length) + fc.YDir() * (-dx / length);
  FrameVec n = along.Cross(right);
  n = n * (1 / n.Length());
  const FrameVec middle = fc.PlaneToWorld((s[0] + t[0]) / 2, (s[1] + t[1]) / 2);
  CFramePlankFrame slab;
  slab.S = middle - n * kSlabReach;
  slab.E = middle + n * kSlabReach;
  slab.L = 2 * kSlabReach;
  slab.X = n;
  slab.Y = along;
  slab.Z = n.Cross(along);  // the edge's right normal
  slab.W = length;
  slab.H = kSlabHeight;
  const CFramePlankBody slabBody(slab);
  CFrameGrooveParams params;
  params.kind = 0;
  params.overtop = kSlabTopOversize;
  CFramePlankList list;
  return CutTargetByOperatorOnce(slabBody, nullptr, 0, params, CFramePlankBodyOffsets(), list, plank, 0);
}

int FitPlankToOutline(IFramePlankHandler& plank, int face, const CklgeoPoly& outline) {
  if (face < 0 || face > 5) return 0;
  std::vector<Seg2D> all, straight;
  outline.GetEdgeSegments(all, false, true, nullptr, nullptr, false);
  outline.GetEdgeSegments(straight, false, true, nullptr, nullptr, true);
  if (straight.empty()) return 0;
  if (SignedArea2(all) < 0) {  // walked with the inside on the left
    std::reverse(straight.begin(), straight.end());
    for (Seg2D& g : straight) {
      std::swap(g.x1, g.x2);
      std::swap(g.y1, g.y2);
    }
  }

  const CFramePlankBody body(&plank);
  const CPlanePoly& fc = body.faces[face];
  const FaceRegion region(fc.outline);
  const std::size_t n = straight.size();
  std::vector<OutlineEdge> edges(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Seg2D& g = straight[i];
    OutlineEdge& e = edges[i];
    const double s[2] = {g.x1, g.y1}, t[2] = {g.x2, g.y2};
    const double length = std::hypot(g.x2 - g.x1, g.y2 - g.y1);
    e.from = fc.PlaneToWorld(s[0], s[1]);
    e.to = fc.PlaneToWorld(t[0], t[1]);
    e.done = length < 1e-9;
    if (e.done) continue;
    e.ux = (g.x2 - g.x1) / length;
    e.uy = (g.y2 - g.y1) / length;
    e.startIn = region.Contains(s[0], s[1]);
    e.endIn = region.Contains(t[0], t[1]);
    e.reach = region.Reach(s, t);
  }
  for (std::size_t i = 0; i < n; ++i) {
    OutlineEdge& e = edges[i];
    const OutlineEdge& prev = edges[(i + n - 1) % n];
    const OutlineEdge& next = edges[(i + 1) % n];
    // The left normal of the edge is (-uy, ux).
    e.turnIn = -(prev.ux * -e.uy + prev.uy * e.ux);
    e.turnOut = next.ux * -e.uy + next.uy * e.ux;
  }

  // The outline where the plank's face coordinates are now (a cut begin moves them).
  const double origin0[2] = {straight[0].x1, straight[0].y1};
  const auto outlineNow = [&]() {
    double now[2];
    OnFace(plank, face, edges[0].from, now);
    CklgeoPoly moved = outline;
    if (std::fabs(now[0] - origin0[0]) + std::fabs(now[1] - origin0[1]) > 1e-12)
      klgeo::Move(moved, now[0] - origin0[0], now[1] - origin0[1]);
    return moved;
  };
  int cuts = 0;

  // Edges lying on the face.
  for (std::size_t i = 0; i < n; ++i) {
    OutlineEdge& e = edges[i];
    if (e.done || e.reach < kOnFace || !(e.startIn && e.endIn)) continue;
    double s[2], t[2];
    OnFace(plank, face, e.from, s);
    OnFace(plank, face, e.to, t);
    e.done = true;
    if (e.turnIn > 0 && e.turnOut > 0 && CutAlongOutlineEdge(plank, face, s, t, outlineNow())) {
      ++cuts;
      continue;
    }
    if (CutWithEdgeSlab(plank, face, s, t)) ++cuts;
    edges[(i + n - 1) % n].done = true;
    edges[(i + 1) % n].done = true;
  }

  // Edges running in from beyond the face.
  for (std::size_t i = 0; i < n; ++i) {
    OutlineEdge& e = edges[i];
    if (e.done || e.reach < kOnFace) continue;
    OutlineEdge& next = edges[(i + 1) % n];
    double s[2], t[2];
    OnFace(plank, face, e.from, s);
    OnFace(plank, face, e.to, t);
    if (e.turnIn > 0 && e.turnOut > 0) {
      if (CutAlongOutlineEdge(plank, face, s, t, outlineNow())) {
        e.done = true;
        ++cuts;
      }
    } else if (e.endIn && !next.done && face <= 3) {
      double b[2];
      OnFace(plank, face, next.to, b);
      const double length = CFramePlankBody(&plank).frame.L;
      int end = 0;  // 1 the begin, 2 the end
      if (s[0] < kPastEnd || b[0] < kPastEnd) {
        end = 1;
      } else if (s[0] > length - kPastEnd || b[0] > length - kPastEnd) {
        end = 2;
      }
      if (end != 0 && MakeVCutFromCorner(plank, end == 1, face, s, t, b)) {
        e.done = next.done = true;
        ++cuts;
      }
    }
    if (e.done || e.turnOut >= kSquareTurn) continue;
    // A square turn against the material: a slab along the flatter edge, reaching beyond the corner.
    double a[2], b[2];
    if (std::fabs(e.uy) < std::fabs(next.uy)) {
      OnFace(plank, face, e.from - (e.to - e.from) * (kSlabLengthening / (e.to - e.from).Length()), a);
      OnFace(plank, face, e.to, b);
    } else {
      OnFace(plank, face, next.from, a);
      OnFace(plank, face, next.to + (next.to - next.from) * (kSlabLengthening / (next.to - next.from).Length()), b);
    }
    e.done = true;
    if (CutWithEdgeSlab(plank, face, a, b)) ++cuts;
  }
  return cuts;
}
