// Element kinds of the drafting: lines, arcs and circles, texts and labels,
// hatches, polylines, dimensions, hotspots, drawings and splines.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Bounds.hpp"
#include "ElementKinds.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpHost/DrawingData.hpp"

namespace SpHost {

namespace {

constexpr double kPi = GS::Pi;
constexpr double kTiny = 1e-9;

// --- lines, arcs, circles ----------------------------------------------------------

// A Line.
void LineLook(PlanBuilder& b) {
  const HostLinePart& l = b.elem.rec.line;
  b.Style(PenOr(l.pen, 1), LineType(l.ltypeInd), l.lineWidth, l.drwIndex);
  b.Line(l.begC, l.endC);
}

bool LineBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  acc.AddXY(e.rec.line.begC, z, z);
  acc.AddXY(e.rec.line.endC, z, z);
  return true;
}

void LineHotspots(const Element& e, HotspotList& out) {
  out.Add(e.rec.line.begC, 0);
  out.Add(e.rec.line.endC, 0);
}

void ArcDefaults(const Model&, double, Element& out) { out.rec.arc.ratio = 1.0; }

// An Arc; a circle (and a whole arc) an Arc with whole set.
void ArcLook(PlanBuilder& b) {
  const HostArcPart& a = b.elem.rec.arc;
  const bool whole = b.elem.Type() == HostElemType::Circle || a.whole != 0;
  b.Style(PenOr(a.pen, 1), LineType(a.ltypeInd), a.lineWidth, a.drwIndex);
  b.Arc(a.origC, a.r, a.mainAxisDir, a.ratio > 0.0 ? a.ratio : 1.0, whole ? 0.0 : a.begAng,
        whole ? 2.0 * kPi : a.endAng, whole, a.reflected != 0);
}

bool ArcBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const HostArcPart& a = e.rec.arc;
  acc.AddXY({a.origC.x - a.r, a.origC.y - a.r}, z, z);
  acc.AddXY({a.origC.x + a.r, a.origC.y + a.r}, z, z);
  return true;
}

void ArcHotspots(const Element& e, HotspotList& out) { out.Add(e.rec.arc.origC, 0); }

// --- texts and labels ------------------------------------------------------------------

// The text tool's letters: 2.5 mm high on paper.
void TextDefaults(const Model&, double, Element& out) {
  out.rec.text.size = 2.5;
  out.rec.text.paperSized = 1;
  out.rec.text.widthFactor = 1.0;
  out.rec.text.spacingFactor = 1.0;
}

// A Text (size in mm on paper, both encodings of the content): each line feed
// starts a new line, a letter height and a half (times the spacing factor) below
// the one before, across the text's direction.
void TextLook(PlanBuilder& b) {
  const HostTextPart& t = b.elem.rec.text;
  b.Style(PenOr(t.pen, 1), kSolidLine, 0.0, t.drwIndex);
  const double size = b.PaperSize(t.size, t.paperSized != 0);
  const double model = t.paperSized != 0 ? t.size * (b.scale > 0.0 ? b.scale : 1.0) / 1000.0 : t.size;
  const double step = model * 1.5 * (t.spacingFactor > 0.0 ? t.spacingFactor : 1.0);
  const std::string& text = b.elem.memo.textContent;
  API_Coord at = t.loc;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = text.find('\n', from);
    b.Text(text.substr(from, end == std::string::npos ? std::string::npos : end - from), at, size, t.angle, t.font,
           t.faceBits, t.just, t.widthFactor, t.spacingFactor);
    if (end == std::string::npos) break;
    from = end + 1;
    at = API_Coord{at.x + step * std::sin(t.angle), at.y - step * std::cos(t.angle)};
  }
}

