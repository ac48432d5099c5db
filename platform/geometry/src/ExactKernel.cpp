// The exact kernel: CGAL's circle-segment polygon sets, kept in this one file.
//
// Input outlines (already snapped and cleaned) become exact curves: a segment per
// straight edge, a three-point arc (start, middle, end; all rational) per arc edge,
// two for a full circle. Regularisation inserts every curve of an outline into an
// arrangement that counts, per edge, how many input curves run along it; a face is
// inside when an odd count of such edges separates it from the unbounded face
// (even-odd rule, so self-crossing and self-touching outlines are accepted). The
// inside faces are joined into a polygon set. Boolean operations run on those sets
// exactly; results go back to doubles only at the end.
#include <CGAL/Arr_consolidated_curve_data_traits_2.h>
#include <CGAL/Arr_extended_dcel.h>
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/General_polygon_set_2.h>
#include <CGAL/Gps_circle_segment_traits_2.h>
#include <CGAL/Polygon_set_2.h>

#include <algorithm>
#include <boost/variant.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <list>
#include <memory_resource>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "Outline.hpp"

namespace pg {

size_t ArcDefiningPoints(const Edge& e, const Edge& next, double (&pts)[4][2]) {
  auto onCircle = [&e](double angle, double* p) {
    p[0] = e.cx + e.r * std::cos(angle);
    p[1] = e.cy + e.r * std::sin(angle);
  };
  pts[0][0] = e.x, pts[0][1] = e.y;
  const double dir = e.cw ? -1.0 : 1.0;
  if (e.x == next.x && e.y == next.y) {
    const double start = std::atan2(e.y - e.cy, e.x - e.cx);
    onCircle(start + dir * kPi / 2, pts[1]);
    onCircle(start + kPi, pts[2]);
    onCircle(start + dir * 3 * kPi / 2, pts[3]);
    return 4;
  }
  const double sweep = ArcSweep(e.fi1, e.fi2, e.cw);
  onCircle(e.fi1 + dir * sweep / 2, pts[1]);
  pts[2][0] = next.x, pts[2][1] = next.y;
  return 3;
}

Edge ArcPieceEdge(double x, double y, double tx, double ty, double cx, double cy, double r2, bool cw) {
  Edge e;
  e.x = x;
  e.y = y;
  e.arc = true;
  e.cw = cw;
  e.cx = cx;
  e.cy = cy;
  e.r = std::sqrt(r2);
  e.fi1 = std::atan2(e.y - e.cy, e.x - e.cx);
  e.fi2 = std::atan2(ty - e.cy, tx - e.cx);
  // An x-monotone piece sweeps at most pi, so the angles decide its sweep.
  const double sweep = GS::ReduceAngle(e.cw ? e.fi1 - e.fi2 : e.fi2 - e.fi1);
  // More than pi can only be a vanishing piece whose angles rounded backwards.
  e.sweep = sweep > 1.5 * kPi ? 0.0 : sweep;
  return e;
}

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using ArcTraits = CGAL::Arr_circle_segment_traits_2<Kernel>;
using GpsTraits = CGAL::Gps_circle_segment_traits_2<Kernel>;
using PolySet = CGAL::General_polygon_set_2<GpsTraits>;
using GPolygon = GpsTraits::General_polygon_2;
using GPolygonWH = GpsTraits::General_polygon_with_holes_2;
using Curve = ArcTraits::Curve_2;
using XCurve = ArcTraits::X_monotone_curve_2;
using KPoint = Kernel::Point_2;
using DataTraits = CGAL::Arr_consolidated_curve_data_traits_2<ArcTraits, int>;
using DataArr = CGAL::Arrangement_2<DataTraits>;

// An exact number goes to doubles from its interval while that is this narrow
// (relative), else from its exact value: CGAL's default (1e-5) can leave a vertex
// off by 1e-9 and more.
const bool kPreciseDoubles = [] {
  Kernel::FT::set_relative_precision_of_to_double(1e-14);
  return true;
}();

// A rational coordinate of a vertex as a double: the interval when it is one
// double, else rounded from the exact value. Any other interval's middle depends on
// the arithmetic that led there; rounded from the exact value, one vertex is one
// pair of doubles whichever overlay reached it, and the clean-up decides alike.
double Rounded(const Kernel::FT& v) {
  const CGAL::Interval_nt<false>& i = v.approx();
  if (i.inf() == i.sup()) return i.inf();
  v.exact();  // refines the interval to the exact value's
  return CGAL::to_double(v.approx());
}

// Both coordinates of an exact point, each as Rounded gives it, without making a
// lazy number of each: a coordinate whose interval is not one double is rounded
// from the interval of its exact value, which is the one Rounded reads.
void RoundedPoint(const KPoint& p, double& x, double& y) {
  const auto& a = p.approx();
  const bool xOne = a.x().inf() == a.x().sup(), yOne = a.y().inf() == a.y().sup();
  x = a.x().inf();
  y = a.y().inf();
  if (xOne && yOne) return;
  const auto& e = CGAL::exact(p);
  if (!xOne) x = CGAL::to_double(CGAL::Interval_nt<false>(CGAL::to_interval(e.x())));
  if (!yOne) y = CGAL::to_double(CGAL::Interval_nt<false>(CGAL::to_interval(e.y())));
}

// ---- Arcs' numbers to doubles: the nearest double of the exact value.
//
// Where an arc meets an edge, the coordinates are one-root numbers a0 + a1 sqrt(r);
// arc centres and squared radii are rationals. Their intervals depend on which exact
// evaluations ran before (a lazy number keeps what was narrowed), so a double read
// from an interval would move with the history. Each such number goes to the
// nearest double of its exact value instead (ties to the even one), found by exact
// comparisons with doubles inside a bracket computed from the exact parts: one
// vertex is one pair of doubles in every operation, whatever ran before.

using Exact = Kernel::FT::ET;

// A double strictly between lo and hi (lo < hi, with a double between them),
// about halfway.
double Between(double lo, double hi) {
  if (lo < 0 && hi > 0) return 0.0;
  const double mid = lo + (hi - lo) * 0.5;
  return mid > lo && mid < hi ? mid : std::nextafter(lo, hi);
}

// The nearest double of the exact value x lying in [lo, hi]; `signAt(m)` answers
// the sign of x - m for a rational m.
template <class SignAt>
double NearestIn(double lo, double hi, SignAt signAt) {
  if (lo == hi) return lo;
  while (std::nextafter(lo, hi) != hi) {
    const double mid = Between(lo, hi);
    const int s = signAt(Exact(mid));
    if (s == 0) return mid;
    (s > 0 ? lo : hi) = mid;
  }
  const int half = signAt((Exact(lo) + Exact(hi)) / 2);
  if (half < 0) return lo;
  if (half > 0) return hi;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &lo, sizeof bits);
  return (bits & 1) == 0 ? lo : hi;
}

