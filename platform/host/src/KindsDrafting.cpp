// Element kinds of the drafting: lines, arcs and circles, texts and labels,
// hatches, polylines, dimensions, hotspots, drawings and splines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Bounds.hpp"
#include "ElementKinds.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpHost/DrawingData.hpp"

namespace SpHost {

namespace {

constexpr double kPi = GS::Pi;
constexpr double kTiny = 1e-9;

API_Coord Sub(API_Coord a, API_Coord b) { return {a.x - b.x, a.y - b.y}; }

// --- lines, arcs, circles ----------------------------------------------------------

// A Line.
void LineLook(PlanBuilder& b) {
  const HostLinePart& l = b.elem.rec.line();
  b.Style(PenOr(l.pen, 1), LineType(l.ltypeInd), l.lineWidth, l.drwIndex);
  b.Line(l.begC, l.endC);
}

bool LineBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  acc.AddXY(e.rec.line().begC, z, z);
  acc.AddXY(e.rec.line().endC, z, z);
  return true;
}

void LineHotspots(const Element& e, HotspotList& out) {
  out.Add(e.rec.line().begC, 0);
  out.Add(e.rec.line().endC, 0);
}

void ArcDefaults(const Model&, double, Element& out) { out.rec.arc().ratio = 1.0; }

// An Arc; a circle (and a whole arc) an Arc with whole set.
void ArcLook(PlanBuilder& b) {
  const HostArcPart& a = b.elem.rec.arc();
  const bool whole = b.elem.Type() == HostElemType::Circle || a.whole != 0;
  b.Style(PenOr(a.pen, 1), LineType(a.ltypeInd), a.lineWidth, a.drwIndex);
  b.Arc(a.origC, a.r, a.mainAxisDir, a.ratio > 0.0 ? a.ratio : 1.0, whole ? 0.0 : a.begAng,
        whole ? 2.0 * kPi : a.endAng, whole, a.reflected != 0);
}

bool ArcBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const HostArcPart& a = e.rec.arc();
  acc.AddXY({a.origC.x - a.r, a.origC.y - a.r}, z, z);
  acc.AddXY({a.origC.x + a.r, a.origC.y + a.r}, z, z);
  return true;
}

void ArcHotspots(const Element& e, HotspotList& out) { out.Add(e.rec.arc().origC, 0); }

// --- texts and labels ------------------------------------------------------------------

// The text tool's letters: 2.5 mm high on paper.
void TextDefaults(const Model&, double, Element& out) {
  out.rec.text().size = 2.5;
  out.rec.text().paperSized = 1;
  out.rec.text().widthFactor = 1.0;
  out.rec.text().spacingFactor = 1.0;
}

// A text of anchor 0 without a box or paragraphs (size in mm on paper, both
// encodings of the content): each line feed starts a new line, a letter height and
// a half (times the spacing factor) below the one before, across the text's
// direction, the first line's base line through the location.
void PlainTextLook(PlanBuilder& b) {
  const HostTextPart& t = b.elem.rec.text();
  b.Style(PenOr(t.pen, 1), kSolidLine, 0.0, t.drwIndex);
  const double size = b.PaperSize(t.size, t.paperSized != 0);
  const double model = (t.paperSized != 0 ? t.size * (b.scale > 0.0 ? b.scale : 1.0) : t.size) / 1000.0;
  const double step = model * 1.5 * (t.spacingFactor > 0.0 ? t.spacingFactor : 1.0);
  const std::string& text = b.elem.memo().drafting().textContent;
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

// A letter is taken as this part of its height wide (the SVG pictures measure alike).
constexpr double kLetterWidth = 0.6;
// Lines stand a letter height and a half apart; a box holds half a letter below the last.
constexpr double kLineStep = 1.5;
constexpr double kDescent = 0.5;

// One piece of a line: text of one run up to a tab, where it starts along the line.
struct TextPiece {
  std::string text;
  double x = 0;       // model, from the line's start
  double letter = 0;  // model letter height
  double paperMm = 0;
  Int16 pen = 1, face = 0, font = 0;
};
struct TextLine {
  std::vector<TextPiece> pieces;
  double width = 0, letter = 0, step = 0, indent = 0, rightIndent = 0;
  Int32 just = 0;
};

// Characters of a UTF-8 text.
double Chars(const std::string& text) {
  double n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) n += 1;
  return n;
}

