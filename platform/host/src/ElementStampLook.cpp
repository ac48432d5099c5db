// The element stamp's plan look (ElementStampLook.hpp).
#include "ElementStampLook.hpp"

#include <string>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

constexpr const char* kLineParams[] = {"iLine1", "iLine2", "iLine3", "iLine4"};
// Lines a letter height and a half apart, starting half a letter in from the box.
constexpr double kLineStep = 1.5;

void Look(PlanBuilder& b, const LibPart& part) {
  const HostObjectPart& o = b.elem.rec.object();
  const double a = PartParamValue(b.elem, part, "A", o.xRatio);
  const double h = PartParamValue(b.elem, part, "B", o.yRatio);
  const double letter = PartParamValue(b.elem, part, "iTextSize", 0.1);
  const API_Coord p = o.pos;
  // The object's own drawing order is used when it has one; 0 falls back to kOrderModel.
  b.Style(1, 1, 0.0, o.drwIndex != 0 ? o.drwIndex : kOrderModel);
  b.Line(p, {p.x + a, p.y});
  b.Line({p.x + a, p.y}, {p.x + a, p.y + h});
  b.Line({p.x + a, p.y + h}, {p.x, p.y + h});
  b.Line({p.x, p.y + h}, p);
  // With a letter of 0.1 and a box height of 1.0 the first text stands 0.85 above the object's
  // position and the next at 0.70.
  double y = p.y + h - letter * kLineStep;
  for (const char* name : kLineParams) {
    const Param* param = FindPartParam(b.elem, part, name);
    // A skipped or empty text leaves y as it is, so the texts after it move up and no gap shows.
    if (param == nullptr || !param->IsText() || param->IsArray()) continue;
    std::u16string text(param->rec.value.uStr);
    if (text.empty()) continue;
    // The letter height is in metres and is turned into millimetres before PaperSize.
    b.Text(GS::FromUtf16(text, CC_UTF8), {p.x + letter * 0.5, y}, b.PaperSize(letter * 1000.0, false), 0.0, 1, 0, 0);
    y -= letter * kLineStep;
  }
}

}  // namespace

LibPartLook ElementStampLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
