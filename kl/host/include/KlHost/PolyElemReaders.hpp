// Outlines of host elements read into the polygon record: the polygon of the
// element's memo, else the shape of a column or beam, else the element's 3D bounds.
//
// The polygon conversions themselves need no host; these readers fetch what they
// convert. A memo fetched here is always disposed before returning, and a failed
// host request leaves its code in the polygon's hostErr.
#pragma once
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"

namespace kl {

// Half the side of the square put around an object's position when its bounds give
// no usable rectangle.
constexpr double kObjectMarkHalfSide = 0.005;

// Builds poly from the element (type code and GUID in its header; may be null when
// memo is given). memo null: the element's memo is fetched with all parts. A memo
// with a polygon gives that polygon (its holes normalised when asked); otherwise,
// with shapeFallback, the column or beam shape, else the element's 3D bounds as a
// rectangle (an object's tiny rectangle when the bounds are degenerate).
bool FromElemMemo(CklgeoPoly& poly, const HostElementRecord* element, bool shapeFallback, bool normaliseHoles,
                  const HostElementMemo* memo = nullptr);
// The outline of a column or beam from its record and its memo's first segment;
// false, polygon unchanged, for other element types or when the host refuses.
bool FromElemShape(CklgeoPoly& poly, const HostElementRecord& element);

}  // namespace kl