// A text with a box, an anchor or paragraphs: the lines (each paragraph's runs split
// at its tabs, a tab going to the paragraph's next stop) stand in the box from its
// top, each justified between its indents; the anchor ties point (c mod 3, c div 3)
// of the box to the location; everything turns about the location by the angle.
void TextLook(PlanBuilder& b) {
  const HostTextPart& t = b.elem.rec.text();
  const Memo& memo = b.elem.memo();
  const bool styled = t.multiStyle != 0 && !memo.drafting().paragraphs.empty();
  if (t.anchor == 0 && !(t.boxWidth > 0.0 && t.boxHeight > 0.0) && !styled) {
    PlainTextLook(b);
    return;
  }
  const double scale = b.scale > 0.0 ? b.scale : 1.0;
  const double mm = t.fixedSize != 0 ? 0.001 : scale / 1000.0;  // a box millimetre in the model
  const double width = t.widthFactor > 0.0 ? t.widthFactor : 1.0;
  const double spacing = t.spacingFactor > 0.0 ? t.spacingFactor : 1.0;
  const std::string& text = memo.drafting().textContent;
  // Letter heights: the record's (and the runs') size on paper, and in the model.
  const auto paper = [&](double size) { return b.PaperSize(size, t.paperSized != 0); };
  const auto model = [&](double paperMm) { return paperMm * scale / 1000.0; };

  std::vector<TextLine> lines;
  const auto addLine = [&](const std::string& content, const HostTextParagraph* p) {
    TextLine line;
    line.just = p != nullptr ? p->just : t.just;
    line.indent = p != nullptr ? p->firstIndent * mm : 0.0;
    line.rightIndent = p != nullptr ? p->rightIndent * mm : 0.0;
    struct Run {
      std::string text;
      Int16 pen, face, font;
      double size;
    };
    std::vector<Run> runs;
    if (p != nullptr && p->runCount > 0) {
      for (Int32 r = p->firstRun; r < p->firstRun + p->runCount; ++r) {
        const HostTextRun& run = memo.drafting().runs[size_t(r)];
        runs.push_back({text.substr(size_t(run.from), size_t(run.range)), PenOr(run.pen, PenOr(t.pen, 1)),
                        run.faceBits, run.font != 0 ? run.font : t.font, run.size > 0.0 ? run.size : t.size});
      }
    } else {
      runs.push_back({content, PenOr(t.pen, 1), t.faceBits, t.font, t.size});
    }
    std::vector<double> stops;
    if (p != nullptr)
      for (Int32 k = p->firstTab; k < p->firstTab + p->tabCount; ++k)
        stops.push_back(memo.drafting().tabs[size_t(k)].pos * mm);
    double x = 0;
    for (const Run& run : runs) {
      const double paperMm = paper(run.size);
      const double letter = model(paperMm);
      line.letter = std::max(line.letter, letter);
      std::size_t from = 0;
      while (from <= run.text.size()) {
        const std::size_t tab = run.text.find('\t', from);
        const std::string piece = run.text.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
        if (!piece.empty()) line.pieces.push_back({piece, x, letter, paperMm, run.pen, run.face, run.font});
        x += Chars(piece) * kLetterWidth * letter * width;
        if (tab == std::string::npos) break;
        const auto next = std::upper_bound(stops.begin(), stops.end(), x + 1e-9);
        x = next != stops.end() ? *next : x + kLetterWidth * letter * width;
        from = tab + 1;
      }
    }
    if (line.letter <= 0.0) line.letter = model(paper(t.size));
    line.width = x;
    const double own = p != nullptr ? p->spacing : -1.0;
    line.step = own < 0.0 ? -own * kLineStep * line.letter * spacing : own > 0.0 ? own * mm : kLineStep * line.letter;
    lines.push_back(std::move(line));
  };
  if (styled) {
    for (const HostTextParagraph& p : memo.drafting().paragraphs)
      addLine(text.substr(size_t(p.from), size_t(p.range)), &p);
  } else {
    std::size_t from = 0;
    while (true) {
      const std::size_t end = text.find('\n', from);
      addLine(text.substr(from, end == std::string::npos ? std::string::npos : end - from), nullptr);
      if (end == std::string::npos) break;
      from = end + 1;
    }
  }

  // The box: the record's, or the lines' own.
  double w = 0, h = 0;
  if (t.boxWidth > 0.0 && t.boxHeight > 0.0) {
    w = t.boxWidth * mm;
    h = t.boxHeight * mm;
  } else {
    for (const TextLine& line : lines) w = std::max(w, line.indent + line.width + line.rightIndent);
    h = lines.front().letter;
    for (std::size_t i = 1; i < lines.size(); ++i) h += lines[i].step;
    h += kDescent * lines.back().letter;
  }
  const Int32 code = t.anchor >= 0 && t.anchor <= 8 ? t.anchor : 0;
  const double left = -(code % 3) * w / 2.0, bottom = -(code / 3) * h / 2.0;
  const double ca = std::cos(t.angle), sa = std::sin(t.angle);
  const auto place = [&](double u, double v) { return API_Coord{t.loc.x + u * ca - v * sa, t.loc.y + u * sa + v * ca}; };
  double base = bottom + h;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    base -= i == 0 ? line.letter : line.step;
    const double room = w - line.indent - line.rightIndent;
    const double start = line.just == 1   ? line.indent + (room - line.width) / 2.0
                         : line.just == 2 ? w - line.rightIndent - line.width
                                          : line.indent;
    for (const TextPiece& piece : line.pieces) {
      b.Style(piece.pen, kSolidLine, 0.0, t.drwIndex);
      b.Text(piece.text, place(left + start + piece.x, base), piece.paperMm, t.angle, piece.font, piece.face, 0, width,
             spacing);
    }
  }
}