bool Finite(const std::pair<double, double>& i) { return std::isfinite(i.first) && std::isfinite(i.second); }

// The nearest double of a rational.
double NearestOf(const Exact& q) {
  const std::pair<double, double> i = CGAL::to_interval(q);
  if (!Finite(i)) return CGAL::to_double(q);
  return NearestIn(i.first, i.second, [&q](const Exact& m) { return int(CGAL::compare(q, m)); });
}

double Nearest(const Kernel::FT& v) {
  const CGAL::Interval_nt<false>& i = v.approx();
  if (i.inf() == i.sup()) return i.inf();
  return NearestOf(v.exact());
}

// The nearest double of a0 + a1 sqrt(r) (r >= 0), each part exact.
double NearestOneRoot(const Exact& a0, const Exact& a1, const Exact& r) {
  if (CGAL::sign(a1) == CGAL::ZERO || CGAL::sign(r) == CGAL::ZERO) return NearestOf(a0);
  using I = CGAL::Interval_nt<true>;
  const I value = I(CGAL::to_interval(a0)) + I(CGAL::to_interval(a1)) * CGAL::sqrt(I(CGAL::to_interval(r)));
  const std::pair<double, double> i(value.inf(), value.sup());
  if (!Finite(i)) return CGAL::to_double(a0) + CGAL::to_double(a1) * std::sqrt(CGAL::to_double(r));
  const int sB = int(CGAL::sign(a1));
  return NearestIn(i.first, i.second, [&](const Exact& m) {
    const Exact A = a0 - m;
    const int sA = int(CGAL::sign(A));
    if (sA == 0) return sB;
    if (sA == sB) return sA;
    const int c = int(CGAL::compare(A * A, a1 * a1 * r));  // |A| against |a1| sqrt(r)
    return c > 0 ? sA : (c < 0 ? sB : 0);
  });
}

// A coordinate of the circle-segment traits: a rational one rounded as every
// straight overlay rounds its vertices (Rounded), so straight edges give the same
// doubles on either overlay; one on an arc's circle (one-root) to the nearest double.
template <class Coord>
double RoundedCoord(const Coord& c) {
  if (!c.is_extended()) return Rounded(c.a0());
  return NearestOneRoot(CGAL::exact(c.a0()), CGAL::exact(c.a1()), CGAL::exact(c.root()));
}

// Straight outlines whose edges keep at least this apart need no arrangement.
constexpr double kPlainMargin = 1e-9;

KPoint ToK(double x, double y) { return KPoint(x, y); }

// A straight edge in input coordinates.
struct Seg {
  double ax, ay, bx, by;
};


// Exact curves of one contour, in contour order; with `segments` given, straight
// edges go there instead.
void ContourCurves(const Contour& contour, std::vector<Curve>& curves, std::vector<Seg>* segments = nullptr) {
  const size_t n = contour.edges.size();
  for (size_t i = 0; i < n; ++i) {
    const Edge& e = contour.edges[i];
    const Edge& next = contour.edges[(i + 1) % n];
    if (!e.arc) {
      if (e.x == next.x && e.y == next.y) continue;
      if (segments != nullptr)
        segments->push_back({e.x, e.y, next.x, next.y});
      else
        curves.emplace_back(Kernel::Segment_2(ToK(e.x, e.y), ToK(next.x, next.y)));
      continue;
    }
    double pts[4][2];
    if (ArcDefiningPoints(e, next, pts) == 4) {  // a full circle: two halves through rational points
      const KPoint s = ToK(pts[0][0], pts[0][1]), half = ToK(pts[2][0], pts[2][1]);
      curves.emplace_back(s, ToK(pts[1][0], pts[1][1]), half);
      curves.emplace_back(half, ToK(pts[3][0], pts[3][1]), s);
      continue;
    }
    const KPoint s = ToK(pts[0][0], pts[0][1]);
    const KPoint mid = ToK(pts[1][0], pts[1][1]);
    const KPoint t = ToK(pts[2][0], pts[2][1]);
    if (CGAL::collinear(s, mid, t))
      curves.emplace_back(Kernel::Segment_2(s, t));
    else
      curves.emplace_back(s, mid, t);
  }
}

