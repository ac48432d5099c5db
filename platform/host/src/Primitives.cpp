// Elements as shape primitives: the builder each kind's look draws with, and the
// entry that asks the element's kind (ElementKind::look).
#include "Primitives.hpp"

#include <algorithm>

#include "ElementKinds.hpp"
#include "GSRoot/CharConv.hpp"

namespace SpHost {

// The values are sticky: every primitive made after this call takes them until the next call,
// while those already in the list keep theirs.
void PlanBuilder::Style(Int16 pen, Int32 ltype, double width, UInt8 order) {
  pen_ = pen;
  ltype_ = ltype;
  width_ = width;
  order_ = order;
}

// The reference points into the growing list, so fill the primitive in before making the next one;
// another call may move the storage and leave the reference dangling.
Primitive& PlanBuilder::New(Int32 kind) {
  out.emplace_back();
  HostPrimHeader& h = out.back().rec.header;
  h.typeID = kind;
  h.layer = elem.rec.header().layer;
  h.elemGuid = elem.rec.header().guid;
  h.pen = pen_;
  h.drwIndex = order_;
  h.ltypeInd = ltype_;
  h.lineWidth = width_;
  return out.back();
}

void PlanBuilder::Line(API_Coord a, API_Coord b) {
  Primitive& p = New(HostPrimKind::Line);
  p.rec.line.c1 = a;
  p.rec.line.c2 = b;
}

void PlanBuilder::Arc(API_Coord c, double r, double mainAxisDir, double ratio, double beg, double end, bool whole,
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

void PlanBuilder::Text(const std::string& utf8, API_Coord at, double sizeMm, double angle, Int16 font, Int16 face,
                       Int32 just, double widthFactor, double spacingFactor) {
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
  // The UTF-16 form is made first because the eight-bit text is converted from it, not from the
  // UTF-8 input.
  p.text16 = GS::ToUtf16(utf8, CC_UTF8);
  p.text8 = GS::FromUtf16(p.text16, CC_Default);
}

void PlanBuilder::Polygon(const SpHost::Polygon& poly, bool filled, Int32 fill, Int16 fillPen, Int16 bkgPen) {
  if (poly.Empty() || poly.pends.size() < 2) return;
  Primitive& p = New(HostPrimKind::Polygon);
  p.coords = poly.coords;
  p.pends = poly.pends;
  p.arcs = poly.parcs;
  HostPrimPolygon& g = p.rec.poly;
  // Both arrays carry one leading entry that is not counted. A square has six coords (the leading
  // one, four corners, the closing repeat) and two pends, giving 5 and 1.
  g.nCoords = Int32(p.coords.size()) - 1;
  g.nSubPolys = Int32(p.pends.size()) - 1;
  g.nArcs = Int32(p.arcs.size());
  g.fillInd = fill;
  g.fillPen = fillPen;
  g.bkgPen = bkgPen;
  g.filled = filled ? 1 : 0;
}

void PlanBuilder::Hatch(Int32 beg, Int32 fill, Int16 fillPen, Int16 bkgPen) {
  Primitive& p = New(beg);
  p.rec.hatch.fillInd = fill;
  p.rec.hatch.fillPen = fillPen;
  p.rec.hatch.bkgPen = bkgPen;
}

// The filled polygon has to lie between the two border primitives, and the contour follows the end
// one so that it stays outside the announced fill.
void PlanBuilder::CutArea(const SpHost::Polygon& poly, Int32 fill, Int16 fillPen, bool contour) {
  if (poly.Empty()) return;
  Hatch(HostPrimKind::HatchBorderBeg, fill, fillPen, 0);
  Polygon(poly, true, fill, fillPen, 0);
  Hatch(HostPrimKind::HatchBorderEnd, fill, fillPen, 0);
  if (contour) Polygon(poly, false);
}

void PlanBuilder::Point(API_Coord at) {
  Primitive& p = New(HostPrimKind::Point);
  p.rec.line.c1 = at;
  p.coords = {at};
}

void PlanBuilder::Picture(const API_Box& box) { New(HostPrimKind::PictureBeg).rec.picture.box = box; }

// A model size of 250 at scale 100 gives 2.5 on paper; a zero, negative or NaN scale returns the
// size undivided.
double PlanBuilder::PaperSize(double size, bool paperSized) const {
  return paperSized || !(scale > 0.0) ? size : size / scale;
}

void PlanBuilder::Outline(Int16 pen, UInt8 order) {
  Style(pen, kSolidLine, 0.0, order);
  Polygon(elem.memo().poly, false);
}

// Both outputs are set before the lookup, so a missing attribute still leaves them defined; a cut
// fill pen of 0 falls back to the given pen.
void CutFillOf(const Model& m, Int32 buildingMaterial, Int16 pen, Int32& fill, Int16& fillPen) {
  fill = 0;
  fillPen = pen;
  if (const Attribute* a = m.FindAttribute(HostAttrType::BuildingMaterial, buildingMaterial)) {
    fill = a->rec.buildingMaterial.cutFill;
    fillPen = PenOr(a->rec.buildingMaterial.cutFillPen, pen);
  }
}

std::vector<Primitive> ElementPrimitives(const Model& m, const Element& e, double drawingScale) {
  PlanBuilder b(m, e, drawingScale);
  const ElementKind& kind = KindOf(e.Type());
  if (kind.look != nullptr) kind.look(b);
  return std::move(b.out);
}

PlanKind PlanKindOf(Int32 elementType) { return KindOf(elementType).plan; }

ModelKind ModelKindOf(Int32 elementType) { return KindOf(elementType).model; }

namespace {
// Positive when o, a, b turn left, zero when they are collinear: (0,0), (1,0), (1,1) gives 1.
double Turn(API_Coord o, API_Coord a, API_Coord b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
}  // namespace

// The monotone chain.
std::vector<API_Coord> ConvexHull(std::vector<API_Coord> p) {
  std::sort(p.begin(), p.end(), [](API_Coord a, API_Coord b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  if (p.size() < 3) return p;
  std::vector<API_Coord> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The rightmost point already ends the lower chain, so the way back starts one before it, and
  // the raised limit keeps that chain from being popped.
  for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The walk ends on its first point again, so the repeat is dropped: a unit square reaches k = 5
  // and keeps 4. Collinear input leaves just two points, which callers can tell by the size.
  h.resize(k - 1);
  return h;
}

}  // namespace SpHost