// Its Text, and a Line from its parent element's box centre (a free label has no leader).
void LabelLook(PlanBuilder& b) {
  const HostLabelPart& l = b.elem.rec.label;
  b.Style(PenOr(l.pen, 1), kSolidLine, 0.0, kOrderNotes);
  const double size = l.size2 > 0.0 ? l.size2 : b.PaperSize(l.size, l.paperSized != 0);
  b.Text(b.elem.memo.textContent, l.loc, size, l.angle, l.font2 != 0 ? l.font2 : l.font,
         l.font2 != 0 ? l.faceBits2 : l.faceBits, l.just, l.widthFactor > 0.0 ? l.widthFactor : 1.0,
         l.spacingFactor > 0.0 ? l.spacingFactor : 1.0);
  const Element* parent = IsNullGuid(l.parent) ? nullptr : b.model.Find(l.parent);
  API_Box3D box{};
  if (parent == nullptr || parent->deleted || !ElementBounds(b.model, *parent, box)) return;
  const API_Coord anchor{(box.xMin + box.xMax) / 2.0, (box.yMin + box.yMax) / 2.0};
  if (std::hypot(anchor.x - l.loc.x, anchor.y - l.loc.y) < kTiny) return;
  b.Style(PenOr(l.pen2, PenOr(l.pen, 1)), kSolidLine, 0.0, kOrderNotes);
  b.Line(anchor, l.loc);
}

bool TextBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  acc.AddXY(e.rec.text.loc, z, z);
  return true;
}

void TextHotspots(const Element& e, HotspotList& out) { out.Add(e.rec.text.loc, 0); }

// --- hatches and polylines ---------------------------------------------------------------

// HatchLinesBeg, the filled Polygon (arcs kept), HatchLinesEnd, and the contour as
// an unfilled Polygon when the contour is shown.
void HatchLook(PlanBuilder& b) {
  const HostHatchPart& h = b.elem.rec.hatch;
  b.Style(PenOr(h.fillPen, PenOr(h.contPen, 1)), LineType(h.contLtype), h.contWidth, h.drwIndex);
  b.Hatch(HostPrimKind::HatchLinesBeg, h.fillInd, h.fillPen, h.bkgPen);
  b.Polygon(b.elem.memo.poly, true, h.fillInd, h.fillPen, h.bkgPen);
  b.Hatch(HostPrimKind::HatchLinesEnd, h.fillInd, h.fillPen, h.bkgPen);
  if (h.contVis) {
    b.Style(PenOr(h.contPen, 1), LineType(h.contLtype), h.contWidth, h.drwIndex);
    b.Polygon(b.elem.memo.poly, false);
  }
}

// A PolyLine; an unfilled Polygon in the memo's form when it has arcs (its one
// contour open unless it ends where it began).
void PolyLineLook(PlanBuilder& b) {
  const HostPolyLinePart& p = b.elem.rec.polyLine;
  const SpHost::Polygon& poly = b.elem.memo.poly;
  b.Style(PenOr(p.pen, 1), LineType(p.ltypeInd), p.lineWidth, p.drwIndex);
  if (poly.coords.size() < 3) return;  // fewer than two points
  if (!poly.parcs.empty()) {
    b.Polygon(poly, false);
    return;
  }
  Primitive& prim = b.New(HostPrimKind::PolyLine);
  prim.coords.assign(poly.coords.begin() + 1, poly.coords.end());
  prim.rec.pline.nCoords = Int32(prim.coords.size()) - 1;
}

// Every vertex once; an open polyline also its last point.
void PolyLineHotspots(const Element& e, HotspotList& out) {
  const Polygon& p = e.memo.poly;
  for (size_t c = 1; c < p.pends.size(); ++c)
    for (Int32 i = p.pends[c - 1] + 1; i < p.pends[c]; ++i) out.Add(p.coords[size_t(i)], 0);
  if (p.pends.size() == 2 && !p.coords.empty()) out.Add(p.coords.back(), 0);
}

// --- dimensions -------------------------------------------------------------------------

