// Changes of an element layer between two regenerations and the element map of the
// project: where a layer's outline changed (the zones the next generation limits
// itself to), the relation map of every element layer grouped by element, and the
// drop of the drawing copies that lead back to a layer.
//
// Guarantees:
//   - an outline whose every polygon covers the same area as an old one gives no
//     zone; each changed polygon (new, or old and gone) gives its box widened by
//     the strip width on every side, overlapping zones merged into one;
//   - the relation map holds one record per readable element layer with a group,
//     in host order within its group; after grouping, every record of a group
//     carries the group's two face planes, each at the smallest offset among the
//     records whose face points the same way (within kFaceDirTolerance); the cost
//     is linear in the number of layers;
//   - DropBackRelations finds what to erase in one walk and erases after it, so no
//     iterator of the set is used after its relation was erased.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/Relations.hpp"

class CFrameElem;

// The zones' strip width without a "vertical*" plank in the layer.
constexpr double kZoneStripWidth = 0.1;
// Two face normals point the same way when their components differ by less than
// this in sum: the layers of one element are parallel to the drawing precision.
constexpr double kFaceDirTolerance = 0.001;

// The strip width of the layer's changed zones: twice the width of its first plank,
// in list order, that is its own (not external) and whose group matches
// "vertical*"; kZoneStripWidth without one.
double ChangedZoneStrip(CFrameElem& layer);
// The zones where the new outline differs from the old, in the outline's plane
// coordinates (see the head comment).
void CollectChangedZones(const CklgeoPolyList& oldPolys, const CklgeoPolyList& newPolys, double strip,
                         CklgeoPolyList& zones);
// The same for the layer: its strip width, the zones turned into its element
// coordinates.
void CollectChangedZones(CFrameElem& layer, const CklgeoPolyList& oldPolys, const CklgeoPolyList& newPolys,
                         CklgeoPolyList& zones);

// What the relation map keeps of one element layer.
struct SFrameLayerRelationRecord {
  API_Guid layer{};
  API_Guid group{};     // the layer's element group
  std::string typeId;   // "iElemTypeId"
  PlaneEq faces[2];     // the layer box's two faces: front along the normal, back against it
};

// Every element layer of the project by element group, in host order.
using CFrameElemGroupMap = std::map<API_Guid, std::vector<SFrameLayerRelationRecord>, kl::GuidLess>;

// Groups the records (those without a group are left out) and merges each group's
// face planes (see the head comment).
void GroupElemRelations(std::vector<SFrameLayerRelationRecord> records, CFrameElemGroupMap& map);
// Lists the element layer objects of the project (on `story` only when given), reads
// each one's record and groups them. Unreadable layers are passed over.
void BuildElemRelationMap(CFrameElemGroupMap& map, const Int16* story = nullptr);
// The record of a layer's object: its plane, thickness, group and type id; false
// when it does not read.
bool ReadLayerRelationRecord(const HostElementRecord& object, SFrameLayerRelationRecord& out);

// The relation to the element in the set, or null (a linear scan).
const CFrameRelation* FindRelationByGuid(const CFrameRelationSet& set, const API_Guid& guid);

// For every relation 1002 of the set whose element leads back to `target` by a 2002
// (`leadsBack` answers that): `drop` is told of the element (in relation order),
// and the relation is erased. The number erased.
std::size_t DropBackRelations(CFrameRelationSet& set, const API_Guid& target,
                              const std::function<bool(const API_Guid& element, const API_Guid& target)>& leadsBack,
                              const std::function<void(const API_Guid& element)>& drop);
