// Saw cuts of element layers: the saw-cut objects made along a layer's boards as
// its element drawings show them (CreateLayerSawLines, CFrameElem::CreateSawCuts),
// the element walk the saw-cut collector borrows, and the layer's saw lines for
// "mc_sawcuts".
//
// Guarantees:
//   - a layer's saw cuts are made all or nothing: a refused object throws and the
//     command's undo step takes back the ones made before it;
//   - the drawings are visited in the order of the boards' relations, the edges
//     in outline order, so the same element gives the same objects every time;
//   - only a drawing that looks at the layer square on (within 1°) gets saw lines:
//     a drawing that sees the boards edge-on or slanted gives none.
#pragma once
#include <string>
#include <vector>

#include "Boards/SawCut.hpp"
#include "Boards/SawCutCollector.hpp"

class CFrameElem;
class CFrameElemBase;
class CPlanePoly;
namespace kl {
class CAcadElemSelect;
}

// Saw-cut objects along the layer's boards in each drawing one of the related
// elements stands for: a projection copy whose 2002 relation names the layer or
// another layer of its element and whose view is parallel to the layer's plane
// (within 1°). The boards are merged in the drawing, grown by offset when
// |offset| > 0.0001; every straight edge becomes a saw line named by the layer's
// ID, over-cut where the saw may run past its end (LayerSawLines), placed in the
// drawing; a drawing's lines form one host group and join collected. Answers the
// number made; throws kl::CAcadException "Creating saw line failed".
int CreateLayerSawLines(const CFrameCmdContext& ctx, CFrameElem& layer, const std::vector<API_Guid>& related,
                        double offset, kl::CAcadElemSelect& collected);
// The element's first drawing copy (relation 1002, not deleted) that is a
// projection whose view is parallel to the plane's normal within 1°; null when none.
const HostElementRecord* FindProjectionInPlane(const CFrameCmdContext& ctx, CFrameElemBase& element,
                                               const CPlanePoly& plane);

// The saw lines of the layer for a machine script (see CFrameSawCutCollector),
// from the command's collector.
void GetLayerSawLines(const CFrameCmdContext& ctx, CFrameElem& layer, std::vector<CFrameSawLine>& out, bool reverse,
                      double offset);

// Fills the collector's element walk and the script request's saw lines.
void InstallElemSawCuts();
