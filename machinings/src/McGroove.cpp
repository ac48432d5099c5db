// The groove (301): its parameters as named values, its axes and outline on the
// face, how it relates to a groove on the same side, when it takes one into
// itself and how it follows the plank.
#include <algorithm>

#include "KlgeoPoly/Poly.hpp"
#include "McKindRules.hpp"

using namespace mcrules;

namespace {

// v turned by the angle (degrees) about the unit axis, right-handed.
FrameVec Turned(const FrameVec& v, const FrameVec& axis, double degrees) {
  const double c = std::cos(Rad(degrees)), s = std::sin(Rad(degrees));
  return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}

// The area of the pieces; false when one cannot be measured.
bool PiecesArea(const CklgeoPolyResultList& pieces, double& area) {
  area = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    double a = 0;
    if (!pieces[i].GetArea(a)) return false;
    area += std::fabs(a);
  }
  return true;
}

constexpr double kAreaTolerance = 0.000001;

}  // namespace

CFrameMcGroove::SParams CFrameMcGroove::SParams::Of(const CFrameMcBase& mc) {
  SParams p;
  p.x1 = mc.par[1];
  p.y1 = mc.par[2];
  p.x2 = mc.par[3];
  p.y2 = mc.par[4];
  p.depth = mc.par[5];
  p.width = mc.par[6];
  p.crossAngle = mc.par[7];
  p.lenAngle = mc.par[9];
  return p;
}

void CFrameMcGroove::SParams::WriteTo(CFrameMcBase& mc) const {
  mc.par[1] = x1;
  mc.par[2] = y1;
  mc.par[3] = x2;
  mc.par[4] = y2;
  mc.par[5] = depth;
  mc.par[6] = width;
  mc.par[7] = crossAngle;
  mc.par[9] = lenAngle;
}

double CFrameMcGroove::SParams::GetAxes(FrameVec& along, FrameVec& left, FrameVec& down) const {
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (length < 0.0001) return 0;
  const FrameVec line{(x2 - x1) / length, (y2 - y1) / length, 0};
  left = Turned(FrameVec{-line.y, line.x, 0}, line, crossAngle);
  along = Turned(line, left, lenAngle);
  down = left.Cross(along);
  const double downLength = down.Length();
  if (downLength > 0) down *= 1 / downLength;
  return std::cos(Rad(lenAngle)) * length;
}

bool CFrameMcGroove::SParams::GetPolygon(CklgeoPoly& poly) const {
  const double length = std::hypot(x2 - x1, y2 - y1);
  double nx = 0, ny = 0;
  if (length >= 0.00001) {
    nx = -(y2 - y1) / length;
    ny = (x2 - x1) / length;
  }
  poly.Clear();
  poly.AddPoint(x1, y1);
  poly.AddPoint(x2, y2);
  poly.AddPoint(x2 + width * nx, y2 + width * ny);
  poly.AddPoint(x1 + width * nx, y1 + width * ny);
  return poly.Finish();
}

void CFrameMcGroove::SParams::SwapEnds() {
  const double length = std::hypot(x2 - x1, y2 - y1);
  std::swap(x1, x2);
  std::swap(y1, y2);
  depth += length * std::sin(Rad(lenAngle));
  lenAngle = -lenAngle;
}

// Grooves on one side whose lines run the same or opposite ways: their outlines
// decide. One within the other is covered (by the deeper one) or reaches beyond;
// grooves that overlap with area left on both sides are unrelated.
int CFrameMcGroove::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 8)) return 0;
  if (!SameOrOppositeDirection(par + 1, other.par + 1, 0.01)) return 0;
  const int depthAnswer = par[5] + 0.001 > other.par[5] ? 2 : 1;
  CklgeoPoly mine, theirs;
  if (!SParams::Of(*this).GetPolygon(mine) || !SParams::Of(other).GetPolygon(theirs)) return 0;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  Int32 containment = 0;
  if (!CklgeoPoly::Difference(mine, theirs, pieces, error, &containment, true))
    // Nothing left: this groove lies within the other, which reaches beyond it.
    // Apart, touching or a failed difference: unrelated.
    return error == KLGEO_ERR_NOTHINGLEFT ? 1 : 0;
  if (containment == 1) return depthAnswer;  // the other lies within this one, or they are equal
  double mineLeft = 0, theirsLeft = 0;
  if (!PiecesArea(pieces, mineLeft)) return 0;
  if (!CklgeoPoly::Difference(theirs, mine, pieces, error, &containment, true)) {
    if (error != KLGEO_ERR_NOTHINGLEFT) return 0;  // nothing left of the other: no area
  } else if (!PiecesArea(pieces, theirsLeft)) {
    return 0;
  }
  const bool mineSmall = mineLeft < kAreaTolerance, theirsSmall = theirsLeft < kAreaTolerance;
  if (mineSmall && theirsSmall) return depthAnswer;
  if (mineSmall || theirsSmall) return 1;
  return 0;
}

