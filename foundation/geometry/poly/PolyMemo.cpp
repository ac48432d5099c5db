// Outlines to and from the polygon part of host element memos, edges as host 2D
// elements, and arcs flattened into chords.
//
// Memo arrays come from the host and are checked before use: every contour end and
// arc index must lie within the coordinates actually there.
#include <cmath>
#include <cstring>

#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlgeoPoly/Poly.hpp"

namespace {

constexpr double kPi = GS::Pi;
constexpr double kTwoPi = GS::TwoPi;
// Angles within this of 2 pi count as 0; arcs of about pi have their centre mid-chord.
constexpr double kAngleEps = 1e-5;
// An arc record below this sweep has no usable centre: it is taken as a straight edge.
constexpr double kMinArcAngle = 1e-5;
// A chord count above this is no outline any caller can use.
constexpr double kMaxArcSteps = 100000;

double Reduce(double a) { return GS::ReduceAngle(a, kAngleEps); }

// Number of whole items in a host handle; a null handle counts as 0 and a partial item at the end
// is dropped.
template <typename T>
size_t Count(GSHandle h) {
  return h == nullptr ? 0 : size_t(BMGetHandleSize(h)) / sizeof(T);
}

template <typename T>
const T* Items(GSHandle h) {
  return h == nullptr ? nullptr : reinterpret_cast<const T*>(*h);
}

// Adds the edge leaving coordinate i: an arc if a record begins there, otherwise a plain point.
// Indexes are used unchecked, so FromMemoPolygon has to validate them first.
void AddMemoEdge(CklgeoPoly& p, const API_Coord* coords, const HostPolyArc* arcs, size_t nArcs, Int32 i) {
  for (size_t a = 0; a < nArcs; ++a) {
    if (arcs[a].begIndex != i) continue;
    const API_Coord p0 = coords[i], p1 = coords[arcs[a].endIndex];
    const double v = arcs[a].arcAngle;
    // Written as a negated comparison so that NaN also ends up as a straight edge.
    if (!(std::fabs(v) >= kMinArcAngle) || !std::isfinite(v)) break;
    double cx, cy;
    // Near half a turn tan(v / 2) runs off to infinity and changes sign, so the centre is set
    // directly to the middle of the chord.
    if (std::fabs(std::fabs(v) - kPi) < kAngleEps) {
      cx = (p0.x + p1.x) / 2;
      cy = (p0.y + p1.y) / 2;
    } else {
      // The centre lies on the chord's perpendicular bisector, half the chord length divided by
      // tan(v / 2) away from the middle. From (1,0) to (0,1) with v = pi / 2, t is 1 and the
      // centre comes out as (0,0).
      const double t = std::tan(v / 2);
      cx = (p0.x + p1.x - (p1.y - p0.y) / t) / 2;
      cy = (p0.y + p1.y + (p1.x - p0.x) / t) / 2;
    }
    const double r = std::hypot(p0.x - cx, p0.y - cy);
    p.AddArc(p0.x, p0.y, cx, cy, r, std::atan2(p0.y - cy, p0.x - cx), std::atan2(p1.y - cy, p1.x - cx), v < 0);
    return;
  }
  p.AddPoint(coords[i].x, coords[i].y);
}

void FillLine(HostElementRecord& e, double x1, double y1, double x2, double y2) {
  e.header.typeID = KLGEO_ELEM_LINE;
  e.line.begC = {x1, y1};
  e.line.endC = {x2, y2};
}

// The element gets no direction flag, so a clockwise edge is stored with its two angles swapped
// and covers the same curve.
void FillArc(HostElementRecord& e, const CklgeoVertex& v) {
  const bool cw = (v.status & PGEdgeClockwise) != 0;
  e.header.typeID = KLGEO_ELEM_ARC;
  e.arc.origC = {v.cx, v.cy};
  e.arc.r = v.r;
  e.arc.ratio = 1.0;
  e.arc.begAng = cw ? v.fi2 : v.fi1;
  e.arc.endAng = cw ? v.fi1 : v.fi2;
}

}  // namespace

