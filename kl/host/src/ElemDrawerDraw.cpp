// Drawing one element into the drawer: plain 2D elements are copied with their memo;
// every other element is drawn by the host as shape primitives, which are turned into
// 2D element records here, clipped to the drawer's clip box.
//
// The host's primitive callback carries no user data, so the drawer that draws is
// reached through one library-wide pointer, set only inside DrawElem (and put back
// to what it was when DrawElem returns). The callback never lets an exception out
// and always answers 0: its failures collect in the drawer's primError (the first
// one stays).
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlHost/ElemKinds.hpp"
#include "KlHost/PolyElemReaders.hpp"

namespace {

constexpr double kHalfPi = GS::HalfPi;
// Axis ratios closer to 1 than this make a circular arc.
constexpr double kCircularRatio = 1e-5;
// The text's base line sits this share of its height above the anchor, beyond the
// font's leading (the gap the host leaves under the letters).
constexpr double kTextBaseGap = 0.075;
// Exploded edges shorter than this are no drawing.
constexpr double kMinEdgeLength = 1e-9;

CAcadElemDrawer* gDrawing = nullptr;  // the drawer inside DrawElem, else null

// Puts the previous drawer back on every way out of DrawElem.
class CurrentDrawer {
 public:
  explicit CurrentDrawer(CAcadElemDrawer* drawer) : previous_(gDrawing) { gDrawing = drawer; }
  ~CurrentDrawer() { gDrawing = previous_; }
  CurrentDrawer(const CurrentDrawer&) = delete;
  CurrentDrawer& operator=(const CurrentDrawer&) = delete;

 private:
  CAcadElemDrawer* previous_;
};

bool IsPlain2D(Int32 type) {
  return type == HostElemType::Hatch || type == HostElemType::PolyLine || type == HostElemType::Arc ||
         type == HostElemType::Circle || type == HostElemType::Spline;
}

// A new handle holding n records; false when memory runs out.
template <class T>
bool ToHandle(GSHandle& handle, const T* data, size_t n) {
  handle = BMAllocateHandle(GSSize(n * sizeof(T)), ALLOCATE_CLEAR, 0);
  if (handle == nullptr) return false;
  if (n > 0 && data != nullptr) std::memcpy(*handle, data, n * sizeof(T));
  return true;
}

// The leading and cap height of a font, of the substitute the font names when it
// names one. Zero when the font cannot be read.
struct FontLeading {
  double capHeight = 0, internalLeading = 0, externalLeading = 0;
};

FontLeading ReadFontLeading(Int16 font) {
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::Font;
  attr.header.index = font;
  if (HostAttributeGet(&attr) != NoError) return FontLeading();
  if (attr.font.substitute != 0) {
    HostAttributeRecord sub{};
    sub.header.typeID = HostAttrType::Font;
    sub.header.index = attr.font.substitute;
    if (HostAttributeGet(&sub) == NoError) attr = sub;
  }
  return FontLeading{attr.font.capHeight, attr.font.internalLeading, attr.font.externalLeading};
}

// The primitive's text as UTF-8, the code of text memos.
std::string PrimText(const void* par1, const void* par2) {
  if (par2 != nullptr) return GS::FromUtf16(std::u16string_view(static_cast<const char16_t*>(par2)), CC_UTF8);
  if (par1 != nullptr) return GS::FromUtf16(GS::ToUtf16(static_cast<const char*>(par1), CC_Default), CC_UTF8);
  return std::string();
}

// An edge of an exploded outline, fed back as a line or arc primitive.
struct ExplodeContext {
  CAcadElemDrawer* drawer;
  const HostPrimHeader* head;
};

}  // namespace

// --- drawing one element ---------------------------------------------------------------

