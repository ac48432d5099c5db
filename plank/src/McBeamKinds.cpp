// Machinings placed by a position along the plank: the balk narrowing, the beam
// tenon and mortise, the edge rounding and the cut shape. How they relate to a
// machining of their own code, when they take one into themselves and how they
// follow the plank.
#include <algorithm>

#include "Core/PlankFace.hpp"
#include "McKindRules.hpp"

using namespace mcrules;

namespace {

// Beam connections centred at a position with a connecting width and a second
// value y: 2 when the other's extent (shrunk by 0.00001 at each end) lies strictly
// inside this one's and the y values agree, 0 when it lies inside with another y;
// 1 when the extents overlap with the same y; else 0.
int BeamExtentRelation(double pos, double width, double y, double otherPos, double otherWidth, double otherY) {
  const double start = pos - width / 2, end = pos + width / 2;
  const double otherStart = otherPos - otherWidth / 2, otherEnd = otherPos + otherWidth / 2;
  const bool sameY = std::fabs(y - otherY) < 0.00001;
  if (otherStart + 0.00001 > start && otherEnd - 0.00001 < end) return sameY ? 2 : 0;
  const bool overlap = !(otherEnd < start || otherStart > end);
  return overlap && sameY ? 1 : 0;
}

}  // namespace

// --- balk narrowing (401): par1 centre, par2 length, par3..par5 the cuts ---------------------
int CFrameMcBalkJoint::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other)) return 0;
  const double s = par[1] - par[2] / 2, e = s + par[2];
  const double so = other.par[1] - other.par[2] / 2, eo = so + other.par[2];
  if (so > s - 0.0005 && eo < e + 0.0005) return 2;
  if (eo > s + 0.0005 && so < e - 0.0005) return 1;
  return 0;
}
bool CFrameMcBalkJoint::Absorbs(CFrameMcBase& other) {
  if (!SameCode(*this, other)) return false;
  for (int i = 3; i <= 5; ++i)
    if (!Near(par[i], other.par[i], 0.0005)) return false;
  if (Compare(other) == 0) return false;
  const double start = std::min(par[1] - par[2] / 2, other.par[1] - other.par[2] / 2);
  const double end = std::max(par[1] + par[2] / 2, other.par[1] + other.par[2] / 2);
  par[2] = end - start;
  par[1] = (start + end) / 2;
  return true;
}
void CFrameMcBalkJoint::Move(double along, double, bool) { par[1] += along; }
void CFrameMcBalkJoint::Reverse(const CFramePlankBody& body) { par[1] = Length(body) - par[1]; }
void CFrameMcBalkJoint::MirrorAcross(const CFramePlankBody&) {}

// --- beam tenon (900): par1 position, par2 y, par3 width, par4 type --------------------------
int CFrameMcBeamMale::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || par[4] != other.par[4]) return 0;
  return BeamExtentRelation(par[1], par[3], par[2], other.par[1], other.par[3], other.par[2]);
}
bool CFrameMcBeamMale::Absorbs(CFrameMcBase& other) { return Compare(other) == 2; }
void CFrameMcBeamMale::Move(double along, double, bool) { par[1] += along; }
void CFrameMcBeamMale::Reverse(const CFramePlankBody& body) { par[1] = Length(body) - par[1]; }
void CFrameMcBeamMale::MirrorAcross(const CFramePlankBody&) {}

// --- beam mortise (901): par1 position, par2 y, par3 side (0 both), par4 width, par5
// opening, par7 type, par8 connecting height ----------------------------------------------------
int CFrameMcBeamFemale::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || par[7] != other.par[7] || !SameInt(*this, other, 3) || !SameInt(*this, other, 5))
    return 0;
  return BeamExtentRelation(par[1], par[4], par[2], other.par[1], other.par[4], other.par[2]);
}
bool CFrameMcBeamFemale::Absorbs(CFrameMcBase& other) {
  if (Compare(other) == 2) return true;
  if (!SameCode(*this, other) || par[7] != other.par[7] || par[7] == 2) return false;
  // Mortises on the front and the back, or one already on both, make one on both.
  // Side 0 is a mortise on both.
  const std::optional<PlankFace> face = SideFace(*this, 3), otherFace = SideFace(other, 3);
  const bool opposite = IsFrontOrBack(face) && otherFace == Opposite(*face);
  if (!opposite && IntPar(*this, 3) != 0 && IntPar(other, 3) != 0) return false;
  for (int i : {1, 2, 4, 8})
    if (!Near(par[i], other.par[i], 0.001)) return false;
  if (!SameInt(*this, other, 5)) return false;
  par[3] = 0;
  return true;
}
void CFrameMcBeamFemale::Move(double along, double, bool) { par[1] += along; }
void CFrameMcBeamFemale::Reverse(const CFramePlankBody& body) { par[1] = Length(body) - par[1]; }
void CFrameMcBeamFemale::MirrorAcross(const CFramePlankBody&) {}

// --- edge rounding or oval (902): par1 side, par2 subtype, par3..par4 extent, par5 depth ------
int CFrameMcLogRounding::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 1) || par[2] != other.par[2]) return 0;
  if (par[3] < other.par[3] + 0.00001 && par[4] > other.par[4] - 0.00001)
    return par[5] > other.par[5] - 0.00001 ? 2 : 1;
  return par[3] <= other.par[4] - 0.00001 && other.par[3] + 0.00001 <= par[4] ? 1 : 0;
}
bool CFrameMcLogRounding::Absorbs(CFrameMcBase& other) {
  const int relation = Compare(other);
  if (relation < 1) return false;
  if (relation == 2) return true;
  if (other.par[5] - 0.00001 > par[5]) return false;  // the other one cuts deeper
  par[3] = std::min(par[3], other.par[3]);
  par[4] = std::max(par[4], other.par[4]);
  return true;
}
void CFrameMcLogRounding::Move(double along, double, bool) {
  if (!IsLongSide(*this, 1)) return;
  par[3] += along;
  par[4] += along;
}
void CFrameMcLogRounding::Reverse(const CFramePlankBody& body) {
  if (IsLongSide(*this, 1)) {
    const double start = par[3];
    par[3] = Length(body) - par[4];
    par[4] = Length(body) - start;
  }
  SwapFrontBack(*this, 1);
}
void CFrameMcLogRounding::MirrorAcross(const CFramePlankBody&) { SwapFrontBack(*this, 1); }

// --- cut shape (903): par1 side, par2 shape, par3 position, par4 size ------------------------
int CFrameMcCutShape::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 1) || !SameInt(*this, other, 2)) return 0;
  return Near(par[3], other.par[3], 0.00001) && Near(par[4], other.par[4], 0.00001) ? 2 : 0;
}
bool CFrameMcCutShape::Absorbs(CFrameMcBase& other) { return Compare(other) == 2; }
void CFrameMcCutShape::Move(double along, double, bool) {
  if (IsLongSide(*this, 1)) par[3] += along;
}
void CFrameMcCutShape::Reverse(const CFramePlankBody& body) {
  if (IsLongSide(*this, 1)) par[3] = Length(body) - par[3];
  SwapFrontBack(*this, 1);
}
void CFrameMcCutShape::MirrorAcross(const CFramePlankBody&) { SwapFrontBack(*this, 1); }
