// Elements as shape primitives; what each kind gives is listed in Primitives.hpp.
#include "Primitives.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Bounds.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpHost/DrawingData.hpp"

namespace SpHost {

namespace {

constexpr double kPi = GS::Pi;
// Lengths below this (model units) are no extent: no piece, no gap, no leader.
constexpr double kTiny = 1e-9;
// Drawing order of the kinds whose records carry none.
constexpr UInt8 kOrderArea = 2;      // slabs, roofs, zones, meshes
constexpr UInt8 kOrderModel = 5;     // walls, openings, columns, beams, objects
constexpr UInt8 kOrderNotes = 7;     // labels, dimensions
constexpr double kNoteSize = 2.5;    // mm on paper: zone names, dimension texts
constexpr Int32 kSolidLine = 1;

API_Coord Add(API_Coord a, API_Coord b) { return {a.x + b.x, a.y + b.y}; }
API_Coord Mul(API_Coord a, double k) { return {a.x * k, a.y * k}; }

// Builds the primitive list of one element.
class Builder {
 public:
  Builder(const Model& m, const Element& e, double scale) : model(m), elem(e), scale(scale) {}

  std::vector<Primitive> out;

  // Header values of the primitives made next.
  void Style(Int16 pen, Int32 ltype, double width, UInt8 order) {
    pen_ = pen;
    ltype_ = ltype;
    width_ = width;
    order_ = order;
  }

  Primitive& New(Int32 kind) {
    out.emplace_back();
    HostPrimHeader& h = out.back().rec.header;
    h.typeID = kind;
    h.layer = elem.rec.header.layer;
    h.elemGuid = elem.rec.header.guid;
    h.pen = pen_;
    h.drwIndex = order_;
    h.ltypeInd = ltype_;
    h.lineWidth = width_;
    return out.back();
  }

  void Line(API_Coord a, API_Coord b) {
    Primitive& p = New(HostPrimKind::Line);
    p.rec.line.c1 = a;
    p.rec.line.c2 = b;
  }

  void Arc(API_Coord c, double r, double mainAxisDir, double ratio, double beg, double end, bool whole,
           bool reflected) {
    Primitive& p = New(HostPrimKind::Arc);
    HostPrimArc& a = p.rec.arc;
    a.origC = c;
    a.r = r;
    a.mainAxisDir = mainAxisDir;
    a.ratio = ratio;
    a.begAng = beg;
    a.endAng = end;
    a.whole = whole ? 1 : 0;
    a.reflected = reflected ? 1 : 0;
  }

  void Text(const std::string& utf8, API_Coord at, double sizeMm, double angle, Int16 font, Int16 face,
            Int32 just, double widthFactor = 1.0, double spacingFactor = 1.0) {
    Primitive& p = New(HostPrimKind::Text);
    HostPrimText& t = p.rec.text;
    t.font = font;
    t.faceBits = face;
    t.just = just;
    t.size = sizeMm;
    t.angle = angle;
    t.loc = at;
    t.widthFactor = widthFactor;
    t.spacingFactor = spacingFactor;
    p.text16 = GS::ToUtf16(utf8, CC_UTF8);
    p.text8 = GS::FromUtf16(p.text16, CC_Default);
  }

  // A polygon in the memo form (coords 1-based, contours closed by a repeat).
  void Polygon(const SpHost::Polygon& poly, bool filled, Int32 fill = 0, Int16 fillPen = 0, Int16 bkgPen = 0) {
    if (poly.Empty() || poly.pends.size() < 2) return;
    Primitive& p = New(HostPrimKind::Polygon);
    p.coords = poly.coords;
    p.pends = poly.pends;
    p.arcs = poly.parcs;
    HostPrimPolygon& g = p.rec.poly;
    g.nCoords = Int32(p.coords.size()) - 1;
    g.nSubPolys = Int32(p.pends.size()) - 1;
    g.nArcs = Int32(p.arcs.size());
    g.fillInd = fill;
    g.fillPen = fillPen;
    g.bkgPen = bkgPen;
    g.filled = filled ? 1 : 0;
  }