GSErrCode CAcadElemDrawer::DrawElem(const HostElementRecord& element) {
  if (state != kStateCollecting) return APIERR_GENERAL;
  currentSource = element.header.guid;
  API_Box3D box{};
  const bool boxRead =
      HostDatabase_GetElementBox(&element.header, &box) == NoError;
  if ((options & kOptExplode) != 0 || !IsPlain2D(element.header.typeID))
    return DrawPrimitives(element, boxRead, box);

  if (clipping && boxRead && !BoxesOverlap(clipBox, API_Box{box.xMin, box.yMin, box.xMax, box.yMax}))
    return NoError;
  GSErrCode result = NoError;
  try {
    Item item;
    item.source = currentSource;
    item.record.header = element.header;
    result = ACAPI_Element_Get(&item.record, 0);
    if (result == NoError) result = HostElementGetMemo(&element.header.guid, &item.memo, HostMemoMask::All);
    if (result == NoError) items.push_back(std::move(item));
  } catch (const std::bad_alloc&) {
    result = APIERR_MEMFULL;
  }
  if (result == NoError) hasContent = true;
  if (boxRead) AddBox(box.xMin, box.yMin, box.xMax, box.yMax);
  return result;
}

GSErrCode CAcadElemDrawer::DrawPrimitives(const HostElementRecord& element, bool boxRead, const API_Box3D& box) {
  HostStoryInfo info{};
  const GSErrCode storyErr = HostEnvironment_GetStoryInfo(&info);
  if (info.data != nullptr) BMKillHandle(&info.data);
  if (storyErr != NoError) return storyErr;
  story = info.actStory;

  primError = NoError;
  primsDrawn = false;
  pictureSeen = false;
  hatchFill = HatchFill();
  GSErrCode drawErr = NoError;
  {
    CurrentDrawer current(this);
    drawErr = HostElementDrawPrimitives(&element, &CAcadElemDrawer::OnPrimitive);
  }
  if (primsDrawn) {
    hasContent = true;
  } else if (boxRead && pictureSeen && clipping && clipPoly.IntersectsRect(box.xMin, box.yMin, box.xMax, box.yMax)) {
    AddBox(box.xMin, box.yMin, box.xMax, box.yMax);
  }
  // The callback answers 0 to the host, so a failure of the host call is the host's own.
  return primError != NoError ? primError : drawErr;
}

// --- primitives ----------------------------------------------------------------------------

GSErrCode CAcadElemDrawer::OnPrimitive(const HostPrimElement* prim, const void* par1, const void* par2,
                                       const void* par3) {
  CAcadElemDrawer* d = gDrawing;
  if (d == nullptr || prim == nullptr) return NoError;
  try {
    switch (prim->header.typeID) {
      case HostPrimKind::Line:
        d->OnLine(*prim);
        break;
      case HostPrimKind::Arc:
        d->OnArc(*prim);
        break;
      case HostPrimKind::Text:
        d->OnText(*prim, par1, par2);
        break;
      case HostPrimKind::PolyLine:
        d->OnPolyLine(*prim, par1);
        break;
      case HostPrimKind::Polygon:
        d->OnPolygon(*prim, par1, par2, par3);
        break;
      case HostPrimKind::PictureBeg:
        d->pictureSeen = true;
        break;
      case HostPrimKind::HatchBorderBeg:
      case HostPrimKind::HatchLinesBeg:
        d->hatchFill = HatchFill{true, prim->hatch.fillInd, prim->hatch.fillPen, prim->hatch.bkgPen};
        break;
      case HostPrimKind::HatchBorderEnd:
      case HostPrimKind::HatchLinesEnd:
        d->hatchFill = HatchFill();
        break;
      default:
        break;
    }
  } catch (const std::bad_alloc&) {
    d->Fail(APIERR_MEMFULL);
  } catch (...) {
    d->Fail(APIERR_GENERAL);
  }
  return NoError;
}

void CAcadElemDrawer::Fail(GSErrCode err) {
  if (primError == NoError) primError = err;
}

bool CAcadElemDrawer::InClip(const API_Coord& p) const {
  return p.x >= clipBox.xMin - kBoxTolerance && p.x <= clipBox.xMax + kBoxTolerance &&
         p.y >= clipBox.yMin - kBoxTolerance && p.y <= clipBox.yMax + kBoxTolerance;
}

