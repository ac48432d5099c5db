// The list's end-cut operations: the depths of the end cuts at fixed points of the
// end section, the outline the cuts of one end leave on the plank (each segment
// kept only where no other cut hides it), resolving an end to that outline, the
// end-face machinings a new cut takes away, the end cuts a new cut hides, how far
// an end's outline reaches and whether two planes meet inside the plank.
#include <algorithm>
#include <cmath>

#include "Plank/PlankHandler.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McGeometry.hpp"
#include "Plank/McList.hpp"
#include "McKindRules.hpp"

using namespace mcrules;

namespace {

// One end cut of the end being resolved: its outer plane, its machining (none for
// the plank's own end face) and how many outline segments lie on it.
struct SEndCut {
  PlaneEq plane;
  CFrameMcBase* mc = nullptr;
  int count = 0;
};

// A piece of the end's outline: on one cut (a face crossing) or on two (where two
// cuts meet).
struct SEndSegment {
  FrameVec start, end;
  int cut1 = -1, cut2 = -1;
  bool On(int cut) const { return cut >= 0 && (cut1 == cut || cut2 == cut); }
};

constexpr double kHiddenTolerance = 0.0001;
constexpr double kParallel = 1e-9;

// The line through point along dir, kept inside every face plane of the body;
// false when less than kHiddenTolerance of it is inside.
bool ClipLineToBody(const CFramePlankBody& body, const FrameVec& point, const FrameVec& dir, SEndSegment& seg) {
  double t0 = -1e30, t1 = 1e30;
  for (const CPlanePoly& face : body.faces) {
    const double at = face.plane.SignedDistance(point), along = face.plane.Normal().Dot(dir);
    if (std::fabs(along) < kParallel) {
      if (at > kHiddenTolerance) return false;
      continue;
    }
    const double t = -at / along;
    if (along > 0)
      t1 = std::min(t1, t);
    else
      t0 = std::max(t0, t);
  }
  if (t1 - t0 < kHiddenTolerance) return false;
  seg.start = point + dir * t0;
  seg.end = point + dir * t1;
  return true;
}

// The part of the segment inside the cut's plane; false when nothing of it is.
bool KeepInside(SEndSegment& seg, const PlaneEq& plane) {
  FrameVec dir = seg.end - seg.start;
  const double length = dir.Length();
  if (length < 1e-12) return false;
  dir *= 1 / length;
  const double along = dir.Dot(plane.Normal());
  if (std::fabs(along) < kParallel) return plane.SignedDistance(seg.start) <= -kHiddenTolerance;
  const double g = -plane.SignedDistance(seg.start) / along;
  if (along > 0) {  // runs outwards through the plane
    if (g < kHiddenTolerance) return false;
    if (g < length) seg.end = seg.start + dir * g;
  } else {
    if (g > length - kHiddenTolerance) return false;
    if (g > 0) seg.start = seg.start + dir * g;
  }
  return true;
}

// The outline the cuts leave: where each crosses the body's faces and where two
// meet inside it, each segment cut back to where no other cut hides it.
void CutOutline(const CFramePlankBody& body, std::vector<SEndCut>& cuts, std::vector<SEndSegment>& segments) {
  segments.clear();
  const int n = int(cuts.size());
  for (int c = 0; c < n; ++c) {
    for (const CPlanePoly& face : body.faces) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (face.IntersectPlane(cuts[std::size_t(c)].plane, &x1, &y1, &x2, &y2) != 2) continue;
      SEndSegment seg;
      seg.start = face.PlaneToWorld(x1, y1);
      seg.end = face.PlaneToWorld(x2, y2);
      if ((seg.end - seg.start).Length() < 1e-9) continue;
      seg.cut1 = c;
      segments.push_back(seg);
      ++cuts[std::size_t(c)].count;
    }
    for (int other = c + 1; other < n; ++other) {
      Sector3D line;
      FrameVec dir;
      if (!IntersectPlanes(cuts[std::size_t(c)].plane, cuts[std::size_t(other)].plane, &line, &dir)) continue;
      SEndSegment seg;
      if (!ClipLineToBody(body, line.c1, dir, seg)) continue;
      seg.cut1 = c;
      seg.cut2 = other;
      segments.push_back(seg);
      ++cuts[std::size_t(c)].count;
      ++cuts[std::size_t(other)].count;
    }
  }
  for (int c = 0; c < n; ++c) {
    if (cuts[std::size_t(c)].count == 0) continue;
    for (std::size_t s = segments.size(); s-- > 0;) {
      SEndSegment& seg = segments[s];
      if (seg.On(c) || KeepInside(seg, cuts[std::size_t(c)].plane)) continue;
      --cuts[std::size_t(seg.cut1)].count;
      if (seg.cut2 >= 0) --cuts[std::size_t(seg.cut2)].count;
      segments.erase(segments.begin() + std::ptrdiff_t(s));
    }
  }
}

