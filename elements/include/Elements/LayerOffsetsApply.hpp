// Layer offset groups (ElemTypes/LayerOffsets.hpp) applied to an opened element: edge
// groups move the sides of each layer's outline, opening groups re-cut each layer's
// openings. With a counter nothing changes: the answer tells whether applying would
// change a layer, and the counter how many layers the group gives an offset (the
// score that picks the best group). Measuring makes a group from an element as it is.
//
// Guarantees:
//   - a group without items, or an opening group on an element whose core has no
//     opening, changes nothing and answers false;
//   - with a marquee (a floor-plan polygon) only the openings of the core in that area
//     are re-cut; every other opening of every layer stays exactly as it was;
//   - a door reaching the core's edge counts as an opening (closed by a 0.001 strip);
//   - geometry that cannot be made throws (no master, a layer without outline) to
//     the undoable command that called.
#pragma once
#include <memory>
#include <vector>

#include "ElemTypes/LayerOffsets.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/GenerationServices.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"

using COffsetGroup = CFrameCustomLayerOffsets::COffsetGroup;

// The group's item for layer n of the element (by the layers' type texts).
std::size_t FindItemForLayer(CFrameElemParent& element, std::size_t n, const COffsetGroup& group);

// The side (1..4, 0 none) of the layer's outline facing (dx, dy) of the master's
// element-coordinate plane, within 0.999.
int FindLayerSideFacing(double dx, double dy, CFrameElem& master, CFrameElem& layer);

bool ApplyEdges(const COffsetGroup& group, CFrameElemParent& element, int* counter = nullptr);
// marquee: a floor-plan polygon (model x, y) limiting the openings re-cut, or null.
bool ApplyOpenings(const COffsetGroup& group, CFrameElemParent& element, int* counter = nullptr,
                   const CklgeoPoly* marquee = nullptr);

void MeasureEdges(COffsetGroup& group, CFrameElemParent& element, bool vertical);
void MeasureOpenings(COffsetGroup& group, CFrameElemParent& element);

// The group the element follows with the best score (counted layers x 1000 + items;
// the earlier group on a tie), leaving out the edge list's built-in groups; null when
// none. entry (when given) gets its popup entry (position + 2), or "Unknown".
std::shared_ptr<COffsetGroup> FindBestGroup(CFrameCustomLayerOffsets& list, CFrameElemParent& element,
                                            int* entry = nullptr);

// The page's popup entry taken as the list's selected group (entry 1 keeps it and
// sets entry to its position again) and applied to the element.
void ApplyPopupChoice(CFrameCustomLayerOffsets& list, CFrameElemParent& element, int& entry,
                      const CklgeoPoly* marquee = nullptr);

// The offsets dialog on an element: a group measured from it joins the list, the best
// group (the measured one too, last) is shown first. See RunLayerOffsetsDlg.
bool RunLayerOffsetsDlgForElement(
    CFrameCustomLayerOffsets& list, CFrameElemParent* element, std::shared_ptr<COffsetGroup>& selected,
    const std::function<bool(CFrameCustomLayerOffsets&, std::shared_ptr<COffsetGroup>&)>& dialog);
// The same with the save handed to the dialog (see RunLayerOffsetsDlg).
bool RunLayerOffsetsDlgForElement(CFrameCustomLayerOffsets& list, CFrameElemParent* element,
                                  std::shared_ptr<COffsetGroup>& selected, const LayerOffsetsDialog& dialog);

// Every layer's geometry recomputed from its sources (CFrameElem::CalcElemGeo with
// mode); when one changed, the opening group (when given) applied to the openings in
// the master's former place, and, when a changed layer has planks or boards, the
// element's layers and planks updated in the changed areas. True when one changed.
bool RecalcFromSources(const CFrameCmdContext& ctx, CFrameElemParent& element, int mode, CFrameDrawingList* drawings,
                       CFrameProjSettings& settings, const COffsetGroup* openingGroup);

// Unites a strip 0.001 wide on the right of the line with the polygon where the line
// runs inside it in two or more parts (a notch reaching the line becomes a hole).
void CloseOutlineAlongLine(CklgeoPoly& polygon, const CLine2D& line);
// The polygon's notches closed along its box edges, then its holes appended to list.
void CollectClosedHoles(CklgeoPoly polygon, std::vector<CklgeoPoly>& list);
