// The looks of library parts that draw themselves: objects and lamps placed from a
// library part with a look registered here are drawn in plan and built in 3D by it,
// from their parameters; every other part keeps the object kind's box. Internal to
// sp_host.
//
// A look is found by the part's main GUID first, then by its name (UTF-8), so a
// family of parts (planks, logs, boards ...) registers once per part or per name.
#pragma once
#include <string>
#include <vector>

#include "Mesh3D.hpp"
#include "Primitives.hpp"

namespace SpHost {

// A hotspot a part adds to its element's own: where it lies (model coordinates) and
// the part's code for it.
struct LookHotspot {
  API_Coord3D at{};
  Int32 code = 0;
  Int32 kind = 0;  // API_Neig::hotspotKind
};

struct LibPartLook {
  // The plan look of an element placed from the part; null keeps the box outline.
  void (*look)(PlanBuilder& b, const LibPart& part) = nullptr;
  // Its bodies; null keeps the box.
  void (*bodies)(const Model& m, const Element& e, const LibPart& part, std::vector<Body3D>& out) = nullptr;
  // A box in plan (z 0) holding every point its look draws, found without drawing
  // it; null or false where the part cannot say (ElementKind::planReach).
  bool (*planReach)(const Element& e, const LibPart& part, API_Box3D& box) = nullptr;
  // The hotspots it adds after the element's box corners; null adds none.
  void (*hotspots)(const Model& m, const Element& e, const LibPart& part, std::vector<LookHotspot>& out) = nullptr;
};

// Registers (or replaces) the look of the parts with this main GUID, or this name.
void RegisterLibPartLook(const GS::Guid& mainGuid, const LibPartLook& look);
void RegisterLibPartLook(const std::string& name, const LibPartLook& look);
// Removes a registration; false when there was none.
bool UnregisterLibPartLook(const GS::Guid& mainGuid);
bool UnregisterLibPartLook(const std::string& name);
// The look registered for the part (a copy); one without hooks when none is.
LibPartLook FindLibPartLook(const LibPart& part);

// A parameter of an element placed from the part: the element's own, else the
// part's default; names compared without letter case. Null when neither has it.
const Param* FindPartParam(const Element& e, const LibPart& part, const char* name);
// That parameter's number; the fallback for a missing, array or text parameter.
double PartParamValue(const Element& e, const LibPart& part, const char* name, double fallback = 0.0);

// The markers' cross: two lines of pen 1 over the part's A × B (the object's size
// when the part has none), centred on the object's position. Returns the cross's
// upper right end.
API_Coord DrawPartCross(PlanBuilder& b, const LibPart& part);

}  // namespace SpHost
