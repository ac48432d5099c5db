// The popups of the element dialogs that list the own-element store: its instances
// or its templates of the kinds in a mask, in the store's order, the entry whose id
// equals the given one selected (else the first), "Empty" when none of the mask is
// there. `out` receives what the entries stand for, entry n being out[n - 1].
#pragma once
#include <vector>

#include "ElemTypes/ElemTemplates.hpp"
#include "UC/UC.hpp"

void FillInstancePopup(const CFrameElemTemplates& store, const char* id, CFrameElemTemplates::InstanceList& out,
                       int mask, UC::UC257& popup);
void FillTemplatePopup(const CFrameElemTemplates& store, const char* id,
                       std::vector<const CFrameElemTemplates::CParsedTemplate*>& out, int mask, UC::UC257& popup);
