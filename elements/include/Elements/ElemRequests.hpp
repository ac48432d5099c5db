// The element requests of sp_request (the functions Elements/ElemRequests.def
// lists; the hosts of Elements/ElemLua.hpp dispatch them), and what other parts of
// the add-on lend them.
//
// Guarantees:
//   - every number a request reads from the script (tolerances, coordinates) is
//     checked before it is used: a missing, non-numeric, NaN, infinite or
//     out-of-range value raises the request's error naming the argument;
//   - a request whose work belongs to a part of the add-on not present raises
//     "<selector>: not available" and changes nothing;
//   - what a request throws fails the script and with it the command it runs in
//     (the host's request guard turns it into a script error).
#pragma once
#include <functional>
#include <string>

#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElem;
class CFrameElemLua;

// Coordinates of a layer plane a script may hand over (model units).
constexpr double kElemScriptCoordMax = 1e6;
// The largest tolerance elem_getrelations accepts.
constexpr double kElemRelationToleranceMax = 1.0;

// The seam the markings fill; unset, their request is not available.
struct CFrameElemRequestHooks {
  // Marks the layer's planks from a markings node.
  std::function<void(CFrameElem& layer, const XMLItem& markings)> makeMarkings;
};
CFrameElemRequestHooks& ElemRequestHooks();

// The forced areas of a layer while its generation applies the corner types of a
// rule with spacing: elem_marknoplanks adds its rectangles to them. Published for
// the scope's life; elsewhere the request does nothing.
class CFrameElemForcedAreasScope {
 public:
  CFrameElemForcedAreasScope(CFrameElem& layer, CklgeoPolyList& areas);
  ~CFrameElemForcedAreasScope();
  CFrameElemForcedAreasScope(const CFrameElemForcedAreasScope&) = delete;
  CFrameElemForcedAreasScope& operator=(const CFrameElemForcedAreasScope&) = delete;

  // The areas published for the layer, else null.
  static CklgeoPolyList* Find(const CFrameElem& layer);

 private:
  const CFrameElem* layer_;
  CklgeoPolyList* areas_;
  CFrameElemForcedAreasScope* previous_;
};
