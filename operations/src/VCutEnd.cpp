// V-cut ends at plank ends that meet two partners and at outline corners.
#include "Operations/VCutEnd.hpp"

#include <cmath>
#include <iterator>
#include <memory>

#include "Plank/PlankHandler.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "Core/PlankFace.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/PlankBody.hpp"

namespace {

constexpr double kDegrees = 57.29577951308232;  // 180 / pi
// The apex must cross a face at least this far inside its edges.
constexpr double kFaceMargin = 0.0001;
// Faces whose crossings lie this close to their middles tie.
constexpr double kTie = 0.0001;
// The "endshape" that keeps an end already reaching the V.
constexpr Int32 kEndShapeNoExtend = 1;

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The two end angles of the plane's normal for the frame, in degrees, each plus
// 90, for the end replaced by 180 less.
void EndAngles(const CFramePlankFrame& frame, const FrameVec& n, bool atBegin, double& a, double& b) {
  double alpha = 0, beta = 0;
  frame.EndPlaneAngles(n, alpha, beta);
  a = alpha * kDegrees + 90;
  b = beta * kDegrees + 90;
  if (!atBegin) {
    a = 180 - a;
    b = 180 - b;
  }
}

// How far the plane lies beyond the plank's end point along the axis (outwards).
double OutwardDist(const CFramePlankFrame& f, const PlaneEq& plane, bool atBegin) {
  const FrameVec out = atBegin ? -f.X : f.X;
  const double along = plane.Normal().Dot(out);
  if (std::fabs(along) < 1e-9) return 0;
  return -plane.SignedDistance(atBegin ? f.S : f.E) / along;
}

// The plank end cut square at `by` beyond its current end (negative: inside).
void MoveEnd(IFramePlankHandler& plank, bool atBegin, double by) {
  const CFramePlankBody body(&plank);
  PlaneEq face = body.faces[atBegin ? 4 : 5].plane;
  face.d -= by;
  CutPlankEnd(plank, 0, atBegin, 0, face, kCutEndAngled, 0, false, nullptr);
}

}  // namespace

void AddVCutEnd(IFramePlankHandler& plank, bool atBegin, PlankFace side, double apexDist, double apexOffset,
                const PlaneEq& q1, const PlaneEq& q2) {
  const CFramePlankFrame frame = CFramePlankBody(&plank).frame;
  CFramePlankFrame r;
  r.ToSide(SideOf(side), frame);
  std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(atBegin ? McCode::VCutBegin : McCode::VCutEnd);
  mc->par[1] = SideOf(side);
  mc->par[2] = apexDist;
  mc->par[3] = apexOffset;
  CFramePlankFrame seen;
  seen.ToSide(SideOf(PlankFace::Front), r);
  EndAngles(seen, q1.Normal(), atBegin, mc->par[4], mc->par[5]);
  mc->par[4] = 180 - mc->par[4];
  seen.ToSide(SideOf(PlankFace::Back), r);
  EndAngles(seen, q2.Normal(), atBegin, mc->par[6], mc->par[7]);
  if (!atBegin) {
    std::swap(mc->par[4], mc->par[6]);
    std::swap(mc->par[5], mc->par[7]);
  }
  plank.GetMcList().Add(std::move(mc), kMcStateNew);
}

