// Which members bound the wool of a framed layer: shared by the rules that lay it
// and the trim that cuts it again after the planks are saved.
#pragma once

// A member standing through the wool's whole depth [lo, hi] (its depth [from, to]
// along the same normal, within a millimetre) is cut out of the wool's outline; one
// filling only part of it (a flat nogging, a two-ply header with a gap) leaves the
// outline whole and the piece's cut table takes it out of its volume.
constexpr double kWoolDepthTolerance = 0.001;

inline bool FillsWoolDepth(double lo, double hi, double from, double to) {
  return from <= lo + kWoolDepthTolerance && to >= hi - kWoolDepthTolerance;
}
