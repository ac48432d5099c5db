// The CNC writers' view of end tenons and end cuts.
#include "Plank/McCncInfo.hpp"

#include <cmath>
#include <vector>

#include "Core/PlankFace.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

namespace {

constexpr double kDeg = 180 / GS::Pi;

CFramePlankFrame Turned(const CFramePlankFrame& frame, PlankFace side) {
  CFramePlankFrame view;
  view.ToSide(SideOf(side), frame);
  return view;
}

// The part of the infinite line through p in direction d (face coordinates)
// that lies within the box; false when it misses it.
bool ClipLineToBox(double px, double py, double dx, double dy, const KlgeoBox& box, double out[4]) {
  // t counts multiples of (dx, dy), which need not have unit length. Each axis narrows t0..t1 to
  // the stretch between lo and hi: from px = 0 with dx = 2 and a box from 1 to 5, x allows 0.5 to
  // 2.5.
  double t0 = -1e30, t1 = 1e30;
  const double p[2] = {px, py}, d[2] = {dx, dy}, lo[2] = {box.xMin, box.yMin}, hi[2] = {box.xMax, box.yMax};
  for (int i = 0; i < 2; ++i) {
    // A line parallel to this strip never crosses its borders, so it sets no limit on t, and the
    // division below would fail.
    if (std::fabs(d[i]) < 1e-12) {
      if (p[i] < lo[i] - 1e-9 || p[i] > hi[i] + 1e-9) return false;
      continue;
    }
    double a = (lo[i] - p[i]) / d[i], b = (hi[i] - p[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t1 < t0) return false;
  out[0] = px + dx * t0, out[1] = py + dy * t0, out[2] = px + dx * t1, out[3] = py + dy * t1;
  return true;
}

// Where the plane cuts the edge from p to o, as a distance from p; false when
// the edge runs parallel to it.
bool CutAlong(const PlaneEq& plane, const FrameVec& p, const FrameVec& o, double& at) {
  const FrameVec dir = o - p;
  const double length = dir.Length();
  const double across = plane.Normal().Dot(dir);
  if (length < 1e-12 || std::fabs(across) < 1e-12) return false;
  // The signed distance changes by across over the whole edge, so the quotient is a fraction of
  // the edge: with -1 at p, across 4 and length 4, the cut is at 1. It is not limited to the edge
  // and can be negative or lie beyond o.
  at = -plane.SignedDistance(p) / across * length;
  return true;
}

}  // namespace

void GetTenonInfo(const CFramePlankBody& body, CFrameMcEndingTenonMort& tenon, CFrameMcTenonInfo& info) {
  const bool atEnd = tenon.Is(McCode::TenonMortEnd);
  // These two values stand when no shoulder plane or tenon frame is found; the other fields are
  // then not written.
  info.xBot = tenon.par[3];
  info.yBot = tenon.par[4];
  PlaneEq end;
  // The shoulder: where the tenon stands on the plank.
  if (tenon.GetEndCutPlane(body, end, true) == 0) return;
  FrameVec r, u, v;
  if (!tenon.GetTenonFrame(body, end, r, u, v)) return;
  const std::optional<PlankFace> anchor = FaceIfSide(McInt(tenon.par[6]));
  const PlankFace s = anchor && IsLongFace(*anchor) ? *anchor : PlankFace::Bottom;
  const CFramePlankFrame view = Turned(body.frame, s);
  const Sector3D line{view.S + view.Y * info.yBot, view.E + view.Y * info.yBot};
  Vec3D q{0, 0, 0};
  if (IntersectSectorPlane(&q, line, end)) {
    info.xBot = (q - view.S).Dot(view.X);
    info.yBot = (q - view.S).Dot(view.Y);
    // At the far end the position counts back from that end: a hit at 3.9 on a length of 4 gives
    // 0.1.
    if (atEnd) info.xBot = view.L - info.xBot;
  }
  info.hunBackCut = (q - r).Length();
  if ((r - view.S).Dot(view.Z) < 0) info.hunBackCut = -info.hunBackCut;
  // The trace of the side's plane on the end plane, turned to point up the view.
  const FrameVec trace = end.Normal().Cross(view.Y);
  double tx = trace.Dot(u), ty = trace.Dot(v);
  const double tl = std::hypot(tx, ty);
  tx = tl < 0.00001 ? 0 : tx / tl;
  ty = tl < 0.00001 ? 0 : ty / tl;
  double zx = view.Z.Dot(u), zy = view.Z.Dot(v);
  const double zl = std::hypot(zx, zy);
  zx = zl < 0.00001 ? 0 : zx / zl;
  zy = zl < 0.00001 ? 0 : zy / zl;
  if (tx * zx + ty * zy < 0) tx = -tx, ty = -ty;
  // Measured from v towards u: a trace along v gives 0, one along u 90 degrees.
  info.hunRotDeg = -std::atan2(-tx, ty) * kDeg;
  double a1 = 0, a2 = 0;
  Turned(body.frame, NextLongFace(s)).EndPlaneAngles(end.Normal(), a1, a2);
  // The angles turn by a quarter and are mirrored at the far end. With a1 = a2 = 10 degrees, the
  // begin gives bevel 100 and angle 80, the far end bevel 80 and angle 100.
  double b1 = a1 + GS::Pi / 2, b2 = a2 + GS::Pi / 2;
  if (atEnd) b1 = GS::Pi - b1, b2 = GS::Pi - b2;
  info.hunBevelDeg = b1 * kDeg;
  info.hunAngleDeg = (GS::Pi - b2) * kDeg;
}

bool GetCutInfo(const CFramePlankBody& body, const CFrameMcList& list, int mcIndex, int cutLineSide,
                CFrameMcCutInfo& info) {
  info = CFrameMcCutInfo();
  CFrameMcBase* cut = nullptr;
  int counted = 0;
  // mcIndex counts from 1 and passes over machinings in the new state: in the list new, A, new, B,
  // index 2 is B. An index below 1 or too high finds none.
  for (std::size_t i = 0; i < list.Count() && cut == nullptr; ++i)
    if (list.At(i).stateCode != kMcStateNew && ++counted == mcIndex) cut = &list.At(i);
  if (cut == nullptr) return false;
  PlaneEq plane;
  const int end = cut->GetEndCutPlane(body, plane, false);
  if (end != -1 && end != 1) return false;
  const CFramePlankFrame& f = body.frame;
  // Edges run from the cut's own end to the other one, so a larger distance lies deeper in the
  // plank.
  const FrameVec p = end < 0 ? f.S : f.E, o = end < 0 ? f.E : f.S;
  const FrameVec offsets[4] = {f.Y * (-f.W / 2) + f.Z * f.H, f.Y * (-f.W / 2), f.Y * (f.W / 2),
                               f.Y * (f.W / 2) + f.Z * f.H};
  std::vector<PlaneEq> others{body.faces[end < 0 ? 4 : 5].plane};
  for (std::size_t i = 0; i < list.Count(); ++i) {
    CFrameMcBase& other = list.At(i);
    PlaneEq otherPlane;
    if (&other == cut) continue;
    const int otherEnd = other.GetEndCutPlane(body, otherPlane, false);
    if (otherEnd != 0 && (otherEnd < 0) == (end < 0)) others.push_back(otherPlane);
  }
  for (const PlaneEq& other : others)
    for (const FrameVec& offset : offsets) {
      // One edge on which another plane lies more than 0.0001 deeper is enough: k = 0.10 and l =
      // 0.15 clear the flag. An edge parallel to either plane is not compared.
      double k = 0, l = 0;
      if (CutAlong(plane, p + offset, o + offset, k) && CutAlong(other, p + offset, o + offset, l) && l > k + 0.0001)
        info.fullcut = 0;
    }
  bool found = false;
  for (int n = 1; n <= 4; ++n) {
    if (cutLineSide != 0 && n != cutLineSide) continue;
    const CPlanePoly& face = body.faces[SideToIndex(n)];
    Sector3D meet;
    if (!IntersectPlanes(plane, face.plane, &meet)) continue;
    double ax = 0, ay = 0, bx = 0, by = 0;
    face.InPlaneCoords(meet.c1, &ax, &ay);
    face.InPlaneCoords(meet.c2, &bx, &by);
    KlgeoBox box;
    face.outline.GetVertexBounds(box);
    double seg[4];
    if (!ClipLineToBox(ax, ay, bx - ax, by - ay, box, seg)) continue;
    if (seg[0] > seg[2] || (std::fabs(seg[0] - seg[2]) < 0.0001 && seg[1] > seg[3])) {
      std::swap(seg[0], seg[2]);
      std::swap(seg[1], seg[3]);
    }
    const CFramePlankFrame view = Turned(f, FaceOfSide(n));
    double a1 = 0, a2 = 0;
    view.EndPlaneAngles(plane.Normal(), a1, a2);
    // When several sides meet the plane, the one with the smallest view height wins. p11 holds the
    // best height so far, and a tie keeps the lower side number.
    if (found && !(view.H < info.p11)) continue;
    found = true;
    info.side1 = n;
    info.x1 = seg[0], info.y1 = seg[1], info.x2 = seg[2], info.y2 = seg[3];
    info.p12 = std::hypot(seg[2] - seg[0], seg[3] - seg[1]);
    info.p06 = GS::Pi - (a1 + GS::Pi / 2);
    info.p07 = GS::Pi - (a2 + GS::Pi / 2);
    info.p08 = 0;
    info.p11 = view.H;
  }
  // Also reached when no side met the plane; the line fields then keep their values from the reset
  // at the top.
  return true;
}