bool IsEndOf(int answer, bool begin) { return begin ? answer < 0 : answer > 0; }

// The outer end cuts of one end in list order; the kinds the plank's own end
// shapes (the old angled ends) are left to it.
void EndCuts(const CFrameMcList& list, const CFramePlankBody& body, bool begin, std::vector<SEndCut>& cuts) {
  for (std::size_t i = 0; i < list.Count(); ++i) {
    CFrameMcBase& mc = list.At(i);
    if (mc.Has(kMcTraitOwnEndShape)) continue;
    SEndCut cut;
    if (!IsEndOf(mc.GetEndCutPlane(body, cut.plane, false), begin)) continue;
    cut.mc = &mc;
    cuts.push_back(cut);
  }
}

// Some segment (apart from those on the skipped cut) starts outside the plane by
// more than the tolerance.
bool SomeStartOutside(const std::vector<SEndSegment>& segments, const PlaneEq& plane, int skippedCut) {
  for (const SEndSegment& seg : segments)
    if (!seg.On(skippedCut) && plane.SignedDistance(seg.start) > 0.0005) return true;
  return false;
}

// The section point (u across, v up) of the end and how deep the plane reaches in
// from it along the plank; false when the plane runs along the end.
bool DepthAt(const CFramePlankFrame& f, bool begin, double u, double v, const PlaneEq& plane, double& depth) {
  const FrameVec from = (begin ? f.S : f.E) + f.Y * u + f.Z * v;
  const FrameVec dir = begin ? f.X : -f.X;
  const double along = plane.Normal().Dot(dir);
  if (std::fabs(along) < kParallel) return false;
  depth = -plane.SignedDistance(from) / along;
  return true;
}

// How far the tenon of an end joint stays inside the end face (2e10 for a kind
// without one).
double TenonClearance(const CFramePlankBody& body, const CFrameMcBase& mc, const PlaneEq& shoulder, bool begin) {
  CFrameMcEndTenon tenon;
  if (!mc.GetEndTenon(body, shoulder, tenon)) return 2e10;
  const FrameVec& origin = tenon.origin;
  const FrameVec& across = tenon.across;
  const FrameVec& up = tenon.up;
  const double width = tenon.width, height = tenon.height, length = tenon.length;
  const PlaneEq& endFace = body.faces[begin ? 4 : 5].plane;
  double largest = -1e100;
  for (int corner = 0; corner < 4; ++corner) {
    const double u = corner == 0 || corner == 3 ? -width / 2 : width / 2;
    const double v = corner >= 2 ? height : 0;
    const FrameVec tip = origin + across * u + up * v + shoulder.Normal() * length;
    largest = std::max(largest, endFace.SignedDistance(tip));
  }
  return std::max(0.0, -largest);
}

constexpr double kSectionFactors[kMcEndDepthPoints][2] = {{0, 0.5}, {0.5, 0}, {-0.5, 0}, {-0.5, 1}, {0.5, 1}, {0, 0}};

}  // namespace

bool CFrameMcAngledEnding::IsPlankEnd() const {
  return Near(par[1], 90, 0.1) && Near(par[2], 90, 0.1) && std::fabs(par[3]) < 0.0001;
}

bool CFrameMcAngledEndingTenonOld::GetEndTenon(const CFramePlankBody& body, const PlaneEq& shoulder,
                                               CFrameMcEndTenon& tenon) const {
  if (McInt(par[8]) != 1) return false;
  const CFramePlankFrame& f = body.frame;
  const double along = shoulder.Normal().Dot(f.X);
  if (std::fabs(along) < kParallel) return false;
  const FrameVec n = shoulder.Normal();
  FrameVec across = f.Y - n * f.Y.Dot(n);
  FrameVec up = f.Z - n * f.Z.Dot(n);
  if (across.Length() < 1e-12 || up.Length() < 1e-12) return false;
  across *= 1 / across.Length();
  up *= 1 / up.Length();
  tenon.across = across;
  tenon.up = up;
  tenon.origin = f.S + f.X * (-shoulder.SignedDistance(f.S) / along) + up * par[3];
  tenon.width = f.W - 2 * par[4];
  tenon.height = f.H - par[2] - par[3];
  tenon.length = par[1];
  return true;
}

bool CFrameMcEndingTenonMort::GetEndTenon(const CFramePlankBody& body, const PlaneEq& shoulder,
                                          CFrameMcEndTenon& tenon) const {
  if (McInt(par[7]) != 1 || !GetTenonFrame(body, shoulder, tenon.origin, tenon.across, tenon.up)) return false;
  tenon.width = par[10];
  tenon.height = par[11];
  tenon.length = par[9];
  return true;
}

