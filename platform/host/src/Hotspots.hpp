// Hotspots of elements. Internal to sp_host.
#pragma once
#include "SpHost/Model.hpp"

namespace SpHost {
// The element's hotspots in plan and height; neighbour inIndex i names the i-th (from 1).
std::vector<HostElemHotspot> ElementHotspots(const Model& m, const Element& e);
}
