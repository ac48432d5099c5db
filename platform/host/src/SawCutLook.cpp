// The saw cut's plan look (SawCutLook.hpp).
#include "SawCutLook.hpp"

#include <cmath>

namespace SpHost {

namespace {

// Half the length of an over-cut tick, across the line (metres).
constexpr double kTickHalf = 0.03;
// An over-cut value above this lets the blade run past that end.
constexpr double kOverCutOn = 0.00001;

void Look(PlanBuilder& b, const LibPart& part) {
  const HostObjectPart& o = b.elem.rec.object();
  double dx = PartParamValue(b.elem, part, "iX2", 1.0) - PartParamValue(b.elem, part, "iX1", 0.0);
  const double dy = PartParamValue(b.elem, part, "iY2", 0.0) - PartParamValue(b.elem, part, "iY1", 0.0);
  if (o.reflected != 0) dx = -dx;
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  const API_Coord p = o.pos;
  const API_Coord q{p.x + dx * c - dy * s, p.y + dx * s + dy * c};
  b.Style(o.pen > 0 ? o.pen : 1, 1, 0.0, o.drwIndex != 0 ? o.drwIndex : kOrderModel);
  b.Line(p, q);
  const double length = std::hypot(q.x - p.x, q.y - p.y);
  if (!(length > 0) || !std::isfinite(length)) return;
  const double nx = -(q.y - p.y) / length * kTickHalf, ny = (q.x - p.x) / length * kTickHalf;
  if (PartParamValue(b.elem, part, "iOverCutBeg", 0.0) > kOverCutOn)
    b.Line({p.x - nx, p.y - ny}, {p.x + nx, p.y + ny});
  if (PartParamValue(b.elem, part, "iOverCutEnd", 0.0) > kOverCutOn)
    b.Line({q.x - nx, q.y - ny}, {q.x + nx, q.y + ny});
}

}  // namespace

LibPartLook SawCutLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
