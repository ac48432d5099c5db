// Hotspots of elements. Internal to sp_host.
#pragma once
#include "SpHost/Model.hpp"

namespace SpHost {

// The element's hotspots in plan and height; neighbour inIndex i names the i-th (from 1).
std::vector<HostElemHotspot> ElementHotspots(const Model& m, const Element& e);

// The hotspots of one element as its kind lists them.
class HotspotList {
 public:
  HotspotList(const Element& e, double storyLevel, std::vector<HostElemHotspot>& out)
      : elem_(e), z_(storyLevel), out_(out) {}
  // A hotspot at c, dz above the story level.
  void Add(const API_Coord& c, double dz);

 private:
  const Element& elem_;
  double z_;
  std::vector<HostElemHotspot>& out_;
};

}  // namespace SpHost
