// The plan of a story drawn with the canvas: each element's primitives as shapes in
// the style of its kind. Arcs of outlines and ellipses become chords (bounded in
// number whatever their angles say); circular arcs are written as arcs.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/RealMath.hpp"
#include "PlanLabels.hpp"
#include "SpHost/ArcChords.hpp"
#include "SpHost/FillKinds.hpp"
#include "SpSvg/NumberFormat.hpp"
#include "SpSvg/Plan.hpp"

namespace svg {

namespace {

constexpr double kPi = GS::Pi;
// Outline arcs and ellipses get a chord at least every this many radians (about 11 degrees).
constexpr double kArcStep = kPi / 16.0;
// Picture size of a point (a hotspot), model units at the default scale.
constexpr double kPointRadius = 0.03;
// Height of an object's ID label on paper: 2.5 mm.
constexpr double kLabelPaperHeight = 0.0025;
// Room around a plan picture, model units.
constexpr double kPlanMargin = 0.5;

// A story's scale, the default one for a scale that is none (not above 0).
double UsableScale(double scale) { return scale > 0.0 && std::isfinite(scale) ? scale : kPlanScale; }

const Style kThin{"#000000", "none", 0.01, "", 1.0};
const Style kNone{"", "none", 0.0, "", 1.0};
const Style kSwing{"#000000", "none", 0.005, "0.05 0.03", 1.0};
const Style kTextStyle{"", "#000000", 0.0, "", 1.0};

// What follows from the plan's scale: the factor on every line width, dash and point
// (1 at the default scale, so that the paper shows the same pens at any scale), and
// the ID labels' height in model units.
struct Sheet {
  explicit Sheet(double scale) : scale(scale), factor(scale / kPlanScale), labelHeight(kLabelPaperHeight * scale) {}
  double scale;
  double factor;
  double labelHeight;