// A length in the dimension units with their decimals ("2.500").
std::string LengthText(const Model& m, double metres) {
  const HostPrefs& p = m.dimensionUnits;
  double factor = 1.0;
  switch (p.units.lengthUnit) {
    case 1: factor = 10.0; break;
    case 2: factor = 100.0; break;
    case 3: factor = 1000.0; break;
    default: break;
  }
  const int decimals = std::clamp<int>(p.units.lengthDecimals, 0, 6);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, metres * factor);
  return text;
}

// Per measured segment a Line and a centred Text of its length in the dimension units.
// The dimension tool's own settings before the user sets any: pen 1 for the line,
// its text and its markers, the first font, 2.5 mm text and 2 mm markers of the
// first kind.
void DimensionDefaults(const Model&, double, Element& out) {
  HostDimensionPart& d = out.rec.dimension;
  d.linePen = 1;
  d.textPen = 1;
  d.font = 1;
  d.textSize = 2.5;
  d.markerType = 1;
  d.markerPen = 1;
  d.markerSize = 2.0;
}

void DimensionLook(PlanBuilder& b) {
  const std::vector<API_Coord>& c = b.elem.memo.poly.coords;
  const Int16 pen = PenOr(b.elem.rec.dimension.linePen, 1);
  for (size_t i = 2; i < c.size(); ++i) {
    const API_Coord a = c[i - 1], e = c[i];
    const double len = std::hypot(e.x - a.x, e.y - a.y);
    b.Style(pen, kSolidLine, 0.0, kOrderNotes);
    b.Line(a, e);
    double angle = std::atan2(e.y - a.y, e.x - a.x);
    if (angle > kPi / 2.0 + 1e-12) angle -= kPi;  // texts read from below or from the right
    if (angle <= -kPi / 2.0 + 1e-12) angle += kPi;
    b.Text(LengthText(b.model, len), {(a.x + e.x) / 2.0, (a.y + e.y) / 2.0}, kNoteSize, angle, 1, 0, 1);
  }
}

// --- hotspots ----------------------------------------------------------------------------

// A Point: its position at byte 40 (as a line's first point) and in par1.
void HotspotLook(PlanBuilder& b) {
  b.Style(PenOr(b.elem.rec.hotspot.pen, 1), kSolidLine, 0.0, kOrderModel);
  b.Point(b.elem.rec.hotspot.pos);
}

bool HotspotBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const double h = z + e.rec.hotspot.height;
  acc.AddXY(e.rec.hotspot.pos, h, h);
  return true;
}

void HotspotHotspots(const Element& e, HotspotList& out) { out.Add(e.rec.hotspot.pos, e.rec.hotspot.height); }

// --- drawings ----------------------------------------------------------------------------

void DrawingDefaults(const Model&, double, Element& out) {
  out.rec.drawing.magnification = 1.0;
  out.rec.drawing.drawingScale = 100.0;
}

void Move(Primitive& p, API_Coord by) {
  auto move = [&](API_Coord& c) { c = Add(c, by); };
  switch (p.rec.header.typeID) {
    case HostPrimKind::Point:
    case HostPrimKind::Line:
      move(p.rec.line.c1);
      move(p.rec.line.c2);
      break;
    case HostPrimKind::Arc: move(p.rec.arc.origC); break;
    case HostPrimKind::Text: move(p.rec.text.loc); break;
    case HostPrimKind::PictureBeg:
      p.rec.picture.box = {p.rec.picture.box.xMin + by.x, p.rec.picture.box.yMin + by.y,
                           p.rec.picture.box.xMax + by.x, p.rec.picture.box.yMax + by.y};
      break;
    default: break;
  }
  for (API_Coord& c : p.coords) move(c);
}