  void Hatch(Int32 beg, Int32 fill, Int16 fillPen, Int16 bkgPen) {
    Primitive& p = New(beg);
    p.rec.hatch.fillInd = fill;
    p.rec.hatch.fillPen = fillPen;
    p.rec.hatch.bkgPen = bkgPen;
  }

  // A filled area announced as a cut fill, then (when contour) its outline.
  void CutArea(const SpHost::Polygon& poly, Int32 fill, Int16 fillPen, bool contour) {
    if (poly.Empty()) return;
    Hatch(HostPrimKind::HatchBorderBeg, fill, fillPen, 0);
    Polygon(poly, true, fill, fillPen, 0);
    Hatch(HostPrimKind::HatchBorderEnd, fill, fillPen, 0);
    if (contour) Polygon(poly, false);
  }

  void Point(API_Coord at) {
    Primitive& p = New(HostPrimKind::Point);
    p.rec.line.c1 = at;
    p.coords = {at};
  }

  void Picture(const API_Box& box) { New(HostPrimKind::PictureBeg).rec.picture.box = box; }

  // Text helpers --------------------------------------------------------------
  double PaperSize(double size, bool paperSized) const {
    return paperSized || !(scale > 0.0) ? size : size * 1000.0 / scale;
  }

  const Model& model;
  const Element& elem;
  double scale;  // the drawing scale

 private:
  Int16 pen_ = 1;
  Int32 ltype_ = kSolidLine;
  double width_ = 0.0;
  UInt8 order_ = kOrderModel;
};

Int32 LineType(Int32 own) { return own != 0 ? own : kSolidLine; }
Int16 PenOr(Int16 own, Int16 fallback) { return own != 0 ? own : fallback; }

// The cut fill and its pen of a building material; fill 0 when the attribute is missing.
void CutFillOf(const Model& m, Int32 buildingMaterial, Int16 pen, Int32& fill, Int16& fillPen) {
  fill = 0;
  fillPen = pen;
  if (const Attribute* a = m.FindAttribute(HostAttrType::BuildingMaterial, buildingMaterial)) {
    fill = a->rec.buildingMaterial.cutFill;
    fillPen = PenOr(a->rec.buildingMaterial.cutFillPen, pen);
  }
}

SpHost::Polygon Quad(API_Coord a, API_Coord b, API_Coord c, API_Coord d) {
  return SpHost::Polygon::FromContours({{a, b, c, d}});
}

// --- walls and their openings ------------------------------------------------

// A straight wall in its own frame: along u from the begin point, across n (left).
struct WallFrame {
  API_Coord begin{}, u{}, n{};
  double length = 0.0;
  double near0 = 0.0, far0 = 0.0;  // the faces' distances across at the begin point
  double near1 = 0.0, far1 = 0.0;  // ... at the end point (trapezoid walls)