template <class Halfedge>
XCurve Oriented(const Halfedge& he) {
  const XCurve cv(he->curve());
  const bool heRight = he->direction() == CGAL::ARR_LEFT_TO_RIGHT;
  if (heRight == cv.is_directed_right()) return cv;
  return ArcTraits().construct_opposite_2_object()(cv);
}

// The boundary curves of one ccb of `face`, without antennas (edges with the face
// on both sides).
GPolygon CcbPolygon(DataArr::Ccb_halfedge_const_circulator first, DataArr::Face_const_handle face) {
  GPolygon pgn;
  auto he = first;
  do {
    if (he->twin()->face() != face) pgn.push_back(Oriented(he));
  } while (++he != first);
  return pgn;
}

GPolygon Straight(const Contour& c, bool ccw) {
  std::vector<KPoint> pts;
  for (const Edge& e : c.edges) pts.push_back(ToK(e.x, e.y));
  if ((ContourArea(c) > 0) != ccw) std::reverse(pts.begin(), pts.end());
  GPolygon pgn;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Curve seg(Kernel::Segment_2(pts[i], pts[(i + 1) % pts.size()]));
    std::vector<boost::variant<ArcTraits::Point_2, XCurve>> parts;
    ArcTraits().make_x_monotone_2_object()(seg, std::back_inserter(parts));
    for (const auto& part : parts)
      if (const XCurve* x = boost::get<XCurve>(&part)) pgn.push_back(*x);
  }
  return pgn;
}

// Spreads a number over the faces of an arrangement, outwards from the unbounded
// face (0 there): the face across halfedge he from a face of value v gets step(he, v).
// The region is the union of the bounded faces whose number `inside` accepts.
template <class Step, class Inside>
PolySet FloodRegion(const DataArr& arr, Step step, Inside inside) {
  std::unordered_map<const void*, int> value;
  std::deque<DataArr::Face_const_handle> queue;
  DataArr::Face_const_handle outer = arr.unbounded_face();
  value[&*outer] = 0;
  queue.push_back(outer);
  std::vector<GPolygonWH> faces;
  auto visitCcb = [&](DataArr::Ccb_halfedge_const_circulator first, int v) {
    auto he = first;
    do {
      DataArr::Face_const_handle nb = he->twin()->face();
      if (value.find(&*nb) == value.end()) {
        value[&*nb] = step(DataArr::Halfedge_const_handle(he), v);
        queue.push_back(nb);
      }
    } while (++he != first);
  };
  while (!queue.empty()) {
    DataArr::Face_const_handle f = queue.front();
    queue.pop_front();
    const int v = value[&*f];
    if (!f->is_unbounded()) visitCcb(f->outer_ccb(), v);
    for (auto h = f->inner_ccbs_begin(); h != f->inner_ccbs_end(); ++h) visitCcb(*h, v);
    if (inside(v) && !f->is_unbounded()) {
      GPolygon boundary = CcbPolygon(f->outer_ccb(), f);
      if (boundary.size() == 0) continue;
      std::vector<GPolygon> holes;
      for (auto h = f->inner_ccbs_begin(); h != f->inner_ccbs_end(); ++h) {
        GPolygon hole = CcbPolygon(*h, f);
        if (hole.size() > 0) holes.push_back(std::move(hole));
      }
      faces.emplace_back(boundary, holes.begin(), holes.end());
    }
  }
  PolySet set;
  if (!faces.empty()) set.join(faces.begin(), faces.end());
  return set;
}

// The region an outline encloses, by the even-odd rule over all its contours.
// A straight-edged outline certified valid goes in directly; anything else through
// an arrangement of its edges.
PolySet Region(const Outline& outline) {
  if (IsPlainValid(outline, kPlainMargin, 0)) {
    std::vector<GPolygon> holes;
    for (size_t i = 1; i < outline.contours.size(); ++i) holes.push_back(Straight(outline.contours[i], false));
    return PolySet(GPolygonWH(Straight(outline.contours[0], true), holes.begin(), holes.end()));
  }
  std::vector<DataTraits::Curve_2> curves;
  std::vector<Curve> plain;
  for (const Contour& c : outline.contours) ContourCurves(c, plain);
  curves.reserve(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) curves.emplace_back(plain[i], int(i));
  DataArr arr;
  CGAL::insert(arr, curves.begin(), curves.end());
  // Parity: crossing an edge flips it once per original edge lying along it.
  return FloodRegion(
      arr, [](DataArr::Halfedge_const_handle he, int p) { return p ^ int(he->curve().data().size() & 1); },
      [](int p) { return p == 1; });
}

// The region of one contour by the positive winding rule: x-monotone pieces carry
// their index and whether they run left to right; crossing an edge from its
// right to its left side adds one per piece running along the halfedge.
PolySet RegionWinding(const Contour& contour) {
  std::vector<Curve> plain;
  ContourCurves(contour, plain);
  std::vector<DataTraits::X_monotone_curve_2> pieces;
  const auto makeX = ArcTraits().make_x_monotone_2_object();
  int index = 0;
  for (const Curve& cv : plain) {
    std::vector<boost::variant<ArcTraits::Point_2, XCurve>> parts;
    makeX(cv, std::back_inserter(parts));
    for (const auto& part : parts)
      if (const XCurve* x = boost::get<XCurve>(&part))
        pieces.emplace_back(*x, 2 * index++ + (x->is_directed_right() ? 1 : 0));
  }
  DataArr arr;
  CGAL::insert(arr, pieces.begin(), pieces.end());
  return FloodRegion(
      arr,
      [](DataArr::Halfedge_const_handle he, int w) {
        // he has the known face on its left; its twin's face lies on the right.
        const bool heRight = he->direction() == CGAL::ARR_LEFT_TO_RIGHT;
        int delta = 0;
        for (int d : he->curve().data()) delta += ((d & 1) != 0) == heRight ? 1 : -1;
        return w - delta;
      },
      [](int w) { return w > 0; });
}

