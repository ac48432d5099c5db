// The placing of ID labels on a plan (PlanLabels.hpp).
//
// A part's axis is the direction of least width of its look: among the directions
// of the look's edges, the one across which its points spread least (for a convex
// outline, such as a plank's, the narrowest side of the smallest enclosing strip
// lies along one of its edges). Its length is the spread along that direction. A
// label's box is its text's rough extent, length by height, centred on the part;
// two boxes overlap when no side of either separates them.
#include "PlanLabels.hpp"

#include <algorithm>
#include <cmath>

#include "GSRoot/RealMath.hpp"

namespace svg {

namespace {

// Room kept between a label and its part's ends, and between two labels: a quarter
// of the text height, so that neighbouring labels read as two.
constexpr double kGapPerHeight = 0.25;
// An edge shorter than this (model units) gives no direction.
constexpr double kShortestEdge = 1e-9;
// An axis turned this little past a quarter turn still counts as a quarter turn, so
// that a part drawn north-south reads from below whichever end it was drawn from.
constexpr double kQuarterTurnSlack = 1e-9;

struct Vec {
  double x = 0, y = 0;
};

double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y; }

// The points and the edges of the look's lines, polylines and outlines.
struct LookPoints {
  std::vector<Vec> points;
  std::vector<Vec> edges;  // unit directions
};

void AddRun(LookPoints& out, const std::vector<API_Coord>& coords, std::size_t first, std::size_t last, bool closed) {
  const std::size_t start = out.points.size();
  for (std::size_t i = first; i <= last && i < coords.size(); ++i) {
    if (!std::isfinite(coords[i].x) || !std::isfinite(coords[i].y)) continue;
    out.points.push_back({coords[i].x, coords[i].y});
  }
  const std::size_t n = out.points.size() - start;
  for (std::size_t i = 0; n >= 2 && i + (closed ? 0 : 1) < n; ++i) {
    const Vec& a = out.points[start + i];
    const Vec& b = out.points[start + (i + 1) % n];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length > kShortestEdge) out.edges.push_back({(b.x - a.x) / length, (b.y - a.y) / length});
  }
}

void AddPolygon(LookPoints& out, const SpHost::Primitive& p) {
  // Contours count their points from 1, each closed by a repeat of its first.
  for (std::size_t c = 1; c < p.pends.size(); ++c) {
    const Int32 first = p.pends[c - 1] + 1, last = p.pends[c];
    if (first < 1 || last <= first || std::size_t(last) >= p.coords.size()) break;
    AddRun(out, p.coords, std::size_t(first), std::size_t(last), true);
  }
}

// The pieces of the look a label may stand on: each outline (a part drawn in
// pieces, a sill broken by a doorway, has one per piece; the lines drawn on a
// part lie inside its outline), or the lines and polylines of a look without one.
std::vector<LookPoints> PiecesOf(const std::vector<SpHost::Primitive>& prims) {
  std::vector<LookPoints> pieces;
  for (const SpHost::Primitive& p : prims)
    if (p.rec.header.typeID == HostPrimKind::Polygon) AddPolygon(pieces.emplace_back(), p);
  if (!pieces.empty()) return pieces;
  LookPoints lines;
  for (const SpHost::Primitive& p : prims) {
    if (p.rec.header.typeID == HostPrimKind::Line) AddRun(lines, {p.rec.line.c1, p.rec.line.c2}, 0, 1, false);
    if (p.rec.header.typeID == HostPrimKind::PolyLine && !p.coords.empty())
      AddRun(lines, p.coords, 0, p.coords.size() - 1, false);
  }
  return {lines};
}

// The part's axis: its direction, the middle of its extent, its length.
struct Axis {
  Vec along;
  Vec middle;
  double length = 0;
};

