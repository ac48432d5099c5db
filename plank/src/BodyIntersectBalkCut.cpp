// Balk-cut planes: where an operator lying across a target's end leaves pieces of
// the target's faces beside it, the planes that cut the target back to the operator.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "Plank/PlankHandler.hpp"
#include "Plank/BodyIntersect.hpp"

namespace {

KlgeoBox BoundsOf(const CklgeoPoly& poly) {
  KlgeoBox box;
  poly.GetVertexBounds(box);
  return box;
}

// The pieces of a face left outside the quad, in exact order along the face
// (left edge, then right edge), so that equal keys never depend on tolerance.
bool PiecesBesideQuad(const CPlanePoly& face, const CklgeoPoly& quad, std::vector<CklgeoPoly>& pieces) {
  pieces.clear();
  CklgeoPolyResultList list;
  Int16 error = 0;
  if (!CklgeoPoly::Difference(face.outline, quad, list, error, nullptr, true)) return false;
  for (size_t i = 0; i < list.size(); ++i) pieces.push_back(list[i]);
  std::sort(pieces.begin(), pieces.end(), [](const CklgeoPoly& a, const CklgeoPoly& b) {
    const KlgeoBox ba = BoundsOf(a), bb = BoundsOf(b);
    return ba.xMin != bb.xMin ? ba.xMin < bb.xMin : ba.xMax < bb.xMax;
  });
  return !pieces.empty();
}

// The shape of a piece's end (its xmin end, or its xmax end): 0 on the face's
// own end edge, else the number of its cut edges there (edges not on the face's
// long edges, on that half of the piece).
int EndShape(const CklgeoPoly& piece, const KlgeoBox& faceBox, bool atMin) {
  constexpr double eps = 0.0001;
  const KlgeoBox b = BoundsOf(piece);
  if (atMin ? std::abs(b.xMin - faceBox.xMin) < eps : std::abs(b.xMax - faceBox.xMax) < eps) return 0;
  std::vector<Seg2D> segs;
  piece.GetEdgeSegments(segs, false, true, nullptr, nullptr, false);
  const double centre = (b.xMin + b.xMax) / 2;
  int count = 0;
  for (const Seg2D& s : segs) {
    const bool onLong = (std::abs(s.y1 - faceBox.yMin) < eps && std::abs(s.y2 - faceBox.yMin) < eps) ||
                        (std::abs(s.y1 - faceBox.yMax) < eps && std::abs(s.y2 - faceBox.yMax) < eps);
    if (onLong) continue;
    const double mid = (s.x1 + s.x2) / 2;
    if (atMin ? mid < centre : mid > centre) ++count;
  }
  return count;
}

// The plane parallel to `face` through the vertex of the pieces nearest it
// from behind, so that the pieces stay behind the plane.
PlaneEq ParallelThroughPieces(const PlaneEq& face, const CPlanePoly& sideA, const CklgeoPoly& pieceA,
                              const CPlanePoly& sideB, const CklgeoPoly& pieceB) {
  double nearest = -std::numeric_limits<double>::max();
  const auto widen = [&](const CPlanePoly& side, const CklgeoPoly& piece) {
    std::vector<Seg2D> segs;
    piece.GetEdgeSegments(segs, false, true, nullptr, nullptr, false);
    for (const Seg2D& s : segs) nearest = std::max(nearest, face.SignedDistance(side.PlaneToWorld(s.x1, s.y1)));
  };
  widen(sideA, pieceA);
  widen(sideB, pieceB);
  PlaneEq out = face;
  out.d -= nearest;
  return out;
}

// Whether the extent of the box of the frame seen in the view's plane reaches
// over the given rectangle, short of it by `slack` at most on every side.
bool CoversBoxOf(const CPlanePoly& view, const CFramePlankFrame& f, const KlgeoBox& rect, double slack) {
  KlgeoBox seen;
  seen.xMin = seen.yMin = std::numeric_limits<double>::max();
  seen.xMax = seen.yMax = -std::numeric_limits<double>::max();
  for (double l : {0.0, f.L})
    for (double w : {-f.W / 2, f.W / 2})
      for (double h : {0.0, f.H}) {
        double x = 0, y = 0;
        view.WorldToPlane(f.S + f.X * l + f.Y * w + f.Z * h, &x, &y);
        seen.xMin = std::min(seen.xMin, x), seen.xMax = std::max(seen.xMax, x);
        seen.yMin = std::min(seen.yMin, y), seen.yMax = std::max(seen.yMax, y);
      }
  return rect.xMin >= seen.xMin - slack && rect.xMax <= seen.xMax + slack && rect.yMin >= seen.yMin - slack &&
         rect.yMax <= seen.yMax + slack;
}

// The points of the target's four long edge lines at position x along it.
std::vector<FrameVec> EdgeLinesAt(const CFramePlankFrame& f, double x) {
  const FrameVec p = f.S + f.X * x;
  const FrameVec half = f.Y * (f.W / 2), up = f.Z * f.H;
  return {p - half, p + half, p - half + up, p + half + up};
}

// The plane square to the target's axis at x, normal along +X (or −X).
PlaneEq SquarePlane(const CFramePlankFrame& f, double x, bool towardsEnd) {
  const FrameVec n = towardsEnd ? f.X : f.X * -1.0;
  const FrameVec p = f.S + f.X * x;
  return {n.x, n.y, n.z, -n.Dot(p)};
}

}  // namespace