  API_Coord At(double along, double across) const { return Add(begin, Add(Mul(u, along), Mul(n, across))); }
  // The distance across at `along` of the line at fraction t between the near and far faces.
  double Across(double along, double t) const {
    const double k = length > 0.0 ? along / length : 0.0;
    const double nearAt = near0 + (near1 - near0) * k, farAt = far0 + (far1 - far0) * k;
    return nearAt + (farAt - nearAt) * t;
  }
};

WallFrame FrameOf(const HostWallPart& w) {
  WallFrame f;
  f.begin = w.begC;
  const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y;
  f.length = std::hypot(dx, dy);
  if (f.length > 0.0) f.u = {dx / f.length, dy / f.length};
  f.n = {-f.u.y, f.u.x};
  // The body lies left of the reference line from `offset` on; a flipped wall mirrors it.
  const double t0 = std::fabs(w.thickness), t1 = w.thickness1 > 0.0 ? w.thickness1 : t0;
  const double side = w.flipped ? -1.0 : 1.0;
  f.near0 = f.near1 = side * w.offset;
  f.far0 = side * (w.offset + t0);
  f.far1 = side * (w.offset + t1);
  return f;
}

// The gap an opening cuts along its wall, clamped to the wall.
std::pair<double, double> GapOf(const HostOpeningPart& o, double length) {
  const double half = std::fabs(o.width) / 2.0;
  return {std::clamp(o.objLoc - half, 0.0, length), std::clamp(o.objLoc + half, 0.0, length)};
}

// Skin bands of a wall's structure across its thickness, near face first: (fill, pen, from, to) as fractions.
struct Band {
  Int32 fill;
  Int16 pen;
  double t0, t1;
};

std::vector<Band> BandsOf(const Model& m, const HostWallPart& w) {
  const Int16 pen = PenOr(w.pen, 1);
  std::vector<Band> out;
  if (w.structureKind == 1) {
    const Attribute* c = m.FindAttribute(HostAttrType::Composite, w.composite);
    double total = 0.0;
    if (c != nullptr)
      for (const HostSkin& s : c->skins) total += std::max(s.thickness, 0.0);
    if (c != nullptr && total > 0.0) {
      double at = 0.0;
      for (const HostSkin& s : c->skins) {
        Int32 fill = 0;
        Int16 fillPen = pen;
        CutFillOf(m, s.buildingMaterial, pen, fill, fillPen);
        if (s.fillInd != 0) fill = s.fillInd;
        const double next = at + std::max(s.thickness, 0.0) / total;
        out.push_back({fill, fillPen, at, next});
        at = next;
      }
      return out;
    }
  }
  Int32 fill = 0;
  Int16 fillPen = pen;
  CutFillOf(m, w.buildingMaterial, pen, fill, fillPen);
  out.push_back({fill, fillPen, 0.0, 1.0});
  return out;
}

void Wall(Builder& b) {
  const Model& m = b.model;
  const Element& e = b.elem;
  const HostWallPart& w = e.rec.wall;
  b.Style(PenOr(w.pen, 1), LineType(w.ltypeInd), 0.0, kOrderModel);
  const std::vector<Band> bands = BandsOf(m, w);
  const WallFrame f = FrameOf(w);
  if (w.angle != 0.0 || f.length < kTiny) {  // curved (or degenerate): the memo outline as one piece
    b.CutArea(e.memo.poly, bands.front().fill, bands.front().pen, true);
    return;
  }
  std::vector<std::pair<double, double>> gaps;
  for (const API_Guid& g : m.OpeningsOf(e.rec.header.guid)) {
    const Element* o = m.Find(g);
    if (o == nullptr) continue;
    const auto gap = GapOf(o->rec.opening, f.length);
    if (gap.second - gap.first > kTiny) gaps.push_back(gap);
  }
  std::sort(gaps.begin(), gaps.end());
  std::vector<std::pair<double, double>> pieces;
  double from = 0.0;
  for (const auto& [g0, g1] : gaps) {
    if (g0 - from > kTiny) pieces.push_back({from, g0});
    from = std::max(from, g1);
  }
  if (f.length - from > kTiny) pieces.push_back({from, f.length});
  for (const auto& [s0, s1] : pieces) {
    for (const Band& band : bands) {
      if (band.t1 - band.t0 <= 0.0) continue;
      SpHost::Polygon q = Quad(f.At(s0, f.Across(s0, band.t0)), f.At(s1, f.Across(s1, band.t0)),
                               f.At(s1, f.Across(s1, band.t1)), f.At(s0, f.Across(s0, band.t1)));
      b.CutArea(q, band.fill, band.pen, false);
    }
    b.Polygon(Quad(f.At(s0, f.Across(s0, 0.0)), f.At(s1, f.Across(s1, 0.0)), f.At(s1, f.Across(s1, 1.0)),
                   f.At(s0, f.Across(s0, 1.0))),
              false);
  }
}

void Opening(Builder& b) {
  const HostOpeningPart& o = b.elem.rec.opening;
  const Element* owner = b.model.Find(o.owner);
  if (owner == nullptr || owner->Type() != HostElemType::Wall) return;
  const HostWallPart& w = owner->rec.wall;
  const WallFrame f = FrameOf(w);
  if (f.length < kTiny || w.angle != 0.0) return;
  const auto [s0, s1] = GapOf(o, f.length);
  if (s1 - s0 <= kTiny) return;
  b.Style(PenOr(w.pen, 1), LineType(o.ltypeInd), 0.0, kOrderModel);
  b.Line(f.At(s0, f.Across(s0, 0.0)), f.At(s0, f.Across(s0, 1.0)));
  b.Line(f.At(s1, f.Across(s1, 0.0)), f.At(s1, f.Across(s1, 1.0)));
  if (b.elem.Type() != HostElemType::Door) {
    b.Line(f.At(s0, f.Across(s0, 0.5)), f.At(s1, f.Across(s1, 0.5)));
    return;
  }
  // The leaf hangs at the gap's end when mirrored and opens to the wall's left unless oside.
  const bool atEnd = o.reflected != 0, left = o.oside == 0;
  const double s = atEnd ? s1 : s0, width = s1 - s0;
  const double across = f.Across(s, left == (f.far0 >= f.near0) ? 1.0 : 0.0);
  const API_Coord hinge = f.At(s, across);
  const API_Coord leafDir = Mul(f.n, left ? 1.0 : -1.0);
  const API_Coord jambDir = Mul(f.u, atEnd ? -1.0 : 1.0);
  b.Line(hinge, Add(hinge, Mul(leafDir, width)));
  double a0 = std::atan2(leafDir.y, leafDir.x), a1 = std::atan2(jambDir.y, jambDir.x);
  // The swing runs counter-clockwise from begin to end: start at whichever of the two makes a quarter turn.
  const bool ccwFromLeaf = leafDir.x * jambDir.y - leafDir.y * jambDir.x > 0.0;
  if (!ccwFromLeaf) std::swap(a0, a1);
  b.Arc(hinge, width, 0.0, 1.0, a0, a1, false, false);
}

// --- other model elements ---------------------------------------------------

void Column(Builder& b) {
  const Model& m = b.model;
  const HostColumnPart& c = b.elem.rec.column;
  const std::vector<HostSegmentRecord>& segs = b.elem.memo.columnSegments;
  const HostSegmentRecord* seg = segs.empty() ? nullptr : &segs.front();
  double w = c.coreWidth, d = c.coreDepth;
  if (seg != nullptr && !(w > 0.0)) w = seg->seg.width;
  if (seg != nullptr && !(d > 0.0)) d = seg->seg.height;
  b.Style(1, kSolidLine, 0.0, kOrderModel);
  Int32 fill = 0;
  Int16 fillPen = 1;
  CutFillOf(m, seg != nullptr ? seg->seg.buildingMaterial : 0, 1, fill, fillPen);
  if (seg != nullptr && seg->seg.circleBased) {
    const double r = w / 2.0;
    const API_Coord o = c.origoPos;
    SpHost::Polygon circle = SpHost::Polygon::FromContours({{{o.x + r, o.y}, {o.x - r, o.y}}});
    circle.parcs = {{1, 2, kPi}, {2, 3, kPi}};
    b.CutArea(circle, fill, fillPen, false);
    b.Arc(o, r, 0.0, 1.0, 0.0, 2.0 * kPi, true, false);
    return;
  }
  const double cs = std::cos(c.axisRotationAngle), sn = std::sin(c.axisRotationAngle);
  auto at = [&](double x, double y) { return API_Coord{c.origoPos.x + x * cs - y * sn, c.origoPos.y + x * sn + y * cs}; };
  b.CutArea(Quad(at(-w / 2, -d / 2), at(w / 2, -d / 2), at(w / 2, d / 2), at(-w / 2, d / 2)), fill, fillPen, true);
}

void Beam(Builder& b) {
  const HostBeamPart& beam = b.elem.rec.beam;
  const std::vector<HostSegmentRecord>& segs = b.elem.memo.beamSegments;
  const double width = segs.empty() ? 0.0 : segs.front().seg.width;
  const double dx = beam.endC.x - beam.begC.x, dy = beam.endC.y - beam.begC.y, len = std::hypot(dx, dy);
  if (len < kTiny) return;
  const API_Coord n{-dy / len, dx / len};
  const double lo = beam.offset - width / 2.0, hi = beam.offset + width / 2.0;
  b.Style(1, kSolidLine, 0.0, kOrderModel);
  b.Polygon(Quad(Add(beam.begC, Mul(n, lo)), Add(beam.endC, Mul(n, lo)), Add(beam.endC, Mul(n, hi)),
                 Add(beam.begC, Mul(n, hi))),
            false);
}

void Object(Builder& b) {
  const HostObjectPart& o = b.elem.rec.object;
  double a = o.xRatio, bb = o.yRatio;
  if (!o.fixedSize)
    if (const LibPart* part = b.model.FindLibPart(o.libInd)) {
      a *= part->details.a;
      bb *= part->details.b;
    }
  const double cs = std::cos(o.angle), sn = std::sin(o.angle);
  auto at = [&](double x, double y) { return API_Coord{o.pos.x + x * cs - y * sn, o.pos.y + x * sn + y * cs}; };
  const API_Coord corners[4] = {at(0, 0), at(a, 0), at(a, bb), at(0, bb)};
  b.Style(PenOr(o.pen, 1), LineType(o.ltypeInd), 0.0, kOrderModel);
  if (b.elem.Type() == HostElemType::Lamp) {
    API_Box box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const API_Coord& c : corners) {
      box.xMin = std::min(box.xMin, c.x);
      box.yMin = std::min(box.yMin, c.y);
      box.xMax = std::max(box.xMax, c.x);
      box.yMax = std::max(box.yMax, c.y);
    }
    b.Picture(box);
    return;
  }
  b.Polygon(Quad(corners[0], corners[1], corners[2], corners[3]), false);
}

void Outline(Builder& b, Int16 pen, UInt8 order) {
  b.Style(pen, kSolidLine, 0.0, order);
  b.Polygon(b.elem.memo.poly, false);
}

void Roof(Builder& b) {
  const HostRoofPart& r = b.elem.rec.roof;
  Outline(b, 1, kOrderArea);
  const double len = std::hypot(r.baseLineEnd.x - r.baseLineBeg.x, r.baseLineEnd.y - r.baseLineBeg.y);
  if (r.roofClass == 0 && len > kTiny) b.Line(r.baseLineBeg, r.baseLineEnd);
}

void Zone(Builder& b) {
  const HostZonePart& z = b.elem.rec.zone;
  Outline(b, 1, kOrderArea);
  const std::string name(z.roomName, strnlen(z.roomName, sizeof z.roomName));
  if (!name.empty()) b.Text(name, z.pos, kNoteSize, 0.0, 1, 0, 1);
}

// --- 2D elements ----------------------------------------------------------------

void Hatch(Builder& b) {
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

void PolyLine(Builder& b) {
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

void TextElement(Builder& b) {
  const HostTextPart& t = b.elem.rec.text;
  b.Style(PenOr(t.pen, 1), kSolidLine, 0.0, t.drwIndex);
  b.Text(b.elem.memo.textContent, t.loc, b.PaperSize(t.size, t.paperSized != 0), t.angle, t.font, t.faceBits, t.just,
         t.widthFactor, t.spacingFactor);
}

void Label(Builder& b) {
  const HostLabelPart& l = b.elem.rec.label;
  const HostTextPart& t = l.text;
  b.Style(PenOr(t.pen, 1), kSolidLine, 0.0, kOrderNotes);
  const double size = l.size2 > 0.0 ? l.size2 : b.PaperSize(t.size, t.paperSized != 0);
  b.Text(b.elem.memo.textContent, t.loc, size, t.angle, l.font2 != 0 ? l.font2 : t.font,
         l.font2 != 0 ? l.faceBits2 : t.faceBits, t.just, t.widthFactor > 0.0 ? t.widthFactor : 1.0,
         t.spacingFactor > 0.0 ? t.spacingFactor : 1.0);
  const Element* parent = IsNullGuid(l.parent) ? nullptr : b.model.Find(l.parent);
  API_Box3D box{};
  if (parent == nullptr || parent->deleted || !ElementBounds(b.model, *parent, box)) return;
  const API_Coord anchor{(box.xMin + box.xMax) / 2.0, (box.yMin + box.yMax) / 2.0};
  if (std::hypot(anchor.x - t.loc.x, anchor.y - t.loc.y) < kTiny) return;
  b.Style(PenOr(l.pen2, PenOr(t.pen, 1)), kSolidLine, 0.0, kOrderNotes);
  b.Line(anchor, t.loc);
}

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

void Dimension(Builder& b) {
  const HostPolyLinePart& d = b.elem.rec.polyLine;
  const std::vector<API_Coord>& c = b.elem.memo.poly.coords;
  const Int16 pen = PenOr(d.pen, 1);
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

void Drawing(Builder& b) {
  if (b.elem.memo.drawingData.empty()) return;
  DrawingData data;
  if (!DecodeDrawingData(b.elem.memo.drawingData, data)) return;  // unreadable content draws nothing
  for (const Element& item : data.elements) {
    if (item.Type() == HostElemType::Drawing) continue;  // no drawings inside drawings
    for (Primitive& p : ElementPrimitives(b.model, item, data.scale > 0.0 ? data.scale : b.scale)) {
      Move(p, b.elem.rec.drawing.origin);
      p.rec.header.elemGuid = b.elem.rec.header.guid;
      p.rec.header.layer = b.elem.rec.header.layer;
      b.out.push_back(std::move(p));
    }
  }
}

}  // namespace

std::vector<Primitive> ElementPrimitives(const Model& m, const Element& e, double drawingScale) {
  Builder b(m, e, drawingScale);
  const HostElementRecord& r = e.rec;
  switch (e.Type()) {
    case HostElemType::Wall: Wall(b); break;
    case HostElemType::Window:
    case HostElemType::Door: Opening(b); break;
    case HostElemType::Column: Column(b); break;
    case HostElemType::Beam: Beam(b); break;
    case HostElemType::Object:
    case HostElemType::Lamp: Object(b); break;
    case HostElemType::Slab: Outline(b, PenOr(r.slab.pen, 1), kOrderArea); break;
    case HostElemType::Roof: Roof(b); break;
    case HostElemType::Zone: Zone(b); break;
    case HostElemType::Hatch: Hatch(b); break;
    case HostElemType::PolyLine: PolyLine(b); break;
    case HostElemType::Line:
      b.Style(PenOr(r.line.pen, 1), LineType(r.line.ltypeInd), r.line.lineWidth, r.line.drwIndex);
      b.Line(r.line.begC, r.line.endC);
      break;
    case HostElemType::Arc:
    case HostElemType::Circle: {
      const HostArcPart& a = r.arc;
      const bool whole = e.Type() == HostElemType::Circle || a.whole != 0;
      b.Style(PenOr(a.pen, 1), LineType(a.ltypeInd), a.lineWidth, a.drwIndex);
      b.Arc(a.origC, a.r, a.mainAxisDir, a.ratio > 0.0 ? a.ratio : 1.0, whole ? 0.0 : a.begAng,
            whole ? 2.0 * kPi : a.endAng, whole, a.reflected != 0);
      break;
    }
    case HostElemType::Text: TextElement(b); break;
    case HostElemType::Label: Label(b); break;
    case HostElemType::Dimension: Dimension(b); break;
    case HostElemType::Hotspot:
      b.Style(PenOr(r.hotspot.pen, 1), kSolidLine, 0.0, kOrderModel);
      b.Point(r.hotspot.pos);
      break;
    case HostElemType::Drawing: Drawing(b); break;
    case HostElemType::Mesh:
    case HostElemType::Shell:
    case HostElemType::Morph: Outline(b, 1, kOrderArea); break;
    default: break;
  }
  return std::move(b.out);
}

}  // namespace SpHost