bool CAcadElemDrawer::Keep(const HostPrimHeader& head, HostElementRecord& record, HostElementMemo& memo) {
  record.header.layer = head.layer;
  record.header.floorInd = story;
  const kl::SElemKind* kind = kl::ElemKindOf(record.header.typeID);
  if (kind != nullptr && kind->setDrawOrder != nullptr)
    kind->setDrawOrder(record, head.drwIndex);
  try {
    Item item;
    item.source = currentSource;
    item.record = record;
    item.memo = memo;
    std::memset(&memo, 0, sizeof memo);  // the item owns it now, and disposes it if it is not kept
    items.push_back(std::move(item));
  } catch (const std::bad_alloc&) {
    Fail(APIERR_MEMFULL);
    return false;
  }
  primsDrawn = true;
  return true;
}

void CAcadElemDrawer::OnLine(const HostPrimElement& prim) {
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::Line;
  rec.line.pen = prim.header.pen;
  rec.line.ltypeInd = prim.header.ltypeInd;
  rec.line.lineWidth = prim.header.lineWidth;
  rec.line.begC = prim.line.c1;
  rec.line.endC = prim.line.c2;
  if (clipping && !ClipSegment(clipPoly, rec.line.begC, rec.line.endC)) return;
  HostElementMemo memo{};
  if (!Keep(prim.header, rec, memo)) return;
  AddPoint(rec.line.begC.x, rec.line.begC.y);
  AddPoint(rec.line.endC.x, rec.line.endC.y);
}

void CAcadElemDrawer::OnArc(const HostPrimElement& prim) {
  const HostPrimArc& a = prim.arc;
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::Arc;
  rec.arc.pen = prim.header.pen;
  rec.arc.ltypeInd = prim.header.ltypeInd;
  rec.arc.lineWidth = prim.header.lineWidth;
  rec.arc.origC = a.origC;
  rec.arc.r = a.r;
  rec.arc.mainAxisDir = a.mainAxisDir;
  rec.arc.ratio = std::fabs(a.ratio - 1.0) < kCircularRatio ? 1.0 : a.ratio;
  rec.arc.begAng = a.begAng;
  rec.arc.endAng = a.endAng;
  rec.arc.whole = a.whole;
  rec.arc.reflected = a.reflected;
  const API_Box box = ArcBox(rec.arc);
  if (clipping && !BoxesOverlap(box, clipBox)) return;
  HostElementMemo memo{};
  if (!Keep(prim.header, rec, memo)) return;
  AddBox(box.xMin, box.yMin, box.xMax, box.yMax);
}

void CAcadElemDrawer::OnText(const HostPrimElement& prim, const void* par1, const void* par2) {
  if ((options & kOptNoTexts) != 0) return;
  const HostPrimText& t = prim.text;
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::Text;
  rec.text.pen = prim.header.pen;
  rec.text.font = t.font;
  rec.text.faceBits = t.faceBits;
  rec.text.just = t.just;
  rec.text.size = t.size * drawingScale;
  rec.text.angle = t.angle;
  rec.text.widthFactor = 1.0;
  rec.text.spacingFactor = 1.0;
  // The anchor moves up, across the text direction, from where the host puts it to the
  // base line: the font's leading share of the letter height, the height itself and a gap.
  const double x = 0.001 * t.size * drawingScale;
  const FontLeading f = ReadFontLeading(t.font);
  const double whole = f.capHeight + f.externalLeading + f.internalLeading;
  const double leading = whole != 0.0 ? (f.externalLeading + f.internalLeading) * x / whole : 0.0;
  const double shift = leading + x + kTextBaseGap * x;
  rec.text.loc = API_Coord{t.loc.x + shift * std::cos(t.angle + kHalfPi), t.loc.y + shift * std::sin(t.angle + kHalfPi)};
  if (clipping && !InClip(rec.text.loc)) return;

  const std::string text = PrimText(par1, par2);
  HostElementMemo memo{};
  if (!ToHandle(memo.textContent, text.c_str(), text.size() + 1)) {
    Fail(APIERR_MEMFULL);
    return;
  }
  if (!Keep(prim.header, rec, memo)) return;
  AddPoint(rec.text.loc.x, rec.text.loc.y);
}