bool FindBalkCutPlanes(const CFramePlankBody& givenTarget, CFramePlankBody& operatorBox,
                       const CFrameGroSearchOptions& options, CFrameBalkCutPlanes& out) {
  out = CFrameBalkCutPlanes{};
  CFrameBodyIntersection records;
  if (!Intersect(operatorBox, givenTarget, records)) return false;
  int a = -1, b = -1;
  if (!FindGroovePair(records, operatorBox, givenTarget, a, b, nullptr, 0)) return false;
  if (!records.faces[a].quad.IsFinished() || !records.faces[b].quad.IsFinished()) return false;
  out.faceA = a;
  out.faceB = b;
  if (a >= 4) return false;

  // Passing through the sides, the target is taken without its clearance at the
  // top and the bottom (the plank's side clearance) when it still meets the box.
  const CFramePlankBody* targetUsed = &givenTarget;
  CFramePlankBody shrunk;
  if ((a == 1 || a == 3) && givenTarget.plank != nullptr) {
    const double clearance = givenTarget.plank->GetSideClearance(1);
    CFramePlankBodyOffsets inset;
    inset.top = inset.bottom = clearance > 0.0011 ? -clearance : 0;
    CFrameBodyIntersection shrunkRecords;
    if ((inset.top != 0 || inset.bottom != 0) && shrunk.BuildFaces(givenTarget.frame, inset) &&
        Intersect(operatorBox, shrunk, shrunkRecords) && shrunkRecords.faces[a].quad.IsFinished() &&
        shrunkRecords.faces[b].quad.IsFinished()) {
      shrunk.plank = givenTarget.plank;
      targetUsed = &shrunk;
      records = shrunkRecords;
    }
  }
  const CFramePlankBody& target = *targetUsed;

  // The box, grown a little, must cover the whole end section of the target.
  CFramePlankBody grown = operatorBox;
  CFramePlankBodyOffsets g;
  g.top = g.bottom = g.left = g.right = g.beginExtension = g.endExtension = 0.001;
  if (!grown.BuildFaces(operatorBox.frame, g)) return false;
  CklgeoPoly seen, endSection;
  if (!target.faces[4].ProjectPolyFrom(target.faces[5], &endSection, false, false)) return false;
  // The end section is the target's W × H rectangle: reaching more than 1e-5
  // beyond the box's extent seen from the begin leaves more than 1e-9 of it
  // uncovered, whatever the box's outline.
  if (!CoversBoxOf(target.faces[4], grown.frame, BoundsOf(endSection), 1e-5)) return false;
  if (!grown.GetFaceOutline(target.faces[4], seen, false)) return false;
  {
    CklgeoPolyResultList rest;
    Int16 error = 0;
    if (CklgeoPoly::Difference(endSection, seen, rest, error, nullptr, true)) {
      double area = 0;
      for (size_t i = 0; i < rest.size(); ++i) {
        double ai = 0;
        rest[i].GetArea(ai);
        area += std::abs(ai);
      }
      if (area > 1e-9) return false;
    } else if (error != KLGEO_ERR_NOTHINGLEFT) {
      return false;
    }
  }

  const CPlanePoly& sideA = target.faces[a];
  const CPlanePoly& sideB = target.faces[b];
  std::vector<CklgeoPoly> piecesA, piecesB;
  if (!PiecesBesideQuad(sideA, records.faces[a].quad, piecesA) ||
      !PiecesBesideQuad(sideB, records.faces[b].quad, piecesB))
    return false;
  for (std::vector<CklgeoPoly>* pieces : {&piecesA, &piecesB}) {
    if (pieces->size() > 2) pieces->erase(pieces->begin() + 1, pieces->end() - 1);
    if (options.pieceSelection == -1) pieces->erase(pieces->begin(), pieces->end() - 1);
    if (options.pieceSelection == 1) pieces->erase(pieces->begin() + 1, pieces->end());
  }

  // The grown box's faces the target passes through, in the target's axis order.
  CFrameBodyIntersection through;
  Intersect(target, grown, through);
  int nearFace = -1, farFace = -1;
  if (!FindGroovePair(through, target, grown, nearFace, farFace, nullptr, 0)) return false;

  const KlgeoBox boxA = BoundsOf(sideA.outline), boxB = BoundsOf(sideB.outline);
  const CFramePlankFrame& tf = target.frame;
  // Growth of the box for square cuts: each box face that meets both faces
  // passed is pushed out to the farthest of the target's four edge lines at the
  // end the cut takes back (its start point for the begin, its end point for the
  // end), so that the box covers what the square cut leaves to it.
  double grow[6] = {0, 0, 0, 0, 0, 0};
  const auto growTo = [&](bool atBegin) {
    for (int f = 0; f < 6; ++f) {
      const CPlanePoly& boxFace = operatorBox.faces[f];
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (sideA.IntersectPlanePoly(boxFace, &x1, &y1, &x2, &y2) != 2 ||
          sideB.IntersectPlanePoly(boxFace, &x1, &y1, &x2, &y2) != 2)
        continue;
      double farthest = -std::numeric_limits<double>::max();
      for (const FrameVec& corner : EdgeLinesAt(tf, atBegin ? 0 : tf.L))
        farthest = std::max(farthest, boxFace.plane.SignedDistance(corner));
      if (farthest >= 0.0001) grow[f] = std::max(grow[f], farthest);
    }
  };
  const auto plane = [&](bool atMin, size_t index, int faceOfBox, bool towardsEnd, int& status, PlaneEq& eq,
                         const PlaneEq& ownFace) {
    const CklgeoPoly& pa = piecesA[index];
    const CklgeoPoly& pb = piecesB[index];
    const int shape = std::max(EndShape(pa, boxA, atMin), EndShape(pb, boxB, atMin));
    if (shape == 0) return;
    if (shape == 1) {
      eq = ParallelThroughPieces(grown.faces[faceOfBox].plane, sideA, pa, sideB, pb);
      status = 1;
      return;
    }
    const double x =
        atMin ? std::min(BoundsOf(pa).xMin, BoundsOf(pb).xMin) : std::max(BoundsOf(pa).xMax, BoundsOf(pb).xMax);
    eq = SquarePlane(tf, x, towardsEnd);
    if (ComparePlanes(eq, ownFace, 0.0001) == 1) return;
    status = 2;
    if (index == 0) growTo(!towardsEnd);
  };
  plane(true, 0, nearFace, false, out.beginStatus, out.begin, target.faces[4].plane);
  plane(false, 0, farFace, true, out.endStatus, out.end, target.faces[5].plane);
  const bool found = out.beginStatus > 0 || out.endStatus > 0;
  if (found && piecesA.size() >= 2 && piecesB.size() >= 2)
    plane(true, 1, nearFace, false, out.splitStatus, out.split, target.faces[4].plane);
  if (std::any_of(std::begin(grow), std::end(grow), [](double g) { return g > 0; })) {
    CFramePlankBodyOffsets o;
    o.top = grow[0];
    o.right = grow[1];
    o.bottom = grow[2];
    o.left = grow[3];
    o.beginExtension = grow[4];
    o.endExtension = grow[5];
    CFramePlankBody grownBox;
    if (grownBox.BuildFaces(operatorBox.frame, o)) {
      grownBox.plank = operatorBox.plank;
      operatorBox = grownBox;
    }
  }
  return found;
}