// The primitives of its content moved by its origin, under its GUID and layer.
// Content that cannot be read draws nothing; drawings inside drawings are left out.
void DrawingLook(PlanBuilder& b) {
  if (b.elem.memo.drawingData.empty()) return;
  DrawingData data;
  if (!DecodeDrawingData(b.elem.memo.drawingData, data)) return;
  for (const Element& item : data.elements) {
    if (item.Type() == HostElemType::Drawing) continue;
    for (Primitive& p : ElementPrimitives(b.model, item, data.scale > 0.0 ? data.scale : b.scale)) {
      Move(p, b.elem.rec.drawing.origin);
      p.rec.header.elemGuid = b.elem.rec.header.guid;
      p.rec.header.layer = b.elem.rec.header.layer;
      b.out.push_back(std::move(p));
    }
  }
}

// The captured content's box, where the drawing shows it.
bool DrawingBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const API_Box& c = e.rec.drawing.bounds;
  if (c.xMin > c.xMax || c.yMin > c.yMax) return false;
  acc.AddXY({c.xMin + e.rec.drawing.origin.x, c.yMin + e.rec.drawing.origin.y}, z, z);
  acc.AddXY({c.xMax + e.rec.drawing.origin.x, c.yMax + e.rec.drawing.origin.y}, z, z);
  return true;
}

// User edits in plan: points and outlines mapped, directions turned.
void LineTransform(Element& e, const PlanMap& map) {
  e.rec.line.begC = map.Point(e.rec.line.begC);
  e.rec.line.endC = map.Point(e.rec.line.endC);
}

// A mirrored arc runs the other way: from -end to -beg about its mirrored main axis.
void ArcTransform(Element& e, const PlanMap& map) {
  HostArcPart& a = e.rec.arc;
  a.origC = map.Point(a.origC);
  a.mainAxisDir = map.Direction(a.mainAxisDir);
  if (map.mirrors) {
    const double beg = a.begAng;
    a.begAng = -a.endAng;
    a.endAng = -beg;
  }
}

void TextTransform(Element& e, const PlanMap& map) {
  e.rec.text.loc = map.Point(e.rec.text.loc);
  // Text stays readable: a mirror moves it, it does not write it backwards.
  if (!map.mirrors) e.rec.text.angle = ReduceAngle(map.Direction(e.rec.text.angle));
}

void OutlineTransform(Element& e, const PlanMap& map) { MapPolygon(e.memo.poly, map); }

// The fields of the old shared 2D layout, kind by kind.
void LineFromOld2D(HostElementRecord& rec, const Old2DFields& old) {
  rec.line.pen = old.pen;
  rec.line.ltypeInd = old.ltypeInd;
  rec.line.begC = old.begC;
  rec.line.endC = old.endC;
}

void ArcFromOld2D(HostElementRecord& rec, const Old2DFields& old) {
  rec.arc.pen = old.pen;
  rec.arc.ltypeInd = old.ltypeInd;
  rec.arc.origC = old.begC;
  rec.arc.r = old.r;
  rec.arc.begAng = old.begAng;
  rec.arc.endAng = old.endAng;
  rec.arc.ratio = old.ratio;
  rec.arc.whole = rec.header.typeID == HostElemType::Circle ? 1 : 0;
}

void TextFromOld2D(HostElementRecord& rec, const Old2DFields& old) {
  rec.text.pen = old.pen;
  rec.text.font = Int16(old.font);
  rec.text.size = old.size;
  rec.text.angle = old.angle;
  rec.text.loc = old.begC;
  rec.text.widthFactor = 1.0;
  rec.text.spacingFactor = 1.0;
  rec.text.paperSized = 1;
}

void HatchFromOld2D(HostElementRecord& rec, const Old2DFields& old) {
  rec.hatch.contPen = old.pen;
  rec.hatch.contLtype = old.ltypeInd;
  rec.hatch.fillInd = old.fillInd;
  rec.hatch.nCoords = old.nCoords;
}

void PolyLineFromOld2D(HostElementRecord& rec, const Old2DFields& old) {
  rec.polyLine.pen = old.pen;
  rec.polyLine.ltypeInd = old.ltypeInd;
  rec.polyLine.nCoords = old.nCoords;
}