// Its Text, and a Line from its parent element's box centre (a free label has no leader).
void LabelLook(PlanBuilder& b) {
  const HostLabelPart& l = b.elem.rec.label();
  b.Style(PenOr(l.pen, 1), kSolidLine, 0.0, kOrderNotes);
  const double size = l.size2 > 0.0 ? l.size2 : b.PaperSize(l.size, l.paperSized != 0);
  b.Text(b.elem.memo().drafting().textContent, l.loc, size, l.angle, l.font2 != 0 ? l.font2 : l.font,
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
  acc.AddXY(e.rec.text().loc, z, z);
  return true;
}

void TextHotspots(const Element& e, HotspotList& out) { out.Add(e.rec.text().loc, 0); }

// --- hatches and polylines ---------------------------------------------------------------

// HatchLinesBeg, the filled Polygon (arcs kept), HatchLinesEnd, and the contour as
// an unfilled Polygon when the contour is shown.
void HatchLook(PlanBuilder& b) {
  const HostHatchPart& h = b.elem.rec.hatch();
  b.Style(PenOr(h.fillPen, PenOr(h.contPen, 1)), LineType(h.contLtype), h.contWidth, h.drwIndex);
  b.Hatch(HostPrimKind::HatchLinesBeg, h.fillInd, h.fillPen, h.bkgPen);
  b.Polygon(b.elem.memo().poly, true, h.fillInd, h.fillPen, h.bkgPen);
  b.Hatch(HostPrimKind::HatchLinesEnd, h.fillInd, h.fillPen, h.bkgPen);
  if (h.contVis) {
    b.Style(PenOr(h.contPen, 1), LineType(h.contLtype), h.contWidth, h.drwIndex);
    b.Polygon(b.elem.memo().poly, false);
  }
}

// A PolyLine; an unfilled Polygon in the memo's form when it has arcs (its one
// contour open unless it ends where it began).
void PolyLineLook(PlanBuilder& b) {
  const HostPolyLinePart& p = b.elem.rec.polyLine();
  const SpHost::Polygon& poly = b.elem.memo().poly;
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
  const Polygon& p = e.memo().poly;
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

// The dimension tool's own settings before the user sets any: pen 1 for the line,
// its text and its markers, the first font, 2.5 mm text, 2 mm oblique ticks, witness
// lines from 1 mm off the measured point, a horizontal line.
void DimensionDefaults(const Model&, double, Element& out) {
  HostDimensionPart& d = out.rec.dimension();
  d.linePen = 1;
  d.textPen = 1;
  d.font = 1;
  d.textSize = 2.5;
  d.markerType = 1;
  d.markerPen = 1;
  d.markerSize = 2.0;
  d.witnessKind = 1;
  d.witnessGap = 1.0;
  d.dirCode = HostDimDir::Horizontal;
  d.direction = {1.0, 0.0};
}

// The line's frame: unit direction u (the record's direction, else from the first
// point to the last, else x) and the position of a point along it from refC.
struct DimFrame {
  API_Coord ref{}, u{1.0, 0.0};
  double Along(const API_Coord& p) const { return (p.x - ref.x) * u.x + (p.y - ref.y) * u.y; }
  API_Coord Foot(const API_Coord& p) const { return Add(ref, Mul(u, Along(p))); }
  API_Coord Normal() const { return {-u.y, u.x}; }
};

DimFrame FrameOf(const Element& e) {
  DimFrame f;
  const HostDimensionPart& d = e.rec.dimension();
  f.ref = d.refC;
  double len = std::hypot(d.direction.x, d.direction.y);
  API_Coord dir = d.direction;
  const std::vector<HostDimPoint>& pts = e.memo().drafting().dimPoints;
  if (!(len > kTiny) && pts.size() >= 2) {
    dir = Sub(pts.back().loc, pts.front().loc);
    len = std::hypot(dir.x, dir.y);
  }
  if (len > kTiny) f.u = Mul(dir, 1.0 / len);
  return f;
}

// The record's direction code for a direction.
Int32 DirCodeOf(const API_Coord& dir) {
  if (std::fabs(dir.y) < 0.00001) return HostDimDir::Horizontal;
  if (std::fabs(dir.x) < 0.00001) return HostDimDir::Vertical;
  return HostDimDir::Free;
}

// A dimension made with its points in the memo polygon (the way of older projects
// and older add-ons): each coordinate a free point, the line through the first along
// the last, the polygon dropped.
void DimensionComplete(const Model&, Element& e) { DimensionPointsFromPolygon(e); }

// A text readable from below or from the right: the angle brought into (-pi/2, pi/2].
double Readable(double angle) {
  while (angle > kPi / 2.0 + 1e-12) angle -= kPi;
  while (angle <= -kPi / 2.0 + 1e-12) angle += kPi;
  return angle;
}

// A marker of the record's type at a foot, pointing along `towards` (unit) for arrows.
void DimMarker(PlanBuilder& b, const HostDimensionPart& d, const DimFrame& f, API_Coord at, API_Coord towards,
               double mm) {
  const double size = (d.markerSize > 0.0 ? d.markerSize : 2.0) * mm;
  const API_Coord n = f.Normal();
  switch (d.markerType) {
    case 2: b.Arc(at, size / 4.0, 0.0, 1.0, 0.0, 2.0 * kPi, true, false); break;
    case 3:
    case 4: {
      const double c = std::cos(kPi / 9.0), s = std::sin(kPi / 9.0);
      const API_Coord perp{-towards.y, towards.x};
      const API_Coord w1 = Add(at, Mul(Add(Mul(towards, c), Mul(perp, s)), size));
      const API_Coord w2 = Add(at, Mul(Sub(Mul(towards, c), Mul(perp, s)), size));
      b.Line(at, w1);
      b.Line(at, w2);
      if (d.markerType == 4) b.Line(w1, w2);
      break;
    }
    default: {
      const API_Coord slash = Mul(Add(f.u, n), size / 2.0 / std::sqrt(2.0));
      b.Line(Sub(at, slash), Add(at, slash));
      break;
    }
  }
}

// The dimension line from its first foot to its last, a witness line from each
// measured point to its foot (kind 1: from the gap off the point to 1 mm past the
// line; kind 2: the gap's length from the line towards the point; a point on the
// line gets a 2 mm witness across it), a marker at each foot, and over each segment
// its value: the distance along the line from the previous point (from the first
// point when cumulative) in the dimension units, or the point's custom text (an
// empty one shows nothing), centred over the segment's middle or at the point's
// fixed place and angle.
void DimensionLook(PlanBuilder& b) {
  const HostDimensionPart& d = b.elem.rec.dimension();
  const std::vector<HostDimPoint>& pts = b.elem.memo().drafting().dimPoints;
  if (pts.empty()) return;
  const DimFrame f = FrameOf(b.elem);
  const double mm = (b.scale > 0.0 ? b.scale : 1.0) / 1000.0;  // one paper mm in model units
  const Int16 pen = PenOr(d.linePen, 1);
  double lo = f.Along(pts.front().loc), hi = lo;
  for (const HostDimPoint& p : pts) {
    lo = std::min(lo, f.Along(p.loc));
    hi = std::max(hi, f.Along(p.loc));
  }
  b.Style(pen, kSolidLine, 0.0, kOrderNotes);
  if (hi - lo > kTiny) b.Line(Add(f.ref, Mul(f.u, lo)), Add(f.ref, Mul(f.u, hi)));
  for (const HostDimPoint& p : pts) {
    const API_Coord foot = f.Foot(p.loc);
    const API_Coord off = Sub(p.loc, foot);
    const double dist = std::hypot(off.x, off.y);
    const double gap = (std::isfinite(p.witnessGap) ? p.witnessGap : 0.0) * mm;
    if (p.witnessKind == 0) continue;
    if (dist <= std::max(gap, kTiny)) {
      const API_Coord across = Mul(f.Normal(), mm);
      b.Line(Sub(foot, across), Add(foot, across));
      continue;
    }
    const API_Coord s = Mul(off, 1.0 / dist);  // from the line towards the point
    if (p.witnessKind == 2)
      b.Line(foot, Add(foot, Mul(s, std::min(gap > kTiny ? gap : 2.0 * mm, dist))));
    else
      b.Line(Sub(p.loc, Mul(s, gap)), Sub(foot, Mul(s, mm)));
  }
  b.Style(PenOr(d.markerPen, pen), kSolidLine, 0.0, kOrderNotes);
  for (size_t i = 0; i < pts.size(); ++i) {
    const double at = f.Along(pts[i].loc);
    // Arrows point outwards from the segment they end.
    const double other = i > 0 ? f.Along(pts[i - 1].loc) : pts.size() > 1 ? f.Along(pts[1].loc) : at - 1.0;
    const API_Coord towards = other <= at ? f.u : Mul(f.u, -1.0);
    DimMarker(b, d, f, f.Foot(pts[i].loc), towards, mm);
  }
  const double size = d.textSize > 0.0 ? d.textSize : kNoteSize;
  const double lineAngle = std::atan2(f.u.y, f.u.x);
  for (size_t i = 1; i < pts.size(); ++i) {
    const HostDimPoint& p = pts[i];
    const double from = f.Along(pts[d.cumulative != 0 ? 0 : i - 1].loc), to = f.Along(p.loc);
    const std::string text = p.customText != 0 ? std::string(p.text) : LengthText(b.model, std::fabs(to - from));
    if (text.empty()) continue;
    b.Style(PenOr(d.textPen, 1), kSolidLine, 0.0, kOrderNotes);
    if (p.fixedPos != 0) {
      b.Text(text, p.textPos, size, p.textAngle, d.font, d.faceBits, 1);
      continue;
    }
    const double angle = Readable(lineAngle);
    const API_Coord up{-std::sin(angle), std::cos(angle)};
    const double middle = d.cumulative != 0 ? to : (from + to) / 2.0;
    b.Text(text, Add(Add(f.ref, Mul(f.u, middle)), Mul(up, 0.8 * mm)), size, angle, d.font, d.faceBits, 1);
  }
}

// Its points' feet on the line.
void DimensionHotspots(const Element& e, HotspotList& out) {
  const DimFrame f = FrameOf(e);
  for (const HostDimPoint& p : e.memo().drafting().dimPoints) out.Add(f.Foot(p.loc), 0);
}

bool DimensionBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  if (e.memo().drafting().dimPoints.empty()) return false;
  const DimFrame f = FrameOf(e);
  for (const HostDimPoint& p : e.memo().drafting().dimPoints) {
    acc.AddXY(p.loc, z, z);
    acc.AddXY(f.Foot(p.loc), z, z);
  }
  return true;
}

// A user's edit moves the line, its free points and its fixed texts; attached points
// stay on their elements' hotspots.
void DimensionTransform(Element& e, const PlanMap& map) {
  HostDimensionPart& d = e.rec.dimension();
  const API_Coord tip = map.Point(Add(d.refC, d.direction));
  d.refC = map.Point(d.refC);
  d.direction = Sub(tip, d.refC);
  d.dirCode = DirCodeOf(d.direction);
  for (HostDimPoint& p : e.memo().drafting().dimPoints) {
    if (p.free != 0) p.loc = map.Point(p.loc);
    if (p.fixedPos != 0) {
      p.textPos = map.Point(p.textPos);
      if (!map.mirrors) p.textAngle = map.Direction(p.textAngle);
    }
  }
}

// --- angle dimensions -----------------------------------------------------------------

void AngleDimensionDefaults(const Model&, double, Element& out) {
  HostAngleDimensionPart& d = out.rec.angleDimension();
  d.linePen = 1;
  d.witnessPen = 1;
  d.textPen = 1;
  d.textSize = 2.5;
  d.markerSize = 2.0;
}

// The arc of its radius (the distance to the first arm point when 0) from the first
// arm counter-clockwise to the second, a witness line along each arm from its point
// to the arc, ticks at the arc's ends and the angle in degrees at the text point (at
// the arc's middle, outside it, when the text point is the centre).
void AngleDimensionLook(PlanBuilder& b) {
  const HostAngleDimensionPart& d = b.elem.rec.angleDimension();
  const API_Coord c = d.centre;
  const API_Coord v1 = Sub(d.arm1, c), v2 = Sub(d.arm2, c);
  const double l1 = std::hypot(v1.x, v1.y), l2 = std::hypot(v2.x, v2.y);
  if (!(l1 > kTiny) || !(l2 > kTiny)) return;
  const double r = d.radius > kTiny ? d.radius : l1;
  const double a1 = std::atan2(v1.y, v1.x);
  double a2 = std::atan2(v2.y, v2.x);
  while (a2 <= a1) a2 += 2.0 * kPi;
  const double mm = (b.scale > 0.0 ? b.scale : 1.0) / 1000.0;
  b.Style(PenOr(d.linePen, 1), kSolidLine, 0.0, kOrderNotes);
  b.Arc(c, r, 0.0, 1.0, a1, a2, false, false);
  const API_Coord e1 = Add(c, Mul(v1, r / l1)), e2 = Add(c, Mul(v2, r / l2));
  for (const API_Coord& tip : {e1, e2}) {
    const API_Coord radial = Mul(Sub(tip, c), 1.0 / r);
    const double size = (d.markerSize > 0.0 ? d.markerSize : 2.0) * mm / 2.0;
    const API_Coord tangent{-radial.y, radial.x};
    const API_Coord slash = Mul(Add(radial, tangent), size / std::sqrt(2.0));
    b.Line(Sub(tip, slash), Add(tip, slash));
  }
  b.Style(PenOr(d.witnessPen, PenOr(d.linePen, 1)), kSolidLine, 0.0, kOrderNotes);
  if (std::fabs(l1 - r) > kTiny) b.Line(d.arm1, Add(e1, Mul(v1, (l1 > r ? -1.0 : 1.0) * mm / l1)));
  if (std::fabs(l2 - r) > kTiny) b.Line(d.arm2, Add(e2, Mul(v2, (l2 > r ? -1.0 : 1.0) * mm / l2)));
  char text[32];
  std::snprintf(text, sizeof text, "%.2f\u00b0", (a2 - a1) * 180.0 / kPi);
  const double middle = (a1 + a2) / 2.0;
  const bool atCentre = std::hypot(d.textPoint.x - c.x, d.textPoint.y - c.y) < kTiny;
  const API_Coord at = atCentre ? Add(c, Mul(API_Coord{std::cos(middle), std::sin(middle)}, r + mm)) : d.textPoint;
  b.Style(PenOr(d.textPen, 1), kSolidLine, 0.0, kOrderNotes);
  b.Text(text, at, d.textSize > 0.0 ? d.textSize : kNoteSize, Readable(middle - kPi / 2.0), 1, 0, 1);
}

bool AngleDimensionBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const HostAngleDimensionPart& d = e.rec.angleDimension();
  for (const API_Coord& p : {d.centre, d.arm1, d.arm2}) acc.AddXY(p, z, z);
  if (d.radius > 0.0) {
    acc.AddXY({d.centre.x - d.radius, d.centre.y - d.radius}, z, z);
    acc.AddXY({d.centre.x + d.radius, d.centre.y + d.radius}, z, z);
  }
  return true;
}

