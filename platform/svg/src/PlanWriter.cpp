// The plan of a story drawn with the canvas. A wall is drawn as its solid pieces between
// the gaps of its openings (gaps clamped to the wall and merged where they overlap), so
// a gap is really empty in the picture; each opening then draws its own jambs, glass or
// door leaf and swing into the gap.
#include <algorithm>
#include <cmath>
#include <utility>

#include "SpSvg/Plan.hpp"

namespace svg {

namespace {

// A wall or gap shorter than this (model units) is not drawn: it would be a hairline.
constexpr double kMinLength = 1e-6;

const Style kWallStyle{"#000000", "#9a9a9a", 0.02, "", 1.0};
const Style kThin{"#000000", "none", 0.01, "", 1.0};
const Style kGlass{"#1f5fbf", "none", 0.01, "", 1.0};
const Style kSwing{"#000000", "none", 0.005, "0.05 0.03", 1.0};
const Style kSlab{"#5a4a2a", "#d8c8a8", 0.015, "", 0.6};
const Style kRoof{"#8a2a1a", "#c87a5a", 0.015, "0.2 0.08", 0.35};
const Style kObject{"#2a5a2a", "#b8d8b8", 0.01, "", 0.8};
const Style kFill{"#404040", "#cccccc", 0.005, "", 0.5};
const Style kTextStyle{"", "#000000", 0.0, "", 1.0};

Point Add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point Scale(Point a, double k) { return {a.x * k, a.y * k}; }

struct WallFrame {
  Point begin;
  Point u;  // unit direction begin -> end
  Point n;  // unit left normal
  double length = 0.0;
  double leftFace = 0.0, rightFace = 0.0;  // signed distances of the faces along n

