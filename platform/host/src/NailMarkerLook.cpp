// The nail marker's plan look (NailMarkerLook.hpp).
#include "NailMarkerLook.hpp"

namespace SpHost {

namespace {

void Look(PlanBuilder& b, const LibPart& part) { DrawPartCross(b, part); }

}  // namespace

LibPartLook NailMarkerLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