  Style Scaled(Style style) const {
    if (factor == 1.0) return style;
    style.strokeWidth *= factor;
    if (!style.dash.empty()) {
      std::istringstream in(style.dash);
      std::string dash;
      for (double length = 0; in >> length;) dash += (dash.empty() ? "" : " ") + FormatNumber(length * factor);
      style.dash = dash;
    }
    return style;
  }
  // An ID label is black on a white halo a fifth of its height wide, so that it reads
  // over any fill and line beneath it.
  Style Label() const { return Style{"#ffffff", "#000000", 0.2 * labelHeight, "", 1.0}; }
};

// How a kind's shapes look: lines and arcs, unfilled polygons (outlines), filled
// polygons (cut and hatch fills); with ownFill a filled polygon whose fill the model
// has is painted as that fill says (a fill element's), else as `filled`.
struct KindStyle {
  Style line = kThin;
  Style outline = kThin;
  Style filled{"none", "#cccccc", 0.0, "", 1.0};
  bool ownFill = false;
};

const KindStyle& StyleAtDefaultScale(const std::string& cls) {
  static const std::map<std::string, KindStyle> styles = {
      {"wall", {kThin, {"#000000", "none", 0.02, "", 1.0}, {"none", "#9a9a9a", 0.0, "", 1.0}}},
      {"column", {kThin, {"#000000", "none", 0.02, "", 1.0}, {"none", "#7a7a7a", 0.0, "", 1.0}}},
      {"beam", {kThin, {"#404040", "none", 0.01, "0.1 0.05", 1.0}, {}}},
      {"opening window", {{"#1f5fbf", "none", 0.01, "", 1.0}, kThin, {}}},
      {"opening door", {kThin, kThin, {}}},
      {"slab", {kThin, {"#5a4a2a", "#d8c8a8", 0.015, "", 0.6}, {}}},
      {"roof", {{"#8a2a1a", "none", 0.01, "", 1.0}, {"#8a2a1a", "#c87a5a", 0.015, "0.2 0.08", 0.35}, {}}},
      {"zone", {kThin, {"#3a5a8a", "#c8d8f0", 0.01, "", 0.4}, {}}},
      {"solid", {kThin, {"#4a4a4a", "#bbbbbb", 0.01, "", 0.5}, {}}},
      {"object", {kThin, {"#4a4a6a", "#e4e4ee", 0.01, "0.04 0.03", 0.8}, {}}},
      {"timber", {{"#6a4a1a", "none", 0.005, "", 1.0}, {"#6a4a1a", "#e6c68e", 0.01, "", 0.9}, {}}},
      {"fill", {kThin, {"#404040", "none", 0.005, "", 1.0}, {"none", "#cccccc", 0.0, "", 0.5}, true}},
  };
  static const KindStyle plain;
  auto it = styles.find(cls);
  return it != styles.end() ? it->second : plain;
}

KindStyle StyleOf(const std::string& cls, const Sheet& sheet) {
  KindStyle k = StyleAtDefaultScale(cls);
  k.line = sheet.Scaled(k.line);
  k.outline = sheet.Scaled(k.outline);
  k.filled = sheet.Scaled(k.filled);
  return k;
}

Point P(const API_Coord& c) { return {c.x, c.y}; }

// --- fills painted as their fill says ------------------------------------------------

// The width of a fill's strokes on paper (metres): finer than the thinnest pen.
constexpr double kHatchStrokePaper = 0.00005;
// The dots' radius, a share of their spacing.
constexpr double kDotShare = 0.12;
// The zigzag's turning points lie this share of the spacing in from the tile's edges.
constexpr double kZigzagInset = 0.15;

// A family of parallel lines in a tile (its side already set) at a multiple of 45
// degrees (eighth, 0 to 7): along the tile's middle when upright or level, corner to
// corner when diagonal (with the lines through the other corners, so that neighbouring
// tiles join without a thin spot).
void AddLines(Pattern& p, int eighth) {
  const double a = p.size;
  switch (eighth % 4) {
    case 0: p.strokes.push_back({{0, a / 2}, {a, a / 2}}); break;
    case 2: p.strokes.push_back({{a / 2, 0}, {a / 2, a}}); break;
    case 1:
      p.strokes.push_back({{0, 0}, {a, a}});
      p.strokes.push_back({{-a / 2, a / 2}, {a / 2, 3 * a / 2}});
      p.strokes.push_back({{a / 2, -a / 2}, {3 * a / 2, a / 2}});
      break;
    default:
      p.strokes.push_back({{0, a}, {a, 0}});
      p.strokes.push_back({{-a / 2, a / 2}, {a / 2, -a / 2}});
      p.strokes.push_back({{a / 2, 3 * a / 2}, {3 * a / 2, a / 2}});
      break;
  }
}

// The side of a tile whose lines at the eighth lie s apart: s, or s times the root
// of 2 for diagonal lines.
double TileSide(double s, int eighth) { return eighth % 2 == 0 ? s : s * std::sqrt(2.0); }

// One pattern kind: its tile for strokes s apart at a multiple of 45 degrees (eighth
// 0 to 7), or level when eighth is -1 (the pattern is then turned as a whole).
// Patterns are drawn unturned wherever they can be: renderers differ in how they clip
// a turned pattern.
struct FillKindTile {
  Int32 kind;
  void (*tile)(Pattern& p, double s, int eighth);
};

const FillKindTile kFillKindTiles[] = {
    {SpHost::FillKind::Hatch,
     [](Pattern& p, double s, int eighth) {
       const int e = eighth < 0 ? 0 : eighth;
       p.size = TileSide(s, e);
       AddLines(p, e);
     }},
    {SpHost::FillKind::Cross,
     [](Pattern& p, double s, int eighth) {
       const int e = eighth < 0 ? 0 : eighth;
       p.size = TileSide(s, e);
       AddLines(p, e);
       AddLines(p, e + 2);
     }},
    {SpHost::FillKind::Insulation,
     [](Pattern& p, double s, int) {
       // A zigzag is level in its tile; any other angle turns the pattern.
       const double lo = kZigzagInset * s, hi = (1 - kZigzagInset) * s;
       p.size = s;
       p.strokes = {{{0, lo}, {s / 2, hi}, {s, lo}}};
     }},
    {SpHost::FillKind::Dots,
     [](Pattern& p, double s, int) {
       // A grid of dots looks the same however it is turned.
       p.size = s;
       p.dots = {{s / 2, s / 2}};
       p.dotRadius = kDotShare * s;
     }},
};

// The eighth of a turn an angle is (0 to 7), or -1 for an angle between them.
int EighthOf(double angle) {
  const double q = angle / (kPi / 4);
  const double r = std::round(q);
  if (std::fabs(q - r) > 1e-9) return -1;
  return int(((long long)r % 8 + 8) % 8);
}

// The paint of a filled shape as its fill says, at the sheet's scale: its pen's
// colour (a solid fill, or a pattern too fine to draw), its background or nothing
// (an empty fill), else the kind's pattern.
std::string HatchPaint(Canvas& c, double scale, const HatchLook& h) {
  if (h.kind == SpHost::FillKind::Empty) return h.background.empty() ? "none" : h.background;
  const double spacing = h.spacing * scale;
  const FillKindTile* kind = nullptr;
  for (const FillKindTile& k : kFillKindTiles)
    if (k.kind == h.kind) kind = &k;
  if (kind == nullptr || !(spacing > 0.0) || !std::isfinite(spacing) || !std::isfinite(h.angle)) return h.colour;
  Pattern p;
  p.colour = h.colour;
  p.background = h.background;
  p.strokeWidth = kHatchStrokePaper * scale;
  const int eighth = EighthOf(h.angle);
  kind->tile(p, spacing, eighth);
  const bool level = h.kind == SpHost::FillKind::Dots || (eighth >= 0 && h.kind != SpHost::FillKind::Insulation) ||
                     eighth == 0;
  if (!level) p.angle = h.angle;
  return c.PatternPaint(p);
}

// The contours of a primitive polygon (memo form: 1-based, contours closed by a
// repeat) with arcs flattened; `closed` tells whether each ends where it began (the
// repeat left out then). Indices out of range end the reading rather than overrun.
std::vector<std::pair<Contour, bool>> Contours(const SpHost::Primitive& p) {
  std::vector<std::pair<Contour, bool>> out;
  const Int32 n = Int32(p.coords.size());
  for (size_t c = 1; c < p.pends.size(); ++c) {
    const Int32 first = p.pends[c - 1] + 1, last = p.pends[c];
    if (first < 1 || last >= n || last <= first) break;
    Contour contour{P(p.coords[size_t(first)])};
    for (Int32 i = first; i < last; ++i) {
      double angle = 0.0;
      for (const HostPolyArc& arc : p.arcs)
        if (arc.begIndex == i && arc.endIndex == i + 1) angle = arc.arcAngle;
      for (const API_Coord& q : SpHost::ArcEdgePoints(p.coords[size_t(i)], p.coords[size_t(i) + 1], angle, kArcStep))
        contour.push_back(P(q));
    }
    const API_Coord& a = p.coords[size_t(first)];
    const API_Coord& b = p.coords[size_t(last)];
    const bool closed = a.x == b.x && a.y == b.y;
    if (closed) contour.pop_back();
    out.push_back({std::move(contour), closed});
  }
  return out;
}

// An elliptic arc as chords.
Contour EllipsePoints(const HostPrimArc& a) {
  const double beg = a.whole ? 0.0 : a.begAng, end = a.whole ? 2.0 * kPi : a.endAng;
  double sweep = GS::ReduceAngle(end - beg);
  if (sweep <= 0.0) sweep = GS::TwoPi;  // a whole ellipse
  const int n = SpHost::ArcChordCount(sweep, kArcStep, 2);
  const double c = std::cos(a.mainAxisDir), s = std::sin(a.mainAxisDir), flip = a.reflected ? -1.0 : 1.0;
  Contour out;
  for (int i = 0; i <= n; ++i) {
    const double t = beg + sweep * i / n;
    const double x = a.r * std::cos(t), y = flip * a.r * a.ratio * std::sin(t);
    out.push_back({a.origC.x + x * c - y * s, a.origC.y + x * s + y * c});
  }
  return out;
}

const char* PrimitiveClass(Int32 kind) {
  switch (kind) {
    case HostPrimKind::Line:
      return "line";
    case HostPrimKind::Arc:
      return "arc";
    case HostPrimKind::Text:
      return "text";
    case HostPrimKind::Polygon:
      return "polygon";
    case HostPrimKind::PolyLine:
      return "polyline";
    case HostPrimKind::Point:
      return "point";
    case HostPrimKind::PictureBeg:
      return "picture";
    default:
      return "";
  }
}

// The class of a shape inside its element's group: a wall's pieces ("wall-part",
// their cut fills "cut"), a door's swing, a drawing's shapes by their primitive.
std::string ShapeClass(const std::string& cls, const SpHost::Primitive& p) {
  const Int32 kind = p.rec.header.typeID;
  if (cls == "drawing") return PrimitiveClass(kind);
  if (cls == "wall" && kind == HostPrimKind::Polygon) return p.rec.poly.filled ? "cut" : "wall-part";
  if (cls == "opening door" && kind == HostPrimKind::Arc) return "swing";
  return "";
}

// Whether the primitive is drawn (hatch brackets and the like are not).
bool Drawn(const SpHost::Primitive& p) { return PrimitiveClass(p.rec.header.typeID)[0] != 0; }

// colour, when given, fills the primitive's unfilled outlines (an object's own colour);
// hatch, when given, paints it where its kind paints fills as they say.
void DrawPrimitive(Canvas& c, const Sheet& sheet, const SpHost::Primitive& p, const std::string& cls,
                   const Tag& tag, const std::string& colour = std::string(), const HatchLook* hatch = nullptr) {
  KindStyle k = StyleOf(cls, sheet);
  if (!colour.empty()) k.outline.fill = colour;
  if (hatch != nullptr && k.ownFill) {
    k.filled.fill = HatchPaint(c, sheet.scale, *hatch);
    k.filled.opacity = 1.0;
  }
  switch (p.rec.header.typeID) {
    case HostPrimKind::Line:
      c.Line(P(p.rec.line.c1), P(p.rec.line.c2), k.line, tag);
      break;
    case HostPrimKind::Arc: {
      const HostPrimArc& a = p.rec.arc;
      if (!std::isfinite(a.begAng) || !std::isfinite(a.endAng) || !std::isfinite(a.mainAxisDir)) break;
      const Style style = cls == "opening door" ? sheet.Scaled(kSwing) : k.line;
      if (a.ratio != 1.0 || a.reflected) {
        c.Polyline(EllipsePoints(a), a.whole != 0, style, tag);
      } else if (a.whole) {
        c.Circle(P(a.origC), a.r, style, tag);
      } else {
        c.Arc(P(a.origC), a.r, a.mainAxisDir + a.begAng, a.mainAxisDir + a.endAng, true, style, tag);
      }
      break;
    }
    case HostPrimKind::Text: {
      const HostPrimText& t = p.rec.text;
      const TextAnchor anchor = t.just == 1 ? TextAnchor::Middle : t.just == 2 ? TextAnchor::End : TextAnchor::Start;
      c.Text(P(t.loc), GS::FromUtf16(p.text16, CC_UTF8), t.size / 1000.0 * sheet.scale, t.angle, anchor,
             kTextStyle, tag, t.faceBits);
      break;
    }
    case HostPrimKind::Polygon: {
      const bool filled = p.rec.poly.filled != 0;
      std::vector<Contour> closed;
      for (auto& [contour, isClosed] : Contours(p)) {
        if (isClosed)
          closed.push_back(std::move(contour));
        else
          c.Polyline(contour, false, k.line, tag);
      }
      if (!closed.empty()) c.Polygon(closed, filled ? k.filled : k.outline, tag);
      break;
    }
    case HostPrimKind::PolyLine: {
      Contour points;
      for (const API_Coord& q : p.coords) points.push_back(P(q));
      c.Polyline(points, false, k.line, tag);
      break;
    }
    case HostPrimKind::Point:
      c.Circle(P(p.rec.line.c1), kPointRadius * sheet.factor, k.line, tag);
      break;
    case HostPrimKind::PictureBeg: {
      const API_Box& b = p.rec.picture.box;
      c.Polyline({{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}}, true, k.outline, tag);
      break;
    }
    default:
      break;
  }
}

// Whether the primitive is one with which the item's look writes its own ID.
bool IsIdText(const PlanItem& item, const SpHost::Primitive& p) {
  const std::size_t at = std::size_t(&p - item.prims.data());
  return std::find(item.idTexts.begin(), item.idTexts.end(), at) != item.idTexts.end();
}

// An ID an object's look writes itself (a sheet's number in an elevation): at the
// look's size (a label's at the least), centred where the look anchors it (a text
// centred both ways: its middle on the anchor), black on a white halo.
struct IdText {
  std::string text;
  Point at;
  double angle = 0, height = 0;
};

void CollectIdTexts(const Sheet& sheet, const PlanItem& item, std::vector<IdText>& out) {
  for (const std::size_t i : item.idTexts) {
    const HostPrimText& t = item.prims[i].rec.text;
    if (!std::isfinite(t.size) || !std::isfinite(t.angle) || !std::isfinite(t.loc.x) || !std::isfinite(t.loc.y))
      continue;
    const double height = std::max(t.size / 1000.0 * sheet.scale, sheet.labelHeight);
    Point at = P(t.loc);
    if (t.just == 5) {  // the base line half the height lower
      at.x += std::sin(t.angle) * height / 2;
      at.y -= std::cos(t.angle) * height / 2;
    }
    out.push_back({GS::FromUtf16(item.prims[i].text16, CC_UTF8), at, t.angle, height});
  }
}

void DrawIdTexts(Canvas& c, const Sheet& sheet, std::vector<IdText>& texts) {
  for (const IdText& t : texts) {
    Style halo = sheet.Label();
    halo.strokeWidth = 0.2 * t.height;
    c.Text(t.at, t.text, t.height, t.angle, TextAnchor::Middle, halo, {"id", ""});
  }
  texts.clear();
}

void DrawItem(Canvas& c, const Sheet& sheet, const PlanItem& item) {
  const auto drawn = [&](const SpHost::Primitive& p) { return Drawn(p) && !IsIdText(item, p); };
  const size_t shapes = size_t(std::count_if(item.prims.begin(), item.prims.end(), drawn));
  if (shapes == 0) return;
  // Timber is drawn as wood, other objects (furniture) in their own look; both keep
  // the object class. A labelled part is a group of its shapes, whether or not its
  // label finds room.
  const std::string look = item.timber ? "timber" : item.cls;
  const auto hatchOf = [&](const SpHost::Primitive& p) -> const HatchLook* {
    auto it = item.hatches.find(std::size_t(&p - item.prims.data()));
    return it != item.hatches.end() ? &it->second : nullptr;
  };
  if (shapes == 1 && item.cls != "drawing" && item.label.empty()) {
    for (const SpHost::Primitive& p : item.prims)
      if (drawn(p)) DrawPrimitive(c, sheet, p, look, {item.cls, item.id}, item.colour, hatchOf(p));
    return;
  }
  c.BeginGroup({item.cls, item.id});
  for (const SpHost::Primitive& p : item.prims)
    if (drawn(p)) DrawPrimitive(c, sheet, p, look, {ShapeClass(item.cls, p), ""}, item.colour, hatchOf(p));
  c.EndGroup();
}

// The story's items in drawing order: by layer, inside a layer by the host's order,
// then as given.
std::vector<const PlanItem*> InDrawingOrder(const PlanStory& story) {
  std::vector<const PlanItem*> order;
  for (const PlanItem& item : story.items) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(), [](const PlanItem* a, const PlanItem* b) {
    return a->layer != b->layer ? a->layer < b->layer : a->order < b->order;
  });
  return order;
}

// Draws the story's items but its notes, which are gathered into `notes` to be
// drawn on top.
void DrawContent(Canvas& c, const Sheet& sheet, const PlanStory& story, std::vector<const PlanItem*>& notes) {
  const std::vector<const PlanItem*> order = InDrawingOrder(story);
  // The objects' own IDs after the last shape of their kinds' layer: over the
  // framing drawn in front of a sheet, under the notes and texts of later layers.
  std::vector<IdText> ids;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i]->note) {
      notes.push_back(order[i]);
    } else {
      DrawItem(c, sheet, *order[i]);
      CollectIdTexts(sheet, *order[i], ids);
    }
    if (i + 1 == order.size() || order[i + 1]->layer != order[i]->layer) DrawIdTexts(c, sheet, ids);
  }
  for (const PlanGroup& g : story.groups) {
    c.BeginGroup({"group", g.id});
    DrawContent(c, sheet, g.members, notes);
    c.EndGroup();
  }
}

