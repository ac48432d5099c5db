// Machinings on one side of the plank: drillings, reinforcements, sawings,
// markings, nail groups, nail lines and joints to side. How they relate to a
// machining of their own code, when they take one into themselves and how they
// follow the plank when it moves, turns end for end or is mirrored across.
//
// A side's coordinates: on sides 1..4 x runs along the plank (L - x once turned
// end for end); on sides 1 and 3 y runs across the width (W - y once turned or
// mirrored); on sides 2 and 4 y runs up the height, and turning or mirroring the
// plank exchanges the two sides; on the end faces x runs across the width.
#include <algorithm>
#include <utility>

#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Tran2D.hpp"
#include "McKindRules.hpp"

using namespace mcrules;

namespace {

// x and y of a machining on the side of parameter sidePar moved along the plank and
// up the height.
void MovePoint(CFrameMcBase& mc, int sidePar, int xPar, int yPar, double along, double up) {
  if (IsLongSide(mc, sidePar)) mc.par[xPar] += along;
  if (IsHeightSide(SideFace(mc, sidePar))) mc.par[yPar] += up;
}

// The value 1 becomes 3 and 3 becomes 1 in parameter i; others stay.
void SwapOneThree(CFrameMcBase& mc, int i) {
  const int v = IntPar(mc, i);
  if (v == 1) mc.par[i] = 3;
  if (v == 3) mc.par[i] = 1;
}

double LineLength(const double* line) { return std::hypot(line[2] - line[0], line[3] - line[1]); }

// The rectangle of centre (x, y) and size w by h.
Box2DData CentredBox(const double* par) {
  return {par[1] - par[3] / 2, par[2] - par[4] / 2, par[1] + par[3] / 2, par[2] + par[4] / 2};
}

}  // namespace

// --- drilling (302): par1 x, par2 y, par3 diameter, par4 depth (0 through), par5 side ------
int CFrameMcDrill::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 5)) return 0;
  if (!Near(par[1], other.par[1], 0.0005) || !Near(par[2], other.par[2], 0.0005)) return 0;
  if (other.par[3] >= par[3] + 0.0001) return 1;  // the other hole is wider
  const double depth = par[4] == 0 ? 100 : par[4];
  const double otherDepth = other.par[4] == 0 ? 100 : other.par[4];
  return otherDepth < depth + 0.0001 ? 2 : 1;
}
bool CFrameMcDrill::Absorbs(CFrameMcBase& other) { return Compare(other) == 2; }
void CFrameMcDrill::Move(double along, double up, bool) { MovePoint(*this, 5, 1, 2, along, up); }
void CFrameMcDrill::Reverse(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 5);
  if (side && IsLongFace(*side)) par[1] = Length(body) - par[1];
  SwapBeginEnd(*this, 5);
  MirrorAcross(body);
}
void CFrameMcDrill::MirrorAcross(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 5);
  if (IsTopOrBottom(side)) par[2] = Width(body) - par[2];
  if (IsEndFace(side)) par[1] = Width(body) - par[1];
  SwapFrontBack(*this, 5);
}

// --- reinforcement (304): par1, par2 centre, par3 by par4 size, par6 side --------------------
int CFrameMcReinforce::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 6)) return 0;
  return Box2DRelation(CentredBox(par), CentredBox(other.par), 0.00001);
}
bool CFrameMcReinforce::Absorbs(CFrameMcBase& other) {
  const int relation = Compare(other);
  if (relation == 1) {
    const double start = std::min(par[1] - par[3] / 2, other.par[1] - other.par[3] / 2);
    const double end = std::max(par[1] + par[3] / 2, other.par[1] + other.par[3] / 2);
    par[3] = end - start;
    par[1] = (start + end) / 2;
  }
  return relation != 0;
}
void CFrameMcReinforce::Move(double along, double up, bool) { MovePoint(*this, 6, 1, 2, along, up); }
void CFrameMcReinforce::Reverse(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 6);
  if (side && IsLongFace(*side)) par[1] = Length(body) - par[1];
  if (IsTopOrBottom(side)) par[2] = Width(body) - par[2];
  if (IsEndFace(side)) par[1] = Width(body) - par[1];
  SwapFrontBack(*this, 6);
  SwapBeginEnd(*this, 6);
}
void CFrameMcReinforce::MirrorAcross(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 6);
  if (IsTopOrBottom(side)) par[2] = Width(body) - par[2];
  if (IsEndFace(side)) par[1] = Width(body) - par[1];
  SwapFrontBack(*this, 6);
}

