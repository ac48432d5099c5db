// The outline analysis of a truss (Trusses/OutlineAnalysis.hpp): edges, the start
// edge and the walk to the vertical edges, notches, supports, top chords, the break,
// the undersides and the attic opening. Every search is a linear scan of a few dozen
// edges; the notch search is quadratic in the vertical edges.
#include "Trusses/OutlineAnalysis.hpp"

#include <algorithm>
#include <cmath>

#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"

namespace {

using Point = CFrameTrussOutline::Point;

// Points closer than this in both coordinates are the same.
constexpr double kSame = 0.00001;
// Ends within this of the box's x count as the truss's ends; edges whose ends' x are
// within it are vertical for the walk.
constexpr double kEndX = 0.0001;
// Vertical and horizontal: the ends' x within this, a direction within this of 0 or pi.
constexpr double kStraight = 0.00001;
// The start edge's search begins beyond any outline.
constexpr double kFarAway = -5000.0;
// The support lines are moved this far into the truss and made this long.
constexpr double kSupportShift = 0.00001;
constexpr double kSupportReach = 10.0;

bool Same(Point a, Point b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }
Point Start(const Seg2D& s) { return {s.x1, s.y1}; }
Point End(const Seg2D& s) { return {s.x2, s.y2}; }
bool SameEdge(const Seg2D& a, const Seg2D& b) { return Same(Start(a), Start(b)) && Same(End(a), End(b)); }
bool Exactly(const Seg2D& a, const Seg2D& b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }
bool Touches(const Seg2D& s, Point p) { return Same(Start(s), p) || Same(End(s), p); }
double Length(const Seg2D& s) { return std::hypot(s.x2 - s.x1, s.y2 - s.y1); }
bool IsZero(const Seg2D& s) { return s.x1 == 0 && s.y1 == 0 && s.x2 == 0 && s.y2 == 0; }
// The higher end; on equal y the end point.
Point Higher(const Seg2D& s) { return s.y1 > s.y2 ? Start(s) : End(s); }
// The lower end; on equal y the end point.
Point Lower(const Seg2D& s) { return s.y1 < s.y2 ? Start(s) : End(s); }
bool AnyXBelow(const Seg2D& s, double h) { return s.x1 < h || s.x2 < h; }
bool AnyXAbove(const Seg2D& s, double h) { return s.x1 > h || s.x2 > h; }
bool Vertical(const Seg2D& s, double tolerance) { return std::fabs(s.x1 - s.x2) < tolerance; }

// The segment from a towards b, made `length` long from a (a point when a is b).
Seg2D Lengthened(Point a, Point b, double length) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  if (!(d > 0)) return {a.x, a.y, a.x, a.y};
  return {a.x, a.y, a.x + (b.x - a.x) / d * length, a.y + (b.y - a.y) / d * length};
}

// A support line: from the support's lower end (on equal y its start) up through its
// other end, moved by dx and made kSupportReach long.
Seg2D SupportLine(const Seg2D& support, double dx) {
  Point low = Start(support), high = End(support);
  if (support.y2 < support.y1) std::swap(low, high);
  low.x += dx;
  high.x += dx;
  return Lengthened(low, high, kSupportReach);
}

bool CrossWithin(const Seg2D& a, const Seg2D& b, Point* at) {
  CLine2D la, lb;
  la.Set(a.x1, a.y1, a.x2, a.y2);
  lb.Set(b.x1, b.y1, b.x2, b.y2);
  double x = 0, y = 0;
  if (!la.Intersect(lb, nullptr, &x, &y, true, false)) return false;
  if (at != nullptr) *at = {x, y};
  return true;
}

// The edges of the polygon's first hole contour, closed; empty when it has none.
std::vector<Seg2D> FirstHoleEdges(const CklgeoPoly& poly) {
  std::vector<Seg2D> edges;
  std::size_t begin = poly.vertices.size();
  for (std::size_t i = 0; i < poly.vertices.size(); ++i) {
    const UInt8 status = poly.vertices[i].status;
    if ((status & PGEdgeSentinel) != 0) break;
    if ((status & PGEdgeHoleBegin) != 0) {
      begin = i;
      break;
    }
  }
  std::size_t end = begin;
  while (end < poly.vertices.size() && (poly.vertices[end].status & PGEdgeSentinel) == 0 &&
         (end == begin || (poly.vertices[end].status & PGEdgeHoleBegin) == 0)) {
    const bool last = (poly.vertices[end].status & PGEdgeContourEnd) != 0;
    ++end;
    if (last) break;
  }
  if (end - begin < 3) return edges;
  for (std::size_t i = begin; i < end; ++i) {
    const CklgeoVertex& a = poly.vertices[i];
    const CklgeoVertex& b = poly.vertices[i + 1 < end ? i + 1 : begin];
    edges.push_back({a.x, a.y, b.x, b.y});
  }
  return edges;
}

