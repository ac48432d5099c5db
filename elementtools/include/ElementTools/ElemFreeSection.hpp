// A free projection made by the projections page's section command: the section
// drawn on an element drawing's view becomes a view of the element built from a
// free projection preset, placed where the user clicks and kept with the element,
// so that every refresh of the drawing rebuilds it (Drawings/FreeProjHandler.hpp).
//
// Guarantees:
//   - the view looks along the section's normal with the model's up (the drawing's
//     up for a section looking up or down) as its up;
//   - the placement is one undoable step, all or nothing: its copies, the marker,
//     the frame's relations and the element's record are made together or not at
//     all (a failure is logged and the step undone).
#pragma once
#include <string>

#include "ElementTools/ElemSectionCommand.hpp"
#include "SpXml/XMLItem.hpp"

// Builds the free projection of the preset on the plane and lets the user place it;
// with marker, a section marker with the text is placed on the line drawn. True
// when it was placed.
bool AddFreeSection(const CFrameServices& services, const CFrameSectionPlane& plane, const XMLItem& preset, bool marker,
                    const std::string& markerText);
