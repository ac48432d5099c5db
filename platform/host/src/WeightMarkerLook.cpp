// The weight marker's plan look (WeightMarkerLook.hpp).
#include "WeightMarkerLook.hpp"

#include <string>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

// The text's height on paper (mm) when the part gives none.
constexpr double kTextSizeMm = 2.5;

// The symbols' size as a part of the cross.
constexpr double kSymbolPart = 0.4;

void Look(PlanBuilder& b, const LibPart& part) {
  const API_Coord corner = DrawPartCross(b, part);
  // Left of the cross: a window (a square with its sill) and a door (a taller
  // rectangle with its swing's diagonal) when the weight counts them.
  const HostObjectPart& o = b.elem.rec.object();
  const double s = PartParamValue(b.elem, part, "A", o.xRatio) * kSymbolPart;
  double x = o.pos.x - PartParamValue(b.elem, part, "A", o.xRatio) / 2 - s * 1.25;
  const double y = o.pos.y - s / 2;
  const auto rect = [&](double w, double h) {
    b.Line({x, y}, {x + w, y});
    b.Line({x + w, y}, {x + w, y + h});
    b.Line({x + w, y + h}, {x, y + h});
    b.Line({x, y + h}, {x, y});
  };
  if (PartParamValue(b.elem, part, "iSymbolWin", 0) != 0) {
    rect(s, s);
    b.Line({x, y + s / 2}, {x + s, y + s / 2});
    x -= s * 1.25;
  }
  if (PartParamValue(b.elem, part, "iSymbolDoor", 0) != 0) {
    rect(s * 0.6, s * 1.2);
    b.Line({x, y}, {x + s * 0.6, y + s * 1.2});
  }
  const Param* text = FindPartParam(b.elem, part, "iText");
  if (text == nullptr || !text->IsText() || text->IsArray()) return;
  const std::u16string value(text->rec.value.uStr);
  if (value.empty()) return;
  b.Text(GS::FromUtf16(value, CC_UTF8), corner, kTextSizeMm, 0.0, 1, 0, 0);
}

}  // namespace

LibPartLook WeightMarkerLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
