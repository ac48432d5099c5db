// Side machinings fitted to the plank as it is when its machinings are saved: a
// machining partly beyond the plank is trimmed to it, one wholly beyond it does not
// fit. Also the sawing's cut planes, the joint to side's outline and the box edges
// drawn for a plank's box and for drillings.
//
// Positions along the plank are compared with 0.001, drillings with 0.0005 (their
// circle must still overlap the side by that much).
#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/PlankFace.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/McGeometry.hpp"
#include "Plank/McList.hpp"
#include "McKindRules.hpp"

using namespace mcrules;

namespace {

constexpr double kAlong = 0.001;          // positions along the plank
constexpr double kDrillOverlap = 0.0005;  // a drilling's circle on its side
constexpr double kChanged = 0.00001;      // a trimmed span that really changed

// Lines of markings are clipped to their side with this tolerance.
constexpr double kMarkingClip = 0.0001;

PlaneEq PlaneThrough(const FrameVec& point, const FrameVec& normal) {
  PlaneEq plane{normal.x, normal.y, normal.z, 0};
  plane.d = -normal.Dot(point);
  return plane;
}

// Where along the piece (from its start) it first meets the edge: crossing it,
// touching it or running along it; false when it does not.
bool FirstMeeting(const CLine2D& piece, const Seg2D& edge, double& at) {
  CLine2D line;
  line.Set(edge.x1, edge.y1, edge.x2, edge.y2);
  double position = 0;
  if (piece.Intersect(line, &position, nullptr, nullptr, true, true)) {
    at = std::clamp(position, 0.0, piece.length);
    return true;
  }
  double x, y;
  if (piece.IntersectLines(line, x, y)) return false;  // crosses beyond an end
  // Parallel: only a stretch on the piece's own line meets it.
  double a = 0, b = 0;
  if (std::fabs(piece.Project(edge.x1, edge.y1, false, &a)) > CLine2D::kLenEps) return false;
  piece.Project(edge.x2, edge.y2, false, &b);
  const double lo = std::max(0.0, std::min(a, b)), hi = std::min(piece.length, std::max(a, b));
  if (lo > hi + CLine2D::kLenEps) return false;
  at = lo;
  return true;
}

// The span [start, start + length] reaches kAlong onto the plank [0, L] at both ends.
bool SpanOnPlank(double start, double length, double L) {
  return !(start + length - kAlong < 0 || L < start + kAlong);
}

}  // namespace

// --- drilling (302) ----------------------------------------------------------------------
bool CFrameMcDrill::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  const std::optional<PlankFace> side = SideFace(*this, 5);
  if (!side) return false;
  const CPlanePoly& face = body.faces[IndexOf(*side)];
  const double r = par[3] / 2;
  return par[1] + r - kDrillOverlap >= 0 && par[1] - r + kDrillOverlap <= face.width &&
         par[2] + r - kDrillOverlap >= 0 && par[2] - r + kDrillOverlap <= face.height;
}

// --- balk narrowing (401): par1 centre, par2 length along the plank -----------------------------
bool CFrameMcBalkJoint::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  const double L = Length(body), a = par[2] / 2;
  if (par[1] + a - kAlong < 0 || L < par[1] - a + kAlong) return false;
  const double start = std::max(0.0, par[1] - a), end = std::min(L, par[1] + a);
  const double centre = (start + end) / 2, length = end - start;
  if (std::fabs(centre - par[1]) > kChanged || std::fabs(length - par[2]) > kChanged) {
    par[1] = centre;
    par[2] = length;
  }
  return true;
}

// --- beam tenon (900): par1 centre, par3 width; beam mortise (901): par4 width ----------------
bool CFrameMcBeamMale::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  return !(par[1] - par[3] / 2 + kAlong > Length(body) || par[1] + par[3] / 2 < kAlong);
}
bool CFrameMcBeamFemale::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  return !(par[1] - par[4] / 2 + kAlong > Length(body) || par[1] + par[4] / 2 < kAlong);
}

// --- edge rounding or oval (902): par1 side, par3 start, par4 end, par6 radius -----------------
// The ends are held a radius and 0.1 beyond the plank, so that the rounding runs out
// past its ends, but never nearer together than the rounding itself.
bool CFrameMcLogRounding::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  const double L = Length(body);
  if (L < par[3] + kAlong || par[4] < kAlong) return false;
  const double r = par[6];
  const double lowest = std::min(-r - 0.1, par[4] - 2 * r);
  if (par[3] < lowest) par[3] = lowest;
  const double E = IsEndFace(SideFace(*this, 1)) ? body.frame.H : L;
  const double highest = std::max(r + E + 0.1, 2 * r + par[3]);
  if (par[4] > highest) par[4] = highest;
  return par[4] - par[3] > kAlong;
}

// --- reinforcement (304): par1 centre, par3 length, par6 side ----------------------------------
bool CFrameMcReinforce::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  if (SideFace(*this, 6) == PlankFace::Begin) return true;
  const double L = Length(body), start = par[1] - par[3] / 2;
  if (!SpanOnPlank(start, par[3], L)) return false;
  if (start >= 0 && start + par[3] <= L) return true;  // kept exactly as it is
  const double from = std::max(0.0, start), to = std::min(L, start + par[3]);
  par[3] = to - from;
  par[1] = (from + to) / 2;
  return true;
}