Edge EdgeOf(const XCurve& cv) {
  Edge e;
  e.x = RoundedCoord(cv.source().x());
  e.y = RoundedCoord(cv.source().y());
  if (cv.is_circular()) {
    const auto& circle = cv.supporting_circle();
    e.arc = true;
    e.cw = cv.orientation() == CGAL::CLOCKWISE;
    // Centre, radius and the far end from exact values alone, as the vertices are.
    const double tx = RoundedCoord(cv.target().x());
    const double ty = RoundedCoord(cv.target().y());
    return ArcPieceEdge(e.x, e.y, tx, ty, Nearest(circle.center().x()), Nearest(circle.center().y()),
                        Nearest(circle.squared_radius()), e.cw);
  }
  return e;
}

Contour ContourOf(const GPolygon& pgn) {
  Contour c;
  for (auto it = pgn.curves_begin(); it != pgn.curves_end(); ++it) c.edges.push_back(EdgeOf(*it));
  return c;
}

// The bounded polygons of a polygon set's list as cleaned pieces, each contour read
// by `contourOf`.
template <class PolygonWH, class ContourOfFn>
std::vector<Outline> PiecesOfList(const std::list<PolygonWH>& list, ContourOfFn contourOf, double eps) {
  std::vector<Outline> pieces;
  for (const PolygonWH& pwh : list) {
    if (pwh.is_unbounded()) continue;
    Outline o;
    o.contours.push_back(contourOf(pwh.outer_boundary()));
    for (auto h = pwh.holes_begin(); h != pwh.holes_end(); ++h) o.contours.push_back(contourOf(*h));
    DropVanishing(o, eps);
    if (!o.Empty()) pieces.push_back(std::move(o));
  }
  SplitPinched(pieces);
  for (Outline& o : pieces) Normalise(o, eps);
  DropSlivers(pieces, eps);
  return pieces;
}

std::vector<Outline> Pieces(const PolySet& set, double eps) {
  std::list<GPolygonWH> list;
  set.polygons_with_holes(std::back_inserter(list));
  return PiecesOfList(list, [](const GPolygon& pgn) { return ContourOf(pgn); }, eps);
}

// The pieces of a certified outline as Pieces(Region(outline)) writes them, on the
// segment traits over the inexact-constructions kernel: the polygon set only
// inserts the outline's own edges (no crossings, no new points), so its predicates,
// exact in both kernels, build the same arrangement and read the rings alike, and
// every vertex is an input point; lazy exact numbers are not made for it.
std::vector<Outline> PlainPieces(const Outline& outline, double eps) {
  using FastKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  using FastPolygon = CGAL::Polygon_2<FastKernel>;
  using FastPolygonWH = CGAL::Polygon_with_holes_2<FastKernel>;
  auto polygon = [](const Contour& c, bool ccw) {
    FastPolygon pgn;
    for (const Edge& e : c.edges) pgn.push_back(FastKernel::Point_2(e.x, e.y));
    if ((ContourArea(c) > 0) != ccw) pgn.reverse_orientation();
    return pgn;
  };
  std::vector<FastPolygon> holes;
  for (size_t i = 1; i < outline.contours.size(); ++i) holes.push_back(polygon(outline.contours[i], false));
  const CGAL::Polygon_set_2<FastKernel> set(FastPolygonWH(polygon(outline.contours[0], true), holes.begin(), holes.end()));
  std::list<FastPolygonWH> list;
  set.polygons_with_holes(std::back_inserter(list));
  auto contour = [](const FastPolygon& pgn) {
    Contour c;
    c.edges.reserve(pgn.size());
    // The set writes each polygon's vertices as its curves' targets: the curve
    // the ring begins with starts at the last vertex.
    const size_t n = pgn.size();
    for (size_t i = 0; i < n; ++i) {
      const FastKernel::Point_2& p = pgn.vertex((i + n - 1) % n);
      Edge edge;
      edge.x = p.x();
      edge.y = p.y();
      c.edges.push_back(edge);
    }
    return c;
  };
  return PiecesOfList(list, contour, eps);
}

}  // namespace

// The certified path of Regularise as it was (tests compare the two).
std::vector<Outline> RegularisePlainExact(const Outline& outline, double eps) { return Pieces(Region(outline), eps); }

namespace {

PolySet ContourRegion(const Contour& contour) {
  Outline one;
  one.contours.push_back(contour);
  return Region(one);
}

// The outline `base` with its contour `index` replaced by the region it now bounds:
// the outer contour (0) becomes the region itself, a hole cuts the region out of the
// outer contour's; the other holes are cut out as before.
std::vector<Outline> WithContourRegion(const Outline& base, size_t index, const PolySet& region, double eps) {
  PolySet result;
  if (index == 0) {
    result = region;
  } else {
    result = ContourRegion(base.contours[0]);
    result.difference(region);
  }
  for (size_t i = 1; i < base.contours.size(); ++i)
    if (i != index) result.difference(ContourRegion(base.contours[i]));
  return Pieces(result, eps);
}

}  // namespace

