// Decomposition of a multi-plane roof into single-plane parts.
//
// A multi-plane roof is an outline whose edges are its pivot (eave) lines; every
// edge of the outline's first contour carries one plane that rises inwards with
// the edge's own slope (edgeSlopes[i], or the main slope where that is 0). Over a
// convex outline the roof is the lower envelope of its planes, as the host builds
// it: part i is where plane i lies lowest, so neighbouring planes meet along their
// hip and the opposite ones along the ridge, at the same height on both sides.
// A concave outline (whose valleys the envelope would not find) keeps the planes
// meeting at the centroid of its outline: part i is the triangle (edge i,
// centroid). Arcs of the outline count as their chords; holes are not parts. An
// edge whose slope is not below vertical (90 degrees) is a gable: it carries no
// plane and gives no part, and its neighbours' planes reach out to it. The eaves
// overhang grows the outline outward by that distance on every edge; each plane
// keeps its pivot line, level and slope, and so reaches lower past it (an overhang
// of 0 leaves the outline as drawn).
//
// Guarantees: the parts come in edge order (gables left out), numbered 0.. in
// API_ElemPartId::main;
// each part is a roof record of class 0 (the roof's record with its header, story,
// layer, level and thickness) whose pivot line is its edge, directed so that the
// outline's inside lies to its left; part GUIDs are the same on every call and
// differ from the roof's and from each other. Parts are not in the database, and
// decomposing changes nothing, so it needs no command.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Api.hpp"
#include "RoofPlanes.hpp"

namespace SpHost {

namespace {

// Outline points closer than this are one point (no degenerate planes).
constexpr double kSamePoint = 1e-9;

// The first contour of the polygon without its closing repeat, counter-clockwise.
std::vector<API_Coord> OuterContour(const Polygon& poly) {
  std::vector<API_Coord> pts;
  if (poly.ContourCount() < 1) return pts;
  const Int32 end = poly.pends[1];
  if (end < 1 || size_t(end) >= poly.coords.size()) return pts;
  for (Int32 i = 1; i < end; ++i) {
    const API_Coord& c = poly.coords[size_t(i)];
    if (!pts.empty() && std::hypot(c.x - pts.back().x, c.y - pts.back().y) < kSamePoint) continue;
    pts.push_back(c);
  }
  while (pts.size() > 1 && std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) < kSamePoint)
    pts.pop_back();
  double twiceArea = 0.0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const API_Coord& a = pts[i];
    const API_Coord& b = pts[(i + 1) % pts.size()];
    twiceArea += a.x * b.y - b.x * a.y;
  }
  if (twiceArea < 0.0) std::reverse(pts.begin(), pts.end());
  return pts;
}

// The area centroid of a simple contour; the vertex mean when its area is zero.
API_Coord Centroid(const std::vector<API_Coord>& pts) {
  double a2 = 0.0, cx = 0.0, cy = 0.0, mx = 0.0, my = 0.0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const API_Coord& p = pts[i];
    const API_Coord& q = pts[(i + 1) % pts.size()];
    double cross = p.x * q.y - q.x * p.y;
    a2 += cross;
    cx += (p.x + q.x) * cross;
    cy += (p.y + q.y) * cross;
    mx += p.x;
    my += p.y;
  }
  if (std::fabs(a2) < kSamePoint) return {mx / double(pts.size()), my / double(pts.size())};
  return {cx / (3.0 * a2), cy / (3.0 * a2)};
}

// A GUID of part `index` of the roof: the roof's GUID with its node bytes mixed
// with the part number, so parts differ from the roof and from each other.
API_Guid PartGuid(const API_Guid& roof, Int32 index) {
  API_Guid g = roof;
  const UInt32 mix = 0x50415254u ^ UInt32(index + 1);  // "PART" ^ (index + 1)
  for (int b = 0; b < 4; ++b) g.node[2 + b] = UInt8(g.node[2 + b] ^ UInt8(mix >> (8 * b)));
  return g;
}

double EdgeSlope(const HostRoofPart& roof, size_t edge) {
  constexpr size_t kEdges = sizeof roof.edgeSlopes / sizeof roof.edgeSlopes[0];
  if (edge < kEdges && roof.edgeSlopes[edge] != 0.0) return roof.edgeSlopes[edge];
  return roof.mainSlope;
}

// A gable edge: its plane stands vertical (or beyond), so it never lies lowest.
bool IsGable(const HostRoofPart& roof, size_t edge) { return !(std::cos(EdgeSlope(roof, edge)) > 1e-9); }

