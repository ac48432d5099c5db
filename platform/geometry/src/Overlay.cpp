// Boolean operations on one overlay. Whatever computed the overlay (doubles for
// axis-parallel outlines, exact arithmetic otherwise), the relation and the pieces
// are read from its one labelling here, and every result is cleaned the same way,
// so both overlays give the same pieces for the same operands.
#include <algorithm>

#include "Outline.hpp"

namespace pg {

namespace {

// Edges of an exact result closer than this (but where neighbours meet) may touch
// once rounded: such a result is regularised again when a caller asks.
constexpr double kSimpleMargin = 1e-7;

}  // namespace

double Perimeter(const std::vector<Outline>& pieces) {
  double len = 0;
  for (const Outline& o : pieces)
    for (const Contour& c : o.contours) len += ContourLength(c);
  return len;
}

std::vector<Outline> AssembleRings(std::vector<Contour>& rings, double eps) {
  std::vector<Outline> pieces;
  std::vector<double> areas;
  std::vector<Contour*> holes;
  pieces.reserve(rings.size());
  areas.reserve(rings.size());
  for (Contour& ring : rings) {
    if (ring.edges.empty()) continue;
    // Every ring begins at its lowest point (by x, then y): the clean-up below keeps
    // one of points closer than eps by their order along the ring, so each overlay,
    // whichever edge it reads a ring from, keeps the same one.
    const auto lowest = std::min_element(ring.edges.begin(), ring.edges.end(), [](const Edge& p, const Edge& q) {
      return p.x != q.x ? p.x < q.x : p.y < q.y;
    });
    std::rotate(ring.edges.begin(), lowest, ring.edges.end());
    const double area = ContourArea(ring);
    if (area > 0) {
      pieces.emplace_back();
      pieces.back().contours.push_back(std::move(ring));
      areas.push_back(area);
    } else {
      holes.push_back(&ring);
    }
  }
  for (Contour* hole : holes) {
    double x, y;
    ProbePoint(*hole, x, y);
    size_t best = pieces.size();
    for (size_t i = 0; i < pieces.size(); ++i)
      if ((best == pieces.size() || areas[i] < areas[best]) && PointInContour(pieces[i].contours[0], x, y)) best = i;
    if (best < pieces.size()) pieces[best].contours.push_back(std::move(*hole));
  }
  for (Outline& o : pieces) DropVanishing(o, eps);
  SplitPinched(pieces);
  for (Outline& o : pieces) Normalise(o, eps);
  DropSlivers(pieces, eps);
  return pieces;
}

namespace {

std::vector<Outline> PiecesOf(const Overlay& overlay, unsigned set, double eps) {
  if (!overlay.Has(set)) return {};
  std::vector<Contour> rings = overlay.Rings(set);
  return AssembleRings(rings, eps);
}

}  // namespace

BoolAnswer Decide(const Overlay& overlay, BoolKind kind, double eps) {
  BoolAnswer answer;
  std::vector<Outline> common = PiecesOf(overlay, kBoth, eps);
  if (common.empty()) {
    if (kind != BoolKind::Union) return answer;  // apart: no pieces
    // Touching along an edge shortens the boundary; touching at points does not.
    std::vector<Outline> joined = PiecesOf(overlay, kOnlyFirst | kOnlySecond | kBoth, eps);
    if (Perimeter(joined) < Perimeter(PiecesOf(overlay, kOnlyFirst | kBoth, eps)) +
                                Perimeter(PiecesOf(overlay, kOnlySecond | kBoth, eps)) - eps) {
      answer.relation = PGRelEdgeTouch;
      answer.pieces = std::move(joined);
    }
    return answer;
  }
  std::vector<Outline> restA = PiecesOf(overlay, kOnlyFirst, eps);
  const bool aIn = restA.empty();
  const bool bIn = PiecesOf(overlay, kOnlySecond, eps).empty();
  if (aIn)
    answer.relation = bIn ? PGRelEqual : PGRelFirstInSecond;
  else
    answer.relation = bIn ? PGRelSecondInFirst : PGRelOverlap;
  switch (kind) {
    case BoolKind::Intersection:
      answer.pieces = std::move(common);
      break;
    case BoolKind::Difference:
      answer.pieces = std::move(restA);
      break;
    case BoolKind::Union:
      answer.pieces = PiecesOf(overlay,
                               bIn   ? kOnlyFirst | kBoth
                               : aIn ? kOnlySecond | kBoth
                                     : kOnlyFirst | kOnlySecond | kBoth,
                               eps);
      break;
  }
  return answer;
}

bool HasArcs(const Outline& outline) {
  for (const Contour& c : outline.contours)
    for (const Edge& e : c.edges)
      if (e.arc) return true;
  return false;
}

bool AxisParallel(const Outline& outline) {
  for (const Contour& c : outline.contours) {
    const size_t n = c.edges.size();
    for (size_t i = 0; i < n; ++i) {
      const Edge& e = c.edges[i];
      const Edge& next = c.edges[(i + 1) % n];
      if (e.arc || (e.x != next.x && e.y != next.y)) return false;
    }
  }
  return true;
}

BoolAnswer Boolean(const Outline& a, const Outline& b, BoolKind kind, double eps, bool exact,
                   const PreparedOperand* first) {
  const bool axisA = first != nullptr ? first->axis : AxisParallel(a);
  if (!exact && axisA && AxisParallel(b)) {
    BoolAnswer answer = AxisBoolean(a, b, kind, eps);
    answer.regular = true;
    return answer;
  }
  const bool arcsA = first != nullptr ? first->arcs : HasArcs(a);
  const bool straight = !exact && !arcsA && !HasArcs(b);
  std::unique_ptr<Overlay> overlay;
  if (straight)
    overlay = MakeConvexOverlay(a, b);
  else if (!exact)
    overlay = MakeArcOverlay(a, b);
  if (!overlay) overlay = straight ? MakeStraightOverlay(a, b, first) : MakeExactOverlay(a, b);
  BoolAnswer answer = Decide(*overlay, kind, eps);
  // Rounded to doubles, nearly coinciding edges of an exact result can touch or
  // leave a spike; a result clear of that is regular as it stands.
  answer.regular = std::all_of(answer.pieces.begin(), answer.pieces.end(),
                               [eps](const Outline& o) { return IsSimpleOutline(o, kSimpleMargin, eps); });
  return answer;
}

}  // namespace pg
