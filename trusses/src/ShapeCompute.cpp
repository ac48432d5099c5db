// The truss shape computation (Trusses/ShapeCompute.hpp): the nominal roof lines, the
// offsets, the overhangs, the beam cuts, the scissor's lower apex, the clerestory's
// step and the contours. The three ending builders are in ShapeEndings.cpp.
#include "Trusses/ShapeCompute.hpp"

#include <algorithm>
#include <cmath>

#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "ShapeEndings.hpp"

namespace {

using Point = STrussOutline::Point;
using namespace trussshape;

// Lower chord angles not above this (radians) give a scissor truss no lower apex.
constexpr double kMinLowerAngle = 1e-5;

// The message goes in as an argument of "%s", so a percent sign in it is printed as it stands.
[[noreturn]] void Fail(const char* message) { kl::ThrowAcadException(APIERR_GENERAL, "%s", message); }

// The infinite line through p along (dx, dy).
CLine2D LineThrough(Point p, double dx, double dy) {
  CLine2D line;
  line.Set(p.x, p.y, p.x + dx, p.y + dy);
  return line;
}

bool Meet(const CLine2D& a, const CLine2D& b, Point& at) { return a.IntersectLines(b, at.x, at.y); }

// Both ends move by the same vector, so the slope stays and the result is parallel to the old
// line.
CLine2D Moved(const CLine2D& line, double dx, double dy) {
  CLine2D moved;
  moved.Set(line.x1 + dx, line.y1 + dy, line.x2 + dx, line.y2 + dy);
  return moved;
}

// Every double of the record, for the finiteness check of the input.
bool RecordFinite(const CFrameTrussShape& s) {
  // A NaN has to be stopped here: a test such as "eaveleft > 0" is false for it, so an ending
  // would drop out quietly with no error raised.
  const double* fields[] = {&s.eaveleft,     &s.eaveright,     &s.eavetop,       &s.supportleft,  &s.supportright,
                            &s.sidepostleft, &s.sidepostright, &s.roofanglea,    &s.roofangleb,   &s.loweranglea,
                            &s.lowerangleb,  &s.lowerchordthick, &s.rafterthicky, &s.rafterthickyb, &s.eaver1,
                            &s.eaver2,       &s.eaver3,        &s.heighth,       &s.heighth2,     &s.heighth3,
                            &s.widthx1,      &s.attictop,      &s.atticbottom,   &s.atticheight,  &s.atticbottomoffset,
                            &s.offsettop,    &s.offsetside,    &s.offsetside2,   &s.offsetbottom, &s.offseteaveleft,
                            &s.offseteaveright, &s.offseteavetop, &s.beamcutleftheight, &s.beamcutrightheight,
                            &s.beamcutleftwidth, &s.beamcutrightwidth};
  for (const double* f : fields)
    if (!std::isfinite(*f)) return false;
  for (const CFrameTrussShape::SEnding* e : {&s.left, &s.right, &s.top})
    for (double v : {e->end1, e->end2, e->angle, e->dripstart, e->dripangle, e->dripdepth})
      if (!std::isfinite(v)) return false;
  return true;
}

// Finite input can still give infinite points: an angled ending with angle 0 divides end1 by sin
// 0. An empty list passes.
bool PointsFinite(const std::vector<Point>& points) {
  for (const Point& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

void Append(std::vector<Point>& to, const std::vector<Point>& points) { to.insert(to.end(), points.begin(), points.end()); }

}  // namespace

// The flag alone is not enough: with these six values all zero the nominal outline stands. A
// negative value counts as an offset too.
bool HasEffectiveOffsets(const CFrameTrussShape& s) {
  if (s.hasoffsets == 0) return false;
  for (double v : {s.offsettop, s.offsetbottom, s.offsetside, s.offsetside2, s.offseteaveleft, s.offseteaveright})
    if (!(v == 0)) return true;
  return false;
}

// With both slopes at 45 degrees, W = 10, widthx1 = 6 and supports, offsets and base levels 0, the
// left roof stands at 6 over the step and the right one at 4: step is 2 and meeting is 5.
STrussClerestoryHeights ComputeClerestoryHeights(const CFrameTrussShape& s, double W, double zL, double zR) {
  const double tA = std::tan(s.roofanglea * kDegree), tB = std::tan(s.roofangleb * kDegree);
  const double cA = std::cos(s.roofanglea * kDegree);
  const double w = s.widthx1, side = s.offsetside, p = s.offsetside2;
  // Brings the right support to the left base's level, so that both sides of the comparison below
  // count from the same height.
  const double m = s.offsetbottom - zL + zR + s.supportright;
  const double v = (W - w - p) * tB;
  const double hL = (w - side) * tA + s.supportleft;
  const double u = s.eavetop - cA * s.offseteavetop;
  STrussClerestoryHeights h;
  // Equate supportleft + x tA with m + (span - x) tB, where span = W - 2 side, and solve for the
  // rise (span - x) tB; adding supportright then counts it from the right base.
  h.meeting = ((W - 2 * side) * tA - (m - s.supportleft)) / (tA + tB) * tB + s.supportright;
  if ((w - side - p) * tA + s.supportleft > v + m) {
    h.step = hL - (v + s.supportright);
    h.topRise = u * tA;
  } else {
    h.step = (v + s.supportright) - hL;
    h.topRise = u * tB;
  }
  return h;
}

// Repeats the comparison of ComputeClerestoryHeights term for term, so change both together. At
// equal heights the right roof counts as the higher one.
bool IsLeftRoofHigherAtStep(const CFrameTrussShape& s, double W, double zL, double zR) {
  const double tA = std::tan(s.roofanglea * kDegree), tB = std::tan(s.roofangleb * kDegree);
  return (s.widthx1 - s.offsetside - s.offsetside2) * tA + s.supportleft >
         (W - s.widthx1 - s.offsetside2) * tB + s.offsetbottom - zL + zR + s.supportright;
}

// "result" may point to the record passed as s: it is written last, after s has been read. The
// outline is emptied first and stays empty on failure, except when the attic room's ceiling lines
// do not meet.
void ComputeTrussOutline(const CFrameTrussShape& s, double zL, double zR, double W, STrussOutline& outline,
                         CFrameTrussShape* result) {
  outline.outer.clear();
  outline.inner.clear();
  if (!RecordFinite(s) || !std::isfinite(zL) || !std::isfinite(zR) || !std::isfinite(W)) Fail(kInvalidRoofShape);
  const Int32 type = s.type;
  const bool mono = type == kTrussMono, scissor = type == kTrussScissor;
  const bool clerestory = type == kTrussClerestory, roomInAttic = type == kTrussRoomInAttic;

  // 1. Angles: a mono truss's one slope falls towards its lower support.
  double A = s.roofanglea * kDegree, B = s.roofangleb * kDegree;
  const double a1 = s.loweranglea * kDegree, b1 = s.lowerangleb * kDegree;
  // A positive A rises from the left and a positive B from the right, so opposite signs describe
  // one straight slope. With supports 3 left and 4 right at 10 degrees, A is 10 and B is -10.
  if (mono) {
    const double alpha = s.roofanglea * kDegree;
    if (s.supportright > s.supportleft) {
      A = alpha;
      B = -alpha;
    } else if (s.supportleft > s.supportright) {
      A = -alpha;
      B = alpha;
    } else {
      A = alpha;
    }
  }
  const double sA = std::sin(A), cA = std::cos(A), tA = std::tan(A);
  const double sB = std::sin(B), cB = std::cos(B), tB = std::tan(B);
  // The rafter depths divide by the cosines: a roof line as steep as a wall has none.
  if (std::fabs(cA) < CLine2D::kLenEps || std::fabs(cB) < CLine2D::kLenEps) Fail(kInvalidRoofShape);

  // 2. and 3. The nominal roof lines and the apex.
  const Point TL{0, zL + s.supportleft}, TR{W, zR + s.supportright};
  CLine2D LA = LineThrough(TL, cA, sA), LB = LineThrough(TR, -cB, sB);
  Point apex;
  // A mono truss is left out because its two roof lines are not meant to cross. For the others,
  // parallel lines, such as two level roofs, have no apex and fail.
  if (!mono && !Meet(LA, LB, apex)) Fail(kInvalidRoofShape);

  // 4. Offsets: the outline drawn inside the nominal one.
  double xL = 0, xR = W, Wp = W;
  Point FL{0, zL}, FR{W, zR}, ML = TL, MR = TR;
  if (HasEffectiveOffsets(s)) {
    const double side = s.offsetside, ob = s.offsetbottom, ot = s.offsettop;
    Wp = W - 2 * side;
    xL = side;
    xR = W - side;
    FL = {side, zL + ob};
    FR = {W - side, zR + ob};
    if (ot != 0) {
      if (!mono) {
        // (sA, -cA) is square to the roof and points inwards, so offsettop is measured across the
        // slope. At 30 degrees an offset of 0.1 shifts the line by (0.05, -0.087), which lowers it
        // by 0.115 at a fixed x.
        LA = Moved(LA, ot * sA, -ot * cA);
        LB = Moved(LB, -ot * sB, -ot * cB);
        if (!Meet(LA, LB, apex)) Fail(kInvalidRoofShape);
      } else {
        const double hL = zL + s.supportleft, hR = zR + s.supportright;
        if (hL > hR)
          LA = Moved(LA, -ot * sB, -ot * cB);
        else if (hR > hL)
          LA = Moved(LA, ot * sA, -ot * cA);
        else
          LA = Moved(LA, 0, -ot);
        LB = LA;
      }
    }
    // Needed even when offsettop is 0: moving the side lines inwards slides the wall tops along
    // the slope. At 45 degrees a side offset of 0.1 raises them by 0.1.
    if (!Meet(LineThrough({xL, 0}, 0, 1), LA, ML) || !Meet(LineThrough({xR, 0}, 0, 1), LB, MR))
      Fail(kInvalidRoofShape);
  }
  const double yFL = FL.y, yFR = FR.y, yL = ML.y, yR = MR.y;

  // 5. Overhangs less their offsets.
  const double uL = s.eaveleft - cA * s.offseteaveleft;
  // The offset counts along the slope and the cosine takes its horizontal part: an overhang of 0.5
  // with an offset of 0.2 at 60 degrees leaves 0.4.
  const double uR = s.eaveright - cB * s.offseteaveright;
  const double uT = s.eavetop - cA * s.offseteavetop;

  // 6. Beam cuts: notches in the bottom corners, each at its own side's base level.
  const bool cuts = s.hasbeamcuts != 0 && !(s.beamcutleftheight == 0 && s.beamcutleftwidth == 0 &&
                                            s.beamcutrightheight == 0 && s.beamcutrightwidth == 0);
  const double hl = s.beamcutleftheight, wl = s.beamcutleftwidth;
  const double hr = s.beamcutrightheight, wr = s.beamcutrightwidth;
  // One nonzero measure is enough for a notch; a side with both at zero keeps its plain foot.
  const bool leftNotch = cuts && (hl != 0 || wl != 0), rightNotch = cuts && (hr != 0 || wr != 0);

  // 7. The scissor's lower apex.
  bool hasLowerApex = false;
  Point lowerApex;
  // Both angles must be above the limit, otherwise the bottom edge runs straight between the
  // posts. The two lines start at the inner faces of the side posts and rise towards each other.
  if (scissor && a1 > kMinLowerAngle && b1 > kMinLowerAngle) {
    const CLine2D left = LineThrough({xL + s.sidepostleft, yFL}, std::cos(a1), std::sin(a1));
    const CLine2D right = LineThrough({xR - s.sidepostright, yFR}, -std::cos(b1), std::sin(b1));
    if (!Meet(left, right, lowerApex)) Fail(kInvalidLowerChord);
    hasLowerApex = true;
  }

  // 8. The clerestory's step: a vertical line from the lower roof must meet the higher one.
  const double w = s.widthx1;
  double yA = 0, yB = 0;
  if (clerestory) {
    // Each roof is followed from its wall top to x = w, so these are the heights of the two roofs
    // at the step, before any overhang.
    yA = yL + (w - xL) * tA;
    yB = yR + (xR - w) * tB;
    const bool rightHigher = yB > yA;
    Point met;
    if (!Meet(LineThrough({w, rightHigher ? yA : yB}, 0, 1), rightHigher ? LB : LA, met)) Fail(kInvalidRoofShape);
  }

  // 9. The endings.
  SRafter left{A, sA, cA, tA, s.eaver1}, right{B, sB, cB, tB, s.eaver2};
  // The left ending runs from tip to underside and the right one from underside to tip, which is
  // the contour's direction on each side; they are appended below without reversing.
  const std::vector<Point> EL = BuildLeftEaveEnding(s, left, uL, xL, yL);
  const std::vector<Point> ER = BuildRightEaveEnding(s, right, uR, xR, yR);
  std::vector<Point> ET;
  if (clerestory) ET = BuildTopEnding(s, left, right, uT, w, yA, yB);

  // 10. The outer contour, counter-clockwise from the left foot.
  std::vector<Point> outer;
  // The contour enters the notch from the side line and leaves it at the bottom. With foot (0, 0),
  // height 0.3 and width 0.2 the points are (0, 0.3), (0.2, 0.3), (0.2, 0).
  if (leftNotch)
    Append(outer, {{xL, yFL + hl}, {xL + wl, yFL + hl}, {xL + wl, yFL}});
  else
    outer.push_back(FL);
  if (s.sidepostleft != 0) outer.push_back({xL + s.sidepostleft, yFL});
  if (hasLowerApex) outer.push_back(lowerApex);
  if (s.sidepostright != 0) outer.push_back({xR - s.sidepostright, yFR});
  if (rightNotch)
    Append(outer, {{xR - wr, yFR}, {xR - wr, yFR + hr}, {xR, yFR + hr}});
  else
    outer.push_back(FR);
  // The depth is square to the rafter, so its plumb measure is depth / cos: 0.2 at 60 degrees is
  // 0.4. The point is added here so that it exists even when ER is empty.
  outer.push_back({xR, yR - s.eaver2 / cB});
  Append(outer, ER);
  outer.push_back(MR);
  // Coming from the right, the contour reaches the step on the right roof, takes in the overhang
  // of the higher roof and goes on along the left one.
  if (clerestory) {
    outer.push_back({w, yB});
    Append(outer, ET);
    outer.push_back({w, yA});
  } else if (!mono) {
    outer.push_back(apex);
  }
  outer.push_back(ML);
  Append(outer, EL);
  outer.push_back({xL, yL - s.eaver1 / cA});
  if (!PointsFinite(outer)) Fail(kInvalidRoofShape);

  // 12. (computed before the inner contour can fail, so that a failure of either
  // leaves the caller's record as it was) The result record.
  CFrameTrussShape r = s;
  r.eaveleft = uL;
  r.eaveright = uR;
  r.eavetop = uT;
  // The height of the tip on the higher side: support 4, net overhang 0.5 and 45 degrees give 4.5.
  if (mono)
    r.heighth = s.supportleft > s.supportright ? std::tan(std::fabs(A)) * uL + s.supportleft
                                               : std::tan(std::fabs(A)) * uR + s.supportright;
  else
    r.heighth = apex.y;
  if (scissor) r.heighth2 = hasLowerApex ? lowerApex.y : 0;
  if (clerestory) {
    r.widthx1 = w - xL;
    if (r.widthx1 != 0) {
      CFrameTrussShape forHeights = r;
      // eavetop in r is already net of its offset, and ComputeClerestoryHeights would take the
      // offset off a second time.
      forHeights.offseteavetop = 0;
      const STrussClerestoryHeights h = ComputeClerestoryHeights(forHeights, Wp, zL, zR);
      r.heighth2 = h.step;
      r.heighth3 = h.topRise;
    }
  }
  for (double v : {r.eaveleft, r.eaveright, r.eavetop, r.heighth, r.heighth2, r.heighth3, r.widthx1})
    if (!std::isfinite(v)) Fail(kInvalidRoofShape);

  // 11. The inner contour: the room of a room-in-attic truss, or an attic space.
  std::vector<Point> inner;
  if (roomInAttic) {
    // The floor lies on the lower chord above the higher foot, so it stays level when the two
    // bases differ.
    const double f = std::max(yFL, yFR) + s.lowerchordthick;
    const double xa = xL + s.sidepostleft, xb = xR - s.sidepostright;
    // From the wall top, go down by the plumb depth of the rafter and up by the roof's rise across
    // the post: 3 - 0.2 / cos 45 + 0.5 gives about 3.217.
    const double ya = yL - s.rafterthicky / cA + s.sidepostleft * tA;
    const double yb = yR - s.rafterthicky / cB + s.sidepostright * tB;
    Point C;
    if (!Meet(LineThrough({xa, ya}, cA, sA), LineThrough({xb, yb}, -cB, sB), C)) {
      // Handed over before the throw, so that ComputeTrussShape can still draw the truss without
      // its room.
      outline.outer = std::move(outer);
      Fail(kInvalidAttic);
    }
    // Runs clockwise, against the direction of the outer contour, as the attic space below does
    // for positive sizes.
    inner = {{xa, f}, {xa, ya}, C, {xb, yb}, {xb, f}};
  } else if (s.hasatticspace != 0 && s.atticheight != 0 && s.atticbottom != 0 && s.attictop != 0) {
    // With offsets in force this is the middle of the full span: W = 10 and side 0.5 give 9 / 2 +
    // 0.5 = 5.
    const double cx = Wp / 2 + s.offsetside, y0 = s.atticbottomoffset;
    inner = {{cx - s.attictop / 2, y0 + s.atticheight},
             {cx + s.attictop / 2, y0 + s.atticheight},
             {cx + s.atticbottom / 2, y0},
             {cx - s.atticbottom / 2, y0}};
  }
  // A failure here comes before the outer contour is handed over, so the caller's outline stays
  // empty.
  if (!PointsFinite(inner)) Fail(kInvalidRoofShape);

  outline.outer = std::move(outer);
  outline.inner = std::move(inner);
  if (result != nullptr) *result = r;
}

// Points are added to whatever "poly" already holds; it is not cleared here. A null "poly" is
// allowed when just the record is wanted.
void ComputeTrussShape(const CFrameTrussShape& shape, double zL, double zR, double W, CklgeoPoly* poly,
                       CFrameTrussShape* result) {
  STrussOutline outline;
  try {
    ComputeTrussOutline(shape, zL, zR, W, outline, result);
  } catch (...) {
    // An attic that fails leaves the outer contour in the polygon.
    if (poly != nullptr && !outline.outer.empty()) {
      for (const Point& p : outline.outer) poly->AddPoint(p.x, p.y);
      poly->CloseContour();
    }
    throw;
  }
  if (poly == nullptr) return;
  for (const Point& p : outline.outer) poly->AddPoint(p.x, p.y);
  poly->CloseContour();
  if (outline.inner.empty()) return;
  for (const Point& p : outline.inner) poly->AddPoint(p.x, p.y);
  poly->CloseContour();
}