// Rebuilds this polygon from the memo arrays. Too few coordinates or ends return false without
// touching hostErr, while bad indexes set APIERR_BADPOLY; the polygon is already cleared in both
// cases.
bool CklgeoPoly::FromMemoPolygon(const HostElementMemo& memo, bool normaliseHoles) {
  Clear();
  const size_t nCoords = Count<API_Coord>(memo.coords);
  const size_t nEnds = Count<Int32>(memo.pends);
  const size_t nArcs = Count<HostPolyArc>(memo.parcs);
  if (nCoords < 2 || nEnds < 2) return false;
  const auto* coords = Items<API_Coord>(memo.coords);
  const auto* ends = Items<Int32>(memo.pends);
  const auto* arcs = Items<HostPolyArc>(memo.parcs);
  // Contour ends rise and stay within the coordinates; arcs join coordinates there.
  for (size_t c = 1; c < nEnds; ++c)
    if (ends[c] <= ends[c - 1] || ends[c - 1] < 0 || size_t(ends[c]) >= nCoords) {
      hostErr = APIERR_BADPOLY;
      return false;
    }
  for (size_t a = 0; a < nArcs; ++a)
    if (arcs[a].begIndex < 1 || arcs[a].endIndex < 1 || size_t(arcs[a].begIndex) >= nCoords ||
        size_t(arcs[a].endIndex) >= nCoords) {
      hostErr = APIERR_BADPOLY;
      return false;
    }
  // The first entry of pends is only a start mark. With ends 0, 5, 10 there are two contours, made
  // of coordinates 1 to 5 and 6 to 10.
  const size_t contours = nEnds - 1;
  auto buildContour = [&](CklgeoPoly& p, size_t c) {
    // The ends were checked to rise, so each contour has at least one coordinate and back() below
    // has a vertex to flag.
    for (Int32 i = ends[c - 1] + 1; i <= ends[c]; ++i) AddMemoEdge(p, coords, arcs, nArcs, i);
    p.vertices.back().status |= PGEdgeContourEnd;
    p.contourMark = Int32(p.vertices.size());
  };
  vertices.reserve(nCoords + contours - 1);
  // Without normalising, or with a single contour, everything is built straight into this polygon
  // and finished once.
  if (!normaliseHoles || contours == 1) {
    for (size_t c = 1; c <= contours; ++c) buildContour(*this, c);
    return Finish();
  }
  // Each contour is finished on its own in tmp. The first usable one becomes the outer contour and
  // later ones become holes; a contour that cannot be finished is left out and does not fail the
  // whole polygon.
  bool outerDone = false;
  for (size_t c = 1; c <= contours; ++c) {
    CklgeoPoly tmp;
    buildContour(tmp, c);
    if (!tmp.Finish()) continue;
    size_t n = 0;
    while (n < tmp.vertices.size() && !(tmp.vertices[n].status & PGEdgeSentinel)) ++n;
    if (n == 0) continue;
    if (!outerDone) {
      // Copies only the n vertices before the sentinel, since more contours may follow them.
      vertices.insert(vertices.end(), tmp.vertices.begin(), tmp.vertices.begin() + long(n));
      outerDone = true;
      continue;
    }
    // Holes are copied backwards, so they run against the direction Finish gave them as separate
    // contours.
    for (size_t k = n; k-- > 0;) {
      const CklgeoVertex& at = tmp.vertices[k];
      // After reversal a vertex leads to its former predecessor, so it must take over that
      // vertex's edge. A, B, C becomes C, B, A, and C now carries the arc data that B held.
      const CklgeoVertex& prev = tmp.vertices[(k + n - 1) % n];
      CklgeoVertex v;
      std::memset(&v, 0, sizeof v);
      v.invlen = -1.0;
      v.x = at.x;
      v.y = at.y;
      if (prev.status & PGEdgeArc) {
        // Walking an arc the other way flips its clockwise flag and swaps its start and end
        // angles; centre and radius stay as they are.
        v.status = UInt8(PGEdgeArc | ((prev.status & PGEdgeClockwise) ? 0 : PGEdgeClockwise));
        v.cx = prev.cx;
        v.cy = prev.cy;
        v.r = prev.r;
        v.fi1 = prev.fi2;
        v.fi2 = prev.fi1;
      }
      // The loop runs downwards, so index n - 1 is written first and opens the hole, while index 0
      // is written last and closes it.
      if (k == n - 1) v.status |= PGEdgeHoleBegin;
      if (k == 0) v.status |= PGEdgeContourEnd;
      vertices.push_back(v);
    }
  }
  if (vertices.empty()) return Finish();
  vertices.back().status |= PGEdgeContourEnd;
  contourMark = Int32(vertices.size());
  return Finish();
}

