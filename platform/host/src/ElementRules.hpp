// What makes an element acceptable to the model. Internal to sp_host.
#pragma once
#include "SpHost/Model.hpp"

namespace SpHost {

// Completes and checks a new element (layer, story, owner, library part, outline);
// the model is not changed. APIERR_BADID for an unknown type, APIERR_BADINDEX for a
// missing layer or library part, APIERR_INVALFLOOR for a missing story,
// APIERR_BADPARS for a missing owner or impossible sizes, APIERR_BADPOLY without outline.
GSErrCode PrepareNew(const Model& m, Element& e);
// Checks an element as it would be stored (isNew: before it has a GUID).
GSErrCode CheckElement(const Model& m, const Element& e, bool isNew);
// The tool defaults of a type.
GSErrCode DefaultElement(const Model& m, Int32 typeID, Element& out);
// 0 when elements on the layer may be created, changed or deleted.
GSErrCode LayerAllowsEdit(const Model& m, Int32 layer);

}  // namespace SpHost