// --- sawing (305): par1 side, par2 start, par3 length (0 to the end), par4..par7 the cut -----
namespace {
// Same side and the same cut: par4, par5 within 0.0005, the angles par6, par7 within
// 1.00001.
bool SameSawCut(const CFrameMcBase& a, const CFrameMcBase& b) {
  return SameCode(a, b) && SameInt(a, b, 1) && Near(a.par[4], b.par[4], 0.0005) && Near(a.par[5], b.par[5], 0.0005) &&
         Near(a.par[6], b.par[6], 1.00001) && Near(a.par[7], b.par[7], 1.00001);
}
}  // namespace

int CFrameMcSaw::Compare(const CFrameMcBase& other) const {
  if (!SameSawCut(*this, other)) return 0;
  const double start = par[2], end = par[2] + par[3];
  const double otherStart = other.par[2], otherEnd = other.par[2] + other.par[3];
  if (otherStart > start - 0.001 && end + 0.001 > otherEnd) return 2;
  return start > otherEnd - 0.001 || otherStart + 0.001 > end ? 0 : 1;
}
bool CFrameMcSaw::Absorbs(CFrameMcBase& other) {
  if (Compare(other) == 2) return true;
  if (!SameSawCut(*this, other)) return false;
  // A sawing to the end of the plank reaches far.
  const double end = par[2] + (par[3] == 0 ? 10000 : par[3]);
  const double otherEnd = other.par[2] + (other.par[3] == 0 ? 10000 : other.par[3]);
  if (par[2] > otherEnd + 0.0005 || other.par[2] > end + 0.0005) return false;
  const bool toTheEnd = par[3] == 0 || other.par[3] == 0;
  par[2] = std::min(par[2], other.par[2]);
  par[3] = toTheEnd ? 0 : std::max(end, otherEnd) - par[2];
  return true;
}
// A sawing from the begin stays there unless the move is exact, and then keeps
// its end where it was on the timber.
void CFrameMcSaw::Move(double along, double, bool exact) {
  if (!IsLongSide(*this, 1)) return;
  if (exact) {
    par[2] += along;
    return;
  }
  par[2] = std::fabs(par[2]) < 0.0001 ? 0 : par[2] + along;
  if (par[3] > 0.0001) par[3] += along;
}
void CFrameMcSaw::Reverse(const CFramePlankBody& body) {
  if (IsLongSide(*this, 1)) {
    const double length = Length(body);
    const double start = par[2];
    const double end = par[3] < 0.0001 ? length : start + par[3];
    par[2] = length - end < 0.0001 ? 0 : length - end;
    par[3] = start < 0.0001 ? 0 : end - start;  // from the begin becomes to the end
  }
  MirrorAcross(body);
}
void CFrameMcSaw::MirrorAcross(const CFramePlankBody&) {
  if (IsTopOrBottom(SideFace(*this, 1))) {
    par[5] = -par[5];
    std::swap(par[6], par[7]);
  }
  SwapFrontBack(*this, 1);
}

