// Which members bound the wool of a framed layer: shared by the rules that lay it
// and the trim that cuts it again after the planks are saved.
#pragma once

#include <vector>

#include "KlgeoPoly/Poly.hpp"

class CFrameCmdContext;
class CFrameElem;
class IFramePlankHandler;

// A member standing through the wool's whole depth [lo, hi] (its depth [from, to]
// along the same normal, within a millimetre) is cut out of the wool's outline; one
// filling only part of it (a flat nogging, a two-ply header with a gap) leaves the
// outline whole and the piece's cut table takes it out of its volume.
constexpr double kWoolDepthTolerance = 0.001;

inline bool FillsWoolDepth(double lo, double hi, double from, double to) {
  return from <= lo + kWoolDepthTolerance && to >= hi - kWoolDepthTolerance;
}

// The wool one insulation rule of a layer lays: its depth from the layer's face
// (zoff .. zoff + depth) and the cavities it fills (element coordinates of the
// layer), left to right, bottom to top.
struct SWoolBand {
  double zoff = 0, depth = 0;
  std::vector<CklgeoPoly> cavities;
};

// The wool the layer's insulation rules would lay among the members as they stand
// now, one band per rule that creates wool: the edit follow-up grows a piece back
// into the cavity a member left. None when the layer's rules lay no wool.
std::vector<SWoolBand> LayerWoolBands(CFrameElem& layer, const std::vector<IFramePlankHandler*>& members);

// The layer's insulation panels grown back into what its insulation rules would
// fill among the planks now (a stud moved out of a bay leaves wool to fill where
// it stood): in each cavity its panels lie in without filling it, the panel sharing
// most of it takes the cavity's outline, keeping its ID and relations, and the
// others in it go. A cavity with a panel reaching out of it (shaped by the user) or
// with none is left as it is. Changed panels are saved; true when any changed.
bool RegrowInsulation(const CFrameCmdContext& ctx, CFrameElem& layer, const std::vector<IFramePlankHandler*>& planks);