void AngleDimensionHotspots(const Element& e, HotspotList& out) {
  const HostAngleDimensionPart& d = e.rec.angleDimension();
  for (const API_Coord& p : {d.centre, d.arm1, d.arm2}) out.Add(p, 0);
}

void AngleDimensionTransform(Element& e, const PlanMap& map) {
  HostAngleDimensionPart& d = e.rec.angleDimension();
  d.centre = map.Point(d.centre);
  d.textPoint = map.Point(d.textPoint);
  // A mirror turns the angle's sense: the arms swap to keep it counter-clockwise.
  const API_Coord a1 = map.Point(d.arm1), a2 = map.Point(d.arm2);
  d.arm1 = map.mirrors ? a2 : a1;
  d.arm2 = map.mirrors ? a1 : a2;
}

// --- hotspots ----------------------------------------------------------------------------

// A Point: its position at byte 40 (as a line's first point) and in par1.
void HotspotLook(PlanBuilder& b) {
  b.Style(PenOr(b.elem.rec.hotspot().pen, 1), kSolidLine, 0.0, kOrderModel);
  b.Point(b.elem.rec.hotspot().pos);
}

bool HotspotBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const double h = z + e.rec.hotspot().height;
  acc.AddXY(e.rec.hotspot().pos, h, h);
  return true;
}

