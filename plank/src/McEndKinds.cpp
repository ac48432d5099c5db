// The end machinings (angled ends, joints, tenons and mortises, V-cuts, hidden balk
// joints), the balk shoe and machinings of unknown codes: how they relate to a
// machining of their own code and how they follow the plank when it moves, turns
// end for end or is mirrored across.
//
// An end machining's angles lean across the width or up the height; turning the
// plank end for end moves it to the other end (its code changes between the
// begin's 1xx and the end's 2xx) and mirrors it across, which flips what leans
// across the width.
#include <cmath>

#include "KlgeoSpace/Tran2D.hpp"
#include "McKindRules.hpp"

using namespace mcrules;

// --- old angled end (100/200): par1 top angle, par2 side angle ------------------------------
int CFrameMcAngledEndingOld::Compare(const CFrameMcBase& other) const { return SameCode(*this, other) ? 2 : 0; }
void CFrameMcAngledEndingOld::Move(double, double, bool) {}
void CFrameMcAngledEndingOld::Reverse(const CFramePlankBody&) {
  SwapEndCode(*this);
  par[2] = -par[2];
}
void CFrameMcAngledEndingOld::MirrorAcross(const CFramePlankBody&) { par[1] = -par[1]; }

// --- angled end (101/201): par1 angle, par2 tilt, par3..par5 anchor X, Y, Z -------------------
// Two angled ends never cover each other: each cut stays until the end is resolved.
void CFrameMcAngledEnding::Move(double, double up, bool) { par[5] += up; }
void CFrameMcAngledEnding::Reverse(const CFramePlankBody&) {
  SwapEndCode(*this);
  par[1] = 180 - par[1];
  par[4] = -par[4];
}
void CFrameMcAngledEnding::MirrorAcross(const CFramePlankBody&) {
  par[1] = 180 - par[1];
  par[4] = -par[4];
}

// --- old end joint (110/210): par6 top angle, par7 tilt angle ---------------------------------
int CFrameMcAngledEndingTenonOld::Compare(const CFrameMcBase& other) const { return SameCode(*this, other) ? 2 : 0; }
void CFrameMcAngledEndingTenonOld::Move(double, double, bool) {}
void CFrameMcAngledEndingTenonOld::Reverse(const CFramePlankBody&) {
  SwapEndCode(*this);
  par[7] = -par[7];
}
void CFrameMcAngledEndingTenonOld::MirrorAcross(const CFramePlankBody&) { par[6] = -par[6]; }

// --- hidden balk joint (111/211): symmetric across the plank ---------------------------------
int CFrameMcHiddenShoeEnding::Compare(const CFrameMcBase& other) const { return SameCode(*this, other) ? 2 : 0; }
void CFrameMcHiddenShoeEnding::Move(double, double, bool) {}
void CFrameMcHiddenShoeEnding::Reverse(const CFramePlankBody&) { SwapEndCode(*this); }
void CFrameMcHiddenShoeEnding::MirrorAcross(const CFramePlankBody&) {}

// --- tenon or mortise (112/212): par1 angle, par3..par5 anchor, par6 anchor side, par8
// rotation, par9 length, par10 width, par11 height ----------------------------------------------
int CFrameMcEndingTenonMort::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other)) return 0;
  // A tenon anchored on another side replaces the existing one.
  if (par[6] != other.par[6]) return 2;
  const Box2DData mine = TenonSectionBox(par[4], par[5], par[10], par[11], par[8]);
  const Box2DData theirs = TenonSectionBox(other.par[4], other.par[5], other.par[10], other.par[11], other.par[8]);
  switch (Box2DRelation(mine, theirs, 0.00001)) {
    case 1:
      return 1;
    case 2:
      return par[9] + 0.001 > other.par[9] ? 2 : 1;
    default:
      return 0;
  }
}
void CFrameMcEndingTenonMort::Move(double, double up, bool) {
  // The anchor's Y and Z run across and up the anchor side.
  switch (IntPar(*this, 6)) {
    case 2:
      par[4] -= up;
      break;
    case 3:
      par[5] += up;
      break;
    case 4:
      par[4] += up;
      break;
    default:
      break;
  }
}
void CFrameMcEndingTenonMort::Reverse(const CFramePlankBody& body) {
  SwapEndCode(*this);
  MirrorAcross(body);
  par[8] = -par[8];  // turned end for end, the rotation keeps its sense
}
void CFrameMcEndingTenonMort::MirrorAcross(const CFramePlankBody&) {
  par[1] = 180 - par[1];
  par[4] = -par[4];
  par[8] = -par[8];
  SwapFrontBack(*this, 6);
}

// --- end joint (113/213): par1 side ------------------------------------------------------------
int CFrameMcJointEnd::Compare(const CFrameMcBase& other) const { return SameCode(*this, other) ? 2 : 0; }
void CFrameMcJointEnd::Move(double, double, bool) {}
void CFrameMcJointEnd::Reverse(const CFramePlankBody& body) {
  SwapEndCode(*this);
  MirrorAcross(body);
}
void CFrameMcJointEnd::MirrorAcross(const CFramePlankBody&) { SwapFrontBack(*this, 1); }

// --- V-cut end (114/214): par1 side, par3 anchor Y, (par4, par5) right and (par6, par7)
// left angle and bevel, par8..par12 derived -------------------------------------------------------
int CFrameMcVCutEnd::Compare(const CFrameMcBase& other) const { return SameCode(*this, other) ? 2 : 0; }
void CFrameMcVCutEnd::Move(double, double, bool) {}
void CFrameMcVCutEnd::Reverse(const CFramePlankBody& body) {
  par[0] = int(Is(McCode::VCutBegin) ? McCode::VCutEnd : McCode::VCutBegin);
  SwapFrontBack(*this, 1);
  if (IntPar(*this, 1) >= 0 && IntPar(*this, 1) <= 4) CalcDerived(body);
}
void CFrameMcVCutEnd::MirrorAcross(const CFramePlankBody& body) {
  SwapFrontBack(*this, 1);
  if (IntPar(*this, 1) < 0 || IntPar(*this, 1) > 4) return;
  par[3] = -par[3];
  std::swap(par[4], par[6]);  // right and left exchange
  std::swap(par[5], par[7]);
  CalcDerived(body);
}

// --- balk shoe (1000): par1 bits 1 at the end, 8 at both ends; par2 the long side -----------
int CFrameMcBalkShoe::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other)) return 0;
  const long long mine = IntPar(*this, 1), theirs = IntPar(other, 1);
  if ((mine & 8) != 0) return 2;
  if ((theirs & 8) != 0) return 1;
  if ((mine & 1) != (theirs & 1)) return 0;
  return 2;
}
void CFrameMcBalkShoe::Move(double, double, bool) {}
// Bit 1 toggled by adding or taking away 1, so that the other bits stay as stored.
void CFrameMcBalkShoe::Reverse(const CFramePlankBody&) { par[1] += (IntPar(*this, 1) & 1) != 0 ? -1 : 1; }
void CFrameMcBalkShoe::MirrorAcross(const CFramePlankBody&) { SwapFrontBack(*this, 2); }

// --- unknown codes: kept whole ---------------------------------------------------------------
void CFrameMcUnknown::Move(double, double, bool) {}
void CFrameMcUnknown::Reverse(const CFramePlankBody&) {}
void CFrameMcUnknown::MirrorAcross(const CFramePlankBody&) {}
