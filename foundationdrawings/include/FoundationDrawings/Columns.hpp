// Column markers: for a host column, or an object the settings count as a column, a
// detail marker at its place with its size and height, described by the settings
// section "columns".
//
// Guarantees:
//   - a marker's sizes A and B are the column's outer section (core plus twice the
//     veneer of its first segment) or the object's sizes; "zzyzx" is the column's
//     height or the object's own "zzyzx" (0 without one);
//   - a marker description that sets the story keeps it; otherwise the marker goes
//     to the destination story; its level is the column's bottom measured from the
//     marker's story;
//   - everything is made inside the command handed in: all or nothing with it.
#pragma once
#include <vector>

#include "FoundationDrawings/PermitSettings.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;

// One element to mark and the "create" node of the item it matched.
struct CPermitColumnRecord {
  HostElementRecord element{};
  XMLItem create;
};

// The selected elements that an item of "columns" fits with a non-empty "create", in
// selection order; "Path %s is missing." without the section. An element deleted
// since it was listed is passed over; another failed read throws the host's error.
std::vector<CPermitColumnRecord> PermitCollectColumns(CPermitSettings& settings, const kl::CElemListHolder& selection);
// Creates the marker of one column or object; its GUID. "CreateCol: Unknown parent
// element" (with the element's GUID) for another type; "Creating column marker
// failed" with the host's error when the host refuses it.
API_Guid CreateCol(CFrameCmdContext& ctx, CPermitSettings& settings, const HostElementRecord& element,
                   const XMLItem& create);