bool MakeVCutEndFromJoint(IFramePlankHandler& plank, const CFrameJointParams& joint, CFrameCandidateMap& contacts,
                          CFrameCandidateMap::Map::iterator first, bool atBegin, double gap,
                          CFrameCandidateMap::Map::iterator* next) {
  auto& entries = contacts.Entries();
  if (first == entries.end() || std::distance(first, entries.end()) != 2) return false;
  const auto second = std::next(first);
  const bool useSecond = atBegin != (joint.toend != 0);
  const CFramePlankBody body(&plank);
  const CFramePlankFrame& f = body.frame;
  const FrameVec inward = atBegin ? f.X : -f.X;
  PlaneEq planes[2];
  IFramePlankHandler* partners[2] = {};
  const CFrameCandidate* candidates[2] = {&first->second, &second->second};
  for (int k = 0; k < 2; ++k) {
    if (candidates[k]->contacts.empty() || candidates[k]->contacts[0].plank == nullptr) return false;
    partners[k] = candidates[k]->contacts[0].plank;
    PlaneEq p = useSecond ? candidates[k]->plane2 : candidates[k]->plane1;
    if (p.Normal().Dot(inward) < 0) p = PlaneEq{-p.a, -p.b, -p.c, -p.d};
    p.d -= gap;
    planes[k] = p;
  }
  Sector3D apexLine;
  if (!IntersectPlanes(planes[0], planes[1], &apexLine)) return false;

  // The long face the apex line crosses nearest its mid-height (face 2 over 0 on a tie).
  int face = -1;
  double bestDist = 1e100;
  FrameVec apex;
  for (int i = 0; i < 4; ++i) {
    const CPlanePoly& fc = body.faces[i];
    FrameVec p;
    if (!IntersectSectorPlane(&p, apexLine, fc.plane)) continue;
    double x = 0, y = 0;
    fc.InPlaneCoords(p, &x, &y);
    if (y < kFaceMargin || y > fc.height - kFaceMargin) continue;
    const double dist = std::fabs(y - fc.height / 2);
    const bool tie = std::fabs(dist - bestDist) <= kTie;
    if (face < 0 || (tie && face == 0 && i == 2) || (!tie && dist < bestDist)) {
      face = i;
      bestDist = dist;
      apex = p;
    }
  }
  if (face < 0) return false;
  const CPlanePoly& chosen = body.faces[face];

  // The partners' middles on their planes, seen from the apex in the chosen face.
  FrameVec dirs[2];
  double across[2];
  for (int k = 0; k < 2; ++k) {
    const CFramePlankFrame pf = CFramePlankBody(partners[k]).frame;
    const FrameVec mid = (pf.S + pf.E) * 0.5;
    const FrameVec onPlane = mid - planes[k].Normal() * planes[k].SignedDistance(mid);
    dirs[k] = onPlane - apex;
    across[k] = dirs[k].Dot(chosen.YDir());
  }
  // Inside a corner each partner lies on the plank's side of the other's plane.
  if (dirs[1].Dot(planes[0].Normal()) < 0) return false;
  if (Sign(across[0]) == 0 || Sign(across[1]) == 0 || Sign(across[0]) == Sign(across[1])) return false;
  if (across[0] < 0) std::swap(planes[0], planes[1]);
  const PlaneEq q1 = planes[1], q2 = planes[0];

  const double g = std::max(OutwardDist(f, planes[0], atBegin), OutwardDist(f, planes[1], atBegin));
  if (!(joint.endshape == kEndShapeNoExtend && g >= 0)) MoveEnd(plank, atBegin, g);

  const PlankFace side = FaceAtIndex(face);
  CFramePlankFrame turned;
  turned.ToSide(SideOf(side), CFramePlankBody(&plank).frame);
  const CFramePlankBody seen(turned);
  double x = 0, y = 0;
  seen.faces[2].WorldToPlane(apex, &x, &y);
  const double dist = atBegin ? x : turned.L - x;
  const double offset = atBegin ? y - turned.W / 2 : -(y - turned.W / 2);
  AddVCutEnd(plank, atBegin, side, dist, offset, q1, q2);
  if (next != nullptr) *next = second;
  return true;
}

bool MakeVCutFromCorner(IFramePlankHandler& plank, bool atBegin, int face, double a[2], double c[2], double b[2]) {
  if (face < 0 || face > 3) return false;
  CFramePlankBody body(&plank);
  const CPlanePoly& fc = body.faces[face];
  const FrameVec corner = fc.PlaneToWorld(c[0], c[1]);
  // Edge directions in the face, mapped to the world.
  const double cax = a[0] - c[0], cay = a[1] - c[1], cbx = b[0] - c[0], cby = b[1] - c[1];
  FrameVec toA = fc.XDir() * cax + fc.YDir() * cay;
  FrameVec toB = fc.XDir() * cbx + fc.YDir() * cby;
  // Left normal of C->A and right normal of C->B, in the face.
  FrameVec n1 = fc.XDir() * -cay + fc.YDir() * cax;
  FrameVec n2 = fc.XDir() * cby + fc.YDir() * -cbx;
  if (n1.Length() < 1e-12 || n2.Length() < 1e-12) return false;
  n1 = n1 * (1 / n1.Length());
  n2 = n2 * (1 / n2.Length());
  PlaneEq p1, p2;
  Geometry::SetUpGenPlane(&p1, corner, n1);
  Geometry::SetUpGenPlane(&p2, corner, n2);
  if (n1.Dot(toB) < 0) return false;

  CFramePlankFrame turned;
  turned.ToSide(IndexToSide(face), body.frame);
  const int sa = Sign(turned.Y.Dot(toA)), sb = Sign(turned.Y.Dot(toB));
  if (sa == 0 || sb == 0) return false;
  if (sa < 0) std::swap(p1, p2);
  const PlaneEq q1 = p2, q2 = p1;

  const double g = std::max(OutwardDist(body.frame, q1, atBegin), OutwardDist(body.frame, q2, atBegin));
  if (g < 0) {
    MoveEnd(plank, atBegin, g);
    if (atBegin) {
      a[0] += g;
      b[0] += g;
      c[0] += g;
    }
    body = CFramePlankBody(&plank);
    turned.ToSide(IndexToSide(face), body.frame);
  }
  const double dist = atBegin ? c[0] : body.frame.L - c[0];
  const double offset = atBegin ? -(c[1] - turned.W / 2) : c[1] - turned.W / 2;
  AddVCutEnd(plank, atBegin, FaceAtIndex(face), dist, offset, q1, q2);
  return true;
}
