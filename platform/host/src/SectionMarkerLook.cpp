// The section marker's plan look (SectionMarkerLook.hpp).
#include "SectionMarkerLook.hpp"

#include <cmath>
#include <string>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

// The text's height on paper (mm).
constexpr double kTextSizeMm = 2.5;
// How far past the tick the text's anchor stands (metres).
constexpr double kTextGap = 0.05;
// Text justification: centred.
constexpr Int32 kCentred = 1;

void Look(PlanBuilder& b, const LibPart& part) {
  const HostObjectPart& o = b.elem.rec.object();
  const double length = PartParamValue(b.elem, part, "A", 1.0);
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  const API_Coord p = o.pos;
  const API_Coord q{p.x + length * c, p.y + length * s};
  // The side the section looks at: the right of the line's direction.
  const API_Coord right{s, -c};
  b.Style(o.pen > 0 ? o.pen : 1, 1, 0.0, 0);
  b.Line(p, q);
  std::string text;
  if (const Param* t = FindPartParam(b.elem, part, "iText1"); t != nullptr && t->IsText() && !t->IsArray())
    text = GS::FromUtf16(std::u16string(t->rec.value.uStr), CC_UTF8);
  for (const API_Coord& end : {p, q}) {
    const API_Coord tip = Add(end, Mul(right, kSectionMarkerTick));
    b.Line(end, tip);
    if (!text.empty()) b.Text(text, Add(tip, Mul(right, kTextGap)), kTextSizeMm, 0.0, 1, 0, kCentred);
  }
}

}  // namespace

LibPartLook SectionMarkerLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