std::vector<Outline> ReplaceContour(const Outline& base, size_t index, const Contour& raw, double eps) {
  return WithContourRegion(base, index, RegionWinding(raw), eps);
}

std::vector<Outline> ResizeByStrips(const Outline& base, size_t index, const Contour& contour,
                                    const std::vector<Contour>& strips, bool grow, double eps) {
  PolySet region = ContourRegion(contour);
  PolySet band;
  std::vector<GPolygonWH> parts;
  for (const Contour& s : strips) {
    std::list<GPolygonWH> pwhs;
    ContourRegion(s).polygons_with_holes(std::back_inserter(pwhs));
    parts.insert(parts.end(), pwhs.begin(), pwhs.end());
  }
  if (!parts.empty()) band.join(parts.begin(), parts.end());
  if (grow)
    region.join(band);
  else
    region.difference(band);
  return WithContourRegion(base, index, region, eps);
}

namespace {

// Straight edges of both operands (operand 0 or 1 each) as pieces that overlap
// other straight pieces only whole: every segment is split at each segment end
// lying inside it, and equal pieces of one operand cancel in pairs (crossing two
// of them flips nothing). Overlaps then begin and end only where both pieces do.
// CGAL's sweep (5.5) mishandles an overlap that begins inside a curve already on
// the sweep line: an edge can keep a curve that runs past its own vertex, and the
// ring read from it then ends at the wrong point. Whether it happens depends on the
// order of allocated records, so builds with a different allocator saw it first.
// Input points are doubles and every cut is an input point, so the splitting runs
// on doubles; whether a point lies on a segment is decided by the filtered exact
// orientation of the inexact-constructions kernel.
using Pt = std::pair<double, double>;  // ordered by x, then y, as exact points are
using PiecePts = std::pair<Pt, Pt>;    // a straight piece, its smaller end first

std::vector<std::pair<PiecePts, int>> SplitSegments(const std::vector<std::pair<Seg, int>>& segs) {
  using FPoint = CGAL::Exact_predicates_inexact_constructions_kernel::Point_2;
  std::vector<PiecePts> pieces;
  std::vector<int> owner;
  std::vector<Pt> cuts;
  for (const auto& [seg, operand] : segs) {
    const Pt a{seg.ax, seg.ay}, b{seg.bx, seg.by};
    const double xlo = std::min(seg.ax, seg.bx), xhi = std::max(seg.ax, seg.bx);
    const double ylo = std::min(seg.ay, seg.by), yhi = std::max(seg.ay, seg.by);
    cuts.assign({a, b});
    for (const auto& other : segs)
      for (const Pt& p : {Pt{other.first.ax, other.first.ay}, Pt{other.first.bx, other.first.by}}) {
        if (p == a || p == b || p.first < xlo || p.first > xhi || p.second < ylo || p.second > yhi) continue;
        if (CGAL::orientation(FPoint(a.first, a.second), FPoint(b.first, b.second), FPoint(p.first, p.second)) ==
            CGAL::COLLINEAR)
          cuts.push_back(p);
      }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      pieces.emplace_back(cuts[i], cuts[i + 1]);
      owner.push_back(operand);
    }
  }
  std::vector<size_t> order(pieces.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
    if (owner[i] != owner[j]) return owner[i] < owner[j];
    return pieces[i] < pieces[j];
  });
  std::vector<std::pair<PiecePts, int>> out;
  for (size_t k = 0; k < order.size();) {
    size_t end = k;
    while (end < order.size() && owner[order[end]] == owner[order[k]] && pieces[order[end]] == pieces[order[k]]) ++end;
    if ((end - k) % 2 == 1) out.emplace_back(pieces[order[k]], owner[order[k]]);
    k = end;
  }
  return out;
}

// The filtered exact kernel, but a point compared with itself (one exact number
// shared by two records, as the sweep passes a crossing on and as the segment
// traits test two pieces ending there for an intersection) is equal at once,
// without the exact evaluation the filter would fall back on. The segment traits
// ask their kernel for these comparisons, so they take it from here.
struct SegmentKernel : Kernel {
  struct Compare_xy_2 : Kernel::Compare_xy_2 {
    using Kernel::Compare_xy_2::operator();
    CGAL::Comparison_result operator()(const Point_2& p, const Point_2& q) const {
      return CGAL::identical(p, q) ? CGAL::EQUAL : Kernel::Compare_xy_2::operator()(p, q);
    }
  };
  struct Compare_x_2 : Kernel::Compare_x_2 {
    using Kernel::Compare_x_2::operator();
    CGAL::Comparison_result operator()(const Point_2& p, const Point_2& q) const {
      return CGAL::identical(p, q) ? CGAL::EQUAL : Kernel::Compare_x_2::operator()(p, q);
    }
  };
  struct Equal_2 : Kernel::Equal_2 {
    using Kernel::Equal_2::operator();
    bool operator()(const Point_2& p, const Point_2& q) const {
      return CGAL::identical(p, q) || Kernel::Equal_2::operator()(p, q);
    }
  };
  Compare_xy_2 compare_xy_2_object() const { return Compare_xy_2(); }
  Compare_x_2 compare_x_2_object() const { return Compare_x_2(); }
  Equal_2 equal_2_object() const { return Equal_2(); }
};

// CGAL's segment traits on that kernel, but two pieces that share an end (one
// exact point, or two points that are the same pair of doubles) and do not run on
// one line meet only there: that end is their intersection, as it is, instead of
// a point constructed anew from their lines. The sweep compares each intersection
// with the event it stands at; a new point there has no interval apart from the
// event's, and the comparison would evaluate both exactly.
class SegmentTraits : public CGAL::Arr_segment_traits_2<SegmentKernel> {
  using Base = CGAL::Arr_segment_traits_2<SegmentKernel>;