// Every turn of the counter-clockwise contour is a left turn (or straight).
bool Convex(const std::vector<API_Coord>& pts) {
  for (size_t i = 0; i < pts.size(); ++i) {
    const API_Coord& a = pts[i];
    const API_Coord& b = pts[(i + 1) % pts.size()];
    const API_Coord& c = pts[(i + 2) % pts.size()];
    if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) < -kSamePoint) return false;
  }
  return true;
}

// The height of plane i above the eave at p: its slope's rise times p's distance
// inside its edge, as a x + b y + c.
struct Rise {
  double a = 0, b = 0, c = 0;
  double At(const API_Coord& p) const { return a * p.x + b * p.y + c; }
};

// The convex polygon's part where f <= 0.
std::vector<API_Coord> ClipBelow(const std::vector<API_Coord>& poly, const Rise& f) {
  std::vector<API_Coord> out;
  for (size_t i = 0; i < poly.size(); ++i) {
    const API_Coord& p = poly[i];
    const API_Coord& q = poly[(i + 1) % poly.size()];
    const double fp = f.At(p), fq = f.At(q);
    if (fp <= 0) out.push_back(p);
    if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
      const double t = fp / (fp - fq);
      out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
    }
  }
  return out;
}

// The parts of a convex outline: the region of each plane where it lies lowest (none
// for a gable edge); false when a plane keeps no area.
bool EnvelopeParts(const std::vector<API_Coord>& pts, const std::vector<API_Coord>& outline, const HostRoofPart& roof,
                   std::vector<std::vector<API_Coord>>& regions) {
  std::vector<Rise> rises;
  for (size_t i = 0; i < pts.size(); ++i) {
    const API_Coord& beg = pts[i];
    const API_Coord& end = pts[(i + 1) % pts.size()];
    const double len = std::hypot(end.x - beg.x, end.y - beg.y);
    if (len < kSamePoint) return false;
    if (IsGable(roof, i)) {
      rises.push_back({});
      continue;
    }
    const double k = std::tan(EdgeSlope(roof, i)) / len;
    // Inside lies to the left: distance (end - beg) x (p - beg) / len.
    rises.push_back(
        {-k * (end.y - beg.y), k * (end.x - beg.x), k * ((end.y - beg.y) * beg.x - (end.x - beg.x) * beg.y)});
  }
  regions.clear();
  for (size_t i = 0; i < pts.size(); ++i) {
    if (IsGable(roof, i)) {
      regions.emplace_back();
      continue;
    }
    std::vector<API_Coord> region = outline;
    for (size_t j = 0; j < pts.size() && region.size() >= 3; ++j)
      if (j != i && !IsGable(roof, j))
        region = ClipBelow(region, {rises[i].a - rises[j].a, rises[i].b - rises[j].b, rises[i].c - rises[j].c});
    std::vector<API_Coord> clean;
    for (const API_Coord& c : region)
      if (clean.empty() || std::hypot(c.x - clean.back().x, c.y - clean.back().y) >= kSamePoint) clean.push_back(c);
    while (clean.size() > 1 &&
           std::hypot(clean.front().x - clean.back().x, clean.front().y - clean.back().y) < kSamePoint)
      clean.pop_back();
    if (clean.size() < 3) return false;
    regions.push_back(std::move(clean));
  }
  return true;
}

// The contour with every edge moved outward (to the right of the counter-clockwise
// edge) by d, corners where neighbouring moved edges meet; parallel neighbours keep
// the moved end point. The contour itself when d is 0.
std::vector<API_Coord> Grown(const std::vector<API_Coord>& pts, double d) {
  if (d == 0.0 || pts.size() < 3) return pts;
  const size_t n = pts.size();
  std::vector<API_Coord> out(n);
  for (size_t i = 0; i < n; ++i) {
    const API_Coord& p = pts[(i + n - 1) % n];
    const API_Coord& q = pts[i];
    const API_Coord& r = pts[(i + 1) % n];
    const double l1 = std::hypot(q.x - p.x, q.y - p.y), l2 = std::hypot(r.x - q.x, r.y - q.y);
    const API_Coord n1{(q.y - p.y) / l1, -(q.x - p.x) / l1}, n2{(r.y - q.y) / l2, -(r.x - q.x) / l2};
    // The corner c with c . n1 = q . n1 + d and c . n2 = q . n2 + d.
    const double det = n1.x * n2.y - n1.y * n2.x;
    if (std::fabs(det) < 1e-12) {
      out[i] = {q.x + n1.x * d, q.y + n1.y * d};
      continue;
    }
    const double b1 = q.x * n1.x + q.y * n1.y + d, b2 = q.x * n2.x + q.y * n2.y + d;
    out[i] = {(b1 * n2.y - b2 * n1.y) / det, (n1.x * b2 - n2.x * b1) / det};
  }
  return out;
}

}  // namespace

