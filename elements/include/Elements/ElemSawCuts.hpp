// Saw cuts of element layers: the saw-cut objects made along a layer's boards as
// its element drawings show them (CFrameElem::CreateSawCuts), the element walk the
// saw-cut collector borrows, and the layer's saw lines for "mc_sawcuts".
//
// Guarantees:
//   - a layer's saw cuts are made all or nothing: a refused object throws and the
//     command's undo step takes back the ones made before it;
//   - the drawings are visited in the order of the boards' relations, the edges
//     in outline order, so the same element gives the same objects every time.
#pragma once
#include <vector>

#include "Boards/SawCut.hpp"
#include "Boards/SawCutCollector.hpp"

class CFrameElem;

// The saw lines of the layer for a machine script (see CFrameSawCutCollector),
// from the command's collector.
void GetLayerSawLines(CFrameElem& layer, std::vector<CFrameSawLine>& out, bool reverse, double offset);

// Fills the collector's element walk and the script request's saw lines.
void InstallElemSawCuts();
