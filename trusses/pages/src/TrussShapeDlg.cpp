#include "TrussPages/TrussInputs.hpp"

bool RunTrussShapeDialog(const CFrameServices&, const CFrameTrussShape&, CFrameTrussShape&, Int32, bool, double,
                         double, double) {
  return false;
}