 public:
  class Intersect_2 {
   public:
    explicit Intersect_2(const SegmentTraits& traits) : traits_(traits) {}
    template <class OutputIterator>
    OutputIterator operator()(const X_monotone_curve_2& cv1, const X_monotone_curve_2& cv2, OutputIterator oi) const {
      const Point_2* shared = SharedEnd(cv1, cv2);
      if (shared != nullptr) {
        const Point_2& p = Other(cv1, *shared);
        const Point_2& q = Other(cv2, *shared);
        if (CGAL::orientation(*shared, p, q) != CGAL::COLLINEAR) {
          using Intersection_point = std::pair<Point_2, Multiplicity>;
          *oi++ = boost::variant<Intersection_point, X_monotone_curve_2>(Intersection_point(*shared, 1));
          return oi;
        }
      }
      return static_cast<const Base&>(traits_).intersect_2_object()(cv1, cv2, oi);
    }

   private:
    // The same point without exact evaluation: one record, or one pair of doubles.
    static bool Same(const Point_2& p, const Point_2& q) {
      if (CGAL::identical(p, q)) return true;
      const auto& a = p.approx();
      const auto& b = q.approx();
      return a.x().is_point() && a.y().is_point() && b.x().is_point() && b.y().is_point() &&
             a.x().inf() == b.x().inf() && a.y().inf() == b.y().inf();
    }
    static const Point_2* SharedEnd(const X_monotone_curve_2& cv1, const X_monotone_curve_2& cv2) {
      for (const Point_2* p : {&cv1.left(), &cv1.right()})
        for (const Point_2* q : {&cv2.left(), &cv2.right()})
          if (Same(*p, *q)) return p;
      return nullptr;
    }
    static const Point_2& Other(const X_monotone_curve_2& cv, const Point_2& end) {
      return &end == &cv.left() || Same(end, cv.left()) ? cv.right() : cv.left();
    }

    const SegmentTraits& traits_;
  };
  Intersect_2 intersect_2_object() const { return Intersect_2(*this); }
};

}  // namespace

// A straight operand's edges made once for a prepared operand: in doubles, and as
// curves of the segment traits, made on first use, ordered by their ends.
struct ExactParts {
  std::vector<Seg> segs;
  bool haveCurves = false;
  std::vector<std::pair<PiecePts, SegmentTraits::Curve_2>> curves;
};

namespace {

// A vertex of an overlay in doubles (straight overlays: see SegmentKit).
struct RoundedXY {
  double x = 0, y = 0;
};

// What an overlay takes from its curve traits: CGAL's circle-segment traits for
// outlines with arcs, its segment traits (on the same filtered exact kernel) for
// straight ones, whose arithmetic needs no square roots.
struct ArcKit {
  using Traits = ArcTraits;
  static Traits::Curve_2 FromSegment(const Kernel::Segment_2& seg) { return Traits::Curve_2(seg); }
  // Every operand is converted afresh: curves kept from an earlier overlay carry
  // the intervals its exact evaluations narrowed, and arcs go to doubles from
  // intervals (see EdgeOf), so a result would depend on the operations before it.
  static constexpr bool kKeepsCurves = false;
  template <class Arrangement>
  static void RoundVertices(Arrangement&) {}  // edges are read from their curves
  template <class Halfedge>
  static Edge EdgeAlong(const Halfedge& he) {
    return EdgeOf(Oriented(he));
  }
};

struct SegmentKit {
  using Traits = SegmentTraits;
  static Traits::Curve_2 FromSegment(const Kernel::Segment_2& seg) { return Traits::Curve_2(seg); }
  // A straight overlay's doubles depend on exact values alone (see RoundedPoint),
  // never on how far an interval was narrowed: a prepared operand's curves serve
  // every overlay against it.
  static constexpr bool kKeepsCurves = true;
  // Every vertex's point in doubles, once: rings read a vertex for each result set
  // it bounds, and a crossing's exact value goes to doubles through a slow conversion.
  template <class Arrangement>
  static void RoundVertices(Arrangement& arr) {
    for (auto v = arr.vertices_begin(); v != arr.vertices_end(); ++v) {
      RoundedXY xy;
      RoundedPoint(v->point(), xy.x, xy.y);
      v->set_data(xy);
    }
  }
  template <class Halfedge>
  static Edge EdgeAlong(const Halfedge& he) {
    Edge e;
    e.x = he->source()->data().x;
    e.y = he->source()->data().y;
    return e;
  }
};

// The arena the next arrangement's records come from (see ArenaAllocator); set only
// while an overlay constructs its arrangement.
thread_local std::pmr::memory_resource* tNextArena = nullptr;

// An allocator of arrangement records from an overlay's arena: it takes the arena
// set when it is made (the arrangement makes its allocators as it is constructed),
// or the heap outside an overlay. An arena releases nothing before it goes: an
// overlay's arrangement only grows while it is built, then goes as a whole.
template <class T>
struct ArenaAllocator {
  using value_type = T;
  std::pmr::memory_resource* resource;
  ArenaAllocator() : resource(tNextArena != nullptr ? tNextArena : std::pmr::new_delete_resource()) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : resource(other.resource) {}
  T* allocate(size_t n) { return static_cast<T*>(resource->allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, size_t n) { resource->deallocate(p, n * sizeof(T), alignof(T)); }
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return resource == other.resource;
  }
  template <class U>
  bool operator!=(const ArenaAllocator<U>& other) const {
    return resource != other.resource;
  }
};

// CGAL's DCEL extended by an int per face and a point in doubles per vertex, its
// records from an arena.
template <class Traits>
class ArenaDcel
    : public CGAL::Arr_dcel_base<CGAL::Arr_extended_vertex<CGAL::Arr_vertex_base<typename Traits::Point_2>, RoundedXY>,
                                 CGAL::Arr_halfedge_base<typename Traits::X_monotone_curve_2>,
                                 CGAL::Arr_extended_face<CGAL::Arr_face_base, int>, ArenaAllocator<int>> {
 public:
  using Face_data = int;
  template <class T>
  struct rebind {
    using other = ArenaDcel<T>;
  };
};

// Sets the arena for the arrangement constructed next, until the overlay's
// constructor runs (or the arrangement's constructor throws).
struct NextArena {
  explicit NextArena(std::pmr::memory_resource* arena) { tNextArena = arena; }
  ~NextArena() { tNextArena = nullptr; }
  NextArena(const NextArena&) = delete;
  NextArena& operator=(const NextArena&) = delete;
};

// Bytes of arrangement records an overlay holds in itself before its arena asks the
// heap for more: a plank's or a wall's overlay fits.
constexpr size_t kOverlayArenaBytes = 16384;
// Bytes on the stack for reading one result's rings.
constexpr size_t kRingScratchBytes = 4096;

// Both operands' curves in one arrangement. Curve data: 2 i for the first
// operand's curve i, 2 i + 1 for the second's, so overlapping curves stay counted
// apart. Face data: the label (bit 0 inside the first operand, bit 1 inside the
// second, by the even-odd rule), spread outwards from the unbounded face.
template <class Kit>
class LabelledOverlay final : public Overlay {
 public:
  using Data = CGAL::Arr_consolidated_curve_data_traits_2<typename Kit::Traits, int>;
  using LabelArr = CGAL::Arrangement_2<Data, ArenaDcel<Data>>;
  using DataCurve = typename Data::Curve_2;