// A groove of the same section on the same line, touching or overlapping this one,
// lengthens it. Both must run the same way: a groove lies to the left of its line,
// so one running the other way lies on the line's other side.
bool CFrameMcGroove::Absorbs(CFrameMcBase& other) {
  if (!SameCode(*this, other) || !SameInt(*this, other, 8)) return false;
  if (!Near(par[5], other.par[5], 0.00001) || !Near(par[6], other.par[6], 0.00001)) return false;
  if (!Near(par[7], other.par[7], 1) || !Near(par[9], 0, 1) || !Near(other.par[9], 0, 1)) return false;
  double ux, uy, vx, vy;
  UnitDir(par[3] - par[1], par[4] - par[2], ux, uy);
  UnitDir(other.par[3] - other.par[1], other.par[4] - other.par[2], vx, vy);
  if (ux * vx + uy * vy <= 0 || !Collinear(par + 1, other.par + 1, 0.00001)) return false;
  double t1, t2;
  EndsAlong(par + 1, other.par + 1, t1, t2);
  const double length = std::hypot(par[3] - par[1], par[4] - par[2]);
  if (t2 < -0.00001 || t1 > length + 0.00001) return false;
  StretchLine(par + 1, std::min(0.0, t1), std::max(length, t2));
  return true;
}

void CFrameMcGroove::Move(double along, double up, bool) {
  const int side = IntPar(*this, 8);
  if (IsLongSide(side)) {
    par[1] += along;
    par[3] += along;
  }
  if (IsHeightSide(side)) {
    par[2] += up;
    par[4] += up;
  }
}

void CFrameMcGroove::Reverse(const CFramePlankBody& body) {
  const int side = IntPar(*this, 8);
  if (side < 1 || side > 6) return;
  SParams p = SParams::Of(*this);
  const double x = IsEndFace(side) ? Width(body) : Length(body);
  p.x1 = x - p.x1;
  p.x2 = x - p.x2;
  if (IsTopOrBottom(side)) {
    p.y1 = Width(body) - p.y1;
    p.y2 = Width(body) - p.y2;
  } else {
    p.SwapEnds();  // keeps the groove to the left of its line
  }
  p.WriteTo(*this);
  SwapFrontBack(*this, 8);
  SwapBeginEnd(*this, 8);
}

void CFrameMcGroove::MirrorAcross(const CFramePlankBody& body) {
  const int side = IntPar(*this, 8);
  SParams p = SParams::Of(*this);
  if (IsTopOrBottom(side)) {
    if (std::fabs(std::fabs(p.lenAngle) - 90) > 0.5 && std::fabs(std::fabs(p.crossAngle) - 90) > 0.5) {
      // The depth is taken at the other end of the line.
      FrameVec along, left, down;
      const double bottom = p.GetAxes(along, left, down);
      p.depth -= along.z * bottom / std::cos(Rad(p.lenAngle)) / std::cos(Rad(p.crossAngle));
    }
    p.y1 = Width(body) - p.y1;
    p.y2 = Width(body) - p.y2;
    std::swap(p.x1, p.x2);
    std::swap(p.y1, p.y2);
    p.lenAngle = -p.lenAngle;
  } else if (IsEndFace(side)) {
    const double x1 = p.x1;
    p.x1 = Width(body) - p.x2;
    p.x2 = Width(body) - x1;
    std::swap(p.y1, p.y2);
  }
  p.WriteTo(*this);
  SwapFrontBack(*this, 8);
}