// --- marking (303): par1..par4 line, par5, par6 text position, par8 side, par9 a value
// that changes sign with the line's direction; the options text is the marking's text -------
int CFrameMcMarking::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 8)) return 0;
  const double* line = par + 1;
  const double* otherLine = other.par + 1;
  if (!SameOrOppositeDirection(line, otherLine, 0.01)) return 0;
  double t, distance;
  OnLine(line[0], line[1], line[2], line[3], otherLine[0], otherLine[1], t, distance);
  if (distance > 0.0005) return 0;
  double t1, t2;
  EndsAlong(line, otherLine, t1, t2);
  const double length = LineLength(line);
  if (t2 < -0.0001 || t1 > length + 0.0001) return 0;
  return t1 > -0.0001 && t2 < length + 0.0001 && options == other.options ? 2 : 1;
}
bool CFrameMcMarking::Absorbs(CFrameMcBase& other) {
  if (Compare(other) == 0) return false;
  double* line = par + 1;
  const double* otherLine = other.par + 1;
  const bool sameEnds = std::hypot(line[0] - otherLine[0], line[1] - otherLine[1]) <= 0.001 &&
                        std::hypot(line[2] - otherLine[2], line[3] - otherLine[3]) <= 0.001;
  if (options == other.options || !sameEnds) {
    if (!Collinear(line, otherLine, 0.00001)) return false;
    double t1, t2;
    EndsAlong(line, otherLine, t1, t2);
    const double length = LineLength(line);
    if (t2 < -0.00001 || t1 > length + 0.00001) return false;
    StretchLine(line, std::min(0.0, t1), std::max(length, t2));
  }
  // The texts joined; the same text is kept once, so that adding a marking again
  // does not repeat its text.
  if (options.empty())
    options = other.options;
  else if (!other.options.empty() && options != other.options)
    options += u" " + other.options;
  return true;
}
void CFrameMcMarking::Move(double along, double up, bool) {
  MovePoint(*this, 8, 1, 2, along, up);
  MovePoint(*this, 8, 3, 4, along, up);
}
void CFrameMcMarking::Reverse(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 8);
  if (!IsTopOrBottom(side) && !IsFrontOrBack(side)) return;
  if (IsTopOrBottom(side)) {
    par[2] = Width(body) - par[2];
    par[4] = Width(body) - par[4];
    par[9] = -par[9];
    SwapOneThree(*this, 6);
  }
  par[1] = Length(body) - par[1];
  par[3] = Length(body) - par[3];
  par[9] = -par[9];
  SwapOneThree(*this, 5);
  SwapFrontBack(*this, 8);
}
void CFrameMcMarking::MirrorAcross(const CFramePlankBody& body) {
  if (IsTopOrBottom(SideFace(*this, 8))) {
    par[2] = Width(body) - par[2];
    par[4] = Width(body) - par[4];
    par[9] = -par[9];
  }
  SwapFrontBack(*this, 8);
}

// --- nail group (306): par1, par2 first nail, par3 columns, par4 rows, par5, par6 column
// and row directions (degrees), par7, par8 spacings, par10 side --------------------------------
bool CFrameMcNailGroup::GetOutline(CklgeoPoly& poly, double margin) const {
  const double ux = std::cos(Rad(par[5])), uy = std::sin(Rad(par[5]));
  const double vx = std::cos(Rad(par[6])), vy = std::sin(Rad(par[6]));
  const double c = std::max(0.0, (par[3] - 1) * par[7]);
  const double r = std::max(0.0, (par[4] - 1) * par[8]);
  const double corners[4][2] = {
      {-margin, -margin}, {c + margin, -margin}, {c + margin, r + margin}, {-margin, r + margin}};
  poly.Clear();
  for (const auto& k : corners) poly.AddPoint(par[1] + k[0] * ux + k[1] * vx, par[2] + k[0] * uy + k[1] * vy);
  return poly.Finish();
}
int CFrameMcNailGroup::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 10)) return 0;
  CklgeoPoly mine, theirs;
  if (!GetOutline(mine, 0.001) || !static_cast<const CFrameMcNailGroup&>(other).GetOutline(theirs, 0.001)) return 0;
  if (!CklgeoPoly::Overlaps(mine, theirs)) return 0;
  return mine.Contains(theirs) ? 2 : 1;
}
bool CFrameMcNailGroup::Absorbs(CFrameMcBase& other) { return Compare(other) == 2; }
void CFrameMcNailGroup::Move(double along, double up, bool) { MovePoint(*this, 10, 1, 2, along, up); }
void CFrameMcNailGroup::Reverse(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 10);
  if (IsTopOrBottom(side)) {
    par[1] = Length(body) - par[1];
    par[2] = Width(body) - par[2];
    par[5] = NormalizedAngle(par[5] + 180);
    par[6] = NormalizedAngle(par[6] + 180);
    return;
  }
  if (!IsFrontOrBack(side) && !IsEndFace(side)) return;
  par[1] = (IsEndFace(side) ? Width(body) : Length(body)) - par[1];
  par[5] = NormalizedAngle(180 - par[5]);
  par[6] = NormalizedAngle(180 - par[6]);
  SwapFrontBack(*this, 10);
  SwapBeginEnd(*this, 10);
}
void CFrameMcNailGroup::MirrorAcross(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 10);
  if (IsTopOrBottom(side)) {
    par[2] = Width(body) - par[2];
    par[5] = NormalizedAngle(-par[5]);
    par[6] = NormalizedAngle(-par[6]);
  }
  if (IsEndFace(side)) {
    par[1] = Width(body) - par[1];
    par[5] = NormalizedAngle(180 - par[5]);
    par[6] = NormalizedAngle(180 - par[6]);
  }
  SwapFrontBack(*this, 10);
}

