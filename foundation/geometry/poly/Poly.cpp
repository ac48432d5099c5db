// CklgeoPoly: construction, copying and the building operations.
#include <cmath>
#include <cstring>

#include "GSRoot/RealMath.hpp"
#include "KlgeoPoly/Poly.hpp"

// Builds polygons as one flat vertex array, in which each vertex carries the edge that starts at
// it. The building methods append vertices and close contours, and the shape setters then call
// Finish, which adds the sentinel and has the host check the result. The descriptor points back at
// its polygon, so copies and moves must rebind it. This tolerance is shared by the geometry and is
// copied into a descriptor when that is updated.
double gKlgeoTolerance = 1e-5;

namespace {
// Room reserved for a new polygon: a rectangle and its sentinel.
constexpr size_t kReserve = 5;
constexpr double kPi = GS::Pi;
}  // namespace

CklgeoPoly::CklgeoPoly() {
  std::memset(&desc, 0, sizeof desc);
  vertices.reserve(kReserve);
}

CklgeoPoly::CklgeoPoly(const CklgeoPoly& other) : CklgeoPoly() { Assign(other); }

CklgeoPoly::CklgeoPoly(CklgeoPoly&& other) noexcept
    : err(other.err), hostErr(other.hostErr), vertices(std::move(other.vertices)), contourMark(other.contourMark),
      desc(other.desc) {
  // The host callbacks reach the vertices through owner, so the old address would lead them to the
  // emptied source.
  if (desc.owner != nullptr) desc.owner = this;
  other.Clear();
}

CklgeoPoly& CklgeoPoly::operator=(const CklgeoPoly& other) {
  Assign(other);
  return *this;
}

CklgeoPoly& CklgeoPoly::operator=(CklgeoPoly&& other) noexcept {
  if (this == &other) return *this;
  err = other.err;
  hostErr = other.hostErr;
  vertices = std::move(other.vertices);
  contourMark = other.contourMark;
  desc = other.desc;
  if (desc.owner != nullptr) desc.owner = this;
  other.Clear();
  return *this;
}

void CklgeoPoly::Clear() {
  err = 0;
  hostErr = 0;
  vertices.clear();
  contourMark = 0;
  std::memset(&desc, 0, sizeof desc);
}

void CklgeoPoly::AppendVertex(UInt8 status, double x, double y, double cx, double cy, double r, double fi1,
                              double fi2) {
  CklgeoVertex v;
  std::memset(&v, 0, sizeof v);
  // The first vertex after a closed contour starts a hole. The mark is 0 until a contour is
  // closed, so the outer contour gets no such flag.
  if (contourMark != 0 && size_t(contourMark) == vertices.size()) status |= PGEdgeHoleBegin;
  v.status = status;
  v.invlen = -1.0;
  v.x = x;
  v.y = y;
  v.cx = cx;
  v.cy = cy;
  v.r = r;
  v.fi1 = fi1;
  v.fi2 = fi2;
  vertices.push_back(v);
}

void CklgeoPoly::AddPoint(double x, double y) { AppendVertex(0, x, y, 0, 0, 0, 0, 0); }

void CklgeoPoly::AddArcVertex(double x, double y, double cx, double cy, double r, double fi1, double fi2,
                              bool cw) {
  AppendVertex(UInt8(PGEdgeArc | (cw ? PGEdgeClockwise : 0)), x, y, cx, cy, r, fi1, fi2);
}

// Splits sweeps of about pi or more into two equal arcs. From 0 to 3/2 pi counterclockwise, the
// middle is 3/4 pi and each arc sweeps 3/4 pi.
void CklgeoPoly::AddArc(double x, double y, double cx, double cy, double r, double fi1, double fi2, bool cw) {
  const double s = ArcSweep(fi1, fi2, cw);
  if (s > kPi - gKlgeoTolerance) {
    const double m = cw ? fi1 - s / 2 : fi1 + s / 2;
    AddArcVertex(x, y, cx, cy, r, fi1, m, cw);
    AddArcVertex(cx + r * std::cos(m), cy + r * std::sin(m), cx, cy, r, m, fi2, cw);
  } else {
    AddArcVertex(x, y, cx, cy, r, fi1, fi2, cw);
  }
}

void CklgeoPoly::CloseContour() {
  if (vertices.empty()) return;
  vertices.back().status |= PGEdgeContourEnd;
  contourMark = Int32(vertices.size());
}

double CklgeoPoly::ArcSweep(double fi1, double fi2, bool cw) {
  // Reduced angles within this of 2 pi count as 0.
  constexpr double kWrap = 1e-5;
  const double twoPi = GS::TwoPi;
  const double d = GS::ReduceAngle(fi1, kWrap), e = GS::ReduceAngle(fi2, kWrap);
  const double eps = gKlgeoTolerance;
  // Different angles that reduce to nearly the same one, such as 0 and 2 pi, mean a full circle.
  // Without this test, rounding could turn it into a sweep near 0.
  if (std::fabs(d - e) < eps && std::fabs(fi1 - fi2) > eps) return twoPi;
  if (cw) return d > e ? d - e : twoPi - e + d;
  // From 350 to 10 degrees, this gives 360 - 350 + 10 = 20 counterclockwise; the clockwise line
  // above gives 340.
  return d < e ? e - d : twoPi - d + e;
}

bool CklgeoPoly::SetRect(double x1, double y1, double x2, double y2) {
  // Clear also resets err, without which Finish would refuse at once.
  Clear();
  vertices.reserve(kReserve);
  AddPoint(x1, y1);
  AddPoint(x2, y1);
  AddPoint(x2, y2);
  AddPoint(x1, y2);
  CloseContour();
  return Finish();
}

bool CklgeoPoly::SetLineStrip(const CLine2D& line, double w) {
  Clear();
  vertices.reserve(kReserve);
  const double ox = w * line.dy * line.invLength, oy = -w * line.dx * line.invLength;
  // The offset lies right of the direction for a positive w and left for a negative one. The two
  // vertex orders keep the contour counterclockwise in both cases.
  if (w > 0) {
    AddPoint(line.x1, line.y1);
    AddPoint(line.x1 + ox, line.y1 + oy);
    AddPoint(line.x2 + ox, line.y2 + oy);
    AddPoint(line.x2, line.y2);
  } else {
    AddPoint(line.x1 + ox, line.y1 + oy);
    AddPoint(line.x1, line.y1);
    AddPoint(line.x2, line.y2);
    AddPoint(line.x2 + ox, line.y2 + oy);
  }
  CloseContour();
  return Finish();
}

bool CklgeoPoly::Assign(const CklgeoPoly& other) {
  // Clear would otherwise empty the source before it is copied.
  if (this == &other) return true;
  Clear();
  err = other.err;
  vertices = other.vertices;
  contourMark = other.contourMark;
  desc = other.desc;
  desc.owner = this;
  return true;
}

// The target must be another polygon, as it is cleared before this one is read.
bool CklgeoPoly::CopyOuterContour(CklgeoPoly& target) const {
  target.Clear();
  if (vertices.empty()) {
    target.err = KLGEO_ERR_NOVERTICES;
    return false;
  }
  for (const CklgeoVertex& v : vertices) {
    target.vertices.push_back(v);
    target.vertices.back().invlen = -1.0;
    if (v.status & PGEdgeContourEnd) break;
  }
  return target.Finish();
}
