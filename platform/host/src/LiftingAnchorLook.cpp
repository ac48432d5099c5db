// The lifting anchor's plan look (LiftingAnchorLook.hpp).
#include "LiftingAnchorLook.hpp"

#include <string>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

// The text's height on paper (mm).
constexpr double kTextSizeMm = 2.0;

// DrawPartCross runs first because its returned end is where the text is anchored.
void Look(PlanBuilder& b, const LibPart& part) {
  const API_Coord corner = DrawPartCross(b, part);
  const HostObjectPart& o = b.elem.rec.object();
  // A is a diameter, so an A of 0.3 gives a radius of 0.15.
  const double r = PartParamValue(b.elem, part, "A", o.xRatio) / 2;
  b.Arc(o.pos, r, 0.0, 1.0, 0.0, 0.0, true, false);
  const Param* text = FindPartParam(b.elem, part, "iText");
  // A missing, numeric or array iText leaves just the cross and circle.
  if (text == nullptr || !text->IsText() || text->IsArray()) return;
  const std::u16string value(text->rec.value.uStr);
  if (!value.empty()) b.Text(GS::FromUtf16(value, CC_UTF8), corner, kTextSizeMm, 0.0, 1, 0, 0);
}

}  // namespace

// The other hooks stay null, so the 3D body remains the box.
LibPartLook LiftingAnchorLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
