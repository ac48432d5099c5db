// The element marker's plan look (ElementMarkerLook.hpp).
#include "ElementMarkerLook.hpp"

#include <string>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

// The texts' height on paper (mm), and their line step in letter heights.
constexpr double kTextSizeMm = 2.0;
constexpr double kLineStep = 1.5;
constexpr double kDefaultScale = 100.0;

void Look(PlanBuilder& b, const LibPart& part) {
  const API_Coord corner = DrawPartCross(b, part);
  // The texts stand on paper: their step in the model follows the drawing scale.
  const double step = kTextSizeMm * (b.scale > 0.0 ? b.scale : kDefaultScale) / 1000.0 * kLineStep;
  double y = corner.y;
  for (const char* name : {"iDimHor", "iDimVert"}) {
    const Param* text = FindPartParam(b.elem, part, name);
    if (text == nullptr || !text->IsText() || text->IsArray()) continue;
    const std::u16string value(text->rec.value.uStr);
    if (!value.empty()) b.Text(GS::FromUtf16(value, CC_UTF8), {corner.x, y}, kTextSizeMm, 0.0, 1, 0, 0);
    y -= step;
  }
}

}  // namespace

LibPartLook ElementMarkerLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