void AnalyseAttic(const CklgeoPoly& poly, CFrameTrussOutline& out) {
  std::vector<Seg2D> edges = FirstHoleEdges(poly);
  if (edges.empty()) return;
  double lowA = edges.front().y1;
  for (const Seg2D& e : edges) lowA = std::min(lowA, std::min(e.y1, e.y2));
  Seg2D floor;
  for (const Seg2D& e : edges)
    if (std::fabs(e.y1 - lowA) < kSame && std::fabs(e.y2 - e.y1) < kSame) {
      floor = e;
      break;
    }
  const auto removeAll = [&](const Seg2D& what) {
    edges.erase(std::remove_if(edges.begin(), edges.end(), [&](const Seg2D& e) { return Exactly(e, what); }),
                edges.end());
  };
  removeAll(floor);
  Point left = End(floor), right = End(floor);
  if (floor.x1 < floor.x2) left = Start(floor);
  if (floor.x1 > floor.x2) right = Start(floor);
  Seg2D leftWall, rightWall;
  for (const Seg2D& e : edges) {
    if (Touches(e, left)) leftWall = e;
    if (Touches(e, right)) rightWall = e;
  }
  removeAll(leftWall);
  removeAll(rightWall);
  // Nothing left of the opening but its floor and walls (a triangle): no attic.
  if (edges.empty()) return;
  if (edges.size() == 1) {
    out.atticTopL = out.atticTopR = edges.front();
  } else {
    const Seg2D& A = edges[edges.size() - 1];
    const Seg2D& B = edges[edges.size() - 2];
    Point otherA, otherB;
    bool shared = true;
    if (Same(Start(A), Start(B)))
      otherA = End(A), otherB = End(B);
    else if (Same(End(A), End(B)))
      otherA = Start(A), otherB = Start(B);
    else if (Same(Start(A), End(B)))
      otherA = End(A), otherB = Start(B);
    else if (Same(End(A), Start(B)))
      otherA = Start(A), otherB = End(B);
    else
      shared = false;
    if (!shared || otherA.x <= otherB.x) {
      out.atticTopL = A;
      out.atticTopR = B;
    } else {
      out.atticTopL = B;
      out.atticTopR = A;
    }
  }
  out.hasAttic = true;
  out.atticFloor = floor;
}

}  // namespace

void SortUniqueSegments(std::vector<Seg2D>& segments) {
  std::stable_sort(segments.begin(), segments.end(), [](const Seg2D& a, const Seg2D& b) { return a.x1 < b.x1; });
  std::vector<Seg2D> unique;
  for (const Seg2D& s : segments) {
    bool seen = false;
    for (const Seg2D& u : unique) seen = seen || SameEdge(s, u);
    if (!seen) unique.push_back(s);
  }
  segments.swap(unique);
}

bool FindVerticalAlong(const std::vector<Seg2D>& edges, const Seg2D& current, const Point& ref, Seg2D& found) {
  Point p = Same(ref, Start(current)) ? End(current) : Start(current);
  for (const Seg2D& e : edges) {
    if (SameEdge(e, current) || !Touches(e, p)) continue;
    if (Vertical(e, kEndX)) {
      found = e;
      return true;
    }
    p = Same(Start(e), p) ? End(e) : Start(e);
  }
  return false;
}

