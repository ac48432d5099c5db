// The drawing frames' plan look (PrintFrameLook.hpp).
#include "PrintFrameLook.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

// Text justification: centred on the base line.
constexpr Int32 kCentred = 1;
// A capital's height per letter height: a row's text stands this much of its letter
// height below the row's middle, so that its capitals sit in the middle.
constexpr double kCapHeight = 0.7;

// A number with at most three decimals, trailing zeros dropped.
std::string Short(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string out(text);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

void Look(PlanBuilder& b, const LibPart& part) {
  const HostObjectPart& o = b.elem.rec.object();
  const double a = PartParamValue(b.elem, part, "A", o.xRatio);
  const double h = PartParamValue(b.elem, part, "B", o.yRatio);
  const API_Coord p = o.pos;
  b.Style(1, 1, 0.0, o.drwIndex != 0 ? o.drwIndex : kOrderModel);
  b.Line(p, {p.x + a, p.y});
  b.Line({p.x + a, p.y}, {p.x + a, p.y + h});
  b.Line({p.x + a, p.y + h}, {p.x, p.y + h});
  b.Line({p.x, p.y + h}, p);
  if (!(a > 0.0) || !(h > 0.0) || !(b.scale > 0.0)) return;
  // Paper millimetres to model units at the drawing's scale.
  const double mm = b.scale / 1000.0;
  const double width = std::min(kTitleBlockWidthMm * mm, a);
  const double height = std::min((kTitleIdRowMm + kTitleScaleRowMm) * mm, h);
  const double scaleRow = height * kTitleScaleRowMm / (kTitleIdRowMm + kTitleScaleRowMm);
  const double x0 = p.x + a - width, xm = p.x + a - width / 2;
  b.Line({x0, p.y}, {x0, p.y + height});
  b.Line({x0, p.y + height}, {p.x + a, p.y + height});
  b.Line({x0, p.y + scaleRow}, {p.x + a, p.y + scaleRow});
  std::u16string title;
  if (b.elem.memo().hasIdText) {
    title = b.elem.memo().idText;
  } else if (const Param* name = FindPartParam(b.elem, part, "name");
             name != nullptr && name->IsText() && !name->IsArray()) {
    title = std::u16string(name->rec.value.uStr);
  }
  if (!title.empty())
    b.Text(GS::FromUtf16(title, CC_UTF8), {xm, p.y + (scaleRow + height) / 2 - kCapHeight * kTitleIdLetterMm * mm / 2},
           kTitleIdLetterMm, 0.0, 1, 0, kCentred);
  b.Text(ScaleText(b.scale), {xm, p.y + scaleRow / 2 - kCapHeight * kTitleScaleLetterMm * mm / 2},
         kTitleScaleLetterMm, 0.0, 1, 0, kCentred);
}

}  // namespace

std::string ScaleText(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return std::string();
  return scale >= 1.0 ? "1:" + Short(scale) : Short(1.0 / scale) + ":1";
}

LibPartLook PrintFrameLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