// --- sawing (305): par1 side, par2 start, par3 length (0: to the plank's end) -------------------
bool CFrameMcSaw::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  const double L = Length(body);
  if (par[2] + kAlong > L || (par[3] != 0 && par[2] + par[3] < kAlong)) return false;
  if (par[2] < 0) {
    if (par[3] != 0) par[3] += par[2];
    par[2] = 0;
  }
  if (par[3] == 0) return true;
  par[3] = std::min(par[3], L - par[2]);
  return par[3] >= kAlong;
}

void CFrameMcSaw::GetCutPlanes(const CFramePlankBody& body, PlaneEq& first, PlaneEq& second) const {
  first = second = PlaneEq{};
  const std::optional<PlankFace> side = SideFace(*this, 1);
  if (!side) return;
  const CPlanePoly& face = body.faces[IndexOf(*side)];
  const FrameVec n = face.Normal(), x = face.XDir(), y = face.YDir();
  const FrameVec q = face.Origin() - n * par[4] + y * (face.height / 2 + par[5]);
  const double c = side == PlankFace::Top || side == PlankFace::Front ? -1 : 1;
  first = PlaneThrough(q, Turned(n, x, c * par[6]));
  second = PlaneThrough(q, Turned(n, x, -c * par[7]));
}

// --- joint to side (400): par1 position, par2 bottom, par4 width, par5 height, par6 turn or
// (bit 1 of par12 clear) par7 added to the width, par9 side ---------------------------------------
bool CFrameMcTenonSide::GetOutline(const CFramePlankBody& body, int face, CklgeoPoly& poly) const {
  poly.Clear();
  const std::optional<PlankFace> side = SideFace(*this, 9);
  if (!side || face < 0 || face > 5) return false;
  const bool turns = (IntPar(*this, 12) & 1) != 0;
  const double w = turns ? par[4] / 2 : (par[7] + par[4]) / 2, h = par[5];
  const double angle = Rad(turns ? par[6] : 0);
  const double c = std::cos(angle), s = std::sin(angle);
  const double corners[4][2] = {{-w, 0}, {w, 0}, {w, h}, {-w, h}};
  const CPlanePoly& own = body.faces[IndexOf(*side)];
  const CPlanePoly& into = body.faces[face];
  for (const auto& k : corners) {
    double x = par[1] + k[0] * c - k[1] * s, y = par[2] + k[0] * s + k[1] * c;
    if (face != IndexOf(*side)) into.MapPointFrom(own, &x, &y, false);
    poly.AddPoint(x, y);
  }
  return poly.Finish();
}

bool CFrameMcTenonSide::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  const std::optional<PlankFace> side = SideFace(*this, 9);
  if (!side || !IsLongFace(*side)) return true;
  CklgeoPoly outline;
  if (!GetOutline(body, IndexOf(*side), outline)) return false;
  KlgeoBox joint, face;
  outline.GetVertexBounds(joint);
  body.faces[IndexOf(*side)].outline.GetVertexBounds(face);
  return !(joint.xMin + kAlong > face.xMax - kChanged || face.xMin + kChanged > joint.xMax - kAlong ||
           joint.yMin - kAlong > face.yMax - kChanged || face.yMin + kChanged > joint.yMax + kAlong);
}

// --- marking (303): par1..par4 line, par8 side, par9 a value that follows its direction ---------
bool CFrameMcMarking::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) {
  // Stored from left to right (bottom to top when upright).
  if (par[3] < par[1] - 0.0005 || (std::fabs(par[3] - par[1]) < 0.0005 && par[4] < par[2] - 0.0005)) {
    std::swap(par[1], par[3]);
    std::swap(par[2], par[4]);
    par[9] = -par[9];
  }
  const std::optional<PlankFace> side = SideFace(*this, 8);
  const double L = Length(body), H = IsFrontOrBack(side) ? body.frame.H : body.frame.W;
  CklgeoPoly rect;
  if (!rect.SetRect(kAlong, 0, L - kAlong, H)) return false;
  std::vector<Seg2D> pieces;
  {
    const CToleranceScope tolerance(kMarkingClip);
    rect.ClipLine(par[1], par[2], par[3], par[4], pieces, false, true, true, 0);
  }
  if (pieces.size() != 1) return false;
  const Seg2D piece = pieces[0];
  par[1] = piece.x1;
  par[2] = piece.y1;
  par[3] = piece.x2;
  par[4] = piece.y2;

  // A marking must not end in a groove on its side, where the text would be cut away.
  CLine2D line;
  line.Set(piece.x1, piece.y1, piece.x2, piece.y2);
  std::vector<Seg2D> edges;
  for (const CklgeoPoly& groove : fit.GetSideGrooves(body, side)) {
    groove.GetEdgeSegments(edges, true, true, nullptr, nullptr, false);
    double first = 1e100;
    for (const Seg2D& edge : edges) {
      double at = 0;
      if (FirstMeeting(line, edge, at)) first = std::min(first, at);
    }
    if (first < 1e100 && first + kAlong > line.length) return false;
  }
  return true;
}

// --- box edges --------------------------------------------------------------------------------
void GetBoxEdges(const FrameVec a[4], const FrameVec b[4], std::vector<Sector3D>& edges) {
  for (int i = 0; i < 4; ++i) {
    const int next = (i + 1) % 4;
    edges.push_back({a[i], b[i]});
    edges.push_back({a[i], a[next]});
    edges.push_back({b[i], b[next]});
    edges.push_back({a[i], b[next]});
  }
}
