// The elevation drawing of an element layer: made or refreshed when the element is
// regenerated with a drawing story, from the "projections" node of its type, over
// the drawing machinery of Drawings/ProjDrawing.hpp.
//
// Guarantees:
//   - a layer's drawing is the frame its 4001 relation names only when that frame's
//     4002 leads back to this layer: a host copy of a layer keeps its source's data
//     blocks, and the source's drawing is neither reused nor deleted by the copy;
//   - refreshing an unchanged element reports no change and writes nothing;
//   - a drawing whose frame left the drawing story is made anew on it, the old frame
//     and its items deleted;
//   - a type without "projections" removes the drawing's items and makes none.
#pragma once
#include <set>

#include "Elements/GenerationServices.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElem;

// The anchor point (1..9, any other 7) on the box (y upwards).
void ProjAnchorPoint(const KlgeoBox& box, int anchor, double& x, double& y);

// Moves a stamp whose node names a group ("projanchor_id") to that group's anchor
// point ("projanchor_anchor", default 1) plus "projanchor_xoff"/"projanchor_yoff";
// false, stamp unchanged, when it names none, the group is not in the layout or the
// stamp was placed by hand.
bool AnchorStamp(CFrameElemDrawing& layout, IFrameProjElemChild& stamp);

// Makes or refreshes the layer's elevation drawing; true when anything in it
// changed. projections: the definition, or an empty node for the type's own. Throws
// std::runtime_error "ProjGetEnvX" without a projection context, XMLException
// "CFrameElem::GetElemTypeNodeX(): No definition for element type %s" for a layer
// without type node, "Path %s is missing." for a definition without "group", and
// kl::CAcadException with string 23 when the print frame part is not loaded.
bool UpdateElemElevation(CFrameElem& layer, CFrameProjEnv* env, CFrameProjSettings& settings,
                         const XMLItem& projections, CFramePlankMap& map);
