// The weight marker's plan look (WeightMarkerLook.hpp).
#include "WeightMarkerLook.hpp"

#include <string>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

// The text's height on paper (mm) when the part gives none.
constexpr double kTextSizeMm = 2.5;

void Look(PlanBuilder& b, const LibPart& part) {
  const API_Coord corner = DrawPartCross(b, part);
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
