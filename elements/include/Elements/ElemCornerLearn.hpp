// Corner types learned from planks the user picked at one corner of an element:
// where the core ends against the other element ("offother"), how far each other
// layer reaches past the core ("offthis") and the corner's own planks with their
// settings and wanted collisions ("planksthis"), in the form the custom corners are
// applied from (Elements/ElemCorners.hpp).
//
// Guarantees:
//   - every learned text is well-formed XML: attributes apart by a blank, texts cut
//     to their length on a character boundary before they are escaped, numbers in
//     the C locale whatever the process's locale;
//   - learning changes the corner only when all three texts parse; a text that does
//     not parse, or a layer that gives no corner system, shows the reason in an
//     error box and leaves the corner as it was;
//   - learned nodes go before the corner's earlier nodes of their name, so the
//     newest is the one applied (readers take the first child of a name); nothing
//     learned inserts nothing;
//   - a picked projection copy is learned as the plank it shows.
#pragma once
#include <string>
#include <vector>

#include "ElemTypes/CornerTypes.hpp"
#include "Elements/ElemParent.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoSpace/Space3D.hpp"

class CPlanePoly;
class CFramePlankBody;
class IFramePlankHandler;

// What the corner page hands to the corner dialog: the picked pieces (sorted by
// GUID), the edge plank, and the other element's layer (null GUID: none).
struct SFrameCornerPick {
  std::vector<API_Guid> pieces;
  API_Guid edge{};
  API_Guid other{};
};

// The plank or board of the GUID in the outermost environment, or, for a
// projection copy (relation 2000), the plank it shows; null when there is none.
IFramePlankHandler* GetPlankOrSource(const CFrameCmdContext& ctx, const API_Guid& guid);

// The learning selection of one learn command: both elements opened for reading,
// closed when the selection goes.
class CCornerSel {
 public:
  struct SPiece {
    IFramePlankHandler* handler = nullptr;
    int layer = 0;  // index into element.layers
  };

  // The picks checked and opened. Throws kl::CAcadException (kFrameError) for a
  // missing edge plank, a bad element, a deleted piece or an edge plank parallel to
  // no edge; false with a log line for a piece of no element or of another one.
  bool GetSel(const CFrameCmdContext& ctx, const SFrameCornerPick& pick);
  // The core outline box's edge the edge plank runs along (the nearest of the
  // parallel ones, bottom, right, top, left on a tie). Throws as GetSel.
  bool FindEdge(const CFrameCmdContext& ctx, const API_Guid& edgePlank);
  // The outward vector in 3D; throws kFrameError "GetVecOut3X::No target edge"
  // before an edge was found.
  Vec3D GetVecOut3X();

  // The learned texts; empty when nothing is learned. WritePlanksThis answers false
  // with the reason appended to message when a layer gives no corner system.
  std::string WriteOffOther();
  std::string WriteOffThis();
  bool WritePlanksThis(std::string& text, std::string& message);

  CFrameElemParent element;
  double edge[4] = {0, 0, 0, 0};  // x1, y1, x2, y2 in the core's plane coordinates
  double outX = 0, outY = 0;      // the edge's right-hand unit normal, out of the element
  Vec3D edgeStart{};
  std::vector<SPiece> pieces;
  CFrameElemParent other;
  bool hasOther = false;

 private:
  bool WritePlank(CFrameElem& layer, int layerNumber, const SPiece& piece, double& maxx, std::string& text,
                 std::string& message);
  std::string WriteCollisions(CFrameElem& layer, const CFramePlankBody& body);
};

// The corner point of the corner system (x across into the layer, y along the
// edge from its start, length L) a point is measured from: "end" when it lies
// strictly nearer (0, L) than (0, 0). x, y from that corner, z from the layer's
// plane along its normal.
const char* GetPlankEndAnchor(const CPlanePoly& corner, const Vec3D& layerNormal, const Vec3D& point, double& x,
                              double& y, double& z);

// Inserts the learned texts ("offother", "offthis", "planksthis"; an empty text
// inserts nothing) into the corner, each before its first child of that name.
// When one does not parse as its node, an error box tells why and the corner is
// left as it was: false.
bool InsertLearnedNodes(XMLItem& corner, const std::string texts[3]);

// Learns the corner from the pick record into the corner; true when it changed.
// Null corner: false. The pick checks' exceptions go to the caller.
bool LearnCorner(const CFrameCmdContext& ctx, CFrameElemCorners::COwnCorner* corner, const SFrameCornerPick& pick);
