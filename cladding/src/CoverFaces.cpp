// Faces: their plane and settings, the kind names of their lines, the transform of a
// face into another face's coordinates and the joining of neighbouring faces.
#include <algorithm>
#include <cmath>

#include "Cladding/CoverLines.hpp"
#include "CoverGeom.hpp"
#include "KlHost/AcadException.hpp"

using namespace covergeom;

namespace {

constexpr GSErrCode kGeneralError = GSErrCode(0x81060001);

double Dot3(const double* a, const Vec3D& b) { return a[0] * b.x + a[1] * b.y + a[2] * b.z; }

// The length of segment p-q inside the convex quadrilateral (inclusive).
double LengthInside(const Pt (&quad)[4], const Pt& p, const Pt& q) {
  // Clips the segment p + t (q - p), t from 0 to 1, against the four edges in turn. Twice the
  // signed area tells which way round the corners run, so either winding works; a collapsed
  // quadrilateral gives 0.
  double area = 0;
  for (int i = 0; i < 4; ++i) {
    const Pt& a = quad[i];
    const Pt& b = quad[(i + 1) % 4];
    area += a.x * b.y - b.x * a.y;
  }
  if (std::fabs(area) < 1e-12) return 0;
  const double sign = area > 0 ? 1.0 : -1.0;
  double t0 = 0, t1 = 1;
  const double dx = q.x - p.x, dy = q.y - p.y;
  for (int i = 0; i < 4; ++i) {
    const Pt& a = quad[i];
    const Pt& b = quad[(i + 1) % 4];
    // Inside: the cross of the edge and (point - a) has the area's sign.
    const double ex = b.x - a.x, ey = b.y - a.y;
    // f0 is the edge test at p and fd its change from p to q; both are positive towards the
    // inside.
    const double f0 = sign * (ex * (p.y - a.y) - ey * (p.x - a.x));
    const double fd = sign * (ex * dy - ey * dx);
    constexpr double kEps = 1e-9;
    // A segment parallel to the edge is either wholly outside it or not limited by it.
    if (std::fabs(fd) < 1e-15) {
      if (f0 < -kEps) return 0;
      continue;
    }
    // Rising values mean the segment enters here and raise t0; falling ones mean it leaves and
    // lower t1. For the unit square and the segment (-1, 0.5) to (1, 0.5), the left edge gives t0
    // = 0.5, t1 stays 1, and the length is 0.5 * 2 = 1.
    const double t = (-kEps - f0) / fd;
    if (fd > 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return 0;
  }
  return (t1 - t0) * std::hypot(dx, dy);
}

}  // namespace

// Projects the offset from the origin on the two face axes. Any distance along the normal is
// dropped, and the results are true lengths only while the axes have unit length.
void CFrameCoverPlane::ToFace(const Vec3D& p, double& u, double& v) const {
  const Vec3D d = p - Origin();
  u = Dot3(x, d);
  v = Dot3(y, d);
}

CPlanePoly CFrameCoverPlane::ToPlanePoly() const {
  CPlanePoly poly;
  poly.SetRect(PlaneEq{a, b, c, d}, XAxis(), YAxis(), Origin(), 1.0, 1.0);
  return poly;
}

void CFrameCoverLines::SetFace(const CFrameCoverPlane& facePlane, double jambDepth, const CFrameCoverSide& sideRecord) {
  plane = facePlane;
  side = sideRecord;
  // A negative depth moves the plane out along its normal instead of giving the lines a jamb. With
  // normal (0, 0, 1), origin z 3, d -3 and depth -0.02, the origin goes to z 3.02 and d to -3.02,
  // so the origin still satisfies the plane equation.
  if (jambDepth < 0) {
    // The normal is read as an array starting at a, so a, b and c must stay adjacent and in this
    // order.
    for (int k = 0; k < 3; ++k) plane.origin[k] -= jambDepth * (&plane.a)[k];
    plane.d += jambDepth;
    jambDepth = 0;
  }
  for (CFrameCoverLine& l : geo.lines) l.jamb = jambDepth;
}

// Leaves out active, opening and combined; a caller that needs them must set them itself, as
// TransformTo does for the first two.
void CFrameCoverLines::CopyFrom(const CFrameCoverLines& other) {
  geo = other.geo;
  openings = other.openings;
  plane = other.plane;
  side = other.side;
  groupGuid = other.groupGuid;
}

// Sweeps the line in direction (a, b) up to a frame around all lines and looks for another line
// inside the swept quadrilateral.
bool CFrameCoverLines::HasLineToward(const CFrameCoverLine& line, double a, double b) const {
  CGeo own;
  own.lines = geo.lines;
  const CFrameCoverBox box = own.GetBox();
  // The margin of 1 puts every line end strictly inside the frame, so a ray from it meets an edge
  // ahead.
  const double x0 = box.xmin - 1, y0 = box.ymin - 1, x1 = box.xmax + 1, y1 = box.ymax + 1;
  // Bottom, right, top, left.
  const Pt edges[4][2] = {{{x0, y0}, {x1, y0}}, {{x1, y0}, {x1, y1}}, {{x1, y1}, {x0, y1}}, {{x0, y1}, {x0, y0}}};
  auto hit = [&](const Pt& from, Pt& out) {
    for (const auto& e : edges) {
      const double ex = e[1].x - e[0].x, ey = e[1].y - e[0].y;
      const double denom = a * ey - b * ex;
      if (std::fabs(denom) < 1e-12) continue;
      // from + t (a, b) = e0 + s e
      const double wx = e[0].x - from.x, wy = e[0].y - from.y;
      const double t = (wx * ey - wy * ex) / denom;
      // Only hits ahead of the start count; the frame edge behind it is passed over.
      if (!(t > 0)) continue;
      const Pt p{from.x + a * t, from.y + b * t};
      // The tolerance accepts a ray that meets the frame at a corner, where rounding could put it
      // just beyond both edges.
      constexpr double kTol = 0.0005;
      if (p.x < std::min(e[0].x, e[1].x) - kTol || p.x > std::max(e[0].x, e[1].x) + kTol ||
          p.y < std::min(e[0].y, e[1].y) - kTol || p.y > std::max(e[0].y, e[1].y) + kTol)
        continue;
      out = p;
      return true;
    }
    return false;
  };
  Pt hs, he;
  if (!hit({line.x1, line.y1}, hs) || !hit({line.x2, line.y2}, he)) return false;
  // The corners run round the outline without crossing, as LengthInside needs. A line parallel to
  // the direction gives zero area, so nothing is found.
  const Pt quad[4] = {hs, he, {line.x2, line.y2}, {line.x1, line.y1}};
  const double need = std::min(0.05, line.Length() / 2);
  for (const CFrameCoverLine& other : geo.lines) {
    // The coordinates are compared as well as the address, because the caller may pass a copy of a
    // stored line.
    if (&other == &line || (other.x1 == line.x1 && other.y1 == line.y1 && other.x2 == line.x2 && other.y2 == line.y2))
      continue;
    if (LengthInside(quad, {other.x1, other.y1}, {other.x2, other.y2}) > need) return true;
  }
  return false;
}

// Names a line by its slope and by where other lines lie. In a plain rectangle the head has
// nothing above and is "horizontaltop", the sill has only the head above and is "horizontalbot",
// and each side has a neighbour on one side only and is "vertical".
std::string CFrameCoverLines::GetLineKindName(const CFrameCoverLine& line) const {
  if (line.IsCombined()) return line.setType.empty() ? "narrow" : line.setType;
  const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
  if (std::fabs(dx) < 0.001)
    return HasLineToward(line, 1, 0) && HasLineToward(line, -1, 0) ? "verticalmid" : "vertical";
  const bool flat = std::fabs(dy) < 0.001;
  const bool above = HasLineToward(line, 0, 1);
  if (!above) return flat ? "horizontaltop" : "inclinedtop";
  if (HasLineToward(line, 0, -1)) return flat ? "horizontal" : "inclined";
  return flat ? "horizontalbot" : "inclinedbot";
}

// --- transform and combine -----------------------------------------------------------

const CFrameCoverLines* CFrameCoverLinesEx::TransformTo(CFrameCoverLines& face, const CFrameCoverPlane& target) {
  // Gives the face in the target's coordinates: the face itself when the frames agree, a converted
  // copy when they differ, and null when plane or axis direction does not fit. source keeps the
  // original in each case, so that CombineCoverFaces can switch that off rather than the copy.
  source = &face;
  use = nullptr;
  const CFrameCoverPlane& k = face.plane;
  // The same plane with the same normal (tolerance 0.001).
  if (std::fabs(k.a - target.a) + std::fabs(k.b - target.b) + std::fabs(k.c - target.c) >= 0.001 ||
      std::fabs(k.d - target.d) >= 0.001)
    return nullptr;
  // Only x axes that are equal or exactly reversed are accepted; a face turned by any other angle
  // in the same plane is refused.
  double same = 0, opposite = 0;
  for (int i = 0; i < 3; ++i) {
    same += std::fabs(k.x[i] - target.x[i]);
    opposite += std::fabs(k.x[i] + target.x[i]);
  }
  if (!(same < 2e-5) && !(opposite < 2e-5)) return nullptr;
  if (same < 2e-5 && (k.Origin() - target.Origin()).Length() < 5e-4) {
    use = &face;
    return use;
  }
  // Goes through world coordinates. With equal axes and a face origin 2 further along the target's
  // x, u = 0.5 becomes 2.5.
  auto map = [&](double u, double v, double& ou, double& ov) { target.ToFace(k.ToWorld(u, v), ou, ov); };
  copy.CopyFrom(face);
  copy.active = face.active;
  copy.opening = face.opening;
  for (std::vector<CFrameCoverLine>* list : {&copy.geo.lines, &copy.geo.linesBefore})
    for (CFrameCoverLine& l : *list) {
      // map takes u and v by value, so it may write to the very fields they came from.
      map(l.x1, l.y1, l.x1, l.y1);
      map(l.x2, l.y2, l.x2, l.y2);
    }
  CklgeoPolyList mapped;
  for (const CklgeoPoly& p : face.geo.polys) {
    std::vector<Seg2D> segs;
    std::vector<int> contours;
    p.GetEdgeSegments(segs, true, true, &contours, nullptr, false);
    CklgeoPoly out;
    for (std::size_t i = 0; i < segs.size(); ++i) {
      // Each segment gives only its start point, since its end is the start of the next; a contour
      // is closed when the contour number changes or the segments run out.
      double u = 0, v = 0;
      map(segs[i].x1, segs[i].y1, u, v);
      out.AddPoint(u, v);
      if (i + 1 == segs.size() || contours[i + 1] != contours[i]) out.CloseContour();
    }
    if (!out.Finish()) kl::ThrowAcadException(kGeneralError, "CFrameCoverLinesEx::TransformTo, poly transform");
    mapped.push_back(out);
  }
  copy.geo.polys = mapped;
  // The commas keep all three assignments inside the loop.
  for (int i = 0; i < 3; ++i) copy.plane.origin[i] = target.origin[i], copy.plane.x[i] = target.x[i],
                              copy.plane.y[i] = target.y[i];
  copy.plane.wall = target.wall;
  copy.plane.a = target.a, copy.plane.b = target.b, copy.plane.c = target.c, copy.plane.d = target.d;
  // The coordinates have changed, so a box from the old ones must not reach the overlap test in
  // CombineCoverFaces.
  copy.geo.ClearBox();
  copy.opening = API_Guid{};
  use = &copy;
  return use;
}

// Each active face takes in later faces that fit it, over two passes that differ in the value
// given to Combine. The list is a copy but the faces are shared, so the caller's face objects
// change too; those taken in become inactive and are left out of the result.
void CombineCoverFaces(std::vector<CFrameCoverFacePtr>& out, std::vector<CFrameCoverFacePtr> in,
                       const std::function<void(const std::string& typeId, CFrameCoverCombineRules&)>& typeRules,
                       const std::function<void(const char*)>& log) {
  // The order decides which face absorbs which, so sorting by opening GUID removes the effect of
  // the order in which openings came in; faces of one opening keep theirs.
  std::stable_sort(in.begin(), in.end(), [](const CFrameCoverFacePtr& a, const CFrameCoverFacePtr& b) {
    return kl::GuidLess()(a->opening, b->opening);
  });
  for (int pass : {1, 0}) {
    for (std::size_t vi = 0; vi < in.size(); ++vi) {
      CFrameCoverLines& v = *in[vi];
      if (!v.active) continue;
      // The list begins with the face's own geometry, and the test stops the second pass from
      // adding it again.
      if (v.combined.empty()) v.combined.push_back(std::make_shared<CFrameCoverLines::CGeo>(v.geo));
      CFrameCoverCombineRules rules;
      const std::string type = v.side.TypeId();
      if (typeRules) typeRules(type, rules);
      const double dmax = rules.maxAll;
      // The candidates: later faces of the type in V's plane, in V's coordinates.
      std::vector<std::unique_ptr<CFrameCoverLinesEx>> candidates;
      for (std::size_t ki = vi + 1; ki < in.size(); ++ki) {
        CFrameCoverLines& k = *in[ki];
        if (!k.active || k.side.TypeId() != type || !(k.groupGuid == v.groupGuid)) continue;
        // use may point at the copy inside this object, so the object must keep its address while
        // the vector grows; hence the heap.
        auto ex = std::make_unique<CFrameCoverLinesEx>();
        if (ex->TransformTo(k, v.plane) != nullptr) candidates.push_back(std::move(ex));
      }
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        CFrameCoverLinesEx& cand = *candidates[c];
        if (!cand.source->active) continue;
        CFrameCoverLines& use = const_cast<CFrameCoverLines&>(*cand.use);
        const CFrameCoverBox vb = v.geo.GetBox();
        const CFrameCoverBox kb = use.geo.GetBox();
        // A cheap test on boxes widened by the reach. If V ends at x = 1 and the candidate starts
        // at 1.3, a reach of 0.5 lets it through and 0.2 does not.
        if (!(vb.xmin - dmax <= kb.xmax && vb.ymin - dmax <= kb.ymax && kb.xmin <= vb.xmax + dmax &&
              kb.ymin <= vb.ymax + dmax))
          continue;
        // The candidate's geometry as it was, for the line groups' own combine.
        auto before = std::make_shared<CFrameCoverLines::CGeo>(use.geo);
        if (!v.geo.Combine(use.geo, rules, pass, true, log)) continue;
        v.combined.push_back(before);
        for (const API_Guid& g : cand.source->openings) v.openings.insert(g);
        cand.source->active = false;
        // The loop's increment wraps this to 0. V has grown, so a candidate refused before may now
        // be near enough; each restart follows a face made inactive, so the scan ends.
        c = std::size_t(-1);  // the scan starts again
      }
    }
  }
  out.clear();
  for (const CFrameCoverFacePtr& f : in)
    if (f->active) out.push_back(f);
}
