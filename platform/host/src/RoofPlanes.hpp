// The single-plane parts of a multi-plane roof (ApiDecompose.cpp). Internal to sp_host.
#pragma once
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

// One part: a class-0 roof record (its own GUID, pivot line and slope) over its outline.
struct RoofPlanePart {
  HostElementRecord rec{};
  Polygon outline;
};

// The parts of a multi-plane roof in pivot-edge order, as HostElementDecompose
// hands them out; false (no parts) when the outline has fewer than three points.
bool RoofPlaneParts(const Element& roof, std::vector<RoofPlanePart>& parts);
// The roof's outline in plan: a multi-plane roof's pivot outline grown by its eaves
// overhang (its first contour); the memo polygon of every other roof.
Polygon RoofPlanOutline(const Element& roof);

}  // namespace SpHost