void CAcadElemDrawer::OnPolyLine(const HostPrimElement& prim, const void* par1) {
  const Int32 n = prim.pline.nCoords;  // points 0..n
  const auto* points = static_cast<const API_Coord*>(par1);
  if (n < 1 || points == nullptr) {
    Fail(APIERR_BADPARS);
    return;
  }
  const size_t count = size_t(n) + 1;
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::PolyLine;
  rec.polyLine.pen = prim.header.pen;
  rec.polyLine.ltypeInd = prim.header.ltypeInd;
  rec.polyLine.lineWidth = prim.header.lineWidth;
  rec.polyLine.nCoords = Int32(count);
  rec.polyLine.nSubPolys = 1;
  // The memo's coordinates are 1-based: entry 0 stays (0, 0).
  HostElementMemo memo{};
  const Int32 ends[2] = {0, Int32(count)};
  bool ok = ToHandle<API_Coord>(memo.coords, nullptr, count + 1) && ToHandle(memo.pends, ends, 2);
  if (ok) std::memcpy(reinterpret_cast<API_Coord*>(*memo.coords) + 1, points, count * sizeof(API_Coord));
  if (!ok) {
    DisposeMemo(memo);
    Fail(APIERR_MEMFULL);
    return;
  }
  if ((options & kOptExplode) != 0) {
    ExplodeOpen(prim.header, memo);
    DisposeMemo(memo);
    return;
  }
  bool anyInside = !clipping;
  for (size_t i = 0; i < count && !anyInside; ++i) anyInside = InClip(points[i]);
  if (!anyInside || !Keep(prim.header, rec, memo)) {
    DisposeMemo(memo);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    if (!clipping || InClip(points[i])) AddPoint(points[i].x, points[i].y);
}

void CAcadElemDrawer::OnPolygon(const HostPrimElement& prim, const void* par1, const void* par2, const void* par3) {
  const HostPrimPolygon& p = prim.poly;
  const auto* coords = static_cast<const API_Coord*>(par1);
  const auto* ends = static_cast<const Int32*>(par2);
  const auto* arcs = static_cast<const HostPolyArc*>(par3);
  // The arrays must agree with the counts before anything is read from them.
  bool valid = p.nCoords >= 2 && p.nSubPolys >= 1 && p.nArcs >= 0 && coords != nullptr && ends != nullptr &&
               (p.nArcs == 0 || arcs != nullptr);
  for (Int32 c = 0; valid && c <= p.nSubPolys; ++c)
    valid = c == 0 ? ends[0] == 0 : ends[c] > ends[c - 1] && ends[c] <= p.nCoords;
  valid = valid && ends[p.nSubPolys] == p.nCoords;
  for (Int32 k = 0; valid && k < p.nArcs; ++k)
    valid = arcs[k].begIndex >= 1 && arcs[k].begIndex <= p.nCoords && arcs[k].endIndex >= 1 &&
            arcs[k].endIndex <= p.nCoords;
  if (!valid) {
    Fail(APIERR_BADPOLY);
    return;
  }
  const bool filled = p.filled != 0;
  if (!filled && prim.header.ltypeInd == 0 && prim.header.lineWidth == 0.0) return;

  HostElementRecord rec{};
  if (filled) {
    rec.header.typeID = HostElemType::Hatch;
    rec.hatch.contPen = prim.header.pen;
    rec.hatch.contLtype = prim.header.ltypeInd;
    rec.hatch.contWidth = prim.header.lineWidth;
    rec.hatch.fillInd = hatchFill.active ? hatchFill.fillInd : p.fillInd;
    rec.hatch.fillPen = hatchFill.active ? hatchFill.fillPen : p.fillPen;
    rec.hatch.bkgPen = hatchFill.active ? hatchFill.bkgPen : p.bkgPen;
    rec.hatch.nCoords = p.nCoords;
    rec.hatch.nSubPolys = p.nSubPolys;
    rec.hatch.nArcs = p.nArcs;
  } else {
    rec.header.typeID = HostElemType::PolyLine;
    rec.polyLine.pen = prim.header.pen;
    rec.polyLine.ltypeInd = prim.header.ltypeInd;
    rec.polyLine.lineWidth = prim.header.lineWidth;
    rec.polyLine.nCoords = p.nCoords;
    rec.polyLine.nSubPolys = p.nSubPolys;
    rec.polyLine.nArcs = p.nArcs;
  }
  HostElementMemo memo{};
  bool ok = ToHandle<API_Coord>(memo.coords, nullptr, size_t(p.nCoords) + 1) &&
            ToHandle(memo.pends, ends, size_t(p.nSubPolys) + 1) &&
            (p.nArcs == 0 || ToHandle(memo.parcs, arcs, size_t(p.nArcs)));
  if (ok) std::memcpy(reinterpret_cast<API_Coord*>(*memo.coords) + 1, coords + 1, size_t(p.nCoords) * sizeof(API_Coord));
  if (!ok) {
    DisposeMemo(memo);
    Fail(APIERR_MEMFULL);
    return;
  }
  if ((options & kOptExplode) != 0 || (!filled && p.nSubPolys >= 2)) {
    Explode(prim.header, rec, memo);
    DisposeMemo(memo);
    return;
  }
  bool anyInside = !clipping;
  for (Int32 i = 1; i <= p.nCoords && !anyInside; ++i) anyInside = InClip(coords[i]);
  if (!anyInside || !Keep(prim.header, rec, memo)) {
    DisposeMemo(memo);
    return;
  }
  for (Int32 i = 1; i <= p.nCoords; ++i)
    if (!clipping || InClip(coords[i])) AddPoint(coords[i].x, coords[i].y);
}

// --- exploding -------------------------------------------------------------------------------

namespace {

int ExplodeEdge(KlgeoEdgeCallbackRec* edge) {
  const auto* ctx = static_cast<const ExplodeContext*>(edge->context);
  HostPrimElement prim{};
  prim.header = *ctx->head;
  if (edge->elem.header.typeID == KLGEO_ELEM_ARC) {
    prim.header.typeID = HostPrimKind::Arc;
    prim.arc.origC = edge->elem.arc.origC;
    prim.arc.r = edge->elem.arc.r;
    prim.arc.ratio = 1.0;
    prim.arc.begAng = edge->elem.arc.begAng;
    prim.arc.endAng = edge->elem.arc.endAng;
  } else {
    const API_Coord& a = edge->elem.line.begC;
    const API_Coord& b = edge->elem.line.endC;
    if (std::hypot(b.x - a.x, b.y - a.y) < kMinEdgeLength) return 0;
    prim.header.typeID = HostPrimKind::Line;
    prim.line.c1 = a;
    prim.line.c2 = b;
  }
  CAcadElemDrawer::OnPrimitive(&prim, nullptr, nullptr, nullptr);
  return 0;
}

}  // namespace

void CAcadElemDrawer::Explode(const HostPrimHeader& head, const HostElementRecord& record,
                              const HostElementMemo& memo) {
  CklgeoPoly outline;
  if (!kl::FromElemMemo(outline, &record, false, false, &memo)) {
    if (outline.hostErr != NoError) Fail(outline.hostErr);
    return;
  }
  ExplodeContext ctx{this, &head};
  outline.ForEachEdgeElem(&ctx, &ExplodeEdge, false);
}

// An open polyline is its chain of segments: the outline polygon would close it.
void CAcadElemDrawer::ExplodeOpen(const HostPrimHeader& head, const HostElementMemo& memo) {
  const auto* coords = reinterpret_cast<const API_Coord*>(*memo.coords);
  const auto* ends = reinterpret_cast<const Int32*>(*memo.pends);
  for (Int32 i = 1; i < ends[1]; ++i) {
    if (std::hypot(coords[i + 1].x - coords[i].x, coords[i + 1].y - coords[i].y) < kMinEdgeLength) continue;
    HostPrimElement prim{};
    prim.header = head;
    prim.header.typeID = HostPrimKind::Line;
    prim.line.c1 = coords[i];
    prim.line.c2 = coords[i + 1];
    OnLine(prim);
  }
}
