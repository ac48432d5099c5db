// Areas of outlines in the element's planes, shared by the layer's planks and its
// boards: an outline that is not finished has none.
#pragma once

#include <cmath>
#include <cstddef>

#include "KlgeoPoly/Poly.hpp"

namespace polyarea {

// The area of the outline, whatever its direction.
inline double Abs(const CklgeoPoly& poly) {
  double area = 0;
  if (!poly.IsFinished() || !poly.GetArea(area)) return 0;
  return std::fabs(area);
}

// The area a and b have in common.
inline double Common(const CklgeoPoly& a, const CklgeoPoly& b) {
  if (!a.IsFinished() || !b.IsFinished()) return 0;
  CklgeoPolyResultList common;
  Int16 error = 0;
  CklgeoPoly::Intersection(a, b, common, error, nullptr, true);
  double sum = 0;
  for (std::size_t i = 0; i < common.size(); ++i) sum += Abs(common[i]);
  return sum;
}

}  // namespace polyarea
