// The layer offsets dialog "Custom Layer Edge Offsets" / "Custom Layer Opening
// Offsets": the groups of one offsets list, one row of side checks and offsets per
// item of the group shown.
#pragma once
#include <memory>

#include "ElemTypes/LayerOffsets.hpp"

class CFrameElemParent;

// The dialog's resource: the language's base plus this offset.
constexpr Int32 kLayerOffsetsDlgRes = 54;

// The add and edit page's "Own layer offsets...": one run of the offsets dialog over
// the list. With an element, a group measured from it joins the list and the best
// group is shown first; else selected. selected gets the group chosen; OK saves the
// list (a failed write keeps the dialog open), Cancel rebuilds it. True on OK.
bool RunLayerOffsetsDialog(CFrameCustomLayerOffsets& list, CFrameElemParent* element,
                           std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& selected);