// --- nail line (307): par1..par4 line, par5 spacing, par7 side -------------------------------
int CFrameMcNailLine::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 7)) return 0;
  const double* line = par + 1;
  const double* otherLine = other.par + 1;
  const bool point = LineLength(line) < 0.001, otherPoint = LineLength(otherLine) < 0.001;
  if (point && otherPoint) return std::hypot(line[0] - otherLine[0], line[1] - otherLine[1]) < 0.001 ? 2 : 0;
  if (point)
    return SegmentDistance(otherLine[0], otherLine[1], otherLine[2], otherLine[3], line[0], line[1]) < 0.001 ? 1 : 0;
  if (otherPoint)
    return SegmentDistance(line[0], line[1], line[2], line[3], otherLine[0], otherLine[1]) < 0.001 ? 2 : 0;
  double overlap = 0;
  if (Collinear(line, otherLine, 0.001)) {
    double t1, t2;
    EndsAlong(line, otherLine, t1, t2);
    overlap = std::max(0.0, std::min(LineLength(line), t2) - std::max(0.0, t1));
  }
  if (LineLength(otherLine) < overlap + 0.001) return 2;
  return overlap > 0.001 ? 1 : 0;
}
bool CFrameMcNailLine::Absorbs(CFrameMcBase& other) { return Compare(other) == 2; }
void CFrameMcNailLine::Move(double along, double up, bool) {
  MovePoint(*this, 7, 1, 2, along, up);
  MovePoint(*this, 7, 3, 4, along, up);
}
void CFrameMcNailLine::Reverse(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 7);
  if (IsTopOrBottom(side)) {
    par[2] = Width(body) - par[2];
    par[4] = Width(body) - par[4];
  }
  if (side) {
    const double x = IsEndFace(side) ? Width(body) : Length(body);
    par[1] = x - par[1];
    par[3] = x - par[3];
  }
  SwapFrontBack(*this, 7);
  SwapBeginEnd(*this, 7);
}
void CFrameMcNailLine::MirrorAcross(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 7);
  if (IsTopOrBottom(side)) {
    par[2] = Width(body) - par[2];
    par[4] = Width(body) - par[4];
  }
  if (IsEndFace(side)) {
    par[1] = Width(body) - par[1];
    par[3] = Width(body) - par[3];
  }
  SwapFrontBack(*this, 7);
}

// --- joint to side (400): par1 position, par2 bottom, par3 length, par4 width, par5 height,
// par6 rotation (bit 1 of par12 set) or with par7 additions to length and width (bit clear),
// par8 rounding, par9 side, par10 type, par11 widening angle -------------------------------------
namespace {
bool Rotates(const CFrameMcBase& mc) { return (IntPar(mc, 12) & 1) != 0; }
double Rotation(const CFrameMcBase& mc) { return Rotates(mc) ? mc.par[6] : 0; }
double FullLength(const CFrameMcBase& mc) { return mc.par[3] + (Rotates(mc) ? 0 : mc.par[6]); }
double FullWidth(const CFrameMcBase& mc) { return mc.par[4] + (Rotates(mc) ? 0 : mc.par[7]); }

// The joint in the form with a rotation: additions to the length and width (bit 1
// of par12 clear) are taken into par3 and par4 first, so that it keeps its size.
void ToRotationForm(CFrameMcBase& mc) {
  if (Rotates(mc)) return;
  mc.par[3] += mc.par[6];
  mc.par[4] += mc.par[7];
  mc.par[6] = 0;
  mc.par[7] = 0;
  mc.par[12] += 1;
}

// The sign of a - b when they differ by more than the tolerance, else 0.
int SignBeyond(double a, double b, double tolerance) {
  const double d = a - b;
  if (std::fabs(d) <= tolerance || std::fabs(d) < 0.00001) return 0;
  return d < 0 ? -1 : 1;
}
}  // namespace