// Pass fresh only for a memo that owns nothing, because its handles are overwritten without being
// freed. With fresh false the handles are released, so they must be valid or null.
bool CklgeoPoly::ToElemMemo(HostElementMemo& memo, bool fresh, KlgeoPolySize* size) {
  if (fresh) {
    std::memset(&memo, 0, sizeof memo);
  } else {
    BMKillHandle(&memo.coords);
    BMKillHandle(&memo.pends);
    BMKillHandle(&memo.parcs);
    BMKillHandle(&memo.vertexIDs);
  }
  // One closing repeat per contour end; counted from the ends themselves so that
  // a polygon with inconsistent flags cannot write past its arrays.
  size_t n = 0, nArcs = 0, contours = 0;
  for (const CklgeoVertex& v : vertices) {
    if (v.status & PGEdgeSentinel) break;
    ++n;
    if (v.status & PGEdgeArc) ++nArcs;
    if (v.status & PGEdgeContourEnd) ++contours;
  }
  // The last contour gets closed even if its end flag is missing; the writing loop below applies
  // the same rule, which keeps both counts equal.
  if (n > 0 && !(vertices[n - 1].status & PGEdgeContourEnd)) ++contours;
  // A square with a triangular hole has n = 7 and 2 contours, so 9 coordinates; the arrays get one
  // more entry because index 0 holds no vertex.
  const size_t nCoords = n + contours;
  // Filled before the allocations, so the caller has the counts even when memory runs out.
  if (size != nullptr) {
    *size = KlgeoPolySize();
    size->nCoords = Int32(nCoords);
    size->nSubPolys = Int32(contours);
    size->nArcs = Int32(nArcs);
  }
  memo.coords = BMAllocateHandle(GSSize((nCoords + 1) * sizeof(API_Coord)), ALLOCATE_CLEAR, 0);
  memo.pends = BMAllocateHandle(GSSize((contours + 1) * sizeof(Int32)), ALLOCATE_CLEAR, 0);
  memo.parcs = BMAllocateHandle(GSSize(nArcs * sizeof(HostPolyArc)), ALLOCATE_CLEAR, 0);
  memo.vertexIDs = BMAllocateHandle(GSSize((nCoords + 1) * sizeof(UInt32)), ALLOCATE_CLEAR, 0);
  // All or nothing: if one allocation fails, the others are released and the memo is left without
  // these four arrays.
  if (memo.coords == nullptr || memo.pends == nullptr || memo.parcs == nullptr || memo.vertexIDs == nullptr) {
    BMKillHandle(&memo.coords);
    BMKillHandle(&memo.pends);
    BMKillHandle(&memo.parcs);
    BMKillHandle(&memo.vertexIDs);
    hostErr = APIERR_MEMFULL;
    return false;
  }
  auto* coords = reinterpret_cast<API_Coord*>(*memo.coords);
  auto* ends = reinterpret_cast<Int32*>(*memo.pends);
  auto* arcs = reinterpret_cast<HostPolyArc*>(*memo.parcs);
  auto* ids = reinterpret_cast<UInt32*>(*memo.vertexIDs);
  coords[0] = {0, 0};
  ends[0] = 0;
  // Entry 0 holds the highest vertex id given out; closing repeats reuse the id of their contour's
  // first vertex.
  ids[0] = UInt32(n);
  size_t i = 1, a = 0, c = 1;
  size_t firstCoord = 1;
  UInt32 firstId = 1;
  UInt32 k = 1;
  // k numbers the vertices from 1, while i also counts the closing repeats and so runs ahead by
  // one for each closed contour.
  for (size_t vi = 0; vi < n; ++vi, ++k) {
    const CklgeoVertex& v = vertices[vi];
    if (vi == 0 || (v.status & PGEdgeHoleBegin)) {
      firstCoord = i;
      firstId = k;
    }
    coords[i] = {v.x, v.y};
    ids[i] = k;
    if (v.status & PGEdgeArc) {
      // The sweep is signed, negative for clockwise. Counterclockwise from 3 pi / 2 to pi / 2
      // passes zero and gives 2 pi - 3 pi / 2 + pi / 2 = pi. Equal angles give a full turn, not
      // nothing.
      const double f1 = Reduce(v.fi1), f2 = Reduce(v.fi2);
      double sweep;
      if (v.status & PGEdgeClockwise)
        sweep = f1 > f2 ? -(f1 - f2) : -(f1 + kTwoPi - f2);
      else
        sweep = f2 > f1 ? f2 - f1 : kTwoPi - f1 + f2;
      // Index i + 1 exists even for a contour's last vertex, because the closing repeat is written
      // there.
      arcs[a++] = {Int32(i), Int32(i + 1), sweep};
    }
    // For a first contour of four vertices the repeat goes to index 5, ends[1] becomes 5 and the
    // next contour starts at 6.
    if ((v.status & PGEdgeContourEnd) || vi + 1 == n) {
      ++i;
      coords[i] = coords[firstCoord];
      ids[i] = firstId;
      ends[c++] = Int32(i);
    }
    ++i;
  }
  return true;
}