void CFrameMcList::GetEndCutDepths(const CFramePlankBody& body, double beginDepths[kMcEndDepthPoints],
                                   double endDepths[kMcEndDepthPoints], CFrameMcEndProfile* profile) const {
  std::fill(beginDepths, beginDepths + kMcEndDepthPoints, 0.0);
  std::fill(endDepths, endDepths + kMcEndDepthPoints, 0.0);
  const bool inner = profile != nullptr && profile->tenonClearance;
  if (profile != nullptr) {
    for (CFrameMcProfilePoint& p : profile->points) p.beginDepth = p.endDepth = 0;
    profile->beginClearance = profile->endClearance = 2e10;
  }
  const CFramePlankFrame& f = body.frame;
  for (const auto& mc : machinings_) {
    PlaneEq plane;
    const int answer = mc->GetEndCutPlane(body, plane, inner);
    if (answer == 0) continue;
    const bool begin = answer < 0;
    if (inner) {
      double& clearance = begin ? profile->beginClearance : profile->endClearance;
      clearance = std::min(clearance, TenonClearance(body, *mc, plane, begin));
    }
    double* depths = begin ? beginDepths : endDepths;
    double depth = 0;
    for (int k = 0; k < kMcEndDepthPoints; ++k)
      if (DepthAt(f, begin, kSectionFactors[k][0] * f.W, kSectionFactors[k][1] * f.H, plane, depth))
        depths[k] = std::max(depths[k], depth);
    if (profile == nullptr) continue;
    for (CFrameMcProfilePoint& p : profile->points) {
      if (!DepthAt(f, begin, p.x, p.y, plane, depth)) continue;
      double& into = begin ? p.beginDepth : p.endDepth;
      into = std::max(into, depth);
    }
  }
}

void CFrameMcList::ResolveEndCuts(bool begin) {
  if (owner_ == nullptr) return;
  CFramePlankBody body(owner_);
  std::vector<SEndCut> cuts;
  EndCuts(*this, body, begin, cuts);
  if (cuts.empty()) return;
  const int oldJointCode = begin ? 110 : 210;
  int oldJoint = -1;
  PlaneEq oldJointInner;
  for (std::size_t c = 0; c < cuts.size(); ++c) {
    if (cuts[c].mc->TypeCode() != oldJointCode) continue;
    oldJoint = int(c);
    cuts[c].mc->GetEndCutPlane(body, oldJointInner, true);
  }
  std::vector<SEndSegment> segments;
  CutOutline(body, cuts, segments);

  // Where along the plank the outline begins and ends (both ends of every
  // segment: the outline is closed, so they are its corners).
  const CFramePlankFrame& f = body.frame;
  double o = 0, t = f.L;
  if (!segments.empty()) {
    o = 1e100;
    t = -1e100;
    for (const SEndSegment& seg : segments)
      for (const FrameVec* p : {&seg.start, &seg.end}) {
        const double along = (*p - f.S).Dot(f.X);
        o = std::min(o, along);
        t = std::max(t, along);
      }
  }
  // An old end joint holds the plank's end where another cut's outline still
  // reaches beyond its shoulder.
  if (oldJoint >= 0 && SomeStartOutside(segments, oldJointInner, oldJoint)) {
    o = 0;
    t = f.L;
  }
  bool shifted = false;
  if (!begin && f.L - t > 0.0001) {
    const double g = f.L - t;
    owner_->MoveBegEnd(&body, 0, -g);
    for (SEndCut& cut : cuts) cut.mc->ShiftCut(-g);
    shifted = true;
  } else if (begin && o > 0.0001) {
    owner_->MoveBegEnd(&body, -o, 0);
    for (SEndCut& cut : cuts) cut.mc->ShiftCut(-o);
    for (const auto& mc : machinings_) mc->Move(-o, 0, false);
    shifted = true;
  }
  if (shifted) body.SetPlank(owner_);

  for (std::size_t c = cuts.size(); c-- > 0;) {
    CFrameMcBase& mc = *cuts[c].mc;
    if (cuts[c].count > 0 && !mc.IsPlankEnd()) continue;
    PlaneEq inner;
    const int answer = mc.GetEndCutPlane(body, inner, true);
    if ((answer == 2 || answer == -2) && SomeStartOutside(segments, inner, -1)) continue;
    const auto at = std::find_if(machinings_.begin(), machinings_.end(), [&](const auto& m) { return m.get() == &mc; });
    RemoveAt(std::size_t(at - machinings_.begin()), true);
  }
  if (!shifted) return;
  for (std::size_t i = machinings_.size(); i-- > 0;)
    if (machinings_[i]->TypeCode() == oldJointCode) RemoveAt(i, true);
}

