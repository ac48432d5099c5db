// What makes an element acceptable to the model. Internal to sp_host.
#pragma once
#include <unordered_set>
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

// Completes and checks a new element (layer, story, owner, library part, outline);
// the model is not changed. APIERR_BADID for an unknown type, APIERR_BADINDEX for a
// missing layer or library part, APIERR_INVALFLOOR for a missing story,
// APIERR_BADPARS for a missing owner, impossible sizes or a number of the record or of
// a segment that is not finite, APIERR_BADPOLY without outline.
// Columns and beams get their segment GUIDs here (see GiveSegmentGuids), the one
// change made to the model: its GUID counter moves on.
GSErrCode PrepareNew(Model& m, Element& e);
// Checks an element as it would be stored (isNew: before it has a GUID).
GSErrCode CheckElement(const Model& m, const Element& e, bool isNew);
// The tool defaults of a type.
GSErrCode DefaultElement(const Model& m, Int32 typeID, Element& out);
// 0 when elements on the layer may be created, changed or deleted.
GSErrCode LayerAllowsEdit(const Model& m, Int32 layer);

// --- segment elements ---------------------------------------------------------
// Every segment of a column or beam is an element of its own, known by the GUID in
// its segment record: it is read as a record of its segment type whose owner is the
// column or beam, and the 3D model gives it the body of its piece.
constexpr Int32 kBeamSegmentType = 72;
constexpr Int32 kColumnSegmentType = 73;

// The segment records of a column or beam (null for other types).
const std::vector<HostSegmentRecord>* SegmentsOf(const Element& e);
std::vector<HostSegmentRecord>* SegmentsOf(Element& e);
// Gives a new GUID to every segment of a column or beam whose GUID is null or taken
// (by an element, by a segment of another element, by an earlier segment of the
// same one, or by one in `taken`); a segment keeps a GUID that is its own. The
// GUIDs it ends with are added to `taken` when given.
void GiveSegmentGuids(Model& m, Element& e, std::unordered_set<GS::Guid>* taken = nullptr);
// The column or beam one of whose segments has the GUID, live or deleted, with the
// segment's position; null when no element has such a segment. Answered from the
// element store's index.
const Element* FindSegmentOwner(const Model& m, const API_Guid& guid, size_t& index);
// The element record that a segment element is read as: its segment type, its GUID,
// the owner's story, layer and stamp, the owner in HostChildPart::owner.
HostElementRecord SegmentElementRecord(const Element& owner, size_t index);

}  // namespace SpHost
