// Internal: growing a 2D box point by point from the empty box.
#pragma once
#include "Geometry3D/Box2DData.hpp"

#include <algorithm>

namespace klgeo_space {

// The empty box: any point widens it to that point.
constexpr double kEmptyBoxBound = 1e100;

inline Box2DData EmptyBox() {
  return Box2DData{kEmptyBoxBound, kEmptyBoxBound, -kEmptyBoxBound, -kEmptyBoxBound};
}

inline void WidenBox(Box2DData* box, double x, double y) {
  box->xMin = std::min(box->xMin, x);
  box->yMin = std::min(box->yMin, y);
  box->xMax = std::max(box->xMax, x);
  box->yMax = std::max(box->yMax, y);
}

}  // namespace klgeo_space