Polygon RoofPlanOutline(const Element& roof) {
  if (roof.rec.roof().roofClass != 1 || roof.rec.roof().eavesOverhang == 0.0) return roof.memo().poly;
  const std::vector<API_Coord> pts = OuterContour(roof.memo().poly);
  if (pts.size() < 3) return roof.memo().poly;
  return Polygon::FromContours({Grown(pts, roof.rec.roof().eavesOverhang)});
}

bool RoofPlaneParts(const Element& roof, std::vector<RoofPlanePart>& parts) {
  parts.clear();
  const std::vector<API_Coord> pivots = OuterContour(roof.memo().poly);
  if (pivots.size() < 3) return false;
  for (size_t i = 0; i < pivots.size(); ++i) {
    const API_Coord& a = pivots[i];
    const API_Coord& b = pivots[(i + 1) % pivots.size()];
    if (std::hypot(b.x - a.x, b.y - a.y) < kSamePoint) return false;
  }
  // The planes rise from the pivot edges; their parts cover the grown outline.
  const std::vector<API_Coord> pts = Grown(pivots, roof.rec.roof().eavesOverhang);
  const API_Coord centre = Centroid(pts);
  std::vector<std::vector<API_Coord>> regions;
  const bool envelope = Convex(pivots) && EnvelopeParts(pivots, pts, roof.rec.roof(), regions);
  for (size_t i = 0; i < pts.size(); ++i) {
    if (IsGable(roof.rec.roof(), i)) continue;
    const API_Coord& beg = pivots[i];
    const API_Coord& end = pivots[(i + 1) % pivots.size()];

    RoofPlanePart part;
    part.rec = roof.rec.Full();
    part.rec.header.guid = PartGuid(roof.rec.header().guid, Int32(i));
    HostRoofPart& r = part.rec.roof;
    r.roofClass = 0;
    r.slopeAngle = EdgeSlope(roof.rec.roof(), i);
    r.baseLineBeg = beg;
    r.baseLineEnd = end;
    r.levelCount = 0;
    r.mainSlope = 0.0;
    r.risesRight = 0;  // each plane rises inward, to the left of its counter-clockwise edge
    std::memset(r.edgeSlopes, 0, sizeof r.edgeSlopes);
    part.outline = Polygon::FromContours(
        {envelope ? regions[i] : std::vector<API_Coord>{pts[i], pts[(i + 1) % pts.size()], centre}});
    parts.push_back(std::move(part));
  }
  return true;
}

GSErrCode Impl_HostElementDecompose(AddOn& a, const API_Guid* guid, API_ElementDecomposerInterface* decomposer) {
  if (guid == nullptr || decomposer == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  const Element* e = h.model.Find(*guid);
  if (e == nullptr) return h.history.Vanished(*guid) != nullptr ? APIERR_DELETED : APIERR_BADID;
  if (e->database != h.model.CurrentElementDatabase()) return APIERR_BADDATABASE;
  if (e->deleted) return APIERR_DELETED;
  // Only multi-plane roofs are made of parts.
  if (e->Type() != HostElemType::Roof || e->rec.roof().roofClass != 1) return APIERR_BADID;

  // Copies: the callback may call back into the host and change the model.
  const Int16 floor = e->rec.header().floorInd;
  std::vector<RoofPlanePart> parts;
  if (!RoofPlaneParts(*e, parts)) return APIERR_BADPOLY;

  for (size_t i = 0; i < parts.size(); ++i) {
    const RoofPlanePart& part = parts[i];
    Memo memo;
    memo.poly = part.outline;
    HostElementMemo hostMemo{};
    GSErrCode err = MemoToHost(memo, HostMemoMask::Polygon, hostMemo);
    if (err != NoError) {
      DisposeHostMemo(hostMemo);
      return err;
    }

    API_ElemPartId id{};
    id.main = Int32(i);
    id.floor = floor;
    try {
      err = decomposer->GeneratePartElement(part.rec.header.guid, id, part.rec, hostMemo);
    } catch (...) {
      DisposeHostMemo(hostMemo);
      throw;
    }
    DisposeHostMemo(hostMemo);
    if (err != NoError) return err;
  }
  return NoError;
}

}  // namespace SpHost