  // Arcs (circle-segment traits only) come as curves of the first `firstCount`
  // belonging to the first operand; straight edges of both come in `segs`. With
  // `first` given (the first operand's curves made before), its straight edges that
  // no other edge cuts are taken from there.
  LabelledOverlay(const std::vector<typename Kit::Traits::Curve_2>& arcs, size_t firstCount,
                  const std::vector<std::pair<Seg, int>>& segs, ExactParts* first)
      : arena_(buffer_, sizeof buffer_), next_(&arena_) {
    tNextArena = nullptr;  // arr_ has its allocators
    std::pmr::vector<DataCurve> curves(&arena_);
    curves.reserve(arcs.size() + segs.size());
    for (size_t i = 0; i < arcs.size(); ++i) curves.emplace_back(arcs[i], int(2 * i + (i < firstCount ? 0 : 1)));
    const std::vector<std::pair<PiecePts, typename Kit::Traits::Curve_2>>* made = nullptr;
    if constexpr (Kit::kKeepsCurves)
      if (first != nullptr) made = &MadeCurves(*first);
    for (const auto& [piece, operand] : SplitSegments(segs)) {
      const int data = int(2 * curves.size() + size_t(operand));
      if (made != nullptr && operand == 0) {
        const auto it = std::lower_bound(made->begin(), made->end(), piece,
                                         [](const auto& m, const PiecePts& p) { return m.first < p; });
        if (it != made->end() && it->first == piece) {
          curves.emplace_back(it->second, data);
          continue;
        }
      }
      curves.emplace_back(Kit::FromSegment(Exact(piece)), data);
    }
    CGAL::insert(arr_, curves.begin(), curves.end());
    Kit::RoundVertices(arr_);
    for (auto f = arr_.faces_begin(); f != arr_.faces_end(); ++f) f->set_data(-1);
    std::pmr::vector<typename LabelArr::Face_handle> queue(&arena_);  // faces labelled, in order
    arr_.unbounded_face()->set_data(0);
    queue.push_back(arr_.unbounded_face());
    auto visit = [&](typename LabelArr::Ccb_halfedge_circulator first, int label) {
      auto he = first;
      do {
        typename LabelArr::Face_handle nb = he->twin()->face();
        if (nb->data() < 0) {
          int flip = 0;
          for (int d : he->curve().data()) flip ^= 1 << (d & 1);
          nb->set_data(label ^ flip);
          queue.push_back(nb);
        }
      } while (++he != first);
    };
    for (size_t next = 0; next < queue.size(); ++next) {
      const typename LabelArr::Face_handle f = queue[next];
      if (!f->is_unbounded()) visit(f->outer_ccb(), f->data());
      for (auto h = f->inner_ccbs_begin(); h != f->inner_ccbs_end(); ++h) visit(*h, f->data());
    }
  }

  bool Has(unsigned set) const override {
    for (auto f = arr_.faces_begin(); f != arr_.faces_end(); ++f)
      if (!f->is_unbounded() && In(set, f)) return true;
    return false;
  }