// Hands each edge to the callback as a line or arc element; a non-zero answer stops the walk and
// is returned. The same record is reused for every edge, so a callback must copy what it wants to
// keep. Edge numbers run on across contours.
int CklgeoPoly::ForEachEdgeElem(void* context, KlgeoEdgeCallback callback, bool forceLines) const {
  KlgeoEdgeCallbackRec rec;
  Int32 index = 0, contour = 0;
  const CklgeoVertex* first = nullptr;
  auto emit = [&](const CklgeoVertex& src) {
    rec.context = context;
    rec.edgeIndex = index++;
    rec.source = &src;
    rec.contour = contour;
    return callback(&rec);
  };
  for (size_t i = 0; i < vertices.size(); ++i) {
    const CklgeoVertex& q = vertices[i];
    if (q.status & PGEdgeSentinel) break;
    if (i == 0 || (q.status & PGEdgeHoleBegin)) {
      if (i > 0) ++contour;
      first = &q;
    } else {
      // An edge is sent once its end vertex is reached, so its shape is read from the vertex
      // before.
      const CklgeoVertex& p = vertices[i - 1];
      std::memset(&rec.elem, 0, sizeof rec.elem);
      if (!(p.status & PGEdgeArc) || forceLines)
        FillLine(rec.elem, p.x, p.y, q.x, q.y);
      else
        FillArc(rec.elem, p);
      if (const int r = emit(p)) return r;
    }
    // The closing edge has no following vertex to trigger it, so it is sent here, back to the
    // contour's first point.
    if (q.status & PGEdgeContourEnd) {
      std::memset(&rec.elem, 0, sizeof rec.elem);
      if (!(q.status & PGEdgeArc) || forceLines)
        FillLine(rec.elem, q.x, q.y, first->x, first->y);
      else
        FillArc(rec.elem, q);
      if (const int r = emit(q)) return r;
    }
  }
  return 0;
}

bool CklgeoPoly::ArcsToLines(CklgeoPoly& target, double maxStep, double maxDeviation) const {
  // Clearing the target would destroy the source, so converting in place works from a copy.
  if (&target == this) {
    CklgeoPoly copy(*this);
    return copy.ArcsToLines(target, maxStep, maxDeviation);
  }
  target.Clear();
  target.vertices.reserve(vertices.size());
  for (const CklgeoVertex& v : vertices) {
    if (!(v.status & PGEdgeArc) || (v.status & PGEdgeSentinel)) {
      target.vertices.push_back(v);
      continue;
    }
    const bool cw = (v.status & PGEdgeClockwise) != 0;
    const double s = ArcSweep(v.fi1, v.fi2, cw);
    double e = maxStep;
    // A maxDeviation of 0 sets no limit, and arcs hardly larger than the deviation keep maxStep.
    if (maxDeviation != 0 && v.r - 1e-5 > maxDeviation) {
      // A chord over angle e strays r * (1 - cos(e / 2)) from its arc; solved for e. With r = 1
      // and deviation 0.5, q is 0.5 and e is 2 pi / 3, so a full circle needs three chords. The
      // clamp keeps acos defined.
      double q = (v.r - maxDeviation) / v.r;
      q = q < -1 ? -1 : (q > 1 ? 1 : q);
      e = std::fmin(maxStep, 2 * std::acos(q));
    }
    // A step of zero or below (or NaN) would never reach the arc's end.
    const double raw = s / e;
    if (!(e > 0) || !(raw <= kMaxArcSteps)) {
      target.Clear();
      target.err = KLGEO_ERR_BADSTEP;
      return false;
    }
    // Rounds up, but ignores an excess of up to 1e-5 that is only rounding noise: 3.000001 stays 3
    // and 3.2 becomes 4. There is always at least one chord.
    double g = std::floor(raw);
    if (raw - g > 1e-5) g += 1;
    const int steps = g < 1 ? 1 : int(std::floor(g + 0.1));
    auto add = [&](UInt8 status, double x, double y) {
      CklgeoVertex p;
      std::memset(&p, 0, sizeof p);
      p.status = status;
      p.invlen = -1.0;
      p.x = x;
      p.y = y;
      target.vertices.push_back(p);
    };
    // The chord points from the start up to the last one before the arc's end,
    // which is the next vertex's point already.
    add(UInt8(v.status & PGEdgeHoleBegin), v.x, v.y);
    for (int k = 1; k < steps; ++k) {
      const double a = cw ? v.fi1 - k * s / steps : v.fi1 + k * s / steps;
      add(0, v.cx + v.r * std::cos(a), v.cy + v.r * std::sin(a));
    }
    // The contour now ends with the last chord, so the end flag moves from the arc's start to the
    // last vertex added.
    target.vertices.back().status |= UInt8(v.status & PGEdgeContourEnd);
  }
  if (!target.vertices.empty()) {
    // Contours close at the same vertex counts as before, shifted by the new points.
    size_t n = 0;
    for (const CklgeoVertex& v : target.vertices)
      if (!(v.status & PGEdgeSentinel)) ++n;
    target.contourMark = Int32(n);
  }
  return target.Finish();
}