int CFrameMcTenonSide::CompareParams(const CFrameMcBase& other) const {
  if (int d = IntPar(*this, 10) - IntPar(other, 10)) return d;
  if (int d = IntPar(*this, 9) - IntPar(other, 9)) return d;
  const std::pair<double, double> sizes[] = {{par[1], other.par[1]},
                                             {par[2], other.par[2]},
                                             {FullLength(*this), FullLength(other)},
                                             {FullWidth(*this), FullWidth(other)},
                                             {par[5], other.par[5]},
                                             {par[8], other.par[8]}};
  for (const auto& [mine, theirs] : sizes)
    if (int s = SignBeyond(mine, theirs, 0.0005)) return s;
  if (int s = SignBeyond(Rotation(*this), Rotation(other), 0.1)) return s;
  return SignBeyond(par[11], other.par[11], 0.99999);
}
void CFrameMcTenonSide::FlipAcross(double w) {
  const double r = Rad(Rotation(*this));
  par[2] = w - par[2] - std::cos(r) * par[5];
  par[1] = par[1] + std::sin(r) * par[5];
}
int CFrameMcTenonSide::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 9)) return 0;
  const Box2DData mine = TenonSectionBox(par[1], par[2], par[4], par[5], par[11]);
  const Box2DData theirs = TenonSectionBox(other.par[1], other.par[2], other.par[4], other.par[5], other.par[11]);
  switch (Box2DRelation(mine, theirs, 0.00001)) {
    case 1:
      return 1;
    case 2:
      return other.par[3] < par[3] + 0.001 ? 2 : 1;
    default:
      return 0;
  }
}
bool CFrameMcTenonSide::Absorbs(CFrameMcBase& other) {
  if (!SameCode(*this, other)) return false;
  // Joints equal but for their heights that touch or overlap become one.
  const bool stackable = SameInt(*this, other, 10) && SameInt(*this, other, 9) && Near(par[1], other.par[1], 0.0005) &&
                         Near(FullLength(*this), FullLength(other), 0.0005) &&
                         Near(FullWidth(*this), FullWidth(other), 0.0005) && Near(par[8], other.par[8], 0.0005) &&
                         Near(Rotation(*this), Rotation(other), 0.0005) && Near(par[11], other.par[11], 0.99999);
  const double bottom = par[2], top = par[2] + par[5];
  const double otherBottom = other.par[2], otherTop = other.par[2] + other.par[5];
  if (stackable && !(bottom > otherTop + 0.001 || otherBottom > top + 0.001)) {
    par[2] = std::min(bottom, otherBottom);
    par[5] = std::max(top, otherTop) - par[2];
    return true;
  }
  return CompareParams(other) == 0;
}
void CFrameMcTenonSide::Move(double along, double up, bool) { MovePoint(*this, 9, 1, 2, along, up); }
void CFrameMcTenonSide::Reverse(const CFramePlankBody& body) {
  const double r = Rotation(*this);
  ToRotationForm(*this);
  par[6] = -r;
  const std::optional<PlankFace> side = SideFace(*this, 9);
  if (IsTopOrBottom(side)) {
    par[1] = Length(body) - par[1];
    par[6] = r;
    FlipAcross(Width(body));
  } else if (IsFrontOrBack(side)) {
    par[1] = Length(body) - par[1];
  } else if (IsEndFace(side)) {
    par[1] = Width(body) - par[1];
  }
  SwapFrontBack(*this, 9);
  SwapBeginEnd(*this, 9);
}
void CFrameMcTenonSide::MirrorAcross(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 9);
  if (IsTopOrBottom(side) || IsEndFace(side)) {
    const double r = Rotation(*this);
    ToRotationForm(*this);
    par[6] = -r;
    if (IsTopOrBottom(side))
      FlipAcross(Width(body));
    else
      par[1] = Width(body) - par[1];
  }
  SwapFrontBack(*this, 9);
}
