// Bounding boxes of elements ('CABO'). Internal to sp_host.
#pragma once
#include <algorithm>

#include "SpHost/Model.hpp"

namespace SpHost {

// The element's 3D box from its bodies, else from its record and outline; false for
// an element without extent.
bool ElementBounds(const Model& m, const Element& e, API_Box3D& box);

// A box grown point by point.
struct BoxAccumulator {
  API_Box3D b{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  void Add(double x, double y, double z) {
    b.xMin = std::min(b.xMin, x);
    b.yMin = std::min(b.yMin, y);
    b.zMin = std::min(b.zMin, z);
    b.xMax = std::max(b.xMax, x);
    b.yMax = std::max(b.yMax, y);
    b.zMax = std::max(b.zMax, z);
  }
  // The point at both heights.
  void AddXY(const API_Coord& c, double z0, double z1) {
    Add(c.x, c.y, z0);
    Add(c.x, c.y, z1);
  }
  // Every coordinate of a memo polygon at both heights.
  void AddPoly(const Polygon& p, double z0, double z1) {
    for (size_t i = 1; i < p.coords.size(); ++i) AddXY(p.coords[i], z0, z1);
  }
  bool Empty() const { return b.xMin > b.xMax; }
};

}  // namespace SpHost
