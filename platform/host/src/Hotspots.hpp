// Hotspots of elements. Internal to sp_host.
#pragma once
#include <vector>

#include "LibPartLooks.hpp"
#include "SpHost/Model.hpp"

namespace SpHost {

// A click this near a hotspot (in plan) picks it.
constexpr double kHotspotPickRadius = 0.02;

// The element's hotspots in plan and height; neighbour inIndex i names the i-th (from 1).
std::vector<HostElemHotspot> ElementHotspots(const Model& m, const Element& e);
// The same list, kept from the last ask on this thread while the element, the rest
// of the model's elements, its story's level and the library stay as they were: a
// caller turning an element's hotspots into points one neighbour at a time builds
// the list once instead of once per hotspot. Valid until the next ask.
const std::vector<HostElemHotspot>& KeptElementHotspots(const Model& m, const Element& e);
// The index (from 1) of the element's hotspot nearest to the plan point within
// radius (the last of equally near ones: a part's own hotspots, listed after the
// box corners, win over a corner they lie on); 0 when none is.
Int32 HotspotIndexAt(const Model& m, const Element& e, const API_Coord& at, double radius);

// The hotspots a library part's look adds to an object or lamp placed from it.
std::vector<LookHotspot> PartLookHotspots(const Model& m, const Element& e);

// The hotspots of one element as its kind lists them.
class HotspotList {
 public:
  HotspotList(const Element& e, double storyLevel, std::vector<HostElemHotspot>& out)
      : elem_(e), z_(storyLevel), out_(out) {}
  // A hotspot at c, dz above the story level.
  void Add(const API_Coord& c, double dz, Int32 kind = 0);

 private:
  const Element& elem_;
  double z_;
  std::vector<HostElemHotspot>& out_;
};

}  // namespace SpHost