  Point At(double along, double across) const { return Add(begin, Add(Scale(u, along), Scale(n, across))); }
};

WallFrame FrameOf(const PlanWall& wall) {
  WallFrame f;
  f.begin = wall.begin;
  const double dx = wall.end.x - wall.begin.x, dy = wall.end.y - wall.begin.y;
  f.length = std::hypot(dx, dy);
  if (f.length > 0.0) f.u = {dx / f.length, dy / f.length};
  f.n = {-f.u.y, f.u.x};
  const double half = std::fabs(wall.thickness) / 2.0;
  f.leftFace = wall.offset + half;
  f.rightFace = wall.offset - half;
  return f;
}

std::pair<double, double> GapOf(const PlanOpening& o, double length) {
  const double half = std::fabs(o.width) / 2.0;
  return {std::clamp(o.position - half, 0.0, length), std::clamp(o.position + half, 0.0, length)};
}

Contour Band(const WallFrame& f, double s0, double s1) {
  return {f.At(s0, f.rightFace), f.At(s1, f.rightFace), f.At(s1, f.leftFace), f.At(s0, f.leftFace)};
}

void DrawOpening(Canvas& c, const WallFrame& f, const PlanOpening& o) {
  const auto [s0, s1] = GapOf(o, f.length);
  const bool door = o.kind == OpeningKind::Door;
  c.BeginGroup({door ? "opening door" : "opening window", o.id});
  if (s1 - s0 > kMinLength) {
    c.Line(f.At(s0, f.rightFace), f.At(s0, f.leftFace), kThin, {"jamb", ""});
    c.Line(f.At(s1, f.rightFace), f.At(s1, f.leftFace), kThin, {"jamb", ""});
    const double middle = (f.leftFace + f.rightFace) / 2.0;
    if (!door) {
      c.Line(f.At(s0, middle), f.At(s1, middle), kGlass, {"glass", ""});
    } else {
      const double width = s1 - s0;
      const double face = o.opensLeft ? f.leftFace : f.rightFace;
      const Point hinge = f.At(o.hingeAtEnd ? s1 : s0, face);
      const Point leafDir = Scale(f.n, o.opensLeft ? 1.0 : -1.0);
      const Point jambDir = Scale(f.u, o.hingeAtEnd ? -1.0 : 1.0);
      c.Line(hinge, Add(hinge, Scale(leafDir, width)), kThin, {"leaf", ""});
      const double a0 = std::atan2(leafDir.y, leafDir.x);
      const double a1 = std::atan2(jambDir.y, jambDir.x);
      const bool ccw = leafDir.x * jambDir.y - leafDir.y * jambDir.x > 0.0;
      c.Arc(hinge, width, a0, a1, ccw, kSwing, {"swing", ""});
    }
  }
  c.EndGroup();
}

void DrawWall(Canvas& c, const PlanWall& wall) {
  const WallFrame f = FrameOf(wall);
  if (f.length < kMinLength) return;
  std::vector<std::pair<double, double>> gaps;
  for (const PlanOpening& o : wall.openings) {
    const auto gap = GapOf(o, f.length);
    if (gap.second - gap.first > kMinLength) gaps.push_back(gap);
  }
  std::sort(gaps.begin(), gaps.end());
  c.BeginGroup({"wall", wall.id});
  double from = 0.0;
  for (const auto& [g0, g1] : gaps) {
    if (g0 - from > kMinLength) c.Polygon({Band(f, from, g0)}, kWallStyle, {"wall-part", ""});
    from = std::max(from, g1);
  }
  if (f.length - from > kMinLength) c.Polygon({Band(f, from, f.length)}, kWallStyle, {"wall-part", ""});
  for (const PlanOpening& o : wall.openings) DrawOpening(c, f, o);
  c.EndGroup();
}

void DrawObject(Canvas& c, const PlanObject& o) {
  const Point u{std::cos(o.angle), std::sin(o.angle)};
  const Point v{-u.y, u.x};
  const Point a = o.origin;
  const Point b = Add(a, Scale(u, o.sizeA));
  const Point d = Add(a, Scale(v, o.sizeB));
  const Point cc = Add(b, Scale(v, o.sizeB));
  if (o.name.empty()) {
    c.Polyline({a, b, cc, d}, true, kObject, {"object", o.id});
    return;
  }
  c.BeginGroup({"object", o.id});
  c.Polyline({a, b, cc, d}, true, kObject);
  const Point centre = Scale(Add(a, cc), 0.5);
  const double height = std::clamp(std::min(std::fabs(o.sizeA), std::fabs(o.sizeB)) / 4.0, 0.05, 0.2);
  c.Text(centre, o.name, height, o.angle, TextAnchor::Middle, kTextStyle);
  c.EndGroup();
}

}  // namespace

bool PlanStory::Empty() const {
  return walls.empty() && slabs.empty() && roofs.empty() && fills.empty() && objects.empty() && lines.empty() &&
         arcs.empty() && polylines.empty() && texts.empty() && drawings.empty() && groups.empty();
}

namespace {

void DrawContent(Canvas& c, const PlanStory& story) {
  for (const PlanArea& a : story.fills) c.Polygon(a.contours, kFill, {"fill", a.id});
  for (const PlanArea& a : story.slabs) c.Polygon(a.contours, kSlab, {"slab", a.id});
  for (const PlanArea& a : story.roofs) c.Polygon(a.contours, kRoof, {"roof", a.id});
  for (const PlanWall& w : story.walls) DrawWall(c, w);
  for (const PlanObject& o : story.objects) DrawObject(c, o);
  for (const PlanLine& l : story.lines) c.Line(l.a, l.b, kThin, {"line", l.id});
  for (const PlanArc& a : story.arcs) c.Arc(a.centre, a.radius, a.begAngle, a.endAngle, true, kThin, {"arc", a.id});
  for (const PlanPolyline& p : story.polylines) c.Polyline(p.points, p.closed, kThin, {"polyline", p.id});
  for (const PlanText& t : story.texts)
    c.Text(t.at, t.text, t.height, t.angle, TextAnchor::Start, kTextStyle, {"text", t.id});
  for (const PlanDrawing& d : story.drawings) {
    c.BeginGroup({"drawing", d.id});
    DrawContent(c, d.content);
    c.EndGroup();
  }
  for (const PlanGroup& g : story.groups) {
    c.BeginGroup({"group", g.id});
    DrawContent(c, g.members);
    c.EndGroup();
  }
}

}  // namespace

void DrawPlan(Canvas& c, const PlanStory& story) {
  c.BeginGroup({"story", ""});
  DrawContent(c, story);
  c.EndGroup();
}

std::string PlanToSvg(const PlanStory& story) {
  Canvas canvas;
  DrawPlan(canvas, story);
  return canvas.ToString();
}

}  // namespace svg
