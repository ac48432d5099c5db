// The kinds of fill a fill attribute (HostFillAttr::fillKind) paints: its pen's
// colour all over (Solid), nothing (Empty), or strokes of its pen on its background
// pen, hXSpac apart (metres on paper) and turned by hAngle: parallel lines (Hatch),
// two families of lines crossing at right angles (Cross, timber cut across the
// grain), a zigzag (Insulation) or a grid of dots (Dots). A kind not listed paints
// as Solid.
#pragma once
#include "GSRoot/Definitions.hpp"

namespace SpHost {

namespace FillKind {
constexpr Int32 Solid = 0, Hatch = 1, Empty = 2, Cross = 3, Insulation = 4, Dots = 5;
}  // namespace FillKind

}  // namespace SpHost