// The axis of a piece: the direction of its edges across which it is narrowest.
bool AxisOfPiece(const LookPoints& look, Axis& axis) {
  double narrowest = 0;
  bool any = false;
  for (const Vec& d : look.edges) {
    const Vec n{-d.y, d.x};
    double a0 = 0, a1 = 0, n0 = 0, n1 = 0;
    for (std::size_t i = 0; i < look.points.size(); ++i) {
      const double a = Dot(look.points[i], d), c = Dot(look.points[i], n);
      a0 = i == 0 ? a : std::min(a0, a), a1 = i == 0 ? a : std::max(a1, a);
      n0 = i == 0 ? c : std::min(n0, c), n1 = i == 0 ? c : std::max(n1, c);
    }
    if (any && n1 - n0 >= narrowest) continue;
    any = true;
    narrowest = n1 - n0;
    axis.along = d;
    axis.length = a1 - a0;
    const double a = (a0 + a1) / 2, c = (n0 + n1) / 2;
    axis.middle = {d.x * a + n.x * c, d.y * a + n.y * c};
  }
  return any;
}

// The part's axis: that of its longest piece, so that its label stands on the part.
bool AxisOf(const std::vector<SpHost::Primitive>& prims, Axis& axis) {
  bool any = false;
  for (const LookPoints& piece : PiecesOf(prims)) {
    Axis candidate;
    if (!AxisOfPiece(piece, candidate) || (any && candidate.length <= axis.length)) continue;
    axis = candidate;
    any = true;
  }
  return any;
}

// The angle of a direction written so that it reads left to right or upwards.
double Readable(const Vec& d) {
  double angle = std::atan2(d.y, d.x);
  if (angle > GS::Pi / 2 + kQuarterTurnSlack) angle -= GS::Pi;
  if (angle <= -GS::Pi / 2 + kQuarterTurnSlack) angle += GS::Pi;
  return angle;
}

// A label's box: its centre, its unit axes and its half sizes along them.
struct Box {
  Vec centre, u, v;
  double halfU = 0, halfV = 0;

  // Half the box's extent along a unit direction.
  double Reach(const Vec& d) const { return halfU * std::fabs(Dot(u, d)) + halfV * std::fabs(Dot(v, d)); }
};

bool Overlap(const Box& a, const Box& b) {
  const Vec between{b.centre.x - a.centre.x, b.centre.y - a.centre.y};
  for (const Vec& d : {a.u, a.v, b.u, b.v})
    if (std::fabs(Dot(between, d)) >= a.Reach(d) + b.Reach(d)) return false;
  return true;
}

}  // namespace

std::vector<PlacedLabel> PlaceLabels(const std::vector<LabelRequest>& requests, double height) {
  const double gap = kGapPerHeight * height;
  struct Candidate {
    const LabelRequest* request;
    Axis axis;
    double textLength;
  };
  std::vector<Candidate> fitting;
  for (const LabelRequest& r : requests) {
    if (r.prims == nullptr || r.text.empty()) continue;
    Candidate c{&r, {}, kLabelCharWidth * height * static_cast<double>(r.text.size())};
    if (!AxisOf(*r.prims, c.axis) || c.axis.length < c.textLength + 2 * gap) continue;
    fitting.push_back(c);
  }
  std::stable_sort(fitting.begin(), fitting.end(),
                   [](const Candidate& a, const Candidate& b) { return a.axis.length > b.axis.length; });
  std::vector<PlacedLabel> placed;
  std::vector<Box> taken;
  for (const Candidate& c : fitting) {
    const double angle = Readable(c.axis.along);
    const Vec u{std::cos(angle), std::sin(angle)}, v{-u.y, u.x};
    // Each box reaches half a gap beyond its text, so two placed ones keep a gap.
    const Box box{c.axis.middle, u, v, (c.textLength + gap) / 2, (height + gap) / 2};
    if (std::any_of(taken.begin(), taken.end(), [&](const Box& t) { return Overlap(t, box); })) continue;
    taken.push_back(box);
    // The text stands on its base line: half its height below the part's middle.
    const Point at{c.axis.middle.x - v.x * height / 2, c.axis.middle.y - v.y * height / 2};
    placed.push_back({c.request->text, at, angle});
  }
  return placed;
}

}  // namespace svg
