// Saw cuts of element layers (Elements/ElemSawCuts.hpp).
#include "Elements/ElemSawCuts.hpp"

#include "Elements/Elem.hpp"
#include "KlHost/SelectionKeeper.hpp"

bool CFrameElem::CreateSawCuts(const std::vector<IFramePlankHandler*>& projections, kl::CAcadElemSelect& collected,
                               double sawMove) {
  (void)projections;
  (void)collected;
  (void)sawMove;
  return false;
}

void GetLayerSawLines(CFrameElem& layer, std::vector<CFrameSawLine>& out, bool reverse, double offset) {
  (void)layer;
  (void)reverse;
  (void)offset;
  out.clear();
}

void InstallElemSawCuts() {}
