// The nail marker's plan look (NailMarkerLook.hpp).
#include "NailMarkerLook.hpp"

namespace SpHost {

namespace {

void Look(PlanBuilder& b, const LibPart& part) {
  const HostObjectPart& o = b.elem.rec.object;
  const double a = PartParamValue(b.elem, part, "A", o.xRatio) / 2;
  const double h = PartParamValue(b.elem, part, "B", o.yRatio) / 2;
  const API_Coord p = o.pos;
  b.Style(1, 1, 0.0, 0);
  b.Line({p.x - a, p.y - h}, {p.x + a, p.y + h});
  b.Line({p.x - a, p.y + h}, {p.x + a, p.y - h});
}

}  // namespace

LibPartLook NailMarkerLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