void HotspotHotspots(const Element& e, HotspotList& out) { out.Add(e.rec.hotspot().pos, e.rec.hotspot().height); }

// --- drawings ----------------------------------------------------------------------------

void DrawingDefaults(const Model&, double, Element& out) {
  out.rec.drawing().magnification = 1.0;
  out.rec.drawing().drawingScale = 100.0;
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
  if (b.elem.memo().drafting().drawingData.empty()) return;
  DrawingData data;
  if (!DecodeDrawingData(b.elem.memo().drafting().drawingData, data)) return;
  for (const Element& item : data.elements) {
    if (item.Type() == HostElemType::Drawing) continue;
    for (Primitive& p : ElementPrimitives(b.model, item, data.scale > 0.0 ? data.scale : b.scale)) {
      Move(p, b.elem.rec.drawing().origin);
      p.rec.header.elemGuid = b.elem.rec.header().guid;
      p.rec.header.layer = b.elem.rec.header().layer;
      b.out.push_back(std::move(p));
    }
  }
}

// The captured content's box, where the drawing shows it.
bool DrawingBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const API_Box& c = e.rec.drawing().bounds;
  if (c.xMin > c.xMax || c.yMin > c.yMax) return false;
  acc.AddXY({c.xMin + e.rec.drawing().origin.x, c.yMin + e.rec.drawing().origin.y}, z, z);
  acc.AddXY({c.xMax + e.rec.drawing().origin.x, c.yMax + e.rec.drawing().origin.y}, z, z);
  return true;
}

