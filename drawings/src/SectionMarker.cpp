// The section marker beside an element's section (Drawings/SectionMarker.hpp).
#include "Drawings/SectionMarker.hpp"

#include <cmath>

#include "Elements/MarkerObject.hpp"

namespace {

constexpr const char* kMarkerPath = "elem/settings/sectionmarker";
constexpr const char* kCreateFailed = "Creating marker failed";
constexpr double kMarkerB = 0.001;

}  // namespace

// The marker runs the full length from begin to end, on the anchor element's story and layer; side
// only decides which of the two ends it starts from.
API_Guid CreateSectionMarker(const CFrameServices& services, const API_Coord& begin, const API_Coord& end,
                             const API_Coord& side, const HostElementRecord& anchor, const std::string& text) {
  CFrameMarkerObject marker(services, kMarkerPath, kCreateFailed);
  marker.record.header.floorInd = anchor.header.floorInd;
  marker.record.header.layer = anchor.header.layer;
  // Applied before the geometry and text are set, so the values assigned below win over the
  // settings.
  marker.ApplySettings();
  // The side point on the marker's right: a point left of the line turns it round.
  API_Coord at = begin;
  double dx = end.x - begin.x, dy = end.y - begin.y;
  const double length = std::hypot(dx, dy);
  // From (0,0) to (4,0) with side (2,1) this gives (2*0 - 1*4)/4 = -1, so the marker starts at
  // (4,0) with angle pi. Coinciding ends skip the division and give angle 0.
  if (length > 0 && ((side.x - begin.x) * dy - (side.y - begin.y) * dx) / length < 0) {
    at = end;
    dx = -dx;
    dy = -dy;
  }
  marker.record.object.pos = at;
  marker.record.object.angle = std::atan2(dy, dx);
  marker.record.object.xRatio = length;
  marker.record.object.yRatio = kMarkerB;
  // A and B repeat xRatio and yRatio; change each pair together.
  marker.params.SetNum("A", length);
  marker.params.SetNum("B", kMarkerB);
  marker.params.SetStr("iText1", text.c_str());
  return marker.Create();
}