void HotspotFromOld2D(HostElementRecord& rec, const Old2DFields& old) {
  rec.hotspot.pen = old.pen;
  rec.hotspot.pos = old.begC;
}

void HotspotTransform(Element& e, const PlanMap& map) {
  e.rec.hotspot.pos = map.Point(e.rec.hotspot.pos);
  e.rec.hotspot.height += map.dz;
}

}  // namespace

void AddDraftingKinds(KindTable& t) {
  ElementKind& line = t.Add(HostElemType::Line);
  SetFields<HostLinePart>(line);
  line.drawingContent = true;
  line.plan = {"line", 6};
  line.look = LineLook;
  line.box = LineBox;
  line.hotspots = LineHotspots;
  line.transform = LineTransform;
  line.fromOld2D = LineFromOld2D;

  for (Int32 type : {HostElemType::Arc, HostElemType::Circle}) {
    ElementKind& k = t.Add(type);
    SetFields<HostArcPart>(k);
    k.drawingContent = true;
    k.defaults = ArcDefaults;
    k.plan = {"arc", 6};
    k.look = ArcLook;
    k.box = ArcBox;
    k.hotspots = ArcHotspots;
    k.transform = ArcTransform;
    k.fromOld2D = ArcFromOld2D;
  }

  ElementKind& text = t.Add(HostElemType::Text);
  SetFields<HostTextPart>(text);
  text.drawingContent = true;
  text.defaults = TextDefaults;
  text.plan = {"text", 7};
  text.look = TextLook;
  text.box = TextBox;
  text.hotspots = TextHotspots;
  text.transform = TextTransform;
  text.fromOld2D = TextFromOld2D;

  ElementKind& label = t.Add(HostElemType::Label);
  SetFields<HostLabelPart>(label);
  label.defaults = TextDefaults;
  label.plan = {"label", 7};
  label.look = LabelLook;
  label.box = TextBox;
  label.hotspots = TextHotspots;
  label.transform = TextTransform;
  label.fromOld2D = TextFromOld2D;

  ElementKind& hatch = t.Add(HostElemType::Hatch);
  SetFields<HostHatchPart>(hatch);
  hatch.needsOutline = true;
  hatch.drawingContent = true;
  hatch.plan = {"fill", 0};
  hatch.look = HatchLook;
  hatch.transform = OutlineTransform;
  hatch.fromOld2D = HatchFromOld2D;

  ElementKind& polyLine = t.Add(HostElemType::PolyLine);
  SetFields<HostPolyLinePart>(polyLine);
  polyLine.drawingContent = true;
  polyLine.plan = {"polyline", 6};
  polyLine.look = PolyLineLook;
  polyLine.hotspots = PolyLineHotspots;
  polyLine.transform = OutlineTransform;
  polyLine.fromOld2D = PolyLineFromOld2D;

  ElementKind& dimension = t.Add(HostElemType::Dimension);
  SetFields<HostDimensionPart>(dimension);
  dimension.plan = {"dimension", 7};
  dimension.look = DimensionLook;
  dimension.defaults = DimensionDefaults;

  SetFields<HostAngleDimensionPart>(t.Add(HostElemType::AngleDimension));

  ElementKind& hotspot = t.Add(HostElemType::Hotspot);
  SetFields<HostHotspotPart>(hotspot);
  hotspot.drawingContent = true;
  hotspot.plan = {"hotspot", 6};
  hotspot.look = HotspotLook;
  hotspot.box = HotspotBox;
  hotspot.hotspots = HotspotHotspots;
  hotspot.transform = HotspotTransform;
  hotspot.fromOld2D = HotspotFromOld2D;

  ElementKind& drawing = t.Add(HostElemType::Drawing);
  SetFields<HostDrawingPart>(drawing);
  drawing.defaults = DrawingDefaults;
  drawing.plan = {"drawing", 8};
  drawing.look = DrawingLook;
  drawing.box = DrawingBox;

  t.Add(HostElemType::Spline).drawingContent = true;
}

}  // namespace SpHost