// User edits in plan: points and outlines mapped, directions turned.
void LineTransform(Element& e, const PlanMap& map) {
  e.rec.line().begC = map.Point(e.rec.line().begC);
  e.rec.line().endC = map.Point(e.rec.line().endC);
}

// A mirrored arc runs the other way: from -end to -beg about its mirrored main axis.
void ArcTransform(Element& e, const PlanMap& map) {
  HostArcPart& a = e.rec.arc();
  a.origC = map.Point(a.origC);
  a.mainAxisDir = map.Direction(a.mainAxisDir);
  if (map.mirrors) {
    const double beg = a.begAng;
    a.begAng = -a.endAng;
    a.endAng = -beg;
  }
}

void TextTransform(Element& e, const PlanMap& map) {
  e.rec.text().loc = map.Point(e.rec.text().loc);
  // Text stays readable: a mirror moves it, it does not write it backwards.
  if (!map.mirrors) e.rec.text().angle = ReduceAngle(map.Direction(e.rec.text().angle));
}

void OutlineTransform(Element& e, const PlanMap& map) { MapPolygon(e.memo().poly, map); }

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
  e.rec.hotspot().pos = map.Point(e.rec.hotspot().pos);
  e.rec.hotspot().height += map.dz;
}

}  // namespace

void DimensionPointsFromPolygon(Element& e) {
  if (e.Type() != HostElemType::Dimension) return;
  if (!e.memo().drafting().dimPoints.empty() || e.memo().poly.coords.size() < 2) {
    e.memo().poly = Polygon();  // the points are the dimension's: a polygon given with them is a reading of them
    return;
  }
  HostDimensionPart& d = e.rec.dimension();
  const std::vector<API_Coord>& c = e.memo().poly.coords;
  for (size_t i = 1; i < c.size(); ++i) {
    HostDimPoint p{};
    p.loc = c[i];
    p.free = 1;
    p.witnessKind = d.witnessKind;
    p.witnessGap = d.witnessGap;
    e.memo().drafting().dimPoints.push_back(p);
  }
  d.pointCount = Int32(e.memo().drafting().dimPoints.size());
  const API_Coord dir = Sub(c.back(), c[1]);
  if (!(std::hypot(d.direction.x, d.direction.y) > kTiny)) {
    d.refC = c[1];
    d.direction = std::hypot(dir.x, dir.y) > kTiny ? Mul(dir, 1.0 / std::hypot(dir.x, dir.y)) : API_Coord{1.0, 0.0};
  }
  d.dirCode = DirCodeOf(d.direction);
  e.memo().poly = Polygon();
}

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
  dimension.complete = DimensionComplete;
  dimension.box = DimensionBox;
  dimension.hotspots = DimensionHotspots;
  dimension.transform = DimensionTransform;

  ElementKind& angle = t.Add(HostElemType::AngleDimension);
  SetFields<HostAngleDimensionPart>(angle);
  angle.plan = {"dimension", 7};
  angle.look = AngleDimensionLook;
  angle.defaults = AngleDimensionDefaults;
  angle.box = AngleDimensionBox;
  angle.hotspots = AngleDimensionHotspots;
  angle.transform = AngleDimensionTransform;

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
