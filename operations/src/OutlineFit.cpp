// Cutting a plank along the edges of an outline drawn on one of its faces.
#include <cmath>

#include "Core/PlankContainer.hpp"
#include "Core/PlankHandler.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/Grooves.hpp"
#include "Operations/PlankBody.hpp"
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

}  // namespace

CFrameSideCutRun& SideCutRun() {
  static CFrameSideCutRun run = &CountSideCut;
  return run;
}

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
    CklgeoPoly left = outline;
    if (klgeo::CutByLine(left, s[0], s[1], t[0], t[1], 1) && left.desc.nEdges > 0) return false;  // material on both sides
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
