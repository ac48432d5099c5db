// The timber plank's machining hotspots (PlankLook.hpp): the part marks where each
// of its machinings lies, so that a click on the mark names the machining by the
// hotspot's code. Kept apart from the plank's body and plan look.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ElementKinds.hpp"
#include "LibPartLooks.hpp"
#include "PlankLook.hpp"

namespace SpHost {

namespace {
constexpr std::size_t kColumns = 16;
constexpr Int32 kCodeBase = 200000;
constexpr Int32 kCodeStep = 100;
// Ids above this would not fit the code.
constexpr double kLargestId = double((std::numeric_limits<Int32>::max() - kCodeBase) / kCodeStep);
}  // namespace

void TimberPlankHotspots(const Model& m, const Element& e, const LibPart& part, std::vector<LookHotspot>& out) {
  if (PartParamValue(e, part, "iIsProjOnly") != 0.0) {
    DrawnPlank drawn;
    if (!DrawnPlankOf(e, part, drawn)) return;
    const double z = StoryLevel(m, e) + e.rec.object().level;
    for (const API_Coord& c : drawn.outline) out.push_back({API_Coord3D{c.x, c.y, z}, 0, 2});
    for (const API_Coord& c : drawn.axis) out.push_back({API_Coord3D{c.x, c.y, z}, 0, 4});
    return;
  }
  const Param* table = FindPartParam(e, part, "iMc");
  if (table == nullptr || !table->IsArray() || table->IsText() || table->rec.dim2 != Int32(kColumns)) return;
  PlankFrameOf f;
  if (!PlankFrame(e, part, StoryLevel(m, e), f) || !std::isfinite(f.length)) return;
  const std::vector<double>& cells = table->numbers;
  for (std::size_t r = 0; r + kColumns <= cells.size(); r += kColumns) {
    const double* row = &cells[r];
    const double id = row[14];
    if (!std::isfinite(id) || id < 1 || id > kLargestId || std::floor(id) != id) continue;
    const double code = row[0];
    double along = std::isfinite(row[1]) ? std::clamp(row[1], 0.0, std::max(f.length, 0.0)) : 0.0;
    if (code >= 100 && code < 200) along = 0.0;
    if (code >= 200 && code < 300) along = f.length;
    LookHotspot h;
    h.at = API_Coord3D{f.start.x + f.x.x * along + f.z.x * f.height, f.start.y + f.x.y * along + f.z.y * f.height,
                       f.start.z + f.x.z * along + f.z.z * f.height};
    h.code = kCodeBase + kCodeStep * Int32(id);
    out.push_back(h);
  }
}

}  // namespace SpHost