void CFrameMcList::RemoveCutAwayEndMachinings(bool begin, const PlaneEq& plane) {
  if (owner_ == nullptr) return;
  const CFramePlankBody body(owner_);
  const CFramePlankFrame& f = body.frame;
  if (f.L < 0.0001) return;
  const FrameVec dir = begin ? f.X : -f.X;
  FrameVec from[4];
  double reach[4];
  for (int corner = 0; corner < 4; ++corner) {
    f.CornerPoint(begin ? f.S : f.E, corner, from[corner]);
    const double along = plane.Normal().Dot(dir);
    if (std::fabs(along) < kParallel) return;
    reach[corner] = -plane.SignedDistance(from[corner]) / along;
  }
  for (std::size_t i = machinings_.size(); i-- > 0;) {
    PlaneEq depth;
    if (machinings_[i]->GetEndDepthPlane(body, depth) != (begin ? -1 : 1)) continue;
    bool takenAway = true;
    for (int corner = 0; corner < 4 && takenAway; ++corner) {
      const double along = depth.Normal().Dot(dir);
      takenAway = std::fabs(along) >= kParallel &&
                  -depth.SignedDistance(from[corner]) / along <= reach[corner] + 0.0001;
    }
    if (takenAway) RemoveAt(i, true);
  }
}

namespace {

// The plane with its normal turned out of that end of the plank; false when it
// runs along the plank.
bool OutOfEnd(const PlaneEq& plane, const CFramePlankFrame& f, bool begin, PlaneEq& out) {
  const double along = plane.Normal().Dot(begin ? -f.X : f.X);
  if (std::fabs(along) < kParallel) return false;
  out = along > 0 ? plane : PlaneEq{-plane.a, -plane.b, -plane.c, -plane.d};
  return true;
}

// Where the cut meets the plank's four long edge lines: the corners of its cut
// across the plank. False when it runs along them.
bool CutCorners(const CFramePlankFrame& f, const PlaneEq& cut, FrameVec corners[4]) {
  const double along = cut.Normal().Dot(f.X);
  if (std::fabs(along) < kParallel) return false;
  for (int n = 0; n < 4; ++n) {
    FrameVec edge;
    f.CornerPoint(f.S, n, edge);
    corners[n] = edge + f.X * (-cut.SignedDistance(edge) / along);
  }
  return true;
}

}  // namespace

int CFrameMcList::RemoveHiddenEndCuts(const CFramePlankBody& body, bool begin, const PlaneEq& plane,
                                      const PlaneEq* limit) {
  const CFramePlankFrame& f = body.frame;
  PlaneEq beyond, bound;
  if (!OutOfEnd(plane, f, begin, beyond)) return 0;
  if (limit != nullptr && !OutOfEnd(*limit, f, begin, bound)) bound = *limit;
  std::vector<SEndCut> cuts;
  EndCuts(*this, body, begin, cuts);
  std::vector<const CFrameMcBase*> hidden;
  for (const SEndCut& cut : cuts) {
    FrameVec corners[4];
    if (!CutCorners(f, cut.plane, corners)) continue;
    bool beyondAll = true;
    for (int n = 0; n < 4 && beyondAll; ++n)
      beyondAll = beyond.SignedDistance(corners[n]) >= -kHiddenTolerance &&
                  (limit == nullptr || bound.SignedDistance(corners[n]) <= kHiddenTolerance);
    if (beyondAll) hidden.push_back(cut.mc);
  }
  // Telling may release an operation that takes others of them along.
  int removed = 0;
  for (const CFrameMcBase* mc : hidden) {
    const auto at = std::find_if(machinings_.begin(), machinings_.end(), [&](const auto& m) { return m.get() == mc; });
    if (at == machinings_.end()) continue;
    RemoveAt(std::size_t(at - machinings_.begin()), true);
    ++removed;
  }
  return removed;
}

double CFrameMcList::GetEndReach(bool begin, const PlaneEq& plane) const {
  if (owner_ == nullptr) return -1e100;
  const CFramePlankBody body(owner_);
  std::vector<SEndCut> cuts;
  EndCuts(*this, body, begin, cuts);
  SEndCut own;
  own.plane = body.faces[begin ? 4 : 5].plane;
  cuts.push_back(own);
  std::vector<SEndSegment> segments;
  CutOutline(body, cuts, segments);
  double reach = -1e100;
  for (const SEndSegment& seg : segments)
    reach = std::max({reach, plane.SignedDistance(seg.start), plane.SignedDistance(seg.end)});
  return reach;
}

double CFrameMcList::MaxEndDistToPlane(bool atBegin, const PlaneEq& plane) const { return GetEndReach(atBegin, plane); }

bool PlanesMeetInBody(const PlaneEq& first, const PlaneEq& second, const CFramePlankBody& body) {
  Sector3D line;
  FrameVec dir;
  if (!IntersectPlanes(first, second, &line, &dir)) return false;
  SEndSegment seg;
  return ClipLineToBody(body, line.c1, dir, seg);
}