// The parts that ask for an ID label, in drawing order (the story's, then its groups').
void CollectLabels(const PlanStory& story, std::vector<LabelRequest>& out) {
  for (const PlanItem* item : InDrawingOrder(story))
    if (!item->label.empty()) out.push_back({&item->prims, item->label});
  for (const PlanGroup& g : story.groups) CollectLabels(g.members, out);
}

}  // namespace

bool PlanStory::Empty() const { return items.empty() && groups.empty(); }

std::vector<const PlanItem*> PlanStory::Of(const std::string& cls) const {
  std::vector<const PlanItem*> out;
  for (const PlanItem& item : items)
    if (item.cls == cls) out.push_back(&item);
  return out;
}

void DrawPlan(Canvas& c, const PlanStory& story) {
  c.BeginGroup({"story", ""});
  const Sheet sheet(UsableScale(story.scale));
  std::vector<const PlanItem*> notes;
  DrawContent(c, sheet, story, notes);
  // The labels over every shape: each on its own part.
  std::vector<LabelRequest> requests;
  CollectLabels(story, requests);
  const std::vector<PlacedLabel> labels = PlaceLabels(requests, sheet.labelHeight);
  if (!labels.empty()) {
    c.BeginGroup({"labels", ""});
    for (const PlacedLabel& l : labels)
      c.Text(l.at, l.text, sheet.labelHeight, l.angle, TextAnchor::Middle, sheet.Label(), {"id", ""});
    c.EndGroup();
  }
  // The notes last, over the labels: what the plan says must not be hidden.
  if (!notes.empty()) {
    c.BeginGroup({"notes", ""});
    std::vector<IdText> ids;
    for (const PlanItem* note : notes) {
      DrawItem(c, sheet, *note);
      CollectIdTexts(sheet, *note, ids);
    }
    DrawIdTexts(c, sheet, ids);
    c.EndGroup();
  }
  c.EndGroup();
}

std::string PlanToSvg(const PlanStory& story) {
  Canvas canvas(kPlanMargin, kPixelsPerPaperMetre / UsableScale(story.scale));
  DrawPlan(canvas, story);
  return canvas.ToString();
}

std::string DrawingToSvg(const PlanStory& story, const API_Box& box) {
  Canvas canvas;
  canvas.SetPage({box.xMin, box.yMin}, {box.xMax, box.yMax}, 1000.0 / UsableScale(story.scale));
  DrawPlan(canvas, story);
  return canvas.ToString();
}

}  // namespace svg