void AnalyseTrussOutline(const CklgeoPoly& poly, CFrameTrussOutline& out) {
  // 1. The outer contour's edges without the ones of no length.
  std::vector<Seg2D> E;
  poly.GetEdgeSegments(E, false, true, nullptr, nullptr, true);
  E.erase(std::remove_if(E.begin(), E.end(), [](const Seg2D& e) { return Same(Start(e), End(e)); }), E.end());
  if (E.empty()) kl::ThrowAcadException(APIERR_GENERAL, "Failed to extract polygon lines from truss element");

  // 2. Box and sizes.
  KlgeoBox box;
  poly.GetVertexBounds(box);
  const double xmin = box.xMin, xmax = box.xMax;
  const double W = std::fabs(xmax - xmin), H = (xmin + xmax) / 2;
  const double D = std::hypot(xmax - xmin, box.yMax - box.yMin);
  const auto atEnd = [&](double x) { return std::fabs(x - xmin) < kEndX || std::fabs(x - xmax) < kEndX; };

  // 3. Inner edges: neither end at one of the truss's ends.
  std::vector<Seg2D> I;
  for (const Seg2D& e : E)
    if (!atEnd(e.x1) && !atEnd(e.x2)) I.push_back(e);
  if (I.empty()) kl::ThrowAcadException(APIERR_GENERAL, "Invalid truss polygon");
  double ylow = I.front().y1;
  for (const Seg2D& e : I) ylow = std::min(ylow, std::min(e.y1, e.y2));

  // 4. End edges and the shortest of them.
  std::vector<Seg2D> ends;
  for (const Seg2D& e : E)
    if (std::fabs(e.x1 - xmin) < kEndX || std::fabs(e.x2 - xmin) < kEndX) ends.push_back(e);
  double sLen = Length(E.front()), sTop = Higher(E.front()).y;
  for (const Seg2D& e : ends)
    if (Length(e) < sLen) {
      sLen = Length(e);
      sTop = Higher(e).y;
    }

  // 5. Their neighbours.
  std::vector<Seg2D> neighbours;
  for (const Seg2D& l : ends)
    for (const Point p : {Start(l), End(l)}) {
      Seg2D n;
      for (const Seg2D& e : E)
        if (!SameEdge(e, l) && Touches(e, p)) {
          n = e;
          break;
        }
      neighbours.push_back(n);
    }
  if (sTop != 0)
    neighbours.erase(std::remove_if(neighbours.begin(), neighbours.end(),
                                    [&](const Seg2D& n) { return Length(n) > sLen && n.y1 > sTop && n.y2 != 0; }),
                     neighbours.end());
  SortUniqueSegments(neighbours);

  // 6. The start edge: the shortest neighbour in the left half nearest the origin.
  Seg2D best{kFarAway, kFarAway, kFarAway, kFarAway};
  double bestLen = D;
  const auto nearest = [](const Seg2D& s) {
    return std::min(std::hypot(s.x1, s.y1), std::hypot(s.x2, s.y2));
  };
  for (const Seg2D& n : neighbours)
    if (Length(n) < bestLen && n.x1 < H && n.x2 < H && nearest(best) > nearest(n)) {
      best = n;
      bestLen = Length(n);
    }
  std::vector<Seg2D> V;
  if (Vertical(best, kStraight)) V.push_back(best);

  // 8. The vertical edges, four walks from the start edge. A walk finds each edge at
  // most once per step and can meet no more edges than the outline has.
  const auto walk = [&](Seg2D state, bool forward, bool leftHalf) {
    for (std::size_t steps = 0; steps < E.size(); ++steps) {
      Seg2D found;
      if (!FindVerticalAlong(E, state, forward ? Start(state) : End(state), found)) break;
      if (leftHalf ? AnyXAbove(found, H) : AnyXBelow(found, H)) break;
      V.push_back(found);
      state = found;
    }
    return state;
  };
  walk(walk(best, true, true), true, false);
  walk(walk(best, false, true), false, false);

  // 9. Notch candidates: horizontal edges off the lowest level between two verticals.
  std::vector<Seg2D> N;
  for (const Seg2D& c : E) {
    if (std::fabs(c.y1 - ylow) < kSame || std::fabs(c.y2 - ylow) < kSame || Length(c) > W / 2) continue;
    for (const Seg2D& v : V) {
      if (SameEdge(c, v)) continue;
      const bool startOn = Touches(v, Start(c)), endOn = Touches(v, End(c));
      if (!startOn && !endOn) continue;
      if (startOn && endOn) continue;
      const Point shared = startOn ? Start(c) : End(c), other = startOn ? End(c) : Start(c);
      const double a = std::atan2(shared.y - other.y, shared.x - other.x);
      if (!(std::fabs(a) < kStraight || std::fabs(a) > GS::Pi - kStraight)) continue;
      for (const Seg2D& w : V)
        if (!SameEdge(w, v) && Touches(w, other) && Vertical(w, kStraight)) {
          N.push_back(c);
          break;
        }
    }
  }

  // 10. The supports.
  if (N.empty()) {
    std::vector<Seg2D> sorted = V;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Seg2D& a, const Seg2D& b) { return a.x1 < b.x1; });
    for (const Seg2D& v : sorted)
      if (v.x1 < H && v.x2 < H && v.x1 != xmin && v.x2 != xmin) {
        out.supportL = v;
        break;
      }
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
      if (it->x1 > H && it->x2 > H && it->x1 != xmax && it->x2 != xmax) {
        out.supportR = *it;
        break;
      }
  } else {
    for (const Seg2D& n : N) {
      if (AnyXBelow(n, H)) {
        out.notchHorizontalL = n;
        out.hasNotchL = true;
      } else {
        out.notchHorizontalR = n;
        out.hasNotchR = true;
      }
    }
    for (const Seg2D& e : I) {
      bool inN = false;
      for (const Seg2D& n : N) inN = inN || SameEdge(e, n);
      if (inN) continue;
      const auto side = [&](const Seg2D& horizontal, Seg2D& support, Seg2D& vertical) {
        if (!Touches(e, Start(horizontal)) && !Touches(e, End(horizontal))) return;
        const double top = std::max(horizontal.y1, horizontal.y2);
        if (e.y1 > top || e.y2 > top)
          support = e;
        else
          vertical = e;
      };
      if (out.hasNotchL) side(out.notchHorizontalL, out.supportL, out.notchVerticalL);
      if (out.hasNotchR) side(out.notchHorizontalR, out.supportR, out.notchVerticalR);
    }
    if (out.hasNotchL && !out.hasNotchR)
      for (const Seg2D& v : V)
        if (AnyXAbove(v, H)) {
          out.supportR = v;
          break;
        }
    if (out.hasNotchR && !out.hasNotchL)
      for (const Seg2D& v : V)
        if (AnyXBelow(v, H)) {
          out.supportL = v;
          break;
        }
  }
  out.supportBaseL = Lower(out.supportL);
  out.supportBaseR = Lower(out.supportR);

  // 11. and 12. The support lines and the top chords over them.
  const Seg2D lineL = SupportLine(out.supportL, kSupportShift), lineR = SupportLine(out.supportR, -kSupportShift);
  double bestLenL = 0, bestTopL = 0, bestLenR = 0, bestTopR = 0;
  bool foundL = false, foundR = false;
  for (const Seg2D& e : E) {
    const double len = Length(e), top = Higher(e).y, ux = (e.x2 - e.x1) / len;
    Point at;
    if (!IsZero(out.supportL) && CrossWithin(e, lineL, &at) && len > bestLenL && top > bestTopL && ux > -1) {
      out.topChordL = e;
      out.supportTopL = at;
      bestLenL = len;
      bestTopL = top;
      foundL = true;
    }
    if (!IsZero(out.supportR) && CrossWithin(e, lineR, &at) && len > bestLenR && top > bestTopR && ux < 1) {
      out.topChordR = e;
      out.supportTopR = at;
      bestLenR = len;
      bestTopR = top;
      foundR = true;
    }
  }
  if (foundL && foundR && SameEdge(out.topChordL, out.topChordR)) {
    out.mono = true;
    foundL = foundR = false;
  }

  // 13. The break between two top chords that do not meet.
  if (foundL && foundR && !CrossWithin(out.topChordL, out.topChordR, nullptr)) {
    out.hasBreak = true;
    const Point hiL = Higher(out.topChordL), hiR = Higher(out.topChordR);
    const bool fromLeft = hiR.y > hiL.y;
    const Seg2D& chord = fromLeft ? out.topChordL : out.topChordR;
    const Point start = fromLeft ? hiL : hiR;
    for (const Seg2D& e : E)
      if (!SameEdge(e, chord) && Touches(e, start)) {
        out.breakEdge = e;
        break;
      }
    const Point high = Higher(out.breakEdge);
    for (const Seg2D& e : E)
      if (!SameEdge(e, chord) && !SameEdge(e, out.breakEdge) && Touches(e, high)) {
        out.beyondBreak = e;
        break;
      }
  }

  // 14. The rafter undersides.
  if (out.mono) {
    bool hasL = false, hasR = false;
    const Point highL = Higher(out.supportL), highR = Higher(out.supportR);
    for (const Seg2D& e : E) {
      if (hasL && hasR) break;
      if (SameEdge(e, out.supportL) || SameEdge(e, out.supportR)) continue;
      if (!hasL && Touches(e, highL)) {
        out.undersideL = e;
        hasL = true;
      } else if (!hasR && Touches(e, highR)) {
        out.undersideR = e;
        hasR = true;
      }
    }
  } else {
    std::vector<Seg2D> E2;
    for (const Seg2D& e : E)
      if (!SameEdge(e, out.topChordL) && !SameEdge(e, out.topChordR) && !SameEdge(e, out.supportL) &&
          !SameEdge(e, out.supportR))
        E2.push_back(e);
    const Seg2D* eaveL = nullptr;
    const Seg2D* eaveR = nullptr;
    Point farL, farR;
    const auto eave = [](const Seg2D& e, const Seg2D& chord, Point& far) {
      if (Touches(chord, Start(e))) {
        far = End(e);
        return true;
      }
      if (Touches(chord, End(e))) {
        far = Start(e);
        return true;
      }
      return false;
    };
    for (const Seg2D& e : E2) {
      if (eaveL == nullptr && AnyXBelow(e, H)) {
        if (eave(e, out.topChordL, farL)) eaveL = &e;
      } else if (eaveR == nullptr && AnyXAbove(e, H)) {
        if (eave(e, out.topChordR, farR)) eaveR = &e;
      }
    }
    for (const Seg2D& e : E2) {
      if (&e == eaveL || &e == eaveR) continue;
      if (eaveL != nullptr && AnyXBelow(e, H) && Touches(e, farL))
        out.undersideL = e;
      else if (eaveR != nullptr && AnyXAbove(e, H) && Touches(e, farR))
        out.undersideR = e;
    }
  }

  // 15. The attic opening.
  AnalyseAttic(poly, out);
}