  std::vector<Contour> Rings(unsigned set) const override {
    using Halfedge = typename LabelArr::Halfedge_const_handle;
    std::vector<Contour> rings;
    rings.reserve(kFewRings);
    alignas(std::max_align_t) std::byte scratch[kRingScratchBytes];
    std::pmr::monotonic_buffer_resource local(scratch, sizeof scratch);
    std::pmr::unordered_set<const void*> done(&local);
    for (auto he = arr_.halfedges_begin(); he != arr_.halfedges_end(); ++he) {
      if (!Bounds(set, he) || done.count(&*he) != 0) continue;
      Contour ring;
      Halfedge cur = he;
      do {
        done.insert(&*cur);
        ring.edges.push_back(Kit::EdgeAlong(cur));
        // The next boundary halfedge around the same corner of the region: turn
        // about the target vertex through faces of the region.
        Halfedge next = cur->next();
        while (!Bounds(set, next)) next = next->twin()->next();
        cur = next;
      } while (cur != Halfedge(he));
      rings.push_back(std::move(ring));
    }
    return rings;
  }

 private:
  static bool In(unsigned set, typename LabelArr::Face_const_handle f) { return ((set >> f->data()) & 1) != 0; }
  // A boundary halfedge has the region on its left (its face) and not on its right.
  static bool Bounds(unsigned set, typename LabelArr::Halfedge_const_handle he) {
    return In(set, he->face()) && !In(set, he->twin()->face());
  }

  static Kernel::Segment_2 Exact(const PiecePts& piece) {
    return Kernel::Segment_2(ToK(piece.first.first, piece.first.second), ToK(piece.second.first, piece.second.second));
  }

  // The first operand's straight edges as curves of this overlay's traits, by their
  // ends (smaller first), made on first use.
  static const std::vector<std::pair<PiecePts, typename Kit::Traits::Curve_2>>& MadeCurves(ExactParts& parts) {
    auto& made = parts.curves;
    if (!parts.haveCurves) {
      for (const Seg& seg : parts.segs) {
        PiecePts piece{{seg.ax, seg.ay}, {seg.bx, seg.by}};
        if (piece.second < piece.first) std::swap(piece.first, piece.second);
        made.emplace_back(piece, Kit::FromSegment(Exact(piece)));
      }
      std::sort(made.begin(), made.end(), [](const auto& m, const auto& n) { return m.first < n.first; });
      parts.haveCurves = true;
    }
    return made;
  }

  alignas(std::max_align_t) std::byte buffer_[kOverlayArenaBytes];
  std::pmr::monotonic_buffer_resource arena_;  // the arrangement's records and the overlay's lists
  NextArena next_;
  LabelArr arr_;
};

// Both operands' edges: arcs as curves (the first operand's first), straight edges
// as segments with their operand. `first`: the first operand's edges made before
// (a straight operand's).
size_t CollectCurves(const Outline& a, const Outline& b, std::vector<Curve>& arcs,
                     std::vector<std::pair<Seg, int>>& segs, const ExactParts* first) {
  std::vector<Seg> straight;
  if (first != nullptr) {
    straight = first->segs;
  } else {
    for (const Contour& c : a.contours) ContourCurves(c, arcs, &straight);
  }
  const size_t firstCount = arcs.size();
  for (const Seg& seg : straight) segs.emplace_back(seg, 0);
  straight.clear();
  for (const Contour& c : b.contours) ContourCurves(c, arcs, &straight);
  for (const Seg& seg : straight) segs.emplace_back(seg, 1);
  return firstCount;
}

using ExactOverlay = LabelledOverlay<ArcKit>;

// A straight prepared operand's edges, made on first use.
ExactParts* PartsOf(const PreparedOperand* first) {
  if (first == nullptr) return nullptr;
  if (!first->exact) {
    auto parts = std::make_shared<ExactParts>();
    std::vector<Curve> arcs;  // none: the operand is straight
    for (const Contour& c : first->cleaned.contours) ContourCurves(c, arcs, &parts->segs);
    if (!arcs.empty()) throw std::logic_error("straight overlay: an operand has arcs");
    first->exact = std::move(parts);
  }
  return first->exact.get();
}

std::unique_ptr<ExactOverlay> MakeCircleSegmentOverlay(const Outline& a, const Outline& b) {
  std::vector<Curve> arcs;
  std::vector<std::pair<Seg, int>> segs;
  const size_t firstCount = CollectCurves(a, b, arcs, segs, nullptr);
  return std::make_unique<ExactOverlay>(arcs, firstCount, segs, nullptr);
}

}  // namespace

std::unique_ptr<Overlay> MakeExactOverlay(const Outline& a, const Outline& b) { return MakeCircleSegmentOverlay(a, b); }

std::unique_ptr<Overlay> MakeStraightOverlay(const Outline& a, const Outline& b, const PreparedOperand* first) {
  std::vector<Curve> arcs;
  std::vector<std::pair<Seg, int>> segs;
  ExactParts* parts = PartsOf(first);
  CollectCurves(a, b, arcs, segs, parts);
  if (!arcs.empty()) throw std::logic_error("straight overlay: an operand has arcs");
  return std::make_unique<LabelledOverlay<SegmentKit>>(std::vector<SegmentKit::Traits::Curve_2>(), 0, segs, parts);
}

// A certified outline is its region as it stands; any other is read from an overlay
// of its edges alone (the second operand empty), like a boolean's result.
std::vector<Outline> Regularise(const Outline& outline, double eps) {
  if (IsPlainValid(outline, kPlainMargin, 0)) return PlainPieces(outline, eps);
  const std::unique_ptr<ExactOverlay> overlay = MakeCircleSegmentOverlay(outline, Outline());
  if (!overlay->Has(kOnlyFirst)) return {};
  std::vector<Contour> rings = overlay->Rings(kOnlyFirst);
  return AssembleRings(rings, eps);
}

}  // namespace pg