// Builds the plan outline of a column or beam from its first segment only. An unsupported type or
// missing segments leave this polygon as it was; a failed Finish leaves it empty.
bool CklgeoPoly::FromElemShape(const HostElementRecord& elem, const HostElementMemo& memo) {
  constexpr Int32 kColumn = 2, kBeam = 3;
  const Int32 type = elem.header.typeID;
  if (type == kColumn) {
    const HostColumnPart& col = elem.column;
    if (col.nSegments < 1 || memo.columnSegments == nullptr) return false;
    // The outer section: the core with its veneer on every side.
    const HostSegmentRecord& segment = memo.columnSegments[0];
    const auto& seg = segment.seg;
    const double veneer = segment.veneer.veneerThick > 0 ? segment.veneer.veneerThick : 0.0;
    // Veneer counts on both sides: width 0.3 with veneer 0.02 gives 0.34.
    const double w = seg.width + 2 * veneer, d = seg.height + 2 * veneer, a = col.axisRotationAngle;
    const API_Coord o = col.origoPos;
    Clear();
    if (seg.circleBased) {
      // A round column is one full-turn arc; its radius comes from the width alone, and rotation
      // has no effect on it.
      AddArc(o.x + w / 2, o.y, o.x, o.y, w / 2, 0, kTwoPi, false);
    } else {
      const double ca = std::cos(a), sa = std::sin(a);
      const double corners[4][2] = {{-w / 2, d / 2}, {w / 2, d / 2}, {w / 2, -d / 2}, {-w / 2, -d / 2}};
      for (const auto& c : corners) AddPoint(o.x + c[0] * ca - c[1] * sa, o.y + c[0] * sa + c[1] * ca);
    }
  } else if (type == kBeam) {
    const HostBeamPart& beam = elem.beam;
    if (beam.nSegments < 1 || memo.beamSegments == nullptr) return false;
    const double w = memo.beamSegments[0].seg.width;
    const API_Coord b = beam.begC, e = beam.endC;
    const double a = std::atan2(e.y - b.y, e.x - b.x);
    // Distance from the reference line to the beam's right side, seen from begin to end. With w =
    // 0.4 and offset 0.1, the body reaches 0.1 to the right and 0.3 to the left.
    const double c = w / 2 - beam.offset;
    const double rx = std::cos(a - kPi / 2), ry = std::sin(a - kPi / 2);
    const double lx = std::cos(a + kPi / 2), ly = std::sin(a + kPi / 2);
    Clear();
    AddPoint(b.x + c * rx, b.y + c * ry);
    AddPoint(b.x + c * rx + w * lx, b.y + c * ry + w * ly);
    AddPoint(e.x + c * rx + w * lx, e.y + c * ry + w * ly);
    AddPoint(e.x + c * rx, e.y + c * ry);
  } else {
    return false;
  }
  vertices.back().status |= PGEdgeContourEnd;
  contourMark = Int32(vertices.size());
  if (Finish()) return true;
  Clear();
  return false;
}
